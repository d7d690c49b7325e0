/*
 * Lays out named icons in columns beside a scroll bar, paints them, and reports clicks and drops
 * to the parent window; a second, simpler control shows one picture. A size or change message runs
 * Layout, which writes client positions into the icons, and RedrawNow then leads to Paint and
 * PaintIcon. Painting, hit testing and the drop report share those positions and the selected
 * index. Over a plain back colour, names and blended pictures are copied from slots kept between
 * paints. Elsewhere, or when a slot cannot be used, they are drawn directly.
 */
#include "core_gui_iconworkspace.h"

#include "core_gui.h"
#include "core_gui_internal.h"

#include <cwchar>
#include <vector>

namespace
{
// Sends the paint request to the parent; true when the parent paints.
bool DelegatePaint(CGui_Window* lpParent, unsigned long dwRender, unsigned long dwID)
{
    if (!(dwRender & GRF_ParentPaints))
        return false;
    if (lpParent && lpParent->GetHwnd())
        SendMessageW(lpParent->GetHwnd(), GWM_PaintRequest, dwID, 0);
    // True even when there was no parent window to ask: with the flag set the control does not
    // paint itself.
    return true;
}

// The position packs two signed 16-bit screen coordinates. The casts to short keep the sign for
// monitors left of or above the primary one: 0xFFF6 becomes -10, not 65526.
POINT MessageCursor(HWND hWnd)
{
    DWORD dwPos = GetMessagePos();
    POINT kPoint{static_cast<short>(LOWORD(dwPos)), static_cast<short>(HIWORD(dwPos))};
    ScreenToClient(hWnd, &kPoint);
    return kPoint;
}

// Right and bottom edges are exclusive, so rectangles that merely touch do not meet: one ending at
// x = 48 leaves one starting at 48 free.
bool Meets(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Where a cell draws: the picture, the name box and the text box below it.
const int NameLeft = 50, NameWidth = 200, NameHeight = 25, TextTop = 25, TextHeight = 50;
// PaintIcon writes this size out as 48 in the rectangle it records for the picture, so the two
// have to change together.
const int IconSize = 48;
} // namespace

// The big-icon atlas (theme bitmap 1) selected into one DC for a whole
// paint: each blended icon is then one AlphaBlend, as the theme draws it. A
// bitmap sits in one DC at a time, so the theme's own drawing of the atlas
// (the opaque selected icon) runs between Pause and Resume. The DC is the
// workspace's, kept from paint to paint; the atlas leaves it at the end.
class CGui_IconWorkspace::CAtlasBlits
{
public:
    // The theme must not be null. When the atlas or the kept DC cannot be used, the object stays
    // not ready and PaintIcon draws through the theme instead.
    CAtlasBlits(CGui_Theme* lpTheme, HDC hTarget, HDC hKeptDC) : hBack(hTarget)
    {
        lpAtlas = lpTheme->GetBitmap(1);
        // An atlas narrower than one icon would give zero columns, and Holds and BlendInto divide
        // by that number.
        if (!hBack || !lpAtlas || !lpAtlas->GetHandle() || lpAtlas->GetWidth() < static_cast<unsigned long>(IconSize))
            lpAtlas = nullptr;
        hDC = lpAtlas ? hKeptDC : nullptr;
        Resume();
    }
    ~CAtlasBlits() { Pause(); }
    CAtlasBlits(const CAtlasBlits&) = delete;
    CAtlasBlits& operator=(const CAtlasBlits&) = delete;

    bool IsReady() const { return bSelected; }
    void Pause()
    {
        // Repeated calls do nothing, so the destructor may follow an explicit Pause.
        if (bSelected)
            lpAtlas->Deactivate(hDC, hPrevious);
        bSelected = false;
    }
    void Resume()
    {
        if (hDC && !bSelected)
        {
            hPrevious = lpAtlas->Activate(hDC);
            // A failed selection leaves the object not ready, and the next Resume tries again.
            bSelected = hPrevious != nullptr;
        }
    }
    // Whether the atlas has a picture dwIndex.
    bool Holds(unsigned long dwIndex) const
    {
        // Call this only when IsReady, since it reads the atlas. An atlas of 480 x 96 has 10
        // columns and 2 rows: picture 19 falls in row 1 and is held, picture 20 would need row 2
        // and is not.
        return dwIndex != 0xFFFFFFFF && dwIndex / Columns() < lpAtlas->GetHeight() / IconSize;
    }
    HBITMAP Handle() const { return lpAtlas->GetHandle(); }
    // The icon blended at iAlpha; one past the atlas draws nothing.
    void Blend(unsigned long dwIndex, int x, int y, int iAlpha) { BlendInto(hBack, dwIndex, x, y, iAlpha); }
    void BlendInto(HDC hTarget, unsigned long dwIndex, int x, int y, int iAlpha)
    {
        if (!Holds(dwIndex))
            return;
        const unsigned long dwColumns = Columns();
        // The alpha format is 0, so one constant alpha applies to the whole picture. At 220 a
        // white pixel over black comes out as about 220 of 255.
        BLENDFUNCTION kBlend{AC_SRC_OVER, 0, static_cast<BYTE>(Clamp(iAlpha, 0, 255)), 0};
        // Pictures are counted row by row: with 10 columns, picture 13 is column 3 of row 1 and is
        // read from (144, 48).
        AlphaBlend(hTarget, x, y, IconSize, IconSize, hDC, static_cast<int>((dwIndex % dwColumns) * IconSize),
                   static_cast<int>((dwIndex / dwColumns) * IconSize), IconSize, IconSize, kBlend);
    }

private:
    unsigned long Columns() const { return lpAtlas->GetWidth() / IconSize; }

