#include "calc/ratehistory.h"

#include "db/appstate.h"
#include "platform/sql/connection.h"

namespace qv {

namespace {

const QString kStoreError = QStringLiteral("Error accessing emhist data: ");

}  // namespace

QString FormatRate(double value) { return QString::asprintf("%16.9f", value == 0 ? 0.0 : value); }  // no "-0"

bool EmissionRateExists(sql::Connection& db, const QString& periodEnd, qlonglong stream, QString* error) {
    sql::Rows rows;
    if (!db.query(QStringLiteral("select count(id) as cnt from premhist where detrecord = ? and period = ?"),
                  {stream, periodEnd}, rows)) {
        if (error) *error = db.lastError();
        return false;
    }
    if (error) error->clear();
    return !rows.isEmpty() && rows.rows.first().value(0).toLongLong() > 0;
}

CalcOutcome StoreEmissionRate(sql::Connection& db, const AppState& state, qlonglong stream, double rate,
                              bool* stored) {
    if (stored) *stored = false;
    const QString period = state.PeriodEndDate();
    if (period.isEmpty()) return {};
    // The nine-decimal text, leading blanks included; the NUMERIC column keeps it as a number.
    const QString v = FormatRate(rate);
    QString error;
    const bool exists = EmissionRateExists(db, period, stream, &error);
    if (!error.isEmpty()) return CalcOutcome::failure({kStoreError + error});
    const bool ok =
        exists ? db.exec(QStringLiteral("update premhist set emrate = ? where detrecord = ? and period = ?"),
                         {v, stream, period})
               : db.exec(QStringLiteral("insert into premhist (detrecord,pinterval,period,emrate) values (?,?,?,?)"),
                         {stream, state.updateInterval, period, v});
    if (!ok) return CalcOutcome::failure({kStoreError + db.lastError()});
    if (stored) *stored = true;
    return {};
}

EmissionTonnes DeriveEmissionTonnes(const QString& rate, const QString& permittedRate, const QString& production) {
    EmissionTonnes t;
    t.permit = t.period = FormatRate(0);
    if (rate.trimmed().isEmpty()) return t;
    struct Field {
        const QString& text;
        const char* name;
        double value = 0;
    };
    Field fr{rate, "Emission Factor"}, fp{permittedRate, "Permitted Rate"}, fc{production, "Current Period Rate"};
    for (Field* f : {&fr, &fp, &fc}) {
        if (f->text.trimmed().isEmpty()) continue;
        if (!ParseDecimal(f->text, &f->value)) {
            t.ok = false;
            t.message = QStringLiteral("The %1 '%2' is not a number").arg(QLatin1String(f->name), f->text);
            return t;
        }
    }
    // an empty field counts as 0, so its product is 0
    t.permit = FormatRate(fr.value * fp.value / 1000.0);
    t.period = FormatRate(fr.value * fc.value / 1000.0);
    return t;
}

}  // namespace qv
