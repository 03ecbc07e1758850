#include "interp.h"

#include "hostobjects.h"
#include "stdobjects.h"
#include "parser.h"

#include <algorithm>
#include <cmath>
#include <memory>

#if defined(__linux__)
#include <pthread.h>
#endif

namespace qvs {

namespace {

// The clock and the cancel flag are read every so many steps, and after any step that
// made a large text or array copy.
constexpr uint64_t kCheckEvery = 256;
constexpr size_t kBigText = 1 << 16;

[[noreturn]] void raiseNamed(Err number, const std::string& display) { raise(number, display); }

bool isVarBind(NB b) {
    return b == NB::Local || b == NB::Global || b == NB::GlobalImplicit || b == NB::Dynamic ||
           b == NB::Undeclared || b == NB::Field || b == NB::XGlobal || b == NB::Extra;
}

}  // namespace

Interp::Interp(Program& prog, Limits limits, HostServices host)
    : prog_(prog), limits_(limits), host_(std::move(host)) {
    globals_.resize(prog_.nGlobals);
    gDefined_.assign(prog_.globalDeclared.begin(), prog_.globalDeclared.end());
    gDefined_.resize(prog_.nGlobals, 0);
    for (auto& [slot, v] : prog_.globalInit) {
        const std::string& n = prog_.globalNames[slot];
        if (n == "err") globals_[slot] = Value::object(makeErrObject(*this));
        else if (n == "wscript") globals_[slot] = Value::object(makeWScriptObject(*this));
    }
    if (limits_.timeoutSeconds > 0) {
        hasDeadline_ = true;
        deadline_ = std::chrono::steady_clock::now() +
                    std::chrono::microseconds(static_cast<int64_t>(std::min(limits_.timeoutSeconds, 1e9) * 1e6));
    }
    nextCheck_ = kCheckEvery;
    if (limits_.maxSteps && limits_.maxSteps < nextCheck_) nextCheck_ = limits_.maxSteps;
    // Large allocations read the clock too, so a long built-in cannot outlast the bound.
    if (tRunBudget) {
        tRunBudget->poll = [](void* self) { static_cast<Interp*>(self)->checkLimits(); };
        tRunBudget->pollContext = this;
    }
}

Interp::~Interp() {
    if (tRunBudget && tRunBudget->pollContext == this) {
        tRunBudget->poll = nullptr;
        tRunBudget->pollContext = nullptr;
    }
    // Objects may refer back to the interpreter; drop them while it still exists.
    finishing_ = true;
    withStack_.clear();
    globals_.clear();
    xglobals_.reset();
    for (ClassInstance* o : instances_) o->detach();
    for (Object* o : containers_) o->detach();
}

void Interp::finish() {
    Frame top;
    frame_ = &top;
    withStack_.clear();
    try {
        // The script's own variables first: their terminators may still use WScript and Err.
        std::vector<uint8_t> host(globals_.size(), 0);
        for (auto& [slot, v] : prog_.globalInit) host[slot] = 1;
        for (size_t i = 0; i < globals_.size(); ++i)
            if (!host[i]) globals_[i] = Value();
        if (xglobals_)
            for (auto& v : *xglobals_) v = Value();
    } catch (...) {
        // A failing Class_Terminate has nowhere to report to at the end of the run.
    }
    finishing_ = true;
    // Objects that still live hold each other: empty them, keeping each alive meanwhile.
    std::vector<Value> keep;
    keep.reserve(instances_.size());
    for (ClassInstance* o : instances_) keep.push_back(Value::object(o));
    for (auto& v : keep) {
        auto* o = static_cast<ClassInstance*>(v.obj());
        std::vector<Value> fields = std::move(o->fields());
        o->fields().clear();
    }
    keep.clear();
    for (Object* o : containers_) keep.push_back(Value::object(o));
    for (auto& v : keep) v.obj()->breakCycles();
    keep.clear();
    frame_ = nullptr;
}

void Interp::unregisterInstance(ClassInstance* o) {
    size_t i = o->registryIndex;
    if (i >= instances_.size() || instances_[i] != o) return;
    instances_[i] = instances_.back();
    instances_[i]->registryIndex = i;
    instances_.pop_back();
}

int Interp::errorLine() const {
    if (curNode_) return curNode_->line;
    return curStmt_ ? curStmt_->line : 0;
}
int Interp::errorCol() const {
    if (curNode_) return curNode_->col;
    return curStmt_ ? curStmt_->col : 0;
}

void Interp::checkLimits() {
    nextCheck_ = ticks_ + kCheckEvery;
    if (limits_.maxSteps) {
        if (ticks_ >= limits_.maxSteps)
            throw AbortSignal{AbortSignal::StepLimit, "Script step limit was exceeded"};
        if (limits_.maxSteps < nextCheck_) nextCheck_ = limits_.maxSteps;
    }
    if (limits_.cancel && limits_.cancel->load(std::memory_order_relaxed))
        throw AbortSignal{AbortSignal::Cancelled, "Script execution was cancelled"};
    if (hasDeadline_ && std::chrono::steady_clock::now() >= deadline_)
        throw AbortSignal{AbortSignal::Timeout, "Script execution time was exceeded"};
}

void Interp::run() {
    Frame top;
    frame_ = &top;
    stackBase_ = static_cast<const char*>(__builtin_frame_address(0));
#if defined(__linux__)
    // Never plan on more stack than this thread has (worker threads may have little).
    // Asking costs a read of the process's memory map, so each thread asks once.
    static thread_local const char* lowest = [] {
        const char* low = nullptr;
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            void* addr = nullptr;
            size_t size = 0;
            if (pthread_attr_getstack(&attr, &addr, &size) == 0) low = static_cast<const char*>(addr);
            pthread_attr_destroy(&attr);
        }
        return low;
    }();
    if (lowest && lowest < stackBase_) {
        size_t avail = static_cast<size_t>(stackBase_ - lowest);
        size_t reserve = std::min<size_t>(256 * 1024, avail / 4);
        limits_.maxStackBytes = std::min(limits_.maxStackBytes, avail - reserve);
    }
#endif
    exec(prog_.main);
}

