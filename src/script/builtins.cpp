// Built-in functions and constants of the language, with its argument rules and errors.
#include "ascii.h"
#include "datetime.h"
#include "text16.h"
#include "interp.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unordered_map>

namespace qvs {

namespace {

using A = Value*;

bool has(A a, int n, int i) { return i < n && !a[i].isMissing(); }

std::string lower(std::string s) { return ascii::lower(std::move(s)); }
std::string upper(std::string s) { return ascii::upper(std::move(s)); }

bool compareMode(A a, int n, int i) {
    if (!has(a, n, i)) return false;
    int32_t m = conv::toLong(a[i]);
    if (m < 0 || m > 2) raise(Err::InvalidProcedureCall);
    return m == 1;
}

// Text argument of a string function (numbers become their text).
std::string text(const Value& v) {
    if (v.isArray()) raise(Err::TypeMismatch);
    return conv::toStr(v);
}

int32_t nonNegLong(const Value& v) {
    if (v.isNull()) raise(Err::InvalidUseOfNull);
    int32_t n = conv::toLong(v);
    if (n < 0) raise(Err::InvalidProcedureCall);
    return n;
}

// Substring search; long searches poll the run bounds so a huge text cannot outlast them.
size_t findText(Interp& in, const std::string& hay, const std::string& needle, size_t from, bool textCmp) {
    size_t n = needle.size();
    if (n == 0) return from <= hay.size() ? from : std::string::npos;
    if (n > hay.size()) return std::string::npos;
    size_t last = hay.size() - n;
    unsigned counter = 0;
    for (size_t i = from; i <= last; ++i) {
        if ((++counter & 0xFFFF) == 0) in.poll();
        if (textCmp) {
            if (compareText(std::string_view(hay).substr(i, n), needle, true) == 0) return i;
        } else if (hay[i] == needle[0] && std::memcmp(hay.data() + i, needle.data(), n) == 0) {
            return i;
        }
    }
    return std::string::npos;
}

// Numeric results that keep the argument's subtype (Int, Fix, Abs).
Value keepType(const Value& v, double r) {
    switch (v.type()) {
    case VT::Integer: case VT::Boolean: case VT::Empty:
        if (r >= -32768 && r <= 32767) return Value::integer(static_cast<int32_t>(r));
        return Value::lng(static_cast<int32_t>(r));
    case VT::Byte: return Value::byte(static_cast<int32_t>(r));
    case VT::Long:
        if (r >= -2147483648.0 && r <= 2147483647.0) return Value::lng(static_cast<int32_t>(r));
        return Value::dbl(r);
    case VT::Single: return Value::single(r);
    case VT::Currency: {
        double scaled = r * 10000.0;
        if (!(scaled > -9.2233720368547758e18 && scaled < 9.2233720368547758e18)) raise(Err::Overflow);
        return Value::currency(static_cast<int64_t>(scaled));
    }
    case VT::Date: return Value::date(r);
    default: return Value::dbl(r);
    }
}

Value numArg(const Value& v) { return conv::toNumeric(v); }

// ----- math

Value fAbs(Interp&, A a, int) {
    if (a[0].isNull()) return a[0];
    Value v = numArg(a[0]);
    if (v.type() == VT::Currency) return Value::currency(v.cy() < 0 ? -v.cy() : v.cy());
    return keepType(v, std::fabs(conv::toDouble(v)));
}
Value fInt(Interp&, A a, int) {
    if (a[0].isNull()) return a[0];
    Value v = numArg(a[0]);
    return keepType(v, std::floor(conv::toDouble(v)));
}
Value fFix(Interp&, A a, int) {
    if (a[0].isNull()) return a[0];
    Value v = numArg(a[0]);
    return keepType(v, std::trunc(conv::toDouble(v)));
}
Value fSgn(Interp&, A a, int) {
    double d = conv::toDouble(numArg(a[0]));
    return Value::integer(d > 0 ? 1 : d < 0 ? -1 : 0);
}
Value checkedDouble(double r) {
    if (!std::isfinite(r)) raise(Err::Overflow);
    return Value::dbl(r);
}
Value fAtn(Interp&, A a, int) { return Value::dbl(std::atan(conv::toDouble(a[0]))); }
Value fCos(Interp&, A a, int) { return Value::dbl(std::cos(conv::toDouble(a[0]))); }
Value fSin(Interp&, A a, int) { return Value::dbl(std::sin(conv::toDouble(a[0]))); }
Value fTan(Interp&, A a, int) { return Value::dbl(std::tan(conv::toDouble(a[0]))); }
Value fExp(Interp&, A a, int) { return checkedDouble(std::exp(conv::toDouble(a[0]))); }
Value fLog(Interp&, A a, int) {
    double d = conv::toDouble(a[0]);
    if (d <= 0) raise(Err::InvalidProcedureCall);
    return Value::dbl(std::log(d));
}
Value fSqr(Interp&, A a, int) {
    double d = conv::toDouble(a[0]);
    if (d < 0) raise(Err::InvalidProcedureCall);
    return Value::dbl(std::sqrt(d));
}

uint32_t seedFromDouble(double d) {
    float f = static_cast<float>(d);
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return (bits + (bits >> 24)) & 0xFFFFFF;
}

Value fRnd(Interp& in, A a, int n) {
    uint32_t& seed = in.rndSeed();
    double arg = has(a, n, 0) ? conv::toDouble(a[0]) : 1.0;
    if (arg == 0) return Value::single(in.rndLast());
    if (arg < 0) seed = seedFromDouble(arg);
    seed = (seed * 0x43FD43FDu + 0xC39EC3u) & 0xFFFFFFu;
    in.rndLast() = static_cast<double>(seed) / 16777216.0;
    return Value::single(in.rndLast());
}
Value fRandomize(Interp& in, A a, int n) {
    double d;
    if (has(a, n, 0)) {
        d = conv::toDouble(a[0]);
    } else {
        auto now = std::chrono::system_clock::now().time_since_epoch();
        d = static_cast<double>(std::chrono::duration_cast<std::chrono::microseconds>(now).count() % 86400000000LL) / 1e6;
    }
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    uint32_t hi = static_cast<uint32_t>(bits >> 32);
    uint32_t mix = ((hi & 0xFFFF) ^ (hi >> 16)) << 8;
    in.rndSeed() = (in.rndSeed() & 0xFF0000FFu) | (mix & 0xFFFF00u);
    return {};
}

Value fRound(Interp&, A a, int n) {
    if (a[0].isNull()) return a[0];
    int32_t places = has(a, n, 1) ? conv::toLong(a[1]) : 0;
    if (places < 0) raise(Err::InvalidProcedureCall);
    if (a[0].type() == VT::Boolean) return a[0];  // Round(True) stays Boolean
    Value v = numArg(a[0]);
    switch (v.type()) {
    case VT::Integer: case VT::Long: case VT::Byte: return v;
    case VT::Currency: {
        if (places >= 4) return v;
        int64_t scale = 1;
        for (int i = 0; i < 4 - places; ++i) scale *= 10;
        int64_t q = v.cy() / scale, r = v.cy() % scale;
        int64_t half = scale / 2;
        if (r > half || (r == half && (q & 1))) ++q;
        if (r < -half || (r == -half && (q & 1))) --q;
        return Value::currency(q * scale);
    }
    default: break;
    }
    double d = conv::toDouble(v);
    double r;
    if (places == 0) {
        r = conv::roundHalfEven(d);
    } else if (places > 15) {
        r = d;
    } else {
        double scale = std::pow(10.0, places);
        double x = d * scale;
        // Ties are judged on the value as written with 15 digits, so 0.125 rounds as 0.125.
        double xs = x;
        ascii::parseDouble(ascii::general(x, 15), xs);
        r = conv::roundHalfEven(xs) / scale;
        if (!std::isfinite(r)) r = d;
    }
    if (v.type() == VT::Single) return Value::single(r);
    if (v.type() == VT::Date) return Value::date(r);
    return Value::dbl(r);
}

// ----- conversions

Value fCBool(Interp&, A a, int) { return Value::boolean(conv::toBool(a[0])); }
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
Value fCSng(Interp&, A a, int) {
    double d = conv::toDouble(a[0]);
    if (std::fabs(d) > 3.402823466e38) raise(Err::Overflow);
    return Value::single(d);
}
Value fCStr(Interp&, A a, int) {
    if (a[0].isArray()) raise(Err::TypeMismatch);
    return Value::str(conv::toStr(a[0]));
}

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
    if (!v.isObject()) { out = v; return true; }
    if (!v.obj() || v.obj()->memberId("") < 0) return false;
    out = in.deref(v);
    return true;
}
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

// ----- strings

Value fAsc(Interp&, A a, int) {
    std::string s = text(a[0]);
    if (s.empty()) raise(Err::InvalidProcedureCall);
    if (static_cast<unsigned char>(s[0]) < 0x80) return Value::integer(static_cast<unsigned char>(s[0]));
    char16_t u = text16::decode(s)[0];
    int b = text16::toAnsi(u);
    return Value::integer(b >= 0 ? b : '?');  // the code page has no such letter
}
Value fAscW(Interp&, A a, int) {
    std::string s = text(a[0]);
    if (s.empty()) raise(Err::InvalidProcedureCall);
    char16_t u = static_cast<unsigned char>(s[0]) < 0x80 ? static_cast<char16_t>(s[0]) : text16::decode(s)[0];
    return Value::integer(static_cast<int16_t>(u));
}
// The byte functions see a text as its UTF-16 bytes, low byte first. A lone byte (an odd
// count) is kept as a letter of that code, as the stored text has no half letters.
std::u16string units(const std::string& s) {
    if (text16::isAscii(s)) return std::u16string(s.begin(), s.end());
    return text16::decode(s);
}
std::string bytesOf(const std::u16string& u) {
    std::string b;
    b.reserve(u.size() * 2);
    for (char16_t c : u) { b += static_cast<char>(c & 0xFF); b += static_cast<char>(c >> 8); }
    return b;
}
Value textOfBytes(std::string_view b) {
    std::u16string u;
    for (size_t i = 0; i + 1 < b.size(); i += 2)
        u += static_cast<char16_t>(static_cast<unsigned char>(b[i]) | (static_cast<unsigned char>(b[i + 1]) << 8));
    if (b.size() % 2) u += static_cast<char16_t>(static_cast<unsigned char>(b.back()));
    return Value::str(text16::encode(u));
}
Value fAscB(Interp&, A a, int) {
    std::string s = text(a[0]);
    if (s.empty()) raise(Err::InvalidProcedureCall);
    return Value::integer(units(s)[0] & 0xFF);
}
Value fLenB(Interp&, A a, int) {
    if (a[0].isNull()) return a[0];
    return Value::lng(static_cast<int32_t>(text16::unitCount(text(a[0])) * 2));
}
Value fLeftB(Interp&, A a, int) {
    int32_t len = nonNegLong(a[1]);
    if (a[0].isNull()) return a[0];
    std::string b = bytesOf(units(text(a[0])));
    return textOfBytes(std::string_view(b).substr(0, std::min<size_t>(len, b.size())));
}
Value fRightB(Interp&, A a, int) {
    int32_t len = nonNegLong(a[1]);
    if (a[0].isNull()) return a[0];
    std::string b = bytesOf(units(text(a[0])));
    size_t l = std::min<size_t>(len, b.size());
    return textOfBytes(std::string_view(b).substr(b.size() - l));
}
Value fMidB(Interp&, A a, int n) {
    if (a[1].isNull() || (has(a, n, 2) && a[2].isNull())) raise(Err::InvalidUseOfNull);
    int32_t start = conv::toLong(a[1]);
    if (start < 1) raise(Err::InvalidProcedureCall);
    int32_t len = has(a, n, 2) ? nonNegLong(a[2]) : -1;
    if (a[0].isNull()) return a[0];
    std::string b = bytesOf(units(text(a[0])));
    if (static_cast<size_t>(start) > b.size()) return Value::str("");
    return textOfBytes(len < 0 ? std::string_view(b).substr(start - 1) : std::string_view(b).substr(start - 1, len));
}
Value fInStrB(Interp&, A a, int n) {
    int32_t start = 1;
    int i = 0;
    if (n >= 3) {
        if (a[0].isNull()) raise(Err::InvalidUseOfNull);
        start = conv::toLong(a[0]);
        if (start < 1) raise(Err::InvalidProcedureCall);
        i = 1;
    }
    if (a[i].isNull() || a[i + 1].isNull()) return Value::null();
    std::string h = bytesOf(units(text(a[i]))), nd = bytesOf(units(text(a[i + 1])));
    if (static_cast<size_t>(start) > h.size()) return Value::lng(0);
    if (nd.empty()) return Value::lng(start);
    size_t p = h.find(nd, static_cast<size_t>(start - 1));
    return Value::lng(p == std::string::npos ? 0 : static_cast<int32_t>(p + 1));
}Value fChr(Interp&, A a, int) {
    int32_t n = conv::toLong(a[0]);
    if (n < 0 || n > 255) raise(Err::InvalidProcedureCall);
    return Value::str(text16::fromUnit(text16::fromAnsi(static_cast<unsigned char>(n))));
}
Value fChrB(Interp&, A a, int) {
    int32_t n = conv::toLong(a[0]);
    if (n < 0 || n > 255) raise(Err::InvalidProcedureCall);
    return Value::str(text16::fromUnit(static_cast<char16_t>(n)));
}Value fChrW(Interp&, A a, int) {
    int32_t n = conv::toLong(a[0]);
    if (n < -32768 || n > 65535) raise(Err::InvalidProcedureCall);
    if (n < 0) n += 65536;
    return Value::str(text16::fromUnit(static_cast<char16_t>(n)));
}
Value fInStr(Interp& in, A a, int n) {
    int32_t start = 1;
    int i = 0;
    if (n >= 3) {
        if (a[0].isNull()) raise(Err::InvalidUseOfNull);
        start = conv::toLong(a[0]);
        if (start < 1) raise(Err::InvalidProcedureCall);
        i = 1;
    }
    bool tc = compareMode(a, n, 3);
    if (a[i].isNull() || a[i + 1].isNull()) return Value::null();
    std::string s1 = text(a[i]), s2 = text(a[i + 1]);
    bool ascii = text16::isAscii(s1);
    size_t len1 = ascii ? s1.size() : text16::unitCount(s1);
    if (static_cast<size_t>(start) > len1) return Value::lng(0);
    if (s2.empty()) return Value::lng(start);
    // UTF-8 matches only on letter boundaries, so the byte search serves for all texts.
    size_t from = ascii ? static_cast<size_t>(start - 1) : text16::encode(text16::decode(s1).substr(0, start - 1)).size();
    size_t p = findText(in, s1, s2, from, tc);
    if (p == std::string::npos) return Value::lng(0);
    return Value::lng(static_cast<int32_t>((ascii ? p : text16::unitsBefore(s1, p)) + 1));
}
Value fInStrRev(Interp& in, A a, int n) {
    for (int i = 0; i < n; ++i)
        if (a[i].isNull()) raise(Err::InvalidUseOfNull);
    std::string t1 = text(a[0]), t2 = text(a[1]);
    int32_t start = has(a, n, 2) ? conv::toLong(a[2]) : -1;
    if (start == 0 || start < -1) raise(Err::InvalidProcedureCall);
    bool tc = compareMode(a, n, 3);
    bool ascii = text16::isAscii(t1) && text16::isAscii(t2);
    // Non-ASCII texts are searched as units, one unit per byte pair.
    std::u16string u1, u2;
    if (!ascii) { u1 = text16::decode(t1); u2 = text16::decode(t2); }
    size_t len1 = ascii ? t1.size() : u1.size(), len2 = ascii ? t2.size() : u2.size();
    if (start == -1) start = static_cast<int32_t>(len1);
    if (static_cast<size_t>(start) > len1) return Value::lng(0);
    if (len2 == 0) return Value::lng(start);
    if (len2 > static_cast<size_t>(start)) return Value::lng(0);
    unsigned counter = 0;
    for (size_t pos = static_cast<size_t>(start) - len2 + 1; pos-- > 0;) {
        if ((++counter & 0xFFFF) == 0) in.poll();
        bool same;
        if (ascii) {
            same = compareText(std::string_view(t1).substr(pos, len2), t2, tc) == 0;
        } else {
            same = true;
            for (size_t k = 0; k < len2 && same; ++k) {
                char16_t x = u1[pos + k], y = u2[k];
                same = tc ? text16::lower(x) == text16::lower(y) : x == y;
            }
        }
        if (same) return Value::lng(static_cast<int32_t>(pos + 1));
    }
    return Value::lng(0);
}
Value fLCase(Interp&, A a, int) {
    if (a[0].isNull()) return a[0];
    std::string s = text(a[0]);
    if (text16::isAscii(s)) return Value::str(lower(std::move(s)));
    std::u16string u = text16::decode(s);
    for (auto& c : u) c = text16::lower(c);
    return Value::str(text16::encode(u));
}Value fUCase(Interp&, A a, int) {
    if (a[0].isNull()) return a[0];
    std::string s = text(a[0]);
    if (text16::isAscii(s)) return Value::str(upper(std::move(s)));
    std::u16string u = text16::decode(s);
    for (auto& c : u) c = text16::upper(c);
    return Value::str(text16::encode(u));
}Value fLeft(Interp&, A a, int) {
    int32_t len = nonNegLong(a[1]);
    if (a[0].isNull()) return a[0];
    std::string s = text(a[0]);
    if (text16::isAscii(s)) return Value::str(s.substr(0, std::min<size_t>(len, s.size())));
    std::u16string u = text16::decode(s);
    return Value::str(text16::encode(std::u16string_view(u).substr(0, std::min<size_t>(len, u.size()))));
}Value fRight(Interp&, A a, int) {
    int32_t len = nonNegLong(a[1]);
    if (a[0].isNull()) return a[0];
    std::string s = text(a[0]);
    if (text16::isAscii(s)) {
        size_t l = std::min<size_t>(len, s.size());
        return Value::str(s.substr(s.size() - l));
    }
    std::u16string u = text16::decode(s);
    size_t l = std::min<size_t>(len, u.size());
    return Value::str(text16::encode(std::u16string_view(u).substr(u.size() - l)));
}Value fMid(Interp&, A a, int n) {
    if (a[1].isNull() || (has(a, n, 2) && a[2].isNull())) raise(Err::InvalidUseOfNull);
    int32_t start = conv::toLong(a[1]);
    if (start < 1) raise(Err::InvalidProcedureCall);
    int32_t len = has(a, n, 2) ? nonNegLong(a[2]) : -1;
    if (a[0].isNull()) return a[0];
    std::string s = text(a[0]);
    if (text16::isAscii(s)) {
        if (static_cast<size_t>(start) > s.size()) return Value::str("");
        return Value::str(len < 0 ? s.substr(start - 1) : s.substr(start - 1, static_cast<size_t>(len)));
    }
    std::u16string u = text16::decode(s);
    if (static_cast<size_t>(start) > u.size()) return Value::str("");
    std::u16string_view v(u);
    return Value::str(text16::encode(len < 0 ? v.substr(start - 1) : v.substr(start - 1, static_cast<size_t>(len))));
}Value fLen(Interp&, A a, int) {
    if (a[0].isNull()) return a[0];
    return Value::lng(static_cast<int32_t>(text16::unitCount(text(a[0]))));
}std::string trimLeft(const std::string& s) {
    size_t i = s.find_first_not_of(' ');
    return i == std::string::npos ? std::string() : s.substr(i);
}
std::string trimRight(const std::string& s) {
    size_t i = s.find_last_not_of(' ');
    return i == std::string::npos ? std::string() : s.substr(0, i + 1);
}
Value fLTrim(Interp&, A a, int) { return a[0].isNull() ? a[0] : Value::str(trimLeft(text(a[0]))); }
Value fRTrim(Interp&, A a, int) { return a[0].isNull() ? a[0] : Value::str(trimRight(text(a[0]))); }
Value fTrim(Interp&, A a, int) { return a[0].isNull() ? a[0] : Value::str(trimLeft(trimRight(text(a[0])))); }
Value fSpace(Interp& in, A a, int) {
    int32_t n = nonNegLong(a[0]);
    in.checkLength(static_cast<size_t>(n));
    return Value::str(std::string(static_cast<size_t>(n), ' '));
}
Value fString(Interp& in, A a, int) {
    int32_t n = nonNegLong(a[0]);
    if (a[1].isNull()) return a[1];
    std::string unit;
    if (a[1].isString()) {
        const std::string& t = a[1].s();
        if (t.empty()) raise(Err::InvalidProcedureCall);
        unit = static_cast<unsigned char>(t[0]) < 0x80 ? t.substr(0, 1) : text16::fromUnit(text16::decode(t)[0]);
    } else {
        int32_t code = conv::toLong(a[1]);
        unit = text16::fromUnit(text16::fromAnsi(static_cast<unsigned char>(((code % 256) + 256) % 256)));
    }
    in.checkLength(static_cast<size_t>(n) * unit.size());
    if (unit.size() == 1) return Value::str(std::string(static_cast<size_t>(n), unit[0]));
    std::string out;
    out.reserve(static_cast<size_t>(n) * unit.size());
    for (int32_t i = 0; i < n; ++i) out += unit;
    return Value::str(std::move(out));
}Value fStrReverse(Interp&, A a, int) {
    std::string s = text(a[0]);
    if (text16::isAscii(s)) {
        std::reverse(s.begin(), s.end());
        return Value::str(std::move(s));
    }
    std::u16string u = text16::decode(s);
    std::reverse(u.begin(), u.end());
    return Value::str(text16::encode(u));
}Value fStrComp(Interp&, A a, int n) {
    bool tc = compareMode(a, n, 2);
    if (a[0].isNull() || a[1].isNull()) return Value::null();
    return Value::integer(compareText(text(a[0]), text(a[1]), tc));
}

Value fReplace(Interp& in, A a, int n) {
    for (int i = 0; i < n; ++i)
        if (a[i].isNull()) raise(Err::InvalidUseOfNull);
    std::string s = text(a[0]), find = text(a[1]), repl = text(a[2]);
    int32_t start = has(a, n, 3) ? conv::toLong(a[3]) : 1;
    int32_t count = has(a, n, 4) ? conv::toLong(a[4]) : -1;
    bool tc = compareMode(a, n, 5);
    if (start < 1 || count < -1) raise(Err::InvalidProcedureCall);
    if (static_cast<size_t>(start) > s.size()) return Value::str("");
    std::string src = s.substr(start - 1);
    if (find.empty() || count == 0) return Value::str(std::move(src));
    std::string out;
    size_t pos = 0;
    int32_t done = 0;
    for (;;) {
        if (count >= 0 && done >= count) break;
        size_t f = findText(in, src, find, pos, tc);
        if (f == std::string::npos) break;
        out.append(src, pos, f - pos);
        out += repl;
        in.checkLength(out.size());
        pos = f + find.size();
        ++done;
    }
    out.append(src, pos, std::string::npos);
    in.checkLength(out.size());
    return Value::str(std::move(out));
}

Value makeArray(std::vector<Value> items) {
    auto* arr = new ArrayObj;
    Value v = Value::array(arr);
    arr->dims.push_back(static_cast<int32_t>(items.size()));
    arr->data.assign(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    return v;
}

Value fSplit(Interp& in, A a, int n) {
    if (a[0].isNull()) raise(Err::InvalidUseOfNull);
    std::string s = text(a[0]);
    std::string delim = has(a, n, 1) ? text(a[1]) : " ";
    for (int i = 1; i < n; ++i)
        if (a[i].isNull()) raise(Err::InvalidUseOfNull);
    int32_t limit = has(a, n, 2) ? conv::toLong(a[2]) : -1;
    if (has(a, n, 3) && conv::toLong(a[3]) == 2) raise(Err::InvalidProcedureCall);  // no database to compare with
    bool tc = compareMode(a, n, 3);
    if (limit < -1) raise(Err::InvalidProcedureCall);
    std::vector<Value> parts;
    if (s.empty() || limit == 0) return makeArray(std::move(parts));
    if (delim.empty()) {
        parts.push_back(Value::str(s));
        return makeArray(std::move(parts));
    }
    size_t pos = 0;
    for (;;) {
        if (limit > 0 && static_cast<int32_t>(parts.size()) == limit - 1) break;
        size_t f = findText(in, s, delim, pos, tc);
        if (f == std::string::npos) break;
        parts.push_back(Value::str(s.substr(pos, f - pos)));
        in.checkElements(parts.size());
        pos = f + delim.size();
    }
    parts.push_back(Value::str(s.substr(pos)));
    return makeArray(std::move(parts));
}

const ArrayObj* oneDim(const Value& v, Err multiDimError = Err::InvalidProcedureCall) {
    if (v.isNull()) raise(Err::InvalidUseOfNull);
    if (v.isObject()) raise(v.obj() ? Err::NoSuchMember : Err::ObjectNotSet);
    if (!v.isArray()) raise(Err::TypeMismatch);
    const ArrayObj* arr = v.arr();
    if (arr->dims.size() != 1) raise(multiDimError);
    return arr;
}

Value fJoin(Interp& in, A a, int n) {
    const ArrayObj* arr = oneDim(a[0], Err::TypeMismatch);
    if (has(a, n, 1) && a[1].isNull()) raise(Err::InvalidUseOfNull);
    std::string delim = has(a, n, 1) ? text(a[1]) : " ";
    std::string out;
    for (size_t i = 0; i < arr->data.size(); ++i) {
        if (i) out += delim;
        const Value& e = arr->data[i];
        if (e.isNull() || e.isArray()) raise(Err::TypeMismatch);
        out += text(e.isObject() ? in.deref(e) : e);
        in.checkLength(out.size());
    }
    return Value::str(std::move(out));
}

Value fFilter(Interp& in, A a, int n) {
    const ArrayObj* arr = oneDim(a[0]);
    if (a[1].isNull()) raise(Err::InvalidUseOfNull);
    std::string what = text(a[1]);
    bool include = has(a, n, 2) ? conv::toBool(a[2]) : true;
    bool tc = compareMode(a, n, 3);
    std::vector<Value> out;
    for (const auto& e : arr->data) {
        if (e.isNull()) raise(Err::InvalidUseOfNull);
        std::string s = text(e);
        bool found = findText(in, s, what, 0, tc) != std::string::npos;
        if (found == include) out.push_back(Value::str(s));
    }
    return makeArray(std::move(out));
}

// ----- arrays

Value fArray(Interp& in, A a, int n) {
    in.checkElements(static_cast<uint64_t>(n));
    std::vector<Value> items(a, a + n);
    for (auto& v : items)
        if (v.isMissing()) raise(Err::ArgumentNotOptional);
    return makeArray(std::move(items));
}
Value bound(A a, int n, bool upperBound) {
    if (!a[0].isArray()) raise(Err::TypeMismatch);
    const ArrayObj* arr = a[0].arr();
    int32_t d = has(a, n, 1) ? conv::toLong(a[1]) : 1;
    if (d < 1 || static_cast<size_t>(d) > arr->dims.size()) raise(Err::SubscriptOutOfRange);
    return Value::lng(upperBound ? arr->dims[d - 1] - 1 : 0);
}
Value fLBound(Interp&, A a, int n) { return bound(a, n, false); }
Value fUBound(Interp&, A a, int n) { return bound(a, n, true); }

// ----- dates

double dateArg(const Value& v) { return conv::toDate(v); }

Value fDate(Interp&, A, int) { return Value::date(std::floor(dt::now())); }
Value fNow(Interp&, A, int) { return Value::date(dt::now()); }
Value fTime(Interp&, A, int) {
    double n = dt::now();
    return Value::date(n - std::floor(n));
}
Value fTimer(Interp&, A, int) {
    auto tp = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(tp);
    std::tm tm{};
    localtime_r(&t, &tm);
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(tp.time_since_epoch()).count() % 1000000;
    double secs = tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec + static_cast<double>(us) / 1e6;
    return Value::single(std::floor(secs * 100) / 100);
}

template <int Part>
Value datePart(Interp&, A a, int) {
    if (a[0].isNull()) return a[0];
    dt::Parts p = dt::split(dateArg(a[0]));
    int r = Part == 0 ? p.year : Part == 1 ? p.month : Part == 2 ? p.day : Part == 3 ? p.hour : Part == 4 ? p.minute : p.second;
    return Value::integer(r);
}

int firstDayArg(A a, int n, int i) {
    int32_t f = has(a, n, i) ? conv::toLong(a[i]) : 1;
    if (f < 0 || f > 7) raise(Err::InvalidProcedureCall);
    return f == 0 ? 1 : f;
}

Value fWeekday(Interp&, A a, int n) {
    if (has(a, n, 1) && a[1].isNull()) raise(Err::InvalidUseOfNull);
    int first = firstDayArg(a, n, 1);
    if (a[0].isNull()) return a[0];
    int wd = dt::weekday(dateArg(a[0]));
    return Value::integer((wd - first + 7) % 7 + 1);
}
Value fWeekdayName(Interp&, A a, int n) {
    int32_t wd = conv::toLong(a[0]);
    bool abbrev = has(a, n, 1) && conv::toBool(a[1]);
    int first = firstDayArg(a, n, 2);
    if (wd < 1 || wd > 7) raise(Err::InvalidProcedureCall);
    return Value::str(dt::weekdayName((wd - 1 + first - 1) % 7 + 1, abbrev));
}
Value fMonthName(Interp&, A a, int n) {
    if (a[0].isNull() || (has(a, n, 1) && a[1].isNull())) raise(Err::InvalidUseOfNull);
    int32_t m = conv::toLong(a[0]);
    if (m < 1 || m > 12) raise(Err::InvalidProcedureCall);
    return Value::str(dt::monthName(m, has(a, n, 1) && conv::toBool(a[1])));
}
Value fDateSerial(Interp&, A a, int) {
    int32_t y = conv::toInteger(a[0]), m = conv::toInteger(a[1]), d = conv::toInteger(a[2]);
    if (y >= 0 && y < 30) y += 2000;
    else if (y >= 30 && y < 100) y += 1900;
    double s = dt::serialFromDate(y, m, d);
    if (!dt::inRange(s)) raise(Err::InvalidProcedureCall);
    return Value::date(s);
}
Value fTimeSerial(Interp&, A a, int) {
    int32_t h = conv::toInteger(a[0]), m = conv::toInteger(a[1]), s = conv::toInteger(a[2]);
    double t = (static_cast<double>(h) * 3600 + static_cast<double>(m) * 60 + s) / 86400.0;
    if (t < 0) {
        // Negative times count back from midnight the way the date format expects.
        double days = std::floor(t);
        double frac = t - days;
        t = days - 1 + (1 - frac);
        if (frac == 0) t = days;
    }
    return Value::date(t);
}
Value fDateValue(Interp&, A a, int) {
    if (a[0].isNull()) return a[0];
    return Value::date(std::trunc(dateArg(a[0])));
}
Value fTimeValue(Interp&, A a, int) {
    if (a[0].isNull()) return a[0];
    double d = dateArg(a[0]);
    return Value::date(std::fabs(d - std::trunc(d)));
}

std::string intervalArg(const Value& v) { return lower(text(v)); }

double addMonths(double serial, int64_t months) {
    dt::Parts p = dt::split(serial);
    int64_t total = static_cast<int64_t>(p.year) * 12 + (p.month - 1) + months;
    if (total < 100 * 12 || total > 9999 * 12 + 11) raise(Err::InvalidProcedureCall);
    int y = static_cast<int>(total / 12), m = static_cast<int>(total % 12) + 1;
    static const int dim[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int maxd = dim[m - 1] + ((m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) ? 1 : 0);
    p.year = y;
    p.month = m;
    p.day = std::min(p.day, maxd);
    return dt::join(p);
}

int64_t absSeconds(double serial) {
    dt::Parts p = dt::split(serial);
    int64_t days = static_cast<int64_t>(dt::daysFromCivil(p.year, p.month, p.day));
    return days * 86400 + p.hour * 3600 + p.minute * 60 + p.second;
}
int64_t absDays(double serial) {
    dt::Parts p = dt::split(serial);
    return dt::daysFromCivil(p.year, p.month, p.day);
}
int64_t floorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

Value fDateAdd(Interp&, A a, int) {
    std::string iv = intervalArg(a[0]);
    double num = conv::toDouble(a[1]);
    if (a[2].isNull()) return a[2];
    double d = dateArg(a[2]);
    int64_t k = static_cast<int64_t>(std::trunc(num));
    if (std::fabs(num) > 1e9) raise(Err::InvalidProcedureCall);
    double r;
    if (iv == "yyyy") r = addMonths(d, k * 12);
    else if (iv == "q") r = addMonths(d, k * 3);
    else if (iv == "m") r = addMonths(d, k);
    else if (iv == "y" || iv == "d" || iv == "w") r = d + static_cast<double>(k);
    else if (iv == "ww") r = d + static_cast<double>(k) * 7;
    else if (iv == "h" || iv == "n" || iv == "s") {
        int64_t unit = iv == "h" ? 3600 : iv == "n" ? 60 : 1;
        int64_t secs = absSeconds(d) + k * unit;
        int64_t days = floorDiv(secs, 86400);
        int64_t rem = secs - days * 86400;
        if (days < -1000000 || days > 4000000) raise(Err::InvalidProcedureCall);
        dt::Parts p;
        dt::civilFromDays(days, p.year, p.month, p.day);
        p.hour = static_cast<int>(rem / 3600);
        p.minute = static_cast<int>(rem / 60 % 60);
        p.second = static_cast<int>(rem % 60);
        r = dt::join(p);
    } else raise(Err::InvalidProcedureCall);
    if (!dt::inRange(r)) raise(Err::InvalidProcedureCall);
    return Value::date(r);
}

Value fDateDiff(Interp&, A a, int n) {
    std::string iv = intervalArg(a[0]);
    if (a[1].isNull() || a[2].isNull()) return Value::null();
    double d1 = dateArg(a[1]), d2 = dateArg(a[2]);
    int first = firstDayArg(a, n, 3);
    dt::Parts p1 = dt::split(d1), p2 = dt::split(d2);
    int64_t r;
    if (iv == "yyyy") r = p2.year - p1.year;
    else if (iv == "q") r = (p2.year * 4 + (p2.month - 1) / 3) - (p1.year * 4 + (p1.month - 1) / 3);
    else if (iv == "m") r = (p2.year * 12 + p2.month) - (p1.year * 12 + p1.month);
    else if (iv == "y" || iv == "d") r = absDays(d2) - absDays(d1);
    else if (iv == "w") r = (absDays(d2) - absDays(d1)) / 7;
    else if (iv == "ww") {
        // Count the first-day-of-week boundaries between the two dates.
        auto weekIndex = [&](double s) {
            int64_t days = absDays(s);
            int wd = dt::weekday(s);
            int offset = (wd - first + 7) % 7;
            return floorDiv(days - offset, 7);
        };
        r = weekIndex(d2) - weekIndex(d1);
    } else if (iv == "h") r = floorDiv(absSeconds(d2), 3600) - floorDiv(absSeconds(d1), 3600);
    else if (iv == "n") r = floorDiv(absSeconds(d2), 60) - floorDiv(absSeconds(d1), 60);
    else if (iv == "s") r = absSeconds(d2) - absSeconds(d1);
    else raise(Err::InvalidProcedureCall);
    if (r < INT32_MIN || r > INT32_MAX) raise(Err::Overflow);
    return Value::lng(static_cast<int32_t>(r));
}

// Week number of a day in its year. Week 1 holds January 1 (vbFirstJan1), or is the first
// with four days of the year (vbFirstFourDays), or the first full week (vbFirstFullWeek).
// Days before week 1 belong to the last week of the year before; like the language, days at
// the end of a year never count as week 1 of the next.
int weekOfYear(int64_t day, int year, int firstDay, int firstWeek) {
    int64_t jan1 = dt::daysFromCivil(year, 1, 1);
    // Weekday of January 1, 1 = Sunday; days since epoch 1970-01-01 (a Thursday).
    int jan1Weekday = static_cast<int>(((jan1 + 4) % 7 + 7) % 7) + 1;
    int off = (jan1Weekday - firstDay + 7) % 7;  // days of its week before January 1
    int64_t start = jan1 - off;                    // first day of the week holding January 1
    if (firstWeek == 2 && 7 - off < 4) start += 7;
    if (firstWeek == 3 && off != 0) start += 7;
    if (day < start) return weekOfYear(day, year - 1, firstDay, firstWeek);
    return static_cast<int>((day - start) / 7) + 1;
}

Value fDatePart(Interp&, A a, int n) {
    std::string iv = intervalArg(a[0]);
    if (a[1].isNull()) return a[1];
    double d = dateArg(a[1]);
    int first = firstDayArg(a, n, 2);
    dt::Parts p = dt::split(d);
    int r;
    if (iv == "yyyy") r = p.year;
    else if (iv == "q") r = (p.month - 1) / 3 + 1;
    else if (iv == "m") r = p.month;
    else if (iv == "y") r = static_cast<int>(absDays(d) - dt::daysFromCivil(p.year, 1, 1)) + 1;
    else if (iv == "d") r = p.day;
    else if (iv == "w") r = (dt::weekday(d) - first + 7) % 7 + 1;
    else if (iv == "ww") {
        int32_t firstWeek = has(a, n, 3) ? conv::toLong(a[3]) : 1;
        if (firstWeek < 0 || firstWeek > 3) raise(Err::InvalidProcedureCall);
        r = weekOfYear(absDays(d), p.year, first, firstWeek == 0 ? 1 : firstWeek);
    } else if (iv == "h") r = p.hour;
    else if (iv == "n") r = p.minute;
    else if (iv == "s") r = p.second;
    else raise(Err::InvalidProcedureCall);
    return Value::integer(r);
}

// ----- formatting

// Digits of |x| rounded half away from zero at `decimals` places, judged on the value's
// 15-significant-digit text, so 2.675 rounds up as written.
std::string fixedDigits(double x, int decimals) {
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
    if (intDigits <= 0) {
        digits = std::string(static_cast<size_t>(-intDigits + 1), '0') + mant;
        pointPos = 1;
    } else {
        digits = mant;
        if (static_cast<int>(digits.size()) < intDigits) digits.append(intDigits - digits.size(), '0');
        pointPos = intDigits;
    }
    int keep = pointPos + decimals;
    if (static_cast<int>(digits.size()) < keep) digits.append(keep - digits.size(), '0');
    bool up = static_cast<int>(digits.size()) > keep && digits[keep] >= '5';
    digits.resize(keep);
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
    intPart = nz == std::string::npos ? "0" : intPart.substr(nz);
    std::string frac = digits.substr(pointPos);
    return frac.empty() ? intPart : intPart + "." + frac;
}

int triState(A a, int n, int i, int def) {
    if (!has(a, n, i)) return def;
    int32_t v = conv::toLong(a[i]);
    if (v == -2) return def;
    return v != 0 ? 1 : 0;
}

// Format functions: a Null value is a type mismatch, a Null option an invalid use of Null.
void formatArgs(A a, int n) {
    if (a[0].isNull()) raise(Err::TypeMismatch);
    for (int i = 1; i < n; ++i)
        if (a[i].isNull()) raise(Err::InvalidUseOfNull);
}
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
        for (size_t i = intPart.size(); i-- > 0;) {
            g.insert(g.begin(), intPart[i]);
            if (++cnt % 3 == 0 && i > 0) g.insert(g.begin(), ',');
        }
        intPart = g;
    }
    if (!leading && intPart == "0" && !frac.empty()) intPart.clear();
    std::string out = intPart + frac;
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
    return Value::str(formatNumberText(conv::toDouble(a[0]) * 100, a, n, 1) + "%");
}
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
Value fFormatDateTime(Interp&, A a, int n) {
    formatArgs(a, n);
    double d = dateArg(a[0]);
    int32_t f = has(a, n, 1) ? conv::toLong(a[1]) : 0;
    switch (f) {
    case 0: return Value::str(dt::formatDate(d));
    case 1: return Value::str(dt::formatLongDate(d));
    case 2: {
        dt::Parts p = dt::split(d);
        return Value::str(std::to_string(p.month) + "/" + std::to_string(p.day) + "/" + std::to_string(p.year));
    }
    case 3: return Value::str(dt::formatLongTime(d));
    case 4: return Value::str(dt::formatShortTime(d));
    default: raise(Err::InvalidProcedureCall);
    }
}

// ----- objects and host

Value fCreateObject(Interp& in, A a, int) { return in.createObject(text(a[0])); }
Value fGetObject(Interp&, A a, int n) { raise(Err::CannotCreateObject, n > 1 ? text(a[1]) : std::string()); }
Value fScriptEngine(Interp&, A, int) { return Value::str("VBScript"); }
Value fEngineMajor(Interp&, A, int) { return Value::lng(5); }
Value fEngineMinor(Interp&, A, int) { return Value::lng(8); }
Value fEngineBuild(Interp&, A, int) { return Value::lng(16384); }
Value fRGB(Interp&, A a, int) {
    int32_t r = conv::toLong(a[0]), g = conv::toLong(a[1]), b = conv::toLong(a[2]);
    auto clamp = [](int32_t v) { if (v < 0) raise(Err::InvalidProcedureCall); return std::min(v, 255); };
    return Value::lng(clamp(r) + clamp(g) * 256 + clamp(b) * 65536);
}
// No window can open here: a message box writes its text to the output and answers OK.
Value fMsgBox(Interp& in, A a, int) {
    Value v = a[0];
    in.host().write(conv::toDisplay(v) + "\n");
    return Value::integer(1);
}
Value fInputBox(Interp&, A, int) { return Value::str(""); }
// Escape keeps letters, digits and @*_+-./; other characters become %XX.
Value fEscape(Interp& in, A a, int) {
    if (a[0].isNull()) return a[0];
    std::string s = text(a[0]), out;
    static const char* hex = "0123456789ABCDEF";
    for (char16_t c : units(s)) {
        if (c < 0x80 && (ascii::isAlnum(static_cast<unsigned char>(c)) || std::strchr("@*_+-./", static_cast<char>(c)))) {
            out += static_cast<char>(c);
        } else if (c < 0x100) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += "%u";
            for (int shift = 12; shift >= 0; shift -= 4) out += hex[(c >> shift) & 15];
        }
    }
    in.checkLength(out.size());
    return Value::str(std::move(out));
}
Value fUnescape(Interp&, A a, int) {
    if (a[0].isNull()) return a[0];
    std::u16string s = units(text(a[0])), out;
    auto hexval = [](char16_t c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 5 < s.size() && s[i + 1] == 'u' && hexval(s[i + 2]) >= 0 && hexval(s[i + 3]) >= 0 &&
            hexval(s[i + 4]) >= 0 && hexval(s[i + 5]) >= 0) {
            out += static_cast<char16_t>((hexval(s[i + 2]) << 12) | (hexval(s[i + 3]) << 8) | (hexval(s[i + 4]) << 4) | hexval(s[i + 5]));
            i += 5;
        } else if (s[i] == '%' && i + 2 < s.size() && hexval(s[i + 1]) >= 0 && hexval(s[i + 2]) >= 0) {
            out += static_cast<char16_t>(hexval(s[i + 1]) * 16 + hexval(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return Value::str(text16::encode(out));
}Value fEval(Interp& in, A a, int) { return in.evalText(text(a[0])); }
// The locale is fixed to US English (1033): numbers, dates and names are written that way.
Value fGetLocale(Interp&, A, int) { return Value::lng(1033); }
Value fSetLocale(Interp&, A, int) { return Value::lng(1033); }
Value fGetRef(Interp& in, A a, int) { return in.functionRef(lower(text(a[0]))); }
Value fExecute(Interp& in, A a, int) { in.executeText(text(a[0]), false); return {}; }
Value fExecuteGlobal(Interp& in, A a, int) { in.executeText(text(a[0]), true); return {}; }

const Builtin kBuiltins[] = {
    {"abs", 1, 1, fAbs}, {"array", 0, -1, fArray}, {"asc", 1, 1, fAsc}, {"ascb", 1, 1, fAscB},
    {"ascw", 1, 1, fAscW}, {"atn", 1, 1, fAtn}, {"cbool", 1, 1, fCBool, false, Builtin::Conversion}, {"cbyte", 1, 1, fCByte, false, Builtin::Conversion},
    {"ccur", 1, 1, fCCur, false, Builtin::Conversion}, {"cdate", 1, 1, fCDate, false, Builtin::Conversion}, {"cdbl", 1, 1, fCDbl, false, Builtin::Conversion}, {"chr", 1, 1, fChr},
    {"chrb", 1, 1, fChrB}, {"chrw", 1, 1, fChrW}, {"cint", 1, 1, fCInt, false, Builtin::Conversion}, {"clng", 1, 1, fCLng, false, Builtin::Conversion},
    {"cos", 1, 1, fCos}, {"createobject", 1, 2, fCreateObject}, {"csng", 1, 1, fCSng, false, Builtin::Conversion},
    {"cstr", 1, 1, fCStr}, {"date", 0, 0, fDate}, {"dateadd", 3, 3, fDateAdd},
    {"datediff", 3, 5, fDateDiff}, {"datepart", 2, 4, fDatePart}, {"dateserial", 3, 3, fDateSerial},
    {"datevalue", 1, 1, fDateValue}, {"day", 1, 1, datePart<2>}, {"escape", 1, 1, fEscape}, {"eval", 1, 1, fEval}, {"execute", 1, 1, fExecute}, {"executeglobal", 1, 1, fExecuteGlobal},
    {"exp", 1, 1, fExp},
    {"filter", 2, 4, fFilter}, {"fix", 1, 1, fFix}, {"formatcurrency", 1, 5, fFormatCurrency},
    {"formatdatetime", 1, 2, fFormatDateTime}, {"formatnumber", 1, 5, fFormatNumber},
    {"formatpercent", 1, 5, fFormatPercent}, {"getlocale", 0, 0, fGetLocale}, {"getobject", 0, 2, fGetObject}, {"getref", 1, 1, fGetRef}, {"hex", 1, 1, fHex},
    {"hour", 1, 1, datePart<3>}, {"inputbox", 1, 7, fInputBox}, {"instr", 2, 4, fInStr},
    {"instrb", 2, 4, fInStrB}, {"instrrev", 2, 4, fInStrRev}, {"int", 1, 1, fInt}, {"isarray", 1, 1, fIsArray, true},
    {"isdate", 1, 1, fIsDate, true}, {"isempty", 1, 1, fIsEmpty, true}, {"isnull", 1, 1, fIsNull, true},
    {"isnumeric", 1, 1, fIsNumeric, true}, {"isobject", 1, 1, fIsObject, true}, {"join", 1, 2, fJoin},
    {"lbound", 1, 2, fLBound}, {"lcase", 1, 1, fLCase}, {"left", 2, 2, fLeft}, {"leftb", 2, 2, fLeftB}, {"len", 1, 1, fLen}, {"lenb", 1, 1, fLenB},
    {"log", 1, 1, fLog}, {"ltrim", 1, 1, fLTrim}, {"mid", 2, 3, fMid}, {"midb", 2, 3, fMidB}, {"minute", 1, 1, datePart<4>},
    {"month", 1, 1, datePart<1>}, {"monthname", 1, 2, fMonthName}, {"msgbox", 1, 5, fMsgBox},
    {"now", 0, 0, fNow}, {"oct", 1, 1, fOct}, {"randomize", 0, 1, fRandomize, false, Builtin::SubOnly},
    {"replace", 3, 6, fReplace}, {"rgb", 3, 3, fRGB}, {"right", 2, 2, fRight}, {"rightb", 2, 2, fRightB}, {"rnd", 0, 1, fRnd},
    {"round", 1, 2, fRound}, {"rtrim", 1, 1, fRTrim}, {"scriptengine", 0, 0, fScriptEngine},
    {"scriptenginebuildversion", 0, 0, fEngineBuild}, {"scriptenginemajorversion", 0, 0, fEngineMajor},
    {"scriptengineminorversion", 0, 0, fEngineMinor}, {"second", 1, 1, datePart<5>}, {"setlocale", 0, 1, fSetLocale},
    {"sgn", 1, 1, fSgn}, {"sin", 1, 1, fSin}, {"space", 1, 1, fSpace}, {"split", 1, 4, fSplit},
    {"sqr", 1, 1, fSqr}, {"strcomp", 2, 3, fStrComp}, {"string", 2, 2, fString},
    {"strreverse", 1, 1, fStrReverse}, {"tan", 1, 1, fTan}, {"time", 0, 0, fTime},
    {"timer", 0, 0, fTimer}, {"timeserial", 3, 3, fTimeSerial}, {"timevalue", 1, 1, fTimeValue},
    {"trim", 1, 1, fTrim}, {"typename", 1, 1, fTypeName, true}, {"unescape", 1, 1, fUnescape}, {"ubound", 1, 2, fUBound},
    {"ucase", 1, 1, fUCase}, {"vartype", 1, 1, fVarType, true}, {"weekday", 1, 2, fWeekday},
    {"weekdayname", 1, 3, fWeekdayName}, {"year", 1, 1, datePart<0>},
};

struct ConstEntry { const char* name; Value (*make)(); };

}  // namespace

const Builtin* findBuiltin(std::string_view name) {
    static const std::unordered_map<std::string_view, const Builtin*> table = [] {
        std::unordered_map<std::string_view, const Builtin*> m;
        for (const auto& b : kBuiltins) m.emplace(b.name, &b);
        return m;
    }();
    auto it = table.find(name);
    return it == table.end() ? nullptr : it->second;
}

bool findConstant(std::string_view name, Value& out) {
    if (name.size() < 3 || name[0] != 'v' || name[1] != 'b') return false;
    struct Num { const char* n; int32_t v; bool isLong = false; };
    static const Num nums[] = {
        {"vbempty", 0}, {"vbnull", 1}, {"vbinteger", 2}, {"vblong", 3}, {"vbsingle", 4},
        {"vbdouble", 5}, {"vbcurrency", 6}, {"vbdate", 7}, {"vbstring", 8}, {"vbobject", 9},
        {"vberror", 10}, {"vbboolean", 11}, {"vbvariant", 12}, {"vbdataobject", 13},
        {"vbdecimal", 14}, {"vbbyte", 17}, {"vbarray", 8192}, {"vbbinarycompare", 0},
        {"vbtextcompare", 1}, {"vbdatabasecompare", 2}, {"vbusedefault", -2}, {"vbtrue", -1},
        {"vbfalse", 0}, {"vbsunday", 1}, {"vbmonday", 2}, {"vbtuesday", 3}, {"vbwednesday", 4},
        {"vbthursday", 5}, {"vbfriday", 6}, {"vbsaturday", 7}, {"vbusesystemdayofweek", 0},
        {"vbusesystem", 0}, {"vbfirstjan1", 1}, {"vbfirstfourdays", 2}, {"vbfirstfullweek", 3},
        {"vbgeneraldate", 0}, {"vblongdate", 1}, {"vbshortdate", 2}, {"vblongtime", 3},
        {"vbshorttime", 4}, {"vbobjecterror", static_cast<int32_t>(0x80040000), true}, {"vbokonly", 0},
        {"vbokcancel", 1}, {"vbabortretryignore", 2}, {"vbyesnocancel", 3}, {"vbyesno", 4},
        {"vbretrycancel", 5}, {"vbcritical", 16}, {"vbquestion", 32}, {"vbexclamation", 48},
        {"vbinformation", 64}, {"vbdefaultbutton1", 0}, {"vbdefaultbutton2", 256},
        {"vbdefaultbutton3", 512}, {"vbdefaultbutton4", 768}, {"vbapplicationmodal", 0},
        {"vbsystemmodal", 4096}, {"vbok", 1}, {"vbcancel", 2}, {"vbabort", 3}, {"vbretry", 4},
        {"vbignore", 5}, {"vbyes", 6}, {"vbno", 7}, {"vbblack", 0, true}, {"vbred", 0xFF, true},
        {"vbgreen", 0xFF00, true}, {"vbyellow", 0xFFFF, true}, {"vbblue", 0xFF0000, true},
        {"vbmagenta", 0xFF00FF, true}, {"vbcyan", 0xFFFF00, true}, {"vbwhite", 0xFFFFFF, true},
        {"vbmsgboxhelpbutton", 16384, true}, {"vbmsgboxsetforeground", 65536, true},
        {"vbmsgboxright", 524288, true}, {"vbmsgboxrtlreading", 1048576, true},
    };
    struct Str { const char* n; const char* v; size_t len; };
    static const Str strs[] = {
        {"vbcrlf", "\r\n", 2}, {"vbnewline", "\r\n", 2}, {"vbcr", "\r", 1}, {"vblf", "\n", 1},
        {"vbtab", "\t", 1}, {"vbnullstring", "", 0}, {"vbnullchar", "\0", 1}, {"vbformfeed", "\f", 1},
        {"vbverticaltab", "\v", 1}, {"vbback", "\b", 1},
    };
    // Index: >= 0 a number, < 0 a text (-1 - position).
    static const std::unordered_map<std::string_view, int> table = [] {
        std::unordered_map<std::string_view, int> m;
        for (size_t i = 0; i < sizeof nums / sizeof nums[0]; ++i) m.emplace(nums[i].n, static_cast<int>(i));
        for (size_t i = 0; i < sizeof strs / sizeof strs[0]; ++i) m.emplace(strs[i].n, -1 - static_cast<int>(i));
        return m;
    }();
    auto it = table.find(name);
    if (it == table.end()) return false;
    if (it->second < 0) {
        const Str& s = strs[-1 - it->second];
        out = Value::str(std::string(s.v, s.len));
        return true;
    }
    const Num& x = nums[it->second];
    if (x.v >= -32768 && x.v <= 32767 && !x.isLong) out = Value::integer(x.v);
    else out = Value::lng(x.v);
    return true;
}

}  // namespace qvs
