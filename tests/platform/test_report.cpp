// The report engine on rows in memory: grouping and totals, formats, pages, long text,
// template and binding errors, and every export read back.
#include <gtest/gtest.h>

#include "platform/report/render.h"
#include "platform/report/report.h"
#include "report_helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <type_traits>

using namespace qv::report;
using reporttest::allTexts;
using reporttest::pageTexts;

namespace {

const QString kData = QStringLiteral(QV_TEST_DATA_DIR "/report/");

MemoryCursor emissions() {
    return MemoryCursor({"DEPARTMENT", "SOURCE", "EMISSION", "SHARE"},
                        {{"Boilers", "B1", 0.1, 0.25},
                         {"Boilers", "B2", 0.2, 0.5},
                         {"Boilers", "B3", 0.3, 0.25},
                         {"Paint", "P1", 1.25, 0.999996},
                         {"Paint", "P2", 0.000000001, QVariant()}});
}

// The department as a number, once an integer and once a real, as SQLite may return it.
MemoryCursor numericGroups() {
    return MemoryCursor({"DEPARTMENT", "SOURCE", "EMISSION", "SHARE"},
                        {{qlonglong(7), "A", 1.0, 0.5}, {7.0, "B", 2.0, 0.5}, {8.5, "C", 4.0, 1.0}});
}

void bindCommon(Report& r, Cursor* ds) {
    r.bind("DS", ds);  // names match without regard to case
    r.setVariable("facility", "Plant One");
    r.setVariable("period", "2023-12-31");
}

qsizetype indexOf(const QStringList& l, const QString& s) { return l.indexOf(s); }

// Enough rows for groups.fr3 to run over several pages.
MemoryCursor manyEmissions() {
    MemoryCursor ds({"DEPARTMENT", "SOURCE", "EMISSION", "SHARE"}, {});
    for (int i = 0; i < 300; ++i)
        ds.addRow({i < 150 ? "A" : i < 250 ? "B & <C>" : "C", QString("S%1").arg(i, 3, 10, QChar('0')), i * 0.001,
                   i % 7 ? QVariant(0.5) : QVariant()});
    return ds;
}

// A growing text broken over pages; no page count.
const QByteArray kLongText = R"(<report name="Calc">
  <page size="A5" top="10" bottom="10"/>
  <masterdata height="6" dataset="p">
    <text x="0" y="0" w="30" h="5" bold="1">[p."NAME"]</text>
    <text x="30" y="1" w="90" h="5" grow="1" font="Courier" size="8">[p."TEXT"]</text>
  </masterdata>
  <pagefooter height="5"><text x="0" y="0" w="100" h="5">[Page#]</text></pagefooter>
</report>)";

MemoryCursor longTexts() {
    QStringList words;
    for (int i = 0; i < 1500; ++i) words << QString("w%1").arg(i);
    return MemoryCursor({"NAME", "TEXT"}, {{"first", words.join(' ')}, {"second", "short text"}});
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

qsizetype pdfPages(const QByteArray& pdf) {
    return pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page ");
}

template <class Writer>
void attach(Report& r, Writer& w) {
    if constexpr (std::is_base_of_v<TableSink, Writer>)
        r.setTableSink(&w);
    else
        r.setPageSink(&w);
}

// Keeps copies of the pages it is handed; fails at page failAt (1-based) when set.
struct PageRecorder : PageSink {
    std::vector<PreparedPage> pages;
    size_t failAt = 0;
    bool page(const PreparedReport&, const PreparedPage& p) override {
        if (pages.size() + 1 == failAt) return false;
        pages.push_back(p);
        return true;
    }
    QString errorText() const override { return QStringLiteral("No space left on device"); }
};

// Rows that end in a read error, as a statement that fails part way.
class FailingCursor : public MemoryCursor {
public:
    using MemoryCursor::MemoryCursor;
    QString errorText() const override { return eof() ? QStringLiteral("disk I/O error") : QString(); }
};

}  // namespace

TEST(ReportEngine, GroupsTotalsAndFormats) {
    Report r;
    ASSERT_TRUE(r.load(kData + "groups.fr3")) << r.error().message().toStdString();
    MemoryCursor ds = emissions();
    bindCommon(r, &ds);
    ASSERT_TRUE(r.prepare()) << r.error().message().toStdString();
    const PreparedReport& p = r.prepared();
    EXPECT_EQ(p.name, "Group Test");
    ASSERT_EQ(p.pages.size(), 1u);
    const QStringList t = allTexts(p);
    for (const char* s : {"Emissions of Plant One", "Period 2023-12-31", "Department Boilers",
                          "Total Boilers (3 sources)", "     0.600000000", "Department Paint",
                          "Total Paint (2 sources)", "     1.250000001", "     1.850000001",
                          "Facility total, max 1.25", "Page 1 of 1", "0.25000", "1.00000", "     0.000000001"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(s))) << s << "\n" << t.join(" | ").toStdString();
    // The null share prints as nothing, not as 0.
    EXPECT_FALSE(t.contains("0.00000"));
    // Header, rows, footer of a group in order; the footer names its own group.
    EXPECT_LT(indexOf(t, "Department Boilers"), indexOf(t, "B1"));
    EXPECT_LT(indexOf(t, "B3"), indexOf(t, "Total Boilers (3 sources)"));
    EXPECT_LT(indexOf(t, "Total Boilers (3 sources)"), indexOf(t, "Department Paint"));
    EXPECT_LT(indexOf(t, "P2"), indexOf(t, "Total Paint (2 sources)"));

    ASSERT_EQ(p.tables.size(), 1u);
    const PreparedTable& tab = p.tables[0];
    EXPECT_EQ(tab.captions, (std::vector<QString>{"Department", "Source", "Emission (g/s)", "Share"}));
    ASSERT_EQ(tab.rows.size(), 5u);
    EXPECT_EQ(tab.rows[3][2].toDouble(), 1.25);
    EXPECT_EQ(p.cellText(tab, 0, 2), "     0.100000000");
}

TEST(ReportEngine, GroupsByShownValue) {
    Report r;
    ASSERT_TRUE(r.load(kData + "groups.fr3"));
    MemoryCursor ds = numericGroups();
    bindCommon(r, &ds);
    ASSERT_TRUE(r.prepare());
    const QStringList t = allTexts(r.prepared());
    EXPECT_TRUE(t.contains("Total 7 (2 sources)")) << t.join(" | ").toStdString();
    EXPECT_TRUE(t.contains("Total 8.5 (1 sources)"));
}

TEST(ReportEngine, PagesRepeatHeadersAndNumberEveryPage) {
    Report r;
    ASSERT_TRUE(r.load(kData + "groups.fr3"));
    MemoryCursor ds({"DEPARTMENT", "SOURCE", "EMISSION", "SHARE"}, {});
    double sumA = 0;
    for (int i = 0; i < 300; ++i) {
        const QString dept = i < 150 ? "A" : i < 250 ? "B" : "C";
        ds.addRow({dept, QString("S%1").arg(i, 3, 10, QChar('0')), i * 0.001, 0.5});
        if (dept == "A") sumA += i * 0.001;
    }
    bindCommon(r, &ds);
    ASSERT_TRUE(r.prepare()) << r.error().message().toStdString();
    const PreparedReport& p = r.prepared();
    const size_t n = p.pages.size();
    ASSERT_GE(n, 6u);
    const double footerTop = p.page.height - p.page.bottom - 6;
    int nextRow = 0;
    for (size_t i = 0; i < n; ++i) {
        const QStringList t = pageTexts(p, i);
        EXPECT_TRUE(t.contains(QString("Page %1 of %2").arg(i + 1).arg(n))) << i;
        EXPECT_EQ(t.value(i == 0 ? 1 : 0), "Period 2023-12-31") << "page header first on page " << i;
        EXPECT_TRUE(t.contains("Department")) << "data header on page " << i;
        // A group that goes on from the last page shows its header again first.
        const QString firstDept = nextRow < 150 ? "A" : nextRow < 250 ? "B" : "C";
        if (i > 0) {
            EXPECT_EQ(t.value(t.indexOf("Emission (g/s)") + 1), "Department " + firstDept) << "page " << i;
        }
        for (const QString& s : t) {
            if (s.startsWith('S') && s.size() == 4) {
                EXPECT_EQ(s, QString("S%1").arg(nextRow++, 3, 10, QChar('0')));
            }
        }
        for (const auto& it : p.pages[i].items) {
            if (it.cell && !it.text.startsWith("Page ")) {
                EXPECT_LE(it.rect.bottom(), footerTop + 1e-6) << it.text.toStdString();
            }
        }
    }
    EXPECT_EQ(nextRow, 300);
    EXPECT_TRUE(allTexts(p).contains(QString::number(sumA, 'f', 9).rightJustified(16)));
}

// Nested group headers go to the next page together with their first row: none is left
// alone at a page foot. A footer with minrows is left out for a group of fewer rows.
TEST(ReportEngine, HeadersStayWithTheirFirstRowAndOneRowTotalsAreLeftOut) {
    const QByteArray xml = R"(<report name="Nested">
  <page size="A4" orientation="portrait" left="10" top="10" right="10" bottom="10"/>
  <groupheader height="7" expression='[ds."D"]'><text x="0" y="0" w="100" h="5">Dept [ds."D"]</text></groupheader>
  <groupheader height="7" expression='[ds."O"]'><text x="5" y="0" w="100" h="5">Op [ds."O"]</text></groupheader>
  <masterdata height="5" dataset="ds"><text x="10" y="0" w="60" h="5" caption="S">[ds."S"]</text></masterdata>
  <groupfooter height="5" minrows="2"><text x="10" y="0" w="60" h="5">Total [ds."O"] [COUNT()]</text></groupfooter>
  <groupfooter height="3"></groupfooter>
</report>)";
    // Groups of one to four rows: the headers of some groups fall near a page foot.
    MemoryCursor ds({"D", "O", "S"}, {});
    int rows = 0;
    for (int d = 0; d < 12; ++d)
        for (int o = 0; o < 5; ++o)
            for (int i = 0; i <= (d + o) % 4; ++i)
                ds.addRow({QString("D%1").arg(d), QString("O%1.%2").arg(d).arg(o), QString("S%1").arg(rows++)});
    Report r;
    ASSERT_TRUE(r.loadFromData(xml, "nested.fr3")) << r.error().message().toStdString();
    r.bind("ds", &ds);
    ASSERT_TRUE(r.prepare()) << r.error().message().toStdString();
    const PreparedReport& p = r.prepared();
    ASSERT_GE(p.pages.size(), 3u);
    int totals = 0;
    for (size_t i = 0; i < p.pages.size(); ++i) {
        const QStringList t = pageTexts(p, i);
        ASSERT_FALSE(t.isEmpty());
        EXPECT_FALSE(t.last().startsWith("Dept ") || t.last().startsWith("Op ")) << "page " << i << ": " << t.last().toStdString();
        for (const QString& x : t)
            if (x.startsWith("Total ")) {
                ++totals;
                EXPECT_GE(x.section(' ', 2).toInt(), 2) << x.toStdString();
            }
    }
    int groupsOfTwoOrMore = 0;
    for (int d = 0; d < 12; ++d)
        for (int o = 0; o < 5; ++o) groupsOfTwoOrMore += (d + o) % 4 >= 1;
    EXPECT_EQ(totals, groupsOfTwoOrMore);
}

