/*
 * Builds and runs a scrolling stack of collapsible panels out of plain windows, whose behaviour
 * comes from two static message callbacks. Child ids carry the structure: the scroll bar must be
 * made first to hold id 0, and panels and rows then take their parent's child count as id, which
 * lets the layout loops run from 1. A title press travels from the check box to the panel handler,
 * which sets the panel's height and tells the holder, and the holder then restacks everything.
 * Wheel messages go from rows and panels straight to the holder, while control events go past it
 * to its parent.
 */
#include "core_ggui_controlholder.h"

#include "core_ggui_button.h"
#include "core_ggui_progress.h"
#include "core_ggui_scrollbar.h"
#include "core_ggui_slider.h"

#include <cmath>

namespace
{
// The unnamed pointer is never read; its type alone picks the overload, so that the template
// AddLabelled can create the right kind of control. A new kind of control needs its own overload
// here.
CG_Button* AddTo(CG_Window* lpRow, unsigned long dwID, CG_Button*) { return lpRow->AddButton(dwID); }
CG_Slider* AddTo(CG_Window* lpRow, unsigned long dwID, CG_Slider*) { return lpRow->AddSlider(dwID); }
CG_CheckBox* AddTo(CG_Window* lpRow, unsigned long dwID, CG_CheckBox*) { return lpRow->AddCheckBox(dwID); }
CG_Progress* AddTo(CG_Window* lpRow, unsigned long dwID, CG_Progress*) { return lpRow->AddProgress(dwID); }

template <class T> void Give(T** lpOut, T* lpValue)
{
    if (lpOut)
        *lpOut = lpValue;
}

float Floor(float f) { return std::floor(f); }

// Reads the data of a resize message as a rectangle. Callers test the pointer for null first and
// fall back to the window's own size.
const TRectangle<float>* RectOf(void* lpData) { return static_cast<const TRectangle<float>*>(lpData); }
} // namespace

CG_ControlHolder::CG_ControlHolder()
    : fScrollBorderY(0), fScrollWidth(32), fPanelTitleHeight(32), fPanelButtonHeight(32), fPanelButtonLeftOffset(200),
      fPanelButtonRightOffset(200)
{
    dwType = GuiType_ControlHolder;
}

CG_ControlHolder::~CG_ControlHolder() {}

Result CG_ControlHolder::Create()
{
    // This has to come before the first CreatePanel call, which uses the child count as the
    // panel's id: with the bar in place the first panel gets 1, where Layout starts.
    AddScrollbar(0);
    return Res_Ok;
}

// [SECTION] Building

Result CG_ControlHolder::CreatePanel(const wchar_t* lpTitle, const SG_RenderData& kTitleData,
                                     const SG_RenderData& kPanelData, CG_Window** lpOutPanel, CG_Window** lpOutTitle)
{
    CG_Window* lpPanel = AddWindow(GetNumChildren());
    if (!lpPanel)
        return Res_Ok;
    lpPanel->SetMessageCallback(PanelHandler);
    // This is the closed height that OpenOrClosePanel also uses, 32 + 6 = 38 with the default
    // title height. The panel stays at (0, 0) until a layout of the holder places it.
    lpPanel->SetPosition(0, 0, 400, fPanelTitleHeight + 6);
    lpPanel->SetRenderData(kPanelData);
    CG_CheckBox* lpTitleBox = lpPanel->AddCheckBox(0);
    if (lpTitleBox)
    {
        lpTitleBox->SetRenderData(kTitleData);
        lpTitleBox->GetName()->Write(L"%s", lpTitle ? lpTitle : L"");
        lpTitleBox->SetPosition(0, 0, 400, fPanelTitleHeight);
    }
    Give(lpOutPanel, lpPanel);
    // The cast is needed because Give deduces T from both arguments, and they must agree.
    Give(lpOutTitle, static_cast<CG_Window*>(lpTitleBox));
    return Res_Ok;
}

Result CG_ControlHolder::CreatePanel(const wchar_t* lpTitle, const SG_RenderData& kTitleData,
                                     const SG_RenderData& kPanelData, CG_Window** lpOutPanel)
{
    return CreatePanel(lpTitle, kTitleData, kPanelData, lpOutPanel, nullptr);
}

