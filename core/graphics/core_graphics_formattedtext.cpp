// Formatted text: the word pass, the placing of lines with their markup,
// drawing of the glyph records, and the ring of texts.
#include <windows.h>
#include <mmsystem.h>
#include <climits>
#include <cmath>
#include <cwchar>
#include <cwctype>
#include <d3dx9.h>
#include <string>
#include <vector>

#include "core_graphics_formattedtext.h"
#include "core_graphics_font.h"
#include "core_graphics_log.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_math_tables.h"
#include "core_system_init.h"

// The steps of the word pass and of the line walk run once per word: they
// are inlined into the two loops (the class's members are exported, which
// otherwise keeps each a call).
#define HOT_INLINE inline __attribute__((always_inline))

namespace
{
// The tags in the order they are tested.
enum ETag
{
    Tag_None = -1,
    Tag_Blink,
    Tag_UCase,
    Tag_Color,
    Tag_Reset,
    Tag_LCase,
    Tag_Newline,
    Tag_Link,
    Tag_EndLink,
    Tag_Mark,
    Tag_OffsetX,
    Tag_OffsetY,
    Tag_Count
};

struct STagName
{
    const wchar_t* lpPrefix;
    unsigned long dwLength;
};
const STagName kTags[Tag_Count] = {
    {L"<blink:", 7}, {L"<ucase:", 7}, {L"<color:#", 8}, {L"<reset", 6}, {L"<lcase:", 7}, {L"<newline", 8},
    {L"<link:", 6},  {L"<endlink", 8}, {L"<mark:", 6}, {L"<offsetx:", 9}, {L"<offsety:", 9},
};

// Whether the text at p begins with the tag's prefix; a shorter text
// differs at its terminating zero.
inline bool HasPrefix(const wchar_t* p, ETag eTag)
{
    const STagName& t = kTags[eTag];
    for (unsigned long i = 0; i < t.dwLength; ++i)
        if (p[i] != t.lpPrefix[i])
            return false;
    return true;
}

// The tag that starts at p (which holds "<"), Tag_None for any other "<".
// No prefix is the start of another, so the letter after "<" leaves at most
// two to compare.
inline ETag FindTag(const wchar_t* p)
{
    ETag a = Tag_None, b = Tag_None;
    switch (p[1])
    {
    case L'b': a = Tag_Blink; break;
    case L'u': a = Tag_UCase; break;
    case L'c': a = Tag_Color; break;
    case L'r': a = Tag_Reset; break;
    case L'l': a = Tag_LCase, b = Tag_Link; break;
    case L'n': a = Tag_Newline; break;
    case L'e': a = Tag_EndLink; break;
    case L'm': a = Tag_Mark; break;
    case L'o': a = Tag_OffsetX, b = Tag_OffsetY; break;
    default: return Tag_None;
    }
    if (HasPrefix(p, a))
        return a;
    return b != Tag_None && HasPrefix(p, b) ? b : Tag_None;
}

// The ">" that ends the tag at p, or the end of the text.
const wchar_t* TagEnd(const wchar_t* p)
{
    while (*p && *p != L'>')
        ++p;
    return p;
}

int IsOn(const wchar_t* p) { return p[0] == L'o' && p[1] == L'n' ? 1 : 0; }

// A decimal integer limited to the int range (0 when it does not parse).
int ReadInt(const wchar_t* p)
{
    wchar_t* lpEnd = nullptr;
    long long d = wcstoll(p, &lpEnd, 10);
    if (lpEnd == p)
        return 0;
    return static_cast<int>(d < INT_MIN ? INT_MIN : (d > INT_MAX ? INT_MAX : d));
}

// Hexadecimal digits as "%x" reads them; 0 without digits. The ASCII
// digits and letters are told apart here, other codes by the runtime.
unsigned long ReadHex(const wchar_t* p)
{
    unsigned long v = 0;
    for (;; ++p)
    {
        const wchar_t c = *p;
        unsigned long d;
        if (c >= L'0' && c <= L'9')
            d = static_cast<unsigned long>(c - L'0');
        else if ((c | 0x20) >= L'a' && (c | 0x20) <= L'f')
            d = static_cast<unsigned long>((c | 0x20) - L'a' + 10);
        else if (c < 0x80 || !iswxdigit(c))
            break;
        else
            d = static_cast<unsigned long>(iswdigit(c) ? c - L'0' : (towlower(c) - L'a' + 10));
        v = (v << 4) | d;
    }
    return v;
}

const CMath_Color White(1.0f, 1.0f, 1.0f, 1.0f);
const CMath_Color Red(1.0f, 0.0f, 0.0f, 1.0f);
} // namespace

SFormattedTextData::SFormattedTextData() { Reset(); }

Result SFormattedTextData::Reset()
{
    dwFlags = 0;
    fBorderLeft = fBorderRight = fBorderTop = fBorderBottom = 0.0f;
    fLineSpacing = 0.0f;
    fIndent = 0.0f;
    dwIndentLines = 1;
    Color = CMath_Color(1.0f, 0.25f, 0.25f, 1.0f);
    return Res_Ok;
}

