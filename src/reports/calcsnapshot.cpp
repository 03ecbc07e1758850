#include "reports/calcsnapshot.h"

#include <QCryptographicHash>

#include "db/appstate.h"
#include "db/runbasesetup.h"
#include "db/trunbase.h"
#include "platform/prompts/prompts.h"

namespace qv {

namespace {

const char* kStep7 =
    "update cpremiss set specno = (select cmods.specno2 from cmods where cpremiss.detrecord = "
    "cmods.detrecord) where exists (select * from cmods where cmods.detrecord = cpremiss.detrecord)";

// The snapshot's own tables. cpremhist keeps only what the readers ask for (a stream's
// rates in a period range), clustered on its key so that the key is the only index; the
// rate's id keeps rates stored twice for one period apart. cprsrchist and cpremiss keep
// the base tables' columns: the literal statements insert into them by position.
const char* kCreateCpremhist =
    "create table cpremhist (detrecord INT not null, period NUM not null, emrate NUM, id INTEGER not null, "
    "primary key (detrecord, period, id)) without rowid";
const char* kCreateCprsrchist =
    "CREATE TABLE cprsrchist (ID INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, SRECORD INTEGER NOT NULL,PINTERVAL "
    "NUMERIC (10, 0) NOT NULL,PERIOD DATETIME NOT NULL, PRODUCTION NUMERIC (17, 6),PWEEKSPERPRD NUMERIC (2, 0),"
    "PDAYSPERWK NUMERIC (1, 0),PHRSPERDAY NUMERIC (2, 0), UNITS VARCHAR (40),TAG VARCHAR (40));"
    // finds a source's production of a period (mode 3)
    "create index cprsrchist_period on cprsrchist (srecord, period, production)";
const char* kCreateCpremiss =
    "create table cpremiss (DETRECORD INTEGER NOT NULL PRIMARY KEY ASC,SRECORD INTEGER CONSTRAINT FK_prsource "
    "REFERENCES prsource (srecord) NOT NULL,SPECNO CHAR (5),COMPONENT VARCHAR (10), RECMEDTP VARCHAR (2),EMRATE "
    "NUMERIC (19, 9),PROCED TEXT,RECMEDID VARCHAR (10) CONSTRAINT FK_emisspt REFERENCES emisspt (recmedid),"
    "EMETHOD VARCHAR (2),DQUALITY VARCHAR (10),CONSTRAINT PK_premiss)";
// The declared types CREATE TABLE AS gives the literal cmods; the index keeps step 7 linear.
const char* kCreateCmods =
    "create table cmods (detrecord INT, startdate, specno2 TEXT);"
    "create index cmods_detrecord on cmods (detrecord)";

// ?1, ?2: the selected year's first and last day; ?3: the period end.
// One pass over the rates (premhist has no index on its period: the stream index is half
// the size and a pass is cheaper than 10,000 range searches).
const char* kFillCpremhist =
    "insert into cpremhist select premiss.detrecord, premhist.period, premhist.emrate, premhist.id from premhist "
    "cross join premiss on premiss.detrecord = premhist.detrecord where premhist.period between ?1 and ?2";
const char* kFillCprsrchist = "insert into cprsrchist select * from prsrchist where period between ?1 and ?2";
const char* kFillCmods =
    "insert into cmods select prochist.detrecord, max(prochist.startdate) as startdate,prochist.specno as specno2 "
    "from prochist where startdate <= ?3 group by detrecord";
const char* kFillCpremiss = "insert into cpremiss select * from premiss";

// The rows the journal names, replaced. The joins run in the written order (cross join):
// from the few changes into the indexes.
const char* kPatchRates =
    "delete from cpremhist where detrecord in (select detrecord from qv_changes where tbl = 'premiss');"
    "delete from cpremhist where (detrecord, period) in (select detrecord, period from qv_changes "
    " where tbl = 'premhist');"
    "insert or ignore into cpremhist select premiss.detrecord, premhist.period, premhist.emrate, premhist.id "
    " from (select distinct detrecord from qv_changes where tbl = 'premiss') c "
    " cross join premiss on premiss.detrecord = c.detrecord "
    " cross join premhist on premhist.detrecord = premiss.detrecord and premhist.period between ?1 and ?2;"
    "insert or ignore into cpremhist select premiss.detrecord, premhist.period, premhist.emrate, premhist.id "
    " from (select distinct detrecord, period from qv_changes where tbl = 'premhist' and period between ?1 and ?2) c"
    " cross join premhist on premhist.detrecord = c.detrecord and premhist.period = c.period "
    " cross join premiss on premiss.detrecord = premhist.detrecord";
const char* kPatchProduction =
    "delete from cprsrchist where id in (select id from qv_changes where tbl = 'prsrchist');"
    "insert into cprsrchist select * from prsrchist where id in (select id from qv_changes where tbl = 'prsrchist') "
    " and period between ?1 and ?2";
// Streams whose own row or versions changed.
#define QV_CHANGED_STREAMS "(select detrecord from qv_changes where tbl in ('premiss', 'prochist'))"
const char* kPatchCmods =
    "delete from cmods where detrecord in " QV_CHANGED_STREAMS ";"
    "insert into cmods select prochist.detrecord, max(prochist.startdate) as startdate,prochist.specno as specno2 "
    " from prochist where startdate <= ?3 and detrecord in " QV_CHANGED_STREAMS " group by detrecord";
const char* kPatchCpremiss =
    "delete from cpremiss where detrecord in " QV_CHANGED_STREAMS ";"
    "insert into cpremiss select * from premiss where detrecord in " QV_CHANGED_STREAMS ";"
    "update cpremiss set specno = (select cmods.specno2 from cmods where cpremiss.detrecord = cmods.detrecord) "
    " where detrecord in " QV_CHANGED_STREAMS " and exists (select * from cmods where cmods.detrecord = "
    " cpremiss.detrecord)";
#undef QV_CHANGED_STREAMS

const char* const kTables[] = {"cpremhist", "cprsrchist", "cpremiss", "cmods"};

// Anyone else who writes a snapshot table makes it unprovable: the next build starts over.
// A build's own writes clear the mark again when it ends.
QString guardTriggers(const char* table) {
    QString out;
    for (const char* ev : {"insert", "update", "delete"})
        out += QStringLiteral("create trigger qv_guard_%1_%2 after %2 on %1 when (select valid from qv_snapshot "
                              "where id = 1) begin update qv_snapshot set valid = 0 where id = 1; end;")
                   .arg(QLatin1String(table), QLatin1String(ev));
    return out;
}

// More journal rows than this and one whole copy is cheaper than patching; for the rates
// (a pass over premhist against a range search per changed stream) the bound is lower.
constexpr int kPatchLimit = 50000;
constexpr int kRatePatchLimit = 2000;

}  // namespace

struct CalcSnapshot::Stored {
    bool valid = false;
    QString periodEnd, yearFrom, yearTo, fingerprint;
};

CalcSnapshot::CalcSnapshot(Trunbase& rb, AppState& state, QObject* parent)
    : QObject(parent), rb_(rb), s_(state) {
    // Another file may have the same schema version.
    connect(&rb_, &Trunbase::connectionOpened, this, [this] { verifiedSchema_ = -1; });
}

bool CalcSnapshot::HoldsRatesOf(sql::Connection& db, const QString& from, const QString& to) {
    // Valid (nobody else wrote the copies), nothing changed since, built for that year, and
    // cpremhist is the table this program made (not the literal statements' own).
    return db.scalar(QStringLiteral("select count(*) from qv_snapshot where id = 1 and valid and yearfrom = ?1 and "
                                    "yearto = ?2 and not exists (select 1 from qv_changes) and (select lower(sql) from "
                                    "sqlite_master where type = 'table' and name = 'cpremhist') = lower(?3)"),
                     {from, to, QLatin1String(kCreateCpremhist)})
               .toInt() > 0;
}

void CalcSnapshot::requestRebuild() { verifiedSchema_ = -1; }

void CalcSnapshot::discard() {
    // The rollback took the build's writes back: the file's record of the snapshot says
    // what holds; only what is cached here must go.
    verifiedSchema_ = -1;
}

bool CalcSnapshot::readStored(Stored* st) {
    sql::Rows r;
    if (!rb_.qvrcon().query(QStringLiteral("select valid, periodend, yearfrom, yearto, fingerprint from qv_snapshot "
                                           "where id = 1"),
                            {}, r) ||
        r.isEmpty())
        return false;
    const sql::Row& row = r.rows.first();
    st->valid = row.value(0).toInt() != 0;
    st->periodEnd = row.value(1).toString();
    st->yearFrom = row.value(2).toString();
    st->yearTo = row.value(3).toString();
    st->fingerprint = row.value(4).toString();
    return true;
}

// The schema of the snapshot's tables, their guard triggers, the state and journal tables
// and the journal's triggers on the inputs. Another program that drops or re-creates any of
// them (the literal statements re-create cpremhist and cmods) changes it.
QString CalcSnapshot::fingerprint() {
    sql::Rows r;
    if (!rb_.qvrcon().query(
            QStringLiteral("select type, name, tbl_name, rootpage, sql from sqlite_master where (type = 'trigger' and "
                           "name like 'qv\\_%' escape '\\') or lower(tbl_name) in ('cpremhist', 'cprsrchist', "
                           "'cpremiss', 'cmods', 'qv_snapshot', 'qv_changes') order by type, name"),
            {}, r))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha1);
    for (const sql::Row& row : r.rows) {
        for (const QVariant& v : row) {
            h.addData(v.toString().toUtf8());
            h.addData(QByteArrayView("\x1f", 1));
        }
        h.addData(QByteArrayView("\x1e", 1));
    }
    return QString::fromLatin1(h.result().toHex());
}

