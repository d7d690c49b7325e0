// Single-line text field drawn character by character into the theme's
// back buffer, over the line editor CSys_EditLine (its start placement is
// the selection anchor; the selection runs between anchor and cursor).
//
// Focus selects the whole text (cursor at the end, anchor at 0); the next
// typed key appends (typing does not replace the selection). Enter only
// notifies the parent control's window (WM_USER+106); there is no WM_CHAR
// handling: characters come from the key and the keyboard state. In
// password mode every character is drawn, measured and selected as "*",
// and copying or cutting (Ctrl+C, Ctrl+X, Ctrl+Insert) does nothing.
#pragma once

#include <unordered_map>

#include "core_gui_window.h"
#include "core_math_color.h"
#include "core_system_console.h"
#include "core_system_string.h"

class CORE_API CGui_Edit : public CGui_Window
{
public:
    CGui_Edit();
    ~CGui_Edit() override;
    CGui_Edit(const CGui_Edit&) = delete;
    CGui_Edit& operator=(const CGui_Edit&) = delete;

    Result Create(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    Result Destroy() { return Res_Ok; }
    int HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam) override;

    // Never null; valid until the text changes.
    const wchar_t* GetText() const { return kLine.Get() ? kLine.Get() : L""; }
    // Clears the line and inserts the characters literally, past the
    // maximum length too; cursor and anchor end behind the last one.
    Result SetText(const wchar_t* lpText);
    // Accepted only for 0 < n < 2560; otherwise the limit stays.
    Result SetMaxStringLength(unsigned long dwLength);
    unsigned long GetMaxStringLength() const { return kLine.GetMaxStringLength(); }
    CSys_String& GetEmptyString() { return kEmptyString; }
    Result SetEmptyColor(CMath_Color kColor)
    {
        kEmptyColor = kColor;
        return Res_Ok;
    }
    CMath_Color GetEmptyColor() const { return kEmptyColor; }
    Result SetPassword(int bNewPassword)
    {
        bPassword = bNewPassword;
        return Res_Ok;
    }
    int GetPassword() const { return bPassword; }
    CSys_EditLine& GetEditLine() { return kLine; }

private:
    // A character's box measured at x = 0: its left offset, top, width, height.
    struct SGlyphBox
    {
        int iLeft, iTop, iWidth, iHeight;
    };
    const SGlyphBox& MeasureChar(HDC hDC, CGui_Font* lpFont, wchar_t cChar);
    void Paint();
    void PaintSelection(HDC hDC, CGui_Font* lpFont, unsigned long dwLow, unsigned long dwHigh);
    void PaintText(HDC hDC, CGui_Font* lpFont, unsigned long dwLow, unsigned long dwHigh, POINT& kCaret);
    wchar_t Shown(unsigned long dwIndex) const;
    bool IsCopyKey(unsigned long dwKey) const;

    CSys_EditLine kLine;
    CSys_String kEmptyString;
    CMath_Color kEmptyColor;
    int bPassword;

    // Measured boxes per character, valid for one font, flag word and box.
    std::unordered_map<wchar_t, SGlyphBox> kGlyphs;
    HFONT hGlyphFont;
    unsigned long dwGlyphFlags;
    int iGlyphBoxWidth, iGlyphBoxHeight;
};
