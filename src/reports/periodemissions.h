#pragma once
// The selected year's emissions month by month, one row per process and species, in the
// work table stkemissm (g/s per month, empty where the process emitted none of the
// species that month). Built in one pass over the year's rates; plain rules: messages
// are returned, the window shows them and the report.

#include <QString>
#include <QStringList>

namespace qv {

class Trunbase;
class CalcSnapshot;
struct AppState;

// The period end date under which month m of year y is stored ("2020-02-29").
QString MonthEndDate(int year, int month);
bool IsLeapYear(int year);

class PeriodEmissions {
public:
    PeriodEmissions(Trunbase& rb, CalcSnapshot& snapshot, const AppState& state);

    // Rebuilds the snapshot and stkemissm for the selected year and scenario. False with
    // the messages to show (none when the snapshot has reported its failure itself); the
    // table then keeps what it held.
    bool build(QStringList* messages);

    // stkemissm for an explicit year, scenario and reporting interval (1, 3 or 12 months:
    // the months that end a period get that period's figures, the others stay empty).
    bool buildFor(int year, int scenario, int interval, QString* error);

    // The month-by-month statements without the one-pass build, for comparison in tests
    // and benchmarks (values bound: none; everything spelled out).
    static QStringList LiteralStatements(int year, int scenario);

private:
    Trunbase& rb_;
    CalcSnapshot& snapshot_;
    const AppState& s_;
};

}  // namespace qv
