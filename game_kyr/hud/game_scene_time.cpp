/*
 * Shows the world's clock in two ways, as captions and as a turned dial. MoveTime rewrites the
 * captions on each tick, while the dial is drawn from the render messages copied from "bottom".
 * Both read the hour from the world when they run, so the scene keeps no time of its own. InitGui
 * supplies the controls and Create the dial's texture.
 */
#include "game_scene_time.h"

#include "game_gui_controls.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_world.h"

#include "core_ggui_window.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"

#include <cmath>
#include <cwchar>

CScene_Time::CScene_Time() : lpTop(nullptr), lpBottom(nullptr), lpDate(nullptr), lpTime(nullptr) {}

Result CScene_Time::Create()
{
    if (GetGraphics() && GetGraphics()->GetTextureManager())
        GetGraphics()->GetTextureManager()->CreateResource(hGuiTexture, L">textures\\kyr\\gui.dds", 0, 3);
    return Res_Ok;
}

Result CScene_Time::InitGui(CG_Window* lpNewWindow)
{
    BindWindow(lpNewWindow);
    lpTop = FindControl<CG_Window>(L"top");
    lpBottom = FindControl<CG_Window>(L"bottom");
    lpDate = FindControl<CG_Window>(L"date");
    lpTime = FindControl<CG_Window>(L"time");
    if (lpWindow)
        lpWindow->Hide();
    return Res_Ok;
}

Result CScene_Time::Activate(DWORD, void*)
{
    if (lpWindow)
        lpWindow->Show();
    return Res_Ok;
}

Result CScene_Time::Deactivate(DWORD, void*)
{
    if (lpWindow)
        lpWindow->Hide();
    return Res_Ok;
}

Result CScene_Time::MoveTime(float, DWORD)
{
    // The step is ignored because the world keeps the time. The result is dropped too, so a
    // missing client does not make the tick fail.
    UpdateTime();
    return Res_Ok;
}

Result CScene_Time::UpdateTime()
{
    CKyrClient_Client* c = GetClient();
    if (!c)
        return Res_Error;
    CKyr_World* w = c->GetWorld();
    const float h = w->GetCurrentHour();
    wchar_t sz[64];
    if (lpTime)
    {
        // Hour 13.75 gives 13 and 0.75 x 60 = 45, so "13:45". Minutes are cut, not rounded, and
        // not padded: 9.125 gives 7.5 and shows "9:7".
        _snwprintf(sz, 63, L"%d:%d", static_cast<int>(std::floor(h)),
                   static_cast<int>(std::floor((h - std::floor(h)) * 60.0f)));
        // _snwprintf writes no terminator when the text fills the count, so the last element is
        // set by hand.
        sz[63] = 0;
        GameGui_SetCaption(lpTime, sz);
    }
    if (lpDate)
    {
        _snwprintf(sz, 63, L"%d.%d.%d", static_cast<int>(w->GetCurrentDay()), static_cast<int>(w->GetCurrentMonth()),
                   static_cast<int>(w->GetCurrentYear()));
        sz[63] = 0;
        GameGui_SetCaption(lpDate, sz);
    }
    return Res_Ok;
}

unsigned long CScene_Time::GetDialStep(float fHour)
{
    const float f = fHour * 1000.0f / 24.0f;
    // Written as a negated test so that NaN also gives 0, along with zero and negative hours; none
    // of them reaches the unsigned cast. Hour 6 gives 250, and 23.99 gives 999.58, which the upper
    // limit turns into 999.
    if (!(f > 0.0f))
        return 0;
    return f >= 999.0f ? 999ul : static_cast<unsigned long>(f);
}

Result CScene_Time::RenderDial()
{
    CKyrClient_Client* c = GetClient();
    CGraphics_SpriteRenderer* lpSR = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    CGraphics_Texture* t = hGuiTexture;
    if (!c || !lpSR || !lpBottom || !t || !t->GetTexture() || !t->GetWidth() || !t->GetHeight())
        return Res_Error;
    const float tw = static_cast<float>(t->GetWidth()), th = static_cast<float>(t->GetHeight());
    SetWindowDrawStates(*lpSR);
    lpSR->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, 1);
    lpSR->SetTexture(t->GetTexture(), 0);
    // The centre is a fixed 51 pixels in, half of the 102-pixel cell, while the half extents
    // follow the control. The quad therefore covers "bottom" exactly when the control is 102 x
    // 102.
    lpSR->AddRotatedTexturedAlphaQuad(lpBottom->GetScreenX() + 51.0f, lpBottom->GetScreenY() + 51.0f,
                                      lpBottom->GetWidth() / 2.0f, lpBottom->GetHeight() / 2.0f, 474.0f / tw,
                                      1180.0f / th, 102.0f / tw, 102.0f / th, 1.0f,
                                      GetDialStep(c->GetWorld()->GetCurrentHour()),
                                      CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
    return Res_Ok;
}

GuiResult CScene_Time::GuiMessageCallback(CG_Window*, CG_Window*, unsigned long dwMessage, unsigned long,
                                          void* lpData)
{
    if (dwMessage == Message_Clicked)
        return Processed;
    // The null test on lpBottom matters: without it, a null answer for a message that is no copy
    // would match a missing control, and lpData would be read.
    if (lpBottom && GetCopiedControl(dwMessage, lpData) == lpBottom &&
        static_cast<SG_CommandNotify*>(lpData)->dwMessage == Message_Render)
    {
        // Other render copies of "bottom" are consumed without drawing, so the dial is drawn
        // beneath the control's children.
        if (IsPreChildRenderCopy(dwMessage, lpData))
            RenderDial();
        return Processed;
    }
    return Unprocessed;
}