    // Both DCs are borrowed: the back DC comes from the theme and the other one is kept by the
    // workspace, so neither is deleted here.
    HDC hBack;
    CGui_Bitmap* lpAtlas = nullptr;
    HDC hDC = nullptr;
    HBITMAP hPrevious = nullptr;
    bool bSelected = false;
};

namespace
{
// One bitmap like the back buffer's, selected into a DC of its own.
struct SSlotBitmap
{
    SSlotBitmap() = default;
    SSlotBitmap(const SSlotBitmap&) = delete;
    SSlotBitmap& operator=(const SSlotBitmap&) = delete;
    ~SSlotBitmap() { Release(); }
    void Release()
    {
        if (hDC)
        {
            // The bitmap has to leave the DC first, because GDI does not delete a bitmap that is
            // still selected into one.
            SelectObject(hDC, hOld);
            DeleteDC(hDC);
        }
        if (hBitmap)
            DeleteObject(hBitmap);
        hDC = nullptr;
        hBitmap = nullptr;
    }
    bool Make(HDC hBack, int iWidth, int iHeight)
    {
        Release();
        hDC = CreateCompatibleDC(hBack);
        // Made compatible with the back DC, not with the new one: a fresh memory DC holds a
        // monochrome bitmap and would yield another.
        hBitmap = hDC ? CreateCompatibleBitmap(hBack, iWidth, iHeight) : nullptr;
        if (!hBitmap)
        {
            // Both handles are null again after a failure, so the next ReserveSlots sees no DC and
            // makes a new attempt.
            Release();
            return false;
        }
        hOld = SelectObject(hDC, hBitmap);
        return true;
    }

    HDC hDC = nullptr;
    HBITMAP hBitmap = nullptr;
    HGDIOBJ hOld = nullptr;
};

// The slot that matches, else the least recently used one (bFound false).
template <class TSlot, class TMatch> size_t FindSlot(const std::vector<TSlot>& kSlots, TMatch&& fnMatches, bool& bFound)
{
    // On an empty list this returns 0, which is no valid slot, so callers reserve slots first.
    // Ties go to the lowest index: stamps 5, 3, 3 give slot 1. Unused slots carry stamp 0 and are
    // taken before those stamped by a paint, which counts from 1.
    size_t dwSlot = 0;
    bFound = false;
    for (size_t i = 0; i < kSlots.size(); ++i)
    {
        if (fnMatches(kSlots[i]))
        {
            bFound = true;
            return i;
        }
        if (kSlots[i].dwUsed < kSlots[dwSlot].dwUsed)
            dwSlot = i;
    }
    return dwSlot;
}
} // namespace

// What is drawn over the plain back colour, kept across paints: the names,
// one slot of NameWidth x NameHeight each, found by everything that makes
// their pixels (name, font, grey, ground), so icons of one name share one;
// and the blended pictures, one slot of IconSize x IconSize each, found by
// picture, ground and atlas. A slot is copied whole, so it may only land on
// the bare ground.
struct CGui_IconWorkspace::SNameCache
{
    struct SSlot
    {
        std::wstring kName;
        // A null font marks a slot that was never filled. It cannot match, because BlitCachedName
        // turns away a font without a handle before it searches.
        HFONT hFont = nullptr;
        unsigned long dwGrey = 0;
        COLORREF clGround = 0;
        unsigned long dwUsed = 0;
    };
    struct SPicture
    {
        // The default index cannot match a request, since Holds refuses 0xFFFFFFFF.
        unsigned long dwIcon = 0xFFFFFFFF;
        COLORREF clGround = 0;
        HBITMAP hAtlas = nullptr;
        unsigned long dwUsed = 0;
    };
    // Room for at least n slots of each kind.
    bool Reserve(HDC hBack, size_t n) { return ReserveSlots(kNames, kSlots, hBack, NameWidth, NameHeight, n); }
    bool ReservePictures(HDC hBack, size_t n)
    {
        return ReserveSlots(kPictureSlots, kPictures, hBack, IconSize, IconSize, n);
    }
    template <class TSlot>
    static bool ReserveSlots(SSlotBitmap& kBitmap, std::vector<TSlot>& kList, HDC hBack, int iWidth, int iHeight,
                             size_t n)
    {
        // A list that is already large enough is kept with its contents, so a smaller window does
        // not shrink the bitmap. Growing it discards all slots of that kind.
        if (kBitmap.hDC && kList.size() >= n)
            return true;
        // The keys go before the bitmap does. Otherwise a failed Make would leave entries
        // describing pixels that no longer exist.
        kList.clear();
        // Slots are stacked in one column, slot i starting at i * iHeight: 64 names need a bitmap
        // of 200 x 1600.
        if (!kBitmap.Make(hBack, iWidth, iHeight * static_cast<int>(n)))
            return false;
        kList.resize(n);
        return true;
    }

