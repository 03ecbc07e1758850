// The syntax tree. The parser builds it; the resolver binds every name to a slot, a
// function, a built-in or a constant, so running it needs no name lookups.
#pragma once

#include "lexer.h"
#include "object.h"
#include "value.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace qvs {

struct Function;
struct Builtin;
struct ClassDef;

enum class EK : uint8_t {
    Literal,   // lit
    Name,      // name, optionally with (args)
    Member,    // a.name, optionally with (args); a == nullptr inside With
    Index,     // a(args) on any other expression
    Unary,     // op a
    Binary,    // a op b
    Missing,   // an omitted argument: f(1, , 3)
    New,       // New ClassName
    Me,        // the object whose method runs
};

enum class Op : uint8_t {
    Add, Sub, Mul, Div, IntDiv, Mod, Pow, Concat,
    And, Or, Xor, Eqv, Imp,
    Eq, Ne, Lt, Gt, Le, Ge, Is,
    Neg, Not, Plus,
};

// What a name was bound to.
enum class NB : uint8_t {
    Unresolved,
    Local,           // slot in the current frame
    Global,          // declared global slot
    GlobalImplicit,  // global created by first use in the main code
    Dynamic,         // in a procedure: the global slot if the main code created it, else the local slot
    Function,        // user Function or Sub
    Builtin,         // built-in function
    Undeclared,      // a name never declared under Option Explicit: error 500 on use
    Field,           // a field of the running method's object (slot: field index)
    Method,          // a method or property of the running method's object (slot: member index)
    XGlobal,         // a global first created by ExecuteGlobal (gslot: index in the extra store)
    Extra,           // a name first created by Execute in a procedure: kept by the frame, by name
};

struct Expr {
    EK kind = EK::Literal;
    Op op = Op::Add;
    NB bind = NB::Unresolved;
    bool hard = false;     // a literal or constant: hard-typed in comparisons
    bool parens = false;   // written in parentheses: passed by value
    bool hasArgs = false;  // written with an argument list (possibly empty)
    uint16_t depth = 1;    // height of the tree below, bounded so evaluation cannot exhaust the stack
    int line = 0;
    int col = 0;
    int slot = -1;         // Local / Dynamic local slot
    int gslot = -1;        // Global / GlobalImplicit / Dynamic global slot
    Value lit;
    std::string name;      // lower case
    std::string display;   // as written, for messages
    std::unique_ptr<Expr> a, b;
    std::vector<std::unique_ptr<Expr>> args;
    Function* fn = nullptr;
    const Builtin* bi = nullptr;
    const ClassDef* cls = nullptr;
    // Member lookup cache: the object class last seen here and its member id.
    mutable const void* cacheClass = nullptr;
    mutable int cacheId = -1;
};
using ExprP = std::unique_ptr<Expr>;

enum class SK : uint8_t {
    Assign, Call, If, Select, For, ForEach, Do, Exit, Dim, ReDim, OnError, Erase, With, Nop,
};

struct Stmt {
    SK kind;
    int line = 0;
    int col = 0;
    explicit Stmt(SK k) : kind(k) {}
    virtual ~Stmt() = default;
};
using StmtP = std::unique_ptr<Stmt>;
using Block = std::vector<StmtP>;

