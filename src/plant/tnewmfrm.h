#pragma once
#include <QDialog>

namespace Ui {
class Tnewmfrm;
}

namespace qv {

class Trunbase;

// The new-stream dialog: component, profile, emission type and emission point. Cancel
// leaves the component empty, so the caller creates nothing.
class Tnewmfrm : public QDialog {
    Q_OBJECT
public:
    explicit Tnewmfrm(Trunbase& rb, QWidget* parent = nullptr);
    ~Tnewmfrm() override;
    QString component() const;
    QString profile() const { return profile_; }
    QString type() const { return type_; }
    QString emissionPoint() const;
    Ui::Tnewmfrm* ui;

public slots:
    void FormActivate();
    void cbcomponentExit();
    void cbprofileExit();
    void cbtypeExit();
    void cbemissionptExit();
    void btOKClick();
    void btcancelClick();

protected:
    bool event(QEvent* e) override;
    void reject() override;

private:
    Trunbase& rb_;
    QString profile_;
    QString type_;
};

}  // namespace qv
