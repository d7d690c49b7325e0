// The window base of the toolkit: one object per Win32 window of the
// toolkit's classes, owning the child controls created through it.
#pragma once

#include <windows.h>

#include "core_api.h"
#include "core_gui_bitmap.h"
#include "core_math_color.h"
#include "core_gui_theme.h"
#include "core_templates.h"

class CGui_Window;
class CGui_Button;
class CGui_ColorButton;
class CGui_Edit;
class CGui_Grid;
class CGui_PanelHolder;
class CGui_RichEdit;
class CGui_Scrollbar;
class CGui_Slider;
class CGui_Static;
class CGui_Progress;
class CGui_Meter;
class CGui_IconWorkspace;
class CGui_ImageHolder;
class CGui_TextDisplay;
class CGui_StatsGraph;
class CGui_NodeWorkspace;
class CGui_WorkspaceRenderer;
class CGui_ScriptEditor;
class CGui_RangeEditor;
class CGui_Timeline;
class CGui_Spliner;
class CGui_GradientEditor;
class CGui_Sequencer;
class CGui_Tab;
class CGui_TabLine;
class CGui_Tree;
class CGui_TreeEx;
class CGui_List;
class CGui_ListContainer;
class CGui_DataList;
class CGui_ImageList;
class CGui_Tooltip;

// Notifications a control sends to its parent; wParam is the sender's id.
enum
{
    GWM_Click = WM_USER + 100,
    GWM_Refresh = WM_USER + 101,
    GWM_RightClick = WM_USER + 102,
    GWM_DoubleClick = WM_USER + 103,
    GWM_Changed = WM_USER + 106,
    GWM_PaintRequest = WM_USER + 107,
    GWM_MouseOver = WM_USER + 108,
    GWM_ColorPickerClosed = WM_USER + 109,
    GWM_NodeActivated = WM_USER + 110,
    GWM_NodeMenu = WM_USER + 111,
    GWM_Dropped = WM_USER + 112,
    GWM_MouseLeft = WM_USER + 113,
    GWM_TrayIcon = WM_USER + 114,
};

// Style flags of CGui_Window::Create.
enum
{
    GWF_Child = 0x02,
    GWF_Popup = 0x04,
    GWF_AppToolWindow = 0x08,
    GWF_ToolCaption = 0x10,
    GWF_Hidden = 0x20,
};

// Attached to a window to handle its messages without deriving a class;
// returning 1 hands the message to DefWindowProcW.
typedef Result (*GuiMessageFunction)(HWND hWnd, unsigned int uMessage, unsigned long long qwParam, long long qlParam,
                                     void* lpData);

CORE_API LRESULT CALLBACK GuiWindowProc(HWND hWnd, UINT uMessage, WPARAM wParam, LPARAM lParam);

extern "C" CORE_API const wchar_t* const gszGuiWindowClass;
extern "C" CORE_API const wchar_t* const gszGuiWindowClassDblClick;

// Registers "Gui Window Class" and "Gui Window Class - DblClick" for the
// given instance; a failure is logged and the other class still registered.
CORE_API Result RegisterGuiWindowClasses(HINSTANCE hInstance);

class CORE_API CGui_RenderCallback
{
public:
    typedef Result (*RenderFunction)(CGui_Theme* lpTheme, int x, int y, int iWidth, int iHeight, void* lpData);

    CGui_RenderCallback() : lpRenderFunction(nullptr), lpRenderData(nullptr) {}
    Result SetRenderCallback(RenderFunction lpFunction, void* lpData)
    {
        lpRenderFunction = lpFunction;
        lpRenderData = lpData;
        return Res_Ok;
    }
    Result RenderCallback(CGui_Theme* lpTheme, int x, int y, int iWidth, int iHeight)
    {
        if (lpRenderFunction)
            lpRenderFunction(lpTheme, x, y, iWidth, iHeight, lpRenderData);
        return Res_Ok;
    }

private:
    RenderFunction lpRenderFunction;
    void* lpRenderData;
};

struct SGuiCommandNotify
{
    SGuiCommandNotify() : qwValue(0), dwValue(0), qwFirst(0), qwSecond(0) {}
    unsigned long long qwValue;
    unsigned long dwValue;
    unsigned long long qwFirst;
    unsigned long long qwSecond;
};

class CORE_API CGui_Window
{
public:
    CGui_Window();
    virtual ~CGui_Window();
    // A copy would share the window and the children and delete them twice.
    CGui_Window(const CGui_Window&) = delete;
    CGui_Window& operator=(const CGui_Window&) = delete;

