// The vocabulary of the in-game GUI: message numbers, handler results,
// render-state flags, window style bits and control kinds. Every window,
// control, renderer and game screen talks in these numbers.
//
// Conventions of every message: the sender is the window on whose behalf it
// is sent (the desktop for input from CG_System); "to the parent" means
// SendMessageToParent. Mouse messages carry the SMouseInput of CG_System as
// data, geometry messages a TRectangle<float> {x, y, width, height}. Every
// message a window sends is also copied to its message copy receiver as
// Message_CopyMessage. Messages 1 to 37 are input: a window whose state is not
// 0 (shown) drops them.
#pragma once

enum GuiResult
{
    Processed = 0,   // the message was consumed
    Unprocessed = 1, // the receiver did not take it
};

enum
{
    Message_LButtonDown = 1,
    Message_LButtonUp = 2, // also a button to its parent after a release while it held the mouse (null data)
    Message_LButtonDblClk = 3, // after the press of a double click (CG_System); lists take it as a press
    Message_RButtonDown = 4,
    Message_RButtonUp = 5,
    Message_RButtonDblClk = 6,
    Message_MButtonDown = 7,
    Message_MButtonUp = 8,
    Message_MButtonDblClk = 9,
    Message_Button4Down = 10,
    Message_Button4Up = 11,
    Message_Button5Down = 13,
    Message_Button5Up = 14,
    Message_Button6Down = 16,
    Message_Button6Up = 17,
    Message_Button7Down = 19,
    Message_Button7Up = 20,
    Message_Button8Down = 22,
    Message_Button8Up = 23,
    Message_Button9Down = 25,
    Message_Button9Up = 26,
    Message_MouseWheelUp = 28,
    Message_MouseWheelDown = 29,
    Message_MouseMove = 30,  // every frame, to the mouse-focus or mouse-over window
    Message_MouseEnter = 31, // to the new mouse-over window
    Message_MouseLeave = 32, // to the previous mouse-over window
    Message_KeyDown = 33,    // param: virtual key code
    Message_KeyUp = 34,
    Message_Char = 35,       // param: character
    Message_LastInput = 37,  // 36 and 37 are unused, still in the blocked range
    Message_KeyFocusGained = 38,
    Message_KeyFocusLost = 39,   // data: the new focus window or null
    Message_MouseFocusGained = 40,
    Message_MouseFocusLost = 41, // data: the new focus window or null
    Message_ControlAdded = 42,   // a parent to itself; data: the child
    Message_ControlRemoved = 43, // a parent to a child just before deleting it
    Message_Enable = 44,
    Message_Disable = 45,
    Message_Show = 46,
    Message_Hide = 47,
    Message_Move = 48,           // data: the rectangle
    Message_Dragged = 49,        // a dragging button to its parent
    Message_Resize = 50,         // data: the receiver's rectangle
    Message_DragEnded = 57,      // a button with a drag or size window, to its parent, on release
    Message_IDChanged = 58,      // param: the old id
    Message_RenderDataChanged = 59, // data: the window's SG_RenderData
    Message_AnimationToStart = 60,
    Message_AnimationToEnd = 61,
    Message_AnimationLengthChanged = 62,
    Message_Notify = 63,         // data: SG_CommandNotify
    Message_Clicked = 64,
    Message_DataChanged = 65,
    Message_NextTabStop = 66,
    Message_CopyMessage = 67,    // data: SG_CommandNotify of the copied message
    Message_Broadcast = 70,      // passed on unchanged to every child
    Message_BringToTop = 71,
    Message_WindowStateChanged = 72, // param: the previous state
    Message_TransitionFinished = 73, // param: 2 (shown) or 3 (hidden)
    Message_PopupItemSelected = 74,  // param: popup id
    Message_Render = 75,         // param: render-state flags; data: the client rectangle
    Message_Count = 76,          // numbers from here on are not used
};

// Render-state flags, the param of Message_Render and of the render callback.
enum
{
    GUIState_MouseOver = 0x1,
    GUIState_LButtonDown = 0x2,
    GUIState_OtherButtonDown = 0x4,
    GUIState_RButtonDown = 0x8,
    GUIState_Disabled = 0x10,
    GUIState_PointInside = 0x20,
    GUIState_PostChildRender = 0x40,
};

// Window style bits.
enum
{
    CGWS_CanChangeZ = 0x1, // a press inside the window or a descendant raises it among its siblings
    CGWS_TabStop = 0x2,    // the window takes key focus when Tab moves through its siblings
};

// Control kinds (GetType).
enum
{
    GuiType_Window = 0,
    GuiType_Button = 1,
    GuiType_CheckBox = 2,
    GuiType_Edit = 3,
    GuiType_Scrollbar = 4,
    GuiType_Slider = 5,
    GuiType_Overlapped = 6,
    GuiType_Progress = 7,
    GuiType_Popup = 8,
    GuiType_List = 11,
    GuiType_ControlHolder = 12,
};
