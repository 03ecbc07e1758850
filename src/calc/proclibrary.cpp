/*
 * Keeps the library of named procedures in table procedures: adding a name, saving its text by
 * update or insert, and the texts to show. Each step returns its messages as a CalcOutcome instead
 * of showing them.
 */
#include "calc/proclibrary.h"

#include "platform/sql/connection.h"

namespace qv {

// Trims blanks off the first line only, keeping a CR before its LF and the rest untouched; text
// without LF is trimmed whole. Example: "  a \r\nb " gives "a\r\nb ".
QString TrimFirstLine(const QString& text) {
    const int nl = text.indexOf('\n');
    if (nl < 0) return text.trimmed();
    QString first = text.left(nl);
    const bool cr = first.endsWith('\r');
    if (cr) first.chop(1);
    return first.trimmed() + (cr ? QStringLiteral("\r") : QString()) + text.mid(nl);
}

CalcOutcome AddLibraryProcedure(sql::Connection& db, const QString& name) {
    if (!db.exec(QStringLiteral("insert into procedures (procname) values (?)"), {name}))
        return CalcOutcome::failure({db.lastError()});
    return {};
}

CalcOutcome SaveLibraryProcedure(sql::Connection& db, const QString& name, const QString& text) {
    if (name.isEmpty()) return CalcOutcome::failure({QStringLiteral("Need the procedure name to save")});
    const CalcOutcome notSaved = CalcOutcome::failure({QStringLiteral("Error sacvincg the new procedure")});
    sql::Rows r;
    if (!db.query(QStringLiteral("select count(*) from procedures where procname = ?"), {name}, r))
        return CalcOutcome::failure({db.lastError()});
    // count(*) returns exactly one row, so the first cell is always there.
    const bool exists = r.rows[0][0].toLongLong() > 0;
    // A name already stored is updated even with an empty text.
    if (exists) {
        if (!db.exec(QStringLiteral("update procedures set proced = ? where procname = ?"), {text, name}))
            return CalcOutcome::failure({db.lastError()});
    } else {
        if (text.isEmpty()) return notSaved;  // a new name without a text adds nothing
        if (!db.exec(QStringLiteral("insert into procedures (procname, proced) values (?, ?)"), {name, text}))
            return CalcOutcome::failure({db.lastError()});
    }
    // Success is judged by reading the text back: an empty stored text reports not saved, even
    // after a successful update.
    const QString stored =
        db.scalar(QStringLiteral("select proced from procedures where procname = ?"), {name}).toString();
    if (stored.isEmpty()) return notSaved;
    return {true, {QStringLiteral("Procedure has been saved")}};
}

QString TransferOverwriteQuestion() {
    return QStringLiteral("This will overwrite the current contents of the procedure. Do you want to continue?");
}

}  // namespace qv
