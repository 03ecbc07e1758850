#pragma once
// Report data from the program's connection: a cursor over one query with bound values,
// read afresh at every first() so a report shows what its command has just built, and
// the named data sets ("frxDBDataset1" ...) that templates bind to.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <map>
#include <memory>

#include "platform/report/cursor.h"
#include "platform/sql/connection.h"

namespace qv::report {
class Report;
}

namespace qv {

class SqlCursor : public report::Cursor {
public:
    SqlCursor(sql::Connection& db, QString sqlText, sql::Params params = {})
        : db_(db), sql_(std::move(sqlText)), params_(std::move(params)) {}

    void setQuery(const QString& sqlText, const sql::Params& params = {}) {
        sql_ = sqlText;
        params_ = params;
    }
    const QString& sqlText() const { return sql_; }

    bool first() override;
    void next() override { if (pos_ < rows_.rows.size()) ++pos_; }
    bool eof() const override { return pos_ >= rows_.rows.size(); }
    int fieldCount() const override { return int(rows_.columns.size()); }
    QString fieldName(int index) const override { return rows_.columns.value(index); }
    QVariant value(int index) const override;
    QString errorText() const override { return error_; }
    int rowCount() const { return int(rows_.rows.size()); }

private:
    sql::Connection& db_;
    QString sql_;
    sql::Params params_;
    sql::Rows rows_;
    qsizetype pos_ = 0;
    QString error_;
};

// The data sets every report template may name, each a query on the open database. The
// fixed ones are set up here; commands replace the texts of those that depend on the
// selected year and scenario before the report is prepared.
class ReportDataSets {
public:
    explicit ReportDataSets(sql::Connection& db);

    void setQuery(const QString& name, const QString& sqlText, const sql::Params& params = {});
    SqlCursor* cursor(const QString& name) const;  // null when there is no such data set
    QStringList names() const;
    // Binds every data set to the report (the cursors stay owned here).
    void bindTo(report::Report& report) const;

private:
    sql::Connection& db_;
    std::map<QString, std::unique_ptr<SqlCursor>> sets_;  // by lower-case name
};

}  // namespace qv
