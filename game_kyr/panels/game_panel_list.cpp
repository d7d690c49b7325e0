/*
 * Builds collapsible button lists inside a host window and keeps their rows clipped while they are
 * drawn. A caller creates the holder, adds groups to it and rows to the groups, and then finishes
 * it, which installs the clipping callback and lays the holder out. The building steps accept null
 * from the step before and pass null on, so a failed holder leads to null groups and null rows.
 * The text lookup and the casting effect do not depend on the lists: the effect loads an entity
 * graph and adds it to the current level.
 */
#include "game_panel_list.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_level.h"
#include "ulmex_kyr_level_entity_dynamic.h"
#include "ulmex_kyr_world.h"

#include "core_animation_system.h"

#include "ulmex_scene.h"
#include "ulmex_system.h"

#include "core_ggui_button.h"
#include "core_ggui_controlholder.h"
#include "core_ggui_renderer.h"
#include "core_ggui_scrollbar.h"
#include "core_ggui_window.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_system_language.h"

namespace
{
const wchar_t* const kBox = L"gamedata\\kyr\\guielements\\2x2_box.guielement";
const wchar_t* const kToggle = L"gamedata\\kyr\\guielements\\checkbox\\checkbox_options.guielement";
// The order matters: entry i is the look of the scroll bar's child control i.
const wchar_t* const kBarParts[3] = {L"gamedata\\kyr\\guielements\\scroll_bar_up.guielement",
                                     L"gamedata\\kyr\\guielements\\scroll_bar_mid.guielement",
                                     L"gamedata\\kyr\\guielements\\scroll_bar_down.guielement"};
} // namespace

// Each failing step ends in the empty string, so the result is never null and can go straight into
// text calls. A found text is returned as the string's own buffer, which the caller must not free.
const wchar_t* PanelList_Text(CG_Renderer* lpRenderer, const wchar_t* lpKey)
{
    CSys_Language* lpLanguage = lpRenderer ? lpRenderer->GetLanguage() : nullptr;
    CSys_String* s = lpLanguage ? lpLanguage->GetText(lpKey) : nullptr;
    const wchar_t* t = s ? s->Get() : nullptr;
    return t && t[0] != L'~' ? t : L"";
}

CG_ControlHolder* PanelList_CreateHolder(CG_Renderer* lpRenderer, CG_Window* lpHost)
{
    if (!lpHost || !lpRenderer)
        return nullptr;
    CG_ControlHolder* h = lpHost->AddControlHolder(0);
    if (!h)
        return nullptr;
    // A host of 300 by 400 gives a holder of 300 by 392.
    h->SetPosition(0.0f, 0.0f, lpHost->GetWidth(), lpHost->GetHeight() - 8.0f);
    h->Show();
    lpRenderer->SetLayout(h, kBox);
    h->SetPanelTitleHeight(28.0f);
    h->SetPanelButtonHeight(56.0f);
    h->SetPanelButtonLeftOffset(5.0f);
    h->SetPanelButtonRightOffset(8.0f);
    // The type is checked before the bar's looks are set, and each of its three parts may be
    // missing.
    CG_Window* lpBar = h->GetScrollbar(0);
    if (lpBar && lpBar->GetType() == GuiType_Scrollbar)
    {
        lpRenderer->SetLayout(lpBar, L"gamedata\\kyr\\guielements\\scroll_bar.guielement");
        for (unsigned long i = 0; i < 3; ++i)
            if (lpBar->GetControl(i))
                lpRenderer->SetLayout(lpBar->GetControl(i), kBarParts[i]);
    }
    return h;
}

CG_Window* PanelList_AddGroup(CG_Renderer* lpRenderer, CG_ControlHolder* lpHolder, const wchar_t* lpTitle,
                              CG_Window** lpToggle)
{
    // Both start as null, so a missing holder yields a null group and also clears the caller's
    // toggle pointer instead of leaving an old value in it.
    CG_Window* lpGroup = nullptr;
    CG_Window* lpTitleBox = nullptr;
    if (lpHolder)
        lpHolder->CreatePanel(lpTitle, SG_RenderData(), SG_RenderData(), &lpGroup, &lpTitleBox);
    if (lpRenderer && lpGroup)
        lpRenderer->SetLayout(lpGroup, kBox);
    if (lpRenderer && lpTitleBox)
        lpRenderer->SetLayout(lpTitleBox, kToggle);
    if (lpToggle)
        *lpToggle = lpTitleBox;
    return lpGroup;
}

