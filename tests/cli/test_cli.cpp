// The command line driven as a process on the demo runbase in a temporary folder: exit
// codes, the files written and the messages on standard error.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "cli_fixture.h"
#include "platform/sql/connection.h"
#include "reports/modelsourcedetail.h"

namespace {

using qvtest::CliTest;
using qvtest::Result;

// Each list breaks the call in one way: no command, an unknown command or option, month 13, a
// month written as a word, a non-numeric scenario, no --scenario, a descending stream range 5-2,
// no --runbase, a runbase path with "..", an unknown aggregate mode, aggregate given --pdf,
// --runbase with no value, an unknown report, a report with no output file or with two, and
// modsrcdet without the model options the last test passes.
TEST_F(CliTest, BadArgumentsExitTwoWithTheUsage) {
    // common gives the runbase and period, so each case differs from a valid call only in its own
    // point.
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
        // Exit 2 sets usage errors apart from the exit 1 of work that fails; the joined arguments
        // name the case that failed.
        EXPECT_EQ(r.code, 2) << args.join(' ').toStdString() << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("Usage: quorvane-cli")) << args.join(' ').toStdString();
    }
    // Several cases name x.txt as output, and a usage error must stop before any file is created.
    EXPECT_FALSE(QFile::exists(tmp.filePath("x.txt")));
}

