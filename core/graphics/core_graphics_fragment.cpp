// Fragment files and the HLSL text generated from material graphs.
#include "core_graphics_fragment.h"

#include "core_file_saver.h"
#include "core_graphics_log.h"
#include "core_math_text.h"
#include "core_system_datanode.h"
#include "core_system_logtext.h"
#include "core_system_text.h"

#include <cwchar>
#include <memory>
#include <string>

namespace
{
// The position of each word is the dwType it stands for: Save writes the word at index dwType and
// Load stores the index of the word it matched. Entries must therefore stay in the order of the
// type enumeration.
const wchar_t* const kTypeWords[CGraphics_FragmentData::NumTypes] = {
    L"pshader", L"vshader", L"sampler", L"modifier", L"generator", L"base", L"vmodifier"};
const wchar_t* const kBanner = L"//===============================================================================";

// Only spaces and tabs are skipped, so the result may point at a line end or at the terminator;
// callers test for those themselves.
const wchar_t* SkipBlanks(const wchar_t* p)
{
    while (*p == L' ' || *p == L'\t')
        ++p;
    return p;
}

// Null means the line has another keyword, which lets the loaders test and fetch in one condition.
// A keyword with nothing behind it is still a match.
const wchar_t* Value(const wchar_t* lpKeyword, const wchar_t* lpLine)
{
    return Math_StartsWith(lpLine, lpKeyword) ? Math_SkipKeyword(lpLine, wcslen(lpKeyword)) : nullptr;
}

// An escaped copy of a text for use inside one log call. The temporary lives until the end of the
// full expression, so szText stays valid while the message is formatted, but the pointer must not
// be kept after that. Null counts as an empty text.
struct SEscaped
{
    explicit SEscaped(const wchar_t* lpText) { EscapeHtml(lpText ? lpText : L"", szText, 2048); }
    wchar_t szText[2048];
};

// 1 when the line's first word is the word.
int FirstWordIs(const wchar_t* lpLine, const wchar_t* lpWord)
{
    // The comparison proves that the line has at least n characters, so reading lpLine[n] below
    // stays within the text. With the word "void", "void Blur(" and "void(" match while "voidx"
    // does not.
    size_t n = wcslen(lpWord);
    if (wcsncmp(lpLine, lpWord, n) != 0)
        return 0;
    wchar_t c = lpLine[n];
    return c == 0 || c == L' ' || c == L'\t' || c == L'(' || c == L'\r' || c == L'\n';
}

int IsSeparator(wchar_t c)
{
    // Characters that end a word during argument substitution. "-", "#", "@" and braces are not
    // among them, so "a-b" is one word and is looked up as a whole.
    static const wchar_t kSeparators[] = L"\t !%&()*+,./:;<=>?[]^|~\x2013";
    // The test of c comes first because wcschr also finds the terminator, which would make 0 count
    // as a separator.
    return c && wcschr(kSeparators, c) != nullptr;
}
} // namespace

CGraphics_FragmentData::CFragment::CFragment() : dwType(Type_PShader) {}
CGraphics_FragmentData::CFragment::~CFragment() {}

// Reads one block up to its end. Keys may come in any order and unknown lines are ignored; a key
// that is absent leaves its member unchanged, and arguments are added to those already held.
Result CGraphics_FragmentData::CFragment::Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    if (!lpParser)
        return Res_Ok;
    wchar_t szLine[Parser_LineSize];
    while (lpParser->GetBlockLine(szLine))
    {
        const wchar_t* v;
        if ((v = Value(L"type:", szLine)))
        {
            // An unknown type word matches nothing and leaves dwType as it was.
            for (unsigned long i = 0; i < NumTypes; ++i)
                if (Math_StartsWith(v, kTypeWords[i]))
                {
                    dwType = i;
                    break;
                }
        }
        else if ((v = Value(L"folder:", szLine)))
            kFolder = v;
        else if ((v = Value(L"name:", szLine)))
            kName = v;
        else if ((v = Value(L"desc:", szLine)))
            kDescription = v;
        else if (Math_StartsWith(szLine, L"addarg:"))
        {
            // The argument reads its own lines from the same parser, so this loop goes on with
            // whatever follows them.
            if (CSys_Argument* a = kArguments.Add())
                a->Load(lpParser, lpCallback);
        }
    }
    return Res_Ok;
}

