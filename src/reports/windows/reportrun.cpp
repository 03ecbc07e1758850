#include "reports/windows/reportrun.h"

#include <QDir>

#include "db/appstate.h"
#include "platform/prompts/prompts.h"
#include "platform/report/report.h"
#include "platform/report/reportpreview.h"
#include "reports/sqlcursor.h"
#include "db/trunbase.h"

namespace qv {

bool RunReportCommand(ReportCommand c, Trunbase& rb, CalcSnapshot& snapshot, const AppState& state,
                      QWidget* parent) {
    ReportDataSets sets(rb.qvrcon());
    ReportCommands commands(rb, snapshot, state);
    QStringList messages;
    bool ok = false;
    {
        BusyCursor busy;
        ok = commands.prepare(c, sets, &messages);
    }
    for (const QString& m : messages) prompts().message(m);
    if (!ok) return false;
    const QString file = ReportTemplateFile(c);
    QString error;
    if (!EnsureDefaultTemplate(state.runFolder, file, &error)) {
        prompts().message(error);
        return false;
    }
    report::Report report;
    sets.bindTo(report);
    const QVariantMap vars = commands.variables();
    for (auto it = vars.begin(); it != vars.end(); ++it) report.setVariable(it.key(), it.value());
    return report::ReportPreview::showReport(report, QDir(state.runFolder).filePath(file), state.runFolder, parent);
}

}  // namespace qv
