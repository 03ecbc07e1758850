#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "db/folders.h"
#include "db/schema.h"
#include "shell/tdatabaseloginform.h"
#include "shell/tfacilityfrm.h"
#include "shell_fixture.h"
#include "ui_tdatabaseloginform.h"
#include "ui_tfacilityfrm.h"
#include "ui_tmainfrm.h"

namespace {

struct LogonTest : ShellFixture {
    qvtest::ModalDriver* driver = nullptr;

    void SetUp() override {
        ShellFixture::SetUp();
        start();
    }
    // The runbase selection dialog: type into one of its boxes, press OK (or Quit).
    static void chooseExisting(QWidget* w, const QString& name) {
        auto* d = qobject_cast<qv::TDatabaseLoginForm*>(w);
        ASSERT_NE(d, nullptr) << w->metaObject()->className();
        d->ui->cbxDatabase->setEditText(name);
        d->cbxDatabaseExit();
        QTest::mouseClick(d->ui->btOK, Qt::LeftButton);
    }
    static void createNew(QWidget* w, const QString& name) {
        auto* d = qobject_cast<qv::TDatabaseLoginForm*>(w);
        ASSERT_NE(d, nullptr) << w->metaObject()->className();
        QTest::keyClicks(d->ui->edName, name);
        EXPECT_TRUE(d->ui->cbxDatabase->currentText().isEmpty());
        QTest::mouseClick(d->ui->btOK, Qt::LeftButton);
    }
    static void quit(QWidget* w) {
        auto* d = qobject_cast<qv::TDatabaseLoginForm*>(w);
        ASSERT_NE(d, nullptr);
        QTest::mouseClick(d->ui->btQuit, Qt::LeftButton);
    }
    static void facility(QWidget* w, const QString& name, const QString& interval) {
        auto* d = qobject_cast<qv::Tfacilityfrm*>(w);
        ASSERT_NE(d, nullptr) << w->metaObject()->className();
        QTest::keyClicks(d->ui->edplant, name);
        d->ui->cbinterval->setCurrentText(interval);
        d->btokClick();
    }
    QStringList offered(QWidget* w) {
        auto* d = qobject_cast<qv::TDatabaseLoginForm*>(w);
        QStringList l;
        for (int i = 0; i < d->ui->cbxDatabase->count(); ++i) l << d->ui->cbxDatabase->itemText(i);
        return l;
    }
    void makeRunbase(const QString& name, bool withPlant = true) {
        qv::MakeFolder(dbDir());
        qv::sql::Connection c;
        ASSERT_TRUE(c.open(dbDir() + "/" + name + ".s3db"));
        ASSERT_TRUE(c.execScript(qv::CreateSchemaScript()));
        if (withPlant) {
            ASSERT_TRUE(c.exec("insert into plant (plant, period) values ('P1', 3)"));
        }
    }
    int tableCount(const QString& file) {
        qv::sql::Connection c;
        EXPECT_TRUE(c.open(file, false));
        return c.scalar("select count(*) from sqlite_master where type='table'").toInt();
    }
};

}  // namespace

TEST_F(LogonTest, NewRunbaseGetsSchemaFacilityPreferencesAndRunFolder) {
    qvtest::ModalDriver d;
    d.then([](QWidget* w) { createNew(w, "northplant"); });
    d.then([](QWidget* w) { facility(w, "NORTH WORKS", "3"); });
    mf->LogintoDatabase1Click();

    const QString file = dbDir() + "/northplant.s3db";
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(tableCount(file), 33 + 1 + 2);  // the base tables, sqlite_sequence, the change journal's two
    EXPECT_EQ(rb->qvrcon().scalar("select plant || '/' || period from plant").toString(), "NORTH WORKS/3");
    EXPECT_EQ(rb->qvrcon().scalar("pragma foreign_keys").toInt(), 1);
    // the title names the facility, with the runbase beside it
    EXPECT_EQ(mf->windowTitle(), "NORTH WORKS - " + tmp.path() + "/Quorvane/northplant");
    EXPECT_EQ(mf->ui->edselected_facility->text(), "northplant");
    EXPECT_EQ(mf->ui->edperiod->text(), "3");
    EXPECT_EQ(QDir::currentPath(), tmp.path() + "/Quorvane/northplant");
    EXPECT_TRUE(readIni().contains("[LASTUSED]\nDATABASE=northplant\n"));
    EXPECT_TRUE(ps.p.all.isEmpty()) << ps.p.all.join("|").toStdString();
}