Result CG_ControlHolder::AddWindowToPanel(CG_Window* lpPanel, CG_Window** lpOutRow)
{
    // Cleared first, so that a caller sees null on the failure path below.
    Give(lpOutRow, static_cast<CG_Window*>(nullptr));
    // The title check box is child 0, so the first row gets id 1, the second id 2, and so on.
    CG_Window* lpRow = lpPanel ? lpPanel->AddWindow(lpPanel->GetNumChildren()) : nullptr;
    if (!lpRow)
        return Res_Error;
    lpRow->SetMessageCallback(RowHandler);
    // Rows start hidden to match a new panel, which is closed; OpenOrClosePanel shows them.
    lpRow->SendMessage(lpRow, Message_Hide, 0, nullptr);
    Resize();
    Give(lpOutRow, lpRow);
    return Res_Ok;
}

// A row with a label button at index 0, or with nothing when lpLabel is null.
CG_Window* CG_ControlHolder::AddRow(CG_Window* lpPanel, const wchar_t* lpLabel, CG_Button** lpOutLabel)
{
    CG_Window* lpRow = nullptr;
    if (AddWindowToPanel(lpPanel, &lpRow) != Res_Ok)
        return nullptr;
    // An empty label still makes a button, which keeps the control at index 1 where FindRow and
    // LayoutRow expect it. Only a null label leaves the row without one.
    if (lpLabel)
    {
        CG_Button* lpLabelButton = lpRow->AddButton(LabelID);
        if (lpLabelButton)
        {
            lpLabelButton->SetRenderData(SG_RenderData());
            lpLabelButton->GetName()->Write(L"%s", lpLabel);
        }
        Give(lpOutLabel, lpLabelButton);
    }
    return lpRow;
}

// Makes a row, then a control of type T in it. If the row fails, the control's out pointer is left
// untouched; if only the control fails, it receives null and the result is still Res_Ok.
template <class T>
Result CG_ControlHolder::AddLabelled(CG_Window* lpPanel, const wchar_t* lpLabel, CG_Button** lpOutLabel,
                                     T** lpOutControl, unsigned long dwID, CG_Window* lpCopyReceiver)
{
    CG_Window* lpRow = AddRow(lpPanel, lpLabel, lpOutLabel);
    if (!lpRow)
        return Res_Error;
    // The typed null pointer only selects the AddTo overload.
    T* lpControl = AddTo(lpRow, dwID, static_cast<T*>(nullptr));
    if (lpControl)
    {
        lpControl->SetRenderData(SG_RenderData());
        lpControl->SetMessageCopyReceiver(lpCopyReceiver);
    }
    Give(lpOutControl, lpControl);
    // The row was laid out before its controls existed.
    lpRow->Resize();
    return Res_Ok;
}

Result CG_ControlHolder::AddPanelButton(CG_Window* lpPanel, const wchar_t* lpCaption, CG_Button** lpOutButton,
                                        unsigned long dwID, CG_Window* lpCopyReceiver)
{
    // A local pointer receives the button, so the caption can be written even when the caller
    // passes no out pointer. It also means that the caller's pointer is set to null on failure.
    CG_Button* lpButton = nullptr;
    // The null label makes a row whose only child is the button, and LayoutRow gives it the whole
    // width.
    Result eResult = AddLabelled(lpPanel, nullptr, nullptr, &lpButton, dwID, lpCopyReceiver);
    if (lpButton)
        lpButton->GetName()->Write(L"%s", lpCaption ? lpCaption : L"");
    Give(lpOutButton, lpButton);
    return eResult;
}

Result CG_ControlHolder::AddPanelButton(CG_Window* lpPanel, const wchar_t* lpLabel, const wchar_t* lpCaption,
                                        CG_Button** lpOutLabel, CG_Button** lpOutButton, unsigned long dwID,
                                        CG_Window* lpCopyReceiver)
{
    CG_Button* lpButton = nullptr;
    // A null label becomes an empty one here, so the button still lands at index 1, in the right
    // half of the row.
    Result eResult = AddLabelled(lpPanel, lpLabel ? lpLabel : L"", lpOutLabel, &lpButton, dwID, lpCopyReceiver);
    if (lpButton)
        lpButton->GetName()->Write(L"%s", lpCaption ? lpCaption : L"");
    Give(lpOutButton, lpButton);
    return eResult;
}

