#include <QApplication>

#include <cmath>

#include "aggregation_fixture.h"
#include "reports/periodemissions.h"
#include "literalstatements.h"

namespace {

// Two processes of one name ("P", departments D1 and D2), one source each, 672 hours a
// month, all in scenario 0, through one stack:
//   stream 1 (process 1, Acid): rate 2 every month but March; no production in May;
//   stream 2 (process 2, Acid): rate 3 every month;
//   stream 3 (process 2, Lead): rate 6 from March on.
struct PeriodEmissions : AggregationFixture {
    void openYear() {
        open(false);
        QString sql =
            "insert into plant (plant, period) values ('F', 1); insert into prtype values ('CV','x');"
            "insert into cheml (species_id, cas) values ('Acid', '1-1-1'), ('Lead', '7439-92-1');"
            "insert into process (record, process, operation, department, proctype, plant) "
            " values (1,'P','O','D1','CV','F'), (2,'P','O','D2','CV','F');"
            "insert into prsource (srecord, record, source, permitoper, weeksperprd, daysperwk, hrsperday, scenarios)"
            " values (1, 1, 'S1', 1, 4, 7, 24, 1), (2, 2, 'S2', 1, 4, 7, 24, 1);"
            "insert into emisspt (recmedid, recmedtp) values ('E1', 'AS');"
            "insert into relcompc (specno, component, compid, species_id, cas, mass_fract) values"
            " ('    1', 'A', 'C1', 'Acid', '1-1-1', 1), ('    2', 'L', 'C2', 'Lead', '7439-92-1', 1);"
            "insert into premiss (detrecord, srecord, specno, component, recmedtp, recmedid) values"
            " (1, 1, '    1', 'A', 'AS', 'E1'), (2, 2, '    1', 'A', 'AS', 'E1'), (3, 2, '    2', 'L', 'AS', 'E1');"
            "insert into scenarios (scenario_id, description) values (0, 'a'), (1, 'b');";
        for (int m = 1; m <= 12; ++m) {
            const QString d = qv::MonthEndDate(2020, m);
            if (m != 3) sql += QString("insert into premhist (detrecord, pinterval, period, emrate) values (1,1,'%1',2);").arg(d);
            sql += QString("insert into premhist (detrecord, pinterval, period, emrate) values (2,1,'%1',3);").arg(d);
            if (m >= 3) sql += QString("insert into premhist (detrecord, pinterval, period, emrate) values (3,1,'%1',6);").arg(d);
            if (m != 5) sql += QString("insert into prsrchist (srecord, pinterval, period, production) values (1,1,'%1',1);").arg(d);
            sql += QString("insert into prsrchist (srecord, pinterval, period, production) values (2,1,'%1',1);").arg(d);
        }
        // A rate under the wrong February date of a leap year is never read.
        sql += "insert into premhist (detrecord, pinterval, period, emrate) values (2,1,'2020-02-28',1000);";
        exec(sql);
        ASSERT_TRUE(snap->RebuildFor("2020-06-30"));
    }
    // Rows as "department|process|species|m1..m12" with each month as the multiple of
    // 1/(672 h x 3.6) it holds, "-" where empty.
    QStringList table() {
        QStringList out;
        for (const auto& r : db().query("select * from stkemissm").rows) {
            QStringList cells{r[0].toString(), r[2].toString(), r[3].toString()};
            for (int m = 0; m < 12; ++m) {
                const QVariant v = r[5 + m];
                cells << (v.isNull() ? QString("-") : QString::number(std::round(v.toDouble() * 672 * 3.6 * 1e6) / 1e6));
            }
            out << cells.join('|');
        }
        return out;
    }
};

TEST(PeriodEmissionsDates, MonthEndsFollowTheGregorianLeapRule) {
    const std::pair<int, const char*> feb[] = {
        {2020, "2020-02-29"}, {2019, "2019-02-28"}, {1900, "1900-02-28"}, {2000, "2000-02-29"}};
    for (const auto& [y, d] : feb) EXPECT_EQ(qv::MonthEndDate(y, 2), QString(d)) << y;
    EXPECT_EQ(qv::MonthEndDate(2019, 4), "2019-04-30");
    EXPECT_EQ(qv::MonthEndDate(2019, 12), "2019-12-31");
}

// Each process keeps its own figures though both are named P; Lead, which starts in
// March, has its row; the months without a rate or without production stay empty.
TEST_F(PeriodEmissions, MonthlyYearPerProcessAndSpecies) {
    openYear();
    QString error;
    ASSERT_TRUE(qv::PeriodEmissions(*rb, *snap, state).buildFor(2020, 0, 1, &error)) << error.toStdString();
    EXPECT_EQ(table(), QStringList({"D1|P|Acid|2|2|-|2|-|2|2|2|2|2|2|2",
                                    "D2|P|Acid|3|3|3|3|3|3|3|3|3|3|3|3",
                                    "D2|P|Lead|-|-|6|6|6|6|6|6|6|6|6|6"}));
    EXPECT_EQ(rows("select name, type from pragma_table_info('stkemissm') where cid in (0, 4, 5, 16)"),
              QStringList({"DEPARTMENT/QString|TEXT/QString", "CAS/QString|TEXT/QString",
                           "EM_M1/QString|NUMERIC (18, 9)/QString", "EM_M12/QString|NUMERIC (18, 9)/QString"}));
}

// Quarterly: the months that end a quarter hold the quarter's figures, the others stay
// empty; a scenario without sources leaves the table empty, not stale.
TEST_F(PeriodEmissions, QuarterlyAndEmptyScenario) {
    openYear();
    qv::PeriodEmissions pe(*rb, *snap, state);
    QString error;
    ASSERT_TRUE(pe.buildFor(2020, 0, 3, &error)) << error.toStdString();
    EXPECT_EQ(table(), QStringList({"D1|P|Acid|-|-|-|-|-|2|-|-|2|-|-|2",
                                    "D2|P|Acid|-|-|3|-|-|3|-|-|3|-|-|3",
                                    "D2|P|Lead|-|-|6|-|-|6|-|-|6|-|-|6"}));
    ASSERT_TRUE(pe.buildFor(2020, 1, 1, &error)) << error.toStdString();
    EXPECT_EQ(scalar("select count(*) from stkemissm").toInt(), 0);
}

// Through the selection: the year of the period end, the scenario box; boxes that hold no
// whole number stop the command with a message.
TEST_F(PeriodEmissions, BuildFromTheSelection) {
    openYear();
    state.updateInterval = 1;
    state.selectedScenario = "0";
    selectPeriod("2020", "6");
    QStringList messages;
    ASSERT_TRUE(qv::PeriodEmissions(*rb, *snap, state).build(&messages)) << messages.join("; ").toStdString();
    EXPECT_EQ(table().size(), 3);
    selectPeriod("2020", "x");
    messages.clear();
    EXPECT_FALSE(qv::PeriodEmissions(*rb, *snap, state).build(&messages));
    EXPECT_EQ(messages, QStringList({"'x' is not a valid integer value"}));
}

// Where the month-by-month statements are sound (distinct process names, every row
// present in January) the one pass gives their figures: the demo facility's year.
TEST_F(PeriodEmissions, MatchesTheMonthByMonthStatementsOnTheDemo) {
    open(true);
    ASSERT_TRUE(snap->RebuildFor("2024-06-30"));
    QString error;
    for (const QString& s : qv::literal::PeriodStatements(2024, 0))
        ASSERT_TRUE(db().execScript(s)) << db().lastError().toStdString();
    const auto literal = db().query("select department,process,species_id,em_m1,em_m6,em_m12 from stkemissm "
                                    "order by department,operation,process,species_id").rows;
    ASSERT_TRUE(qv::PeriodEmissions(*rb, *snap, state).buildFor(2024, 0, 1, &error)) << error.toStdString();
    const auto ours = db().query("select department,process,species_id,em_m1,em_m6,em_m12 from stkemissm "
                                 "order by department,operation,process,species_id").rows;
    ASSERT_GT(literal.size(), 0);
    ASSERT_EQ(ours.size(), literal.size());
    for (qsizetype i = 0; i < ours.size(); ++i)
        for (int c = 0; c < 6; ++c) {
            if (c < 3) {
                EXPECT_EQ(ours[i][c], literal[i][c]);
            } else {
                EXPECT_NEAR(ours[i][c].toDouble(), literal[i][c].toDouble(), 1e-9 * std::abs(literal[i][c].toDouble()))
                    << ours[i][1].toString().toStdString() << " " << ours[i][2].toString().toStdString() << " " << c;
            }
        }
}

}  // namespace

