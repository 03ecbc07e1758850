/*
 * Implements the script's variant values: storage accounting and reference-counted teardown,
 * runtime errors, conversions between subtypes, and the arithmetic, logical and comparison
 * operators with their result-type rules. Allocations are charged to a per-thread RunBudget, and
 * tRunBudget must be set before chargeSlow runs. Arrays are shared by reference count and copied
 * on the first write through arrMut. Operators first propagate Null, turn operands into numbers
 * with conv::toNumeric, then pick a result subtype from the operand subtypes, widening to Long or
 * Double when the result does not fit. Every failure is thrown as a ScriptError built by raise.
 */
#include "value.h"
#include "ascii.h"

#include "datetime.h"
#include "text16.h"
#include "object.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace qvs {

// ---------------------------------------------------------------------------------------
// Storage

thread_local constinit RunBudget* tRunBudget = nullptr;

// Adds bytes to two counters. work invokes the poll callback once 4 MiB have accumulated and is
// then reset. used is checked against limit, where a limit of 0 means no cap. tRunBudget must be
// non-null for this thread.
void chargeSlow(size_t bytes) {
    RunBudget* b = tRunBudget;
    b->work += bytes;
    if (b->work >= (size_t(4) << 20) && b->poll) {
        b->work = 0;
        b->poll(b->pollContext);
    }
    // The test is written as used > limit - bytes so the sum never wraps. Example: with limit 100,
    // used 90 and bytes 20, 90 > 80 raises OutOfMemory and used stays 90.
    if (b->limit && (bytes > b->limit || b->used > b->limit - bytes)) raise(Err::OutOfMemory);
    b->used += bytes;
}

// Objects whose count reaches zero while another object is being finalized are queued rather than
// recursed into, so freeing a long chain uses a fixed stack depth. The thread-local active flag
// marks the outermost call, and that call drains the queue. When finalize returns false, the
// object is not deleted here.
void destroyRc(RcBase* p) {
    static thread_local bool active = false;
    static thread_local std::vector<RcBase*> pending;
    assert(p->rc == 0);
    if (active) { pending.push_back(p); return; }
    active = true;
    if (p->finalize()) delete p;
    while (!pending.empty()) {
        RcBase* q = pending.back();
        pending.pop_back();
        if (q->finalize()) delete q;
    }
    active = false;
}

Value Value::array(ArrayObj* a) {
    Value v; v.t_ = VT::Array; v.p_ = a; retain(a); return v;
}
ArrayObj* Value::arr() const { return static_cast<ArrayObj*>(p_); }
// Copy on write. When another holder shares the array (rc above 1), this Value takes a private
// copy and drops its share of the old one, so writes never show through to other holders.
ArrayObj* Value::arrMut() {
    auto* a = static_cast<ArrayObj*>(p_);
    if (a->rc > 1) {
        auto* c = new ArrayObj(*a);
        // The copy's count is reset to zero so that the retain leaves it at exactly one.
        c->rc = 0;
        retain(c);
        release(a);
        p_ = c;
        a = c;
    }
    return a;
}

// Picks the smallest subtype that holds n: Integer for -32768..32767, then Long, then Double. For
// example, 40000 gives Long.
Value Value::fromInt64(int64_t n) {
    if (n >= -32768 && n <= 32767) return integer(static_cast<int32_t>(n));
    if (n >= INT32_MIN && n <= INT32_MAX) return lng(static_cast<int32_t>(n));
    return dbl(static_cast<double>(n));
}

// ---------------------------------------------------------------------------------------
// Errors

std::string errorText(int n) {
    // Each error in the QVS_RUNTIME_ERRORS list expands to a case that returns its text.
    switch (n) {
#define QVS_ERR_TEXT(name, number, text) case number: return text;
    QVS_RUNTIME_ERRORS(QVS_ERR_TEXT)
#undef QVS_ERR_TEXT
    default: return "Unknown runtime error";
    }
}

// The description comes from the error number; name is kept separately in the error.
void raise(Err number, std::string name) {
    ScriptError e;
    e.number = static_cast<int>(number);
    e.description = errorText(number);
    e.name = std::move(name);
    e.source = "Microsoft VBScript runtime error";
    throw e;
}

// ---------------------------------------------------------------------------------------
// Conversions

namespace conv {

// Under the default mode, nearbyint rounds ties to even: 2.5 gives 2 and 3.5 gives 4.
double roundHalfEven(double d) {
    double r = std::nearbyint(d);  // default rounding mode is to nearest, ties to even
    return r;
}

static std::string_view trimWs(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r' || s[a] == '\n')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r' || s[b - 1] == '\n')) --b;
    return s.substr(a, b - a);
}

