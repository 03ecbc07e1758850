#pragma once
// Expressions inside the brackets of a text cell: fields (ds."FIELD" or ds.FIELD),
// variables, Page#, TotalPages#, Line#, Date, Time, numbers, 'strings', + - * / and
// parentheses, and the aggregates SUM, COUNT, MIN, MAX, AVG over a footer's scope.
// Parsing is pure syntax (done when the template loads); names are bound when the
// report is prepared, against the data sets and variables it was given.

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace qv::report {

class Cursor;

// The row an expression reads its fields from (switched by the engine between the current
// and the previous row, so group footers show the values of the group they close).
struct RowRef {
    const std::vector<QVariant>* values = nullptr;
};

enum class AggregateKind { Sum, Count, Min, Max, Avg };

struct Expr {
    enum Kind { Number, String, Field, Variable, PageNo, TotalPages, LineNo, Date, Time,
                Aggregate, Negate, Binary };
    Kind kind = Number;
    double number = 0;
    QString text;      // string literal, data set name of a field, variable name
    QString field;     // field name
    char op = 0;       // + - * /
    AggregateKind agg = AggregateKind::Sum;
    std::unique_ptr<Expr> left, right;  // operands; left is the aggregate's argument
    int offset = 0;                     // character offset in the expression text

    // Bound at preparation.
    const RowRef* row = nullptr;
    int fieldIndex = -1;
    int slot = -1;  // aggregate accumulator
    QVariant constant;  // variable value
};

// Parses one bracket's content. On failure returns null and sets *error and *errorOffset.
std::unique_ptr<Expr> parseExpression(const QString& text, QString* error, int* errorOffset);

// True when the expression is (only) a field reference.
inline bool isFieldRef(const Expr& e) { return e.kind == Expr::Field; }

// Visits every node (pre-order).
template <class F>
void visit(Expr& e, F&& f) {
    f(e);
    if (e.left) visit(*e.left, f);
    if (e.right) visit(*e.right, f);
}

// printf-style number format ("%16.9f", "%7.5f", "%d", "%s", with literal text around it);
// an empty pattern is the general format.
struct NumberFormat {
    QString prefix, suffix;
    bool valid = true;
    bool general = true;
    bool leftAlign = false, zeroPad = false, plus = false, space = false;
    int width = 0;
    int precision = -1;
    char conv = 'g';

    static NumberFormat parse(const QString& pattern, QString* error);
    QString apply(const QVariant& v) const;
    int decimals() const;  // for spreadsheet number formats; -1 when not fixed
    bool isNumeric() const { return general || conv != 's'; }
};

// The general format: whole numbers without a point, others with up to 15 significant
// digits; texts as they are; null as nothing.
QString generalText(const QVariant& v);
bool isNumber(const QVariant& v);

}  // namespace qv::report
