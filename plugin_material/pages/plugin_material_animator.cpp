// The "Material Animator" page: a sequencer whose "params" groups key the
// ten material parameters over time, the animation set rebuilt from its
// channels on every change, and CMaterialAnimation, which samples them.
#include "plugin_material_animation.h"

#include <cwchar>

#include "plugin_material.h"

#include "core_gui_popupmenu.h"
#include "core_gui_sequencer.h"
#include "core_gui_window.h"

namespace
{
// Runs the sequencer page that keys the material parameters, and samples the keyed channels into
// CMaterialAnimation::Values. The "Add Param" menu item creates a track group under the names that
// LinkAnimations later looks up. A change in the sequencer arrives as GWM_Changed and goes to
// MaterialTracksChanged, which updates the length or rebuilds the animation set, then moves the
// time and renders. After a rebuild the handles must be linked again before UpdateAnimations
// samples them.
const unsigned long SequencerStyle = 0x1000001;
const unsigned long TrackIcon = 11;
const unsigned long TrackFlags = 1;
const unsigned long FloatController = 0;
const unsigned long AddParamCommand = 0;
const unsigned long MenuTopEdgeAtY = 0x2;
const float MaxRange = 5.0f;
const float StartPosition = 0.1f;
const wchar_t* const TimelineTemplates = L"plugins\\plugin_material\\timelineinitdata.nwscript";
// Used both to create the group and to look up its channels, so that the two cannot drift apart.
const wchar_t* const ParamsGroup = L"params";

// "param_0" ... "param_9".
const wchar_t* const ParamNames[MaterialParams] = {L"param_0", L"param_1", L"param_2", L"param_3", L"param_4",
                                                   L"param_5", L"param_6", L"param_7", L"param_8", L"param_9"};
} // namespace

Result MaterialAnimatorMessageFunction(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam,
                                       void* lpData)
{
    // lpData is the plug-in that InitWindow_MaterialAnimator registered together with this
    // function.
    return lpData ? static_cast<CPluginSystem*>(lpData)->MessageLoop_MaterialAnimator(hWnd, uMessage, wParam, lParam)
                  : Res_Error;
}

// ---------------------------------------------------------------------------
// CMaterialAnimation

CMaterialAnimation::CMaterialAnimation()
{
    for (CMath_Vector4& v : Values)
        v = CMath_Vector4(0.0f, 0.0f, 0.0f, 0.0f);
}

CMaterialAnimation::~CMaterialAnimation() { Destroy(); }

Result CMaterialAnimation::Destroy()
{
    for (CEngine_AnimationSet::CAnimation_Handle& h : Handles)
        h.Destroy();
    return Res_Ok;
}

Result CMaterialAnimation::LinkAnimations()
{
    // Released before the set is tested, so that without a set no handle keeps pointing into an
    // earlier one.
    Destroy();
    if (!lpAnimationSet)
        return Res_Ok;
    for (unsigned long i = 0; i < MaterialParams; ++i)
        lpAnimationSet->GetHandle(ParamsGroup, ParamNames[i], Handles[i]);
    return Res_Ok;
}

