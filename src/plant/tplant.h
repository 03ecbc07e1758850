#pragma once
// The plant window: the process tree on the left, the five pages of the current process,
// source and stream on the right. Lives for the whole run inside the main window. The
// window keeps the tree, the page switching and the state the pages share; each page is a
// class of its own (processpage, sourcespage, streamspage, contaminantspage,
// emissionpointspage).

#include <QWidget>

#include "db/appstate.h"
#include "plant/plantpage.h"

class QTreeWidgetItem;

namespace Ui {
class Tplant;
}

namespace qv {

class Trunbase;
class CalcSnapshot;
class ProcessPage;
class SourcesPage;
class StreamsPage;
class ContaminantsPage;
class EmissionPointsPage;

class Tplant : public QWidget {
    Q_OBJECT
public:
    enum Page { ProcessInfo = 0, Sources = 1, Streams = 2, Contaminants = 3, EmissionPoints = 4 };

    Tplant(AppState& state, Trunbase& rb, CalcSnapshot& snapshot, QWidget* parent = nullptr);
    ~Tplant() override;

    void clearProcessTree();
    // Asks about an edited, unsaved procedure before the stream is left (Yes/No/Cancel);
    // false: stay.
    bool confirmLeaveStream();
    // Empties the tree and every page and forgets the process, source and stream in view:
    // what the window showed belongs to a runbase that is no longer open.
    void clearAll();
    bool BuildProcessTree();
    // Where a new process belongs: the facility of the process in view, else the
    // facility row's.
    QString plantForNewProcess();
    // Shows a page as the user's click on its tab does (the page handlers run).
    void showPage(Page page);
    // The find dialogs' step: the first node in tree order whose text is name (with case)
    // is selected, its ancestors expanded, and tvprocessClick runs. False when none is.
    bool selectNode(const QString& name);
    // Shows the source (after selectNode picked its process): the pages "Process Info" and
    // "Sources" are loaded and the source list moves to it.
    void showSource(const QString& source);
    // Shows the stream of that source on the page "Streams".
    void showStream(qlonglong detrecord);

    PlantState& state() { return st_; }
    AppState& app() { return s_; }
    Trunbase& runbase() { return rb_; }
    CalcSnapshot& snapshot() { return snapshot_; }

    ProcessPage* processPage() const { return process_; }
    SourcesPage* sourcesPage() const { return sources_; }
    StreamsPage* streamsPage() const { return streams_; }
    ContaminantsPage* contaminantsPage() const { return contam_; }
    EmissionPointsPage* emissionPointsPage() const { return empoints_; }

    Ui::Tplant* ui;

public slots:
    // tree
    void tvprocessClick();
    void tvprocessChanging();
    void tvprocessSelectionChanging(QTreeWidgetItem* oldNode);
    // pages
    void ProcessdataChanging(int leaving);
    void ProcessdataChange();
    // the main window's Plant > Process commands
    void AddProcessClick();
    void DeleteProcess1Click();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void onCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void onFocusChanged(QWidget* old, QWidget* now);
    void onTabChanged(int index);
    PlantPage* page(int index) const;
    static void setBold(QTreeWidgetItem* node, bool bold);

    AppState& s_;
    Trunbase& rb_;
    CalcSnapshot& snapshot_;
    PlantState st_;
    ProcessPage* process_ = nullptr;
    SourcesPage* sources_ = nullptr;
    StreamsPage* streams_ = nullptr;
    ContaminantsPage* contam_ = nullptr;
    EmissionPointsPage* empoints_ = nullptr;
    bool building_ = false;
    int page_ = 0;
};

}  // namespace qv