Result CG_ControlHolder::AddPanelSlider(CG_Window* lpPanel, const wchar_t* lpLabel, CG_Button** lpOutLabel,
                                        CG_Slider** lpOutSlider, unsigned long dwID, CG_Window* lpCopyReceiver)
{
    return AddLabelled(lpPanel, lpLabel ? lpLabel : L"", lpOutLabel, lpOutSlider, dwID, lpCopyReceiver);
}

Result CG_ControlHolder::AddPanelCheckBox(CG_Window* lpPanel, const wchar_t* lpLabel, CG_Button** lpOutLabel,
                                          CG_CheckBox** lpOutCheckBox, unsigned long dwID, CG_Window* lpCopyReceiver)
{
    return AddLabelled(lpPanel, lpLabel ? lpLabel : L"", lpOutLabel, lpOutCheckBox, dwID, lpCopyReceiver);
}

Result CG_ControlHolder::AddPanelProgress(CG_Window* lpPanel, const wchar_t* lpLabel, CG_Button** lpOutLabel,
                                          CG_Progress** lpOutProgress, unsigned long dwID,
                                          CG_Window* lpCopyReceiver)
{
    return AddLabelled(lpPanel, lpLabel ? lpLabel : L"", lpOutLabel, lpOutProgress, dwID, lpCopyReceiver);
}

// [SECTION] Look-ups

// The first row (a panel's child from index 1 on, with two or more children)
// whose control has the id.
CG_Window* CG_ControlHolder::FindRow(unsigned long dwID)
{
    for (unsigned long i = 0; i < GetNumChildren(); ++i)
    {
        CG_Window* lpPanel = GetControlFromIndex(i);
        if (lpPanel->GetNumChildren() < 2)
            continue;
        // Index 0 is skipped because it is the panel's title, not a row.
        for (unsigned long j = 1; j < lpPanel->GetNumChildren(); ++j)
        {
            CG_Window* lpRow = lpPanel->GetControlFromIndex(j);
            // A row with a single child is passed over, so a button added without a label is not
            // found by its id.
            if (lpRow->GetNumChildren() >= 2 && lpRow->GetControlFromIndex(1)->GetID() == dwID)
                return lpRow;
        }
    }
    return nullptr;
}

CG_Window* CG_ControlHolder::GetPanelControl(unsigned long dwID)
{
    CG_Window* lpRow = FindRow(dwID);
    // FindRow returns only rows with at least two children, so indexes 0 and 1 both exist here and
    // in GetPanelControlStatic.
    return lpRow ? lpRow->GetControlFromIndex(1) : nullptr;
}

CG_Window* CG_ControlHolder::GetPanelControlStatic(unsigned long dwID)
{
    CG_Window* lpRow = FindRow(dwID);
    return lpRow ? lpRow->GetControlFromIndex(0) : nullptr;
}

// [SECTION] Layout

