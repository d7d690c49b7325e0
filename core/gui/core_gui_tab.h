// Tab control and tab line.
//
// CGui_Tab holds a CGui_TabLine as child 9999 and its pages as children
// whose ids are their tab indexes 0, 1, 2, ...; only the current page is
// shown, below the 27-pixel line (above it when vertical). The tab line can
// also stand alone as a bar of headers that reports clicks. Tabs are drawn
// from the first visible one (the scroll position) left to right from x = 1,
// clipped at width - 40, where the two scroll arrows sit; a tab whose right
// edge passes that limit is neither drawn nor clickable.
#pragma once

#include "core_gui_window.h"
#include "core_system_string.h"

class CORE_API CGui_TabLine : public CGui_Window
{
public:
    struct STabData
    {
        CSys_String kText;
        unsigned long dwIcon;
        int iWidth;
    };

    CGui_TabLine();
    ~CGui_TabLine() override;
    CGui_TabLine(const CGui_TabLine&) = delete;
    CGui_TabLine& operator=(const CGui_TabLine&) = delete;

    // A window without child identifier; logs the system error on failure.
    Result Create(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    Result Destroy() { return Res_Ok; }
    int HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam) override;

    // Appends a tab; width -1 is the text's width in theme font 6 plus 39.
    Result AddTab(const wchar_t* lpText, int iIcon, int iTabWidth);
    unsigned long GetNumTabs() const { return kTabs.GetNumItems(); }
    STabData* GetTabData(unsigned long dwIndex) { return kTabs.Get(dwIndex); }
    unsigned long GetCurrentTab() const { return dwCurrent; }
    Result SetCurrentTab(unsigned long dwIndex) { dwCurrent = dwIndex; return Res_Ok; }
    unsigned long GetFirstVisibleTab() const { return dwFirstVisible; }
    Result SetVertical(int bNewVertical) { bVertical = bNewVertical; return Res_Ok; }
    int GetVertical() const { return bVertical; }

protected:
    void _RenderTab(unsigned long dwIndex, int iLeft);

private:
    void Paint();
    void OnLeftDown(int x, int y);

    TArray<STabData> kTabs;
    unsigned long dwFirstVisible;
    unsigned long dwCurrent;
    int bVertical;
    CGui_Brush kCurrentBrush;
};

class CORE_API CGui_Tab : public CGui_Window
{
public:
    enum : unsigned long { TabLineID = 9999 };
    static const int LineHeight = 27;

    CGui_Tab();
    ~CGui_Tab() override;
    CGui_Tab(const CGui_Tab&) = delete;
    CGui_Tab& operator=(const CGui_Tab&) = delete;

    Result Create(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    Result Destroy() { return Res_Ok; }
    int HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam) override;

    // A header of automatic width and a page (id = its tab index); null
    // without a tab line or when the page cannot be created.
    CGui_Window* AddTab(const wchar_t* lpText, unsigned long dwIcon, unsigned long dwPageRender);
    CGui_Window* AddTab(const wchar_t* lpText, unsigned long dwIcon) { return AddTab(lpText, dwIcon, 0x200F901); }
    // Res_Error when the index is not below the number of children (the
    // pages and the tab line); an index past the pages shows no page.
    Result ActivateTab(unsigned long dwIndex);
    // 0xFFFFFFFF without a tab line.
    unsigned long GetCurrentTab() const;
    Result SetVertical(int bNewVertical);
    // The tab line's back colour, or the control's without a tab line.
    Result SetBackColor(CMath_Color kColor);
    CGui_TabLine* GetTabLine() const { return lpTabLine; }

private:
    void Layout();

    CGui_TabLine* lpTabLine;
};
