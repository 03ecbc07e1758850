/*
 * Tests the Streams, Emission Points and Contaminants pages of the plant window against a small
 * database: one process P1 with source S1, and streams 1 and 2 through point ST1, where stream 1
 * has versions starting 2019-01-01 and 2019-06-01. Each test picks a period, opens a stream by
 * picking P1, showing Sources then Streams and clicking the stream's row, then drives widgets and
 * handlers directly. It then checks both the widgets and the rows left in prochist, premiss,
 * premhist and emisspt. The tests show which version is in force for a month, when a save rewrites
 * a version or adds one, and which inputs are refused with which message.
 */
#include <QListWidget>
#include <QPushButton>

#include "calc/windows/codeeditor.h"
#include "plant/tnewepfrm.h"
#include "plant/tnewmfrm.h"
#include "plant_fixture.h"
#include "plant/contaminantspage.h"
#include "ui_contaminantspage.h"
#include "plant/emissionpointspage.h"
#include "ui_emissionpointspage.h"
#include "plant/streamspage.h"
#include "ui_streamspage.h"
#include "ui_tnewepfrm.h"
#include "ui_tnewmfrm.h"

namespace {

// One source with two streams through ST1; stream 1 has versions from 2019-01 and 2019-06.
struct Streams : PlantFixture {
    // The point 'ST%' checks that wildcards are taken literally, and W1 has type WA so it stays
    // out of the AS lists. Profile 2 holds two species so contributions have to be summed. The
    // June text starts with blanks and a quote and uses CR LF, to test trimming for display and
    // line-end comparison.
    void SetUp() override {
        PlantFixture::SetUp();
        exec("insert into process (record, process, operation, department, proctype, plant) values "
             "(1,'P1','OP','DEPT','CV','FAC');"
             "insert into prsource (srecord, record, source, units, permitoper, weeksperprd, daysperwk, hrsperday) "
             "values (1, 1, 'S1', 'tonnes', 100, 4, 7, 24);"
             "insert into emisspt (recmedid, recmedtp) values ('ST1', 'AS'), ('ST%', 'AS'), ('STX', 'AS'), ('W1', 'WA');"
             "insert into cheml (species_id) values ('Lead'), ('Toluene');"
             "insert into relcompc (specno, component, compid, species_id, cas, mass_fract) values "
             "('    1', 'PART', 'PARTA', 'Lead', '7439', 0.5), ('    2', 'VOC', 'VOCA', 'Lead', '7439', 0.25),"
             "('    2', 'VOC', 'VOCA', 'Toluene', '108', 0.75), ('    3', 'VOC', 'VOCB', 'Toluene', '108', 1);"
             "insert into premiss (detrecord, srecord, specno, component, recmedtp, recmedid) values "
             "(1, 1, '    1', 'PART', 'AS', 'ST1'), (2, 1, '    2', 'VOC', 'AS', 'ST1');"
             "insert into prochist (detrecord, pinterval, startdate, specno, proced, emethod, dquality) values "
             "(1, 1, '2019-01-01', '    1', 'EMRATE = 1', 'EF', 'DOC'),"
             "(1, 1, '2019-06-01', '    1', '  '' June' || char(13) || char(10) || 'EMRATE = 2', 'MB', 'CON'),"
             "(2, 1, '2019-01-01', '    2', 'EMRATE = 3', 'EF', 'DOC');");
    }
    // After the selection the latest month is always set to 2019-06, whatever period was picked,
    // so every test shares the same latest month.
    void period(const char* year, const char* month) {
        selectPeriod(year, month);
        state.latestYear = "2019";
        state.latestMonth = "06";
    }
    // Sources is shown before Streams so the source of P1 is current. The row for d is then
    // located and clicked as a user would. A failed ASSERT here only leaves the helper, so the
    // test itself goes on.
    void openStream(qlonglong d) {
        pick("P1");
        plant->showPage(qv::Tplant::Sources);
        plant->showPage(qv::Tplant::Streams);
        ASSERT_TRUE(rb->tqueryd->locate("DETRECORD", d));
        plant->streamsPage()->dbgstreamCellClick();
        ASSERT_EQ(plant->state().currentStream, d);
    }
    // The editor lines are joined with CR LF so the result compares directly with the text as it
    // is stored.
    QString editorText() { return plant->streamsPage()->ui->mem_proced->lines().join("\r\n"); }
    // Each prochist row of a stream is one version, so the count is the number of versions.
    int versions(qlonglong d) { return scalar("select count(*) from prochist where detrecord = ?", {d}).toInt(); }
};

}  // namespace

