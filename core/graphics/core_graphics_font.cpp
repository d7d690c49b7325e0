// Bitmap fonts: the file form, building from a loaded file, and drawing
// plain strings into the sprite batch.
#include <windows.h>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <d3dx9.h>
#include <new>

#include "core_graphics_font.h"
#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_graphics_log.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_math_text.h"
#include "core_system_text.h"

namespace
{
// Loads a bitmap font from a text file and a texture of the same base name, and turns strings into
// triangles for the sprite batch. Load reads the glyph blocks; CreateFromParser then loads the
// texture, builds the map from character codes to glyph indices and gives the glyphs their place
// on the texture, in that order. To draw, Begin sets the texture and blending, Render moves a pen
// along the string, and AddGlyphQuad adds two triangles for each visible glyph. RenderAligned only
// moves the starting point before it calls Render. Save writes the glyphs back in table form.
const wchar_t ExclamationMark = 33;
const wchar_t SpaceChar = 32;
const wchar_t LetterM = L'm';

unsigned long PackChannel(float c)
{
    float f = std::floor(c * 255.0f);
    // Written as a negated test so that NaN also ends here; converting NaN or a negative float to
    // an unsigned type is undefined. Within the range the value is cut, not rounded: 0.5 gives
    // 127.5 and then 127.
    if (!(f > 0.0f))
        return 0;
    return f >= 255.0f ? 255 : static_cast<unsigned long>(f);
}
} // namespace

unsigned long Font_PackColor(const CMath_Color& kColor)
{
    // Alpha is in the top byte, then red, green and blue, as Direct3D 9 expects: opaque (1, 0.5,
    // 0) becomes 0xFFFF7F00. Render relies on this when it tests the top byte for transparency.
    return (PackChannel(kColor.a) << 24) | (PackChannel(kColor.r) << 16) | (PackChannel(kColor.g) << 8) |
           PackChannel(kColor.b);
}

// The default dwRectIndex lies past the end of a string, which makes Render update lpRect at each
// visible glyph and so leave the last one's rectangle there.
SFontData::SFontData()
    : bRender(1), dwFlags(0), Color(1.0f, 1.0f, 1.0f, 1.0f), fScale(1.0f), fFade(1.0f), fOffsetX(0.0f),
      fOffsetY(0.0f), lpRect(nullptr), dwRectIndex(0xFFFFFFFF), bGlow(0)
{
}

SFontData::SFontData(const SFontData& k)
    : bRender(k.bRender), dwFlags(k.dwFlags), Color(k.Color), fScale(k.fScale), fFade(k.fFade),
      fOffsetX(k.fOffsetX), fOffsetY(k.fOffsetY), lpRect(k.lpRect), dwRectIndex(k.dwRectIndex), bGlow(k.bGlow)
{
}

Result CGraphics_GlyphShine::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    if (!lpParser)
        return Res_NullArgument;
    // Loading replaces the points instead of adding to them.
    kPoints.Reset();
    wchar_t szLine[Parser_LineSize];
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        if (!RecognizeString(L"addshinepoint:", szLine))
            continue;
        float f[3] = {0.0f, 0.0f, 0.0f};
        Math_ScanFloats(Math_SkipKeyword(szLine, 14), f, 3);
        CMath_Vector3* p = kPoints.Add();
        if (p)
            *p = CMath_Vector3(f[0], f[1], f[2]);
    }
    return Res_Ok;
}

Result CGraphics_GlyphShine::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver)
        return Res_NullArgument;
    lpSaver->StartBlock();
    for (unsigned long i = 0; i < kPoints.GetNumItems(); ++i)
        lpSaver->Write(0, L"addshinepoint: %f %f %f", kPoints[i]->x, kPoints[i]->y, kPoints[i]->z);
    return lpSaver->EndBlock();
}

CGraphics_Font::CGraphics_Font() : fSpacing(1.0f), fGlowRadius(0.0f), dVerticalOffset(0)
{
    kGlyphs.SetGrowStep(128);
    // NoGlyph marks a code without a glyph, so an unloaded font does not point into the empty
    // list.
    for (unsigned long& dw : dwCodePointMap)
        dw = NoGlyph;
    // The glow table has its entries from the start, so Load can index it at once; the plain table
    // is made when the first "addglyph:" line comes.
    kGlowGlyphs.CreateMultiple(Glyph_TableSize);
    for (unsigned long i = 0; i < kGlowGlyphs.GetNumItems(); ++i)
        new (kGlowGlyphs[i]) CGraphics_Glyph();
}

