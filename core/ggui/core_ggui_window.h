// CG_Window: the base of every element of the in-game GUI. A window is a node
// of a tree: it owns its children (index 0 is the topmost), has a rectangle
// relative to its parent, visible and enabled flags, a window state with
// timed show and hide transitions and a hover animation, and it talks to
// other windows only through the numbered messages of core_ggui_messages.h.
//
// Windows draw nothing themselves: a render callback (copied into every child
// created afterwards) and the handlers of Message_Render do. The root of a
// tree is the desktop of CG_System, which feeds input in and calls the
// private MoveTime and Render once per frame.
//
// Conventions: every setter returns Res_Ok and notifies the window itself
// through SendMessage, so callbacks see the notification. Look-ups of an
// unknown index, id or name give null or 0xFFFFFFFF, removals Res_Error, and
// change nothing. Windows are not copyable (a copy would own the same
// children). Main thread only: the focus statics are process-wide and
// unguarded; a window being destroyed clears every static that names it,
// without messages.
//
// windows.h turns the name SendMessage into SendMessageW in every file that
// includes it; each target includes it first through its precompiled
// platform headers, so the member has that one name everywhere.
#pragma once

#include "core_api.h"
#include "core_file_ioobject.h"
#include "core_ggui_gizmo.h"
#include "core_ggui_messages.h"
#include "core_system_string.h"
#include "core_templates.h"
#include "core_templates_matrix.h"

class CG_Window;
class CG_Button;
class CG_CheckBox;
class CG_List;
class CG_Scrollbar;
class CG_Slider;
class CG_Overlapped;
class CG_Edit;
class CG_Progress;
class CG_Popup;
class CG_ControlHolder;
class CG_System;
// The renderer's control layout; the renderer names it CG_Renderer::CControlLayout.
class CG_ControlLayout;

// The pointer state of CG_System; every mouse message carries its address.
struct SMouseInput
{
    float x;
    float y;
    int bLButton;
    int bRButton;
    int bOtherButton; // the middle and the extra buttons 4 to 9 share it
};

// Data of Message_Notify and Message_CopyMessage; lives on the sender's stack
// for the duration of the call only.
struct SG_CommandNotify
{
    SG_CommandNotify() : control(nullptr), dwMessage(0xFFFFFFFF), dwParam(0), lpParam(nullptr) {}
    SG_CommandNotify(CG_Window* lpControl, unsigned long dwMsg, unsigned long dwPar, void* lpData)
        : control(lpControl), dwMessage(dwMsg), dwParam(dwPar), lpParam(lpData)
    {
    }

    CG_Window* control;
    unsigned long dwMessage;
    unsigned long dwParam;
    void* lpParam;
};

// The renderer's record of a window: its layout and its gizmos. A copy copies
// the layout pointer and takes a reference on every gizmo.
struct SG_RenderData
{
    enum { NumGizmos = 10 };

    SG_RenderData() : lpLayout(nullptr) {}

    CG_ControlLayout* lpLayout; // not owned; null for none
    CG_GizmoHandle kGizmos[NumGizmos];
};

// floor(v) as a count: 0 for NaN and values below 1, 0xFFFFFFFF past the
// range. Sizes and positions of the controls become counts only through it.
inline unsigned long GGui_FloorToCount(double v)
{
    if (!(v >= 1.0))
        return 0;
    if (v >= 4294967295.0)
        return 0xFFFFFFFF;
    return static_cast<unsigned long>(v);
}

// receiver: the window owning the callback; control: the sender.
typedef GuiResult (*CG_MessageCallback)(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                        unsigned long dwParam, void* lpData);
// Its result is ignored.
typedef Result (*CG_InspectCallback)(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                     unsigned long dwParam, void* lpData, void* lpInspectData);
// Phase 0 before the children are rendered, 1 after; lpNull is always null.
typedef Result (*CG_RenderCallback)(CG_Window* lpWindow, unsigned long dwStateFlags, unsigned long dwPhase,
                                    void* lpNull, void* lpRenderData);

class CORE_API CG_Window : public CFile_IOObject
{
    friend class CG_System;

public:
    enum
    {
        State_Shown = 0,
        State_Hidden = 1,
        State_Showing = 2,
        State_Hiding = 3,
    };

