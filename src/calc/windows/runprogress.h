#pragma once
// A procedure's run off the interface thread: after a moment a dialog shows how long it has
// been running, with a Cancel that stops the interpreter at once. The run's time bound
// holds as always.

#include <QString>

#include <atomic>

#include "calc/scriptrun.h"

class QWidget;

namespace qv {

// The host with the window's wait and the cancel flag (which must outlive the runs).
// `what` names the run in the dialog, e.g. "the procedure of stream 12".
ScriptHost WithRunProgress(ScriptHost host, QWidget* parent, const QString& what, std::atomic<bool>* cancel);

}  // namespace qv
