#!/usr/bin/env python3
"""Groups the sources of a test program or a library into unity files whose
members cannot see each other's file-local names.

  unity_groups.py SIZE FILE...   one line per file: "<group> <file>"; group 0
                                 means the file is compiled alone
  unity_groups.py --explain A B  why two files may not share a unity file
  unity_groups.py --report LIST [REGEX]
                                 per target of LIST (see --cmake) whose name
                                 matches REGEX (default: the test programs,
                                 "_tests$"): its compiles, and each source
                                 compiled alone with the names that keep it
                                 from the others
  unity_groups.py --cmake LIST OUT
                                 LIST: "size;target;source" lines of the test
                                 programs and libraries (size: the most
                                 sources of one unity file); OUT: the CMake
                                 settings that build each from its groups

In a unity file every source sees the names and macros of the sources before
it. A second definition of the same name is a compile error, but a second
overload, a macro or a using-directive changes what a later file calls
without a word. So two files share a group only when
- neither declares at namespace scope (anonymous namespaces, `static`,
  types, enumerators, aliases, variables, functions) a name that the other
  one mentions, nor a function that the other one's project headers call
  unqualified;
- a prototype or using-declaration that both mention is the same in both;
- a using-directive of one shows the other none of the names that the test
  sources declare in that namespace.
A function defined as a project header that the file includes declares it
(the same namespace and parameter types) and the same type alias in both
files add nothing; a name after a type in a header (`void Append(`) is a
declaration, not a call. A table macro that the file undefines again, with
no include after its definition and no project header defining it, ends
with the file. A file that defines or undefines any other macro or sets a
pragma (a header included after it could read it), defines or declares a
free operator (one more
overload for every operator expression after it), or asks for it with
"unity: alone", stays alone; so does a file whose using-directive names a
namespace that no project file opens (the standard library's: its names are
not known here). In a library, definitions of what a header declared
(`CName::Member`, `CName::~CName`, `int CName::s_count`) add no name, but an
explicit specialisation (`template <>`) does; export macros (`FOO_API`),
`__declspec(...)` and `__attribute__((...))` are not names. Sources compiled
alone are listed with SKIP_UNITY_BUILD_INCLUSION; so are the sources that the
build makes (under the build folder) and those that several targets compile.
"""
import os
import re
import sys

TOKEN = re.compile(r'[A-Za-z_]\w*|::|[{}()\[\];=<>,]|\S')
GTEST_MACROS = {
    'TEST', 'TEST_F', 'TEST_P', 'TYPED_TEST', 'TYPED_TEST_P', 'TYPED_TEST_SUITE',
    'TYPED_TEST_SUITE_P', 'REGISTER_TYPED_TEST_SUITE_P', 'INSTANTIATE_TEST_SUITE_P',
    'INSTANTIATE_TYPED_TEST_SUITE_P', 'GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST',
    'MATCHER', 'MATCHER_P', 'MATCHER_P2', 'MATCHER_P3', 'ACTION', 'ACTION_P', 'ACTION_P2',
}
KEYWORDS = {
    'const', 'constexpr', 'static', 'inline', 'extern', 'volatile', 'mutable', 'unsigned',
    'signed', 'int', 'char', 'bool', 'float', 'double', 'long', 'short', 'void', 'auto',
    'wchar_t', 'operator', 'typename', 'template', 'struct', 'class', 'union', 'enum',
    'final', 'override', 'noexcept', 'decltype', 'sizeof', 'alignas', 'thread_local',
}


# Words that stand beside a declaration's name without being one: the export
# macros of the libraries (FOO_API) and the compilers' attributes.
EXPORT_MACRO = re.compile(r'^[A-Z][A-Z0-9_]*_API$')


def drop_attributes(tokens):
    """The tokens without export macros, `__declspec(...)` and
    `__attribute__((...))`, so that `class FOO_API CName` declares CName."""
    out, i = [], 0
    while i < len(tokens):
        tok = tokens[i]
        if tok in ('__declspec', '__attribute__', 'alignas') and tokens[i + 1:i + 2] == ['(']:
            depth, i = 0, i + 1
            while i < len(tokens):
                depth += {'(': 1, ')': -1}.get(tokens[i], 0)
                i += 1
                if depth == 0:
                    break
            continue
        if not EXPORT_MACRO.match(tok):
            out.append(tok)
        i += 1
    return out


