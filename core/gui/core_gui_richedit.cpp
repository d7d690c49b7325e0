/*
 * Wraps a Scintilla window in a themed control, turning method calls into SCI_ messages through
 * Send, which does nothing and returns 0 while there is no editor. Text is UTF-16 on the caller's
 * side and UTF-8 in the editor, so nearly all text passes through ToUtf8 or FromUtf8. Create makes
 * the outer window, then the editor inside it, then Configure sets it up. The editor reports back
 * through WM_NOTIFY and WM_COMMAND, which HandleMessages turns into styling work or into GWM_
 * messages for the parent.
 */
#include "core_gui_richedit.h"

#include <cwchar>
#include <vector>

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_file_system.h"
#include "core_gui_internal.h"
#include "core_gui_popupmenu.h"
#include "core_system_log.h"

namespace
{
// Messages of the component.
enum : unsigned int
{
    SCI_INSERTTEXT = 2003, SCI_CLEARALL = 2004, SCI_GETLENGTH = 2006, SCI_GETTEXT = 2182, SCI_GETENDSTYLED = 2028, SCI_STARTSTYLING = 2032,
    SCI_SETSTYLING = 2033, SCI_SETTABWIDTH = 2036, SCI_SETCODEPAGE = 2037, SCI_STYLESETFORE = 2051,
    SCI_STYLESETBACK = 2052, SCI_STYLESETBOLD = 2053, SCI_STYLESETITALIC = 2054, SCI_STYLESETSIZE = 2055,
    SCI_STYLESETFONT = 2056, SCI_STYLESETUNDERLINE = 2059, SCI_SETWHITESPACEBACK = 2085, SCI_AUTOCSHOW = 2100,
    SCI_SETHSCROLLBAR = 2130, SCI_GETLINE = 2153, SCI_SETMARGINLEFT = 2155, SCI_SETMARGINRIGHT = 2157,
    SCI_LINEFROMPOSITION = 2166, SCI_POSITIONFROMLINE = 2167, SCI_SETREADONLY = 2171, SCI_SETTEXT = 2181,
    SCI_SETMARGINTYPEN = 2240, SCI_SETMARGINWIDTHN = 2242, SCI_SETVSCROLLBAR = 2280, SCI_APPENDTEXT = 2282,
    SCI_SETFOLDMARGINCOLOUR = 2290, SCI_SETFOLDMARGINHICOLOUR = 2291, SCI_LINELENGTH = 2350,
    SCI_USEPOPUP = 2371, SCI_COLOURISE = 4003, SCI_SETKEYWORDS = 4005, SCI_SETILEXER = 4033,
    SCN_STYLENEEDED = 2000, SCN_CHARADDED = 2001, SCEN_CHANGE = 768,
};

// The head of the component's notification block.
struct SEditorNotify
{
    // HandleMessages casts the WM_NOTIFY parameter to this type, so order and sizes must match the
    // component's own structure. Later fields may be left out because the block is only read
    // through a pointer.
    NMHDR kHeader;
    intptr_t iPosition;
    int iChar;
};

const wchar_t* const kDefaultFont = L"courier new";
const CMath_Color kPaper(251.0f / 255.0f, 246.0f / 255.0f, 235.0f / 255.0f, 1.0f);
const CMath_Color kMarginHighlight(200.0f / 255.0f, 194.0f / 255.0f, 132.0f / 255.0f, 1.0f);

// A channel as a byte: floor(c * 255), with a margin so that b / 255 gives b back.
unsigned long Channel(float fValue)
{
    // In floats, 251 / 255 x 255 may land just below 251 and would be floored to 250; the small
    // margin prevents that. Results outside 0 to 255 are clamped.
    float f = fValue * 255.0f + 0.001f;
    return f <= 0.0f ? 0 : f >= 255.0f ? 255 : static_cast<unsigned long>(f);
}

long long Bgr(const CMath_Color& kColor)
{
    // The component expects red in the lowest byte: kPaper with 251, 246, 235 becomes 0xEBF6FB.
    return static_cast<long long>(Channel(kColor.r) | (Channel(kColor.g) << 8) | (Channel(kColor.b) << 16));
}

std::string ToUtf8(const wchar_t* lpText, int iCount = -1)
{
    if (!lpText || !iCount)
        return std::string();
    // The first call measures, the second fills. A count of -1 means the text ends at its zero,
    // which is then counted in n and removed again below; an explicit count adds no terminator.
    // Zero was handled above because the Windows function treats it as an error.
    int n = WideCharToMultiByte(CP_UTF8, 0, lpText, iCount, nullptr, 0, nullptr, nullptr);
    std::string kOut(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, lpText, iCount, &kOut[0], n, nullptr, nullptr);
    if (iCount < 0 && !kOut.empty())
        kOut.pop_back(); // the terminator
    return kOut;
}

std::wstring Decode(unsigned int uCodePage, DWORD dwFlags, const char* lpText, size_t dwSize, bool& bValid)
{
    bValid = true;
    if (!dwSize)
        return std::wstring();
    int n = MultiByteToWideChar(uCodePage, dwFlags, lpText, static_cast<int>(dwSize), nullptr, 0);
    // With MB_ERR_INVALID_CHARS a malformed sequence ends up here, and bValid lets the caller tell
    // that from an empty text, which counts as valid.
    if (n <= 0)
    {
        bValid = false;
        return std::wstring();
    }
    std::wstring kOut(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(uCodePage, dwFlags, lpText, static_cast<int>(dwSize), &kOut[0], n);
    return kOut;
}

std::wstring FromUtf8(const std::string& kText)
{
    bool bValid;
    // Without the strict flag, malformed bytes are replaced instead of failing the whole text, so
    // bValid needs no look.
    return Decode(CP_UTF8, 0, kText.data(), kText.size(), bValid);
}

// The wide text of a file's bytes, cut at the first zero character.
std::wstring FileBytesToWide(const unsigned char* lpData, unsigned long dwSize)
{
    std::wstring kText;
    if (!lpData || !dwSize)
        return kText;
    // A byte order mark decides first: FF FE 41 00 and FE FF 00 41 both give "A". The loop needs a
    // full pair, so an odd last byte is dropped.
    if (dwSize >= 2 && ((lpData[0] == 0xFF && lpData[1] == 0xFE) || (lpData[0] == 0xFE && lpData[1] == 0xFF)))
    {
        bool bBig = lpData[0] == 0xFE;
        for (unsigned long i = 2; i + 1 < dwSize; i += 2)
            kText.push_back(static_cast<wchar_t>(bBig ? (lpData[i] << 8) | lpData[i + 1]
                                                      : lpData[i] | (lpData[i + 1] << 8)));
    }
    else
    {
        const char* lpBytes = reinterpret_cast<const char*>(lpData);
        size_t dwCount = dwSize;
        if (dwSize >= 3 && lpData[0] == 0xEF && lpData[1] == 0xBB && lpData[2] == 0xBF)
            lpBytes += 3, dwCount -= 3;
        bool bValid;
        // Strict UTF-8 is tried first because text in another encoding seldom passes it. The bytes
        // 63 61 66 E9 fail, since E9 starts a sequence that never ends, and code page 1252 then
        // reads them as "café".
        kText = Decode(CP_UTF8, MB_ERR_INVALID_CHARS, lpBytes, dwCount, bValid);
        if (!bValid)
            kText = Decode(1252, 0, lpBytes, dwCount, bValid);
    }
    size_t dwZero = kText.find(L'\0');
    if (dwZero != std::wstring::npos)
        kText.resize(dwZero);
    return kText;
}

// Splits a text at its line ends (CR LF, LF or CR) and calls f for each line.
template <class F> void ForEachLine(const std::wstring& kText, F&& f)
{
    size_t i = 0;
    while (i < kText.size())
    {
        size_t dwEnd = kText.find_first_of(L"\r\n", i);
        if (dwEnd == std::wstring::npos)
            dwEnd = kText.size();
        f(kText.substr(i, dwEnd - i));
        i = dwEnd;
        // Taking CR and then LF makes the pair one line end. "a", CR LF, CR LF, "b" gives "a", an
        // empty line and "b"; a line end that closes the text adds no empty line after it.
        if (i < kText.size() && kText[i] == L'\r')
            ++i;
        if (i < kText.size() && kText[i] == L'\n')
            ++i;
    }
}

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// "setstyle:" <blanks> number <blanks> 0xhex; false when the line does not scan.
bool ParseStyleLine(const wchar_t* p, unsigned long& dwStyle, unsigned long& dwColor)
{
    while (IsBlank(*p))
        ++p;
    if (wcsncmp(p, L"setstyle:", 9))
        return false;
    p += 9;
    if (!IsBlank(*p))
        return false;
    while (IsBlank(*p))
        ++p;
    wchar_t* lpEnd = nullptr;
    // wcstoull would also accept a sign, so "-1" has to be stopped before the call.
    if (*p < L'0' || *p > L'9')
        return false;
    unsigned long long qwStyle = wcstoull(p, &lpEnd, 10);
    if (lpEnd == p || !IsBlank(*lpEnd) || qwStyle > 255)
        return false;
    p = lpEnd;
    while (IsBlank(*p))
        ++p;
    if (p[0] != L'0' || (p[1] != L'x' && p[1] != L'X') || !iswxdigit(p[2]))
        return false;
    // Parsing starts behind the prefix, where a hex digit is already certain. An overlong number
    // comes back as the largest 64-bit value and fails the range test. Text after a blank is
    // ignored, so "setstyle: 5 0x0000FF note" gives style 5 and colour 0x0000FF; the outputs are
    // written only on success.
    unsigned long long qwColor = wcstoull(p + 2, &lpEnd, 16);
    if (qwColor > 0xFFFFFFFFull || (*lpEnd && !IsBlank(*lpEnd)))
        return false;
    dwStyle = static_cast<unsigned long>(qwStyle);
    dwColor = static_cast<unsigned long>(qwColor);
    return true;
}

typedef void*(__stdcall* PFN_CreateLexer)(const char* lpName);
typedef const char*(__stdcall* PFN_LexerNameFromID)(int iID);

template <class F> F LibraryFunction(const char* lpName)
{
    // This finds the library only if the process has already loaded it, and takes no reference to
    // it. A missing library or function gives null, which SelectLexer checks.
    HMODULE hLibrary = GetModuleHandleW(L"SciLexer.dll");
    return hLibrary ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(hLibrary, lpName))) : nullptr;
}
} // namespace

