/*
 * Converts script text between its stored UTF-8 form and UTF-16 code units, and between single
 * units and the Windows-1252 code page. The helper sequence checks one UTF-8 sequence at a time
 * and is shared by the validity check, decoding, unit counting and file import; put is the
 * matching encoder behind encode, fromUnit and the Windows-1252 fallback. Decoding never fails: a
 * byte that does not start a well-formed sequence is read on its own as a Windows-1252 character.
 * Case mapping uses fixed offsets over ASCII, Latin-1, Latin Extended-A, basic Greek and Cyrillic.
 */
#include "text16.h"

namespace qvs::text16 {

namespace {

// 0x80..0x9F of Windows-1252; the five unused positions keep their C1 value.
const char16_t kAnsi80[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Appends cp as one to four UTF-8 bytes chosen by range. Surrogate values are written like any
// other value below 0x10000, which is how a lone unit becomes its own three-byte sequence.
// Example: 0xE9 is below 0x800 and gives 0xC3 0xA9.
void put(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Length of the sequence starting at s[i] and its code point; 0 when it is not one.
size_t sequence(std::string_view s, size_t i, uint32_t& cp) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n;
    uint32_t min;
    if (c < 0x80) { cp = c; return 1; }
    // The lead byte fixes both the length and the smallest code point that length may carry, so
    // overlong forms are refused by the check after the loop.
    if ((c & 0xE0) == 0xC0) { n = 2; cp = c & 0x1F; min = 0x80; }
    else if ((c & 0xF0) == 0xE0) { n = 3; cp = c & 0x0F; min = 0x800; }
    else if ((c & 0xF8) == 0xF0) { n = 4; cp = c & 0x07; min = 0x10000; }
    else return 0;
    // A sequence cut off by the end of the text counts as invalid rather than reading past the
    // end.
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (d & 0x3F);
    }
    // Surrogate values pass this check; isUtf8 refuses them separately, while decode and unit
    // counting accept them as lone units.
    if (cp < min || cp > 0x10FFFF) return 0;
    return n;
}

}  // namespace

// ORs all bytes together so the loop has no branch; the high bit of the result is set only if some
// byte is 0x80 or above. An empty text counts as ASCII.
bool isAscii(std::string_view s) {
    unsigned char acc = 0;
    for (char c : s) acc |= static_cast<unsigned char>(c);
    return acc < 0x80;
}

bool isUtf8(std::string_view s) {
    if (isAscii(s)) return true;
    for (size_t i = 0; i < s.size();) {
        uint32_t cp;
        size_t n = sequence(s, i, cp);
        // Stricter than sequence: an encoded surrogate, which stored text may hold as a lone unit,
        // makes the text invalid here.
        if (n == 0 || (cp >= 0xD800 && cp < 0xE000)) return false;
        i += n;
    }
    return true;
}

char16_t fromAnsi(unsigned char b) {
    // Only 0x80..0x9F go through the table; every other byte equals its Latin-1 code unit.
    return b >= 0x80 && b < 0xA0 ? kAnsi80[b - 0x80] : static_cast<char16_t>(b);
}

int toAnsi(char16_t u) {
    // Units that equal their own byte are answered directly; any other unit is looked up among the
    // 32 table entries, so it maps back only if fromAnsi can produce it.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return u;
    for (int i = 0; i < 32; ++i)
        if (kAnsi80[i] == u) return 0x80 + i;
    return -1;
}

std::u16string decode(std::string_view s) {
    std::u16string out;
    // Each byte yields at most one unit, except four-byte sequences, which yield two units, so the
    // byte count is enough room.
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        uint32_t cp;
        size_t n = sequence(s, i, cp);
        // A byte that does not start a valid sequence becomes one unit through fromAnsi, and
        // decoding moves on by a single byte.
        if (n == 0) {
            out += fromAnsi(static_cast<unsigned char>(s[i]));
            ++i;
            continue;
        }
        // Code points above 0xFFFF become a surrogate pair: 0x1F600 minus 0x10000 is 0xF600, which
        // gives 0xD83D and 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += n;
    }
    return out;
}

std::string encode(std::u16string_view u) {
    std::string out;
    out.reserve(u.size());
    for (size_t i = 0; i < u.size(); ++i) {
        char16_t c = u[i];
        // A high surrogate is joined with the next unit only when that unit is a low surrogate. A
        // lone surrogate of either kind goes to the else branch and is written as its own
        // three-byte sequence, which decode reads back unchanged.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < u.size() && u[i + 1] >= 0xDC00 && u[i + 1] < 0xE000) {
            put(out, 0x10000 + ((static_cast<uint32_t>(c) - 0xD800) << 10) + (u[i + 1] - 0xDC00));
            ++i;
        } else {
            put(out, c);
        }
    }
    return out;
}