TEST(ReportEngine, LongTextGrowsAndBreaksAcrossPages) {
    QStringList words;
    for (int i = 0; i < 1500; ++i) words << QString("w%1").arg(i);
    const QByteArray xml = R"(<report name="Calc">
      <page size="A5" top="10" bottom="10"/>
      <masterdata height="6" dataset="p">
        <text x="0" y="0" w="30" h="5" bold="1">[p."NAME"]</text>
        <text x="30" y="1" w="90" h="5" grow="1" font="Courier" size="8">[p."TEXT"]</text>
      </masterdata>
      <pagefooter height="5"><text x="0" y="0" w="100" h="5">[Page#]</text></pagefooter>
    </report>)";
    Report r;
    ASSERT_TRUE(r.loadFromData(xml, "calc.fr3")) << r.error().message().toStdString();
    MemoryCursor c({"NAME", "TEXT"}, {{"first", words.join(' ')}, {"second", "short text"}});
    r.bind("p", &c);
    ASSERT_TRUE(r.prepare()) << r.error().message().toStdString();
    const PreparedReport& p = r.prepared();
    ASSERT_GE(p.pages.size(), 3u);
    QStringList seen;
    const double bottom = p.page.height - p.page.bottom - 5;
    for (size_t i = 0; i < p.pages.size(); ++i)
        for (const auto& it : p.pages[i].items) {
            if (!it.cell || it.cell->x != 30) continue;
            EXPECT_LE(it.rect.bottom(), bottom + 1e-6);
            if (it.text != "short text") seen << it.text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
        }
    EXPECT_EQ(seen, words);  // every word once, in order, none lost at a break
    // The fixed cell prints once, with the first part; the next row follows the long text.
    EXPECT_EQ(allTexts(p).count("first"), 1);
    EXPECT_TRUE(pageTexts(p, 0).contains("first"));
    EXPECT_TRUE(pageTexts(p, p.pages.size() - 1).contains("second"));
}

