// The host contract: the composed script's tail writes the result file, failures write
// none, runs are bounded, and qvscript reports like a console script host.
#include "host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Exit code and captured output of one qvscript child process; exitCode is -1 when the child could
// not be started or did not end through a normal exit.
struct Cli {
    int exitCode;
    std::string out;
    std::string err;
};

// Runs qvscript in dir with the given arguments, no shell between: stdout and stderr go to
// files that are read back.
Cli runCli(const fs::path& dir, const std::vector<std::string>& args) {
    // Output goes to files in the run folder rather than pipes, so the parent only has to wait for
    // the child and then read both files back.
    const fs::path out = dir / "cli.out", err = dir / "cli.err";
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Any setup failure in the child ends it with code 126 and a failed execv with 127; _exit
        // keeps the forked copy of the test process from running exit handlers.
        if (::chdir(dir.c_str()) != 0 || o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0) ::_exit(126);
        // argv[0] is the executable path itself, and the list ends with the null entry that execv
        // requires.
        std::vector<char*> argv{const_cast<char*>(QVSCRIPT_EXE)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(QVSCRIPT_EXE, argv.data());
        ::_exit(127);
    }
    int status = 0;
    // A failed fork or wait reports -1 with its message in err, where the tests read real errors
    // from.
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return {-1, {}, "could not start qvscript"};
    Cli c;
    // A child ended by a signal gets -1 instead of a code.
    c.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream o(out), e(err);
    std::ostringstream so, se;
    so << o.rdbuf();
    se << e.rdbuf();
    c.out = so.str();
    c.err = se.str();
    return c;
}

// The arguments as one text separated by blanks.
Cli runCli(const fs::path& dir, const std::string& args) {
    // Splits on whitespace, so no argument may contain a blank; an empty text gives an empty list
    // and runs qvscript with no arguments at all.
    std::istringstream in(args);
    std::vector<std::string> list;
    for (std::string a; in >> a;) list.push_back(a);
    return runCli(dir, list);
}

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name joins the process id and the test name, so concurrent test processes and
        // successive tests get separate folders; leftovers from an earlier run are removed first.
        dir = fs::temp_directory_path() / ("qvs_host_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // The tail the program appends to every procedure.
    std::string tail() const {
        return "Set objFSO=CreateObject(\"Scripting.FileSystemObject\")\r\n"
               "outFile=\"" + dir.string() + "/str_scr.dat\"\r\n"
               "Set objFile = objFSO.CreateTextFile(outFile,True)\r\n"
               "objFile.Write EMRATE & vbCrLf\r\n"
               "objFile.Close\r\n";
    }
    // Binary mode keeps the CR of every CRLF, which the expected texts include.
    std::string readFile(const fs::path& p) const {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    qvs::RunResult run(const std::string& src, qvs::RunOptions opt = {}) {
        // Every run is confined to the test folder; unless the caller supplied its own receiver,
        // echoed lines collect in echoed for comparison.
        opt.runFolder = dir.string();
        if (!opt.echo) opt.echo = [this](const std::string& s) { echoed.push_back(s); };
        // The script name given here is what error texts begin with, as in str_scr.vbs(4, 12).
        return qvs::runSource(src, "str_scr.vbs", opt);
    }

    fs::path dir;
    std::vector<std::string> echoed;
};

TEST_F(HostTest, TailWritesTheRateAsTheProgramReadsIt) {
    struct Case { const char* proc; const char* line; };
    // Worked outputs: 1 / 3 shows 15 significant digits, 0.00001 switches to the 1E-05 form, 2 has
    // no decimal point, and an Empty rate writes only the line end.
    const Case cases[] = {
        {"EMRATE = 0.5", "0.5"},
        {"EMRATE = 1 / 3", "0.333333333333333"},
        {"EMRATE = 0.00001", "1E-05"},
        {"EMRATE = 123456789012345678", "1.23456789012346E+17"},
        {"EMRATE = 45.359237 * 1019 / 1020 * 0.85", "38.5175520862750"},
        {"EMRATE = 2", "2"},
        {"EMRATE = True", "True"},
        {"EMRATE = Empty", ""},
    };
    for (const Case& c : cases) {
        // Removing the result file first keeps a file from the previous case from passing this
        // one.
        fs::remove(dir / "str_scr.dat");
        qvs::RunResult r = run(std::string(c.proc) + "\r\n" + tail());
        ASSERT_EQ(r.exitCode, 0) << c.proc << ": " << r.error;
        std::string expected = c.line;
        // The table text only marks this case; its expected line is replaced below.
        if (expected == "38.5175520862750") {
            // The exact 15-digit text of this product, computed the same way here.
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.15g", 45.359237 * 1019 / 1020 * 0.85);
            expected = buf;
        }
        EXPECT_EQ(readFile(dir / "str_scr.dat"), expected + "\r\n") << c.proc;
    }
}

// The program takes the C locale from the desktop; a decimal-comma locale must change
// neither how a script reads 1.5 nor how it writes 3, nor what the result file holds.
TEST_F(HostTest, NumbersIgnoreTheProcessLocale) {
    // The old locale is copied into a string because the text setlocale returns may be overwritten
    // by the next call.
    std::string old = std::setlocale(LC_ALL, nullptr);
    // Where de_DE.UTF-8 is not installed the test fails instead of being skipped.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "locale de_DE.UTF-8 is not installed";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    qvs::RunResult r = run("x = 1.5 * 2 : WScript.Echo x : WScript.Echo CDbl(\"2.25\") / 2 : "
                           "WScript.Echo Hex(255), FormatNumber(1234.5, 1), Round(2.675, 2)\r\n"
                           "EMRATE = x / 4\r\n" + tail());
    // Restored right after the run, before the checks that may end the test.
    std::setlocale(LC_ALL, old.c_str());
    ASSERT_EQ(r.exitCode, 0) << r.error;
    // Comma-separated Echo arguments are joined by one blank; FormatNumber(1234.5, 1) gives
    // 1,234.5 and Round(2.675, 2) gives 2.68, both with a point.
    EXPECT_EQ(echoed, (std::vector<std::string>{"3", "1.125", "FF 1,234.5 2.68"}));
    // x is 1.5 * 2 = 3, so the rate is 3 / 4 = 0.75, written with a point.
    EXPECT_EQ(readFile(dir / "str_scr.dat"), "0.75\r\n");
}

