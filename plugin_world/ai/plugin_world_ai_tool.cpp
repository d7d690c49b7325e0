// The AI tool in the 3D view, while "AI System" is in front. Every mouse
// message finds the point under the mouse through the shell's pick (a hit
// is a distance above 0). By the AI editor's mode:
// - presses select nodes, emitters and path points, link or unlink nodes,
//   delete the node nearest the mouse point ("Delete Node") or put a test
//   creature with a controller and AI group 1 on the hit ("Add Agent");
// - a click (released within 250 ms) adds a node 0.1 above the hit, an
//   emitter ("-.creature" picks the creature by the sector's zone) or a path
//   point;
// - a drag with the left button moves the node, emitter or path point to
//   the hit, or turns the emitter by the horizontal movement x 0.01 rad.
// Backspace deletes by mode, and a key of the key table runs its action.
// Mouse messages answer 0, so the shell's camera handling still sees them;
// nothing runs before the world is ready.
#include <windows.h>

#include <cmath>

#include "core_graphics_camera.h"
#include "core_system_loglevels.h"
#include "core_system_timer.h"
#include "plugin_world.h" // the tool is a member of the shell's system object
#include "plugin_world_ai_editor.h"
#include "ulmex_kyr_level.h"

namespace
{
typedef CKyr_AISystemEditor E;

const unsigned long ClickMilliseconds = 250;
const unsigned long Action_DeleteNode = 23;
const unsigned long Action_DeleteEmitter = 24;
const unsigned long Action_DeletePath = 25;
const unsigned long MaxAgentTries = 100;
const float ZoneSectorSize = 48.0f; // the zone lookup's sector, whatever the map's
const wchar_t* const ZoneMarker = L"gamedata\\kyr\\creatures\\-.creature";

// The last press in one of the adding modes (one value for the process).
unsigned long g_dwCreaturesPress = 0;

bool IsAddingMode(unsigned long m)
{
    return m == E::Mode_AddNode || m == E::Mode_AddCreatureEmitter || m == E::Mode_AddPath;
}
} // namespace

Result CPluginSystem::ExecuteAction_Creatures(unsigned long dwAction)
{
    E* e = GetWorld().GetAISystemEditor();
    switch (dwAction)
    {
        case Action_DeleteNode: e->DeleteSelectedNode(); return Res_Ok;
        case Action_DeleteEmitter: e->DeleteSelectedCreatureEmitter(); return Res_Ok;
        case Action_DeletePath: e->DeleteSelectedCreatureEmitterPath(); return Res_Ok;
        default: return Res_Error;
    }
}

Result CPluginSystem::MessageLoop_Creatures_Plugin(HWND hWnd, unsigned int uMessage, unsigned long long wParam,
                                                   long long lParam)
{
    CWorldData& w = GetWorld();
    if (!bInitialized || !w.IsInitialized())
        return Res_Error;
    E* e = w.GetAISystemEditor();
    if (uMessage == WM_KEYDOWN)
    {
        if (wParam > 0xFF)
            return Res_Error;
        const unsigned long m = e->GetAIEditMode();
        if (wParam == VK_BACK)
        {
            if (m <= E::Mode_DeleteNode)
                ExecuteAction_Creatures(Action_DeleteNode);
            else if (m >= E::Mode_AddCreatureEmitter && m <= E::Mode_SelectCreatureEmitter)
                ExecuteAction_Creatures(Action_DeleteEmitter);
            else if (m >= E::Mode_AddPath)
                ExecuteAction_Creatures(Action_DeletePath);
        }
        const unsigned long dwAction = KeyTable.GetKeyAlias(0, 0, static_cast<unsigned long>(wParam));
        return dwAction == 0xFFFFFFFF ? Res_Error : ExecuteAction_Creatures(dwAction);
    }
    if (uMessage != WM_MOUSEMOVE && uMessage != WM_LBUTTONDOWN && uMessage != WM_LBUTTONUP)
        return Res_Error;
    // The tracker follows the message's own point.
    const float x = static_cast<float>(static_cast<short>(lParam & 0xFFFF));
    const float y = static_cast<float>(static_cast<short>((lParam >> 16) & 0xFFFF));
    MouseTracker.SetMousePos(x, y);
    CMath_Vector3 p(0.0f, 0.0f, 0.0f);
    const int bHit = MousePointOnLevel(&p) == Res_Ok ? 1 : 0;
    if (uMessage == WM_LBUTTONDOWN)
        return CreaturesPress(hWnd, bHit, p);
    if (uMessage == WM_LBUTTONUP)
        return CreaturesRelease(bHit, p);
    TakeViewFocus(hWnd);
    if (bHit)
        e->SetLastMouseOverPosition(p);
    if (!MouseTracker.IsLMBDown())
        return Res_Error;
    switch (e->GetAIEditMode())
    {
        case E::Mode_MoveNode:
            if (bHit)
                e->MoveNode(SceneRenderData, p);
            break;
        case E::Mode_MoveCreatureEmitter:
            if (bHit)
                e->MoveCreatureEmitter(SceneRenderData, p);
            break;
        case E::Mode_MovePath:
            if (bHit)
                e->MoveCreatureEmitterPath(SceneRenderData, p);
            break;
        case E::Mode_RotateCreatureEmitter:
            e->RotateCreatureEmitter(SceneRenderData, (fCreaturesMouseX - x) * 0.01f, (fCreaturesMouseY - y) * 0.01f);
            fCreaturesMouseX = x;
            fCreaturesMouseY = y;
            break;
        default: break;
    }
    return Res_Error;
}

