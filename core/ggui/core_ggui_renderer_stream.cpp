// Drawing one stream of a control layout: the list of the look the flags
// choose, node by node, through the sprite renderer with the GUI atlas, and
// text through each font node's font.
#include "core_ggui_renderer.h"

#include "core_ggui_edit.h"
#include "core_graphics_font.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"

namespace
{
// r inset by the node's offsets and borders.
TRectangle<float> Inset(const CG_RendererNode* lpNode, const TRectangle<float>& r)
{
    // Offsets move the rectangle without resizing it; borders move the near edge and shrink the
    // size. For r = (100, 50, 200, 40) with offset_x 5, left and right borders of 4 and top and
    // bottom borders of 2, the result is (109, 52, 192, 36).
    return TRectangle<float>(r.x + lpNode->fOffsetX + lpNode->fBorderLeft, r.y + lpNode->fOffsetY + lpNode->fBorderTop,
                             r.width - lpNode->fBorderLeft - lpNode->fBorderRight,
                             r.height - lpNode->fBorderTop - lpNode->fBorderBottom);
}

// Serves both axes; the caller names the flags that mean far and centre. With start 100, space 200
// and size 50 the result is 100 for near, 250 for far and 175 for centre. Centre is tested last
// and wins if both flags are set.
float Aligned(float fStart, float fSpace, float fSize, unsigned long dwFlags, unsigned long dwFar,
              unsigned long dwCentre)
{
    float v = fStart;
    if (dwFlags & dwFar)
        v = fStart + fSpace - fSize;
    if (dwFlags & dwCentre)
        v = fStart + (fSpace - fSize) * 0.5f;
    return v;
}

void DrawIcon(CGraphics_SpriteRenderer* lpSprites, const CG_RendererIcon* p, const TRectangle<float>& r, float fW,
              float fH, float fFade)
{
    float x = Aligned(r.x, r.width, p->fTextureWidth, p->dwAlignFlags, FDF_Right, FDF_CenterX);
    float y = Aligned(r.y, r.height, p->fTextureHeight, p->dwAlignFlags, FDF_Bottom, FDF_CenterY);
    x += p->fOffsetX + p->fBorderLeft;
    y += p->fOffsetY + p->fBorderTop;
    float w = p->fTextureWidth, h = p->fTextureHeight;
    // Stretching replaces the texture's own size with the control's size less the borders.
    // Otherwise one texel covers one screen pixel.
    if (p->bStretch == 1)
    {
        w = r.width - p->fBorderLeft - p->fBorderRight;
        h = r.height - p->fBorderTop - p->fBorderBottom;
    }
    // This call gets texture coordinates as fractions of the atlas, unlike the sliced bitmaps,
    // which pass texels along with the texture. An icon at texel 64 of a 256 wide atlas starts at
    // 0.25.
    lpSprites->AddTexturedAlphaQuad(x, y, w, h, p->fTextureX / fW, p->fTextureY / fH, p->fTextureWidth / fW,
                                    p->fTextureHeight / fH, fFade * p->fOpacity, p->kColor, p->bFlipHorizontal,
                                    p->bFlipVertical);
}

// Insets the rectangle and works out the opacity once for the three sliced kinds, then casts by
// dwKind. Icons and fonts have their own paths, and a kind not listed draws nothing.
void DrawBitmap(CGraphics_SpriteRenderer* lpSprites, CGraphics_Texture* lpAtlas, const CG_RendererNode* lpNode,
                const TRectangle<float>& r, float fFade)
{
    const TRectangle<float> k = Inset(lpNode, r);
    const float a = fFade * lpNode->fOpacity;
    switch (lpNode->dwKind)
    {
    case CG_RendererNode::Kind_Bitmap2x2:
    {
        const CG_RendererBitmap2x2* p = static_cast<const CG_RendererBitmap2x2*>(lpNode);
        lpSprites->RenderBitmap2x2(lpAtlas, k.x, k.y, k.width, k.height, p->fTextureX, p->fTextureY, a, p->fLeftWidth,
                                   p->fRightWidth, p->fTopHeight, p->fBottomHeight, p->kColor);
        break;
    }
    case CG_RendererNode::Kind_Bitmap2x1:
    {
        const CG_RendererBitmap2x1* p = static_cast<const CG_RendererBitmap2x1*>(lpNode);
        lpSprites->RenderBitmap2x1(lpAtlas, k.x, k.y, k.width, k.height, p->fTextureX, p->fTextureY, a, p->fLeftWidth,
                                   p->fRightWidth, p->fHeight, p->kColor);
        break;
    }
    case CG_RendererNode::Kind_Bitmap1x2:
    {
        const CG_RendererBitmap1x2* p = static_cast<const CG_RendererBitmap1x2*>(lpNode);
        lpSprites->RenderBitmap1x2(lpAtlas, k.x, k.y, k.width, k.height, p->fTextureX, p->fTextureY, a, p->fWidth,
                                   p->fTopHeight, p->fBottomHeight, p->kColor);
        break;
    }
    default:
        break;
    }
}
} // namespace

