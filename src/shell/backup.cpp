/*
 * Makes and restores backups of an SQLite file in the file's own folder. Backups are found by
 * listing that folder and keeping the names ParseBackupName accepts. A new copy is written once by
 * writeCopy to a fixed unfinished name, then moved by renameNoReplace to the first free name that
 * a generator gives by index: backupNames for backups, safetyNames for the state kept before a
 * restore. A restore runs in a fixed order: check the chosen backup, copy it aside to
 * ".restoring", keep the live file under a safety name, then rename the aside copy over the live
 * file and remove its journal.
 */
#include "shell/backup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <tuple>

#if defined(__linux__)
#include <fcntl.h>
#endif

namespace qv {

QString DateStamp(const QDate& day) {
    return QStringLiteral("%1_%2_%3").arg(day.year()).arg(day.month()).arg(day.day());
}

QString BackupPathOf(const QString& databasePath, const QDate& day) {
    return databasePath + QLatin1Char(';') + DateStamp(day);
}

QString BackupName::when() const {
    QString s = day.toString(Qt::ISODate);
    if (time.isValid()) s += QLatin1Char(' ') + time.toString(Qt::ISODate);
    return s;
}

namespace {

// The naming code and ParseBackupName both use this suffix, so both must keep it last in the name.
const QLatin1String kBeforeRestore("_before_restore");

// Enough for any burst of copies within one second; a bound all the same, so that a folder
// that refuses every name ends the search with a message.
constexpr int kNameTries = 100;

// QChar::isDigit also accepts digits from other scripts; the below-128 test keeps only '0' to '9',
// which toInt reads.
bool digitsOnly(const QString& s) {
    return !s.isEmpty() && s.size() <= 4 &&
           std::all_of(s.begin(), s.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; });
}

// Unlike DateStamp, each field is padded to two digits, as in "14_02_09"; toInt reads both forms
// back.
QString timeStamp(const QTime& t) {
    return QStringLiteral("%1_%2_%3")
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.second(), 2, 10, QLatin1Char('0'));
}

// The n-th name with the time of now: n = 0 the time alone, then counters 2, 3, ...
QString timedName(const QString& databasePath, const QDateTime& now, int n, bool beforeRestore) {
    // At 14:02:09, n = 0 gives "db;2019_3_5_14_02_09" and n = 1 gives "db;2019_3_5_14_02_09_2".
    // The suffix comes after the counter, which is why ParseBackupName chops it off before
    // splitting.
    QString s = BackupPathOf(databasePath, now.date()) + QLatin1Char('_') + timeStamp(now.time());
    if (n > 0) s += QLatin1Char('_') + QString::number(n + 1);
    if (beforeRestore) s += kBeforeRestore;
    return s;
}

struct Found {
    BackupName b;
    QString name;
};

// Only files are listed, hidden ones included; subfolders are not. Each name is judged against the
// live file's bare name.
QList<Found> backupsOf(const QString& databasePath) {
    const QFileInfo live(databasePath);
    QList<Found> found;
    if (live.fileName().isEmpty()) return found;
    for (const QString& n : QDir(live.path()).entryList(QDir::Files | QDir::Hidden)) {
        const BackupName b = ParseBackupName(live.fileName(), n);
        if (b.valid()) found.append({b, n});
    }
    return found;
}

// Any backup of the day counts, whether timed, counted or kept before a restore, so after one
// safety copy every later backup that day carries the time.
bool dayHasBackup(const QString& databasePath, const QDate& day) {
    const QList<Found> found = backupsOf(databasePath);
    return std::any_of(found.begin(), found.end(), [&](const Found& f) { return f.b.day == day; });
}

// The names a new backup may take, in order of preference; empty = skip.
std::function<QString(int)> backupNames(const QString& databasePath, const QDateTime& now) {
    // dayFree is read once, when the generator is built. Index 0 yields the bare day name, or
    // empty when the day is taken, and callers skip empty names. Index i ≥ 1 yields timedName with
    // n = i - 1: i = 1 gives the time alone, i = 2 gives counter 2.
    const bool dayFree = !dayHasBackup(databasePath, now.date());
    return [=](int i) {
        if (i == 0) return dayFree ? BackupPathOf(databasePath, now.date()) : QString();
        return timedName(databasePath, now, i - 1, false);
    };
}

// Safety copies never take the bare day name. i = 0 gives "..._14_02_09_before_restore" and i = 1
// gives "..._14_02_09_2_before_restore".
std::function<QString(int)> safetyNames(const QString& databasePath, const QDateTime& now) {
    return [=](int i) { return timedName(databasePath, now, i, true); };
}

// With a connection, its last error message is used; without one, only the generic text of the
// result code.
QString sqliteText(sqlite3* db, int rc) {
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
}

// The first column of every row of sql as text; false with SQLite's text.
bool columnOf(sqlite3* db, const char* sql, QStringList* rows, QString* error) {
    sqlite3_stmt* st = nullptr;
    // A failed prepare or a failing step leaves rc other than SQLITE_DONE, so both report the
    // error. sqlite3_finalize does nothing on a null statement.
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc == SQLITE_OK)
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            *rows << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    if (rc != SQLITE_DONE) *error = sqliteText(db, rc);
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
}

