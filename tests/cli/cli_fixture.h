#pragma once
// The command line driven as a process on the demo runbase in a temporary folder: exit
// codes, the files written and the messages on standard error.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <memory>

#include "db/demo.h"
#include "platform/sql/connection.h"

namespace qvtest {

struct Result {
    int code = -1;
    QString out;
    QString err;
};

class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        dbDir = tmp.filePath("db");
        ASSERT_TRUE(QDir().mkpath(dbDir));
        QString err;
        ASSERT_TRUE(qv::CreateDemoRunbase(dbDir + "/demo.s3db", &err)) << err.toStdString();
    }

    // Runs the command line with HOME in the temporary folder, so no preferences of the
    // user are read and the run folders land there.
    Result run(QStringList args, bool withDatabaseDir = true) {
        if (withDatabaseDir) args << "--database-dir" << dbDir;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", tmp.path());
        env.insert("XDG_CONFIG_HOME", tmp.filePath(".config"));
        env.remove("QT_QPA_PLATFORM");
        env.remove("DISPLAY");
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(tmp.path());
        p.start(QStringLiteral(QV_CLI_EXE), args);
        EXPECT_TRUE(p.waitForFinished(120000));
        Result r;
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
        r.err = QString::fromLocal8Bit(p.readAllStandardError());
        return r;
    }

    QString readFile(const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll());
    }

    std::unique_ptr<qv::sql::Connection> open() {
        auto c = std::make_unique<qv::sql::Connection>();
        EXPECT_TRUE(c->open(dbDir + "/demo.s3db", false));
        return c;
    }

    QTemporaryDir tmp;
    QString dbDir;
};

}  // namespace qvtest
