// The "Ambient Editor" tab: the ambients and their days in a tree, the day
// being edited in a sequencer over 24 hours (light, fog and any number of
// weather groups), the environment file's load and save, the fog and
// shadow switches.
//
// The day being edited is day d of ambient a, a the model's current ambient
// and d the player data's day of a. Its file holds the sequencer's data as
// the sequencer writes it; sequencer changes reach the model and the day's
// animation at once, and the file through "Activate Day" (for the day being
// left) and "Save Environment".
//
// Paths from the file dialogs are used relative to the working folder; a
// file outside it is refused with a level-2 log line.
//
// Sections: helpers; building and layout; the tree; buttons and files; the
// tree menus; sequencer changes and the track groups.
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <string>

#include "core_file_system.h"
#include "core_gui_button.h"
#include "core_gui_popupmenu.h"
#include "core_gui_sequencer.h"
#include "core_gui_tab.h"
#include "core_gui_treeex.h"
#include "core_gui_window.h"
#include "core_system_log.h"
#include "plugin_world.h" // the tabs are members of the shell's system object
#include "plugin_world_environment_editor.h"
#include "ulmex_gui.h"
#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_shadowrenderer.h"

namespace
{
typedef CPluginSystem P;
// Control_Title to Control_Sequencer are ids on the inner page, and Control_OuterTab is the tab
// control on the outer window. Layout, click and change handling all find controls by these
// numbers. NoGroup is what CreateTrackGroup tests for when no group could be made.
enum : unsigned long
{
    Control_OuterTab = 13,
    Control_Title = 6,
    Control_Fog = 7,
    Control_Shadows = 8,
    Control_Load = 9,
    Control_Save = 10,
    Control_Tree = 11,
    Control_Sequencer = 12,
    AmbientGroupType = 0x414D4254, // "AMBT"
    FogGroupType = 0x464F4754,     // "FOGT"
    WeatherGroupType = 0x57454154, // "WEAT"
    NoGroup = 0xFFFFFFFF,
};

// One row of a track group. The tables below list rows in the order CreateTrackGroup adds them.
struct SLine
{
    const wchar_t* lpName;
    unsigned long dwKind; // 1 a colour, 0 a value
};
// Twelve rows, which with the seven of FogLines make up the 19 channels of CEnvironmentAnimation.
// Colours and powers alternate here, while that class numbers the four colours 0 to 3 and the
// powers 4 to 7. Channels are bound by group and name, so the order may differ, but a renamed row
// would no longer bind.
const SLine AmbientLines[] = {
    {L"Directional color", 1},   {L"Dir power", 0},     {L"Directional color 2", 1}, {L"Dir power 2", 0},
    {L"Directional color 3", 1}, {L"Dir power 3", 0},   {L"Directional color 4", 1}, {L"Dir power 4", 0},
    {L"Ambient color", 1},       {L"Ambient power", 0}, {L"Specular color", 1},      {L"Specular power", 0},
};
// Same order as FogColor (12) to FogBlendUpper (18).
const SLine FogLines[] = {
    {L"Fog color", 1},         {L"Fog near", 0},        {L"Fog distance", 0},    {L"Fog height", 0},
    {L"Fog height lower", 0}, {L"Fog blend lower", 0}, {L"Fog blend upper", 0},
};
// Thirteen plain values, no colours. Each weather group gets the full set, and the group's name is
// what ties it to its effect.
const SLine WeatherLines[] = {
    {L"Patch", 0},   {L"Density", 0}, {L"Speed", 0},  {L"Size", 0},     {L"Position", 0},
    {L"Life time", 0}, {L"Opacity", 0}, {L"Radius", 0}, {L"Depth", 0}, {L"Height", 0},
    {L"Rotation", 0}, {L"Rand dir", 0}, {L"Rendering type", 0},
};

// Makes a free function the window code can call. The data pointer is the object given to
// SetMessageFunction, cast back here to reach the member; without it the message is answered with
// Res_Error.
#define ENVIRONMENT_ADAPTER(Name, Member)                                                                              \
    Result Name(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam, void* lpData)            \
    {                                                                                                                  \
        return lpData ? static_cast<P*>(lpData)->Member(hWnd, uMessage, wParam, lParam) : Res_Error;                  \
    }
ENVIRONMENT_ADAPTER(AmbientMessages, MessageLoop_Ambient)
ENVIRONMENT_ADAPTER(AmbientWeatherMessages, MessageLoop_AmbientWeather)
#undef ENVIRONMENT_ADAPTER

void Place(CGui_Window* lpPage, unsigned long dwID, int x, int y, int w, int h)
{
    // A control that was not created is passed over. Sizes are held at zero or more because the
    // layouts subtract fixed margins: on a page 200 wide the sequencer's width would be 200 - 367
    // - 13 = -180.
    if (CGui_Window* lpControl = lpPage->GetControl(dwID))
        lpControl->SetPosition(x, y, std::max(w, 0), std::max(h, 0));
}

unsigned long CreateTrackGroup(CGui_Sequencer* s, const wchar_t* lpName, unsigned long dwType, const SLine* lpLines,
                               unsigned long dwLines)
{
    // The type tag tells ambient, fog and weather groups apart. Rows go only into a group that was
    // really made; the returned index is NoGroup otherwise.
    const unsigned long g = s->CreateGroup(lpName, L"Generic param track", 11, 1, dwType);
    if (g != NoGroup)
        for (unsigned long i = 0; i < dwLines; ++i)
            s->CreateLine(g, lpLines[i].lpName, lpLines[i].dwKind, 1);
    s->SyncScrollbar();
    return g;
}

bool HasGroupNamed(CGui_Sequencer* s, const wchar_t* lpName)
{
    // The comparison is exact, including case. A group without a name matches nothing.
    for (unsigned long g = 0; g < s->GetNumGroups(); ++g)
        if (const wchar_t* n = s->GetGroupName(g))
            if (std::wcscmp(n, lpName) == 0)
                return true;
    return false;
}
} // namespace

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------
// The part of a chosen path inside the working folder; null (with a level-2
// line naming the action) when it lies outside.
const wchar_t* P::PathInWorkingFolder(const wchar_t* lpPath, const wchar_t* lpAction)
{
    wchar_t szFolder[MAX_PATH] = L"";
    GetCurrentDirectoryW(MAX_PATH, szFolder);
    // A null path gives a null result too, and is logged as "(none)". Callers that treat a
    // cancelled choice as normal must test for null first.
    const wchar_t* lpInside = lpPath ? CFile_System::GetPathInFolder(lpPath, szFolder) : nullptr;
    if (!lpInside && Log)
        Log->Write(Log_Warning, L"plugin_world: %s: %s is outside the working folder", lpAction,
                   lpPath ? lpPath : L"(none)");
    return lpInside;
}

