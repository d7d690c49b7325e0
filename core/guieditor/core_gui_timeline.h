// CGui_Timeline: the track editor. It shows and edits one owned
// CSys_ChannelSetData: groups of lines, each line one keyframe channel with a
// controller type, drawn as rows with a name column on the left and the keys
// at their times in the key area on the right. The key area is the float
// workspace's work area (time on x; only horizontal panning).
//
// Rows: from y = top inset - scroll position, every group a header row of
// group height and, when open (flags bit 0 clear), one row of line height per
// line. Indexes are 0xFFFFFFFF for "none"; a selected group without a
// selected line is its header row.
//
// Notifications: WM_USER+106 with the timeline's id, lParam 1 when only the
// view or the selection moved, 0 when the data or the selected line changed.
//
// Files: the template file (group, line and node templates and skins; see
// LoadInitDataFromFile) and the channel-set block (Save / Load).
#pragma once

#include <windows.h>

#include "core_api.h"
#include "core_file_ioobject.h"
#include "core_gui_floatworkspace.h"
#include "core_gui_theme.h"
#include "core_gui_window.h"
#include "core_gui_workspace.h"
#include "core_math_color.h"
#include "core_system_channelset.h"
#include "core_system_console.h"
#include "core_system_string.h"
#include "core_templates.h"

class CGui_Scrollbar;