def strip_source(text):
    """The text without comments, strings and character literals."""
    out = re.sub(r'R"(\w*)\((?:.|\n)*?\)\1"', '""', text)
    out = re.sub(r'//[^\n]*|/\*(?:.|\n)*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'',
                 lambda m: '\n' * m.group(0).count('\n') if m.group(0)[0] == '/' else '""', out)
    return out


class FileNames:
    """What one source declares at namespace scope, defines as macros, mentions."""

    def __init__(self, path):
        self.why_alone = None
        if not os.path.isfile(path):
            # a generated source: its text is not known when the groups are made
            raw, self.why_alone = 'unity: alone', 'generated'
        else:
            with open(path, encoding='utf-8', errors='replace') as f:
                raw = f.read()
        self.alone = 'unity: alone' in raw
        if self.alone and not self.why_alone:
            self.why_alone = 'asks to be alone'
        text = strip_source(raw)
        self.macros, code = set(), []
        defined, undefined, included_after, other, macro_words = [], set(), False, None, set()
        for line in re.sub(r'\\\n', ' ', text).split('\n'):
            m = re.match(r'\s*#\s*(\w+)\s*(\w*)', line)
            if not m:
                code.append(line)
                continue
            if m.group(1) == 'include':
                included_after = included_after or bool(defined)
            elif m.group(1) in ('define', 'undef', 'pragma'):
                self.macros.add(m.group(2))
                if m.group(1) == 'define':
                    defined.append(m.group(2))
                    # what the macro's body names, the file mentions
                    macro_words |= set(re.findall(r'[A-Za-z_]\w*', line[m.end():]))
                elif m.group(1) == 'undef' and m.group(2) in defined:
                    undefined.add(m.group(2))
                else:
                    other = other or '#%s %s' % (m.group(1), m.group(2))
        # A table macro that the file undefines again and that no header
        # after it reads ends with the file; any other macro or pragma may
        # reach the sources after it.
        for name in defined:
            if name not in undefined or included_after or header_macro(name):
                other = other or '#define %s' % name
        if other:
            self.alone = True
            self.why_alone = self.why_alone or other
        self._table_macros = set(defined)
        tokens = drop_attributes(TOKEN.findall('\n'.join(code)))
        # every word, for the macros (a macro replaces a member's name too);
        # without the names reached only as members (`k.Open()`, `p->W`): no
        # file-local name of another source can change what they name
        self.words = {t for t in tokens if t[0].isalpha() or t[0] == '_'} | self.macros | macro_words
        # names qualified by a namespace or class (`kyrtest::Near`) are
        # looked up there only: apart, as (scope, name)
        self.mentions, self.qualified = unqualified_words('\n'.join(code))
        self.mentions |= self.macros | macro_words
        self.header_calls = set()
        includes = [os.path.basename(h) for h in re.findall(r'^\s*#\s*include\s*"([^"]+)"', raw, re.M)]
        for header in includes:
            self.header_calls |= header_words(header)
        self.declared, self.using, self.prototypes = set(), set(), {}
        self.using_in, self.global_using = set(), set()
        self.in_namespace, self._where, self.functions = {}, '', set()
        self.signatures, self._extern, self._local = {}, {}, set()
        self.specialised = set()
        self._scan(tokens)
        self._drop_declared_in_headers(includes)

    def _drop_declared_in_headers(self, includes):
        """A function defined with external linkage exactly as a project
        header that the file includes declares it (the same namespace and
        parameter types) is that header's function, no new name: the other
        sources of the target see its prototype anyway."""
        if not self._extern:
            return
        declared = {}
        for header in includes:
            for name, sigs in header_signatures(header).items():
                declared.setdefault(name, set()).update(sigs)
        for name, sigs in self._extern.items():
            if name not in self._local and sigs <= declared.get(name, set()):
                self.declared.discard(name)
                self.functions.discard(name)

    def _scan(self, tokens):
        scopes, statement, expect_enumerator, names = [], [], False, []
        for tok in tokens:
            if tok in self._table_macros and all(s in ('ns', 'anon', 'enum') for s in scopes):
                # a table macro used where it may declare names that the
                # scan cannot see (definitions, enumerators)
                self.alone = True
                self.why_alone = self.why_alone or 'the table macro %s at namespace scope' % tok
            if scopes and scopes[-1] == 'enum':
                if expect_enumerator and self._word(tok):
                    self._add(tok)
                expect_enumerator = tok == ','
            if not all(s in ('ns', 'anon') for s in scopes):
                if tok == '{':
                    scopes.append('other')
                    names.append('')
                elif tok == '}':
                    scopes.pop()
                    names.pop()
                    if all(s in ('ns', 'anon') for s in scopes) and '=' not in statement:
                        statement = []
                continue
            if tok == '{':
                if statement[:1] == ['namespace'] or statement[:2] == ['extern', '""']:
                    scopes.append('anon' if statement == ['namespace'] else 'ns')
                    names.append(statement[-1] if len(statement) > 1 else '')
                    self._where = [n for n in names if n][-1:] and [n for n in names if n][-1] or ''
                    statement = []
                    continue
                self._declare(statement, 'anon' in scopes)
                unscoped_enum = 'enum' in statement and not {'class', 'struct'} & set(statement)
                scopes.append('enum' if unscoped_enum else 'other')
                names.append('')
                expect_enumerator = unscoped_enum
                if '=' not in statement:
                    statement = []
            elif tok == '}':
                if scopes:
                    scopes.pop()
                    names.pop()
                    self._where = ([n for n in names if n] or [''])[-1]
                statement = []
            elif tok == ';':
                if not self._prototype(statement, 'anon' in scopes):
                    self._declare(statement)
                statement = []
            else:
                statement.append(tok)

    def _prototype(self, st, anonymous):
        """Records a declaration of something defined elsewhere (a function
        prototype without `static`, a forward-declared type, an `extern`
        variable, a using-declaration): the same one in two files changes
        nothing."""
        if not st or '=' in outside_parentheses(st) or st[0] == 'static_assert':
            return False
        if st[0] == 'using' and st[1:2] != ['namespace']:
            self.prototypes[st[-1]] = ' '.join(st)
            self.in_namespace.setdefault(self._where, set()).add(st[-1])
            return True
        if anonymous or 'static' in st:
            return False
        words = [t for t in st if self._word(t)]
        if st[0] in ('class', 'struct') and len(st) == 2:
            return True
        if st[0] == 'extern' or ('(' in st and st[0] not in ('using', 'typedef')):
            depth, name = 0, None
            for tok in st:
                if tok == '(' and depth == 0:
                    break
                depth += {'<': 1, '>': -1}.get(tok, 0)
                if depth == 0 and self._word(tok):
                    name = tok
            if name and name not in GTEST_MACROS:
                if st[0] != 'extern' or '(' in st:
                    self.signatures.setdefault(name, set()).add((self._where, signature(st)))
                self.prototypes[name] = ' '.join(st)
                self.in_namespace.setdefault(self._where, set()).add(name)
                return True
            return bool(words) and st[0] == 'extern'
        return False

    def _alias(self, name, st):
        """A type alias: the same alias of the same type in two files is
        allowed twice and changes nothing (like a prototype); one that only
        one of them has, or that differs, keeps them apart."""
        if '(' in st or name in self.prototypes:
            self._add(name)
            return
        self.prototypes[name] = '%s: %s' % (self._where, ' '.join(st))
        self.in_namespace.setdefault(self._where, set()).add(name)

    def _add(self, name):
        self.declared.add(name)
        self.in_namespace.setdefault(self._where, set()).add(name)

    def _declare(self, st, local=False):
        if not st or st[0] == 'static_assert':
            return
        if st[:2] == ['using', 'namespace']:
            self.using.add(''.join(st[2:]))
            self.using_in.add(self._where)
            if not self._where:
                self.global_using.add(''.join(st[2:]))
            return
        special = st[:3] == ['template', '<', '>']
        st = self._drop_templates(st)
        for i, tok in enumerate(st):
            if tok in ('struct', 'class', 'union', 'enum'):
                rest = [t for t in st[i + 1:] if t not in ('class', 'struct', 'final')]
                if rest and self._word(rest[0]):
                    self._add(rest[0])
                return
        if st[0] == 'using' and '=' in st:
            self._alias(st[1], st)
            return
        if st[0] == 'typedef' or st[0] == 'using':
            names = [t for t in st if self._word(t)]
            if names:
                self._alias(names[-1], st)
            return
        depth, last, stop, prev, qualified = 0, None, None, '', False
        st = [t for i, t in enumerate(st) if not (t == '~' and st[i - 1:i] == ['::'])]
        for tok in st:
            if tok == 'operator' and depth == 0:
                if prev != '::':
                    # a free operator is one more overload for every file after it
                    self.alone = True
                    self.why_alone = self.why_alone or 'a free operator'
                return
            if tok in ('(', '=', '[') and depth == 0:
                stop = tok
                break
            if tok == '<':
                depth += 1
            elif tok == '>':
                depth -= 1
            elif depth == 0 and self._word(tok):
                last, qualified = tok, prev == '::'
            prev = tok
        if qualified and not special:
            # CName::Member or ns::Function: defines what a header declared
            return
        if last and last not in GTEST_MACROS:
            self._add(last)
            if special:
                # `template <> int CReader::Read<int>`: also what `r.Read(2)`
                # of another source instantiates
                self.specialised.add(last)
            if stop == '(':
                self.functions.add(last)
            if stop == '(' and not local and 'static' not in st and not special:
                self._extern.setdefault(last, set()).add((self._where, signature(st)))
            else:
                self._local.add(last)

    @staticmethod
    def _drop_templates(st):
        out, depth = [], 0
        i = 0
        while i < len(st):
            if st[i] == 'template' and i + 1 < len(st) and st[i + 1] == '<':
                depth, i = 1, i + 2
                while i < len(st) and depth:
                    depth += {'<': 1, '>': -1}.get(st[i], 0)
                    i += 1
                continue
            out.append(st[i])
            i += 1
        return out

    @staticmethod
    def _word(tok):
        return (tok[0].isalpha() or tok[0] == '_') and tok not in KEYWORDS


