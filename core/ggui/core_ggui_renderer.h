// CG_Renderer: the look of the in-game GUI. Windows draw nothing themselves;
// the renderer owns their control layouts (a tree keyed by file path), gives
// windows their layouts, draws a window's layout each frame in the look that
// fits its state and kind, draws its gizmos, plays the sounds a layout
// attaches to GUI messages, measures how long the mouse has rested on one
// window (the tooltip time) and builds window trees from ".guiscript" files.
//
// Look selection (RenderControl, RenderLayout): GUIState_Disabled draws list
// 3, else GUIState_LButtonDown list 1, else GUIState_MouseOver list 2, else
// list 0. Check boxes ignore the flags: ticked draws list 1, else list 2.
//
// Layouts live until Destroy or the destructor; Destroy also takes them out
// of every window of the input system's tree and removes the renderer's
// inspect callback there, so surviving windows neither draw freed layouts
// nor call into a dead renderer; so the input system given to Create must
// outlive the renderer (or be detached first with SetGui(nullptr)). Not
// copyable. Main thread only.
#pragma once

#include "core_api.h"
#include "core_ggui_gizmo.h"
#include "core_ggui_renderer_layout.h"
#include "core_ggui_window.h"
#include "core_graphics_system_object.h"
#include "core_system_language.h"
#include "core_system_string.h"

class CAudio_System;
class CG_System;
class CGraphics_Texture;

class CORE_API CG_Renderer : public CGraphics_System_Object
{
public:
    typedef CG_ControlLayout CControlLayout;
    typedef CG_ControlLayoutStream CControlLayoutStream;
    typedef CG_MessageInterceptData CMessageInterceptData;
    typedef CG_RendererNode CNode;
    typedef CG_RendererIcon CIcon;
    typedef CG_RendererBitmap2x2 CBitmap2x2;
    typedef CG_RendererBitmap2x1 CBitmap2x1;
    typedef CG_RendererBitmap1x2 CBitmap1x2;
    typedef CG_RendererFont CFont;
    template <class T> using TTreeGui = CG_RendererTreeGui<T>;
    typedef TGraph<CSys_DataNode> Graph;
    // The system clock in milliseconds; the edit caret blinks on it.
    typedef unsigned long (*ClockFunction)();

    enum
    {
        // Messages at or above it never play a layout's sound.
        FirstSilentMessage = 76,
        MaxGizmosPerWindow = SG_RenderData::NumGizmos,
        // Nesting of window-tree files and depth of one file's tree.
        MaxTreeDepth = 64,
    };

    CG_Renderer();
    ~CG_Renderer() override;
    CG_Renderer(const CG_Renderer&) = delete;
    CG_Renderer& operator=(const CG_Renderer&) = delete;

    // Stores the systems (graphics and audio also in the layout tree),
    // destroys all gizmos and, with an input system, installs
    // InspectMessageOnControl on its desktop; windows created afterwards
    // inherit it. Res_Ok.
    Result Create(CGraphics_System* lpGraphics, CAudio_System* lpAudio, CG_System* lpGui);
    // Gizmos and layouts deleted (see the top of the file). Res_Ok.
    Result Destroy();
    Result Invalidate() { return Res_Ok; }
    Result Restore() { return Res_Ok; }
    // Tooltip time: += step (at most 1) while the mouse-over window stays
    // the same, 0 after a change, -1 without an input system; then the
    // gizmos move with the view size. Res_Ok.
    Result MoveTime(float fStep);

    // Res_Ok with the layout in the handle, Res_Error and an empty handle
    // when the tree gives none. Flag 0x100 reloads a known layout.
    Result CreateResource(CG_RendererLayoutHandle& kHandle, const wchar_t* lpPath, unsigned long dwFlags);
    // Res_Error for a null window or path; the layout is requested with 0x100
    // in the editor (gbEditor 1). The window gets {layout, empty gizmo
    // handles} when a layout results; Res_Ok also when none does.
    Result SetLayout(CG_Window* lpWindow, const wchar_t* lpPath);
    // Res_Error for a null window or an empty handle.
    Result SetLayoutFromHandle(CG_Window* lpWindow, CG_RendererLayoutHandle& kHandle);

    // Draws the window's layout (phase 0) or its gizmos (other phases). The
    // fade comes from the window's inherited window: its state percentage
    // while showing, 1 minus it while hiding. Res_Error for a null window.
    Result RenderControl(CG_Window* lpWindow, unsigned long dwFlags, unsigned long dwPhase, void* lpUnused);
    // Draws a layout for an element that is not a window (or in a window's
    // place). Res_Error for an empty handle. With a scroll bar or slider the
    // caller's rectangle becomes the window's screen rectangle.
    Result RenderLayout(CG_RendererLayoutHandle& kHandle, TRectangle<float>& kRect, float fFade, unsigned long dwFlags,
                        const wchar_t* lpText, CG_Window* lpWindow);
    Result RenderLayout(CG_RendererLayoutHandle& kHandle, TRectangle<float>& kRect, float fFade, unsigned long dwFlags,
                        const wchar_t* lpText)
    {
        return RenderLayout(kHandle, kRect, fFade, dwFlags, lpText, nullptr);
    }
    // Plays every sound entry of the window's layout for the message (volume
    // 1, once); messages of 76 or more play nothing. Res_Ok.
    Result InspectMessageOnControl(CG_Window* lpWindow, unsigned long dwMessage, unsigned long dwParam,
                                   const void* lpData);

