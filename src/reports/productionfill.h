#pragma once
// Copying a period's production to another period, for all sources or for one: how a new
// reporting period is prepared. Plain rules; the dialog Tprdfrm asks and shows.

#include <QString>

namespace qv::sql {
class Connection;
}

namespace qv {

// The period after the selected one: month + interval, carried into the next year.
void ProposedTargetPeriod(int year, int month, int interval, int* toYear, int* toMonth);

struct ProductionCopy {
    QString fromYear, fromMonth, toYear, toMonth;  // as typed
    QString source;          // empty: all sources; otherwise the source number as typed
    bool allSources = true;
    int selectedYear = 0;    // the main window's selected period
    int selectedMonth = 0;
};

struct CopyCheck {
    enum Step { Refused, Ignored, AskReplace, Ready };
    Step step = Refused;
    QString message;  // a refusal, or the replace question
    QString from, to; // the period end dates
    qlonglong srecord = 0;
};

// Checks a copy before anything is written: the boxes, the source number (a text that is
// not a number is ignored, as the dialog does), a source period after the selection that
// has no data, and whether the target period has rows (then the replace question is due).
CopyCheck CheckProductionCopy(sql::Connection& db, const ProductionCopy& copy);

// Copies the rows of the source period to the target, the target's rows (of the source, or
// all) deleted first; one transaction. False with the database's text.
bool CopyProduction(sql::Connection& db, const CopyCheck& check, bool allSources, QString* error);

}  // namespace qv
