// The runbase between processes: every command line run is a new process, and other
// programs write the file between runs; the check command's two depths.

#include <gtest/gtest.h>

#include <QFile>

#include "cli_fixture.h"
#include "platform/csv/csv.h"
#include "platform/sql/connection.h"
#include "reports/aggregation.h"
#include "reports/calcsnapshot.h"
#include "literalstatements.h"

namespace {

using qvtest::CliTest;
using qvtest::Result;

struct CliRunbase : CliTest {
    // The export the literal statements give, run on a copy of the runbase.
    QByteArray literalCsv(int mode, const QString& periodEnd) {
        const QString copy = tmp.filePath("literal.s3db");
        QFile::remove(copy);
        EXPECT_TRUE(open()->exec("vacuum into ?", {copy}));
        qv::sql::Connection c;
        EXPECT_TRUE(c.open(copy, false));
        EXPECT_TRUE(c.execScript("pragma foreign_keys = off"));
        QStringList steps = qv::literal::SnapshotSteps(periodEnd);
        steps << qv::literal::StackEmissionStatements(mode, 0, periodEnd, true);
        for (const QString& s : steps) EXPECT_TRUE(c.execScript(s)) << c.lastError().toStdString();
        QList<QStringList> lines;
        QString err;
        EXPECT_TRUE(qv::StackEmissionLines(c, &lines, &err)) << err.toStdString();
        return qv::csv::format(lines);
    }
    QByteArray cliCsv(const QString& mode) {
        const QString file = tmp.filePath("emiss_" + mode + ".csv");
        const Result r = run({"aggregate", "--runbase", "demo", "--period", "2024-06", "--scenario", "0", "--mode",
                              mode, "--csv", file, "--replace"});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// Each edit is made by a program that knows nothing of the snapshot, between two runs.
TEST_F(CliRunbase, AChangeMadeByAnotherProgramIsInTheNextRunsAggregate) {
    const char* edits[] = {
        "",  // the first run on the file
        // a new rate
        "insert into premhist (detrecord, pinterval, period, emrate) select min(detrecord), 1, '2024-06-30', 7777 "
        "from premiss",
        // a new production row (replacing the period's)
        "delete from prsrchist where id = (select min(id) from prsrchist where period = '2024-06-30');"
        "insert into prsrchist (srecord, pinterval, period, production) select min(srecord), 1, '2024-06-30', 4321 "
        "from prsource where srecord not in (select srecord from prsrchist where period = '2024-06-30')",
        // a new procedure version with another profile
        "insert into prochist (detrecord, pinterval, startdate, specno, proced) select min(detrecord), 1, "
        "'2024-06-01', (select max(specno) from relcompc), 'EMRATE=1' from premiss",
        // a profile edit
        "update relcompc set mass_fract = 0.123 where rowid = (select min(rowid) from relcompc)",
        // a stream moved to another point
        "update premiss set recmedid = (select max(recmedid) from emisspt where recmedtp = 'AS') "
        "where detrecord = (select max(detrecord) from premiss where recmedtp = 'AS')",
    };
    const QByteArray first = cliCsv("permit");
    for (const char* edit : edits) {
        SCOPED_TRACE(edit);
        if (*edit) {
            auto other = open();
            ASSERT_TRUE(other->execScript(edit)) << other->lastError().toStdString();
        }
        for (int mode : {qv::PermitMax, qv::CurrentPeriodMax, qv::CurrentYearMax}) {
            SCOPED_TRACE(mode);
            const QByteArray fast = cliCsv(qv::ModeText(mode));
            EXPECT_GT(fast.count('\n'), 2);
            ASSERT_EQ(fast, literalCsv(mode, "2024-06-30"));
        }
    }
    EXPECT_NE(cliCsv("permit"), first);  // the edits reached the export
}

// An index whose entries do not match its table: only the full check compares them.
TEST_F(CliRunbase, CheckIsQuickByDefaultAndFullOnRequest) {
    ASSERT_TRUE(open()->execScript("create index t_check on premiss (component); pragma writable_schema = on;"
                                   "update sqlite_master set sql = replace(sql, '(component)', '(recmedid)') "
                                   "where name = 't_check'; pragma writable_schema = off"));
    Result r = run({"check", "--runbase", "demo", "--period", "2023-06"});
    EXPECT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    r = run({"check", "--runbase", "demo", "--period", "2023-06", "--full"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.out.contains("integrity: ")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("t_check")) << r.out.toStdString();
}

}  // namespace
