// The track view: its sequencer, the track kinds, the track menu and its
// actions, the changes passed on to the preview, the tick and the keys.
#include "plugin_entity_dialogs_trackview.h"

#include "plugin_entity_dialogs_support.h"

#include "core_animation_set.h"
#include "core_gui_popupmenu.h"
#include "core_gui_sequencer.h"
#include "core_gui_window.h"

#include <cwchar>

namespace
{
// NoGroup and NoChoice have the same value but answer different questions: a group that
// CreateGroup could not make, and a menu closed without a choice. Icon_On and Icon_Off show the
// state of the two menu switches.
enum : unsigned long
{
    Control_Sequencer = 0,
    SequencerFlags = 0x1000001,
    SequencerBack = 0xBFBFBF,
    NoGroup = 0xFFFFFFFF,
    NoChoice = 0xFFFFFFFF,
    Icon_On = 1,
    Icon_Off = 60,
};
// Ranges and times are in seconds. TickStep is the fixed advance of one MoveTime call, so 125
// calls make 2 seconds of play.
const float MaxRange = 5.0f, StartTime = 0.1f, TickStep = 0.016f;
const wchar_t* const kTimelineTemplates = L"plugins\\plugin_entity\\timelineinitdata.nwscript";

// Packs four letters with the first in the highest byte: E, N, T, T (0x45, 0x4E, 0x54, 0x54) give
// 0x454E5454, the same number the ASE import writes as its group type.
constexpr unsigned long Code(char a, char b, char c, char d)
{
    return (static_cast<unsigned long>(a) << 24) | (static_cast<unsigned long>(b) << 16) |
           (static_cast<unsigned long>(c) << 8) | static_cast<unsigned long>(d);
}

// The lists of line titles end in a null pointer, which is what stops the loop in _Tracks_Create.
// Their order is the order in which the lines are created.
const wchar_t* const kEntityLines[] = {L"active",     L"visible",    L"position_x", L"position_y", L"position_z",
                                       L"rotation_x", L"rotation_y", L"rotation_z", nullptr};
const wchar_t* const kMeshLines[] = {L"active",  L"visible", L"model",   L"material_set", L"scale",
                                     L"scale_x", L"scale_y", L"scale_z", L"opacity",      nullptr};
const wchar_t* const kLightLines[] = {L"active", L"visible", L"color", L"radius", nullptr};
const wchar_t* const kOpacityLines[] = {L"active", L"visible", L"opacity", nullptr};
const wchar_t* const kCameraLines[] = {L"fov_angle", L"shake",    L"position_x", L"position_y", L"position_z",
                                       L"target_x",  L"target_y", L"target_z",   L"roll",       nullptr};
const wchar_t* const kEventLines[] = {L"time", nullptr};
const wchar_t* const kSoundLines[] = {L"active", L"volume", nullptr};

// The codes must stay unique, because GetTrackKind returns the first match. A new kind also needs
// NumTrackKinds raised: with too many rows the array does not compile, with too few the rest are
// zero rows whose lpLines is null.
const STrackKind kKinds[CDialog_TrackView::NumTrackKinds] = {
    {Code('E', 'N', 'T', 'T'), L"Entity Track", L"Generic entity track", 11, 1, kEntityLines},
    {Code('M', 'E', 'S', 'H'), L"Mesh Track", L"Generic mesh track", 55, 2, kMeshLines},
    {Code('L', 'G', 'H', 'T'), L"Light Track", L"Generic light track", 29, 3, kLightLines},
    {Code('E', 'F', 'C', 'T'), L"Effect Track", L"Generic particle effect track", 174, 5, kOpacityLines},
    {Code('F', 'L', 'A', 'R'), L"Lens Flare Track", L"Generic lens flare track", 31, 3, kOpacityLines},
    {Code('G', 'C', 'A', 'M'), L"Camera track", L"Generic camera track", 25, 6, kCameraLines},
    {Code('E', 'V', 'N', 'T'), L"Event Track", L"Generic event track", 31, 3, kEventLines},
    {Code('S', 'O', 'U', 'N'), L"Sound Track", L"Generic sound track", 31, 3, kSoundLines},
};

// The menu's group items: id, text, description, icon. A null text is a
// separator. The additional part follows the first five only with its switch on.
struct SMenuItem
{
    unsigned long dwID;
    const wchar_t* lpText;
    const wchar_t* lpDescription;
    unsigned long dwIcon;
};
// Group ids share one number space with the two switches, so new ones must keep clear of 30
// (Menu_AnimateCamera) and 100 (Menu_ShowAdditional), which ExecuteMenuItem tests first.
const SMenuItem kGroupItems[] = {
    {0, L"Add Entity Group", L"Creates track group for named entity", 11},
    {1, L"Add Mesh Group", L"Creates track group for named mesh", 55},
    {2, L"Add Effects Group", L"Creates track group for named effect", 174},
    {3, L"Add Light Group", L"Creates track group for named light", 29},
    {4, L"Add Lens Flare Group", L"Creates track group for named lens flare", 21},
};
const SMenuItem kAdditionalItems[] = {
    {0, nullptr, nullptr, 0},
    {5, L"Add Camera Group", L"Creates track group for generic camera", 25},
    {6, L"Add Optics Group", L"Creates track group for scene optics", 25},
    {7, L"Add Video Group", L"Creates track group for video playback", 176},
    {0, nullptr, nullptr, 0},
    {8, L"Add Sprite Group", L"Creates track group for 2d sprites", 27},
    {9, L"Add Material Param Group", L"Creates track group for material parameters", 433},
    {10, L"Add Postprocessing Group", L"Creates track group for postprocessing", 436},
    {0, nullptr, nullptr, 0},
    {11, L"Add Event Group", L"Creates track group for events", 24},
    {12, L"Add Script Group", L"Creates track group for scripts", 320},
    {0, nullptr, nullptr, 0},
    {13, L"Add Sound Group", L"Creates track group for sounds", 26},
    {14, L"Add Music Group", L"Creates track group for music", 20},
    {0, nullptr, nullptr, 0},
    // The controller group answers like no choice.
    {NoChoice, L"Add Animation Controller Group", L"Creates track group for anim controllers", 774},
};
// Menu ids that add a group, and the group's code.
const struct
{
    // Ids 6 to 10, 12 and 14 are on the additional menu but have no row here, so choosing one of
    // them creates no group.
    unsigned long dwID, dwCode;
} kMenuGroups[] = {{0, Code('E', 'N', 'T', 'T')},  {1, Code('M', 'E', 'S', 'H')},  {2, Code('E', 'F', 'C', 'T')},
                   {3, Code('L', 'G', 'H', 'T')},  {4, Code('F', 'L', 'A', 'R')},  {5, Code('G', 'C', 'A', 'M')},
                   {11, Code('E', 'V', 'N', 'T')}, {13, Code('S', 'O', 'U', 'N')}};

// The array is taken by reference so that its length N is known and the tables need no end mark; a
// null text inside them can then stand for a separator.
template <size_t N> void AddItems(CGui_PopupMenu& kMenu, const SMenuItem (&kItems)[N])
{
    for (const SMenuItem& m : kItems)
    {
        // An item marked NoChoice is entered under MaxID, and _OpenMenu turns that id back into
        // NoChoice once the menu has closed.
        if (!m.lpText)
            kMenu.AddSeparator();
        else if (m.dwID == NoChoice)
            kMenu.AddItem(m.lpText, m.lpDescription, CGui_PopupMenu::MaxID, m.dwIcon, 0);
        else
            kMenu.AddItem(m.lpText, m.lpDescription, m.dwID, m.dwIcon, 0);
    }
}
} // namespace

