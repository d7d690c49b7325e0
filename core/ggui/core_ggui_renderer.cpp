/*
 * Connects GUI windows to the layouts that draw them and give them sound. Create stores the
 * systems and hooks the desktop's messages; SetLayout puts a raw layout pointer into a window's
 * render data, and RenderControl later reads it and passes each stream to _RenderStream. Messages
 * travel the other way, through InspectCallback to the layout's sound entries. Slider and progress
 * texts are written into one shared buffer, so drawing is not reentrant. Because windows hold raw
 * pointers, layouts may be deleted only after ForgetLayouts has cleared them.
 */
#include "core_ggui_renderer.h"

#include "core_audio_sound.h"
#include "core_audio_system.h"
#include "core_ggui_button.h"
#include "core_ggui_progress.h"
#include "core_ggui_slider.h"
#include "core_ggui_system.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"
#include "core_system_init.h"

#include <windows.h>

#include <cmath>

namespace
{
// GetTickCount wraps to 0 after about 49.7 days, so take differences between two readings in
// unsigned arithmetic.
unsigned long SystemClock() { return GetTickCount(); }

// One clock for the whole process: replacing it through any renderer changes it for all of them.
CG_Renderer::ClockFunction gpClock = SystemClock;

// floor(current x width / items) limited to 1 ... 100000; no items gives 1.
float ProgressWidth(CG_Progress* lpProgress, float fWidth)
{
    const unsigned long dwItems = lpProgress->GetNumItems();
    if (!dwItems)
        return 1.0f;
    // Working in double avoids integer overflow and integer division. 30 of 100 items on a width
    // of 250 gives 75; 1 of 300 on 200 gives floor(0.67) = 0, which is raised to 1 below.
    double w = std::floor(static_cast<double>(lpProgress->GetCurrentItem()) * fWidth / dwItems);
    // Written as a negated comparison so that a NaN, which fails every ordered comparison, also
    // ends up as 1.
    if (!(w >= 1.0))
        w = 1.0;
    return static_cast<float>(w > 100000.0 ? 100000.0 : w);
}
} // namespace

CG_Renderer::CG_Renderer()
    : lpGui(nullptr), lpAudio(nullptr), lpDefaultTexture(nullptr), lpLanguage(nullptr), fToolTipTime(0.0f),
      lpToolTipWindow(nullptr), lpBuild(CreateTreeBuild())
{
}

CG_Renderer::~CG_Renderer()
{
    Destroy();
    DeleteTreeBuild(lpBuild);
}

Result CG_Renderer::SetClock(ClockFunction lpFunction)
{
    // Null is replaced here, so gpClock always points to a function and GetClock can call it
    // without a check.
    gpClock = lpFunction ? lpFunction : SystemClock;
    return Res_Ok;
}

unsigned long CG_Renderer::GetClock() { return gpClock(); }

Result CG_Renderer::Create(CGraphics_System* lpGraphics, CAudio_System* lpAudioSystem, CG_System* lpGuiSystem)
{
    SetGraphicsSystem(lpGraphics);
    kLayouts.SetGraphicsSystem(lpGraphics);
    kGizmos.SetGraphicsSystem(lpGraphics);
    SetAudioSystem(lpAudioSystem);
    lpGui = lpGuiSystem;
    kGizmos.Destroy();
    if (lpGui)
        lpGui->GetDesktopWindow()->SetMessageInspectCallback(InspectCallback, this);
    return Res_Ok;
}

Result CG_Renderer::Destroy()
{
    kGizmos.Destroy();
    // Has to come before DeleteAll: the walk clears each window's pointer into the layout tree,
    // and after the deletion those pointers would dangle. With no input system there is no tree to
    // walk and windows keep their pointers.
    if (lpGui)
        ForgetLayouts(lpGui->GetDesktopWindow());
    kLayouts.GoToRootFolder();
    kLayouts.DeleteAll();
    lpToolTipWindow = nullptr;
    return Res_Ok;
}

// Depth first without recursion, so a deep tree needs no stack.
Result CG_Renderer::ForgetLayouts(CG_Window* lpRoot)
{
    TArray<CG_Window*> kPending;
    if (CG_Window** p = kPending.Add())
        *p = lpRoot;
    while (kPending.GetNumItems())
    {
        // The window pointer is copied out first because GetLast points into the array, whose last
        // element is removed on the next line.
        CG_Window* lpWindow = *kPending.GetLast();
        kPending.DeleteLast();
        lpWindow->GetRenderData()->lpLayout = nullptr;
        // Both the function and its data must match, so a callback installed by another renderer
        // or by other code stays in place.
        if (lpWindow->GetMessageInspectCallback() == InspectCallback && lpWindow->GetMessageInspectData() == this)
            lpWindow->SetMessageInspectCallback(nullptr, nullptr);
        for (unsigned long i = 0; i < lpWindow->GetNumChildren(); ++i)
            if (CG_Window** p = kPending.Add())
                *p = lpWindow->GetControlFromIndex(i);
    }
    return Res_Ok;
}

