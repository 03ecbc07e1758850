// Emission aggregation on a large generated facility, each mode against the unoptimised
// statements (snapshot and aggregation) on the same file in the same run, with the disk
// syncs each step makes. QV_BENCH_SYNC_MS=4 makes every sync take that long (a slow disk).
//
//   bench_aggregate [--benchmark_filter=...]     (the facility is generated once in /tmp)

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "db/appstate.h"
#include "db/trunbase.h"
#include "benchprogram.h"
#include "largefacility.h"
#include "plant/tplant.h"
#include "platform/prompts/prompts.h"
#include "reports/aggregation.h"
#include "reports/calcsnapshot.h"
#include "shell/tmainfrm.h"
#include "ui_tmainfrm.h"
#include "literalstatements.h"

namespace {

qv::ScriptedPrompts g_prompts;

// --- a file system layer that counts (and may slow down) the syncs ----------------------
std::atomic<long> g_syncs{0};
// Delay in milliseconds added to each sync, read from QV_BENCH_SYNC_MS only after the file system
// layer is installed; zero, which is also what Qt returns when the variable is unset or not a
// number, means no sleep.
int g_syncMs = 0;
// The default file system layer found at install time; cOpen opens the real file through it, and
// every call the copy below does not replace still goes to it.
sqlite3_vfs* g_real = nullptr;
// A copy of the default layer with only its name, per-file size and xOpen replaced; it has static
// lifetime because sqlite3_vfs_register keeps the pointer and does not copy the struct.
sqlite3_vfs g_vfs;

// SQLite allocates g_vfs.szOsFile bytes for each open file; that block holds this header followed
// by the real layer's file object, and base must come first so that SQLite can use the block as a
// sqlite3_file.
struct CountingFile {
    sqlite3_file base;
    sqlite3_file* real;  // follows this struct in the same allocation
};
// Recovers the inner file from the block SQLite passes back; this works only because every file of
// this layer was opened by cOpen, which stored the pointer.
sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<CountingFile*>(f)->real; }

// Every method forwards unchanged to the real file's method table; cSync is the only one that adds
// anything.
int cClose(sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); }
int cRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return real(f)->pMethods->xRead(real(f), b, n, o); }
int cWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) { return real(f)->pMethods->xWrite(real(f), b, n, o); }
int cTruncate(sqlite3_file* f, sqlite3_int64 s) { return real(f)->pMethods->xTruncate(real(f), s); }
// Counts each sync on any file opened through this layer, then sleeps before the real sync, so the
// sleep falls inside the timed region; with QV_BENCH_SYNC_MS=4 and ten syncs per step, a step
// grows by about 40 ms.
int cSync(sqlite3_file* f, int flags) {
    ++g_syncs;
    if (g_syncMs) std::this_thread::sleep_for(std::chrono::milliseconds(g_syncMs));
    return real(f)->pMethods->xSync(real(f), flags);
}
int cFileSize(sqlite3_file* f, sqlite3_int64* s) { return real(f)->pMethods->xFileSize(real(f), s); }
int cLock(sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); }
int cUnlock(sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); }
int cCheckReserved(sqlite3_file* f, int* r) { return real(f)->pMethods->xCheckReservedLock(real(f), r); }
int cFileControl(sqlite3_file* f, int op, void* a) { return real(f)->pMethods->xFileControl(real(f), op, a); }
int cSectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int cDevChar(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
int cShmMap(sqlite3_file* f, int i, int s, int e, void volatile** p) { return real(f)->pMethods->xShmMap(real(f), i, s, e, p); }
int cShmLock(sqlite3_file* f, int o, int n, int fl) { return real(f)->pMethods->xShmLock(real(f), o, n, fl); }
void cShmBarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
int cShmUnmap(sqlite3_file* f, int d) { return real(f)->pMethods->xShmUnmap(real(f), d); }
int cFetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return real(f)->pMethods->xFetch(real(f), o, n, p); }
int cUnfetch(sqlite3_file* f, sqlite3_int64 o, void* p) { return real(f)->pMethods->xUnfetch(real(f), o, p); }

