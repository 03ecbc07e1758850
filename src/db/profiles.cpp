#include "db/profiles.h"

#include "db/trunbase.h"
#include "platform/dataset/fieldtext.h"
#include "platform/sql/connection.h"

namespace qv {

bool IsTotalSpecies(const QString& species) {
    return species.left(2) == QLatin1String("PM") || species.left(16) == QLatin1String("Volatile Organic");
}

MassBalance CheckMassFractions(const QList<ProfileRow>& rows) {
    MassBalance b;
    if (rows.isEmpty()) return b;
    b.empty = false;
    for (const ProfileRow& r : rows)
        if (!IsTotalSpecies(r.species) && !r.fraction.isNull()) b.speciated += r.fraction.toDouble();
    // fractions are stored with nine decimals: compare at that precision
    b.over = b.speciated - 1.0 > 5e-10;
    b.rest = FormatFixed(1.0 - b.speciated);
    return b;
}

bool ReadProfile(sql::Connection& db, const QString& compid, QList<ProfileRow>* rows, QString* error) {
    rows->clear();
    sql::Rows r;
    if (!db.query(QStringLiteral("select species_id, cas, mass_fract from relcompc where compid = ? "
                                 "order by specno, species_id"),
                  {compid}, r)) {
        if (error) *error = db.lastError();
        return false;
    }
    for (const auto& row : r.rows) rows->append({row[0].toString(), row[1].toString(), row[2]});
    return true;
}

bool NextProfileCode(sql::Connection& db, QString* code, QString* error) {
    sql::Rows r;
    if (!db.query(QStringLiteral("select distinct specno from relcompc"), {}, r)) {
        if (error) *error = db.lastError();
        return false;
    }
    long long largest = 0;
    for (const auto& row : r.rows) largest = qMax(largest, row[0].toString().trimmed().toLongLong());
    *code = Trunbase::PadSpecno(QString::number(r.isEmpty() ? 2 : largest + 1));
    return true;
}

namespace {
ProfileOutcome refused(const QString& message) { return {false, message, {}}; }
}  // namespace

ProfileOutcome AddProfile(sql::Connection& db, const QString& name, const QString& component,
                          const QString& species, const QString& cas) {
    // Whole names compared without regard to ASCII case ("%" and "_" are ordinary letters).
    const QVariant n = db.scalar(QStringLiteral("select count(*) from relcompc where compid = ? collate nocase"), {name});
    if (!n.isValid()) return refused(QStringLiteral("Error accessing database"));
    if (n.toInt() > 0)
        return refused(QStringLiteral("The profile name ") + name + QStringLiteral(" already exists. Choose a new unique name."));
    ProfileOutcome o;
    QString error;
    if (!NextProfileCode(db, &o.code, &error)) return refused(QStringLiteral("Error accessing database"));
    if (component.isEmpty()) return refused(QStringLiteral("Incomplete component specification. Can't create profile."));
    if (!db.exec(QStringLiteral("insert into relcompc (specno,component,compid,species_id,cas) values (?, ?, ?, ?, ?)"),
                 {o.code, component, name, species, cas}))
        return refused(QStringLiteral("Error creating profile: ") + db.lastError());
    o.ok = true;
    return o;
}

ProfileOutcome DeleteProfile(sql::Connection& db, const QString& code) {
    const QVariant n = db.scalar(QStringLiteral("select count(*) from premiss where specno = ?"), {code});
    if (!n.isValid()) return refused(db.lastError());
    if (n.toInt() >= 1)
        return refused(QStringLiteral("This profile is referenced by ") + QString::number(n.toInt()) +
                       QStringLiteral(" streams. You must change these references before deleting the profile."));
    if (!db.exec(QStringLiteral("delete from relcompc where specno = ?"), {code})) return refused(db.lastError());
    return {true, {}, code};
}

ProfileOutcome AddSpecies(sql::Connection& db, const QString& code, const QString& component, const QString& compid,
                          const QString& species, const QString& cas, const QList<ProfileRow>& current) {
    if (species.isEmpty()) return refused(QStringLiteral("No chemical was selected"));
    for (const ProfileRow& r : current)
        if (r.species == species)
            return refused(QStringLiteral("The species ") + species + QStringLiteral(" is already included in thic profile"));
    if (code.trimmed().isEmpty()) return refused(QStringLiteral("New profile code is blank. Can't create profile."));
    if (component.isEmpty() || compid.isEmpty())
        return refused(QStringLiteral("Incomplete component specification. Can't create profile."));
    if (!db.exec(QStringLiteral("insert into relcompc (specno,component,compid,species_id,cas) values (?, ?, ?, ?, ?)"),
                 {code, component, compid, species, cas}))
        return refused(QStringLiteral("Error inserting chemical: ") + db.lastError());
    return {true, {}, code};
}

ProfileOutcome DeleteSpecies(sql::Connection& db, const QString& code, const QString& species, int rowCount) {
    if (rowCount <= 1)
        return refused(QStringLiteral(
            "Deleting the single chemical from the list \t\twould also delete the profile! The profile may be in use by "
            "other streams.\t\tIf you want to delete the profile try doing it from the Profile Delete function."));
    if (species.isEmpty()) return refused(QStringLiteral("You must first select a chemical name to delete"));
    if (!db.exec(QStringLiteral("delete from relcompc where specno = ? and species_id = ?"), {code, species}))
        return refused(QStringLiteral("Could not delete the chemical: ") + db.lastError());
    return {true, {}, code};
}

ProfileOutcome RescaleProfile(sql::Connection& db, const QString& code, const QList<ProfileRow>& rows,
                              const QString& restShown) {
    double rest = 0;
    if (!parseNumber(restShown, rest)) rest = 1;  // nothing shown: nothing speciated
    const double s = 1.0 - rest;
    if (s <= 0) return refused(QStringLiteral("Total Speciated Amount is less than 0. Cannnot Rescale"));
    if (rows.isEmpty()) return {true, {}, code};
    sql::Transaction t(db);
    if (!t.ok()) return refused(db.lastError());
    sql::Statement update(db, QStringLiteral("update relcompc set mass_fract = ? where specno = ? and species_id = ?"));
    for (const ProfileRow& r : rows) {
        if (IsTotalSpecies(r.species) || r.fraction.isNull()) continue;
        update.bindAll({r.fraction.toDouble() / s, code, r.species});
        update.next();
        if (!update.ok() || !update.reset()) return refused(QStringLiteral("Error updating profile: ") + update.error());
    }
    if (!t.commit()) return refused(QStringLiteral("Error updating profile: ") + db.lastError());
    return {true, {}, code};
}

ProfileOutcome SaveProfile(sql::Connection& db, const QString& code, const QList<ProfileRow>& rows) {
    if (rows.isEmpty()) return {true, {}, code};
    sql::Transaction t(db);
    if (!t.ok()) return refused(db.lastError());
    sql::Statement update(db, QStringLiteral("update relcompc set mass_fract = ?, cas = ? where specno = ? and species_id = ?"));
    for (const ProfileRow& r : rows) {
        update.bindAll({r.fraction.isNull() ? QVariant() : QVariant(r.fraction.toDouble()), r.cas, code, r.species});
        update.next();
        if (!update.ok() || !update.reset()) return refused(QStringLiteral("Error updating profile: ") + update.error());
    }
    if (!t.commit()) return refused(QStringLiteral("Error updating profile: ") + db.lastError());
    return {true, QStringLiteral("The profile has been updated"), code};
}

}  // namespace qv
