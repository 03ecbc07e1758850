// Rules of the plant window's pages that need no window: the hours checks of the Sources
// page, the typed rates read into values, the lists the combo boxes offer, the period end.
#include <gtest/gtest.h>

#include "db/lists.h"
#include "db/period.h"
#include "db/sourcerules.h"
#include "runbase_fixture.h"

namespace {

struct HoursCase {
    const char *rate, *weeks, *days, *hours, *units;
    bool permittedOk;
    bool currentOk;
    const char* message;  // the current period's message; the permitted one adds " Nothing was stored." to
                          // refusals of a text
};

}  // namespace

TEST(SourceRules, HoursChecksOfPermittedAndCurrentRates) {
    const char* over = "Total hours of operation for period cannot exceed 744 hours. Adjust the hours per day and days per week.";
    const HoursCase cases[] = {
        {"100", "4", "7", "24", "tonnes", true, true, ""},           // 672 hours
        {"", "", "", "", "tonnes", true, true, ""},                  // nothing typed
        {"100", "5", "7", "24", "tonnes", false, false, over},       // 840 > 744
        {"100", "4", "7", "", "tonnes", true, true, ""},             // an empty part: no hours to check
        {"100", "x", "7", "24", "tonnes", false, false, "\"x\" is not a whole number of weeks, days or hours."},
        {"1.5", "4", "7", "24", "tonnes", true, true, ""},
        // a rate in hours within 10% of the hours passes, outside refuses the permitted rate
        // and only warns about the current one
        {"739", "4", "7", "24", "Hours of Operation", true, true, ""},
        {"740", "4", "7", "24", "Hours of Operation", false, true, "Total hours for period should be within 10% of 672 hours "},
        {"605", "4", "7", "24", "Hours of Operation", true, true, ""},
        {"604", "4", "7", "24", "Hours of Operation", false, true, "Total hours for period should be within 10% of 672 hours "},
        {"1", "0", "7", "24", "Hours of Operation", false, true, "Total hours for period should be within 10% of 0 hours "},
        {"1.5", "4", "7", "24", "Hours of Operation", false, false, "\"1.5\" is not a whole number of hours."},
    };
    for (const HoursCase& c : cases) {
        SCOPED_TRACE(std::string(c.rate) + "/" + c.weeks + "/" + c.days + "/" + c.hours + " " + c.units);
        const qv::OperatingTimes t{c.rate, c.weeks, c.days, c.hours};
        const qv::HoursCheck permitted = qv::CheckPermittedHours(t, c.units, 744);
        const qv::HoursCheck current = qv::CheckCurrentHours(t, c.units, 744);
        EXPECT_EQ(permitted.ok, c.permittedOk);
        EXPECT_EQ(current.ok, c.currentOk);
        EXPECT_EQ(current.message, c.message);
        const QString m = c.message;
        const bool textRefused = m.startsWith('"');
        EXPECT_EQ(permitted.message, textRefused ? m + " Nothing was stored." : m);
    }
}

TEST(SourceRules, TypedRatesReadIntoValues) {
    QVariantList v;
    QString message;
    ASSERT_TRUE(qv::PermittedValues({"2000", "4", "7", "24"}, "", &v, &message));
    EXPECT_EQ(v, QVariantList({2000.0, 4, 7, 24, 1}));  // no peak-to-mean ratio: the mean is the peak
    ASSERT_TRUE(qv::PermittedValues({"", "", "", ""}, "1.25", &v, &message));
    EXPECT_TRUE(v[0].isNull());
    EXPECT_EQ(v[4], 1.25);
    EXPECT_FALSE(qv::PermittedValues({"1,5", "4", "7", "24"}, "", &v, &message));
    EXPECT_EQ(message, "\"1,5\" is not a valid value for Permitted Rate. Nothing was stored.");
    EXPECT_FALSE(qv::PermittedValues({"1", "4", "7", "24"}, "x", &v, &message));
    EXPECT_EQ(message, "\"x\" is not a valid value for Permitted P/M. Nothing was stored.");

    QString column, text;
    ASSERT_TRUE(qv::ProductionValues({"12.5", "", "5", ""}, &v, &column, &text));
    EXPECT_EQ(v[0], 12.5);
    EXPECT_TRUE(v[1].isNull());  // empty is NULL, not an empty text in a numeric column
    EXPECT_EQ(v[2], 5);
    EXPECT_FALSE(qv::ProductionValues({"1", "2.5", "", ""}, &v, &column, &text));
    EXPECT_EQ(column, "PWEEKSPERPRD");
    EXPECT_EQ(text, "2.5");
}