TEST(ReportEngine, TemplateFaultsNameFileLineAndColumn) {
    struct Case { const char* file; int line; int column; const char* text; };
    const Case cases[] = {
        {"unclosed.fr3", 5, 15, "Opening and ending tag mismatch"},
        {"unknown_band.fr3", 6, 30, "Unknown band \"columnfooter\""},
        {"bad_expression.fr3", 3, 35, "\")\" expected"},
        {"nosuch.fr3", 0, 0, "The report template does not exist"},
    };
    for (const Case& c : cases) {
        Report r;
        EXPECT_FALSE(r.load(kData + c.file)) << c.file;
        const Error& e = r.error();
        EXPECT_EQ(e.file, kData + c.file);
        EXPECT_EQ(e.line, c.line) << c.file << ": " << e.message().toStdString();
        EXPECT_EQ(e.column, c.column) << c.file << ": " << e.message().toStdString();
        EXPECT_TRUE(e.text.contains(QString::fromUtf8(c.text))) << c.file << ": " << e.text.toStdString();
        EXPECT_TRUE(e.message().startsWith(kData + c.file)) << e.message().toStdString();
    }
    // A field the data set does not have is found when the report is prepared, and named
    // with the place of its cell.
    Report r;
    ASSERT_TRUE(r.load(kData + "unknown_field.fr3"));
    MemoryCursor ds({"NAME"}, {{"x"}});
    r.bind("ds", &ds);
    EXPECT_FALSE(r.prepare());
    EXPECT_EQ(r.error().message(),
              kData + "unknown_field.fr3, line 5, column 38: Unknown field \"NOSUCH\" in data set \"ds\"");
}

