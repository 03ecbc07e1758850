// Logon, period change and snapshot rebuild on a large generated facility, against the
// unoptimised statements on the same file in the same run.
//
//   bench_period [--benchmark_filter=...]     (the facility is generated once in /tmp)

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "db/appstate.h"
#include "db/trunbase.h"
#include "benchprogram.h"
#include "largefacility.h"
#include "plant/tplant.h"
#include "platform/prompts/prompts.h"
#include "reports/calcsnapshot.h"
#include "shell/tmainfrm.h"
#include "ui_tmainfrm.h"
#include "literalstatements.h"

namespace {

QTemporaryDir* g_home = nullptr;
qv::ScriptedPrompts g_prompts;

// Reads the VmRSS line of /proc/self/status, which is in kB; stol skips the spaces and stops at "
// kB". Returns 0 when the file or line is missing.
long rssKb() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

using qvbench::Program;

void checkNoMessages(benchmark::State& st) {
    if (!g_prompts.all.isEmpty()) st.SkipWithError(g_prompts.all.join(" | ").toStdString().c_str());
}

void BM_Logon(benchmark::State& st) {
    long rss = 0;
    for (auto _ : st) {
        auto p = std::make_unique<Program>();
        if (!p->logon()) st.SkipWithError("logon failed");
        st.PauseTiming();
        // Sampled once, after the first logon and while that program is still alive, with timing
        // paused.
        if (!rss) rss = rssKb();
        // Destroyed with timing paused, so only construction and logon are measured.
        p.reset();
        st.ResumeTiming();
    }
    st.counters["rss_after_logon_MB"] = double(rss) / 1024.0;
    checkNoMessages(st);
}

void BM_PeriodChange(benchmark::State& st) {
    Program p;
    p.logon();
    // m alternates between 5 and 6, so each selection is a real change of month.
    int m = 5;
    for (auto _ : st) {
        p.selectMonth(m);
        m = m == 5 ? 6 : 5;
    }
    checkNoMessages(st);
}

void BM_PeriodChangeThenSnapshotRead(benchmark::State& st) {
    Program p;
    p.logon();
    // Built once before the loop, so the first timed read follows a change from an existing
    // snapshot.
    p.snapshot.ensure();
    int m = 5;
    for (auto _ : st) {
        p.selectMonth(m);
        p.snapshot.ensure();
        m = m == 5 ? 6 : 5;
    }
    checkNoMessages(st);
}

void BM_RebuildCalcSnapshot(benchmark::State& st) {
    Program p;
    p.logon();
    // Built for April first, so the first timed rebuild (May) is for a different period.
    p.snapshot.RebuildFor("2020-04-30");
    int m = 5;
    for (auto _ : st) {
        p.snapshot.RebuildFor(qv::PeriodEndDate("2020", QString::number(m)));
        m = m == 5 ? 6 : 5;
    }
    checkNoMessages(st);
}

void BM_RebuildCalcSnapshotAfterNewRate(benchmark::State& st) {
    Program p;
    p.logon();
    p.snapshot.RebuildFor("2020-04-30");
    int m = 5;
    for (auto _ : st) {
        st.PauseTiming();
        // Writes rate row 1 without changing its value, with timing paused, so each timed rebuild
        // follows a changed rate.
        p.rb.qvrcon().exec("update premhist set emrate = emrate where id = 1");
        st.ResumeTiming();
        p.snapshot.RebuildFor(qv::PeriodEndDate("2020", QString::number(m)));
        m = m == 5 ? 6 : 5;
    }
    checkNoMessages(st);
}

void BM_LiteralRebuild(benchmark::State& st) {
    Program p;
    p.logon();
    int m = 5;
    for (auto _ : st) {
        // Runs the unoptimised snapshot steps for the month; a failing step records the error and
        // the remaining steps still run.
        for (const QString& step : qv::literal::SnapshotSteps(qv::PeriodEndDate("2020", QString::number(m))))
            if (!p.rb.qvrcon().execScript(step)) st.SkipWithError(p.rb.qvrcon().lastError().toStdString().c_str());
        m = m == 5 ? 6 : 5;
    }
}

BENCHMARK(BM_Logon)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PeriodChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeriodChangeThenSnapshotRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildCalcSnapshot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildCalcSnapshotAfterNewRate)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LiteralRebuild)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    g_home = &home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    QApplication app(argc, argv);
    qv::setPrompts(&g_prompts);

    if (!qvbench::InstallLargeFacility(home.path())) return 1;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
