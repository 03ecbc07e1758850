// quorvane-cli: the calculation chain without windows. Every step calls the plain classes
// the windows use; this file only reads arguments, sets up the state a logon would, and
// turns outcomes into messages on standard error and an exit code.
//
// Exit codes: 0 success, 1 the work failed (its message on standard error), 2 usage error.

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <type_traits>
#include <unistd.h>

#include "calc/batch.h"
#include "calc/procversion.h"
#include "calc/ratehistory.h"
#include "db/folders.h"
#include "db/period.h"
#include "db/preferences.h"
#include "db/runbasesetup.h"
#include "db/trunbase.h"
#include "platform/csv/csv.h"
#include "platform/prompts/cliprompts.h"
#include "reports/aermod.h"
#include "reports/aggregation.h"
#include "platform/report/render.h"
#include "platform/report/report.h"
#include "reports/calcsnapshot.h"
#include "reports/modelsourcedetail.h"
#include "reports/reportcommands.h"
#include "reports/sqlcursor.h"

using namespace qv;

namespace {

// Exit codes kept as named constants: every run function returns one of them, and main hands that
// value back as the process's exit status.
constexpr int kOk = 0, kFailed = 1, kUsage = 2;

// Printed to standard error after a usage problem, and to standard output when help is asked for.
const char* const kUsageText =
    "Usage: quorvane-cli COMMAND --runbase NAME [--database-dir DIR] [options]\n"
    "\n"
    "Commands:\n"
    "  check     --period YYYY-MM [--scenario N] [--full]\n"
    "            SQLite's quick check of the file (--full: the full integrity check); lists\n"
    "            streams without a version in force or without a rate for the period (exit 1\n"
    "            when any is found)\n"
    "  calc      --period YYYY-MM --scenario N [--streams 12,15-40]\n"
    "            calculates and stores the rates of the scenario's streams\n"
    "  aggregate --period YYYY-MM --scenario N --mode permit|period|annual\n"
    "            [--csv FILE] [--detail-csv FILE] [--transfer] [--replace]\n"
    "            emissions in g/s per source, point and species; --csv writes the export,\n"
    "            --detail-csv the same rows with period, scenario, mode and source,\n"
    "            --transfer stores them in scenemiss\n"
    "  report NAME --period YYYY-MM [--scenario N]\n"
    "            (--pdf FILE | --csv FILE | --xlsx FILE | --txt FILE) [--replace]\n"
    "            NAME is the report's template without .fr3 (its menu entry in brackets):\n"
    "            source_detail (Source Emissions), emission_summary (Chemical Emissions),\n"
    "            calculation_of_emissions (Calc Report), production_data (Production Data),\n"
    "            emfactors (Emission Factors), profiles (Speciation Profiles),\n"
    "            variables (Variables), process_emissions (Period Emissions),\n"
    "            modsrcdet (Model Source Detail; also needs --model-db FILE --run ID\n"
    "            --plant-db FILE --plant NAME)\n"
    "  aermod    --period YYYY-MM --model-db FILE --run ID --plant-db FILE --plant NAME\n"
    "            (--species NAME | --cas CAS) --out FILE | --all-species --out-dir DIR\n"
    "            [--scenario N] [--mode permit|period|annual | --monthly] [--include-form]\n"
    "            [--groups department|process|none] [--replace]\n"
    "            the SO pathway of the model run's sources with the species' rates, each\n"
    "            source fed by its mapped emission points (scenario 0 and mode permit\n"
    "            unless given); --monthly: the year's average rate and EMISFACT MONTH\n"
    "            factors; --include-form: without SO STARTING/FINISHED, for SO INCLUDED;\n"
    "            --all-species: so_<CAS>.inp per species and so_index.csv in DIR\n"
    "\n"
    "Options:\n"
    "  --runbase NAME       the runbase, as named in the logon\n"
    "  --database-dir DIR   the folder of the runbase files (default: the preferences)\n"
    "  --period YYYY-MM     a period end of the facility's interval\n"
    "  --replace            answer Yes when asked whether to replace a file\n";

// Writes the problem (when there is one), a blank line and the whole usage text, then returns 2,
// so that a caller can simply `return usage(...)`.
int usage(const QString& problem) {
    if (!problem.isEmpty()) std::fprintf(stderr, "%s\n\n", problem.toLocal8Bit().constData());
    std::fputs(kUsageText, stderr);
    return kUsage;
}

// Returns 1 so that a caller can `return fail(...)`; an empty text prints nothing, for failures
// whose message was already written elsewhere.
int fail(const QString& text) {
    if (!text.isEmpty()) std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    return kFailed;
}

// What parseArgs splits the command line into: the command word, bare arguments, valued options
// and flags. An option given twice is refused rather than kept twice.
struct Args {
    QString command;
    QStringList positional;
    QMap<QString, QString> values;  // options with a value
    QSet<QString> flags;            // options without one
};

// An option in this list takes its value either from the next argument or from the text after '=',
// as in --period 2024-06 or --period=2024-06.
const QStringList kValueOptions = {"--runbase", "--database-dir", "--period", "--scenario", "--streams",
                                   "--mode", "--csv", "--detail-csv", "--pdf", "--xlsx", "--txt", "--model-db", "--run",
                                   "--plant-db", "--plant", "--species", "--cas", "--out",
                                   "--out-dir", "--groups"};
// Options that take no value; given with '=', such as --replace=yes, they fall through to the
// unknown-option branch.
const QStringList kFlagOptions = {"--transfer", "--replace", "--all-species", "--monthly", "--include-form",
                                  "--full"};

// argv[0] is the program and argv[1] the command; parsing starts at index 2. The argument after a
// valued option is taken as its value even when it starts with "--", so --out --replace stores
// "--replace" as the file name.
bool parseArgs(const QStringList& argv, Args* a, QString* problem) {
    if (argv.size() < 2) {
        *problem = QStringLiteral("No command given.");
        return false;
    }
    a->command = argv[1];
    for (int i = 2; i < argv.size(); ++i) {
        QString arg = argv[i];
        QString value;
        bool inlineValue = false;
        // The split is at the first '=', so --out=a=b.txt gives the option --out with the value
        // a=b.txt.
        if (arg.startsWith("--") && arg.contains('=')) {
            value = arg.mid(arg.indexOf('=') + 1);
            arg = arg.left(arg.indexOf('='));
            inlineValue = true;
        }
        if (kValueOptions.contains(arg)) {
            if (!inlineValue) {
                if (i + 1 >= argv.size()) {
                    *problem = arg + QStringLiteral(" needs a value.");
                    return false;
                }
                value = argv[++i];
            }
            // A repeated valued option is refused whether it was written inline or not; a repeated
            // flag only lands in the set once.
            if (a->values.contains(arg)) {
                *problem = arg + QStringLiteral(" is given twice.");
                return false;
            }
            a->values.insert(arg, value);
        } else if (kFlagOptions.contains(arg) && !inlineValue) {
            a->flags.insert(arg);
        } else if (arg.startsWith("-")) {
            *problem = QStringLiteral("Unknown option: ") + argv[i];
            return false;
        } else {
            // Bare words are kept in order; for the report command the first one is the report's
            // name, which runReport removes before checkOptions runs.
            a->positional << arg;
        }
    }
    return true;
}

// Which options each command accepts besides the common ones.
bool checkOptions(const Args& a, const QStringList& allowed, QString* problem) {
    // Only valued options have common members; there is no common flag, so every flag a command
    // accepts must be in its allowed list.
    const QStringList common = {"--runbase", "--database-dir", "--period"};
    for (auto it = a.values.cbegin(); it != a.values.cend(); ++it)
        if (!common.contains(it.key()) && !allowed.contains(it.key())) {
            *problem = it.key() + QStringLiteral(" does not apply to ") + a.command + '.';
            return false;
        }
    for (const QString& f : a.flags)
        if (!allowed.contains(f)) {
            *problem = f + QStringLiteral(" does not apply to ") + a.command + '.';
            return false;
        }
    // Any bare argument still present is an error, which is why runReport takes the report name
    // off the list before calling this.
    if (!a.positional.isEmpty()) {
        *problem = QStringLiteral("Unexpected argument: ") + a.positional.first();
        return false;
    }
    return true;
}

// "12,15-40" into stream numbers; false on anything else.
bool parseStreamList(const QString& text, QSet<qlonglong>* out) {
    // Each comma-separated part is either one number or an inclusive range. "12,15-17" gives
    // {12,15,16,17}; "-5" has its dash at index 0, so the empty left side fails to convert;
    // "40-15" fails because to < from; and a range spanning more than 10,000,000 is refused.
    // Overlapping parts merge in the set.
    const QStringList parts = text.split(',');
    for (const QString& raw : parts) {
        const QString p = raw.trimmed();
        const int dash = p.indexOf('-');
        bool ok1 = false, ok2 = false;
        if (dash < 0) {
            const qlonglong n = p.toLongLong(&ok1);
            if (!ok1 || n < 1) return false;
            out->insert(n);
        } else {
            const qlonglong from = p.left(dash).trimmed().toLongLong(&ok1);
            const qlonglong to = p.mid(dash + 1).trimmed().toLongLong(&ok2);
            if (!ok1 || !ok2 || from < 1 || to < from || to - from > 10000000) return false;
            for (qlonglong n = from; n <= to; ++n) out->insert(n);
        }
    }
    return !out->isEmpty();
}

// The logged-on state: preferences, the runbase connected and verified, the facility and
// its interval read, the period selected and checked against the interval.
class Session {
public:
    // The members are built in declaration order, so s exists before rb and snapshot are
    // constructed from it. Moving s below them would hand them an AppState that has not been
    // constructed yet.
    Session() : rb(s), snapshot(rb, s) {}

