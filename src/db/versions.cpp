/*
 * Adds one procedure version row to prochist with a single insert of bound values; the interval is
 * bound as its decimal text.
 */
#include "db/versions.h"

#include "platform/sql/connection.h"

namespace qv {

bool InsertProcedureVersion(sql::Connection& db, const NewVersion& v, QString* error, qlonglong* id) {
    if (!db.exec(QStringLiteral("insert into prochist (detrecord,pinterval,startdate,specno,emethod,dquality,proced) "
                                "values (?, ?, ?, ?, ?, ?, ?)"),
                 {v.detrecord, QString::number(v.interval), v.startdate, v.specno, v.emethod, v.dquality,
                  v.proced})) {
        if (error) *error = db.lastError();
        return false;
    }
    // The id comes from the connection straight after the insert, before any other statement can
    // change it.
    if (id) *id = db.lastInsertRowId();
    return true;
}

}  // namespace qv