// Accepts &H hex or &O octal of up to 32 bits, or a decimal with an optional sign, commas between
// digits before the point, one point, and an exponent introduced by E or D. Surrounding blanks are
// allowed; any other character left over makes the text fail.
bool parseNumber(std::string_view in, double& out) {
    std::string_view s = trimWs(in);
    if (s.empty()) return false;
    if (s.size() >= 2 && s[0] == '&') {
        char k = ascii::lower(s[1]);
        int base = k == 'h' ? 16 : k == 'o' ? 8 : 0;
        if (!base) return false;
        size_t i = 2;
        if (i >= s.size()) return false;
        uint64_t v = 0;
        for (; i < s.size(); ++i) {
            int dgt;
            char c = ascii::lower(s[i]);
            if (c >= '0' && c <= '9') dgt = c - '0';
            else if (base == 16 && c >= 'a' && c <= 'f') dgt = c - 'a' + 10;
            else return false;
            if (dgt >= base) return false;
            v = v * base + dgt;
            // Values wider than 32 bits are refused rather than wrapped.
            if (v > 0xFFFFFFFFull) return false;
        }
        // Up to four hex digits read as a 16-bit value, more as 32-bit, both signed.
        if (base == 16 && s.size() - 2 <= 4) out = static_cast<int16_t>(static_cast<uint16_t>(v));
        else if (base == 8 && v <= 0xFFFF) out = static_cast<int16_t>(static_cast<uint16_t>(v));
        else out = static_cast<int32_t>(static_cast<uint32_t>(v));
        // The digit count includes leading zeros: &HFFFF reads as -1, &H8000 as -32768, and
        // &H0000FFFF as 65535.
        return true;
    }
    std::string buf;
    buf.reserve(s.size());
    size_t i = 0;
    if (s[i] == '+' || s[i] == '-') buf += s[i++];
    bool digits = false, dot = false;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c >= '0' && c <= '9') { buf += c; digits = true; }
        else if (c == ',' && !dot && digits) continue;  // thousands separator
        else if (c == '.' && !dot) { buf += c; dot = true; }
        else break;
    }
    // A sign or point with no digit fails.
    if (!digits) return false;
    // D is accepted as an exponent letter and rewritten as e for the library parser. An exponent
    // letter with no digits after it fails the whole text.
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
        size_t j = i + 1;
        std::string ex = "e";
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ex += s[j++];
        size_t start = j;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9') ex += s[j++];
        if (j == start) return false;
        buf += ex;
        i = j;
    }
    if (i != s.size()) return false;
    double v;
    // A value that overflows to infinity also fails, so "1e999" is not numeric.
    if (!ascii::parseDouble(buf, v) || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool isNumericText(std::string_view s) {
    double d;
    return parseNumber(s, d);
}

// Text that is not a number raises TypeMismatch.
static double strToDouble(const std::string& s) {
    double d;
    if (parseNumber(s, d)) return d;
    raise(Err::TypeMismatch);
}

// Currency is stored as ten-thousandths. An object operand raises NoSuchMember when it is set and
// ObjectNotSet when it is Nothing; the other conversions here follow the same rule.
double toDouble(const Value& v) {
    switch (v.type()) {
    case VT::Empty: return 0;
    case VT::Null: raise(Err::InvalidUseOfNull);
    case VT::Boolean: case VT::Integer: case VT::Long: case VT::Byte: return v.i();
    case VT::Single: case VT::Double: case VT::Date: return v.d();
    case VT::Currency: return static_cast<double>(v.cy()) / 10000.0;
    case VT::String: return strToDouble(v.s());
    case VT::Object: raise(v.obj() ? Err::NoSuchMember : Err::ObjectNotSet);
    default: raise(Err::TypeMismatch);
    }
}

// The negated range test also sends NaN to Overflow.
static int32_t roundToLong(double d) {
    double r = roundHalfEven(d);
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) raise(Err::Overflow);
    return static_cast<int32_t>(r);
}

int32_t toLong(const Value& v) {
    switch (v.type()) {
    case VT::Empty: return 0;
    case VT::Boolean: case VT::Integer: case VT::Long: case VT::Byte: return v.i();
    case VT::Currency: {
        // Rounds half to even in integer arithmetic. C++ division truncates toward zero, so r
        // carries the sign of the value. Examples: 25000 (2.5) gives 2, 35000 gives 4, and -25000
        // gives -2.
        int64_t q = v.cy() / 10000, r = v.cy() % 10000;
        if (r > 5000 || (r == 5000 && (q & 1))) ++q;
        if (r < -5000 || (r == -5000 && (q & 1))) --q;
        if (q < INT32_MIN || q > INT32_MAX) raise(Err::Overflow);
        return static_cast<int32_t>(q);
    }
    default: return roundToLong(toDouble(v));
    }
}

// Rounds as toLong does, then requires the Integer range.
int32_t toInteger(const Value& v) {
    int32_t n = toLong(v);
    if (n < -32768 || n > 32767) raise(Err::Overflow);
    return n;
}

