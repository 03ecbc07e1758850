/*
 * ReportPreview shows a prepared report in a QPrintPreviewWidget dialog. The widget asks for its
 * pages through paintRequested, which sets the report's paper size with no margins and draws the
 * pages with renderPages. The toolbar buttons move between pages and zoom, and previewChanged
 * keeps the page spin box and the "of N" label in step with the widget. Printing and the exports
 * work from the same PreparedReport, while showReport loads and prepares a Report, shows any Error
 * through prompts, and only then opens the dialog.
 */
#include "platform/report/reportpreview.h"

#include "platform/prompts/prompts.h"
#include "ui_reportpreview.h"

#include <QDir>
#include <QFileDialog>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrintPreviewWidget>

#include <algorithm>

namespace qv::report {

namespace {

// QPageSize takes the short side as width and the long side as height, so the orientation comes
// only from the landscape flag. For example, width 297 and height 210 with landscape set gives a
// 210 by 297 page turned to landscape, whichever way the template stored the two sides.
QPageLayout layoutOf(const PageSetup& p) {
    const double s = std::min(p.width, p.height), l = std::max(p.width, p.height);
    return QPageLayout(QPageSize(QSizeF(s, l), QPageSize::Millimeter),
                       p.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

}  // namespace

ReportPreview::ReportPreview(const PreparedReport& report, const QString& folder, QWidget* parent)
    : QDialog(parent), ui(new Ui::ReportPreview), report_(report), folder_(folder) {
    ui->setupUi(this);
    setWindowTitle(report.name.isEmpty() ? tr("Preview") : report.name);
    auto* pv = ui->preview;
    pv->setViewMode(QPrintPreviewWidget::SinglePageView);
    connect(pv, &QPrintPreviewWidget::paintRequested, this, &ReportPreview::paintRequested);
    connect(pv, &QPrintPreviewWidget::previewChanged, this, &ReportPreview::previewChanged);
    connect(ui->btfirst, &QToolButton::clicked, this, &ReportPreview::btfirstClick);
    connect(ui->btprior, &QToolButton::clicked, this, &ReportPreview::btpriorClick);
    connect(ui->btnext, &QToolButton::clicked, this, &ReportPreview::btnextClick);
    connect(ui->btlast, &QToolButton::clicked, this, &ReportPreview::btlastClick);
    connect(ui->edpage, qOverload<int>(&QSpinBox::valueChanged), this, &ReportPreview::edpageChange);
    connect(ui->btzoomin, &QToolButton::clicked, this, &ReportPreview::btzoominClick);
    connect(ui->btzoomout, &QToolButton::clicked, this, &ReportPreview::btzoomoutClick);
    connect(ui->btfitwidth, &QToolButton::clicked, this, &ReportPreview::btfitwidthClick);
    connect(ui->btfitpage, &QToolButton::clicked, this, &ReportPreview::btfitpageClick);
    connect(ui->btprint, &QToolButton::clicked, this, &ReportPreview::btprintClick);
    connect(ui->btpdf, &QToolButton::clicked, this, &ReportPreview::btpdfClick);
    connect(ui->btcsv, &QToolButton::clicked, this, &ReportPreview::btcsvClick);
    connect(ui->bttext, &QToolButton::clicked, this, &ReportPreview::bttextClick);
    connect(ui->btxlsx, &QToolButton::clicked, this, &ReportPreview::btxlsxClick);
    connect(ui->btodt, &QToolButton::clicked, this, &ReportPreview::btodtClick);
    connect(ui->btclose, &QToolButton::clicked, this, &QDialog::accept);
    // The default asks with a save dialog filtered to the format. exportAs treats a null function
    // or an empty answer as a cancel.
    askFileName = [this](ExportFormat f, const QString& def) {
        return QFileDialog::getSaveFileName(this, tr("Export"), def, exportFilter(f));
    };
}

ReportPreview::~ReportPreview() { delete ui; }

QPrintPreviewWidget* ReportPreview::previewWidget() const { return ui->preview; }
int ReportPreview::currentPage() const { return ui->preview->currentPage(); }
int ReportPreview::pageCount() const { return ui->preview->pageCount(); }

void ReportPreview::paintRequested(QPrinter* printer) {
    // Full-page mode puts the coordinates at the paper edge, which matches the zero margins in
    // layoutOf.
    printer->setFullPage(true);
    printer->setPageLayout(layoutOf(report_.page));
    renderPages(*printer, report_);
}

void ReportPreview::previewChanged() {
    // A report with no pages still gets the range 1 to 1, so the spin box never has a maximum
    // below its minimum.
    const int n = std::max(1, pageCount());
    // Without the blocker, setValue would fire edpageChange and set the widget's page again from
    // inside this update.
    const QSignalBlocker block(ui->edpage);
    ui->edpage->setMaximum(n);
    ui->edpage->setValue(std::clamp(currentPage(), 1, n));
    ui->lbpages->setText(tr("of %1").arg(n));
}

void ReportPreview::btfirstClick() { ui->preview->setCurrentPage(1); previewChanged(); }
// Each step is clamped to the first or last page, and previewChanged is called directly so the
// spin box shows the new page.
void ReportPreview::btpriorClick() { ui->preview->setCurrentPage(std::max(1, currentPage() - 1)); previewChanged(); }
void ReportPreview::btnextClick() { ui->preview->setCurrentPage(std::min(pageCount(), currentPage() + 1)); previewChanged(); }
void ReportPreview::btlastClick() { ui->preview->setCurrentPage(pageCount()); previewChanged(); }
void ReportPreview::edpageChange(int page) { ui->preview->setCurrentPage(page); }
// Each click zooms in or out by a factor of 1.25.
void ReportPreview::btzoominClick() { ui->preview->zoomIn(1.25); }
void ReportPreview::btzoomoutClick() { ui->preview->zoomOut(1.25); }
void ReportPreview::btfitwidthClick() { ui->preview->fitToWidth(); }
void ReportPreview::btfitpageClick() { ui->preview->fitInView(); }

void ReportPreview::btprintClick() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(layoutOf(report_.page));
    printer.setDocName(report_.name);
    printer.setFromTo(1, int(report_.pages.size()));
    QPrintDialog dlg(&printer, this);
    dlg.setMinMax(1, int(report_.pages.size()));
    if (dlg.exec() != QDialog::Accepted) return;
    // The layout is set again after the dialog because the user may have changed the printer or
    // paper in it.
    printer.setFullPage(true);
    printer.setPageLayout(layoutOf(report_.page));
    // The from and to pages are taken only when the user chose a page range; otherwise both are
    // passed as 0.
    const int from = printer.printRange() == QPrinter::PageRange ? printer.fromPage() : 0;
    const int to = printer.printRange() == QPrinter::PageRange ? printer.toPage() : 0;
    if (!renderPages(printer, report_, from, to))
        prompts().message(tr("The report could not be printed."));
}

QString ReportPreview::defaultPath(ExportFormat f) const {
    QString base = report_.name.isEmpty() ? QStringLiteral("report") : report_.name;
    // Characters that file names cannot hold become underscores. For example, "A/B: sums" gives
    // "A_B_ sums" plus the suffix, placed in folder_, and an empty name falls back to "report".
    for (QChar bad : QStringView(u"/\\:*?\"<>|")) base.replace(bad, u'_');
    return QDir(folder_).filePath(base + u'.' + exportSuffix(f));
}

bool ReportPreview::showReport(Report& report, const QString& path, const QString& folder, QWidget* parent) {
    bool ok = false;
    {
        // The busy cursor lives only in this block, so it is gone before the error message or the
        // dialog appears. prepare() runs only if load() succeeds.
        BusyCursor busy;
        ok = report.load(path) && report.prepare();
    }
    if (!ok) {
        prompts().message(report.error().message());
        return false;
    }
    ReportPreview preview(report.prepared(), folder, parent);
    preview.exec();
    return true;
}

bool ReportPreview::exportAs(ExportFormat f) {
    const QString path = askFileName ? askFileName(f, defaultPath(f)) : QString();
    // A cancelled file choice returns false without any message; only a failed export shows its
    // error text.
    if (path.isEmpty()) return false;
    QString error;
    BusyCursor busy;
    if (!exportReport(report_, f, path, &error)) {
        prompts().message(error);
        return false;
    }
    return true;
}

}  // namespace qv::report
