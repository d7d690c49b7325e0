// Sections: resources and binding; messages; the file; picking and
// editing; the view; drawing; the tooltip and the menu.
#include "game_scene_passiveskills.h"

#include "game_gui_controls.h"
#include "game_panel_mapview.h"
#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_level_entity_dynamic.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_ggui_popup.h"
#include "core_ggui_renderer.h"
#include "core_ggui_slider.h"
#include "core_ggui_window.h"
#include "core_graphics_font.h"
#include "core_graphics_formattedtext.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"
#include "core_system_keys.h"
#include "core_system_timer.h"
#include "core_templates_graph.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>

namespace
{
// Title of the node tooltip. RenderNodeTooltip formats it directly, and TooltipTitle hands the
// same pointer to callers.
const wchar_t* const kTitle = L"Fury of Anantas";
// Side of the square graph in graph units, as a float so that the scaling in ToScreen and Layout
// divides without integer truncation.
const float kGraph = static_cast<float>(CScene_PassiveSkills::GraphSize);

// The text after "key:" of a trimmed line, or null when the line is another.
const wchar_t* After(const wchar_t* lpLine, const wchar_t* lpKey)
{
    // The comparison is case-sensitive and must match from the first character, so the caller
    // trims first. The result points into the caller's line buffer and is good only until the next
    // line is read into it.
    const size_t n = wcslen(lpKey);
    return wcsncmp(lpLine, lpKey, n) == 0 ? lpLine + n : nullptr;
}

// Skips leading blanks and tabs only; trailing ones stay. No copy is made: the result points into
// the buffer passed in.
const wchar_t* Trimmed(wchar_t* lpLine)
{
    while (*lpLine == L' ' || *lpLine == L'\t')
        ++lpLine;
    return lpLine;
}

void LogLine(const wchar_t* lpText, unsigned long a, unsigned long b)
{
    // The format text must hold exactly two %u fields, a rule every caller keeps. The casts make
    // the variadic arguments match %u, and without a log the message is dropped.
    if (Log)
        Log->Write(Log_Error, lpText, static_cast<unsigned>(a), static_cast<unsigned>(b));
}
} // namespace

// ---- Resources and binding -------------------------------------------------------

CScene_PassiveSkills::CScene_PassiveSkills()
    : dwPicked(NoNode), fZoom(1.0f), bWide(0), kPan(0.0f, 0.0f), fLastMouseX(0.0f), fLastMouseY(0.0f), bPanning(0),
      lpClose(nullptr), lpMap(nullptr), lpTitle(nullptr), lpMenu(nullptr), lpWidth(nullptr), lpZoomSlider(nullptr),
      lpTooltipTitle(new CGraphics_FormattedText), lpTooltipBody(new CGraphics_FormattedText), fTitleHeight(0.0f),
      fBodyHeight(0.0f)
{
}

// The two text objects are allocated in the constructor and owned here. Destroy only empties them,
// so they exist for the whole life of the scene.
CScene_PassiveSkills::~CScene_PassiveSkills()
{
    delete lpTooltipTitle;
    delete lpTooltipBody;
}

// Each group of resources is requested only when its manager exists, and the result is Res_Ok
// either way. A texture, font or layout that did not arrive therefore shows up later as an empty
// handle, which is why the drawing code tests its handles before use.
Result CScene_PassiveSkills::Create()
{
    auto* t = GetGraphics() ? GetGraphics()->GetTextureManager() : nullptr;
    auto* f = GetGraphics() ? GetGraphics()->GetFontManager() : nullptr;
    if (t)
    {
        t->CreateResource(hGuiTexture, L">textures\\kyr\\gui.dds", 0, 3);
        t->CreateResource(hWhiteTexture, L">textures\\white.tga", 0, 3);
        t->CreateResource(hSplashTexture, L">textures\\kyr\\splashscreens\\main.tga", 0, 3);
        t->CreateResource(hParticlesTexture, L">materials\\kyr\\sfx\\particles_64x64.dds", 1024, 3);
        t->CreateResource(hIconsTexture, L">textures\\kyr\\map_icons_48.tga", 1024, 3);
        t->CreateResource(hGlowTexture, L">textures\\kyr\\glow_level_up_a.tga", 0, 3);
        t->CreateResource(hSeparatorVertical, L">textures\\kyr\\separator_vertical.tga", 0, 3);
        t->CreateResource(hSeparatorHorizontal, L">textures\\kyr\\separator_horizontal.tga", 0, 3);
    }
    if (f)
    {
        f->CreateResource(hMenuFont, L">fonts\\minion_13.txt", 0, 3);
        f->CreateResource(hFont14, L">fonts\\minion_14.txt", 0, 3);
        f->CreateResource(hBodyFont, L">fonts\\minion_13.txt", 0, 3);
        f->CreateResource(hTitleFont, L">fonts\\minion_13.txt", 0, 3);
    }
    if (CG_Renderer* r = GetGuiRenderer())
    {
        r->CreateResource(hButtonLayout, L"gamedata\\kyr\\guielements\\button\\static_button.guielement", 0);
        r->CreateResource(hPopupLayout, L"gamedata\\kyr\\guielements\\windows\\window_popup_background.guielement", 0);
        r->CreateResource(hBoxLayout, L"gamedata\\kyr\\guielements\\2x2_store_box_c.guielement", 0);
    }
    return Res_Ok;
}

Result CScene_PassiveSkills::Destroy()
{
    // Overwriting a handle with an empty one gives up this scene's hold on the resource. This is
    // done before the base class is torn down at the end.
    for (TextureRef* h : {&hGuiTexture, &hWhiteTexture, &hSplashTexture, &hParticlesTexture, &hIconsTexture,
                          &hGlowTexture, &hSeparatorVertical, &hSeparatorHorizontal})
        *h = TextureRef();
    for (FontRef* h : {&hMenuFont, &hFont14, &hBodyFont, &hTitleFont})
        *h = FontRef();
    for (CG_RendererLayoutHandle* h : {&hButtonLayout, &hPopupLayout, &hBoxLayout})
        h->Destroy();
    lpTooltipTitle->Destroy();
    lpTooltipBody->Destroy();
    return CScene_GameWindow::Destroy();
}