void Interp::recordError(const ScriptError& e) {
    err_.number = e.number;
    err_.description = e.description;
    err_.source = e.source.empty() ? "Microsoft VBScript runtime error" : e.source;
    err_.helpFile = e.helpFile;
    err_.helpContext = e.helpContext;
}

Value Interp::deref(const Value& v) {
    if (!v.isObject()) return v;
    Object* o = v.obj();
    if (!o) raise(Err::ObjectNotSet);
    int id = o->memberId("");
    if (id < 0) raise(Err::NoSuchMember);
    return o->invoke(*this, id, Invoke::Get, nullptr, 0, nullptr);
}

// ---------------------------------------------------------------------------------------
// Statements

Interp::Flow Interp::exec(const Block& b) {
    for (const auto& sp : b) {
        const Stmt* s = sp.get();
        Flow f;
        if (!frame_->resumeNext) {
            f = execStmt(s);
        } else {
            try {
                f = execStmt(s);
            } catch (const ScriptError& e) {
                recordError(e);
                continue;
            }
        }
        if (f != Flow::Normal) return f;
    }
    return Flow::Normal;
}

Interp::Flow Interp::execStmt(const Stmt* s) {
    curStmt_ = s;
    curNode_ = nullptr;
    tick();
    switch (s->kind) {
    case SK::Assign: {
        auto* x = static_cast<const AssignStmt*>(s);
        Value v = eval(x->value.get());
        assign(x->target.get(), std::move(v), x->isSet, x->value.get());
        return Flow::Normal;
    }
    case SK::Call: execCall(static_cast<const CallStmt*>(s)); return Flow::Normal;
    case SK::If: return execIf(static_cast<const IfStmt*>(s));
    case SK::Select: return execSelect(static_cast<const SelectStmt*>(s));
    case SK::For: return execFor(static_cast<const ForStmt*>(s));
    case SK::ForEach: return execForEach(static_cast<const ForEachStmt*>(s));
    case SK::Do: return execDo(static_cast<const DoStmt*>(s));
    case SK::Exit: {
        Kw w = static_cast<const ExitStmt*>(s)->what;
        if (w == Kw::Do) return Flow::ExitDo;
        if (w == Kw::For) return Flow::ExitFor;
        return Flow::ExitProc;
    }
    case SK::Dim: execDim(static_cast<const DimStmt*>(s)); return Flow::Normal;
    case SK::ReDim: execReDim(static_cast<const ReDimStmt*>(s)); return Flow::Normal;
    case SK::OnError:
        frame_->resumeNext = static_cast<const OnErrorStmt*>(s)->resumeNext;
        err_.clear();
        return Flow::Normal;
    case SK::Erase: execErase(static_cast<const EraseStmt*>(s)); return Flow::Normal;
    case SK::With: {
        auto* x = static_cast<const WithStmt*>(s);
        Value o = eval(x->obj.get());
        // With Nothing is allowed; only using a member of it fails.
        if (!o.isObject()) { curNode_ = x->obj.get(); raise(Err::ObjectRequired); }
        withStack_.push_back(std::move(o));
        struct Pop { std::vector<Value>& st; ~Pop() { st.pop_back(); } } pop{withStack_};
        return exec(x->body);
    }
    case SK::Nop: return Flow::Normal;
    }
    return Flow::Normal;
}

bool Interp::condition(const Expr* e) {
    Value v = deref(eval(e));
    if (v.isNull()) return false;
    if (v.type() == VT::Boolean) return v.b();
    curNode_ = e;
    return conv::toBool(v);
}

Interp::Flow Interp::execIf(const IfStmt* s) {
    for (size_t i = 0; i < s->conds.size(); ++i) {
        bool c;
        if (frame_->resumeNext) {
            // A failing condition under Resume Next goes on into the branch, as the
            // language does.
            try {
                c = condition(s->conds[i].get());
            } catch (const ScriptError& e) {
                recordError(e);
                c = true;
            }
        } else {
            c = condition(s->conds[i].get());
        }
        if (c) return exec(s->blocks[i]);
    }
    return exec(s->elseBlock);
}

Interp::Flow Interp::execSelect(const SelectStmt* s) {
    Value t = deref(eval(s->test.get()));
    for (const auto& c : s->cases) {
        for (const auto& ve : c.values) {
            Value v = deref(eval(ve.get()));
            curNode_ = ve.get();
            if (compareValues(t, v, s->test->hard, ve->hard) == 0) return exec(c.body);
        }
    }
    return exec(s->elseBlock);
}

