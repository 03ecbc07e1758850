#pragma once
// Speciation profiles: the rows of relcompc that split a component into species by mass
// fraction. The rules of the Contaminants page without its window: mass balance, new
// profile codes, adding and deleting profiles and species, rescaling and saving.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace qv::sql {
class Connection;
}

namespace qv {

// A species that stands for a total ("PM...", "Volatile Organic...") is not a part of the
// split: it stays out of the mass balance and is never rescaled.
bool IsTotalSpecies(const QString& species);

struct ProfileRow {
    QString species;
    QString cas;
    QVariant fraction;  // NULL: no fraction typed
};

struct MassBalance {
    bool empty = true;     // the profile has no rows: nothing to show
    double speciated = 0;  // S: the fractions of the species that are not totals
    bool over = false;     // S > 1: the warning is due
    QString rest;          // 1 - S as "%16.9f"
};
MassBalance CheckMassFractions(const QList<ProfileRow>& rows);
inline const QString kMassWarning = QStringLiteral("Mass Fractions must add up to 1 or less!");

// The rows of a profile (by composition ID) in grid order.
bool ReadProfile(sql::Connection& db, const QString& compid, QList<ProfileRow>* rows, QString* error);

// The code of a new profile: 1 more than the largest code, 2 in an empty table; "%5d".
bool NextProfileCode(sql::Connection& db, QString* code, QString* error);

struct ProfileOutcome {
    bool ok = false;
    QString message;  // the refusal or failure; empty on success
    QString code;     // the new profile's code
};

// A new profile with its first species (no fraction yet). Refused when a profile of that
// name exists (whole names, ASCII case ignored) or the component is empty.
ProfileOutcome AddProfile(sql::Connection& db, const QString& name, const QString& component,
                          const QString& species, const QString& cas);
// Deletes the profile's rows unless a stream's own code names it.
ProfileOutcome DeleteProfile(sql::Connection& db, const QString& code);
// Adds a species to the profile with the given code and composition ID.
ProfileOutcome AddSpecies(sql::Connection& db, const QString& code, const QString& component, const QString& compid,
                          const QString& species, const QString& cas, const QList<ProfileRow>& current);
ProfileOutcome DeleteSpecies(sql::Connection& db, const QString& code, const QString& species, int rowCount);
// Divides the fractions of the species that are not totals by S = 1 - the rest shown; all
// rows in one transaction.
ProfileOutcome RescaleProfile(sql::Connection& db, const QString& code, const QList<ProfileRow>& rows,
                              const QString& restShown);
// Writes every row's fraction and CAS; all rows or none. An empty fraction is stored as NULL.
ProfileOutcome SaveProfile(sql::Connection& db, const QString& code, const QList<ProfileRow>& rows);

}  // namespace qv
