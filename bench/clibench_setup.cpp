// What bench/cli_bench.sh needs besides the command line itself:
//
//   clibench_setup facility PATH              the large facility as a new runbase file
//   clibench_setup literal-aggregate MODE PERIODEND
//                                             the snapshot's and the mode's statements as
//                                             written, then the export's rows as CSV
//   clibench_setup literal-period YEAR        the snapshot's statements for December of the
//                                             year, the month-by-month period table, its rows
//
// The statements are printed for the sqlite3 shell, so that the yardstick is the literal
// statements run by a program that is not ours.

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

#include "largefacility.h"
#include "reports/aggregation.h"
#include "reports/calcsnapshot.h"
#include "reports/periodemissions.h"
#include "literalstatements.h"

namespace {

void print(const QStringList& statements) {
    for (QString s : statements) {
        s = s.trimmed();
        if (!s.endsWith(u';')) s += u';';
        std::printf("%s\n", s.toUtf8().constData());
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() == 3 && a[1] == "facility") {
        QString err;
        QFile::remove(a[2]);
        if (!qvbench::MakeLargeFacility(a[2], &err)) {
            std::fprintf(stderr, "%s\n", err.toUtf8().constData());
            return 1;
        }
        return 0;
    }
    if (a.size() == 4 && a[1] == "literal-aggregate") {
        const int mode = a[2] == "permit" ? 1 : a[2] == "period" ? 2 : a[2] == "annual" ? 3 : 0;
        if (mode == 0) return 2;
        std::printf("pragma foreign_keys = off;\n");
        print(qv::literal::SnapshotSteps(a[3]));
        print(qv::literal::StackEmissionStatements(mode, 0, a[3], true));
        // SQL text for the sqlite3 shell, whose printf formats the figure (no C formatting here).
        std::fputs(".headers on\n.mode csv\nselect species_id,cas,recmedid,recmedtp,printf('%16.9f', emission) "
                   "from stkemiss;\n",
                   stdout);
        return 0;
    }
    if (a.size() == 3 && a[1] == "literal-period") {
        std::printf("pragma foreign_keys = off;\n");
        print(qv::literal::SnapshotSteps(a[2] + "-12-31"));
        print(qv::literal::PeriodStatements(a[2].toInt(), 0));
        std::printf(".headers on\n.mode csv\nselect * from stkemissm;\n");
        return 0;
    }
    std::fprintf(stderr, "usage: clibench_setup facility PATH | literal-aggregate MODE PERIODEND | "
                         "literal-period YEAR\n");
    return 2;
}