CGraphics_Font::~CGraphics_Font()
{
    kTexture.Destroy();
    kGlyphs.DeleteAll();
    kGlowGlyphs.DeleteAll();
}

// ---------------------------------------------------------------------------
// File form

Result CGraphics_Font::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    if (!lpParser)
        return Res_NullArgument;
    kGlyphs.Reset();
    // Separate counters let plain and glow entries mix in the file, each filling its own table in
    // order of appearance.
    unsigned long dwGlyphCounter = 0, dwGlowCounter = 0;
    int bReportedExtra = 0;
    // Takes the blocks that have no place in a table, so their lines are still read and the loop
    // goes on after them.
    CGraphics_Glyph kDropped;
    wchar_t szLine[Parser_LineSize];
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        const int bGlow = RecognizeString(L"addglowglyph:", szLine);
        if (bGlow || RecognizeString(L"addglyph:", szLine))
        {
            unsigned long& dwCounter = bGlow ? dwGlowCounter : dwGlyphCounter;
            CGraphics_Glyph* lpTarget = &kDropped;
            // The whole table is made at the first plain entry. A file with only "addcodepoint:"
            // lines never gets it and holds just its own glyphs.
            if (!bGlow && kGlyphs.GetNumItems() != Glyph_TableSize && dwCounter < Glyph_TableSize)
            {
                kGlyphs.CreateMultiple(Glyph_TableSize);
                for (unsigned long i = 0; i < kGlyphs.GetNumItems(); ++i)
                    new (kGlyphs[i]) CGraphics_Glyph();
            }
            if (dwCounter < Glyph_TableSize)
                lpTarget = bGlow ? kGlowGlyphs[dwCounter] : kGlyphs[dwCounter];
            else if (!bReportedExtra)
            {
                // The tables hold 256 entries each; more would be written past them.
                GraphicsLog(Log_Error, L"Core::CGraphics_Font: more than 256 glyph entries in '%s', the rest ignored",
                            lpParser->GetFilename() ? lpParser->GetFilename() : L"");
                // One message per load is enough, however many entries follow.
                bReportedExtra = 1;
            }
            if (!lpTarget)
                lpTarget = &kDropped;
            lpTarget->Load(lpParser);
            // In the table form the position is the character code and replaces what the block
            // gave: the 66th "addglyph:" entry has index 65, which is "A". A glyph from
            // "addcodepoint:" keeps the code of its own Load.
            if (!bGlow && lpTarget != &kDropped)
                lpTarget->wCodePoint = static_cast<unsigned short>(dwCounter);
            // Counts dropped entries too, so once the table is full the later ones cannot slip
            // back in.
            ++dwCounter;
        }
        else if (RecognizeString(L"addcodepoint:", szLine))
        {
            CGraphics_Glyph* lpGlyph = kGlyphs.Add();
            if (lpGlyph)
                new (lpGlyph) CGraphics_Glyph();
            (lpGlyph ? lpGlyph : &kDropped)->Load(lpParser);
        }
        else if (RecognizeString(L"glowradius:", szLine))
            Math_ScanFloats(Math_SkipKeyword(szLine, 11), &fGlowRadius, 1);
        else if (RecognizeString(L"codepointverticaloffset:", szLine))
            dVerticalOffset = static_cast<int>(wcstol(Math_SkipKeyword(szLine, 24), nullptr, 10));
    }
    return Res_Ok;
}

Result CGraphics_Font::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver)
        return Res_NullArgument;
    // The table form always holds 256 plain glyphs.
    CGraphics_Glyph kPlain[Glyph_TableSize];
    // A shorter list is filled up with default glyphs: with 3 glyphs loaded, the other 253 entries
    // keep their constructor's values.
    for (unsigned long i = 0; i < Glyph_TableSize && i < kGlyphs.GetNumItems(); ++i)
        kPlain[i] = *kGlyphs[i];
    SaveGlyphTable(lpSaver, kPlain, fGlowRadius, kGlowGlyphs.GetData(), dVerticalOffset);
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Life as a resource

Result CGraphics_Font::Create(unsigned long dwFlags)
{
    Destroy();
    if (!m_lpGraphicsSystem)
        return Res_Error;
    CFile_Parser kParser;
    if (kParser.Load(GetName(), 1) != Res_Ok)
    {
        GraphicsLog(Log_Error, L"Core::CGraphics_Font: failed to load font '%s'", GetName());
        return Res_Error;
    }
    return CreateFromParser(&kParser, dwFlags);
}

