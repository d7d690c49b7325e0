/*
 * Builds a frame from child buttons around a client window and places them from the frame's own
 * size. Create makes the children and ties the title and size buttons to the frame; each
 * Message_Resize then runs Layout with the current measures. What the children send comes back
 * through HandleMessage, which turns a finished drag into Message_DataChanged and a click into
 * Message_BringToTop for the parent.
 */
#include "core_ggui_overlapped.h"

CG_Overlapped::CG_Overlapped()
    : lpTitleButton(nullptr), lpControlButton(nullptr), lpClientWindow(nullptr), lpStatusButton(nullptr),
      lpSizeButton(nullptr), fTitleHeight(24), fStatusHeight(24), fControlButtonWidth(60), fControlButtonBorder(5),
      fStatusButtonWidth(16), fClientBorderX(0), fClientBorderY(0)
{
    dwType = GuiType_Overlapped;
    SetStyle(CGWS_CanChangeZ);
}

CG_Overlapped::~CG_Overlapped() {}

Result CG_Overlapped::Create()
{
    lpTitleButton = AddButton(ID_Title);
    if (lpTitleButton)
        lpTitleButton->SetDragWindow(this);
    lpControlButton = AddButton(ID_Control);
    // The spare button gets no pointer and no place in Layout.
    AddButton(ID_Spare);
    lpClientWindow = AddWindow(ID_Client);
    lpStatusButton = AddButton(ID_Status);
    lpSizeButton = AddButton(ID_Size);
    if (lpSizeButton)
    {
        lpSizeButton->SetSizeWindow(this);
        // This rectangle holds limits, not a place: x and y are the smallest width and height,
        // width and height the largest.
        lpSizeButton->SetRect(TRectangle<float>(320, 200, 800, 600));
    }
    return Res_Ok;
}

Result CG_Overlapped::SetTitleHeight(float f)
{
    fTitleHeight = f;
    return Res_Ok;
}

Result CG_Overlapped::SetStatusHeight(float f)
{
    fStatusHeight = f;
    return Res_Ok;
}

Result CG_Overlapped::SetControlButtonWidth(float f)
{
    fControlButtonWidth = f;
    return Res_Ok;
}

Result CG_Overlapped::SetControlButtonBorder(float f)
{
    fControlButtonBorder = f;
    return Res_Ok;
}

Result CG_Overlapped::SetStatusButtonWidth(float f)
{
    fStatusButtonWidth = f;
    return Res_Ok;
}

Result CG_Overlapped::SetClientBorderX(float f)
{
    fClientBorderX = f;
    return Res_Ok;
}

Result CG_Overlapped::SetClientBorderY(float f)
{
    fClientBorderY = f;
    return Res_Ok;
}

// Leaves a one-pixel edge around the frame and makes neighbours meet exactly. For 640 x 480 with
// the default measures the title spans x 1 to 574, where the control button starts; the client
// spans y 25 to 455, where the status row starts; and the status button ends at x 623, where the
// size button starts.
Result CG_Overlapped::Layout(float fW, float fH)
{
    float fT = fTitleHeight, fS = fStatusHeight, fC = fControlButtonWidth, fB = fControlButtonBorder;
    float fSW = fStatusButtonWidth, fBX = fClientBorderX, fBY = fClientBorderY;
    if (lpControlButton)
        lpControlButton->SetPosition(fW - fC - 1 - fB, 1, fC, fT);
    if (lpTitleButton)
        lpTitleButton->SetPosition(1, 1, fW - fC - 2 - fB, fT);
    if (lpClientWindow)
        lpClientWindow->SetPosition(fBX + 1, fBY + fT + 1, fW - 2 - 2 * fBX, fH - (fT + 1) - fS - 1 - 2 * fBY);
    if (lpStatusButton)
        lpStatusButton->SetPosition(1, fH - fS - 1, fW - fSW - 2, fS);
    if (lpSizeButton)
        lpSizeButton->SetPosition(fW - fSW - 1, fH - fS - 1, fSW, fS);
    return Res_Ok;
}

GuiResult CG_Overlapped::HandleMessage(CG_Window* lpSender, unsigned long dwMessage, unsigned long dwParam,
                                       void* lpData)
{
    // Ids are only compared for direct children, because a window deeper down or the frame itself
    // may carry the same number.
    int bFromChild = lpSender && lpSender != this && lpSender->GetParent() == this;
    switch (dwMessage)
    {
    case Message_Resize:
    {
        TRectangle<float> kRect = lpData ? *static_cast<TRectangle<float>*>(lpData) : GetRectangle();
        Layout(kRect.width, kRect.height);
        return Processed;
    }
    case Message_DragEnded:
        // The parent is told first, and the base class still handles the message afterwards.
        if (bFromChild &&
            (lpSender->GetID() == ID_Title || lpSender->GetID() == ID_Spare || lpSender->GetID() == ID_Size))
            SendMessageToParent(Message_DataChanged, 0, nullptr);
        return CG_Window::HandleMessage(lpSender, dwMessage, dwParam, lpData);
    case Message_Clicked:
        if (!bFromChild)
            return CG_Window::HandleMessage(lpSender, dwMessage, dwParam, lpData);
        SendMessageToParent(Message_BringToTop, 0, nullptr);
        return Processed;
    default:
        return CG_Window::HandleMessage(lpSender, dwMessage, dwParam, lpData);
    }
}
