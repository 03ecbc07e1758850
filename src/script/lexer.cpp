#include "lexer.h"
#include "ascii.h"

#include "datetime.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <unordered_map>

namespace qvs {

namespace {

struct KwEntry { const char* text; Kw kw; };
const KwEntry kKeywords[] = {
    {"and", Kw::And}, {"byref", Kw::ByRef}, {"byval", Kw::ByVal}, {"call", Kw::Call},
    {"case", Kw::Case}, {"class", Kw::Class}, {"const", Kw::Const}, {"default", Kw::Default},
    {"dim", Kw::Dim}, {"do", Kw::Do}, {"each", Kw::Each}, {"else", Kw::Else},
    {"elseif", Kw::ElseIf}, {"empty", Kw::Empty}, {"end", Kw::End}, {"eqv", Kw::Eqv},
    {"erase", Kw::Erase}, {"error", Kw::Error}, {"exit", Kw::Exit}, {"explicit", Kw::Explicit},
    {"false", Kw::False}, {"for", Kw::For}, {"function", Kw::Function}, {"get", Kw::Get},
    {"goto", Kw::GoTo}, {"if", Kw::If}, {"imp", Kw::Imp}, {"in", Kw::In}, {"is", Kw::Is},
    {"let", Kw::Let}, {"loop", Kw::Loop}, {"me", Kw::Me}, {"mod", Kw::Mod}, {"new", Kw::New}, {"next", Kw::Next},
    {"not", Kw::Not}, {"nothing", Kw::Nothing}, {"null", Kw::Null}, {"on", Kw::On},
    {"option", Kw::Option}, {"or", Kw::Or}, {"preserve", Kw::Preserve}, {"private", Kw::Private},
    {"property", Kw::Property}, {"public", Kw::Public}, {"redim", Kw::ReDim},
    {"resume", Kw::Resume}, {"select", Kw::Select}, {"set", Kw::Set}, {"step", Kw::Step},
    {"stop", Kw::Stop}, {"sub", Kw::Sub}, {"then", Kw::Then}, {"to", Kw::To}, {"true", Kw::True},
    {"until", Kw::Until}, {"wend", Kw::Wend}, {"while", Kw::While}, {"with", Kw::With},
    {"xor", Kw::Xor},
};

Kw lookupKeyword(const std::string& lower) {
    static const std::unordered_map<std::string_view, Kw> table = [] {
        std::unordered_map<std::string_view, Kw> m;
        for (const auto& e : kKeywords) m.emplace(e.text, e.kw);
        return m;
    }();
    if (lower.size() < 2 || lower.size() > 8) return Kw::None;
    auto it = table.find(lower);
    return it == table.end() ? Kw::None : it->second;
}

[[noreturn]] void fail(CErr number, std::string msg, int line, int col) {
    throw CompileError{number, std::move(msg), line, col};
}
[[noreturn]] void fail(Err number, std::string msg, int line, int col) {
    throw CompileError{number, std::move(msg), line, col};
}

// ASCII tests written out: the <cctype> ones go through the locale for every character.
inline bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool isAlpha(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
inline bool isHex(unsigned char c) { return isDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }
inline bool identStart(unsigned char c) { return isAlpha(c) || c >= 0x80; }
inline bool identChar(unsigned char c) { return isAlpha(c) || isDigit(c) || c == '_' || c >= 0x80; }

}  // namespace

bool isSoftKeyword(Kw k) {
    switch (k) {
    case Kw::Error: case Kw::Explicit: case Kw::Step: case Kw::Preserve: case Kw::Property:
    case Kw::Get: case Kw::Let: case Kw::Resume: case Kw::Default:
        return true;
    default:
        return false;
    }
}

const char* keywordText(Kw k) {
    switch (k) {
    case Kw::If: return "If";
    case Kw::Select: return "Select";
    case Kw::Function: return "Function";
    case Kw::Sub: return "Sub";
    case Kw::With: return "With";
    case Kw::Class: return "Class";
    case Kw::Property: return "Property";
    default: break;
    }
    for (const auto& e : kKeywords)
        if (e.kw == k) return e.text;
    return "";
}

std::string describeToken(const Token& t) {
    switch (t.type) {
    case Tk::Eof: return "end of script";
    case Tk::Newline: return "end of line";
    case Tk::Colon: return "':'";
    case Tk::String: return "string \"" + (t.lower.size() > 20 ? t.lower.substr(0, 20) + "..." : t.lower) + "\"";
    default: {
        std::string s(t.text);
        return "'" + (s.size() > 30 ? s.substr(0, 30) + "..." : s) + "'";
    }
    }
}

std::vector<Token> tokenize(std::string_view src) {
    std::vector<Token> out;
    out.reserve(src.size() / 3 + 8);
    size_t i = 0;
    int line = 1;
    size_t lineStart = 0;
    bool space = false;
    bool continued = false;  // a line continuation ran since the last token
    auto col = [&](size_t pos) { return static_cast<int>(pos - lineStart) + 1; };
    auto push = [&](Tk t, size_t start, size_t end) -> Token& {
        Token& tok = out.emplace_back();
        tok.type = t;
        tok.line = line;
        tok.col = col(start);
        // "a _ <newline> .b" continues a's member chain; it is not a With member.
        tok.spaceBefore = space && !continued;
        tok.text = src.substr(start, end - start);
        space = false;
        continued = false;
        return tok;
    };
    auto newline = [&](size_t start, size_t next) {
        if (out.empty() || out.back().type != Tk::Newline) push(Tk::Newline, start, start);
        i = next;
        ++line;
        lineStart = next;
        space = false;
    };
    auto skipComment = [&]() {
        while (i < src.size() && src[i] != '\n' && src[i] != '\r') ++i;
    };

    while (i < src.size()) {
        unsigned char c = static_cast<unsigned char>(src[i]);
        if (c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == 0) { ++i; space = true; continue; }
        if (c == '\r') { newline(i, (i + 1 < src.size() && src[i + 1] == '\n') ? i + 2 : i + 1); continue; }
        if (c == '\n') { newline(i, i + 1); continue; }
        if (c == '\'') { skipComment(); continue; }
        if (c == '_') {
            // Line continuation: an underscore followed by blanks and the line end.
            size_t j = i + 1;
            while (j < src.size() && (src[j] == ' ' || src[j] == '\t')) ++j;
            if (j >= src.size() || src[j] == '\r' || src[j] == '\n') {
                if (j < src.size()) {
                    size_t next = (src[j] == '\r' && j + 1 < src.size() && src[j + 1] == '\n') ? j + 2 : j + 1;
                    ++line;
                    lineStart = next;
                    i = next;
                } else {
                    i = j;
                }
                space = true;
                continued = true;
                continue;
            }
            fail(CErr::InvalidCharacter, "Invalid character", line, col(i));
        }
        size_t start = i;
        if (identStart(c)) {
            while (i < src.size() && identChar(static_cast<unsigned char>(src[i]))) ++i;
            std::string lower(src.substr(start, i - start));
            for (auto& ch : lower)
                if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + ('a' - 'A'));
            // "Rem" starts a comment, except as a member name: obj.Rem
            if (lower == "rem" && !(!out.empty() && out.back().type == Tk::Dot && !space)) { skipComment(); continue; }
            Token& t = push(Tk::Ident, start, i);
            t.kw = lookupKeyword(lower);
            t.lower = std::move(lower);
            continue;
        }
        if (c == '[') {
            size_t j = i + 1;
            while (j < src.size() && src[j] != ']' && src[j] != '\n' && src[j] != '\r') ++j;
            if (j >= src.size() || src[j] != ']') fail(CErr::InvalidCharacter, "Invalid character", line, col(i));
            Token& t = push(Tk::Ident, i + 1, j);
            t.col = col(start);
            t.lower.assign(t.text);
            for (auto& ch : t.lower) ch = ascii::lower(ch);
            i = j + 1;
            continue;
        }
        bool dotNumber = c == '.' && i + 1 < src.size() && isDigit(static_cast<unsigned char>(src[i + 1])) &&
                         (out.empty() || space ||
                          (out.back().type != Tk::Ident && out.back().type != Tk::RParen));
        if (isDigit(c) || dotNumber) {
            bool isFloat = false;
            while (i < src.size() && isDigit(static_cast<unsigned char>(src[i]))) ++i;
            if (i < src.size() && src[i] == '.') {
                isFloat = true;
                ++i;
                while (i < src.size() && isDigit(static_cast<unsigned char>(src[i]))) ++i;
            }
            if (i < src.size() && (src[i] == 'e' || src[i] == 'E')) {
                size_t j = i + 1;
                if (j < src.size() && (src[j] == '+' || src[j] == '-')) ++j;
                if (j < src.size() && isDigit(static_cast<unsigned char>(src[j]))) {
                    isFloat = true;
                    i = j;
                    while (i < src.size() && isDigit(static_cast<unsigned char>(src[i]))) ++i;
                }
            }
            Token& t = push(Tk::Number, start, i);
            if (!isFloat && t.text.size() <= 9) {
                int64_t n = 0;
                for (char ch : t.text) n = n * 10 + (ch - '0');
                t.value = Value::fromInt64(n);
                continue;
            }
            std::string digits(t.text);
            double d = 0;
            ascii::parseDouble(digits, d);
            if (!std::isfinite(d)) fail(Err::Overflow, "Overflow", t.line, t.col);
            if (!isFloat && d <= 2147483647.0) t.value = Value::fromInt64(static_cast<int64_t>(d));
            else t.value = Value::dbl(d);
            continue;
        }
        if (c == '&' && i + 1 < src.size()) {
            char k = ascii::lower(src[i + 1]);
            int base = 0;
            if (k == 'h' && i + 2 < src.size() && isHex(static_cast<unsigned char>(src[i + 2]))) base = 16;
            if (k == 'o' && i + 2 < src.size() && src[i + 2] >= '0' && src[i + 2] <= '7') base = 8;
            if (isDigit(static_cast<unsigned char>(src[i + 1])) && src[i + 1] <= '7') base = -8;
            if (base) {
                size_t j = i + (base == -8 ? 1 : 2);
                uint64_t v = 0;
                int ndig = 0;
                bool over = false;
                while (j < src.size()) {
                    char ch = ascii::lower(src[j]);
                    int dg;
                    if (ch >= '0' && ch <= '9') dg = ch - '0';
                    else if (base == 16 && ch >= 'a' && ch <= 'f') dg = ch - 'a' + 10;
                    else break;
                    if (dg >= (base == 16 ? 16 : 8)) break;
                    v = v * (base == 16 ? 16 : 8) + dg;
                    if (v > 0xFFFFFFFFull) over = true;
                    ++j;
                    ++ndig;
                }
                bool forceLong = j < src.size() && src[j] == '&';
                if (forceLong) ++j;
                i = j;
                Token& t = push(Tk::Number, start, i);
                if (over) fail(Err::Overflow, "Overflow", t.line, t.col);
                if (!forceLong && v <= 0xFFFF) t.value = Value::integer(static_cast<int16_t>(static_cast<uint16_t>(v)));
                else t.value = Value::fromInt64(static_cast<int32_t>(static_cast<uint32_t>(v)));
                if (!forceLong && v > 0xFFFF && t.value.type() == VT::Integer) t.value = Value::lng(t.value.i());
                continue;
            }
        }
        if (c == '"') {
            std::string s;
            ++i;
            for (;;) {
                if (i >= src.size() || src[i] == '\n' || src[i] == '\r')
                    fail(CErr::UnterminatedString, "Unterminated string constant", line, col(start));
                if (src[i] == '"') {
                    if (i + 1 < src.size() && src[i + 1] == '"') { s += '"'; i += 2; continue; }
                    ++i;
                    break;
                }
                s += src[i++];
            }
            Token& t = push(Tk::String, start, i);
            t.lower = std::move(s);
            continue;
        }
        if (c == '#') {
            size_t j = i + 1;
            while (j < src.size() && src[j] != '#' && src[j] != '\n' && src[j] != '\r') ++j;
            if (j >= src.size() || src[j] != '#') fail(CErr::InvalidCharacter, "Invalid character", line, col(i));
            double serial;
            if (!dt::parse(src.substr(i + 1, j - i - 1), serial)) fail(CErr::SyntaxError, "Syntax error", line, col(i));
            Token& t = push(Tk::Date, i, j + 1);
            t.value = Value::date(serial);
            i = j + 1;
            continue;
        }
        Tk t;
        size_t len = 1;
        switch (c) {
        case ':': t = Tk::Colon; break;
        case '(': t = Tk::LParen; break;
        case ')': t = Tk::RParen; break;
        case ',': t = Tk::Comma; break;
        case '.': t = Tk::Dot; break;
        case '+': t = Tk::Plus; break;
        case '-': t = Tk::Minus; break;
        case '*': t = Tk::Star; break;
        case '/': t = Tk::Slash; break;
        case '\\': t = Tk::Backslash; break;
        case '^': t = Tk::Caret; break;
        case '&': t = Tk::Amp; break;
        case '=': t = Tk::Eq; break;
        case '<':
            if (i + 1 < src.size() && src[i + 1] == '>') { t = Tk::Ne; len = 2; }
            else if (i + 1 < src.size() && src[i + 1] == '=') { t = Tk::Le; len = 2; }
            else t = Tk::Lt;
            break;
        case '>':
            if (i + 1 < src.size() && src[i + 1] == '=') { t = Tk::Ge; len = 2; }
            else if (i + 1 < src.size() && src[i + 1] == '<') { t = Tk::Ne; len = 2; }
            else t = Tk::Gt;
            break;
        default:
            fail(CErr::InvalidCharacter, "Invalid character", line, col(i));
        }
        // "=<" and "=>" are accepted as "<=" and ">=".
        if (c == '=' && i + 1 < src.size() && (src[i + 1] == '<' || src[i + 1] == '>')) {
            t = src[i + 1] == '<' ? Tk::Le : Tk::Ge;
            len = 2;
        }
        i += len;
        push(t, start, i);
    }
    push(Tk::Newline, i, i);
    push(Tk::Eof, i, i);
    return out;
}

}  // namespace qvs
