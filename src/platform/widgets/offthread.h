#pragma once
// Work that may take long (a user's procedure) run off the interface thread while the
// interface keeps painting. The caller waits for the work either way: what the work reads
// and writes stays the caller's, only the time is spent elsewhere.

#include <QtGlobal>

#include <functional>

namespace qv {

struct OffThreadWait {
    int quietMs = 200;                     // waited without running events: a quick run costs no event loop
    std::function<void()> slow;            // once, when the work outlasts quietMs (show a dialog)
    std::function<void(qint64 ms)> tick;   // about every 100 ms after that, with the time since the start
};

// Runs work on a worker thread (a large stack: the script evaluator recurses) and returns
// when it has ended. User input reaches only what `slow` puts up as modal.
void RunOffThread(const std::function<void()>& work, const OffThreadWait& how);

}  // namespace qv
