#include <gtest/gtest.h>

#include <QString>

#include <ostream>

#include <QSignalSpy>
#include <QTemporaryDir>

#include "platform/dataset/dataset.h"

using qv::DataSet;
using qv::sql::Connection;

// Readable QStrings in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// A few runbase tables cut down to what the cases need: a rowid-alias key (process), an
// autoincrement key (prsrchist), a WITHOUT ROWID key (emisspt), a composite key (vars),
// no key at all (relcat), and a foreign key (prsource -> process).
const char* kSchema = R"(
create table process (RECORD INTEGER NOT NULL PRIMARY KEY ASC, PROCESS VARCHAR (10) NOT NULL,
  OPERATION VARCHAR (10) NOT NULL, DEPARTMENT VARCHAR (10) NOT NULL, PSTART DATETIME,
  CONEFF NUMERIC (5, 2), PROCESSDES TEXT);
create table prsource (SRECORD INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  RECORD INTEGER NOT NULL, SOURCE VARCHAR (10) NOT NULL,
  CONSTRAINT FK_process FOREIGN KEY (RECORD) REFERENCES process (record));
create table prsrchist (ID INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, SRECORD INTEGER NOT NULL,
  PINTERVAL NUMERIC (10, 0) NOT NULL, PERIOD DATETIME NOT NULL, PRODUCTION NUMERIC (17, 6),
  CONSTRAINT PK_prsrchist UNIQUE (SRECORD ASC, PERIOD ASC));
create table emisspt (RECMEDID VARCHAR (10) NOT NULL PRIMARY KEY ASC, RECMEDTP CHAR (2) NOT NULL,
  HEIGHT NUMERIC (6, 1), NOTE TEXT, CONSTRAINT PK_emisspt) WITHOUT ROWID;
create table vars (PROCESS VARCHAR (16) NOT NULL, NAME VARCHAR (20) NOT NULL, UNITS VARCHAR (24),
  CONST DOUBLE (15, 6), ANNUAL DOUBLE (15, 6), REFERENCE TEXT, CONSTRAINT VAR PRIMARY KEY (PROCESS, NAME));
create table relcat (Location VARCHAR (50), Category VARCHAR (50), Method VARCHAR (50), Filterstr VARCHAR (200));

insert into process values (1,'P1','OP','D1','2019-01-01',10,null), (2,'P2','OP','D1',null,20.5,null),
  (3,'P3','OP','D2',null,null,null);
insert into prsource (srecord, record, source) values (1, 1, 'S1');
insert into prsrchist (srecord, pinterval, period, production) values
  (1,3,'2019-03-31',1.5), (1,3,'2019-06-30',2.5), (2,3,'2019-06-30',3.5), (2,3,'2019-09-30',4.5);
insert into emisspt values ('S1','AS',10,'a'), ('s2','AF',20.5,null), ('S3','AS',null,'O''Brien''s stack');
insert into vars (process, name, const) values ('G1','V1',1), ('G1','V2',2), ('G2','V1',3);
insert into relcat (location, category) values ('L1','c1'), ('L2','c2'), ('L3','c3');
)";

struct DataSetTest : ::testing::Test {
    QTemporaryDir dir;
    Connection db;
    void SetUp() override {
        ASSERT_TRUE(db.open(dir.filePath("t.s3db")));
        ASSERT_TRUE(db.execScript(kSchema)) << db.lastError().toStdString();
    }
    qlonglong count(const QString& sql, const qv::sql::Params& p = {}) { return db.scalar(sql, p).toLongLong(); }
};

QStringList walk(DataSet& ds, const QString& column) {
    QStringList out;
    ds.first();
    while (!ds.eof()) {
        out << ds.asString(column);
        ds.next();
    }
    return out;
}

}  // namespace

