#pragma once
#include <QString>

namespace qv {

// The demo facility's statements (shipped with the program).
QString DemoFacilitySql();
// Creates a runbase file at path holding the full schema and the demo facility. Refuses to
// touch an existing file. All or nothing: a failure removes the half-made file.
bool CreateDemoRunbase(const QString& path, QString* error);

}  // namespace qv
