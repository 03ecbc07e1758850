/*
 * Gives each test its own runbase inside a temporary folder. openRunbase points the shared
 * AppState at that folder, creates either the demo facility or a bare database file, connects a
 * Trunbase through the same state and prepares it. db, exec and scalar all go through that
 * Trunbase's connection, so openRunbase must come first; selectPeriod only sets the year and month
 * in the state.
 */
#pragma once
// A runbase of our own in a temporary folder, opened through the data module.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <memory>

#include "db/appstate.h"
#include "db/demo.h"
#include "db/schema.h"
#include "db/trunbase.h"
#include "qt_helpers.h"

struct RunbaseFixture : ::testing::Test {
    QTemporaryDir tmp;
    qvtest::PromptScope ps;
    qv::AppState state;
    std::unique_ptr<qv::Trunbase> rb;

    // Opens an empty runbase (schema only) or the demo facility.
    void openRunbase(bool demo) {
        ASSERT_TRUE(tmp.isValid());
        state.databaseDir = tmp.path();
        state.databaseName = "t";
        const QString path = state.databasePath("t");
        QString err;
        if (demo) {
            ASSERT_TRUE(qv::CreateDemoRunbase(path, &err)) << err.toStdString();
        } else {
            qv::sql::Connection create;
            ASSERT_TRUE(create.open(path, true));
        }
        rb = std::make_unique<qv::Trunbase>(state);
        ASSERT_EQ(rb->ConnectRunbase("t"), 0);
        if (!demo) {
            // A bare file gets its tables only once it is connected, and before PrepareRunbase
            // runs.
            ASSERT_TRUE(rb->qvrcon().execScript(qv::CreateSchemaScript()));
        }
        rb->PrepareRunbase();
    }
    qv::sql::Connection& db() { return rb->qvrcon(); }
    void exec(const QString& sql) { ASSERT_TRUE(db().execScript(sql)) << db().lastError().toStdString() << "\n" << sql.toStdString(); }
    QVariant scalar(const QString& sql, const qv::sql::Params& p = {}) { return db().scalar(sql, p); }
    void selectPeriod(const QString& year, const QString& month) {
        state.selectedYear = year;
        state.selectedMonth = month;
    }
};
