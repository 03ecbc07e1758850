/*
 * Exercises the plant window's process and source pages through their dialogs, field-exit handlers
 * and navigator buttons, checking what each step writes to the process, prsource and prsrchist
 * tables and which messages it raises. Each test seeds its own rows, picks a process and shows
 * pages in turn, because leaving a page is what stores its fields. withProcessAndSource gives the
 * common start of one process with one current source, and col is shorthand for a scalar query.
 * Message checks depend on ps.p being cleared before each checked step, so that earlier messages
 * are not counted.
 */
#include <QCheckBox>
#include <QPushButton>

#include "plant/tnewpfrm.h"
#include "calc/windows/tnewsfrm.h"
#include "plant_fixture.h"
#include "plant/processpage.h"
#include "ui_processpage.h"
#include "plant/sourcespage.h"
#include "ui_sourcespage.h"
#include "ui_tnewpfrm.h"
#include "ui_tnewsfrm.h"

namespace {

struct Pages : PlantFixture {
    void addSource(const QString& name, const QString& units) {
        qvtest::ModalDriver d;
        d.then([=](QWidget* w) {
            auto* dlg = qobject_cast<qv::Tnewsfrm*>(w);
            ASSERT_NE(dlg, nullptr);
            dlg->ui->edsource->setText(name);
            dlg->ui->cb_units2->setEditText(units);
            dlg->btOKClick();
        });
        plant->sourcesPage()->ui->navsrc->click(qv::Navigator::Insert);
    }
    // Seeds one process and one source and shows Sources. The assertion stops the test here if no
    // source became current, before later steps act on nothing.
    void withProcessAndSource() {
        exec("insert into process (record, process, operation, department, proctype, plant) values "
             "(1,'P1','OP','DEPT','CV','FAC');"
             "insert into prsource (srecord, record, source, units) values (1, 1, 'S1', 'tonnes');");
        pick("P1");
        plant->showPage(qv::Tplant::Sources);
        ASSERT_EQ(plant->state().currentSource, 1);
    }
    QVariant col(const QString& sql) { return scalar(sql); }
};

}  // namespace

// Record 5 is the highest existing record, so new processes are numbered 6 and 7. BuildProcessTree
// runs after the insert so that the tree, and node() later on, include it.
TEST_F(Pages, NewProcessDialogChecksNamesAndNumbersRecords) {
    exec("insert into process (record, process, operation, department, proctype, plant) values "
         "(5,'OLD','OP','DEPT','CV','FAC')");
    plant->BuildProcessTree();
    qv::Tnewpfrm dlg(*rb, *plant, true);
    dlg.FormActivate();
    EXPECT_EQ(dlg.ui->cbtype->itemText(0), "CV:  General process");
    EXPECT_EQ(dlg.ui->cbdepartment->itemText(0), "DEPT");
    // Each case sets all three fields and presses OK once. An empty name with an empty department
    // names the process, so the name is checked before the department. An 11-character name is too
    // long while the 10-character TENCHARS10 passes. A blank is refused in the name but accepted
    // in the department. The same triple added twice makes two rows.
    struct Case {
        const char *dept, *oper, *name;
        const char* message;
    } cases[] = {
        {"D", "O", "ELEVENCHARS", "Select or enter a process name up to 10 characters"},
        {"", "O", "", "Select or enter a process name up to 10 characters"},
        {"", "O", "P", "Select or enter a department name up to 10 characters"},
        {"D", "ELEVENCHARS", "P", "Select or enter an operation name up to 10 characters"},
        {"D", "O", "P 2", "Process name cannot contain blank or - characters"},
        {"D", "O", "P-2", "Process name cannot contain blank or - characters"},
        {"MY DEPT", "O", "TENCHARS10", "Process has been added"},
        {"MY DEPT", "O", "TENCHARS10", "Process has been added"},  // the same triple again
    };
    for (const Case& c : cases) {
        ps.p.clear();
        dlg.ui->cbdepartment->setEditText(c.dept);
        dlg.ui->cboperation->setEditText(c.oper);
        dlg.ui->edprocess->setText(c.name);
        dlg.btOKClick();
        EXPECT_EQ(ps.p.messages, QStringList({c.message})) << c.name;
    }
    const auto rows = db().query("select record, plant, proctype from process where process = 'TENCHARS10' order by record");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.rows[0][0].toInt(), 6);
    EXPECT_EQ(rows.rows[1][0].toInt(), 7);
    EXPECT_EQ(rows.rows[0][1].toString(), "FAC");  // no process in view: the facility's
    EXPECT_EQ(rows.rows[0][2].toString(), "CV");
    EXPECT_NE(node("TENCHARS10"), nullptr);  // the tree shows it
}

