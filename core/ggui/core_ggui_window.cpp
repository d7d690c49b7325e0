/*
 * Implements the base window of the GUI: a tree of owned children, message delivery, focus, and
 * the per-frame layout, hit test and drawing. Nearly every change of state is a message, which
 * passes through SendMessage, ReceiveMessage and then HandleMessage, so callbacks and derived
 * controls can step in. The child list is also the depth order: index 0 is the top, hit first and
 * drawn last. Screen positions are computed in MoveTime, and hit tests and rendering use those of
 * the last call. Four statics shared by all windows hold the focus and the pointer's window.
 */
#include "core_ggui_window.h"

#include "core_ggui_button.h"
#include "core_ggui_controlholder.h"
#include "core_ggui_edit.h"
#include "core_ggui_list.h"
#include "core_ggui_overlapped.h"
#include "core_ggui_popup.h"
#include "core_ggui_progress.h"
#include "core_ggui_scrollbar.h"
#include "core_ggui_slider.h"
#include "core_system_memory.h"

#include <cwchar>

// Shared by all windows and not owning. The destructor clears those that name the dying window.
CG_Window* CG_Window::lpWindow_FocusKey = nullptr;
CG_Window* CG_Window::lpWindow_FocusMouse = nullptr;
CG_Window* CG_Window::lpWindow_MouseOver = nullptr;
CG_Window* CG_Window::lpWindow_MouseLast = nullptr;

namespace
{
// These presses raise the window and its ancestors; releases, moves and the wheel do not.
int IsPress(unsigned long dwMessage)
{
    return dwMessage == Message_LButtonDown || dwMessage == Message_LButtonDblClk || dwMessage == Message_RButtonDown ||
           dwMessage == Message_RButtonDblClk || dwMessage == Message_MButtonDown || dwMessage == Message_MButtonDblClk;
}

// Messages the default handler consumes without doing anything.
int IsTakenQuietly(unsigned long dwMessage)
{
    static const unsigned char kQuiet[] = {34, 36, 37, 38, 39, 40, 42, 43, 48, 49, 52, 53, 54, 55,
                                           56, 57, 58, 59, 60, 62, 68, 71, 72, 73, 74, 75, 76};
    for (unsigned char cMessage : kQuiet)
        if (cMessage == dwMessage)
            return 1;
    return 0;
}

// Keeps unnamed children out of name searches. In GetNamedControl an empty name would compare zero
// characters and so match any text.
int HasName(CG_Window* lpWindow) { return lpWindow->GetControlName()->Get()[0] != 0; }
} // namespace

CG_Window::CG_Window()
    : dwType(GuiType_Window), lpRenderCallback(nullptr), fX(0), fY(0), fWidth(0), fHeight(0), fScreenX(0),
      fScreenY(0), dwID(0xFFFFFFFF), lpParent(nullptr), dwToolTipID(0xFFFFFFFF), lpToolTipText(nullptr),
      bVisible(1), bEnabled(1), dwCustomFlags(0), lpMessageCallback(nullptr), lpInspectCallback(nullptr),
      lpInspectData(nullptr), lpCopyReceiver(nullptr), lpRenderCallbackData(nullptr), fHoverPercentage(0),
      fHoverLength(0.25f), fHoverTime(0), lpPrivateData(nullptr), dwStyle(0), dwWindowState(State_Shown),
      fStateTime(0), fActivationTime(0.3f), fDeactivationTime(0.3f), lpInherited(nullptr)
{
    for (float& fBorder : fBorders)
        fBorder = 0;
    // During construction virtual calls stop at CG_Window, so a derived control's handler sees
    // neither message. Derived constructors must set up their own state.
    SendMessage(this, Message_Enable, 0, nullptr);
    SendMessage(this, Message_Show, 0, nullptr);
}

CG_Window::~CG_Window()
{
    // Children go first, while this window's members are still whole; their own destructors clear
    // the statics that name them.
    kChildren.DeleteAll();
    // Gizmos that other handles keep alive must not name a deleted window.
    for (CG_GizmoHandle& kGizmo : kRenderData.kGizmos)
        if (kGizmo.IsValid() && kGizmo->GetParentWindow() == this)
            kGizmo->SetParentWindow(nullptr);
    // Without these checks the next key, button or leave message would go to freed memory.
    if (lpWindow_FocusKey == this)
        lpWindow_FocusKey = nullptr;
    if (lpWindow_FocusMouse == this)
        lpWindow_FocusMouse = nullptr;
    if (lpWindow_MouseOver == this)
        lpWindow_MouseOver = nullptr;
    if (lpWindow_MouseLast == this)
        lpWindow_MouseLast = nullptr;
}

Result CG_Window::Load(CFile_Parser*, CFile_IOCallback*) { return Res_Ok; }
Result CG_Window::Save(CFile_Saver*) { return Res_Ok; }
Result CG_Window::Create() { return Res_Ok; }

// [SECTION] Children

