#pragma once
#include <QDialog>

namespace Ui {
class Tnewcaddfrm;
}

namespace qv {

class Trunbase;

// Picks a chemical of the local list to add to a profile, sorted by name or by CAS. Cancel
// takes nothing.
class Tnewcaddfrm : public QDialog {
    Q_OBJECT
public:
    Tnewcaddfrm(Trunbase& rb, bool loggedOn, QWidget* parent = nullptr);
    ~Tnewcaddfrm() override;
    QString species() const { return species_; }
    QString cas() const { return cas_; }
    Ui::Tnewcaddfrm* ui;

public slots:
    void FormCreate();
    void rbchemicalClick();
    void rbcasClick();
    void btOKClick();
    void btcancelClick();

private:
    void fill(bool byCas);

    Trunbase& rb_;
    bool loggedOn_;
    QString species_;
    QString cas_;
};

}  // namespace qv
