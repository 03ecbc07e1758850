// The batch: the rates it stores, where it stops and what it keeps, Select All, the window.

#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QLineEdit>
#include <QTimer>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "calc/batch.h"
#include "calc/windows/tbatchcfrm.h"
#include "calc_fixture.h"
#include "ui_tbatchcfrm.h"

namespace {

// Every rate of a period of the demo facility, computed again by the batch.
struct DemoBatch : CalcFixture {
    void SetUp() override {
        open(true);
        state.updateInterval = 1;
        selectPeriod("2024", "8");
    }
};

TEST_F(DemoBatch, StoresWhatTheProceduresGive) {
    const auto before = db().query("select detrecord, emrate from premhist where period = '2024-08-31' "
                                   "order by detrecord");
    ASSERT_GT(before.size(), 10);
    QList<qlonglong> streams;
    for (const auto& r : before.rows) streams << r[0].toLongLong();
    exec("delete from premhist where period = '2024-08-31'");

    qv::BatchRun batch(db(), qv::BatchSettings::fromState(state));
    batch.commitEvery = 4;
    QList<int> progress;
    batch.onProgress = [&](int done, int total) {
        EXPECT_EQ(total, streams.size());
        progress << done;
    };
    const qv::BatchOutcome out = batch.run(streams);
    ASSERT_EQ(out.end, qv::BatchOutcome::End::Completed) << out.text().toStdString();
    EXPECT_EQ(out.stored, streams.size());
    EXPECT_EQ(progress.size(), streams.size());
    EXPECT_EQ(progress.last(), streams.size());
    EXPECT_FALSE(db().inTransaction());
    for (const auto& r : before.rows) {
        SCOPED_TRACE(r[0].toLongLong());
        const auto now = db().query("select emrate, pinterval from premhist where period = '2024-08-31' and detrecord = ?",
                                    {r[0]});
        ASSERT_EQ(now.size(), 1);
        EXPECT_NEAR(now.rows[0][0].toDouble(), r[1].toDouble(), 5.1e-10);
        EXPECT_EQ(now.rows[0][1].toInt(), 1);
    }
    // the host contract's file is left: the last stream's script
    EXPECT_EQ(readFile("str_scr.vbs"), qv::ScriptFileBytes(batch.scriptLines()));
    // a second run updates, it adds no rows
    ASSERT_EQ(batch.run(streams).end, qv::BatchOutcome::End::Completed);
    EXPECT_EQ(scalar("select count(*) from premhist where period = '2024-08-31'").toInt(), streams.size());
}

TEST_F(DemoBatch, TheExternalHostStoresTheSameRates) {
    QList<qlonglong> streams;
    for (const auto& r : db().query("select detrecord from premhist where period = '2024-08-31' order by detrecord "
                                    "limit 6").rows)
        streams << r[0].toLongLong();
    ASSERT_EQ(streams.size(), 6);
    qv::BatchSettings settings = qv::BatchSettings::fromState(state);
    ASSERT_EQ(qv::BatchRun(db(), settings).run(streams).end, qv::BatchOutcome::End::Completed);
    const auto inProcess = db().query("select detrecord, emrate from premhist where period = '2024-08-31' "
                                      "order by detrecord limit 6");
    exec("delete from premhist where period = '2024-08-31'");
    settings.host.command = QStringLiteral("\"%1\" //NoLogo").arg(QV_QVSCRIPT);
    const qv::BatchOutcome out = qv::BatchRun(db(), settings).run(streams);
    ASSERT_EQ(out.end, qv::BatchOutcome::End::Completed) << out.text().toStdString();
    const auto external = db().query("select detrecord, emrate from premhist where period = '2024-08-31' "
                                     "order by detrecord");
    EXPECT_EQ(external.rows, inProcess.rows);
}

// A small facility: one process, sources 1..3, streams 1..6 (stream d on source (d+1)/2).
struct Batch : CalcFixture {
    void SetUp() override {
        open(false);
        state.updateInterval = 1;
        selectPeriod("2024", "3");
        // enforcement off: no types, profiles or points are needed here
        exec("pragma foreign_keys = off;"
             "insert into process (record, process, operation, department, proctype) values (1, 'P', 'O', 'D', 'X');"
             "insert into prsource (srecord, record, source, scenarios) values (1, 1, 'S1', 1), (2, 1, 'S2', 3),"
             " (3, 1, 'S3', 2);"
             "insert into premiss (detrecord, srecord) values (1,1),(2,1),(3,2),(4,2),(5,3),(6,3);"
             "insert into prsrchist (srecord, pinterval, period, production) values (1, 1, '2024-03-31', 10),"
             " (2, 1, '2024-03-31', 20);"
             "pragma foreign_keys = on;");
        for (int d = 1; d <= 6; ++d) setProcedure(d, QString("EMRATE = %1 * 0.5").arg(d));
    }
    void setProcedure(int d, const QString& text, const QString& start = "2024-01-01") {
        exec(QString("delete from prochist where detrecord = %1").arg(d));
        ASSERT_TRUE(db().exec("insert into prochist (detrecord, pinterval, startdate, proced) values (?, 1, ?, ?)",
                              {d, start, text}));
    }
    qv::BatchOutcome run(const QList<qlonglong>& streams, qv::BatchRun** keep = nullptr) {
        static std::unique_ptr<qv::BatchRun> b;
        b = std::make_unique<qv::BatchRun>(db(), qv::BatchSettings::fromState(state));
        if (keep) *keep = b.get();
        return b->run(streams);
    }
    // What another connection to the file sees: only committed rows.
    QList<qlonglong> committedStreams() {
        qv::sql::Connection other;
        EXPECT_TRUE(other.open(db().path(), false));
        QList<qlonglong> out;
        for (const auto& r : other.query("select detrecord from premhist order by detrecord").rows)
            out << r[0].toLongLong();
        return out;
    }
};

TEST_F(Batch, StopsAtTheFailingStreamAndKeepsTheRatesBefore) {
    struct Case {
        const char* name;
        std::function<void(Batch&)> setup;
        QString message;
    };
    const QList<Case> cases = {
        {"no version in force", [](Batch& t) { t.setProcedure(3, "EMRATE = 1", "2024-04-01"); },
         "Error: No record selected"},
        {"empty procedure", [](Batch& t) { t.setProcedure(3, ""); }, "No Script Available"},
        {"no EMRATE line", [](Batch& t) { t.setProcedure(3, "x = 1"); },
         "Procedure is improperly formulated at stream:3"},
        {"script error", [](Batch& t) { t.setProcedure(3, "EMRATE = 1 /"); }, "Error in running the script at stream:3"},
        {"missing variable", [](Batch& t) { t.setProcedure(3, "EMRATE = Retrieve('G','N','CONST')"); },
         "Error parsing script Retrieve operation at stream: 3"},
        // the rest of a Retrieve line is kept, so its error is the host's, not dropped
        {"invalid rest of a Retrieve line",
         [](Batch& t) {
             t.exec("insert into vars (process, name, const) values ('G', 'N', 2)");
             t.setProcedure(3, "EMRATE = Retrieve('G','N','CONST') * (1 +");
         },
         "Error in running the script at stream:3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("delete from premhist");
        for (int d = 1; d <= 6; ++d) setProcedure(d, QString("EMRATE = %1 * 0.5").arg(d));
        c.setup(*this);
        const qv::BatchOutcome out = run({1, 2, 3, 4, 5});
        EXPECT_EQ(out.end, qv::BatchOutcome::End::Stopped);
        EXPECT_EQ(out.messages.last(), c.message);
        if (QString(c.name).startsWith("invalid rest")) {
            EXPECT_TRUE(out.hostError.contains("Compilation error: Expected expression"))
                << out.hostError.toStdString();
            exec("delete from vars");
        }
        EXPECT_EQ(out.failedStream, 3);
        EXPECT_EQ(committedStreams(), QList<qlonglong>({1, 2}));
        EXPECT_NEAR(scalar("select emrate from premhist where detrecord = 2").toDouble(), 1.0, 1e-12);
        EXPECT_FALSE(db().inTransaction());
    }
}

TEST_F(Batch, EachStreamGetsItsOwnActivity) {
    // Stream 5's source has no production in March: named, never stream 4's 20 or an empty line.
    setProcedure(4, "x = 1\nEMRATE = Activity * 2");
    setProcedure(5, "x = 1\nEMRATE = Activity * 2");
    qv::BatchRun* b = nullptr;
    const qv::BatchOutcome out = run({4, 5}, &b);
    const QString source = scalar("select source from prsource where srecord = (select srecord from premiss where "
                                  "detrecord = 5)").toString();
    EXPECT_EQ(out.messages, QStringList({"No production for source " + source + " in " +
                                         state.PeriodEndDate().left(7) + " (stream 5)"}));
    EXPECT_EQ(out.failedStream, 5);
    EXPECT_NEAR(scalar("select emrate from premhist where detrecord = 4").toDouble(), 40.0, 1e-12);
}

TEST_F(Batch, StartingRules) {
    EXPECT_EQ(run({}).messages, QStringList({"You must select the streams to run"}));
    selectPeriod("", "");
    const qv::BatchOutcome out = run({1, 2});
    EXPECT_EQ(out.messages, QStringList({"Current Period is not Selected"}));
    EXPECT_TRUE(out.closeWindow);
    EXPECT_EQ(scalar("select count(*) from premhist").toInt(), 0);
}

TEST_F(Batch, ARateThatCannotBeStoredIsSaidAndTheRunGoesOn) {
    exec("create trigger refuse before insert on premhist when new.detrecord = 2 "
         "begin select raise(abort, 'no room'); end;");
    qv::BatchRun batch(db(), qv::BatchSettings::fromState(state));
    QStringList said;
    QList<qlonglong> committedWhenSaid;
    batch.onMessage = [&](const QString& text) {
        said << text;
        committedWhenSaid = committedStreams();
    };
    const qv::BatchOutcome out = batch.run({1, 2, 3});
    EXPECT_EQ(out.end, qv::BatchOutcome::End::Completed);
    EXPECT_EQ(said, QStringList({"Error accessing emhist data: no room"}));
    EXPECT_EQ(committedWhenSaid, QList<qlonglong>({1}));
    EXPECT_EQ(committedStreams(), QList<qlonglong>({1, 3}));
    EXPECT_EQ(out.stored, 2);
}

TEST_F(Batch, CancelKeepsWhatWasCalculated) {
    qv::BatchRun batch(db(), qv::BatchSettings::fromState(state));
    int done = 0;
    batch.onProgress = [&](int n, int) { done = n; };
    batch.cancelRequested = [&] { return done == 2; };
    const qv::BatchOutcome out = batch.run({1, 2, 3, 4, 5, 6});
    EXPECT_EQ(out.end, qv::BatchOutcome::End::Cancelled);
    EXPECT_EQ(out.calculated, 2);
    EXPECT_TRUE(out.messages.value(0).contains("2 of 6 streams")) << out.text().toStdString();
    EXPECT_EQ(committedStreams(), QList<qlonglong>({1, 2}));
}

TEST_F(Batch, AKilledRunLeavesWholeCommittedRows) {
    const QString path = db().path();
    rb.reset();  // the child works on the file alone
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        qv::sql::Connection c;
        if (!c.open(path, false)) _exit(3);
        qv::BatchRun batch(c, qv::BatchSettings::fromState(state));
        batch.commitEvery = 2;
        // killed in the middle of the third transaction, with a rate written in it
        batch.onProgress = [](int n, int) {
            if (n == 5) raise(SIGKILL);
        };
        batch.run({1, 2, 3, 4, 5, 6});
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    qv::sql::Connection c;
    ASSERT_TRUE(c.open(path, false));
    EXPECT_EQ(c.scalar("pragma integrity_check").toString(), "ok");
    const auto rows = c.query("select detrecord, emrate, pinterval, period from premhist order by detrecord");
    ASSERT_EQ(rows.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rows.rows[i][0].toLongLong(), i + 1);
        EXPECT_NEAR(rows.rows[i][1].toDouble(), (i + 1) * 0.5, 1e-12);
        EXPECT_EQ(rows.rows[i][3].toString(), "2024-03-31");
    }
}

TEST_F(Batch, TheWindowAnswersDuringARunAndCancelStopsIt) {
    state.selectedFacility = "F";
    state.selectedScenario = "0";  // sources 1 and 2: streams 1 to 4
    qv::Tbatchcfrm w(*rb, state);
    w.btselectallClick();
    bool lockedDuringRun = false;
    QTimer::singleShot(0, &w, [&] {
        lockedDuringRun = w.running() && !w.ui->run_selected->isEnabled() && !w.ui->btDone->isEnabled() &&
                          w.ui->btcancel->isEnabled();
        w.btcancelClick();
    });
    w.run_selectedClick();
    EXPECT_TRUE(lockedDuringRun);
    EXPECT_EQ(ps.p.messages, QStringList({"Batch Run cancelled: 1 of 4 streams calculated, their rates are stored"}));
    EXPECT_EQ(committedStreams(), QList<qlonglong>({1}));
    EXPECT_TRUE(w.ui->run_selected->isEnabled());
    EXPECT_EQ(w.result(), 0);  // the window stays open
    // idle, Cancel closes it
    w.btcancelClick();
    EXPECT_EQ(w.result(), QDialog::Rejected);
}

// A procedure that runs long leaves the window painting, and Cancel stops it at once.
TEST_F(Batch, TheWindowCancelsALongProcedureAtOnce) {
    state.selectedFacility = "F";
    state.selectedScenario = "0";
    state.scriptTimeoutSeconds = 60;
    setProcedure(2, "Do\nLoop\nEMRATE = 1");
    qv::Tbatchcfrm w(*rb, state);
    w.btselectallClick();
    int ticks = 0;
    QTimer painter;
    QObject::connect(&painter, &QTimer::timeout, [&] { ++ticks; });
    painter.start(50);
    QTimer::singleShot(1000, &w, [&] { w.btcancelClick(); });
    QElapsedTimer t;
    t.start();
    w.run_selectedClick();
    EXPECT_LT(t.elapsed(), 10000);
    EXPECT_GE(ticks, 5);  // the event loop ran while stream 2's procedure did
    EXPECT_EQ(ps.p.messages, QStringList({"Batch Run cancelled: 1 of 4 streams calculated, their rates are stored"}));
    EXPECT_EQ(committedStreams(), QList<qlonglong>({1}));
}

TEST(BatchSelectAll, RangeRule) {
    const QList<qlonglong> eight = {1, 2, 3, 4, 5, 6, 7, 8};
    QList<qlonglong> fifty;
    for (int d = 100; d <= 150; ++d) fifty << d;
    struct Case {
        QList<qlonglong> items;
        QString from, to;
        int ticked, first;
    };
    const QList<Case> cases = {
        {eight, "", "", 8, 1},     {eight, "3", "5", 3, 3},  {eight, "1", "8", 8, 1},
        {eight, "", "4", 4, 1},    {eight, "6", "", 3, 6},   {fifty, "", "", 51, 100},
        {fifty, "120", "", 0, -1},  // To defaults to the count of streams (51), not to 150
        {fifty, "120", "125", 6, 120}, {{}, "3", "5", 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.from + ".." + c.to).toStdString());
        const QVector<bool> t = qv::SelectAllRange(c.items, c.from, c.to);
        EXPECT_EQ(t.count(true), c.ticked);
        EXPECT_EQ(c.ticked ? c.items[t.indexOf(true)] : -1, c.first);
    }
}

