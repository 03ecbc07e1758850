#pragma once
// The checks of a source's operating rates: hours of operation against the interval, the
// rate in hours against the hours, and the typed texts read into the values to store.
// Plain rules: the Sources page shows their messages.

#include <QString>
#include <QVariantList>

namespace qv {

// The texts of one row of operating-rate fields, as typed.
struct OperatingTimes {
    QString rate;
    QString weeksPerPeriod;
    QString daysPerWeek;
    QString hoursPerDay;
};

struct HoursCheck {
    bool ok = true;    // false: nothing may be stored
    QString message;   // a refusal, or (with ok) a warning to show
    long hours = 0;    // weeks x days x hours; 0 when one of them is empty
};

// The permitted rates: hours above the interval's longest period, a rate in hours that is
// not a whole number or lies more than 10% from the hours, and non-numbers are refused.
HoursCheck CheckPermittedHours(const OperatingTimes& t, const QString& units, long maxHours);
// The current period's rates: the same checks, but a rate in hours more than 10% from the
// hours is only a warning.
HoursCheck CheckCurrentHours(const OperatingTimes& t, const QString& units, long maxHours);

// The values of the permitted-rate update (rate, weeks, days, hours, peak-to-mean), read
// from the texts; an empty peak-to-mean ratio is 1 (the mean is the peak). False with the
// message naming the field when a text does not fit.
bool PermittedValues(const OperatingTimes& t, const QString& peakToMean, QVariantList* values, QString* message);
// The values of a new production row (rate, weeks, days, hours); empty texts are NULL.
// False with the column name and the text when one does not fit.
bool ProductionValues(const OperatingTimes& t, QVariantList* values, QString* badColumn, QString* badText);

}  // namespace qv