TEST_F(HostTest, ComposedTailWithWriteLineWritesBooleansAsNumbers) {
    // Here WriteLine replaces tail() and the path joins folder and name with a backslash; 3 > 2 is
    // True, which WriteLine writes as -1.
    std::string src = "EMRATE = 3 > 2\r\nDim fso, MyFile\r\nSet fso = CreateObject(\"Scripting.FileSystemObject\")\r\n"
                      "Set MyFile = fso.CreateTextFile(\"" + dir.string() + "\\str_scr.dat\", True)\r\n"
                      "MyFile.WriteLine(EMRATE)\r\nMyFile.Close\r\n";
    qvs::RunResult r = run(src);
    ASSERT_EQ(r.exitCode, 0) << r.error;
    EXPECT_EQ(readFile(dir / "str_scr.dat"), "-1\r\n");
}

TEST_F(HostTest, FailuresWriteNoResultFile) {
    const char* procs[] = {
        "EMRATE = (1 + 2",             // compile error anywhere: nothing runs
        "EMRATE = 1 / 0",              // runtime error before the tail
        "Option Explicit\r\nEMRATE = 1",
        "EMRATE = CInt(\"x\")",
        "EMRATE = Null",               // the tail's Write of Null & vbCrLf is fine, WriteLine is not
    };
    for (const char* p : procs) {
        fs::remove(dir / "str_scr.dat");
        std::string src = std::string(p) + "\r\n";
        // For Null the file is created by CreateTextFile before WriteLine fails, so it may exist,
        // and the file check below skips this case.
        if (std::string(p) == "EMRATE = Null")
            src += "Set f = CreateObject(\"Scripting.FileSystemObject\").CreateTextFile(\"str_scr.dat\", True)\r\nf.WriteLine(EMRATE)\r\n";
        else
            src += tail();
        qvs::RunResult r = run(src);
        // Every failure must give both a nonzero code and an error text.
        EXPECT_NE(r.exitCode, 0) << p;
        EXPECT_FALSE(r.error.empty()) << p;
        if (std::string(p) != "EMRATE = Null") {
            EXPECT_FALSE(fs::exists(dir / "str_scr.dat")) << p;
        }
    }
}

