#include <QApplication>
#include <QFile>
#include <QImage>
#include <QFontMetricsF>
#include <QFont>
#include <QTimer>

#include <map>
#include <set>

#include "aggregation_fixture.h"
#include "platform/report/render.h"
#include "platform/report/report.h"
#include "platform/report/reportpreview.h"
#include "reports/reportcommands.h"
#include "reports/sqlcursor.h"
#include "reports/windows/reportrun.h"

namespace {

using qv::ReportCommand;

const ReportCommand kAll[] = {ReportCommand::SourceEmissions, ReportCommand::ChemicalEmissions,
                              ReportCommand::CalcReport,      ReportCommand::ProductionData,
                              ReportCommand::EmissionFactors, ReportCommand::SpeciationProfiles,
                              ReportCommand::Variables};

struct ReportCommands : AggregationFixture {
    std::unique_ptr<qv::ReportDataSets> sets;
    std::unique_ptr<qv::ReportCommands> cmds;
    QStringList messages;

    void start(bool demo) {
        open(demo);
        setUp2();
    }
    void startSmall() {
        openSmall();
        setUp2();
    }
    void setUp2() {
        state.runFolder = tmp.path();
        state.selectedFacility = "F";
        sets = std::make_unique<qv::ReportDataSets>(db());
        cmds = std::make_unique<qv::ReportCommands>(*rb, *snap, state);
    }
    // Prepares the command's data and its default template; the prepared report or a failure.
    bool run(ReportCommand c, qv::report::Report& r) {
        messages.clear();
        if (!cmds->prepare(c, *sets, &messages)) return false;
        QString error;
        EXPECT_TRUE(qv::EnsureDefaultTemplate(state.runFolder, qv::ReportTemplateFile(c), &error)) << error.toStdString();
        EXPECT_TRUE(r.load(state.runFolder + "/" + qv::ReportTemplateFile(c))) << r.error().message().toStdString();
        sets->bindTo(r);
        const QVariantMap vars = cmds->variables();
        for (auto it = vars.begin(); it != vars.end(); ++it) r.setVariable(it.key(), it.value());
        const bool ok = r.prepare();
        EXPECT_TRUE(ok) << r.error().message().toStdString();
        return ok;
    }
    // The rows of the report's first table, cells by caption.
    std::vector<std::map<QString, QString>> table(const qv::report::Report& r, size_t index = 0) {
        std::vector<std::map<QString, QString>> out;
        const auto& p = r.prepared();
        if (index >= p.tables.size()) return out;
        const auto& t = p.tables[index];
        for (size_t i = 0; i < t.rows.size(); ++i) {
            std::map<QString, QString> row;
            for (size_t c = 0; c < t.captions.size(); ++c) row[t.captions[c]] = p.cellText(t, i, c).trimmed();
            out.push_back(row);
        }
        return out;
    }
};

// Every default template lays out against the demo facility, with its title filled in.
TEST_F(ReportCommands, EveryDefaultTemplatePreparesOnTheDemo) {
    start(true);
    selectPeriod("2024", "6");
    state.selectedScenario = "0";
    EXPECT_EQ(qv::DefaultTemplateNames().size(), 9);
    for (ReportCommand c : kAll) {
        SCOPED_TRACE(qv::ReportTemplateFile(c).toStdString());
        qv::report::Report r;
        ASSERT_TRUE(run(c, r)) << messages.join("; ").toStdString();
        ASSERT_GE(r.prepared().pages.size(), 1u);
        ASSERT_FALSE(r.prepared().tables.empty());
        if (c != ReportCommand::CalcReport) {
            EXPECT_GT(r.prepared().tables[0].rows.size(), 0u);
        }
        bool facility = false;
        for (const auto& item : r.prepared().pages[0].items) facility |= item.text.contains("Facility: F");
        EXPECT_TRUE(facility);
    }
}

// The footer sums of a report: (label, value) of every line whose label starts with
// `label`, the value being the text to the right of it on the same line.
std::vector<std::pair<QString, QString>> footerSums(const qv::report::Report& r, const QString& label) {
    std::vector<std::pair<QString, QString>> out;
    for (const auto& page : r.prepared().pages)
        for (const auto& a : page.items) {
            if (!a.text.startsWith(label)) continue;
            for (const auto& b : page.items)
                if (&a != &b && qAbs(b.rect.top() - a.rect.top()) < 0.01 && b.rect.left() >= a.rect.right() - 0.01)
                    out.emplace_back(a.text.mid(label.size()).trimmed(), b.text.trimmed());
        }
    return out;
}

// Totals add like with like: per species within a process (where it has more than one
// row), per profile; never a sum across species or profiles.
TEST_F(ReportCommands, TotalsArePerSpeciesAndPerProfile) {
    start(true);
    selectPeriod("2024", "6");
    state.selectedScenario = "0";
    qv::report::Report r;
    ASSERT_TRUE(run(ReportCommand::SourceEmissions, r));
    const QString text = qv::report::reportText(r.prepared());
    for (const char* across : {"Total process", "Total operation", "Total department", "Facility total"})
        EXPECT_FALSE(text.contains(across)) << across;
    std::multiset<std::pair<QString, QString>> got, want;
    // six significant digits, as small rates need
    auto fixed = [](double v) { return QString::asprintf("%.6g", v); };
    for (const auto& [species, value] : footerSums(r, "Total ")) got.insert({species, value});
    for (const auto& row : db().query("select species_id, sum(emission) from srcdet where recmedtp in ('AS','AF') "
                                      "group by department, operation, process, species_id having count(*) > 1").rows)
        want.insert({row[0].toString(), fixed(row[1].toDouble())});
    ASSERT_GT(want.size(), 5u);
    EXPECT_EQ(got, want);

    qv::report::Report p;
    ASSERT_TRUE(run(ReportCommand::SpeciationProfiles, p));
    std::multiset<QString> profiles, expected;
    for (const auto& [compid, value] : footerSums(p, "Total of profile "))
        profiles.insert(compid.section(' ', 0, 0) + "=" + value);
    for (const auto& row : db().query("select max(compid), sum(mass_fract) from relcompc group by specno").rows)
        expected.insert(row[0].toString() + "=" + QString::number(row[1].toDouble(), 'f', 5));
    ASSERT_GT(expected.size(), 2u);
    EXPECT_EQ(profiles, expected);
}

// On the demo, every text of every default report fits its column: the longest species,
// reference and source names are shown whole, not cut at the cell's edge.
TEST_F(ReportCommands, DemoTextsFitTheirColumns) {
    start(true);
    selectPeriod("2024", "6");
    state.selectedScenario = "0";
    state.updateInterval = 1;  // the demo's monthly interval, for the period table
    QImage device(1, 1, QImage::Format_Mono);
    device.setDotsPerMeterX(47244);
    device.setDotsPerMeterY(47244);
    const double mmPerPx = 25.4 / device.logicalDpiX();
    std::vector<ReportCommand> all(std::begin(kAll), std::end(kAll));
    all.push_back(ReportCommand::PeriodEmissions);
    for (ReportCommand c : all) {
        SCOPED_TRACE(qv::ReportTemplateFile(c).toStdString());
        qv::report::Report r;
        ASSERT_TRUE(run(c, r)) << messages.join("; ").toStdString();
        for (const auto& page : r.prepared().pages)
            for (const auto& item : page.items) {
                if (!item.cell || item.cell->wrap) continue;
                QFont font(item.cell->font.family);
                font.setPointSizeF(item.cell->font.size);
                font.setBold(item.cell->font.bold);
                font.setItalic(item.cell->font.italic);
                const QFontMetricsF fm(font, &device);
                for (const QString& line : item.text.split('\n'))
                    EXPECT_LE(fm.horizontalAdvance(line.trimmed()) * mmPerPx, item.rect.width() - 1.0 + 1e-6)
                        << line.toStdString();
            }
    }
}

// The shares of one species' total add up to 100 per cent.
TEST_F(ReportCommands, ChemicalSharesOfASpeciesAddUpTo100) {
    start(true);
    selectPeriod("2024", "6");
    state.selectedScenario = "0";
    qv::report::Report r;
    ASSERT_TRUE(run(ReportCommand::ChemicalEmissions, r));
    std::map<QString, double> sums;
    for (const auto& row : db().query("select species_id, cfract from (" +
                                      sets->cursor("frxDBDataset2")->sqlText() + ") where chemtot > 0").rows)
        sums[row[0].toString()] += row[1].toDouble();
    ASSERT_GT(sums.size(), 1u);
    for (const auto& [species, sum] : sums) EXPECT_NEAR(sum, 100.0, 1e-9) << species.toStdString();
}

// Production: a source with a stack and a fugitive point has two rows per period; a year
// without production shows no rows (and still a page).
TEST_F(ReportCommands, ProductionRowsPerEmissionPointAndYear) {
    startSmall();
    exec("insert into premiss (detrecord, srecord, specno, component, recmedtp, recmedid) values"
         " (3, 1, '    1', 'VOC', 'AF', 'F1');"
         "insert into premhist (detrecord, pinterval, period, emrate) values (3, 1, '2024-01-31', 1);"
         "insert into prsrchist (srecord, pinterval, period, production) values (1, 1, '2024-02-29', 3);");
    selectPeriod("2024", "3");
    state.selectedScenario = "0";
    qv::report::Report r;
    ASSERT_TRUE(run(ReportCommand::ProductionData, r)) << messages.join("; ").toStdString();
    const auto rows = table(r);
    ASSERT_EQ(rows.size(), 4u);
    std::map<QString, QStringList> byPeriod;
    for (const auto& row : rows) byPeriod[row.at("Period")] << row.at("Production");
    EXPECT_EQ(byPeriod["2024-01-31"], QStringList({"1", "1"}));
    EXPECT_EQ(byPeriod["2024-02-29"], QStringList({"3", "3"}));

    // Scenario 1 does not hold the source; 2023 has no production.
    for (auto [year, scenario] : {std::pair{"2024", "1"}, std::pair{"2023", "0"}}) {
        state.selectedYear = year;
        state.selectedScenario = scenario;
        qv::report::Report empty;
        ASSERT_TRUE(run(ReportCommand::ProductionData, empty)) << messages.join("; ").toStdString();
        EXPECT_TRUE(table(empty).empty()) << year << " " << scenario;
        EXPECT_GE(empty.prepared().pages.size(), 1u);
    }
}

// Calc Report: each stream shows the latest procedure version on or before the period end;
// a stream whose only version starts later is absent.
TEST_F(ReportCommands, CalcReportShowsTheVersionInForce) {
    startSmall();
    exec("insert into premiss (detrecord, srecord, specno, component, recmedtp, recmedid) values"
         " (3, 1, '    1', 'VOC', 'AF', 'F1');"
         "insert into premhist (detrecord, pinterval, period, emrate) values (3, 1, '2024-01-31', 1);"
         "insert into prochist (detrecord, pinterval, startdate, specno, proced) values"
         " (1, 1, '2023-01-01', '    1', 'old'), (1, 1, '2024-02-01', '    1', 'in force'),"
         " (1, 1, '2024-06-01', '    1', 'later'), (3, 1, '2024-05-01', '    1', 'future only');");
    selectPeriod("2024", "3");
    state.selectedScenario = "0";
    qv::report::Report r;
    ASSERT_TRUE(run(ReportCommand::CalcReport, r)) << messages.join("; ").toStdString();
    const auto rows = table(r);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("Stream"), "1");
    EXPECT_EQ(rows[0].at("Procedure"), "in force");
}

