'=== RegExp: Test, Execute with Matches and SubMatches
Set re = New RegExp
re.Pattern = "(\w+)@(\w+)\.com"
re.Global = True
Set ms = re.Execute("mail a@b.com, " & ChrW(8364) & " cd@ef.com")
WScript.Echo ms.Count, TypeName(re), TypeName(ms), TypeName(ms(0))   ' expect: 2 IRegExp2 IMatchCollection2 IMatch2
For Each m In ms
  WScript.Echo m.Value, m.FirstIndex, m.Length, m.SubMatches(0), m.SubMatches.Count
Next
' expect: a@b.com 5 7 a 2
' expect: cd@ef.com 16 9 cd 2
WScript.Echo ms(1).SubMatches(1), CStr(re.Test("none")), CStr(re.Test("x@y.com"))   ' expect: ef False True
re.Global = False
WScript.Echo re.Execute("a@b.com c@d.com").Count                     ' expect: 1
'=== RegExp: Replace with $n, $&, $$, IgnoreCase and Multiline
Set re = New RegExp
re.Pattern = "(\w+)@(\w+)"
WScript.Echo re.Replace("x a@b y c@d", "[$2:$1]")                    ' expect: x [b:a] y c@d
re.Global = True
WScript.Echo re.Replace("x a@b y c@d", "<$&>$$")                    ' expect: x <a@b>$ y <c@d>$
re.Pattern = "^a.c$" : re.IgnoreCase = True : re.Multiline = True
WScript.Echo CStr(re.Test("x" & vbLf & "ABC")), re.Replace("abc" & vbLf & "aXc", "-")   ' expect: True -
' expect: -
re.Multiline = False
WScript.Echo CStr(re.Test("x" & vbLf & "ABC"))                      ' expect: False
Set r2 = CreateObject("VBScript.RegExp")
r2.Pattern = "a*" : r2.Global = True
WScript.Echo r2.Replace("baaac", "-")                                ' expect: -b--c-
'=== RegExp: a bad pattern is error 5017; a runaway pattern ends with the run's bound
Set re = New RegExp
re.Pattern = "(a"
On Error Resume Next
x = re.Test("a")
WScript.Echo Err.Number                                             ' expect: 5017
On Error GoTo 0
re.Pattern = "(a+)+$"
' bound: seconds=1
x = re.Test(String(40, "a") & "b")                                 ' expect error: Script execution time was exceeded
'=== RegExp: New RegExp is the built-in one even with a class of that name
Class RegExp
  Public Property Get Global() : Global = "mine" : End Property
End Class
Set x = New RegExp
WScript.Echo CStr(x.Global)                                         ' expect: False
'=== Dictionary: Add, Item, Exists, Keys, Items, Remove, Count, For Each
Set d = CreateObject("Scripting.Dictionary")
d.Add "a", 1 : d.Add "B", 2 : d("c") = 3
WScript.Echo d.Count, d("a"), d.Item("B"), CStr(d.Exists("b")), CStr(d.Exists("c"))   ' expect: 3 1 2 False True
For Each k In d : WScript.Echo k & "=" & d(k) : Next
' expect: a=1
' expect: B=2
' expect: c=3
WScript.Echo Join(d.Keys, ","), Join(d.Items, ","), UBound(d.Keys)   ' expect: a,B,c 1,2,3 2
d.Remove "a" : d.Key("B") = "bb"
WScript.Echo d.Count, Join(d.Keys, ",")                              ' expect: 2 bb,c
x = d("missing")
WScript.Echo d.Count, IsEmpty(x)                                     ' expect: 3 -1
d.RemoveAll : WScript.Echo d.Count                                  ' expect: 0
'=== Dictionary: CompareMode, number keys, object items and errors
Set d = CreateObject("Scripting.Dictionary")
d.CompareMode = vbTextCompare
d.Add "X", 1 : d.Add 1, "one"
WScript.Echo CStr(d.Exists("x")), d(1.0), CStr(d.Exists("1")), d.CompareMode   ' expect: True one False 1
Set d("obj") = d
WScript.Echo TypeName(d("obj"))                                      ' expect: Dictionary
On Error Resume Next
d.Add "x", 2 : WScript.Echo Err.Number : Err.Clear                  ' expect: 457
d.Remove "zz" : WScript.Echo Err.Number : Err.Clear                 ' expect: 32811
d.CompareMode = 0 : WScript.Echo Err.Number : Err.Clear             ' expect: 5
