/*
 * Checks the period arithmetic and how a logon picks and changes the reporting period. Two plain
 * tests call qv::LastDayOfMonth, qv::PeriodEndDate and qv::LatestCompletedPeriod directly. The
 * PeriodLogon fixture builds a quarterly runbase with production history, logs on, and the tests
 * then read the main window's year, month and scenario boxes, the shared state and the plant
 * window's process tree. The tests check that bad texts leave the selection alone, that unchanged
 * boxes cause no rebuild, and that closing the windows never applies a pending text.
 */
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include "db/period.h"
#include "db/schema.h"
#include "db/folders.h"
#include "shell_fixture.h"
#include "ui_tmainfrm.h"
#include "ui_tplant.h"

// The leap-year cases cover 2020 and 2019, 1900 (a century, so 28 days) and 2000 (divisible by
// 400, so 29). An invalid year or month gives day 0 and its message.
TEST(Period, LastDayOfMonthAndPeriodEnd) {
    struct Case {
        const char *year, *month;
        int day;
        const char* message;
        const char* end;
    } cases[] = {
        {"2020", "2", 29, "", "2020-02-29"}, {"2019", "2", 28, "", "2019-02-28"}, {"1900", "2", 28, "", "1900-02-28"},
        {"2000", "2", 29, "", "2000-02-29"}, {"2019", "6", 30, "", "2019-06-30"}, {"2019", "12", 31, "", "2019-12-31"},
        {"1899", "1", 0, "Incorrect Year", nullptr}, {"2019", "13", 0, "Incorrect Month", nullptr},
        {"", "3", 0, "", ""},
    };
    for (const Case& c : cases) {
        QString msg;
        EXPECT_EQ(qv::LastDayOfMonth(c.year, c.month, &msg), c.day) << c.year << "-" << c.month;
        EXPECT_EQ(msg, c.message);
        // A null end skips the end-date check. The empty-year case still checks that both the day
        // count and the end date come back empty, with no message.
        if (c.end) {
            EXPECT_EQ(qv::PeriodEndDate(c.year, c.month), c.end);
        }
    }
}

// The latest period must be complete on the given day. For interval 12 on 2026-12-12 that is
// 2025-12, for interval 3 it is the quarter ending 2026-9, and for interval 1 on 2026-01-05 it is
// the previous December.
TEST(Period, LatestCompletedPeriodOfEachInterval) {
    int y, m;
    qv::LatestCompletedPeriod(12, QDate(2026, 12, 12), &y, &m);
    EXPECT_EQ(QString("%1-%2").arg(y).arg(m), "2025-12");
    qv::LatestCompletedPeriod(3, QDate(2026, 12, 12), &y, &m);
    EXPECT_EQ(QString("%1-%2").arg(y).arg(m), "2026-9");
    qv::LatestCompletedPeriod(1, QDate(2026, 1, 5), &y, &m);
    EXPECT_EQ(QString("%1-%2").arg(y).arg(m), "2025-12");
}

namespace {
// The runbase has quarterly plant Q, process P1 with no end and GONE ending 2019-06-30, history
// for 2016-03-31 and 2019-06-30, and scenarios given out of order.
struct PeriodLogon : ShellFixture {
    void SetUp() override {
        ShellFixture::SetUp();
        qv::MakeFolder(dbDir());
        qv::sql::Connection c;
        ASSERT_TRUE(c.open(dbDir() + "/q.s3db"));
        ASSERT_TRUE(c.execScript(qv::CreateSchemaScript()));
        ASSERT_TRUE(c.execScript(
            "insert into plant (plant, period) values ('Q', 3); insert into prtype values ('CV','x');"
            "insert into process (record, process, operation, department, proctype, plant, pend) values "
            "(1,'P1','X','A','CV','Q',NULL), (2,'GONE','X','A','CV','Q','2019-06-30');"
            "insert into prsource (srecord, record, source) values (1, 1, 'S1');"
            "insert into prsrchist (srecord, pinterval, period) values (1, 3, '2016-03-31'), (1, 3, '2019-06-30');"
            "insert into scenarios (scenario_id) values (3), (0), (1);"));
        // Naming the folder and last used database lets the logon below open q directly, as the
        // assert confirms.
        writeIni("[PREFERENCES]\nDATABASEDIR=" + dbDir() + "\n[LASTUSED]\nDATABASE=q\n");
        start();
        mf->LogintoDatabase1Click();
        ASSERT_EQ(mf->ui->edselected_facility->text(), "q");
    }
    QStringList items(QComboBox* b) {
        QStringList l;
        for (int i = 0; i < b->count(); ++i) l << b->itemText(i);
        return l;
    }
    // Gives every item of the process tree in the order findItems returns them, with top-level and
    // nested items alike.
    QStringList treeTexts() {
        QStringList l;
        for (auto* it : plant->ui->tvprocess->findItems("*", Qt::MatchWildcard | Qt::MatchRecursive)) l << it->text(0);
        return l;
    }
};
}  // namespace

