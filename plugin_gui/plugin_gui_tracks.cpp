// The track page: a sequencer whose groups animate the parameters of the
// element layout's render nodes (one group kind per render-node kind), and
// the element animation rebuilt from its channels. Nothing of the plug-in's
// own windows builds this page.
#include "plugin_gui_system.h"

#include "core_animation_set.h"
#include "core_gui.h"
#include "core_gui_popupmenu.h"
#include "kyr_editor_plugin_pages.h"

namespace
{
// Lines shared by all group kinds, added after the kind's own head lines. The colour line must
// stay at index 7, because _Tracks_Create picks it out by that position.
const wchar_t* const kTail[] = {L"offset_x",     L"offset_y",      L"border_left", L"border_top",
                                L"border_right", L"border_bottom", L"opacity",     L"color"};
const wchar_t* const kIconHead[] = {L"x", L"y", L"width", L"height"};
const wchar_t* const k2x2Head[] = {L"x", L"y", L"width_left", L"width_right", L"height_top", L"height_bottom"};
const wchar_t* const k2x1Head[] = {L"x", L"y", L"width_left", L"width_right", L"height"};
const wchar_t* const k1x2Head[] = {L"x", L"y", L"width", L"height_top", L"height_bottom"};
const wchar_t* const kFontHead[] = {L"kerning"};

// One row ties a menu entry to the track group it creates.
struct STrackGroup
{
    // The value the popup menu returns for this entry; it must differ between rows, or one choice
    // would create two groups.
    unsigned long dwMenuID;
    unsigned long dwType;
    const wchar_t* lpTitle;
    const wchar_t* lpDescription;
    // The skin is used for the group and again for each of its lines.
    unsigned long dwIcon, dwSkin;
    const wchar_t* const* lpHead;
    // Must equal the length of the lpHead array, since the loop in _Tracks_Create reads that many
    // entries without another check.
    unsigned long dwHeadLines;
    const wchar_t* lpMenuText;
    const wchar_t* lpMenuHelp;
    unsigned long dwMenuIcon;
};
// A group gets its head lines plus the eight of kTail: an icon group has 4 + 8 = 12 lines, a 2x2
// bitmap 14 and a font 9.
const STrackGroup kGroups[] = {
    {0, CPluginSystem::Track_Icon, L"Icon Track", L"Generic icon track", 11, 1, kIconHead, 4, L"Add Icon Group",
     L"Creates track group for icon.", 211},
    {1, CPluginSystem::Track_Bitmap2x2, L"Bitmap 2x2 Track", L"Generic bitmap 2x2 track", 55, 2, k2x2Head, 6,
     L"Add Bitmap 2x2 Group", L"Creates track group for bitmap 2x2.", 27},
    {2, CPluginSystem::Track_Bitmap2x1, L"Bitmap 2x1 Track", L"Generic bitmap 2x1 track", 55, 2, k2x1Head, 5,
     L"Add Bitmap 2x1 Group", L"Creates track group for bitmap 2x1.", 27},
    {3, CPluginSystem::Track_Bitmap1x2, L"Bitmap 1x2 Track", L"Generic bitmap 1x2 track", 55, 2, k1x2Head, 5,
     L"Add Bitmap 1x2 Group", L"Creates track group for bitmap 1x2.", 27},
    {4, CPluginSystem::Track_Font, L"Font Track", L"Generic font track", 174, 5, kFontHead, 1, L"Add Font Group",
     L"Creates track group for font.", 213},
};

Result ForwardTracks(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam, void* lpData)
{
    return lpData ? static_cast<CPluginSystem*>(lpData)->MessageLoop_ElementsTracks(hWnd, uMessage, wParam, lParam)
                  : Res_Error;
}
} // namespace

// Nulls the need for a second setup call: the page's messages are routed here first, then the
// sequencer becomes control 0 of the page. That number is what MessageLoop_ElementsTracks compares
// wParam with.
Result CPluginSystem::InitWindow_ElementsTracks(CGui_Window* lpPage)
{
    if (!lpPage)
        return Res_Error;
    lpPage->SetMessageFunction(ForwardTracks, this);
    lpTrackSequencer = AddControlToWindow<CGui_Sequencer>(lpPage, 0, 0x1000001, 0);
    if (lpTrackSequencer)
    {
        lpTrackSequencer->SetTextColor(CMath_Color(0.0f, 0.0f, 0.0f, 1.0f));
        lpTrackSequencer->SetBackColor(CMath_Color(static_cast<unsigned long>(0xBFBFBF)));
        lpTrackSequencer->SetMaxRange(5.0f);
        lpTrackSequencer->SetCurrentRange(0.1f);
        lpTrackSequencer->LoadTimelineInitData(L"plugins\\plugin_gui\\timelineinitdata.nwscript");
        lpTrackSequencer->SetTitle(L"Sequencer Test Animation");
    }
    lpPage->Resize();
    return Res_Ok;
}

