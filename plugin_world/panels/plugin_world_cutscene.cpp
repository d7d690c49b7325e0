// The cutscene panel: a sequencer whose "Camera" group drives the world's
// cutscene camera. Its track menu adds the group and keys from the view
// camera; every change is compiled into the world's cutscene animation set,
// and the frame plays the sequencer and places the camera.
#include <windows.h>

#include "core_animation_set.h"
#include "core_graphics_camera.h"
#include "core_gui_popupmenu.h"
#include "core_gui_sequencer.h"
#include "core_gui_window.h"
#include "core_templates_channel.h"
#include "plugin_world.h"
#include "ulmex_kyr_environment_camera.h"

namespace
{
// Keeps a timeline of camera keys and the world's cutscene animation in step. The window's
// messages arrive in one handler: a click on the sequencer opens a menu that adds the track group
// or keys taken from the view camera, and a change on the timeline updates the world and draws it.
// Edited tracks go through CompileCutscene, which rebuilds the animation set from the sequencer
// and then links the camera to it. Playing moves the sequencer's time and places the camera at the
// new time. The group title "Camera" and the line names tie the created tracks to the keys added
// later.
enum : unsigned long
{
    Control_Sequencer = 0,
    // Its lParam points to the rectangle of the clicked button.
    GuiClick = WM_USER + 100,
    // An lParam of 1 means that the time or the length changed; other values are taken as a change
    // of the tracks.
    GuiChange = WM_USER + 106,
    CameraGroupType = 0x4743414D, // "GCAM"
    NoGroup = 0xFFFFFFFF,
};
// The order matters: the menu commands pass a pointer into this list, with the field of view at
// index 0, the position from index 2 and the target from index 5. Shake and roll get lines, but no
// menu command adds keys to them.
const wchar_t* const kCameraLines[] = {L"fov_angle",  L"shake",    L"position_x", L"position_y", L"position_z",
                                       L"target_x",   L"target_y", L"target_z",   L"roll"};

// The window calls a plain function, so the plugin travels as user data and the call is passed on
// to its method.
Result CutsceneMessages(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam, void* lpData)
{
    return lpData ? static_cast<CPluginSystem*>(lpData)->MessageLoop_Cutscene(hWnd, uMessage, wParam, lParam)
                  : Res_Error;
}
} // namespace

Result CPluginSystem::InitWindow_Cutscene(CGui_Window* lpWindow)
{
    if (!lpWindow)
        return Res_Ok;
    lpWindow->SetMessageFunction(CutsceneMessages, this);
    lpCutsceneWindow = lpWindow;
    lpCutsceneSequencer = lpWindow->AddSequencer(Control_Sequencer, 0x1000001, 0);
    if (lpCutsceneSequencer)
    {
        lpCutsceneSequencer->SetTextColor(CMath_Color(0xFF000000ul));
        lpCutsceneSequencer->SetBackColor(CMath_Color(0xBFBFBFul));
        lpCutsceneSequencer->SetMaxRange(5.0f);
        lpCutsceneSequencer->SetCurrentRange(0.1f);
        lpCutsceneSequencer->LoadTimelineInitData(L"plugins\\plugin_world\\timelineinitdata.nwscript");
        lpCutsceneSequencer->SetTitle(L"Cutscene Sequencer");
    }
    // Comes last, so that a size message finds the message function and the sequencer in place.
    lpWindow->Resize();
    return Res_Ok;
}

Result CPluginSystem::_Tracks_Create(unsigned long dwType)
{
    if (!lpCutsceneSequencer)
        return Res_Ok;
    if (dwType == CameraGroupType)
    {
        const unsigned long dwGroup =
            lpCutsceneSequencer->CreateGroup(L"Camera", L"Generic camera track", 25, 1, CameraGroupType);
        // Without a group there is nothing to attach the lines to, so none are made.
        if (dwGroup != NoGroup)
            for (const wchar_t* lpLine : kCameraLines)
                lpCutsceneSequencer->CreateLine(dwGroup, lpLine, 0, 1);
    }
    lpCutsceneSequencer->SyncScrollbar();
    return Res_Ok;
}

Result CPluginSystem::CompileCutscene()
{
    CWorldData& w = GetWorld();
    if (CEngine_AnimationSet* lpSet = w.GetAnimation())
        if (lpCutsceneSequencer)
            lpSet->CreateFromChannelSetData(lpCutsceneSequencer->GetSetData());
    // Linked after the set was rebuilt, so that the camera uses the new channels. This runs even
    // when there is no sequencer or animation set.
    return w.GetCutsceneCamera()->LinkAnimations();
}

