#include "calc/composescript.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QStringEncoder>

#include <cmath>
#include <memory>

#include "platform/sql/connection.h"

namespace qv {

namespace {

const QString kMiss = QStringLiteral("MISS");
const QString kRetrievePrefix = QStringLiteral("Error retrieving value specified ");

// Blanks and control characters off both ends, as the procedure editor's trim does.
QString trimLow(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= u' ') ++b;
    while (e > b && s.at(e - 1).unicode() <= u' ') --e;
    return s.mid(b, e - b);
}

bool anyLineContains(const QStringList& lines, const QString& text) {
    for (const QString& l : lines)
        if (l.contains(text, Qt::CaseSensitive)) return true;
    return false;
}

// The value columns a Retrieve call may read. SQL is only ever built from these constants.
const QStringList& valueColumns() {
    static const QStringList cols = {"CONST", "ANNUAL", "MON1", "MON2",  "MON3",  "MON4", "MON5",
                                     "MON6",  "MON7",   "MON8", "MON9", "MON10", "MON11", "MON12"};
    return cols;
}

}  // namespace

// Reads one variable's value columns. A composition prepares the statement once for all
// of its Retrieve calls; the column is picked here, so no text of the call reaches SQL.
class VarsLookup {
public:
    explicit VarsLookup(sql::Connection& db) : db_(db) {}
    // The value of column index col (in valueColumns()); null when there is no row.
    bool read(const QString& group, const QString& name, int col, QVariant* value, QString* error) {
        if (!st_) {
            const QString sql = QStringLiteral("select ") + valueColumns().join(u',') +
                                QStringLiteral(" from VARS where PROCESS = ? and NAME = ?");
            st_ = std::make_unique<sql::Statement>(db_, sql);
        }
        st_->reset();
        st_->bindAll({group, name});
        *value = st_->next() ? st_->value(col) : QVariant();
        const bool ok = st_->ok();
        if (!ok) *error = st_->error();
        st_->reset();  // ends the read before anything writes
        if (!ok) st_.reset();
        return ok;
    }

private:
    sql::Connection& db_;
    std::unique_ptr<sql::Statement> st_;
};

namespace {

// A double-quote inside a VBScript string literal is written twice.
QString scriptString(const QString& s) { return QString(s).replace(u'"', QStringLiteral("\"\"")); }

QStringList tailLines(const QString& runFolder) {
    return {QStringLiteral("Dim fso, MyFile"), QStringLiteral("Set fso = CreateObject(\"Scripting.FileSystemObject\")"),
            QStringLiteral("Set MyFile = fso.CreateTextFile(\"") + scriptString(ResultFilePath(runFolder)) +
                QStringLiteral("\", True)"),
            QStringLiteral("MyFile.WriteLine(EMRATE)"), QStringLiteral("MyFile.Close")};
}

// The script file: one line per entry, CR LF after each, the system's 8-bit encoding.
bool writeScript(const QString& path, const QStringList& lines, QString* error) {
    const QByteArray bytes = ScriptFileBytes(lines);
    // The old script goes first (so no older script is left if this one cannot be written),
    // and a new file is cheaper than a truncated one: the file system flushes a file that
    // is truncated and rewritten when it is closed, which would cost milliseconds per run.
    QFile::remove(path);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = QStringLiteral("Could not write the script file %1: %2").arg(path, f.errorString());
        return false;
    }
    const bool ok = f.write(bytes) == bytes.size() && f.flush();
    if (!ok) {
        *error = QStringLiteral("Could not write the script file %1: %2").arg(path, f.errorString());
        f.remove();  // a partial script must not run
    }
    return ok;
}

// The Activity value of a single-stream run: the period's production, else the permitted
// rate, as a script number.
bool singleStreamActivity(const ComposeRequest& r, QString* value, QString* message) {
    const bool current = !r.activity.isEmpty();
    const QString text = current ? r.activity : r.permittedActivity;
    double v = 0;
    if (!ParseDecimal(text, &v)) {
        *message = QStringLiteral("Activity cannot be set: the %1 Rate '%2' is not a number")
                       .arg(current ? QStringLiteral("Current Period") : QStringLiteral("Permitted"), text);
        return false;
    }
    *value = ScriptNumber(v);
    return true;
}

