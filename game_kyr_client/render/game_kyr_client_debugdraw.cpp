// The client's debug drawing: the overlay's lines (cooldown, death time,
// memory, health, mana, camera, the click-to-move path) and the AI and
// player paths as lines in the world.
#include "game_kyr_client_gameclient.h"
#include "game_kyr_client_render.h"

#include "ulmex_kyr_level_entity_dynamic.h"

#include "core_graphics_camera.h"
#include "core_graphics_font.h"
#include "core_graphics_linerenderer.h"
#include "core_graphics_system.h"
#include "core_system_memory.h"

#include <cstdarg>
#include <cwchar>

namespace
{
// Text and lines are both collected first and drawn afterwards. _BuildDebugOverlay fills a vector
// of positioned strings, which _RenderDebugOverlay prints with hFonts[0] between Begin and End.
// _RenderDebugPaths queues segments in lpLineRenderer and renders them once per colour. Both sides
// read the controlled entity, kPathHandle and kPathPoints, and the path pass also shortens
// kPathHandle.
const unsigned long kNoNode = 0xFFFFFFFF;

void Line(std::vector<KyrClient_OverlayLine>& k, float x, float y, const wchar_t* lpFormat, ...)
{
    wchar_t szText[512];
    va_list kArgs;
    va_start(kArgs, lpFormat);
    _vsnwprintf(szText, 511, lpFormat, kArgs);
    va_end(kArgs);
    // _vsnwprintf writes no terminator when the text fills the 511 characters it may use, so the
    // last element is set by hand; longer text is cut.
    szText[511] = 0;
    k.push_back({x, y, szText});
}

// The memory lines of the allocation tracker; the next line's y.
float MemoryLines(std::vector<KyrClient_OverlayLine>& k)
{
    // Without the tracker no rows are added, and the caller's next row takes the place of the
    // first memory row.
    if (!MM)
        return 200.0f;
    const wchar_t* const kNames[4] = {L"System: %u mb", L"Graphics: %u mb", L"Animations: %u mb", L"Entities: %u mb"};
    // The shift by 20 turns bytes into whole megabytes, rounding down: 3,000,000 shows as 2. The
    // four rows lie at y 200 to 260, the total at 300, and the caller goes on at 320.
    for (unsigned long i = 0; i < 4; ++i)
        Line(k, 140.0f, 200.0f + 20.0f * static_cast<float>(i), kNames[i], MM->GetAllocSize(i) >> 20);
    Line(k, 140.0f, 300.0f, L"Allocated: %u mb in %u allocations", MM->GetAllocatedMemory() >> 20,
         MM->GetNumAllocations());
    return 320.0f;
}
} // namespace

// Appends to k without clearing it. The result is 0 only when the controlled entity has no
// creature data; the rows added up to then stay in k, and _RenderDebugOverlay prints them whatever
// the result.
int CKyrClient_Client::_BuildDebugOverlay(std::vector<KyrClient_OverlayLine>& k)
{
    Line(k, 240.0f, 200.0f, L"fWeaponCooldown: %f sec", static_cast<double>(fAttackCooldown));
    Line(k, 240.0f, 220.0f, L"fDeathTime: %f s", static_cast<double>(fDeathTime));
    if (bShowHelpers != 1)
        return 1;
    float y = MemoryLines(k);
    if (CKyr_DynamicEntity* lpPlayer = kWorld.GetLevel()->GetDynamicEntityByID(qwControlledEntityID))
    {
        CDataBase_CreatureData* lpData = lpPlayer->GetCreatureData();
        if (!lpData)
            return 0;
        Line(k, 140.0f, y, L"Health: %d/%d", lpData->GetHealth(), lpData->iHealthMax);
        y += 20.0f;
        Line(k, 140.0f, y, L"Mana: %d/%d", lpData->GetMana(), lpData->GetManaMax());
        // The double step leaves a blank row: with the memory rows present, health is at 320, mana
        // at 340 and the position at 380.
        y += 40.0f;
        const CMath_Vector3& p = kWorld.GetCamera()->GetPosition();
        Line(k, 140.0f, y, L"Position: %.2f %.2f %.2f", static_cast<double>(p.x), static_cast<double>(p.y),
             static_cast<double>(p.z));
    }
    Line(k, 840.0f, 100.0f, L"num handles = %u/%u, pending = %d", kPathHandle.GetNumNodes(), kPathPoints.GetNumItems(),
         kPathHandle.IsPending());
    for (unsigned long i = 0; i < kPathPoints.GetNumItems(); ++i)
    {
        const CMath_Vector3& p = *kPathPoints[i];
        Line(k, 840.0f, 120.0f + 20.0f * static_cast<float>(i), L"%d: %.2f %.2f %.2f", static_cast<int>(i),
             static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z));
    }
    return 1;
}