TEST_F(HostTest, CompileErrorRunsNothing) {
    qvs::RunResult r = run("WScript.Echo \"first\"\r\nx = 1\r\nIf x Then\r\n");
    EXPECT_TRUE(echoed.empty());
    EXPECT_EQ(r.kind, qvs::ErrorKind::Compile);
    EXPECT_EQ(r.error, "str_scr.vbs(4, 1) Compilation error: 'End If' expected (to close 'If' at line 3)");
}

TEST_F(HostTest, RuntimeErrorNamesLineColumnAndText) {
    // Column 12 is the / operator in EMRATE = x / (y - 2), where y - 2 is 0, and 11 is the error
    // number for division by zero.
    qvs::RunResult r = run("x = 1\r\ny = 2\r\nz = 3\r\nEMRATE = x / (y - 2)\r\n");
    EXPECT_EQ(r.kind, qvs::ErrorKind::Runtime);
    EXPECT_EQ(r.errorNumber, 11);
    EXPECT_EQ(r.line, 4);
    EXPECT_EQ(r.error, "str_scr.vbs(4, 12) Runtime error: Division by zero");
}

TEST_F(HostTest, LineEndsMayBeCrLfLfOrCr) {
    for (const char* nl : {"\r\n", "\n", "\r"}) {
        echoed.clear();
        std::string src = std::string("x = 1") + nl + "y = x + 1" + nl + "WScript.Echo y" + nl + "z = 1 / 0" + nl;
        qvs::RunResult r = run(src);
        EXPECT_EQ(echoed, std::vector<std::string>{"2"});
        // The cast prints 13, 10 or 13 so a failing style can be told apart.
        EXPECT_EQ(r.line, 4) << "line end " << static_cast<int>(nl[0]);
    }
}

TEST_F(HostTest, EndlessLoopEndsAtTheTimeLimit) {
    qvs::RunOptions opt;
    opt.timeoutSeconds = 0.3;
    auto t0 = std::chrono::steady_clock::now();
    qvs::RunResult r = run("Do\r\n  x = x + 1\r\nLoop\r\n" + tail(), opt);
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(r.kind, qvs::ErrorKind::Timeout);
    EXPECT_NE(r.exitCode, 0);
    // Five seconds leaves a wide margin over the 0.3-second bound; the tail is never reached, so
    // no result file may exist.
    EXPECT_LT(secs, 5.0);
    EXPECT_FALSE(fs::exists(dir / "str_scr.dat"));
}

TEST_F(HostTest, ResumeNextDoesNotSwallowTheTimeLimit) {
    qvs::RunOptions opt;
    opt.timeoutSeconds = 0.2;
    // F recurses without end and On Error Resume Next lets the loop go on past errors, yet the run
    // must still end and be reported as Timeout.
    qvs::RunResult r = run("On Error Resume Next\r\nFunction F(n) : F = F(n) : End Function\r\nDo\r\nx = F(1)\r\nLoop\r\n", opt);
    EXPECT_EQ(r.kind, qvs::ErrorKind::Timeout);
}

TEST_F(HostTest, CancelFlagStopsTheRun) {
    std::atomic<bool> cancel{false};
    qvs::RunOptions opt;
    // With the time bound set to 0, the run must end through the flag and be reported as
    // Cancelled.
    opt.timeoutSeconds = 0;
    opt.cancel = &cancel;
    std::thread t([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // The flag is atomic because this thread sets it after 100 ms while runSource reads it on
        // the test thread.
        cancel = true;
    });
    // The endless loop sits inside a called Sub, so the flag must also be seen within a procedure.
    qvs::RunResult r = run("Sub Spin() : Do : Loop : End Sub\r\nSpin\r\n", opt);
    // Joined before the checks, since the thread refers to the local flag.
    t.join();
    EXPECT_EQ(r.kind, qvs::ErrorKind::Cancelled);
    EXPECT_NE(r.exitCode, 0);
}