Result CGraphics_FragmentData::CFragment::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver)
        return Res_Ok;
    lpSaver->StartBlock();
    // The range check keeps the index inside the word table; a type outside it is written as
    // "pshader".
    lpSaver->Write(0, L"type: %s", kTypeWords[dwType < NumTypes ? dwType : 0]);
    lpSaver->Write(0, L"folder: %s", kFolder.Get());
    lpSaver->Write(0, L"name: %s", kName.Get());
    lpSaver->Write(0, L"desc: %s", kDescription.Get());
    for (unsigned long i = 0; i < kArguments.GetNumItems(); ++i)
    {
        // The keyword goes on a line of its own before the argument's data, which is the order
        // Load expects.
        lpSaver->Write(0, L"addarg:");
        kArguments[i]->Save(lpSaver);
    }
    lpSaver->EndBlock();
    return Res_Ok;
}

CGraphics_FragmentData::CPanel::CPanel() : dwNodeType(0) {}
CGraphics_FragmentData::CPanel::~CPanel() {}

namespace
{
void LoadButton(CFile_Parser* lpParser, CGraphics_FragmentData::CPanel::SButton* b)
{
    // Both fields are set first because the block may leave out either key.
    b->dwIcon = 0;
    b->szText[0] = 0;
    wchar_t szLine[Parser_LineSize];
    while (lpParser->GetBlockLine(szLine))
    {
        const wchar_t* v;
        if ((v = Value(L"icon:", szLine)))
            b->dwIcon = static_cast<unsigned long>(std::wcstoul(v, nullptr, 10));
        else if ((v = Value(L"text:", szLine)))
        {
            // A text of FragmentPin_TextSize - 1 characters still fits beside its terminator; the
            // warning starts one character later.
            if (wcslen(v) >= FragmentPin_TextSize)
                GraphicsLog(Log_Warning, L"Core::CGraphics_FragmentData: pin text cut to %d characters in %s",
                            FragmentPin_TextSize - 1, SEscaped(lpParser->GetFilename()).szText);
            // wcsncpy writes no terminator when the source fills the count, so the last element is
            // set by hand.
            wcsncpy(b->szText, v, FragmentPin_TextSize - 1);
            b->szText[FragmentPin_TextSize - 1] = 0;
        }
    }
}

void SaveButtons(CFile_Saver* lpSaver, const wchar_t* lpKeyword, TPArray<CGraphics_FragmentData::CPanel::SButton>& k)
{
    for (unsigned long i = 0; i < k.GetNumItems(); ++i)
    {
        lpSaver->Write(0, L"%s", lpKeyword);
        lpSaver->StartBlock();
        lpSaver->Write(0, L"icon: %d", static_cast<int>(k[i]->dwIcon));
        lpSaver->Write(0, L"text: %s", k[i]->szText);
        lpSaver->EndBlock();
    }
}
} // namespace

// Only the node type goes back to its default here. A missing title keeps the old one, and pins
// are appended to the two lists in file order.
Result CGraphics_FragmentData::CPanel::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    dwNodeType = 0;
    if (!lpParser)
        return Res_Ok;
    wchar_t szLine[Parser_LineSize];
    while (lpParser->GetBlockLine(szLine))
    {
        const wchar_t* v;
        if ((v = Value(L"title:", szLine)))
            kTitle = v;
        else if ((v = Value(L"nodetype:", szLine)))
            dwNodeType = static_cast<unsigned long>(std::wcstoul(v, nullptr, 10));
        else if (Math_StartsWith(szLine, L"addin:") || Math_StartsWith(szLine, L"addout:"))
        {
            // Index 3 is the first place where the two keywords differ: "addin:" has an "i" there
            // and "addout:" an "o".
            SButton* b = (szLine[3] == L'i' ? kInputs : kOutputs).Add();
            if (b)
                LoadButton(lpParser, b);
        }
    }
    return Res_Ok;
}

Result CGraphics_FragmentData::CPanel::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver)
        return Res_Ok;
    lpSaver->StartBlock();
    lpSaver->Write(0, L"title: %s", kTitle.Get());
    lpSaver->Write(0, L"nodetype: %d", static_cast<int>(dwNodeType));
    SaveButtons(lpSaver, L"addin:", kInputs);
    SaveButtons(lpSaver, L"addout:", kOutputs);
    lpSaver->EndBlock();
    return Res_Ok;
}

CGraphics_FragmentData::CGraphics_FragmentData() {}
CGraphics_FragmentData::~CGraphics_FragmentData() {}

