// The dispersion model, built from its release, run on hand-written source records: the
// harness must show the model reading every value that matters (rates, monthly factors,
// initial dispersion, groups) and refusing what it cannot read.

#include "aermod_harness.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

namespace {

using qvtest::AermodResult;
using qvtest::RunAermod;

const QString kLocations = QStringLiteral(
    "SO LOCATION STK          POINT         10.000      20.000       1.000\n"
    "SO LOCATION VOL          VOLUME       -50.000      30.000       0.000\n"
    "SO LOCATION AR           AREA          40.000     -60.000       0.000\n");

// The SRCPARAM records; each test changes the one value it is about.
struct Values {
    QString stkRate = "1.33748E-01";
    QString volRate = "1.00000E+00";
    QString arRate = "9.19356E-05";
    QString arHeight = "5.000";
    QString arSzinit = "2.500";
};
QString Params(const Values& v = {}) {
    return QStringLiteral(
               "SO SRCPARAM STK          %1      30.000      373.15      10.000       1.500\n"
               "SO SRCPARAM VOL          %2       4.000       2.500       1.200\n"
               "SO SRCPARAM AR           %3       %4      20.000      10.000      15.000       %5\n")
        .arg(v.stkRate, v.volRate, v.arRate, v.arHeight, v.arSzinit);
}

// ALL and one group per source, so that each source's own peak is visible.
const QString kGroups = QStringLiteral(
    "SO SRCGROUP ALL\n"
    "SO SRCGROUP PT       STK\n"
    "SO SRCGROUP VL       VOL\n"
    "SO SRCGROUP AA       AR\n");
const QStringList kSourceGroups{"PT", "VL", "AA"};
const QStringList kGroupIds = QStringList{"ALL"} + kSourceGroups;

QString Complete(const QString& records) { return "SO STARTING\n" + records + "SO FINISHED\n"; }

// Equal to the plot file's five decimals, relative to the larger value.
::testing::AssertionResult Near(double a, double b) {
    const double tol = 1e-4 * std::max({std::fabs(a), std::fabs(b), 1e-3});
    if (std::fabs(a - b) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " vs " << b;
}

class AermodHarness : public ::testing::Test {
protected:
    // Each run in a folder of its own. RunOk: the model must accept the records and give a
    // highest value for every group plotted.
    AermodResult Run(const QString& so, bool includeForm = false,
                     const QStringList& groups = kGroupIds) {
        const QString dir = tmp_.filePath(QString::number(++runs_));
        AermodResult r = RunAermod(dir, so, includeForm, groups);
        EXPECT_TRUE(r.ran) << r.errors.toStdString();
        return r;
    }
    AermodResult RunOk(const QString& so, bool includeForm = false,
                       const QStringList& groups = kGroupIds) {
        AermodResult r = Run(so, includeForm, groups);
        EXPECT_TRUE(r.success) << r.errors.toStdString();
        for (const QString& g : groups)
            EXPECT_TRUE(r.highest1hr.contains(g)) << g.toStdString() << " has no plot file";
        return r;
    }

    QTemporaryDir tmp_;
    int runs_ = 0;
};

TEST_F(AermodHarness, PointVolumeAndAreaSourcesEachReachTheReceptors) {
    const AermodResult r = RunOk(Complete(kLocations + Params() + kGroups));
    for (const QString& g : kGroupIds) EXPECT_GT(r.highest1hr.value(g), 0.0) << g.toStdString();
    // A group of some sources never exceeds the group of all of them.
    for (const QString& g : kSourceGroups) {
        EXPECT_LE(r.highest1hr.value(g), r.highest1hr.value("ALL") * (1 + 1e-9)) << g.toStdString();
    }
}

TEST_F(AermodHarness, IncludedRecordsGiveTheSameResultAsInlineRecords) {
    const QString records = kLocations + Params() + kGroups;
    const AermodResult inlined = RunOk(Complete(records));
    const AermodResult included = RunOk(records, /*includeForm=*/true);
    for (const QString& g : kGroupIds)
        EXPECT_TRUE(Near(included.highest1hr.value(g), inlined.highest1hr.value(g))) << g.toStdString();
}

TEST_F(AermodHarness, DoublingOneSourcesRateDoublesOnlyItsGroup) {
    const AermodResult base = RunOk(Complete(kLocations + Params() + kGroups));
    struct Case { const char* group; QString params; };
    const Case cases[] = {
        {"PT", Params({.stkRate = "2.67496E-01"})},
        {"VL", Params({.volRate = "2.00000E+00"})},
        {"AA", Params({.arRate = "1.83871E-04"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        const AermodResult doubled = RunOk(Complete(kLocations + c.params + kGroups));
        for (const QString& g : kSourceGroups) {
            const double factor = g == c.group ? 2.0 : 1.0;
            EXPECT_TRUE(Near(doubled.highest1hr.value(g), factor * base.highest1hr.value(g)))
                << g.toStdString();
        }
    }
}

TEST_F(AermodHarness, AreaInitialVerticalDimensionIsRead) {
    // Initial vertical spread dilutes a ground-level release at the nearest receptors, and
    // brings a raised one down to them sooner.
    struct Case { const char* height; bool spreadIsLower; };
    for (const Case& c : {Case{"0.000", true}, Case{"5.000", false}}) {
        SCOPED_TRACE(c.height);
        const AermodResult spread =
            RunOk(Complete(kLocations + Params({.arHeight = c.height, .arSzinit = "2.500"}) + kGroups));
        const AermodResult none =
            RunOk(Complete(kLocations + Params({.arHeight = c.height, .arSzinit = "0.000"}) + kGroups));
        const double withSpread = spread.highest1hr.value("AA");
        const double without = none.highest1hr.value("AA");
        EXPECT_FALSE(Near(withSpread, without));
        EXPECT_EQ(withSpread < without, c.spreadIsLower) << withSpread << " vs " << without;
        EXPECT_TRUE(Near(spread.highest1hr.value("PT"), none.highest1hr.value("PT")));
    }
}

TEST_F(AermodHarness, MonthlyEmissionFactorsAreReadPerMonth) {
    const QString base = kLocations + Params();
    const auto withFactors = [&](const QString& factors) {
        return Complete(base + "SO EMISFACT VOL          MONTH " + factors + "\n" + kGroups);
    };
    const double none = RunOk(Complete(base + kGroups)).highest1hr.value("VL");
    const double janOnly = RunOk(withFactors("1 0 0 0 0 0 0 0 0 0 0 0")).highest1hr.value("VL");
    const double febOnly = RunOk(withFactors("0 1 0 0 0 0 0 0 0 0 0 0")).highest1hr.value("VL");
    const double janZeroFebTwo = RunOk(withFactors("0 2 1 1 1 1 1 1 1 1 1 1")).highest1hr.value("VL");

    // The met data cover 31 January and 1 February with different winds: each month alone
    // gives its own peak, the higher of the two is the unfactored peak.
    EXPECT_FALSE(Near(janOnly, febOnly));
    EXPECT_TRUE(Near(std::max(janOnly, febOnly), none));
    EXPECT_TRUE(Near(janZeroFebTwo, 2 * febOnly));
    EXPECT_FALSE(Near(janZeroFebTwo, none));
}

TEST_F(AermodHarness, ModelRefusesUnreadableSourceIds) {
    const QString stk = QStringLiteral(
        "SO SRCPARAM STK          1.33748E-01      30.000      373.15      10.000       1.500\n");
    // The message code says why: a blank ID shifts the source type into the coordinates.
    struct Case { const char* name; QString records; const char* code; };
    const Case cases[] = {
        {"blank ID",
         "SO LOCATION              POINT         10.000      20.000       1.000\n" + stk, "SO E640"},
        {"IDs differing only in letter case",
         "SO LOCATION STK          POINT         10.000      20.000       1.000\n"
         "SO LOCATION Stk          POINT         30.000      20.000       1.000\n" + stk, "SO E310"},
        {"parameters for an ID without a location",
         "SO LOCATION STK          POINT         10.000      20.000       1.000\n" + stk +
             "SO SRCPARAM STK2         1.33748E-01      30.000      373.15      10.000       1.500\n",
         "SO E300"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AermodResult r = Run(Complete(c.records + "SO SRCGROUP ALL\n"), false, {"ALL"});
        EXPECT_FALSE(r.success);
        // Refused for the fault in the records, not for a reason of the harness's own.
        EXPECT_TRUE(r.errors.contains(c.code)) << r.errors.toStdString();
    }
}

}  // namespace
