/*
 * Checks that the calculation snapshot, meaning the cpremhist, cprsrchist, cpremiss and cmods
 * tables built for the selected period, holds exactly what the literal SnapshotSteps statements
 * produce, and that it is rebuilt only as far as needed. dump() turns every row a reader can see
 * into text that carries each value's type. literal() runs the literal steps on a vacuumed copy,
 * so the snapshot under test is never touched by them. Process stands for a separate program: its
 * own AppState, Trunbase and CalcSnapshot on the same file. Its counters show whether it trusted,
 * patched or fully rebuilt what the file held.
 */
#include "reports/calcsnapshot.h"

#include <QFile>

#include "runbase_fixture.h"
#include "literalstatements.h"

namespace {

struct Snapshot : RunbaseFixture {
    std::unique_ptr<qv::CalcSnapshot> snap;
    void open(bool demo) {
        openRunbase(demo);
        // snap is made only after openRunbase, since it is constructed from the opened rb and the
        // fixture's state.
        snap = std::make_unique<qv::CalcSnapshot>(*rb, state);
    }
    // What the readers can see: the rates and production of the selected year (readers ask
    // for nothing else), every stream with its profile, every version in force.
    static QStringList dump(qv::sql::Connection& c, const QString& periodEnd) {
        // Year of the period end, e.g. "2024" from "2024-06-30". The two history queries are
        // limited to 2024-01-01 through 2024-12-31.
        const QString y = periodEnd.left(4);
        QStringList out;
        for (const char* sql : {"select detrecord, period, emrate from cpremhist where period between ?1 and ?2 "
                                "order by detrecord, period, emrate",
                                "select * from cprsrchist where period between ?1 and ?2 order by id",
                                "select * from cpremiss order by detrecord",
                                "select detrecord, startdate, specno2 from cmods order by detrecord"}) {
            // Only the history queries contain ?1 and ?2, so only they get the year bounds. The
            // stream and cmods queries bind nothing.
            const bool ranged = QString(sql).contains("?1");
            for (const auto& row : c.query(sql, ranged ? qv::sql::Params{y + "-01-01", y + "-12-31"} : qv::sql::Params{}).rows) {
                QStringList cells;
                // Each value is written with its type name, so the same text under another storage
                // type shows as a difference. NULL is written as <null>.
                for (const QVariant& v : row) cells << (v.isNull() ? "<null>" : v.toString() + "/" + v.typeName());
                // Each line is prefixed with the table name taken from the word after " from ", so
                // a mismatch names its table.
                out << QString(sql).section(" from ", 1, 1).section(' ', 0, 0) + ": " + cells.join('|');
            }
        }
        return out;
    }
    // Dump of the fixture's own connection for the period currently selected.
    QStringList dump() { return dump(db(), state.PeriodEndDate()); }
    // The literal statements on a copy of the file, so that the snapshot here stays as built.
    QStringList literal(const QString& periodEnd) {
        const QString copy = tmp.filePath("literal.s3db");
        // VACUUM INTO needs a target that does not exist or is empty, so the copy left by the
        // previous call is removed first.
        QFile::remove(copy);
        EXPECT_TRUE(db().exec("vacuum into ?", {copy})) << db().lastError().toStdString();
        qv::sql::Connection c;
        EXPECT_TRUE(c.open(copy, false));
        // Steps run in order on the copy. A failing step is reported, but the remaining steps
        // still run, because EXPECT_TRUE does not stop the loop.
        for (const QString& step : qv::literal::SnapshotSteps(periodEnd))
            EXPECT_TRUE(c.execScript(step)) << c.lastError().toStdString();
        return dump(c, periodEnd);
    }
    // Another process: its own connection and snapshot object on the same file.
    struct Process {
        // Members are initialised in declaration order, so state exists before rb is built on it,
        // and rb exists before snap.
        qv::AppState state;
        qv::Trunbase rb{state};
        qv::CalcSnapshot snap{rb, state};
        Process(const QString& dir, const QString& year, const QString& month) {
            // Folder and period are set after the members are built but before ConnectRunbase("t")
            // and PrepareRunbase are called.
            state.databaseDir = dir;
            state.selectedYear = year;
            state.selectedMonth = month;
            EXPECT_EQ(rb.ConnectRunbase("t"), 0);
            rb.PrepareRunbase();
        }
    };
};

}  // namespace

