// CG_List: a list of text lines with one selectable line and a scroll bar
// (a CG_Scrollbar with id 0). The list scrolls by pixels: its bar counts
// floor(line height) x lines items with a page of floor(height - client top
// - client bottom border) and steps by floor(line height) once SetLineHeight
// has been called on the created list (1 pixel before). The list draws
// nothing: the game draws the lines in its Message_Render handler from
// GetTopItemIndex (the scroll offset in pixels), GetLineHeight, GetLine and
// GetSelectedLine.
//
// Each line holds its text and one 8-byte value slot written by all three
// value setters. An index past the lines gives null, -1.0 or 0xFFFFFFFF,
// Res_Error for writes, and changes nothing. A line height of 0 (or below)
// makes clicks select nothing.
#pragma once

#include "core_ggui_scrollbar.h"

class CORE_API CG_List : public CG_Window
{
public:
    struct SListData
    {
        SListData() { kValue.qwRaw = 0; }

        CSys_String kText;
        union
        {
            void* lpVoid;
            float fFloat;
            unsigned long dwDword;
            unsigned long long qwRaw;
        } kValue;
    };

    CG_List();
    ~CG_List() override;

    // Adds the scroll bar.
    Result Create() override;

    // The new line's text for the caller to write; null when it cannot be made.
    CSys_String* AddLine();
    Result WriteToLine(unsigned long dwIndex, const wchar_t* lpText);
    const wchar_t* GetLine(unsigned long dwIndex);
    unsigned long GetNumLines() const { return kLines.GetNumItems(); }
    // Deletes all lines (the selection is kept); with bResetScroll 1 the bar
    // is emptied and scrolled to the top.
    Result ClearList(int bResetScroll);

    Result SetLineVoidData(unsigned long dwIndex, void* lpData);
    Result SetLineFloatData(unsigned long dwIndex, float fData);
    Result SetLineDwordData(unsigned long dwIndex, unsigned long dwData);
    void* GetLineVoidData(unsigned long dwIndex);
    float GetLineFloatData(unsigned long dwIndex);
    unsigned long GetLineDwordData(unsigned long dwIndex);

    // Sends nothing; Res_Error (selection unchanged) past the lines.
    Result SetSelectedLine(unsigned long dwIndex);
    unsigned long GetSelectedLine() const { return dwSelectedLine; }
    Result ClearSelection();

    Result SetLineHeight(float fHeight);
    float GetLineHeight() const { return fLineHeight; }
    Result SetScrollWidth(float f);
    float GetScrollWidth() const { return fScrollWidth; }
    Result SetScrollRightBorder(float f);
    float GetScrollRightBorder() const { return fScrollRightBorder; }
    Result SetScrollTopBorder(float f);
    float GetScrollTopBorder() const { return fScrollTopBorder; }
    Result SetScrollBottomBorder(float f);
    float GetScrollBottomBorder() const { return fScrollBottomBorder; }

    // The scroll offset in pixels (0 without a bar).
    unsigned long GetTopItemIndex();
    Result ScrollToTop();
    Result ScrollToBottom();
    Result ValidateScrollbar();
    CG_Scrollbar* GetScrollbarControl();

protected:
    GuiResult HandleMessage(CG_Window* lpSender, unsigned long dwMessage, unsigned long dwParam,
                            void* lpData) override;

private:
    SListData* GetData(unsigned long dwIndex) { return kLines.Get(dwIndex); }
    unsigned long GetContentHeight() const;
    unsigned long GetPage() const;
    Result UpdateBar();
    Result Select(const SMouseInput* lpMouse);
    Result Notify(unsigned long dwMessage, unsigned long dwParam, void* lpData);

    TPArray<SListData, 128> kLines;
    unsigned long dwSelectedLine;
    float fLineHeight;
    float fScrollWidth;
    float fScrollRightBorder;
    float fScrollTopBorder;
    float fScrollBottomBorder;
};
