/*
 * Sets up the shared drawing surface, keeps the lists of themes and windows, and loads a theme
 * with stock resources. The system's constructor sizes the back buffer to the monitors; AddTheme
 * points each new theme at that buffer, and AddWindow gives each new window the first theme. A
 * theme therefore has to be added before the windows that are to use it. FillStandardTheme works
 * on any theme passed in, and the order in which it adds resources fixes their indexes.
 */
#include "core_gui_system.h"

#include "core_gui_internal.h"

// The CGui_System constructor does not set this pointer, so whoever creates the system has to
// assign it.
CGui_System* Gui = nullptr;

// ---------------------------------------------------------------------------
// CGui_Surface
// ---------------------------------------------------------------------------
CGui_Surface::CGui_Surface() : hDC(nullptr), hPreviousBitmap(nullptr) {}

CGui_Surface::~CGui_Surface() { Destroy(); }

Result CGui_Surface::Destroy()
{
    // The DC's original bitmap goes back in first, because GDI does not delete a bitmap while it
    // is selected into a DC. hPreviousBitmap is null when none was selected.
    if (hDC && hPreviousBitmap)
        SelectObject(hDC, hPreviousBitmap);
    hPreviousBitmap = nullptr;
    kBitmap.Destroy();
    if (hDC)
        DeleteDC(hDC);
    hDC = nullptr;
    return Res_Ok;
}

Result CGui_Surface::Create(unsigned long dwWidth, unsigned long dwHeight)
{
    // Lets an existing surface be created again at another size without leaking its DC and bitmap.
    Destroy();
    HWND hDesktop = GetDesktopWindow();
    HDC hDesktopDC = ::GetDC(hDesktop);
    if (!hDesktopDC)
    {
        GuiLog(Log_Error, L"Core::CGui_Surface: failed to retreive desktop dc");
        return Res_Error;
    }
    hDC = CreateCompatibleDC(hDesktopDC);
    if (!hDC)
    {
        ReleaseDC(hDesktop, hDesktopDC);
        GuiLog(Log_Error, L"Core::CGui_Surface: failed to create surface");
        return Res_Error;
    }
    if (kBitmap.Create(dwWidth, dwHeight, 32))
        hPreviousBitmap = SelectObject(hDC, kBitmap.GetHandle());
    ReleaseDC(hDesktop, hDesktopDC);
    return Res_Ok;
}

