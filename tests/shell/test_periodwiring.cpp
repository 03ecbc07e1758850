// Reports > "Period Emissions" and Regulatory > "Model Source Detail" from the main
// window on the demo facility.

#include <QDir>
#include <QLineEdit>
#include <QPushButton>

#include "db/demo.h"
#include "db/folders.h"
#include "platform/report/reportpreview.h"
#include "reports/modelsourcedetail.h"
#include "shell_fixture.h"
#include "ui_tmainfrm.h"

namespace {
// Only the shared fixture is used; the test builds its own demo runbase.
struct PeriodWiring : ShellFixture {};
}  // namespace

// Both commands run on a demo runbase with June 2024 applied, and each must open a report preview
// with at least one page.
TEST_F(PeriodWiring, PeriodEmissionsAndModelSourceDetailShowTheirReports) {
    qv::MakeFolder(dbDir());
    QString err;
    ASSERT_TRUE(qv::CreateDemoRunbase(dbDir() + "/demo.s3db", &err)) << err.toStdString();
    writeIni("[PREFERENCES]\nDATABASEDIR=" + dbDir() + "\n[LASTUSED]\nDATABASE=demo\n");
    start();
    mf->LogintoDatabase1Click();
    ASSERT_EQ(mf->ui->edselected_facility->text(), "demo");
    mf->ui->cbyear->setEditText("2024");
    mf->ui->cbmon->setEditText("6");
    mf->cbmonChange();
    // Accepting the preview closes it, so the triggering command can return.
    auto preview = [](QWidget* w) {
        auto* p = qobject_cast<qv::report::ReportPreview*>(w);
        ASSERT_NE(p, nullptr);
        EXPECT_GE(p->pageCount(), 1);
        p->accept();
    };
    {
        qvtest::ModalDriver driver;
        driver.then(preview);
        mf->ui->period_emiss->trigger();
    }
    // The period emissions command must have written rows into stkemissm.
    EXPECT_GT(rb->qvrcon().scalar("select count(*) from stkemissm").toInt(), 0);
    // Sample model and plant databases are written first so the Model Source Detail dialog can be
    // filled in.
    const QString model = tmp.path() + "/runs.s3db", plant = tmp.path() + "/map.s3db";
    ASSERT_TRUE(qv::WriteSampleModelDatabases(model, plant, &err)) << err.toStdString();
    {
        qvtest::ModalDriver driver;
        driver.then([&](QWidget* w) {
            // The dialog's fields are found by object name and filled with the sample files, run
            // id 1 and plant TALLGRASS before OK.
            w->findChild<QLineEdit*>("edrlink")->setText(model);
            w->findChild<QLineEdit*>("edrid")->setText("1");
            w->findChild<QLineEdit*>("edplink")->setText(plant);
            w->findChild<QLineEdit*>("edpname")->setText("TALLGRASS");
            w->findChild<QPushButton*>("btOK")->click();
        });
        driver.then(preview);
        mf->ui->modsrcdet->trigger();
    }
    EXPECT_GT(rb->qvrcon().scalar("select count(*) from modsrcdet").toInt(), 0);
    // Neither command may have raised a message.
    EXPECT_TRUE(ps.p.messages.isEmpty()) << ps.p.messages.join("; ").toStdString();
}