Result CGraphics_Font::CreateFromParser(CFile_Parser* lpParser, unsigned long)
{
    Destroy();
    if (!m_lpGraphicsSystem || !lpParser)
        return Res_Error;
    // The name is taken from the parser because the texture path comes from it: "fonts\a.txt"
    // leads to "fonts\a.dds".
    SetName(lpParser->GetFilename() ? lpParser->GetFilename() : L"");
    Load(lpParser, nullptr);
    m_lpSpriteRenderer = m_lpGraphicsSystem->GetSpriteRenderer();
    CSys_String kPath(GetName());
    kPath.RemoveExtension();
    kPath += L".dds";
    // MapOnTexture is given the width and height below, so a texture without a size counts as a
    // failure even if it was created.
    if (m_lpGraphicsSystem->CreateTexture(&kTexture, kPath.Get() ? kPath.Get() : L"", 0) != Res_Ok ||
        !kTexture.GetWidth() || !kTexture.GetHeight())
    {
        GraphicsLog(Log_Error, L"Core::CGraphics_Font: failed to create/load texture");
        GraphicsLog(Log_Error, L"...invalid texture '%s'", GetName());
        return Res_Error;
    }
    // The map is built before the report, which looks glyphs up by character code.
    BuildCodePointMap();
    ReportMissingGlyphs();
    const float fW = static_cast<float>(kTexture.GetWidth()), fH = static_cast<float>(kTexture.GetHeight());
    for (unsigned long i = 0; i < kGlyphs.GetNumItems(); ++i)
        kGlyphs[i]->MapOnTexture(fW, fH);
    for (unsigned long i = 0; i < kGlowGlyphs.GetNumItems(); ++i)
        kGlowGlyphs[i]->MapOnTexture(fW, fH);
    // Set last, so a font whose texture failed is not marked as ready by this call.
    SetInitialized(1);
    return Res_Ok;
}

void CGraphics_Font::ReportMissingGlyphs() const
{
    // "!" gives the line height, " " the space of formatted text, "m" the
    // fixed advance: a font without them draws less, so say so once here.
    const wchar_t* const kUses[3] = {L"\"!\" (nothing is drawn)", L"\" \" (formatted text is empty)",
                                     L"\"m\" (fixed advance uses each glyph's width)"};
    // Same order as kUses; the loop pairs code and message by index.
    const wchar_t kCodes[3] = {ExclamationMark, SpaceChar, LetterM};
    for (int i = 0; i < 3; ++i)
        if (!GetGlyph(kCodes[i]))
            GraphicsLog(Log_Warning, L"Core::CGraphics_Font: font '%s' has no glyph for %s", GetName(), kUses[i]);
}

void CGraphics_Font::BuildCodePointMap()
{
    // Cleared first, so codes of an earlier glyph list do not keep stale indices.
    for (unsigned long& dw : dwCodePointMap)
        dw = NoGlyph;
    // With duplicate codes the later glyph wins: if index 65 and index 256 both have code 65, the
    // map gives 256. An "addcodepoint:" entry can thus replace a table glyph.
    for (unsigned long i = 0; i < kGlyphs.GetNumItems(); ++i)
        dwCodePointMap[kGlyphs[i]->wCodePoint] = i;
}

Result CGraphics_Font::Destroy()
{
    // Only the texture goes. The glyph metrics stay until the next Load, which is why
    // CreateFromParser can call this before reading.
    kTexture.Destroy();
    return Res_Ok;
}

Result CGraphics_Font::Invalidate()
{
    kTexture.Invalidate();
    return Res_Ok;
}

Result CGraphics_Font::Restore()
{
    kTexture.Restore();
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Drawing

Result CGraphics_Font::Begin()
{
    if (!m_lpSpriteRenderer)
        return Res_Ok;
    // Render sets no texture or blend state of its own, so Begin has to come before it, and
    // another texture set in between would be used for the glyphs.
    m_lpSpriteRenderer->SetTexture(kTexture.GetTexture(), 0);
    m_lpSpriteRenderer->SetRenderState(CGraphics_SpriteRenderer::RDS_AlphaBlend, 1);
    m_lpSpriteRenderer->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, 1);
    return Res_Ok;
}

Result CGraphics_Font::End() { return Res_Ok; }

