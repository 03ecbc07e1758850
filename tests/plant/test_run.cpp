/*
 * Tests running a stream's emission procedure from the Streams page menu. They cover the rate and
 * the current and permitted annual figures it shows, the premhist row it stores for the period,
 * and the messages for previews, failures, timeouts and cancellation. The fixture seeds one stream
 * whose stored procedure is EMRATE = 0.5, with production 1000 and permitted rate 2000, and makes
 * stream 1 current. Text set straight into the editor is an unsaved edit and runs only as a
 * preview, while useProcedure stores the text first so that a run stores its rate.
 */
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QDir>
#include <QMenu>

#include "calc/windows/codeeditor.h"
#include "plant_fixture.h"
#include "plant/streamspage.h"
#include "ui_streamspage.h"

namespace {

struct Run : PlantFixture {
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
             "(1, 1, '2024-01-01', 'EMRATE = 0.5', 'EF', 'DOC');");
        pick("P1");
        plant->showPage(qv::Tplant::Sources);
        plant->showPage(qv::Tplant::Streams);
        ASSERT_EQ(plant->state().currentStream, 1);
    }
    // The tests read results right after this call, so the run has ended when trigger returns.
    void run() { plant->streamsPage()->ui->bprocedure->menu()->findChild<QAction*>("run_procedure")->trigger(); }
    // The stream's stored procedure, shown as when the stream is picked.
    void useProcedure(const QString& text) {
        // The text goes into prochist first and the stream is picked again, so the editor shows it
        // as the stored procedure.
        ASSERT_TRUE(db().exec("update prochist set proced = ? where detrecord = 1", {text}));
        plant->streamsPage()->dbgstreamCellClick();
    }
    QString stored() {
        return scalar("select group_concat(period || '=' || emrate) from premhist where detrecord = 1").toString();
    }
};

}  // namespace

TEST_F(Run, ShowsRateAndTonnesAndStoresOneRowPerPeriod) {
    run();
    EXPECT_TRUE(ps.p.all.isEmpty()) << ps.p.all.join("|").toStdString();
    // Current annual is 0.5 and permitted annual is 1.0: the permitted figure is twice the current
    // one, just as the permitted rate 2000 is twice the production 1000.
    EXPECT_EQ(plant->streamsPage()->ui->edemrate->text(), "     0.500000000");
    EXPECT_EQ(plant->streamsPage()->ui->edcurann->text(), "     0.500000000");
    EXPECT_EQ(plant->streamsPage()->ui->edpermann->text(), "     1.000000000");
    EXPECT_EQ(stored(), "2024-01-31=0.5");
    // an edited, unsaved text runs as a preview: shown, said, not stored
    plant->streamsPage()->ui->mem_proced->setPlainText("x = 3\nEMRATE = x / 4");
    // Here 3 / 4 = 0.75.
    run();
    EXPECT_EQ(plant->streamsPage()->ui->edemrate->text(), "     0.750000000");
    EXPECT_EQ(ps.p.all, QStringList({"The rate 0.750000000 is a preview, not stored: the procedure has unsaved changes"}));
    EXPECT_EQ(stored(), "2024-01-31=0.5");
    EXPECT_EQ(scalar("select proced from prochist").toString(), "EMRATE = 0.5");
    // the composed script stays for the script display
    EXPECT_EQ(plant->state().scriptLines.value(0), "x = 3");
    EXPECT_TRUE(QFile::exists(state.runFolder + "/str_scr.vbs"));
}

