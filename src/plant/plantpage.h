#pragma once
// What the pages of the plant window share: the state of the window (which process, source
// and stream the pages show) and a base class with the window's data and the helpers every
// page uses to store its fields.

#include <QStringList>
#include <QWidget>

#include <initializer_list>
#include <utility>

class QAbstractItemView;
class QEvent;

namespace qv {

struct AppState;
class Trunbase;
class CalcSnapshot;
class DataSet;
class DataSetTableModel;
class FieldBinder;
class Tplant;

// The keys and clicks that open a combo box's list.
bool OpensList(QEvent* e);
// The user (not a window switch or a popup) moved the focus out of a field.
bool UserFocusOut(QEvent* e);

// The plant window's state besides its controls.
struct PlantState {
    qlonglong currentProcess = 0;
    qlonglong currentSource = 0;
    QString currentSourceName;  // to find the source again in the list; emptied by a tree rebuild
    qlonglong currentStream = 0;
    int sourceListRow = 0;      // remembered list rows; 0 when a process is picked
    int streamListRow = 0;
    QString versionSpecno;      // profile code of the version in force
    QString versionStartDate;   // start of that version
    QString profileFilter;
    QString emissionPointFilter;
    QString rememberedPermitted;
    QStringList scriptLines;    // the last composed script; emptied when "Streams" loads
    // A handler's own message boxes move the focus: no focus-out handler runs meanwhile.
    bool handling = false;
};

class PlantPage : public QWidget {
    Q_OBJECT
public:
    PlantPage(Tplant& plant, const char* objectName);

    // The page is shown: load what it shows. The page is left: store what it holds.
    virtual void load() = 0;
    virtual void leave() {}
    // Empties every field of the page without running its handlers.
    void clearFields();

protected:
    // Posts the binder's record when it has edits (typed but not yet written too); false,
    // with the message shown, when the post fails.
    bool postBinder(FieldBinder* b);
    // Reports a field text that does not fit its column.
    void invalidInput(const QString& column, const QString& text);
    FieldBinder* binder(DataSet* ds, std::initializer_list<std::pair<QWidget*, const char*>> fields);
    // A read-only grid over a data set; with follow, the grid's selection and the data set's
    // current row move together.
    DataSetTableModel* grid(QAbstractItemView* view, DataSet* ds, const QList<std::pair<QString, QString>>& columns,
                            bool follow);

    // Runs f with the handling flag set, so that its message boxes start no focus handler.
    template <typename F>
    auto handled(F f) {
        struct Reset {
            bool& flag;
            bool old;
            ~Reset() { flag = old; }
        } reset{st_.handling, st_.handling};
        st_.handling = true;
        return f();
    }

    Tplant& plant_;
    AppState& s_;
    Trunbase& rb_;
    CalcSnapshot& snapshot_;
    PlantState& st_;
};

}  // namespace qv
