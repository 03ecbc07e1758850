#pragma once
// Drawing prepared pages with QPainter (preview, printer, PDF) and the exports. Every
// exporter reads the same prepared report; each returns false with a message on failure.

#include "platform/report/prepared.h"

#include <QByteArray>
#include <QSaveFile>
#include <QString>

class QPainter;
class QPagedPaintDevice;

namespace qv::report {

// Draws one page; the painter's device is taken to show the whole page from its top-left
// corner (no margins of its own).
void renderPage(QPainter& painter, const PreparedReport& report, int pageIndex);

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

// The pages as plain text (what exportText writes): cells placed on a character grid,
// pages separated by form feeds.
QString reportText(const PreparedReport& report);

}  // namespace qv::report
