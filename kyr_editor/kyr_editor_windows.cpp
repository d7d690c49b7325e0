// The editor's four top-level windows (main window with "3D View" and
// "Log && Console", the tool window with the plug-in menu, the splash and the
// login dialog, which is built and never shown), their message functions and
// the log grid's row painter.
//
// Positions are stored at every move and size whose left and top edges lie
// above -5000, never while the window is minimised; the minimum sizes apply
// only while the user drags a border. The password field
// of the login dialog is never read, stored or logged.
#include "kyr_editor_system.h"

#include <cwchar>

#include "kyr_editor_plugin_interface.h"
#include "kyr_editor_plugin_pages.h"

#include "core_gui.h"
#include "core_system_log.h"
#include "ulmex_gui.h"

namespace
{
const wchar_t* const kMainPosition = L">windows\\positioning\\main_window";
const wchar_t* const kToolPosition = L">windows\\positioning\\tool_window";
const wchar_t* const kEditorTitle = L"Kyr Editor";
const wchar_t* const kSkin = L"plugins\\skins\\default\\";
const wchar_t* const kLoginPictures[6] = {
    L"textures\\editor\\dialog_login.tga",          L"textures\\editor\\dialog_login_server_edit.tga",
    L"textures\\editor\\dialog_login_login_edit.tga", L"textures\\editor\\dialog_login_password_edit.tga",
    L"textures\\editor\\dialog_login_x.tga",        L"textures\\editor\\dialog_login_ok.tga"};
// The picture and the progress bar of 5 below it fill the splash exactly: 290 + 5 = 295. The login
// dialog uses the same outer size.
const int SplashWidth = 455, SplashHeight = 295, SplashPictureHeight = 290;
// The tool window's skin has left pieces 360 wide, right pieces 108 wide and two rows 40 high.
// LayoutToolWindow gives the middle pieces the width that remains.
const int SkinSide = 360, SkinRight = 108, SkinHeight = 40;

CMath_Color Rgb(unsigned long dwColor)
{
    // Each byte is scaled to the range 0 to 1 and alpha is fixed at 1: 0xCBCDD2 gives 203/255,
    // 205/255 and 210/255, about 0.80, 0.80 and 0.82.
    return CMath_Color(((dwColor >> 16) & 0xFF) / 255.0f, ((dwColor >> 8) & 0xFF) / 255.0f, (dwColor & 0xFF) / 255.0f,
                       1.0f);
}
const CMath_Color kBlack(0.0f, 0.0f, 0.0f, 1.0f);
const CMath_Color kWhite(1.0f, 1.0f, 1.0f, 1.0f);
const CMath_Color kSkinText(0.5f, 0.25f, 0.0f, 1.0f);

// A registration has to pass a plain CSystem pointer as its data. The class has two bases and a
// cast from void* adjusts nothing, so a stored base pointer could come back as a wrong address.
CSystem* SystemOf(void* lpData) { return static_cast<CSystem*>(lpData); }

void Place(CGui_Window* lpWindow, const int iRect[4])
{
    // The four numbers are left, top, width and height, as in the settings, not the corners of a
    // RECT.
    if (lpWindow && lpWindow->GetHwnd())
        SetWindowPos(lpWindow->GetHwnd(), nullptr, iRect[0], iRect[1], iRect[2], iRect[3], SWP_NOZORDER | SWP_NOACTIVATE);
    if (lpWindow)
        lpWindow->RefreshSize();
}

void CentreOnDesktop(CGui_Window* lpWindow)
{
    // 227 and 147 are half of 455 and 295, rounded down. On a screen of 1920 by 1080 the corner
    // lands at 733, 393.
    const int iRect[4] = {GetSystemMetrics(SM_CXSCREEN) / 2 - 227, GetSystemMetrics(SM_CYSCREEN) / 2 - 147,
                          SplashWidth, SplashHeight};
    Place(lpWindow, iRect);
}

// Stores the window's screen rectangle when it lies above the limit. A
// minimised window is never stored: without a window manager its icon sits at
// an ordinary place on the screen, not at -32000.
int StorePosition(CSystem* s, HWND hWnd, const wchar_t* lpKey)
{
    RECT kRect;
    // An edge at exactly -5000 is refused as well. The 0 tells the caller that nothing was stored,
    // and the main window's WM_SIZE then leaves the device's back buffer as it is.
    if (IsIconic(hWnd) || !GetWindowRect(hWnd, &kRect) || kRect.left <= EditorPositionLimit ||
        kRect.top <= EditorPositionLimit)
        return 0;
    EditorWritePosition(s, lpKey, kRect);
    EditorSaveConfig(s);
    return 1;
}

void EnforceMinimum(long long lParam, int iWidth, int iHeight)
{
    // WM_SIZING passes the proposed rectangle by address and the change is made in place. Left and
    // top stay: a rectangle from 100 to 800 with a minimum width of 800 gets its right edge moved
    // to 900.
    RECT* lpRect = reinterpret_cast<RECT*>(lParam);
    if (!lpRect)
        return;
    if (lpRect->right - lpRect->left < iWidth)
        lpRect->right = lpRect->left + iWidth;
    if (lpRect->bottom - lpRect->top < iHeight)
        lpRect->bottom = lpRect->top + iHeight;
}

CGui_Static* AddSkinStatic(CGui_Window* lpWindow, unsigned long dwID, const wchar_t* lpPicture)
{
    // The result can be null, or a static without a window handle, which is returned without
    // picture or colours.
    CGui_Static* lpStatic = lpWindow->AddStatic(dwID, 1, 0);
    if (!lpStatic || !lpStatic->GetHwnd())
        return lpStatic;
    CSys_String kPath;
    kPath.Write(L"%s%s", kSkin, lpPicture);
    lpStatic->AddBitmap(kPath.Get());
    lpStatic->SetTextColor(kBlack);
    lpStatic->SetBackColor(Rgb(0xCBCDD2));
    return lpStatic;
}

CGui_Static::SParagraph* AddSkinParagraph(CGui_Static* lpStatic, unsigned long dwFlags, unsigned long dwFont, int x,
                                         int y, int w, int h)
{
    CGui_Static::SParagraph* p = lpStatic ? lpStatic->AddParagraph() : nullptr;
    if (!p)
        return nullptr;
    p->dwFlags = dwFlags;
    p->dwFont = dwFont;
    p->kColor = kSkinText;
    p->x = x;
    p->y = y;
    p->iWidth = w;
    p->iHeight = h;
    return p;
}

// "Mmm dd yyyy" of the build, as the release date.
const wchar_t* BuildDate()
{
    // __DATE__ is a narrow string, so it is widened one character at a time. Each step also writes
    // the terminator behind the character; i ends at 14 at the latest, so the last write is index
    // 15 of 16. The buffer is static, so the returned pointer stays valid.
    static wchar_t szDate[16];
    const char* lpDate = __DATE__;
    for (int i = 0; i < 15 && lpDate[i]; ++i)
        szDate[i] = static_cast<wchar_t>(lpDate[i]), szDate[i + 1] = 0;
    return szDate;
}

void LayoutToolWindow(CSystem* s)
{
    CGui_Window* t = s->lpToolWindow;
    const int w = t->GetWidth(), h = t->GetHeight();
    // The width the fixed side pieces leave for the middle: a window 1000 wide gives 1000 - 360 -
    // 108 = 532.
    const int iMiddle = w - SkinSide - SkinRight;
    struct SPlace
    {
        unsigned long dwID;
        int x, y, w, h;
    } kPlaces[6] = {{0, 0, 0, SkinSide, SkinHeight},
                    {1, SkinSide, 0, iMiddle, SkinHeight},
                    {2, w - SkinRight, 0, SkinRight, SkinHeight},
                    {3, 0, h - SkinHeight, SkinSide, SkinHeight},
                    {4, SkinSide, h - SkinHeight, iMiddle, SkinHeight},
                    {5, w - SkinRight, h - SkinHeight, SkinRight, SkinHeight}};
    for (const SPlace& p : kPlaces)
        for (unsigned long i = 0; i < t->GetChildList().GetNumItems(); ++i)
        {
            CGui_Window* c = t->GetChildList()[i];
            // The id alone does not settle it, since a child of another kind may carry the same
            // one. Only statics other than the page container are moved.
            if (c->GetID() == p.dwID && c != s->lpToolPages && dynamic_cast<CGui_Static*>(c))
                c->SetPosition(p.x, p.y, p.w, p.h);
        }
    if (s->lpToolPages)
    {
        // The pages get the space between the two skin rows: with a height of 500 they start at 40
        // and are 420 high. Hidden pages keep their size here.
        s->lpToolPages->SetPosition(0, SkinHeight, w, h - 2 * SkinHeight);
        for (unsigned long i = 0; i < s->lpToolPages->GetChildList().GetNumItems(); ++i)
        {
            CGui_Window* lpPage = s->lpToolPages->GetChildList()[i];
            if (lpPage->IsVisible())
                lpPage->SetPosition(0, 0, s->lpToolPages->GetWidth(), s->lpToolPages->GetHeight());
        }
    }
}

void FitViewPages(CSystem* s)
{
    if (!s->lp3DView)
        return;
    // Hidden pages are left alone. The visible ones are stretched over the whole view through
    // EditorPlaceViewPage, not through SetPosition as in the tool window.
    for (unsigned long i = 0; i < s->lp3DView->GetChildList().GetNumItems(); ++i)
    {
        CGui_Window* lpPage = s->lp3DView->GetChildList()[i];
        if (lpPage->IsVisible())
            EditorPlaceViewPage(lpPage, 0, 0, s->lp3DView->GetWidth(), s->lp3DView->GetHeight());
    }
}

// The main window's size applied: the device's back buffer (when the new
// place was stored), the tab control (placed as the 3D pages are, since it
// holds them), a redraw and the shown 3D pages.
void LayoutMainWindow(CSystem* s, int bResizeDevice)
{
    if (bResizeDevice && s->GetDevice())
        s->ChangeWindowedModeSize();
    if (s->lpMainTab && s->lpMainWindow)
        EditorPlaceViewPage(s->lpMainTab, 0, 0, s->lpMainWindow->GetWidth(), s->lpMainWindow->GetHeight());
    if (s->lpMainWindow)
        s->lpMainWindow->Redraw();
    FitViewPages(s);
}

void OpenSystemMenu(CSystem* s)
{
    CGui_PopupMenu kMenu;
    if (kMenu.Create(s->lpMainWindow, L"KYR EDITOR - SYSTEM MENU") != Res_Ok)
        return;
    kMenu.AddItem(L"Exit", nullptr, EditorTrayMenu_Exit, 81, 0);
    // The menu opens at the mouse cursor. Open returns the chosen id, so anything other than Exit
    // leaves the program running.
    POINT kCursor{};
    GetCursorPos(&kCursor);
    if (kMenu.Open(static_cast<unsigned long>(kCursor.x), static_cast<unsigned long>(kCursor.y), 2) ==
        EditorTrayMenu_Exit)
        PostQuitMessage(0);
}

// Draws one row of the log grid (or its header without a row).
Result EditorLogRowRender(CGui_Grid::SRow* lpRow, TPArray<CGui_Grid::SColumn, 128>& kColumns,
                          const CGui_Grid::SRowRenderData& d, void*)
{
    if (!d.lpTheme)
        return Res_Error;
    HDC hDC = d.lpTheme->GetBackDC();
    CGui_Font* lpFont = d.lpTheme->GetFont(7);
    int x = d.x;
    int bFirst = 1;
    // The columns are drawn from left to right with x as the running edge. The column index also
    // picks the cell, so a hidden column is skipped without shifting the texts of the later ones.
    for (unsigned long i = 0; i < kColumns.GetNumItems(); ++i)
    {
        CGui_Grid::SColumn* c = kColumns[i];
        if (!c->bVisible)
            continue;
        const int w = static_cast<int>(c->dwWidth);
        // Without a row the header is drawn. The sort arrow goes 20 pixels before the right edge
        // of the highlighted column, so a column at 0 with width 100 has it at 80.
        if (!lpRow)
        {
            if (i == d.dwHighlightedColumn)
                d.lpTheme->RenderIcon(hDC, d.bAscending ? 167 : 172, x + w - 20, d.y + 1);
            if (c->dwIcon != 0xFFFFFFFF)
                d.lpTheme->RenderIcon(hDC, c->dwIcon, x, d.y + 1);
            d.lpTheme->RenderBorder(hDC, bFirst ? 0x41800 : 0x47800, x, d.y + 1, w + 1, d.iHeight + 1);
            if (lpFont)
            {
                lpFont->SetColor(47, 80, 75);
                lpFont->Write(hDC, c->kTitle.Get() ? c->kTitle.Get() : L"", GRF_AlignLeft, x + 25, d.y, w - 25,
                              d.iHeight);
            }
        }
        else if (CGui_Grid::SCell* lpCell = lpRow->kCells.Get(i))
        {
            // The pen draws the grey line at the cell's left edge. It is selected out of the
            // device context before its deletion, because GDI objects must not be deleted while
            // selected.
            HPEN hPen = CreatePen(PS_SOLID, 1, RGB(0xE6, 0xE6, 0xE6));
            HGDIOBJ hOld = SelectObject(hDC, hPen);
            MoveToEx(hDC, x, d.y, nullptr);
            LineTo(hDC, x, d.y + d.iHeight);
            SelectObject(hDC, hOld);
            DeleteObject(hPen);
            if (lpCell->dwIcon != 0xFFFFFFFF)
                d.lpTheme->RenderIcon(hDC, lpCell->dwIcon, x, d.y + 1);
            if (lpFont)
            {
                if (d.bSelected)
                    lpFont->SetColor(128, 0, 0);
                else
                    lpFont->SetColor(47, 80, 75);
                // The text starts 25 pixels in whether or not the cell has an icon, so the texts
                // of a column line up from row to row.
                lpFont->Write(hDC, lpCell->kText.Get() ? lpCell->kText.Get() : L"", GRF_AlignLeft, x + 25, d.y, w - 25,
                              d.iHeight);
            }
        }
        bFirst = 0;
        // This is reached for a missing cell too, so a short row leaves a gap and the columns stay
        // in line with the header.
        x += w;
    }
    return Res_Ok;
}
} // namespace

