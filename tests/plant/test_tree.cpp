/*
 * Tests the three-level process tree of the plant window: department, then operation, then
 * process, sorted by name. Only processes active on filterDate are shown, where a process ending
 * on that date is out and one starting on it is in. The tests also check that picking a process
 * sets the current process, shows it in bold and filters the process query, and that rebuilding
 * keeps or clears that pick.
 */
#include <QTreeWidget>

#include "plant/tplant.h"
#include "reports/calcsnapshot.h"
#include "runbase_fixture.h"
#include "ui_tplant.h"

namespace {

// The seven processes cover open-ended ones, one ending on 2024-01-31, one starting on it and one
// spanning 2023-01-01 to 2024-02-01. The name O'Neil checks quote handling.
struct Tree : RunbaseFixture {
    std::unique_ptr<qv::CalcSnapshot> snap;
    std::unique_ptr<qv::Tplant> plant;
    void SetUp() override {
        openRunbase(false);
        exec("insert into plant (plant, period) values ('F', 1); insert into prtype values ('CV','x');"
             "insert into process (record, process, operation, department, proctype, plant, pstart, pend) values "
             "(1,'P1','X','A','CV','F',NULL,NULL), (2,'P2','X','A','CV','F',NULL,NULL),"
             "(3,'P3','Y','A','CV','F',NULL,NULL), (4,'P4','X','B','CV','F',NULL,NULL),"
             "(5,'ENDED','X','A','CV','F',NULL,'2024-01-31'), (6,'LATER','X','A','CV','F','2024-01-31',NULL),"
             "(7,'O''Neil','X','A','CV','F','2023-01-01','2024-02-01')");
        snap = std::make_unique<qv::CalcSnapshot>(*rb, state);
        plant = std::make_unique<qv::Tplant>(state, *rb, *snap);
        state.filterDate = "2024-01-31";
    }
    // "A(X(P1,P2),Y(P3))" style rendering of the tree
    static QString render(QTreeWidgetItem* n) {
        // Renders a node as its text followed by its children in parentheses, recursively. For
        // example department A with operations X and Y gives "A(X(P1,P2),Y(P3))".
        QString s = n->text(0);
        if (n->childCount()) {
            QStringList kids;
            for (int i = 0; i < n->childCount(); ++i) kids << render(n->child(i));
            s += "(" + kids.join(",") + ")";
        }
        return s;
    }
    // The top-level nodes are joined with single spaces.
    QString render() {
        QStringList top;
        for (int i = 0; i < plant->ui->tvprocess->topLevelItemCount(); ++i)
            top << render(plant->ui->tvprocess->topLevelItem(i));
        return top.join(" ");
    }
    // Returns the first node anywhere in the tree whose text matches exactly, or null when none
    // does.
    QTreeWidgetItem* find(const QString& text) {
        auto l = plant->ui->tvprocess->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return l.isEmpty() ? nullptr : l[0];
    }
};

}  // namespace

// On 2024-01-31 ENDED and LATER are out and five processes remain. O'Neil sorts before P1.
TEST_F(Tree, ThreeLevelsSortedAndFilteredByActivePeriod) {
    ASSERT_TRUE(plant->BuildProcessTree());
    // ENDED ends on the period end (not after it); LATER starts on it (not before it)
    EXPECT_EQ(render(), "A(X(O'Neil,P1,P2),Y(P3)) B(X(P4))");
    EXPECT_EQ(rb->tquery->rowCount(), 5);
    EXPECT_FALSE(rb->process->isOpen());  // nothing picked: the pages show nothing

    // On 2024-03-31 O'Neil has ended on 2024-02-01 and LATER has started, so LATER takes its
    // place.
    state.filterDate = "2024-03-31";
    ASSERT_TRUE(plant->BuildProcessTree());
    EXPECT_EQ(render(), "A(X(LATER,P1,P2),Y(P3)) B(X(P4))");
    EXPECT_TRUE(ps.p.all.isEmpty());
}

TEST_F(Tree, PickingAProcessShowsItInBoldAndFiltersTheProcessRecord) {
    ASSERT_TRUE(plant->BuildProcessTree());
    QTreeWidgetItem* p3 = find("P3");
    ASSERT_NE(p3, nullptr);
    plant->ui->tvprocess->setCurrentItem(p3);
    EXPECT_EQ(plant->state().currentProcess, 3);
    EXPECT_TRUE(p3->font(0).bold());
    EXPECT_EQ(rb->process->rowCount(), 1);
    EXPECT_EQ(rb->process->asString("PROCESS"), "P3");

    // a department node changes nothing; moving on un-bolds the old node
    plant->ui->tvprocess->setCurrentItem(find("B"));
    EXPECT_EQ(plant->state().currentProcess, 3);
    EXPECT_FALSE(p3->font(0).bold());
    EXPECT_EQ(rb->process->asString("PROCESS"), "P3");
}

// A rebuild keeps the picked node current while its process is still active. Once the process
// drops out, nothing is current and currentProcess is 0.
TEST_F(Tree, PickedProcessStaysPickedWhenStillActive) {
    ASSERT_TRUE(plant->BuildProcessTree());
    plant->ui->tvprocess->setCurrentItem(find("O'Neil"));
    ASSERT_TRUE(plant->BuildProcessTree());
    ASSERT_NE(plant->ui->tvprocess->currentItem(), nullptr);
    EXPECT_EQ(plant->ui->tvprocess->currentItem()->text(0), "O'Neil");
    EXPECT_EQ(plant->state().currentProcess, 7);
    state.filterDate = "2024-03-31";  // O'Neil has ended by then
    ASSERT_TRUE(plant->BuildProcessTree());
    EXPECT_EQ(plant->ui->tvprocess->currentItem(), nullptr);
    EXPECT_EQ(plant->state().currentProcess, 0);
}

// Every process has ended, so the tree is empty. A click on it then opens nothing and raises no
// message.
TEST_F(Tree, EmptyPeriodGivesEmptyTree) {
    exec("update process set pend = '2000-01-01'");
    ASSERT_TRUE(plant->BuildProcessTree());
    EXPECT_EQ(plant->ui->tvprocess->topLevelItemCount(), 0);
    plant->tvprocessClick();
    EXPECT_FALSE(rb->process->isOpen());
    EXPECT_TRUE(ps.p.all.isEmpty());
}
