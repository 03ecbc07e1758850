#include <gtest/gtest.h>

#include <QString>

#include <ostream>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include "platform/dataset/datasettablemodel.h"
#include "platform/dataset/datefield.h"
#include "platform/dataset/fieldbinder.h"

using qv::DataSet;
using qv::DataSetTableModel;
using qv::FieldBinder;

// Readable QStrings in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

class QtApp : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "test_platform_dataset";
        static char* argv[] = {name, nullptr};
        if (!qApp) new QApplication(argc, argv);
    }
};
::testing::Environment* const qtApp = ::testing::AddGlobalTestEnvironment(new QtApp);

// Collects what Qt reports (the model tester reports its findings as warnings).
struct QtMessages {
    static QStringList& list() {
        static QStringList l;
        return l;
    }
    QtMessageHandler old;
    QtMessages() {
        list().clear();
        old = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
            if (type != QtDebugMsg && type != QtInfoMsg) list() << m;
        });
    }
    ~QtMessages() { qInstallMessageHandler(old); }
};

struct WidgetTest : ::testing::Test {
    QTemporaryDir dir;
    qv::sql::Connection db;
    void SetUp() override {
        ASSERT_TRUE(db.open(dir.filePath("t.s3db")));
        ASSERT_TRUE(db.execScript(R"(
create table process (RECORD INTEGER NOT NULL PRIMARY KEY ASC, PROCESS VARCHAR (10) NOT NULL,
  PSTART DATETIME, CONEFF NUMERIC (5, 2));
insert into process values (1,'P1','2019-01-01',12.5), (2,'P2',null,null), (3,'P3',null,0.1);
create table prsource (SRECORD INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, SOURCE VARCHAR (10) NOT NULL,
  UNITS VARCHAR (40), SSTART DATETIME, PERMITOPER NUMERIC (17, 6), WEEKSPERPRD NUMERIC (2, 0),
  NOTE TEXT, SCENARIOS INTEGER);
insert into prsource values (1,'S1','kg','2019-01-01',100.5,4,'n1',1), (2,'S2',null,null,null,null,null,0);
)")) << db.lastError().toStdString();
    }
};

void type(QWidget* w, const QString& text) {
    if (auto* le = qobject_cast<QLineEdit*>(w)) le->selectAll();
    QTest::keyClicks(w, text);
}

void leave(QWidget* w) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(w, &out);
}

}  // namespace

TEST_F(WidgetTest, ModelFollowsTheDataSetUnderTheModelTester) {
    DataSet ds(db);
    ds.setSql("select record, process, coneff, pstart from process order by record");
    ASSERT_TRUE(ds.open());
    DataSetTableModel model(&ds);
    QtMessages messages;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);

    EXPECT_EQ(model.columnCount(), 4);  // every column by default
    model.setColumns({{"PROCESS", "Process"}, {"CONEFF", "Control Efficiency"}, {"RECORD", "Number", false}});
    ASSERT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Control Efficiency");
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "12.5");
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), "");
    EXPECT_EQ(model.data(model.index(2, 1)).toString(), "0.1");
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(model.index(0, 2)) & Qt::ItemIsEditable);

    // Edits are parsed by the column's type and posted.
    QSignalSpy invalid(&model, &DataSetTableModel::invalidInput);
    EXPECT_FALSE(model.setData(model.index(1, 1), "abc"));
    ASSERT_EQ(invalid.size(), 1);
    EXPECT_EQ(invalid.at(0).at(0).toString(), "CONEFF");
    EXPECT_TRUE(db.scalar("select coneff from process where record = 2").isNull());
    EXPECT_TRUE(model.setData(model.index(1, 1), "7.25"));
    EXPECT_EQ(db.scalar("select coneff from process where record = 2").toDouble(), 7.25);
    EXPECT_EQ(ds.row(), 1);
    EXPECT_EQ(ds.state(), DataSet::Browse);

    // Rows inserted, dropped, deleted, re-fetched, closed and re-opened.
    ASSERT_TRUE(ds.append());
    EXPECT_EQ(model.rowCount(), 4);
    ds.cancel();
    EXPECT_EQ(model.rowCount(), 3);
    ASSERT_TRUE(ds.insert());
    ASSERT_TRUE(model.setData(model.index(ds.row(), 0), "P9"));
    EXPECT_EQ(model.data(model.index(ds.row(), 2)).toString(), "4");  // key read back
    ASSERT_TRUE(ds.remove());
    EXPECT_EQ(model.rowCount(), 3);
    ASSERT_TRUE(ds.setFilter("RECORD >= ?", {2}));
    EXPECT_EQ(model.rowCount(), 2);
    ASSERT_TRUE(ds.refresh());
    ds.close();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 3);
    ASSERT_TRUE(ds.open());
    EXPECT_EQ(model.rowCount(), 2);

    // Disabled: the grid keeps what it showed until the data set is enabled again.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    ds.setEnabled(false);
    ASSERT_TRUE(ds.clearFilter());
    EXPECT_EQ(model.rowCount(), 2);
    ds.setEnabled(true);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(resets.size(), 1);

    model.setReadOnly(true);
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(messages.list().isEmpty()) << messages.list().join('\n').toStdString();
}

