// The river tool in the 3D view, while "Rivers" is in front: in "Add Node" a
// short click (press and release within 250 ms) on the terrain appends a
// node; in "Move Node" and "Select Node" a press picks the node under the
// cursor, and in "Move Node" a drag puts it on the terrain point under the
// cursor. Backspace deletes the selected node whatever it is bound to, other
// keys run the river actions of the key table. Mouse messages answer 0, so
// the shell's camera handling still sees them.
#include <windows.h>

#include <cmath>

#include "core_graphics_camera.h"
#include "core_system_timer.h"
#include "plugin_world.h" // the tool is a member of the shell's system object
#include "plugin_world_rivers_editor.h"

namespace
{
// A press shorter than this is a click.
const unsigned long ClickMilliseconds = 250;
const unsigned long Action_DeleteNode = 26;
const unsigned long Action_DeleteGeometry = 27;

// The last press in "Add Node": one value for the process (one view).
unsigned long g_dwRiverPress = 0;
} // namespace

Result CPluginSystem::ExecuteAction_Rivers(unsigned long dwAction)
{
    CKyr_RiverSystemEditor* e = GetWorld().GetRiverSystemEditor();
    switch (dwAction)
    {
        case Action_DeleteNode: e->DeleteSelectedNode(); return Res_Ok;
        case Action_DeleteGeometry: e->DeleteSelectedGeometry(); return Res_Ok;
        default: return Res_Error;
    }
}

Result CPluginSystem::MessageLoop_Rivers_Plugin(HWND hWnd, unsigned int uMessage, unsigned long long wParam,
                                                long long lParam)
{
    CKyr_RiverSystemEditor* e = GetWorld().GetRiverSystemEditor();
    // The tracker follows the message's own point (the cursor where the
    // message was made, also for messages from the queue).
    auto Track = [this, lParam]() {
        MouseTracker.SetMousePos(static_cast<float>(static_cast<short>(lParam & 0xFFFF)),
                                 static_cast<float>(static_cast<short>((lParam >> 16) & 0xFFFF)));
    };
    switch (uMessage)
    {
        case WM_KEYDOWN: {
            if (wParam == VK_BACK)
                return ExecuteAction_Rivers(Action_DeleteNode);
            const unsigned long dwAction =
                wParam > 0xFFFFFFFFull ? 0xFFFFFFFF : KeyTable.GetKeyAlias(0, 0, static_cast<unsigned long>(wParam));
            return dwAction == 0xFFFFFFFF ? Res_Error : ExecuteAction_Rivers(dwAction);
        }
        case WM_MOUSEMOVE: {
            TakeViewFocus(hWnd);
            Track();
            CMath_Vector3 p(0.0f, 0.0f, 0.0f);
            if (MousePointOnLevel(&p) != Res_Ok)
                return Res_Error;
            e->SetLastMouseOverPosition(p);
            if (e->GetEditMode() == CKyr_RiverSystemEditor::Mode_MoveNode && MouseTracker.IsLMBDown())
                e->MoveNode(SceneRenderData, p);
            return Res_Error;
        }
        case WM_LBUTTONDOWN:
            TakeViewFocus(hWnd);
            MouseTracker.PressLMB();
            if (e->GetEditMode() == CKyr_RiverSystemEditor::Mode_AddNode)
                g_dwRiverPress = Sys_GetTimerMilliseconds();
            else if (e->GetEditMode() == CKyr_RiverSystemEditor::Mode_MoveNode ||
                     e->GetEditMode() == CKyr_RiverSystemEditor::Mode_SelectNode)
            {
                e->DeselectNode();
                e->SelectNode(SceneRenderData, MouseTracker);
            }
            return Res_Error;
        case WM_LBUTTONUP: {
            MouseTracker.ReleaseLMB();
            Track();
            CMath_Vector3 p(0.0f, 0.0f, 0.0f);
            const bool bHit = MousePointOnLevel(&p) == Res_Ok;
            if (e->GetEditMode() == CKyr_RiverSystemEditor::Mode_AddNode &&
                Sys_GetTimerMilliseconds() - g_dwRiverPress < ClickMilliseconds && bHit)
                e->AddNode(p);
            RefreshRiversControls(lpRiversPage);
            return Res_Error;
        }
        default: return Res_Error;
    }
}