template <class T> T* CG_Window::AddControl(unsigned long dwNewID, unsigned long dwLine)
{
    // Allocates, registers, links and then creates a child. A failed allocation or a full list
    // gives null and leaves the child list and the allocation count as they were.
    T* lpControl = new (std::nothrow) T;
    if (!lpControl)
        return nullptr;
    if (MM)
        MM->AddAllocation(lpControl, L"core_ggui_window", static_cast<unsigned long>(sizeof(T)), dwLine, 1, L"");
    ++gdNumMemoryAllocations;
    if (!kChildren.Add(lpControl))
    {
        // Undoes the bookkeeping in reverse, before the address is freed and could be handed out
        // again.
        if (MM)
            MM->RemoveAllocation(lpControl);
        --gdNumMemoryAllocations;
        delete lpControl;
        return nullptr;
    }
    // The parent link comes first, because the calls below send messages and their handlers may
    // look upward.
    lpControl->lpParent = this;
    lpControl->SetPosition(10, 10, 10, 10);
    lpControl->SetID(dwNewID);
    // Callbacks are copied before Create, so parts that Create adds through AddControl inherit
    // them in turn. Setting them later on this window does not reach existing children.
    lpControl->lpRenderCallback = lpRenderCallback;
    lpControl->lpRenderCallbackData = lpRenderCallbackData;
    lpControl->SetMessageInspectCallback(lpInspectCallback, lpInspectData);
    // Sent to this window, not the child, and before Create: the handler sees the control with its
    // ID and position, but without the parts that Create adds.
    SendMessage(this, Message_ControlAdded, 0, lpControl);
    lpControl->Create();
    return lpControl;
}

// __LINE__ expands at each call, so the memory manager can tell the control types apart by line.
CG_Window* CG_Window::AddWindow(unsigned long dwNewID) { return AddControl<CG_Window>(dwNewID, __LINE__); }
CG_Button* CG_Window::AddButton(unsigned long dwNewID) { return AddControl<CG_Button>(dwNewID, __LINE__); }
CG_CheckBox* CG_Window::AddCheckBox(unsigned long dwNewID) { return AddControl<CG_CheckBox>(dwNewID, __LINE__); }
CG_List* CG_Window::AddList(unsigned long dwNewID) { return AddControl<CG_List>(dwNewID, __LINE__); }
CG_Scrollbar* CG_Window::AddScrollbar(unsigned long dwNewID) { return AddControl<CG_Scrollbar>(dwNewID, __LINE__); }
CG_Slider* CG_Window::AddSlider(unsigned long dwNewID) { return AddControl<CG_Slider>(dwNewID, __LINE__); }
CG_Overlapped* CG_Window::AddOverlapped(unsigned long dwNewID) { return AddControl<CG_Overlapped>(dwNewID, __LINE__); }
CG_Edit* CG_Window::AddEdit(unsigned long dwNewID) { return AddControl<CG_Edit>(dwNewID, __LINE__); }
CG_Progress* CG_Window::AddProgress(unsigned long dwNewID) { return AddControl<CG_Progress>(dwNewID, __LINE__); }
CG_Popup* CG_Window::AddPopup(unsigned long dwNewID) { return AddControl<CG_Popup>(dwNewID, __LINE__); }
CG_ControlHolder* CG_Window::AddControlHolder(unsigned long dwNewID)
{
    return AddControl<CG_ControlHolder>(dwNewID, __LINE__);
}

CG_Window* CG_Window::GetControl(unsigned long dwSearchID)
{
    unsigned long dwIndex = GetControlIndexFromID(dwSearchID);
    return dwIndex == 0xFFFFFFFF ? nullptr : kChildren[dwIndex];
}

CG_Button* CG_Window::GetButton(unsigned long dwSearchID) { return GetTyped<CG_Button>(dwSearchID); }
CG_CheckBox* CG_Window::GetCheckBox(unsigned long dwSearchID) { return GetTyped<CG_CheckBox>(dwSearchID); }
CG_List* CG_Window::GetList(unsigned long dwSearchID) { return GetTyped<CG_List>(dwSearchID); }
CG_Scrollbar* CG_Window::GetScrollbar(unsigned long dwSearchID) { return GetTyped<CG_Scrollbar>(dwSearchID); }
CG_Slider* CG_Window::GetSlider(unsigned long dwSearchID) { return GetTyped<CG_Slider>(dwSearchID); }
CG_Overlapped* CG_Window::GetOverlapped(unsigned long dwSearchID) { return GetTyped<CG_Overlapped>(dwSearchID); }
CG_Edit* CG_Window::GetEdit(unsigned long dwSearchID) { return GetTyped<CG_Edit>(dwSearchID); }
CG_Progress* CG_Window::GetProgress(unsigned long dwSearchID) { return GetTyped<CG_Progress>(dwSearchID); }
CG_Popup* CG_Window::GetPopup(unsigned long dwSearchID) { return GetTyped<CG_Popup>(dwSearchID); }
CG_ControlHolder* CG_Window::GetControlHolder(unsigned long dwSearchID)
{
    return GetTyped<CG_ControlHolder>(dwSearchID);
}

