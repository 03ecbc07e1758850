'=== fixed arrays and bounds
Dim a(3), m(1, 2)
WScript.Echo LBound(a), UBound(a), UBound(m, 1), UBound(m, 2)   ' expect: 0 3 1 2
a(0) = "x" : m(1, 2) = 5
WScript.Echo a(0), m(1, 2), TypeName(a(1))    ' expect: x 5 Empty
'=== an index past the end
Dim a(3)
x = a(4)             ' expect error: Subscript out of range
'=== ReDim and Preserve
Dim d()
ReDim d(2)
d(2) = "last"
ReDim Preserve d(4)
WScript.Echo UBound(d), d(2)                  ' expect: 4 last
ReDim d(1)
WScript.Echo TypeName(d(0))                   ' expect: Empty
ReDim q(1, 1) : q(1, 1) = "k" : ReDim Preserve q(1, 3)
WScript.Echo UBound(q, 2), q(1, 1)            ' expect: 3 k
'=== a fixed array cannot be ReDim'd
Dim f(2)
ReDim f(3)           ' expect error: This array is fixed or temporarily locked
'=== Preserve may change only the last dimension
ReDim q(1, 1)
ReDim Preserve q(2, 1)   ' expect error: Subscript out of range
'=== arrays are copied on assignment
a = Array(1, 2, 3)
b = a
b(0) = 99
WScript.Echo a(0), b(0)                       ' expect: 1 99
Dim f(2) : f(0) = "k"
g = f
ReDim Preserve g(4)
WScript.Echo UBound(f), UBound(g), g(0)       ' expect: 2 4 k
'=== For Each, Erase, empty arrays
s = ""
For Each x In Array("a", "b", "c") : s = s & x : Next
WScript.Echo s                                ' expect: abc
WScript.Echo UBound(Split("")), UBound(Array())   ' expect: -1 -1
Dim g(2) : g(1) = 7 : Erase g
WScript.Echo UBound(g), TypeName(g(1))        ' expect: 2 Empty
'=== Split with a limit, Join
p = Split("a,b,c,d", ",", 2)
WScript.Echo UBound(p), p(1)                  ' expect: 1 b,c,d
WScript.Echo Join(Array(1, 2, 3)), Join(Array("x", "y"), "")   ' expect: 1 2 3 xy
'=== arrays passed to procedures by reference
Sub Fill(arr) : arr(0) = "filled" : End Sub
Dim h(1)
Fill h
WScript.Echo h(0)                             ' expect: filled
Function MakeList() : MakeList = Array(4, 5) : End Function
WScript.Echo MakeList()(1), UBound(MakeList())   ' expect: 5 1
'=== UBound of something else
x = UBound(5)        ' expect error: Type mismatch
'=== For Each over a number
For Each x In 5 : Next   ' expect error: Object not a collection