Result CG_ControlHolder::Layout(int bResize, float fWidth, float fHeight)
{
    // Works in two passes: the first sums the panel heights to set up the scroll bar, the second
    // places the panels from the bar's position. Panels of 200, 300 and 150 in a holder 400 high
    // give 650 items and a page of 400, so a position of 300 is pulled back to 250 and the panels
    // stand at y = -250, -50 and 250.
    CG_Scrollbar* lpBar = GetScrollbar(0);
    double dContent = 0;
    for (unsigned long dwID = 1; dwID < GetNumChildren(); ++dwID)
        if (CG_Window* lpPanel = GetControl(dwID))
            dContent += lpPanel->GetHeight();
    // The bar is used only if its type matches; otherwise it is dropped, and the panels start at y
    // = 0.
    if (lpBar && lpBar->GetType() == GuiType_Scrollbar)
    {
        if (bResize)
            lpBar->SetPosition(fWidth - fScrollWidth, fScrollBorderY, fScrollWidth, fHeight - 2 * fScrollBorderY);
        lpBar->SetNumItems(GGui_FloorToCount(dContent));
        lpBar->SetPageSize(GGui_FloorToCount(GetHeight()));
        if (bResize)
            lpBar->SetCurrent(0);
        const unsigned long dwItems = lpBar->GetNumItems(), dwPage = lpBar->GetPageSize();
        // The sum is taken in 64 bits because two 32-bit values could wrap. The test below
        // likewise keeps the unsigned subtraction from wrapping when the content is shorter than a
        // page.
        if (static_cast<unsigned long long>(lpBar->GetCurrent()) + dwPage > dwItems)
            lpBar->SetCurrent(dwItems > dwPage ? dwItems - dwPage : 0);
    }
    else
        lpBar = nullptr;
    float y = lpBar ? -static_cast<float>(lpBar->GetCurrent()) : 0.0f;
    for (unsigned long dwID = 1; dwID < GetNumChildren(); ++dwID)
    {
        CG_Window* lpPanel = GetControl(dwID);
        if (!lpPanel)
            continue;
        // A resize gives each panel a new width, leaving the bar's column free. Otherwise the
        // panel only moves, and its own Resize call follows. The height is kept in both cases,
        // since OpenOrClosePanel decides it.
        if (bResize)
            lpPanel->SetPosition(0, y, fWidth - fScrollWidth, lpPanel->GetHeight());
        else
        {
            lpPanel->SetPosition(0, y);
            lpPanel->Resize();
        }
        y += lpPanel->GetHeight();
    }
    return Res_Ok;
}

Result CG_ControlHolder::Scroll(int bDown)
{
    CG_Scrollbar* lpBar = GetScrollbar(0);
    if (lpBar && lpBar->GetType() == GuiType_Scrollbar)
    {
        if (bDown)
            lpBar->ScrollDown();
        else
            lpBar->ScrollUp();
    }
    // The bar only holds the position; this layout moves the panels to it.
    return Layout(0, GetWidth(), GetHeight());
}

int CG_ControlHolder::IsWheel(unsigned long dwMessage, void* lpData)
{
    // A copied message carries the original one in its record, so that one is tested. A copy
    // without data keeps its own number and is therefore no wheel step.
    if (dwMessage == Message_CopyMessage && lpData)
        dwMessage = static_cast<const SG_CommandNotify*>(lpData)->dwMessage;
    return dwMessage == Message_MouseWheelUp || dwMessage == Message_MouseWheelDown;
}

GuiResult CG_ControlHolder::HandleMessage(CG_Window* lpSender, unsigned long dwMessage, unsigned long dwParam,
                                          void* lpData)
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
    case Message_Resize:
    {
        TRectangle<float> kRect = lpData ? *RectOf(lpData) : GetRectangle();
        Layout(1, kRect.width, kRect.height);
        return Processed;
    }
    case Message_DataChanged:
        // Only a direct child, such as a panel that has just opened, leads to a new layout;
        // changes from deeper down go to the base class.
        if (!lpSender || lpSender->GetParent() != this)
            return CG_Window::HandleMessage(lpSender, dwMessage, dwParam, lpData);
        Layout(0, GetWidth(), GetHeight());
        return Processed;
    case Message_MouseWheelUp:
    case Message_MouseWheelDown:
    case Message_CopyMessage:
        if (IsWheel(dwMessage, lpData))
        {
            // IsWheel has already ruled out a copy without data, so the record can be read here.
            // Other copied messages are taken without effect.
            const unsigned long dwWheel =
                dwMessage == Message_CopyMessage ? static_cast<const SG_CommandNotify*>(lpData)->dwMessage : dwMessage;
            Scroll(dwWheel == Message_MouseWheelDown);
        }
        return Processed;
    default:
        return CG_Window::HandleMessage(lpSender, dwMessage, dwParam, lpData);
    }
}

// [SECTION] Panel and row handlers

CG_ControlHolder* CG_ControlHolder::HolderOf(CG_Window* lpWindow)
{
    // Looks exactly one level up. PanelHandler therefore passes the panel itself and RowHandler
    // the row's parent. The type test is what makes the downcast valid.
    CG_Window* lpParent = lpWindow ? lpWindow->GetParent() : nullptr;
    return lpParent && lpParent->GetType() == GuiType_ControlHolder ? static_cast<CG_ControlHolder*>(lpParent)
                                                                    : nullptr;
}