TEST(ReportEngine, BindingFaultsAreErrorsNotCrashes) {
    struct Case { const char* xml; bool bind; const char* text; int line; };
    const Case cases[] = {
        {"<report>\n<masterdata dataset=\"ds\">\n<text>[ds.\"NOSUCH\"]</text></masterdata></report>", true,
         "Unknown field \"NOSUCH\" in data set \"ds\"", 3},
        {"<report>\n<masterdata dataset=\"ds\"><text>[ds.\"SOURCE\"]</text></masterdata></report>", false,
         "Unknown data set \"ds\"", 2},
        {"<report><reporttitle><text>[other.\"X\"]</text></reporttitle>\n<masterdata dataset=\"ds\"/></report>", true,
         "Unknown data set \"other\"", 1},
        {"<report><reporttitle>\n<text>[nosuchvar]</text></reporttitle></report>", true, "Unknown variable \"nosuchvar\"", 2},
        {"<report>\n<masterdata dataset=\"ds\"><text>[SUM(ds.\"EMISSION\")]</text></masterdata></report>", true,
         "An aggregate may only be used in group footers, data footers and the summary", 2},
    };
    for (const Case& c : cases) {
        Report r;
        ASSERT_TRUE(r.loadFromData(c.xml, "t.fr3")) << r.error().message().toStdString();
        MemoryCursor ds = emissions();
        if (c.bind) r.bind("ds", &ds);
        EXPECT_FALSE(r.prepare()) << c.xml;
        EXPECT_EQ(r.error().text, QString::fromUtf8(c.text));
        EXPECT_EQ(r.error().line, c.line) << c.text;
        EXPECT_EQ(r.error().file, "t.fr3");
        EXPECT_TRUE(r.prepared().pages.empty());
    }
    // A data set that cannot be read (a failing query) stops the preparation with its text.
    struct Failing : MemoryCursor {
        bool first() override { return false; }
        QString errorText() const override { return "no such table: stkemissm"; }
    } failing;
    Report r;
    ASSERT_TRUE(r.loadFromData("<report><masterdata dataset=\"ds\"/></report>", "t.fr3"));
    r.bind("ds", &failing);
    EXPECT_FALSE(r.prepare());
    EXPECT_EQ(r.error().text, "Data set \"ds\": no such table: stkemissm");
}

TEST(ReportEngine, NoRowsStillGivesTitleAndPage) {
    Report r;
    ASSERT_TRUE(r.load(kData + "groups.fr3"));
    MemoryCursor ds({"DEPARTMENT", "SOURCE", "EMISSION", "SHARE"}, {});
    bindCommon(r, &ds);
    ASSERT_TRUE(r.prepare());
    const QStringList t = allTexts(r.prepared());
    EXPECT_TRUE(t.contains("Emissions of Plant One"));
    EXPECT_TRUE(t.contains("Page 1 of 1"));
    EXPECT_FALSE(t.contains("Department"));
    EXPECT_TRUE(r.prepared().tables.at(0).rows.empty());
}

TEST(ReportEngine, NumberFormats) {
    struct Case { const char* fmt; QVariant v; const char* out; };
    const Case cases[] = {
        {"%16.9f", 1.5, "     1.500000000"},
        {"%7.5f", 0.123456789, "0.12346"},
        {"%7.5f", -2.0, "-2.00000"},
        {"%6.3f %%", 12.3456, "12.346 %"},
        {"%-8.2f|", 3.14159, "3.14    |"},
        {"%08.2f", -3.5, "-0003.50"},
        {"%d", 2.5, "3"},
        {"%10.8f", QString("0.5"), "0.50000000"},  // numbers stored as text still format
        {"%7.5f", QString("n/a"), "    n/a"},
        {"%7.5f", QVariant(), ""},
        {"%5s", QString("ab"), "   ab"},
        {"", 12.0, "12"},
        {"", 0.1 + 0.2, "0.3"},
        {"", qlonglong(123456789012), "123456789012"},
        {"", QString("text"), "text"},
    };
    for (const Case& c : cases) {
        QString err;
        const NumberFormat f = NumberFormat::parse(c.fmt, &err);
        ASSERT_TRUE(f.valid) << c.fmt << err.toStdString();
        EXPECT_EQ(f.apply(c.v), QString::fromUtf8(c.out)) << c.fmt;
    }
    for (const char* bad : {"%", "%q", "%5.2f %d", "no conversion", "%999f"}) {
        QString err;
        EXPECT_FALSE(NumberFormat::parse(bad, &err).valid) << bad;
        EXPECT_FALSE(err.isEmpty());
    }
}