// ---------------------------------------------------------------------------
// Creation

Result EditorCreateWindows(CSystem* s)
{
    // The results are ignored and the pointers tested instead, so the boot goes on without a tool
    // window, splash or login dialog. The plug-ins are booted after the windows, which hold their
    // pages, and the splash is hidden only when that is done.
    EditorCreateMainWindow(s);
    EditorCreateToolWindow(s);
    EditorCreateSplash(s);
    EditorCreateLoginDialog(s);
    EditorBootPlugins(s);
    if (s->lpMainWindow)
    {
        s->lpMainWindow->Redraw();
        s->lpMainWindow->Resize();
    }
    if (s->lpSplashWindow)
        s->lpSplashWindow->Hide();
    if (s->lpLoginWindow)
        s->lpLoginWindow->Hide();
    if (s->lpMainWindow)
        s->lpMainWindow->Show();
    if (s->lpToolWindow)
        s->lpToolWindow->Show();
    // The keyboard belongs to the main window (F9), not to the tool window
    // shown last.
    if (s->lpMainWindow && s->lpMainWindow->GetHwnd())
        SetForegroundWindow(s->lpMainWindow->GetHwnd());
    return Res_Ok;
}

Result EditorCreateMainWindow(CSystem* s)
{
    CGui_Window* m = s->lpMainWindow;
    if (!m)
        return Res_Ok;
    int iDefault[4] = {100, 100, 900, 600}, iRect[4];
    EditorReadPosition(s, kMainPosition, iDefault, iRect);
    // The window is placed before its message function is set, so this first move is not written
    // back to the settings and no layout runs before the tab control exists.
    Place(m, iRect);
    m->SetMessageFunction(EditorMainWindowMessageFunction, s);
    m->SetTitle(kEditorTitle);
    m->SetFlags(0x100000);

    CGui_Tab* lpTab = CEngine_Gui::AddTab(m, 0);
    s->lpMainTab = lpTab;
    if (lpTab && lpTab->GetHwnd())
    {
        lpTab->SetRender(0x1000001);
        lpTab->SetBackColor(Rgb(0xBEBEBE));
        // The 3D view has to be the first page, because EditorFrame draws only while dwCurrentTab
        // is 0.
        s->lp3DView = lpTab->AddTab(L"3D View", 116, 0x2007101);
        if (s->lp3DView)
            s->lp3DView->SetRender(0x100000);
        if (CGui_Window* lpLogPage = lpTab->AddTab(L"Log && Console", 72, 0x2007101))
            EditorCreateLogView(s, lpLogPage);
        s->dwCurrentTab = 0;
        lpTab->ActivateTab(0);
    }
    return Res_Ok;
}

