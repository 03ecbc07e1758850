// The Contaminants page: profiles of the stream's component, their species and mass
// balance, through the page's handlers and dialogs.
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include "plant/contaminantspage.h"
#include "plant/streamspage.h"
#include "plant/tnewcaddfrm.h"
#include "plant/tnewpffrm.h"
#include "plant_fixture.h"
#include "ui_contaminantspage.h"
#include "ui_streamspage.h"
#include "ui_tnewcaddfrm.h"
#include "ui_tnewpffrm.h"

namespace {

// The seed is process P1, source S1, stream ST1 and profile PARTA of specno "    1" holding PM
// 0.5, Lead 0.3 and Zinc 0.2. Both premiss rows, detrecords 1 and 2, use that specno. PM is only
// in cheml, and Xylene's carries a doubled quote.
struct Contam : PlantFixture {
    qv::ContaminantsPage* page = nullptr;
    void SetUp() override {
        PlantFixture::SetUp();
        exec("insert into process (record, process, operation, department, proctype, plant) values "
             "(1,'P1','OP','DEPT','CV','FAC');"
             "insert into prsource (srecord, record, source, units) values (1, 1, 'S1', 'tonnes');"
             "insert into emisspt (recmedid, recmedtp) values ('ST1', 'AS');"
             "insert into cheml (species_id, cas) values ('Lead', '7439-92-1'), ('Zinc', '7440-66-6'), "
             "('PM', NULL), ('Xylene''s', '1330-20-7');"
             "insert into chemloc (species_id, cas) values ('Lead', '7439-92-1'), ('Zinc', '7440-66-6'), "
             "('Xylene''s', '1330-20-7');"
             "insert into relcompc (specno, component, compid, species_id, cas, mass_fract) values "
             "('    1', 'PART', 'PARTA', 'PM', NULL, 0.5), ('    1', 'PART', 'PARTA', 'Lead', '7439-92-1', 0.3),"
             "('    1', 'PART', 'PARTA', 'Zinc', '7440-66-6', 0.2);"
             "insert into premiss (detrecord, srecord, specno, component, recmedtp, recmedid) values "
             "(1, 1, '    1', 'PART', 'AS', 'ST1'), (2, 1, '    1', 'PART', 'AS', 'ST1');"
             "insert into prochist (detrecord, pinterval, startdate, specno, proced, emethod, dquality) values "
             "(1, 1, '2024-01-01', '    1', 'EMRATE = 1', 'EF', 'DOC'), (2, 1, '2024-01-01', '    1', 'EMRATE = 1', 'EF', 'DOC');");
        // Sources and Streams are shown before Contaminants, and the page pointer is taken only
        // once Contaminants is shown.
        pick("P1");
        plant->showPage(qv::Tplant::Sources);
        plant->showPage(qv::Tplant::Streams);
        plant->showPage(qv::Tplant::Contaminants);
        page = plant->contaminantsPage();
    }
    // Finds a profActions menu action by object name. The result is null when no action has that
    // name.
    QAction* action(const char* name) { return page->ui->profActions->menu()->findChild<QAction*>(name); }
    // The callback is registered before btaddprofClick opens the dialog modally. It checks that
    // PART is preset and that Lead is first, then fills the name and chemical and presses OK.
    void newProfile(const QString& name, const QString& chemical) {
        qvtest::ModalDriver d;
        d.then([=](QWidget* w) {
            auto* dlg = qobject_cast<qv::Tnewpffrm*>(w);
            ASSERT_NE(dlg, nullptr);
            EXPECT_EQ(dlg->ui->cbcomp2->currentText(), "PART");
            EXPECT_EQ(dlg->ui->cbsubs1->itemText(0), "Lead");  // the local list by name
            dlg->ui->edprof->setText(name);
            dlg->ui->cbsubs1->setEditText(chemical);
            dlg->btOKClick();
            // A refused entry leaves the dialog open. Cancel closes it so that btaddprofClick
            // returns.
            if (dlg->isVisible()) dlg->btcancelClick();
        });
        page->btaddprofClick();
    }
};

}  // namespace

// The unspecified figure 0.5 is 1 minus Lead 0.3 and Zinc 0.2. The balance test bears this out
// when Lead becomes 0.9.
TEST_F(Contam, PageShowsTheProfileAndItsRest) {
    EXPECT_EQ(page->ui->proflist->count(), 1);
    EXPECT_EQ(page->ui->edprofile->text(), "PARTA");
    EXPECT_EQ(page->ui->edunspec->text(), "     0.500000000");
    EXPECT_TRUE(page->ui->btaddprof->isEnabled());
    EXPECT_TRUE(ps.p.all.isEmpty()) << ps.p.all.join("|").toStdString();
}

