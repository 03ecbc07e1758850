#pragma once
// Runs the dispersion model, built from its public release, on source records a test
// gives, so that a test can prove the model itself reads what the program writes.

#include <QMap>
#include <QString>
#include <QStringList>

namespace qvtest {

struct AermodResult {
    bool ran = false;      // the process started and ended
    bool success = false;  // "AERMOD Finishes Successfully" and no error (E) message
    QString errors;        // the model's error/warning message lines (from ERRORFIL; from the
                           // output file when the model stopped before opening that), for
                           // test output
    QMap<QString, double> highest1hr;  // per source group ID: the highest 1-hour concentration
                                       // over all receptors (from a PLOTFILE per group)
};

// Runs the model in `dir` (created when missing) on a complete control file made of a
// fixed CO, RE, ME and OU pathway written around the given SO pathway text. soText is
// either complete SO records including "SO STARTING" ... "SO FINISHED", or
// (includeForm=true) records without those two lines, which the control file then
// references through "SO STARTING / SO INCLUDED <file> / SO FINISHED" (the file written
// into dir). groups: the source group IDs whose PLOTFILE to write ("ALL" is always added).
// The meteorology is 48 hours, 31 January and 1 February 2024, stable at night and
// convective by day, with the wind turning through every direction each day.
AermodResult RunAermod(const QString& dir, const QString& soText, bool includeForm,
                       const QStringList& groups = {"ALL"});

// One record in the model's fixed layout: pathway in columns 1-2, keyword in 4-11,
// parameters from column 13.
QString AermodRecord(const QString& pathway, const QString& keyword, const QString& params);

// The model executable the harness runs.
QString AermodExecutable();

}  // namespace qvtest
