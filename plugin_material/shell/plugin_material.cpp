// The material editor plug-in: its six exports and its system object's
// life, frame, device reset and message routing.
#include "plugin_material.h"

#include <d3dx9.h>

#include <cwchar>

#include "devil_images.h"
#include "kyr_editor_plugin_library.h"

#include "core_file_virtualmemory.h"
#include "core_graphics_system.h"
#include "core_gui_button.h"
#include "core_gui_nodeworkspace.h"
#include "core_gui_sequencer.h"
#include "core_gui_tab.h"
#include "core_gui_window.h"
#include "core_system_console.h"
#include "core_system_datanode.h"
#include "core_templates_graph.h"
#include "ulmex_gui.h"

// Connects the editor host to a CPluginSystem object. PluginProcess passes the host's operation to
// the plug-in library and then refreshes glpPluginSystem, which the window-message export uses.
// The constructor reads the settings, Initialize loads resources and wires viewports and panels to
// shared members, and InitializeWindows builds the pages, whose workspaces must exist before
// fragment templates can be added. In the frame, MoveTime takes in changed files and advances
// panels, sequencer and viewports, while Render draws the viewports that are due. Invalidate and
// Restore bracket a device reset, and the destructor writes the settings back.
CPluginSystem* glpPluginSystem = nullptr;
// These point into the Viewports array of the system object, so they own nothing. WireViewports
// sets them and the destructor clears them; code that reads them must accept null.
CViewport* glpViewports[MaterialViewports] = {};

namespace
{
typedef TPluginLibrary<CPluginSystem> CLibrary;

const wchar_t* const DefaultConfigPath = L"config\\plugin_material.txt";
const wchar_t* const PreviewKey = L"gui\\render_shader_preview";
const wchar_t* const RecentNames[3] = {L"recent_models", L"recent_materials", L"recent_textures"};
const unsigned long PanelBack = 0xBEBEBE;
const unsigned long TabLayout = 0x1000001;

wchar_t gszConfigPath[MAX_PATH] = L"config\\plugin_material.txt";

// Splits 0xRRGGBB into components from 0 to 1, with the fourth fixed at 0. PanelBack, 0xBEBEBE,
// has 190 in each byte and so gives about 0.745 three times.
CMath_Color Rgb(unsigned long dwColor)
{
    return CMath_Color(((dwColor >> 16) & 0xFF) / 255.0f, ((dwColor >> 8) & 0xFF) / 255.0f, (dwColor & 0xFF) / 255.0f,
                       0.0f);
}

// The recent lists of the document, in the order of their names.
CSys_RecentList* RecentList(CDialog_Common& d, int i)
{
    // The order must match RecentNames, because load and save use the same index for both. i has
    // to be 0 to 2; it is not checked here.
    CSys_RecentList* k[3] = {&d.RecentModels, &d.RecentMaterials, &d.RecentTextures};
    return k[i];
}

// Bridges a plain function pointer to the member function. lpData must be the CPluginSystem
// pointer given to SetMessageFunction: the class has two bases, so a base pointer turned into
// void* could carry a different address.
Result DesktopMessages(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam, void* lpData)
{
    return static_cast<CPluginSystem*>(lpData)->MessageLoop_Desktop(hWnd, uMessage, wParam, lParam);
}

Result PluginMessages(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam, void* lpData)
{
    return static_cast<CPluginSystem*>(lpData)->MessageLoop_Plugin(hWnd, uMessage, wParam, lParam);
}

// The tool panel's buttons: id, text, icon, render word.
struct SToolButton
{
    // Control id and also the index of the button's rectangle in ToolPanelLayout, so the two must
    // be changed together.
    unsigned long dwID;
    const wchar_t* lpText;
    unsigned long dwIcon;
    unsigned long dwRender;
};
// Listed by id, not by position. From left to right the layout gives 0, 1, 4, 5, 2, 3, 6: File,
// Edit and Tools, each followed by a strip 5 pixels wide, then button 6 over the remaining width.
const SToolButton ToolButtons[7] = {
    {0, L"File", 167, 0x1200001}, {1, L"", 217, 0x1000001}, {2, L"Tools", 167, 0x1200001},   {3, L"", 217, 0x1000001},
    {4, L"Edit", 167, 0x1200001}, {5, L"", 217, 0x1000001}, {6, L"", 0xFFFFFFFF, 0x1200001},
};

// The editor pages of tab 7: text, icon, page render (0: the tab's default).
struct SPage
{
    const wchar_t* lpText;
    unsigned long dwIcon;
    unsigned long dwRender;
};
// BuildEditorPages hands these pages to the InitWindow_ functions by index, so a reordered row
// would put an editor under the wrong caption.
const SPage EditorPages[6] = {
    {L"Node Material Editor", 11, 1}, {L"Material Animator", 166, 1},    {L"Vertex Shader", 71, 1},
    {L"Pixel Shader", 72, 1},         {L"PostProcessing Editor", 16, 0}, {L"Vegetation", 16, 0},
};

// Template icons by fragment type (the type enum's order).
const unsigned long FragmentIcons[CGraphics_FragmentData::NumTypes] = {85, 89, 199, 81, 84, 61, 62};

// The ".fx" files of the fragment folder and its sub-folders, in walk order.
class CTree : public CFile_TreeParser
{
public:
    Result OnFile(const wchar_t* lpFolder, const wchar_t* lpName, const wchar_t* lpExtension, void*) override
    {
        // The comparison is case-sensitive and includes the dot: "a.fx" is taken, "a.FX" and a
        // name without an extension are passed over.
        if (!lpExtension || wcscmp(lpExtension, L".fx") != 0)
            return Res_Ok;
        // The full path goes to kFiles and the bare name to kNames at the same index.
        // InitFragments pairs them by that index, loading by path and titling by name.
        if (CSys_String* lpPath = kFiles.Add())
            lpPath->Write(L"%s\\%s", lpFolder, lpName);
        if (CSys_String* lpEntry = kNames.Add())
            *lpEntry = lpName;
        return Res_Ok;
    }
    TPArray<CSys_String> kFiles;
    TPArray<CSys_String> kNames;
};
} // namespace