Result CPluginSystem::CreaturesPress(HWND hWnd, int bHit, const CMath_Vector3& kPoint)
{
    E* e = GetWorld().GetAISystemEditor();
    TakeViewFocus(hWnd);
    MouseTracker.PressLMB();
    const unsigned long m = e->GetAIEditMode();
    if (IsAddingMode(m))
        g_dwCreaturesPress = Sys_GetTimerMilliseconds();
    switch (m)
    {
        case E::Mode_MoveNode:
            e->DeselectNode();
            e->SelectNode(SceneRenderData, MouseTracker);
            break;
        case E::Mode_DeleteNode:
            e->SelectClosestNode(e->GetLastMouseOverPosition(), e->GetEdgeSnapDistance());
            e->DeleteSelectedNode();
            e->DeselectNode();
            break;
        case E::Mode_AddEdge: e->AddEdge(SceneRenderData, MouseTracker); break;
        case E::Mode_RemoveEdge: e->RemoveEdge(SceneRenderData, MouseTracker); break;
        case E::Mode_AddAgent:
            if (bHit)
                AddAgent(kPoint);
            break;
        case E::Mode_MoveCreatureEmitter:
        case E::Mode_RotateCreatureEmitter:
        case E::Mode_SelectCreatureEmitter:
            fCreaturesMouseX = MouseTracker.GetMouseX();
            fCreaturesMouseY = MouseTracker.GetMouseY();
            e->DeselectCreatureEmitter();
            e->SelectCreatureEmitter(SceneRenderData, MouseTracker);
            break;
        case E::Mode_MovePath:
        case E::Mode_SelectPath:
            fCreaturesMouseX = MouseTracker.GetMouseX();
            fCreaturesMouseY = MouseTracker.GetMouseY();
            e->DeselectCreatureEmitterPath();
            e->SelectCreatureEmitterPath(SceneRenderData, MouseTracker);
            break;
        default: break;
    }
    UpdateCreatureEmitterNameEdit();
    UpdateCreatureEmitterParameters();
    return Res_Error;
}

Result CPluginSystem::CreaturesRelease(int bHit, const CMath_Vector3& kPoint)
{
    E* e = GetWorld().GetAISystemEditor();
    MouseTracker.ReleaseLMB();
    const unsigned long m = e->GetAIEditMode();
    if (!IsAddingMode(m) || !bHit || Sys_GetTimerMilliseconds() - g_dwCreaturesPress >= ClickMilliseconds)
        return Res_Error;
    if (m == E::Mode_AddNode)
        e->AddNode(kPoint + CMath_Vector3(0.0f, 0.1f, 0.0f));
    else if (m == E::Mode_AddPath)
        e->AddCreatureEmitterPath(kPoint, strCreatureFile.Get(), 0);
    else if (wcscmp(strCreatureFile.Get(), ZoneMarker) == 0)
        AddZoneCreatureEmitter(kPoint);
    else
        e->AddCreatureEmitter(kPoint, strCreatureFile.Get(), 0);
    return Res_Error;
}

// The creature of the zone under the point, turned at random; nothing for a
// zone without a list or a point west or north of the map.
Result CPluginSystem::AddZoneCreatureEmitter(const CMath_Vector3& kPoint)
{
    if (!(kPoint.x >= 0.0f && kPoint.z >= 0.0f))
        return Res_Error;
    const unsigned long c = static_cast<unsigned long>(std::floor(kPoint.x / ZoneSectorSize));
    const unsigned long r = static_cast<unsigned long>(std::floor(kPoint.z / ZoneSectorSize));
    const unsigned long dwZone = GetWorld().GetEnvironmentEditor()->GetSectorZone(c, r);
    wchar_t szFile[2048];
    if (GetZoneCreatureFile(dwZone, szFile) != Res_Ok)
        return Res_Error;
    return GetWorld().GetAISystemEditor()->AddCreatureEmitter(kPoint, szFile, 1);
}

// A test creature 0.6 above the point. Its id is drawn again while the
// level already holds it (an older agent would be found in its place); the
// AI data comes before the group, which needs it.
Result CPluginSystem::AddAgent(const CMath_Vector3& kPoint)
{
    CKyr_Level* lpLevel = GetWorld().GetLevel();
    unsigned long long qwID = 0;
    unsigned long n = 0;
    for (; n < MaxAgentTries; ++n)
    {
        qwID = static_cast<unsigned long long>(static_cast<unsigned int>(fRandom ? fRandom() : 0));
        if (!lpLevel->GetDynamicEntityByID(qwID))
            break;
    }
    if (n == MaxAgentTries)
    {
        if (Log)
            Log->Write(Log_Warning, L"no free id for an agent after %u tries", static_cast<unsigned int>(n));
        return Res_Error;
    }
    CMath_VectorSpace vs;
    vs.Reset();
    vs.kPosition = kPoint + CMath_Vector3(0.0f, 0.6f, 0.0f);
    lpLevel->AddDynamicEntityFromDataBase(strCreatureFile.Get(), qwID, vs);
    CKyr_DynamicEntity* lpAgent = lpLevel->GetDynamicEntityByID(qwID);
    if (!lpAgent)
        return Res_Error;
    lpAgent->CreatePhysicsController(lpLevel, 0.5f, 1.0f);
    lpLevel->CreateDynamicEntityAIData(lpAgent);
    lpAgent->SetAIGroup(1);
    return Res_Ok;
}