void CGraphics_Font::AddGlyphQuad(const CGraphics_Glyph& g, float l, float t, float r, float b,
                                  unsigned long dwColor)
{
    // The system's ScreenToHomo, with the view size read once.
    const float fW = m_lpGraphicsSystem->GetViewWidth(), fH = m_lpGraphicsSystem->GetViewHeight();
    // Maps pixels to the range -1 to 1. The half pixel lines texels up with pixel centres in
    // Direct3D 9: in a view 800 wide, 0.5 gives -1 and 400.5 gives 0. The vertical formula is
    // turned round because screen y grows downwards.
    const float hl = 2.0f * (l - 0.5f) / fW - 1.0f, hr = 2.0f * (r - 0.5f) / fW - 1.0f;
    const float ht = 1.0f - 2.0f * (t - 0.5f) / fH, hb = 1.0f - 2.0f * (b - 0.5f) / fH;
    // The quad is split along the diagonal from top left to bottom right: first the lower left
    // triangle, then the upper right one. Both sets of texture coordinates get the same values.
    SpriteVertex *a, *c, *d;
    if (m_lpSpriteRenderer->GetVertex(&a, &c, &d) != Res_Ok)
        return;
    *a = SpriteVertex(hl, ht, 0.0f, dwColor, g.fLeftU, g.fTopV, g.fLeftU, g.fTopV);
    *c = SpriteVertex(hl, hb, 0.0f, dwColor, g.fLeftU, g.fBottomV, g.fLeftU, g.fBottomV);
    *d = SpriteVertex(hr, hb, 0.0f, dwColor, g.fRightU, g.fBottomV, g.fRightU, g.fBottomV);
    if (m_lpSpriteRenderer->GetVertex(&a, &c, &d) != Res_Ok)
        return;
    *a = SpriteVertex(hl, ht, 0.0f, dwColor, g.fLeftU, g.fTopV, g.fLeftU, g.fTopV);
    *c = SpriteVertex(hr, hb, 0.0f, dwColor, g.fRightU, g.fBottomV, g.fRightU, g.fBottomV);
    *d = SpriteVertex(hr, ht, 0.0f, dwColor, g.fRightU, g.fTopV, g.fRightU, g.fTopV);
}

float CGraphics_Font::TextWidth(const wchar_t* lpText, unsigned long n) const
{
    // Unscaled; Render applies the scale to the sum. Three glyphs 8 wide with a spacing of 1 give
    // 3 * 1 + 3 * 9 = 30.
    float fWidth = static_cast<float>(n) * fSpacing;
    for (unsigned long i = 0; i < n; ++i)
        if (const CGraphics_Glyph* g = GetGlyph(lpText[i]))
            fWidth += g->w + 1.0f;
    return fWidth;
}

// t is the character's place in the string, up to 1 for the last. Places before fFade keep their
// colour, the next tenth fades, and the rest vanish. With 20 characters and fFade 0.5, the 9th is
// unchanged, the 11th has alpha 0.5 and the 12th is gone.
unsigned long CGraphics_Font::FadeColor(CMath_Color& kColor, float t, float fFade)
{
    // The colour changed here stays in force for the characters after it.
    if (t >= fFade + 0.1f)
        kColor = CMath_Color(0.0f, 0.0f, 0.0f, 0.0f);
    else if (t >= fFade)
    {
        // The factor 10 spreads the fade over a tenth of the string: t 0.55 with fFade 0.5 leaves
        // 1 - 0.05 * 10 = 0.5.
        kColor.a = 1.0f - (t - fFade) * 10.0f;
        if (kColor.a < 0.05f)
            kColor = CMath_Color(0.0f, 0.0f, 0.0f, 0.0f);
    }
    return Font_PackColor(kColor);
}

