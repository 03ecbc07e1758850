#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <initializer_list>

#include "db/schema.h"
#include "platform/sql/connection.h"

using qv::sql::Connection;
using qv::sql::Rows;

namespace {

// "A type; B type; ..." for a run of columns of one type.
QString run(const char* type, std::initializer_list<const char*> names) {
    QStringList out;
    for (const char* n : names) out << QString::fromLatin1(n) + u' ' + QString::fromLatin1(type);
    return out.join(QStringLiteral("; "));
}

QString releaseColumns() {
    return QStringLiteral("YEAR VARCHAR (4) NN; PLANT VARCHAR (20) NN; SPECIES_ID VARCHAR (60) NN; "
                          "CAS VARCHAR (11); ") +
           run("NUMERIC (15, 6)",
               {"RELSTACK", "RELFUGITIV", "RELBULK", "RELOTHERA", "RELSPILLA", "RELDISCHO",
                "RELSPILLWO", "RELLEAKWO", "RELSTOREO", "RELRECOVO", "RELBURNO", "RELINCINO",
                "RELBIOLO", "RELLANDFO", "RELLANDTO", "RELUNDERO", "RELPHYSO", "RELCHEMO",
                "RELSPILLO", "RELLEAKO", "RELOTHERO", "RELMUNIC", "RELINCIN", "RELBIOL",
                "RELLANDF", "RELLANDT", "RELUNDER", "RELPHYS", "RELCHEM", "RELOTHER", "RECENREC",
                "RECSOLV", "RECORG", "RECMET", "RECINORG", "RECACID", "RECCAT", "RECRESID",
                "RECOREF", "RECOTHER"});
}

QString relyearColumns() {
    return releaseColumns() + QStringLiteral("; ") +
           run("NUMERIC (15, 6)",
               {"N1AIR", "N2AIR", "N3AIR", "N1WATER", "N2WATER", "N3WATER", "N1LAND", "N2LAND",
                "N3LAND", "N1TRANS", "N2TRANS", "N3TRANS", "N1RECYCT", "N2RECYCT", "N3RECYCT"}) +
           QStringLiteral("; ") +
           run("NUMERIC (6, 2)", {"S1AIR", "S2AIR", "S3AIR", "S4AIR", "S1WATER", "S2WATER",
                                  "S3WATER", "S4WATER", "S1LAND", "S2LAND", "S3LAND", "S4LAND"}) +
           QStringLiteral("; ") +
           run("VARCHAR (1)",
               {"MESTACK", "MEFUGITIV", "MEBULK", "MEOTHERA", "MEDISCHARG", "MESPILLWO",
                "MELEAKWO", "MELANDFO", "MELANDTO", "MESPILLO", "MELEAKO", "MEOTHERO",
                "MEUNDERO", "MEPHYS", "MECHEM", "MEBIOL", "MEINCIN", "MELANDF", "MELANDT",
                "MESTORAGE", "MEMUNIC", "MEUNDER", "MESPILLA", "RCHAIR", "RCHWATER", "RCHLAND",
                "RCHTRANS", "RCHREC", "MEENREC", "MESOLREC", "MEORGREC", "MEMETREC", "MEINREC",
                "MEACIDREC", "MECATREC", "MEABATREC", "MEUOILREC", "MEOTHEREC", "RTRANSF"}) +
           QStringLiteral("; ") +
           run("DECIMAL (15, 2)", {"man_a", "man_b", "man_c", "man_d", "pro_a", "pro_b", "pro_c",
                                   "pro_d", "pro_e", "oth_a", "oth_b", "oth_c", "oth_d"});
}

// What each base table must look like once created, in creation order.
struct ExpectedTable {
    QString name;
    QString columns;  // "NAME TYPE[ NN]" in column order, as PRAGMA table_info reports them
    QString key;      // primary key columns in key order
    QString kind;     // "AI" AUTOINCREMENT key, "WR" WITHOUT ROWID, "" neither
    QString refs;     // declared references "COLUMN>table.column", any order
    QString names;    // constraint names written in the statement, any order
};

const QList<ExpectedTable>& expectedTables() {
    // SQLite reports a bracketed type name with its outer brackets cut off:
    // "[CHAR] (1)" reads back as "CHAR] (1", "[TEXT]" as "TEXT".
    static const QList<ExpectedTable> t = {
        {"PROCESS",
         "RECORD INTEGER NN; PROCESS VARCHAR (10) NN; OPERATION VARCHAR (10) NN; "
         "DEPARTMENT VARCHAR (10) NN; PROCTYPE VARCHAR (2) NN; GENPROC VARCHAR (10); "
         "PSTART DATETIME; PEND DATETIME; PLANT VARCHAR (20); CONTYPE VARCHAR (3); "
         "CONEFF NUMERIC (5, 2); PRODUCTDES TEXT; PROCESSDES TEXT; DETAIL VARCHAR (100)",
         "RECORD", "", "PROCTYPE>prtype.proctype PLANT>plant.plant CONTYPE>controlt.contype",
         "PK_process FK_prtype FK_plant FK_controlt"},
        {"PROCHIST",
         "id INTEGER NN; detrecord INTEGER NN; pinterval NUMERIC (10, 0) NN; "
         "startdate DATETIME NN; specno CHAR (5); proced TEXT; emethod VARCHAR (2); "
         "dquality VARCHAR (10)",
         "id", "AI", "detrecord>premiss.detrecord", "PK_prochist FK_premiss"},
        {"PRSOURCE",
         "SRECORD INTEGER NN; UNITS VARCHAR (40); RECORD INTEGER NN; SOURCE VARCHAR (10) NN; "
         "DATASOURCE VARCHAR (50); TAG VARCHAR (40); SSTART DATETIME; SEND DATETIME; "
         "PERMITOPER NUMERIC (17, 6); WEEKSPERPRD NUMERIC (2, 0); DAYSPERWK NUMERIC (1, 0); "
         "HRSPERDAY NUMERIC (2, 0); PKTOMEAN NUMERIC (4, 1); NOTE TEXT; SCC VARCHAR (11); "
         "SCENARIOS INTEGER",
         "SRECORD", "AI", "UNITS>unitlist.units RECORD>process.record",
         "PK_prsource FK_unitlist FK_process"},
        {"PRSRCHIST",
         "ID INTEGER NN; SRECORD INTEGER NN; PINTERVAL NUMERIC (10, 0) NN; PERIOD DATETIME NN; "
         "PRODUCTION NUMERIC (17, 6); PWEEKSPERPRD NUMERIC (2, 0); PDAYSPERWK NUMERIC (1, 0); "
         "PHRSPERDAY NUMERIC (2, 0); UNITS VARCHAR (40); TAG VARCHAR (40)",
         "ID", "AI", "SRECORD>prsource.srecord", "PK_prsrchist FK_prsrchist"},
        {"PRTYPE", "PROCTYPE VARCHAR (2) NN; PROCESS_DE VARCHAR (40)", "PROCTYPE", "WR", "",
         "PK_prtype"},
        {"RELCAT",
         "Location VARCHAR (50); Category VARCHAR (50); Method VARCHAR (50); "
         "Filterstr VARCHAR (200)",
         "", "", "", ""},
        {"RELCOMPC",
         "ID INTEGER NN; SPECNO CHAR (5) NN; COMPONENT VARCHAR (10) NN; COMPID VARCHAR (10) NN; "
         "SPECIES_ID VARCHAR (60) NN; CAS VARCHAR (11); MASS_FRACT NUMERIC (12, 9)",
         "ID", "AI", "SPECIES_ID>cheml.species_id", "PK_relcompc FK_relcompc"},
        {"RELHIST", releaseColumns(), "YEAR PLANT SPECIES_ID", "WR", "", ""},
        {"RELYEAR", relyearColumns(), "YEAR PLANT SPECIES_ID", "WR", "", ""},
        {"SCENARIOS", "id INTEGER NN; SCENARIO_ID INTEGER NN; description NVARCHAR (80)", "id",
         "AI", "", "PK_scenarios"},
        {"SCENEMISS",
         "SCENARIO_ID INTEGER NN; EMTYPE VARCHAR (6) NN; SPECIES_ID VARCHAR (60) NN; "
         "CAS VARCHAR (11) NN; RECMEDID VARCHAR (10) NN; RECMEDTP CHAR (2) NN; "
         "LOCTN_X NUMERIC (18, 1); LOCTN_Y NUMERIC (18, 1); HEIGHT NUMERIC (18, 1); "
         "DIAM NUMERIC (18, 1); TEMPC NUMERIC (18, 1); VEL NUMERIC (18, 1); "
         "EMISS NUMERIC (18, 9)",
         "", "",
         "SCENARIO_ID>SCENARIOS.SCENARIO_ID SPECIES_ID>cheml.SPECIES_ID "
         "RECMEDID>emisspt.RECMEDID",
         "PK_scenemiss FK_scenemiss FK_recmed"},
        {"UNITLIST", "UNITS VARCHAR (40) NN", "UNITS", "", "", "PK_unitlist"},
        {"VARS",
         QStringLiteral("PROCESS VARCHAR (16) NN; NAME VARCHAR (20) NN; UNITS VARCHAR (24); ") +
             run("DOUBLE (15, 6)", {"CONST", "ANNUAL", "MON1", "MON2", "MON3", "MON4", "MON5",
                                    "MON6", "MON7", "MON8", "MON9", "MON10", "MON11", "MON12"}) +
             QStringLiteral("; REFERENCE TEXT"),
         "PROCESS NAME", "", "", "VAR"},
        {"WSPLIT",
         "ID INTEGER NN; DISPOS_ID VARCHAR (10) NN; RECMEDID VARCHAR (10) NN; WSTART DATETIME; "
         "WEND DATETIME; WTFRACT NUMERIC (6, 2)",
         "ID", "", "DISPOS_ID>disposal.DISPOS_ID RECMEDID>emisspt.RECMEDID",
         "PK_wsplit FK_wsplit_disposal FK_wsplit_emisspt"},
        {"CHEML",
         "SPECIES_ID VARCHAR (60) NN; CAS VARCHAR (11); LIST INTEGER; REPCRIT NUMERIC (10, 1); "
         "MPOT NUMERIC (18, 6); gwp NUMERIC (10, 0); epot NUMERIC (15, 3); econ NUMERIC (10, 3); "
         "npri_voc NUMERIC (6, 0)",
         "SPECIES_ID", "WR", "", "PK_cheml"},
        {"CHEMSUB", "NAME VARCHAR (80) NN; SPECIES_ID VARCHAR (60) NN; SCAS VARCHAR (11)", "NAME",
         "WR", "SPECIES_ID>cheml.SPECIES_ID", "PK_chemsub FK_chemsub_cheml"},
        {"COMPLIST",
         "ID INTEGER NN; COMPOUND VARCHAR (60) NN; CCAS VARCHAR (11); SPECIES_ID VARCHAR (60) NN; "
         "CAS VARCHAR (11); FRACTION NUMERIC (7, 3)",
         "ID", "AI", "SPECIES_ID>cheml.SPECIES_ID", "PK_complist FK_complist_cheml"},
        {"CONTROLT", "CONTYPE VARCHAR (3) NN; DEVICE_NA VARCHAR (35)", "CONTYPE", "WR", "",
         "PK_controlt"},
        {"DISPOSAL",
         "DISPOS_ID VARCHAR (10) NN; FACILTYPE VARCHAR (20) NN; DISPOS_LOC CHAR] (1 NN; "
         "PERMIT VARCHAR] (16; FACILNAME VARCHAR] (40; STREET_ADD VARCHAR] (30; "
         "STREET_AD2 VARCHAR] (30; CITY VARCHAR] (30; PROVINCE VARCHAR] (2; "
         "POSTCODE VARCHAR] (7; STATE VARCHAR] (2; COUNTRY VARCHAR] (30; ZIP VARCHAR] (30; "
         "NOTE TEXT; CODE VARCHAR] (4",
         "DISPOS_ID", "WR", "", "PK_disposal"},
        {"DISTYPE", "FACILTYPE VARCHAR (20) NN; CODE VARCHAR (4) NN", "FACILTYPE CODE", "", "",
         ""},
        {"EMISSPT",
         "RECMEDID VARCHAR (10) NN; RECMEDTP CHAR (2) NN; LOCTN_X NUMERIC (7, 1); "
         "LOCTN_Y NUMERIC (7, 1); HEIGHT NUMERIC (6, 1); DIAMETER NUMERIC (5, 2); "
         "VOLFLOW NUMERIC (8, 1); TEMPC NUMERIC (8, 1); STATUS NUMERIC (2, 0); EMSTART DATETIME; "
         "EMEND DATETIME; SEQ_NO NUMERIC (11, 0); PERMREC NUMERIC (10, 0); "
         "CONSTRUCT VARCHAR (40); OUTLET_DES VARCHAR (10); FAN_MANUFA VARCHAR (40); "
         "MODEL_NUM VARCHAR (20); LOCATION VARCHAR (10); DISCHARGE NUMERIC (14, 4); "
         "CLASS VARCHAR (30); NOTE TEXT",
         "RECMEDID", "WR", "", "PK_emisspt"},
        {"EMREPORT",
         "record INTEGER; source VARCHAR (10); species_id VARCHAR (60); cas VARCHAR (11); "
         "recmedtp CHAR (2); recmedid VARCHAR (10); emission NUMERIC (18, 9); "
         "emethod VARCHAR (2); dquality VARCHAR (10)",
         "", "", "species_id>cheml.SPECIES_ID", "FK_emreport_cheml"},
        {"MATCOMPC",
         "ID INTEGER NN; MATID INTEGER NN; SPECIES_ID VARCHAR (60) NN; CAS VARCHAR (11); "
         "MASS_FRACT NUMERIC (12, 9)",
         "ID", "AI", "MATID>matuse.matid SPECIES_ID>cheml.SPECIES_ID",
         "PK_matcomc FK_matcompc_matuse FK_matcompc_cheml"},
        {"MATHIST",
         "ID INTEGER NN; MATID INTEGER NN; MATERIAL VARCHAR (60) NN; "
         "PINTERVAL NUMERIC (10, 0) NN; PERIOD DATETIME NN; PURCHASED NUMERIC (17, 6); "
         "PRODUCED NUMERIC (17, 6)",
         "ID", "", "MATID>matuse.matid", "PK_mathist FK_mathist_matuse"},
        {"MATPROC",
         "ID INTEGER NN; RECORD INTEGER NN; MATCAT VARCHAR (10); FRACTION NUMERIC (5, 2); "
         "USETYPE NUMERIC (4, 0)",
         "ID", "", "RECORD>process.record", "PK_matproc FK_matprpoc_process"},
        {"MATUSE",
         "MATID INTEGER NN; MATCAT VARCHAR (10) NN; MATERIAL VARCHAR (60) NN; "
         "UPGRADEPCT NUMERIC (5, 1); UPGRADEFAC NUMERIC (5, 1); MSDS VARCHAR (15); "
         "DENSITY NUMERIC (7, 3); PERCENTVOL NUMERIC (6, 2); PERCENTSOL NUMERIC (6, 2); "
         "ASH NUMERIC (6, 2); HEATCONT NUMERIC (10, 2); MATTYPE VARCHAR (30); "
         "MATIDPUR VARCHAR (40); mstart DATETIME; mend DATETIME",
         "MATID", "", "", "PK_matuse"},
        {"MOECOMP",
         "species_id VARCHAR (60) NN; cas VARCHAR (11); emrate NUMERIC (22, 9); "
         "mvalue NUMERIC (22, 9); rvalue NUMERIC (22, 9); runno INTEGER",
         "species_id", "WR", "", "PK_moecomp"},
        {"PLANT",
         "PLANT VARCHAR (20) NN; UTM_GRID_Z VARCHAR (4); UTMEAST VARCHAR (8); "
         "UTMNORTH VARCHAR (8); PLANTGRDX NUMERIC (20, 4); PLANTGRDY NUMERIC (20, 4); "
         "PLANTGRDTH NUMERIC (20, 4); PERIOD INT",
         "PLANT", "WR", "", "PK_plant"},
        {"PREMHIST",
         "id INTEGER NN; detrecord INTEGER NN; pinterval NUMERIC (10, 0) NN; "
         "period DATETIME NN; emrate NUMERIC (19, 9)",
         "id", "AI", "detrecord>premiss.detrecord", "PK_premhist FK_premhist_premiss"},
        {"PREMISS",
         "DETRECORD INTEGER NN; SRECORD INTEGER NN; SPECNO CHAR (5); COMPONENT VARCHAR (10); "
         "RECMEDTP VARCHAR (2); EMRATE NUMERIC (19, 9); PROCED TEXT; RECMEDID VARCHAR (10); "
         "EMETHOD VARCHAR (2); DQUALITY VARCHAR (10)",
         "DETRECORD", "", "SRECORD>prsource.srecord RECMEDID>emisspt.recmedid",
         "PK_premiss FK_prsource FK_emisspt"},
        {"PROCDET",
         "RECORD INTEGER NN; EQNAME VARCHAR (20); EQTYPE VARCHAR (20); FIRGCODE VARCHAR (20); "
         "CAPACITY NUMERIC (10, 0); CMBTEMP NUMERIC (10, 0); FUELTYPE VARCHAR (20); "
         "SLVUSE VARCHAR (50); MATERIAL VARCHAR (20); TOTAREA NUMERIC (10, 0); "
         "TANKTP VARCHAR (22); PRODUCTTP VARCHAR (30); TNKCPCTY NUMERIC (10, 0); "
         "ANNUALTPT NUMERIC (10, 0); FTYPE VARCHAR (20); EFFICIENCY NUMERIC (3, 0); "
         "GASBRNED VARCHAR (20); FLFREQ NUMERIC (3, 0); ANNVOL NUMERIC (3, 0); "
         "PLEAKTP VARCHAR (30); LEAKPCT NUMERIC (3, 0)",
         "RECORD", "", "", "PK_procdet"},
        {"PROCEDURES", "PROCNAME VARCHAR (30) NN; PROCED TEXT", "PROCNAME", "WR", "",
         "PK_procedures"},
        {"CHEMLOC", "SPECIES_ID VARCHAR (60) NN; CAS VARCHAR (11); NAME VARCHAR (60)",
         "SPECIES_ID", "WR", "", ""},
    };
    return t;
}

QStringList sortedWords(const QString& s) {
    QStringList w = s.split(u' ', Qt::SkipEmptyParts);
    std::sort(w.begin(), w.end());
    return w;
}

QString column(const Rows& r, const char* name, const QString& sep = QStringLiteral(" ")) {
    QStringList out;
    for (int i = 0; i < r.size(); ++i) out << r.value(i, name).toString();
    return out.join(sep);
}

struct SchemaTest : ::testing::Test {
    QTemporaryDir dir;
    Connection db;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(db.open(dir.filePath("t.s3db")));
    }

