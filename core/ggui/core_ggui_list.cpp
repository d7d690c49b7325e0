/*
 * Keeps an array of text lines and a child scroll bar matched to their total pixel height.
 * AddLine, a resize and Message_DataChanged all run UpdateBar, which pushes the content height and
 * the page into the bar; the bar's current value is then the pixel offset from which Select works
 * out the clicked line. A press goes through HandleMessage to Select and then to the parent as a
 * notification. The bar is looked up again on each use and may be absent: scrolling calls then do
 * nothing and the offset is 0.
 */
#include "core_ggui_list.h"

#include <cmath>

CG_List::CG_List()
    : dwSelectedLine(0xFFFFFFFF), fLineHeight(32), fScrollWidth(32), fScrollRightBorder(0), fScrollTopBorder(0),
      fScrollBottomBorder(0)
{
    dwType = GuiType_List;
}

CG_List::~CG_List() {}

Result CG_List::Create()
{
    AddScrollbar(0);
    return Res_Ok;
}

CG_Scrollbar* CG_List::GetScrollbarControl()
{
    // Id 0 alone does not prove the child is a scroll bar, so its type is checked before the cast.
    CG_Window* lpBar = GetControl(0);
    return lpBar && lpBar->GetType() == GuiType_Scrollbar ? static_cast<CG_Scrollbar*>(lpBar) : nullptr;
}

unsigned long CG_List::GetContentHeight() const
{
    // The line height is floored before multiplying, so 10 lines of 20.7 count as 200 pixels, not
    // 207. The product is formed in double so that it cannot wrap as a 32-bit count would.
    return GGui_FloorToCount(static_cast<double>(GGui_FloorToCount(fLineHeight)) * kLines.GetNumItems());
}

unsigned long CG_List::GetPage() const
{
    return GGui_FloorToCount(GetHeight() - GetClientTopBorder() - GetClientBottomBorder());
}

Result CG_List::UpdateBar()
{
    CG_Scrollbar* lpBar = GetScrollbarControl();
    if (!lpBar)
        return Res_Ok;
    lpBar->SetNumItems(GetContentHeight());
    lpBar->SetPageSize(GetPage());
    return Res_Ok;
}

CSys_String* CG_List::AddLine()
{
    SListData* lpLine = kLines.Add();
    if (!lpLine)
        return nullptr;
    // The bar counts the new line before the caller has written any text to it.
    UpdateBar();
    return &lpLine->kText;
}

Result CG_List::WriteToLine(unsigned long dwIndex, const wchar_t* lpText)
{
    SListData* lpLine = GetData(dwIndex);
    if (!lpLine)
        return Res_Error;
    // The text is passed as an argument, not as the format, so a percent sign in it is kept as it
    // is. Null is written as an empty text.
    return lpLine->kText.Write(L"%s", lpText ? lpText : L"");
}

const wchar_t* CG_List::GetLine(unsigned long dwIndex)
{
    SListData* lpLine = GetData(dwIndex);
    return lpLine ? lpLine->kText.Get() : nullptr;
}

Result CG_List::ClearList(int bResetScroll)
{
    kLines.DeleteAll();
    CG_Scrollbar* lpBar = GetScrollbarControl();
    // Only the exact value 1 resets the bar. With any other value the bar keeps its old item count
    // until the next UpdateBar.
    if (bResetScroll == 1 && lpBar)
    {
        lpBar->SetNumItems(0);
        lpBar->SetPageSize(GetPage());
        ScrollToTop();
    }
    return Res_Ok;
}

Result CG_List::SetLineVoidData(unsigned long dwIndex, void* lpData)
{
    SListData* lpLine = GetData(dwIndex);
    if (!lpLine)
        return Res_Error;
    lpLine->kValue.qwRaw = 0;
    lpLine->kValue.lpVoid = lpData;
    return Res_Ok;
}

