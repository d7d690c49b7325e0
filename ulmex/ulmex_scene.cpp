// Scenes and the engine system's scene list.
#include "ulmex_scene.h"

#include "ulmex_system.h"

#include "core_file_report.h"
#include "core_ggui_messages.h"
#include "core_ggui_popup.h"
#include "core_ggui_window.h"

float CEngine_Scene::fSkipFrameTime = 0.0f;
int CEngine_Scene::bRenderProfiler = 0;
int CEngine_Scene::bWriteProfilerToFile = 0;

CEngine_SystemResource::~CEngine_SystemResource() {}

CEngine_Scene::CEngine_Scene()
    : lpGraphics(nullptr), lpAudio(nullptr), lpScriptSystem(nullptr), lpAnimationSystem(nullptr), lpMouse(nullptr),
      lpConsole(nullptr), lpDesktop(nullptr), lpGuiDesktop(nullptr), lpFrameTimer(nullptr), lpGameTimer(nullptr),
      lpSystem(nullptr), lpGuiRenderer(nullptr), lpPostProcessor(nullptr), lpStreamer(nullptr), lpStats(nullptr),
      dwUserDword(0), lpUserVoid(nullptr)
{
}

CEngine_Scene::~CEngine_Scene() {}

Result CEngine_Scene::InitializeScene(CEngine_Scene& kChild)
{
    if (!lpSystem)
        return Res_Error;
    // Has to precede the initialisation, which runs the child's Create: that method can then
    // already read the user data. The parent is set only afterwards, so Create cannot rely on it.
    kChild.SetUserData(dwUserDword, lpUserVoid);
    lpSystem->InitalizeScene(&kChild, 0);
    kChild.SetParent(this);
    return Res_Ok;
}

Result CEngine_Scene::ActivateScene(DWORD dwIndex, DWORD dwParam, void* lpData)
{
    if (!lpSystem)
        return Res_Error;
    return lpSystem->ActivateScene(dwIndex, dwParam, lpData);
}

int CEngine_Scene::IsMouseInsideRect(TRectangle<float>& kRect)
{
    if (!lpMouse)
        return 0;
    return kRect.IsPointInside(lpMouse->GetMouseX(), lpMouse->GetMouseY());
}

CG_Popup* CEngine_Scene::CreatePopup(CG_Window* lpOwner, DWORD dwID, float x, float y, DWORD dwAlignment,
                                     float fWidth, float fItemHeight)
{
    if (!lpGuiDesktop || lpGuiDesktop->GetNumChildren() == 0)
        return nullptr;
    CG_Popup* lpPopup = nullptr;
    // Stops at the first child whose type says popup; that type check is what the cast relies on.
    // The same window serves every caller, so a second call takes it over with new settings.
    for (unsigned long i = 0; i < lpGuiDesktop->GetNumChildren() && !lpPopup; ++i)
    {
        CG_Window* lpChild = lpGuiDesktop->GetControlFromIndex(i);
        if (lpChild && lpChild->GetType() == GuiType_Popup)
            lpPopup = static_cast<CG_Popup*>(lpChild);
    }
    if (!lpPopup)
        return nullptr;
    const float fViewWidth = lpGraphics ? lpGraphics->GetViewWidth() : 0.0f;
    const float fViewHeight = lpGraphics ? lpGraphics->GetViewHeight() : 0.0f;
    // Lets the popup use the whole view. Without a graphics system the rectangle has no area.
    lpPopup->SetClipRect(TRectangle<float>(0.0f, 0.0f, fViewWidth, fViewHeight));
    lpPopup->SetOriginX(x);
    lpPopup->SetOriginY(y);
    lpPopup->SetSize(fWidth, 0.0f);
    lpPopup->SetAlignment(dwAlignment);
    lpPopup->SetLineHeight(fItemHeight);
    lpPopup->SetCallbackWindow(lpOwner);
    lpPopup->SetPopupID(dwID);
    // Comes last, so the popup is activated with its new place, owner and id and not with those of
    // the previous caller.
    lpPopup->Activate();
    return lpPopup;
}

// ---------------------------------------------------------------------------
// The scene list of CEngine_System

Result CEngine_System::AddScene(CEngine_Scene* lpScene)
{
    // The scene must be in the list before it is initialised, because InitalizeScene takes the
    // window's number from the list's length. If the list cannot take it, the scene is left
    // uninitialised.
    if (!lpScene || !kScenes.Add(lpScene))
    {
        FileReport(Log_Error, L"CEngine_System:: critical error: failed to add scene");
        return Res_Error;
    }
    InitalizeScene(lpScene, 1);
    // The first scene added becomes the current one without a call to its Activate; ActivateScene
    // is what makes that call. Its Deactivate can therefore be the first of the two it receives.
    if (!lpActiveScene)
        lpActiveScene = lpScene;
    return Res_Ok;
}

