'=== Left, Right, Mid, Len
WScript.Echo Left("abcdef", 3), Right("abcdef", 2), Mid("abcdef", 2, 3), Mid("abcdef", 4), Len("abc")   ' expect: abc ef bcd def 3
WScript.Echo "[" & Mid("abc", 5) & "]", "[" & Left("abc", 0) & "]", Left("ab", 10)   ' expect: [] [] ab
WScript.Echo Len(12345), Len(""), TypeName(Len(Null)), TypeName(Left(Null, 1))   ' expect: 5 0 Null Null
'=== negative lengths are refused
x = Left("abc", -1)    ' expect error: Invalid procedure call or argument
'=== InStr and InStrRev
WScript.Echo InStr("hello world", "o"), InStr(6, "hello world", "o"), InStr("abc", "z"), InStr("abc", "")   ' expect: 5 8 0 1
WScript.Echo InStr(1, "ABC", "b", 1), InStr("ABC", "b"), InStrRev("hello", "l"), InStrRev("hello", "l", 3)   ' expect: 2 0 4 3
WScript.Echo TypeName(InStr("a", Null)), InStr(10, "abc", "a")   ' expect: Null 0
'=== Replace
WScript.Echo Replace("a.b.c", ".", "-"), Replace("a.b.c", ".", "", 1, 1), Replace("abcabc", "b", "X", 3)   ' expect: a-b-c ab.c caXc
WScript.Echo Replace("AbAB", "b", "x", 1, -1, vbTextCompare), Replace("abc", "", "x")   ' expect: AxAx abc
'=== case and trimming
WScript.Echo UCase("MiXed"), LCase("MiXed"), "[" & Trim("  a b  ") & "]", "[" & LTrim("  a ") & "]", "[" & RTrim(" a  ") & "]"
' expect: MIXED mixed [a b] [a ] [ a]
'=== character codes
WScript.Echo Asc("A"), Chr(66), Asc("abc"), Chr(48 + 5), ChrW(65)   ' expect: 65 B 97 5 A
'=== Asc of an empty text
x = Asc("")          ' expect error: Invalid procedure call or argument
'=== Space, String, StrReverse, StrComp
WScript.Echo "[" & Space(3) & "]", String(3, "xy"), String(2, 65), StrReverse("abc")   ' expect: [   ] xxx AA cba
WScript.Echo StrComp("a", "B"), StrComp("a", "B", 1), StrComp("b", "b"), StrComp("b", "a")   ' expect: 1 -1 0 1
'=== Split, Join, Filter
p = Split("a,b,,c", ",")
WScript.Echo UBound(p), "[" & p(2) & "]", p(3)   ' expect: 3 [] c
WScript.Echo Join(Split("a b c"), "+"), UBound(Split("aXbxc", "x", -1, 1))   ' expect: a+b+c 2
f = Filter(Array("apple", "banana", "cherry"), "an")
WScript.Echo UBound(f), f(0)                     ' expect: 0 banana
WScript.Echo Join(Filter(Array("apple", "banana", "cherry"), "an", False), ",")   ' expect: apple,cherry
'=== strings compare by character code
WScript.Echo CStr("a" < "B"), CStr("B" < "a"), CStr("abc" = "ABC"), CStr("" < "a")   ' expect: False True False True
'=== Escape and Unescape
WScript.Echo Escape("a b&c/d"), Unescape("a%20b%26c%2"), Unescape(Escape("x=1;y"))   ' expect: a%20b%26c/d a b&c%2 x=1;y
