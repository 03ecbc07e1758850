#pragma once
#include <QString>

namespace qv {

// Creates the folder with any missing parents. Returns 0 when it exists afterwards,
// otherwise the system error number (errno).
int MakeFolder(const QString& path);

// Why a runbase name cannot be used as a file name, or empty when it can. A runbase name
// names a file in the database folder; it may never reach outside it.
QString RunbaseNameProblem(const QString& name);

}  // namespace qv
