/*
 * Links emission points to dispersion-model sources. Point emissions come from stkemiss; the run's
 * model sources and the plant's point-to-source mapping come from two other databases. A source's
 * figure is the sum of its mapped points' emissions, each times the mapping's fraction. read fills
 * sources_ and mapping_, and sourceSums, sourceEmissions and terms index sources_ through each
 * mapping row's source. WriteModelSourceDetailTable joins everything into modsrcdet, one row per
 * source, point and species.
 */
#include "reports/modellink.h"

#include <QLocale>
#include <QSet>

#include <algorithm>
#include <cmath>

#include "platform/sql/connection.h"

namespace qv {

QString ModelColumnName(ModelColumn c) {
    // The array's order is the column order the read query selects and modsrcdet declares, from xs
    // to nverts.
    static const char* names[kModelColumns] = {"xs",     "ys",     "zs",   "ht",       "stdia",
                                               "sttemp", "stvel",  "syinit", "szinit", "xlen",
                                               "ylen",   "rotation", "pitvol", "radius", "nverts"};
    return QLatin1String(names[c]);
}

// True only for a finite number. Null, or text that is blank after trimming, gives false with
// *notNumber left false. Text that does not parse, or parses to infinity or NaN, sets *notNumber.
// Text is read with the C locale, so "0.5" parses but "0,5" does not.
bool ModelNumber(const QVariant& v, double* out, bool* notNumber) {
    if (notNumber) *notNumber = false;
    if (v.isNull()) return false;
    bool ok = false;
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) {
        const QString text = v.toString().trimmed();
        if (text.isEmpty()) return false;
        *out = QLocale::c().toDouble(text, &ok);
    } else {
        *out = v.toDouble(&ok);
    }
    if (ok && !std::isfinite(*out)) ok = false;
    if (!ok && notNumber) *notNumber = true;
    return ok;
}

// Only points of type AS or AF, summed per point, species and record.
QString PointEmissionsSql() {
    return QStringLiteral(
        "select recmedid, recmedtp, species_id, cas, record, sum(emission) from stkemiss "
        "where recmedtp in ('AS','AF') group by recmedid, species_id, record");
}

// Species get indexes in the order first met. Rows for one point and species accumulate: records 5
// and 7 with 1.0 and 2.0 give emission 3.0 and byRecord {5: 1.0, 7: 2.0}.
bool ReadPointEmissions(sql::Connection& db, PointEmissions* out, QString* error) {
    *out = PointEmissions();
    QHash<QString, int> ids;
    sql::Statement q(db, PointEmissionsSql());
    while (q.next()) {
        const QString name = q.value(2).toString();
        auto it = ids.find(name);
        if (it == ids.end()) {
            it = ids.insert(name, int(out->species.size()));
            out->species << name;
            out->cas << q.value(3).toString();
        }
        PointEmission& p = out->points[q.value(0).toString()][it.value()];
        p.recmedtp = q.value(1).toString();
        const double e = q.value(5).toDouble();
        p.emission += e;
        p.byRecord[q.value(4).toLongLong()] += e;
    }
    if (!q.ok()) {
        if (error) *error = q.error();
        return false;
    }
    return true;
}

bool ModelLink::read(const ModelLinkInput& in, QStringList* messages) {
    in_ = in;
    sources_.clear();
    mapping_.clear();
    const QString modelDb = in.modelDb.trimmed(), plantDb = in.plantDb.trimmed();
    {
        // The model connection lives only in this block, so that database is released before the
        // plant database is opened.
        sql::Connection model;
        sql::Rows r;
        QString select = QStringLiteral("select srcid, srctp");
        for (int c = 0; c < kModelColumns; ++c) select += QStringLiteral(", ") + ModelColumnName(ModelColumn(c));
        if (!model.openReadOnly(modelDb) ||
            !model.query(select + QStringLiteral(" from source where runid = ? order by srcid"), {PadRunId(in.runId)},
                         r)) {
            messages->append(QStringLiteral("The model database %1 cannot be read: %2").arg(modelDb, model.lastError()));
            return false;
        }
        for (const sql::Row& row : r.rows) {
            ModelSource s;
            s.id = row.value(0).toString();
            // Types are compared trimmed and upper-case, so " as " and "AS" read alike.
            s.type = row.value(1).toString().trimmed().toUpper();
            for (int c = 0; c < kModelColumns; ++c) s.value[c] = row.value(2 + c);
            sources_ << s;
        }
    }
    QHash<QString, int> sourceOf;
    for (int i = 0; i < sources_.size(); ++i) sourceOf.insert(sources_[i].id, i);

    sql::Connection plant;
    sql::Rows r;
    if (!plant.openReadOnly(plantDb) ||
        !plant.query(QStringLiteral("select srcid, recmedid, fraction from inv_map where plant_id = ?"),
                     {in.plantName.trimmed()}, r)) {
        messages->append(QStringLiteral("The plant database %1 cannot be read: %2").arg(plantDb, plant.lastError()));
        return false;
    }
    QStringList refused;
    for (const sql::Row& row : r.rows) {
        const auto s = sourceOf.constFind(row.value(0).toString());
        // Mapping rows are matched to sources by srcid as stored, without trimming.
        if (s == sourceOf.cend()) continue;  // a source of another run
        ModelMapRow m;
        m.source = s.value();
        m.recmedid = row.value(1).toString();
        bool notNumber = false;
        const QVariant f = row.value(2);
        // Every row is checked before returning, so all bad fractions are reported in one list.
        if (!ModelNumber(f, &m.fraction, &notNumber))
            refused << QStringLiteral("The plant mapping of model source %1 and emission point %2 has %3: the "
                                      "fraction must be a number from 0 to 1.")
                           .arg(row.value(0).toString().trimmed(), m.recmedid,
                                notNumber ? QStringLiteral("the fraction '%1'").arg(f.toString())
                                          : QStringLiteral("no fraction"));
        else if (m.fraction < 0 || m.fraction > 1)
            refused << QStringLiteral("The plant mapping of model source %1 and emission point %2 has the fraction %3: "
                                      "the fraction must be a number from 0 to 1.")
                           .arg(row.value(0).toString().trimmed(), m.recmedid, QString::number(m.fraction, 'g', 10));
        mapping_ << m;
    }
    // Any refused row makes the whole read fail. The rows read so far stay in mapping_.
    if (!refused.isEmpty()) {
        *messages << refused;
        return false;
    }
    return true;
}

