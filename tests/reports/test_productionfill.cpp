// Copying a period's production: the proposed target, the checks before anything is
// written, and the copy itself (all sources or one, replacing in one transaction).
#include "reports/productionfill.h"
#include "runbase_fixture.h"

namespace {

// The fixture holds one process with sources 1 and 2. Both have February 2019 production: 10
// tagged 'x' for source 1, and 20 with a NULL tag for source 2. Source 2 also has a row of 99 on
// 2020-02-29, so the February 2020 target already holds data.
struct Fill : RunbaseFixture {
    void SetUp() override {
        openRunbase(false);
        exec("insert into plant (plant, period) values ('F', 1); insert into prtype values ('CV', 'x');"
             "insert into process (record, process, operation, department, proctype, plant) values (1,'P','O','D','CV','F');"
             "insert into prsource (srecord, record, source) values (1, 1, 'A'), (2, 1, 'B');"
             "insert into prsrchist (srecord, pinterval, period, production, units, tag) values "
             "(1, 1, '2019-02-28', 10, 't', 'x'), (2, 1, '2019-02-28', 20, 't', NULL), (2, 1, '2020-02-29', 99, 't', NULL);");
    }
    // The trailing 2019 and 12 act as the selected year and month. This is why the case copying
    // from 2020/5 is refused as past the current period, while 2019/5 is ready.
    qv::ProductionCopy copy(const char* fy, const char* fm, const char* ty, const char* tm, bool all, const char* src = "") {
        return {fy, fm, ty, tm, src, all, 2019, 12};
    }
    // Joins one period's rows, ordered by source, as srecord:production:tag, with a NULL tag shown
    // empty. For example, "1:10:x,2:20:".
    QString rowsOf(const QString& period) {
        return scalar("select group_concat(srecord || ':' || production || ':' || ifnull(tag,''), ',') from "
                      "(select * from prsrchist where period = ? order by srecord)",
                      {period})
            .toString();
    }
};

}  // namespace

// Adding the interval rolls past December into the next year: 2019/12 plus 3 gives 2020/3, and
// plus 12 gives 2020/12. 2019/6 plus 3 stays in 2019 at month 9.
TEST(ProductionFill, ProposedTargetPeriod) {
    struct Case {
        int year, month, interval, toYear, toMonth;
    } cases[] = {{2019, 12, 3, 2020, 3}, {2019, 12, 1, 2020, 1}, {2019, 12, 12, 2020, 12}, {2019, 6, 3, 2019, 9}};
    for (const Case& c : cases) {
        int y = 0, m = 0;
        qv::ProposedTargetPeriod(c.year, c.month, c.interval, &y, &m);
        // Year and month are folded into one number, so a single comparison checks both.
        EXPECT_EQ(y * 100 + m, c.toYear * 100 + c.toMonth) << c.year << "/" << c.month << " +" << c.interval;
    }
}

// Empty years and a month of 13 are refused with a message. A source box that is not a whole
// number ("12a", a blank) is ignored silently. A target holding data asks to replace it, naming
// the target's month-end date.
TEST_F(Fill, ChecksBeforeAnythingIsWritten) {
    struct Case {
        qv::ProductionCopy c;
        qv::CopyCheck::Step step;
        const char* message;
    } cases[] = {
        {copy("2019", "2", "", "2", true), qv::CopyCheck::Refused, "Select a valid year and month"},
        {copy("", "2", "2020", "2", true), qv::CopyCheck::Refused, "Select a valid existing year and month"},
        {copy("2019", "13", "2020", "2", true), qv::CopyCheck::Refused, "Incorrect Month"},
        {copy("2019", "2", "2020", "2", false, "12a"), qv::CopyCheck::Ignored, ""},
        {copy("2019", "2", "2020", "2", false, " "), qv::CopyCheck::Ignored, ""},
        {copy("2020", "5", "2020", "6", true), qv::CopyCheck::Refused,
         "The from period is past the current period and has no data"},
        {copy("2019", "5", "2019", "6", true), qv::CopyCheck::Ready, ""},  // empty but not after the selection
        {copy("2019", "2", "2020", "2", true), qv::CopyCheck::AskReplace,
         "Data Exists for target period: 2020-02-29. Do you want to replace the existing data?"},
        {copy("2019", "2", "2020", "2", false, "1"), qv::CopyCheck::Ready, ""},  // source 1 has no row there
    };
    for (const Case& k : cases) {
        const qv::CopyCheck r = qv::CheckProductionCopy(db(), k.c);
        EXPECT_EQ(r.step, k.step) << k.c.fromYear.toStdString() << "/" << k.c.fromMonth.toStdString() << " "
                                  << k.c.source.toStdString();
        EXPECT_EQ(r.message, k.message);
    }
}

// From and to are resolved to month-end dates: February 2019 ends on the 28th, and February 2020,
// a leap year, ends on the 29th. The all-sources copy replaces source 2's 99 with 20 and adds
// source 1's row with its tag.
TEST_F(Fill, CopiesFromTheMonthsOwnEndDate) {
    qv::CopyCheck k = qv::CheckProductionCopy(db(), copy("2019", "2", "2020", "2", true));
    EXPECT_EQ(k.from, "2019-02-28");
    EXPECT_EQ(k.to, "2020-02-29");
    QString error;
    ASSERT_TRUE(qv::CopyProduction(db(), k, true, &error)) << error.toStdString();
    EXPECT_EQ(rowsOf("2020-02-29"), "1:10:x,2:20:");
    // one source: only its row is replaced
    exec("update prsrchist set production = 11 where srecord = 1 and period = '2019-02-28'");
    // The source text " 1 " is taken as source 1. It now asks to replace because the first copy
    // put source 1's row in the target.
    k = qv::CheckProductionCopy(db(), copy("2019", "2", "2020", "2", false, " 1 "));
    ASSERT_EQ(k.step, qv::CopyCheck::AskReplace);
    ASSERT_TRUE(qv::CopyProduction(db(), k, false, &error));
    EXPECT_EQ(rowsOf("2020-02-29"), "1:11:x,2:20:");
    // a failing insert leaves the target as it was
    exec("create trigger refuse before insert on prsrchist begin select raise(abort, 'refused'); end");
    // The trigger aborts every insert. The error carries the trigger's text, and the target keeps
    // the rows it had before the call.
    EXPECT_FALSE(qv::CopyProduction(db(), k, true, &error));
    EXPECT_EQ(error, "refused");
    EXPECT_EQ(rowsOf("2020-02-29"), "1:11:x,2:20:");
}
