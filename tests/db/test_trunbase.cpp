#include "runbase_fixture.h"

using Trunbase = RunbaseFixture;

namespace {
// Two processes; process 1 has sources 10 and 11 with streams, production, versions, rates.
const char* kFixture = R"(
insert into plant (plant, period) values ('F', 1);
insert into prtype values ('CV', 'x');
insert into emisspt (recmedid, recmedtp) values ('S1 ', 'AS'), ('S%', 'AS'), ('S_x', 'AS');
insert into process (record, process, operation, department, proctype, plant) values
  (1, 'P1', 'O', 'D', 'CV', 'F'), (2, 'P2', 'O', 'D', 'CV', 'F');
insert into procdet (record, eqname) values (1, 'eq');
insert into prsource (srecord, record, source) values (10, 1, 'S10'), (11, 1, 'S11'), (20, 2, 'S20');
insert into prsrchist (srecord, pinterval, period, production) values
  (10, 1, '2024-01-31', 5), (10, 1, '2024-02-29', NULL), (11, 1, '2024-01-31', 7), (20, 1, '2024-01-31', 1);
insert into premiss (detrecord, srecord, specno, component, recmedid) values
  (100, 10, '    1', 'PART ', 'S1 '), (101, 10, '    1', 'VOC', 'S1 '), (102, 11, '    1', 'VOC', 'S%'),
  (200, 20, '    1', 'VOC', 'S_x');
insert into prochist (detrecord, pinterval, startdate, proced) values
  (100, 1, '2024-01-01', 'EMRATE=1'), (101, 1, '2024-01-01', 'x'), (102, 1, '2024-01-01', 'x'), (200, 1, '2024-01-01', 'x');
insert into premhist (detrecord, pinterval, period, emrate) values
  (100, 1, '2024-01-31', 1), (101, 1, '2024-01-31', 2), (102, 1, '2024-01-31', 3), (200, 1, '2024-01-31', 4);
insert into cheml (species_id) values ('Lead'), ('O''Brien');
insert into relcompc (specno, component, compid, species_id, cas, mass_fract) values
  ('    7', 'VOC', 'VOC7', 'Lead', '7439', 1), ('   12', 'VOC', 'O''X', 'O''Brien', '1-2', 0.5);
)";

int rows(qv::sql::Connection& db, const QString& table, const QString& where) {
    return db.scalar("select count(*) from " + table + " where " + where).toInt();
}
}  // namespace

TEST_F(Trunbase, LookupsPadProfileCodesAndBindQuotes) {
    openRunbase(false);
    exec(kFixture);
    EXPECT_EQ(rb->SpecnoOfCompid("VOC7"), "    7");
    EXPECT_EQ(rb->SpecnoOfCompid("nothing"), "     ");
    EXPECT_EQ(rb->CompidOfSpecno("7"), "VOC7");
    EXPECT_EQ(rb->CompidOfSpecno("12"), "O'X");
    EXPECT_EQ(rb->SpecnoOfCompid("O'X"), "   12");
    EXPECT_EQ(rb->CasOfSpecies("O'Brien"), "1-2");
    EXPECT_EQ(rb->SpeciesOfCas("7439"), "Lead");
    EXPECT_EQ(rb->ProcessName(2), "P2");
    EXPECT_EQ(rb->SourceName(11), "S11");
    EXPECT_EQ(rb->StreamName(100), "PART->S1");
    EXPECT_EQ(rb->StreamName(999), "");
}

TEST_F(Trunbase, CountsIncludeNullProductionAndRefuseUnknownTables) {
    openRunbase(false);
    exec(kFixture);
    EXPECT_EQ(rb->CountInPeriod("PRSRCHIST", "PRODUCTION", "2024-02-29"), 1);
    EXPECT_EQ(rb->CountInPeriod("prsrchist", "PRODUCTION", "2024-01-31"), 3);
    EXPECT_EQ(rb->CountInPeriodForSource("PRSRCHIST", "PRODUCTION", 10, "2024-01-31"), 1);
    EXPECT_EQ(rb->CountInPeriodForSource("PRSRCHIST", "PRODUCTION", 11, "2024-02-29"), 0);
    EXPECT_EQ(rb->CountInPeriod("prsrchist where 1=1 --", "x", "2024-01-31"), -1);
    EXPECT_EQ(rb->CountInPeriod("sqlite_master", "x", "2024-01-31"), -1);
    // the column is checked too: a misspelt one is an error, not a count
    EXPECT_EQ(rb->CountInPeriod("PRSRCHIST", "PRODUCTON", "2024-01-31"), -1);
    EXPECT_EQ(rb->lastError(), "no such column: PRODUCTON");
}

