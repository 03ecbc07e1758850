#include "db/trunbase.h"

#include <QFileInfo>

#include <unistd.h>

#include "db/folders.h"
#include "db/runbasesetup.h"
#include "db/schema.h"
#include "db/versions.h"
#include "platform/prompts/prompts.h"

namespace qv {

Trunbase::Trunbase(AppState& state, QObject* parent) : QObject(parent), state_(state) {
    tquery = makeDataSet("tquery",
                         "select distinct department,operation,process,record,pstart,pend from process order by "
                         "department,operation,process");
    tquerys = makeDataSet("tquerys", {});
    tqueryd = makeDataSet("tqueryd", {});
    process = makeDataSet("process", "select * from process");
    prsource = makeDataSet("prsource", "select * from prsource");
    prsrchist = makeDataSet("prsrchist", "select * from prsrchist");
    premiss = makeDataSet("premiss", "select * from premiss");
    emisspt = makeDataSet("emisspt", "select * from emisspt");
    prochist = makeDataSet("prochist", "select * from prochist");
    premhist = makeDataSet("premhist", "select * from premhist");
    relcompc = makeDataSet("relcompc", "select * from relcompc order by specno,species_id");
    chemloc = makeDataSet("chemloc", "select * from chemloc");
    vars = makeDataSet("vars",
                       "select process,name,units,const,annual,mon1,mon2,mon3,mon4,mon5,mon6,mon7,mon8,mon9,mon10,"
                       "mon11,mon12,reference from vars order by process,name",
                       "vars");
    procedures = makeDataSet("procedures", "select * from procedures order by procname");
    scenarios = makeDataSet("scenarios", "select * from scenarios order by scenario_id");
    lplant = makeDataSet("lplant", "select * from plant");
    tqre = makeDataSet("tqre", {});
    unitlist = makeDataSet("unitlist", "select * from unitlist");
    prtype = makeDataSet("prtype", "select * from prtype");
    controlt = makeDataSet("controlt", "select * from controlt");
}

Trunbase::~Trunbase() { CloseConnection(); }

DataSet* Trunbase::makeDataSet(const char* name, const QString& sql, const QString& table) {
    auto* d = new DataSet(qvrcon_, this);
    d->setObjectName(QLatin1String(name));
    if (!sql.isEmpty()) d->setSql(sql);
    if (!table.isEmpty()) d->setTable(table);
    dataSets_ << d;
    return d;
}


bool Trunbase::PostPending() {
    for (DataSet* d : dataSets_) {
        if (d->isOpen() && d->state() != DataSet::Browse && !d->checkBrowseMode()) {
            prompts().message(d->lastError());
            return false;
        }
    }
    return true;
}

void Trunbase::CloseConnection() {
    if (qvrcon_.isOpen()) {
        // Nothing typed is lost: pending edits are written before the file is closed.
        PostPending();
        emit connectionClosing();
        for (DataSet* d : dataSets_) d->close();
        qvrcon_.close();
    }
}

bool Trunbase::ExecuteSql(const QString& sql, const sql::Params& params) {
    if (qvrcon_.exec(sql, params)) return true;
    prompts().message(qvrcon_.lastError());
    return false;
}

bool Trunbase::RunbaseExists(const QString& name) const {
    return RunbaseNameProblem(name).isEmpty() && QFileInfo(state_.databasePath(name)).isFile();
}

bool Trunbase::CreateRunbase(const QString& name) {
    if (state_.databaseDir.isEmpty()) return false;
    const QString problem = RunbaseNameProblem(name);
    if (!problem.isEmpty()) {
        prompts().message(problem);
        return false;
    }
    if (int e = MakeFolder(state_.databaseDir)) {
        prompts().message(FolderError(e, state_.databaseDir));
        return false;
    }
    CloseConnection();
    const QString path = state_.databasePath(name);
    if (qvrcon_.open(path, true)) emit connectionOpened();
    if (QFileInfo(path).isFile()) return true;
    prompts().message(QStringLiteral("Could not create the database!"));
    return false;
}

int Trunbase::ConnectRunbase(const QString& name) {
    if (name.isEmpty()) {
        prompts().message(QStringLiteral(
            "No Database Selected! Select Switch Database to provide the Database Name."));
        return 1;
    }
    const QString problem = RunbaseNameProblem(name);
    if (!problem.isEmpty()) {
        prompts().message(problem);
        return 1;
    }
    const QString path = state_.databasePath(name);
    CloseConnection();
    if (!QFileInfo(path).isFile()) {
        prompts().message(QStringLiteral("The database file ") + path +
                          QStringLiteral(" is not in the Database directory! To ceate a new database "
                                         "select the Option to create a new database."));
        return 2;
    }
    if (!qvrcon_.open(path, false)) {
        prompts().message(qvrcon_.lastError());
        return 1;
    }
    emit connectionOpened();
    if (qvrcon_.isOpen()) return 0;
    prompts().message(QStringLiteral("Could not connect to the Database"));
    return 2;
}

Trunbase::Verify Trunbase::VerifyRunbase(QString* error) {
    if (!qvrcon_.isOpen() && !state_.databaseName.isEmpty())
        qvrcon_.open(state_.databasePath(state_.databaseName), false);
    if (!qvrcon_.isOpen()) {
        prompts().message(QStringLiteral("Database could not be accessed."));
        return Verify::NotVerified;
    }
    sql::Rows tables;
    if (!qvrcon_.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' and "
                                      "substr(name,1,6) != 'sqlite'"),
                       {}, tables)) {
        prompts().message(QStringLiteral("Database could not be accessed. Returned error ") +
                          qvrcon_.lastError());
        return Verify::NotVerified;
    }
    const QStringList model = ModelTableNames();
    bool isModel = tables.size() == model.size();
    for (const auto& row : tables.rows) {
        if (!isModel) break;
        if (!model.contains(row[0].toString(), Qt::CaseInsensitive)) isModel = false;
    }
    if (isModel) return Verify::Verified;
    if (state_.databaseName.isEmpty()) {
        prompts().message(QStringLiteral("Requested Data Store could not be Verified!"));
        return Verify::NotVerified;
    }
    BusyCursor busy;
    // The script turns enforcement off and on itself; a failure in between leaves it off
    // unless the guard puts it back after the rollback.
    {
        sql::ForeignKeysOff fkOff(qvrcon_);
        if (!qvrcon_.execScript(CreateSchemaScript())) {
            const QString e = qvrcon_.lastError();
            if (qvrcon_.inTransaction()) qvrcon_.execScript(QStringLiteral("ROLLBACK"));
            if (error) *error = e;
            return Verify::Error;
        }
    }
    return Verify::Verified;
}

