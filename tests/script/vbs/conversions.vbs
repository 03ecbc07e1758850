'=== conversions round half to even
WScript.Echo CInt(2.5), CInt(3.5), CInt(-2.5), CLng(1.5), CByte(254.5), CInt("12")   ' expect: 2 4 -2 2 254 12
WScript.Echo TypeName(CInt(1)), TypeName(CLng(1)), TypeName(CDbl(1)), TypeName(CSng(1)), TypeName(CCur(1)), TypeName(CByte(1)), TypeName(CStr(1)), TypeName(CBool(1)), TypeName(CDate(1))
' expect: Integer Long Double Single Currency Byte String Boolean Date
WScript.Echo CStr(CBool("true")), CStr(CBool(0)), CStr(CBool("1")), CDbl("1.5e3"), CDbl(" 42 ")   ' expect: True False True 1500 42
WScript.Echo CDbl("&HFF"), CLng("1,000"), CDbl("-.5")   ' expect: 255 1000 -0.5
'=== Hex and Oct
WScript.Echo Hex(255), Hex(-1), Hex(65535), Hex(-32769), Oct(8), Oct(-1)   ' expect: FF FFFF FFFF FFFF7FFF 10 177777
'=== IsNumeric, IsEmpty, IsNull, IsArray, IsDate, IsObject
WScript.Echo CStr(IsNumeric("12.5")), CStr(IsNumeric("abc")), CStr(IsNumeric("")), CStr(IsNumeric(Empty)), CStr(IsNumeric(Null))
' expect: True False False True False
Dim u
WScript.Echo CStr(IsEmpty(u)), CStr(IsNull(Null)), CStr(IsArray(Array())), CStr(IsDate("1/2/2020")), CStr(IsDate("hello")), CStr(IsObject(Nothing))
' expect: True True True True False True
'=== TypeName and VarType
WScript.Echo TypeName(Empty), TypeName(Null), TypeName(1), TypeName(70000), TypeName(1.5), TypeName("s"), TypeName(True), TypeName(Nothing), TypeName(Array(1)), TypeName(#1/1/2000#)
' expect: Empty Null Integer Long Double String Boolean Nothing Variant() Date
WScript.Echo VarType(Empty), VarType(Null), VarType(1), VarType("s"), VarType(Array(1)), VarType(True), VarType(1.5)
' expect: 0 1 2 8 8204 11 5
WScript.Echo TypeName(CreateObject("Scripting.FileSystemObject"))   ' expect: FileSystemObject
'=== text that is not a number
x = CInt("abc")      ' expect error: Type mismatch
'=== out of range for a Byte
x = CByte(256)       ' expect error: Overflow
'=== Null has no text
x = CStr(Null)       ' expect error: Invalid use of Null