TEST_F(HostTest, QuitCodeIsTheExitCode) {
    // Quit 3 ends the run before the division on the next line, so 3 is the code and no error is
    // raised; a bare Quit gives 0 and no error text.
    EXPECT_EQ(run("WScript.Quit 3\r\nx = 1 / 0\r\n").exitCode, 3);
    qvs::RunResult r = run("WScript.Quit\r\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.error.empty());
}

TEST_F(HostTest, PathsOutsideTheRunFolderAreRefused) {
    fs::path outside = dir.parent_path() / (dir.filename().string() + "_sibling.txt");
    fs::create_directories(dir / "sub");
    // up links to the folder above, so a path through it starts inside the run folder yet leads
    // out of it.
    fs::create_symlink(dir.parent_path(), dir / "up");
    // Targets: an absolute path, a climb with .., a climb through sub, a path through the link, a
    // backslash climb and a drive-letter path.
    const std::string targets[] = {
        outside.string(), "../" + outside.filename().string(), "sub/../../x.txt",
        "up/" + outside.filename().string(), "..\\x.txt", "D:\\x.txt"};
    for (const std::string& t : targets) {
        qvs::RunResult r = run("Set f = CreateObject(\"Scripting.FileSystemObject\").CreateTextFile(\"" + t + "\", True)\r\n");
        // Each refusal must come as error 70 with the text Permission denied.
        EXPECT_EQ(r.errorNumber, 70) << t << ": " << r.error;
        EXPECT_NE(r.error.find("Permission denied"), std::string::npos) << t;
    }
    EXPECT_FALSE(fs::exists(outside));
    // A backslash path that stays inside is accepted and lands in sub/in.txt; Write 1 adds no line
    // end, so the file holds just 1.
    qvs::RunResult ok = run("Set f = CreateObject(\"Scripting.FileSystemObject\").CreateTextFile(\"sub\\in.txt\", True)\r\nf.Write 1\r\n");
    EXPECT_EQ(ok.exitCode, 0) << ok.error;
    EXPECT_EQ(readFile(dir / "sub" / "in.txt"), "1");
}

// Links and special files in the run folder: the script must neither write through a link
// whose target is missing or lies outside, nor wait on a named pipe. Both hosts are asked.
TEST_F(HostTest, LinksAndPipesInTheRunFolderAreRefused) {
    fs::path outside = dir.parent_path() / (dir.filename().string() + "_out");
    fs::remove_all(outside);
    fs::create_directories(outside);
    // dangling points at a file that does not exist yet in the outside folder, and outdir points
    // at that folder itself.
    fs::create_symlink(outside / "created.txt", dir / "dangling");
    fs::create_symlink(outside, dir / "outdir");
    fs::create_directories(dir / "sub");
    // Opening a named pipe for reading waits for a writer, which is why the pipe cases are timed.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    const std::string fso = "Set fso = CreateObject(\"Scripting.FileSystemObject\")\r\n";
    struct Case { const char* what; std::string code; };
    const Case cases[] = {
        {"create through a dangling link", "Set f = fso.CreateTextFile(\"dangling\", True)"},
        {"append through a dangling link", "Set f = fso.OpenTextFile(\"dangling\", 8, True)"},
        {"write through a dangling link", "Set f = fso.OpenTextFile(\"dangling\", 2, True)"},
        {"create below a linked folder", "Set f = fso.CreateTextFile(\"outdir\\x.txt\", True)"},
        {"read a named pipe", "Set f = fso.OpenTextFile(\"pipe\", 1)"},
        {"append to a named pipe", "Set f = fso.OpenTextFile(\"pipe\", 8, True)"},
        {"create over a named pipe", "Set f = fso.CreateTextFile(\"pipe\", True)"},
        {"open a folder", "Set f = fso.OpenTextFile(\"sub\", 1)"},
        {"climb out with ..", "Set f = fso.CreateTextFile(\"sub\\..\\..\\" + outside.filename().string() + "\\y.txt\", True)"},
        {"climb out from a missing folder", "Set f = fso.CreateTextFile(\"none/../../y.txt\", True)"},
    };
    int n = 0;
    for (const Case& c : cases) {
        auto t0 = std::chrono::steady_clock::now();
        qvs::RunResult r = run(fso + c.code + "\r\n");
        EXPECT_EQ(r.errorNumber, 70) << c.what << ": " << r.error;
        // Each case is also saved as a file and run through qvscript with //T:5, so the
        // command-line host sees the same code; the 4-second bound covers both runs together.
        std::string file = "case" + std::to_string(n++) + ".vbs";
        std::ofstream(dir / file, std::ios::binary) << fso << c.code << "\r\n";
        Cli cli = runCli(dir, "//NoLogo //T:5 " + file);
        EXPECT_NE(cli.exitCode, 0) << c.what;
        EXPECT_NE(cli.err.find("Permission denied"), std::string::npos) << c.what << ": " << cli.err;
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 4.0) << c.what;
    }
    // None of the refused cases may have created anything in the outside folder.
    EXPECT_TRUE(fs::is_empty(outside));
    // TearDown removes only the run folder, so the sibling folder is removed here.
    fs::remove_all(outside);
}

