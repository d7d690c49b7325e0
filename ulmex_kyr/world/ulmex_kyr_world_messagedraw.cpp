// The world's texts over the 3D view: speech boxes anchored in the world,
// floating texts that rise and fade, and the area titles at the top.
#include "ulmex_kyr_world.h"

#include "core_ggui_renderer.h"
#include "core_graphics_font.h"
#include "core_graphics_formattedtext.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"

#include <cmath>
#include <cstring>
#include <cwchar>

namespace
{
// Draws three kinds of text, each fading with its remaining time. Speech boxes go from
// RenderMessages through GetMessageBox, which projects the world position and lays out the box, to
// _DrawMessageBox. Floating texts are drawn in one pass per font, small ones before large ones,
// and Render2D places the titles without using the camera. Drawing can also change state: a speech
// message whose sector is no longer active loses its text here.
typedef CGraphics_SpriteRenderer SR;

const float Pi = 3.14159265358979f;
const float BoxBorder = 40.0f; // W = text width + 40, H = max(text height, 48) + 40
const float BoxMinHeight = 48.0f;
const float TextInset = 20.0f;
const float TitleTop = 50.0f;

// A NaN fails both comparisons and comes out as 0.
float Clamp01(float f) { return f > 1.0f ? 1.0f : (f > 0.0f ? f : 0.0f); }

// In front of the camera (offset along its front not negative) and within
// 50 m.
int IsMessageVisible(CGraphics_Camera* lpCamera, const CMath_Vector3& p)
{
    // 2500 is the square of 50, which saves the root. An offset of (30,0,40) lies exactly on the
    // limit and is still visible.
    const CMath_Vector3 d = p - lpCamera->GetPosition();
    return DotProduct(d, lpCamera->GetFront()) >= 0.0f && SquareMagnitude(d) <= 2500.0f ? 1 : 0;
}

IDirect3DTexture9* DeviceTexture(CKyr_World::TextureRef& hTexture)
{
    CGraphics_Texture* lpTexture = hTexture;
    return lpTexture ? lpTexture->GetTexture() : nullptr;
}
} // namespace

// ---- Speech boxes -----------------------------------------------------------

int CKyr_World::GetMessageBox(const SMessage& kMessage, CGraphics_Camera* lpCamera, SMessageBox& kOut)
{
    CGraphics_System* lpSystem = GetGraphicsSystem();
    float sx = 0.0f, sy = 0.0f;
    // Returning 0 here leaves kOut untouched, so the caller may use it only after a 1.
    if (!kMessage.lpText || !lpCamera || !IsMessageVisible(lpCamera, kMessage.vPosition) ||
        !ProjectToScreen(lpSystem, lpCamera->GetCameraMatrix(), kMessage.vPosition, sx, sy))
        return 0;
    const TRectangle<float>& r = kMessage.lpText->GetRect();
    // A text of 200 by 30 gives W = 240 and, through the minimum height, H = 48 + 40 = 88.
    const float W = r.width + BoxBorder, H = (r.height > BoxMinHeight ? r.height : BoxMinHeight) + BoxBorder;
    // Centres the box on the projected point and puts its lower edge there, on whole pixels. For
    // the 240 by 88 box and a point at (400, 300) the corner is (280, 212).
    const float x0 = std::floor(sx - W / 2.0f), y0 = std::floor(sy - H);
    kOut.kBox = TRectangle<float>(x0 + r.x, y0 + r.y, W, H);
    kOut.fTextX = x0 + TextInset;
    kOut.fTextY = y0 + TextInset;
    // Full strength until the last 1.0 of life, then a linear fade: a life of 0.25 gives alpha
    // 0.25.
    kOut.fAlpha = kMessage.fLife < 1.0f ? kMessage.fLife : 1.0f;
    // The pointer runs from the bottom edge down to the point 2 m below.
    kOut.bPointer =
        ProjectToScreen(lpSystem, lpCamera->GetCameraMatrix(), kMessage.vPosition - CMath_Vector3(0.0f, 2.0f, 0.0f),
                        kOut.fAnchorX, kOut.fAnchorY) &&
                kOut.fAnchorY > kOut.kBox.y + kOut.kBox.height + 2.0f
            ? 1
            : 0;
    return 1;
}

