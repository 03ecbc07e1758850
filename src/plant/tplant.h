#pragma once
#include <QStringList>
#include <QWidget>

#include "db/appstate.h"
#include "plant/navigator.h"

class QTreeWidgetItem;
class QComboBox;

namespace Ui {
class Tplant;
}

namespace qv {

class Trunbase;
class CalcSnapshot;
class FieldBinder;
class DataSetTableModel;

// The plant window: the process tree on the left, the five pages of the current process,
// source and stream on the right. Lives for the whole run inside the main window.
class Tplant : public QWidget {
    Q_OBJECT
public:
    enum Page { ProcessInfo = 0, Sources = 1, Streams = 2, Contaminants = 3, EmissionPoints = 4 };

    Tplant(AppState& state, Trunbase& rb, CalcSnapshot& snapshot, QWidget* parent = nullptr);
    ~Tplant() override;

    void clearProcessTree();
    bool BuildProcessTree();
    // Where a new process belongs: the facility of the process in view, else the
    // facility row's.
    QString plantForNewProcess();
    // Shows a page as the user's click on its tab does (the page handlers run).
    void showPage(Page page);

    // What the pages work on.
    qlonglong currentProcess = 0;
    qlonglong currentSource = 0;
    QString currentSourceName;
    qlonglong currentStream = 0;
    int sourceListRow = 0;
    int streamListRow = 0;
    QString versionSpecno;
    QString versionStartDate;
    QString rememberedPermitted;
    QStringList scriptLines;

    Ui::Tplant* ui;

    QString emissionPointFilter;
    QString profileFilter;

public slots:
    // tree
    void tvprocessClick();
    void tvprocessChanging();
    void tvprocessSelectionChanging(QTreeWidgetItem* oldNode);
    // pages
    void ProcessdataChanging(int leaving);
    void ProcessdataChange();
    void procsExit();
    void sourcesExit();
    // process page
    void AddProcessClick();
    void DeleteProcessClick();
    void cb_proctypeExit();
    void cb_contypeDropDown();
    void cb_contypeExit();
    void cb_downstreamDropDown();
    // sources page
    void FocusSource(qlonglong srecord);
    void dbgsourceCellClick();
    void navsrcBeforeAction(qv::Navigator::Button button, bool* abort);
    void navsrcClick(qv::Navigator::Button button);
    void ed_perprodEnter();
    bool ed_perprodExit();
    bool ed_curprodExit();
    void cb_unitsDropDown();
    // streams page
    void dbgstreamCellClick();
    void navstreamBeforeAction(qv::Navigator::Button button, bool* abort);
    void navstreamClick(qv::Navigator::Button button);
    void cbcomponentChange();
    void edit_procedureClick();
    void save_procedureClick();
    void cbemethodExit();
    void cbdqualityExit();
    void mem_procedDblClick();
    void run_procedureClick();
    void edemrateChange();
    // contaminants page
    void proflistClick();
    void btdoneClick();
    // emission points page
    void FillEmissionPointList();
    void empoint_listClick();
    void empointsExit();
    void addemptClick();
    void deleteemptClick();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void onCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void onFocusChanged(QWidget* old, QWidget* now);
    void onTabChanged(int index);
    static void setBold(QTreeWidgetItem* node, bool bold);
    void showPermitted();
    void loadStreamsPage();
    void loadContaminantsPage();
    void loadEmissionPointsPage();
    void reloadStreamList();
    QString versionStartForSelectedMonth() const;
    void showProcedure(const QString& text);
    void refill(QComboBox* box, const QStringList& items);
    void keepCode(QComboBox* box, int length, const char* column);
    void showScenarioMembership();
    void storeProductionRowIfMissing();
    bool hoursOfOperation(QWidget* weeks, QWidget* days, QWidget* hours, long* h, QString* bad);
    void invalidInput(const QString& column, const QString& text);
    bool postBinder(FieldBinder* b);
    QString fieldLabel(const QString& column) const;

    AppState& s_;
    Trunbase& rb_;
    CalcSnapshot& snapshot_;
    FieldBinder* procBinder_ = nullptr;
    FieldBinder* srcBinder_ = nullptr;
    FieldBinder* histBinder_ = nullptr;
    DataSetTableModel* srcModel_ = nullptr;
    FieldBinder* streamBinder_ = nullptr;
    FieldBinder* pointBinder_ = nullptr;
    DataSetTableModel* streamModel_ = nullptr;
    DataSetTableModel* profileModel_ = nullptr;
    DataSetTableModel* contributionModel_ = nullptr;
    QString loadedProcedure_;
    bool pointQuestionAsked_ = false;
    bool building_ = false;
    bool handling_ = false;  // a handler's own message boxes move the focus
    int page_ = 0;
    bool permittedAsked_ = false;
};

}  // namespace qv
