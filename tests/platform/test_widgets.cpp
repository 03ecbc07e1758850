#include <gtest/gtest.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>

#include "platform/dataset/dataset.h"
#include "platform/sql/connection.h"
#include "platform/widgets/comboutil.h"
#include "platform/widgets/navigator.h"

using qv::Navigator;

namespace {

// The buttons in the order the layout shows them, by objectName.
QStringList shownNames(const Navigator& nav) {
    QStringList names;
    for (int i = 0; i < nav.layout()->count(); ++i)
        if (auto* b = qobject_cast<QToolButton*>(nav.layout()->itemAt(i)->widget())) names << b->objectName();
    return names;
}

}  // namespace

// Windows and tests find the buttons by these names: the plant's numbered six, and a chosen
// set named by kind in the order given.
TEST(NavigatorTest, ButtonNamesOrderAndTips) {
    Navigator plant;
    EXPECT_EQ(shownNames(plant), QStringList({"nav0", "nav1", "nav2", "nav3", "nav4", "nav5"}));
    EXPECT_EQ(plant.button(Navigator::Edit), nullptr);
    EXPECT_FALSE(plant.button(Navigator::First)->isEnabled());  // no rows yet
    EXPECT_TRUE(plant.button(Navigator::Insert)->isEnabled());

    Navigator nav;
    nav.setButtons({Navigator::Last, Navigator::Delete, Navigator::Edit, Navigator::Post, Navigator::Refresh});
    EXPECT_EQ(shownNames(nav), QStringList({"navLast", "navDelete", "navEdit", "navPost", "navRefresh"}));
    EXPECT_EQ(nav.findChildren<QToolButton*>().size(), 5);  // the first six are gone
    EXPECT_EQ(nav.button(Navigator::First), nullptr);
    const struct {
        Navigator::Button kind;
        const char* tip;
    } tips[] = {{Navigator::Last, "Last record"},
                {Navigator::Delete, "Delete record"},
                {Navigator::Edit, "Edit record"},
                {Navigator::Post, "Post edit"},
                {Navigator::Refresh, "Refresh data"}};
    for (const auto& t : tips) {
        EXPECT_EQ(nav.button(t.kind)->toolTip(), t.tip);
        EXPECT_TRUE(nav.button(t.kind)->isEnabled()) << t.tip;  // the owner decides without a data set
    }
}

// Without a data set a press only tells the owner; beforeAction can still stop it.
TEST(NavigatorTest, WithoutDataSetTheOwnerActs) {
    Navigator nav;
    nav.setButtons({Navigator::First, Navigator::Post});
    QSignalSpy clicked(&nav, &Navigator::clicked);
    nav.button(Navigator::Post)->click();
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(clicked[0][0].value<Navigator::Button>(), Navigator::Post);

    QObject::connect(&nav, &Navigator::beforeAction, [](Navigator::Button b, bool* abort) { *abort = b == Navigator::First; });
    nav.click(Navigator::First);
    nav.click(Navigator::Post);
    EXPECT_EQ(clicked.size(), 2);
}

// Edit, post and refresh act on the data set as the moves do; the row buttons follow its rows.
TEST(NavigatorTest, EditPostRefreshOnDataSet) {
    QTemporaryDir dir;
    qv::sql::Connection db;
    ASSERT_TRUE(db.open(dir.filePath("t.s3db")));
    ASSERT_TRUE(db.execScript("create table t (ID INTEGER PRIMARY KEY, NAME TEXT); insert into t values (1,'a'), (2,'b');"));
    qv::DataSet ds(db);
    ds.setSql("select id, name from t order by id");

    Navigator nav;
    nav.setButtons({Navigator::Last, Navigator::Edit, Navigator::Post, Navigator::Refresh});
    nav.setDataSet(&ds);
    EXPECT_FALSE(nav.button(Navigator::Edit)->isEnabled());  // closed: no rows
    EXPECT_TRUE(nav.button(Navigator::Refresh)->isEnabled());
    ASSERT_TRUE(ds.open());
    EXPECT_TRUE(nav.button(Navigator::Edit)->isEnabled());

    nav.click(Navigator::Last);
    nav.click(Navigator::Edit);
    EXPECT_EQ(ds.state(), qv::DataSet::Edit);
    ASSERT_TRUE(ds.setValue("NAME", "z"));
    nav.click(Navigator::Post);
    EXPECT_EQ(ds.state(), qv::DataSet::Browse);
    qv::sql::Rows r;
    ASSERT_TRUE(db.query("select name from t where id = 2", {}, r));
    EXPECT_EQ(r.rows[0][0].toString(), "z");

    ASSERT_TRUE(db.exec("insert into t values (3,'c')", {}));
    nav.click(Navigator::Refresh);
    EXPECT_EQ(ds.rowCount(), 3);
    EXPECT_EQ(ds.row(), 1);  // kept by key
}

// A refill keeps what was typed; showing a text selects its item, or none.
TEST(ComboUtilTest, RefillKeepsTextAndShowSelectsMatch) {
    QComboBox box;
    box.setEditable(true);
    box.addItems({"A", "B"});
    box.setEditText("typed");
    QSignalSpy changed(&box, &QComboBox::currentTextChanged);
    qv::RefillCombo(&box, {"B", "C", "typed"});
    EXPECT_EQ(box.count(), 3);
    EXPECT_EQ(box.currentIndex(), 2);
    EXPECT_EQ(box.currentText(), "typed");
    qv::ShowComboText(&box, "b");  // case counts
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_EQ(box.currentText(), "b");
    EXPECT_TRUE(changed.isEmpty());
}