// lpLines and lpValues run side by side with dwCount entries each. With the position lines and the
// values 3, 4 and 5, "position_x" gets a key with 3, "position_y" one with 4 and "position_z" one
// with 5, all at the current time. Every group titled "Camera" receives them; without one, only
// the compile at the end takes place.
Result CPluginSystem::AddCameraKeys(const wchar_t* const* lpLines, const float* lpValues, unsigned long dwCount)
{
    if (!lpCutsceneSequencer)
        return Res_Ok;
    const float t = lpCutsceneSequencer->GetCurrentRange();
    for (unsigned long g = 0; g < lpCutsceneSequencer->GetNumGroups(); ++g)
    {
        const wchar_t* lpTitle = lpCutsceneSequencer->GetGroupName(g);
        if (!lpTitle || std::wcscmp(lpTitle, L"Camera") != 0)
            continue;
        for (unsigned long l = 0; l < lpCutsceneSequencer->GetNumLines(g); ++l)
        {
            // A local channel that is filled from the line, extended and written back; the line
            // itself changes only with SetLineChannel.
            TChannelList<float, 4> kChannel;
            lpCutsceneSequencer->GetLineChannel(g, l, &kChannel);
            const wchar_t* lpName = lpCutsceneSequencer->GetLineName(g, l);
            for (unsigned long i = 0; i < dwCount && lpName; ++i)
                if (std::wcscmp(lpName, lpLines[i]) == 0)
                    if (TChannelList<float, 4>::SData* k = kChannel.Add())
                    {
                        k->fTime = t;
                        k->fValue[0] = k->fValue[1] = k->fValue[2] = 0.0f;
                        // The value sits in the fourth component, and the other three are zeroed.
                        k->fValue[3] = lpValues[i];
                    }
            // The current time may lie before existing keys, so the list is put in order again
            // before it goes back.
            kChannel.SortData(nullptr);
            lpCutsceneSequencer->SetLineChannel(g, l, &kChannel);
        }
    }
    return CompileCutscene();
}

Result CPluginSystem::MoveCutscene()
{
    if (!lpCutsceneSequencer)
        return Res_Ok;
    lpCutsceneSequencer->MoveTime(TimeStep);
    // Reads the time back from the sequencer after the step instead of adding the step itself, so
    // the camera follows whatever the sequencer made of it.
    return GetWorld().GetCutsceneCamera()->UpdateAnimations(lpCutsceneSequencer->GetCurrentRange());
}

Result CPluginSystem::MessageLoop_Cutscene(HWND hWnd, unsigned int uMessage, unsigned long long wParam,
                                           long long lParam)
{
    CGui_Window* lpWindow = CGui_Window::GetWindowFromHwnd(hWnd);
    if (!lpWindow)
        return Res_Error;
    if (uMessage == WM_SIZE)
    {
        // Must come before the width and height are read for the sequencer below.
        lpWindow->RefreshSize();
        if (lpCutsceneSequencer)
            lpCutsceneSequencer->SetPosition(0, 0, lpWindow->GetWidth(), lpWindow->GetHeight());
        lpWindow->Redraw();
        return Res_Ok;
    }
    if (uMessage == GuiClick && wParam == Control_Sequencer && lParam && lpCutsceneSequencer)
    {
        const RECT* lpButton = reinterpret_cast<const RECT*>(lParam);
        CGui_PopupMenu kMenu;
        if (kMenu.Create(lpWindow, L"TRACK VIEW MENU") != Res_Ok)
            return Res_Error;
        kMenu.AddItem(L"Add Camera Group", L"Creates track group for generic camera", 0, 25, 0);
        kMenu.AddSeparator();
        kMenu.AddItem(L"Show Animation Camera", nullptr, 1, bShowCutsceneCamera ? 1 : 0, 0);
        kMenu.AddSeparator();
        kMenu.AddItem(L"Add Camera FOV Key", nullptr, 2, 0xFFFFFFFF, 0);
        kMenu.AddItem(L"Add Camera Position Key", nullptr, 3, 0xFFFFFFFF, 0);
        kMenu.AddItem(L"Add Camera Orientation Key", nullptr, 4, 0xFFFFFFFF, 0);
        // Opens at the lower left corner of the button. The choice is the number given as the
        // third argument of AddItem, which the switch below has to match.
        const unsigned long dwChoice = kMenu.Open(lpButton->left, lpButton->bottom, 2);
        kMenu.Destroy();
        // The view camera, not the cutscene camera: a key records what the user is looking at now.
        CGraphics_Camera* c = GetWorld().GetCamera();
        const CMath_Vector3 p = c->GetPosition(), f = c->GetFront();
        const float kFov[1] = {c->GetFOV()}, kPosition[3] = {p.x, p.y, p.z}, kFront[3] = {f.x, f.y, f.z};
        switch (dwChoice)
        {
            case 0: _Tracks_Create(CameraGroupType); break;
            case 1: bShowCutsceneCamera = bShowCutsceneCamera ? 0 : 1; break;
            case 2: AddCameraKeys(kCameraLines, kFov, 1); break;
            case 3: AddCameraKeys(kCameraLines + 2, kPosition, 3); break;
            // The target lines are filled from the front vector of the camera, not from a point in
            // the world.
            case 4: AddCameraKeys(kCameraLines + 5, kFront, 3); break;
            default: break;
        }
        return Res_Error;
    }
    if (uMessage == GuiChange && wParam == Control_Sequencer && lpCutsceneSequencer)
    {
        if (lParam == 1)
        {
            // Only the length and the current time are carried over here; the tracks are the same,
            // so nothing is compiled.
            if (CEngine_AnimationSet* lpSet = GetWorld().GetAnimation())
                lpSet->SetLength(lpCutsceneSequencer->GetMaxRange());
            GetWorld().SetCurrentTime(lpCutsceneSequencer->GetCurrentRange());
        }
        else
            CompileCutscene();
        // Runs after either kind of change, so the picture shows it at once.
        MoveTime();
        Render();
    }
    return Res_Error;
}
