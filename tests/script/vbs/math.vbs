'=== Int, Fix, Abs, Sgn
WScript.Echo Int(2.7), Int(-2.7), Fix(-2.7), Abs(-3), Sgn(-0.5), Sgn(0), TypeName(Int(2.5)), TypeName(Abs(-3))   ' expect: 2 -3 -2 3 -1 0 Double Integer
'=== Round uses banker's rounding
WScript.Echo Round(0.5), Round(1.5), Round(2.5), Round(-2.5), Round(2.567, 2), Round(0.125, 2), Round(7)   ' expect: 0 2 2 -2 2.57 0.12 7
'=== Sqr, Exp, Log and trigonometry
WScript.Echo Sqr(16), Exp(0), Log(Exp(1)), Atn(1) * 4, Cos(0), Sin(0), Tan(0)   ' expect: 4 1 1 3.14159265358979 1 0 0
'=== square root of a negative number
x = Sqr(-1)          ' expect error: Invalid procedure call or argument
'=== logarithm of zero
x = Log(0)           ' expect error: Invalid procedure call or argument
'=== Rnd stays in [0, 1) and repeats after a negative seed
ok = True
For i = 1 To 1000
  r = Rnd
  If r < 0 Or r >= 1 Then ok = False
Next
a = Rnd(-3) : b = Rnd : c = Rnd(-3) : e = Rnd
WScript.Echo CStr(ok), CStr(a = c), CStr(b = e), TypeName(r)   ' expect: True True True Single
Randomize 7
WScript.Echo CStr(Rnd(0) = Rnd(0))            ' expect: True