Result CGui_Surface::CreateCompatible(HDC& hReference, unsigned long dwWidth, unsigned long dwHeight)
{
    Destroy();
    hDC = CreateCompatibleDC(hReference);
    if (!hDC)
    {
        GuiLog(Log_Error, L"Core::CGui_Surface: failed to create surface");
        return Res_Error;
    }
    // The bitmap is made from the reference, not from hDC: a new memory DC holds a 1x1 monochrome
    // bitmap, and one compatible with it would be monochrome too. The reference DC stays the
    // caller's to release.
    if (kBitmap.CreateCompatibleBitmap(hReference, dwWidth, dwHeight))
        hPreviousBitmap = SelectObject(hDC, kBitmap.GetHandle());
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// CGui_System
// ---------------------------------------------------------------------------
namespace
{
struct SMonitorList
{
    RECT kRects[64];
    unsigned long dwCount;
};

BOOL CALLBACK CollectMonitor(HMONITOR, HDC, LPRECT lpRect, LPARAM lParam)
{
    SMonitorList* lpList = reinterpret_cast<SMonitorList*>(lParam);
    // Monitors beyond the 64th are ignored; returning TRUE keeps the enumeration going.
    if (lpList->dwCount < 64)
        lpList->kRects[lpList->dwCount++] = *lpRect;
    return TRUE;
}
} // namespace

RECT CGui_System::UniteMonitorRects(const RECT* lpRects, unsigned long dwCount)
{
    // Starting from zeros keeps the origin inside. Monitors {-1280, 0, 0, 1024} and {0, 0, 1920,
    // 1080} give {-1280, 0, 1920, 1080}; a null list gives the empty rectangle.
    RECT kUnion{0, 0, 0, 0};
    for (unsigned long i = 0; lpRects && i < dwCount; ++i)
    {
        kUnion.left = Min(kUnion.left, lpRects[i].left);
        kUnion.top = Min(kUnion.top, lpRects[i].top);
        kUnion.right = Max(kUnion.right, lpRects[i].right);
        kUnion.bottom = Max(kUnion.bottom, lpRects[i].bottom);
    }
    return kUnion;
}

CGui_System::CGui_System()
{
    SMonitorList kList;
    kList.dwCount = 0;
    EnumDisplayMonitors(nullptr, nullptr, CollectMonitor, reinterpret_cast<LPARAM>(&kList));
    RECT kUnion = UniteMonitorRects(kList.kRects, kList.dwCount);

    HWND hDesktop = GetDesktopWindow();
    HDC hDesktopDC = ::GetDC(hDesktop);
    if (!hDesktopDC)
    {
        GuiLog(Log_Error, L"Core::CGui_System: failed to create backbuffer surface");
        return;
    }
    // Just the extent is used, not the position: a union from -1280 to 1920 makes a buffer 3200
    // pixels wide.
    kBackBuffer.CreateCompatible(hDesktopDC, static_cast<unsigned long>(kUnion.right - kUnion.left),
                                 static_cast<unsigned long>(kUnion.bottom - kUnion.top));
    ReleaseDC(hDesktop, hDesktopDC);
}

CGui_System::~CGui_System()
{
    // Windows point to themes and themes point to kBackBuffer, so they are deleted in that order.
    // Left to the members' own destructors the order would be reversed, since kBackBuffer is
    // declared last and would go first.
    kWindows.DeleteAll();
    kBackBuffer.Destroy();
    kThemes.DeleteAll();
}

CGui_Theme* CGui_System::AddTheme()
{
    CGui_Theme* lpTheme = kThemes.Add();
    if (lpTheme)
        lpTheme->SetBackBuffer(&kBackBuffer);
    return lpTheme;
}

CGui_Theme* CGui_System::GetTheme(unsigned long dwIndex) { return kThemes.Get(dwIndex); }

Result CGui_System::DeleteTheme(unsigned long dwIndex) { return kThemes.Delete(dwIndex); }

CGui_Window* CGui_System::AddWindow(unsigned long dwID, unsigned long dwFlags)
{
    CGui_Window* lpWindow = kWindows.Add();
    if (!lpWindow)
        return nullptr;
    // The theme is set before Create so that messages sent while the window is being created
    // already find it. With no theme added yet, Get(0) yields null.
    lpWindow->SetTheme(kThemes.Get(0));
    lpWindow->Create(dwID, 1, dwFlags);
    return lpWindow;
}

CGui_Window* CGui_System::GetWindow(unsigned long dwIndex) { return kWindows.Get(dwIndex); }

Result CGui_System::RemoveWindow(CGui_Window* lpWindow) { return kWindows.DeleteByAddress(lpWindow); }

Result CGui_System::RemoveWindow(unsigned long dwID)
{
    // Deletes the first window with this ID and returns at once, so the loop never runs on over
    // the changed list; a later window with the same ID stays.
    for (unsigned long i = 0; i < kWindows.GetNumItems(); ++i)
        if (kWindows[i]->GetID() == dwID)
            return kWindows.Delete(i);
    return Res_Error;
}

Result CGui_System::Destroy()
{
    // Themes and the back buffer are kept, so windows can be added again afterwards.
    kWindows.DeleteAll();
    return Res_Ok;
}

Result CGui_System::DestroyBackBuffer()
{
    HWND hDesktop = GetDesktopWindow();
    HDC hDesktopDC = ::GetDC(hDesktop);
    if (!hDesktopDC)
    {
        GuiLog(Log_Error, L"Core::CGui_System: failed to create backbuffer surface");
        return Res_Error;
    }
    // Replaces the large bitmap with a single pixel instead of removing the surface; the themes'
    // pointers to kBackBuffer stay valid.
    kBackBuffer.CreateCompatible(hDesktopDC, 1, 1);
    ReleaseDC(hDesktop, hDesktopDC);
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// The standard theme
// ---------------------------------------------------------------------------
namespace
{
struct SRgb
{
    unsigned char r, g, b;
};

struct SPenEntry
{
    unsigned long dwStyle;
    SRgb kColor;
};

struct SFontEntry
{
    const wchar_t* lpFace;
    unsigned long dwHeight;
    unsigned long dwStyle;
    SRgb kColor;
};

// In a theme that was empty these follow the common brush at index 0, so {120, 120, 140} is brush
// 1 and {215, 215, 215} brush 7. Inserting an entry shifts the indexes after it, as in the two
// tables below.
const SRgb gkEditorBrushes[] = {{120, 120, 140}, {0, 0, 0},       {199, 193, 151}, {255, 255, 255},
                                {200, 194, 132}, {190, 190, 190}, {215, 215, 215}};

const SPenEntry gkEditorPens[] = {
    {PS_SOLID, {215, 215, 215}}, {PS_SOLID, {128, 128, 128}}, {PS_SOLID, {0, 0, 0}},       {PS_DASH, {0, 0, 0}},
    {PS_DASH, {255, 0, 0}},      {PS_DOT, {170, 170, 170}},   {PS_DOT, {255, 0, 0}},       {PS_SOLID, {255, 0, 0}},
    {PS_DOT, {150, 150, 150}},   {PS_DOT, {120, 110, 16}},    {PS_SOLID, {255, 255, 255}}, {PS_SOLID, {0, 255, 0}}};

const SFontEntry gkEditorFonts[] = {
    {L"Verdana", 13, 2, {0, 0, 0}}, {L"Arial", 15, 1, {0, 0, 0}},   {L"Arial", 15, 3, {0, 0, 255}},
    {L"Arial", 15, 5, {0, 0, 0}},   {L"Verdana", 12, 0, {0, 0, 0}}, {L"Arial", 14, 0, {0, 0, 0}},
    {L"Tahoma", 13, 0, {0, 0, 0}},  {L"Tahoma", 13, 1, {0, 0, 0}},  {L"Tahoma", 13, 4, {0, 0, 0}}};
} // namespace

Result FillStandardTheme(CGui_Theme* lpTheme, int bEditor, const wchar_t* lpIconPath)
{
    if (!lpTheme)
        return Res_Error;

    if (CGui_Bitmap* lpIcons = lpTheme->AddBitmap())
        lpIcons->CreateFromFile(lpIconPath, 0xFFFFFFFF, 0xFFFFFFFF);

    if (CGui_Brush* lpBrush = lpTheme->AddBrush())
        lpBrush->Create(160, 160, 160);
    // The test is for exactly 1; any other value, even a nonzero one, leaves the editor's
    // resources out.
    if (bEditor == 1)
        for (const SRgb& kColor : gkEditorBrushes)
            if (CGui_Brush* lpBrush = lpTheme->AddBrush())
                lpBrush->Create(kColor.r, kColor.g, kColor.b);

    // Added first so that index 0 is the null pen, which draws no line, with or without the
    // editor's pens.
    if (CGui_Pen* lpPen = lpTheme->AddPen())
        lpPen->Create(PS_NULL, 0, 0, 0);
    if (bEditor == 1)
        for (const SPenEntry& kEntry : gkEditorPens)
            if (CGui_Pen* lpPen = lpTheme->AddPen())
                lpPen->Create(kEntry.dwStyle, kEntry.kColor.r, kEntry.kColor.g, kEntry.kColor.b);

    if (CGui_Font* lpFont = lpTheme->AddFont())
        lpFont->Create(L"Verdana", 13, 0);
    if (bEditor == 1)
        for (const SFontEntry& kEntry : gkEditorFonts)
            if (CGui_Font* lpFont = lpTheme->AddFont())
            {
                lpFont->Create(kEntry.lpFace, kEntry.dwHeight, kEntry.dwStyle);
                // The entry's colour is applied here because Create takes just face, height and
                // style.
                lpFont->SetColor(kEntry.kColor.r, kEntry.kColor.g, kEntry.kColor.b);
            }

    if (bEditor == 1)
    {
        if (CMath_Color* lpColor = lpTheme->AddColor())
            *lpColor = CMath_Color(0.7f, 0.7f, 0.7f, 1.0f);
        if (CMath_Color* lpColor = lpTheme->AddColor())
            *lpColor = CMath_Color(0.6f, 0.6f, 0.6f, 1.0f);
    }
    return Res_Ok;
}
