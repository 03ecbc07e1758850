#pragma once
#include <QDialog>

namespace Ui {
class Tnewpffrm;
}

namespace qv {

class Trunbase;

// The new-profile dialog: a name, the component and the profile's first chemical. Cancel
// leaves the name empty, so the caller creates nothing.
class Tnewpffrm : public QDialog {
    Q_OBJECT
public:
    Tnewpffrm(Trunbase& rb, const QString& component, const QStringList& components, QWidget* parent = nullptr);
    ~Tnewpffrm() override;
    QString profileName() const { return name_; }
    QString component() const;
    QString chemical() const;
    QString cas() const { return cas_; }
    Ui::Tnewpffrm* ui;

public slots:
    void FormCreate();
    void btOKClick();
    void btcancelClick();

protected:
    void reject() override;

private:
    Trunbase& rb_;
    QString name_;
    QString cas_;
};

}  // namespace qv
