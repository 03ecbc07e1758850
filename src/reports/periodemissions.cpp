#include "reports/periodemissions.h"

#include "db/appstate.h"
#include "db/trunbase.h"
#include "reports/aggregation.h"
#include "reports/calcsnapshot.h"

namespace qv {

namespace {

const char* kCreate =
    "create table if not exists stkemissm (DEPARTMENT TEXT,OPERATION TEXT, PROCESS TEXT,SPECIES_ID TEXT,CAS TEXT,"
    "EM_M1 NUMERIC (18, 9),EM_M2 NUMERIC (18, 9), EM_M3 NUMERIC (18, 9),EM_M4 NUMERIC (18, 9),EM_M5 NUMERIC (18, 9),"
    "EM_M6 NUMERIC (18, 9), EM_M7 NUMERIC (18, 9),EM_M8 NUMERIC (18, 9),EM_M9 NUMERIC (18, 9),EM_M10 NUMERIC (18, 9), "
    "EM_M11 NUMERIC (18, 9),EM_M12 NUMERIC (18, 9))";

const char* kHours =
    "(ifnull(prsource.weeksperprd,plant.period*4.333)*ifnull(prsource.daysperwk,7)* ifnull(prsource.hrsperday,24))";

QString emissionOf(const char* extreme) {
    return QStringLiteral("(r.%1 * ifnull(prsource.pktomean,1) * ifnull(relcompc.mass_fract,0))/ %2/3.6")
        .arg(QLatin1String(extreme), QLatin1String(kHours));
}

// One pass over the year: per stream and month the greatest and least "rate x production"
// of that month (real arithmetic; the other factors are the same for every row of a
// stream and month and keep their sign, so the greater of the two extremes is the
// row-by-row maximum), per source, point, species and month the greatest stream, summed
// per process record and species and spread over the twelve columns. Rows exist for every
// process and species that emit in any month of the year. ?1..?12: the month end dates
// (NULL for months that end no period), ?13 ?14: the year's range, ?15: the scenario bit.
QString insertSql() {
    QString months;
    for (int m = 1; m <= 12; ++m)
        months += QStringLiteral("%1(%2,?%2)").arg(m == 1 ? QString() : QStringLiteral(","), QString::number(m));
    QString columns;
    for (int m = 1; m <= 12; ++m)
        columns += QStringLiteral(",sum(case when p.m = %1 then p.emission end) as EM_M%1").arg(m);
    return QStringLiteral("insert into stkemissm with months(m, d) as (values ") + months +
           QStringLiteral("), r as (select cpremiss.detrecord as detrecord, months.m as m,"
                          " max(1.0 * ifnull(premhist.emrate,0) * ifnull(prsrchist.production,0)) as hi,"
                          " min(1.0 * ifnull(premhist.emrate,0) * ifnull(prsrchist.production,0)) as lo "
                          "from cpremiss cross join prsource on prsource.srecord = cpremiss.srecord "
                          "cross join premhist on premhist.detrecord = cpremiss.detrecord "
                          " and premhist.period between ?13 and ?14 "
                          "join months on months.d = premhist.period "
                          "cross join prsrchist on prsrchist.srecord = prsource.srecord "
                          " and prsrchist.period = +premhist.period "
                          "where cpremiss.recmedtp in ('AS','AF') and ((prsource.scenarios & ?15) = ?15) "
                          "group by cpremiss.detrecord, months.m), "
                          "e as (select process.record as record, relcompc.species_id as species_id, "
                          "relcompc.cas as cas, r.m as m, max(max(") +
           emissionOf("hi") + QStringLiteral(", ") + emissionOf("lo") +
           QStringLiteral(")) as emission from r join cpremiss on cpremiss.detrecord = r.detrecord "
                          "join prsource on prsource.srecord = cpremiss.srecord "
                          "join process on process.record = prsource.record "
                          "join relcompc on relcompc.specno = cpremiss.specno "
                          "join emisspt on emisspt.recmedid = cpremiss.recmedid "
                          "join plant on plant.plant=process.plant "
                          "group by prsource.srecord,cpremiss.recmedid,relcompc.species_id,r.m), "
                          "p as (select record, species_id, cas, m, sum(emission) as emission from e "
                          "group by record, species_id, m) "
                          "select process.department,process.operation,process.process,p.species_id,p.cas") +
           columns +
           QStringLiteral(" from p join process on process.record = p.record group by p.record, p.species_id "
                          "order by process.department,process.operation,process.process,p.species_id");
}

}  // namespace

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

QString MonthEndDate(int year, int month) {
    static const char* suffix[] = {"-01-31", "-02-28", "-03-31", "-04-30", "-05-31", "-06-30",
                                   "-07-31", "-08-31", "-09-30", "-10-31", "-11-30", "-12-31"};
    const QString y = QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
    if (month == 2 && IsLeapYear(year)) return y + QStringLiteral("-02-29");
    return y + QLatin1String(suffix[qBound(1, month, 12) - 1]);
}

PeriodEmissions::PeriodEmissions(Trunbase& rb, CalcSnapshot& snapshot, const AppState& state)
    : rb_(rb), snapshot_(snapshot), s_(state) {}

bool PeriodEmissions::buildFor(int year, int scenario, int interval, QString* error) {
    auto& db = rb_.qvrcon();
    sql::Params params;
    for (int m = 1; m <= 12; ++m)
        params << ((interval > 0 && m % interval == 0) ? QVariant(MonthEndDate(year, m)) : QVariant());
    params << MonthEndDate(year, 1).left(4) + QStringLiteral("-01-01") << MonthEndDate(year, 12);
    params << StackEmissions::ScenarioBit(scenario);
    sql::Transaction tx(db);
    const bool ok = tx.ok() && db.exec(QLatin1String(kCreate)) && db.exec(QStringLiteral("delete from stkemissm")) &&
                    db.exec(insertSql(), params) && tx.commit();
    if (!ok && error) *error = db.lastError();
    return ok;
}

bool PeriodEmissions::build(QStringList* messages) {
    if (!snapshot_.RebuildCalcSnapshot()) return false;  // it has shown its failure
    bool ok = false;
    const int scenario = s_.selectedScenario.trimmed().toInt(&ok);
    if (!ok) {
        messages->append(
            QStringLiteral("The selected scenario \"%1\" is not a whole number").arg(s_.selectedScenario));
        return false;
    }
    for (const QString& box : {s_.selectedYear, s_.selectedMonth}) {
        box.trimmed().toInt(&ok);
        if (!ok) {
            messages->append(QStringLiteral("'%1' is not a valid integer value").arg(box));
            return false;
        }
    }
    const int year = s_.PeriodEndDate().left(4).toInt(&ok);
    if (!ok) {
        messages->append(QStringLiteral("'%1' is not a valid integer value").arg(s_.PeriodEndDate().left(4)));
        return false;
    }
    const int interval = s_.updateInterval;
    if (interval != 1 && interval != 3 && interval != 12) {
        messages->append(QStringLiteral("The facility's reporting interval (%1 months) has no period table")
                             .arg(interval));
        return false;
    }
    QString error;
    if (!buildFor(year, scenario, interval, &error)) {
        messages->append(QStringLiteral("Error in Database Access"));
        if (!error.isEmpty()) messages->append(error);
        return false;
    }
    return true;
}

QStringList PeriodEmissions::LiteralStatements(int year, int scenario) {
    const QString b = StackEmissions::ScenarioBit(scenario).toString();
    QStringList out;
    for (int m = 1; m <= 12; ++m) {
        const QString d = MonthEndDate(year, m);
        out << QStringLiteral("drop table if exists stkemiss")
            << QStringLiteral(
                   "create table if not exists stkemiss as SELECT process.record, cpremiss.srecord,cpremiss.recmedtp,"
                   "prsource.scenarios,cpremiss.recmedid,relcompc.species_id, relcompc.cas,max((ifnull(premhist.emrate,0) "
                   "* ifnull(prsrchist.production,0) * ifnull(prsource.pktomean,1) * ifnull(relcompc.mass_fract,0))/ "
                   "(ifnull(prsource.weeksperprd,plant.period*4.333)*ifnull(prsource.daysperwk,7)* "
                   "ifnull(prsource.hrsperday,24))/3.6) as emission from prsource join process on process.record = "
                   "prsource.record join prsrchist on prsrchist.srecord = prsource.srecord join cpremiss on "
                   "cpremiss.srecord = prsource.srecord join premhist on premhist.detrecord = cpremiss.detrecord join "
                   "relcompc on relcompc.specno = cpremiss.specno join emisspt on emisspt.recmedid = cpremiss.recmedid "
                   "join plant on plant.plant=process.plant where premhist.period = '") +
                   d + QStringLiteral("' and prsrchist.period = '") + d + QStringLiteral("' and ((scenarios & ") + b +
                   QStringLiteral(") = ") + b +
                   QStringLiteral(") and cpremiss.recmedtp in ('AS','AF') group by "
                                  "prsource.srecord,cpremiss.recmedid,species_id");
        if (m == 1) {
            out << QLatin1String(kCreate) << QStringLiteral("delete from stkemissm")
                << QStringLiteral(
                       "insert into stkemissm select department,operation,process, stkemiss.species_id,stkemiss.cas,"
                       "sum(stkemiss.emission) as EM_M1,null,null,null,null,null, null,null,null,null,null,null from "
                       "process join stkemiss on process.record = stkemiss.record group by "
                       "stkemiss.species_id,stkemiss.record order by department,operation,process,species_id");
        } else {
            out << QStringLiteral(
                       "update stkemissm set em_m%1 = (select emission from ( select department,operation,process,"
                       "stkemiss.species_id,stkemiss.cas, sum(stkemiss.emission) as emission from process join stkemiss "
                       "on process.record = stkemiss.record group by stkemiss.species_id,stkemiss.record order by "
                       "department,operation,process,species_id) where process = stkemissm.process and species_id = "
                       "stkemissm.species_id)")
                       .arg(m);
        }
    }
    return out;
}

}  // namespace qv
