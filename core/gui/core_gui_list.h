// Line list and grouped list container.
//
// CGui_List: text lines of one height, one selectable line (0xFFFFFFFF for
// none); a press selects the line under the cursor and reports the previous
// selection to the parent.
//
// CGui_ListContainer: a scrolling property sheet of collapsible groups; each
// group has a 20-pixel header and, when open, the top border, every item's
// height plus the vertical spacing, and the bottom border. Items are other
// toolkit windows (not owned) that the container places, shows and hides.
#pragma once

#include "core_gui_window.h"
#include "core_system_string.h"

class CORE_API CGui_List : public CGui_Window
{
public:
    CGui_List();
    ~CGui_List() override;
    CGui_List(const CGui_List&) = delete;
    CGui_List& operator=(const CGui_List&) = delete;

    Result Create(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    Result Destroy() { return Res_Ok; }
    int HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam) override;

    // Res_Error when the list cannot grow.
    Result AddLine(const wchar_t* lpText);
    CSys_String* GetLine(unsigned long dwIndex) { return kLines.Get(dwIndex); }
    // Res_Error out of range; the selection index stays as it is.
    Result RemoveLine(unsigned long dwIndex) { return kLines.Delete(dwIndex); }
    Result Clear(unsigned long) { return kLines.DeleteAll(); }
    unsigned long GetNumLines() const { return kLines.GetNumItems(); }
    // The setters do not redraw.
    unsigned long GetSelectedLine() const { return dwSelected; }
    Result SetSelectedLine(unsigned long dwLine) { dwSelected = dwLine; return Res_Ok; }
    unsigned long GetLineHeight() const { return dwLineHeight; }
    Result SetLineHeight(unsigned long dwHeight) { dwLineHeight = dwHeight; return Res_Ok; }

private:
    void Paint();

    TPArray<CSys_String, 128> kLines;
    unsigned long dwSelected;
    unsigned long dwLineHeight;
};

class CORE_API CGui_ListContainer : public CGui_Window
{
public:
    enum : unsigned long { ScrollbarID = 25000, HeaderHeight = 20 };

    struct SItemInGroup
    {
        SItemInGroup() : iHeight(0), lpWindow(nullptr), iLeftIndent(0), iRightIndent(0) {}
        int iHeight;
        CSys_String kLabel;
        CGui_Window* lpWindow;
        int iLeftIndent;
        int iRightIndent;
    };

    struct SGroup
    {
        SGroup() : bOpen(1), dwIcon(0xFFFFFFFF) {}
        SGroup(const SGroup&) = delete;
        SGroup& operator=(const SGroup&) = delete;
        TPArray<SItemInGroup, 128> kItems;
        int bOpen;
        unsigned long dwIcon;
        CSys_String kTitle;
    };

    CGui_ListContainer();
    ~CGui_ListContainer() override;
    CGui_ListContainer(const CGui_ListContainer&) = delete;
    CGui_ListContainer& operator=(const CGui_ListContainer&) = delete;

    Result Create(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    Result Destroy() { return Res_Ok; }
    int HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam) override;

    // Neither lays the container out: call Resize when done.
    Result AddGroup(int bOpen, unsigned long dwIcon, const wchar_t* lpTitle);
    // Res_Error without a group.
    Result AddItemToLastGroup(int iItemHeight, CGui_Window* lpWindow, const wchar_t* lpLabel, int iLeftIndent,
                              int iRightIndent);
    unsigned long GetNumGroups() const { return kGroups.GetNumItems(); }
    SGroup* GetGroup(unsigned long dwIndex) { return kGroups.Get(dwIndex); }
    // The height of all headers and open groups, in pixels.
    unsigned long GetContentHeight();

    int GetVerticalSpacing() const { return iVerticalSpacing; }
    Result SetVerticalSpacing(int iValue) { iVerticalSpacing = iValue; return Res_Ok; }
    int GetHorizontalLeftInset() const { return iLeftInset; }
    Result SetHorizontalLeftInset(int iValue) { iLeftInset = iValue; return Res_Ok; }
    int GetHorizontalRightInset() const { return iRightInset; }
    Result SetHorizontalRightInset(int iValue) { iRightInset = iValue; return Res_Ok; }
    int GetTopBorder() const { return iTopBorder; }
    Result SetTopBorder(int iValue) { iTopBorder = iValue; return Res_Ok; }
    int GetBottomBorder() const { return iBottomBorder; }
    Result SetBottomBorder(int iValue) { iBottomBorder = iValue; return Res_Ok; }

private:
    void Layout(bool bRestorePosition);
    void Paint();
    void OnLeftDown(int x, int y);

    TPArray<SGroup, 128> kGroups;
    int iVerticalSpacing;
    int iLeftInset;
    int iRightInset;
    int iTopBorder;
    int iBottomBorder;
};