    void createSchema() {
        ASSERT_TRUE(db.execScript(qv::CreateSchemaScript())) << db.lastError().toStdString();
    }

    void loadDemo() {
        QFile f(QStringLiteral(QV_SOURCE_DIR "/resources/demo/demo_facility.sql"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
        ASSERT_EQ(db.scalar("PRAGMA foreign_keys").toInt(), 1);
        ASSERT_TRUE(db.execScript(QString::fromUtf8(f.readAll()))) << db.lastError().toStdString();
    }

    // Schema text of every object and the row count of every table, in creation order.
    QStringList snapshot() {
        QStringList out;
        const Rows objs = db.query(
            "select type, name, sql from sqlite_master where name not like 'sqlite_%' "
            "order by rowid");
        for (int i = 0; i < objs.size(); ++i) {
            const QString type = objs.value(i, "type").toString();
            const QString name = objs.value(i, "name").toString();
            QString line = type + u' ' + name + u' ' + objs.value(i, "sql").toString();
            if (type == "table")
                line += " rows=" + db.scalar("select count(*) from \"" + name + '"').toString();
            out << line;
        }
        return out;
    }
};

}  // namespace

TEST_F(SchemaTest, EmptyFileGetsAllTablesAndViewsWithForeignKeysOn) {
    // The script itself must leave enforcement on, whatever the connection had before.
    ASSERT_TRUE(db.exec("PRAGMA foreign_keys = off"));
    createSchema();

    QStringList expectedNames;
    for (const ExpectedTable& t : expectedTables()) expectedNames << t.name;
    ASSERT_EQ(expectedNames.size(), 33);
    EXPECT_EQ(qv::BaseTableNames(), expectedNames);
    EXPECT_EQ(column(db.query("select name from sqlite_master where type = 'table' and name not "
                              "like 'sqlite_%' order by rowid"),
                     "name", ",")
                  .split(u','),
              expectedNames);
    EXPECT_EQ(column(db.query("select name from sqlite_master where type = 'view' order by name"),
                     "name"),
              "CHEMTOT SRCDET");
    EXPECT_EQ(db.scalar("PRAGMA foreign_keys").toInt(), 1);
    EXPECT_FALSE(db.inTransaction());
    // Every declared reference points at a key SQLite can enforce ("foreign key mismatch"
    // otherwise).
    Rows fk;
    EXPECT_TRUE(db.query("PRAGMA foreign_key_check", {}, fk)) << db.lastError().toStdString();
    EXPECT_TRUE(fk.isEmpty());
}

TEST_F(SchemaTest, EveryTableHasItsColumnsKeysAndReferences) {
    createSchema();
    static const QRegularExpression constraintName(QStringLiteral("CONSTRAINT\\s+(\\w+)"),
                                                   QRegularExpression::CaseInsensitiveOption);
    for (const ExpectedTable& t : expectedTables()) {
        SCOPED_TRACE(t.name.toStdString());
        const Rows cols = db.query(
            "select name, type, \"notnull\" as nn, pk from pragma_table_info(?) order by cid",
            {t.name});
        QStringList got;
        QMap<int, QString> key;
        for (int i = 0; i < cols.size(); ++i) {
            got << cols.value(i, "name").toString() + u' ' + cols.value(i, "type").toString() +
                       (cols.value(i, "nn").toInt() ? QStringLiteral(" NN") : QString());
            if (cols.value(i, "pk").toInt() > 0)
                key.insert(cols.value(i, "pk").toInt(), cols.value(i, "name").toString());
        }
        EXPECT_EQ(got.join(QStringLiteral("; ")), t.columns);
        EXPECT_EQ(key.values().join(u' '), t.key);

        const QString sql =
            db.scalar("select sql from sqlite_master where type = 'table' and name = ?", {t.name})
                .toString();
        const bool withoutRowid =
            db.scalar("select wr from pragma_table_list where name = ?", {t.name}).toInt() == 1;
        const bool autoincrement = sql.contains(QStringLiteral("AUTOINCREMENT"));
        EXPECT_EQ(withoutRowid ? "WR" : autoincrement ? "AI" : "", t.kind);

        const Rows refs = db.query(
            "select \"from\" || '>' || \"table\" || '.' || \"to\" as ref "
            "from pragma_foreign_key_list(?)",
            {t.name});
        EXPECT_EQ(sortedWords(column(refs, "ref")), sortedWords(t.refs));

        QStringList names;
        for (auto it = constraintName.globalMatch(sql); it.hasNext();)
            names << it.next().captured(1);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, sortedWords(t.names));
    }
}