Result CMaterialAnimation::UpdateAnimations(float fTime)
{
    if (!lpAnimationSet)
        return Res_Ok;
    for (unsigned long i = 0; i < MaterialParams; ++i)
    {
        CEngine_AnimationSet::CAnimation_Handle& h = Handles[i];
        // The controller type decides how the channel is sampled. Any type other than the two
        // below leaves Values[i] at its last value.
        const int iType = h.GetControlerType();
        if (iType == CEngine_AnimationSet::Controller_FloatTCB)
        {
            // Sampled into a local, so a failed read does not disturb Values[i]. A sample of 0.25
            // becomes (0.25, 0.25, 0.25, 0.25).
            float v = 0.0f;
            if (h.GetFloat(v, fTime) == Res_Ok)
                Values[i] = CMath_Vector4(v, v, v, v);
        }
        else if (iType == CEngine_AnimationSet::Controller_FloatLinear4)
            h.GetVector(Values[i], fTime);
    }
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// The page

Result CPluginSystem::InitWindow_MaterialAnimator(CGui_Window* lpPage)
{
    if (!lpPage)
        return Res_Error;
    lpPage->SetMessageFunction(MaterialAnimatorMessageFunction, this);
    // Control id 0 is what the message loop tests in wParam to recognise the sequencer.
    lpSequencer = lpPage->AddSequencer(0, SequencerStyle, 0);
    if (lpSequencer)
    {
        lpSequencer->SetTextColor(CMath_Color(0.0f, 0.0f, 0.0f, 1.0f));
        // 0xBF is 191, so each channel is 191/255, about 0.75: a light grey.
        lpSequencer->SetBackColor(CMath_Color(0xBF / 255.0f, 0xBF / 255.0f, 0xBF / 255.0f, 1.0f));
        lpSequencer->SetTimelineFlags(1);
        lpSequencer->SetMaxRange(MaxRange);
        lpSequencer->SetCurrentRange(StartPosition);
        lpSequencer->LoadTimelineInitData(TimelineTemplates);
        lpSequencer->SetTitle(L"Material Animation Track");
        // Every viewport gets the same sequencer; without one the viewports are left as they are.
        for (CViewport& v : Viewports)
            v.SetSequencer(lpSequencer);
    }
    lpPage->Resize();
    return Res_Ok;
}

Result CPluginSystem::MessageLoop_MaterialAnimator(HWND hWnd, unsigned int uMessage, unsigned long long wParam,
                                                   long long lParam)
{
    CGui_Window* lpPage = CGui_Window::GetWindowFromHwnd(hWnd);
    if (!lpPage)
        return Res_Error;
    if (uMessage == WM_SIZE)
        return FitPageToFirstControl(lpPage);
    // For a click lParam carries the address of the button's rectangle, so a null one is ignored.
    if (uMessage == GWM_Click && wParam == 0 && lParam)
        OpenTrackViewMenu(lpPage, reinterpret_cast<const RECT*>(lParam));
    else if (uMessage == GWM_Changed && wParam == 0 && lpSequencer)
        MaterialTracksChanged(lParam);
    return Res_Error;
}

Result CPluginSystem::OpenTrackViewMenu(CGui_Window* lpPage, const RECT* lpButton)
{
    CGui_PopupMenu kMenu;
    if (kMenu.Create(lpPage, L"TRACK VIEW MENU") != Res_Ok)
        return Res_Error;
    kMenu.AddItem(L"Add Param", L"Creates track group for params", AddParamCommand, TrackIcon, 0);
    // The menu opens at the button's lower left corner.
    const unsigned long dwChosen = kMenu.Open(static_cast<unsigned long>(lpButton->left),
                                              static_cast<unsigned long>(lpButton->bottom), MenuTopEdgeAtY);
    if (dwChosen == AddParamCommand && lpSequencer)
        _Tracks_Create_Material(MaterialParamsGroupCode);
    return Res_Ok;
}

Result CPluginSystem::MaterialTracksChanged(long long lParam)
{
    // A change of length leaves the channels in place, so the handles stay valid and nothing is
    // relinked.
    if (lParam == 1)
        AnimationSet.SetLength(lpSequencer->GetMaxRange());
    else
    {
        // The order matters: rebuilding the set makes the old handles invalid, so the material's
        // and the viewports' links are renewed before MoveTime and Render use them.
        AnimationSet.CreateFromChannelSetData(lpSequencer->GetSetData());
        MaterialAnimation.LinkAnimations();
        for (CViewport& v : Viewports)
            v.LinkAnimations(DialogCommon.GetModel());
    }
    MoveTime();
    return Render();
}

Result CPluginSystem::_Tracks_Create_Material(unsigned long dwCode)
{
    if (!lpSequencer)
        return Res_Ok;
    // Any other code creates no group and only brings the scroll bar up to date.
    if (dwCode == MaterialParamsGroupCode)
    {
        const unsigned long dwGroup =
            lpSequencer->CreateGroup(ParamsGroup, L"Generic param track", TrackIcon, TrackFlags, dwCode);
        // The lines need a valid group, so none are created when CreateGroup fails. On success
        // there is one float line for each name that LinkAnimations binds.
        if (dwGroup != CGui_Sequencer::None)
            for (const wchar_t* lpName : ParamNames)
                lpSequencer->CreateLine(dwGroup, lpName, FloatController, TrackFlags);
    }
    lpSequencer->SyncScrollbar();
    return Res_Ok;
}