TEST_F(WidgetTest, GridSelectionAndCurrentRowMoveTogether) {
    DataSet ds(db);
    ds.setSql("select * from process order by record");
    ASSERT_TRUE(ds.open());
    DataSetTableModel model(&ds);
    QTableView view;
    model.attachView(&view);
    QSignalSpy current(&model, &DataSetTableModel::currentRowChanged);
    EXPECT_EQ(view.currentIndex().row(), 0);
    ASSERT_TRUE(ds.setRow(2));
    EXPECT_EQ(view.currentIndex().row(), 2);
    ASSERT_EQ(current.size(), 1);
    EXPECT_EQ(current.at(0).at(0).toInt(), 2);
    view.setCurrentIndex(model.index(1, 1));
    EXPECT_EQ(ds.row(), 1);
    ASSERT_TRUE(ds.setFilter("RECORD = ?", {3}));
    EXPECT_EQ(view.currentIndex().row(), 0);
}

TEST_F(WidgetTest, BinderShowsTheRowWritesOnLeavingAndPostsWhenAsked) {
    // Numbers are typed with a decimal point even where the desktop writes a comma.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    DataSet ds(db);
    ds.setSql("select * from prsource order by srecord");
    ASSERT_TRUE(ds.open());
    FieldBinder binder(&ds);
    QLineEdit source, rate, weeks;
    qv::DateField start;
    QTextEdit note;
    QComboBox units;
    units.setEditable(true);
    units.addItems({"kg", "t"});
    QCheckBox member;
    binder.bind(&source, "SOURCE");
    binder.bind(&rate, "PERMITOPER");
    binder.bind(&weeks, "weeksperprd");
    binder.bind(&start, "SSTART");
    binder.bind(&note, "NOTE");
    binder.bind(&units, "UNITS");
    binder.bind(&member, "SCENARIOS");
    QSignalSpy invalid(&binder, &FieldBinder::invalidInput);

    EXPECT_EQ(rate.text(), "100.5");
    EXPECT_EQ(weeks.text(), "4");
    EXPECT_EQ(start.date(), QDate(2019, 1, 1));
    EXPECT_EQ(note.toPlainText(), "n1");
    EXPECT_EQ(units.currentText(), "kg");
    EXPECT_TRUE(member.isChecked());

    ASSERT_TRUE(ds.next());
    EXPECT_EQ(rate.text(), "");
    EXPECT_TRUE(start.isEmpty());
    EXPECT_EQ(units.currentText(), "");
    EXPECT_FALSE(member.isChecked());

    // Typing puts the row in Edit; leaving the field writes it; only post() stores it.
    type(&rate, "1234.5");
    EXPECT_EQ(ds.state(), DataSet::Edit);
    EXPECT_TRUE(ds.isNull("PERMITOPER"));
    leave(&rate);
    EXPECT_EQ(ds.value("PERMITOPER"), QVariant(1234.5));
    type(&start, "2020-02-29");
    leave(&start);
    type(units.lineEdit(), "t");
    leave(&units);
    member.click();  // a tick is written at once
    EXPECT_EQ(ds.value("SCENARIOS"), QVariant(qlonglong(1)));
    EXPECT_TRUE(db.scalar("select permitoper from prsource where srecord = 2").isNull());
    ASSERT_TRUE(binder.post()) << binder.lastError().toStdString();
    EXPECT_EQ(db.scalar("select permitoper from prsource where srecord = 2").toDouble(), 1234.5);
    EXPECT_EQ(db.scalar("select sstart from prsource where srecord = 2").toString(), "2020-02-29");
    EXPECT_EQ(db.scalar("select units from prsource where srecord = 2").toString(), "t");
    EXPECT_EQ(db.scalar("select scenarios from prsource where srecord = 2").toInt(), 1);

    // Texts that do not fit their column are refused and nothing is written.
    struct Refused {
        QWidget* widget;
        const char* column;
        const char* text;
    };
    for (const Refused& r : {Refused{&rate, "PERMITOPER", "12,5"}, Refused{&rate, "PERMITOPER", "abc"},
                             Refused{&weeks, "WEEKSPERPRD", "2.5"}, Refused{&start, "SSTART", "2019-02-30"}}) {
        SCOPED_TRACE(r.text);
        invalid.clear();
        type(r.widget, r.text);
        leave(r.widget);
        ASSERT_EQ(invalid.size(), 1);
        EXPECT_EQ(invalid.at(0).at(0).toString(), r.column);
        EXPECT_EQ(invalid.at(0).at(1).toString(), r.text);
        EXPECT_TRUE(binder.lastError().contains(r.text));
        EXPECT_FALSE(binder.post());
        EXPECT_FALSE(ds.post());  // however it is posted
        // ... nor can the row be left with it.
        EXPECT_FALSE(ds.first());
        EXPECT_EQ(ds.row(), 1);
        binder.refresh();
        ds.cancel();
    }
    EXPECT_EQ(db.scalar("select permitoper from prsource where srecord = 2").toDouble(), 1234.5);
    EXPECT_EQ(db.scalar("select weeksperprd from prsource where srecord = 2"), QVariant());
    EXPECT_EQ(db.scalar("select sstart from prsource where srecord = 2").toString(), "2020-02-29");

    // Empty text is NULL in a number or date column and stays text in a text column.
    for (QLineEdit* field : {&rate, static_cast<QLineEdit*>(&start)}) {
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
    }
    type(&note, "more");
    ASSERT_TRUE(binder.post()) << binder.lastError().toStdString();
    EXPECT_TRUE(db.scalar("select permitoper from prsource where srecord = 2").isNull());
    EXPECT_TRUE(db.scalar("select sstart from prsource where srecord = 2").isNull());
    EXPECT_EQ(db.scalar("select note from prsource where srecord = 2").toString(), "more");

    // Typing not yet written is stored when the data set moves on.
    type(&source, "S2x");
    ASSERT_TRUE(ds.first());
    EXPECT_EQ(db.scalar("select source from prsource where srecord = 2").toString(), "S2x");
    EXPECT_EQ(source.text(), "S1");
    QLocale::setDefault(saved);
}

