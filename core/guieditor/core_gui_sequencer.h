// CGui_Sequencer: the animation-track editor. A child window holding a row of
// eleven buttons (ids 0 ... 10: menus and transport), a range editor as the
// time ruler (id 14), a timeline with the track set (id 11), a spline editor
// for the selected TCB line (id 12) and a gradient editor for the selected
// Linear colour line (id 13). It keeps the views on one time window, plays
// the current time, saves and loads the whole track set as one file and
// forwards the group and line API of the timeline's set data.
//
// The track set lives in the timeline; the time values (maximum range = the
// set length, current range = the play position) live in every view and are
// kept equal.
//
// Notifications to the parent (wParam = the sequencer's id): WM_USER+100 for
// "Track Menu" with lParam = the address of the button's screen RECT;
// WM_USER+106 with lParam 0 when keys or the selected line changed, 1 when
// the ranges were changed from the range editor; WM_USER+107 instead of
// painting when render flag 0x100000 is set.
//
// Index results are 0xFFFFFFFF and names null for a bad group or line.
#pragma once

#include <windows.h>

#include "core_api.h"
#include "core_file_ioobject.h"
#include "core_gui_timeline.h"
#include "core_gui_window.h"
#include "core_system_channelset.h"
#include "core_system_string.h"
#include "core_templates_channel.h"

class CGui_Spliner;
class CGui_GradientEditor;
class CGui_RangeEditor;

class CORE_API CGui_Sequencer : public CGui_Window, public CFile_IOObject
{
public:
    enum : unsigned long
    {
        None = 0xFFFFFFFF
    };
    enum : unsigned long
    {
        Timeline_ID = 11,
        Spliner_ID = 12,
        Gradient_ID = 13,
        RangeEditor_ID = 14
    };
    enum : unsigned long
    {
        Play_Playing,
        Play_Paused,
        Play_Stopped
    };
    enum : unsigned long
    {
        Mode_Normal,
        Mode_Mirror,
        Mode_Backward
    };
    enum : unsigned long
    {
        Layout_Half,
        Layout_TopThird,
        Layout_BottomThird,
        Layout_TopQuarter,
        Layout_BottomQuarter
    };

    CGui_Sequencer();
    ~CGui_Sequencer() override;

    // The window, the four views and the eleven buttons; Res_Error when the
    // window cannot be made (logged), then without views.
    Result Create(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    // Forgets the current file.
    Result Destroy();
    // Forgets the current file and deletes every group.
    Result Clear();
    int HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam) override;

    Result SetSaveFileTitle(const wchar_t* lpText);
    Result SetSaveFolder(const wchar_t* lpText);
    Result SetSaveExtension(const wchar_t* lpText);
    const wchar_t* GetCurrentFile() const { return kCurrentFile.Get(); }

    // Forwarded to the timeline; Res_Error without one.
    Result SetTitle(const wchar_t* lpText);
    Result LoadTimelineInitData(const wchar_t* lpPath);
    Result SetTimelineFlags(unsigned long dwFlags);
    Result SetRenderCallback(CGui_Timeline::NodeRenderFunction lpFunction, void* lpData);
    Result SyncScrollbar();

    CSys_ChannelSetData* GetSetData();
    unsigned long CreateGroup(const wchar_t* lpTitle, const wchar_t* lpDescription, unsigned long dwIcon,
                              unsigned long dwSkin, unsigned long dwType);
    unsigned long CreateLine(unsigned long dwGroup, const wchar_t* lpTitle, unsigned long dwControllerType,
                             unsigned long dwSkin);
    unsigned long GetNumGroups();
    const wchar_t* GetGroupName(unsigned long dwGroup);
    unsigned long GetGroupType(unsigned long dwGroup);
    unsigned long GetNumLines(unsigned long dwGroup);
    const wchar_t* GetLineName(unsigned long dwGroup, unsigned long dwLine);
    unsigned long GetNumLineChannelNodes(unsigned long dwGroup, unsigned long dwLine);
    // Res_Error for a bad index or a null channel.
    Result SetLineChannel(unsigned long dwGroup, unsigned long dwLine, const TChannelList<float, 4>* lpChannel);
    Result GetLineChannel(unsigned long dwGroup, unsigned long dwLine, TChannelList<float, 4>* lpChannel);

    // The getters read the timeline (0 without one); the setters write all four views.
    float GetMaxRange();
    Result SetMaxRange(float t);
    float GetCurrentRange();
    Result SetCurrentRange(float t);

    // Advances the play position by the elapsed seconds; the result always
    // lies in [0, maximum range] (a step that is not finite counts as 0).
    Result MoveTime(float fElapsed);
    unsigned long GetPlayState() const { return dwPlayState; }
    unsigned long GetPlayMode() const { return dwPlayMode; }
    float GetSpeed() const { return fSpeed; }
    float GetDirection() const { return fDirection; }
    unsigned long GetLayout() const { return dwLayout; }
    // As the layout menu's first five items: sets the layout and lays out again.
    Result SetLayout(unsigned long dwNewLayout);

    // The timeline's channel-set block; after loading the maximum range is the set length.
    Result Save(CFile_Saver* lpSaver) override;
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;

    // File commands of the animation menu, also for the host. Import and
    // Export As choose through the file dialogs; a file outside the working
    // folder is refused (logged). The current file changes only after a
    // successful load or save.
    Result ImportTrack();
    Result ExportTrack();
    Result ExportTrackAs();
    Result ImportTrackFrom(const wchar_t* lpRelativePath);
    Result ExportTrackTo(const wchar_t* lpRelativePath);
    // Asks first ("WARNING!!!"); Res_Ok only when answered Yes and done.
    Result MoveAllKeysToStart();

    CGui_Spliner* GetSplinerView() const { return lpSpliner; }
    CGui_Timeline* GetTimelineView() const { return lpTimeline; }
    CGui_GradientEditor* GetGradientView() const { return lpGradient; }
    CGui_RangeEditor* GetRangeView() const { return lpRange; }

private:
    void CreateViews();
    void CreateButtons();
    void Paint();
    void Layout();
    void OnButton(unsigned long dwButton);
    void OpenAnimationMenu();
    void OpenLayoutMenu();
    void NotifyParent(long long qlParam);
    void InvalidatePosition(float fFrom, float fTo);
    void OnTimelineChanged(long long qlParam);
    void OnSplinerChanged(long long qlParam);
    void OnRangeSourceChanged(CGui_Window* lpSource, long long qlParam);
    bool AskForTrackFile(bool bSave, wchar_t* lpOut);

    CGui_Spliner* lpSpliner;
    CGui_Timeline* lpTimeline;
    CGui_GradientEditor* lpGradient;
    CGui_RangeEditor* lpRange;
    unsigned long dwLayout;
    unsigned long dwPlayState;
    float fSpeed;
    float fDirection;
    unsigned long dwPlayMode;
    CSys_String kFileTitle;
    CSys_String kFolder;
    CSys_String kExtension;
    CSys_String kCurrentFile;
};