CG_Window* CG_Window::GetControlFromIndex(unsigned long dwIndex) { return kChildren.Get(dwIndex); }

unsigned long CG_Window::GetControlIndexFromID(unsigned long dwSearchID)
{
    // The first match in depth order wins, so with duplicate IDs the result can change when
    // children are raised. An index is likewise valid only until the list is reordered or changed.
    for (unsigned long i = 0; i < kChildren.GetNumItems(); ++i)
        if (kChildren[i]->dwID == dwSearchID)
            return i;
    return 0xFFFFFFFF;
}

unsigned long CG_Window::GetControlIndexFromAddress(CG_Window* lpControl)
{
    for (unsigned long i = 0; i < kChildren.GetNumItems(); ++i)
        if (kChildren[i] == lpControl)
            return i;
    return 0xFFFFFFFF;
}

CG_Window* CG_Window::GetNamedControl(const wchar_t* lpName)
{
    if (!lpName)
        return nullptr;
    for (unsigned long i = 0; i < kChildren.GetNumItems(); ++i)
    {
        CG_Window* lpChild = kChildren[i];
        // Compares only as many characters as the child's name has, so the child's name must be a
        // prefix of lpName. A child "List" is found by "List3" but not by "Lis".
        if (HasName(lpChild) && !wcsncmp(lpName, lpChild->kName.Get(), wcslen(lpChild->kName.Get())))
            return lpChild;
    }
    return nullptr;
}

CG_Window* CG_Window::FindNamedChild(const wchar_t* lpName)
{
    // Unlike GetNamedControl, this needs the whole name to match, including case.
    if (!lpName || !*lpName)
        return nullptr;
    for (unsigned long i = 0; i < kChildren.GetNumItems(); ++i)
        if (HasName(kChildren[i]) && !wcscmp(lpName, kChildren[i]->kName.Get()))
            return kChildren[i];
    return nullptr;
}

unsigned long CG_Window::GetNamedControlIndex(const wchar_t* lpName)
{
    CG_Window* lpChild = FindNamedChild(lpName);
    // The result is the child's ID, not its place in the list, so pass it to the ID lookups and
    // not to GetControlFromIndex.
    return lpChild ? lpChild->dwID : 0xFFFFFFFF;
}

CG_Window* CG_Window::GetNamedControlInHierarchy(const wchar_t* lpName)
{
    CG_Window* lpFound = FindNamedChild(lpName);
    if (lpFound || !lpName || !*lpName)
        return lpFound;
    // Direct children were all checked before this loop goes deeper, so a near match beats one
    // nested in an earlier child. Below that, each child's whole subtree is searched before the
    // next child's.
    for (unsigned long i = 0; i < kChildren.GetNumItems() && !lpFound; ++i)
        lpFound = kChildren[i]->GetNamedControlInHierarchy(lpName);
    return lpFound;
}

CG_Window* CG_Window::GetNamedControlInHierarchy(const wchar_t* lpName, CG_Window* lpReceiver)
{
    CG_Window* lpFound = GetNamedControlInHierarchy(lpName);
    // From now on lpReceiver gets a copy of what the found window sends. With no match nothing is
    // changed.
    if (lpFound)
        lpFound->SetMessageCopyReceiver(lpReceiver);
    return lpFound;
}

Result CG_Window::RemoveControlByIndex(unsigned long dwIndex)
{
    CG_Window* lpChild = kChildren.Get(dwIndex);
    // The ID and address removers may pass 0xFFFFFFFF after a failed lookup; a null here ends in
    // Res_Error before anything is sent.
    if (!lpChild)
        return Res_Error;
    SendMessage(lpChild, Message_ControlRemoved, 0, nullptr);
    // The handler may have changed the list; delete the child wherever it is now.
    return kChildren.DeleteByAddress(lpChild) == Res_Ok ? Res_Ok : Res_Error;
}

Result CG_Window::RemoveControlByAddress(CG_Window* lpControl)
{
    return RemoveControlByIndex(GetControlIndexFromAddress(lpControl));
}

Result CG_Window::RemoveControlByID(unsigned long dwSearchID)
{
    return RemoveControlByIndex(GetControlIndexFromID(dwSearchID));
}

Result CG_Window::RemoveAllControls()
{
    // All children are told before any is deleted, so a handler can still reach its siblings.
    for (unsigned long i = 0; i < kChildren.GetNumItems(); ++i)
        SendMessage(kChildren[i], Message_ControlRemoved, 0, nullptr);
    kChildren.DeleteAll();
    return Res_Ok;
}

Result CG_Window::MoveChild(CG_Window* lpChild, int bForce, int bToTop)
{
    unsigned long dwIndex = GetControlIndexFromAddress(lpChild);
    // Without bForce a child moves only if its style has CGWS_CanChangeZ. The address is looked up
    // first, so a foreign or null pointer is never dereferenced.
    if (dwIndex == 0xFFFFFFFF || (!bForce && !(lpChild->dwStyle & CGWS_CanChangeZ)))
        return Res_Error;
    return bToTop ? kChildren.SendToStart(dwIndex) : kChildren.SendToEnd(dwIndex);
}