// The characters of the open line: a block that only grows, written in
// place (a word is copied inline, without a library call per word).
struct SLineText
{
    std::vector<wchar_t> kBlock;
    // The block's start and size, kept beside it for the per-word checks.
    wchar_t* lpBlock = nullptr;
    size_t dwSize = 0;
    size_t n = 0;

    // Room for dwCount more characters at the end, not yet counted; their place.
    wchar_t* Room(size_t dwCount)
    {
        if (n + dwCount > dwSize)
        {
            kBlock.resize((n + dwCount) * 2 + 64);
            lpBlock = kBlock.data();
            dwSize = kBlock.size();
        }
        return lpBlock + n;
    }
    // dwCount more characters at the end; their place.
    wchar_t* Append(size_t dwCount)
    {
        wchar_t* p = Room(dwCount);
        n += dwCount;
        return p;
    }
    void push_back(wchar_t c) { *Append(1) = c; }
    void pop_back() { --n; }
    bool empty() const { return n == 0; }
    size_t size() const { return n; }
    void clear() { n = 0; }
    wchar_t* data() { return lpBlock; }
    wchar_t& operator[](size_t i) { return lpBlock[i]; }
    // Drops the first k characters; the rest (the open word) moves up.
    void DropFront(size_t k)
    {
        wchar_t* p = lpBlock;
        for (size_t i = k; i < n; ++i)
            p[i - k] = p[i];
        n -= k;
    }
};

// State of one layout. The offsets live here rather than in process-wide
// values, so layouts on two threads do not meet.
struct CGraphics_FormattedText::SLayout
{
    CGraphics_Font* lpFont;
    float fLeft, fWidth, fPenY;
    // The width a word must stay below on the line being filled: the
    // layout's width, less the indent up to line dwIndentLines (that one
    // too); set again whenever the line index moves.
    float fWrapWidth;
    float fSpaceWidth, fSpaceHeight, fLineHeight, fSpacing;
    // The line's text with the open word at its end: the word starts at
    // dwWordStart, after a separator of its own when bWordSeparator is 1.
    SLineText kLine;
    size_t dwWordStart;
    int bInWord, bWordSeparator;
    float fLineWidth;
    unsigned long dwSeparators;
    float fWordWidth;
    int bWordCut;
    unsigned long dwLineIndex;
    CMath_Color kColor, kSavedColor;
    int bBlink, bLinkOpen, bUpper, bLower;
    int dOffsetX, dOffsetY;
    std::wstring kLinkName;
    SHyperlink* lpLink;
    float fPenX, fFree;
    int bJustify;
    // 1 while the records have room for the whole line being placed.
    int bRoom;
    // The advance (width plus spacing) of the codes below 256, 0 where the
    // font has no glyph; the codes above are looked up in the font.
    float afAdvance[256];

    float Advance(wchar_t c) const
    {
        if (static_cast<unsigned>(c) < 256)
            return afAdvance[static_cast<unsigned>(c)];
        const CGraphics_Glyph* g = lpFont->GetGlyph(c);
        return g ? g->w + fSpacing : 0.0f;
    }
};

CGraphics_FormattedText::CGraphics_FormattedText() : kRect(0.0f, 0.0f, 0.0f, 0.0f)
{
    kGlyphs.SetGrowStep(128);
}

CGraphics_FormattedText::~CGraphics_FormattedText()
{
    Destroy();
    kGlyphs.DeleteAll();
}

Result CGraphics_FormattedText::Destroy()
{
    kGlyphs.Reset();
    kHyperlinks.DeleteAll();
    kMarks.DeleteAll();
    return Res_Ok;
}

Result CGraphics_FormattedText::Create(CGraphics_Font* lpFont, TRectangle<float> kRectangle, SFormattedTextData* lpData,
                                       const wchar_t* lpText)
{
    Destroy();
    if (lpData)
        kData = *lpData;
    else
        kData.Reset();
    kRect = kRectangle;
    SLayout s{};
    s.lpFont = lpFont;
    s.fLeft = kRect.x + kData.fBorderLeft;
    s.fPenY = kRect.y + kData.fBorderTop;
    s.fWidth = kRect.width - kData.fBorderLeft - kData.fBorderRight;
    s.kColor = s.kSavedColor = White;
    const CGraphics_Glyph* lpSpace = lpFont ? lpFont->GetGlyph(L' ') : nullptr;
    const CGraphics_Glyph* lpBang = lpFont ? lpFont->GetGlyph(L'!') : nullptr;
    if (!lpSpace || !lpBang)
    {
        GraphicsLog(Log_Error, L"Core::CGraphics_FormattedText: font '%s' has no glyph for \" \" or \"!\"",
                    lpFont ? lpFont->GetName() : L"");
        kRect.height = s.fPenY + kData.fBorderBottom;
        return Res_Ok;
    }
    s.fSpaceWidth = lpSpace->w;
    s.fSpaceHeight = lpSpace->h;
    s.fLineHeight = lpBang->h;
    s.fSpacing = lpFont->GetSpacing();
    for (unsigned c = 0; c < 256; ++c)
    {
        const CGraphics_Glyph* g = lpFont->GetGlyph(c);
        s.afAdvance[c] = g ? g->w + s.fSpacing : 0.0f;
    }
    if (!lpText)
        lpText = L"";
    s.kLine.Append(256);
    s.kLine.clear();
    SetLineIndex(s, 0);
    WordPass(s, lpText);
    kRect.height = s.fPenY + kData.fBorderBottom;
    return Res_Ok;
}