// Looks for the fragment and panel blocks, in either order, and takes everything after the second
// one as shader code. Other lines before that point, such as the outer "{", are skipped. A missing
// block is only logged, and the code text then gets no lines.
Result CGraphics_FragmentData::Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    if (!lpParser)
        return Res_Ok;
    kFileName = lpParser->GetFilename() ? lpParser->GetFilename() : L"";
    // bFirstCodeLine stays 1 over leading blank lines and drops to 0 at the first line with
    // content; blank lines after that are kept as code.
    int bFragment = 0, bPanel = 0, bFirstCodeLine = 1;
    wchar_t szLine[Parser_LineSize];
    while (lpParser->GetLine(szLine, Parser_LineSize))
    {
        const wchar_t* p = SkipBlanks(szLine);
        if (bFragment && bPanel)
        {
            // The "}" that closes the blocks' outer brace (as Save writes
            // them) is not code.
            if (bFirstCodeLine && !*p)
                continue;
            // Only a brace alone on the first line with content is dropped; "} x" or a later "}"
            // is stored. The line is written whole, with its indentation, and through "%s" so that
            // percent signs in the code are not read as formats.
            if (!(bFirstCodeLine && p[0] == L'}' && !*SkipBlanks(p + 1)))
                kCode.Write(L"%s", szLine);
            bFirstCodeLine = 0;
        }
        else if (!bFragment && Math_StartsWith(p, L"addfragment:"))
        {
            kFragment.Load(lpParser, lpCallback);
            bFragment = 1;
        }
        else if (!bPanel && Math_StartsWith(p, L"addpanel:"))
        {
            kPanel.Load(lpParser, lpCallback);
            bPanel = 1;
        }
    }
    // When both blocks are missing, the message names "addfragment:".
    if (!bFragment || !bPanel)
        GraphicsLog(Log_Warning, L"Core::CGraphics_FragmentData: %s lacks its %s block", SEscaped(kFileName.Get()).szText,
                    bFragment ? L"addpanel:" : L"addfragment:");
    return Res_Ok;
}

Result CGraphics_FragmentData::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver)
        return Res_Ok;
    lpSaver->StartBlock();
    lpSaver->Write(0, L"addfragment:");
    kFragment.Save(lpSaver);
    lpSaver->Write(0, L"addpanel:");
    kPanel.Save(lpSaver);
    lpSaver->EndBlock();
    return Res_Ok;
}

