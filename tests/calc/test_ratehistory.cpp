#include "calc/ratehistory.h"
#include "calc_fixture.h"

namespace {

struct Rates : CalcFixture {
    void SetUp() override {
        open(true);
        state.updateInterval = 1;
        selectPeriod("2025", "1");
    }
    int rows(qlonglong stream, const QString& period) {
        return scalar("select count(*) from premhist where detrecord = ? and period = ?", {stream, period}).toInt();
    }
};

}  // namespace

TEST_F(Rates, ASecondRunUpdatesTheOneRowOfThePeriod) {
    QString error;
    EXPECT_FALSE(qv::EmissionRateExists(db(), "2025-01-31", 2, &error));
    EXPECT_EQ(error, "");
    bool stored = false;
    ASSERT_TRUE(qv::StoreEmissionRate(db(), state, 2, 0.5, &stored).ok);
    EXPECT_TRUE(stored);
    EXPECT_TRUE(qv::EmissionRateExists(db(), "2025-01-31", 2));
    ASSERT_TRUE(qv::StoreEmissionRate(db(), state, 2, 1.0 / 3, &stored).ok);
    EXPECT_EQ(rows(2, "2025-01-31"), 1);
    const auto r = db().query("select pinterval, emrate, typeof(emrate) from premhist where detrecord = 2 and "
                              "period = '2025-01-31'");
    EXPECT_EQ(r.rows[0][0].toInt(), 1);
    EXPECT_EQ(r.rows[0][1].toDouble(), 0.333333333);  // nine decimals, kept as a number
    EXPECT_EQ(r.rows[0][2].toString(), "real");
    // the other periods of the stream are untouched
    EXPECT_EQ(rows(2, "2024-12-31"), 1);
}

TEST_F(Rates, NoPeriodSelectedStoresNothingSilently) {
    const int before = scalar("select count(*) from premhist").toInt();
    selectPeriod("", "");
    bool stored = true;
    const qv::CalcOutcome out = qv::StoreEmissionRate(db(), state, 2, 0.5, &stored);
    EXPECT_TRUE(out.ok);
    EXPECT_TRUE(out.messages.isEmpty());
    EXPECT_FALSE(stored);
    EXPECT_EQ(scalar("select count(*) from premhist").toInt(), before);
}

TEST_F(Rates, ADatabaseErrorIsReportedAndNothingStored) {
    bool stored = true;
    const qv::CalcOutcome out = qv::StoreEmissionRate(db(), state, 999, 0.5, &stored);  // no such stream
    EXPECT_FALSE(out.ok);
    EXPECT_FALSE(stored);
    ASSERT_EQ(out.messages.size(), 1);
    EXPECT_TRUE(out.messages[0].startsWith("Error accessing emhist data: FOREIGN KEY constraint failed"))
        << out.messages[0].toStdString();
    EXPECT_EQ(rows(999, "2025-01-31"), 0);
}

TEST(EmissionTonnes, DerivedFromTheRateAndBothRates) {
    EXPECT_EQ(qv::FormatRate(0.5), "     0.500000000");
    struct Case {
        const char *rate, *permitted, *production, *permit, *period, *message;
    };
    const Case cases[] = {
        {"     0.500000000", "2000", "1000", "     1.000000000", "     0.500000000", ""},
        {"0.5", "2000", "", "     1.000000000", "     0.000000000", ""},
        {"", "2000", "1000", "", "", ""},
        {"1E-05", "3.5", "2.5", "     0.000000035", "     0.000000025", ""},
        {"0.5", "2 000", "1000", "", "", "The Permitted Rate '2 000' is not a number"},
        {"0.5", "2000", "1,5", "", "", "The Current Period Rate '1,5' is not a number"},
        {"x", "2000", "1000", "", "", "The Emission Factor 'x' is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rate) + " / " + c.permitted + " / " + c.production);
        const qv::EmissionTonnes t = qv::DeriveEmissionTonnes(c.rate, c.permitted, c.production);
        EXPECT_EQ(t.message, c.message);
        EXPECT_EQ(t.ok, !*c.message);
        if (t.ok) {
            EXPECT_EQ(t.permit, c.permit);
            EXPECT_EQ(t.period, c.period);
        }
    }
}