bool toBool(const Value& v) {
    switch (v.type()) {
    case VT::Empty: return false;
    case VT::Null: raise(Err::InvalidUseOfNull);
    case VT::Boolean: case VT::Integer: case VT::Long: case VT::Byte: return v.i() != 0;
    case VT::Single: case VT::Double: case VT::Date: return v.d() != 0;
    case VT::Currency: return v.cy() != 0;
    // Trimmed "True" or "False" in any case, and the #True# and #False# forms, are read directly.
    // Other text must be numeric, which is true when non-zero; "yes" raises TypeMismatch.
    case VT::String: {
        const std::string& s = v.s();
        std::string_view t = trimWs(s);
        if (t.size() == 4 && ascii::iequals(t, "true")) return true;
        if (t.size() == 5 && ascii::iequals(t, "false")) return false;
        if (ascii::iequals(t, "#true#")) return true;
        if (ascii::iequals(t, "#false#")) return false;
        double d;
        if (parseNumber(s, d)) return d != 0;
        raise(Err::TypeMismatch);
    }
    case VT::Object: raise(v.obj() ? Err::NoSuchMember : Err::ObjectNotSet);
    default: raise(Err::TypeMismatch);
    }
}

// Scales to ten-thousandths and rounds half to even. The result must lie strictly within the int64
// range.
int64_t toCurrency(const Value& v) {
    if (v.type() == VT::Currency) return v.cy();
    double d = toDouble(v) * 10000.0;
    double r = roundHalfEven(d);
    if (!(r > -9.2233720368547758e18 && r < 9.2233720368547758e18)) raise(Err::Overflow);
    return static_cast<int64_t>(r);
}

double toDate(const Value& v) {
    if (v.type() == VT::Date) return v.d();
    if (v.type() == VT::String) {
        double d;
        if (dt::parse(v.s(), d)) return d;
        if (parseNumber(v.s(), d) && dt::inRange(d)) return d;
        raise(Err::TypeMismatch);
    }
    double d = toDouble(v);
    if (!dt::inRange(d)) raise(Err::Overflow);
    return d;
}

std::string formatDouble(double v, int digits) {
    if (v == 0) return "0";
    if (std::isnan(v)) return "-1.#IND";
    if (std::isinf(v)) return v > 0 ? "1.#INF" : "-1.#INF";
    // [-]d.ddddde[+-]xx
    std::string s = ascii::scientific(v, digits - 1);
    bool neg = s[0] == '-';
    if (neg) s.erase(0, 1);
    size_t e = s.find('e');
    int exp = ascii::exponentOf(s, e);
    std::string mant;
    for (size_t k = 0; k < e; ++k)
        if (s[k] != '.') mant += s[k];
    while (mant.size() > 1 && mant.back() == '0') mant.pop_back();
    std::string out = neg ? "-" : "";
    if (exp >= -5 + 1 && exp < digits) {
        if (exp >= 0) {
            if (static_cast<int>(mant.size()) <= exp + 1) {
                out += mant;
                // A whole number ends in padding zeros: 1e14 is mantissa 1, exponent 14, giving a
                // 1 followed by fourteen zeros.
                out.append(exp + 1 - mant.size(), '0');
            } else {
                out += mant.substr(0, exp + 1);
                out += '.';
                out += mant.substr(exp + 1);
            }
        } else {
            out += "0.";
            // For 0.000123 the exponent is -4, giving "0.", then three zeros, then 123.
            out.append(-exp - 1, '0');
            out += mant;
        }
    } else {
        out += mant[0];
        if (mant.size() > 1) { out += '.'; out += mant.substr(1); }
        out += 'E';
        out += exp < 0 ? '-' : '+';
        int ae = exp < 0 ? -exp : exp;
        if (ae < 10) out += '0';
        out += std::to_string(ae);
    }
    return out;
}

// Works on the magnitude as unsigned so the lowest value negates without overflow. The fraction is
// padded to four digits and its trailing zeros dropped: -15000 gives -1.5 and 10005 gives 1.0005.
std::string formatCurrency(int64_t cy) {
    bool neg = cy < 0;
    uint64_t a = neg ? 0 - static_cast<uint64_t>(cy) : static_cast<uint64_t>(cy);
    std::string out = std::to_string(a / 10000);
    uint64_t frac = a % 10000;
    if (frac) {
        std::string f = std::to_string(frac);
        f.insert(0, 4 - f.size(), '0');
        while (!f.empty() && f.back() == '0') f.pop_back();
        out += '.';
        out += f;
    }
    return neg ? "-" + out : out;
}

