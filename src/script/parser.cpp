/*
 * Builds the syntax tree of a script, or of one Eval expression, from the token vector that
 * tokenize returns. A cursor p_ moves left to right through that vector; statement parsers
 * dispatched from parseStatement append nodes to the Block they are given, while procedures,
 * classes and constants go straight into prog_. Expressions come from one precedence-climbing loop
 * over kBinaryOps. Shared counters carry context down the recursion: fn_, doDepth_ and forDepth_
 * decide which Exit forms are legal, blockDepth_ keeps Class at top level, and depth_ caps
 * recursion. Each error throws a CompileError at the token where parsing stopped.
 */
#include "parser.h"

#include <algorithm>

namespace qvs {

namespace {

// Counted by DepthGuard, which each statement, expression, Not, sign and primary enters; one level
// of parentheses costs two frames (parsePrimary, then parseExpr), so about a hundred nested
// parentheses reach it.
constexpr int kMaxDepth = 200;       // nesting of expressions and blocks; deeper is "too complex"
// Checked against Expr::depth, which a node sets to its tallest child plus one. Flat chains such
// as a + b + c ... are built by a loop without deep recursion, so only this limit stops them,
// after roughly 2000 operators.
constexpr int kMaxTreeHeight = 2000;  // height of one expression tree (long operator chains)

// Binary operators and how tightly each binds (higher binds tighter): Imp loosest, then
// Eqv, Xor, Or, And; Not (a prefix) sits between And and the comparisons; then &, + -,
// Mod, \ (integer division), * /, and ^ tightest. Every one of them groups to the left:
// 10 - 4 - 3 is 3, 2 ^ 3 ^ 2 is 64.
namespace Prec {
// Comparisons share one level, so "a < b = c" groups as (a < b) = c.
enum : int { Imp = 1, Eqv, Xor, Or, And, Not, Compare, Concat, Add, Mod, IntDiv, Mul, Pow };
}
enum class Assoc : uint8_t { Left, Right };

// One row per operator token; word operators lex as Ident, so their row must match kw as well.
struct BinaryOp {
    Tk tk;
    Kw kw;  // for word operators (tk is Ident)
    Op op;
    int prec;
    Assoc assoc;
};

constexpr BinaryOp kBinaryOps[] = {
    {Tk::Ident, Kw::Imp, Op::Imp, Prec::Imp, Assoc::Left},
    {Tk::Ident, Kw::Eqv, Op::Eqv, Prec::Eqv, Assoc::Left},
    {Tk::Ident, Kw::Xor, Op::Xor, Prec::Xor, Assoc::Left},
    {Tk::Ident, Kw::Or, Op::Or, Prec::Or, Assoc::Left},
    {Tk::Ident, Kw::And, Op::And, Prec::And, Assoc::Left},
    {Tk::Eq, Kw::None, Op::Eq, Prec::Compare, Assoc::Left},
    {Tk::Ne, Kw::None, Op::Ne, Prec::Compare, Assoc::Left},
    {Tk::Lt, Kw::None, Op::Lt, Prec::Compare, Assoc::Left},
    {Tk::Gt, Kw::None, Op::Gt, Prec::Compare, Assoc::Left},
    {Tk::Le, Kw::None, Op::Le, Prec::Compare, Assoc::Left},
    {Tk::Ge, Kw::None, Op::Ge, Prec::Compare, Assoc::Left},
    {Tk::Ident, Kw::Is, Op::Is, Prec::Compare, Assoc::Left},
    {Tk::Amp, Kw::None, Op::Concat, Prec::Concat, Assoc::Left},
    {Tk::Plus, Kw::None, Op::Add, Prec::Add, Assoc::Left},
    {Tk::Minus, Kw::None, Op::Sub, Prec::Add, Assoc::Left},
    {Tk::Ident, Kw::Mod, Op::Mod, Prec::Mod, Assoc::Left},
    {Tk::Backslash, Kw::None, Op::IntDiv, Prec::IntDiv, Assoc::Left},
    {Tk::Star, Kw::None, Op::Mul, Prec::Mul, Assoc::Left},
    {Tk::Slash, Kw::None, Op::Div, Prec::Mul, Assoc::Left},
    {Tk::Caret, Kw::None, Op::Pow, Prec::Pow, Assoc::Left},
};

class Parser {
public:
    // The vector must end with an Eof token, as tokenize's output does; cur() and peek() index it
    // with no other bounds checks.
    explicit Parser(std::vector<Token> toks) : t_(std::move(toks)) {}

    // ExprText := Expr {Newline | ":"} Eof   (the text of Eval)
    ExprP runExpression() {
        prog_ = std::make_unique<Program>();
        ExprP e = parseExpr();
        skipSeparators();
        if (!is(Tk::Eof)) fail(CErr::ExpectedEndOfStatement, "Expected end of statement");
        return e;
    }

    // Program := ["Option" "Explicit" EOS] Stmts Eof      (EOS: a newline or ":")
    std::unique_ptr<Program> run() {
        prog_ = std::make_unique<Program>();
        skipSeparators();
        if (isKw(Kw::Option)) {
            next();
            if (!isKw(Kw::Explicit)) fail(CErr::SyntaxError, "Expected 'Explicit'");
            next();
            prog_->optionExplicit = true;
            endOfStatement();
        }
        parseBlock(prog_->main);
        // At top level parseBlock returns only on Eof or on a block-ending word that no open block
        // claims. A stray "End If" gets "Unexpected 'End If'", while a stray Loop, Next, Wend or
        // "End x" gets "Expected statement".
        if (cur().type != Tk::Eof) {
            const Token& k = cur();
            if (k.kw == Kw::End && peek(1).type == Tk::Ident && peek(1).kw != Kw::None)
                fail(CErr::SyntaxError, std::string("Unexpected 'End ") + keywordText(peek(1).kw) + "'");
            fail(CErr::ExpectedStatement, "Expected statement");
        }
        return std::move(prog_);
    }

private:
    std::vector<Token> t_;
    size_t p_ = 0;
    std::unique_ptr<Program> prog_;
    // Procedure whose body is being parsed, or null at top level and between class members; Const
    // and Exit read it.
    Function* fn_ = nullptr;
    // Enclosing Do and For loops within the current procedure, so Exit Do and Exit For are checked
    // at parse time.
    int doDepth_ = 0;
    int forDepth_ = 0;
    int depth_ = 0;
    // Open blocks in the current procedure or at top level; Class is accepted only when this is
    // zero.
    int blockDepth_ = 0;