TEST(ReportEngine, ExpressionsAndVariables) {
    const QByteArray xml = R"(<report><masterdata height="5" dataset="ds">
        <text w="60">[ds.SOURCE + ' / ' + ds."DEPARTMENT"]</text>
        <text x="60" w="40" format="%.3f">[ds."EMISSION" * 3.6 * (hours)]</text>
        <text x="100" w="40">[[[Line#]] [ds."EMISSION" / 0]</text>
      </masterdata></report>)";
    Report r;
    ASSERT_TRUE(r.loadFromData(xml, "e.fr3")) << r.error().message().toStdString();
    MemoryCursor ds = emissions();
    r.bind("ds", &ds);
    r.setVariable("hours", 10);
    ASSERT_TRUE(r.prepare()) << r.error().message().toStdString();
    const QStringList t = allTexts(r.prepared());
    EXPECT_TRUE(t.contains("B1 / Boilers"));
    EXPECT_TRUE(t.contains("3.600"));   // 0.1 * 3.6 * 10
    EXPECT_TRUE(t.contains("[2] "));    // division by zero gives nothing
}

TEST(ReportExport, EveryFormatOpensInItsReader) {
    QTemporaryDir dir;
    Report r;
    ASSERT_TRUE(r.load(kData + "groups.fr3"));
    MemoryCursor ds = emissions();
    ds.addRow({"Paint", "Quote, \"q\"", 0.5, 0.1});
    bindCommon(r, &ds);
    ASSERT_TRUE(r.prepare());
    const PreparedReport& p = r.prepared();
    QString err;

    // CSV: header of captions, one line per master row, quoted where needed.
    const QString csv = dir.filePath("g.csv");
    ASSERT_TRUE(exportCsv(p, csv, &err)) << err.toStdString();
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0], "Department,Source,Emission (g/s),Share");
    EXPECT_EQ(lines[1], "Boilers,B1,0.100000000,0.25000");
    EXPECT_EQ(lines[5], "Paint,P2,0.000000001,");
    EXPECT_EQ(lines[6], "Paint,\"Quote, \"\"q\"\"\",0.500000000,0.10000");

    // PDF: as many pages as prepared.
    const QString pdf = dir.filePath("g.pdf");
    ASSERT_TRUE(exportPdf(p, pdf, &err)) << err.toStdString();
    QFile pf(pdf);
    ASSERT_TRUE(pf.open(QIODevice::ReadOnly));
    const QByteArray pdfBytes = pf.readAll();
    EXPECT_TRUE(pdfBytes.startsWith("%PDF-"));
    EXPECT_EQ(pdfBytes.count("/Type /Page\n") + pdfBytes.count("/Type /Page\r") + pdfBytes.count("/Type /Page "),
              qsizetype(p.pages.size()));

    // XLSX: numbers as numbers, captions in the first row, the header row frozen.
    const QString xlsx = dir.filePath("g.xlsx");
    ASSERT_TRUE(exportXlsx(p, xlsx, &err)) << err.toStdString();
    const auto zip = reporttest::readZip(xlsx);
    ASSERT_TRUE(zip.contains("xl/worksheets/sheet1.xml")) << zip.keys().join(",").toStdString();
    const QByteArray sheet = zip["xl/worksheets/sheet1.xml"];
    EXPECT_TRUE(sheet.contains("<c r=\"C2\" s=\"2\"><v>0.1</v></c>") || sheet.contains("<c r=\"C2\" s=\"2\" t=\"n\"><v>0.1</v>"))
        << sheet.left(2000).toStdString();
    EXPECT_TRUE(sheet.contains("ySplit=\"1\""));
    EXPECT_TRUE(sheet.contains("<col "));
    EXPECT_TRUE(zip["xl/sharedStrings.xml"].contains("Emission (g/s)"));
    EXPECT_TRUE(zip["xl/styles.xml"].contains("0.000000000"));
    EXPECT_TRUE(zip["xl/workbook.xml"].contains("name=\"DS\"") || zip["xl/workbook.xml"].contains("name=\"ds\""));

    // Plain text and OpenDocument text.
    const QString txt = dir.filePath("g.txt");
    ASSERT_TRUE(exportText(p, txt, &err));
    QFile tf(txt);
    ASSERT_TRUE(tf.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(tf.readAll());
    EXPECT_TRUE(text.contains("Emissions of Plant One"));
    EXPECT_TRUE(QRegularExpression("Boilers +B1 +0\\.100000000 +0\\.25000\n").match(text).hasMatch()) << text.toStdString();
    const QString odt = dir.filePath("g.odt");
    ASSERT_TRUE(exportOdt(p, odt, &err)) << err.toStdString();
    const auto odf = reporttest::readZip(odt);
    EXPECT_TRUE(odf.value("mimetype").startsWith("application/vnd.oasis.opendocument.text"));
    EXPECT_TRUE(odf.value("content.xml").contains("Emissions of Plant One"));
    EXPECT_TRUE(odf.value("content.xml").contains("0.600000000"));

    // A place that cannot be written: a message, no crash.
    for (ExportFormat fmt : {ExportFormat::Pdf, ExportFormat::Csv, ExportFormat::Text, ExportFormat::Xlsx, ExportFormat::Odt}) {
        err.clear();
        EXPECT_FALSE(exportReport(p, fmt, dir.filePath("missing/dir/out." + exportSuffix(fmt)), &err));
        EXPECT_TRUE(err.startsWith("Cannot write")) << err.toStdString();
    }
}

TEST(ReportEngine, TwoDataSetsOneAfterTheOther) {
    const QByteArray xml = R"(<report name="Chemicals">
      <dataheader height="5"><text w="50">By source</text></dataheader>
      <masterdata height="5" dataset="ds">
        <text w="30" caption="Source">[ds."SOURCE"]</text>
        <text x="30" w="30" format="%6.3f" caption="g/s">[ds."EMISSION"]</text>
      </masterdata>
      <datafooter height="5"><text w="60">Sources [COUNT()] [SUM(ds."EMISSION")]</text></datafooter>
      <dataheader height="5"><text w="50">Totals</text></dataheader>
      <masterdata height="5" dataset="tot"><text w="50">[tot."species_id"]: [tot."chemtot"]</text></masterdata>
      <summary height="5"><text w="60">Species [COUNT(tot."species_id")]</text></summary>
    </report>)";
    Report r;
    ASSERT_TRUE(r.loadFromData(xml, "c.fr3")) << r.error().message().toStdString();
    MemoryCursor ds = emissions();
    MemoryCursor tot({"species_id", "chemtot"}, {{"NOX", 2.5}, {"SO2", 0.75}});
    r.bind("ds", &ds);
    r.bind("tot", &tot);
    ASSERT_TRUE(r.prepare()) << r.error().message().toStdString();
    const QStringList t = allTexts(r.prepared());
    EXPECT_LT(t.indexOf("By source"), t.indexOf("B1"));
    EXPECT_LT(t.indexOf("Sources 5 1.850000001"), t.indexOf("Totals"));
    EXPECT_LT(t.indexOf("Totals"), t.indexOf("NOX: 2.5"));
    EXPECT_TRUE(t.contains("SO2: 0.75"));
    EXPECT_TRUE(t.contains("Species 2"));
    ASSERT_EQ(r.prepared().tables.size(), 2u);
    EXPECT_EQ(r.prepared().tables[1].rows.size(), 2u);
    EXPECT_EQ(r.prepared().tables[1].captions, std::vector<QString>{"[tot.\"species_id\"]: [tot.\"chemtot\"]"});
}

