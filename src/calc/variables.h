#pragma once
// The variables that procedures read with Retrieve (table vars): adding one, the call that
// "Transfer to Procedure" writes for it, and which streams call it in their version in force.
// Nothing here shows a message: outcomes carry the texts to show.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "calc/composescript.h"

namespace qv {

namespace sql {
class Connection;
}

// The value column a transfer names: "CONST" when the constant is filled, else "ANNUAL" when
// the annual value is, else "MON" (the selected month's value).
QString RetrieveColumn(const QVariant& constValue, const QVariant& annualValue);
// "EF = Retrieve('group','name','COLUMN')": the line the transfer appends.
QString RetrieveCall(const QString& group, const QString& name, const QString& column);
// What the transfer says afterwards.
QString RetrieveTransferMessage();

// The distinct groups, in order, for the "Process Group" list.
bool VariableGroups(sql::Connection& db, QStringList* groups, QString* error);

// Adds a variable without values. Refused with its message when the name or the group is
// empty or the name is taken in that group (the same name in another group is fine).
// On success the message is "Variable Name has been added".
CalcOutcome AddVariable(sql::Connection& db, const QString& group, const QString& name);

// The streams whose procedure version in force at periodEnd calls the variable as the
// composition reads the call (FindRetrieveCalls; group and name as stored, with case), in
// stream order. One query over every stream's version in force.
bool StreamsUsingVariable(sql::Connection& db, const QString& group, const QString& name, const QString& periodEnd,
                          QList<qlonglong>* streams, QString* error);

// "12, 15, 40": every number up to ten of them; beyond that the first ten followed by
// ", ... (35 streams)".
QString StreamList(const QList<qlonglong>& streams);

// The questions asked before deleting or renaming a variable that streams use.
QString DeleteInUseQuestion(const QList<qlonglong>& streams);
QString RenameInUseQuestion(const QString& group, const QString& name, const QList<qlonglong>& streams);

}  // namespace qv
