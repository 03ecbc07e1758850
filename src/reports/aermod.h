#pragma once
// The SO pathway of a dispersion model control file for one species: the model run's
// sources (model database) with their emission rates from the inventory, through the plant
// mapping's fractions (the same join as the model source detail). Plain rules: the lines
// are returned, the messages too; nothing is written when a source cannot be expressed.

#include <QString>
#include <QStringList>

#include "reports/modelsourcedetail.h"

namespace qv {

class Trunbase;
class CalcSnapshot;
struct AppState;

struct AermodRequest {
    ModelLinkInput link;
    QString species;  // the species' name; empty when cas names it
    QString cas;
    int mode = 1;     // AggregationMode
    int scenario = 0;
};

// The longest source ID the model reads.
inline constexpr int kAermodIdLength = 12;

// One record in the model's fixed columns: pathway in 1-2, keyword in 4-11, parameters
// from column 13, separated by blanks.
QString AermodRecord(const QString& keyword, const QStringList& parameters);

class AermodSourceRecords {
public:
    AermodSourceRecords(Trunbase& rb, CalcSnapshot& snapshot, const AppState& state);

    // Aggregates for the request's mode and scenario in the selected period, builds the
    // model source detail and returns the SO pathway's lines. False with the messages.
    bool build(const AermodRequest& request, QStringList* lines, QStringList* messages);

private:
    Trunbase& rb_;
    CalcSnapshot& snapshot_;
    const AppState& s_;
};

}  // namespace qv