TEST_F(CliTest, WorkFailuresExitOneWithTheMessage) {
    // nosuch is a runbase name with no file behind it, so the arguments parse but the work cannot
    // start.
    Result r = run({"check", "--runbase", "nosuch", "--period", "2023-06"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("is not in the Database directory")) << r.err.toStdString();

    // The period must end a period of the facility's interval: quarterly ends in 3, 6, 9, 12.
    {
        // The edit has its own scope, so db is gone before the command-line process reads the
        // file.
        auto db = open();
        ASSERT_TRUE(db->exec("update plant set period = 3"));
    }
    r = run({"calc", "--runbase", "demo", "--period", "2023-05", "--scenario", "0"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("Incorrect Date Requested")) << r.err.toStdString();
    // 2023-06 ends a quarter, so check passes; the failure above came from the month, not from the
    // changed interval.
    r = run({"check", "--runbase", "demo", "--period", "2023-06"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString() << r.out.toStdString();
}

// A scenario no scenario row has is refused, never worked on as an empty selection; a
// report takes scenario 0 unless told.
// --help names every report by its command-line name and its menu entry.
TEST_F(CliTest, HelpListsTheReportsWithTheirMenuEntries) {
    // --help exits 0 and writes to standard output, while a usage error writes to standard error.
    const Result r = run({"--help"}, false);
    EXPECT_EQ(r.code, 0);
    // The last entry has no closing parenthesis, so only the start of the modsrcdet menu entry is
    // matched.
    for (const char* pair : {"source_detail (Source Emissions)", "emission_summary (Chemical Emissions)",
                             "calculation_of_emissions (Calc Report)", "production_data (Production Data)",
                             "emfactors (Emission Factors)", "profiles (Speciation Profiles)",
                             "variables (Variables)", "process_emissions (Period Emissions)",
                             "modsrcdet (Model Source Detail"})
        EXPECT_TRUE(r.out.contains(pair)) << pair;
}

TEST_F(CliTest, AScenarioThatDoesNotExistIsRefused) {
    // The test takes scenario 9 to be absent from the demo runbase.
    const QStringList period = {"--runbase", "demo", "--period", "2023-06", "--scenario", "9"};
    const QList<QStringList> cases = {
        QStringList{"check"} + period,
        QStringList{"calc"} + period,
        QStringList{"aggregate", "--mode", "permit", "--csv", "s9.csv"} + period,
        QStringList{"report", "source_detail", "--txt", "s9.txt"} + period,
    };
    for (const QStringList& args : cases) {
        // All four commands check the scenario, each one before its own work.
        const Result r = run(args);
        EXPECT_EQ(r.code, 1) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains("Scenario 9 does not exist.")) << r.err.toStdString();
    }
    // Refusing the scenario must leave no export or report file behind.
    EXPECT_FALSE(QFile::exists(tmp.filePath("s9.csv")));
    EXPECT_FALSE(QFile::exists(tmp.filePath("s9.txt")));
    // The same report without --scenario succeeds and writes its file, so the refusals above came
    // from the scenario number alone.
    const Result r = run({"report", "source_detail", "--runbase", "demo", "--period", "2023-06", "--txt", "s0.txt"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(QFile::exists(tmp.filePath("s0.txt")));
}

TEST_F(CliTest, CheckListsStreamsWithoutRatesAndCalcFillsThem) {
    {
        auto db = open();
        // With the period-end rate rows gone, check has streams with no rate for 2023-06-30 to
        // list.
        ASSERT_TRUE(db->exec("delete from premhist where period = '2023-06-30'"));
    }
    Result r = run({"check", "--runbase", "demo", "--period", "2023-06"});
    // check lists the gaps on standard output and still exits 1.
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.out.contains("stream 1 ")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("no rate for 2023-06-30"));

    // "1,2-3" mixes a single stream and a range, three streams in all, which gives "3 rates
    // stored".
    r = run({"calc", "--runbase", "demo", "--period", "2023-06", "--scenario", "0", "--streams", "1,2-3"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("3 rates stored")) << r.out.toStdString();
    // Stream 3 now has a rate and stream 4, not in the list, still lacks one, so calc touched only
    // the listed streams.
    r = run({"check", "--runbase", "demo", "--period", "2023-06"});
    EXPECT_EQ(r.code, 1);
    EXPECT_FALSE(r.out.contains("stream 3 "));
    EXPECT_TRUE(r.out.contains("stream 4 "));

    // Without --streams calc covers every stream of scenario 0; after it, check exits 0 and prints
    // nothing.
    r = run({"calc", "--runbase", "demo", "--period", "2023-06", "--scenario", "0"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    r = run({"check", "--runbase", "demo", "--period", "2023-06"});
    EXPECT_EQ(r.code, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
}

// A procedure that reads Activity while its source has no production for the period is
// named by check, and calc stops there with the same words.
TEST_F(CliTest, MissingProductionIsNamed) {
    qlonglong stream = 0;
    QString source;
    {
        auto db = open();
        qv::sql::Rows r;
        // Finds the lowest detrecord whose procedure text contains Activity, with its source's
        // name and srecord.
        ASSERT_TRUE(db->query("select premiss.detrecord, prsource.source, prsource.srecord from premiss join prsource "
                              "using (srecord) join prochist using (detrecord) where instr(prochist.proced, 'Activity') > 0 "
                              "order by premiss.detrecord limit 1", {}, r));
        ASSERT_EQ(r.rows.size(), 1);
        stream = r.rows[0][0].toLongLong();
        source = r.rows[0][1].toString();
        // Deleting that source's production row for the period end leaves the procedure without
        // its Activity.
        ASSERT_TRUE(db->exec("delete from prsrchist where srecord = ? and period = '2023-06-30'", {r.rows[0][2]}));
    }
    Result r = run({"check", "--runbase", "demo", "--period", "2023-06"});
    EXPECT_EQ(r.code, 1);
    // The space after the number keeps stream 1 from matching a line about stream 12.
    EXPECT_TRUE(r.out.contains(QString("stream %1 ").arg(stream))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("no production for source " + source + " in 2023-06 (the procedure uses Activity)"))
        << r.out.toStdString();
    // calc reports the same gap on standard error, with a capital first letter, and exits 1.
    r = run({"calc", "--runbase", "demo", "--period", "2023-06", "--scenario", "0"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("No production for source " + source + " in 2023-06")) << r.err.toStdString();
}

TEST_F(CliTest, CalcStopsAtTheFirstFailure) {
    {
        auto db = open();
        // "x = = 1" cannot be parsed, so stream 2's procedure fails when calc reaches it.
        ASSERT_TRUE(db->exec("update prochist set proced = 'x = = 1' where detrecord = 2"));
    }
    Result r = run({"calc", "--runbase", "demo", "--period", "2023-06", "--scenario", "0"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("Procedure is improperly formulated at stream:2")) << r.err.toStdString();

    // A stream outside the scenario is refused before anything runs.
    r = run({"calc", "--runbase", "demo", "--period", "2023-06", "--scenario", "0", "--streams", "99999"});
    // 99999 is taken as outside scenario 0, and the refusal exits 1 before any stream runs.
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("Stream 99999 is not a stream of scenario 0")) << r.err.toStdString();

    // A rate that cannot be stored: the run goes on, but the command does not succeed.
    {
        auto db = open();
        // A valid procedure lets stream 2 compute, so the failure moves to storing its rate.
        ASSERT_TRUE(db->exec("update prochist set proced = 'EMRATE = 1' where detrecord = 2"));
        // One trigger each for insert and update aborts any premhist write for detrecord 2,
        // whether the row is new or replaces one, with the text 'no room'.
        for (const char* ev : {"insert", "update"})
            ASSERT_TRUE(db->exec(QString("create trigger refuse_%1 before %1 on premhist when new.detrecord = 2 "
                                         "begin select raise(abort, 'no room'); end")
                                     .arg(ev)));
    }
    r = run({"calc", "--runbase", "demo", "--period", "2023-06", "--scenario", "0"});
    EXPECT_EQ(r.code, 1);
    // The SQLite error text is passed through after the fixed prefix, and a count of the failures
    // ends the run.
    EXPECT_TRUE(r.err.contains("Error accessing emhist data: no room")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("1 rate(s) could not be stored.")) << r.err.toStdString();
}

TEST_F(CliTest, AggregateWritesTheExportAndTransfers) {
    const QString file = tmp.filePath("out/emiss.csv");
    // Output paths are relative to the temporary folder, and the out directory must exist before
    // the export is written.
    ASSERT_TRUE(QDir().mkpath(tmp.filePath("out")));
    const QStringList args = {"aggregate", "--runbase", "demo", "--period", "2023-06", "--scenario", "0",
                              "--mode", "period", "--csv", "out/emiss.csv", "--transfer",
                              "--detail-csv", "out/detail.csv"};
    Result r = run(args);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString text = readFile(file);
    // The export uses CRLF line endings and a fixed header.
    EXPECT_TRUE(text.startsWith("SPECIES_ID,CAS,EMISSION PT,EMISSION TYPE,EMISSION RATE (g/s)\r\n"));
    // Rows are the CRLF count less the header, so a header and 12 rows ending in CRLF give 13 - 1
    // = 12.
    const int rows = int(text.count("\r\n")) - 1;
    EXPECT_GT(rows, 10);
    // the same rows with what they are and the source of each
    const QString detail = readFile(tmp.filePath("out/detail.csv"));
    // The detail file opens with three key/value lines and then a header that adds SOURCE in front
    // of the export's columns.
    EXPECT_TRUE(detail.startsWith("PERIOD,2023-06-30\r\nSCENARIO,0\r\nMODE,period\r\n"
                                  "SOURCE,SPECIES_ID,CAS,EMISSION PT,EMISSION TYPE,EMISSION RATE (g/s)\r\n"))
        << detail.left(200).toStdString();
    // Four lines (three key/value lines and the header) are dropped before the detail is compared
    // row for row with the export.
    EXPECT_EQ(int(detail.count("\r\n")) - 4, rows);
    // DRYER1 at the start of a line is a SOURCE value, which the plain export does not carry.
    EXPECT_TRUE(detail.contains("\r\nDRYER1,")) << detail.left(400).toStdString();
    {
        auto db = open();
        qv::sql::Rows n;
        // --transfer stores one scenemiss row of type period for each exported row.
        ASSERT_TRUE(db->query("select count(*) from scenemiss where emtype = 'period' and scenario_id = 0", {}, n)) << db->lastError().toStdString();
        EXPECT_EQ(n.rows.value(0).value(0).toInt(), rows);
    }

    // An existing file is replaced only with --replace; without it the question is the message.
    QFile::resize(file, 3);
    r = run(QStringList{"aggregate", "--runbase", "demo", "--period", "2023-06", "--scenario", "0", "--mode",
                        "permit", "--csv", "out/emiss.csv"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("already exists")) << r.err.toStdString();
    // The refused run left the marked file as it was.
    EXPECT_EQ(QFileInfo(file).size(), 3);
    r = run(QStringList{"aggregate", "--runbase", "demo", "--period", "2023-06", "--scenario", "0", "--mode",
                        "permit", "--csv", "out/emiss.csv", "--replace"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_GT(QFileInfo(file).size(), 3);
}

// A snapshot that cannot be built for the new period ends the run with its message: the
// aggregation never goes on with the copy of an earlier period.
TEST_F(CliTest, AggregateStopsWhenTheSnapshotCannotBeBuilt) {
    const QStringList first = {"aggregate", "--runbase", "demo", "--period", "2023-06", "--scenario", "0",
                               "--mode", "period"};
    // The first run builds the snapshot for 2023-06.
    ASSERT_EQ(run(first).code, 0);
    {
        // the streams' copy no longer takes the streams' rows
        auto db = open();
        // With the extra column, premiss has one more column than cpremiss, which the error below
        // shows has 10.
        ASSERT_TRUE(db->exec("alter table premiss add column extra text")) << db->lastError().toStdString();
    }
    // A new period, 2024-06, makes the run rebuild the snapshot instead of keeping the earlier
    // one.
    const Result r = run({"aggregate", "--runbase", "demo", "--period", "2024-06", "--scenario", "0", "--mode",
                          "period", "--csv", "emiss.csv"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("Error populating cpremiss: table cpremiss has 10 columns but 11 values were supplied"))
        << r.err.toStdString();
    // Because the run stopped at the snapshot, no export was written.
    EXPECT_FALSE(QFile::exists(tmp.filePath("emiss.csv")));
}

TEST_F(CliTest, ReportsExportThroughTheTemplates) {
    struct Case {
        const char* name;
        const char* option;
        const char* file;
        // The expected leading bytes; they are empty for text formats, which accepts any start.
        QByteArray startsWith;
    };
    // PDF files begin with %PDF and xlsx files, which are zip archives, begin with PK.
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
        // More than 100 bytes rules out an empty or header-only file.
        EXPECT_GT(bytes.size(), 100) << c.file;
        EXPECT_TRUE(bytes.startsWith(c.startsWith)) << c.file;
    }
    EXPECT_TRUE(readFile(tmp.filePath("sd.txt")).contains("Source Emissions"));
    EXPECT_TRUE(readFile(tmp.filePath("sd.txt")).contains("DRYER1"));
    // the facility by its own name, not the runbase's file name
    const QString plant = open()->scalar("select plant from plant").toString().trimmed();
    // If the facility were named demo, the check below could not tell its name from the file name.
    ASSERT_NE(plant, "demo");
    EXPECT_TRUE(readFile(tmp.filePath("sd.txt")).contains("Facility: " + plant)) << plant.toStdString();

    // The model source detail with its model link.
    QString err;
    // Writes a sample model database and plant database into the temporary folder for the
    // modsrcdet report.
    ASSERT_TRUE(qv::WriteSampleModelDatabases(tmp.filePath("model.s3db"), tmp.filePath("plant.s3db"), &err))
        << err.toStdString();
    // These are the model options that the modsrcdet usage case lacked: --model-db, --run,
    // --plant-db and --plant.
    const Result r = run({"report", "modsrcdet", "--runbase", "demo", "--period", "2023-06", "--scenario", "0",
                          "--model-db", "model.s3db", "--run", "1", "--plant-db", "plant.s3db", "--plant",
                          "TALLGRASS", "--txt", "m.txt"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(readFile(tmp.filePath("m.txt")).contains("Modeling Source Summary"));
}

}  // namespace