    // Takes one recursion level for the enclosing scope; the destructor gives it back on leaving
    // that scope, including when an error thrown later unwinds through it.
    struct DepthGuard {
        Parser& p;
        explicit DepthGuard(Parser& ps) : p(ps) {
            if (++p.depth_ > kMaxDepth) p.fail(CErr::TooComplex, "Expression too complex");
        }
        ~DepthGuard() { --p.depth_; }
    };

    const Token& cur() const { return t_[p_]; }
    // Positions past the end clamp to the last token, Eof, so lookahead near the end never reads
    // out of range.
    const Token& peek(size_t k) const { return t_[std::min(p_ + k, t_.size() - 1)]; }
    // Never moves past the final Eof, so cur() stays valid however often next() is called.
    void next() { if (p_ + 1 < t_.size()) ++p_; }
    bool is(Tk k) const { return cur().type == k; }
    bool isKw(Kw k) const { return cur().type == Tk::Ident && cur().kw == k; }
    bool atEos() const { return is(Tk::Newline) || is(Tk::Colon) || is(Tk::Eof); }

    [[noreturn]] void fail(CErr number, const std::string& msg) const { failAt(number, msg, cur()); }
    // The found token is appended except at Eof and Newline: "Expected ')' (found ',')".
    [[noreturn]] void failAt(CErr number, const std::string& msg, const Token& at) const {
        std::string m = msg;
        if (at.type != Tk::Eof && at.type != Tk::Newline) m += " (found " + describeToken(at) + ")";
        throw CompileError{number, m, at.line, at.col};
    }

    void expect(Tk k, CErr number, const char* msg) {
        if (!is(k)) fail(number, msg);
        next();
    }
    void expectKw(Kw k, CErr number, const char* msg) {
        if (!isKw(k)) fail(number, msg);
        next();
    }
    // Consumes exactly one separator. At Eof, or at an End closer on the same line, it consumes
    // nothing and leaves the closer for its block's parser.
    void endOfStatement() {
        if (is(Tk::Colon) || is(Tk::Newline)) { next(); return; }
        if (is(Tk::Eof) || atBlockCloser()) return;
        fail(CErr::ExpectedEndOfStatement, "Expected end of statement");
    }
    // "End Sub" and its kind may follow a statement on the same line without a colon:
    // x = 0 End Function
    bool atBlockCloser() const {
        if (!isKw(Kw::End)) return false;
        switch (peek(1).kw) {
        case Kw::Sub: case Kw::Function: case Kw::Property: case Kw::Class: case Kw::If:
        case Kw::Select: case Kw::With:
            return true;
        default:
            return false;
        }
    }
    bool atStatementEnd() const { return atEos() || atBlockCloser(); }
    void skipSeparators() {
        while (is(Tk::Newline) || is(Tk::Colon)) next();
    }

    // A name usable for a variable, parameter or procedure.
    bool isNameToken(const Token& k) const {
        return k.type == Tk::Ident && (k.kw == Kw::None || isSoftKeyword(k.kw));
    }
    // The returned reference stays valid for the parser's life, since t_ never changes after
    // construction.
    const Token& expectName() {
        if (!isNameToken(cur())) fail(CErr::ExpectedIdentifier, "Expected identifier");
        const Token& k = cur();
        next();
        return k;
    }

    template <class S>
    std::unique_ptr<S> stmtAt(const Token& at) {
        auto s = std::make_unique<S>();
        s->line = at.line;
        s->col = at.col;
        return s;
    }

    // List := Item {"," Item}
    template <class F>
    void commaList(F&& item) {
        for (;;) {
            item();
            if (!is(Tk::Comma)) return;
            next();
        }
    }

    // Closes a block with "End" and its word: End If, End Select, ...
    void closeEnd(Kw kw, const char* closer, const char* opener, int line) {
        if (!(isKw(Kw::End) && peek(1).kw == kw)) unclosed(closer, opener, line);
        next();
        next();
    }

    ExprP makeExpr(EK kind, const Token& at) {
        auto e = std::make_unique<Expr>();
        e->kind = kind;
        e->line = at.line;
        e->col = at.col;
        return e;
    }
    // name holds the lower-case form used for lookups; display keeps the spelling as written, for
    // messages.
    ExprP nameExpr(const Token& k) {
        auto e = makeExpr(EK::Name, k);
        e->name = k.lower;
        e->display = std::string(k.text);
        return e;
    }

    // These words end any statement list. The caller whose block it is decides whether the word
    // belongs to it; one that belongs to no open block is reported by run() or by that caller's
    // closing check.
    bool atBlockEnd() const {
        if (cur().type != Tk::Ident) return false;
        switch (cur().kw) {
        case Kw::End: case Kw::Else: case Kw::ElseIf: case Kw::Case: case Kw::Loop:
        case Kw::Next: case Kw::Wend:
            return true;
        default:
            return false;
        }
    }

    // Stmts := { Stmt EOS }   (up to a word that ends the block: End, Else, Case, Loop, Next, Wend)
    void parseBlock(Block& out) {
        for (;;) {
            skipSeparators();
            if (is(Tk::Eof) || atBlockEnd()) return;
            parseStatement(out);
            endOfStatement();
        }
    }

    // Statements after "Then" / "Else" on the same line.
    // InlineStmts := Stmt { ":" Stmt }   (up to the line end, or Else when stopAtElse)
    void parseInline(Block& out, bool stopAtElse) {
        for (;;) {
            if (is(Tk::Newline) || is(Tk::Eof)) return;
            if (stopAtElse && isKw(Kw::Else)) return;
            if (isKw(Kw::End) && peek(1).kw == Kw::If) return;  // If c Then a Else b End If
            if (is(Tk::Colon)) { next(); continue; }
            parseStatement(out);
            if (!(is(Tk::Colon) || is(Tk::Newline) || is(Tk::Eof) || (stopAtElse && isKw(Kw::Else)) ||
                  (isKw(Kw::End) && peek(1).kw == Kw::If)))
                fail(CErr::ExpectedEndOfStatement, "Expected end of statement");
        }
    }

