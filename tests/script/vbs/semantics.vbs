'=== a text literal against a number compares as text
N = 5
WScript.Echo CStr(N < "40"), CStr(N < 40), CStr("5" = N)       ' expect: False True True
B = True
WScript.Echo CStr("true" <> B), CStr("True" = B), CStr(B = "True")   ' expect: True True True
WScript.Echo CStr("" = True = False)                            ' expect: True
'=== a Single against a Double compares at single precision
WScript.Echo CStr(CSng(0.1) = 0.1), CStr(CSng(0.001 * 0.001) = 0.000001)   ' expect: True True
'=== conversions keep the language's odd cases
WScript.Echo TypeName(Round(True)), Round(True), CByte(True), TypeName(CByte(True))   ' expect: Boolean -1 255 Byte
WScript.Echo CStr(CBool("#TRUE#")), CStr(CBool("#false#"))      ' expect: True False
If "#TRUE#" Then WScript.Echo "hash true"                     ' expect: hash true
'=== colour and message box constants are Long
WScript.Echo TypeName(vbBlack), TypeName(vbRed), vbRed, TypeName(vbMsgBoxRight), vbMsgBoxRtlReading   ' expect: Long Long 255 Long 1048576
'=== Rnd(0) before any Rnd gives the first seed's value
WScript.Echo Rnd(0) = 327680 / 16777216                          ' expect: -1
'=== With Nothing is allowed until a member is used
On Error Resume Next
With Nothing
  WScript.Echo "inside"                                        ' expect: inside
  x = .Foo
  WScript.Echo Err.Number                                      ' expect: 424
End With
'=== ReDim of a fixed array fails before its bounds are read
On Error Resume Next
Dim fixed(4)
ReDim fixed("abc")
WScript.Echo Err.Number                                        ' expect: 10
Err.Clear
dyn = Array(1)
ReDim dyn("abc")
WScript.Echo Err.Number                                        ' expect: 13
'=== IsNumeric and IsDate on objects and Nothing
Class V : Public Default Property Get Val : Val = "12" : End Property : End Class
Class E : End Class
WScript.Echo CStr(IsNumeric(Nothing)), CStr(IsDate(Nothing)), CStr(IsNumeric(New E)), CStr(IsNumeric(New V))   ' expect: False False False True
'=== error numbers for Null and bad arguments
On Error Resume Next
x = Mid("abc", 0, Null) : WScript.Echo Err.Number : Err.Clear        ' expect: 94
x = FormatNumber(Null) : WScript.Echo Err.Number : Err.Clear         ' expect: 13
x = FormatCurrency(1, Null) : WScript.Echo Err.Number : Err.Clear    ' expect: 94
x = Split("a b", " ", -1, 2) : WScript.Echo Err.Number : Err.Clear   ' expect: 5
Call CInt(1) : WScript.Echo Err.Number : Err.Clear                   ' expect: 458
x = CInt(1) : WScript.Echo Err.Number                               ' expect: 0
x = Join(Array(1, Null)) : WScript.Echo Err.Number : Err.Clear       ' expect: 13
x = InStrRev(Null, "a") : WScript.Echo Err.Number : Err.Clear        ' expect: 94
x = Randomize(1) : WScript.Echo Err.Number : Err.Clear               ' expect: 13
'=== Err.Raise numbers, and what a later Raise keeps
On Error Resume Next
Err.Raise &h10000& : WScript.Echo Err.Number                        ' expect: 5
Err.Raise &h8000 : WScript.Echo Err.Number                          ' expect: -32768
Err.Clear : Err.Raise &h8007000E& : WScript.Echo Err.Number, Err.Description   ' expect: 7 Out of memory
Err.Raise 1, "src", "desc", "help.chm", 12
Err.Raise 5
WScript.Echo Err.Number, Err.Source, Err.Description, Err.HelpFile, Err.HelpContext   ' expect: 5 src desc help.chm 12
x = 1 / 0
WScript.Echo Err.Number, Err.Source, "[" & Err.HelpFile & "]", Err.HelpContext   ' expect: 11 Microsoft VBScript runtime error [] 0
On Error GoTo 0
WScript.Echo Err.Number                                        ' expect: 0
'=== array elements passed ByRef are passed by reference
Sub SetTwo(a) : a = 2 : End Sub
Sub SetByVal(ByVal a) : a = 3 : End Sub
x = Array(1, 1)
SetTwo x(0)
SetByVal x(1)
WScript.Echo x(0), x(1)                                          ' expect: 2 1
SetTwo (x(1))
WScript.Echo x(1)                                                ' expect: 1
Dim m(1, 1)
Call SetTwo(m(1, 0))
WScript.Echo m(1, 0)                                             ' expect: 2
y = Array(Array(3))
Function SetFirst(arr) : arr(0) = 9 : End Function
SetFirst y(0)
WScript.Echo y(0)(0)                                             ' expect: 9
'=== GetRef calls a procedure through an object
Function Twice(x) : Twice = x * 2 : End Function
Sub Hello(n) : WScript.Echo "hello " & n : End Sub
Set f = GetRef("Twice")
WScript.Echo f(21)                                               ' expect: 42
Set g = GetRef("hello")
g 5                                                              ' expect: hello 5
'=== the locale is US English, fixed
WScript.Echo GetLocale(), SetLocale(1031), GetLocale(), 1.5      ' expect: 1033 1033 1033 1.5
'=== DatePart week numbers with a first week
WScript.Echo DatePart("ww", #1/1/2010#, vbMonday, vbFirstFourDays), DatePart("ww", #1/4/2010#, vbMonday, vbFirstFourDays)   ' expect: 53 1
WScript.Echo DatePart("ww", #1/1/2010#, vbSunday, vbFirstFullWeek), DatePart("ww", #1/1/2010#), DatePart("ww", #12/31/2007#, vbMonday, vbFirstFourDays)   ' expect: 52 1 53