Interp::Flow Interp::execFor(const ForStmt* s) {
    Value from = deref(eval(s->from.get()));
    Value to = deref(eval(s->to.get()));
    Value step = s->step ? deref(eval(s->step.get())) : Value::integer(1);
    curNode_ = s->from.get();
    from = conv::toNumeric(from);
    curNode_ = s->to.get();
    to = conv::toNumeric(to);
    if (s->step) curNode_ = s->step.get();
    step = conv::toNumeric(step);
    if (from.isNull() || to.isNull() || step.isNull()) raise(Err::InvalidUseOfNull);
    curNode_ = nullptr;
    bool up = conv::toDouble(step) >= 0;
    *varPtr(s->var.get()) = from;
    bool ints = (to.type() == VT::Integer || to.type() == VT::Long);
    for (;;) {
        Value* v = varPtr(s->var.get());
        bool done;
        if (ints && (v->type() == VT::Integer || v->type() == VT::Long)) {
            done = up ? v->i() > to.i() : v->i() < to.i();
        } else {
            int c = compareValues(*v, to, false, false);
            if (c == 2) raise(Err::InvalidUseOfNull);
            done = up ? c > 0 : c < 0;
        }
        if (done) break;
        Flow f = exec(s->body);
        if (f == Flow::ExitFor) break;
        if (f != Flow::Normal) return f;
        tick();
        v = varPtr(s->var.get());
        curNode_ = s->var.get();
        *v = opAdd(conv::toNumeric(*v), step);
        curNode_ = nullptr;
    }
    return Flow::Normal;
}

Interp::Flow Interp::execForEach(const ForEachStmt* s) {
    Value c = eval(s->coll.get());
    curNode_ = s->coll.get();
    if (c.isArray()) {
        const ArrayObj* a = c.arr();  // c keeps the array alive; writes in the loop copy it
        for (size_t i = 0; i < a->data.size(); ++i) {
            *varPtr(s->var.get()) = a->data[i];
            Flow f = exec(s->body);
            if (f == Flow::ExitFor) break;
            if (f != Flow::Normal) return f;
            tick();
        }
        return Flow::Normal;
    }
    if (c.isObject()) {
        if (!c.obj()) raise(Err::ObjectRequired);
        std::vector<Value> items = c.obj()->items();
        for (auto& item : items) {
            *varPtr(s->var.get()) = item;
            Flow f = exec(s->body);
            if (f == Flow::ExitFor) break;
            if (f != Flow::Normal) return f;
            tick();
        }
        return Flow::Normal;
    }
    raise(Err::NotACollection);
}

Interp::Flow Interp::execDo(const DoStmt* s) {
    for (;;) {
        if (s->cond && s->preTest) {
            bool c = condition(s->cond.get());
            if (s->until ? c : !c) break;
        }
        Flow f = exec(s->body);
        if (f == Flow::ExitDo) break;
        if (f != Flow::Normal) return f;
        if (s->cond && !s->preTest) {
            bool c = condition(s->cond.get());
            if (s->until ? c : !c) break;
        }
        tick();
    }
    return Flow::Normal;
}

void Interp::execCall(const CallStmt* s) {
    const Expr* e = s->call.get();
    switch (e->kind) {
    case EK::Name:
        if (e->bind == NB::Function) { callUser(e->fn, e); return; }
        if (e->bind == NB::Builtin) {
            callBuiltin(e->bi, e, true);
            // A conversion whose value is thrown away: "Call CInt(1)".
            if (e->bi->use == Builtin::Conversion) { curNode_ = e; raise(Err::UnsupportedType, e->display); }
            return;
        }
        if (e->bind == NB::Method) { invokeClassSite(frame_->me, e->slot, Invoke::Call, e, nullptr); return; }
        if (isVarBind(e->bind)) {
            Value* v = varPtr(e);
            if (v->isEmpty()) {
                if (const Function* f = runtimeFunction(e)) { callUser(f, e); return; }
            }
            if (v->isObject() && v->obj()) {
                curNode_ = e;
                int id = v->obj()->memberId("");
                if (id < 0) raise(Err::NoSuchMember, e->display);
                std::vector<Value> args;
                evalArgs(e, args);
                Value keep = *v;
                keep.obj()->invoke(*this, id, Invoke::Call, args.data(), static_cast<int>(args.size()), nullptr);
                return;
            }
            if (v->isArray() && e->hasArgs) { indexValue(*v, e); return; }
            curNode_ = e;
            raise(Err::TypeMismatch, e->display);
        }
        curNode_ = e;
        raise(Err::TypeMismatch, e->display);
    case EK::Member:
        evalMember(e, Invoke::Call, nullptr);
        return;
    default:
        eval(e);
        return;
    }
}

void Interp::execDim(const DimStmt* s) {
    for (const auto& item : s->items) {
        if (!item.isArray) continue;
        Value* v = varPtr(item.var.get());
        auto* a = new ArrayObj;
        Value av = Value::array(a);
        if (!item.bounds.empty()) {
            uint64_t total = 1;
            for (int32_t b : item.bounds) {
                // Each count on its own too: a zero-length dimension keeps the product small.
                if (!fitsDimension(b)) { curNode_ = item.var.get(); raise(Err::OutOfMemory); }
                total *= static_cast<uint64_t>(b) + 1;
                if (total > limits_.maxArrayElements) { curNode_ = item.var.get(); raise(Err::OutOfMemory); }
                a->dims.push_back(b + 1);
            }
            a->data.resize(total);
            a->fixed = true;
        }
        *v = std::move(av);
    }
}