// Emission factors: the year's stored rates of the stack and fugitive streams only.
TEST_F(ReportCommands, EmissionFactorsOfTheYear) {
    startSmall();
    selectPeriod("2024", "3");
    state.selectedScenario = "2";
    qv::report::Report r;
    ASSERT_TRUE(run(ReportCommand::EmissionFactors, r)) << messages.join("; ").toStdString();
    const auto rows = table(r);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].at("Emission point"), "E1");
    EXPECT_EQ(rows[1].at("Rate"), "5.000000000");
}

// The scenario box must hold a whole number (it selects the sources by their bit); the
// lists that need no period or scenario work without them.
TEST_F(ReportCommands, ScenarioMustBeAWholeNumber) {
    startSmall();
    selectPeriod("2024", "3");
    state.selectedScenario = "1.5";
    for (ReportCommand c : {ReportCommand::SourceEmissions, ReportCommand::ProductionData,
                            ReportCommand::EmissionFactors, ReportCommand::CalcReport}) {
        qv::report::Report r;
        EXPECT_FALSE(run(c, r));
        EXPECT_EQ(messages, QStringList{"The selected scenario \"1.5\" is not a whole number"});
    }
    selectPeriod("", "");
    state.selectedScenario.clear();
    for (ReportCommand c : {ReportCommand::SpeciationProfiles, ReportCommand::Variables}) {
        qv::report::Report r;
        EXPECT_TRUE(run(c, r)) << messages.join("; ").toStdString();
    }
}