    // Reported at the current token, while the message names the line of the unclosed opener.
    [[noreturn]] void unclosed(const char* closer, const char* opener, int line) {
        fail(CErr::UnclosedBlock, std::string("'") + closer + "' expected (to close '" + opener + "' at line " + std::to_string(line) + ")");
    }

    // Stmt := Dim | Const | ReDim | If | Select | For | Do | While | Exit | Procedure | Class
    //       | "Set" Target "=" Expr | ["Let"] Target "=" Expr | ["Call"] CallStmt | On Error | Erase | With | "Stop"
    void parseStatement(Block& out) {
        DepthGuard g(*this);
        const Token& k = cur();
        if (k.type == Tk::Dot) { parseAssignOrCall(out, false); return; }
        if (k.type != Tk::Ident) fail(CErr::ExpectedStatement, "Expected statement");
        switch (k.kw) {
        case Kw::Dim: next(); parseDim(out, k); return;
        // The modifier is consumed; a following Function, Sub or Property is parsed as a top-level
        // procedure, Const as a constant, and anything else as a variable declaration like Dim.
        // Default fails here, since it is accepted only inside a class.
        case Kw::Public: case Kw::Private: {
            next();
            if (isKw(Kw::Function) || isKw(Kw::Sub) || isKw(Kw::Property)) { parseProcedure(nullptr, true, false); return; }
            if (isKw(Kw::Const)) { next(); parseConst(out, k); return; }
            if (isKw(Kw::Default)) fail(CErr::SyntaxError, "Syntax error");
            parseDim(out, k);
            return;
        }
        case Kw::Const: next(); parseConst(out, k); return;
        case Kw::ReDim: parseReDim(out); return;
        case Kw::If: parseIf(out); return;
        case Kw::Select: parseSelect(out); return;
        case Kw::For: parseFor(out); return;
        case Kw::Do: parseDo(out); return;
        case Kw::While: parseWhile(out); return;
        case Kw::Exit: parseExit(out); return;
        case Kw::Function: case Kw::Sub: parseProcedure(nullptr, true, false); return;
        case Kw::Property:
            // "Property Get" and friends belong in a class; elsewhere Property is a plain name.
            if (peek(1).kw == Kw::Get || peek(1).kw == Kw::Let || peek(1).kw == Kw::Set) fail(CErr::SyntaxError, "Syntax error");
            parseAssignOrCall(out, false);
            return;
        case Kw::Me: parseAssignOrCall(out, false); return;
        // With explicitCall set, neither an "=" assignment nor arguments without parentheses may
        // follow: "Call f(1, 2)".
        case Kw::Call: {
            next();
            parseAssignOrCall(out, true);
            return;
        }
        // parseTarget skips the bare-argument handling of parseAssignOrCall, so the target is a
        // plain chain before "=".
        case Kw::Set: {
            next();
            auto s = stmtAt<AssignStmt>(k);
            s->isSet = true;
            s->target = parseTarget();
            expect(Tk::Eq, CErr::ExpectedEquals, "Expected '='");
            s->value = parseExpr();
            out.push_back(std::move(s));
            return;
        }
        case Kw::Let: next(); parseAssignOrCall(out, false); return;
        case Kw::On: parseOnError(out); return;
        case Kw::Option: fail(CErr::SyntaxError, "'Option Explicit' must come before any other statement");
        case Kw::Erase: {
            next();
            auto s = stmtAt<EraseStmt>(k);
            s->var = nameExpr(expectName());
            out.push_back(std::move(s));
            return;
        }
        case Kw::With: parseWith(out); return;
        // Stop is consumed and produces no statement node.
        case Kw::Stop: next(); return;
        // A class is stored in prog_, never in out.
        case Kw::Class: parseClass(); return;
        default:
            // Soft keywords such as Error or Step arrive here and start an assignment or call;
            // other reserved words, e.g. Then, give "Expected statement".
            if (isNameToken(k)) { parseAssignOrCall(out, false); return; }
            fail(CErr::ExpectedStatement, "Expected statement");
        }
    }

    // Target of Set / Let: a name or member chain, without space-separated arguments.
    // Target := Chain
    ExprP parseTarget() {
        return parseChain(nullptr, SIZE_MAX);
    }

    // AssignOrCall := Chain "=" Expr | Chain [Arg {"," Arg}]   (arguments without parentheses)
    void parseAssignOrCall(Block& out, bool explicitCall) {
        const Token& first = cur();
        size_t start = p_;
        size_t lastParen = SIZE_MAX;
        size_t spacedParen = SIZE_MAX;
        ExprP lhs = parseChain(&lastParen, SIZE_MAX, &spacedParen);
        if (!explicitCall && is(Tk::Eq)) {
            next();
            auto s = stmtAt<AssignStmt>(first);
            s->target = std::move(lhs);
            s->value = parseExpr();
            out.push_back(std::move(s));
            return;
        }
        bool eos = atStatementEnd() || isKw(Kw::Else);
        if (!eos) {
            if (explicitCall) fail(CErr::ExpectedEndOfStatement, "Expected end of statement");
            // "f (a) + 1, b": the parenthesis started the first argument, not an argument list;
            // so does the first one written after a blank: "Echo (New C).p, 2".
            size_t stopAt = spacedParen != SIZE_MAX ? spacedParen : lastParen;
            // Rewinding to start and re-parsing with stop set hands that parenthesis back to the
            // argument list. spacedParen wins over lastParen; lastParen is cleared whenever a
            // member follows, so "a(1).b 2" keeps a(1) and passes 2.
            if (stopAt != SIZE_MAX) {
                p_ = start;
                lhs = parseChain(nullptr, stopAt);
                lastParen = stopAt;
            }
            // When nothing was handed back but the chain already holds an argument list, as in
            // "(f(1)) 2", bare arguments cannot be added.
            if (lhs->hasArgs && lastParen == SIZE_MAX) fail(CErr::ExpectedEndOfStatement, "Expected end of statement");
            lhs->hasArgs = true;
            for (;;) {
                // A comma where an argument should start leaves that slot empty: "f , 2" gets a
                // Missing first argument, and "f 1," a Missing last one.
                if (is(Tk::Comma)) {
                    lhs->args.push_back(makeExpr(EK::Missing, cur()));
                } else {
                    lhs->args.push_back(parseExpr());
                }
                if (!is(Tk::Comma)) break;
                next();
                if (atEos()) lhs->args.push_back(makeExpr(EK::Missing, cur()));
            }
            for (const auto& a : lhs->args) lhs->depth = static_cast<uint16_t>(std::max<int>(lhs->depth, a->depth + 1));
        } else if (!explicitCall && lhs->hasArgs && (lhs->kind == EK::Name || lhs->kind == EK::Member)) {
            if (lhs->args.size() > 1)
                throw CompileError{CErr::ParenthesesCallingSub, "Cannot use parentheses when calling a Sub", lhs->line, lhs->col};
            if (lhs->args.size() == 1) lhs->args[0]->parens = true;
        }
        // Chains that cannot be called, such as a lone "Me" or "(1)", are not statements.
        if (lhs->kind != EK::Name && lhs->kind != EK::Member && lhs->kind != EK::Index)
            fail(CErr::ExpectedStatement, "Expected statement");
        auto s = stmtAt<CallStmt>(first);
        s->call = std::move(lhs);
        out.push_back(std::move(s));
    }

