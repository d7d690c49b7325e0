/*
 * Turns the editor's node graphs into live controls and evaluates their animation at a time the
 * editor chooses. One path adds a single sample control and rebuilds the element layout from the
 * whole graph; the other works out a reference size and places the control tree of each entry
 * linked to the desktop node. The element layout is shared state: MoveTime and SetLayoutAnimation
 * walk the render nodes it holds at that moment, so an animation assigned before a rebuild does
 * not reach the nodes created by it. A new time takes effect in the layout at the next MoveTime
 * after SetCurrentTime.
 */
#include "plugin_gui_renderer.h"

#include "core_ggui_button.h"
#include "core_ggui_edit.h"
#include "core_ggui_list.h"
#include "core_ggui_progress.h"
#include "core_ggui_scrollbar.h"
#include "core_graphics_system.h"
#include "core_system_log.h"
#include "core_system_packagemanager.h"
#include "core_system_text.h"

#include <windows.h>

#include <climits>
#include <cmath>
#include <cwchar>

namespace
{
const unsigned long RequestPriority = 3;

// A null node counts as not matching, so the searching loop needs no check of its own.
int NameIs(CEngine_GuiRenderer::GraphNode* lpNode, const wchar_t* lpName)
{
    return lpNode && std::wcscmp(lpNode->GetName()->Get(), lpName) == 0;
}

// With several nodes of the same name the lowest index wins. EmptyLink means none was found and
// must not be used as an index.
unsigned long FirstExactNode(CEngine_GuiRenderer::Graph* lpGraph, const wchar_t* lpName)
{
    for (unsigned long i = 0; i < lpGraph->GetNumItems(); ++i)
        if (NameIs(lpGraph->GetNode(i), lpName))
            return i;
    return CoreGraph::EmptyLink;
}

int ClampToInt(long long v) { return v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : static_cast<int>(v); }

// The floored float as a 64-bit value (0 for what is not finite).
long long Floor64(double v)
{
    if (!std::isfinite(v))
        return 0;
    // The limit lies well below the 64-bit maximum of about 9.2e18. The cast is therefore defined,
    // and AlignedCoordinate can subtract two such values, at most 8e18 apart, and add an int
    // offset without overflow.
    if (v > 4e18)
        return 4000000000000000000LL;
    if (v < -4e18)
        return -4000000000000000000LL;
    return static_cast<long long>(std::floor(v));
}
} // namespace

CEngine_GuiRenderer::CEngine_GuiRenderer() : fCurrentTime(0.0f) { SetLanguage(&kLanguage); }

CEngine_GuiRenderer::~CEngine_GuiRenderer()
{
    kElementAnimation.Destroy();
    kGuiTexture.Destroy();
}

Result CEngine_GuiRenderer::Create(CGraphics_System* lpGraphics, CAudio_System* lpAudio, CG_System* lpGui,
                                   CEngine_Animation_System* lpAnimation)
{
    // The element layout is given the systems here because it is a separate object that the base
    // renderer's Create is not told about.
    kElementLayout.SetGraphicsSystem(lpGraphics);
    kElementLayout.SetAudioSystem(lpAudio);
    CG_Renderer::Create(lpGraphics, lpAudio, lpGui);
    // A missing graphics system or texture manager only skips the request; the remaining steps
    // still run.
    if (lpGraphics && lpGraphics->GetTextureManager())
        lpGraphics->GetTextureManager()->CreateResource(kGuiTexture, L">textures\\kyr\\gui.dds", 0, RequestPriority);
    LoadLanguageFromFolder(L"languages\\kyr");
    if (lpAnimation)
        lpAnimation->GetAnimationManager()->CreateResource(kElementAnimation, L">animations\\empty.animation", 0,
                                                           RequestPriority);
    return Res_Ok;
}

// Answers with the time last given to SetCurrentTime instead of a running clock, so it stands
// still between calls.
float CEngine_GuiRenderer::GetTickCount() { return fCurrentTime; }

Result CEngine_GuiRenderer::SetCurrentTime(float fTime)
{
    fCurrentTime = fTime;
    return Res_Ok;
}