// Leaving an edited procedure asks; Cancel stays, No goes back to the stored text (and
// rate), Yes saves.
TEST_F(Run, LeavingAnEditedProcedureAsks) {
    // Adds a second stream, detrecord 2, with stored text EMRATE = 7. The pages are shown again so
    // the stream query includes it.
    exec("insert into premiss (detrecord, srecord, component, recmedtp, recmedid) values (2, 1, 'PM', 'AS', 'ST1');"
         "insert into prochist (detrecord, pinterval, startdate, proced, emethod, dquality) values "
         "(2, 1, '2024-01-01', 'EMRATE = 7', 'EF', 'DOC');");
    plant->showPage(qv::Tplant::Sources);
    plant->showPage(qv::Tplant::Streams);
    auto* page = plant->streamsPage();
    // Moves the stream query to a detrecord, then picks that row the way a user's click would.
    auto toStream = [&](qlonglong d) {
        ASSERT_TRUE(rb->tqueryd->locate("DETRECORD", d));
        page->dbgstreamCellClick();
    };
    toStream(1);
    run();  // the stored rate 0.5
    const QString question = "Save the changes to the procedure of stream 1?";
    page->ui->mem_proced->setPlainText("EMRATE = 0.25");
    run();
    ps.p.clear();
    ps.p.answer(qv::Answer::Cancel);
    // Cancel keeps stream 1 current, the query on detrecord 1 and the edited text.
    toStream(2);
    EXPECT_EQ(ps.p.all, QStringList({question}));
    EXPECT_EQ(plant->state().currentStream, 1);
    EXPECT_EQ(rb->tqueryd->asInt("DETRECORD"), 1);
    EXPECT_EQ(page->ui->mem_proced->toPlainText(), "EMRATE = 0.25");
    // Cancel on the way to another page or process stays too
    ps.p.answer(qv::Answer::Cancel);
    plant->showPage(qv::Tplant::Contaminants);
    EXPECT_EQ(plant->ui->Processdata->currentIndex(), int(qv::Tplant::Streams));
    EXPECT_EQ(page->ui->mem_proced->toPlainText(), "EMRATE = 0.25");

    ps.p.clear();
    ps.p.answer(qv::Answer::No);
    // No moves on and drops the edit, so back on stream 1 the editor and the rate show the stored
    // 0.5.
    toStream(2);
    EXPECT_EQ(ps.p.all, QStringList({question}));
    EXPECT_EQ(plant->state().currentStream, 2);
    toStream(1);
    EXPECT_EQ(page->ui->mem_proced->toPlainText(), "EMRATE = 0.5");
    EXPECT_EQ(page->ui->edemrate->text(), "     0.500000000");

    page->ui->mem_proced->setPlainText("EMRATE = 0.125");
    ps.p.clear();
    ps.p.answer(qv::Answer::Yes);
    // Yes saves the text before moving on. Only the later run on the saved text stores 0.125.
    toStream(2);
    EXPECT_EQ(ps.p.all, QStringList({question, "Procedure has been saved"}));
    EXPECT_EQ(scalar("select proced from prochist where detrecord = 1").toString(), "EMRATE = 0.125");
    EXPECT_EQ(stored(), "2024-01-31=0.5");  // saving stores no rate: the next Run does
    // nothing edited: no question
    ps.p.clear();
    toStream(1);
    EXPECT_TRUE(ps.p.all.isEmpty()) << ps.p.all.join("|").toStdString();
    run();
    EXPECT_EQ(stored(), "2024-01-31=0.125");
}

// Decimal literals, conversions and the stored figure do not follow the desktop's locale
// (test_plant_de runs this under a decimal-comma locale).
TEST_F(Run, DecimalNumbersReadAndStoredWithAPoint) {
    useProcedure("f = 1.5\nEMRATE = f * 2.25 + CDbl(\"0.25\") + CDbl(\"1E-3\")");
    run();
    EXPECT_TRUE(ps.p.all.isEmpty()) << ps.p.all.join("|").toStdString();
    // Here 1.5 × 2.25 = 3.375, plus 0.25 gives 3.625, plus 1E-3 gives 3.626.
    EXPECT_EQ(plant->streamsPage()->ui->edemrate->text(), "     3.626000000");
    EXPECT_EQ(stored(), "2024-01-31=3.626");
    EXPECT_EQ(plant->streamsPage()->ui->edcurann->text(), "     3.626000000");
}