struct AssignStmt : Stmt {
    AssignStmt() : Stmt(SK::Assign) {}
    ExprP target, value;
    bool isSet = false;
};
struct CallStmt : Stmt {
    CallStmt() : Stmt(SK::Call) {}
    ExprP call;
};
struct IfStmt : Stmt {
    IfStmt() : Stmt(SK::If) {}
    std::vector<ExprP> conds;
    std::vector<Block> blocks;  // one per condition
    Block elseBlock;
};
struct SelectStmt : Stmt {
    SelectStmt() : Stmt(SK::Select) {}
    struct Case {
        std::vector<ExprP> values;
        Block body;
    };
    ExprP test;
    std::vector<Case> cases;
    Block elseBlock;
    bool hasElse = false;
};
struct ForStmt : Stmt {
    ForStmt() : Stmt(SK::For) {}
    ExprP var, from, to, step;
    Block body;
};
struct ForEachStmt : Stmt {
    ForEachStmt() : Stmt(SK::ForEach) {}
    ExprP var, coll;
    Block body;
};
struct DoStmt : Stmt {
    DoStmt() : Stmt(SK::Do) {}
    ExprP cond;         // nullptr: no condition
    bool preTest = true;
    bool until = false;
    Block body;
};
struct ExitStmt : Stmt {
    ExitStmt() : Stmt(SK::Exit) {}
    Kw what = Kw::Do;
};
struct DimStmt : Stmt {
    DimStmt() : Stmt(SK::Dim) {}
    struct Item {
        ExprP var;
        bool isArray = false;        // written with parentheses
        std::vector<int32_t> bounds; // upper bounds; empty with isArray: a dynamic array
    };
    std::vector<Item> items;
};
struct ReDimStmt : Stmt {
    ReDimStmt() : Stmt(SK::ReDim) {}
    struct Item {
        ExprP var;
        std::vector<ExprP> bounds;
    };
    bool preserve = false;
    std::vector<Item> items;
};
struct OnErrorStmt : Stmt {
    OnErrorStmt() : Stmt(SK::OnError) {}
    bool resumeNext = false;
};
struct EraseStmt : Stmt {
    EraseStmt() : Stmt(SK::Erase) {}
    ExprP var;
};
struct WithStmt : Stmt {
    WithStmt() : Stmt(SK::With) {}
    ExprP obj;
    Block body;
};

struct ConstDecl {
    std::string name;  // lower case
    std::string display;
    int line = 0;
    int col = 0;
    Value value;
};

enum class ProcKind : uint8_t { Sub, Function, PropertyGet, PropertyLet, PropertySet };

struct Function {
    struct Param {
        std::string name;   // lower case
        std::string display;
        bool byVal = false;
    };
    std::string name;       // lower case
    std::string display;
    bool isSub = false;
    ProcKind kind = ProcKind::Function;
    bool isPublic = true;
    bool isDefault = false;
    ClassDef* cls = nullptr;   // the class of a method
    int line = 0;
    int col = 0;
    std::vector<Param> params;
    Block body;
    // Filled by the resolver: slot 0 is the return value, then the parameters, then locals.
    int nSlots = 0;
    std::vector<ConstDecl> consts;  // folded into their uses by the resolver
    std::unordered_map<std::string, int> slotNames;  // locals by name, for Execute and Eval
};

struct ClassDef {
    struct Field {
        std::string name;  // lower case
        std::string display;
        bool isPublic = true;
        bool isArray = false;
        std::vector<int32_t> bounds;
        int line = 0;
        int col = 0;
    };
    // A name the object answers to: a field, or procedures (Property Get/Let/Set share one).
    struct Member {
        std::string name;
        std::string display;
        bool isPublic = true;
        int field = -1;
        Function* get = nullptr;  // Function, Sub or Property Get
        Function* let = nullptr;
        Function* set = nullptr;
    };
    std::string name;
    std::string display;
    int line = 0;
    int col = 0;
    std::vector<Field> fields;
    std::vector<std::unique_ptr<Function>> methods;
    // Filled by the resolver.
    std::vector<Member> members;
    int defaultMember = -1;
    Function* initialize = nullptr;
    Function* terminate = nullptr;
    int findMember(std::string_view lowerName) const {
        for (size_t i = 0; i < members.size(); ++i)
            if (members[i].name == lowerName) return static_cast<int>(i);
        return -1;
    }
};

// The names of the main code, kept after resolution so that code compiled during the run
// (Execute, ExecuteGlobal, Eval) binds to the same variables and procedures.
struct GlobalScope {
    std::unordered_map<std::string, int> globals;   // slot in the global store
    std::unordered_map<std::string, int> xglobals;  // slot in the extra store (ExecuteGlobal)
    std::unordered_map<std::string, Value> consts;
    std::unordered_map<std::string, Function*> funcs;
    std::unordered_map<std::string, ClassDef*> classes;
    bool runtimeDefinitions = false;  // procedures or classes were added during the run
};

struct Program {
    std::string scriptName;
    Block main;
    std::vector<std::unique_ptr<Function>> functions;
    std::vector<std::unique_ptr<ClassDef>> classes;
    bool optionExplicit = false;
    std::vector<ConstDecl> consts;
    // Filled by the resolver.
    int nGlobals = 0;
    std::vector<std::string> globalNames;
    std::vector<uint8_t> globalDeclared;   // declared (hoisted) rather than created by use
    std::vector<std::pair<int, Value>> globalInit;  // slots holding host objects from the start
    GlobalScope scope;
};

}  // namespace qvs
