#pragma once
// The page "Sources": the sources of the process, the selected source's fields, its
// permitted rates and its production in the selected period.

#include "plant/plantpage.h"
#include "platform/widgets/navigator.h"

namespace Ui {
class SourcesPage;
}

namespace qv {

class SourcesPage : public PlantPage {
    Q_OBJECT
public:
    explicit SourcesPage(Tplant& plant);
    ~SourcesPage() override;

    void load() override;
    void leave() override;
    // Posts the source record and the production row when they hold edits.
    void postRecords();

    // What the other pages read of the source in view.
    qlonglong shownSource() const;   // the number in edsrecord; 0 when none
    QString units() const;           // units of the operating rate
    QString currentRate() const;     // the period's rate as typed
    QString permittedRate() const;

    Ui::SourcesPage* ui;

public slots:
    void sourcesExit();
    void FocusSource(qlonglong srecord);
    void dbgsourceCellClick();
    void navsrcBeforeAction(qv::Navigator::Button button, bool* abort);
    void navsrcClick(qv::Navigator::Button button);
    void ed_perprodEnter();
    bool ed_perprodExit();
    bool ed_curprodExit();
    void cb_unitsDropDown();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void showPermitted();
    void showScenarioMembership();
    void storeProductionRowIfMissing();
    void reopenSourceList();

    FieldBinder* srcBinder_ = nullptr;
    FieldBinder* histBinder_ = nullptr;
    DataSetTableModel* srcModel_ = nullptr;
    bool permittedAsked_ = false;
};

}  // namespace qv
