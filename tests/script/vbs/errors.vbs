'=== Resume Next records the error and goes on
On Error Resume Next
x = 1 / 0
WScript.Echo Err.Number, Err.Description       ' expect: 11 Division by zero
Err.Clear
WScript.Echo Err.Number, "[" & Err.Description & "]"   ' expect: 0 []
y = CInt("abc")
WScript.Echo Err.Number, Err.Description       ' expect: 13 Type mismatch
If Err Then WScript.Echo "Err reads as its number"   ' expect: Err reads as its number
'=== Err.Raise with own number, source and text
On Error Resume Next
Err.Raise 1000, "mine", "custom failure"
WScript.Echo Err.Number, Err.Source, Err.Description   ' expect: 1000 mine custom failure
Err.Raise 9                                     ' what Raise leaves out stays as the last error had it
WScript.Echo Err.Number, Err.Description       ' expect: 9 custom failure
Err.Clear : Err.Raise 9
WScript.Echo Err.Number, Err.Description       ' expect: 9 Subscript out of range
Err.Raise vbObjectError + 1
WScript.Echo Err.Number                        ' expect: -2147221503
'=== an error in a procedure goes to the caller's handler
Function Bad() : Bad = 1 / 0 : WScript.Echo "not here" : End Function
On Error Resume Next
r = Bad()
WScript.Echo "after", Err.Number               ' expect: after 11
'=== a handler inside a procedure stays there
Sub Careful()
  On Error Resume Next
  x = 1 / 0
  WScript.Echo "inside", Err.Number            ' expect: inside 11
End Sub
Careful
x = 1 / 0                                      ' expect error: Division by zero
'=== On Error GoTo 0 stops the script on the next error
On Error Resume Next
x = 1 / 0
On Error GoTo 0
WScript.Echo Err.Number                        ' expect: 0
x = 1 / 0                                      ' expect error: Division by zero
'=== an uncaught Err.Raise stops the script
Err.Raise 5          ' expect error: Invalid procedure call or argument
'=== a failing If condition under Resume Next enters the branch
On Error Resume Next
If 1 / 0 = 1 Then WScript.Echo "entered"       ' expect: entered
'=== runtime error numbers
On Error Resume Next
Dim arr(2)
x = arr(5) : WScript.Echo Err.Number : Err.Clear                    ' expect: 9
Set o = Nothing : o.Foo : WScript.Echo Err.Number : Err.Clear        ' expect: 424
Set o = CreateObject("No.Such") : WScript.Echo Err.Number : Err.Clear   ' expect: 429
x = Sqr(-1) : WScript.Echo Err.Number : Err.Clear                   ' expect: 5
x = Mid("abc", 0) : WScript.Echo Err.Number : Err.Clear             ' expect: 5
x = CInt(99999) : WScript.Echo Err.Number : Err.Clear               ' expect: 6
x = Len("a", "b") : WScript.Echo Err.Number : Err.Clear             ' expect: 450
Set fso = CreateObject("Scripting.FileSystemObject")
fso.NoSuchMethod : WScript.Echo Err.Number : Err.Clear              ' expect: 438
x = UnknownFunc(1) : WScript.Echo Err.Number : Err.Clear            ' expect: 13
Set y = 5 : WScript.Echo Err.Number : Err.Clear                     ' expect: 424
x = "a" + Null : WScript.Echo TypeName(x), Err.Number               ' expect: Null 0
'=== runtime error message names the member
Set fso = CreateObject("Scripting.FileSystemObject")
fso.Bogus 1           ' expect error: Object doesn't support this property or method: 'fso.Bogus'
'=== a runtime error stops at its statement
WScript.Echo "first"                           ' expect: first
x = Array(1)(3)                                ' expect error: Subscript out of range
WScript.Echo "never"