namespace
{
// Codes from "=" to 0xFF: never a blank, "<" or the end, and their advance
// is in the layout's table. Letters fall here, so one test per glyph tells
// the usual case from the rest.
HOT_INLINE bool IsTableGlyph(wchar_t c)
{
    return static_cast<unsigned>(c) - 0x3Du < 0x100u - 0x3Du;
}

// A run's characters from p are copied and measured up to the next blank,
// "<" or the end, or until dwRoom are copied; a run begins with a word
// character. The run's end is returned.
template <class TLayout, class FCase>
HOT_INLINE const wchar_t* CopyRun(TLayout& s, const wchar_t* p, size_t dwRoom, float& fWidth,
                                  FCase kCase)
{
    // Room is made a chunk at a time, so a short word does not reserve a
    // whole string's length.
    for (;;)
    {
        const size_t dwChunk = dwRoom < 64 ? dwRoom : 64;
        wchar_t* lpOut = s.kLine.Room(dwChunk);
        size_t i = 0;
        for (; i < dwChunk; ++i)
        {
            const wchar_t c = p[i];
            if (!c || c == L' ' || c == L'<')
                break;
            lpOut[i] = kCase(c);
            fWidth += s.Advance(lpOut[i]); // a code without a glyph adds 0
        }
        s.kLine.n += i;
        p += i;
        dwRoom -= i;
        if (i < dwChunk || !dwRoom)
            return p;
    }
}

// CopyRun without a change of case: a code of the table is copied and
// measured without further tests (the same widths added in the same order).
template <class TLayout>
HOT_INLINE const wchar_t* CopyPlainRun(TLayout& s, const wchar_t* p, size_t dwRoom, float& fWidth)
{
    for (;;)
    {
        const size_t dwChunk = dwRoom < 64 ? dwRoom : 64;
        wchar_t* lpOut = s.kLine.Room(dwChunk);
        size_t i = 0;
        for (; i < dwChunk; ++i)
        {
            const wchar_t c = p[i];
            lpOut[i] = c;
            if (IsTableGlyph(c))
            {
                fWidth += s.afAdvance[static_cast<unsigned>(c)];
                continue;
            }
            if (!c || c == L' ' || c == L'<')
                break;
            fWidth += s.Advance(c);
        }
        s.kLine.n += i;
        p += i;
        dwRoom -= i;
        if (i < dwChunk || !dwRoom)
            return p;
    }
}
} // namespace

HOT_INLINE const wchar_t* CGraphics_FormattedText::AppendRun(SLayout& s, const wchar_t* p, float& fWidth)
{
    if (!s.bInWord)
        BeginWord(s);
    const size_t dwRoom = CSys_String::MaxLength - (s.kLine.size() - s.dwWordStart);
    const wchar_t* q;
    if (s.bUpper || s.bLower)
    {
        const int bUpper = s.bUpper;
        q = CopyRun(s, p, dwRoom, fWidth, [bUpper](wchar_t c) {
            return static_cast<wchar_t>(bUpper ? towupper(c) : towlower(c));
        });
    }
    else
        q = CopyPlainRun(s, p, dwRoom, fWidth);
    if (*q && *q != L' ' && *q != L'<')
    {
        // A word is held to the length of one string: the rest of the run
        // is dropped.
        if (!s.bWordCut)
            GraphicsLog(Log_Error, L"Core::CGraphics_FormattedText: word longer than %d characters cut",
                        CSys_String::MaxLength);
        s.bWordCut = 1;
        while (*q && *q != L' ' && *q != L'<')
            ++q;
    }
    return q;
}

void CGraphics_FormattedText::AppendTag(SLayout& s, const wchar_t* p, const wchar_t* lpEnd)
{
    // A tag keeps its ">" even when its argument is cut, so that the text
    // after it is still read as text.
    unsigned long dwLength = static_cast<unsigned long>(lpEnd - p);
    if (dwLength > MaxTagLength)
    {
        GraphicsLog(Log_Error, L"Core::CGraphics_FormattedText: tag longer than %d characters cut", MaxTagLength);
        dwLength = MaxTagLength;
    }
    AddWordChars(s, p, dwLength, *lpEnd ? L">" : L"");
}

HOT_INLINE void CGraphics_FormattedText::BeginWord(SLayout& s)
{
    s.bInWord = 1;
    s.bWordSeparator = s.kLine.empty() ? 0 : 1;
    if (s.bWordSeparator)
        s.kLine.push_back(L' ');
    s.dwWordStart = s.kLine.size();
}