// The order of the tests is the priority: disabled beats pressed, and pressed beats mouse-over. A
// disabled control under the mouse thus uses list 3. The numbers are indices into the stream's
// lpLists.
unsigned long CG_Renderer::ChooseList(unsigned long dwFlags)
{
    if (dwFlags & GUIState_Disabled)
        return 3;
    if (dwFlags & GUIState_LButtonDown)
        return 1;
    if (dwFlags & GUIState_MouseOver)
        return 2;
    return 0;
}

Result CG_Renderer::_RenderStream(CG_Window* lpWindow, unsigned long dwFlags, CControlLayoutStream* lpStream,
                                  float fFade, const wchar_t* lpText, const TRectangle<float>& kRect)
{
    CGraphics_System* lpSystem = GetGraphicsSystem();
    CGraphics_SpriteRenderer* lpSprites = lpSystem ? lpSystem->GetSpriteRenderer() : nullptr;
    if (!lpStream || !lpSprites)
        return Res_Ok;
    // The atlas is bound once up front, and bAtlasBound then tracks whether it still is, so a run
    // of icons needs no further texture changes.
    IDirect3DTexture9* lpAtlas = lpDefaultTexture ? lpDefaultTexture->GetTexture() : nullptr;
    lpSprites->SetTexture(lpAtlas, 0);
    // A texture of no size draws its texture rectangles from texel 0.
    const float fW = lpDefaultTexture && lpDefaultTexture->GetWidth() ? float(lpDefaultTexture->GetWidth()) : 1.0f;
    const float fH = lpDefaultTexture && lpDefaultTexture->GetHeight() ? float(lpDefaultTexture->GetHeight()) : 1.0f;
    int bAtlasBound = 1;
    for (CNode* lpNode = lpStream->lpLists[ChooseList(dwFlags)]; lpNode; lpNode = lpNode->lpNext)
    {
        // Types 0 to 2 select blend modes 1 to 3; a higher type keeps whatever mode is current.
        // This comes before the bActive test, so an inactive node also sets the mode that such a
        // later node inherits.
        if (lpNode->dwRenderType <= 2)
            lpSprites->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, lpNode->dwRenderType + 1);
        if (lpNode->dwKind == CNode::Kind_Font)
        {
            // The font binds its own glyph texture.
            RenderFontNode(lpWindow, static_cast<CFont*>(lpNode), fFade, lpText, kRect);
            // Cleared even if the text node drew nothing; the cost is at most one needless bind
            // before the next icon.
            bAtlasBound = 0;
            continue;
        }
        if (lpNode->bActive != 1)
            continue;
        if (lpNode->dwKind == CNode::Kind_Icon)
        {
            if (!bAtlasBound)
                lpSprites->SetTexture(lpAtlas, 0);
            bAtlasBound = 1;
            DrawIcon(lpSprites, static_cast<CIcon*>(lpNode), kRect, fW, fH, fFade);
        }
        else
        {
            // The sliced bitmaps bind the atlas themselves.
            DrawBitmap(lpSprites, lpDefaultTexture, lpNode, kRect, fFade);
            bAtlasBound = 1;
        }
    }
    return Res_Ok;
}

