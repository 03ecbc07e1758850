#pragma once
// The link between the inventory's emission points and the sources of a dispersion-model
// run. The run's sources come from the model database, the plant mapping (inv_map: which
// emission point feeds which model source, with what share) from the plant database; both
// files are only read. A model source's emission is the sum, over the mapping rows that
// feed it, of that emission point's own aggregate times the row's fraction: the one rule
// the model source detail report, the model data window and the AERMOD records use.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <functional>

#include "reports/modelsourcedetail.h"

namespace qv {

namespace sql {
class Connection;
}

// The figures of a model source, in the order of the model database's columns.
enum ModelColumn { Xs, Ys, Zs, Ht, StDia, StTemp, StVel, SyInit, SzInit, XLen, YLen, Rotation, PitVol, Radius, NVerts,
                   kModelColumns };
// The model database's column of each figure ("sttemp").
QString ModelColumnName(ModelColumn c);

struct ModelSource {
    QString id;     // as stored: the mapping names it so
    QString type;   // upper case, trimmed
    QVariant value[kModelColumns];  // as stored: a check decides what is usable
};

struct ModelMapRow {
    int source = 0;    // index into ModelLink::sources()
    QString recmedid;  // the inventory's emission point
    double fraction = 0;
};

// The aggregate of one emission point and species; per process record as well, so that
// a model source's share of a department or process can be told.
struct PointEmission {
    QString recmedtp;
    double emission = 0;
    QHash<qint64, double> byRecord;
    std::array<double, 12> month{};  // month by month, when the figures are a year's
};

// Every emission point's aggregate of the last aggregation (stkemiss), per species.
struct PointEmissions {
    QStringList species, cas;                              // by species index
    QHash<QString, QHash<int, PointEmission>> points;      // recmedid -> species index -> figures
    int speciesIndex(const QString& name) const { return int(species.indexOf(name)); }
    bool isEmpty() const { return points.isEmpty(); }
};

// The statement that reads the per-point aggregate from stkemiss: one row per emission
// point, species and process record (stacks, vents and fugitive points only).
QString PointEmissionsSql();
bool ReadPointEmissions(sql::Connection& db, PointEmissions* out, QString* error);

class ModelLink {
public:
    // Reads the run's sources and the plant's mapping rows for them. False with messages
    // naming the file; a mapping fraction that is missing, not a number or outside 0..1
    // is refused.
    bool read(const ModelLinkInput& in, QStringList* messages);

    const QList<ModelSource>& sources() const { return sources_; }
    const QList<ModelMapRow>& mapping() const { return mapping_; }
    const ModelLinkInput& input() const { return in_; }

    // One term of a model source's emission: a mapping row and a species that reaches
    // its point, with the point's figure times the fraction.
    struct Term {
        int source = 0;
        const ModelMapRow* row = nullptr;
        int species = 0;
        const PointEmission* point = nullptr;
        double emission = 0;  // point emission x fraction, g/s
    };
    // Every term, model source by model source in the run's order, mapping rows in the
    // plant database's order.
    QList<Term> terms(const PointEmissions& points) const;
    // Per model source (index): the sum over its mapping rows of the point's value times
    // the fraction. pointValue gives an emission point's figure (0 when it has none).
    QVector<double> sourceSums(const std::function<double(const QString& recmedid)>& pointValue) const;
    // The same for one species of the aggregate.
    QVector<double> sourceEmissions(const PointEmissions& points, int species) const;

private:
    ModelLinkInput in_;
    QList<ModelSource> sources_;
    QList<ModelMapRow> mapping_;
};

// A stored value as a number: false when it is missing (NULL or blank) or is not a
// number; *notNumber tells which.
bool ModelNumber(const QVariant& v, double* out, bool* notNumber = nullptr);

// Replaces modsrcdet by one row per term: the model source's figures, the mapping row,
// the species and its emission, and that emission as a percentage of the species' total
// over every point. One transaction; false with the database's text.
bool WriteModelSourceDetailTable(sql::Connection& db, const ModelLink& link, const PointEmissions& points,
                                 QString* error);

}  // namespace qv