Result CG_Window::MoveChild(unsigned long dwSearchID, int bForce, int bToTop)
{
    for (unsigned long i = 0; i < kChildren.GetNumItems(); ++i)
    {
        CG_Window* lpChild = kChildren[i];
        // A child with the right ID that may not move is passed over, and the search goes on to
        // the next one with that ID.
        if (lpChild->dwID == dwSearchID && (bForce || (lpChild->dwStyle & CGWS_CanChangeZ)))
            return bToTop ? kChildren.SendToStart(i) : kChildren.SendToEnd(i);
    }
    return Res_Error;
}

Result CG_Window::SendChildToTop(CG_Window* lpChild, int bForce) { return MoveChild(lpChild, bForce, 1); }
Result CG_Window::SendChildToTop(unsigned long dwSearchID, int bForce) { return MoveChild(dwSearchID, bForce, 1); }
Result CG_Window::SendChildToBottom(CG_Window* lpChild, int bForce) { return MoveChild(lpChild, bForce, 0); }
Result CG_Window::SendChildToBottom(unsigned long dwSearchID, int bForce) { return MoveChild(dwSearchID, bForce, 0); }

// [SECTION] Geometry, states and owner data

Result CG_Window::SetClientLeftBorder(float f)
{
    // fBorders is ordered left, right, top, bottom, and SendRender relies on that order. Border
    // setters send no message, so the new value shows at the next render.
    fBorders[0] = f;
    return Res_Ok;
}

Result CG_Window::SetClientRightBorder(float f)
{
    fBorders[1] = f;
    return Res_Ok;
}

Result CG_Window::SetClientTopBorder(float f)
{
    fBorders[2] = f;
    return Res_Ok;
}

Result CG_Window::SetClientBottomBorder(float f)
{
    fBorders[3] = f;
    return Res_Ok;
}

int CG_Window::IsPointOverControl(float x, float y) const
{
    // The right and bottom edges are outside, so touching controls never both hold a point: at x
    // 10 with width 20, 10 is inside and 30 is not. Clipping and covering windows are ignored
    // here.
    return fScreenX <= x && x < fScreenX + fWidth && fScreenY <= y && y < fScreenY + fHeight ? 1 : 0;
}

Result CG_Window::SetPosition(float x, float y, float fW, float fH)
{
    fX = x;
    fY = y;
    fWidth = fW;
    fHeight = fH;
    // The fields are already stored, so handlers can read them. Each message gets its own
    // rectangle, so a Move handler that writes into the first does not change what Resize reports.
    TRectangle<float> kMove(x, y, fW, fH);
    SendMessage(this, Message_Move, 0, &kMove);
    TRectangle<float> kResize(x, y, fW, fH);
    SendMessage(this, Message_Resize, 0, &kResize);
    return Res_Ok;
}

Result CG_Window::SetPosition(float x, float y)
{
    fX = x;
    fY = y;
    // Only Move is sent, since the size stays the same and the children need no new layout.
    TRectangle<float> kMove(x, y, fWidth, fHeight);
    SendMessage(this, Message_Move, 0, &kMove);
    return Res_Ok;
}

Result CG_Window::SetSize(float fW, float fH)
{
    fWidth = fW;
    fHeight = fH;
    TRectangle<float> kResize(fX, fY, fW, fH);
    SendMessage(this, Message_Resize, 0, &kResize);
    return Res_Ok;
}

// Stores the same values again for the sake of the Move and Resize messages, which make the
// control lay itself out anew.
Result CG_Window::Resize() { return SetPosition(fX, fY, fWidth, fHeight); }

// The flag changes in HandleMessage, so a message callback that returns Processed can veto any of
// these four.
Result CG_Window::Show() { return SendMessage(this, Message_Show, 0, nullptr); }
Result CG_Window::Hide() { return SendMessage(this, Message_Hide, 0, nullptr); }
Result CG_Window::Enable() { return SendMessage(this, Message_Enable, 0, nullptr); }
Result CG_Window::Disable() { return SendMessage(this, Message_Disable, 0, nullptr); }

int CG_Window::ToggleVisible()
{
    SendMessage(this, bVisible ? Message_Hide : Message_Show, 0, nullptr);
    // Read after the send, so the result is the real state even when a callback refused the
    // change.
    return bVisible;
}

int CG_Window::ToggleEnabled()
{
    SendMessage(this, bEnabled ? Message_Disable : Message_Enable, 0, nullptr);
    return bEnabled;
}

Result CG_Window::ShowOnly(unsigned long dwShownID)
{
    for (unsigned long i = 0; i < kChildren.GetNumItems(); ++i)
    {
        CG_Window* lpChild = kChildren[i];
        // The child sends to itself, so it is the sender and the copy goes to its own receiver,
        // not to this window's. Every child with the ID is shown; an unknown ID hides them all.
        lpChild->SendMessage(lpChild, lpChild->dwID == dwShownID ? Message_Show : Message_Hide, 0, nullptr);
    }
    return Res_Ok;
}

