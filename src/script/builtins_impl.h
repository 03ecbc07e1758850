// Shared by the files of the built-in functions (builtins*.cpp): the argument helpers and
// the functions of every family, for the table in builtins.cpp. Not part of the library's
// interface.
#pragma once

#include "ascii.h"
#include "interp.h"

#include <string>
#include <vector>

namespace qvs::bi {

using A = Value*;  // the arguments; a left-out one is Value::missing()

inline bool has(A a, int n, int i) { return i < n && !a[i].isMissing(); }
inline std::string lower(std::string s) { return ascii::lower(std::move(s)); }
inline std::string upper(std::string s) { return ascii::upper(std::move(s)); }
inline Value numArg(const Value& v) { return conv::toNumeric(v); }
inline double dateArg(const Value& v) { return conv::toDate(v); }

// The compare argument at i (vbBinaryCompare, vbTextCompare); true for text comparison.
bool compareMode(A a, int n, int i);
// Text argument of a string function (numbers become their text).
std::string text(const Value& v);
// A count or length: Null and negative numbers are errors.
int32_t nonNegLong(const Value& v);
// Substring search; long searches poll the run bounds so a huge text cannot outlast them.
size_t findText(Interp& in, const std::string& hay, const std::string& needle, size_t from, bool textCmp);
// Format functions: a Null value is a type mismatch, a Null option an invalid use of Null.
void formatArgs(A a, int n);
// A one-dimensional array of the items.
Value makeArray(std::vector<Value> items);

// text (builtins_text.cpp)
Value fAsc(Interp&, A, int);
Value fAscW(Interp&, A, int);
Value fAscB(Interp&, A, int);
Value fLenB(Interp&, A, int);
Value fLeftB(Interp&, A, int);
Value fRightB(Interp&, A, int);
Value fMidB(Interp&, A, int);
Value fInStrB(Interp&, A, int);
Value fChr(Interp&, A, int);
Value fChrB(Interp&, A, int);
Value fChrW(Interp&, A, int);
Value fInStr(Interp&, A, int);
Value fInStrRev(Interp&, A, int);
Value fLCase(Interp&, A, int);
Value fUCase(Interp&, A, int);
Value fLeft(Interp&, A, int);
Value fRight(Interp&, A, int);
Value fMid(Interp&, A, int);
Value fLen(Interp&, A, int);
Value fLTrim(Interp&, A, int);
Value fRTrim(Interp&, A, int);
Value fTrim(Interp&, A, int);
Value fSpace(Interp&, A, int);
Value fString(Interp&, A, int);
Value fStrReverse(Interp&, A, int);
Value fStrComp(Interp&, A, int);
Value fReplace(Interp&, A, int);
Value fEscape(Interp&, A, int);
Value fUnescape(Interp&, A, int);

// math (builtins_math.cpp)
Value fAbs(Interp&, A, int);
Value fInt(Interp&, A, int);
Value fFix(Interp&, A, int);
Value fSgn(Interp&, A, int);
Value fAtn(Interp&, A, int);
Value fCos(Interp&, A, int);
Value fSin(Interp&, A, int);
Value fTan(Interp&, A, int);
Value fExp(Interp&, A, int);
Value fLog(Interp&, A, int);
Value fSqr(Interp&, A, int);
Value fRnd(Interp&, A, int);
Value fRandomize(Interp&, A, int);
Value fRound(Interp&, A, int);

// conversion, type inspection, number formats (builtins_convert.cpp)
Value fCBool(Interp&, A, int);
Value fCByte(Interp&, A, int);
Value fCCur(Interp&, A, int);
Value fCDate(Interp&, A, int);
Value fCDbl(Interp&, A, int);
Value fCInt(Interp&, A, int);
Value fCLng(Interp&, A, int);
Value fCSng(Interp&, A, int);
Value fCStr(Interp&, A, int);
Value fHex(Interp&, A, int);
Value fOct(Interp&, A, int);
Value fIsArray(Interp&, A, int);
Value fIsDate(Interp&, A, int);
Value fIsEmpty(Interp&, A, int);
Value fIsNull(Interp&, A, int);
Value fIsNumeric(Interp&, A, int);
Value fIsObject(Interp&, A, int);
Value fTypeName(Interp&, A, int);
Value fVarType(Interp&, A, int);
Value fFormatNumber(Interp&, A, int);
Value fFormatPercent(Interp&, A, int);
Value fFormatCurrency(Interp&, A, int);

// dates and times (builtins_date.cpp)
Value fDate(Interp&, A, int);
Value fNow(Interp&, A, int);
Value fTime(Interp&, A, int);
Value fTimer(Interp&, A, int);
Value fWeekday(Interp&, A, int);
Value fWeekdayName(Interp&, A, int);
Value fMonthName(Interp&, A, int);
Value fDateSerial(Interp&, A, int);
Value fTimeSerial(Interp&, A, int);
Value fDateValue(Interp&, A, int);
Value fTimeValue(Interp&, A, int);
Value fDateAdd(Interp&, A, int);
Value fDateDiff(Interp&, A, int);
Value fDatePart(Interp&, A, int);
Value fFormatDateTime(Interp&, A, int);
template <int Part> Value datePart(Interp&, A, int);  // Year (0) ... Second (5)

// arrays (builtins_array.cpp)
Value fArray(Interp&, A, int);
Value fLBound(Interp&, A, int);
Value fUBound(Interp&, A, int);
Value fSplit(Interp&, A, int);
Value fJoin(Interp&, A, int);
Value fFilter(Interp&, A, int);

// objects, host, Eval and Execute (builtins.cpp)
Value fCreateObject(Interp&, A, int);
Value fGetObject(Interp&, A, int);
Value fScriptEngine(Interp&, A, int);
Value fEngineMajor(Interp&, A, int);
Value fEngineMinor(Interp&, A, int);
Value fEngineBuild(Interp&, A, int);
Value fRGB(Interp&, A, int);
Value fMsgBox(Interp&, A, int);
Value fInputBox(Interp&, A, int);
Value fEval(Interp&, A, int);
Value fGetLocale(Interp&, A, int);
Value fSetLocale(Interp&, A, int);
Value fGetRef(Interp&, A, int);
Value fExecute(Interp&, A, int);
Value fExecuteGlobal(Interp&, A, int);

}  // namespace qvs::bi