void CGraphics_FormattedText::AddWordChars(SLayout& s, const wchar_t* p, unsigned long n, const wchar_t* lpTail)
{
    if (!s.bInWord)
        BeginWord(s);
    // A word is held to the length of one string: what does not fit is cut,
    // the tail (a tag's ">") after the characters.
    const size_t dwTail = lpTail[0] ? 1 : 0;
    const size_t dwRoom = CSys_String::MaxLength - (s.kLine.size() - s.dwWordStart);
    const size_t dwCopy = n + dwTail < dwRoom ? n + dwTail : dwRoom;
    wchar_t* lpOut = s.kLine.Append(dwCopy);
    for (size_t i = 0; i < dwCopy; ++i)
        lpOut[i] = i < n ? p[i] : lpTail[0];
    if (dwCopy == n + dwTail)
        return;
    if (!s.bWordCut)
        GraphicsLog(Log_Error, L"Core::CGraphics_FormattedText: word longer than %d characters cut",
                    CSys_String::MaxLength);
    s.bWordCut = 1;
}

HOT_INLINE void CGraphics_FormattedText::FlushWord(SLayout& s)
{
    if (!s.bInWord)
        return;
    if (static_cast<float>(s.dwSeparators) * s.fSpaceWidth + s.fLineWidth + s.fWordWidth >= s.fWrapWidth)
        PlaceOpenLine(s, 0);
    else if (s.bWordSeparator)
        ++s.dwSeparators;
    s.fLineWidth += s.fWordWidth;
    s.bInWord = 0;
    s.fWordWidth = 0.0f;
    s.bWordCut = 0;
}

namespace
{
template <class TLayout, class FFlush>
HOT_INLINE bool PlainWord(TLayout& s, const wchar_t*& p, float fWord, FFlush kFlush)
{
    // The usual word: codes of the table up to a blank, begun and flushed
    // in one go (its width from +0, as a word's first run). Any other word
    // is left to the runs, from its start again.
    const size_t n = s.kLine.size();
    const size_t dwSeparator = n ? 1 : 0;
    wchar_t* const lpLine = s.kLine.Room(64 + 1);
    lpLine[0] = L' '; // the separator, or overwritten by the first letter
    wchar_t* const lpOut = lpLine + dwSeparator;
    const wchar_t* q = p;
    float w = fWord;
    size_t i = 0;
    for (; i < 64 && IsTableGlyph(q[i]); ++i)
    {
        lpOut[i] = q[i];
        w += s.afAdvance[static_cast<unsigned>(q[i])];
    }
    if (q[i] != L' ')
        return false;
    s.kLine.n = n + dwSeparator + i;
    p = q + i + 1;
    // The word's flush: the test of FlushWord (a NaN width does not wrap
    // there either); only a word that moves on to
    // the next line needs the open word's state.
    if (!(static_cast<float>(s.dwSeparators) * s.fSpaceWidth + s.fLineWidth + w >= s.fWrapWidth))
    {
        s.dwSeparators += static_cast<unsigned long>(dwSeparator);
        s.fLineWidth += w;
        return true;
    }
    s.bInWord = 1;
    s.bWordSeparator = static_cast<int>(dwSeparator);
    s.dwWordStart = n + dwSeparator;
    s.fWordWidth = w;
    kFlush();
    return true;
}
} // namespace

void CGraphics_FormattedText::WordPass(SLayout& s, const wchar_t* lpText)
{
    // The word's width is kept in a local while characters are appended.
    float fWord = 0.0f;
    const wchar_t* p = lpText;
    for (;;)
    {
        const wchar_t c = *p;
        if (IsTableGlyph(c) || (c && c != L' ' && c != L'<'))
        {
            // A run adds its own sum to the word's width; the first run of a
            // word (whose width is still +0, to which adding changes nothing)
            // is summed into it directly.
            if (!s.bInWord && !(s.bUpper | s.bLower) && PlainWord(s, p, fWord, [&] { FlushWord(s); }))
                continue;
            if (!s.bInWord)
            {
                p = AppendRun(s, p, fWord);
                // A word that ends at a blank is flushed here and then.
                if (*p == L' ')
                {
                    s.fWordWidth = fWord;
                    FlushWord(s);
                    fWord = 0.0f;
                    ++p;
                }
                continue;
            }
            float fRun = 0.0f;
            p = AppendRun(s, p, fRun);
            fWord += fRun;
            continue;
        }
        if (c == L' ')
        {
            if (s.bInWord)
            {
                s.fWordWidth = fWord;
                FlushWord(s);
                fWord = 0.0f;
            }
            ++p;
            continue;
        }
        if (!c)
            break;
        const ETag eTag = FindTag(p);
        const wchar_t* lpEnd = TagEnd(p);
        s.fWordWidth = fWord;
        if (eTag == Tag_UCase)
            s.bUpper = IsOn(p + kTags[eTag].dwLength);
        else if (eTag == Tag_LCase)
            s.bLower = IsOn(p + kTags[eTag].dwLength);
        else if (eTag == Tag_Newline)
        {
            PlaceOpenLine(s, 1);
            SetLineIndex(s, s.dwLineIndex + 1);
        }
        else
            AppendTag(s, p, lpEnd);
        if (!*lpEnd)
            break;
        p = lpEnd + 1;
    }
    s.fWordWidth = fWord;
    FlushWord(s);
    if (!s.kLine.empty())
        PlaceOpenLine(s, 1);
}

