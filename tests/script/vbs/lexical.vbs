'=== names and keywords ignore case
DIM Total : total = 5 : TOTAL = Total + 1
wscript.echo ToTaL      ' expect: 6
IF total = 6 THEN wscript.ECHO "upper"   ' expect: upper
'=== comments, Rem, line continuation, colons
x = 1 + _
    2       ' a comment after a continued line
Rem a remark
y = 3 : z = 4 : Rem a trailing remark
WScript.Echo x, y, z    ' expect: 3 3 4
WScript.Echo "a" & _
  "b" & _
  "c"                   ' expect: abc
'=== literals
WScript.Echo &H10, &O17, &HFFFF, &HFFFF&, &H7FFFFFFF, 1.5E3, .5, "a""b"   ' expect: 16 15 -1 65535 2147483647 1500 0.5 a"b
WScript.Echo TypeName(&HFFFF&), TypeName(1E3), TypeName(#2020-01-02#), TypeName(40000), TypeName(&H8000)   ' expect: Long Double Date Long Integer
WScript.Echo [my var] + 1                                                  ' expect: 1
'=== a statement split by colons across a block
For i = 1 To 2 : WScript.Echo i : Next
' expect: 1
' expect: 2
