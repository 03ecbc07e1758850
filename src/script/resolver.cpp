// Binds every name of the program once, before the run: locals and globals to slots,
// constants to literals, calls to user procedures or built-ins. Code compiled during the
// run (Execute, ExecuteGlobal, Eval) is bound the same way against the names of the run.
#include "interp.h"

#include <unordered_map>

namespace qvs {

namespace {

[[noreturn]] void redefined(const std::string& display, int line, int col) {
    throw CompileError{CErr::NameRedefined, "Name redefined: '" + display + "'", line, col};
}

class Resolver {
public:
    // The main program.
    explicit Resolver(Program& p) : prog_(p), g_(p.scope), optionExplicit_(p.optionExplicit) {}
    // A fragment compiled during the run of main; fn/cls: the procedure whose frame runs it
    // (nullptr for the global level).
    Resolver(Program& fragment, Program& main, const Function* fn, const ClassDef* cls)
        : prog_(fragment), main_(&main), g_(main.scope), optionExplicit_(main.optionExplicit),
          outerFn_(fn), outerCls_(cls) {}

    void run() {
        for (auto& f : prog_.functions) {
            // A second definition of a name replaces the first, as the language has it.
            g_.funcs[f->name] = f.get();
        }
        for (auto& c : prog_.consts) {
            if (g_.funcs.count(c.name) || (!main_ && g_.consts.count(c.name))) redefined(c.display, c.line, c.col);
            if (fragmentIsLocal()) localFragmentConsts_[c.name] = c.value;
            else g_.consts[c.name] = c.value;
        }
        for (auto& c : prog_.classes) {
            if (g_.funcs.count(c->name) || g_.consts.count(c->name) || (!main_ && g_.classes.count(c->name)))
                redefined(c->display, c->line, c->col);
            g_.classes[c->name] = c.get();
            buildMembers(*c);
        }
        if (main_ && (!prog_.functions.empty() || !prog_.classes.empty())) g_.runtimeDefinitions = true;
        declareMain(prog_.main);
        if (!main_) {
            // The host objects are predeclared globals unless the script declares the names itself.
            for (const char* pre : {"err", "wscript"}) {
                if (!g_.globals.count(pre) && !g_.consts.count(pre) && !g_.funcs.count(pre)) {
                    int slot = addGlobal(pre, true);
                    prog_.globalInit.emplace_back(slot, Value());
                }
            }
        }
        fn_ = nullptr;
        block(prog_.main);
        for (auto& f : prog_.functions) resolveFunction(*f);
        for (auto& c : prog_.classes) {
            cls_ = c.get();
            for (auto& m : c->methods) resolveFunction(*m);
            cls_ = nullptr;
        }
        if (!main_) prog_.nGlobals = static_cast<int>(prog_.globalNames.size());
    }

    // An Eval expression.
    void runExpr(Expr* e) { expr(e); }

private:
    Program& prog_;
    Program* main_ = nullptr;  // set for a fragment
    GlobalScope& g_;
    bool optionExplicit_;
    const Function* outerFn_ = nullptr;
    const ClassDef* outerCls_ = nullptr;
    std::unordered_map<std::string, Value> localFragmentConsts_;
    Function* fn_ = nullptr;
    ClassDef* cls_ = nullptr;
    std::unordered_map<std::string, int> locals_;
    std::unordered_map<std::string, Value> lconsts_;
    std::unordered_map<std::string, int> dynLocal_;

    bool fragmentIsLocal() const { return main_ && outerFn_; }
    Program& mainProgram() { return main_ ? *main_ : prog_; }
    bool declaredGlobal(const std::string& n) {
        auto it = g_.globals.find(n);
        return it != g_.globals.end() && mainProgram().globalDeclared[it->second];
    }

