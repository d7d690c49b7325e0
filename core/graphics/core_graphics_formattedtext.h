// Formatted text: a UTF-16 text laid out once for one font inside a
// rectangle (words wrapped into lines, lines aligned or justified, inline
// markup applied) into positioned, coloured glyph records, hyperlink
// rectangles and marks; CGraphics_Font draws the records every frame.
//
// Markup: a tag is "<" with one of these prefixes, tested in this order,
// ending at the next ">" (or at the end of the text when there is none):
// "<blink:" on/off, "<ucase:" on/off, "<color:#" ARGB in hex, "<reset",
// "<lcase:" on/off, "<newline", "<link:" name, "<endlink", "<mark:" id,
// "<offsetx:" and "<offsety:" pixels. Any other "<" stays in the text up to
// its ">" and is drawn, but not measured while wrapping.
//
// Layout coordinates are those of the rectangle given to Create; hit tests
// take layout coordinates, drawing adds the position given to the font.
#pragma once

#include "core_api.h"
#include "core_math_color.h"
#include "core_system_string.h"
#include "core_templates.h"
#include "core_templates_matrix.h"

class CGraphics_Font;

// Layout parameters.
struct CORE_API SFormattedTextData
{
    SFormattedTextData();
    SFormattedTextData(const SFormattedTextData& kOther) = default;
    SFormattedTextData& operator=(const SFormattedTextData& kOther) = default;
    // Back to the defaults; 1.
    Result Reset();

    unsigned long dwFlags;      // FDF_Right, FDF_CenterX and FDF_Justify act here
    float fBorderLeft;
    float fBorderRight;
    float fBorderTop;
    float fBorderBottom;        // added below the last line
    float fLineSpacing;         // extra space below every line
    float fIndent;              // indent of the first lines
    unsigned long dwIndentLines; // number of first lines indented (1)
    CMath_Color Color;          // carried for the callers (1, 0.25, 0.25, 1); the layout does not read it
};

class CORE_API CGraphics_FormattedText
{
public:
    // Longest tag kept whole; a longer one (a link name, say) is cut.
    enum { MaxTagLength = 1024 };

    struct SGlyphData
    {
        float x, y;                // top-left corner in layout coordinates
        unsigned long dwCodePoint;
        CMath_Color Color;
        int bBlink;
    };
    struct SHyperlink
    {
        CSys_String kName;
        TRectangle<float> kRect;
    };
    struct SMark
    {
        unsigned long dwId;
        float x, y;                // pen position at the mark
    };

    CGraphics_FormattedText();
    ~CGraphics_FormattedText();
    CGraphics_FormattedText(const CGraphics_FormattedText&) = delete;
    CGraphics_FormattedText& operator=(const CGraphics_FormattedText&) = delete;

    // Discards the previous layout and lays out the text; a null data record
    // means the defaults. A font without a glyph for " " or "!" lays out
    // nothing (logged once per font and text). Always 1.
    Result Create(CGraphics_Font* lpFont, TRectangle<float> kRect, SFormattedTextData* lpData, const wchar_t* lpText);
    // Empties the records (keeping their storage), hyperlinks and marks; 1.
    Result Destroy();

    // x, y, width and, in the last field, the bottom of the laid-out text.
    const TRectangle<float>& GetRect() const { return kRect; }
    const SFormattedTextData& GetData() const { return kData; }

    unsigned long GetNumGlyphs() const { return kGlyphs.GetNumItems(); }
    const SGlyphData* GetGlyphs() const { return kGlyphs.GetData(); }

    unsigned long GetNumHyperLinks() const { return kHyperlinks.GetNumItems(); }
    // Null when out of range.
    const wchar_t* GetHyperLinkName(unsigned long dwIndex) const;
    // All zero when out of range.
    TRectangle<float> GetHyperLinkRect(unsigned long dwIndex) const;
    // The first hyperlink containing the point (left and top edges inside,
    // right and bottom outside), else 0xFFFFFFFF.
    unsigned long GetHyperLinkFromPosition(float x, float y) const;

    unsigned long GetNumMarks() const { return kMarks.GetNumItems(); }
    // 0 when out of range, else 1 with the mark's values.
    Result GetMark(unsigned long dwIndex, unsigned long& dwId, float& x, float& y) const;

private:
    struct SLayout;
    void WordPass(SLayout& s, const wchar_t* lpText);
    void AppendTag(SLayout& s, const wchar_t* lpTag, const wchar_t* lpEnd);
    void AddWordChars(SLayout& s, const wchar_t* p, unsigned long n, const wchar_t* lpTail);
    const wchar_t* AppendRun(SLayout& s, const wchar_t* p, float& fWidth);
    void BeginWord(SLayout& s);
    void FlushWord(SLayout& s);
    void PlaceOpenLine(SLayout& s, int bFinal);
    void SetLineIndex(SLayout& s, unsigned long dwIndex);
    void PlaceLine(SLayout& s, int bFinal, size_t dwLength);
    void WalkLine(SLayout& s, int bJustify);
    float PlaceRun(const SLayout& s, const wchar_t* p, unsigned long n, float x, float y, float fOffsetX,
                   const CMath_Color& kColor, int bBlink);
    int ReserveRecords(unsigned long n);
    const wchar_t* WriteRun(const SLayout& s, const wchar_t* p, SGlyphData*& r, float& x, float y, float fOffsetX,
                            const CMath_Color& kColor, int bBlink, SHyperlink* lpLink);
    // dTag: the tag's kind, as the walk found it.
    void ApplyLineTag(SLayout& s, const wchar_t* lpTag, const wchar_t* lpEnd, int dTag);
    SHyperlink* AddHyperlink(const wchar_t* lpName, unsigned long dwLength, float x, float y, float h);

    SFormattedTextData kData;
    TRectangle<float> kRect;
    TArray<SGlyphData> kGlyphs;
    TPArray<SHyperlink> kHyperlinks;
    TPArray<SMark> kMarks;
};

// A fixed ring of formatted texts for scrolling logs.
class CORE_API CGraphics_TextList
{
public:
    CGraphics_TextList() : dwCounter(0) {}
    // Deletes all texts, sets the counter to 0 and makes n empty texts; 1.
    Result CreateTextList(unsigned long n);
    // Raises the counter and empties and returns the text at counter mod n
    // for the caller to lay out. Null while the list has no texts.
    CGraphics_FormattedText* AddText();
    // The text at (counter - age) mod n, age 0 the newest; null without texts.
    CGraphics_FormattedText* GetText(unsigned long dwAge) const;
    // Empties every text and sets the counter to 0; 1.
    Result Clear();
    unsigned long GetNumTexts() const { return kTexts.GetNumItems(); }
    unsigned long GetCounter() const { return dwCounter; }

private:
    TPArray<CGraphics_FormattedText> kTexts;
    unsigned long dwCounter;
};