    virtual int HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam);
    virtual long long SendMessageToParent(unsigned int uMessage, unsigned long long qwParam, long long qlParam);
    virtual Result SetMessageFunction(GuiMessageFunction lpFunction, void* lpData);
    virtual Result ProcessMessageFunction(unsigned int uMessage, unsigned long long qwParam, long long qlParam);

    Result Create(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    Result Destroy();

    static CGui_Window* GetWindowFromHwnd(HWND hWnd);

    // Children.
    CGui_Window* AddWindow(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    CGui_Window* GetWindow(unsigned long dwID) { return GetControl(dwID); }
    // Controls: created as the last child with this window's theme (see
    // AddControlToWindow); null only when the control cannot be allocated.
    // The getters give the first child of that id when it is of that kind
    // (or derives from it); null when there is none or it is another kind.
    CGui_Button* AddButton(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    CGui_Button* GetButton(unsigned long dwID);
    CGui_ColorButton* AddColorButton(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    CGui_ColorButton* GetColorButton(unsigned long dwID);
    CGui_Edit* AddEdit(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    CGui_Edit* GetEdit(unsigned long dwID);
    CGui_Grid* AddGrid(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    CGui_Grid* GetGrid(unsigned long dwID);
    CGui_PanelHolder* AddPanelHolder(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    CGui_PanelHolder* GetPanelHolder(unsigned long dwID);
    CGui_RichEdit* AddRichEdit(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    CGui_RichEdit* GetRichEdit(unsigned long dwID);
    CGui_Scrollbar* AddScrollbar(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    CGui_Scrollbar* GetScrollbar(unsigned long dwID);
    CGui_Slider* AddSlider(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    CGui_Slider* GetSlider(unsigned long dwID);
    CGui_Static* AddStatic(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    CGui_Static* GetStatic(unsigned long dwID);
    CGui_Progress* AddProgress(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    CGui_Progress* GetProgress(unsigned long dwID);
    CGui_Meter* AddMeter(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    CGui_Meter* GetMeter(unsigned long dwID);
    CGui_IconWorkspace* AddIconWorkspace(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    CGui_IconWorkspace* GetIconWorkspace(unsigned long dwID);
    CGui_ImageHolder* AddImageHolder(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    CGui_ImageHolder* GetImageHolder(unsigned long dwID);
    CGui_TextDisplay* AddTextDisplay(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    CGui_TextDisplay* GetTextDisplay(unsigned long dwID);
    CGui_StatsGraph* AddStatsGraph(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    CGui_StatsGraph* GetStatsGraph(unsigned long dwID);
    // Node-graph widgets (core_gui_nodeworkspace.cpp).
    CGui_NodeWorkspace* AddNodeWorkspace(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    CGui_NodeWorkspace* GetNodeWorkspace(unsigned long dwID);
    CGui_WorkspaceRenderer* AddWorkspaceRenderer(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    CGui_WorkspaceRenderer* GetWorkspaceRenderer(unsigned long dwID);
    // The script editor (core_gui_scripteditor.cpp).
    CGui_ScriptEditor* AddScriptEditor(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    CGui_ScriptEditor* GetScriptEditor(unsigned long dwID);
    // Time-axis widgets (core_gui_floatworkspace.cpp, core_gui_timeline.cpp, core_gui_spliner.cpp).
    CGui_RangeEditor* AddRangeEditor(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    CGui_RangeEditor* GetRangeEditor(unsigned long dwID);
    CGui_Timeline* AddTimeline(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    CGui_Timeline* GetTimeline(unsigned long dwID);
    CGui_Spliner* AddSpliner(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    CGui_Spliner* GetSpliner(unsigned long dwID);
    // Gradient editor and sequencer (core_gui_gradienteditor.cpp, core_gui_sequencer.cpp).
    CGui_GradientEditor* AddGradientEditor(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    CGui_GradientEditor* GetGradientEditor(unsigned long dwID);
    CGui_Sequencer* AddSequencer(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    CGui_Sequencer* GetSequencer(unsigned long dwID);
    // Tabs, trees and lists (core_gui_factory.cpp).
    CGui_Tab* AddTab(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    CGui_Tab* GetTab(unsigned long dwID);
    CGui_TabLine* AddTabLine(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    CGui_TabLine* GetTabLine(unsigned long dwID);
    CGui_Tree* AddTree(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    CGui_Tree* GetTree(unsigned long dwID);
    CGui_TreeEx* AddTreeEx(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    CGui_TreeEx* GetTreeEx(unsigned long dwID);
    CGui_List* AddList(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    CGui_List* GetList(unsigned long dwID);
    CGui_ListContainer* AddListContainer(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    CGui_ListContainer* GetListContainer(unsigned long dwID);
    CGui_DataList* AddDataList(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    CGui_DataList* GetDataList(unsigned long dwID);
    // Image list and tooltip (core_gui_factory.cpp).
    CGui_ImageList* AddImageList(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    CGui_ImageList* GetImageList(unsigned long dwID);
    CGui_Tooltip* AddTooltip(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    CGui_Tooltip* GetTooltip(unsigned long dwID);
    CGui_Window* GetControl(unsigned long dwID);
    CGui_Window* GetControlFromIndex(unsigned long dwIndex);
    unsigned long GetControlIndexFromID(unsigned long dwID);
    unsigned long GetControlIndexFromAddress(CGui_Window* lpControl);
    TPArray<CGui_Window, 128>& GetChildList() { return kChildren; }
    unsigned long GetFreeControlID();
    Result RemoveControlByAddress(CGui_Window* lpControl);
    Result RemoveControlByIndex(unsigned long dwIndex);
    Result RemoveControlByID(unsigned long dwID);
    Result RemoveAllControls();

    // Geometry.
    int GetWidth();
    int GetHeight();
    Result RefreshSize();
    int GetX();
    int GetY();
    Result SetPosition(int x, int y);
    Result SetPosition(int x, int y, int iWidth, int iHeight);
    Result SetSize(int iWidth, int iHeight);
    Result AlignToGrid(int iGridX, int iGridY);
    Result Resize();
    int IsMouseOver();
    int GetWindowStatus();
    // As IsMouseOver, at the cursor position of the last message the thread
    // took from its queue (no round trip to the display: used while painting).
    int IsMessagePosOver();

    // Visibility and state.
    Result Show();
    Result Hide();
    Result ActivateOnly(unsigned long dwID);
    Result Enable();
    Result Disable();
    int IsEnabled();
    int IsVisible();
    Result SetTitle(const wchar_t* lpText);
    Result SetWindowTextW(const wchar_t* lpText);
    Result Redraw();
    Result ForceRedraw();
    Result Refresh();

    // Paints the window once and saves the rectangle (x, y, width, height)
    // of the back buffer as an opaque 32-bit TGA image; Res_Error without a
    // theme or when the file cannot be written.
    Result RenderToFile(const wchar_t* lpPath, int x, int y, int iWidth, int iHeight);

    // Attributes.
    unsigned long GetRender() const { return dwRender; }
    Result SetRender(unsigned long dwNewRender) { dwRender = dwNewRender; return Res_Ok; }
    unsigned long GetFlags() const { return dwFlags; }
    Result SetFlags(unsigned long dwNewFlags) { dwFlags = dwNewFlags; return Res_Ok; }
    unsigned long GetID() const { return dwID; }
    Result SetID(unsigned long dwNewID) { dwID = dwNewID; return Res_Ok; }
    void* GetUserData() const { return lpUserData; }
    Result SetUserData(void* lpData) { lpUserData = lpData; return Res_Ok; }
    CMath_Color GetTextColor() const { return kTextColor; }
    Result SetTextColor(CMath_Color kColor) { kTextColor = kColor; return Res_Ok; }
    CMath_Color GetBackColor() const { return kBackColor; }
    Result SetBackColor(CMath_Color kColor) { kBackColor = kColor; return Res_Ok; }
    CGui_Bitmap* GetBackground() const { return lpBackground; }
    Result SetBackground(CGui_Bitmap* lpBitmap) { lpBackground = lpBitmap; return Res_Ok; }
    unsigned long GetBitmapAlignment() const { return dwBitmapAlignment; }
    Result SetBitmapAlignment(unsigned long dwAlignment) { dwBitmapAlignment = dwAlignment; return Res_Ok; }
    CGui_Theme* GetTheme() const { return lpTheme; }
    Result SetTheme(CGui_Theme* lpNewTheme);
    CGui_Window* GetParent() const { return lpParent; }
    Result SetParent(CGui_Window* lpNewParent) { lpParent = lpNewParent; return Res_Ok; }
    Result SetParentOutside(HWND hWnd) { hOutsideParent = hWnd; return Res_Ok; }
    HWND GetHwnd() const { return hWnd; }
    // Called when the system has destroyed the window on its own.
    void ForgetHwnd() { hWnd = nullptr; }

    // The window that held the mouse capture before a control began a drag.
    static HWND hwndPreviousCapture;

protected:
    // The Win32 parent of a new window: the parent control's, else the outside one.
    HWND GetCreationParent() const;
    // Top-left corner in the parent control's client coordinates.
    bool GetPositionInParent(POINT& kPoint);
    // Stores the object in the window, shows it unless hidden, reads the size.
    void AttachCreatedWindow(bool bShow);
    // The creation of every control: stores the three words, makes a visible
    // child window of the class with the id as control id; on failure logs
    // the given line with the system's error code in brackets at level 3 and
    // returns Res_Error.
    Result CreateControlWindow(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags,
                               const wchar_t* lpClass, const wchar_t* lpFailure);

    HWND hWnd;
    HWND hOutsideParent;
    CGui_Window* lpParent;
    TPArray<CGui_Window, 128> kChildren;
    unsigned long dwID;
    unsigned long dwRender;
    unsigned long dwFlags;
    CGui_Theme* lpTheme;
    int iWidth, iHeight;
    void* lpUserData;
    GuiMessageFunction lpMessageFunction;
    void* lpMessageData;
    CMath_Color kTextColor;
    CMath_Color kBackColor;
    CGui_Bitmap* lpBackground;
    unsigned long dwBitmapAlignment;
};