Result CG_Window::HideOnly(unsigned long dwHiddenID)
{
    for (unsigned long i = 0; i < kChildren.GetNumItems(); ++i)
    {
        CG_Window* lpChild = kChildren[i];
        lpChild->SendMessage(lpChild, lpChild->dwID == dwHiddenID ? Message_Hide : Message_Show, 0, nullptr);
    }
    return Res_Ok;
}

Result CG_Window::SetWindowState(unsigned long dwState)
{
    unsigned long dwPrevious = dwWindowState;
    // Time and state are set before the messages, so handlers see the new state. A change to
    // State_Hiding sends no hide yet: the window stays visible until MoveTransition ends it.
    fStateTime = 0;
    dwWindowState = dwState;
    if (dwState == State_Shown || dwState == State_Showing)
        SendMessage(this, Message_Show, 0, nullptr);
    // The parent gets the previous state as the parameter and can read the new one from the
    // sender.
    return SendMessageToParent(Message_WindowStateChanged, dwPrevious, nullptr);
}

float CG_Window::GetCurrentStatePercentage() const
{
    float fLength = dwWindowState == State_Showing ? fActivationTime : fDeactivationTime;
    // Outside a transition the result is 1. A length of 0 also gives 1 and avoids the division;
    // 0.15 s into a 0.3 s transition gives 0.5.
    if ((dwWindowState != State_Showing && dwWindowState != State_Hiding) || !(fLength > 0))
        return 1.0f;
    return fStateTime / fLength;
}

int CG_Window::IsActiveChain() const
{
    // One hidden or disabled ancestor is enough to make a window unfit for focus.
    for (const CG_Window* lpWindow = this; lpWindow; lpWindow = lpWindow->lpParent)
        if (!lpWindow->bVisible || !lpWindow->bEnabled)
            return 0;
    return 1;
}

Result CG_Window::SetActivationTime(float fTime)
{
    fActivationTime = fTime;
    return Res_Ok;
}

Result CG_Window::SetInherited(CG_Window* lpWindow)
{
    lpInherited = lpWindow;
    return Res_Ok;
}

Result CG_Window::SetAnimationLength(float fLength)
{
    fHoverLength = fLength;
    return SendMessage(this, Message_AnimationLengthChanged, 0, nullptr);
}

Result CG_Window::SetAnimationToStart()
{
    fHoverPercentage = 0;
    return SendMessage(this, Message_AnimationToStart, 0, nullptr);
}

Result CG_Window::SetAnimationToEnd()
{
    fHoverPercentage = 1;
    return SendMessage(this, Message_AnimationToEnd, 0, nullptr);
}

Result CG_Window::SetMessageCopyReceiver(CG_Window* lpReceiver)
{
    lpCopyReceiver = lpReceiver;
    return Res_Ok;
}

Result CG_Window::SetRenderCallback(CG_RenderCallback lpCallback, void* lpData)
{
    lpRenderCallback = lpCallback;
    lpRenderCallbackData = lpData;
    return Res_Ok;
}

Result CG_Window::SetRenderData(const SG_RenderData& kData)
{
    kRenderData = kData;
    // The handler gets this window's own copy, not the caller's data.
    return SendMessage(this, Message_RenderDataChanged, 0, &kRenderData);
}

Result CG_Window::SetPrivateData(void* lpData)
{
    lpPrivateData = lpData;
    return Res_Ok;
}

Result CG_Window::SetStyle(unsigned long dwNewStyle)
{
    dwStyle = dwNewStyle;
    return Res_Ok;
}

Result CG_Window::SetCustomFlags(unsigned long dwFlags)
{
    dwCustomFlags = dwFlags;
    return Res_Ok;
}

Result CG_Window::SetToolTipID(unsigned long dwNewID)
{
    dwToolTipID = dwNewID;
    return Res_Ok;
}

Result CG_Window::SetToolTipText(const wchar_t* lpText)
{
    // Only the pointer is kept, so the text must outlive its use here.
    lpToolTipText = lpText;
    return Res_Ok;
}

Result CG_Window::SetID(unsigned long dwNewID)
{
    unsigned long dwOld = dwID;
    dwID = dwNewID;
    // dwID is already the new one, so the old ID travels as the parameter.
    return SendMessage(this, Message_IDChanged, dwOld, nullptr);
}

// [SECTION] Focus

Result CG_Window::SetFocusKeyWindow()
{
    // The old holder is told first and gets its successor as data. Inside that handler the static
    // still names the old holder; a window that takes focus again gets lost and then gained.
    if (lpWindow_FocusKey)
        SendMessage(lpWindow_FocusKey, Message_KeyFocusLost, 0, this);
    lpWindow_FocusKey = this;
    return SendMessage(this, Message_KeyFocusGained, 0, nullptr);
}