CGui_RichEdit::CGui_RichEdit() : hEditor(nullptr) {}

CGui_RichEdit::~CGui_RichEdit() { Destroy(); }

long long CGui_RichEdit::Send(unsigned int uMessage, unsigned long long qwParam, long long qlParam)
{
    return hEditor ? SendMessageW(hEditor, uMessage, static_cast<WPARAM>(qwParam), static_cast<LPARAM>(qlParam)) : 0;
}

Result CGui_RichEdit::Create(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags)
{
    // A second Create starts by removing the old editor, so its handle is not lost.
    Destroy();
    if (CreateControlWindow(dwNewID, dwNewRender, dwNewFlags, gszGuiWindowClass,
                            L"Core::CGui_RichEdit: failed to create window") != Res_Ok)
        return Res_Error;
    // The window class exists only once the Scintilla library has been loaded and has registered
    // it; before that this call fails. Place and size given here are provisional.
    hEditor = CreateWindowExW(0, L"Scintilla", L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_TABSTOP,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hWnd, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    if (!hEditor)
    {
        GuiLog(Log_Error, L"Core::CGui_RichEdit: failed to create window (%d)", static_cast<int>(GetLastError()));
        return Res_Error;
    }
    Configure();
    // The offset of 2 leaves an edge for the border that Paint draws; the size lasts until WM_SIZE
    // fits the editor to the control.
    SetWindowPos(hEditor, nullptr, 2, 2, 640, 480, SWP_NOZORDER | SWP_NOACTIVATE);
    RefreshSize();
    return Res_Ok;
}

void CGui_RichEdit::Configure()
{
    // Code page 65001 is UTF-8. Every conversion here relies on it, so it is set before any text
    // arrives.
    Send(SCI_SETCODEPAGE, 65001);
    Send(SCI_USEPOPUP, 0); // the control's own "EDIT" menu answers right clicks
    Send(SCI_SETFOLDMARGINCOLOUR, 0, Bgr(kPaper));
    Send(SCI_SETFOLDMARGINHICOLOUR, 0, Bgr(kMarginHighlight));
    Send(SCI_SETWHITESPACEBACK, 0, Bgr(kMarginHighlight));
    // A lexer that cannot be made is logged and the setup goes on, leaving an editor without that
    // lexer's colouring.
    SelectLexer(3);
    Send(SCI_COLOURISE, 0, -1);
    if (!(dwFlags & GRE_PlainView))
    {
        // Margin 0 becomes a line number column 30 pixels wide and margin 1 is closed. A plain
        // view skips this.
        Send(SCI_SETMARGINTYPEN, 0, 1);
        Send(SCI_SETMARGINWIDTHN, 0, 30);
        Send(SCI_SETMARGINWIDTHN, 1, 0);
    }
    Send(SCI_SETMARGINLEFT, 0, 10);
    Send(SCI_SETMARGINRIGHT, 0, 10);
    // The component now refuses changes made by the program as well, which is why AddLine and
    // LoadFromParser lift the lock around their own change.
    if (dwFlags & GRE_ReadOnly)
        Send(SCI_SETREADONLY, 1);
    CMath_Color kBlack(0.0f, 0.0f, 0.0f, 1.0f);
    SetStyle(32, kDefaultFont, 10, 0, 0, 0, kPaper, kBlack);
    if (dwFlags & GRE_PlainView)
    {
        Send(SCI_SETHSCROLLBAR, 0);
        Send(SCI_SETVSCROLLBAR, 0);
        // Replaces the font set for style 32 a few lines above, so a plain view ends up with
        // Verdana.
        SetStyle(32, L"verdana", 10, 0, 0, 0, kPaper, kBlack);
    }
    Send(SCI_SETTABWIDTH, 4);
}

Result CGui_RichEdit::Destroy()
{
    if (hEditor)
        DestroyWindow(hEditor);
    // A null handle turns later calls into refusals or no-ops, and lets Destroy run again from
    // Create or the destructor.
    hEditor = nullptr;
    return Res_Ok;
}

// The component selects lexers by object: the lexer number is mapped to the
// library's lexer name and the lexer made from it.
Result CGui_RichEdit::SelectLexer(int iLexer)
{
    PFN_CreateLexer lpCreate = LibraryFunction<PFN_CreateLexer>("CreateLexer");
    PFN_LexerNameFromID lpName = LibraryFunction<PFN_LexerNameFromID>("LexerNameFromID");
    // Number 3, for example, yields the name "cpp". Each step depends on the one before, so a
    // missing function, an unknown number or a failed creation all end in the same warning.
    const char* lpLexer = lpName ? lpName(iLexer) : nullptr;
    void* lpObject = lpCreate && lpLexer ? lpCreate(lpLexer) : nullptr;
    if (!lpObject)
    {
        GuiLog(Log_Warning, L"Core::CGui_RichEdit: lexer %d is not available", iLexer);
        return Res_Error;
    }
    // The editor takes over the lexer object and releases it when it is replaced or no longer
    // needed, so it must not be released here.
    Send(SCI_SETILEXER, 0, reinterpret_cast<long long>(lpObject));
    return Res_Ok;
}

Result CGui_RichEdit::SetLexer(unsigned long dwLanguage)
{
    if (!hEditor)
        return Res_Error;
    // Callers pass an index into this table, not a lexer number: 0 selects lexer 1 and 5 selects
    // lexer 55. An index of 8 or more falls back to 3. The result is Res_Ok even if SelectLexer
    // only logged a warning.
    static const int kLexers[8] = {1, 3, 4, 5, 7, 55, 69, 34};
    SelectLexer(dwLanguage < 8 ? kLexers[dwLanguage] : 3);
    return Res_Ok;
}

Result CGui_RichEdit::SetStyle(unsigned long dwStyle, const wchar_t* lpFont, unsigned long dwSize, int bBold,
                               int bItalic, int bUnderline, CMath_Color kBack, CMath_Color kFore)
{
    if (!hEditor)
        return Res_Error;
    // The converted name needs a variable of its own because the message carries just a pointer,
    // which must stay valid until SendMessageW returns.
    std::string kFont = ToUtf8(lpFont ? lpFont : kDefaultFont);
    Send(SCI_STYLESETFONT, dwStyle, reinterpret_cast<long long>(kFont.c_str()));
    Send(SCI_STYLESETSIZE, dwStyle, dwSize);
    Send(SCI_STYLESETBOLD, dwStyle, bBold);
    Send(SCI_STYLESETITALIC, dwStyle, bItalic);
    Send(SCI_STYLESETUNDERLINE, dwStyle, bUnderline);
    Send(SCI_STYLESETBACK, dwStyle, Bgr(kBack));
    Send(SCI_STYLESETFORE, dwStyle, Bgr(kFore));
    return Res_Ok;
}

Result CGui_RichEdit::LoadStylesFromFile(const wchar_t* lpPath)
{
    CFile_Parser kParser;
    if (!lpPath || kParser.Load(lpPath, 1) != Res_Ok)
        return Res_Error;
    std::wstring kText = FileBytesToWide(kParser.GetData(), kParser.GetSize());
    // Counts lines that contain "setstyle:" but do not parse. Other lines, such as blank ones or
    // remarks, are passed over without a warning.
    unsigned long dwSkipped = 0;
    ForEachLine(kText, [&](const std::wstring& kLine) {
        std::wstring kCut = kLine.substr(0, 2048);
        unsigned long dwStyle = 0, dwColor = 0;
        if (ParseStyleLine(kCut.c_str(), dwStyle, dwColor))
        {
            // The file writes colours as 0xRRGGBB, the reverse of the editor's order. 0xFF8000 is
            // split into red 255, green 128 and blue 0, and Bgr later sends it as 0x0080FF.
            CMath_Color kFore(((dwColor >> 16) & 0xFF) / 255.0f, ((dwColor >> 8) & 0xFF) / 255.0f,
                              (dwColor & 0xFF) / 255.0f, 1.0f);
            SetStyle(dwStyle, kDefaultFont, 10, 0, 0, 0, kPaper, kFore);
        }
        else if (kCut.find(L"setstyle:") != std::wstring::npos)
            ++dwSkipped;
    });
    if (dwSkipped)
        GuiLog(Log_Warning, L"Core::CGui_RichEdit: %lu style lines of a style file do not scan", dwSkipped);
    return Res_Ok;
}

Result CGui_RichEdit::SetKeywordList(unsigned long dwSet, const wchar_t* lpKeywords)
{
    if (!hEditor)
        return Res_Error;
    // Null becomes an empty list, which clears the set.
    std::string kList = ToUtf8(lpKeywords ? lpKeywords : L"");
    Send(SCI_SETKEYWORDS, dwSet, reinterpret_cast<long long>(kList.c_str()));
    return Res_Ok;
}

Result CGui_RichEdit::LoadKeywordsFromFile(unsigned long dwSet, const wchar_t* lpPath)
{
    CFile_Parser kParser;
    if (!lpPath || kParser.Load(lpPath, 1) != Res_Ok)
        return Res_Error;
    std::wstring kList;
    ForEachLine(FileBytesToWide(kParser.GetData(), kParser.GetSize()), [&](const std::wstring& kLine) {
        // The blank keeps words from neighbouring lines apart: "if" and "else" on two lines become
        // "if else ", the form the component expects for a keyword list.
        kList += kLine;
        kList += L' ';
    });
    return SetKeywordList(dwSet, kList.c_str());
}

Result CGui_RichEdit::SetColors(CMath_Color& kFoldMargin, CMath_Color& kFoldMarginHighlight,
                                CMath_Color& kWhitespaceBack)
{
    if (!hEditor)
        return Res_Error;
    Send(SCI_SETFOLDMARGINCOLOUR, 0, Bgr(kFoldMargin));
    Send(SCI_SETFOLDMARGINHICOLOUR, 0, Bgr(kFoldMarginHighlight));
    Send(SCI_SETWHITESPACEBACK, 1, Bgr(kWhitespaceBack));
    return Res_Ok;
}

Result CGui_RichEdit::AddLine(const wchar_t* lpText)
{
    if (!hEditor)
        return Res_Error;
    // Cuts the text at 2,047 characters, null counting as empty. No line end is added, so a caller
    // who wants one includes it in the text.
    std::string kText = ToUtf8(lpText, lpText ? static_cast<int>(wcsnlen(lpText, 2047)) : 0);
    if (dwFlags & GRE_ReadOnly)
        Send(SCI_SETREADONLY, 0);
    // The length is in bytes, not characters: "é" counts as 2. That is why the size comes from the
    // converted string.
    Send(SCI_APPENDTEXT, kText.size(), reinterpret_cast<long long>(kText.data()));
    if (dwFlags & GRE_ReadOnly)
        Send(SCI_SETREADONLY, 1);
    return Res_Ok;
}

Result CGui_RichEdit::InsertText(const wchar_t* lpText)
{
    if (!hEditor)
        return Res_Error;
    std::string kText = ToUtf8(lpText);
    // Position -1 stands for the caret. This message takes no length, so the text must end in a
    // zero.
    Send(SCI_INSERTTEXT, static_cast<unsigned long long>(-1), reinterpret_cast<long long>(kText.c_str()));
    return Res_Ok;
}

Result CGui_RichEdit::SetLineStyle(unsigned long dwLine, unsigned long dwStyle)
{
    if (!hEditor)
        return Res_Error;
    if (dwLine == 0xFFFFFFFF)
        dwLine = GetNumLines() - 1;
    long long qStart = Send(SCI_POSITIONFROMLINE, dwLine);
    long long qLength = Send(SCI_LINELENGTH, dwLine);
    // The length is in bytes and includes the line end. An empty last line has length 0 and a line
    // that does not exist gives no usable range; both count as success with nothing styled.
    if (qStart < 0 || qLength <= 0)
        return Res_Ok;
    // The first message sets where styling begins, the second colours qLength bytes from there, so
    // their order matters.
    Send(SCI_STARTSTYLING, static_cast<unsigned long long>(qStart), 31);
    Send(SCI_SETSTYLING, static_cast<unsigned long long>(qLength), dwStyle);
    return Res_Ok;
}

unsigned long CGui_RichEdit::GetNumLines()
{
    return hEditor ? static_cast<unsigned long>(Send(EM_GETLINECOUNT)) : 0xFFFFFFFF;
}

// The component writes the whole line and no terminator: the buffer is
// sized from the line's length first.
std::string CGui_RichEdit::FetchLine(unsigned long dwLine)
{
    long long qLength = Send(SCI_LINELENGTH, dwLine);
    if (qLength <= 0)
        return std::string();
    std::string kLine(static_cast<size_t>(qLength) + 1, '\0');
    long long qGot = Send(SCI_GETLINE, dwLine, reinterpret_cast<long long>(&kLine[0]));
    // Drops the spare byte at the end. A reply larger than the measured length is not trusted and
    // gives an empty line.
    kLine.resize(qGot > 0 && qGot <= qLength ? static_cast<size_t>(qGot) : 0);
    return kLine;
}

Result CGui_RichEdit::GetLine(unsigned long dwLine, wchar_t* lpBuffer, unsigned long dwSize)
{
    if (!hEditor || !lpBuffer || !dwSize)
        return Res_Error;
    std::wstring kLine = FromUtf8(FetchLine(dwLine));
    // dwSize counts characters including the terminator: with 4, "hello" becomes "hel". The limit
    // applies after decoding, and the line keeps its line end if there is room.
    size_t n = kLine.size() < dwSize - 1 ? kLine.size() : dwSize - 1;
    wmemcpy(lpBuffer, kLine.c_str(), n);
    lpBuffer[n] = 0;
    return Res_Ok;
}

// One fetch of the whole document, cut at the component's line ends (CR LF,
// LF or CR), gives the same lines as fetching them one by one.
Result CGui_RichEdit::GetText(int bClear, TPArray<CSys_String, 128>* lpLines)
{
    if (!hEditor || !lpLines)
        return Res_Error;
    // Only the value 1 empties the list; with any other value the lines are appended to what is
    // there.
    if (bClear == 1)
        lpLines->DeleteAll();
    long long qLength = Send(SCI_GETLENGTH);
    std::string kText(static_cast<size_t>(qLength > 0 ? qLength : 0) + 1, '\0');
    // The buffer has one byte more than the document for the terminator, and the next line removes
    // it.
    Send(SCI_GETTEXT, kText.size(), reinterpret_cast<long long>(&kText[0]));
    kText.resize(kText.size() - 1);
    std::wstring kWide = FromUtf8(kText);
    size_t i = 0;
    for (;;)
    {
        size_t dwEnd = kWide.find_first_of(L"\r\n", i);
        // compare returns 0 for CR LF, so the pair advances by 2 and a lone CR or LF by 1. Each
        // string keeps its line end.
        dwEnd = dwEnd == std::wstring::npos ? kWide.size() : dwEnd + (kWide.compare(dwEnd, 2, L"\r\n") ? 1 : 2);
        CSys_String* lpString = new (std::nothrow) CSys_String(kWide.substr(i, dwEnd - i).c_str());
        // The list takes over the string once Add succeeds; if it refuses, the string is still
        // ours to delete. Lines added earlier stay in the list.
        if (!lpString || !lpLines->Add(lpString))
        {
            delete lpString;
            return Res_Error;
        }
        // The test follows the Add, so the list closes with an empty string: "a", CR LF, "b" gives
        // "a" with its line end, then "b", then "".
        if (dwEnd == i)
            break;
        i = dwEnd;
    }
    return Res_Ok;
}

void CGui_RichEdit::NotifyParent(unsigned int uMessage, long long qlParam)
{
    // The id in the first parameter tells the parent which of its controls is speaking.
    // SendMessageW waits, so the parent has dealt with the message before the caller goes on.
    if (lpParent && lpParent->GetHwnd())
        SendMessageW(lpParent->GetHwnd(), uMessage, dwID, static_cast<LPARAM>(qlParam));
}

Result CGui_RichEdit::Clear()
{
    if (!hEditor)
        return Res_Error;
    Send(SCI_CLEARALL);
    NotifyParent(GWM_Changed, 0);
    return Res_Ok;
}

std::string CGui_RichEdit::FileBytesToText(const unsigned char* lpData, unsigned long dwSize)
{
    std::wstring kText = FileBytesToWide(lpData, dwSize);
    return ToUtf8(kText.c_str(), static_cast<int>(kText.size()));
}

Result CGui_RichEdit::LoadFromFile(const wchar_t* lpPath)
{
    CFile_Parser kParser;
    // A null path or a file that cannot be read leaves the text as it was. The parent is still
    // notified and the result is still Res_Ok, so callers cannot detect the failure from it.
    if (lpPath && kParser.Load(lpPath, 1) == Res_Ok)
        return LoadFromParser(&kParser);
    NotifyParent(GWM_Changed, 0);
    return Res_Ok;
}

Result CGui_RichEdit::LoadFromParser(CFile_Parser* lpParser)
{
    if (hEditor && lpParser)
    {
        std::string kText = FileBytesToText(lpParser->GetData(), lpParser->GetSize());
        // SCI_SETTEXT has no effect on a read-only document, so the lock is lifted first and
        // restored only for controls created with GRE_ReadOnly.
        Send(SCI_SETREADONLY, 0);
        Send(SCI_SETTEXT, 0, reinterpret_cast<long long>(kText.c_str()));
        if (dwFlags & GRE_ReadOnly)
            Send(SCI_SETREADONLY, 1);
    }
    NotifyParent(GWM_Changed, 0);
    return Res_Ok;
}

Result CGui_RichEdit::SaveToFile(const wchar_t* lpPath)
{
    CFile_Saver kSaver;
    if (hEditor && lpPath && kSaver.SaveReplacing(lpPath, 0) == Res_Ok)
    {
        unsigned long dwLines = GetNumLines();
        for (unsigned long dwLine = 0; dwLine < dwLines; ++dwLine)
        {
            std::wstring kLine = FromUtf8(FetchLine(dwLine));
            // FetchLine returns the line end too; it is taken off so that only the line's own text
            // is handed to the saver.
            while (!kLine.empty() && (kLine.back() == L'\r' || kLine.back() == L'\n'))
                kLine.pop_back();
            // The line is passed as an argument, not as the format, so a percent sign in the text
            // stays an ordinary character.
            kSaver.Write(0, L"%s", kLine.c_str());
        }
        // A failing Close is logged, but the method still returns Res_Ok and notifies the parent.
        if (kSaver.Close() != Res_Ok)
            GuiLog(Log_Error, L"Core::CGui_RichEdit: the text could not be saved");
    }
    NotifyParent(GWM_Changed, 0);
    return Res_Ok;
}

Result CGui_RichEdit::OpenLoadBoxAndLoad()
{
    wchar_t szPath[CFile_System::BufferSize] = L"";
    // When the box gives no path, nothing is loaded and the result is Res_Ok all the same.
    if (CFile_System::GetLoadName(L"Text File", L"txt", nullptr, hWnd, szPath, 1) == Res_Ok)
        LoadFromFile(szPath);
    return Res_Ok;
}

Result CGui_RichEdit::OpenSaveBoxAndSave()
{
    wchar_t szPath[CFile_System::BufferSize] = L"";
    if (CFile_System::GetSaveName(L"Text File", L"txt", nullptr, hWnd, szPath) == Res_Ok)
        SaveToFile(szPath);
    return Res_Ok;
}

void CGui_RichEdit::OpenContextMenu()
{
    CGui_PopupMenu kMenu;
    if (kMenu.Create(this, L"EDIT") != Res_Ok)
        return;
    kMenu.AddItem(L"Cut", L"Ctrl + X", 0, 0xFFFFFFFF, 0);
    kMenu.AddItem(L"Copy", L"Ctrl + C", 1, 0xFFFFFFFF, 0);
    kMenu.AddItem(L"Paste", L"Ctrl + V", 2, 0xFFFFFFFF, 0);
    kMenu.AddSeparator();
    kMenu.AddItem(L"Clear", nullptr, 3, 0xFFFFFFFF, 0);
    kMenu.AddSeparator();
    kMenu.AddItem(L"Custom", nullptr, 5, 0xFFFFFFFF, 0);
    kMenu.AddSeparator();
    kMenu.AddItem(L"Load...", nullptr, 6, 7, 0);
    kMenu.AddItem(L"Save", L"Ctrl + S", 7, 8, 0);
    kMenu.AddItem(L"Save As...", L"[Ctrl + S]", 8, 8, 0);
    POINT kCursor{0, 0};
    GetCursorPos(&kCursor);
    // The cursor is already in screen coordinates, as Open wants them. On a monitor left of the
    // main one x is negative and travels as a large unsigned number with the same bits.
    unsigned long dwChoice = kMenu.Open(static_cast<unsigned long>(kCursor.x), static_cast<unsigned long>(kCursor.y), 2);
    // The choice has been copied, so the menu can go before a file box opens.
    kMenu.Destroy();
    if (dwChoice == 5)
        Send(EM_SCROLLCARET);
    else if (dwChoice == 6)
        OpenLoadBoxAndLoad();
    else if (dwChoice == 7 || dwChoice == 8)
        OpenSaveBoxAndSave();
}

void CGui_RichEdit::Paint()
{
    HDC hWindowDC = nullptr;
    if (lpTheme && lpTheme->BeginScene(hWnd, &hWindowDC) == Res_Ok)
    {
        // The editor is a child window that paints itself, so of this drawing the edge around it
        // is what stays in view.
        lpTheme->RenderBackground(nullptr, dwRender, 0, 0, iWidth, iHeight, &kBackColor);
        lpTheme->RenderBackgroundImage(nullptr, lpBackground, dwBitmapAlignment, iWidth, iHeight, 0);
        lpTheme->RenderBorder(nullptr, dwRender, 0, 0, iWidth, iHeight);
        lpTheme->Present(hWnd, hWindowDC, iWidth, iHeight);
    }
}

int CGui_RichEdit::HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam)
{
    switch (uMessage)
    {
    case WM_SIZE:
        RefreshSize();
        if (hEditor)
        {
            // Needs the fresh size from RefreshSize: a control of 300 by 200 gives an editor of
            // 296 by 196, leaving 2 pixels on each side.
            SetWindowPos(hEditor, nullptr, 2, 2, iWidth - 4, iHeight - 4, SWP_NOZORDER | SWP_NOACTIVATE);
            ShowWindow(hEditor, SW_SHOW);
        }
        Redraw();
        return 1;
    case WM_PAINT:
        if (dwRender & 0x100000)
            NotifyParent(GWM_PaintRequest, 0);
        else
            Paint();
        break;
    case WM_NOTIFY:
    {
        const SEditorNotify* lpNotify = reinterpret_cast<const SEditorNotify*>(qlParam);
        if (!lpNotify || !hEditor)
            break;
        if (lpNotify->kHeader.code == SCN_STYLENEEDED)
        {
            // Colouring restarts at the beginning of the line that holds the last styled position,
            // because a lexer needs whole lines. If styling ended at 57 in a line that begins at
            // 50, the range runs from 50 to the position asked for.
            long long qLine = Send(SCI_LINEFROMPOSITION, static_cast<unsigned long long>(Send(SCI_GETENDSTYLED)));
            Send(SCI_COLOURISE, static_cast<unsigned long long>(Send(SCI_POSITIONFROMLINE, qLine)),
                 lpNotify->iPosition);
            return 1;
        }
        if (lpNotify->kHeader.code == SCN_CHARADDED && lpNotify->iChar == '<')
            Send(SCI_AUTOCSHOW, 0, reinterpret_cast<long long>("alpha beta gamma gamad gadost"));
        return 0;
    }
    case WM_CONTEXTMENU:
        OpenContextMenu();
        break;
    case WM_COMMAND:
        // The notification code is in the high word, as with a standard edit control, whose
        // EN_CHANGE has the same value. Other codes are swallowed.
        if (HIWORD(qwParam) == SCEN_CHANGE)
            NotifyParent(GWM_Changed, 0);
        return 0;
    case WM_DROPFILES:
        // The drop handle is passed on as it came and is not freed here, which leaves DragFinish
        // to the parent.
        NotifyParent(GWM_Dropped, static_cast<long long>(qwParam));
        break;
    default:
        break;
    }
    return static_cast<int>(DefWindowProcW(hWnd, uMessage, static_cast<WPARAM>(qwParam), static_cast<LPARAM>(qlParam)));
}
