#pragma once
// A report: a template, the data sets bound to it by name, the variables its titles use,
// and preparation into pages. Nothing here shows anything: every failure is an Error
// (file, line, column, text) for the caller to show.
//
//   qv::report::Report r;
//   if (!r.load(runFolder + "/source_detail.fr3")) { prompts().message(r.error().message()); return; }
//   r.bind("frxDBDataset1", &cursor);
//   r.setVariable("facility", facilityName);
//   if (!r.prepare()) { prompts().message(r.error().message()); return; }
//   ReportPreview(r.prepared(), runFolder).exec();

#include "platform/report/cursor.h"
#include "platform/report/prepared.h"
#include "platform/report/template.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <memory>

namespace qv::report {

class Report {
public:
    Report();
    ~Report();

    bool load(const QString& path);
    bool loadFromData(const QByteArray& xml, const QString& fileName);
    const Template& templ() const { return *tmpl_; }
    QString name() const { return tmpl_->name; }

    // Cursors are not owned and must outlive prepare(). Names match without regard to case.
    void bind(const QString& dataset, Cursor* cursor);
    void clearBindings() { cursors_.clear(); }
    void setVariable(const QString& name, const QVariant& value);

    // Reads every bound data set afresh and lays out the pages.
    bool prepare();
    // For exports that write only the tables (CSV): prepare() then lays the pages out as
    // always (page numbers, groups and sums are the same) but keeps no page items, and hands
    // each table row to the sink instead of keeping it, so that memory does not grow with
    // the rows. Not owned; null (the default) keeps everything.
    void setTableSink(TableSink* sink) { sink_ = sink; }
    // For exports that draw the pages one after another (PDF, text): each page goes to the
    // sink when it is finished and is not kept, nor are the table rows (unless a table sink
    // takes them). A template that shows the page count is laid out twice: first to count
    // the pages, keeping nothing, then for the sink with the count known. Not owned.
    void setPageSink(PageSink* sink) { pageSink_ = sink; }
    const PreparedReport& prepared() const { return prepared_; }
    const Error& error() const { return error_; }

private:
    std::shared_ptr<Template> tmpl_;
    QHash<QString, Cursor*> cursors_;     // lower-case name
    QHash<QString, QVariant> variables_;  // lower-case name
    PreparedReport prepared_;
    Error error_;
    TableSink* sink_ = nullptr;
    PageSink* pageSink_ = nullptr;
};

}  // namespace qv::report
