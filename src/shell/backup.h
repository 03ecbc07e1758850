#pragma once
// Backup and restore of a runbase file. Backups lie beside the file and are named after it:
// "plant7.s3db;2019_3_5" is the first backup of 5 March 2019. No backup ever replaces another
// file, so every state once kept stays there until the user removes it:
// - a backup of a day that has any backup already (a safety copy too) carries the time as well,
//   "plant7.s3db;2019_3_5_14_02_09", rather than asking whether to replace the first; so the
//   day's name alone always marks its earliest backup;
// - a restore first keeps the current state as "plant7.s3db;2019_3_5_14_02_09_before_restore",
//   so restoring today's backup leaves that backup as it was;
// - two of them within one second add a counter: "..._14_02_09_2", "..._14_02_09_2_before_restore".
// Copies are made with SQLite's online backup into an unfinished file, which then takes its
// name in one rename, so no copy is ever half written and the live file is replaced only by a
// complete, checked copy.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>

namespace qv {

// "2019_3_5": year, month and day without leading zeros.
QString DateStamp(const QDate& day);
// The first backup of a day: path + ";" + stamp.
QString BackupPathOf(const QString& databasePath, const QDate& day);

// What a name says as a backup of the database file called fileName (no folder). Not valid for
// any other name: the file itself, its journal, unfinished copies, a backup of another file.
struct BackupName {
    QDate day;
    QTime time;                  // null for the day's first backup, named by the date alone
    int counter = 0;             // 0, or 2, 3, ... after the time
    bool beforeRestore = false;  // the state kept by a restore
    bool valid() const { return day.isValid(); }
    // "2019-03-05", or "2019-03-05 14:02:09" when the name carries the time.
    QString when() const;
};
BackupName ParseBackupName(const QString& fileName, const QString& name);

struct BackupOutcome {
    bool ok = false;
    QString path;     // the backup written
    QString message;  // the failure, or empty
};
// Copies the database file to a new backup named as above for the moment now.
BackupOutcome BackupRunbase(const QString& databasePath, const QDateTime& now);

// The name a restore at the moment now gives the current state, as things stand: a restore
// takes the next free name should this one be taken meanwhile, and reports the name it took.
QString SafetyCopyPath(const QString& databasePath, const QDateTime& now);

// The names of the database file's backups in its folder, newest first. A day's first backup
// counts as its earliest, since every later one of that day carries the time.
QStringList RestoreCandidates(const QString& databasePath);

// A file that opens as an SQLite database and passes its quick check. False with the reason.
bool CheckRunbaseFile(const QString& path, QString* error);

struct RestoreOutcome {
    bool ok = false;
    QString safetyCopy;  // the name the state before the restore is kept under; empty if there was no file
    QString message;     // the failure, or empty
};

// Restores the chosen backup (a name from RestoreCandidates) over the database file. First the
// backup is checked and read aside, then the current file is kept under its safety name, then
// the copy replaces it in one rename, so a failure at any step leaves the current file as it
// was. The chosen backup itself is only read.
RestoreOutcome RestoreRunbase(const QString& databasePath, const QString& chosen, const QDateTime& now);

}  // namespace qv
