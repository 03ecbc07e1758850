// Built-in functions and constants of the language: the table the resolver looks names up
// in, the constants, and the functions of no family (objects, host, Eval and Execute). The
// functions themselves live by family in builtins_text, _math, _convert, _date and _array.
#include "builtins_impl.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace qvs {

namespace bi {

bool compareMode(A a, int n, int i) {
    if (!has(a, n, i)) return false;
    int32_t m = conv::toLong(a[i]);
    if (m < 0 || m > 2) raise(Err::InvalidProcedureCall);
    return m == 1;
}

std::string text(const Value& v) {
    if (v.isArray()) raise(Err::TypeMismatch);
    return conv::toStr(v);
}

int32_t nonNegLong(const Value& v) {
    if (v.isNull()) raise(Err::InvalidUseOfNull);
    int32_t n = conv::toLong(v);
    if (n < 0) raise(Err::InvalidProcedureCall);
    return n;
}

size_t findText(Interp& in, const std::string& hay, const std::string& needle, size_t from, bool textCmp) {
    size_t n = needle.size();
    if (n == 0) return from <= hay.size() ? from : std::string::npos;
    if (n > hay.size()) return std::string::npos;
    size_t last = hay.size() - n;
    unsigned counter = 0;
    for (size_t i = from; i <= last; ++i) {
        if ((++counter & 0xFFFF) == 0) in.poll();
        if (textCmp) {
            if (compareText(std::string_view(hay).substr(i, n), needle, true) == 0) return i;
        } else if (hay[i] == needle[0] && std::memcmp(hay.data() + i, needle.data(), n) == 0) {
            return i;
        }
    }
    return std::string::npos;
}

Value fCreateObject(Interp& in, A a, int) { return in.createObject(text(a[0])); }
Value fGetObject(Interp&, A a, int n) { raise(Err::CannotCreateObject, n > 1 ? text(a[1]) : std::string()); }
Value fScriptEngine(Interp&, A, int) { return Value::str("VBScript"); }
Value fEngineMajor(Interp&, A, int) { return Value::lng(5); }
Value fEngineMinor(Interp&, A, int) { return Value::lng(8); }
Value fEngineBuild(Interp&, A, int) { return Value::lng(16384); }
Value fRGB(Interp&, A a, int) {
    int32_t r = conv::toLong(a[0]), g = conv::toLong(a[1]), b = conv::toLong(a[2]);
    auto clamp = [](int32_t v) { if (v < 0) raise(Err::InvalidProcedureCall); return std::min(v, 255); };
    return Value::lng(clamp(r) + clamp(g) * 256 + clamp(b) * 65536);
}
// No window can open here: a message box writes its text to the output and answers OK.
Value fMsgBox(Interp& in, A a, int) {
    Value v = a[0];
    in.host().write(conv::toDisplay(v) + "\n");
    return Value::integer(1);
}
Value fInputBox(Interp&, A, int) { return Value::str(""); }
Value fEval(Interp& in, A a, int) { return in.evalText(text(a[0])); }
// The locale is fixed to US English (1033): numbers, dates and names are written that way.
Value fGetLocale(Interp&, A, int) { return Value::lng(1033); }
Value fSetLocale(Interp&, A, int) { return Value::lng(1033); }
Value fGetRef(Interp& in, A a, int) { return in.functionRef(lower(text(a[0]))); }
Value fExecute(Interp& in, A a, int) { in.executeText(text(a[0]), false); return {}; }
Value fExecuteGlobal(Interp& in, A a, int) { in.executeText(text(a[0]), true); return {}; }

}  // namespace bi

