#include "db/schema.h"

#include <initializer_list>
#include <vector>

namespace qv {

namespace {

struct TableDef {
    QString name;
    QString body;  // column list and table constraints, without the parentheses
    bool withoutRowid = false;
};

// "A type, B type, ..." for a run of columns that share one declared type.
QString sameType(const char* type, std::initializer_list<const char*> names) {
    QStringList cols;
    for (const char* n : names) cols << QString::fromLatin1(n) + u' ' + QString::fromLatin1(type);
    return cols.join(QStringLiteral(", "));
}

// The first 44 columns shared by RELHIST and RELYEAR.
QString releaseColumns() {
    return QStringLiteral(
               "[YEAR] VARCHAR (4) NOT NULL, PLANT VARCHAR (20) NOT NULL, "
               "SPECIES_ID VARCHAR (60) NOT NULL, CAS VARCHAR (11), ") +
           sameType("NUMERIC (15, 6)",
                    {"RELSTACK",  "RELFUGITIV", "RELBULK",   "RELOTHERA", "RELSPILLA", "RELDISCHO",
                     "RELSPILLWO", "RELLEAKWO", "RELSTOREO", "RELRECOVO", "RELBURNO",  "RELINCINO",
                     "RELBIOLO",  "RELLANDFO",  "RELLANDTO", "RELUNDERO", "RELPHYSO",  "RELCHEMO",
                     "RELSPILLO", "RELLEAKO",   "RELOTHERO", "RELMUNIC",  "RELINCIN",  "RELBIOL",
                     "RELLANDF",  "RELLANDT",   "RELUNDER",  "RELPHYS",   "RELCHEM",   "RELOTHER",
                     "RECENREC",  "RECSOLV",    "RECORG",    "RECMET",    "RECINORG",  "RECACID",
                     "RECCAT",    "RECRESID",   "RECOREF",   "RECOTHER"});
}

const QString kReleaseKey = QStringLiteral("PRIMARY KEY ([YEAR], PLANT, SPECIES_ID)");

// The base tables in creation order. Later code copies PRSRCHIST and PREMISS by column
// position (insert ... select *), so their column order is fixed.
const std::vector<TableDef>& tables() {
    static const std::vector<TableDef> defs = {
        {"PROCESS",
         "RECORD INTEGER NOT NULL PRIMARY KEY ASC, PROCESS VARCHAR (10) NOT NULL, "
         "OPERATION VARCHAR (10) NOT NULL, DEPARTMENT VARCHAR (10) NOT NULL, "
         "PROCTYPE VARCHAR (2) NOT NULL, GENPROC VARCHAR (10), PSTART DATETIME, PEND DATETIME, "
         "PLANT VARCHAR (20), CONTYPE VARCHAR (3), CONEFF NUMERIC (5, 2), PRODUCTDES TEXT, "
         "PROCESSDES TEXT, DETAIL VARCHAR (100), CONSTRAINT PK_process, "
         "CONSTRAINT FK_prtype FOREIGN KEY (PROCTYPE) REFERENCES prtype (proctype), "
         "CONSTRAINT FK_plant FOREIGN KEY (PLANT) REFERENCES plant (plant), "
         "CONSTRAINT FK_controlt FOREIGN KEY (CONTYPE) REFERENCES controlt (contype)"},
        {"PROCHIST",
         "id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, detrecord INTEGER NOT NULL, "
         "pinterval NUMERIC (10, 0) NOT NULL, startdate DATETIME NOT NULL, specno CHAR (5), "
         "proced TEXT, emethod VARCHAR (2), dquality VARCHAR (10), CONSTRAINT PK_prochist, "
         "CONSTRAINT FK_premiss FOREIGN KEY (detrecord) REFERENCES premiss (detrecord)"},
        {"PRSOURCE",
         "SRECORD INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, UNITS VARCHAR (40), "
         "RECORD INTEGER NOT NULL, SOURCE VARCHAR (10) NOT NULL, DATASOURCE VARCHAR (50), "
         "TAG VARCHAR (40), SSTART DATETIME, SEND DATETIME, PERMITOPER NUMERIC (17, 6), "
         "WEEKSPERPRD NUMERIC (2, 0), DAYSPERWK NUMERIC (1, 0), HRSPERDAY NUMERIC (2, 0), "
         "PKTOMEAN NUMERIC (4, 1), NOTE TEXT, SCC VARCHAR (11), SCENARIOS INTEGER, "
         "CONSTRAINT PK_prsource, "
         "CONSTRAINT FK_unitlist FOREIGN KEY (UNITS) REFERENCES unitlist (units), "
         "CONSTRAINT FK_process FOREIGN KEY (RECORD) REFERENCES process (record)"},
        {"PRSRCHIST",
         "ID INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, SRECORD INTEGER NOT NULL, "
         "PINTERVAL NUMERIC (10, 0) NOT NULL, PERIOD DATETIME NOT NULL, "
         "PRODUCTION NUMERIC (17, 6), PWEEKSPERPRD NUMERIC (2, 0), PDAYSPERWK NUMERIC (1, 0), "
         "PHRSPERDAY NUMERIC (2, 0), UNITS VARCHAR (40), TAG VARCHAR (40), "
         "CONSTRAINT PK_prsrchist UNIQUE (SRECORD ASC, PERIOD ASC), "
         "CONSTRAINT FK_prsrchist FOREIGN KEY (SRECORD) REFERENCES prsource (srecord)"},
        {"PRTYPE",
         "PROCTYPE VARCHAR (2) NOT NULL PRIMARY KEY ASC, PROCESS_DE VARCHAR (40), "
         "CONSTRAINT PK_prtype",
         true},
        {"RELCAT",
         "Location VARCHAR (50), Category VARCHAR (50), Method VARCHAR (50), "
         "Filterstr VARCHAR (200)"},
        {"RELCOMPC",
         "ID INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, SPECNO CHAR (5) NOT NULL, "
         "COMPONENT VARCHAR (10) NOT NULL, COMPID VARCHAR (10) NOT NULL, "
         "SPECIES_ID VARCHAR (60) NOT NULL, CAS VARCHAR (11), MASS_FRACT NUMERIC (12, 9), "
         "CONSTRAINT PK_relcompc, "
         "CONSTRAINT FK_relcompc FOREIGN KEY (SPECIES_ID) REFERENCES cheml (species_id)"},
        {"RELHIST", releaseColumns() + QStringLiteral(", ") + kReleaseKey, true},
        {"RELYEAR",
         releaseColumns() + QStringLiteral(", ") +
             sameType("NUMERIC (15, 6)",
                      {"N1AIR", "N2AIR", "N3AIR", "N1WATER", "N2WATER", "N3WATER", "N1LAND",
                       "N2LAND", "N3LAND", "N1TRANS", "N2TRANS", "N3TRANS", "N1RECYCT",
                       "N2RECYCT", "N3RECYCT"}) +
             QStringLiteral(", ") +
             sameType("NUMERIC (6, 2)",
                      {"S1AIR", "S2AIR", "S3AIR", "S4AIR", "S1WATER", "S2WATER", "S3WATER",
                       "S4WATER", "S1LAND", "S2LAND", "S3LAND", "S4LAND"}) +
             QStringLiteral(", ") +
             sameType("VARCHAR (1)",
                      {"MESTACK",   "MEFUGITIV", "MEBULK",    "MEOTHERA",  "MEDISCHARG",
                       "MESPILLWO", "MELEAKWO",  "MELANDFO",  "MELANDTO",  "MESPILLO",
                       "MELEAKO",   "MEOTHERO",  "MEUNDERO",  "MEPHYS",    "MECHEM",
                       "MEBIOL",    "MEINCIN",   "MELANDF",   "MELANDT",   "MESTORAGE",
                       "MEMUNIC",   "MEUNDER",   "MESPILLA",  "RCHAIR",    "RCHWATER",
                       "RCHLAND",   "RCHTRANS",  "RCHREC",    "MEENREC",   "MESOLREC",
                       "MEORGREC",  "MEMETREC",  "MEINREC",   "MEACIDREC", "MECATREC",
                       "MEABATREC", "MEUOILREC", "MEOTHEREC", "RTRANSF"}) +
             QStringLiteral(", ") +
             sameType("DECIMAL (15, 2)",
                      {"man_a", "man_b", "man_c", "man_d", "pro_a", "pro_b", "pro_c", "pro_d",
                       "pro_e", "oth_a", "oth_b", "oth_c", "oth_d"}) +
             QStringLiteral(", ") + kReleaseKey,
         true},
        {"SCENARIOS",
         "id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, SCENARIO_ID INTEGER NOT NULL UNIQUE, "
         "description NVARCHAR (80), CONSTRAINT PK_scenarios"},
        {"SCENEMISS",
         "SCENARIO_ID INTEGER NOT NULL, EMTYPE VARCHAR (6) NOT NULL, "
         "SPECIES_ID VARCHAR (60) NOT NULL, CAS VARCHAR (11) NOT NULL, "
         "RECMEDID VARCHAR (10) NOT NULL, RECMEDTP CHAR (2) NOT NULL, "
         "LOCTN_X NUMERIC (18, 1), LOCTN_Y NUMERIC (18, 1), HEIGHT NUMERIC (18, 1), "
         "DIAM NUMERIC (18, 1), TEMPC NUMERIC (18, 1), VEL NUMERIC (18, 1), "
         "EMISS NUMERIC (18, 9) CONSTRAINT PK_scenemiss, "
         "FOREIGN KEY (SCENARIO_ID) REFERENCES SCENARIOS (SCENARIO_ID), "
         "CONSTRAINT FK_scenemiss FOREIGN KEY (SPECIES_ID) REFERENCES cheml (SPECIES_ID), "
         "CONSTRAINT FK_recmed FOREIGN KEY (RECMEDID) REFERENCES emisspt (RECMEDID)"},
        {"UNITLIST", "UNITS VARCHAR (40) NOT NULL PRIMARY KEY ASC, CONSTRAINT PK_unitlist"},
        {"VARS",
         QStringLiteral("PROCESS VARCHAR (16) NOT NULL, NAME VARCHAR (20) NOT NULL, "
                        "UNITS VARCHAR (24), ") +
             sameType("DOUBLE (15, 6)",
                      {"CONST", "ANNUAL", "MON1", "MON2", "MON3", "MON4", "MON5", "MON6",
                       "MON7", "MON8", "MON9", "MON10", "MON11", "MON12"}) +
             QStringLiteral(", REFERENCE TEXT, CONSTRAINT VAR PRIMARY KEY (PROCESS, NAME)")},
        {"WSPLIT",
         "ID INTEGER NOT NULL PRIMARY KEY ASC, DISPOS_ID VARCHAR (10) NOT NULL, "
         "RECMEDID VARCHAR (10) NOT NULL, WSTART DATETIME, WEND DATETIME, "
         "WTFRACT NUMERIC (6, 2), CONSTRAINT PK_wsplit, "
         "CONSTRAINT FK_wsplit_disposal FOREIGN KEY (DISPOS_ID) REFERENCES disposal (DISPOS_ID), "
         "CONSTRAINT FK_wsplit_emisspt FOREIGN KEY (RECMEDID) REFERENCES emisspt (RECMEDID)"},
        {"CHEML",
         "SPECIES_ID VARCHAR (60) NOT NULL PRIMARY KEY ASC, CAS VARCHAR (11), LIST INTEGER, "
         "REPCRIT NUMERIC (10, 1), MPOT NUMERIC (18, 6), gwp NUMERIC (10, 0), "
         "epot NUMERIC (15, 3), econ NUMERIC (10, 3), npri_voc NUMERIC (6, 0), "
         "CONSTRAINT PK_cheml",
         true},
        {"CHEMSUB",
         "NAME VARCHAR (80) NOT NULL PRIMARY KEY ASC, SPECIES_ID VARCHAR (60) NOT NULL, "
         "SCAS VARCHAR (11), CONSTRAINT PK_chemsub, "
         "CONSTRAINT FK_chemsub_cheml FOREIGN KEY (SPECIES_ID) REFERENCES cheml (SPECIES_ID)",
         true},
        {"COMPLIST",
         "ID INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, COMPOUND VARCHAR (60) NOT NULL, "
         "CCAS VARCHAR (11), SPECIES_ID VARCHAR (60) NOT NULL, CAS VARCHAR (11), "
         "FRACTION NUMERIC (7, 3), CONSTRAINT PK_complist, "
         "CONSTRAINT FK_complist_cheml FOREIGN KEY (SPECIES_ID) REFERENCES cheml (SPECIES_ID)"},
        {"CONTROLT",
         "CONTYPE VARCHAR (3) NOT NULL PRIMARY KEY ASC, DEVICE_NA VARCHAR (35), "
         "CONSTRAINT PK_controlt",
         true},
        {"DISPOSAL",
         "DISPOS_ID VARCHAR (10) NOT NULL PRIMARY KEY ASC, FACILTYPE VARCHAR (20) NOT NULL, "
         "DISPOS_LOC [CHAR] (1) NOT NULL, PERMIT [VARCHAR] (16), FACILNAME [VARCHAR] (40), "
         "STREET_ADD [VARCHAR] (30), STREET_AD2 [VARCHAR] (30), CITY [VARCHAR] (30), "
         "PROVINCE [VARCHAR] (2), POSTCODE [VARCHAR] (7), [STATE] [VARCHAR] (2), "
         "COUNTRY [VARCHAR] (30), ZIP [VARCHAR] (30), NOTE [TEXT], CODE [VARCHAR] (4), "
         "CONSTRAINT PK_disposal",
         true},
        {"DISTYPE",
         "FACILTYPE VARCHAR (20) NOT NULL, CODE VARCHAR (4) NOT NULL, "
         "PRIMARY KEY (FACILTYPE, CODE)"},
        {"EMISSPT",
         "RECMEDID VARCHAR (10) NOT NULL PRIMARY KEY ASC, RECMEDTP CHAR (2) NOT NULL, "
         "LOCTN_X NUMERIC (7, 1), LOCTN_Y NUMERIC (7, 1), HEIGHT NUMERIC (6, 1), "
         "DIAMETER NUMERIC (5, 2), VOLFLOW NUMERIC (8, 1), TEMPC NUMERIC (8, 1), "
         "STATUS NUMERIC (2, 0), EMSTART DATETIME, EMEND DATETIME, SEQ_NO NUMERIC (11, 0), "
         "PERMREC NUMERIC (10, 0), CONSTRUCT VARCHAR (40), OUTLET_DES VARCHAR (10), "
         "FAN_MANUFA VARCHAR (40), MODEL_NUM VARCHAR (20), LOCATION VARCHAR (10), "
         "DISCHARGE NUMERIC (14, 4), CLASS VARCHAR (30), NOTE TEXT, CONSTRAINT PK_emisspt",
         true},
        {"EMREPORT",
         "[record] INTEGER, source VARCHAR (10), species_id VARCHAR (60), cas VARCHAR (11), "
         "recmedtp CHAR (2), recmedid VARCHAR (10), emission NUMERIC (18, 9), "
         "emethod VARCHAR (2), dquality VARCHAR (10), "
         "CONSTRAINT FK_emreport_cheml FOREIGN KEY (species_id) REFERENCES cheml (SPECIES_ID)"},
        {"MATCOMPC",
         "ID INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, MATID INTEGER NOT NULL, "
         "SPECIES_ID VARCHAR (60) NOT NULL, CAS VARCHAR (11), MASS_FRACT NUMERIC (12, 9), "
         "CONSTRAINT PK_matcomc, "
         "CONSTRAINT FK_matcompc_matuse FOREIGN KEY (MATID) REFERENCES matuse (matid), "
         "CONSTRAINT FK_matcompc_cheml FOREIGN KEY (SPECIES_ID) REFERENCES cheml (SPECIES_ID)"},
        {"MATHIST",
         "ID INTEGER NOT NULL PRIMARY KEY ASC, MATID INTEGER NOT NULL, "
         "MATERIAL VARCHAR (60) NOT NULL, PINTERVAL NUMERIC (10, 0) NOT NULL, "
         "PERIOD DATETIME NOT NULL, PURCHASED NUMERIC (17, 6), PRODUCED NUMERIC (17, 6), "
         "CONSTRAINT PK_mathist, "
         "CONSTRAINT FK_mathist_matuse FOREIGN KEY (MATID) REFERENCES matuse (matid)"},
        {"MATPROC",
         "ID INTEGER NOT NULL PRIMARY KEY ASC, [RECORD] INTEGER NOT NULL, MATCAT VARCHAR (10), "
         "FRACTION NUMERIC (5, 2), USETYPE NUMERIC (4, 0), CONSTRAINT PK_matproc, "
         "CONSTRAINT FK_matprpoc_process FOREIGN KEY ([RECORD]) REFERENCES process (record)"},
        {"MATUSE",
         "MATID INTEGER NOT NULL PRIMARY KEY ASC, MATCAT VARCHAR (10) NOT NULL, "
         "MATERIAL VARCHAR (60) NOT NULL, UPGRADEPCT NUMERIC (5, 1), UPGRADEFAC NUMERIC (5, 1), "
         "MSDS VARCHAR (15), DENSITY NUMERIC (7, 3), PERCENTVOL NUMERIC (6, 2), "
         "PERCENTSOL NUMERIC (6, 2), ASH NUMERIC (6, 2), HEATCONT NUMERIC (10, 2), "
         "MATTYPE VARCHAR (30), MATIDPUR VARCHAR (40), mstart DATETIME, mend DATETIME, "
         "CONSTRAINT PK_matuse"},
        {"MOECOMP",
         "species_id VARCHAR (60) NOT NULL PRIMARY KEY ASC, cas VARCHAR (11), "
         "emrate NUMERIC (22, 9), mvalue NUMERIC (22, 9), rvalue NUMERIC (22, 9), "
         "runno INTEGER, CONSTRAINT PK_moecomp",
         true},
        {"PLANT",
         "PLANT VARCHAR (20) NOT NULL PRIMARY KEY ASC, UTM_GRID_Z VARCHAR (4), "
         "UTMEAST VARCHAR (8), UTMNORTH VARCHAR (8), PLANTGRDX NUMERIC (20, 4), "
         "PLANTGRDY NUMERIC (20, 4), PLANTGRDTH NUMERIC (20, 4), PERIOD INT, "
         "CONSTRAINT PK_plant",
         true},
        {"PREMHIST",
         "id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, detrecord INTEGER NOT NULL, "
         "pinterval NUMERIC (10, 0) NOT NULL, period DATETIME NOT NULL, "
         "emrate NUMERIC (19, 9), CONSTRAINT PK_premhist, "
         "CONSTRAINT FK_premhist_premiss FOREIGN KEY (detrecord) REFERENCES premiss (detrecord)"},
        {"PREMISS",
         "DETRECORD INTEGER NOT NULL PRIMARY KEY ASC, SRECORD INTEGER NOT NULL, "
         "SPECNO CHAR (5), COMPONENT VARCHAR (10), RECMEDTP VARCHAR (2), "
         "EMRATE NUMERIC (19, 9), PROCED TEXT, RECMEDID VARCHAR (10), EMETHOD VARCHAR (2), "
         "DQUALITY VARCHAR (10), CONSTRAINT PK_premiss, "
         "CONSTRAINT FK_prsource FOREIGN KEY (SRECORD) REFERENCES prsource (srecord), "
         "CONSTRAINT FK_emisspt FOREIGN KEY (RECMEDID) REFERENCES emisspt (recmedid)"},
        {"PROCDET",
         "[RECORD] INTEGER NOT NULL PRIMARY KEY ASC, EQNAME VARCHAR (20), EQTYPE VARCHAR (20), "
         "FIRGCODE VARCHAR (20), CAPACITY NUMERIC (10, 0), CMBTEMP NUMERIC (10, 0), "
         "FUELTYPE VARCHAR (20), SLVUSE VARCHAR (50), MATERIAL VARCHAR (20), "
         "TOTAREA NUMERIC (10, 0), TANKTP VARCHAR (22), PRODUCTTP VARCHAR (30), "
         "TNKCPCTY NUMERIC (10, 0), ANNUALTPT NUMERIC (10, 0), FTYPE VARCHAR (20), "
         "EFFICIENCY NUMERIC (3, 0), GASBRNED VARCHAR (20), FLFREQ NUMERIC (3, 0), "
         "ANNVOL NUMERIC (3, 0), PLEAKTP VARCHAR (30), LEAKPCT NUMERIC (3, 0), "
         "CONSTRAINT PK_procdet"},
        {"PROCEDURES",
         "PROCNAME VARCHAR (30) NOT NULL PRIMARY KEY ASC, PROCED TEXT, CONSTRAINT PK_procedures",
         true},
        {"CHEMLOC",
         "SPECIES_ID VARCHAR (60) PRIMARY KEY NOT NULL, CAS VARCHAR (11), NAME VARCHAR (60)",
         true},
    };
    return defs;
}

}  // namespace

QString ChemtotViewSql() {
    return QStringLiteral(
        "CREATE VIEW if not exists CHEMTOT (species_id,cas,chemtot) AS "
        "SELECT species_id,cas,sum(emission) AS chemtot FROM "
        "(SELECT department,operation,process,source, recmedid,recmedtp,species_id,cas,"
        "sum(emission) as emission FROM stkemiss "
        "JOIN process ON process.record = stkemiss.record "
        "JOIN prsource ON stkemiss.srecord = prsource.srecord "
        "where stkemiss.recmedtp in ('AS','AF') "
        "GROUP BY species_id,recmedid ORDER BY species_id) GROUP BY species_id");
}

QString SrcdetViewSql() {
    return QStringLiteral(
        "CREATE VIEW if not exists SRCDET "
        "(department,operation,process,source,recmedid,recmedtp,species_id,cas,emission) AS "
        "SELECT department,operation,process,source,recmedid,recmedtp,species_id,cas,"
        "sum(emission) as emission FROM stkemiss "
        "JOIN process ON process.record = stkemiss.record "
        "JOIN prsource ON stkemiss.srecord = prsource.srecord "
        "group by source, species_id ORDER BY department,operation,process,source,recmedid");
}

QString CreateSchemaScript() {
    QStringList st;
    // Some tables reference tables created after them: enforcement stays off until the
    // whole schema stands, and is left on, as the program keeps it.
    st << QStringLiteral("PRAGMA foreign_keys = off") << QStringLiteral("BEGIN TRANSACTION");
    for (const TableDef& t : tables()) {
        QString s = QStringLiteral("CREATE TABLE if not exists ") + t.name + QStringLiteral(" (") +
                    t.body + u')';
        if (t.withoutRowid) s += QStringLiteral(" WITHOUT ROWID");
        st << s;
    }
    st << ChemtotViewSql() << SrcdetViewSql();
    st << QStringLiteral("COMMIT TRANSACTION") << QStringLiteral("PRAGMA foreign_keys = on");
    return st.join(QStringLiteral(";\n"));
}

QStringList BaseTableNames() {
    QStringList names;
    for (const TableDef& t : tables()) names << t.name;
    return names;
}

QStringList ModelTableNames() {
    return {QStringLiteral("cotab"),  QStringLiteral("source"),    QStringLiteral("srcdeps"),
            QStringLiteral("srchour"), QStringLiteral("srcverts"), QStringLiteral("build"),
            QStringLiteral("tier"),   QStringLiteral("corner"),    QStringLiteral("mrun"),
            QStringLiteral("scenstack"), QStringLiteral("depos"),  QStringLiteral("grids"),
            QStringLiteral("infodb"), QStringLiteral("links")};
}

}  // namespace qv
