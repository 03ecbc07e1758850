#pragma once
// DataSet: the rows of one query held in memory with a current row, the way the windows
// read and edit the runbase. It fetches every row on open, filters in SQL with bound
// values, and writes the current row back to one base table by its key. It shows no
// message: every operation that can fail returns false and keeps SQLite's text in
// lastError() for the window to show.

#include "platform/dataset/fieldtext.h"
#include "platform/sql/connection.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace qv {

class DataSet : public QObject {
    Q_OBJECT
public:
    enum State { Browse, Edit, Insert };
    Q_ENUM(State)

    enum LocateOption { CaseInsensitive = 0x1, PartialKey = 0x2 };
    Q_DECLARE_FLAGS(LocateOptions, LocateOption)

    explicit DataSet(sql::Connection& db, QObject* parent = nullptr);
    ~DataSet() override;

    sql::Connection& connection() const { return db_; }

    // --- query -------------------------------------------------------------------------
    // Replacing the SQL closes the data set (pending changes are dropped); the filter stays.
    void setSql(const QString& sql, const sql::Params& params = {});
    const QString& sql() const { return sql_; }
    const sql::Params& params() const { return params_; }

    // The table that post() and remove() write to. Without it, a plain
    // "select ... from <one table> [where/order by ...]" writes to that table; any other
    // query is read-only. Takes effect at the next open.
    void setTable(const QString& baseTable);
    QString table() const;             // the base table in use (after open), or ""
    QStringList keyColumns() const;    // its key: the declared primary key, else "rowid"
    bool canModify() const;            // open, with a base table whose key is in the rows

    // A condition on the query's columns, with "?" for each bound value, applied by
    // SQLite as "select * from (<sql>) where <condition>". An empty condition shows every
    // row. Re-opens an open data set (pending changes are posted first) and goes to the
    // first row; false when that fails.
    bool setFilter(const QString& condition, const sql::Params& params = {});
    bool clearFilter();
    const QString& filter() const { return filter_; }
    const sql::Params& filterParams() const { return filterParams_; }

    bool open();        // runs the query and fetches every row; current row = first
    void close();       // drops the rows and any pending change
    bool isOpen() const { return open_; }
    // Runs the query again and keeps the current row by its key, or the nearest position
    // when that row is gone. Pending changes are posted first.
    bool refresh();

    // --- rows and columns --------------------------------------------------------------
    int rowCount() const { return rows_.size(); }
    const QStringList& columns() const { return columns_; }  // without hidden key columns
    int columnCount() const { return columns_.size(); }
    int columnIndex(const QString& name) const;  // case-insensitive, -1 when absent
    FieldType fieldType(int column) const;
    FieldType fieldType(const QString& name) const { return fieldType(columnIndex(name)); }
    // True when the column is a column of the base table, so that post() can write it.
    bool isWritable(int column) const;
    bool isWritable(const QString& name) const { return isWritable(columnIndex(name)); }

    // --- current row -------------------------------------------------------------------
    // Moving posts pending changes first (or drops an untouched new row); the move
    // returns false, and the row stays, when that post fails. The end flags: first()
    // sets bof(), last() sets eof(), and next() / prior() set them when they cannot move,
    // so "first(); while (!eof()) { ...; next(); }" walks every row.
    bool first();
    bool prior();
    bool next();
    bool last();
    bool setRow(int row);
    int row() const { return row_; }  // -1 when there is no row
    bool bof() const { return bof_; }
    bool eof() const { return eof_; }

    // Moves to the first row whose column equals value: texts compare as texts, numbers
    // as numbers (a text that reads as a number matches that number), NULL matches NULL.
    // False, without moving, when no row matches.
    bool locate(const QString& column, const QVariant& value, LocateOptions options = {});
    bool locateNoCase(const QString& column, const QVariant& value) {
        return locate(column, value, CaseInsensitive);
    }
    // The first matching row at or after from, without moving; -1 when none.
    int findRow(const QString& column, const QVariant& value, LocateOptions options = {}, int from = 0) const;

    QVariant value(const QString& name) const { return value(row_, name); }
    QVariant value(int row, const QString& name) const { return value(row, columnIndex(name)); }
    QVariant value(int row, int column) const;
    QString asString(const QString& name) const;  // NULL -> ""
    double asDouble(const QString& name) const;   // NULL or not a number -> 0
    qlonglong asInt(const QString& name) const;   // NULL or not a number -> 0
    bool isNull(const QString& name) const;

