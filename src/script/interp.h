// Runs a resolved program: a tree-walking evaluator over the syntax tree, with variables
// in slots, run bounds (time, cancel flag, step count) checked in loops and calls, and the
// language's error handling (On Error Resume Next, the Err object).
#pragma once

#include "ast.h"
#include "object.h"

#include <atomic>
#include <cassert>
#include <chrono>
#include <deque>
#include <memory>
#include <unordered_map>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qvs {

class Interp;

// An object of a class the script defines.
class ClassInstance : public Object {
public:
    ClassInstance(Interp& in, const ClassDef* cls);
    ~ClassInstance() override;
    std::string_view className() const override;
    const void* classKey() const override { return cls_; }
    int memberId(std::string_view lowerName) const override;
    Value invoke(Interp& in, int id, Invoke kind, Value* args, int argc, const Value* letValue) override;
    bool finalize() override;

    const ClassDef* cls() const { return cls_; }
    std::vector<Value>& fields() { return fields_; }
    void detach() override { in_ = nullptr; }
    size_t registryIndex = 0;  // position in the interpreter's list of live objects

private:
    Interp* in_;
    const ClassDef* cls_;
    std::vector<Value> fields_;
    size_t charged_;  // what the run's memory budget counts for this object
    bool terminated_ = false;
};

using BuiltinFn = Value (*)(Interp&, Value* args, int argc);

struct Builtin {
    const char* name;  // lower case
    int minArgs;
    int maxArgs;       // -1: any number
    BuiltinFn fn;
    bool rawObjects = false;  // receives objects as they are (no default-property read)
    // Conversion: called as a statement it fails with 458 after converting. Sub: has no
    // value, so using it in an expression is a type mismatch.
    enum Use : uint8_t { Any, Conversion, SubOnly } use = Any;
};

const Builtin* findBuiltin(std::string_view lowerName);
bool findConstant(std::string_view lowerName, Value& out);

// Binds names in the whole program; throws CompileError (e.g. "Name redefined").
void resolveProgram(Program& prog);
// Binds code compiled during the run of main, for the procedure fn (nullptr: global level).
void resolveFragment(Program& fragment, Program& main, const Function* fn, const ClassDef* cls);
void resolveExpression(Expr* e, Program& main, const Function* fn, const ClassDef* cls);

// A run ends early with one of these; they are not script errors, so On Error Resume Next
// does not stop them.
struct QuitSignal { int code = 0; };
struct AbortSignal {
    enum Kind { Timeout, Cancelled, StepLimit } kind;
    std::string message;
};

struct Limits {
    double timeoutSeconds = 60;            // 0: unbounded
    const std::atomic<bool>* cancel = nullptr;
    uint64_t maxSteps = 0;                 // 0: unbounded
    int maxCallDepth = 1000;
    size_t maxStackBytes = size_t(4) << 20;  // native stack the evaluator may use
    size_t maxStringLength = size_t(1) << 28;
    size_t maxArrayElements = size_t(1) << 24;
};

struct HostServices {
    std::string scriptName;      // WScript.ScriptName
    std::string scriptFullName;  // WScript.ScriptFullName
    std::string runFolder;       // file access is confined to it
    std::vector<std::string> arguments;
    std::function<void(std::string_view)> write;  // raw text to standard output
};

struct ErrState {
    int32_t number = 0;
    std::string description;
    std::string source;
    std::string helpFile;
    int32_t helpContext = 0;
    void clear() { number = 0; description.clear(); source.clear(); helpFile.clear(); helpContext = 0; }
};

class Interp {
public:
    Interp(Program& prog, Limits limits, HostServices host);
    ~Interp();

    void run();  // throws ScriptError (uncaught), QuitSignal, AbortSignal
    // Ends the run: releases the script's variables (running Class_Terminate), then breaks
    // reference cycles between objects so that everything is freed.
    void finish();

    // Position of the failing statement or expression, for error reports.
    int errorLine() const;
    int errorCol() const;

    // Services used by built-ins and host objects.
    ErrState& err() { return err_; }
    const HostServices& host() const { return host_; }
    const Limits& limits() const { return limits_; }
    void checkLength(size_t n) const { if (n > limits_.maxStringLength) raise(Err::OutOfStringSpace); }
    void checkElements(uint64_t n) const { if (n > limits_.maxArrayElements) raise(Err::OutOfMemory); }
    // Whether an upper bound gives a dimension the run may hold (and whose count fits 32 bits).
    bool fitsDimension(int32_t upper) const {
        return upper < INT32_MAX && static_cast<uint64_t>(upper + 1) <= limits_.maxArrayElements;
    }
    Value createObject(const std::string& progId);
    uint32_t& rndSeed() { return rndSeed_; }
    double& rndLast() { return rndLast_; }
    void tick() { if (++ticks_ >= nextCheck_) checkLimits(); }
    // Whether the run is out of time or cancelled, without ending it (for code that must
    // unwind through C frames first).
    bool limitsReached() {
        try {
            checkLimits();
            return false;
        } catch (const AbortSignal&) {
            return true;
        }
    }
    void poll() { checkLimits(); }
    void checkStack() const {
        auto* here = static_cast<const char*>(__builtin_frame_address(0));
        if (stackBase_ && static_cast<size_t>(stackBase_ - here) > limits_.maxStackBytes) raise(Err::OutOfStackSpace);
    }
    // Reads the default property of an object (Err.Number); other values pass unchanged.
    Value deref(const Value& v);

