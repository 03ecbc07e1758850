#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>

#include "platform/dataset/datasettablemodel.h"
#include "plant/tchemlocfrm.h"
#include "runbase_fixture.h"
#include "ui_tchemlocfrm.h"

namespace {

struct ChemLoc : RunbaseFixture {
    std::unique_ptr<qv::Tchemlocfrm> win;

    void SetUp() override {
        openRunbase(false);
        exec("insert into cheml (species_id, cas) values ('Lead', '7439-92-1'), ('Benzene', '71-43-2'), "
             "('Lead compounds', 'NA - M01'), ('Toluene', '108-88-3'), ('White lead', '1319-46-6');"
             "insert into relcompc (specno, component, compid, species_id, cas, mass_fract) values "
             "('    1', 'VOC', 'V1', 'Toluene', '108-88-3', 0.5);"
             "insert into chemloc (species_id, cas, name) values ('Benzene', '71-43-2', 'benzol');");
        win = std::make_unique<qv::Tchemlocfrm>(*rb, true);
        ASSERT_TRUE(win->opened());
    }
    void TearDown() override { win.reset(); }
    QStringList column(int c) const {
        QStringList l;
        for (int r = 0; r < win->ui->sglist->rowCount(); ++r) l << win->ui->sglist->item(r, c)->text();
        return l;
    }
    QStringList localList() const {
        QStringList l;
        auto* m = win->ui->dbgchemloc->model();
        for (int r = 0; r < m->rowCount(); ++r) l << m->index(r, 0).data().toString();
        return l;
    }
    QString writeFile(const QByteArray& bytes) {
        QFile f(tmp.filePath("list.csv"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    void find(const QString& text) {
        win->ui->edfind->setText(text);  // typing makes row 1 current
    }
};

}  // namespace

TEST(ChemLocNoRunbase, OpeningWithoutALogonOnlySaysSo) {
    qvtest::PromptScope ps;
    qv::AppState state;
    qv::Trunbase rb(state);
    qv::Tchemlocfrm w(rb, false);
    EXPECT_FALSE(w.opened());
    EXPECT_EQ(ps.p.messages, QStringList({"You must be logged on a data base first"}));
    w.btretrieveClick();
    w.btsavetolocClick();
    EXPECT_EQ(ps.p.messages.size(), 1);
}

TEST_F(ChemLoc, OpensWithItsControlsAndTheLocalList) {
    EXPECT_EQ(win->windowTitle(), "Manage Local Chemical List");
    EXPECT_EQ(win->ui->cbtable->currentText(), "");
    EXPECT_EQ(win->ui->cbtable->itemText(0), "CHEML");
    EXPECT_EQ(win->ui->cbtable->itemText(1), "RELCOMPC");
    EXPECT_EQ(win->ui->sglist->horizontalHeaderItem(0)->text(), "SPECIES_ID");
    EXPECT_EQ(win->ui->sglist->horizontalHeaderItem(1)->text(), "CAS");
    QStringList findItems;
    for (QAction* a : win->ui->btfind->menu()->actions()) findItems << a->objectName() + "=" + a->text();
    EXPECT_EQ(findItems, QStringList({"Name1=SPECIES_ID", "CAS1=CAS"}));
    EXPECT_EQ(win->ui->btsavetoloc->text(), "Save Selected to local Chemical List");
    EXPECT_EQ(localList(), QStringList({"Benzene"}));
    EXPECT_TRUE(ps.p.all.isEmpty());
}

TEST_F(ChemLoc, RetrieveListsTheMasterListRelcompcOrAFileWhichWins) {
    win->btretrieveClick();  // no table chosen: the master list
    EXPECT_EQ(column(0), QStringList({"Benzene", "Lead", "Lead compounds", "Toluene", "White lead"}));
    EXPECT_EQ(win->listRow(), 1);

    win->ui->cbtable->setCurrentText("RELCOMPC");
    win->btretrieveClick();
    EXPECT_EQ(column(0), QStringList({"Toluene"}));

    win->ui->edfile->setText(writeFile("\"2,4-D, salts and esters\",94-75-7\r\n"
                                       "one,two,three\r\n"
                                       "Sulphur dioxide \xE9,7446-09-5\r\n"));
    win->btretrieveClick();  // the file, although RELCOMPC is chosen
    EXPECT_EQ(column(0), QStringList({"2,4-D, salts and esters", QStringLiteral("Sulphur dioxide \u00e9")}));
    EXPECT_EQ(column(1), QStringList({"94-75-7", "7446-09-5"}));
    ASSERT_EQ(ps.p.messages.size(), 1);
    EXPECT_TRUE(ps.p.messages[0].endsWith("\nLine 2: 3 fields; a line holds SPECIES_ID,CAS")) << ps.p.messages[0].toStdString();

    ps.p.clear();
    win->ui->edfile->setText(tmp.filePath("gone.csv"));
    win->btretrieveClick();  // unreadable: the grid stays as it was
    EXPECT_EQ(ps.p.messages, QStringList({"Could not read the file " + tmp.filePath("gone.csv") +
                                          ": the file does not exist"}));
    EXPECT_EQ(column(1), QStringList({"94-75-7", "7446-09-5"}));
}

TEST_F(ChemLoc, FindBySpeciesMovesToEachNextMatchAndByCasToTheWholeCell) {
    win->btretrieveClick();  // Benzene, Lead, Lead compounds, Toluene, White lead
    find("LEAD");
    win->Name1Click();
    EXPECT_EQ(win->listRow(), 2);
    win->Name1Click();
    EXPECT_EQ(win->listRow(), 3);
    win->Name1Click();
    EXPECT_EQ(win->listRow(), 5);
    win->Name1Click();  // no further match: the row stays
    EXPECT_EQ(win->listRow(), 5);

    find("ben");  // a match in the first row is found too
    win->Name1Click();
    EXPECT_EQ(win->listRow(), 1);

    find("na - m01");
    win->CAS1Click();
    EXPECT_EQ(win->listRow(), 3);
    find("7439-92");  // part of a cell is no match
    win->CAS1Click();
    EXPECT_EQ(win->listRow(), 1);
    find("");
    win->Name1Click();
    win->CAS1Click();
    EXPECT_TRUE(ps.p.all.isEmpty());
}

TEST_F(ChemLoc, SaveSelectedAddsOnceAndNothingForTheHeaderRow) {
    win->btretrieveClick();
    win->setListRow(2);  // Lead
    win->btsavetolocClick();
    EXPECT_TRUE(ps.p.messages.isEmpty()) << ps.p.messages.join("|").toStdString();
    EXPECT_EQ(localList(), QStringList({"Benzene", "Lead"}));
    EXPECT_EQ(scalar("select cas from chemloc where species_id = 'Lead'").toString(), "7439-92-1");
    EXPECT_EQ(rb->chemloc->asString("SPECIES_ID"), "Lead");  // the grid shows the new row

    win->setListRow(1);  // Benzene is there already
    win->btsavetolocClick();
    EXPECT_EQ(ps.p.messages, QStringList({"This SPECIES_ID is already included in CHEMLOC"}));

    ps.p.clear();
    win->setListRow(0);  // the header row
    win->btsavetolocClick();
    EXPECT_TRUE(ps.p.all.isEmpty());
    EXPECT_EQ(scalar("select count(*) from chemloc").toInt(), 2);

    // a species with a quote and a comma, from a file
    win->ui->edfile->setText(writeFile("\"Xylene's, mixed\",1330-20-7\n"));
    win->btretrieveClick();
    win->btsavetolocClick();
    EXPECT_EQ(scalar("select cas from chemloc where species_id = ?", {"Xylene's, mixed"}).toString(), "1330-20-7");
}

TEST_F(ChemLoc, TheLocalListIsEditedDeletedAndRefreshedInPlace) {
    auto* m = win->ui->dbgchemloc->model();
    ASSERT_TRUE(m->setData(m->index(0, 2), "benzene, pure"));  // NAME, stored at once
    EXPECT_EQ(scalar("select name from chemloc where species_id = 'Benzene'").toString(), "benzene, pure");
    ASSERT_TRUE(m->setData(m->index(0, 1), "71-43-2x"));
    EXPECT_EQ(scalar("select cas from chemloc where species_id = 'Benzene'").toString(), "71-43-2x");

    exec("insert into chemloc (species_id) values ('Toluene')");  // written elsewhere
    win->btrefreshlocClick();
    EXPECT_EQ(localList(), QStringList({"Benzene", "Toluene"}));

    EXPECT_TRUE(win->ui->navchemloc->button(qv::Navigator::Insert)->isHidden());
    rb->chemloc->locate("SPECIES_ID", "Toluene");
    win->ui->navchemloc->click(qv::Navigator::Delete);
    EXPECT_EQ(localList(), QStringList({"Benzene"}));
    EXPECT_EQ(scalar("select count(*) from chemloc").toInt(), 1);
    EXPECT_TRUE(ps.p.all.isEmpty()) << ps.p.all.join("|").toStdString();

    // a renamed key that collides is refused with SQLite's text and stays to be corrected
    exec("insert into chemloc (species_id) values ('Lead')");
    win->btrefreshlocClick();
    EXPECT_FALSE(m->setData(m->index(0, 0), "Lead"));
    ASSERT_EQ(ps.p.messages.size(), 1);
    EXPECT_TRUE(ps.p.messages[0].startsWith("Could not store the change in CHEMLOC: ")) << ps.p.messages[0].toStdString();
    EXPECT_EQ(scalar("select count(*) from chemloc where species_id = 'Benzene'").toInt(), 1);
}