    void buildMembers(ClassDef& c) {
        auto memberFor = [&](const std::string& name, const std::string& display, bool isPublic) -> ClassDef::Member& {
            int i = c.findMember(name);
            if (i < 0) {
                ClassDef::Member m;
                m.name = name;
                m.display = display;
                m.isPublic = isPublic;
                c.members.push_back(m);
                i = static_cast<int>(c.members.size()) - 1;
            }
            return c.members[i];
        };
        for (size_t i = 0; i < c.fields.size(); ++i) {
            const auto& f = c.fields[i];
            if (c.findMember(f.name) >= 0) redefined(f.display, f.line, f.col);
            memberFor(f.name, f.display, f.isPublic).field = static_cast<int>(i);
        }
        for (auto& m : c.methods) {
            Function* f = m.get();
            int existing = c.findMember(f->name);
            ClassDef::Member& mem = memberFor(f->name, f->display, f->isPublic);
            bool clash = mem.field >= 0;
            switch (f->kind) {
            case ProcKind::Sub: case ProcKind::Function:
                clash = clash || existing >= 0;
                mem.get = f;
                break;
            case ProcKind::PropertyGet: clash = clash || mem.get; mem.get = f; break;
            case ProcKind::PropertyLet: clash = clash || mem.let; mem.let = f; break;
            case ProcKind::PropertySet: clash = clash || mem.set; mem.set = f; break;
            }
            if (clash) redefined(f->display, f->line, f->col);
            if (f->isDefault) {
                int idx = c.findMember(f->name);
                if (c.defaultMember >= 0 && c.defaultMember != idx) redefined(f->display, f->line, f->col);
                c.defaultMember = idx;
            }
            if (f->name == "class_initialize" && f->kind == ProcKind::Sub && f->params.empty()) c.initialize = f;
            if (f->name == "class_terminate" && f->kind == ProcKind::Sub && f->params.empty()) c.terminate = f;
        }
    }

    int addGlobal(const std::string& name, bool declared) {
        int slot = static_cast<int>(prog_.globalNames.size());
        prog_.globalNames.push_back(name);
        prog_.globalDeclared.push_back(declared ? 1 : 0);
        g_.globals[name] = slot;
        return slot;
    }
    int addExtraGlobal(const std::string& name) {
        int slot = static_cast<int>(g_.xglobals.size());
        g_.xglobals[name] = slot;
        return slot;
    }

    // Declarations of the main code (or of a fragment's main code).
    void declareMainName(const Expr* var, bool isDim) {
        const std::string& n = var->name;
        if (g_.funcs.count(n) || g_.classes.count(n) || g_.consts.count(n)) redefined(var->display, var->line, var->col);
        if (!main_) {
            if (g_.globals.count(n)) {
                if (isDim) redefined(var->display, var->line, var->col);
                return;
            }
            addGlobal(n, true);
            return;
        }
        // A fragment reuses the run's variables of that name; new ones join the scope it runs in.
        if (fragmentIsLocal()) return;  // bound by name when used
        if (g_.globals.count(n) || g_.xglobals.count(n)) return;
        addExtraGlobal(n);
    }

    void declareProcName(const Expr* var, bool isDim) {
        const std::string& n = var->name;
        bool clash = g_.funcs.count(n) || lconsts_.count(n) || n == fn_->name;
        if (clash) redefined(var->display, var->line, var->col);
        if (!isDim) {
            // ReDim inside a procedure resizes a field or global of that name if there is one.
            bool outer = (cls_ && cls_->findMember(n) >= 0) || declaredGlobal(n) || g_.xglobals.count(n);
            if (outer && !locals_.count(n)) return;
        }
        auto it = locals_.find(n);
        if (it != locals_.end()) {
            if (isDim) redefined(var->display, var->line, var->col);
            return;
        }
        locals_[n] = fn_->nSlots++;
    }

    // Dim and ReDim anywhere in a block declare the name for the whole scope.
    template <class F>
    void declareIn(const Block& b, F&& declare) {
        for (const auto& sp : b) {
            const Stmt* s = sp.get();
            switch (s->kind) {
            case SK::Dim:
                for (const auto& it : static_cast<const DimStmt*>(s)->items) declare(it.var.get(), true);
                break;
            case SK::ReDim:
                for (const auto& it : static_cast<const ReDimStmt*>(s)->items) declare(it.var.get(), false);
                break;
            case SK::If: {
                auto* x = static_cast<const IfStmt*>(s);
                for (const auto& blk : x->blocks) declareIn(blk, declare);
                declareIn(x->elseBlock, declare);
                break;
            }
            case SK::Select: {
                auto* x = static_cast<const SelectStmt*>(s);
                for (const auto& c : x->cases) declareIn(c.body, declare);
                declareIn(x->elseBlock, declare);
                break;
            }
            case SK::For: declareIn(static_cast<const ForStmt*>(s)->body, declare); break;
            case SK::ForEach: declareIn(static_cast<const ForEachStmt*>(s)->body, declare); break;
            case SK::Do: declareIn(static_cast<const DoStmt*>(s)->body, declare); break;
            case SK::With: declareIn(static_cast<const WithStmt*>(s)->body, declare); break;
            default: break;
            }
        }
    }
    void declareMain(const Block& b) {
        declareIn(b, [this](const Expr* v, bool isDim) { declareMainName(v, isDim); });
    }