# C++'s operators as the compiler reads them (the longest first), so that
# `a-->b` is `--` and `>`, not a member access
OPERATOR_TOKEN = re.compile(r'[A-Za-z_]\w*|\d[\w.]*|\.\.\.|->\*?|--|\+\+|::|\S')


# words before `::` that are no scope (`return ::Near(1)`, `using ::Pick;`)
NOT_SCOPES = KEYWORDS | {'return', 'else', 'case', 'throw', 'new', 'delete', 'do', 'co_return', 'co_await',
                         'co_yield', 'sizeof', 'decltype', 'typeid', 'and', 'or', 'not', 'noexcept', 'alignof',
                         'using', 'goto', 'public', 'private', 'protected', 'friend', 'virtual', 'explicit',
                         'typedef', 'register', 'if', 'while', 'for', 'switch'}


def unqualified_words(code):
    """The names of a source's code but those reached only as members, and
    apart the names qualified by a named scope. A name right after `.` or
    `->` is looked up in the object's class, where no name of another source
    of the unity file is, unless `<` or `::` follows it (`r.Read<int>`,
    `p->CBase::Draw`: then the name is looked up in the enclosing scope
    too). A name after `scope::` (`kyrtest::Near`, `CName::kSize`) is looked
    up in that namespace or class only: another source's file-local names
    and using-directives at file scope cannot reach it, only what that
    source declares in a namespace of that name (clash() checks those
    pairs). `::Name` and a name after `>::` count as unqualified. An
    explicit specialisation of a member is checked against every word
    (FileNames.words). Returns (words, {(scope, name)})."""
    tokens = OPERATOR_TOKEN.findall(code)
    words, qualified = set(), set()
    for i, tok in enumerate(tokens):
        if not (tok[0].isalpha() or tok[0] == '_'):
            continue
        member = i > 0 and tokens[i - 1] in ('.', '->')
        if member and tokens[i + 1:i + 2] not in (['<'], ['::']):
            continue
        scope = tokens[i - 2] if i > 1 and tokens[i - 1] == '::' else ''
        if (scope[:1].isalpha() or scope[:1] == '_') and scope not in NOT_SCOPES and not \
                (i > 2 and tokens[i - 3] in ('.', '->')):
            qualified.add((scope, tok))
            continue
        words.add(tok)
    return words, qualified


