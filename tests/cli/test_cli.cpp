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
#include "reports/modelsourcedetail.h"

namespace {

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

TEST_F(CliTest, BadArgumentsExitTwoWithTheUsage) {
    const QStringList common = {"--runbase", "demo", "--period", "2023-06"};
    const QList<QStringList> cases = {
        {},
        {"frobnicate"},
        QStringList{"calc", "--bogus"} + common,
        QStringList{"calc", "--scenario", "0", "--runbase", "demo", "--period", "2023-13"},
        QStringList{"calc", "--scenario", "0", "--runbase", "demo", "--period", "June"},
        QStringList{"calc", "--scenario", "x"} + common,
        QStringList{"calc"} + common,
        QStringList{"calc", "--scenario", "0", "--streams", "5-2"} + common,
        QStringList{"calc", "--scenario", "0", "--period", "2023-06"},
        QStringList{"calc", "--scenario", "0", "--runbase", "../demo", "--period", "2023-06"},
        QStringList{"aggregate", "--scenario", "0", "--mode", "monthly"} + common,
        QStringList{"aggregate", "--scenario", "0", "--mode", "permit", "--pdf", "x.pdf"} + common,
        QStringList{"check", "--runbase"},
        QStringList{"report", "nosuch", "--scenario", "0", "--txt", "x.txt"} + common,
        QStringList{"report", "source_detail", "--scenario", "0"} + common,
        QStringList{"report", "source_detail", "--scenario", "0", "--txt", "a", "--pdf", "b"} + common,
        QStringList{"report", "modsrcdet", "--scenario", "0", "--txt", "x.txt"} + common,
    };
    for (const QStringList& args : cases) {
        const Result r = run(args, false);
        EXPECT_EQ(r.code, 2) << args.join(' ').toStdString() << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("Usage: quorvane-cli")) << args.join(' ').toStdString();
    }
    EXPECT_FALSE(QFile::exists(tmp.filePath("x.txt")));
}

