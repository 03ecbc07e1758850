// The report engine on 10,000 master rows shaped like the emission factor report (grouped
// by department and process, totals, page numbers): preparation, the preview's first page,
// and the exports.
//
//   bench_report [--benchmark_filter=...]      (runs offscreen unless QT_QPA_PLATFORM is set)

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPrintPreviewWidget>
#include <QTemporaryDir>

#include <cstdlib>

#include "platform/report/render.h"
#include "platform/report/report.h"
#include "platform/report/reportpreview.h"

namespace {

using namespace qv::report;

// Widths are in the page's units: A4 landscape is 297 wide, and the margins of 10 and 10 leave
// 277, the width of the title lines. The two group headers key on department and process, and the
// two footers close them innermost first.
const char* kTemplate = R"(<report name="Emission Factors">
  <page size="A4" orientation="landscape" left="10" top="10" right="10" bottom="10"/>
  <reporttitle height="16">
    <text x="0" y="0" w="277" h="8" size="14" bold="1" align="center">Emission Factors</text>
    <text x="0" y="8" w="277" h="6" align="center">[facility] - period ending [period] - scenario [scenario]</text>
  </reporttitle>
  <pageheader height="8">
    <text x="0" y="0" w="40" h="6" bold="1" frame="b">Source</text>
    <text x="40" y="0" w="25" h="6" bold="1" frame="b">Units</text>
    <text x="65" y="0" w="60" h="6" bold="1" frame="b">Component</text>
    <text x="125" y="0" w="30" h="6" bold="1" frame="b">Point</text>
    <text x="155" y="0" w="20" h="6" bold="1" frame="b">Interval</text>
    <text x="175" y="0" w="30" h="6" bold="1" frame="b">Period</text>
    <text x="205" y="0" w="45" h="6" bold="1" frame="b" align="right">Rate</text>
  </pageheader>
  <groupheader height="7" expression='[d."department"]'>
    <text x="0" y="1" w="200" h="5" bold="1" size="10">Department [d."department"]</text>
  </groupheader>
  <groupheader height="6" expression='[d."process"]'>
    <text x="5" y="0" w="200" h="5" italic="1">[d."operation"] / [d."process"]</text>
  </groupheader>
  <masterdata height="4.5" dataset="d">
    <text x="0" y="0" w="40" h="4.5" size="8">[d."source"]</text>
    <text x="40" y="0" w="25" h="4.5" size="8">[d."units"]</text>
    <text x="65" y="0" w="60" h="4.5" size="8">[d."component"]</text>
    <text x="125" y="0" w="30" h="4.5" size="8">[d."recmedid"]</text>
    <text x="155" y="0" w="20" h="4.5" size="8">[d."pinterval"]</text>
    <text x="175" y="0" w="30" h="4.5" size="8">[d."period"]</text>
    <text x="205" y="0" w="45" h="4.5" size="8" align="right" format="%16.9f">[d."emrate"]</text>
  </masterdata>
  <groupfooter height="6">
    <text x="5" y="0" w="150" h="5" size="8">[COUNT()] rates</text>
    <text x="205" y="0" w="45" h="5" size="8" align="right" format="%16.9f" frame="t">[SUM(d."emrate")]</text>
  </groupfooter>
  <groupfooter height="7">
    <text x="0" y="0" w="150" h="5" bold="1">Total [d."department"]</text>
    <text x="205" y="0" w="45" h="5" bold="1" align="right" format="%16.9f">[SUM(d."emrate")]</text>
  </groupfooter>
  <summary height="8">
    <text x="0" y="2" w="150" h="5" bold="1">Rates: [COUNT()]</text>
    <text x="205" y="2" w="45" h="5" bold="1" align="right" format="%16.9f">[SUM(d."emrate")]</text>
  </summary>
  <pagefooter height="6">
    <text x="0" y="0" w="100" h="5" size="8">Printed [Date]</text>
    <text x="177" y="0" w="100" h="5" size="8" align="right">Page [Page#] of [TotalPages#]</text>
  </pagefooter>
</report>)";

// Built once on first use and shared by every report. proc = i / 50 gives 200 processes of 50
// rows, proc / 20 gives 10 departments and proc / 5 gives 40 operations. Because proc grows with
// i, each department and process is one contiguous run. The period month is i % 12 + 1 padded to
// two digits, so i = 0 gives "2023-01-28".
MemoryCursor& rows() {
    static MemoryCursor c = [] {
        MemoryCursor m({"department", "operation", "process", "source", "units", "component",
                        "recmedid", "pinterval", "period", "emrate"},
                       {});
        for (int i = 0; i < 10000; ++i) {
            const int proc = i / 50;
            m.addRow({QString("Department %1").arg(proc / 20), QString("Operation %1").arg(proc / 5),
                      QString("Process %1").arg(proc), QString("Source %1").arg(i / 5), "t/h",
                      QString("Component %1").arg(i % 37), QString("EP%1").arg(i % 400), 1,
                      QString("2023-%1-28").arg(i % 12 + 1, 2, 10, QChar('0')), 0.000123 * (i % 997)});
        }
        return m;
    }();
    return c;
}

// Loads the template, binds the cursor under the name "d" the template uses, sets the three
// variables the title reads and prepares; false at any step means the report is not usable.
bool prepareReport(Report& r) {
    if (!r.loadFromData(kTemplate, "emfactors.fr3")) return false;
    r.bind("d", &rows());
    r.setVariable("facility", "Large facility");
    r.setVariable("period", "2023-12-31");
    r.setVariable("scenario", 0);
    return r.prepare();
}

// The report is prepared once, on the first call, and reused by the preview and export benchmarks;
// a failed preparation aborts, since no reference could be returned.
const PreparedReport& prepared() {
    static Report r;
    static bool ok = prepareReport(r);
    if (!ok) std::abort();
    return r.prepared();
}

void BM_Prepare10k(benchmark::State& state) {
    size_t pages = 0;
    for (auto _ : state) {
        Report r;
        if (!prepareReport(r)) { state.SkipWithError("prepare failed"); return; }
        // Pages of the last preparation; each iteration builds a fresh report, so the preparation
        // is timed in full.
        pages = r.prepared().pages.size();
    }
    state.counters["pages"] = double(pages);
}
BENCHMARK(BM_Prepare10k)->Unit(benchmark::kMillisecond)->MinTime(2);

// From a prepared report to its first page on screen in the preview window.
void BM_PreviewFirstPage(benchmark::State& state) {
    const PreparedReport& p = prepared();
    QTemporaryDir dir;
    for (auto _ : state) {
        // A new preview window in each iteration: processEvents lets it lay out and paint, and
        // grab forces the first page to render. DoNotOptimize keeps the grab from being dropped.
        ReportPreview pv(p, dir.path());
        pv.resize(1000, 760);
        pv.show();
        pv.previewWidget()->updatePreview();
        QApplication::processEvents();
        const QPixmap shot = pv.previewWidget()->grab();
        benchmark::DoNotOptimize(shot.cacheKey());
        // The preview must show every prepared page, or the run is skipped.
        if (pv.pageCount() != int(p.pages.size())) state.SkipWithError("page count");
    }
}
BENCHMARK(BM_PreviewFirstPage)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_Export(benchmark::State& state) {
    const PreparedReport& p = prepared();
    // The benchmark's argument is the format's integer value, turned back into ExportFormat.
    const auto fmt = ExportFormat(state.range(0));
    QTemporaryDir dir;
    // One file per format, overwritten by every iteration.
    const QString path = dir.filePath("out." + exportSuffix(fmt));
    for (auto _ : state) {
        QString err;
        if (!exportReport(p, fmt, path, &err)) state.SkipWithError(err.toUtf8().constData());
    }
    state.SetLabel(exportSuffix(fmt).toStdString());
}
BENCHMARK(BM_Export)->Arg(int(ExportFormat::Pdf))->Arg(int(ExportFormat::Csv))->Arg(int(ExportFormat::Text))
    ->Arg(int(ExportFormat::Xlsx))->Arg(int(ExportFormat::Odt))->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
    // Offscreen is only the default; a platform set by the caller is kept, for example to watch
    // the preview.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
