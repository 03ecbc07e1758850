/*
 * Checks reading and writing of the preferences file during start-up. The fixture's temporary
 * folder holds the file, which is either missing, written by the test or replaced by a folder. The
 * tests then compare the program state or the rewritten file text.
 */
#include "db/preferences.h"

#include "shell_fixture.h"

using Prefs = ShellFixture;

TEST_F(Prefs, FirstRunCreatesMissingFoldersAndWritesDefaults) {
    ASSERT_FALSE(QDir(tmp.path() + "/.config").exists());
    start();
    EXPECT_TRUE(mf->started());
    EXPECT_TRUE(ps.p.all.isEmpty()) << ps.p.all.join("|").toStdString();
    const QString app = QCoreApplication::applicationDirPath() + "/";
    // A first run writes all three sections with DATABASEDIR and RUNBASEROOT under the temporary
    // folder, the application directory, and an empty last database.
    EXPECT_EQ(readIni(), "[PREFERENCES]\nDATABASEDIR=" + tmp.path() + "/ovk_Databases\nRUNBASEROOT=" +
                             tmp.path() + "/Quorvane\n\n\n[APPLICATION]\nDIRECTORY=" + app +
                             "\n\n\n[LASTUSED]\nDATABASE=\n");
    EXPECT_EQ(state.databaseDir, tmp.path() + "/ovk_Databases");
    // The backup folder is not in the written file; the state still gets backup.
    EXPECT_EQ(state.backupDir, "backup");
    EXPECT_EQ(mf->windowTitle(), "Quorvane");
}

TEST_F(Prefs, ValuesAreReadWithBackslashesAndOneTrailingSeparatorDropped) {
    writeIni("[Preferences]\r\nDatabaseDir=C:\\data\\dbs\\\r\nrunbaseroot=\r\nBACKUPDIR=x\\\\\r\n"
             "[lastused]\r\ndatabase=plant7\r\n");
    start();
    EXPECT_EQ(state.databaseDir, "C:/data/dbs");
    EXPECT_EQ(state.runbaseRoot, "");  // stays empty until a logon replaces it
    EXPECT_EQ(state.backupDir, "x/");
    EXPECT_EQ(state.lastUsedDatabase, "plant7");
}

TEST_F(Prefs, WriteKeepsForeignKeysAndSectionsAndMatchesNamesInAnyCase) {
    // The file has a comment, an unknown key, an extra section and lower or mixed case names, all
    // of which a write must keep.
    writeIni("; my notes\n[preferences]\ndatabasedir=/old\nColour=blue\n[Extra]\nk=v 'quoted'\n"
             "[LastUsed]\nDatabase=old\n");
    start();
    state.databaseDir = "/new/dbs";
    state.runbaseRoot = "/new/root";
    state.databaseName = "plantA";
    QString err;
    ASSERT_TRUE(qv::WritePreferences(state, &err)) << err.toStdString();
    const QString ini = readIni();
    EXPECT_TRUE(ini.contains("; my notes"));
    // The existing key keeps its spelling and gets the new value, while RUNBASEROOT is added after
    // the keys already in the section.
    EXPECT_TRUE(ini.contains("[preferences]\ndatabasedir=/new/dbs\nColour=blue\nRUNBASEROOT=/new/root\n"))
        << ini.toStdString();
    EXPECT_TRUE(ini.contains("[Extra]\nk=v 'quoted'\n"));
    EXPECT_TRUE(ini.contains("[LastUsed]\nDatabase=plantA\n"));
    // No backup key is written, and databasedir is replaced rather than added a second time.
    EXPECT_FALSE(ini.contains("BACKUPDIR", Qt::CaseInsensitive));
    EXPECT_EQ(ini.count("databasedir", Qt::CaseInsensitive), 1);
}

TEST_F(Prefs, UnreadableFileEndsStartUpWithItsMessage) {
    // A folder where the file should be: present, but not readable as a file.
    ASSERT_TRUE(QDir().mkpath(iniPath()));
    start();
    EXPECT_FALSE(mf->started());
    ASSERT_EQ(ps.p.messages.size(), 1);
    // Start-up stops with exactly one message, whose text ends with the initialising error.
    EXPECT_TRUE(ps.p.messages[0].endsWith(" Error encountered while Initializing Program"));
}
