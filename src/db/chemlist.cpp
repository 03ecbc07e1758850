#include "db/chemlist.h"

#include <QFile>

#include "platform/csv/csv.h"
#include "platform/sql/connection.h"

// Resources linked from a static library must be registered by hand.
static void initChemResources() { Q_INIT_RESOURCE(db); }

namespace qv {

namespace {

// Bad lines named in one message at most; the rest are counted.
constexpr int kMaxReportedLines = 20;

QString dbMessage() { return QStringLiteral("Could not access the database: "); }

// Runs a prepared statement with new values; the statement is rebuilt when its
// preparation failed (a table created later, for example).
bool run(sql::Connection& db, std::unique_ptr<sql::Statement>& st, const char* text, const sql::Params& params,
         bool* row, QString* error) {
    if (!st || !st->ok()) st = std::make_unique<sql::Statement>(db, QString::fromLatin1(text));
    st->reset();
    if (st->ok()) st->bindAll(params);
    const bool got = st->ok() && st->next();
    const bool ok = st->ok();
    if (!ok) *error = st->error();
    st->reset();  // ends the read before anything writes
    if (row) *row = got;
    return ok;
}

}  // namespace

ChemList::ChemList(sql::Connection& db) : db_(db) {}
ChemList::~ChemList() = default;

ChemRetrieval ChemList::Retrieve(const QString& table, const QString& file) {
    if (!file.trimmed().isEmpty()) return ReadFile(file.trimmed());
    return RetrieveTable(table.isEmpty() ? QStringLiteral("CHEML") : table);
}

ChemRetrieval ChemList::RetrieveTable(const QString& table) {
    ChemRetrieval r;
    QString sql;
    if (table == QLatin1String("CHEML"))
        sql = QStringLiteral("select species_id,cas from cheml order by species_id");
    else if (table == QLatin1String("RELCOMPC"))
        sql = QStringLiteral("select distinct species_id,cas from relcompc order by species_id");
    else
        return r;
    sql::Rows rows;
    if (!db_.query(sql, {}, rows)) {
        r.messages << dbMessage() + db_.lastError();
        return r;
    }
    for (const auto& row : rows.rows) r.rows.append({row[0].toString(), row[1].toString()});
    r.show = !r.rows.isEmpty();
    return r;
}

ChemRetrieval ChemList::ReadFile(const QString& path) {
    ChemRetrieval r;
    csv::Table t;
    QString error;
    if (!csv::readFile(path, &t, &error)) {
        r.messages << error;
        return r;
    }
    struct Bad {
        int line;
        QString text;
    };
    QVector<Bad> bad;
    for (const auto& e : t.errors) bad.append({e.line, e.text});
    for (const auto& rec : t.records) {
        if (rec.fields.size() != 2) {
            bad.append({rec.line, QStringLiteral("%1 fields; a line holds SPECIES_ID,CAS").arg(rec.fields.size())});
            continue;
        }
        const QString species = rec.fields[0].trimmed();
        const QString cas = rec.fields[1].trimmed();
        if (species.size() > kMaxSpecies) {
            bad.append({rec.line, QStringLiteral("the SPECIES_ID is longer than %1 characters").arg(kMaxSpecies)});
            continue;
        }
        if (cas.size() > kMaxCas) {
            bad.append({rec.line, QStringLiteral("the CAS is longer than %1 characters").arg(kMaxCas)});
            continue;
        }
        r.rows.append({species, cas});
    }
    r.show = true;
    if (!bad.isEmpty()) {
        std::stable_sort(bad.begin(), bad.end(), [](const Bad& a, const Bad& b) { return a.line < b.line; });
        QString text = QStringLiteral("These lines of the file %1 were not listed:").arg(path);
        for (int i = 0; i < bad.size() && i < kMaxReportedLines; ++i)
            text += QStringLiteral("\nLine %1: %2").arg(bad[i].line).arg(bad[i].text);
        if (bad.size() > kMaxReportedLines)
            text += QStringLiteral("\n... and %1 more lines").arg(bad.size() - kMaxReportedLines);
        r.messages << text;
    }
    return r;
}

int ChemList::FindSpecies(const QVector<ChemEntry>& rows, int after, const QString& text) {
    if (text.isEmpty()) return -1;
    for (int row = qMax(after + 1, 1); row <= rows.size(); ++row)
        if (rows[row - 1].species.contains(text, Qt::CaseInsensitive)) return row;
    return -1;
}

int ChemList::FindCas(const QVector<ChemEntry>& rows, const QString& text) {
    if (text.isEmpty()) return -1;
    for (int row = 1; row <= rows.size(); ++row)
        if (rows[row - 1].cas.compare(text, Qt::CaseInsensitive) == 0) return row;
    return -1;
}

QStringList ChemList::SaveToLocal(const QString& species, const QString& cas, bool dataRow, bool* inserted) {
    if (inserted) *inserted = false;
    QString error;
    if (!species.isEmpty()) {
        bool found = false;
        // The key compares as stored: "benzene" is another species than "Benzene".
        if (!run(db_, exists_, "select 1 from chemloc where species_id = ?", {species}, &found, &error))
            return {dbMessage() + error};
        if (found) return {QStringLiteral("This SPECIES_ID is already included in CHEMLOC")};
    }
    if (!dataRow) return {};
    if (!run(db_, insert_, "insert into chemloc (SPECIES_ID,CAS) values (?,?)", {species, cas}, nullptr, &error))
        return {QStringLiteral("Error adding the chemical :") + error};
    if (inserted) *inserted = true;
    return {};
}

QVector<ChemEntry> MasterChemicalList(QString* error) {
    initChemResources();
    QVector<ChemEntry> list;
    QFile f(QStringLiteral(":/chemicals/master_chemicals.csv"));
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("The master chemical list is missing from the program.");
        return list;
    }
    const csv::Table t = csv::parse(csv::decode(f.readAll()));
    if (!t.errors.isEmpty()) {
        if (error)
            *error = QStringLiteral("The master chemical list is damaged at line %1: %2")
                         .arg(t.errors[0].line)
                         .arg(t.errors[0].text);
        return list;
    }
    for (const auto& rec : t.records) {
        if (rec.line == 1) continue;  // the header
        list.append({rec.fields.value(0).trimmed(), rec.fields.value(1).trimmed()});
    }
    return list;
}