// A built-in that works on a long text per statement still ends at the bound.
TEST_F(HostTest, TheTimeBoundHoldsInsideLongBuiltIns) {
    qvs::RunOptions opt;
    opt.timeoutSeconds = 0.5;
    auto t0 = std::chrono::steady_clock::now();
    // String builds a text of 100,000,000 characters, and each UCase call works over all of it.
    qvs::RunResult r = run("s = String(100000000, \"x\") : Do : t = UCase(s) : Loop\r\n", opt);
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(r.kind, qvs::ErrorKind::Timeout) << r.error;
    // Unchecked, this loop runs for minutes; the margin is for a busy machine.
    EXPECT_LT(secs, 5.0);
}

// The receiver of the echo text keeps what it gets, so it gets the first megabyte only.
TEST_F(HostTest, EchoTextIsBounded) {
    size_t bytes = 0;
    qvs::RunOptions opt;
    // Each line counts its length plus one byte for its line end.
    opt.echo = [&](const std::string& s) { bytes += s.size() + 1; echoed.push_back(s); };
    qvs::RunResult r = run("For i = 1 To 5000 : WScript.Echo String(1000, \"x\") : Next\r\n"
                           "WScript.StdOut.Write String(3000000, \"y\")\r\nWScript.Echo \"done\"\r\n", opt);
    ASSERT_EQ(r.exitCode, 0) << r.error;
    // 1 << 20 is 1048576 bytes, the megabyte, allowing a margin of 100.
    EXPECT_LE(bytes, (size_t(1) << 20) + 100);
    EXPECT_EQ(echoed.front(), std::string(1000, 'x'));
    // The last line is the drop notice, so the 3,000,000 characters and the final done were not
    // passed on.
    EXPECT_EQ(echoed.back(), "[Output beyond 1024 KB was dropped.]");
}

TEST_F(HostTest, RunFileUsesTheFileName) {
    std::ofstream(dir / "proc.vbs", std::ios::binary) << "\xEF\xBB\xBFWScript.Echo WScript.ScriptName\r\nx = 1 / 0\r\n";
    qvs::RunOptions opt;
    opt.runFolder = dir.string();
    opt.echo = [this](const std::string& s) { echoed.push_back(s); };
    qvs::RunResult r = qvs::runFile((dir / "proc.vbs").string(), opt);
    EXPECT_EQ(echoed, std::vector<std::string>{"proc.vbs"});
    EXPECT_EQ(r.error, "proc.vbs(2, 7) Runtime error: Division by zero");
    // A missing script file must end with a nonzero code.
    EXPECT_NE(qvs::runFile((dir / "missing.vbs").string(), opt).exitCode, 0);
}