TEST_F(Snapshot, MatchesTheLiteralStatementsAcrossPeriodsAndEdits) {
    open(true);
    struct Case {
        const char* year;
        const char* month;
        const char* edit;  // made before the build
    };
    // Cases run in order and their edits are never undone, so each case starts from the database
    // the earlier cases left. The year also moves back and forth between cases.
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
        // An empty edit string means the case only changes the period.
        if (*c.edit) exec(c.edit);
        selectPeriod(c.year, c.month);
        ASSERT_TRUE(snap->RebuildCalcSnapshot());
        const QStringList fast = dump();
        EXPECT_FALSE(fast.isEmpty());
        const QStringList slow = literal(state.PeriodEndDate());
        ASSERT_EQ(fast.size(), slow.size());
        // Compared line by line so that a failure names the first differing row.
        for (int i = 0; i < fast.size(); ++i) ASSERT_EQ(fast[i], slow[i]) << "row " << i;
    }
    EXPECT_TRUE(ps.p.all.isEmpty()) << ps.p.all.join("|").toStdString();
}

TEST_F(Snapshot, UnchangedInputsAreNotCopiedAgainButOtherWritersAreSeen) {
    open(true);
    selectPeriod("2024", "6");
    ASSERT_TRUE(snap->RebuildCalcSnapshot());
    const auto before = snap->counters();
    selectPeriod("2024", "7");  // the same year: only the streams' profiles are made again
    ASSERT_TRUE(snap->RebuildCalcSnapshot());
    EXPECT_EQ(snap->counters().fullCopies, before.fullCopies);
    EXPECT_EQ(snap->counters().yearCopies, before.yearCopies);
    // Only the period part is remade: periodParts goes up by one, while full and year copies stay
    // as they were.
    EXPECT_EQ(snap->counters().periodParts, before.periodParts + 1);
    EXPECT_TRUE(snap->ensure());
    EXPECT_EQ(snap->counters().builds, before.builds + 1);  // nothing stale: ensure() did not build

    // another program changes a stored rate: only that rate is copied again
    {
        // A separate connection stands for another program. It is closed at the end of the block,
        // before ensure() looks at the file.
        qv::sql::Connection other;
        ASSERT_TRUE(other.open(state.databasePath("t"), false));
        ASSERT_TRUE(other.exec("update premhist set emrate = 123 where id = (select min(id) from premhist "
                               "where period like '2024%')"));
    }
    ASSERT_TRUE(snap->ensure());
    EXPECT_EQ(snap->counters().fullCopies, before.fullCopies);
    // Exactly one patch and no new full copy: the changed rate is copied on its own.
    EXPECT_EQ(snap->counters().patches, before.patches + 1);
    // Exactly one snapshot row carries the new rate 123.
    EXPECT_EQ(scalar("select count(*) from cpremhist where emrate = 123").toInt(), 1);
}

// Each process is a new connection and a new snapshot object: it trusts what the file
// proves and copies only the rows another writer changed.
TEST_F(Snapshot, TheNextProcessBuildsNothingOnAnUnchangedRunbaseAndPatchesWhatOthersChanged) {
    open(true);
    selectPeriod("2024", "6");
    ASSERT_TRUE(snap->ensure());
    // The first 100 bytes of an SQLite file are its header, which holds the file change counter.
    // An unchanged header therefore shows that nothing was committed to the file.
    auto header = [&] {
        QFile f(state.databasePath("t"));
        return f.open(QIODevice::ReadOnly) ? f.read(100) : QByteArray();
    };
    {
        const QByteArray was = header();
        // A new Process on the same folder and period. It goes out of scope before the edits,
        // closing its connection.
        Process p(tmp.path(), "2024", "6");
        ASSERT_TRUE(p.snap.ensure());
        // It trusts the snapshot the first process left and builds nothing at all.
        EXPECT_EQ(p.snap.counters().builds, 0);
        EXPECT_EQ(header(), was) << "an unchanged runbase was written";
    }
    // Edits accumulate: each is made on top of the earlier ones by a fresh connection that knows
    // nothing of the snapshot. The last one turns foreign keys off to add a stream for the lowest
    // source.
    const char* edits[] = {
        "insert into premhist (detrecord, pinterval, period, emrate) select max(detrecord), 1, '2024-06-30', 77 from premiss",
        "delete from premhist where id = (select min(id) from premhist where period = '2024-06-30')",
        "insert into prsrchist (srecord, pinterval, period, production) select max(srecord), 1, '2024-04-15', 8 from prsource",
        "update prsrchist set production = 999 where id = (select min(id) from prsrchist where period like '2024%')",
        "insert into prochist (detrecord, pinterval, startdate, specno, proced) "
        "select min(detrecord), 1, '2024-05-01', '    3', 'EMRATE=1' from premiss",
        "update premiss set recmedid = (select max(recmedid) from emisspt) where detrecord = (select min(detrecord) from premiss)",
        "pragma foreign_keys = off; insert into premiss (detrecord, srecord, specno, component, recmedtp, recmedid) "
        "select max(detrecord) + 1, min(srecord), '    2', 'VOC', 'AS', (select min(recmedid) from emisspt) from premiss;"
        "insert into premhist (detrecord, pinterval, period, emrate) select max(detrecord), 1, '2024-03-31', 4 from premiss",
    };
    for (const char* edit : edits) {
        SCOPED_TRACE(edit);
        {
            qv::sql::Connection other;  // a program that knows nothing of the snapshot
            ASSERT_TRUE(other.open(state.databasePath("t"), false));
            ASSERT_TRUE(other.execScript(edit)) << other.lastError().toStdString();
        }
        Process p(tmp.path(), "2024", "6");
        ASSERT_TRUE(p.snap.ensure());
        // For every edit, the next process copies nothing in full and patches once. Its snapshot
        // must still match the literal statements run on a copy of the same file.
        EXPECT_EQ(p.snap.counters().fullCopies, 0);
        EXPECT_EQ(p.snap.counters().patches, 1);
        ASSERT_EQ(dump(p.rb.qvrcon(), "2024-06-30"), literal("2024-06-30"));
    }
    EXPECT_TRUE(ps.p.all.isEmpty()) << ps.p.all.join("|").toStdString();
}