Result EditorCreateLogView(CSystem* s, CGui_Window* lpPage)
{
    lpPage->SetMessageFunction(EditorLogPageMessageFunction, s);
    CGui_Grid* lpGrid = lpPage->AddGrid(0, 0x1007901, 0);
    if (lpGrid && lpGrid->GetHwnd())
    {
        lpGrid->SetTextColor(kBlack);
        lpGrid->SetBackColor(kWhite);
        lpGrid->SetRowRenderCallback(EditorLogRowRender, s);
        lpGrid->SetRowHeight(20);
        lpGrid->SetLeftOffset(0);
        // The column order must match the order in which EditorMoveLogLines adds the cells: time
        // first, then text.
        lpGrid->AddColumn(0xFFFFFFFF, L"time", 100);
        lpGrid->AddColumn(0xFFFFFFFF, L"log entry", 1000);
        s->lpLogGrid = lpGrid;
    }
    // The callback is installed after lpLogGrid is set, because EditorQueueLogLine refuses lines
    // without a grid. The log is remembered in lpCallbackLog so that EditorShutdown can take the
    // callback off the same one.
    if (Log)
        Log->SetWriteCallback(EditorLogWriteCallback, s);
    s->lpCallbackLog = Log;
    lpPage->Resize();
    return Res_Ok;
}

