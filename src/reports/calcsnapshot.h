#pragma once
// The calculation snapshot: four work tables (cpremhist, cprsrchist, cpremiss, cmods) that
// aggregation and reports read instead of the base tables.
//
// The result of a build is always what the full sequence of statements would give for
// the period, but copies whose inputs have not changed since the last build are kept:
// temporary triggers on every input table (premiss, premhist, prsrchist, prochist) record
// which tables, streams and production rows changed on this connection, and only those
// rows of the copies are replaced. Another writer to the file (PRAGMA data_version) or a
// new connection invalidates all. A build is one transaction.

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

    // The period changed: the snapshot is built for it before it is next read.
    void requestRebuild();
    // Builds the snapshot for the selected period now. Reports its own failures (the
    // step's message + SQLite's text) and returns false after the first.
    bool RebuildCalcSnapshot();
    // Builds for an explicit period end (empty: no period selected).
    bool RebuildFor(const QString& periodEnd);
    // Builds only when something is stale; what readers call before they read. Inside a
    // caller's transaction it builds within it (the caller turns foreign keys off first,
    // see ForeignKeysOff).
    bool ensure();
    // Nothing has changed since the last build for the selected period.
    bool isCurrent();

    // The literal statements, unoptimised (for comparison in tests and benchmarks).
    static QStringList LiteralSteps(const QString& periodEnd);

    struct Counters {
        int fullCopies = 0;  // cpremhist copied whole
        int patches = 0;     // cpremhist rows of changed streams replaced
        int builds = 0;
    };
    const Counters& counters() const { return counters_; }

private:
    void onConnectionOpened();
    void installTriggers();
    bool build(const QString& periodEnd);
    bool runStep(const QString& sql, const QString& failure);
    bool tableExists(const QString& name);
    QString dirtyTables();
    void clearDirty();

    Trunbase& rb_;
    AppState& s_;
    bool tracking_ = false;  // the change triggers exist; without them every build is full
    bool needTriggers_ = false;
    bool allDirty_ = true;
    bool stale_ = true;
    QString builtFor_;
    qint64 dataVersion_ = -1;
    QString failure_;
    Counters counters_;
};

// Foreign key enforcement off for a scope outside any transaction (the pragma is ignored
// inside one): the snapshot's copy of the streams may refer to points that do not exist.
class ForeignKeysOff {
public:
    explicit ForeignKeysOff(sql::Connection& db);
    ~ForeignKeysOff();
    ForeignKeysOff(const ForeignKeysOff&) = delete;
    ForeignKeysOff& operator=(const ForeignKeysOff&) = delete;

private:
    sql::Connection& db_;
    bool restore_ = false;
};

}  // namespace qv
