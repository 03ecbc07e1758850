#include "reports/calcsnapshot.h"

#include "runbase_fixture.h"

namespace {

struct Snapshot : RunbaseFixture {
    std::unique_ptr<qv::CalcSnapshot> snap;
    void open(bool demo) {
        openRunbase(demo);
        snap = std::make_unique<qv::CalcSnapshot>(*rb, state);
        // the connection was opened before the snapshot existed: announce it again
        emit rb->connectionOpened();
    }
    QStringList dump() {
        QStringList out;
        for (const char* sql : {"select * from cpremhist order by detrecord, period, emrate",
                                "select * from cprsrchist order by id", "select * from cpremiss order by detrecord",
                                "select detrecord, startdate, specno2 from cmods order by detrecord"}) {
            for (const auto& row : db().query(sql).rows) {
                QStringList cells;
                for (const QVariant& v : row) cells << (v.isNull() ? "<null>" : v.toString() + "/" + v.typeName());
                out << QString(sql).section(' ', 3, 3) + ": " + cells.join('|');
            }
        }
        return out;
    }
    QStringList literal(const QString& periodEnd) {
        for (const QString& step : qv::CalcSnapshot::LiteralSteps(periodEnd)) exec(step);
        return dump();
    }
};

}  // namespace

TEST_F(Snapshot, MatchesTheLiteralStatementsAcrossPeriodsAndEdits) {
    open(true);
    struct Case {
        const char* year;
        const char* month;
        const char* edit;  // made before the build
    };
    const Case cases[] = {
        {"2024", "6", ""},
        {"2023", "1", ""},
        {"2024", "12", "update premhist set emrate = emrate * 2 where period = '2024-12-31'"},
        {"2024", "12", "update prochist set specno = '    3' where id = (select max(id) from prochist)"},
        {"2024", "3", "delete from prsrchist where period = '2024-03-31' and srecord = (select min(srecord) from prsource)"},
        {"2024", "3", "insert into prochist (detrecord, pinterval, startdate, specno, proced) "
                      "select min(detrecord), 1, '2024-03-01', '    9', 'EMRATE=1' from premiss"},
        {"2022", "12", "update premiss set component = 'VOC' where detrecord = (select max(detrecord) from premiss)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.year) + "-" + c.month + " " + c.edit);
        if (*c.edit) exec(c.edit);
        selectPeriod(c.year, c.month);
        ASSERT_TRUE(snap->RebuildCalcSnapshot());
        const QStringList fast = dump();
        EXPECT_FALSE(fast.isEmpty());
        const QStringList slow = literal(state.PeriodEndDate());
        ASSERT_EQ(fast.size(), slow.size());
        for (int i = 0; i < fast.size(); ++i) ASSERT_EQ(fast[i], slow[i]) << "row " << i;
    }
    EXPECT_TRUE(ps.p.all.isEmpty()) << ps.p.all.join("|").toStdString();
}

TEST_F(Snapshot, UnchangedInputsAreNotCopiedAgainButOtherWritersAreSeen) {
    open(true);
    selectPeriod("2024", "6");
    ASSERT_TRUE(snap->RebuildCalcSnapshot());
    const int copies = snap->counters().fullCopies;
    selectPeriod("2024", "7");
    ASSERT_TRUE(snap->RebuildCalcSnapshot());
    EXPECT_EQ(snap->counters().fullCopies, copies);
    EXPECT_TRUE(snap->ensure());
    EXPECT_EQ(snap->counters().builds, 2);  // nothing stale: ensure() did not build

    // another program changes a stored rate: the next build copies again
    {
        qv::sql::Connection other;
        ASSERT_TRUE(other.open(state.databasePath("t"), false));
        ASSERT_TRUE(other.exec("update premhist set emrate = 123 where id = (select min(id) from premhist)"));
    }
    ASSERT_TRUE(snap->ensure());
    EXPECT_EQ(snap->counters().fullCopies, copies + 1);
    EXPECT_EQ(scalar("select count(*) from cpremhist where emrate = 123").toInt(), 1);
}

TEST_F(Snapshot, ChangesAreTrackedWhenTheTablesCameAfterTheConnection) {
    // a new runbase: the connection opens on an empty file, the schema comes at logon
    state.databaseDir = tmp.path();
    { qv::sql::Connection create; ASSERT_TRUE(create.open(state.databasePath("n"))); }
    rb = std::make_unique<qv::Trunbase>(state);
    snap = std::make_unique<qv::CalcSnapshot>(*rb, state);
    ASSERT_EQ(rb->ConnectRunbase("n"), 0);
    exec(qv::CreateSchemaScript());
    selectPeriod("2024", "1");
    ASSERT_TRUE(snap->RebuildCalcSnapshot());
    ASSERT_TRUE(snap->RebuildCalcSnapshot());
    EXPECT_EQ(snap->counters().fullCopies, 1);
    exec("insert into plant (plant, period) values ('F', 1); insert into prtype values ('CV','x');"
         "insert into process (record, process, operation, department, proctype) values (1,'P','O','D','CV');"
         "insert into prsource (srecord, record, source) values (1, 1, 'S');"
         "insert into emisspt (recmedid, recmedtp) values ('E', 'AS');"
         "insert into premiss (detrecord, srecord, recmedid) values (1, 1, 'E');"
         "insert into premhist (detrecord, pinterval, period, emrate) values (1, 1, '2024-01-31', 2)");
    ASSERT_TRUE(snap->ensure());
    EXPECT_EQ(scalar("select emrate from cpremhist").toInt(), 2);
}

TEST_F(Snapshot, StreamWithoutItsPointAndDeletedSourceDoNotBreakIt) {
    open(false);
    exec("insert into plant (plant, period) values ('F', 1); insert into prtype values ('CV','x');"
         "insert into process (record, process, operation, department, proctype, plant) values (1,'P','O','D','CV','F');"
         "insert into prsource (srecord, record, source) values (5, 1, 'S5');"
         "pragma foreign_keys = off;"
         "insert into premiss (detrecord, srecord, specno, component, recmedid) values (1, 5, '    1', 'VOC', 'NEW');"
         "pragma foreign_keys = on;");
    selectPeriod("2024", "1");
    ASSERT_TRUE(snap->RebuildCalcSnapshot());
    EXPECT_EQ(scalar("select recmedid from cpremiss").toString(), "NEW");
    ASSERT_TRUE(snap->RebuildCalcSnapshot());  // and again, every later time

    ASSERT_TRUE(rb->DeleteSourceDependents(5));
    ASSERT_TRUE(db().exec("delete from prsource where srecord = 5")) << db().lastError().toStdString();
    EXPECT_TRUE(ps.p.all.isEmpty()) << ps.p.all.join("|").toStdString();
}

TEST_F(Snapshot, EmptyRunbaseAndNoPeriodGiveEmptyTablesWithoutError) {
    open(false);
    ASSERT_TRUE(snap->RebuildCalcSnapshot());  // no period selected
    for (const char* t : {"cpremhist", "cprsrchist", "cpremiss", "cmods"})
        EXPECT_EQ(scalar(QString("select count(*) from ") + t).toInt(), 0) << t;
    EXPECT_TRUE(ps.p.all.isEmpty());
}

TEST_F(Snapshot, FailingStepShowsItsMessageAndTheNextBuildStartsOver) {
    open(false);
    exec("create view cpremhist as select 1");  // step 1 cannot drop a view as a table
    EXPECT_FALSE(snap->RebuildCalcSnapshot());
    ASSERT_EQ(ps.p.messages.size(), 1);
    EXPECT_TRUE(ps.p.messages[0].startsWith("Error creating cpremhist: ")) << ps.p.messages[0].toStdString();
    exec("drop view cpremhist");
    EXPECT_TRUE(snap->RebuildCalcSnapshot());
}

// Every input of the snapshot, changed on the program's own connection, is seen by the
// next ensure() without a period change or a request.
TEST_F(Snapshot, EnsureSeesEveryInputChangedOnTheOwnConnection) {
    open(true);
    selectPeriod("2024", "6");
    ASSERT_TRUE(snap->ensure());
    const char* edits[] = {
        // a new procedure version with another profile, and its removal
        "insert into prochist (detrecord, pinterval, startdate, specno, proced) "
        "select min(detrecord), 1, '2024-05-01', '    3', 'EMRATE=1' from premiss",
        "update prochist set specno = '    2' where id = (select max(id) from prochist)",
        "delete from prochist where id = (select max(id) from prochist)",
        // stored rates
        "insert into premhist (detrecord, pinterval, period, emrate) select max(detrecord), 1, '2024-06-30', 77 from premiss",
        "update premhist set emrate = 5 where id = (select min(id) from premhist)",
        "delete from premhist where id = (select max(id) from premhist)",
        "update premhist set emrate = emrate * 3 where period = '2024-06-30'",  // a batch over every stream
        "update premhist set period = '2024-07-31' where id = (select min(id) from premhist where period = '2024-06-30')",
        // streams
        "update premiss set recmedid = (select max(recmedid) from emisspt) where detrecord = (select min(detrecord) from premiss)",
        "update premiss set specno = '    4' where detrecord = (select max(detrecord) from premiss)",
        // production
        "update prsrchist set production = 999 where id = (select min(id) from prsrchist)",
        "insert into prsrchist (srecord, pinterval, period, production) select min(srecord), 1, '2031-01-31', 3 from prsource",
        "delete from prsrchist where period = '2031-01-31'",
    };
    const int fullCopies = snap->counters().fullCopies;
    for (const char* edit : edits) {
        SCOPED_TRACE(edit);
        exec(edit);
        ASSERT_TRUE(snap->ensure());
        const QStringList fast = dump();
        const QStringList slow = literal(state.PeriodEndDate());
        ASSERT_EQ(fast, slow);
    }
    // a few changed rates replace only their streams' rows
    EXPECT_EQ(snap->counters().fullCopies, fullCopies);
    EXPECT_GT(snap->counters().patches, 0);
    EXPECT_TRUE(ps.p.all.isEmpty()) << ps.p.all.join("|").toStdString();
}