// Only the last attempt adds a profile: "NEW PF" fails on its blank and "newpf" on the empty
// chemical. NEWPF then gets specno "    2", padded to five characters like the seed's.
TEST_F(Contam, AddProfileThenItsSpeciesThroughTheDialogs) {
    newProfile("NEW PF", "Lead");
    newProfile("newpf", "");
    newProfile("NEWPF", "Xylene's");
    EXPECT_EQ(ps.p.messages, QStringList({"Profile name cannot contain blank or - characters", "Select an item from list"}));
    ASSERT_EQ(page->ui->proflist->count(), 2);
    EXPECT_EQ(page->ui->proflist->currentItem()->text(), "NEWPF");
    EXPECT_EQ(page->ui->edspecno2->text(), "    2");
    EXPECT_EQ(scalar("select cas from relcompc where compid = 'NEWPF'").toString(), "1330-20-7");
    // the name in other case is taken
    ps.p.clear();
    // partA clashes with PARTA, so the uniqueness check ignores case, while the message repeats
    // the name as typed.
    newProfile("partA", "Lead");
    EXPECT_EQ(ps.p.messages, QStringList({"The profile name partA already exists. Choose a new unique name."}));

    ps.p.clear();
    qvtest::ModalDriver d;
    d.then([](QWidget* w) {
        auto* dlg = qobject_cast<qv::Tnewcaddfrm*>(w);
        ASSERT_NE(dlg, nullptr);
        dlg->ui->rbcas->click();  // by CAS: Xylene's, Lead, Zinc
        EXPECT_EQ(dlg->ui->dbgselchem->item(0, 0)->text(), "Xylene's");
        // In CAS order (1330-20-7, 7439-92-1, 7440-66-6), row 2 is Zinc.
        dlg->ui->dbgselchem->setCurrentCell(2, 0);
        dlg->btOKClick();
    });
    action("AddChemical1")->trigger();
    EXPECT_TRUE(ps.p.all.isEmpty()) << ps.p.all.join("|").toStdString();
    EXPECT_EQ(scalar("select group_concat(species_id) from (select species_id from relcompc where compid = 'NEWPF' "
                     "order by species_id)")
                  .toString(),
              "Xylene's,Zinc");
}

TEST_F(Contam, TypedFractionsAreStoredAndTheBalanceWarns) {
    // Changing Lead from 0.3 to 0.9 makes 0.9 + 0.2 = 1.1, leaving 1 - 1.1 = -0.1 unspecified.
    // setData stores at once, and relcompExit warns.
    const QModelIndex lead = page->ui->relcomp->model()->index(0, 2);  // Lead's MASS_FRACT
    ASSERT_EQ(page->ui->relcomp->model()->index(0, 0).data().toString(), "Lead");
    ASSERT_TRUE(page->ui->relcomp->model()->setData(lead, "0.9"));
    EXPECT_EQ(scalar("select mass_fract from relcompc where species_id = 'Lead'").toDouble(), 0.9);
    page->relcompExit();
    EXPECT_EQ(ps.p.messages, QStringList({"Mass Fractions must add up to 1 or less!"}));
    EXPECT_EQ(page->ui->edunspec->text(), "    -0.100000000");
    // a text that is no number is refused and nothing is stored
    ps.p.clear();
    // A decimal comma is refused: setData returns false with one message.
    EXPECT_FALSE(page->ui->relcomp->model()->setData(lead, "0,5"));
    EXPECT_EQ(ps.p.messages.size(), 1);
    EXPECT_EQ(scalar("select mass_fract from relcompc where species_id = 'Lead'").toDouble(), 0.9);
}

TEST_F(Contam, DeleteRefusedWhileTwoStreamsCarryTheProfile) {
    // Yes is queued beforehand, so the refusal comes from the two premiss rows, not from a
    // declined question.
    ps.p.answer(qv::Answer::Yes);
    page->btdeleteprofClick();
    EXPECT_EQ(ps.p.messages, QStringList({"This profile is referenced by 2 streams. You must change these references "
                                          "before deleting the profile."}));
    EXPECT_EQ(page->ui->proflist->count(), 1);
    // the last species is never deleted; another one is, after the question
    ps.p.clear();
    rb->relcompc->setRow(0);
    ps.p.answer(qv::Answer::Yes);
    action("DeleteChemical1")->trigger();
    EXPECT_EQ(ps.p.questions, QStringList({"Do you want to delete the Lead from list?"}));
    // Lead is removed, so relcompc drops from three rows to two.
    EXPECT_EQ(scalar("select count(*) from relcompc").toInt(), 2);
}