    void resolveFunction(Function& f) {
        fn_ = &f;
        locals_.clear();
        lconsts_.clear();
        dynLocal_.clear();
        f.nSlots = 1;  // slot 0: the return value
        for (const auto& p : f.params) {
            if (p.name == f.name) redefined(p.display, f.line, f.col);
            locals_[p.name] = f.nSlots++;
        }
        for (const auto& c : f.consts) {
            if (locals_.count(c.name) || lconsts_.count(c.name)) redefined(c.display, c.line, c.col);
            lconsts_[c.name] = c.value;
        }
        declareIn(f.body, [this](const Expr* v, bool isDim) { declareProcName(v, isDim); });
        block(f.body);
        f.slotNames = locals_;
        for (const auto& [n, slot] : dynLocal_) f.slotNames.emplace(n, slot);
        if (!f.isSub) f.slotNames.emplace(f.name, 0);
        fn_ = nullptr;
    }

    void makeLiteral(Expr* e, const Value& v) {
        e->kind = EK::Literal;
        e->lit = v;
        e->hard = true;
    }

    bool bindMember(Expr* e, const ClassDef* cls) {
        if (!cls) return false;
        int m = cls->findMember(e->name);
        if (m < 0) return false;
        const ClassDef::Member& mem = cls->members[m];
        e->cls = cls;
        if (mem.field >= 0) { e->bind = NB::Field; e->slot = mem.field; }
        else { e->bind = NB::Method; e->slot = m; }
        return true;
    }

    // Globals, constants, procedures and built-ins, in that order.
    bool bindShared(Expr* e) {
        const std::string& n = e->name;
        Value cv;
        if (declaredGlobal(n)) { e->bind = NB::Global; e->gslot = g_.globals.at(n); return true; }
        auto xi = g_.xglobals.find(n);
        if (xi != g_.xglobals.end()) { e->bind = NB::XGlobal; e->gslot = xi->second; return true; }
        auto gc = g_.consts.find(n);
        if (gc != g_.consts.end()) { bindConst(e, gc->second); return true; }
        auto fi = g_.funcs.find(n);
        if (fi != g_.funcs.end()) { e->bind = NB::Function; e->fn = fi->second; return true; }
        if (findConstant(n, cv)) { bindConst(e, cv); return true; }
        if (const Builtin* b = findBuiltin(n)) { e->bind = NB::Builtin; e->bi = b; return true; }
        return false;
    }

    void bindName(Expr* e) {
        const std::string& n = e->name;
        if (fn_) {
            auto it = locals_.find(n);
            if (it != locals_.end()) { e->bind = NB::Local; e->slot = it->second; return; }
            auto ci = lconsts_.find(n);
            if (ci != lconsts_.end()) { bindConst(e, ci->second); return; }
            if (n == fn_->name && !fn_->isSub && !e->hasArgs) { e->bind = NB::Local; e->slot = 0; return; }
            if (bindMember(e, cls_)) return;
            if (bindShared(e)) return;
            if (optionExplicit_) { e->bind = NB::Undeclared; return; }
            // A global that the main code creates by use, else a local of the procedure's own.
            int local;
            auto di = dynLocal_.find(n);
            if (di != dynLocal_.end()) local = di->second;
            else local = dynLocal_[n] = fn_->nSlots++;
            auto gi = g_.globals.find(n);
            if (gi != g_.globals.end()) {
                e->bind = NB::Dynamic;
                e->gslot = gi->second;
                e->slot = local;
            } else {
                e->bind = NB::Local;
                e->slot = local;
            }
            return;
        }
        if (fragmentIsLocal()) {
            // Code of Execute or Eval inside a procedure: the procedure's names come first.
            auto si = outerFn_->slotNames.find(n);
            if (si != outerFn_->slotNames.end()) { e->bind = NB::Local; e->slot = si->second; return; }
            auto ci = localFragmentConsts_.find(n);
            if (ci != localFragmentConsts_.end()) { bindConst(e, ci->second); return; }
            for (const auto& c : outerFn_->consts)
                if (c.name == n) { bindConst(e, c.value); return; }
            if (bindMember(e, outerCls_)) return;
            if (bindShared(e)) return;
            auto gi = g_.globals.find(n);
            if (gi != g_.globals.end()) { e->bind = NB::GlobalImplicit; e->gslot = gi->second; return; }
            if (optionExplicit_) { e->bind = NB::Undeclared; return; }
            e->bind = NB::Extra;
            return;
        }
        // The global level.
        auto gi = g_.globals.find(n);
        if (gi != g_.globals.end()) {
            e->bind = mainProgram().globalDeclared[gi->second] ? NB::Global : NB::GlobalImplicit;
            e->gslot = gi->second;
            return;
        }
        if (bindShared(e)) return;
        if (optionExplicit_) { e->bind = NB::Undeclared; return; }
        if (main_) {
            e->bind = NB::XGlobal;
            e->gslot = addExtraGlobal(n);
            return;
        }
        e->bind = NB::GlobalImplicit;
        e->gslot = addGlobal(n, false);
    }