void CGraphics_FormattedText::PlaceOpenLine(SLayout& s, int bFinal)
{
    // The line without the open word; the word then starts the next line.
    if (!s.bInWord)
    {
        PlaceLine(s, bFinal, s.kLine.size());
        s.kLine.clear();
        return;
    }
    PlaceLine(s, bFinal, s.dwWordStart - static_cast<size_t>(s.bWordSeparator));
    s.kLine.DropFront(s.dwWordStart);
    s.dwWordStart = 0;
    s.bWordSeparator = 0;
}

CGraphics_FormattedText::SHyperlink* CGraphics_FormattedText::AddHyperlink(const wchar_t* lpName,
                                                                           unsigned long dwLength, float x, float y,
                                                                           float h)
{
    SHyperlink* lpLink = kHyperlinks.Add();
    if (!lpLink)
        return nullptr;
    if (dwLength > CSys_String::MaxLength)
    {
        GraphicsLog(Log_Error, L"Core::CGraphics_FormattedText: link name longer than %d characters cut",
                    CSys_String::MaxLength);
        dwLength = CSys_String::MaxLength;
    }
    std::wstring kName(lpName, dwLength);
    lpLink->kName = kName.c_str();
    lpLink->kRect = TRectangle<float>(x, y, 0.0f, h);
    return lpLink;
}

void CGraphics_FormattedText::ApplyLineTag(SLayout& s, const wchar_t* p, const wchar_t* lpEnd, int dTag)
{
    const ETag eTag = static_cast<ETag>(dTag);
    const wchar_t* lpArg = p + (eTag == Tag_None ? 0 : kTags[eTag].dwLength);
    if (lpArg > lpEnd)
        lpArg = lpEnd;
    switch (eTag)
    {
    case Tag_Blink:
        s.bBlink = IsOn(lpArg);
        break;
    case Tag_Color:
        s.kSavedColor = CMath_Color(ReadHex(lpArg));
        if (!s.bLinkOpen)
            s.kColor = s.kSavedColor;
        break;
    case Tag_Reset:
        s.bBlink = 0;
        s.kSavedColor = White;
        if (!s.bLinkOpen)
            s.kColor = White;
        s.dOffsetX = s.dOffsetY = 0;
        break;
    case Tag_Link:
        s.bLinkOpen = 1;
        s.bBlink = 0;
        s.kSavedColor = s.kColor;
        s.kColor = Red;
        s.kLinkName.assign(lpArg, static_cast<size_t>(lpEnd - lpArg));
        s.lpLink = AddHyperlink(lpArg, static_cast<unsigned long>(lpEnd - lpArg), s.fPenX, s.fPenY,
                                s.fSpaceHeight);
        break;
    case Tag_EndLink:
        s.bLinkOpen = 0;
        s.lpLink = nullptr;
        s.kColor = s.kSavedColor;
        break;
    case Tag_Mark:
        if (SMark* m = kMarks.Add())
        {
            m->dwId = static_cast<unsigned long>(ReadInt(lpArg));
            m->x = s.fPenX;
            m->y = s.fPenY;
        }
        break;
    case Tag_OffsetX:
        s.dOffsetX = ReadInt(lpArg);
        break;
    case Tag_OffsetY:
        s.dOffsetY = ReadInt(lpArg);
        break;
    default:
        break;
    }
}

void CGraphics_FormattedText::PlaceLine(SLayout& s, int bFinal, size_t dwLength)
{
    if (dwLength && s.kLine[dwLength - 1] == L' ')
    {
        --dwLength;
        if (s.dwSeparators)
            --s.dwSeparators;
    }
    const float fSeparators = static_cast<float>(s.dwSeparators) * s.fSpaceWidth;
    s.fPenX = s.fLeft;
    float fAvailable = s.fWidth;
    if (s.dwLineIndex < kData.dwIndentLines)
    {
        s.fPenX += kData.fIndent;
        fAvailable -= kData.fIndent;
    }
    if (kData.dwFlags & FDF_CenterX)
        s.fPenX = s.fLeft + std::floor(fAvailable * 0.5f) - std::floor((fSeparators + s.fLineWidth) * 0.5f);
    else if (kData.dwFlags & FDF_Right)
        s.fPenX = s.fLeft + fAvailable - std::floor(fSeparators + s.fLineWidth);
    s.fFree = fAvailable - s.fLineWidth - fSeparators;
    const int bJustify = (kData.dwFlags & FDF_Justify) && !bFinal;
    if (s.bLinkOpen)
        s.lpLink = AddHyperlink(s.kLinkName.c_str(), static_cast<unsigned long>(s.kLinkName.size()), s.fPenX,
                                s.fPenY, s.fSpaceHeight);
    // The part walked ends with a zero, so tags end there.
    const bool bInside = dwLength < s.kLine.size();
    const wchar_t cKept = bInside ? s.kLine[dwLength] : 0;
    if (bInside)
        s.kLine[dwLength] = 0;
    else
        s.kLine.push_back(0);
    s.bRoom = ReserveRecords(static_cast<unsigned long>(dwLength));
    WalkLine(s, bJustify);
    if (bInside)
        s.kLine[dwLength] = cKept;
    else
        s.kLine.pop_back();
    s.fPenY += s.fLineHeight + kData.fLineSpacing;
    s.fLineWidth = 0.0f;
    s.dwSeparators = 0;
    SetLineIndex(s, s.dwLineIndex + 1);
}