CG_Button* PanelList_AddRow(CG_ControlHolder* lpHolder, CG_Window* lpGroup, const wchar_t* lpCaption,
                            unsigned long dwID, CG_Window* lpHost)
{
    CG_Button* lpButton = nullptr;
    if (lpHolder && lpGroup)
        lpHolder->AddPanelButton(lpGroup, lpCaption, &lpButton, dwID, lpHost);
    return lpButton;
}

void PanelList_SetOpen(CG_Window* lpToggle, int bOpen)
{
    // The type test must come first, because the cast below is unchecked.
    if (!lpToggle || lpToggle->GetType() != GuiType_CheckBox)
        return;
    static_cast<CG_CheckBox*>(lpToggle)->SetPressed(bOpen ? 1 : 0);
    // Sent by hand, since the state is set from code here and the holder has to be told of the
    // change.
    lpToggle->SendMessageToParent(Message_DataChanged, 0, nullptr);
}

// Call it after the groups and rows have been added, because the layout covers what the holder
// contains at that moment. The scene is kept as a raw pointer for the callback, so it must live as
// long as the holder is drawn.
void PanelList_Finish(CG_ControlHolder* lpHolder, CEngine_Scene* lpScene)
{
    if (!lpHolder)
        return;
    lpHolder->SetRenderCallback(&PanelList_ClipRender, lpScene);
    lpHolder->Resize();
}

Result PanelList_ClipRender(CG_Window* lpWindow, unsigned long dwFlags, unsigned long dwPhase, void* lpNull,
                            void* lpData)
{
    // The cast is unchecked, so the callback data must be the CEngine_Scene pointer that
    // PanelList_Finish installs.
    CEngine_Scene* lpScene = static_cast<CEngine_Scene*>(lpData);
    if (!lpScene || !lpWindow)
        return Res_Ok;
    CGraphics_SpriteRenderer* lpSR = lpScene->GetGraphics() ? lpScene->GetGraphics()->GetSpriteRenderer() : nullptr;
    // Phase 0 opens the clip before the ordinary drawing and a nonzero phase closes it after that
    // drawing, so both calls draw inside the rectangle. Without a sprite renderer the control is
    // drawn unclipped.
    if (lpSR && dwPhase == 0)
        lpSR->BeginClipRect(TRectangle<float>(lpWindow->GetScreenX(), lpWindow->GetScreenY(), lpWindow->GetWidth(),
                                              lpWindow->GetHeight()));
    // The ordinary callback gets the GUI renderer as its data, not the scene this callback
    // received.
    RenderGuiControlCallback(lpWindow, dwFlags, dwPhase, lpNull, lpScene->GetGuiRenderer());
    if (lpSR && dwPhase != 0)
        lpSR->EndClipRect();
    return Res_Ok;
}

CKyr_DynamicEntity* PanelList_AddCasting(CKyrClient_Client* c, CKyr_DynamicEntity* lpAt, const wchar_t* lpEntity,
                                         const wchar_t* lpAnimation, int bTimed)
{
    if (!c || !lpAt || !lpAt->GetVS() || !c->GetWorld()->GetLevel())
        return nullptr;
    CKyr_Level* l = c->GetWorld()->GetLevel();
    TGraph<CSys_DataNode> kGraph;
    if (kGraph.LoadFromFile(lpEntity, nullptr) != Res_Ok)
        return nullptr;
    // The animation is optional: if it does not load, the entity is added with a null animation.
    CEngine_AnimationSetRef hAnimation;
    if (CEngine_Animation_System* lpAnimations = l->GetAnimationSystem())
        lpAnimations->CreateResource(hAnimation, lpAnimation, 0, 3);
    // A copy of the place, so the effect does not follow lpAt when that entity moves later.
    CMath_VectorSpace vs = *lpAt->GetVS();
    CKyr_DynamicEntity* e = l->AddDynamicEntity(kGraph, l->GetUniqueDynamicEntityID(), vs, bTimed,
                                                hAnimation.IsValid() ? &hAnimation : nullptr);
    // Released before the entity is tested, so both the failing and the successful path let go of
    // it.
    hAnimation.Destroy();
    if (!e)
        return nullptr;
    e->SetSpeedEx(CMath_Vector3(0.0f, 0.0f, 0.0f));
    e->SetCreationDelay(0.0f);
    // Added to the flags the entity already has, which stay set.
    e->SetFlags(e->GetFlags() | CKyr_Entity::Flag_DestroyOnAnimEnd);
    e->SetUpdatedEveryFrame(1);
    return e;
}
