// Plant > Source > "Manage Scenarios" and Plant > Stream > "Calculate Streams" from the
// main window: a scenario added in the window is offered in the scenario box at once.

#include <QComboBox>
#include <QLineEdit>

#include "calc/windows/tbatchcfrm.h"
#include "db/folders.h"
#include "db/schema.h"
#include "reports/windows/tfrmscenarios.h"
#include "shell_fixture.h"
#include "ui_tmainfrm.h"

namespace {
// Each test starts logged on to monthly plant Q with scenarios 0, 1 and 3.
struct ScenarioWiring : ShellFixture {
    void SetUp() override {
        ShellFixture::SetUp();
        qv::MakeFolder(dbDir());
        qv::sql::Connection c;
        ASSERT_TRUE(c.open(dbDir() + "/q.s3db"));
        ASSERT_TRUE(c.execScript(qv::CreateSchemaScript()));
        ASSERT_TRUE(c.execScript("insert into plant (plant, period) values ('Q', 1);"
                                 "insert into scenarios (scenario_id) values (0), (1), (3);"));
        writeIni("[PREFERENCES]\nDATABASEDIR=" + dbDir() + "\n[LASTUSED]\nDATABASE=q\n");
        start();
        mf->LogintoDatabase1Click();
        ASSERT_EQ(mf->ui->edselected_facility->text(), "q");
    }
    // Gives the combo box's item texts in display order.
    QStringList items(QComboBox* b) {
        QStringList l;
        for (int i = 0; i < b->count(); ++i) l << b->itemText(i);
        return l;
    }
};
}  // namespace

TEST_F(ScenarioWiring, ANewScenarioIsOfferedAtOnceAndTheSelectionStays) {
    ASSERT_TRUE(mf->ui->ManageScenario1->isEnabled());
    ASSERT_TRUE(mf->ui->CalculateStreams1->isEnabled());
    // Changing the scenario box's index is enough to update the shared state.
    mf->ui->cbscenario->setCurrentIndex(1);
    ASSERT_EQ(state.selectedScenario, "1");
    {
        qvtest::ModalDriver driver;
        // Inserting a row and closing without posting must not add a scenario.
        driver.then([](QWidget* w) {
            auto* dlg = qobject_cast<qv::Tfrmscenarios*>(w);
            ASSERT_NE(dlg, nullptr);
            dlg->navscenariosClick(qv::Tfrmscenarios::Insert);
            dlg->btdoneClick();
        });
        mf->ui->ManageScenario1->trigger();
    }
    EXPECT_EQ(items(mf->ui->cbscenario), QStringList({"0", "1", "3"}));  // the empty new row was not kept
    {
        qvtest::ModalDriver driver;
        driver.then([this](QWidget* w) {
            auto* dlg = qobject_cast<qv::Tfrmscenarios*>(w);
            ASSERT_NE(dlg, nullptr);
            dlg->navscenariosClick(qv::Tfrmscenarios::Insert);
            // The new row gets id 2 through the runbase's scenarios dataset before it is posted.
            rb->scenarios->setValue("SCENARIO_ID", 2);
            dlg->navscenariosClick(qv::Tfrmscenarios::Post);
            dlg->btdoneClick();
        });
        mf->ui->ManageScenario1->trigger();
    }
    // The list is rebuilt as soon as the window closes, and scenario 1 is still the selection in
    // both the box and the shared state.
    EXPECT_EQ(items(mf->ui->cbscenario), QStringList({"0", "1", "2", "3"}));
    EXPECT_EQ(mf->ui->cbscenario->currentText(), "1");
    EXPECT_EQ(state.selectedScenario, "1");
    {
        qvtest::ModalDriver driver;
        // Calculate Streams opens the batch calculation window, and Done closes it.
        driver.then([](QWidget* w) {
            auto* dlg = qobject_cast<qv::Tbatchcfrm*>(w);
            ASSERT_NE(dlg, nullptr);
            EXPECT_EQ(dlg->windowTitle(), "Stream Batch Calculation");
            dlg->btDoneClick();
        });
        mf->ui->CalculateStreams1->trigger();
    }
    EXPECT_TRUE(ps.p.all.isEmpty()) << ps.p.all.join("|").toStdString();
}
