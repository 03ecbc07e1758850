#pragma once
#include <QDialog>

namespace Ui {
class Tnewpfrm;
}

namespace qv {

class Trunbase;
class Tplant;

// The new-process dialog: department, operation, name and type. Stays open after each
// process it adds, for the next one.
class Tnewpfrm : public QDialog {
    Q_OBJECT
public:
    Tnewpfrm(Trunbase& rb, Tplant& plant, bool loggedOn, QWidget* parent = nullptr);
    ~Tnewpfrm() override;
    Ui::Tnewpfrm* ui;

public slots:
    void FormActivate();
    void btOKClick();
    void btcancelClick();

protected:
    bool event(QEvent* e) override;

private:
    Trunbase& rb_;
    Tplant& plant_;
    bool loggedOn_;
};

}  // namespace qv
