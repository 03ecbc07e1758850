#pragma once
#include <QDialog>

namespace Ui {
class Tnewsfrm;
}

namespace qv {

class Trunbase;

// The new-source dialog: a name and the unit of its operating rate. Cancel leaves the name
// empty, so the caller creates nothing.
class Tnewsfrm : public QDialog {
    Q_OBJECT
public:
    explicit Tnewsfrm(Trunbase& rb, QWidget* parent = nullptr);
    ~Tnewsfrm() override;
    QString sourceName() const;
    QString units() const;
    Ui::Tnewsfrm* ui;

public slots:
    void FormCreate();
    void btOKClick();
    void btcancelClick();

protected:
    void reject() override;

private:
    Trunbase& rb_;
};

}  // namespace qv