Result CG_Renderer::MoveTime(float fStep)
{
    // The call that notices a new window only resets the time; its step is not counted. From 0.9 a
    // step of 0.3 gives 1, not 1.2. A null mouse-over window is compared like any other, so the
    // time also grows while the pointer rests on no window.
    if (!lpGui)
        fToolTipTime = -1.0f;
    else if (CG_Window::GetMouseOverWindow() == lpToolTipWindow)
        fToolTipTime = fToolTipTime + fStep > 1.0f ? 1.0f : fToolTipTime + fStep;
    else
    {
        fToolTipTime = 0.0f;
        lpToolTipWindow = CG_Window::GetMouseOverWindow();
    }
    CGraphics_System* lpSystem = GetGraphicsSystem();
    if (lpSystem)
        kGizmos.MoveTime(fStep, lpSystem->GetViewWidth(), lpSystem->GetViewHeight());
    return Res_Ok;
}

Result CG_Renderer::CreateResource(CG_RendererLayoutHandle& kHandle, const wchar_t* lpPath, unsigned long dwFlags)
{
    kHandle.Set(kLayouts.CreateResource(lpPath, dwFlags));
    return kHandle.IsEmpty() ? Res_Error : Res_Ok;
}

unsigned long CG_Renderer::LayoutFlags() const
{
    return gbEditor == 1 ? static_cast<unsigned long>(TTreeGui<CControlLayout>::Flag_Reload) : 0UL;
}

Result CG_Renderer::GiveLayout(CG_Window* lpWindow, const wchar_t* lpPath)
{
    CG_ControlLayout* lpLayout = kLayouts.CreateResource(lpPath, LayoutFlags());
    // Without a layout the window is left untouched and keeps its earlier layout and gizmos.
    if (!lpLayout)
        return Res_Ok;
    // The record replaces the window's whole render data, so gizmos have to be added after the
    // layout is set.
    SG_RenderData kData;
    kData.lpLayout = lpLayout;
    return lpWindow->SetRenderData(kData);
}

Result CG_Renderer::SetLayout(CG_Window* lpWindow, const wchar_t* lpPath)
{
    if (!lpWindow || !lpPath)
        return Res_Error;
    GiveLayout(lpWindow, lpPath);
    return Res_Ok;
}

Result CG_Renderer::SetLayoutFromHandle(CG_Window* lpWindow, CG_RendererLayoutHandle& kHandle)
{
    if (!lpWindow || kHandle.IsEmpty())
        return Res_Error;
    SG_RenderData kData;
    kData.lpLayout = kHandle.Get();
    return lpWindow->SetRenderData(kData);
}

Result CG_Renderer::RenderGizmos(CG_Window* lpWindow, float fFade)
{
    SG_RenderData* lpData = lpWindow->GetRenderData();
    // Filter states are set once per window, just before its first gizmo; a window without gizmos
    // leaves the sprite renderer's states alone.
    int bStates = 0;
    for (unsigned long i = 0; i < SG_RenderData::NumGizmos; ++i)
    {
        CG_GizmoHandle::Node* lpGizmo = lpData->kGizmos[i].GetObjectW();
        if (!lpGizmo)
            continue;
        CGraphics_SpriteRenderer* lpSprites = GetGraphicsSystem() ? GetGraphicsSystem()->GetSpriteRenderer() : nullptr;
        if (!bStates && lpSprites)
        {
            lpSprites->SetRenderState(CGraphics_SpriteRenderer::RDS_MagFilter, 10);
            lpSprites->SetRenderState(CGraphics_SpriteRenderer::RDS_MinFilter, 10);
            lpSprites->SetRenderState(CGraphics_SpriteRenderer::RDS_MipFilter, 10);
            bStates = 1;
        }
        lpGizmo->Render(GetGraphicsSystem(), lpDefaultTexture, fFade);
    }
    return Res_Ok;
}