void Interp::execReDim(const ReDimStmt* s) {
    for (const auto& item : s->items) {
        std::vector<int32_t> dims;
        uint64_t total = 1;
        if (!s->preserve) {
            // A fixed array refuses ReDim before its bounds are looked at (ReDim Preserve
            // reads them first).
            curNode_ = item.var.get();
            Value* v = varPtr(item.var.get());
            if (v->isArray() && v->arr()->fixed) raise(Err::ArrayFixedOrLocked);
        }
        for (const auto& be : item.bounds) {
            Value b = deref(eval(be.get()));
            curNode_ = be.get();
            int32_t ub = conv::toLong(b);
            if (ub < -1) raise(Err::SubscriptOutOfRange);
            if (!fitsDimension(ub)) raise(Err::OutOfMemory);
            dims.push_back(ub + 1);
            total *= static_cast<uint64_t>(ub + 1);
            checkElements(total);
        }
        curNode_ = item.var.get();
        Value* v = varPtr(item.var.get());
        if (v->isArray() && v->arr()->fixed) raise(Err::ArrayFixedOrLocked);
        if (s->preserve && v->isArray() && !v->arr()->dims.empty()) {
            ArrayObj* old = v->arrMut();
            if (old->dims.size() != dims.size()) raise(Err::SubscriptOutOfRange);
            for (size_t k = 0; k + 1 < dims.size(); ++k)
                if (old->dims[k] != dims[k]) raise(Err::SubscriptOutOfRange);
            // The first index varies fastest, so only the tail changes.
            old->data.resize(total);
            old->dims = dims;
        } else {
            auto* a = new ArrayObj;
            Value av = Value::array(a);
            a->dims = dims;
            a->data.resize(total);
            *v = std::move(av);
        }
    }
}

void Interp::execErase(const EraseStmt* s) {
    Value* v = varPtr(s->var.get());
    curNode_ = s->var.get();
    if (!v->isArray()) raise(Err::TypeMismatch, s->var->display);
    ArrayObj* a = v->arrMut();
    if (a->fixed) {
        for (auto& x : a->data) x = Value();
    } else {
        a->data.clear();
        a->dims.clear();
    }
}

// ---------------------------------------------------------------------------------------
// Variables and assignment

Value* Interp::varPtr(const Expr* e) {
    switch (e->bind) {
    case NB::Local: return localSlot(e);
    case NB::Global: return &globalSlot(e);
    case NB::GlobalImplicit: gDefined_[e->gslot] = 1; return &globalSlot(e);
    case NB::Dynamic: return gDefined_[e->gslot] ? &globalSlot(e) : localSlot(e);
    case NB::Field:
        assert(frame_->me && static_cast<size_t>(e->slot) < frame_->me->fields().size());
        return &frame_->me->fields()[e->slot];
    case NB::XGlobal:
        if (!xglobals_) xglobals_ = std::make_unique<std::deque<Value>>();
        if (static_cast<size_t>(e->gslot) >= xglobals_->size()) xglobals_->resize(e->gslot + 1);
        return &(*xglobals_)[e->gslot];
    case NB::Extra:
        if (!frame_->extra) frame_->extra = std::make_unique<std::unordered_map<std::string, Value>>();
        return &(*frame_->extra)[e->name];
    case NB::Undeclared: curNode_ = e; raiseNamed(Err::VariableUndefined, e->display);
    default: curNode_ = e; raiseNamed(Err::IllegalAssignment, e->display);
    }
}

size_t Interp::flatIndex(const ArrayObj* a, const std::vector<Value>& idx) const {
    if (idx.size() != a->dims.size()) raise(Err::SubscriptOutOfRange);
    size_t flat = 0, mul = 1;
    for (size_t k = 0; k < idx.size(); ++k) {
        int32_t i = conv::toLong(idx[k]);
        if (i < 0 || i >= a->dims[k]) raise(Err::SubscriptOutOfRange);
        flat += static_cast<size_t>(i) * mul;
        mul *= static_cast<size_t>(a->dims[k]);
    }
    return flat;
}

Value* Interp::lvalue(const Expr* e) {
    if (e->kind == EK::Name && !e->hasArgs) return varPtr(e);
    if ((e->kind == EK::Name && e->hasArgs && isVarBind(e->bind)) || e->kind == EK::Index) {
        std::vector<Value> idx;
        evalArgs(e, idx);
        for (auto& v : idx) v = deref(v);
        Value* base = e->kind == EK::Name ? varPtr(e) : lvalue(e->a.get());
        curNode_ = e;
        if (!base->isArray()) raise(Err::TypeMismatch, e->display);
        ArrayObj* a = base->arrMut();
        if (a->data.size() > kBigText) poll();  // a large copy may just have been made
        return &a->data[flatIndex(a, idx)];
    }
    curNode_ = e;
    raise(Err::IllegalAssignment, e->display);
}