Result CG_ControlHolder::LayoutPanel(CG_Window* lpPanel, float fWidth)
{
    CG_Window* lpTitle = lpPanel->GetControl(0);
    float y = 3;
    if (lpTitle)
    {
        // With the default sizes and a width of 1000, the title stands at x = 203 and is 600 wide,
        // and the rows start at y = 35, then 67, each 994 wide.
        lpTitle->SetPosition(fPanelButtonLeftOffset + 3, 3, fWidth - fPanelButtonLeftOffset - fPanelButtonRightOffset,
                             Floor(fPanelTitleHeight));
        y = Floor(fPanelTitleHeight) + 3;
    }
    // Hidden rows are placed as well, so they are already in position when the panel opens.
    for (unsigned long dwID = 1; dwID < lpPanel->GetNumChildren(); ++dwID)
        if (CG_Window* lpRow = lpPanel->GetControl(dwID))
        {
            lpRow->SetPosition(3, y, fWidth - 6, Floor(fPanelButtonHeight));
            y += Floor(fPanelButtonHeight);
        }
    return Res_Ok;
}

Result CG_ControlHolder::OpenOrClosePanel(CG_Window* lpPanel, CG_CheckBox* lpTitle)
{
    // The test keeps the unsigned count from wrapping for a panel without children.
    const unsigned long dwRows = lpPanel->GetNumChildren() ? lpPanel->GetNumChildren() - 1 : 0;
    // The check box has flipped its state before sending its message, so this is the new state.
    const int bOpen = lpTitle->GetPressed();
    // Two rows at the default sizes give 2 * 32 + 32 + 6 = 102. The rows end at y = 99, so the 6
    // is a margin of 3 above the title and 3 below the last row.
    const float fHeight =
        bOpen ? static_cast<float>(dwRows) * fPanelButtonHeight + fPanelTitleHeight + 6 : fPanelTitleHeight + 6;
    lpPanel->SetSize(lpPanel->GetWidth(), fHeight);
    for (unsigned long dwID = 1; dwID < lpPanel->GetNumChildren(); ++dwID)
        if (CG_Window* lpRow = lpPanel->GetControl(dwID))
            lpPanel->SendMessage(lpRow, bOpen ? Message_Show : Message_Hide, 0, nullptr);
    // Sent last, because the holder's layout adds up the panel heights and needs the one set
    // above. The panel is the sender, which is what the holder's parent test looks for.
    return lpPanel->SendMessageToParent(Message_DataChanged, 0, nullptr);
}

GuiResult CG_ControlHolder::PanelHandler(CG_Window* lpPanel, CG_Window* lpControl, unsigned long dwMessage,
                                         unsigned long, void* lpData)
{
    CG_ControlHolder* lpHolder = HolderOf(lpPanel);
    if (!lpHolder)
        return Unprocessed;
    if (dwMessage == Message_Resize)
    {
        lpHolder->LayoutPanel(lpPanel, lpData ? RectOf(lpData)->width : lpPanel->GetWidth());
        return Processed;
    }
    if (dwMessage == Message_DataChanged)
    {
        CG_Window* lpTitle = lpPanel->GetControl(0);
        // Only the panel's own title may open or close it, and the type test must pass before the
        // cast to a check box below.
        if (!lpControl || lpControl != lpTitle || lpTitle->GetType() != GuiType_CheckBox)
            return Unprocessed;
        lpHolder->OpenOrClosePanel(lpPanel, static_cast<CG_CheckBox*>(lpTitle));
        return Processed;
    }
    if (IsWheel(dwMessage, lpData))
    {
        // The wheel works over a panel as it does over the holder; the data goes along because a
        // copied message keeps its direction there.
        lpHolder->HandleMessage(lpPanel, dwMessage, 0, lpData);
        return Processed;
    }
    return Unprocessed;
}

