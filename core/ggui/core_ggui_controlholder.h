// CG_ControlHolder: a scrolling stack of collapsible panels, as the settings
// screens use it. The tree below a holder:
//
//   id 0            the vertical scroll bar on its right edge (counts pixels)
//   ids 1, 2, ...   panels: plain windows whose message callback is the panel
//                   handler; a panel's id is the holder's child count when it
//                   was made
//     id 0          the panel's title check box (pressed = open)
//     ids 1, 2, ... rows: plain windows whose message callback is the row
//                   handler
//       index 0     the label button (id 0xFFFFFFFF, caption = label)
//       index 1     the control, with the caller's id
//
// A new panel is closed (title height + 6 high) and its rows are hidden;
// pressing its title opens it to (rows x row height + title height + 6) and
// moves the panels below it. Clicks and changes of a row's controls reach
// the holder's parent as Message_Notify {control, message, 0, null}.
//
// Layout, on Message_Resize (the scroll position goes back to the top) and on
// Message_DataChanged from a child or a wheel step (the position is kept, but
// pulled back so that the last page stays filled): the scroll bar counts the
// panels' summed height in pixels with a page of the holder's height, and the
// panels stand one below the other from y = -scroll position.
//
// Setters store the value only; the next layout uses it. Out pointers may be
// null.
#pragma once

#include "core_ggui_window.h"

class CG_Progress;

class CORE_API CG_ControlHolder : public CG_Window
{
public:
    enum : unsigned long { LabelID = 0xFFFFFFFF };

    CG_ControlHolder();
    ~CG_ControlHolder() override;

    // Adds the scroll bar with id 0.
    Result Create() override;

    // A closed panel 400 wide with its title check box. When the panel cannot
    // be made the out pointers are left as they are; Res_Ok all the same.
    Result CreatePanel(const wchar_t* lpTitle, const SG_RenderData& kTitleData, const SG_RenderData& kPanelData,
                       CG_Window** lpOutPanel, CG_Window** lpOutTitle);
    Result CreatePanel(const wchar_t* lpTitle, const SG_RenderData& kTitleData, const SG_RenderData& kPanelData,
                       CG_Window** lpOutPanel);
    // An empty hidden row, then a layout of the holder. Res_Error (out null)
    // for a null panel or a row that cannot be made.
    Result AddWindowToPanel(CG_Window* lpPanel, CG_Window** lpOutRow);
    // Rows with a control; the control gets the id and the copy receiver, the
    // label none. Res_Error when no row could be made.
    Result AddPanelButton(CG_Window* lpPanel, const wchar_t* lpCaption, CG_Button** lpOutButton, unsigned long dwID,
                          CG_Window* lpCopyReceiver);
    Result AddPanelButton(CG_Window* lpPanel, const wchar_t* lpLabel, const wchar_t* lpCaption,
                          CG_Button** lpOutLabel, CG_Button** lpOutButton, unsigned long dwID,
                          CG_Window* lpCopyReceiver);
    Result AddPanelSlider(CG_Window* lpPanel, const wchar_t* lpLabel, CG_Button** lpOutLabel, CG_Slider** lpOutSlider,
                          unsigned long dwID, CG_Window* lpCopyReceiver);
    Result AddPanelCheckBox(CG_Window* lpPanel, const wchar_t* lpLabel, CG_Button** lpOutLabel,
                            CG_CheckBox** lpOutCheckBox, unsigned long dwID, CG_Window* lpCopyReceiver);
    Result AddPanelProgress(CG_Window* lpPanel, const wchar_t* lpLabel, CG_Button** lpOutLabel,
                            CG_Progress** lpOutProgress, unsigned long dwID, CG_Window* lpCopyReceiver);

    // The control (row index 1) with the id, in open and closed panels alike;
    // the Static form gives the label of that control's row. Null when none.
    CG_Window* GetPanelControl(unsigned long dwID);
    CG_Window* GetPanelControlStatic(unsigned long dwID);

    float GetScrollBorderY() const { return fScrollBorderY; }
    Result SetScrollBorderY(float f);
    float GetScrollWidth() const { return fScrollWidth; }
    Result SetScrollWidth(float f);
    float GetPanelTitleHeight() const { return fPanelTitleHeight; }
    Result SetPanelTitleHeight(float f);
    float GetPanelButtonHeight() const { return fPanelButtonHeight; }
    Result SetPanelButtonHeight(float f);
    float GetPanelButtonLeftOffset() const { return fPanelButtonLeftOffset; }
    Result SetPanelButtonLeftOffset(float f);
    float GetPanelButtonRightOffset() const { return fPanelButtonRightOffset; }
    Result SetPanelButtonRightOffset(float f);

protected:
    GuiResult HandleMessage(CG_Window* lpSender, unsigned long dwMessage, unsigned long dwParam,
                            void* lpData) override;

private:
    static GuiResult PanelHandler(CG_Window* lpPanel, CG_Window* lpControl, unsigned long dwMessage,
                                  unsigned long dwParam, void* lpData);
    static GuiResult RowHandler(CG_Window* lpRow, CG_Window* lpControl, unsigned long dwMessage,
                                unsigned long dwParam, void* lpData);
    static CG_ControlHolder* HolderOf(CG_Window* lpWindow);
    static int IsWheel(unsigned long dwMessage, void* lpData);
    Result Layout(int bResize, float fWidth, float fHeight);
    Result Scroll(int bDown);
    Result LayoutPanel(CG_Window* lpPanel, float fWidth);
    Result OpenOrClosePanel(CG_Window* lpPanel, CG_CheckBox* lpTitle);
    static Result LayoutRow(CG_Window* lpRow, float fWidth, float fHeight);
    CG_Window* AddRow(CG_Window* lpPanel, const wchar_t* lpLabel, CG_Button** lpOutLabel);
    template <class T> Result AddLabelled(CG_Window* lpPanel, const wchar_t* lpLabel, CG_Button** lpOutLabel,
                                          T** lpOutControl, unsigned long dwID, CG_Window* lpCopyReceiver);
    CG_Window* FindRow(unsigned long dwID);

    float fScrollBorderY;
    float fScrollWidth;
    float fPanelTitleHeight;
    float fPanelButtonHeight;
    float fPanelButtonLeftOffset;
    float fPanelButtonRightOffset;
};
