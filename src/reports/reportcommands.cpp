#include "reports/reportcommands.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "db/appstate.h"
#include "db/trunbase.h"
#include "reports/aggregation.h"
#include "reports/calcsnapshot.h"
#include "reports/periodemissions.h"
#include "platform/report/report.h"
#include "reports/sqlcursor.h"

static void initReportResources() { Q_INIT_RESOURCE(reports); }

namespace qv {

QString ReportTemplateFile(ReportCommand c) {
    switch (c) {
    case ReportCommand::SourceEmissions: return QStringLiteral("source_detail.fr3");
    case ReportCommand::ChemicalEmissions: return QStringLiteral("emission_summary.fr3");
    case ReportCommand::CalcReport: return QStringLiteral("calculation_of_emissions.fr3");
    case ReportCommand::ProductionData: return QStringLiteral("production_data.fr3");
    case ReportCommand::EmissionFactors: return QStringLiteral("emfactors.fr3");
    case ReportCommand::SpeciationProfiles: return QStringLiteral("profiles.fr3");
    case ReportCommand::Variables: return QStringLiteral("variables.fr3");
    case ReportCommand::PeriodEmissions: return QStringLiteral("process_emissions.fr3");
    case ReportCommand::ModelSourceDetail: return QStringLiteral("modsrcdet.fr3");
    }
    return {};
}

QList<ReportCommand> AllReportCommands() {
    return {ReportCommand::SourceEmissions,    ReportCommand::ChemicalEmissions, ReportCommand::CalcReport,
            ReportCommand::ProductionData,     ReportCommand::EmissionFactors,   ReportCommand::SpeciationProfiles,
            ReportCommand::Variables,          ReportCommand::PeriodEmissions,   ReportCommand::ModelSourceDetail};
}

QString ReportCommandName(ReportCommand c) { return ReportTemplateFile(c).chopped(4); }

std::optional<ReportCommand> ReportCommandNamed(const QString& name) {
    for (ReportCommand c : AllReportCommands())
        if (ReportCommandName(c) == name) return c;
    return std::nullopt;
}

QStringList DefaultTemplateNames() {
    initReportResources();
    return QDir(QStringLiteral(":/reports")).entryList({QStringLiteral("*.fr3")}, QDir::Files, QDir::Name);
}

QByteArray DefaultTemplate(const QString& fileName) {
    initReportResources();
    if (fileName.contains('/') || fileName.contains('\\')) return {};
    QFile f(QStringLiteral(":/reports/") + fileName);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

bool SetUpReport(const QString& runFolder, const QString& fileName, const ReportDataSets& sets,
                 const QVariantMap& variables, report::Report* report, QString* templatePath, QString* error) {
    if (!EnsureDefaultTemplate(runFolder, fileName, error)) return false;
    sets.bindTo(*report);
    for (auto it = variables.begin(); it != variables.end(); ++it) report->setVariable(it.key(), it.value());
    *templatePath = QDir(runFolder).filePath(fileName);
    return true;
}

namespace {

// Earlier default templates, byte for byte (SHA-256): a run folder copy that is one of them
// was never edited and is replaced by the current default; any other copy is the user's.
// Earlier defaults added up different species or profiles, showed small g/s figures with
// too few significant digits, or cut long texts at the column's edge.
bool supersededDefault(const QString& path) {
    static const char* const kOld[] = {
        "405aaad0e16ca3b3891daa245f03add9b4006e2c3b38d83fdfe3e126f7859209",  // source_detail.fr3
        "45a967795d904fb2905c4ced25e7dd2b6ab4d16173a6ed4a551e96477765dac3",  // source_detail.fr3
        "38327f392cb4417aa4f4a98b3a438bf6433588686a8f01c4ce77ea4eb41bcc6e",  // profiles.fr3
        "8676f5576c4c83b930ba62fcc7624aec05bebda786f3a593022a48b7398416fd",  // emission_summary.fr3
        "0cc70c096695640a817fee2384395ef7c0507ed7bbf00f3bf16e5a74d7b1d2bf",  // process_emissions.fr3
        "7d7587d202ce95b63ed14cdb288d00977c3b7791a8748fa5730c704fb0484048",  // process_emissions.fr3
        "f4605e3c34ed670a39520169de359cd843dd32c8f1e2a1d14097c6e0ca6657d6",  // modsrcdet.fr3
        "2857e9055bdb228c027dac85c623a1eaf5d04e49865944d0a9bb34c61fa5c9b6",  // calculation_of_emissions.fr3
        "673bc71b32688455d5d3a184fc1069bb0484cde557c2188ac89c5d27d5b4a68c",  // variables.fr3
    };
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray hash = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
    for (const char* h : kOld)
        if (hash == h) return true;
    return false;
}

}  // namespace

bool EnsureDefaultTemplate(const QString& folder, const QString& fileName, QString* error) {
    const QString path = QDir(folder).filePath(fileName);
    if (QFileInfo::exists(path) && !supersededDefault(path)) return true;  // the user's copy, whatever it holds
    const QByteArray xml = DefaultTemplate(fileName);
    if (xml.isEmpty()) {
        *error = path + QStringLiteral(": The report template does not exist");
        return false;
    }
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(xml) != xml.size() || !f.commit()) {
        *error = QStringLiteral("Could not write the report template %1: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

ReportCommands::ReportCommands(Trunbase& rb, CalcSnapshot& snapshot, const AppState& state)
    : rb_(rb), snapshot_(snapshot), s_(state) {}

QVariantMap ReportCommands::variables() const {
    QVariantMap v;
    v.insert(QStringLiteral("facility"), s_.facilityTitle());
    v.insert(QStringLiteral("year"), s_.selectedYear);
    v.insert(QStringLiteral("month"), s_.selectedMonth);
    v.insert(QStringLiteral("period"), s_.PeriodEndDate());
    v.insert(QStringLiteral("scenario"), s_.selectedScenario.trimmed());
    return v;
}

// The scenario selects the sources by its bit: a box that holds no whole number would
// select a wrong set (or none) without saying so.
bool ReportCommands::scenarioNumber(int* n, QStringList* messages) const {
    bool ok = false;
    *n = s_.selectedScenario.trimmed().toInt(&ok);
    if (!ok)
        messages->append(
            QStringLiteral("The selected scenario \"%1\" is not a whole number").arg(s_.selectedScenario));
    return ok;
}

bool ReportCommands::rebuildSnapshot(QStringList* messages) {
    QString error;
    if (snapshot_.RebuildCalcSnapshot(&error)) return true;
    messages->append(error);
    return false;
}

bool ReportCommands::aggregate(int n, QStringList* messages) {
    StackEmissions agg(rb_, snapshot_, s_);
    QString message;
    if (agg.BuildStackEmissions(PermitMax, n, &message)) return true;
    if (!message.isEmpty()) messages->append(message);
    messages->append(QStringLiteral("Unable to create the report"));
    return false;
}

bool ReportCommands::calcReport(int n, QStringList* messages) {
    if (!rebuildSnapshot(messages)) return false;
    if (!aggregate(n, messages)) return false;
    auto& db = rb_.qvrcon();
    const QVariant bit = StackEmissions::ScenarioBit(n);
    // proced comes from the row holding the greatest start date (SQLite's bare column
    // beside max()).
    const bool ok =
        db.exec(QStringLiteral("drop table if exists rptproced")) &&
        db.exec(QStringLiteral(
                    "create table if not exists rptproced as select detrecord, max(startdate) as startdate, proced "
                    "from (select prochist.detrecord, startdate, prsource.scenarios, prochist.proced from prochist "
                    "join cpremiss on cpremiss.detrecord = prochist.detrecord "
                    "join prsource on prsource.srecord = cpremiss.srecord "
                    "where startdate <= ? and ((scenarios & ?) = ?) order by cpremiss.detrecord,startdate) "
                    "group by detrecord"),
                {s_.PeriodEndDate(), bit, bit});
    if (!ok) {
        messages->append(QStringLiteral("Error accessing report: ") + db.lastError());
        return false;
    }
    return true;
}

bool ReportCommands::productionData(int n, ReportDataSets& sets, QStringList* messages) {
    if (!aggregate(n, messages)) return false;
    auto& db = rb_.qvrcon();
    const bool ok =
        db.exec(QStringLiteral("drop table if exists rptproduction")) &&
        db.exec(QStringLiteral(
            "create table if not exists rptproduction as select distinct process.process,process.record,"
            "prsource.source,prsource.srecord,date(prsrchist.period) as period,prsource.units,prsource.permitoper,"
            "cpremiss.recmedid, prsrchist.production,"
            "prsrchist.phrsperday*prsrchist.pdaysperwk*prsrchist.pweeksperprd as hours "
            "from process join prsource on process.record=prsource.record "
            "join prsrchist on prsource.srecord = prsrchist.srecord "
            "join cpremiss on prsource.srecord = cpremiss.srecord "
            "where cpremiss.recmedtp in ('AS','AF') order by process.process,prsource.source,prsrchist.period"));
    if (!ok) {
        messages->append(QStringLiteral("Error accessing report: ") + db.lastError());
        return false;
    }
    const QVariant bit = StackEmissions::ScenarioBit(n);
    sets.setQuery(
        QStringLiteral("frxDBDataset5"),
        QStringLiteral("select process.department,process.operation,process.process, prsource.source,"
                       "date(rptproduction.period) as period,rptproduction.permitoper, rptproduction.production,"
                       "rptproduction.units,rptproduction.hours from process "
                       "join prsource on process.record = prsource.record "
                       "join rptproduction on rptproduction.srecord = prsource.srecord "
                       "where strftime('%Y',period) = ? and ((scenarios & ?) = ?) "
                       "order by department,operation,process.process,rptproduction.source"),
        {s_.selectedYear.trimmed(), bit, bit});
    // Opened here so that a failure is this command's message, not the template's.
    if (!sets.cursor(QStringLiteral("frxDBDataset5"))->first()) {
        messages->append(QStringLiteral("Error accessing report: ") +
                         sets.cursor(QStringLiteral("frxDBDataset5"))->errorText());
        return false;
    }
    sets.cursor(QStringLiteral("frxDBDataset5"))->release();  // the report reads it again
    return true;
}

bool ReportCommands::emissionFactors(int n, ReportDataSets& sets, QStringList* messages) {
    if (!rebuildSnapshot(messages)) return false;
    const QVariant bit = StackEmissions::ScenarioBit(n);
    sets.setQuery(
        QStringLiteral("frxDBDataset8"),
        QStringLiteral("select department,operation,process,source,prsource.units,cpremiss.component,"
                       "cpremiss.recmedid,premhist.pinterval,premhist.period,premhist.emrate from premhist "
                       "join cpremiss on premhist.detrecord = cpremiss.detrecord "
                       "join prsource on prsource.srecord = cpremiss.srecord "
                       "join process on process.record = prsource.record "
                       "where cpremiss.recmedtp in ('AS','AF') and strftime('%Y',period) = ? "
                       "and ((scenarios & ?) = ?) "
                       "order by department,operation,process, source,cpremiss.detrecord,cpremiss.recmedtp,period"),
        {s_.selectedYear.trimmed(), bit, bit});
    if (!sets.cursor(QStringLiteral("frxDBDataset8"))->first()) {
        messages->append(QStringLiteral("Could not access database"));
        return false;
    }
    sets.cursor(QStringLiteral("frxDBDataset8"))->release();  // the report reads it again
    return true;
}

bool ReportCommands::prepareAggregation(QStringList* messages) {
    int n = 0;
    aggregated_ = scenarioNumber(&n, messages) && aggregate(n, messages);
    return aggregated_;
}

bool ReportCommands::modelSourceDetail(int n, ReportDataSets& sets, QStringList* messages) {
    if (!aggregated_ && !aggregate(n, messages)) return false;
    if (!ModelSourceDetail(rb_, snapshot_, s_).build(link_, messages)) return false;
    sets.setQuery(QStringLiteral("frxDBDataset12"), ModelSourceDetailQuery());
    return true;
}

bool ReportCommands::prepare(ReportCommand c, ReportDataSets& sets, QStringList* messages) {
    if (c == ReportCommand::SpeciationProfiles || c == ReportCommand::Variables) return true;
    int n = 0;
    if (!scenarioNumber(&n, messages)) return false;
    switch (c) {
    case ReportCommand::SourceEmissions:
    case ReportCommand::ChemicalEmissions: return aggregate(n, messages);
    case ReportCommand::CalcReport: return calcReport(n, messages);
    case ReportCommand::ProductionData: return productionData(n, sets, messages);
    case ReportCommand::EmissionFactors: return emissionFactors(n, sets, messages);
    case ReportCommand::PeriodEmissions:
        if (!PeriodEmissions(rb_, snapshot_, s_).build(messages)) return false;
        sets.setQuery(QStringLiteral("frxDBDataset9"), QStringLiteral("select * from stkemissm"));
        return true;
    case ReportCommand::ModelSourceDetail: return modelSourceDetail(n, sets, messages);
    default: return true;
    }
}

}  // namespace qv