// The month box lists the quarter ends for interval 3. Years run from the first to the last
// history year, scenarios come back sorted with the first one selected, and the month comes from
// the latest history row.
TEST_F(PeriodLogon, LogonSelectsLatestPeriodOfInterval) {
    EXPECT_EQ(items(mf->ui->cbmon), QStringList({"3", "6", "9", "12"}));
    EXPECT_EQ(items(mf->ui->cbyear), QStringList({"2016", "2017", "2018", "2019"}));
    EXPECT_EQ(items(mf->ui->cbscenario), QStringList({"0", "1", "3"}));
    EXPECT_EQ(mf->ui->cbscenario->currentText(), "0");
    EXPECT_EQ(mf->ui->cbmon->currentText(), "6");
    EXPECT_EQ(state.selectedMonth.toInt(), 6);
    EXPECT_EQ(state.PeriodEndDate(), "2019-06-30");
    EXPECT_EQ(state.intervalHours, 2208);
    // GONE ends on the period end: not active
    EXPECT_EQ(treeTexts(), QStringList({"A", "X", "P1"}));
    EXPECT_TRUE(ps.p.all.isEmpty()) << ps.p.all.join("|").toStdString();
}

// In 2018 GONE has not yet ended, so it appears in the tree again.
TEST_F(PeriodLogon, ChangingYearRebuildsTreeForThatPeriod) {
    mf->ui->cbyear->setEditText("2018");
    mf->cbyearChange();
    EXPECT_EQ(state.PeriodEndDate(), "2018-06-30");
    EXPECT_EQ(treeTexts(), QStringList({"A", "X", "GONE", "P1"}));
}

// Each case expects the full message list in order, repeats included. After every case the applied
// period and both boxes are still 2019 and 6.
TEST_F(PeriodLogon, BadTextsChangeNothing) {
    struct Case {
        const char *year, *month;
        QStringList messages;
    } cases[] = {
        {"20x9", "6", {"Incorrect Date Requested"}},
        {"2019", "six", {"Incorrect Date Requested"}},
        {"2019", "13", {"Incorrect Date Requested", "Incorrect Month", "Incorrect Date Requested"}},
        {"1949", "6", {"Incorrect Date Requested", "Incorrect Date Requested"}},
    };
    for (const Case& c : cases) {
        ps.p.clear();
        mf->ui->cbyear->setEditText(c.year);
        mf->ui->cbmon->setEditText(c.month);
        mf->cbmonChange();
        EXPECT_EQ(ps.p.messages, c.messages) << c.year << "-" << c.month;
        EXPECT_EQ(state.PeriodEndDate(), "2019-06-30");
        EXPECT_EQ(mf->ui->cbyear->currentText(), "2019");
        EXPECT_EQ(mf->ui->cbmon->currentText(), "6");
    }
}

// With the history and scenarios deleted, a second logon falls back to the latest completed
// quarter. The test computes it with the same function for today's date so that it holds on any
// day.
TEST_F(PeriodLogon, RunbaseWithoutProductionGetsLatestCompletedPeriod) {
    rb->qvrcon().execScript("delete from prsrchist; delete from scenarios");
    mf->LogintoDatabase1Click();
    int y, m;
    qv::LatestCompletedPeriod(3, QDate::currentDate(), &y, &m);
    EXPECT_EQ(mf->ui->cbyear->currentText(), QString::number(y));
    EXPECT_EQ(mf->ui->cbmon->currentText(), QString::number(m));
    EXPECT_EQ(mf->ui->cbscenario->count(), 0);
    EXPECT_TRUE(ps.p.all.isEmpty()) << ps.p.all.join("|").toStdString();
}

// After a logon the boxes' current items match their texts, so leaving a box or picking
// the period that is already selected changes nothing: no tree rebuild, no closed pages.
TEST_F(PeriodLogon, LeavingTheYearBoxWithoutAChangeDoesNothing) {
    auto* year = mf->ui->cbyear;
    auto* month = mf->ui->cbmon;
    EXPECT_EQ(year->itemText(year->currentIndex()), "2019");
    EXPECT_EQ(month->itemText(month->currentIndex()), "6");
    mf->show();
    mf->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mf.get()));
    // Rebuilding the tree replaces its items, so an unchanged first-item pointer shows that no
    // rebuild happened.
    const QTreeWidgetItem* before = plant->ui->tvprocess->topLevelItem(0);
    year->setFocus();
    month->setFocus();  // focus leaves the year box
    // Delivers the focus-out so the year box's leave handling runs before the signals below.
    QApplication::processEvents();
    // Emitting the signals directly stands for picking the already selected items and finishing an
    // edit.
    emit year->activated(year->currentIndex());
    emit month->activated(month->currentIndex());
    emit year->lineEdit()->editingFinished();
    EXPECT_EQ(plant->ui->tvprocess->topLevelItem(0), before);
    EXPECT_EQ(year->currentText(), "2019");
    EXPECT_EQ(state.PeriodEndDate(), "2019-06-30");
    EXPECT_TRUE(ps.p.all.isEmpty()) << ps.p.all.join("|").toStdString();
    // a real change still applies
    year->setCurrentIndex(year->findText("2018"));
    emit year->activated(year->currentIndex());
    EXPECT_EQ(state.PeriodEndDate(), "2018-06-30");
    EXPECT_NE(plant->ui->tvprocess->topLevelItem(0), before);
}

// The windows are taken down in the program's order (the plant window first) while the
// year box holds the focus with a text it has not applied: nothing runs on them.
TEST_F(PeriodLogon, QuittingWithTheFocusInTheYearBoxIsQuiet) {
    mf->show();
    mf->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mf.get()));
    // The text 2017 is typed but never applied while the year box holds the focus.
    mf->ui->cbyear->setFocus();
    mf->ui->cbyear->setEditText("2017");
    mf->close();
    // The plant window is detached and destroyed before the main window, the order the comment
    // above describes.
    plant->setParent(nullptr);
    plant.reset();
    mf.reset();
    // The period applied at logon is unchanged, so the pending 2017 never ran.
    EXPECT_EQ(state.PeriodEndDate(), "2019-06-30");
}
