// The SFX nodes (palette "Functions/Game/SFX"): a burst of explosion sprites
// or a series of expanding shockwave rings around the local player. The
// k-th sprite or ring lives 0.2 k s longer than its duration, so it shows
// 0.2 k s after the node ran. Inputs are read only from Int and Float
// objects (anything else gives the default); the type is taken unsigned and
// held to the world's 10 explosion and 7 shockwave materials. Without a
// world or local player nothing is added; so for a count below 1.
#include "ulmex_kyr_scripting_nodes_access.h"
#include "ulmex_kyr_scripting_nodes_declaration.h"

#include "core_math_tables.h"

using namespace kyrnodes;

namespace
{
const float kMinimumSize = 0.01f;

// The local player's position; null without world or player.
bool PlayerPosition(CEngine_ScriptExecutionData& kData, CMath_Vector3& vOut)
{
    CKyr_Level* lpLevel = LevelOf(kData);
    CKyr_DynamicEntity* lpPlayer = lpLevel ? lpLevel->GetDynamicEntityForLocalPlayer() : nullptr;
    if (!lpPlayer)
        return false;
    const CMath_VectorSpace* lpVS = lpPlayer->GetVS();
    vOut = lpVS ? lpVS->kPosition : lpPlayer->vsPlacement.kPosition;
    return true;
}

unsigned long TypeOf(CEngine_ScriptExecutionData& kData, unsigned long dwLast)
{
    const unsigned long dwType = static_cast<unsigned long>(ExactInt(kData, 1, 0));
    return dwType > dwLast ? dwLast : dwType;
}

// lo at least 0.01; hi the maximum, or the maximum + 0.01 below lo.
void SizeRange(float fMin, float fMax, float& fLow, float& fHigh)
{
    fLow = fMin < kMinimumSize ? kMinimumSize : fMin;
    fHigh = fLow > fMax ? fMax + kMinimumSize : fMax;
}

int SFX_CreatePlayerExplosion(CEngine_ScriptExecutionData& kData)
{
    CMath_Vector3 vPlayer;
    if (!PlayerPosition(kData, vPlayer))
        return Out;
    CKyr_World* lpWorld = WorldOf(kData);
    const int iCount = ExactInt(kData, 0, 1);
    const unsigned long dwType = TypeOf(kData, CKyr_World::NumExplosionMaterials - 1);
    float fLow, fHigh;
    SizeRange(ExactFloat(kData, 2, 1.0f), ExactFloat(kData, 3, 1.0f), fLow, fHigh);
    SExplosion k;
    k.kMaterial = lpWorld->GetExplosionMaterial(dwType);
    k.fDuration = 1.0f;
    for (int i = 0; i < iCount; ++i)
    {
        k.kPosition = vPlayer + CMath_Vector3(0.0f, 1.0f, 0.0f) + Math_GetRandVector() * 2.0f;
        k.fLife = 1.0f + 0.2f * static_cast<float>(i);
        k.fSize = fLow + Math_GetRand() * (fHigh - fLow);
        lpWorld->AddExplosion(k);
    }
    return Out;
}

int SFX_CreatePlayerShockWave(CEngine_ScriptExecutionData& kData)
{
    CMath_Vector3 vPlayer;
    if (!PlayerPosition(kData, vPlayer))
        return Out;
    CKyr_World* lpWorld = WorldOf(kData);
    const int iCount = ExactInt(kData, 0, 1);
    const unsigned long dwType = TypeOf(kData, CKyr_World::NumShockwaveMaterials - 1);
    float fTime = ExactFloat(kData, 4, 0.5f);
    fTime = fTime < 0.1f ? 0.1f : fTime > 20.0f ? 20.0f : fTime;
    SShockwave k;
    SizeRange(ExactFloat(kData, 2, 1.0f), ExactFloat(kData, 3, 1.0f), k.fStartRadius, k.fEndRadius);
    k.kMaterial = lpWorld->GetShockwaveMaterial(dwType);
    k.kPosition = vPlayer + CMath_Vector3(0.0f, 0.3f, 0.0f);
    k.fDuration = fTime;
    for (int i = 0; i < iCount; ++i)
    {
        k.fLife = fTime + 0.2f * static_cast<float>(i);
        lpWorld->AddShockwave(k);
    }
    return Out;
}
} // namespace

Result RegisterScriptSystemObjects_SFXFunctions(CEngine_ScriptSystem& kSystem, CGui_ScriptEditor* lpEditor,
                                                int bRegister)
{
    CKyr_NodeDeclaration kExplosion(L"SFX_CreatePlayerExplosion", L"Functions/Game/SFX");
    kExplosion.FlowOut(L"Out").Input(L"Num Sprites", L"Int").Input(L"Type", L"Int");
    kExplosion.Input(L"Min Size", L"Float").Input(L"Max Size", L"Float");
    kExplosion.Register(kSystem, lpEditor, SFX_CreatePlayerExplosion, bRegister);
    CKyr_NodeDeclaration kShockwave(L"SFX_CreatePlayerShockWave", L"Functions/Game/SFX");
    kShockwave.FlowOut(L"Out").Input(L"Num Waves", L"Int").Input(L"Type", L"Int");
    kShockwave.Input(L"Min Radius", L"Float").Input(L"Max Radius", L"Float").Input(L"Time", L"Float");
    kShockwave.Register(kSystem, lpEditor, SFX_CreatePlayerShockWave, bRegister);
    return Res_Ok;
}
