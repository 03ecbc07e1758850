#pragma once
// The page "Emission Points": the stream's emission point, its location, and what the
// source emits through it.

#include "plant/plantpage.h"

namespace Ui {
class EmissionPointsPage;
}

namespace qv {

class EmissionPointsPage : public PlantPage {
    Q_OBJECT
public:
    explicit EmissionPointsPage(Tplant& plant);
    ~EmissionPointsPage() override;

    void load() override;
    void leave() override;

    Ui::EmissionPointsPage* ui;

public slots:
    void FillEmissionPointList();
    void empoint_listClick();
    void empointsExit();
    void addemptClick();
    void deleteemptClick();

private:
    FieldBinder* pointBinder_ = nullptr;
    DataSetTableModel* contributionModel_ = nullptr;
};

}  // namespace qv
