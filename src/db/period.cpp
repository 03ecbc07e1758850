#include "db/period.h"

#include <QStringList>

namespace qv {

bool IsWholeNumber(const QString& text, int* value) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (ok && value) *value = v;
    return ok;
}

int LastDayOfMonth(const QString& year, const QString& month, QString* message) {
    if (message) message->clear();
    if (year.isEmpty() || month.isEmpty()) return 0;
    int y = 0, m = 0;
    if (!IsWholeNumber(year, &y) || y < 1900 || y > 2100) {
        if (message) *message = QStringLiteral("Incorrect Year");
        return 0;
    }
    if (!IsWholeNumber(month, &m) || m < 1 || m > 12) {
        if (message) *message = QStringLiteral("Incorrect Month");
        return 0;
    }
    return QDate(y, m, 1).daysInMonth();  // February by the Gregorian leap rule
}

int IntervalEndDay(int interval, int year, int month) {
    switch (interval) {
    case 12: return 31;
    case 3: return (month == 3 || month == 12) ? 31 : (month == 6 || month == 9) ? 30 : 0;
    case 1: return (month >= 1 && month <= 12) ? QDate(year, month, 1).daysInMonth() : 0;
    default: return 0;
    }
}

QString PeriodEndDate(const QString& year, const QString& month) {
    if (year.isEmpty() || month.isEmpty()) return {};
    const int d = LastDayOfMonth(year, month);
    return QStringLiteral("%1-%2-%3")
        .arg(year.trimmed())
        .arg(month.trimmed().toInt(), 2, 10, QLatin1Char('0'))
        .arg(d, 2, 10, QLatin1Char(' '));
}

int IntervalHours(int interval) {
    switch (interval) {
    case 12: return 8760;
    case 3: return 2208;
    case 1: return 744;
    default: return 0;
    }
}

QStringList PeriodMonths(int interval) {
    switch (interval) {
    case 12: return {QStringLiteral("12")};
    case 3: return {QStringLiteral("3"), QStringLiteral("6"), QStringLiteral("9"), QStringLiteral("12")};
    case 1: {
        QStringList l;
        for (int m = 1; m <= 12; ++m) l << QString::number(m);
        return l;
    }
    default: return {};
    }
}

void LatestCompletedPeriod(int interval, const QDate& today, int* year, int* month) {
    const int step = (interval == 12 || interval == 3) ? interval : 1;
    // the month before this one has ended; walk back to a month that ends a period
    QDate d = QDate(today.year(), today.month(), 1).addMonths(-1);
    while (d.month() % step != 0) d = d.addMonths(-1);
    *year = d.year();
    *month = d.month();
}

}  // namespace qv
