// CGui_NodeWorkspace: the node-graph widget. It edits a TGraph of data nodes
// whose names bind them to the node templates of its template set; beside
// every graph node it keeps a render cache (position, size, instance name,
// marks) at the same index, and three node looks lay out, hit-test and draw
// the nodes.
//
// Conventions: node positions and sizes are logical units of the plane
// (CGui_Workspace); a link slot i of node A holding (B, p) joins input pin i
// of A to output pin p of B; 0xFFFFFFFF means "none" for every index. The
// "panel_" arguments (position, extruded flag, instance name) exist on the
// nodes only while the graph is written or handed out.
#pragma once

#include <windows.h>

#include "core_api.h"
#include "core_file_ioobject.h"
#include "core_gui_window.h"
#include "core_gui_workspace.h"
#include "core_system_console.h"
#include "core_system_datanode.h"
#include "core_system_profiler.h"
#include "core_templates_graph.h"

class CGui_NodeWorkspace;

class CORE_API CGui_NodeWorkspace : public CGui_Window,
                                    public CFile_IOObject,
                                    public CGui_RenderCallback,
                                    public CGui_Workspace,
                                    public CGui_Workspace2,
                                    public CSys_ProfilerSystem_Object
{
public:
    typedef TKNode<CSys_DataNode> Node;
    typedef TGraph<CSys_DataNode> Graph;
    typedef Result (*NodeCallback)(CGui_NodeWorkspace* lpWorkspace, Node* lpNode, unsigned long a, unsigned long b,
                                   void* lpData, void* lpUserData);

    // Hit codes of a point of a node.
    enum : unsigned long
    {
        Hit_None = 0,
        Hit_Title = 1,
        Hit_Output = 2,
        Hit_Input = 3,
        Hit_Extrude = 4,
        Hit_Argument = 5,
        Hit_SizeCorner = 6,
        Hit_ArgumentAction = 7,
    };
    enum : unsigned long { None = 0xFFFFFFFF };

    struct SMouseOver
    {
        unsigned long dwNode, dwCode, dwSub;
    };

    class CORE_API CNodeRenderCache : public CSys_DataNode
    {
    public:
        CNodeRenderCache();
        CNodeRenderCache& operator=(const CNodeRenderCache& kOther);
        int GetExtruded() const { return bExtruded; }
        Result SetExtruded(int b) { bExtruded = b; return Res_Ok; }
        // Each coordinate to the nearest multiple of its grid, halves away from zero.
        Result RoundPositionToGrid(int iGridX, int iGridY);

        CSys_String kInstanceName;
        int x, y;
        int iWidth, iHeight;
        int bExtruded;
        Node* lpNode;
        unsigned long dwTemplateIndex;
        CGui_Workspace2::CFragmentItem* lpTemplate;
        unsigned long dwSkin;
        unsigned long dwNumArgs;
        unsigned long dwNumRows;
        unsigned long dwNodeIndex;
        int bMarked;
    };

    // The common base of the three node looks; works on one render cache at
    // a time and draws into the workspace theme's back buffer.
    class CORE_API CNodeTypeTemplate
    {
    public:
        explicit CNodeTypeTemplate(CGui_NodeWorkspace* lpOwner) : lpWorkspace(lpOwner) {}
        virtual ~CNodeTypeTemplate() {}
        CNodeTypeTemplate(const CNodeTypeTemplate&) = delete;
        CNodeTypeTemplate& operator=(const CNodeTypeTemplate&) = delete;

        virtual Result GetSizeAndPosition(CNodeRenderCache* lpCache) = 0;
        virtual Result GetPointData(CNodeRenderCache* lpCache, int px, int py, unsigned long* lpCode,
                                    unsigned long* lpSub) = 0;
        virtual Result RenderShadowSelection(CNodeRenderCache* lpCache, int bSelected, CGui_Brush* lpShadow,
                                             CGui_Brush* lpSelection, const TRectangle<int>& kVisible) = 0;
        virtual POINT GetNodeSublinkPosition(unsigned long dwTemplate, unsigned long dwPin, int bInput);
        virtual Result Render_Background(CNodeRenderCache* lpCache, CGui_Workspace2::SSkinData* lpSkin,
                                         const TRectangle<int>& kVisible) = 0;
        virtual Result Render_Background_Extended(CNodeRenderCache* lpCache, CGui_Workspace2::SSkinData* lpSkin,
                                                  const TRectangle<int>& kVisible);
        virtual Result Render_InputsOutputs(CNodeRenderCache* lpCache, const TRectangle<int>& kVisible);
        virtual Result Render(CNodeRenderCache* lpCache, const TRectangle<int>& kVisible) = 0;
        virtual Result RenderTooltip(CNodeRenderCache*, const TRectangle<int>&) { return Res_Ok; }
        virtual Result ProcessKeyboardInput(CNodeRenderCache*, unsigned long, unsigned long, int) { return Res_Error; }
        virtual Result ActivateTitle(CNodeRenderCache*) { return Res_Ok; }

        // Gradient shape with a 45-degree right edge: colour 1 at the top,
        // colour 2 at the bottom, outlined with the current pen.
        static Result RenderPolyGradient(HDC hDC, const CMath_Color& kFirst, const CMath_Color& kSecond, int x, int y,
                                         int w, int h);
        // The same shape with a band of colour 2, h2 high, below it.
        static Result RenderPolyGradientEx(HDC hDC, const CMath_Color& kFirst, const CMath_Color& kSecond, int x,
                                           int y, int w, int h, int h2);

        static int Visible(const CNodeRenderCache* lpCache, const TRectangle<int>& kVisible);

    protected:
        // The arguments whose names do not begin with "panel_".
        static unsigned long CountArguments(CSys_DataNode* lpNode);
        static CSys_Argument* GetArgument(CSys_DataNode* lpNode, unsigned long dwIndex);
        CGui_Workspace2::SSkinData* SkinOf(const CNodeRenderCache* lpCache);
        HDC BackDC();
        void NormalSize(CNodeRenderCache* lpCache);
        void NormalPointData(CNodeRenderCache* lpCache, int px, int py, unsigned long* lpCode, unsigned long* lpSub,
                             int bActionColumn);
        void RenderArgumentRows(CNodeRenderCache* lpCache);
        void RenderPins(CNodeRenderCache* lpCache, unsigned long dwUnlinkedColor, unsigned long dwOutputColor);

        CGui_NodeWorkspace* lpWorkspace;
    };

    class CORE_API CNodeTypeNormal : public CNodeTypeTemplate
    {
    public:
        explicit CNodeTypeNormal(CGui_NodeWorkspace* lpOwner) : CNodeTypeTemplate(lpOwner) {}
        Result GetSizeAndPosition(CNodeRenderCache* lpCache) override;
        Result GetPointData(CNodeRenderCache* lpCache, int px, int py, unsigned long* lpCode,
                            unsigned long* lpSub) override;
        Result RenderShadowSelection(CNodeRenderCache* lpCache, int bSelected, CGui_Brush* lpShadow,
                                     CGui_Brush* lpSelection, const TRectangle<int>& kVisible) override;
        Result Render_Background(CNodeRenderCache* lpCache, CGui_Workspace2::SSkinData* lpSkin,
                                 const TRectangle<int>& kVisible) override;
        Result Render(CNodeRenderCache* lpCache, const TRectangle<int>& kVisible) override;
        Result RenderTooltip(CNodeRenderCache* lpCache, const TRectangle<int>& kVisible) override;
    };

    class CORE_API CNodeTypeStatic : public CNodeTypeTemplate
    {
    public:
        explicit CNodeTypeStatic(CGui_NodeWorkspace* lpOwner);
        Result GetSizeAndPosition(CNodeRenderCache* lpCache) override;
        Result GetPointData(CNodeRenderCache* lpCache, int px, int py, unsigned long* lpCode,
                            unsigned long* lpSub) override;
        Result RenderShadowSelection(CNodeRenderCache* lpCache, int bSelected, CGui_Brush* lpShadow,
                                     CGui_Brush* lpSelection, const TRectangle<int>& kVisible) override;
        Result Render_Background(CNodeRenderCache* lpCache, CGui_Workspace2::SSkinData* lpSkin,
                                 const TRectangle<int>& kVisible) override;
        Result Render_Background_Extended(CNodeRenderCache*, CGui_Workspace2::SSkinData*,
                                          const TRectangle<int>&) override { return Res_Ok; }
        Result Render_InputsOutputs(CNodeRenderCache*, const TRectangle<int>&) override { return Res_Ok; }
        Result Render(CNodeRenderCache* lpCache, const TRectangle<int>& kVisible) override;
        Result ProcessKeyboardInput(CNodeRenderCache* lpCache, unsigned long dwArgument, unsigned long dwKey,
                                    int bDown) override;
        Result ActivateTitle(CNodeRenderCache* lpCache) override;
        CSys_EditLine* GetEditLine() { return &kEditLine; }

    private:
        // The text's box in F4, wrapped within 640 units.
        TRectangle<int> Measure(const wchar_t* lpText);
        CSys_EditLine kEditLine;
    };

    class CORE_API CNodeTypeSpherical : public CNodeTypeTemplate
    {
    public:
        explicit CNodeTypeSpherical(CGui_NodeWorkspace* lpOwner) : CNodeTypeTemplate(lpOwner) {}
        Result GetSizeAndPosition(CNodeRenderCache* lpCache) override;
        Result GetPointData(CNodeRenderCache* lpCache, int px, int py, unsigned long* lpCode,
                            unsigned long* lpSub) override;
        Result RenderShadowSelection(CNodeRenderCache* lpCache, int bSelected, CGui_Brush* lpShadow,
                                     CGui_Brush* lpSelection, const TRectangle<int>& kVisible) override;
        Result Render_Background(CNodeRenderCache* lpCache, CGui_Workspace2::SSkinData* lpSkin,
                                 const TRectangle<int>& kVisible) override;
        Result Render_InputsOutputs(CNodeRenderCache* lpCache, const TRectangle<int>& kVisible) override;
        Result Render(CNodeRenderCache* lpCache, const TRectangle<int>& kVisible) override;
    };

    struct SNodeWorkspacePanelClickInfo
    {
        CNodeRenderCache* lpCache;
        Graph* lpGraph;
        Node* lpNode;
        CSys_Argument* lpArgument;
        unsigned long dwNode;
        unsigned long dwArgument;
    };

    CGui_NodeWorkspace();
    ~CGui_NodeWorkspace() override;

    Result Create(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags);
    Result Destroy();
    Result Clear();
    int HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam) override;

    // Adds a node of a template at a window point; 0 for a template past the list.
    Result AddFragmentToNodeWorkspace(unsigned long dwTemplate, int x, int y, int bExtruded);
    Result AddFragmentToNodeWorkspace(unsigned long dwTemplate, int x, int y)
    {
        return AddFragmentToNodeWorkspace(dwTemplate, x, y, 0);
    }
    // Binds node i to the first template of its exact name and lays it out;
    // 0 when i is out of range or no template has the name.
    Result CalculateNodeRenderCache(unsigned long dwIndex);
    Result DeleteNode(unsigned long dwIndex);
    Result UnlinkAllOutputFromNode(unsigned long dwIndex);
    Result UnlinkAllInputToNode(unsigned long dwIndex);
    Result ActivateNode(unsigned long dwIndex);
    unsigned long GetNodeIndex(const Node* lpNode) const;
    POINT GetNodePosition(unsigned long dwIndex) const;
    // Logs "trying to access invalid nrc [...]" and gives a zero rectangle
    // for an index past the render caches.
    TRectangle<int> GetNodePositionAndSize(unsigned long dwIndex) const;
    // Null for an index out of range.
    const CNodeRenderCache* GetNodeRenderCache(unsigned long dwIndex) const { return kCaches.Get(dwIndex); }
    Graph* GetGraph() { return &kGraph; }
    TPArray<CFragmentItem, 128>* GetFragment() { return &kFragments; }
    unsigned long GetSelectedNode() const { return dwSelectedNode; }
    unsigned long GetSelectedSubNode() const { return dwSelectedArgument; }
    unsigned long GetType() const { return dwLinkStyle; }
    Result SetType(unsigned long dwStyle) { dwLinkStyle = dwStyle; return Res_Ok; }
    int GetLocked() const { return bLocked; }
    Result SetLocked(int b) { bLocked = b; return Res_Ok; }
    unsigned long GetLeftIcon() const { return dwLeftIcon; }
    Result SetLeftIcon(unsigned long dwIcon) { dwLeftIcon = dwIcon; return Res_Ok; }
    unsigned long GetRightIcon() const { return dwRightIcon; }
    Result SetRightIcon(unsigned long dwIcon) { dwRightIcon = dwIcon; return Res_Ok; }
    const wchar_t* GetFilename() const { return kFilename.Get(); }
    Result SetCallback(NodeCallback lpFunction, void* lpData);
    Result Update();

    Result CreateFromGraph(Graph* lpSource);
    Result CreateGraphFromNodeWorkspace(Graph* lpTarget);

    // The graph file: "{", "addgraph:" and the graph block with the panel tags, "}".
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    Result Save(CFile_Saver* lpSaver) override;
    // Stores the path as the file name and writes there; the write's result,
    // logged at level 3 on failure.
    Result SaveAs(const wchar_t* lpPath);
    // 0 without a file name; otherwise the write's result.
    Result SaveSame();

    // Reads a template file and lays every node out again against it.
    Result ReloadInitData(const wchar_t* lpPath);

    // Mouse-over record, selection and pending link, for the looks and tests.
    const SMouseOver& GetMouseOver() const { return kMouseOver; }
    CSys_EditLine* GetArgumentEditLine() { return &kEditLine; }
    CGui_Font* GetNodeFont(unsigned long dwIndex) { return dwIndex < 6 ? &kFonts[dwIndex] : nullptr; }
    CNodeTypeTemplate* GetLook(const CNodeRenderCache* lpCache);
    Result SetPendingLink(unsigned long dwNode, unsigned long dwPin, int bOutput);
    Result SetPickedLink(unsigned long dwNode, unsigned long dwSlot);
    Result SelectArgument(unsigned long dwArgument) { dwSelectedArgument = dwArgument; return Res_Ok; }
    unsigned long GetNumRenderCaches() const { return kCaches.GetNumItems(); }
    // The logical point of a pin: input pin slot of node i, or output pin p.
    POINT GetPinPoint(unsigned long dwNode, unsigned long dwPin, int bInput);

    // Copies node i 40 units right and down, unlinked (the Insert key).
    Result _CopyNode(unsigned long dwIndex);
    // Marks node i and, with Ctrl down, the chain of nodes feeding it.
    Result _MarkNode(unsigned long dwIndex);
    Result _MarkNode(unsigned long dwIndex, int bChain);
    Result _UnMarkAllNodes();
    int IsMarked(unsigned long dwIndex) const;

    // Paints the whole widget into the theme's back buffer and presents it.
    Result Paint();

    // Editing gestures (core_gui_nodeedit.cpp). Each gives 0 for a node or
    // argument that does not exist and then changes nothing.
    // A click on pin p of node i (code 2 output, 3 input): the first click
    // makes it pending (an input also loses its link at once), the second
    // on another node joins an output to an input; notifies and redraws.
    Result _ExecuteLinkClick(unsigned long dwNode, unsigned long dwCode, unsigned long dwPin);
    void _GrowLinksForInput(unsigned long dwNode, unsigned long dwPin);
    // Picks the link whose segments lie within 5 units of the logical
    // point, link style 0 only; the picked link is only drawn in yellow.
    Result _ExecuteLinkLineClick(float x, float y);
    // Selects argument k of node i: its value goes into the edit line, a
    // bool flips at once; notifies and redraws also when k does not exist.
    Result _ExecuteSubLinkChange(unsigned long dwNode, unsigned long dwArgument);
    // The action column: the enumeration popup for an int with a list, or
    // WM_USER+111 to the parent for an argument with a user parameter.
    Result _ExecuteParamChange(unsigned long dwNode, unsigned long dwArgument);
    // Clicks at window point (x, y) in the argument panel or the toolbar;
    // 1 when the click was taken.
    Result _ExecuteDetailPanelClick(int x, int y);
    Result _ExecuteToolbarClick(int x, int y);
    // The tools menu's commands by id (0 clear ... 7 node screenshots).
    Result _ExecuteTool(unsigned long dwTool);
    // Writes "fragment_<title>_<index>.tga" of every template into the
    // working folder; characters that could leave it become "_".
    Result _TakeNodeScreenshots();
    // The file name of a template's screenshot, title made safe.
    static void ScreenshotName(const wchar_t* lpTitle, unsigned long dwIndex, CSys_String& kName);

