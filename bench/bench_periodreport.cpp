// The period report's table (a year of the large generated facility, month by month, per
// process and species) in one pass, against the month-by-month statements it replaces,
// both on the same file in the same run and both after the same snapshot.
//
//   bench_periodreport [--benchmark_filter=...]   (the facility is generated once in /tmp)

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

#include "db/appstate.h"
#include "db/trunbase.h"
#include "benchprogram.h"
#include "largefacility.h"
#include "plant/tplant.h"
#include "platform/prompts/prompts.h"
#include "reports/calcsnapshot.h"
#include "reports/periodemissions.h"
#include "shell/tmainfrm.h"
#include "ui_tmainfrm.h"
#include "literalstatements.h"

namespace {

qv::ScriptedPrompts g_prompts;

// The program logged on to the large facility, June 2020 selected and its snapshot built.
struct Program : qvbench::Program {
    void logon() {
        qvbench::Program::logon();
        selectMonth(6);
        snapshot.ensure();
    }
};

void checkNoMessages(benchmark::State& st) {
    if (!g_prompts.all.isEmpty()) st.SkipWithError(g_prompts.all.join(" | ").toStdString().c_str());
}

// The twelve months in one statement (the snapshot is current: only the table is timed).
void BM_PeriodTable(benchmark::State& st) {
    Program p;
    p.logon();
    qv::PeriodEmissions pe(p.rb, p.snapshot, p.state);
    for (auto _ : st) {
        QString error;
        if (!pe.buildFor(2020, 0, 1, &error)) st.SkipWithError(error.toStdString().c_str());
    }
    st.counters["rows"] = p.rb.qvrcon().scalar("select count(*) from stkemissm").toDouble();
    checkNoMessages(st);
}

// The month-by-month statements: twelve stkemiss builds and eleven re-groupings.
void BM_LiteralPeriodTable(benchmark::State& st) {
    Program p;
    p.logon();
    auto& db = p.rb.qvrcon();
    for (auto _ : st) {
        for (const QString& s : qv::literal::PeriodStatements(2020, 0))
            if (!db.execScript(s)) st.SkipWithError(db.lastError().toStdString().c_str());
    }
    st.counters["rows"] = db.scalar("select count(*) from stkemissm").toDouble();
    checkNoMessages(st);
}

BENCHMARK(BM_PeriodTable)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LiteralPeriodTable)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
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
