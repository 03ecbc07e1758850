// Backup and restore: no backup ever replaces another file, the restore list holds the backups
// only, newest first, and a restore checks the chosen backup and keeps the state it replaces.
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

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

QDateTime at(int y, int mo, int d, int h, int mi, int s) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s)); }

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
    QString in(const QString& name) const { return dbDir() + "/" + name; }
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
    static QByteArray bytes(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    static void writeBytes(const QString& path, const QByteArray& data) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    QStringList folder() const { return QDir(dbDir()).entryList(QDir::Files, QDir::Name); }
    QString backUp(const QDateTime& now) {
        const qv::BackupOutcome o = qv::BackupRunbase(file, now);
        EXPECT_TRUE(o.ok) << o.message.toStdString();
        return QFileInfo(o.path).fileName();
    }
};

}  // namespace

TEST_F(Backup, LaterBackupsOfADayKeepTheEarlierOnes) {
    EXPECT_EQ(qv::DateStamp(QDate(2019, 3, 5)), "2019_3_5");
    EXPECT_EQ(backUp(at(2019, 3, 5, 9, 0, 0)), "plant7.s3db;2019_3_5");
    setUnits(file, "state 2");
    EXPECT_EQ(backUp(at(2019, 3, 5, 14, 2, 9)), "plant7.s3db;2019_3_5_14_02_09");
    setUnits(file, "state 3");
    EXPECT_EQ(backUp(at(2019, 3, 5, 14, 2, 9)), "plant7.s3db;2019_3_5_14_02_09_2");
    EXPECT_EQ(backUp(at(2019, 10, 1, 8, 0, 0)), "plant7.s3db;2019_10_1");
    EXPECT_EQ(units(in("plant7.s3db;2019_3_5")), "state 1");
    EXPECT_EQ(units(in("plant7.s3db;2019_3_5_14_02_09")), "state 2");
    EXPECT_EQ(units(in("plant7.s3db;2019_3_5_14_02_09_2")), "state 3");

    // the list: backups of this file only, newest by their stamps (not by their text)
    for (const char* other :
         {"plant7.s3db-journal", "plant7.s3db.partial", "plant7.s3db;2019_3_5-journal", "plant7.s3db;2019_3_5.partial",
          "plant7.s3db;2019_2_30", "plant7.s3db;2019_3_5_1", "plant7.s3db;2019_3_5_14_02_09_1", "plant7.s3db;",
          "xplant7.s3db;2019_3_6", "old plant7.s3db copy"})
        writeBytes(in(other), "x");
    EXPECT_EQ(qv::RestoreCandidates(file), QStringList({"plant7.s3db;2019_10_1", "plant7.s3db;2019_3_5_14_02_09_2",
                                                        "plant7.s3db;2019_3_5_14_02_09", "plant7.s3db;2019_3_5"}));
    EXPECT_FALSE(qv::BackupRunbase(in("none.s3db"), at(2019, 3, 5, 9, 0, 0)).ok);
}