protected:
    // Every node binds to the template of its name in the new set.
    void OnTemplatesReplaced() override;

private:
    Result _CalculateNodeRenderCache(CNodeRenderCache* lpCache, unsigned long dwIndex);
    // The render caches of the graph as it stands, from its panel tags, which it then drops.
    void BuildFromOwnGraph();
    void AddPanelTags(Node* lpNode, CNodeRenderCache* lpCache);
    void RemovePanelTags(Node* lpNode);
    // Links a file may carry against the invariants become unlinked; one log line.
    void ValidateLinks(const wchar_t* lpSource);
    void Notify();
    TRectangle<int> VisibleRect();
    void RecomputeMouseOver();
    void RenderLinks(HDC hDC, const TRectangle<int>& kVisible);
    void RenderArgumentData(HDC hDC);
    void RenderToolbar(HDC hDC);
    void OnMouseMove(unsigned long long qwParam, long long qlParam);
    void OnLeftDown(long long qlParam);
    bool OnNodeHit(unsigned long i, unsigned long dwCode, unsigned long dwSub);
    void OnLeftUp();
    void OnRightUp(long long qlParam);
    void OnWheel(unsigned long long qwParam, long long qlParam);
    void OnKeyDown(unsigned long dwKey);
    void OnKeyUp(unsigned long dwKey);
    void CommitEditLine(CSys_Argument* lpArgument);
    CSys_Argument* SelectedArgument();
    void CallNodeCallback(unsigned long dwNode, unsigned long a, unsigned long b, void* lpData);
    // A path from a dialog made relative to the working folder (unchanged
    // when it does not lie inside).
    static const wchar_t* RelativeToRoot(const wchar_t* lpPath);

    SMouseOver kMouseOver;
    Graph kGraph;
    unsigned long dwLinkStyle;
    unsigned long dwPendingNode, dwPendingPin;
    int bPendingOutput;
    unsigned long dwSelectedNode, dwSelectedArgument;
    int bNodeDrag, bSizeCorner;
    CGui_Font kFonts[6];
    CGui_Brush kShadowBrush, kSelectionBrush;
    unsigned long dwLeftIcon, dwRightIcon;
    unsigned long dwPickedNode, dwPickedSlot;
    CSys_EditLine kEditLine;
    int bLocked;
    NodeCallback lpCallback;
    void* lpCallbackData;
    CSys_String kFilename;
    TPArray<CNodeRenderCache, 128> kCaches;
    TPArray<CNodeTypeTemplate, 128> kLooks;
};