// The result points into the static table, so it stays valid and must not be freed. An unknown
// code gives null.
const STrackKind* CDialog_TrackView::GetTrackKind(unsigned long dwCode)
{
    for (const STrackKind& k : kKinds)
        if (k.dwCode == dwCode)
            return &k;
    return nullptr;
}

// The index wraps around and cannot leave the table: 9 gives the kind at 1.
const STrackKind& CDialog_TrackView::GetTrackKindAt(unsigned long dwIndex) { return kKinds[dwIndex % NumTrackKinds]; }

Result CDialog_TrackView::InitGui(CGui_Window* lpNewPage)
{
    // The base goes first because lpPage is read straight after it. Without a page the sequencer
    // stays null, a state the other methods check for before they use it.
    CDialog_Panel::InitGui(lpNewPage);
    lpSequencer = lpPage ? lpPage->AddSequencer(Control_Sequencer, SequencerFlags, 0) : nullptr;
    if (lpSequencer)
    {
        lpSequencer->SetTextColor(CMath_Color(0.0f, 0.0f, 0.0f, 1.0f));
        lpSequencer->SetBackColor(CMath_Color(static_cast<unsigned long>(SequencerBack)));
        lpSequencer->SetMaxRange(MaxRange);
        lpSequencer->SetCurrentRange(StartTime);
        lpSequencer->LoadTimelineInitData(kTimelineTemplates);
        lpSequencer->SetTitle(L"Sequencer Test Animation");
    }
    if (lpPage)
    {
        lpPage->Show();
        lpPage->Resize();
    }
    return Res_Ok;
}

