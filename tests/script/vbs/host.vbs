'=== WScript.Echo joins its arguments with blanks
WScript.Echo "a", 1, 2.5              ' expect: a 1 2.5
WScript.Echo                          ' expect:
WScript.Echo WScript.ScriptName       ' expect: host.vbs
'=== WScript.Quit ends the script at once
WScript.Echo "before"                 ' expect: before
WScript.Quit 0
WScript.Echo "after"
'=== text files in the run folder
Set fso = CreateObject("Scripting.FileSystemObject")
Set f = fso.CreateTextFile("data.txt", True)
f.WriteLine "line one"
f.Write "two"
f.WriteBlankLines 1
f.WriteLine 1.5
f.Close
Set f = fso.OpenTextFile("data.txt", 8)
f.WriteLine "appended"
f.Close
Set f = fso.OpenTextFile("data.txt")
Do Until f.AtEndOfStream
  WScript.Echo f.ReadLine
Loop
f.Close
' expect: line one
' expect: two
' expect: 1.5
' expect: appended
WScript.Echo CStr(fso.FileExists("data.txt")), CStr(fso.FileExists("sub/../data.txt")), CStr(fso.FolderExists("."))   ' expect: True True True
fso.DeleteFile "data.txt"
WScript.Echo CStr(fso.FileExists("data.txt"))   ' expect: False
'=== WriteLine writes Booleans as -1 and 0
Set fso = CreateObject("Scripting.FileSystemObject")
Set f = fso.CreateTextFile("b.txt", True)
f.WriteLine True
f.WriteLine False & ""
f.WriteLine
f.WriteLine Empty
f.Close
Set f = fso.OpenTextFile("b.txt")
WScript.Echo f.ReadLine, f.ReadLine, "[" & f.ReadLine & f.ReadLine & "]", CStr(f.AtEndOfStream)   ' expect: -1 False [] True
'=== ReadAll and Read
Set fso = CreateObject("Scripting.FileSystemObject")
fso.CreateTextFile("r.txt", True).Write "abc" & vbCrLf & "def"
Set f = fso.OpenTextFile("r.txt", 1)
WScript.Echo f.Read(2), Len(f.ReadAll)        ' expect: ab 6
'=== WriteLine of Null stops the script
Set f = CreateObject("Scripting.FileSystemObject").CreateTextFile("n.txt", True)
f.WriteLine Null      ' expect error: Invalid use of Null
'=== a relative path may not leave the run folder
Set fso = CreateObject("Scripting.FileSystemObject")
Set f = fso.CreateTextFile("../escape.txt", True)   ' expect error: Permission denied
'=== an absolute path outside the run folder
Set f = CreateObject("Scripting.FileSystemObject").CreateTextFile("/tmp/qvs_outside.txt", True)   ' expect error: Permission denied
'=== a drive path is outside too
x = CreateObject("Scripting.FileSystemObject").FileExists("C:\Windows\win.ini")   ' expect error: Permission denied
'=== other objects cannot be created
Set sh = CreateObject("WScript.Shell")   ' expect error: ActiveX component can't create object: 'WScript.Shell'
'=== reading past the end
Set fso = CreateObject("Scripting.FileSystemObject")
fso.CreateTextFile("e.txt", True).Close
Set f = fso.OpenTextFile("e.txt")
x = f.ReadLine        ' expect error: Input past end of file
'=== a missing file
Set f = CreateObject("Scripting.FileSystemObject").OpenTextFile("nope.txt")   ' expect error: File not found
'=== CreateTextFile replaces a file unless told not to
Set fso = CreateObject("Scripting.FileSystemObject")
fso.CreateTextFile("o.txt").Write "old"
fso.CreateTextFile("o.txt").Write "new"
WScript.Echo fso.OpenTextFile("o.txt").ReadAll   ' expect: new
fso.CreateTextFile("o.txt", False).Close  ' expect error: File already exists
'=== writing to a stream opened for reading
Set fso = CreateObject("Scripting.FileSystemObject")
fso.CreateTextFile("w.txt", True).Close
fso.OpenTextFile("w.txt").Write "x"   ' expect error: Bad file mode