QString Trunbase::WriteProblem() const {
    if (!qvrcon_.isOpen()) return {};
    const QString path = qvrcon_.path();
    // SQLite opens a file it may not write for reading; its journal needs the folder too.
    const QString folder = QFileInfo(path).absolutePath();
    if (qvrcon_.isReadOnly() || ::access(QFile::encodeName(folder).constData(), W_OK) != 0)
        return QStringLiteral("The runbase %1 was opened read-only: changes cannot be saved.").arg(path);
    return {};
}

bool Trunbase::ReadPlant(QString* plant, int* interval, QString* error) {
    sql::Rows r;
    if (!qvrcon_.query(QStringLiteral("select * from plant"), {}, r)) {
        if (error) *error = qvrcon_.lastError();
        if (interval) *interval = 0;
        return false;
    }
    if (error) error->clear();
    if (r.isEmpty()) {
        if (interval) *interval = 0;
        return false;
    }
    if (plant) *plant = r.value(0, "PLANT").toString();
    if (interval) *interval = r.value(0, "PERIOD").toInt();
    return true;
}

bool Trunbase::WritePlant(const QString& plant, int interval) {
    return ExecuteSql(QStringLiteral("insert into plant (plant, period) values (?, ?)"), {plant, interval});
}

}  // namespace qv

