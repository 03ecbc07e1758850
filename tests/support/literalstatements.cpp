/*
 * Returns fixed SQL statement lists for three jobs, each function standing alone. SnapshotSteps
 * copies the emission tables into working copies for one period end. StackEmissionStatements
 * builds the stack emission query in one of three activity modes, plus two view rebuilds.
 * PeriodStatements runs a month-by-month emission build for a year into stkemissm. Only the
 * scenario bit, month-end dates, table SQL and view SQL come from program functions; every other
 * text is written out here.
 */
#include "literalstatements.h"

#include <cmath>

#include "db/schema.h"
#include "reports/aggregation.h"
#include "reports/periodemissions.h"

// Spelled out on purpose and never built from the program's fragments: they are the
// reference the optimised builds are compared with, so a change to the shared formula
// must show up as a difference here.
namespace qv::literal {

namespace {

// cpremhist is dropped and rebuilt as the join of premiss and premhist on detrecord, so it always
// reflects the current tables.
const char* kStep1 =
    "drop table if exists cpremhist;create table cpremhist as select premiss.detrecord,premiss.srecord,"
    "premiss.specno,premiss.component,premiss.recmedtp, premiss.recmedid,premhist.emrate,premhist.period "
    "from premiss join premhist on premiss.detrecord = premhist.detrecord";
// The history copy is created only if absent and is then emptied, so its declared column types
// survive between runs.
const char* kStep2 =
    "CREATE TABLE if not exists cprsrchist (ID INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, SRECORD INTEGER "
    "NOT NULL,PINTERVAL NUMERIC (10, 0) NOT NULL,PERIOD DATETIME NOT NULL, PRODUCTION NUMERIC (17, 6),"
    "PWEEKSPERPRD NUMERIC (2, 0),PDAYSPERWK NUMERIC (1, 0),PHRSPERDAY NUMERIC (2, 0), UNITS VARCHAR (40),"
    "TAG VARCHAR (40));delete from cprsrchist;";
// The copy uses select *, so cprsrchist must keep prsrchist's column order.
const char* kStep3 = "delete from cprsrchist; insert into cprsrchist select * from prsrchist;";
const char* kStep4 =
    "create table if not exists cpremiss (DETRECORD INTEGER NOT NULL PRIMARY KEY ASC,SRECORD INTEGER "
    "CONSTRAINT FK_prsource REFERENCES prsource (srecord) NOT NULL,SPECNO CHAR (5),COMPONENT VARCHAR (10), "
    "RECMEDTP VARCHAR (2),EMRATE NUMERIC (19, 9),PROCED TEXT,RECMEDID VARCHAR (10) CONSTRAINT FK_emisspt "
    "REFERENCES emisspt (recmedid),EMETHOD VARCHAR (2),DQUALITY VARCHAR (10),CONSTRAINT PK_premiss); "
    "delete from cpremiss;";
// The same empty-then-copy step as for the history table, applied to cpremiss.
const char* kStep5 = "delete from cpremiss; insert into cpremiss select * from premiss;";
// Split in two so the period end can go between the quotes. With SQLite's max() rule, specno2
// comes from the latest startdate on or before that date.
const char* kStep6a =
    "drop table if exists cmods; create table cmods as select prochist.detrecord, max(prochist.startdate) as "
    "startdate,prochist.specno as specno2 from prochist where startdate <= '";
const char* kStep6b = "' group by detrecord;";
// Only detail records with a row in cmods get their specno replaced; the rest keep the one copied
// from premiss.
const char* kStep7 =
    "update cpremiss set specno = (select cmods.specno2 from cmods where cpremiss.detrecord = "
    "cmods.detrecord) where exists (select * from cmods where cmods.detrecord = cpremiss.detrecord)";

}  // namespace

// Gives seven statements in run order. For 2019-06-30 the sixth ends with "startdate <=
// '2019-06-30' group by detrecord;".
QStringList SnapshotSteps(const QString& periodEnd) {
    return {QString::fromLatin1(kStep1), QString::fromLatin1(kStep2), QString::fromLatin1(kStep3),
            QString::fromLatin1(kStep4), QString::fromLatin1(kStep5),
            QString::fromLatin1(kStep6a) + periodEnd + QString::fromLatin1(kStep6b), QString::fromLatin1(kStep7)};
}

QStringList StackEmissionStatements(int mode, int scenario, const QString& periodEnd, bool realArithmetic) {
    // The bit written as a plain decimal number (a whole number has no point or exponent).
    const QString b = QString::number(std::pow(2.0, scenario), 'g', 15);
    const QString year = periodEnd.left(4);
    // Only the first four characters of periodEnd are used: 2019-06-30 gives '2019-01-01' and
    // '2019-12-31'.
    const QString range = QStringLiteral("'") + year + QStringLiteral("-01-01' and '") + year + QStringLiteral("-12-31'");
    // Mode 1 uses the permitted operation on prsource, mode 2 the production of prsrchist, and any
    // other mode the production of the copy cprsrchist.
    const QString activity = mode == 1   ? QStringLiteral("ifnull(prsource.permitoper,0)")
                             : mode == 2 ? QStringLiteral("ifnull(prsrchist.production,0)")
                                         : QStringLiteral("ifnull(cprsrchist.production,0)");
    const QString join = mode == 1   ? QString()
                         : mode == 2 ? QStringLiteral("join prsrchist on prsrchist.srecord = prsource.srecord ")
                                     : QStringLiteral("join cprsrchist on cprsrchist.srecord = prsource.srecord ");
    // The rate times activity, peak factor and mass fraction is divided by the period's hours,
    // defaulting to plant.period*4.333 weeks, 7 days and 24 hours. The max is taken per source,
    // release point and species.
    QString head = QStringLiteral(
                       "drop table if exists stkemiss; create table if not exists stkemiss as SELECT process.record, "
                       "cpremiss.srecord,cpremiss.recmedtp,prsource.scenarios,cpremiss.recmedid,relcompc.species_id, "
                       "relcompc.cas,max((%1ifnull(cpremhist.emrate,0) * %2 * ifnull(prsource.pktomean,1) * "
                       "ifnull(relcompc.mass_fract,0))/ (ifnull(prsource.weeksperprd,plant.period*4.333)*"
                       "ifnull(prsource.daysperwk,7)* ifnull(prsource.hrsperday,24))/3.6) as emission from prsource "
                       "join process on process.record = prsource.record %3join cpremiss on cpremiss.srecord = "
                       "prsource.srecord join cpremhist on cpremhist.detrecord = cpremiss.detrecord join relcompc on "
                       "relcompc.specno = cpremiss.specno join emisspt on emisspt.recmedid = cpremiss.recmedid join "
                       "plant on plant.plant=process.plant where cpremhist.period ")
                       .arg(realArithmetic ? QStringLiteral("1.0 * ") : QString(), activity, join);
    // Mode 1 takes every rate in the year, mode 2 only the rows at the period end in both tables,
    // and any other mode pairs copy rows of the same date within the year.
    if (mode == 1)
        head += QStringLiteral("between ") + range;
    else if (mode == 2)
        head += QStringLiteral("= '") + periodEnd + QStringLiteral("' and prsrchist.period = '") + periodEnd +
                QStringLiteral("'");
    else
        head += QStringLiteral("between ") + range + QStringLiteral(" and cprsrchist.period between ") + range +
                QStringLiteral(" and cprsrchist.period = cpremhist.period");
    head += QStringLiteral(" and ((scenarios & ") + b + QStringLiteral(") = ") + b +
            QStringLiteral(") and cpremiss.recmedtp in ('AS','AF') group by prsource.srecord,cpremiss.recmedid,species_id");
    // The head is followed by statements that drop and recreate the CHEMTOT and SRCDET views from
    // the program's own view SQL.
    return {head, QStringLiteral("Drop View CHEMTOT;") + qv::ChemtotViewSql(),
            QStringLiteral("Drop View SRCDET;") + qv::SrcdetViewSql()};
}

// Gives 38 statements: five for January (drop, create, table SQL, delete, insert) and three for
// each later month (drop, create, update).
QStringList PeriodStatements(int year, int scenario) {
    // Unlike StackEmissionStatements, the scenario bit here comes from the program.
    const QString b = qv::StackEmissions::ScenarioBit(scenario).toString();
    QStringList out;
    // Each month rebuilds stkemiss from premhist and prsrchist rows dated that month's end.
    for (int m = 1; m <= 12; ++m) {
        const QString d = qv::MonthEndDate(year, m);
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
        // January creates the rows: EM_M1 holds the emission, followed by eleven nulls for the
        // later months.
        if (m == 1) {
            out << qv::PeriodEmissions::TableSql() << QStringLiteral("delete from stkemissm")
                << QStringLiteral(
                       "insert into stkemissm select department,operation,process, stkemiss.species_id,stkemiss.cas,"
                       "sum(stkemiss.emission) as EM_M1,null,null,null,null,null, null,null,null,null,null,null from "
                       "process join stkemiss on process.record = stkemiss.record group by "
                       "stkemiss.species_id,stkemiss.record order by department,operation,process,species_id");
        } else {
            // Later months only fill em_mN on rows that already exist, matched by process and
            // species. A row with no match that month gets null.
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

}  // namespace qv::literal
