#pragma once
// A prepared report: the laid-out pages (what the preview, printing, PDF, text and office
// exports draw) and, per master data band, the table of its rows (what CSV and XLSX write).
// Positions are millimetres from the page's top-left corner.

#include "platform/report/template.h"

#include <QRectF>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace qv::report {

struct PreparedItem {
    QRectF rect;                       // mm
    QString text;                      // lines separated by '\n' (already wrapped)
    const TextCell* cell = nullptr;    // style of a text item
    const LineItem* line = nullptr;    // a line (rect holds its two ends: topLeft, bottomRight)
};

struct PreparedPage {
    std::vector<PreparedItem> items;
};

struct PreparedTable {
    QString dataset;
    std::vector<QString> captions;
    std::vector<const TextCell*> cells;           // column styles (format)
    std::vector<std::vector<QVariant>> rows;      // a sole-expression cell keeps its value's type
};

struct PreparedReport {
    std::shared_ptr<const Template> tmpl;  // keeps the cell styles alive
    QString name;
    PageSetup page;
    std::vector<PreparedPage> pages;
    std::vector<PreparedTable> tables;

    // The text of a table cell as the report shows it (the cell's format applied).
    QString cellText(const PreparedTable& t, size_t row, size_t col) const;
    static QString cellText(const TextCell* cell, const QVariant& value);
};

// Takes a report's table rows as they are made instead of keeping them (see
// Report::setTableSink). False from either stops the preparation with errorText().
class TableSink {
public:
    virtual ~TableSink() = default;
    virtual bool beginTable(const PreparedReport& report, const PreparedTable& table) = 0;
    virtual bool row(const PreparedReport& report, const PreparedTable& table, const std::vector<QVariant>& values) = 0;
    virtual QString errorText() const = 0;
};

// Takes each page as it is finished instead of keeping it (see Report::setPageSink); the
// page count is already in its texts. The report gives the name and the page setup (its
// pages are not kept). False stops the preparation with errorText().
class PageSink {
public:
    virtual ~PageSink() = default;
    virtual bool page(const PreparedReport& report, const PreparedPage& page) = 0;
    virtual QString errorText() const = 0;
};

}  // namespace qv::report
