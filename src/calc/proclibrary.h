#pragma once
// The procedure library (table procedures): named procedure texts that are copied into a
// stream's editor as a starting point. A copy is not linked to the library.

#include <QString>

#include "calc/composescript.h"

namespace qv {

namespace sql {
class Connection;
}

// A stored text as an editor shows it: blanks at both ends of the first line go, the rest
// stays as stored.
QString TrimFirstLine(const QString& text);

// Adds an empty procedure under name; the database's text when it fails (an existing name).
CalcOutcome AddLibraryProcedure(sql::Connection& db, const QString& name);

// Stores text (lines joined with CR LF) under name. A name that is not in the library is
// added with the text, never written into another procedure's row. An empty text is stored
// for an existing name, and reported as a failure either way ("Error sacvincg the new
// procedure"); on success the message is "Procedure has been saved".
CalcOutcome SaveLibraryProcedure(sql::Connection& db, const QString& name, const QString& text);

// The question before a transfer replaces what a stream's editor holds.
QString TransferOverwriteQuestion();

}  // namespace qv