// The run folder's copy is used and never replaced; a broken or unwritable one is a
// message and no preview.
// An unedited copy of an earlier default is brought up to date; an edited one is kept.
TEST_F(ReportCommands, SupersededDefaultInTheRunFolderIsReplaced) {
    QFile old(QStringLiteral(QV_TEST_DATA_DIR) + "/report/superseded_source_detail.fr3");
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    const QByteArray superseded = old.readAll();
    const QString path = tmp.filePath("source_detail.fr3");
    auto put = [&](const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    auto content = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    QString error;
    put(superseded);
    ASSERT_TRUE(qv::EnsureDefaultTemplate(tmp.path(), "source_detail.fr3", &error)) << error.toStdString();
    EXPECT_EQ(content(), qv::DefaultTemplate("source_detail.fr3"));
    const QByteArray edited = superseded + "\n";
    put(edited);
    ASSERT_TRUE(qv::EnsureDefaultTemplate(tmp.path(), "source_detail.fr3", &error));
    EXPECT_EQ(content(), edited);
}

TEST_F(ReportCommands, TemplateInTheRunFolder) {
    startSmall();
    int opened = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* w = qobject_cast<qv::report::ReportPreview*>(QApplication::activeModalWidget())) {
            ++opened;
            w->accept();
        }
    });
    watch.start(20);
    const QString path = tmp.filePath("profiles.fr3");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<report>\n<masterdata dataset=\"frxDBDataset6\">\n<text>[frxDBDataset6.\"SPECNO\"]</tex>\n</report>");
    }
    EXPECT_FALSE(qv::RunReportCommand(ReportCommand::SpeciationProfiles, *rb, *snap, state));
    ASSERT_EQ(ps.p.messages.size(), 1);
    EXPECT_TRUE(ps.p.messages[0].startsWith(path + ", line 3, column ")) << ps.p.messages[0].toStdString();
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll().endsWith("</report>"));  // not replaced by the default
    }
    // A field the data set does not have.
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<report><masterdata dataset=\"frxDBDataset6\"><text>[frxDBDataset6.\"NOPE\"]</text></masterdata></report>");
    }
    EXPECT_FALSE(qv::RunReportCommand(ReportCommand::SpeciationProfiles, *rb, *snap, state));
    ASSERT_EQ(ps.p.messages.size(), 2);
    EXPECT_TRUE(ps.p.messages[1].endsWith("Unknown field \"NOPE\" in data set \"frxDBDataset6\"")) << ps.p.messages[1].toStdString();

    // A run folder where the default cannot be written.
    state.runFolder = tmp.filePath("no/such/folder");
    EXPECT_FALSE(qv::RunReportCommand(ReportCommand::Variables, *rb, *snap, state));
    ASSERT_EQ(ps.p.messages.size(), 3);
    EXPECT_TRUE(ps.p.messages[2].startsWith("Could not write the report template")) << ps.p.messages[2].toStdString();

    // Missing: the default is written and the preview opens.
    state.runFolder = tmp.path();
    EXPECT_TRUE(qv::RunReportCommand(ReportCommand::Variables, *rb, *snap, state));
    EXPECT_TRUE(QFile::exists(tmp.filePath("variables.fr3")));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(ps.p.messages.size(), 3);
}

}  // namespace
