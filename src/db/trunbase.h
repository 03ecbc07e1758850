#pragma once
// The data module: the program's single gateway to the open runbase. Owns the one
// connection and the routines that open, create, verify and query it.

#include <QObject>
#include <QString>

#include <functional>

#include "db/appstate.h"
#include "platform/dataset/dataset.h"
#include "platform/sql/connection.h"

namespace qv {

class Trunbase : public QObject {
    Q_OBJECT
public:
    explicit Trunbase(AppState& state, QObject* parent = nullptr);
    ~Trunbase() override;

    sql::Connection& qvrcon() { return qvrcon_; }
    AppState& state() { return state_; }

    // One statement with bound values; shows the error's text and returns false on failure.
    bool ExecuteSql(const QString& sql, const sql::Params& params);

    // Connection routines of the logon.
    bool RunbaseExists(const QString& name) const;
    bool CreateRunbase(const QString& name);
    int ConnectRunbase(const QString& name);  // 0 connected, 1 no name / error, 2 missing / not connected
    enum class Verify { Verified, NotVerified, Error };
    Verify VerifyRunbase(QString* error);
    void CloseConnection();

    // Why changes to the open runbase cannot be saved (the file or its folder cannot be
    // written), or empty when they can.
    QString WriteProblem() const;

    // The facility row: false when the table has none. interval is 0 for a NULL period.
    bool ReadPlant(QString* plant, int* interval, QString* error = nullptr);
    bool WritePlant(const QString& plant, int interval);

    // What every program does after connecting (db/runbasesetup.h): page cache, indexes,
    // change journal. False with lastError() when a step fails; the runbase stays usable.
    bool PrepareRunbase();

    // --- the long-lived data sets the windows edit through ---------------------------------
    DataSet* tquery;      // process list of the plant tree
    DataSet* tquerys;     // sources of the current process
    DataSet* tqueryd;     // streams of the current source
    DataSet* process;
    DataSet* prsource;
    DataSet* prsrchist;
    DataSet* premiss;
    DataSet* emisspt;
    DataSet* prochist;
    DataSet* premhist;
    DataSet* relcompc;
    DataSet* chemloc;
    DataSet* vars;
    DataSet* procedures;
    DataSet* scenarios;
    DataSet* lplant;
    DataSet* tqre;        // species contribution of an emission point
    DataSet* unitlist;
    DataSet* prtype;
    DataSet* controlt;
    // Posts what is being edited or inserted in every data set; false (with the message
    // shown) when a post fails.
    bool PostPending();

    // --- routines ------------------------------------------------------------------------
    // The sources of a process in tquerys; false with the message in *error.
    bool SourcesOfProcess(qlonglong record, QString* error);
    bool StreamsOfSource(qlonglong srecord, QString* error);
    void ShowProcess(qlonglong record);
    void ShowSource(qlonglong srecord);
    void ShowStream(qlonglong detrecord);

    // Lookups: the first row's column as text, empty when there is no row. A failing query
    // also gives an empty text and leaves its message in lastError().
    QString SpecnoOfCompid(const QString& compid);
    QString CompidOfSpecno(const QString& specno);
    QString ProcessName(qlonglong record);
    QString SourceName(qlonglong srecord);
    QString StreamName(qlonglong detrecord);
    QString SpeciesOfCas(const QString& cas);
    QString CasOfSpecies(const QString& species);
    static QString PadSpecno(const QString& specno);  // right-aligned in five characters

    // Rows of the table in the period (every row counts, NULL values too). -1 with
    // lastError() when the table is not one of the runbase's tables, the column not one of
    // its columns, or the query fails.
    int CountInPeriod(const QString& table, const QString& column, const QString& period);
    int CountInPeriodForSource(const QString& table, const QString& column, qlonglong srecord,
                               const QString& period);

    // Cascading deletes, each all or nothing. False with the step's message and the
    // database's text in *error.
    bool DeleteSourceDependents(qlonglong srecord, QString* error = nullptr);
    bool DeleteProcessCascade(qlonglong record, QString* error = nullptr);

    // New rows of the plant window. Record numbers are the table's largest plus one.
    // Enforcement is off for the process insert, so a facility or type without its own
    // row is accepted. False with the database's text in *error.
    bool AddProcess(const QString& process, const QString& operation, const QString& department,
                    const QString& plant, const QString& proctype, QString* error, qlonglong* record = nullptr);
    // A source with its empty production row for the period, as one step.
    bool AddSource(qlonglong record, const QString& name, const QString& units, QString* error,
                   qlonglong* srecord = nullptr);
    // A source with everything that depends on it, as one step.
    bool DeleteSourceCascade(qlonglong srecord, QString* error = nullptr);
    // A stream with its first procedure version (starting on startdate), as one step.
    // Enforcement is off for it, so a point or profile that does not exist yet is accepted.
    // On failure *error holds the step's message prefix and the database's text.
    bool AddStream(qlonglong srecord, const QString& component, const QString& specno, const QString& type,
                   const QString& point, const QString& startdate, const QString& emethod, const QString& dquality,
                   QString* error, qlonglong* detrecord = nullptr);
    // A stream with its stored rates and procedure versions, as one step.
    bool DeleteStreamCascade(qlonglong detrecord, QString* error = nullptr);
    // Streams that use the emission point; the id matches exactly (letter case counts, "%"
    // and "_" are ordinary characters), as in the delete below. -1 on failure.
    int StreamsUsingPoint(const QString& recmedid);
    // Deletes the emission point (matched as above). False with the database's text in *error.
    bool DeleteEmissionPoint(const QString& recmedid, QString* error = nullptr);
    // The writes of the plant window's pages; each false with lastError() on failure.
    // The permitted rates of a source: rate, weeks, days, hours, peak-to-mean.
    bool UpdatePermittedRates(qlonglong srecord, const sql::Params& values);
    // A production row of the period: rate, weeks, days, hours (NULL for empty fields).
    bool AddProductionRow(qlonglong srecord, int interval, const QString& period, const sql::Params& values,
                          const QString& units);
    enum class PointAdded { Added, Exists, Failed };
    PointAdded AddEmissionPoint(const QString& recmedid, const QString& recmedtp);
    // The stream sends its emissions through another point.
    bool MoveStreamToPoint(qlonglong detrecord, const QString& recmedid);
    // The facility row's name, empty when there is none.
    QString FacilityName();

    const QString& lastError() const { return lastError_; }

signals:
    void connectionClosing();
    void connectionOpened();

private:
    DataSet* makeDataSet(const char* name, const QString& sql, const QString& table = {});
    QString lookup(const QString& sql, const sql::Params& params);
    bool deleteStreamRows(qlonglong detrecord, QString* failure);
    bool deleteSourceRows(qlonglong srecord, QString* failure);
    bool cascade(const std::function<bool(QString*)>& work, QString* error);
    bool hasSnapshotStreams();
    int countInPeriod(const QString& table, const QString& column, const QString& condition,
                      const sql::Params& params);

    AppState& state_;
    sql::Connection qvrcon_;
    QList<DataSet*> dataSets_;
    QString lastError_;
};

}  // namespace qv