Result EditorCreateToolWindow(CSystem* s)
{
    int iDefault[4] = {0, 0, 500, 500}, iRect[4];
    EditorReadPosition(s, kToolPosition, iDefault, iRect);
    CGui_Window* t = s->Application.AddWindow(1, 40);
    if (!t || !t->GetHwnd())
    {
        // A window object can exist without a handle. It is removed again and lpToolWindow stays
        // null, which the other functions test before they use it.
        if (t && Gui)
            Gui->RemoveWindow(t);
        return Res_Error;
    }
    s->lpToolWindow = t;
    Place(t, iRect);
    t->SetMessageFunction(EditorToolWindowMessageFunction, s);
    t->SetTitle(L"Tool Window");
    const int w = t->GetWidth(), h = t->GetHeight();

    // The id 1000 lies outside the skin pieces' ids 0 to 5. The tool window's message function
    // treats a click on this button like one on static 3.
    if (CGui_Button* lpStart = t->AddButton(1000, 0x1007B01, 0))
    {
        lpStart->SetText(L"START");
        lpStart->SetIcon(179);
        lpStart->SetTextColor(kBlack);
        lpStart->SetBackColor(kBlack);
        lpStart->SetPosition(2, h - 25, 128, 24);
    }
    AddSkinStatic(t, 0, L"editor_top_left.tga");
    if (CGui_Static* lpConsole = AddSkinStatic(t, 1, L"editor_top_middle.tga"))
    {
        // The paragraphs name their font by index, so the order of the two AddFont calls matters:
        // index 1 is the second one.
        lpConsole->AddFont(L"Verdana", 15, 3);
        lpConsole->AddFont(L"Verdana", 13, 0);
        for (int k = 0; k < 5; ++k)
            AddSkinParagraph(lpConsole, 0x5000000, 1, 0, 5 + 16 * k, 800, 16);
        s->lpConsoleStatic = lpConsole;
    }
    AddSkinStatic(t, 2, L"editor_top_right.tga");
    AddSkinStatic(t, 3, L"editor_bottom_left.tga");
    if (CGui_Static* lpDescription = AddSkinStatic(t, 4, L"editor_bottom_middle.tga"))
    {
        lpDescription->AddFont(L"Verdana", 15, 3);
        lpDescription->AddFont(L"Verdana", 13, 0);
        AddSkinParagraph(lpDescription, 0x5400000, 1, 12, 14, 800, 16);
        s->lpDescriptionStatic = lpDescription;
    }
    if (CGui_Static* lpRelease = AddSkinStatic(t, 5, L"editor_bottom_right.tga"))
    {
        lpRelease->AddFont(L"Verdana", 13, 0);
        if (CGui_Static::SParagraph* p = AddSkinParagraph(lpRelease, 0x4400000, 0, 18, 6, 87, 31))
            p->kText.Write(L"Release Date: %s", BuildDate());
    }
    (void)w;
    // The window got its size before the message function was attached, and the skin pieces exist
    // only now, so the first layout is called by hand.
    LayoutToolWindow(s);
    return Res_Ok;
}

