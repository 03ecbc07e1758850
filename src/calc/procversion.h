#pragma once
// Procedure versions: which version of a stream's procedure is in force for a period, and
// how an edit is stored (a new version from the selected month on, or the month's own
// version updated). Used by the Streams and Contaminants pages, the batch, the procedure
// library and the command line.

#include <QString>

#include "calc/composescript.h"

namespace qv {

namespace sql {
class Connection;
}

struct VersionInForce {
    qlonglong id = 0;   // 0: no version starts on or before the period end
    QString startDate;
    QString specno;
    QString proced;
    QString emethod;
    QString dquality;
};

// The version with the latest start on or before the period end. False with the database's
// text in *error when the query fails; a stream without such a version gives id 0.
bool ReadVersionInForce(sql::Connection& db, qlonglong detrecord, const QString& periodEnd, VersionInForce* v,
                        QString* error);

// "YYYY-MM-01": where a version made in the selected month starts.
QString VersionStartOfMonth(const QString& year, const QString& month);

struct SaveProcedureRequest {
    qlonglong detrecord = 0;
    QString text;        // the editor's text, lines joined with CR LF
    QString loadedText;  // the text of the version in force when it was loaded
    QString specno;      // the stream's profile code, for a new version
    QString emethod;
    QString dquality;
    QString year;        // the selected period
    QString month;
    int interval = 0;
};

// Whether a procedure text differs from the stored one as saving sees it (line ends, the
// last line end and surrounding blanks do not count).
bool ProcedureTextChanged(const QString& text, const QString& loaded);

// Saves the procedure text. Refused with its message when the text is empty or unchanged,
// method or quality are missing, or no line sets EMRATE. When the stream's latest version
// starts in the selected month its text is replaced; otherwise a new version starting in
// that month is made with the text. All or nothing. On success the message is "Procedure
// has been saved".
CalcOutcome SaveProcedure(sql::Connection& db, const SaveProcedureRequest& request);

struct ProfileChange {
    qlonglong detrecord = 0;
    QString specno;      // the new profile code
    QString startdate;   // the selected month's version start
    int interval = 0;
    // for a new version of the month: what the page shows
    QString emethod;
    QString dquality;
    QString proced;
};

// Puts a profile on the stream from the selected month on: the month's version gets the
// code, or a new version of the month is made with the text, method and quality in view.
CalcOutcome SetVersionProfile(sql::Connection& db, const ProfileChange& change);

// The method of estimation and the data quality of the version that starts on startdate.
CalcOutcome SetVersionMethod(sql::Connection& db, qlonglong detrecord, const QString& startdate,
                             const QString& emethod);
CalcOutcome SetVersionQuality(sql::Connection& db, qlonglong detrecord, const QString& startdate,
                              const QString& dquality);

}  // namespace qv