QString systemText(int e) { return QString::fromLocal8Bit(std::strerror(e)); }

// Copies an SQLite file with the online backup interface into a new file, replacing whatever
// was left there by an earlier attempt. The file is unfinished until its caller renames it.
bool writeCopy(const QString& from, const QString& to, QString* error) {
    // A file or hot journal left over here would be opened as the target database. Removing them
    // makes every copy start from an empty file.
    QFile::remove(to);
    QFile::remove(to + QStringLiteral("-journal"));
    sqlite3* src = nullptr;
    sqlite3* dst = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(from).constData(), &src, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        *error = QStringLiteral("%1 cannot be read: %2").arg(from, sqliteText(src, rc));
        sqlite3_close(src);
        return false;
    }
    // Lets reads wait up to two seconds for another connection's lock instead of failing at once
    // with SQLITE_BUSY.
    sqlite3_busy_timeout(src, 2000);
    rc = sqlite3_open_v2(QFile::encodeName(to).constData(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    bool ok = rc == SQLITE_OK;
    if (ok) {
        sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
        if (!b) {
            ok = false;
        } else {
            // A page count of -1 copies the whole database in one step, and only SQLITE_DONE means
            // every page arrived. If sqlite3_backup_init fails, rc is still the open's SQLITE_OK,
            // and the message comes from dst, where SQLite records that failure.
            rc = sqlite3_backup_step(b, -1);
            sqlite3_backup_finish(b);
            ok = rc == SQLITE_DONE;
        }
    }
    if (!ok) *error = QStringLiteral("%1 could not be written: %2").arg(to, sqliteText(dst, rc));
    sqlite3_close(dst);
    sqlite3_close(src);
    // Removal comes after both connections are closed, so a failed copy leaves no file behind.
    if (!ok) QFile::remove(to);
    return ok;
}

// Gives a finished copy the name to unless a file has that name already. 0, EEXIST or the
// system's error.
int renameNoReplace(const QString& from, const QString& to) {
    const QByteArray f = QFile::encodeName(from);
    const QByteArray t = QFile::encodeName(to);
#if defined(__linux__)
    // RENAME_NOREPLACE makes the existence test and the rename one step that fails with EEXIST.
    // EINVAL or ENOSYS mean the kernel or file system lacks it, so the code falls through to test
    // and rename.
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
    // file systems without an exclusive rename: the single user makes no copy meanwhile
    if (QFileInfo(to).exists() || QFileInfo(to).isSymLink()) return EEXIST;
    return std::rename(f.constData(), t.constData()) == 0 ? 0 : errno;
}

// Copies the database file under the first of names that no file has: nothing is replaced.
bool copyToNewName(const QString& databasePath, const std::function<QString(int)>& names, QString* placed,
                   QString* error) {
    // The database is read once. Each later attempt only tries another name for the same finished
    // file, and every failing path removes it.
    const QString partial = databasePath + QStringLiteral(".partial");
    if (!writeCopy(databasePath, partial, error)) return false;
    for (int i = 0; i < kNameTries; ++i) {
        const QString to = names(i);
        // A skipped name still uses up one of the kNameTries indices.
        if (to.isEmpty()) continue;
        const int e = renameNoReplace(partial, to);
        if (e == 0) {
            *placed = to;
            return true;
        }
        // Only a taken name moves on to the next one; any other error would most likely repeat, so
        // it ends the search.
        if (e != EEXIST) {
            *error = QStringLiteral("%1 could not be written: %2").arg(to, systemText(e));
            QFile::remove(partial);
            return false;
        }
    }
    *error = QStringLiteral("no free name for a copy of %1 beside it").arg(databasePath);
    QFile::remove(partial);
    return false;
}

QString firstFree(const std::function<QString(int)>& names) {
    for (int i = 0; i < kNameTries; ++i) {
        const QString n = names(i);
        // Applies the same skip rules as copyToNewName, but creates nothing.
        if (!n.isEmpty() && !QFileInfo(n).exists() && !QFileInfo(n).isSymLink()) return n;
    }
    return QString();
}

}  // namespace

// For fileName "plant7.s3db", the name "plant7.s3db;2019_3_5_14_02_09_2_before_restore" gives
// beforeRestore, 7 parts, day 2019-03-05, time 14:02:09 and counter 2. An impossible date such as
// 2019_2_30 yields an invalid day, so valid() rejects it.
BackupName ParseBackupName(const QString& fileName, const QString& name) {
    const QString prefix = fileName + QLatin1Char(';');
    if (fileName.isEmpty() || !name.startsWith(prefix)) return {};
    QString stamp = name.mid(prefix.size());
    BackupName b;
    if (stamp.endsWith(kBeforeRestore)) {
        b.beforeRestore = true;
        stamp.chop(kBeforeRestore.size());
    }
    const QStringList parts = stamp.split(QLatin1Char('_'));
    // 3 parts are a date; 6 add the time; 7 add the counter. 4 or 5 parts never come from the
    // naming code.
    if (parts.size() != 3 && parts.size() != 6 && parts.size() != 7) return {};
    if (!std::all_of(parts.begin(), parts.end(), digitsOnly)) return {};
    const QDate day(parts[0].toInt(), parts[1].toInt(), parts[2].toInt());
    if (parts.size() >= 6) {
        b.time = QTime(parts[3].toInt(), parts[4].toInt(), parts[5].toInt());
        if (!b.time.isValid()) return {};
    }
    if (parts.size() == 7) {
        b.counter = parts[6].toInt();
        // timedName starts counting at 2, so a counter of 0 or 1 is not a backup name.
        if (b.counter < 2) return {};
    }
    b.day = day;
    return b;
}

