#pragma once
// The SO pathway of a dispersion model control file: the model run's sources (model
// database) with their emission rates from the inventory, through the plant mapping's
// fractions (ModelLink: each emission point's own aggregate). Every record is checked
// before anything is written; plain rules: the lines are returned, the messages too.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <optional>

#include "reports/modelsourcedetail.h"

namespace qv {

class Trunbase;
class CalcSnapshot;
struct AppState;
struct ModelSource;
struct PointEmissions;
struct AermodGroupKeys;

// How SRCGROUP records gather the model sources besides ALL: by the inventory department
// or process that feeds each source most.
enum class SourceGroups { None, Department, Process };
// "none", "department", "process"; false for anything else.
bool ParseSourceGroups(const QString& text, SourceGroups* out);

struct AermodRequest {
    ModelLinkInput link;
    QString species;  // the species' name; empty when cas names it or with allSpecies
    QString cas;
    bool allSpecies = false;  // one file per species that reaches a model source
    int mode = 1;             // AggregationMode; not used with monthly
    int scenario = 0;
    // The year's average rate in SRCPARAM and the months' factors in EMISFACT, from each
    // period's emission at that period's production.
    bool monthly = false;
    // Without SO STARTING / SO FINISHED, for the model's SO INCLUDED.
    bool includeForm = false;
    SourceGroups groups = SourceGroups::None;
};

// One species' records.
struct AermodFile {
    QString species, cas;
    QString fileName;  // so_<CAS or species>.inp, made safe for a file name
    double total = 0;  // g/s over the run's sources
    QStringList lines;
};

// The longest source ID the model reads; the longest source group ID.
inline constexpr int kAermodIdLength = 12;
inline constexpr int kAermodGroupIdLength = 8;

// One record in the model's fixed columns: pathway in 1-2, keyword in 4-11, parameters
// from column 13, separated by blanks.
QString AermodRecord(const QString& keyword, const QStringList& parameters);

// A model source as the model reads it: every figure checked and in the model's units.
struct AermodSource {
    QString id, type;
    double xs = 0, ys = 0, zs = 0;
    double ht = 0, tempK = 0, vel = 0, dia = 0;  // POINT
    double sy = 0, sz = 0;                       // VOLUME (sz also AREA's Szinit)
    double xlen = 0, ylen = 0, angle = 0;        // AREA
    QStringList notes;                           // what was assumed, for a comment
};

// Checks every source of the run (IDs, types, the parameters of its type); false with one
// message per problem, each naming the source and the field.
bool CheckAermodSources(const QList<ModelSource>& sources, QList<AermodSource>* out, QStringList* messages);

// Per source of one species: the rate (g/s; the year's average with monthly factors), the
// factors of the months (when monthly and the rate is not 0) and the source group.
struct AermodRates {
    QVector<double> rate;
    QVector<std::optional<std::array<double, 12>>> factors;
    QVector<QString> group;  // the group ID; empty: ALL only
};

// The records of one species: comments, LOCATION, SRCPARAM, EMISFACT, SRCGROUP.
QStringList AermodSpeciesRecords(const QStringList& comments, const QList<AermodSource>& sources,
                                 const AermodRates& rates, bool includeForm);

// A name made of the text's letters, digits, '.', '-' and '_' ("630-08-0", "Lead_compounds").
QString SafeFileName(const QString& text);

class AermodSourceRecords {
public:
    AermodSourceRecords(Trunbase& rb, CalcSnapshot& snapshot, const AppState& state);

    // Aggregates for the request in the selected period and returns the records of the
    // species, or of every species that reaches a model source. False with the messages,
    // and then nothing is to be written.
    bool build(const AermodRequest& request, QList<AermodFile>* files, QStringList* messages);

private:
    bool resolveSpecies(const AermodRequest& req, QString* species, QString* cas, QStringList* messages);
    // Each emission point's figures for the request (the aggregation, or the year month by
    // month); what they are of, for messages.
    bool pointFigures(const AermodRequest& req, PointEmissions* points, QString* what, QStringList* messages);
    QStringList comments(const AermodRequest& req, const AermodFile& f, const QList<AermodSource>& sources,
                         const AermodRates& rates, const AermodGroupKeys& keys) const;

    Trunbase& rb_;
    CalcSnapshot& snapshot_;
    const AppState& s_;
};

// The index of an all-species run: a CSV with species, CAS, file and total g/s.
QList<QStringList> AermodIndexLines(const QList<AermodFile>& files);

// Writes the text to a temporary file renamed into place: a failure leaves the old file.
bool WriteTextFile(const QString& path, const QStringList& lines, QString* error);

}  // namespace qv
