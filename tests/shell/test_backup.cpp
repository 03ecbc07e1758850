// Backup and restore: dated copies made with SQLite's backup, checked before a restore, and
// a restore that keeps the chosen copy's content also when it is today's.
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "db/folders.h"
#include "db/schema.h"
#include "shell/backup.h"
#include "reports/windows/tprdfrm.h"
#include "shell/trestoredb.h"
#include "shell_fixture.h"
#include "ui_tmainfrm.h"
#include "ui_tprdfrm.h"
#include "ui_trestoredb.h"

namespace {

const QDate kMarch5(2019, 3, 5);

struct Backup : ShellFixture {
    QString file;
    void SetUp() override {
        ShellFixture::SetUp();
        qv::MakeFolder(dbDir());
        file = dbDir() + "/plant7.s3db";
        qv::sql::Connection c;
        ASSERT_TRUE(c.open(file));
        ASSERT_TRUE(c.execScript(qv::CreateSchemaScript()));
        ASSERT_TRUE(c.execScript("insert into plant (plant, period) values ('P', 1);"
                                 "insert into unitlist values ('state 1');"));
    }
    static QString units(const QString& path) {
        qv::sql::Connection c;
        if (!c.openReadOnly(path)) return "<cannot open>";
        return c.scalar("select group_concat(units) from unitlist").toString();
    }
    static void setUnits(const QString& path, const QString& value) {
        qv::sql::Connection c;
        ASSERT_TRUE(c.open(path, false));
        ASSERT_TRUE(c.exec("update unitlist set units = ?", {value}));
    }
};

}  // namespace

TEST_F(Backup, DatedCopiesOnePerDayWithTheLatestState) {
    EXPECT_EQ(qv::DateStamp(kMarch5), "2019_3_5");
    QString error;
    ASSERT_TRUE(qv::BackupRunbase(file, kMarch5, &error)) << error.toStdString();
    setUnits(file, "state 2");
    ASSERT_TRUE(qv::BackupRunbase(file, kMarch5, &error)) << error.toStdString();
    EXPECT_EQ(units(dbDir() + "/plant7.s3db;2019_3_5"), "state 2");
    ASSERT_TRUE(qv::BackupRunbase(file, QDate(2018, 12, 31), &error));
    QFile other(dbDir() + "/old plant7.s3db copy");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    EXPECT_EQ(qv::RestoreCandidates(dbDir(), file),
              QStringList({"plant7.s3db", "plant7.s3db;2019_3_5", "plant7.s3db;2018_12_31", "old plant7.s3db copy"}));
    EXPECT_FALSE(qv::BackupRunbase(dbDir() + "/none.s3db", kMarch5, &error));
}

TEST_F(Backup, RestoreMakesASafetyCopyAndKeepsASameDayChoice) {
    QString error;
    ASSERT_TRUE(qv::BackupRunbase(file, QDate(2018, 12, 31), &error));
    setUnits(file, "state 2");
    // an older copy: the current state goes to today's copy, the file gets the old state
    qv::RestoreOutcome o = qv::RestoreRunbase(dbDir(), file, "plant7.s3db;2018_12_31", kMarch5);
    ASSERT_TRUE(o.ok) << o.message.toStdString();
    EXPECT_EQ(units(file), "state 1");
    EXPECT_EQ(units(dbDir() + "/plant7.s3db;2019_3_5"), "state 2");
    // today's copy chosen: its own content is restored, not the safety copy that takes its name
    setUnits(file, "state 3");
    o = qv::RestoreRunbase(dbDir(), file, "plant7.s3db;2019_3_5", kMarch5);
    ASSERT_TRUE(o.ok) << o.message.toStdString();
    EXPECT_EQ(units(file), "state 2");
    EXPECT_EQ(units(dbDir() + "/plant7.s3db;2019_3_5"), "state 3");
    // the file itself: a safety copy and nothing replaced
    o = qv::RestoreRunbase(dbDir(), file, "plant7.s3db", QDate(2019, 3, 6));
    EXPECT_TRUE(o.ok);
    EXPECT_FALSE(o.replaced);
    EXPECT_EQ(units(file), "state 2");
    EXPECT_EQ(units(dbDir() + "/plant7.s3db;2019_3_6"), "state 2");
}

TEST_F(Backup, ABrokenCopyIsRefusedAndTheFileStays) {
    QFile broken(dbDir() + "/plant7.s3db;2019_1_1");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write(QByteArray(4096, 'x'));
    broken.close();
    const qv::RestoreOutcome o = qv::RestoreRunbase(dbDir(), file, "plant7.s3db;2019_1_1", kMarch5);
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.message.contains("plant7.s3db;2019_1_1")) << o.message.toStdString();
    EXPECT_EQ(units(file), "state 1");
    EXPECT_FALSE(QFile::exists(dbDir() + "/plant7.s3db;2019_3_5"));  // nothing touched
}

