#pragma once
// The batch: the emission rates of many streams for one period, each from the stored
// procedure of its version in force, composed with the batch variant, run and stored.
// A plain class, shared by the batch window and the command line; it shows nothing and
// reports progress, the rates stored and its one stopping message through its outcome
// and callbacks.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

#include "calc/composescript.h"
#include "calc/scriptrun.h"

namespace qv {

struct AppState;

namespace sql {
class Connection;
}

// The streams of the sources in a scenario (bit = 2^scenario number), ascending.
bool ScenarioStreams(sql::Connection& db, qlonglong scenarioBit, QList<qlonglong>* streams, QString* error);

// "Select All": which items stay ticked for the range texts From and To. An empty From is
// 1; an empty To is the number of items (not the highest stream number). The whole range
// (From 1, To = count) or an empty list ticks everything; otherwise items outside From..To
// are unticked. A range text that is not a whole number counts as empty.
QVector<bool> SelectAllRange(const QList<qlonglong>& items, const QString& from, const QString& to);

struct BatchSettings {
    QString periodEnd;  // YYYY-MM-DD; empty: no period is selected
    int month = 0;      // MON for every stream
    int interval = 0;   // written with each new rate
    ScriptHost host;
    static BatchSettings fromState(const AppState& state);
};

struct BatchOutcome {
    enum class End {
        Completed,    // every ticked stream was handled
        Stopped,      // a stream failed, or the run could not start; messages say why
        Cancelled,    // stopped on request between two streams
    };
    End end = End::Completed;
    bool closeWindow = false;  // no period selected: the window closes after the message
    int handled = 0;           // ticked items handled (skipped ones included)
    int calculated = 0;        // streams whose script ran to a result
    int stored = 0;            // rates written
    qlonglong failedStream = 0;
    QStringList messages;      // the stopping message(s), in order
    QString hostError;         // the script host's own error line, if any
    // The messages as one text, the host's line under them.
    QString text() const;
};

class BatchRun {
public:
    BatchRun(sql::Connection& db, const BatchSettings& settings);

    // Rates are written in transactions of this many streams; each is committed when it
    // is full, before any message, and at the end of the run.
    int commitEvery = 250;
    // After every handled item: items done, items in all.
    std::function<void(int done, int total)> onProgress;
    // Asked after every handled item: true stops the run there, keeping what is stored.
    std::function<bool()> cancelRequested;
    // A message that does not stop the run (a rate that could not be stored), shown while
    // the run goes on; what was calculated before it is committed first.
    std::function<void(const QString& text)> onMessage;

    BatchOutcome run(const QList<qlonglong>& streams);

    // The script lines of the last stream composed, for display after the run.
    const QStringList& scriptLines() const { return lines_; }

private:
    sql::Connection& db_;
    BatchSettings settings_;
    QStringList lines_;
};

}  // namespace qv