TEST_F(LogonTest, ChosenRunbaseThenAutomaticReconnectWithoutDialog) {
    makeRunbase("east");
    makeRunbase("plant");  // never offered
    {
        qvtest::ModalDriver d;
        d.then([this](QWidget* w) {
            EXPECT_EQ(offered(w), QStringList({"east"}));
            chooseExisting(w, "east");
        });
        mf->LogintoDatabase1Click();
    }
    EXPECT_EQ(state.lastUsedDatabase, "east");
    EXPECT_EQ(mf->ui->edperiod->text(), "3");

    // a later run logs on by itself
    stop();
    state = qv::AppState();
    start();
    mf->LogintoDatabase1Click();
    EXPECT_EQ(mf->ui->edselected_facility->text(), "east");
    EXPECT_TRUE(rb->qvrcon().isOpen());
    EXPECT_TRUE(ps.p.all.isEmpty()) << ps.p.all.join("|").toStdString();
}

TEST_F(LogonTest, DeletedLastRunbaseStopsWithMessagesAndKeepsPreferenceFile) {
    writeIni("[PREFERENCES]\nDATABASEDIR=" + dbDir() + "\nRUNBASEROOT=" + tmp.path() +
             "/Quorvane\n[LASTUSED]\nDATABASE=gone\n");
    stop();
    start();
    mf->LogintoDatabase1Click();
    ASSERT_EQ(ps.p.messages.size(), 2);
    EXPECT_EQ(ps.p.messages[0], "The database file " + dbDir() +
                                    "/gone.s3db is not in the Database directory! To ceate a new database "
                                    "select the Option to create a new database.");
    EXPECT_EQ(ps.p.messages[1], "Unable to Connect to gone");
    EXPECT_TRUE(state.lastUsedDatabase.isEmpty());
    EXPECT_TRUE(readIni().contains("DATABASE=gone"));
    EXPECT_EQ(mf->windowTitle(), "Quorvane");
}

TEST_F(LogonTest, SwitchAnsweredNoThenQuitKeepsOldConnection) {
    makeRunbase("east");
    {
        qvtest::ModalDriver d;
        d.then([](QWidget* w) { chooseExisting(w, "east"); });
        mf->LogintoDatabase1Click();
    }
    ps.p.answer(qv::Answer::No);
    {
        qvtest::ModalDriver d;
        d.then([](QWidget* w) { quit(w); });
        mf->SwitchDatabase1Click();
    }
    EXPECT_EQ(ps.p.questions, QStringList({"A database is already connected. Do you want to switch the database?"}));
    EXPECT_TRUE(rb->qvrcon().isOpen());
    // the title names the runbase still in use
    EXPECT_EQ(mf->windowTitle(), "P1 - " + tmp.path() + "/Quorvane/east");
    EXPECT_EQ(mf->ui->edselected_facility->text(), "east");
    EXPECT_TRUE(state.switchRequested);
}

// Yes, then Quit: the runbase is closed and the window shows none.
TEST_F(LogonTest, SwitchAnsweredYesThenQuitShowsNoRunbase) {
    makeRunbase("east");
    {
        qvtest::ModalDriver d;
        d.then([](QWidget* w) { chooseExisting(w, "east"); });
        mf->LogintoDatabase1Click();
    }
    ASSERT_EQ(mf->ui->edselected_facility->text(), "east");
    ps.p.answer(qv::Answer::Yes);
    {
        qvtest::ModalDriver d;
        d.then([](QWidget* w) { quit(w); });
        mf->SwitchDatabase1Click();
    }
    EXPECT_FALSE(rb->qvrcon().isOpen());
    EXPECT_FALSE(state.loggedOn());
    EXPECT_EQ(mf->windowTitle(), "Quorvane");
    EXPECT_EQ(mf->ui->edselected_facility->text(), "");
    EXPECT_EQ(mf->ui->edperiod->text(), "");
    EXPECT_EQ(mf->ui->cbyear->count(), 0);
    EXPECT_EQ(mf->ui->cbscenario->count(), 0);
}

