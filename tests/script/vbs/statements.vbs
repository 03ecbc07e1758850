'=== single-line and block If
x = 5
If x > 3 Then WScript.Echo "big" Else WScript.Echo "small"   ' expect: big
If x < 3 Then WScript.Echo "a" : WScript.Echo "b"
If x = 5 Then
  WScript.Echo "five"              ' expect: five
ElseIf x = 6 Then
  WScript.Echo "six"
Else
  WScript.Echo "other"
End If
If x = 6 Then WScript.Echo "no" Else If x = 5 Then WScript.Echo "nested"   ' expect: nested
If Null Then WScript.Echo "null true" Else WScript.Echo "null false"     ' expect: null false
If "True" Then WScript.Echo "text true"                                  ' expect: text true
'=== Select Case with value lists and Case Else
For Each v In Array(1, 2, 5, "x")
  Select Case v
    Case 1, 2: WScript.Echo "one or two"
    Case 5
      WScript.Echo "five"
    Case Else
      WScript.Echo "else " & v
  End Select
Next
' expect: one or two
' expect: one or two
' expect: five
' expect: else x
'=== Select Case True for ranges
t = 75
Select Case True
  Case t < 50: WScript.Echo "low"
  Case t < 100: WScript.Echo "mid"   ' expect: mid
  Case Else: WScript.Echo "high"
End Select
'=== Select Case MON matches numeric text
MON = 3
Select Case MON
  Case "3": WScript.Echo "text three"   ' expect: text three
End Select
select case MON
case 12, 1, 2
  CTL = 0
case else
  CTL = 0.9
end select
WScript.Echo CTL                        ' expect: 0.9
'=== Case with a range is a syntax error
Select Case 1
  Case 1 To 5                           ' expect error: Expected end of statement
End Select
'=== Case Is is a syntax error
Select Case 1
  Case Is > 5                           ' expect error: Expected expression
End Select
'=== For loops
For i = 10 To 1 Step -3 : s = s & i & "," : Next
WScript.Echo s               ' expect: 10,7,4,1,
For i = 0 To 1 Step 0.25 : c = c + 1 : Next
WScript.Echo c, i            ' expect: 5 1.25
For i = 5 To 1 : WScript.Echo "never" : Next
WScript.Echo i               ' expect: 5
For i = 1 To 10
  If i = 3 Then Exit For
Next
WScript.Echo i               ' expect: 3
For i = 1 To 3 : For j = 1 To 2 : n = n + 1 : Next : Next
WScript.Echo n               ' expect: 6
'=== Do and While loops
n = 0
Do While n < 3 : n = n + 1 : Loop
WScript.Echo n               ' expect: 3
Do Until n = 0 : n = n - 1 : Loop
WScript.Echo n               ' expect: 0
Do : n = n + 1 : Loop While n < 0
WScript.Echo n               ' expect: 1
Do : n = n + 1 : Loop Until n >= 5
WScript.Echo n               ' expect: 5
Do
  n = n + 1
  If n = 8 Then Exit Do
Loop
WScript.Echo n               ' expect: 8
While n > 6 : n = n - 1 : Wend
WScript.Echo n               ' expect: 6
'=== ByRef by default, ByVal, parentheses make a copy
Sub AddOne(x) : x = x + 1 : End Sub
Sub AddOneByVal(ByVal x) : x = x + 1 : End Sub
a = 1
AddOne a : WScript.Echo a          ' expect: 2
AddOneByVal a : WScript.Echo a     ' expect: 2
AddOne (a) : WScript.Echo a        ' expect: 2
Call AddOne(a) : WScript.Echo a    ' expect: 3
'=== functions and recursion
Function Twice(v) : Twice = v * 2 : End Function
WScript.Echo Twice(21)             ' expect: 42
Function Fib(n)
  If n < 2 Then
    Fib = n
  Else
    Fib = Fib(n - 1) + Fib(n - 2)
  End If
End Function
WScript.Echo Fib(20)               ' expect: 6765
Function NoValue() : End Function
WScript.Echo TypeName(NoValue())   ' expect: Empty
WScript.Echo Later(2)              ' expect: 4
Function Later(x) : Later = x * x : End Function
'=== procedures see globals; undeclared names inside are their own
g = 1
Sub Touch() : g = g + 1 : h = 5 : End Sub
Touch
WScript.Echo g, CStr(IsEmpty(h))   ' expect: 2 True
Function UseLocal() : Dim g : g = 100 : UseLocal = g : End Function
WScript.Echo UseLocal(), g         ' expect: 100 2
'=== Exit Function and Exit Sub
Function FirstEven(arr)
  For Each v In arr
    If v Mod 2 = 0 Then FirstEven = v : Exit Function
  Next
  FirstEven = -1
End Function
WScript.Echo FirstEven(Array(3, 5, 8, 10)), FirstEven(Array(1))   ' expect: 8 -1
Sub Early() : WScript.Echo "in" : Exit Sub : WScript.Echo "not reached" : End Sub
Early                              ' expect: in
'=== constants
Const RATE = 0.5, LABEL = "x", NEG = -2
WScript.Echo RATE * 2, LABEL, NEG  ' expect: 1 x -2
WScript.Echo CStr(vbTab = Chr(9)), Len(vbCrLf), vbTextCompare   ' expect: True 2 1
'=== assigning to a constant
Const K = 1
K = 2                              ' expect error: Illegal assignment
'=== Option Explicit
Option Explicit
Dim a
a = 1
WScript.Echo a                     ' expect: 1
b = 2                              ' expect error: Variable is undefined: 'b'
'=== Option Explicit inside a procedure
Option Explicit
Sub S()
  Dim ok : ok = 1
  missing = 2
End Sub
S                                  ' expect error: Variable is undefined: 'missing'
'=== With blocks
Set fso = CreateObject("Scripting.FileSystemObject")
With fso
  WScript.Echo .GetExtensionName("a.txt"), .GetBaseName("x/b.dat")   ' expect: txt b
End With
'=== wrong number of arguments
Function F(a) : F = a : End Function
x = F(1, 2)                        ' expect error: Wrong number of arguments or invalid property assignment
'=== calling an undefined procedure
DoesNotExist 1                     ' expect error: Type mismatch: 'DoesNotExist'
'=== deep recursion ends with an error
Function Down(n) : Down = Down(n + 1) : End Function
x = Down(1)                        ' expect error: Out of stack space
