// The program's entry: the data module, the main window and the plant window, in that
// order; then the event loop until the main window closes.

#include <QApplication>
#include <QStyleFactory>

#include <exception>

#include "db/appstate.h"
#include "db/trunbase.h"
#include "plant/tplant.h"
#include "reports/calcsnapshot.h"
#include "platform/prompts/qtprompts.h"
#include "shell/tmainfrm.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    qv::installWidgetPrompts();
    try {
        qv::AppState state;
        qv::Trunbase rb(state);
        qv::CalcSnapshot snapshot(rb, state);
        qv::Tmainfrm mainfrm(state, rb, snapshot);
        if (!mainfrm.started()) return 1;
        qv::Tplant plant(state, rb, snapshot);
        mainfrm.setPlant(&plant);
        mainfrm.show();
        const int rc = app.exec();
        // The plant window is owned here, not by the main window's panel.
        plant.setParent(nullptr);
        return rc;
    } catch (const std::exception& e) {
        qv::prompts().message(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        qv::prompts().message(QString());
    }
    return 1;
}