TEST_F(Batch, TheWindowListsTheScenarioAndRunsTheTicked) {
    state.selectedFacility = "F";
    state.selectedScenario = "1";  // sources 2 and 3
    qv::Tbatchcfrm w(*rb, state);
    ASSERT_TRUE(w.opened());
    EXPECT_EQ(w.windowTitle(), "Stream Batch Calculation");
    EXPECT_EQ(w.streams(), QList<qlonglong>({3, 4, 5, 6}));
    w.ui->edminsel->setText("4");
    w.ui->edmaxsel->setText("5");
    w.btselectallClick();
    EXPECT_EQ(w.tickedStreams(), QList<qlonglong>({4, 5}));
    w.btunselectallClick();
    EXPECT_TRUE(w.tickedStreams().isEmpty());
    w.run_selectedClick();
    EXPECT_EQ(ps.p.messages.takeLast(), "You must select the streams to run");
    w.ui->edminsel->clear();
    w.ui->edmaxsel->clear();
    w.btselectallClick();
    w.run_selectedClick();
    EXPECT_EQ(ps.p.messages, QStringList({"Completed Batch Run"}));
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(committedStreams(), QList<qlonglong>({3, 4, 5, 6}));
    EXPECT_EQ(w.ui->runprog->value(), 4);

    state.selectedFacility.clear();
    qv::Tbatchcfrm closed(*rb, state);
    EXPECT_FALSE(closed.opened());
    EXPECT_EQ(ps.p.messages.last(), "You must be logged on a database first");
}

}  // namespace