    // WithMember := "." Ident
    ExprP parseWithMember() {
        const Token& dot = cur();
        next();
        if (cur().type != Tk::Ident) fail(CErr::ExpectedIdentifier, "Expected identifier");
        auto e = makeExpr(EK::Member, dot);
        e->name = cur().lower;
        e->display = std::string(cur().text);
        next();
        return e;
    }

    // A name or With-member followed by member accesses and argument lists; stops before
    // the token at position stop. lastParen receives the position of a trailing "(".
    // Chain := ("(" Expr ")" | WithMember | "Me" | Name) Postfix
    ExprP parseChain(size_t* lastParen, size_t stop, size_t* spacedParen = nullptr) {
        ExprP e;
        if (is(Tk::LParen)) {
            // Call (New C).Method, Call (f)(x)
            next();
            e = parseExpr();
            expect(Tk::RParen, CErr::ExpectedRParen, "Expected ')'");
            e->parens = true;
        } else if (is(Tk::Dot)) e = parseWithMember();
        else if (isKw(Kw::Me)) { e = makeExpr(EK::Me, cur()); e->display = "Me"; next(); }
        else e = nameExpr(expectName());
        return parsePostfix(std::move(e), stop, lastParen, spacedParen);
    }

    // Postfix := { "(" Args ")" | "." Ident }   ("." written without a blank before it)
    ExprP parsePostfix(ExprP e, size_t stop, size_t* lastParen = nullptr, size_t* spacedParen = nullptr) {
        for (;;) {
            if (p_ >= stop) return e;
            if (is(Tk::LParen)) {
                if (lastParen) *lastParen = p_;
                if (spacedParen && *spacedParen == SIZE_MAX && cur().spaceBefore) *spacedParen = p_;
                const Token& lp = cur();
                next();
                std::vector<ExprP> args = parseArgs();
                expect(Tk::RParen, CErr::ExpectedRParen, "Expected ')'");
                int h = e->depth;
                for (const auto& a : args) h = std::max<int>(h, a->depth);
                if (h + 1 > kMaxTreeHeight) fail(CErr::TooComplex, "Expression too complex");
                if ((e->kind == EK::Name || e->kind == EK::Member) && !e->hasArgs) {
                    e->hasArgs = true;
                    e->args = std::move(args);
                    e->depth = static_cast<uint16_t>(h + 1);
                } else {
                    auto ix = makeExpr(EK::Index, lp);
                    ix->depth = static_cast<uint16_t>(h + 1);
                    if (ix->depth > kMaxTreeHeight) fail(CErr::TooComplex, "Expression too complex");
                    ix->a = std::move(e);
                    ix->hasArgs = true;
                    ix->args = std::move(args);
                    e = std::move(ix);
                }
                continue;
            }
            if (is(Tk::Dot) && !cur().spaceBefore) {
                // A member after an argument list means that list is no longer last, so it is not
                // offered back for re-parsing.
                if (lastParen) *lastParen = SIZE_MAX;
                const Token& dot = cur();
                next();
                if (cur().type != Tk::Ident) fail(CErr::ExpectedIdentifier, "Expected identifier");
                auto m = makeExpr(EK::Member, dot);
                m->depth = static_cast<uint16_t>(e->depth + 1);
                if (m->depth > kMaxTreeHeight) fail(CErr::TooComplex, "Expression too complex");
                m->a = std::move(e);
                m->name = cur().lower;
                m->display = std::string(cur().text);
                next();
                e = std::move(m);
                continue;
            }
            return e;
        }
    }

    // Args := [Arg {"," Arg}]   where an Arg may be left out: f(1, , 3)
    std::vector<ExprP> parseArgs() {
        std::vector<ExprP> args;
        if (is(Tk::RParen)) return args;
        for (;;) {
            if (is(Tk::Comma) || is(Tk::RParen)) args.push_back(makeExpr(EK::Missing, cur()));
            else args.push_back(parseExpr());
            if (!is(Tk::Comma)) break;
            next();
            if (is(Tk::RParen)) args.push_back(makeExpr(EK::Missing, cur()));
        }
        return args;
    }

    // ----- expressions: one precedence-climbing loop over the binary operator table

    const BinaryOp* binaryOpAt() const {
        const Token& k = cur();
        for (const BinaryOp& o : kBinaryOps)
            if (o.tk == k.type && (o.tk != Tk::Ident || o.kw == k.kw)) return &o;
        return nullptr;
    }

