#pragma once
// The Regulatory menu's report commands: each prepares its data in the facility database
// (aggregation, a work table of its own or a query with the selected year and scenario
// bound) and names the template to show. Plain rules: messages are returned, the window
// shows them and the preview.

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

#include "reports/modelsourcedetail.h"

namespace qv {

class Trunbase;
class CalcSnapshot;
class ReportDataSets;
namespace report {
class Report;
}
struct AppState;

enum class ReportCommand {
    SourceEmissions,
    ChemicalEmissions,
    CalcReport,
    ProductionData,
    EmissionFactors,
    SpeciationProfiles,
    Variables,
    PeriodEmissions,
    ModelSourceDetail,  // needs the model link (ReportCommands::setModelLink)
};

// The template file the command opens from the run folder ("source_detail.fr3", ...).
QString ReportTemplateFile(ReportCommand c);
// Every command; its name (on the command line) is the template file without ".fr3".
QList<ReportCommand> AllReportCommands();
QString ReportCommandName(ReportCommand c);
std::optional<ReportCommand> ReportCommandNamed(const QString& name);

// Writes the program's default template for fileName into folder when the file is not
// there, or when it is an unedited copy of an earlier default; a user's copy is never
// replaced. False with the reason when it cannot be written
// (or the program has no default of that name).
bool EnsureDefaultTemplate(const QString& folder, const QString& fileName, QString* error);
// The default template shipped with the program (empty when there is none of that name).
QByteArray DefaultTemplate(const QString& fileName);

// Sets a report up to be prepared, for the preview and the command line alike: the template
// is written into the run folder when missing there, the data sets are bound and the title
// variables set. *templatePath is the file the report is then loaded from. False with the
// reason when the template cannot be written.
bool SetUpReport(const QString& runFolder, const QString& fileName, const ReportDataSets& sets,
                 const QVariantMap& variables, report::Report* report, QString* templatePath, QString* error);
QStringList DefaultTemplateNames();

class ReportCommands {
public:
    ReportCommands(Trunbase& rb, CalcSnapshot& snapshot, const AppState& state);

    // Builds what the command's report reads and sets the data sets that depend on the
    // selection. False with the messages to show, in order (the snapshot's own first when
    // it cannot be built).
    bool prepare(ReportCommand c, ReportDataSets& sets, QStringList* messages);

    // The titles' variables: facility, year, month, period (end date), scenario.
    QVariantMap variables() const;

    // The model link the model source detail reads.
    void setModelLink(const ModelLinkInput& link) { link_ = link; }
    // The aggregation the model source detail starts with, run before the window asks for
    // the link; prepare does not repeat it. False with the messages.
    bool prepareAggregation(QStringList* messages);

private:
    bool scenarioNumber(int* n, QStringList* messages) const;
    bool rebuildSnapshot(QStringList* messages);
    bool aggregate(int n, QStringList* messages);
    bool calcReport(int n, QStringList* messages);
    bool productionData(int n, ReportDataSets& sets, QStringList* messages);
    bool emissionFactors(int n, ReportDataSets& sets, QStringList* messages);
    bool modelSourceDetail(int n, ReportDataSets& sets, QStringList* messages);

    ModelLinkInput link_;
    bool aggregated_ = false;

    Trunbase& rb_;
    CalcSnapshot& snapshot_;
    const AppState& s_;
};

}  // namespace qv
