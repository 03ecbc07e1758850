#pragma once
// Running the composed str_scr.vbs and reading the rate back from str_scr.dat.
//
// The host is the program's own interpreter, in-process, unless the preferences name an
// external command; both keep the same file contract, and every run is bounded in time.
// The caller waits for the run; the window hands a `wait` that spends the time on a worker
// thread with its interface alive, and a `cancel` flag that stops the run at once.

#include <QString>
#include <QStringList>

#include "calc/composescript.h"

#include <atomic>
#include <functional>
#include <string>

namespace qv {

struct AppState;

struct ScriptHost {
    QString runFolder;
    // Empty: the built-in interpreter. Otherwise a command line such as
    // "qvscript //NoLogo", run without a shell, the script path appended as last argument.
    QString command;
    double timeoutSeconds = 60;  // every run is bounded; 0 or less means the default 60
    int memoryMegabytes = 512;   // the built-in interpreter's allocation budget of one run
    const std::atomic<bool>* cancel = nullptr;  // set: the run stops at once (a failed run)
    // Runs the host's work and returns when it has ended; empty: on the calling thread.
    std::function<void(const std::function<void()>& work)> wait;

    static ScriptHost fromState(const AppState& state);
};

// What the host did.
struct HostRun {
    bool started = false;    // false: the host could not be started
    int exitCode = -1;       // 0: the script ran to its end
    bool timedOut = false;   // stopped at the time bound (a failed run)
    bool cancelled = false;  // stopped on request (a failed run)
    QString errorLine;       // the host's own error text, e.g.
                             // "str_scr.vbs(4, 12) Runtime error: Division by zero"
    QStringList output;      // what the script echoed
};

// Runs the run folder's str_scr.vbs with the host, in the run folder, and waits for it
// (at most the time bound).
HostRun RunScript(const ScriptHost& host);

// The judgement of a run, first match wins.
enum class RunVerdict {
    Value,          // the result's first line is a number
    NoValue,        // the result file has no line: nothing to show or store, no message
    CouldNotStart,  // the host failed to start
    Failed,         // exit code not 0, or the time bound was hit
    NoResult,       // no str_scr.dat
    NotANumber,     // the first line is not a number
    Cancelled,      // stopped on request before it ended
};

struct ScriptResult {
    RunVerdict verdict = RunVerdict::NoResult;
    double value = 0;
    QString resultText;    // the result's first line as read
    QStringList messages;  // what to show, in order; empty unless the run failed
    QString hostError;     // the host's own error line, to show under the message
    HostRun host;

    bool ok() const { return verdict == RunVerdict::Value || verdict == RunVerdict::NoValue; }
    bool hasValue() const { return verdict == RunVerdict::Value; }
};

// One run of the composed script: the run folder made current, an old str_scr.dat
// deleted (an earlier result is never taken for this one), RunScript, then the judgement
// with the messages of the variant (the batch's name the stream).
ScriptResult RunComposedScript(const ScriptHost& host, RunVariant variant, qlonglong stream = 0);

// Runs many composed scripts in one folder (the batch), with the same contract and
// judgement as RunComposedScript: the folder is resolved and made current once; the
// built-in interpreter is handed the composed text (it needs no script file), an external
// host gets str_scr.vbs written for every run. The result comes back through str_scr.dat
// either way, an old one deleted first.
class ScriptRunner {
public:
    explicit ScriptRunner(const ScriptHost& host);
    ScriptResult run(const QStringList& scriptLines, RunVariant variant, qlonglong stream = 0);
    // Writes the lines to str_scr.vbs (the built-in interpreter's runs leave no file).
    bool writeScript(const QStringList& scriptLines, QString* error);
    const ScriptHost& host() const { return host_; }

private:
    ScriptHost host_;
    QString folder_;
    QString resultPath_;
    std::string folderNative_;
};

}  // namespace qv