Result CG_Renderer::RenderControl(CG_Window* lpWindow, unsigned long dwFlags, unsigned long dwPhase, void*)
{
    if (!lpWindow)
        return Res_Error;
    CG_ControlLayout* lpLayout = lpWindow->GetRenderData()->lpLayout;
    if (!lpLayout)
        return Res_Ok;
    // A window whose inherited window is neither showing nor hiding is drawn at full strength.
    // Hiding at 0.25 gives a fade of 0.75.
    float fFade = 1.0f;
    if (CG_Window* lpInherited = lpWindow->GetInherited())
    {
        if (lpInherited->GetWindowState() == CG_Window::State_Showing)
            fFade = lpInherited->GetCurrentStatePercentage();
        else if (lpInherited->GetWindowState() == CG_Window::State_Hiding)
            fFade = 1.0f - lpInherited->GetCurrentStatePercentage();
    }
    if (dwPhase != 0)
        return RenderGizmos(lpWindow, fFade);
    TRectangle<float> kRect(lpWindow->GetScreenX(), lpWindow->GetScreenY(), lpWindow->GetWidth(),
                            lpWindow->GetHeight());
    for (unsigned long s = 0; s < lpLayout->GetNumStreams(); ++s)
    {
        // Window kinds not handled in the switch pass on whatever the shared buffer holds at that
        // moment.
        const wchar_t* lpText = kTextBuffer.Get();
        unsigned long dwStreamFlags = dwFlags;
        // A fresh copy for each stream, so narrowing the progress fill does not affect the streams
        // after it.
        TRectangle<float> kStreamRect = kRect;
        switch (lpWindow->GetType())
        {
        case GuiType_Button:
            lpText = static_cast<CG_Button*>(lpWindow)->GetName()->Get();
            break;
        case GuiType_CheckBox:
            lpText = static_cast<CG_CheckBox*>(lpWindow)->GetName()->Get();
            // The caller's flags are replaced, GUIState_Disabled included, so a disabled check box
            // looks the same as an enabled one.
            dwStreamFlags = static_cast<CG_CheckBox*>(lpWindow)->GetPressed()
                                ? (GUIState_LButtonDown | GUIState_MouseOver)
                                : GUIState_MouseOver;
            break;
        case GuiType_Slider:
            // The text, such as "3/10", is written for stream 0 and later streams read it from the
            // buffer again.
            if (s == 0)
            {
                CG_Slider* lpSlider = static_cast<CG_Slider*>(lpWindow);
                kTextBuffer.Write(L"%d/%d", static_cast<int>(lpSlider->GetCurrent()),
                                  static_cast<int>(lpSlider->GetNumItems()));
            }
            lpText = kTextBuffer.Get();
            break;
        case GuiType_Progress:
        {
            CG_Progress* lpProgress = static_cast<CG_Progress*>(lpWindow);
            kTextBuffer.Write(L"%d/%d", static_cast<int>(lpProgress->GetCurrentItem()),
                              static_cast<int>(lpProgress->GetNumItems()));
            lpText = kTextBuffer.Get();
            // Stream 1 is the filled part: at 25 of 100 items on a bar 200 wide it is drawn 50
            // wide, while the other streams keep the full width.
            if (s == 1)
                kStreamRect.width = ProgressWidth(lpProgress, kRect.width);
            break;
        }
        default:
            break;
        }
        _RenderStream(lpWindow, dwStreamFlags, lpLayout->GetStream(s), fFade, lpText, kStreamRect);
    }
    return Res_Ok;
}

