#include <QtMath>

#include "aggregation_fixture.h"
#include "literalstatements.h"

namespace {

struct Aggregation : AggregationFixture {
    // What readers see: the table in its order, both views, and the table's declared types.
    QStringList result() {
        QStringList out;
        out << rows("select * from stkemiss");
        out << "--" << rows("select * from CHEMTOT");
        out << "--" << rows("select * from SRCDET");
        out << "--" << rows("select name, type from pragma_table_info('stkemiss')");
        return out;
    }
};

}  // namespace

TEST_F(Aggregation, MatchesTheLiteralStatementsAcrossPeriodsModesAndScenarios) {
    open(true);
    struct Period {
        const char* year;
        const char* month;
    };
    const Period periods[] = {{"2024", "6"}, {"2024", "12"}, {"2023", "1"}, {"2022", "7"}, {"", ""}};
    int nonEmpty = 0;
    for (const Period& p : periods) {
        selectPeriod(p.year, p.month);
        for (int mode = 1; mode <= 3; ++mode) {
            for (int scenario : {0, 1, 2, 3}) {
                SCOPED_TRACE(QString("%1-%2 mode %3 scenario %4").arg(p.year, p.month).arg(mode).arg(scenario).toStdString());
                ASSERT_TRUE(build(mode, scenario)) << lastMessage.toStdString();
                const QStringList fast = result();
                nonEmpty += scalar("select count(*) from stkemiss").toInt() > 0;
                ASSERT_TRUE(snap->RebuildCalcSnapshot());
                for (const QString& st : qv::literal::StackEmissionStatements(mode, scenario, state.PeriodEndDate(), true))
                    exec(st);
                ASSERT_EQ(fast, result());
            }
        }
    }
    EXPECT_GT(nonEmpty, 20);
    EXPECT_TRUE(ps.p.all.isEmpty()) << ps.p.all.join("|").toStdString();
}

TEST_F(Aggregation, EdgeCasesOfModesScenariosAndPointTypes) {
    openSmall();
    const double hours = 4 * 7 * 24;
    auto emissions = [&] { return rows("select recmedid, species_id, emission from stkemiss"); };
    auto gps = [&](double v) { return QVariant(v / hours / 3.6).toString(); };
    struct Case {
        const char* year;
        const char* month;
        int mode;
        int scenario;
        double expected;  // per species; < 0: no rows
    };
    const Case cases[] = {
        {"2024", "3", 1, 0, 5},    // the worst rate of the year, in real numbers
        {"2024", "3", 1, 2, 5},    // scenarios 0 and 2 (bits 5) ...
        {"2024", "3", 1, 1, -1},   // ... but not 1
        {"2024", "3", 1, 7, -1},   // a scenario without sources
        {"2024", "1", 2, 0, 2},    // the period's rate at its production
        {"2024", "3", 2, 0, -1},   // no production in the period: no rows
        {"2024", "3", 3, 0, 2},    // only January has production
        {"", "", 1, 0, -1},        // no period selected
        {"", "", 2, 0, -1},
        {"", "", 3, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1-%2 mode %3 scenario %4").arg(c.year, c.month).arg(c.mode).arg(c.scenario).toStdString());
        selectPeriod(c.year, c.month);
        ASSERT_TRUE(build(c.mode, c.scenario)) << lastMessage.toStdString();
        if (c.expected < 0) {
            EXPECT_TRUE(emissions().isEmpty()) << emissions().join("\n").toStdString();
        } else {
            // the liquid stream W1 never appears
            const QString v = gps(c.expected);
            EXPECT_EQ(emissions(), QStringList({"E1/QString|Acid, acetic/QString|" + v + "/double",
                                                "E1/QString|Lead/QString|" + v + "/double"}));
        }
    }
    // a fugitive point is aggregated; the lost views come back
    exec("update premiss set recmedid = 'F1', recmedtp = 'AF' where detrecord = 1; drop view CHEMTOT; drop view SRCDET");
    selectPeriod("2024", "3");
    ASSERT_TRUE(build(1, 0)) << lastMessage.toStdString();
    EXPECT_EQ(rows("select recmedid, recmedtp from stkemiss"), QStringList({"F1/QString|AF/QString", "F1/QString|AF/QString"}));
    EXPECT_EQ(rows("select species_id, chemtot from CHEMTOT").size(), 2);
    EXPECT_EQ(rows("select source, species_id from SRCDET").size(), 2);
    EXPECT_TRUE(ps.p.all.isEmpty()) << ps.p.all.join("|").toStdString();
}

// The snapshot of another period cannot be built: the aggregation ends with the snapshot's
// message (shown by the caller, once) and keeps what it held.
TEST_F(Aggregation, SnapshotFailureEndsTheAggregation) {
    openSmall();
    selectPeriod("2024", "3");
    ASSERT_TRUE(build(1, 0));
    const QStringList before = rows("select * from stkemiss");
    exec("alter table premiss add column extra text");  // the streams' copy no longer fits
    selectPeriod("2024", "1");
    EXPECT_FALSE(build(2, 0));
    EXPECT_EQ(lastMessage, "Error populating cpremiss: table cpremiss has 10 columns but 11 values were supplied");
    EXPECT_EQ(rows("select * from stkemiss"), before);
    EXPECT_TRUE(ps.p.all.isEmpty()) << ps.p.all.join("|").toStdString();
}

TEST_F(Aggregation, FailureGivesItsMessageAndChangesNothing) {
    openSmall();
    selectPeriod("2024", "3");
    ASSERT_TRUE(build(1, 0));
    const QStringList before = rows("select * from stkemiss");
    exec("create table srcdet_blocker (x); drop view SRCDET; create table SRCDET (x)");  // a table in the view's place
    selectPeriod("2024", "1");
    EXPECT_FALSE(build(2, 0));
    EXPECT_TRUE(lastMessage.startsWith("Error in creating srcdet: + ")) << lastMessage.toStdString();
    EXPECT_EQ(rows("select * from stkemiss"), before);  // the new table went with the failed view
    // the snapshot built inside for the new period went too, and is built again next time
    EXPECT_FALSE(snap->isCurrent());
    exec("drop table SRCDET");
    ASSERT_TRUE(build(2, 0)) << lastMessage.toStdString();
    const QStringList fast = rows("select * from stkemiss");
    EXPECT_EQ(fast.size(), 2);
    ASSERT_TRUE(snap->RebuildCalcSnapshot());
    for (const QString& st : qv::literal::StackEmissionStatements(2, 0, state.PeriodEndDate(), true)) exec(st);
    EXPECT_EQ(fast, rows("select * from stkemiss"));
    EXPECT_EQ(qv::StackEmissions::ScenarioBit(3).toLongLong(), 8);
    EXPECT_EQ(qv::StackEmissions::ScenarioBit(30).toLongLong(), 1073741824);
}
