/*
 * Builds the Retrieve line and messages for moving a variable into a procedure, reads and adds
 * rows of the vars table, and finds the streams whose procedure version in force calls a given
 * variable. StreamsUsingVariable narrows candidates in SQL by substring, then confirms each one
 * with FindRetrieveCalls. StreamList formats the result for the two in-use questions.
 */
#include "calc/variables.h"

#include <algorithm>

#include "calc/composescript.h"
#include "platform/sql/connection.h"

namespace qv {

namespace {
// Invalid, null and empty-text values all count as unfilled, so an empty-string constant falls
// through to the annual check.
bool filled(const QVariant& v) { return v.isValid() && !v.isNull() && !v.toString().isEmpty(); }
constexpr int kListedStreams = 10;
}  // namespace

// For example, an empty constant with an annual of 12.5 gives "ANNUAL"; both empty gives "MON".
QString RetrieveColumn(const QVariant& constValue, const QVariant& annualValue) {
    if (filled(constValue)) return QStringLiteral("CONST");
    if (filled(annualValue)) return QStringLiteral("ANNUAL");
    return QStringLiteral("MON");
}

// For example, ("Boiler","NOx","MON") gives EF = Retrieve('Boiler','NOx','MON').
QString RetrieveCall(const QString& group, const QString& name, const QString& column) {
    return QStringLiteral("EF = Retrieve('") + group + QStringLiteral("','") + name + QStringLiteral("','") + column +
           QStringLiteral("')");
}

// A tab and a newline sit between the two sentences.
QString RetrieveTransferMessage() {
    return QStringLiteral("Variable retrieve statement transferred to end of procedure definition file. ") + u'\t' +
           u'\n' + QStringLiteral("Edit the procedure to change the location in the file and the variable assignment name.");
}

bool VariableGroups(sql::Connection& db, QStringList* groups, QString* error) {
    // Cleared first, so a failed query leaves the list empty.
    groups->clear();
    sql::Rows r;
    if (!db.query(QStringLiteral("select distinct process from vars order by process"), {}, r)) {
        if (error) *error = db.lastError();
        return false;
    }
    for (const sql::Row& row : r.rows) *groups << row[0].toString();
    return true;
}

CalcOutcome AddVariable(sql::Connection& db, const QString& group, const QString& name) {
    // The name is checked before the group, so when both are empty only the name message comes
    // back.
    if (name.isEmpty()) return CalcOutcome::failure({QStringLiteral("Select or enter a variable name")});
    if (group.isEmpty()) return CalcOutcome::failure({QStringLiteral("Select or enter a process group name")});
    sql::Rows r;
    if (!db.query(QStringLiteral("select count(name) as cnt from vars where process = ? and name = ?"), {group, name}, r))
        return CalcOutcome::failure({db.lastError()});
    // The same name in another group is not counted, so it can be added there.
    if (r.value(0, "cnt").toLongLong() > 0)
        return CalcOutcome::failure({QStringLiteral("This name is already in use in the '") + group +
                                     QStringLiteral("' group")});
    if (!db.exec(QStringLiteral("insert into vars (process,name) values (?, ?)"), {group, name}))
        return CalcOutcome::failure({db.lastError()});
    return {true, {QStringLiteral("Variable Name has been added")}};
}

bool StreamsUsingVariable(sql::Connection& db, const QString& group, const QString& name, const QString& periodEnd,
                          QList<qlonglong>* streams, QString* error) {
    streams->clear();
    // The version in force is the row of the greatest start on or before the period end;
    // SQLite takes the bare proced from the row that holds the max.
    // The name as text narrows the versions to read; the calls themselves decide, written as
    // the composition reads them (blanks after the commas, any letter case of Retrieve).
    static const QString kSql = QStringLiteral(
        "select detrecord, proced from (select detrecord, max(startdate) as startdate, proced from prochist "
        "where startdate <= ? and detrecord in (select detrecord from premiss) group by detrecord) "
        "where instr(proced, ?) > 0 order by detrecord");
    sql::Rows r;
    // instr is a plain substring test: a name "NO" also admits procedures that only mention "NOx";
    // the call check below drops those.
    if (!db.query(kSql, {periodEnd, name}, r)) {
        if (error) *error = db.lastError();
        return false;
    }
    for (const sql::Row& row : r.rows) {
        const QStringList lines = ProcedureLines(row[1].toString());
        const bool uses = std::any_of(lines.cbegin(), lines.cend(), [&](const QString& line) {
            const QList<RetrieveSite> calls = FindRetrieveCalls(line);
            return std::any_of(calls.cbegin(), calls.cend(), [&](const RetrieveSite& c) {
                // A call counts only when it is well formed and its group and name match exactly,
                // case included.
                return c.wellFormed && c.group == group && c.name == name;
            });
        });
        if (uses) *streams << row[0].toLongLong();
    }
    return true;
}

QString StreamList(const QList<qlonglong>& streams) {
    QStringList shown;
    // For example, 12 streams show the first ten numbers, then ", ... (12 streams)"; 10 or fewer
    // show all with no count.
    for (int i = 0; i < streams.size() && i < kListedStreams; ++i) shown << QString::number(streams[i]);
    QString text = shown.join(QStringLiteral(", "));
    if (streams.size() > kListedStreams)
        text += QStringLiteral(", ... (%1 streams)").arg(streams.size());
    return text;
}

QString DeleteInUseQuestion(const QList<qlonglong>& streams) {
    return QStringLiteral("The variable is in use for the following streams: ") + StreamList(streams) +
           QStringLiteral(" \nDo You still want to delete the variable?");
}

QString RenameInUseQuestion(const QString& group, const QString& name, const QList<qlonglong>& streams) {
    return QStringLiteral("The variable '%1','%2' is used by streams ").arg(group, name) + StreamList(streams) +
           QStringLiteral("; their Retrieve calls will fail until they are edited. Rename anyway?");
}

}  // namespace qv
