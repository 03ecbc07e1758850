/*
 * Drives the model data window through its handlers, called directly. It fills the species and CAS
 * lists, shows one grid row per emission point for the chosen species and maximum type, and
 * transfers the per-source rows to scenemiss. It also writes a CSV with a detail file and runs the
 * AERMOD source export through the model link dialog and a folder dialog. Each test opens a
 * database through the fixture and sets the selection state before building the window. Messages
 * shown to the user are read back from ps.p.all.
 */
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "qt_helpers.h"
#include "reports/modelsourcedetail.h"

#include "aggregation_fixture.h"
#include "reports/windows/tfrmregmodel.h"
#include "ui_tfrmregmodel.h"

namespace {

// Holds the window under test, built by openWindow after the database and selection are in place.
struct Regmodel : AggregationFixture {
    std::unique_ptr<qv::Tfrmregmodel> w;

    // The small facility with a second source through the same stack E1 (rate 1,
    // production 4 in January), logged on, scenario 2, March 2024.
    void openWindow(const QString& scenario = "2") {
        openSmall();
        exec("insert into prsource (srecord, record, source, permitoper, weeksperprd, daysperwk, hrsperday, scenarios)"
             " values (2, 1, 'S2', 3, 4, 7, 24, 4);"
             "insert into premiss (detrecord, srecord, specno, component, recmedtp, recmedid) values (3, 2, '    1', 'VOC', 'AS', 'E1');"
             "insert into premhist (detrecord, pinterval, period, emrate) values"
             " (3, 1, '2024-01-31', 1), (3, 1, '2024-02-29', 1), (3, 1, '2024-03-31', 1);"
             "insert into prsrchist (srecord, pinterval, period, production) values (2, 1, '2024-01-31', 4);");
        // The facility, run folder, scenario and period are set before the window is built; the
        // CSV files go into the run folder.
        state.selectedFacility = "F";
        state.runFolder = tmp.path();
        state.selectedScenario = scenario;
        selectPeriod("2024", "3");
        w = std::make_unique<qv::Tfrmregmodel>(state, *rb, *snap);
    }
    // Reads every grid row as point|rate|type from the first three columns.
    QStringList grid() {
        QStringList out;
        for (int r = 0; r < w->ui->sgrid->rowCount(); ++r)
            out << w->ui->sgrid->item(r, 0)->text() + "|" + w->ui->sgrid->item(r, 1)->text() + "|" +
                       w->ui->sgrid->item(r, 2)->text();
        return out;
    }
    // Sets the species text, then runs the window's change handler, which refreshes the CAS box
    // and the grid.
    void chooseSpecies(const QString& s) {
        w->ui->cbspecies->setEditText(s);
        w->cbspeciesChange();
    }
    QStringList items(QComboBox* b) {
        QStringList out;
        for (int i = 0; i < b->count(); ++i) out << b->itemText(i);
        return out;
    }
};

// Turns a figure into g/s by dividing by 672 hours and 3.6, with nine decimals in a 16-wide field.
// For example, 2 gives 0.000826720, as checked below.
QString gps(double v) { return QString::asprintf("%16.9f", v / 672 / 3.6); }
// The grid shows six significant digits; the CSV keeps nine decimals.
QString shown(double v) { return QString::asprintf("%16.6g", v / 672 / 3.6); }

}  // namespace

// Only the runbase is opened, not a facility. Activation fails, and the single message says why.
TEST_F(Regmodel, WithoutARunbaseOnlyTheMessage) {
    openRunbase(false);
    snap = std::make_unique<qv::CalcSnapshot>(*rb, state);
    qv::Tfrmregmodel win(state, *rb, *snap);
    EXPECT_FALSE(win.FormActivate());
    EXPECT_EQ(ps.p.all, QStringList{"You must be logged on a data base first"});
}

