#include "calc/ratehistory.h"

#include "platform/dataset/fieldtext.h"

#include "db/appstate.h"
#include "platform/sql/connection.h"

namespace qv {

namespace {

const QString kStoreError = QStringLiteral("Error accessing emhist data: ");

}  // namespace

QString FormatRate(double value) { return FormatFixed(value); }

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
    EmissionRateStore store(db, state.PeriodEndDate(), state.updateInterval);
    return store.store(stream, rate, stored);
}

EmissionRateStore::EmissionRateStore(sql::Connection& db, const QString& periodEnd, int interval)
    : db_(db), period_(periodEnd), interval_(interval) {}
EmissionRateStore::~EmissionRateStore() = default;

// Runs one statement to its first row (or its end); the statement is kept prepared, and
// is prepared afresh after a failure.
bool EmissionRateStore::step(std::unique_ptr<sql::Statement>& st, const char* sqlText, const QVariantList& params,
                             QVariant* first, QString* error) {
    if (!st) st = std::make_unique<sql::Statement>(db_, QString::fromLatin1(sqlText));
    st->reset();
    st->bindAll(params);
    const bool have = st->next();
    if (first) *first = have ? st->value(0) : QVariant();
    const bool ok = st->ok();
    if (!ok) *error = st->error();
    st->reset();  // ends the statement before the next one writes
    if (!ok) st.reset();
    return ok;
}

CalcOutcome EmissionRateStore::store(qlonglong stream, double rate, bool* stored) {
    if (stored) *stored = false;
    if (period_.isEmpty()) return {};
    // The nine-decimal text, leading blanks included; the NUMERIC column keeps it as a number.
    const QString v = FormatRate(rate);
    QString error;
    QVariant id;
    if (!step(exists_, "select id from premhist where detrecord = ? and period = ?", {stream, period_}, &id, &error))
        return CalcOutcome::failure({kStoreError + error});
    // The row found is rewritten by its key: one search of the stream's rates, not two.
    const bool ok = id.isValid() ? step(update_, "update premhist set emrate = ? where id = ?", {v, id}, nullptr, &error)
                            : step(insert_, "insert into premhist (detrecord,pinterval,period,emrate) values (?,?,?,?)",
                                   {stream, interval_, period_, v}, nullptr, &error);
    if (!ok) return CalcOutcome::failure({kStoreError + error});
    if (stored) *stored = true;
    return {};
}

EmissionTonnes DeriveEmissionTonnes(const QString& rate, const QString& permittedRate, const QString& production) {
    EmissionTonnes t;
    if (rate.trimmed().isEmpty()) return t;  // no rate: no tonnes either, rather than a 0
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