// Single prints with 7 significant digits and Double with 15.
std::string toStr(const Value& v) {
    switch (v.type()) {
    case VT::Empty: return {};
    case VT::Null: raise(Err::InvalidUseOfNull);
    case VT::Boolean: return v.b() ? "True" : "False";
    case VT::Integer: case VT::Long: case VT::Byte: return std::to_string(v.i());
    case VT::Single: return formatDouble(v.d(), 7);
    case VT::Double: return formatDouble(v.d(), 15);
    case VT::Currency: return formatCurrency(v.cy());
    case VT::Date: return dt::formatDate(v.d());
    case VT::String: return v.s();
    case VT::Object: raise(v.obj() ? Err::NoSuchMember : Err::ObjectNotSet);
    default: raise(Err::TypeMismatch);
    }
}

// Unlike toStr, shows a Boolean as -1 or 0 and gives "null" for Null instead of raising.
std::string toDisplay(const Value& v) {
    if (v.type() == VT::Boolean) return v.b() ? "-1" : "0";
    if (v.type() == VT::Null) return "null";
    return toStr(v);
}

// Empty and Boolean become Integer, text becomes Double or raises TypeMismatch, and Null and the
// numeric subtypes pass through unchanged.
Value toNumeric(const Value& v) {
    switch (v.type()) {
    case VT::Empty: return Value::integer(0);
    case VT::Boolean: return Value::integer(v.i());
    case VT::String: return Value::dbl(strToDouble(v.s()));
    case VT::Integer: case VT::Long: case VT::Byte: case VT::Single: case VT::Double:
    case VT::Currency: case VT::Date: case VT::Null:
        return v;
    case VT::Object: raise(v.obj() ? Err::NoSuchMember : Err::ObjectNotSet);
    default: raise(Err::TypeMismatch);
    }
}

}  // namespace conv

// ---------------------------------------------------------------------------------------
// Arithmetic

namespace {

// Rank of a numeric subtype for choosing the result type of + - *.
int rank(VT t) {
    // Higher rank wins. Currency ranks above Double, and Date above all.
    switch (t) {
    case VT::Byte: return 1;
    case VT::Integer: return 2;
    case VT::Long: return 3;
    case VT::Single: return 4;
    case VT::Double: return 5;
    case VT::Currency: return 6;
    case VT::Date: return 7;
    default: return 2;
    }
}

// An infinite or NaN result raises Overflow.
Value doubleResult(double r) {
    if (!std::isfinite(r)) raise(Err::Overflow);
    return Value::dbl(r);
}

enum class Arith { Add, Sub, Mul };

// Null on either side gives Null. The operand with the higher rank decides the subtype, except
// that Single with Long gives Double.
Value arith(Arith op, const Value& a0, const Value& b0) {
    if (a0.isNull() || b0.isNull()) return Value::null();
    Value a = conv::toNumeric(a0), b = conv::toNumeric(b0);
    VT ta = a.type(), tb = b.type();
    int ra = rank(ta), rb = rank(tb);
    VT t = ra >= rb ? ta : tb;
    if (ta == VT::Empty) t = tb;
    // Single with Long gives Double.
    if ((ta == VT::Single && tb == VT::Long) || (ta == VT::Long && tb == VT::Single)) t = VT::Double;
    // Any Date operand makes + and - give a Date that must stay in range. Date minus Date, and any
    // product, give Double.
    if (ta == VT::Date || tb == VT::Date) {
        double x = conv::toDouble(a), y = conv::toDouble(b);
        double r = op == Arith::Add ? x + y : op == Arith::Sub ? x - y : x * y;
        if (op == Arith::Mul) return doubleResult(r);
        if (op == Arith::Sub && ta == VT::Date && tb == VT::Date) return doubleResult(r);
        if (!dt::inRange(r)) raise(Err::Overflow);
        return Value::date(r);
    }
    switch (t) {
    // Computed in 64 bits so it cannot wrap, then narrowed: Byte 200 + Byte 100 = 300 becomes
    // Integer, Integer 30000 + 30000 becomes Long, and a Long result beyond 32 bits becomes
    // Double.
    case VT::Byte: case VT::Integer: case VT::Long: {
        int64_t x = a.i(), y = b.i();
        int64_t r = op == Arith::Add ? x + y : op == Arith::Sub ? x - y : x * y;
        if (t == VT::Byte && r >= 0 && r <= 255) return Value::byte(static_cast<int32_t>(r));
        if (t != VT::Long && r >= -32768 && r <= 32767) return Value::integer(static_cast<int32_t>(r));
        if (r >= INT32_MIN && r <= INT32_MAX) return Value::lng(static_cast<int32_t>(r));
        return Value::dbl(static_cast<double>(r));
    }
    case VT::Single: {
        double x = conv::toDouble(a), y = conv::toDouble(b);
        double r = op == Arith::Add ? x + y : op == Arith::Sub ? x - y : x * y;
        // A Single result beyond the Single range is returned as Double.
        if (std::fabs(r) > 3.402823466e38) return doubleResult(r);
        return Value::single(r);
    }
    case VT::Currency: {
        // Products use the decimal values in long double, then scale back to ten-thousandths and
        // round. For example, Currency 1.5 times 2 gives 3, stored as 30000.
        if (op == Arith::Mul) {
            long double x = ta == VT::Currency ? a.cy() / 10000.0L : conv::toDouble(a);
            long double y = tb == VT::Currency ? b.cy() / 10000.0L : conv::toDouble(b);
            long double r = std::nearbyintl(x * y * 10000.0L);
            if (!(r > -9.2233720368547758e18L && r < 9.2233720368547758e18L)) raise(Err::Overflow);
            return Value::currency(static_cast<int64_t>(r));
        }
        int64_t x = conv::toCurrency(a), y = conv::toCurrency(b), r;
        // Sums and differences stay in ten-thousandths and raise Overflow exactly when int64 would
        // wrap.
        if (op == Arith::Add ? __builtin_add_overflow(x, y, &r) : __builtin_sub_overflow(x, y, &r)) raise(Err::Overflow);
        return Value::currency(r);
    }
    // Double, and Single mixed with Long, end up here.
    default: {
        double x = conv::toDouble(a), y = conv::toDouble(b);
        return doubleResult(op == Arith::Add ? x + y : op == Arith::Sub ? x - y : x * y);
    }
    }
}

bool intLike(VT t) {
    return t == VT::Integer || t == VT::Byte || t == VT::Boolean || t == VT::Empty;
}

}  // namespace

