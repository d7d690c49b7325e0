// CG_Slider: a horizontal slider with one draggable thumb (button id 0, it
// drags itself). With HB the horizontal border, VB the vertical border, BW
// the thumb width and W the slider width, the track is W - 2 HB - BW: the
// thumb stands at HB + floor(track x current / items) and a drag to thumb x
// gives floor((x - HB) x items / track), clamped to 0 .. items (the far right
// gives the item count). With 0 items or no track the thumb stays at the
// left and drags give 0. SetCurrent stores any value.
#pragma once

#include "core_ggui_button.h"

class CORE_API CG_Slider : public CG_Window
{
public:
    CG_Slider();
    ~CG_Slider() override;

    // Adds the thumb.
    Result Create() override;

    // Setters store and lay the slider out again (Resize).
    Result SetNumItems(unsigned long dwNum);
    unsigned long GetNumItems() const { return dwNumItems; }
    Result SetCurrent(unsigned long dwNew);
    unsigned long GetCurrent() const { return dwCurrent; }
    // Sizes store unchecked.
    Result SetButtonSize(float fSize);
    float GetButtonSize() const { return fButtonSize; }
    Result SetHorizontalBorder(float fBorder);
    float GetHorizontalBorder() const { return fHorizontalBorder; }
    Result SetVerticalBorder(float fBorder);
    float GetVerticalBorder() const { return fVerticalBorder; }

    CG_Button* GetScrollButton();
    // The thumb's x position.
    float GetButtonX();

protected:
    GuiResult HandleMessage(CG_Window* lpSender, unsigned long dwMessage, unsigned long dwParam,
                            void* lpData) override;

private:
    Result Layout(float fW, float fH);
    Result TakeThumbPosition();

    unsigned long dwNumItems;
    unsigned long dwCurrent;
    float fButtonSize;
    float fHorizontalBorder;
    float fVerticalBorder;
};
