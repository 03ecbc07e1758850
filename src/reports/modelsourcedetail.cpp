/*
 * Builds the modsrcdet work table behind the model source detail report, and writes a small pair
 * of sample databases to try it on. build runs three steps in order: ModelLink reads the run's
 * sources and the plant mapping, the per-point aggregate is read from the runbase, and the table
 * is written from both. A failure in any step returns false with one message that starts "Error
 * accessing report: ". PadRunId matches a typed run ID to the padded form the model database
 * stores. WriteSampleModelDatabases replaces both files with a two-run source table and a plant
 * inv_map.
 */
#include "reports/modelsourcedetail.h"

#include <QFile>
#include <QLocale>

#include "db/appstate.h"
#include "db/trunbase.h"
#include "platform/sql/connection.h"
#include "reports/aggregation.h"
#include "reports/calcsnapshot.h"
#include "reports/modellink.h"

namespace qv {

// Example: " 12 " trims to "12" (two characters), so three blanks are prepended, giving "   12" as
// stored for the sample's run 12; IDs of five or more characters, and an empty ID, come back only
// trimmed.
QString PadRunId(const QString& runId) {
    const QString r = runId.trimmed();
    if (r.size() >= 1 && r.size() <= 4) return QString(5 - r.size(), u' ') + r;
    return r;
}

// The "not like" drops every species whose id begins "Volatile Organic"; rows come grouped by
// source type, then by source id.
QString ModelSourceDetailQuery() {
    return QStringLiteral(
        "select srcid,srctp,xs,ys,zs,ht,stdia,sttemp,stvel,syinit,szinit,xlen,ylen,rotation,pitvol,radius,nverts,"
        "fraction,species_id,cas,emission,percent from modsrcdet where species_id not like 'Volatile Organic%' "
        "order by srctp,srcid");
}

ModelSourceDetail::ModelSourceDetail(Trunbase& rb, CalcSnapshot& snapshot, const AppState& state)
    : rb_(rb), snapshot_(snapshot), s_(state) {}

bool ModelSourceDetail::build(const ModelLinkInput& in, QStringList* messages) {
    // The files are read on connections of their own: nothing is attached to the runbase.
    ModelLink link;
    QStringList problems;
    PointEmissions points;
    QString error;
    // Only the mapping's problems are joined, with single spaces, into one message; nothing is
    // read from the runbase when the link cannot be read.
    if (!link.read(in, &problems)) {
        messages->append(QStringLiteral("Error accessing report: ") + problems.join(u' '));
        return false;
    }
    // Both calls share error, and the || stops at the first failure, so modsrcdet is not touched
    // when the aggregate cannot be read.
    if (!ReadPointEmissions(rb_.qvrcon(), &points, &error) ||
        !WriteModelSourceDetailTable(rb_.qvrcon(), link, points, &error)) {
        messages->append(QStringLiteral("Error accessing report: ") + error);
        return false;
    }
    return true;
}

bool WriteSampleModelDatabases(const QString& modelPath, const QString& plantPath, QString* error) {
    // Both files are deleted before anything is created, so the create table statements never meet
    // an older table; a file that cannot be removed stops the whole write.
    for (const QString& p : {modelPath, plantPath})
        if (QFile::exists(p) && !QFile::remove(p)) {
            if (error) *error = QStringLiteral("Could not replace %1").arg(p);
            return false;
        }
    {
        sql::Connection m;
        bool ok = m.open(modelPath) &&
                  m.exec(QStringLiteral(
                      "create table source (srcid varchar(12), srctp varchar(8), runid char(5), xs decimal(10,1), "
                      "ys decimal(10,1), zs decimal(10,1), ht decimal(5,1), stdia decimal(5,2), sttemp decimal(6,1), "
                      "stvel decimal(5,1), syinit decimal(5,1), szinit decimal(5,1), xlen decimal(10,1), "
                      "ylen decimal(10,1), rotation decimal(5,1), pitvol decimal(15,1), radius decimal(6,1), "
                      "nverts integer, primary key (runid, srcid))"));
        // Run 1: the facility's stacks as points, the tank vents and the receiving shed as
        // volumes, the paint shop roof as an area; coordinates are the plant grid's (m).
        struct Src {
            const char *id, *tp;
            double xs, ys, zs, ht, dia, temp, vel, sy, sz, xl, yl;
        };
        // The initialiser order is id, type, xs, ys, zs, ht, dia, temp, vel, sy, sz, xl, yl;
        // rotation, pitvol, radius and nverts are always inserted as literal zeros.
        const Src run1[] = {
            {"BLR1", "POINT", 120, 85, 0, 15.2, 0.61, 177, 12.0, 0, 0, 0, 0},
            {"TOX1", "POINT", 210.5, 140, 0, 12, 0.76, 310, 9.2, 0, 0, 0, 0},
            {"DRYER", "POINT", 340, 40, 0, 18, 1.8, 55, 18.3, 0, 0, 0, 0},
            {"HEADBH", "POINT", 320, 80, 0, 38, 0.5, 18, 28.9, 0, 0, 0, 0},
            {"RCVBH_N", "POINT", 300, 62, 0, 9, 0.45, 15, 14.7, 0, 0, 0, 0},
            {"RCVBH_S", "POINT", 300, 58, 0, 9, 0.45, 15, 14.7, 0, 0, 0, 0},
            {"TANKS", "VOLUME", 44, 30, 0, 6.1, 0, 0, 0, 3.7, 2.8, 0, 0},
            {"RCVSHED", "VOLUME", 295, 55, 0, 3, 0, 0, 0, 4.7, 1.4, 0, 0},
            {"PAINTRF", "AREA", 195, 145, 0, 7.5, 0, 0, 0, 0, 0, 20, 10},
        };
        // Once ok is false the && skips every later statement, so lastError still describes the
        // first failure; the run ID is bound already padded to five characters.
        for (const Src& s : run1)
            ok = ok && m.exec(QStringLiteral("insert into source (srcid,srctp,runid,xs,ys,zs,ht,stdia,sttemp,stvel,"
                                             "syinit,szinit,xlen,ylen,rotation,pitvol,radius,nverts) values "
                                             "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,0,0,0,0)"),
                              {QString::fromLatin1(s.id), QString::fromLatin1(s.tp), QStringLiteral("    1"), s.xs,
                               s.ys, s.zs, s.ht, s.dia, s.temp, s.vel, s.sy, s.sz, s.xl, s.yl});
        // Run 12: the boiler alone (a screening run).
        ok = ok && m.exec(QStringLiteral("insert into source (srcid,srctp,runid,xs,ys,zs,ht,stdia,sttemp,stvel,"
                                         "syinit,szinit,xlen,ylen,rotation,pitvol,radius,nverts) values "
                                         "('BLR1','POINT','   12',120,85,0,15.2,0.61,177,12.0,0,0,0,0,0,0,0,0)"));
        if (!ok) {
            if (error) *error = m.lastError();
            return false;
        }
    }
    sql::Connection p;
    bool ok = p.open(plantPath) &&
              p.exec(QStringLiteral("create table inv_map (plant_id varchar(12), srcid varchar(12), "
                                    "recmedid varchar(12), fraction decimal(8,6))"));
    // The receiving baghouse feeds two model sources; both tank vents feed one.
    const char* map[][3] = {{"BLR1", "STBLR", "1"},         {"TOX1", "STTO", "1"},
                            {"DRYER", "DRYVNT", "1"},       {"HEADBH", "BHHEAD", "1"},
                            {"RCVBH_N", "BHRCV", "0.6"},    {"RCVBH_S", "BHRCV", "0.4"},
                            {"TANKS", "VTK1", "1"},         {"TANKS", "VTK2", "1"},
                            {"RCVSHED", "FUGRCV", "1"},     {"PAINTRF", "FUGPNT", "1"}};
    // Fractions are parsed with the C locale so "0.6" reads as 0.6 whatever the user's locale;
    // with BHRCV at 10 g/s, RCVBH_N gets 6 and RCVBH_S gets 4.
    for (const auto& row : map)
        ok = ok && p.exec(QStringLiteral("insert into inv_map (plant_id,srcid,recmedid,fraction) values "
                                         "('TALLGRASS',?,?,?)"),
                          {QString::fromLatin1(row[0]), QString::fromLatin1(row[1]),
                           QLocale::c().toDouble(QString::fromLatin1(row[2]))});
    // The error text is only written when the caller passed somewhere to put it; ok alone reports
    // the outcome.
    if (!ok && error) *error = p.lastError();
    return ok;
}

}  // namespace qv