// For each period the version in force is the latest one starting on or before it. In 2018-12 no
// version has started yet, so all three fields are empty. March and May get the January version,
// and June gets the June version.
TEST_F(Streams, VersionInForceFollowsThePeriodEnd) {
    struct Case {
        const char *year, *month;
        const char *start, *text, *method;
    } cases[] = {
        {"2018", "12", "", "", ""},
        {"2019", "3", "2019-01-01", "EMRATE = 1", "EF"},
        {"2019", "5", "2019-01-01", "EMRATE = 1", "EF"},
        {"2019", "6", "2019-06-01", "' June\r\nEMRATE = 2", "MB"},  // first line trimmed for display
    };
    for (const Case& c : cases) {
        period(c.year, c.month);
        openStream(1);
        // Streaming the month into the assertion names the failing case in the output.
        EXPECT_EQ(plant->state().versionStartDate, c.start) << c.month;
        EXPECT_EQ(editorText(), c.text) << c.month;
        EXPECT_EQ(plant->streamsPage()->ui->cbemethod->currentText(), c.method) << c.month;
    }
    // reading never changed what is stored
    EXPECT_EQ(scalar("select proced from prochist where startdate = '2019-06-01'").toString(), "  ' June\r\nEMRATE = 2");
}

// A stream or period without a stored rate shows empty figures, not those shown before.
TEST_F(Streams, NoRateForTheStreamAndPeriodEmptiesTheFigures) {
    // The only rate stored is for stream 2 in the month ending 2019-06-30.
    exec("insert into premhist (detrecord, pinterval, period, emrate) values (2, 1, '2019-06-30', 0.75)");
    period("2019", "6");
    openStream(2);
    auto* page = plant->streamsPage();
    // The rate is shown right-aligned in 16 characters with 9 decimals.
    EXPECT_EQ(page->ui->edemrate->text(), "     0.750000000");
    EXPECT_FALSE(page->ui->edpermann->text().isEmpty());
    ASSERT_TRUE(rb->tqueryd->locate("DETRECORD", 1));
    page->dbgstreamCellClick();  // another stream, no rate
    EXPECT_EQ(page->ui->edemrate->text(), "");
    EXPECT_EQ(page->ui->edpermann->text(), "");
    EXPECT_EQ(page->ui->edcurann->text(), "");
    // In May stream 2 has no premhist row, so the figures shown for June must be cleared.
    period("2019", "5");
    openStream(2);  // the same stream, a period without its rate
    EXPECT_EQ(page->ui->edemrate->text(), "");
    EXPECT_EQ(page->ui->edcurann->text(), "");
}

// Straight from the tree to Streams: the streams of the process the tree shows.
TEST_F(Streams, PickingAProcessShowsItsStreamsWithoutVisitingSources) {
    // P2 has two sources, and only its first, S2, has a stream (number 3).
    exec("insert into process (record, process, operation, department, proctype, plant) values "
         "(2,'P2','OP','DEPT','CV','FAC');"
         "insert into prsource (srecord, record, source, units) values (2, 2, 'S2', 'tonnes'), (3, 2, 'S3', 'tonnes');"
         "insert into premiss (detrecord, srecord, specno, component, recmedtp, recmedid) values "
         "(3, 2, '    3', 'VOC', 'AS', 'ST1');"
         "insert into prochist (detrecord, pinterval, startdate, specno, proced) values "
         "(3, 1, '2019-01-01', '    3', 'EMRATE = 9');");
    period("2019", "6");
    // A stream of P1 is opened first, so a source and a stream of another process are current when
    // P2 is picked.
    openStream(2);
    pick("P2");
    // Streams is shown without passing through Sources. It must still move to P2's first source
    // and to the one stream of that source.
    plant->showPage(qv::Tplant::Streams);
    EXPECT_EQ(plant->state().currentSource, 2);
    EXPECT_EQ(plant->streamsPage()->ui->edsource2->text(), "S2");
    ASSERT_EQ(rb->tqueryd->rowCount(), 1);
    EXPECT_EQ(plant->state().currentStream, 3);
    EXPECT_EQ(editorText(), "EMRATE = 9");
    // back to P1 by the tree: its first source again
    pick("P1");
    plant->showPage(qv::Tplant::Streams);
    EXPECT_EQ(plant->state().currentSource, 1);
    EXPECT_EQ(rb->tqueryd->rowCount(), 2);
}

