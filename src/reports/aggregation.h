#pragma once
// Emission aggregation: the snapshot's stored rates turned into grams per second per
// source, emission point and species for the sources of one scenario, in the work table
// stkemiss, with the views CHEMTOT (total per species) and SRCDET (per source name and
// species) re-created over it. Plain rules: messages are returned, not shown (the
// snapshot reports its own failures, as everywhere).

#include <QString>
#include <QStringList>
#include <QVariant>

namespace qv {

class Trunbase;
class CalcSnapshot;
struct AppState;

// The three aggregation modes.
enum AggregationMode {
    PermitMax = 1,         // worst period of the selected year at the permitted operating level
    CurrentPeriodMax = 2,  // the selected period at its production
    CurrentYearMax = 3,    // worst period of the selected year at each period's production
};

class StackEmissions {
public:
    StackEmissions(Trunbase& rb, CalcSnapshot& snapshot, const AppState& state);

    // For the selected period. True when stkemiss, CHEMTOT and SRCDET were all rebuilt;
    // false with the message to show otherwise, and then nothing has changed.
    bool BuildStackEmissions(int mode, int scenario, QString* message);
    bool BuildFor(int mode, int scenario, const QString& periodEnd, QString* message);

    // The scenario's bit as it enters SQL: 2 to the power scenario (a real number outside
    // the range of whole bits, which then matches no source).
    static QVariant ScenarioBit(int scenario);

    // The unoptimised statements of a mode (stkemiss, CHEMTOT, SRCDET) for comparison in
    // tests and benchmarks. realArithmetic computes in floating point whatever the stored
    // types, as BuildStackEmissions does.
    static QStringList LiteralStatements(int mode, int scenario, const QString& periodEnd, bool realArithmetic);

private:
    Trunbase& rb_;
    CalcSnapshot& snapshot_;
    const AppState& s_;
};

// The mode's text in scenemiss and in export file names: "permit", "period", "annual".
QString ModeText(int mode);

}  // namespace qv