    // Objects of script classes.
    void registerInstance(ClassInstance* o) {
        o->registryIndex = instances_.size();
        instances_.push_back(o);
    }
    void unregisterInstance(ClassInstance* o);
    // Host objects that hold values, emptied at the end of the run like class objects.
    void registerContainer(Object* o) { containers_.push_back(o); }
    void unregisterContainer(Object* o) {
        for (auto& c : containers_)
            if (c == o) { c = containers_.back(); containers_.pop_back(); return; }
    }
    bool finishing() const { return finishing_; }
    Value invokeClassValues(ClassInstance* self, int member, Invoke kind, Value* args, int argc, const Value* letValue);
    void runTerminate(ClassInstance* self);

    // GetRef: an object whose default member calls the script's procedure of that name.
    Value functionRef(const std::string& lowerName);
    Value callFunction(const Function* f, Value* args, int argc) {
        return callProc(f, nullptr, nullptr, args, argc, nullptr);
    }

    // Eval, Execute and ExecuteGlobal: code compiled and run in the current scope.
    Value evalText(const std::string& code);
    void executeText(const std::string& code, bool global);

private:
    enum class Flow : uint8_t { Normal, ExitDo, ExitFor, ExitProc };

    struct Frame {
        Value** slots = nullptr;
        int nSlots = 0;               // slots holds this many; the resolver numbers within it
        bool resumeNext = false;
        const Function* fn = nullptr;
        ClassInstance* me = nullptr;
        std::unique_ptr<std::unordered_map<std::string, Value>> extra;  // names Execute created here
    };

    Value eval(const Expr* e);
    Value evalName(const Expr* e);
    Value evalMember(const Expr* e, Invoke kind, const Value* letValue);
    Value evalBinary(const Expr* e);
    Value evalUnary(const Expr* e);
    // A text that + or & made: within the length bound, and a long one lets the run read its clock.
    void checkText(const Value& r);
    // The variable a Local / Dynamic-local name is bound to: a slot of the running procedure.
    Value* localSlot(const Expr* e) const {
        assert(frame_ && e->slot >= 0 && e->slot < frame_->nSlots && "slot outside the frame");
        return frame_->slots[e->slot];
    }
    Value& globalSlot(const Expr* e) {
        assert(e->gslot >= 0 && static_cast<size_t>(e->gslot) < globals_.size() && "global slot out of range");
        return globals_[e->gslot];
    }
    Value callUser(const Function* f, const Expr* site) { return callProc(f, nullptr, site, nullptr, 0, nullptr); }
    // Runs a procedure; arguments come from the call site (by reference where allowed) or
    // as values; extra is the assigned value of a Property Let / Set.
    Value callProc(const Function* f, ClassInstance* self, const Expr* site, Value* vals, int nvals, const Value* extra);
    Value invokeClassSite(ClassInstance* self, int member, Invoke kind, const Expr* site, const Value* letValue);
    Value newInstance(const Expr* e);
    const Function* runtimeFunction(const Expr* e) const;
    Value callBuiltin(const Builtin* b, const Expr* site, bool statement = false);
    Value indexValue(const Value& base, const Expr* site);
    size_t flatIndex(const ArrayObj* a, const std::vector<Value>& idx) const;
    void evalArgs(const Expr* site, std::vector<Value>& out);
    Value* varPtr(const Expr* e);
    Value* lvalue(const Expr* e);
    void assign(const Expr* target, Value v, bool isSet, const Expr* valueExpr);
    bool condition(const Expr* e);
    Object* withObject();

    Flow exec(const Block& b);
    Flow execStmt(const Stmt* s);
    Flow execIf(const IfStmt* s);
    Flow execSelect(const SelectStmt* s);
    Flow execFor(const ForStmt* s);
    Flow execForEach(const ForEachStmt* s);
    Flow execDo(const DoStmt* s);
    void execCall(const CallStmt* s);
    void execDim(const DimStmt* s);
    void execReDim(const ReDimStmt* s);
    void execErase(const EraseStmt* s);
    void recordError(const ScriptError& e);
    void checkLimits();

    Program& prog_;
    Limits limits_;
    HostServices host_;
    std::vector<Value> globals_;
    std::vector<uint8_t> gDefined_;
    // Globals ExecuteGlobal created; a deque keeps their addresses. Made on first use.
    std::unique_ptr<std::deque<Value>> xglobals_;
    std::vector<std::unique_ptr<Program>> fragments_;  // run-time code that defined procedures
    Frame* frame_ = nullptr;
    std::vector<Value> withStack_;
    int depth_ = 0;
    const char* stackBase_ = nullptr;
    uint64_t ticks_ = 0;
    uint64_t nextCheck_ = 0;
    std::chrono::steady_clock::time_point deadline_;
    bool hasDeadline_ = false;
    const Stmt* curStmt_ = nullptr;
    const Expr* curNode_ = nullptr;
    ErrState err_;
    std::vector<ClassInstance*> instances_;
    std::vector<Object*> containers_;
    bool finishing_ = false;
    uint32_t rndSeed_ = 0x50000;
    double rndLast_ = 327680.0 / 16777216.0;  // Rnd(0) before any Rnd: the first seed's value
};

}  // namespace qvs
