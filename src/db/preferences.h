#pragma once
// The per-user preferences file QUORVANE.INI: sections PREFERENCES, APPLICATION, LASTUSED.
// Beside the folders and the runbase state it fills, with Qt Core only, so that the program,
// the command line and the demo seeder read one file the same way without a window library.

#include <QString>
#include <QStringList>

#include "db/appstate.h"

namespace qv {

inline constexpr const char* kPreferencesFile = "QUORVANE.INI";

QString DefaultRunbaseRoot();
QString DefaultDatabaseDir();
QString PreferencesPath(const AppState& s);
// Sets the program's folder, the user's configuration folder and the settings folder in it,
// where the preferences file lives. Creates nothing.
void SetStartFolders(AppState& s);

// Fills runbaseRoot, databaseDir, backupDir and lastUsedDatabase. A missing file reads as
// the defaults. Returns false with the reader's error text when the file cannot be read.
bool ReadPreferences(AppState& s, QString* error);
// Writes DATABASEDIR, RUNBASEROOT, DIRECTORY and DATABASE, in that order, keeping every other
// key and section of the file as it was.
bool WritePreferences(const AppState& s, QString* error);

// Start-up: the folders and the preferences. Returns false when the program must end; the
// messages to show (also when it goes on) are appended in order.
bool InitialiseSettings(AppState& s, QStringList* messages);

}  // namespace qv
