#include "platform/dataset/fieldtext.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace qv {

FieldType fieldTypeOfDeclared(const QString& declaredType) {
    const QString t = declaredType.toUpper();
    if (t.trimmed().isEmpty()) return FieldType::Unknown;
    if (t.contains(QLatin1String("DATE")) || t.contains(QLatin1String("TIME"))) return FieldType::Date;
    if (t.contains(QLatin1String("INT"))) return FieldType::Integer;
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) || t.contains(QLatin1String("TEXT")))
        return FieldType::Text;
    if (t.contains(QLatin1String("BLOB"))) return FieldType::Blob;
    // NUMERIC (p, 0) and DECIMAL (p, 0) hold whole numbers.
    static const QRegularExpression scale(QStringLiteral("\\(\\s*\\d+\\s*,\\s*(\\d+)\\s*\\)"));
    const auto m = scale.match(t);
    if (m.hasMatch() && m.captured(1).toInt() == 0 && !t.contains(QLatin1String("DOUB")) &&
        !t.contains(QLatin1String("REAL")) && !t.contains(QLatin1String("FLOA")))
        return FieldType::Integer;
    return FieldType::Number;
}

QString fieldText(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return QString();
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // 15 significant digits hide the binary noise of values such as 0.1 + 0.2.
        return QString::number(d, 'g', 15);
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return value.toString();
    }
}

namespace {
// The C locale without group separators: "1,5" and "1,000" are refused, not misread.
const QLocale& numberLocale() {
    static const QLocale c = [] {
        QLocale l = QLocale::c();
        l.setNumberOptions(QLocale::RejectGroupSeparator);
        return l;
    }();
    return c;
}
}  // namespace

QString FormatFixed(double value) { return QString::asprintf("%16.9f", value == 0 ? 0.0 : value); }

QString FormatSignificant(double value) { return QString::asprintf("%16.6g", value == 0 ? 0.0 : value); }

bool parseNumber(const QString& text, double& out) {
    bool ok = false;
    const double d = numberLocale().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(d)) return false;
    out = d;
    return true;
}

bool parseFieldText(FieldType type, const QString& text, QVariant& out, QString* error) {
    const QString t = text.trimmed();
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    switch (type) {
    case FieldType::Unknown:
    case FieldType::Text:
        out = text;
        return true;
    case FieldType::Blob:
        out = t.isEmpty() ? QVariant() : QVariant(text.toUtf8());
        return true;
    case FieldType::Integer: {
        if (t.isEmpty()) {
            out = QVariant();
            return true;
        }
        bool ok = false;
        const qlonglong n = numberLocale().toLongLong(t, &ok);
        if (ok) {
            out = QVariant(n);
            return true;
        }
        double d = 0;
        if (parseNumber(t, d)) {
            if (d == std::floor(d) && std::fabs(d) < 9.0e15) {
                out = QVariant(qlonglong(d));
                return true;
            }
            return fail(QStringLiteral("\"%1\" is not a whole number").arg(text));
        }
        return fail(QStringLiteral("\"%1\" is not a valid number").arg(text));
    }
    case FieldType::Number: {
        if (t.isEmpty()) {
            out = QVariant();
            return true;
        }
        double d = 0;
        if (!parseNumber(t, d)) return fail(QStringLiteral("\"%1\" is not a valid number").arg(text));
        out = QVariant(d);
        return true;
    }
    case FieldType::Date: {
        if (t.isEmpty()) {
            out = QVariant();
            return true;
        }
        const QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
        if (!d.isValid()) return fail(QStringLiteral("\"%1\" is not a valid date (YYYY-MM-DD)").arg(text));
        out = QVariant(d.toString(QStringLiteral("yyyy-MM-dd")));
        return true;
    }
    }
    out = text;
    return true;
}

}  // namespace qv
