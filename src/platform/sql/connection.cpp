/*
 * Wraps the SQLite C API. Connection owns the database handle. Statement prepares, binds and steps
 * one statement against that handle, keeping its own error text and also copying it into the
 * connection's last error; exec, query and scalar are built on Statement, while execScript runs
 * several statements from one string. Transaction puts work inside a uniquely named savepoint that
 * is rolled back on destruction unless committed, and ForeignKeysOff turns foreign key checks off
 * for its lifetime when it can. Both save and restore the connection's last error around their own
 * housekeeping, so the caller's message survives.
 */
#include "platform/sql/connection.h"

#include <sqlite3.h>

#include <atomic>

namespace qv::sql {

namespace {

// Returns SQLite's message for the latest failed call on db, or a fixed text when there is no
// handle.
QString errText(sqlite3* db) {
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("database is not open");
}

// NULL and invalid values bind as SQL NULL, every integer type is widened to 64 bits, and byte
// arrays bind as blobs. Anything else binds as the UTF-8 text of toString(). SQLITE_TRANSIENT
// makes SQLite copy the bytes, which is needed because the local QByteArray is gone once this
// returns.
int bindValue(sqlite3_stmt* st, int idx, const QVariant& v) {
    if (!v.isValid() || v.isNull()) return sqlite3_bind_null(st, idx);
    switch (v.typeId()) {
    case QMetaType::Bool:
        return sqlite3_bind_int(st, idx, v.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return sqlite3_bind_int64(st, idx, v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(st, idx, v.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        return sqlite3_bind_blob(st, idx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    default: {
        const QByteArray u = v.toString().toUtf8();
        return sqlite3_bind_text(st, idx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    }
    }
}

}  // namespace

// Integers come back as qlonglong and SQL NULL as an invalid QVariant. The length comes from
// sqlite3_column_bytes, so text and blobs containing zero bytes are kept whole.
QVariant toQVariant(sqlite3_stmt* st, int col) {
    switch (sqlite3_column_type(st, col)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(st, col)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, col));
    case SQLITE_TEXT: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
        return QVariant(QString::fromUtf8(p, sqlite3_column_bytes(st, col)));
    }
    case SQLITE_BLOB: {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(st, col));
        return QVariant(QByteArray(p, sqlite3_column_bytes(st, col)));
    }
    default:
        return QVariant();
    }
}

// Columns are matched without regard to case and the first match wins; -1 means not found.
int Rows::columnIndex(const QString& name) const {
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// An unknown column or a row out of range gives an invalid QVariant.
QVariant Rows::value(int row, const QString& column) const {
    const int c = columnIndex(column);
    if (c < 0 || row < 0 || row >= rows.size()) return {};
    return rows[row][c];
}

// ---------------------------------------------------------------------------------------

Statement::Statement(Connection& db, const QString& sql) : db_(db) {
    // Every failure here is stored both in the statement and as the connection's last error, and
    // it leaves stmt_ null.
    if (!db.isOpen()) {
        error_ = QStringLiteral("database is not open");
        db_.setLastError(error_);
        return;
    }
    const QByteArray u = sql.toUtf8();
    const char* tail = nullptr;
    // Only the first statement in sql is compiled; the tail is not run.
    if (sqlite3_prepare_v2(db.handle(), u.constData(), int(u.size()), &stmt_, &tail) != SQLITE_OK) {
        error_ = errText(db.handle());
        db_.setLastError(error_);
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    } else if (!stmt_) {
        // Text holding only whitespace or comments compiles without error but gives no statement.
        error_ = QStringLiteral("empty statement");
        db_.setLastError(error_);
    }
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

// index is 0-based here and 1-based in SQLite. Only the first bind failure is recorded.
void Statement::bind(int index, const QVariant& value) {
    if (!stmt_) return;
    if (bindValue(stmt_, index + 1, value) != SQLITE_OK && error_.isEmpty()) {
        error_ = errText(db_.handle());
        db_.setLastError(error_);
    }
}

void Statement::bindAll(const Params& params) {
    for (int i = 0; i < params.size(); ++i) bind(i, params[i]);
}

// SQLITE_DONE ends the rows without an error; any other result code is recorded as the error.
bool Statement::next() {
    if (!ok()) return false;
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) {
        error_ = errText(db_.handle());
        db_.setLastError(error_);
    }
    return false;
}

// Both the step state and the bindings (which become NULL) are cleared, along with any error, so
// the statement can be bound and stepped again.
bool Statement::reset() {
    if (!stmt_) return false;
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    error_.clear();
    return true;
}

int Statement::columnCount() const { return stmt_ ? sqlite3_column_count(stmt_) : 0; }
int Statement::parameterCount() const { return stmt_ ? sqlite3_bind_parameter_count(stmt_) : 0; }


QString Statement::columnName(int i) const {
    return stmt_ ? QString::fromUtf8(sqlite3_column_name(stmt_, i)) : QString();
}

QVariant Statement::value(int i) const { return stmt_ ? toQVariant(stmt_, i) : QVariant(); }

// ---------------------------------------------------------------------------------------

Connection::~Connection() { close(); }

bool Connection::open(const QString& path, bool create) { return openWith(path, create, false); }

bool Connection::openReadOnly(const QString& path) { return openWith(path, false, true); }

bool Connection::isReadOnly() const { return db_ && sqlite3_db_readonly(db_, "main") == 1; }

// Any open database is closed first. FULLMUTEX opens the connection in serialized mode. A file is
// created only when create is set and the open is not read-only.
bool Connection::openWith(const QString& path, bool create, bool readOnly) {
    close();
    lastError_.clear();
    int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_FULLMUTEX;
    if (create && !readOnly) flags |= SQLITE_OPEN_CREATE;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open may still return a handle that holds the message; it must be closed, and
        // closing a null handle does nothing.
        lastError_ = db ? errText(db) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(db);
        return false;
    }
    // Extended result codes are off, so result codes are compared with the plain values.
    sqlite3_extended_result_codes(db, 0);
    // Another program holding a lock gets a short grace period before "database is locked".
    sqlite3_busy_timeout(db, 2000);
    db_ = db;
    path_ = path;
    if (!execScript(QStringLiteral("PRAGMA foreign_keys = on"))) {
        const QString e = lastError_;
        close();
        lastError_ = e;
        return false;
    }
    return true;
}

void Connection::close() {
    if (db_) {
        // sqlite3_close_v2 delays the actual close until statements still open are finalized.
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    path_.clear();
}


// Compiles the statement starting at p, steps it to completion while discarding rows, then moves
// on to its tail, so "A; B" runs A and then B. It stops at the first failure; statements already
// run are not undone.
bool Connection::execScript(const QString& sql) {
    if (!db_) {
        lastError_ = QStringLiteral("database is not open");
        return false;
    }
    const QByteArray u = sql.toUtf8();
    const char* p = u.constData();
    const char* end = p + u.size();
    while (p < end) {
        sqlite3_stmt* st = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(db_, p, int(end - p), &st, &tail) != SQLITE_OK) {
            lastError_ = errText(db_);
            sqlite3_finalize(st);
            return false;
        }
        if (st) {
            int rc;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            }
            if (rc != SQLITE_DONE) {
                lastError_ = errText(db_);
                sqlite3_finalize(st);
                return false;
            }
            sqlite3_finalize(st);
        }
        // A tail that did not advance ends the loop, so unparsed trailing text cannot loop
        // forever.
        if (!tail || tail == p) break;
        p = tail;
    }
    return true;
}

// Runs one statement and discards any rows it returns.
bool Connection::exec(const QString& sql, const Params& params) {
    Statement st(*this, sql);
    if (!st.ok()) return false;
    st.bindAll(params);
    if (!st.ok()) return false;
    while (st.next()) {
    }
    return st.ok();
}

bool Connection::query(const QString& sql, const Params& params, Rows& out) {
    // out is cleared first. On a step failure it keeps the rows read so far, and false is
    // returned.
    out = Rows();
    Statement st(*this, sql);
    if (!st.ok()) return false;
    st.bindAll(params);
    const int n = st.columnCount();
    for (int i = 0; i < n; ++i) out.columns << st.columnName(i);
    while (st.next()) {
        Row r(n);
        for (int i = 0; i < n; ++i) r[i] = st.value(i);
        out.rows.push_back(std::move(r));
    }
    return st.ok();
}

// The success flag is not returned; failures show only through lastError().
Rows Connection::query(const QString& sql, const Params& params) {
    Rows r;
    query(sql, params, r);
    return r;
}

// Returns the first column of the first row, or an invalid QVariant when there is no row or the
// call fails; a NULL value looks the same.
QVariant Connection::scalar(const QString& sql, const Params& params) {
    Statement st(*this, sql);
    if (!st.ok()) return {};
    st.bindAll(params);
    if (st.next()) return st.value(0);
    return {};
}

qint64 Connection::lastInsertRowId() const { return db_ ? sqlite3_last_insert_rowid(db_) : 0; }
int Connection::changes() const { return db_ ? sqlite3_changes(db_) : 0; }
// Autocommit is off inside BEGIN or an open SAVEPOINT.
bool Connection::inTransaction() const { return db_ && !sqlite3_get_autocommit(db_); }

// ---------------------------------------------------------------------------------------

Transaction::Transaction(Connection& db) : db_(db) {
    // The shared atomic counter gives each savepoint a distinct name, such as qv_sp1 and then
    // qv_sp2, so nested transactions do not collide. Outside a transaction, SAVEPOINT starts one.
    static std::atomic<int> counter{0};
    name_ = QStringLiteral("qv_sp%1").arg(++counter);
    ok_ = db_.execScript(QStringLiteral("SAVEPOINT ") + name_);
    // When SAVEPOINT fails, the transaction starts out done, so commit returns false and the
    // destructor does nothing.
    done_ = !ok_;
}

Transaction::~Transaction() {
    if (!done_) rollback();
}

bool Transaction::commit() {
    if (done_) return false;
    // If the release fails, the savepoint is rolled back and the release's message is put back as
    // the last error.
    if (!db_.execScript(QStringLiteral("RELEASE SAVEPOINT ") + name_)) {
        const QString e = db_.lastError();
        rollback();
        db_.setLastError(e);
        return false;
    }
    done_ = true;
    return true;
}

ForeignKeysOff::ForeignKeysOff(Connection& db) : db_(db) {
    // SQLite ignores changes to foreign_keys inside a transaction, so nothing is done there.
    // restore_ is set only when checks were on to begin with.
    if (!db_.isOpen() || db_.inTransaction()) return;
    const QString e = db_.lastError();
    restore_ = db_.scalar(QStringLiteral("PRAGMA foreign_keys")).toInt() != 0;
    if (restore_) db_.execScript(QStringLiteral("PRAGMA foreign_keys = off"));
    db_.setLastError(e);
}

ForeignKeysOff::~ForeignKeysOff() {
    if (!restore_) return;
    const QString e = db_.lastError();
    db_.execScript(QStringLiteral("PRAGMA foreign_keys = on"));
    db_.setLastError(e);
}

void Transaction::rollback() {
    if (done_) return;
    const QString e = db_.lastError();
    // ROLLBACK TO keeps the savepoint on the stack, so RELEASE removes it. done_ is set whether or
    // not this succeeds, and the earlier error message is kept.
    db_.execScript(QStringLiteral("ROLLBACK TO SAVEPOINT ") + name_ + QStringLiteral("; RELEASE SAVEPOINT ") + name_);
    db_.setLastError(e);
    done_ = true;
}

}  // namespace qv::sql
