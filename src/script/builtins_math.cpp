// Built-in numeric functions: Abs, Int, Fix, Sgn, the elementary functions, Rnd and Round.
#include "builtins_impl.h"

#include <chrono>
#include <cmath>
#include <cstring>

namespace qvs::bi {

// Numeric results that keep the argument's subtype (Int, Fix, Abs).
Value keepType(const Value& v, double r) {
    // The result goes back to the argument's subtype. Integer, Boolean and Empty widen to Long
    // when they fall outside 16 bits: Abs of the Integer -32768 gives 32768, which comes back as a
    // Long.
    switch (v.type()) {
    case VT::Integer: case VT::Boolean: case VT::Empty:
        if (r >= -32768 && r <= 32767) return Value::integer(static_cast<int32_t>(r));
        return Value::lng(static_cast<int32_t>(r));
    case VT::Byte: return Value::byte(static_cast<int32_t>(r));
    case VT::Long:
        // Long results that no longer fit in 32 bits become Double. For example, Abs(-2147483648)
        // gives 2147483648.
        if (r >= -2147483648.0 && r <= 2147483647.0) return Value::lng(static_cast<int32_t>(r));
        return Value::dbl(r);
    case VT::Single: return Value::single(r);
    case VT::Currency: {
        // Currency is held as a 64-bit count of ten-thousandths. The scaled value is range-checked
        // before the cast, and the negated test also sends NaN to Overflow.
        double scaled = r * 10000.0;
        if (!(scaled > -9.2233720368547758e18 && scaled < 9.2233720368547758e18)) raise(Err::Overflow);
        return Value::currency(static_cast<int64_t>(scaled));
    }
    case VT::Date: return Value::date(r);
    default: return Value::dbl(r);
    }
}

Value fAbs(Interp&, A a, int) {
    if (a[0].isNull()) return a[0];
    Value v = numArg(a[0]);
    // Currency is negated on its integer field, so no precision is lost through a double.
    if (v.type() == VT::Currency) return Value::currency(v.cy() < 0 ? -v.cy() : v.cy());
    return keepType(v, std::fabs(conv::toDouble(v)));
}
Value fInt(Interp&, A a, int) {
    if (a[0].isNull()) return a[0];
    Value v = numArg(a[0]);
    // floor rounds toward minus infinity, so Int(-2.5) is -3, while Fix uses trunc and gives -2.
    return keepType(v, std::floor(conv::toDouble(v)));
}
Value fFix(Interp&, A a, int) {
    if (a[0].isNull()) return a[0];
    Value v = numArg(a[0]);
    return keepType(v, std::trunc(conv::toDouble(v)));
}
Value fSgn(Interp&, A a, int) {
    double d = conv::toDouble(numArg(a[0]));
    // Sgn always returns an Integer of -1, 0 or 1, whatever the argument's subtype.
    return Value::integer(d > 0 ? 1 : d < 0 ? -1 : 0);
}
Value checkedDouble(double r) {
    // An infinite or NaN result raises Overflow instead of being returned; Exp(1000) is one such
    // case.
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
    // Zero and negative arguments raise an error instead of giving -inf or NaN.
    if (d <= 0) raise(Err::InvalidProcedureCall);
    return Value::dbl(std::log(d));
}
Value fSqr(Interp&, A a, int) {
    double d = conv::toDouble(a[0]);
    if (d < 0) raise(Err::InvalidProcedureCall);
    return Value::dbl(std::sqrt(d));
}

// The argument is narrowed to float, and its 32 bits are read through memcpy. The high byte is
// added in and the sum is kept to 24 bits, so equal arguments always give equal seeds.
uint32_t seedFromDouble(double d) {
    float f = static_cast<float>(d);
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return (bits + (bits >> 24)) & 0xFFFFFF;
}

Value fRnd(Interp& in, A a, int n) {
    // The seed is interpreter state shared with Randomize, held by reference so each step
    // persists.
    uint32_t& seed = in.rndSeed();
    double arg = has(a, n, 0) ? conv::toDouble(a[0]) : 1.0;
    // Rnd(0) repeats the last value and does not advance the seed.
    if (arg == 0) return Value::single(in.rndLast());
    // A negative argument reseeds from that argument before the step, so Rnd(-1) returns the same
    // value every time.
    if (arg < 0) seed = seedFromDouble(arg);
    // This is a linear congruential step in 24 bits. Unsigned wrap mod 2^32 leaves the low 24 bits
    // kept by the mask unaffected.
    seed = (seed * 0x43FD43FDu + 0xC39EC3u) & 0xFFFFFFu;
    // Dividing by 2^24 puts the result in [0, 1).
    in.rndLast() = static_cast<double>(seed) / 16777216.0;
    return Value::single(in.rndLast());
}
Value fRandomize(Interp& in, A a, int n) {
    double d;
    if (has(a, n, 0)) {
        d = conv::toDouble(a[0]);
    } else {
        auto now = std::chrono::system_clock::now().time_since_epoch();
        // The microsecond count is reduced modulo one day and turned into seconds, so d lies in
        // [0, 86400) with a fractional part.
        d = static_cast<double>(std::chrono::duration_cast<std::chrono::microseconds>(now).count() % 86400000000LL) / 1e6;
    }
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    uint32_t hi = static_cast<uint32_t>(bits >> 32);
    // The upper 32 bits of the double's pattern are taken, their two halves XORed, and the result
    // shifted into bits 8 to 23.
    uint32_t mix = ((hi & 0xFFFF) ^ (hi >> 16)) << 8;
    // Only bits 8 to 23 of the seed are replaced; its low and high bytes carry over from the
    // earlier state.
    in.rndSeed() = (in.rndSeed() & 0xFF0000FFu) | (mix & 0xFFFF00u);
    return {};
}

Value fRound(Interp&, A a, int n) {
    if (a[0].isNull()) return a[0];
    // The Null test comes first, so Round(Null, -1) returns Null rather than raising.
    int32_t places = has(a, n, 1) ? conv::toLong(a[1]) : 0;
    if (places < 0) raise(Err::InvalidProcedureCall);
    if (a[0].type() == VT::Boolean) return a[0];  // Round(True) stays Boolean
    Value v = numArg(a[0]);
    switch (v.type()) {
    // Integer types are already whole and come back unchanged whatever places is.
    case VT::Integer: case VT::Long: case VT::Byte: return v;
    case VT::Currency: {
        if (places >= 4) return v;
        int64_t scale = 1;
        // scale is 10^(4-places); places 2 gives 100.
        for (int i = 0; i < 4 - places; ++i) scale *= 10;
        int64_t q = v.cy() / scale, r = v.cy() % scale;
        int64_t half = scale / 2;
        // Division truncates toward zero, so r has the sign of the value; ties go to the even
        // quotient. Take 1.2350 (cy 12350) with places 2: q is 123 and r is 50, a tie with odd q,
        // so the result is 1.24; 1.2250 stays 1.22.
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
        // If the 15-digit text does not parse, xs keeps x. A product that sits a hair off .5 in
        // binary is judged as the decimal tie it prints as.
        ascii::parseDouble(ascii::general(x, 15), xs);
        r = conv::roundHalfEven(xs) / scale;
        // When scaling overflows to infinity, the original value is returned.
        if (!std::isfinite(r)) r = d;
    }
    // Single and Date keep their subtype; every other non-integer result is a Double.
    if (v.type() == VT::Single) return Value::single(r);
    if (v.type() == VT::Date) return Value::date(r);
    return Value::dbl(r);
}

}  // namespace qvs::bi
