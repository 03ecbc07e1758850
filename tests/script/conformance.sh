#!/usr/bin/env bash
# Measures the interpreter against a public VBScript conformance suite whose files are
# passed in by path (they are another project's code and are not kept here):
#   tests/script/conformance.sh [-v] LANG.vbs API.vbs [QVSCRIPT]
# Each file is cut into top-level units (one per procedure or class, and statement groups
# between blank lines). Unit k runs through qvscript after every definition and every
# statement unit before it that ran cleanly, so one construct the interpreter refuses
# costs its own checks only. The suite's harness functions (ok, todo_wine_ok, getVT, ...)
# are replaced by a small stand-in written in the language; units that need the harness's
# native objects (testObj, collectionObj, unkObj, the "test" item) or the operating
# system's objects (GetObject) are left out of the count. A unit that fails to compile
# counts each of its ok calls as failed; a unit that stops with a runtime error counts the
# error as a failed check, plus the ok calls it did not reach.
set -euo pipefail
verbose=0
if [ "${1:-}" = "-v" ]; then verbose=1; shift; fi
if [ $# -lt 2 ]; then
  echo "usage: $0 [-v] LANG.vbs API.vbs [QVSCRIPT]" >&2
  exit 2
fi
here="$(cd "$(dirname "$0")" && pwd)"
exe="${3:-$here/../../build/s/tools/qvscript/qvscript}"
exec python3 - "$verbose" "$exe" "$1" "$2" <<'PY'
import os, re, subprocess, sys, tempfile

verbose, exe = sys.argv[1] == "1", sys.argv[2]
suites = sys.argv[3:]

PRELUDE = r'''
Dim qvcOn
qvcOn = False
Sub ok(cond, msg)
    If Not qvcOn Then Exit Sub
    ' No On Error here: On Error GoTo 0 would clear the Err object the suite checks next.
    If cond Then
        WScript.Echo "QVC:P"
    Else
        WScript.Echo "QVC:F:" & msg
    End If
End Sub
Sub todo_wine_ok(cond, msg)
    ok cond, msg
End Sub
Function isEnglishLang
    isEnglishLang = True
End Function
Function firstDayOfWeek
    firstDayOfWeek = 1
End Function
Function MaxCharSize
    MaxCharSize = 1
End Function
Function doubleAsString(d)
    doubleAsString = CStr(d)
End Function
Function isNullDisp(o)
    isNullDisp = (o Is Nothing)
End Function
Function isArrayFixed(a)
    isArrayFixed = True
End Function
Sub testArray(n, a)
End Sub
Sub testDisp(o)
End Sub
Sub reportSuccess()
End Sub
Function qvcVT(v, t)
    Dim s
    If IsObject(v) Then
        s = "VT_DISPATCH"
    ElseIf IsArray(v) Then
        s = "VT_ARRAY|VT_VARIANT"
    Else
        Select Case VarType(v)
        Case 0: s = "VT_EMPTY"
        Case 1: s = "VT_NULL"
        Case 2: s = "VT_I2"
        Case 3: s = "VT_I4"
        Case 4: s = "VT_R4"
        Case 5: s = "VT_R8"
        Case 6: s = "VT_CY"
        Case 7: s = "VT_DATE"
        Case 8: s = "VT_BSTR"
        Case 10: s = "VT_ERROR"
        Case 11: s = "VT_BOOL"
        Case 17: s = "VT_UI1"
        Case Else: s = "VT_?" & VarType(v)
        End Select
    End If
    If t Then s = s & "*"
    qvcVT = s
End Function
'''

# Names that are not variables: a getVT of them (or of a call to them) is not by reference.
BUILTIN = set("""
empty null nothing true false me err wscript
abs array asc ascb ascw atn cbool cbyte ccur cdate cdbl chr chrb chrw cint clng cos createobject csng cstr
date dateadd datediff datepart dateserial datevalue day escape eval exp filter fix formatcurrency
formatdatetime formatnumber formatpercent getlocale getobject getref hex hour inputbox instr instrb
instrrev int isarray isdate isempty isnull isnumeric isobject join lbound lcase left leftb len lenb
loadpicture log ltrim mid midb minute month monthname msgbox now oct replace rgb right rightb rnd round
rtrim scriptengine scriptenginebuildversion scriptenginemajorversion scriptengineminorversion second
setlocale sgn sin space split sqr strcomp string strreverse tan time timer timeserial timevalue trim
typename ubound ucase unescape vartype weekday weekdayname year
""".split())
NATIVE = re.compile(r'\b(testObj|collectionObj|unkObj|GetObject)\b|(?<![.\w])test(?![\w(])', re.I)

def code_part(line):
    """The line without string literals and comments (for keyword and name tests)."""
    out, i, n = [], 0, len(line)
    while i < n:
        c = line[i]
        if c == '"':
            j = i + 1
            while j < n:
                if line[j] == '"':
                    if j + 1 < n and line[j + 1] == '"':
                        j += 2
                        continue
                    break
                j += 1
            out.append('""')
            i = j + 1
            continue
        if c == "'":
            break
        if line[i:i+4].lower() == 'rem ' and (i == 0 or not (line[i-1].isalnum() or line[i-1] in '._')):
            break
        out.append(c)
        i += 1
    return ''.join(out)

DEF_START = re.compile(r'^\s*(?:(?:public|private)\s+)?(?:default\s+)?(sub|function|class)\s+\w', re.I)

def units(text):
    lines = text.replace('\r\n', '\n').split('\n')
    out = []   # (kind, text) kind: 'def' or 'stmt'
    cur = []
    i = 0
    def flush():
        if any(l.strip() and not l.strip().startswith("'") for l in cur):
            out.append(('stmt', '\n'.join(cur)))
        cur.clear()
    while i < len(lines):
        line = lines[i]
        m = DEF_START.match(code_part(line))
        if m:
            flush()
            kind = m.group(1).lower()
            end = re.compile(r'\bend\s+' + kind + r'\b', re.I)
            block = [line]
            j = i
            while not end.search(code_part(lines[j])) and j + 1 < len(lines):
                j += 1
                block.append(lines[j])
            # Statements after the End on its line belong to the statement stream.
            last = block[-1]
            em = None
            for em in end.finditer(last):
                pass
            rest = last[em.end():] if em else ''
            if em and rest.strip(' :\t'):
                block[-1] = last[:em.end()]
                out.append(('def', '\n'.join(block)))
                cur.append(rest.strip().lstrip(':'))
            else:
                out.append(('def', '\n'.join(block)))
            i = j + 1
            continue
        if not line.strip():
            flush()
        else:
            cur.append(line)
        i += 1
    flush()
    return out

def balanced_arg(s, start):
    depth, i, instr = 0, start, False
    while i < len(s):
        c = s[i]
        if instr:
            if c == '"':
                if i + 1 < len(s) and s[i + 1] == '"':
                    i += 2
                    continue
                instr = False
        elif c == '"':
            instr = True
        elif c == '(':
            depth += 1
        elif c == ')':
            if depth == 0:
                return i
            depth -= 1
        i += 1
    return -1

def rewrite_getvt(src):
    out, pos = [], 0
    pat = re.compile(r'\bgetVT\s*\(', re.I)
    while True:
        m = pat.search(src, pos)
        if not m:
            out.append(src[pos:])
            return ''.join(out)
        # Skip matches inside string literals: count quotes on the line before the match.
        line_start = src.rfind('\n', 0, m.start()) + 1
        if src[line_start:m.start()].count('"') % 2 == 1:
            out.append(src[pos:m.end()])
            pos = m.end()
            continue
        close = balanced_arg(src, m.end())
        if close < 0:
            out.append(src[pos:])
            return ''.join(out)
        arg = src[m.end():close].strip()
        head = re.match(r'^([A-Za-z]\w*)\s*(\(.*\))?$', arg, re.S)
        byref = bool(head) and head.group(1).lower() not in BUILTIN and \
            not (head.group(2) and re.fullmatch(r'\(\s*\)', head.group(2)))
        out.append(src[pos:m.start()])
        out.append('qvcVT(' + rewrite_getvt(src[m.end():close]) + ', ' + ('True' if byref else 'False') + ')')
        pos = close + 1

def count_oks(text):
    return sum(len(re.findall(r'(?<![.\w])(?:todo_wine_)?ok\b', code_part(l), re.I)) for l in text.split('\n'))

def run(script):
    with tempfile.NamedTemporaryFile('w', suffix='.vbs', delete=False, dir=tmpdir) as f:
        f.write(script)
        name = f.name
    try:
        p = subprocess.run([exe, '//NoLogo', '//T:20', name], capture_output=True, text=True,
                           errors='replace', timeout=60, cwd=tmpdir)
        return p.returncode, p.stdout, p.stderr
    except subprocess.TimeoutExpired:
        return 1, '', 'killed: timeout'
    finally:
        os.unlink(name)

tmpdir = tempfile.mkdtemp(prefix='qvc_')
total_p = total_f = 0
for path in suites:
    text = open(path, encoding='utf-8', errors='replace').read()
    head = ''
    m = re.match(r"^((?:\s*'.*\n|\s*\n)*\s*)(option\s+explicit)\b", text, re.I)
    if m:
        head = 'Option Explicit\n'
        text = text[:m.start(2)] + text[m.end(2):]
    us = [(k, rewrite_getvt(t)) for k, t in units(text)]
    consts = set(n.lower() for k, t in us for n in re.findall(r'(?i)\bconst\s+(\w+)', t))
    consts |= set(n.lower() for k, t in us for n in re.findall(r'(?i),\s*(\w+)\s*=', t) if re.search(r'(?i)\bconst\b', t))
    # Const names are not variables either.
    us = [(k, re.sub(r'qvcVT\((\w+), True\)', lambda mm: 'qvcVT(%s, False)' % mm.group(1)
                     if mm.group(1).lower() in consts or mm.group(1).lower().startswith('vb') else mm.group(0), t))
          for k, t in us]
    live = [True] * len(us)
    def uses_native(t):
        return bool(NATIVE.search('\n'.join(code_part(l) for l in t.split('\n'))))
    # Procedures that use the harness's natives make their callers need them too.
    native_defs = set()
    for k, t in us:
        mdef = DEF_START.match(code_part(t.split('\n')[0]))
        if k == 'def' and mdef and mdef.group(1).lower() != 'class' and uses_native(t):
            native_defs.add(re.match(r'\s*(?:(?:public|private)\s+)?(?:default\s+)?\w+\s+(\w+)', t, re.I).group(1).lower())
    def calls_native(t):
        code = '\n'.join(code_part(l) for l in t.split('\n')).lower()
        return any(re.search(r'\b' + re.escape(n) + r'\b', code) for n in native_defs)
    native = [k == 'stmt' and (uses_native(t) or calls_native(t)) for k, t in us]
    for i, n in enumerate(native):
        if n:
            live[i] = False
    excluded = sum(native)
    results = {}   # unit -> (passed, [failure messages])
    done_upto = -1
    fails = []
    nomark = set()   # units that continue the block of the unit before them
    markers = {}
    def build(counting_from, compile_only):
        parts = [head, 'WScript.Quit 0\n' if compile_only else '', PRELUDE]
        starts = []
        markers.clear()
        line = sum(p.count('\n') for p in parts) + 1
        for i, (k, t) in enumerate(us):
            if not live[i]:
                starts.append(None)
                continue
            if k == 'stmt' and i not in nomark:
                markers[line] = i
                marker = 'qvcOn = %s : WScript.Echo "QVC:U:%d"\n' % ('True' if i > counting_from else 'False', i)
                parts.append(marker)
                line += 1
            starts.append((line, line + t.count('\n')))
            parts.append(t + '\n')
            line += t.count('\n') + 1
        parts.append('qvcOn = False\nWScript.Echo "QVC:END"\n')
        return ''.join(parts), starts
    def unit_at(starts, ln):
        for i, se in enumerate(starts):
            if se and se[0] <= ln <= se[1]:
                return i
        return None
    # Units the interpreter refuses to compile are taken out one by one.
    while True:
        script, starts = build(-1, True)
        rc, out, err = run(script)
        if 'Compilation error' not in err:
            break
        mm = re.search(r'\((\d+), \d+\) Compilation error', err)
        if mm and int(mm.group(1)) in markers:
            # A blank line inside a block: the unit belongs to the one before it.
            nomark.add(markers[int(mm.group(1))])
            continue
        u = unit_at(starts, int(mm.group(1))) if mm else None
        if u is None:
            print('%s: compilation error outside the suite units: %s' % (os.path.basename(path), err.strip()))
            break
        live[u] = False
        prev = [j for j in range(u) if us[j][0] == 'stmt']
        if prev and native[prev[-1]]:
            # The rest of a block that uses the harness's native objects.
            native[u] = True
            excluded += 1
            continue
        n = count_oks(us[u][1])
        results[u] = (0, ['unit refused (%d checks): %s' % (n, err.strip().splitlines()[0])] * max(n, 1))
    # Then runs; a unit that stops with a runtime error is taken out and the rest runs again.
    while True:
        script, starts = build(done_upto, False)
        rc, out, err = run(script)
        cur_unit = None
        for l in out.split('\n'):
            if l.startswith('QVC:U:'):
                cur_unit = int(l[6:])
                if cur_unit > done_upto:
                    results.setdefault(cur_unit, (0, []))
            elif l.startswith('QVC:P') and cur_unit is not None and cur_unit > done_upto:
                p0, f0 = results[cur_unit]
                results[cur_unit] = (p0 + 1, f0)
            elif l.startswith('QVC:F:') and cur_unit is not None and cur_unit > done_upto:
                p0, f0 = results[cur_unit]
                results[cur_unit] = (p0, f0 + ['check failed: ' + l[6:]])
        if 'QVC:END' in out or cur_unit is None:
            if 'QVC:END' not in out:
                print('%s: run failed: %s' % (os.path.basename(path), err.strip()))
            break
        errline = (err.strip().splitlines() or ['no output'])[0]
        p0, f0 = results[cur_unit]
        rest = max(count_oks(us[cur_unit][1]) - p0 - len(f0), 0)
        results[cur_unit] = (p0, f0 + ['unit stopped (+%d checks not reached): %s' % (rest, errline)] * (1 + rest))
        live[cur_unit] = False
        done_upto = cur_unit
    passed = sum(p for p, f in results.values())
    failed = sum(len(f) for p, f in results.values())
    name = os.path.basename(path)
    total = passed + failed
    pct = 100.0 * passed / total if total else 0.0
    print('%s: passed %d, failed %d (%.1f %%); %d units left out (harness natives)' % (name, passed, failed, pct, excluded))
    if verbose:
        for u in sorted(results):
            seen = set()
            for f in results[u][1]:
                if f in seen:
                    continue
                seen.add(f)
                print('  %s    [unit: %s]' % (f, us[u][1].strip().split('\n')[0].strip()[:80]))
    total_p += passed
    total_f += failed
t = total_p + total_f
print('all: passed %d, failed %d (%.1f %%)' % (total_p, total_f, 100.0 * total_p / t if t else 0.0))
PY