// Rows handed to a sink while the pages are laid out: the same CSV bytes as the export of
// the kept report, no page items and no rows kept; an empty data set still has its header.
TEST(ReportExport, StreamedCsvIsTheExportWithoutKeepingRows) {
    QTemporaryDir dir;
    for (bool emptySecond : {false, true}) {
        SCOPED_TRACE(emptySecond);
        auto run = [&](Report& r, MemoryCursor& ds, MemoryCursor& tot) {
            EXPECT_TRUE(r.loadFromData(R"(<report name="Two">
              <masterdata height="5" dataset="ds">
                <text w="30" caption="Source">[ds."SOURCE"]</text>
                <text x="30" w="30" format="%6.3f" caption="g/s">[ds."EMISSION"]</text>
              </masterdata>
              <masterdata height="5" dataset="tot"><text w="50">[tot."species_id"]: [tot."chemtot"]</text></masterdata>
            </report>)", "two.fr3"));
            r.bind("ds", &ds);
            r.bind("tot", &tot);
        };
        MemoryCursor ds = emissions(), tot({"species_id", "chemtot"}, {});
        if (!emptySecond) tot.addRow({"NOX, \"all\"", 2.5});
        ds.addRow({"Paint", "Quote, \"q\"", 0.5, 0.1});
        Report kept;
        run(kept, ds, tot);
        ASSERT_TRUE(kept.prepare());
        QString err;
        ASSERT_TRUE(exportCsv(kept.prepared(), dir.filePath("kept.csv"), &err)) << err.toStdString();

        Report streamed;
        run(streamed, ds, tot);
        CsvTableWriter w(dir.filePath("streamed.csv"));
        ASSERT_TRUE(w.open());
        streamed.setTableSink(&w);
        ASSERT_TRUE(streamed.prepare()) << streamed.error().message().toStdString();
        ASSERT_TRUE(w.commit(&err)) << err.toStdString();
        EXPECT_EQ(streamed.prepared().pages.size(), kept.prepared().pages.size());
        for (const auto& pg : streamed.prepared().pages) EXPECT_TRUE(pg.items.empty());
        for (const auto& t : streamed.prepared().tables) EXPECT_TRUE(t.rows.empty());

        QFile a(dir.filePath("kept.csv")), b(dir.filePath("streamed.csv"));
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        const QByteArray bytes = a.readAll();
        EXPECT_TRUE(bytes.contains("Quote, \"\"q\"\""));
        EXPECT_EQ(b.readAll(), bytes);
    }
}

// Pages handed to a sink one by one are the pages the kept report holds, item for item,
// the page count already filled in; nothing is kept. A sink that fails stops the report
// with its message.
TEST(ReportExport, StreamedPagesAreTheKeptPages) {
    struct Case {
        const char* name;
        std::function<void(Report&)> load;
        std::function<MemoryCursor()> rows;
        const char* dataset;
    };
    const Case cases[] = {
        {"page count in the footer", [](Report& r) { ASSERT_TRUE(r.load(kData + "groups.fr3")); }, manyEmissions,
         "ds"},
        {"text broken over pages", [](Report& r) { ASSERT_TRUE(r.loadFromData(kLongText, "calc.fr3")); }, longTexts,
         "p"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryCursor rows = c.rows();
        auto setUp = [&](Report& r) {
            c.load(r);
            bindCommon(r, &rows);
            r.bind(c.dataset, &rows);
        };
        Report kept;
        setUp(kept);
        ASSERT_TRUE(kept.prepare()) << kept.error().message().toStdString();
        const PreparedReport& k = kept.prepared();
        ASSERT_GE(k.pages.size(), 3u);

        Report streamed;
        setUp(streamed);
        PageRecorder sink;
        streamed.setPageSink(&sink);
        ASSERT_TRUE(streamed.prepare()) << streamed.error().message().toStdString();
        ASSERT_EQ(sink.pages.size(), k.pages.size());
        for (size_t p = 0; p < k.pages.size(); ++p) {
            const auto& a = k.pages[p].items;
            const auto& b = sink.pages[p].items;
            ASSERT_EQ(b.size(), a.size()) << "page " << p;
            for (size_t i = 0; i < a.size(); ++i) {
                EXPECT_EQ(b[i].text.toStdString(), a[i].text.toStdString()) << "page " << p << " item " << i;
                EXPECT_EQ(b[i].rect, a[i].rect) << "page " << p << " item " << i;
                EXPECT_EQ(b[i].line != nullptr, a[i].line != nullptr);
            }
        }
        for (const auto& pg : streamed.prepared().pages) EXPECT_TRUE(pg.items.empty());
        for (const auto& t : streamed.prepared().tables) EXPECT_TRUE(t.rows.empty());

        Report failing;
        setUp(failing);
        PageRecorder full;
        full.failAt = 2;
        failing.setPageSink(&full);
        EXPECT_FALSE(failing.prepare());
        EXPECT_EQ(failing.error().text, "No space left on device");
        EXPECT_EQ(full.pages.size(), 1u);
    }
}

// The writers fed while the report is laid out write what the exports of the kept report
// write: the same text, a PDF of as many pages, and workbook cells of the same values,
// kinds and formats (strings in the cells instead of the shared table).
TEST(ReportExport, StreamedFilesAreTheExportsOfTheKeptReport) {
    QTemporaryDir dir;
    MemoryCursor rows = manyEmissions();
    Report kept;
    ASSERT_TRUE(kept.load(kData + "groups.fr3"));
    bindCommon(kept, &rows);
    ASSERT_TRUE(kept.prepare());
    const PreparedReport& k = kept.prepared();
    QString err;
    ASSERT_TRUE(exportText(k, dir.filePath("kept.txt"), &err)) << err.toStdString();
    ASSERT_TRUE(exportPdf(k, dir.filePath("kept.pdf"), &err)) << err.toStdString();
    ASSERT_TRUE(exportXlsx(k, dir.filePath("kept.xlsx"), &err)) << err.toStdString();

    auto stream = [&](auto& writer) {
        Report r;
        EXPECT_TRUE(r.load(kData + "groups.fr3"));
        bindCommon(r, &rows);
        EXPECT_TRUE(writer.open()) << writer.errorText().toStdString();
        attach(r, writer);
        EXPECT_TRUE(r.prepare()) << r.error().message().toStdString();
        QString e;
        EXPECT_TRUE(writer.commit(&e)) << e.toStdString();
    };
    TextPageWriter text(dir.filePath("streamed.txt"));
    stream(text);
    PdfPageWriter pdf(dir.filePath("streamed.pdf"), k.page, k.name);
    stream(pdf);
    XlsxTableWriter xlsx(dir.filePath("streamed.xlsx"), k.name);
    stream(xlsx);

    const QByteArray keptText = readAll(dir.filePath("kept.txt"));
    const QString total = QString::number(k.pages.size());
    EXPECT_TRUE(keptText.contains(("Page 1 of " + total).toUtf8()));
    EXPECT_TRUE(keptText.contains(("Page " + total + " of " + total).toUtf8()));
    EXPECT_EQ(readAll(dir.filePath("streamed.txt")), keptText);

    const QByteArray streamedPdf = readAll(dir.filePath("streamed.pdf"));
    EXPECT_TRUE(streamedPdf.startsWith("%PDF-"));
    EXPECT_EQ(pdfPages(streamedPdf), qsizetype(k.pages.size()));
    EXPECT_EQ(pdfPages(readAll(dir.filePath("kept.pdf"))), qsizetype(k.pages.size()));

    const auto a = reporttest::readZip(dir.filePath("kept.xlsx"));
    const auto b = reporttest::readZip(dir.filePath("streamed.xlsx"));
    ASSERT_TRUE(b.contains("xl/worksheets/sheet1.xml")) << b.keys().join(",").toStdString();
    const auto cells = reporttest::sheetCells(a, 1);
    EXPECT_EQ(cells.size(), 4 + 300 * 4 - 43);  // captions and rows; the 43 empty shares left out
    EXPECT_EQ(cells.value("C2"), "2|n|0");
    EXPECT_EQ(cells.value("A252"), "|s|C");
    EXPECT_EQ(cells.value("A152"), "|s|B & <C>");
    EXPECT_EQ(reporttest::sheetCells(b, 1), cells);
    EXPECT_FALSE(b.contains("xl/sharedStrings.xml"));  // rows written as they came
    EXPECT_EQ(b.value("xl/styles.xml"), a.value("xl/styles.xml"));
    EXPECT_EQ(b.value("xl/workbook.xml"), a.value("xl/workbook.xml"));
    auto part = [](const QByteArray& xml, const char* from, const char* to) {
        const qsizetype i = xml.indexOf(from), j = xml.indexOf(to, i);
        return i < 0 || j < 0 ? QByteArray() : xml.mid(i, j - i);
    };
    for (auto [from, to] : {std::pair{"<dimension", "/>"}, {"<sheetViews>", "</sheetViews>"}, {"<cols>", "</cols>"}}) {
        const QByteArray want = part(a.value("xl/worksheets/sheet1.xml"), from, to);
        EXPECT_FALSE(want.isEmpty()) << from;
        EXPECT_EQ(part(b.value("xl/worksheets/sheet1.xml"), from, to), want) << from;
    }
}

// Two tables, the second empty, and a report without any: the same sheets and cells as the
// export of the kept report.
TEST(ReportExport, StreamedWorkbookHasTheSheetsOfTheExport) {
    QTemporaryDir dir;
    const QByteArray twoTables = R"(<report name="Two">
      <masterdata height="5" dataset="ds">
        <text w="30" caption="Source">[ds."SOURCE"]</text>
        <text x="30" w="30" format="%6.3f" caption="g/s">[ds."EMISSION"]</text>
        <text x="60" w="30" format="%d" caption="n">[ds."SHARE"]</text>
        <text x="90" w="30">[ds."SOURCE"] [ds."EMISSION"]</text>
      </masterdata>
      <masterdata height="5" dataset="tot"><text w="50">[tot."species_id"]</text></masterdata>
    </report>)";
    const QByteArray noTable = R"(<report name="Only a title">
      <reporttitle height="5"><text w="50">Title</text></reporttitle>
    </report>)";
    for (const QByteArray& xml : {twoTables, noTable}) {
        SCOPED_TRACE(xml.left(40).toStdString());
        MemoryCursor ds = emissions(), tot({"species_id"}, {});
        ds.addRow({"Paint", "  padded ", "12.5", "x"});
        auto setUp = [&](Report& r) {
            ASSERT_TRUE(r.loadFromData(xml, "t.fr3"));
            r.bind("ds", &ds);
            r.bind("tot", &tot);
        };
        Report kept;
        setUp(kept);
        ASSERT_TRUE(kept.prepare()) << kept.error().message().toStdString();
        QString err;
        ASSERT_TRUE(exportXlsx(kept.prepared(), dir.filePath("kept.xlsx"), &err)) << err.toStdString();
        Report streamed;
        setUp(streamed);
        XlsxTableWriter w(dir.filePath("streamed.xlsx"), streamed.name());
        ASSERT_TRUE(w.open());
        streamed.setTableSink(&w);
        ASSERT_TRUE(streamed.prepare()) << streamed.error().message().toStdString();
        ASSERT_TRUE(w.commit(&err)) << err.toStdString();

        const auto a = reporttest::readZip(dir.filePath("kept.xlsx"));
        const auto b = reporttest::readZip(dir.filePath("streamed.xlsx"));
        const qsizetype sheets = a.value("xl/workbook.xml").count("<sheet ");
        ASSERT_GE(sheets, 1);
        EXPECT_EQ(b.value("xl/workbook.xml"), a.value("xl/workbook.xml"));
        EXPECT_EQ(b.value("xl/styles.xml"), a.value("xl/styles.xml"));
        for (int i = 1; i <= sheets; ++i) EXPECT_EQ(reporttest::sheetCells(b, i), reporttest::sheetCells(a, i)) << i;
        if (sheets == 2) {
            const auto cells = reporttest::sheetCells(a, 1);
            EXPECT_EQ(cells.value("B7"), "2|n|12.5");   // a number in a text column, as a number
            EXPECT_EQ(cells.value("A7"), "|s|padded");  // shown text, trimmed
            EXPECT_EQ(reporttest::sheetCells(a, 2).size(), 1);  // the caption only
        }
    }
}

