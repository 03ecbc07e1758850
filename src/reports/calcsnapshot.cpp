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

// Base tables whose changes make a copy stale, and the copy they feed.
struct Watch {
    const char* table;
    const char* feeds;
};
const Watch kWatches[] = {{"premiss", "cpremhist"}, {"premhist", "cpremhist"}, {"prsrchist", "cprsrchist"}};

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
    tracking_ = db.execScript(QStringLiteral("create temp table if not exists qv_snapshot_dirty (tbl text primary key)"));
    for (const Watch& w : kWatches) {
        for (const char* ev : {"insert", "update", "delete"}) {
            const QString body = QStringLiteral("insert or ignore into qv_snapshot_dirty values ('%1')")
                                     .arg(QLatin1String(w.feeds));
            // A temporary trigger may write a temporary table, named without its schema.
            tracking_ &= db.execScript(QStringLiteral("create temp trigger if not exists qv_dirty_%1_%2 after %2 on %1 "
                                         "begin %3; end")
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
    if (tracking_) rb_.qvrcon().execScript(QStringLiteral("delete from temp.qv_snapshot_dirty"));
}

bool CalcSnapshot::runStep(const QString& sql, const QString& failure) {
    auto& db = rb_.qvrcon();
    if (db.execScript(sql)) return true;
    const QString e = db.lastError();
    db.execScript(QStringLiteral("PRAGMA foreign_keys = on"));
    prompts().message(failure + e);
    allDirty_ = true;  // a half-made snapshot is rebuilt whole next time
    stale_ = true;
    return false;
}

bool CalcSnapshot::RebuildCalcSnapshot() { return RebuildFor(s_.PeriodEndDate()); }

bool CalcSnapshot::ensure() {
    if (!needTriggers_ && tracking_ && !stale_ && !allDirty_ && builtFor_ == s_.PeriodEndDate() && dirtyTables().isEmpty()) {
        const qint64 v = rb_.qvrcon().scalar(QStringLiteral("PRAGMA data_version")).toLongLong();
        if (v == dataVersion_) return true;
    }
    return RebuildCalcSnapshot();
}

bool CalcSnapshot::RebuildFor(const QString& periodEnd) {
    auto& db = rb_.qvrcon();
    if (!db.isOpen()) return false;
    BusyCursor busy;
    ++counters_.builds;
    if (needTriggers_) installTriggers();
    const qint64 version = db.scalar(QStringLiteral("PRAGMA data_version")).toLongLong();
    if (version != dataVersion_ || !tracking_) allDirty_ = true;  // another program wrote to the file
    const QString dirty = dirtyTables();

    // Steps 1 to 3: period-independent copies, redone only when their inputs changed.
    if (allDirty_ || dirty.contains(QLatin1String("cpremhist")) || !tableExists(QStringLiteral("cpremhist"))) {
        ++counters_.fullCopies;
        if (!runStep(QString::fromLatin1(kStep1), QStringLiteral("Error creating cpremhist: "))) return false;
    }
    if (allDirty_ || dirty.contains(QLatin1String("cprsrchist")) || !tableExists(QStringLiteral("cprsrchist"))) {
        if (!runStep(QString::fromLatin1(kStep2), QStringLiteral("Error creating cprsrchist: "))) return false;
        if (!runStep(QString::fromLatin1(kStep3), QStringLiteral("Error populating cprsrchist: "))) return false;
    }
    // Steps 4 to 7 depend on the period. The copy of the streams refers to sources and
    // emission points; a stream may name a point that does not exist yet, so the copy runs
    // with enforcement off (it is restored in the same text).
    if (!runStep(QString::fromLatin1(kStep4), QStringLiteral("Error creating cpremiss: "))) return false;
    if (!runStep(QStringLiteral("PRAGMA foreign_keys = off; ") + QString::fromLatin1(kStep5) +
                     QStringLiteral(" PRAGMA foreign_keys = on;"),
                 QStringLiteral("Error populating cpremiss: ")))
        return false;
    // cmods is written with the period as a bound value; its index keeps step 7 linear.
    if (!runStep(QStringLiteral("drop table if exists cmods"), QStringLiteral("Error creating cmods: ")))
        return false;
    if (!db.exec(QStringLiteral("create table cmods as select prochist.detrecord, max(prochist.startdate) as "
                                "startdate,prochist.specno as specno2 from prochist where startdate <= ? "
                                "group by detrecord"),
                 {periodEnd})) {
        prompts().message(QStringLiteral("Error creating cmods: ") + db.lastError());
        allDirty_ = stale_ = true;
        return false;
    }
    if (!runStep(QStringLiteral("create index if not exists cmods_detrecord on cmods (detrecord)"),
                 QStringLiteral("Error creating cmods: ")))
        return false;
    if (!runStep(QString::fromLatin1(kStep7), QStringLiteral("Error updating cpremiss: "))) return false;

    clearDirty();
    allDirty_ = false;
    stale_ = false;
    builtFor_ = periodEnd;
    dataVersion_ = db.scalar(QStringLiteral("PRAGMA data_version")).toLongLong();
    return true;
}

}  // namespace qv