CKyr_Environment::CDay* P::GetEditedDay()
{
    // Looked up afresh at each call from the current ambient and the player data's day of it, so
    // the answer follows any change to either. Null when that pair names no existing day.
    CKyr_EnvironmentEditor* e = GetWorld().GetEnvironmentEditor();
    const unsigned long a = e->GetCurrentAmbient();
    return e->GetDay(a, GetWorld().GetPlayerData()->GetAmbientDay(a));
}

// Day 0 of ambient 0 into the sequencer (when it exists), the sequencer's
// data into the model, and that day's weather linked to the model's
// animation.
Result P::ShowFirstDay()
{
    CKyr_EnvironmentEditor* e = GetWorld().GetEnvironmentEditor();
    CKyr_Environment::CDay* lpDay = e->GetDay(0, 0);
    if (!lpWeatherSequencer)
        return Res_Ok;
    // Without a day the sequencer keeps the groups it already has, and the model's animation is
    // built from those.
    if (lpDay)
        lpWeatherSequencer->LoadFromFile(lpDay->GetFileName(), nullptr);
    e->CreateAnimationFromMemory(lpWeatherSequencer->GetSetData());
    // Linking has to follow CreateAnimationFromMemory, which sends effects linked to the old
    // animation back to their own day's. Linked earlier, they would lose the model's animation
    // again.
    for (unsigned long i = 0; lpDay && i < lpDay->GetNumWeatherEffects(); ++i)
        lpDay->GetWeatherEffect(i)->LinkAnimations(e->GetEnvironmentAnimation()->GetAnimation());
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Building and layout
// ---------------------------------------------------------------------------
Result P::InitWindow_Ambient(CGui_Window* lpWindow)
{
    if (!lpWindow)
        return Res_Ok;
    lpAmbientWindow = lpWindow;
    // The object itself is the data pointer that the adapter casts back, so it must outlive the
    // window's messages.
    lpWindow->SetMessageFunction(AmbientMessages, this);
    if (CGui_Tab* lpOuter = CEngine_Gui::AddTab(lpWindow, Control_OuterTab))
    {
        lpOuter->SetBackColor(CMath_Color(190.0f / 255.0f, 190.0f / 255.0f, 190.0f / 255.0f));
        if (CGui_Window* lpPage = lpOuter->AddTab(L"Ambient", 21))
            InitWindow_AmbientWeather(lpPage);
        lpOuter->ActivateTab(0);
    }
    // Placing is done on WM_SIZE, and Place passes over controls that do not exist yet, so this
    // comes after the page and its controls are made.
    lpWindow->Resize();
    return Res_Ok;
}

Result P::InitWindow_AmbientWeather(CGui_Window* lpPage)
{
    lpAmbientPage = lpPage;
    lpPage->SetMessageFunction(AmbientWeatherMessages, this);
    CEngine_Gui::AddTitle(lpPage, Control_Title, L"Ambient Properties", 0xFFFFFFFF, 2);
    CEngine_Gui::AddButton(lpPage, Control_Fog, L"Fog", 436, 2);
    CEngine_Gui::AddButton(lpPage, Control_Shadows, L"Shadows", 354, 2);
    CEngine_Gui::AddButton(lpPage, Control_Load, L"Load Evironment", 7, 2);
    CEngine_Gui::AddButton(lpPage, Control_Save, L"Save Environment", 8, 2);
    lpAmbientTree = lpPage->AddTreeEx(Control_Tree, 0x1000001, 0);
    if (lpAmbientTree)
    {
        lpAmbientTree->SetTextColor(CMath_Color(0.0f, 0.0f, 0.0f));
        lpAmbientTree->SetBackColor(CMath_Color(1.0f, 1.0f, 1.0f));
    }
    // The tree is filled from the model alone, so it can be built before the sequencer exists.
    UpdateTree_Ambient(1);
    lpWeatherSequencer = lpPage->AddSequencer(Control_Sequencer, 0x1000001, 0);
    if (lpWeatherSequencer)
    {
        lpWeatherSequencer->SetTextColor(CMath_Color(0.0f, 0.0f, 0.0f));
        lpWeatherSequencer->SetBackColor(CMath_Color(191.0f / 255.0f, 191.0f / 255.0f, 191.0f / 255.0f));
        lpWeatherSequencer->SetTimelineFlags(1);
        lpWeatherSequencer->SetMaxRange(24.0f);
        lpWeatherSequencer->SetCurrentRange(0.1f);
        lpWeatherSequencer->LoadTimelineInitData(L"plugins\\plugin_world\\timelineinitdata.nwscript");
        lpWeatherSequencer->SetTitle(L"Environment Animation Track");
        lpWeatherSequencer->SetTimelineFlags(0);
        // The order matters: Ambient becomes group 0 and Fog group 1, and RefreshWeatherParams
        // takes every group from index 2 on as weather.
        _Tracks_Create_AmbientParams();
        _Tracks_Create_FogParams();
    }
    ShowFirstDay();
    lpPage->Resize();
    // The counter starts after the weather groups just loaded: five groups give 5 - 2 = 3, so the
    // next one is tried as "Weather 3". The test keeps the unsigned subtraction from wrapping when
    // there are fewer than two groups.
    const unsigned long n = lpWeatherSequencer ? lpWeatherSequencer->GetNumGroups() : 0;
    dwWeatherCounter = n > 2 ? n - 2 : 0;
    return Res_Ok;
}

Result P::MessageLoop_Ambient(HWND hWnd, unsigned int uMessage, unsigned long long, long long)
{
    CGui_Window* lpWindow = CGui_Window::GetWindowFromHwnd(hWnd);
    // Only resizing is handled here; other messages get Res_Error, the same answer the inner
    // page's loop gives for what it does not take.
    if (!lpWindow || uMessage != WM_SIZE)
        return Res_Error;
    // The stored size must be brought up to date before the width and height are read below.
    lpWindow->RefreshSize();
    Place(lpWindow, Control_OuterTab, 5, 2, lpWindow->GetWidth() - 6, lpWindow->GetHeight() - 4);
    lpWindow->Redraw();
    return Res_Ok;
}

Result P::LayoutAmbientPage(CGui_Window* lpPage)
{
    lpPage->RefreshSize();
    // The left column is fixed, from x = 5 to 365, and the rest stretches. On a page of 1000 x 600
    // the tree is 600 - 82 = 518 high and the sequencer is 620 x 596, which leaves 13 free at the
    // right edge.
    const int w = lpPage->GetWidth(), h = lpPage->GetHeight();
    Place(lpPage, Control_Title, 5, 2, 360, 24);
    Place(lpPage, Control_Fog, 5, 28, 179, 24);
    Place(lpPage, Control_Shadows, 186, 28, 179, 24);
    Place(lpPage, Control_Load, 5, 54, 179, 24);
    Place(lpPage, Control_Save, 186, 54, 179, 24);
    Place(lpPage, Control_Tree, 5, 80, 360, h - 82);
    Place(lpPage, Control_Sequencer, 367, 2, w - 367 - 13, h - 4);
    lpPage->Redraw();
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// The tree
// ---------------------------------------------------------------------------
Result P::UpdateTree_Ambient(int)
{
    if (!lpAmbientTree)
        return Res_Ok;
    // The whole tree is rebuilt from the model; the int argument is not used. Folder and key
    // positions equal ambient and day indexes, and the tree menu passes the clicked path on as
    // those indexes, so nothing may be skipped or sorted here.
    CKyr_EnvironmentEditor* e = GetWorld().GetEnvironmentEditor();
    TTree<SGui_TreeData>* t = lpAmbientTree->GetTree();
    t->DeleteAll();
    wchar_t sz[2048];
    for (unsigned long a = 0; a < e->GetNumAmbients(); ++a)
    {
        CKyr_Environment::CAmbient* lpAmbient = e->GetAmbient(a);
        std::swprintf(sz, 2048, L"Ambient %u: %ls", unsigned(a), lpAmbient->GetName() ? lpAmbient->GetName() : L"");
        TTree<SGui_TreeData>::CTreeFolder* lpFolder = t->GetRootFolder()->AppendFolder(sz);
        // Stopping, rather than going on with the next ambient, keeps the folders already made in
        // step with their indexes.
        if (!lpFolder)
            break;
        lpFolder->dwUserData = 64;
        for (unsigned long d = 0; d < lpAmbient->GetNumDays(); ++d)
        {
            // A day may have no name; printing a null string with %ls is undefined, hence the
            // empty text instead.
            const wchar_t* n = lpAmbient->GetDay(d)->GetName();
            std::swprintf(sz, 2048, L"Day %u: %ls", unsigned(d), n ? n : L"");
            lpFolder->AppendKey(sz);
        }
    }
    const unsigned long a = e->GetCurrentAmbient();
    // Path of the edited day, folder first: day 2 of ambient 1 is {1, 2}.
    const unsigned long kPath[2] = {a, GetWorld().GetPlayerData()->GetAmbientDay(a)};
    lpAmbientTree->SetSelectedItems(0, 2, kPath);
    ::SendMessageW(lpAmbientTree->GetHwnd(), GWM_Changed, 0, 0);
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Buttons and files
// ---------------------------------------------------------------------------
Result P::ToggleShadows()
{
    CWorldData& w = GetWorld();
    w.SetRenderShadows(w.GetRenderShadows() ? 0 : 1);
    // After the switch the shadow renderer gets one pass with nothing drawn in it. End is called
    // only when Begin succeeded.
    if (CEngine_ShadowRenderer* r = w.GetShadowRenderer())
        if (r->Begin() == Res_Ok)
            r->End();
    return Res_Ok;
}

Result P::LoadEnvironmentFrom(const wchar_t* lpPath)
{
    CKyr_EnvironmentEditor* e = GetWorld().GetEnvironmentEditor();
    // Null is the cancelled dialog. Testing it here keeps PathInWorkingFolder from logging a
    // warning for it.
    const wchar_t* lpInside = lpPath ? PathInWorkingFolder(lpPath, L"Load Evironment") : nullptr;
    // Regions are deleted from the last one down, so no remaining region has to move to a lower
    // number on the way.
    if (lpInside && e->GetEnvironment())
    {
        // The file brings its own regions: the old ones go first.
        while (e->GetNumRegions() > 0)
            e->DeleteRegion(e->GetNumRegions() - 1);
        e->GetEnvironment()->LoadFromFile(lpInside, nullptr);
        // The old index may not exist in the file just read, so it is reset before the tree is
        // rebuilt, because the tree selects by it. The environment is loaded directly here, so the
        // reset of ambient and lightning that the model's own Load does is repeated.
        e->SetCurrentAmbient(0);
        e->GetEnvironment()->SetLightningActive(0);
        UpdateTree_Ambient(1);
    }
    return ShowFirstDay();
}

Result P::SaveEnvironmentTo(const wchar_t* lpPath)
{
    const wchar_t* lpInside = PathInWorkingFolder(lpPath, L"Save Environment");
    CKyr_Environment* lpEnvironment = GetWorld().GetEnvironmentEditor()->GetEnvironment();
    if (!lpInside || !lpEnvironment)
        return Res_Error;
    const std::wstring kTarget = lpInside; // the path may point into a buffer the saves reuse
    // The environment file and the day files are separate. The sequencer's data for the edited day
    // goes to that day's own file first, then the environment is written to the chosen target.
    if (CKyr_Environment::CDay* lpDay = GetEditedDay())
        if (lpWeatherSequencer)
            lpWeatherSequencer->SaveToFile(lpDay->GetFileName());
    return lpEnvironment->SaveToFile(kTarget.c_str());
}

Result P::LoadDayScript(unsigned long dwAmbient, unsigned long dwDay, const wchar_t* lpPath)
{
    CKyr_Environment::CDay* lpDay = GetWorld().GetEnvironmentEditor()->GetDay(dwAmbient, dwDay);
    // The day is tested first, so a missing day returns Res_Error without a misleading log line
    // about the path.
    const wchar_t* lpInside = lpDay ? PathInWorkingFolder(lpPath, L"Load script") : nullptr;
    return lpInside ? lpDay->SetScriptName(lpInside) : Res_Error;
}

// Runs the action for a clicked control of the page. The ids are the Control_ values; an unknown
// one does nothing.
Result P::OnAmbientButton(unsigned long dwID, long long lParam)
{
    HWND hOwner = lpAmbientPage ? lpAmbientPage->GetHwnd() : nullptr;
    wchar_t szPath[CFile_System::BufferSize] = L"";
    switch (dwID)
    {
    case Control_Fog: bFog = bFog ? 0 : 1; return Res_Ok;
    case Control_Shadows: return ToggleShadows();
    case Control_Load:
        if (CFile_System::GetLoadName(L"Environment File", L"txt", strMapFolder.Get(), hOwner, szPath, 1) == Res_Ok)
            return LoadEnvironmentFrom(szPath);
        return LoadEnvironmentFrom(nullptr);
    case Control_Save:
        if (CFile_System::GetSaveName(L"Environment File", L"txt", strMapFolder.Get(), hOwner, szPath) == Res_Ok)
            SaveEnvironmentTo(szPath);
        return Res_Ok;
    // For the sequencer the long value carries the rectangle of the pressed button, which places
    // the menu; a null one is ignored.
    case Control_Sequencer: return lParam ? OpenTrackMenu(reinterpret_cast<const RECT*>(lParam)) : Res_Ok;
    default: return Res_Ok;
    }
}

Result P::OpenTrackMenu(const RECT* lpButton)
{
    CGui_PopupMenu kMenu;
    if (!lpAmbientPage || kMenu.Create(lpAmbientPage, L"TRACK VIEW MENU") != Res_Ok)
        return Res_Error;
    kMenu.AddItem(L"Add Ambient Param", L"Creates track group for ambients", 0, 11, 0);
    kMenu.AddItem(L"Add Fog Param", L"Creates track group for fog", 1, 11, 0);
    kMenu.AddItem(L"Add Weather Param", L"Creates track group for weather", 2, 11, 0);
    // The menu opens at the button's lower left corner. The cases are the ids given to AddItem
    // above; any other result, including a dismissed menu, changes nothing.
    switch (kMenu.Open(unsigned(lpButton->left), unsigned(lpButton->bottom), 2))
    {
    case 0: return _Tracks_Create_AmbientParams();
    case 1: return _Tracks_Create_FogParams();
    case 2: return _Tracks_Create_WeatherParams();
    default: return Res_Ok;
    }
}

// ---------------------------------------------------------------------------
// The tree menus
// ---------------------------------------------------------------------------
Result P::OpenAmbientTreeMenu(const SGui_TreeClickInfoEx* lpClick)
{
    // Depth 1 is an ambient and depth 2 a day. Clicks at another depth open no menu.
    if (!lpClick || !lpAmbientPage || (lpClick->dwDepth != 1 && lpClick->dwDepth != 2))
        return Res_Ok;
    CGui_PopupMenu kMenu;
    const bool bAmbient = lpClick->dwDepth == 1;
    if (kMenu.Create(lpAmbientPage, bAmbient ? L"AMBIENT OPTIONS" : L"DAY OPTIONS") != Res_Ok)
        return Res_Error;
    if (bAmbient)
    {
        // The ids are not reused between the two menus: 2, 3 and 5 belong to ambients, 0, 1 and 4
        // to days. AmbientMenuCommand tests level and id together, so a new item needs its branch
        // there.
        kMenu.AddItem(L"Add Ambient", nullptr, 2, 4, 0);
        kMenu.AddItem(L"Delete Ambient", nullptr, 3, 5, 0);
        kMenu.AddSeparator();
        kMenu.AddItem(L"Add Day", nullptr, 5, 4, 0);
    }
    else
    {
        kMenu.AddItem(L"Delete Day", nullptr, 0, 5, 0);
        kMenu.AddSeparator();
        kMenu.AddItem(L"Activate Day", nullptr, 1, 1, 0);
        kMenu.AddSeparator();
        kMenu.AddItem(L"Load script...", nullptr, 4, 1, 0);
    }
    // Opens just below the clicked row, at its top plus its height.
    const unsigned long dwID = kMenu.Open(unsigned(lpClick->x), unsigned(lpClick->y + lpClick->iHeight), 2);
    if (dwID == CGui_PopupMenu::Dismissed)
        return Res_Ok;
    // The second path entry stands for a day only at depth 2, so an ambient's command passes 0
    // instead.
    return AmbientMenuCommand(lpClick->dwDepth, lpClick->dwPath[0], bAmbient ? 0 : lpClick->dwPath[1], dwID);
}

Result P::AmbientMenuCommand(unsigned long dwLevel, unsigned long a, unsigned long d, unsigned long dwID)
{
    // Branches that change the lists or the active day run on to the tree rebuild at the end.
    // Refused commands and the script choice return early and leave the tree alone.
    CKyr_EnvironmentEditor* e = GetWorld().GetEnvironmentEditor();
    CDataBase_PlayerData* lpPlayer = GetWorld().GetPlayerData();
    if (dwLevel == 1 && dwID == 2)
        e->AddAmbient();
    else if (dwLevel == 1 && dwID == 3)
    {
        // The last ambient cannot be deleted, so index 0, which the steps below fall back to,
        // still exists afterwards.
        if (e->GetNumAmbients() < 2 || a >= e->GetNumAmbients())
            return Res_Ok;
        // Moved to 0 before the delete because later ambients shift down: with ambients 0, 1 and 2
        // and the current one 2, deleting 1 would leave index 2 pointing past the end.
        e->SetCurrentAmbient(0);
        lpPlayer->SetAmbientDay(0, 0);
        e->DeleteAmbient(a);
        // DeleteAmbient leaves the sector records as they are, so their numbers could now mean
        // another ambient or none. Every sector is set to ambient 0, which also discards the
        // ambients painted on the map.
        for (unsigned long r = 0; r < e->GetNumRows(); ++r)
            for (unsigned long c = 0; c < e->GetNumColumns(); ++c)
                e->SetSectorAmbient(c, r, 0);
        // Fetched after the delete on purpose: when ambient 0 itself was removed, this is the
        // first day of the former ambient 1.
        if (CKyr_Environment::CDay* lpDay = e->GetDay(0, 0))
            if (lpWeatherSequencer)
                lpWeatherSequencer->LoadFromFile(lpDay->GetFileName(), nullptr);
    }
    else if (dwLevel == 1 && dwID == 5)
        e->AddDay(a);
    else if (dwLevel == 2 && dwID == 0)
    {
        CKyr_Environment::CAmbient* lpAmbient = e->GetAmbient(a);
        // An ambient keeps at least one day; with none, CalculateAmbientForSector would fail for
        // its sectors.
        if (!lpAmbient || lpAmbient->GetNumDays() < 2 || d >= lpAmbient->GetNumDays())
            return Res_Ok;
        e->SetCurrentAmbient(0);
        lpPlayer->SetAmbientDay(0, 0);
        e->DeleteDay(a, d);
    }
    else if (dwLevel == 2 && dwID == 1)
    {
        // Tested before anything is saved or switched, so a command for a missing day has no
        // effect, and the GetDay further down cannot return null.
        if (!e->GetDay(a, d))
            return Res_Ok;
        // The day being left must be saved before the two setters below, since GetEditedDay finds
        // it through the values they change. Saved later, its tracks would go into the new day's
        // file.
        if (CKyr_Environment::CDay* lpLeft = GetEditedDay())
            if (lpWeatherSequencer)
                lpWeatherSequencer->SaveToFile(lpLeft->GetFileName());
        e->SetCurrentAmbient(a);
        lpPlayer->SetAmbientDay(a, d);
        if (lpWeatherSequencer)
            lpWeatherSequencer->LoadFromFile(e->GetDay(a, d)->GetFileName(), nullptr);
    }
    else if (dwLevel == 2 && dwID == 4)
    {
        wchar_t szPath[CFile_System::BufferSize] = L"";
        HWND hOwner = lpAmbientPage ? lpAmbientPage->GetHwnd() : nullptr;
        if (CFile_System::GetLoadName(L"Txt File", L"txt", L"gamedata", hOwner, szPath, 1) == Res_Ok)
            LoadDayScript(a, d, szPath);
        // The tree shows day names, not script names, so it needs no rebuild.
        return Res_Ok;
    }
    else
        return Res_Ok;
    // Rebuilding also selects the row of the edited day again.
    return UpdateTree_Ambient(1);
}

Result P::MessageLoop_AmbientWeather(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam)
{
    CGui_Window* lpPage = CGui_Window::GetWindowFromHwnd(hWnd);
    if (!lpPage)
        return Res_Error;
    switch (uMessage)
    {
    case WM_SIZE: return LayoutAmbientPage(lpPage);
    // The low parameter is the control's id; the long one depends on the control and is passed on
    // unread.
    case GWM_Click: OnAmbientButton(static_cast<unsigned long>(wParam), lParam); return Res_Ok;
    case GWM_RightClick:
        // Only the tree sends click information that can be read as the structure below, so right
        // clicks from other controls are turned away.
        if (wParam != Control_Tree)
            return Res_Error;
        OpenAmbientTreeMenu(reinterpret_cast<const SGui_TreeClickInfoEx*>(lParam));
        return Res_Ok;
    case GWM_Changed:
        // OnSequencerChange uses the sequencer without testing it, so this is its guard. It also
        // turns away changes sent while the page is being built, before the pointer is stored.
        if (wParam != Control_Sequencer || !lpWeatherSequencer)
            return Res_Error;
        OnSequencerChange(lParam);
        return Res_Ok;
    default: return Res_Error;
    }
}

// ---------------------------------------------------------------------------
// Sequencer changes and the track groups
// ---------------------------------------------------------------------------
Result P::OnSequencerChange(long long iValue)
{
    // Value 1 skips the rebuild and only moves the time and draws. Any other value means the
    // tracks may differ, so the effects and animations are made again from the sequencer's data.
    if (iValue != 1)
    {
        CKyr_EnvironmentEditor* e = GetWorld().GetEnvironmentEditor();
        const unsigned long a = e->GetCurrentAmbient();
        const unsigned long d = GetWorld().GetPlayerData()->GetAmbientDay(a);
        // The effects are made first, so that the new data finds one for each weather group.
        // CreateAnimationFromMemory then takes them off the model's old animation before replacing
        // it, and the day receives the same data last.
        RefreshWeatherParams(a, d);
        e->CreateAnimationFromMemory(lpWeatherSequencer->GetSetData());
        if (CKyr_Environment::CDay* lpDay = e->GetDay(a, d))
            lpDay->RefreshDayAnimation(lpWeatherSequencer->GetSetData());
        RefreshConsole();
    }
    MoveTime();
    Render();
    return Res_Ok;
}

Result P::RefreshWeatherParams(unsigned long dwAmbient, unsigned long dwDay)
{
    CKyr_EnvironmentEditor* e = GetWorld().GetEnvironmentEditor();
    CKyr_Environment::CDay* lpDay = e->GetDay(dwAmbient, dwDay);
    if (!lpDay)
        return Res_Error;
    // The effects are not matched to their groups one by one: all are dropped and made again, so
    // pointers to a day's effects do not survive a call to this method.
    while (lpDay->GetNumWeatherEffects() > 0)
        lpDay->DeleteWeatherEffect(lpDay->GetNumWeatherEffects() - 1);
    // Groups 0 and 1 are taken as Ambient and Fog. Five groups therefore give three effects, named
    // after groups 2, 3 and 4.
    for (unsigned long g = 2; lpWeatherSequencer && g < lpWeatherSequencer->GetNumGroups(); ++g)
    {
        CKyr_WeatherEffects* lpEffect = lpDay->AddWeatherEffect();
        if (!lpEffect)
            break;
        // Room for 128 characters and the terminator; a longer group name is cut, and the last
        // element is set to zero in any case.
        wchar_t sz[129];
        const wchar_t* n = lpWeatherSequencer->GetGroupName(g);
        std::swprintf(sz, 129, L"%ls", n ? n : L"");
        sz[128] = 0;
        // The name has to be set before linking, because an effect finds its tracks through the
        // group of that name.
        lpEffect->SetName(sz);
        lpEffect->LinkAnimations(e->GetEnvironmentAnimation()->GetAnimation());
    }
    return Res_Ok;
}

Result P::_Tracks_Create_AmbientParams()
{
    // Without a sequencer there is nothing to add to, which counts as success.
    if (lpWeatherSequencer)
        CreateTrackGroup(lpWeatherSequencer, L"Ambient", AmbientGroupType, AmbientLines,
                         sizeof(AmbientLines) / sizeof(AmbientLines[0]));
    return Res_Ok;
}

Result P::_Tracks_Create_FogParams()
{
    if (lpWeatherSequencer)
        CreateTrackGroup(lpWeatherSequencer, L"Fog", FogGroupType, FogLines, sizeof(FogLines) / sizeof(FogLines[0]));
    return Res_Ok;
}

Result P::_Tracks_Create_WeatherParams()
{
    // A weather group belongs to an effect of the edited day, so without a day or a sequencer
    // neither is made.
    CKyr_Environment::CDay* lpDay = GetEditedDay();
    if (!lpDay || !lpWeatherSequencer)
        return Res_Error;
    CKyr_WeatherEffects* lpEffect = lpDay->AddWeatherEffect();
    // The effect comes before the group, so a failure here leaves no group without its effect.
    if (!lpEffect)
        return Res_Error;
    // Until no group has the name: one pass can end on a name an earlier
    // group holds, and an effect binds to the group of its name.
    wchar_t sz[64];
    std::swprintf(sz, 64, L"Weather %u", unsigned(dwWeatherCounter));
    // With the counter at 1 and groups "Weather 1" and "Weather 2" present, the loop ends on
    // "Weather 3" and the counter then goes to 4. Each pass tries a new number, and n groups can
    // hold at most n of them, so the limit on k is not reached before a free name is found.
    for (unsigned long k = 0; HasGroupNamed(lpWeatherSequencer, sz) && k <= lpWeatherSequencer->GetNumGroups(); ++k)
        std::swprintf(sz, 64, L"Weather %u", unsigned(++dwWeatherCounter));
    lpEffect->SetName(sz);
    ++dwWeatherCounter;
    // Uses the same text as the effect's name; a difference between the two would leave the effect
    // without tracks.
    CreateTrackGroup(lpWeatherSequencer, sz, WeatherGroupType, WeatherLines,
                     sizeof(WeatherLines) / sizeof(WeatherLines[0]));
    return Res_Ok;
}
