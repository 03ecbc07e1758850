#include <QDir>
#include <QElapsedTimer>
#include <QLocale>

#include <atomic>
#include <thread>

#include "calc/scriptrun.h"
#include "calc_fixture.h"

using qv::RunVariant;
using qv::RunVerdict;

namespace {

// Every run test goes through both hosts: "" is the built-in interpreter.
struct Run : CalcFixture, ::testing::WithParamInterface<std::string> {
    void SetUp() override {
        open(false);
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    qv::ScriptHost host(double timeout = 20) {
        qv::ScriptHost h;
        h.runFolder = runFolder;
        h.command = QString::fromStdString(GetParam());
        h.timeoutSeconds = timeout;
        return h;
    }
    // The body, with or without the tail that writes the result file.
    void script(const QStringList& body, bool withTail = true) {
        writeFile("str_scr.vbs", ((body + (withTail ? tail() : QStringList())).join("\r\n") + "\r\n").toUtf8());
    }
};

const std::string kExternal = std::string("\"") + QV_QVSCRIPT + "\" //NoLogo";

}  // namespace

INSTANTIATE_TEST_SUITE_P(Hosts, Run, ::testing::Values(std::string(), kExternal),
                         [](const auto& info) { return std::string(info.index == 0 ? "InProcess" : "External"); });

TEST_P(Run, JudgementsInOrder) {
    struct Case {
        const char* what;
        QStringList body;
        bool withTail;
        RunVerdict verdict;
        QString single, batch;  // the message of each variant; empty: none
        double value = 0;
    };
    const Case cases[] = {
        {"a rate", {"EMRATE = 0.5"}, true, RunVerdict::Value, "", "", 0.5},
        {"the host's exponent form", {"EMRATE = 1 / 100000"}, true, RunVerdict::Value, "", "", 1e-5},
        {"a negative rate", {"EMRATE = -2.25E+3"}, true, RunVerdict::Value, "", "", -2250},
        {"a syntax error", {"EMRATE = (1"}, true, RunVerdict::Failed, "Error in running the script",
         "Error in running the script at stream:7"},
        {"a runtime error before the tail", {"x = 1", "EMRATE = 1 / 0"}, true, RunVerdict::Failed,
         "Error in running the script", "Error in running the script at stream:7"},
        {"a non-zero quit", {"EMRATE = 1", "WScript.Quit 3"}, true, RunVerdict::Failed, "Error in running the script",
         "Error in running the script at stream:7"},
        {"no result file", {"EMRATE = 1"}, false, RunVerdict::NoResult, "No result available",
         "No result available at stream:7"},
        {"EMRATE never set: an empty first line", {"x = 1"}, true, RunVerdict::NotANumber,
         "Could not parse Result Value", "Could not parse Result Value '' at stream:7"},
        {"a text for a rate", {"EMRATE = \"a lot\""}, true, RunVerdict::NotANumber, "Could not parse Result Value",
         "Could not parse Result Value 'a lot' at stream:7"},
        {"a result file without a line", {"Set f = CreateObject(\"Scripting.FileSystemObject\")",
                                          "f.CreateTextFile(\"str_scr.dat\", True).Close"},
         false, RunVerdict::NoValue, "", ""},
    };
    for (const Case& c : cases) {
        for (RunVariant v : {RunVariant::SingleStream, RunVariant::Batch}) {
            SCOPED_TRACE(std::string(c.what) + (v == RunVariant::Batch ? " (batch)" : ""));
            script(c.body, c.withTail);
            // a result left by an earlier run is never taken for this one
            writeFile("str_scr.dat", "123\r\n");
            const qv::ScriptResult r = qv::RunComposedScript(host(), v, 7);
            EXPECT_EQ(r.verdict, c.verdict) << r.hostError.toStdString();
            const QString& m = v == RunVariant::Batch ? c.batch : c.single;
            EXPECT_EQ(r.messages, m.isEmpty() ? QStringList() : QStringList{m});
            EXPECT_EQ(r.ok(), m.isEmpty());
            if (c.verdict == RunVerdict::Value) {
                EXPECT_DOUBLE_EQ(r.value, c.value);
            }
            if (c.verdict == RunVerdict::Failed || c.verdict == RunVerdict::NoResult) {
                EXPECT_FALSE(QFile::exists(runFolder + "/str_scr.dat"));
            }
        }
    }
    EXPECT_EQ(QDir::currentPath(), QDir(runFolder).absolutePath());
}

TEST_P(Run, TheHostsOwnErrorLineIsKept) {
    script({"x = 1", "EMRATE = 1 / 0"});
    const qv::ScriptResult r = qv::RunComposedScript(host(), RunVariant::SingleStream);
    EXPECT_EQ(r.hostError, "str_scr.vbs(2, 12) Runtime error: Division by zero");
}

TEST_P(Run, AnEndlessLoopIsStoppedAtTheBound) {
    script({"Do", "Loop", "EMRATE = 1"});
    QElapsedTimer t;
    t.start();
    const qv::ScriptResult r = qv::RunComposedScript(host(0.5), RunVariant::Batch, 3);
    EXPECT_LT(t.elapsed(), 10000);
    EXPECT_EQ(r.verdict, RunVerdict::Failed);
    EXPECT_TRUE(r.host.timedOut);
    EXPECT_EQ(r.messages, QStringList{"Error in running the script at stream:3"});
    EXPECT_FALSE(QFile::exists(runFolder + "/str_scr.dat"));
}

// Cancel stops the run at once, well before the bound, and is not taken for a timeout.
TEST_P(Run, ACancelStopsTheRunAtOnce) {
    script({"Do", "Loop", "EMRATE = 1"});
    std::atomic<bool> cancel{false};
    qv::ScriptHost h = host(30);
    h.cancel = &cancel;
    h.wait = [&cancel](const std::function<void()>& work) {
        std::thread t(work);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cancel = true;
        t.join();
    };
    QElapsedTimer t;
    t.start();
    const qv::ScriptResult r = qv::RunComposedScript(h, RunVariant::SingleStream);
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_EQ(r.verdict, RunVerdict::Cancelled);
    EXPECT_FALSE(r.host.timedOut);
    EXPECT_EQ(r.messages, QStringList{"The run was cancelled"});
}

TEST_P(Run, AComposedProcedureRunsEndToEnd) {
    exec("insert into vars (process,name,mon6) values ('G','N',0.25)");
    QStringList lines;
    qv::ComposeRequest req;
    req.procedure = {"' f", "EF = Retrieve('G','N','MON')", "If MON = 6 Then X = 4", "EMRATE = EF * Activity / X"};
    req.month = 6;
    req.activity = "2";
    ASSERT_TRUE(qv::ComposeScript(db(), runFolder, req, lines).ok);
    const qv::ScriptResult r = qv::RunComposedScript(host(), RunVariant::SingleStream);
    ASSERT_EQ(r.verdict, RunVerdict::Value) << r.hostError.toStdString();
    EXPECT_DOUBLE_EQ(r.value, 0.125);
}

TEST_F(CalcFixture, AHostThatCannotStart) {
    open(false);
    writeFile("str_scr.vbs", "EMRATE = 1\r\n");
    qv::ScriptHost h;
    h.runFolder = runFolder;
    for (const char* command : {"/nonexistent/qvscript //NoLogo", "\"\""}) {
        SCOPED_TRACE(command);
        h.command = command;
        qv::ScriptResult r = qv::RunComposedScript(h, RunVariant::SingleStream);
        EXPECT_EQ(r.verdict, RunVerdict::CouldNotStart);
        EXPECT_EQ(r.messages, QStringList{"Could not Run the script"});
        EXPECT_NE(r.hostError, "");
        r = qv::RunComposedScript(h, RunVariant::Batch, 12);
        EXPECT_EQ(r.messages, QStringList{"Could not Run the script at stream:12"});
    }
}

TEST(ScriptHostSettings, ComeFromThePreferences) {
    qv::AppState s;
    s.runFolder = "/r";
    s.scriptHost = " qvscript //NoLogo ";
    s.scriptTimeoutSeconds = 5;
    const qv::ScriptHost h = qv::ScriptHost::fromState(s);
    EXPECT_EQ(h.runFolder, "/r");
    EXPECT_EQ(h.command, "qvscript //NoLogo");
    EXPECT_EQ(h.timeoutSeconds, 5);
}

// The preferences' memory budget reaches the built-in interpreter: a run that needs more
// fails as any failing script does.
TEST_F(CalcFixture, TheMemoryBudgetOfTheBuiltInInterpreter) {
    open(false);
    qv::AppState s;
    s.runFolder = runFolder;
    s.scriptMemoryMegabytes = 8;
    writeFile("str_scr.vbs", "s = String(20000000, \"x\")\r\nEMRATE = Len(s)\r\n");
    const qv::ScriptResult r = qv::RunComposedScript(qv::ScriptHost::fromState(s), RunVariant::SingleStream);
    EXPECT_EQ(r.verdict, RunVerdict::Failed);
    EXPECT_TRUE(r.hostError.contains("Out of memory")) << r.hostError.toStdString();
    s.scriptMemoryMegabytes = 512;
    writeFile("str_scr.vbs", "s = String(20000000, \"x\")\r\nWScript.Quit 0\r\n");
    EXPECT_EQ(qv::RunComposedScript(qv::ScriptHost::fromState(s), RunVariant::SingleStream).host.exitCode, 0);
}
