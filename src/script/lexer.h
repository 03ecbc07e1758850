// Tokens of the script language. The whole source is tokenized once into a vector, so the
// parser can look ahead and step back freely.
#pragma once

#include "value.h"

#include <string>
#include <string_view>
#include <vector>

namespace qvs {

enum class Tk : uint8_t {
    Eof, Newline, Colon, Ident, Number, String, Date,
    LParen, RParen, Comma, Dot,
    Plus, Minus, Star, Slash, Backslash, Caret, Amp,
    Eq, Ne, Lt, Gt, Le, Ge,
};

// Reserved words (identifiers that cannot name variables).
enum class Kw : uint8_t {
    None, And, ByRef, ByVal, Call, Case, Class, Const, Default, Dim, Do, Each, Else, ElseIf,
    Empty, End, Eqv, Erase, Error, Exit, Explicit, False, For, Function, Get, GoTo, If, Imp, In,
    Is, Let, Loop, Me, Mod, New, Next, Not, Nothing, Null, On, Option, Or, Preserve, Private,
    Property, Public, ReDim, Resume, Select, Set, Step, Stop, Sub, Then, To, True, Until, Wend,
    While, With, Xor,
};

struct Token {
    Tk type = Tk::Eof;
    Kw kw = Kw::None;
    bool spaceBefore = false;  // whitespace right before the token (tells "f (x)" from "f(x)")
    int line = 0;
    int col = 0;
    std::string_view text;  // the token as written (a slice of the source)
    std::string lower;      // identifier in lower case; a string literal's value
    Value value;        // number and date literals
};

struct CompileError {
    int number = int(CErr::SyntaxError);
    std::string message;
    int line = 0;
    int col = 0;
    CompileError() = default;
    CompileError(CErr n, std::string m, int l, int c) : number(int(n)), message(std::move(m)), line(l), col(c) {}
    // A few run-time errors are found while compiling ("Illegal assignment").
    CompileError(Err n, std::string m, int l, int c) : number(int(n)), message(std::move(m)), line(l), col(c) {}
};

// Words that are reserved in one place but usable as names elsewhere
// (Error, Explicit, Step, Preserve, Property, Get, Let, Resume, Default).
bool isSoftKeyword(Kw k);
const char* keywordText(Kw k);

std::vector<Token> tokenize(std::string_view src);  // throws CompileError
std::string describeToken(const Token& t);

}  // namespace qvs
