#pragma once
#include <QString>

namespace qv {

class Trunbase;
class CalcSnapshot;

// The emission of each species, in grams per second, that one source sends through one
// emission point in the selected period: fills the data module's query tqre (columns
// SPECIES_ID, CAS, emission). Builds the snapshot first. False with the message to show
// when the query fails.
bool LoadPointContribution(Trunbase& rb, CalcSnapshot& snapshot, const QString& recmedid, qlonglong srecord,
                           const QString& periodEnd, QString* message);

}  // namespace qv