def outside_parentheses(st):
    """The tokens that no parentheses enclose (a default argument's `=` is
    not an initialisation)."""
    out, depth = [], 0
    for tok in st:
        depth += {'(': 1, ')': -1}.get(tok, 0)
        if depth == 0 and tok not in '()':
            out.append(tok)
    return out


def signature(st):
    """The parameter types of the first parameter list of a declaration's
    tokens, without the parameters' names and default values."""
    start = st.index('(') if '(' in st else len(st)
    params, current, depth = [], [], 0
    for tok in st[start + 1:]:
        if tok in '([<':
            depth += 1
        elif tok in ')]>':
            if depth == 0:
                break
            depth -= 1
        if tok == ',' and depth == 0:
            params.append(current)
            current = []
        else:
            current.append(tok)
    params.append(current)
    out = []
    for p in params:
        if '=' in p:
            p = p[:p.index('=')]
        if len(p) > 1 and FileNames._word(p[-1]) and p[-2] != '::':
            p = p[:-1]
        out.append(' '.join(p))
    return ', '.join(out)


_signatures = {}
_header_macros = set()


def header_macro(name):
    """Whether a project header defines the macro (a source that defines
    and undefines it again would take it from the sources after it)."""
    if not _header_macros:
        header_words('')  # lists the project's headers
        _header_macros.add('')
        for path in _headers.values():
            with open(path, encoding='utf-8', errors='replace') as f:
                _header_macros.update(re.findall(r'^\s*#\s*define\s+(\w+)', f.read(), re.M))
    return name in _header_macros