    // Enabled, visible, state 0; the window sends itself Message_Enable and
    // Message_Show.
    CG_Window();
    ~CG_Window() override;
    CG_Window(const CG_Window&) = delete;
    CG_Window& operator=(const CG_Window&) = delete;

    // Windows store nothing in block text.
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    Result Save(CFile_Saver* lpSaver) override;
    // Called by the parent after the window is linked into the tree.
    virtual Result Create();
    // Delivers to the target when it is not null, then copies the message to
    // this window's copy receiver when there is one. Res_Ok.
    virtual Result SendMessage(CG_Window* lpTarget, unsigned long dwMessage, unsigned long dwParam, void* lpData);
    // Without a parent only the copy is made.
    virtual Result SendMessageToParent(unsigned long dwMessage, unsigned long dwParam, void* lpData);
    virtual Result SetMessageCallback(CG_MessageCallback lpCallback);
    virtual Result SetMessageInspectCallback(CG_InspectCallback lpCallback, void* lpData);
    CG_InspectCallback GetMessageInspectCallback() const { return lpInspectCallback; }
    void* GetMessageInspectData() const { return lpInspectData; }

    // Children. An adder appends the new control at the bottom of the stacking
    // order, places it at (10, 10) with size 10 x 10, gives it the id, this
    // window's render callback and inspect callback, sends Message_ControlAdded
    // to this window and calls the child's Create. Null when it cannot be made.
    CG_Window* AddWindow(unsigned long dwID);
    CG_Button* AddButton(unsigned long dwID);
    CG_CheckBox* AddCheckBox(unsigned long dwID);
    CG_List* AddList(unsigned long dwID);
    CG_Scrollbar* AddScrollbar(unsigned long dwID);
    CG_Slider* AddSlider(unsigned long dwID);
    CG_Overlapped* AddOverlapped(unsigned long dwID);
    CG_Edit* AddEdit(unsigned long dwID);
    CG_Progress* AddProgress(unsigned long dwID);
    CG_Popup* AddPopup(unsigned long dwID);
    CG_ControlHolder* AddControlHolder(unsigned long dwID);

    // First child (in child order) with the id; the typed twins only cast.
    CG_Window* GetControl(unsigned long dwID);
    CG_Window* GetWindow(unsigned long dwID) { return GetControl(dwID); }
    CG_Button* GetButton(unsigned long dwID);
    CG_CheckBox* GetCheckBox(unsigned long dwID);
    CG_List* GetList(unsigned long dwID);
    CG_Scrollbar* GetScrollbar(unsigned long dwID);
    CG_Slider* GetSlider(unsigned long dwID);
    CG_Overlapped* GetOverlapped(unsigned long dwID);
    CG_Edit* GetEdit(unsigned long dwID);
    CG_Progress* GetProgress(unsigned long dwID);
    CG_Popup* GetPopup(unsigned long dwID);
    CG_ControlHolder* GetControlHolder(unsigned long dwID);
    // Null at or past the child count.
    CG_Window* GetControlFromIndex(unsigned long dwIndex);
    unsigned long GetControlIndexFromID(unsigned long dwID);
    unsigned long GetControlIndexFromAddress(CG_Window* lpControl);
    // First child with a non-empty name that starts lpName.
    CG_Window* GetNamedControl(const wchar_t* lpName);
    // The id (not the index) of the first child named exactly lpName.
    unsigned long GetNamedControlIndex(const wchar_t* lpName);
    // Exact name: first the direct children in order, then each child's
    // subtree in child order. The second form makes lpReceiver the found
    // control's message copy receiver.
    CG_Window* GetNamedControlInHierarchy(const wchar_t* lpName);
    CG_Window* GetNamedControlInHierarchy(const wchar_t* lpName, CG_Window* lpReceiver);
    TPArray<CG_Window, 128>* GetChildList() { return &kChildren; }
    unsigned long GetNumChildren() const { return kChildren.GetNumItems(); }
    CG_Window* GetParent() const { return lpParent; }

    // Send Message_ControlRemoved to the child (sender: this window), then
    // delete it and close the gap.
    Result RemoveControlByIndex(unsigned long dwIndex);
    Result RemoveControlByAddress(CG_Window* lpControl);
    Result RemoveControlByID(unsigned long dwID);
    Result RemoveAllControls();
    // Move the child to index 0 (or the last index) keeping the others'
    // order. A child without CGWS_CanChangeZ moves only with bForce 1; the
    // id form takes the first child with the id that qualifies.
    Result SendChildToTop(CG_Window* lpChild, int bForce);
    Result SendChildToTop(unsigned long dwID, int bForce);
    Result SendChildToBottom(CG_Window* lpChild, int bForce);
    Result SendChildToBottom(unsigned long dwID, int bForce);

