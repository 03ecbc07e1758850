#include "db/lists.h"

#include <QRegularExpression>

#include <QCollator>

#include <algorithm>

#include "platform/sql/connection.h"

namespace qv {

namespace {

// The first column of every row as text; with join, the second column is appended after
// the separator.
ItemList column(sql::Connection& db, const QString& sql, const QVariantList& params = {},
                const QString& join = {}) {
    ItemList l;
    sql::Rows r;
    if (!db.query(sql, params, r)) {
        l.ok = false;
        l.error = db.lastError();
        return l;
    }
    for (const auto& row : r.rows)
        l.items << (join.isEmpty() ? row[0].toString() : row[0].toString() + join + row[1].toString());
    return l;
}

ItemList sortedNoCase(ItemList l) {
    QCollator noCase;
    noCase.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(l.items.begin(), l.items.end(), noCase);
    return l;
}

}  // namespace

ItemList ProfileComponentList(sql::Connection& db) {
    return column(db, QStringLiteral("select distinct component from relcompc order by component"));
}
ItemList StreamComponentList(sql::Connection& db) {
    return sortedNoCase(column(db, QStringLiteral("select distinct component from premiss order by component")));
}
ItemList CompositionIdList(sql::Connection& db) {
    return column(db, QStringLiteral("select distinct compid from relcompc order by compid"));
}
ItemList CompositionIdsOfComponent(sql::Connection& db, const QString& component) {
    return column(db, QStringLiteral("select distinct compid from relcompc where component = ? order by compid"),
                  {component});
}
ItemList StreamEmissionPointList(sql::Connection& db) {
    return column(db, QStringLiteral("select distinct recmedid from premiss order by recmedid"));
}
ItemList EmissionPointList(sql::Connection& db) {
    return sortedNoCase(column(db, QStringLiteral("select distinct recmedid from emisspt order by recmedid")));
}
ItemList EmissionPointsOfType(sql::Connection& db, const QString& type) {
    return column(db, QStringLiteral("select recmedid from emisspt where recmedtp = ? order by recmedid"), {type});
}
ItemList ControlTypeList(sql::Connection& db) {
    return column(db, QStringLiteral("select contype, device_na from controlt order by contype"), {},
                  QStringLiteral("  "));
}
ItemList DownstreamProcessList(sql::Connection& db, qlonglong exceptRecord, const QString& activeFilter,
                               const QVariantList& filterParams) {
    return column(db,
                  QStringLiteral("select distinct process from process where record <> ? and ") + activeFilter +
                      QStringLiteral(" order by process"),
                  QVariantList{exceptRecord} + filterParams);
}
ItemList UnitList(sql::Connection& db) {
    return column(db, QStringLiteral("select units from unitlist order by units"));
}
ItemList DepartmentList(sql::Connection& db) {
    return sortedNoCase(column(db, QStringLiteral("select distinct department from process order by department")));
}
ItemList OperationList(sql::Connection& db) {
    return sortedNoCase(column(db, QStringLiteral("select distinct operation from process order by operation")));
}
ItemList ProcessTypeList(sql::Connection& db) {
    return column(db, QStringLiteral("select proctype, process_de from prtype"), {}, QStringLiteral(":  "));
}

namespace {
bool place(sql::Connection& db, const QString& sql, const QString& key, TreePlace* p, QString* error) {
    *p = TreePlace{};
    sql::Rows r;
    if (!db.query(sql, {key.trimmed()}, r)) {
        if (error) *error = db.lastError();
        return false;
    }
    if (r.isEmpty()) return true;
    p->found = true;
    p->process = r.rows[0][0].toString();
    p->source = r.rows[0][1].toString();
    return true;
}
}  // namespace

bool PlaceOfSource(sql::Connection& db, const QString& srecord, TreePlace* p, QString* error) {
    return place(db,
                 QStringLiteral("select process.process, prsource.source from process join prsource on "
                                "prsource.record = process.record where prsource.srecord = ?"),
                 srecord, p, error);
}

bool PlaceOfStream(sql::Connection& db, const QString& detrecord, TreePlace* p, QString* error) {
    return place(db,
                 QStringLiteral("select process.process, prsource.source from process join prsource on "
                                "prsource.record = process.record join premiss on premiss.srecord = prsource.srecord "
                                "where premiss.detrecord = ?"),
                 detrecord, p, error);
}

namespace {
// The leading number of "12" or "12 - BLR1"; 0 when the text starts otherwise.
qlonglong leadingNumber(const QString& text) {
    static const QRegularExpression kEntry(QStringLiteral("^\\s*(\\d+)\\s*(?:-.*)?$"));
    const QRegularExpressionMatch m = kEntry.match(text);
    return m.hasMatch() ? m.captured(1).toLongLong() : 0;
}

bool named(sql::Connection& db, const QString& byNumber, const QString& byName, const QString& text,
           QList<qlonglong>* numbers, QString* error) {
    numbers->clear();
    const qlonglong n = leadingNumber(text);
    sql::Rows r;
    const bool ok = n > 0 ? db.query(byNumber, {n}, r) : db.query(byName, {text.trimmed()}, r);
    if (!ok) {
        if (error) *error = db.lastError();
        return false;
    }
    for (const auto& row : r.rows) numbers->append(row[0].toLongLong());
    return true;
}
}  // namespace

bool SourcesNamed(sql::Connection& db, const QString& text, QList<qlonglong>* numbers, QString* error) {
    return named(db, QStringLiteral("select srecord from prsource where srecord = ?"),
                 QStringLiteral("select srecord from prsource where upper(trim(source)) = upper(?) order by srecord"),
                 text, numbers, error);
}

bool StreamsNamed(sql::Connection& db, const QString& text, QList<qlonglong>* numbers, QString* error) {
    return named(db, QStringLiteral("select detrecord from premiss where detrecord = ?"),
                 QStringLiteral("select detrecord from premiss where upper(trim(component) || '->' || trim(recmedid)) = "
                                "upper(replace(?, ' ', '')) order by detrecord"),
                 text, numbers, error);
}

bool LocalChemicalList(sql::Connection& db, bool byCas, QList<ChemicalItem>* items, QString* error) {
    items->clear();
    sql::Rows r;
    if (!db.query(byCas ? QStringLiteral("select species_id, cas from chemloc order by cas")
                        : QStringLiteral("select species_id, cas from chemloc order by upper(species_id)"),
                  {}, r)) {
        if (error) *error = db.lastError();
        return false;
    }
    for (const auto& row : r.rows) items->append({row[0].toString(), row[1].toString()});
    return true;
}

QString LocalChemicalCas(sql::Connection& db, const QString& species) {
    return db.scalar(QStringLiteral("select cas from chemloc where species_id = ?"), {species}).toString();
}

}  // namespace qv