// + joins two texts, and text plus Empty yields the text. Other text operands reach arith, which
// converts them to Double. The Integer, Long and Double fast paths follow the same result rules as
// arith.
Value opAdd(const Value& a, const Value& b) {
    if (a.isString() && b.isString()) return Value::str(a.s() + b.s());
    if (a.isString() && b.isEmpty()) return a;
    if (b.isString() && a.isEmpty()) return b;
    if ((a.type() == VT::Integer || a.type() == VT::Long) && a.type() == b.type()) {
        int64_t r = static_cast<int64_t>(a.i()) + b.i();
        if (a.type() == VT::Integer && r >= -32768 && r <= 32767) return Value::integer(static_cast<int32_t>(r));
        if (r >= INT32_MIN && r <= INT32_MAX) return Value::lng(static_cast<int32_t>(r));
        return Value::dbl(static_cast<double>(r));
    }
    if (a.type() == VT::Double && b.type() == VT::Double) return doubleResult(a.d() + b.d());
    return arith(Arith::Add, a, b);
}
Value opSub(const Value& a, const Value& b) { return arith(Arith::Sub, a, b); }
Value opMul(const Value& a, const Value& b) {
    if (a.type() == VT::Double && b.type() == VT::Double) return doubleResult(a.d() * b.d());
    return arith(Arith::Mul, a, b);
}

// 0/0 raises Overflow, and any other division by zero raises DivisionByZero. The quotient is
// Single only when a Single meets Single, Integer or Byte; otherwise it is Double, so Integer 7/2
// gives 3.5.
Value opDiv(const Value& a, const Value& b) {
    if (a.isNull() || b.isNull()) return Value::null();
    Value x = conv::toNumeric(a), y = conv::toNumeric(b);
    double dy = conv::toDouble(y);
    double dx = conv::toDouble(x);
    if (dy == 0) raise(dx == 0 ? Err::Overflow : Err::DivisionByZero);
    double r = dx / dy;
    bool single = (x.type() == VT::Single || y.type() == VT::Single) &&
                  x.type() != VT::Double && y.type() != VT::Double && x.type() != VT::Long && y.type() != VT::Long &&
                  x.type() != VT::Currency && y.type() != VT::Currency && x.type() != VT::Date && y.type() != VT::Date;
    if (single && std::fabs(r) <= 3.402823466e38) return Value::single(r);
    return doubleResult(r);
}

static Value intDivMod(bool mod, const Value& a, const Value& b) {
    if (a.isNull() || b.isNull()) return Value::null();
    Value x = conv::toNumeric(a), y = conv::toNumeric(b);
    int64_t p = conv::toLong(x), q = conv::toLong(y);
    if (q == 0) raise(Err::DivisionByZero);
    int64_t r = mod ? p % q : p / q;
    bool narrow = intLike(x.type()) && intLike(y.type());
    if (x.type() == VT::Byte && y.type() == VT::Byte) return Value::byte(static_cast<int32_t>(r));
    if (narrow && r >= -32768 && r <= 32767) return Value::integer(static_cast<int32_t>(r));
    if (r < INT32_MIN || r > INT32_MAX) raise(Err::Overflow);
    return Value::lng(static_cast<int32_t>(r));
}
Value opIntDiv(const Value& a, const Value& b) { return intDivMod(false, a, b); }
Value opMod(const Value& a, const Value& b) { return intDivMod(true, a, b); }

