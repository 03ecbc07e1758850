#include "platform/dataset/dataset.h"

#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// Doubles embedded double quotes and wraps the name, so a"b becomes "a""b" and any table or column
// name can be placed in generated SQL.
QString quoteId(const QString& name) {
    QString n = name;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// Aliases for hidden key columns, by position in the list of missing keys: __qv_key0, __qv_key1,
// and so on.
QString hiddenKeyName(int i) { return QStringLiteral("__qv_key%1").arg(i); }

// The query without trailing blanks and semicolons, so that it can be wrapped.
QString stripped(const QString& sql) {
    // Drops every trailing semicolon and the blanks between them, so "select 1 ; ;" becomes
    // "select 1" and can sit inside "select * from ( ... )".
    QString s = sql.trimmed();
    while (s.endsWith(QLatin1Char(';'))) {
        s.chop(1);
        s = s.trimmed();
    }
    return s;
}

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

// Position of a keyword outside quotes, comments and parentheses, or -1.
int topLevelKeyword(const QString& s, QLatin1String word, int from = 0) {
    // Skips quoted literals and identifiers ('..', "..", `..`, [..]), line and block comments, and
    // anything inside parentheses. In "select (select max(a) from b) m from t" it returns the
    // second from, and a match must stand as a whole word, so "fromage" is not taken for from.
    int depth = 0;
    const int n = s.size();
    for (int i = from; i < n; ++i) {
        const QChar c = s[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            for (++i; i < n; ++i) {
                if (s[i] == close) {
                    // Inside '..', "..", and `..` a doubled closing character stands for one and
                    // does not end the literal; brackets have no such escape.
                    if (close != QLatin1Char(']') && i + 1 < n && s[i + 1] == close) {
                        ++i;  // doubled quote inside the literal
                        continue;
                    }
                    break;
                }
            }
        } else if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
            while (i < n && s[i] != QLatin1Char('\n')) ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            const int end = s.indexOf(QLatin1String("*/"), i + 2);
            // An unclosed block comment runs to the end of the text; otherwise the loop's ++i
            // lands just after the closing slash.
            i = end < 0 ? n : end + 1;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (depth == 0 && (i == 0 || !isWordChar(s[i - 1])) &&
                   s.mid(i, word.size()).compare(word, Qt::CaseInsensitive) == 0 &&
                   (i + word.size() >= n || !isWordChar(s[i + word.size()]))) {
            return i;
        }
    }
    return -1;
}

// The table of a plain "select ... from <table> [alias] [where|order by|limit ...]", or "".
QString inferTable(const QString& sqlText) {
    // Only a single-table select qualifies: a compound query, GROUP BY, a JOIN or VALUES anywhere
    // at top level gives "". A comma list such as "from a, b" also fails the tail pattern below.
    const QString s = stripped(sqlText);
    static const QRegularExpression head(QStringLiteral("^\\s*select\\b"), QRegularExpression::CaseInsensitiveOption);
    if (!head.match(s).hasMatch()) return {};
    for (const char* kw : {"union", "intersect", "except", "group", "join", "values"})
        if (topLevelKeyword(s, QLatin1String(kw)) >= 0) return {};
    const int from = topLevelKeyword(s, QLatin1String("from"));
    if (from < 0) return {};
    // After from, the pattern takes one table name (quoted, bracketed, backticked or a bare word),
    // an optional alias that is not a clause keyword, and then at most a where, order, limit or
    // window clause. For "select * from \"Stack data\" s where x = 1" the result is Stack data.
    static const QRegularExpression tail(
        QStringLiteral("^\\s*(?:\"([^\"]+)\"|\\[([^\\]]+)\\]|`([^`]+)`|(\\w+))"
                       "(?:\\s+(?:as\\s+)?(?!where\\b|order\\b|limit\\b|window\\b)\\w+)?"
                       "\\s*(?:(?:where|order|limit|window)\\b.*)?$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const auto m = tail.match(s.mid(from + 4));
    if (!m.hasMatch()) return {};
    // Exactly one of the four name groups is filled; the first non-empty one is the table.
    for (int g = 1; g <= 4; ++g)
        if (!m.captured(g).isEmpty()) return m.captured(g);
    return {};
}

// Whether extra key columns can be added to the select list without changing which rows
// come back: not after DISTINCT, and not beside an aggregate, which would fold the rows.
bool rowsKeepWithExtraColumns(const QString& s, int from) {
    // DISTINCT is looked for only right after select, and aggregates only in the text before from.
    // So "select count(*) from t" gives false, while an aggregate inside a where clause is not
    // looked at.
    static const QRegularExpression distinct(QStringLiteral("^\\s*select\\s+distinct\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression aggregate(
        QStringLiteral("\\b(count|max|min|sum|avg|total|group_concat|string_agg)\\s*\\("),
        QRegularExpression::CaseInsensitiveOption);
    return !distinct.match(s).hasMatch() && !aggregate.match(s.left(from)).hasMatch();
}

bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool isIntegral(const QVariant& v) { return isNumber(v) && v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float; }

bool isNullValue(const QVariant& v) { return !v.isValid() || v.isNull(); }

// Numeric types convert directly; any other value goes through parseNumber on its text, which
// decides whether text counts as a number.
bool asNumber(const QVariant& v, double& out) {
    if (isNumber(v)) {
        out = v.toDouble();
        return true;
    }
    return parseNumber(v.toString(), out);
}

// A null matches only a null. When either side is numeric, two integral values are compared as
// 64-bit integers, so large keys do not lose digits through double. Otherwise both sides go
// through asNumber, so text "12" matches int 12. Two non-numeric values compare as text, exactly
// or as a prefix under PartialKey.
bool matches(const QVariant& cell, const QVariant& value, DataSet::LocateOptions opts) {
    const bool cn = isNullValue(cell), vn = isNullValue(value);
    if (cn || vn) return cn && vn;
    if (isNumber(cell) || isNumber(value)) {
        if (isIntegral(cell) && isIntegral(value)) return cell.toLongLong() == value.toLongLong();
        double a = 0, b = 0;
        return asNumber(cell, a) && asNumber(value, b) && a == b;
    }
    const Qt::CaseSensitivity cs = opts.testFlag(DataSet::CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const QString a = cell.toString(), b = value.toString();
    return opts.testFlag(DataSet::PartialKey) ? a.startsWith(b, cs) : a.compare(b, cs) == 0;
}

// Whether a field set during an edit really differs from the value it had.
bool sameValue(const QVariant& a, const QVariant& b) {
    const bool an = isNullValue(a), bn = isNullValue(b);
    if (an || bn) return an && bn;
    if (isNumber(a) && isNumber(b)) {
        if (isIntegral(a) && isIntegral(b)) return a.toLongLong() == b.toLongLong();
        return a.toDouble() == b.toDouble();
    }
    if (a.typeId() != b.typeId()) return false;
    return a == b;
}

}  // namespace

DataSet::DataSet(sql::Connection& db, QObject* parent) : QObject(parent), db_(db) {}

DataSet::~DataSet() = default;

// Records the message for lastError and returns false, so callers can write "return fail(...)".
bool DataSet::fail(const QString& error) {
    lastError_ = error;
    return false;
}

// --- query ------------------------------------------------------------------------------

void DataSet::setSql(const QString& sql, const sql::Params& params) {
    // Closing drops the old rows; the base table, key and hidden columns are worked out again at
    // the next open.
    close();
    sql_ = sql;
    params_ = params;
}

// Read only by resolveBaseTable, so a new table takes effect at the next open.
void DataSet::setTable(const QString& baseTable) { explicitTable_ = baseTable.trimmed(); }

QString DataSet::table() const { return table_; }

QStringList DataSet::keyColumns() const { return keyNames_; }

bool DataSet::canModify() const { return open_ && readOnlyReason_.isEmpty(); }

QString DataSet::quotedTable() const { return quoteId(table_); }

// Returns false only on a database error or an explicitly named table that is missing or is not a
// table. A query whose table cannot be found or keyed still opens, read-only, with readOnlyReason_
// set.
bool DataSet::resolveBaseTable() {
    table_.clear();
    withoutRowid_ = false;
    baseColumns_.clear();
    keyNames_.clear();
    readOnlyReason_.clear();
    hiddenKeySql_.clear();

    const bool explicitTable = !explicitTable_.isEmpty();
    const QString wanted = explicitTable ? explicitTable_ : inferTable(sql_);
    if (wanted.isEmpty()) {
        readOnlyReason_ = QStringLiteral("The data cannot be changed: its query has no base table");
        return true;
    }
    sql::Rows info;
    if (!db_.query(QStringLiteral("select name, type, wr from pragma_table_list(?) where schema = 'main'"), {wanted}, info))
        return fail(db_.lastError());
    if (info.isEmpty() || info.value(0, QStringLiteral("type")).toString() != QLatin1String("table")) {
        if (explicitTable)
            return fail(info.isEmpty() ? QStringLiteral("no such table: %1").arg(wanted)
                                       : QStringLiteral("%1 is not a table").arg(wanted));
        readOnlyReason_ = QStringLiteral("The data cannot be changed: %1 is not a table").arg(wanted);
        return true;
    }
    table_ = info.value(0, QStringLiteral("name")).toString();
    withoutRowid_ = info.value(0, QStringLiteral("wr")).toInt() != 0;

    sql::Rows cols;
    if (!db_.query(QStringLiteral("select name, type, pk from pragma_table_info(?)"), {table_}, cols))
        return fail(db_.lastError());
    QVector<QPair<int, QString>> pk;
    for (int i = 0; i < cols.size(); ++i) {
        TableColumn c;
        c.name = cols.rows[i][0].toString();
        c.declaredType = cols.rows[i][1].toString();
        // pk is the column's place in the primary key, from 1, or 0. Sorting on it gives the key
        // columns in key order: PRIMARY KEY(b, a) yields b then a. A rowid table with no declared
        // key is keyed by rowid.
        c.pk = cols.rows[i][2].toInt();
        if (c.pk > 0) pk.append({c.pk, c.name});
        baseColumns_.append(c);
    }
    std::sort(pk.begin(), pk.end());
    for (const auto& p : pk) keyNames_ << p.second;
    if (keyNames_.isEmpty() && !withoutRowid_) keyNames_ << QStringLiteral("rowid");

    // Keys the query does not select are fetched as hidden columns at the end of each row.
    QVector<Column> plain;
    QString error;
    // Prepared only, never run, to learn which result columns come from columns of table_. This
    // depends on table_ and baseColumns_ having been set above.
    if (!prepareColumns(stripped(sql_), plain, error)) return fail(error);
    QStringList missing;
    for (const QString& k : keyNames_) {
        bool found = false;
        for (const Column& c : plain)
            if (c.baseColumn >= 0 && baseColumns_[c.baseColumn].name.compare(k, Qt::CaseInsensitive) == 0) found = true;
        if (!found) missing << k;
    }
    if (missing.isEmpty()) return true;
    const QString s = stripped(sql_);
    const int from = topLevelKeyword(s, QLatin1String("from"));
    if (from >= 0 && rowsKeepWithExtraColumns(s, from)) {
        // Tries bare names first, then names qualified with the table. The first variant that
        // prepares and adds exactly one column per missing key wins. Example: key rowid missing
        // from "select a from t where a > 1" gives "select a , rowid AS "__qv_key0" from t where a
        // > 1".
        for (bool qualified : {false, true}) {
            QStringList items;
            for (int i = 0; i < missing.size(); ++i) {
                QString expr = missing[i] == QLatin1String("rowid") ? QStringLiteral("rowid") : quoteId(missing[i]);
                if (qualified) expr = quotedTable() + QLatin1Char('.') + expr;
                items << expr + QStringLiteral(" AS ") + quoteId(hiddenKeyName(i));
            }
            const QString test = s.left(from) + QStringLiteral(", ") + items.join(QStringLiteral(", ")) +
                                 QLatin1Char(' ') + s.mid(from);
            QVector<Column> tc;
            QString e;
            if (!prepareColumns(test, tc, e) || tc.size() != plain.size() + missing.size()) continue;
            hiddenKeySql_ = items;
            return true;
        }
    }
    // No hidden-column variant worked, or the query has no top-level from or folds rows. The data
    // still opens for reading.
    readOnlyReason_ = QStringLiteral("The data cannot be changed: its query does not give the key of %1").arg(table_);
    return true;
}

// Prepares the text without stepping it and reads each column's name, declared type and
// originating table and column. A column whose origin is a column of table_ gets that column's
// index in baseColumns_; expressions and columns of other tables keep -1 and cannot be written.
bool DataSet::prepareColumns(const QString& sqlText, QVector<Column>& out, QString& error) const {
    out.clear();
    sqlite3_stmt* st = nullptr;
    const QByteArray u = sqlText.toUtf8();
    if (sqlite3_prepare_v2(db_.handle(), u.constData(), int(u.size()), &st, nullptr) != SQLITE_OK || !st) {
        // Preparing text that holds no statement succeeds with a null handle and no error code,
        // which is reported as "empty statement".
        error = st || sqlite3_errcode(db_.handle()) != SQLITE_OK ? QString::fromUtf8(sqlite3_errmsg(db_.handle()))
                                                                 : QStringLiteral("empty statement");
        sqlite3_finalize(st);
        return false;
    }
    const int n = sqlite3_column_count(st);
    for (int i = 0; i < n; ++i) {
        Column c;
        c.name = QString::fromUtf8(sqlite3_column_name(st, i));
        c.type = fieldTypeOfDeclared(QString::fromUtf8(sqlite3_column_decltype(st, i)));
        const char* table = sqlite3_column_table_name(st, i);
        const char* origin = sqlite3_column_origin_name(st, i);
        if (table && origin && !table_.isEmpty() && QString::fromUtf8(table).compare(table_, Qt::CaseInsensitive) == 0) {
            const QString o = QString::fromUtf8(origin);
            for (int b = 0; b < baseColumns_.size(); ++b)
                if (baseColumns_[b].name.compare(o, Qt::CaseInsensitive) == 0) c.baseColumn = b;
        }
        out.append(c);
    }
    sqlite3_finalize(st);
    return true;
}

// Rebuilds the query with the hidden key items before its top-level from, the same text that was
// tested in resolveBaseTable.
QString DataSet::selectSql() const {
    const QString s = stripped(sql_);
    if (hiddenKeySql_.isEmpty()) return s;
    const int from = topLevelKeyword(s, QLatin1String("from"));
    return s.left(from) + QStringLiteral(", ") + hiddenKeySql_.join(QStringLiteral(", ")) + QLatin1Char(' ') + s.mid(from);
}

// The filter is applied outside the query, so it names result columns. For the condition "x > ?"
// the text becomes "select * from (\n<query>\n) where x > ?".
QString DataSet::filteredSql() const {
    if (filter_.isEmpty()) return selectSql();
    // Line breaks keep a trailing comment in the query from swallowing the parenthesis.
    return QStringLiteral("select * from (\n") + selectSql() + QStringLiteral("\n) where ") + filter_;
}

// The query's parameters come first, then the filter's, in the order their ? marks appear in
// filteredSql.
sql::Params DataSet::filteredParams() const { return params_ + filterParams_; }

// Column facts come from a separate prepare of the same text; every row holds one value per
// column, hidden key columns included.
bool DataSet::runQuery(Result& out) {
    const QString text = filteredSql();
    QString error;
    if (!prepareColumns(text, out.columns, error)) return fail(error);
    sql::Statement st(db_, text);
    if (!st.ok()) return fail(st.error());
    st.bindAll(filteredParams());
    if (!st.ok()) return fail(st.error());
    const int n = out.columns.size();
    while (st.next()) {
        sql::Row r(n);
        for (int i = 0; i < n; ++i) r[i] = st.value(i);
        out.rows.push_back(std::move(r));
    }
    if (!st.ok()) return fail(st.error());
    return true;
}

// Visible columns are all but the trailing hidden ones. Each key name maps to the visible column
// drawn from it or, failing that, to the next hidden column in order. Example: key id with query
// "select name from t" gives fields_ of name and __qv_key0, and keyResultColumns_ = {1}.
void DataSet::applyResult(Result&& r, int newRow) {
    if (enabled_) emit aboutToReset();
    fields_ = std::move(r.columns);
    rows_ = std::move(r.rows);
    const int visible = fields_.size() - hiddenKeySql_.size();
    columns_.clear();
    for (int i = 0; i < visible; ++i) columns_ << fields_[i].name;
    keyResultColumns_.clear();
    // A read-only set has no key columns, so refresh cannot re-find its row and keeps the position
    // instead.
    if (readOnlyReason_.isEmpty()) {
        int hidden = 0;
        for (const QString& k : keyNames_) {
            int at = -1;
            for (int i = 0; i < visible && at < 0; ++i)
                if (fields_[i].baseColumn >= 0 && baseColumns_[fields_[i].baseColumn].name.compare(k, Qt::CaseInsensitive) == 0)
                    at = i;
            keyResultColumns_ << (at >= 0 ? at : visible + hidden++);
        }
    }
    open_ = true;
    modified_.clear();
    original_.clear();
    // The wanted row is clamped into range: 7 on a three-row result becomes 2, and an empty result
    // becomes -1.
    row_ = rows_.isEmpty() ? -1 : std::clamp(newRow, 0, int(rows_.size()) - 1);
    setState(Browse);
    if (enabled_) {
        emit reset();
        emit rowChanged(row_);
        emit dataChanged();
    }
}

// A second call on an open set does nothing and reports success; setSql or close is needed to
// requery.
bool DataSet::open() {
    if (open_) return true;
    lastError_.clear();
    if (!db_.isOpen()) return fail(QStringLiteral("database is not open"));
    if (stripped(sql_).isEmpty()) return fail(QStringLiteral("The data set has no query"));
    if (!resolveBaseTable()) return false;
    Result r;
    if (!runQuery(r)) return false;
    applyResult(std::move(r), 0);
    bof_ = true;
    eof_ = rows_.isEmpty();
    return true;
}

void DataSet::close() {
    if (!open_) return;
    if (enabled_) emit aboutToReset();
    open_ = false;
    rows_.clear();
    fields_.clear();
    columns_.clear();
    keyResultColumns_.clear();
    modified_.clear();
    original_.clear();
    row_ = -1;
    bof_ = eof_ = true;
    setState(Browse);
    if (enabled_) {
        emit reset();
        emit rowChanged(row_);
        emit dataChanged();
    }
}

// Any pending edit is written first. If the new query fails, the old filter and parameters come
// back and the rows stay as they were. On a closed set the filter is only stored for the next
// open. A blank condition removes the filter.
bool DataSet::setFilter(const QString& condition, const sql::Params& params) {
    lastError_.clear();
    if (open_ && !checkBrowseMode()) return false;
    const QString oldFilter = filter_;
    const sql::Params oldParams = filterParams_;
    filter_ = condition.trimmed();
    filterParams_ = params;
    if (!open_) return true;
    Result r;
    if (!runQuery(r)) {
        filter_ = oldFilter;
        filterParams_ = oldParams;
        return false;
    }
    applyResult(std::move(r), 0);
    bof_ = true;
    eof_ = rows_.isEmpty();
    return true;
}

bool DataSet::clearFilter() { return setFilter(QString()); }

// The current row is found again by its key values, compared with sameValue, in the new result.
// When it cannot be found (it is gone or the set has no key), the old position is used, clamped.
bool DataSet::refresh() {
    lastError_.clear();
    if (!open_) return fail(QStringLiteral("The data set is not open"));
    if (!checkBrowseMode()) return false;
    const QVector<QVariant> key = currentKey();
    const int pos = row_;
    Result r;
    if (!runQuery(r)) return false;
    int at = -1;
    if (!key.isEmpty()) {
        for (int i = 0; i < r.rows.size() && at < 0; ++i) {
            bool same = true;
            for (int k = 0; k < keyResultColumns_.size() && same; ++k)
                same = keyResultColumns_[k] < r.rows[i].size() && sameValue(r.rows[i][keyResultColumns_[k]], key[k]);
            if (same) at = i;
        }
    }
    applyResult(std::move(r), at >= 0 ? at : pos);
    bof_ = eof_ = rows_.isEmpty();
    return true;
}

// --- rows and columns -------------------------------------------------------------------

int DataSet::columnIndex(const QString& name) const {
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

FieldType DataSet::fieldType(int column) const {
    return column >= 0 && column < columns_.size() ? fields_[column].type : FieldType::Unknown;
}

bool DataSet::isWritable(int column) const {
    return canModify() && column >= 0 && column < columns_.size() && fields_[column].baseColumn >= 0;
}

// Out-of-range row or column gives an invalid QVariant, which the as* readers treat as null.
QVariant DataSet::value(int row, int column) const {
    if (row < 0 || row >= rows_.size() || column < 0 || column >= columns_.size()) return {};
    return rows_[row][column];
}

QString DataSet::asString(const QString& name) const { return fieldText(value(name)); }

// Null, or text that asNumber cannot read, gives 0.
double DataSet::asDouble(const QString& name) const {
    double d = 0;
    const QVariant v = value(name);
    return !isNullValue(v) && asNumber(v, d) ? d : 0.0;
}

// Non-integral numbers are rounded with qRound64: 2.5 gives 3, and text "7.6" gives 8.
qlonglong DataSet::asInt(const QString& name) const {
    const QVariant v = value(name);
    if (isNullValue(v)) return 0;
    if (isIntegral(v)) return v.toLongLong();
    double d = 0;
    return asNumber(v, d) ? qRound64(d) : 0;
}

bool DataSet::isNull(const QString& name) const { return isNullValue(value(name)); }

// --- current row ------------------------------------------------------------------------

void DataSet::emitRowChanged() {
    if (enabled_) emit rowChanged(row_);
}

// Past either end the current row stays and only bof_ or eof_ is set. So next on the last row
// returns true, sets eof_ and emits nothing. A pending edit is written first, and if that fails
// the row does not move.
bool DataSet::moveTo(int target, bool toFirst, bool toLast) {
    if (!open_) return fail(QStringLiteral("The data set is not open"));
    if (!checkBrowseMode()) return false;
    const int old = row_;
    const int n = rows_.size();
    if (n == 0) {
        row_ = -1;
        bof_ = eof_ = true;
    } else if (toFirst) {
        row_ = 0;
        bof_ = true;
        eof_ = false;
    } else if (toLast) {
        row_ = n - 1;
        eof_ = true;
        bof_ = false;
    } else if (target < 0) {
        bof_ = true;
        eof_ = false;
    } else if (target >= n) {
        eof_ = true;
        bof_ = false;
    } else {
        row_ = target;
        bof_ = eof_ = false;
    }
    if (row_ != old) emitRowChanged();
    return true;
}

// The target is ignored here; the flags choose the row.
bool DataSet::first() { return moveTo(0, true, false); }
bool DataSet::last() { return moveTo(0, false, true); }

// The check before moveTo writes any pending edit, so the row_ + 1 it reads is taken after that
// write.
bool DataSet::next() {
    if (!open_) return fail(QStringLiteral("The data set is not open"));
    if (!checkBrowseMode()) return false;
    return moveTo(row_ + 1, false, false);
}

bool DataSet::prior() {
    if (!open_) return fail(QStringLiteral("The data set is not open"));
    if (!checkBrowseMode()) return false;
    return moveTo(row_ - 1, false, false);
}

bool DataSet::setRow(int row) {
    if (!open_ || row < 0 || row >= rows_.size()) return fail(QStringLiteral("There is no row %1").arg(row));
    if (!checkBrowseMode()) return false;
    if (row >= rows_.size()) return fail(QStringLiteral("There is no row %1").arg(row));
    return moveTo(row, false, false);
}

// Linear scan from from (negative means 0); -1 when the column is unknown or no row matches.
int DataSet::findRow(const QString& column, const QVariant& value, LocateOptions options, int from) const {
    const int c = columnIndex(column);
    if (c < 0) return -1;
    for (int r = std::max(from, 0); r < rows_.size(); ++r)
        if (matches(rows_[r][c], value, options)) return r;
    return -1;
}

// When nothing matches, the current row and state stay as they were and the result is false.
bool DataSet::locate(const QString& column, const QVariant& value, LocateOptions options) {
    if (!open_) return false;
    if (!checkBrowseMode()) return false;
    const int r = findRow(column, value, options);
    if (r < 0) return false;
    return moveTo(r, false, false);
}

// --- editing ----------------------------------------------------------------------------

void DataSet::setState(State s) {
    if (s == state_) return;
    state_ = s;
    emit stateChanged(s);
}

// Snapshots the row so cancel can restore it and writeRow can address the database row by its key
// before the edit. Calling it while already editing or inserting keeps the first snapshot.
bool DataSet::edit() {
    if (!open_ || row_ < 0) return fail(QStringLiteral("There is no current row to edit"));
    if (state_ != Browse) return true;
    if (!canModify()) return fail(readOnlyReason_);
    original_ = rows_[row_];
    modified_.clear();
    setState(Edit);
    return true;
}

// Makes a new empty row the current row, in Insert: before the current row, or at the end.
bool DataSet::insertRow(bool atEnd) {
    if (!open_) return fail(QStringLiteral("The data set is not open"));
    if (!canModify()) return fail(readOnlyReason_);
    if (!checkBrowseMode()) return false;
    const int pos = atEnd ? rows_.size() : std::max(row_, 0);
    rowBeforeInsert_ = row_;
    if (enabled_) emit rowAboutToBeInserted(pos);
    rows_.insert(pos, sql::Row(fields_.size()));
    if (enabled_) emit rowInserted(pos);
    row_ = pos;
    bof_ = eof_ = false;
    modified_.clear();
    original_.clear();
    setState(Insert);
    emitRowChanged();
    if (enabled_) emit dataChanged();
    return true;
}

bool DataSet::insert() { return insertRow(false); }
bool DataSet::append() { return insertRow(true); }

// Puts the set into Edit on first use. modified_ collects changed column indexes for writeRow, and
// the value is stored as given, with no conversion to the column's type.
bool DataSet::setValue(const QString& name, const QVariant& value) {
    const int c = columnIndex(name);
    if (c < 0) return fail(QStringLiteral("There is no column %1").arg(name));
    if (!open_ || row_ < 0) return fail(QStringLiteral("There is no current row"));
    if (!canModify()) return fail(readOnlyReason_);
    if (fields_[c].baseColumn < 0) return fail(QStringLiteral("%1 is not a column of %2 and cannot be changed").arg(name, table_));
    if (state_ == Browse && !edit()) return false;
    rows_[row_][c] = value;
    modified_.insert(c);
    if (enabled_) {
        emit valueChanged(row_, c);
        emit dataChanged();
    }
    return true;
}

// Has effect only while beforePost is being emitted. The first reason wins, and an empty reason
// gets a general message.
void DataSet::abortPost(const QString& reason) {
    if (inBeforePost_ && abortReason_.isEmpty()) abortReason_ = reason.isEmpty() ? QStringLiteral("The change was refused") : reason;
}

// Handlers connected to beforePost run here and may still call setValue or abortPost before
// anything is written.
bool DataSet::flushPending() {
    abortReason_.clear();
    inBeforePost_ = true;
    emit beforePost();
    inBeforePost_ = false;
    if (!abortReason_.isEmpty()) return fail(abortReason_);
    return true;
}

bool DataSet::post() {
    lastError_.clear();
    if (!open_) return fail(QStringLiteral("The data set is not open"));
    if (state_ == Browse) return true;
    if (!flushPending()) return false;
    return writeRow();
}

// Runs before every move, filter or refresh. When isModified reports no change, the edit or the
// blank inserted row is dropped rather than written.
bool DataSet::checkBrowseMode() {
    if (state_ == Browse) return true;
    if (!flushPending()) return false;
    if (!isModified()) {
        cancel();
        return true;
    }
    return writeRow();
}

// A key column beyond the row's width gives a null entry.
QVector<QVariant> DataSet::keyOf(const sql::Row& r) const {
    QVector<QVariant> key;
    for (int c : keyResultColumns_) key << (c < r.size() ? r[c] : QVariant());
    return key;
}

QVector<QVariant> DataSet::currentKey() const {
    if (row_ < 0 || keyResultColumns_.isEmpty()) return {};
    return keyOf(state_ == Edit ? original_ : rows_[row_]);
}

// Reads the row through the full query, wrapped and matched on the key columns with IS so that
// null keys match too. Computed columns and hidden keys are therefore filled as the query gives
// them. A reply of another width is refused.
bool DataSet::rereadRow(const QVector<QVariant>& key, sql::Row& out) {
    QStringList where;
    // Hidden key columns are addressed by their __qv_key aliases, visible ones by their result
    // names.
    for (int c : keyResultColumns_) where << quoteId(fields_[c].name) + QStringLiteral(" IS ?");
    sql::Params ps = params_;
    for (const QVariant& k : key) ps << k;
    sql::Rows got;
    if (!db_.query(QStringLiteral("select * from (\n") + selectSql() + QStringLiteral("\n) where ") +
                       where.join(QStringLiteral(" and ")) + QStringLiteral(" limit 1"),
                   ps, got) ||
        got.isEmpty() || got.rows[0].size() != fields_.size())
        return false;
    out = got.rows[0];
    return true;
}

// An update sets only the modified columns whose value differs from the snapshot, and finds the
// row by the snapshot's key, so an edited key column still reaches the old row. Typing a value and
// then restoring it sends no SQL, yet the row is reread and the set returns to Browse.
bool DataSet::writeRow() {
    if (!canModify()) return fail(readOnlyReason_);
    sql::Row& r = rows_[row_];
    QList<int> cols(modified_.begin(), modified_.end());
    std::sort(cols.begin(), cols.end());
    QVector<QVariant> key;
    QStringList keyWhere;
    for (const QString& k : keyNames_) keyWhere << (k == QLatin1String("rowid") ? k : quoteId(k)) + QStringLiteral(" IS ?");

    if (state_ == Edit) {
        QStringList sets;
        sql::Params ps;
        for (int c : cols) {
            if (sameValue(r[c], original_[c])) continue;
            sets << quoteId(baseColumns_[fields_[c].baseColumn].name) + QStringLiteral(" = ?");
            ps << r[c];
        }
        if (!sets.isEmpty()) {
            for (const QVariant& k : keyOf(original_)) ps << k;
            if (!db_.exec(QStringLiteral("update ") + quotedTable() + QStringLiteral(" set ") + sets.join(QStringLiteral(", ")) +
                              QStringLiteral(" where ") + keyWhere.join(QStringLiteral(" and ")),
                          ps))
                return fail(db_.lastError());
            // No row changed: the key no longer matches anything in the table.
            if (db_.changes() == 0)
                return fail(QStringLiteral("The row to update is no longer in %1").arg(table_));
        }
        // Taken from the edited row, so a changed key is used for the reread.
        key = keyOf(r);
    } else {
        QStringList names, marks;
        sql::Params ps;
        for (int c : cols) {
            names << quoteId(baseColumns_[fields_[c].baseColumn].name);
            marks << QStringLiteral("?");
            ps << r[c];
        }
        // With no column set, the table's defaults fill the whole row.
        const QString text = names.isEmpty()
                                 ? QStringLiteral("insert into ") + quotedTable() + QStringLiteral(" default values")
                                 : QStringLiteral("insert into ") + quotedTable() + QStringLiteral(" (") +
                                       names.join(QStringLiteral(", ")) + QStringLiteral(") values (") +
                                       marks.join(QStringLiteral(", ")) + QLatin1Char(')');
        if (!db_.exec(text, ps)) return fail(db_.lastError());
        key = keyOf(r);
        // The database may have chosen the key (rowid, INTEGER PRIMARY KEY, AUTOINCREMENT):
        // read it back by the new rowid. A WITHOUT ROWID table's key is what was set.
        QStringList keySel;
        for (const QString& k : keyNames_) keySel << (k == QLatin1String("rowid") ? k : quoteId(k));
        sql::Rows got;
        // For rowid tables the key, possibly chosen by the database, is read back by the last
        // insert rowid and copied into the row's key columns so rereadRow can find it. If that
        // lookup fails, the key typed into the row is used.
        if (!withoutRowid_ && db_.query(QStringLiteral("select ") + keySel.join(QStringLiteral(", ")) + QStringLiteral(" from ") +
                          quotedTable() + QStringLiteral(" where rowid = ?"),
                      {db_.lastInsertRowId()}, got) &&
            !got.isEmpty())
            key = got.rows[0];
        for (int k = 0; k < keyResultColumns_.size() && k < key.size(); ++k) r[keyResultColumns_[k]] = key[k];
    }

    sql::Row fresh;
    // When the row cannot be read back (for example the filter now excludes it), it keeps the
    // values as typed.
    if (rereadRow(key, fresh)) r = fresh;
    modified_.clear();
    original_.clear();
    setState(Browse);
    if (enabled_) {
        emit valueChanged(row_, -1);
        emit dataChanged();
    }
    return true;
}

// In Edit the snapshot is put back. In Insert the blank row is removed and the cursor returns to
// the row that was current before insert, clamped to the rows left.
void DataSet::cancel() {
    if (state_ == Browse) return;
    if (state_ == Edit) {
        if (row_ >= 0 && original_.size() == fields_.size()) rows_[row_] = original_;
        modified_.clear();
        original_.clear();
        setState(Browse);
        if (enabled_) {
            emit valueChanged(row_, -1);
            emit dataChanged();
        }
        return;
    }
    const int r = row_;
    if (enabled_) emit rowAboutToBeRemoved(r);
    rows_.remove(r);
    if (enabled_) emit rowRemoved(r);
    modified_.clear();
    original_.clear();
    row_ = rows_.isEmpty() ? -1 : std::clamp(rowBeforeInsert_, 0, int(rows_.size()) - 1);
    bof_ = eof_ = rows_.isEmpty();
    setState(Browse);
    emitRowChanged();
    if (enabled_) emit dataChanged();
}

// An unsaved inserted row is just discarded. Otherwise the database row is deleted by its original
// key, and the cursor moves to the row that takes its place, or to the new last row.
bool DataSet::remove() {
    lastError_.clear();
    if (!open_ || row_ < 0) return fail(QStringLiteral("There is no current row to delete"));
    if (state_ == Insert) {
        cancel();
        return true;
    }
    if (!canModify()) return fail(readOnlyReason_);
    QStringList keyWhere;
    for (const QString& k : keyNames_) keyWhere << (k == QLatin1String("rowid") ? k : quoteId(k)) + QStringLiteral(" IS ?");
    const QVector<QVariant> key = keyOf(state_ == Edit ? original_ : rows_[row_]);
    sql::Params ps(key.begin(), key.end());
    if (!db_.exec(QStringLiteral("delete from ") + quotedTable() + QStringLiteral(" where ") +
                      keyWhere.join(QStringLiteral(" and ")),
                  ps))
        return fail(db_.lastError());
    const int r = row_;
    if (enabled_) emit rowAboutToBeRemoved(r);
    rows_.remove(r);
    if (enabled_) emit rowRemoved(r);
    modified_.clear();
    original_.clear();
    row_ = rows_.isEmpty() ? -1 : std::min(r, int(rows_.size()) - 1);
    bof_ = eof_ = rows_.isEmpty();
    setState(Browse);
    emitRowChanged();
    if (enabled_) emit dataChanged();
    return true;
}

// --- bound controls ---------------------------------------------------------------------

void DataSet::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (!enabled_) return;
    emit aboutToReset();
    emit reset();
    emit rowChanged(row_);
    emit dataChanged();
}

}  // namespace qv
