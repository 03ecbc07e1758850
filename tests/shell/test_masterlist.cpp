/*
 * Checks that a new runbase is filled with the program's master chemical list and that a runbase
 * whose list already has rows keeps only its own rows. The first test logs on through the login
 * and facility dialogs, compares the cheml row count with qv::MasterChemicalList(), then opens the
 * location list window and counts the rows it retrieves. The second test builds its own runbase
 * file before logging on, so the logon finds an existing list.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include "db/chemlist.h"
#include "db/folders.h"
#include "db/schema.h"
#include "plant/tchemlocfrm.h"
#include "shell/tdatabaseloginform.h"
#include "shell/tfacilityfrm.h"
#include "shell_fixture.h"
#include "ui_tchemlocfrm.h"
#include "ui_tdatabaseloginform.h"
#include "ui_tfacilityfrm.h"
#include "ui_tmainfrm.h"

namespace {

struct MasterList : ShellFixture {
    void SetUp() override {
        ShellFixture::SetUp();
        start();
    }
    // Creates a runbase called name on a first logon. The login dialog gets the name and OK, then
    // the facility dialog gets plant WORKS and interval 12. Both handlers are queued before the
    // logon call because that call only returns once the dialogs have been dealt with.
    void logonNew(const QString& name) {
        qvtest::ModalDriver d;
        d.then([name](QWidget* w) {
            auto* dlg = qobject_cast<qv::TDatabaseLoginForm*>(w);
            ASSERT_NE(dlg, nullptr);
            QTest::keyClicks(dlg->ui->edName, name);
            QTest::mouseClick(dlg->ui->btOK, Qt::LeftButton);
        });
        d.then([](QWidget* w) {
            auto* dlg = qobject_cast<qv::Tfacilityfrm*>(w);
            ASSERT_NE(dlg, nullptr);
            QTest::keyClicks(dlg->ui->edplant, "WORKS");
            dlg->ui->cbinterval->setCurrentText("12");
            dlg->btokClick();
        });
        mf->LogintoDatabase1Click();
    }
};

}  // namespace

TEST_F(MasterList, ANewRunbaseGetsTheMasterListAndTheWindowListsIt) {
    // before a logon the window itself says so
    mf->ui->ManageLocList->trigger();
    EXPECT_EQ(ps.p.messages, QStringList({"You must be logged on a data base first"}));
    ps.p.clear();
    logonNew("fresh");
    // The runbase is new, so cheml must hold exactly as many rows as the master list.
    const int master = qv::MasterChemicalList().size();
    EXPECT_EQ(rb->qvrcon().scalar("select count(*) from cheml").toInt(), master);
    EXPECT_TRUE(mf->ui->ManageLocList->isEnabled());
    EXPECT_TRUE(ps.p.all.isEmpty()) << ps.p.all.join("|").toStdString();

    // -1 means the window handler never ran, so a missing window fails the last check instead of
    // passing.
    int listed = -1;
    qvtest::ModalDriver d;
    d.then([&](QWidget* w) {
        auto* win = qobject_cast<qv::Tchemlocfrm*>(w);
        ASSERT_NE(win, nullptr) << w->metaObject()->className();
        // Retrieve fills the grid before it is counted, and Done closes the window so that
        // trigger() returns.
        win->btretrieveClick();
        listed = win->ui->sglist->rowCount();
        win->btDoneClick();
    });
    mf->ui->ManageLocList->trigger();
    EXPECT_EQ(listed, master);
}

TEST_F(MasterList, AMasterListWithRowsIsLeftAlone) {
    qv::MakeFolder(dbDir());
    {
        qv::sql::Connection c;
        ASSERT_TRUE(c.open(dbDir() + "/own.s3db"));
        ASSERT_TRUE(c.execScript(qv::CreateSchemaScript()));
        ASSERT_TRUE(c.execScript("insert into plant (plant, period) values ('P1', 12);"
                                 "insert into cheml (species_id) values ('Our own species')"));
    }
    qvtest::ModalDriver d;
    d.then([](QWidget* w) {
        auto* dlg = qobject_cast<qv::TDatabaseLoginForm*>(w);
        ASSERT_NE(dlg, nullptr);
        // Setting the edit text and calling the exit handler selects the existing runbase the way
        // leaving the box would.
        dlg->ui->cbxDatabase->setEditText("own");
        dlg->cbxDatabaseExit();
        QTest::mouseClick(dlg->ui->btOK, Qt::LeftButton);
    });
    mf->LogintoDatabase1Click();
    // Only the row written above is left, so no master entries were added.
    EXPECT_EQ(rb->qvrcon().scalar("select group_concat(species_id) from cheml").toString(), "Our own species");
}
