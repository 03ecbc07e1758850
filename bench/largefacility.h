#pragma once
#include <QString>

namespace qvbench {

// Writes a large facility into a new runbase file (schema included): 2,000 sources in 200
// processes, 10,000 streams, ten years of monthly production (240,000 rows) and stored
// rates (1.2 million rows), 50 profiles, one to three procedure versions per stream.
// Reuses the file when it exists already. Returns false with a message on failure.
bool MakeLargeFacility(const QString& path, QString* error);

}  // namespace qvbench
