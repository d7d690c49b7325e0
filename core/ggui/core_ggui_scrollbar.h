// CG_Scrollbar: a vertical scroll bar of an up button (id 0), a draggable
// thumb (id 1, it drags itself inside the track) and a down button (id 2).
// It keeps `current`, the first visible item, within 0 .. items - page for
// arrows and drags; SetCurrent stores any value, and the next arrow click or
// drag brings it back into range.
//
// Layout, with B the button size, H the bar's height and track T = H - 2B:
// thumb length L = page x T / items (T when items <= page or items is 0),
// thumb offset (T - L) x current / (items - page). A bar too short for its
// arrows (T <= 0) shows an empty thumb at the top and its drags give 0.
#pragma once

#include "core_ggui_button.h"

class CORE_API CG_Scrollbar : public CG_Window
{
public:
    CG_Scrollbar();
    ~CG_Scrollbar() override;

    // Adds the three buttons.
    Result Create() override;

    // Setters store without clamping and lay the bar out again (Resize).
    Result SetNumItems(unsigned long dwNum);
    unsigned long GetNumItems() const { return dwNumItems; }
    Result SetPageSize(unsigned long dwSize);
    unsigned long GetPageSize() const { return dwPageSize; }
    Result SetCurrent(unsigned long dwNew);
    unsigned long GetCurrent() const { return dwCurrent; }
    Result SetStep(unsigned long dwNew);
    unsigned long GetStep() const { return dwStep; }
    Result SetButtonSize(float fSize);
    float GetButtonSize() const { return fButtonSize; }

    // One step up (not below 0) or down (not past items - page); the bar is
    // laid out again, nothing is sent.
    Result ScrollUp();
    Result ScrollDown();

    CG_Button* GetScrollButton();
    float GetScrollY();
    float GetScrollHeight();

protected:
    GuiResult HandleMessage(CG_Window* lpSender, unsigned long dwMessage, unsigned long dwParam,
                            void* lpData) override;

private:
    Result Layout(float fW, float fH);
    Result LayoutNow();
    Result TakeThumbPosition();
    float GetThumbLength(float fTrack) const;

    unsigned long dwNumItems;
    unsigned long dwPageSize;
    unsigned long dwCurrent;
    unsigned long dwStep;
    float fButtonSize;
};
