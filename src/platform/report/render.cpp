/*
 * Draws prepared pages with QPainter and exports a prepared report as PDF, CSV, plain text, XLSX
 * or ODT. The page outputs (PDF, text) are writer classes called in the order open, page per page,
 * commit; writePages drives them over kept pages. The table outputs (CSV, XLSX) take beginTable
 * followed by row calls. Text and ODT rebuild lines from item positions through textRows, which
 * groups items whose tops lie within half a millimetre. The XLSX writer builds a temporary file
 * beside the target and renames it at commit, while the other writers commit their file object at
 * the end.
 */
#include "platform/report/render.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentWriter>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <system_error>

namespace qv::report {

namespace {

constexpr double kPad = 0.5;  // mm, as in the layout

// Font::size is taken as a point size.
QFont qfont(const Font& f) {
    QFont font(f.family);
    font.setPointSizeF(f.size);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    return font;
}

int qtAlign(const TextCell& c) {
    int f = 0;
    switch (c.align) {
    case Align::Left: f |= Qt::AlignLeft; break;
    case Align::Center: f |= Qt::AlignHCenter; break;
    case Align::Right: f |= Qt::AlignRight; break;
    }
    switch (c.valign) {
    case VAlign::Top: f |= Qt::AlignTop; break;
    case VAlign::Center: f |= Qt::AlignVCenter; break;
    case VAlign::Bottom: f |= Qt::AlignBottom; break;
    }
    return f;
}

// Always returns false, so callers can write return fail(error, text).
bool fail(QString* error, const QString& text) {
    if (error) *error = text;
    return false;
}

}  // namespace

// An out-of-range index draws nothing.
void renderPage(QPainter& painter, const PreparedReport& report, int pageIndex) {
    if (pageIndex < 0 || size_t(pageIndex) >= report.pages.size()) return;
    renderPage(painter, report.pages[size_t(pageIndex)]);
}

void renderPage(QPainter& painter, const PreparedPage& page) {
    QPaintDevice* dev = painter.device();
    // Millimetres scale by the device's logical DPI: at 300 dpi one millimetre is about 11.81
    // pixels, so an item at x = 10 mm is drawn at about 118.1.
    const double sx = dev->logicalDpiX() / 25.4, sy = dev->logicalDpiY() / 25.4;
    auto px = [&](const QRectF& r) { return QRectF(r.x() * sx, r.y() * sy, r.width() * sx, r.height() * sy); };
    struct Face {
        QFont font;
        QFontMetricsF fm;
    };
    // Fonts and metrics are cached per cell style for this call only, because the metrics depend
    // on the device.
    QHash<const TextCell*, Face> faces;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QFont* current = nullptr;
    // Only changes of pen and font are sent to the device: a preview records every call.
    QPen pen = painter.pen();
    auto usePen = [&](const QColor& color, double width) {
        // Exact comparison of color and width; only a real change reaches setPen.
        if (pen.color() == color && pen.widthF() == width) return;
        pen = QPen(color, width);
        painter.setPen(pen);
    };
    for (const PreparedItem& it : page.items) {
        if (it.line) {
            // A line's width in millimetres becomes pixels with a floor of one pixel, so thin
            // lines stay visible.
            usePen(Qt::black, std::max(1.0, it.line->width * sx));
            painter.drawLine(QPointF(it.rect.left() * sx, it.rect.top() * sy),
                             QPointF(it.rect.right() * sx, it.rect.bottom() * sy));
            continue;
        }
        const TextCell& c = *it.cell;
        const QRectF r = px(it.rect);
        // Each letter picks a side: frame "lb" draws the left and bottom edges.
        if (!c.frame.isEmpty() && c.frameWidth > 0) {
            usePen(Qt::black, std::max(1.0, c.frameWidth * sx));
            if (c.frame.contains(u'l')) painter.drawLine(r.topLeft(), r.bottomLeft());
            if (c.frame.contains(u't')) painter.drawLine(r.topLeft(), r.topRight());
            if (c.frame.contains(u'r')) painter.drawLine(r.topRight(), r.bottomRight());
            if (c.frame.contains(u'b')) painter.drawLine(r.bottomLeft(), r.bottomRight());
        }
        // A cell with empty text still gets its frame.
        if (it.text.isEmpty()) continue;
        auto f = faces.find(&c);
        if (f == faces.end()) {
            const QFont font = qfont(c.font);
            f = faces.insert(&c, Face{font, QFontMetricsF(font, dev)});
        }
        if (current != &f->font) {
            painter.setFont(f->font);
            current = &f->font;
        }
        // Only the color changes; the width left by the last line or frame is kept.
        usePen(QColor::fromRgba(c.color), pen.widthF());
        // Padding is horizontal only; the full height stays available.
        const QRectF inner = r.adjusted(kPad * sx, 0, -kPad * sx, 0);
        // One line that fits: placed directly, which is much cheaper than a laid-out rect.
        const double w = it.text.contains(u'\n') ? -1 : f->fm.horizontalAdvance(it.text);
        // The fast path needs a single line whose advance fits the padded width and whose font
        // height fits the height with half a pixel to spare. Anything else uses the
        // aligned-rectangle drawText.
        if (w >= 0 && w <= inner.width() && f->fm.height() <= inner.height() + 0.5) {
            double x = inner.left();
            if (c.align == Align::Right) x = inner.right() - w;
            else if (c.align == Align::Center) x = inner.left() + (inner.width() - w) / 2;
            double y = inner.top();
            if (c.valign == VAlign::Bottom) y = inner.bottom() - f->fm.height();
            else if (c.valign == VAlign::Center) y = inner.top() + (inner.height() - f->fm.height()) / 2;
            // drawText at a point takes the baseline, hence the ascent added to the top of the
            // line.
            painter.drawText(QPointF(x, y + f->fm.ascent()), it.text);
        } else {
            painter.drawText(inner, qtAlign(c), it.text);
        }
    }
    painter.restore();
}

// from and to are 1-based and inclusive, and 0 or less means the first or the last page. Example:
// from = 2, to = 3 draws indexes 1 and 2, and a to beyond the page count is clamped.
bool renderPages(QPagedPaintDevice& device, const PreparedReport& report, int from, int to) {
    QPainter painter;
    if (!painter.begin(&device)) return false;
    const int first = from > 0 ? from - 1 : 0;
    const int last = to > 0 ? std::min<int>(to, int(report.pages.size())) - 1 : int(report.pages.size()) - 1;
    for (int i = first; i <= last; ++i) {
        // A new page is started before every page but the first, so no blank page trails.
        if (i > first) device.newPage();
        renderPage(painter, report, i);
    }
    return painter.end();
}

QString exportSuffix(ExportFormat f) {
    switch (f) {
    case ExportFormat::Pdf: return QStringLiteral("pdf");
    case ExportFormat::Csv: return QStringLiteral("csv");
    case ExportFormat::Text: return QStringLiteral("txt");
    case ExportFormat::Xlsx: return QStringLiteral("xlsx");
    case ExportFormat::Odt: return QStringLiteral("odt");
    }
    return {};
}

QString exportFilter(ExportFormat f) {
    switch (f) {
    case ExportFormat::Pdf: return QStringLiteral("PDF files (*.pdf)");
    case ExportFormat::Csv: return QStringLiteral("CSV files (*.csv)");
    case ExportFormat::Text: return QStringLiteral("Text files (*.txt)");
    case ExportFormat::Xlsx: return QStringLiteral("Excel workbooks (*.xlsx)");
    case ExportFormat::Odt: return QStringLiteral("OpenDocument text (*.odt)");
    }
    return {};
}

bool exportReport(const PreparedReport& report, ExportFormat format, const QString& path, QString* error) {
    switch (format) {
    case ExportFormat::Pdf: return exportPdf(report, path, error);
    case ExportFormat::Csv: return exportCsv(report, path, error);
    case ExportFormat::Text: return exportText(report, path, error);
    case ExportFormat::Xlsx: return exportXlsx(report, path, error);
    case ExportFormat::Odt: return exportOdt(report, path, error);
    }
    // Reached only for a value outside the listed formats.
    return fail(error, QStringLiteral("Unknown export format"));
}

namespace {

QString cannotWrite(const QString& path, const QString& why = {}) {
    return why.isEmpty() ? QStringLiteral("Cannot write \"%1\"").arg(path)
                         : QStringLiteral("Cannot write \"%1\": %2").arg(path, why);
}

// The kept pages through a page writer.
template <class Writer>
bool writePages(const PreparedReport& report, Writer& w, QString* error) {
    // Stops at the first failing step and reports that step's message; commit reports its own.
    if (!w.open()) return fail(error, w.errorText());
    for (const PreparedPage& page : report.pages)
        if (!w.page(report, page)) return fail(error, w.errorText());
    return w.commit(error);
}

}  // namespace

PdfPageWriter::PdfPageWriter(const QString& path, const PageSetup& page, const QString& title)
    : file_(path), setup_(page), title_(title) {}

PdfPageWriter::~PdfPageWriter() {
    // Without commit() the file stays as it was: the temporary one goes with file_.
    if (painter_ && painter_->isActive()) painter_->end();
}

bool PdfPageWriter::open() {
    if (!file_.open(QIODevice::WriteOnly)) {
        error_ = cannotWrite(file_.fileName(), file_.errorString());
        return false;
    }
    writer_ = std::make_unique<QPdfWriter>(&file_);
    // The page size is always given upright and the orientation is set separately, so a 297 by 210
    // setup without landscape still gives an upright 210 by 297 page.
    const double shortSide = std::min(setup_.width, setup_.height);
    const double longSide = std::max(setup_.width, setup_.height);
    writer_->setPageLayout(QPageLayout(QPageSize(QSizeF(shortSide, longSide), QPageSize::Millimeter),
                                       setup_.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    // This resolution is the DPI that renderPage scales by.
    writer_->setResolution(300);
    writer_->setTitle(title_);
    writer_->setCreator(QStringLiteral("Quorvane"));
    painter_ = std::make_unique<QPainter>();
    if (painter_->begin(writer_.get())) return true;
    error_ = cannotWrite(file_.fileName());
    return false;
}

bool PdfPageWriter::page(const PreparedReport&, const PreparedPage& page) {
    // Fails after a failed open, keeping the first message if one was already set.
    if (!painter_ || !painter_->isActive()) {
        if (error_.isEmpty()) error_ = cannotWrite(file_.fileName());
        return false;
    }
    // newPage only between pages, so the document has exactly as many pages as page calls.
    if (pages_++ > 0) writer_->newPage();
    renderPage(*painter_, page);
    return true;
}

bool PdfPageWriter::commit(QString* error) {
    // The painter must end, which finishes the PDF, before the file is committed. The first
    // failure of either step is the one reported.
    if (error_.isEmpty() && (!painter_ || !painter_->end())) error_ = cannotWrite(file_.fileName());
    if (error_.isEmpty() && !file_.commit()) error_ = cannotWrite(file_.fileName(), file_.errorString());
    return error_.isEmpty() || fail(error, error_);
}

bool exportPdf(const PreparedReport& report, const QString& path, QString* error) {
    PdfPageWriter w(path, report.page, report.name);
    return writePages(report, w, error);
}

namespace {

// Quotes fields that hold a comma, a quote or a line break, or that start or end with whitespace,
// doubling inner quotes: say "hi" becomes "say ""hi""".
QString csvField(const QString& s) {
    if (!s.contains(u',') && !s.contains(u'"') && !s.contains(u'\n') && !s.contains(u'\r') &&
        s.trimmed().size() == s.size())
        return s;
    QString q = s;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

bool writeFile(const QString& path, const QByteArray& data, QString* error) {
    QSaveFile f(path);
    // A short write counts as failure, and without commit the target is left as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit())
        return fail(error, QStringLiteral("Cannot write \"%1\": %2").arg(path, f.errorString()));
    return true;
}

// Text rows of a page: items that start at the same height (within half a millimetre),
// each multi-line cell contributing one row per line.
struct RowPiece {
    double x, w;
    const TextCell* cell;
    QString text;
};
struct TextRow {
    double y;
    std::vector<RowPiece> pieces;
};

std::vector<TextRow> textRows(const PreparedPage& page) {
    std::vector<std::pair<double, RowPiece>> all;
    for (const PreparedItem& it : page.items) {
        if (!it.cell || it.text.isEmpty()) continue;
        // Line height is estimated as 1.2 times the point size converted to millimetres: 10 pt
        // gives about 4.23 mm, so the second line of such a cell sits 4.23 mm lower.
        const double lh = it.cell->font.size * 25.4 / 72 * 1.2;
        const QStringList lines = it.text.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i)
            all.push_back({it.rect.y() + double(i) * lh, {it.rect.x(), it.rect.width(), it.cell, lines[i]}});
    }
    // A stable sort keeps page order among items at the same height.
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TextRow> rows;
    for (auto& [y, p] : all) {
        // Compared with the row's first height, not the previous item's, so items at 0, 0.4 and
        // 0.8 mm make two rows, since 0.8 minus 0 exceeds 0.5.
        if (rows.empty() || y - rows.back().y > 0.5) rows.push_back({y, {}});
        rows.back().pieces.push_back(p);
    }
    for (auto& r : rows)
        std::stable_sort(r.pieces.begin(), r.pieces.end(), [](const auto& a, const auto& b) { return a.x < b.x; });
    return rows;
}

}  // namespace

namespace {
// A table's header line (with the blank line that separates it from the table before) and
// one row's line, as the CSV export writes them.
QString csvHeader(const PreparedTable& tab, bool first) {
    QStringList head;
    for (const QString& c : tab.captions) head << csvField(c);
    // Every table after the first is preceded by a blank line; lines end with CRLF.
    return (first ? QString() : QStringLiteral("\r\n")) + head.join(u',') + QStringLiteral("\r\n");
}
QString csvLine(const PreparedTable& tab, const std::vector<QVariant>& values) {
    QStringList line;
    // values is indexed by the cell count, so each row must have at least as many entries as the
    // table has cells.
    for (size_t c = 0; c < tab.cells.size(); ++c)
        line << csvField(PreparedReport::cellText(tab.cells[c], values[c]).trimmed());
    return line.join(u',') + QStringLiteral("\r\n");
}
}  // namespace

// The whole file is built in memory and written once as UTF-8 without a byte-order mark.
bool exportCsv(const PreparedReport& report, const QString& path, QString* error) {
    QString out;
    for (size_t t = 0; t < report.tables.size(); ++t) {
        const PreparedTable& tab = report.tables[t];
        out += csvHeader(tab, t == 0);
        for (const auto& row : tab.rows) out += csvLine(tab, row);
    }
    return writeFile(path, out.toUtf8(), error);
}

CsvTableWriter::CsvTableWriter(const QString& path) : file_(path) {}
CsvTableWriter::~CsvTableWriter() = default;

bool CsvTableWriter::open() {
    if (file_.open(QIODevice::WriteOnly)) return true;
    error_ = QStringLiteral("Cannot write \"%1\": %2").arg(file_.fileName(), file_.errorString());
    return false;
}

bool CsvTableWriter::put(const QString& text) {
    buffer_ += text.toUtf8();
    // Text is buffered and written once the buffer reaches 64 KiB.
    if (buffer_.size() < (1 << 16)) return true;
    return flush();
}

bool CsvTableWriter::flush() {
    if (file_.write(buffer_) != buffer_.size()) {
        error_ = QStringLiteral("Cannot write \"%1\": %2").arg(file_.fileName(), file_.errorString());
        return false;
    }
    buffer_.clear();
    return true;
}

bool CsvTableWriter::beginTable(const PreparedReport&, const PreparedTable& table) {
    const bool first = tables_++ == 0;
    return put(csvHeader(table, first));
}

bool CsvTableWriter::row(const PreparedReport&, const PreparedTable& table, const std::vector<QVariant>& values) {
    return put(csvLine(table, values));
}

bool CsvTableWriter::commit(QString* error) {
    // Any earlier error wins. Otherwise the rest of the buffer is flushed before the file is
    // committed, and a failure of either is reported.
    if (!error_.isEmpty() || !flush() || !file_.commit()) {
        if (error_.isEmpty())
            error_ = QStringLiteral("Cannot write \"%1\": %2").arg(file_.fileName(), file_.errorString());
        return fail(error, error_);
    }
    return true;
}

// Places text on a character grid of 1.9 mm per column measured from the left margin. Example: a
// piece at x = 20 mm with a 10 mm margin starts at column lround(10 / 1.9) = 5. Right-aligned text
// ends at the piece's right column, and centered text sits midway, never left of the piece's
// start.
QString pageText(const PreparedPage& page, const PageSetup& setup) {
    constexpr double charW = 1.9;  // mm per character column
    QString out;
    for (const TextRow& row : textRows(page)) {
        QString line;
        for (const RowPiece& piece : row.pieces) {
            const QString s = piece.text.trimmed();
            const qsizetype left = qsizetype(std::lround((piece.x - setup.left) / charW));
            const qsizetype right = qsizetype(std::lround((piece.x + piece.w - setup.left) / charW));
            qsizetype col = left;
            if (piece.cell->align == Align::Right) col = std::max(left, right - s.size());
            else if (piece.cell->align == Align::Center) col = std::max(left, left + (right - left - s.size()) / 2);
            // Text never overlaps: a piece that would start inside earlier text moves to one space
            // after it.
            if (col < line.size() + (line.isEmpty() ? 0 : 1)) col = line.size() + (line.isEmpty() ? 0 : 1);
            line += QString(col - line.size(), u' ') + s;
        }
        out += line + u'\n';
    }
    return out;
}

QString reportText(const PreparedReport& report) {
    QString out;
    for (size_t p = 0; p < report.pages.size(); ++p) {
        // Pages are separated by a form feed, with none after the last.
        if (p > 0) out += u'\f';
        out += pageText(report.pages[p], report.page);
    }
    return out;
}

TextPageWriter::TextPageWriter(const QString& path) : file_(path) {}
TextPageWriter::~TextPageWriter() = default;

bool TextPageWriter::open() {
    if (file_.open(QIODevice::WriteOnly)) return true;
    error_ = cannotWrite(file_.fileName(), file_.errorString());
    return false;
}

bool TextPageWriter::page(const PreparedReport& report, const PreparedPage& page) {
    if (pages_++ > 0) buffer_ += '\f';
    buffer_ += pageText(page, report.page).toUtf8();
    // Pages are buffered and written once the buffer reaches 64 KiB.
    return buffer_.size() < (1 << 16) || flush();
}

bool TextPageWriter::flush() {
    if (file_.write(buffer_) == buffer_.size()) {
        buffer_.clear();
        return true;
    }
    error_ = cannotWrite(file_.fileName(), file_.errorString());
    return false;
}

bool TextPageWriter::commit(QString* error) {
    // The file is committed only if there is no earlier error and the final flush succeeds.
    if (error_.isEmpty() && flush() && !file_.commit()) error_ = cannotWrite(file_.fileName(), file_.errorString());
    return error_.isEmpty() || fail(error, error_);
}

bool exportText(const PreparedReport& report, const QString& path, QString* error) {
    TextPageWriter w(path);
    return writePages(report, w, error);
}

// libxlsxwriter state for one export. Its destructor frees a workbook that was never closed and
// deletes the temporary file unless commit has cleared the name after renaming.
struct XlsxTableWriter::Book {
    QString temp;  // the workbook until it is renamed over the target
    QByteArray tempName, tmpDir;
    lxw_workbook* wb = nullptr;
    lxw_worksheet* ws = nullptr;  // the sheet being written
    lxw_format* bold = nullptr;
    std::map<int, lxw_format*> numFormats;  // by decimals
    QStringList used;
    std::vector<QByteArray> names;  // libxlsxwriter copies strings, but names must live until close
    std::vector<double> widths;     // of the sheet being written
    lxw_row_t row = 0;              // its next row

    ~Book() {
        if (wb) lxw_workbook_free(wb);
        if (!temp.isEmpty()) QFile::remove(temp);
    }
    // Cached per decimal count: 0 gives "0" and 2 gives "0.00". A negative count gives no format,
    // so the cell keeps the general format.
    lxw_format* numFormat(int decimals) {
        if (decimals < 0) return nullptr;
        auto it = numFormats.find(decimals);
        if (it != numFormats.end()) return it->second;
        lxw_format* f = workbook_add_format(wb);
        const QByteArray pattern = decimals == 0 ? QByteArray("0") : "0." + QByteArray(decimals, '0');
        format_set_num_format(f, pattern.constData());
        numFormats[decimals] = f;
        return f;
    }
};

XlsxTableWriter::XlsxTableWriter(const QString& path, const QString& name, bool constantMemory)
    : path_(path), name_(name), constantMemory_(constantMemory) {}
XlsxTableWriter::~XlsxTableWriter() = default;

bool XlsxTableWriter::failed(const QString& why) {
    if (error_.isEmpty()) error_ = cannotWrite(path_, why);
    return false;
}

bool XlsxTableWriter::open() {
    book_ = std::make_unique<Book>();
    Book& b = *book_;
    // Beside the target, so that renaming it over the target is one step on one file system.
    while (b.temp.isEmpty()) {
        // An eight-digit random hex suffix, opened with NewOnly, so a name that is already taken
        // is retried. A failure on a name that does not exist, such as a denied directory, ends
        // the export.
        QFile f(QStringLiteral("%1.%2.tmp").arg(path_).arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0')));
        // The empty file reserves the name; libxlsxwriter writes the workbook to it at close.
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) b.temp = f.fileName();
        else if (!f.exists()) return failed(f.errorString());
    }
    b.tempName = QFile::encodeName(b.temp);
    lxw_workbook_options options{};
    options.constant_memory = constantMemory_ ? LXW_TRUE : LXW_FALSE;
    if (constantMemory_) {
        // The rows wait in temporary files: beside the target rather than in a /tmp that
        // may be held in memory.
        b.tmpDir = QFile::encodeName(QFileInfo(b.temp).absolutePath());
        options.tmpdir = b.tmpDir.data();
    }
    b.wb = workbook_new_opt(b.tempName.constData(), &options);
    if (!b.wb) return failed();
    b.bold = workbook_add_format(b.wb);
    format_set_bold(b.bold);
    return true;
}

bool XlsxTableWriter::addSheet(const QString& wanted) {
    endSheet();
    Book& b = *book_;
    QString name = wanted;
    // Characters not allowed in sheet names become '_'. The cut to 28 characters leaves room for a
    // numeric suffix within libxlsxwriter's 31-character limit. A second "Orders" becomes
    // "Orders2", compared without regard to case.
    for (QChar bad : QStringView(u"[]:*?/\\")) name.replace(bad, u'_');
    name = name.left(28);
    if (name.isEmpty()) name = QStringLiteral("Sheet");
    QString unique = name;
    for (int n = 2; b.used.contains(unique, Qt::CaseInsensitive); ++n) unique = name + QString::number(n);
    b.used << unique;
    b.names.push_back(unique.toUtf8());
    b.ws = workbook_add_worksheet(b.wb, b.names.back().constData());
    if (!b.ws) return failed();
    b.widths.clear();
    // Row 0 holds the captions.
    b.row = 1;
    return true;
}

// Column widths are applied only when the sheet ends, because each row can widen them; the caption
// row is frozen.
void XlsxTableWriter::endSheet() {
    Book& b = *book_;
    if (!b.ws) return;
    for (size_t c = 0; c < b.widths.size(); ++c)
        worksheet_set_column(b.ws, lxw_col_t(c), lxw_col_t(c), b.widths[c], nullptr);
    worksheet_freeze_panes(b.ws, 1, 0);
    b.ws = nullptr;
}

bool XlsxTableWriter::beginTable(const PreparedReport& report, const PreparedTable& table) {
    if (!book_ || !book_->wb) return failed();
    if (!addSheet(table.dataset.isEmpty() ? report.name : table.dataset)) return false;
    Book& b = *book_;
    // Columns start at width 8, widened to the caption's length plus 2.
    b.widths.assign(table.captions.size(), 8);
    for (size_t c = 0; c < table.captions.size(); ++c) {
        worksheet_write_string(b.ws, 0, lxw_col_t(c), table.captions[c].toUtf8().constData(), b.bold);
        b.widths[c] = std::max<double>(b.widths[c], double(table.captions[c].size()) + 2);
    }
    return true;
}

bool XlsxTableWriter::row(const PreparedReport&, const PreparedTable& table, const std::vector<QVariant>& values) {
    if (!book_ || !book_->ws) return failed();
    Book& b = *book_;
    // 1048576 rows is the limit of a sheet; later rows are skipped and still reported as written.
    if (b.row >= 1048576) return true;  // a sheet's last row: the rest are left out
    for (size_t c = 0; c < table.cells.size(); ++c) {
        const QVariant& v = values[c];
        const TextCell* cell = table.cells[c];
        const lxw_col_t col = lxw_col_t(c);
        bool ok = false;
        double d = 0;
        // A number is written only for a sole-expression cell with a numeric format and a non-null
        // value. Numeric values are taken as they are; text is read as a number only under an
        // explicit pattern, so general-format text stays text. Non-finite values fall back to
        // text.
        if (cell->soleExpr() && cell->format.isNumeric() && !v.isNull()) {
            if (isNumber(v)) { d = v.toDouble(); ok = std::isfinite(d); }
            else if (!cell->format.general) { d = v.toString().trimmed().toDouble(&ok); ok = ok && std::isfinite(d); }
        }
        const QString shown = PreparedReport::cellText(cell, v).trimmed();
        // The cell format follows decimals(): "%.2f" gives "0.00", while e, g and s conversions
        // get none.
        if (ok) worksheet_write_number(b.ws, b.row, col, d, b.numFormat(cell->format.decimals()));
        else if (!shown.isEmpty()) worksheet_write_string(b.ws, b.row, col, shown.toUtf8().constData(), nullptr);
        // The width grows with the shown text, up to 60.
        b.widths[c] = std::min(60.0, std::max<double>(b.widths[c], double(shown.size()) + 2));
    }
    ++b.row;
    return true;
}

bool XlsxTableWriter::commit(QString* error) {
    // Without a workbook this records the error that the next line returns.
    if (!book_ || !book_->wb) failed();
    if (!error_.isEmpty()) return fail(error, error_);
    Book& b = *book_;
    endSheet();
    // A report without tables still gets one empty sheet, named after the report.
    if (b.names.empty() && !addSheet(name_)) return fail(error, error_);  // a workbook needs a sheet
    endSheet();
    const lxw_error e = workbook_close(b.wb);
    // workbook_close also frees the workbook, so the pointer is cleared before Book's destructor
    // could free it again.
    b.wb = nullptr;
    if (e != LXW_NO_ERROR) {
        failed(QString::fromUtf8(lxw_strerror(e)));
        return fail(error, error_);
    }
    // As QSaveFile does: the target keeps its permissions and is replaced in one step.
    if (QFile::exists(path_)) QFile::setPermissions(b.temp, QFile::permissions(path_));
    std::error_code ec;
    // The rename replaces an existing target; if it fails, Book's destructor removes the temporary
    // file.
    std::filesystem::rename(std::filesystem::path(b.temp.toStdU16String()),
                            std::filesystem::path(path_.toStdU16String()), ec);
    if (ec) {
        failed(QString::fromStdString(ec.message()));
        return fail(error, error_);
    }
    // Cleared so that the destructor does not delete the file that now has the target's name.
    b.temp.clear();
    book_.reset();
    return true;
}

bool exportXlsx(const PreparedReport& report, const QString& path, QString* error) {
    // The tables are held already: the workbook as libxlsxwriter writes it by default.
    XlsxTableWriter w(path, report.name, false);
    if (!w.open()) return fail(error, w.errorText());
    for (const PreparedTable& t : report.tables) {
        if (!w.beginTable(report, t)) return fail(error, w.errorText());
        for (const auto& row : t.rows)
            if (!w.row(report, t, row)) return fail(error, w.errorText());
    }
    return w.commit(error);
}

// Writes one paragraph per text row, with a tab stop for each piece at its position in points, and
// breaks the page before the first row of each later page.
bool exportOdt(const PreparedReport& report, const QString& path, QString* error) {
    QTextDocument doc;
    QTextCursor cur(&doc);
    constexpr double ptPerMm = 72.0 / 25.4;
    bool firstBlock = true;
    for (size_t p = 0; p < report.pages.size(); ++p) {
        bool firstOfPage = true;
        for (const TextRow& row : textRows(report.pages[p])) {
            QTextBlockFormat bf;
            QList<QTextOption::Tab> tabs;
            QString dummy;
            for (size_t i = 0; i < row.pieces.size(); ++i) {
                const RowPiece& pc = row.pieces[i];
                const double x = pc.x - report.page.left;
                // A left-aligned first piece within 1 mm of the margin needs no tab. The same test
                // decides below whether a tab character is inserted, so the tab stops and the tabs
                // stay paired.
                if (i == 0 && x < 1 && pc.cell->align == Align::Left) continue;
                QTextOption::Tab tab;
                switch (pc.cell->align) {
                case Align::Left: tab = QTextOption::Tab(x * ptPerMm, QTextOption::LeftTab); break;
                case Align::Center: tab = QTextOption::Tab((x + pc.w / 2) * ptPerMm, QTextOption::CenterTab); break;
                // A right tab sits at the piece's right edge minus the layout padding.
                case Align::Right: tab = QTextOption::Tab((x + pc.w - kPad) * ptPerMm, QTextOption::RightTab); break;
                }
                // Stops must increase, so a stop at or before the previous one moves 1 pt past it.
                if (!tabs.isEmpty() && tab.position <= tabs.back().position) tab.position = tabs.back().position + 1;
                tabs << tab;
            }
            bf.setTabPositions(tabs);
            if (firstOfPage && p > 0) bf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            // The first row reuses the document's initial empty block instead of leaving an empty
            // paragraph in front.
            if (firstBlock) cur.setBlockFormat(bf);
            else cur.insertBlock(bf);
            firstBlock = false;
            firstOfPage = false;
            for (size_t i = 0; i < row.pieces.size(); ++i) {
                const RowPiece& pc = row.pieces[i];
                const double x = pc.x - report.page.left;
                QTextCharFormat cf;
                cf.setFont(qfont(pc.cell->font));
                cf.setForeground(QColor::fromRgba(pc.cell->color));
                if (!(i == 0 && x < 1 && pc.cell->align == Align::Left)) cur.insertText(QStringLiteral("\t"), cf);
                cur.insertText(pc.text.trimmed(), cf);
            }
        }
    }
    QTextDocumentWriter w(path, "odf");
    if (!w.write(&doc)) {
        // The device's error text is added only when the writer has a device and the text is not
        // empty.
        QString why = w.device() ? w.device()->errorString() : QString();
        return fail(error, QStringLiteral("Cannot write \"%1\"%2").arg(path, why.isEmpty() ? QString() : QStringLiteral(": ") + why));
    }
    return true;
}

}  // namespace qv::report
