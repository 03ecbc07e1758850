#pragma once
#include <QDialog>

namespace Ui {
class Tfacilityfrm;
}

namespace qv {

// Asks for the facility name and update interval of a runbase that has no facility row.
class Tfacilityfrm : public QDialog {
    Q_OBJECT
public:
    explicit Tfacilityfrm(QWidget* parent = nullptr);
    ~Tfacilityfrm() override;
    QString plant() const;
    int interval() const;
    Ui::Tfacilityfrm* ui;

public slots:
    void btokClick();
};

}  // namespace qv
