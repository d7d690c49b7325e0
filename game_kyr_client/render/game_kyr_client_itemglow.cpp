// The glow over item icons (a pulse for identified items, sparkles for
// unidentified ones, the cell chosen by what the item is) and the forced
// underwater look of the post-processing setup.
#include "game_kyr_client_gameclient.h"
#include "game_kyr_client_render.h"

#include "ulmex_kyr_database_iteminstance.h"
#include "ulmex_kyr_level_entity_dynamic.h"
#include "ulmex_kyr_level_nodes.h"
#include "ulmex_kyr_rules.h"

#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_system_timer.h"

#include <cmath>

namespace
{
typedef CGraphics_SpriteRenderer SR;

const float kSparkleOffsets[7][2] = {{0.2f, 0.7f}, {0.3f, 0.4f}, {0.5f, 0.5f}, {0.6f, 0.3f},
                                     {0.7f, 0.8f}, {0.9f, 0.6f}, {0.4f, 0.1f}};

SR* Sprites(CGraphics_System* lpGraphics) { return lpGraphics ? lpGraphics->GetSpriteRenderer() : nullptr; }

// A quad of atlas cell c (64 x 64 texels, 32 a row), its colour the grey of
// the alpha: the glow is added, so the grey alone sets its strength.
void AddCell(SR* lpSR, unsigned long c, float tw, float th, float x, float y, float s, float a)
{
    const float u = static_cast<float>(c % 32) * 64.0f / tw, v = static_cast<float>(c / 32) * 64.0f / th;
    lpSR->AddTexturedAlphaQuad(x, y, s, s, u, v, 64.0f / tw, 64.0f / th, 1.0f, CMath_Color(a, a, a, 1.0f));
}
} // namespace

Result CKyrClient_Client::BeginItemGlowRender(float& fTime, float& fAlpha)
{
    if (SR* lpSR = Sprites(GetGraphics()))
    {
        CGraphics_Texture* lpAtlas = hParticleAtlas;
        lpSR->SetTexture(lpAtlas ? lpAtlas->GetTexture() : nullptr, 0);
        lpSR->SetRenderState(SR::RDS_BlendMode, 2);
    }
    fTime = static_cast<float>(Sys_GetTimerMilliseconds() % 5000) * 0.0002f;
    fAlpha = 0.75f;
    return Res_Ok;
}

Result CKyrClient_Client::EndItemGlowRender()
{
    if (SR* lpSR = Sprites(GetGraphics()))
        lpSR->SetRenderState(SR::RDS_BlendMode, 1);
    return Res_Ok;
}

Result CKyrClient_Client::ItemGlowRender(float x, float y, float w, float h, float fTime, float fAlpha,
                                         CDataBase_ItemInstance* lpItem, int iSeed)
{
    CDataBase_ItemTemplate_RacialMaterial* lpRacial = nullptr;
    CDataBase_ItemTemplate_Special* lpSpecial = nullptr;
    CDataBase_ItemTemplate_Set* lpSet = nullptr;
    if (!lpItem || kWorld.GetRules()->GetItemData(*lpItem, nullptr, nullptr, &lpRacial, &lpSpecial, &lpSet) != Res_Ok)
        return Res_Ok;
    const unsigned long c = KyrClient_ItemGlowCell(lpItem->dwFlags, lpRacial != nullptr, lpSpecial != nullptr,
                                                   lpSet != nullptr, lpItem->dwMaxCharge, lpItem->dwRelicIndex);
    if (c == KyrClient_NoCell)
        return Res_Error;
    // Without the atlas (or its size) the cells cannot be cut: nothing is
    // drawn rather than plain squares over the icon.
    CGraphics_Texture* lpAtlas = hParticleAtlas;
    SR* lpSR = Sprites(GetGraphics());
    if (!lpSR || !lpAtlas || !lpAtlas->GetTexture() || lpAtlas->GetWidth() == 0 || lpAtlas->GetHeight() == 0)
        return Res_Ok;
    const float tw = static_cast<float>(lpAtlas->GetWidth()), th = static_cast<float>(lpAtlas->GetHeight());
    if (!(lpItem->dwFlags & CDataBase_ItemInstance::Flag_NotIdentified))
    {
        const float s = KyrClient_GlowPulse(iSeed, fTime);
        AddCell(lpSR, c, tw, th, x - s, y - s, 2.0f * s + 50.0f, fAlpha);
        return Res_Ok;
    }
    for (int i = 0; i < 7; ++i)
    {
        const float s = KyrClient_SparkleSize(iSeed, i, fTime);
        const float cx = std::floor(x + w * kSparkleOffsets[i][0]), cy = std::floor(y + h * kSparkleOffsets[i][1]);
        AddCell(lpSR, (i % 2) ? 68 : 67, tw, th, cx - s, cy - s, 2.0f * s, fAlpha);
    }
    return Res_Ok;
}

Result CKyrClient_Client::_ModifySceneSetupForPostProcessing()
{
    CKyr_DynamicEntity* lpPlayer = kWorld.GetLevel()->GetDynamicEntityByID(qwControlledEntityID);
    if (!lpPlayer)
        return Res_Error;
    for (CKyr_DynamicEntity::EffectNode* e = lpPlayer->GetEffect(); e; e = e->lpNext)
    {
        if (static_cast<unsigned long>(e->kEffect.iIcon) != KyrClient_UnderwaterEffect)
            continue;
        const float kValues[3][2] = {{0, 1.0f}, {3, 1.0f}, {4, 3.0f}};
        for (const auto& v : kValues)
        {
            CMath_Vector4& p = kPostProcessParameters.k[static_cast<int>(v[0])];
            p.x = p.y = p.z = v[1];
        }
        kWorld.GetLightmapper()->SetColorMultiplier(CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
    }
    return Res_Ok;
}
