// One single-stream run end to end (compose, write, run, read, store) on the demo facility:
// the built-in interpreter against the external host qvscript, in the same run. The
// in-process run must be at least ten times faster; the ratio is printed at the end.
//
//   bench_run [--benchmark_repetitions=N] [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <QString>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include "calc/composescript.h"
#include "calc/ratehistory.h"
#include "calc/scriptrun.h"
#include "db/appstate.h"
#include "db/demo.h"
#include "db/trunbase.h"
#include "platform/prompts/prompts.h"

namespace {

qv::ScriptedPrompts g_prompts;

// The demo runbase, logged on, June 2024 selected, the plant window's fields for boiler
// B-1 filled in.
struct Setup {
    QTemporaryDir tmp;
    qv::AppState state;
    std::unique_ptr<qv::Trunbase> rb;
    QStringList procedure;
    bool ok = false;

    Setup() {
        state.databaseDir = tmp.path();
        state.runFolder = tmp.path() + "/run";
        QDir().mkpath(state.runFolder);
        QString err;
        if (!qv::CreateDemoRunbase(state.databasePath("demo"), &err)) return;
        rb = std::make_unique<qv::Trunbase>(state);
        if (rb->ConnectRunbase("demo") != 0 || !rb->PrepareRunbase()) return;  // as the logon does
        state.updateInterval = 1;
        state.selectedYear = "2024";
        state.selectedMonth = "6";
        // Boiler B-1 NOx: three Retrieve calls, MON and Activity supplied.
        const QVariant proced =
            rb->qvrcon().scalar("select proced from prochist where detrecord = 2 and startdate = '2023-01-01'");
        procedure = qv::ProcedureLines(proced.toString());
        ok = !procedure.isEmpty();
    }
};

Setup* g_setup = nullptr;
double g_inProcessNs = 0, g_externalNs = 0;

// compose, write, run, read, store: what "Run" does between its messages
bool runOnce(const qv::ScriptHost& host, double* rate) {
    Setup& s = *g_setup;
    QStringList lines;
    qv::ComposeRequest r;
    r.procedure = s.procedure;
    r.month = s.state.selectedMonth.toInt();
    r.activity = "3.35";
    r.permittedActivity = "7.4";
    if (!qv::ComposeScript(s.rb->qvrcon(), s.state.runFolder, r, lines).ok) return false;
    const qv::ScriptResult res = qv::RunComposedScript(host, qv::RunVariant::SingleStream);
    if (!res.hasValue()) return false;
    *rate = res.value;
    return qv::StoreEmissionRate(s.rb->qvrcon(), s.state, 2, res.value).ok;
}

void runBench(benchmark::State& st, const QString& command, double* nsPerRun) {
    if (!g_setup || !g_setup->ok) {
        st.SkipWithError("the demo runbase could not be set up");
        return;
    }
    qv::ScriptHost host = qv::ScriptHost::fromState(g_setup->state);
    host.command = command;
    double rate = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : st) {
        if (!runOnce(host, &rate)) {
            st.SkipWithError("the run failed");
            return;
        }
    }
    const auto ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    // with --benchmark_repetitions the fastest repetition counts, for both hosts alike
    const double perRun = ns / double(st.iterations());
    *nsPerRun = *nsPerRun > 0 ? std::min(*nsPerRun, perRun) : perRun;
    st.counters["rate"] = rate;
}

void BM_RunInProcess(benchmark::State& st) { runBench(st, {}, &g_inProcessNs); }
void BM_RunExternalHost(benchmark::State& st) {
    runBench(st, QStringLiteral("\"%1\" //NoLogo").arg(QV_QVSCRIPT), &g_externalNs);
}

}  // namespace

BENCHMARK(BM_RunInProcess)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_RunExternalHost)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    qv::setPrompts(&g_prompts);
    Setup setup;
    g_setup = &setup;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!g_prompts.all.isEmpty()) std::fprintf(stderr, "messages: %s\n", qPrintable(g_prompts.all.join(" | ")));
    if (g_inProcessNs > 0 && g_externalNs > 0) {
        const double ratio = g_externalNs / g_inProcessNs;
        std::printf("single-stream run: in-process %s us, external host %s us, in-process %sx faster (%s)\n",
                    qPrintable(QString::number(g_inProcessNs / 1000, 'f', 1)),
                    qPrintable(QString::number(g_externalNs / 1000, 'f', 1)), qPrintable(QString::number(ratio, 'f', 1)),
                    ratio >= 10 ? "ok, at least 10x" : "BELOW 10x");
        return ratio >= 10 ? 0 : 2;
    }
    return 0;
}