TEST_F(CliTest, WorkFailuresExitOneWithTheMessage) {
    Result r = run({"check", "--runbase", "nosuch", "--period", "2023-06"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("is not in the Database directory")) << r.err.toStdString();

    // The period must end a period of the facility's interval: quarterly ends in 3, 6, 9, 12.
    {
        auto db = open();
        ASSERT_TRUE(db->exec("update plant set period = 3"));
    }
    r = run({"calc", "--runbase", "demo", "--period", "2023-05", "--scenario", "0"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("Incorrect Date Requested")) << r.err.toStdString();
    r = run({"check", "--runbase", "demo", "--period", "2023-06"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString() << r.out.toStdString();
}

TEST_F(CliTest, CheckListsStreamsWithoutRatesAndCalcFillsThem) {
    {
        auto db = open();
        ASSERT_TRUE(db->exec("delete from premhist where period = '2023-06-30'"));
    }
    Result r = run({"check", "--runbase", "demo", "--period", "2023-06"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.out.contains("stream 1 ")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("no rate for 2023-06-30"));

    r = run({"calc", "--runbase", "demo", "--period", "2023-06", "--scenario", "0", "--streams", "1,2-3"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("3 rates stored")) << r.out.toStdString();
    r = run({"check", "--runbase", "demo", "--period", "2023-06"});
    EXPECT_EQ(r.code, 1);
    EXPECT_FALSE(r.out.contains("stream 3 "));
    EXPECT_TRUE(r.out.contains("stream 4 "));

    r = run({"calc", "--runbase", "demo", "--period", "2023-06", "--scenario", "0"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    r = run({"check", "--runbase", "demo", "--period", "2023-06"});
    EXPECT_EQ(r.code, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
}

TEST_F(CliTest, CalcStopsAtTheFirstFailure) {
    {
        auto db = open();
        ASSERT_TRUE(db->exec("update prochist set proced = 'x = = 1' where detrecord = 2"));
    }
    Result r = run({"calc", "--runbase", "demo", "--period", "2023-06", "--scenario", "0"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("Procedure is improperly formulated at stream:2")) << r.err.toStdString();

    // A stream outside the scenario is refused before anything runs.
    r = run({"calc", "--runbase", "demo", "--period", "2023-06", "--scenario", "0", "--streams", "99999"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("Stream 99999 is not a stream of scenario 0")) << r.err.toStdString();
}

TEST_F(CliTest, AggregateWritesTheExportAndTransfers) {
    const QString file = tmp.filePath("out/emiss.csv");
    ASSERT_TRUE(QDir().mkpath(tmp.filePath("out")));
    const QStringList args = {"aggregate", "--runbase", "demo", "--period", "2023-06", "--scenario", "0",
                              "--mode", "period", "--csv", "out/emiss.csv", "--transfer"};
    Result r = run(args);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString text = readFile(file);
    EXPECT_TRUE(text.startsWith("SPECIES_ID,CAS,EMISSION PT,EMISSION TYPE,EMISSION RATE (g/s)\r\n"));
    const int rows = int(text.count("\r\n")) - 1;
    EXPECT_GT(rows, 10);
    {
        auto db = open();
        qv::sql::Rows n;
        ASSERT_TRUE(db->query("select count(*) from scenemiss where emtype = 'period' and scenario_id = 0", {}, n)) << db->lastError().toStdString();
        EXPECT_EQ(n.rows.value(0).value(0).toInt(), rows);
    }

    // An existing file is replaced only with --replace; without it the question is the message.
    QFile::resize(file, 3);
    r = run(QStringList{"aggregate", "--runbase", "demo", "--period", "2023-06", "--scenario", "0", "--mode",
                        "permit", "--csv", "out/emiss.csv"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("already exists")) << r.err.toStdString();
    EXPECT_EQ(QFileInfo(file).size(), 3);
    r = run(QStringList{"aggregate", "--runbase", "demo", "--period", "2023-06", "--scenario", "0", "--mode",
                        "permit", "--csv", "out/emiss.csv", "--replace"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_GT(QFileInfo(file).size(), 3);
}

TEST_F(CliTest, ReportsExportThroughTheTemplates) {
    struct Case {
        const char* name;
        const char* option;
        const char* file;
        QByteArray startsWith;
    };
    const Case cases[] = {
        {"source_detail", "--txt", "sd.txt", ""},
        {"source_detail", "--pdf", "sd.pdf", "%PDF"},
        {"source_detail", "--xlsx", "sd.xlsx", "PK"},
        {"emission_summary", "--csv", "es.csv", ""},
        {"process_emissions", "--txt", "pe.txt", ""},
        {"variables", "--txt", "va.txt", ""},
    };
    for (const Case& c : cases) {
        const Result r = run({"report", c.name, "--runbase", "demo", "--period", "2023-06", "--scenario", "0",
                              c.option, c.file});
        EXPECT_EQ(r.code, 0) << c.name << " " << r.err.toStdString();
        QFile f(tmp.filePath(c.file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.file;
        const QByteArray bytes = f.readAll();
        EXPECT_GT(bytes.size(), 100) << c.file;
        EXPECT_TRUE(bytes.startsWith(c.startsWith)) << c.file;
    }
    EXPECT_TRUE(readFile(tmp.filePath("sd.txt")).contains("Source Emissions"));
    EXPECT_TRUE(readFile(tmp.filePath("sd.txt")).contains("DRYER1"));

    // The model source detail with its model link.
    QString err;
    ASSERT_TRUE(qv::WriteSampleModelDatabases(tmp.filePath("model.s3db"), tmp.filePath("plant.s3db"), &err))
        << err.toStdString();
    const Result r = run({"report", "modsrcdet", "--runbase", "demo", "--period", "2023-06", "--scenario", "0",
                          "--model-db", "model.s3db", "--run", "1", "--plant-db", "plant.s3db", "--plant",
                          "TALLGRASS", "--txt", "m.txt"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(readFile(tmp.filePath("m.txt")).contains("Modeling Source Summary"));
}

// A small model run by hand: a point fed by half the boiler stack and all of the dryer
// vent, a volume fed by nothing, an area fed by the thermal oxidiser stack. Carbon
// monoxide at the permitted level in June 2023: boiler stack 0.108751378 + 0.052906076,
// dryer vent 0.052919110, oxidiser stack 0.018387121 g/s, so the point emits
// 0.5 * 0.161657454 + 0.052919110 = 0.133747837 g/s and the 20 m x 10 m area
// 0.018387121 / 200 = 9.19356E-05 g/s/m2.
class AermodTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        makeModel();
    }
    void makeModel() {
        model = tmp.filePath("model.s3db");
        plant = tmp.filePath("plant.s3db");
        QFile::remove(model);
        QFile::remove(plant);
        qv::sql::Connection m;
        ASSERT_TRUE(m.open(model));
        ASSERT_TRUE(m.exec("create table source (srcid varchar(12), srctp varchar(8), runid char(5), xs, ys, zs, ht, "
                           "stdia, sttemp, stvel, syinit, szinit, xlen, ylen, rotation, pitvol, radius, nverts)"));
        ASSERT_TRUE(m.exec("insert into source values "
                           "('STK','POINT','    7',10,20,1,30,1.5,100,10,0,0,0,0,0,0,0,0),"
                           "('VOL','VOLUME','    7',0,0,0,4,0,0,0,2.5,1.2,0,0,0,0,0,0),"
                           "('AR','AREA','    7',-5.5,7.25,2,5,0,0,0,0,0,20,10,15,0,0,0),"
                           "('OTHER','POINT','    8',0,0,0,1,1,1,1,0,0,0,0,0,0,0,0)"));
        qv::sql::Connection p;
        ASSERT_TRUE(p.open(plant));
        ASSERT_TRUE(p.exec("create table inv_map (plant_id, srcid, recmedid, fraction)"));
        ASSERT_TRUE(p.exec("insert into inv_map values ('SMALL','STK','STBLR',0.5),('SMALL','STK','DRYVNT',1),"
                           "('SMALL','AR','STTO',1),('OTHERPLANT','VOL','STBLR',1)"));
    }
    QStringList args(const QString& out) {
        return {"aermod", "--runbase", "demo", "--period", "2023-06", "--model-db", model, "--run", "7",
                "--plant-db", plant, "--plant", "SMALL", "--species", "Carbon monoxide", "--out", out};
    }
    QString model, plant;
};

TEST_F(AermodTest, SourceRecordsMatchTheHandMadeFile) {
    const Result r = run(args("so.inp"));
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString text = readFile(tmp.filePath("so.inp"));
    const qsizetype start = text.indexOf("SO STARTING");
    ASSERT_GE(start, 0) << text.toStdString();
    EXPECT_EQ(text.mid(start), readFile(QStringLiteral(QV_SOURCE_DIR "/tests/cli/data/aermod_small.inp")));
    const QString header = text.left(start);
    for (const QString& line : header.split('\n', Qt::SkipEmptyParts)) EXPECT_TRUE(line.startsWith("**")) << line.toStdString();
    EXPECT_TRUE(header.contains("Mode: permit, scenario: 0, period ending 2023-06-30"));
    EXPECT_TRUE(header.contains("Species: Carbon monoxide (CAS 630-08-0)"));
    EXPECT_TRUE(header.contains("without emissions of the species (rate 0): VOL\n"));

    // By CAS number and in another mode: the same sources, other rates.
    QStringList byCas = args("so2.inp");
    byCas.replace(byCas.indexOf("--species"), "--cas");
    byCas.replace(byCas.indexOf("Carbon monoxide"), "630-08-0");
    byCas << "--mode" << "period";
    EXPECT_EQ(run(byCas).code, 0);
    const QString period = readFile(tmp.filePath("so2.inp"));
    EXPECT_TRUE(period.contains("Mode: period"));
    EXPECT_NE(period.mid(period.indexOf("SO STARTING")), text.mid(start));
}

TEST_F(AermodTest, SourcesTheModelCannotReadAreRefused) {
    struct Case {
        const char* sql;
        const char* message;
    };
    const Case cases[] = {
        {"update source set srcid = 'ABCDEFGHIJKLM' where srcid = 'VOL'", "ABCDEFGHIJKLM is longer than the 12"},
        {"update source set srctp = 'OPENPIT' where srcid = 'VOL'", "VOL is of type OPENPIT"},
        {"update source set xlen = 0 where srcid = 'AR'", "area source AR has no side length"},
    };
    for (const Case& c : cases) {
        makeModel();
        {
            qv::sql::Connection m;
            ASSERT_TRUE(m.open(model, false));
            ASSERT_TRUE(m.exec(c.sql));
        }
        const Result r = run(args("refused.inp"));
        EXPECT_EQ(r.code, 1) << c.sql;
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(tmp.filePath("refused.inp")));
    }
    Result r = run({"aermod", "--runbase", "demo", "--period", "2023-06", "--model-db", model, "--run", "7",
                    "--plant-db", plant, "--plant", "SMALL", "--out", "x.inp"});
    EXPECT_EQ(r.code, 2);
    r = run({"aermod", "--runbase", "demo", "--period", "2023-06", "--model-db", model, "--run", "99", "--plant-db",
             plant, "--plant", "SMALL", "--cas", "630-08-0", "--out", "x.inp"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("has no sources")) << r.err.toStdString();
}

}  // namespace
