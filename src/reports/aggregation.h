#pragma once
// Emission aggregation: the snapshot's stored rates turned into grams per second per
// source, emission point and species for the sources of one scenario, in the work table
// stkemiss, with the views CHEMTOT (total per species) and SRCDET (per source name and
// species) re-created over it. Plain rules: messages are returned, not shown; a snapshot
// that cannot be built ends the aggregation with the snapshot's message.

#include <QString>
#include <QStringList>
#include <QVariant>

#include "platform/sql/connection.h"

namespace qv {

class Trunbase;
class CalcSnapshot;
struct AppState;

// The three aggregation modes.
enum AggregationMode {
    PermitMax = 1,         // worst period of the selected year at the permitted operating level
    CurrentPeriodMax = 2,  // the selected period at its production
    CurrentYearMax = 3,    // worst period of the selected year at each period's production
};

class StackEmissions {
public:
    StackEmissions(Trunbase& rb, CalcSnapshot& snapshot, const AppState& state);

    // For the selected period. True when stkemiss, CHEMTOT and SRCDET were all rebuilt;
    // false with the message to show otherwise, and then nothing has changed.
    bool BuildStackEmissions(int mode, int scenario, QString* message);
    bool BuildFor(int mode, int scenario, const QString& periodEnd, QString* message);

    // The scenario's bit as it enters SQL: 2 to the power scenario (a real number outside
    // the range of whole bits, which then matches no source).
    static QVariant ScenarioBit(int scenario);

private:
    Trunbase& rb_;
    CalcSnapshot& snapshot_;
    const AppState& s_;
};

// The mode's text in scenemiss and in export file names: "permit", "period", "annual";
// and back (0 for any other text).
QString ModeText(int mode);
int ModeOfText(const QString& text);


// Replaces the rows of the scenario and mode text in scenemiss by one row per row of
// stkemiss, all or nothing. False with the database's text in *error.
bool TransferStackEmissions(sql::Connection& db, int scenario, const QString& modeText, QString* error);

// The export's lines: the header and one line per row of stkemiss in the table's order
// (species, CAS, emission point, type, formatted emission). False with the database's
// text in *error. With no rows, only the header.
bool StackEmissionLines(sql::Connection& db, QList<QStringList>* lines, QString* error);
// The same lines written to a CSV file row by row as they are read, without holding them
// (the command line's export). Replaces the file whole or not at all. False with the
// database's or the file's message in *error; *rows: the lines after the header.
bool WriteStackEmissionCsv(sql::Connection& db, const QString& path, qint64* rows, QString* error);

// "emiss_" + mode text + "_" + scenario text + ".csv" in the folder.
QString EmissionFileName(const QString& folder, const QString& modeText, const QString& scenarioText);

// The export with what it is beside it (other programs read the file above as it is): the
// lines PERIOD, SCENARIO and MODE with their values, then the export's header and rows with
// the source's name in front. Written beside the export as EmissionDetailFileName.
bool StackEmissionDetailLines(sql::Connection& db, const QString& periodEnd, int scenario, const QString& modeText,
                              QList<QStringList>* lines, QString* error);
// "emiss_" + mode text + "_" + scenario text + "_detail.csv" in the folder.
QString EmissionDetailFileName(const QString& folder, const QString& modeText, const QString& scenarioText);

}  // namespace qv
