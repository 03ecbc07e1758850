/*
 * Turns bracket text into an Expr tree with a recursive-descent parser, and formats values for
 * display. The parser goes expr (+ -), then term (* /), then unary (leading minus), then primary
 * (literals, parentheses, fields, aggregates, special names, variables). So multiplication binds
 * tighter, and both binary levels associate to the left. Only the first error is kept, and it
 * discards the partial tree. Depth grows only at parentheses, aggregate arguments and unary minus.
 * NumberFormat::parse turns a printf-like pattern into fields that apply and decimals read, and
 * generalText is the fallback for empty patterns and %s.
 */
#include "platform/report/expression.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <string>

namespace qv::report {

namespace {

// Traced: parse starts at expr(0) and each '(' calls expr(depth + 1), so 64 nested parentheses
// still parse and the 65th fails with the nesting error.
constexpr int kMaxDepth = 64;  // nesting bound: hostile templates must not exhaust the stack

class Parser {
public:
    explicit Parser(const QString& s) : s_(s) {}

    // Text left over after a complete expression is an error; for example "1 2" reports Unexpected
    // "2", quoting up to ten characters.
    std::unique_ptr<Expr> parse(QString* error, int* offset) {
        auto e = expr(0);
        skip();
        if (e && pos_ < s_.size()) fail(QStringLiteral("Unexpected \"%1\"").arg(s_.mid(pos_, 10)));
        // Any recorded error, including the trailing-text one just above, drops the tree and
        // reports the message and the offset saved by fail.
        if (!err_.isEmpty()) {
            if (error) *error = err_;
            if (offset) *offset = errPos_;
            return nullptr;
        }
        return e;
    }

private:
    // Held by reference, so the parser must not outlive the string; parseExpression satisfies this
    // by parsing from a temporary.
    const QString& s_;
    qsizetype pos_ = 0;
    QString err_;
    qsizetype errPos_ = 0;

    // Only the first message and its position are kept, so callers that fail in turn as the error
    // unwinds cannot move the reported location.
    std::unique_ptr<Expr> fail(const QString& text) {
        if (err_.isEmpty()) { err_ = text; errPos_ = pos_; }
        return nullptr;
    }
    void skip() { while (pos_ < s_.size() && s_[pos_].isSpace()) ++pos_; }
    bool eat(QChar c) {
        skip();
        if (pos_ < s_.size() && s_[pos_] == c) { ++pos_; return true; }
        return false;
    }
    // Positions are narrowed from qsizetype to int here.
    static std::unique_ptr<Expr> node(Expr::Kind k, qsizetype at) {
        auto e = std::make_unique<Expr>();
        e->kind = k;
        e->offset = int(at);
        return e;
    }

    // Left-associative: "8-2-1" becomes ((8-2)-1), because each new Binary node takes the tree
    // built so far as its left operand.
    std::unique_ptr<Expr> expr(int depth) {
        if (depth > kMaxDepth) return fail(QStringLiteral("Expression nested too deeply"));
        auto l = term(depth);
        while (l) {
            skip();
            if (pos_ >= s_.size() || (s_[pos_] != u'+' && s_[pos_] != u'-')) break;
            auto b = node(Expr::Binary, pos_);
            b->op = char(s_[pos_++].unicode());
            auto r = term(depth);
            // A missing right operand returns null without a message of its own; the failing
            // callee has already recorded one through fail.
            if (!r) return nullptr;
            b->left = std::move(l);
            b->right = std::move(r);
            l = std::move(b);
        }
        return l;
    }
    // Same loop one level down, so "2+3*4" parses as 2+(3*4). The depth is passed through
    // unchanged.
    std::unique_ptr<Expr> term(int depth) {
        auto l = unary(depth);
        while (l) {
            skip();
            if (pos_ >= s_.size() || (s_[pos_] != u'*' && s_[pos_] != u'/')) break;
            auto b = node(Expr::Binary, pos_);
            b->op = char(s_[pos_++].unicode());
            auto r = unary(depth);
            if (!r) return nullptr;
            b->left = std::move(l);
            b->right = std::move(r);
            l = std::move(b);
        }
        return l;
    }
    std::unique_ptr<Expr> unary(int depth) {
        if (depth > kMaxDepth) return fail(QStringLiteral("Expression nested too deeply"));
        skip();
        // Each leading minus adds a level, so "--x" nests two Negate nodes, and a run of 65 minus
        // signs hits the depth bound.
        if (eat(u'-')) {
            // pos_ - 1 is the minus just consumed by eat.
            auto n = node(Expr::Negate, pos_ - 1);
            n->left = unary(depth + 1);
            return n->left ? std::move(n) : nullptr;
        }
        return primary(depth);
    }
    static bool identStart(QChar c) { return c.isLetter() || c == u'_'; }
    static bool identChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

