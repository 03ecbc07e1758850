#include "reports/periodemissions.h"

#include <QHash>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

#include "db/appstate.h"
#include "db/trunbase.h"
#include "reports/aggregation.h"
#include "reports/calcsnapshot.h"
#include "reports/emissionformula.h"
#include "platform/sql/connection.h"

namespace qv {

namespace {

const char* kCreate =
    "create table if not exists stkemissm (DEPARTMENT TEXT,OPERATION TEXT, PROCESS TEXT,SPECIES_ID TEXT,CAS TEXT,"
    "EM_M1 NUMERIC (18, 9),EM_M2 NUMERIC (18, 9), EM_M3 NUMERIC (18, 9),EM_M4 NUMERIC (18, 9),EM_M5 NUMERIC (18, 9),"
    "EM_M6 NUMERIC (18, 9), EM_M7 NUMERIC (18, 9),EM_M8 NUMERIC (18, 9),EM_M9 NUMERIC (18, 9),EM_M10 NUMERIC (18, 9), "
    "EM_M11 NUMERIC (18, 9),EM_M12 NUMERIC (18, 9))";

// The stored rates of the year of every stream (one pass over the rates); the production
// of the year of every source.
const char* kRatesSql =
    "select cpremiss.detrecord, premhist.period, premhist.emrate from premhist "
    "cross join cpremiss on cpremiss.detrecord = premhist.detrecord "
    "where premhist.period between ?1 and ?2 and cpremiss.recmedtp in ('AS','AF')";
const char* kProductionSql =
    "select prsource.srecord, prsrchist.period, prsrchist.production from prsource "
    "cross join prsrchist on prsrchist.srecord = prsource.srecord and prsrchist.period between ?1 and ?2 "
    "where ((prsource.scenarios & ?3) = ?3)";

// The streams of the scenario with what turns their extremes into g/s.
QString streamsSql() {
    return QStringLiteral("select cpremiss.detrecord, prsource.srecord, cpremiss.recmedid, process.record, "
                          "cpremiss.specno, ifnull(prsource.pktomean,1), ") +
           emission::HoursSql() +
           QStringLiteral(" from cpremiss join prsource on prsource.srecord = cpremiss.srecord "
                          "join process on process.record = prsource.record "
                          "join emisspt on emisspt.recmedid = cpremiss.recmedid "
                          "join plant on plant.plant=process.plant "
                          "where cpremiss.recmedtp in ('AS','AF') and ((prsource.scenarios & ?1) = ?1)");
}

struct Species {
    int id = 0;  // index into the species list
    double massFract = 0;
};

struct Stream {
    qint64 detrecord = 0;
    int point = 0;   // the source and emission point
    int source = 0;  // index of the source
    const QVector<Species>* profile = nullptr;
    double pktomean = 1;
    double hours = 0;
    bool hoursKnown = false;  // SQL's NULL (or a zero) hours give no value
    double hi[12] = {}, lo[12] = {};
    bool has[12] = {};
};

}  // namespace

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

QString MonthEndDate(int year, int month) {
    static const char* suffix[] = {"-01-31", "-02-28", "-03-31", "-04-30", "-05-31", "-06-30",
                                   "-07-31", "-08-31", "-09-30", "-10-31", "-11-30", "-12-31"};
    const QString y = QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
    if (month == 2 && IsLeapYear(year)) return y + QStringLiteral("-02-29");
    return y + QLatin1String(suffix[qBound(1, month, 12) - 1]);
}

PeriodEmissions::PeriodEmissions(Trunbase& rb, CalcSnapshot& snapshot, const AppState& state)
    : rb_(rb), snapshot_(snapshot), s_(state) {}

namespace {

// What the phases of one year's computation share: the species and profiles, the
// scenario's streams and where each one's figures go.
struct YearInputs {
    QStringList* speciesNames = nullptr;
    QStringList* speciesCas = nullptr;
    QHash<QString, QVector<Species>> profiles;
    std::vector<Stream> streams;
    std::map<qint64, std::vector<int>> byRecord;  // record -> stream indexes
    QHash<qint64, int> streamOf;                  // detrecord -> index
    QHash<QString, int> sources;                  // srecord -> index
    QList<QPair<QString, QString>> pointKeys;     // point -> (srecord, recmedid)
    QHash<QString, int> monthOf;                  // period end date -> month index
    std::vector<std::optional<double>> production;  // per source and month
};

// The species and the profiles' mass fractions; the CAS of a species is that of its first
// profile row.
bool readProfiles(sql::Connection& db, YearInputs& in, QString* error) {
    QHash<QString, int> ids;
    sql::Statement q(db, QStringLiteral("select specno, species_id, cas, ifnull(mass_fract,0) from relcompc"));
    while (q.next()) {
        const QString name = q.value(1).toString();
        auto it = ids.find(name);
        if (it == ids.end()) {
            it = ids.insert(name, int(in.speciesNames->size()));
            *in.speciesNames << name;
            *in.speciesCas << q.value(2).toString();
        }
        in.profiles[q.value(0).toString()].append({it.value(), q.value(3).toDouble()});
    }
    if (q.ok()) return true;
    *error = q.error();
    return false;
}

// The scenario's streams, per process record.
bool readStreams(sql::Connection& db, const QVariant& bit, YearInputs& in, QString* error) {
    QHash<QPair<QString, QString>, int> points;
    sql::Statement q(db, streamsSql());
    q.bindAll({bit});
    while (q.next()) {
        Stream st;
        st.detrecord = q.value(0).toLongLong();
        const QPair<QString, QString> key(q.value(1).toString(), q.value(2).toString());
        auto it = points.find(key);
        if (it == points.end()) {
            it = points.insert(key, int(points.size()));
            in.pointKeys << key;
        }
        st.point = it.value();
        auto src = in.sources.find(key.first);
        if (src == in.sources.end()) src = in.sources.insert(key.first, int(in.sources.size()));
        st.source = src.value();
        const auto profile = in.profiles.constFind(q.value(4).toString());
        st.profile = profile == in.profiles.cend() ? nullptr : &profile.value();
        st.pktomean = q.value(5).toDouble();
        const QVariant h = q.value(6);
        st.hours = h.isNull() ? 0 : h.toDouble(&st.hoursKnown);
        st.hoursKnown = st.hoursKnown && st.hours != 0;
        in.streamOf.insert(st.detrecord, int(in.streams.size()));
        in.byRecord[q.value(3).toLongLong()].push_back(int(in.streams.size()));
        in.streams.push_back(st);
    }
    if (q.ok()) return true;
    *error = q.error();
    return false;
}

// Production per source and month; a month without its production row gives nothing.
bool readProduction(sql::Connection& db, const QString& from, const QString& to, const QVariant& bit, YearInputs& in,
                    QString* error) {
    in.production.assign(size_t(in.sources.size()) * 12, std::nullopt);
    sql::Statement q(db, QLatin1String(kProductionSql));
    q.bindAll({from, to, bit});
    while (q.next()) {
        const auto src = in.sources.constFind(q.value(0).toString());
        const auto m = in.monthOf.constFind(q.value(1).toString());
        if (src == in.sources.cend() || m == in.monthOf.cend()) continue;
        const QVariant v = q.value(2);
        in.production[size_t(src.value()) * 12 + size_t(m.value())] = v.isNull() ? 0.0 : v.toDouble();
    }
    if (q.ok()) return true;
    *error = q.error();
    return false;
}

// The greatest and least "rate x production" of each stream and month, in real arithmetic
// (the other factors are the same for every row of a stream and month and keep their
// sign, so the greater of the two extremes is the row-by-row maximum).
bool readRateExtremes(sql::Connection& db, const QString& from, const QString& to, YearInputs& in, QString* error) {
    // The snapshot's copy of the year's rates when it holds them: compact and clustered by
    // stream, where the history needs a lookup per rate.
    QString rates = QLatin1String(kRatesSql);
    if (CalcSnapshot::HoldsRatesOf(db, from, to)) rates.replace(QLatin1String("premhist"), QLatin1String("cpremhist"));
    sql::Statement q(db, rates);
    q.bindAll({from, to});
    while (q.next()) {
        const auto it = in.streamOf.constFind(q.value(0).toLongLong());
        if (it == in.streamOf.cend()) continue;
        const auto m = in.monthOf.constFind(q.value(1).toString());
        if (m == in.monthOf.cend()) continue;
        Stream& st = in.streams[size_t(it.value())];
        const auto& p = in.production[size_t(st.source) * 12 + size_t(m.value())];
        if (!p) continue;
        const QVariant rate = q.value(2);
        const double v = 1.0 * (rate.isNull() ? 0.0 : rate.toDouble()) * *p;
        const int i = m.value();
        if (!st.has[i]) {
            st.has[i] = true;
            st.hi[i] = st.lo[i] = v;
        } else {
            st.hi[i] = std::max(st.hi[i], v);
            st.lo[i] = std::min(st.lo[i], v);
        }
    }
    if (q.ok()) return true;
    *error = q.error();
    return false;
}

// One stream's months folded into its point's cells: the greatest value of each month.
void foldStream(const Stream& st, std::vector<PointMonths>& cells, std::vector<char>& pointUsed,
                std::vector<int>& touched) {
    for (int m = 0; m < 12; ++m) {
        if (!st.has[m]) continue;
        for (const Species& sp : *st.profile) {
            PointMonths& c = cells[size_t(sp.id)];
            if (!pointUsed[size_t(sp.id)]) {
                pointUsed[size_t(sp.id)] = 1;
                touched.push_back(sp.id);
                c = PointMonths();
            }
            if (!st.hoursKnown) continue;
            const double e = std::max(emission::GramsPerSecond(st.hi[m], st.pktomean, sp.massFract, st.hours),
                                      emission::GramsPerSecond(st.lo[m], st.pktomean, sp.massFract, st.hours));
            if (!c.has[m] || e > c.value[m]) {
                c.has[m] = true;
                c.value[m] = e;
            }
        }
    }
}

// Per record, point and species: the greatest value of each month over the point's streams.
void visitPoints(const YearInputs& in, const std::function<void(const PointMonths&)>& visit) {
    const size_t nSpecies = size_t(in.speciesNames->size());
    std::vector<PointMonths> cells(nSpecies);
    std::vector<char> pointUsed(nSpecies);
    std::vector<int> touched;
    const auto& streams = in.streams;
    for (const auto& [record, indexes] : in.byRecord) {
        // Streams of one point follow each other once sorted by point.
        std::vector<int> order = indexes;
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return streams[size_t(a)].point < streams[size_t(b)].point; });
        size_t i = 0;
        while (i < order.size()) {
            const int point = streams[size_t(order[i])].point;
            touched.clear();
            for (; i < order.size() && streams[size_t(order[i])].point == point; ++i) {
                const Stream& st = streams[size_t(order[i])];
                if (st.profile) foldStream(st, cells, pointUsed, touched);
            }
            for (int sid : touched) {
                pointUsed[size_t(sid)] = 0;
                PointMonths& c = cells[size_t(sid)];
                c.record = record;
                c.srecord = in.pointKeys[point].first;
                c.recmedid = in.pointKeys[point].second;
                c.species = sid;
                visit(c);
            }
        }
    }
}

}  // namespace