// Version 3 tells SQLite the table also has the shared-memory and fetch entries; the initialiser
// is positional, so the order must match the fields of sqlite3_io_methods exactly.
const sqlite3_io_methods kMethods = {3,         cClose,       cRead,       cWrite,    cTruncate,   cSync,
                                     cFileSize, cLock,        cUnlock,     cCheckReserved, cFileControl,
                                     cSectorSize, cDevChar,   cShmMap,     cShmLock,  cShmBarrier, cShmUnmap,
                                     cFetch,    cUnfetch};

// Places the real file directly after the header (cf + 1), opens it there and exposes kMethods
// only if the real open set its own method table. SQLite does not call xClose on a file whose
// pMethods is null, so a failed open leaves nothing to forward to.
int cOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out) {
    auto* cf = reinterpret_cast<CountingFile*>(f);
    cf->real = reinterpret_cast<sqlite3_file*>(cf + 1);
    // Cleared before the real open so that a failure leaves the outer file without methods.
    cf->base.pMethods = nullptr;
    const int rc = g_real->xOpen(g_real, name, cf->real, flags, out);
    if (cf->real->pMethods) cf->base.pMethods = &kMethods;
    return rc;
}

// Copies the current default, enlarges each file allocation by the header size so the header and
// the real file fit in one block, and registers the copy as the new default (second argument 1),
// so every connection opened afterwards is counted. main calls it after the facility is generated,
// so the generation is neither counted nor slowed.
void installCountingVfs() {
    g_real = sqlite3_vfs_find(nullptr);
    g_vfs = *g_real;
    g_vfs.zName = "qv_counting";
    g_vfs.szOsFile = int(sizeof(CountingFile)) + g_real->szOsFile;
    g_vfs.xOpen = cOpen;
    sqlite3_vfs_register(&g_vfs, 1);
}

using qvbench::Program;

// Every prompt the code under test raised lands in g_prompts, which main registers; any entry
// turns the run into a skip whose message is the entries joined by " | ".
void checkNoMessages(benchmark::State& st) {
    if (!g_prompts.all.isEmpty()) st.SkipWithError(g_prompts.all.join(" | ").toStdString().c_str());
}

// A period change as the user makes it, and the snapshot read that follows.
void BM_PeriodChangeAndSnapshot(benchmark::State& st) {
    // The sync counter is per iteration: for example, 40 syncs over 10 iterations report 4.
    Program p;
    p.logon();
    p.selectMonth(4);
    p.snapshot.ensure();
    // The untimed warm-up selects April, and m alternates between 5 and 6, so every timed
    // selection differs from the one before it.
    int m = 5;
    const long s0 = g_syncs;
    for (auto _ : st) {
        p.selectMonth(m);
        p.snapshot.ensure();
        m = m == 5 ? 6 : 5;
    }
    st.counters["syncs"] = double(g_syncs - s0) / double(st.iterations());
    checkNoMessages(st);
}

// BuildStackEmissions as the window calls it, snapshot included; every second call after a
// period change, so the period part of the snapshot is rebuilt in half the runs.
void BM_Aggregate(benchmark::State& st) {
    const int mode = int(st.range(0));
    Program p;
    p.logon();
    p.selectMonth(6);
    qv::StackEmissions agg(p.rb, p.snapshot, p.state);
    QString msg;
    // An untimed first build, so the timed runs start from a built snapshot and aggregation.
    agg.BuildStackEmissions(mode, 0, &msg);
    int i = 0;
    const long s0 = g_syncs;
    for (auto _ : st) {
        st.PauseTiming();
        // i runs 1, 2, 3, 4 and so on; odd iterations select nothing, i = 2 selects month 6, i = 4
        // selects 5 and i = 6 selects 6 again. Timing is paused, so only the builds are measured.
        if (++i % 2 == 0) p.selectMonth(i % 4 == 0 ? 5 : 6);
        st.ResumeTiming();
        if (!agg.BuildStackEmissions(mode, 0, &msg)) st.SkipWithError(msg.toStdString().c_str());
    }
    st.counters["syncs"] = double(g_syncs - s0) / double(st.iterations());
    // Counted once after the last iteration, from whatever the final build left in stkemiss.
    st.counters["rows"] = p.rb.qvrcon().scalar("select count(*) from stkemiss").toDouble();
    checkNoMessages(st);
}