void CGraphics_FormattedText::SetLineIndex(SLayout& s, unsigned long dwIndex)
{
    s.dwLineIndex = dwIndex;
    s.fWrapWidth = s.fWidth;
    if (dwIndex <= kData.dwIndentLines)
        s.fWrapWidth -= kData.fIndent;
}

namespace
{
// The records of words of table codes from p (which holds one), each word
// followed by its blank, until another character; x moves on by each
// advance and blank in order. The character that stopped it is returned.
template <class TLayout, class FBlank>
HOT_INLINE const wchar_t* WritePlainWords(const TLayout& s, const wchar_t* p, CGraphics_FormattedText::SGlyphData*& r,
                                          float& x, float y, float fOffsetX, const CMath_Color& kColor, int bBlink,
                                          FBlank kBlank)
{
    const float cr = kColor.r, cg = kColor.g, cb = kColor.b, ca = kColor.a;
    CGraphics_FormattedText::SGlyphData* q = r;
    wchar_t c = *p;
    for (;;)
    {
        do
        {
            // Field by field: a whole-record copy from the stack stalls.
            q->x = x + fOffsetX;
            q->y = y;
            q->dwCodePoint = c;
            q->Color.r = cr;
            q->Color.g = cg;
            q->Color.b = cb;
            q->Color.a = ca;
            q->bBlink = bBlink;
            x += s.afAdvance[static_cast<unsigned>(c)];
            ++q;
            c = *++p;
        } while (IsTableGlyph(c));
        if (c != L' ')
            break;
        kBlank();
        c = *++p;
        if (!IsTableGlyph(c))
            break;
    }
    r = q;
    return p;
}
} // namespace

void CGraphics_FormattedText::WalkLine(SLayout& s, int bJustify)
{
    // The pen, the link and the style live in locals; a tag changes them
    // through the layout state.
    const float fSpaceWidth = s.fSpaceWidth, y = s.fPenY;
    float x = s.fPenX;
    SHyperlink* lpLink = s.lpLink;
    float fOffsetX = static_cast<float>(s.dOffsetX), fOffsetY = static_cast<float>(s.dOffsetY);
    CMath_Color kColor = s.kColor;
    int bBlink = s.bBlink;
    unsigned long dwRemaining = s.dwSeparators;
    // With room for the line the records are written through a local
    // pointer and counted once at the end.
    SGlyphData* const lpFirst = kGlyphs.GetData() + kGlyphs.GetNumItems();
    SGlyphData* r = lpFirst;
    // A blank: the space's width, with the justification's share.
    const auto kBlank = [&] {
        float fAdvance = fSpaceWidth;
        if (bJustify && dwRemaining)
        {
            const float fExtra = std::floor(s.fFree / static_cast<float>(dwRemaining));
            fAdvance += fExtra;
            s.fFree -= fExtra;
        }
        if (dwRemaining)
            --dwRemaining;
        x += fAdvance;
        if (lpLink)
            lpLink->kRect.width += fAdvance;
    };
    for (const wchar_t* p = s.kLine.data(); *p; ++p)
    {
        const wchar_t c = *p;
        // A word begins with a letter more often than not: its run first,
        // and the blank after it.
        if (IsTableGlyph(c) && s.bRoom && !lpLink)
        {
            // Words of table codes, each after a blank, in one loop.
            p = WritePlainWords(s, p, r, x, y + fOffsetY, fOffsetX, kColor, bBlink, kBlank) - 1;
            continue;
        }
        if (IsTableGlyph(c) && s.bRoom)
        {
            p = WriteRun(s, p, r, x, y + fOffsetY, fOffsetX, kColor, bBlink, lpLink);
            if (*p != L' ')
                --p;
            else
                kBlank();
            continue;
        }
        const ETag eTag = c == L'<' ? FindTag(p) : Tag_None;
        if (eTag != Tag_None)
        {
            const wchar_t* lpEnd = TagEnd(p);
            s.fPenX = x;
            ApplyLineTag(s, p, lpEnd, eTag);
            lpLink = s.lpLink;
            fOffsetX = static_cast<float>(s.dOffsetX);
            fOffsetY = static_cast<float>(s.dOffsetY);
            kColor = s.kColor;
            bBlink = s.bBlink;
            if (!*lpEnd)
                break;
            p = lpEnd;
            continue;
        }
        if (c == L' ')
        {
            kBlank();
            continue;
        }
        // The run of glyphs up to the next blank, "<" or the end: the markup
        // is looked at once per run, the records are written in one go.
        if (s.bRoom)
        {
            p = WriteRun(s, p, r, x, y + fOffsetY, fOffsetX, kColor, bBlink, lpLink) - 1;
            continue;
        }
        const wchar_t* q = p + 1;
        while (*q && *q != L' ' && *q != L'<')
            ++q;
        x = PlaceRun(s, p, static_cast<unsigned long>(q - p), x, y + fOffsetY, fOffsetX, kColor, bBlink);
        if (lpLink)
            for (const wchar_t* k = p; k < q; ++k)
                lpLink->kRect.width += s.Advance(*k);
        p = q - 1;
    }
    if (r != lpFirst)
        kGlyphs.AddMultiple(static_cast<unsigned long>(r - lpFirst));
    s.fPenX = x;
}

