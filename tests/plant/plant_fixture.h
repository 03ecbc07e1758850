#pragma once
// The plant window on a small runbase of our own, period January 2024, monthly interval.

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include "plant/tplant.h"
#include "reports/calcsnapshot.h"
#include "runbase_fixture.h"
#include "ui_tplant.h"

struct PlantFixture : RunbaseFixture {
    std::unique_ptr<qv::CalcSnapshot> snap;
    std::unique_ptr<qv::Tplant> plant;

    void SetUp() override {
        openRunbase(false);
        exec("insert into plant (plant, period) values ('FAC', 1);"
             "insert into prtype values ('CV','General process'), ('EH', 'Heat');"
             "insert into controlt values ('BAG','Baghouse');"
             "insert into unitlist values ('Hours of Operation'), ('tonnes');");
        state.selectedYear = "2024";
        state.selectedMonth = "1";
        state.updateInterval = 1;
        state.intervalHours = 744;
        state.filterDate = "2024-01-31";
        state.selectedFacility = "t";
        state.selectedScenario = "0";
        snap = std::make_unique<qv::CalcSnapshot>(*rb, state);
        plant = std::make_unique<qv::Tplant>(state, *rb, *snap);
        plant->resize(1000, 700);
        // shown and active, so that focus moves (and leaving a field) happen as on screen
        plant->show();
        plant->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(plant.get()));
    }
    void TearDown() override { plant.reset(); }

    QTreeWidgetItem* node(const QString& text) {
        auto l = plant->ui->tvprocess->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return l.isEmpty() ? nullptr : l[0];
    }
    void pick(const QString& process) {
        plant->BuildProcessTree();
        QTreeWidgetItem* n = node(process);
        ASSERT_NE(n, nullptr) << process.toStdString();
        plant->ui->tvprocess->setCurrentItem(n);
    }
    // Types into a field and leaves it, as a user does.
    static void type(QLineEdit* e, const QString& text) {
        e->setFocus();
        e->selectAll();
        e->setText(text);
        e->textEdited(text);
    }
};
