#include "reports/aermod.h"

#include <QLocale>
#include <QMap>

#include "db/appstate.h"
#include "db/trunbase.h"
#include "platform/sql/connection.h"
#include "reports/aggregation.h"
#include "reports/calcsnapshot.h"

namespace qv {

namespace {

// Fixed-point figures with a point whatever the locale.
QString fixed(double v, int decimals) { return QString::number(v, 'f', decimals); }
// Rates span many orders of magnitude: scientific, as the model's own examples write them.
QString rate(double v) { return QString::number(v, 'E', 5); }

struct ModelSource {
    QString id, type;
    double xs = 0, ys = 0, zs = 0, ht = 0, dia = 0, tempC = 0, vel = 0, sy = 0, sz = 0, xlen = 0, ylen = 0,
           angle = 0;
};

}  // namespace

QString AermodRecord(const QString& keyword, const QStringList& parameters) {
    QString line = QStringLiteral("SO ") + keyword.leftJustified(8, u' ');
    for (int i = 0; i < parameters.size(); ++i) {
        // The source ID is padded to its full width so the figures line up.
        const QString& p = parameters[i];
        line += u' ';
        // The source ID and the type are names, left-aligned; figures are right-aligned.
        if (i == 0)
            line += p.leftJustified(kAermodIdLength, u' ');
        else if (!p.isEmpty() && p.front().isLetter())
            line += p.leftJustified(8, u' ');
        else
            line += p.rightJustified(11, u' ');
    }
    while (line.endsWith(u' ')) line.chop(1);
    return line;
}

AermodSourceRecords::AermodSourceRecords(Trunbase& rb, CalcSnapshot& snapshot, const AppState& state)
    : rb_(rb), snapshot_(snapshot), s_(state) {}

bool AermodSourceRecords::build(const AermodRequest& req, QStringList* lines, QStringList* messages) {
    auto& db = rb_.qvrcon();
    QString species = req.species.trimmed(), cas = req.cas.trimmed();
    if (species.isEmpty()) {
        species = rb_.SpeciesOfCas(cas);
        if (species.isEmpty()) {
            messages->append(QStringLiteral("No species of the runbase has the CAS number %1.").arg(cas));
            return false;
        }
    } else {
        cas = rb_.CasOfSpecies(species);
        if (cas.isEmpty()) {
            messages->append(QStringLiteral("The species \"%1\" is not in the runbase.").arg(species));
            return false;
        }
    }

    // The model run's sources, all of them: those the inventory does not feed get rate 0.
    QList<ModelSource> sources;
    {
        sql::Connection model;
        if (!model.openReadOnly(req.link.modelDb.trimmed())) {
            messages->append(QStringLiteral("The model database %1 cannot be read: %2")
                                 .arg(req.link.modelDb, model.lastError()));
            return false;
        }
        sql::Rows r;
        if (!model.query(QStringLiteral("select srcid, srctp, xs, ys, zs, ht, stdia, sttemp, stvel, syinit, szinit, "
                                        "xlen, ylen, rotation from source where runid = ? order by srcid"),
                         {PadRunId(req.link.runId)}, r)) {
            messages->append(QStringLiteral("The model database %1 cannot be read: %2")
                                 .arg(req.link.modelDb, model.lastError()));
            return false;
        }
        for (const auto& row : r.rows) {
            ModelSource s;
            s.id = row.value(0).toString().trimmed();
            s.type = row.value(1).toString().trimmed().toUpper();
            double* v[] = {&s.xs, &s.ys, &s.zs, &s.ht, &s.dia, &s.tempC, &s.vel, &s.sy, &s.sz, &s.xlen, &s.ylen, &s.angle};
            for (int i = 0; i < 12; ++i) *v[i] = row.value(2 + i).toDouble();
            sources << s;
        }
    }
    if (sources.isEmpty()) {
        messages->append(QStringLiteral("The model run %1 has no sources in %2.").arg(req.link.runId.trimmed(),
                                                                                   req.link.modelDb));
        return false;
    }
    QStringList refused;
    for (const ModelSource& s : sources) {
        if (s.id.toUtf8().size() > kAermodIdLength)
            refused << QStringLiteral("The source ID %1 is longer than the %2 characters the model reads.")
                           .arg(s.id)
                           .arg(kAermodIdLength);
        if (s.type != QLatin1String("POINT") && s.type != QLatin1String("VOLUME") && s.type != QLatin1String("AREA"))
            refused << QStringLiteral("The source %1 is of type %2: only POINT, VOLUME and AREA sources can be written.")
                           .arg(s.id, s.type);
        else if (s.type == QLatin1String("AREA") && s.xlen <= 0)
            refused << QStringLiteral("The area source %1 has no side length.").arg(s.id);
    }
    if (!refused.isEmpty()) {
        *messages << refused;
        return false;
    }

    // The inventory's figures for the mode and scenario, then per model source the sum of
    // its points' emissions times their fractions.
    StackEmissions agg(rb_, snapshot_, s_);
    QString message;
    if (!agg.BuildStackEmissions(req.mode, req.scenario, &message)) {
        if (!message.isEmpty()) messages->append(message);
        return false;
    }
    if (!ModelSourceDetail(rb_, snapshot_, s_).build(req.link, messages)) return false;
    sql::Rows r;
    if (!db.query(QStringLiteral("select srcid, sum(emission) from modsrcdet where species_id = ? group by srcid"),
                  {species}, r)) {
        messages->append(QStringLiteral("Error accessing report: ") + db.lastError());
        return false;
    }
    QMap<QString, double> gps;
    for (const auto& row : r.rows) gps.insert(row.value(0).toString().trimmed(), row.value(1).toDouble());

    QStringList without;
    for (const ModelSource& s : sources)
        if (gps.value(s.id) == 0) without << s.id;

    lines->clear();
    *lines << QStringLiteral("** Source records from the inventory of %1").arg(s_.selectedFacility)
           << QStringLiteral("** Mode: %1, scenario: %2, period ending %3")
                  .arg(ModeText(req.mode))
                  .arg(req.scenario)
                  .arg(s_.PeriodEndDate())
           << QStringLiteral("** Species: %1 (CAS %2)").arg(species, cas)
           << QStringLiteral("** Model run %1 of %2, plant %3 of %4")
                  .arg(req.link.runId.trimmed(), req.link.modelDb.trimmed(), req.link.plantName.trimmed(),
                       req.link.plantDb.trimmed())
           << QStringLiteral("** Rates in g/s (area sources g/s/m2); exit temperatures in K");
    if (!without.isEmpty())
        *lines << QStringLiteral("** Sources without emissions of the species (rate 0): ") +
                      without.join(QStringLiteral(", "));
    *lines << AermodRecord(QStringLiteral("STARTING"), {});
    for (const ModelSource& s : sources)
        *lines << AermodRecord(QStringLiteral("LOCATION"),
                               {s.id, s.type, fixed(s.xs, 3), fixed(s.ys, 3), fixed(s.zs, 3)});
    for (const ModelSource& s : sources) {
        const double q = gps.value(s.id);
        if (s.type == QLatin1String("POINT")) {
            *lines << AermodRecord(QStringLiteral("SRCPARAM"), {s.id, rate(q), fixed(s.ht, 3), fixed(s.tempC + 273.15, 2),
                                                               fixed(s.vel, 3), fixed(s.dia, 3)});
        } else if (s.type == QLatin1String("VOLUME")) {
            *lines << AermodRecord(QStringLiteral("SRCPARAM"),
                                   {s.id, rate(q), fixed(s.ht, 3), fixed(s.sy, 3), fixed(s.sz, 3)});
        } else {
            // Without a second side the area is square.
            const double ylen = s.ylen > 0 ? s.ylen : s.xlen;
            *lines << AermodRecord(QStringLiteral("SRCPARAM"), {s.id, rate(q / (s.xlen * ylen)), fixed(s.ht, 3),
                                                               fixed(s.xlen, 3), fixed(ylen, 3), fixed(s.angle, 3)});
        }
    }
    *lines << AermodRecord(QStringLiteral("SRCGROUP"), {QStringLiteral("ALL")});
    *lines << AermodRecord(QStringLiteral("FINISHED"), {});
    return true;
}

}  // namespace qv