CG_Window* CEngine_GuiRenderer::AddTemporary(CG_Window* lpDesktop, int iType)
{
    switch (iType)
    {
        case Temporary_Button: return lpDesktop->AddButton(0);
        case Temporary_Edit: return lpDesktop->AddEdit(0);
        case Temporary_Progress: return lpDesktop->AddProgress(0);
        case Temporary_Scrollbar: return lpDesktop->AddScrollbar(0);
        case Temporary_CheckBox: return lpDesktop->AddCheckBox(0);
        case Temporary_List: return lpDesktop->AddList(0);
        case Temporary_Window: return lpDesktop->AddWindow(0);
        default: return nullptr;
    }
}

// The casts are unchecked and hold only because the caller passes the same type with which
// AddTemporary made the control. Lists and plain windows get no sample content.
Result CEngine_GuiRenderer::FillDemonstration(CG_Window* lpControl, int iType)
{
    switch (iType)
    {
        case Temporary_Button: static_cast<CG_Button*>(lpControl)->GetName()->Write(L"Test Button"); break;
        case Temporary_Edit: static_cast<CG_Edit*>(lpControl)->GetInputLine()->Write(1, L"Test Edit"); break;
        case Temporary_Progress: {
            CG_Progress* lpBar = static_cast<CG_Progress*>(lpControl);
            lpBar->SetNumItems(100);
            lpBar->SetCurrentItem(37);
            break;
        }
        case Temporary_Scrollbar: {
            CG_Scrollbar* lpBar = static_cast<CG_Scrollbar*>(lpControl);
            lpBar->SetNumItems(100);
            lpBar->SetPageSize(50);
            lpBar->SetCurrent(20);
            lpBar->SetButtonSize(20.0f);
            break;
        }
        case Temporary_CheckBox: static_cast<CG_CheckBox*>(lpControl)->GetName()->Write(L"Test CheckBox"); break;
        default: break;
    }
    return Res_Ok;
}

Result CEngine_GuiRenderer::CreateTemporaryControl(CG_Window* lpDesktop, Graph* lpGraph)
{
    if (!lpDesktop || !lpGraph || lpGraph->GetNumItems() == 0)
        return Res_Error;
    const unsigned long dwNode = FirstExactNode(lpGraph, L"Control");
    GraphNode* lpNode = dwNode == CoreGraph::EmptyLink ? nullptr : lpGraph->GetNode(dwNode);
    CSys_Argument* lpType = lpNode ? lpNode->GetDataByName(L"type", 0) : nullptr;
    if (!lpType)
        return Res_Error;
    const int iType = lpType->GetInt();
    // The bounds are tested before anything is added to the desktop, so an unknown type leaves it
    // unchanged.
    if (iType < 0 || iType >= Temporary_Kinds)
        return Res_Ok;
    CG_Window* lpControl = AddTemporary(lpDesktop, iType);
    if (!lpControl)
        return Res_Ok;
    // The node cannot be null here, since the type argument was read from it. The control gets its
    // place and layout first, then its sample content.
    InitDefNode(lpControl, lpGraph, lpNode);
    return FillDemonstration(lpControl, iType);
}

Result CEngine_GuiRenderer::InitDefNode(CG_Window* lpControl, Graph* lpGraph, GraphNode* lpNode)
{
    lpControl->SetPosition(static_cast<float>(ScanNodeArgument_Int(lpNode, L"x", 0)),
                           static_cast<float>(ScanNodeArgument_Int(lpNode, L"y", 0)),
                           static_cast<float>(ScanNodeArgument_Int(lpNode, L"width", 0)),
                           static_cast<float>(ScanNodeArgument_Int(lpNode, L"height", 0)));
    // The old streams are cleared before the new graph is read. The layout is a member reused by
    // each build, so only the latest graph is represented in it.
    kElementLayout.Destroy();
    kElementLayout.CreateFromGraph(lpGraph);
    SG_RenderData kData;
    // This is the address of the renderer's own layout, not a layout per control. The next build
    // changes it in place, and the renderer has to outlive whatever still draws with it.
    kData.lpLayout = &kElementLayout;
    lpControl->SetRenderData(kData);
    return Res_Ok;
}

