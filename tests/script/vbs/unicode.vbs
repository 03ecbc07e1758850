'=== texts count UTF-16 units
e = ChrW(8364)
WScript.Echo Len(e), AscW(e), Len("ä€x"), Mid("ä€x", 2, 1) = e, InStr("aä€x", "x"), InStrRev("€a€", e)   ' expect: 1 8364 3 -1 4 3
WScript.Echo Left("ä€x", 2), Right("ä€x", 1), StrReverse("ä€"), UCase("äöü é")                   ' expect: ä€ x €ä ÄÖÜ É
WScript.Echo Len(ChrW(&HD83D) & ChrW(&HDE00)), AscW(ChrW(-1)), AscW(ChrW(&HD800))                ' expect: 2 -1 -10240
'=== Chr and Asc use the Windows-1252 code page
WScript.Echo Chr(128) = ChrW(8364), Asc(ChrW(8364)), Asc(Chr(255)), AscW(Chr(150))               ' expect: -1 128 255 8211
WScript.Echo String(3, "é"), Len(String(3, ChrW(1000)))                                          ' expect: ééé 3
'=== byte functions work on the UTF-16 bytes
e = ChrW(8364)
WScript.Echo LenB("ab€"), AscB(e), AscB("A"), InStrB("abc", "c"), MidB("abc", 3, 2), LeftB("abc", 2), RightB("abc", 2)   ' expect: 6 172 65 5 b a c
WScript.Echo ChrB(65) = "A"                                                                      ' expect: -1
'=== Escape and Unescape use %XX and %uXXXX
e = ChrW(8364)
WScript.Echo Escape("a b" & ChrW(233) & e), Unescape("%u20AC%E9%41")                            ' expect: a%20b%E9%u20AC €éA
'=== files keep their encoding: UTF-8 by default, UTF-16 with the unicode flag
Set fso = CreateObject("Scripting.FileSystemObject")
Set f = fso.CreateTextFile("u8.txt", True) : f.Write "€1" : f.Close
Set f = fso.CreateTextFile("u16.txt", True, True) : f.Write "€2" : f.Close
Set f = fso.OpenTextFile("u16.txt", 8) : f.Write "ä" : f.Close
WScript.Echo fso.OpenTextFile("u8.txt").ReadAll, fso.OpenTextFile("u16.txt").ReadAll              ' expect: €1 €2ä
WScript.Echo fso.OpenTextFile("u16.txt").Read(2)                                                 ' expect: €2
'=== text comparison is case-blind past ASCII
WScript.Echo StrComp("été", "ÉTÉ", vbTextCompare), StrComp("été", "ÉTÉ", vbBinaryCompare), InStr(1, "xÉy", "é", vbTextCompare)   ' expect: 0 1 2
