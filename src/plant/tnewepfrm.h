#pragma once
#include <QDialog>

namespace Ui {
class Tnewepfrm;
}

namespace qv {

// The new-emission-point dialog: a name and its type. Cancel leaves the name empty.
class Tnewepfrm : public QDialog {
    Q_OBJECT
public:
    Tnewepfrm(const QString& type, QWidget* parent = nullptr);
    ~Tnewepfrm() override;
    QString name() const;
    QString type() const;
    Ui::Tnewepfrm* ui;

public slots:
    void btOKClick();
    void btcancelClick();

protected:
    void reject() override;
};

}  // namespace qv