    // --- editing -----------------------------------------------------------------------
    State state() const { return state_; }
    bool isModified() const { return !modified_.isEmpty(); }
    bool edit();
    bool insert();  // a new empty row before the current one becomes current
    bool append();  // a new empty row at the end becomes current
    // Sets a value of the current row; from Browse it enters Edit first. Only columns of
    // the base table can be set.
    bool setValue(const QString& name, const QVariant& value);
    // Writes the current row: in Edit the fields whose value changed, by the row's key as
    // it was before the edit; in Insert the fields that were set, after which the new key
    // (rowid, autoincrement id) is read back. The row is then read again from the
    // database. On failure the state and the edited values stay, and nothing is written.
    bool post();
    void cancel();  // Edit: restores the row; Insert: drops the new row
    // Deletes the current row from the base table by its key (a row already gone is
    // simply dropped). In Insert it only drops the new row.
    bool remove();
    // Posts pending changes, or drops an untouched new row; true when in Browse after.
    bool checkBrowseMode();
    // Called from a beforePost() slot that refuses the post (for example a field with a
    // non-number): post() then returns false with this text and writes nothing.
    void abortPost(const QString& reason);

    // --- bound controls ----------------------------------------------------------------
    // While disabled, the data set sends no row, value or reset notifications, so bound
    // grids and fields do not follow every move; enabling sends one reset and the current
    // row, and they show the data set as it is then.
    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    bool controlsDisabled() const { return !enabled_; }
    void disableControls() { setEnabled(false); }
    void enableControls() { setEnabled(true); }

    const QString& lastError() const { return lastError_; }

signals:
    void rowChanged(int row);                     // the current row moved, or re-opened
    void stateChanged(qv::DataSet::State state);
    void dataChanged();                           // rows re-fetched or a value changed
    void valueChanged(int row, int column);       // column -1: the whole row
    void aboutToReset();                          // rows and columns are about to change
    void reset();                                 // ... and have changed (open, close, refresh)
    void rowAboutToBeInserted(int row);
    void rowInserted(int row);
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    void beforePost();  // bound fields write their pending text now; see abortPost()

private:
    struct TableColumn {
        QString name;
        QString declaredType;
        int pk = 0;  // position in the primary key, 0 when not part of it
    };
    struct Column {
        QString name;
        FieldType type = FieldType::Unknown;
        int baseColumn = -1;  // index in baseColumns_ when the column comes from the base table
    };
    struct Result {
        QVector<Column> columns;
        QVector<sql::Row> rows;
    };

    bool fail(const QString& error);
    bool resolveBaseTable();
    bool prepareColumns(const QString& sql, QVector<Column>& out, QString& error) const;
    QString selectSql() const;   // the query with hidden key columns
    QString filteredSql() const; // ... and the filter
    sql::Params filteredParams() const;
    bool runQuery(Result& out);
    void applyResult(Result&& r, int newRow);
    QVector<QVariant> currentKey() const;
    QVector<QVariant> keyOf(const sql::Row& r) const;
    bool flushPending();
    bool writeRow();
    bool rereadRow(const QVector<QVariant>& key, sql::Row& out);
    bool moveTo(int row, bool toFirst, bool toLast);
    bool insertRow(bool atEnd);
    void setState(State s);
    void emitRowChanged();
    QString quotedTable() const;

    sql::Connection& db_;
    QString sql_;
    sql::Params params_;
    QString filter_;
    sql::Params filterParams_;
    QString explicitTable_;

    // Resolved at open.
    QString table_;
    QVector<TableColumn> baseColumns_;
    bool withoutRowid_ = false;
    QStringList keyNames_;          // key columns of the base table ("rowid" for rowid tables without a key)
    QVector<int> keyResultColumns_; // where each key sits in a fetched row (may be a hidden column)
    QStringList hiddenKeySql_;      // select-list items added for keys missing from the query
    QString readOnlyReason_;

    QVector<Column> fields_;        // every fetched column, hidden ones last
    QStringList columns_;           // visible column names
    QVector<sql::Row> rows_;
    bool open_ = false;
    int row_ = -1;
    bool bof_ = true;
    bool eof_ = true;

    State state_ = Browse;
    sql::Row original_;
    QSet<int> modified_;
    int rowBeforeInsert_ = -1;

    bool enabled_ = true;
    bool inBeforePost_ = false;
    QString abortReason_;
    QString lastError_;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(DataSet::LocateOptions)

}  // namespace qv