// P1 holds a source with one production row. Answering No keeps both processes. Yes removes P1 and
// its prsrchist row, leaves P2, reports the deletion and drops P1 from the tree.
TEST_F(Pages, DeleteProcessAsksAndCascades) {
    exec("insert into process (record, process, operation, department, proctype, plant) values "
         "(1,'P1','OP','DEPT','CV','FAC'), (2,'P2','OP','DEPT','CV','FAC');"
         "insert into prsource (srecord, record, source) values (1, 1, 'S1');"
         "insert into prsrchist (srecord, pinterval, period) values (1, 1, '2024-01-31');");
    pick("P1");
    ps.p.answer(qv::Answer::No);
    plant->DeleteProcess1Click();
    EXPECT_EQ(col("select count(*) from process").toInt(), 2);
    ps.p.answer(qv::Answer::Yes);
    plant->DeleteProcess1Click();
    EXPECT_EQ(col("select group_concat(process) from process").toString(), "P2");
    EXPECT_EQ(col("select count(*) from prsrchist").toInt(), 0);
    EXPECT_EQ(ps.p.messages, QStringList({"Selected process has been deleted"}));
    EXPECT_EQ(node("P1"), nullptr);
}

TEST_F(Pages, ProcessFieldsAreStoredWhenThePageIsLeftAndBadNumbersAreRefused) {
    exec("insert into process (record, process, operation, department, proctype, plant) values "
         "(1,'P1','OP','DEPT','CV','FAC');");
    pick("P1");
    EXPECT_EQ(plant->processPage()->ui->edprocess->text(), "P1");
    // The single quotes in the detail must come back unchanged from the final query.
    type(plant->processPage()->ui->edprocdetail, "a detail with 'quotes'");
    plant->processPage()->ui->cb_proctype->setFocus();
    plant->processPage()->ui->cb_proctype->setEditText("EH: Control Equipemnton Space Heating Process");
    // Exiting the combo cuts the typed description back to the code before the colon, EH.
    plant->processPage()->cb_proctypeExit();
    EXPECT_EQ(plant->processPage()->ui->cb_proctype->currentText(), "EH");
    type(plant->processPage()->ui->edconteff, "ninety");
    plant->processPage()->ui->edprocdetail->setFocus();  // leaving the field refuses the text
    ASSERT_EQ(ps.p.messages.size(), 1);
    EXPECT_EQ(ps.p.messages[0], "\"ninety\" is not a valid value for Control Efficiency. Nothing was stored.");
    type(plant->processPage()->ui->edconteff, "95.5");
    plant->processPage()->ui->edprocdetail->setFocus();
    // Leaving the process page by showing Sources is what stores detail, type and efficiency. The
    // query reads all three at once.
    plant->showPage(qv::Tplant::Sources);
    EXPECT_EQ(col("select detail || '|' || proctype || '|' || coneff from process").toString(),
              "a detail with 'quotes'|EH|95.5");
}