// Size messages return the result of the fitting. Clicks and changes of the sequencer are acted on
// and still answered with Res_Error, as in the other page loops.
Result CPluginSystem::MessageLoop_ElementsTracks(HWND hWnd, unsigned int uMessage, unsigned long long wParam,
                                                 long long lParam)
{
    CGui_Window* lpPage = CGui_Window::GetWindowFromHwnd(hWnd);
    if (!lpPage)
        return Res_Error;
    if (uMessage == WM_SIZE)
        return FitPageToFirstControl(lpPage);
    // For a click lParam carries a pointer to the button's rectangle, so a zero value has to be
    // ruled out before the cast.
    if (uMessage == GWM_Click && wParam == 0 && lParam)
        TrackMenu(lpPage, reinterpret_cast<const RECT*>(lParam));
    else if (uMessage == GWM_Changed && wParam == 0 && lpTrackSequencer)
        TracksChanged(lParam);
    return Res_Error;
}

// Opens the menu at the lower left corner of the button and creates the group whose number comes
// back. A number that matches no row creates nothing.
Result CPluginSystem::TrackMenu(CGui_Window* lpPage, const RECT* lpButton)
{
    CGui_PopupMenu kMenu;
    if (kMenu.Create(lpPage, L"TRACK VIEW MENU") != Res_Ok)
        return Res_Error;
    for (const STrackGroup& g : kGroups)
        kMenu.AddItem(g.lpMenuText, g.lpMenuHelp, g.dwMenuID, g.dwMenuIcon, 0);
    const unsigned long dwChosen =
        kMenu.Open(static_cast<unsigned long>(lpButton->left), static_cast<unsigned long>(lpButton->bottom), 2);
    for (const STrackGroup& g : kGroups)
        if (g.dwMenuID == dwChosen && lpTrackSequencer)
            _Tracks_Create(g.dwType);
    return Res_Ok;
}

// Needs a sequencer, which the message loop has checked. With lParam 1 just the length and current
// time are carried over; other values rebuild the animation from the channels.
Result CPluginSystem::TracksChanged(long long lParam)
{
    if (lParam == 1)
    {
        CEngine_AnimationSet* lpSet = kRenderer.GetAnimation();
        if (lpSet)
        {
            lpSet->SetLength(lpTrackSequencer->GetMaxRange());
            kRenderer.SetCurrentTime(lpTrackSequencer->GetCurrentRange());
        }
    }
    else
        _InitGuiElementAnimation();
    // Shows the change at once instead of waiting for the next frame. It also moves the sequencer
    // and the preview on by one TimeStep.
    MoveTime();
    return Render();
}

Result CPluginSystem::_Tracks_Create(unsigned long dwType)
{
    if (!lpTrackSequencer)
        return Res_Ok;
    for (const STrackGroup& g : kGroups)
    {
        if (g.dwType != dwType)
            continue;
        const unsigned long dwGroup =
            lpTrackSequencer->CreateGroup(g.lpTitle, g.lpDescription, g.dwIcon, g.dwSkin, g.dwType);
        // Leaves the loop rather than the function, so the scroll bar is still synchronised after
        // a failed creation.
        if (dwGroup == 0xFFFFFFFF)
            break;
        for (unsigned long k = 0; k < g.dwHeadLines; ++k)
            lpTrackSequencer->CreateLine(dwGroup, g.lpHead[k], 0, g.dwSkin);
        // Compares pointers, not text. This works because lpLine is a copy of the array's own
        // element; the colour line gets 1 as its third argument and the others get 0.
        for (const wchar_t* lpLine : kTail)
            lpTrackSequencer->CreateLine(dwGroup, lpLine, lpLine == kTail[7] ? 1 : 0, g.dwSkin);
        break;
    }
    lpTrackSequencer->SyncScrollbar();
    return Res_Ok;
}

// Does nothing without a sequencer, which lets _GenerateGui call it freely. The set is refilled
// from the sequencer's channels before SetLayoutAnimation applies it, so the layout gets the new
// data.
Result CPluginSystem::_InitGuiElementAnimation()
{
    if (!lpTrackSequencer)
        return Res_Ok;
    if (CEngine_AnimationSet* lpSet = kRenderer.GetAnimation())
        lpSet->CreateFromChannelSetData(lpTrackSequencer->GetSetData());
    return kRenderer.SetLayoutAnimation();
}