Result CEngine_System::InitalizeScene(CEngine_Scene* lpScene, int dCreateWindow)
{
    if (!lpScene)
    {
        FileReport(Log_Error, L"CEngine_System:: critical error: failed to initialize scene");
        return Res_Error;
    }
    lpScene->SetEngineSystem(this);
    // The services are handed over as plain pointers, taken at this moment. If the system later
    // replaces one, such as its graphics pointer, the scene keeps the old value until it is
    // initialised again.
    lpScene->lpGraphics = lpGraphics;
    lpScene->lpAudio = lpAudio;
    lpScene->lpScriptSystem = lpScriptSystem;
    lpScene->lpAnimationSystem = lpAnimationSystem;
    lpScene->lpMouse = &kMouse;
    lpScene->lpConsole = &kConsole;
    lpScene->lpDesktop = nullptr;
    // Numbers the window after the newest list entry, so the third scene added passes 2. This
    // matches the scene only directly after AddScene has appended it; child scenes, which are not
    // listed, come with 0 and get no window.
    if (dCreateWindow == 1)
        lpScene->lpDesktop = kGui.GetDesktopWindow()->AddWindow(kScenes.GetNumItems() - 1);
    lpScene->lpGuiDesktop = kGui.GetDesktopWindow();
    lpScene->lpFrameTimer = &kFrameTimer;
    lpScene->lpGameTimer = &kGameTimer;
    lpScene->lpSystem = this;
    lpScene->lpGuiRenderer = lpGuiRenderer;
    lpScene->lpPostProcessor = lpPostProcessor;
    lpScene->lpStreamer = &kStreamer;
    lpScene->lpStats = fStats;
    // Runs after every pointer above is set, so the scene can use its services there. The result
    // is not passed on.
    lpScene->Create();
    return Res_Ok;
}

Result CEngine_System::ActivateScene(unsigned long dwIndex, unsigned long dwParam, void* lpData)
{
    if (lpActiveScene)
    {
        lpActiveScene->Deactivate(0, nullptr);
        // Cleared before the new scene is looked up, so an index past the list leaves no scene
        // active, and the call still returns Res_Ok.
        lpActiveScene = nullptr;
    }
    CEngine_Scene* lpScene = nullptr;
    if (dwIndex == 0xFFFFFFFF)
        lpScene = kScenes.GetLast();
    else if (dwIndex < kScenes.GetNumItems())
        lpScene = kScenes[dwIndex];
    if (!lpScene)
        return Res_Ok;

    // Set before Activate runs, so code called from there already finds the new scene as the
    // active one.
    lpActiveScene = lpScene;
    lpScene->Activate(dwParam, lpData);
    CG_Window* lpSceneWindow = lpScene->lpDesktop;
    if (lpSceneWindow && lpGraphics)
        lpSceneWindow->SetPosition(0.0f, 0.0f, lpGraphics->GetViewWidth(), lpGraphics->GetViewHeight());

    // Every other scene's window and every other non-popup child of the
    // desktop is hidden; popups keep their state. Activating the last scene
    // by 0xFFFFFFFF never looks at the desktop's last child.
    CG_Window* lpDesktop = kGui.GetDesktopWindow();
    for (unsigned long i = 0; i < lpDesktop->GetNumChildren(); ++i)
    {
        // With four children and 0xFFFFFFFF, the child at i = 3 is not fetched. The scene's window
        // is shown directly instead, and that last child keeps its state unless it is this window.
        if (i + 1 == lpDesktop->GetNumChildren() && dwIndex == 0xFFFFFFFF)
        {
            if (lpSceneWindow)
                lpSceneWindow->Show();
            continue;
        }
        CG_Window* lpChild = lpDesktop->GetControlFromIndex(i);
        if (!lpChild)
            continue;
        // For a scene without a window this never matches, so each child that is fetched and is
        // not a popup gets hidden.
        if (lpChild == lpSceneWindow)
            lpChild->Show();
        else if (lpChild->GetType() != GuiType_Popup)
            lpChild->Hide();
    }
    return Res_Ok;
}

Result CEngine_System::SendMessageToScene(unsigned long dwIndex, unsigned long dwType, unsigned long dwParam,
                                          void* lpData)
{
    // Here 0xFFFFFFFF means every scene, not the last one as in ActivateScene. The handlers'
    // results are dropped, and an empty list also gives Res_Ok. The length is read again on each
    // pass, so a scene appended by a handler receives the message too.
    if (dwIndex == 0xFFFFFFFF)
    {
        for (unsigned long i = 0; i < kScenes.GetNumItems(); ++i)
            kScenes[i]->HandleSystemMessage(dwType, dwParam, lpData);
        return Res_Ok;
    }
    // Unlike ActivateScene, a bad index is reported as an error. For a valid one the caller gets
    // the handler's own result.
    if (dwIndex >= kScenes.GetNumItems())
        return Res_Error;
    return kScenes[dwIndex]->HandleSystemMessage(dwType, dwParam, lpData);
}
