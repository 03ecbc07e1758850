// Built-in text functions: Len, Mid, InStr, Replace and the rest, the byte variants
// (AscB, MidB, ...), Escape and Unescape.
#include "builtins_impl.h"
#include "text16.h"

#include <algorithm>
#include <cstring>

namespace qvs::bi {

Value fAsc(Interp&, A a, int) {
    std::string s = text(a[0]);
    if (s.empty()) raise(Err::InvalidProcedureCall);
    // An ASCII first byte is its own code. Otherwise the first UTF-16 unit is mapped to the ANSI
    // code page.
    if (static_cast<unsigned char>(s[0]) < 0x80) return Value::integer(static_cast<unsigned char>(s[0]));
    char16_t u = text16::decode(s)[0];
    int b = text16::toAnsi(u);
    return Value::integer(b >= 0 ? b : '?');  // the code page has no such letter
}
Value fAscW(Interp&, A a, int) {
    std::string s = text(a[0]);
    if (s.empty()) raise(Err::InvalidProcedureCall);
    char16_t u = static_cast<unsigned char>(s[0]) < 0x80 ? static_cast<char16_t>(s[0]) : text16::decode(s)[0];
    // The cast to int16_t makes units from 0x8000 up come out negative, so U+FFFF gives -1.
    return Value::integer(static_cast<int16_t>(u));
}
// Mid and MidB: the start (from 1) and the length (-1: to the end).
void midArgs(A a, int n, int32_t& start, int32_t& len) {
    // Both checks run before the caller tests the text for Null, so a Null start raises even when
    // the text is Null.
    if (a[1].isNull() || (has(a, n, 2) && a[2].isNull())) raise(Err::InvalidUseOfNull);
    start = conv::toLong(a[1]);
    if (start < 1) raise(Err::InvalidProcedureCall);
    len = has(a, n, 2) ? nonNegLong(a[2]) : -1;
}
// InStr and InStrB: the start is the first argument when three or more are given; returns
// the index of the text searched in.
int inStrStart(A a, int n, int32_t& start) {
    start = 1;
    // With fewer than three arguments the start is 1, the text is a[0] and the sought text is
    // a[1]. With more, both shift up by one.
    if (n < 3) return 0;
    // A Null start is an error, while Null texts make the callers return Null.
    if (a[0].isNull()) raise(Err::InvalidUseOfNull);
    start = conv::toLong(a[0]);
    if (start < 1) raise(Err::InvalidProcedureCall);
    return 1;
}

// The byte functions see a text as its UTF-16 bytes, low byte first. A lone byte (an odd
// count) is kept as a letter of that code, as the stored text has no half letters.
std::u16string units(const std::string& s) {
    // An ASCII text maps byte for byte to units without decoding.
    if (text16::isAscii(s)) return std::u16string(s.begin(), s.end());
    return text16::decode(s);
}
std::string bytesOf(const std::u16string& u) {
    std::string b;
    b.reserve(u.size() * 2);
    // Each unit gives its low byte, then its high byte, so 'A' becomes 0x41 0x00.
    for (char16_t c : u) { b += static_cast<char>(c & 0xFF); b += static_cast<char>(c >> 8); }
    return b;
}
Value textOfBytes(std::string_view b) {
    std::u16string u;
    for (size_t i = 0; i + 1 < b.size(); i += 2)
        u += static_cast<char16_t>(static_cast<unsigned char>(b[i]) | (static_cast<unsigned char>(b[i + 1]) << 8));
    // A lone trailing byte becomes a unit of that value. Bytes 41 00 42 give "A" and then 'B'.
    if (b.size() % 2) u += static_cast<char16_t>(static_cast<unsigned char>(b.back()));
    return Value::str(text16::encode(u));
}
Value fAscB(Interp&, A a, int) {
    std::string s = text(a[0]);
    if (s.empty()) raise(Err::InvalidProcedureCall);
    // AscB gives the low byte of the first unit.
    return Value::integer(units(s)[0] & 0xFF);
}
Value fLenB(Interp&, A a, int) {
    if (a[0].isNull()) return a[0];
    // The byte length is twice the UTF-16 unit count, so "abc" gives 6.
    return Value::lng(static_cast<int32_t>(text16::unitCount(text(a[0])) * 2));
}
Value fLeftB(Interp&, A a, int) {
    // The length is checked before the Null test, so a bad length raises even for a Null text.
    int32_t len = nonNegLong(a[1]);
    if (a[0].isNull()) return a[0];
    std::string b = bytesOf(units(text(a[0])));
    // The cut is clamped to the byte count. LeftB("AB", 3) takes 41 00 42 and returns "AB".
    return textOfBytes(std::string_view(b).substr(0, std::min<size_t>(len, b.size())));
}
Value fRightB(Interp&, A a, int) {
    int32_t len = nonNegLong(a[1]);
    if (a[0].isNull()) return a[0];
    std::string b = bytesOf(units(text(a[0])));
    size_t l = std::min<size_t>(len, b.size());
    // The last l bytes are taken. An odd count starts mid-unit, so RightB("AB", 1) yields the
    // single byte 0x00 as a letter.
    return textOfBytes(std::string_view(b).substr(b.size() - l));
}
Value fMidB(Interp&, A a, int n) {
    int32_t start, len;
    midArgs(a, n, start, len);
    if (a[0].isNull()) return a[0];
    std::string b = bytesOf(units(text(a[0])));
    // A start past the end gives an empty text; substr clamps a length that runs past the end.
    if (static_cast<size_t>(start) > b.size()) return Value::str("");
    return textOfBytes(len < 0 ? std::string_view(b).substr(start - 1) : std::string_view(b).substr(start - 1, len));
}
Value fInStrB(Interp&, A a, int n) {
    int32_t start;
    int i = inStrStart(a, n, start);
    if (a[i].isNull() || a[i + 1].isNull()) return Value::null();
    std::string h = bytesOf(units(text(a[i]))), nd = bytesOf(units(text(a[i + 1])));
    // Positions here are byte positions. A start beyond the text gives 0, and an empty sought text
    // gives the start itself.
    if (static_cast<size_t>(start) > h.size()) return Value::lng(0);
    if (nd.empty()) return Value::lng(start);
    size_t p = h.find(nd, static_cast<size_t>(start - 1));
    // The match is found on bytes, so the returned position can fall inside a unit.
    return Value::lng(p == std::string::npos ? 0 : static_cast<int32_t>(p + 1));
}
Value fChr(Interp&, A a, int) {
    int32_t n = conv::toLong(a[0]);
    if (n < 0 || n > 255) raise(Err::InvalidProcedureCall);
    // Chr maps through the code page, while ChrB uses the number itself as the unit.
    return Value::str(text16::fromUnit(text16::fromAnsi(static_cast<unsigned char>(n))));
}
Value fChrB(Interp&, A a, int) {
    int32_t n = conv::toLong(a[0]);
    if (n < 0 || n > 255) raise(Err::InvalidProcedureCall);
    return Value::str(text16::fromUnit(static_cast<char16_t>(n)));
}
Value fChrW(Interp&, A a, int) {
    int32_t n = conv::toLong(a[0]);
    if (n < -32768 || n > 65535) raise(Err::InvalidProcedureCall);
    // Negative codes wrap by 65536, so ChrW(-1) equals ChrW(65535), matching AscW's signed
    // results.
    if (n < 0) n += 65536;
    return Value::str(text16::fromUnit(static_cast<char16_t>(n)));
}
Value fInStr(Interp& in, A a, int n) {
    int32_t start;
    int i = inStrStart(a, n, start);
    // tc selects the case-folding comparison, read from the fourth argument.
    bool tc = compareMode(a, n, 3);
    if (a[i].isNull() || a[i + 1].isNull()) return Value::null();
    std::string s1 = text(a[i]), s2 = text(a[i + 1]);
    bool ascii = text16::isAscii(s1);
    // Non-ASCII lengths are counted in UTF-16 units, not bytes.
    size_t len1 = ascii ? s1.size() : text16::unitCount(s1);
    if (static_cast<size_t>(start) > len1) return Value::lng(0);
    if (s2.empty()) return Value::lng(start);
    // UTF-8 matches only on letter boundaries, so the byte search serves for all texts.
    size_t from = ascii ? static_cast<size_t>(start - 1) : text16::encode(text16::decode(s1).substr(0, start - 1)).size();
    size_t p = findText(in, s1, s2, from, tc);
    if (p == std::string::npos) return Value::lng(0);
    // A byte offset found in non-ASCII text is turned back into a unit position.
    return Value::lng(static_cast<int32_t>((ascii ? p : text16::unitsBefore(s1, p)) + 1));
}
Value fInStrRev(Interp& in, A a, int n) {
    // Any Null argument raises here, unlike InStr, which returns Null.
    for (int i = 0; i < n; ++i)
        if (a[i].isNull()) raise(Err::InvalidUseOfNull);
    std::string t1 = text(a[0]), t2 = text(a[1]);
    // A start of -1 means the end of the text; 0 and values below -1 raise an error.
    int32_t start = has(a, n, 2) ? conv::toLong(a[2]) : -1;
    if (start == 0 || start < -1) raise(Err::InvalidProcedureCall);
    bool tc = compareMode(a, n, 3);
    // The byte path is used only when both texts are ASCII.
    bool ascii = text16::isAscii(t1) && text16::isAscii(t2);
    // Non-ASCII texts are searched as units, one unit per byte pair.
    std::u16string u1, u2;
    if (!ascii) { u1 = text16::decode(t1); u2 = text16::decode(t2); }
    size_t len1 = ascii ? t1.size() : u1.size(), len2 = ascii ? t2.size() : u2.size();
    if (start == -1) start = static_cast<int32_t>(len1);
    if (static_cast<size_t>(start) > len1) return Value::lng(0);
    if (len2 == 0) return Value::lng(start);
    // If the sought text is longer than the span up to start, there can be no match.
    if (len2 > static_cast<size_t>(start)) return Value::lng(0);
    unsigned counter = 0;
    // Candidates run from start-len2 down to 0, so a match must end at or before start.
    // InStrRev("abcabc", "bc", 5) tries positions 3 and 2, then matches at 1 and returns 2.
    for (size_t pos = static_cast<size_t>(start) - len2 + 1; pos-- > 0;) {
        // The interpreter's poll is called once every 65536 candidates.
        if ((++counter & 0xFFFF) == 0) in.poll();
        bool same;
        if (ascii) {
            same = compareText(std::string_view(t1).substr(pos, len2), t2, tc) == 0;
        } else {
            same = true;
            for (size_t k = 0; k < len2 && same; ++k) {
                char16_t x = u1[pos + k], y = u2[k];
                // A text compare folds both units with lower before comparing them.
                same = tc ? text16::lower(x) == text16::lower(y) : x == y;
            }
        }
        if (same) return Value::lng(static_cast<int32_t>(pos + 1));
    }
    return Value::lng(0);
}
// LCase and UCase.
Value caseMapped(const Value& v, bool up) {
    if (v.isNull()) return v;
    std::string s = text(v);
    // ASCII text is mapped byte by byte; other text is mapped one UTF-16 unit at a time.
    if (text16::isAscii(s)) return Value::str(up ? upper(std::move(s)) : lower(std::move(s)));
    std::u16string u = text16::decode(s);
    for (auto& c : u) c = up ? text16::upper(c) : text16::lower(c);
    return Value::str(text16::encode(u));
}
Value fLCase(Interp&, A a, int) { return caseMapped(a[0], false); }
Value fUCase(Interp&, A a, int) { return caseMapped(a[0], true); }

// Left and Right: the first or the last len letters (UTF-16 units).
Value edge(A a, bool fromRight) {
    // The length is checked before the Null test, as LeftB does.
    int32_t len = nonNegLong(a[1]);
    if (a[0].isNull()) return a[0];
    std::string s = text(a[0]);
    if (text16::isAscii(s)) {
        // The length is clamped to the text, so Left("abc", 5) gives "abc".
        size_t l = std::min<size_t>(len, s.size());
        return Value::str(fromRight ? s.substr(s.size() - l) : s.substr(0, l));
    }
    std::u16string u = text16::decode(s);
    size_t l = std::min<size_t>(len, u.size());
    std::u16string_view v(u);
    return Value::str(text16::encode(fromRight ? v.substr(u.size() - l) : v.substr(0, l)));
}
Value fLeft(Interp&, A a, int) { return edge(a, false); }
Value fRight(Interp&, A a, int) { return edge(a, true); }
Value fMid(Interp&, A a, int n) {
    int32_t start, len;
    midArgs(a, n, start, len);
    if (a[0].isNull()) return a[0];
    std::string s = text(a[0]);
    if (text16::isAscii(s)) {
        // A start past the end gives an empty text; substr clamps an over-long length.
        if (static_cast<size_t>(start) > s.size()) return Value::str("");
        return Value::str(len < 0 ? s.substr(start - 1) : s.substr(start - 1, static_cast<size_t>(len)));
    }
    std::u16string u = text16::decode(s);
    if (static_cast<size_t>(start) > u.size()) return Value::str("");
    std::u16string_view v(u);
    return Value::str(text16::encode(len < 0 ? v.substr(start - 1) : v.substr(start - 1, static_cast<size_t>(len))));
}
Value fLen(Interp&, A a, int) {
    if (a[0].isNull()) return a[0];
    // Len counts UTF-16 units, not UTF-8 bytes.
    return Value::lng(static_cast<int32_t>(text16::unitCount(text(a[0]))));
}
std::string trimLeft(const std::string& s) {
    // Only spaces are trimmed; tabs and other white space stay.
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
    // The requested length is checked before the text is allocated.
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
        // A string argument gives its first letter; a non-ASCII letter is re-encoded from its
        // first unit and may take several bytes.
        unit = static_cast<unsigned char>(t[0]) < 0x80 ? t.substr(0, 1) : text16::fromUnit(text16::decode(t)[0]);
    } else {
        int32_t code = conv::toLong(a[1]);
        // A numeric code is reduced into 0 to 255 (-1 gives 255, 300 gives 44) and then mapped
        // through the code page.
        unit = text16::fromUnit(text16::fromAnsi(static_cast<unsigned char>(((code % 256) + 256) % 256)));
    }
    // The full byte size n times the letter's size is checked before building.
    in.checkLength(static_cast<size_t>(n) * unit.size());
    if (unit.size() == 1) return Value::str(std::string(static_cast<size_t>(n), unit[0]));
    std::string out;
    out.reserve(static_cast<size_t>(n) * unit.size());
    for (int32_t i = 0; i < n; ++i) out += unit;
    return Value::str(std::move(out));
}
Value fStrReverse(Interp&, A a, int) {
    std::string s = text(a[0]);
    if (text16::isAscii(s)) {
        // Non-ASCII text is reversed by units, so multi-byte UTF-8 letters stay whole.
        std::reverse(s.begin(), s.end());
        return Value::str(std::move(s));
    }
    std::u16string u = text16::decode(s);
    std::reverse(u.begin(), u.end());
    return Value::str(text16::encode(u));
}
Value fStrComp(Interp&, A a, int n) {
    bool tc = compareMode(a, n, 2);
    // A Null text returns Null; otherwise the result is compareText's value as an Integer.
    if (a[0].isNull() || a[1].isNull()) return Value::null();
    return Value::integer(compareText(text(a[0]), text(a[1]), tc));
}