Result CScene_PassiveSkills::InitGui(CG_Window* lpNewWindow)
{
    // The base binding runs before the controls are looked up by name. The pointers found here are
    // compared with the sender in GuiMessageCallback and moved in Layout, so their names must
    // match the GUI tree.
    CScene_GameWindow::InitGui(lpNewWindow);
    lpClose = FindControl<CG_Window>(L"x");
    lpMap = FindControl<CG_Window>(L"map");
    lpTitle = FindControl<CG_Window>(L"title");
    lpMenu = FindControl<CG_Window>(L"menu");
    lpWidth = FindControl<CG_Window>(L"width");
    lpZoomSlider = FindControl<CG_Slider>(L"zoomslider");
    return Res_Ok;
}

Result CScene_PassiveSkills::Activate(DWORD, void*)
{
    if (!lpWindow)
        return Res_Ok;
    lpWindow->SetWindowState(CG_Window::State_Showing);
    CG_Window* p = lpWindow->GetParent();
    // The layout area is the parent window, else the back buffer, else zero. The last argument of
    // Layout is 1 here, which puts the window at (25, 25); the width button passes 0 and keeps the
    // place the user dragged it to.
    const float w = p ? p->GetWidth() : GetGraphics() ? static_cast<float>(GetGraphics()->GetPP().BackBufferWidth) : 0;
    const float h = p ? p->GetHeight() : GetGraphics() ? static_cast<float>(GetGraphics()->GetPP().BackBufferHeight) : 0;
    Layout(w, h, 1);
    return Res_Ok;
}

Result CScene_PassiveSkills::Deactivate(DWORD, void*)
{
    if (lpWindow)
        lpWindow->SetWindowState(CG_Window::State_Hiding);
    return Res_Ok;
}

// Drags the graph while a pan started by OnMouse is active, moving it by the mouse's travel since
// the previous call.
Result CScene_PassiveSkills::MoveTime(float, DWORD)
{
    if (!bPanning || !GetMouse())
        return Res_Ok;
    // The end of a drag is found by polling the button, not by a message, so it also ends when the
    // button is released outside the map control.
    if (!GetMouse()->IsLMBDown())
    {
        bPanning = 0;
        return Res_Ok;
    }
    const float mx = GetMouse()->GetMouseX(), my = GetMouse()->GetMouseY();
    kPan.x += mx - fLastMouseX;
    kPan.y += my - fLastMouseY;
    // The anchor moves on even when ClampPan swallows the movement. Pulling past an edge therefore
    // builds up no backlog, and the graph follows at once when the mouse turns back.
    fLastMouseX = mx;
    fLastMouseY = my;
    ClampPan();
    return Res_Ok;
}

// ---- Messages ----------------------------------------------------------------------------

void CScene_PassiveSkills::OnMouse(unsigned long m)
{
    const float mx = GetMouse() ? GetMouse()->GetMouseX() : 0.0f, my = GetMouse() ? GetMouse()->GetMouseY() : 0.0f;
    // Editing is a press and release pair. The press picks a node, and the release acts on the
    // grid point under the mouse using that pick, so EditRight and EditMiddle depend on Pick
    // having run first. The left button only sets the anchor that MoveTime measures the drag from.
    if (m == Message_LButtonDown)
    {
        fLastMouseX = mx;
        fLastMouseY = my;
        bPanning = 1;
    }
    else if (m == Message_RButtonDown || m == Message_MButtonDown)
        Pick(mx, my);
    else if (m == Message_RButtonUp)
        EditRight(mx, my);
    else if (m == Message_MButtonUp)
        EditMiddle(mx, my);
}

GuiResult CScene_PassiveSkills::GuiMessageCallback(CG_Window*, CG_Window*, unsigned long dwMessage,
                                                   unsigned long dwParam, void* lpData)
{
    // Choices from the menu popup arrive as their own message with the popup's ID in dwParam, so
    // they are handled before the message is read as a control notification.
    if (dwMessage == Message_PopupItemSelected && dwParam == PopupID)
    {
        const CG_Popup::SPopupItem* i = static_cast<const CG_Popup::SPopupItem*>(lpData);
        // A missing record or the ID 0xFFFFFFFF means no item was chosen, and nothing is loaded or
        // saved.
        if (!i || i->dwID == 0xFFFFFFFF)
            return Processed;
        // The IDs 0 and 1 must agree with the AddPopupItem calls below. Both items use the same
        // path, so a save followed by a load brings the graph back.
        if (i->dwID == 0)
            LoadGraph(L"gamedata\\kyr\\game_rules\\passive.txt");
        else if (i->dwID == 1)
            SaveGraph(L"gamedata\\kyr\\game_rules\\passive.txt");
        return Unprocessed;
    }
    const SG_CommandNotify* k = GameGui_CopiedRecord(dwMessage, lpData);
    // Rejecting a null control also protects the comparisons below: a control pointer that is null
    // can then never equal the sender.
    if (!k || !k->control)
        return Unprocessed;
    CG_Window* c = k->control;
    if (c == lpClose && k->dwMessage == Message_Clicked && lpWindow)
        lpWindow->SetWindowState(CG_Window::State_Hiding);
    else if (c == lpMenu && k->dwMessage == Message_Clicked)
    {
        // Opens at the upper right corner of the menu button. The 32 matches the row height that
        // RenderPopupMenu uses to place its rows; change both together.
        CG_Popup* p = CreatePopup(lpWindow, PopupID, c->GetScreenX() + c->GetWidth(), c->GetScreenY(), 3, 320.0f,
                                  32.0f);
        if (p)
        {
            // Passes this scene as user data, which PopupRenderCallback casts back to reach
            // RenderPopupMenu.
            p->SetRenderCallback(&CScene_PassiveSkills::PopupRenderCallback, this);
            p->AddPopupItem(0, L"Load Graph", 0xFFFFFFFF, CG_Popup::ItemType_Normal);
            p->AddPopupItem(1, L"Save Graph", 0xFFFFFFFF, CG_Popup::ItemType_Normal);
        }
    }
    else if (c == lpZoomSlider && k->dwMessage == Message_DataChanged)
    {
        Zoom();
        return Processed;
    }
    else if (c == lpTitle && k->dwMessage == Message_Render)
    {
        // Render messages come both before and after the children are drawn; the caption is set
        // only in the pass before them. The map below follows the same rule, so the graph is drawn
        // once and lies under its child controls.
        if (!(k->dwParam & GUIState_PostChildRender))
            GameGui_SetCaption(lpTitle, L"PASSIVE SKILLS");
        return Processed;
    }
    else if (c == lpWidth && k->dwMessage == Message_Clicked && lpWindow)
    {
        // Switches between a third of the width and the full width, then lays out again without
        // moving the window. The pan is recentred there as well, since the view size has changed.
        bWide = !bWide;
        CG_Window* p = lpWindow->GetParent();
        if (p)
            Layout(p->GetWidth(), p->GetHeight(), 0);
    }
    else if (c == lpMap && k->dwMessage == Message_Notify)
    {
        OnMouse(GameGui_NotifiedMouseMessage(k));
        return Processed;
    }
    else if (c == lpMap && k->dwMessage == Message_Render)
    {
        if (!(k->dwParam & GUIState_PostChildRender))
            RenderGraph();
        return Processed;
    }
    return Unprocessed;
}