def header_signatures(name):
    """The functions that a project header and the project headers it
    includes declare: name -> {(namespace, parameter types)}."""
    header_words(name)  # lists the project's headers
    if name in _signatures or name not in _headers:
        return _signatures.get(name, {})
    _signatures[name] = {}
    with open(_headers[name], encoding='utf-8', errors='replace') as f:
        raw = f.read()
    found = {}
    for key, sigs in FileNames(_headers[name]).signatures.items():
        found.setdefault(key, set()).update(sigs)
    for inner in re.findall(r'^\s*#\s*include\s*"([^"]+)"', raw, re.M):
        for key, sigs in header_signatures(os.path.basename(inner)).items():
            found.setdefault(key, set()).update(sigs)
    _signatures[name] = found
    return found


ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
_namespaces = {}


def _repo_files(suffixes):
    for folder, dirs, files in os.walk(ROOT):
        dirs[:] = [d for d in dirs if d not in ('build', '.git', 'data', 'docs')]
        for name in files:
            if name.endswith(suffixes):
                yield folder, name


_texts = {}


def namespace_names(ns):
    """The names that the project's sources and headers declare in namespace
    ns, or None when none of them opens it (the standard library's, say:
    its names are not known here)."""
    if not _texts:
        for folder, name in _repo_files(('.h', '.hpp', '.inl', '.cpp')):
            path = os.path.join(folder, name)
            with open(path, encoding='utf-8', errors='replace') as f:
                _texts[path] = f.read()
    if ns not in _namespaces:
        pattern = re.compile(r'namespace\s+%s\s*\{' % re.escape(ns))
        found = [path for path, text in _texts.items() if pattern.search(text)]
        _namespaces[ns] = set() if found else None
        for path in found:
            _namespaces[ns] |= FileNames(path).in_namespace.get(ns, set())
    return _namespaces[ns]


_headers, _header_words = {}, {}
# words after which a name and '(' are still a call
CALL_WORDS = {'return', 'else', 'case', 'throw', 'new', 'delete', 'do', 'co_return', 'co_await',
              'co_yield', 'sizeof', 'decltype', 'typeid', 'and', 'or', 'not', 'noexcept', 'alignof'}


def called_words(tokens):
    """The names a text calls unqualified or through the global namespace
    (not members, not names qualified by a namespace or class). A name after
    a type (`void Append(`, `~CList(`) is declared, not called: a member's
    declaration is no call that a file-local function could take over."""
    words = set()
    members = class_members(tokens)
    for i in range(len(tokens) - 1):
        tok = tokens[i]
        if tokens[i + 1] != '(' or not (tok[0].isalpha() or tok[0] == '_'):
            continue
        if tok in members[i]:
            # in a class that has a member function of that name: the call
            # is the member's (class scope is looked up first, and a member
            # found there takes no other overloads)
            continue
        before = tokens[i - 1] if i else ''
        macro_body = i > 1 and tokens[i - 2] == 'define'
        if before == '~' or (not macro_body and (before[:1].isalpha() or before[:1] == '_')
                             and before not in CALL_WORDS):
            # a type before the name: a declaration (a member's, say), not a call
            continue
        if before in ('*', '&') and returns_pointer(tokens, i):
            # `SParagraph* AddParagraph(`, `CGraph& Text(`: a declaration too
            continue
        member = before == '.' or (before == '>' and i > 1 and tokens[i - 2] == '-')
        qualified = before == '::' and i > 1 and (tokens[i - 2][0].isalnum() or tokens[i - 2][0] in '_>')
        if not member and not qualified:
            words.add(tok)
    return words


ACCESS_WORDS = {'public', 'private', 'protected'}