Result CDialog_TrackView::MessageLoop(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam)
{
    CGui_Window* lpWindow = CGui_Window::GetWindowFromHwnd(hWnd);
    if (!lpWindow)
        return Res_Error;
    // Only the size message hands back the base's result. Clicks and changes answer Res_Error even
    // after they have been acted on.
    if (uMessage == WM_SIZE)
        return CDialog_Panel::MessageLoop(hWnd, uMessage, wParam, lParam);
    // For this click lParam is the address of the track button's rectangle, which places the menu;
    // a null one opens nothing.
    if (uMessage == GWM_Click && wParam == Control_Sequencer && lParam)
        _OpenMenu(lpWindow, *reinterpret_cast<const RECT*>(lParam));
    else if (uMessage == GWM_Changed && wParam == Control_Sequencer && lpSequencer)
        _TracksChanged(lParam);
    return Res_Error;
}

// The menu is built anew on each click, so its icons and the additional part follow the current
// switches. Turning on the additional groups therefore shows at the next opening, not in the menu
// just used.
Result CDialog_TrackView::_OpenMenu(CGui_Window* lpWindow, const RECT& kButton)
{
    CGui_PopupMenu kMenu;
    if (kMenu.Create(lpWindow, L"TRACK VIEW MENU") != Res_Ok)
        return Res_Error;
    kMenu.AddItem(L"Show Additional Tracks", nullptr, Menu_ShowAdditional,
                  bShowAdditionalTrackGroups ? Icon_On : Icon_Off, 0);
    kMenu.AddSeparator();
    AddItems(kMenu, kGroupItems);
    if (bShowAdditionalTrackGroups)
        AddItems(kMenu, kAdditionalItems);
    kMenu.AddSeparator();
    kMenu.AddItem(L"Animate Camera", nullptr, Menu_AnimateCamera, bAnimateCamera ? Icon_On : Icon_Off, 0);
    // The lower left corner of the button is the anchor, so the menu drops down below it.
    unsigned long dwChoice = kMenu.Open(kButton.left, kButton.bottom, 2);
    // The choice is already held in dwChoice, so the menu can be destroyed before its action runs.
    kMenu.Destroy();
    if (dwChoice == CGui_PopupMenu::MaxID)
        dwChoice = NoChoice;
    return ExecuteMenuItem(dwChoice);
}

