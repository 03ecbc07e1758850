'=== integer arithmetic widens on overflow
WScript.Echo TypeName(32767 + 1), TypeName(2147483647 + 1), 2147483647 + 1   ' expect: Long Double 2147483648
WScript.Echo TypeName(200 * 200), TypeName(CByte(200) + CByte(100)), TypeName(CByte(1) + CByte(2))   ' expect: Long Integer Byte
WScript.Echo TypeName(-(-32768)), TypeName(1 + 1.5), TypeName(True + True), True + True   ' expect: Long Double Integer -2
'=== division, integer division and Mod
WScript.Echo TypeName(4 / 2), 4 / 2, 7 / 2                 ' expect: Double 2 3.5
WScript.Echo 7 \ 2, -7 \ 2, 7.6 \ 2, 8.5 \ 2                ' expect: 3 -3 4 4
WScript.Echo 7 Mod 3, -7 Mod 3, 7 Mod -3, 7.5 Mod 2         ' expect: 1 -1 1 0
WScript.Echo TypeName(7 \ 2), TypeName(70000 \ 2)           ' expect: Integer Long
WScript.Echo 2 ^ 3, TypeName(2 ^ 3), 2 ^ -1, -2 ^ 2, 2 ^ 3 ^ 2   ' expect: 8 Double 0.5 4 64
'=== precedence
WScript.Echo 1 + 2 * 3, (1 + 2) * 3, 2 * 3 ^ 2, 10 - 4 - 3  ' expect: 7 9 18 3
WScript.Echo 7 \ 2 * 2, 7 Mod 4 \ 2, 1 + 2 & 3, "a" & 1 + 2 ' expect: 1 1 33 a3
WScript.Echo CStr(Not 1 = 2), Not 0, CStr(Not True), 5 And 3, 5 Or 3, 5 Xor 3   ' expect: True -1 False 1 7 6
WScript.Echo CStr(1 < 2 And 3 < 4), CStr(True Or False And False)   ' expect: True True
'=== + joins two texts, & always makes text, Empty and Null
WScript.Echo "1" + "2", "1" + 2, 1 & 2, TypeName("1" + 2)   ' expect: 12 3 12 Double
x = Empty
WScript.Echo x + 1, x & "a", TypeName(x + x)                ' expect: 1 a Integer
WScript.Echo TypeName(Null + 1), TypeName(Null & Null), Null & "a"   ' expect: Null Null a
'=== comparisons: a literal converts the other side, variables compare by kind
MON = 3
WScript.Echo CStr(MON = "3"), CStr("1" = 1), CStr("a" < "B"), CStr("abc" < "abd")   ' expect: True True False True
s = "5" : n = 9
WScript.Echo CStr(s > n), CStr(n < s)                       ' expect: True True
WScript.Echo CStr(Empty = 0), CStr(Empty = ""), CStr(x = "") ' expect: True True True
WScript.Echo TypeName(Null = 1), TypeName(Null <> Null)      ' expect: Null Null
WScript.Echo CStr(#1/2/2020# < #1/3/2020#), CStr(1.5 >= 1.5), CStr(2 <> 2.0)   ' expect: True True False
'=== a text literal against a number literal compares as numbers, whatever the operator
Const NINE = "9"
WScript.Echo CStr("9" < 10), CStr(10 > "9"), CStr("9" <= 10), CStr("10" >= 9), CStr("9" <> 9), CStr("1.0" = 1), CStr(NINE < 10)
' expect: True True True True False True True
' only when both sides are literals: a variable keeps its kind, text that is no number stays text
n = 10
WScript.Echo CStr("9" < n), CStr("abc" < 10), CStr("abc" > 10), CStr("true" <> True)   ' expect: False False True True
'=== logical operators with Null
WScript.Echo CStr(Null And False), TypeName(Null And True), CStr(Null Or True), TypeName(Null Or False)
' expect: False Null True Null
WScript.Echo CStr(False Imp Null), TypeName(True Imp Null), CStr(True Eqv True), CStr(True Xor True), TypeName(Not Null)
' expect: True Null True False Null
WScript.Echo 12 Eqv 10, 12 Imp 10, TypeName(CByte(1) And CByte(3))   ' expect: -7 -5 Byte
'=== Is compares object identity
Set a = CreateObject("Scripting.FileSystemObject")
Set b = a
Set c = CreateObject("Scripting.FileSystemObject")
WScript.Echo CStr(a Is b), CStr(a Is c), CStr(Nothing Is Nothing), CStr(Not a Is Nothing)   ' expect: True False True True
'=== division by zero
x = 1 / 0            ' expect error: Division by zero
'=== integer division by zero
x = 5 \ 0            ' expect error: Division by zero
'=== zero by zero overflows
x = 0 / 0            ' expect error: Overflow
'=== text that is not a number
x = "abc" * 2        ' expect error: Type mismatch
'=== Is needs objects
x = 1 Is 2           ' expect error: Object required
'=== overflow of a double
x = 1E+308 * 10      ' expect error: Overflow
