// Speciation profile rules without a window: mass balance, codes, names, rescale, save.
#include "db/profiles.h"
#include "runbase_fixture.h"

namespace {

QList<qv::ProfileRow> rows(std::initializer_list<std::pair<const char*, QVariant>> l) {
    QList<qv::ProfileRow> r;
    for (const auto& [s, f] : l) r.append({s, {}, f});
    return r;
}

struct Profiles : RunbaseFixture {
    void SetUp() override {
        openRunbase(false);
        exec("insert into plant (plant, period) values ('F', 1); insert into prtype values ('CV', 'x');"
             "insert into cheml (species_id, cas) values ('Volatile Organic Compounds', NULL), ('Benzene', '71-43-2'),"
             "('Toluene', '108-88-3'), ('Lead', '7439-92-1'), ('2,4-D', '94-75-7'), ('Xylene''s', '1330-20-7');");
    }
    QString fractions(const QString& compid) {
        return scalar("select group_concat(species_id || '=' || ifnull(mass_fract, 'NULL'), ';') from "
                      "(select * from relcompc where compid = ? order by species_id)",
                      {compid})
            .toString();
    }
};

}  // namespace

TEST(ProfileRules, MassBalanceLeavesTotalsOut) {
    struct Case {
        QList<qv::ProfileRow> rows;
        const char* rest;
        bool over;
    } cases[] = {
        {rows({{"PM", 0.5}, {"Lead", 0.3}, {"Zinc", 0.2}}), "     0.500000000", false},
        {rows({{"Lead", 0.6}, {"Zinc", 0.6}}), "    -0.200000000", true},
        {rows({{"Volatile Organic Compounds", 1.0}, {"Benzene", 0.2}, {"Toluene", QVariant()}}), "     0.800000000", false},
        {rows({{"PM10 - Particulate", 0.9}, {"Lead", 1.0}}), "     0.000000000", false},
        {rows({{"Volatile Organi", 0.5}}), "     0.500000000", false},  // not a total: sixteen letters count
    };
    for (const auto& c : cases) {
        const qv::MassBalance b = qv::CheckMassFractions(c.rows);
        EXPECT_FALSE(b.empty);
        EXPECT_EQ(b.rest, c.rest);
        EXPECT_EQ(b.over, c.over) << c.rest;
    }
    EXPECT_TRUE(qv::CheckMassFractions({}).empty);
}

TEST_F(Profiles, NewCodesNamesAndTheFirstSpecies) {
    QString code;
    ASSERT_TRUE(qv::NextProfileCode(db(), &code, nullptr));
    EXPECT_EQ(code, "    2");  // an empty table
    qv::ProfileOutcome o = qv::AddProfile(db(), "A_B", "VOC", "Xylene's", "1330-20-7");
    ASSERT_TRUE(o.ok) << o.message.toStdString();
    EXPECT_EQ(o.code, "    2");
    exec("insert into relcompc (specno, component, compid, species_id) values ('    1', 'VOC', 'P1', 'Lead'),"
         "('   12', 'VOC', 'P12', 'Lead'), ('    3', 'VOC', 'P3', 'Lead')");
    ASSERT_TRUE(qv::NextProfileCode(db(), &code, nullptr));
    EXPECT_EQ(code, "   13");
    // a name differing in case is taken; "_" is no wildcard
    EXPECT_EQ(qv::AddProfile(db(), "a_b", "VOC", "Lead", "").message,
              "The profile name a_b already exists. Choose a new unique name.");
    EXPECT_TRUE(qv::AddProfile(db(), "AXB", "VOC", "2,4-D", "94-75-7").ok);
    EXPECT_EQ(qv::AddProfile(db(), "NEW", "", "Lead", "").message,
              "Incomplete component specification. Can't create profile.");
    EXPECT_EQ(fractions("A_B"), "Xylene's=NULL");
}