void CEngine_GuiRenderer::ReferenceSize(GraphNode* lpDesktopNode, float fDesktopW, float fDesktopH, long long* lpW,
                                        long long* lpH)
{
    const long long qwDesktopW = Floor64(fDesktopW), qwDesktopH = Floor64(fDesktopH);
    // Takes the desktop's size as it is, without the minimum of 1024 by 768 applied below.
    if (ScanNodeArgument_Bool(lpDesktopNode, L"use_current", 0))
    {
        *lpW = qwDesktopW;
        *lpH = qwDesktopH;
        return;
    }
    long long w = ScanNodeArgument_Int(lpDesktopNode, L"width", 0);
    long long h = ScanNodeArgument_Int(lpDesktopNode, L"height", 0);
    // The minimum comes first and the desktop's cap last, so the cap wins. On a desktop 1920 wide,
    // 800 becomes 1024 and 2560 becomes 1920; on one 800 wide, 800 stays the result because 1024
    // is cut back.
    w = w < 1024 ? 1024 : w;
    h = h < 768 ? 768 : h;
    *lpW = w > qwDesktopW ? qwDesktopW : w;
    *lpH = h > qwDesktopH ? qwDesktopH : h;
}

int CEngine_GuiRenderer::AlignedCoordinate(int iOffset, int iAlign, long long qwReference, float fWindowSize)
{
    // floor(a / 2) for negative values too.
    auto fHalf = [](long long a) { return a >= 0 ? a / 2 : -((-a + 1) / 2); };
    // For offset 10, reference 1024 and window size 200, centring gives 10 + 512 - 100 = 422 and
    // the far edge 10 + 1024 - 200 = 834. The halves are rounded separately: with size 201 the
    // centring shift is 512 - 100 = 412, whereas half of 823 would round down to 411.
    long long v = iOffset;
    const long long qwSize = Floor64(fWindowSize);
    if (iAlign == 1)
        v += fHalf(qwReference) - fHalf(qwSize);
    else if (iAlign == 2)
        v += qwReference - qwSize;
    return ClampToInt(v);
}

// Alignment uses the window's actual size, so the control must already be built when this is
// called.
Result CEngine_GuiRenderer::PlaceEntry(CG_Window* lpWindow, GraphNode* lpNode, long long qwW, long long qwH)
{
    const int x = AlignedCoordinate(ScanNodeArgument_Int(lpNode, L"offset_x", 0),
                                    ScanNodeArgument_Int(lpNode, L"align_horizontal", 0), qwW, lpWindow->GetWidth());
    const int y = AlignedCoordinate(ScanNodeArgument_Int(lpNode, L"offset_y", 0),
                                    ScanNodeArgument_Int(lpNode, L"align_vertical", 0), qwH, lpWindow->GetHeight());
    if (!ScanNodeArgument_Bool(lpNode, L"visible", 0))
        lpWindow->Hide();
    if (ScanNodeArgument_Bool(lpNode, L"flag_z_changeable", 0))
        lpWindow->SetStyle(CGWS_CanChangeZ);
    lpWindow->SetPosition(static_cast<float>(x), static_cast<float>(y));
    const wchar_t* lpName = ScanNodeArgument_String(lpNode, L"name", 0);
    // Writing through "%s" keeps a percent sign in the name from being read as a format.
    lpWindow->GetControlName()->Write(L"%s", lpName ? lpName : L"");
    // This link is how the 3D view gets from a selected node to its window, for the highlight and
    // the control names.
    lpNode->SetUserData(lpWindow);
    return Res_Ok;
}