// ---- The file ------------------------------------------------------------------------------

Result CScene_PassiveSkills::LoadGraph(const wchar_t* lpPath)
{
    // The old graph goes before the file is opened, so a missing or unreadable file leaves an
    // empty graph and Res_Error. The pick is an index into the old array and must be cleared with
    // it.
    kNodes.DeleteAll();
    kLinks.DeleteAll();
    dwPicked = NoNode;
    CFile_Parser kParser;
    if (!lpPath || kParser.Load(lpPath, 1) != Res_Ok)
        return Res_Error;
    wchar_t szLine[Parser_LineSize];
    // Links are collected first and checked after the whole file is read, because a link block may
    // stand before the nodes it names.
    TArray<SLink> kRead;
    while (kParser.GetLine(szLine, Parser_LineSize) == Res_Ok)
    {
        const wchar_t* t = Trimmed(szLine);
        const int bNode = RecognizeWord(L"addnode:", t), bLink = !bNode && RecognizeWord(L"addlink:", t);
        if (!bNode && !bLink)
            continue;
        // Defaults for keys the block leaves out: a node without a position lies at the origin
        // with type 0 and ID 0.
        SNode n = {0.0f, 0.0f, 0.0f, 0, 0};
        SLink l = {0, 0};
        while (kParser.GetBlockLine(szLine) == Res_Ok)
        {
            const wchar_t* b = Trimmed(szLine);
            const wchar_t* v = nullptr;
            if (bNode && (v = After(b, L"position:")) != nullptr)
            {
                float x = n.x, y = n.y, z = n.z;
                // A position is taken whole or not at all. With "10 20" only two numbers are read
                // and the node keeps (0, 0, 0); infinities and NaN are refused because they would
                // spread into every screen coordinate computed from the node.
                if (swscanf(v, L"%f %f %f", &x, &y, &z) == 3 && std::isfinite(x) && std::isfinite(y) &&
                    std::isfinite(z))
                    n.x = x, n.y = y, n.z = z;
            }
            else if (bNode && (v = After(b, L"type:")) != nullptr)
                swscanf(v, L"%lu", &n.dwType);
            else if (bNode && (v = After(b, L"id:")) != nullptr)
                swscanf(v, L"%d", &n.iID);
            else if (bLink && (v = After(b, L"link:")) != nullptr)
            {
                // Read as signed numbers so that a negative index can be recognised. "-1 3" or a
                // single number turns both ends into NoNode instead of wrapping round to some
                // large index.
                long a = -1, c = -1;
                if (swscanf(v, L"%ld %ld", &a, &c) == 2 && a >= 0 && c >= 0)
                    l.dwA = static_cast<unsigned long>(a), l.dwB = static_cast<unsigned long>(c);
                else
                    l.dwA = l.dwB = NoNode;
            }
        }
        if (bNode)
        {
            if (SNode* p = kNodes.Add())
                *p = n;
        }
        else if (SLink* p = kRead.Add())
            *p = l;
    }
    // Links name nodes of the whole file; those outside the array are dropped.
    for (unsigned long i = 0; i < kRead.GetNumItems(); ++i)
    {
        const SLink& l = *kRead.Get(i);
        // Indices count the nodes in file order from 0. With three nodes the valid ends are 0 to
        // 2, so a link (1, 3) is logged and dropped. From here on both ends of each stored link
        // name an existing node, and DeleteNode keeps that true.
        if (l.dwA >= kNodes.GetNumItems() || l.dwB >= kNodes.GetNumItems())
        {
            LogLine(L"Passive skills: a link (%u, %u) names no node; dropped", l.dwA, l.dwB);
            continue;
        }
        if (SLink* p = kLinks.Add())
            *p = l;
    }
    return Res_Ok;
}

// Writes the nodes in array order and then the links, in the format LoadGraph reads. The order
// matters because a link names its nodes by position in that array. The key texts must stay the
// same as the ones LoadGraph looks for.
Result CScene_PassiveSkills::SaveGraph(const wchar_t* lpPath)
{
    CFile_Saver kSaver;
    if (!lpPath || kSaver.SaveReplacing(lpPath, 0) != Res_Ok)
    {
        LogLine(L"Passive skills: the graph could not be written (%u nodes, %u links)", kNodes.GetNumItems(),
                kLinks.GetNumItems());
        return Res_Error;
    }
    for (unsigned long i = 0; i < kNodes.GetNumItems(); ++i)
    {
        const SNode& n = *kNodes.Get(i);
        kSaver.Write(0, L"addnode:");
        kSaver.StartBlock();
        // %f keeps six decimals, so a reloaded position can differ slightly from the computed grid
        // point. NodeAt compares with a tolerance and still finds it.
        kSaver.Write(0, L"position: %f %f %f", n.x, n.y, n.z);
        kSaver.Write(0, L"type: %d", static_cast<int>(n.dwType));
        kSaver.Write(0, L"id: %d", n.iID);
        kSaver.EndBlock();
    }
    for (unsigned long i = 0; i < kLinks.GetNumItems(); ++i)
    {
        kSaver.Write(0, L"addlink:");
        kSaver.StartBlock();
        kSaver.Write(0, L"link: %d %d", static_cast<int>(kLinks.Get(i)->dwA), static_cast<int>(kLinks.Get(i)->dwB));
        kSaver.EndBlock();
    }
    // The save counts as done only when Close succeeds; until then the previous file is still in
    // place.
    if (kSaver.Close() != Res_Ok)
    {
        LogLine(L"Passive skills: writing the graph failed (%u nodes, %u links); the old file stays",
                kNodes.GetNumItems(), kLinks.GetNumItems());
        return Res_Error;
    }
    return Res_Ok;
}

