#include "reports/calcsnapshot.h"

#include "db/appstate.h"
#include "db/trunbase.h"
#include "platform/prompts/prompts.h"

namespace qv {

namespace {

const char* kStep1 =
    "drop table if exists cpremhist;create table cpremhist as select premiss.detrecord,premiss.srecord,"
    "premiss.specno,premiss.component,premiss.recmedtp, premiss.recmedid,premhist.emrate,premhist.period "
    "from premiss join premhist on premiss.detrecord = premhist.detrecord";
const char* kStep2 =
    "CREATE TABLE if not exists cprsrchist (ID INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, SRECORD INTEGER "
    "NOT NULL,PINTERVAL NUMERIC (10, 0) NOT NULL,PERIOD DATETIME NOT NULL, PRODUCTION NUMERIC (17, 6),"
    "PWEEKSPERPRD NUMERIC (2, 0),PDAYSPERWK NUMERIC (1, 0),PHRSPERDAY NUMERIC (2, 0), UNITS VARCHAR (40),"
    "TAG VARCHAR (40));delete from cprsrchist;";
const char* kStep3 = "delete from cprsrchist; insert into cprsrchist select * from prsrchist;";
const char* kStep4 =
    "create table if not exists cpremiss (DETRECORD INTEGER NOT NULL PRIMARY KEY ASC,SRECORD INTEGER "
    "CONSTRAINT FK_prsource REFERENCES prsource (srecord) NOT NULL,SPECNO CHAR (5),COMPONENT VARCHAR (10), "
    "RECMEDTP VARCHAR (2),EMRATE NUMERIC (19, 9),PROCED TEXT,RECMEDID VARCHAR (10) CONSTRAINT FK_emisspt "
    "REFERENCES emisspt (recmedid),EMETHOD VARCHAR (2),DQUALITY VARCHAR (10),CONSTRAINT PK_premiss); "
    "delete from cpremiss;";
const char* kStep5 = "delete from cpremiss; insert into cpremiss select * from premiss;";
const char* kStep6a =
    "drop table if exists cmods; create table cmods as select prochist.detrecord, max(prochist.startdate) as "
    "startdate,prochist.specno as specno2 from prochist where startdate <= '";
const char* kStep6b = "' group by detrecord;";
const char* kStep7 =
    "update cpremiss set specno = (select cmods.specno2 from cmods where cpremiss.detrecord = "
    "cmods.detrecord) where exists (select * from cmods where cmods.detrecord = cpremiss.detrecord)";

// What the change triggers record: which watched table changed, and which streams and
// production rows, so that the copies are patched row by row instead of copied whole.
struct Watch {
    const char* table;
    const char* key;    // the changed row's key columns, or null
    const char* into;   // the temporary table that collects them
};
const Watch kWatches[] = {
    {"premiss", "%1.detrecord", "qv_snapshot_streams"},              // every rate of the stream
    {"premhist", "%1.detrecord, %1.period", "qv_snapshot_rates"},    // the rates of that period
    {"prsrchist", "%1.id", "qv_snapshot_prod"},
    {"prochist", nullptr, nullptr},
};

// More changes than these and one whole copy is cheaper than patching.
constexpr int kStreamPatchLimit = 2000;
constexpr int kRatePatchLimit = 200000;

}  // namespace

CalcSnapshot::CalcSnapshot(Trunbase& rb, AppState& state, QObject* parent)
    : QObject(parent), rb_(rb), s_(state) {
    connect(&rb_, &Trunbase::connectionOpened, this, &CalcSnapshot::onConnectionOpened);
}

QStringList CalcSnapshot::LiteralSteps(const QString& periodEnd) {
    return {QString::fromLatin1(kStep1), QString::fromLatin1(kStep2), QString::fromLatin1(kStep3),
            QString::fromLatin1(kStep4), QString::fromLatin1(kStep5),
            QString::fromLatin1(kStep6a) + periodEnd + QString::fromLatin1(kStep6b), QString::fromLatin1(kStep7)};
}

void CalcSnapshot::onConnectionOpened() {
    // The change triggers are made at the first build: a new runbase gets its tables only
    // after the connection opens.
    allDirty_ = true;
    stale_ = true;
    dataVersion_ = -1;
    tracking_ = false;
    needTriggers_ = true;
}

void CalcSnapshot::installTriggers() {
    needTriggers_ = false;
    auto& db = rb_.qvrcon();
    // The snapshot and the aggregation read the same large tables over and over: a page
    // cache of up to 64 MB keeps them in memory instead of reading them from the file
    // each time (SQLite's default is 2 MB).
    db.execScript(QStringLiteral("PRAGMA cache_size = -65536"));
    tracking_ = db.execScript(QStringLiteral(
        "create temp table if not exists qv_snapshot_dirty (tbl text primary key);"
        "create temp table if not exists qv_snapshot_streams (detrecord integer primary key);"
        "create temp table if not exists qv_snapshot_rates (detrecord integer, period, primary key (detrecord, period))"
        " without rowid;"
        "create temp table if not exists qv_snapshot_prod (id integer primary key)"));
    for (const Watch& w : kWatches) {
        for (const char* ev : {"insert", "update", "delete"}) {
            // A temporary trigger may write a temporary table, named without its schema.
            QString body = QStringLiteral("insert or ignore into qv_snapshot_dirty values ('%1');")
                               .arg(QLatin1String(w.table));
            if (w.key) {
                for (const char* row : {"new", "old"}) {
                    if ((qstrcmp(ev, "insert") == 0 && qstrcmp(row, "old") == 0) ||
                        (qstrcmp(ev, "delete") == 0 && qstrcmp(row, "new") == 0))
                        continue;
                    body += QStringLiteral(" insert or ignore into %1 values (%2);")
                                .arg(QLatin1String(w.into), QString::fromLatin1(w.key).arg(QLatin1String(row)));
                }
            }
            // The name carries a version: a connection that still has triggers of an older
            // build keeps them, and they only add rows nobody reads.
            tracking_ &= db.execScript(QStringLiteral("create temp trigger if not exists qv_snap3_%1_%2 after %2 on %1 "
                                                      "begin %3 end")
                                           .arg(QLatin1String(w.table), QLatin1String(ev), body));
        }
    }
}

void CalcSnapshot::requestRebuild() { stale_ = true; }

bool CalcSnapshot::tableExists(const QString& name) {
    return rb_.qvrcon()
               .scalar(QStringLiteral("select count(*) from sqlite_master where type = 'table' and name = ?"), {name})
               .toInt() > 0;
}

QString CalcSnapshot::dirtyTables() {
    if (!tracking_) return {};
    return rb_.qvrcon().scalar(QStringLiteral("select group_concat(tbl, ',') from temp.qv_snapshot_dirty")).toString();
}

void CalcSnapshot::clearDirty() {
    if (tracking_)
        rb_.qvrcon().execScript(QStringLiteral("delete from temp.qv_snapshot_dirty; delete from temp.qv_snapshot_streams;"
                                               "delete from temp.qv_snapshot_rates; delete from temp.qv_snapshot_prod"));
}

bool CalcSnapshot::runStep(const QString& sql, const QString& failure) {
    auto& db = rb_.qvrcon();
    if (db.execScript(sql)) return true;
    failure_ = failure + db.lastError();
    return false;
}

bool CalcSnapshot::RebuildCalcSnapshot() { return RebuildFor(s_.PeriodEndDate()); }

bool CalcSnapshot::isCurrent() {
    if (needTriggers_ || !tracking_ || stale_ || allDirty_ || builtFor_ != s_.PeriodEndDate()) return false;
    if (!dirtyTables().isEmpty()) return false;
    return rb_.qvrcon().scalar(QStringLiteral("PRAGMA data_version")).toLongLong() == dataVersion_;
}

bool CalcSnapshot::ensure() {
    if (!rb_.qvrcon().isOpen()) return false;
    if (isCurrent()) return true;
    return RebuildCalcSnapshot();
}

ForeignKeysOff::ForeignKeysOff(sql::Connection& db) : db_(db) {
    // The pragma is ignored inside a transaction: then the caller has set it already.
    if (db_.inTransaction()) return;
    restore_ = db_.scalar(QStringLiteral("PRAGMA foreign_keys")).toInt() != 0;
    if (restore_) db_.execScript(QStringLiteral("PRAGMA foreign_keys = off"));
}

ForeignKeysOff::~ForeignKeysOff() {
    if (restore_) {
        const QString e = db_.lastError();
        db_.execScript(QStringLiteral("PRAGMA foreign_keys = on"));
        db_.setLastError(e);
    }
}

bool CalcSnapshot::RebuildFor(const QString& periodEnd) {
    auto& db = rb_.qvrcon();
    if (!db.isOpen()) return false;
    BusyCursor busy;
    ++counters_.builds;
    if (needTriggers_) installTriggers();
    const bool ok = build(periodEnd);
    if (!ok) {
        prompts().message(failure_);
        allDirty_ = true;  // the next build starts over
        stale_ = true;
        return false;
    }
    allDirty_ = false;
    stale_ = false;
    builtFor_ = periodEnd;
    dataVersion_ = db.scalar(QStringLiteral("PRAGMA data_version")).toLongLong();
    return true;
}

bool CalcSnapshot::build(const QString& periodEnd) {
    auto& db = rb_.qvrcon();
    // The copy of the streams refers to sources and emission points, and a stream may name
    // a point that does not exist yet: the copy is made with enforcement off. All steps
    // are one transaction, so a period change costs one commit and a failure leaves the
    // previous snapshot as it was.
    ForeignKeysOff fkOff(db);
    sql::Transaction tx(db);
    if (!tx.ok()) {
        failure_ = QStringLiteral("Error creating cpremhist: ") + db.lastError();
        return false;
    }
    const qint64 version = db.scalar(QStringLiteral("PRAGMA data_version")).toLongLong();
    if (version != dataVersion_ || !tracking_) allDirty_ = true;  // another program wrote to the file
    const QString dirty = dirtyTables();
    const bool full = allDirty_;

    // Steps 1 to 3: the period-independent copies. Only the streams and production rows
    // that changed since the last build are replaced; a whole copy when everything may
    // have changed or the copy is missing.
    const int changedStreams =
        full ? 0 : db.scalar(QStringLiteral("select count(*) from temp.qv_snapshot_streams")).toInt();
    const int changedRates = full ? 0 : db.scalar(QStringLiteral("select count(*) from temp.qv_snapshot_rates")).toInt();
    if (full || changedStreams > kStreamPatchLimit || changedRates > kRatePatchLimit ||
        !tableExists(QStringLiteral("cpremhist"))) {
        ++counters_.fullCopies;
        if (!runStep(QString::fromLatin1(kStep1), QStringLiteral("Error creating cpremhist: "))) return false;
    } else if (changedStreams > 0 || changedRates > 0) {
        // The rows of changed streams (all periods) and of changed rates (their period)
        // are taken out and copied again from the join of the base tables. The joins run
        // in the written order (cross join): from the few changes into the indexes.
        ++counters_.patches;
        if (!runStep(QStringLiteral(
                         "delete from cpremhist where detrecord in (select detrecord from temp.qv_snapshot_streams);"
                         "delete from cpremhist where rowid in (select c.rowid from temp.qv_snapshot_rates r "
                         " cross join cpremhist c on c.detrecord = r.detrecord and c.period = r.period);"
                         "insert into cpremhist select premiss.detrecord,premiss.srecord,premiss.specno,"
                         "premiss.component,premiss.recmedtp,premiss.recmedid,premhist.emrate,premhist.period "
                         "from temp.qv_snapshot_streams s cross join premiss on premiss.detrecord = s.detrecord "
                         "cross join premhist on premhist.detrecord = premiss.detrecord;"
                         "insert into cpremhist select premiss.detrecord,premiss.srecord,premiss.specno,"
                         "premiss.component,premiss.recmedtp,premiss.recmedid,premhist.emrate,premhist.period "
                         "from temp.qv_snapshot_rates r cross join premhist on premhist.detrecord = r.detrecord "
                         " and premhist.period = r.period cross join premiss on premiss.detrecord = premhist.detrecord "
                         "where r.detrecord not in (select detrecord from temp.qv_snapshot_streams)"),
                     QStringLiteral("Error creating cpremhist: ")))
            return false;
    }
    // Finds a stream's rates of a period range (the patch above, aggregation). Made once
    // after each whole copy.
    if (!runStep(QStringLiteral("create index if not exists cpremhist_stream on cpremhist (detrecord, period, emrate)"),
                 QStringLiteral("Error creating cpremhist: ")))
        return false;

    if (full || !tableExists(QStringLiteral("cprsrchist"))) {
        if (!runStep(QString::fromLatin1(kStep2), QStringLiteral("Error creating cprsrchist: "))) return false;
        if (!runStep(QString::fromLatin1(kStep3), QStringLiteral("Error populating cprsrchist: "))) return false;
    } else if (dirty.contains(QLatin1String("prsrchist"))) {
        if (!runStep(QStringLiteral("delete from cprsrchist where id in (select id from temp.qv_snapshot_prod);"
                                    "insert into cprsrchist select * from prsrchist "
                                    "where id in (select id from temp.qv_snapshot_prod)"),
                     QStringLiteral("Error populating cprsrchist: ")))
            return false;
    }
    // Finds a source's production of a period.
    if (!runStep(QStringLiteral("create index if not exists cprsrchist_period on cprsrchist (srecord, period, production)"),
                 QStringLiteral("Error creating cprsrchist: ")))
        return false;

    // Steps 4 to 7 depend on the period, the streams and their procedure versions.
    const bool streamsChanged = dirty.contains(QLatin1String("premiss")) || dirty.contains(QLatin1String("prochist"));
    if (full || streamsChanged || builtFor_ != periodEnd || stale_ || !tableExists(QStringLiteral("cpremiss")) ||
        !tableExists(QStringLiteral("cmods"))) {
        if (!runStep(QString::fromLatin1(kStep4), QStringLiteral("Error creating cpremiss: "))) return false;
        if (!runStep(QString::fromLatin1(kStep5), QStringLiteral("Error populating cpremiss: "))) return false;
        // cmods is written with the period as a bound value; its index keeps step 7 linear.
        if (!runStep(QStringLiteral("drop table if exists cmods"), QStringLiteral("Error creating cmods: ")))
            return false;
        if (!db.exec(QStringLiteral("create table cmods as select prochist.detrecord, max(prochist.startdate) as "
                                    "startdate,prochist.specno as specno2 from prochist where startdate <= ? "
                                    "group by detrecord"),
                     {periodEnd})) {
            failure_ = QStringLiteral("Error creating cmods: ") + db.lastError();
            return false;
        }
        if (!runStep(QStringLiteral("create index if not exists cmods_detrecord on cmods (detrecord)"),
                     QStringLiteral("Error creating cmods: ")))
            return false;
        if (!runStep(QString::fromLatin1(kStep7), QStringLiteral("Error updating cpremiss: "))) return false;
    }

    clearDirty();
    if (!tx.commit()) {
        failure_ = QStringLiteral("Error updating cpremiss: ") + db.lastError();
        return false;
    }
    return true;
}

}  // namespace qv
