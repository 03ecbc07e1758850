#pragma once
// Drawing prepared pages with QPainter (preview, printer, PDF) and the exports. Every
// exporter reads the same prepared report; each returns false with a message on failure.

#include "platform/report/prepared.h"

#include <QByteArray>
#include <QSaveFile>
#include <QString>

#include <memory>

class QPainter;
class QPagedPaintDevice;
class QPdfWriter;

namespace qv::report {

// Draws one page; the painter's device is taken to show the whole page from its top-left
// corner (no margins of its own).
void renderPage(QPainter& painter, const PreparedReport& report, int pageIndex);
void renderPage(QPainter& painter, const PreparedPage& page);

// Draws the pages (all when from/to are 0) on a printer or PDF writer set up by the caller.
bool renderPages(QPagedPaintDevice& device, const PreparedReport& report, int from = 0, int to = 0);

enum class ExportFormat { Pdf, Csv, Text, Xlsx, Odt };
QString exportSuffix(ExportFormat f);      // "pdf", ...
QString exportFilter(ExportFormat f);      // "PDF files (*.pdf)", ...

bool exportReport(const PreparedReport& report, ExportFormat format, const QString& path, QString* error);
bool exportPdf(const PreparedReport& report, const QString& path, QString* error);
bool exportCsv(const PreparedReport& report, const QString& path, QString* error);
bool exportText(const PreparedReport& report, const QString& path, QString* error);
bool exportXlsx(const PreparedReport& report, const QString& path, QString* error);
bool exportOdt(const PreparedReport& report, const QString& path, QString* error);

// The CSV export written row by row while the report is prepared (Report::setTableSink),
// byte for byte what exportCsv writes, without holding the rows. open() before prepare(),
// commit() after: the file is replaced only then, whole.
class CsvTableWriter : public TableSink {
public:
    explicit CsvTableWriter(const QString& path);
    ~CsvTableWriter() override;
    bool open();
    bool beginTable(const PreparedReport& report, const PreparedTable& table) override;
    bool row(const PreparedReport& report, const PreparedTable& table, const std::vector<QVariant>& values) override;
    QString errorText() const override { return error_; }
    bool commit(QString* error);

private:
    bool put(const QString& text);
    bool flush();
    QSaveFile file_;
    QByteArray buffer_;
    QString error_;
    int tables_ = 0;
};

// The XLSX export, one sheet per table, written as the rows come (Report::setTableSink;
// exportXlsx feeds it the kept tables). With constantMemory each row goes to libxlsxwriter's
// temporary file once the next one starts, so memory does not grow with the rows; strings
// are then written in the sheet instead of the shared table (the cells are the same).
// open() before, commit() after: the workbook is written beside the target and renamed
// over it only then, whole.
class XlsxTableWriter : public TableSink {
public:
    // name: the sheet of a report without tables (a workbook needs one).
    XlsxTableWriter(const QString& path, const QString& name, bool constantMemory = true);
    ~XlsxTableWriter() override;
    bool open();
    bool beginTable(const PreparedReport& report, const PreparedTable& table) override;
    bool row(const PreparedReport& report, const PreparedTable& table, const std::vector<QVariant>& values) override;
    QString errorText() const override { return error_; }
    bool commit(QString* error);

private:
    struct Book;
    bool addSheet(const QString& name);
    void endSheet();
    bool failed(const QString& why = {});
    QString path_, name_;
    bool constantMemory_;
    std::unique_ptr<Book> book_;
    QString error_;
};

// The PDF export drawn page by page as the pages come (Report::setPageSink; exportPdf
// feeds it the kept pages). open() before, commit() after: the file is replaced only then.
class PdfPageWriter : public PageSink {
public:
    PdfPageWriter(const QString& path, const PageSetup& page, const QString& title);
    ~PdfPageWriter() override;
    bool open();
    bool page(const PreparedReport& report, const PreparedPage& page) override;
    QString errorText() const override { return error_; }
    bool commit(QString* error);

private:
    QSaveFile file_;
    PageSetup setup_;
    QString title_;
    std::unique_ptr<QPdfWriter> writer_;
    std::unique_ptr<QPainter> painter_;
    int pages_ = 0;
    QString error_;
};

// The plain-text export (what exportText writes) page by page, as PdfPageWriter.
class TextPageWriter : public PageSink {
public:
    explicit TextPageWriter(const QString& path);
    ~TextPageWriter() override;
    bool open();
    bool page(const PreparedReport& report, const PreparedPage& page) override;
    QString errorText() const override { return error_; }
    bool commit(QString* error);

private:
    bool flush();
    QSaveFile file_;
    QByteArray buffer_;
    QString error_;
    int pages_ = 0;
};

// The pages as plain text (what exportText writes): cells placed on a character grid,
// pages separated by form feeds; pageText is one page of it.
QString reportText(const PreparedReport& report);
QString pageText(const PreparedPage& page, const PageSetup& setup);

}  // namespace qv::report
