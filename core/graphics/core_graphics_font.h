// Bitmap fonts: a glyph texture and the table of glyph rectangles on it,
// drawn as textured quads into the sprite renderer's batch. Text positions
// are pixels, y downward; quads are moved by -0.5 pixel and converted with
// the system's ScreenToHomo at depth 0. Glyph lookups are one access into a
// 65536-entry code-point map (0xFFFFFFFF: no glyph).
//
// A font draws only between Begin and End; between them any number of
// Render, RenderAligned, RenderFormattedText and RenderFormattedTextFaded
// calls may be made. Kerning, glow radius and vertical offset belong to the
// shared font object: a caller that changes the kerning restores it.
#pragma once

#include "core_api.h"
#include "core_graphics_glyph.h"
#include "core_graphics_system_object.h"
#include "core_graphics_texture.h"
#include "core_math_color.h"
#include "core_math_vector.h"
#include "core_system_plugin.h"
#include "core_templates.h"
#include "core_templates_matrix.h"

class CFile_IOCallback;
class CFile_Parser;
class CFile_Saver;
class CGraphics_FormattedText;

// Text flags of fonts, formatted text and GUI layouts.
enum
{
    FDF_Top = 0x1,
    FDF_Left = 0x2,
    FDF_Right = 0x4,        // Render: x -= text width
    FDF_Bottom = 0x8,       // Render: y -= line height
    FDF_CenterX = 0x10,     // Render: x -= floor(text width / 2)
    FDF_CenterY = 0x20,     // Render: y -= floor(line height / 2)
    FDF_Justify = 0x40,     // formatted text only
    FDF_FadeOut = 0x80,     // characters after fFade fade out
    FDF_FixedAdvance = 0x100, // every advance is the width of "m"
};

// Per-call drawing parameters of Render and RenderAligned; a null record
// means all defaults.
struct CORE_API SFontData
{
    SFontData();
    SFontData(const SFontData& kOther);
    SFontData& operator=(const SFontData& kOther) = default;

    int bRender;                  // 1 draws; anything else only measures
    unsigned long dwFlags;        // FDF_*
    CMath_Color Color;            // text colour
    float fScale;                 // glyph size, advance, text width, line height
    float fFade;                  // fade position of FDF_FadeOut
    float fOffsetX, fOffsetY;     // added to the start position
    TRectangle<float>* lpRect;    // receives one character's quad
    unsigned long dwRectIndex;    // that character; 0xFFFFFFFF the last one drawn
    int bGlow;                    // 1: quads shifted by the glow radius, no glyph drawn
};

// A storable list of shine points; no font operation uses it.
class CORE_API CGraphics_GlyphShine
{
public:
    CGraphics_GlyphShine() { kPoints.SetGrowStep(128); }
    // "addshinepoint: x y z" lines up to the closing "}".
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback = nullptr);
    // "{", one "addshinepoint:" line per point, "}".
    Result Save(CFile_Saver* lpSaver);

    TArray<CMath_Vector3> kPoints;
};

class CORE_API CGraphics_Font : public CGraphics_System_Object, public CSys_Resource, public CGraphics_SpriteObject
{
public:
    enum
    {
        CodePointMapSize = 65536,
        NoGlyph = 0xFFFFFFFF,
    };

    CGraphics_Font();
    ~CGraphics_Font() override;
    CGraphics_Font(const CGraphics_Font&) = delete;
    CGraphics_Font& operator=(const CGraphics_Font&) = delete;

    // Loads the file named by the resource name (packages first) and goes on
    // with CreateFromParser. 0 without a graphics system, and 0 with the log
    // line "Core::CGraphics_Font: failed to load font '%s'" for a file that
    // cannot be read.
    Result Create(unsigned long dwFlags) override;
    // Builds the font from a loaded file: Load, the sprite renderer of the
    // system, the glyph texture at the file's path with ".dds" for its
    // extension, the code-point map (a later glyph of the same code wins) and
    // the texture mapping of every glyph. 0 without a system or texture (two
    // log lines); the glyph data loaded stays.
    Result CreateFromParser(CFile_Parser* lpParser, unsigned long dwFlags);
    // Forwarded to the glyph texture; the glyph data stays. Always 1.
    Result Destroy() override;
    Result Invalidate() override;
    Result Restore() override;

