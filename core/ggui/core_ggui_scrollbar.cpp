/*
 * Turns a scroll position, kept as an item number, into the place of a thumb and back. Setters and
 * arrow steps change dwCurrent, and Layout places the buttons from it; a drag runs the other way,
 * with TakeThumbPosition reading the thumb's y into dwCurrent. HandleMessage joins the two: it
 * updates the number, sends Message_DataChanged to the parent and then lays the bar out again. The
 * buttons exist once Create has run, and Layout skips those that are missing.
 */
#include "core_ggui_scrollbar.h"

CG_Scrollbar::CG_Scrollbar() : dwNumItems(0), dwPageSize(0), dwCurrent(0), dwStep(1), fButtonSize(16)
{
    dwType = GuiType_Scrollbar;
}

CG_Scrollbar::~CG_Scrollbar() {}

Result CG_Scrollbar::Create()
{
    // The order of the three calls matters: GetScrollButton finds the thumb by index 1, while the
    // click handler tells the arrows apart by ids 0 and 2.
    AddButton(0);
    CG_Button* lpThumb = AddButton(1);
    if (lpThumb)
        lpThumb->SetDragWindow(lpThumb);
    AddButton(2);
    return Res_Ok;
}

Result CG_Scrollbar::SetNumItems(unsigned long dwNum)
{
    dwNumItems = dwNum;
    return Resize();
}

Result CG_Scrollbar::SetPageSize(unsigned long dwSize)
{
    dwPageSize = dwSize;
    return Resize();
}

Result CG_Scrollbar::SetCurrent(unsigned long dwNew)
{
    dwCurrent = dwNew;
    return Resize();
}

Result CG_Scrollbar::SetStep(unsigned long dwNew)
{
    dwStep = dwNew;
    return Res_Ok;
}

Result CG_Scrollbar::SetButtonSize(float fSize)
{
    fButtonSize = fSize;
    return Res_Ok;
}

Result CG_Scrollbar::LayoutNow()
{
    TRectangle<float> kRect = GetRectangle();
    HandleMessage(this, Message_Resize, 0, &kRect);
    return Res_Ok;
}

Result CG_Scrollbar::ScrollUp()
{
    // The comparison comes first because the subtraction is unsigned: current 3 with step 5 gives
    // 0 instead of wrapping to a huge number.
    dwCurrent = dwCurrent <= dwStep ? 0 : dwCurrent - dwStep;
    return LayoutNow();
}

Result CG_Scrollbar::ScrollDown()
{
    // Summed in 64 bits: a large step or current must not wrap around.
    unsigned long long qwEnd = static_cast<unsigned long long>(dwPageSize) + dwCurrent + dwStep;
    // With 100 items, a page of 30 and step 5, current 60 moves to 65 (95 < 100), while 68 would
    // reach 103 and is set to the last full page, 70. With fewer items than a page, current stays
    // as it is.
    if (qwEnd < dwNumItems)
        dwCurrent += dwStep;
    else if (dwNumItems >= dwPageSize)
        dwCurrent = dwNumItems - dwPageSize;
    return LayoutNow();
}

CG_Button* CG_Scrollbar::GetScrollButton()
{
    CG_Window* lpThumb = GetControlFromIndex(1);
    return lpThumb && lpThumb->GetType() == GuiType_Button ? static_cast<CG_Button*>(lpThumb) : nullptr;
}

float CG_Scrollbar::GetScrollY()
{
    CG_Button* lpThumb = GetScrollButton();
    return lpThumb ? lpThumb->GetY() : 0;
}

float CG_Scrollbar::GetScrollHeight()
{
    CG_Button* lpThumb = GetScrollButton();
    return lpThumb ? lpThumb->GetHeight() : 0;
}

float CG_Scrollbar::GetThumbLength(float fTrack) const
{
    if (dwNumItems == 0 || dwNumItems <= dwPageSize)
        return fTrack;
    return static_cast<float>(static_cast<double>(dwPageSize) * fTrack / dwNumItems);
}

// The thumb's position as an item, clamped to 0 .. items - page.
Result CG_Scrollbar::TakeThumbPosition()
{
    CG_Button* lpThumb = GetScrollButton();
    float fTrack = GetHeight() - 2 * fButtonSize;
    float fFree = fTrack - GetThumbLength(fTrack);
    if (!lpThumb || dwNumItems <= dwPageSize || !(fTrack > 0) || !(fFree > 0))
    {
        dwCurrent = 0;
        return Res_Ok;
    }
    unsigned long dwRange = dwNumItems - dwPageSize;
    // Inverse of Layout. With 200 items, page 50, button size 20 and height 440, the track is 400,
    // the thumb 100 and the free part 300; a thumb at y 120 gives 100 x 150 / 300 = 50, which
    // Layout places at 120 again.
    double dValue = (static_cast<double>(lpThumb->GetY()) - fButtonSize) * dwRange / fFree;
    dwCurrent = Min(GGui_FloorToCount(dValue), dwRange);
    return Res_Ok;
}

Result CG_Scrollbar::Layout(float fW, float fH)
{
    float fB = fButtonSize;
    float fTrack = fH - 2 * fB;
    float fLength = GetThumbLength(fTrack);
    float fOffset = 0;
    if (!(fTrack > 0))
        fLength = 0;
    else if (dwNumItems > dwPageSize)
        fOffset = static_cast<float>(static_cast<double>(fTrack - fLength) * dwCurrent / (dwNumItems - dwPageSize));
    CG_Window* lpUp = GetControl(0);
    CG_Button* lpThumb = GetScrollButton();
    CG_Window* lpDown = GetControl(2);
    if (lpUp)
        lpUp->SetPosition(0, 0, fW, fB);
    if (lpThumb)
    {
        lpThumb->SetPosition(0, fB + fOffset, fW, fLength);
        // The same track that TakeThumbPosition computes with; the two have to change together.
        lpThumb->SetRect(TRectangle<float>(0, fB, fW, fH - 2 * fB));
    }
    if (lpDown)
        lpDown->SetPosition(0, fH - fB, fW, fB);
    return Res_Ok;
}

GuiResult CG_Scrollbar::HandleMessage(CG_Window* lpSender, unsigned long dwMessage, unsigned long dwParam,
                                      void* lpData)
{
    int bFromChild = lpSender && lpSender != this && lpSender->GetParent() == this;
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
        if (!bFromChild || lpSender != GetScrollButton())
            return CG_Window::HandleMessage(lpSender, dwMessage, dwParam, lpData);
        // The thumb must be read before Resize, which places it anew from dwCurrent and would wipe
        // out the drag. The parent is told in between, so a value it sets in response is the one
        // laid out.
        TakeThumbPosition();
        SendMessageToParent(Message_DataChanged, 0, nullptr);
        Resize();
        CG_Window::HandleMessage(lpSender, dwMessage, dwParam, lpData);
        return Processed;
    case Message_Clicked:
        if (!bFromChild)
            return CG_Window::HandleMessage(lpSender, dwMessage, dwParam, lpData);
        // A click on the thumb, id 1, changes nothing here, yet the parent is still sent
        // Message_DataChanged.
        if (lpSender->GetID() == 0)
            ScrollUp();
        else if (lpSender->GetID() == 2)
            ScrollDown();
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