Result EditorCreateSplash(CSystem* s)
{
    CGui_Window* w = s->Application.AddWindow(3, GWF_Popup);
    // The splash is optional: when it cannot be made, the pointers stay null and the boot goes on
    // with Res_Ok.
    if (!w || !w->GetHwnd())
    {
        if (w && Gui)
            Gui->RemoveWindow(w);
        return Res_Ok;
    }
    s->lpSplashWindow = w;
    CentreOnDesktop(w);
    w->SetMessageFunction(EditorSplashMessageFunction, s);
    w->SetTitle(kEditorTitle);
    w->Redraw();
    // The bitmap is a member of the system, not a local, because the image holder is given its
    // address.
    s->SplashBitmap.CreateFromFile(L"textures\\editor\\splash_kyr.tga");
    if (CGui_ImageHolder* lpImage = w->AddImageHolder(1, 1, 0))
    {
        lpImage->SetPosition(0, 0, SplashWidth, SplashPictureHeight);
        lpImage->SetImage(&s->SplashBitmap);
        lpImage->SetTextColor(kWhite);
        lpImage->SetBackColor(kBlack);
        s->lpSplashImage = lpImage;
    }
    CGui_Progress* lpProgress = w->AddProgress(0, 1, 0x80000000);
    if (!lpProgress || !lpProgress->GetHwnd())
        return Res_Ok;
    lpProgress->SetPosition(0, SplashPictureHeight, SplashWidth, 5);
    lpProgress->SetText(L"");
    lpProgress->SetTextColor(CMath_Color(0.45f, 0.0f, 0.0f, 1.0f));
    lpProgress->SetBackColor(CMath_Color(0.157f, 0.0f, 0.0f, 1.0f));
    lpProgress->SetBarColor(CMath_Color(0.45f, 0.0f, 0.0f, 1.0f));
    lpProgress->SetPercentage(0.0f);
    s->lpProgress = lpProgress;
    w->Show();
    return Res_Ok;
}

