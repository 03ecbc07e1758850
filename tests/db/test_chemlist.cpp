/*
 * Runs ChemList against a runbase whose cheml and relcompc tables are filled in SetUp, and checks
 * the built-in master chemical list with SeedMasterList. Retrieve chooses where a species list
 * comes from: a named CSV file first, then cheml or the distinct species of relcompc. ReadFile
 * parses the file and gathers every rejected line into a single message. The results carry show,
 * rows and messages, and a false show means the caller keeps the list it already had. The find
 * helpers search a row vector, and SaveToLocal adds to chemloc.
 */
#include <QFile>

#include "db/chemlist.h"
#include "runbase_fixture.h"

namespace {

using qv::ChemEntry;
using qv::ChemList;

// Seeds Lead with a NULL CAS and puts Toluene in two profiles, so the tests cover missing CAS
// numbers and species that repeat.
struct ChemListTest : RunbaseFixture {
    void SetUp() override {
        openRunbase(false);
        exec("insert into cheml (species_id, cas) values ('Toluene', '108-88-3'), ('Benzene', '71-43-2'), "
             "('Lead', NULL);"
             "insert into relcompc (specno, component, compid, species_id, cas, mass_fract) values "
             "('    1', 'VOC', 'V1', 'Toluene', '108-88-3', 0.5), ('    2', 'VOC', 'V2', 'Toluene', '108-88-3', 0.2), "
             "('    2', 'VOC', 'V2', 'Benzene', '71-43-2', 0.1);");
    }
    // Returns the full path that Retrieve and ReadFile take.
    QString writeFile(const QString& name, const QByteArray& bytes) {
        QFile f(tmp.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
};

}  // namespace

TEST_F(ChemListTest, RetrieveTakesTheFileFirstThenTheTable) {
    ChemList list(db());
    const QString file = writeFile("mine.csv", "Nickel,7440-02-0\r\n");
    // A named file is used even though RELCOMPC is also chosen.
    auto r = list.Retrieve("RELCOMPC", file);  // a named file wins over the table choice
    EXPECT_TRUE(r.show);
    EXPECT_EQ(r.rows, QVector<ChemEntry>({{"Nickel", "7440-02-0"}}));

    r = list.Retrieve("", "");  // no table chosen: the master list
    // The master list comes back sorted by species, not in the order it was inserted, and Lead's
    // NULL CAS becomes an empty string.
    EXPECT_EQ(r.rows, QVector<ChemEntry>({{"Benzene", "71-43-2"}, {"Lead", ""}, {"Toluene", "108-88-3"}}));

    // A file name of spaces counts as none; Toluene is in two profile rows and is listed once.
    r = list.Retrieve("RELCOMPC", "  ");  // each species of the profiles once
    EXPECT_EQ(r.rows, QVector<ChemEntry>({{"Benzene", "71-43-2"}, {"Toluene", "108-88-3"}}));

    r = list.Retrieve("process", "");  // not one of the two tables
    EXPECT_FALSE(r.show);
    EXPECT_TRUE(r.messages.isEmpty());

    exec("delete from relcompc");
    // With relcompc empty there is nothing to show and no message.
    r = list.Retrieve("RELCOMPC", "");  // no rows: the list stays as it was
    EXPECT_FALSE(r.show);
    EXPECT_TRUE(r.messages.isEmpty());
}

TEST_F(ChemListTest, AFileWithAwkwardLinesListsTheGoodOnesAndNamesTheBad) {
    // 141 characters, one more than the 140 that a species may have.
    const QByteArray longSpecies(141, 'x');
    const QString file = writeFile("awkward.csv", QByteArray("\"2,4-D, salts and esters\",94-75-7\r\n"
                                                             "Xylene's , 1330-20-7\n"
                                                             "three,fields,here\n"
                                                             "\n"
                                                             "Sulphur dioxide \xE9,7446-09-5\n")  // Latin-1 byte
                                                      + longSpecies + ",1\n"
                                                      + "Cas too long,123456789012\n"
                                                      + "no cas\n"
                                                      + "\"Say \"\"hi\"\"\",\n"
                                                      + "\"unclosed,1\n");
    const auto r = ChemList::ReadFile(file);
    EXPECT_TRUE(r.show);
    EXPECT_EQ(r.rows, QVector<ChemEntry>({{"2,4-D, salts and esters", "94-75-7"},
                                          {"Xylene's", "1330-20-7"},
                                          {QStringLiteral("Sulphur dioxide \u00e9"), "7446-09-5"},
                                          {"Say \"hi\"", ""}}));
    // Every rejected line goes into one message, numbered from 1 with the blank line counted.
    ASSERT_EQ(r.messages.size(), 1);
    EXPECT_EQ(r.messages[0], "These lines of the file " + file + " were not listed:\n"
                             "Line 3: 3 fields; a line holds SPECIES_ID,CAS\n"
                             "Line 6: the SPECIES_ID is longer than 140 characters\n"
                             "Line 7: the CAS is longer than 11 characters\n"
                             "Line 8: 1 fields; a line holds SPECIES_ID,CAS\n"
                             "Line 10: a field in double quotes is not closed");

    // An unreadable file gives show false and a message naming the file.
    const auto missing = ChemList::ReadFile(tmp.filePath("none.csv"));
    EXPECT_FALSE(missing.show);  // the list stays as it was
    EXPECT_EQ(missing.messages,
              QStringList({"Could not read the file " + tmp.filePath("none.csv") + ": the file does not exist"}));
}

TEST_F(ChemListTest, FindBySpeciesGoesToTheNextMatchAndByCasWantsTheWholeCell) {
    const QVector<ChemEntry> rows = {{"Benzene", "71-43-2"}, {"Lead", "7439-92-1"}, {"Toluene", "108-88-3"},
                                     {"Lead compounds", "NA - M01"}, {"White LEAD", "7439-92-1x"}};
    // Positions are 1-based; the search starts after the after position, ignores case, matches
    // substrings, and gives -1 at the end instead of wrapping.
    struct Case {
        int after;
        const char* text;
        int found;
    } species[] = {{0, "lead", 2}, {2, "lead", 4}, {4, "lead", 5}, {5, "lead", -1}, {1, "LEAD", 2},
                   {0, "zinc", -1}, {0, "", -1}};
    for (const Case& c : species)
        EXPECT_EQ(ChemList::FindSpecies(rows, c.after, c.text), c.found) << c.after << " " << c.text;
    struct CasCase {
        const char* text;
        int found;
    } cas[] = {{"7439-92-1", 2}, {"7439-92", -1}, {"na - m01", 4}, {"", -1}, {"CAS", -1}};
    for (const CasCase& c : cas) EXPECT_EQ(ChemList::FindCas(rows, c.text), c.found) << c.text;
}

TEST_F(ChemListTest, SavingAddsOnceBindsQuotesAndSkipsTheHeaderRow) {
    ChemList list(db());
    bool inserted = false;
    // The comma and apostrophe are stored intact, and Benzene and benzene are both inserted, so
    // the repeat test is case-sensitive.
    for (const char* s : {"2,4-D", "Xylene's", "Benzene", "benzene"}) {
        EXPECT_EQ(list.SaveToLocal(s, "1-2-3", true, &inserted), QStringList()) << s;
        EXPECT_TRUE(inserted);
    }
    // An exact repeat is refused with a message and inserted false.
    EXPECT_EQ(list.SaveToLocal("Benzene", "", true, &inserted),
              QStringList({"This SPECIES_ID is already included in CHEMLOC"}));
    EXPECT_FALSE(inserted);
    EXPECT_EQ(list.SaveToLocal("Nickel", "", false, &inserted), QStringList());  // the header row is current
    EXPECT_FALSE(inserted);
    // Four inserts succeeded; the refused repeat and the Nickel call added nothing.
    EXPECT_EQ(scalar("select count(*) from chemloc").toInt(), 4);
    EXPECT_EQ(scalar("select cas from chemloc where species_id = ?", {"Xylene's"}).toString(), "1-2-3");

    exec("create trigger refuse before insert on chemloc begin select raise(abort, 'refused here'); end");
    // A database failure is reported as the fixed prefix followed by the SQLite text.
    EXPECT_EQ(list.SaveToLocal("Nickel", "", true, &inserted), QStringList({"Error adding the chemical :refused here"}));
    EXPECT_FALSE(inserted);
}

TEST_F(ChemListTest, MasterListFollowsTheNamingRulesAndFitsTheColumns) {
    QString error;
    const auto list = qv::MasterChemicalList(&error);
    // More than 190 entries, so a failed load, which would give a short or empty list, does not
    // pass; error is shown if it fails.
    ASSERT_GT(list.size(), 190) << error.toStdString();
    QSet<QString> names, cas;
    // Species must be non-empty, at most 60 characters and unique; a CAS may be empty but has at
    // most 11 characters and, when present, is unique.
    for (const ChemEntry& c : list) {
        EXPECT_FALSE(c.species.isEmpty());
        EXPECT_LE(c.species.size(), 60) << c.species.toStdString();
        EXPECT_LE(c.cas.size(), 11) << c.cas.toStdString();
        EXPECT_FALSE(names.contains(c.species)) << c.species.toStdString();
        EXPECT_TRUE(c.cas.isEmpty() || !cas.contains(c.cas)) << c.cas.toStdString();
        names.insert(c.species);
        cas.insert(c.cas);
    }
    // <absent> is kept distinct from an empty CAS, which Glycol ethers has.
    auto casOf = [&](const QString& species) {
        for (const ChemEntry& c : list)
            if (c.species == species) return c.cas;
        return QStringLiteral("<absent>");
    };
    // Totals are named so that profiles recognise them by their first letters.
    for (const char* total : {"PM - Total Particulate Matter", "PM10 - Particulate Matter <= 10 Micrometers",
                              "PM2.5 - Particulate Matter <= 2.5 Micrometers", "Volatile Organic Compounds"})
        EXPECT_NE(casOf(total), "<absent>") << total;
    // Exactly the four totals start with PM or Volatile Organic, so no other species is taken for
    // a total.
    int totals = 0;
    for (const ChemEntry& c : list)
        if (c.species.startsWith("PM") || c.species.startsWith("Volatile Organic")) ++totals;
    EXPECT_EQ(totals, 4);
    EXPECT_EQ(casOf("Nitrogen oxides (expressed as NO2)"), "11104-93-1");
    EXPECT_EQ(casOf("Sulphur dioxide"), "7446-09-5");
    EXPECT_EQ(casOf("Carbon monoxide"), "630-08-0");
    EXPECT_EQ(casOf("Lead (and its compounds)"), "7439-92-1");
    EXPECT_EQ(casOf("Ammonia (total)"), "7664-41-7");
    EXPECT_EQ(casOf("Benzene"), "71-43-2");
    EXPECT_EQ(casOf("1,3-Butadiene"), "106-99-0");
    EXPECT_EQ(casOf("2,4-D, salts and esters"), "94-75-7");
    EXPECT_EQ(casOf("Glycol ethers"), "");
}

TEST_F(ChemListTest, SeedingFillsOnlyAnEmptyMasterListAndIsAllOrNothing) {
    int inserted = -1;
    QString error;
    // A cheml that already has rows is left alone, and the call still succeeds with 0 inserted.
    ASSERT_TRUE(qv::SeedMasterList(db(), &inserted, &error));
    EXPECT_EQ(inserted, 0);  // cheml has rows: left alone
    EXPECT_EQ(scalar("select count(*) from cheml").toInt(), 3);

    exec("delete from relcompc; delete from cheml;"
         "create trigger stop_at before insert on cheml when new.species_id = 'Formaldehyde' "
         "begin select raise(abort, 'stopped'); end");
    // The trigger aborts at Formaldehyde, and error holds the raise text.
    EXPECT_FALSE(qv::SeedMasterList(db(), &inserted, &error));
    EXPECT_EQ(error, "stopped");
    EXPECT_EQ(scalar("select count(*) from cheml").toInt(), 0);  // the rows before it are gone too

    exec("drop trigger stop_at");
    ASSERT_TRUE(qv::SeedMasterList(db(), &inserted, &error)) << error.toStdString();
    // The full list goes in once the trigger is dropped.
    EXPECT_EQ(inserted, qv::MasterChemicalList().size());
    EXPECT_EQ(scalar("select count(*) from cheml").toInt(), inserted);
    EXPECT_EQ(scalar("select cas from cheml where species_id = 'Volatile Organic Compounds'").toString(), "NA - M16");
    // An empty CAS in the list is stored as NULL, not as an empty string.
    EXPECT_TRUE(scalar("select cas from cheml where species_id = 'Glycol ethers'").isNull());
    // a profile can now name a species of the new list
    exec("insert into relcompc (specno, component, compid, species_id, cas, mass_fract) values "
         "('    1', 'VOC', 'V1', 'Benzene', '71-43-2', 0.5)");
}