    // Geometry; screen positions are recomputed by every MoveTime.
    float GetX() const { return fX; }
    float GetY() const { return fY; }
    float GetWidth() const { return fWidth; }
    float GetHeight() const { return fHeight; }
    float GetScreenX() const { return fScreenX; }
    float GetScreenY() const { return fScreenY; }
    float GetClientX() const { return fBorders[0]; }
    float GetClientY() const { return fBorders[2]; }
    float GetClientWidth() const { return fWidth - fBorders[0] - fBorders[1]; }
    float GetClientHeight() const { return fHeight - fBorders[2] - fBorders[3]; }
    float GetClientLeftBorder() const { return fBorders[0]; }
    float GetClientRightBorder() const { return fBorders[1]; }
    float GetClientTopBorder() const { return fBorders[2]; }
    float GetClientBottomBorder() const { return fBorders[3]; }
    Result SetClientLeftBorder(float f);
    Result SetClientRightBorder(float f);
    Result SetClientTopBorder(float f);
    Result SetClientBottomBorder(float f);
    // screen x <= x < screen x + width, the same for y.
    int IsPointOverControl(float x, float y) const;
    // Message_Move, then Message_Resize, both with the new rectangle.
    Result SetPosition(float x, float y, float fW, float fH);
    // Message_Move with the new rectangle.
    Result SetPosition(float x, float y);
    // Message_Resize with the new rectangle.
    Result SetSize(float fW, float fH);
    // Message_Move and Message_Resize with the current rectangle.
    Result Resize();

    // Visibility, enabling and states.
    Result Show();
    Result Hide();
    int IsVisible() const { return bVisible; }
    int IsEnabled() const { return bEnabled; }
    int ToggleVisible();
    int ToggleEnabled();
    Result Enable();
    Result Disable();
    Result ShowOnly(unsigned long dwID);
    Result HideOnly(unsigned long dwID);
    // Restarts the state time; states 0 and 2 send Message_Show; then
    // Message_WindowStateChanged with the previous state to the parent.
    Result SetWindowState(unsigned long dwState);
    unsigned long GetWindowState() const { return dwWindowState; }
    // Progress of a transition 0..1; 1 outside states 2 and 3 and for a
    // transition of no length.
    float GetCurrentStatePercentage() const;
    // 1 when this window and every ancestor are visible and enabled.
    int IsActiveChain() const;
    Result SetActivationTime(float fTime);
    float GetActivationTime() const { return fActivationTime; }
    CG_Window* GetInherited() const { return lpInherited; }
    Result SetInherited(CG_Window* lpWindow);

    // Hover animation.
    Result SetAnimationLength(float fLength);
    float GetAnimationLength() const { return fHoverLength; }
    float GetAnimPercentage() const { return fHoverPercentage; }
    Result SetAnimationToStart();
    Result SetAnimationToEnd();

    // Focus.
    Result SetFocusKeyWindow();
    Result RemoveFocusKeyWindow();
    int IsFocusKeyWindow() const { return lpWindow_FocusKey == this ? 1 : 0; }
    static CG_Window* GetFocusKeyWindow() { return lpWindow_FocusKey; }
    Result SetFocusMouseWindow();
    Result RemoveFocusMouseWindow();
    int IsFocusMouseWindow() const { return lpWindow_FocusMouse == this ? 1 : 0; }
    static CG_Window* GetFocusMouseWindow() { return lpWindow_FocusMouse; }
    static CG_Window* GetMouseOverWindow() { return lpWindow_MouseOver; }
    // The window MoveTime takes as under the point (x, y), from the screen
    // places the last MoveTime gave the tree; moves nothing.
    CG_Window* FindMouseOver(float x, float y, TRectangle<float> kClip);

