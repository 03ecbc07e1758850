#include "db/demo.h"

#include <QFile>
#include <QFileInfo>

#include "db/runbasesetup.h"
#include "db/schema.h"
#include "platform/sql/connection.h"

// Resources linked from a static library must be registered by hand.
static void initDbResources() { Q_INIT_RESOURCE(db); }

namespace qv {

QString DemoFacilitySql() {
    initDbResources();
    QFile f(QStringLiteral(":/demo/demo_facility.sql"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

bool CreateDemoRunbase(const QString& path, QString* error) {
    if (QFileInfo::exists(path)) {
        if (error) *error = QStringLiteral("The file %1 exists already.").arg(path);
        return false;
    }
    const QString demo = DemoFacilitySql();
    bool ok = !demo.isEmpty();
    QString err = ok ? QString() : QStringLiteral("The demo facility is missing from the program.");
    {
        sql::Connection db;
        if (ok && !db.open(path, true)) {
            ok = false;
            err = db.lastError();
        }
        if (ok && !db.execScript(CreateSchemaScript())) {
            ok = false;
            err = db.lastError();
        }
        if (ok) {
            sql::Transaction t(db);
            ok = db.execScript(demo) && t.commit();
            if (!ok) err = db.lastError();
        }
        if (ok && !PrepareRunbase(db, &err)) ok = false;
    }
    if (!ok) {
        QFile::remove(path);
        if (error) *error = err;
    }
    return ok;
}

}  // namespace qv