    // Each bitmap pairs with a list by index: kNames with kSlots, kPictureSlots with kPictures.
    SSlotBitmap kNames, kPictureSlots;
    std::vector<SSlot> kSlots;
    std::vector<SPicture> kPictures;
    unsigned long dwPaint = 0;
    // What this paint has drawn so far.
    std::vector<RECT> kDrawn;
};

// ---------------------------------------------------------------------------
// CGui_IconWorkspace
// ---------------------------------------------------------------------------
CGui_IconWorkspace::CGui_IconWorkspace() : dwSelected(0xFFFFFFFF), lpNameCache(nullptr) {}

CGui_IconWorkspace::~CGui_IconWorkspace()
{
    kIcons.DeleteAll();
    delete lpNameCache;
    if (hAtlasDC)
        DeleteDC(hAtlasDC);
}

// The DC is reused as long as the back DC has the same handle and is made anew for a different
// one. It must hold no atlas at that moment, which is so between paints. Null when the back DC is
// null or the creation fails.
HDC CGui_IconWorkspace::AtlasDC(HDC hBack)
{
    if (hAtlasDC && hAtlasFor == hBack)
        return hAtlasDC;
    if (hAtlasDC)
        DeleteDC(hAtlasDC);
    hAtlasDC = hBack ? CreateCompatibleDC(hBack) : nullptr;
    hAtlasFor = hAtlasDC ? hBack : nullptr;
    return hAtlasDC;
}

Result CGui_IconWorkspace::Create(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags)
{
    if (CreateControlWindow(dwNewID, dwNewRender, dwNewFlags, gszGuiWindowClass,
                            L"Core::CGui_IconWorkspace: failed to create window") != Res_Ok)
        return Res_Error;
    // The bar is child 0, the id under which Layout and ReadBarState look it up. Both also work
    // without it.
    CGui_Scrollbar* lpBar = AddControlToWindow<CGui_Scrollbar>(this, 0, 0x7901, 0);
    if (!lpBar)
        return Res_Ok;
    lpBar->SetStep(10);
    lpBar->SetTextColor(CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
    lpBar->SetBackColor(CMath_Color(190.0f / 255.0f, 190.0f / 255.0f, 190.0f / 255.0f, 0.0f));
    for (unsigned long i = CGui_Scrollbar::ButtonStart; i <= CGui_Scrollbar::ButtonEnd; ++i)
        if (CGui_Window* lpButton = lpBar->GetControl(i))
            lpButton->SetBackColor(CMath_Color(215.0f / 255.0f, 215.0f / 255.0f, 215.0f / 255.0f, 0.0f));
    return Res_Ok;
}

// The position given here lasts until the next Layout, which places all icons anew in list order.
// Nothing is laid out or redrawn by adding.
Result CGui_IconWorkspace::AddIcon(unsigned long dwNewID, int x, int y, unsigned long dwIcon, const wchar_t* lpName,
                                   const wchar_t* lpText)
{
    SGui_Icon* lpIcon = kIcons.Add();
    if (!lpIcon)
        return Res_Ok;
    lpIcon->dwID = dwNewID;
    lpIcon->x = x;
    lpIcon->y = y;
    lpIcon->dwIcon = dwIcon;
    lpIcon->kName = lpName ? lpName : L"";
    lpIcon->kText = lpText ? lpText : L"";
    return Res_Ok;
}

// The selection is kept as a list index and turned into the icon's own id here.
unsigned long CGui_IconWorkspace::GetSelectedID() const
{
    const SGui_Icon* lpIcon = kIcons.Get(dwSelected);
    return lpIcon ? lpIcon->dwID : 0xFFFFFFFF;
}

bool CGui_IconWorkspace::CellContains(const SGui_Icon& kIcon, int x, int y) const
{
    // The right and bottom edges are exclusive, so a point on the border of two adjoining cells
    // belongs to one of them.
    return x >= kIcon.x && x < kIcon.x + CellWidth && y >= kIcon.y && y < kIcon.y + CellHeight;
}

bool CGui_IconWorkspace::SBarState::operator==(const SBarState& k) const
{
    return dwItems == k.dwItems && dwPage == k.dwPage && dwCurrent == k.dwCurrent && EqualRect(&kPlace, &k.kPlace);
}

CGui_IconWorkspace::SBarState CGui_IconWorkspace::ReadBarState()
{
    SBarState kState;
    CGui_Scrollbar* lpBar = static_cast<CGui_Scrollbar*>(GetControl(0));
    if (!lpBar || !lpBar->GetHwnd())
        return kState;
    kState.dwItems = lpBar->GetNumItems();
    kState.dwPage = lpBar->GetPageSize();
    kState.dwCurrent = lpBar->GetCurrent();
    GetWindowRect(lpBar->GetHwnd(), &kState.kPlace);
    // The rectangle is passed as two points, which takes both corners from screen to client
    // coordinates in one call.
    MapWindowPoints(nullptr, hWnd, reinterpret_cast<POINT*>(&kState.kPlace), 2);
    return kState;
}

void CGui_IconWorkspace::RedrawNow()
{
    if (!hWnd)
        return;
    const SBarState kState = ReadBarState();
    // A bar that moved or changed its range needs painting too, and the cheaper redraw below
    // leaves children out. The state is noted before the redraw, so the next call compares against
    // what was drawn last.
    if (!bBarDrawn || !(kState == kBarDrawn))
    {
        kBarDrawn = kState;
        bBarDrawn = true;
        ForceRedraw();
        return;
    }
    // The children clip out of this window's paint: their pixels stay, and
    // the update looks for no child to paint (one question fewer to the
    // window server).
    RedrawWindow(hWnd, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_INTERNALPAINT | RDW_UPDATENOW | RDW_NOCHILDREN);
}

void CGui_IconWorkspace::Layout(bool bResetScroll)
{
    RefreshSize();
    // The 20 pixels are the left and right margins of 10. The wrap test in the loop agrees with
    // this count: with cells 250 wide in a window of 800, both give three columns, at 10, 260 and
    // 510.
    int iColumns = (iWidth - 20) / CellWidth;
    // Too narrow for one column: icons and bar keep their former places, and the division below
    // never meets a zero.
    if (iColumns < 1)
        return;
    unsigned long dwCount = kIcons.GetNumItems();
    // Rounded up so that a part-filled row counts: 7 icons in 3 columns give (7 + 2) / 3 = 3 rows.
    unsigned long dwRows = (dwCount + static_cast<unsigned long>(iColumns) - 1) / static_cast<unsigned long>(iColumns);
    CGui_Scrollbar* lpBar = static_cast<CGui_Scrollbar*>(GetControl(0));
    int iScroll = 0;
    if (lpBar)
    {
        // The bar counts in pixels, not rows. The extra 20 are the margins above and below the
        // rows.
        lpBar->SetNumItems(dwRows * CellHeight + 20);
        lpBar->SetPageSize(static_cast<unsigned long>(Max(iHeight, 0)));
        if (bResetScroll)
            lpBar->SetCurrent(0);
        iScroll = static_cast<int>(lpBar->GetCurrent());
    }
    // The scroll offset goes into the stored positions, so painting and hit testing need none of
    // their own. Scrolled by 120, the first row lies at y = -110.
    int x = 10, y = 10 - iScroll;
    for (unsigned long i = 0; i < dwCount; ++i)
    {
        SGui_Icon* lpIcon = kIcons.Get(i);
        lpIcon->x = x;
        lpIcon->y = y;
        if (x + 2 * CellWidth <= iWidth - 10)
            x += CellWidth;
        else
        {
            x = 10;
            y += CellHeight;
        }
    }
    if (lpBar)
        lpBar->SetPosition(iWidth - 22, 2, 21, iHeight - 4);
}

void CGui_IconWorkspace::Paint(HDC hWindowDC, RECT kUpdate)
{
    RefreshSize();
    // Without a DC of the paint message's: one of the window's own, over
    // the whole client area.
    const bool bOwnDC = !hWindowDC;
    // RDW_INTERNALPAINT can bring a paint message with nothing invalid. An empty rectangle would
    // then skip every icon, so it is widened to the whole client area.
    if (bOwnDC || IsRectEmpty(&kUpdate))
        kUpdate = RECT{0, 0, iWidth, iHeight};
    if (!lpTheme || (bOwnDC ? lpTheme->BeginScene(hWnd, &hWindowDC) : lpTheme->BeginHdcScene(hWindowDC)) != Res_Ok)
        return;
    lpTheme->RenderBackground(nullptr, dwRender, 0, 0, iWidth, iHeight, &kBackColor);
    lpTheme->RenderBackgroundImage(nullptr, lpBackground, dwBitmapAlignment, iWidth, iHeight, 0);
    POINT kCursor = MessageCursor(hWnd);
    // Names are cached only over the plain back colour: a gradient or a
    // picture behind a name would differ from cell to cell.
    const bool bPlain = (dwRender & GRF_BackColor) && !(lpBackground && lpBackground->GetHandle());
    if (!bPlain)
    {
        // The slots are filled with one flat colour and would show as boxes on any other ground.
        delete lpNameCache;
        lpNameCache = nullptr;
    }
    else if (!lpNameCache)
        lpNameCache = new SNameCache;
    if (lpNameCache)
    {
        // The count advances before any icon is painted, so slots used now are stamped newer than
        // older ones. The drawn list starts empty because the ground has just been painted over.
        ++lpNameCache->dwPaint;
        lpNameCache->kDrawn.clear();
    }
    HDC hBack = lpTheme->GetBackDC();
    CAtlasBlits kAtlas(lpTheme, hBack, AtlasDC(hBack));
    // Later icons are drawn over earlier ones, the same order in which OnLeftDown lets the last
    // hit win.
    for (unsigned long i = 0; i < kIcons.GetNumItems(); ++i)
        PaintIcon(i, kUpdate, kCursor, kAtlas);
    kAtlas.Pause();
    lpTheme->RenderBorder(nullptr, dwRender, 0, 0, iWidth, iHeight);
    // What lies outside the update rectangle is on the screen already.
    lpTheme->PresentHdc(hWindowDC, kUpdate.left, kUpdate.top, kUpdate.right - kUpdate.left,
                        kUpdate.bottom - kUpdate.top, kUpdate.left, kUpdate.top);
    // A DC that came with the paint message belongs to the caller and is not released here.
    if (bOwnDC)
        ReleaseDC(hWnd, hWindowDC);
}

void CGui_IconWorkspace::PaintIcon(unsigned long dwIndex, const RECT& kUpdate, POINT kCursor, CAtlasBlits& kAtlas)
{
    const SGui_Icon& kIcon = *kIcons.Get(dwIndex);
    // The extra pixel allows for the pressed icon, which is drawn one pixel further right and
    // down.
    if (kIcon.y + CellHeight + 1 <= 0 || kIcon.y >= iHeight || kIcon.x + CellWidth + 1 <= 0 || kIcon.x >= iWidth)
        return;
    // The selected icon counts as pressed while this window holds the mouse capture, which
    // OnLeftDown takes and OnLeftUp gives up.
    bool bSelected = dwIndex == dwSelected;
    // Only the selected icon moves while pressed: the capture is asked for
    // it alone (the question goes to the window server).
    int p = bSelected && GetCapture() == hWnd ? 1 : 0;
    // Everything the cell draws, its text box included (it reaches below the
    // cell).
    const RECT kCell{kIcon.x + p, kIcon.y + p, kIcon.x + p + CellWidth, kIcon.y + p + TextTop + TextHeight};
    // A cell skipped here is missing from the back buffer, which works because Paint presents
    // nothing outside the update rectangle.
    if (!Meets(kCell, kUpdate))
        return;
    HDC hBack = lpTheme->GetBackDC();
    CGui_Font* lpNameFont = lpTheme->GetFont(2);
    CGui_Font* lpTextFont = lpTheme->GetFont(0);
    // An unselected picture is copied from its slot if possible, else blended from the atlas at
    // the same alpha of 220, so both ways look alike. The selected one goes through the theme,
    // which needs the atlas out of the DC.
    if (!bSelected && kAtlas.IsReady())
    {
        if (!BlitCachedPicture(kIcon.dwIcon, kIcon.x + p, kIcon.y + p, kAtlas))
            kAtlas.Blend(kIcon.dwIcon, kIcon.x + p, kIcon.y + p, 220);
    }
    else
    {
        kAtlas.Pause();
        lpTheme->RenderBigIcon(hBack, kIcon.dwIcon, kIcon.x + p, kIcon.y + p, bSelected ? 0 : 1, 220);
        kAtlas.Resume();
    }
    // BlitCachedPicture does not record its own rectangle, so all three ways of drawing are
    // recorded here. BlitCachedName does record its own.
    if (lpNameCache)
        lpNameCache->kDrawn.push_back(RECT{kIcon.x + p, kIcon.y + p, kIcon.x + p + 48, kIcon.y + p + 48});
    // Black when selected, darker grey under the cursor, lighter grey otherwise. The grey is part
    // of a name's key, so a hovered name gets a second slot.
    float fGrey = bSelected ? 0.0f : (CellContains(kIcon, kCursor.x, kCursor.y) ? 0.4f : 0.625f);
    unsigned long g = GuiChannel(fGrey);
    const int x = kIcon.x + NameLeft + p, y = kIcon.y + p;
    if (lpNameFont && kIcon.kName.StrLen() > 0 && !BlitCachedName(kIcon, lpNameFont, g, x, y))
    {
        lpNameFont->SetColor(g, g, g);
        lpNameFont->Write(hBack, kIcon.kName.Get(), GRF_WordWrap, x, y, NameWidth, NameHeight);
        if (lpNameCache)
            lpNameCache->kDrawn.push_back(RECT{x, y, x + NameWidth, y + NameHeight});
    }
    // The text below the name is not cached and is written anew whenever the cell is painted.
    if (lpTextFont && kIcon.kText.StrLen() > 0)
    {
        lpTextFont->SetColor(g, g, g);
        lpTextFont->Write(hBack, kIcon.kText.Get(), GRF_WordWrap | GRF_AlignTop, x, y + TextTop, NameWidth,
                          TextHeight);
        if (lpNameCache)
            lpNameCache->kDrawn.push_back(RECT{x, y + TextTop, x + NameWidth, y + TextTop + TextHeight});
    }
}

// Tells whether a slot can be copied whole without covering earlier drawing. It is also the check
// for a missing cache, so the Blit methods must ask it before they touch lpNameCache. An icon's
// own picture does not block its name: the picture ends 48 pixels in and the name starts at 50.
bool CGui_IconWorkspace::OnBareGround(const RECT& kTarget) const
{
    // Not on the frame line of the ground or past the client edge.
    if (!lpNameCache || kTarget.left < 1 || kTarget.top < 1 || kTarget.right > iWidth - 1 ||
        kTarget.bottom > iHeight - 1)
        return false;
    for (const RECT& kDrawn : lpNameCache->kDrawn)
        if (Meets(kDrawn, kTarget))
            return false;
    return true;
}

COLORREF CGui_IconWorkspace::GroundColor() const
{
    // Has to equal the colour the theme paints as background, since a copied slot replaces the
    // ground around the letters.
    return RGB(GuiChannel(kBackColor.r), GuiChannel(kBackColor.g), GuiChannel(kBackColor.b));
}

size_t CGui_IconWorkspace::SlotsWanted() const
{
    // Two rows are added for those partly in view, and the doubling leaves room for a name's other
    // greys. With 10 rows and 3 columns in all, 60 slots are wanted and the minimum of 64 applies.
    const size_t dwVisible = static_cast<size_t>((iHeight / CellHeight + 2) * Max(1, (iWidth - 20) / CellWidth));
    return Max<size_t>(64, dwVisible * 2);
}

// A slot filled with the ground colour.
static void FillSlot(HDC hSlots, int iTop, int iWidth, int iHeight, COLORREF clGround)
{
    HBRUSH hGround = CreateSolidBrush(clGround);
    // FillRect leaves out the right and bottom edges, so the slot below stays untouched.
    RECT kBox{0, iTop, iWidth, iTop + iHeight};
    FillRect(hSlots, &kBox, hGround);
    DeleteObject(hGround);
}

// Copies the picture from its slot, filling the slot first on a miss. False means nothing was
// drawn on the back buffer, and PaintIcon blends directly.
bool CGui_IconWorkspace::BlitCachedPicture(unsigned long dwIcon, int x, int y, CAtlasBlits& kAtlas)
{
    HDC hBack = lpTheme->GetBackDC();
    if (!kAtlas.Holds(dwIcon) || !OnBareGround(RECT{x, y, x + IconSize, y + IconSize}) ||
        !lpNameCache->ReservePictures(hBack, SlotsWanted()))
        return false;
    SNameCache& c = *lpNameCache;
    const COLORREF clGround = GroundColor();
    // With the atlas handle in the key, pictures taken from another atlas bitmap do not match.
    const HBITMAP hAtlas = kAtlas.Handle();
    bool bFound = false;
    const size_t dwSlot = FindSlot(
        c.kPictures,
        [&](const SNameCache::SPicture& k) { return k.dwIcon == dwIcon && k.clGround == clGround && k.hAtlas == hAtlas; },
        bFound);
    SNameCache::SPicture& kSlot = c.kPictures[dwSlot];
    const int iTop = static_cast<int>(dwSlot) * IconSize;
    if (!bFound)
    {
        // Blended once over the ground: the same pixels as blended in place.
        FillSlot(c.kPictureSlots.hDC, iTop, IconSize, IconSize, clGround);
        kAtlas.BlendInto(c.kPictureSlots.hDC, dwIcon, 0, iTop, 220);
        // The key is written once the pixels are in place; the stamp of 0 is replaced just below,
        // for hits and misses alike.
        kSlot = SNameCache::SPicture{dwIcon, clGround, hAtlas, 0};
    }
    kSlot.dwUsed = c.dwPaint;
    BitBlt(hBack, x, y, IconSize, IconSize, c.kPictureSlots.hDC, 0, iTop, SRCCOPY);
    return true;
}

// Does for names what BlitCachedPicture does for pictures. On false PaintIcon writes the name
// itself, so every early exit must come before anything reaches the back buffer.
bool CGui_IconWorkspace::BlitCachedName(const SGui_Icon& kIcon, CGui_Font* lpFont, unsigned long dwGrey, int x, int y)
{
    const RECT kTarget{x, y, x + NameWidth, y + NameHeight};
    HDC hBack = lpTheme->GetBackDC();
    if (!lpFont->GetFont() || !OnBareGround(kTarget) || !lpNameCache->Reserve(hBack, SlotsWanted()))
        return false;
    SNameCache& c = *lpNameCache;
    const COLORREF clGround = GroundColor();
    // Its own slot when it has one, else the least recently used.
    bool bFound = false;
    const size_t dwSlot = FindSlot(
        c.kSlots,
        [&](const SNameCache::SSlot& k) {
            return k.hFont == lpFont->GetFont() && k.dwGrey == dwGrey && k.clGround == clGround &&
                   k.kName == kIcon.kName.Get();
        },
        bFound);
    SNameCache::SSlot& kSlot = c.kSlots[dwSlot];
    const int iTop = static_cast<int>(dwSlot) * NameHeight;
    HDC hSlots = c.kNames.hDC;
    if (!bFound)
    {
        // The font centres one line in the box: a line taller than the box
        // would draw above it.
        SIZE kExtent{0, 0};
        HGDIOBJ hPrevious = SelectObject(hSlots, lpFont->GetFont());
        GetTextExtentPoint32W(hSlots, kIcon.kName.Get(), static_cast<int>(wcslen(kIcon.kName.Get())), &kExtent);
        SelectObject(hSlots, hPrevious);
        // Nothing in the slot has changed yet, so the entry it held stays valid.
        if (kExtent.cy > NameHeight)
            return false;
        // Wipes the name that used the slot before; its letters would otherwise show behind the
        // new ones.
        FillSlot(hSlots, iTop, NameWidth, NameHeight, clGround);
        lpFont->SetColor(dwGrey, dwGrey, dwGrey);
        lpFont->Write(hSlots, kIcon.kName.Get(), GRF_WordWrap, 0, iTop, NameWidth, NameHeight);
        kSlot.kName = kIcon.kName.Get();
        kSlot.hFont = lpFont->GetFont();
        kSlot.dwGrey = dwGrey;
        kSlot.clGround = clGround;
    }
    kSlot.dwUsed = c.dwPaint;
    lpFont->SetColor(dwGrey, dwGrey, dwGrey); // as the direct path leaves it
    BitBlt(hBack, x, y, NameWidth, NameHeight, hSlots, 0, iTop, SRCCOPY);
    // Recorded so that a later slot is not copied over this name.
    c.kDrawn.push_back(kTarget);
    return true;
}

void CGui_IconWorkspace::OnLeftDown(int x, int y)
{
    // A press on bare ground clears the selection. The loop does not stop at the first hit, so
    // where cells overlap the icon drawn on top is chosen.
    dwSelected = 0xFFFFFFFF;
    for (unsigned long i = 0; i < kIcons.GetNumItems(); ++i)
        if (CellContains(*kIcons.Get(i), x, y))
            dwSelected = i;
    if (dwSelected != 0xFFFFFFFF)
    {
        SetCursor(LoadCursorW(nullptr, IDC_HELP));
        // The capture brings the button release here even when the mouse has left the window. The
        // former holder is remembered so that OnLeftUp can hand it back.
        hwndPreviousCapture = SetCapture(hWnd);
    }
    // Comes after the capture, which PaintIcon checks to draw the icon pressed.
    RedrawNow();
}

void CGui_IconWorkspace::OnLeftUp()
{
    // The capture may have gone to another window since the press; it is then left alone.
    if (GetCapture() == hWnd)
    {
        ReleaseCapture();
        if (hwndPreviousCapture)
            SetCapture(hwndPreviousCapture);
        hwndPreviousCapture = nullptr;
    }
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    POINT kCursor;
    GetCursorPos(&kCursor);
    // Sent for any release with an icon selected, even over this same window: the parent gets the
    // window under the cursor and has to judge the target.
    if (dwSelected != 0xFFFFFFFF)
        SendMessageToParent(GWM_Dropped, dwID, reinterpret_cast<long long>(WindowFromPoint(kCursor)));
    // Follows the drop message, and is also sent for a click on bare ground, when GetSelectedID
    // gives 0xFFFFFFFF.
    if (IsMouseOver())
        SendMessageToParent(GWM_Click, dwID, 0);
}

int CGui_IconWorkspace::HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam)
{
    switch (uMessage)
    {
        case WM_SIZE:
        case GWM_Changed:
            // A new size scrolls back to the top, while a change report keeps the scroll position.
            Layout(uMessage == WM_SIZE);
            RedrawNow();
            return 1;
        // The hover grey depends on the cursor, so each move repaints.
        case WM_MOUSEMOVE: RedrawNow(); return 1;
        case WM_PAINT:
            // Leaving the switch reaches DefWindowProcW, which validates the window; without that
            // the paint message would keep coming back.
            if (DelegatePaint(lpParent, dwRender, dwID))
                break;
            PaintFromMessage(hWnd, [this](HDC hDC, const RECT& kUpdate) { Paint(hDC, kUpdate); });
            return 0;
        case WM_LBUTTONDOWN: OnLeftDown(LOWORD(qlParam), HIWORD(qlParam)); break;
        case WM_LBUTTONUP: OnLeftUp(); break;
        case WM_RBUTTONDOWN: SendMessageToParent(GWM_RightClick, dwID, 0); break;
        default: break;
    }
    return static_cast<int>(DefWindowProcW(hWnd, uMessage, qwParam, qlParam));
}

// ---------------------------------------------------------------------------
// CGui_ImageHolder
// ---------------------------------------------------------------------------
CGui_ImageHolder::CGui_ImageHolder() : lpImage(nullptr) {}

// The picture is not deleted here; the control merely points to it.
CGui_ImageHolder::~CGui_ImageHolder() {}

Result CGui_ImageHolder::Create(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags)
{
    return CreateControlWindow(dwNewID, dwNewRender, dwNewFlags, gszGuiWindowClass,
                               L"Core::CGui_ImageHolder: failed to create window");
}

// Draws the whole client area each time, without slots or an update rectangle: ground, picture,
// then the border on top.
void CGui_ImageHolder::Paint()
{
    HDC hWindowDC = nullptr;
    if (!lpTheme || lpTheme->BeginScene(hWnd, &hWindowDC) != Res_Ok)
        return;
    RefreshSize();
    lpTheme->RenderBackground(nullptr, dwRender, 0, 0, iWidth, iHeight, &kBackColor);
    lpTheme->RenderBackgroundImage(nullptr, lpImage, 5, iWidth, iHeight, 0);
    lpTheme->RenderBorder(nullptr, dwRender, 0, 0, iWidth, iHeight);
    lpTheme->Present(hWnd, hWindowDC, iWidth, iHeight);
}

int CGui_ImageHolder::HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam)
{
    switch (uMessage)
    {
        case WM_PAINT:
            // Either way the message goes on to DefWindowProcW, which marks the window as painted.
            if (!DelegatePaint(lpParent, dwRender, dwID))
                Paint();
            break;
        case WM_LBUTTONUP:
            // No capture is taken on the press, so a release counts as a click whenever the mouse
            // is over the control, wherever the button went down.
            if (IsMouseOver())
                SendMessageToParent(GWM_Click, dwID, 0);
            break;
        case WM_RBUTTONUP:
            if (IsMouseOver())
                SendMessageToParent(GWM_RightClick, dwID, 0);
            break;
        default: break;
    }
    return static_cast<int>(DefWindowProcW(hWnd, uMessage, qwParam, qlParam));
}