TEST_F(Pages, NewSourceHasOneProductionRowAndCancelCreatesNothing) {
    exec("insert into process (record, process, operation, department, proctype, plant) values "
         "(1,'P1','OP','DEPT','CV','FAC');");
    pick("P1");
    plant->showPage(qv::Tplant::Sources);
    {
        qvtest::ModalDriver d;
        // Cancel in the new-source dialog creates no prsource row.
        d.then([](QWidget* w) { qobject_cast<qv::Tnewsfrm*>(w)->btcancelClick(); });
        plant->sourcesPage()->ui->navsrc->click(qv::Navigator::Insert);
    }
    EXPECT_EQ(col("select count(*) from prsource").toInt(), 0);
    {
        qvtest::ModalDriver d;
        // One modal session takes three OK presses. A blank in the name is refused, then a cleared
        // units selection is refused, and the dialog stays open until the third press succeeds.
        d.then([this](QWidget* w) {
            auto* dlg = qobject_cast<qv::Tnewsfrm*>(w);
            dlg->ui->edsource->setText("BAD NAME");
            dlg->ui->cb_units2->setEditText("tonnes");
            dlg->btOKClick();
            EXPECT_EQ(ps.p.messages, QStringList({"Source Name cannot contain blank or - characters"}));
            dlg->ui->edsource->setText("BOILER1");
            dlg->ui->cb_units2->setCurrentIndex(-1);
            dlg->btOKClick();
            EXPECT_EQ(ps.p.messages.last(), "Select value for the units");
            dlg->ui->cb_units2->setEditText("tonnes");
            dlg->btOKClick();
        });
        plant->sourcesPage()->ui->navsrc->click(qv::Navigator::Insert);
    }
    // The new source gets srecord 1 and exactly one production row for the period, with the
    // source's units and a null production.
    EXPECT_EQ(col("select srecord || source || units from prsource").toString(), "1BOILER1tonnes");
    EXPECT_EQ(col("select count(*) from prsrchist where srecord = 1 and period = '2024-01-31' and units = 'tonnes' "
                  "and production is null").toInt(), 1);
    EXPECT_EQ(plant->state().currentSource, 1);
    EXPECT_EQ(plant->sourcesPage()->ui->edsrecord->text(), "1");
    // leaving the page does not add a second row
    plant->showPage(qv::Tplant::Streams);
    EXPECT_EQ(col("select count(*) from prsrchist").toInt(), 1);
}

// Production and weeks are typed, focus moves, and the page is left, shown and left again. One
// prsrchist row then holds 12.5 and 4, and the days field, never typed, stays null.
TEST_F(Pages, LeavingSourcesCreatesTheMissingProductionRowOnce) {
    withProcessAndSource();
    type(plant->sourcesPage()->ui->ed_curprod, "12.5");
    type(plant->sourcesPage()->ui->ed_curwp, "4");
    plant->sourcesPage()->ui->edsrecord->setFocus();
    plant->showPage(qv::Tplant::ProcessInfo);
    plant->showPage(qv::Tplant::Sources);
    plant->showPage(qv::Tplant::ProcessInfo);
    EXPECT_EQ(col("select count(*) from prsrchist").toInt(), 1);
    EXPECT_EQ(col("select production || '|' || pweeksperprd || '|' || ifnull(pdaysperwk, 'null') from prsrchist")
                  .toString(),
              "12.5|4|null");
    EXPECT_TRUE(ps.p.all.isEmpty()) << ps.p.all.join("|").toStdString();
}