TEST_F(Backup, MenuCommandsBackUpAndRestoreThenLogOn) {
    writeIni("[PREFERENCES]\nDATABASEDIR=" + dbDir() + "\n[LASTUSED]\nDATABASE=plant7\n");
    start();
    mf->Backup1Click();
    EXPECT_EQ(ps.p.messages, QStringList({"Error performing backup. Possibly not connected?"}));
    mf->LogintoDatabase1Click();
    ASSERT_EQ(mf->ui->edselected_facility->text(), "plant7");
    ps.p.clear();
    mf->Backup1Click();
    const QString today = file + ";" + qv::DateStamp(QDate::currentDate());
    EXPECT_EQ(ps.p.messages, QStringList({"The runbase was backed up to " + today}));
    ASSERT_TRUE(rb->qvrcon().exec("update unitlist set units = 'after the backup'"));
    ps.p.clear();
    qvtest::ModalDriver d;
    d.then([](QWidget* w) {
        auto* dlg = qobject_cast<qv::Trestoredb*>(w);
        ASSERT_NE(dlg, nullptr);
        ASSERT_EQ(dlg->ui->restoredb->count(), 2);
        dlg->ui->restoredb->setCurrentRow(1);
        dlg->btrestoreClick();
    });
    mf->RestoreClick();
    EXPECT_TRUE(ps.p.all.isEmpty()) << ps.p.all.join("|").toStdString();
    ASSERT_TRUE(rb->qvrcon().isOpen());
    EXPECT_EQ(rb->qvrcon().scalar("select units from unitlist").toString(), "state 1");
    EXPECT_EQ(units(today), "after the backup");  // the state before the restore, kept
    // Cancel restores nothing
    ps.p.clear();
    qvtest::ModalDriver d2;
    d2.then([](QWidget* w) { qobject_cast<qv::Trestoredb*>(w)->btcancelClick(); });
    mf->RestoreClick();
    EXPECT_EQ(ps.p.messages, QStringList({"There is no backup file to restore."}));
    EXPECT_TRUE(rb->qvrcon().isOpen());
}

// Plant > Source > "Update Sources": the dialog proposes the next period, the copy for all
// sources logs on again, and the selection moves to the latest period with production.
TEST_F(Backup, UpdateSourcesCopiesAndMovesTheSelection) {
    {
        qv::sql::Connection c;
        ASSERT_TRUE(c.open(file, false));
        ASSERT_TRUE(c.execScript("insert into prtype values ('CV', 'x');"
                                 "insert into process (record, process, operation, department, proctype, plant) values "
                                 "(1,'P','O','D','CV','P');"
                                 "insert into prsource (srecord, record, source) values (1, 1, 'A');"
                                 "insert into prsrchist (srecord, pinterval, period, production) values "
                                 "(1, 1, '2019-11-30', 5), (1, 1, '2019-12-31', 7);"));
    }
    writeIni("[PREFERENCES]\nDATABASEDIR=" + dbDir() + "\n[LASTUSED]\nDATABASE=plant7\n");
    {
        qv::sql::Connection c;
        ASSERT_TRUE(c.open(file, false));
        ASSERT_TRUE(c.exec("insert into scenarios (scenario_id, description) values (3, 'Three')"));
    }
    start();
    mf->LogintoDatabase1Click();
    ASSERT_EQ(state.PeriodEndDate(), "2019-12-31");
    // Cancel leaves the period as it was (also one chosen away from the latest)
    mf->ui->cbmon->setEditText("11");
    mf->cbmonChange();
    ASSERT_EQ(state.PeriodEndDate(), "2019-11-30");
    {
        qvtest::ModalDriver cancel;
        cancel.then([](QWidget* w) { qobject_cast<qv::Tprdfrm*>(w)->btcancelClick(); });
        mf->UpdateSourcesClick();
    }
    EXPECT_EQ(state.PeriodEndDate(), "2019-11-30");
    mf->ui->cbmon->setEditText("12");
    mf->cbmonChange();
    // OK keeps the scenario chosen
    mf->ui->cbscenario->setCurrentIndex(mf->ui->cbscenario->findText("3"));
    ASSERT_EQ(state.selectedScenario, "3");
    qvtest::ModalDriver d;
    d.then([](QWidget* w) {
        auto* dlg = qobject_cast<qv::Tprdfrm*>(w);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), "Specify Period of Update");
        EXPECT_EQ(dlg->ui->cbfromyr->currentText(), "2019");
        EXPECT_EQ(dlg->ui->cbfrommon->currentText(), "12");
        EXPECT_EQ(dlg->ui->cbtoyr->currentText(), "2020");
        EXPECT_EQ(dlg->ui->cbtomon->currentText(), "1");
        dlg->btOKClick();  // no choice yet
        dlg->ui->rb_runall->setChecked(true);
        dlg->btOKClick();
    });
    mf->UpdateSourcesClick();
    EXPECT_EQ(ps.p.messages, QStringList({"You must choose the type of processing to proceed",
                                          "Production data for period 2020-01-31 was updated"}));
    EXPECT_EQ(rb->qvrcon().scalar("select production from prsrchist where period = '2020-01-31'").toInt(), 7);
    EXPECT_EQ(state.PeriodEndDate(), "2020-01-31");
    EXPECT_EQ(mf->ui->cbyear->currentText(), "2020");
    EXPECT_EQ(mf->ui->cbmon->currentText(), "1");
    EXPECT_EQ(mf->ui->cbscenario->currentText(), "3");
    EXPECT_EQ(state.selectedScenario, "3");
}
