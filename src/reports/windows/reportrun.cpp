#include "reports/windows/reportrun.h"

#include <QDir>
#include <QLineEdit>

#include "db/appstate.h"
#include "platform/prompts/prompts.h"
#include "platform/report/report.h"
#include "platform/report/reportpreview.h"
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

namespace {

// The model link, asked after the aggregation as the command always has; false (with the
// message said) when none is given.
bool askModelLink(QWidget* parent, ModelLinkInput* in) {
    Tmodlinkfrm dlg(parent);
    dlg.exec();
    if (dlg.edrlink->text().trimmed().isEmpty()) {
        prompts().message(QStringLiteral("You have not supplied a valid database link!"));
        return false;
    }
    *in = {dlg.edrlink->text().trimmed(), dlg.edrid->text().trimmed(), dlg.edplink->text().trimmed(),
           dlg.edpname->text().trimmed()};
    return true;
}

bool say(bool ok, const QStringList& messages) {
    for (const QString& m : messages) prompts().message(m);
    return ok;
}

}  // namespace

bool RunReportCommand(ReportCommand c, Trunbase& rb, CalcSnapshot& snapshot, const AppState& state,
                      QWidget* parent) {
    ReportDataSets sets(rb.qvrcon());
    ReportCommands commands(rb, snapshot, state);
    QStringList messages;
    if (c == ReportCommand::ModelSourceDetail) {
        bool ok = false;
        {
            BusyCursor busy;
            ok = commands.prepareAggregation(&messages);
        }
        ModelLinkInput in;
        if (!say(ok, messages) || !askModelLink(parent, &in)) return false;
        commands.setModelLink(in);
        messages.clear();
    }
    bool ok = false;
    {
        BusyCursor busy;
        ok = commands.prepare(c, sets, &messages);
    }
    if (!say(ok, messages)) return false;
    return showTemplate(ReportTemplateFile(c), sets, commands, state, parent);
}

bool RunPeriodEmissions(Trunbase& rb, CalcSnapshot& snapshot, const AppState& state, QWidget* parent) {
    return RunReportCommand(ReportCommand::PeriodEmissions, rb, snapshot, state, parent);
}

bool RunModelSourceDetail(Trunbase& rb, CalcSnapshot& snapshot, const AppState& state, QWidget* parent) {
    return RunReportCommand(ReportCommand::ModelSourceDetail, rb, snapshot, state, parent);
}

}  // namespace qv
