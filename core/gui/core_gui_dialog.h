// Modal dialogs made of toolkit controls, on the one empty template (104)
// of core.dll, and the message loop the programs run for their whole life.
#pragma once

#include <windows.h>

#include "core_api.h"
#include "core_templates.h"

class CGui_Window;

typedef INT_PTR(CALLBACK* GuiDialogProcedure)(HWND hWnd, UINT uMessage, WPARAM wParam, LPARAM lParam);
typedef Result (*GuiIdleFunction)(void* lpData);

class CORE_API CGui_Dialog
{
public:
    enum : unsigned long { TemplateID = 104 };

    CGui_Dialog();
    ~CGui_Dialog();
    // A copy would delete the same controls twice.
    CGui_Dialog(const CGui_Dialog&) = delete;
    CGui_Dialog& operator=(const CGui_Dialog&) = delete;

    // Runs the dialog modally; the procedure gets this object as the lParam
    // of WM_INITDIALOG. The value given to Exit, or DialogBoxParamW's failure
    // value (0 or -1), which is logged with the system error.
    long long Create(HWND hParent, GuiDialogProcedure lpProcedure);
    // The same on any module's template.
    long long CreateFromTemplate(HINSTANCE hModule, unsigned long dwTemplate, HWND hParent,
                                 GuiDialogProcedure lpProcedure);

    Result SetWindow(HWND hWnd);
    HWND GetWindow() const { return hWnd; }
    static CGui_Dialog* GetDialogFromHwnd(HWND hWnd);

    Result SetText(const wchar_t* lpText);
    // Gives the dialog a client area of width x height and keeps it topmost.
    Result SetSize(unsigned long dwWidth, unsigned long dwHeight);
    Result CenterOnPrimaryMonitor(unsigned long dwWidth, unsigned long dwHeight);
    Result Exit(unsigned long dwResult);
    Result ForceRedraw();

    // The caller appends the controls it creates with the dialog window as
    // their outside parent, as counted allocations (AddControlToDialog does
    // it); Destroy deletes them, the removals only forget them (the last
    // control moves into the gap) and leave them to the caller.
    TArray<CGui_Window*>& GetChildList() { return kControls; }
    CGui_Window* GetControl(unsigned long dwID);
    unsigned long GetControlIndexFromID(unsigned long dwID);
    unsigned long GetControlIndexFromAddress(CGui_Window* lpControl);
    Result ActivateOnly(unsigned long dwID);
    Result RemoveControlByIndex(unsigned long dwIndex);
    Result RemoveControlByID(unsigned long dwID);
    Result RemoveAllControls();
    Result Destroy();

    void* GetUserData() const { return lpUserData; }
    Result SetUserData(void* lpData)
    {
        lpUserData = lpData;
        return Res_Ok;
    }

private:
    bool OuterSize(unsigned long dwWidth, unsigned long dwHeight, int& iOuterWidth, int& iOuterHeight);

    HWND hWnd;
    TArray<CGui_Window*> kControls;
    void* lpUserData;
};

// Dispatches the thread's messages until WM_QUIT (which is dispatched too)
// and returns 1. With an idle function it never waits: the function runs
// whenever the queue is empty. Without one it waits for the next message.
// The window argument is not used.
CORE_API Result RunMessageLoop(HWND hWnd, GuiIdleFunction lpIdle, void* lpData);
