#include "db/trunbase.h"

#include <QFileInfo>

#include "db/folders.h"
#include "db/schema.h"
#include "platform/prompts/prompts.h"

namespace qv {

Trunbase::Trunbase(AppState& state, QObject* parent) : QObject(parent), state_(state) {}

Trunbase::~Trunbase() { CloseConnection(); }

void Trunbase::CloseConnection() {
    if (qvrcon_.isOpen()) {
        emit connectionClosing();
        qvrcon_.close();
    }
}

bool Trunbase::ExecuteSql(const QString& sql) {
    if (qvrcon_.execScript(sql)) return true;
    const QString e = qvrcon_.lastError();
    // A script that failed half-way must not leave a transaction open or enforcement off.
    if (qvrcon_.inTransaction()) qvrcon_.execScript(QStringLiteral("ROLLBACK"));
    qvrcon_.execScript(QStringLiteral("PRAGMA foreign_keys = on"));
    qvrcon_.setLastError(e);
    prompts().message(e);
    return false;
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
        prompts().message(QString::number(e));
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
    if (!qvrcon_.execScript(CreateSchemaScript())) {
        const QString e = qvrcon_.lastError();
        if (qvrcon_.inTransaction()) qvrcon_.execScript(QStringLiteral("ROLLBACK"));
        qvrcon_.execScript(QStringLiteral("PRAGMA foreign_keys = on"));
        if (error) *error = e;
        return Verify::Error;
    }
    return Verify::Verified;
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
