#include "largefacility.h"
#include <cstdio>
#include <QFile>
#include <QDir>

#include <QFileInfo>

#include "db/schema.h"
#include "platform/sql/connection.h"

namespace qvbench {

namespace {
// Everything is generated in SQL: recursive counters, arithmetic on them for the values.
const char* kFacility = R"SQL(
insert into plant (plant, period) values ('BIGPLANT', 1);
insert into prtype (proctype, process_de) values ('CV', 'General process'), ('CO', 'Combustion process');
insert into controlt (contype, device_na) values ('BAG', 'Baghouse');
insert into unitlist (units) values ('tonnes'), ('hours');
with recursive n(i) as (select 1 union all select i + 1 from n where i < 100)
insert into emisspt (recmedid, recmedtp, loctn_x, loctn_y, height, diameter, tempc)
  select 'ST' || i, case when i % 5 = 0 then 'AF' else 'AS' end, i * 10.0, i * 5.0, 20 + i % 30, 1.5, 120 from n;
with recursive n(i) as (select 1 union all select i + 1 from n where i < 120)
insert into cheml (species_id, cas) select 'Species ' || i, 'CAS-' || i from n;
with recursive n(i) as (select 1 union all select i + 1 from n where i < 50),
     k(j) as (select 1 union all select j + 1 from k where j < 6)
insert into relcompc (specno, component, compid, species_id, cas, mass_fract)
  select printf('%5d', i), case when i % 3 = 0 then 'PART' when i % 3 = 1 then 'VOC' else 'NOX' end,
         'PROF' || i, 'Species ' || ((i * 7 + j * 13) % 120 + 1), 'CAS-' || ((i * 7 + j * 13) % 120 + 1), 1.0 / j
  from n, k;
with recursive n(i) as (select 1 union all select i + 1 from n where i < 200)
insert into process (record, process, operation, department, proctype, plant, pstart, pend)
  select i, 'P' || i, 'OP' || (i % 50), 'DEPT' || (i % 10), case when i % 2 then 'CV' else 'CO' end, 'BIGPLANT',
         case when i % 17 = 0 then '2019-06-01' end, case when i % 23 = 0 then '2021-12-31' end from n;
with recursive n(i) as (select 1 union all select i + 1 from n where i < 2000)
insert into prsource (srecord, record, source, units, permitoper, weeksperprd, daysperwk, hrsperday, pktomean, scenarios)
  select i, (i - 1) / 10 + 1, 'S' || i, 'tonnes', 100 + i % 50, 4, 7, 24, 1.5, 1 | (i % 4) from n;
with recursive m(k) as (select 0 union all select k + 1 from m where k < 119)
insert into prsrchist (srecord, pinterval, period, production, pweeksperprd, pdaysperwk, phrsperday, units)
  select s.srecord, 1, date('2015-01-01', '+' || (m.k + 1) || ' months', '-1 day'), 50 + (s.srecord * 7 + m.k) % 40,
         4, 7, 24, 'tonnes'
  from prsource s, m;
with recursive n(i) as (select 1 union all select i + 1 from n where i < 10000)
insert into premiss (detrecord, srecord, specno, component, recmedtp, recmedid)
  select i, (i - 1) / 5 + 1, printf('%5d', i % 50 + 1),
         case when (i % 50 + 1) % 3 = 0 then 'PART' when (i % 50 + 1) % 3 = 1 then 'VOC' else 'NOX' end,
         case when i % 100 % 5 = 0 then 'AF' else 'AS' end, 'ST' || (i % 100 + 1) from n;
insert into prochist (detrecord, pinterval, startdate, specno, proced, emethod, dquality)
  select detrecord, 1, '2015-01-01', specno, 'EMRATE = 0.5 * ' || (detrecord % 9 + 1), 'EF', 'USEPA C' from premiss;
insert into prochist (detrecord, pinterval, startdate, specno, proced, emethod, dquality)
  select detrecord, 1, '2019-07-01', printf('%5d', (detrecord * 3) % 50 + 1), 'EMRATE = 0.4', 'EF', 'USEPA B'
  from premiss where detrecord % 2 = 0;
insert into prochist (detrecord, pinterval, startdate, specno, proced, emethod, dquality)
  select detrecord, 1, '2022-03-01', printf('%5d', (detrecord * 11) % 50 + 1), 'EMRATE = 0.3', 'MB', 'DOC'
  from premiss where detrecord % 5 = 0;
with recursive m(k) as (select 0 union all select k + 1 from m where k < 119)
insert into premhist (detrecord, pinterval, period, emrate)
  select p.detrecord, 1, date('2015-01-01', '+' || (m.k + 1) || ' months', '-1 day'),
         round(0.001 * ((p.detrecord * 13 + m.k * 7) % 997 + 1), 9)
  from premiss p, m;
insert into scenarios (scenario_id, description) values (0, 'All'), (1, 'Half');
)SQL";
}  // namespace

bool MakeLargeFacility(const QString& path, QString* error) {
    if (QFileInfo::exists(path)) return true;
    const QString tmp = path + ".part";
    QFile::remove(tmp);
    {
        qv::sql::Connection db;
        if (!db.open(tmp) || !db.execScript(qv::CreateSchemaScript())) {
            *error = db.lastError();
            return false;
        }
        qv::sql::Transaction t(db);
        if (!db.execScript(QString::fromLatin1(kFacility)) || !t.commit()) {
            *error = db.lastError();
            return false;
        }
    }
    return QFile::rename(tmp, path);
}

QString CachedLargeFacility() {
    const QString cached = QDir::tempPath() + "/quorvane_bench_large_v1.s3db";
    QString err;
    std::fprintf(stderr, "preparing the large facility (%s)...\n", qPrintable(cached));
    if (!MakeLargeFacility(cached, &err)) {
        std::fprintf(stderr, "cannot make the facility: %s\n", qPrintable(err));
        return {};
    }
    return cached;
}

bool InstallLargeFacility(const QString& home) {
    const QString cached = CachedLargeFacility();
    if (cached.isEmpty()) return false;
    const QString dbdir = home + "/ovk_Databases";
    QDir().mkpath(dbdir);
    QFile::remove(dbdir + "/big.s3db");
    QDir().mkpath(home + "/.config/Tarnwell/Quorvane");
    QFile ini(home + "/.config/Tarnwell/Quorvane/QUORVANE.INI");
    if (!QFile::copy(cached, dbdir + "/big.s3db") || !ini.open(QIODevice::WriteOnly) ||
        ini.write(("[PREFERENCES]\nDATABASEDIR=" + dbdir + "\n[LASTUSED]\nDATABASE=big\n").toUtf8()) < 0) {
        std::fprintf(stderr, "cannot install the facility in %s\n", qPrintable(home));
        return false;
    }
    return true;
}

}  // namespace qvbench