void Interp::assign(const Expr* t, Value v, bool isSet, const Expr* valueExpr) {
    if (isSet) {
        if (!v.isObject()) { curNode_ = valueExpr; raise(Err::ObjectRequired); }
    } else if (v.isObject()) {
        curNode_ = valueExpr;
        v = deref(v);
    }
    if (v.isArray() && v.arr()->fixed) {
        // A copy of a declared array is an ordinary one that ReDim may resize.
        auto* copy = new ArrayObj(*v.arr());
        copy->rc = 0;
        copy->fixed = false;
        v = Value::array(copy);
    }
    if (t->kind == EK::Member) {
        evalMember(t, isSet ? Invoke::Set : Invoke::Let, &v);
        return;
    }
    if (t->kind == EK::Name && t->bind == NB::Method) {
        invokeClassSite(frame_->me, t->slot, isSet ? Invoke::Set : Invoke::Let, t, &v);
        return;
    }
    if (t->kind == EK::Name && t->hasArgs && isVarBind(t->bind)) {
        Value* base = varPtr(t);
        if (base->isObject() && base->obj()) {
            curNode_ = t;
            Object* o = base->obj();
            int id = o->memberId("");
            if (id < 0) raise(Err::NoSuchMember, t->display);
            std::vector<Value> args;
            evalArgs(t, args);
            Value keep = *base;
            o->invoke(*this, id, isSet ? Invoke::Set : Invoke::Let, args.data(), static_cast<int>(args.size()), &v);
            return;
        }
    }
    Value* p = lvalue(t);
    *p = std::move(v);
}

// ---------------------------------------------------------------------------------------
// Expressions

void Interp::evalArgs(const Expr* site, std::vector<Value>& out) {
    out.reserve(site->args.size());
    for (const auto& a : site->args) out.push_back(eval(a.get()));
}

Value Interp::eval(const Expr* e) {
    switch (e->kind) {
    case EK::Literal: return e->lit;
    case EK::Name:
        if (!e->hasArgs) {
            switch (e->bind) {
            case NB::Local: return *localSlot(e);
            case NB::Global: return globalSlot(e);
            case NB::GlobalImplicit:
                if (!globalSlot(e).isEmpty()) return globals_[e->gslot];
                break;
            default: break;
            }
        }
        return evalName(e);
    case EK::Member: return evalMember(e, Invoke::Get, nullptr);
    case EK::Index: {
        Value base = eval(e->a.get());
        return indexValue(base, e);
    }
    case EK::Unary: return evalUnary(e);
    case EK::Binary: return evalBinary(e);
    case EK::Missing: return Value::missing();
    case EK::New: return newInstance(e);
    case EK::Me:
        if (!frame_->me) { curNode_ = e; raise(Err::ObjectRequired, "Me"); }
        return Value::object(frame_->me);
    }
    return Value();
}

Value Interp::evalName(const Expr* e) {
    switch (e->bind) {
    case NB::Function: return callUser(e->fn, e);
    case NB::Builtin: return callBuiltin(e->bi, e);
    case NB::Method: return invokeClassSite(frame_->me, e->slot, Invoke::Get, e, nullptr);
    default: break;
    }
    Value* v = varPtr(e);
    if (v->isEmpty()) {
        if (const Function* f = runtimeFunction(e)) return callUser(f, e);
    }
    if (!e->hasArgs) return *v;
    return indexValue(*v, e);
}

namespace {

class FunctionRef : public Object {
public:
    explicit FunctionRef(const Function* f) : f_(f) {}
    std::string_view className() const override { return "Object"; }
    int memberId(std::string_view n) const override { return n.empty() ? 0 : -1; }
    Value invoke(Interp& in, int, Invoke kind, Value* args, int argc, const Value*) override {
        if (kind == Invoke::Let || kind == Invoke::Set) raise(Err::WrongArgumentCount);
        return in.callFunction(f_, args, argc);
    }

private:
    const Function* f_;
};

}  // namespace

Value Interp::functionRef(const std::string& lowerName) {
    auto it = prog_.scope.funcs.find(lowerName);
    if (it == prog_.scope.funcs.end()) raise(Err::InvalidProcedureCall);
    return Value::object(new FunctionRef(it->second));
}

