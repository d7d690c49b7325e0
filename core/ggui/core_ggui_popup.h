// CG_Popup: a context menu of text lines. The engine keeps one under the
// desktop; a caller sets its origin, width, clip rectangle, callback window
// and popup id, calls Activate (which empties it) and adds the lines. The
// popup then holds the mouse focus, so the next button release anywhere
// reaches it: the release gives the focus back to the window that had it,
// starts the hide transition and, when the pointer is over a selectable line,
// sends Message_PopupItemSelected (param: the popup id, data: the line) to
// the callback window (one still in the popup's tree: a callback window
// deleted since it was set gets nothing and is forgotten).
//
// Placement (RepositionPopup, after every added line), with W the width, L
// the line height and n the line count: the popup is W x nL at the origin;
// alignment bit 1 makes the origin its right edge, bit 2 its bottom edge; a
// popup that would pass the clip rectangle's right or bottom edge is pushed
// back inside it. The left and top edges are never corrected.
//
// Not copyable: a copy would share the line array.
#pragma once

#include "core_ggui_window.h"

class CORE_API CG_Popup : public CG_Window
{
public:
    enum
    {
        Align_OriginRight = 0x1,
        Align_OriginBottom = 0x2,
        TextSize = 2048,
    };
    // Line types 1 and 2 cannot be chosen; the game uses 1 for separators and
    // 0xFFFFFFFF for ordinary lines.
    enum : unsigned long
    {
        ItemType_Separator = 1,
        ItemType_Disabled = 2,
        ItemType_Normal = 0xFFFFFFFF,
    };

    struct SPopupItem
    {
        unsigned long dwValue;
        unsigned long dwID;
        unsigned long dwType;
        wchar_t szText[TextSize];
        // 0..1, raised by the engine's frame while the pointer is over the line.
        float fHighlight;
        void* lpData; // not owned
        // Filled when the line is chosen: the pointer on the screen, and
        // relative to the popup's left edge and to the top of the line.
        float fPointerX;
        float fPointerY;
        float fLocalX;
        float fLocalY;
    };

    CG_Popup();
    ~CG_Popup() override;
    CG_Popup(const CG_Popup&) = delete;
    CG_Popup& operator=(const CG_Popup&) = delete;

    Result Create() override;

    // Appends a line (the text cut to 2047 characters, null as empty), then
    // places the popup. Res_Error only when the line cannot be allocated.
    Result AddPopupItem(unsigned long dwID, const wchar_t* lpText, unsigned long dwValue, unsigned long dwType,
                        void* lpData);
    Result AddPopupItem(unsigned long dwID, const wchar_t* lpText, unsigned long dwValue, unsigned long dwType);
    Result RepositionPopup();
    // Starts the show transition, sends itself Message_Show, takes the mouse
    // focus (remembering who had it) and deletes every line.
    Result Activate();
    // Closes the popup without a choice, as a release outside it does: the
    // focus goes back to the window that had it and the hide transition
    // starts (also when the popup does not hold the focus).
    Result Close();

    unsigned long GetNumItems() const { return kItems.GetNumItems(); }
    // Null at or past the line count.
    SPopupItem* GetItem(unsigned long dwIndex) const { return kItems.Get(dwIndex); }

    TRectangle<float> GetClipRect() const { return kClip; }
    Result SetClipRect(const TRectangle<float>& kRect);
    unsigned long GetAlignment() const { return dwAlignment; }
    Result SetAlignment(unsigned long dwNew);
    float GetOriginX() const { return fOriginX; }
    Result SetOriginX(float x);
    float GetOriginY() const { return fOriginY; }
    Result SetOriginY(float y);
    float GetLineHeight() const { return fLineHeight; }
    Result SetLineHeight(float fHeight);
    CG_Window* GetCallbackWindow() const { return lpCallbackWindow; }
    Result SetCallbackWindow(CG_Window* lpWindow);
    unsigned long GetPopupID() const { return dwPopupID; }
    Result SetPopupID(unsigned long dwID);

protected:
    GuiResult HandleMessage(CG_Window* lpSender, unsigned long dwMessage, unsigned long dwParam,
                            void* lpData) override;

private:
    Result Release(const SMouseInput* lpMouse);
    Result SelectAt(float x, float y);
    int IsStillInTree(CG_Window* lpWindow) const;

    TPArray<SPopupItem, 128> kItems;
    TRectangle<float> kClip;
    unsigned long dwAlignment;
    float fOriginX;
    float fOriginY;
    float fLineHeight;
    CG_Window* lpCallbackWindow; // not owned
    unsigned long dwPopupID;
    CG_Window* lpPreviousFocus;  // not owned; may have been deleted since Activate
};