// Missing units are said once per source and period, naming the source.
TEST_F(Streams, MissingUnitsAreSaidOncePerSourceAndPeriod) {
    // With no units on any source, every stream of S1 lacks them.
    exec("update prsource set units = null");
    period("2019", "6");
    openStream(1);
    ASSERT_TRUE(rb->tqueryd->locate("DETRECORD", 2));
    plant->streamsPage()->dbgstreamCellClick();
    ASSERT_TRUE(rb->tqueryd->locate("DETRECORD", 1));
    plant->streamsPage()->dbgstreamCellClick();
    // Stream 1 was opened, then stream 2 and stream 1 again, all for S1 in June, yet only one
    // message is expected.
    EXPECT_EQ(ps.p.messages,
              QStringList({"The Units are not set for the production rate of source S1: set them on the Sources page"}));
    // A new period counts as new, so opening a stream of the same source in May adds a second
    // message.
    period("2019", "5");
    openStream(2);
    EXPECT_EQ(ps.p.messages.size(), 2);
}

// The saved text mixes double and single quotes so that quoting on the way into the database is
// tested. The editor's LF is stored as CR LF.
TEST_F(Streams, SaveRewritesInTheLatestMonthAndAddsAVersionOtherwise) {
    period("2019", "6");
    openStream(1);
    plant->streamsPage()->ui->mem_proced->setPlainText("x = \"it's\" ' a quote\nEMRATE = x");
    plant->streamsPage()->save_procedureClick();
    EXPECT_EQ(ps.p.messages.last(), "Procedure has been saved");
    EXPECT_EQ(versions(1), 2);
    EXPECT_EQ(scalar("select proced from prochist where startdate = '2019-06-01'").toString(),
              "x = \"it's\" ' a quote\r\nEMRATE = x");
    // A save leaves the editor read-only, so it has to be unlocked before the next edit.
    EXPECT_TRUE(plant->streamsPage()->ui->mem_proced->isReadOnly());

    plant->streamsPage()->ui->mem_proced->setReadOnly(false);
    plant->streamsPage()->ui->mem_proced->setPlainText("EMRATE = 5");
    plant->streamsPage()->save_procedureClick();
    EXPECT_EQ(versions(1), 2);  // same month: the same version again

    // In July the save adds a version starting 2019-07-01. It takes the method MB and the profile
    // '    1' from the June version that was in force.
    period("2019", "7");
    openStream(1);
    plant->streamsPage()->ui->mem_proced->setPlainText("EMRATE = 7");
    plant->streamsPage()->save_procedureClick();
    EXPECT_EQ(versions(1), 3);
    EXPECT_EQ(scalar("select proced || '|' || emethod || '|' || specno from prochist where startdate = '2019-07-01'")
                  .toString(),
              "EMRATE = 7|MB|    1");
}

