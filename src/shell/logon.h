#pragma once
// Logging on to a runbase: connect (or create), record the choice in the preferences, give
// the file the full schema, read the facility and load the period selection.

#include <QString>

#include "db/appstate.h"

class QWidget;

namespace qv {

class Trunbase;
class TDatabaseLoginForm;

// What the logon changes on the main window.
class LogonHost {
public:
    virtual ~LogonHost() = default;
    virtual QWidget* dialogParent() = 0;
    virtual void setCaption(const QString& caption) = 0;
    virtual void showFacility(const QString& name) = 0;
    virtual void showInterval(int interval) = 0;
    // Loads the period and scenario lists; false stops the logon (failure reported).
    virtual bool LoadPeriodSelection() = 0;
    // Applies the period selection when the runbase has processes; false with the error's
    // text ends the program.
    virtual bool applyPeriodSelection(QString* error) = 0;
    virtual void endProgram() = 0;
    // The logon ended with no runbase open: nothing of the one closed may still show.
    virtual void showDisconnected() {}
};

class Logon {
public:
    Logon(AppState& state, Trunbase& rb, LogonHost& host) : s_(state), rb_(rb), host_(host) {}
    // Returns true when the logon reached its end with a verified runbase.
    bool run();

private:
    bool steps();
    QString caption() const;
    enum class Chosen { Connected, Stop };
    Chosen chooseInDialog(TDatabaseLoginForm& dlg, bool secondTry);
    bool makeRunFolderCurrent();
    bool ensureFacility();

    AppState& s_;
    Trunbase& rb_;
    LogonHost& host_;
};

}  // namespace qv