def class_head(st):
    """Whether the tokens before a `{` open a class's body: `class`, `struct`
    or `union` (not `enum class`), then at most its name (`CName`,
    `ns::CName`, `TName<int>`; export macros and attributes aside), `final`
    and a base list. A function that
    returns a class (`struct SFoo Make() {`) or a variable with braces
    (`struct SFoo kFoo {`, `= {`) is none."""
    st = drop_attributes(st)
    at, depth = None, 0
    for k, t in enumerate(st):
        depth += {'<': 1, '>': -1, '(': 1, ')': -1}.get(t, 0)
        if depth == 0 and t in ('class', 'struct', 'union') and (k == 0 or st[k - 1] != 'enum'):
            at = k
    if at is None or '=' in st[:at]:
        return False
    rest, depth, words, prev = st[at + 1:], 0, 0, ''
    for k, t in enumerate(rest):
        if t == '<':
            depth += 1
        elif t == '>':
            depth -= 1
        elif depth > 0:
            pass
        elif t == ':':
            # the base list: no parentheses, no initialiser
            return '(' not in rest[k:] and '=' not in rest[k:]
        elif t == 'final':
            pass
        elif t[0].isalpha() or t[0] == '_':
            words += prev != '::'
            if words > 1:
                return False
        elif t != '::':
            return False
        prev = t
    return True


def class_members(tokens):
    """For each token, the names of the member functions that the classes
    around it declare in their bodies (`class C { int Find(int); void
    Use() { Find(2); } };`: at `Find(2)`, {Find, Use}). A member function is
    a name followed by `(` directly in the class's body, before any `=` or
    other `(` of its declaration, not a friend; base classes' members are
    not known here."""
    n = len(tokens)
    body_end, depth_stack, opens = {}, [], []
    statement_start = 0
    for i, tok in enumerate(tokens):
        if tok == '{':
            opens.append((i, class_head(tokens[statement_start:i])))
            depth_stack.append(i)
            statement_start = i + 1
        elif tok == '}':
            if depth_stack:
                body_end[depth_stack.pop()] = i
            statement_start = i + 1
        elif tok == ';' or (tok == ':' and i and tokens[i - 1] in ACCESS_WORDS):
            statement_start = i + 1
    names = {}
    for start, is_class in opens:
        if not is_class:
            continue
        end = body_end.get(start, n)
        found, depth, paren, seen = set(), 0, 0, False
        for j in range(start + 1, end):
            t = tokens[j]
            if t == '{':
                depth += 1
            elif t == '}':
                depth -= 1
                if depth == 0:
                    seen = False
            elif depth == 0:
                if t in (';', ':'):
                    seen = False
                elif (t == '=' or t == 'friend') and paren == 0:
                    # an initialiser; a friend is no member (a call of its
                    # name is looked up outside the class)
                    seen = True
                elif t == '(':
                    if paren == 0 and not seen and j > start + 1 and \
                            (tokens[j - 1][0].isalpha() or tokens[j - 1][0] == '_'):
                        found.add(tokens[j - 1])
                    if paren == 0:
                        seen = True
                    paren += 1
                elif t == ')':
                    paren -= 1
        names[start] = found
    out, stack = [], []
    current = frozenset()
    for i, tok in enumerate(tokens):
        if tok == '{':
            stack.append(current)
            if i in names:
                current = current | names[i]
        elif tok == '}':
            current = stack.pop() if stack else frozenset()
        out.append(current)
    return out


def returns_pointer(tokens, i):
    """Whether the name at i, after `*` or `&`, is declared with a pointer
    or reference to a type as its return type: from the start of a statement
    (after `{`, `}`, `;` or an access specifier) only a type's words (`const
    ns::CName<...>`) and then `*` and `&`. `return a * Find(x)`, `c ? a : b *
    Find(x)` and `x = a * Find(y)` stay calls."""
    j = i - 1
    while j >= 0 and tokens[j] in ('*', '&'):
        j -= 1
    words = 0
    while j >= 0:
        tok = tokens[j]
        if tok == '>':
            depth = 0
            while j >= 0:
                depth += {'>': 1, '<': -1}.get(tokens[j], 0)
                if tokens[j] in (';', '{', '}'):
                    return False
                j -= 1
                if depth == 0:
                    break
            continue
        if tok == '::' or ((tok[0].isalpha() or tok[0] == '_') and tok not in CALL_WORDS | ACCESS_WORDS):
            words += tok != '::'
            j -= 1
            continue
        break
    if words == 0:
        return False
    if j < 0 or tokens[j] in ('{', '}', ';'):
        return True
    return tokens[j] == ':' and j > 0 and tokens[j - 1] in ACCESS_WORDS


