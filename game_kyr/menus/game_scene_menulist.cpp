/*
 * Draws the visible lines of a scrolled menu list, and also offers a folder walk that reports
 * files by extension. SMenuListResources::Create has to run first to fill the handles that
 * MenuList_Draw uses. For each frame, MenuList_Draw derives a clipped rectangle from the list,
 * asks MenuList_VisibleLines for the range to draw, and then puts highlight, icon and text on top
 * of each other line by line. The scroll offset is in pixels, not in lines.
 */
#include "game_scene_menulist.h"

#include "core_file_virtualmemory.h"
#include "core_ggui_list.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"

#include <cmath>
#include <cwchar>

namespace
{
typedef CGraphics_SpriteRenderer SR;

const float kRectDown = 5.0f, kRectNarrower = 30.0f, kRectShorter = 12.0f;
const float kMarginLeft = 6.0f, kMarginRight = 30.0f, kMarginTop = 7.0f, kMarginBottom = 11.0f;
const float kIconInset = 12.0f, kIconX = 6.0f, kIconY = 5.0f, kTextDown = 16.0f;
const float kSelectedStrength = 0.3f, kHoverStrength = 0.1f;

// Selection wins over hover when both are set.
CMath_Color TextColour(int bSelected, int bHover)
{
    if (bSelected)
        return CMath_Color(1.0f, 0.5f, 0.0f, 1.0f);
    return bHover ? CMath_Color(1.0f, 0.9f, 0.8f, 1.0f) : CMath_Color(1.0f, 1.0f, 1.0f, 1.0f);
}

// The left and top edges count as inside, the right and bottom ones do not, so a point on the
// border of two lines belongs to just one.
int Inside(const TRectangle<float>& r, float x, float y)
{
    return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height ? 1 : 0;
}

void DrawIcon(SR* lpSR, CGraphics_Texture* lpItems, const TRectangle<float>& kBox, float fSize, float fCellX,
              float fCellY)
{
    // The sizes are divisors below, so an empty texture must be turned away along with a missing
    // one.
    if (!lpItems || !lpItems->GetTexture() || !(lpItems->GetWidth() > 0) || !(lpItems->GetHeight() > 0))
        return;
    const float w = static_cast<float>(lpItems->GetWidth()), h = static_cast<float>(lpItems->GetHeight());
    const float c = static_cast<float>(SMenuListStyle::IconCellSize);
    lpSR->SetTexture(lpItems->GetTexture(), 0);
    // Pixel positions become fractions of the texture: in one 2048 wide, a cell at x 1280 starts
    // at 0.625 and is 0.03125 wide.
    lpSR->AddTexturedAlphaQuad(kBox.x + kIconX, kBox.y + kIconY, fSize, fSize, fCellX / w, fCellY / h, c / w, c / h,
                               1.0f);
}
// Passes the parser's files on to a plain callback. It keeps the prefix pointer without copying
// the text, so the string must outlive the walk.
class CPrefixTree : public CFile_TreeParser
{
public:
    CPrefixTree(const wchar_t* lpNewPrefix, MenuList_FileFound lpNewFound, void* lpNewOwner)
        : lpPrefix(lpNewPrefix), dwPrefix(wcslen(lpNewPrefix)), lpFound(lpNewFound), lpOwner(lpNewOwner)
    {
    }
    Result OnFile(const wchar_t* lpFolder, const wchar_t* lpName, const wchar_t* lpExtension, void*) override
    {
        // Compares only the prefix's own length, ignoring case: "sav" accepts "SAV2". An empty
        // prefix accepts every extension that is not null. The callback's result is ignored, so it
        // cannot end the walk.
        if (lpExtension && _wcsnicmp(lpExtension, lpPrefix, dwPrefix) == 0)
            lpFound(lpOwner, lpFolder, lpName);
        return Res_Ok;
    }

private:
    const wchar_t* lpPrefix;
    size_t dwPrefix;
    MenuList_FileFound lpFound;
    void* lpOwner;
};
} // namespace

Result MenuList_WalkFiles(const wchar_t* lpFolder, const wchar_t* lpPrefix, MenuList_FileFound lpFound, void* lpOwner)
{
    // The prefix must be checked before the tree is built, because its constructor measures the
    // string with wcslen.
    if (!lpPrefix || !lpFound)
        return Res_Ok;
    CPrefixTree kTree(lpPrefix, lpFound, lpOwner);
    unsigned long dwCount = 0, dwDepth = CFile_TreeParser::DefaultDepth;
    kTree.StartParsing(lpFolder, CFile_TreeParser::Flag_Files, &dwCount, nullptr, dwDepth);
    return Res_Ok;
}

Result SMenuListResources::Create(CGraphics_System* lpGraphics, CG_Renderer* lpGuiRenderer)
{
    // Each group is skipped when its manager is missing and the result is still Res_Ok, so the
    // drawing code tests the textures and the font before using them.
    if (lpGraphics && lpGraphics->GetTextureManager())
    {
        lpGraphics->GetTextureManager()->CreateResource(hGui, L">textures\\kyr\\gui.dds", 0, 3);
        lpGraphics->GetTextureManager()->CreateResource(hItems, L">textures\\kyr\\items.dds", 0, 3);
    }
    if (lpGraphics && lpGraphics->GetFontManager())
        lpGraphics->GetFontManager()->CreateResource(hFont, L">fonts\\minion_13.txt", 0, 3);
    if (lpGuiRenderer)
        lpGuiRenderer->CreateResource(hHighlight, L"gamedata\\kyr\\guielements\\2x2_store_box_c.guielement", 0);
    return Res_Ok;
}