    // Window trees from ".guiscript" node graphs (core_ggui_renderer_tree.cpp).
    // Res_Error when the graph has no "Desktop" node. A control's identifier
    // is its node's "control_id" argument when that is 0 or more, else the
    // number of children its parent had when it was added.
    Result CreateControlTree(CG_Window* lpParent, Graph* lpGraph);
    // Always Res_Ok; a file that cannot be read (logged), has no "Desktop",
    // or is already being built further up (logged) builds nothing.
    Result CreateControlTreeFromFile(CG_Window* lpParent, const wchar_t* lpPath);

    // Texts of the folder below the current directory into the text holder.
    Result LoadLanguageFromFolder(const wchar_t* lpFolder);
    CSys_Text* GetText(const wchar_t* lpKey) { return kTextHolder.GetText(lpKey); }

    CG_System* GetGui() const { return lpGui; }
    Result SetGui(CG_System* lpSystem);
    CAudio_System* GetAudioSystem() const { return lpAudio; }
    Result SetAudioSystem(CAudio_System* lpSystem);
    CG_GizmoSystem* GetGizmoSystem() { return &kGizmos; }
    CGraphics_Texture* GetDefaultTexture() const { return lpDefaultTexture; }
    Result SetDefaultTexture(CGraphics_Texture* lpTexture);
    CSys_Language* GetLanguage() const { return lpLanguage; }
    Result SetLanguage(CSys_Language* lpNewLanguage);
    float GetToolTipTime() const { return fToolTipTime; }
    Result SetToolTipTime(float fTime);
    CG_Window* GetToolTipWindow() const { return lpToolTipWindow; }
    TTreeGui<CControlLayout>* GetLayoutTree() { return &kLayouts; }
    CSys_String* GetTextBuffer() { return &kTextBuffer; }
    CSys_TextHolder* GetTextHolder() { return &kTextHolder; }
    // Null restores the system clock.
    static Result SetClock(ClockFunction lpFunction);
    static unsigned long GetClock();

protected:
    Result _RenderStream(CG_Window* lpWindow, unsigned long dwFlags, CControlLayoutStream* lpStream, float fFade,
                         const wchar_t* lpText, const TRectangle<float>& kRect);
    // 1 when the node stood for a window (whose children were then built).
    int _LinkGui(Graph* lpGraph, unsigned long dwNode, CG_Window* lpParent);
    Result _InitCommonValues(Graph* lpGraph, TKNode<CSys_DataNode>* lpNode, CG_Window* lpControl,
                             unsigned long dwNode);

private:
    struct STreeBuild;
    static STreeBuild* CreateTreeBuild();
    static void DeleteTreeBuild(STreeBuild* lpState);

    static Result InspectCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                  unsigned long dwParam, void* lpData, void* lpInspectData);
    static unsigned long ChooseList(unsigned long dwFlags);
    unsigned long LayoutFlags() const;
    Result GiveLayout(CG_Window* lpWindow, const wchar_t* lpPath);
    Result RenderGizmos(CG_Window* lpWindow, float fFade);
    Result RenderFontNode(CG_Window* lpWindow, CFont* lpNode, float fFade, const wchar_t* lpText,
                          const TRectangle<float>& kRect);
    Result RenderEditCaret(CGraphics_Font* lpFont, CG_Window* lpWindow, const SFontData& kData,
                           const TRectangle<float>& kChar);
    Result ForgetLayouts(CG_Window* lpWindow);
    Result SetCaption(CSys_String* lpCaption, const wchar_t* lpTitle, int bButton);
    CG_Window* CreateNodeWindow(Graph* lpGraph, TKNode<CSys_DataNode>* lpNode, unsigned long dwNode,
                                CG_Window* lpParent, int* lpStandsForWindow);
    Result InitControl(Graph* lpGraph, TKNode<CSys_DataNode>* lpNode, unsigned long dwNode, CG_Window* lpWindow);
    Result InitScrollbarValues(CG_Scrollbar* lpBar, TKNode<CSys_DataNode>* lpNode);
    Result InitSlider(CG_Slider* lpSlider, TKNode<CSys_DataNode>* lpNode);
    Result InitListBorders(CG_List* lpList, TKNode<CSys_DataNode>* lpNode);
    Result InitListLayouts(CG_List* lpList, TKNode<CSys_DataNode>* lpNode);
    Result InitPanelWindow(CG_Overlapped* lpPanel, TKNode<CSys_DataNode>* lpNode);
    Result BuildChildren(Graph* lpGraph, unsigned long dwNode, CG_Window* lpWindow);
    Result AddGizmo(TKNode<CSys_DataNode>* lpNode, CG_Window* lpWindow, unsigned long* lpCount);
    Result InitScrollbar(CG_Window* lpBar, TKNode<CSys_DataNode>* lpNode, const wchar_t* lpUp, const wchar_t* lpMid,
                         const wchar_t* lpDown);

    CG_System* lpGui;        // not owned
    CAudio_System* lpAudio;  // not owned
    TTreeGui<CControlLayout> kLayouts;
    CG_GizmoSystem kGizmos;
    CGraphics_Texture* lpDefaultTexture; // not owned
    CSys_String kTextBuffer;
    CSys_TextHolder kTextHolder;
    CSys_Language* lpLanguage;   // not owned
    float fToolTipTime;
    CG_Window* lpToolTipWindow;  // not owned
    STreeBuild* lpBuild;         // owned: the files and nodes on the current build path
};