TEST_F(SchemaTest, SecondRunChangesNothing) {
    createSchema();
    loadDemo();
    const QStringList before = snapshot();
    createSchema();
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(db.scalar("PRAGMA foreign_keys").toInt(), 1);
}

TEST_F(SchemaTest, MissingTableIsAddedAndNothingElseTouched) {
    createSchema();
    const QVariant chemlocSql =
        db.scalar("select sql from sqlite_master where name = 'CHEMLOC'");
    loadDemo();
    ASSERT_TRUE(db.execScript("drop table CHEMLOC"));
    const QStringList before = snapshot();

    createSchema();
    QStringList after = snapshot();
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(after.takeLast(), "table CHEMLOC " + chemlocSql.toString() + " rows=0");
    EXPECT_EQ(after, before);
}

TEST_F(SchemaTest, DemoLoadsWithForeignKeysOnAndViewsAnswer) {
    createSchema();
    loadDemo();
    for (const char* table : {"plant", "process", "prsource", "prsrchist", "premiss", "prochist",
                              "premhist", "emisspt", "relcompc", "vars", "scenarios"})
        EXPECT_GT(db.scalar(QStringLiteral("select count(*) from %1").arg(table)).toInt(), 0)
            << table;
    Rows fk;
    ASSERT_TRUE(db.query("PRAGMA foreign_key_check", {}, fk));
    EXPECT_TRUE(fk.isEmpty());

    // The views read the aggregation's work table; give it rows of the right shape, with a
    // distinct emission per stream and species.
    ASSERT_TRUE(db.execScript(
        "create table stkemiss as select process.record, premiss.srecord, premiss.recmedtp, "
        "prsource.scenarios, premiss.recmedid, relcompc.species_id, relcompc.cas, "
        "premiss.detrecord * 0.5 + relcompc.id as emission from premiss "
        "join prsource on prsource.srecord = premiss.srecord "
        "join process on process.record = prsource.record "
        "join relcompc on relcompc.specno = premiss.specno"))
        << db.lastError().toStdString();
    ASSERT_GT(db.scalar("select count(*) from stkemiss where recmedtp not in ('AS','AF')").toInt(),
              0);

    // CHEMTOT: total per species over stacks and fugitive points only.
    Rows chemtot;
    ASSERT_TRUE(db.query("select * from CHEMTOT", {}, chemtot)) << db.lastError().toStdString();
    EXPECT_EQ(chemtot.columns, QStringList({"species_id", "cas", "chemtot"}));
    const Rows perSpecies = db.query(
        "select species_id, sum(emission) as total from stkemiss "
        "where recmedtp in ('AS','AF') group by species_id");
    ASSERT_GT(perSpecies.size(), 0);
    ASSERT_EQ(chemtot.size(), perSpecies.size());
    QMap<QString, double> expected;
    for (int i = 0; i < perSpecies.size(); ++i)
        expected[perSpecies.value(i, "species_id").toString()] =
            perSpecies.value(i, "total").toDouble();
    for (int i = 0; i < chemtot.size(); ++i)
        EXPECT_DOUBLE_EQ(chemtot.value(i, "chemtot").toDouble(),
                         expected.value(chemtot.value(i, "species_id").toString(), -1));

    // SRCDET: one row per source name and species, every emission point type included.
    Rows srcdet;
    ASSERT_TRUE(db.query("select * from SRCDET", {}, srcdet)) << db.lastError().toStdString();
    EXPECT_EQ(srcdet.columns,
              QStringList({"department", "operation", "process", "source", "recmedid", "recmedtp",
                           "species_id", "cas", "emission"}));
    EXPECT_EQ(srcdet.size(),
              db.scalar("select count(*) from (select distinct prsource.source, species_id from "
                        "stkemiss join prsource on prsource.srecord = stkemiss.srecord)")
                  .toInt());
    EXPECT_DOUBLE_EQ(db.scalar("select sum(emission) from SRCDET").toDouble(),
                     db.scalar("select sum(emission) from stkemiss").toDouble());
}