bool CalcSnapshot::fingerprintMatches(const QString& stored) {
    auto& db = rb_.qvrcon();
    // The schema version changes with every change of the file's schema by anyone: while it
    // stays, the fingerprint checked last still holds.
    const qint64 version = db.scalar(QStringLiteral("PRAGMA schema_version")).toLongLong();
    if (version == verifiedSchema_ && stored == verifiedFingerprint_) return true;
    if (stored.isEmpty() || fingerprint() != stored) return false;
    verifiedSchema_ = version;
    verifiedFingerprint_ = stored;
    return true;
}

bool CalcSnapshot::currentFor(const QString& periodEnd) {
    Stored st;
    if (!readStored(&st) || !st.valid || st.periodEnd != periodEnd) return false;
    if (rb_.qvrcon().scalar(QStringLiteral("select exists (select 1 from qv_changes)")).toInt() != 0) return false;
    return fingerprintMatches(st.fingerprint);
}

bool CalcSnapshot::isCurrent() { return rb_.qvrcon().isOpen() && currentFor(s_.PeriodEndDate()); }

bool CalcSnapshot::ensure(QString* error) { return RebuildCalcSnapshot(error); }

bool CalcSnapshot::runStep(const QString& sql, const QString& failure, const sql::Params& params) {
    auto& db = rb_.qvrcon();
    if (params.isEmpty()) {
        if (db.execScript(sql)) return true;
        failure_ = failure + db.lastError();
        return false;
    }
    // A text of several statements binds the same values to each (none has a ";" inside).
    for (const QString& one : sql.split(u';', Qt::SkipEmptyParts)) {
        if (one.trimmed().isEmpty()) continue;
        sql::Statement st(db, one);
        if (st.ok()) {
            for (int i = 0; i < st.parameterCount() && i < params.size(); ++i) st.bind(i, params[i]);
            while (st.next()) {
            }
        }
        if (!st.ok()) {
            failure_ = failure + st.error();
            return false;
        }
    }
    return true;
}

