// The dispersion model's source records of every species at once for a model run of 2,000
// sources on the large generated facility (100 emission points, 120 species), files
// written, against the aggregation alone that the run starts with; and the monthly form.
//
//   bench_aermod [--benchmark_filter=...]   (the facility is generated once in /tmp)

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include "benchprogram.h"
#include "largefacility.h"
#include "platform/prompts/prompts.h"
#include "platform/sql/connection.h"
#include "reports/aermod.h"
#include "reports/aggregation.h"

namespace {

qv::ScriptedPrompts g_prompts;
QString g_home;

// Run 1: 2,000 sources, points, volumes and areas in turn; source i is fed by emission
// point ST(i % 100 + 1) with a twentieth of its emission, and every tenth also by a second
// point.
bool writeModelRun(const QString& model, const QString& plant) {
    qv::sql::Connection m;
    qv::sql::Connection p;
    return m.open(model) &&
           m.execScript(QStringLiteral(
               "create table source (srcid, srctp, runid, xs, ys, zs, ht, stdia, sttemp, stvel, syinit, szinit, "
               "xlen, ylen, rotation, pitvol, radius, nverts);"
               "with recursive n(i) as (select 1 union all select i + 1 from n where i < 2000) "
               "insert into source select 'M' || i, case i % 3 when 0 then 'POINT' when 1 then 'VOLUME' else 'AREA' "
               "end, '    1', i * 3.0, i * 2.0, 0, 10 + i % 20, 1.2, 150, 12, 2.5, 1.5, 20, 10, 0, 0, 0, 0 from n")) &&
           p.open(plant) &&
           p.execScript(QStringLiteral(
               "create table inv_map (plant_id, srcid, recmedid, fraction);"
               "with recursive n(i) as (select 1 union all select i + 1 from n where i < 2000) "
               "insert into inv_map select 'BIG', 'M' || i, 'ST' || (i % 100 + 1), 0.05 from n;"
               "with recursive n(i) as (select 1 union all select i + 1 from n where i < 200) "
               "insert into inv_map select 'BIG', 'M' || (i * 10), 'ST' || ((i * 37) % 100 + 1), 0.01 from n"));
}

struct Program : qvbench::Program {
    qv::AermodRequest request;
    bool logon() {
        if (!qvbench::Program::logon()) return false;
        selectMonth(6);
        request.link = {g_home + "/run.s3db", "1", g_home + "/map.s3db", "BIG"};
        request.allSpecies = true;
        return true;
    }
};

void checkNoMessages(benchmark::State& st) {
    if (!g_prompts.all.isEmpty()) st.SkipWithError(g_prompts.all.join(" | ").toStdString().c_str());
}

// The permit-level aggregation every run starts with.
void BM_Aggregation(benchmark::State& st) {
    Program p;
    if (!p.logon()) st.SkipWithError("no logon");
    qv::StackEmissions agg(p.rb, p.snapshot, p.state);
    for (auto _ : st) {
        QString message;
        if (!agg.BuildStackEmissions(qv::PermitMax, 0, &message)) st.SkipWithError(message.toStdString().c_str());
    }
    checkNoMessages(st);
}

// Every species' records: the aggregation, the link, the checks, the files and the index.
void allSpecies(benchmark::State& st, bool monthly) {
    Program p;
    if (!p.logon()) st.SkipWithError("no logon");
    p.request.monthly = monthly;
    const QString dir = g_home + "/so";
    QDir().mkpath(dir);
    qsizetype files = 0, lines = 0;
    for (auto _ : st) {
        QList<qv::AermodFile> out;
        QStringList messages;
        if (!qv::AermodSourceRecords(p.rb, p.snapshot, p.state).build(p.request, &out, &messages))
            st.SkipWithError(messages.join(" | ").toStdString().c_str());
        QString error;
        lines = 0;
        for (const qv::AermodFile& f : out) {
            if (!qv::WriteTextFile(dir + "/" + f.fileName, f.lines, &error)) st.SkipWithError(error.toStdString().c_str());
            lines += f.lines.size();
        }
        files = out.size();
    }
    st.counters["files"] = double(files);
    st.counters["lines"] = double(lines);
    checkNoMessages(st);
}
void BM_AllSpecies(benchmark::State& st) { allSpecies(st, false); }
void BM_AllSpeciesMonthly(benchmark::State& st) { allSpecies(st, true); }

BENCHMARK(BM_Aggregation)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AllSpecies)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AllSpeciesMonthly)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    g_home = home.path();
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    QApplication app(argc, argv);
    qv::setPrompts(&g_prompts);

    if (!qvbench::InstallLargeFacility(home.path())) return 1;
    if (!writeModelRun(home.path() + "/run.s3db", home.path() + "/map.s3db")) {
        std::fprintf(stderr, "could not write the model run\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
