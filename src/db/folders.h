#pragma once
#include <QString>

namespace qv {

// Creates the folder with any missing parents. Returns 0 when it exists afterwards,
// otherwise the system error number (errno).
int MakeFolder(const QString& path);

// A folder error as the user reads it: the number first, then the system's text and the
// path ("13: Permission denied: /path").
QString FolderError(int error, const QString& path);

// The longest runbase name in UTF-8 bytes: the database file adds ".s3db", its journal
// "-journal", a dated backup ";YYYY_MM_DD", and each must stay within 255 bytes.
constexpr int kMaxRunbaseNameBytes = 200;

// Why a runbase name cannot be used, or empty when it can (an empty name too: callers ask
// for one). A runbase name names a new entry directly inside the database folder and the
// runbase root; it may never reach outside them or name them ("."), and it may not look
// like another name: no blanks at its ends, no control or invisible formatting characters.
// Too long a name is refused with the limit.
QString RunbaseNameProblem(const QString& name);

}  // namespace qv
