// The batch on the large facility (10,000 streams): every stream of scenario 0 end to end
// (version in force, production, composition, in-process run, store), against the same
// batch through the external host qvscript on a subset, and against a batch made of the
// one-stream functions (each statement prepared per stream, a script file per stream).
// Per-stream figures and the ratio are printed at the end.
//
//   bench_batch [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <QString>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

#include "calc/batch.h"
#include "calc/procversion.h"
#include "calc/ratehistory.h"
#include "db/appstate.h"
#include "db/runbasesetup.h"
#include "largefacility.h"
#include "platform/prompts/prompts.h"
#include "platform/sql/connection.h"

namespace {

qv::ScriptedPrompts g_prompts;

// Copies the cached facility into its own temporary folder so the batches write to the copy. ok
// becomes true only if scenario 0 yields exactly 10,000 streams; every benchmark skips otherwise.
struct Setup {
    QTemporaryDir tmp;
    qv::sql::Connection db;
    qv::AppState state;
    QList<qlonglong> streams;
    bool ok = false;

    Setup() {
        const QString cached = qvbench::CachedLargeFacility();
        // An empty path means there is no cached facility; ok stays false.
        if (cached.isEmpty()) return;
        const QString path = tmp.path() + "/big.s3db";
        if (!QFile::copy(cached, path) || !db.open(path, false)) return;
        qv::PrepareRunbase(db);  // as every program does after connecting
        state.runFolder = tmp.path() + "/run";
        QDir().mkpath(state.runFolder);
        state.updateInterval = 1;
        state.selectedYear = "2023";
        state.selectedMonth = "6";
        state.selectedScenario = "0";
        QString err;
        // The scenario's bit is taken from the state set just above, where scenario "0" is
        // selected.
        ok = qv::ScenarioStreams(db, state.scenarioBit(), &streams, &err) && streams.size() == 10000;
    }
};

// Points at the Setup on main's stack and is set before any benchmark runs.
Setup* g_setup = nullptr;
// Best per-stream time in nanoseconds over all iterations and repetitions; zero means that
// benchmark did not complete, and main then prints nothing for it.
double g_inProcessNs = 0, g_externalNs = 0, g_functionsNs = 0;  // per stream
double g_inProcessTotalNs = 0;

// Only batch.run is timed, not the construction of BatchRun. The first count streams are used. A
// run fails unless it completed and stored one rate per stream. The globals keep their minimum
// across calls, so Repetitions(3) reports the best of three.
void runBatch(benchmark::State& st, const QString& command, int count, double* perStream, double* total = nullptr) {
    if (!g_setup || !g_setup->ok) {
        st.SkipWithError("the large facility could not be set up");
        return;
    }
    qv::BatchSettings settings = qv::BatchSettings::fromState(g_setup->state);
    settings.host.command = command;
    const QList<qlonglong> streams = g_setup->streams.mid(0, count);
    for (auto _ : st) {
        qv::BatchRun batch(g_setup->db, settings);
        const auto t0 = std::chrono::steady_clock::now();
        const qv::BatchOutcome out = batch.run(streams);
        const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
        if (out.end != qv::BatchOutcome::End::Completed || out.stored != streams.size()) {
            st.SkipWithError(qPrintable("the batch failed: " + out.text()));
            return;
        }
        const double per = ns / streams.size();
        *perStream = *perStream > 0 ? std::min(*perStream, per) : per;
        if (total) *total = *total > 0 ? std::min(*total, ns) : ns;
        st.counters["us_per_stream"] = per / 1000;
    }
    st.counters["streams"] = streams.size();
}

void BM_BatchInProcessAllStreams(benchmark::State& st) {
    // An empty host command sends the run down the in-process path the benchmark is named for; the
    // total time is also kept for the 2 s check in main.
    runBatch(st, {}, 10000, &g_inProcessNs, &g_inProcessTotalNs);
}
void BM_BatchExternalHost500(benchmark::State& st) {
    // The same batch on 500 streams through the qvscript host whose path is built in as
    // QV_QVSCRIPT.
    runBatch(st, QStringLiteral("\"%1\" //NoLogo").arg(QV_QVSCRIPT), 500, &g_externalNs);
}

// The batch as the one-stream functions make it: what the batch class replaces.
void BM_BatchFromOneStreamFunctions2000(benchmark::State& st) {
    if (!g_setup || !g_setup->ok) {
        st.SkipWithError("the large facility could not be set up");
        return;
    }
    Setup& s = *g_setup;
    const QString period = s.state.PeriodEndDate();
    const qv::ScriptHost host = qv::ScriptHost::fromState(s.state);
    const QList<qlonglong> streams = s.streams.mid(0, 2000);
    for (auto _ : st) {
        const auto t0 = std::chrono::steady_clock::now();
        // One transaction around all 2,000 streams, committed once after the loop, as in the
        // batch.
        qv::sql::Transaction t(s.db);
        for (qlonglong d : streams) {
            qv::VersionInForce v;
            QString error;
            qv::ComposeRequest r;
            r.variant = qv::RunVariant::Batch;
            r.month = 6;
            r.stream = d;
            QStringList lines;
            // Reads the version in force and the production for the stream and period; either
            // failure skips the run.
            if (!qv::ReadVersionInForce(s.db, d, period, &v, &error) ||
                !qv::StreamProduction(s.db, d, period, &r.activity, &error)) {
                st.SkipWithError("a query failed");
                return;
            }
            r.procedure = qv::ProcedureLines(v.proced);
            if (!qv::ComposeScript(s.db, s.state.runFolder, r, lines).ok) {
                st.SkipWithError("composition failed");
                return;
            }
            // One script is run per stream through the host, and its value is stored before the
            // next stream starts.
            const qv::ScriptResult res = qv::RunComposedScript(host, qv::RunVariant::Batch, d);
            if (!res.hasValue() || !qv::StoreEmissionRate(s.db, s.state, d, res.value).ok) {
                st.SkipWithError("the run failed");
                return;
            }
        }
        t.commit();
        const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
        const double per = ns / streams.size();
        // Keeps the best per-stream time, as runBatch does.
        g_functionsNs = g_functionsNs > 0 ? std::min(g_functionsNs, per) : per;
        st.counters["us_per_stream"] = per / 1000;
    }
}

}  // namespace

