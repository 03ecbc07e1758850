'=== boiler B-1 particulate, January 2023
' Boiler B-1 particulate (filterable + condensable), kg per MMscf of gas
'* AP-42 1.4 factor scaled to the year's average heating value
EF = 3.447302012
HV = 1024.4
EMRATE = EF * HV / 1020
Dim fso, MyFile
Set fso = CreateObject("Scripting.FileSystemObject")
Set MyFile = fso.CreateTextFile(fso.GetParentFolderName(WScript.ScriptFullName) & "\str_scr.dat", True)
MyFile.WriteLine(EMRATE)
MyFile.Close
Set res = fso.OpenTextFile("str_scr.dat")
WScript.Echo Round(CDbl(res.ReadLine), 9)   ' expect: 3.462172727
'=== boiler B-1 NOx at low fire, June 2023
' Boiler B-1 NOx, kg per MMscf of gas
Activity = 3.28
'* AP-42 1.4 uncontrolled small-boiler factor scaled to the month's heating value
EF = 45.359237
HV = 1019
'* light months run at low fire (below 4 MMscf in the month)
If Activity < 4 Then
LF = 0.85
Else
LF = 1
End If
EMRATE = EF * HV / 1020 * LF
Dim fso, MyFile
Set fso = CreateObject("Scripting.FileSystemObject")
Set MyFile = fso.CreateTextFile(fso.GetParentFolderName(WScript.ScriptFullName) & "\str_scr.dat", True)
MyFile.WriteLine(EMRATE)
MyFile.Close
Set res = fso.OpenTextFile("str_scr.dat")
WScript.Echo Round(CDbl(res.ReadLine), 9)   ' expect: 38.517552086
'=== gasoline tank with vapour balancing, March 2023
' Gasoline tank TK-1 working and breathing losses, kg per kL of throughput
MON = 3
'* monthly loss factor from the tank loss calculation
LF = 0.75
'* vapour balancing on deliveries, out of service December to February
select case MON
case 12, 1, 2
CTL = 0
case else
CTL = 0.9
end select
EMRATE = LF * (1 - CTL)
Dim fso, MyFile
Set fso = CreateObject("Scripting.FileSystemObject")
Set MyFile = fso.CreateTextFile(fso.GetParentFolderName(WScript.ScriptFullName) & "\str_scr.dat", True)
MyFile.WriteLine(EMRATE)
MyFile.Close
Set res = fso.OpenTextFile("str_scr.dat")
WScript.Echo Round(CDbl(res.ReadLine), 9)   ' expect: 0.075
'=== gasoline tank without vapour balancing, January 2023
' Gasoline tank TK-1 working and breathing losses, kg per kL of throughput
MON = 1
LF = 0.55
select case MON
case 12, 1, 2
CTL = 0
case else
CTL = 0.9
end select
EMRATE = LF * (1 - CTL)
Dim fso, MyFile
Set fso = CreateObject("Scripting.FileSystemObject")
Set MyFile = fso.CreateTextFile(fso.GetParentFolderName(WScript.ScriptFullName) & "\str_scr.dat", True)
MyFile.WriteLine(EMRATE)
MyFile.Close
Set res = fso.OpenTextFile("str_scr.dat")
WScript.Echo Round(CDbl(res.ReadLine), 9)   ' expect: 0.55
'=== receiving pit with both lanes, October 2023
' Receiving pit dust through the baghouse, kg per tonne received
Activity = 9630
'* AP-42 9.9.1 uncontrolled factors for straight and hopper trucks
EFS = 0.09
EFH = 0.0175
FS = 0.45
If Activity > 8000 Then
CAP = 0.9
Else
CAP = 0.95
End If
BH = 0.99
EMRATE = (FS * EFS + (1 - FS) * EFH) * CAP * (1 - BH)
Dim fso, MyFile
Set fso = CreateObject("Scripting.FileSystemObject")
Set MyFile = fso.CreateTextFile(fso.GetParentFolderName(WScript.ScriptFullName) & "\str_scr.dat", True)
MyFile.WriteLine(EMRATE)
MyFile.Close
Set res = fso.OpenTextFile("str_scr.dat")
WScript.Echo Round(CDbl(res.ReadLine), 9)   ' expect: 0.000451125
'=== paint line with the oxidizer bypassed, August 2023
' Paint line VOC through the thermal oxidizer, kg per litre of enamel E1
MON = 8
'* VOC content from the data sheet; all solvent evaporates
VOCC = 0.42
CAPT = 0.9
DRE = 0.98
'* oxidizer maintenance in August: part of the month is painted with it bypassed
select case MON
case 8
BYP = 0.1
case else
BYP = 0
end select
EMRATE = VOCC * CAPT * (BYP + (1 - BYP) * (1 - DRE))
Dim fso, MyFile
Set fso = CreateObject("Scripting.FileSystemObject")
Set MyFile = fso.CreateTextFile(fso.GetParentFolderName(WScript.ScriptFullName) & "\str_scr.dat", True)
MyFile.WriteLine(EMRATE)
MyFile.Close
Set res = fso.OpenTextFile("str_scr.dat")
WScript.Echo Round(CDbl(res.ReadLine), 9)   ' expect: 0.044604
'=== a batch procedure without production stops at compile time
' Receiving pit dust escaping the hood, kg per tonne received
Activity = 
EMRATE = 1   ' expect error: Expected expression
'=== a procedure that never sets EMRATE writes an empty line
' nothing assigned
X = 1
Dim fso, MyFile
Set fso = CreateObject("Scripting.FileSystemObject")
Set MyFile = fso.CreateTextFile("str_scr.dat", True)
MyFile.WriteLine(EMRATE)
MyFile.Close
WScript.Echo CStr(fso.OpenTextFile("str_scr.dat").ReadAll = vbCrLf)   ' expect: True