TEST_F(Run, FailuresAreReportedAndNothingIsStored) {
    // Each case runs unsaved text and expects one message whose first line names the failure.
    // Division by zero and a syntax error fail the script, text that never sets EMRATE is
    // improperly formulated, and empty text has no script.
    struct Case {
        const char* text;
        const char* first;  // the first line of the message
    } cases[] = {
        {"EMRATE = 1 / 0", "Error in running the script"},
        {"EMRATE = (", "Error in running the script"},
        {"x = 1", "Procedure is improperly formulated"},
        {"", "No Script Available"},
    };
    for (const Case& c : cases) {
        ps.p.clear();
        plant->streamsPage()->ui->mem_proced->setPlainText(c.text);
        run();
        ASSERT_EQ(ps.p.messages.size(), 1) << c.text;
        EXPECT_EQ(ps.p.messages[0].section('\n', 0, 0), c.first) << c.text;
    }
    EXPECT_EQ(stored(), "");
}

TEST_F(Run, EndlessLoopEndsAtTheBound) {
    // A one-second bound stops the endless loop, which is reported as a script error.
    state.scriptTimeoutSeconds = 1;
    plant->streamsPage()->ui->mem_proced->setPlainText("Do While True\nLoop\nEMRATE = 1");
    run();
    ASSERT_EQ(ps.p.messages.size(), 1);
    EXPECT_TRUE(ps.p.messages[0].startsWith("Error in running the script")) << ps.p.messages[0].toStdString();
    EXPECT_EQ(stored(), "");
}

// A long run shows its time in a dialog whose Cancel stops it at once.
TEST_F(Run, ALongRunShowsItsTimeAndCancelStopsIt) {
    // With a 60-second bound, only Cancel can end the run inside the 10-second check. The single
    // shot fires during run() after 1.2 s, finds the visible application-modal progress dialog,
    // records its label and clicks its button. If no such dialog exists, the label stays empty and
    // the checks fail.
    state.scriptTimeoutSeconds = 60;
    useProcedure("Do\nLoop\nEMRATE = 1");
    QString shown;
    QTimer::singleShot(1200, [&] {
        QProgressDialog* dlg = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<QProgressDialog*>(w); p && p->isVisible()) dlg = p;
        if (!dlg || dlg->windowModality() != Qt::ApplicationModal) return;
        shown = dlg->labelText();
        if (auto* b = dlg->findChild<QPushButton*>()) b->click();
    });
    QElapsedTimer t;
    t.start();
    run();
    EXPECT_LT(t.elapsed(), 10000);
    EXPECT_TRUE(shown.startsWith("Running the procedure of stream 1: ")) << shown.toStdString();
    ASSERT_EQ(ps.p.messages.size(), 1);
    EXPECT_TRUE(ps.p.messages[0].startsWith("The run was cancelled")) << ps.p.messages[0].toStdString();
    EXPECT_EQ(stored(), "");
}

TEST_F(Run, WithoutAMonthTheRateIsShownButNotStored) {
    useProcedure("EMRATE = 2");
    // With no month there is no period to store against: the rate is shown and no message appears.
    state.selectedMonth.clear();
    run();
    EXPECT_EQ(plant->streamsPage()->ui->edemrate->text(), "     2.000000000");
    EXPECT_EQ(stored(), "");
    EXPECT_TRUE(ps.p.all.isEmpty()) << ps.p.all.join("|").toStdString();
}

// No production for the period: the permitted rate stands in for Activity, and the result
// says so.
TEST_F(Run, MissingProductionIsNamedWithTheResult) {
    exec("delete from prsrchist");
    plant->showPage(qv::Tplant::Sources);
    plant->showPage(qv::Tplant::Streams);
    // With no production row, Activity is the permitted 2000, so 2000 / 1000 = 2. The pages are
    // reshown first so the stream reloads without production.
    useProcedure("x = 1\nEMRATE = Activity / 1000");
    run();
    EXPECT_EQ(plant->streamsPage()->ui->edemrate->text(), "     2.000000000");
    EXPECT_EQ(ps.p.all, QStringList({"No production for 2024-01: the permitted rate 2000 was used as Activity"}));
}