Result CG_List::SetLineFloatData(unsigned long dwIndex, float fData)
{
    SListData* lpLine = GetData(dwIndex);
    if (!lpLine)
        return Res_Error;
    lpLine->kValue.qwRaw = 0;
    lpLine->kValue.fFloat = fData;
    return Res_Ok;
}

Result CG_List::SetLineDwordData(unsigned long dwIndex, unsigned long dwData)
{
    SListData* lpLine = GetData(dwIndex);
    if (!lpLine)
        return Res_Error;
    // The whole slot is zeroed first because the dword fills only its low 4 bytes: storing 5 over
    // 0x1122334455667788 would otherwise leave 0x1122334400000005 in qwRaw.
    lpLine->kValue.qwRaw = 0;
    lpLine->kValue.dwDword = dwData;
    return Res_Ok;
}

// The slot does not record which setter wrote it, so the caller must read it with the matching
// getter. The fallback values of the getters can also be stored values, so they do not prove that
// the index was bad.
void* CG_List::GetLineVoidData(unsigned long dwIndex)
{
    SListData* lpLine = GetData(dwIndex);
    return lpLine ? lpLine->kValue.lpVoid : nullptr;
}

float CG_List::GetLineFloatData(unsigned long dwIndex)
{
    SListData* lpLine = GetData(dwIndex);
    return lpLine ? lpLine->kValue.fFloat : -1.0f;
}

unsigned long CG_List::GetLineDwordData(unsigned long dwIndex)
{
    SListData* lpLine = GetData(dwIndex);
    return lpLine ? lpLine->kValue.dwDword : 0xFFFFFFFF;
}

Result CG_List::SetSelectedLine(unsigned long dwIndex)
{
    // The no-selection value 0xFFFFFFFF is refused here too; ClearSelection is the way to set it.
    if (dwIndex >= kLines.GetNumItems())
        return Res_Error;
    dwSelectedLine = dwIndex;
    return Res_Ok;
}

Result CG_List::ClearSelection()
{
    dwSelectedLine = 0xFFFFFFFF;
    return Res_Ok;
}

Result CG_List::SetLineHeight(float fHeight)
{
    fLineHeight = fHeight;
    CG_Scrollbar* lpBar = GetScrollbarControl();
    // Only the step changes here. The item count takes the new height at the next UpdateBar.
    if (lpBar)
        lpBar->SetStep(GGui_FloorToCount(fHeight));
    return Res_Ok;
}

// This and the three border setters only store; the bar moves at the next Message_Resize.
Result CG_List::SetScrollWidth(float f)
{
    fScrollWidth = f;
    return Res_Ok;
}

Result CG_List::SetScrollRightBorder(float f)
{
    fScrollRightBorder = f;
    return Res_Ok;
}

Result CG_List::SetScrollTopBorder(float f)
{
    fScrollTopBorder = f;
    return Res_Ok;
}

Result CG_List::SetScrollBottomBorder(float f)
{
    fScrollBottomBorder = f;
    return Res_Ok;
}

unsigned long CG_List::GetTopItemIndex()
{
    CG_Scrollbar* lpBar = GetScrollbarControl();
    return lpBar ? lpBar->GetCurrent() : 0;
}

Result CG_List::ScrollToTop()
{
    CG_Scrollbar* lpBar = GetScrollbarControl();
    return lpBar ? lpBar->SetCurrent(0) : Res_Ok;
}

Result CG_List::ScrollToBottom()
{
    CG_Scrollbar* lpBar = GetScrollbarControl();
    if (!lpBar)
        return Res_Ok;
    unsigned long dwContent = GetContentHeight();
    unsigned long dwPage = lpBar->GetPageSize();
    // With 20 lines of 32 pixels and a page of 280, the offset becomes 640 - 280 = 360. The second
    // test keeps the unsigned subtraction from wrapping below 0.
    if (GGui_FloorToCount(GetHeight()) < dwContent && dwContent > dwPage)
        return lpBar->SetCurrent(dwContent - dwPage);
    return lpBar->SetCurrent(0);
}

