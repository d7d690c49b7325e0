// The "Entity Set Manager" tab: its page (the set's node workspace, "Load..."
// and "Save...") and its tool in the 3D view: a click places a random member
// of the set on the point under the mouse, turned at random about the
// vertical; a longer press with a drag turns the pending placement instead.
//
// Sections: the page; the 3D-view tool.
#include <cmath>

#include "core_file_system.h"
#include "core_graphics_camera.h"
#include "core_gui_nodeworkspace.h"
#include "core_gui_window.h"
#include "core_math_tables.h"
#include "core_system_datanode.h"
#include "core_system_log.h"
#include "core_system_loglevels.h"
#include "core_system_timer.h"
#include "core_templates_graph.h"
#include "plugin_world.h"
#include "plugin_world_leveleditor.h"
#include "plugin_world_terraineditor.h"
#include "ulmex_gui.h"

namespace
{
typedef CPluginSystem P;
typedef TGraph<CSys_DataNode> SetGraph;

// ---------------------------------------------------------------------------
// The page

const wchar_t* const SetTemplates = L"plugins\\plugin_world\\nwinitdata.nwscript";
const wchar_t* const SetExtension = L"entityset";
const wchar_t* const SetFolder = L"entities";
// The ids are given to the controls in InitWindow_Sets and compared again in MessageLoop_Sets.
// ButtonWidth plus two pixels on either side gives the 104 at which the workspace starts.
enum : unsigned long
{
    Id_Workspace = 1,
    Id_Load = 2,
    Id_Save = 3,
    ButtonWidth = 100,
    ButtonHeight = 24,
};

// Bridges the plain callback to the member function; lpData is the plugin system that
// InitWindow_Sets registers along with it.
Result SetsPageMessages(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam, void* lpData)
{
    return lpData ? static_cast<P*>(lpData)->MessageLoop_Sets(hWnd, uMessage, wParam, lParam) : Res_Error;
}

void PlaceControl(CGui_Window* lpPage, unsigned long dwID, int x, int y, int w, int h)
{
    if (CGui_Window* c = lpPage->GetControl(dwID))
        c->SetPosition(x, y, w, h);
}

// ---------------------------------------------------------------------------
// The 3D-view tool

// A press shorter than this is a click.
const unsigned long ClickMilliseconds = 250;

// The press: one record for the process, as the tool has one view.
struct SSetsPress
{
    unsigned long dwTime = 0;
    // The mouse position at the press, in view pixels. The turn is measured from here and not from
    // the previous move.
    float x = 0.0f, y = 0.0f;
    // The axes as they were at the press. Each move of a drag starts from this copy, so the angles
    // do not add up.
    CMath_VectorSpace kPlacement;
};
SSetsPress g_kPress;

// Each axis is read from kFrom just before the same axis is written to vs, so both may be the same
// object, as they are on release of the button. The position is left alone.
void TurnAxes(CMath_VectorSpace& vs, const CMath_VectorSpace& kFrom, float fAngle)
{
    const CMath_Matrix4x4 m = MatrixRotateY(fAngle);
    vs.kRight = PushInMatrix(kFrom.kRight, m);
    vs.kUp = PushInMatrix(kFrom.kUp, m);
    vs.kFront = PushInMatrix(kFrom.kFront, m);
}
} // namespace

// ---------------------------------------------------------------------------
// The page

Result CPluginSystem::InitWindow_Sets(CGui_Window* lpPage)
{
    if (!lpPage)
        return Res_Error;
    lpPage->SetMessageFunction(SetsPageMessages, this);
    lpSetsPage = lpPage;
    lpSetsWorkspace = lpPage->AddNodeWorkspace(Id_Workspace, 0x100FB01, 0);
    if (lpSetsWorkspace)
    {
        lpSetsWorkspace->SetTextColor(CMath_Color(0x000000ul));
        lpSetsWorkspace->SetBackColor(CMath_Color(0xCBCDD2ul));
        lpSetsWorkspace->SetLeftIcon(407);
        lpSetsWorkspace->SetRightIcon(408);
        lpSetsWorkspace->LoadInitDataFromFile(SetTemplates);
    }
    CEngine_Gui::AddButton(lpPage, Id_Load, L"Load...", 8, 2);
    CEngine_Gui::AddButton(lpPage, Id_Save, L"Save...", 9, 2);
    // Requested after the workspace and both buttons exist, so that the WM_SIZE branch finds them.
    lpPage->Resize();
    return Res_Ok;
}