TEST_F(Pages, PermittedHoursChecksAndStoredValues) {
    withProcessAndSource();
    // Here 4 weeks × 7 days × 24 hours = 672 hours, while 5 weeks gives 840, above 744, which is
    // refused even for tonnes. For Hours of Operation the rate must lie within 10% of 672, that is
    // 604.8 to 739.2: 739 and 605 pass, 740 and 604 fail. With no weeks, days or hours the period
    // has 0 hours, so any such rate fails, while for tonnes the blanks are stored as null.
    struct Case {
        const char* units;
        const char *rate, *w, *d, *h, *ptom;
        const char* message;  // empty: stored
        const char* stored;   // permitoper|weeks|days|hours|pktomean after the case
    } cases[] = {
        {"tonnes", "100", "4", "7", "24", "", "", "100|4|7|24|1"},
        {"tonnes", "100", "5", "7", "24", "2",
         "Total hours of operation for period cannot exceed 744 hours. Adjust the hours per day and days per week.",
         "100|4|7|24|1"},
        {"Hours of Operation", "739", "4", "7", "24", "", "", "739|4|7|24|1"},
        {"Hours of Operation", "740", "4", "7", "24", "", "Total hours for period should be within 10% of 672 hours ",
         "739|4|7|24|1"},
        {"Hours of Operation", "605", "4", "7", "24", "1.5", "", "605|4|7|24|1.5"},
        {"Hours of Operation", "604", "4", "7", "24", "", "Total hours for period should be within 10% of 672 hours ",
         "605|4|7|24|1.5"},
        {"Hours of Operation", "10", "", "", "", "", "Total hours for period should be within 10% of 0 hours ",
         "605|4|7|24|1.5"},
        {"tonnes", "7.25", "", "", "", "", "", "7.25|null|null|null|1"},
        {"tonnes", "lots", "", "", "", "", "\"lots\" is not a valid value for Permitted Rate. Nothing was stored.",
         "7.25|null|null|null|1"},
    };
    // Cases run in order on the same source, so a refused case leaves the previous case's stored
    // values in place, which is why its expected row repeats the one before.
    for (const Case& c : cases) {
        ps.p.clear();
        plant->sourcesPage()->ui->cb_units->setEditText(c.units);
        plant->sourcesPage()->ui->ed_perprod->setText(c.rate);
        plant->sourcesPage()->ui->ed_perwp->setText(c.w);
        plant->sourcesPage()->ui->ed_perdw->setText(c.d);
        plant->sourcesPage()->ui->ed_perhd->setText(c.h);
        plant->sourcesPage()->ui->ed_perptom->setText(c.ptom);
        // ed_perprodExit returns true exactly when the case expects no message.
        const bool stored = plant->sourcesPage()->ed_perprodExit();
        EXPECT_EQ(stored, !*c.message) << c.rate;
        EXPECT_EQ(ps.p.messages, *c.message ? QStringList({c.message}) : QStringList()) << c.rate;
        EXPECT_EQ(col("select ifnull(permitoper,'null') || '|' || ifnull(weeksperprd,'null') || '|' || "
                      "ifnull(daysperwk,'null') || '|' || ifnull(hrsperday,'null') || '|' || pktomean from prsource")
                      .toString(),
                  c.stored)
            << c.rate;
    }
}

// At 4 × 7 × 24 = 672 hours, a current production of 800 is more than 10% above and only warns:
// the exit returns true and keeps the text. At 5 weeks, 840 hours exceeds 744 and the exit returns
// false.
TEST_F(Pages, CurrentProductionHoursOnlyWarnButRefuseTooManyHours) {
    withProcessAndSource();
    plant->sourcesPage()->ui->cb_units->setEditText("Hours of Operation");
    plant->sourcesPage()->ui->ed_curwp->setText("4");
    plant->sourcesPage()->ui->ed_curdw->setText("7");
    plant->sourcesPage()->ui->ed_curhd->setText("24");
    plant->sourcesPage()->ui->ed_curprod->setText("800");
    EXPECT_TRUE(plant->sourcesPage()->ed_curprodExit());
    EXPECT_EQ(ps.p.messages, QStringList({"Total hours for period should be within 10% of 672 hours "}));
    EXPECT_EQ(plant->sourcesPage()->ui->ed_curprod->text(), "800");
    ps.p.clear();
    plant->sourcesPage()->ui->ed_curwp->setText("5");
    EXPECT_FALSE(plant->sourcesPage()->ed_curprodExit());
    EXPECT_EQ(ps.p.messages.value(0),
              "Total hours of operation for period cannot exceed 744 hours. Adjust the hours per day and days per week.");
}

