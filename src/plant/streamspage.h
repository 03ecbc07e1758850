#pragma once
// The page "Streams": the streams of the selected source, their emission point, and the
// procedure version in force for the period with its editor and run.

#include <QSet>

#include <atomic>

#include "plant/plantpage.h"
#include "platform/widgets/navigator.h"

namespace Ui {
class StreamsPage;
}

namespace qv {

class StreamsPage : public PlantPage {
    Q_OBJECT
public:
    explicit StreamsPage(Tplant& plant);
    ~StreamsPage() override;

    void load() override;
    void leave() override;

    // What the other pages read of the stream in view.
    qlonglong shownStream() const;  // the number in eddetrecord; 0 when none
    QString component() const;
    QString specno() const;
    QString emissionType() const;
    QString emissionPoint() const;
    QString method() const;
    QString quality() const;
    QString procedureText() const;  // the editor's lines joined with CR LF
    QStringList components() const; // the items of the component box
    // The stream's new profile, as the Contaminants page puts it on.
    void showProfile(const QString& specno, const QString& compid);
    // The stream's new emission point, as the Emission Points page moves it.
    void showEmissionPoint(const QString& point);

    // The editor holds a procedure that differs from the stream's stored version.
    bool hasUnsavedProcedure() const;
    // Before the stream is left: asks whether to save an edited procedure. Yes saves (and
    // stays when saving fails), No goes back to the stored text; false means stay.
    bool confirmLeave();

    Ui::StreamsPage* ui;

public slots:
    void dbgstreamCellClick();
    void navstreamBeforeAction(qv::Navigator::Button button, bool* abort);
    void navstreamClick(qv::Navigator::Button button);
    void cbcomponentChange();
    void edit_procedureClick();
    void save_procedureClick();
    void cbemethodExit();
    void cbdqualityExit();
    void mem_procedDblClick();
    void manage_varsClick();
    void manage_procClick();
    void run_procedureClick();
    void edemrateChange();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void reloadStreamList();
    void showProcedure(const QString& text);
    void showStoredRate();
    // The selected source's streams into the list; false with the message shown.
    bool streamList();
    void clearStream();

    FieldBinder* streamBinder_ = nullptr;
    DataSetTableModel* streamModel_ = nullptr;
    QString loadedProcedure_;
    bool previewShown_ = false;  // edemrate holds a rate that was not stored
    std::atomic<bool> runCancel_{false};
    QSet<QString> unitsWarned_;  // source|period whose missing units were said
};

}  // namespace qv
