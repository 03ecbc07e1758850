// Character classes and number text that do not depend on the process locale: the program
// sets the C locale from the desktop, and a script must read "1.5" and write "3" the same
// under every locale.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

namespace qvs::ascii {

inline bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool isAlpha(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
inline bool isAlnum(unsigned char c) { return isDigit(c) || isAlpha(c); }
inline char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
inline char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
inline std::string lower(std::string s) { for (auto& c : s) c = lower(c); return s; }
inline std::string upper(std::string s) { for (auto& c : s) c = upper(c); return s; }
inline bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// Reads a whole decimal number ("1.5", "-2e3"); false when text is left over or it is empty.
inline bool parseDouble(std::string_view s, double& out) {
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    const char* end = s.data() + s.size();
    auto r = std::from_chars(s.data(), end, out, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // Underflow reads as 0, overflow as infinity, as strtod has it.
        bool neg = s[0] == '-';
        size_t e = s.find_first_of("eE");
        bool small = e != std::string_view::npos && e + 1 < s.size() && s[e + 1] == '-';
        out = small ? (neg ? -0.0 : 0.0) : (neg ? -1.0 : 1.0) * __builtin_inf();
        return r.ptr == end;
    }
    return r.ec == std::errc() && r.ptr == end;
}

// d in scientific notation with `precision` digits after the point: "1.2345e+02".
inline std::string scientific(double d, int precision) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific, precision);
    return std::string(buf, r.ptr);
}

// d with at most `precision` significant digits, the shorter of fixed and scientific ("%g").
inline std::string general(double d, int precision) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, precision);
    return std::string(buf, r.ptr);
}

// Unsigned n in base 16 (upper case) or 8.
inline std::string radix(uint32_t n, int base) {
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, n, base);
    std::string s(buf, r.ptr);
    return upper(std::move(s));
}

// Exponent of "…e+07" as an int.
inline int exponentOf(std::string_view s, size_t ePos) {
    int v = 0;
    std::string_view t = s.substr(ePos + 1);
    if (!t.empty() && t[0] == '+') t.remove_prefix(1);
    std::from_chars(t.data(), t.data() + t.size(), v);
    return v;
}

}  // namespace qvs::ascii
