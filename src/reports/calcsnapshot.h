#pragma once
// The calculation snapshot: four work tables (cpremhist, cprsrchist, cpremiss, cmods) that
// aggregation and reports read instead of the base tables.
//
// The result of a build is always what the full sequence of statements would give for
// the period, but copies whose inputs have not changed since the last build are kept:
// temporary triggers on the base tables record what changed during this connection, and
// another writer to the file (PRAGMA data_version) or a new connection invalidates all.

#include <QObject>
#include <QString>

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
    // Builds only when something is stale; what readers call before they read.
    bool ensure();

    // The literal statements, unoptimised (for comparison in tests and benchmarks).
    static QStringList LiteralSteps(const QString& periodEnd);

    struct Counters {
        int fullCopies = 0;  // cpremhist rebuilds
        int builds = 0;
    };
    const Counters& counters() const { return counters_; }

private:
    void onConnectionOpened();
    void installTriggers();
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
    Counters counters_;
};

}  // namespace qv