// In March the January version is in force, so its text is what each case is compared against.
TEST_F(Streams, SaveRefusesUnchangedTextsAndMissingParts) {
    period("2019", "3");
    openStream(1);  // loaded: "EMRATE = 1"
    // A trailing newline and surrounding blanks still count as the same text. An empty text and a
    // last line that does not set EMRATE are refused with their own messages.
    struct Case {
        QString text;
        const char* message;
    } cases[] = {
        {"EMRATE = 1\n", "No change to the current procedure detected"},
        {"  EMRATE = 1  ", "No change to the current procedure detected"},
        {"", "No procedure is defined"},
        {"x = 1", "The last line of the procedure must set the EMRATE equation"},
    };
    for (const Case& c : cases) {
        ps.p.clear();
        plant->streamsPage()->ui->mem_proced->setPlainText(c.text);
        plant->streamsPage()->save_procedureClick();
        EXPECT_EQ(ps.p.messages, QStringList({c.message})) << c.text.toStdString();
    }
    // The text is valid, but a blank method is refused before anything is written, so stream 1
    // keeps its two versions.
    plant->streamsPage()->ui->mem_proced->setPlainText("EMRATE = 9");
    plant->streamsPage()->ui->cbemethod->setEditText("");
    ps.p.clear();
    plant->streamsPage()->save_procedureClick();
    EXPECT_EQ(ps.p.messages, QStringList({"You must first set the Method and Data Quality parameters"}));
    EXPECT_EQ(versions(1), 2);
}

// The stored June text uses CR LF and the editor text uses LF with a trailing newline, yet the two
// compare as unchanged.
TEST_F(Streams, UnchangedTestTreatsCrLfAndLfAlike) {
    period("2019", "6");
    openStream(1);  // loaded with CR LF
    plant->streamsPage()->ui->mem_proced->setPlainText("  ' June\nEMRATE = 2\n");
    plant->streamsPage()->save_procedureClick();
    EXPECT_EQ(ps.p.messages, QStringList({"No change to the current procedure detected"}));
}

// Leaving each combo box writes its value into the version in force for March, the January row.
// The June row keeps MB.
TEST_F(Streams, MethodAndQualityWriteTheVersionInForce) {
    period("2019", "3");
    openStream(1);
    plant->streamsPage()->ui->cbemethod->setEditText("SM");
    plant->streamsPage()->cbemethodExit();
    plant->streamsPage()->ui->cbdquality->setEditText("USEPA B");
    plant->streamsPage()->cbdqualityExit();
    EXPECT_EQ(scalar("select emethod || dquality from prochist where detrecord = 1 and startdate = '2019-01-01'")
                  .toString(),
              "SMUSEPA B");
    EXPECT_EQ(scalar("select emethod from prochist where detrecord = 1 and startdate = '2019-06-01'").toString(), "MB");
}

// In 2018-03 no version has started yet. The method and quality set on the page before the insert
// are the values the new stream's first version gets.
TEST_F(Streams, NewStreamGetsItsFirstVersionInTheSelectedMonth) {
    period("2018", "3");
    openStream(2);
    plant->streamsPage()->ui->cbemethod->setEditText("EF");
    plant->streamsPage()->ui->cbdquality->setEditText("DOC");
    // The callback acts on the modal dialog that the Insert click opens, and it fails unless that
    // dialog is a Tnewmfrm.
    qvtest::ModalDriver d;
    d.then([](QWidget* w) {
        auto* dlg = qobject_cast<qv::Tnewmfrm*>(w);
        ASSERT_NE(dlg, nullptr);
        dlg->FormActivate();
        EXPECT_EQ(dlg->ui->cbcomponent->itemText(0), "PART");
        // The blanks around VOC are expected to be trimmed, since premiss stores plain VOC.
        dlg->ui->cbcomponent->setEditText(" VOC ");
        dlg->ui->cbtype->setEditText("AS");
        dlg->ui->cbemissionpt->setEditText("NEWPT");  // not there yet: accepted
        dlg->btOKClick();
    });
    plant->streamsPage()->ui->navstream->click(qv::Navigator::Insert);
    // The expected list is empty, so the insert must produce no message at all.
    EXPECT_TRUE(ps.p.all.isEmpty()) << ps.p.all.join("|").toStdString();
    EXPECT_EQ(scalar("select component || '|' || specno || '|' || recmedid from premiss where detrecord = 3").toString(),
              "VOC|     |NEWPT");  // no profile named VOC: five blanks
    // The first version starts on the first day of the selected month and has no procedure text
    // yet.
    EXPECT_EQ(scalar("select startdate || '|' || pinterval || '|' || emethod || '|' || dquality || '|' || "
                     "ifnull(proced, 'null') from prochist where detrecord = 3")
                  .toString(),
              "2018-03-01|1|EF|DOC|null");
    EXPECT_EQ(plant->state().currentStream, 3);
    // foreign_keys is still 1 after the insert.
    EXPECT_EQ(scalar("pragma foreign_keys").toInt(), 1);
}