TEST_F(SchemaTest, SecondProductionRowForSamePeriodIsRefused) {
    createSchema();
    loadDemo();
    const Rows first = db.query("select srecord, pinterval, period from prsrchist limit 1");
    ASSERT_EQ(first.size(), 1);
    const QVariant srecord = first.value(0, "srecord");
    const QVariant pinterval = first.value(0, "pinterval");
    const QString insert =
        QStringLiteral("insert into prsrchist (srecord, pinterval, period, production) "
                       "values (?, ?, ?, 1)");

    EXPECT_FALSE(db.exec(insert, {srecord, pinterval, first.value(0, "period")}));
    EXPECT_EQ(db.lastError(), "UNIQUE constraint failed: PRSRCHIST.SRECORD, PRSRCHIST.PERIOD");
    // The same source in another period is fine.
    EXPECT_TRUE(db.exec(insert, {srecord, pinterval, QStringLiteral("2031-01-31")}))
        << db.lastError().toStdString();
}

TEST(SchemaNames, ModelTablesCannotBeMistakenForARunbase) {
    const QStringList model = qv::ModelTableNames();
    EXPECT_EQ(model.join(u' '),
              "cotab source srcdeps srchour srcverts build tier corner mrun scenstack depos grids "
              "infodb links");
    for (const QString& name : qv::BaseTableNames())
        EXPECT_FALSE(model.contains(name, Qt::CaseInsensitive)) << name.toStdString();
}
