'=== a compile error stops the script before its first statement
WScript.Echo "never"
x = (1 + 2        ' expect error: Expected ')'
'=== unclosed If names its line
x = 1
If x Then
  x = 2
' expect error: 'End If' expected (to close 'If' at line 2)
'=== unclosed For
For i = 1 To 2
' expect error: 'Next' expected (to close 'For' at line 1)
'=== unclosed Do, While, Select, Function
Do
  x = 1
' expect error: 'Loop' expected (to close 'Do' at line 1)
'===
While True
' expect error: 'Wend' expected (to close 'While' at line 1)
'===
Select Case 1
Case 1
' expect error: 'End Select' expected (to close 'Select' at line 1)
'===
Function F()
  F = 1
' expect error: 'End Function' expected (to close 'Function' at line 1)
'=== a wrong closer inside a block
If True Then
  x = 1
Next                   ' expect error: 'End If' expected (to close 'If' at line 1)
'=== Next takes no variable
For i = 1 To 2
Next i                 ' expect error: Expected end of statement
'=== parentheses around two arguments of a Sub call
Sub S(a, b) : End Sub
S(1, 2)                ' expect error: Cannot use parentheses when calling a Sub
'=== missing Then
If x = 1
End If                 ' expect error: Expected 'Then'
'=== stray operator
x = 5 +                ' expect error: Expected expression
'=== unterminated string
x = "abc               ' expect error: Unterminated string constant
'=== invalid character
x = 5 $ 3              ' expect error: Invalid character
'=== the error shows the line, the column and the token
x = 1
y = 2 3                ' expect error: (2, 7) Compilation error: Expected end of statement (found '3')
'=== Exit outside a loop
Exit Do                ' expect error: Invalid 'exit' statement
'=== a name declared twice
Dim a
Dim a                  ' expect error: Name redefined: 'a'
'=== a procedure defined twice: the last definition counts
Sub P() : WScript.Echo 1 : End Sub
Sub P() : WScript.Echo 2 : End Sub
P                      ' expect: 2
'=== Option Explicit after a statement
x = 1
Option Explicit        ' expect error: 'Option Explicit' must come before any other statement
'=== Const takes a literal
Const C = x + 1        ' expect error: Expected literal constant
'=== stray End
End If                 ' expect error: Unexpected 'End If'
