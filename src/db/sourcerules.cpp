#include "db/sourcerules.h"

#include "platform/dataset/fieldtext.h"

namespace qv {

namespace {

bool wholeNumber(const QString& text, long* out) {
    bool ok = false;
    const long v = text.trimmed().toLong(&ok);
    if (ok) *out = v;
    return ok;
}

HoursCheck checkHours(const OperatingTimes& t, const QString& units, long maxHours, bool permitted) {
    // The permitted rates are stored at once, so their refusals say that nothing was.
    const QString stored = permitted ? QStringLiteral(" Nothing was stored.") : QString();
    HoursCheck c;
    long parts[3] = {0, 0, 0};
    const QString* texts[3] = {&t.weeksPerPeriod, &t.daysPerWeek, &t.hoursPerDay};
    bool empty = false;
    for (int i = 0; i < 3; ++i) {
        if (texts[i]->trimmed().isEmpty()) {
            empty = true;
            continue;
        }
        if (!wholeNumber(*texts[i], &parts[i])) {
            c.ok = false;
            c.message = QStringLiteral("\"%1\" is not a whole number of weeks, days or hours.").arg(*texts[i]) + stored;
            return c;
        }
    }
    if (!empty) c.hours = parts[0] * parts[1] * parts[2];
    if (c.hours > maxHours) {
        c.ok = false;
        c.message = QStringLiteral("Total hours of operation for period cannot exceed ") + QString::number(maxHours) +
                    QStringLiteral(" hours. Adjust the hours per day and days per week.");
        return c;
    }
    if (units == QLatin1String("Hours of Operation") && !t.rate.trimmed().isEmpty()) {
        long rate = 0;
        if (!wholeNumber(t.rate, &rate)) {
            c.ok = false;
            c.message = QStringLiteral("\"%1\" is not a whole number of hours.").arg(t.rate) + stored;
            return c;
        }
        if (double(rate) > 1.1 * double(c.hours) || double(rate) < 0.9 * double(c.hours)) {
            c.ok = !permitted;
            c.message = QStringLiteral("Total hours for period should be within 10% of ") + QString::number(c.hours) +
                        QStringLiteral(" hours ");
        }
    }
    return c;
}

}  // namespace

HoursCheck CheckPermittedHours(const OperatingTimes& t, const QString& units, long maxHours) {
    return checkHours(t, units, maxHours, true);
}

HoursCheck CheckCurrentHours(const OperatingTimes& t, const QString& units, long maxHours) {
    return checkHours(t, units, maxHours, false);
}

bool PermittedValues(const OperatingTimes& t, const QString& peakToMean, QVariantList* values, QString* message) {
    struct Field {
        const QString& text;
        FieldType type;
        const char* label;
    };
    const Field fields[] = {{t.rate, FieldType::Number, "Permitted Rate"},
                            {t.weeksPerPeriod, FieldType::Integer, "Permitted w/p"},
                            {t.daysPerWeek, FieldType::Integer, "Permitted d/w"},
                            {t.hoursPerDay, FieldType::Integer, "Permitted h/d"},
                            {peakToMean, FieldType::Number, "Permitted P/M"}};
    values->clear();
    for (const Field& f : fields) {
        QVariant v;
        if (!parseFieldText(f.type, f.text, v)) {
            *message = QStringLiteral("\"%1\" is not a valid value for %2. Nothing was stored.")
                           .arg(f.text, QLatin1String(f.label));
            return false;
        }
        *values << v;
    }
    if ((*values)[4].isNull()) (*values)[4] = 1;
    return true;
}

bool ProductionValues(const OperatingTimes& t, QVariantList* values, QString* badColumn, QString* badText) {
    struct Field {
        const QString& text;
        FieldType type;
        const char* column;
    };
    const Field fields[] = {{t.rate, FieldType::Number, "PRODUCTION"},
                            {t.weeksPerPeriod, FieldType::Integer, "PWEEKSPERPRD"},
                            {t.daysPerWeek, FieldType::Integer, "PDAYSPERWK"},
                            {t.hoursPerDay, FieldType::Integer, "PHRSPERDAY"}};
    values->clear();
    for (const Field& f : fields) {
        QVariant v;
        if (!parseFieldText(f.type, f.text, v)) {
            *badColumn = QLatin1String(f.column);
            *badText = f.text;
            return false;
        }
        *values << v;
    }
    return true;
}

}  // namespace qv
