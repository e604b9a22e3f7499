#!/usr/bin/env python3
"""Counts the data members of every class and struct in the headers of a source tree: the public
non-static ones, all non-static ones, and the public static ones apart. Not a test: it prints
figures, largest classes first, for comparing two trees (a branch and main, say).

It reads the headers without a compiler: comments, strings and preprocessor lines are dropped,
each class body is split into declarations at brace depth 0, and a declaration counts as a data
member unless it is a function, a type, an alias, a friend or an access label. Macros in capitals
(JUCE_DECLARE_...) are skipped. Good enough for this code base's headers; check a surprising
figure with MEMBERS=<class>, which lists the members it counted.

usage: count_public_members.py ROOT [FOLDER...]   (folders default to the product's)
output: public <TAB> all <TAB> public static <TAB> header <TAB> class"""
import os, re, signal, sys

signal.signal (signal.SIGPIPE, signal.SIG_DFL)

def clean(src):
    out, i, n = [], 0, len(src)
    while i < n:
        c = src[i]
        if src.startswith('//', i):
            j = src.find('\n', i); i = n if j < 0 else j
        elif src.startswith('/*', i):
            j = src.find('*/', i + 2); i = n if j < 0 else j + 2; out.append(' ')
        elif c == '"' or c == "'":
            if c == '"' and i > 0 and src[i-1] == 'R':  # raw string
                m = re.match(r'"([^(]*)\(', src[i:]); end = src.find(')' + m.group(1) + '"', i)
                i = end + len(m.group(1)) + 2; out.append('""'); continue
            j = i + 1
            while j < n and src[j] != c:
                j += 2 if src[j] == '\\' else 1
            out.append(c + c); i = j + 1
        else:
            out.append(c); i += 1
    text = ''.join(out)
    lines = []
    cont = False
    for line in text.split('\n'):
        s = line.strip()
        if cont or s.startswith('#'):
            cont = s.endswith('\\'); lines.append(''); continue
        lines.append(line)
    return '\n'.join(lines)

def strip_templates(s):
    # remove <...> groups that follow an identifier (template arguments)
    prev = None
    while prev != s:
        prev = s
        s = re.sub(r'(\w)\s*<[^<>;{}]*>', r'\1', s)
    return s

def skip_block(t, i):
    """t[i] == '{' ; returns index after the matching '}'"""
    d = 0
    while i < len(t):
        if t[i] == '{': d += 1
        elif t[i] == '}':
            d -= 1
            if d == 0: return i + 1
        i += 1
    return i

def top_level(s, ch):
    d = 0
    for k, c in enumerate(s):
        if c in '([{': d += 1
        elif c in ')]}': d -= 1
        elif c == ch and d == 0: return k
    return -1

macro_re = re.compile(r'^\s*[A-Z][A-Z0-9_]+\s*(\([^()]*(\([^()]*\))*[^()]*\))?\s*')

def classify(decl):
    d = ' '.join(decl.split())
    while True:
        m = macro_re.match(d)
        if m and m.group(0).strip() and not re.match(r'^[A-Z][A-Z0-9_]+\s*$', d):
            d = d[m.end():]
        else: break
    if not d: return None, 0
    first = d.split()[0]
    if first in ('using', 'typedef', 'friend', 'template', 'enum', 'static_assert', 'namespace'):
        return None, 0
    st = strip_templates(d)
    is_static = bool(re.match(r'^(inline\s+)?(static)\b', st))
    eq = top_level(st, '='); br = top_level(st, '{'); par = st.find('(')
    cut = min([x for x in (eq, br) if x >= 0], default=len(st))
    if re.search(r'\boperator\b', st.split('(')[0]):
        return None, 0  # operator function
    head = st[:cut]
    if '(' in head:
        k = head.find('(')
        after = head[k+1:].lstrip()
        if not (after.startswith('&') or after.startswith('*')):
            return None, 0  # function
    if re.match(r'^(class|struct|union)\b', st) and top_level(st, '{') < 0 and len(st.split()) <= 2:
        return None, 0  # forward declaration
    return ('static' if is_static else 'data'), declarators(st)

def declarators(st):
    """How many names one declaration declares: `int a = 0, b;` declares two."""
    d = 0; n = 1
    for c in st:
        if c in '([{': d += 1
        elif c in ')]}': d -= 1
        elif c == ',' and d == 0: n += 1
    return n

