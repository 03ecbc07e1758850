'=== a single-line If may end with End If
x = 0
If x = 0 Then x = 1 Else x = 2 End If
If x = 1 Then y = "one" End If
WScript.Echo x, y                          ' expect: 1 one
'=== End of a block right after a statement, without a colon
Function F(a) : F = a * 2 End Function
Sub S() WScript.Echo "in S" End Sub
Class C
  Public v End Class
S                                          ' expect: in S
Set o = New C : o.v = F(4) : WScript.Echo o.v   ' expect: 8
'=== a statement after Case on the same line
Function Pick(x)
  Select Case x
    Case 0: Pick = 100
    Case 1  Pick = 200
    Case Else Pick = 500
  End Select
End Function
WScript.Echo Pick(0), Pick(1), Pick(7)      ' expect: 100 200 500
'=== a procedure defined inside an If block is defined all the same
If False Then
Sub Hidden
  WScript.Echo "hidden ran"
End Sub
End If
Hidden                                     ' expect: hidden ran
'=== members and calls of parenthesised expressions
Class K
  Public p
  Private Sub Class_Initialize : p = 7 : End Sub
  Public Sub Hello : WScript.Echo "hello" : End Sub
End Class
Function Twice(n) : Twice = n * 2 : End Function
WScript.Echo (New K).p, (Twice)(21)         ' expect: 7 42
Call (New K).Hello                         ' expect: hello
'=== Not on the right of a comparison
a = 1 : b = 0
WScript.Echo CStr(a <> Not b), CStr(0 = Not -1)   ' expect: True True
'=== a line continuation before a member
Class K : Public p : End Class
Set o = New K : o.p = 7
WScript.Echo o _
    .p                                     ' expect: 7
'=== Rem is a member name after a dot
Class R
  Public Function [Rem](x) : [Rem] = x + 1 : End Function
End Class
Set r = New R
WScript.Echo r.Rem(1) ' expect: 2
'=== the sign binds tighter than the power
WScript.Echo -2 ^ 2, -3 ^ 2, 2 ^ -1, -(2 ^ 2)   ' expect: 4 9 0.5 -4
'=== unary plus leaves its operand as it is
Class K : Public p : End Class
Set o = New K
WScript.Echo TypeName(+"1"), CStr(+o Is o), TypeName(+True)   ' expect: String True Boolean