TEST_F(Regmodel, AnnualModeGridTransferAndCsvOfTwoSourcesThroughOnePoint) {
    openWindow();
    ASSERT_TRUE(w->FormActivate());
    // The CAS list follows the species list in the same order.
    EXPECT_EQ(items(w->ui->cbspecies), QStringList({"Acid, acetic", "Lead"}));
    EXPECT_EQ(items(w->ui->cbcas), QStringList({"64-19-7", "7439-92-1"}));
    // Changing the maximum type clears the chosen species.
    w->ui->rbyear->setChecked(true);
    w->rbpermitClick();
    EXPECT_EQ(w->ui->cbspecies->currentText(), "");

    // one grid row per point: both sources summed (2 and 4 x 1 in January)
    chooseSpecies("Acid, acetic");
    EXPECT_EQ(w->ui->cbcas->currentText(), "64-19-7");
    // Both sources reach E1, so the grid row holds their sum: 2 + 4 = 6.
    EXPECT_EQ(grid(), QStringList{"E1|" + shown(6) + "|AS"});
    // a CAS number of no profile changes nothing; a known one picks its species
    w->ui->cbcas->setEditText("50-00-0");
    w->cbcasChange();
    EXPECT_EQ(w->ui->cbspecies->currentText(), "Acid, acetic");
    w->ui->cbcas->setEditText("7439-92-1");
    w->cbcasChange();
    EXPECT_EQ(w->ui->cbspecies->currentText(), "Lead");
    EXPECT_EQ(grid(), QStringList{"E1|" + shown(6) + "|AS"});
    // another maximum type keeps the species and shows its figures (permit: 2 + 3 x rate 1)
    w->ui->rbpermit->setChecked(true);
    w->rbpermitClick();
    EXPECT_EQ(w->ui->cbspecies->currentText(), "Lead");
    const QStringList permit = grid();
    EXPECT_EQ(permit.size(), 1);
    EXPECT_NE(permit, QStringList{"E1|" + shown(6) + "|AS"});
    // Switching back to annual recomputes the annual figures.
    w->ui->rbyear->setChecked(true);
    w->rbpermitClick();
    EXPECT_EQ(grid(), QStringList{"E1|" + shown(6) + "|AS"});
    EXPECT_EQ(w->windowTitle(), "Model Data");

    // the transfer and the file keep one row per source, under the annual mode
    exec("insert into scenemiss values (2, 'annual', 'Lead', '7439-92-1', 'E1', 'AS', null, null, null, null, null, null, 99)");
    w->btupdateClick();
    // Rows are per source, S1's before S2's, each converted to g/s.
    EXPECT_EQ(rows("select scenario_id, emtype, species_id, recmedid, emiss from scenemiss order by rowid"),
              QStringList({"2/qlonglong|annual/QString|Acid, acetic/QString|E1/QString|" + QVariant(2 / 672.0 / 3.6).toString() + "/double",
                           "2/qlonglong|annual/QString|Lead/QString|E1/QString|" + QVariant(2 / 672.0 / 3.6).toString() + "/double",
                           "2/qlonglong|annual/QString|Acid, acetic/QString|E1/QString|" + QVariant(4 / 672.0 / 3.6).toString() + "/double",
                           "2/qlonglong|annual/QString|Lead/QString|E1/QString|" + QVariant(4 / 672.0 / 3.6).toString() + "/double"}));
    w->btsavecsvClick();
    // The file is named after the mode and scenario. A species name holding a comma is quoted, and
    // lines end in CRLF.
    const QString file = tmp.path() + "/emiss_annual_2.csv";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              "SPECIES_ID,CAS,EMISSION PT,EMISSION TYPE,EMISSION RATE (g/s)\r\n"
              "\"Acid, acetic\",64-19-7,E1,AS," + gps(2) + "\r\n"
              "Lead,7439-92-1,E1,AS," + gps(2) + "\r\n"
              "\"Acid, acetic\",64-19-7,E1,AS," + gps(4) + "\r\n"
              "Lead,7439-92-1,E1,AS," + gps(4) + "\r\n");
    EXPECT_EQ(gps(2), "     0.000826720");
    // beside it, what the figures are and the source of each row
    const QString detail = tmp.path() + "/emiss_annual_2_detail.csv";
    QFile d(detail);
    ASSERT_TRUE(d.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(d.readAll()),
              "PERIOD,2024-03-31\r\nSCENARIO,2\r\nMODE,annual\r\n"
              "SOURCE,SPECIES_ID,CAS,EMISSION PT,EMISSION TYPE,EMISSION RATE (g/s)\r\n"
              "S1,\"Acid, acetic\",64-19-7,E1,AS," + gps(2) + "\r\n"
              "S1,Lead,7439-92-1,E1,AS," + gps(2) + "\r\n"
              "S2,\"Acid, acetic\",64-19-7,E1,AS," + gps(4) + "\r\n"
              "S2,Lead,7439-92-1,E1,AS," + gps(4) + "\r\n");
    EXPECT_EQ(ps.p.all, QStringList({"Transferred emission data to the scenemiss table",
                                     "Exported the emission data to " + file +
                                         "\nwith period, scenario, mode and source: " + detail}));
}

