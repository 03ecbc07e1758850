#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include "aggregation_fixture.h"
#include "qt_helpers.h"
#include "reports/aggregation.h"
#include "reports/modelsourcedetail.h"
#include "reports/windows/reportrun.h"
#include "reports/windows/tmodlinkfrm.h"

namespace {

TEST(ModelRunId, PaddedToFiveCharacters) {
    const std::pair<const char*, const char*> cases[] = {
        {"12", "   12"}, {" 7 ", "    7"}, {"1234", " 1234"}, {"12345", "12345"}, {"123456", "123456"}, {"", ""}};
    for (const auto& [in, out] : cases) EXPECT_EQ(qv::PadRunId(in), QString(out)) << in;
}

// The demo facility with the sample model and plant databases beside it, under names
// that hold a blank and a quote.
struct ModelSourceDetail : AggregationFixture {
    QString model, plant;
    std::unique_ptr<qv::ModelSourceDetail> msd;
    QStringList messages;

    void SetUp() override {
        open(true);
        selectPeriod("2024", "6");
        state.selectedScenario = "0";
        state.runFolder = tmp.path();
        model = tmp.path() + "/my runs.s3db";
        plant = tmp.path() + "/o'neil plant.s3db";
        QString err;
        ASSERT_TRUE(qv::WriteSampleModelDatabases(model, plant, &err)) << err.toStdString();
        msd = std::make_unique<qv::ModelSourceDetail>(*rb, *snap, state);
        QString message;
        ASSERT_TRUE(qv::StackEmissions(*rb, *snap, state).BuildStackEmissions(qv::PermitMax, 0, &message))
            << message.toStdString();
    }
    bool build(const QString& run, const QString& plantName = "TALLGRASS", const QString& plantDb = {}) {
        messages.clear();
        return msd->build({model, run, plantDb.isNull() ? plant : plantDb, plantName}, &messages);
    }
    int attached() { return scalar("select count(*) from pragma_database_list where name not in ('main','temp')").toInt(); }
};

// Run 1: every mapped point's own species, split by fraction (the receiving baghouse feeds
// two model sources; the receiving pit's fugitive point feeds the shed, its stack the
// baghouse sources); the volatile organics total stays in the table but not in the report.
TEST_F(ModelSourceDetail, BuildsPerModelSourceAndDetaches) {
    ASSERT_TRUE(build("1")) << messages.join("; ").toStdString();
    EXPECT_EQ(attached(), 0);
    EXPECT_GT(scalar("select count(*) from modsrcdet").toInt(), 0);
    EXPECT_EQ(rows("select srcid, fraction from modsrcdet where recmedid = 'BHRCV' group by srcid order by srcid"),
              QStringList({"RCVBH_N/QString|0.6/double", "RCVBH_S/QString|0.4/double"}));
    // Every row is its point's own aggregate times the fraction, and every mapped point
    // with emissions has its rows: one per species it emits.
    const char* perPoint = "(select recmedid, species_id, sum(emission) as e from stkemiss "
                           "where recmedtp in ('AS','AF') group by recmedid, species_id)";
    EXPECT_NEAR(scalar(QString("select max(abs(m.emission - p.e * m.fraction)) from modsrcdet m join %1 p "
                               "using (recmedid, species_id)").arg(perPoint)).toDouble(), 0, 1e-12);
    EXPECT_EQ(scalar("select count(*) from modsrcdet").toInt(),
              scalar(QString("select count(*) from %1 where recmedid in ('STBLR','STTO','DRYVNT','BHHEAD','VTK1',"
                             "'VTK2','FUGRCV','FUGPNT')").arg(perPoint)).toInt() +
                  2 * scalar(QString("select count(*) from %1 where recmedid = 'BHRCV'").arg(perPoint)).toInt());
    for (const char* fugitive : {"FUGRCV", "FUGPNT"})
        EXPECT_GT(scalar(QString("select count(*) from modsrcdet where recmedid = '%1' and emission > 0").arg(fugitive))
                      .toInt(), 0) << fugitive;
    EXPECT_NEAR(scalar("select max(abs(percent - emission / chemtot * 100)) from modsrcdet "
                       "join chemtot using (species_id)").toDouble(), 0, 1e-9);
    const int voc = scalar("select count(*) from modsrcdet where species_id like 'Volatile Organic%'").toInt();
    EXPECT_GT(voc, 0);
    EXPECT_EQ(db().query(qv::ModelSourceDetailQuery()).rows.size() + size_t(voc),
              size_t(scalar("select count(*) from modsrcdet").toInt()));
    // Run 12 is stored padded ("   12"): typed as 12 it is found.
    ASSERT_TRUE(build("12"));
    EXPECT_EQ(rows("select distinct srcid from modsrcdet"), QStringList({"BLR1/QString"}));
}

// A run without sources or an unknown plant: an empty table, no failure.
TEST_F(ModelSourceDetail, RunWithoutSourcesIsEmpty) {
    for (const auto& [run, name] : {std::pair<QString, QString>{"99", "TALLGRASS"}, {"1", "ELSEWHERE"}}) {
        ASSERT_TRUE(build(run, name)) << messages.join("; ").toStdString();
        EXPECT_EQ(scalar("select count(*) from modsrcdet").toInt(), 0);
    }
}

// A plant database without inv_map: the statement fails with the database's text and both
// files are detached, so the next run attaches them again and succeeds.
TEST_F(ModelSourceDetail, FailureDetachesBoth) {
    const QString empty = tmp.path() + "/empty.s3db";
    { qv::sql::Connection c; ASSERT_TRUE(c.open(empty)); ASSERT_TRUE(c.exec("create table x (a)")); }
    EXPECT_FALSE(build("1", "TALLGRASS", empty));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Error accessing report: ")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("inv_map")) << messages[0].toStdString();
    EXPECT_EQ(attached(), 0);
    EXPECT_TRUE(build("1")) << messages.join("; ").toStdString();
    EXPECT_EQ(attached(), 0);
}

// The dialog's checks in order, each keeping it open; Cancel empties the model link.
TEST_F(ModelSourceDetail, DialogChecksAndCancel) {
    qvtest::PromptScope prompts;
    qv::Tmodlinkfrm dlg;
    struct Step {
        QString rlink, rid, plink, pname;
        QStringList said;
    };
    const QString missing = tmp.path() + "/none.s3db";
    const Step steps[] = {
        {"", "1", plant, "T", {"Enter a valid path for the Kestrum database"}},
        {missing, "1", plant, "T", {"No such File!", "PLease enter a valid path"}},
        {model, "", plant, "T", {"Enter the run ID to connect to"}},
        {model, "1", "", "T", {"Enter a valid path for the plant database"}},
        {model, "1", missing, "T", {"No such File!", "PLease enter a valid path"}},
        {model, "1", plant, " ", {"Enter the Plant name in the plant database"}},
        {model, "1", plant, "T", {}},
    };
    for (const Step& s : steps) {
        prompts.p.clear();
        dlg.setResult(-1);
        dlg.edrlink->setText(s.rlink);
        dlg.edrid->setText(s.rid);
        dlg.edplink->setText(s.plink);
        dlg.edpname->setText(s.pname);
        dlg.btOK->click();
        EXPECT_EQ(prompts.p.messages, s.said);
        EXPECT_EQ(dlg.result(), s.said.isEmpty() ? int(QDialog::Accepted) : -1) << s.said.join(";").toStdString();
    }
    dlg.btcancel->click();
    EXPECT_TRUE(dlg.edrlink->text().isEmpty());
}

// The command: Cancel says that no link was supplied and attaches nothing; OK with the
// sample files shows the report.
TEST_F(ModelSourceDetail, CommandCancelAndOk) {
    qvtest::PromptScope prompts;
    {
        qvtest::ModalDriver driver;
        driver.then([](QWidget* w) { w->findChild<QPushButton*>("btcancel")->click(); });
        EXPECT_FALSE(qv::RunModelSourceDetail(*rb, *snap, state));
    }
    EXPECT_EQ(prompts.p.messages, QStringList({"You have not supplied a valid database link!"}));
    EXPECT_EQ(attached(), 0);
    prompts.p.clear();
    qvtest::ModalDriver driver;
    driver.then([this](QWidget* w) {
        w->findChild<QLineEdit*>("edrlink")->setText(model);
        w->findChild<QLineEdit*>("edrid")->setText("1");
        w->findChild<QLineEdit*>("edplink")->setText(plant);
        w->findChild<QLineEdit*>("edpname")->setText("TALLGRASS");
        w->findChild<QPushButton*>("btOK")->click();
    });
    driver.then([](QWidget* w) { w->close(); });  // the preview
    EXPECT_TRUE(qv::RunModelSourceDetail(*rb, *snap, state));
    EXPECT_EQ(prompts.p.messages, QStringList());
    EXPECT_TRUE(QFile::exists(tmp.path() + "/modsrcdet.fr3"));
}

}  // namespace
