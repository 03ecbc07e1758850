'=== Eval reads the current scope
x = 5
WScript.Echo Eval("x * 2 + 1"), Eval("Len(""abc"")"), CStr(Eval("x = 5"))   ' expect: 11 3 True
'=== Execute and ExecuteGlobal
x = 5
Execute "y = x + 10"
WScript.Echo y                                      ' expect: 15
ExecuteGlobal "Function Sq(n) : Sq = n * n : End Function"
WScript.Echo Sq(7)                                  ' expect: 49
ExecuteGlobal "Class Pt : Public X : End Class"
Set p = New Pt : p.X = 4
WScript.Echo p.X                                    ' expect: 4
'=== Execute inside a procedure works on its locals
Function Local()
  Dim a : a = 3
  Execute "a = a * 4 : b = 9"
  Local = a & " " & Eval("b + a")
End Function
WScript.Echo Local()                                ' expect: 12 21
'=== a syntax error in executed text is a runtime error
On Error Resume Next
Execute "x = (("
WScript.Echo Err.Number, Err.Description            ' expect: 1015 Expected expression
'=== uncaught
Eval "1 +"    ' expect error: Expected expression
'=== an error inside executed text is reported at the Execute statement
x = 1
Execute "y = 1" & vbCrLf & "z = 1 / 0"   ' expect error: (2, 1) Runtime error: Division by zero
'=== an error inside Eval likewise
x = 1
y = Eval("x / 0")   ' expect error: (2, 5) Runtime error: Division by zero