// After a new stored rate: the snapshot replaces that stream's rows, then aggregates.
void BM_AggregateAfterNewRate(benchmark::State& st) {
    const int mode = int(st.range(0));
    Program p;
    p.logon();
    p.selectMonth(6);
    qv::StackEmissions agg(p.rb, p.snapshot, p.state);
    QString msg;
    agg.BuildStackEmissions(mode, 0, &msg);
    // The id of one June 2020 rate row, looked up once and rewritten before each timed build.
    const QVariant id = p.rb.qvrcon().scalar("select max(id) from premhist where period = '2020-06-30'");
    agg.BuildStackEmissions(mode, 0, &msg);
    for (auto _ : st) {
        st.PauseTiming();
        // Adding zero leaves the rate unchanged but still writes that row, which is how a newly
        // stored rate appears to the timed build; it runs with timing paused.
        p.rb.qvrcon().exec("update premhist set emrate = emrate + 0 where id = ?", {id});
        st.ResumeTiming();
        if (!agg.BuildStackEmissions(mode, 0, &msg)) st.SkipWithError(msg.toStdString().c_str());
    }
    checkNoMessages(st);
}

// After a batch over every stream of the period (10,000 new rates): the snapshot replaces
// those rows only, then aggregates.
void BM_AggregateAfterBatch(benchmark::State& st) {
    const int mode = int(st.range(0));
    Program p;
    p.logon();
    p.selectMonth(6);
    qv::StackEmissions agg(p.rb, p.snapshot, p.state);
    QString msg;
    agg.BuildStackEmissions(mode, 0, &msg);
    // The full-copy count before the loop; the reported difference is the number of full copies
    // the timed builds made, so zero means every rebuild replaced only some rows.
    const int copies = p.snapshot.counters().fullCopies;
    for (auto _ : st) {
        st.PauseTiming();
        // Rewrites every rate of the period without changing any value.
        p.rb.qvrcon().exec("update premhist set emrate = emrate + 0 where period = '2020-06-30'");
        st.ResumeTiming();
        if (!agg.BuildStackEmissions(mode, 0, &msg)) st.SkipWithError(msg.toStdString().c_str());
    }
    st.counters["full_copies"] = p.snapshot.counters().fullCopies - copies;
    checkNoMessages(st);
}

// The unoptimised statements: the snapshot's seven steps and the mode's three, one by one.
void BM_LiteralAggregate(benchmark::State& st) {
    const int mode = int(st.range(0));
    Program p;
    p.logon();
    p.selectMonth(6);
    auto& db = p.rb.qvrcon();
    const long s0 = g_syncs;
    for (auto _ : st) {
        const QString pe = p.state.PeriodEndDate();
        QStringList steps = qv::literal::SnapshotSteps(pe);
        // The mode's statements are appended after the snapshot steps, so they run on the snapshot
        // rebuilt in the same iteration.
        steps << qv::literal::StackEmissionStatements(mode, 0, pe, true);
        // The last two statements drop views; with "if exists" they no longer fail when a view is
        // absent, for example on a file where it was never created.
        steps.last().replace("Drop View", "Drop View if exists");
        steps[steps.size() - 2].replace("Drop View", "Drop View if exists");
        // Foreign keys are switched back on after the steps even when a step fails, because a
        // failure records the error and the loop goes on.
        db.execScript("PRAGMA foreign_keys = off");
        for (const QString& s : steps)
            if (!db.execScript(s)) st.SkipWithError(db.lastError().toStdString().c_str());
        db.execScript("PRAGMA foreign_keys = on");
    }
    st.counters["syncs"] = double(g_syncs - s0) / double(st.iterations());
    st.counters["rows"] = db.scalar("select count(*) from stkemiss").toDouble();
    checkNoMessages(st);
}

BENCHMARK(BM_PeriodChangeAndSnapshot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Aggregate)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_AggregateAfterNewRate)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_AggregateAfterBatch)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
// One iteration per mode, since each literal run executes every statement one by one.
BENCHMARK(BM_LiteralAggregate)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    QApplication app(argc, argv);
    qv::setPrompts(&g_prompts);

    if (!qvbench::InstallLargeFacility(home.path())) return 1;
    // Installed after the facility exists, so only the benchmarks' own file work goes through the
    // counting layer.
    installCountingVfs();
    g_syncMs = qEnvironmentVariableIntValue("QV_BENCH_SYNC_MS");

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
