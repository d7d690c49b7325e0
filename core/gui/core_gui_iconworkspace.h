// Icon workspace and image holder.
//
// The icon workspace lays its icons out in cells of 250 x 60 pixels, as many
// columns as (width - 20) / 250 gives, from (10, 10) less the scroll
// position; a workspace too narrow for one column lays nothing out and keeps
// the old positions and scroll range. The scroll bar (child id 0) covers
// rows x 60 + 20 items with a page of the workspace's height; a resize sets
// its position back to 0. The workspace's own redraws (layout, mouse move,
// press) leave the scroll bar alone unless its range, page, position or
// place changed since it was last drawn. A paint draws only the cells that
// meet its update rectangle and puts only that rectangle on the screen, so
// it costs the visible icons whatever their number. Over a plain back
// colour the names are written once into a cached atlas bitmap and copied
// from it later (the same pixels: a name is cached with its font, grey and
// ground).
//
// Big icons come from bitmap 1 of the theme (48-pixel cells), blended at
// alpha 220, the selected one opaque and colour-keyed. A left press selects
// the last icon under the cursor and captures the mouse (help cursor); the
// release reports WM_USER+112 with the window under the cursor while an
// icon is selected, and WM_USER+100 when it happens over the workspace. A
// right press reports WM_USER+102.
//
// The image holder draws one bitmap it does not own at alignment 5 and
// reports left and right releases over it as WM_USER+100 and WM_USER+102.
#pragma once

#include "core_gui_window.h"
#include "core_system_string.h"

struct CORE_API SGui_Icon
{
    SGui_Icon() : x(0), y(0), dwIcon(0), dwID(0xFFFFFFFF) {}
    int x, y;             // top-left of the cell, set by the layout
    unsigned long dwIcon; // big theme icon
    unsigned long dwID;   // the caller's identifier
    CSys_String kName;
    CSys_String kText;
};

class CORE_API CGui_IconWorkspace : public CGui_Window
{
public:
    enum : int
    {
        CellWidth = 250,
        CellHeight = 60
    };

    CGui_IconWorkspace();
    ~CGui_IconWorkspace() override;
    // A copy would share the icons and the scroll bar.
    CGui_IconWorkspace(const CGui_IconWorkspace&) = delete;
    CGui_IconWorkspace& operator=(const CGui_IconWorkspace&) = delete;

    Result Create(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    Result Destroy() { return Res_Ok; }
    int HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam) override;

    // Appends an icon; x and y are replaced at the next layout (Resize).
    Result AddIcon(unsigned long dwID, int x, int y, unsigned long dwIcon, const wchar_t* lpName,
                   const wchar_t* lpText);
    // Deletes the icons; the selected index stays.
    Result Clear() { return kIcons.DeleteAll(); }
    unsigned long GetNumIcons() const { return kIcons.GetNumItems(); }
    SGui_Icon* GetIcon(unsigned long dwIndex) { return kIcons.Get(dwIndex); }
    unsigned long GetSelectedIcon() const { return dwSelected; }
    // 0xFFFFFFFF when nothing is selected or the index lies past the icons.
    unsigned long GetSelectedID() const;

private:
    struct SNameCache;
    class CAtlasBlits;
    // What the scroll bar shows: its range, page, position and place.
    struct SBarState
    {
        unsigned long dwItems = 0, dwPage = 0, dwCurrent = 0;
        RECT kPlace{0, 0, 0, 0};
        bool operator==(const SBarState& k) const;
    };
    SBarState ReadBarState();
    // Repaints now; the scroll bar too only when its state moved.
    void RedrawNow();
    void Layout(bool bResetScroll);
    // The update rectangle into hWindowDC, or everything through a DC of
    // the window's own when it is null.
    void Paint(HDC hWindowDC, RECT kUpdate);
    void PaintIcon(unsigned long dwIndex, const RECT& kUpdate, POINT kCursor, CAtlasBlits& kAtlas);
    bool BlitCachedName(const SGui_Icon& kIcon, CGui_Font* lpFont, unsigned long dwGrey, int x, int y);
    // The blended picture copied from the cache, blended there first if new.
    bool BlitCachedPicture(unsigned long dwIcon, int x, int y, CAtlasBlits& kAtlas);
    // Whether kTarget lies inside the frame on ground nothing of this paint
    // has covered yet (where a cached slot may be copied whole).
    bool OnBareGround(const RECT& kTarget) const;
    COLORREF GroundColor() const;
    size_t SlotsWanted() const;
    void OnLeftDown(int x, int y);
    void OnLeftUp();
    bool CellContains(const SGui_Icon& kIcon, int x, int y) const;

    TPArray<SGui_Icon, 128> kIcons;
    unsigned long dwSelected;
    SNameCache* lpNameCache;
    SBarState kBarDrawn;
    bool bBarDrawn = false;
    // A memory DC for the atlas, kept across paints, for the back DC hAtlasFor.
    HDC AtlasDC(HDC hBack);
    HDC hAtlasDC = nullptr, hAtlasFor = nullptr;
};

class CORE_API CGui_ImageHolder : public CGui_Window
{
public:
    CGui_ImageHolder();
    ~CGui_ImageHolder() override;
    CGui_ImageHolder(const CGui_ImageHolder&) = delete;
    CGui_ImageHolder& operator=(const CGui_ImageHolder&) = delete;

    Result Create(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    Result Destroy() { return Res_Ok; }
    int HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam) override;

    // Not owned: the caller keeps the bitmap alive while it is shown.
    Result SetImage(CGui_Bitmap* lpBitmap)
    {
        lpImage = lpBitmap;
        return Res_Ok;
    }
    CGui_Bitmap* GetImage() const { return lpImage; }

private:
    void Paint();

    CGui_Bitmap* lpImage;
};