const Function* Interp::runtimeFunction(const Expr* e) const {
    if (!prog_.scope.runtimeDefinitions) return nullptr;
    auto it = prog_.scope.funcs.find(e->name);
    return it == prog_.scope.funcs.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------------------------------
// Code compiled during the run

namespace {
ScriptError fromCompileError(const CompileError& ce) {
    ScriptError e;
    e.number = ce.number;
    e.description = ce.message;
    e.source = "Microsoft VBScript compilation error";
    return e;
}
}  // namespace

namespace {
// Points the error position back at the Eval / Execute call when run-time code ends, since
// that code is freed while an error from it is still on its way up.
struct PositionGuard {
    const Stmt*& stmt;
    const Expr*& node;
    const Stmt* savedStmt;
    const Expr* savedNode;
    PositionGuard(const Stmt*& s, const Expr*& n) : stmt(s), node(n), savedStmt(s), savedNode(n) {}
    ~PositionGuard() {
        stmt = savedStmt;
        node = savedNode;
    }
};
}  // namespace

Value Interp::evalText(const std::string& code) {
    ExprP e;
    try {
        e = parseExpressionText(code);
        const Function* fn = frame_ ? frame_->fn : nullptr;
        resolveExpression(e.get(), prog_, fn, fn ? fn->cls : nullptr);
    } catch (const CompileError& ce) {
        throw fromCompileError(ce);
    }
    PositionGuard position(curStmt_, curNode_);
    return eval(e.get());
}

void Interp::executeText(const std::string& code, bool global) {
    std::unique_ptr<Program> frag;
    const Function* fn = (!global && frame_) ? frame_->fn : nullptr;
    try {
        frag = parseProgram(code);
        resolveFragment(*frag, prog_, fn, fn ? fn->cls : nullptr);
    } catch (const CompileError& ce) {
        throw fromCompileError(ce);
    }
    bool keep = !frag->functions.empty() || !frag->classes.empty();
    Program* run = frag.get();
    if (keep) fragments_.push_back(std::move(frag));
    PositionGuard position(curStmt_, curNode_);
    if (fn) {
        exec(run->main);
        return;
    }
    Frame top;
    Frame* saved = frame_;
    frame_ = &top;
    struct Restore {
        Interp& in;
        Frame* saved;
        ~Restore() { in.frame_ = saved; }
    } restore{*this, saved};
    exec(run->main);
}

Value Interp::indexValue(const Value& base, const Expr* site) {
    if (base.isArray()) {
        std::vector<Value> idx;
        evalArgs(site, idx);
        for (auto& v : idx) v = deref(v);
        curNode_ = site;
        const ArrayObj* a = base.arr();
        return a->data[flatIndex(a, idx)];
    }
    if (base.isObject() && base.obj()) {
        Value keep = base;
        Object* o = keep.obj();
        curNode_ = site;
        int id = o->memberId("");
        if (id < 0) raise(Err::NoSuchMember, site->display);
        std::vector<Value> args;
        evalArgs(site, args);
        return o->invoke(*this, id, Invoke::Get, args.data(), static_cast<int>(args.size()), nullptr);
    }
    curNode_ = site;
    raise(Err::TypeMismatch, site->display);
}

Object* Interp::withObject() {
    if (withStack_.empty()) raise(Err::ObjectRequired);
    return withStack_.back().obj();
}

Value Interp::evalMember(const Expr* e, Invoke kind, const Value* letValue) {
    Value base = e->a ? eval(e->a.get()) : Value::object(withObject());
    curNode_ = e;
    if (!base.isObject()) raise(Err::ObjectRequired, e->a && e->a->kind == EK::Name ? e->a->display : std::string());
    Object* o = base.obj();
    if (!o) raise(Err::ObjectRequired, e->a && e->a->kind == EK::Name ? e->a->display : std::string());
    int id;
    const void* cls = o->classKey();
    if (e->cacheClass == cls) {
        id = e->cacheId;
    } else {
        id = o->memberId(e->name);
        e->cacheClass = cls;
        e->cacheId = id;
    }
    if (id < 0) {
        std::string who = e->a && e->a->kind == EK::Name ? e->a->display + "." + e->display : e->display;
        raise(Err::NoSuchMember, who);
    }
    if (cls != &typeid(*o) && dynamic_cast<ClassInstance*>(o)) {
        Value keep = base;
        return invokeClassSite(static_cast<ClassInstance*>(o), id, kind, e, letValue);
    }
    if (kind == Invoke::Set) kind = Invoke::Let;
    Value argBuf[4];
    std::vector<Value> more;
    Value* args = argBuf;
    int n = static_cast<int>(e->args.size());
    if (n > 4) { more.resize(n); args = more.data(); }
    for (int i = 0; i < n; ++i) args[i] = eval(e->args[i].get());
    curNode_ = e;
    Value r = o->invoke(*this, id, kind, args, n, letValue);
    return r;
}

Value Interp::callBuiltin(const Builtin* b, const Expr* site, bool statement) {
    if (!statement && b->use == Builtin::SubOnly) { curNode_ = site; raise(Err::TypeMismatch, site->display); }
    int n = static_cast<int>(site->args.size());
    Value argBuf[6];
    std::vector<Value> more;
    Value* args = argBuf;
    if (n > 6) { more.resize(n); args = more.data(); }
    for (int i = 0; i < n; ++i) {
        args[i] = eval(site->args[i].get());
        if (!b->rawObjects && args[i].isObject()) { curNode_ = site->args[i].get(); args[i] = deref(args[i]); }
    }
    curNode_ = site;
    if (n < b->minArgs || (b->maxArgs >= 0 && n > b->maxArgs)) raise(Err::WrongArgumentCount, site->display);
    return b->fn(*this, args, n);
}

Value Interp::callProc(const Function* f, ClassInstance* self, const Expr* site, Value* vals, int nvals,
                        const Value* extra) {
    size_t n = site ? site->args.size() : static_cast<size_t>(nvals);
    size_t total = n + (extra ? 1 : 0);
    if (total != f->params.size()) {
        if (site) curNode_ = site;
        raise(Err::WrongArgumentCount, site ? site->display : f->display);
    }
    if (depth_ >= limits_.maxCallDepth) { if (site) curNode_ = site; raise(Err::OutOfStackSpace); }
    checkStack();
    tick();

    constexpr int kInline = 12;
    Value ownBuf[kInline];
    Value* ptrBuf[kInline];
    std::unique_ptr<Value[]> ownHeap;
    std::unique_ptr<Value*[]> ptrHeap;
    Value* own = ownBuf;
    Value** ptrs = ptrBuf;
    if (f->nSlots > kInline) {
        ownHeap.reset(new Value[f->nSlots]);
        ptrHeap.reset(new Value*[f->nSlots]);
        own = ownHeap.get();
        ptrs = ptrHeap.get();
    }
    for (int i = 0; i < f->nSlots; ++i) ptrs[i] = &own[i];
    // An array element passed ByRef: the procedure works on a copy that is stored back
    // into the element when it returns, so that "S x(0)" can change x(0).
    struct ElementRef { Value* var; std::vector<Value> idx; size_t slot; };
    std::vector<ElementRef> elementRefs;
    for (size_t i = 0; i < n; ++i) {
        const Function::Param& prm = f->params[i];
        if (!site) {
            own[i + 1] = vals[i];
            continue;
        }
        const Expr* a = site->args[i].get();
        if (!prm.byVal && a->kind == EK::Name && !a->hasArgs && !a->parens && isVarBind(a->bind)) {
            ptrs[i + 1] = varPtr(a);
        } else if (!prm.byVal && a->kind == EK::Name && a->hasArgs && !a->parens && isVarBind(a->bind) &&
                   varPtr(a)->isArray()) {
            ElementRef r{varPtr(a), {}, i + 1};
            for (const auto& ix : a->args) r.idx.push_back(deref(eval(ix.get())));
            curNode_ = a;
            own[i + 1] = r.var->arr()->data[flatIndex(r.var->arr(), r.idx)];
            elementRefs.push_back(std::move(r));
        } else {
            own[i + 1] = eval(a);
        }
    }
    if (extra) own[n + 1] = *extra;

    Value selfKeep = self ? Value::object(self) : Value();  // the object outlives its running method
    Frame fr;
    fr.slots = ptrs;
    fr.nSlots = f->nSlots;
    fr.fn = f;
    fr.me = self;
    Frame* saved = frame_;
    const Stmt* savedStmt = curStmt_;
    frame_ = &fr;
    ++depth_;
    assert(depth_ <= limits_.maxCallDepth);
    struct Restore {
        Interp& in;
        Frame* saved;
        ~Restore() {
            assert(in.depth_ > 0 && "frame stack unbalanced");
            in.frame_ = saved;
            --in.depth_;
        }
    } restore{*this, saved};
    exec(f->body);
    curStmt_ = savedStmt;
    curNode_ = site;
    for (auto& r : elementRefs) {
        // The procedure may have resized or replaced the array meanwhile.
        if (!r.var->isArray()) continue;
        const ArrayObj* arr = r.var->arr();
        if (arr->dims.size() != r.idx.size()) continue;
        bool inside = true;
        for (size_t d = 0; d < r.idx.size(); ++d) {
            int32_t k = conv::toLong(r.idx[d]);
            if (k < 0 || k >= arr->dims[d]) inside = false;
        }
        if (inside) r.var->arrMut()->data[flatIndex(arr, r.idx)] = std::move(own[r.slot]);
    }
    return std::move(own[0]);
}

// ---------------------------------------------------------------------------------------
// Objects of script classes

ClassInstance::ClassInstance(Interp& in, const ClassDef* cls)
    : in_(&in), cls_(cls), charged_(sizeof(ClassInstance) + cls->fields.size() * sizeof(Value) + sizeof(void*)) {
    charge(charged_);
    fields_.resize(cls->fields.size());
    in.registerInstance(this);
}

ClassInstance::~ClassInstance() {
    if (in_) in_->unregisterInstance(this);
    credit(charged_);
}

std::string_view ClassInstance::className() const { return cls_->display; }

int ClassInstance::memberId(std::string_view lowerName) const {
    if (lowerName.empty()) return cls_->defaultMember;
    return cls_->findMember(lowerName);
}

Value ClassInstance::invoke(Interp& in, int id, Invoke kind, Value* args, int argc, const Value* letValue) {
    return in.invokeClassValues(this, id, kind, args, argc, letValue);
}

bool ClassInstance::finalize() {
    if (terminated_ || !in_ || !cls_->terminate || in_->finishing()) return true;
    terminated_ = true;
    rc = 1;  // held by the terminator while it runs
    in_->runTerminate(this);
    return --rc == 0;
}

void Interp::runTerminate(ClassInstance* self) {
    const Stmt* savedStmt = curStmt_;
    const Expr* savedNode = curNode_;
    try {
        callProc(self->cls()->terminate, self, nullptr, nullptr, 0, nullptr);
    } catch (...) {
        // Errors in Class_Terminate are not reported, as in the language.
    }
    curStmt_ = savedStmt;
    curNode_ = savedNode;
}

Value Interp::newInstance(const Expr* e) {
    curNode_ = e;
    // New RegExp is the built-in object, even when the script defines a class of that name.
    if (e->name == "regexp") return Value::object(makeRegExp());
    const ClassDef* cls = e->cls;
    if (!cls) {
        auto it = prog_.scope.classes.find(e->name);  // defined during the run
        if (it == prog_.scope.classes.end()) raise(Err::ClassNotDefined, e->display);
        cls = it->second;
    }
    auto* o = new ClassInstance(*this, cls);
    Value v = Value::object(o);
    for (size_t i = 0; i < cls->fields.size(); ++i) {
        const auto& fd = cls->fields[i];
        if (!fd.isArray) continue;
        auto* a = new ArrayObj;
        Value av = Value::array(a);
        if (!fd.bounds.empty()) {
            uint64_t total = 1;
            for (int32_t b : fd.bounds) {
                if (!fitsDimension(b)) raise(Err::OutOfMemory);
                total *= static_cast<uint64_t>(b) + 1;
                checkElements(total);
                a->dims.push_back(b + 1);
            }
            a->data.resize(total);
            a->fixed = true;
        }
        o->fields()[i] = std::move(av);
    }
    if (cls->initialize) callProc(cls->initialize, o, nullptr, nullptr, 0, nullptr);
    curNode_ = e;
    return v;
}

Value Interp::invokeClassSite(ClassInstance* self, int member, Invoke kind, const Expr* site, const Value* letValue) {
    Value keep = Value::object(self);
    const ClassDef::Member& m = self->cls()->members[member];
    curNode_ = site;
    if (!m.isPublic && (!frame_ || frame_->me != self)) raise(Err::NoSuchMember, site->display);
    if (m.field >= 0) {
        Value& fv = self->fields()[m.field];
        if (kind == Invoke::Let || kind == Invoke::Set) {
            if (site->hasArgs && !site->args.empty()) {
                std::vector<Value> idx;
                evalArgs(site, idx);
                for (auto& v : idx) v = deref(v);
                curNode_ = site;
                Value& target = self->fields()[m.field];
                if (!target.isArray()) raise(Err::TypeMismatch, site->display);
                ArrayObj* a = target.arrMut();
                a->data[flatIndex(a, idx)] = *letValue;
            } else {
                self->fields()[m.field] = *letValue;
            }
            return {};
        }
        if (site->hasArgs && !site->args.empty()) return indexValue(Value(fv), site);
        return fv;
    }
    if (kind == Invoke::Let || kind == Invoke::Set) {
        const Function* f = kind == Invoke::Set ? m.set : m.let;
        if (!f) raise(Err::WrongArgumentCount, site->display);
        return callProc(f, self, site, nullptr, 0, letValue);
    }
    if (!m.get) raise(Err::WrongArgumentCount, site->display);
    return callProc(m.get, self, site, nullptr, 0, nullptr);
}

Value Interp::invokeClassValues(ClassInstance* self, int member, Invoke kind, Value* args, int argc,
                                const Value* letValue) {
    Value keep = Value::object(self);
    const ClassDef::Member& m = self->cls()->members[member];
    if (!m.isPublic && (!frame_ || frame_->me != self)) raise(Err::NoSuchMember, m.display);
    if (m.field >= 0) {
        Value& fv = self->fields()[m.field];
        if (kind == Invoke::Let || kind == Invoke::Set) {
            if (argc > 0) {
                std::vector<Value> idx(args, args + argc);
                if (!fv.isArray()) raise(Err::TypeMismatch, m.display);
                ArrayObj* a = fv.arrMut();
                a->data[flatIndex(a, idx)] = *letValue;
            } else {
                fv = *letValue;
            }
            return {};
        }
        if (argc > 0) {
            if (!fv.isArray()) raise(Err::TypeMismatch, m.display);
            std::vector<Value> idx(args, args + argc);
            return fv.arr()->data[flatIndex(fv.arr(), idx)];
        }
        return fv;
    }
    if (kind == Invoke::Let || kind == Invoke::Set) {
        const Function* f = kind == Invoke::Set ? m.set : m.let;
        if (!f) raise(Err::WrongArgumentCount, m.display);
        return callProc(f, self, nullptr, args, argc, letValue);
    }
    if (!m.get) raise(Err::WrongArgumentCount, m.display);
    return callProc(m.get, self, nullptr, args, argc, nullptr);
}

Value Interp::evalUnary(const Expr* e) {
    // Unary plus changes nothing, not even an object or a text: +True is Boolean.
    if (e->op == Op::Plus) return eval(e->a.get());
    Value a = deref(eval(e->a.get()));
    curNode_ = e;
    switch (e->op) {
    case Op::Neg: return opNeg(a);
    case Op::Not: return opNot(a);
    default: return a;
    }
}

void Interp::checkText(const Value& r) {
    checkLength(r.s().size());
    if (r.s().size() > kBigText) poll();
}

Value Interp::evalBinary(const Expr* e) {
    checkStack();
    if (e->op == Op::Is) {
        Value a = eval(e->a.get());
        Value b = eval(e->b.get());
        curNode_ = e;
        if (!a.isObject() || !b.isObject()) raise(Err::ObjectRequired);
        return Value::boolean(a.obj() == b.obj());
    }
    Value a = eval(e->a.get());
    Value b = eval(e->b.get());
    if (a.isObject()) { curNode_ = e->a.get(); a = deref(a); }
    if (b.isObject()) { curNode_ = e->b.get(); b = deref(b); }
    curNode_ = e;
    switch (e->op) {
    case Op::Add: {
        Value r = opAdd(a, b);
        if (r.isString()) checkText(r);
        return r;
    }
    case Op::Sub: return opSub(a, b);
    case Op::Mul: return opMul(a, b);
    case Op::Div: return opDiv(a, b);
    case Op::IntDiv: return opIntDiv(a, b);
    case Op::Mod: return opMod(a, b);
    case Op::Pow: return opPow(a, b);
    case Op::Concat: {
        if (a.isString() && b.isString()) checkLength(a.s().size() + b.s().size());
        Value r = opConcat(a, b);
        if (r.isString()) checkText(r);
        return r;
    }
    case Op::And: return opAnd(a, b);
    case Op::Or: return opOr(a, b);
    case Op::Xor: return opXor(a, b);
    case Op::Eqv: return opEqv(a, b);
    case Op::Imp: return opImp(a, b);
    case Op::Eq: return opCompare(CmpOp::Eq, a, b, e->a->hard, e->b->hard);
    case Op::Ne: return opCompare(CmpOp::Ne, a, b, e->a->hard, e->b->hard);
    case Op::Lt: return opCompare(CmpOp::Lt, a, b, e->a->hard, e->b->hard);
    case Op::Gt: return opCompare(CmpOp::Gt, a, b, e->a->hard, e->b->hard);
    case Op::Le: return opCompare(CmpOp::Le, a, b, e->a->hard, e->b->hard);
    case Op::Ge: return opCompare(CmpOp::Ge, a, b, e->a->hard, e->b->hard);
    default: return Value();
    }
}

}  // namespace qvs