    // The file form: "addglyph:" entries fill the 256-glyph table in order
    // (the number written is ignored; a list of any other size is first made
    // 256 blank glyphs, so "addcodepoint:" glyphs before them are lost);
    // "addcodepoint:" appends a glyph with its own "codepoint:"; up to 256
    // "addglowglyph:" entries; "glowradius:", "codepointverticaloffset:".
    // Entries past the 256th of a table are read and dropped with one log
    // line. Neither rebuilds the map nor the mapping. Both return 1.
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback);
    Result Save(CFile_Saver* lpSaver);

    // Texture on stage 0, alpha blending on, blend mode 1. End does nothing.
    Result Begin();
    Result End();

    // Draws (or measures) the zero-terminated text with its top-left corner
    // at x, y + the vertical offset. The line height is the "!" glyph's h, the
    // text width the sum of (w + 1) over the characters with a glyph plus
    // length x spacing; both are scaled and aligned by the flags (floored
    // halves). A line feed returns to x (without offset or alignment) one
    // line lower and is then drawn like any character. Characters without a
    // glyph, and those whose colour has alpha 0 (FDF_FadeOut keeps its
    // changed colour), neither draw nor advance nor touch lpRect; spaces
    // advance without drawing. The advance is w x scale (the "m" glyph's with
    // FDF_FixedAdvance, the glyph's own when the font has no "m") + 1 +
    // spacing. lpRect receives the quad of character dwRectIndex, or of the
    // last one drawn for an index past the text. 0 without sprite renderer
    // or system, or without a glyph for "!"; else 1.
    Result Render(float x, float y, SFontData* lpData, const wchar_t* lpText);
    // Moves the position into the rectangle by the alignment flags first.
    Result RenderAligned(float x, float y, float w, float h, SFontData* lpData, const wchar_t* lpText);
    // Laid-out text at x, y: fade 1, mode 0.
    Result RenderFormattedText(float x, float y, CGraphics_FormattedText* lpText);
    // Mode 0 fades every glyph's alpha by fFade; mode 1 reveals the first
    // fFade of the records. With bUseColor 1 red, green and blue come from
    // dwColor, else from each record. "_" is drawn only in the editor.
    Result RenderFormattedTextFaded(float x, float y, CGraphics_FormattedText* lpText, float fFade, int dMode,
                                    unsigned long dwColor, int bUseColor);
    Result RenderFormattedTextFaded(float x, float y, CGraphics_FormattedText* lpText, float fFade, int dMode)
    {
        return RenderFormattedTextFaded(x, y, lpText, fFade, dMode, 0, 0);
    }

    // Null for a code of 65536 or more or without a glyph.
    CGraphics_Glyph* GetGlyph(unsigned long dwCode) const
    {
        if (dwCode >= CodePointMapSize || dwCodePointMap[dwCode] == NoGlyph)
            return nullptr;
        return const_cast<CGraphics_Glyph*>(kGlyphs.Get(dwCodePointMap[dwCode]));
    }
    // Null for n of 256 or more.
    CGraphics_Glyph* GetGlowGlyph(unsigned long n) const
    {
        return n < Glyph_TableSize ? const_cast<CGraphics_Glyph*>(kGlowGlyphs.Get(n)) : nullptr;
    }
    unsigned long GetNumGlyphs() const { return kGlyphs.GetNumItems(); }

    int GetKerning() const { return static_cast<int>(fSpacing - 1.0f); }
    Result SetKerning(int k)
    {
        fSpacing = static_cast<float>(k) + 1.0f;
        return Res_Ok;
    }
    // The kerning plus one: what every advance adds to a glyph's width.
    float GetSpacing() const { return fSpacing; }
    float GetGlowRadius() const { return fGlowRadius; }
    Result SetGlowRadius(float fRadius)
    {
        fGlowRadius = fRadius;
        return Res_Ok;
    }
    int GetVerticalOffset() const { return dVerticalOffset; }
    Result SetVerticalOffset(int dOffset)
    {
        dVerticalOffset = dOffset;
        return Res_Ok;
    }
    CGraphics_Texture* GetTexture() { return &kTexture; }

    // Fills the code-point map from the glyph list (a later glyph of the
    // same code wins); CreateFromParser calls it after Load.
    void BuildCodePointMap();

private:
    void ReportMissingGlyphs() const;
    // Sum of (w + 1) over the characters with a glyph, plus n x spacing.
    float TextWidth(const wchar_t* lpText, unsigned long n) const;
    // The fade-out step of character t (= (i + 1) / n) on the running colour.
    static unsigned long FadeColor(CMath_Color& kColor, float t, float fFade);
    // Two triangles of one glyph quad into the sprite batch.
    void AddGlyphQuad(const CGraphics_Glyph& g, float l, float t, float r, float b, unsigned long dwColor);

    TArray<CGraphics_Glyph> kGlyphs;
    unsigned long dwCodePointMap[CodePointMapSize];
    TArray<CGraphics_Glyph> kGlowGlyphs;
    CGraphics_Texture kTexture;
    float fSpacing;
    float fGlowRadius;
    int dVerticalOffset;
};

// Packs a colour with each channel clamped to 0..1 and floored times 255.
CORE_API unsigned long Font_PackColor(const CMath_Color& kColor);
