// Variant values of the script language: a small tagged value with intrusive reference
// counting for strings, arrays and objects, plus the conversions and operators that
// follow the language's typing rules.
#pragma once

#include "errors.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qvs {

// Subtype codes are the ones VarType reports.
enum class VT : uint8_t {
    Empty = 0, Null = 1, Integer = 2, Long = 3, Single = 4, Double = 5, Currency = 6,
    Date = 7, String = 8, Object = 9, Error = 10, Boolean = 11, Byte = 17, Array = 0x80
};

// Reference counts are not atomic: one run owns its values and never shares them
// across threads. A count never goes below zero: a release without its retain would free
// a value that someone still holds (checked in Debug and fuzz builds).
struct RcBase {
    uint32_t rc = 0;
    virtual ~RcBase() = default;
    // Last words before deletion; false when the object was kept alive by them.
    virtual bool finalize() { return true; }
};
void destroyRc(RcBase* p);  // deletes iteratively, so deeply nested arrays cannot overflow the stack
inline void retain(RcBase* p) { if (p) ++p->rc; }
inline void release(RcBase* p) {
    if (!p) return;
    assert(p->rc > 0 && "released more often than retained");
    if (--p->rc == 0) destroyRc(p);
}

template <class T>
class Ref {
public:
    Ref() = default;
    explicit Ref(T* p) : p_(p) { retain(p_); }
    Ref(const Ref& o) : p_(o.p_) { retain(p_); }
    Ref(Ref&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    ~Ref() { release(p_); }
    Ref& operator=(Ref o) noexcept { std::swap(p_, o.p_); return *this; }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
private:
    T* p_ = nullptr;
};

// The memory one run may hold (texts, arrays, objects, file contents) and the work it did
// since the clock was last read. A run installs one for its thread; allocations charge it,
// fail with "Out of memory" past the limit, and let the run read its clock after every few
// megabytes, so that a long built-in cannot outlast the time bound.
struct RunBudget {
    size_t limit = 0;   // bytes; 0: unbounded
    size_t used = 0;
    size_t work = 0;    // bytes allocated since the last poll
    void (*poll)(void*) = nullptr;  // may throw to end the run
    void* pollContext = nullptr;
};
extern thread_local constinit RunBudget* tRunBudget;
void chargeSlow(size_t bytes);
inline void charge(size_t bytes) { if (tRunBudget) chargeSlow(bytes); }
inline void credit(size_t bytes) {
    if (RunBudget* b = tRunBudget) b->used -= bytes < b->used ? bytes : b->used;
}

// Installs a budget for the current thread while it lives.
class BudgetScope {
public:
    explicit BudgetScope(RunBudget& b) : saved_(tRunBudget) { tRunBudget = &b; }
    ~BudgetScope() { tRunBudget = saved_; }
    BudgetScope(const BudgetScope&) = delete;
    BudgetScope& operator=(const BudgetScope&) = delete;
private:
    RunBudget* saved_;
};

// Allocator that charges the run's budget.
template <class T>
struct BudgetAlloc {
    using value_type = T;
    BudgetAlloc() = default;
    template <class U> BudgetAlloc(const BudgetAlloc<U>&) {}
    T* allocate(size_t n) {
        charge(n * sizeof(T));
        try {
            return std::allocator<T>().allocate(n);
        } catch (...) {
            credit(n * sizeof(T));
            throw;
        }
    }
    void deallocate(T* p, size_t n) {
        credit(n * sizeof(T));
        std::allocator<T>().deallocate(p, n);
    }
    template <class U> bool operator==(const BudgetAlloc<U>&) const { return true; }
};

struct StrObj : RcBase {
    std::string s;
    size_t charged;
    explicit StrObj(std::string v) : s(std::move(v)), charged(sizeof(StrObj) + (s.capacity() > 15 ? s.capacity() + 1 : 0)) {
        charge(charged);
    }
    ~StrObj() override { credit(charged); }
};

class Object;
struct ArrayObj;

class Value {
public:
    Value() : t_(VT::Empty), i_(0) {}
    Value(const Value& o) : t_(o.t_), cy_(o.cy_), p_(o.p_) { retain(p_); }
    Value(Value&& o) noexcept : t_(o.t_), cy_(o.cy_), p_(o.p_) { o.p_ = nullptr; o.t_ = VT::Empty; }
    ~Value() { release(p_); }
    Value& operator=(const Value& o) {
        if (this != &o) { retain(o.p_); release(p_); t_ = o.t_; cy_ = o.cy_; p_ = o.p_; }
        return *this;
    }
    Value& operator=(Value&& o) noexcept {
        if (this != &o) { RcBase* old = p_; t_ = o.t_; cy_ = o.cy_; p_ = o.p_; o.p_ = nullptr; o.t_ = VT::Empty; release(old); }
        return *this;
    }