Result CDialog_TrackView::ExecuteMenuItem(unsigned long dwItem)
{
    // Without a sequencer nothing happens at all: the two switches keep their state as well.
    if (!lpSequencer)
        return Res_Ok;
    if (dwItem == Menu_ShowAdditional)
        bShowAdditionalTrackGroups = bShowAdditionalTrackGroups ? 0 : 1;
    else if (dwItem == Menu_AnimateCamera)
        bAnimateCamera = bAnimateCamera ? 0 : 1;
    else if (dwItem != NoChoice)
    {
        // A match returns at once, since _Tracks_Create resynchronises the scroll bar itself.
        for (const auto& g : kMenuGroups)
            if (g.dwID == dwItem)
                return _Tracks_Create(g.dwCode);
        // The groups without a kind of their own only resynchronise.
        lpSequencer->SyncScrollbar();
    }
    return Res_Ok;
}

Result CDialog_TrackView::_Tracks_Create(unsigned long dwCode)
{
    if (!lpSequencer)
        return Res_Ok;
    if (const STrackKind* k = GetTrackKind(dwCode))
    {
        // The group is stored with its code as its type, which ties it to its row in kKinds.
        const unsigned long dwGroup = lpSequencer->CreateGroup(k->lpTitle, k->lpDescription, k->dwIcon, k->dwSkin, dwCode);
        // The test for NoGroup sits in the loop condition, so a group that could not be made gets
        // no lines. For a light the controllers come out as 0, 0, 1, 0: active, visible, color,
        // radius.
        for (unsigned long i = 0; dwGroup != NoGroup && k->lpLines[i]; ++i)
            lpSequencer->CreateLine(dwGroup, k->lpLines[i], std::wcscmp(k->lpLines[i], L"color") == 0 ? 1 : 0,
                                    k->dwSkin);
    }
    lpSequencer->SyncScrollbar();
    return Res_Ok;
}

// A value of 1 means that only the time cursor or range moved, and the animation set is kept. Any
// other value counts as a change of the tracks and rebuilds the set.
Result CDialog_TrackView::_TracksChanged(long long lData)
{
    CLevel* lpLevel = GetLevel();
    // The cast is unchecked and relies on the level's animation being a CEngine_AnimationSet. A
    // level without an animation gives null and skips the set; the parent messages are still sent.
    CEngine_AnimationSet* lpSet = lpLevel ? static_cast<CEngine_AnimationSet*>(lpLevel->GetAnimation()) : nullptr;
    if (lData == 1)
    {
        if (lpSet)
        {
            // The length goes to the set and the current time to the level, so a changed range and
            // a moved cursor are both covered by this one branch.
            lpSet->SetLength(lpSequencer->GetMaxRange());
            lpLevel->SetTickCount(lpSequencer->GetCurrentRange());
        }
        SendMessageToParent(2, 0, nullptr);
        return Res_Ok;
    }
    // The set has to be rebuilt before the messages go out, because message 3 makes the camera
    // take it. Message 2 comes last so that the extra frame shows the new camera and the rebuilt
    // preview.
    if (lpSet)
        lpSet->CreateFromChannelSetData(lpSequencer->GetSetData());
    SendMessageToParent(3, 0, nullptr);
    SendMessageToParent(1, 0, nullptr);
    SendMessageToParent(2, 0, nullptr);
    return Res_Ok;
}

Result CDialog_TrackView::MoveTime(float)
{
    if (!lpSequencer)
        return Res_Ok;
    lpSequencer->MoveTime(TickStep);
    // The level's time is copied from the sequencer, not added up separately, so the two cannot
    // drift apart.
    if (CLevel* lpLevel = GetLevel())
        lpLevel->SetTickCount(lpSequencer->GetCurrentRange());
    return Res_Ok;
}

Result CDialog_TrackView::GuiMessageCallback3D(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long)
{
    // The shared helper is called directly, without passing through ProcessKeyboardInput. A key
    // added only to that method would not answer to messages arriving here.
    return entitypanels::PanelMessage3D(hWnd, uMessage, wParam);
}

Result CDialog_TrackView::ProcessKeyboardInput(HWND, unsigned long dwKey, int)
{
    return entitypanels::PanelKeyboardInput(dwKey);
}