// Counts units the same way decode produces them: an invalid byte is one unit and a four-byte
// sequence is two. An offset that falls inside a sequence counts that whole sequence.
size_t unitsBefore(std::string_view s, size_t byteOffset) {
    size_t units = 0;
    for (size_t i = 0; i < byteOffset && i < s.size();) {
        uint32_t cp;
        size_t n = sequence(s, i, cp);
        if (n == 0) { ++units; ++i; continue; }
        units += cp >= 0x10000 ? 2 : 1;
        i += n;
    }
    return units;
}

// For ASCII text the byte count already equals the unit count, so no decoding is needed.
size_t unitCount(std::string_view s) { return isAscii(s) ? s.size() : unitsBefore(s, s.size()); }

std::string fromUnit(char16_t u) {
    std::string out;
    put(out, u);
    return out;
}

// A UTF-8 mark is only stripped, and the rest is then checked like any other bytes below.
std::string fromFileBytes(std::string_view b) {
    if (b.size() >= 3 && static_cast<unsigned char>(b[0]) == 0xEF && static_cast<unsigned char>(b[1]) == 0xBB &&
        static_cast<unsigned char>(b[2]) == 0xBF)
        b.remove_prefix(3);
    else if (b.size() >= 2 && ((static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xFE) ||
                               (static_cast<unsigned char>(b[0]) == 0xFE && static_cast<unsigned char>(b[1]) == 0xFF))) {
        // FF FE marks little-endian and FE FF big-endian. Bytes after the mark are paired into
        // units; a trailing odd byte is dropped.
        bool le = static_cast<unsigned char>(b[0]) == 0xFF;
        std::u16string u;
        u.reserve(b.size() / 2);
        for (size_t i = 2; i + 1 < b.size(); i += 2) {
            unsigned lo = static_cast<unsigned char>(b[i]), hi = static_cast<unsigned char>(b[i + 1]);
            u += static_cast<char16_t>(le ? (hi << 8) | lo : (lo << 8) | hi);
        }
        return encode(u);
    }
    if (isAscii(b)) return std::string(b);
    // Valid UTF-8 stays as it is; anything else is read as Windows-1252.
    bool valid = true;
    // Encoded lone surrogates count as valid here because sequence accepts them.
    for (size_t i = 0; i < b.size() && valid;) {
        uint32_t cp;
        size_t n = sequence(b, i, cp);
        if (n == 0) valid = false;
        i += n;
    }
    if (valid) return std::string(b);
    std::string out;
    out.reserve(b.size() + b.size() / 4);
    // Once any sequence fails, every byte is reread as Windows-1252, including bytes that formed
    // valid sequences.
    for (unsigned char c : b) put(out, fromAnsi(c));
    return out;
}

// Maps one unit at a time; units outside the ranges handled here are returned unchanged.
char16_t upper(char16_t c) {
    if (c >= 'a' && c <= 'z') return static_cast<char16_t>(c - 32);
    // 0xF7 is excluded because it is the division sign, not a letter.
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return static_cast<char16_t>(c - 32);
    if (c == 0xFF) return 0x178;
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
        // Latin Extended-A pairs: upper case at the even (or, from 0x139 to 0x148 and
        // 0x179 on, the odd) code.
        bool oddUpper = (c >= 0x139 && c <= 0x148) || c >= 0x179;
        // Example: 0x101 is odd and below 0x139, so it gives 0x100. In the odd-upper range, 0x13A
        // is even and gives 0x139.
        if (oddUpper ? (c % 2 == 0) : (c % 2 == 1)) return static_cast<char16_t>(c - 1);
        return c;
    }
    // 0x3C2, the final sigma, is left unchanged.
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return static_cast<char16_t>(c - 32);  // Greek
    if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 32);               // Cyrillic
    // 0x450..0x45F map to 0x400..0x40F, which is 80 lower.
    if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 80);
    return c;
}

// Inverse of upper, with the same ranges and exclusions.
char16_t lower(char16_t c) {
    if (c >= 'A' && c <= 'Z') return static_cast<char16_t>(c + 32);
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<char16_t>(c + 32);
    if (c == 0x178) return 0xFF;
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
        bool oddUpper = (c >= 0x139 && c <= 0x148) || c >= 0x179;
        if (oddUpper ? (c % 2 == 1) : (c % 2 == 0)) return static_cast<char16_t>(c + 1);
        return c;
    }
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return static_cast<char16_t>(c + 32);
    if (c >= 0x410 && c <= 0x42F) return static_cast<char16_t>(c + 32);
    // 0x400..0x40F map up by 80, to 0x450..0x45F.
    if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 80);
    return c;
}

}  // namespace qvs::text16