TEST_F(DataSetTest, OpensFiltersInSqlWithBoundValuesAndKeepsOrder) {
    DataSet ds(db);
    ds.setSql("select * from prsrchist where pinterval = ? order by period desc, srecord", {3});
    ASSERT_TRUE(ds.open()) << ds.lastError().toStdString();
    EXPECT_EQ(ds.rowCount(), 4);
    EXPECT_EQ(ds.columns().size(), 5);
    EXPECT_EQ(ds.columnIndex("production"), ds.columnIndex("PRODUCTION"));
    EXPECT_EQ(ds.value("PRODUCTION").typeId(), QMetaType::Double);
    EXPECT_EQ(ds.value("SRECORD").typeId(), QMetaType::LongLong);

    QSignalSpy rows(&ds, &DataSet::rowChanged);
    ds.last();
    // The number as text still matches the INTEGER column: the filter sees the column's
    // affinity through the wrapping query.
    ASSERT_TRUE(ds.setFilter("SRECORD = ? and PERIOD = ?", {QString("1"), QString("2019-06-30")}))
        << ds.lastError().toStdString();
    EXPECT_EQ(ds.rowCount(), 1);
    EXPECT_EQ(ds.row(), 0);
    EXPECT_EQ(rows.last().at(0).toInt(), 0);
    EXPECT_DOUBLE_EQ(ds.asDouble("PRODUCTION"), 2.5);

    // The base query's own parameter comes first, the filter's after it; order is kept.
    ASSERT_TRUE(ds.setFilter("PERIOD >= ?", {QString("2019-06-30")}));
    EXPECT_EQ(walk(ds, "PRODUCTION"), QStringList({"4.5", "2.5", "3.5"}));

    // A bad condition keeps the rows and the filter that were there.
    EXPECT_FALSE(ds.setFilter("NOSUCH = ?", {1}));
    EXPECT_EQ(ds.lastError(), "no such column: NOSUCH");
    EXPECT_EQ(ds.filter(), "PERIOD >= ?");
    EXPECT_EQ(ds.rowCount(), 3);

    ASSERT_TRUE(ds.clearFilter());
    EXPECT_EQ(ds.rowCount(), 4);

    DataSet pts(db);
    pts.setSql("select * from emisspt");
    pts.setFilter("NOTE = ?", {QString("O'Brien's stack")});  // set while closed: used at open
    ASSERT_TRUE(pts.open());
    ASSERT_EQ(pts.rowCount(), 1);
    EXPECT_EQ(pts.asString("RECMEDID"), "S3");
}

TEST_F(DataSetTest, WalksRowsWithEndFlags) {
    DataSet ds(db);
    ds.setSql("select * from process order by record");
    ASSERT_TRUE(ds.open());
    EXPECT_TRUE(ds.bof());
    EXPECT_EQ(walk(ds, "PROCESS"), QStringList({"P1", "P2", "P3"}));
    EXPECT_EQ(ds.row(), 2);
    ds.prior();
    ds.prior();
    EXPECT_FALSE(ds.bof());
    ds.prior();
    EXPECT_TRUE(ds.bof());
    EXPECT_EQ(ds.row(), 0);
    ds.last();
    EXPECT_TRUE(ds.eof());
    EXPECT_FALSE(ds.setRow(3));
    EXPECT_EQ(ds.asString("PSTART"), "");
    EXPECT_TRUE(ds.isNull("CONEFF"));
    EXPECT_EQ(ds.asInt("CONEFF"), 0);
    // Refresh after the current row was deleted elsewhere: the nearest position.
    ASSERT_TRUE(db.exec("delete from process where record = 3"));
    ASSERT_TRUE(ds.refresh());
    EXPECT_EQ(ds.row(), 1);
    EXPECT_EQ(ds.asString("PROCESS"), "P2");

    ASSERT_TRUE(ds.setFilter("RECORD > ?", {10}));
    EXPECT_EQ(ds.row(), -1);
    EXPECT_TRUE(ds.bof());
    EXPECT_TRUE(ds.eof());
    EXPECT_TRUE(walk(ds, "PROCESS").isEmpty());
}