int CGraphics_FormattedText::ReserveRecords(unsigned long n)
{
    // The block at least doubles when it grows, so a long text grows it a
    // few times only; its storage stays for the next layout.
    const unsigned long dwCount = kGlyphs.GetNumItems();
    if (dwCount + n < kGlyphs.GetCapacity())
        return 1;
    if (kGlyphs.AddMultiple(n + kGlyphs.GetCapacity()) != Res_Ok)
        return 0;
    kGlyphs.Reset();
    kGlyphs.AddMultiple(dwCount);
    return 1;
}

namespace
{
// The records of a run from p up to the next blank, "<" or the end (the
// first character is the run's even when it is a "<" that starts no tag),
// into r; the pen and, with bLink, the link's width grow by each advance.
template <bool bLink, class TLayout>
HOT_INLINE const wchar_t* WriteRecords(const TLayout& s, const wchar_t* p, CGraphics_FormattedText::SGlyphData* r,
                                       float& fPen, float& fLink, float y, float fOffsetX,
                                       const CMath_Color& kColor, int bBlink)
{
    const float cr = kColor.r, cg = kColor.g, cb = kColor.b, ca = kColor.a;
    float x = fPen, w = fLink;
    const wchar_t* q = p;
    wchar_t c = *q;
    const auto kWrite = [&](float fAdvance) {
        // Field by field: a whole-record copy from the stack stalls.
        r->x = x + fOffsetX;
        r->y = y;
        r->dwCodePoint = c;
        r->Color.r = cr;
        r->Color.g = cg;
        r->Color.b = cb;
        r->Color.a = ca;
        r->bBlink = bBlink;
        x += fAdvance;
        if (bLink)
            w += fAdvance;
        ++r;
        c = *++q;
    };
    for (;;)
    {
        kWrite(s.Advance(c));
        // The codes of the table follow one another without further tests.
        while (IsTableGlyph(c))
            kWrite(s.afAdvance[static_cast<unsigned>(c)]);
        if (!c || c == L' ' || c == L'<')
            break;
    }
    fPen = x;
    fLink = w;
    return q;
}
} // namespace

HOT_INLINE const wchar_t* CGraphics_FormattedText::WriteRun(const SLayout& s, const wchar_t* p, SGlyphData*& r,
                                                            float& x, float y, float fOffsetX,
                                                            const CMath_Color& kColor, int bBlink, SHyperlink* lpLink)
{
    float fLink = lpLink ? lpLink->kRect.width : 0.0f;
    const wchar_t* q = lpLink ? WriteRecords<true>(s, p, r, x, fLink, y, fOffsetX, kColor, bBlink)
                              : WriteRecords<false>(s, p, r, x, fLink, y, fOffsetX, kColor, bBlink);
    r += q - p;
    if (lpLink)
        lpLink->kRect.width = fLink;
    return q;
}

float CGraphics_FormattedText::PlaceRun(const SLayout& s, const wchar_t* p, unsigned long n, float x, float y,
                                        float fOffsetX, const CMath_Color& kColor, int bBlink)
{
    const unsigned long dwFirst = kGlyphs.GetNumItems();
    if (kGlyphs.AddMultiple(n) != Res_Ok)
    {
        // No room for the run: the pen moves on all the same.
        for (unsigned long i = 0; i < n; ++i)
            x += s.Advance(p[i]);
        return x;
    }
    SGlyphData* r = kGlyphs.GetData() + dwFirst;
    const float cr = kColor.r, cg = kColor.g, cb = kColor.b, ca = kColor.a;
    for (unsigned long i = 0; i < n; ++i)
    {
        const wchar_t c = p[i];
        // Field by field: a whole-record copy from the stack stalls.
        r[i].x = x + fOffsetX;
        r[i].y = y;
        r[i].dwCodePoint = c;
        r[i].Color.r = cr;
        r[i].Color.g = cg;
        r[i].Color.b = cb;
        r[i].Color.a = ca;
        r[i].bBlink = bBlink;
        x += s.Advance(c);
    }
    return x;
}

const wchar_t* CGraphics_FormattedText::GetHyperLinkName(unsigned long dwIndex) const
{
    const SHyperlink* lpLink = kHyperlinks.Get(dwIndex);
    if (!lpLink)
        return nullptr;
    return lpLink->kName.Get() ? lpLink->kName.Get() : L"";
}

TRectangle<float> CGraphics_FormattedText::GetHyperLinkRect(unsigned long dwIndex) const
{
    const SHyperlink* lpLink = kHyperlinks.Get(dwIndex);
    return lpLink ? lpLink->kRect : TRectangle<float>(0.0f, 0.0f, 0.0f, 0.0f);
}

