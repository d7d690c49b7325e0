#!/usr/bin/env python3
"""Which pairs of test and library sources tools/unity_groups.py keeps out
of one unity file: every way a file-local name of one file could reach the other, and the
harmless repeats it lets through. Exit status 0 when all cases hold."""
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
import unity_groups  # noqa: E402

# (what, first file, second file, must they be kept apart)
CASES = [
    ('an overload in an anonymous namespace',
     'namespace {\nint Near(int a) { return a; }\n}\n',
     'namespace {\nfloat Near(float a) { return a; }\n}\n', True),
    ('a static helper the other file calls from a library',
     'static int Clamp(int v) { return v; }\n',
     'TEST(S, T) { EXPECT_EQ(Clamp(3.5), 3); }\n', True),
    ('a file-local type the other file names',
     'namespace {\nstruct SCase { int a; };\n}\n',
     'TEST(S, T) { SCase c{}; }\n', True),
    ('an enumerator of an unscoped enum',
     'namespace {\nenum EMode { kFast = 1, kSlow };\n}\n',
     'TEST(S, T) { int kSlow = 2; }\n', True),
    ('a table and a variable of the same name',
     'namespace {\nconst int kSizes[] = { 1, 2 };\n}\n',
     'namespace {\nconst float kSizes[] = { 1.f };\n}\n', True),
    ('a function template',
     'namespace {\ntemplate <typename T> T Twice(T v) { return v + v; }\n}\n',
     'TEST(S, T) { Twice(2); }\n', True),
    ('a macro, even after the includes',
     '#include "a.h"\n#define PIXEL(x) x\n',
     'TEST(S, T) {}\n', True),
    ('a table macro undefined again, no include after it',
     '#include "a.h"\n#define KYR_ROW(n) {n, #n},\nconst SRow kRows[] = { KYR_ROW(One) };\n#undef KYR_ROW\n',
     'TEST(S, T) {}\n', False),
    ('a table macro undefined again with an include after it',
     '#define KYR_ROW(n) {n, #n},\n#include "a.h"\n#undef KYR_ROW\n',
     'TEST(S, T) {}\n', True),
    ('a table macro undefined again whose name the other file uses',
     '#define KYR_ROW(n) {n, #n},\nconst SRow kRows[] = { KYR_ROW(One) };\n#undef KYR_ROW\n',
     'int KYR_ROW = 2;\n', True),
    ('a table macro undefined again whose body calls the other file\'s helper',
     '#define KYR_ROW(n) {n, Near(n)},\nconst SRow kRows[] = { KYR_ROW(1) };\n#undef KYR_ROW\n',
     'namespace {\nint Near(int a) { return a; }\n}\n', True),
    ('a table macro undefined again that defines functions at namespace scope',
     '#define KYR_PLACE(n) void Place##n() {}\nKYR_PLACE(Grid)\n#undef KYR_PLACE\n',
     'TEST(S, T) {}\n', True),
    ('a table macro undefined again that makes enumerators',
     '#define KYR_ID(n) Id_##n,\nenum EIds { KYR_ID(Grid) KYR_ID(Tree) };\n#undef KYR_ID\n',
     'TEST(S, T) {}\n', True),
    ('a using-directive that shows a name the other file uses',
     'namespace kyrunitytest {\nint Helper(int);\n}\nusing namespace kyrunitytest;\n',
     'TEST(S, T) { Helper(1); }\n', True),
    ('a prototype declared differently',
     'int Shared(int);\n', 'int Shared(long);\nTEST(S, T) { Shared(1); }\n', True),
    ('a name only in a comment or a string of the other file',
     'namespace {\nint Near(int a) { return a; }\n}\n',
     '// Near\nTEST(S, T) { const char* s = "Near"; }\n', False),
    ('the same prototype and using-declaration in both',
     'int Shared(int);\nusing kyr::Pick;\n', 'int Shared(int);\nusing kyr::Pick;\nTEST(S, T) { Shared(1); Pick(); }\n', False),
    ('a forward-declared class in both',
     'class CInGame;\n', 'class CInGame;\nTEST(S, T) { CInGame* p = nullptr; }\n', False),
    # library sources
    ('a class with an export macro that the other file names',
     'class SAMPLE_API CHelper { int a; };\n',
     'void Use() { CHelper h; }\n', True),
    ('an exported function beside a file-local one of the same name',
     'extern "C" __declspec(dllexport) int PluginVersion() { return 1; }\n',
     'static long PluginVersion(long v) { return v; }\nint Ask() { return PluginVersion(2L); }\n', True),
    ('a member template specialised in one file, used in the other',
     'template <> int CReader::Read<int>(int a) { return a; }\n',
     'int Use(CReader& r) { return r.Read(2); }\n', True),
    ('a free operator, whatever the other file names',
     'bool operator==(const SKey& a, const SKey& b) { return a.k == b.k; }\n',
     'int Other() { return 1; }\n', True),
    ('a using-directive of a namespace whose names are not known here',
     'using namespace std;\n', 'int Near() { return abs(-2); }\n', True),
    ('a using-directive of a library namespace the other file calls into',
     'using namespace kyrunitylib;\n', 'int Use() { return Pack(2); }\n', True),
    ('members, destructors and static data of different classes with the same names',
     'int CFirst::s_count = 0;\nvoid CFirst::Init() {}\nCFirst::CFirst() : m_a(0) {}\n'
     'bool CFirst::operator==(const CFirst& o) const { return true; }\n',
     'int CSecond::s_count = 0;\nvoid CSecond::Init() { CFirst f; f.Init(); }\nCFirst::~CFirst() {}\n', False),
    ('different file-local names',
     'namespace {\nint First() { return 1; }\n}\nTEST(A, One) { First(); }\n',
     'namespace {\nint Second() { return 2; }\n}\nTEST(B, Two) { Second(); }\n', False),
    ('the same type alias in both',
     'typedef CEngine_EntityManager EM;\nvoid EM::Tick() {}\n',
     'typedef CEngine_EntityManager EM;\nvoid EM::Draw() {}\n', False),
    ('an alias of another type under the same name',
     'typedef CEngine_EntityManager EM;\nvoid EM::Tick() {}\n',
     'typedef CEngine_EffectManager EM;\nvoid EM::Draw() {}\n', True),
    ('an alias that only one file has, a name the other uses',
     'namespace {\ntypedef CGraphics_SpriteRenderer SR;\n}\n',
     'int SR = 2;\nint Use() { return SR; }\n', True),
    # what the first file's project header calls
    ('a header that only declares a member of the other file\'s helper\'s name',
     '#include "kyrunitycalls.h"\nint Use(CList& l) { return l.Count(); }\n',
     'namespace {\nint Append(int a) { return a; }\n}\nint Other() { return Append(2); }\n', False),
    ('a header whose inline function returns a call of the other file\'s helper',
     '#include "kyrunitycalls.h"\nint Use(CList& l) { return l.Count(); }\n',
     'namespace {\nint Clamp(int a) { return a; }\n}\nint Other() { return Clamp(2); }\n', True),
    ('a header whose macro calls the other file\'s helper',
     '#include "kyrunitycalls.h"\nint Use(CList& l) { return l.Count(); }\n',
     'static int Limit(int a) { return a; }\nint Other() { return Limit(2); }\n', True),
    ('a function defined as the header declares it, called by the other file',
     '#include "kyrunitycalls.h"\nint KyrHash(const wchar_t* lpWord, int iBase) { return iBase; }\n',
     '#include "kyrunitycalls.h"\nint Check() { return KyrHash(L"a", 1); }\n', False),
    ('a function of the header\'s name with other parameter types',
     '#include "kyrunitycalls.h"\nint KyrHash(const char* lpWord, int iBase) { return iBase; }\n',
     '#include "kyrunitycalls.h"\nint Check() { return KyrHash("a", 1); }\n', True),
    ('a header that declares members returning a pointer and a reference of the helpers\' names',
     '#include "kyrunitycalls.h"\nint Use(CSlots& s) { return s.Find(1) != nullptr; }\n',
     'namespace {\nint Find(int a) { return a; }\nint Named() { return 2; }\n}\n'
     'int Other() { return Find(2) + Named(); }\n', False),
    ('a header whose inline function multiplies by a call of the other file\'s helper',
     '#include "kyrunitycalls.h"\nint Use(CSlots& s) { return s.Find(1) != nullptr; }\n',
     'namespace {\nint Scale(int a) { return a; }\n}\nint Other() { return Scale(2); }\n', True),
    ('a header\'s class that calls its own member of the helper\'s name',
     '#include "kyrunitycalls.h"\nint Use(CTree& t) { return t.Depth(); }\n',
     'namespace {\nint Key(int a) { return a; }\n}\nint Other() { return Key(2); }\n', False),
    ('a header\'s class that calls a function of the helper\'s name that is no member of it',
     '#include "kyrunitycalls.h"\nint Use(CTree& t) { return t.Depth(); }\n',
     'namespace {\nint Lift(int a) { return a; }\n}\nint Other() { return Lift(2); }\n', True),
    ('a header\'s class whose member\'s default value calls the helper\'s name',
     '#include "kyrunitycalls.h"\nint Use(CTree& t) { return t.iCached; }\n',
     'namespace {\nint Weight(int a) { return a; }\n}\nint Other() { return Weight(2); }\n', True),
    ('a header\'s class that calls its friend of the helper\'s name',
     '#include "kyrunitycalls.h"\nint Use(CTree& t) { return t.Depth(); }\n',
     'namespace {\nint Equal(const CTree& a, const CTree& b) { return 1; }\n}\n', True),
    ('a header\'s function that returns a class and calls the helper\'s name',
     '#include "kyrunitycalls.h"\nint Use() { return Sum(); }\n',
     'namespace {\nint Grow(int a) { return a; }\n}\nint Other() { return Grow(2); }\n', True),
    ('a header\'s variable of a class with braces that call the helper\'s name',
     '#include "kyrunitycalls.h"\nint Use() { return Sum(); }\n',
     'namespace {\nint Plant(int a) { return a; }\n}\nint Other() { return Plant(2); }\n', True),
    # names reached as members
    ('a helper whose name the other file calls only as a member',
     'namespace {\nint Open(int a) { return a; }\nconst int W = 2;\n}\nint Other() { return Open(W); }\n',
     'int Use(CFile& f, CFile* p) { return f.Open(1) + p->Open(2) + p->W; }\n', False),
    ('a helper template whose name the other file calls as a member template',
     'namespace {\ntemplate <class T> int Get() { return 1; }\n}\nint Other() { return Get<int>(); }\n',
     'int Use(CBag& b) { return b.Get<int>(); }\n', True),
    ('a file-local type the other file names in a qualified member call',
     'namespace {\nstruct CBase { void Draw() {} };\n}\n',
     'void Use(CDerived* p) { p->CBase::Draw(); }\n', True),
    ('a decrement compared with a file-local name (no member access)',
     'namespace {\nconst int W = 2;\n}\nint Other() { return W; }\n',
     'bool Use(int a) { return a-->W; }\n', True),
    # names qualified by a namespace or class
    ('a file-local helper whose name the other file reaches only qualified',
     'namespace {\nint Near(int a) { return a; }\n}\nint Other() { return Near(2); }\n',
     'int Use() { return kyrunitylib::Near(1) + CMath::Near(2); }\n', False),
    ('a using-declaration in one file, the same name qualified in the other',
     'namespace {\nusing kyrunitylib::Pack;\n}\nint Other() { return Pack(2); }\n',
     'int Use() { return kyrunitylib::Pack(1); }\n', False),
    ('a using-directive in one file, a name of that namespace qualified in the other',
     'using namespace kyrunitylib;\nint Other() { return Pack(2); }\n',
     'int Use() { return kyrunitylib::Pack(1); }\n', False),
    ('a using-directive in one file, a using-declaration of the same name in the other',
     'using namespace kyrunitylib;\nint Other() { return Pack(2); }\n',
     'namespace {\nusing kyrunitylib::Pack;\n}\nint Use() { return Pack(1); }\n', False),
    ('a using-directive in one file, a using-declaration of a name from elsewhere in the other',
     'namespace kyrunitytest {\nint Pack(long a);\n}\nusing namespace kyrunitytest;\n',
     'namespace {\nusing kyrunitylib::Pack;\n}\nint Use() { return Pack(1); }\n', True),
    ('one more overload in the namespace that the other file qualifies',
     'namespace kyrunitytest {\nint Near(long a) { return 1; }\n}\n',
     'namespace kyrunitytest {\nint Near(int a);\n}\nint Use() { return kyrunitytest::Near(1); }\n', True),
    ('a using-directive inside the namespace that the other file qualifies',
     'namespace kyrunitytest {\nusing namespace kyrunitylib;\n}\n',
     'int Use() { return kyrunitytest::Pack(1); }\n', True),
    ('a file-local helper that the other file reaches through the global namespace',
     'namespace {\nint Near(int a) { return a; }\n}\nint Other() { return Near(2); }\n',
     'int Use() { return ::Near(1); }\n', True),
    ('a file-local helper that the other file takes in by a global using-declaration',
     'namespace {\nint Near(int a) { return a; }\n}\nint Other() { return Near(2); }\n',
     'using ::Near;\nint Use() { return Near(1); }\n', True),
    ('a file-local helper that the other file reaches through a template\'s scope',
     'namespace {\nint Near(int a) { return a; }\n}\nint Other() { return Near(2); }\n',
     'int Use() { return TBox<int>::Near(1); }\n', True),
]


