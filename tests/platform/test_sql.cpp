#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/sql/connection.h"

using namespace qv::sql;

namespace {
struct SqlTest : ::testing::Test {
    QTemporaryDir dir;
    Connection db;
    void SetUp() override {
        ASSERT_TRUE(db.open(dir.filePath("t.s3db")));
        ASSERT_TRUE(db.execScript("create table t (id integer primary key, name text, x numeric(10,2))"));
    }
};
}  // namespace

TEST_F(SqlTest, BoundValuesKeepQuotesAndTypes) {
    ASSERT_TRUE(db.exec("insert into t (name, x) values (?, ?)", {QString("O'Brien \"x\""), 1.5}));
    ASSERT_TRUE(db.exec("insert into t (name, x) values (?, ?)", {QVariant(), 2}));
    Rows r = db.query("select name, x from t order by id");
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r.value(0, "NAME").toString(), "O'Brien \"x\"");
    EXPECT_DOUBLE_EQ(r.value(0, "x").toDouble(), 1.5);
    EXPECT_TRUE(r.value(1, "name").isNull());
    EXPECT_EQ(db.scalar("select count(*) from t where name = ?", {QString("O'Brien \"x\"")}).toInt(), 1);
}

TEST_F(SqlTest, ScriptStopsAtFirstFailureWithSqliteText) {
    EXPECT_FALSE(db.execScript("insert into t (name) values ('a'); insert into nosuch values (1); "
                               "insert into t (name) values ('b')"));
    EXPECT_EQ(db.lastError(), "no such table: nosuch");
    EXPECT_EQ(db.scalar("select group_concat(name) from t").toString(), "a");
}

TEST_F(SqlTest, TransactionIsAllOrNothingAndNests) {
    {
        Transaction outer(db);
        ASSERT_TRUE(db.exec("insert into t (name) values ('kept')"));
        {
            Transaction inner(db);
            ASSERT_TRUE(db.exec("insert into t (name) values ('dropped')"));
        }  // not committed: rolled back
        EXPECT_TRUE(outer.commit());
    }
    {
        Transaction t(db);
        ASSERT_TRUE(db.exec("insert into t (name) values ('gone')"));
        EXPECT_FALSE(db.exec("insert into t (id) values (1)"));  // duplicate key
        EXPECT_TRUE(db.lastError().contains("UNIQUE"));
    }
    EXPECT_EQ(db.scalar("select group_concat(name) from t").toString(), "kept");
    EXPECT_FALSE(db.inTransaction());
}

// A child row without its parent is accepted inside the guard only; enforcement comes back
// as it was, the failure's text survives the restore, and inside a transaction (where the
// pragma does nothing) the guard leaves it alone.
TEST_F(SqlTest, ForeignKeysOffRestoresTheEnforcementItFound) {
    ASSERT_TRUE(db.execScript("create table p (id integer primary key); "
                              "create table c (pid integer references p (id))"));
    auto enforced = [&] { return db.scalar("PRAGMA foreign_keys").toInt() != 0; };
    ASSERT_TRUE(enforced());
    {
        ForeignKeysOff off(db);
        EXPECT_FALSE(enforced());
        EXPECT_TRUE(db.exec("insert into c values (1)"));
        EXPECT_FALSE(db.exec("insert into nosuch values (1)"));
    }
    EXPECT_TRUE(enforced());
    EXPECT_EQ(db.lastError(), "no such table: nosuch");
    EXPECT_FALSE(db.exec("insert into c values (2)"));

    ASSERT_TRUE(db.execScript("PRAGMA foreign_keys = off"));
    { ForeignKeysOff off(db); }
    EXPECT_FALSE(enforced());
    ASSERT_TRUE(db.execScript("PRAGMA foreign_keys = on"));

    Transaction t(db);
    { ForeignKeysOff off(db); }
    EXPECT_TRUE(enforced());
}

TEST(SqlOpen, GarbageFileGivesSqliteText) {
    QTemporaryDir dir;
    QFile f(dir.filePath("junk.s3db"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    Connection db;
    // SQLite opens lazily; the first statement reports the fault.
    if (db.open(f.fileName(), false)) {
        EXPECT_FALSE(db.execScript("select * from sqlite_master"));
    }
    EXPECT_EQ(db.lastError(), "file is not a database");
}