TEST_F(Backup, RestoreKeepsTheChosenBackupAndTheStateItReplaces) {
    // today's backup: it stays as it was, the current state goes under a name of its own
    const QString today = backUp(at(2019, 3, 5, 9, 0, 0));
    const QByteArray backupBytes = bytes(in(today));
    setUnits(file, "state 2");
    const QDateTime noon = at(2019, 3, 5, 12, 0, 0);
    EXPECT_EQ(qv::SafetyCopyPath(file, noon), in("plant7.s3db;2019_3_5_12_00_00_before_restore"));
    qv::RestoreOutcome o = qv::RestoreRunbase(file, today, noon);
    ASSERT_TRUE(o.ok) << o.message.toStdString();
    EXPECT_EQ(o.safetyCopy, "plant7.s3db;2019_3_5_12_00_00_before_restore");
    EXPECT_EQ(units(file), "state 1");
    EXPECT_EQ(bytes(in(today)), backupBytes);
    EXPECT_EQ(units(in(o.safetyCopy)), "state 2");

    // the safety copy is a backup like the others, and restoring it in the same second keeps
    // it too: the new safety copy takes the next name
    EXPECT_EQ(qv::RestoreCandidates(file), QStringList({o.safetyCopy, today}));
    const QString first = o.safetyCopy;
    const QByteArray firstBytes = bytes(in(first));
    o = qv::RestoreRunbase(file, first, noon);
    ASSERT_TRUE(o.ok) << o.message.toStdString();
    EXPECT_EQ(o.safetyCopy, "plant7.s3db;2019_3_5_12_00_00_2_before_restore");
    EXPECT_EQ(units(file), "state 2");
    EXPECT_EQ(bytes(in(first)), firstBytes);
    EXPECT_EQ(units(in(o.safetyCopy)), "state 1");

    // on a day whose first copy is a safety copy, a backup carries the time, so the day's
    // order holds
    o = qv::RestoreRunbase(file, today, at(2019, 3, 6, 8, 0, 0));
    ASSERT_TRUE(o.ok) << o.message.toStdString();
    EXPECT_EQ(backUp(at(2019, 3, 6, 9, 30, 0)), "plant7.s3db;2019_3_6_09_30_00");
    EXPECT_EQ(qv::RestoreCandidates(file).mid(0, 3),
              QStringList({"plant7.s3db;2019_3_6_09_30_00", "plant7.s3db;2019_3_6_08_00_00_before_restore",
                           "plant7.s3db;2019_3_5_12_00_00_2_before_restore"}));
}

TEST_F(Backup, ABrokenOrForeignChoiceIsRefusedAndNothingChanges) {
    writeBytes(in("plant7.s3db;2019_1_1"), QByteArray(4096, 'x'));
    writeBytes(in("plant7.s3db;2019_1_2"), QByteArray());
    qv::sql::Connection c;
    ASSERT_TRUE(c.open(in("xplant7.s3db")));
    ASSERT_TRUE(c.execScript(qv::CreateSchemaScript()));
    c.close();
    ASSERT_TRUE(QFile::copy(in("xplant7.s3db"), in("xplant7.s3db;2019_1_3")));
    const QByteArray live = bytes(file);
    const QStringList before = folder();
    const struct {
        const char* chosen;
        const char* reason;
    } cases[] = {
        {"plant7.s3db;2019_1_1", "plant7.s3db;2019_1_1 is not a sound runbase: file is not a database"},
        {"plant7.s3db;2019_1_2", "plant7.s3db;2019_1_2 is not a sound runbase: it holds no tables"},
        {"plant7.s3db;2019_1_4", "plant7.s3db;2019_1_4 cannot be opened"},
        {"plant7.s3db", "plant7.s3db is not a backup of plant7.s3db"},
        {"xplant7.s3db;2019_1_3", "xplant7.s3db;2019_1_3 is not a backup of plant7.s3db"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.chosen);
        const qv::RestoreOutcome o = qv::RestoreRunbase(file, k.chosen, at(2019, 3, 5, 9, 0, 0));
        EXPECT_FALSE(o.ok);
        EXPECT_TRUE(o.message.contains(k.reason)) << o.message.toStdString();
        EXPECT_EQ(bytes(file), live);
        EXPECT_EQ(folder(), before);
    }
}