void MenuList_VisibleLines(unsigned long dwOffset, float fVisible, float fLineHeight, unsigned long dwLines,
                           unsigned long& dwFirst, unsigned long& dwEnd)
{
    dwFirst = dwEnd = 0;
    // Written as a negated comparison so that NaN is caught as well as zero and negative heights;
    // the range then stays empty.
    if (!(fLineHeight > 0.0f))
        return;
    // Rounding down and up includes lines that are only partly visible. With offset 130, visible
    // height 300 and line height 64, the range is [2, 7); a list of 5 lines cuts it to [2, 5).
    const double dFirst = std::floor(static_cast<double>(dwOffset) / fLineHeight);
    const double dEnd = std::ceil((static_cast<double>(fVisible) + dwOffset) / fLineHeight);
    // The limits are applied before the conversion, since converting a double that does not fit an
    // unsigned long is undefined.
    dwFirst = dFirst < dwLines ? static_cast<unsigned long>(dFirst) : dwLines;
    dwEnd = dEnd < 0.0 ? 0 : (dEnd < dwLines ? static_cast<unsigned long>(dEnd) : dwLines);
    // A negative visible height can put the end before the start; this makes the range empty.
    if (dwEnd < dwFirst)
        dwEnd = dwFirst;
}

void MenuList_IconCell(unsigned long dwIndex, float& fX, float& fY)
{
    // Cells are numbered row by row: index 948 is column 20 of row 29, at pixel 1280, 1856.
    fX = static_cast<float>((dwIndex % SMenuListStyle::IconColumns) * SMenuListStyle::IconCellSize);
    fY = static_cast<float>((dwIndex / SMenuListStyle::IconColumns) * SMenuListStyle::IconCellSize);
}

Result MenuList_Draw(CG_List* lpList, const TRectangle<float>&, const SMenuListStyle& kStyle, SMenuListResources& kRes,
                     CGraphics_System* lpGraphics, CG_Renderer* lpGuiRenderer, float fMouseX, float fMouseY)
{
    SR* lpSR = lpGraphics ? lpGraphics->GetSpriteRenderer() : nullptr;
    if (!lpList || !lpSR)
        return Res_Ok;
    lpSR->SetColor(CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
    lpSR->SetRenderState(SR::RDS_BlendMode, 1);
    // Taken from the list itself, not from the rectangle passed in. A list at 100, 200 of 400 x
    // 300 gives 100, 205 of 370 x 288.
    const TRectangle<float> kDraw(lpList->GetScreenX(), lpList->GetScreenY() + kRectDown,
                                  lpList->GetWidth() - kRectNarrower, lpList->GetHeight() - kRectShorter);
    // Lines at the top and bottom may be partly scrolled out, and clipping keeps them within the
    // rectangle. EndClipRect must follow on every path from here.
    lpSR->BeginClipRect(kDraw);
    const float fLine = lpList->GetLineHeight();
    const unsigned long dwOffset = lpList->GetTopItemIndex();
    unsigned long dwFirst = 0, dwEnd = 0;
    MenuList_VisibleLines(dwOffset, lpList->GetHeight() - kMarginTop - kMarginBottom, fLine, lpList->GetNumLines(),
                          dwFirst, dwEnd);
    CGraphics_Font* lpFont = kRes.hFont;
    for (unsigned long i = dwFirst; i < dwEnd; ++i)
    {
        TRectangle<float> kBox(lpList->GetScreenX() + kMarginLeft,
                               kDraw.y + kMarginTop + static_cast<float>(i) * fLine - static_cast<float>(dwOffset),
                               kDraw.width - kMarginLeft - kMarginRight, fLine);
        const int bSelected = lpList->GetSelectedLine() == i ? 1 : 0;
        // A selected line is never also hovered, so it gets one highlight. A negative mouse x
        // means there is no mouse position.
        const int bHover = !bSelected && fMouseX >= 0.0f && Inside(kBox, fMouseX, fMouseY) ? 1 : 0;
        if ((bSelected || bHover) && lpGuiRenderer)
        {
            // The element draws from the GUI atlas (the gui texture).
            TRectangle<float> kHighlight = kBox;
            lpGuiRenderer->RenderLayout(kRes.hHighlight, kHighlight, bSelected ? kSelectedStrength : kHoverStrength, 0,
                                        nullptr);
        }
        float fCellX = kStyle.fIconX, fCellY = kStyle.fIconY;
        // Line data 2 becomes index 950, the cell at 1408, 1856, replacing the style's fixed
        // position.
        if (kStyle.bIconByNumber)
            MenuList_IconCell(lpList->GetLineDwordData(i) + SMenuListStyle::IconCellBase, fCellX, fCellY);
        DrawIcon(lpSR, kRes.hItems, kBox, fLine - kIconInset, fCellX, fCellY);
        if (lpFont && lpFont->Begin() == Res_Ok)
        {
            lpFont->SetKerning(-1);
            SFontData kData;
            kData.dwFlags = FDF_Left | FDF_Top;
            kData.Color = TextColour(bSelected, bHover);
            // The third argument below is a width, not a right edge. For a box from 106 to 440
            // with insets 70 and 10, text starts at 176 and may be 254 wide.
            const float fLeft = kBox.x + kStyle.fTextLeft;
            lpFont->RenderAligned(fLeft, kBox.y + kTextDown, kBox.x + kBox.width - kStyle.fTextRight - fLeft, fLine,
                                  &kData, lpList->GetLine(i));
            lpFont->End();
        }
    }
    lpSR->EndClipRect();
    return Res_Ok;
}
