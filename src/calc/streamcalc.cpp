/*
 * Composes one stream's script into the shared lines_, optionally writes it out, runs it and, when
 * the run yields a value for a positive stream id, stores the rate. Later steps run only when
 * earlier ones succeed.
 */
#include "calc/streamcalc.h"

#include "calc/ratehistory.h"

namespace qv {

StreamCalculation::StreamCalculation(sql::Connection& db, const ScriptHost& host, const QString& periodEnd,
                                     int interval)
    : composer_(db), runner_(host), store_(std::make_unique<EmissionRateStore>(db, periodEnd, interval)),
      runFolder_(host.runFolder) {}

StreamCalculation::~StreamCalculation() = default;

StreamStep StreamCalculation::calculate(const ComposeRequest& request, qlonglong storeFor) {
    StreamStep step;
    // lines_ is kept between calls, so lines() shows the latest composition even when this or a
    // later step fails.
    const CalcOutcome composed = composer_.compose(runFolder_, request, lines_);
    if (!composed.ok) {
        step.failed = StreamStep::Failed::Compose;
        step.messages = composed.messages;
        return step;
    }
    if (writeEveryScript) {
        QString error;
        if (!runner_.writeScript(lines_, &error)) {
            // A failed script write is reported as a Compose failure, never as Run.
            step.failed = StreamStep::Failed::Compose;
            step.messages = {error};
            return step;
        }
    }
    step.result = runner_.run(lines_, request.variant, request.stream);
    if (!step.result.ok()) {
        step.failed = StreamStep::Failed::Run;
        step.messages = step.result.messages;
        return step;
    }
    // A store failure stays in step.store and leaves step.failed at None.
    if (step.result.hasValue() && storeFor > 0) step.store = store_->store(storeFor, step.result.value, &step.stored);
    return step;
}

}  // namespace qv
