// Procedure versions without a window: which version is in force, and how a save, a new
// profile, a method and a quality are stored.
#include "calc/procversion.h"
#include "calc_fixture.h"

namespace {

struct Versions : CalcFixture {
    void SetUp() override {
        open(false);
        exec("insert into plant (plant, period) values ('F', 1); insert into prtype values ('CV', 'x');"
             "insert into process (record, process, operation, department, proctype, plant) values "
             "(1, 'P', 'O', 'D', 'CV', 'F');"
             "insert into prsource (srecord, record, source) values (1, 1, 'S');"
             "insert into premiss (detrecord, srecord, component, specno) values (1, 1, 'VOC', '    1');"
             "insert into prochist (detrecord, pinterval, startdate, specno, proced, emethod, dquality) values "
             "(1, 1, '2019-01-01', '    1', 'EMRATE = 1', 'EF', 'DOC'),"
             "(1, 1, '2019-06-01', '    2', 'EMRATE = 2', 'MB', 'CON');");
    }
    QString versions() {
        return scalar("select group_concat(startdate || ':' || ifnull(specno,'') || ':' || ifnull(proced,'') || ':' || "
                      "ifnull(emethod,'') || ':' || ifnull(dquality,''), '|') from (select * from prochist "
                      "order by startdate)")
            .toString();
    }
    qv::SaveProcedureRequest save(const QString& text, const QString& year, const QString& month) {
        qv::SaveProcedureRequest q;
        q.detrecord = 1;
        q.text = text;
        q.loadedText = "EMRATE = 2";
        q.specno = "    2";
        q.emethod = "EF";
        q.dquality = "DOC";
        q.year = year;
        q.month = month;
        q.interval = 1;
        return q;
    }
};

}  // namespace

TEST_F(Versions, VersionInForceIsTheLatestStartOnOrBeforeThePeriodEnd) {
    struct Case {
        const char* periodEnd;
        const char* start;
        const char* proced;
    } cases[] = {{"2018-12-31", "", ""},
                 {"2019-03-31", "2019-01-01", "EMRATE = 1"},
                 {"2019-05-31", "2019-01-01", "EMRATE = 1"},
                 {"2019-06-30", "2019-06-01", "EMRATE = 2"},
                 {"2024-01-31", "2019-06-01", "EMRATE = 2"}};
    for (const Case& c : cases) {
        qv::VersionInForce v;
        QString error;
        ASSERT_TRUE(qv::ReadVersionInForce(db(), 1, c.periodEnd, &v, &error)) << error.toStdString();
        EXPECT_EQ(v.startDate, c.start) << c.periodEnd;
        EXPECT_EQ(v.proced, c.proced) << c.periodEnd;
        EXPECT_EQ(v.id == 0, QString(c.start).isEmpty()) << c.periodEnd;
    }
}

TEST_F(Versions, SaveMakesANewVersionOrUpdatesTheMonthsOwn) {
    // a later month: a new version from its first day, with the method and quality in view
    qv::CalcOutcome o = qv::SaveProcedure(db(), save("x = 'it''s'\r\nEMRATE = 3\r\n", "2019", "8"));
    ASSERT_TRUE(o.ok) << o.messages.join("|").toStdString();
    EXPECT_EQ(o.messages, QStringList({"Procedure has been saved"}));
    EXPECT_EQ(versions(), "2019-01-01:    1:EMRATE = 1:EF:DOC|2019-06-01:    2:EMRATE = 2:MB:CON|"
                          "2019-08-01:    2:x = 'it''s'\r\nEMRATE = 3:EF:DOC");
    // the same month again: that version's text is replaced, nothing is added
    auto again = save("EMRATE = 4", "2019", "8");
    again.loadedText = "x = 'it''s'\r\nEMRATE = 3";
    ASSERT_TRUE(qv::SaveProcedure(db(), again).ok);
    EXPECT_EQ(scalar("select count(*) from prochist").toInt(), 3);
    EXPECT_EQ(scalar("select proced from prochist where startdate = '2019-08-01'").toString(), "EMRATE = 4");
}

TEST_F(Versions, SaveRefusals) {
    struct Case {
        const char* text;
        const char* method;
        const char* message;
    } cases[] = {
        {"", "EF", "No procedure is defined"},
        {"  EMRATE = 2\r\n", "EF", "No change to the current procedure detected"},
        {"EMRATE = 5", "", "You must first set the Method and Data Quality parameters"},
        {"x = 5", "EF", "The last line of the procedure must set the EMRATE equation"},
    };
    for (const Case& c : cases) {
        auto q = save(c.text, "2019", "8");
        q.emethod = c.method;
        const qv::CalcOutcome o = qv::SaveProcedure(db(), q);
        EXPECT_FALSE(o.ok) << c.text;
        EXPECT_EQ(o.messages, QStringList({c.message})) << c.text;
    }
    EXPECT_EQ(scalar("select count(*) from prochist").toInt(), 2);
}

TEST_F(Versions, ProfileMethodAndQualityOfAVersion) {
    // the month has its own version: only its profile code changes
    ASSERT_TRUE(qv::SetVersionProfile(db(), {1, "    9", "2019-06-01", 1, "EC", "USEPA A", "ignored"}).ok);
    // another month: a new version that keeps the text, method and quality in view
    ASSERT_TRUE(qv::SetVersionProfile(db(), {1, "    7", "2019-09-01", 1, "SM", "USEPA B", "EMRATE = 9"}).ok);
    ASSERT_TRUE(qv::SetVersionMethod(db(), 1, "2019-01-01", "MB").ok);
    ASSERT_TRUE(qv::SetVersionQuality(db(), 1, "2019-01-01", "UNKNOWN").ok);
    EXPECT_EQ(versions(), "2019-01-01:    1:EMRATE = 1:MB:UNKNOWN|2019-06-01:    9:EMRATE = 2:MB:CON|"
                          "2019-09-01:    7:EMRATE = 9:SM:USEPA B");
}