// Zero to a negative power, and a negative base with a fractional exponent, raise
// InvalidProcedureCall. Otherwise the result is always Double.
Value opPow(const Value& a, const Value& b) {
    if (a.isNull() || b.isNull()) return Value::null();
    double x = conv::toDouble(conv::toNumeric(a)), y = conv::toDouble(conv::toNumeric(b));
    if (x == 0 && y < 0) raise(Err::InvalidProcedureCall);
    if (x < 0 && y != std::floor(y)) raise(Err::InvalidProcedureCall);
    return doubleResult(std::pow(x, y));
}

// Negating the lowest Integer or Long widens instead of wrapping. Byte negates to Integer because
// Byte has no sign.
Value opNeg(const Value& a0) {
    if (a0.isNull()) return a0;
    Value a = conv::toNumeric(a0);
    switch (a.type()) {
    case VT::Integer: return a.i() == -32768 ? Value::lng(32768) : Value::integer(-a.i());
    case VT::Byte: return Value::integer(-a.i());
    case VT::Long: return a.i() == INT32_MIN ? Value::dbl(2147483648.0) : Value::lng(-a.i());
    case VT::Single: return Value::single(-a.d());
    case VT::Double: return Value::dbl(-a.d());
    case VT::Date: return Value::date(-a.d());
    case VT::Currency:
        if (a.cy() == INT64_MIN) raise(Err::Overflow);
        return Value::currency(-a.cy());
    default: return Value::integer(0);
    }
}

// Null counts as empty text unless both sides are Null. Other values go through toStr, so True &
// "" gives "True".
Value opConcat(const Value& a, const Value& b) {
    if (a.isNull() && b.isNull()) return Value::null();
    if (a.isString() && b.isString()) {
        std::string r;
        r.reserve(a.s().size() + b.s().size());
        r += a.s();
        r += b.s();
        return Value::str(std::move(r));
    }
    std::string r = a.isNull() ? std::string() : conv::toStr(a);
    if (!b.isNull()) r += conv::toStr(b);
    return Value::str(std::move(r));
}

// ---------------------------------------------------------------------------------------
// Logical and bitwise operators

namespace {

// Operand of a logical operator: Boolean stays Boolean, numbers become Integer/Long bits.
struct LogicArg {
    // Set for a Null operand; bits is not used then.
    bool null = false;
    // The operand was Boolean or Boolean text, and two such operands give a Boolean result.
    bool isBool = false;
    // Width of the operand for choosing the result subtype.
    VT t = VT::Integer;
    int32_t bits = 0;
};

// Numeric text becomes Long bits. Other text must read as a Boolean, with True giving all bits
// set, or toBool raises. Numbers other than Integer and Byte are rounded to Long.
LogicArg logicArg(const Value& v) {
    LogicArg r;
    switch (v.type()) {
    case VT::Null: r.null = true; return r;
    case VT::Boolean: r.isBool = true; r.t = VT::Boolean; r.bits = v.i(); return r;
    case VT::Empty: r.t = VT::Integer; return r;
    case VT::Integer: case VT::Byte: r.t = v.type(); r.bits = v.i(); return r;
    case VT::String: {
        const std::string& s = v.s();
        double d;
        if (conv::parseNumber(s, d)) { r.t = VT::Long; r.bits = conv::toLong(Value::dbl(d)); return r; }
        r.isBool = true; r.t = VT::Boolean; r.bits = conv::toBool(v) ? -1 : 0;
        return r;
    }
    default: r.t = VT::Long; r.bits = conv::toLong(v); return r;
    }
}

// Boolean counts as Integer here, and a Null side takes the other side's width. The narrowest
// width that fits both gives the subtype: Byte with Byte masks to 8 bits, Integer or Byte pairs
// truncate to 16 bits, and anything else is Long. For example, Byte 3 And Integer 5 gives Integer
// 1.
Value logicResult(const LogicArg& a, const LogicArg& b, int32_t bits) {
    if (a.isBool && b.isBool) return Value::boolean(bits != 0);
    VT t = VT::Long;
    auto w = [](const LogicArg& x) { return x.isBool ? VT::Integer : x.t; };
    VT ta = w(a), tb = w(b);
    if (a.null) ta = tb;
    if (b.null) tb = ta;
    if (ta == VT::Byte && tb == VT::Byte) t = VT::Byte;
    else if ((ta == VT::Integer || ta == VT::Byte) && (tb == VT::Integer || tb == VT::Byte)) t = VT::Integer;
    if (t == VT::Byte) return Value::byte(bits & 0xFF);
    if (t == VT::Integer) return Value::integer(static_cast<int16_t>(bits));
    return Value::lng(bits);
}

}  // namespace