// S1 carries a stream, its emission history and a production row. S2 is a second source for the
// page to fall back to.
TEST_F(Pages, DeleteSourceAsksAndRemovesItsDependents) {
    withProcessAndSource();
    exec("insert into prsource (srecord, record, source) values (2, 1, 'S2');"
         "insert into prsrchist (srecord, pinterval, period) values (1, 1, '2024-01-31');"
         "insert into emisspt (recmedid, recmedtp) values ('ST', 'AS');"
         "insert into premiss (detrecord, srecord, component, recmedid) values (1, 1, 'VOC', 'ST');"
         "insert into premhist (detrecord, pinterval, period, emrate) values (1, 1, '2024-01-31', 1);");
    plant->showPage(qv::Tplant::ProcessInfo);
    plant->showPage(qv::Tplant::Sources);
    snap->RebuildFor("2024-01-31");  // the source is in the snapshot too
    ps.p.answer(qv::Answer::No);
    plant->sourcesPage()->ui->navsrc->click(qv::Navigator::Delete);
    EXPECT_EQ(col("select count(*) from prsource").toInt(), 2);
    // No keeps both sources. Yes removes S1 together with every premiss, premhist and prsrchist
    // row, shows no message and makes S2 current.
    ps.p.answer(qv::Answer::Yes);
    plant->sourcesPage()->ui->navsrc->click(qv::Navigator::Delete);
    EXPECT_EQ(col("select group_concat(source) from prsource").toString(), "S2");
    EXPECT_EQ(col("select count(*) from premiss").toInt() + col("select count(*) from premhist").toInt() +
                  col("select count(*) from prsrchist").toInt(),
              0);
    EXPECT_EQ(plant->state().currentSource, 2);
    EXPECT_EQ(ps.p.messages, QStringList());
}

// A refused delete is one message: the page's words with the database's text.
TEST_F(Pages, FailedSourceDeleteShowsOneMessageAndKeepsTheRows) {
    // The trigger aborts any prsource delete. The message joins the page's prefix, the delete's
    // own text and the trigger's text, and the prsrchist row survives as well.
    withProcessAndSource();
    exec("insert into prsrchist (srecord, pinterval, period) values (1, 1, '2024-01-31');"
         "create trigger nodel before delete on prsource begin select raise(abort, 'kept by trigger'); end");
    ps.p.answer(qv::Answer::Yes);
    plant->sourcesPage()->ui->navsrc->click(qv::Navigator::Delete);
    EXPECT_EQ(ps.p.messages,
              QStringList({"Could not delete dependent records: Could not delete from PRSOURCE: kept by trigger"}));
    EXPECT_EQ(col("select count(*) from prsource").toInt(), 1);
    EXPECT_EQ(col("select count(*) from prsrchist").toInt(), 1);
}

TEST_F(Pages, ScenarioTickFollowsTheScenarioBit) {
    withProcessAndSource();
    // The value 5 is binary 101: bits 0 and 2 are set and bit 1 is clear, matching the ticks
    // expected for scenarios 0, 1 and 2. Leaving and reshowing Sources reloads the tick for each
    // new selection.
    exec("update prsource set scenarios = 5");
    for (auto [scenario, ticked] : {std::pair{"0", true}, {"1", false}, {"2", true}}) {
        state.selectedScenario = scenario;
        plant->showPage(qv::Tplant::ProcessInfo);
        plant->showPage(qv::Tplant::Sources);
        EXPECT_EQ(plant->sourcesPage()->ui->cb_scenario_memb->isChecked(), ticked) << scenario;
    }
}

// When the runbase closes (switch, log on elsewhere), what was shown of it goes: the tree,
// every page's fields and the process, source and stream in view.
TEST_F(Pages, ClosingTheRunbaseEmptiesTheTreeAndEveryPage) {
    withProcessAndSource();
    auto* src = plant->sourcesPage();
    ASSERT_FALSE(src->ui->edsrecord->text().isEmpty());
    rb->CloseConnection();
    EXPECT_EQ(plant->ui->tvprocess->topLevelItemCount(), 0);
    EXPECT_EQ(plant->ui->Processdata->currentIndex(), int(qv::Tplant::ProcessInfo));
    EXPECT_EQ(plant->state().currentProcess, 0);
    EXPECT_EQ(plant->state().currentSource, 0);
    EXPECT_EQ(plant->state().currentStream, 0);
    // Every line edit in the window is checked, and any non-empty one is reported by object name
    // and text.
    for (QLineEdit* e : plant->findChildren<QLineEdit*>())
        EXPECT_TRUE(e->text().isEmpty()) << e->objectName().toStdString() << ": " << e->text().toStdString();
    EXPECT_TRUE(ps.p.all.isEmpty()) << ps.p.all.join(" | ").toStdString();
}