// Takes effect for the next construction and the next destruction, as both read the buffer at that
// moment. Null brings back the default path.
void PluginMaterialSetConfigPath(const wchar_t* lpPath)
{
    _snwprintf(gszConfigPath, MAX_PATH, L"%s", lpPath ? lpPath : DefaultConfigPath);
    // _snwprintf writes no terminator when the text fills the buffer, so a path of MAX_PATH
    // characters or more is cut to MAX_PATH - 1 here.
    gszConfigPath[MAX_PATH - 1] = 0;
}

const wchar_t* PluginMaterialGetConfigPath() { return gszConfigPath; }

// ---------------------------------------------------------------------------
// Exports

extern "C" __declspec(dllexport) unsigned long PluginGetVersion() { return 1; }
extern "C" __declspec(dllexport) Result PluginGetType(wchar_t* lpBuffer)
{
    return PluginWriteText(lpBuffer, L"materials");
}
extern "C" __declspec(dllexport) Result PluginGetName(wchar_t* lpBuffer)
{
    return PluginWriteText(lpBuffer, L"Materials PlugIn");
}
extern "C" __declspec(dllexport) Result PluginGetDescription(wchar_t* lpBuffer)
{
    return PluginWriteText(lpBuffer, L"Materials plugin used to edit material properties and composition.");
}
extern "C" __declspec(dllexport) Result PluginProcess(unsigned long dwOperation, unsigned long, void* lpSlot, void*)
{
    CLibrary::Process(dwOperation, lpSlot);
    // Read back after every operation, whatever it was, so that the global follows the library's
    // current object, including null when there is none.
    glpPluginSystem = CLibrary::Get();
    return Res_Ok;
}
extern "C" __declspec(dllexport) Result
    PluginProcessWinMsg(HWND hWnd, unsigned long dwMessage, uintptr_t wParam, intptr_t lParam, int dSkip)
{
    // The message is forwarded only when dSkip is 0 and a system object exists. The answer of the
    // message loop is dropped; the host gets Res_Ok in either case.
    if (dSkip == 0 && glpPluginSystem)
        glpPluginSystem->MessageLoop_Plugin(hWnd, dwMessage, wParam, lParam);
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Construction and destruction

CPluginSystem::CPluginSystem()
    : lpNodeWorkspace(nullptr), lpPPNodeWorkspace(nullptr), lpNodeWorkspaceVegetation(nullptr),
      lpShaderPreviewSurface(nullptr), lpThumbnailSurface(nullptr), dwShaderPreviewTime(0), ThreadNotify(&NotifyQueue),
      dwImage(0), hMemoryDC(nullptr), bRenderShaderPreview(1), lpShaderControls{}, lpEditorTabs(nullptr),
      lpSequencer(nullptr), lpFragmentDataPage(nullptr),
      lpFragmentCodeEdit(nullptr), lpResourcePaths{L">plugins\\plugin_material\\light.tga",
                                                   L">textures\\white.tga",
                                                   L">textures\\sky_cloudy.dds",
                                                   L">textures\\noise.tga",
                                                   L">fonts\\verdana_outline.txt",
                                                   L">materials\\test.material",
                                                   L">models\\editor\\sphere.model"},
      lpFragmentFolder(L"shaders\\fragments")
{
    // The image library must be initialised before an image name can be generated. Binding makes
    // this image the current one, on which later library calls work.
    ilInit();
    ilGenImages(1, &dwImage);
    ilBindImage(dwImage);

    PluginConfig.LoadFromFile(gszConfigPath, nullptr);
    for (int i = 0; i < 3; ++i)
        RecentList(DialogCommon, i)->LoadFromConfig(&PluginConfig, RecentNames[i]);
    // Back to the root, so that PreviewKey is looked up from there and not from wherever reading
    // the recent lists left off.
    PluginConfig.GoToRootFolder();

    // The desktop's DC serves only as the pattern for the memory DC and is given back at once. The
    // memory DC lives until the destructor and is what the thumbnails are drawn through.
    if (HDC hDesktop = GetDC(nullptr))
    {
        hMemoryDC = CreateCompatibleDC(hDesktop);
        ReleaseDC(nullptr, hDesktop);
    }
    for (SThumbnail& t : Thumbnails)
    {
        t.Bitmap.Create(MaterialThumbnailSize, MaterialThumbnailSize, 32);
        // An empty name marks the slot as unused, so the first named texture does not match it and
        // gets drawn.
        t.Name[0] = 0;
    }
    PreviewBitmap.Create(MaterialPreviewSize, MaterialPreviewSize, 32);

    // Looked up without creating folders; an existing "gui" gets the key.
    bRenderShaderPreview = 1;
    if (CSys_String* lpValue = PluginConfig.CreateKey(PreviewKey, 0, nullptr))
    {
        int iValue = 0;
        // Only text that starts with a number replaces the default of 1: "0" switches the preview
        // off, while "off" or an empty value leaves it on.
        if (lpValue->Get() && swscanf(lpValue->Get(), L"%d", &iValue) == 1)
            bRenderShaderPreview = iValue;
    }
}

CPluginSystem::~CPluginSystem()
{
    DialogMaterialTemplates.Destroy();
    DialogMaterialNodes.Destroy();
    DialogMaterialTree.Destroy();
    DialogFragmentEditor.Destroy();
    PolygonRenderer.Destroy();
    OverdrawTexture.Destroy();
    OverlayFont.Destroy();

    // The settings are written while the recent lists and the config are still alive, since
    // members are destroyed only after this body ends. The root is selected before the key and
    // again before the file is saved.
    PluginConfig.GoToRootFolder();
    if (CSys_String* lpValue = PluginConfig.CreateKey(PreviewKey, 1, nullptr))
        lpValue->Write(L"%d", bRenderShaderPreview);
    for (int i = 0; i < 3; ++i)
        RecentList(DialogCommon, i)->SaveToConfig(&PluginConfig, RecentNames[i]);
    PluginConfig.GoToRootFolder();
    PluginConfig.SaveToFile(gszConfigPath);

    // The notifier was given the address of NotifyQueue, so it is ended before member destruction
    // takes the queue away.
    ThreadNotify.End();
    ilDeleteImages(1, &dwImage);
    if (lpToolWindow)
        lpToolWindow->RemoveAllControls();
    // Releases the two surfaces along with the device objects. The panels and PolygonRenderer have
    // had Destroy by now, so their Invalidate must cope with being called after it. Inside a
    // destructor this call reaches this class's own version, even if a class derives from it.
    Invalidate();
    if (hMemoryDC)
        DeleteDC(hMemoryDC);
    hMemoryDC = nullptr;
    // Clears only entries that point into this object's array, so entries belonging to another
    // system object are left alone.
    for (CViewport*& lpView : glpViewports)
        if (lpView >= Viewports && lpView < Viewports + MaterialViewports)
            lpView = nullptr;
}

// ---------------------------------------------------------------------------
// Initialize

Result CPluginSystem::LoadResources()
{
    // Without a graphics system nothing is loaded and the handles stay as they were; this still
    // counts as success, and later steps check for themselves.
    if (!lpGS)
        return Res_Ok;
    TGraphicsResourceManager<CGraphics_Texture>* lpTextures = lpGS->GetTextureManager();
    // Follows the first four entries of lpResourcePaths: light, overdraw, sky, noise. Entry 4 is
    // the font, 5 the post-processing material, and 6 the sphere model that Initialize loads
    // itself.
    TResourceManager<CGraphics_Texture>::THandleR* kTextures[4] = {&LightTexture, &OverdrawTexture, &SkyTexture,
                                                                   &NoiseTexture};
    for (int i = 0; i < 4 && lpTextures; ++i)
        lpTextures->CreateResource(*kTextures[i], lpResourcePaths[i], 0, 3);
    if (lpGS->GetFontManager())
        lpGS->GetFontManager()->CreateResource(OverlayFont, lpResourcePaths[4], 0, 3);
    if (lpGS->GetMaterialManager())
        lpGS->GetMaterialManager()->CreateResource(PostProcessingMaterial, lpResourcePaths[5], 0, 3);
    return Res_Ok;
}

Result CPluginSystem::WireViewports()
{
    for (unsigned long i = 0; i < MaterialViewports; ++i)
    {
        CViewport& v = Viewports[i];
        glpViewports[i] = &v;
        // The viewports receive addresses of this object's members, not objects of their own, so
        // all six share one set of renderers, query and animation, and those members must not be
        // replaced while the viewports are in use.
        v.SetPolyRenderer(&PolygonRenderer);
        v.Create(lpGS, i);
        v.SetPostProcessor(lpPostProcessor);
        v.SetPPData(&PostProcessingData);
        // Handed over only if the load succeeded, which is why LoadResources has to run before
        // this method.
        if (PostProcessingMaterial.IsValid())
            v.SetPPMaterial(PostProcessingMaterial);
        v.SetLineRenderer(&LineRenderer);
        v.SetMaterialAnimation(&MaterialAnimation);
        v.SetQuery(&Query);
        v.SetFrameTimer(lpFrameTimer);
        v.SetConsole(lpConsole);
    }
    return Res_Ok;
}

Result CPluginSystem::LinkPanels()
{
    CMaterialPanel* kPanels[4] = {&DialogMaterialTemplates, &DialogMaterialNodes, &DialogMaterialTree,
                                  &DialogFragmentEditor};
    for (CMaterialPanel* p : kPanels)
    {
        // The cast picks the CSys_NodeObject base among the two bases; through it the panels'
        // messages arrive at HandleMessage. Parent and document are set before Create so that they
        // are in place when it runs.
        p->SetParent(static_cast<CSys_NodeObject*>(this));
        p->SetDocument(&DialogCommon);
        p->Create();
    }
    DialogCommon.SetParent(static_cast<CSys_NodeObject*>(this));
    DialogCommon.SetGS(lpGS);
    DialogCommon.SetConsole(lpConsole);
    DialogCommon.SetConfig(&PluginConfig);
    return Res_Ok;
}

Result CPluginSystem::Initialize()
{
    // Comes first because WireViewports tests whether the post-processing material is valid.
    LoadResources();
    if (lpGS)
    {
        PolygonRenderer.Create(lpGS);
        LineRenderer.Create(lpGS);
    }
    // Set before the viewports receive MaterialAnimation, so the animation they share already has
    // its set.
    MaterialAnimation.lpAnimationSet = &AnimationSet;
    if (lpGS)
        Query.Create(lpGS);
    WireViewports();
    if (lpGS)
    {
        StateBlock.Create(lpGS);
        if (lpGS->GetModelManager())
            lpGS->GetModelManager()->CreateResource(SphereModel, lpResourcePaths[6], 0, 3);
    }
    LinkPanels();
    // Started last, once document and panels are linked. Names it queues wait until MoveTime
    // drains them on the main thread.
    ThreadNotify.Start();
    // The empty wide literal in front of __DATE__ and __TIME__ joins with the narrow one and makes
    // the whole literal wide, as the wide format string needs.
    if (lpConsole)
        lpConsole->Write(0, L"Material Editor initialized (version: %s, %s)", L"" __DATE__, L"" __TIME__);
    RefreshConsole();
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// InitializeWindows

Result CPluginSystem::BuildEditorPages()
{
    lpEditorTabs = CEngine_Gui::AddTab(lpToolWindow, MaterialToolTab);
    // Without the tab none of the page builders runs, so the workspace pointers stay null;
    // InitFragments and LoadPostProcessingGraph skip null workspaces.
    if (!lpEditorTabs)
        return Res_Ok;
    lpEditorTabs->SetRender(TabLayout);
    lpEditorTabs->SetBackColor(Rgb(PanelBack));
    CGui_Window* kPages[6] = {};
    for (int i = 0; i < 6; ++i)
    {
        // The page builders (node workspace, animator, shader views,
        // post-processing, vegetation) fill these pages.
        const SPage& p = EditorPages[i];
        if (p.dwRender)
            kPages[i] = lpEditorTabs->AddTab(p.lpText, p.dwIcon, p.dwRender);
        else
            kPages[i] = lpEditorTabs->AddTab(p.lpText, p.dwIcon);
    }
    // The indices follow EditorPages. The first and fifth calls provide the workspaces that the
    // fragment templates go into.
    InitWindow_NodeWorkspace(kPages[0]);
    InitWindow_MaterialAnimator(kPages[1]);
    InitWindow_VertexShader(kPages[2]);
    InitWindow_PixelShader(kPages[3]);
    InitWindow_PostProcessing(kPages[4]);
    InitWindow_Vegetation(kPages[5]);
    lpEditorTabs->ActivateTab(0);
    return Res_Ok;
}

Result CPluginSystem::BuildPanelTabs()
{
    CGui_Tab* lpTab = CEngine_Gui::AddTab(lpToolWindow, MaterialPanelTab);
    if (!lpTab)
        return Res_Ok;
    lpTab->SetRender(TabLayout);
    lpTab->SetBackColor(Rgb(PanelBack));
    struct
    {
        const wchar_t* lpText;
        unsigned long dwIcon;
        CMaterialPanel* lpPanel;
    } kPages[3] = {{L"Materials", 21, &DialogMaterialTree},
                   {L"Nodes", 12, &DialogMaterialNodes},
                   {L"Templates", 11, &DialogMaterialTemplates}};
    for (auto& p : kPages)
    {
        CGui_Window* lpPage = lpTab->AddTab(p.lpText, p.dwIcon, 1);
        // The graphics system is set before InitGui, so the panel has it while building its
        // controls. DialogFragmentEditor gets no page here, although it is linked and updated with
        // the others.
        p.lpPanel->SetGS(lpGS);
        p.lpPanel->InitGui(lpPage);
    }
    lpTab->ActivateTab(0);
    return Res_Ok;
}

Result CPluginSystem::LoadPostProcessingGraph()
{
    if (!lpPPNodeWorkspace)
        return Res_Ok;
    TGraph<CSys_DataNode> kGraph;
    // A graph file that cannot be loaded leaves the workspace as it is and is not reported as an
    // error. kGraph ends with this method, so the workspace must not hold on to its address.
    if (kGraph.LoadFromFile(L"materials\\pp_flat_distort.graph", nullptr) == Res_Ok)
    {
        lpPPNodeWorkspace->CreateFromGraph(&kGraph);
        lpPPNodeWorkspace->Update();
    }
    return Res_Ok;
}

Result CPluginSystem::InitializeWindows()
{
    // The message functions go in before any control is added, so that size messages sent during
    // the build already reach the layout code.
    if (lpToolWindow)
        lpToolWindow->SetMessageFunction(DesktopMessages, this);
    if (lpMainWindow)
        lpMainWindow->SetMessageFunction(PluginMessages, this);
    if (lpToolWindow)
    {
        lpToolWindow->SetRender(1);
        lpToolWindow->SetBackColor(Rgb(PanelBack));
    }
    InitializeViewports(lpMainWindow);
    for (const SToolButton& b : ToolButtons)
        if (CGui_Button* lpButton = CEngine_Gui::AddFlaggedButton(lpToolWindow, b.dwID, b.lpText, b.dwIcon, b.dwRender))
            lpButton->SetBackColor(Rgb(PanelBack));
    // The order matters: this creates the workspaces, InitFragments fills them with templates, and
    // LoadPostProcessingGraph later puts its graph into the second one.
    BuildEditorPages();
    InitFragments();
    BuildPanelTabs();
    LoadPostProcessingGraph();
    // Done after all buttons and both tabs exist, so that one resize can place them together.
    if (lpToolWindow)
        lpToolWindow->Resize();
    DialogCommon.LoadModel(L"models\\editor\\box.model", 0);
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Tool panel

void CPluginSystem::ToolPanelLayout(int w, int h, RECT kRects[9])
{
    // A missing tool window or button counts as width 0; its neighbours then move up, but the
    // fixed gaps stay.
    auto Width = [this](unsigned long dwID) {
        CGui_Button* c = lpToolWindow ? lpToolWindow->GetButton(dwID) : nullptr;
        return c ? static_cast<int>(c->GetOptimalWidth()) : 0;
    };
    const int w0 = Width(0), w2 = Width(2), w4 = Width(4);
    // The three button widths plus three strips of 5. With File 40, Edit 50 and Tools 45 pixels
    // wide, Edit starts at 45, Tools at 100 and button 6 at 150.
    const int x6 = w0 + w4 + w2 + 15;
    // Right and bottom hold width and height, not edges. Entries 7 and 8 are the two tabs below
    // the 21-pixel button row: in a window of 1000 by 600, tab 8 covers x 2 to 362, and tab 7
    // starts at 363, 636 wide and 575 high.
    const RECT k[9] = {
        {0, 0, w0, 21},      {w0, 0, 5, 21},          {w0 + w4 + 10, 0, w2, 21}, {w0 + w4 + 10 + w2, 0, 5, 21},
        {w0 + 5, 0, w4, 21}, {w0 + 5 + w4, 0, 5, 21}, {x6, 0, w - x6, 21},       {363, 23, w - 364, h - 25},
        {2, 23, 360, h - 25}};
    for (int i = 0; i < 9; ++i)
        kRects[i] = k[i];
}

Result CPluginSystem::MessageLoop_Desktop(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long)
{
    CGui_Window* lpWindow = CGui_Window::GetWindowFromHwnd(hWnd);
    if (!lpWindow)
        return Res_Error;
    // For this message wParam is the button id. Only the three menu buttons react, and the answer
    // is Res_Error even after a menu was opened.
    if (uMessage == WM_USER + 100)
    {
        if (wParam == 0 || wParam == 2 || wParam == 4)
            OpenDesktopMenu(static_cast<unsigned long>(wParam));
        return Res_Error;
    }
    if (uMessage != WM_SIZE)
        return Res_Error;
    RECT kClient = {0, 0, 0, 0};
    GetClientRect(hWnd, &kClient);
    RECT kRects[9];
    ToolPanelLayout(kClient.right, kClient.bottom, kRects);
    // Works because control ids equal rectangle indices: 0 to 6 are the buttons, 7 and 8 are
    // MaterialToolTab and MaterialPanelTab. Ids without a control are skipped.
    for (unsigned long dwID = 0; dwID < 9; ++dwID)
        if (CGui_Window* c = lpWindow->GetControl(dwID))
        {
            const RECT& r = kRects[dwID];
            c->SetPosition(r.left, r.top, r.right, r.bottom);
        }
    lpWindow->Redraw();
    return Res_Ok;
}

// Reached both as the main window's message function and through PluginProcessWinMsg, so the same
// size message may be handled twice; arranging the panes again from the client area does no harm.
Result CPluginSystem::MessageLoop_Plugin(HWND hWnd, unsigned int uMessage, unsigned long long, long long)
{
    CGui_Window* lpWindow = CGui_Window::GetWindowFromHwnd(hWnd);
    if (!lpWindow || uMessage != WM_SIZE)
        return Res_Error;
    CGui_Window* kPanes[MaterialViewports];
    // Entries are null until Initialize has wired the viewports, so a null pane is passed on for
    // them.
    for (int i = 0; i < MaterialViewports; ++i)
        kPanes[i] = glpViewports[i] ? glpViewports[i]->GetWindow() : nullptr;
    RECT kClient = {0, 0, 0, 0};
    GetClientRect(hWnd, &kClient);
    TRectangle<int> kArea(0, 0, kClient.right, kClient.bottom);
    CGui_Viewport::SortViewportWindows(lpWindow, MaterialViewports, kPanes, kArea);
    lpWindow->Redraw();
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Frame

Result CPluginSystem::MoveTime()
{
    // Runs first, so that textures changed on disk are renewed on this thread before panels and
    // viewports advance.
    DrainNotifyQueue();
    CMaterialPanel* kPanels[4] = {&DialogMaterialTemplates, &DialogMaterialNodes, &DialogMaterialTree,
                                  &DialogFragmentEditor};
    for (CMaterialPanel* p : kPanels)
    {
        p->Analyze();
        // A fixed step, not measured time: animation speed depends on how often the host calls.
        // 125 calls add up to 2.0.
        p->MoveTime(0.016f);
    }
    // Null until the animator page has been built. The sequencer moves first so that the
    // animations are updated from its new range, and the viewports follow with the updated values.
    if (lpSequencer)
    {
        lpSequencer->MoveTime(0.016f);
        MaterialAnimation.UpdateAnimations(lpSequencer->GetCurrentRange());
    }
    for (CViewport& v : Viewports)
        v.MoveTime(0.016f);
    return Res_Ok;
}

Result CPluginSystem::Render()
{
    // The tree is passed to each viewport, so nothing is drawn until the materials panel has
    // created it.
    if (!lpGS || !lpMainWindow || !DialogMaterialTree.lpTree)
        return Res_Ok;
    // A child window does not count as iconic when its top-level window is minimised, so the root
    // window is tested as well.
    HWND hTop = GetAncestor(lpMainWindow->GetHwnd(), GA_ROOT);
    if (IsIconic(lpMainWindow->GetHwnd()) || (hTop && IsIconic(hTop)))
        return Res_Ok;
    CGraphics_Model* lpModel = DialogCommon.GetModel();
    for (unsigned long i = 0; i < MaterialViewports; ++i)
    {
        CViewport& v = Viewports[i];
        // The primary view is drawn on every call, the others only when their own flag or the
        // shared one asks for it.
        if (v.bRefresh == 1 || i == CGui_Viewport::dwPrimaryView || CViewport::bRefreshAll == 1)
            v.Render(lpModel, DialogCommon.dwCurrentMaterialSet, DialogMaterialTree.lpTree, &DialogCommon);
    }
    // Cleared after the loop, not inside it, because each of the six viewports has to see the
    // flag.
    CViewport::bRefreshAll = 0;
    return Res_Ok;
}

void CPluginSystem::ReleaseSurfaces()
{
    if (lpShaderPreviewSurface)
        lpShaderPreviewSurface->Release();
    if (lpThumbnailSurface)
        lpThumbnailSurface->Release();
    // The null pointers make a second call harmless and tell Restore that the surfaces must be
    // created again.
    lpShaderPreviewSurface = lpThumbnailSurface = nullptr;
}

Result CPluginSystem::Invalidate()
{
    // Direct3D 9 cannot reset a device while default-pool resources exist, and the thumbnail
    // surface is one. The preview surface is in system memory but is released with it, so Restore
    // treats both alike.
    CMaterialPanel* kPanels[4] = {&DialogMaterialTemplates, &DialogMaterialNodes, &DialogMaterialTree,
                                  &DialogFragmentEditor};
    for (CMaterialPanel* p : kPanels)
        p->Invalidate();
    LineRenderer.Invalidate();
    PolygonRenderer.Invalidate();
    StateBlock.Invalidate();
    Query.Invalidate();
    ReleaseSurfaces();
    return Res_Ok;
}

Result CPluginSystem::Restore()
{
    CMaterialPanel* kPanels[4] = {&DialogMaterialTemplates, &DialogMaterialNodes, &DialogMaterialTree,
                                  &DialogFragmentEditor};
    for (CMaterialPanel* p : kPanels)
        p->Restore();
    Query.Restore();
    LineRenderer.Restore();
    PolygonRenderer.Restore();
    StateBlock.Restore();
    IDirect3DDevice9* lpDevice = lpGS ? lpGS->GetDevice() : nullptr;
    // Created only when absent, so calling Restore twice does not leak a surface. Without a device
    // both stay null, and CreateBitmapFromTexture then answers Res_Error.
    if (lpDevice && !lpShaderPreviewSurface)
        lpDevice->CreateOffscreenPlainSurface(MaterialPreviewSize, MaterialPreviewSize, D3DFMT_X8R8G8B8,
                                              D3DPOOL_SYSTEMMEM, &lpShaderPreviewSurface, nullptr);
    if (lpDevice && !lpThumbnailSurface)
        lpDevice->CreateOffscreenPlainSurface(MaterialThumbnailSize, MaterialThumbnailSize, D3DFMT_X8R8G8B8,
                                              D3DPOOL_DEFAULT, &lpThumbnailSurface, nullptr);
    return Res_Ok;
}

Result CPluginSystem::Activate()
{
    DialogMaterialTemplates.Show();
    DialogMaterialNodes.Show();
    DialogMaterialTree.Show();
    DialogFragmentEditor.Show();
    DialogCommon.Show();
    return Res_Ok;
}

Result CPluginSystem::Deactivate()
{
    DialogMaterialTemplates.Hide();
    DialogMaterialNodes.Hide();
    DialogMaterialTree.Hide();
    DialogFragmentEditor.Hide();
    DialogCommon.Hide();
    return Res_Ok;
}

Result CPluginSystem::ReceiveMessage(void*, unsigned long) { return Res_Error; }

Result CPluginSystem::PrintDocument(HWND, const wchar_t*) { return Res_Ok; }

Result CPluginSystem::HandleMessage(CSys_NodeObject* lpSender, unsigned long dwType, unsigned long dwParameter,
                                    void* lpData)
{
    // The sender is identified by address, so the same message number can mean different things
    // from different panels.
    const bool bDocument = lpSender == &DialogCommon;
    if ((bDocument || lpSender == &DialogMaterialNodes) && dwType == 1)
        DialogMaterialTree.UpdateTree(dwParameter == 1 ? 1 : 0);
    // The cast alone reads nothing. lpData is used as shader information only for types 2 and 3
    // from the document; with other messages it may point to something else or be null.
    const SGraphics_ShaderInformation* lpInfo = static_cast<const SGraphics_ShaderInformation*>(lpData);
    if (bDocument && dwType == 2 && lpInfo)
        UpdateVertexShaderData(lpInfo->lpVertexText, lpInfo->lpVertexDisassembly, lpInfo->lpVertexErrors);
    if (bDocument && dwType == 3 && lpInfo)
        UpdatePixelShaderData(lpInfo->lpPixelText, lpInfo->lpPixelDisassembly, lpInfo->lpPixelErrors);
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Fragments

void CPluginSystem::RemoveLoadedTemplates()
{
    CGui_NodeWorkspace* kSpaces[2] = {lpNodeWorkspace, lpPPNodeWorkspace};
    for (unsigned long i = 0; i < kAppendedTemplates.GetNumItems(); ++i)
    {
        CGui_Workspace2::CFragmentItem* lpItem = static_cast<CGui_Workspace2::CFragmentItem*>(*kAppendedTemplates[i]);
        // The list does not record which workspace a template went to, so each address is offered
        // to both. DeleteByAddress must therefore ignore an address it does not hold.
        for (CGui_NodeWorkspace* w : kSpaces)
            if (w)
                w->GetFragment()->DeleteByAddress(lpItem);
    }
    // The addresses are stale once the items are deleted; keeping them would make the next reload
    // delete by dead pointers.
    kAppendedTemplates.DeleteAll();
}

void CPluginSystem::AddTemplates(CGui_NodeWorkspace* lpWorkspace)
{
    TPArray<CGraphics_FragmentData>* lpList = lpGS ? lpGS->GetFragmentList() : nullptr;
    if (!lpWorkspace || !lpList)
        return;
    for (unsigned long i = 0; i < lpList->GetNumItems(); ++i)
    {
        CGraphics_FragmentData* f = (*lpList)[i];
        CGui_Workspace2::CFragmentItem* t = lpWorkspace->GetFragment()->Add();
        if (!t)
            return;
        // Remembered so that the next load removes just these items and leaves the templates that
        // came from the workspace's script.
        if (void** lpSlot = kAppendedTemplates.Add())
            *lpSlot = t;
        t->kTitle = f->kFileName;
        t->kDescription = f->kFragment.kDescription;
        // The type indexes a table of seven icons, so it is checked first: type 2 gives icon 199,
        // type 7 or above gives 0.
        t->dwIcon = f->kFragment.dwType < CGraphics_FragmentData::NumTypes ? FragmentIcons[f->kFragment.dwType] : 0;
        t->dwType = 0;
        t->dwSubType = f->kPanel.dwNodeType;
        // The comma joins the two assignments into one statement, so text and icon are both
        // skipped when Add returns null.
        for (unsigned long k = 0; k < f->kPanel.kOutputs.GetNumItems(); ++k)
            if (CGui_Workspace2::CFragmentItemData* d = t->kOutputs.Add())
                d->kText = f->kPanel.kOutputs[k]->szText, d->dwIcon = f->kPanel.kOutputs[k]->dwIcon;
        for (unsigned long k = 0; k < f->kPanel.kInputs.GetNumItems(); ++k)
            if (CGui_Workspace2::CFragmentItemData* d = t->kInputs.Add())
                d->kText = f->kPanel.kInputs[k]->szText, d->dwIcon = f->kPanel.kInputs[k]->dwIcon;
        // A new node of the template carries the fragment's arguments.
        for (unsigned long k = 0; k < f->kFragment.kArguments.GetNumItems(); ++k)
            if (CSys_Argument* a = t->kArguments.Add())
                *a = *f->kFragment.kArguments[k];
    }
}

Result CPluginSystem::InitFragments()
{
    TPArray<CGraphics_FragmentData>* lpList = lpGS ? lpGS->GetFragmentList() : nullptr;
    if (!lpList)
        return Res_Ok;
    // Emptied before the walk, so that fragments whose files were removed disappear and a second
    // load makes no duplicates.
    lpList->DeleteAll();
    CTree kWalk;
    wchar_t szFolder[MAX_PATH];
    // The relative folder is resolved against the current directory. On failure the path is made
    // empty so that the parser does not get an uninitialised buffer.
    if (!GetFullPathNameW(lpFragmentFolder, MAX_PATH, szFolder, nullptr))
        szFolder[0] = 0;
    unsigned long dwFound = 0;
    kWalk.StartParsing(szFolder, CFile_TreeParser::Flag_Files, &dwFound, nullptr);
    for (unsigned long i = 0; i < kWalk.kFiles.GetNumItems(); ++i)
    {
        CGraphics_FragmentData* lpEntry = lpList->Add();
        if (!lpEntry)
            break;
        // Set before the file is read, so even an unreadable file leaves an entry and AddTemplates
        // gives it a titled template.
        lpEntry->kFileName = *kWalk.kNames[i];
        CFile_Parser kParser;
        if (kParser.Load(kWalk.kFiles[i]->Get(), 1) != Res_Ok)
            continue; // unreadable: the entry keeps its name
        kParser.SetFilename(kWalk.kNames[i]->Get());
        lpEntry->Load(&kParser, nullptr);
        lpEntry->kCode.SetFilename(kWalk.kNames[i]->Get());
    }
    // The old templates go before the new ones are added; the other way round, the fresh ones
    // would be in the list too and be deleted with them.
    RemoveLoadedTemplates();
    AddTemplates(lpNodeWorkspace);
    AddTemplates(lpPPNodeWorkspace);
    return Res_Ok;
}

Result CPluginSystem::CreateBitmapFromTexture(CGraphics_Texture* lpTexture, unsigned long dwSlot)
{
    if (!lpTexture || dwSlot >= MaterialThumbnails || !lpThumbnailSurface)
        return Res_Error;
    SThumbnail& t = Thumbnails[dwSlot];
    // The slot works as a cache keyed by name: an unchanged name returns at once without touching
    // the device.
    if (wcscmp(lpTexture->GetName(), t.Name) == 0)
        return Res_Ok;
    // Stored before the copy is attempted, so a texture that fails is not tried again on each call
    // while the slot keeps its name.
    _snwprintf(t.Name, 2048, L"%s", lpTexture->GetName());
    t.Name[2047] = 0;
    IDirect3DSurface9* lpSource = lpTexture->GetSurface(0);
    if (!lpSource)
        return Res_Error;
    // Scales the whole source to 80 x 80 and converts its format, giving a surface that GDI can
    // read whatever the texture's own size and format.
    D3DXLoadSurfaceFromSurface(lpThumbnailSurface, nullptr, nullptr, lpSource, nullptr, nullptr, D3DX_DEFAULT, 0);
    HDC hSurface = nullptr;
    if (FAILED(lpThumbnailSurface->GetDC(&hSurface)) || !hSurface)
        return Res_Ok;
    // The bitmap has to be selected into the memory DC before drawing. The previous one is kept
    // and put back afterwards, as a bitmap should not stay selected in a DC that other slots
    // share.
    HBITMAP hPrevious = t.Bitmap.Activate(hMemoryDC);
    StretchBlt(hMemoryDC, 0, 0, MaterialThumbnailSize, MaterialThumbnailSize, hSurface, 0, 0, MaterialThumbnailSize,
               MaterialThumbnailSize, SRCCOPY);
    t.Bitmap.Deactivate(hMemoryDC, hPrevious);
    // The surface stays locked while its DC is out, so it must be handed back before Direct3D can
    // use the surface for the next thumbnail.
    lpThumbnailSurface->ReleaseDC(hSurface);
    return Res_Ok;
}

// Does no work while the system holds the loader lock; the system object is set up later through
// PluginProcess.
BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
