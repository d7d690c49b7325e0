// The overlays of the 2D pass: the rotating aura under every creature, the
// names of nearby creatures coloured by their level against the player's,
// and the letterbox bars of a cutscene.
#include "game_kyr_client_gameclient.h"
#include "game_kyr_client_picture.h"
#include "game_kyr_client_render.h"

#include "ulmex_kyr_level_entity_dynamic.h"

#include "core_graphics_camera.h"
#include "core_graphics_font.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_system_timer.h"

#include <cmath>
#include <cwchar>

namespace
{
// Three render callbacks that share the sprite renderer and return Res_Ok when they have nothing
// to draw with. The aura and the names walk the level's dynamic entities and send world points
// through the camera matrix; aura corners go on as depth quads, while name anchors become screen
// pixels through HomoToScreen. The cutscene callback works in view pixels alone and draws the
// world's messages after its bars.
typedef CGraphics_SpriteRenderer SR;

// The square of 20 units, compared with a squared distance so that no root is needed.
const float kLabelRangeSquared = 400.0f;
const unsigned long kNameLength = 2048;

int IsFinite(const CMath_Vector3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// 1 when the entity gets no label.
int SkipsLabel(CKyr_DynamicEntity* e, CGraphics_Camera* lpCamera)
{
    if (!e || (e->dwFlags & CKyr_Entity::Flag_LocalPlayer) || e->GetAIGroup() == 1 || !e->GetCreatureData() ||
        e->GetCreatureData()->GetHealth() == 0 || !e->GetVS())
        return 1;
    const CMath_Vector3 p = e->GetVS()->kPosition;
    const CMath_Vector3 d = p - lpCamera->GetPosition();
    // The finite test is needed because comparisons with NaN are false, so a NaN position would
    // pass both other tests. With the camera at the origin facing +z, a creature at z 15 gives 225
    // and is labelled, one at z 21 gives 441 and is skipped, and one at z -5 has a negative dot
    // product, being behind the camera.
    return !IsFinite(p) || DotProduct(d, d) > kLabelRangeSquared || DotProduct(lpCamera->GetFront(), d) < 0.0f;
}
} // namespace

Result CKyrClient_Client::_RenderGraphics_SelectionAura(DWORD dwPass, DWORD, void*)
{
    CGraphics_System* lpGraphics = GetGraphics();
    SR* lpSR = lpGraphics ? lpGraphics->GetSpriteRenderer() : nullptr;
    CKyr_Level* lpLevel = kWorld.GetLevel();
    if (dwPass != 2 || !lpSR || !lpLevel->GetDynamicEntityByID(qwControlledEntityID) ||
        !KyrClient_UseTexture(lpSR, hAuraTexture))
        return Res_Ok;
    lpSR->SetRenderState(SR::RDS_ZWrite, 1);
    lpSR->SetRenderState(SR::RDS_ZEnable, 1);
    lpSR->SetRenderState(SR::RDS_AlphaBlend, 1);
    lpSR->SetRenderState(SR::RDS_AlphaTest, 1);
    lpSR->SetRenderState(SR::RDS_AlphaRef, 0);
    // Taken once before the loop, so all auras of a call share the same angle.
    const float fAngle = KyrClient_AuraAngle(Sys_GetTimerMilliseconds());
    const CMath_Matrix4x4& kMatrix = kWorld.GetCamera()->GetCameraMatrix();
    const CMath_Vector3 kUVs[4] = {CMath_Vector3(0, 0, 0), CMath_Vector3(1, 0, 0), CMath_Vector3(1, 1, 0),
                                   CMath_Vector3(0, 1, 0)};
    for (unsigned long i = 0; i < lpLevel->GetNumDynamicEntities(); ++i)
    {
        CKyr_DynamicEntity* e = lpLevel->GetDynamicEntityByIndex(i);
        if (!e || !e->GetVS() || !IsFinite(e->GetVS()->kPosition))
            continue;
        CMath_Vector3 kCorners[4];
        // The quad is centred 0.25 above the entity's position; with the depth test on, a quad
        // level with the ground would flicker against it.
        KyrClient_AuraCorners(e->GetVS()->kPosition + CMath_Vector3(0.0f, 0.25f, 0.0f), fAngle, kCorners);
        for (CMath_Vector3& c : kCorners)
            c = PushInMatrix(c, kMatrix);
        lpSR->AddDepthQuad(kCorners, kUVs, 1.0f, CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
    }
    return Res_Ok;
}

Result CKyrClient_Client::_RenderGraphics_CreatureBars(DWORD, DWORD, void*)
{
    CGraphics_System* lpGraphics = GetGraphics();
    SR* lpSR = lpGraphics ? lpGraphics->GetSpriteRenderer() : nullptr;
    CKyr_Level* lpLevel = kWorld.GetLevel();
    CKyr_DynamicEntity* lpPlayer = lpLevel->GetDynamicEntityByID(qwControlledEntityID);
    if (!lpSR || !lpPlayer || !lpPlayer->GetCreatureData())
        return Res_Ok;
    KyrClient_UseTexture(lpSR, hGuiTexture);
    CGraphics_Font* lpFont = hFonts[2];
    if (!lpFont || lpFont->Begin() != Res_Ok)
        return Res_Ok;
    // The kerning is changed on the shared font object, so the old value is kept and put back
    // before End. The early returns all lie before this point.
    const int iKerning = lpFont->GetKerning();
    lpFont->SetKerning(-1);
    SFontData kData;
    kData.dwFlags = FDF_CenterX;
    CGraphics_Camera* lpCamera = kWorld.GetCamera();
    const int iPlayerLevel = lpPlayer->GetCreatureData()->iLevel;
    wchar_t szName[kNameLength];
    for (unsigned long i = 0; i < lpLevel->GetNumDynamicEntities(); ++i)
    {
        CKyr_DynamicEntity* e = lpLevel->GetDynamicEntityByIndex(i);
        if (SkipsLabel(e, lpCamera))
            continue;
        // The anchor is 2.5 units above the entity's position; the text then goes 20 pixels above
        // the projected point.
        const CMath_Vector3 h =
            PushInMatrix(e->GetVS()->kPosition + CMath_Vector3(0.0f, 2.5f, 0.0f), lpCamera->GetCameraMatrix());
        D3DXVECTOR3 s;
        lpGraphics->HomoToScreen(s, h.x, h.y, h.z);
        // Whole pixels keep the glyphs from being smeared between neighbouring pixels as the
        // camera moves.
        const float x = std::floor(s.x), y = std::floor(s.y);
        _snwprintf(szName, kNameLength - 1, L"%s", e->GetNameEx().Get());
        // _snwprintf leaves out the terminator when a name fills the buffer, so the last element
        // is set by hand.
        szName[kNameLength - 1] = 0;
        // The black copy, one pixel right and down, must come first so that the coloured name
        // covers it and it reads as a shadow.
        kData.Color = CMath_Color(0.0f, 0.0f, 0.0f, 1.0f);
        lpFont->Render(x + 1.0f, y - 20.0f + 1.0f, &kData, szName);
        // Positive when the creature is the stronger one: level 12 against a player of level 10
        // gives 2.
        kData.Color = KyrClient_LabelColor(e->GetCreatureData()->iLevel - iPlayerLevel);
        lpFont->Render(x, y - 20.0f, &kData, szName);
    }
    lpFont->SetKerning(iKerning);
    lpFont->End();
    return Res_Ok;
}

Result CKyrClient_Client::_RenderGraphics_Cutscene(DWORD dwPass, DWORD, void*)
{
    CGraphics_System* lpGraphics = GetGraphics();
    SR* lpSR = lpGraphics ? lpGraphics->GetSpriteRenderer() : nullptr;
    if (dwPass != 2 || !lpSR)
        return Res_Ok;
    const float f = KyrClient_LetterboxFraction(fCutsceneTime);
    // The fraction drives both height and opacity: 0.5 gives bars of 75 pixels at alpha 0.375, and
    // 1 gives 150 pixels at 0.75.
    const float b = std::floor(f * 150.0f);
    const float w = lpGraphics->GetViewWidth(), h = lpGraphics->GetViewHeight();
    if (KyrClient_UseTexture(lpSR, hWhiteTexture))
    {
        const CMath_Color kBlack(0.0f, 0.0f, 0.0f, 1.0f);
        lpSR->AddTexturedAlphaQuad(0.0f, 0.0f, w, b, 0.0f, 0.0f, 0.0f, 0.0f, f * 0.75f, kBlack);
        lpSR->AddTexturedAlphaQuad(0.0f, h - b, w, b, 0.0f, 0.0f, 0.0f, 0.0f, f * 0.75f, kBlack);
    }
    if (KyrClient_UseTexture(lpSR, hGuiTexture))
    {
        // Each border bitmap is 170 pixels high and starts at the bar's inner edge, so it reaches
        // past the view: with b at 150, the lower one runs 20 pixels below the bottom and the
        // upper one starts at -20.
        lpSR->RenderBitmap2x2(hGuiTexture, 0.0f, h - b, w, 170.0f, 87.0f, 2024.0f, 1.0f, 27.0f, 27.0f, 12.0f, 12.0f);
        lpSR->RenderBitmap2x2(hGuiTexture, 0.0f, b - 170.0f, w, 170.0f, 87.0f, 2024.0f, 1.0f, 27.0f, 27.0f, 12.0f,
                              12.0f);
    }
    // Messages are drawn even when neither texture could be set.
    kWorld.RenderMessages(&kSceneRenderData);
    kWorld.RenderSimpleMessages(&kSceneRenderData);
    return Res_Ok;
}
