#pragma once
// "New Variable": a group (an existing one or a new one) and a name; the variable is added
// without values, which are then typed into the variables grid.

#include <QDialog>

namespace Ui {
class Tnewvfrm;
}

namespace qv {

class Trunbase;

class Tnewvfrm : public QDialog {
    Q_OBJECT
public:
    Tnewvfrm(Trunbase& rb, bool loggedOn, QWidget* parent = nullptr);
    ~Tnewvfrm() override;
    Ui::Tnewvfrm* ui;

public slots:
    void FormActivate();
    void btOKClick();
    void btcancelClick();

private:
    Trunbase& rb_;
    bool loggedOn_;
};

}  // namespace qv