// The rates of the year come from the snapshot's copy when it holds that year, else from
// the history: the same figures, to the last bit.
TEST_F(PeriodEmissions, TheSnapshotsCopyOfTheYearGivesTheHistorysFigures) {
    open(true);
    auto exact = [&] {
        QStringList out;
        for (const auto& r : db().query("select * from stkemissm").rows) {
            QStringList cells;
            for (const QVariant& v : r) cells << (v.isNull() ? "-" : QString::number(v.toDouble(), 'g', 17) + v.toString());
            out << cells.join('|');
        }
        return out;
    };
    QString error;
    ASSERT_TRUE(snap->RebuildFor("2023-06-30"));
    EXPECT_FALSE(qv::CalcSnapshot::HoldsRatesOf(db(), "2024-01-01", "2024-12-31"));
    ASSERT_TRUE(qv::PeriodEmissions(*rb, *snap, state).buildFor(2024, 0, 1, &error)) << error.toStdString();
    const QStringList fromHistory = exact();
    ASSERT_TRUE(snap->RebuildFor("2024-06-30"));
    EXPECT_TRUE(qv::CalcSnapshot::HoldsRatesOf(db(), "2024-01-01", "2024-12-31"));
    ASSERT_TRUE(qv::PeriodEmissions(*rb, *snap, state).buildFor(2024, 0, 1, &error)) << error.toStdString();
    EXPECT_GT(fromHistory.size(), 0);
    EXPECT_EQ(exact(), fromHistory);
    exec("update premhist set emrate = emrate where id = (select min(id) from premhist)");  // a change not yet copied
    EXPECT_FALSE(qv::CalcSnapshot::HoldsRatesOf(db(), "2024-01-01", "2024-12-31"));
}
