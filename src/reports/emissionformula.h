#pragma once
// The emission formula, once: a source's operating hours in a period and a stream's grams
// per second, as SQL fragments for the statements and as the C++ twin the one-pass period
// computation uses. Both read the same constants, so the figures agree to the last bit.

#include <QString>

namespace qv::emission {

// What an empty operating-time field of a source stands for.
inline constexpr double kWeeksPerMonth = 4.333;  // per month of the reporting interval
inline constexpr double kDaysPerWeek = 7;
inline constexpr double kHoursPerDay = 24;
// Rate x activity per hour to grams per second (1000 / 3600).
inline constexpr double kPerHourToGramsPerSecond = 3.6;

// The hours of a source in one period: "(weeks x days x hours)" over prsource, with the
// interval's months (plant.period) times kWeeksPerMonth for empty weeks.
QString HoursSql();

// Whether a source's peak-to-mean ratio enters the figure (the permitted contribution of a
// point leaves it out).
enum class PeakToMean { Applied, Left };

// "(<rate x activity> [* peak-to-mean] * mass fraction)/ hours/3.6" over prsource, relcompc
// and plant; rateTimesActivity is an SQL expression.
QString GramsPerSecondSql(const QString& rateTimesActivity, PeakToMean peak = PeakToMean::Applied);

// The same arithmetic in the same order.
inline double GramsPerSecond(double rateTimesActivity, double pktomean, double massFract, double hours) {
    return (rateTimesActivity * pktomean * massFract) / hours / kPerHourToGramsPerSecond;
}

}  // namespace qv::emission