TEST_F(LogonTest, GarbageFileIsReportedAndProgramGoesOn) {
    qv::MakeFolder(dbDir());
    QFile f(dbDir() + "/junk.s3db");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(8192, 'z'));
    f.close();
    qvtest::ModalDriver d;
    d.then([](QWidget* w) { chooseExisting(w, "junk"); });
    mf->LogintoDatabase1Click();
    EXPECT_EQ(ps.p.messages, QStringList({"Database could not be accessed. Returned error file is not a database",
                                          "Database Error: Unable to verify database (junk).",
                                          "Please check that you selected the correct database."}));
    EXPECT_TRUE(mf->ui->edselected_facility->text().isEmpty());
    QFile g(dbDir() + "/junk.s3db");
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    EXPECT_EQ(g.readAll(), QByteArray(8192, 'z'));  // untouched
}

TEST_F(LogonTest, NameThatIsAPathIsRefusedBeforeAnyFileIsTouched) {
    qvtest::ModalDriver d;
    d.then([this](QWidget* w) {
        createNew(w, "../evil");
        // still open: the refusal keeps the dialog for another choice
        EXPECT_EQ(ps.p.messages.size(), 1);
        quit(w);
    });
    mf->LogintoDatabase1Click();
    ASSERT_EQ(ps.p.messages.size(), 1);
    EXPECT_TRUE(ps.p.messages[0].startsWith("The runbase name \"../evil\" cannot be used"));
    EXPECT_FALSE(QFile::exists(tmp.path() + "/evil.s3db"));
    EXPECT_TRUE(QDir(dbDir()).entryList(QDir::Files).isEmpty());
}

TEST_F(LogonTest, ModelDatabaseIsLeftAloneAndItsMissingPlantTableEndsTheLogon) {
    qv::MakeFolder(dbDir());
    {
        qv::sql::Connection c;
        ASSERT_TRUE(c.open(dbDir() + "/model.s3db"));
        for (const QString& t : qv::ModelTableNames()) ASSERT_TRUE(c.exec("create table " + t + " (x)"));
    }
    qvtest::ModalDriver d;
    d.then([](QWidget* w) { chooseExisting(w, "model"); });
    mf->LogintoDatabase1Click();
    EXPECT_EQ(tableCount(dbDir() + "/model.s3db"), 14);
    ASSERT_EQ(ps.p.messages.size(), 1);
    EXPECT_EQ(ps.p.messages[0], "Error accessing the database: no such table: plant");
}

TEST_F(LogonTest, EmptyDialogAsksForAName) {
    qvtest::ModalDriver d;
    d.then([this](QWidget* w) {
        auto* dlg = qobject_cast<qv::TDatabaseLoginForm*>(w);
        dlg->btOKClick();
        EXPECT_EQ(ps.p.messages, QStringList({"Please select a valid database or enter a new database name"}));
        quit(w);
    });
    mf->LogintoDatabase1Click();
    EXPECT_FALSE(rb->qvrcon().isOpen());
}