// Answering No to the delete leaves both versions of stream 1. Answering Yes removes those
// versions and the stream's premiss row, and the current stream moves to the one left.
TEST_F(Streams, DeletingAStreamAsksAndTakesItsHistory) {
    period("2019", "3");
    openStream(1);
    ps.p.answer(qv::Answer::No);
    plant->streamsPage()->ui->navstream->click(qv::Navigator::Delete);
    EXPECT_EQ(versions(1), 2);
    ps.p.answer(qv::Answer::Yes);
    plant->streamsPage()->ui->navstream->click(qv::Navigator::Delete);
    EXPECT_EQ(versions(1), 0);
    EXPECT_EQ(scalar("select group_concat(detrecord) from premiss").toString(), "2");
    EXPECT_EQ(plant->state().currentStream, 2);
}

// The list holds only the three AS points ST1, ST% and STX, so W1 (WA) is left out. ST1 is used by
// both streams, so deleting it is refused with a count.
TEST_F(Streams, EmissionPointInUseIsKeptAndWildcardsAreOrdinaryCharacters) {
    period("2019", "3");
    openStream(1);
    plant->showPage(qv::Tplant::EmissionPoints);
    QListWidget* list = plant->emissionPointsPage()->ui->empoint_list;
    ASSERT_EQ(list->count(), 3);  // the AS points
    list->setCurrentRow(list->row(list->findItems("ST1", Qt::MatchExactly).first()));
    ps.p.answer(qv::Answer::Yes);
    plant->emissionPointsPage()->deleteemptClick();
    EXPECT_EQ(ps.p.messages.value(0), "This emission point is referenced by 2 streams. You must change these "
                                      "references before deleting the emission point.");
    // Deleting ST% removes only that row. ST1 and STX remain, so % did not act as a pattern.
    list->setCurrentRow(list->row(list->findItems("ST%", Qt::MatchExactly).first()));
    ps.p.answer(qv::Answer::Yes);
    plant->emissionPointsPage()->deleteemptClick();
    EXPECT_EQ(scalar("select group_concat(recmedid) from (select recmedid from emisspt order by recmedid)").toString(),
              "ST1,STX,W1");
}

TEST_F(Streams, NewPointNamesAreCheckedAndDuplicatesRefused) {
    period("2019", "3");
    openStream(1);
    plant->showPage(qv::Tplant::EmissionPoints);
    // Each call answers one modal dialog, and the point type offered by default is AS. An empty
    // name cancels at once. If OK leaves the dialog open, the name was refused, and cancelling
    // ends the modal loop.
    auto add = [this](const QString& name) {
        qvtest::ModalDriver d;
        d.then([=](QWidget* w) {
            auto* dlg = qobject_cast<qv::Tnewepfrm*>(w);
            ASSERT_NE(dlg, nullptr);
            EXPECT_EQ(dlg->ui->cbemtype2->currentText(), "AS");
            if (name.isEmpty()) return dlg->btcancelClick();
            dlg->ui->edept->setText(name);
            dlg->btOKClick();
            if (dlg->isVisible()) dlg->btcancelClick();
        });
        plant->emissionPointsPage()->addemptClick();
    };
    add("");
    add("STX");
    add(" NEW PT ");
    add(" NEWPT ");
    // The list has one message per call, in call order. " NEWPT " is stored trimmed as NEWPT with
    // type AS.
    EXPECT_EQ(ps.p.messages, QStringList({"You did not specify a valid emission point!",
                                          "The emission point STX already exists. Choose a new unique name.",
                                          "Name cannnot contain blanks or - ", "You did not specify a valid emission point!"}));
    EXPECT_EQ(scalar("select recmedtp from emisspt where recmedid = 'NEWPT'").toString(), "AS");
}