bool CalcSnapshot::RebuildCalcSnapshot(QString* error) { return RebuildFor(s_.PeriodEndDate(), error); }

bool CalcSnapshot::RebuildFor(const QString& periodEnd, QString* error) {
    auto& db = rb_.qvrcon();
    if (!db.isOpen()) {
        if (error) *error = QStringLiteral("Could not activate database: no runbase is open");
        return false;
    }
    // Nothing to do writes nothing: an unchanged runbase is opened and read without a sync.
    const QString pe = periodEnd.isNull() ? QStringLiteral("") : periodEnd;
    if (currentFor(pe)) return true;
    BusyCursor busy;
    ++counters_.builds;
    if (!build(pe)) {
        if (error) *error = failure_;
        verifiedSchema_ = -1;
        return false;
    }
    return true;
}

// Drops and makes one of the snapshot's tables with its content for the year or period.
bool CalcSnapshot::remake(const char* table, const QString& from, const QString& to, const QString& periodEnd,
                          bool guarded) {
    const QString t = QLatin1String(table);
    const QString create = QStringLiteral("Error creating ") + t + QStringLiteral(": ");
    const QString fill = t == QLatin1String("cpremhist") || t == QLatin1String("cmods")
                             ? create
                             : QStringLiteral("Error populating ") + t + QStringLiteral(": ");
    const char* ddl = t == QLatin1String("cpremhist")    ? kCreateCpremhist
                      : t == QLatin1String("cprsrchist") ? kCreateCprsrchist
                      : t == QLatin1String("cpremiss")   ? kCreateCpremiss
                                                         : kCreateCmods;
    const char* content = t == QLatin1String("cpremhist")    ? kFillCpremhist
                          : t == QLatin1String("cprsrchist") ? kFillCprsrchist
                          : t == QLatin1String("cpremiss")   ? kFillCpremiss
                                                             : kFillCmods;
    return runStep(QStringLiteral("drop table if exists ") + t, create) && runStep(QLatin1String(ddl), create) &&
           runStep(QLatin1String(content), fill, {from, to, periodEnd}) &&
           (!guarded || runStep(guardTriggers(table), create));
}