TEST_F(WidgetTest, ListChoiceWritesAtOnceAndPostOnWritePosts) {
    DataSet ds(db);
    ds.setSql("select * from prsource order by srecord");
    ASSERT_TRUE(ds.open());
    FieldBinder binder(&ds);
    binder.setPostOnWrite(true);
    QComboBox units;  // not editable: only its items can be chosen
    units.addItems({"kg", "t"});
    binder.bind(&units, "UNITS");
    EXPECT_EQ(units.currentIndex(), 0);
    ASSERT_TRUE(ds.next());
    EXPECT_EQ(units.currentIndex(), -1);  // NULL is no item
    units.setCurrentIndex(1);
    emit units.activated(1);
    EXPECT_EQ(ds.state(), DataSet::Browse);
    EXPECT_EQ(db.scalar("select units from prsource where srecord = 2").toString(), "t");
    // A window refilling the list does not edit the row.
    units.clear();
    units.addItems({"lb", "t"});
    EXPECT_EQ(ds.state(), DataSet::Browse);

    // A plain date edit shows NULL as its minimum date with the special value text.
    QDateEdit date;
    date.setMinimumDate(QDate(1900, 1, 1));
    date.setSpecialValueText(" ");
    binder.bind(&date, "SSTART");
    EXPECT_EQ(date.date(), date.minimumDate());
    ASSERT_TRUE(ds.first());
    EXPECT_EQ(date.date(), QDate(2019, 1, 1));
    date.setDate(date.minimumDate());
    leave(&date);
    EXPECT_TRUE(db.scalar("select sstart from prsource where srecord = 1").isNull());
}

TEST(DateFieldTest, EmptyIsNoDateAndOnlyDateTextIsTyped) {
    qv::DateField f;
    EXPECT_TRUE(f.isEmpty());
    EXPECT_FALSE(f.date().isValid());
    EXPECT_TRUE(f.isValidInput());
    f.setDate(QDate(2019, 6, 30));
    EXPECT_EQ(f.text(), "2019-06-30");
    f.setDate(QDate());
    EXPECT_TRUE(f.isEmpty());
    QTest::keyClicks(&f, "2019-x06");
    EXPECT_EQ(f.text(), "2019-06");
    EXPECT_FALSE(f.isValidInput());
    f.showCalendar();
    ASSERT_TRUE(f.calendar());
    QSignalSpy edited(&f, &QLineEdit::textEdited);
    emit f.calendar()->clicked(QDate(2020, 2, 29));
    EXPECT_EQ(f.text(), "2020-02-29");
    EXPECT_EQ(edited.size(), 1);
}
