#pragma once
// The calculation snapshot: four work tables (cpremhist, cprsrchist, cpremiss, cmods) that
// aggregation and reports read instead of the base tables.
//
// What a reader sees is always what the full sequence of statements would give for the
// period, but the snapshot is kept in the runbase between processes and only what changed
// is copied again:
// - cpremhist holds the rates of the selected year only (detrecord, period, emrate and the
//   rate's id as the last key column, clustered on the key), cprsrchist the production rows
//   of that year: every reader asks for the year or a period in it;
// - the change journal (db/runbasesetup.h) names the streams, rates, versions and production
//   rows that any writer changed since the last build, and only those rows are replaced;
// - qv_snapshot records the period and year built for and a fingerprint of the snapshot's
//   and the journal's schema; permanent guard triggers on the four tables mark the snapshot
//   invalid when anyone else writes them. A snapshot that cannot be proven current
//   (invalid, another schema, no journal) is rebuilt whole.
// A build is one transaction.

#include <QObject>
#include <QString>

#include "platform/sql/connection.h"

namespace qv {

class Trunbase;
struct AppState;

class CalcSnapshot : public QObject {
    Q_OBJECT
public:
    CalcSnapshot(Trunbase& rb, AppState& state, QObject* parent = nullptr);

    // Something the snapshot does not track may have changed: the next read checks again.
    void requestRebuild();
    // Brings the snapshot up to date for the selected period now. False after the first
    // failure, with the step's message and SQLite's text in *error.
    bool RebuildCalcSnapshot(QString* error = nullptr);
    // The same for an explicit period end (empty: no period selected).
    bool RebuildFor(const QString& periodEnd, QString* error = nullptr);
    // Builds only when something is stale; what readers call before they read. Inside a
    // caller's transaction it builds within it (the caller turns foreign keys off first,
    // see sql::ForeignKeysOff).
    bool ensure(QString* error = nullptr);
    // The snapshot in the file is built for the selected period and nothing has changed.
    bool isCurrent();
    // The caller's transaction around a build was rolled back: nothing cached is trusted.
    void discard();

    // The snapshot in the file is current and its cpremhist holds every rate from..to (the
    // selected year's first and last day): readers may read it instead of premhist.
    static bool HoldsRatesOf(sql::Connection& db, const QString& from, const QString& to);

    struct Counters {
        int fullCopies = 0;   // all four tables made anew
        int yearCopies = 0;   // the rate and production copies made for another year
        int periodParts = 0;  // cmods and cpremiss made for another period
        int patches = 0;      // rows named by the journal replaced
        int builds = 0;       // builds that found something to do
    };
    const Counters& counters() const { return counters_; }

private:
    struct Stored;
    bool readStored(Stored* st);
    QString fingerprint();
    bool fingerprintMatches(const QString& stored);
    bool currentFor(const QString& periodEnd);
    bool build(const QString& periodEnd);
    bool runStep(const QString& sql, const QString& failure, const sql::Params& params = {});
    bool remake(const char* table, const QString& from, const QString& to, const QString& periodEnd, bool guarded);

    Trunbase& rb_;
    AppState& s_;
    qint64 verifiedSchema_ = -1;  // schema_version at which the fingerprint last matched
    QString verifiedFingerprint_;
    QString failure_;
    Counters counters_;
};

}  // namespace qv