void CKyr_World::_DrawMessageBox(const SMessage& kMessage, const SMessageBox& kBox)
{
    SR* lpSR = GetGraphicsSystem()->GetSpriteRenderer();
    const float a = kBox.fAlpha;
    // Without a GUI renderer the box is a stretched bitmap and the pointer is not drawn; the text
    // follows in both cases.
    if (!lpGuiRenderer)
    {
        lpSR->RenderBitmap2x2(hGuiTexture, kBox.kBox.x, kBox.kBox.y, kBox.kBox.width, kBox.kBox.height, 256.0f, 24.0f,
                              a, 30.0f, 30.0f, 12.0f, 12.0f);
    }
    else
    {
        TRectangle<float> kRect = kBox.kBox;
        lpGuiRenderer->RenderLayout(hStoreBox, kRect, a, 0, nullptr);
        // GetMessageBox sets bPointer only if the anchor is more than 2 pixels below the box, so
        // the height of this one pixel wide quad is positive.
        if (kBox.bPointer)
        {
            const float fBottom = kRect.y + kRect.height;
            lpSR->SetTexture(DeviceTexture(hWhiteTexture), 0);
            lpSR->AddTexturedAlphaQuad(kBox.fAnchorX, fBottom, 1.0f, kBox.fAnchorY - fBottom, 0.0f, 0.0f, 1.0f, 1.0f, a,
                                       CMath_Color(1.0f, 1.0f, 0.0f, 1.0f));
        }
    }
    CGraphics_Font* lpFont = hDocumentFont;
    // End is called only after a successful Begin, the pairing used for each font here.
    if (lpFont && lpFont->Begin() == Res_Ok)
    {
        lpFont->RenderFormattedTextFaded(kBox.fTextX, kBox.fTextY, kMessage.lpText, a, 0);
        lpFont->End();
    }
}

int CKyr_World::_IsMessageSectorActive(const SMessage& kMessage) const
{
    int c = 0, r = 0;
    kWorldInitData.GetVectorInfo(kMessage.vPosition, c, r);
    // Negative indices are turned away before the casts, which would make them huge unsigned
    // values.
    return c >= 0 && r >= 0 && IsSectorActive(static_cast<unsigned long>(c), static_cast<unsigned long>(r));
}

Result CKyr_World::RenderMessages(SSceneRenderData* lpData)
{
    CGraphics_Camera* lpCamera = lpData ? lpData->lpCamera : nullptr;
    // A missing camera is an error here, whereas RenderSimpleMessages accepts it with Res_Ok.
    if (!lpCamera)
        return Res_Error;
    CGraphics_System* lpSystem = GetGraphicsSystem();
    if (!lpSystem || !lpSystem->GetSpriteRenderer())
        return Res_Ok;
    lpSystem->GetSpriteRenderer()->SetRenderState(SR::RDS_BlendMode, 1);
    for (unsigned long i = 0; i < kMessages.GetNumItems(); ++i)
    {
        SMessage* lpMessage = kMessages.Get(i);
        if (!lpMessage || !lpMessage->lpText)
            continue;
        // Tested before visibility, so a message in an inactive sector is dropped even when the
        // camera could not see it.
        if (!_IsMessageSectorActive(*lpMessage))
        {
            // Gone with its sector: the next tick deletes an ageing one.
            lpMessage->lpText = nullptr;
            lpMessage->fLife = 0.0f;
            continue;
        }
        SMessageBox kBox;
        if (GetMessageBox(*lpMessage, lpCamera, kBox))
            _DrawMessageBox(*lpMessage, kBox);
    }
    return Res_Ok;
}

// Detaches the messages from a text that is about to become unusable to them. The loop does not
// stop at the first match, because several messages may point to the same text. The records stay
// in the list with a life of 0.
Result CKyr_World::ForgetMessageText(const CGraphics_FormattedText* lpText)
{
    if (!lpText)
        return Res_Ok;
    for (unsigned long i = 0; i < kMessages.GetNumItems(); ++i)
    {
        SMessage* lpMessage = kMessages.Get(i);
        if (lpMessage && lpMessage->lpText == lpText)
        {
            lpMessage->lpText = nullptr;
            lpMessage->fLife = 0.0f;
        }
    }
    return Res_Ok;
}

// ---- Floating texts ---------------------------------------------------------

float CKyr_World::GetSimpleMessageAlpha(float fLife, float fDuration)
{
    // A zero (or unset) duration has no fade to run: nothing shows.
    if (!(fDuration > 0.0f) || !std::isfinite(fDuration))
        return 0.0f;
    // Half a sine wave: with a duration of 2, a life of 2 gives 0, 1 gives full strength, 0.5
    // about 0.71 and 0 nothing again. Just outside that range the sine is negative and is clamped
    // to 0.
    const float a = std::sin(Pi * fLife / fDuration);
    return std::isfinite(a) ? Clamp01(a) : 0.0f;
}

int CKyr_World::GetSimpleMessagePlacement(const SSimpleMessage& kMessage, CGraphics_Camera* lpCamera, float& x,
                                          float& y, float& fAlpha)
{
    float sx = 0.0f, sy = 0.0f;
    if (!lpCamera || !IsMessageVisible(lpCamera, kMessage.vPosition) ||
        !ProjectToScreen(GetGraphicsSystem(), lpCamera->GetCameraMatrix(), kMessage.vPosition, sx, sy))
        return 0;
    x = sx;
    // Screen y grows downwards, so the text climbs as its life runs out: a life of 2 puts it 80
    // pixels below the projected point, 0 exactly on it.
    y = std::floor(sy + 40.0f * kMessage.fLife);
    fAlpha = GetSimpleMessageAlpha(kMessage.fLife, kMessage.fTotalTime);
    return std::isfinite(y) ? 1 : 0;
}