    ExprP binary(Op op, ExprP l, ExprP r, const Token& at) {
        auto e = makeExpr(EK::Binary, at);
        e->op = op;
        e->depth = static_cast<uint16_t>(std::max(l->depth, r->depth) + 1);
        if (e->depth > kMaxTreeHeight) fail(CErr::TooComplex, "Expression too complex");
        e->a = std::move(l);
        e->b = std::move(r);
        return e;
    }

    // Expr := Binary(Imp)
    ExprP parseExpr() {
        DepthGuard g(*this);
        return parseBinary(Prec::Imp);
    }
    // Binary(p) := Operand(p) { BinaryOp(q >= p) Binary(q + 1) }
    ExprP parseBinary(int minPrec) {
        ExprP l = parseOperand(minPrec);
        for (;;) {
            const BinaryOp* o = binaryOpAt();
            // An operator looser than minPrec is left for an outer call, which lets tighter
            // operators group first: in "a Or b And c" the And is taken inside the right side of
            // Or.
            if (!o || o->prec < minPrec) return l;
            const Token& k = cur();
            next();
            // A comparison's right side may be a Not: a = Not b (Not then takes b = c too).
            int rhsMin = o->prec == Prec::Compare && isKw(Kw::Not) ? Prec::Not
                         : o->assoc == Assoc::Left ? o->prec + 1 : o->prec;
            l = binary(o->op, std::move(l), parseBinary(rhsMin), k);
        }
    }
    // Operand(p) := "Not" Binary(Not)   (only where p is at most Not's level)
    //             | SignedPrimary
    ExprP parseOperand(int minPrec) {
        if (minPrec <= Prec::Not && isKw(Kw::Not)) {
            DepthGuard g(*this);
            const Token& k = cur();
            next();
            auto e = makeExpr(EK::Unary, k);
            e->op = Op::Not;
            e->a = parseBinary(Prec::Not);
            e->depth = static_cast<uint16_t>(e->a->depth + 1);
            return e;
        }
        return parseSigned();
    }
    // A minus before a numeric literal is folded into the literal, now positioned at the sign:
    // "-5" is the literal -5 and "- -5" folds twice to 5. A plus before any literal is dropped;
    // every other case builds a Unary node one level taller than its operand.
    ExprP unaryOf(Op op, ExprP operand, const Token& k) {
        if (operand->kind == EK::Literal && op == Op::Neg && operand->lit.isNumericType() &&
            operand->lit.type() != VT::Empty) {
            operand->lit = opNeg(operand->lit);
            operand->line = k.line;
            operand->col = k.col;
            return operand;
        }
        if (op == Op::Plus && operand->kind == EK::Literal) return operand;
        auto e = makeExpr(EK::Unary, k);
        e->op = op;
        e->depth = static_cast<uint16_t>(operand->depth + 1);
        e->a = std::move(operand);
        return e;
    }
    // SignedPrimary := ("-" | "+") SignedPrimary | Primary
    // The sign binds tighter than the power: -2 ^ 2 is 4, and 2 ^ -1 needs no parentheses.
    ExprP parseSigned() {
        if (is(Tk::Minus) || is(Tk::Plus)) {
            DepthGuard g(*this);
            const Token& k = cur();
            Op op = is(Tk::Minus) ? Op::Neg : Op::Plus;
            next();
            return unaryOf(op, parseSigned(), k);
        }
        return parsePrimary();
    }

    ExprP literal(const Token& k, Value v) {
        auto e = makeExpr(EK::Literal, k);
        e->lit = std::move(v);
        e->hard = true;
        return e;
    }

    // Primary := Number | Date | String | "(" Expr ")" Postfix | WithMember Postfix | True | False
    //          | Empty | Null | Nothing | "New" Name | "Me" Postfix | Name Postfix
    ExprP parsePrimary() {
        DepthGuard g(*this);
        const Token& k = cur();
        switch (k.type) {
        case Tk::Number: case Tk::Date: next(); return literal(k, k.value);
        // Uses lower, the decoded text, rather than the token text with its quotes.
        case Tk::String: next(); return literal(k, Value::str(k.lower));
        case Tk::LParen: {
            next();
            ExprP e = parseExpr();
            expect(Tk::RParen, CErr::ExpectedRParen, "Expected ')'");
            e->parens = true;
            // (New C).Prop, (f)(x)
            if (is(Tk::LParen) || (is(Tk::Dot) && !cur().spaceBefore)) return parsePostfix(std::move(e), SIZE_MAX);
            return e;
        }
        case Tk::Dot: return parsePostfix(parseWithMember(), SIZE_MAX);
        case Tk::Ident:
            switch (k.kw) {
            case Kw::True: next(); return literal(k, Value::boolean(true));
            case Kw::False: next(); return literal(k, Value::boolean(false));
            case Kw::Empty: next(); return literal(k, Value());
            case Kw::Null: next(); return literal(k, Value::null());
            case Kw::Nothing: next(); return literal(k, Value::nothing());
            case Kw::New: {
                next();
                const Token& n = expectName();
                auto e = makeExpr(EK::New, k);
                e->name = n.lower;
                e->display = std::string(n.text);
                return e;
            }
            case Kw::Me: {
                next();
                auto e = makeExpr(EK::Me, k);
                e->display = "Me";
                return parsePostfix(std::move(e), SIZE_MAX);
            }
            default:
                if (isNameToken(k)) {
                    next();
                    return parsePostfix(nameExpr(k), SIZE_MAX);
                }
                fail(CErr::ExpectedExpression, "Expected expression");
            }
        default:
            fail(CErr::ExpectedExpression, "Expected expression");
        }
    }

    // ----- declarations

    // Bound := ["-"] Number   (a whole number from 0 up)
    int32_t parseBound() {
        bool neg = false;
        if (is(Tk::Minus)) { neg = true; next(); }
        if (!is(Tk::Number)) fail(CErr::ExpectedIntegerConstant, "Expected integer constant");
        double d = conv::toDouble(cur().value);
        if (neg) d = -d;
        if (d < 0 || d > 2147483646.0) fail(CErr::ExpectedIntegerConstant, "Expected integer constant");
        next();
        return static_cast<int32_t>(conv::roundHalfEven(d));
    }

