#pragma once
// The unoptimised statements of the snapshot, the aggregation and the period table, as
// plain SQL texts with every value spelled out: what tests and benchmarks compare the
// program's builds with, figure by figure.

#include <QString>
#include <QStringList>

namespace qv::literal {

// The snapshot's seven steps for a period end.
QStringList SnapshotSteps(const QString& periodEnd);

// A mode's statements (stkemiss, CHEMTOT, SRCDET). realArithmetic computes in floating
// point whatever the stored types, as the program's build does.
QStringList StackEmissionStatements(int mode, int scenario, const QString& periodEnd, bool realArithmetic);

// The month-by-month statements of stkemissm for a year.
QStringList PeriodStatements(int year, int scenario);

}  // namespace qv::literal
