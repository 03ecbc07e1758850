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
#include "largefacility.h"
#include "plant/tplant.h"
#include "platform/prompts/prompts.h"
#include "reports/calcsnapshot.h"
#include "reports/periodemissions.h"
#include "shell/tmainfrm.h"
#include "ui_tmainfrm.h"

namespace {

qv::ScriptedPrompts g_prompts;

struct Program {
    qv::AppState state;
    qv::Trunbase rb{state};
    qv::CalcSnapshot snapshot{rb, state};
    qv::Tmainfrm mainfrm{state, rb, snapshot};
    qv::Tplant plant{state, rb, snapshot};
    Program() { mainfrm.setPlant(&plant); }
    ~Program() { plant.setParent(nullptr); }
    void logon() {
        mainfrm.LogintoDatabase1Click();
        mainfrm.ui->cbyear->setEditText("2020");
        mainfrm.ui->cbmon->setEditText("6");
        mainfrm.cbmonChange();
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
        for (const QString& s : qv::PeriodEmissions::LiteralStatements(2020, 0))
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

    const QString cached = QDir::tempPath() + "/quorvane_bench_large_v1.s3db";
    QString err;
    std::fprintf(stderr, "preparing the large facility (%s)...\n", qPrintable(cached));
    if (!qvbench::MakeLargeFacility(cached, &err)) {
        std::fprintf(stderr, "cannot make the facility: %s\n", qPrintable(err));
        return 1;
    }
    const QString dbdir = home.path() + "/ovk_Databases";
    QDir().mkpath(dbdir);
    QFile::copy(cached, dbdir + "/big.s3db");
    QDir().mkpath(home.path() + "/.config/Tarnwell/Quorvane");
    QFile ini(home.path() + "/.config/Tarnwell/Quorvane/QUORVANE.INI");
    ini.open(QIODevice::WriteOnly);
    ini.write(("[PREFERENCES]\nDATABASEDIR=" + dbdir + "\n[LASTUSED]\nDATABASE=big\n").toUtf8());
    ini.close();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
