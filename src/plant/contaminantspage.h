#pragma once
// The page "Contaminants": the speciation profiles of the stream's component; "Done" puts
// the picked profile on the stream.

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
    void proflistClick();
    void btdoneClick();

private:
    DataSetTableModel* profileModel_ = nullptr;
};

}  // namespace qv
