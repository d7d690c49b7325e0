// Key bindings (four tables of 256 keys: plain, Ctrl, Shift, Ctrl+Shift) and
// the mouse state record.
#pragma once

#include "core_api.h"
#include "core_file_ioobject.h"
#include "core_system_string.h"
#include "core_templates.h"

// Lets a program look up what a key press means and ask where the mouse is. Bindings enter by
// number through BindKey, by name, or from a parser through Load, and a key press is answered by
// GetKeyAlias. The mouse class reads the cursor position from the system when asked, but learns of
// buttons only through its Press and Release calls, so the code that receives button messages has
// to make them. The two classes share no state.
class CFile_Saver;

class CORE_API CSys_KeyAliasTable : public CFile_IOObject
{
public:
    // Unbound serves both as "no action" and as "no key", so it can be neither a key code nor a
    // usable action number.
    enum : unsigned long { NumKeys = 256, Unbound = 0xFFFFFFFF };

    CSys_KeyAliasTable();
    ~CSys_KeyAliasTable() override;
    CSys_KeyAliasTable(const CSys_KeyAliasTable&) = delete;
    CSys_KeyAliasTable& operator=(const CSys_KeyAliasTable&) = delete;

    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    Result Save(CFile_Saver* lpSaver) override;

    Result SetStringTable(TPArray<CSys_String>* lpActionNames);
    Result SetDefaultKeyDescriptions();
    Result SetKeyDescription(unsigned long dwKey, const wchar_t* lpText);
    const wchar_t* GetKeyDescription(unsigned long dwKey) const;

    Result BindKey(int bShift, int bCtrl, unsigned long dwKey, unsigned long dwAction);
    unsigned long GetKeyAlias(int bShift, int bCtrl, unsigned long dwKey) const;
    Result BindNamedAction(int bShift, int bCtrl, unsigned long dwKey, const wchar_t* lpAction);
    Result BindNamedKeyAction(int bShift, int bCtrl, const wchar_t* lpKeyName, const wchar_t* lpAction);
    Result GetKeyForAction(unsigned long dwAction, int& bShift, int& bCtrl, unsigned long& dwKey) const;
    Result RemoveBindingsForAction(int bShift, int bCtrl, unsigned long dwAction);

private:
    static unsigned long TableOf(int bShift, int bCtrl);
    unsigned long FindKeyByName(const wchar_t* lpText) const;
    unsigned long FindAction(const wchar_t* lpText) const;

    // First index is the table from TableOf, second the key code; a cell holds an index into
    // lpActionNames or Unbound.
    unsigned long dwTables[4][NumKeys];
    // Borrowed from the caller, and null until SetStringTable is called.
    TPArray<CSys_String>* lpActionNames;
    // Indexed by key code and filled in the constructor.
    TPArray<CSys_String> kKeyNames;
};

class CORE_API CSys_MouseTracker
{
public:
    CSys_MouseTracker();

    Result Update();
    Result UpdateFromHwnd(void* hWnd);
    Result SetMousePos(float fX, float fY);
    float GetMouseX() const { return fMouseX; }
    float GetMouseY() const { return fMouseY; }

    Result PressLMB() { return SetButton(0, 1); }
    Result ReleaseLMB() { return SetButton(0, 0); }
    Result PressMMB() { return SetButton(1, 1); }
    Result ReleaseMMB() { return SetButton(1, 0); }
    Result PressRMB() { return SetButton(2, 1); }
    Result ReleaseRMB() { return SetButton(2, 0); }
    Result PressButton4() { return SetButton(3, 1); }
    Result ReleaseButton4() { return SetButton(3, 0); }
    Result PressButton5() { return SetButton(4, 1); }
    Result ReleaseButton5() { return SetButton(4, 0); }
    Result PressButton6() { return SetButton(5, 1); }
    Result ReleaseButton6() { return SetButton(5, 0); }
    Result PressButton7() { return SetButton(6, 1); }
    Result ReleaseButton7() { return SetButton(6, 0); }
    Result PressButton8() { return SetButton(7, 1); }
    Result ReleaseButton8() { return SetButton(7, 0); }
    Result PressButton9() { return SetButton(8, 1); }
    Result ReleaseButton9() { return SetButton(8, 0); }
    int IsLMBDown() const { return bButtons[0]; }
    int IsMMBDown() const { return bButtons[1]; }
    int IsRMBDown() const { return bButtons[2]; }

    Result ShowCursor();
    Result HideCursor();
    Result WriteInfo(const wchar_t* lpTitle, CFile_Saver* lpLog, int bWithTable);

private:
    // The index is not checked; the callers above pass 0 to 8, matching the nine elements of
    // bButtons. A tenth button needs a larger array first.
    Result SetButton(int dwIndex, int bValue)
    {
        bButtons[dwIndex] = bValue;
        return Res_Ok;
    }

    float fMouseX;
    float fMouseY;
    // The order is left, middle, right, then buttons 4 to 9, so the right button is at 2, not 1.
    int bButtons[9];
};
