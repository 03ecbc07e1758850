/*
 * Turns the inventory's emissions into the model's source records, one text per species.
 * AermodSourceRecords::build resolves the species, checks the scenario, reads the run's sources
 * and mapping through ModelLink and checks each source's figures. It then gathers per-point
 * emissions, month by month or for one mode, and for each wanted species sums them onto the
 * sources, adds optional monthly factors and source groups, and formats the lines with
 * AermodSpeciesRecords. Each check appends to one message list and the build stops at the first
 * failing step; AermodIndexLines and WriteTextFile list and save the results.
 */
#include "reports/aermod.h"

#include <QHash>
#include <QMap>
#include <QSaveFile>
#include <QSet>

#include <algorithm>

#include "db/appstate.h"
#include "db/trunbase.h"
#include "platform/sql/connection.h"
#include "reports/aggregation.h"
#include "reports/calcsnapshot.h"
#include "reports/modellink.h"
#include "reports/periodemissions.h"

namespace qv {

namespace {

// Fixed-point figures with a point whatever the locale.
QString fixed(double v, int decimals) { return QString::number(v, 'f', decimals); }
// Rates span many orders of magnitude: scientific, as the model's own examples write them.
QString rate(double v) { return QString::number(v, 'E', 5); }

// Comment lines of at most about 100 characters: the model reads 512 of a line.
QStringList wrapped(const QString& lead, const QStringList& items) {
    // Items join the current line after commas; when the next one would push it past 100
    // characters, the line ends with a comma and the item opens an indented continuation line. The
    // first item always stays on the lead line, however long.
    QStringList out;
    QString line = QStringLiteral("** ") + lead;
    bool first = true;
    for (const QString& item : items) {
        const QString piece = (first ? QString() : QStringLiteral(", ")) + item;
        // Example: a 96-character line still takes ", S1" (100) but not ", S12" (101), which opens
        // a new line.
        if (!first && line.size() + piece.size() > 100) {
            out << line + u',';
            line = QStringLiteral("**   ") + item;
        } else {
            line += piece;
        }
        first = false;
    }
    out << line;
    return out;
}

// The checks of one source's figures, each failing one a message naming source and field.
class SourceCheck {
public:
    // Holds references to the source and the message list, so it must not outlive either.
    SourceCheck(const ModelSource& s, const QString& id, QStringList* messages) : s_(s), id_(id), messages_(messages) {}