def parse_body(t, i, name, default_access, results, fname):
    """t[i] is just after '{' of class body; returns index after closing '}'"""
    access = default_access
    pub = tot = spub = 0
    members = []
    start = i
    while i < len(t):
        c = t[i]
        if c == '}':
            decl = t[start:i].strip()
            if decl:
                k, n = classify(decl)
                if k == 'data':
                    tot += n; pub += n * (access == 'public')
            results.append((pub, tot, spub, fname, name, members))
            return i + 1
        if c == ':' and t[i+1:i+2] != ':' and t[i-1:i] != ':':
            lab = t[start:i].strip()
            if lab in ('public', 'private', 'protected'):
                access = lab; start = i + 1; i += 1; continue
        if c in '([':
            d = 0
            while i < len(t):
                if t[i] in '([': d += 1
                elif t[i] in ')]': d -= 1
                if d == 0: break
                i += 1
            i += 1; continue
        if c == ';':
            decl = t[start:i]
            k, n = classify(decl)
            if k == 'data':
                tot += n; pub += n * (access == 'public')
                members.append((access, ' '.join(decl.split())))
            elif k == 'static':
                spub += n * (access == 'public')
            start = i + 1; i += 1; continue
        if c == '{':
            so_far = ' '.join(t[start:i].split())
            so_far_nm = macro_re.sub('', so_far) if macro_re.match(so_far) else so_far
            m = re.match(r'^(?:template\s*<.*>\s*)?(class|struct|union)\s+(?:\w+\s+)*?(\w+)?\s*(?:final)?\s*(?::[^{]*)?$', so_far_nm)
            if m and not so_far_nm.startswith('enum'):
                kind, nm = m.group(1), m.group(2) or '(anonymous)'
                i = parse_body(t, i + 1, name + '::' + nm, 'private' if kind == 'class' else 'public', results, fname)
                # a declarator may follow: struct {..} x;
                j = t.find(';', i)
                rest = t[i:j].strip()
                if rest:
                    tot += 1; pub += access == 'public'
                start = j + 1; i = j + 1; continue
            if so_far.startswith('enum') or re.match(r'^(\w+\s+)*enum\b', so_far):
                i = skip_block(t, i); j = t.find(';', i); start = j + 1; i = j + 1; continue
            st = strip_templates(so_far)
            eq = top_level(st, '=')
            pk = st.find('(')
            is_func = pk >= 0 and ((eq < 0 or eq > pk) and not st[pk+1:].lstrip().startswith(('&', '*'))
                                   or re.search(r'\boperator\b', st[:pk]) is not None)
            if is_func:
                i = skip_block(t, i)
                # optional ';' after function body
                j = i
                while j < len(t) and t[j] in ' \t\n': j += 1
                if j < len(t) and t[j] == ';': j += 1
                start = j; i = j; continue
            i = skip_block(t, i); continue  # brace initializer
        i += 1
    return i

def scan(t, fname, results):
    i = 0
    pat = re.compile(r'\b(class|struct)\s+(?:\[\[[^\]]*\]\]\s*)?(?:[A-Z_]+\s+)?(\w+)\s*(?:final\s*)?(?::\s*[^;{}()]*)?\{')
    ns_stack = []
    while True:
        m = pat.search(t, i)
        if not m: return
        pre = t[max(0, m.start()-6):m.start()]
        if 'enum' in pre:
            i = m.end(); continue
        kind, name = m.group(1), m.group(2)
        i = parse_body(t, m.end(), name, 'private' if kind == 'class' else 'public', results, fname)

def main():
    root = sys.argv[1]; folders = sys.argv[2:] or ['engine', 'processor', 'ui', 'update', 'platform', 'deliverables']
    results = []
    for f in folders:
        for dp, _, fs in os.walk(os.path.join(root, f)):
            for fn in sorted(fs):
                if fn.endswith(('.h', '.hpp')):
                    p = os.path.join(dp, fn)
                    scan(clean(open(p, encoding='utf-8', errors='replace').read()), os.path.relpath(p, root), results)
    verbose = os.environ.get('MEMBERS')
    for pub, tot, spub, fname, name, members in sorted(results, key=lambda r: (-r[1], r[4])):
        print(f'{pub}\t{tot}\t{spub}\t{fname}\t{name}')
        if verbose and name == verbose:
            for a, m in members: print('   ', a, m)

main()
