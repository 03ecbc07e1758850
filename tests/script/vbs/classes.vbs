'=== fields, methods, properties and the default member
Class Counter
  Private m_count
  Public Name
  Private Sub Class_Initialize()
    m_count = 0
    Name = "ctr"
  End Sub
  Public Sub Add(n) : m_count = m_count + n : End Sub
  Public Property Get Count() : Count = m_count : End Property
  Public Property Let Count(v) : m_count = v : End Property
  Public Default Function Describe() : Describe = Name & "=" & m_count : End Function
  Function Twice() : Twice = Me.Count + Count : End Function
End Class
Set c = New Counter
c.Add 5 : c.Add 2
WScript.Echo c.Count, c.Twice, TypeName(c)    ' expect: 7 14 Counter
c.Count = 10
WScript.Echo c.Count, c.Describe, c           ' expect: 10 ctr=10 ctr=10
Set d = c
d.Add 1
WScript.Echo c.Count, CStr(c Is d)            ' expect: 11 True
'=== Class_Initialize and Class_Terminate
Class Tracer
  Public Tag
  Sub Class_Initialize() : WScript.Echo "init" : End Sub
  Sub Class_Terminate() : WScript.Echo "end " & Tag : End Sub
End Class
Set t = New Tracer                            ' expect: init
t.Tag = "one"
Set t = Nothing                               ' expect: end one
Set u = New Tracer                            ' expect: init
u.Tag = "two"
WScript.Echo "last statement"                 ' expect: last statement
' expect: end two
'=== Property Set and object fields
Class Holder
  Private m_obj
  Public Property Set Item(o) : Set m_obj = o : End Property
  Public Property Get Item() : Set Item = m_obj : End Property
End Class
Class Box
  Public Value
End Class
Set h = New Holder
Set b = New Box
b.Value = 42
Set h.Item = b
WScript.Echo h.Item.Value                     ' expect: 42
h.Item.Value = 43
WScript.Echo b.Value                          ' expect: 43
'=== arguments to methods are by reference unless ByVal
Class Util
  Sub Bump(x) : x = x + 1 : End Sub
  Sub Keep(ByVal x) : x = x + 1 : End Sub
End Class
Set ut = New Util
n = 1
ut.Bump n : ut.Keep n
WScript.Echo n                                ' expect: 2
'=== array fields and objects that refer to each other
Class Node
  Public Value, NextNode
  Public Slots(2)
End Class
Set a = New Node : a.Value = 1
Set b = New Node : b.Value = 2
Set a.NextNode = b : Set b.NextNode = a
a.Slots(1) = "s"
WScript.Echo a.NextNode.NextNode.Value, a.Slots(1), UBound(a.Slots)   ' expect: 1 s 2
'=== private members are hidden outside the class
Class Secret
  Private hidden
End Class
Set s = New Secret
x = s.hidden          ' expect error: Object doesn't support this property or method
'=== a read-only property
Class RO
  Property Get V() : V = 1 : End Property
End Class
Set r = New RO
r.V = 2               ' expect error: Wrong number of arguments or invalid property assignment
'=== an unknown class
Set x = New Missing   ' expect error: Class not defined: 'Missing'
'=== an unclosed class
Class Open
  Public X
' expect error: 'End Class' expected (to close 'Class' at line 1)
'=== Me outside a class
x = Me                ' expect error: Object required: 'Me'