    // The figure, or nullopt (with its message when required) when missing or not a number.
    std::optional<double> number(ModelColumn c, const char* what, bool required = true) {
        double v = 0;
        bool notNumber = false;
        // notNumber tells text that is not a number apart from a null or blank: such text is
        // refused even for an optional figure, a null or blank only when the figure is required.
        if (ModelNumber(s_.value[c], &v, &notNumber)) return v;
        if (notNumber)
            refuse(c, what, QStringLiteral("'%1' is not a number").arg(s_.value[c].toString()));
        else if (required)
            refuse(c, what, QStringLiteral("is missing"));
        return std::nullopt;
    }
    // Neither a number nor a text that is not one: NULL or blank.
    bool missing(ModelColumn c) const {
        double v = 0;
        bool notNumber = false;
        return !ModelNumber(s_.value[c], &v, &notNumber) && !notNumber;
    }
    void refuse(ModelColumn c, const char* what, const QString& problem) {
        messages_->append(QStringLiteral("Source %1 (%2): the %3 (%4) %5.")
                              .arg(id_, s_.type, QLatin1String(what), ModelColumnName(c), problem));
    }
    // A required figure with a lower bound (above it when strict).
    std::optional<double> atLeast(ModelColumn c, const char* what, double bound, bool strict) {
        // A missing or non-numeric value has already had its message from number() and returns
        // nullopt without a second one. With bound 0 a non-strict check accepts 0 and refuses -1;
        // a strict one refuses 0 as not above 0.
        const auto v = number(c, what);
        if (v && (strict ? *v <= bound : *v < bound)) {
            refuse(c, what,
                   QStringLiteral("%1 is %2 %3").arg(QString::number(*v, 'g', 10), strict ? "not above" : "below",
                                                     QString::number(bound, 'g', 10)));
            return std::nullopt;
        }
        return v;
    }

private:
    const ModelSource& s_;
    QString id_;
    QStringList* messages_;
};

// One source's figures in the model's units; false when any is refused.
bool checkFigures(const ModelSource& s, const QString& id, AermodSource* a, QStringList* messages) {
    // Success means no message was added, so any refusal turns the result false; refused figures
    // are still stored as 0.
    const qsizetype before = messages->size();
    SourceCheck c(s, id, messages);
    const auto xs = c.number(Xs, "X coordinate"), ys = c.number(Ys, "Y coordinate"), zs = c.number(Zs, "base elevation");
    const auto ht = c.atLeast(Ht, "release height", 0, false);
    a->xs = xs.value_or(0);
    a->ys = ys.value_or(0);
    a->zs = zs.value_or(0);
    a->ht = ht.value_or(0);
    if (s.type == QLatin1String("POINT")) {
        // Stored in kelvin: 150 becomes 423.15; the strict bound refuses absolute zero and below.
        const auto t = c.atLeast(StTemp, "exit temperature", -273.15, true);
        a->tempK = t.value_or(0) + 273.15;
        a->dia = c.atLeast(StDia, "stack diameter", 0, true).value_or(0);
        a->vel = c.atLeast(StVel, "exit velocity", 0, false).value_or(0);
    } else if (s.type == QLatin1String("VOLUME")) {
        a->sy = c.atLeast(SyInit, "initial lateral dimension", 0, true).value_or(0);
        a->sz = c.atLeast(SzInit, "initial vertical dimension", 0, true).value_or(0);
    } else {
        // Only AREA sources get here, since CheckAermodSources calls this just for POINT, VOLUME
        // and AREA.
        a->xlen = c.atLeast(XLen, "side length", 0, true).value_or(0);
        // A missing or zero second side: the model's square area.
        const auto ylen = c.number(YLen, "second side length", false);
        if (ylen && *ylen < 0)
            c.refuse(YLen, "second side length", QStringLiteral("%1 is below 0").arg(QString::number(*ylen, 'g', 10)));
        // Example: xlen 10 with ylen blank or 0 writes a 10 by 10 area and adds a note to the
        // file's comments.
        if ((ylen && *ylen == 0) || c.missing(YLen)) {
            a->ylen = a->xlen;
            a->notes << QStringLiteral("no second side length (ylen): a square area");
        } else {
            a->ylen = ylen.value_or(0);
        }
        const auto angle = c.number(Rotation, "rotation angle", false);
        // Optional, but a given angle must lie within -360 to 360; a blank writes 0 with a note.
        if (angle && (*angle < -360 || *angle > 360))
            c.refuse(Rotation, "rotation angle",
                     QStringLiteral("%1 is outside -360 to 360").arg(QString::number(*angle, 'g', 10)));
        if (c.missing(Rotation)) a->notes << QStringLiteral("no rotation angle (rotation): 0 written");
        a->angle = angle.value_or(0);
        // For area sources this dimension is optional and may be 0, unlike volume sources, where
        // it must be above 0.
        const auto sz = c.number(SzInit, "initial vertical dimension", false);
        if (sz && *sz < 0)
            c.refuse(SzInit, "initial vertical dimension",
                     QStringLiteral("%1 is below 0").arg(QString::number(*sz, 'g', 10)));
        if (c.missing(SzInit)) a->notes << QStringLiteral("no initial vertical dimension (szinit): 0 written");
        a->sz = sz.value_or(0);
    }
    return messages->size() == before;
}

// The group IDs of the keys (in order), each at most 8 letters and digits of the key's name,
// unique and never ALL: the same key gets the same ID in every file of a run.
QHash<QString, QString> groupIds(const QMap<QString, QString>& nameOf) {
    // Only A-Z and 0-9 of the upper-cased name survive, and an empty result becomes G. On a clash
    // with an ID already given, or with ALL, a counter replaces trailing characters to keep the
    // length: 'Dept A' and 'dept-a' both give DEPTA, the later key in QMap order gets DEPTA2, and
    // a department named All gets ALL2.
    QHash<QString, QString> ids;
    QSet<QString> used = {QStringLiteral("ALL")};
    for (auto it = nameOf.cbegin(); it != nameOf.cend(); ++it) {
        QString base;
        for (QChar ch : it.value().toUpper())
            if ((ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9')) base += ch;
        if (base.isEmpty()) base = QStringLiteral("G");
        QString id = base.left(kAermodGroupIdLength);
        for (int n = 2; used.contains(id); ++n) {
            const QString suffix = QString::number(n);
            id = base.left(kAermodGroupIdLength - int(suffix.size())) + suffix;
        }
        used.insert(id);
        ids.insert(it.key(), id);
    }
    return ids;
}

// A year's per-point figures month by month (a quarterly or annual facility's months get
// their period's figure), with the year's average as the point's emission.
bool monthlyPoints(sql::Connection& db, int year, int scenario, int interval, PointEmissions* out, QString* error) {
    *out = PointEmissions();
    // Only the month that closes a period is read. p collects with += every call for the same
    // point and species, while byRecord keeps each record's share of the average.
    return VisitMonthlyEmissions(
        db, year, scenario, interval, &out->species, &out->cas,
        [&](const PointMonths& c) {
            PointEmission& p = out->points[c.recmedid][c.species];
            double sum = 0;
            for (int m = 0; m < 12; ++m) {
                // With interval 3, months 3, 4 and 5 all map to end 5 and take month 5's figure;
                // with 12 every month takes month 11's; with 1 each month keeps its own. A period
                // without a figure counts 0.
                const int end = ((m / interval) + 1) * interval - 1;  // the month that ends m's period
                const double v = c.has[end] ? c.value[end] : 0.0;
                p.month[size_t(m)] += v;
                sum += v;
            }
            // A point with 12 in one month and nothing in the others averages 1.
            p.emission += sum / 12;
            p.byRecord[c.record] += sum / 12;
        },
        error);
}

}  // namespace

// Trimmed and case-insensitive; unknown text leaves *out unchanged and returns false.
bool ParseSourceGroups(const QString& text, SourceGroups* out) {
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("none")) *out = SourceGroups::None;
    else if (t == QLatin1String("department")) *out = SourceGroups::Department;
    else if (t == QLatin1String("process")) *out = SourceGroups::Process;
    else return false;
    return true;
}

QString AermodRecord(const QString& keyword, const QStringList& parameters) {
    QString line = QStringLiteral("SO ") + keyword.leftJustified(8, u' ');
    // Fields are separated by one blank; the justify calls only pad, so longer values are not cut
    // and push later fields right. Negative figures and rates start with '-' or a digit and so
    // count as figures.
    for (int i = 0; i < parameters.size(); ++i) {
        const QString& p = parameters[i];
        line += u' ';
        // The source ID is padded to its full width so the figures line up; other names
        // are left-aligned, figures right-aligned.
        if (i == 0)
            line += p.leftJustified(kAermodIdLength, u' ');
        else if (!p.isEmpty() && p.front().isLetter())
            line += p.leftJustified(8, u' ');
        else
            line += p.rightJustified(11, u' ');
    }
    while (line.endsWith(u' ')) line.chop(1);
    // With its padding trimmed, a record without parameters such as STARTING is just "SO
    // STARTING".
    return line;
}

bool CheckAermodSources(const QList<ModelSource>& sources, QList<AermodSource>* out, QStringList* messages) {
    const qsizetype before = messages->size();
    out->clear();
    // Holds only accepted IDs, upper-cased, so a later ID equal to an earlier one in any letter
    // case is refused and the first is kept.
    QHash<QString, QString> byUpper;  // the model reads its input in upper case
    for (const ModelSource& s : sources) {
        AermodSource a;
        a.id = s.id.trimmed();
        a.type = s.type;
        bool idOk = true;
        if (a.id.isEmpty()) {
            messages->append(QStringLiteral("A source of the model run has an empty ID: the model cannot read it."));
            idOk = false;
        } else if (std::any_of(a.id.cbegin(), a.id.cend(), [](QChar c) { return c.isSpace(); })) {
            messages->append(
                QStringLiteral("The source ID '%1' holds a blank: the model reads IDs without blanks.").arg(a.id));
            idOk = false;
        } else if (a.id.toUtf8().size() > kAermodIdLength) {
            messages->append(QStringLiteral("The source ID %1 is longer than the %2 characters the model reads.")
                                 .arg(a.id)
                                 .arg(kAermodIdLength));
            idOk = false;
        } else if (const auto other = byUpper.constFind(a.id.toUpper()); other != byUpper.cend()) {
            messages->append(QStringLiteral("The source IDs %1 and %2 differ only in letter case: the model reads "
                                            "them as one source.")
                                 .arg(other.value(), a.id));
            idOk = false;
        }
        if (idOk) byUpper.insert(a.id.toUpper(), a.id);
        const QString name = a.id.isEmpty() ? QStringLiteral("''") : a.id;
        if (a.type != QLatin1String("POINT") && a.type != QLatin1String("VOLUME") && a.type != QLatin1String("AREA")) {
            messages->append(
                QStringLiteral("The source %1 is of type %2: only POINT, VOLUME and AREA sources can be written.")
                    .arg(name, a.type));
            // A source of another type is left out of the output list; its message makes the
            // result false, so whenever this returns true the list matches the run's sources index
            // by index, as build needs when it pairs them with rates.
            continue;
        }
        // Figures are checked even when the ID was refused, so one pass reports every problem.
        checkFigures(s, name, &a, messages);
        *out << a;
    }
    return messages->size() == before;
}

QStringList AermodSpeciesRecords(const QStringList& comments, const QList<AermodSource>& sources,
                                 const AermodRates& rates, bool includeForm) {
    // Line order: the comments, STARTING, every LOCATION, every SRCPARAM, the EMISFACT records,
    // SRCGROUP ALL, the named groups, FINISHED; with includeForm the STARTING and FINISHED lines
    // are left out.
    QStringList lines = comments;
    if (!includeForm) lines << AermodRecord(QStringLiteral("STARTING"), {});
    for (const AermodSource& s : sources)
        lines << AermodRecord(QStringLiteral("LOCATION"), {s.id, s.type, fixed(s.xs, 3), fixed(s.ys, 3), fixed(s.zs, 3)});
    for (int i = 0; i < sources.size(); ++i) {
        const AermodSource& s = sources[i];
        // value(i) gives 0 past the end. Area sources get the rate per square metre: 2 g/s over a
        // 10 by 20 m area writes 1.00000E-02.
        const double q = rates.rate.value(i);
        if (s.type == QLatin1String("POINT"))
            lines << AermodRecord(QStringLiteral("SRCPARAM"),
                                  {s.id, rate(q), fixed(s.ht, 3), fixed(s.tempK, 2), fixed(s.vel, 3), fixed(s.dia, 3)});
        else if (s.type == QLatin1String("VOLUME"))
            lines << AermodRecord(QStringLiteral("SRCPARAM"), {s.id, rate(q), fixed(s.ht, 3), fixed(s.sy, 3), fixed(s.sz, 3)});
        else
            lines << AermodRecord(QStringLiteral("SRCPARAM"),
                                  {s.id, rate(q / (s.xlen * s.ylen)), fixed(s.ht, 3), fixed(s.xlen, 3), fixed(s.ylen, 3),
                                   fixed(s.angle, 3), fixed(s.sz, 3)});
    }
    for (int i = 0; i < sources.size(); ++i) {
        const auto& f = rates.factors.value(i);
        // A source without factors (no monthly figures, or a zero average) gets no EMISFACT
        // record.
        if (!f) continue;
        QStringList p = {sources[i].id, QStringLiteral("MONTH")};
        for (double v : *f) p << fixed(v, 6);
        lines << AermodRecord(QStringLiteral("EMISFACT"), p);
    }
    lines << AermodRecord(QStringLiteral("SRCGROUP"), {QStringLiteral("ALL")});
    // QMap keeps the named groups in ID order, and a source with an empty group ID is only in ALL;
    // 20 sources of one group are written as records of 8, 8 and 4 IDs.
    QMap<QString, QStringList> groups;
    for (int i = 0; i < sources.size(); ++i)
        if (!rates.group.value(i).isEmpty()) groups[rates.group[i]] << sources[i].id;
    // A few IDs a record, well inside the model's line length; the model joins records
    // of the same group.
    for (auto it = groups.cbegin(); it != groups.cend(); ++it)
        for (qsizetype k = 0; k < it->size(); k += 8)
            lines << QStringLiteral("SO SRCGROUP ") + it.key().leftJustified(kAermodGroupIdLength, u' ') + u' ' +
                         it->mid(k, 8).join(u' ');
    if (!includeForm) lines << AermodRecord(QStringLiteral("FINISHED"), {});
    return lines;
}

// ASCII letters, digits, '.', '-' and '_' are kept; a run of other characters becomes one '_', and
// none is added right after a kept '_'. 'Benzene (total)' becomes 'Benzene_total_', '50-00-0'
// stays, '...' becomes 'species'.
QString SafeFileName(const QString& text) {
    QString out;
    for (QChar c : text.trimmed()) {
        const bool keep = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
                          c == u'.' || c == u'-' || c == u'_';
        if (keep)
            out += c;
        else if (!out.endsWith(u'_'))
            out += u'_';
    }
    while (out.startsWith(u'.')) out.remove(0, 1);  // never a hidden file or ".."
    return out.isEmpty() ? QStringLiteral("species") : out;
}

// Keeps references to the runbase, snapshot and state, which must outlive this object.
AermodSourceRecords::AermodSourceRecords(Trunbase& rb, CalcSnapshot& snapshot, const AppState& state)
    : rb_(rb), snapshot_(snapshot), s_(state) {}

// The source groups of a run: each process record's group key (the department, or the
// process itself), the keys' descriptions and IDs.
struct AermodGroupKeys {
    // Process record number to its group key.
    QHash<qint64, QString> keyOf;
    // Group key to the description written in the file's comments.
    QMap<QString, QString> labelOf;
    // Group key to the group ID from groupIds.
    QHash<QString, QString> idOf;
};

namespace {

// The key is the department name, or the process name, a unit separator and the record number. The
// separator sorts before any printable character, so keys order by process name first. Records of
// one department share a key and its label.
bool readGroupKeys(sql::Connection& db, SourceGroups groups, AermodGroupKeys* out, QString* error) {
    sql::Rows r;
    if (!db.query(QStringLiteral("select record, department, operation, process from process order by "
                                 "department, operation, process, record"),
                  {}, r)) {
        *error = db.lastError();
        return false;
    }
    QMap<QString, QString> nameOf;
    const bool byDepartment = groups == SourceGroups::Department;
    for (const sql::Row& row : r.rows) {
        // Processes of one name in two places are two groups; the key keeps the order.
        const QString key = byDepartment ? row[1].toString()
                                         : QStringLiteral("%1\x1f%2").arg(row[3].toString()).arg(row[0].toLongLong());
        out->keyOf.insert(row[0].toLongLong(), key);
        nameOf.insert(key, byDepartment ? row[1].toString() : row[3].toString());
        out->labelOf.insert(key, byDepartment ? QStringLiteral("department %1").arg(row[1].toString())
                                              : QStringLiteral("process %1 (%2 / %3)")
                                                    .arg(row[3].toString(), row[1].toString(), row[2].toString()));
    }
    // IDs come from the names, not the keys, so two processes of one name get IDs such as MIX and
    // MIX2.
    out->idOf = groupIds(nameOf);
    return true;
}

// Per source, the group whose processes feed it most of the species (by rate).
QVector<QString> sourceGroups(const ModelLink& link, const PointEmissions& points, int species, const AermodGroupKeys& keys) {
    // feed[i][key] sums, over the mapping rows into source i, each record's emission times the
    // row's fraction. A record absent from keyOf counts under an empty key; a source whose largest
    // feed is that key, or that has no positive feed, gets no group.
    QVector<QHash<QString, double>> feed(link.sources().size());
    for (const ModelMapRow& m : link.mapping()) {
        const auto p = points.points.constFind(m.recmedid);
        if (p == points.points.cend()) continue;
        const auto e = p->constFind(species);
        if (e == p->cend()) continue;
        for (auto it = e->byRecord.cbegin(); it != e->byRecord.cend(); ++it)
            feed[m.source][keys.keyOf.value(it.key())] += it.value() * m.fraction;
    }
    QVector<QString> out(link.sources().size());
    for (int i = 0; i < feed.size(); ++i) {
        QString best;
        double most = 0;
        QStringList ks = feed[i].keys();
        // Keys are sorted and only a strictly larger feed replaces the best, so a tie goes to the
        // alphabetically first key: A 0.5 and B 0.5 give A, A 0.3 and B 0.5 give B.
        std::sort(ks.begin(), ks.end());
        for (const QString& k : ks)
            if (feed[i][k] > most) {
                most = feed[i][k];
                best = k;
            }
        if (!best.isEmpty()) out[i] = keys.idOf.value(best);
    }
    return out;
}

// The year's average per source with each month's factor: month rate over the average.
void monthlyRates(const ModelLink& link, const PointEmissions& points, int species, AermodRates* rates) {
    // One per-source vector per month from link.sourceSums, fed each point's month figure of the
    // species, or 0 when the point or species has none.
    QVector<double> month[12];
    for (int m = 0; m < 12; ++m)
        month[m] = link.sourceSums([&](const QString& recmedid) {
            const auto p = points.points.constFind(recmedid);
            if (p == points.points.cend()) return 0.0;
            const auto e = p->constFind(species);
            return e == p->cend() ? 0.0 : e->month[size_t(m)];
        });
    for (int i = 0; i < rates->rate.size(); ++i) {
        double sum = 0;
        for (int m = 0; m < 12; ++m) sum += month[m][i];
        // Replaces the rate from sourceEmissions with the twelve months' average. Factors are
        // month over average, so they average 1: 12 in July only gives rate 1 and factors 0 except
        // 12 for July. A zero average leaves the factors empty.
        rates->rate[i] = sum / 12;
        if (rates->rate[i] == 0) continue;
        std::array<double, 12> factor{};
        for (int m = 0; m < 12; ++m) factor[size_t(m)] = month[m][i] / rates->rate[i];
        rates->factors[i] = factor;
    }
}

// True when some source gets a non-zero rate; build drops a species that reaches no source.
bool anyRate(const QVector<double>& r) {
    return std::any_of(r.cbegin(), r.cend(), [](double v) { return v != 0; });
}

}  // namespace

bool AermodSourceRecords::resolveSpecies(const AermodRequest& req, QString* species, QString* cas,
                                         QStringList* messages) {
    *species = req.species.trimmed();
    *cas = req.cas.trimmed();
    if (req.allSpecies) return true;
    // A given species name wins over a given CAS; only the other one is looked up, and a failed
    // lookup stops the build.
    if (species->isEmpty()) {
        *species = rb_.SpeciesOfCas(*cas);
        if (species->isEmpty()) {
            messages->append(QStringLiteral("No species of the runbase has the CAS number %1.").arg(*cas));
            return false;
        }
    } else {
        *cas = rb_.CasOfSpecies(*species);
        if (cas->isEmpty()) {
            messages->append(QStringLiteral("The species \"%1\" is not in the runbase.").arg(*species));
            return false;
        }
    }
    return true;
}

bool AermodSourceRecords::pointFigures(const AermodRequest& req, PointEmissions* points, QString* what,
                                       QStringList* messages) {
    auto& db = rb_.qvrcon();
    const QString periodEnd = s_.PeriodEndDate();
    // The year is the first four characters of the period end date.
    const int year = periodEnd.left(4).toInt();
    QString error;
    if (req.monthly) {
        const int interval = s_.updateInterval;
        // Monthly figures accept only 1-, 3- and 12-month intervals, the period sizes
        // monthlyPoints maps months onto.
        if (interval != 1 && interval != 3 && interval != 12) {
            messages->append(QStringLiteral("The facility's reporting interval (%1 months) has no monthly figures")
                                 .arg(interval));
            return false;
        }
        if (!snapshot_.RebuildCalcSnapshot(&error)) {
            messages->append(error);
            return false;
        }
        if (!monthlyPoints(db, year, req.scenario, interval, points, &error)) {
            messages->append(QStringLiteral("Error in Database Access: ") + error);
            return false;
        }
        *what = QStringLiteral("the year %1, scenario %2").arg(year).arg(req.scenario);
    } else {
        StackEmissions agg(rb_, snapshot_, s_);
        if (!agg.BuildStackEmissions(req.mode, req.scenario, &error)) {
            // A failure without error text adds no message but still stops the build.
            if (!error.isEmpty()) messages->append(error);
            return false;
        }
        if (!ReadPointEmissions(db, points, &error)) {
            messages->append(QStringLiteral("Error accessing report: ") + error);
            return false;
        }
        *what = QStringLiteral("mode %1, scenario %2, period ending %3")
                    .arg(ModeText(req.mode))
                    .arg(req.scenario)
                    .arg(periodEnd);
    }
    // what names the figures' period and scenario and is reused in later messages of build.
    if (points->isEmpty()) {
        messages->append(
            QStringLiteral("There are no emissions for %1: no rates or no production are stored for it.").arg(*what));
        return false;
    }
    return true;
}

bool AermodSourceRecords::build(const AermodRequest& req, QList<AermodFile>* files, QStringList* messages) {
    auto& db = rb_.qvrcon();
    files->clear();
    QString species, cas;
    if (!resolveSpecies(req, &species, &cas, messages)) return false;
    if (db.scalar(QStringLiteral("select count(*) from scenarios where scenario_id = ?"), {req.scenario}).toInt() == 0) {
        messages->append(QStringLiteral("Scenario %1 does not exist.").arg(req.scenario));
        return false;
    }

    // The run's sources and their mapping, checked before any figure is computed.
    ModelLink link;
    if (!link.read(req.link, messages)) return false;
    if (link.sources().isEmpty()) {
        messages->append(QStringLiteral("The model run %1 has no sources in %2.")
                             .arg(req.link.runId.trimmed(), req.link.modelDb.trimmed()));
        return false;
    }
    QList<AermodSource> sources;
    // False on any refused source or ID; past this point sources pairs index by index with
    // link.sources().
    if (!CheckAermodSources(link.sources(), &sources, messages)) return false;
    if (link.mapping().isEmpty()) {
        messages->append(QStringLiteral("The plant database %1 has no inv_map rows of plant \"%2\" for the sources of "
                                        "run %3: nothing links the inventory to the model.")
                             .arg(req.link.plantDb.trimmed(), req.link.plantName.trimmed(), req.link.runId.trimmed()));
        return false;
    }
    PointEmissions points;
    QString what, error;
    if (!pointFigures(req, &points, &what, messages)) return false;

    // Which species: the one asked for, or every one that reaches a model source.
    QList<int> wanted;
    // A species index is wanted when it matches the requested name (or every species is asked for)
    // and it gives at least one source a non-zero rate.
    for (int sp = 0; sp < points.species.size(); ++sp)
        if ((req.allSpecies || points.species[sp] == species) && anyRate(link.sourceEmissions(points, sp))) wanted << sp;
    if (wanted.isEmpty()) {
        messages->append(req.allSpecies ? QStringLiteral("No species reaches a source of model run %1 for %2.")
                                              .arg(req.link.runId.trimmed(), what)
                                        : QStringLiteral("The species %1 reaches no source of model run %2 for %3: "
                                                         "nothing to write.")
                                              .arg(species, req.link.runId.trimmed(), what));
        return false;
    }
    AermodGroupKeys keys;
    // The keys are read once and shared by every species file, so a group keeps its ID across the
    // files.
    if (req.groups != SourceGroups::None && !readGroupKeys(db, req.groups, &keys, &error)) {
        messages->append(QStringLiteral("Error accessing report: ") + error);
        return false;
    }

    QSet<QString> names;
    for (int sp : wanted) {
        AermodFile f;
        f.species = points.species[sp];
        f.cas = req.allSpecies ? points.cas[sp] : cas;
        // Named by the CAS, or by the species when the CAS is blank: CAS 71-43-2 gives
        // so_71-43-2.inp. Names are compared in lower case, so a clash in any letter case adds _2,
        // _3 and so on.
        const QString base = QStringLiteral("so_") + SafeFileName(f.cas.trimmed().isEmpty() ? f.species : f.cas);
        f.fileName = base + QStringLiteral(".inp");
        for (int n = 2; names.contains(f.fileName.toLower()); ++n) f.fileName = base + QStringLiteral("_%1.inp").arg(n);
        names.insert(f.fileName.toLower());

        AermodRates rates;
        rates.rate = link.sourceEmissions(points, sp);
        rates.factors.resize(sources.size());
        rates.group.resize(sources.size());
        if (req.monthly) monthlyRates(link, points, sp, &rates);
        if (req.groups != SourceGroups::None) rates.group = sourceGroups(link, points, sp, keys);
        // The file's total is the sum of the source rates in g/s; in monthly mode those are the
        // year's averages.
        for (double v : rates.rate) f.total += v;
        f.lines = AermodSpeciesRecords(comments(req, f, sources, rates, keys), sources, rates, req.includeForm);
        *files << f;
    }
    return true;
}

QStringList AermodSourceRecords::comments(const AermodRequest& req, const AermodFile& f,
                                          const QList<AermodSource>& sources, const AermodRates& rates,
                                          const AermodGroupKeys& keys) const {
    const QString periodEnd = s_.PeriodEndDate();
    QStringList out;
    out << QStringLiteral("** Source records from the inventory of %1").arg(s_.facilityTitle());
    if (req.monthly)
        out << QStringLiteral("** Monthly factors of %1, scenario %2: each period's emission at its production; "
                              "SRCPARAM the year's average, EMISFACT month / average")
                   .arg(periodEnd.left(4))
                   .arg(req.scenario);
    else
        out << QStringLiteral("** Mode: %1, scenario: %2, period ending %3")
                   .arg(ModeText(req.mode))
                   .arg(req.scenario)
                   .arg(periodEnd);
    out << QStringLiteral("** Species: %1 (CAS %2)").arg(f.species, f.cas)
        << QStringLiteral("** Model run %1 of %2, plant %3 of %4")
               .arg(req.link.runId.trimmed(), req.link.modelDb.trimmed(), req.link.plantName.trimmed(),
                    req.link.plantDb.trimmed())
        << QStringLiteral("** Rates in g/s (area sources g/s/m2); exit temperatures in K");
    // Sources whose rate is 0 for this species are listed, wrapped to about 100 characters a line.
    QStringList without;
    for (int i = 0; i < sources.size(); ++i)
        if (rates.rate[i] == 0) without << sources[i].id;
    if (!without.isEmpty()) out << wrapped(QStringLiteral("Sources without emissions of the species (rate 0): "), without);
    for (const AermodSource& s : sources)
        for (const QString& note : s.notes) out << QStringLiteral("** Source %1: %2").arg(s.id, note);
    // Only groups that some source of this file belongs to are described, in group ID order.
    QMap<QString, QString> used;
    for (auto it = keys.idOf.cbegin(); it != keys.idOf.cend(); ++it)
        if (rates.group.contains(it.value())) used.insert(it.value(), keys.labelOf.value(it.key()));
    for (auto it = used.cbegin(); it != used.cend(); ++it)
        out << QStringLiteral("** Source group %1: the sources fed most by %2").arg(it.key(), it.value());
    return out;
}

QList<QStringList> AermodIndexLines(const QList<AermodFile>& files) {
    QList<QStringList> lines = {{QStringLiteral("SPECIES_ID"), QStringLiteral("CAS"), QStringLiteral("FILE"),
                                 QStringLiteral("TOTAL (g/s)")}};
    for (const AermodFile& f : files)
        lines << QStringList{f.species, f.cas, f.fileName, QString::number(f.total, 'E', 5)};
    return lines;
}

bool WriteTextFile(const QString& path, const QStringList& lines, QString* error) {
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failed write
    // leaves an earlier file as it was. Lines are joined with newlines plus a final one and
    // written as UTF-8; error may be null.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write((lines.join(u'\n') + u'\n').toUtf8()) < 0 || !out.commit()) {
        if (error) *error = out.errorString();
        return false;
    }
    return true;
}

}  // namespace qv