// The month's g/s of a source, point and species is the greatest over its streams of
// "extreme x peak-to-mean x mass fraction / hours / 3.6". The arithmetic runs here, per
// process over dense slots: grouping the millions of stream x species x month rows in SQL
// costs seconds.
bool VisitMonthlyEmissions(sql::Connection& db, int year, int scenario, int interval, QStringList* speciesNames,
                           QStringList* speciesCas, const std::function<void(const PointMonths&)>& visit,
                           QString* error) {
    QString e;
    const QVariant bit = StackEmissions::ScenarioBit(scenario);
    speciesNames->clear();
    speciesCas->clear();
    YearInputs in;
    in.speciesNames = speciesNames;
    in.speciesCas = speciesCas;
    // Month of a period end date (none: a date that ends no period of the year here).
    for (int m = 1; m <= 12; ++m)
        if (interval > 0 && m % interval == 0) in.monthOf.insert(MonthEndDate(year, m), m - 1);
    const QString from = MonthEndDate(year, 1).left(4) + QStringLiteral("-01-01"), to = MonthEndDate(year, 12);
    if (!readProfiles(db, in, &e) || !readStreams(db, bit, in, &e) || !readProduction(db, from, to, bit, in, &e) ||
        !readRateExtremes(db, from, to, in, &e)) {
        if (error) *error = e;
        return false;
    }
    visitPoints(in, visit);
    return true;
}

