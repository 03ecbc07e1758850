#include "db/runbasesetup.h"

#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include <algorithm>

#include "platform/sql/connection.h"

namespace qv {

namespace {

// Indexes for the lookups every program makes: a stream's version in force, a stream's
// rates (the Streams page, the store, the snapshot's patch), a source's streams, a
// process's sources, a profile's species. The rates are indexed by stream alone: with the
// period the index grew to two thirds of the table, while a stream has only some hundred
// rates to step over and the period-wide reads (snapshot, check, period report) pass over
// the table once.
const char* kIndexes =
    "drop index if exists qv_premhist_period;"
    "create index if not exists qv_prochist_version on prochist (detrecord, startdate);"
    "create index if not exists qv_premhist_stream on premhist (detrecord);"
    "create index if not exists qv_premiss_source on premiss (srecord);"
    "create index if not exists qv_prsource_process on prsource (record);"
    "create index if not exists qv_relcompc_profile on relcompc (specno);";

// The snapshot's state (one row) and the journal. qv_changes grows only while a snapshot
// is valid and is emptied by the next build; past a bound it gives up and the snapshot is
// rebuilt whole, so a bulk import does not leave a journal as large as the import.
const char* kJournalTables =
    "create table if not exists qv_snapshot (id integer primary key check (id = 1), valid integer not null "
    "default 0, periodend text, yearfrom text, yearto text, fingerprint text);"
    "insert or ignore into qv_snapshot (id, valid) values (1, 0);"
    "create table if not exists qv_changes (tbl text not null, detrecord, period, id);"
    "create trigger if not exists qv_changes_bound after insert on qv_changes when new.rowid > 100000 "
    "begin update qv_snapshot set valid = 0; delete from qv_changes; end;";

// What each input's triggers note: the stream (and period) of a rate, the stream of a stream
// or version, the id of a production row.
struct Watch {
    const char* table;
    const char* columns;  // into qv_changes
    const char* values;   // of the row, %1 = new or old
};
const Watch kWatches[] = {
    {"premhist", "detrecord, period", "%1.detrecord, %1.period"},
    {"premiss", "detrecord", "%1.detrecord"},
    {"prochist", "detrecord", "%1.detrecord"},
    {"prsrchist", "id", "%1.id"},
};

QStringList journalTriggers() {
    QStringList out;
    for (const Watch& w : kWatches) {
        for (const char* ev : {"insert", "update", "delete"}) {
            QString body;
            for (const char* row : {"new", "old"}) {
                if ((qstrcmp(ev, "insert") == 0 && qstrcmp(row, "old") == 0) ||
                    (qstrcmp(ev, "delete") == 0 && qstrcmp(row, "new") == 0))
                    continue;
                body += QStringLiteral("insert into qv_changes (tbl, %1) values ('%2', %3); ")
                            .arg(QLatin1String(w.columns), QLatin1String(w.table),
                                 QString::fromLatin1(w.values).arg(QLatin1String(row)));
            }
            out << QStringLiteral("create trigger if not exists qv_journal_%1_%2 after %2 on %1 "
                                  "when (select valid from qv_snapshot where id = 1) begin %3end")
                       .arg(QLatin1String(w.table), QLatin1String(ev), body);
        }
    }
    return out;
}

bool hasTable(sql::Connection& db, const char* name) {
    return db.scalar(QStringLiteral("select count(*) from sqlite_master where type = 'table' and name = ? "
                                    "collate nocase"),
                     {QLatin1String(name)})
               .toInt() > 0;
}

}  // namespace

int CacheKibFor(qint64 fileBytes, qint64 boundKib) {
    constexpr qint64 kFloor = 2000, kRoom = 8 * 1024;
    return int(std::clamp(fileBytes / 1024 + kRoom, kFloor, std::max(kFloor, boundKib)));
}

bool PrepareRunbase(sql::Connection& db, QString* error) {
    auto fail = [&] {
        if (error) *error = db.lastError();
        return false;
    };
    if (!db.isOpen()) return false;
    // The cache holds pages only once they are read: a small file costs no more than before.
    db.execScript(QStringLiteral("PRAGMA cache_size = -%1").arg(CacheKibFor(QFileInfo(db.path()).size())));
    if (db.isReadOnly()) return true;
    for (const char* t : {"premhist", "premiss", "prochist", "prsrchist", "prsource", "relcompc"})
        if (!hasTable(db, t)) return true;

    sql::Rows have;
    if (!db.query(QStringLiteral("select name from sqlite_master where type in ('index', 'trigger', 'table') and "
                                 "(name like 'qv\\_%' escape '\\')"),
                  {}, have))
        return fail();
    QSet<QString> names;
    for (const auto& r : have.rows) names.insert(r.value(0).toString());
    const QStringList triggers = journalTriggers();
    bool complete = names.contains(QStringLiteral("qv_snapshot")) && names.contains(QStringLiteral("qv_changes")) &&
                    names.contains(QStringLiteral("qv_changes_bound"));
    for (const QString& t : triggers) complete = complete && names.contains(t.section(' ', 5, 5));
    for (const char* i : {"qv_prochist_version", "qv_premhist_stream", "qv_premiss_source", "qv_prsource_process",
                          "qv_relcompc_profile"})
        complete = complete && names.contains(QLatin1String(i));
    if (complete) return true;

    sql::Transaction tx(db);
    if (!tx.ok() || !db.execScript(QLatin1String(kIndexes)) || !db.execScript(QLatin1String(kJournalTables)))
        return fail();
    for (const QString& t : triggers)
        if (!db.execScript(t)) return fail();
    // A trigger was missing: what changed meanwhile was not noted.
    if (!db.execScript(QStringLiteral("update qv_snapshot set valid = 0; delete from qv_changes")) || !tx.commit())
        return fail();
    return true;
}

}  // namespace qv