    // DimBounds := "(" [Bound {"," Bound}] ")"   (more than maxDims is a syntax error)
    void parseDimBounds(std::vector<int32_t>& bounds, size_t maxDims) {
        next();
        if (!is(Tk::RParen)) {
            commaList([&] { bounds.push_back(parseBound()); });
            if (bounds.size() > maxDims) fail(CErr::SyntaxError, "Syntax error");
        }
        expect(Tk::RParen, CErr::ExpectedRParen, "Expected ')'");
    }

    // Dim := ("Dim" | "Public" | "Private") Name [DimBounds] {"," Name [DimBounds]}
    void parseDim(Block& out, const Token& k) {
        auto s = stmtAt<DimStmt>(k);
        commaList([&] {
            DimStmt::Item item;
            item.var = nameExpr(expectName());
            if (is(Tk::LParen)) {
                item.isArray = true;
                parseDimBounds(item.bounds, 60);
            }
            s->items.push_back(std::move(item));
        });
        out.push_back(std::move(s));
    }

    // Const := ["Public" | "Private"] "Const" Name "=" Literal {"," Name "=" Literal}
    void parseConst(Block& out, const Token& k) {
        (void)out;
        (void)k;
        // Nothing goes into out: each constant joins the current procedure's list, or the
        // program's at top level. The value must come out of parseExpr as a single literal, so
        // "-5" and "(1)" pass, since unaryOf folds the sign and parentheses keep the literal node,
        // while "2 + 3" or a name gives "Expected literal constant".
        commaList([&] {
            const Token& nameTok = expectName();
            expect(Tk::Eq, CErr::ExpectedEquals, "Expected '='");
            ExprP v = parseExpr();
            if (v->kind != EK::Literal) throw CompileError{CErr::ExpectedLiteral, "Expected literal constant", v->line, v->col};
            ConstDecl d{nameTok.lower, std::string(nameTok.text), nameTok.line, nameTok.col, v->lit};
            (fn_ ? fn_->consts : prog_->consts).push_back(std::move(d));
        });
    }

    // ReDim := "ReDim" ["Preserve"] Name "(" Expr {"," Expr} ")" {"," ...}
    void parseReDim(Block& out) {
        const Token& k = cur();
        next();
        auto s = stmtAt<ReDimStmt>(k);
        if (isKw(Kw::Preserve)) { s->preserve = true; next(); }
        commaList([&] {
            ReDimStmt::Item item;
            item.var = nameExpr(expectName());
            expect(Tk::LParen, CErr::ExpectedLParen, "Expected '('");
            commaList([&] { item.bounds.push_back(parseExpr()); });
            if (item.bounds.size() > 60) fail(CErr::SyntaxError, "Syntax error");
            expect(Tk::RParen, CErr::ExpectedRParen, "Expected ')'");
            s->items.push_back(std::move(item));
        });
        out.push_back(std::move(s));
    }

    // ----- control flow

    // If := "If" Expr "Then" (InlineStmts ["Else" InlineStmts] ["End" "If"]
    //      | EOS Stmts {"ElseIf" Expr "Then" Stmts} ["Else" Stmts] "End" "If")
    void parseIf(Block& out) {
        const Token& k = cur();
        next();
        auto s = stmtAt<IfStmt>(k);
        s->conds.push_back(parseExpr());
        expectKw(Kw::Then, CErr::ExpectedThen, "Expected 'Then'");
        s->blocks.emplace_back();
        if (!(is(Tk::Newline) || is(Tk::Eof))) {
            // Single-line form: If c Then a : b Else c : d
            parseInline(s->blocks.back(), true);
            if (isKw(Kw::Else)) {
                next();
                parseInline(s->elseBlock, false);
            }
            if (isKw(Kw::End) && peek(1).kw == Kw::If) { next(); next(); }
            out.push_back(std::move(s));
            return;
        }
        ++blockDepth_;
        parseBlock(s->blocks.back());
        for (;;) {
            if (isKw(Kw::ElseIf)) {
                next();
                s->conds.push_back(parseExpr());
                expectKw(Kw::Then, CErr::ExpectedThen, "Expected 'Then'");
                s->blocks.emplace_back();
                parseBlock(s->blocks.back());
                continue;
            }
            if (isKw(Kw::Else)) {
                next();
                parseBlock(s->elseBlock);
                // An ElseIf or a second Else after the Else part is reported as an unclosed If,
                // against the If's line.
                if (isKw(Kw::ElseIf) || isKw(Kw::Else)) unclosed("End If", "If", k.line);
            }
            break;
        }
        closeEnd(Kw::If, "End If", "If", k.line);
        --blockDepth_;
        out.push_back(std::move(s));
    }

    // Select := "Select" "Case" Expr EOS {"Case" Expr {"," Expr} Stmts} ["Case" "Else" Stmts] "End" "Select"
    void parseSelect(Block& out) {
        const Token& k = cur();
        next();
        expectKw(Kw::Case, CErr::ExpectedCase, "Expected 'Case'");
        auto s = stmtAt<SelectStmt>(k);
        s->test = parseExpr();
        endOfStatement();
        skipSeparators();
        ++blockDepth_;
        while (isKw(Kw::Case)) {
            next();
            if (isKw(Kw::Else)) {
                next();
                if (s->hasElse) fail(CErr::SyntaxError, "Syntax error");
                s->hasElse = true;
                if (is(Tk::Colon)) next();
                parseBlock(s->elseBlock);
                continue;
            }
            if (s->hasElse) fail(CErr::SyntaxError, "'Case' after 'Case Else'");
            SelectStmt::Case c;
            commaList([&] { c.values.push_back(parseExpr()); });
            // The first statement may follow on the same line: Case 1  y = 2
            bool startsStatement = is(Tk::Dot) || (is(Tk::Ident) && !isKw(Kw::To) && !isKw(Kw::Is));
            // To and Is are excluded, so "Case 1 To 5" or "Case Is > 1" stop here with "Expected
            // end of statement" rather than being read as statements.
            if (!atEos() && !startsStatement) fail(CErr::ExpectedEndOfStatement, "Expected end of statement");
            parseBlock(c.body);
            s->cases.push_back(std::move(c));
        }
        closeEnd(Kw::Select, "End Select", "Select", k.line);
        --blockDepth_;
        out.push_back(std::move(s));
    }