// The first transfer writes four permit rows for scenario 2.
TEST_F(Regmodel, EmptyAggregateKeepsTheListsAndWritesNothing) {
    openWindow("2");
    ASSERT_TRUE(w->FormActivate());
    w->btupdateClick();  // permit rows of scenario 2
    ps.p.all.clear();
    // Scenario 1 has no source, so its aggregate is empty. The row inserted for it tests what the
    // transfer does with old data.
    state.selectedScenario = "1";  // no source belongs to it
    exec("insert into scenemiss values (1, 'permit', 'Lead', '7439-92-1', 'E1', 'AS', null, null, null, null, null, null, 99)");
    w->rbpermitClick();
    // The lists keep their species though the aggregate is empty.
    EXPECT_EQ(items(w->ui->cbspecies), QStringList({"Acid, acetic", "Lead"}));
    chooseSpecies("Lead");
    EXPECT_EQ(w->ui->sgrid->rowCount(), 0);
    // The empty grid still carries its column headers.
    EXPECT_EQ(w->ui->sgrid->horizontalHeaderItem(1)->text(), "EMISSION RATE (g/s)");
    // With no rows, no CSV file is created.
    w->btsavecsvClick();
    EXPECT_FALSE(QFile::exists(tmp.path() + "/emiss_permit_1.csv"));
    // The transfer still clears scenario 1's old permit row and adds nothing. Scenario 2's four
    // rows stay, and the usual message is shown.
    w->btupdateClick();
    EXPECT_EQ(scalar("select count(*) from scenemiss where scenario_id = 1").toInt(), 0);
    EXPECT_EQ(scalar("select count(*) from scenemiss where scenario_id = 2 and emtype = 'permit'").toInt(), 4);
    EXPECT_EQ(ps.p.all, QStringList{"Transferred emission data to the scenemiss table"});

    // a scenario box that is not a whole number is refused with its reason
    ps.p.all.clear();
    // A scenario box with trailing text is refused by both the transfer and the mode switch. The
    // table keeps its four rows.
    state.selectedScenario = "1; drop table scenemiss";
    w->btupdateClick();
    w->rbpermitClick();
    ASSERT_EQ(ps.p.all.size(), 2);
    EXPECT_EQ(ps.p.all[0], "The selected scenario \"1; drop table scenemiss\" is not a whole number");
    EXPECT_EQ(scalar("select count(*) from scenemiss").toInt(), 4);
}

// AERMOD Sources in the window: every species of the demo, monthly, grouped by department,
// into a folder chosen in the dialog; the same records as the command line's rule gives.
TEST_F(Regmodel, AermodSourcesOfAllSpeciesIntoAFolder) {
    // Uses the demo facility.
    open(true);
    selectPeriod("2023", "6");
    state.selectedFacility = "demo";
    state.selectedScenario = "0";
    state.updateInterval = 1;  // the demo's, as the logon reads it
    state.runFolder = tmp.path();
    const QString model = tmp.path() + "/runs.s3db", plant = tmp.path() + "/map.s3db";
    QString err;
    // The sample model and plant databases supply the run and point mapping that the link dialog
    // asks for.
    ASSERT_TRUE(qv::WriteSampleModelDatabases(model, plant, &err)) << err.toStdString();
    w = std::make_unique<qv::Tfrmregmodel>(state, *rb, *snap);
    ASSERT_TRUE(w->FormActivate());
    w->ui->challspecies->setChecked(true);
    w->ui->chmonthly->setChecked(true);
    w->ui->cbgroups->setCurrentText("department");
    // The request is read from the check boxes and the groups box. The form option was left
    // unchecked.
    const qv::AermodRequest request = w->aermodRequest();
    EXPECT_TRUE(request.allSpecies && request.monthly && !request.includeForm);
    EXPECT_EQ(request.groups, qv::SourceGroups::Department);

    // The output folder is created before the folder dialog selects it.
    const QString out = tmp.path() + "/so";
    ASSERT_TRUE(QDir().mkpath(out));
    {
        // The driver answers the modal windows in order: first the link dialog, then the folder
        // dialog. Its scope ends before the results are checked.
        qvtest::ModalDriver driver;
        driver.then([&](QWidget* d) {
            d->findChild<QLineEdit*>("edrlink")->setText(model);
            d->findChild<QLineEdit*>("edrid")->setText("1");
            d->findChild<QLineEdit*>("edplink")->setText(plant);
            d->findChild<QLineEdit*>("edpname")->setText("TALLGRASS");
            d->findChild<QPushButton*>("btOK")->click();
        });
        driver.then([&](QWidget* d) {
            auto* files = qobject_cast<QFileDialog*>(d);
            ASSERT_NE(files, nullptr);
            files->setDirectory(out);
            files->selectFile(out);
            QMetaObject::invokeMethod(files, "accept");
        });
        w->btaermodClick();
    }
    // A successful export shows exactly one message.
    ASSERT_EQ(ps.p.all.size(), 1) << ps.p.all.join(" | ").toStdString();
    EXPECT_TRUE(ps.p.all[0].startsWith("Wrote the AERMOD source records of ")) << ps.p.all[0].toStdString();
    // Each species gets its own .inp file in the chosen folder. This one is checked for monthly
    // emission factors of BLR1 and for source group lines, and an index CSV is written beside the
    // files.
    const QString co = QDir(out).filePath("so_630-08-0.inp");
    QFile f(co);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains("SO EMISFACT BLR1         MONTH"));
    EXPECT_TRUE(text.contains("** Source group "));
    EXPECT_TRUE(QFile::exists(QDir(out).filePath("so_index.csv")));
}