def header_words(name):
    """The names that a project header and the project headers it includes
    call: a file-local function of an earlier file in the unity file would be
    one more overload for such a call, where the header's code is at global
    scope. (A file-local type or variable of the same name as one a header
    uses makes the name ambiguous: an error, not a silent change.)"""
    if not _headers:
        for folder, f in _repo_files(('.h', '.hpp', '.inl')):
            _headers.setdefault(f, os.path.join(folder, f))
    if name in _header_words or name not in _headers:
        return _header_words.get(name, set())
    _header_words[name] = set()
    with open(_headers[name], encoding='utf-8', errors='replace') as f:
        raw = f.read()
    words = called_words(TOKEN.findall(strip_source(raw)))
    for inner in re.findall(r'^\s*#\s*include\s*"([^"]+)"', raw, re.M):
        words |= header_words(os.path.basename(inner))
    _header_words[name] = words
    return words


def clash_names(a, b):
    """Why files a and b may not share a unity file: (reason, names), or
    None. The reasons are those of clash()."""
    for x, y in ((a, b), (b, a)):
        for ns in sorted(x.using - y.using):
            known = namespace_names(ns)
            if known is None and ns not in x.in_namespace:
                return 'using namespace %s, whose names are not known here' % ns, []
            seen = ((known or set()) | x.in_namespace.get(ns, set())) & y.mentions
            # what the other file takes in from that namespace by a
            # using-declaration at file scope it finds first: the same entity
            seen = {n for n in seen if y.prototypes.get(n, '').replace(' ', '') != 'using%s::%s' % (ns, n)
                    or n not in y.in_namespace.get('', ())}
            if seen:
                return 'using namespace %s would show' % ns, sorted(seen)
        shared = ((x.declared - x.specialised) & y.mentions) | ((x.specialised | x.macros) & y.words)
        if shared:
            return 'shared names', sorted(shared)
        # `ns::Name` of one file reaches what the other declares in a
        # namespace ns, and a using-directive inside ns
        shared = {'%s::%s' % (ns, name) for ns, name in y.qualified
                  if name in x.in_namespace.get(ns, ()) or (ns in x.using_in and ns)}
        if shared:
            return 'shared qualified names', sorted(shared)
        shared = x.functions & y.header_calls
        if shared:
            return 'its headers call', sorted(shared)
        # (a using-declaration of a name of a namespace that the other file
        # takes in whole by a using-directive at file scope names the same
        # entity there)
        differ = [n for n, text in x.prototypes.items()
                  if n in y.mentions and y.prototypes.get(n) != text
                  and not (n in x.in_namespace.get('', ()) and text.replace(' ', '') in
                           {'using%s::%s' % (ns, n) for ns in y.global_using})]
        if differ:
            return 'declared differently or used unseen', sorted(differ)
    return None


def clash(a, b):
    """Why files a and b may not share a unity file, or None."""
    found = clash_names(a, b)
    if not found:
        return None
    reason, names = found
    return '%s: %s' % (reason, ', '.join(names[:8])) if names else reason


def groups(size, paths):
    files = [FileNames(p) for p in paths]
    members, result = [], []
    for f in files:
        if f.alone or size < 2:
            result.append(0)
            continue
        for g, group in enumerate(members):
            if len(group) < size and not any(clash(f, other) for other in group):
                group.append(f)
                result.append(g + 1)
                break
        else:
            members.append([f])
            result.append(len(members))
    # a group of one is a file compiled alone
    counts = {g: result.count(g) for g in set(result)}
    return [g if counts[g] > 1 else 0 for g in result]