TEST(Period, IntervalEndDayAndMonthLengths) {
    struct Case {
        int interval, year, month, day;
    } cases[] = {{12, 2024, 12, 31}, {12, 2024, 6, 31}, {3, 2024, 3, 31}, {3, 2024, 6, 30}, {3, 2024, 9, 30},
                 {3, 2024, 12, 31}, {3, 2024, 2, 0},  {1, 2020, 2, 29}, {1, 2019, 2, 28}, {1, 1900, 2, 28},
                 {1, 2000, 2, 29},  {1, 2024, 4, 30}, {1, 2024, 13, 0}, {0, 2024, 1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(qv::IntervalEndDay(c.interval, c.year, c.month), c.day) << c.interval << " " << c.year << "-" << c.month;
}

using Lists = RunbaseFixture;

TEST_F(Lists, OneFunctionPerListWithBoundValues) {
    openRunbase(false);
    exec("insert into plant (plant, period) values ('F', 1);"
         "insert into prtype values ('CV', 'General'), ('EH', 'Heat');"
         "insert into controlt values ('BAG', 'Baghouse'), ('ESP', 'Precipitator');"
         "insert into unitlist values ('tonnes'), ('Hours of Operation');"
         "insert into emisspt (recmedid, recmedtp) values ('st2', 'AS'), ('ST1', 'AS'), ('F''1', 'AF');"
         "insert into process (record, process, operation, department, proctype, plant, pend) values "
         "(1, 'P1', 'op', 'Dept', 'CV', 'F', NULL), (2, 'P2', 'OP2', 'dept2', 'CV', 'F', NULL),"
         "(3, 'OLD', 'OP2', 'dept2', 'CV', 'F', '2020-01-31');"
         "insert into prsource (srecord, record, source) values (1, 1, 'S1');"
         "insert into premiss (detrecord, srecord, component, recmedtp, recmedid) values "
         "(1, 1, 'voc', 'AS', 'ST1'), (2, 1, 'PART', 'AF', 'F''1');"
         "insert into cheml (species_id) values ('Lead');"
         "insert into relcompc (specno, component, compid, species_id, mass_fract) values "
         "('    1', 'VOC', 'VOC1', 'Lead', 1), ('    2', 'VOC', 'O''X', 'Lead', 1), ('    3', 'PART', 'P1', 'Lead', 1);");
    auto& d = db();
    EXPECT_EQ(qv::ProfileComponentList(d).items, QStringList({"PART", "VOC"}));
    EXPECT_EQ(qv::StreamComponentList(d).items, QStringList({"PART", "voc"}));
    EXPECT_EQ(qv::CompositionIdList(d).items, QStringList({"O'X", "P1", "VOC1"}));
    EXPECT_EQ(qv::CompositionIdsOfComponent(d, "VOC").items, QStringList({"O'X", "VOC1"}));
    EXPECT_EQ(qv::StreamEmissionPointList(d).items, QStringList({"F'1", "ST1"}));
    EXPECT_EQ(qv::EmissionPointList(d).items, QStringList({"F'1", "ST1", "st2"}));
    EXPECT_EQ(qv::EmissionPointsOfType(d, "AS").items, QStringList({"ST1", "st2"}));
    EXPECT_EQ(qv::ControlTypeList(d).items, QStringList({"BAG  Baghouse", "ESP  Precipitator"}));
    EXPECT_EQ(qv::UnitList(d).items, QStringList({"Hours of Operation", "tonnes"}));
    EXPECT_EQ(qv::DepartmentList(d).items, QStringList({"Dept", "dept2"}));
    EXPECT_EQ(qv::OperationList(d).items, QStringList({"op", "OP2"}));
    EXPECT_EQ(qv::ProcessTypeList(d).items, QStringList({"CV:  General", "EH:  Heat"}));
    state.filterDate = "2024-01-31";
    EXPECT_EQ(qv::DownstreamProcessList(d, 1, state.processFilter(), state.filterParams()).items, QStringList({"P2"}));
    exec("drop table unitlist");
    const qv::ItemList broken = qv::UnitList(d);
    EXPECT_FALSE(broken.ok);
    EXPECT_TRUE(broken.error.contains("unitlist")) << broken.error.toStdString();
}
