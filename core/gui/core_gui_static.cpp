/*
 * Shows text paragraphs over a background and reports clicks to the parent. Callers first fill the
 * font, bitmap and paragraph lists; a paragraph names its font by index, so the order of AddFont
 * calls matters. On WM_PAINT the control either draws itself through the theme's back buffer or,
 * with GRF_ParentPaints set, sends the parent a paint request carrying its ID.
 */
#include "core_gui_static.h"

#include "core_gui_internal.h"

CGui_Static::CGui_Static() {}

CGui_Static::~CGui_Static()
{
    kParagraphs.DeleteAll();
    kFonts.DeleteAll();
    kBitmaps.DeleteAll();
}

Result CGui_Static::Create(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags)
{
    return CreateControlWindow(dwNewID, dwNewRender, dwNewFlags, gszGuiWindowClass,
                               L"Core::CGui_Static: failed to create window");
}

Result CGui_Static::AddFont(const wchar_t* lpFace, unsigned long dwSize, unsigned long dwStyle)
{
    if (CGui_Font* lpFont = kFonts.Add())
        lpFont->Create(lpFace, dwSize, dwStyle);
    return Res_Ok;
}

Result CGui_Static::AddBitmap(const wchar_t* lpPath)
{
    if (CGui_Bitmap* lpBitmap = kBitmaps.Add())
        lpBitmap->CreateFromFile(lpPath, 0xFFFFFFFF, 0xFFFFFFFF);
    return Res_Ok;
}

void CGui_Static::Paint()
{
    HDC hWindowDC = nullptr;
    if (!lpTheme || lpTheme->BeginScene(hWnd, &hWindowDC) != Res_Ok)
        return;
    RefreshSize();
    lpTheme->RenderBackground(nullptr, dwRender, 0, 0, iWidth, iHeight, &kBackColor);
    lpTheme->RenderBackgroundImage(nullptr, lpBackground, dwBitmapAlignment, iWidth, iHeight, 0);
    // Drawn after the theme's background and before the text, so it lies between them. Bitmaps at
    // later indexes are kept but not painted here.
    if (CGui_Bitmap* lpFirst = kBitmaps.Get(0))
        lpTheme->RenderBackgroundImage(nullptr, lpFirst, 16, iWidth, iHeight, 0);
    HDC hBack = lpTheme->GetBackDC();
    for (unsigned long i = 0; i < kParagraphs.GetNumItems(); ++i)
    {
        SParagraph* p = kParagraphs.Get(i);
        CGui_Font* lpFont = kFonts.Get(p->dwFont);
        if (!lpFont)
            continue;
        // Paragraphs may share a font, and the colour is a property of the font, so it must be set
        // again before each Write.
        lpFont->SetColor(GuiChannel(p->kColor.r), GuiChannel(p->kColor.g), GuiChannel(p->kColor.b));
        lpFont->Write(hBack, p->kText.Get(), p->dwFlags, p->x, p->y, p->iWidth, p->iHeight);
    }
    lpTheme->RenderBorder(nullptr, dwRender, 0, 0, iWidth, iHeight);
    lpTheme->Present(hWnd, hWindowDC, iWidth, iHeight);
}

int CGui_Static::HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam)
{
    switch (uMessage)
    {
        case WM_PAINT:
            if (dwRender & GRF_ParentPaints)
            {
                if (lpParent && lpParent->GetHwnd())
                    SendMessageW(lpParent->GetHwnd(), GWM_PaintRequest, dwID, 0);
                break;
            }
            Paint();
            break;
        case WM_MOUSEMOVE:
            if (GetFocus() != hWnd)
                SetCursor(LoadCursorW(nullptr, IDC_ARROW));
            break;
        case WM_LBUTTONUP:
            if (IsMouseOver())
                SendMessageToParent(GWM_Click, dwID, 0);
            break;
        default: break;
    }
    // WM_PAINT ends here on both paths: DefWindowProcW validates the update region, without which
    // Windows would keep sending the message.
    return static_cast<int>(DefWindowProcW(hWnd, uMessage, qwParam, qlParam));
}
