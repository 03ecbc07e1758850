// Built-in conversions (CBool ... CStr, Hex, Oct), type inspection (IsDate, TypeName, ...)
// and the number formats (FormatNumber, FormatPercent, FormatCurrency).
#include "builtins_impl.h"
#include "datetime.h"

#include <cmath>

namespace qvs::bi {

Value fCBool(Interp&, A a, int) { return Value::boolean(conv::toBool(a[0])); }
// Boolean True maps straight to 255 instead of going through toLong. Every other value is
// converted first and must then lie in 0..255, otherwise Overflow is raised.
Value fCByte(Interp&, A a, int) {
    if (a[0].type() == VT::Boolean) return Value::byte(a[0].b() ? 255 : 0);
    int32_t n = conv::toLong(a[0]);
    if (n < 0 || n > 255) raise(Err::Overflow);
    return Value::byte(n);
}
Value fCCur(Interp&, A a, int) { return Value::currency(conv::toCurrency(a[0])); }
Value fCDate(Interp&, A a, int) { return Value::date(conv::toDate(a[0])); }
Value fCDbl(Interp&, A a, int) { return Value::dbl(conv::toDouble(a[0])); }
Value fCInt(Interp&, A a, int) { return Value::integer(conv::toInteger(a[0])); }
Value fCLng(Interp&, A a, int) { return Value::lng(conv::toLong(a[0])); }
// The bound is the largest finite single-precision magnitude. The check is on the double before
// narrowing, so 1e39 raises Overflow instead of becoming infinity.
Value fCSng(Interp&, A a, int) {
    double d = conv::toDouble(a[0]);
    if (std::fabs(d) > 3.402823466e38) raise(Err::Overflow);
    return Value::single(d);
}
// Arrays are refused before conversion, so CStr never sees them.
Value fCStr(Interp&, A a, int) {
    if (a[0].isArray()) raise(Err::TypeMismatch);
    return Value::str(conv::toStr(a[0]));
}

// Null is returned unchanged. A negative Integer, Byte or Boolean is masked to 16 bits, and
// anything else to 32. For example, an Integer -1 gives u = 65535, while a Long -1 gives u =
// 4294967295.
Value radix(const Value& v0, bool hex) {
    if (v0.isNull()) return v0;
    Value v = numArg(v0);
    int32_t n = conv::toLong(v);
    bool narrow = v.type() == VT::Integer || v.type() == VT::Byte || v.type() == VT::Boolean;
    uint32_t u = narrow && n < 0 ? static_cast<uint16_t>(n) : static_cast<uint32_t>(n);
    return Value::str(ascii::radix(u, hex ? 16 : 8));
}
Value fHex(Interp&, A a, int) { return radix(a[0], true); }
Value fOct(Interp&, A a, int) { return radix(a[0], false); }

// ----- type inspection

Value fIsArray(Interp&, A a, int) { return Value::boolean(a[0].isArray()); }
// An object reads as its default property; Nothing or an object without one is no date
// and no number, without an error.
bool defaultOf(Interp& in, const Value& v, Value& out) {
    // A non-object is used as it is. Nothing, or an object with no member under the empty name,
    // reports false so that the caller can answer false without raising.
    if (!v.isObject()) { out = v; return true; }
    if (!v.obj() || v.obj()->memberId("") < 0) return false;
    out = in.deref(v);
    return true;
}
// After the default property is resolved, a Date value is a date and a string is a date only when
// dt::parse accepts it. Numbers and every other type give false.
Value fIsDate(Interp& in, A a0, int) {
    Value v;
    if (!defaultOf(in, a0[0], v)) return Value::boolean(false);
    A a = &v;
    if (a[0].type() == VT::Date) return Value::boolean(true);
    if (!a[0].isString()) return Value::boolean(false);
    double d;
    return Value::boolean(dt::parse(a[0].s(), d));
}
Value fIsEmpty(Interp&, A a, int) { return Value::boolean(a[0].isEmpty()); }
Value fIsNull(Interp&, A a, int) { return Value::boolean(a[0].isNull()); }
// Empty and Boolean count as numeric here. A string counts only if isNumericText accepts it. Date,
// Null, arrays and the rest give false.
Value fIsNumeric(Interp& in, A a0, int) {
    Value v;
    if (!defaultOf(in, a0[0], v)) return Value::boolean(false);
    A a = &v;
    switch (a[0].type()) {
    case VT::Integer: case VT::Long: case VT::Single: case VT::Double: case VT::Currency:
    case VT::Byte: case VT::Boolean: case VT::Empty:
        return Value::boolean(true);
    case VT::String: return Value::boolean(conv::isNumericText(a[0].s()));
    default: return Value::boolean(false);
    }
}
Value fIsObject(Interp&, A a, int) { return Value::boolean(a[0].isObject()); }
Value fTypeName(Interp&, A a, int) { return Value::str(typeName(a[0])); }
Value fVarType(Interp&, A a, int) { return Value::integer(varType(a[0])); }

// ----- formatting

// Digits of |x| rounded half away from zero at `decimals` places, judged on the value's
// 15-significant-digit text, so 2.675 rounds up as written.
std::string fixedDigits(double x, int decimals) {
    // Scientific notation with 14 places after the point yields 15 significant digits. The
    // exponent is then read back from the text after 'e'.
    std::string s = ascii::scientific(std::fabs(x), 14);
    size_t e = s.find('e');
    int exp = ascii::exponentOf(s, e);
    std::string mant;
    for (size_t k = 0; k < e; ++k)
        if (s[k] != '.') mant += s[k];
    // mant holds 15 digits with the decimal point after position exp + 1.
    int intDigits = exp + 1;
    std::string digits;  // all digits, integer part padded
    int pointPos;
    // For values below 1, one integer zero plus -intDigits leading fraction zeros are prefixed.
    // For 0.05, exp = -2, so "00" goes before the mantissa and the point falls after the first
    // digit.
    if (intDigits <= 0) {
        digits = std::string(static_cast<size_t>(-intDigits + 1), '0') + mant;
        pointPos = 1;
    } else {
        digits = mant;
        // Numbers with more than 15 integer digits are padded with zeros. 1e20 has exp 20, so 6
        // zeros are added to reach 21 digits.
        if (static_cast<int>(digits.size()) < intDigits) digits.append(intDigits - digits.size(), '0');
        pointPos = intDigits;
    }
    int keep = pointPos + decimals;
    // Decimals beyond the 15 available digits are filled with zeros.
    if (static_cast<int>(digits.size()) < keep) digits.append(keep - digits.size(), '0');
    bool up = static_cast<int>(digits.size()) > keep && digits[keep] >= '5';
    digits.resize(keep);
    // The carry runs leftward through 9s. If it passes the first digit, a 1 is prepended and the
    // integer part grows by one digit: 9.995 at 2 places gives "999", then "000", then "1000",
    // which reads as "10.00".
    if (up) {
        int i = keep - 1;
        while (i >= 0) {
            if (digits[i] == '9') { digits[i] = '0'; --i; }
            else { ++digits[i]; break; }
        }
        if (i < 0) { digits.insert(digits.begin(), '1'); ++pointPos; }
    }
    std::string intPart = digits.substr(0, pointPos);
    size_t nz = intPart.find_first_not_of('0');
    // Leading zeros are stripped, but an all-zero integer part stays as "0".
    intPart = nz == std::string::npos ? "0" : intPart.substr(nz);
    std::string frac = digits.substr(pointPos);
    return frac.empty() ? intPart : intPart + "." + frac;
}

// A missing argument or -2 gives the default. Any other nonzero value, such as -1, counts as 1.
int triState(A a, int n, int i, int def) {
    if (!has(a, n, i)) return def;
    int32_t v = conv::toLong(a[i]);
    if (v == -2) return def;
    return v != 0 ? 1 : 0;
}

void formatArgs(A a, int n) {
    if (a[0].isNull()) raise(Err::TypeMismatch);
    for (int i = 1; i < n; ++i)
        if (a[i].isNull()) raise(Err::InvalidUseOfNull);
}
// A missing digit count or -1 means 2, and the accepted range is then 0..255. The three options
// that follow the digit count are a leading zero (default on), parentheses for negatives (default
// off) and grouping (default on).
std::string formatNumberText(double x, A a, int n, int digitsIdx) {
    int32_t digits = has(a, n, digitsIdx) ? conv::toLong(a[digitsIdx]) : -1;
    if (digits == -1) digits = 2;
    if (digits < -1 || digits > 255) raise(Err::InvalidProcedureCall);
    bool leading = triState(a, n, digitsIdx + 1, 1) != 0;
    bool parens = triState(a, n, digitsIdx + 2, 0) != 0;
    bool group = triState(a, n, digitsIdx + 3, 1) != 0;
    std::string body = fixedDigits(x, digits);
    std::string intPart = body, frac;
    size_t dot = body.find('.');
    if (dot != std::string::npos) { intPart = body.substr(0, dot); frac = body.substr(dot); }
    if (group && intPart.size() > 3) {
        std::string g;
        int cnt = 0;
        // Digits are copied from the right, with a comma after every third one that is not the
        // first digit, so "1234567" becomes "1,234,567".
        for (size_t i = intPart.size(); i-- > 0;) {
            g.insert(g.begin(), intPart[i]);
            if (++cnt % 3 == 0 && i > 0) g.insert(g.begin(), ',');
        }
        intPart = g;
    }
    // Without a leading zero, "0.50" becomes ".50". A bare "0" is kept because it has no fraction.
    if (!leading && intPart == "0" && !frac.empty()) intPart.clear();
    std::string out = intPart + frac;
    // The sign is dropped when the rounded text is all zeros, so -0.001 at 2 places gives "0.00",
    // not "-0.00".
    bool isZero = out.find_first_not_of("0.,") == std::string::npos;
    if (x < 0 && !isZero) out = parens ? "(" + out + ")" : "-" + out;
    return out;
}

Value fFormatNumber(Interp&, A a, int n) {
    formatArgs(a, n);
    return Value::str(formatNumberText(conv::toDouble(a[0]), a, n, 1));
}
Value fFormatPercent(Interp&, A a, int n) {
    formatArgs(a, n);
    // The percent sign is added after the sign or parentheses, so -0.5 gives "-50.00%".
    return Value::str(formatNumberText(conv::toDouble(a[0]) * 100, a, n, 1) + "%");
}
// Parentheses default to on here, unlike FormatNumber. Up to five arguments are copied, the
// parentheses option is forced to 0, and |x| is formatted. "$" and the sign or parentheses are
// then added around the result, so -1234.5 gives "($1,234.50)".
Value fFormatCurrency(Interp&, A a, int n) {
    formatArgs(a, n);
    double x = conv::toDouble(a[0]);
    bool parens = triState(a, n, 3, 1) != 0;
    Value args[5] = {Value::missing(), Value::missing(), Value::missing(), Value::missing(), Value::missing()};
    for (int i = 0; i < n && i < 5; ++i) args[i] = a[i];
    args[3] = Value::integer(0);
    std::string body = formatNumberText(std::fabs(x), args, 5, 1);
    bool isZero = body.find_first_not_of("0.,") == std::string::npos;
    if (x < 0 && !isZero) return Value::str(parens ? "($" + body + ")" : "-$" + body);
    return Value::str("$" + body);
}

}  // namespace qvs::bi