// ----- the command-line host

TEST_F(HostTest, CommandLineHostRunsTheComposedScript) {
    std::ofstream(dir / "str_scr.vbs", std::ios::binary) << "' procedure\r\nEMRATE = 0.25 * 2\r\n" << tail();
    // The command line as the program composes it: run folder, a backslash, the file name.
    Cli c = runCli(dir, std::vector<std::string>{"//NoLogo", dir.string() + "\\str_scr.vbs"});
    EXPECT_EQ(c.exitCode, 0) << c.err;
    // With //NoLogo a successful run prints nothing on either stream.
    EXPECT_EQ(c.out, "");
    EXPECT_EQ(c.err, "");
    EXPECT_EQ(readFile(dir / "str_scr.dat"), "0.5\r\n");
}

TEST_F(HostTest, CommandLineHostReportsErrorsOnOneLine) {
    std::ofstream(dir / "bad.vbs", std::ios::binary) << "WScript.Echo \"hi\"\r\nx = 1\r\ny = 0\r\nz = 7 + x / y\r\n";
    Cli c = runCli(dir, "//NoLogo bad.vbs");
    EXPECT_NE(c.exitCode, 0);
    // Output echoed before the error reaches stdout with a plain LF, and the error is one line on
    // stderr, column 11 being the / in z = 7 + x / y.
    EXPECT_EQ(c.out, "hi\n");
    EXPECT_EQ(c.err, "bad.vbs(4, 11) Runtime error: Division by zero\n");

    std::ofstream(dir / "syntax.vbs", std::ios::binary) << "WScript.Echo \"hi\"\r\nIf x Then y = 1 Else\r\nz = (\r\n";
    c = runCli(dir, "//nologo syntax.vbs");
    EXPECT_NE(c.exitCode, 0);
    EXPECT_EQ(c.out, "");
    // Nothing is echoed because the compile error stops the whole file; column 6 is just past the
    // open parenthesis in z = (.
    EXPECT_EQ(c.err, "syntax.vbs(3, 6) Compilation error: Expected expression\n");
}

TEST_F(HostTest, CommandLineHostTimeoutAndQuit) {
    std::ofstream(dir / "loop.vbs") << "Do\nLoop\n";
    Cli c = runCli(dir, "//NoLogo //T:1 loop.vbs");
    EXPECT_NE(c.exitCode, 0);
    EXPECT_NE(c.err.find("loop.vbs(1, 1) Runtime error: Script execution time was exceeded"), std::string::npos) << c.err;

    // The arguments after the script name are a and b, so Count is 2 and index 1 is b.
    std::ofstream(dir / "quit.vbs") << "WScript.Echo WScript.Arguments.Count, WScript.Arguments(1)\nWScript.Quit 4\n";
    c = runCli(dir, "//NoLogo quit.vbs a b");
    EXPECT_EQ(c.exitCode, 4);
    EXPECT_EQ(c.out, "2 b\n");

    // Two arrays of 1,000,001 elements each: under //M:40 the second ReDim fails, column 7 being
    // the array name b, while //M:60 lets both succeed.
    std::ofstream(dir / "mem.vbs") << "ReDim a(1000000)\nReDim b(1000000)\nWScript.Echo \"both\"\n";
    c = runCli(dir, "//NoLogo //M:40 mem.vbs");
    EXPECT_NE(c.err.find("mem.vbs(2, 7) Runtime error: Out of memory"), std::string::npos) << c.err;
    c = runCli(dir, "//NoLogo //M:60 mem.vbs");
    EXPECT_EQ(c.out, "both\n") << c.err;
    // A bound that is not a number must be refused.
    c = runCli(dir, "//NoLogo //M:x mem.vbs");
    EXPECT_NE(c.exitCode, 0);

    // An unknown option and an empty command line both end with a nonzero code.
    c = runCli(dir, "//Bogus quit.vbs");
    EXPECT_NE(c.exitCode, 0);
    c = runCli(dir, "");
    EXPECT_NE(c.exitCode, 0);
}

}  // namespace