// The value of one call, as a script number; kMiss when there is none (no row, a null or
// empty value) or the call cannot be looked up (*error says why).
QString retrieveValue(VarsLookup& vars, const RetrieveSite& call, int month, QString* error) {
    auto fail = [&](const QString& reason) {
        if (error) *error = kRetrievePrefix + reason;
        return kMiss;
    };
    QString column = call.column;
    if (column.compare(QLatin1String("MON"), Qt::CaseInsensitive) == 0) {
        if (month < 1 || month > 12) return fail(QStringLiteral("for the column MON: no month is selected"));
        column = QStringLiteral("MON") + QString::number(month);
    }
    int col = -1;
    for (int i = 0; i < valueColumns().size(); ++i)
        if (column.compare(valueColumns()[i], Qt::CaseInsensitive) == 0) col = i;
    if (col < 0)
        return fail(QStringLiteral("no such column: %1 (a Retrieve reads CONST, ANNUAL, MON or MON1 to MON12)")
                        .arg(column));
    const QString& sqlColumn = valueColumns()[col];

    QVariant v;
    QString dbError;
    if (!vars.read(call.group, call.name, col, &v, &dbError)) return fail(dbError);
    if (v.isNull()) return kMiss;
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong) return ScriptNumber(v.toDouble());
    // A text typed into a value column: pasted only when it is a number.
    const QString text = v.toString();
    double d = 0;
    if (text.trimmed().isEmpty()) return kMiss;
    if (!ParseDecimal(text, &d))
        return fail(QStringLiteral("%1 of %2/%3 is not a number: '%4'").arg(sqlColumn, call.group, call.name, text));
    return ScriptNumber(d);
}

// The line with each Retrieve call replaced by its value and the rest kept as written;
// kMiss (with *error) when a call is not well formed or has no value.
QString expandRetrieve(VarsLookup& vars, const QString& line, int month, QString* error) {
    if (error) error->clear();
    const QList<RetrieveSite> calls = FindRetrieveCalls(line);
    QString out = line;
    // From the last call back, so that the positions of the earlier ones stay valid.
    for (qsizetype i = calls.size() - 1; i >= 0; --i) {
        const RetrieveSite& call = calls[i];
        if (!call.wellFormed) {
            if (error)
                *error = kRetrievePrefix +
                         QStringLiteral("the call is not written Retrieve('group','name','column'): ") +
                         line.mid(call.start);
            return kMiss;
        }
        const QString value = retrieveValue(vars, call, month, error);
        if (value == kMiss) return kMiss;
        out.replace(call.start, call.length, value);
    }
    return out;
}

}  // namespace

bool UsesActivity(const QStringList& procedure) { return anyLineContains(procedure, QStringLiteral("Activity")); }