// What cannot be proven current is built whole: the snapshot's tables written by someone
// else (the literal statements, an older program's delete) or a change made while the
// journal was missing.
TEST_F(Snapshot, ASnapshotThatCannotBeProvenCurrentIsBuiltWhole) {
    open(true);
    selectPeriod("2024", "6");
    ASSERT_TRUE(snap->ensure());
    // Each literal step for another period is run as its own edit, so the snapshot tables are
    // overwritten by a writer that is not the snapshot.
    QStringList edits = qv::literal::SnapshotSteps("2023-01-31");
    edits << "delete from cpremiss where detrecord = (select min(detrecord) from cpremiss)"
          << "update cprsrchist set production = 5"
          << "delete from cpremhist"
          << "drop trigger qv_journal_premhist_update; update premhist set emrate = 55 where period = '2024-06-30'"
          << "drop trigger qv_guard_cmods_delete; delete from cmods";
    // The last two edits drop the journal trigger before an update and the guard trigger before
    // emptying cmods, so the change leaves no record the snapshot can check.
    for (const QString& edit : edits) {
        SCOPED_TRACE(edit.toStdString());
        {
            qv::sql::Connection other;
            ASSERT_TRUE(other.open(state.databasePath("t"), false));
            ASSERT_TRUE(other.execScript(edit)) << other.lastError().toStdString();
        }
        Process p(tmp.path(), "2024", "6");
        // A new process must find the snapshot not current. Exactly one full copy then makes it
        // current and equal to the literal result.
        EXPECT_FALSE(p.snap.isCurrent());
        ASSERT_TRUE(p.snap.ensure());
        EXPECT_EQ(p.snap.counters().fullCopies, 1);
        ASSERT_EQ(dump(p.rb.qvrcon(), "2024-06-30"), literal("2024-06-30"));
        EXPECT_TRUE(p.snap.isCurrent());
    }
    EXPECT_TRUE(ps.p.all.isEmpty()) << ps.p.all.join("|").toStdString();
}

TEST_F(Snapshot, ChangesAreTrackedWhenTheTablesCameAfterTheConnection) {
    // a new runbase: the connection opens on an empty file, the schema comes at logon
    state.databaseDir = tmp.path();
    { qv::sql::Connection create; ASSERT_TRUE(create.open(state.databasePath("n"))); }
    // rb and snap are replaced so that both exist before the new runbase has any tables.
    rb = std::make_unique<qv::Trunbase>(state);
    snap = std::make_unique<qv::CalcSnapshot>(*rb, state);
    ASSERT_EQ(rb->ConnectRunbase("n"), 0);
    // The schema arrives only after the connection and the snapshot object were made.
    exec(qv::CreateSchemaScript());
    selectPeriod("2024", "1");
    ASSERT_TRUE(snap->RebuildCalcSnapshot());
    // The second rebuild adds no full copy, so fullCopies stays at 1.
    ASSERT_TRUE(snap->RebuildCalcSnapshot());
    EXPECT_EQ(snap->counters().fullCopies, 1);
    // A minimal chain of plant, process, source, emission point, stream and one stored rate in the
    // selected year, all inserted after the snapshot was built.
    exec("insert into plant (plant, period) values ('F', 1); insert into prtype values ('CV','x');"
         "insert into process (record, process, operation, department, proctype) values (1,'P','O','D','CV');"
         "insert into prsource (srecord, record, source) values (1, 1, 'S');"
         "insert into emisspt (recmedid, recmedtp) values ('E', 'AS');"
         "insert into premiss (detrecord, srecord, recmedid) values (1, 1, 'E');"
         "insert into premhist (detrecord, pinterval, period, emrate) values (1, 1, '2024-01-31', 2)");
    ASSERT_TRUE(snap->ensure());
    // ensure() copied the new rate even though the input tables were created after the connection.
    EXPECT_EQ(scalar("select emrate from cpremhist").toInt(), 2);
}

