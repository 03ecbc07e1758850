#include "reports/windows/reportrun.h"

#include <QDir>
#include <QLineEdit>

#include "db/appstate.h"
#include "platform/prompts/prompts.h"
#include "platform/report/report.h"
#include "platform/report/reportpreview.h"
#include "reports/modelsourcedetail.h"
#include "reports/periodemissions.h"
#include "reports/sqlcursor.h"
#include "reports/windows/tmodlinkfrm.h"
#include "db/trunbase.h"

namespace qv {

namespace {

// Writes the template into the run folder when it is missing there, binds the data sets and
// the title variables, and shows the preview (or why it cannot).
bool showTemplate(const QString& file, ReportDataSets& sets, ReportCommands& commands, const AppState& state,
                  QWidget* parent) {
    report::Report report;
    QString path, error;
    if (!SetUpReport(state.runFolder, file, sets, commands.variables(), &report, &path, &error)) {
        prompts().message(error);
        return false;
    }
    return report::ReportPreview::showReport(report, path, state.runFolder, parent);
}

}  // namespace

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
    return showTemplate(ReportTemplateFile(c), sets, commands, state, parent);
}

bool RunPeriodEmissions(Trunbase& rb, CalcSnapshot& snapshot, const AppState& state, QWidget* parent) {
    QStringList messages;
    bool ok = false;
    {
        BusyCursor busy;
        ok = PeriodEmissions(rb, snapshot, state).build(&messages);
    }
    for (const QString& m : messages) prompts().message(m);
    if (!ok) return false;
    ReportDataSets sets(rb.qvrcon());
    sets.setQuery(QStringLiteral("frxDBDataset9"), QStringLiteral("select * from stkemissm"));
    ReportCommands commands(rb, snapshot, state);
    return showTemplate(QStringLiteral("process_emissions.fr3"), sets, commands, state, parent);
}

bool RunModelSourceDetail(Trunbase& rb, CalcSnapshot& snapshot, const AppState& state, QWidget* parent) {
    ModelSourceDetail detail(rb, snapshot, state);
    QStringList messages;
    bool ok = false;
    {
        BusyCursor busy;
        ok = detail.aggregate(&messages);
    }
    for (const QString& m : messages) prompts().message(m);
    if (!ok) return false;
    ModelLinkInput in;
    {
        Tmodlinkfrm dlg(parent);
        dlg.exec();
        if (dlg.edrlink->text().trimmed().isEmpty()) {
            prompts().message(QStringLiteral("You have not supplied a valid database link!"));
            return false;
        }
        in = {dlg.edrlink->text().trimmed(), dlg.edrid->text().trimmed(), dlg.edplink->text().trimmed(),
              dlg.edpname->text().trimmed()};
    }
    messages.clear();
    {
        BusyCursor busy;
        ok = detail.build(in, &messages);
    }
    for (const QString& m : messages) prompts().message(m);
    if (!ok) return false;
    ReportDataSets sets(rb.qvrcon());
    sets.setQuery(QStringLiteral("frxDBDataset12"), ModelSourceDetailQuery());
    ReportCommands commands(rb, snapshot, state);
    return showTemplate(QStringLiteral("modsrcdet.fr3"), sets, commands, state, parent);
}

}  // namespace qv