Result CG_Window::RemoveFocusKeyWindow()
{
    CG_Window* lpOld = lpWindow_FocusKey;
    // Cleared before the message, so the handler finds no focus window. The null data says that no
    // successor exists.
    lpWindow_FocusKey = nullptr;
    if (lpOld)
        SendMessage(lpOld, Message_KeyFocusLost, 0, nullptr);
    return Res_Ok;
}

Result CG_Window::SetFocusMouseWindow()
{
    if (lpWindow_FocusMouse)
        SendMessage(lpWindow_FocusMouse, Message_MouseFocusLost, 0, this);
    // While this is set, CG_System sends buttons and moves here even when the pointer is
    // elsewhere, which is what a drag needs.
    lpWindow_FocusMouse = this;
    return SendMessage(this, Message_MouseFocusGained, 0, nullptr);
}

Result CG_Window::RemoveFocusMouseWindow()
{
    CG_Window* lpOld = lpWindow_FocusMouse;
    lpWindow_FocusMouse = nullptr;
    if (lpOld)
        SendMessage(lpOld, Message_MouseFocusLost, 0, nullptr);
    return Res_Ok;
}

Result CG_Window::ValidateKeyFocus()
{
    // Focus is dropped without a lost message. This runs after each show, hide, enable or disable,
    // because the change may have hit an ancestor of the focus window.
    if (lpWindow_FocusKey && !lpWindow_FocusKey->IsActiveChain())
        lpWindow_FocusKey = nullptr;
    return Res_Ok;
}

Result CG_Window::ValidateMouseFocus()
{
    if (lpWindow_FocusMouse && !lpWindow_FocusMouse->IsActiveChain())
        lpWindow_FocusMouse = nullptr;
    return Res_Ok;
}

// [SECTION] Delivery and the default handler

Result CG_Window::SendMessage(CG_Window* lpTarget, unsigned long dwMessage, unsigned long dwParam, void* lpData)
{
    if (lpTarget)
        lpTarget->ReceiveMessage(this, dwMessage, dwParam, lpData);
    // The copy follows the sender, not the target, and is made even when the target is null. It
    // calls ReceiveMessage directly, because going through SendMessage would copy the copy without
    // end.
    if (lpCopyReceiver)
    {
        SG_CommandNotify kCopy(this, dwMessage, dwParam, lpData);
        lpCopyReceiver->ReceiveMessage(this, Message_CopyMessage, 0, &kCopy);
    }
    return Res_Ok;
}

Result CG_Window::SendMessageToParent(unsigned long dwMessage, unsigned long dwParam, void* lpData)
{
    return SendMessage(lpParent, dwMessage, dwParam, lpData);
}

Result CG_Window::SetMessageCallback(CG_MessageCallback lpCallback)
{
    lpMessageCallback = lpCallback;
    return Res_Ok;
}

Result CG_Window::SetMessageInspectCallback(CG_InspectCallback lpCallback, void* lpData)
{
    lpInspectCallback = lpCallback;
    lpInspectData = lpData;
    return Res_Ok;
}

Result CG_Window::RaiseChild(CG_Window* lpChild)
{
    unsigned long dwIndex = GetControlIndexFromAddress(lpChild);
    // A child at index 0 is already on top. Presses also climb through HandleMessage and ask for
    // the same raise again, which then costs only the lookup.
    if (dwIndex != 0xFFFFFFFF && dwIndex > 0 && (lpChild->dwStyle & CGWS_CanChangeZ))
        kChildren.SendToStart(dwIndex);
    return Res_Ok;
}

Result CG_Window::ReceiveMessage(CG_Window* lpSender, unsigned long dwMessage, unsigned long dwParam, void* lpData)
{
    // Input is dropped while the window is showing, hiding or hidden, before it can raise anything
    // or reach a callback. Other messages still pass.
    if (dwWindowState != State_Shown && dwMessage >= 1 && dwMessage <= Message_LastInput)
        return Res_Ok;
    // This comes before the callback, so a press raises the window even if the callback consumes
    // it.
    if (IsPress(dwMessage))
        SendMessageToParent(Message_BringToTop, 0, nullptr);
    else if (dwMessage == Message_BringToTop)
    {
        // Each level raises the child that the message came from and passes it on. A press on a
        // button in a panel raises the button in the panel, then the panel in the desktop.
        RaiseChild(lpSender);
        SendMessageToParent(Message_BringToTop, 0, nullptr);
    }
    // The message callback can end the handling here. The inspect callback sees only what got past
    // it and cannot stop anything.
    if (lpMessageCallback && lpMessageCallback(this, lpSender, dwMessage, dwParam, lpData) == Processed)
        return Res_Ok;
    if (lpInspectCallback)
        lpInspectCallback(this, lpSender, dwMessage, dwParam, lpData, lpInspectData);
    HandleMessage(lpSender, dwMessage, dwParam, lpData);
    return Res_Ok;
}