Result EditorCreateLoginDialog(CSystem* s)
{
    CGui_Window* w = s->Application.AddWindow(4, GWF_Popup | GWF_Hidden);
    if (!w || !w->GetHwnd())
    {
        if (w && Gui)
            Gui->RemoveWindow(w);
        return Res_Ok;
    }
    s->lpLoginWindow = w;
    CentreOnDesktop(w);
    w->SetTitle(L"Kyr Editor - Login");
    w->Redraw();
    for (int i = 0; i < 6; ++i)
        s->LoginBitmaps[i].CreateFromFile(kLoginPictures[i]);

    CGui_ImageHolder* lpPicture = w->AddImageHolder(0, 1, 0);
    if (!lpPicture || !lpPicture->GetHwnd())
        return Res_Ok;
    lpPicture->SetPosition(0, 0, SplashWidth, SplashHeight);
    lpPicture->SetImage(&s->LoginBitmaps[0]);
    // The edits and buttons are children of the picture, so the picture and not the window carries
    // the function that answers their clicks.
    lpPicture->SetMessageFunction(EditorLoginMessageFunction, s);

    // Both texts are named locals because kEdits keeps raw pointers into them. Pointers into
    // temporaries would be dead before the loop reads them.
    const CSys_String kServer = EditorReadLoginText(s, L">login\\server", L"127.0.0.1");
    const CSys_String kUser = EditorReadLoginText(s, L">login\\login", L"");
    struct SEdit
    {
        unsigned long dwID;
        int y;
        const wchar_t* lpHint;
        const wchar_t* lpText;
    } kEdits[3] = {{1, 80, L"Enter Server IP Address...", kServer.Get()},
                   {2, 125, L"Enter Username...", kUser.Get()},
                   {3, 170, L"Enter Password...", nullptr}};
    for (const SEdit& e : kEdits)
    {
        CGui_Edit* lpEdit = lpPicture->AddEdit(e.dwID, 1, 0);
        if (!lpEdit || !lpEdit->GetHwnd())
            continue;
        lpEdit->SetPosition(128, e.y, 256, 32);
        // The control id is also the index of its background picture: 1 for the server, 2 for the
        // user name, 3 for the password, while picture 0 is the dialog itself. Ids and pictures
        // must be renumbered together.
        lpEdit->SetBackground(&s->LoginBitmaps[e.dwID]);
        lpEdit->SetMaxStringLength(20);
        lpEdit->GetEmptyString() = e.lpHint;
        lpEdit->SetEmptyColor(Rgb(0x801010));
        lpEdit->SetTextColor(kWhite);
        lpEdit->SetBackColor(kBlack);
        if (e.dwID == 3)
            lpEdit->SetPassword(1);
        else
            lpEdit->SetText(e.lpText ? e.lpText : L"");
    }
    struct SButton
    {
        unsigned long dwID;
        int x, y, w, h;
        unsigned long dwPicture;
    } kButtons[2] = {{4, 394, 0, 61, 39, 4}, {5, 375, 215, 80, 33, 5}};
    for (const SButton& b : kButtons)
        if (CGui_Button* lpButton = lpPicture->AddButton(b.dwID, 1, 0))
        {
            lpButton->SetPosition(b.x, b.y, b.w, b.h);
            lpButton->SetBackground(&s->LoginBitmaps[b.dwPicture]);
        }
    w->Hide();
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// The plug-in menu

Result EditorFillPluginMenu(CSystem* s, CGui_PopupMenu* lpMenu)
{
    // The item id is the plug-in's index, which EditorPluginMenuChoice uses to pick the record.
    // Indices must stay below EditorMenu_Exit, 2000, because that value is tested first there.
    for (unsigned long i = 0; i < s->Plugins.GetNumItems(); ++i)
    {
        wchar_t szName[EditorPluginTextSize], szVersion[64];
        EditorPluginText(s->Plugins[i], PluginText_Name, szName);
        const unsigned long v = EditorPluginVersion(s->Plugins[i]);
        // The version holds its first number in the 16 high bits and the other two in one byte
        // each: 0x00010203 is shown as [version 1.2.3].
        _snwprintf(szVersion, 64, L"[version %u.%u.%u]", static_cast<unsigned>((v >> 16) & 0xFFFF),
                   static_cast<unsigned>((v >> 8) & 0xFF), static_cast<unsigned>(v & 0xFF));
        // _snwprintf writes no terminator when the text fills the buffer, so one is set in any
        // case.
        szVersion[63] = 0;
        lpMenu->AddItem(szName, szVersion, i, 414, 0);
    }
    lpMenu->AddSeparator();
    lpMenu->AddItem(L"Exit", L"F9", EditorMenu_Exit, 60, 0);
    return Res_Ok;
}

Result EditorPluginMenuChoice(CSystem* s, unsigned long dwChoice)
{
    // A value that is neither Exit nor a valid index activates nothing; the tool window is still
    // refreshed.
    if (dwChoice == EditorMenu_Exit)
        PostQuitMessage(0);
    else if (dwChoice < s->Plugins.GetNumItems())
    {
        EditorActivatePlugin(s, dwChoice);
        // Activating a plug-in can take long. The reset keeps that time from being counted as due
        // updates in the next frame.
        s->GameTimer.ResetTime();
    }
    if (s->lpToolWindow)
        s->lpToolWindow->Refresh();
    return Res_Ok;
}

unsigned long EditorOpenPluginMenu(CSystem* s, int x, int y)
{
    CGui_PopupMenu kMenu;
    if (!s->lpToolWindow || kMenu.Create(s->lpToolWindow, L"PLUGIN SELECTION") != Res_Ok)
        return CGui_PopupMenu::Dismissed;
    EditorFillPluginMenu(s, &kMenu);
    const unsigned long dwChoice = kMenu.Open(static_cast<unsigned long>(x), static_cast<unsigned long>(y), 2);
    EditorPluginMenuChoice(s, dwChoice);
    return dwChoice;
}

// ---------------------------------------------------------------------------
// Message functions

Result EditorMainWindowMessageFunction(HWND hWnd, unsigned int uMessage, unsigned long long wParam,
                                       long long lParam, void* lpData)
{
    CSystem* s = SystemOf(lpData);
    if (!s)
        return Res_Error;
    // The current plug-in is handed the message before the editor acts on it. The result is not
    // used, so a plug-in cannot keep the editor from reacting.
    EditorRouteMessage(s, hWnd, uMessage, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
    switch (uMessage)
    {
    case WM_DESTROY:
        PostQuitMessage(0);
        return Res_Ok;
    case WM_MOVE:
        StorePosition(s, hWnd, kMainPosition);
        return Res_Ok;
    case WM_SIZE:
        // The position is stored first and the result decides about the device: after a stored
        // size the back buffer follows, while a minimised window, which gives 0, leaves it
        // unchanged.
        LayoutMainWindow(s, StorePosition(s, hWnd, kMainPosition));
        return Res_Ok;
    case WM_KEYDOWN:
        if (wParam == EditorKey_Quit)
            PostQuitMessage(0);
        return Res_Ok;
    case WM_SIZING:
        EnforceMinimum(lParam, 800, 540);
        return Res_Error;
    case GWM_Changed:
        // Control 0 is the tab control made in EditorCreateMainWindow, and lpMainTab is set only
        // there, from a CGui_Tab, so the cast holds. The new index starts or stops the drawing in
        // EditorFrame.
        if (wParam == 0 && s->lpMainTab)
            s->dwCurrentTab = static_cast<CGui_Tab*>(s->lpMainTab)->GetCurrentTab();
        return Res_Error;
    case GWM_TrayIcon:
        // The id 0 is the one given to the tray icon in EditorSystemInit, and lParam carries the
        // mouse message. A double click shows the main window, a released right button opens the
        // menu.
        if (wParam == 0 && lParam == WM_LBUTTONDBLCLK && s->lpMainWindow)
            s->lpMainWindow->Show();
        else if (wParam == 0 && lParam == WM_RBUTTONUP)
            OpenSystemMenu(s);
        return Res_Error;
    default:
        return Res_Error;
    }
}

Result EditorToolWindowMessageFunction(HWND hWnd, unsigned int uMessage, unsigned long long wParam,
                                       long long lParam, void* lpData)
{
    CSystem* s = SystemOf(lpData);
    if (!s)
        return Res_Error;
    switch (uMessage)
    {
    case WM_DESTROY:
        // Unlike the main window, the tool window does not end the program when it is destroyed.
        return Res_Ok;
    case WM_MOVE:
        StorePosition(s, hWnd, kToolPosition);
        return Res_Ok;
    case WM_SIZE:
        StorePosition(s, hWnd, kToolPosition);
        if (s->lpToolWindow)
            LayoutToolWindow(s);
        return Res_Ok;
    case WM_SIZING:
        EnforceMinimum(lParam, 400, 400);
        return Res_Error;
    case GWM_Click:
        if ((wParam == 3 || wParam == 1000) && s->lpToolWindow)
            if (CGui_Window* lpControl = s->lpToolWindow->GetControl(static_cast<unsigned long>(wParam)))
            {
                // Static 3, the lower left skin piece, and the START button both lead here. The
                // menu takes a screen point, so the control's screen rectangle is used and its
                // upper left corner passed on.
                RECT kRect{};
                GetWindowRect(lpControl->GetHwnd(), &kRect);
                EditorOpenPluginMenu(s, kRect.left, kRect.top);
            }
        return Res_Error;
    default:
        return Res_Error;
    }
}

Result EditorSplashMessageFunction(HWND, unsigned int uMessage, unsigned long long, long long, void*)
{
    return uMessage == WM_DESTROY || uMessage == WM_SIZE ? Res_Ok : Res_Error;
}

Result EditorLogPageMessageFunction(HWND hWnd, unsigned int uMessage, unsigned long long, long long, void*)
{
    if (uMessage != WM_SIZE)
        return Res_Error;
    // The grid is the one control EditorCreateLogView adds to the page, so fitting the page to its
    // first control keeps the log filling it at each size change.
    CGui_Window* lpPage = CGui_Window::GetWindowFromHwnd(hWnd);
    return lpPage ? FitPageToFirstControl(lpPage) : Res_Ok;
}

Result EditorLoginMessageFunction(HWND, unsigned int uMessage, unsigned long long wParam, long long, void* lpData)
{
    CSystem* s = SystemOf(lpData);
    // Control 4 is the button in the dialog's upper right corner. Its click hides the dialog and
    // ends the whole program, not just the login.
    if (s && uMessage == GWM_Click && wParam == 4)
    {
        if (s->lpLoginWindow)
            s->lpLoginWindow->Hide();
        PostQuitMessage(0);
    }
    return Res_Error;
}
