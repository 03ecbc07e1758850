// Built-in array functions: Array, LBound, UBound, Split, Join, Filter.
#include "builtins_impl.h"

namespace qvs::bi {

// Every argument becomes one element, in call order. The count is passed to checkElements before
// anything is copied. A left-out argument, as in Array(1,,3), raises ArgumentNotOptional rather
// than storing a missing value.
Value fArray(Interp& in, A a, int n) {
    in.checkElements(static_cast<uint64_t>(n));
    std::vector<Value> items(a, a + n);
    for (auto& v : items)
        if (v.isMissing()) raise(Err::ArgumentNotOptional);
    return makeArray(std::move(items));
}
// The lower bound is always 0, and the upper bound is the element count of the chosen dimension
// minus one. The dimension defaults to 1 and must lie in 1..dims.size(). For dims {3,5}, UBound(a,
// 2) gives 4, while UBound(a, 3) raises SubscriptOutOfRange.
Value bound(A a, int n, bool upperBound) {
    if (!a[0].isArray()) raise(Err::TypeMismatch);
    const ArrayObj* arr = a[0].arr();
    int32_t d = has(a, n, 1) ? conv::toLong(a[1]) : 1;
    if (d < 1 || static_cast<size_t>(d) > arr->dims.size()) raise(Err::SubscriptOutOfRange);
    return Value::lng(upperBound ? arr->dims[d - 1] - 1 : 0);
}
Value fLBound(Interp&, A a, int n) { return bound(a, n, false); }
Value fUBound(Interp&, A a, int n) { return bound(a, n, true); }

// Builds a one-dimensional array whose single dims entry is the item count. The items are moved
// into data, not copied.
Value makeArray(std::vector<Value> items) {
    auto* arr = new ArrayObj;
    Value v = Value::array(arr);
    arr->dims.push_back(static_cast<int32_t>(items.size()));
    arr->data.assign(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    return v;
}

// A Null text or Null option raises InvalidUseOfNull. The delimiter defaults to a space, and the
// limit to -1, meaning no limit. Empty text or a limit of 0 gives an empty array. An empty
// delimiter gives the whole text as one element.
Value fSplit(Interp& in, A a, int n) {
    if (a[0].isNull()) raise(Err::InvalidUseOfNull);
    std::string s = text(a[0]);
    std::string delim = has(a, n, 1) ? text(a[1]) : " ";
    for (int i = 1; i < n; ++i)
        if (a[i].isNull()) raise(Err::InvalidUseOfNull);
    int32_t limit = has(a, n, 2) ? conv::toLong(a[2]) : -1;
    if (has(a, n, 3) && conv::toLong(a[3]) == 2) raise(Err::InvalidProcedureCall);  // no database to compare with
    bool tc = compareMode(a, n, 3);
    if (limit < -1) raise(Err::InvalidProcedureCall);
    std::vector<Value> parts;
    if (s.empty() || limit == 0) return makeArray(std::move(parts));
    if (delim.empty()) {
        parts.push_back(Value::str(s));
        return makeArray(std::move(parts));
    }
    size_t pos = 0;
    for (;;) {
        // The loop stops after limit-1 pieces so that the last piece keeps the rest. For
        // Split("a,b,c", ",", 2), the loop pushes "a" and then breaks, and the tail adds "b,c".
        if (limit > 0 && static_cast<int32_t>(parts.size()) == limit - 1) break;
        size_t f = findText(in, s, delim, pos, tc);
        if (f == std::string::npos) break;
        parts.push_back(Value::str(s.substr(pos, f - pos)));
        // The element count is checked after each piece, so a text with very many delimiters is
        // stopped while it is being split.
        in.checkElements(parts.size());
        pos = f + delim.size();
    }
    // The tail is always appended, even when it is empty, so "a," splits into {"a", ""}.
    parts.push_back(Value::str(s.substr(pos)));
    return makeArray(std::move(parts));
}

// The checks run in a fixed order. Null comes first. An object raises NoSuchMember if it is set
// and ObjectNotSet if it is Nothing. Any other non-array is a type mismatch. Only then is the
// dimension count tested, using the caller's error: Join passes TypeMismatch, and Filter keeps
// InvalidProcedureCall.
const ArrayObj* oneDim(const Value& v, Err multiDimError = Err::InvalidProcedureCall) {
    if (v.isNull()) raise(Err::InvalidUseOfNull);
    if (v.isObject()) raise(v.obj() ? Err::NoSuchMember : Err::ObjectNotSet);
    if (!v.isArray()) raise(Err::TypeMismatch);
    const ArrayObj* arr = v.arr();
    if (arr->dims.size() != 1) raise(multiDimError);
    return arr;
}

// The delimiter, a space by default, goes before every element except the first, so an empty array
// joins to "". A Null or nested-array element raises TypeMismatch, and an object element is read
// through deref. The length is checked after each element.
Value fJoin(Interp& in, A a, int n) {
    const ArrayObj* arr = oneDim(a[0], Err::TypeMismatch);
    if (has(a, n, 1) && a[1].isNull()) raise(Err::InvalidUseOfNull);
    std::string delim = has(a, n, 1) ? text(a[1]) : " ";
    std::string out;
    for (size_t i = 0; i < arr->data.size(); ++i) {
        if (i) out += delim;
        const Value& e = arr->data[i];
        if (e.isNull() || e.isArray()) raise(Err::TypeMismatch);
        out += text(e.isObject() ? in.deref(e) : e);
        in.checkLength(out.size());
    }
    return Value::str(std::move(out));
}

// Each element's text is searched for the match text from its start. The element is kept when
// "found" equals the include flag, which defaults to true, so passing False keeps the elements
// that do not contain it. Kept elements are stored as strings even if they were numbers.
Value fFilter(Interp& in, A a, int n) {
    const ArrayObj* arr = oneDim(a[0]);
    if (a[1].isNull()) raise(Err::InvalidUseOfNull);
    std::string what = text(a[1]);
    bool include = has(a, n, 2) ? conv::toBool(a[2]) : true;
    bool tc = compareMode(a, n, 3);
    std::vector<Value> out;
    for (const auto& e : arr->data) {
        if (e.isNull()) raise(Err::InvalidUseOfNull);
        std::string s = text(e);
        bool found = findText(in, s, what, 0, tc) != std::string::npos;
        if (found == include) out.push_back(Value::str(s));
    }
    return makeArray(std::move(out));
}

}  // namespace qvs::bi