Result CEngine_GuiRenderer::CreateDesktopLayout(CG_Window* lpDesktop, Graph* lpGraph)
{
    if (!lpDesktop || !lpGraph || lpGraph->GetNumItems() == 0)
        return Res_Error;
    const unsigned long dwDesktop = FirstExactNode(lpGraph, L"Desktop");
    if (dwDesktop == CoreGraph::EmptyLink)
        return Res_Error;
    long long qwW = 0, qwH = 0;
    ReferenceSize(lpGraph->GetNode(dwDesktop), lpDesktop->GetWidth(), lpDesktop->GetHeight(), &qwW, &qwH);
    unsigned long dwPlaced = 0;
    for (unsigned long i = 0; i < lpGraph->GetNumItems(); ++i)
    {
        GraphNode* lpNode = lpGraph->GetNode(i);
        unsigned long dwTarget = CoreGraph::EmptyLink;
        // The desktop node itself is skipped, and so are nodes without data or whose first link is
        // missing or leads elsewhere. Only link 0 is looked at.
        if (i == dwDesktop || !lpNode || lpNode->GetNumItems() == 0 ||
            lpNode->GetLink(0, &dwTarget, nullptr) != Res_Ok || dwTarget != dwDesktop)
            continue;
        const wchar_t* lpScript = ScanNodeArgument_String(lpNode, L"guiscript", 0);
        if (!lpScript || !*lpScript)
            continue;
        CreateControlTreeFromFile(lpDesktop, lpScript);
        // The lookup, not the result of the build, decides whether the file gave a window. If the
        // second of three files adds none, the first window is found at 0, the second lookup at 1
        // fails, and the third entry is looked up at 1 again. This counts on a desktop that holds
        // no controls at the start.
        CG_Window* lpWindow = lpDesktop->GetControl(dwPlaced);
        if (!lpWindow)
            continue;
        PlaceEntry(lpWindow, lpNode, qwW, qwH);
        ++dwPlaced;
    }
    return Res_Ok;
}

Result CEngine_GuiRenderer::LoadLanguageFile(const wchar_t* lpPath)
{
    // The language loader itself answers Res_Ok for a file it cannot find;
    // a missing file counts as a failed load here.
    const DWORD dwAttributes = lpPath ? GetFileAttributesW(lpPath) : INVALID_FILE_ATTRIBUTES;
    // A directory of that name also has attributes, so it is ruled out explicitly.
    const int bLoose = dwAttributes != INVALID_FILE_ATTRIBUTES && !(dwAttributes & FILE_ATTRIBUTE_DIRECTORY);
    // Either a loose file or one inside a package will do. The null test stands first, so the
    // package manager is not asked about a null path.
    if (!lpPath || (!bLoose && !(PackageManager && PackageManager->DoesFileExist(lpPath))))
    {
        if (Log)
            Log->Write(Log_Warning, L"Gui Editor: cannot read the language file '%s'; the texts stay as they were",
                       lpPath ? lpPath : L"");
        return Res_Error;
    }
    if (kLanguage.LoadFromFile(lpPath, 1) != Res_Ok)
        return Res_Error;
    kLanguageFile.Write(L"%s", lpPath);
    return Res_Ok;
}

// Reads again the last file that LoadLanguageFile took successfully; a failed load in between
// leaves that path in place.
Result CEngine_GuiRenderer::ReLoadLanguageFile() { return kLanguage.LoadFromFile(kLanguageFile.Get(), 1); }

// Visits the linked lists of each stream and passes over null streams. The next pointer is read
// after the visitor returns, so a visitor must not delete or unlink the node it is given.
template <class F> void CEngine_GuiRenderer::ForEachRenderNode(F&& fVisit)
{
    for (unsigned long s = 0; s < kElementLayout.GetNumStreams(); ++s)
    {
        CControlLayoutStream* lpStream = kElementLayout.GetStream(s);
        if (!lpStream)
            continue;
        for (unsigned long l = 0; l < CControlLayoutStream::NumLists; ++l)
            for (CNode* lpNode = lpStream->lpLists[l]; lpNode; lpNode = lpNode->lpNext)
                fVisit(lpNode);
    }
}

// The layout's nodes are evaluated at the absolute current time; the step goes only to the base
// renderer and does not advance fCurrentTime.
Result CEngine_GuiRenderer::MoveTime(float fStep)
{
    const float fTime = fCurrentTime;
    ForEachRenderNode([fTime](CNode* lpNode) { lpNode->UpdateAnimations(fTime); });
    return CG_Renderer::MoveTime(fStep);
}

Result CEngine_GuiRenderer::SetLayoutAnimation()
{
    ForEachRenderNode([this](CNode* lpNode) {
        // Nodes that already hold this animation keep their reference, and others release their
        // own before taking it. Linking is done for both.
        if (lpNode->kAnimationSet.GetHandle() != kElementAnimation.GetHandle())
        {
            lpNode->kAnimationSet.Destroy();
            lpNode->kAnimationSet = kElementAnimation;
        }
        lpNode->LinkAnimations();
    });
    return Res_Ok;
}
