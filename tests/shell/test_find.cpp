// The find dialogs: lists from the data sets' current rows, and the plant window moved to
// the process, source or stream found.
#include <QComboBox>
#include <QTreeWidget>

#include "db/folders.h"
#include "db/schema.h"
#include "plant/sourcespage.h"
#include "plant/streamspage.h"
#include "shell/tfindfrm.h"
#include "shell_fixture.h"
#include "ui_sourcespage.h"
#include "ui_streamspage.h"
#include "ui_tfindfrm.h"
#include "ui_tmainfrm.h"
#include "ui_tplant.h"

namespace {

struct Find : ShellFixture {
    void SetUp() override {
        ShellFixture::SetUp();
        qv::MakeFolder(dbDir());
        qv::sql::Connection c;
        ASSERT_TRUE(c.open(dbDir() + "/f.s3db"));
        ASSERT_TRUE(c.execScript(qv::CreateSchemaScript()));
        ASSERT_TRUE(c.execScript(
            "insert into plant (plant, period) values ('F', 1); insert into prtype values ('CV','x');"
            "insert into unitlist values ('t');"
            "insert into process (record, process, operation, department, proctype, plant) values "
            "(1,'P1','X','A','CV','F'), (2,'P2','X','A','CV','F'), (3,'B','Y','B','CV','F');"
            "insert into prsource (srecord, record, source, units) values (10, 1, 'S10', 't'), (11, 2, 'S11', 't'),"
            "(12, 2, 'S12', 't');"
            "insert into prsrchist (srecord, pinterval, period) values (10, 1, '2024-01-31');"
            "insert into emisspt (recmedid, recmedtp) values ('E', 'AS');"
            "insert into premiss (detrecord, srecord, component, recmedtp, recmedid) values (7, 12, 'VOC', 'AS', 'E'),"
            "(8, 12, 'PART', 'AS', 'E');"));
        writeIni("[PREFERENCES]\nDATABASEDIR=" + dbDir() + "\n[LASTUSED]\nDATABASE=f\n");
        start();
        mf->LogintoDatabase1Click();
        ASSERT_EQ(mf->ui->edselected_facility->text(), "f");
    }
    // Opens the dialog through its menu command, types and presses Find.
    template <typename Dialog>
    void find(void (qv::Tmainfrm::*command)(), const QString& text, QStringList* listed = nullptr) {
        qvtest::ModalDriver d;
        d.then([=](QWidget* w) {
            auto* dlg = qobject_cast<Dialog*>(w);
            ASSERT_NE(dlg, nullptr);
            if (listed)
                for (int i = 0; i < dlg->ui->cbname->count(); ++i) *listed << dlg->ui->cbname->itemText(i);
            dlg->ui->cbname->setEditText(text);
            dlg->btfindClick();
            if (dlg->isVisible()) dlg->btcancelClick();
        });
        (mf.get()->*command)();
    }
    QString current() { return plant->ui->tvprocess->currentItem() ? plant->ui->tvprocess->currentItem()->text(0) : ""; }
};

}  // namespace

TEST_F(Find, ProcessByNameDepartmentFirstAndUnknownNamesQuietly) {
    QStringList listed;
    find<qv::Tfindfrm>(&qv::Tmainfrm::FindProcess1Click, "P2", &listed);
    EXPECT_EQ(listed, QStringList({"B", "P1", "P2"}));
    EXPECT_EQ(current(), "P2");
    EXPECT_EQ(plant->state().currentProcess, 2);
    find<qv::Tfindfrm>(&qv::Tmainfrm::FindProcess1Click, "NOPE");
    EXPECT_EQ(current(), "P2");
    // "B" names a department and a process: the department node comes first in tree order
    find<qv::Tfindfrm>(&qv::Tmainfrm::FindProcess1Click, "B");
    EXPECT_EQ(current(), "B");
    EXPECT_EQ(plant->ui->tvprocess->currentItem()->parent(), nullptr);
    find<qv::Tfindfrm>(&qv::Tmainfrm::FindProcess1Click, "");
    EXPECT_EQ(ps.p.messages, QStringList({"Select or enter a process name"}));
}

TEST_F(Find, SourceAndStreamByNumber) {
    find<qv::Tfindsfrm>(&qv::Tmainfrm::FindSource1Click, "12");
    EXPECT_EQ(current(), "P2");
    EXPECT_EQ(plant->ui->Processdata->currentIndex(), int(qv::Tplant::Sources));
    EXPECT_EQ(plant->state().currentSource, 12);
    EXPECT_EQ(plant->sourcesPage()->ui->edsrecord->text(), "12");
    find<qv::Tfinddfrm>(&qv::Tmainfrm::Findstream1Click, "8");
    EXPECT_EQ(plant->ui->Processdata->currentIndex(), int(qv::Tplant::Streams));
    EXPECT_EQ(plant->state().currentStream, 8);
    EXPECT_EQ(plant->streamsPage()->ui->eddetrecord->text(), "8");
    ps.p.clear();
    find<qv::Tfindsfrm>(&qv::Tmainfrm::FindSource1Click, "99");
    find<qv::Tfinddfrm>(&qv::Tmainfrm::Findstream1Click, "");
    EXPECT_EQ(ps.p.messages, QStringList({"Could not find a matching process", "Select or enter a stream number"}));
}

// By name as well: a source's name, a stream's "component->point", any letter case; the
// list offers number and name; a name that several share asks for the number.
TEST_F(Find, SourceAndStreamByName) {
    QStringList listed;
    find<qv::Tfindsfrm>(&qv::Tmainfrm::FindSource1Click, "s12", &listed);
    EXPECT_TRUE(listed.contains("12 - S12")) << listed.join('|').toStdString();
    EXPECT_EQ(plant->state().currentSource, 12);
    find<qv::Tfindsfrm>(&qv::Tmainfrm::FindSource1Click, "10 - S10");
    EXPECT_EQ(current(), "P1");
    EXPECT_EQ(plant->state().currentSource, 10);
    listed.clear();
    find<qv::Tfinddfrm>(&qv::Tmainfrm::Findstream1Click, "part->e", &listed);
    EXPECT_TRUE(listed.contains("8 - PART->E")) << listed.join('|').toStdString();
    EXPECT_EQ(plant->state().currentStream, 8);
    ASSERT_TRUE(rb->qvrcon().exec("update premiss set component = 'VOC' where detrecord = 8"));
    ps.p.clear();
    find<qv::Tfinddfrm>(&qv::Tmainfrm::Findstream1Click, "VOC->E");
    EXPECT_EQ(ps.p.messages, QStringList({"2 streams are named VOC->E (7, 8): pick one by its number"}));
}

// Every command of the main window is there to use, apart from the two history reports.
TEST_F(Find, EveryCommandIsEnabledButTheTwoHistoryReports) {
    QStringList disabled;
    for (QAction* a : mf->findChildren<QAction*>())
        if (!a->isEnabled() && !a->text().isEmpty()) disabled << a->text();
    disabled.sort();
    EXPECT_EQ(disabled, QStringList({"Emiss Factor History", "Production History"}));
}