// ---- Picking and editing ---------------------------------------------------------------

CMath_Vector3 CScene_PassiveSkills::GridPoint(unsigned long c, unsigned long r)
{
    // Lays out a triangular grid: odd rows are shifted by half a step, and rows are 120 x
    // sqrt(0.75) = 103.92 apart. Each point is then 120 from its neighbours, in its row and
    // diagonally, since sqrt(60² + 103.92²) = 120. Column 2 of row 1 gives x = 240 + 60 = 300 and
    // z = 103.92.
    return CMath_Vector3(120.0f * c + ((r & 1) ? 60.0f : 0.0f), 0.0f, 120.0f * r * std::sqrt(0.75f));
}

// Finds the node standing on a grid point, or NoNode. The distance must be below 1 unit, far less
// than the grid step of 120, so one node cannot match two points. Of several nodes on the same
// spot the last one wins.
unsigned long CScene_PassiveSkills::NodeAt(const CMath_Vector3& p) const
{
    unsigned long b = NoNode;
    for (unsigned long i = 0; i < kNodes.GetNumItems(); ++i)
    {
        const SNode& n = *kNodes.Get(i);
        const float dx = n.x - p.x, dy = n.y - p.y, dz = n.z - p.z;
        if (dx * dx + dy * dy + dz * dz < 1.0f)
            b = i;
    }
    return b;
}

void CScene_PassiveSkills::Pick(float mx, float my)
{
    // Cleared first, so a press on empty ground drops the earlier pick. Where icons overlap the
    // highest index wins, which is also the one RenderGraph draws last and so on top. The test
    // uses the nodes' own positions, whereas the edit methods test grid points.
    dwPicked = NoNode;
    for (unsigned long i = 0; i < kNodes.GetNumItems(); ++i)
        if (IsUnderMouse(ToScreen(kNodes.Get(i)->x, kNodes.Get(i)->z), mx, my))
            dwPicked = i;
}

void CScene_PassiveSkills::DeleteNode(unsigned long K)
{
    if (K >= kNodes.GetNumItems())
        return;
    // The ordered delete moves every later node down by exactly one index, and the renumbering of
    // the links below relies on that. The caller must reset dwPicked, since it may name the
    // deleted node or a shifted one.
    kNodes.DeleteOrdered(K);
    for (unsigned long i = 0; i < kLinks.GetNumItems();)
    {
        SLink& l = *kLinks.Get(i);
        if (l.dwA == K || l.dwB == K)
        {
            // Deleting puts another link into slot i, so i is not advanced; otherwise that link
            // would be skipped.
            kLinks.Delete(i);
            continue;
        }
        ++i;
    }
    for (unsigned long i = 0; i < kLinks.GetNumItems(); ++i)
    {
        SLink& l = *kLinks.Get(i);
        // Closes the gap in the numbering: after deleting node 2 a link (1, 4) becomes (1, 3).
        // This must follow the removal loop, because once renumbered the index K means the next
        // node, and its links would be deleted too.
        l.dwA -= l.dwA > K ? 1 : 0;
        l.dwB -= l.dwB > K ? 1 : 0;
    }
}

// Links have no direction, so (a, b) and (b, a) are the same link. An existing one is removed and
// a missing one added, which keeps a pair from being linked twice. The caller handles a == b
// beforehand by deleting the node.
void CScene_PassiveSkills::ToggleLink(unsigned long a, unsigned long b)
{
    for (unsigned long i = 0; i < kLinks.GetNumItems(); ++i)
    {
        const SLink& l = *kLinks.Get(i);
        if ((l.dwA == a && l.dwB == b) || (l.dwA == b && l.dwB == a))
        {
            kLinks.Delete(i);
            return;
        }
    }
    if (SLink* p = kLinks.Add())
        *p = SLink{a, b};
}

void CScene_PassiveSkills::EditRight(float mx, float my)
{
    // Acts on the grid point under the mouse at release. Nothing picked and the point empty: a
    // node of type 0 is added. Released on the picked node: it is deleted with its links. Released
    // on another node: the link between the two is toggled. Other combinations change nothing.
    for (unsigned long r = 0; r < GridSize; ++r)
        for (unsigned long c = 0; c < GridSize; ++c)
        {
            const CMath_Vector3 p = GridPoint(c, r);
            if (!IsUnderMouse(ToScreen(p.x, p.z), mx, my))
                continue;
            const unsigned long b = NodeAt(p);
            if (dwPicked == NoNode && b == NoNode)
            {
                if (SNode* n = kNodes.Add())
                    *n = SNode{p.x, p.y, p.z, 0, 0};
            }
            else if (dwPicked != NoNode && b == dwPicked)
                DeleteNode(dwPicked);
            else if (dwPicked != NoNode && b != NoNode)
                ToggleLink(dwPicked, b);
            // Node indices may just have shifted, so the pick must not outlive the edit. A release
            // away from every grid point does not get here and leaves the pick standing until the
            // next press.
            dwPicked = NoNode;
        }
}

