// Fonts the tests make: a font file of solid glyph blocks of known sizes laid
// side by side on one row of the glyph texture, loaded either without a
// device (the map and the mapping built by hand) or with its DDS texture
// through the graphics system.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_graphics_font.h"
#include "core_graphics_framebuffer.h"
#include "core_test_blocktext.h"

namespace fonttest
{
// Width of the glyph of a code 0..255; 0 leaves the code without ink.
typedef std::function<int(int)> WidthOf;

enum
{
    TextureWidth = 1024,
    TextureHeight = 16,
};

// Default sizes: every printable code 5 wide, the space 3 and "!" 2; all
// glyphs 10 high.
inline int DefaultWidth(int c)
{
    if (c == ' ')
        return 3;
    if (c == '!')
        return 2;
    return c > 32 && c < 127 ? 5 : 0;
}

struct SGlyphBox
{
    int x, w;
};

// Where each code's block lies on the texture's row: one transparent column
// after every block.
inline std::vector<SGlyphBox> Layout(const WidthOf& kWidth)
{
    std::vector<SGlyphBox> k(256, SGlyphBox{0, 0});
    int x = 0;
    for (int c = 0; c < 256; ++c)
    {
        k[c] = SGlyphBox{x, kWidth(c)};
        x += kWidth(c) ? kWidth(c) + 1 : 0;
    }
    return k;
}

// The font file's lines: 256 "addglyph:" entries with the boxes above.
inline blocktext::Lines FontLines(const WidthOf& kWidth, int dHeight)
{
    blocktext::Lines k{L"{"};
    std::vector<SGlyphBox> kBoxes = Layout(kWidth);
    for (int c = 0; c < 256; ++c)
    {
        k.push_back(L"addglyph: " + std::to_wstring(c));
        k.push_back(L"{");
        k.push_back(L"pos: " + std::to_wstring(kBoxes[c].x) + L" 0 " + std::to_wstring(kBoxes[c].w) + L" " +
                    std::to_wstring(kBoxes[c].w ? dHeight : 0));
        k.push_back(L"}");
    }
    k.push_back(L"}");
    return k;
}

// A font usable for layout without a device.
inline void LoadWithoutDevice(CGraphics_Font& kFont, const WidthOf& kWidth = DefaultWidth, int dHeight = 10)
{
    blocktext::LoadLines(kFont, FontLines(kWidth, dHeight), L"font_layout.txt");
    kFont.BuildCodePointMap();
    for (unsigned long c = 0; c < 256; ++c)
        if (CGraphics_Glyph* g = kFont.GetGlyph(c))
            g->MapOnTexture(static_cast<float>(TextureWidth), static_cast<float>(TextureHeight));
}

// Writes "<lpPath>" (the font file) and the ".dds" beside it: every block
// opaque white, everything else transparent. 1 on success.
inline int WriteFontFiles(const std::wstring& kPath, const WidthOf& kWidth = DefaultWidth, int dHeight = 10)
{
    {
        CFile_Saver kSaver;
        if (kSaver.Save(kPath.c_str(), 0) != Res_Ok)
            return 0;
        for (const std::wstring& kLine : FontLines(kWidth, dHeight))
            kSaver.Write(0, L"%s", kLine.c_str());
        kSaver.Close();
    }
    CGraphics_FrameBuffer kImage;
    if (kImage.Create(TextureWidth, TextureHeight) != Res_Ok)
        return 0;
    for (unsigned long y = 0; y < TextureHeight; ++y)
        for (unsigned long x = 0; x < TextureWidth; ++x)
            kImage.SetColor(x, y, 0);
    std::vector<SGlyphBox> kBoxes = Layout(kWidth);
    for (int c = 0; c < 256; ++c)
        for (int x = 0; x < kBoxes[c].w; ++x)
            for (int y = 0; y < dHeight; ++y)
                kImage.SetColor(static_cast<unsigned long>(kBoxes[c].x + x), static_cast<unsigned long>(y),
                                0xFFFFFFFF);
    std::wstring kDds = kPath.substr(0, kPath.rfind(L'.')) + L".dds";
    return kImage.SaveToFile(kDds.c_str(), 2) == Res_Ok ? 1 : 0;
}
} // namespace fonttest