// A streamed export that cannot be written says so and makes nothing; one whose report
// fails after pages or rows have gone out leaves the file as it was and nothing beside it.
TEST(ReportExport, AFailedStreamedExportLeavesTheFileAsItWas) {
    QTemporaryDir dir;
    auto check = [&](auto make, const QString& suffix) {
        SCOPED_TRACE(suffix.toStdString());
        {
            const QString nowhere = dir.filePath("missing/out." + suffix);
            auto w = make(nowhere);
            EXPECT_FALSE(w->open());
            EXPECT_TRUE(w->errorText().startsWith("Cannot write \"" + nowhere + "\": "))
                << w->errorText().toStdString();
            EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing")));
        }
        const QString target = dir.filePath("out." + suffix);
        {
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("old") == 3);
        }
        {
            auto w = make(target);
            ASSERT_TRUE(w->open()) << w->errorText().toStdString();
            Report r;
            ASSERT_TRUE(r.loadFromData(kLongText, "calc.fr3"));
            QVector<QVector<QVariant>> rows;
            for (int i = 0; i < 200; ++i) rows.push_back({QString("row %1").arg(i), "text"});
            FailingCursor p({"NAME", "TEXT"}, rows);
            r.bind("p", &p);
            attach(r, *w);
            EXPECT_FALSE(r.prepare());
            EXPECT_EQ(r.error().text, "Data set \"p\": disk I/O error");
        }
        EXPECT_EQ(readAll(target), "old");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).join(", ").toStdString(),
                  ("out." + suffix).toStdString());
        QFile::remove(target);
    };
    check([](const QString& path) { return std::make_unique<CsvTableWriter>(path); }, "csv");
    check([](const QString& path) { return std::make_unique<XlsxTableWriter>(path, "Calc"); }, "xlsx");
    check([](const QString& path) { return std::make_unique<PdfPageWriter>(path, PageSetup(), "Calc"); }, "pdf");
    check([](const QString& path) { return std::make_unique<TextPageWriter>(path); }, "txt");
}

TEST(ReportEngine, VeryLongTextWithoutBlanksStaysQuick) {
    // A procedure text of one unbroken 200,000-character line: broken by width, in time.
    const QByteArray xml = R"(<report><masterdata height="5" dataset="p">
        <text w="100" grow="1">[p."T"]</text></masterdata></report>)";
    Report r;
    ASSERT_TRUE(r.loadFromData(xml, "l.fr3"));
    MemoryCursor c({"T"}, {{QString(200000, QChar('x'))}});
    r.bind("p", &c);
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(r.prepare());
    EXPECT_LT(t.elapsed(), 5000);
    qsizetype chars = 0;
    for (const QString& s : allTexts(r.prepared())) chars += s.size() - s.count('\n');
    EXPECT_EQ(chars, 200000);
}