def write_cmake(list_path, out_path):
    """Unity groups for every listed program and library: a source that more
    than one target compiles, or that the build makes (under the build
    folder), is compiled alone (a group is a property of the source file in
    its folder)."""
    sources, owners, sizes = {}, {}, {}
    build_dir = os.path.dirname(os.path.abspath(out_path)) + os.sep
    with open(list_path, encoding='utf-8') as f:
        for line in f.read().splitlines():
            size, target, source = line.split(';', 2)
            if source.endswith('.cpp'):
                sources.setdefault(target, []).append(source)
                owners.setdefault(source, set()).add(target)
                sizes[target] = int(size)
    lines = ['# Made by tools/unity_groups.py: which sources of a target share a unity file.']
    for target, paths in sorted(sources.items()):
        own = [p for p in paths if len(owners[p]) == 1 and not p.startswith(build_dir)]
        assigned = dict(zip(own, groups(sizes[target], own)))
        lines.append('set_target_properties(%s PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)' % target)
        # a class on a type of an anonymous namespace is fine in a unity file too
        lines.append('target_compile_options(%s PRIVATE -Wno-subobject-linkage)' % target)
        for path in paths:
            group = assigned.get(path, 0)
            prop = 'UNITY_GROUP %s_%d' % (target, group) if group else 'SKIP_UNITY_BUILD_INCLUSION ON'
            lines.append('set_source_files_properties("%s" TARGET_DIRECTORY %s PROPERTIES %s)'
                         % (path, target, prop))
    text = '\n'.join(lines) + '\n'
    old = None
    if os.path.exists(out_path):
        with open(out_path, encoding='utf-8') as f:
            old = f.read()
    if old != text:
        with open(out_path, 'w', encoding='utf-8') as f:
            f.write(text)
    return 0


def read_list(list_path):
    """The "size;target;source" lines: {target: [sources]}, {source:
    {targets}}, {target: size}."""
    sources, owners, sizes = {}, {}, {}
    with open(list_path, encoding='utf-8') as f:
        for line in f.read().splitlines():
            size, target, source = line.split(';', 2)
            if source.endswith('.cpp'):
                sources.setdefault(target, []).append(source)
                owners.setdefault(source, set()).add(target)
                sizes[target] = int(size)
    return sources, owners, sizes


def report(list_path, pattern):
    """Per target whose name matches pattern: its sources and compiles, and
    each source compiled alone with what keeps it from each other source
    (the first reason of clash() and its names, with the number of other
    sources it is kept from by them); at the end the names by the number of
    such pairs over all targets."""
    sources, owners, sizes = read_list(list_path)
    build_dir = os.path.dirname(os.path.abspath(list_path)) + os.sep
    tally, all_sources, all_compiles = {}, 0, 0
    for target, paths in sorted(sources.items()):
        if not re.search(pattern, target):
            continue
        own = [p for p in paths if len(owners[p]) == 1 and not p.startswith(build_dir)]
        assigned = dict(zip(own, groups(sizes[target], own)))
        shared = [p for p in paths if p not in assigned]
        alone = [p for p in own if assigned[p] == 0]
        compiles = len(shared) + len(alone) + len({g for g in assigned.values() if g})
        all_sources += len(paths)
        all_compiles += compiles
        print('%s: %d sources, %d compiles' % (target, len(paths), compiles))
        for p in shared:
            print('  alone %s: compiled by several targets or made by the build' % os.path.relpath(p, ROOT))
        files = {p: FileNames(p) for p in own}
        for p in alone:
            f = files[p]
            if f.alone:
                print('  alone %s: %s' % (os.path.relpath(p, ROOT), f.why_alone))
                continue
            why = {}
            for q in own:
                if q == p:
                    continue
                found = clash_names(f, files[q])
                if not found:
                    continue
                reason, names = found
                for name in names or ['']:
                    why.setdefault((reason, name), set()).add(q)
                    tally[(reason, name)] = tally.get((reason, name), 0) + 1
            parts = ['%s %s (%d)' % (reason, name, len(qs)) for (reason, name), qs
                     in sorted(why.items(), key=lambda kv: (-len(kv[1]), kv[0]))]
            print('  alone %s: kept from %d of %d: %s'
                  % (os.path.relpath(p, ROOT), len({q for qs in why.values() for q in qs}),
                     len(own) - 1, '; '.join(parts) or 'the groups were full'))
    print('all: %d sources, %d compiles' % (all_sources, all_compiles))
    print('names that kept a source compiled alone from another (pairs):')
    for (reason, name), n in sorted(tally.items(), key=lambda kv: (-kv[1], kv[0]))[:60]:
        print('  %5d  %s %s' % (n, reason, name))
    return 0


def main(argv):
    if argv[1:2] == ['--cmake']:
        return write_cmake(argv[2], argv[3])
    if argv[1:2] == ['--report']:
        return report(argv[2], argv[3] if len(argv) > 3 else '_tests$')
    if argv[1:2] == ['--explain']:
        print(clash(FileNames(argv[2]), FileNames(argv[3])) or 'no clash')
        return 0
    size, paths = int(argv[1]), argv[2:]
    for g, p in zip(groups(size, paths), paths):
        print(g, p)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
