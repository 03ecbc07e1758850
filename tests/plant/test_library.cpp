// The stream page's "Manage Variables" and "Manage Procedures": what they write into the
// stream's editor is what "Run" uses, and nothing is saved until the stream saves it.

#include <QAction>
#include <QDir>
#include <QMenu>

#include "calc/windows/codeeditor.h"
#include "calc/windows/tprocedaddfrm.h"
#include "calc/windows/tvarsfrm.h"
#include "plant/streamspage.h"
#include "plant_fixture.h"
#include "ui_streamspage.h"

namespace {

// The stream's stored text is EMRATE = 0.5. VOCFAC has monthly values 0.2 and 0.3 but no annual
// value, and LIB's text uses CR LF line ends. The run folder is created under the test's temporary
// directory.
struct Library : PlantFixture {
    void SetUp() override {
        PlantFixture::SetUp();
        state.runFolder = tmp.path() + "/run";
        QDir().mkpath(state.runFolder);
        exec("insert into process (record, process, operation, department, proctype, plant) values "
             "(1,'P1','OP','DEPT','CV','FAC');"
             "insert into prsource (srecord, record, source, units, permitoper) values (1, 1, 'S1', 'tonnes', 2000);"
             "insert into prsrchist (srecord, pinterval, period, production) values (1, 1, '2024-01-31', 1000);"
             "insert into emisspt (recmedid, recmedtp) values ('ST1', 'AS');"
             "insert into premiss (detrecord, srecord, component, recmedtp, recmedid) values (1, 1, 'VOC', 'AS', 'ST1');"
             "insert into prochist (detrecord, pinterval, startdate, proced, emethod, dquality) values "
             "(1, 1, '2024-01-01', 'EMRATE = 0.5', 'EF', 'DOC');"
             "insert into vars (process, name, annual, mon1, mon2) values ('BOILER', 'VOCFAC', NULL, 0.2, 0.3);"
             "insert into procedures values ('LIB', 'f = 3\r\nEMRATE = f * 0.25');");
        pick("P1");
        plant->showPage(qv::Tplant::Sources);
        plant->showPage(qv::Tplant::Streams);
        ASSERT_EQ(plant->state().currentStream, 1);
    }
    qv::StreamsPage* page() { return plant->streamsPage(); }
    QAction* item(const char* name) { return page()->ui->bprocedure->menu()->findChild<QAction*>(name); }
    // An empty result means there is no premhist row, which is how a preview is told apart from a
    // stored run.
    QString rate() { return scalar("select emrate from premhist where detrecord = 1").toString(); }
};

TEST_F(Library, TransferredProcedureRunsButIsNotSaved) {
    ASSERT_TRUE(item("manage_proc")->isEnabled());
    {
        qvtest::ModalDriver driver;
        driver.then([](QWidget* d) {
            auto* w = qobject_cast<qv::Tprocedaddfrm*>(d);
            ASSERT_NE(w, nullptr);
            // Transfer copies LIB into the stream's editor, where its CR LF text becomes two
            // lines.
            w->bttransferClick();
        });
        ps.p.answer(qv::Answer::Yes);  // the editor holds the stream's text
        item("manage_proc")->trigger();
    }
    EXPECT_EQ(page()->ui->mem_proced->lines(), (QStringList{"f = 3", "EMRATE = f * 0.25"}));
    EXPECT_EQ(scalar("select proced from prochist").toString(), "EMRATE = 0.5");
    item("run_procedure")->trigger();
    // not saved, so not stored: a preview
    EXPECT_EQ(page()->ui->edemrate->text(), "     0.750000000");
    EXPECT_EQ(rate(), "");
    EXPECT_EQ(scalar("select count(*) from prochist").toInt(), 1);
}

TEST_F(Library, TransferredRetrieveCallReadsTheMonthsValue) {
    ASSERT_TRUE(item("manage_vars")->isEnabled());
    {
        qvtest::ModalDriver driver;
        driver.then([](QWidget* d) {
            auto* w = qobject_cast<qv::Tvarsfrm*>(d);
            ASSERT_NE(w, nullptr);
            // Insert adds a Retrieve line for the variable as the editor's new last line, and Done
            // closes the dialog.
            w->btinsertClick();
            w->btdoneClick();
        });
        item("manage_vars")->trigger();
    }
    EXPECT_EQ(page()->ui->mem_proced->lines(),
              (QStringList{"EMRATE = 0.5", "EF = Retrieve('BOILER','VOCFAC','MON')"}));
    page()->ui->mem_proced->appendPlainText("EMRATE = EF * 4");
    item("run_procedure")->trigger();
    EXPECT_EQ(page()->ui->edemrate->text(), "     0.800000000");  // January's value 0.2 times 4
    EXPECT_EQ(rate(), "");
    // Only the editor holds the added lines. The stored procedure is unchanged.
    EXPECT_EQ(scalar("select proced from prochist").toString(), "EMRATE = 0.5");
}

}  // namespace