BackupOutcome BackupRunbase(const QString& databasePath, const QDateTime& now) {
    BackupOutcome o;
    // Also false for a folder.
    if (!QFileInfo(databasePath).isFile()) {
        o.message = QStringLiteral("%1 does not exist").arg(databasePath);
        return o;
    }
    o.ok = copyToNewName(databasePath, backupNames(databasePath, now), &o.path, &o.message);
    return o;
}

QString SafetyCopyPath(const QString& databasePath, const QDateTime& now) {
    return firstFree(safetyNames(databasePath, now));
}

QStringList RestoreCandidates(const QString& databasePath) {
    QList<Found> found = backupsOf(databasePath);
    // An untimed first backup gets -1, so it sorts after that day's timed ones. Names break any
    // remaining tie: with equal time and counter, "..._14_02_09_before_restore" is the greater
    // string and comes before "..._14_02_09".
    auto clock = [](const Found& f) { return f.b.time.isValid() ? f.b.time.msecsSinceStartOfDay() : -1; };
    std::sort(found.begin(), found.end(), [&](const Found& a, const Found& b) {
        const int ta = clock(a), tb = clock(b);
        return std::tie(a.b.day, ta, a.b.counter, a.name) > std::tie(b.b.day, tb, b.b.counter, b.name);
    });
    QStringList names;
    for (const Found& f : found) names << f.name;
    return names;
}

bool CheckRunbaseFile(const QString& path, QString* error) {
    sqlite3* db = nullptr;
    // Opened read-only so the check cannot change the file; sqlite3_close accepts the null handle
    // a failed open may leave.
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        *error = QStringLiteral("%1 cannot be opened: %2").arg(path, sqliteText(db, rc));
        sqlite3_close(db);
        return false;
    }
    const QString fault = [db]() -> QString {
        QStringList rows;
        QString error;
        // quick_check yields the single row "ok" when clean, and one row per problem otherwise.
        if (!columnOf(db, "PRAGMA quick_check", &rows, &error)) return error;
        if (rows != QStringList{QStringLiteral("ok")}) return rows.join(QStringLiteral("; "));
        rows.clear();
        if (!columnOf(db, "select count(*) from sqlite_master where type = 'table'", &rows, &error)) return error;
        // an empty file opens and passes the check, but restoring it would lose everything
        if (rows.value(0) == QLatin1String("0")) return QStringLiteral("it holds no tables");
        return QString();
    }();
    sqlite3_close(db);
    if (!fault.isEmpty()) {
        *error = QStringLiteral("%1 is not a sound runbase: %2").arg(path, fault);
        return false;
    }
    return true;
}

RestoreOutcome RestoreRunbase(const QString& databasePath, const QString& chosen, const QDateTime& now) {
    RestoreOutcome o;
    const QFileInfo live(databasePath);
    // only a backup of this very file: the file itself or another file's backup would replace
    // the wrong state
    if (!ParseBackupName(live.fileName(), chosen).valid()) {
        o.message = QStringLiteral("%1 is not a backup of %2").arg(chosen, live.fileName());
        return o;
    }
    const QString chosenPath = live.path() + QLatin1Char('/') + chosen;
    QString error;
    if (!CheckRunbaseFile(chosenPath, &error)) {
        o.message = error;
        return o;
    }
    // Restoring from a copy leaves the chosen backup untouched. The copy also exists before the
    // live file is touched, and it is removed if the safety copy fails.
    const QString aside = databasePath + QStringLiteral(".restoring");
    if (!writeCopy(chosenPath, aside, &error)) {
        o.message = error;
        return o;
    }
    // When there is no live file, no safety copy is made and safetyCopy stays empty.
    if (live.isFile()) {
        QString kept;
        if (!copyToNewName(databasePath, safetyNames(databasePath, now), &kept, &error)) {
            QFile::remove(aside);
            o.message = QStringLiteral("the safety copy could not be made: ") + error;
            return o;
        }
        o.safetyCopy = QFileInfo(kept).fileName();
    }
    // On failure the safety copy stays in place, and the live file is as it was.
    if (std::rename(QFile::encodeName(aside).constData(), QFile::encodeName(databasePath).constData()) != 0) {
        o.message = QStringLiteral("%1 could not be replaced: %2").arg(databasePath, systemText(errno));
        QFile::remove(aside);
        return o;
    }
    // A journal left by the old file must not be played back into the restored one.
    QFile::remove(databasePath + QStringLiteral("-journal"));
    o.ok = true;
    return o;
}

}  // namespace qv
