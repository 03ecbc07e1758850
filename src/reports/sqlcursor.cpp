/*
 * Runs each data set's query through a fresh statement whenever a report starts reading it, and
 * keeps by name the queries that report templates bind to. first() builds and binds the statement,
 * records its column names and steps onto the first row; next() steps on and drops the statement
 * at the end, which eof() then reports. ReportDataSets owns one cursor per lower-cased name, so
 * replacing a query keeps the cursor a report already holds.
 */
#include "reports/sqlcursor.h"

#include "platform/report/report.h"

namespace qv {

// Clears the last error and columns so a re-read reports only its own outcome; the result is true
// even with no rows, because only a statement that is not ok sets error_.
bool SqlCursor::first() {
    error_.clear();
    columns_.clear();
    st_ = std::make_unique<sql::Statement>(db_, sql_);
    if (st_->ok()) {
        st_->bindAll(params_);
        for (int i = 0; i < st_->columnCount(); ++i) columns_ << st_->columnName(i);
    }
    next();
    return error_.isEmpty();
}

// The statement is kept only while it stands on a row; at the end or on an error it is dropped so
// eof() turns true, and an error also empties the columns, making fieldCount() 0.
void SqlCursor::next() {
    if (!st_ || st_->next()) return;
    if (!st_->ok()) {
        error_ = st_->error();
        columns_.clear();
    }
    st_.reset();
}

// Out-of-range indexes and reads past the last row give a null value.
QVariant SqlCursor::value(int index) const {
    if (!st_ || index < 0 || index >= columns_.size()) return {};
    return st_->value(index);
}

namespace {

// Inner joins: a source appears only with component rows that have a procedure.
const char* const kCalcQuery =
    "select department,operation,process,process.record,processdes,source,prsource.srecord,prsource.units,"
    "cpremiss.detrecord,cpremiss.component,cpremiss.specno,cpremiss.recmedid,rptproced.proced "
    "from process join prsource on prsource.record = process.record "
    "join cpremiss on cpremiss.srecord = prsource.srecord "
    "join rptproced on rptproced.detrecord = cpremiss.detrecord "
    "order by department, operation,process,source,component";

}  // namespace

ReportDataSets::ReportDataSets(sql::Connection& db) : db_(db) {
    setQuery(QStringLiteral("frxDBDataset1"),
             QStringLiteral("select * from srcdet where recmedtp in ('AS','AF') "
                            "order by department,operation,process,species_id,source,recmedid"));
    setQuery(QStringLiteral("frxDBDataset2"),
             QStringLiteral("select chemtot.species_id,chemtot.cas,department,operation,process,source,emission,"
                            "chemtot.chemtot,emission/chemtot.chemtot*100 as cfract from srcdet join chemtot "
                            "on srcdet.species_id = chemtot.species_id order by srcdet.species_id"));
    setQuery(QStringLiteral("frxDBDataset3"), QStringLiteral("select * from chemtot"));
    setQuery(QStringLiteral("frxDBDataset4"), QString::fromLatin1(kCalcQuery));
    // 5 and 8 depend on the selected year and scenario: their commands set them. Until
    // then they read nothing (with the fields their templates name).
    setQuery(QStringLiteral("frxDBDataset5"),
             QStringLiteral("select null as department, null as operation, null as process, null as source, "
                            "null as period, null as permitoper, null as production, null as units, "
                            "null as hours where 0"));
    setQuery(QStringLiteral("frxDBDataset6"),
             QStringLiteral("select * from relcompc order by component, compid, specno"));
    setQuery(QStringLiteral("frxDBDataset7"),
             QStringLiteral("select process,name,units,const,annual,mon1,mon2,mon3,mon4,mon5,mon6,mon7,mon8,"
                            "mon9,mon10,mon11,mon12,reference from vars order by process,name"));
    setQuery(QStringLiteral("frxDBDataset8"),
             QStringLiteral("select null as department, null as operation, null as process, null as source, "
                            "null as units, null as component, null as recmedid, null as pinterval, "
                            "null as period, null as emrate where 0"));
    setQuery(QStringLiteral("frxDBDataset9"), QStringLiteral("select * from stkemissm"));
}

// An existing cursor only takes the new text and parameters, used at its next first(), and keeps
// its address for any report already bound to it.
void ReportDataSets::setQuery(const QString& name, const QString& sqlText, const sql::Params& params) {
    auto& slot = sets_[name.toLower()];
    if (slot)
        slot->setQuery(sqlText, params);
    else
        slot = std::make_unique<SqlCursor>(db_, sqlText, params);
}

SqlCursor* ReportDataSets::cursor(const QString& name) const {
    auto it = sets_.find(name.toLower());
    return it == sets_.end() ? nullptr : it->second.get();
}

// Names come back lower-cased, in the map's sorted order.
QStringList ReportDataSets::names() const {
    QStringList out;
    for (const auto& [k, v] : sets_) out << k;
    return out;
}

void ReportDataSets::bindTo(report::Report& report) const {
    // Data set names as the templates write them ("frxDBDataset1"); lookup ignores case.
    for (const auto& [k, v] : sets_) report.bind(k, v.get());
}

}  // namespace qv