Result CG_Window::GiveFocusToNextTabStop(CG_Window* lpSender)
{
    unsigned long dwCount = kChildren.GetNumItems();
    unsigned long dwIndex = GetControlIndexFromAddress(lpSender);
    // For a sender that is not a child this skips the first loop and lets the second try all
    // children.
    if (dwIndex == 0xFFFFFFFF)
        dwIndex = dwCount;
    // The search goes on after the sender and wraps around, leaving the sender out: with 4
    // children and the sender at 2 it tries 3, 0, 1. Without a tab stop the focus stays.
    for (unsigned long i = dwIndex + 1; i < dwCount; ++i)
        if (kChildren[i]->dwStyle & CGWS_TabStop)
            return kChildren[i]->SetFocusKeyWindow();
    for (unsigned long i = 0; i < dwIndex && i < dwCount; ++i)
        if (kChildren[i]->dwStyle & CGWS_TabStop)
            return kChildren[i]->SetFocusKeyWindow();
    return Res_Ok;
}

GuiResult CG_Window::HandleMessage(CG_Window* lpSender, unsigned long dwMessage, unsigned long dwParam, void* lpData)
{
    // The range test relies on the button messages being numbered without a gap for others. The
    // parent gets the raw message, which climbs on by the same rule, and then a notify that names
    // this window as its source.
    if (dwMessage >= Message_LButtonDown && dwMessage <= Message_MButtonDblClk)
    {
        SendMessageToParent(dwMessage, dwParam, lpData);
        SG_CommandNotify kNotify(this, dwMessage, dwParam, lpData);
        SendMessageToParent(Message_Notify, 0, &kNotify);
        return Processed;
    }
    switch (dwMessage)
    {
    case Message_KeyDown:
        // The parent picks the next stop, since only it knows the order of the siblings.
        if (dwParam == 9)
            SendMessageToParent(Message_NextTabStop, 0, nullptr);
        return Processed;
    case Message_Enable:
    case Message_Disable:
        bEnabled = dwMessage == Message_Enable ? 1 : 0;
        // The flag must be set first, because the checks walk up the parents and read it.
        ValidateKeyFocus();
        ValidateMouseFocus();
        return Processed;
    case Message_Show:
    case Message_Hide:
        bVisible = dwMessage == Message_Show ? 1 : 0;
        ValidateKeyFocus();
        ValidateMouseFocus();
        return Processed;
    case Message_Resize:
        for (unsigned long i = 0; i < kChildren.GetNumItems(); ++i)
        {
            // Each child gets its own unchanged rectangle, not the parent's: the message asks for
            // a new layout and does not scale anything. Children pass it on to theirs in the same
            // way.
            TRectangle<float> kRect = kChildren[i]->GetRectangle();
            SendMessage(kChildren[i], Message_Resize, 0, &kRect);
        }
        return Processed;
    case Message_NextTabStop:
        GiveFocusToNextTabStop(lpSender);
        return Processed;
    case Message_Broadcast:
        // Goes down the whole tree through each child's own handler; a child whose callback
        // returns Processed keeps it from its subtree.
        for (unsigned long i = 0; i < kChildren.GetNumItems(); ++i)
            SendMessage(kChildren[i], Message_Broadcast, dwParam, lpData);
        return Processed;
    default:
        return IsTakenQuietly(dwMessage) ? Processed : Unprocessed;
    }
}

// [SECTION] Frame: positions, hits, transitions and rendering

Result CG_Window::MoveTime(float fStep, SMouseInput* lpMouse, float fOffsetX, float fOffsetY, TRectangle<float> kClip,
                           int bActive, CG_Window* lpInheritedWindow, unsigned long dwDepth)
{
    // Set before the children are moved, as they add their offset to it: a parent at 100 and a
    // child at 10 put the child at 110.
    fScreenX = fOffsetX + fX;
    fScreenY = fOffsetY + fY;
    // The outermost window in transition is handed down to its whole subtree; a window starts its
    // own only when none came from above.
    if (lpInheritedWindow)
        lpInherited = lpInheritedWindow;
    else
        lpInherited = dwWindowState == State_Showing || dwWindowState == State_Hiding ? this : nullptr;
    TRectangle<float> kOwn(fScreenX, fScreenY, fWidth, fHeight);
    // Children are clipped to this result, so a part that sticks out of an ancestor cannot catch
    // the pointer.
    kOwn.ClipTo(kClip);
    for (unsigned long i = 0; i < kChildren.GetNumItems(); ++i)
    {
        CG_Window* lpChild = kChildren[i];
        // Hidden children are skipped, so their positions, transitions and hover stand still until
        // they are shown.
        if (bActive && lpChild->bVisible && dwWindowState != State_Hidden)
            lpChild->MoveTime(fStep, lpMouse, fScreenX, fScreenY, kOwn, 1, lpInherited, dwDepth + 1);
    }
    // Tested after the children, so the deepest window wins over its parents, and the child
    // nearest the start of the list wins over its siblings.
    if (!lpWindow_MouseOver && bActive == 1 && kOwn.IsPointInside(lpMouse->x, lpMouse->y) && bVisible)
        lpWindow_MouseOver = this;
    MoveTransition(fStep);
    MoveHover(fStep, lpMouse);
    return Res_Ok;
}