Result CG_Renderer::RenderFontNode(CG_Window* lpWindow, CFont* lpNode, float fFade, const wchar_t* lpText,
                                   const TRectangle<float>& kRect)
{
    CGraphics_Font* lpFont = lpNode->kFont;
    // Returning here needs no End, because Begin was not called or did not succeed. Past this
    // point each path has to finish with End.
    if (!lpFont || lpFont->Begin() != Res_Ok)
        return Res_Ok;
    lpFont->SetKerning(lpNode->dKerning);
    const TRectangle<float> k = Inset(lpNode, kRect);
    SFontData kData;
    kData.bRender = 1;
    kData.dwFlags = lpNode->dwAlignFlags;
    kData.Color = lpNode->kColor;
    kData.Color.a = lpNode->kColor.a * fFade;
    kData.fScale = 1.0f;
    kData.fFade = 1.0f;
    kData.fOffsetX = kData.fOffsetY = 0.0f;
    kData.lpRect = nullptr;
    kData.dwRectIndex = 0xFFFFFFFF;
    kData.bGlow = 0;
    // Plain windows, and calls without a window, draw the given text and are done. Only an edit
    // window passes this test, which is what makes the cast to CG_Edit below valid.
    if (!lpWindow || lpWindow->GetType() != GuiType_Edit)
    {
        lpFont->RenderAligned(k.x, k.y, k.width, k.height, &kData, lpText ? lpText : L"");
        return lpFont->End();
    }
    CG_Edit* lpEdit = static_cast<CG_Edit*>(lpWindow);
    CSys_EditLine* lpLine = lpEdit->GetInputLine();
    const int bFocus = lpEdit->IsFocusKeyWindow();
    // An edit field that is empty and has no focus shows its GetEmptyString text instead of the
    // line. As soon as it gets the focus, the empty line itself is drawn so that the caret stands
    // alone.
    const int bShowLine = lpLine->StrLen() || bFocus;
    // Before any character is measured the caret stands at the text's start.
    TRectangle<float> kChar(k.x, k.y, 0.0f, 0.0f);
    kData.lpRect = &kChar;
    // At the end of the line the caret follows the last character.
    const unsigned long dwLength = lpLine->StrLen(), dwCursor = lpLine->GetCursorPos();
    // Picks the character whose rectangle is wanted. With 5 characters and the cursor at 5 it is
    // index 4, the last one; with the cursor at 2 it is index 2; an empty line gives 0.
    kData.dwRectIndex = dwCursor >= dwLength && dwLength ? dwLength - 1 : dwCursor;
    lpFont->RenderAligned(k.x, k.y, k.width, k.height, &kData,
                          bShowLine ? lpLine->Get() : lpEdit->GetEmptyString().Get());
    // The caret blinks with the clock, shown for the first 250 units of each 500. It must come
    // after RenderAligned, which gets kChar to fill, and before End.
    if (bFocus && GetClock() % 500 < 250)
        RenderEditCaret(lpFont, lpWindow, kData, kChar);
    return lpFont->End();
}

Result CG_Renderer::RenderEditCaret(CGraphics_Font* lpFont, CG_Window* lpWindow, const SFontData& kData,
                                    const TRectangle<float>& kChar)
{
    CSys_EditLine* lpLine = static_cast<CG_Edit*>(lpWindow)->GetInputLine();
    const int bAtEnd = lpLine->GetCursorPos() >= lpLine->StrLen();
    // Works on a copy to keep the text's colour and scale. The rectangle request is removed, since
    // drawing the caret would otherwise measure into kChar as well.
    SFontData kCaret = kData;
    kCaret.dwFlags = FDF_Top;
    kCaret.lpRect = nullptr;
    kCaret.dwRectIndex = 0xFFFFFFFF;
    // At the end of a line that has text, the caret goes to the right edge of the last character:
    // x 40 and width 8 give 48. Elsewhere it stands at the left edge of the character under the
    // cursor.
    const float x = bAtEnd && lpLine->StrLen() ? kChar.x + kChar.width : kChar.x;
    return lpFont->Render(x, kChar.y, &kCaret, L"|");
}