// Sources without mapping rows keep 0. For example, a source mapped to P1 with 0.4 and P2 with
// 0.6, where P1 gives 10 and P2 gives 5, sums to 4 + 3 = 7.
QVector<double> ModelLink::sourceSums(const std::function<double(const QString&)>& pointValue) const {
    QVector<double> sums(sources_.size(), 0.0);
    for (const ModelMapRow& m : mapping_) sums[m.source] += pointValue(m.recmedid) * m.fraction;
    return sums;
}

QVector<double> ModelLink::sourceEmissions(const PointEmissions& points, int species) const {
    return sourceSums([&](const QString& recmedid) {
        const auto p = points.points.constFind(recmedid);
        // A point absent from stkemiss, or without this species, contributes 0 rather than
        // failing.
        if (p == points.points.cend()) return 0.0;
        const auto e = p->constFind(species);
        return e == p->cend() ? 0.0 : e->emission;
    });
}

// Terms come ordered by source index, then by mapping row order, then by ascending species index.
// Each term points into mapping_ and into points, so it holds only while both stay unchanged.
QList<ModelLink::Term> ModelLink::terms(const PointEmissions& points) const {
    // Mapping rows grouped by their source, each source's rows in the file's order.
    QVector<QList<const ModelMapRow*>> rowsOf(sources_.size());
    for (const ModelMapRow& m : mapping_) rowsOf[m.source] << &m;
    QList<Term> out;
    for (int s = 0; s < sources_.size(); ++s)
        for (const ModelMapRow* m : rowsOf[s]) {
            const auto p = points.points.constFind(m->recmedid);
            // A mapped point with no AS or AF emissions yields no term.
            if (p == points.points.cend()) continue;
            QList<int> species = p->keys();
            std::sort(species.begin(), species.end());
            for (int sp : species) {
                const PointEmission& e = *p->constFind(sp);
                out << Term{s, m, sp, &e, e.emission * m->fraction};
            }
        }
    return out;
}

bool WriteModelSourceDetailTable(sql::Connection& db, const ModelLink& link, const PointEmissions& points,
                                 QString* error) {
    auto fail = [&] {
        if (error) *error = db.lastError();
        return false;
    };
    // The species' totals over every point, as CHEMTOT gives them.
    QVector<double> total(points.species.size(), 0.0);
    // The totals sum whole points, not the fractions mapped to sources.
    for (const auto& point : points.points)
        for (auto it = point.cbegin(); it != point.cend(); ++it) total[it.key()] += it->emission;

    sql::Transaction tx(db);
    // The table is dropped and re-created inside the transaction, so it is replaced as a whole
    // when the commit succeeds.
    if (!tx.ok() || !db.exec(QStringLiteral("drop table if exists modsrcdet")) ||
        !db.exec(QStringLiteral(
            "create table modsrcdet (srcid TEXT, srctp TEXT, recmedid TEXT, recmedtp TEXT, fraction NUM, xs NUM, "
            "ys NUM, zs NUM, ht NUM, stdia NUM, sttemp NUM, stvel NUM, syinit NUM, szinit NUM, xlen NUM, ylen NUM, "
            "rotation NUM, pitvol NUM, radius NUM, nverts INT, species_id TEXT, cas TEXT, emission REAL, "
            "percent REAL)")))
        return fail();
    // Twenty-four values: five for the source and point, fifteen model columns, then species, CAS,
    // emission and percent.
    sql::Statement ins(db, QStringLiteral("insert into modsrcdet values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,"
                                          "?,?)"));
    if (!ins.ok()) {
        if (error) *error = ins.error();
        return false;
    }
    for (const ModelLink::Term& t : link.terms(points)) {
        const ModelSource& s = link.sources()[t.source];
        QVariantList v = {s.id, s.type, t.row->recmedid, t.point->recmedtp, t.row->fraction};
        for (int c = 0; c < kModelColumns; ++c) v << s.value[c];
        v << points.species[t.species] << points.cas[t.species] << t.emission
          << (total[t.species] != 0 ? QVariant(t.emission / total[t.species] * 100) : QVariant());
        // Reset before each bind so one prepared statement serves every term.
        ins.reset();
        ins.bindAll(v);
        while (ins.next()) {
        }
        if (!ins.ok()) {
            if (error) *error = ins.error();
            return false;
        }
    }
    if (!tx.commit()) return fail();
    return true;
}

}  // namespace qv
