'=== FormatNumber
WScript.Echo FormatNumber(1234567.891), FormatNumber(1.75, 1), FormatNumber(-1234.5, 1), FormatNumber(0.25, 2, 0)   ' expect: 1,234,567.89 1.8 -1,234.5 .25
WScript.Echo FormatNumber(2.675, 2), FormatNumber(1234, 0, , , 0), FormatNumber(-5, 2, , -1), FormatNumber(0)   ' expect: 2.68 1234 (5.00) 0.00
'=== FormatPercent and FormatCurrency
WScript.Echo FormatPercent(0.256), FormatPercent(1, 0), FormatCurrency(1234.5), FormatCurrency(-3)   ' expect: 25.60% 100% $1,234.50 ($3.00)
'=== FormatDateTime
d = #3/15/2021 14:05:09#
WScript.Echo FormatDateTime(d, vbShortDate), FormatDateTime(d, vbLongTime), FormatDateTime(d, vbShortTime)   ' expect: 3/15/2021 2:05:09 PM 14:05
WScript.Echo FormatDateTime(#3/5/2021#, vbLongDate)   ' expect: Friday, March 5, 2021
