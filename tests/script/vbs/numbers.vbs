'=== doubles print with up to 15 significant digits
WScript.Echo 1/3                      ' expect: 0.333333333333333
WScript.Echo 2/3                      ' expect: 0.666666666666667
WScript.Echo 0.1 + 0.2                ' expect: 0.3
WScript.Echo 100 / 4, 3.0, 1.5        ' expect: 25 3 1.5
WScript.Echo 999999999999999          ' expect: 999999999999999
WScript.Echo -123.456                 ' expect: -123.456
'=== exponent form outside the plain range
WScript.Echo 0.00001                  ' expect: 1E-05
WScript.Echo 0.0001                   ' expect: 0.0001
WScript.Echo 5.5E-5                   ' expect: 5.5E-05
WScript.Echo 123456789012345678       ' expect: 1.23456789012346E+17
WScript.Echo 1E15                     ' expect: 1E+15
WScript.Echo -2.5E+20, 1.5E-10        ' expect: -2.5E+20 1.5E-10
WScript.Echo 1E+100 * 10              ' expect: 1E+101
'=== other subtypes
WScript.Echo CSng(1) / 3              ' expect: 0.3333333
WScript.Echo CSng(12345678)           ' expect: 1.234568E+07
WScript.Echo CCur(1.23456), CCur(2)   ' expect: 1.2346 2
WScript.Echo 32767, -32768, 2147483647  ' expect: 32767 -32768 2147483647
'=== text conversion of Booleans, Empty and dates
WScript.Echo CStr(True), "x" & False  ' expect: True xFalse
WScript.Echo "[" & Empty & "]"        ' expect: []
WScript.Echo "[" & CStr(1/4) & "]"    ' expect: [0.25]
WScript.Echo #1/2/2003#, #13:45:00#   ' expect: 1/2/2003 1:45:00 PM
