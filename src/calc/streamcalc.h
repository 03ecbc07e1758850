#pragma once
// One stream's emission rate for the period: its procedure composed, run by the script host
// and the rate stored. The step the batch takes for every stream and the Streams page's Run
// takes for one; the statements are prepared once and kept for the next stream.

#include <QString>
#include <QStringList>

#include <memory>

#include "calc/composescript.h"
#include "calc/scriptrun.h"

namespace qv {

class EmissionRateStore;

struct StreamStep {
    enum class Failed { None, Compose, Run };
    Failed failed = Failed::None;
    QStringList messages;  // why it failed, in order
    ScriptResult result;   // the run's result, once composed
    bool stored = false;   // a rate was written
    CalcOutcome store;     // what storing said (a failure there does not fail the step)
    bool ok() const { return failed == Failed::None; }
};

class StreamCalculation {
public:
    StreamCalculation(sql::Connection& db, const ScriptHost& host, const QString& periodEnd, int interval);
    ~StreamCalculation();
    StreamCalculation(const StreamCalculation&) = delete;
    StreamCalculation& operator=(const StreamCalculation&) = delete;

    // With every run the script is also written to str_scr.vbs (the built-in interpreter
    // needs no file; a single run leaves it to be looked at).
    bool writeEveryScript = false;

    // Composes the request's procedure, runs it and, when the run gives a value and
    // storeFor names a stream (> 0), stores the rate for it.
    StreamStep calculate(const ComposeRequest& request, qlonglong storeFor);

    // The lines of the script composed last.
    const QStringList& lines() const { return lines_; }
    ScriptRunner& runner() { return runner_; }

private:
    ScriptComposer composer_;
    ScriptRunner runner_;
    std::unique_ptr<EmissionRateStore> store_;
    QString runFolder_;
    QStringList lines_;
};

}  // namespace qv