Result CG_List::ValidateScrollbar()
{
    CG_Scrollbar* lpBar = GetScrollbarControl();
    if (!lpBar)
        return Res_Ok;
    if (GGui_FloorToCount(GetHeight()) >= GetContentHeight())
        return lpBar->SetCurrent(0);
    // The end of the visible part is summed in 64 bits so it cannot wrap. With 640 items, a page
    // of 280 and an offset of 400 the end is 680, past the content, so the list moves back to 360.
    unsigned long long qwEnd = static_cast<unsigned long long>(lpBar->GetCurrent()) + lpBar->GetPageSize();
    if (lpBar->GetNumItems() < qwEnd)
        return ScrollToBottom();
    return Res_Ok;
}

Result CG_List::Notify(unsigned long dwMessage, unsigned long dwParam, void* lpData)
{
    // The notification lives on the stack, so a receiver must not keep its address after the call.
    SG_CommandNotify kNotify(this, dwMessage, dwParam, lpData);
    return SendMessageToParent(Message_Notify, 0, &kNotify);
}

Result CG_List::Select(const SMouseInput* lpMouse)
{
    // Written as a negated comparison so that a NaN height is refused along with 0 and negative
    // ones before the division.
    if (!lpMouse || !(fLineHeight > 0))
        return Res_Ok;
    double dRow = (static_cast<double>(GetTopItemIndex()) + lpMouse->y - GetScreenY() - GetClientTopBorder()) /
                  fLineHeight;
    // Checked before the cast, since converting a negative double to unsigned is undefined. A
    // click outside the lines keeps the old selection and sends nothing, while a click on the
    // selected line still sends Message_DataChanged.
    if (dRow > 0 && dRow < kLines.GetNumItems())
    {
        dwSelectedLine = static_cast<unsigned long>(std::floor(dRow));
        SendMessageToParent(Message_DataChanged, 0, nullptr);
    }
    return Res_Ok;
}

GuiResult CG_List::HandleMessage(CG_Window* lpSender, unsigned long dwMessage, unsigned long dwParam, void* lpData)
{
    CG_Scrollbar* lpBar = GetScrollbarControl();
    switch (dwMessage)
    {
    case Message_LButtonDown:
    case Message_LButtonDblClk:
        // Selecting comes before notifying, so a parent that reads GetSelectedLine in its handler
        // gets the new line.
        Select(static_cast<const SMouseInput*>(lpData));
        Notify(dwMessage, dwParam, lpData);
        return Processed;
    case Message_LButtonUp:
        Notify(dwMessage, dwParam, lpData);
        return Processed;
    case Message_RButtonDown:
    case Message_RButtonUp:
    case Message_MButtonDown:
    case Message_MButtonUp:
        return Processed;
    case Message_MouseWheelUp:
    case Message_MouseWheelDown:
        if (lpBar && dwMessage == Message_MouseWheelUp)
            lpBar->ScrollUp();
        else if (lpBar)
            lpBar->ScrollDown();
        return Processed;
    case Message_MouseMove:
        Notify(dwMessage, dwParam, lpData);
        CG_Window::HandleMessage(lpSender, dwMessage, dwParam, lpData);
        // Unprocessed is returned whatever the base class answered.
        return Unprocessed;
    case Message_Resize:
    {
        TRectangle<float> kRect = lpData ? *static_cast<TRectangle<float>*>(lpData) : GetRectangle();
        // The bar is placed from the right edge: width 200, bar width 32 and right border 4 give x
        // = 164.
        if (lpBar)
            lpBar->SetPosition(kRect.width - fScrollWidth - fScrollRightBorder, fScrollTopBorder, fScrollWidth,
                               kRect.height - fScrollTopBorder - fScrollBottomBorder);
        UpdateBar();
        ScrollToTop();
        return Processed;
    }
    case Message_DataChanged:
        UpdateBar();
        return Processed;
    default:
        return CG_Window::HandleMessage(lpSender, dwMessage, dwParam, lpData);
    }
}