    // Returns kOk, or the exit code with the message already written.
    int open(const Args& a, bool needPeriod) {
        // The preferences are read first, so --database-dir, applied afterwards, takes precedence
        // over them.
        SetStartFolders(s);
        QString err;
        if (!ReadPreferences(s, &err))
            return fail(err + QStringLiteral(" Error encountered while Initializing Program"));
        if (a.values.contains("--database-dir")) s.databaseDir = a.values.value("--database-dir");
        // The default runbase root is used only when the preferences leave it empty.
        if (s.runbaseRoot.isEmpty()) s.runbaseRoot = DefaultRunbaseRoot();

        const QString name = a.values.value("--runbase");
        // The name and period are checked before any folder or file is touched. These problems
        // return 2, while later failures return 1.
        if (name.isEmpty()) return usage(QStringLiteral("--runbase NAME is required."));
        if (const QString problem = RunbaseNameProblem(name); !problem.isEmpty()) return usage(problem);
        if (needPeriod && !a.values.contains("--period")) return usage(QStringLiteral("--period YYYY-MM is required."));
        // A year of 0 means no --period was given; the period block further down is then skipped.
        // "2024-6" is accepted because only the year must be four characters, while "2024-13" and
        // "24-06" are refused.
        int year = 0, month = 0;
        if (a.values.contains("--period")) {
            const QString p = a.values.value("--period").trimmed();
            const QStringList ym = p.split('-');
            if (ym.size() != 2 || ym[0].size() != 4 || !IsWholeNumber(ym[0], &year) || !IsWholeNumber(ym[1], &month) ||
                month < 1 || month > 12)
                return usage(QStringLiteral("--period must be YYYY-MM, e.g. 2024-06: ") + p);
        }

        s.databaseName = name;
        s.runFolder = s.runbaseRoot + "/" + name;
        // As after a logon: the run folder holds the files scripts read and write by bare
        // name, so it must exist and be the current folder (the user's paths are absolute
        // by now).
        if (int e = MakeFolder(s.runFolder)) return fail(FolderError(e, s.runFolder));
        // The folder is made before it becomes the current folder. main has already turned the
        // user's relative paths into absolute ones, so this change does not move them.
        QDir::setCurrent(s.runFolder);
        // A nonzero result from ConnectRunbase means it has written its own message, so only the
        // exit code is returned here.
        if (rb.ConnectRunbase(name) != 0) return kFailed;  // the message is written
        // Anything short of Verified stops the session, with the message VerifyRunbase put in err.
        if (rb.VerifyRunbase(&err) != Trunbase::Verify::Verified) return fail(err);
        rb.PrepareRunbase();  // as the logon: page cache, indexes, change journal
        QString plant;
        int interval = 0;
        // An empty error text from a failed ReadPlant means the query worked but found no
        // facility; a non-empty one means access itself failed.
        if (!rb.ReadPlant(&plant, &interval, &err))
            return fail(err.isEmpty() ? QStringLiteral("The runbase has no facility.")
                                      : QStringLiteral("Error accessing the database: ") + err);
        s.updateInterval = interval;
        s.selectedFacility = name;
        s.facilityName = plant.trimmed();

        // IntervalEndDay gives the last day of the period that ends in this month, or a value of 0
        // or less when the month does not end a period of the facility's interval. Such months,
        // and years outside 1950 to 2050, are refused, and the message lists the months that do
        // end periods.
        if (year != 0) {
            const int day = IntervalEndDay(interval, year, month);
            if (year < 1950 || year > 2050 || day <= 0)
                return fail(QStringLiteral("Incorrect Date Requested: %1-%2 does not end a period of the facility's "
                                           "interval (periods end in months %3).")
                                .arg(year)
                                .arg(month, 2, 10, QChar('0'))
                                .arg(PeriodMonths(interval).join(',')));
            // QDate refuses impossible dates, so a day that does not exist in that month fails
            // here instead of reaching the queries.
            const QDate e(year, month, day);
            if (!e.isValid())
                return fail(QStringLiteral("Date Format Problem: ") +
                            QStringLiteral("%1-%2-%3 is not a date").arg(year).arg(month).arg(day));
            s.selectedYear = QString::number(year);
            s.selectedMonth = QString::number(month);
            // filterDate holds the interval's end day as yyyy-MM-dd, while periodEndDate is built
            // from the calendar month's last day through LastDayOfMonth.
            s.filterDate = e.toString(QStringLiteral("yyyy-MM-dd"));
            s.intervalHours = IntervalHours(interval);
            s.periodEndDate = QDate(year, month, LastDayOfMonth(s.selectedYear, s.selectedMonth));
            // Asked only after all the period fields above are set, and only when a period was
            // given.
            snapshot.requestRebuild();
        }
        return kOk;
    }