// The complement keeps the operand's width: Not Byte 0 is 255 and Not Integer 0 is -1.
Value opNot(const Value& a) {
    if (a.isNull()) return a;
    LogicArg x = logicArg(a);
    if (x.isBool) return Value::boolean(!x.bits);
    if (x.t == VT::Byte) return Value::byte(~x.bits & 0xFF);
    if (x.t == VT::Integer) return Value::integer(static_cast<int16_t>(~x.bits));
    return Value::lng(~x.bits);
}

// Null And x is still decided when x has no bits set: the result is 0, or False, of x's kind.
// Otherwise it is Null.
Value opAnd(const Value& a, const Value& b) {
    LogicArg x = logicArg(a), y = logicArg(b);
    if (x.null && y.null) return Value::null();
    if (x.null || y.null) {
        const LogicArg& o = x.null ? y : x;
        if (o.bits == 0) return logicResult(o, o, 0);
        return Value::null();
    }
    return logicResult(x, y, x.bits & y.bits);
}

// Only a Boolean True decides Null Or x; a number with all bits set still gives Null.
Value opOr(const Value& a, const Value& b) {
    LogicArg x = logicArg(a), y = logicArg(b);
    if (x.null && y.null) return Value::null();
    if (x.null || y.null) {
        const LogicArg& o = x.null ? y : x;
        if (o.bits == -1 && o.isBool) return Value::boolean(true);
        return Value::null();
    }
    return logicResult(x, y, x.bits | y.bits);
}

Value opXor(const Value& a, const Value& b) {
    LogicArg x = logicArg(a), y = logicArg(b);
    if (x.null || y.null) return Value::null();
    return logicResult(x, y, x.bits ^ y.bits);
}

Value opEqv(const Value& a, const Value& b) {
    LogicArg x = logicArg(a), y = logicArg(b);
    if (x.null || y.null) return Value::null();
    // Eqv is the complement of Xor: Integer 5 Eqv 3 is the complement of 6, which is -7.
    return logicResult(x, y, ~(x.bits ^ y.bits));
}

// Imp computes (Not x) Or y. With one side Null, the result is True only for a Boolean True
// consequent or a Boolean False premise, and Null otherwise.
Value opImp(const Value& a, const Value& b) {
    LogicArg x = logicArg(a), y = logicArg(b);
    if (x.null && y.null) return Value::null();
    if (x.null) return (y.bits == -1 && y.isBool) ? Value::boolean(true) : Value::null();
    if (y.null) return (x.bits == 0 && x.isBool) ? Value::boolean(true) : Value::null();
    return logicResult(x, y, ~x.bits | y.bits);
}

// ---------------------------------------------------------------------------------------
// Comparison