Result CG_Renderer::RenderLayout(CG_RendererLayoutHandle& kHandle, TRectangle<float>& kRect, float fFade,
                                 unsigned long dwFlags, const wchar_t* lpText, CG_Window* lpWindow)
{
    CG_ControlLayout* lpLayout = kHandle.Get();
    if (!lpLayout)
        return Res_Error;
    // The text goes in as an argument, not as the format, so percent signs in it are copied
    // literally.
    kTextBuffer.Write(L"%s", lpText ? lpText : L"");
    for (unsigned long s = 0; s < lpLayout->GetNumStreams(); ++s)
    {
        unsigned long dwStreamFlags = dwFlags;
        // The value for a missing window matches none of the kinds tested below, so the branches
        // that use lpWindow are skipped.
        const unsigned long dwType = lpWindow ? lpWindow->GetType() : 0xFFFFFFFF;
        if (dwType == GuiType_CheckBox)
            dwStreamFlags = static_cast<CG_CheckBox*>(lpWindow)->GetPressed()
                                ? (GUIState_LButtonDown | GUIState_MouseOver)
                                : GUIState_MouseOver;
        else if ((dwType == GuiType_Scrollbar || dwType == GuiType_Slider) && s == 0)
            kRect = TRectangle<float>(lpWindow->GetScreenX(), lpWindow->GetScreenY(), lpWindow->GetWidth(),
                                      lpWindow->GetHeight());
        else if (dwType == GuiType_Progress)
        {
            CG_Progress* lpProgress = static_cast<CG_Progress*>(lpWindow);
            kTextBuffer.Write(L"%d/%d", static_cast<int>(lpProgress->GetCurrentItem()),
                              static_cast<int>(lpProgress->GetNumItems()));
            if (s == 1)
            {
                // kRect belongs to the caller, so its width is narrowed for this one stream and
                // then restored. The continue keeps stream 1 from being drawn a second time by the
                // common call below.
                const float fWidth = kRect.width;
                kRect.width = ProgressWidth(lpProgress, fWidth);
                _RenderStream(lpWindow, dwStreamFlags, lpLayout->GetStream(s), fFade, kTextBuffer.Get(), kRect);
                kRect.width = fWidth;
                continue;
            }
        }
        _RenderStream(lpWindow, dwStreamFlags, lpLayout->GetStream(s), fFade, kTextBuffer.Get(), kRect);
    }
    return Res_Ok;
}

Result CG_Renderer::InspectCallback(CG_Window* lpReceiver, CG_Window*, unsigned long dwMessage, unsigned long dwParam,
                                    void* lpData, void* lpInspectData)
{
    // The inspect data is the renderer that Create registered; this static function only turns it
    // back into an object, and its result is Res_Ok whatever the renderer returns.
    if (lpInspectData)
        static_cast<CG_Renderer*>(lpInspectData)->InspectMessageOnControl(lpReceiver, dwMessage, dwParam, lpData);
    return Res_Ok;
}

Result CG_Renderer::InspectMessageOnControl(CG_Window* lpWindow, unsigned long dwMessage, unsigned long,
                                            const void*)
{
    CG_ControlLayout* lpLayout = lpWindow ? lpWindow->GetRenderData()->lpLayout : nullptr;
    if (!lpLayout || dwMessage >= FirstSilentMessage)
        return Res_Ok;
    for (unsigned long i = 0; i < lpLayout->GetNumSoundEntries(); ++i)
    {
        CG_MessageInterceptData* lpEntry = lpLayout->GetSoundEntry(i);
        // An entry can exist without a sound; it is passed over and the search goes on.
        if (lpEntry->dwMessage != dwMessage || !lpEntry->lpSound)
            continue;
        lpEntry->lpSound->SetVolume(1.0f);
        lpEntry->lpSound->Play(0);
    }
    return Res_Ok;
}

Result CG_Renderer::LoadLanguageFromFolder(const wchar_t* lpFolder)
{
    wchar_t szDirectory[2048];
    // GetCurrentDirectoryW returns 0 on failure and the needed size when the buffer is too small.
    // In both cases the buffer holds no usable path, so it is emptied before being passed on.
    const DWORD dwLength = GetCurrentDirectoryW(2048, szDirectory);
    if (!dwLength || dwLength >= 2048)
        szDirectory[0] = 0;
    return kTextHolder.LoadFromFolder(szDirectory, lpFolder);
}

Result CG_Renderer::SetGui(CG_System* lpSystem)
{
    // Only the pointer changes: unlike Create, this neither installs the inspect callback on the
    // new desktop nor removes it from the old one. With null, Destroy skips the window walk.
    lpGui = lpSystem;
    return Res_Ok;
}

Result CG_Renderer::SetAudioSystem(CAudio_System* lpSystem)
{
    // The layout tree has its own copy of the pointer, so both are changed together here.
    lpAudio = lpSystem;
    kLayouts.SetAudioSystem(lpSystem);
    return Res_Ok;
}

Result CG_Renderer::SetDefaultTexture(CGraphics_Texture* lpTexture)
{
    // Handed to every gizmo when it is rendered, so a change takes effect at the next draw.
    lpDefaultTexture = lpTexture;
    return Res_Ok;
}

Result CG_Renderer::SetLanguage(CSys_Language* lpNewLanguage)
{
    lpLanguage = lpNewLanguage;
    return Res_Ok;
}

Result CG_Renderer::SetToolTipTime(float fTime)
{
    // Stored unchecked, and the next MoveTime continues from it if the mouse-over window is
    // unchanged. A negative value therefore works as a delay: from -2, steps of 0.5 need four
    // calls to reach 0.
    fToolTipTime = fTime;
    return Res_Ok;
}
