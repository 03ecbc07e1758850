#pragma once
// The emission-rate history premhist: one rate per stream and period end date, written by
// the single-stream run and the batch, read by the snapshot and the reports.

#include <QString>

#include <memory>

#include "calc/composescript.h"

namespace qv {

struct AppState;

namespace sql {
class Connection;
class Statement;
}

// A rate or a tonnage as the "Streams" page shows and premhist stores it: "%16.9f",
// right-aligned in 16 characters with nine decimals and a decimal point.
QString FormatRate(double value);

// True when stream d has a premhist row for the period end date. A failing query gives
// false and sets *error.
bool EmissionRateExists(sql::Connection& db, const QString& periodEnd, qlonglong stream, QString* error = nullptr);

// Stores rate x for stream d in the selected period: the period's row is updated, or
// inserted with the update interval. No period selected: nothing is stored and there is
// no message (*stored stays false). A database error gives
// "Error accessing emhist data: " + its text.
CalcOutcome StoreEmissionRate(sql::Connection& db, const AppState& state, qlonglong stream, double rate,
                              bool* stored = nullptr);

// StoreEmissionRate for many streams of one period (the batch): its three statements are
// prepared once. The same rows, texts and messages as StoreEmissionRate.
class EmissionRateStore {
public:
    // periodEnd empty: nothing is stored (no period selected).
    EmissionRateStore(sql::Connection& db, const QString& periodEnd, int interval);
    ~EmissionRateStore();
    EmissionRateStore(const EmissionRateStore&) = delete;
    EmissionRateStore& operator=(const EmissionRateStore&) = delete;
    CalcOutcome store(qlonglong stream, double rate, bool* stored = nullptr);

private:
    bool step(std::unique_ptr<sql::Statement>& st, const char* sqlText, const QVariantList& params, QVariant* first,
              QString* error);
    sql::Connection& db_;
    QString period_;
    int interval_;
    std::unique_ptr<sql::Statement> exists_, update_, insert_;
};

// What the "Streams" page derives from a rate: the permit's and the period's emissions in
// tonnes (rate x rate of production / 1000), each "%16.9f". A field left empty gives 0; a
// text that is not a number fails with a message naming the field.
struct EmissionTonnes {
    bool ok = true;
    QString message;
    QString permit;  // edpermann
    QString period;  // edcurann
};
EmissionTonnes DeriveEmissionTonnes(const QString& rate, const QString& permittedRate, const QString& production);

}  // namespace qv