TEST_F(Profiles, DeleteIsRefusedWhileStreamsCarryTheCode) {
    exec("insert into relcompc (specno, component, compid, species_id) values ('    7', 'VOC', 'P7', 'Lead');"
         "insert into process (record, process, operation, department, proctype, plant) values (1,'P','O','D','CV','F');"
         "insert into prsource (srecord, record, source) values (1, 1, 'S');"
         "insert into premiss (detrecord, srecord, component, specno) values (1, 1, 'VOC', '    7'), (2, 1, 'VOC', '    7');");
    EXPECT_EQ(qv::DeleteProfile(db(), "    7").message,
              "This profile is referenced by 2 streams. You must change these references before deleting the profile.");
    exec("update premiss set specno = '    1'");
    EXPECT_TRUE(qv::DeleteProfile(db(), "    7").ok);
    EXPECT_EQ(scalar("select count(*) from relcompc").toInt(), 0);
}

TEST_F(Profiles, SpeciesAddDeleteRescaleAndSave) {
    exec("insert into relcompc (specno, component, compid, species_id, mass_fract) values "
         "('    4', 'VOC', 'V', 'Volatile Organic Compounds', 1.0), ('    4', 'VOC', 'V', 'Benzene', 0.2)");
    QList<qv::ProfileRow> current;
    ASSERT_TRUE(qv::ReadProfile(db(), "V", &current, nullptr));
    EXPECT_EQ(qv::AddSpecies(db(), "    4", "VOC", "V", "Benzene", "", current).message,
              "The species Benzene is already included in thic profile");
    EXPECT_EQ(qv::AddSpecies(db(), "    4", "VOC", "V", "", "", current).message, "No chemical was selected");
    EXPECT_EQ(qv::AddSpecies(db(), "     ", "VOC", "V", "Toluene", "", current).message,
              "New profile code is blank. Can't create profile.");
    ASSERT_TRUE(qv::AddSpecies(db(), "    4", "VOC", "V", "Toluene", "108-88-3", current).ok);
    exec("update relcompc set mass_fract = 0.2 where species_id = 'Toluene'");
    ASSERT_TRUE(qv::ReadProfile(db(), "V", &current, nullptr));
    // rest 0.6: Benzene and Toluene go to 0.5 each, the total stays at 1.0
    const qv::MassBalance b = qv::CheckMassFractions(current);
    EXPECT_EQ(b.rest, "     0.600000000");
    ASSERT_TRUE(qv::RescaleProfile(db(), "    4", current, b.rest).ok);
    EXPECT_EQ(fractions("V"), "Benzene=0.5;Toluene=0.5;Volatile Organic Compounds=1");
    EXPECT_EQ(qv::RescaleProfile(db(), "    4", current, "     1.000000000").message,
              "Total Speciated Amount is less than 0. Cannnot Rescale");
    // save: an empty fraction is stored as empty; all rows or none
    ASSERT_TRUE(qv::ReadProfile(db(), "V", &current, nullptr));
    current[0].fraction = QVariant();
    current[1].cas = "108-88-3x";
    EXPECT_EQ(qv::SaveProfile(db(), "    4", current).message, "The profile has been updated");
    EXPECT_EQ(fractions("V"), "Benzene=NULL;Toluene=0.5;Volatile Organic Compounds=1");
    exec("create trigger no_toluene before update on relcompc when new.species_id = 'Toluene' "
         "begin select raise(abort, 'refused'); end");
    current[0].fraction = 0.7;
    const qv::ProfileOutcome failed = qv::SaveProfile(db(), "    4", current);
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.message, "Error updating profile: refused");
    EXPECT_EQ(fractions("V"), "Benzene=NULL;Toluene=0.5;Volatile Organic Compounds=1");  // nothing changed
    // species delete: never the last one
    EXPECT_TRUE(qv::DeleteSpecies(db(), "    4", "Benzene", 3).ok);
    EXPECT_TRUE(qv::DeleteSpecies(db(), "    4", "Toluene", 1).message.startsWith("Deleting the single chemical"));
}