Value fReplace(Interp& in, A a, int n) {
    // Any Null argument, optional ones included, raises.
    for (int i = 0; i < n; ++i)
        if (a[i].isNull()) raise(Err::InvalidUseOfNull);
    std::string s = text(a[0]), find = text(a[1]), repl = text(a[2]);
    int32_t start = has(a, n, 3) ? conv::toLong(a[3]) : 1;
    int32_t count = has(a, n, 4) ? conv::toLong(a[4]) : -1;
    bool tc = compareMode(a, n, 5);
    // A count of -1 means replace every match; anything lower raises.
    if (start < 1 || count < -1) raise(Err::InvalidProcedureCall);
    // The result starts at start and drops what came before it. Replace("abcabc", "b", "X", 3)
    // works on "cabc" and returns "caXc".
    if (static_cast<size_t>(start) > s.size()) return Value::str("");
    std::string src = s.substr(start - 1);
    // An empty find or a count of 0 returns that tail unchanged.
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
        // The search resumes after the matched text, so inserted text is never searched again.
        // Replace("aaa", "a", "aa") gives "aaaaaa".
        pos = f + find.size();
        ++done;
    }
    // Whatever follows the last match is appended unchanged.
    out.append(src, pos, std::string::npos);
    in.checkLength(out.size());
    return Value::str(std::move(out));
}

