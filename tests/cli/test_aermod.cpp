// quorvane-cli aermod driven as a process: the records against hand-made expectations and
// the inventory's own per-point aggregate, every refusal with its message, and the
// dispersion model itself reading what is written.

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cmath>

#include "aermod_harness.h"
#include "cli_fixture.h"
#include "platform/csv/csv.h"
#include "platform/sql/connection.h"
#include "reports/modelsourcedetail.h"

namespace {

using qvtest::Result;

// SRCPARAM rates and EMISFACT factors by source ID.
QMap<QString, double> Rates(const QString& text) {
    // Splits each SO SRCPARAM line on runs of blanks, so f[2] is the source ID and f[3] is the
    // first number after it, the emission rate; the remaining parameters are ignored. For example,
    // "SO SRCPARAM PAINTRF 9.57031E-04 ..." yields PAINTRF -> 9.57031E-04. A repeated ID keeps the
    // last line's rate.
    QMap<QString, double> out;
    for (const QString& line : text.split('\n'))
        if (line.startsWith("SO SRCPARAM")) {
            const QStringList f = line.split(' ', Qt::SkipEmptyParts);
            out.insert(f[2], f[3].toDouble());
        }
    return out;
}
// Reads every field from index 4 on as a factor, skipping the field after the ID (f[3]).
QMap<QString, QList<double>> Factors(const QString& text) {
    QMap<QString, QList<double>> out;
    for (const QString& line : text.split('\n'))
        if (line.startsWith("SO EMISFACT")) {
            const QStringList f = line.split(' ', Qt::SkipEmptyParts);
            QList<double> v;
            for (int i = 4; i < f.size(); ++i) v << f[i].toDouble();
            // QMap::insert replaces, so if a source's factors spread over several EMISFACT lines
            // only the last line's values remain. The monthly test's count of 12 depends on this.
            out.insert(f[2], v);
        }
    return out;
}

// Returns every record, header row included; callers that want only data start at index 1 or match
// on column values. A read failure is only an EXPECT, so the test goes on and its size checks fail
// instead.
QList<QStringList> ReadCsv(const QString& path) {
    qv::csv::Table table;
    QString err;
    EXPECT_TRUE(qv::csv::readFile(path, &table, &err)) << err.toStdString();
    QList<QStringList> rows;
    for (const qv::csv::Record& r : table.records) rows << r.fields;
    return rows;
}

::testing::AssertionResult NearRelative(double a, double b, double rel = 1e-5) {
    // Scales the tolerance by the larger magnitude and adds 1e-15, so two zeros pass. For example,
    // 1.0 against 1.000005 at rel 1e-5 gives a difference of 5e-6, which is at most 1.000005e-5,
    // so it passes.
    if (std::fabs(a - b) <= rel * std::max(std::fabs(a), std::fabs(b)) + 1e-15) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " vs " << b;
}

// A small model run by hand: a point fed by half the boiler stack and all of the dryer
// vent, a volume fed by nothing, an area fed by the thermal oxidiser stack. Carbon
// monoxide at the permitted level in June 2023: boiler stack 0.108751378 + 0.052906076,
// dryer vent 0.052919110, oxidiser stack 0.018387121 g/s, so the point emits
// 0.5 * 0.161657454 + 0.052919110 = 0.133747837 g/s and the 20 m x 10 m area
// 0.018387121 / 200 = 9.19356E-05 g/s/m2.
class AermodTest : public qvtest::CliTest {
protected:
    // The base SetUp must run first, since it creates the temporary folder's database directory
    // and demo runbase that every command uses.
    void SetUp() override {
        CliTest::SetUp();
        makeModel();
    }
    // Removes both files first, so each call starts from fresh tables. The refusal test calls this
    // per case so that one case's update never carries into the next.
    void makeModel() {
        model = tmp.filePath("model.s3db");
        plant = tmp.filePath("plant.s3db");
        QFile::remove(model);
        QFile::remove(plant);
        qv::sql::Connection m;
        ASSERT_TRUE(m.open(model));
        ASSERT_TRUE(m.exec("create table source (srcid varchar(12), srctp varchar(8), runid char(5), xs, ys, zs, ht, "
                           "stdia, sttemp, stvel, syinit, szinit, xlen, ylen, rotation, pitvol, radius, nverts)"));
        // The run IDs are stored space-padded to five characters while the command asks for --run
        // 7. OTHER belongs to run 8 and must stay out of the output. AR's 20 x 10 sides give the
        // 200 m2 area that its per-square-metre rate is divided by.
        ASSERT_TRUE(m.exec("insert into source values "
                           "('STK','POINT','    7',10,20,1,30,1.5,100,10,0,0,0,0,0,0,0,0),"
                           "('VOL','VOLUME','    7',0,0,0,4,0,0,0,2.5,1.2,0,0,0,0,0,0),"
                           "('AR','AREA','    7',-5.5,7.25,2,5,0,0,0,0,0,20,10,15,0,0,0),"
                           "('OTHER','POINT','    8',0,0,0,1,1,1,1,0,0,0,0,0,0,0,0)"));
        qv::sql::Connection p;
        ASSERT_TRUE(p.open(plant));
        // STK is fed 0.5 of STBLR plus all of DRYVNT, and AR all of STTO. VOL is mapped only under
        // OTHERPLANT, so for SMALL it gets no point and is listed with rate 0.
        ASSERT_TRUE(p.exec("create table inv_map (plant_id, srcid, recmedid, fraction)"));
        ASSERT_TRUE(p.exec("insert into inv_map values ('SMALL','STK','STBLR',0.5),('SMALL','STK','DRYVNT',1),"
                           "('SMALL','AR','STTO',1),('OTHERPLANT','VOL','STBLR',1)"));
    }
    // Builds the full request for run 7 of plant SMALL. Callers append options, or replace an
    // option's value in place by its index.
    QStringList args(const QString& out) {
        return {"aermod", "--runbase", "demo", "--period", "2023-06", "--model-db", model, "--run", "7",
                "--plant-db", plant, "--plant", "SMALL", "--species", "Carbon monoxide", "--out", out};
    }
    // The demo's sample model run and plant mapping.
    QStringList sampleArgs() {
        // Writes the demo's sample model and mapping databases into the temporary folder. No
        // species or output is set, so each caller appends its own.
        QString err;
        EXPECT_TRUE(qv::WriteSampleModelDatabases(tmp.filePath("runs.s3db"), tmp.filePath("map.s3db"), &err));
        return {"aermod", "--runbase", "demo", "--period", "2023-06", "--model-db", tmp.filePath("runs.s3db"),
                "--run", "1", "--plant-db", tmp.filePath("map.s3db"), "--plant", "TALLGRASS"};
    }
    QString model, plant;
};

TEST_F(AermodTest, SourceRecordsMatchTheHandMadeFile) {
    const Result r = run(args("so.inp"));
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString text = readFile(tmp.filePath("so.inp"));
    // Only the part from SO STARTING on is compared with the stored file; the header before it is
    // checked line by line below.
    const qsizetype start = text.indexOf("SO STARTING");
    ASSERT_GE(start, 0) << text.toStdString();
    EXPECT_EQ(text.mid(start), readFile(QStringLiteral(QV_SOURCE_DIR "/tests/cli/data/aermod_small.inp")));
    const QString header = text.left(start);
    // Every header line must be a ** comment, which the model reads as a comment.
    for (const QString& line : header.split('\n', Qt::SkipEmptyParts)) EXPECT_TRUE(line.startsWith("**")) << line.toStdString();
    EXPECT_TRUE(header.contains("Mode: permit, scenario: 0, period ending 2023-06-30"));
    EXPECT_TRUE(header.contains("Species: Carbon monoxide (CAS 630-08-0)"));
    EXPECT_TRUE(header.contains("without emissions of the species (rate 0): VOL\n"));
    // The whole text, header included, is handed to the model.
    const qvtest::AermodResult model = qvtest::RunAermod(tmp.filePath("model_small"), text, false);
    EXPECT_TRUE(model.success) << model.errors.toStdString();

    // By CAS number and in another mode: the same sources, other rates.
    QStringList byCas = args("so2.inp");
    // Swaps the option name and its value in place, keeping positions, so the same species is
    // chosen by CAS number.
    byCas.replace(byCas.indexOf("--species"), "--cas");
    byCas.replace(byCas.indexOf("Carbon monoxide"), "630-08-0");
    byCas << "--mode" << "period";
    EXPECT_EQ(run(byCas).code, 0);
    // a scenario that does not exist would feed no source
    const Result none = run(args("so9.inp") << "--scenario" << "9");
    EXPECT_EQ(none.code, 1);
    EXPECT_TRUE(none.err.contains("Scenario 9 does not exist.")) << none.err.toStdString();
    // A refused request must leave no output file behind.
    EXPECT_FALSE(QFile::exists(tmp.filePath("so9.inp")));
    const QString period = readFile(tmp.filePath("so2.inp"));
    EXPECT_TRUE(period.contains("Mode: period"));
    // Period mode keeps the same sources but must change at least some record from SO STARTING on.
    EXPECT_NE(period.mid(period.indexOf("SO STARTING")), text.mid(start));
}

// Each model source gets, per mapped point, that point's own aggregate times the fraction:
// a source with a stack and a fugitive point feeds two model sources, a baghouse is split
// 0.6/0.4, two tank vents feed one volume. The expectation comes from the aggregate's
// export, row by row.
TEST_F(AermodTest, EachModelSourceGetsItsOwnPointsEmission) {
    const QStringList base = sampleArgs();
    // Permit mode and scenario 0 match what the aermod command uses when none is given, as the
    // first test's header check shows.
    Result r = run({"aggregate", "--runbase", "demo", "--period", "2023-06", "--scenario", "0", "--mode", "permit",
                    "--csv", "agg.csv"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QList<QStringList> table = ReadCsv(tmp.filePath("agg.csv"));
    ASSERT_GT(table.size(), 10);
    // Sums column 4 over every row whose column 0 is the species and column 2 the emission point,
    // since one point can span several rows. QStringList::value yields an empty string for short
    // rows, so they never match.
    auto point = [&](const QString& species, const QString& recmedid) {
        double sum = 0;
        for (const QStringList& row : table)
            if (row.value(0) == species && row.value(2) == recmedid) sum += row.value(4).trimmed().toDouble();
        return sum;
    };
    struct Feed {
        const char* source;
        QList<std::pair<const char*, double>> points;
        // An area source's SRCPARAM rate is per square metre, so PAINTRF's expected g/s is divided
        // by its 200 m2.
        double area;  // m2 for area sources, else 1
    };
    const QList<Feed> feeds = {
        {"BLR1", {{"STBLR", 1}}, 1},          {"TOX1", {{"STTO", 1}}, 1},
        {"PAINTRF", {{"FUGPNT", 1}}, 200},    {"RCVBH_N", {{"BHRCV", 0.6}}, 1},
        {"RCVBH_S", {{"BHRCV", 0.4}}, 1},     {"RCVSHED", {{"FUGRCV", 1}}, 1},
        {"TANKS", {{"VTK1", 1}, {"VTK2", 1}}, 1}, {"DRYER", {{"DRYVNT", 1}}, 1},
    };
    for (const char* species : {"Volatile Organic Compounds", "PM - Total Particulate Matter"}) {
        // The copy leaves base unchanged. --replace is needed because pp.inp already exists from
        // the first species' run.
        r = run(QStringList(base) << "--species" << species << "--out" << "pp.inp" << "--replace");
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const QString text = readFile(tmp.filePath("pp.inp"));
        const QMap<QString, double> rates = Rates(text);
        for (const Feed& f : feeds) {
            double expected = 0;
            for (const auto& [p, fraction] : f.points) expected += point(species, p) * fraction;
            // The expected rate is the sum over the source's mapped points of aggregate times
            // fraction. For example, RCVBH_N gets 0.6 and RCVBH_S 0.4 of BHRCV, and TANKS gets
            // VTK1 plus VTK2.
            EXPECT_TRUE(NearRelative(rates.value(f.source), expected / f.area)) << species << " " << f.source;
        }
        // species[0] is the first letter, V or P, so the two species run the model in separate
        // folders.
        const qvtest::AermodResult model = qvtest::RunAermod(tmp.filePath(QString("model_") + species[0]), text, false);
        EXPECT_TRUE(model.success) << model.errors.toStdString();
    }
    // The figures seen wrong before: the paint booth's stack and fugitive point.
    r = run(QStringList(base) << "--species" << "Volatile Organic Compounds" << "--out" << "voc.inp");
    const QString voc = readFile(tmp.filePath("voc.inp"));
    // Matching whole lines, trailing newline included, fixes both the values and the column widths
    // of the records.
    EXPECT_TRUE(voc.contains("SO SRCPARAM PAINTRF      9.57031E-04       7.500      20.000      10.000       0.000       0.000\n"));
    EXPECT_TRUE(voc.contains("SO SRCPARAM TOX1         2.03273E-01      12.000      583.15       9.200       0.760\n"));
    // pp.inp holds the last species of the loop, particulate matter.
    EXPECT_GT(Rates(readFile(tmp.filePath("pp.inp"))).value("RCVSHED"), 0);
}

// Every value the model cannot read is refused with a message naming the source and the
// field, exit 1 and no file.
TEST_F(AermodTest, SourcesTheModelCannotReadAreRefused) {
    struct Case {
        const char* modelSql;
        const char* plantSql;
        const char* message;
    };
    // Each case changes one database; an empty string leaves that database untouched.
    const Case cases[] = {
        {"update source set srcid = 'ABCDEFGHIJKLM' where srcid = 'VOL'", "", "ABCDEFGHIJKLM is longer than the 12"},
        {"update source set srctp = 'OPENPIT' where srcid = 'VOL'", "", "VOL is of type OPENPIT"},
        {"update source set srcid = 'V 1' where srcid = 'VOL'", "", "The source ID 'V 1' holds a blank"},
        {"update source set srcid = '' where srcid = 'VOL'", "", "has an empty ID"},
        {"update source set srcid = 'stk' where srcid = 'VOL'", "", "STK and stk differ only in letter case"},
        {"update source set xlen = 0 where srcid = 'AR'", "", "Source AR (AREA): the side length (xlen) 0 is not above 0."},
        {"update source set ylen = -1 where srcid = 'AR'", "", "Source AR (AREA): the second side length (ylen) -1 is below 0."},
        {"update source set rotation = 400 where srcid = 'AR'", "", "the rotation angle (rotation) 400 is outside -360 to 360"},
        {"update source set szinit = -2 where srcid = 'AR'", "", "Source AR (AREA): the initial vertical dimension (szinit) -2"},
        {"update source set sttemp = NULL where srcid = 'STK'", "", "Source STK (POINT): the exit temperature (sttemp) is missing."},
        {"update source set sttemp = -280 where srcid = 'STK'", "", "the exit temperature (sttemp) -280 is not above -273.15"},
        {"update source set stdia = NULL where srcid = 'STK'", "", "Source STK (POINT): the stack diameter (stdia) is missing."},
        {"update source set stvel = -1 where srcid = 'STK'", "", "the exit velocity (stvel) -1 is below 0"},
        {"update source set ht = 'tall' where srcid = 'STK'", "", "Source STK (POINT): the release height (ht) 'tall' is not a number."},
        {"update source set ht = -5 where srcid = 'STK'", "", "Source STK (POINT): the release height (ht) -5 is below 0."},
        {"update source set xs = NULL where srcid = 'STK'", "", "Source STK (POINT): the X coordinate (xs) is missing."},
        {"update source set syinit = 0 where srcid = 'VOL'", "", "Source VOL (VOLUME): the initial lateral dimension (syinit) 0"},
        {"update source set szinit = NULL where srcid = 'VOL'", "", "Source VOL (VOLUME): the initial vertical dimension (szinit) is missing."},
        {"", "update inv_map set fraction = -0.5 where srcid = 'AR'", "model source AR and emission point STTO has the fraction -0.5"},
        {"", "update inv_map set fraction = 1.5 where srcid = 'AR'", "has the fraction 1.5: the fraction must be a number from 0 to 1"},
        {"", "update inv_map set fraction = 'half' where srcid = 'AR'", "has the fraction 'half'"},
        {"", "update inv_map set fraction = NULL where srcid = 'AR'", "has no fraction"},
        {"", "update inv_map set plant_id = 'ELSEWHERE'", "has no inv_map rows of plant \"SMALL\" for the sources of run 7"},
    };
    for (const Case& c : cases) {
        makeModel();
        // Tests the first character, so only a non-empty statement is run.
        if (*c.modelSql) {
            qv::sql::Connection m;
            ASSERT_TRUE(m.open(model, false));
            ASSERT_TRUE(m.exec(c.modelSql));
        }
        if (*c.plantSql) {
            qv::sql::Connection p;
            ASSERT_TRUE(p.open(plant, false));
            ASSERT_TRUE(p.exec(c.plantSql));
        }
        const Result r = run(args("refused.inp"));
        EXPECT_EQ(r.code, 1) << c.message;
        // The message is matched as a substring of standard error, so a case need hold only its
        // distinctive part.
        EXPECT_TRUE(r.err.contains(c.message)) << c.message << "\n" << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(tmp.filePath("refused.inp")));
    }
    // Restores clean databases after the last case's change, for the request refusals below.
    makeModel();
    // Refusals of the request: a scenario that does not exist, a period without figures,
    // a species that reaches no source, unreadable files named.
    QFile text(tmp.filePath("notadb.s3db"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x' are not an SQLite database, so opening the file as either database must
    // fail.
    text.write(QByteArray(4096, 'x'));
    text.close();
    const struct {
        QStringList change;  // option, value
        const char* message;
    } requests[] = {
        {{"--scenario", "9"}, "Scenario 9 does not exist."},
        {{"--period", "2030-06"}, "There are no emissions for mode permit, scenario 0, period ending 2030-06-30"},
        {{"--species", "2,2,4-Trimethylpentane"}, "The species 2,2,4-Trimethylpentane reaches no source of model run 7"},
        {{"--plant-db", tmp.filePath("notadb.s3db")}, "The plant database " },
        {{"--model-db", tmp.filePath("notadb.s3db")}, "The model database "},
        {{"--run", "99"}, "has no sources"},
    };
    for (const auto& req : requests) {
        QStringList a = args("refused.inp");
        // Replaces the value of an option already in args, such as --period. An option that is
        // absent, such as --scenario, is appended with its value.
        const int at = int(a.indexOf(req.change[0]));
        if (at >= 0)
            a[at + 1] = req.change[1];
        else
            a << req.change;
        const Result r = run(a);
        EXPECT_EQ(r.code, 1) << req.message;
        EXPECT_TRUE(r.err.contains(req.message)) << req.message << "\n" << r.err.toStdString();
        // For the two database options, the message must also name the file that could not be
        // read.
        if (req.change[0].endsWith("-db")) {
            EXPECT_TRUE(r.err.contains("notadb.s3db")) << r.err.toStdString();
        }
        EXPECT_FALSE(QFile::exists(tmp.filePath("refused.inp")));
    }
    // Wrong combinations of options are usage errors.
    const QList<QStringList> usage = {
        QStringList(args("x.inp")) << "--monthly" << "--mode" << "period",
        QStringList(args("x.inp")) << "--groups" << "unit",
        QStringList(args("x.inp")) << "--all-species",
        {"aermod", "--runbase", "demo", "--period", "2023-06", "--model-db", model, "--run", "7", "--plant-db", plant,
         "--plant", "SMALL", "--out", "x.inp"},
    };
    for (const QStringList& a : usage) EXPECT_EQ(run(a).code, 2) << a.join(' ').toStdString();
}

// All species at once, monthly, in include form, with source groups: one file per species
// with an index; the factors of every source with a rate add up to 12, each month's rate
// is that period's per-point aggregate; the model reads the files through SO INCLUDED.
TEST_F(AermodTest, AllSpeciesMonthlyIncludeFormWithGroups) {
    const QStringList base = sampleArgs();
    // With several output files, --out-dir names the folder that gets one file per species and the
    // index.
    Result r = run(QStringList(base) << "--all-species" << "--monthly" << "--include-form" << "--groups"
                                     << "department" << "--out-dir" << "so");
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QList<QStringList> index = ReadCsv(tmp.filePath("so/so_index.csv"));
    ASSERT_GT(index.size(), 10);
    EXPECT_EQ(index[0], QStringList({"SPECIES_ID", "CAS", "FILE", "TOTAL (g/s)"}));
    QString pm;
    // Starts at 1 to skip the header row checked above.
    for (int i = 1; i < index.size(); ++i) {
        const QStringList& row = index[i];
        const QString text = readFile(tmp.filePath("so/" + row[2]));
        ASSERT_FALSE(text.isEmpty()) << row[2].toStdString();
        // Derives the expected file name from the CAS column, with every run of characters other
        // than letters, digits, '.' and '-' becoming one '_'. For example, 630-08-0 gives
        // so_630-08-0.inp. The copy keeps the row unchanged.
        EXPECT_EQ(row[2], "so_" + QString(row[1]).replace(QRegularExpression("[^A-Za-z0-9.-]+"), "_") + ".inp");
        // Include form holds the records without the SO STARTING and SO FINISHED lines, so the
        // model reads it through SO INCLUDED.
        EXPECT_FALSE(text.contains("SO STARTING"));
        EXPECT_FALSE(text.contains("SO FINISHED"));
        EXPECT_TRUE(text.contains("SO SRCGROUP ALL\n"));
        const QMap<QString, double> rates = Rates(text);
        const QMap<QString, QList<double>> factors = Factors(text);
        double total = 0;
        for (auto it = rates.cbegin(); it != rates.cend(); ++it) {
            // Turns PAINTRF's per-square-metre rate back into g/s with its 200 m2, so the total is
            // comparable to the index's g/s column.
            total += it.key() == "PAINTRF" ? it.value() * 200 : it.value();
            // A source with rate 0 must get no EMISFACT line.
            if (it.value() == 0) {
                EXPECT_FALSE(factors.contains(it.key())) << row[2].toStdString() << " " << it.key().toStdString();
                continue;
            }
            ASSERT_EQ(factors.value(it.key()).size(), 12) << row[2].toStdString() << " " << it.key().toStdString();
            double sum = 0;
            for (double f : factors.value(it.key())) sum += f;
            // The twelve monthly factors must average 1, so their sum is 12 within 1e-5.
            EXPECT_NEAR(sum, 12, 1e-5) << row[2].toStdString() << " " << it.key().toStdString();
        }
        EXPECT_TRUE(NearRelative(row[3].toDouble(), total, 1e-4)) << row[2].toStdString();
        if (row[0].startsWith("PM - ")) pm = text;
    }
    ASSERT_FALSE(pm.isEmpty());
    EXPECT_TRUE(pm.contains(QRegularExpression("\\*\\* Source group \\w+: the sources fed most by department ")));

    // June's rate of a source is June's per-point aggregate at its production.
    r = run({"aggregate", "--runbase", "demo", "--period", "2023-06", "--scenario", "0", "--mode", "period", "--csv",
             "june.csv"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    double blr = 0;
    for (const QStringList& row : ReadCsv(tmp.filePath("june.csv")))
        if (row.value(0).startsWith("PM - ") && row.value(2) == "STBLR") blr += row.value(4).trimmed().toDouble();
    ASSERT_GT(blr, 0);
    // Factor index 5 is the sixth month, June, so the annual rate times June's factor must give
    // June's aggregate.
    EXPECT_TRUE(NearRelative(Rates(pm).value("BLR1") * Factors(pm).value("BLR1").value(5), blr, 1e-4));

    // The include-form text is run with only the group ALL; highest1hr is keyed by group name.
    const qvtest::AermodResult model = qvtest::RunAermod(tmp.filePath("model_pm"), pm, true, {"ALL"});
    EXPECT_TRUE(model.success) << model.errors.toStdString();
    EXPECT_GT(model.highest1hr.value("ALL"), 0);
    // The groups the file names are read by the model too.
    QStringList groups;
    // Field 2 of an SO SRCGROUP line is the group name. A group may span several lines, hence the
    // duplicate removal below.
    for (const QString& line : pm.split('\n'))
        if (line.startsWith("SO SRCGROUP ") && !line.startsWith("SO SRCGROUP ALL"))
            groups << line.split(' ', Qt::SkipEmptyParts)[2];
    ASSERT_FALSE(groups.isEmpty());
    groups.removeDuplicates();
    const qvtest::AermodResult grouped = qvtest::RunAermod(tmp.filePath("model_groups"), pm, true, groups);
    EXPECT_TRUE(grouped.success) << grouped.errors.toStdString();
    // With non-negative rates, a group's sources are a subset of ALL, so its highest 1-hour value
    // cannot exceed ALL's. The 1.000001 factor allows for rounding in the printed results.
    for (const QString& g : groups) EXPECT_LE(grouped.highest1hr.value(g), grouped.highest1hr.value("ALL") * 1.000001);
}

}  // namespace
