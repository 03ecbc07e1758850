// Scenarios: membership bits, "Save Definition" with its export file, deletion, numbers.

#include <QDir>
#include <QFile>
#include <QTableWidget>

#include "reports/scenarios.h"
#include "reports/windows/tfrmscenarios.h"
#include "runbase_fixture.h"
#include "ui_tfrmscenarios.h"

namespace {

// Sources A..D with bit sets 5, empty, 8 and 9; scenarios 0 to 3.
struct Scenarios : RunbaseFixture {
    QString runFolder;
    void SetUp() override {
        openRunbase(false);
        runFolder = tmp.path() + "/run";
        ASSERT_TRUE(QDir().mkpath(runFolder));
        state.runFolder = runFolder;
        state.selectedScenario = "0";
        // Sources A to D hang off one process, and their scenarios column is a bit set where bit n
        // means scenario n. So 5 means scenarios 0 and 2, 8 means scenario 3 and 9 means scenarios
        // 0 and 3. Foreign keys are off only for these inserts.
        exec("pragma foreign_keys = off;"
             "insert into process (record, process, operation, department, proctype) values (1, 'P1', 'O', 'D', 'X');"
             "insert into prsource (srecord, record, source, scenarios) values (1, 1, 'A', 5), (2, 1, 'B', NULL),"
             " (3, 1, 'C', 8), (4, 1, 'D', 9);"
             "insert into scenarios (scenario_id, description) values (0, 'All'), (1, 'One'), (2, 'Two'), (3, 'Three');"
             "pragma foreign_keys = on;");
    }
    // Stored bit set of one source. B's NULL reads as 0 through toLongLong.
    qlonglong bits(int srecord) {
        return scalar("select scenarios from prsource where srecord = ?", {srecord}).toLongLong();
    }
    // The grid as the save function takes it: a header row, then one row per source read from the
    // database, with INCLUDED at index 4 showing bit n as "1" or "0".
    QList<QStringList> grid(int n) {
        QVector<qv::ScenarioSource> s;
        QString e;
        EXPECT_TRUE(qv::ReadScenarioSources(db(), &s, &e));
        return qv::ScenarioGrid(s, n);
    }
    // Named for state.selectedScenario "0" from SetUp, whatever scenario is being saved.
    QString path() const { return runFolder + "/scenario_0.dat"; }
};

TEST_F(Scenarios, GridAndSave) {
    EXPECT_EQ(grid(0)[0], QStringList({"DEPARTMENT", "OPERATION", "PROCESS", "SOURCE", "INCLUDED"}));
    EXPECT_EQ(grid(0)[1], QStringList({"D", "O", "P1", "A", "1"}));
    // A's 5 has bit 1 clear and bit 2 set, hence "0" for scenario 1 and "1" for scenario 2. Row 2
    // is B, whose NULL gives "0".
    EXPECT_EQ(grid(1)[1].last(), "0");
    EXPECT_EQ(grid(2)[1].last(), "1");
    EXPECT_EQ(grid(3)[2].last(), "0");  // empty bit set

    struct Case {
        int n, row;
        QString cell;
        int srecord;
        qlonglong stored;
    };
    // Cases share one database, so each starts from the bits the one before left. A goes from 5 to
    // 1 (bit 2 cleared), then from 1 to 3. B goes from NULL to 8, then back to 0 on "yes". C goes
    // from 8 to 9 on an emptied cell.
    const QList<Case> cases = {
        {2, 1, "0", 1, 1},    // 5 out of scenario 2
        {1, 1, "1", 1, 3},    // 1 into scenario 1 (after the case above)
        {3, 2, "1", 2, 8},    // empty into scenario 3
        {3, 2, "yes", 2, 0},  // any other text flips too
        {0, 3, "", 3, 9},     // a cleared cell as well
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        auto g = grid(c.n);
        // Row 0 is the header, so row 1 is A, row 2 is B and row 3 is C.
        g[c.row][4] = c.cell;
        const qv::CalcOutcome out = qv::SaveScenarioDefinition(db(), c.n, g, path());
        // A successful save reports the export message alone, so the backup file is written on
        // every save.
        EXPECT_EQ(out.messages, QStringList({"Exported backup of the scenario data to " + path()}));
        EXPECT_EQ(bits(c.srecord), c.stored);
    }
    // A grid with only its header row saves nothing.
    EXPECT_EQ(qv::SaveScenarioDefinition(db(), 0, grid(0).mid(0, 1), path()).messages,
              QStringList({"Nothing to Save"}));
}

TEST_F(Scenarios, AFailingUpdateChangesNothing) {
    exec("create trigger refuse before update on prsource when new.srecord = 3 "
         "begin select raise(abort, 'source locked'); end;");
    auto g = grid(1);
    g[1][4] = "1";  // A into scenario 1, then C, which fails
    g[3][4] = "1";
    // Removed first so that its absence below proves no export followed the failed save.
    QFile::remove(path());
    const qv::CalcOutcome out = qv::SaveScenarioDefinition(db(), 1, g, path());
    EXPECT_EQ(out.messages, QStringList({"Error updating source: source locked"}));
    // A's update came before C's failed one and is undone too: the source updates are committed
    // all together or not at all.
    EXPECT_EQ(bits(1), 5);
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(Scenarios, DeleteClearsTheBitInOneStepAndKeepsChecksOn) {
    exec("pragma foreign_keys = off;"
         "insert into scenemiss (scenario_id, emtype, species_id, cas, recmedid, recmedtp) "
         "values (3, 'T', 'S', 'C', 'P', 'AS');"
         "pragma foreign_keys = on;");
    state.selectedFacility = "F";
    qv::Tfrmscenarios w(*rb, state);
    EXPECT_EQ(w.windowTitle(), "Scenario Settings");
    // Scenario 3 holds C (8) and D (9). Deleting it must clear bit 3 in those sources only.
    ASSERT_TRUE(rb->scenarios->locate("SCENARIO_ID", 3));
    // Cancel on the confirmation leaves the scenario, so there are still four rows.
    ps.p.answer(qv::Answer::Cancel);
    w.navscenariosClick(qv::Tfrmscenarios::Delete);
    EXPECT_EQ(rb->scenarios->rowCount(), 4);
    ASSERT_TRUE(rb->scenarios->locate("SCENARIO_ID", 3));
    ps.p.answer(qv::Answer::Ok);
    w.navscenariosClick(qv::Tfrmscenarios::Delete);
    EXPECT_EQ(ps.p.questions, QStringList({"Delete record?", "Delete record?"}));
    EXPECT_TRUE(ps.p.messages.isEmpty()) << ps.p.messages.join("|").toStdString();
    // C goes from 8 to 0 and D from 9 to 1, while A keeps 5: only bit 3 is cleared.
    EXPECT_EQ(bits(3), 0);
    EXPECT_EQ(bits(4), 1);
    EXPECT_EQ(bits(1), 5);
    EXPECT_EQ(scalar("select group_concat(scenario_id) from scenarios").toString(), "0,1,2");
    EXPECT_EQ(rb->scenarios->rowCount(), 3);
    // The scenemiss row for scenario 3 stays after the scenario is deleted.
    EXPECT_EQ(scalar("select count(*) from scenemiss").toInt(), 1);
    EXPECT_EQ(scalar("pragma foreign_keys").toInt(), 1);
    // A stream pointing at a missing source is refused, so foreign keys are enforced again after
    // the delete.
    EXPECT_FALSE(db().exec("insert into premiss (detrecord, srecord) values (99, 12345)"));

    // A failure leaves every bit as it was, and the checks on.
    exec("create trigger refuse before delete on scenarios begin select raise(abort, 'kept'); end;");
    // Deleting scenario 0 would clear A's bit 0. The trigger aborts the delete, and A keeping 5
    // shows the bit change was rolled back with it.
    EXPECT_EQ(qv::DeleteScenario(db(), 0).messages, QStringList({"Error updating source: kept"}));
    EXPECT_EQ(bits(1), 5);
    EXPECT_EQ(scalar("pragma foreign_keys").toInt(), 1);
}

TEST_F(Scenarios, NumbersOutsideTheBitSetAreRefused) {
    for (const char* bad : {"31", "-1", "2.5", "x", "1e3"})
        EXPECT_FALSE(qv::CheckScenarioNumber(QString(bad)).isEmpty()) << bad;
    // Accepted values run from 0 to 30. A double with no fraction and a null value pass, while
    // fractions, exponents and text do not.
    for (const QVariant& good : {QVariant("0"), QVariant("30"), QVariant(12), QVariant(4.0), QVariant()})
        EXPECT_TRUE(qv::CheckScenarioNumber(good).isEmpty()) << good.toString().toStdString();

    state.selectedFacility = "F";
    qv::Tfrmscenarios w(*rb, state);
    w.navscenariosClick(qv::Tfrmscenarios::Insert);
    // 31 is refused by the window on Post, so no row reaches the table.
    rb->scenarios->setValue("SCENARIO_ID", 31);
    w.navscenariosClick(qv::Tfrmscenarios::Post);
    ASSERT_EQ(ps.p.messages.size(), 1);
    EXPECT_TRUE(ps.p.messages[0].startsWith("The scenario number must be a whole number from 0 to 30"));
    EXPECT_EQ(scalar("select count(*) from scenarios where scenario_id = 31").toInt(), 0);
    rb->scenarios->setValue("SCENARIO_ID", 30);
    w.navscenariosClick(qv::Tfrmscenarios::Post);
    EXPECT_EQ(scalar("select count(*) from scenarios where scenario_id = 30").toInt(), 1);
    // a duplicate is the table's to refuse
    w.navscenariosClick(qv::Tfrmscenarios::Insert);
    rb->scenarios->setValue("SCENARIO_ID", 2);
    w.navscenariosClick(qv::Tfrmscenarios::Post);
    EXPECT_TRUE(ps.p.messages.last().contains("UNIQUE")) << ps.p.messages.last().toStdString();
}

TEST_F(Scenarios, TheWindowSavesTheGridForTheScenarioSelectedAtSaveTime) {
    state.selectedFacility = "F";
    qv::Tfrmscenarios w(*rb, state);
    // With no sources loaded into the grid, there is nothing to save.
    w.btsaveClick();
    EXPECT_EQ(ps.p.messages.takeLast(), "Nothing to Save");

    ASSERT_TRUE(rb->scenarios->locate("SCENARIO_ID", 1));
    // Loads the grid for scenario 1, where the navigator stands. The widget has no header row, so
    // row 0 is A.
    w.btsourcesClick();
    ASSERT_EQ(w.ui->sgrid->rowCount(), 4);
    EXPECT_EQ(w.ui->sgrid->item(0, 4)->text(), "0");  // A (5) is not in scenario 1
    // the column loaded for scenario 1 is applied to scenario 2: A (5) was in 2 and leaves
    ASSERT_TRUE(rb->scenarios->locate("SCENARIO_ID", 2));
    w.ui->sgrid->item(1, 4)->setText("1");  // B joins scenario 2
    w.btsaveClick();
    // A: 5 with bit 2 cleared gives 1. B: NULL with bit 2 set gives 4. C and D are marked "0" and
    // were not in scenario 2.
    EXPECT_EQ(bits(1), 1);
    EXPECT_EQ(bits(2), 4);
    EXPECT_EQ(ps.p.messages, QStringList({"Exported backup of the scenario data to " + path()}));
    QFile f(path());  // named after the main window's scenario 0, not scenario 2
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Export lines end in CR LF and hold the grid's cells as saved.
    EXPECT_EQ(f.readAll(), QByteArray("DEPARTMENT,OPERATION,PROCESS,SOURCE,INCLUDED\r\n"
                                      "D,O,P1,A,0\r\nD,O,P1,B,1\r\nD,O,P1,C,0\r\nD,O,P1,D,0\r\n"));

    // an export that cannot be written is said so, after the updates
    QDir(runFolder).removeRecursively();
    // C joins scenario 2.
    w.ui->sgrid->item(2, 4)->setText("1");
    w.btsaveClick();
    // 8 with bit 2 set gives 12: the update is committed even though the export after it fails.
    EXPECT_EQ(bits(3), 12);
    EXPECT_TRUE(ps.p.messages.last().startsWith("Could not save to csv: ")) << ps.p.messages.last().toStdString();
}

}  // namespace