// The library name must be followed in the node name by a blank, a line end or the terminator:
// node "Blur 2" matches library entry "Blur", node "Blur2" does not. Case counts, and an empty
// library name matches nothing.
int FragmentNameMatches(const wchar_t* lpNodeName, const wchar_t* lpLibraryName)
{
    if (!lpNodeName || !lpLibraryName || !*lpLibraryName)
        return 0;
    size_t n = wcslen(lpLibraryName);
    if (wcsncmp(lpNodeName, lpLibraryName, n) != 0)
        return 0;
    wchar_t c = lpNodeName[n];
    return c == 0 || c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

unsigned long FindFirstFragmentNode(TGraph<CSys_DataNode>* lpGraph, CGraphics_FragmentLibrary* lpLibrary,
                                    unsigned long dwType)
{
    if (!lpGraph || !lpLibrary)
        return 0xFFFFFFFFul;
    // Nodes form the outer loop, so the lowest matching node index wins, whatever the order of the
    // library.
    for (unsigned long n = 0; n < lpGraph->GetNumItems(); ++n)
    {
        TKNode<CSys_DataNode>* lpNode = lpGraph->GetNode(n);
        if (!lpNode)
            continue;
        for (unsigned long f = 0; f < lpLibrary->GetNumItems(); ++f)
        {
            CGraphics_FragmentData* lpFragment = (*lpLibrary)[f];
            if (lpFragment->kFragment.dwType == dwType &&
                FragmentNameMatches(lpNode->GetName()->Get(), lpFragment->GetLibraryName()))
                return n;
        }
    }
    return 0xFFFFFFFFul;
}

namespace
{
// Appends up to the room left; 0 once the line is full.
int Append(wchar_t* lpOut, size_t& dwUsed, const wchar_t* lpText, size_t dwLength)
{
    // One element is kept for the terminator. dwUsed never passes FragmentLink_LineSize - 1, so
    // the subtraction cannot wrap below zero.
    size_t dwRoom = FragmentLink_LineSize - 1 - dwUsed;
    size_t n = dwLength < dwRoom ? dwLength : dwRoom;
    wmemcpy(lpOut + dwUsed, lpText, n);
    dwUsed += n;
    lpOut[dwUsed] = 0;
    return n == dwLength;
}

// Appends the value as shader text. "%f" gives six decimals, so 0.5 becomes "0.500000"; a null
// string or a type not listed adds nothing.
void ArgumentText(CSys_Argument* a, std::wstring& kText)
{
    wchar_t szValue[64];
    switch (a->GetType())
    {
    case CSys_Argument::Type_Float: _snwprintf(szValue, 63, L"%f", static_cast<double>(a->GetFloat())); break;
    case CSys_Argument::Type_Int: _snwprintf(szValue, 63, L"%d", a->GetInt()); break;
    case CSys_Argument::Type_Bool: _snwprintf(szValue, 63, L"%d", a->GetBool()); break;
    case CSys_Argument::Type_String: kText += a->GetString() ? a->GetString() : L""; return;
    default: return;
    }
    // _snwprintf may leave a full buffer without a terminator.
    szValue[63] = 0;
    kText += szValue;
}
} // namespace

// Cuts the line into words at the separators and replaces each word that equals an argument's
// name, copying the separators unchanged. With SCALE = 0.5, "x*SCALE;" becomes "x*0.500000;".
// Inserted values are not searched again. lpOut must hold FragmentLink_LineSize characters; a null
// line gives an empty text.
Result SubstituteFragmentArguments(const wchar_t* lpLine, CSys_Argument* const* lpArguments,
                                   unsigned long dwNumArguments, wchar_t* lpOut)
{
    size_t dwUsed = 0;
    lpOut[0] = 0;
    int bWhole = 1;
    std::wstring kWord;
    auto Flush = [&]() {
        // A flag of its own is needed because an argument may have an empty value, which removes
        // the word instead of leaving it in place.
        bool bReplaced = false;
        std::wstring kValue;
        // The search runs through the whole list, so values of arguments sharing a name are joined
        // in list order. The test for an empty word keeps an argument without a name from matching
        // between two separators.
        for (unsigned long i = 0; i < dwNumArguments && !kWord.empty(); ++i)
            if (kWord == lpArguments[i]->GetName())
            {
                ArgumentText(lpArguments[i], kValue);
                bReplaced = true;
            }
        const std::wstring& kText = bReplaced ? kValue : kWord;
        // Once a piece is cut the line is full and later pieces add nothing, so the output is a
        // plain prefix of the complete result.
        bWhole &= Append(lpOut, dwUsed, kText.c_str(), kText.size());
        kWord.clear();
    };
    for (const wchar_t* p = lpLine ? lpLine : L""; *p; ++p)
    {
        if (!IsSeparator(*p))
        {
            kWord += *p;
            continue;
        }
        Flush();
        bWhole &= Append(lpOut, dwUsed, p, 1);
    }
    // The last word has no separator behind it to trigger the replacement.
    Flush();
    if (!bWhole)
        GraphicsLog(Log_Warning, L"Core::LinkFragment: a substituted line was cut to %d characters", FragmentLink_LineSize - 1);
    return Res_Ok;
}

namespace
{
// A marked input without a link, held back from the parameter list until the body opens, where it
// is written as a local constant.
struct SConstant
{
    std::wstring kType, kName, kValue;
    int bDefine;
};

// The per-node state of one generation, on the heap so that long chains of
// nodes cost little stack.
struct SLinkState
{
    wchar_t szLine[Parser_LineSize];
    wchar_t szSubstituted[FragmentLink_LineSize];
    std::wstring kFunction;
    std::vector<SConstant> kConstants;
    // Names of the linked inputs marked "@"; each becomes a Def_ define at the start of the body.
    std::vector<std::wstring> kLinkedInputs;
    // dwInputs is the link index of the next parameter that is not an "out"; dwOutputs is the
    // number for the next "out" ending in "#". Both follow the order of the lines in the
    // fragment's code.
    unsigned long dwInputs = 0, dwOutputs = 0;
    int iState = 0; // 0 before the function, 1 parameters, 2 body
};

// Splits "in type name : rest" (the marker already replaced by a blank).
void SplitInput(const wchar_t* p, std::wstring& kType, std::wstring& kName, std::wstring& kRest)
{
    std::wstring s(p);
    // Each search starts where the last one ended, and a start of npos finds nothing, so missing
    // parts come out empty. "in float Scale  : 1.0" gives a = 2, b = 3, c = 8 for "float", d = 9,
    // e = 14 for "Scale", and "1.0" as the rest.
    size_t a = s.find_first_of(L" \t");
    size_t b = s.find_first_not_of(L" \t", a);
    size_t c = s.find_first_of(L" \t:", b);
    kType = b == std::wstring::npos ? L"" : s.substr(b, c == std::wstring::npos ? std::wstring::npos : c - b);
    size_t d = s.find_first_not_of(L" \t", c);
    size_t e = s.find_first_of(L" \t:", d);
    kName = d == std::wstring::npos ? L"" : s.substr(d, e == std::wstring::npos ? std::wstring::npos : e - d);
    size_t f = s.find(L':', e == std::wstring::npos ? s.size() : e);
    size_t g = f == std::wstring::npos ? std::wstring::npos : s.find_first_not_of(L" \t", f + 1);
    kRest = g == std::wstring::npos ? L"" : s.substr(g);
    while (!kRest.empty() && (kRest.back() == L' ' || kRest.back() == L'\t'))
        kRest.pop_back();
}

// Handles one line of the parameter list. An "out" is passed on, with its register filled in if it
// ends in "#". An input is bound to its source's register, kept with its own semantic, or set
// aside as a constant.
void Parameter(SLinkState& st, TKNode<CSys_DataNode>* lpNode, unsigned long n, const wchar_t* lpLine, CFile_Parser* t)
{
    std::wstring s(lpLine);
    while (!s.empty() && (s.back() == L' ' || s.back() == L'\t'))
        s.pop_back();
    // The comma is taken off so that it cannot end up in a register name or default value, and is
    // put back when the line is written.
    bool bComma = !s.empty() && s.back() == L',';
    if (bComma)
        s.pop_back();
    std::wstring kOut;
    if (FirstWordIs(s.c_str(), L"out"))
    {
        kOut = s;
        if (!kOut.empty() && kOut.back() == L'#')
        {
            wchar_t szRegister[64];
            // The first "#" output of node 4 gets "r_frag_4_0". Linked inputs build the same name
            // from the source's node and output index, so the two formats must stay alike.
            _snwprintf(szRegister, 63, L"r_frag_%u_%u", static_cast<unsigned>(n), static_cast<unsigned>(st.dwOutputs++));
            szRegister[63] = 0;
            kOut.pop_back();
            kOut += szRegister;
        }
    }
    else
    {
        unsigned long dwSource = 0xFFFFFFFFul, dwOutput = 0xFFFFFFFFul;
        // The index advances for every input line, linked or not, which keeps later inputs in step
        // with the node's links.
        lpNode->GetLink(st.dwInputs++, &dwSource, &dwOutput);
        bool bLinked = dwSource != 0xFFFFFFFFul && dwOutput != 0xFFFFFFFFul;
        // "#" is looked for first and "@" only in its absence, so a line has at most one marker.
        size_t m = s.find(L'#');
        wchar_t cMarker = m != std::wstring::npos ? L'#' : 0;
        if (!cMarker && (m = s.find(L'@')) != std::wstring::npos)
            cMarker = L'@';
        // With a blank in its place the marker ends the name and does not become part of it.
        if (cMarker)
            s[m] = L' ';
        std::wstring kType, kName, kRest;
        SplitInput(s.c_str(), kType, kName, kRest);
        wchar_t szText[FragmentLink_LineSize];
        if (bLinked)
        {
            // The link replaces whatever followed the colon: an input fed by output 1 of node 3
            // ends in ": r_frag_3_1".
            _snwprintf(szText, FragmentLink_LineSize - 1, L"in %s %s : r_frag_%d_%d", kType.c_str(), kName.c_str(),
                       static_cast<int>(dwSource), static_cast<int>(dwOutput));
            if (cMarker == L'@')
                st.kLinkedInputs.push_back(kName);
        }
        else if (!cMarker)
            _snwprintf(szText, FragmentLink_LineSize - 1, L"in %s %s : %s", kType.c_str(), kName.c_str(), kRest.c_str());
        else
        {
            // No parameter line is written for this input. "in float Scale# : 1.0" without a link
            // later appears in the body as "const float Scale = 1.0;".
            st.kConstants.push_back(SConstant{kType, kName, kRest, cMarker == L'@'});
            return;
        }
        szText[FragmentLink_LineSize - 1] = 0;
        kOut = szText;
    }
    t->WriteAscii(L"\t\t%s%s", kOut.c_str(), bComma ? L"," : L"");
}

void Header(SLinkState& st, const wchar_t* lpLine, unsigned long n, const char* lpProfile, const char* lpKind,
            CFile_Parser* t)
{
    std::wstring s(lpLine);
    // The caller passes only lines that start with the word "void" and end in "(", so the loop
    // stops at once and s still holds that bracket for the pop below.
    while (!s.empty() && s.back() != L'(')
        s.pop_back();
    s.pop_back();
    t->WriteAscii(L"");
    t->WriteAscii(L"%s", kBanner);
    t->WriteAscii(L"//");
    t->WriteAscii(L"// fragment type: %S", lpKind);
    t->WriteAscii(L"// node index:    %d", static_cast<int>(n));
    t->WriteAscii(L"// profile:       %S", lpProfile);
    t->WriteAscii(L"// function:      %s)", lpLine);
    t->WriteAscii(L"//");
    t->WriteAscii(L"%s", kBanner);
    // The node index keeps functions apart when several nodes use the same fragment: "void Blur("
    // in node 5 becomes "void Blur_5(".
    t->WriteAscii(L"%s_%d(", s.c_str(), static_cast<int>(n));
    // Skips the four letters of "void"; what remains after trimming is the bare name, to which
    // LinkFragment adds the same index.
    std::wstring kName = s.substr(4);
    size_t a = kName.find_first_not_of(L" \t");
    size_t b = kName.find_last_not_of(L" \t");
    st.kFunction = a == std::wstring::npos ? L"" : kName.substr(a, b - a + 1);
    st.iState = 1;
}

void BodyLine(SLinkState& st, const wchar_t* lpLine, CFile_Parser* t)
{
    t->WriteAscii(L"\t%s", lpLine);
    // The held-back defines and constants belong directly behind the opening brace, so they are
    // inside the function and ahead of the code that uses them.
    if (*lpLine != L'{')
        return;
    for (const std::wstring& k : st.kLinkedInputs)
        t->WriteAscii(L"\t#define Def_%s", k.c_str());
    for (const SConstant& c : st.kConstants)
        t->WriteAscii(L"\tconst %s %s = %s;", c.kType.c_str(), c.kName.c_str(), c.kValue.c_str());
    if (!st.kConstants.empty())
        t->WriteAscii(L"");
    // Emptying the lists makes this happen once; later lines that start with "{" are copied
    // without additions.
    st.kLinkedInputs.clear();
    st.kConstants.clear();
}

// The last library entry whose name the node names.
CGraphics_FragmentData* NodeFragment(CGraphics_FragmentLibrary* lpLibrary, const wchar_t* lpName)
{
    CGraphics_FragmentData* lpFound = nullptr;
    for (unsigned long f = 0; f < lpLibrary->GetNumItems(); ++f)
        if (FragmentNameMatches(lpName, (*lpLibrary)[f]->GetLibraryName()))
            lpFound = (*lpLibrary)[f];
    return lpFound;
}
// The node's own text. Kept out of LinkFragment so that the recursion's
// frames stay small whatever the compiler inlines here.
__attribute__((noinline)) Result WriteNode(TKNode<CSys_DataNode>* lpNode, CGraphics_FragmentData* lpFragment,
                                           unsigned long n, CFile_Parser* lpText, const char* lpProfile,
                                           const char* lpKind, std::wstring& kFunction)
{
    std::vector<CSys_Argument*> kArguments;
    for (unsigned long i = 0; i < lpNode->GetNumData(); ++i)
    {
        CSys_Argument* a = lpNode->GetDataByIndex(i);
        // Arguments whose names start with "panel_" take no part in the substitution.
        if (a && wcsncmp(a->GetName(), L"panel_", 6) != 0)
            kArguments.push_back(a);
    }
    std::unique_ptr<SLinkState> st(new SLinkState);
    CFile_Parser& kCode = lpFragment->kCode;
    // All nodes naming this fragment read the same code text, so each run has to start from a
    // reset. LinkFragment finishes a node's sources before it gets here, so no two nodes read the
    // text at the same time.
    kCode.Reset();
    while (kCode.GetLine(st->szLine, Parser_LineSize))
    {
        const wchar_t* p = SkipBlanks(st->szLine);
        // Blank lines and lines whose first character is a slash are dropped before substitution.
        if (!*p || *p == L'/' || *p == L'\r' || *p == L'\n')
            continue;
        SubstituteFragmentArguments(p, kArguments.data(), static_cast<unsigned long>(kArguments.size()),
                                    st->szSubstituted);
        const wchar_t* s = st->szSubstituted;
        size_t dwLength = wcslen(s);
        // Until a line starting with "void" and ending in "(" appears, lines are copied through.
        // Each following line is one parameter, up to a line whose first word is ")"; the rest is
        // the body. Fragment code has to be laid out this way to be recognised.
        if (st->iState == 0 && FirstWordIs(s, L"void") && dwLength && s[dwLength - 1] == L'(')
            Header(*st, s, n, lpProfile, lpKind, lpText);
        else if (st->iState == 0)
            lpText->WriteAscii(L"%s", s);
        else if (st->iState == 1 && FirstWordIs(s, L")"))
        {
            lpText->WriteAscii(L"\t\t%s", s);
            st->iState = 2;
        }
        else if (st->iState == 1)
            Parameter(*st, lpNode, n, s, lpText);
        else
            BodyLine(*st, s, lpText);
    }
    kCode.Reset();
    // State 2 is reached only through both the header and its closing ")". On failure, lines
    // already written stay in lpText.
    if (st->iState != 2)
    {
        GraphicsLog(Log_Error, L"Core::LinkFragment: %s has no complete function header (node %d)",
                    SEscaped(lpFragment->GetLibraryName()).szText, static_cast<int>(n));
        return Res_Error;
    }
    kFunction = st->kFunction;
    return Res_Ok;
}
} // namespace

// Writes the node's sources depth first and then the node, so a fragment follows those it takes
// input from. lpVisited needs FragmentLink_MaxNodes entries, zero before the outermost call;
// dwNumFragments is only added to, so the caller sets its start value.
Result LinkFragment(TGraph<CSys_DataNode>* lpGraph, CGraphics_FragmentLibrary* lpLibrary, unsigned long n,
                    unsigned long dwIgnored, CFile_Parser* lpText, unsigned long& dwNumFragments,
                    TPArray<CSys_String>* lpNames, unsigned char* lpVisited, const char* lpProfile, const char* lpKind)
{
    if (!lpGraph || !lpLibrary || !lpText || !lpVisited || n >= FragmentLink_MaxNodes)
        return Res_Error;
    if (lpVisited[n])
        return Res_Ok;
    // Marking comes before the recursion, so a loop in the graph ends here, and a source shared by
    // several nodes is written once.
    lpVisited[n] = 1;
    TKNode<CSys_DataNode>* lpNode = lpGraph->GetNode(n);
    if (!lpNode)
        return Res_Error;
    CGraphics_FragmentData* lpFragment = NodeFragment(lpLibrary, lpNode->GetName()->Get());
    if (!lpFragment)
        return Res_Error;
    for (unsigned long i = 0; i < lpNode->GetNumItems(); ++i)
    {
        unsigned long dwSource, dwOutput;
        lpNode->GetLink(i, &dwSource, &dwOutput);
        // 0xFFFFFFFF in either value means that the input has no link.
        if (dwSource != 0xFFFFFFFFul && dwOutput != 0xFFFFFFFFul)
            LinkFragment(lpGraph, lpLibrary, dwSource, dwIgnored, lpText, dwNumFragments, lpNames, lpVisited,
                         lpProfile, lpKind);
    }
    std::wstring kFunction;
    if (WriteNode(lpNode, lpFragment, n, lpText, lpProfile, lpKind, kFunction) != Res_Ok)
        return Res_Error;
    // The function name must carry the same index that Header gave it: "Blur" in node 3 is
    // compiled as "Blur_3()" into Frag_3.
    lpText->WriteAscii(L"%S Frag_%d = compile_fragment %S %s_%d();", lpKind, static_cast<int>(n), lpProfile,
                       kFunction.c_str(), static_cast<int>(n));
    // The list is optional; it receives the names in the order in which the fragments were
    // written.
    if (lpNames)
    {
        wchar_t szName[32];
        _snwprintf(szName, 31, L"Frag_%d", static_cast<int>(n));
        szName[31] = 0;
        if (CSys_String* lpName = lpNames->Add())
            *lpName = szName;
    }
    ++dwNumFragments;
    return Res_Ok;
}
