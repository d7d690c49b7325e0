/*
 * Maps a value from 0 up to and including dwNumItems to the x of one draggable thumb, and back.
 * Layout places the thumb from dwCurrent; on a drag TakeThumbPosition reads dwCurrent from the
 * thumb, after which HandleMessage tells the parent and lays out again. Create must have added the
 * thumb first: without one Layout does nothing and a drag message gives 0.
 */
#include "core_ggui_slider.h"

#include <cmath>

CG_Slider::CG_Slider() : dwNumItems(100), dwCurrent(0), fButtonSize(24), fHorizontalBorder(0), fVerticalBorder(0)
{
    dwType = GuiType_Slider;
}

CG_Slider::~CG_Slider() {}

Result CG_Slider::Create()
{
    CG_Button* lpThumb = AddButton(0);
    if (lpThumb)
        lpThumb->SetDragWindow(lpThumb);
    return Res_Ok;
}

Result CG_Slider::SetNumItems(unsigned long dwNum)
{
    dwNumItems = dwNum;
    return Resize();
}

Result CG_Slider::SetCurrent(unsigned long dwNew)
{
    dwCurrent = dwNew;
    return Resize();
}

Result CG_Slider::SetButtonSize(float fSize)
{
    fButtonSize = fSize;
    return Res_Ok;
}

// Stores the border without a new layout, as SetVerticalBorder and SetButtonSize do, so it shows
// at the next Resize.
Result CG_Slider::SetHorizontalBorder(float fBorder)
{
    fHorizontalBorder = fBorder;
    return Res_Ok;
}

Result CG_Slider::SetVerticalBorder(float fBorder)
{
    fVerticalBorder = fBorder;
    return Res_Ok;
}

CG_Button* CG_Slider::GetScrollButton()
{
    CG_Window* lpThumb = GetControl(0);
    return lpThumb && lpThumb->GetType() == GuiType_Button ? static_cast<CG_Button*>(lpThumb) : nullptr;
}

float CG_Slider::GetButtonX()
{
    CG_Button* lpThumb = GetScrollButton();
    return lpThumb ? lpThumb->GetX() : 0;
}

Result CG_Slider::TakeThumbPosition()
{
    CG_Button* lpThumb = GetScrollButton();
    float fTrack = GetWidth() - 2 * fHorizontalBorder - fButtonSize;
    if (!lpThumb || !dwNumItems || !(fTrack > 0))
    {
        dwCurrent = 0;
        return Res_Ok;
    }
    // The track is what the thumb's left edge can travel. With width 224, no border and button
    // size 24 it is 200, so x 50 among 100 items gives 25. The cap below is dwNumItems itself, as
    // there is no page to subtract.
    double dValue = (static_cast<double>(lpThumb->GetX()) - fHorizontalBorder) * dwNumItems / fTrack;
    dwCurrent = Min(GGui_FloorToCount(dValue), dwNumItems);
    return Res_Ok;
}

Result CG_Slider::Layout(float fW, float fH)
{
    CG_Button* lpThumb = GetScrollButton();
    if (!lpThumb)
        return Res_Ok;
    float fThumbHeight = fH - 2 * fVerticalBorder;
    // While the thumb is the focus mouse window its x is left alone, so that a layout during a
    // drag does not pull it to the pixel computed from dwCurrent.
    if (lpThumb->IsFocusMouseWindow())
        lpThumb->SetSize(fButtonSize, fThumbHeight);
    else
    {
        float fTrack = fW - 2 * fHorizontalBorder - fButtonSize;
        float fOffset = 0;
        if (dwNumItems && fTrack > 0)
            fOffset = static_cast<float>(std::floor(static_cast<double>(fTrack) * dwCurrent / dwNumItems));
        lpThumb->SetPosition(fOffset + fHorizontalBorder, fVerticalBorder, fButtonSize, fThumbHeight);
    }
    lpThumb->SetRect(TRectangle<float>(fHorizontalBorder, fVerticalBorder, fW - 2 * fHorizontalBorder, fThumbHeight));
    return Res_Ok;
}

GuiResult CG_Slider::HandleMessage(CG_Window* lpSender, unsigned long dwMessage, unsigned long dwParam, void* lpData)
{
    switch (dwMessage)
    {
    case Message_LButtonDown:
    case Message_RButtonDown:
    case Message_RButtonUp:
    case Message_MButtonDown:
    case Message_MButtonUp:
        return Processed;
    case Message_LButtonUp:
        SendMessageToParent(Message_Clicked, 0, nullptr);
        return Processed;
    case Message_Dragged:
    case Message_DragEnded:
        TakeThumbPosition();
        SendMessageToParent(Message_DataChanged, 0, nullptr);
        Resize();
        CG_Window::HandleMessage(lpSender, dwMessage, dwParam, lpData);
        return Processed;
    case Message_Clicked:
        // The null test is needed because GetScrollButton can return null as well, and a missing
        // sender would then pass for the thumb.
        if (!lpSender || lpSender != GetScrollButton())
            return CG_Window::HandleMessage(lpSender, dwMessage, dwParam, lpData);
        SendMessageToParent(Message_DataChanged, 0, nullptr);
        Resize();
        CG_Window::HandleMessage(lpSender, dwMessage, dwParam, lpData);
        return Unprocessed;
    case Message_Resize:
    {
        TRectangle<float> kRect = lpData ? *static_cast<TRectangle<float>*>(lpData) : GetRectangle();
        Layout(kRect.width, kRect.height);
        return Processed;
    }
    default:
        return CG_Window::HandleMessage(lpSender, dwMessage, dwParam, lpData);
    }
}
