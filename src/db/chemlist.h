#pragma once
// The facility's local chemical list (table chemloc) and where its species come from:
// the master list cheml, the species already used in profiles (relcompc) or a CSV file of
// the user's. The window that fills chemloc shows and asks; the rules live here, and
// nothing here shows a message: every step returns the texts to show, in order.
//
// Also the program's own master chemical list, which a runbase gets when its cheml has
// no rows, since no profile can name a species that cheml lacks.

#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

namespace qv {

namespace sql {
class Connection;
class Statement;
}  // namespace sql

struct ChemEntry {
    QString species;
    QString cas;
    bool operator==(const ChemEntry&) const = default;
};

// What "Retrieve Data" gives the list of species.
struct ChemRetrieval {
    bool show = false;         // the list shows rows; otherwise it stays as it was
    QVector<ChemEntry> rows;
    QStringList messages;      // to show, in order
};

class ChemList {
public:
    // The longest texts a chemical list file may hold in its two fields.
    static constexpr int kMaxSpecies = 140;
    static constexpr int kMaxCas = 11;

    explicit ChemList(sql::Connection& db);
    ~ChemList();
    ChemList(const ChemList&) = delete;
    ChemList& operator=(const ChemList&) = delete;

    // A file named in file wins; otherwise the table, "CHEML" when table is empty.
    ChemRetrieval Retrieve(const QString& table, const QString& file);
    // "CHEML": the master list; "RELCOMPC": the species used in profiles, each species and
    // CAS once; any other name gives nothing. A query without rows leaves the list as it
    // was.
    ChemRetrieval RetrieveTable(const QString& table);
    // A CSV file without header, two fields a line: SPECIES_ID (up to 140 characters) and
    // CAS (up to 11), blanks around each dropped. A line with another number of fields or
    // a longer text is left out and named, with its number, in one message; the other
    // lines are listed. A file that cannot be read gives its message and leaves the list
    // as it was.
    static ChemRetrieval ReadFile(const QString& path);

    // Searches of the shown list, whose rows count from 1 (row 0 is the header).
    // The first row after `after` whose species contains text, in any letter case; -1
    // when none does or text is empty.
    static int FindSpecies(const QVector<ChemEntry>& rows, int after, const QString& text);
    // The first row whose whole CAS equals text in any letter case; -1 when none does or
    // text is empty.
    static int FindCas(const QVector<ChemEntry>& rows, const QString& text);

    // Adds one species of the shown list to chemloc. A species that chemloc holds already
    // (the same letters in the same case) is refused; nothing is added when the current
    // row is not a data row. Returns the messages to show; *inserted tells whether a row
    // was added.
    QStringList SaveToLocal(const QString& species, const QString& cas, bool dataRow, bool* inserted = nullptr);

private:
    sql::Connection& db_;
    std::unique_ptr<sql::Statement> exists_;
    std::unique_ptr<sql::Statement> insert_;
};

// The program's master chemical list: the criteria pollutants with their usual totals and
// the hazardous air pollutants, in the order of the shipped file. Empty, with *error set,
// when the file is missing from the program or unreadable.
QVector<ChemEntry> MasterChemicalList(QString* error = nullptr);

// Fills cheml with the master list when cheml has no rows, in one transaction; a table
// that has rows, or a file without the table, is left alone. *inserted is the number of
// rows added (0 when none were needed). False with the database's text in *error.
bool SeedMasterList(sql::Connection& db, int* inserted = nullptr, QString* error = nullptr);

}  // namespace qv
