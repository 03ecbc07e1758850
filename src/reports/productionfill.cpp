#include "reports/productionfill.h"

#include "db/period.h"
#include "platform/sql/connection.h"

namespace qv {

void ProposedTargetPeriod(int year, int month, int interval, int* toYear, int* toMonth) {
    int m = month + interval;
    int y = year;
    if (m > 12) {
        m -= 12;
        y += 1;
    }
    *toYear = y;
    *toMonth = m;
}

namespace {

// A period end date from typed boxes, or empty with the message of LastDayOfMonth.
QString endDate(const QString& year, const QString& month, QString* message) {
    int y = 0, m = 0;
    if (!IsWholeNumber(year, &y) || !IsWholeNumber(month, &m)) {
        *message = QStringLiteral("\"%1/%2\" is not a year and month").arg(year.trimmed(), month.trimmed());
        return {};
    }
    if (LastDayOfMonth(QString::number(y), QString::number(m), message) == 0) return {};
    return PeriodEndDate(QString::number(y), QString::number(m));
}

int rowsIn(sql::Connection& db, const QString& period, qlonglong srecord, bool allSources) {
    return allSources ? db.scalar(QStringLiteral("select count(*) from prsrchist where period = ?"), {period}).toInt()
                      : db.scalar(QStringLiteral("select count(*) from prsrchist where period = ? and srecord = ?"),
                                  {period, srecord})
                            .toInt();
}

}  // namespace

CopyCheck CheckProductionCopy(sql::Connection& db, const ProductionCopy& c) {
    CopyCheck k;
    if (c.toYear.trimmed().isEmpty()) {
        k.message = QStringLiteral("Select a valid year and month");
        return k;
    }
    if (c.fromYear.trimmed().isEmpty()) {
        k.message = QStringLiteral("Select a valid existing year and month");
        return k;
    }
    k.from = endDate(c.fromYear, c.fromMonth, &k.message);
    if (k.from.isEmpty()) return k;
    k.to = endDate(c.toYear, c.toMonth, &k.message);
    if (k.to.isEmpty()) return k;
    if (!c.allSources) {
        const QString s = c.source.trimmed();
        bool digits = !s.isEmpty();
        for (QChar ch : s) digits = digits && ch >= '0' && ch <= '9';
        if (!digits) {
            k.step = CopyCheck::Ignored;  // no source number: nothing happens
            return k;
        }
        k.srecord = s.toLongLong();
    }
    const int fromKey = c.fromYear.trimmed().toInt() * 100 + c.fromMonth.trimmed().toInt();
    if (c.selectedYear * 100 + c.selectedMonth < fromKey && rowsIn(db, k.from, k.srecord, c.allSources) == 0) {
        k.message = QStringLiteral("The from period is past the current period and has no data");
        return k;
    }
    if (rowsIn(db, k.to, k.srecord, c.allSources) > 0) {
        k.step = CopyCheck::AskReplace;
        k.message = QStringLiteral("Data Exists for target period: ") + k.to +
                    QStringLiteral(". Do you want to replace the existing data?");
        return k;
    }
    k.step = CopyCheck::Ready;
    return k;
}

bool CopyProduction(sql::Connection& db, const CopyCheck& k, bool allSources, QString* error) {
    const QString source = allSources ? QString() : QStringLiteral(" and srecord = ?");
    const sql::Params extra = allSources ? sql::Params{} : sql::Params{k.srecord};
    sql::Transaction t(db);
    const bool ok =
        t.ok() && db.exec(QStringLiteral("delete from prsrchist where period = ?") + source, sql::Params{k.to} + extra) &&
        db.exec(QStringLiteral("insert into prsrchist (srecord,pinterval,period,production,pweeksperprd,pdaysperwk,"
                               "phrsperday,units,tag) select srecord,pinterval,? as period,production,pweeksperprd,"
                               "pdaysperwk,phrsperday,units,tag from prsrchist where period = ?") +
                    source,
                sql::Params{k.to, k.from} + extra) &&
        t.commit();
    if (!ok && error) *error = db.lastError();
    return ok;
}

}  // namespace qv
