#include "shell/backup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qv {

QString DateStamp(const QDate& day) {
    return QStringLiteral("%1_%2_%3").arg(day.year()).arg(day.month()).arg(day.day());
}

QString BackupPathOf(const QString& databasePath, const QDate& day) {
    return databasePath + QLatin1Char(';') + DateStamp(day);
}

namespace {

QString sqliteText(sqlite3* db, int rc) {
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
}

// Copies an SQLite file with the online backup interface into a new file beside the target
// and renames it over the target: the target is never half written.
bool copyDatabase(const QString& from, const QString& to, QString* error) {
    const QString partial = to + QStringLiteral(".partial");
    QFile::remove(partial);
    sqlite3* src = nullptr;
    sqlite3* dst = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(from).constData(), &src, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        *error = QStringLiteral("%1 cannot be read: %2").arg(from, sqliteText(src, rc));
        sqlite3_close(src);
        return false;
    }
    sqlite3_busy_timeout(src, 2000);
    rc = sqlite3_open_v2(QFile::encodeName(partial).constData(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                         nullptr);
    bool ok = rc == SQLITE_OK;
    if (ok) {
        sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
        if (!b) {
            ok = false;
        } else {
            rc = sqlite3_backup_step(b, -1);
            sqlite3_backup_finish(b);
            ok = rc == SQLITE_DONE;
        }
        if (!ok) *error = QStringLiteral("%1 could not be written: %2").arg(to, sqliteText(dst, rc));
    } else {
        *error = QStringLiteral("%1 could not be written: %2").arg(to, sqliteText(dst, rc));
    }
    sqlite3_close(dst);
    sqlite3_close(src);
    if (ok && std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(to).constData()) != 0) {
        *error = QStringLiteral("%1 could not be written: %2").arg(to, QString::fromLocal8Bit(std::strerror(errno)));
        ok = false;
    }
    if (!ok) QFile::remove(partial);
    return ok;
}

}  // namespace

bool BackupRunbase(const QString& databasePath, const QDate& day, QString* error) {
    if (!QFileInfo(databasePath).isFile()) {
        *error = QStringLiteral("%1 does not exist").arg(databasePath);
        return false;
    }
    return copyDatabase(databasePath, BackupPathOf(databasePath, day), error);
}

QStringList RestoreCandidates(const QString& databaseDir, const QString& databasePath) {
    const QString f = QFileInfo(databasePath).fileName();
    QStringList names;
    if (f.isEmpty()) return names;
    for (const QString& n : QDir(databaseDir).entryList(QDir::Files, QDir::Name))
        if (n.contains(f) && !n.endsWith(QLatin1String(".partial")) && !n.endsWith(QLatin1String("-journal")))
            names << n;
    // the file itself first, then its copies newest first (by the date in their stamp)
    auto key = [&](const QString& n) {
        const QStringList d = n.section(';', 1).split('_');
        return d.size() == 3 ? QDate(d[0].toInt(), d[1].toInt(), d[2].toInt()) : QDate();
    };
    std::stable_sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
        if ((a == f) != (b == f)) return a == f;
        return key(a) > key(b);
    });
    return names;
}

bool CheckRunbaseFile(const QString& path, QString* error) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        *error = QStringLiteral("%1 cannot be opened: %2").arg(path, sqliteText(db, rc));
        sqlite3_close(db);
        return false;
    }
    sqlite3_stmt* st = nullptr;
    QString result;
    rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            if (!result.isEmpty()) result += QStringLiteral("; ");
            result += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        }
    }
    if (rc != SQLITE_DONE) result = sqliteText(db, rc);
    sqlite3_finalize(st);
    sqlite3_close(db);
    if (result != QLatin1String("ok")) {
        *error = QStringLiteral("%1 is not a sound runbase: %2").arg(path, result);
        return false;
    }
    return true;
}

RestoreOutcome RestoreRunbase(const QString& databaseDir, const QString& databasePath, const QString& chosen,
                              const QDate& day) {
    RestoreOutcome o;
    const QString chosenPath = databaseDir + QLatin1Char('/') + chosen;
    const QString target = chosen.section(';', 0, 0);
    const bool copy = chosen.contains(';') && !target.isEmpty();
    QString error;
    QString aside;
    if (copy) {
        // The chosen copy is checked and read aside first: a same-day copy has the name the
        // safety copy is about to take.
        if (!CheckRunbaseFile(chosenPath, &error)) {
            o.message = error;
            return o;
        }
        aside = databaseDir + QLatin1Char('/') + target + QStringLiteral(".restoring");
        if (!copyDatabase(chosenPath, aside, &error)) {
            o.message = error;
            return o;
        }
    }
    if (QFileInfo(databasePath).isFile() && !BackupRunbase(databasePath, day, &error)) {
        if (!aside.isEmpty()) QFile::remove(aside);
        o.message = QStringLiteral("The safety copy could not be made, nothing was restored: ") + error;
        return o;
    }
    if (copy) {
        const QString targetPath = databaseDir + QLatin1Char('/') + target;
        if (std::rename(QFile::encodeName(aside).constData(), QFile::encodeName(targetPath).constData()) != 0) {
            o.message = QStringLiteral("%1 could not be replaced: %2").arg(targetPath, QString::fromLocal8Bit(std::strerror(errno)));
            QFile::remove(aside);
            return o;
        }
        // A journal left by the old file must not be played back into the restored one.
        QFile::remove(targetPath + QStringLiteral("-journal"));
        o.replaced = true;
    }
    o.ok = true;
    return o;
}

}  // namespace qv
