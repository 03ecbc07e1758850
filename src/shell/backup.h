#pragma once
// Backup and restore of a runbase file: dated copies beside it ("plant7.s3db;2019_3_5"), one
// per day, made with SQLite's online backup so that a copy never holds half a transaction,
// and a restore that checks the chosen copy before anything is replaced.

#include <QDate>
#include <QString>
#include <QStringList>

namespace qv {

// "2019_3_5": year, month and day without leading zeros.
QString DateStamp(const QDate& day);
// The dated copy of a database file: path + ";" + stamp.
QString BackupPathOf(const QString& databasePath, const QDate& day);

// Copies the database file to its dated copy of that day, replacing an earlier one of the
// same day; all or nothing. False with the reason.
bool BackupRunbase(const QString& databasePath, const QDate& day, QString* error);

// The files of the folder whose names contain the database file's name (with case): the
// file itself and its backups, newest first after the file itself.
QStringList RestoreCandidates(const QString& databaseDir, const QString& databasePath);

// A file that opens as an SQLite database and passes its quick check. False with the reason.
bool CheckRunbaseFile(const QString& path, QString* error);

struct RestoreOutcome {
    bool ok = false;
    bool replaced = false;  // the database file now holds the chosen copy
    QString message;        // the failure, or empty
};

// Restores the chosen file (a name in the database folder) over the file it is a copy of
// (its name up to the first ";"). First the chosen copy is checked and read aside, then the
// current file gets its dated safety copy, then the copy replaces it in one rename, so a
// failure at any step leaves the current file as it was. Choosing the database file itself
// (no ";") only makes the safety copy.
RestoreOutcome RestoreRunbase(const QString& databaseDir, const QString& databasePath, const QString& chosen,
                              const QDate& day);

}  // namespace qv