namespace qv {

bool Trunbase::PrepareRunbase() {
    QString e;
    if (qv::PrepareRunbase(qvrcon_, &e)) return true;
    lastError_ = e;
    return false;
}

// --- lists and filters -------------------------------------------------------------------

bool Trunbase::SourcesOfProcess(qlonglong record, QString* error) {
    tquerys->close();
    tquerys->setSql(QStringLiteral("select source,srecord,sstart,send from prsource where prsource.record = ? "
                                   "order by source"),
                    {record});
    if (!tquerys->open()) {
        if (error) *error = QStringLiteral("Error accessing the database: ") + tquerys->lastError();
        return false;
    }
    return true;
}

bool Trunbase::StreamsOfSource(qlonglong srecord, QString* error) {
    tqueryd->close();
    tqueryd->setSql(QStringLiteral("select component, detrecord, trim(component) || '->' || trim(recmedid) as stream "
                                   "from premiss where premiss.srecord = ? order by component"),
                    {srecord});
    if (!tqueryd->open()) {
        if (error) *error = QStringLiteral("Error accessing the database: ") + tqueryd->lastError();
        return false;
    }
    return true;
}

void Trunbase::ShowProcess(qlonglong record) {
    process->setEnabled(false);
    process->setFilter(QStringLiteral("RECORD = ?"), {record});
    process->setEnabled(true);
}

void Trunbase::ShowSource(qlonglong srecord) {
    // Filters first, so that opening fetches only the rows of this source.
    prsource->setEnabled(false);
    prsource->setFilter(QStringLiteral("SRECORD = ?"), {srecord});
    if (!prsource->isOpen()) prsource->open();
    prsource->setEnabled(true);
    prsrchist->setEnabled(false);
    prsrchist->setFilter(QStringLiteral("SRECORD = ? and PERIOD = ?"), {srecord, state_.PeriodEndDate()});
    if (!prsrchist->isOpen()) prsrchist->open();
    prsrchist->setEnabled(true);
}

void Trunbase::ShowStream(qlonglong detrecord) {
    premiss->setEnabled(false);
    premiss->setFilter(QStringLiteral("DETRECORD = ?"), {detrecord});
    premiss->setEnabled(true);
}

// --- lookups -------------------------------------------------------------------------------

QString Trunbase::PadSpecno(const QString& specno) {
    return specno.size() >= 5 ? specno : QString(5 - specno.size(), QLatin1Char(' ')) + specno;
}

QString Trunbase::lookup(const QString& sql, const sql::Params& params) {
    sql::Rows r;
    if (!qvrcon_.query(sql, params, r)) {
        lastError_ = qvrcon_.lastError();
        return {};
    }
    lastError_.clear();
    return r.isEmpty() || r.rows[0][0].isNull() ? QString() : r.rows[0][0].toString();
}

QString Trunbase::SpecnoOfCompid(const QString& compid) {
    return PadSpecno(lookup(QStringLiteral("SELECT distinct specno FROM relcompc WHERE compid = ?"), {compid}));
}
QString Trunbase::CompidOfSpecno(const QString& specno) {
    return lookup(QStringLiteral("SELECT distinct compid FROM relcompc WHERE specno = ?"), {PadSpecno(specno)});
}
QString Trunbase::ProcessName(qlonglong record) {
    return lookup(QStringLiteral("SELECT process FROM process WHERE record = ?"), {record});
}
QString Trunbase::SourceName(qlonglong srecord) {
    return lookup(QStringLiteral("SELECT source FROM prsource WHERE srecord = ?"), {srecord});
}
QString Trunbase::StreamName(qlonglong detrecord) {
    return lookup(QStringLiteral("select trim(component) || '->' || trim(recmedid) as stream from premiss where "
                                 "premiss.detrecord = ?"),
                  {detrecord});
}
QString Trunbase::SpeciesOfCas(const QString& cas) {
    return lookup(QStringLiteral("SELECT distinct species_id FROM relcompc WHERE cas = ?"), {cas});
}
QString Trunbase::CasOfSpecies(const QString& species) {
    return lookup(QStringLiteral("SELECT distinct cas FROM relcompc WHERE species_id = ?"), {species});
}

// --- counts --------------------------------------------------------------------------------

namespace {
// The table name comes from the caller: only the runbase's own tables are counted.
QString runbaseTable(const QString& name) {
    for (const QString& t : BaseTableNames())
        if (t.compare(name.trimmed(), Qt::CaseInsensitive) == 0) return t;
    return {};
}
}  // namespace

// Every row of the period counts, whatever the column holds; the column must still be one
// of the table's, so that a misspelt name is an error rather than a silent count.
int Trunbase::countInPeriod(const QString& table, const QString& column, const QString& condition,
                            const sql::Params& params) {
    const QString t = runbaseTable(table);
    if (t.isEmpty()) {
        lastError_ = QStringLiteral("no such table: ") + table;
        return -1;
    }
    const QVariant known = qvrcon_.scalar(QStringLiteral("select count(*) from pragma_table_info(?) where name = ? "
                                                         "collate nocase"),
                                          {t, column.trimmed()});
    if (known.toInt() < 1) {
        lastError_ = QStringLiteral("no such column: ") + column;
        return -1;
    }
    const QVariant n =
        qvrcon_.scalar(QStringLiteral("select count(*) as cnt from \"%1\" where ").arg(t) + condition, params);
    if (!n.isValid()) {
        lastError_ = qvrcon_.lastError();
        return -1;
    }
    return n.toInt();
}

int Trunbase::CountInPeriod(const QString& table, const QString& column, const QString& period) {
    return countInPeriod(table, column, QStringLiteral("period = ?"), {period});
}

int Trunbase::CountInPeriodForSource(const QString& table, const QString& column, qlonglong srecord,
                                     const QString& period) {
    return countInPeriod(table, column, QStringLiteral("period = ? and srecord = ?"), {period, srecord});
}

// --- cascading deletes ---------------------------------------------------------------------

// The calculation snapshot's copy of the streams refers to sources and emission points; its
// rows go with what they refer to.
bool Trunbase::hasSnapshotStreams() {
    return qvrcon_.scalar(QStringLiteral("select count(*) from sqlite_master where type = 'table' and name = 'cpremiss'"))
               .toInt() > 0;
}

// Runs a cascade as one transaction. Enforcement is off for its length (it deletes parents
// of rows that unused tables may still name), and children go before their parents.
bool Trunbase::cascade(const std::function<bool(QString*)>& work, QString* error) {
    QString failure;
    bool ok;
    {
        sql::ForeignKeysOff fkOff(qvrcon_);
        sql::Transaction t(qvrcon_);
        ok = t.ok() && work(&failure);
        if (ok) ok = t.commit();
        if (!ok && failure.isEmpty()) failure = qvrcon_.lastError();
    }
    if (!ok && error) *error = failure;
    return ok;
}

bool Trunbase::deleteStreamRows(qlonglong detrecord, QString* failure) {
    if (!qvrcon_.exec(QStringLiteral("delete from premhist where detrecord = ?"), {detrecord})) {
        *failure = QStringLiteral("Could not delete from PREMHIST: ") + qvrcon_.lastError();
        return false;
    }
    if (!qvrcon_.exec(QStringLiteral("delete from prochist where detrecord = ?"), {detrecord})) {
        *failure = QStringLiteral("Could not delete from PROCHIST: ") + qvrcon_.lastError();
        return false;
    }
    return true;
}

bool Trunbase::deleteSourceRows(qlonglong srecord, QString* failure) {
    if (!qvrcon_.exec(QStringLiteral("delete from prsrchist where srecord = ?"), {srecord})) {
        *failure = QStringLiteral("Could not delete from PRSRCHIST: ") + qvrcon_.lastError();
        return false;
    }
    sql::Rows streams;
    if (!qvrcon_.query(QStringLiteral("select detrecord from premiss where srecord = ?"), {srecord}, streams)) {
        *failure = QStringLiteral("Could not delete from PREMISS: ") + qvrcon_.lastError();
        return false;
    }
    for (const auto& row : streams.rows)
        if (!deleteStreamRows(row[0].toLongLong(), failure)) return false;
    // The calculation snapshot's copy of the streams refers to the source too.
    const bool snapshot = hasSnapshotStreams();
    if ((snapshot && !qvrcon_.exec(QStringLiteral("delete from cpremiss where srecord = ?"), {srecord})) ||
        !qvrcon_.exec(QStringLiteral("delete from premiss where srecord = ?"), {srecord})) {
        *failure = QStringLiteral("Could not delete from PREMISS: ") + qvrcon_.lastError();
        return false;
    }
    return true;
}

bool Trunbase::DeleteSourceDependents(qlonglong srecord, QString* error) {
    return cascade([&](QString* f) { return deleteSourceRows(srecord, f); }, error);
}

bool Trunbase::DeleteProcessCascade(qlonglong record, QString* error) {
    return cascade([&](QString* f) {
        if (!qvrcon_.exec(QStringLiteral("delete from procdet where record = ?"), {record})) {
            *f = QStringLiteral("Could not delete from PROCDET: ") + qvrcon_.lastError();
            return false;
        }
        sql::Rows sources;
        if (!qvrcon_.query(QStringLiteral("select srecord from prsource where record = ?"), {record}, sources)) {
            *f = QStringLiteral("Could not delete from PRSOURCE: ") + qvrcon_.lastError();
            return false;
        }
        for (const auto& row : sources.rows)
            if (!deleteSourceRows(row[0].toLongLong(), f)) return false;
        if (!qvrcon_.exec(QStringLiteral("delete from prsource where record = ?"), {record}) ||
            !qvrcon_.exec(QStringLiteral("delete from process where record = ?"), {record})) {
            *f = QStringLiteral("Could not delete from PRSOURCE: ") + qvrcon_.lastError();
            return false;
        }
        return true;
    }, error);
}

// --- new rows -------------------------------------------------------------------------------

bool Trunbase::UpdatePermittedRates(qlonglong srecord, const sql::Params& values) {
    if (qvrcon_.exec(QStringLiteral("update prsource set permitoper = ?,weeksperprd = ?,daysperwk = ?,hrsperday = ?,"
                                    "pktomean = ? where srecord = ?"),
                     values + sql::Params{srecord}))
        return true;
    lastError_ = qvrcon_.lastError();
    return false;
}

bool Trunbase::AddProductionRow(qlonglong srecord, int interval, const QString& period, const sql::Params& values,
                                const QString& units) {
    if (qvrcon_.exec(QStringLiteral("insert into prsrchist (srecord,pinterval,period,production,pweeksperprd,"
                                    "pdaysperwk,phrsperday,units) values (?, ?, ?, ?, ?, ?, ?, ?)"),
                     sql::Params{srecord, interval, period} + values + sql::Params{units}))
        return true;
    lastError_ = qvrcon_.lastError();
    return false;
}

Trunbase::PointAdded Trunbase::AddEmissionPoint(const QString& recmedid, const QString& recmedtp) {
    const QVariant n = qvrcon_.scalar(QStringLiteral("select count(*) from emisspt where recmedid = ?"), {recmedid});
    if (!n.isValid()) {
        lastError_ = qvrcon_.lastError();
        return PointAdded::Failed;
    }
    if (n.toInt() > 0) return PointAdded::Exists;
    if (!qvrcon_.exec(QStringLiteral("insert into emisspt (recmedid,recmedtp) values (?, ?)"), {recmedid, recmedtp})) {
        lastError_ = qvrcon_.lastError();
        return PointAdded::Failed;
    }
    return PointAdded::Added;
}

bool Trunbase::MoveStreamToPoint(qlonglong detrecord, const QString& recmedid) {
    if (qvrcon_.exec(QStringLiteral("update premiss set recmedid = ? where detrecord = ?"), {recmedid, detrecord}))
        return true;
    lastError_ = qvrcon_.lastError();
    return false;
}

QString Trunbase::FacilityName() { return lookup(QStringLiteral("select plant from plant"), {}); }

bool Trunbase::AddProcess(const QString& process, const QString& operation, const QString& department,
                          const QString& plant, const QString& proctype, QString* error, qlonglong* record) {
    const qlonglong next = qvrcon_.scalar(QStringLiteral("select max(record) as record from process")).toLongLong() + 1;
    bool ok;
    {
        sql::ForeignKeysOff fkOff(qvrcon_);
        ok = qvrcon_.exec(QStringLiteral("insert into process (record,process,operation,department,plant,proctype) "
                                         "values (?, ?, ?, ?, ?, ?)"),
                          {next, process, operation, department, plant, proctype});
    }
    if (!ok) {
        if (error) *error = qvrcon_.lastError();
        return false;
    }
    if (record) *record = next;
    return true;
}

bool Trunbase::AddSource(qlonglong record, const QString& name, const QString& units, QString* error,
                         qlonglong* srecord) {
    sql::Transaction t(qvrcon_);
    const qlonglong next = qvrcon_.scalar(QStringLiteral("select max(srecord) as srecord from prsource")).toLongLong() + 1;
    const bool ok =
        t.ok() &&
        qvrcon_.exec(QStringLiteral("insert into prsource (srecord,record,source,units) values (?, ?, ?, ?)"),
                     {next, record, name, units}) &&
        qvrcon_.exec(QStringLiteral("insert into prsrchist (srecord,pinterval,period,units) values (?, ?, ?, ?)"),
                     {next, state_.updateInterval, state_.PeriodEndDate(), units}) &&
        t.commit();
    if (!ok) {
        if (error) *error = qvrcon_.lastError();
        return false;
    }
    if (srecord) *srecord = next;
    return true;
}

bool Trunbase::DeleteSourceCascade(qlonglong srecord, QString* error) {
    return cascade([&](QString* f) {
        if (!deleteSourceRows(srecord, f)) return false;
        if (!qvrcon_.exec(QStringLiteral("delete from prsource where srecord = ?"), {srecord})) {
            *f = QStringLiteral("Could not delete from PRSOURCE: ") + qvrcon_.lastError();
            return false;
        }
        return true;
    }, error);
}

bool Trunbase::AddStream(qlonglong srecord, const QString& component, const QString& specno, const QString& type,
                         const QString& point, const QString& startdate, const QString& emethod,
                         const QString& dquality, QString* error, qlonglong* detrecord) {
    qlonglong d = 0;
    // Returns the failure message, empty on success.
    auto steps = [&]() -> QString {
        sql::Rows r;
        if (!qvrcon_.query(QStringLiteral("select max(detrecord) as detrecord from premiss"), {}, r))
            return QStringLiteral("Error creating stream record; ") + qvrcon_.lastError();
        d = r.rows[0][0].toLongLong() + 1;
        if (!qvrcon_.exec(QStringLiteral("insert into premiss (detrecord,srecord,component,specno,recmedtp,recmedid) "
                                         "values (?, ?, ?, ?, ?, ?)"),
                          {d, srecord, component, specno, type, point}))
            return QStringLiteral("Error creating stream record; ") + qvrcon_.lastError();
        if (!qvrcon_.query(QStringLiteral("select id from prochist where detrecord = ? and startdate = ?"),
                           {d, startdate}, r))
            return QStringLiteral("Error retrieving procedure data: ") + qvrcon_.lastError();
        QString e;
        const bool ok = r.isEmpty()
                            ? InsertProcedureVersion(qvrcon_, {d, state_.updateInterval, startdate, specno, emethod,
                                                               dquality, {}},
                                                     &e)
                            : qvrcon_.exec(QStringLiteral("update prochist set specno = ? where id = ?"),
                                           {specno, r.rows[0][0]});
        if (!ok) return QStringLiteral("Error modifying speciation: ") + (e.isEmpty() ? qvrcon_.lastError() : e);
        return {};
    };
    QString failure;
    {
        sql::ForeignKeysOff fkOff(qvrcon_);
        sql::Transaction t(qvrcon_);
        failure = t.ok() ? steps() : QStringLiteral("Error creating stream record; ") + qvrcon_.lastError();
        if (failure.isEmpty() && !t.commit())
            failure = QStringLiteral("Error creating stream record; ") + qvrcon_.lastError();
    }
    if (!failure.isEmpty()) {
        if (error) *error = failure;
        return false;
    }
    if (detrecord) *detrecord = d;
    return true;
}

bool Trunbase::DeleteStreamCascade(qlonglong detrecord, QString* error) {
    return cascade([&](QString* f) {
        if (!deleteStreamRows(detrecord, f)) return false;
        const bool snapshot = hasSnapshotStreams();
        if ((snapshot && !qvrcon_.exec(QStringLiteral("delete from cpremiss where detrecord = ?"), {detrecord})) ||
            !qvrcon_.exec(QStringLiteral("delete from premiss where detrecord = ?"), {detrecord})) {
            *f = QStringLiteral("Could not delete from PREMISS: ") + qvrcon_.lastError();
            return false;
        }
        return true;
    }, error);
}

int Trunbase::StreamsUsingPoint(const QString& recmedid) {
    const QVariant n = qvrcon_.scalar(
        QStringLiteral("select count(*) from premiss where recmedid = ?"), {recmedid});
    if (!n.isValid()) {
        lastError_ = qvrcon_.lastError();
        return -1;
    }
    return n.toInt();
}

bool Trunbase::DeleteEmissionPoint(const QString& recmedid, QString* error) {
    QString failure;
    {
        sql::Transaction t(qvrcon_);
        // The snapshot's copy of the streams may still name the point from an older build.
        const bool snapshot = hasSnapshotStreams();
        if (!t.ok() ||
            (snapshot && !qvrcon_.exec(QStringLiteral("delete from cpremiss where recmedid = ?"),
                                       {recmedid})) ||
            !qvrcon_.exec(QStringLiteral("delete from emisspt where recmedid = ?"), {recmedid}) ||
            !t.commit())
            failure = qvrcon_.lastError();
    }
    if (failure.isEmpty()) return true;
    if (error) *error = failure;
    return false;
}

}  // namespace qv