# a library header that opens the namespace of the using-directive case
LIBRARY_HEADER = 'namespace kyrunitylib\n{\nint Pack(int a);\n}\n'
# a project header with member declarations, an inline function and a macro
CALLS_HEADER = ('class CList\n{\npublic:\n    void Append(int v);\n    int Count() const;\n    ~CList();\n};\n'
                'inline int Twice(int a) { return Clamp(a) * 2; }\n'
                '#define KYR_LIMITED Limit(4)\n'
                'int KyrHash(const wchar_t* lpText, int iSeed = 0);\n'
                'struct SSlot;\nclass CSlots\n{\npublic:\n    SSlot* Find(int k);\n'
                '    const CList& Named() const;\n};\n'
                'inline int Product(int a) { return a * Scale(a); }\n'
                'class CTree : public CBase\n{\npublic:\n    int Key(int k) const;\n'
                '    int Depth() const { return Key(0) + Lift(1) + Equal(*this, *this); }\n    int iCached = Weight(2);\n'
                '    friend int Equal(const CTree& a, const CTree& b);\n};\n'
                'inline struct SLeaf MakeLeaf(int a) { return Grow(a); }\n'
                'inline int Sum() { struct SLeaf kLeaf { Plant(1) }; return kLeaf.a; }\n')


