/*
 * Builds the emission formula's SQL text from the header's constants. Each constant is written as
 * the shortest decimal that reads back as the same double, so the statements and GramsPerSecond
 * compute with identical values.
 */
#include "reports/emissionformula.h"

#include <QLocale>

namespace qv::emission {

namespace {
// The shortest text that reads back as the same double ("4.333", "7", "24", "3.6").
QString literal(double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); }
}  // namespace

QString HoursSql() {
    return QStringLiteral("(ifnull(prsource.weeksperprd,plant.period*%1)*ifnull(prsource.daysperwk,%2)* "
                          "ifnull(prsource.hrsperday,%3))")
        .arg(literal(kWeeksPerMonth), literal(kDaysPerWeek), literal(kHoursPerDay));
}

QString GramsPerSecondSql(const QString& rateTimesActivity, PeakToMean peak) {
    // With PeakToMean::Left the factor is absent from the text. With Applied, a source with an
    // empty pktomean counts as 1.
    const QString pktomean = peak == PeakToMean::Applied ? QStringLiteral(" * ifnull(prsource.pktomean,1)") : QString();
    return QStringLiteral("(%1%2 * ifnull(relcompc.mass_fract,0))/ %3/%4")
        .arg(rateTimesActivity, pktomean, HoursSql(), literal(kPerHourToGramsPerSecond));
}

}  // namespace qv::emission