    // Messages, callbacks and rendering.
    Result SetMessageCopyReceiver(CG_Window* lpReceiver);
    CG_Window* GetMessageCopyReceiver() const { return lpCopyReceiver; }
    Result SetRenderCallback(CG_RenderCallback lpCallback, void* lpData);
    // Copies the record (old gizmo references released, new ones taken) and
    // sends Message_RenderDataChanged with the stored record.
    Result SetRenderData(const SG_RenderData& kData);
    SG_RenderData* GetRenderData() { return &kRenderData; }

    // Owner data.
    Result SetPrivateData(void* lpData);
    void* GetPrivateData() const { return lpPrivateData; }
    Result SetStyle(unsigned long dwNewStyle);
    unsigned long GetStyle() const { return dwStyle; }
    Result SetCustomFlags(unsigned long dwFlags);
    unsigned long GetCustomFlags() const { return dwCustomFlags; }
    Result SetToolTipID(unsigned long dwID);
    unsigned long GetToolTipID() const { return dwToolTipID; }
    Result SetToolTipText(const wchar_t* lpText);
    const wchar_t* GetToolTipText() const { return lpToolTipText; }
    unsigned long GetID() const { return dwID; }
    unsigned long GetType() const { return dwType; }
    CSys_String* GetControlName() { return &kName; }

protected:
    // The default handling of every message (see core_ggui_window.cpp).
    virtual GuiResult HandleMessage(CG_Window* lpSender, unsigned long dwMessage, unsigned long dwParam,
                                    void* lpData);
    void* GetRenderContext() const { return lpRenderCallbackData; }
    // The rectangle {x, y, width, height}.
    TRectangle<float> GetRectangle() const { return TRectangle<float>(fX, fY, fWidth, fHeight); }

    unsigned long dwType;

private:
    template <class T> T* AddControl(unsigned long dwID, unsigned long dwLine);
    template <class T> T* GetTyped(unsigned long dwID) { return static_cast<T*>(GetControl(dwID)); }
    CG_Window* FindNamedChild(const wchar_t* lpName);
    Result MoveChild(CG_Window* lpChild, int bForce, int bToTop);
    Result MoveChild(unsigned long dwID, int bForce, int bToTop);
    Result ReceiveMessage(CG_Window* lpSender, unsigned long dwMessage, unsigned long dwParam, void* lpData);
    Result RaiseChild(CG_Window* lpChild);
    Result GiveFocusToNextTabStop(CG_Window* lpSender);
    Result ValidateKeyFocus();
    Result ValidateMouseFocus();
    Result SetID(unsigned long dwNewID);
    Result MoveTime(float fStep, SMouseInput* lpMouse, float fOffsetX, float fOffsetY, TRectangle<float> kClip,
                    int bActive, CG_Window* lpInheritedWindow, unsigned long dwDepth);
    Result MoveTransition(float fStep);
    Result MoveHover(float fStep, const SMouseInput* lpMouse);
    unsigned long GetStateFlags(const SMouseInput* lpMouse) const;
    Result Render(SMouseInput* lpMouse);
    Result SendRender(unsigned long dwFlags);

    CG_RenderCallback lpRenderCallback;
    CSys_String kName;
    float fX;
    float fY;
    float fWidth;
    float fHeight;
    float fScreenX;
    float fScreenY;
    unsigned long dwID;
    CG_Window* lpParent;               // not owned
    unsigned long dwToolTipID;
    const wchar_t* lpToolTipText;      // not owned, not copied
    int bVisible;
    int bEnabled;
    TPArray<CG_Window, 128> kChildren; // owned; index 0 is the topmost
    unsigned long dwCustomFlags;
    CG_MessageCallback lpMessageCallback;
    CG_InspectCallback lpInspectCallback;
    void* lpInspectData;
    CG_Window* lpCopyReceiver;         // not owned
    SG_RenderData kRenderData;
    void* lpRenderCallbackData;
    float fHoverPercentage;
    float fHoverLength;
    float fHoverTime;
    void* lpPrivateData;
    unsigned long dwStyle;
    unsigned long dwWindowState;
    float fStateTime;
    float fActivationTime;
    float fDeactivationTime;
    CG_Window* lpInherited;            // not owned
    float fBorders[4];                 // left, right, top, bottom

    static CG_Window* lpWindow_FocusKey;
    static CG_Window* lpWindow_FocusMouse;
    static CG_Window* lpWindow_MouseOver;
    // The mouse-over window of the previous frame while CG_System::MoveTime runs.
    static CG_Window* lpWindow_MouseLast;
};
