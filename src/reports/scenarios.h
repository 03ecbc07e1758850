#pragma once
// Scenarios: named selections of sources. Membership is one bit per scenario number n
// (value 2^n) in each source's prsource.scenarios, read and computed as a signed 32-bit
// integer, so numbers 0 to 30 are usable. The rules of the "Scenario Settings" window:
// the source list, saving a definition with its export file, deleting a scenario.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include "calc/composescript.h"

namespace qv {

namespace sql {
class Connection;
}

struct ScenarioSource {
    QString department, operation, process, source;
    qlonglong srecord = 0;
    qint32 scenarios = 0;  // an empty value belongs to no scenario
};

// Scenario number n's bit; n must lie in 0..30.
inline qint32 ScenarioBit(int n) { return qint32(1) << n; }
inline bool IsScenarioMember(qint32 value, int n) { return (value & ScenarioBit(n)) == ScenarioBit(n); }
// "1" or "0", as the grid shows membership.
inline QString MembershipText(qint32 value, int n) {
    return IsScenarioMember(value, n) ? QStringLiteral("1") : QStringLiteral("0");
}

// Every source that belongs to a process, in department, operation, process, source order.
bool ReadScenarioSources(sql::Connection& db, QVector<ScenarioSource>* sources, QString* error);

// The grid's texts: the header row, then one row per source with INCLUDED "1"/"0" for n.
QList<QStringList> ScenarioGrid(const QVector<ScenarioSource>& sources, int n);

// Empty when text is a usable scenario number (a whole number from 0 to 30) or empty
// (the table's own constraint refuses that); otherwise the message that refuses it.
QString CheckScenarioNumber(const QVariant& value);

// The export file of the scenario box's text: runFolder + "/scenario_" + text + ".dat".
QString ScenarioExportPath(const QString& runFolder, const QString& scenarioText);

// "Save Definition" for scenario n: every source whose INCLUDED cell (grid row i + 1, the
// header being row 0) differs as text from its membership now flips its membership, all
// in one transaction; then the grid is written to the export file. Rows of the source
// list beyond the grid's rows are left alone. The messages say what happened, in order.
CalcOutcome SaveScenarioDefinition(sql::Connection& db, int n, const QList<QStringList>& grid,
                                   const QString& exportPath);

// Deletes scenario n: its bit is cleared in every source and its row removed, in one
// transaction; the rows of scenemiss that name it stay, so reference checks are off for
// the delete alone and on again right after it.
CalcOutcome DeleteScenario(sql::Connection& db, int n);

}  // namespace qv