TEST_F(Trunbase, SourceAndProcessCascadesLeaveNoOrphans) {
    openRunbase(false);
    exec(kFixture);
    ASSERT_TRUE(rb->DeleteSourceDependents(10));
    EXPECT_EQ(rows(db(), "prsrchist", "srecord = 10"), 0);
    EXPECT_EQ(rows(db(), "premiss", "srecord = 10"), 0);
    EXPECT_EQ(rows(db(), "prochist", "detrecord in (100, 101)"), 0);
    EXPECT_EQ(rows(db(), "premhist", "detrecord in (100, 101)"), 0);
    EXPECT_EQ(rows(db(), "prsource", "srecord = 10"), 1);  // the caller deletes the source row
    EXPECT_EQ(rows(db(), "premiss", "srecord = 11"), 1);

    ASSERT_TRUE(rb->DeleteProcessCascade(1));
    for (const char* t : {"process", "procdet", "prsource"})
        EXPECT_EQ(rows(db(), t, "record = 1"), 0) << t;
    EXPECT_EQ(rows(db(), "prsrchist", "srecord in (10, 11)"), 0);
    EXPECT_EQ(rows(db(), "premiss", "srecord in (10, 11)"), 0);
    EXPECT_EQ(rows(db(), "prochist", "detrecord < 200"), 0);
    EXPECT_EQ(rows(db(), "premhist", "detrecord < 200"), 0);
    // the other process is untouched, enforcement is back on, and nothing dangles
    EXPECT_EQ(rows(db(), "premhist", "detrecord = 200"), 1);
    EXPECT_EQ(scalar("pragma foreign_keys").toInt(), 1);
    EXPECT_FALSE(db().query("pragma foreign_key_check").rows.size() > 0);
    EXPECT_TRUE(ps.p.all.isEmpty());
}

TEST_F(Trunbase, FailingCascadeChangesNothing) {
    openRunbase(false);
    exec(kFixture);
    // a trigger that refuses the last delete of the cascade
    exec("create trigger nodel before delete on process begin select raise(abort, 'kept by trigger'); end");
    QString error;
    EXPECT_FALSE(rb->DeleteProcessCascade(1, &error));
    EXPECT_EQ(error, "Could not delete from PRSOURCE: kept by trigger");
    EXPECT_TRUE(ps.p.all.isEmpty());  // the window shows it, not the rule
    EXPECT_EQ(rows(db(), "premhist", "1"), 4);
    EXPECT_EQ(rows(db(), "prsource", "1"), 3);
    EXPECT_EQ(rows(db(), "procdet", "1"), 1);
    EXPECT_EQ(scalar("pragma foreign_keys").toInt(), 1);
}

TEST_F(Trunbase, ShowSourceFiltersByBoundValues) {
    openRunbase(false);
    exec(kFixture);
    selectPeriod("2024", "1");
    rb->ShowSource(10);
    EXPECT_EQ(rb->prsource->rowCount(), 1);
    EXPECT_EQ(rb->prsrchist->rowCount(), 1);
    EXPECT_EQ(rb->prsrchist->asString("PRODUCTION"), "5");
    QString error;
    ASSERT_TRUE(rb->SourcesOfProcess(1, &error));
    EXPECT_EQ(rb->tquerys->rowCount(), 2);
    ASSERT_TRUE(rb->StreamsOfSource(10, &error));
    EXPECT_EQ(rb->tqueryd->value(0, "stream").toString(), "PART->S1");
}

// Two points whose ids differ only in letter case are two points: the in-use count and the
// delete both compare the chosen id exactly.
TEST_F(Trunbase, EmissionPointDeleteAndUseCompareTheIdExactly) {
    openRunbase(false);
    exec(kFixture);
    exec("insert into emisspt (recmedid, recmedtp) values ('zzp1', 'AS'), ('ZZP1', 'AS');"
         "update premiss set recmedid = 'ZZP1' where detrecord = 200;");
    EXPECT_EQ(rb->StreamsUsingPoint("zzp1"), 0);
    EXPECT_EQ(rb->StreamsUsingPoint("ZZP1"), 1);
    ASSERT_TRUE(rb->DeleteEmissionPoint("zzp1"));
    EXPECT_EQ(rows(db(), "emisspt", "recmedid = 'ZZP1'"), 1);
    EXPECT_EQ(rows(db(), "emisspt", "recmedid = 'zzp1'"), 0);
    EXPECT_EQ(rb->StreamsUsingPoint("S%"), 1);  // "%" is an ordinary character
}

// A file SQLite opened for reading only is reported before any change is tried.
TEST_F(Trunbase, AReadOnlyRunbaseIsNamedAtOnce) {
    openRunbase(false);
    EXPECT_EQ(rb->WriteProblem(), "");
    const QString path = db().path();
    ASSERT_TRUE(db().openReadOnly(path));
    EXPECT_EQ(rb->WriteProblem(), "The runbase " + path + " was opened read-only: changes cannot be saved.");
}