TEST_F(Backup, MenuCommandsAskSayWhatTheyKeptAndLogOnAgain) {
    writeIni("[PREFERENCES]\nDATABASEDIR=" + dbDir() + "\n[LASTUSED]\nDATABASE=plant7\n");
    start();
    mf->Backup1Click();
    EXPECT_EQ(ps.p.messages, QStringList({"Error performing backup. Possibly not connected?"}));
    mf->LogintoDatabase1Click();
    ASSERT_EQ(mf->ui->edselected_facility->text(), "plant7");
    auto state = [&] { return rb->qvrcon().scalar("select units from unitlist").toString(); };

    // a second backup the same day is kept beside the first, and the message names it
    ps.p.clear();
    mf->Backup1Click();
    ASSERT_TRUE(rb->qvrcon().exec("update unitlist set units = 'state 2'"));
    mf->Backup1Click();
    const QString today = file + ";" + qv::DateStamp(QDate::currentDate());
    const QString done = "The runbase was backed up to ";
    ASSERT_EQ(ps.p.messages.size(), 2);
    EXPECT_EQ(ps.p.messages[0], done + today);
    const QString second = ps.p.messages[1].mid(done.size());
    EXPECT_TRUE(
        QRegularExpression("^" + QRegularExpression::escape(today) + "_\\d\\d_\\d\\d_\\d\\d$").match(second).hasMatch())
        << ps.p.messages[1].toStdString();
    EXPECT_EQ(units(today), "state 1");
    EXPECT_EQ(units(second), "state 2");

    // restoring today's first backup: the list holds the backups, newest first; No changes
    // nothing; Yes restores it, keeps it as it was and keeps the replaced state as said
    ASSERT_TRUE(rb->qvrcon().exec("update unitlist set units = 'state 3'"));
    const QByteArray todayBytes = bytes(today);
    auto chooseToday = [&](QWidget* w) {
        auto* dlg = qobject_cast<qv::Trestoredb*>(w);
        ASSERT_NE(dlg, nullptr);
        QStringList listed;
        for (int i = 0; i < dlg->ui->restoredb->count(); ++i) listed << dlg->ui->restoredb->item(i)->text();
        EXPECT_EQ(listed, QStringList({QFileInfo(second).fileName(), QFileInfo(today).fileName()}));
        dlg->ui->restoredb->setCurrentRow(1);
        dlg->btrestoreClick();
    };
    const QStringList before = folder();
    ps.p.clear();
    ps.p.answer(qv::Answer::No);
    {
        qvtest::ModalDriver d;
        d.then(chooseToday);
        mf->RestoreClick();
    }
    EXPECT_EQ(ps.p.questions.size(), 1);
    EXPECT_TRUE(ps.p.messages.isEmpty()) << ps.p.messages.join("|").toStdString();
    ASSERT_TRUE(rb->qvrcon().isOpen());
    EXPECT_EQ(state(), "state 3");
    EXPECT_EQ(folder(), before);

    ps.p.clear();
    ps.p.answer(qv::Answer::Yes);
    {
        qvtest::ModalDriver d;
        d.then(chooseToday);
        mf->RestoreClick();
    }
    const QString kept = qv::RestoreCandidates(file).value(0);
    EXPECT_TRUE(kept.endsWith("_before_restore")) << kept.toStdString();
    const QString day = QDate::currentDate().toString(Qt::ISODate);
    EXPECT_EQ(ps.p.questions, QStringList({"Replace the runbase with the backup of " + day +
                                           "? The current state is kept as " + kept + "."}));
    EXPECT_EQ(ps.p.messages, QStringList({"The runbase was restored from the backup of " + day +
                                          ". The state before the restore is kept as " + kept + "."}));
    ASSERT_TRUE(rb->qvrcon().isOpen());
    EXPECT_EQ(state(), "state 1");
    EXPECT_EQ(bytes(today), todayBytes);
    EXPECT_EQ(units(in(kept)), "state 3");

    // a broken backup is refused before the question, the runbase stays open as it was
    writeBytes(in("plant7.s3db;2000_1_1"), QByteArray(4096, 'x'));
    ps.p.clear();
    {
        qvtest::ModalDriver d;
        d.then([](QWidget* w) {
            auto* dlg = qobject_cast<qv::Trestoredb*>(w);
            ASSERT_NE(dlg, nullptr);
            dlg->ui->restoredb->setCurrentRow(dlg->ui->restoredb->count() - 1);  // the oldest
            dlg->btrestoreClick();
        });
        mf->RestoreClick();
    }
    EXPECT_EQ(ps.p.all, QStringList({"The runbase was not restored: " + in("plant7.s3db;2000_1_1") +
                                     " is not a sound runbase: file is not a database\n"
                                     "The current runbase is unchanged."}));
    ASSERT_TRUE(rb->qvrcon().isOpen());
    EXPECT_EQ(state(), "state 1");

    // Cancel restores nothing
    ps.p.clear();
    qvtest::ModalDriver d2;
    d2.then([](QWidget* w) { qobject_cast<qv::Trestoredb*>(w)->btcancelClick(); });
    mf->RestoreClick();
    EXPECT_EQ(ps.p.all, QStringList({"There is no backup file to restore."}));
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