    QString ident() {
        const qsizetype start = pos_;
        while (pos_ < s_.size() && identChar(s_[pos_])) ++pos_;
        // A single trailing '#' belongs to the name, which is how Page#, Line# and TotalPages# are
        // read as identifiers.
        if (pos_ < s_.size() && s_[pos_] == u'#') ++pos_;
        return s_.mid(start, pos_ - start);
    }
    bool quoted(QChar q, QString* out) {
        // pos_ is at the opening quote; a doubled quote stands for itself
        ++pos_;
        QString v;
        while (pos_ < s_.size()) {
            if (s_[pos_] == q) {
                // For example 'it''s' yields it's.
                if (pos_ + 1 < s_.size() && s_[pos_ + 1] == q) { v += q; pos_ += 2; continue; }
                ++pos_;
                *out = v;
                return true;
            }
            v += s_[pos_++];
        }
        // Reaching the end of the text without a closing quote returns false and leaves *out
        // untouched.
        return false;
    }

    std::unique_ptr<Expr> primary(int depth) {
        skip();
        if (pos_ >= s_.size()) return fail(QStringLiteral("Expression expected"));
        const qsizetype at = pos_;
        const QChar c = s_[pos_];
        if (c == u'(') {
            ++pos_;
            auto e = expr(depth + 1);
            if (!e) return nullptr;
            if (!eat(u')')) return fail(QStringLiteral("\")\" expected"));
            return e;
        }
        if (c == u'\'') {
            auto e = node(Expr::String, at);
            if (!quoted(u'\'', &e->text)) return fail(QStringLiteral("Unterminated string"));
            return e;
        }
        // The scan is loose, taking digits and points in any order, and from_chars validates the
        // result, so "1.2.3" and a lone "." are invalid numbers. An 'e' not followed by digits is
        // not consumed; it then fails as unexpected trailing text.
        if (c.isDigit() || c == u'.') {
            const qsizetype start = pos_;
            while (pos_ < s_.size() && (s_[pos_].isDigit() || s_[pos_] == u'.')) ++pos_;
            if (pos_ < s_.size() && (s_[pos_] == u'e' || s_[pos_] == u'E')) {
                qsizetype p = pos_ + 1;
                if (p < s_.size() && (s_[p] == u'+' || s_[p] == u'-')) ++p;
                if (p < s_.size() && s_[p].isDigit()) {
                    pos_ = p;
                    while (pos_ < s_.size() && s_[pos_].isDigit()) ++pos_;
                }
            }
            // QChar::isDigit also accepts non-ASCII decimal digits, and from_chars rejects those
            // as an invalid number.
            const std::string num = s_.mid(start, pos_ - start).toStdString();
            auto e = node(Expr::Number, at);
            // from_chars ignores the locale, so the decimal separator is always '.'.
            const auto r = std::from_chars(num.data(), num.data() + num.size(), e->number);
            if (r.ec != std::errc() || r.ptr != num.data() + num.size()) {
                // The error is reported at the start of the number, not where the scan stopped.
                pos_ = start;
                return fail(QStringLiteral("Invalid number \"%1\"").arg(QString::fromStdString(num)));
            }
            return e;
        }
        if (!identStart(c)) return fail(QStringLiteral("Unexpected \"%1\"").arg(c));
        const QString name = ident();
        skip();
        // A dot after a name makes a field reference. The field is either a double-quoted name
        // (with "" for a quote, any characters allowed) or a plain identifier. An empty quoted
        // name is rejected.
        if (pos_ < s_.size() && s_[pos_] == u'.') {  // data set . field
            ++pos_;
            skip();
            auto e = node(Expr::Field, at);
            e->text = name;
            if (pos_ < s_.size() && s_[pos_] == u'"') {
                if (!quoted(u'"', &e->field)) return fail(QStringLiteral("Unterminated field name"));
            } else if (pos_ < s_.size() && identStart(s_[pos_])) {
                e->field = ident();
            } else {
                return fail(QStringLiteral("Field name expected"));
            }
            if (e->field.isEmpty()) return fail(QStringLiteral("Field name expected"));
            return e;
        }
        // A name followed by '(' must be an aggregate, matched without regard to case. Only COUNT
        // may have empty parentheses; SUM() fails inside its argument with Unexpected ")".
        if (pos_ < s_.size() && s_[pos_] == u'(') {  // aggregate
            static const struct { const char* name; AggregateKind kind; } aggs[] = {
                {"SUM", AggregateKind::Sum}, {"COUNT", AggregateKind::Count},
                {"MIN", AggregateKind::Min}, {"MAX", AggregateKind::Max},
                {"AVG", AggregateKind::Avg}};
            for (const auto& a : aggs) {
                if (name.compare(QLatin1String(a.name), Qt::CaseInsensitive) != 0) continue;
                ++pos_;
                auto e = node(Expr::Aggregate, at);
                e->agg = a.kind;
                if (a.kind == AggregateKind::Count && eat(u')')) return e;
                e->left = expr(depth + 1);
                if (!e->left) return nullptr;
                if (!eat(u')')) return fail(QStringLiteral("\")\" expected"));
                return e;
            }
            // The error is placed at the function's name rather than after the parenthesis.
            pos_ = at;
            return fail(QStringLiteral("Unknown function \"%1\"").arg(name));
        }
        // Matched without regard to case, so "page#" and "DATE" work, and Date and Time can never
        // be variable names.
        static const struct { const char* name; Expr::Kind kind; } specials[] = {
            {"Page#", Expr::PageNo}, {"TotalPages#", Expr::TotalPages}, {"Line#", Expr::LineNo},
            {"Date", Expr::Date}, {"Time", Expr::Time}};
        for (const auto& s : specials)
            if (name.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0) return node(s.kind, at);
        // Any other name ending in '#' is rejected rather than read as a variable, so a misspelt
        // special such as "Pages#" is reported.
        if (name.endsWith(u'#')) {
            pos_ = at;
            return fail(QStringLiteral("Unknown name \"%1\"").arg(name));
        }
        // Every remaining identifier is a variable, resolved by name when the report is prepared.
        auto e = node(Expr::Variable, at);
        e->text = name;
        return e;
    }
};

}  // namespace

// The temporary Parser lives until parse returns, which covers its reference to text.
std::unique_ptr<Expr> parseExpression(const QString& text, QString* error, int* errorOffset) {
    return Parser(text).parse(error, errorOffset);
}

// Only these arithmetic metatypes count; Bool, strings and dates are not numbers here even when
// they would convert.
bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Int: case QMetaType::UInt:
    case QMetaType::LongLong: case QMetaType::ULongLong: case QMetaType::Long:
    case QMetaType::Short: case QMetaType::ULong: case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// Int and LongLong print exactly; every other numeric type goes through double. There, whole
// values under 1e15 print without a point (3.0 gives "3"), and others get 15 significant digits
// (0.1+0.2 gives "0.3", a ULongLong of 1e16 gives "1e+16"). Non-finite values print as
// QString::number renders them.
QString generalText(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return {};
    if (isNumber(v)) {
        if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
            return QString::number(v.toLongLong());
        const double d = v.toDouble();
        if (!std::isfinite(d)) return QString::number(d);
        if (d == std::floor(d) && std::fabs(d) < 1e15) return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }
    return v.toString();
}

// Reads literal text, exactly one % conversion with flags, width and precision, then literal text;
// "%%" is a literal percent in either part. Example: "%8.2f kg" gives an empty prefix, width 8,
// precision 2, conversion 'f' and suffix " kg".
NumberFormat NumberFormat::parse(const QString& pattern, QString* error) {
    NumberFormat f;
    // An empty pattern keeps the defaults: valid and general.
    if (pattern.isEmpty()) return f;
    qsizetype i = 0;
    // The returned copy keeps whatever fields were filled before the error, with valid false.
    auto bad = [&](const QString& why) {
        f.valid = false;
        if (error) *error = QStringLiteral("Invalid format \"%1\": %2").arg(pattern, why);
        return f;
    };
    QString lit;
    bool found = false;
    while (i < pattern.size()) {
        const QChar c = pattern[i];
        if (c != u'%') { lit += c; ++i; continue; }
        if (i + 1 < pattern.size() && pattern[i + 1] == u'%') { lit += u'%'; i += 2; continue; }
        if (found) return bad(QStringLiteral("more than one conversion"));
        found = true;
        f.prefix = lit;
        lit.clear();
        ++i;
        // Flags may come in any order and repeat.
        for (; i < pattern.size(); ++i) {
            const QChar fl = pattern[i];
            if (fl == u'-') f.leftAlign = true;
            else if (fl == u'0') f.zeroPad = true;
            else if (fl == u'+') f.plus = true;
            else if (fl == u' ') f.space = true;
            else break;
        }
        int width = 0;
        while (i < pattern.size() && pattern[i].isDigit()) {
            width = width * 10 + pattern[i].digitValue();
            // Checked after each digit, so a long run of digits cannot overflow the accumulator.
            if (width > 200) return bad(QStringLiteral("width too large"));
            ++i;
        }
        f.width = width;
        // A point without digits gives precision 0, as "%.f" does in printf.
        if (i < pattern.size() && pattern[i] == u'.') {
            ++i;
            int prec = 0;
            while (i < pattern.size() && pattern[i].isDigit()) {
                prec = prec * 10 + pattern[i].digitValue();
                if (prec > 30) return bad(QStringLiteral("precision too large"));
                ++i;
            }
            f.precision = prec;
        }
        while (i < pattern.size() && (pattern[i] == u'l' || pattern[i] == u'L')) ++i;  // %ld, %Lf
        if (i >= pattern.size()) return bad(QStringLiteral("conversion expected"));
        const char conv = char(pattern[i].toLatin1());
        // toLatin1 maps characters outside Latin-1 to 0, which the second test rejects.
        if (!QByteArrayView("dieEfFgGsu").contains(conv) || conv == 0)
            return bad(QStringLiteral("unknown conversion \"%1\"").arg(pattern[i]));
        // 'u' is treated like 'd', so a negative value still shows its minus.
        f.conv = conv == 'i' || conv == 'u' ? 'd' : conv;
        f.general = false;
        ++i;
    }
    // A pattern of literal text alone is invalid.
    if (!found) return bad(QStringLiteral("no conversion"));
    f.suffix = lit;
    return f;
}

// Examples: "%.2f" gives 2, "%f" gives 6, "%d" gives 0, and e, g and s conversions give -1.
int NumberFormat::decimals() const {
    if (general) return -1;
    if (conv == 'f' || conv == 'F') return precision < 0 ? 6 : precision;
    if (conv == 'd') return 0;
    return -1;
}

QString NumberFormat::apply(const QVariant& v) const {
    if (general) return generalText(v);
    if (v.isNull() || !v.isValid()) return {};
    QString body;
    bool numeric = false;
    if (conv != 's') {
        double d = 0;
        bool ok = isNumber(v);
        // Text values are trimmed and read with '.' as the separator: " 12.5 " formats as a
        // number, while "abc" is shown as it is and is never zero-padded.
        if (ok) d = v.toDouble();
        else d = v.toString().trimmed().toDouble(&ok);  // QString::toDouble: C locale
        if (ok) {
            numeric = true;
            const int prec = precision < 0 ? 6 : precision;
            switch (conv) {
            // llround rounds halves away from zero, so 2.5 gives "3" and -2.5 gives "-3";
            // infinities and NaN give "0".
            case 'd': body = QString::number(qint64(std::llround(std::isfinite(d) ? d : 0))); break;
            case 'f': case 'F': body = QString::number(d, 'f', prec); break;
            case 'e': case 'E': body = QString::number(d, conv, prec); break;
            // A 'g' precision of 0 is taken as 1, as printf does.
            default: body = QString::number(d, conv == 'G' ? 'G' : 'g', prec == 0 ? 1 : prec); break;
            }
            // The sign flag goes in front unless the body already begins with a minus: with "%+d",
            // 5 gives "+5" and -5 stays "-5".
            if (d >= 0 || body.startsWith(u'-') == false) {
                if (plus) body.prepend(u'+');
                else if (space) body.prepend(u' ');
            }
        } else {
            body = v.toString();
        }
    } else {
        body = generalText(v);
        // For %s the precision cuts the text: "%.3s" on "abcdef" gives "abc".
        if (precision >= 0) body.truncate(precision);
    }
    // Width counts the body only, not prefix or suffix. Left alignment wins over zero padding.
    // Zeros go after a sign: "%+06.1f" on 3.14 gives "+3.1" padded to "+003.1". Non-numeric text
    // is padded with spaces.
    if (body.size() < width) {
        const qsizetype pad = width - body.size();
        if (leftAlign) body += QString(pad, u' ');
        else if (zeroPad && numeric) {
            const qsizetype signLen = (!body.isEmpty() && (body[0] == u'-' || body[0] == u'+' || body[0] == u' ')) ? 1 : 0;
            body.insert(signLen, QString(pad, u'0'));
        } else body.prepend(QString(pad, u' '));
    }
    return prefix + body + suffix;
}

}  // namespace qv::report