void CScene_PassiveSkills::EditMiddle(float mx, float my)
{
    for (unsigned long r = 0; r < GridSize; ++r)
        for (unsigned long c = 0; c < GridSize; ++c)
        {
            const CMath_Vector3 p = GridPoint(c, r);
            if (!IsUnderMouse(ToScreen(p.x, p.z), mx, my))
                continue;
            // The type changes only when the middle button is released on the same node it was
            // pressed on.
            if (dwPicked != NoNode && NodeAt(p) == dwPicked)
            {
                SNode& n = *kNodes.Get(dwPicked);
                // Cycles 0, 1, 2 and back to 0. A larger type read from the file, such as 7, also
                // goes to 0.
                n.dwType = n.dwType + 1 > 2 ? 0 : n.dwType + 1;
            }
            dwPicked = NoNode;
        }
}

unsigned long CScene_PassiveSkills::CountPointsUnderMouse(float mx, float my, unsigned long* lpFirst) const
{
    unsigned long n = 0;
    for (unsigned long r = 0; r < GridSize; ++r)
        for (unsigned long c = 0; c < GridSize; ++c)
        {
            const CMath_Vector3 p = GridPoint(c, r);
            if (!IsUnderMouse(ToScreen(p.x, p.z), mx, my))
                continue;
            // The first hit in row order is reported as row x GridSize + column. Without a hit
            // *lpFirst is left untouched, so the caller must look at the count before using it.
            if (n == 0 && lpFirst)
                *lpFirst = r * GridSize + c;
            ++n;
        }
    return n;
}

// ---- The view -------------------------------------------------------------------------------

TRectangle<float> CScene_PassiveSkills::ViewRect() const
{
    return MapPanel_ViewRect(lpMap);
}

float CScene_PassiveSkills::GraphScreenSize() const
{
    const TRectangle<float> R = ViewRect();
    // Measures the square by the longer side of the view, so at zoom 1 or more it covers the view
    // in both directions; ClampPan builds on this. A 600 x 400 view at zoom 1.5 gives 900 pixels.
    return fZoom * std::max(R.width, R.height);
}

CMath_Vector2 CScene_PassiveSkills::ToScreen(float x, float z) const
{
    const TRectangle<float> R = ViewRect();
    const float s = GraphScreenSize();
    // Graph z grows upwards while screen y grows downwards, hence the subtraction from s. For a
    // 600 x 400 view at (100, 50) with zoom 1 and no pan, the point (kGraph / 2, 0) lands at (400,
    // 650), on the square's lower edge and below the view. Layout contains the inverse of this
    // formula, so the two must change together.
    return CMath_Vector2(R.x + kPan.x + s * x / kGraph, R.y + kPan.y + s - s * z / kGraph);
}

float CScene_PassiveSkills::HalfSize() const
{
    // A slider without items counts as none (no division by zero).
    if (!lpZoomSlider || lpZoomSlider->GetNumItems() == 0)
        return 24.0f;
    // Runs from 12 pixels at slider 0 to 24 at its end; halfway it is (0.25 + 0.5) x 24 = 18. Both
    // drawing and hit testing use it, so the clickable area matches the icon at any zoom.
    return (lpZoomSlider->GetCurrent() * 0.5f / lpZoomSlider->GetNumItems() + 0.5f) * 24.0f;
}

int CScene_PassiveSkills::IsUnderMouse(const CMath_Vector2& s, float mx, float my) const
{
    const float h = HalfSize();
    // Left and top edges belong to the box, right and bottom edges do not. With s.x = 100 and a
    // half size of 24 the mouse must satisfy 76 <= mx < 124, so boxes that touch never both claim
    // a pixel.
    return mx >= s.x - h && mx < s.x + h && my >= s.y - h && my < s.y + h;
}

void CScene_PassiveSkills::ClampPan()
{
    const TRectangle<float> R = ViewRect();
    const float s = GraphScreenSize();
    // Keeps the square over the whole view. For a 600 x 400 view and a square of 900 the pan stays
    // within -300 to 0 across and -500 to 0 down. The outer min makes 0 win should the square ever
    // be smaller than the view.
    kPan.x = std::min(0.0f, std::max(kPan.x, R.width - s));
    kPan.y = std::min(0.0f, std::max(kPan.y, R.height - s));
}

void CScene_PassiveSkills::Zoom()
{
    const TRectangle<float> R = ViewRect();
    const float z0 = fZoom;
    if (std::max(R.width, R.height) <= 0.0f)
        return;
    // The middle of the view is taken with the old pan and zoom, before either changes, so that
    // MapPanel_KeepMiddle can restore it under the new zoom.
    const CMath_Vector2 c = MapPanel_ZoomMiddle(R, kPan, z0);
    // The slider maps to zoom 1 to 2, halfway being 1.5. The cast comes before the division, which
    // would otherwise be done in integers and give 0 for all but the end position.
    const float z1 = lpZoomSlider && lpZoomSlider->GetNumItems()
                         ? static_cast<float>(lpZoomSlider->GetCurrent()) / lpZoomSlider->GetNumItems() + 1.0f
                         : 1.0f;
    // ClampPan reads fZoom, so this call limits the pan for the old zoom and must come before the
    // assignment. The second call applies the limits of the new zoom, which are tighter after
    // zooming out.
    ClampPan();
    fZoom = z1;
    MapPanel_KeepMiddle(R, c, z0, z1, kPan);
    ClampPan();
}