TEST_F(Snapshot, StreamWithoutItsPointAndDeletedSourceDoNotBreakIt) {
    open(false);
    // Stream 1 names point NEW, which is absent from emisspt. Foreign keys are off only for that
    // insert.
    exec("insert into plant (plant, period) values ('F', 1); insert into prtype values ('CV','x');"
         "insert into process (record, process, operation, department, proctype, plant) values (1,'P','O','D','CV','F');"
         "insert into prsource (srecord, record, source) values (5, 1, 'S5');"
         "pragma foreign_keys = off;"
         "insert into premiss (detrecord, srecord, specno, component, recmedid) values (1, 5, '    1', 'VOC', 'NEW');"
         "pragma foreign_keys = on;");
    selectPeriod("2024", "1");
    ASSERT_TRUE(snap->RebuildCalcSnapshot());
    // The snapshot keeps the stream together with its unmatched point.
    EXPECT_EQ(scalar("select recmedid from cpremiss").toString(), "NEW");
    ASSERT_TRUE(snap->RebuildCalcSnapshot());  // and again, every later time

    // Source 5 has rows in the snapshot. Deleting its dependents and then the source itself must
    // still succeed without any message.
    ASSERT_TRUE(rb->DeleteSourceDependents(5));
    ASSERT_TRUE(db().exec("delete from prsource where srecord = 5")) << db().lastError().toStdString();
    EXPECT_TRUE(ps.p.all.isEmpty()) << ps.p.all.join("|").toStdString();
}

TEST_F(Snapshot, EmptyRunbaseAndNoPeriodGiveEmptyTablesWithoutError) {
    open(false);
    // With no year or month selected, the build succeeds and leaves all four snapshot tables
    // empty.
    ASSERT_TRUE(snap->RebuildCalcSnapshot());  // no period selected
    for (const char* t : {"cpremhist", "cprsrchist", "cpremiss", "cmods"})
        EXPECT_EQ(scalar(QString("select count(*) from ") + t).toInt(), 0) << t;
    EXPECT_TRUE(ps.p.all.isEmpty());
}

TEST_F(Snapshot, FailingStepGivesItsMessageAndTheNextBuildStartsOver) {
    open(false);
    exec("create view cpremhist as select 1");  // step 1 cannot drop a view as a table
    QString error;
    // The error comes back through the out parameter, prefixed with the table that was being
    // created.
    EXPECT_FALSE(snap->RebuildCalcSnapshot(&error));
    EXPECT_TRUE(error.startsWith("Error creating cpremhist: ")) << error.toStdString();
    EXPECT_TRUE(ps.p.all.isEmpty());  // the caller shows it
    exec("drop view cpremhist");
    // Once the view is gone, the next build succeeds: the failed one left nothing that blocks it.
    EXPECT_TRUE(snap->RebuildCalcSnapshot());
}

// Every input of the snapshot, changed on the program's own connection, is seen by the
// next ensure() without a period change or a request.
TEST_F(Snapshot, EnsureSeesEveryInputChangedOnTheOwnConnection) {
    open(true);
    selectPeriod("2024", "6");
    ASSERT_TRUE(snap->ensure());
    // Edits are cumulative and made on the fixture's own connection. ensure() runs after each one
    // with no period change and no explicit rebuild.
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
    // Full copies counted after the first ensure(). None of the edits below may add one.
    const int fullCopies = snap->counters().fullCopies;
    for (const char* edit : edits) {
        SCOPED_TRACE(edit);
        exec(edit);
        ASSERT_TRUE(snap->ensure());
        const QStringList fast = dump();
        const QStringList slow = literal(state.PeriodEndDate());
        // Whole dumps are compared after every single edit, so a missed change is caught at the
        // edit that made it.
        ASSERT_EQ(fast, slow);
    }
    // a few changed rates replace only their streams' rows
    EXPECT_EQ(snap->counters().fullCopies, fullCopies);
    // At least one edit was applied as a patch rather than a copy.
    EXPECT_GT(snap->counters().patches, 0);
    EXPECT_TRUE(ps.p.all.isEmpty()) << ps.p.all.join("|").toStdString();
}
