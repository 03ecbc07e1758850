// The demo facility's stored rates are what its procedures give in a batch run: composing
// and running every stream for every stored period must give them back.

#include <cmath>

#include "calc/ratehistory.h"
#include "calc/scriptrun.h"
#include "calc_fixture.h"

namespace {

struct Demo : CalcFixture {
    void SetUp() override {
        open(true);
        state.updateInterval = 1;
    }
    qv::ScriptHost host(const QString& command = {}) {
        qv::ScriptHost h;
        h.runFolder = runFolder;
        h.command = command;
        return h;
    }
    // The batch's work for one stream: the version in force, the production, composition, run.
    qv::ScriptResult runBatch(qlonglong d, const QString& periodEnd, const qv::ScriptHost& h) {
        qv::ScriptResult failed;
        const QVariant proced = scalar("select proced from prochist where detrecord = ? and startdate <= ? "
                                       "order by startdate desc limit 1",
                                       {d, periodEnd});
        qv::ComposeRequest r;
        r.variant = qv::RunVariant::Batch;
        r.procedure = qv::ProcedureLines(proced.toString());
        r.month = periodEnd.mid(5, 2).toInt();
        r.stream = d;
        QString error;
        if (!qv::StreamProduction(db(), d, periodEnd, &r.activity, &error)) {
            failed.messages << error;
            return failed;
        }
        QStringList lines;
        const qv::CalcOutcome out = qv::ComposeScript(db(), runFolder, r, lines);
        if (!out.ok) {
            failed.messages = out.messages;
            return failed;
        }
        return qv::RunComposedScript(h, qv::RunVariant::Batch, d);
    }
};

}  // namespace

TEST_F(Demo, EveryStoredRateComesBackFromItsProcedure) {
    const auto stored = db().query("select detrecord, period, emrate from premhist order by detrecord, period");
    ASSERT_GT(stored.size(), 400);
    int checked = 0;
    for (const auto& row : stored.rows) {
        const qlonglong d = row[0].toLongLong();
        const QString period = row[1].toString();
        SCOPED_TRACE(QString("stream %1, %2").arg(d).arg(period).toStdString());
        const qv::ScriptResult r = runBatch(d, period, host());
        ASSERT_EQ(r.verdict, qv::RunVerdict::Value) << r.messages.join("|").toStdString() << " "
                                                    << r.hostError.toStdString();
        EXPECT_NEAR(r.value, row[2].toDouble(), 5.1e-10);
        ++checked;
    }
    EXPECT_EQ(checked, stored.size());
}

TEST_F(Demo, BothHostsGiveTheSameRates) {
    const qv::ScriptHost external = host(QStringLiteral("\"%1\" //NoLogo").arg(QV_QVSCRIPT));
    for (qlonglong d = 1; d <= 22; ++d) {
        SCOPED_TRACE(d);
        const qv::ScriptResult a = runBatch(d, "2024-08-31", host());
        const qv::ScriptResult b = runBatch(d, "2024-08-31", external);
        ASSERT_TRUE(a.hasValue() && b.hasValue()) << b.hostError.toStdString();
        EXPECT_EQ(a.value, b.value);
        EXPECT_EQ(a.resultText, b.resultText);
    }
}

TEST_F(Demo, ProductionOfTheStreamsSource) {
    QString value, error;
    ASSERT_TRUE(qv::StreamProduction(db(), 12, "2023-10-31", &value, &error));
    EXPECT_EQ(value, "9630");
    ASSERT_TRUE(qv::StreamProduction(db(), 2, "2024-06-30", &value, &error));
    EXPECT_EQ(value, "3.35");
    ASSERT_TRUE(qv::StreamProduction(db(), 2, "2030-01-31", &value, &error));
    EXPECT_EQ(value, "");
}

TEST_F(Demo, ASingleStreamRunShowsAndStoresTheRate) {
    // Boiler B-1 NOx in June 2024, before the burner retrofit, at low fire (3.35 MMscf < 4).
    selectPeriod("2024", "6");
    const QString proced =
        scalar("select proced from prochist where detrecord = 2 and startdate = '2023-01-01'").toString();
    QStringList lines;
    qv::ComposeRequest r;
    r.procedure = qv::ProcedureLines(proced);
    r.month = 6;
    r.activity = "3.35";
    r.permittedActivity = "7.4";
    ASSERT_TRUE(qv::ComposeScript(db(), runFolder, r, lines).ok);
    EXPECT_EQ(lines.mid(1, 2), QStringList({"Activity = 3.35", "MON = 6"}));
    const qv::ScriptResult res = qv::RunComposedScript(host(), qv::RunVariant::SingleStream);
    ASSERT_TRUE(res.hasValue()) << res.hostError.toStdString();
    const double expected = 45.359237 * 1019 / 1020 * 0.85;
    EXPECT_NEAR(res.value, expected, 1e-12);

    ASSERT_TRUE(qv::StoreEmissionRate(db(), state, 2, res.value).ok);
    EXPECT_EQ(scalar("select count(*) from premhist where detrecord = 2 and period = '2024-06-30'").toInt(), 1);
    EXPECT_NEAR(scalar("select emrate from premhist where detrecord = 2 and period = '2024-06-30'").toDouble(),
                expected, 5e-10);
    const qv::EmissionTonnes t = qv::DeriveEmissionTonnes(qv::FormatRate(res.value), "7.4", "3.35");
    EXPECT_EQ(t.period, qv::FormatRate(qv::FormatRate(res.value).toDouble() * 3.35 / 1000));
}
