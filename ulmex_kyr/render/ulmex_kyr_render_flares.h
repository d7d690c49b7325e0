// The lens flares visible this frame: the level's scene preprocessing
// empties the list and adds one entry per flare component, and the world
// draws them last, in three sprite passes (glows, streaks, flares) through
// the graphics system's sprite renderer. The flares are not owned; an entry
// with a null flare keeps its slot and draws in no pass. The world holds
// the one renderer of a level: it is not copyable (copies would share one
// list).
#pragma once

#include "ulmex_kyr_api.h"

#include "core_effects_system.h"
#include "core_graphics_system_object.h"
#include "core_math_vector.h"
#include "core_templates.h"

class CGraphics_Camera;
class CGraphics_Texture;

class ULMEX_KYR_API CKyr_FlareRenderer : public CGraphics_System_Object
{
public:
    struct SFlareData
    {
        SFlareData() : lpFlare(nullptr), fOpacity(0.0f), dVisibility(0) {}
        CMath_Vector3 kPosition;
        CEffects_System::CEffects_Flare* lpFlare; // not owned; null is skipped
        float fOpacity;                           // passed to the flare's draws
        int dVisibility;                          // stored only
    };

    CKyr_FlareRenderer();
    ~CKyr_FlareRenderer() override;
    CKyr_FlareRenderer(const CKyr_FlareRenderer&) = delete;
    CKyr_FlareRenderer& operator=(const CKyr_FlareRenderer&) = delete;

    // Empties the list and keeps the system; Res_Ok.
    Result Create(CGraphics_System* lpSystem);
    Result Destroy() { return kFlares.DeleteAll(); }
    Result Clear();
    Result Invalidate() { return Res_Ok; }
    Result Restore() { return Res_Ok; }

    // One entry; Res_Ok also when the list cannot grow (the flare is lost).
    Result AddFlare(const CMath_Vector3& kPosition, CEffects_System::CEffects_Flare* lpFlare, float fOpacity,
                    int dVisibility);
    Result AddFlare(const CMath_Vector3& kPosition, CEffects_System::CEffects_Flare* lpFlare, float fOpacity)
    {
        return AddFlare(kPosition, lpFlare, fOpacity, 1);
    }

    // Res_Error without a system, its sprite renderer or a flare texture;
    // Res_Ok at once for an empty list. Sets the sprite states (filters 10,
    // alpha blend 1, alpha test 0, blend mode 2 additive, z write 0), then
    // the glow pass with the glow texture, the streak pass and the flare
    // pass, each over every entry with a flare.
    Result Render(CGraphics_Camera* lpCamera, CGraphics_Texture* lpFlareTexture, CGraphics_Texture* lpStreakTexture,
                  CGraphics_Texture* lpGlowTexture);

    unsigned long GetNumFlares() const { return kFlares.GetNumItems(); }
    const SFlareData* GetFlare(unsigned long dwIndex) const { return kFlares.Get(dwIndex); }

private:
    typedef Result (CEffects_System::CEffects_Flare::*PassFunction)(CGraphics_SpriteRenderer*, CGraphics_Camera*,
                                                                    const CMath_Vector3&, float);
    void RenderPass(CGraphics_SpriteRenderer* lpSR, CGraphics_Camera* lpCamera, CGraphics_Texture* lpTexture,
                    PassFunction lpPass);

    TArray<SFlareData> kFlares;
};
