/*
 * Wraps a ScriptHost so that each run's wait goes through RunOffThread with a progress dialog, and
 * ties that dialog's Cancel to the shared atomic flag. The flag is reset only here, once per
 * wrapped host, so a Cancel from an earlier host does not stop this host's first run.
 */
#include "calc/windows/runprogress.h"

#include <QProgressDialog>
#include <QWidget>

#include <memory>

#include "platform/widgets/offthread.h"

namespace qv {

ScriptHost WithRunProgress(ScriptHost host, QWidget* parent, const QString& what, std::atomic<bool>* cancel) {
    cancel->store(false);
    host.cancel = cancel;
    // The dialog belongs to a single wait call; the inner lambdas capture it by reference and are
    // used only inside RunOffThread below.
    host.wait = [parent, what, cancel](const std::function<void()>& work) {
        std::unique_ptr<QProgressDialog> dlg;
        auto label = [&what](qint64 ms) {
            // Example: ms 12345 shows as "12.3 s", with one decimal place.
            return QStringLiteral("Running %1: %2 s").arg(what).arg(double(ms) / 1000.0, 0, 'f', 1);
        };
        OffThreadWait how;
        how.slow = [&] {
            dlg = std::make_unique<QProgressDialog>(label(0), QStringLiteral("Cancel"), 0, 0, parent);
            dlg->setWindowTitle(QStringLiteral("Run"));
            // Modal: nothing else of the program takes input while the run goes on.
            dlg->setWindowModality(Qt::ApplicationModal);
            dlg->setMinimumDuration(0);
            dlg->setAutoClose(false);
            dlg->setAutoReset(false);
            QObject::connect(dlg.get(), &QProgressDialog::canceled, [cancel] { cancel->store(true); });
            dlg->show();
        };
        how.tick = [&](qint64 ms) {
            // Once Cancel is pressed the label stops changing, and the last time shown stays.
            if (dlg && !cancel->load()) dlg->setLabelText(label(ms));
        };
        RunOffThread(work, how);
    };
    return host;
}

}  // namespace qv