// A process's figure is the sum over its sources and points. Rows exist for every process
// and species emitting in any month.
bool PeriodEmissions::buildFor(int year, int scenario, int interval, QString* error) {
    auto& db = rb_.qvrcon();
    auto fail = [&](const QString& e) {
        if (error) *error = e;
        return false;
    };
    struct Out {
        QStringList key;  // department, operation, process, species
        QString cas;
        std::optional<double> month[12];
    };
    struct Sum {
        bool has[12] = {};
        double value[12] = {};
    };
    // Visits come process record by process record: the sums of one record are complete
    // when the next begins.
    qint64 current = -1;
    std::vector<int> order;  // species of the record, in the order first met
    QHash<int, Sum> sums;
    std::vector<std::pair<qint64, std::pair<int, Sum>>> rows;
    auto flush = [&] {
        for (int sid : order) rows.push_back({current, {sid, sums.value(sid)}});
        order.clear();
        sums.clear();
    };
    QStringList speciesNames, speciesCas;
    const bool ok = VisitMonthlyEmissions(
        db, year, scenario, interval, &speciesNames, &speciesCas,
        [&](const PointMonths& c) {
            if (c.record != current) {
                flush();
                current = c.record;
            }
            auto it = sums.find(c.species);
            if (it == sums.end()) {
                it = sums.insert(c.species, Sum());
                order.push_back(c.species);
            }
            for (int m = 0; m < 12; ++m)
                if (c.has[m]) {
                    it->value[m] = it->has[m] ? it->value[m] + c.value[m] : c.value[m];
                    it->has[m] = true;
                }
        },
        error);
    if (!ok) return false;
    flush();

    // Process names for the order of the rows.
    QHash<qint64, QStringList> names;
    {
        sql::Statement q(db, QStringLiteral("select record, department, operation, process from process"));
        while (q.next())
            names.insert(q.value(0).toLongLong(),
                         {q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
        if (!q.ok()) return fail(q.error());
    }
    std::vector<Out> out;
    out.reserve(rows.size());
    for (const auto& [record, cell] : rows) {
        const QStringList n = names.value(record);
        Out o;
        o.key = QStringList{n.value(0), n.value(1), n.value(2), speciesNames[cell.first]};
        o.cas = speciesCas[cell.first];
        for (int m = 0; m < 12; ++m)
            if (cell.second.has[m]) o.month[m] = cell.second.value[m];
        out.push_back(std::move(o));
    }
    // Department, operation, process, species: SQLite's binary order of the UTF-8 texts.
    auto utf8 = [](const QStringList& k) {
        QList<QByteArray> b;
        for (const QString& s : k) b << s.toUtf8();
        return b;
    };
    std::vector<std::pair<QList<QByteArray>, size_t>> sorted;
    sorted.reserve(out.size());
    for (size_t i = 0; i < out.size(); ++i) sorted.emplace_back(utf8(out[i].key), i);
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    sql::Transaction tx(db);
    if (!tx.ok() || !db.exec(QLatin1String(kCreate)) || !db.exec(QStringLiteral("delete from stkemissm")))
        return fail(db.lastError());
    sql::Statement ins(db, QStringLiteral("insert into stkemissm values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    if (!ins.ok()) return fail(ins.error());
    for (const auto& [k, index] : sorted) {
        const Out& o = out[index];
        ins.reset();
        for (int c = 0; c < 4; ++c) ins.bind(c, o.key[c]);
        ins.bind(4, o.cas);
        for (int m = 0; m < 12; ++m) ins.bind(5 + m, o.month[m] ? QVariant(*o.month[m]) : QVariant());
        while (ins.next()) {
        }
        if (!ins.ok()) return fail(ins.error());
    }
    if (!tx.commit()) return fail(db.lastError());
    return true;
}

QString PeriodEmissions::TableSql() { return QLatin1String(kCreate); }

bool PeriodEmissions::build(QStringList* messages) {
    QString snapshotError;
    if (!snapshot_.RebuildCalcSnapshot(&snapshotError)) {
        messages->append(snapshotError);
        return false;
    }
    bool ok = false;
    const int scenario = s_.selectedScenario.trimmed().toInt(&ok);
    if (!ok) {
        messages->append(
            QStringLiteral("The selected scenario \"%1\" is not a whole number").arg(s_.selectedScenario));
        return false;
    }
    for (const QString& box : {s_.selectedYear, s_.selectedMonth}) {
        box.trimmed().toInt(&ok);
        if (!ok) {
            messages->append(QStringLiteral("'%1' is not a valid integer value").arg(box));
            return false;
        }
    }
    const int year = s_.PeriodEndDate().left(4).toInt(&ok);
    if (!ok) {
        messages->append(QStringLiteral("'%1' is not a valid integer value").arg(s_.PeriodEndDate().left(4)));
        return false;
    }
    const int interval = s_.updateInterval;
    if (interval != 1 && interval != 3 && interval != 12) {
        messages->append(QStringLiteral("The facility's reporting interval (%1 months) has no period table")
                             .arg(interval));
        return false;
    }
    QString error;
    if (!buildFor(year, scenario, interval, &error)) {
        messages->append(QStringLiteral("Error in Database Access"));
        if (!error.isEmpty()) messages->append(error);
        return false;
    }
    return true;
}

}  // namespace qv