    static Value null() { Value v; v.t_ = VT::Null; return v; }
    static Value boolean(bool b) { Value v; v.t_ = VT::Boolean; v.i_ = b ? -1 : 0; return v; }
    static Value integer(int32_t i) { Value v; v.t_ = VT::Integer; v.i_ = i; return v; }  // caller keeps the 16-bit range
    static Value lng(int32_t i) { Value v; v.t_ = VT::Long; v.i_ = i; return v; }
    static Value byte(int32_t i) { Value v; v.t_ = VT::Byte; v.i_ = i; return v; }
    static Value dbl(double d) { Value v; v.t_ = VT::Double; v.d_ = d; return v; }
    static Value single(double d) { Value v; v.t_ = VT::Single; v.d_ = static_cast<float>(d); return v; }
    static Value date(double d) { Value v; v.t_ = VT::Date; v.d_ = d; return v; }
    static Value currency(int64_t scaled) { Value v; v.t_ = VT::Currency; v.cy_ = scaled; return v; }
    static Value str(std::string s) { Value v; v.t_ = VT::String; v.p_ = new StrObj(std::move(s)); retain(v.p_); return v; }
    static Value object(Object* o);  // nullptr is Nothing
    static Value nothing() { return object(nullptr); }
    static Value array(ArrayObj* a);
    static Value missing() { Value v; v.t_ = VT::Error; v.i_ = static_cast<int32_t>(0x80020004); return v; }
    // Smallest of Integer / Long / Double that holds n, as a literal or a widened result takes it.
    static Value fromInt64(int64_t n);

    VT type() const { return t_; }
    bool isEmpty() const { return t_ == VT::Empty; }
    bool isNull() const { return t_ == VT::Null; }
    bool isString() const { return t_ == VT::String; }
    bool isObject() const { return t_ == VT::Object; }
    bool isArray() const { return t_ == VT::Array; }
    bool isMissing() const { return t_ == VT::Error && i_ == static_cast<int32_t>(0x80020004); }
    bool isNumericType() const {
        switch (t_) {
        case VT::Integer: case VT::Long: case VT::Single: case VT::Double: case VT::Currency:
        case VT::Byte: case VT::Boolean: case VT::Date: case VT::Empty: return true;
        default: return false;
        }
    }

    int32_t i() const { return i_; }
    double d() const { return d_; }
    int64_t cy() const { return cy_; }
    bool b() const { return i_ != 0; }
    const std::string& s() const { return static_cast<StrObj*>(p_)->s; }
    Object* obj() const;        // nullptr for Nothing
    ArrayObj* arr() const;
    ArrayObj* arrMut();         // copy-on-write: detaches a shared array first

private:
    VT t_;
    union { int32_t i_; double d_; int64_t cy_; };
    RcBase* p_ = nullptr;
};

struct ArrayObj : RcBase {
    std::vector<int32_t> dims;  // element counts per dimension; lower bounds are always 0
    std::vector<Value, BudgetAlloc<Value>> data;  // first index varies fastest, so Preserve can grow the last dimension
    bool fixed = false;         // declared with bounds by Dim: cannot be ReDim'd
    size_t count() const { return data.size(); }
};

// Thrown for every catchable runtime error; On Error Resume Next stops it.
struct ScriptError {
    int number = 0;
    std::string description;
    std::string name;    // the offending name, shown after the description in host messages
    std::string source;
    std::string helpFile;
    int32_t helpContext = 0;
    int line = 0;
    int col = 0;
    bool located = false;
};

[[noreturn]] void raise(Err number, std::string name = {});
std::string errorText(int number);  // the standard description of a runtime error number
inline std::string errorText(Err number) { return errorText(static_cast<int>(number)); }

// Conversions, with the language's rules and errors.
namespace conv {
bool parseNumber(std::string_view s, double& out);  // numeric text as VarR8FromStr reads it (en-US)
double toDouble(const Value& v);                    // Empty 0, Null error 94, text parsed or error 13
int32_t toLong(const Value& v);                     // banker's rounding, Overflow when out of range
int32_t toInteger(const Value& v);
bool toBool(const Value& v);
int64_t toCurrency(const Value& v);
double toDate(const Value& v);
std::string toStr(const Value& v);                  // CStr; Null is error 94
std::string toDisplay(const Value& v);              // Echo: like CStr, Boolean -1/0, Null "null"
Value toNumeric(const Value& v);                    // number subtype for arithmetic (text to Double)
std::string formatDouble(double d, int digits = 15);
std::string formatCurrency(int64_t cy);
double roundHalfEven(double d);
bool isNumericText(std::string_view s);
}  // namespace conv

// Operators.
Value opAdd(const Value& a, const Value& b);
Value opSub(const Value& a, const Value& b);
Value opMul(const Value& a, const Value& b);
Value opDiv(const Value& a, const Value& b);
Value opIntDiv(const Value& a, const Value& b);
Value opMod(const Value& a, const Value& b);
Value opPow(const Value& a, const Value& b);
Value opNeg(const Value& a);
Value opConcat(const Value& a, const Value& b);
Value opNot(const Value& a);
Value opAnd(const Value& a, const Value& b);
Value opOr(const Value& a, const Value& b);
Value opXor(const Value& a, const Value& b);
Value opEqv(const Value& a, const Value& b);
Value opImp(const Value& a, const Value& b);

enum class CmpOp : uint8_t { Eq, Ne, Lt, Gt, Le, Ge };
// Comparison with the hard-typing rule: a literal operand converts the other side to its kind.
Value opCompare(CmpOp op, const Value& a, const Value& b, bool aHard, bool bHard);
// -1, 0, 1, or 2 for Null; used by comparisons and Select Case.
int compareValues(const Value& a, const Value& b, bool aHard, bool bHard, bool textCompare = false);
int compareText(std::string_view a, std::string_view b, bool textCompare);

std::string typeName(const Value& v);
int varType(const Value& v);

}  // namespace qvs