int compareText(std::string_view a, std::string_view b, bool textCompare) {
    // Returns -1, 0 or 1. Non-ASCII text compare decodes both sides and lowercases each unit.
    // Binary compare, or ASCII text, works on bytes, where the byte order of valid UTF-8 matches
    // code point order. A text that is a prefix of the other sorts first.
    if (textCompare && !(text16::isAscii(a) && text16::isAscii(b))) {
        // Case-blind for letters past ASCII too (é and É).
        std::u16string x = text16::decode(a), y = text16::decode(b);
        size_t m = std::min(x.size(), y.size());
        for (size_t i = 0; i < m; ++i) {
            char16_t p = text16::lower(x[i]), q = text16::lower(y[i]);
            if (p != q) return p < q ? -1 : 1;
        }
        if (x.size() == y.size()) return 0;
        return x.size() < y.size() ? -1 : 1;
    }
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (textCompare) {
            x = static_cast<unsigned char>(ascii::lower(static_cast<char>(x)));
            y = static_cast<unsigned char>(ascii::lower(static_cast<char>(y)));
        }
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

namespace {
// Integer-like pairs and Currency pairs compare exactly. Everything else compares as Double.
int cmpNum(const Value& a, const Value& b) {
    VT ta = a.type(), tb = b.type();
    if ((ta == VT::Integer || ta == VT::Long || ta == VT::Byte || ta == VT::Boolean) &&
        (tb == VT::Integer || tb == VT::Long || tb == VT::Byte || tb == VT::Boolean))
        return a.i() < b.i() ? -1 : a.i() > b.i() ? 1 : 0;
    if (ta == VT::Currency && tb == VT::Currency) return a.cy() < b.cy() ? -1 : a.cy() > b.cy() ? 1 : 0;
    double x = conv::toDouble(a), y = conv::toDouble(b);
    // A Single against a Double compares at single precision: CSng(0.1) = 0.1
    if ((ta == VT::Single && tb == VT::Double) || (ta == VT::Double && tb == VT::Single)) {
        float fx = static_cast<float>(x), fy = static_cast<float>(y);
        return fx < fy ? -1 : fx > fy ? 1 : 0;
    }
    return x < y ? -1 : x > y ? 1 : 0;
}
}  // namespace

// Returns -1, 0 or 1, or 2 when either side is Null, which opCompare turns into Null. Objects,
// arrays and Error values raise. Each mixed path compares with the number on the left, then
// negates when the text was the left operand.
int compareValues(const Value& a0, const Value& b0, bool aHard, bool bHard, bool textCompare) {
    if (a0.isNull() || b0.isNull()) return 2;
    if (a0.isObject() || b0.isObject()) {
        const Value& o = a0.isObject() ? a0 : b0;
        raise(o.obj() ? Err::NoSuchMember : Err::ObjectNotSet);
    }
    if (a0.isArray() || b0.isArray() || a0.type() == VT::Error || b0.type() == VT::Error) raise(Err::TypeMismatch);
    const Value* a = &a0;
    const Value* b = &b0;
    Value emptyStr;
    // Empty takes the kind of the other side.
    if (a->isEmpty() && b->isString()) { emptyStr = Value::str(""); a = &emptyStr; }
    else if (b->isEmpty() && a->isString()) { emptyStr = Value::str(""); b = &emptyStr; }
    bool as = a->isString(), bs = b->isString();
    if (as && bs) return compareText(a->s(), b->s(), textCompare);
    if (!as && !bs) return cmpNum(*a, *b);
    // A text against a number: two literals compare as numbers when the text is one
    // ("9" < 10, "1" = 1); a text literal against a variable compares as text with the
    // number written out (N < "40" with N = 5 is False; "true" <> True); a number literal
    // converts the text to a number; otherwise any number is less than any text.
    const Value& sv = as ? *a : *b;
    const Value& nv = as ? *b : *a;
    bool textHard = as ? aHard : bHard;
    // Boolean and Date literals skip this numeric path and are decided by the text or converted
    // comparisons below. Example: literals "1" = 1 parse to 1 and compare equal.
    if (aHard && bHard && nv.type() != VT::Boolean && nv.type() != VT::Date) {
        double d;
        if (conv::parseNumber(sv.s(), d)) {
            int c = cmpNum(nv, Value::dbl(d));
            return as ? -c : c;
        }
    }
    if (textHard) {
        int c = compareText(conv::toStr(nv), sv.s(), textCompare);
        return as ? -c : c;
    }
    // For a number literal against a text variable, Date first tries a date text. Boolean also
    // accepts True and False words through toBool, whose TypeMismatch is caught. Text that does
    // not convert falls through.
    if (aHard || bHard) {
        double d;
        bool ok = false;
        if (nv.type() == VT::Date) ok = dt::parse(sv.s(), d) || conv::parseNumber(sv.s(), d);
        else if (nv.type() == VT::Boolean) {
            ok = conv::parseNumber(sv.s(), d);
            if (!ok) {
                try { d = conv::toBool(sv) ? -1 : 0; ok = true; } catch (const ScriptError&) { ok = false; }
            }
        } else ok = conv::parseNumber(sv.s(), d);
        if (ok) {
            int c = cmpNum(nv, Value::dbl(d));
            return as ? -c : c;
        }
    }
    // Otherwise the number sorts below the text, so 1 is returned when the text is on the left.
    return as ? 1 : -1;
}

// Always compares text in binary mode.
Value opCompare(CmpOp op, const Value& a, const Value& b, bool aHard, bool bHard) {
    int c = compareValues(a, b, aHard, bHard, false);
    if (c == 2) return Value::null();
    bool r = false;
    switch (op) {
    case CmpOp::Eq: r = c == 0; break;
    case CmpOp::Ne: r = c != 0; break;
    case CmpOp::Lt: r = c < 0; break;
    case CmpOp::Gt: r = c > 0; break;
    case CmpOp::Le: r = c <= 0; break;
    case CmpOp::Ge: r = c >= 0; break;
    }
    return Value::boolean(r);
}

// ---------------------------------------------------------------------------------------
// Type names

std::string typeName(const Value& v) {
    switch (v.type()) {
    case VT::Empty: return "Empty";
    case VT::Null: return "Null";
    case VT::Integer: return "Integer";
    case VT::Long: return "Long";
    case VT::Single: return "Single";
    case VT::Double: return "Double";
    case VT::Currency: return "Currency";
    case VT::Date: return "Date";
    case VT::String: return "String";
    case VT::Boolean: return "Boolean";
    case VT::Byte: return "Byte";
    case VT::Error: return "Error";
    case VT::Array: return "Variant()";
    // An object reports its class name, and an unset object reports "Nothing".
    case VT::Object: return v.obj() ? std::string(v.obj()->className()) : "Nothing";
    }
    return "Unknown";
}

// Arrays report 8192 plus 12, the VarType codes for an array of Variant. Any other value returns
// its VT enum value unchanged.
int varType(const Value& v) {
    if (v.isArray()) return 8192 + 12;
    return static_cast<int>(v.type());
}

}  // namespace qvs
