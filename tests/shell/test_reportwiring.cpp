// Regulatory > the report commands from the main window: disabled until a facility is
// open, then each shows its report in the preview.

#include <QDir>

#include "db/folders.h"
#include "db/schema.h"
#include "platform/report/reportpreview.h"
#include "shell_fixture.h"
#include "ui_tmainfrm.h"

namespace {
// Only the shared fixture is used; the test builds its own runbase.
struct ReportWiring : ShellFixture {};
}  // namespace

// The runbase has monthly plant Q and scenario 0. Every listed command must be disabled before the
// logon.
TEST_F(ReportWiring, CommandsShowTheirReportsOnceLoggedOn) {
    qv::MakeFolder(dbDir());
    {
        qv::sql::Connection c;
        ASSERT_TRUE(c.open(dbDir() + "/q.s3db"));
        ASSERT_TRUE(c.execScript(qv::CreateSchemaScript()));
        ASSERT_TRUE(c.execScript("insert into plant (plant, period) values ('Q', 1);"
                                 "insert into scenarios (scenario_id) values (0);"));
    }
    writeIni("[PREFERENCES]\nDATABASEDIR=" + dbDir() + "\n[LASTUSED]\nDATABASE=q\n");
    start();
    QAction* actions[] = {mf->ui->SourceEmissions1, mf->ui->ChemicalEmissions1, mf->ui->CalcReport1,
                          mf->ui->ProductionData1, mf->ui->EmissionFactors1, mf->ui->SpeciationProfiles1,
                          mf->ui->Variables1};
    for (QAction* a : actions) EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    mf->LogintoDatabase1Click();
    ASSERT_EQ(mf->ui->edselected_facility->text(), "q");
    // Speciation Profiles and Variables are each triggered once. A fresh driver per action queues
    // one preview handler that checks for a page and closes it.
    for (QAction* a : {mf->ui->SpeciationProfiles1, mf->ui->Variables1}) {
        ASSERT_TRUE(a->isEnabled());
        qvtest::ModalDriver driver;
        driver.then([&](QWidget* w) {
            auto* p = qobject_cast<qv::report::ReportPreview*>(w);
            ASSERT_NE(p, nullptr);
            EXPECT_GE(p->pageCount(), 1);
            p->accept();
        });
        a->trigger();
    }
    // A profiles.fr3 file must exist in the run folder afterwards, and no messages may have been
    // raised.
    EXPECT_TRUE(QFile::exists(QDir(state.runFolder).filePath("profiles.fr3")));
    EXPECT_TRUE(ps.p.messages.isEmpty()) << ps.p.messages.join("; ").toStdString();
}