    // Shared by every step of the command: Trunbase, the snapshot and the report, aggregation and
    // AERMOD classes all receive this state.
    AppState s;
    Trunbase rb;
    CalcSnapshot snapshot;
};

// --scenario N: a whole number from 0 to 30 (the scenario bits of a source).
bool readScenario(const Args& a, bool required, int* n, QString* problem) {
    if (!a.values.contains("--scenario")) {
        if (required) *problem = QStringLiteral("--scenario N is required.");
        return !required;
    }
    if (!IsWholeNumber(a.values.value("--scenario"), n) || *n < 0 || *n > 30) {
        *problem = QStringLiteral("--scenario must be a whole number from 0 to 30: ") + a.values.value("--scenario");
        return false;
    }
    return true;
}

// A scenario number that no scenario has would select no source and give empty figures
// as if all were well.
int scenarioExists(Session& ses, int scenario) {
    const QVariant n =
        ses.rb.qvrcon().scalar(QStringLiteral("select count(*) from scenarios where scenario_id = ?"), {scenario});
    if (!n.isValid()) return fail(QStringLiteral("Error accessing the database: ") + ses.rb.qvrcon().lastError());
    if (n.toInt() == 0) return fail(QStringLiteral("Scenario %1 does not exist.").arg(scenario));
    return kOk;
}

// A scenario of -1 means --scenario was not given: no existence check is made and every stream is
// listed.
int runCheck(const Args& a) {
    QString problem;
    int scenario = -1;
    if (!checkOptions(a, {"--scenario", "--full"}, &problem) || !readScenario(a, false, &scenario, &problem))
        return usage(problem);
    Session ses;
    if (int rc = ses.open(a, true)) return rc;
    if (scenario >= 0) {
        if (int rc = scenarioExists(ses, scenario)) return rc;
    }
    auto& db = ses.rb.qvrcon();

    // The quick check reads every page once; the full check also compares every index with
    // its table, which is what takes the time on a large file: a cache that holds the file.
    int found = 0;
    // A negative cache_size is read by SQLite as a size in KiB. The cache is sized from the file's
    // size through CacheKibFor.
    db.execScript(QStringLiteral("PRAGMA cache_size = -%1")
                      .arg(CacheKibFor(QFileInfo(db.path()).size(), 96 * 1024)));
    sql::Rows r;
    const QString pragma = a.flags.contains("--full") ? QStringLiteral("PRAGMA integrity_check")
                                                      : QStringLiteral("PRAGMA quick_check");
    if (!db.query(pragma, {}, r)) return fail(db.lastError());
    for (const auto& row : r.rows) {
        const QString line = row.value(0).toString();
        if (line == QLatin1String("ok")) continue;
        std::printf("integrity: %s\n", line.toLocal8Bit().constData());
        ++found;
    }

    // Every stream in one statement, each with the version in force as ReadVersionInForce
    // finds it (an index lookup a stream) and whether a rate is stored for the period (the
    // period's rates read once).
    const QString periodEnd = ses.s.PeriodEndDate();
    // The columns are 0 the stream number, 1 its component->medium label, 2 the version id in
    // force (0 when none), 3 whether a rate is stored, 4 whether a needed production is missing, 5
    // the source name. ?1 is the period end. In SQLite, a bare id next to max(startdate) comes
    // from the row with the latest start date not after the period. With no such row, id is null,
    // and ifnull turns it into 0.
    QString sql = QStringLiteral(
        "select premiss.detrecord, trim(premiss.component) || '->' || trim(premiss.recmedid),"
        " (select ifnull(id, 0) from (select id, max(startdate) from prochist v where v.detrecord = premiss.detrecord"
        "  and v.startdate <= ?1)),"
        " premiss.detrecord in (select h.detrecord from premhist h where h.period = ?1),"
        // a procedure that reads Activity needs its source's production of the period
        " ifnull((select instr(proced, 'Activity') > 0 from (select proced, max(startdate) from prochist v"
        "  where v.detrecord = premiss.detrecord and v.startdate <= ?1)), 0) and not exists (select 1 from prsrchist p"
        "  where p.srecord = premiss.srecord and p.period = ?1 and p.production is not null),"
        " (select source from prsource s where s.srecord = premiss.srecord) "
        "from premiss ");
    sql::Params params{periodEnd};
    if (scenario >= 0) {
        // Keeps only streams whose source has the scenario's bit set in its scenarios mask; the
        // bit is bound as ?2 after the period end.
        sql += QStringLiteral("join prsource on premiss.srecord = prsource.srecord where (prsource.scenarios & ?2) = ?2 ");
        params << StackEmissions::ScenarioBit(scenario);
    }
    sql += QStringLiteral("order by premiss.detrecord");
    sql::Statement q(db, sql);
    q.bindAll(params);
    // Each stream's missing items are joined into one line, and the stream counts once toward
    // found however many items it lacks.
    while (q.next()) {
        QStringList missing;
        if (q.value(2).toLongLong() == 0) missing << QStringLiteral("no version in force");
        if (q.value(3).toInt() == 0) missing << QStringLiteral("no rate for ") + periodEnd;
        if (q.value(4).toInt() != 0)
            missing << QStringLiteral("no production for source %1 in %2 (the procedure uses Activity)")
                           .arg(q.value(5).toString(), periodEnd.left(7));
        if (missing.isEmpty()) continue;
        std::printf("stream %lld %s: %s\n", q.value(0).toLongLong(), q.value(1).toString().toLocal8Bit().constData(),
                    missing.join(QStringLiteral(", ")).toLocal8Bit().constData());
        ++found;
    }
    // next() returning false also ends the loop on an error, so ok() tells a finished scan apart
    // from a failed one.
    if (!q.ok()) return fail(q.error());
    if (found) std::fprintf(stderr, "%d problem(s) found.\n", found);
    return found ? kFailed : kOk;
}

int runCalc(const Args& a) {
    QString problem;
    int scenario = 0;
    if (!checkOptions(a, {"--scenario", "--streams"}, &problem) || !readScenario(a, true, &scenario, &problem))
        return usage(problem);
    QSet<qlonglong> wanted;
    if (a.values.contains("--streams") && !parseStreamList(a.values.value("--streams"), &wanted))
        return usage(QStringLiteral("--streams must list stream numbers and ranges, e.g. 12,15-40: ") +
                     a.values.value("--streams"));
    Session ses;
    if (int rc = ses.open(a, true)) return rc;
    if (int rc = scenarioExists(ses, scenario)) return rc;
    auto& db = ses.rb.qvrcon();

    // Set before BatchSettings::fromState reads the state below.
    ses.s.selectedScenario = QString::number(scenario);
    QList<qlonglong> streams;
    QString err;
    if (!ScenarioStreams(db, StackEmissions::ScenarioBit(scenario).toLongLong(), &streams, &err)) return fail(err);
    // The chosen streams keep the scenario's order, and each match is removed from wanted. With
    // scenario streams [15,16,17,20] and --streams 12,15-17, chosen becomes [15,16,17] while {12}
    // is left and reported.
    if (!wanted.isEmpty()) {
        QList<qlonglong> chosen;
        for (qlonglong d : streams)
            if (wanted.remove(d)) chosen << d;
        if (!wanted.isEmpty()) {
            // The leftovers are sorted so that the smallest unknown stream is the one named.
            QList<qlonglong> rest(wanted.begin(), wanted.end());
            std::sort(rest.begin(), rest.end());
            return fail(QStringLiteral("Stream %1 is not a stream of scenario %2.").arg(rest.first()).arg(scenario));
        }
        streams = chosen;
    }

    BatchRun run(db, BatchSettings::fromState(ses.s));
    // The progress counter, redrawn in place with '\r', is shown only when standard error is a
    // terminal, so redirected output gets just the messages.
    const bool terminal = isatty(fileno(stderr));
    if (terminal)
        run.onProgress = [](int done, int total) {
            std::fprintf(stderr, "\r%d / %d streams", done, total);
            std::fflush(stderr);
        };
    int notStored = 0;
    // A newline first ends the progress line. Every message counts as a rate that could not be
    // stored, and a nonzero count turns an otherwise completed run into exit 1.
    run.onMessage = [&](const QString& text) {
        if (terminal) std::fputc('\n', stderr);
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        ++notStored;
    };
    const BatchOutcome out = run.run(streams);
    // Ends the last progress line before the summary is printed.
    if (terminal) std::fputc('\n', stderr);
    if (out.end != BatchOutcome::End::Completed) return fail(out.text());
    std::printf("%d streams handled, %d calculated, %d rates stored for %s.\n", out.handled, out.calculated,
                out.stored, ses.s.PeriodEndDate().toLocal8Bit().constData());
    // The run went on past a rate it could not store: not a success.
    if (notStored) return fail(QStringLiteral("%1 rate(s) could not be stored.").arg(notStored));
    return kOk;
}

bool mayWrite(const QString& file);

int runAggregate(const Args& a) {
    QString problem;
    int scenario = 0;
    if (!checkOptions(a, {"--scenario", "--mode", "--csv", "--detail-csv", "--transfer", "--replace"}, &problem) ||
        !readScenario(a, true, &scenario, &problem))
        return usage(problem);
    // A missing --mode gives an empty text, which also maps to 0, so the option is in effect
    // required.
    const int mode = ModeOfText(a.values.value("--mode"));
    if (mode == 0) return usage(QStringLiteral("--mode must be permit, period or annual."));
    const QString csvFile = a.values.value("--csv");
    // --csv= with nothing after '=' gives an empty name, which is refused here; an option that is
    // absent leaves the export off.
    if (a.values.contains("--csv") && csvFile.isEmpty()) return usage(QStringLiteral("--csv needs a file name."));
    const QString detailFile = a.values.value("--detail-csv");
    if (a.values.contains("--detail-csv") && detailFile.isEmpty())
        return usage(QStringLiteral("--detail-csv needs a file name."));

    Session ses;
    if (int rc = ses.open(a, true)) return rc;
    if (int rc = scenarioExists(ses, scenario)) return rc;
    ses.s.selectedScenario = QString::number(scenario);
    auto& db = ses.rb.qvrcon();

    StackEmissions agg(ses.rb, ses.snapshot, ses.s);
    QString message;
    // The aggregation runs before any file is written. Each output below stops the command on
    // failure, so later ones are then not attempted.
    if (!agg.BuildStackEmissions(mode, scenario, &message)) return fail(message);

    QString err;
    if (!csvFile.isEmpty()) {
        if (!mayWrite(csvFile)) return kFailed;
        qint64 rows = 0;
        if (!WriteStackEmissionCsv(db, csvFile, &rows, &err)) return fail(QStringLiteral("Could not save to csv: ") + err);
        std::printf("Exported the emission data to %s (%lld rows)\n", csvFile.toLocal8Bit().constData(),
                    static_cast<long long>(rows));
    }
    if (!detailFile.isEmpty()) {
        if (!mayWrite(detailFile)) return kFailed;
        QList<QStringList> lines;
        if (!StackEmissionDetailLines(db, ses.s.PeriodEndDate(), scenario, ModeText(mode), &lines, &err) ||
            !csv::writeFile(detailFile, lines, &err))
            return fail(QStringLiteral("Could not save to csv: ") + err);
        std::printf("Exported the emission data with period, scenario, mode and source to %s\n",
                    detailFile.toLocal8Bit().constData());
    }
    // The transfer comes after both exports, so a refused file prompt or a failed export leaves
    // scenemiss untouched.
    if (a.flags.contains("--transfer")) {
        if (!TransferStackEmissions(db, scenario, ModeText(mode), &err))
            return fail(QStringLiteral("Could not transfer the emission data to the scenemiss table; ") + err);
        std::printf("Transferred emission data to the scenemiss table\n");
    }
    return kOk;
}

// Asks before an existing file is replaced: --replace answers Yes.
bool mayWrite(const QString& file) {
    // A file that does not exist is written without asking. Otherwise the installed prompts answer
    // the question, and only an answer of Yes allows the write.
    if (!QFileInfo::exists(file)) return true;
    return prompts().confirm(QStringLiteral("The file ") + file +
                                 QStringLiteral(" already exists. Do you want to replace it? (--replace)"),
                             YesNo) == Answer::Yes;
}

// Prepares the report into a table or page writer (open before, commit after).
template <class Writer>
int writeStreamed(report::Report& rep, Writer& w) {
    // The writer is opened first; the report is then prepared straight into it and committed at
    // the end.
    if (!w.open()) return fail(w.errorText());
    // Chosen at compile time: writers derived from TableSink receive rows, and every other writer
    // is given pages.
    if constexpr (std::is_base_of_v<report::TableSink, Writer>)
        rep.setTableSink(&w);
    else
        rep.setPageSink(&w);
    if (!rep.prepare()) return fail(rep.error().message());
    QString err;
    if (!w.commit(&err)) return fail(err);
    return kOk;
}

// Takes Args by value because the report name is removed from the bare arguments before
// checkOptions, which would otherwise reject it.
int runReport(Args a) {
    if (a.positional.isEmpty()) return usage(QStringLiteral("report needs the report's NAME, e.g. source_detail."));
    QString name = a.positional.takeFirst();
    // Both "source_detail" and "source_detail.fr3" name the same report.
    if (name.endsWith(QLatin1String(".fr3"))) name.chop(4);
    const std::optional<ReportCommand> command = ReportCommandNamed(name);
    if (!command) return usage(QStringLiteral("Unknown report: ") + name);
    QString problem;
    int scenario = 0;
    const bool modelDetail = *command == ReportCommand::ModelSourceDetail;
    QStringList allowed = {"--scenario", "--pdf", "--csv", "--xlsx", "--txt", "--replace"};
    // The model-link options are accepted only for the model source detail; any other report
    // refuses them through checkOptions.
    if (modelDetail) allowed << "--model-db" << "--run" << "--plant-db" << "--plant";
    if (!checkOptions(a, allowed, &problem) || !readScenario(a, false, &scenario, &problem)) return usage(problem);

    QString outFile;
    report::ExportFormat format = report::ExportFormat::Pdf;
    int outputs = 0;
    const std::pair<const char*, report::ExportFormat> kinds[] = {{"--pdf", report::ExportFormat::Pdf},
                                                                  {"--csv", report::ExportFormat::Csv},
                                                                  {"--xlsx", report::ExportFormat::Xlsx},
                                                                  {"--txt", report::ExportFormat::Text}};
    // Every format option present is counted. Two of them, or none, or one with an empty value
    // such as --pdf=, all fail the check below.
    for (const auto& [option, f] : kinds)
        if (a.values.contains(option)) {
            outFile = a.values.value(option);
            format = f;
            ++outputs;
        }
    if (outputs != 1 || outFile.isEmpty())
        return usage(QStringLiteral("report needs exactly one of --pdf, --csv, --xlsx or --txt with a file name."));
    // Left at its defaults for reports other than the model source detail.
    ModelLinkInput link;
    if (modelDetail) {
        link = {a.values.value("--model-db").trimmed(), a.values.value("--run").trimmed(),
                a.values.value("--plant-db").trimmed(), a.values.value("--plant").trimmed()};
        if (link.modelDb.isEmpty() || link.runId.isEmpty() || link.plantDb.isEmpty() || link.plantName.isEmpty())
            return usage(QStringLiteral("modsrcdet needs --model-db FILE --run ID --plant-db FILE --plant NAME."));
    }

    Session ses;
    if (int rc = ses.open(a, true)) return rc;
    if (int rc = scenarioExists(ses, scenario)) return rc;
    ses.s.selectedScenario = QString::number(scenario);
    auto& db = ses.rb.qvrcon();

    // The data each report reads, prepared by the same commands as the menus.
    ReportDataSets sets(db);
    ReportCommands commands(ses.rb, ses.snapshot, ses.s);
    commands.setModelLink(link);
    QStringList messages;
    // The messages are printed whether or not the preparation succeeded; on failure they are the
    // only explanation given.
    const bool ok = commands.prepare(*command, sets, &messages);
    for (const QString& m : messages) std::fprintf(stderr, "%s\n", m.toLocal8Bit().constData());
    if (!ok) return kFailed;

    const QString file = ReportTemplateFile(*command);
    QString err, path;
    report::Report rep;
    if (!SetUpReport(ses.s.runFolder, file, sets, commands.variables(), &rep, &path, &err)) return fail(err);
    if (!rep.load(path)) return fail(rep.error().message());
    // The rows or pages go to the file as they are made and are not kept: memory does not
    // grow with the report. The file is replaced only once it is whole.
    if (!mayWrite(outFile)) return kFailed;
    // Each writer gets the output file; the PDF writer also gets the template's page settings and
    // the report's name, and the XLSX writer only the name.
    int rc = kOk;
    switch (format) {
    case report::ExportFormat::Csv: {
        report::CsvTableWriter w(outFile);
        rc = writeStreamed(rep, w);
        break;
    }
    case report::ExportFormat::Xlsx: {
        report::XlsxTableWriter w(outFile, rep.name());
        rc = writeStreamed(rep, w);
        break;
    }
    case report::ExportFormat::Pdf: {
        report::PdfPageWriter w(outFile, rep.templ().page, rep.name());
        rc = writeStreamed(rep, w);
        break;
    }
    case report::ExportFormat::Text: {
        report::TextPageWriter w(outFile);
        rc = writeStreamed(rep, w);
        break;
    }
    // No command-line option selects this format; the case keeps every enumerator handled in the
    // switch.
    case report::ExportFormat::Odt:
        return fail(QStringLiteral("Unknown export format"));
    }
    if (rc != kOk) return rc;
    std::printf("Wrote %s\n", outFile.toLocal8Bit().constData());
    return kOk;
}

int runAermod(const Args& a) {
    QString problem;
    int scenario = 0;
    if (!checkOptions(a, {"--scenario", "--mode", "--model-db", "--run", "--plant-db", "--plant", "--species", "--cas",
                          "--all-species", "--out", "--out-dir", "--monthly", "--include-form", "--groups", "--replace"},
                      &problem) ||
        !readScenario(a, false, &scenario, &problem))
        return usage(problem);
    // Scenario 0 is used when --scenario is absent, as the usage text states.
    if (!a.values.contains("--scenario")) scenario = 0;
    AermodRequest req;
    req.monthly = a.flags.contains("--monthly");
    req.includeForm = a.flags.contains("--include-form");
    req.allSpecies = a.flags.contains("--all-species");
    // Permit mode unless --mode is given; with --monthly no mode applies.
    int mode = PermitMax;
    if (a.values.contains("--mode")) {
        if (req.monthly)
            return usage(QStringLiteral("--mode does not apply with --monthly: the monthly figures are each period's "
                                        "emission at its production."));
        mode = ModeOfText(a.values.value("--mode"));
        if (mode == 0) return usage(QStringLiteral("--mode must be permit, period or annual."));
    }
    if (a.values.contains("--groups") && !ParseSourceGroups(a.values.value("--groups"), &req.groups))
        return usage(QStringLiteral("--groups must be department, process or none."));
    req.link = {a.values.value("--model-db").trimmed(), a.values.value("--run").trimmed(),
                a.values.value("--plant-db").trimmed(), a.values.value("--plant").trimmed()};
    // All four link values are required, and they are trimmed, so values made only of spaces count
    // as missing.
    if (req.link.modelDb.isEmpty() || req.link.runId.isEmpty() || req.link.plantDb.isEmpty() ||
        req.link.plantName.isEmpty())
        return usage(QStringLiteral("aermod needs --model-db FILE --run ID --plant-db FILE --plant NAME."));
    req.species = a.values.value("--species").trimmed();
    req.cas = a.values.value("--cas").trimmed();
    const QString outFile = a.values.value("--out"), outDir = a.values.value("--out-dir");
    // With --all-species, neither --species nor --cas may be given, and --out-dir must be used
    // without --out. Otherwise the isEmpty comparison below rejects both "both given" and "neither
    // given", and --out is needed without --out-dir.
    if (req.allSpecies) {
        if (!req.species.isEmpty() || !req.cas.isEmpty())
            return usage(QStringLiteral("--all-species does not go with --species or --cas."));
        if (outDir.isEmpty() || a.values.contains("--out"))
            return usage(QStringLiteral("--all-species needs --out-dir DIR (and no --out)."));
    } else {
        if (req.species.isEmpty() == req.cas.isEmpty())
            return usage(QStringLiteral("aermod needs either --species NAME, --cas CAS or --all-species."));
        if (outFile.isEmpty() || a.values.contains("--out-dir"))
            return usage(QStringLiteral("aermod needs --out FILE (--out-dir goes with --all-species)."));
    }
    req.mode = mode;
    req.scenario = scenario;

    Session ses;
    if (int rc = ses.open(a, true)) return rc;
    if (int rc = scenarioExists(ses, scenario)) return rc;
    ses.s.selectedScenario = QString::number(scenario);
    QList<AermodFile> files;
    QStringList messages;
    // Messages are printed even when the build succeeds; on failure nothing is written.
    const bool ok = AermodSourceRecords(ses.rb, ses.snapshot, ses.s).build(req, &files, &messages);
    for (const QString& m : messages) std::fprintf(stderr, "%s\n", m.toLocal8Bit().constData());
    if (!ok) return kFailed;

    QString err;
    // A single species writes the first built file to --out.
    if (!req.allSpecies) {
        if (!mayWrite(outFile)) return kFailed;
        if (!WriteTextFile(outFile, files.first().lines, &err))
            return fail(QStringLiteral("Could not write %1: %2").arg(outFile, err));
        std::printf("Wrote %s\n", outFile.toLocal8Bit().constData());
        return kOk;
    }
    // The output folder is made before any question is asked about the files inside it.
    if (int e = MakeFolder(outDir)) return fail(FolderError(e, outDir));
    const QString index = QDir(outDir).filePath(QStringLiteral("so_index.csv"));
    // Every question first: a No leaves all files as they were.
    for (const AermodFile& f : files)
        if (!mayWrite(QDir(outDir).filePath(f.fileName))) return kFailed;
    if (!mayWrite(index)) return kFailed;
    // Only reached after every question has been answered Yes. A write failure stops here, leaving
    // the files already written in place.
    for (const AermodFile& f : files) {
        const QString path = QDir(outDir).filePath(f.fileName);
        if (!WriteTextFile(path, f.lines, &err)) return fail(QStringLiteral("Could not write %1: %2").arg(path, err));
    }
    // The index is built from the same list of files, and written after them.
    if (!csv::writeFile(index, AermodIndexLines(files), &err))
        return fail(QStringLiteral("Could not write %1: %2").arg(index, err));
    std::printf("Wrote %lld species files and %s\n", static_cast<long long>(files.size()),
                index.toLocal8Bit().constData());
    return kOk;
}

}  // namespace

