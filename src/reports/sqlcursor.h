#pragma once
// Report data from the program's connection: a cursor over one query with bound values,
// read afresh at every first() so a report shows what its command has just built, and
// the named data sets ("frxDBDataset1" ...) that templates bind to. The cursor reads its
// rows from the statement as the report asks for them and holds none: a report over a
// year of production holds one row at a time.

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
    void next() override;
    bool eof() const override { return !st_; }
    int fieldCount() const override { return int(columns_.size()); }
    QString fieldName(int index) const override { return columns_.value(index); }
    QVariant value(int index) const override;
    QString errorText() const override { return error_; }
    // The statement ends its read here, so that nothing holds the tables it read.
    void release() override { st_.reset(); }

private:
    sql::Connection& db_;
    QString sql_;
    sql::Params params_;
    std::unique_ptr<sql::Statement> st_;  // on a row; none at the end
    QStringList columns_;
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
