#include "reports/scenarios.h"

#include <cmath>

#include "platform/csv/csv.h"
#include "platform/sql/connection.h"

namespace qv {

namespace {

const QString kUpdateError = QStringLiteral("Error updating source: ");

qint32 bitSet(const QVariant& v) {
    if (v.isNull()) return 0;
    bool ok = false;
    const qlonglong n = v.toString().trimmed().toLongLong(&ok);
    return ok ? qint32(n) : 0;  // the integer's low 32 bits, as the bit set is kept
}

bool updateSource(sql::Statement& st, qlonglong srecord, qint32 value, QString* error) {
    st.reset();
    st.bindAll({qlonglong(value), srecord});
    st.next();
    const bool ok = st.ok();
    if (!ok) *error = st.error();
    st.reset();
    return ok;
}

}  // namespace

bool ReadScenarioSources(sql::Connection& db, QVector<ScenarioSource>* sources, QString* error) {
    sources->clear();
    sql::Rows rows;
    if (!db.query(QStringLiteral("select department, operation, process, source, srecord, scenarios from process "
                                 "join prsource on process.record = prsource.record "
                                 "order by department,operation,process,source"),
                  {}, rows)) {
        *error = db.lastError();
        return false;
    }
    sources->reserve(rows.size());
    for (const sql::Row& r : rows.rows) {
        ScenarioSource s;
        s.department = r.value(0).toString();
        s.operation = r.value(1).toString();
        s.process = r.value(2).toString();
        s.source = r.value(3).toString();
        s.srecord = r.value(4).toLongLong();
        s.scenarios = bitSet(r.value(5));
        sources->append(s);
    }
    return true;
}

QList<QStringList> ScenarioGrid(const QVector<ScenarioSource>& sources, int n) {
    QList<QStringList> grid;
    grid << QStringList{QStringLiteral("DEPARTMENT"), QStringLiteral("OPERATION"), QStringLiteral("PROCESS"),
                        QStringLiteral("SOURCE"), QStringLiteral("INCLUDED")};
    for (const ScenarioSource& s : sources)
        grid << QStringList{s.department, s.operation, s.process, s.source, MembershipText(s.scenarios, n)};
    return grid;
}

QString CheckScenarioNumber(const QVariant& value) {
    if (value.isNull()) return {};
    const QString text = value.toString().trimmed();
    if (text.isEmpty()) return {};
    bool ok = false;
    qlonglong n = text.toLongLong(&ok);
    if (!ok && (value.typeId() == QMetaType::Double)) {
        const double d = value.toDouble();
        ok = std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e9;
        n = qlonglong(d);
    }
    if (!ok || n < 0 || n > 30)
        return QStringLiteral("The scenario number must be a whole number from 0 to 30: '%1' cannot be used").arg(text);
    return {};
}

QString ScenarioExportPath(const QString& runFolder, const QString& scenarioText) {
    return runFolder + QStringLiteral("/scenario_") + scenarioText + QStringLiteral(".dat");
}

CalcOutcome SaveScenarioDefinition(sql::Connection& db, int n, const QList<QStringList>& grid,
                                   const QString& exportPath) {
    if (grid.size() <= 1) return CalcOutcome::failure({QStringLiteral("Nothing to Save")});
    if (n < 0 || n > 30) return CalcOutcome::failure({CheckScenarioNumber(n)});
    QVector<ScenarioSource> sources;
    QString error;
    if (!ReadScenarioSources(db, &sources, &error))
        return CalcOutcome::failure({QStringLiteral("Could not access the database: ") + error});
    if (sources.isEmpty()) return {};

    const qint32 bit = ScenarioBit(n);
    {
        // All changes or none.
        sql::Transaction t(db);
        if (!t.ok()) return CalcOutcome::failure({kUpdateError + db.lastError()});
        sql::Statement update(db, QStringLiteral("update prsource set scenarios = ? where srecord = ?"));
        for (int i = 0; i < sources.size() && i + 1 < grid.size(); ++i) {
            const ScenarioSource& s = sources[i];
            const QString now = MembershipText(s.scenarios, n);
            if (grid[i + 1].value(4) == now) continue;  // any other text flips the membership
            qint32 value = s.scenarios;
            if (IsScenarioMember(value, n)) {
                if (value >= bit) value -= bit;
                else continue;  // a member whose bits are below its own bit: nothing to take away
            } else {
                value = qint32(qint64(value) + bit);
            }
            if (!updateSource(update, s.srecord, value, &error)) return CalcOutcome::failure({kUpdateError + error});
        }
        if (!t.commit()) return CalcOutcome::failure({kUpdateError + db.lastError()});
    }

    if (!csv::writeFile(exportPath, grid, &error))
        return CalcOutcome::failure({QStringLiteral("Could not save to csv: ") + error});
    return {true, {QStringLiteral("Exported backup of the scenario data to ") + exportPath}};
}

CalcOutcome DeleteScenario(sql::Connection& db, int n) {
    if (n < 0 || n > 30) {
        // A number no source can carry: only the row goes.
        sql::ForeignKeysOff off(db);
        if (!db.exec(QStringLiteral("delete from scenarios where scenario_id = ?"), {n}))
            return CalcOutcome::failure({kUpdateError + db.lastError()});
        return {};
    }
    QVector<ScenarioSource> sources;
    QString error;
    if (!ReadScenarioSources(db, &sources, &error))
        return CalcOutcome::failure({QStringLiteral("Could not access the database: ") + error});
    sql::ForeignKeysOff off(db);
    sql::Transaction t(db);
    if (!t.ok()) return CalcOutcome::failure({kUpdateError + db.lastError()});
    sql::Statement update(db, QStringLiteral("update prsource set scenarios = ? where srecord = ?"));
    for (const ScenarioSource& s : sources) {
        if (!IsScenarioMember(s.scenarios, n)) continue;
        if (!updateSource(update, s.srecord, s.scenarios - ScenarioBit(n), &error))
            return CalcOutcome::failure({kUpdateError + error});
    }
    if (!db.exec(QStringLiteral("delete from scenarios where scenario_id = ?"), {n}) || !t.commit())
        return CalcOutcome::failure({kUpdateError + db.lastError()});
    return {};
}

}  // namespace qv