    void bindConst(Expr* e, const Value& v) {
        if (e->hasArgs) throw CompileError{CErr::SyntaxError, "Syntax error", e->line, e->col};
        std::string display = e->display;
        makeLiteral(e, v);
        e->display = display;
        e->bind = NB::Unresolved;
    }

    void expr(Expr* e) {
        if (!e) return;
        switch (e->kind) {
        case EK::Name:
            for (auto& a : e->args) expr(a.get());
            bindName(e);
            break;
        case EK::Member: case EK::Index:
            expr(e->a.get());
            for (auto& a : e->args) expr(a.get());
            break;
        case EK::Unary: expr(e->a.get()); break;
        case EK::Binary: expr(e->a.get()); expr(e->b.get()); break;
        case EK::New: {
            auto it = g_.classes.find(e->name);
            e->cls = it == g_.classes.end() ? nullptr : it->second;
            break;
        }
        default: break;
        }
    }

    // A name that receives a value must be a variable.
    void target(Expr* e) {
        expr(e);
        if (e->kind == EK::Literal)
            throw CompileError{Err::IllegalAssignment, "Illegal assignment: '" + e->display + "'", e->line, e->col};
        if (e->kind == EK::Name && (e->bind == NB::Builtin || (e->bind == NB::Function && !e->hasArgs)))
            throw CompileError{Err::IllegalAssignment, "Illegal assignment: '" + e->display + "'", e->line, e->col};
        if (e->kind == EK::New || e->kind == EK::Me || e->kind == EK::Binary || e->kind == EK::Unary)
            throw CompileError{Err::IllegalAssignment, "Illegal assignment", e->line, e->col};
    }

    void block(Block& b) {
        for (auto& sp : b) stmt(sp.get());
    }

    void stmt(Stmt* s) {
        switch (s->kind) {
        case SK::Assign: {
            auto* x = static_cast<AssignStmt*>(s);
            expr(x->value.get());
            target(x->target.get());
            break;
        }
        case SK::Call: expr(static_cast<CallStmt*>(s)->call.get()); break;
        case SK::If: {
            auto* x = static_cast<IfStmt*>(s);
            for (auto& c : x->conds) expr(c.get());
            for (auto& blk : x->blocks) block(blk);
            block(x->elseBlock);
            break;
        }
        case SK::Select: {
            auto* x = static_cast<SelectStmt*>(s);
            expr(x->test.get());
            for (auto& c : x->cases) {
                for (auto& v : c.values) expr(v.get());
                block(c.body);
            }
            block(x->elseBlock);
            break;
        }
        case SK::For: {
            auto* x = static_cast<ForStmt*>(s);
            target(x->var.get());
            expr(x->from.get());
            expr(x->to.get());
            expr(x->step.get());
            block(x->body);
            break;
        }
        case SK::ForEach: {
            auto* x = static_cast<ForEachStmt*>(s);
            target(x->var.get());
            expr(x->coll.get());
            block(x->body);
            break;
        }
        case SK::Do: {
            auto* x = static_cast<DoStmt*>(s);
            expr(x->cond.get());
            block(x->body);
            break;
        }
        case SK::Dim:
            for (auto& it : static_cast<DimStmt*>(s)->items) target(it.var.get());
            break;
        case SK::ReDim:
            for (auto& it : static_cast<ReDimStmt*>(s)->items) {
                target(it.var.get());
                for (auto& bnd : it.bounds) expr(bnd.get());
            }
            break;
        case SK::Erase: target(static_cast<EraseStmt*>(s)->var.get()); break;
        case SK::With: {
            auto* x = static_cast<WithStmt*>(s);
            expr(x->obj.get());
            block(x->body);
            break;
        }
        default: break;
        }
    }
};

}  // namespace

void resolveProgram(Program& prog) {
    Resolver r(prog);
    r.run();
}

void resolveFragment(Program& fragment, Program& main, const Function* fn, const ClassDef* cls) {
    Resolver r(fragment, main, fn, cls);
    r.run();
}

void resolveExpression(Expr* e, Program& main, const Function* fn, const ClassDef* cls) {
    Program empty;
    Resolver r(empty, main, fn, cls);
    r.runExpr(e);
}

}  // namespace qvs
