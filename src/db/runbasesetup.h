#pragma once
// What every program does to a runbase right after connecting, before it reads or writes:
// the window's logon, the command line, qvseed and the benchmarks all call this one routine,
// so nothing depends on which program touched the file first.
//
// - a page cache sized for the file (SQLite's default of 2 MB rereads the large tables);
// - the indexes the program's queries need (they change no table and no row);
// - the change journal: permanent triggers on the calculation snapshot's inputs (premiss,
//   premhist, prsrchist, prochist) that note every changed row in qv_changes while a valid
//   snapshot exists (qv_snapshot.valid). Any writer that goes through SQLite fires them, so
//   a snapshot built by one process can be proven current, or patched, by the next.
//
// Every statement is "if not exists": on a runbase that has them all it writes nothing.
// Creating a missing trigger invalidates the snapshot: changes made while it was missing
// were not noted.

#include <QString>

namespace qv {

namespace sql {
class Connection;
}

// Settings, indexes and journal. A file that cannot be written gets the settings only; a
// file without the inventory tables (e.g. a dispersion model's database) goes on without
// indexes and journal. False with SQLite's text in *error when a step fails.
bool PrepareRunbase(sql::Connection& db, QString* error = nullptr);

// The page cache, in KiB, for a file of that many bytes: the whole file plus room for the
// work tables, between SQLite's default and a bound that keeps a command's memory small.
// SQLite's sorter may take as much again for an ORDER BY or DISTINCT over large tables,
// hence the default bound of 40 MB; a pass that only reads pages (the integrity check)
// may ask for more.
constexpr qint64 kCacheBoundKib = 40 * 1024;
int CacheKibFor(qint64 fileBytes, qint64 boundKib = kCacheBoundKib);

}  // namespace qv
