'=== date parts
d = #3/15/2021 14:05:09#
WScript.Echo Year(d), Month(d), Day(d), Hour(d), Minute(d), Second(d), Weekday(d)   ' expect: 2021 3 15 14 5 9 2
WScript.Echo d                                ' expect: 3/15/2021 2:05:09 PM
WScript.Echo Weekday(d, vbMonday), CDbl(#1/1/2000#), CDate(36526.5)   ' expect: 1 36526 1/1/2000 12:00:00 PM
'=== DateSerial rolls over, two-digit years
WScript.Echo DateSerial(2020, 13, 1), DateSerial(2021, 3, 0), DateSerial(99, 1, 1), DateSerial(2024, 2, 29)
' expect: 1/1/2021 2/28/2021 1/1/1999 2/29/2024
WScript.Echo CDate("2020-02-29"), CDate("January 5, 2021"), CDate("5 Jan 2021 10:15"), TimeSerial(13, 30, 0)
' expect: 2/29/2020 1/5/2021 1/5/2021 10:15:00 AM 1:30:00 PM
'=== DateAdd, DateDiff, DatePart
WScript.Echo DateAdd("m", 1, #1/31/2021#), DateAdd("d", -1, #3/1/2020#), DateAdd("yyyy", 1, #2/29/2020#)
' expect: 2/28/2021 2/29/2020 2/28/2021
WScript.Echo DateAdd("h", 25, #1/1/2020#), DateAdd("n", -1, #1/1/2020#)   ' expect: 1/2/2020 1:00:00 AM 12/31/2019 11:59:00 PM
WScript.Echo DateDiff("d", #1/1/2020#, #3/1/2020#), DateDiff("m", #12/31/2020#, #1/1/2021#), DateDiff("yyyy", #12/31/2020#, #1/1/2021#), DateDiff("d", #3/1/2020#, #1/1/2020#)
' expect: 60 1 1 -60
WScript.Echo DatePart("q", #8/15/2020#), DatePart("y", #2/1/2020#), DatePart("w", #3/15/2021#), MonthName(2), MonthName(2, True), WeekdayName(1)
' expect: 3 32 2 February Feb Sunday
'=== date arithmetic
WScript.Echo #1/31/2020# + 1, TypeName(#1/2/2020# - #1/1/2020#), #1/2/2020# - #1/1/2020#   ' expect: 2/1/2020 Double 1
'=== an invalid date text
x = CDate("31/31/2020")   ' expect error: Type mismatch
'=== an unknown interval
x = DateAdd("x", 1, Now)  ' expect error: Invalid procedure call or argument