bool CalcSnapshot::build(const QString& periodEnd) {
    auto& db = rb_.qvrcon();
    // The copy of the streams refers to sources and emission points, and a stream may name
    // a point that does not exist yet: the copy is made with enforcement off.
    sql::ForeignKeysOff fkOff(db);
    // A runbase whose tables came after it was opened gets its journal now.
    Stored st;
    bool journal = readStored(&st);
    if (!journal) {
        PrepareRunbase(db);
        journal = readStored(&st);
    }
    // All steps are one transaction: a failure leaves the previous snapshot as it was.
    sql::Transaction tx(db);
    if (!tx.ok()) {
        failure_ = QStringLiteral("Error creating cpremhist: ") + db.lastError();
        return false;
    }
    const QString year = periodEnd.left(4);
    const QString from = year + QStringLiteral("-01-01"), to = year + QStringLiteral("-12-31");
    const sql::Params range{from, to, periodEnd};
    const int changes = journal ? db.scalar(QStringLiteral("select count(*) from qv_changes")).toInt() : 0;
    const bool full = !journal || !st.valid || changes > kPatchLimit || !fingerprintMatches(st.fingerprint);

    if (full) {
        // Everything anew: nothing in the file can be trusted.
        ++counters_.fullCopies;
        for (const char* t : kTables)
            if (!remake(t, from, to, periodEnd, journal)) return false;
        if (!runStep(QString::fromLatin1(kStep7), QStringLiteral("Error updating cpremiss: "))) return false;
    } else {
        // The rates and production of the year: copied for another year, else patched.
        if (st.yearFrom != from || st.yearTo != to) {
            ++counters_.yearCopies;
            if (!remake("cpremhist", from, to, periodEnd, true) || !remake("cprsrchist", from, to, periodEnd, true))
                return false;
        } else if (changes > 0) {
            const int rateChanges =
                db.scalar(QStringLiteral("select count(*) from qv_changes where tbl in ('premhist', 'premiss')")).toInt();
            const bool patched = rateChanges > kRatePatchLimit
                                     ? remake("cpremhist", from, to, periodEnd, true)
                                     : runStep(QLatin1String(kPatchRates), QStringLiteral("Error creating cpremhist: "),
                                               range);
            if (!patched ||
                !runStep(QLatin1String(kPatchProduction), QStringLiteral("Error populating cprsrchist: "), range))
                return false;
        }
        // The streams with the profile in force: made for another period, else patched.
        if (st.periodEnd != periodEnd) {
            ++counters_.periodParts;
            if (!remake("cmods", from, to, periodEnd, true) || !remake("cpremiss", from, to, periodEnd, true) ||
                !runStep(QString::fromLatin1(kStep7), QStringLiteral("Error updating cpremiss: ")))
                return false;
        } else if (changes > 0) {
            if (!runStep(QLatin1String(kPatchCmods), QStringLiteral("Error creating cmods: "), range) ||
                !runStep(QLatin1String(kPatchCpremiss), QStringLiteral("Error updating cpremiss: "), range))
                return false;
        }
        if (changes > 0) ++counters_.patches;
    }

    if (journal) {
        // The record that lets the next process trust what is here, with the fingerprint of
        // the schema as this build leaves it.
        const QString print = fingerprint();
        if (!runStep(QStringLiteral("delete from qv_changes"), QStringLiteral("Error updating cpremiss: ")) ||
            !runStep(QStringLiteral("update qv_snapshot set valid = 1, periodend = ?3, yearfrom = ?1, yearto = ?2, "
                                    "fingerprint = ?4 where id = 1"),
                     QStringLiteral("Error updating cpremiss: "), {from, to, periodEnd, print}))
            return false;
    }
    if (!tx.commit()) {
        failure_ = QStringLiteral("Error updating cpremiss: ") + db.lastError();
        return false;
    }
    return true;
}

}  // namespace qv
