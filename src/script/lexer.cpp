/*
 * Turns script source text into one vector of tokens that always ends with a Newline and an Eof
 * token. The Lexer class walks the bytes once with the index i_, and run() picks a reader by the
 * current byte. Each reader advances i_ past its token and records it through push, which stamps
 * line, column and the blank-before flag from the shared fields space_ and continued_. Names are
 * lower-cased and matched against the keyword table, literals carry their parsed Value or decoded
 * text, and bad input throws a CompileError at the offending position.
 */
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

// The map is built once, on the first call, from kKeywords; its string_view keys point at the
// table's string literals, so nothing is copied. The length test rejects a name before hashing
// when it cannot be a keyword: the shortest entries have two letters ("do", "if") and the longest
// eight ("explicit", "preserve"), so "x" returns None at once.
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
// OR-ing with 0x20 folds an ASCII capital onto its small letter ('A' 0x41 becomes 'a' 0x61), so
// one range test covers both cases; no other byte lands in 'a'..'z' this way.
inline bool isAlpha(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
inline bool isHex(unsigned char c) { return isDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }
// Any byte from 0x80 up counts as a letter, so each byte of a multi-byte UTF-8 name passes. An
// underscore may appear inside a name but never starts one, because run() sends a leading '_' to
// continuation().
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

// Words that open blocks get their mixed-case spelling for messages such as "Unexpected 'End If'".
// Other keywords fall back to the lower-case table text, and Kw::None, which has no row, yields an
// empty string.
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

// Feeds the "(found ...)" part of parser errors. A string literal shows its decoded value from
// lower, cut to 20 characters plus "..." (a 25-character string shows its first 20); other tokens
// show their source text cut at 30.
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

namespace {

// One pass over the source; each kind of token has its own reader, called with i at the
// token's first character.
class Lexer {
public:
    // The reservation guesses one token per three source bytes plus room for the closing tokens.
    // Token::text is a slice of src, so the source must outlive the returned tokens.
    explicit Lexer(std::string_view src) : src_(src) { out_.reserve(src.size() / 3 + 8); }

    // The order of tests matters: '.' becomes a number only when dotNumber says so, and '&' is
    // tried as a radix literal before it falls through to punctuation as the concatenation
    // operator.
    std::vector<Token> run() {
        while (i_ < src_.size()) {
            unsigned char c = static_cast<unsigned char>(src_[i_]);
            if (c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == 0) { ++i_; space_ = true; continue; }
            if (c == '\r') { newline(i_, (i_ + 1 < src_.size() && src_[i_ + 1] == '\n') ? i_ + 2 : i_ + 1); continue; }
            if (c == '\n') { newline(i_, i_ + 1); continue; }
            if (c == '\'') { skipComment(); continue; }
            if (c == '_') { continuation(); continue; }
            if (identStart(c)) { identifier(); continue; }
            if (c == '[') { bracketedIdentifier(); continue; }
            if (isDigit(c) || dotNumber(c)) { decimalNumber(); continue; }
            if (c == '&' && radixNumber()) continue;
            if (c == '"') { stringLiteral(); continue; }
            if (c == '#') { dateLiteral(); continue; }
            punctuation(c);
        }
        // Pushed even when the source already ended in a line break, so the parser can always
        // expect a Newline before Eof. A trailing break therefore gives two Newline tokens in a
        // row, which the parser's skipSeparators absorbs.
        push(Tk::Newline, i_, i_);
        push(Tk::Eof, i_, i_);
        return std::move(out_);
    }

private:
    std::string_view src_;
    std::vector<Token> out_;
    size_t i_ = 0;
    int line_ = 1;
    size_t lineStart_ = 0;
    bool space_ = false;
    bool continued_ = false;  // a line continuation ran since the last token

    int col(size_t pos) const { return static_cast<int>(pos - lineStart_) + 1; }
    bool at(size_t pos, char c) const { return pos < src_.size() && src_[pos] == c; }
    bool digitAt(size_t pos) const { return pos < src_.size() && isDigit(static_cast<unsigned char>(src_[pos])); }

    // Returns a reference into out_ that stays valid only until the next push, since emplace_back
    // may reallocate; callers fill in kw, lower or value straight away. Clearing space_ and
    // continued_ here means each token consumes the blank flag of the gap before it.
    Token& push(Tk t, size_t start, size_t end) {
        Token& tok = out_.emplace_back();
        tok.type = t;
        tok.line = line_;
        tok.col = col(start);
        // "a _ <newline> .b" continues a's member chain; it is not a With member.
        tok.spaceBefore = space_ && !continued_;
        tok.text = src_.substr(start, end - start);
        space_ = false;
        continued_ = false;
        return tok;
    }
    // Consecutive line ends (blank or comment-only lines) collapse into one Newline token, but
    // line_ still counts every line, so later positions stay right.
    void newline(size_t start, size_t next) {
        if (out_.empty() || out_.back().type != Tk::Newline) push(Tk::Newline, start, start);
        i_ = next;
        ++line_;
        lineStart_ = next;
        space_ = false;
    }
    void skipComment() {
        while (i_ < src_.size() && src_[i_] != '\n' && src_[i_] != '\r') ++i_;
    }

    // Line continuation: an underscore followed by blanks and the line end.
    void continuation() {
        // Blanks may follow the underscore; any other byte, as in "_x", is an Invalid character at
        // the underscore. The line break is consumed without a Newline token, so the next line
        // joins the current statement; at end of source the underscore just ends.
        size_t j = i_ + 1;
        while (j < src_.size() && (src_[j] == ' ' || src_[j] == '\t')) ++j;
        if (j < src_.size() && src_[j] != '\r' && src_[j] != '\n')
            fail(CErr::InvalidCharacter, "Invalid character", line_, col(i_));
        if (j < src_.size()) {
            size_t next = (src_[j] == '\r' && at(j + 1, '\n')) ? j + 2 : j + 1;
            ++line_;
            lineStart_ = next;
            i_ = next;
        } else {
            i_ = j;
        }
        // continued_ masks this blank in push, so the first token on the joined line never counts
        // as spaced, whatever blanks precede it.
        space_ = true;
        continued_ = true;
    }

    void identifier() {
        size_t start = i_;
        while (i_ < src_.size() && identChar(static_cast<unsigned char>(src_[i_]))) ++i_;
        std::string lower(src_.substr(start, i_ - start));
        for (auto& ch : lower)
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + ('a' - 'A'));
        // "Rem" starts a comment, except as a member name: obj.Rem
        if (lower == "rem" && !(!out_.empty() && out_.back().type == Tk::Dot && !space_)) { skipComment(); return; }
        Token& t = push(Tk::Ident, start, i_);
        t.kw = lookupKeyword(lower);
        t.lower = std::move(lower);
    }

    // [any name]: an identifier with blanks or reserved words in it.
    void bracketedIdentifier() {
        // The closing ']' must be on the same line, else Invalid character at '['. The token text
        // excludes the brackets while col points at '[', and kw stays None, so "[End]" is an
        // ordinary name to the parser; "[]" gives an empty name.
        size_t start = i_;
        size_t j = i_ + 1;
        while (j < src_.size() && src_[j] != ']' && src_[j] != '\n' && src_[j] != '\r') ++j;
        if (j >= src_.size() || src_[j] != ']') fail(CErr::InvalidCharacter, "Invalid character", line_, col(i_));
        Token& t = push(Tk::Ident, i_ + 1, j);
        t.col = col(start);
        t.lower.assign(t.text);
        for (auto& ch : t.lower) ch = ascii::lower(ch);
        i_ = j + 1;
    }

    // ".5" is a number unless the dot follows a name or ")" directly (a member: a.5 is no number).
    bool dotNumber(unsigned char c) const {
        // In "x = .5" the dot follows '=', so ".5" is a number; in "a.5" it follows the name a
        // with no blank and lexes as a Dot; after a blank, "f .5" yields the number .5.
        return c == '.' && digitAt(i_ + 1) &&
               (out_.empty() || space_ || (out_.back().type != Tk::Ident && out_.back().type != Tk::RParen));
    }

    // Digits [. digits] [e [+-] digits]: Integer, Long or Double by size and form.
    void decimalNumber() {
        // An exponent is taken only when digits follow it, optionally after a sign: in "1e" the
        // number ends at 1 and "e" starts the next name. A trailing dot, as in "3.", still makes
        // the value a Double.
        size_t start = i_;
        bool isFloat = false;
        while (digitAt(i_)) ++i_;
        if (at(i_, '.')) {
            isFloat = true;
            ++i_;
            while (digitAt(i_)) ++i_;
        }
        if (at(i_, 'e') || at(i_, 'E')) {
            size_t j = i_ + 1;
            if (at(j, '+') || at(j, '-')) ++j;
            if (digitAt(j)) {
                isFloat = true;
                i_ = j;
                while (digitAt(i_)) ++i_;
            }
        }
        Token& t = push(Tk::Number, start, i_);
        if (!isFloat && t.text.size() <= 9) {
            int64_t n = 0;
            for (char ch : t.text) n = n * 10 + (ch - '0');
            t.value = Value::fromInt64(n);
            return;
        }
        // Longer whole numbers and every floating form go through ascii::parseDouble. A non-finite
        // result such as 1e400 raises Overflow; a ten-digit whole number within the Long range
        // stays integral ("0000000042" gives 42), while 3000000000 becomes a Double.
        std::string digits(t.text);
        double d = 0;
        ascii::parseDouble(digits, d);
        if (!std::isfinite(d)) fail(Err::Overflow, "Overflow", t.line, t.col);
        if (!isFloat && d <= 2147483647.0) t.value = Value::fromInt64(static_cast<int64_t>(d));
        else t.value = Value::dbl(d);
    }

    // &H1F, &O17, &17 (octal) with an optional trailing & for Long; false when the & is
    // the concatenation operator.
    bool radixNumber() {
        // "&" as the last byte is concatenation. base is 16 for &H, 8 for &O and -8 for the bare
        // form "&17", whose digits start one byte earlier because no letter precedes them. "&8" is
        // not octal and lexes as '&' then 8.
        if (i_ + 1 >= src_.size()) return false;
        size_t start = i_;
        char k = ascii::lower(src_[i_ + 1]);
        int base = 0;
        if (k == 'h' && i_ + 2 < src_.size() && isHex(static_cast<unsigned char>(src_[i_ + 2]))) base = 16;
        if (k == 'o' && i_ + 2 < src_.size() && src_[i_ + 2] >= '0' && src_[i_ + 2] <= '7') base = 8;
        if (isDigit(static_cast<unsigned char>(src_[i_ + 1])) && src_[i_ + 1] <= '7') base = -8;
        if (!base) return false;
        size_t j = i_ + (base == -8 ? 1 : 2);
        uint64_t v = 0;
        bool over = false;
        while (j < src_.size()) {
            char ch = ascii::lower(src_[j]);
            int dg;
            if (ch >= '0' && ch <= '9') dg = ch - '0';
            else if (base == 16 && ch >= 'a' && ch <= 'f') dg = ch - 'a' + 10;
            else break;
            if (dg >= (base == 16 ? 16 : 8)) break;
            v = v * (base == 16 ? 16 : 8) + dg;
            if (v > 0xFFFFFFFFull) over = true;
            ++j;
        }
        bool forceLong = at(j, '&');
        if (forceLong) ++j;
        i_ = j;
        Token& t = push(Tk::Number, start, i_);
        if (over) fail(Err::Overflow, "Overflow", t.line, t.col);
        // Without a trailing '&', values up to 16 bits become an Integer read as signed: &HFFFF is
        // -1 and &H8000 is -32768. Larger values, or literals ending in '&', are read as signed 32
        // bits: &HFFFFFFFF is -1 and &H80000000 is -2147483648.
        if (!forceLong && v <= 0xFFFF) t.value = Value::integer(static_cast<int16_t>(static_cast<uint16_t>(v)));
        else t.value = Value::fromInt64(static_cast<int32_t>(static_cast<uint32_t>(v)));
        // When a value above 16 bits came back from fromInt64 as an Integer, as the -1 of
        // &HFFFFFFFF could, it is widened to Long.
        if (!forceLong && v > 0xFFFF && t.value.type() == VT::Integer) t.value = Value::lng(t.value.i());
        return true;
    }

    // "text", with "" for a quote; it ends on its line.
    void stringLiteral() {
        // The token text keeps the quotes and doubled quotes as written; lower receives the
        // decoded value, so "a""b" gives a"b. An unclosed string is reported at its opening quote.
        size_t start = i_;
        std::string s;
        ++i_;
        for (;;) {
            if (i_ >= src_.size() || src_[i_] == '\n' || src_[i_] == '\r')
                fail(CErr::UnterminatedString, "Unterminated string constant", line_, col(start));
            if (src_[i_] == '"') {
                if (at(i_ + 1, '"')) { s += '"'; i_ += 2; continue; }
                ++i_;
                break;
            }
            s += src_[i_++];
        }
        Token& t = push(Tk::String, start, i_);
        t.lower = std::move(s);
    }

    // #date#
    void dateLiteral() {
        // The text between the two '#' goes to dt::parse as written. A missing closing '#' on the
        // line is an Invalid character, and text dt::parse rejects is a Syntax error, both
        // reported at the opening '#'.
        size_t j = i_ + 1;
        while (j < src_.size() && src_[j] != '#' && src_[j] != '\n' && src_[j] != '\r') ++j;
        if (j >= src_.size() || src_[j] != '#') fail(CErr::InvalidCharacter, "Invalid character", line_, col(i_));
        double serial;
        if (!dt::parse(src_.substr(i_ + 1, j - i_ - 1), serial)) fail(CErr::SyntaxError, "Syntax error", line_, col(i_));
        Token& t = push(Tk::Date, i_, j + 1);
        t.value = Value::date(serial);
        i_ = j + 1;
    }

    // Operators and separators of one or two characters.
    void punctuation(unsigned char c) {
        // Both "<>" and "><" give Ne; the default branch rejects any other byte, such as '!' or
        // '@', as an Invalid character.
        size_t start = i_;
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
            if (at(i_ + 1, '>')) { t = Tk::Ne; len = 2; }
            else if (at(i_ + 1, '=')) { t = Tk::Le; len = 2; }
            else t = Tk::Lt;
            break;
        case '>':
            if (at(i_ + 1, '=')) { t = Tk::Ge; len = 2; }
            else if (at(i_ + 1, '<')) { t = Tk::Ne; len = 2; }
            else t = Tk::Gt;
            break;
        default:
            fail(CErr::InvalidCharacter, "Invalid character", line_, col(i_));
        }
        // "=<" and "=>" are accepted as "<=" and ">=".
        if (c == '=' && (at(i_ + 1, '<') || at(i_ + 1, '>'))) {
            t = src_[i_ + 1] == '<' ? Tk::Le : Tk::Ge;
            len = 2;
        }
        i_ += len;
        push(t, start, i_);
    }
};

}  // namespace

// Lexing finishes before any parsing; the first bad token throws, so no partial vector is
// returned.
std::vector<Token> tokenize(std::string_view src) {
    return Lexer(src).run();
}

}  // namespace qvs
