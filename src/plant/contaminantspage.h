#pragma once
// The page "Contaminants": the speciation profiles of the stream's component; "Done" puts
// the picked profile on the stream.

#include "db/profiles.h"
#include "plant/plantpage.h"

namespace Ui {
class ContaminantsPage;
}

namespace qv {

class ContaminantsPage : public PlantPage {
    Q_OBJECT
public:
    explicit ContaminantsPage(Tplant& plant);
    ~ContaminantsPage() override;

    void load() override;

    Ui::ContaminantsPage* ui;

public slots:
    void contamEnter();
    void proflistClick();
    void btaddprofClick();
    void btdeleteprofClick();
    void AddChemical1Click();
    void DeleteChemical1Click();
    void RescaleProfile1Click();
    void SaveChanges1Click();
    void relcompColExit();
    void relcompExit();
    void btdoneClick();
    // The mass balance of the profile in the grid: the rest in edunspec, the warning when
    // the species add up to more than 1.
    void CheckMassFractions();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QList<ProfileRow> profileRows() const;
    QString currentCode() const;
    void reloadProfile();

    DataSetTableModel* profileModel_ = nullptr;
};

}  // namespace qv
