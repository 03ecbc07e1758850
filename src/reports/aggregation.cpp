#include "reports/aggregation.h"

#include "platform/csv/csv.h"
#include "platform/dataset/fieldtext.h"

#include <QSaveFile>

#include <cmath>

#include "db/appstate.h"
#include "db/schema.h"
#include "db/trunbase.h"
#include "reports/calcsnapshot.h"
#include "reports/emissionformula.h"

namespace qv {

namespace {

// The per-stream part of each mode: the greatest and least "rate x activity level" of the
// stream over the mode's periods (with the rate made real first, so whole numbers never
// divide as integers). The rest of the factors are the same for every period of a stream
// and never change sign between them, so the greatest emission of a stream is reached at
// one of these two extremes, with exactly the value the row-by-row maximum gives.
// ?1, ?2: the period range; ?3: the scenario bit.
// The joins are written in the order they run (cross join fixes it): stream by stream,
// each finding its rates of the range through the snapshot's index. "+" keeps the planner
// from turning the period equality into a second range search.
const char* kExtremes[] = {
    // mode 1: every rate of the year at the permitted level
    "select cpremiss.detrecord as detrecord,"
    " max(1.0 * ifnull(cpremhist.emrate,0) * ifnull(prsource.permitoper,0)) as hi,"
    " min(1.0 * ifnull(cpremhist.emrate,0) * ifnull(prsource.permitoper,0)) as lo "
    "from cpremiss cross join prsource on prsource.srecord = cpremiss.srecord "
    "cross join cpremhist on cpremhist.detrecord = cpremiss.detrecord and cpremhist.period between ?1 and ?2 "
    "where cpremiss.recmedtp in ('AS','AF') and ((prsource.scenarios & ?3) = ?3) "
    "group by cpremiss.detrecord",
    // mode 2: the rate of the period at that period's production (the live table)
    "select cpremiss.detrecord as detrecord,"
    " max(1.0 * ifnull(cpremhist.emrate,0) * ifnull(prsrchist.production,0)) as hi,"
    " min(1.0 * ifnull(cpremhist.emrate,0) * ifnull(prsrchist.production,0)) as lo "
    "from cpremiss cross join prsource on prsource.srecord = cpremiss.srecord "
    "cross join prsrchist on prsrchist.srecord = prsource.srecord and prsrchist.period = ?1 "
    "cross join cpremhist on cpremhist.detrecord = cpremiss.detrecord and cpremhist.period = ?1 "
    "where cpremiss.recmedtp in ('AS','AF') and ((prsource.scenarios & ?3) = ?3) "
    "group by cpremiss.detrecord",
    // mode 3: every rate of the year at the production of the same period (the copy)
    "select cpremiss.detrecord as detrecord,"
    " max(1.0 * ifnull(cpremhist.emrate,0) * ifnull(cprsrchist.production,0)) as hi,"
    " min(1.0 * ifnull(cpremhist.emrate,0) * ifnull(cprsrchist.production,0)) as lo "
    "from cpremiss cross join prsource on prsource.srecord = cpremiss.srecord "
    "cross join cpremhist on cpremhist.detrecord = cpremiss.detrecord and cpremhist.period between ?1 and ?2 "
    "cross join cprsrchist on cprsrchist.srecord = prsource.srecord and cprsrchist.period = +cpremhist.period "
    "where cpremiss.recmedtp in ('AS','AF') and ((prsource.scenarios & ?3) = ?3) "
    "group by cpremiss.detrecord",
};

QString emissionOf(const char* extreme) {
    return emission::GramsPerSecondSql(QStringLiteral("r.") + QLatin1String(extreme));
}

// One row per source, emission point and species, in that order; the columns and their
// declared types are those of the unoptimised statement. A single max() aggregate takes
// the other columns from the row that holds the maximum.
QString stkemissSql(int mode) {
    return QStringLiteral("create table stkemiss as with r as (") + QLatin1String(kExtremes[mode - 1]) +
           QStringLiteral(") SELECT process.record, cpremiss.srecord,cpremiss.recmedtp,prsource.scenarios,"
                          "cpremiss.recmedid,relcompc.species_id, relcompc.cas,max(max(") +
           emissionOf("hi") + QStringLiteral(", ") + emissionOf("lo") +
           QStringLiteral(")) as emission from r join cpremiss on cpremiss.detrecord = r.detrecord "
                          "join prsource on prsource.srecord = cpremiss.srecord "
                          "join process on process.record = prsource.record "
                          "join relcompc on relcompc.specno = cpremiss.specno "
                          "join emisspt on emisspt.recmedid = cpremiss.recmedid "
                          "join plant on plant.plant=process.plant "
                          "group by prsource.srecord,cpremiss.recmedid,species_id");
}

// The period range of a mode: the selected year (modes 1 and 3) or the period itself.
void periodRange(int mode, const QString& periodEnd, QString* from, QString* to) {
    if (mode == CurrentPeriodMax) {
        *from = *to = periodEnd.isNull() ? QStringLiteral("") : periodEnd;  // a text, never NULL
    } else {
        const QString year = periodEnd.left(4);
        *from = year + QStringLiteral("-01-01");
        *to = year + QStringLiteral("-12-31");
    }
}

}  // namespace

QString ModeText(int mode) {
    switch (mode) {
    case PermitMax: return QStringLiteral("permit");
    case CurrentPeriodMax: return QStringLiteral("period");
    case CurrentYearMax: return QStringLiteral("annual");
    }
    return {};
}

int ModeOfText(const QString& text) {
    for (int m : {PermitMax, CurrentPeriodMax, CurrentYearMax})
        if (ModeText(m) == text) return m;
    return 0;
}

bool TransferStackEmissions(sql::Connection& db, int scenario, const QString& modeText, QString* error) {
    sql::Transaction tx(db);
    const bool ok =
        tx.ok() && db.exec(QStringLiteral("delete from scenemiss where scenario_id = ? and emtype = ?"), {scenario, modeText}) &&
        db.exec(QStringLiteral("insert into scenemiss select ? as scenario_id,? as emtype, species_id, cas, recmedid, "
                               "recmedtp,NULL,NULL,NULL,NULL,NULL,NULL,emission from stkemiss"),
                {scenario, modeText}) &&
        tx.commit();
    if (!ok && error) *error = db.lastError();
    return ok;
}

namespace {
const char* kExportSql = "select species_id,cas,recmedid,recmedtp,emission from stkemiss";
QStringList exportHeader() {
    return {QStringLiteral("SPECIES_ID"), QStringLiteral("CAS"), QStringLiteral("EMISSION PT"),
            QStringLiteral("EMISSION TYPE"), QStringLiteral("EMISSION RATE (g/s)")};
}
QStringList exportLine(const sql::Statement& q) {
    return {q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
            FormatFixed(q.value(4).toDouble())};
}
}  // namespace

bool StackEmissionLines(sql::Connection& db, QList<QStringList>* lines, QString* error) {
    lines->clear();
    *lines << exportHeader();
    sql::Statement q(db, QLatin1String(kExportSql));
    while (q.next()) *lines << exportLine(q);
    if (!q.ok()) {
        if (error) *error = q.error();
        lines->clear();
        return false;
    }
    return true;
}

bool WriteStackEmissionCsv(sql::Connection& db, const QString& path, qint64* rows, QString* error) {
    // Written whole or not at all: a failed write leaves an older file as it was.
    QSaveFile f(path);
    auto fileFailed = [&] {
        if (error) *error = QStringLiteral("Could not write the file %1: %2").arg(path, f.errorString());
        return false;
    };
    if (!f.open(QIODevice::WriteOnly)) return fileFailed();
    QByteArray chunk = csv::format({exportHeader()});
    sql::Statement q(db, QLatin1String(kExportSql));
    qint64 n = 0;
    while (q.next()) {
        chunk += csv::formatLine(exportLine(q)).toUtf8();
        chunk += "\r\n";
        ++n;
        if (chunk.size() > (1 << 16)) {
            if (f.write(chunk) != chunk.size()) return fileFailed();
            chunk.clear();
        }
    }
    if (!q.ok()) {
        if (error) *error = q.error();
        return false;  // the file is left as it was
    }
    if (f.write(chunk) != chunk.size() || !f.commit()) return fileFailed();
    if (rows) *rows = n;
    return true;
}

bool StackEmissionDetailLines(sql::Connection& db, const QString& periodEnd, int scenario, const QString& modeText,
                              QList<QStringList>* lines, QString* error) {
    lines->clear();
    // What the figures are, then each row with the source it comes from.
    *lines << QStringList{QStringLiteral("PERIOD"), periodEnd} << QStringList{QStringLiteral("SCENARIO"), QString::number(scenario)}
           << QStringList{QStringLiteral("MODE"), modeText}
           << (QStringList{QStringLiteral("SOURCE")} + exportHeader());
    sql::Statement q(db, QStringLiteral("select prsource.source, stkemiss.species_id, stkemiss.cas, stkemiss.recmedid, "
                                        "stkemiss.recmedtp, stkemiss.emission from stkemiss left join prsource on "
                                        "prsource.srecord = stkemiss.srecord order by stkemiss.rowid"));
    while (q.next())
        *lines << QStringList{q.value(0).toString().trimmed(), q.value(1).toString(), q.value(2).toString(),
                              q.value(3).toString(), q.value(4).toString(), FormatFixed(q.value(5).toDouble())};
    if (!q.ok()) {
        if (error) *error = q.error();
        lines->clear();
        return false;
    }
    return true;
}

QString EmissionDetailFileName(const QString& folder, const QString& modeText, const QString& scenarioText) {
    return folder + QStringLiteral("/emiss_") + modeText + u'_' + scenarioText + QStringLiteral("_detail.csv");
}

QString EmissionFileName(const QString& folder, const QString& modeText, const QString& scenarioText) {
    return folder + QStringLiteral("/emiss_") + modeText + u'_' + scenarioText + QStringLiteral(".csv");
}

StackEmissions::StackEmissions(Trunbase& rb, CalcSnapshot& snapshot, const AppState& state)
    : rb_(rb), snapshot_(snapshot), s_(state) {}

QVariant StackEmissions::ScenarioBit(int scenario) {
    if (scenario >= 0 && scenario <= 62) return QVariant(qlonglong(1) << scenario);
    return QVariant(std::pow(2.0, scenario));
}

bool StackEmissions::BuildStackEmissions(int mode, int scenario, QString* message) {
    return BuildFor(mode, scenario, s_.PeriodEndDate(), message);
}

bool StackEmissions::BuildFor(int mode, int scenario, const QString& periodEnd, QString* message) {
    auto& db = rb_.qvrcon();
    auto fail = [&](const QString& text) {
        if (message) *message = text;
        return false;
    };
    if (!db.isOpen()) return fail(QStringLiteral("Could not activate database: no runbase is open"));
    if (mode < PermitMax || mode > CurrentYearMax)
        return fail(QStringLiteral("Error in datbase access: + unknown mode %1").arg(mode));

    // One transaction: the snapshot, the table and both views are replaced together, with
    // one commit, and a failure leaves all of them as they were.
    sql::ForeignKeysOff fkOff(db);
    sql::Transaction tx(db);
    if (!tx.ok()) return fail(QStringLiteral("Could not activate database: ") + db.lastError());
    QString snapshotError;
    if (!snapshot_.ensure(&snapshotError)) return fail(snapshotError);
    // A failure below rolls the snapshot's build back with everything else.
    struct Discard {
        CalcSnapshot& snapshot;
        bool committed = false;
        ~Discard() {
            if (!committed) snapshot.discard();
        }
    } discard{snapshot_};

    QString from, to;
    periodRange(mode, periodEnd, &from, &to);
    if (!db.execScript(QStringLiteral("drop table if exists stkemiss")) ||
        !db.exec(stkemissSql(mode), {from, to, ScenarioBit(scenario)}))
        return fail(QStringLiteral("Error in datbase access: + ") + db.lastError());
    // "if exists": a runbase that lost a view gets it back instead of failing from then on.
    if (!db.execScript(QStringLiteral("drop view if exists CHEMTOT;") + ChemtotViewSql()))
        return fail(QStringLiteral("Error in creating chemtot: + ") + db.lastError());
    if (!db.execScript(QStringLiteral("drop view if exists SRCDET;") + SrcdetViewSql()))
        return fail(QStringLiteral("Error in creating srcdet: + ") + db.lastError());
    if (!tx.commit()) return fail(QStringLiteral("Error in datbase access: + ") + db.lastError());
    discard.committed = true;
    return true;
}
}  // namespace qv
