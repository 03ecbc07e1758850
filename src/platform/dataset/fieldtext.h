#pragma once
// How a column's values travel between the database and text the user sees and types.
// Shared by the grid model and the field binder so that both show and accept the same
// texts: numbers always with a decimal point, whatever the desktop locale; dates as
// YYYY-MM-DD; NULL as an empty text.

#include <QString>
#include <QVariant>

namespace qv {

// What the program treats a column as, from its declared type. SQLite's own affinity is
// not enough: DATETIME has numeric affinity but holds date texts, and NUMERIC (p, 0)
// holds whole numbers.
enum class FieldType {
    Unknown,  // an expression or a column without a declared type: edited as text
    Text,     // CHAR, VARCHAR, TEXT, CLOB, ...
    Integer,  // INTEGER, INT, NUMERIC (p, 0), DECIMAL (p, 0)
    Number,   // NUMERIC (p, s > 0), DECIMAL, DOUBLE, REAL, FLOAT
    Date,     // DATE, DATETIME: text YYYY-MM-DD
    Blob,
};

FieldType fieldTypeOfDeclared(const QString& declaredType);

// Text shown for a value: NULL -> "", whole numbers plainly, reals with up to 15
// significant digits and a decimal point.
QString fieldText(const QVariant& value);

// Reads text typed for a column of the given type into the value to store. Empty text is
// NULL for every type but Text and Unknown, which store the text as typed. A text that
// does not fit the type is refused: false, with a message in *error.
bool parseFieldText(FieldType type, const QString& text, QVariant& out, QString* error = nullptr);

// A figure as the program shows and exports emission rates, fractions and g/s: "%16.9f",
// right-aligned in 16 characters with nine decimals and a decimal point; never "-0".
QString FormatFixed(double value);
// Six significant digits in 16 characters ("%16.6g"): a small g/s rate keeps its digits
// (2.85123e-07, where nine decimals show 0.000000285).
QString FormatSignificant(double value);

// A number typed with a decimal point (no group separators, no decimal comma).
bool parseNumber(const QString& text, double& out);

}  // namespace qv
