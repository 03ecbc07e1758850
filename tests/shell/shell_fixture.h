#pragma once
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

#include "db/appstate.h"
#include "db/trunbase.h"
#include "plant/tplant.h"
#include "reports/calcsnapshot.h"
#include "qt_helpers.h"
#include "shell/tmainfrm.h"

// A user of our own: HOME and the configuration folder point into a temporary folder.
struct ShellFixture : ::testing::Test {
    QTemporaryDir tmp;
    qvtest::PromptScope ps;
    qv::AppState state;
    std::unique_ptr<qv::Trunbase> rb;
    std::unique_ptr<qv::CalcSnapshot> snap;
    std::unique_ptr<qv::Tmainfrm> mf;
    std::unique_ptr<qv::Tplant> plant;
    QString savedCwd = QDir::currentPath();

    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        qputenv("HOME", tmp.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (tmp.path() + "/.config").toUtf8());
    }
    void TearDown() override {
        stop();
        QDir::setCurrent(savedCwd);
    }
    QString iniPath() const { return tmp.path() + "/.config/Tarnwell/Quorvane/QUORVANE.INI"; }
    QString dbDir() const { return tmp.path() + "/ovk_Databases"; }
    QString readIni() const {
        QFile f(iniPath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    void writeIni(const QString& text) {
        QDir().mkpath(tmp.path() + "/.config/Tarnwell/Quorvane");
        QFile f(iniPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }
    // The long-lived objects in the program's order.
    void start() {
        rb = std::make_unique<qv::Trunbase>(state);
        snap = std::make_unique<qv::CalcSnapshot>(*rb, state);
        mf = std::make_unique<qv::Tmainfrm>(state, *rb, *snap);
        plant = std::make_unique<qv::Tplant>(state, *rb, *snap);
        mf->setPlant(plant.get());
    }
    void stop() {
        if (plant) plant->setParent(nullptr);
        plant.reset();
        mf.reset();
        snap.reset();
        rb.reset();
    }
};