TEST_F(Streams, ContributionSumsSpeciesOfStreamsThroughThePoint) {
    period("2019", "3");
    // rates stored as whole numbers: the arithmetic must still be real
    exec("insert into premhist (detrecord, pinterval, period, emrate) values (1, 1, '2019-03-31', 1), "
         "(2, 1, '2019-03-31', 2)");
    // Both streams run through ST1 in March, with rates 1 and 2 and profiles '    1' and '    2'.
    openStream(1);
    plant->showPage(qv::Tplant::EmissionPoints);
    const qv::DataSet& q = *rb->tqre;
    // There are two rows, one per species. Lead comes from both streams and Toluene from stream 2
    // only.
    ASSERT_EQ(q.rowCount(), 2);
    // 672 hours: Lead = (1*100*0.5 + 2*100*0.25)/672/3.6, Toluene = 2*100*0.75/672/3.6
    ASSERT_TRUE(rb->tqre->locate("SPECIES_ID", "Lead"));
    // The 672 hours are 4 weeks × 7 days × 24 hours from S1. Lead is 1×100×0.5 + 2×100×0.25 = 100,
    // so 100/672/3.6 ≈ 0.041335979, printed as %16.9f.
    EXPECT_EQ(q.asString("emission"), QString::asprintf("%16.9f", 100.0 / 672 / 3.6));
    ASSERT_TRUE(rb->tqre->locate("SPECIES_ID", "Toluene"));
    // Toluene is 2×100×0.75 = 150, so 150/672/3.6 ≈ 0.062003968.
    EXPECT_EQ(q.asString("emission"), QString::asprintf("%16.9f", 150.0 / 672 / 3.6));
    EXPECT_EQ(plant->emissionPointsPage()->ui->stream_emiss->model()->headerData(2, Qt::Horizontal).toString(), "Emission (g/s)");
}

// Stream 2 is VOC, and its version in force for June starts in January with profile VOCA. The VOC
// component offers VOCA and VOCB.
TEST_F(Streams, DoneChangesTheProfileOfTheMonthsVersionOrAddsOne) {
    period("2019", "6");
    openStream(2);  // VOC, version 2019-01 with VOCA
    plant->showPage(qv::Tplant::Contaminants);
    QListWidget* profiles = plant->contaminantsPage()->ui->proflist;
    ASSERT_EQ(profiles->count(), 2);
    EXPECT_EQ(profiles->currentItem()->text(), "VOCA");
    profiles->setCurrentRow(1);  // VOCB
    plant->contaminantsPage()->proflistClick();
    // Answering No to Done keeps the single version.
    ps.p.answer(qv::Answer::No);
    plant->contaminantsPage()->btdoneClick();
    EXPECT_EQ(versions(2), 1);
    ps.p.answer(qv::Answer::Yes);
    // The added June version keeps the text, method and quality of the January version and takes
    // specno '    3'. The Streams page shows the new specno.
    plant->contaminantsPage()->btdoneClick();  // June has no version of its own: one is added with the text in view
    EXPECT_EQ(scalar("select specno || '|' || proced || '|' || emethod || '|' || dquality from prochist "
                     "where detrecord = 2 and startdate = '2019-06-01'")
                  .toString(),
              "    3|EMRATE = 3|EF|DOC");
    EXPECT_EQ(plant->streamsPage()->ui->edspecno->text(), "    3");

    // June now has its own version, so choosing VOCA again rewrites it and the count stays at two.
    profiles->setCurrentRow(0);  // back to VOCA in the same month: that version changes
    plant->contaminantsPage()->proflistClick();
    ps.p.answer(qv::Answer::Yes);
    plant->contaminantsPage()->btdoneClick();
    EXPECT_EQ(versions(2), 2);
    EXPECT_EQ(scalar("select specno from prochist where detrecord = 2 and startdate = '2019-06-01'").toString(), "    2");
}
