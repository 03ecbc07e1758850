#include "reports/pointcontribution.h"

#include "db/trunbase.h"
#include "reports/calcsnapshot.h"
#include "reports/emissionformula.h"

namespace qv {

bool LoadPointContribution(Trunbase& rb, CalcSnapshot& snapshot, const QString& recmedid, qlonglong srecord,
                           const QString& periodEnd, QString* message) {
    QString snapshotError;
    if (!snapshot.ensure(&snapshotError)) {
        if (message) *message = snapshotError;
        return false;
    }
    // "* 1.0" keeps the arithmetic in real numbers: a rate stored as the integer 1 with
    // whole-number hours would otherwise divide as integers and give 0 g/s.
    static const QString kSql =
        QStringLiteral("SELECT relcompc.species_id, relcompc.cas,printf('%16.9f', sum(") +
        emission::GramsPerSecondSql(QStringLiteral("ifnull(cpremhist.emrate,0) * 1.0 * ifnull(prsource.permitoper,0)"),
                                    emission::PeakToMean::Left) +
        QStringLiteral(
            ")) as emission from prsource join process on "
            "process.record = prsource.record join cpremiss on cpremiss.srecord = prsource.srecord join cpremhist on "
            "cpremhist.detrecord = cpremiss.detrecord join relcompc on relcompc.specno = cpremiss.specno join emisspt on "
            "emisspt.recmedid = cpremiss.recmedid join plant on plant.plant=process.plant where cpremiss.recmedid = ? and "
            "prsource.srecord = ? and cpremhist.period = ? group by relcompc.species_id");
    rb.tqre->close();
    rb.tqre->setSql(kSql, {recmedid, srecord, periodEnd});
    if (!rb.tqre->open()) {
        if (message) *message = QStringLiteral("Error determining emission: ") + rb.tqre->lastError();
        return false;
    }
    return true;
}

}  // namespace qv