// Names that would leave their folder, name it, look like another name, or not fit the
// file system: each refused with one message before any file is made.
TEST_F(LogonTest, RunbaseNamesThatCannotBeUsed) {
    struct Case {
        QString name;
        const char* start;
    } cases[] = {
        {".", "The runbase name \".\" cannot be used: \".\" names the folder itself"},
        {" plant", "The runbase name \" plant\" cannot be used: a runbase name may not begin or end with blanks"},
        {"plant ", "The runbase name \"plant \" cannot be used: a runbase name may not begin or end with blanks"},
        {QString::fromUtf8("plant\u202Egpj"), "The runbase name \"plant?gpj\" cannot be used: a runbase name may not contain control"},
        {"a\tb", "The runbase name \"a?b\" cannot be used: a runbase name may not contain control"},
        {QString(250, 'x'), "The runbase name is too long: it may have at most 200 bytes"},
        {QString(10000, 'y'), "The runbase name is too long: it may have at most 200 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.left(20).toStdString());
        ps.p.clear();
        qvtest::ModalDriver d;
        d.then([&](QWidget* w) {
            auto* dlg = qobject_cast<qv::TDatabaseLoginForm*>(w);
            ASSERT_NE(dlg, nullptr);
            dlg->ui->edName->setText(c.name);  // as pasted: no key is interpreted
            QTest::mouseClick(dlg->ui->btOK, Qt::LeftButton);
            quit(w);
        });
        mf->LogintoDatabase1Click();
        ASSERT_EQ(ps.p.messages.size(), 1) << ps.p.messages.join("|").left(300).toStdString();
        EXPECT_TRUE(ps.p.messages[0].startsWith(c.start)) << ps.p.messages[0].left(200).toStdString();
        EXPECT_LT(ps.p.messages[0].size(), 400);
    }
    EXPECT_TRUE(QDir(dbDir()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(QDir(tmp.path() + "/Quorvane").entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
    // 200 bytes is still a name
    EXPECT_EQ(qv::RunbaseNameProblem(QString(200, 'z')), "");
    EXPECT_EQ(qv::RunbaseNameProblem(QString(67, QChar(0x00E9)) + "a"), "");  // 135 bytes: fine
    EXPECT_NE(qv::RunbaseNameProblem(QString(101, QChar(0x00E9))), "");      // 202 bytes
}

TEST_F(LogonTest, ABadLastUsedNameIsIgnoredWithAMessage) {
    writeIni("[PREFERENCES]\nDATABASEDIR=" + dbDir() + "\n[LASTUSED]\nDATABASE=.\n");
    stop();
    start();
    qvtest::ModalDriver d;
    d.then([this](QWidget* w) {
        auto* dlg = qobject_cast<qv::TDatabaseLoginForm*>(w);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->ui->cbxDatabase->currentText(), "");
        quit(w);
    });
    mf->LogintoDatabase1Click();
    ASSERT_GE(ps.p.messages.size(), 1);
    EXPECT_TRUE(ps.p.messages[0].startsWith("The last used runbase in the preferences file is ignored. The runbase "
                                            "name \".\" cannot be used"))
        << ps.p.messages[0].toStdString();
    EXPECT_FALSE(rb->qvrcon().isOpen());
}

TEST(FolderErrors, NumberTextAndPath) {
    EXPECT_EQ(qv::FolderError(13, "/root/x"), "13: Permission denied: /root/x");
}

// A fresh profile: leaving the empty period boxes says nothing; in the dialog a name
// picked from the list can be confirmed at once.
TEST_F(LogonTest, FirstLogonQuietAndPickedNameConfirmable) {
    makeRunbase("east");
    mf->cbyearChange();
    mf->cbmonChange();
    EXPECT_TRUE(ps.p.all.isEmpty()) << ps.p.all.join("|").toStdString();
    qvtest::ModalDriver d;
    d.then([](QWidget* w) {
        auto* dlg = qobject_cast<qv::TDatabaseLoginForm*>(w);
        ASSERT_NE(dlg, nullptr);
        dlg->ui->edName->setText("x");  // typed and taken back: OK goes off
        dlg->ui->edName->clear();
        EXPECT_FALSE(dlg->ui->btOK->isEnabled());
        dlg->ui->cbxDatabase->setCurrentIndex(dlg->ui->cbxDatabase->findText("east"));
        EXPECT_TRUE(dlg->ui->btOK->isEnabled());
        QTest::mouseClick(dlg->ui->btOK, Qt::LeftButton);
    });
    mf->LogintoDatabase1Click();
    EXPECT_EQ(mf->ui->edselected_facility->text(), "east");
    EXPECT_TRUE(ps.p.all.isEmpty()) << ps.p.all.join("|").toStdString();
}
