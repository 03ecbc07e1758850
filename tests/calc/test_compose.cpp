#include <QLocale>

#include "calc_fixture.h"

using qv::RunVariant;

namespace {

struct Compose : CalcFixture {
    void SetUp() override {
        open(false);
        exec("insert into vars (process,name,const,annual,mon1,mon3,mon12) values "
             "('COATING','VOCFAC',NULL,NULL,NULL,0.25,NULL),"
             "('G','N',4,7.5,1.5,3.25,12.5),"
             "('G','THIRD',1.0/3,NULL,NULL,NULL,NULL),"
             "('G','TINY',0.00001,NULL,NULL,NULL,NULL),"
             "('G','NULLV',NULL,NULL,NULL,NULL,NULL),"
             "('G','TEXT','abc',NULL,NULL,NULL,NULL),"
             "('O''NEIL','Q',9,NULL,NULL,NULL,NULL)");
        // Numbers must not follow the desktop locale.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

const QString kNoColumn =
    "Error retrieving value specified no such column: %1 (a Retrieve reads CONST, ANNUAL, MON or MON1 to MON12)";

}  // namespace

TEST_F(Compose, ExampleIsWrittenByteForByte) {
    QStringList lines;
    qv::ComposeRequest r;
    r.procedure = {"' Coater VOC", "EF = Retrieve('COATING','VOCFAC','MON')", "emrate = EF * 1.2", "* note"};
    r.month = 3;
    const qv::CalcOutcome out = qv::ComposeScript(db(), runFolder, r, lines);
    ASSERT_TRUE(out.ok) << out.messages.join("|").toStdString();
    const QByteArray expected = "' Coater VOC\r\n"
                                "MON = 3\r\n"
                                "EF = 0.25\r\n"
                                "EMRATE = EF * 1.2\r\n"
                                "'* note\r\n"
                                "Dim fso, MyFile\r\n"
                                "Set fso = CreateObject(\"Scripting.FileSystemObject\")\r\n"
                                "Set MyFile = fso.CreateTextFile(\"" +
                                runFolder.toUtf8() +
                                "/str_scr.dat\", True)\r\n"
                                "MyFile.WriteLine(EMRATE)\r\n"
                                "MyFile.Close\r\n";
    EXPECT_EQ(readFile("str_scr.vbs"), expected);
    EXPECT_EQ(lines.join("\r\n").toUtf8() + "\r\n", expected);  // the script lines are the file
}

TEST_F(Compose, ProcedureLinesTriggersAndFailures) {
    struct Case {
        const char* what;
        RunVariant variant;
        QStringList procedure;
        QStringList expected;  // the script lines without the tail (on failure: as left)
        QStringList messages;  // empty: success
        int month = 3;
        QString activity = "1000";
        QString permitted = "2000";
    };
    const RunVariant S = RunVariant::SingleStream, B = RunVariant::Batch;
    const QString retrieveFailed = "Error parsing script Retrieve operation";
    const QString retrieveFailedAt7 = "Error parsing script Retrieve operation at stream: 7";
    const Case cases[] = {
        {"emrate2 counts as the EMRATE line", S, {"emrate2 = 5"}, {"EMRATE2 = 5"}, {}},
        {"a star comment keeps its blanks", S, {"   * text", "emrate = 1"}, {"'   * text", "EMRATE = 1"}, {}},
        {"the batch trims first", B, {"   * text", "  emrate = 1  "}, {"'* text", "EMRATE = 1"}, {}},
        {"only the call is replaced: the rest of the line stays", S,
         {"EMRATE = Retrieve('G','N','ANNUAL') * 2"}, {"EMRATE = 7.5 * 2"}, {}},
        {"a rest that is not valid script is kept for the host to refuse", B,
         {"EMRATE = Retrieve('G','N','ANNUAL') * (1 +"}, {"EMRATE = 7.5 * (1 +"}, {}},
        {"several calls on one line", S,
         {"EMRATE = Retrieve('G','N','ANNUAL') + Retrieve('G','N','MON1') * Retrieve('G','N','CONST')"},
         {"EMRATE = 7.5 + 1.5 * 4"}, {}},
        {"blanks after the commas", S,
         {"EF = Retrieve( 'G', 'N', 'CONST' )", "EMRATE = EF"}, {"EF = 4", "EMRATE = EF"}, {}},
        {"lower-case retrieve", S, {"x = retrieve('G','N','MON1')", "EMRATE = x"}, {"x = 1.5", "EMRATE = x"}, {}},
        {"a quote inside a name is refused", S,
         {"x = Retrieve('O'NEIL','Q','CONST')", "EMRATE = x"}, {"x = Retrieve('O'NEIL','Q','CONST')", "EMRATE = x"},
         {"Error retrieving value specified the call is not written Retrieve('group','name','column'): "
          "Retrieve('O'NEIL','Q','CONST')",
          retrieveFailed}},
        {"15 significant digits and the exponent form", S,
         {"a = Retrieve('G','THIRD','CONST')", "b = Retrieve('G','TINY','const')", "EMRATE = a"},
         {"a = 0.333333333333333", "b = 1E-05", "EMRATE = a"}, {}},
        {"comment lines are not expanded", S,
         {"' Retrieve('G','NONE','CONST')", "* Retrieve('G','NONE','CONST')", "EMRATE = 1"},
         {"' Retrieve('G','NONE','CONST')", "'* Retrieve('G','NONE','CONST')", "EMRATE = 1"}, {}},
        {"EMRATE only inside a line", S, {"x = 1 ' EMRATE is not set", "y = x"}, {},
         {"Procedure is improperly formulated"}},
        {"EMRATE only inside a line, batch", B, {"x = 1 ' EMRATE is not set"}, {},
         {"Procedure is improperly formulated at stream:7"}},
        {"nothing to run", S, {}, {}, {"No Script Available"}},
        {"nothing to run, batch", B, {}, {}, {"No Script Available"}},

        // MON: 'MON' in a single-stream run, select case MON in the batch
        {"'MON' supplies MON and reads the month's column", S,
         {"' first", "EF = Retrieve('G','N','MON')", "EMRATE = EF"},
         {"' first", "MON = 12", "EF = 12.5", "EMRATE = EF"}, {},
         12},
        {"select case MON alone supplies nothing in a single-stream run", S,
         {"' f", "select case MON", "case 3", "EMRATE = 1", "end select"},
         {"' f", "select case MON", "case 3", "EMRATE = 1", "end select"}, {}},
        {"batch: 'MON' without select case reads the month's column but gets no MON line", B,
         {"' f", "EMRATE = Retrieve('G','N','MON')"}, {"' f", "EMRATE = 3.25"}, {}},
        {"batch: select case MON supplies MON", B, {"' f", "select case MON", "case 3", "EMRATE = 1", "end select"},
         {"' f", "MON = 3", "select case MON", "case 3", "EMRATE = 1", "end select"}, {}},
        {"batch: the trigger is case-sensitive", B, {"' f", "Select Case MON", "case 3", "EMRATE = 1", "end select"},
         {"' f", "Select Case MON", "case 3", "EMRATE = 1", "end select"}, {}},
        {"MON with no month selected", S, {"' f", "EMRATE = Retrieve('G','N','MON')"},
         {"' f", "EMRATE = Retrieve('G','N','MON')"}, {"MON cannot be set: no month is selected"}, 0},

        // Activity
        {"Activity and MON: Activity is line 2, MON line 3", S,
         {"' f", "EF = Retrieve('G','N','MON')", "EMRATE = EF * Activity"},
         {"' f", "Activity = 1000", "MON = 3", "EF = 3.25", "EMRATE = EF * Activity"}, {}},
        {"a one-line procedure gets Activity after its line", S, {"EMRATE = Activity * 2"},
         {"EMRATE = Activity * 2", "Activity = 1000"}, {}},
        {"lower-case activity supplies nothing", S, {"' f", "EMRATE = activity"}, {"' f", "EMRATE = activity"}, {}},
        {"lower-case activity supplies nothing, batch", B, {"' f", "EMRATE = activity"}, {"' f", "EMRATE = activity"},
         {}},
        {"no production: the permitted rate in its shortest form", S, {"' f", "EMRATE = Activity"},
         {"' f", "Activity = 2500.5", "EMRATE = Activity"}, {}, 3, "", " 2500.50 "},
        {"a small production in the exponent form", S, {"' f", "EMRATE = Activity"},
         {"' f", "Activity = 1E-05", "EMRATE = Activity"}, {}, 3, "0.000010"},
        {"a production that is not a number", S, {"' f", "EMRATE = Activity"}, {"' f", "EMRATE = Activity"},
         {"Activity cannot be set: the Current Period Rate '1,5' is not a number"}, 3, "1,5"},
        {"both production fields empty", S, {"' f", "EMRATE = Activity"}, {"' f", "EMRATE = Activity"},
         {"Activity cannot be set: the Permitted Rate '' is not a number"}, 3, "", ""},
        {"batch: no production row gives an empty Activity", B, {"' f", "EMRATE = Activity"},
         {"' f", "Activity = ", "EMRATE = Activity"}, {}, 3, ""},

        // Retrieve failures: the lines before stay processed, the ones after do not
        {"a Retrieve that misses", S,
         {"A = Retrieve('G','N','CONST')", "B = Retrieve('G','NONE','CONST')", "C = Retrieve('G','N','ANNUAL')",
          "EMRATE = A"},
         {"A = 4", "B = Retrieve('G','NONE','CONST')", "C = Retrieve('G','N','ANNUAL')", "EMRATE = A"},
         {retrieveFailed}},
        {"a Retrieve that misses, batch", B, {"' f", "EMRATE = Retrieve('NONE','N','CONST')"},
         {"' f", "EMRATE = Retrieve('NONE','N','CONST')"}, {retrieveFailedAt7}},
        {"a null value misses", S, {"' f", "EMRATE = Retrieve('G','NULLV','CONST')"},
         {"' f", "EMRATE = Retrieve('G','NULLV','CONST')"}, {retrieveFailed}},
        {"a column outside the list", S, {"' f", "EMRATE = Retrieve('G','N','MON13')"},
         {"' f", "EMRATE = Retrieve('G','N','MON13')"}, {kNoColumn.arg("MON13"), retrieveFailed}},
        {"SQL in the column is refused", B, {"' f", "EMRATE = Retrieve('G','N','CONST from vars --')"},
         {"' f", "EMRATE = Retrieve('G','N','CONST from vars --')"},
         {kNoColumn.arg("CONST from vars --"), retrieveFailedAt7}},
        {"a text in a value column is not pasted", S, {"' f", "EMRATE = Retrieve('G','TEXT','CONST')"},
         {"' f", "EMRATE = Retrieve('G','TEXT','CONST')"},
         {"Error retrieving value specified CONST of G/TEXT is not a number: 'abc'", retrieveFailed}},
        {"a call whose arguments cannot be cut", S, {"' f", "EMRATE = Retrieve('G')"},
         {"' f", "EMRATE = Retrieve('G')"},
         {"Error retrieving value specified the call is not written Retrieve('group','name','column'): Retrieve('G')",
          retrieveFailed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(runFolder + "/str_scr.vbs");
        qv::ComposeRequest r;
        r.variant = c.variant;
        r.procedure = c.procedure;
        r.month = c.month;
        r.activity = c.activity;
        r.permittedActivity = c.permitted;
        r.stream = 7;
        QStringList lines = {"left from an earlier run"};
        const qv::CalcOutcome out = qv::ComposeScript(db(), runFolder, r, lines);
        EXPECT_EQ(out.messages, c.messages);
        EXPECT_EQ(out.ok, c.messages.isEmpty());
        if (out.ok) {
            EXPECT_EQ(lines, c.expected + tail());
            EXPECT_EQ(readFile("str_scr.vbs"), (lines.join("\r\n") + "\r\n").toUtf8());
        } else {
            EXPECT_EQ(lines, c.expected);
            EXPECT_FALSE(QFile::exists(runFolder + "/str_scr.vbs"));
        }
    }
}

TEST_F(Compose, AFailureLeavesTheOlderScriptAndTheBatchReplacesIt) {
    writeFile("str_scr.vbs", "old");
    QStringList lines;
    qv::ComposeRequest r;
    r.procedure = {"x = 1"};
    EXPECT_FALSE(qv::ComposeScript(db(), runFolder, r, lines).ok);
    EXPECT_EQ(readFile("str_scr.vbs"), "old");

    r.variant = RunVariant::Batch;
    r.procedure = {"EMRATE = 2"};
    ASSERT_TRUE(qv::ComposeScript(db(), runFolder, r, lines).ok);
    EXPECT_TRUE(readFile("str_scr.vbs").startsWith("EMRATE = 2\r\nDim fso, MyFile\r\n"));
}

TEST(ProcedureText, SplitsIntoLines) {
    EXPECT_EQ(qv::ProcedureLines(""), QStringList());
    EXPECT_EQ(qv::ProcedureLines("a\r\nb\r\n"), QStringList({"a", "b"}));
    EXPECT_EQ(qv::ProcedureLines("a\nb\r\rc"), QStringList({"a", "b", "", "c"}));
}