Result CGraphics_Font::Render(float x, float y, SFontData* lpData, const wchar_t* lpText)
{
    const CGraphics_Glyph* lpBang = GetGlyph(ExclamationMark);
    if (!m_lpSpriteRenderer || !m_lpGraphicsSystem || !lpBang)
        return Res_Error;
    if (!lpText)
        lpText = L"";
    const unsigned long n = static_cast<unsigned long>(wcslen(lpText));
    float fLineHeight = lpBang->h;
    float fPenY = static_cast<float>(dVerticalOffset) + y, fPenX = x;
    float fTextWidth = TextWidth(lpText, n);
    // Stands in for a null lpData, so the code below can read d without testing the pointer each
    // time.
    const SFontData kDefaults;
    const SFontData& d = lpData ? *lpData : kDefaults;
    const float fScale = lpData ? d.fScale : 1.0f;
    if (lpData)
    {
        fTextWidth *= fScale;
        fLineHeight *= fScale;
        fPenY += d.fOffsetY;
        fPenX = x + d.fOffsetX;
    }
    const unsigned long dwFlags = lpData ? d.dwFlags : 0;
    // The flags tell which point of the text x and y mean. For a text 30 wide at x 100, the pen
    // starts at 70 with FDF_Right and at 85 with FDF_CenterX.
    if (dwFlags & FDF_Right)
        fPenX -= fTextWidth;
    if (dwFlags & FDF_Bottom)
        fPenY -= fLineHeight;
    // Rounding the half down moves the pen by whole pixels: a width of 31 shifts it by 15, not
    // 15.5.
    if (dwFlags & FDF_CenterX)
        fPenX -= std::floor(fTextWidth * 0.5f);
    if (dwFlags & FDF_CenterY)
        fPenY -= std::floor(fLineHeight * 0.5f);
    // Gives the caller a defined result, an empty rectangle at the pen, for text in which no glyph
    // is reached.
    if (d.lpRect)
        *d.lpRect = TRectangle<float>(fPenX, fPenY, 0.0f, 0.0f);
    const float gShift = d.bGlow == 1 ? fGlowRadius : 0.0f;
    CMath_Color kColor = lpData ? d.Color : CMath_Color(1.0f, 1.0f, 1.0f, 1.0f);
    unsigned long dwColor = Font_PackColor(kColor);
    const int bDraw = lpData ? d.bRender == 1 : 1;
    const CGraphics_Glyph* lpM = (dwFlags & FDF_FixedAdvance) ? GetGlyph(LetterM) : nullptr;
    for (unsigned long i = 0; i < n; ++i)
    {
        const wchar_t c = lpText[i];
        if (c == 10)
        {
            fPenY += fLineHeight;
            fPenX = x;
        }
        const CGraphics_Glyph* g = d.bGlow == 1 ? nullptr : GetGlyph(c);
        // A character without a glyph takes no room: the pen stays where it is.
        if (!g)
            continue;
        const float l = fPenX - gShift, t = fPenY - gShift;
        const float r = fPenX + g->w * fScale - gShift, b = fPenY + g->h * fScale - gShift;
        // i + 1 makes the first place 1 / n and the last exactly 1.
        if (dwFlags & FDF_FadeOut)
            dwColor = FadeColor(kColor, static_cast<float>(i + 1) / static_cast<float>(n), d.fFade);
        // Also skips lpRect and the pen. In a fade the places only grow, so no visible glyph
        // follows, and lpRect stays on the last visible one.
        if ((dwColor >> 24) == 0)
            continue;
        // A space moves the pen but needs no triangles. With bRender not 1 nothing is drawn, yet
        // the pen and lpRect still advance, so a caller can measure text this way.
        if (bDraw && c != SpaceChar)
            AddGlyphQuad(*g, l, t, r, b, dwColor);
        // An index inside the string picks that one character; an index at or past the end takes
        // each in turn, so the last remains.
        if (d.lpRect && (i == d.dwRectIndex || (d.dwRectIndex >= n)))
            *d.lpRect = TRectangle<float>(l, t, r - l, b - t);
        // Without an "m" the glyph's own width stands in for it.
        const float fWidth = (lpM ? lpM->w : g->w) * fScale;
        // Only the glyph width is scaled: 8 wide at scale 2 with a spacing of 1 moves the pen by
        // 16 + 1 + 1 = 18.
        fPenX += fWidth + 1.0f + fSpacing;
    }
    return Res_Ok;
}

Result CGraphics_Font::RenderAligned(float x, float y, float w, float h, SFontData* lpData, const wchar_t* lpText)
{
    const unsigned long dwFlags = lpData ? lpData->dwFlags : 0;
    // Moves the point to the matching edge or middle of the box, and Render then steps back by the
    // text size. With x 100, w 200 and a text 30 wide, FDF_Right goes to 300 and starts at 270,
    // while FDF_CenterX goes to 200 and starts at 185. Without flags the text starts at the top
    // left corner.
    if (dwFlags & FDF_Right)
        x += w;
    if (dwFlags & FDF_Bottom)
        y += h;
    if (dwFlags & FDF_CenterX)
        x += std::floor(w * 0.5f);
    if (dwFlags & FDF_CenterY)
        y += std::floor(h * 0.5f);
    return Render(x, y, lpData, lpText);
}