namespace {

using namespace bi;

const Builtin kBuiltins[] = {
    {"abs", 1, 1, fAbs}, {"array", 0, -1, fArray}, {"asc", 1, 1, fAsc}, {"ascb", 1, 1, fAscB},
    {"ascw", 1, 1, fAscW}, {"atn", 1, 1, fAtn}, {"cbool", 1, 1, fCBool, false, Builtin::Conversion}, {"cbyte", 1, 1, fCByte, false, Builtin::Conversion},
    {"ccur", 1, 1, fCCur, false, Builtin::Conversion}, {"cdate", 1, 1, fCDate, false, Builtin::Conversion}, {"cdbl", 1, 1, fCDbl, false, Builtin::Conversion}, {"chr", 1, 1, fChr},
    {"chrb", 1, 1, fChrB}, {"chrw", 1, 1, fChrW}, {"cint", 1, 1, fCInt, false, Builtin::Conversion}, {"clng", 1, 1, fCLng, false, Builtin::Conversion},
    {"cos", 1, 1, fCos}, {"createobject", 1, 2, fCreateObject}, {"csng", 1, 1, fCSng, false, Builtin::Conversion},
    {"cstr", 1, 1, fCStr}, {"date", 0, 0, fDate}, {"dateadd", 3, 3, fDateAdd},
    {"datediff", 3, 5, fDateDiff}, {"datepart", 2, 4, fDatePart}, {"dateserial", 3, 3, fDateSerial},
    {"datevalue", 1, 1, fDateValue}, {"day", 1, 1, datePart<2>}, {"escape", 1, 1, fEscape}, {"eval", 1, 1, fEval}, {"execute", 1, 1, fExecute}, {"executeglobal", 1, 1, fExecuteGlobal},
    {"exp", 1, 1, fExp},
    {"filter", 2, 4, fFilter}, {"fix", 1, 1, fFix}, {"formatcurrency", 1, 5, fFormatCurrency},
    {"formatdatetime", 1, 2, fFormatDateTime}, {"formatnumber", 1, 5, fFormatNumber},
    {"formatpercent", 1, 5, fFormatPercent}, {"getlocale", 0, 0, fGetLocale}, {"getobject", 0, 2, fGetObject}, {"getref", 1, 1, fGetRef}, {"hex", 1, 1, fHex},
    {"hour", 1, 1, datePart<3>}, {"inputbox", 1, 7, fInputBox}, {"instr", 2, 4, fInStr},
    {"instrb", 2, 4, fInStrB}, {"instrrev", 2, 4, fInStrRev}, {"int", 1, 1, fInt}, {"isarray", 1, 1, fIsArray, true},
    {"isdate", 1, 1, fIsDate, true}, {"isempty", 1, 1, fIsEmpty, true}, {"isnull", 1, 1, fIsNull, true},
    {"isnumeric", 1, 1, fIsNumeric, true}, {"isobject", 1, 1, fIsObject, true}, {"join", 1, 2, fJoin},
    {"lbound", 1, 2, fLBound}, {"lcase", 1, 1, fLCase}, {"left", 2, 2, fLeft}, {"leftb", 2, 2, fLeftB}, {"len", 1, 1, fLen}, {"lenb", 1, 1, fLenB},
    {"log", 1, 1, fLog}, {"ltrim", 1, 1, fLTrim}, {"mid", 2, 3, fMid}, {"midb", 2, 3, fMidB}, {"minute", 1, 1, datePart<4>},
    {"month", 1, 1, datePart<1>}, {"monthname", 1, 2, fMonthName}, {"msgbox", 1, 5, fMsgBox},
    {"now", 0, 0, fNow}, {"oct", 1, 1, fOct}, {"randomize", 0, 1, fRandomize, false, Builtin::SubOnly},
    {"replace", 3, 6, fReplace}, {"rgb", 3, 3, fRGB}, {"right", 2, 2, fRight}, {"rightb", 2, 2, fRightB}, {"rnd", 0, 1, fRnd},
    {"round", 1, 2, fRound}, {"rtrim", 1, 1, fRTrim}, {"scriptengine", 0, 0, fScriptEngine},
    {"scriptenginebuildversion", 0, 0, fEngineBuild}, {"scriptenginemajorversion", 0, 0, fEngineMajor},
    {"scriptengineminorversion", 0, 0, fEngineMinor}, {"second", 1, 1, datePart<5>}, {"setlocale", 0, 1, fSetLocale},
    {"sgn", 1, 1, fSgn}, {"sin", 1, 1, fSin}, {"space", 1, 1, fSpace}, {"split", 1, 4, fSplit},
    {"sqr", 1, 1, fSqr}, {"strcomp", 2, 3, fStrComp}, {"string", 2, 2, fString},
    {"strreverse", 1, 1, fStrReverse}, {"tan", 1, 1, fTan}, {"time", 0, 0, fTime},
    {"timer", 0, 0, fTimer}, {"timeserial", 3, 3, fTimeSerial}, {"timevalue", 1, 1, fTimeValue},
    {"trim", 1, 1, fTrim}, {"typename", 1, 1, fTypeName, true}, {"unescape", 1, 1, fUnescape}, {"ubound", 1, 2, fUBound},
    {"ucase", 1, 1, fUCase}, {"vartype", 1, 1, fVarType, true}, {"weekday", 1, 2, fWeekday},
    {"weekdayname", 1, 3, fWeekdayName}, {"year", 1, 1, datePart<0>},
};

struct ConstEntry { const char* name; Value (*make)(); };

}  // namespace