Result CScene_PassiveSkills::Layout(float fWidth, float fHeight, int bPlace)
{
    if (!lpWindow)
        return Res_Error;
    // Leaves 50 pixels of the area free in both directions. In an area 1650 wide the narrow form
    // gets floor(1600 / 3) = 533 and the wide form 1600; the floor keeps the window on whole
    // pixels.
    const float W = bWide ? fWidth - 50.0f : std::floor((fWidth - 50.0f) / 3.0f), H = fHeight - 50.0f;
    lpWindow->SetPosition(bPlace ? 25.0f : lpWindow->GetX(), bPlace ? 25.0f : lpWindow->GetY(), W, H);
    if (lpWidth)
    {
        lpWidth->SetPosition(W - 85.0f, 16.0f, 28.0f, 28.0f);
        GameGui_SetCaption(lpWidth, bWide ? L"<" : L">");
    }
    // The title becomes the drag handle of the window only if it really is a button; the type test
    // has to come before the static_cast.
    if (MapPanel_PlaceFrame(*this, lpTitle, W, H) && lpTitle && lpTitle->GetType() == GuiType_Button)
        static_cast<CG_Button*>(lpTitle)->SetDragWindow(lpWindow);
    if (lpMenu)
        lpMenu->SetPosition(W - 176.0f, H - 46.0f, 150.0f, 29.0f);
    lpZoomSlider = FindControl<CG_Slider>(L"zoomslider");
    if (lpZoomSlider)
        lpZoomSlider->SetPosition(245.0f, H - 48.0f, W - 455.0f, 36.0f);
    CKyr_DynamicEntity* e = GetPlayerEntity();
    if (lpMap && e && e->GetVS())
    {
        const TRectangle<float> R = ViewRect();
        const float s = GraphScreenSize();
        // Recentres the view on the player, whose world x and z are taken as graph coordinates. A
        // view without size would make the divisions below divide by zero, so it is left out.
        if (s > 0.0f)
        {
            // The graph point under the view centre, clamped to the square.
            const float gx = std::min(kGraph, std::max(0.0f, (R.width * 0.5f - kPan.x) * kGraph / s));
            // Inverts ToScreen at the view centre, with z flipped because it grows upwards.
            const float gz = std::min(kGraph, std::max(0.0f, (s - (R.height * 0.5f - kPan.y)) * kGraph / s));
            const CMath_Vector3& p = e->GetVS()->kPosition;
            // Shifts the pan by the distance from the current centre to the player. With s = 900,
            // a view 600 wide and no pan, gx is kGraph / 3; a player at kGraph / 2 gives a pan of
            // -150, and (300 + 150) / 900 = 1/2 is then in the middle. The sign differs for z
            // because of the flipped axis. ClampPan afterwards stops at the edge for a player near
            // or beyond it.
            kPan.x -= s * (p.x - gx) / kGraph;
            kPan.y += s * (p.z - gz) / kGraph;
        }
        ClampPan();
    }
    return Res_Ok;
}

// ---- Drawing ---------------------------------------------------------------------------------

void CScene_PassiveSkills::DrawIcon(unsigned long dwType, const CMath_Vector2& s, float h, float a)
{
    // Needs a graphics object; RenderGraph has established that before it calls this.
    CGraphics_SpriteRenderer* lpSR = GetGraphics()->GetSpriteRenderer();
    CGraphics_Texture* t = hIconsTexture;
    // Types above 10 have no icon here and draw nothing, which covers odd values read from the
    // file. The size tests prevent a division by zero in the texture coordinates.
    if (dwType > 10 || !t || !t->GetTexture() || !t->GetWidth() || !t->GetHeight())
        return;
    const float tw = static_cast<float>(t->GetWidth()), th = static_cast<float>(t->GetHeight());
    // The icon sheet has cells of 48 pixels, ten to a row: type 3 is column 3 of row 0, type 10 is
    // column 0 of row 1.
    const float u = (dwType % 10) * 48.0f / tw, v = (dwType / 10) * 48.0f / th;
    lpSR->SetTexture(t->GetTexture(), 0);
    // A drop shadow: the same icon in black at 0.6 of the opacity, offset by 4 pixels and slightly
    // larger. It has to be drawn first so that the icon covers it.
    lpSR->AddTexturedAlphaQuad(s.x - h + 4.0f, s.y - h + 4.0f, 2.0f * h + 2.0f, 2.0f * h + 2.0f, u, v, 48.0f / tw,
                               48.0f / th, 0.6f * a, CMath_Color(0.0f, 0.0f, 0.0f, 1.0f));
    lpSR->AddTexturedAlphaQuad(s.x - h, s.y - h, 2.0f * h, 2.0f * h, u, v, 48.0f / tw, 48.0f / th, a);
}