BENCHMARK(BM_BatchInProcessAllStreams)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_BatchExternalHost500)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BatchFromOneStreamFunctions2000)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    qv::setPrompts(&g_prompts);
    // Built before the benchmarks so its copy and stream query are outside every timed region.
    Setup setup;
    g_setup = &setup;
    benchmark::Initialize(&argc, argv);
    // Unknown arguments end the program with 1 before any benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    int rc = 0;
    if (g_inProcessNs > 0) {
        // 2e9 ns is 2 s; exceeding it makes the exit code 2 while the figures are still printed.
        const bool fast = g_inProcessTotalNs < 2e9;
        std::printf("batch of 10000 streams in-process: %s s, %s us per stream (%s)\n",
                    qPrintable(QString::number(g_inProcessTotalNs / 1e9, 'f', 3)),
                    qPrintable(QString::number(g_inProcessNs / 1000, 'f', 1)), fast ? "ok, under 2 s" : "OVER 2 s");
        if (!fast) rc = 2;
    }
    if (g_functionsNs > 0)
        std::printf("batch from the one-stream functions: %s us per stream\n",
                    qPrintable(QString::number(g_functionsNs / 1000, 'f', 1)));
    if (g_inProcessNs > 0 && g_externalNs > 0) {
        // For example, 3,000 us per stream external against 150 us in process gives 20x, which
        // passes; below 10x sets the exit code to 2.
        const double ratio = g_externalNs / g_inProcessNs;
        std::printf("external host qvscript: %s us per stream; in-process %sx faster (%s)\n",
                    qPrintable(QString::number(g_externalNs / 1000, 'f', 1)), qPrintable(QString::number(ratio, 'f', 1)),
                    ratio >= 10 ? "ok, at least 10x" : "BELOW 10x");
        if (ratio < 10) rc = 2;
    }
    return rc;
}