TEST_F(DataSetTest, LocateComparesTextsAsTextsAndNumbersAsNumbers) {
    DataSet ds(db);
    ds.setSql("select * from emisspt order by recmedid");  // S1, S3, s2 (binary order)
    ASSERT_TRUE(ds.open());
    struct Case {
        const char* column;
        QVariant value;
        DataSet::LocateOptions options;
        int row;
    };
    const Case cases[] = {
        {"RECMEDID", QString("s2"), {}, 2},
        {"RECMEDID", QString("S2"), {}, -1},
        {"recmedid", QString("S2"), DataSet::CaseInsensitive, 2},
        {"HEIGHT", 20.5, {}, 2},
        {"HEIGHT", 10, {}, 0},
        {"HEIGHT", QString("10"), {}, 0},
        {"HEIGHT", QString("10.0"), {}, 0},
        {"HEIGHT", QString("ten"), {}, -1},
        {"HEIGHT", QVariant(), {}, 1},
        {"NOTE", QString("O'Brien"), DataSet::PartialKey, 1},
        {"NOTE", QString("O'Brien"), {}, -1},
        {"NOSUCH", QString("S1"), {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " = " + c.value.toString().toStdString());
        ASSERT_TRUE(ds.setRow(1));
        EXPECT_EQ(ds.locate(c.column, c.value, c.options), c.row >= 0);
        EXPECT_EQ(ds.row(), c.row >= 0 ? c.row : 1);  // not found: stays
    }
    EXPECT_TRUE(ds.locateNoCase("RECMEDID", QString("s1")));
    EXPECT_EQ(ds.row(), 0);
}

// Edit, cancel, refresh and delete against every kind of key the runbase has.
TEST_F(DataSetTest, PostCancelRefreshRemoveByKeyOfEveryKind) {
    struct Case {
        const char* name;
        const char* sql;
        const char* table;  // explicit base table, or inferred when empty
        const char* keyColumn;
        const char* keyValue;
        const char* editColumn;
        QVariant newValue;
        const char* sortsFirst;  // inserted behind the data set's back, ordered before the row
        QStringList key;
    };
    const Case cases[] = {
        {"rowid alias", "select * from process order by process", "", "PROCESS", "P2", "CONEFF", 12.5,
         "insert into process (record, process, operation, department) values (10, 'A0', 'X', 'D')", {"RECORD"}},
        {"key not selected", "select process, coneff from process order by process", "", "PROCESS", "P2", "CONEFF", 12.5,
         "insert into process (record, process, operation, department) values (10, 'A0', 'X', 'D')", {"RECORD"}},
        {"without rowid", "select * from emisspt order by recmedid", "", "RECMEDID", "S3", "HEIGHT", 30.5,
         "insert into emisspt (recmedid, recmedtp) values ('A1', 'AS')", {"RECMEDID"}},
        {"composite key",
         "select process,name,units,const,annual,reference from vars order by process,name", "", "NAME", "V2", "CONST",
         0.25, "insert into vars (process, name) values ('A', 'Z')", {"PROCESS", "NAME"}},
        {"no key: rowid", "select location, category from relcat order by location", "relcat", "LOCATION", "L2",
         "CATEGORY", QString("c'new"), "insert into relcat (location) values ('A')", {"rowid"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(db.execScript("savepoint t"));
        const QString table = QString(c.sql).section(" from ", 1).section(' ', 0, 0);
        {
            DataSet ds(db);
            ds.setSql(c.sql);
            if (*c.table) ds.setTable(c.table);
            ASSERT_TRUE(ds.open()) << ds.lastError().toStdString();
            EXPECT_EQ(ds.table().toLower(), table);
            EXPECT_EQ(ds.keyColumns(), c.key);
            EXPECT_TRUE(ds.canModify());
            EXPECT_EQ(ds.columnIndex("__qv_key0"), -1);  // hidden keys stay hidden
            ASSERT_TRUE(ds.locate(c.keyColumn, QString(c.keyValue)));

            const int at = ds.row();
            ASSERT_TRUE(db.exec(c.sortsFirst));
            ASSERT_TRUE(ds.refresh()) << ds.lastError().toStdString();
            EXPECT_EQ(ds.row(), at + 1);
            EXPECT_EQ(ds.asString(c.keyColumn), c.keyValue);

            QSignalSpy states(&ds, &DataSet::stateChanged);
            ASSERT_TRUE(ds.setValue(c.editColumn, c.newValue)) << ds.lastError().toStdString();
            EXPECT_EQ(ds.state(), DataSet::Edit);
            ASSERT_TRUE(ds.post()) << ds.lastError().toStdString();
            EXPECT_EQ(ds.state(), DataSet::Browse);
            EXPECT_EQ(states.size(), 2);
            const QString where = QString("%1 = ?").arg(c.keyColumn);
            EXPECT_EQ(db.scalar(QString("select %1 from %2 where %3").arg(c.editColumn, table, where), {c.keyValue}),
                      c.newValue);
            EXPECT_EQ(count(QString("select count(*) from %1 where %2 = ?").arg(table, c.editColumn), {c.newValue}), 1);

            ASSERT_TRUE(ds.setValue(c.editColumn, QVariant()));
            ds.cancel();
            EXPECT_EQ(ds.state(), DataSet::Browse);
            EXPECT_EQ(ds.value(c.editColumn).toString(), c.newValue.toString());

            const qlonglong before = count("select count(*) from " + table);
            const int rowsBefore = ds.rowCount();
            ASSERT_TRUE(ds.remove()) << ds.lastError().toStdString();
            EXPECT_EQ(count("select count(*) from " + table), before - 1);
            EXPECT_EQ(count(QString("select count(*) from %1 where %2").arg(table, where), {c.keyValue}), 0);
            EXPECT_EQ(ds.rowCount(), rowsBefore - 1);
            EXPECT_EQ(ds.row(), at + 1);  // the next row moved up into place
        }
        ASSERT_TRUE(db.execScript("rollback to t; release t"));
    }
}

TEST_F(DataSetTest, EditingAKeyWritesByTheOldKey) {
    DataSet ds(db);
    ds.setSql("select process,name,units,const from vars order by process,name");
    ASSERT_TRUE(ds.open());
    ASSERT_TRUE(ds.locate("NAME", QString("V2")));
    ASSERT_TRUE(ds.setValue("NAME", QString("V2b")));
    ASSERT_TRUE(ds.post()) << ds.lastError().toStdString();
    EXPECT_EQ(count("select count(*) from vars where process = 'G1' and name = 'V2b' and const = 2"), 1);
    EXPECT_EQ(count("select count(*) from vars"), 3);
    // ... and the next edit goes to the renamed row.
    ASSERT_TRUE(ds.setValue("UNITS", QString("kg")));
    ASSERT_TRUE(ds.post());
    EXPECT_EQ(db.scalar("select units from vars where name = 'V2b'").toString(), "kg");
}

TEST_F(DataSetTest, InsertReadsBackTheNewKey) {
    {
        DataSet ds(db);
        ds.setSql("select * from prsrchist order by period");
        ASSERT_TRUE(ds.open());
        ASSERT_TRUE(ds.append());
        EXPECT_EQ(ds.state(), DataSet::Insert);
        EXPECT_EQ(ds.row(), 4);
        ds.setValue("SRECORD", 1);
        ds.setValue("PINTERVAL", 3);
        ds.setValue("PERIOD", QString("2019-12-31"));
        ds.setValue("PRODUCTION", QString("12.5"));
        ASSERT_TRUE(ds.post()) << ds.lastError().toStdString();
        const QVariant id = db.scalar("select id from prsrchist where period = '2019-12-31'");
        EXPECT_EQ(ds.value("ID"), id);
        EXPECT_EQ(ds.value("PRODUCTION"), QVariant(12.5));  // read again: stored as a number
        ASSERT_TRUE(ds.setValue("PRODUCTION", 13));
        ASSERT_TRUE(ds.post());
        EXPECT_EQ(db.scalar("select production from prsrchist where id = ?", {id}).toDouble(), 13.0);
    }
    {
        // A key that is not selected (rowid) is read back into its hidden column.
        DataSet ds(db);
        ds.setSql("select location, category from relcat");
        ds.setTable("relcat");
        ASSERT_TRUE(ds.open());
        ASSERT_TRUE(ds.insert());
        EXPECT_EQ(ds.row(), 0);
        EXPECT_EQ(ds.rowCount(), 4);
        ds.setValue("LOCATION", QString("L9"));
        ASSERT_TRUE(ds.post()) << ds.lastError().toStdString();
        ds.setValue("CATEGORY", QString("c9"));
        ASSERT_TRUE(ds.post());
        EXPECT_EQ(db.scalar("select category from relcat where location = 'L9'").toString(), "c9");
        EXPECT_EQ(count("select count(*) from relcat where category = 'c9'"), 1);
    }
    {
        DataSet ds(db);
        ds.setSql("select * from process");
        ASSERT_TRUE(ds.open());
        ASSERT_TRUE(ds.append());
        ds.setValue("PROCESS", QString("P4"));
        ds.setValue("OPERATION", QString("O'p"));
        ds.setValue("DEPARTMENT", QString("D"));
        ASSERT_TRUE(ds.post()) << ds.lastError().toStdString();
        EXPECT_EQ(ds.value("RECORD"), QVariant(qlonglong(4)));
        EXPECT_EQ(db.scalar("select operation from process where record = 4").toString(), "O'p");
    }
}

TEST_F(DataSetTest, FailedWritesKeepErrorRowAndDatabase) {
    DataSet ds(db);
    ds.setSql("select * from prsrchist order by period");
    ASSERT_TRUE(ds.open());
    const qlonglong rows = count("select count(*) from prsrchist");

    // Insert colliding with the unique (srecord, period): the new row and its values stay.
    ASSERT_TRUE(ds.append());
    ds.setValue("SRECORD", 1);
    ds.setValue("PINTERVAL", 3);
    ds.setValue("PERIOD", QString("2019-06-30"));
    EXPECT_FALSE(ds.post());
    EXPECT_EQ(ds.lastError(), "UNIQUE constraint failed: prsrchist.SRECORD, prsrchist.PERIOD");
    EXPECT_EQ(ds.state(), DataSet::Insert);
    EXPECT_EQ(ds.asString("PERIOD"), "2019-06-30");
    EXPECT_EQ(count("select count(*) from prsrchist"), rows);
    // Moving away posts first, so the failure holds the row where it is.
    EXPECT_FALSE(ds.first());
    EXPECT_EQ(ds.row(), 4);
    ds.setValue("PERIOD", QString("2019-12-31"));
    ASSERT_TRUE(ds.first()) << ds.lastError().toStdString();
    EXPECT_EQ(count("select count(*) from prsrchist"), rows + 1);

    // An edit that breaks NOT NULL: the edited value stays until cancel.
    ASSERT_TRUE(ds.setValue("PERIOD", QVariant()));
    EXPECT_FALSE(ds.post());
    EXPECT_EQ(ds.lastError(), "NOT NULL constraint failed: prsrchist.PERIOD");
    EXPECT_EQ(ds.state(), DataSet::Edit);
    EXPECT_TRUE(ds.isNull("PERIOD"));
    ds.cancel();
    EXPECT_EQ(ds.asString("PERIOD"), "2019-03-31");
    EXPECT_EQ(count("select count(*) from prsrchist where period = '2019-03-31'"), 1);

    // The row went away behind the data set's back: the edit is not silently lost.
    ASSERT_TRUE(db.exec("delete from prsrchist where period = '2019-03-31'"));
    ds.setValue("PRODUCTION", 9);
    EXPECT_FALSE(ds.post());
    EXPECT_EQ(ds.lastError(), "The row to update is no longer in prsrchist");
    ds.cancel();

    // A delete refused by a foreign key leaves the row in place.
    DataSet procs(db);
    procs.setSql("select * from process order by record");
    ASSERT_TRUE(procs.open());
    EXPECT_FALSE(procs.remove());
    EXPECT_EQ(procs.lastError(), "FOREIGN KEY constraint failed");
    EXPECT_EQ(procs.rowCount(), 3);
    EXPECT_EQ(count("select count(*) from process"), 3);
}

TEST_F(DataSetTest, MovingPostsPendingChangesAndDropsUntouchedNewRows) {
    DataSet ds(db);
    ds.setSql("select * from process order by record");
    ASSERT_TRUE(ds.open());
    ASSERT_TRUE(ds.setValue("PROCESSDES", QString("first")));
    ASSERT_TRUE(ds.next());
    EXPECT_EQ(ds.state(), DataSet::Browse);
    EXPECT_EQ(db.scalar("select processdes from process where record = 1").toString(), "first");

    ASSERT_TRUE(ds.append());
    EXPECT_EQ(ds.rowCount(), 4);
    ASSERT_TRUE(ds.first());
    EXPECT_EQ(ds.rowCount(), 3);
    EXPECT_EQ(count("select count(*) from process"), 3);

    // Refresh and a new filter post too.
    ASSERT_TRUE(ds.setValue("PROCESSDES", QString("again")));
    ASSERT_TRUE(ds.setFilter("DEPARTMENT = ?", {QString("D2")}));
    EXPECT_EQ(db.scalar("select processdes from process where record = 1").toString(), "again");
}

TEST_F(DataSetTest, QueriesWithoutABaseTableOrKeyAreReadOnly) {
    DataSet joined(db);
    joined.setSql("select p.process, count(s.srecord) as n from process p left join prsource s on s.record = p.record "
                  "group by p.process");
    ASSERT_TRUE(joined.open());
    EXPECT_FALSE(joined.canModify());
    EXPECT_FALSE(joined.edit());
    EXPECT_FALSE(joined.setValue("PROCESS", QString("x")));
    EXPECT_FALSE(joined.lastError().isEmpty());
    EXPECT_FALSE(joined.append());

    // No hidden key where an extra column would change the rows: DISTINCT, aggregates.
    DataSet departments(db);
    departments.setSql("select distinct department from process order by department");
    ASSERT_TRUE(departments.open());
    EXPECT_EQ(departments.rowCount(), 2);
    EXPECT_FALSE(departments.canModify());
    DataSet newest(db);
    newest.setSql("select max(record) as record from process");
    ASSERT_TRUE(newest.open());
    EXPECT_EQ(newest.rowCount(), 1);
    EXPECT_EQ(newest.asInt("RECORD"), 3);
    EXPECT_FALSE(newest.canModify());

    // An inferred table: its own columns can be written, an expression cannot.
    DataSet list(db);
    list.setSql("select recmedid, trim(recmedid) || '->' || recmedtp as label from emisspt order by recmedid");
    ASSERT_TRUE(list.open());
    EXPECT_EQ(list.table(), "emisspt");
    EXPECT_TRUE(list.isWritable("RECMEDID"));
    EXPECT_FALSE(list.isWritable("LABEL"));
    EXPECT_FALSE(list.setValue("LABEL", QString("x")));
    EXPECT_EQ(list.state(), DataSet::Browse);
    EXPECT_EQ(list.fieldType("LABEL"), qv::FieldType::Unknown);
    EXPECT_EQ(list.fieldType("RECMEDID"), qv::FieldType::Text);

    DataSet missing(db);
    missing.setSql("select * from process");
    missing.setTable("nosuch");
    EXPECT_FALSE(missing.open());
    EXPECT_EQ(missing.lastError(), "no such table: nosuch");
}

TEST_F(DataSetTest, FieldTypesFollowDeclaredTypes) {
    DataSet ds(db);
    ds.setSql("select * from prsrchist");
    ASSERT_TRUE(ds.setFilter("ID > ?", {0}));
    ASSERT_TRUE(ds.open());
    EXPECT_EQ(ds.fieldType("ID"), qv::FieldType::Integer);
    EXPECT_EQ(ds.fieldType("PINTERVAL"), qv::FieldType::Integer);  // NUMERIC (10, 0)
    EXPECT_EQ(ds.fieldType("PERIOD"), qv::FieldType::Date);
    EXPECT_EQ(ds.fieldType("PRODUCTION"), qv::FieldType::Number);
    EXPECT_EQ(qv::fieldTypeOfDeclared("DOUBLE (15, 6)"), qv::FieldType::Number);
    EXPECT_EQ(qv::fieldTypeOfDeclared("[CHAR] (1)"), qv::FieldType::Text);
    EXPECT_EQ(qv::fieldTypeOfDeclared("DECIMAL (15, 2)"), qv::FieldType::Number);
}

TEST_F(DataSetTest, DisabledDataSetSendsOneResetWhenEnabledAgain) {
    DataSet ds(db);
    ds.setSql("select * from process order by record");
    ASSERT_TRUE(ds.open());
    QSignalSpy rows(&ds, &DataSet::rowChanged);
    QSignalSpy resets(&ds, &DataSet::reset);
    ds.setEnabled(false);
    EXPECT_TRUE(ds.controlsDisabled());
    ASSERT_TRUE(ds.setFilter("RECORD = ?", {2}));
    ds.last();
    ds.setValue("PROCESSDES", QString("x"));
    ASSERT_TRUE(ds.post());
    EXPECT_EQ(rows.size(), 0);
    EXPECT_EQ(resets.size(), 0);
    ds.setEnabled(true);
    EXPECT_EQ(resets.size(), 1);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.at(0).at(0).toInt(), 0);
}