unsigned long CGraphics_FormattedText::GetHyperLinkFromPosition(float x, float y) const
{
    for (unsigned long i = 0; i < kHyperlinks.GetNumItems(); ++i)
    {
        const TRectangle<float>& r = kHyperlinks[i]->kRect;
        if (x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height)
            return i;
    }
    return 0xFFFFFFFF;
}

Result CGraphics_FormattedText::GetMark(unsigned long dwIndex, unsigned long& dwId, float& x, float& y) const
{
    const SMark* m = kMarks.Get(dwIndex);
    if (!m)
        return Res_Error;
    dwId = m->dwId;
    x = m->x;
    y = m->y;
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Drawing the records

namespace
{
// The alpha byte of a glyph drawn at fBase (255, or the blink's) times f.
unsigned long FadedAlpha(float fBase, float f)
{
    float fAlpha = std::floor(fBase * f);
    fAlpha = fAlpha < 0.0f ? 0.0f : (fAlpha > 255.0f ? 255.0f : fAlpha);
    return static_cast<unsigned long>(fAlpha);
}

// Equal channels pack alike (+0 and -0 too); a NaN channel never matches
// and is packed again.
bool SameColor(const CMath_Color& a, const CMath_Color& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
} // namespace

Result CGraphics_Font::RenderFormattedText(float x, float y, CGraphics_FormattedText* lpText)
{
    return RenderFormattedTextFaded(x, y, lpText, 1.0f, 0, 0, 0);
}

Result CGraphics_Font::RenderFormattedTextFaded(float x, float y, CGraphics_FormattedText* lpText, float fFade,
                                                int dMode, unsigned long dwColor, int bUseColor)
{
    if (!m_lpSpriteRenderer || !m_lpGraphicsSystem)
        return Res_Error;
    if (!lpText)
        return Res_Ok;
    const unsigned long n = lpText->GetNumGlyphs();
    const CGraphics_FormattedText::SGlyphData* lpRecords = lpText->GetGlyphs();
    // The blink alpha: the sine over each second remapped from -1..1 to 64..255.
    const float fSin = Math_GetSin(timeGetTime() % 1000);
    const float fBlink = 64.0f + (fSin + 1.0f) * 0.5f * (255.0f - 64.0f);
    const unsigned long dwRGB = dwColor & 0x00FFFFFF;
    // A glyph's alpha depends only on its blink flag and fade, its colour on
    // its record's: both are worked out once and again only when they change
    // (a text's glyphs mostly share one colour).
    const unsigned long dwSteady = FadedAlpha(255.0f, dMode != 0 ? 1.0f : fFade);
    const unsigned long dwBlinking = FadedAlpha(fBlink, dMode != 0 ? 1.0f : fFade);
    CMath_Color kPacked(0.0f, 0.0f, 0.0f, 0.0f);
    unsigned long dwPackedRGB = 0;
    bool bPacked = false;
    for (unsigned long k = 0; k < n; ++k)
    {
        const CGraphics_FormattedText::SGlyphData& r = lpRecords[k];
        const CGraphics_Glyph* g = GetGlyph(r.dwCodePoint);
        if (!g || (r.dwCodePoint == 0x5F && gbEditor != 1))
            continue;
        unsigned long dwAlpha = r.bBlink ? dwBlinking : dwSteady;
        if (dMode == 1)
            dwAlpha = FadedAlpha(r.bBlink ? fBlink : 255.0f,
                                 static_cast<float>(k + 1) / static_cast<float>(n) > fFade ? 0.0f : 1.0f);
        if (bUseColor != 1 && (!bPacked || !SameColor(r.Color, kPacked)))
        {
            kPacked = r.Color;
            dwPackedRGB = Font_PackColor(r.Color) & 0x00FFFFFF;
            bPacked = true;
        }
        const unsigned long c = (dwAlpha << 24) | (bUseColor == 1 ? dwRGB : dwPackedRGB);
        const float l = x + r.x, t = y + r.y;
        AddGlyphQuad(*g, l, t, l + g->w, t + g->h, c);
    }
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// The ring of texts

Result CGraphics_TextList::CreateTextList(unsigned long n)
{
    kTexts.DeleteAll();
    dwCounter = 0;
    for (unsigned long i = 0; i < n; ++i)
        kTexts.Add();
    return Res_Ok;
}

CGraphics_FormattedText* CGraphics_TextList::AddText()
{
    // A list without texts has nowhere to put one.
    if (!kTexts.GetNumItems())
        return nullptr;
    ++dwCounter;
    CGraphics_FormattedText* lpText = kTexts[dwCounter % kTexts.GetNumItems()];
    if (lpText)
        lpText->Destroy();
    return lpText;
}

CGraphics_FormattedText* CGraphics_TextList::GetText(unsigned long dwAge) const
{
    if (!kTexts.GetNumItems())
        return nullptr;
    return kTexts[(dwCounter - dwAge) % kTexts.GetNumItems()];
}

Result CGraphics_TextList::Clear()
{
    for (unsigned long i = 0; i < kTexts.GetNumItems(); ++i)
        kTexts[i]->Destroy();
    dwCounter = 0;
    return Res_Ok;
}