QList<RetrieveSite> FindRetrieveCalls(const QString& line) {
    // The name Retrieve (any case) before an opening bracket, then three quoted texts
    // without quotes in them, blanks allowed around them.
    static const QRegularExpression start(QStringLiteral("\\bretrieve\\s*\\("),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression args(
        QStringLiteral("\\G\\s*'([^']*)'\\s*,\\s*'([^']*)'\\s*,\\s*'([^']*)'\\s*\\)"));
    QList<RetrieveSite> calls;
    qsizetype from = 0;
    for (;;) {
        const QRegularExpressionMatch m = start.match(line, from);
        if (!m.hasMatch()) break;
        RetrieveSite call;
        call.start = m.capturedStart();
        const QRegularExpressionMatch a = args.match(line, m.capturedEnd(), QRegularExpression::NormalMatch,
                                                     QRegularExpression::AnchorAtOffsetMatchOption);
        if (!a.hasMatch()) {
            call.wellFormed = false;
            call.length = line.size() - call.start;
            calls << call;
            break;  // where the call ends is not known
        }
        call.length = a.capturedEnd() - call.start;
        call.group = a.captured(1);
        call.name = a.captured(2);
        call.column = a.captured(3);
        calls << call;
        from = a.capturedEnd();
    }
    return calls;
}

QString ScriptFilePath(const QString& runFolder) { return runFolder + QStringLiteral("/str_scr.vbs"); }
QString ResultFilePath(const QString& runFolder) { return runFolder + QStringLiteral("/str_scr.dat"); }

bool ParseDecimal(const QString& text, double* value) {
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = c.toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

QString ScriptNumber(double value) {
    if (value == 0) return QStringLiteral("0");  // no "-0"
    return QString::number(value, 'G', 15);
}

QStringList ProcedureLines(const QString& text) {
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    if (t.isEmpty()) return {};
    if (t.endsWith(u'\n')) t.chop(1);
    return t.split(u'\n');
}

bool StreamProduction(sql::Connection& db, qlonglong stream, const QString& periodEnd, QString* value,
                      QString* error) {
    ProductionLookup lookup(db);
    return lookup.read(stream, periodEnd, value, error);
}

ProductionLookup::ProductionLookup(sql::Connection& db) : db_(db) {}
ProductionLookup::~ProductionLookup() = default;

bool ProductionLookup::read(qlonglong stream, const QString& periodEnd, QString* value, QString* error) {
    value->clear();
    if (!st_)
        st_ = std::make_unique<sql::Statement>(db_, QStringLiteral("select production from prsrchist where srecord in "
                                                                   "(select srecord from premiss where detrecord = ?) "
                                                                   "and period = ?"));
    st_->reset();
    st_->bindAll({stream, periodEnd});
    const bool have = st_->next();
    const QVariant v = have ? st_->value(0) : QVariant();
    const bool ok = st_->ok();
    if (!ok) *error = st_->error();
    st_->reset();
    if (!ok) {
        st_.reset();  // prepared afresh next time
        return false;
    }
    if (!have || v.isNull()) return true;
    double d = 0;
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong) {
        d = v.toDouble();
    } else if (v.toString().trimmed().isEmpty()) {
        return true;
    } else if (!ParseDecimal(v.toString(), &d)) {
        *error = QStringLiteral("the production '%1' is not a number").arg(v.toString());
        return false;
    }
    *value = ScriptNumber(d);
    return true;
}

QByteArray ScriptFileBytes(const QStringList& lines) {
    QString text;
    for (const QString& l : lines) text += l + QStringLiteral("\r\n");
    QStringEncoder enc(QStringConverter::System);
    return enc.encode(text);
}

bool WriteScriptFile(const QString& runFolder, const QStringList& scriptLines, QString* error) {
    return writeScript(ScriptFilePath(runFolder), scriptLines, error);
}

ScriptComposer::ScriptComposer(sql::Connection& db) : db_(db), vars_(std::make_unique<VarsLookup>(db)) {}
ScriptComposer::~ScriptComposer() = default;

CalcOutcome ComposeScript(sql::Connection& db, const QString& runFolder, const ComposeRequest& request,
                          QStringList& scriptLines) {
    ScriptComposer composer(db);
    const CalcOutcome out = composer.compose(runFolder, request, scriptLines);
    if (!out.ok) return out;
    QString error;
    if (!writeScript(ScriptFilePath(runFolder), scriptLines, &error)) return CalcOutcome::failure({error});
    return out;
}

CalcOutcome ScriptComposer::compose(const QString& runFolder, const ComposeRequest& request,
                                    QStringList& scriptLines) {
    const bool batch = request.variant == RunVariant::Batch;
    const QString d = QString::number(request.stream);
    const QString noScript = QStringLiteral("No Script Available");

    scriptLines = request.procedure;
    if (!batch && scriptLines.isEmpty()) return CalcOutcome::failure({noScript});
    if (batch)
        for (QString& l : scriptLines) l = trimLow(l);

    // The supplied values go after the first line: MON first, then Activity in front of it.
    const QString monTrigger = batch ? QStringLiteral("select case MON") : QStringLiteral("'MON'");
    const qsizetype second = qMin<qsizetype>(1, scriptLines.size());
    if (anyLineContains(scriptLines, monTrigger)) {
        if (request.month < 1 || request.month > 12)
            return CalcOutcome::failure({QStringLiteral("MON cannot be set: no month is selected")});
        scriptLines.insert(second, QStringLiteral("MON = ") + QString::number(request.month));
    }
    if (UsesActivity(scriptLines)) {
        QString value = request.activity;
        if (!batch) {
            QString message;
            if (!singleStreamActivity(request, &value, &message)) return CalcOutcome::failure({message});
        }
        scriptLines.insert(second, QStringLiteral("Activity = ") + value);
    }

    // Comments and the EMRATE line.
    bool haveEmrate = false;
    for (QString& l : scriptLines) {
        const QString t = trimLow(l);
        if (t.startsWith(u'*')) {
            l.prepend(u'\'');
        } else if (t.left(6).toUpper() == QLatin1String("EMRATE")) {
            l = QStringLiteral("EMRATE") + t.mid(6);
            haveEmrate = true;
        }
    }

    // Retrieve calls.
    VarsLookup& vars = *vars_;
    for (QString& l : scriptLines) {
        if (l.startsWith(u'*') || l.startsWith(u'\'')) continue;
        if (FindRetrieveCalls(l).isEmpty()) continue;
        QString error;
        const QString expanded = expandRetrieve(vars, l, request.month, &error);
        if (expanded == kMiss || expanded.isEmpty()) {
            QStringList messages;
            if (!error.isEmpty()) messages << error;
            messages << (batch ? QStringLiteral("Error parsing script Retrieve operation at stream: ") + d
                               : QStringLiteral("Error parsing script Retrieve operation"));
            return CalcOutcome::failure(messages);
        }
        l = expanded;
    }

    if (batch && scriptLines.isEmpty()) return CalcOutcome::failure({noScript});
    if (!haveEmrate) {
        scriptLines.clear();
        return CalcOutcome::failure({batch ? QStringLiteral("Procedure is improperly formulated at stream:") + d
                                           : QStringLiteral("Procedure is improperly formulated")});
    }

    if (runFolder.isEmpty())
        return CalcOutcome::failure({QStringLiteral("No run folder is set: the script cannot be written")});
    scriptLines += tailLines(runFolder);
    return {};
}

}  // namespace qv