Result CG_ControlHolder::LayoutRow(CG_Window* lpRow, float fWidth, float fHeight)
{
    CG_Window* lpFirst = lpRow->GetControlFromIndex(0);
    if (!lpFirst)
        return Res_Ok;
    // A lone child takes the whole row instead of the left half.
    if (lpRow->GetNumChildren() == 1)
    {
        lpFirst->SetPosition(5, 0, fWidth - lpFirst->GetClientLeftBorder() - lpFirst->GetClientRightBorder(), fHeight);
        return Res_Ok;
    }
    CG_Window* lpControl = lpRow->GetControlFromIndex(1);
    // The label gets the left half and the control the right, with the control's client borders
    // left free around it. A row 401 wide with borders of 32 on both sides gives a half of 200, a
    // label at 5 that is 195 wide, and a control at 237 that is 132 wide.
    const float fHalf = Floor(fWidth * 0.5f);
    lpFirst->SetPosition(5, 0, fHalf - 5, fHeight);
    const float fLeft = lpControl->GetClientLeftBorder(), fRight = lpControl->GetClientRightBorder();
    const float fTop = lpControl->GetClientTopBorder(), fBottom = lpControl->GetClientBottomBorder();
    lpControl->SetPosition(fHalf + 5 + fLeft, fTop, fWidth - fHalf - 5 - fLeft - fRight, fHeight - fTop - fBottom);
    return Res_Ok;
}

GuiResult CG_ControlHolder::RowHandler(CG_Window* lpRow, CG_Window* lpControl, unsigned long dwMessage,
                                       unsigned long, void* lpData)
{
    CG_ControlHolder* lpHolder = HolderOf(lpRow->GetParent());
    if (!lpHolder)
        return Unprocessed;
    switch (dwMessage)
    {
    case Message_Resize:
    {
        TRectangle<float> kRect = lpData ? *RectOf(lpData) : TRectangle<float>(0, 0, lpRow->GetWidth(),
                                                                                lpRow->GetHeight());
        LayoutRow(lpRow, kRect.width, kRect.height);
        return Processed;
    }
    case Message_Clicked:
    case Message_DataChanged:
    {
        // Only events from the row's direct children are passed on. The label is one of them, so
        // its clicks are reported too, under LabelID.
        if (!lpControl || lpControl->GetParent() != lpRow)
            return Unprocessed;
        // The record names the control but carries no value, so the receiver has to read the new
        // state from the control. It lives on the stack and is valid only during the call.
        SG_CommandNotify kNotify(lpControl, dwMessage, 0, nullptr);
        lpHolder->SendMessageToParent(Message_Notify, 0, &kNotify);
        return Processed;
    }
    default:
        if (!IsWheel(dwMessage, lpData))
            return Unprocessed;
        lpHolder->HandleMessage(lpRow, dwMessage, 0, lpData);
        return Processed;
    }
}

// [SECTION] Settings

Result CG_ControlHolder::SetScrollBorderY(float f)
{
    // Taken off at both the top and the bottom of the bar, and applied only by a layout that
    // follows a resize.
    fScrollBorderY = f;
    return Res_Ok;
}

Result CG_ControlHolder::SetScrollWidth(float f)
{
    // Sets the bar's width and also the strip that panels leave free on the right; both change
    // only on a resize.
    fScrollWidth = f;
    return Res_Ok;
}

Result CG_ControlHolder::SetPanelTitleHeight(float f)
{
    // The title box follows at the panel's next layout, but the panel's own height changes only
    // when it is next opened or closed.
    fPanelTitleHeight = f;
    return Res_Ok;
}

Result CG_ControlHolder::SetPanelButtonHeight(float f)
{
    // As with the title height, an open panel keeps its height until its title is pressed again,
    // although its rows take the new height at the panel's next layout.
    fPanelButtonHeight = f;
    return Res_Ok;
}

Result CG_ControlHolder::SetPanelButtonLeftOffset(float f)
{
    // Moves the title's left edge and narrows it by the same amount, while the right offset only
    // narrows it. Rows use neither.
    fPanelButtonLeftOffset = f;
    return Res_Ok;
}

Result CG_ControlHolder::SetPanelButtonRightOffset(float f)
{
    fPanelButtonRightOffset = f;
    return Res_Ok;
}