Result CPluginSystem::MessageLoop_Sets(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long)
{
    CGui_Window* lpPage = CGui_Window::GetWindowFromHwnd(hWnd);
    if (!lpPage)
        return Res_Error;
    // A plain cast would drop the upper half: 0x100000002 would become 2 and pass for the
    // "Load..." button. Values that wide become 0xFFFFFFFF, which matches none of the ids.
    const unsigned long dwID = wParam > 0xFFFFFFFFull ? 0xFFFFFFFF : static_cast<unsigned long>(wParam);
    // Starts empty, and both file commands need a success code as well as a non-empty path before
    // they go on.
    wchar_t szPath[CFile_System::BufferSize] = L"";
    switch (uMessage)
    {
        case WM_SIZE:
            // On a page of 800 by 600 the workspace gets 694 by 596 at (104, 2), which leaves two
            // pixels free at the right and at the bottom.
            PlaceControl(lpPage, Id_Workspace, 104, 2, lpPage->GetWidth() - 106, lpPage->GetHeight() - 4);
            PlaceControl(lpPage, Id_Load, 2, 2, ButtonWidth, ButtonHeight);
            PlaceControl(lpPage, Id_Save, 2, 28, ButtonWidth, ButtonHeight);
            lpPage->Redraw();
            return Res_Ok;
        case GWM_Click:
            // The id is tested first, so a dialog opens just for its own button. Cancelling it
            // ends in Res_Ok with nothing loaded or saved.
            if (dwID == Id_Load &&
                CFile_System::GetLoadName(L"Open Entity Set", SetExtension, SetFolder, hWnd, szPath, 1) == Res_Ok &&
                szPath[0])
                LoadEntitySet(szPath);
            else if (dwID == Id_Save &&
                     CFile_System::GetSaveName(L"Entity Set File", SetExtension, SetFolder, hWnd, szPath) == Res_Ok &&
                     szPath[0])
                SaveEntitySet(szPath);
            return Res_Ok;
        case GWM_Changed:
            // Passes edits in the workspace on to the level editor at once, so a set can be placed
            // without saving it first.
            if (dwID == Id_Workspace)
                RebuildEntitySetFromPage();
            return Res_Ok;
        default: return Res_Error;
    }
}

Result CPluginSystem::LoadEntitySet(const wchar_t* lpPath)
{
    SetGraph kGraph;
    // A missing workspace, a null path and an unreadable file share one error message. The path is
    // tested before the file is opened, and the workspace keeps its contents in each case.
    if (!lpSetsWorkspace || !lpPath || kGraph.LoadFromFile(lpPath, nullptr) != Res_Ok)
    {
        if (Log)
            Log->Write(Log_Error, L"plugin_world: cannot read the entity set %s", lpPath ? lpPath : L"(none)");
        return Res_Error;
    }
    // A file can be read without an error and still yield no nodes here; the workspace then gets
    // to read the same path itself.
    if (kGraph.GetNumItems())
        lpSetsWorkspace->CreateFromGraph(&kGraph);
    else
        lpSetsWorkspace->LoadFromFile(lpPath, nullptr); // the workspace's own file form
    lpSetsWorkspace->ForceRedraw();
    // The level editor has its own set, so it has to be given the new one after the page has
    // changed.
    RebuildEntitySetFromPage();
    return Res_Ok;
}

Result CPluginSystem::SaveEntitySet(const wchar_t* lpPath)
{
    // The graph is taken from the page at this moment, so the file holds what the workspace shows.
    // Failing to build it and failing to write it are reported alike.
    SetGraph kGraph;
    if (lpSetsWorkspace && lpPath && lpSetsWorkspace->CreateGraphFromNodeWorkspace(&kGraph) == Res_Ok &&
        kGraph.SaveToFile(lpPath) == Res_Ok)
        return Res_Ok;
    if (Log)
        Log->Write(Log_Error, L"plugin_world: writing the entity set %s failed", lpPath ? lpPath : L"(none)");
    return Res_Error;
}

Result CPluginSystem::RebuildEntitySetFromPage()
{
    CKyr_LevelEditor* lpEditor = GetWorld().GetLevelEditor();
    if (!lpSetsWorkspace || !lpEditor)
        return Res_Error;
    // The void pointer hides the graph's type from the compiler, so a change of the workspace's
    // graph type would not be noticed here.
    return lpEditor->CreateEntitySetFromMemory(static_cast<void*>(lpSetsWorkspace->GetGraph()));
}

// ---------------------------------------------------------------------------
// The 3D-view tool

Result CPluginSystem::ExecuteAction_Sets(unsigned long) { return Res_Error; }

// Finds the point by a ray from the camera through the given view position. kPoint is meaningful
// just when Res_Ok is returned.
Result CPluginSystem::_SetsMouseOverPoint(float x, float y, CMath_Vector3& kPoint)
{
    CGraphics_Camera* lpCamera = GetWorld().GetCamera();
    if (!lpCamera)
        return Res_Error;
    CMath_Vector3 kDirection = lpCamera->GetRaycastDirection(x, y, 0);
    kDirection = Normalize(kDirection);
    // The zero stands for "nothing hit": if the search leaves it unchanged, the test below reports
    // an error.
    float fDistance = 0.0f;
    _GetMouseOverPoint(lpCamera->GetPosition(), kDirection, bGridPlacement, bEntityPlacement, 0, &fDistance, &kPoint);
    return fDistance > 0.0f ? Res_Ok : Res_Error;
}

