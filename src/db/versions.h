#pragma once
// The one way a procedure version row is added.

#include <QString>
#include <QVariant>

namespace qv::sql {
class Connection;
}

namespace qv {

struct NewVersion {
    qlonglong detrecord = 0;
    int interval = 0;
    QString startdate;  // YYYY-MM-01
    QString specno;
    QString emethod;
    QString dquality;
    QVariant proced;    // NULL: no text yet
};

// Inserts the version with bound values. False with the database's text in *error.
bool InsertProcedureVersion(sql::Connection& db, const NewVersion& v, QString* error, qlonglong* id = nullptr);

}  // namespace qv