const Builtin* findBuiltin(std::string_view name) {
    static const std::unordered_map<std::string_view, const Builtin*> table = [] {
        std::unordered_map<std::string_view, const Builtin*> m;
        for (const auto& b : kBuiltins) m.emplace(b.name, &b);
        return m;
    }();
    auto it = table.find(name);
    return it == table.end() ? nullptr : it->second;
}

bool findConstant(std::string_view name, Value& out) {
    if (name.size() < 3 || name[0] != 'v' || name[1] != 'b') return false;
    struct Num { const char* n; int32_t v; bool isLong = false; };
    static const Num nums[] = {
        {"vbempty", 0}, {"vbnull", 1}, {"vbinteger", 2}, {"vblong", 3}, {"vbsingle", 4},
        {"vbdouble", 5}, {"vbcurrency", 6}, {"vbdate", 7}, {"vbstring", 8}, {"vbobject", 9},
        {"vberror", 10}, {"vbboolean", 11}, {"vbvariant", 12}, {"vbdataobject", 13},
        {"vbdecimal", 14}, {"vbbyte", 17}, {"vbarray", 8192}, {"vbbinarycompare", 0},
        {"vbtextcompare", 1}, {"vbdatabasecompare", 2}, {"vbusedefault", -2}, {"vbtrue", -1},
        {"vbfalse", 0}, {"vbsunday", 1}, {"vbmonday", 2}, {"vbtuesday", 3}, {"vbwednesday", 4},
        {"vbthursday", 5}, {"vbfriday", 6}, {"vbsaturday", 7}, {"vbusesystemdayofweek", 0},
        {"vbusesystem", 0}, {"vbfirstjan1", 1}, {"vbfirstfourdays", 2}, {"vbfirstfullweek", 3},
        {"vbgeneraldate", 0}, {"vblongdate", 1}, {"vbshortdate", 2}, {"vblongtime", 3},
        {"vbshorttime", 4}, {"vbobjecterror", static_cast<int32_t>(0x80040000), true}, {"vbokonly", 0},
        {"vbokcancel", 1}, {"vbabortretryignore", 2}, {"vbyesnocancel", 3}, {"vbyesno", 4},
        {"vbretrycancel", 5}, {"vbcritical", 16}, {"vbquestion", 32}, {"vbexclamation", 48},
        {"vbinformation", 64}, {"vbdefaultbutton1", 0}, {"vbdefaultbutton2", 256},
        {"vbdefaultbutton3", 512}, {"vbdefaultbutton4", 768}, {"vbapplicationmodal", 0},
        {"vbsystemmodal", 4096}, {"vbok", 1}, {"vbcancel", 2}, {"vbabort", 3}, {"vbretry", 4},
        {"vbignore", 5}, {"vbyes", 6}, {"vbno", 7}, {"vbblack", 0, true}, {"vbred", 0xFF, true},
        {"vbgreen", 0xFF00, true}, {"vbyellow", 0xFFFF, true}, {"vbblue", 0xFF0000, true},
        {"vbmagenta", 0xFF00FF, true}, {"vbcyan", 0xFFFF00, true}, {"vbwhite", 0xFFFFFF, true},
        {"vbmsgboxhelpbutton", 16384, true}, {"vbmsgboxsetforeground", 65536, true},
        {"vbmsgboxright", 524288, true}, {"vbmsgboxrtlreading", 1048576, true},
    };
    struct Str { const char* n; const char* v; size_t len; };
    static const Str strs[] = {
        {"vbcrlf", "\r\n", 2}, {"vbnewline", "\r\n", 2}, {"vbcr", "\r", 1}, {"vblf", "\n", 1},
        {"vbtab", "\t", 1}, {"vbnullstring", "", 0}, {"vbnullchar", "\0", 1}, {"vbformfeed", "\f", 1},
        {"vbverticaltab", "\v", 1}, {"vbback", "\b", 1},
    };
    // Index: >= 0 a number, < 0 a text (-1 - position).
    static const std::unordered_map<std::string_view, int> table = [] {
        std::unordered_map<std::string_view, int> m;
        for (size_t i = 0; i < sizeof nums / sizeof nums[0]; ++i) m.emplace(nums[i].n, static_cast<int>(i));
        for (size_t i = 0; i < sizeof strs / sizeof strs[0]; ++i) m.emplace(strs[i].n, -1 - static_cast<int>(i));
        return m;
    }();
    auto it = table.find(name);
    if (it == table.end()) return false;
    if (it->second < 0) {
        const Str& s = strs[-1 - it->second];
        out = Value::str(std::string(s.v, s.len));
        return true;
    }
    const Num& x = nums[it->second];
    if (x.v >= -32768 && x.v <= 32767 && !x.isLong) out = Value::integer(x.v);
    else out = Value::lng(x.v);
    return true;
}

}  // namespace qvs
