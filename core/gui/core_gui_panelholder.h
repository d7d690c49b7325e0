// Docked layout: the client area divided into panels by a tree of two-way
// splits. A split node cuts its rectangle side by side (direction 1) or one
// above the other, with a separator bar of "border between panels" pixels:
// dragging its grip moves the split, the two buttons at its start push it
// fully toward one part and back. Every leaf is a panel: a plain
// CGui_Window child (window flag 2) placed at the leaf's rectangle less the
// inset, optionally below a title bar.
//
// The effective separator position of a split node is 0 when pushed toward
// the first part, the node's size minus the border when pushed toward the
// second, and its distance otherwise; the distance is clamped to the node's
// size (unless the node is fixed) by every walk. Node ids follow the order of
// creation, so a layout rebuilt by the same AddPanel calls finds its saved
// distances ("<prefix>\node_<id>_distance").
#pragma once

#include "core_gui_bitmap.h"
#include "core_gui_theme.h"
#include "core_gui_window.h"
#include "core_system_string.h"
#include "core_templates_pool.h"
#include "core_templates_tree.h"

class CORE_API CGui_PanelHolder : public CGui_Window
{
public:
    // Node flags.
    enum
    {
        Panel_TitleButtons = 0x1,
        Panel_RightStrip = 0x2,
        Panel_BottomStrip = 0x4,
        Panel_TitleBar = 0x8,
        Panel_Fixed = 0x10, // the bar can be neither dragged nor pushed; the distance is not clamped
    };
    class CORE_API CPanelNode
    {
    public:
        CPanelNode();
        Result PushTowardA() { dwPushState = 1; return Res_Ok; }
        Result PushTowardB() { dwPushState = 2; return Res_Ok; }
        Result Remove() { return Res_Ok; }

        unsigned long dwFlags;
        unsigned long dwRender;
        CGui_Window* lpWindow;
        unsigned long dwID;
        wchar_t szName[2048];
        int iDistance;
        unsigned long dwDirection; // 1 side by side, otherwise stacked
        unsigned long dwPushState; // 0 normal, 1 toward the first part, 2 toward the second
        TNode<CPanelNode>* lpFirst;
        TNode<CPanelNode>* lpSecond;
    };
    typedef TNode<CPanelNode> Node;

    CGui_PanelHolder();
    ~CGui_PanelHolder() override;
    CGui_PanelHolder(const CGui_PanelHolder&) = delete;
    CGui_PanelHolder& operator=(const CGui_PanelHolder&) = delete;

    // 0 with "Core::CGui_PanelHolder: failed to create window (<error>)".
    // A missing or unreadable grip pattern gives a log line and a grey grip.
    Result Create(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    // Returns the tree to the pool; panel windows stay.
    Result Destroy();
    int HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam) override;

    // Splits lpNode (the root when null); an already split node stays as it
    // is and the out pointers are left untouched. Always 1.
    Result AddPanel(Node* lpNode, int iDistance, unsigned long dwDirection, const wchar_t* lpFirstName,
                    const wchar_t* lpSecondName, Node** lpFirstOut, Node** lpSecondOut);
    Node* GetRootNode() const { return lpRoot; }
    Result SetFlagsToAllPanels(unsigned long dwNewFlags);
    Result SetRenderFlagsToAllPanels(unsigned long dwNewRender);
    Result SaveToConfig(TTree<CSys_String>* lpTree, const wchar_t* lpPrefix);
    Result LoadFromConfig(TTree<CSys_String>* lpTree, const wchar_t* lpPrefix);

    int GetBorderBetweenPanels() const { return iBorder; }
    Result SetBorderBetweenPanels(int n) { iBorder = n; return Res_Ok; }
    int GetTitleHeight() const { return iTitleHeight; }
    Result SetTitleHeight(int n) { iTitleHeight = n; return Res_Ok; }
    int GetChildWindowBorderInset() const { return iInset; }
    Result SetChildWindowBorderInset(int n) { iInset = n; return Res_Ok; }
    unsigned long GetPanelRenderFlags() const { return dwPanelRender; }
    Result SetPanelRenderFlags(unsigned long n) { dwPanelRender = n; return Res_Ok; }

private:
    enum EWalk { Walk_Paint, Walk_Hover, Walk_Press, Walk_Size };
    Node* NewNode(const wchar_t* lpName);
    void ReleaseTree(Node* lpNode);
    // True when the walk was ended (a press handled, a cursor claimed).
    bool Walk(EWalk eWalk, Node* lpNode, int x, int y, int w, int h);
    int Effective(Node* lpNode, int w, int h) const;
    bool Separator(EWalk eWalk, Node* lpNode, int x, int y, int w, int h, int p);
    bool PressBar(Node* lpNode, int x, int y, int w, int h, int iAlong, int iAcross, int p);
    void PaintBar(Node* lpNode, HDC hDC, int x, int y, int w, int h, int p);
    void PaintPanel(Node* lpNode, HDC hDC, int x, int y, int w, int h);
    void SizePanel(Node* lpNode, int x, int y, int w, int h);
    void SizeTree(int w, int h);
    void Paint();
    template <class F> void ForEachNode(Node* lpNode, F&& f);

    unsigned long dwNextID;
    Node* lpRoot;
    TFactory<CPanelNode> kPool;
    int iBorder;
    int iButtonLength;
    int iTitleHeight;
    int iInset;
    unsigned long dwPanelRender;
    Node* lpDragged;
    int iDragX, iDragY, iDragW, iDragH;
    CGui_Bitmap kGripBitmap;
    CGui_Brush kGripBrush;
    POINT kMouse; // the cursor in client coordinates, for hover and press walks
};
