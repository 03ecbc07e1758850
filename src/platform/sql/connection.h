#pragma once
// Thin wrapper over the one sqlite3 connection: prepared statements with bound values,
// multi-statement texts that stop at the first failure, SQLite's own error text.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace qv::sql {

using Params = QVariantList;
using Row = QVector<QVariant>;

// Result of a query fetched whole.
struct Rows {
    QStringList columns;
    QVector<Row> rows;
    int columnIndex(const QString& name) const;  // case-insensitive, -1 when absent
    QVariant value(int row, const QString& column) const;
    bool isEmpty() const { return rows.isEmpty(); }
    int size() const { return rows.size(); }
};

class Connection;

// One prepared statement. Values are bound by position (1-based in SQL, 0-based here).
class Statement {
public:
    Statement(Connection& db, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return stmt_ != nullptr && error_.isEmpty(); }
    const QString& error() const { return error_; }

    void bind(int index, const QVariant& value);
    void bindAll(const Params& params);
    // Runs to the next row: true when a row is available; false when done or failed
    // (check ok()).
    bool next();
    bool reset();

    int columnCount() const;
    int parameterCount() const;  // the largest ?N of the statement
    QString columnName(int i) const;
    QVariant value(int i) const;

private:
    Connection& db_;
    sqlite3_stmt* stmt_ = nullptr;
    QString error_;
};

class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens (and, with create, creates) the file read-write; foreign keys on.
    bool open(const QString& path, bool create = true);
    // Opens for reading only (checks of a file that must not change).
    bool openReadOnly(const QString& path);
    // True when the open file cannot be written (SQLite fell back to reading only).
    bool isReadOnly() const;
    void close();
    bool isOpen() const { return db_ != nullptr; }
    const QString& path() const { return path_; }
    sqlite3* handle() const { return db_; }

    // Runs a text of one or more statements separated by ";" in order; the first failure
    // ends it and its message is kept in lastError().
    bool execScript(const QString& sql);
    // Runs one statement with bound values.
    bool exec(const QString& sql, const Params& params = {});
    // Runs one query with bound values and fetches every row.
    bool query(const QString& sql, const Params& params, Rows& out);
    Rows query(const QString& sql, const Params& params = {});
    // First column of the first row, or an invalid QVariant when there is none or it fails.
    QVariant scalar(const QString& sql, const Params& params = {});

    qint64 lastInsertRowId() const;
    int changes() const;
    bool inTransaction() const;

    const QString& lastError() const { return lastError_; }
    void setLastError(const QString& e) { lastError_ = e; }

private:
    bool openWith(const QString& path, bool create, bool readOnly);

    sqlite3* db_ = nullptr;
    QString path_;
    QString lastError_;
};

// All-or-nothing scope for an action that writes several statements. Nests through
// savepoints; rolls back unless commit() succeeded.
class Transaction {
public:
    explicit Transaction(Connection& db);
    ~Transaction();
    bool ok() const { return ok_; }
    bool commit();
    void rollback();

private:
    Connection& db_;
    QString name_;
    bool ok_ = false;
    bool done_ = false;
};

// Foreign key enforcement off for a scope, restored as it was when the scope ends (the
// connection's lastError() is kept across the restore). SQLite ignores the pragma inside a
// transaction, so the guard does nothing there: it belongs around the whole transaction,
// and a caller already inside one has set it already.
class ForeignKeysOff {
public:
    explicit ForeignKeysOff(Connection& db);
    ~ForeignKeysOff();
    ForeignKeysOff(const ForeignKeysOff&) = delete;
    ForeignKeysOff& operator=(const ForeignKeysOff&) = delete;

private:
    Connection& db_;
    bool restore_ = false;
};

QVariant toQVariant(sqlite3_stmt* stmt, int col);

}  // namespace qv::sql
