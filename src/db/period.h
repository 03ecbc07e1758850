#pragma once
// Reporting-period helpers: period end dates as YYYY-MM-DD texts.

#include <QDate>
#include <QString>

namespace qv {

// Days in the month, February by the Gregorian leap rule. Empty texts give 0 with no
// message; a year outside 1900..2100 gives 0 and "Incorrect Year"; a month outside 1..12
// gives 0 and "Incorrect Month".
int LastDayOfMonth(const QString& year, const QString& month, QString* message = nullptr);

// The day of the interval's period end in that month: 31 for a yearly interval, the last day
// of March, June, September and December for a quarterly one, the month's last day for a
// monthly one; 0 when the month cannot end a period of the interval. The date may still
// not exist (a yearly interval's day 31 in June).
int IntervalEndDay(int interval, int year, int month);

// "YYYY-MM-DD" of the last day of the month, or empty when either text is empty.
QString PeriodEndDate(const QString& year, const QString& month);

// true when the whole text is a whole number (blanks around it allowed).
bool IsWholeNumber(const QString& text, int* value = nullptr);

// Hours in the longest period of the interval (12, 3 or 1 months); 0 for anything else.
int IntervalHours(int interval);

// Months that end a period for the interval, as the month list shows them.
QStringList PeriodMonths(int interval);

// The most recent period of the interval that has ended by 'today'.
void LatestCompletedPeriod(int interval, const QDate& today, int* year, int* month);

}  // namespace qv
