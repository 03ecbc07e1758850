#include "calc/scriptrun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringDecoder>

#include <climits>
#include <cmath>

#include "db/appstate.h"
#include "script/host.h"

namespace qv {

namespace {

// A host timeout of 0 or less falls back to 60 seconds, so every run path has a bound.
double boundSeconds(const ScriptHost& host) { return host.timeoutSeconds > 0 ? host.timeoutSeconds : 60.0; }

QString timeoutText(double seconds) {
    return QStringLiteral("The script did not end within %1 seconds and was stopped").arg(seconds);
}

// Without a wait hook the work runs on the calling thread and blocks it until the run ends.
void waitFor(const ScriptHost& host, const std::function<void()>& work) {
    if (host.wait)
        host.wait(work);
    else
        work();
}

// The kind of the interpreter's result decides timedOut and cancelled; its error text becomes the
// host's error line.
void noteEnd(HostRun& run, const qvs::RunResult& r) {
    run.exitCode = r.exitCode;
    run.timedOut = r.kind == qvs::ErrorKind::Timeout;
    run.cancelled = r.kind == qvs::ErrorKind::Cancelled;
    run.errorLine = QString::fromStdString(r.error);
}

// The built-in interpreter counts as started at once. Its memory budget is in bytes, megabytes
// shifted by 20: the default 512 gives 536870912.
HostRun runInProcess(const ScriptHost& host) {
    HostRun run;
    run.started = true;
    const QString folder = QDir(host.runFolder).absolutePath();
    qvs::RunOptions opt;
    opt.runFolder = QFile::encodeName(folder).toStdString();
    opt.timeoutSeconds = boundSeconds(host);
    opt.maxMemoryBytes = size_t(host.memoryMegabytes > 0 ? host.memoryMegabytes : 512) << 20;
    // Echoed lines go straight into run.output; the lambda holds run by reference, which is alive
    // for the whole call.
    opt.echo = [&run](const std::string& line) { run.output << QString::fromStdString(line); };
    opt.cancel = host.cancel;
    qvs::RunResult r;
    waitFor(host, [&] { r = qvs::runFile(QFile::encodeName(ScriptFilePath(folder)).toStdString(), opt); });
    noteEnd(run, r);
    return run;
}

// Each line is trimmed and blank lines are dropped, so a trailing "\r" or an empty last line never
// reaches the output or the error line.
QStringList textLines(const QByteArray& bytes) {
    QStringList lines = QString::fromLocal8Bit(bytes).split(u'\n', Qt::SkipEmptyParts);
    for (QString& l : lines) l = l.trimmed();
    lines.removeAll(QString());
    return lines;
}

HostRun runExternal(const ScriptHost& host) {
    HostRun run;
    // "qvscript //NoLogo" splits into program "qvscript" and argument "//NoLogo"; the script path
    // is then appended as the last argument.
    QStringList args = QProcess::splitCommand(host.command);
    if (args.isEmpty()) {
        run.errorLine = QStringLiteral("No script host command is set");
        return run;
    }
    const QString program = args.takeFirst();
    args << ScriptFilePath(host.runFolder);

    const double seconds = boundSeconds(host);
    QByteArray out, errBytes;
    QProcess::ExitStatus status = QProcess::NormalExit;
    QString processError;
    // The process lives on the thread that waits for it.
    waitFor(host, [&] {
        QProcess p;
        p.setProgram(program);
        p.setArguments(args);
        p.setWorkingDirectory(host.runFolder);
        p.setStandardInputFile(QProcess::nullDevice());
        p.start();
        // Waits without a limit for the start itself; the time bound only counts from here.
        if (!p.waitForStarted(-1)) {
            processError = p.errorString();
            return;
        }
        run.started = true;
        QElapsedTimer since;
        since.start();
        // In short steps, so that a cancel stops the host at once.
        while (!p.waitForFinished(50)) {
            // The process has already ended, so the exit code and output below are read as they
            // are.
            if (p.state() == QProcess::NotRunning) break;
            run.cancelled = host.cancel && host.cancel->load();
            run.timedOut = !run.cancelled && since.elapsed() >= seconds * 1000.0;
            if (run.cancelled || run.timedOut) {
                p.kill();
                p.waitForFinished(-1);
                break;
            }
        }
        out = p.readAllStandardOutput();
        errBytes = p.readAllStandardError();
        status = p.exitStatus();
        // A crash or kill is reported as exit code -1, which judge counts as a failed run.
        run.exitCode = status == QProcess::NormalExit ? p.exitCode() : -1;
        if (status != QProcess::NormalExit) processError = p.errorString();
    });
    if (!run.started) {
        run.errorLine = processError;
        return run;
    }
    run.output = textLines(out);
    const QStringList err = textLines(errBytes);
    // Cancel is checked before the timeout and replaces any stderr text, so the error line names
    // the reason the run was stopped.
    if (run.cancelled) {
        run.exitCode = -1;
        run.errorLine = QStringLiteral("The run was cancelled");
    } else if (run.timedOut) {
        run.exitCode = -1;
        run.errorLine = timeoutText(seconds);
    } else {
        // Only the last stderr line is kept, because the host's final error line is the one shown
        // under the message.
        if (!err.isEmpty()) run.errorLine = err.last();
        else if (status != QProcess::NormalExit) run.errorLine = processError;
    }
    return run;
}

}  // namespace

ScriptHost ScriptHost::fromState(const AppState& state) {
    ScriptHost h;
    h.runFolder = state.runFolder;
    // The command is trimmed, so a command of blanks selects the built-in interpreter.
    h.command = state.scriptHost.trimmed();
    h.timeoutSeconds = state.scriptTimeoutSeconds;
    h.memoryMegabytes = state.scriptMemoryMegabytes;
    return h;
}

HostRun RunScript(const ScriptHost& host) { return host.command.isEmpty() ? runInProcess(host) : runExternal(host); }

namespace {

// The judgement of a finished run, first match wins.
void judge(ScriptResult& res, const QString& resultPath, bool batch, const QString& at) {
    // In the batch every message ends with " at stream:N", so a list of messages names the failing
    // stream.
    auto message = [&](const char* text) { return batch ? QLatin1String(text) + at : QString::fromLatin1(text); };
    res.hostError = res.host.errorLine;
    if (!res.host.started) {
        res.verdict = RunVerdict::CouldNotStart;
        res.messages << message("Could not Run the script");
        return;
    }
    if (res.host.cancelled) {
        res.verdict = RunVerdict::Cancelled;
        res.messages << message("The run was cancelled");
        return;
    }
    // A timeout in either host is a failed run, even when an exit code 0 was recorded.
    if (res.host.timedOut || res.host.exitCode != 0) {
        res.verdict = RunVerdict::Failed;
        res.messages << message("Error in running the script");
        return;
    }
    QFile f(resultPath);
    if (!f.open(QIODevice::ReadOnly)) {
        res.verdict = RunVerdict::NoResult;
        res.messages << message("No result available");
        return;
    }
    const QByteArray bytes = f.readAll();
    // An empty result file is a successful run with nothing to store, so no message is added.
    if (bytes.isEmpty()) {
        res.verdict = RunVerdict::NoValue;
        return;
    }
    QStringDecoder dec(QStringConverter::System);
    // The file is decoded with the system codec and only its first line is taken, without a
    // trailing CR: "12.5\r\nxyz" gives "12.5".
    QString first = QString(dec.decode(bytes)).section(u'\n', 0, 0);
    if (first.endsWith(u'\r')) first.chop(1);
    res.resultText = first;
    if (!ParseDecimal(first, &res.value)) {
        res.verdict = RunVerdict::NotANumber;
        res.messages << (batch ? QStringLiteral("Could not parse Result Value '%1'").arg(first) + at
                               : QStringLiteral("Could not parse Result Value"));
        return;
    }
    res.verdict = RunVerdict::Value;
}

// An old result that cannot go could be taken for this run's: the run does not start.
bool removeOldResult(ScriptResult& res, const QString& resultPath, bool batch, const QString& at) {
    // A result file that is already absent is fine; only a file that is still there after the
    // remove attempt stops the run.
    if (!QFile::remove(resultPath) && QFile::exists(resultPath)) {
        res.verdict = RunVerdict::CouldNotStart;
        res.messages << (batch ? QStringLiteral("Could not Run the script") + at
                               : QStringLiteral("Could not Run the script"));
        res.hostError = QStringLiteral("The old result file %1 cannot be deleted").arg(resultPath);
        return false;
    }
    return true;
}

}  // namespace

ScriptResult RunComposedScript(const ScriptHost& host, RunVariant variant, qlonglong stream) {
    const bool batch = variant == RunVariant::Batch;
    const QString at = QStringLiteral(" at stream:") + QString::number(stream);

    ScriptResult res;
    if (host.runFolder.isEmpty()) {
        res.verdict = RunVerdict::CouldNotStart;
        res.messages << (batch ? QStringLiteral("Could not Run the script") + at
                               : QStringLiteral("Could not Run the script"));
        res.hostError = QStringLiteral("No run folder is set");
        return res;
    }
    const QString folder = QDir(host.runFolder).absolutePath();
    // The folder is made current before running, so relative paths in the script resolve in the
    // run folder.
    if (QDir::currentPath() != folder) QDir::setCurrent(folder);
    const QString resultPath = ResultFilePath(host.runFolder);
    if (!removeOldResult(res, resultPath, batch, at)) return res;
    res.host = RunScript(host);
    judge(res, resultPath, batch, at);
    return res;
}

// With no run folder, folder_ stays empty and every run() reports that it could not start.
ScriptRunner::ScriptRunner(const ScriptHost& host) : host_(host) {
    if (host_.runFolder.isEmpty()) return;
    folder_ = QDir(host_.runFolder).absolutePath();
    if (QDir::currentPath() != folder_) QDir::setCurrent(folder_);
    resultPath_ = ResultFilePath(host_.runFolder);
    folderNative_ = QFile::encodeName(folder_).toStdString();
}

bool ScriptRunner::writeScript(const QStringList& scriptLines, QString* error) {
    return WriteScriptFile(host_.runFolder, scriptLines, error);
}

ScriptResult ScriptRunner::run(const QStringList& scriptLines, RunVariant variant, qlonglong stream) {
    const bool batch = variant == RunVariant::Batch;
    const QString at = QStringLiteral(" at stream:") + QString::number(stream);
    ScriptResult res;
    if (folder_.isEmpty()) {
        res.verdict = RunVerdict::CouldNotStart;
        res.messages << (batch ? QStringLiteral("Could not Run the script") + at
                               : QStringLiteral("Could not Run the script"));
        res.hostError = QStringLiteral("No run folder is set");
        return res;
    }
    // The built-in path deletes the old result before running; no script file is written, because
    // the text goes straight to runSource.
    if (host_.command.isEmpty()) {
        if (!removeOldResult(res, resultPath_, batch, at)) return res;
        res.host.started = true;
        qvs::RunOptions opt;
        opt.runFolder = folderNative_;
        opt.timeoutSeconds = boundSeconds(host_);
        opt.maxMemoryBytes = size_t(host_.memoryMegabytes > 0 ? host_.memoryMegabytes : 512) << 20;
        HostRun& run = res.host;
        opt.echo = [&run](const std::string& line) { run.output << QString::fromStdString(line); };
        opt.cancel = host_.cancel;
        const std::string source = ScriptFileBytes(scriptLines).toStdString();
        qvs::RunResult r;
        waitFor(host_, [&] { r = qvs::runSource(source, "str_scr.vbs", opt); });
        noteEnd(run, r);
    } else {
        // An external host reads the script from its file.
        QString error;
        // The script file is written before the old result is removed, so a failed write leaves
        // the folder's files untouched.
        if (!writeScript(scriptLines, &error)) {
            res.verdict = RunVerdict::CouldNotStart;
            res.messages << (batch ? QStringLiteral("Could not Run the script") + at
                                   : QStringLiteral("Could not Run the script"));
            res.hostError = error;
            return res;
        }
        if (!removeOldResult(res, resultPath_, batch, at)) return res;
        res.host = RunScript(host_);
    }
    judge(res, resultPath_, batch, at);
    return res;
}

}  // namespace qv