CG_Window* CG_Window::FindMouseOver(float x, float y, TRectangle<float> kClip)
{
    TRectangle<float> kOwn(fScreenX, fScreenY, fWidth, fHeight);
    kOwn.ClipTo(kClip);
    // Follows the same order and clipping as MoveTime but changes nothing, so it can run between
    // frames on the stored positions.
    for (unsigned long i = 0; i < kChildren.GetNumItems() && dwWindowState != State_Hidden; ++i)
        if (kChildren[i]->bVisible)
            if (CG_Window* lpOver = kChildren[i]->FindMouseOver(x, y, kOwn))
                return lpOver;
    return kOwn.IsPointInside(x, y) && bVisible ? this : nullptr;
}

Result CG_Window::MoveTransition(float fStep)
{
    if (dwWindowState == State_Showing)
    {
        fStateTime += fStep;
        if (fStateTime > fActivationTime)
        {
            fStateTime = fActivationTime;
            // Sent before the state changes, so the parent's handler still sees State_Showing. The
            // window takes input only once it is State_Shown.
            SendMessageToParent(Message_TransitionFinished, State_Showing, nullptr);
            dwWindowState = State_Shown;
        }
    }
    else if (dwWindowState == State_Hiding)
    {
        fStateTime += fStep;
        if (fStateTime > fDeactivationTime)
        {
            fStateTime = fDeactivationTime;
            // The flag goes off first, which also drops any focus inside the window; then the
            // parent hears of the end, and State_Hidden comes last.
            SendMessage(this, Message_Hide, 0, nullptr);
            SendMessageToParent(Message_TransitionFinished, State_Hiding, nullptr);
            dwWindowState = State_Hidden;
        }
    }
    return Res_Ok;
}

Result CG_Window::MoveHover(float fStep, const SMouseInput* lpMouse)
{
    // The time runs up while the pointer is inside and back down outside, so the fade reverses
    // from where it stands. With length 0.25 and steps of 0.05, three frames inside give 0.6, and
    // one outside then gives 0.4.
    fHoverTime += IsPointOverControl(lpMouse->x, lpMouse->y) ? fStep : -fStep;
    fHoverTime = Clamp(fHoverTime, 0.0f, Max(fHoverLength, 0.0f));
    // A length of 0 or less cannot be divided by, so hover switches between 0 and 1 at once.
    if (fHoverLength > 0)
        fHoverPercentage = fHoverTime / fHoverLength;
    else
        fHoverPercentage = IsPointOverControl(lpMouse->x, lpMouse->y) ? 1.0f : 0.0f;
    return Res_Ok;
}

unsigned long CG_Window::GetStateFlags(const SMouseInput* lpMouse) const
{
    unsigned long dwFlags = 0;
    int bInside = IsPointOverControl(lpMouse->x, lpMouse->y);
    // Button flags go only to the window that owns the pointer. A window covered by another, or
    // the parent of the one hit, gets just GUIState_PointInside.
    if (bInside && lpWindow_MouseOver == this)
    {
        dwFlags |= GUIState_MouseOver;
        if (lpMouse->bLButton)
            dwFlags |= GUIState_LButtonDown;
        if (lpMouse->bOtherButton)
            dwFlags |= GUIState_OtherButtonDown;
        if (lpMouse->bRButton)
            dwFlags |= GUIState_RButtonDown;
        if (!bEnabled)
            dwFlags |= GUIState_Disabled;
    }
    if (bInside)
        dwFlags |= GUIState_PointInside;
    return dwFlags;
}

Result CG_Window::SendRender(unsigned long dwFlags)
{
    TRectangle<float> kClient(fScreenX + fBorders[0], fScreenY + fBorders[2], GetClientWidth(), GetClientHeight());
    // The window draws first, then its parent may draw over it. Both get the same rectangle, so a
    // change made by the first handler is seen by the second.
    SendMessage(this, Message_Render, dwFlags, &kClient);
    return SendMessageToParent(Message_Render, dwFlags, &kClient);
}

Result CG_Window::Render(SMouseInput* lpMouse)
{
    unsigned long dwFlags = GetStateFlags(lpMouse);
    if (!bVisible)
        return Res_Ok;
    // The callback runs twice around everything: with 0 before the window and its children, with 1
    // after them.
    if (lpRenderCallback)
        lpRenderCallback(this, dwFlags, 0, nullptr, lpRenderCallbackData);
    SendRender(dwFlags);
    // Runs from the last child to the first, so index 0 is painted on top, matching the hit test.
    // The inner check is needed because a render handler may remove children and leave i past the
    // end.
    for (unsigned long i = kChildren.GetNumItems(); i-- > 0;)
        if (i < kChildren.GetNumItems())
            kChildren[i]->Render(lpMouse);
    SendRender(dwFlags | GUIState_PostChildRender);
    if (lpRenderCallback)
        lpRenderCallback(this, dwFlags, 1, nullptr, lpRenderCallbackData);
    return Res_Ok;
}
