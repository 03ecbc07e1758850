#pragma once
// The selected year's emissions month by month, one row per process and species, in the
// work table stkemissm (g/s per month, empty where the process emitted none of the
// species that month). Built in one pass over the year's rates; plain rules: messages
// are returned, the window shows them and the report.

#include <QString>
#include <QStringList>

#include <functional>

namespace qv {

namespace sql {
class Connection;
}

// One process record's emission through one source and emission point, per month of a
// year, for one species: the greatest over the point's streams of the month. What the
// period table and the dispersion model's monthly factors are made from.
struct PointMonths {
    qint64 record = 0;
    QString srecord, recmedid;
    int species = 0;  // index into the species names
    bool has[12] = {};
    double value[12] = {};
};

// Computes a year's month figures of a scenario in one pass over its rates and production
// and calls visit for each record, source and point, and species that emits in any month,
// process record by process record in ascending order. A month that ends no period of the
// interval (1, 3 or 12 months) has no figure. False with the database's text.
bool VisitMonthlyEmissions(sql::Connection& db, int year, int scenario, int interval, QStringList* speciesNames,
                           QStringList* speciesCas, const std::function<void(const PointMonths&)>& visit,
                           QString* error);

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
    // the messages to show (the snapshot's own when it cannot be built); the table then
    // keeps what it held.
    bool build(QStringList* messages);

    // stkemissm for an explicit year, scenario and reporting interval (1, 3 or 12 months:
    // the months that end a period get that period's figures, the others stay empty).
    bool buildFor(int year, int scenario, int interval, QString* error);

    // The statement that makes stkemissm when it is missing.
    static QString TableSql();

private:
    Trunbase& rb_;
    CalcSnapshot& snapshot_;
    const AppState& s_;
};

}  // namespace qv
