#pragma once
#include <QString>

namespace qvbench {

// Writes a large facility into a new runbase file (schema included): 2,000 sources in 200
// processes, 10,000 streams, ten years of monthly production (240,000 rows) and stored
// rates (1.2 million rows), 50 profiles, one to three procedure versions per stream.
// Reuses the file when it exists already. Returns false with a message on failure.
bool MakeLargeFacility(const QString& path, QString* error);

// The large facility made once per machine in the temporary folder (and reused); its path,
// or empty with the message printed.
QString CachedLargeFacility();

// A copy of the cached facility as runbase "big" in home's database folder, with a
// preferences file that logs on to it. False with the message printed.
bool InstallLargeFacility(const QString& home);

}  // namespace qvbench
