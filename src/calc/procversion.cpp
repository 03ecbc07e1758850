/*
 * Reads and writes the prochist rows that hold each version of a stream's procedure, keyed by
 * detrecord and a month-start date. SaveProcedure and SetVersionProfile either update an existing
 * row or add one through InsertProcedureVersion. The method and quality setters only update rows
 * with an exact start date. ProcedureTextChanged and SaveProcedure use the same text
 * normalisation, so a text that counts as unchanged is also the text that saving refuses.
 */
#include "calc/procversion.h"

#include "db/versions.h"
#include "platform/sql/connection.h"

namespace qv {

// The query is an aggregate without group by, so it returns one row even when no version
// qualifies; that row's null id reads as 0. *v is cleared first, so a failed query leaves no stale
// fields.
bool ReadVersionInForce(sql::Connection& db, qlonglong detrecord, const QString& periodEnd, VersionInForce* v,
                        QString* error) {
    *v = VersionInForce{};
    sql::Rows r;
    if (!db.query(QStringLiteral("select id, detrecord, pinterval, max(startdate) as startdate,specno,proced,emethod,"
                                 "dquality from prochist where detrecord = ? and startdate <= ?"),
                  {detrecord, periodEnd}, r)) {
        if (error) *error = db.lastError();
        return false;
    }
    v->id = r.value(0, "id").toLongLong();
    v->startDate = r.value(0, "startdate").toString();
    v->specno = r.value(0, "specno").toString();
    v->proced = r.value(0, "proced").toString();
    v->emethod = r.value(0, "emethod").toString();
    v->dquality = r.value(0, "dquality").toString();
    return true;
}

QString VersionStartOfMonth(const QString& year, const QString& month) {
    // The month is read as a number and padded to two digits, so month "7" gives "-07-01" and "12"
    // gives "-12-01"; the year is used as given.
    return QStringLiteral("%1-%2-01").arg(year).arg(month.toInt(), 2, 10, QLatin1Char('0'));
}

namespace {
// Only one trailing CR LF goes: "a\r\nb\r\n" becomes "a\r\nb", while a bare LF at the end stays.
QString withoutLastLineEnd(QString t) {
    if (t.endsWith(QLatin1String("\r\n"))) t.chop(2);
    return t;
}
QString normalised(QString t) { return t.trimmed().replace(QLatin1String("\r\n"), QLatin1String("\n")); }
// Gives year*100 + month, so the same month of different years never matches; SaveProcedure builds
// the selected period's key the same way.
int monthKey(const QString& date) { return date.left(4).toInt() * 100 + date.mid(5, 2).toInt(); }
}  // namespace

// "x = 1\r\n" and " x = 1" compare equal: the last CR LF, the surrounding blanks and the CR of
// each line end are ignored.
bool ProcedureTextChanged(const QString& text, const QString& loaded) {
    return normalised(withoutLastLineEnd(text)) != normalised(withoutLastLineEnd(loaded));
}

CalcOutcome SaveProcedure(sql::Connection& db, const SaveProcedureRequest& q) {
    const QString text = withoutLastLineEnd(q.text);
    if (q.text.isEmpty()) return CalcOutcome::failure({QStringLiteral("No procedure is defined")});
    // With an empty loaded text every text counts as a change; otherwise an unchanged text is
    // refused before the database is touched.
    if (!withoutLastLineEnd(q.loadedText).isEmpty() && !ProcedureTextChanged(text, q.loadedText))
        return CalcOutcome::failure({QStringLiteral("No change to the current procedure detected")});
    if (q.emethod.isEmpty() || q.dquality.isEmpty())
        return CalcOutcome::failure({QStringLiteral("You must first set the Method and Data Quality parameters")});
    // The match ignores case and position, so "emrate = a*b" on any line passes.
    if (!text.toUpper().contains(QLatin1String("EMRATE")))
        return CalcOutcome::failure({QStringLiteral("The last line of the procedure must set the EMRATE equation")});

    sql::Rows r;
    if (!db.query(QStringLiteral("select id, max(startdate) as sdate from prochist where detrecord = ?"), {q.detrecord},
                  r))
        return CalcOutcome::failure({db.lastError()});
    const QString latest = r.value(0, "sdate").toString();
    qlonglong target = r.value(0, "id").toLongLong();
    // The latest version is only rewritten when it starts in the selected month; any other month,
    // and a stream with no version, gets a new row.
    const bool sameMonth = !latest.isEmpty() && monthKey(latest) == q.year.toInt() * 100 + q.month.toInt();
    {
        // The new version and its text are one step: all or nothing.
        sql::Transaction t(db);
        QString error;
        if (!t.ok()) return CalcOutcome::failure({db.lastError()});
        if (sameMonth) {
            if (!db.exec(QStringLiteral("update prochist set proced = ? where id = ?"), {text, target}))
                return CalcOutcome::failure({db.lastError()});
        } else if (!InsertProcedureVersion(db,
                                           {q.detrecord, q.interval, VersionStartOfMonth(q.year, q.month), q.specno,
                                            q.emethod, q.dquality, text},
                                           &error, &target)) {
            return CalcOutcome::failure({error});
        }
        if (!t.commit()) return CalcOutcome::failure({db.lastError()});
    }
    // The text is read back by target after the commit: that is the latest row, or whatever
    // InsertProcedureVersion writes through its last argument.
    const QString stored = db.scalar(QStringLiteral("select proced from prochist where id = ?"), {target}).toString();
    if (stored.isEmpty()) return CalcOutcome::failure({QStringLiteral("Error posting the new procedure")});
    return {true, {QStringLiteral("Procedure has been saved")}};
}

CalcOutcome SetVersionProfile(sql::Connection& db, const ProfileChange& c) {
    sql::Rows r;
    // Only a version starting exactly on startdate is updated, and then only its profile code;
    // with no such row, a whole version is added with the page's values.
    if (!db.query(QStringLiteral("select id from prochist where detrecord = ? and startdate = ?"),
                  {c.detrecord, c.startdate}, r))
        return CalcOutcome::failure({db.lastError()});
    if (r.isEmpty()) {
        QString error;
        if (!InsertProcedureVersion(db, {c.detrecord, c.interval, c.startdate, c.specno, c.emethod, c.dquality, c.proced},
                                    &error))
            return CalcOutcome::failure({error});
        return {};
    }
    if (!db.exec(QStringLiteral("update prochist set specno = ? where id = ?"), {c.specno, r.rows[0][0]}))
        return CalcOutcome::failure({db.lastError()});
    return {};
}

namespace {
// column is one of the program's own names, never a user's text.
CalcOutcome setVersionText(sql::Connection& db, const char* column, qlonglong detrecord, const QString& startdate,
                           const QString& value) {
    if (!db.exec(QStringLiteral("update prochist set %1 = ? where detrecord = ? and startdate = ?")
                     .arg(QLatin1String(column)),
                 {value, detrecord, startdate}))
        return CalcOutcome::failure({db.lastError()});
    return {};
}
}  // namespace

CalcOutcome SetVersionMethod(sql::Connection& db, qlonglong detrecord, const QString& startdate,
                             const QString& emethod) {
    return setVersionText(db, "emethod", detrecord, startdate, emethod);
}

CalcOutcome SetVersionQuality(sql::Connection& db, qlonglong detrecord, const QString& startdate,
                              const QString& dquality) {
    return setVersionText(db, "dquality", detrecord, startdate, dquality);
}

}  // namespace qv