// Escape keeps letters, digits and @*_+-./; other characters become %XX.
Value fEscape(Interp& in, A a, int) {
    if (a[0].isNull()) return a[0];
    std::string s = text(a[0]), out;
    static const char* hex = "0123456789ABCDEF";
    for (char16_t c : units(s)) {
        if (c < 0x80 && (ascii::isAlnum(static_cast<unsigned char>(c)) || std::strchr("@*_+-./", static_cast<char>(c)))) {
            out += static_cast<char>(c);
        } else if (c < 0x100) {
            // Other units below 0x100 become %XX, so a space becomes %20 and U+00E9 becomes %E9.
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            // Larger units become %u with four hex digits, so U+20AC becomes %u20AC.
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
        // The %u form is tried first and needs all four hex digits; the bound i+5 keeps every
        // index inside the text.
        if (s[i] == '%' && i + 5 < s.size() && s[i + 1] == 'u' && hexval(s[i + 2]) >= 0 && hexval(s[i + 3]) >= 0 &&
            hexval(s[i + 4]) >= 0 && hexval(s[i + 5]) >= 0) {
            out += static_cast<char16_t>((hexval(s[i + 2]) << 12) | (hexval(s[i + 3]) << 8) | (hexval(s[i + 4]) << 4) | hexval(s[i + 5]));
            // With the loop's own step this skips the six units of the escape.
            i += 5;
        } else if (s[i] == '%' && i + 2 < s.size() && hexval(s[i + 1]) >= 0 && hexval(s[i + 2]) >= 0) {
            out += static_cast<char16_t>(hexval(s[i + 1]) * 16 + hexval(s[i + 2]));
            i += 2;
        } else {
            // A malformed escape such as "%zz" is copied as it stands.
            out += s[i];
        }
    }
    return Value::str(text16::encode(out));
}

}  // namespace qvs::bi
