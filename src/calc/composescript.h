#pragma once
// A stream's procedure made into the complete script str_scr.vbs: the month and the
// production supplied as script variables, every Retrieve call replaced by its value from
// table vars, the program's "*" comments turned into script comments, and a tail that
// writes EMRATE to str_scr.dat. The file is the whole contract with the script host, so
// its layout is fixed: see ComposeScript.
//
// Nothing here shows a message: every step returns the texts to show, in order.

#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

namespace qv {

namespace sql {
class Connection;
class Statement;
}

// Who runs the composition: the plant window's "Run" (one stream, the editor's text) or
// the batch window (the stored text of the version in force). They differ in triggers,
// trimming, the Activity source and their messages.
enum class RunVariant { SingleStream, Batch };

// Success, and the messages to show in the order given.
struct CalcOutcome {
    bool ok = true;
    QStringList messages;
    static CalcOutcome failure(QStringList messages) { return {false, std::move(messages)}; }
};

// A Retrieve('group','name','column') call in a procedure line: where it stands and its
// three arguments. A call whose arguments are not three quoted texts (a quote inside one,
// a missing argument) is not well formed and runs to the end of the line.
struct RetrieveSite {
    qsizetype start = 0, length = 0;
    QString group, name, column;
    bool wellFormed = true;
};
// The Retrieve calls of a line, in order (blanks after the commas allowed; the name in
// any letter case).
QList<RetrieveSite> FindRetrieveCalls(const QString& line);

// The procedure reads Activity (the trigger the composition supplies it for).
bool UsesActivity(const QStringList& procedure);

// The two files of the host contract, in the run folder.
QString ScriptFilePath(const QString& runFolder);  // runFolder + "/str_scr.vbs"
QString ResultFilePath(const QString& runFolder);  // runFolder + "/str_scr.dat"

// Numbers in scripts, result files and the rate fields use a decimal point whatever the
// desktop locale. ParseDecimal takes blanks around the text and an exponent (1E-05); it
// refuses group separators, infinities and NaN.
bool ParseDecimal(const QString& text, double* value);
// The shortest general form with up to 15 significant digits: 0.25, 1000, 1E-05.
QString ScriptNumber(double value);

// A procedure text split into its lines (CR LF, LF or CR); a final line end adds no line.
QStringList ProcedureLines(const QString& text);

struct ComposeRequest {
    RunVariant variant = RunVariant::SingleStream;
    QStringList procedure;      // single stream: the editor's lines; batch: the stored text's
    int month = 0;              // the selected month, 1..12; 0 when none is selected
    // Single stream: the text of "Current Period" "Rate" (ed_curprod), and the permitted
    // "Rate" (ed_perprod) used when the first is empty. Batch: activity is the source's
    // stored production for the period (StreamProduction), possibly empty.
    QString activity;
    QString permittedActivity;
    qlonglong stream = 0;       // batch: the stream number its messages name
};

// Fills scriptLines with the composed script and writes it to the run folder's
// str_scr.vbs, replacing the file. On failure the file is not written; scriptLines are
// emptied when no EMRATE line was found and otherwise keep what was processed.
CalcOutcome ComposeScript(sql::Connection& db, const QString& runFolder, const ComposeRequest& request,
                          QStringList& scriptLines);

// The composition for many streams (the batch): its statements are prepared once and
// kept for every stream it composes. compose() makes the same lines as ComposeScript,
// tail included, but writes no file: the caller writes it, or hands the lines to the
// built-in interpreter, which needs no file.
class VarsLookup;
class ScriptComposer {
public:
    explicit ScriptComposer(sql::Connection& db);
    ~ScriptComposer();
    ScriptComposer(const ScriptComposer&) = delete;
    ScriptComposer& operator=(const ScriptComposer&) = delete;
    CalcOutcome compose(const QString& runFolder, const ComposeRequest& request, QStringList& scriptLines);

private:
    sql::Connection& db_;
    std::unique_ptr<VarsLookup> vars_;
};

// Writes the composed lines to the run folder's str_scr.vbs (CR LF after each line, the
// system's 8-bit encoding), replacing the file; a partial file is removed.
bool WriteScriptFile(const QString& runFolder, const QStringList& scriptLines, QString* error);
// The text of the composed lines as the script file holds it.
QByteArray ScriptFileBytes(const QStringList& scriptLines);

// The batch's Activity value: the stored production of stream d's source for the period,
// as a script number; empty when the source has no production row for it. False with
// *error set when the query fails or the stored value is not a number.
bool StreamProduction(sql::Connection& db, qlonglong stream, const QString& periodEnd, QString* value,
                      QString* error);

// The same for many streams, its query prepared once.
class ProductionLookup {
public:
    explicit ProductionLookup(sql::Connection& db);
    ~ProductionLookup();
    ProductionLookup(const ProductionLookup&) = delete;
    ProductionLookup& operator=(const ProductionLookup&) = delete;
    bool read(qlonglong stream, const QString& periodEnd, QString* value, QString* error);

private:
    sql::Connection& db_;
    std::unique_ptr<sql::Statement> st_;
};

}  // namespace qv
