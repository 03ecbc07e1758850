#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace qv {

// Asks for the model database, the run ID, the plant mapping database and the plant name.
// OK checks them in order and stays open with a message at the first that fails; Cancel
// empties the model database field, which the command reads as "nothing supplied".
class Tmodlinkfrm : public QDialog {
    Q_OBJECT
public:
    explicit Tmodlinkfrm(QWidget* parent = nullptr);

    QLineEdit* edrlink;
    QLineEdit* edrid;
    QLineEdit* edplink;
    QLineEdit* edpname;
    QPushButton* btOK;
    QPushButton* btcancel;

public slots:
    void btOKClick();
    void btcancelClick();
};

}  // namespace qv