    // For := "For" Name "=" Expr "To" Expr ["Step" Expr] EOS Stmts Next
    //       | "For" "Each" Name "In" Expr EOS Stmts Next
    void parseFor(Block& out) {
        const Token& k = cur();
        next();
        ++blockDepth_;
        ++forDepth_;
        if (isKw(Kw::Each)) {
            next();
            auto s = stmtAt<ForEachStmt>(k);
            s->var = nameExpr(expectName());
            expectKw(Kw::In, CErr::ExpectedIn, "Expected 'In'");
            s->coll = parseExpr();
            endOfStatement();
            parseBlock(s->body);
            closeNext(k);
            out.push_back(std::move(s));
        } else {
            auto s = stmtAt<ForStmt>(k);
            s->var = nameExpr(expectName());
            expect(Tk::Eq, CErr::ExpectedEquals, "Expected '='");
            s->from = parseExpr();
            expectKw(Kw::To, CErr::ExpectedTo, "Expected 'To'");
            s->to = parseExpr();
            if (isKw(Kw::Step)) {
                next();
                s->step = parseExpr();
            }
            endOfStatement();
            parseBlock(s->body);
            closeNext(k);
            out.push_back(std::move(s));
        }
        --forDepth_;
        --blockDepth_;
    }
    // Next := "Next"
    void closeNext(const Token& k) {
        if (!isKw(Kw::Next)) unclosed("Next", "For", k.line);
        next();
        // The language takes no loop variable after Next.
        if (!atEos() && !isKw(Kw::Else)) fail(CErr::ExpectedEndOfStatement, "Expected end of statement");
    }

    // Do := "Do" [("While" | "Until") Expr] EOS Stmts "Loop" [("While" | "Until") Expr]
    void parseDo(Block& out) {
        const Token& k = cur();
        next();
        auto s = stmtAt<DoStmt>(k);
        if (isKw(Kw::While) || isKw(Kw::Until)) {
            s->until = isKw(Kw::Until);
            next();
            s->cond = parseExpr();
        }
        endOfStatement();
        ++blockDepth_;
        ++doDepth_;
        parseBlock(s->body);
        if (!isKw(Kw::Loop)) unclosed("Loop", "Do", k.line);
        next();
        if (isKw(Kw::While) || isKw(Kw::Until)) {
            if (s->cond) fail(CErr::ExpectedEndOfStatement, "Expected end of statement");
            s->until = isKw(Kw::Until);
            s->preTest = false;
            next();
            s->cond = parseExpr();
        }
        --doDepth_;
        --blockDepth_;
        out.push_back(std::move(s));
    }

    // While := "While" Expr EOS Stmts "Wend"
    void parseWhile(Block& out) {
        const Token& k = cur();
        next();
        auto s = stmtAt<DoStmt>(k);
        s->cond = parseExpr();
        endOfStatement();
        ++blockDepth_;
        int savedDo = doDepth_;
        doDepth_ = 0;  // Exit Do does not leave a While loop
        parseBlock(s->body);
        doDepth_ = savedDo;
        if (!isKw(Kw::Wend)) unclosed("Wend", "While", k.line);
        next();
        --blockDepth_;
        out.push_back(std::move(s));
    }

    // Exit := "Exit" ("Do" | "For" | "Function" | "Sub" | "Property")
    void parseExit(Block& out) {
        const Token& k = cur();
        next();
        auto s = stmtAt<ExitStmt>(k);
        if (cur().type != Tk::Ident) fail(CErr::SyntaxError, "Syntax error");
        Kw w = cur().kw;
        bool ok = (w == Kw::Do && doDepth_ > 0) || (w == Kw::For && forDepth_ > 0) ||
                  (w == Kw::Function && fn_ && fn_->kind == ProcKind::Function) ||
                  (w == Kw::Sub && fn_ && fn_->kind == ProcKind::Sub) ||
                  (w == Kw::Property && fn_ && fn_->kind != ProcKind::Function && fn_->kind != ProcKind::Sub);
        if (w != Kw::Do && w != Kw::For && w != Kw::Function && w != Kw::Sub && w != Kw::Property)
            fail(CErr::SyntaxError, "Syntax error");
        if (!ok) fail(CErr::InvalidExit, "Invalid 'exit' statement");
        s->what = w;
        next();
        out.push_back(std::move(s));
    }

    // OnError := "On" "Error" ("Resume" "Next" | "GoTo" "0")
    void parseOnError(Block& out) {
        const Token& k = cur();
        next();
        expectKw(Kw::Error, CErr::SyntaxError, "Syntax error");
        auto s = stmtAt<OnErrorStmt>(k);
        if (isKw(Kw::Resume)) {
            next();
            expectKw(Kw::Next, CErr::SyntaxError, "Syntax error");
            s->resumeNext = true;
        } else if (isKw(Kw::GoTo)) {
            next();
            if (!(is(Tk::Number) && cur().value.type() == VT::Integer && cur().value.i() == 0))
                fail(CErr::SyntaxError, "Syntax error");
            next();
        } else {
            fail(CErr::SyntaxError, "Syntax error");
        }
        out.push_back(std::move(s));
    }

    // With := "With" Expr EOS Stmts "End" "With"
    void parseWith(Block& out) {
        const Token& k = cur();
        next();
        auto s = stmtAt<WithStmt>(k);
        s->obj = parseExpr();
        endOfStatement();
        ++blockDepth_;
        parseBlock(s->body);
        closeEnd(Kw::With, "End With", "With", k.line);
        --blockDepth_;
        out.push_back(std::move(s));
    }