bool SeedMasterList(sql::Connection& db, int* inserted, QString* error) {
    if (inserted) *inserted = 0;
    auto fail = [&](const QString& e) {
        if (error) *error = e;
        return false;
    };
    // A file without the inventory tables (a dispersion model's database) gets nothing.
    sql::Rows count;
    if (!db.query(QStringLiteral("select count(*) from sqlite_master where type = 'table' and name = 'CHEML' "
                                 "collate nocase"),
                  {}, count))
        return fail(db.lastError());
    if (count.rows.value(0).value(0).toLongLong() == 0) return true;
    if (!db.query(QStringLiteral("select count(*) from cheml"), {}, count)) return fail(db.lastError());
    if (count.rows.value(0).value(0).toLongLong() > 0) return true;
    QString e;
    const QVector<ChemEntry> list = MasterChemicalList(&e);
    if (list.isEmpty()) return fail(e);

    sql::Transaction t(db);
    if (!t.ok()) return fail(db.lastError());
    sql::Statement st(db, QStringLiteral("insert into cheml (species_id, cas) values (?, ?)"));
    for (const ChemEntry& c : list) {
        st.reset();
        st.bindAll({c.species, c.cas.isEmpty() ? QVariant() : QVariant(c.cas)});
        st.next();
        if (!st.ok()) return fail(st.error());  // the transaction rolls back
    }
    st.reset();
    if (!t.commit()) return fail(db.lastError());
    if (inserted) *inserted = list.size();
    return true;
}

}  // namespace qv