def generated_and_shared_sources(scratch):
    """Sources that the build makes, or that two targets compile, stay alone."""
    build = os.path.join(scratch, 'build')
    os.makedirs(build)
    paths = [os.path.join(scratch, n) for n in ('one.cpp', 'two.cpp', 'shared.cpp')]
    paths.append(os.path.join(build, 'made_dll.cpp'))
    for path in paths:
        with open(path, 'w') as f:
            f.write('int %s() { return 1; }\n' % os.path.basename(path)[:-4])
    with open(os.path.join(build, 'list.txt'), 'w') as f:
        f.write(''.join('8;lib;%s\n' % p for p in paths) + '8;other;%s\n' % paths[2])
    out = os.path.join(build, 'groups.cmake')
    unity_groups.write_cmake(os.path.join(build, 'list.txt'), out)
    with open(out) as f:
        text = f.read()
    alone = {os.path.basename(p) for p in paths
             if '%s" TARGET_DIRECTORY lib PROPERTIES SKIP_UNITY_BUILD_INCLUSION' % p in text}
    if alone != {'shared.cpp', 'made_dll.cpp'}:
        return ['generated and shared sources: alone %s' % sorted(alone)]
    return []


def main():
    faults = []
    with tempfile.TemporaryDirectory(prefix='kyr-unity-') as scratch:
        unity_groups.namespace_names('std')  # reads the project's sources once
        header = os.path.join(scratch, 'kyrunitylib.h')
        with open(header, 'w') as f:
            f.write(LIBRARY_HEADER)
        unity_groups._texts[header] = LIBRARY_HEADER
        calls = os.path.join(scratch, 'kyrunitycalls.h')
        with open(calls, 'w') as f:
            f.write(CALLS_HEADER)
        unity_groups.header_words('kyrunitylib.h')  # lists the project's headers once
        unity_groups._headers['kyrunitycalls.h'] = calls
        faults += generated_and_shared_sources(scratch)
        for n, (what, first, second, apart) in enumerate(CASES):
            paths = []
            for k, text in enumerate((first, second)):
                paths.append(os.path.join(scratch, 'case%d_%d.cpp' % (n, k)))
                with open(paths[-1], 'w') as f:
                    f.write(text)
            reason = unity_groups.clash(*[unity_groups.FileNames(p) for p in paths])
            grouped = unity_groups.groups(8, paths)
            if apart != (grouped == [0, 0]):
                faults.append('%s: groups %s (%s)' % (what, grouped, reason))
    for fault in faults:
        print(fault)
    print('%d cases, %d faults' % (len(CASES), len(faults)))
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