    // Procedure := ("Sub" | "Function" | "Property" ("Get" | "Let" | "Set")) Name
    //              ["(" [Param {"," Param}] ")"] Stmts "End" ("Sub" | "Function" | "Property")
    // Param := ["ByVal" | "ByRef"] Name ["(" ")"]
    void parseProcedure(ClassDef* cls, bool isPublic, bool isDefault) {
        const Token& k = cur();
        ProcKind kind = k.kw == Kw::Sub ? ProcKind::Sub : ProcKind::Function;
        const char* opener = k.kw == Kw::Sub ? "Sub" : "Function";
        const char* closer = k.kw == Kw::Sub ? "End Sub" : "End Function";
        Kw closeKw = k.kw;
        // A procedure may be written inside an If block; it is defined all the same.
        if (fn_) fail(CErr::SyntaxError, "Syntax error");
        int savedBlockDepth = blockDepth_;
        blockDepth_ = 0;
        next();
        if (k.kw == Kw::Property) {
            if (!cls) fail(CErr::SyntaxError, "Syntax error");
            opener = "Property";
            closer = "End Property";
            if (isKw(Kw::Get)) kind = ProcKind::PropertyGet;
            else if (isKw(Kw::Let)) kind = ProcKind::PropertyLet;
            else if (isKw(Kw::Set)) kind = ProcKind::PropertySet;
            else fail(CErr::SyntaxError, "Expected 'Get', 'Let' or 'Set'");
            next();
        }
        const Token& nameTok = expectName();
        auto f = std::make_unique<Function>();
        f->name = nameTok.lower;
        f->display = std::string(nameTok.text);
        f->kind = kind;
        // Only Function and Property Get yield a value; Sub, Property Let and Property Set are
        // marked isSub.
        f->isSub = kind != ProcKind::Function && kind != ProcKind::PropertyGet;
        f->isPublic = isPublic;
        f->isDefault = isDefault;
        f->cls = cls;
        f->line = k.line;
        f->col = k.col;
        if (is(Tk::LParen)) {
            next();
            if (!is(Tk::RParen)) {
                commaList([&] {
                    Function::Param prm;
                    if (isKw(Kw::ByVal)) { prm.byVal = true; next(); }
                    else if (isKw(Kw::ByRef)) next();
                    const Token& pn = expectName();
                    prm.name = pn.lower;
                    prm.display = std::string(pn.text);
                    // For "a()" only the parentheses are checked; nothing more is recorded on the
                    // parameter.
                    if (is(Tk::LParen)) {
                        next();
                        expect(Tk::RParen, CErr::ExpectedRParen, "Expected ')'");
                    }
                    // A repeated parameter name, in any letter case, is "Name redefined" at the
                    // second one.
                    for (const auto& q : f->params)
                        if (q.name == prm.name) throw CompileError{CErr::NameRedefined, "Name redefined: '" + std::string(pn.text) + "'", pn.line, pn.col};
                    f->params.push_back(std::move(prm));
                });
            }
            expect(Tk::RParen, CErr::ExpectedRParen, "Expected ')'");
        }
        // Property Let and Property Set need at least one parameter.
        if ((kind == ProcKind::PropertyLet || kind == ProcKind::PropertySet) && f->params.empty())
            fail(CErr::SyntaxError, "Syntax error");
        // The body may start on the header's line: Sub S() x = 1 End Sub
        if (atEos()) endOfStatement();
        fn_ = f.get();
        // Loop counters restart at zero, so Exit Do or Exit For in the body can never target a
        // loop around the procedure.
        int savedDo = doDepth_, savedFor = forDepth_;
        doDepth_ = forDepth_ = 0;
        parseBlock(f->body);
        closeEnd(closeKw, closer, opener, k.line);
        doDepth_ = savedDo;
        forDepth_ = savedFor;
        blockDepth_ = savedBlockDepth;
        fn_ = nullptr;
        if (cls) cls->methods.push_back(std::move(f));
        else prog_->functions.push_back(std::move(f));
    }

    // Class := "Class" Name EOS {[Public | Private] [Default] Procedure | ("Dim" | Public | Private) Field {"," Field}}
    //          "End" "Class"     Field := Name [DimBounds]
    void parseClass() {
        const Token& k = cur();
        if (fn_ || blockDepth_ > 0) fail(CErr::SyntaxError, "Syntax error");
        next();
        const Token& nameTok = expectName();
        endOfStatement();
        auto c = std::make_unique<ClassDef>();
        c->name = nameTok.lower;
        c->display = std::string(nameTok.text);
        c->line = k.line;
        c->col = k.col;
        for (;;) {
            skipSeparators();
            if (isKw(Kw::End) && peek(1).kw == Kw::Class) break;
            if (is(Tk::Eof)) unclosed("End Class", "Class", k.line);
            bool isPublic = true, isDefault = false, modifier = false;
            if (isKw(Kw::Public) || isKw(Kw::Private)) {
                isPublic = isKw(Kw::Public);
                modifier = true;
                next();
            }
            // "Private Default" fails here, and "Default Dim x" reaches the last branch as an
            // unclosed class.
            if (isKw(Kw::Default)) {
                if (!isPublic) fail(CErr::SyntaxError, "Syntax error");
                isDefault = true;
                next();
            }
            if (isKw(Kw::Sub) || isKw(Kw::Function) || isKw(Kw::Property)) {
                parseProcedure(c.get(), isPublic, isDefault);
            } else if (!isDefault && (isKw(Kw::Dim) || modifier)) {
                if (isKw(Kw::Dim)) next();
                commaList([&] {
                    const Token& fn = expectName();
                    ClassDef::Field fd;
                    fd.name = fn.lower;
                    fd.display = std::string(fn.text);
                    fd.isPublic = isPublic;
                    fd.line = fn.line;
                    fd.col = fn.col;
                    if (is(Tk::LParen)) {
                        fd.isArray = true;
                        parseDimBounds(fd.bounds, SIZE_MAX);
                    }
                    c->fields.push_back(std::move(fd));
                });
            } else {
                unclosed("End Class", "Class", k.line);
            }
            endOfStatement();
        }
        // Consumes End and Class, found by the loop's break test.
        next();
        next();
        prog_->classes.push_back(std::move(c));
    }

};

}  // namespace

// Lexing errors are thrown by tokenize before parsing starts.
std::unique_ptr<Program> parseProgram(std::string_view source) {
    Parser p(tokenize(source));
    return p.run();
}

// Reads the text of Eval: one expression, with no statements allowed.
ExprP parseExpressionText(std::string_view source) {
    Parser p(tokenize(source));
    return p.runExpression();
}

}  // namespace qvs