// Draws all texts of one kind within a single Begin and End of their font. The return value tells
// whether the font could be used, not whether a text was drawn.
int CKyr_World::_RenderSimpleMessagesOfKind(CGraphics_Font* lpFont, CGraphics_Camera* lpCamera, int bLarge,
                                            const CMath_Color& kColor)
{
    if (!lpFont || lpFont->Begin() != Res_Ok)
        return 0;
    SFontData kFont;
    kFont.dwFlags = FDF_CenterX;
    wchar_t szText[SimpleMessageLength];
    for (unsigned long i = 0; i < kSimpleMessages.GetNumItems(); ++i)
    {
        const SSimpleMessage* lpMessage = kSimpleMessages.Get(i);
        float x = 0.0f, y = 0.0f, a = 0.0f;
        // Both sides are compared with 1, so any other value of bLarge counts as small, as in the
        // search in RenderSimpleMessages.
        if (!lpMessage || (lpMessage->bLarge == 1) != (bLarge == 1) ||
            !GetSimpleMessagePlacement(*lpMessage, lpCamera, x, y, a))
            continue;
        // A bounded copy: a text that fills its record is cut, not read past.
        const size_t n = wcsnlen(lpMessage->szText, SimpleMessageLength - 1);
        std::memcpy(szText, lpMessage->szText, n * sizeof(wchar_t));
        szText[n] = 0;
        // The kind supplies the colour, but its alpha is replaced by the message's own fade.
        kFont.Color = CMath_Color(kColor.r, kColor.g, kColor.b, a);
        lpFont->Render(x, y, &kFont, szText);
    }
    lpFont->End();
    return 1;
}

Result CKyr_World::RenderSimpleMessages(SSceneRenderData* lpData)
{
    CGraphics_Camera* lpCamera = lpData ? lpData->lpCamera : nullptr;
    CGraphics_System* lpSystem = GetGraphicsSystem();
    if (!lpCamera || !lpSystem || !lpSystem->GetSpriteRenderer())
        return Res_Ok;
    lpSystem->GetSpriteRenderer()->SetRenderState(SR::RDS_BlendMode, 1);
    _RenderSimpleMessagesOfKind(hMessageFont, lpCamera, 0, CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
    // The title font is touched only when a large text is there to draw.
    for (unsigned long i = 0; i < kSimpleMessages.GetNumItems(); ++i)
        if (kSimpleMessages.Get(i) && kSimpleMessages.Get(i)->bLarge == 1)
        {
            _RenderSimpleMessagesOfKind(hTitleFont, lpCamera, 1, CMath_Color(1.0f, 0.1f, 0.1f, 1.0f));
            // One pass draws every large text, so the search ends at the first.
            break;
        }
    return Res_Ok;
}

// ---- Titles -------------------------------------------------------------------

float CKyr_World::GetSmallTitleTop()
{
    // The small title moves down only while the main title is showing. The height of the '!' glyph
    // stands for the line height: 24 gives 50 + 24 + 1 = 75. Without a glyph the result is 51.
    CGraphics_Font* lpFont = hTitleFont;
    if (!(fTitleDisplayTime > 0.0f) || !lpFont)
        return TitleTop;
    const CGraphics_Glyph* lpGlyph = lpFont->GetGlyph(L'!');
    return TitleTop + (lpGlyph ? lpGlyph->h : 0.0f) + 1.0f;
}

Result CKyr_World::Render2D(CGraphics_Camera* lpCamera)
{
    (void)lpCamera; // the titles stand in screen space
    CGraphics_System* lpSystem = GetGraphicsSystem();
    if (!lpSystem || !lpSystem->GetSpriteRenderer())
        return Res_Error;
    // Rounded down to a whole pixel: a view 1025 wide gives 512. FDF_CenterX then centres the
    // texts there.
    const float x = std::floor(lpSystem->GetViewWidth() / 2.0f);
    SFontData kFont;
    kFont.dwFlags = FDF_CenterX;
    float fNext = TitleTop;
    // Both titles fade over the last 1.0 of their display time; at 0 or below they are skipped.
    const float t = fTitleDisplayTime < 1.0f ? fTitleDisplayTime : 1.0f;
    CGraphics_Font* lpTitle = hTitleFont;
    if (t > 0.0f && lpTitle && lpTitle->Begin() == Res_Ok)
    {
        kFont.Color = CMath_Color(1.0f, 1.0f, 0.75f, t);
        lpTitle->Render(x, TitleTop, &kFont, strTitle.Get() ? strTitle.Get() : L"");
        lpTitle->End();
        // Set only after the main title was really drawn. If its font is missing or Begin fails,
        // the small title takes the top place.
        fNext = GetSmallTitleTop();
    }
    const float s = fSmallTitleDisplayTime < 1.0f ? fSmallTitleDisplayTime : 1.0f;
    CGraphics_Font* lpSmall = hMessageFont;
    if (s > 0.0f && lpSmall && lpSmall->Begin() == Res_Ok)
    {
        kFont.Color = CMath_Color(kSmallTitleColor.r, kSmallTitleColor.g, kSmallTitleColor.b, s);
        lpSmall->Render(x, fNext, &kFont, strSmallTitle.Get() ? strSmallTitle.Get() : L"");
        lpSmall->End();
    }
    return Res_Ok;
}