Result CKyrClient_Client::_RenderDebugOverlay()
{
    CGraphics_Font* lpFont = hFonts[0];
    // A missing font or a failed Begin still reports Res_Ok, so the overlay just stays away. Begin
    // succeeds before any text is built, and each way on from here reaches End.
    if (!lpFont || lpFont->Begin() != Res_Ok)
        return Res_Ok;
    std::vector<KyrClient_OverlayLine> kLines;
    _BuildDebugOverlay(kLines);
    SFontData kData;
    kData.dwFlags = FDF_Left;
    kData.Color = CMath_Color(1.0f, 1.0f, 1.0f, 1.0f);
    for (const KyrClient_OverlayLine& l : kLines)
        lpFont->Render(l.x, l.y, &kData, l.kText.c_str());
    lpFont->End();
    return Res_Ok;
}

namespace
{
// Lines between consecutive path nodes, stopping at the first "no node".
void PathLines(CGraphics_LineRenderer* lpLines, CKyr_AISystem* lpAI, const KyrPathHandle& kPath)
{
    // Written as i + 1 < count because the count is unsigned: count - 1 would wrap round for an
    // empty path. Paths of no or one node give no line.
    for (unsigned long i = 0; i + 1 < kPath.GetNumNodes(); ++i)
    {
        const unsigned long a = *kPath.kNodes[i], b = *kPath.kNodes[i + 1];
        if (a == kNoNode || b == kNoNode)
            return;
        lpLines->AddLine(lpAI->GetVertexPosition(a), lpAI->GetVertexPosition(b));
    }
}
} // namespace

Result CKyrClient_Client::_RenderDebugPaths()
{
    CGraphics_Camera* lpCamera = kSceneRenderData.lpCamera;
    CKyr_Level* lpLevel = kWorld.GetLevel();
    CKyr_AISystem* lpAI = kWorld.GetAISystem();
    if (!lpCamera || !lpLineRenderer)
        return Res_Ok;
    for (unsigned long i = 0; i < lpLevel->GetNumDynamicEntities(); ++i)
    {
        CKyr_DynamicEntity* e = lpLevel->GetDynamicEntityByIndex(i);
        CKyr_DynamicEntity::AINode* lpEntityAI = e ? e->GetAI() : nullptr;
        // Entities without AI, without path nodes or without a VS are passed over; the last is
        // needed for the position where the first segment ends.
        if (!lpEntityAI || !lpEntityAI->kPath.GetNumNodes() || !e->GetVS())
            continue;
        const unsigned long n0 = *lpEntityAI->kPath.kNodes[0];
        if (n0 == kNoNode)
            continue;
        lpLineRenderer->AddLine(lpAI->GetVertexPosition(n0), e->GetVS()->kPosition);
        PathLines(lpLineRenderer, lpAI, lpEntityAI->kPath);
    }
    PathLines(lpLineRenderer, lpAI, kPathHandle);
    // The colour belongs to Render and not to AddLine, so the node paths have to be rendered in
    // orange before the kPathPoints segments are queued for the yellow call.
    lpLineRenderer->Render(lpCamera->GetCameraMatrix(), CMath_Color(1.0f, 0.5f, 0.0f, 1.0f));
    for (unsigned long i = 0; i + 1 < kPathPoints.GetNumItems(); ++i)
        lpLineRenderer->AddLine(*kPathPoints[i], *kPathPoints[i + 1]);
    lpLineRenderer->Render(lpCamera->GetCameraMatrix(), CMath_Color(1.0f, 1.0f, 0.0f, 1.0f));
    CKyr_DynamicEntity* lpPlayer = lpLevel->GetDynamicEntityByID(qwControlledEntityID);
    // Drawing also changes state here: once the player is less than 1 unit from the first node,
    // that node is removed, at most one per call. This comes after the lines are rendered, so the
    // removed node still shows in this call.
    if (kPathHandle.GetNumNodes() && lpPlayer && lpPlayer->GetVS() && *kPathHandle.kNodes[0] != kNoNode)
    {
        const CMath_Vector3 d = lpAI->GetVertexPosition(*kPathHandle.kNodes[0]) - lpPlayer->GetVS()->kPosition;
        if (Magnitude(d) < 1.0f)
            kPathHandle.RemoveFirstNode();
    }
    return Res_Ok;
}