class CORE_API CGui_Timeline : public CGui_Window,
                               public CGui_RangeControl,
                               public CGui_Workspace2,
                               public CFile_IOObject,
                               public CGui_FloatWorkspace
{
public:
    enum : unsigned long
    {
        None = 0xFFFFFFFF
    };
    // Flags of Create.
    enum : unsigned long
    {
        Flag_ControllerSwitch = 1,
        Flag_EditLineTitles = 2
    };
    enum : unsigned long
    {
        Group_Collapsed = 1
    };

    struct SNodeTemplate
    {
        SNodeTemplate() : dwMaxInstances(0), iDefaultTime(0), iDefaultLength(0) {}
        CSys_String kTitle;
        unsigned long dwMaxInstances;
        int iDefaultTime;
        int iDefaultLength;
    };
    struct SLineTemplate
    {
        SLineTemplate() : dwIcon(0), dwSkin(0), dwMaxInstances(0) {}
        CSys_String kTitle;
        unsigned long dwIcon;
        unsigned long dwSkin;
        unsigned long dwMaxInstances;
        TPArray<SNodeTemplate, 128> kNodes;
    };
    struct SGroupTemplate
    {
        SGroupTemplate() : dwIcon(0), dwSkin(0), dwMaxInstances(0) {}
        CSys_String kTitle;
        CSys_String kDescription;
        unsigned long dwIcon;
        unsigned long dwSkin;
        unsigned long dwMaxInstances;
        TPArray<SLineTemplate, 128> kLines;
    };
    struct CORE_API STimelineSkinData
    {
        STimelineSkinData();
        STimelineSkinData(const STimelineSkinData&) = delete;
        STimelineSkinData& operator=(const STimelineSkinData&) = delete;
        unsigned long dwIcon;
        int iLength;
        CMath_Color kColors[3];
        CGui_Brush kBrushes[3];
    };
    // What the node render callback gets for each key.
    struct STimelineNodeRenderCallback
    {
        CSys_ChannelSetData* lpSetData;
        CSys_ChannelSetData::CGroup* lpGroup;
        CSys_ChannelSetData::CLine* lpLine;
        unsigned long dwGroup;
        unsigned long dwLine;
        unsigned long dwKey;
        int bSelected;
    };
    typedef Result (*NodeRenderFunction)(CGui_Theme* lpTheme, int x, int y, int iWidth, int iHeight,
                                         STimelineNodeRenderCallback& kRecord, void* lpData);

    CGui_Timeline();
    ~CGui_Timeline() override;

    // The window, the five fonts and the scroll bar (child 0); Res_Error only
    // when the window cannot be made (logged).
    Result Create(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    Result Destroy() { return Res_Ok; }
    int HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam) override;

    // Appends the file's templates and skins. A file that cannot be opened is
    // logged and gives Res_Error; the default skin is still added when there
    // is no skin. Skins are generated in either case.
    Result LoadInitDataFromFile(const wchar_t* lpPath);

    // "{", "addsetdata:", the set data's block, "}".
    Result Save(CFile_Saver* lpSaver) override;
    // Replaces the groups by those of every "addsetdata:" block; keys are
    // sorted (times that are not finite are dropped, logged); the maximum
    // range becomes the length.
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;

    CSys_ChannelSetData* GetSetData() { return &kSetData; }
    Result SetTitle(const wchar_t* lpText);
    Result SetLineHeight(int iPixels);
    int GetLineHeight() const { return iLineHeight; }
    int GetGroupHeight() const { return iGroupHeight; }
    Result SyncScrollbar();
    Result SetScrollbarPosition(unsigned long dwPosition);
    unsigned long GetScrollbarPosition() const;
    CGui_Scrollbar* GetScrollbarControl() const { return lpScrollbar; }

    // Swap with the neighbour; nothing at the ends or out of range.
    Result MoveGroupUp(unsigned long dwGroup);
    Result MoveGroupDown(unsigned long dwGroup);
    Result MoveLineUp(unsigned long dwGroup, unsigned long dwLine);
    Result MoveLineDown(unsigned long dwGroup, unsigned long dwLine);

    Result SelectNode(unsigned long dwGroup, unsigned long dwLine, unsigned long dwKey);
    Result RemoveSelection();
    unsigned long GetSelectedNode() const { return dwSelectedKey; }
    unsigned long GetSelectedLine() const { return dwSelectedLine; }
    unsigned long GetSelectedGroup() const { return dwSelectedGroup; }
    const wchar_t* GetEditText() const { return kEditLine.Get(); }

    Result SetRenderCallback(NodeRenderFunction lpFunction, void* lpData);
    Result RenderCallback(CGui_Theme* lpTheme, int x, int y, int iWidth, int iHeight,
                          STimelineNodeRenderCallback& kRecord);

    // Row hit test: 1 on a row (header flag 1 for a group header, line None);
    // lpTop and lpNameColumn may be null.
    Result GetLineOrGroupData(int x, int y, unsigned long* lpGroup, unsigned long* lpLine, int* lpHeader, int* lpTop,
                              int* lpNameColumn);
    // The first key within 10 pixels of x on an open line row at y, or null.
    TChannelList<float, 4>::SData* GetNodeUnderPosition(int x, int y, unsigned long* lpGroup, unsigned long* lpLine,
                                                        unsigned long* lpKey);
    // (key x, row top, 20, 20), all 0 when not found.
    TRectangle<int> GetNodePosition(unsigned long dwGroup, unsigned long dwLine, unsigned long dwKey);
    // Pixel x of a time: left inset + floor(pixel x).
    int KeyX(float fTime) const { return ColumnOf(iWidth, iHeight, fTime); }

    TPArray<SGroupTemplate, 128>& GetGroupTemplates() { return kGroupTemplates; }
    TPArray<STimelineSkinData, 128>& GetTimelineSkins() { return kTimelineSkins; }
    // Skin of a group: its skin number modulo the skin count.
    STimelineSkinData* GetGroupSkin(unsigned long dwGroup);

    // Sum of the row heights, and the rows of open lines plus headers.
    int _GetTotalHeight();
    unsigned long _GetNumVisibleLines();
    Result _GenerateSkins();

private:
    // [model] core_gui_timeline.cpp
    void ParseTemplates(CFile_Parser* lpParser);
    void InitDefaultSkin();
    void SortAllChannels(const wchar_t* lpFile);
    void CopyTitleToEditLine();
    void NotifyParent(long long qlParam);
    bool IsBoolLine(unsigned long dwGroup, unsigned long dwLine);
    CSys_ChannelSetData::CLine* SelectedLine();
    // [input] core_gui_timelineinput.cpp
    void OnLeftDown();
    void OnNameColumnPress(int x, unsigned long g, unsigned long l, int bHeader, int iTop);
    void OnKeyAreaPress(int x, int y, unsigned long g, unsigned long l, int bHeader, int bRow);
    void OnMouseMove(unsigned long long qwParam, long long qlParam);
    void OnRightDown();
    void OnKeyDown(unsigned long dwKey);
    void MoveSelection(bool bUp, bool bCtrl);
    void OnLayout(bool bKeepPosition);
    void OpenGroupMenu(unsigned long g, int iTop);
    void OpenLineMenu(unsigned long g, unsigned long l, int iTop);
    void OpenKeyAreaMenu(unsigned long g, unsigned long l);
    void _ExecuteControllerSwitch(unsigned long g, unsigned long l, int x, int y);
    // [paint] core_gui_timelinepaint.cpp
    void Paint();
    void PaintBackground(HDC hDC);
    void PaintLines(HDC hDC);
    void PaintGroupTexts(HDC hDC, unsigned long g, int iTop, POINT kMouse);
    void PaintKeys(HDC hDC);
    void PaintLineKeys(HDC hDC, unsigned long g, unsigned long l, int iTop);
    void PaintBoolSpans(HDC hDC, CSys_ChannelSetData::CLine* lpLine, int iTop);

    CSys_ChannelSetData kSetData;
    TPArray<SGroupTemplate, 128> kGroupTemplates;
    TPArray<STimelineSkinData, 128> kTimelineSkins;
    unsigned long dwSelectedGroup;
    unsigned long dwSelectedLine;
    unsigned long dwSelectedKey;
    int iDragState;
    CSys_EditLine kEditLine;
    CSys_String kTitle;
    CGui_Font kLineFont, kHoverLineFont, kGroupFont, kHoverGroupFont, kTitleFont;
    CGui_Scrollbar* lpScrollbar;
    int iLineHeight;
    int iGroupHeight;
    NodeRenderFunction lpNodeRender;
    void* lpNodeRenderData;
    // The part being painted (the update rectangle, or the whole window):
    // rows and keys wholly outside it are skipped.
    RECT kPaintBox;
};