Result CScene_PassiveSkills::RenderGraph()
{
    CGraphics_SpriteRenderer* lpSR = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    if (!lpMap || !lpSR || !GetPlayerEntity())
        return Res_Error;
    const TRectangle<float> R = ViewRect();
    // The view may have changed size since the last pan or zoom, so the limits are applied again
    // before anything is placed.
    ClampPan();
    const float a = GetInheritedFade(lpWindow), s = GraphScreenSize(), h = HalfSize();
    SetWindowDrawStates(*lpSR);
    // Clips the graph to the view. A successful call must be matched by EndClipRect, so no return
    // may be added between the two.
    if (lpSR->BeginClipRect(R) != Res_Ok)
        return Res_Error;
    CGraphics_Texture* lpSplash = hSplashTexture;
    if (lpSplash && lpSplash->GetTexture())
    {
        lpSR->SetTexture(lpSplash->GetTexture(), 0);
        lpSR->AddTexturedAlphaQuad(R.x + kPan.x, R.y + kPan.y, s, s, 0.0f, 0.0f, 1.0f, 1.0f, a,
                                   CMath_Color(0.4f, 0.4f, 0.4f, 1.0f));
    }
    CGraphics_Texture* lpGui = hGuiTexture;
    if (lpGui && lpGui->GetTexture() && lpGui->GetWidth() && lpGui->GetHeight())
    {
        const float tw = static_cast<float>(lpGui->GetWidth()), th = static_cast<float>(lpGui->GetHeight());
        lpSR->SetTexture(lpGui->GetTexture(), 0);
        // Links are drawn before the nodes so that the beam ends disappear under the icons.
        for (unsigned long i = 0; i < kLinks.GetNumItems(); ++i)
        {
            const SLink& l = *kLinks.Get(i);
            const SNode* n0 = kNodes.Get(l.dwA);
            const SNode* n1 = kNodes.Get(l.dwB);
            if (n0 && n1)
                lpSR->AddTexturedBeam(ToScreen(n0->x, n0->z), ToScreen(n1->x, n1->z), 6.0f, 6.0f, 1606.0f / tw,
                                      41.0f / th, 6.0f / tw, 6.0f / th, a, CMath_Color(1.0f, 1.0f, 1.0f, 1.0f), 0, 0);
        }
    }
    // Without a mouse the position is far outside the screen, so no grid point counts as hovered
    // and the tooltip falls out of sight.
    const float mx = GetMouse() ? GetMouse()->GetMouseX() : -1e6f, my = GetMouse() ? GetMouse()->GetMouseY() : -1e6f;
    for (unsigned long r = 0; r < GridSize; ++r)
        for (unsigned long c = 0; c < GridSize; ++c)
        {
            const CMath_Vector3 p = GridPoint(c, r);
            const CMath_Vector2 q = ToScreen(p.x, p.z);
            // A half-transparent icon of type 0 marks the grid point a right or middle release
            // would act on, since EditRight and EditMiddle use the same test.
            if (IsUnderMouse(q, mx, my))
                DrawIcon(0, q, h, a * 0.5f);
        }
    // The picked node is drawn at half opacity, which shows the pick while the button is held.
    for (unsigned long i = 0; i < kNodes.GetNumItems(); ++i)
        DrawIcon(kNodes.Get(i)->dwType, ToScreen(kNodes.Get(i)->x, kNodes.Get(i)->z), h, i == dwPicked ? a * 0.5f : a);
    CGraphics_Texture* lpGlow = hGlowTexture;
    if (lpGlow && lpGlow->GetTexture())
    {
        lpSR->SetTexture(lpGlow->GetTexture(), 0);
        // Set only after all icons are queued, so that the changed blend mode applies to the glows
        // and not to them.
        lpSR->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, 1);
        // Counts from 0 to 999 over ten seconds and then starts again; at 2500 ms into the cycle
        // it is 250. Taken from the clock, the speed does not depend on the frame rate.
        const DWORD dwRotation = static_cast<DWORD>((Sys_GetSystemMilliseconds() % 10000) / 10);
        for (unsigned long i = 0; i < kNodes.GetNumItems(); ++i)
        {
            const SNode& n = *kNodes.Get(i);
            // Only types 1 and 2 glow, the first white and the second red; these are the two types
            // EditMiddle steps through after the plain type 0.
            if (n.dwType != 1 && n.dwType != 2)
                continue;
            const CMath_Vector2 q = ToScreen(n.x, n.z);
            lpSR->AddRotatedTexturedAlphaQuad(q.x, q.y, 2.0f * h, 2.0f * h, 0.0f, 0.0f, 1.0f, 1.0f, a, dwRotation,
                                              n.dwType == 1 ? CMath_Color(1.0f, 1.0f, 1.0f, 1.0f)
                                                            : CMath_Color(1.0f, 0.2f, 0.2f, 1.0f));
        }
    }
    // Clipping ends before the tooltip is drawn, so the tooltip may reach beyond the edge of the
    // map.
    lpSR->EndClipRect();
    return RenderNodeTooltip(mx, my, static_cast<float>(TooltipWidth));
}

// ---- The tooltip and the menu ---------------------------------------------------------------

const wchar_t* CScene_PassiveSkills::TooltipTitle() { return kTitle; }

const std::wstring& CScene_PassiveSkills::TooltipBody()
{
    // Built once on the first call and then shared, so the reference and its c_str() stay valid
    // for later calls. The words in angle brackets are formatting commands; RenderNodeTooltip
    // draws a separator line where mark 1 stands.
    static const std::wstring k =
        std::wstring(L"The swamp anantas guard the old roads; who bests enough of them learns to bear their fire.") +
        L" <reset> <newline> " + L"<mark:1> <newline> " +
        L"Destroy: <color:#FFFFFF80> 50 Swamp Anantas <reset> <newline> " +
        L"Sacrifice: <color:#FFFFFF80> 25 Silver Coins <reset> <newline> " + L"<mark:1> <newline> " +
        L"Gives: <color:#FFFFFF80> Tolerance To Fire +2 <reset> <newline> ";
    return k;
}

