#pragma once
// The data module: the program's single gateway to the open runbase. Owns the one
// connection and the routines that open, create, verify and query it.

#include <QObject>
#include <QString>

#include "db/appstate.h"
#include "platform/sql/connection.h"

namespace qv {

class Trunbase : public QObject {
    Q_OBJECT
public:
    explicit Trunbase(AppState& state, QObject* parent = nullptr);
    ~Trunbase() override;

    sql::Connection& qvrcon() { return qvrcon_; }
    AppState& state() { return state_; }

    // Runs a text of one or more statements; shows the error's text and returns false on
    // failure.
    bool ExecuteSql(const QString& sql);
    // One statement with bound values; same reporting.
    bool ExecuteSql(const QString& sql, const sql::Params& params);

    // Connection routines of the logon.
    bool RunbaseExists(const QString& name) const;
    bool CreateRunbase(const QString& name);
    int ConnectRunbase(const QString& name);  // 0 connected, 1 no name / error, 2 missing / not connected
    enum class Verify { Verified, NotVerified, Error };
    Verify VerifyRunbase(QString* error);
    void CloseConnection();

    // The facility row: false when the table has none. interval is 0 for a NULL period.
    bool ReadPlant(QString* plant, int* interval, QString* error = nullptr);
    bool WritePlant(const QString& plant, int interval);

signals:
    void connectionClosing();
    void connectionOpened();

private:
    AppState& state_;
    sql::Connection qvrcon_;
};

}  // namespace qv