Result CPluginSystem::MessageLoop_Sets_Plugin(HWND hWnd, unsigned int uMessage, unsigned long long wParam,
                                               long long lParam)
{
    // Each half of lParam is read as a signed 16-bit number, so a position left of or above the
    // view stays negative: 0xFFFF becomes -1 and not 65535.
    const float x = static_cast<float>(static_cast<short>(lParam & 0xFFFF)),
                y = static_cast<float>(static_cast<short>((lParam >> 16) & 0xFFFF));
    CWorldData& kWorld = GetWorld();
    CGraphics_Camera* lpCamera = kWorld.GetCamera();
    switch (uMessage)
    {
        case WM_KEYDOWN: {
            // An alias of 0 means that the key has no action assigned.
            const unsigned long dwAction = KeyTable.GetKeyAlias(0, 0, static_cast<unsigned long>(wParam));
            return dwAction ? ExecuteAction_Sets(dwAction) : Res_Error;
        }
        case WM_LBUTTONDOWN:
            SetFocus(hWnd);
            MouseTracker.PressLMB();
            g_kPress.dwTime = Sys_GetTimerMilliseconds();
            g_kPress.x = x;
            g_kPress.y = y;
            // The press changes nothing in the world; it records what the move and release
            // branches need to tell a click from a drag.
            g_kPress.kPlacement = CompositePlacement;
            return Res_Error;
        case WM_MOUSEMOVE: {
            MouseTracker.SetMousePos(x, y);
            if (!lpCamera)
                return Res_Error;
            // The right button takes precedence over the middle one. Moving the mouse down by 20
            // pixels raises the camera by 20 * 0.05 = 1 unit.
            if (MouseTracker.IsRMBDown())
                lpCamera->SetPosition(lpCamera->GetPosition() + CMath_Vector3(0.0f, (y - fLastMouseY) * 0.05f, 0.0f));
            else if (MouseTracker.IsMMBDown())
            {
                CMath_Vector3 kFront = lpCamera->GetFront();
                // With its vertical part removed, the front direction moves the camera over the
                // ground without changing its height. Ten pixels make one unit.
                kFront.y = 0.0f;
                kFront = Normalize(kFront);
                lpCamera->SetPosition(lpCamera->GetPosition() - lpCamera->GetRight() * ((x - fLastMouseX) * 0.1f) +
                                      kFront * ((y - fLastMouseY) * 0.1f));
            }
            else
            {
                CMath_Vector3 kPoint(0.0f, 0.0f, 0.0f);
                if (_SetsMouseOverPoint(x, y, kPoint) == Res_Ok)
                {
                    // Turning starts once the button has been held for more than 250 ms, so the
                    // small movements of a quick click leave the placement as it is.
                    if (MouseTracker.IsLMBDown() && Sys_GetTimerMilliseconds() - g_kPress.dwTime > ClickMilliseconds)
                    {
                        // One hundredth of a radian per pixel: 157 pixels to the right give 1.57,
                        // about a quarter turn.
                        const float fAngle = (x - g_kPress.x) * 0.01f;
                        if (fAngle != 0.0f)
                        {
                            TurnAxes(CompositePlacement, g_kPress.kPlacement, fAngle);
                            // Between clicks just the orientation counts; the position is filled
                            // in on release.
                            CompositePlacement.kPosition = CMath_Vector3(0.0f, 0.0f, 0.0f);
                        }
                    }
                    kWorld.GetTerrainEditor()->SetMouseOver(kPoint);
                }
                return Res_Error;
            }
            fLastMouseX = x;
            fLastMouseY = y;
            return Res_Error;
        }
        case WM_LBUTTONUP: {
            MouseTracker.ReleaseLMB();
            CMath_Vector3 kPoint(0.0f, 0.0f, 0.0f);
            // The release is the counterpart of the drag test: from 250 ms on nothing is placed.
            // The time is checked first, so the ray is cast for short presses only.
            if (Sys_GetTimerMilliseconds() - g_kPress.dwTime >= ClickMilliseconds || _SetsMouseOverPoint(x, y, kPoint) != Res_Ok)
                return Res_Error;
            CKyr_LevelEditor* lpEditor = kWorld.GetLevelEditor();
            CompositePlacement.kPosition = kPoint + lpEditor->GetVerticalTerrainOffset();
            // 6.2831855 is a full turn in radians. The random angle is applied to the current axes
            // and stays in them, so the next click turns on from this orientation.
            TurnAxes(CompositePlacement, CompositePlacement, Math_GetRand() * 6.2831855f);
            // Uses the set last handed over by RebuildEntitySetFromPage. Position and axes have to
            // be complete before this call.
            lpEditor->AddCompositeEntity(CompositePlacement, 1);
            CompositePlacement.kPosition = CMath_Vector3(0.0f, 0.0f, 0.0f);
            kWorld.ForceRefresh();
            return Res_Error;
        }
        default: return Res_Error;
    }
}