Result CScene_PassiveSkills::RenderNodeTooltip(float x, float y, float fWidth)
{
    CGraphics_Font* lpTitleFont = hTitleFont;
    CGraphics_Font* lpBody = hBodyFont;
    CGraphics_SpriteRenderer* lpSR = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    CG_Renderer* r = GetGuiRenderer();
    if (!lpTitleFont || !lpBody || !lpSR || !r)
        return Res_Error;
    SFormattedTextData kCentred;
    kCentred.dwFlags = FDF_CenterX;
    // Both values are read before either font is changed. The two handles are requested with the
    // same font file, and if they yield one font object, each restore still puts back the original
    // value.
    const int k0 = lpTitleFont->GetKerning(), k1 = lpBody->GetKerning();
    lpTitleFont->SetKerning(-2);
    // The tight kerning applies only while the text is laid out and is restored at once, since
    // other drawing may use the same font. The width leaves room for the margins used below, and
    // the height of 1000 is just ample space: the real height is read back from the result.
    lpTooltipTitle->Create(lpTitleFont, TRectangle<float>(0.0f, 0.0f, fWidth - 70.0f, 1000.0f), &kCentred, kTitle);
    lpTitleFont->SetKerning(k0);
    lpBody->SetKerning(-2);
    lpTooltipBody->Create(lpBody, TRectangle<float>(0.0f, 0.0f, fWidth - 50.0f, 1000.0f), nullptr,
                          TooltipBody().c_str());
    lpBody->SetKerning(k1);
    fTitleHeight = lpTooltipTitle->GetRect().height;
    fBodyHeight = lpTooltipBody->GetRect().height;
    // The box grows with its text but is never lower than 90. A title of 16 and a body of 150 give
    // 16 + 12 + 21 + 150 + 12 = 211; with a body of 20 the sum is 81 and the minimum applies.
    TRectangle<float> kBox(x, y, fWidth, std::max(90.0f, fTitleHeight + 12.0f + 21.0f + fBodyHeight + 12.0f));
    for (int i = 0; i < 2 && !hBoxLayout.IsEmpty(); ++i)
        r->RenderLayout(hBoxLayout, kBox, 1.0f, 0, L"", &oButton);
    // Top of the body area, just below the title. Both the body text and the symbols at its marks
    // are placed from here, so they move together when the title height changes.
    const float G = y + fTitleHeight + 21.0f;
    if (lpTitleFont->Begin() == Res_Ok)
    {
        lpTitleFont->RenderFormattedTextFaded(x + 45.0f, y + 10.0f, lpTooltipTitle, 0.8f, 0);
        lpTitleFont->End();
    }
    if (lpBody->Begin() == Res_Ok)
    {
        lpBody->RenderFormattedTextFaded(x + 35.0f, G + 4.0f, lpTooltipBody, 0.8f, 0);
        lpBody->End();
    }
    CGraphics_Texture* lpGui = hGuiTexture;
    CGraphics_Texture* lpLine = hSeparatorHorizontal;
    const float kSymbols[3][2] = {{1463.0f, 135.0f}, {1494.0f, 135.0f}, {1524.0f, 135.0f}};
    for (unsigned long i = 0; i < lpTooltipBody->GetNumMarks(); ++i)
    {
        unsigned long id = 0;
        float mx = 0.0f, my = 0.0f;
        lpTooltipBody->GetMark(i, id, mx, my);
        if (id == 1 && lpLine && lpLine->GetTexture())
        {
            lpSR->SetTexture(lpLine->GetTexture(), 0);
            lpSR->AddTexturedAlphaQuad(x + 33.0f + mx, G + 12.0f + my, 280.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
            continue;
        }
        if (!lpGui || !lpGui->GetTexture() || !lpGui->GetWidth() || !lpGui->GetHeight() || id > 4)
            continue;
        const float tw = static_cast<float>(lpGui->GetWidth()), th = static_cast<float>(lpGui->GetHeight());
        lpSR->SetTexture(lpGui->GetTexture(), 0);
        if (id == 0)
            lpSR->AddTexturedAlphaQuad(x + 42.0f + mx, G + 11.0f + my, 6.0f, 6.0f, 1031.0f / tw, 769.0f / th,
                                       6.0f / tw, 6.0f / th, 1.0f, CMath_Color(0.5f, 0.5f, 0.5f, 1.0f));
        else
            lpSR->AddTexturedAlphaQuad(x + 42.0f + mx, G + 11.0f + my, 23.0f, 19.0f, kSymbols[id - 2][0] / tw,
                                       kSymbols[id - 2][1] / th, 23.0f / tw, 19.0f / th, 1.0f);
    }
    return Res_Ok;
}

Result CScene_PassiveSkills::PopupRenderCallback(CG_Window* lpWindow, unsigned long, unsigned long dwPhase, void*,
                                                 void* lpData)
{
    // lpData is the scene pointer given to SetRenderCallback when the popup was opened. Drawing
    // happens in phase 0 only, and the window's type is tested before it is cast to a popup; in
    // other cases nothing is drawn and Res_Ok is returned.
    CScene_PassiveSkills* lpThis = static_cast<CScene_PassiveSkills*>(lpData);
    if (!lpThis || !lpWindow || dwPhase != 0 || lpWindow->GetType() != GuiType_Popup)
        return Res_Ok;
    return lpThis->RenderPopupMenu(static_cast<CG_Popup*>(lpWindow));
}

Result CScene_PassiveSkills::RenderPopupMenu(CG_Popup* p)
{
    CGraphics_SpriteRenderer* lpSR = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    // The background goes first so that the rows lie over it; if it cannot be drawn, the rows are
    // left out too.
    if (MapPanel_RenderPopupBack(lpSR, hGuiTexture, p, 32.0f) != Res_Ok)
        return Res_Error;
    const float X = p->GetScreenX(), Y = p->GetScreenY(), W = p->GetWidth();
    for (unsigned long i = 0; i < p->GetNumItems(); ++i)
    {
        const CG_Popup::SPopupItem& k = *p->GetItem(i);
        const float y = Y + 32.0f * i;
        // A separator draws nothing but still takes up a full row, because y comes from the item's
        // index.
        if (k.dwType == CG_Popup::ItemType_Separator)
            continue;
        CGraphics_Texture* lpIcons = hIconsTexture;
        // 0xFFFFFFFF as the value means an item without an icon, as with both items added in
        // GuiMessageCallback. Other values pick a cell from the same sheet, in the same
        // ten-per-row order, as DrawIcon.
        if (k.dwValue != 0xFFFFFFFF && lpIcons && lpIcons->GetTexture() && lpIcons->GetWidth())
        {
            const float iw = static_cast<float>(lpIcons->GetWidth()), ih = static_cast<float>(lpIcons->GetHeight());
            lpSR->SetTexture(lpIcons->GetTexture(), 0);
            lpSR->AddTexturedAlphaQuad(X + 13.0f, y + 1.0f, 30.0f, 30.0f, (k.dwValue % 10) * 48.0f / iw,
                                       (k.dwValue / 10) * 48.0f / ih, 48.0f / iw, 48.0f / ih, 1.0f);
        }
        CGraphics_Font* f = hMenuFont;
        // The height of '!' stands for the height of a text line when centring it in the row. With
        // a height of 12 the text starts floor((32 - 12) / 2) + 1 = 11 pixels below the row's top.
        // A font without this glyph draws no text.
        CGraphics_Glyph* g = f ? f->GetGlyph(L'!') : nullptr;
        if (f && g && f->Begin() == Res_Ok)
        {
            const int k0 = f->GetKerning();
            f->SetKerning(-1);
            SFontData d;
            d.bRender = 1;
            // Highlighting takes blue out of the colour: at 0 the text is white, at 1 it is
            // yellow, with smooth steps between.
            d.Color = CMath_Color(1.0f, 1.0f, 1.0f - k.fHighlight, 1.0f);
            f->RenderAligned(X + 50.0f, y + std::floor((32.0f - g->h) / 2.0f) + 1.0f, W - 50.0f, 32.0f, &d, k.szText);
            // The font is shared through its handle, so its kerning is put back before the next
            // user draws with it.
            f->SetKerning(k0);
            f->End();
        }
    }
    return Res_Ok;
}
