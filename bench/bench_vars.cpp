// The variables window's in-use check on the large generated facility (10,000 streams):
// the one query over the versions in force against a query per stream, in the same run.
// The one-query check must stay under 0.2 s; the figures are printed at the end.
//
//   bench_vars [--benchmark_filter=...]     (the facility is generated once in /tmp)

#include <benchmark/benchmark.h>

#include <QString>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>

#include "calc/variables.h"
#include "db/appstate.h"
#include "db/trunbase.h"
#include "largefacility.h"
#include "platform/prompts/prompts.h"
#include "platform/sql/connection.h"

namespace {

qv::ScriptedPrompts g_prompts;
const QString kPeriodEnd = QStringLiteral("2020-06-30");

// The large facility logged on with the program's indexes; every seventh stream's
// procedure versions start with a call of BOILER/VOCFAC.
struct Setup {
    QTemporaryDir tmp;
    qv::AppState state;
    std::unique_ptr<qv::Trunbase> rb;
    bool ok = false;

    Setup() {
        const QString cached = qvbench::CachedLargeFacility();
        if (cached.isEmpty()) return;
        state.databaseDir = tmp.path();
        state.databaseName = "big";
        if (!QFile::copy(cached, state.databasePath("big"))) return;
        rb = std::make_unique<qv::Trunbase>(state);
        if (rb->ConnectRunbase("big") != 0) return;
        rb->PrepareRunbase();
        ok = rb->qvrcon().execScript(
            "insert into vars (process, name, mon6) values ('BOILER', 'VOCFAC', 0.2);"
            "update prochist set proced = 'EF = Retrieve(''BOILER'',''VOCFAC'',''MON'')' || char(13, 10) || proced "
            "where detrecord % 7 = 0;");
        if (!ok) std::fprintf(stderr, "%s\n", qPrintable(rb->qvrcon().lastError()));
    }
};
Setup* g_setup = nullptr;

// The check as one query per stream: every stream's version in force read on its own.
QList<qlonglong> perStream(qv::sql::Connection& db, const QString& group, const QString& name) {
    QList<qlonglong> found;
    const QString call = "Retrieve('" + group + "','" + name + "'";
    const qv::sql::Rows streams = db.query("select distinct detrecord from premiss");
    qv::sql::Statement version(db, "select detrecord, pinterval, max(startdate) as startdate, proced from prochist "
                                   "where detrecord = ? and startdate <= ?");
    for (const qv::sql::Row& s : streams.rows) {
        version.reset();
        version.bindAll({s[0], kPeriodEnd});
        if (version.next() && version.value(3).toString().contains(call)) found << s[0].toLongLong();
    }
    return found;
}

void BM_InUseOneQuery(benchmark::State& st) {
    const QString name = st.range(0) ? "VOCFAC" : "UNUSED";
    QList<qlonglong> streams;
    for (auto _ : st) {
        QString error;
        if (!qv::StreamsUsingVariable(g_setup->rb->qvrcon(), "BOILER", name, kPeriodEnd, &streams, &error))
            st.SkipWithError(qPrintable(error));
    }
    st.counters["streams"] = streams.size();
}
BENCHMARK(BM_InUseOneQuery)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_InUsePerStream(benchmark::State& st) {
    const QString name = st.range(0) ? "VOCFAC" : "UNUSED";
    QList<qlonglong> streams;
    for (auto _ : st) streams = perStream(g_setup->rb->qvrcon(), "BOILER", name);
    st.counters["streams"] = streams.size();
}
BENCHMARK(BM_InUsePerStream)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

double seconds(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    qv::setPrompts(&g_prompts);
    Setup setup;
    if (!setup.ok) return 1;
    g_setup = &setup;

    // The two forms must agree before either is timed.
    QList<qlonglong> one;
    QString error;
    qv::StreamsUsingVariable(setup.rb->qvrcon(), "BOILER", "VOCFAC", kPeriodEnd, &one, &error);
    const QList<qlonglong> each = perStream(setup.rb->qvrcon(), "BOILER", "VOCFAC");
    if (one != each || one.size() != 10000 / 7) {
        std::fprintf(stderr, "the checks disagree: %lld against %lld streams\n", static_cast<long long>(one.size()),
                     static_cast<long long>(each.size()));
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const double a = seconds([&] {
        qv::StreamsUsingVariable(setup.rb->qvrcon(), "BOILER", "VOCFAC", kPeriodEnd, &one, &error);
    });
    const double b = seconds([&] { perStream(setup.rb->qvrcon(), "BOILER", "VOCFAC"); });
    std::printf("in-use check, 10,000 streams: one query %s s, per stream %s s (%sx); limit 0.2 s: %s\n",
                qPrintable(QString::number(a, 'f', 3)), qPrintable(QString::number(b, 'f', 3)),
                qPrintable(QString::number(b / a, 'f', 1)), a < 0.2 ? "met" : "NOT MET");
    return a < 0.2 ? 0 : 1;
}