// Sets the platform, filters one message, builds the application, parses and absolutises the
// arguments, installs the prompts and then hands off to one command.
int main(int argc, char** argv) {
    // Reports measure and draw text, which needs the font machinery of a GUI application;
    // the offscreen platform gives it without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform's note about a missing runtime folder is not the user's concern.
    static const QtMessageHandler previous = qInstallMessageHandler(nullptr);
    // The handler cannot capture anything, because it must convert to a plain function pointer; it
    // reaches the earlier handler through the static variable. Every other message is passed on
    // unchanged.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR"))) return;
        if (previous) previous(type, context, text);
    });
    // Built after QT_QPA_PLATFORM is set, since the platform is chosen when the application
    // starts.
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvane-cli"));
    const QStringList argList = QCoreApplication::arguments();

    Args a;
    QString problem;
    // Help is checked before parsing, goes to standard output and exits 0; a usage error goes to
    // standard error with 2.
    if (argList.size() >= 2 && (argList[1] == "--help" || argList[1] == "-h" || argList[1] == "help")) {
        std::fputs(kUsageText, stdout);
        return kOk;
    }
    if (!parseArgs(argList, &a, &problem)) return usage(problem);
    // The work runs in the runbase's run folder: the user's paths are taken from here.
    for (const char* option :
         {"--database-dir", "--csv", "--detail-csv", "--pdf", "--xlsx", "--txt", "--model-db", "--plant-db", "--out", "--out-dir"})
        if (a.values.contains(option) && !a.values.value(option).isEmpty())
            a.values[option] = QFileInfo(a.values.value(option)).absoluteFilePath();

    // Installed before any command runs, so the questions in mayWrite are answered by CliPrompts,
    // which receives the --replace flag.
    CliPrompts cli(a.flags.contains("--replace"));
    setPrompts(&cli);

    // The command word is matched exactly; anything else, such as "Check", is a usage error.
    if (a.command == "check") return runCheck(a);
    if (a.command == "calc") return runCalc(a);
    if (a.command == "aggregate") return runAggregate(a);
    if (a.command == "report") return runReport(a);
    if (a.command == "aermod") return runAermod(a);
    return usage(QStringLiteral("Unknown command: ") + a.command);
}
