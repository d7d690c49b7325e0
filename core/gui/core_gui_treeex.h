// Extended tree control: an outline of a TTree<SGui_TreeData> with expand
// boxes, folder icons, connector lines and per-key line heights.
//
// Lines are walked as in CGui_Tree (core_gui_tree.h). In a folder visited
// at depth d a sub-folder line has its expand box at x = 20d + 7, its icon
// at 20d + 27 and its name at 20d + 52; a key line its icon at 20d + 27 and
// its text at 20d + 52. A folder line is hit strictly inside its line
// height; a key line strictly inside the control's line height from its top
// (a taller key is hit only in that band). Notifications go to the parent
// control's window only.
#pragma once

#include "core_gui_tree.h"

struct SGui_TreeClickInfoEx
{
    enum : unsigned long { KindNone = 0, KindExpandBox = 1, KindFolder = 2, KindKey = 3 };

    int x, y, iWidth, iHeight;
    unsigned long dwPath[GUI_TreePathLength];
    unsigned long dwDepth;
    unsigned long dwKind;
};

class CORE_API CGui_TreeEx : public CGui_Window
{
public:
    CGui_TreeEx();
    ~CGui_TreeEx() override;
    CGui_TreeEx(const CGui_TreeEx&) = delete;
    CGui_TreeEx& operator=(const CGui_TreeEx&) = delete;

    Result Create(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    Result Destroy() { return Res_Ok; }
    int HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam) override;

    TTree<SGui_TreeData>* GetTree() { return &kTree; }
    Result SetLineHeight(int iHeight) { iLineHeight = iHeight; return Res_Ok; }
    int GetLineHeight() const { return iLineHeight; }
    // At most 50 path entries are copied.
    Result SetSelectedItems(unsigned long dwStart, unsigned long dwLength, const unsigned long* lpPath);
    // The key being dragged, also while the parent handles the drop's
    // WM_USER+112; null otherwise.
    SGui_TreeData* GetSelectedKey() const { return lpDraggedKey; }
    // Folders lpPath[0 .. count - 2], then key lpPath[count - 1]; null for
    // count 0, a null path or any index out of range.
    SGui_TreeData* GetKey(unsigned long dwCount, const unsigned long* lpPath);
    // Folders lpPath[0 .. count - 1] (count 0: the root); an index out of
    // range changes nothing and reads 0.
    Result SetFolderUserData(unsigned long dwCount, const unsigned long* lpPath, unsigned long dwValue);
    unsigned long GetFolderUserData(unsigned long dwCount, const unsigned long* lpPath);
    Result ModifyTreeFlags(unsigned long dwMask, int bSet, int bFolders, int bKeys);
    Result SetScrollbarPosition(unsigned long dwPosition);
    unsigned long GetScrollbarPosition();

    unsigned long GetVisibleHeight();
    // Res_Ok with the record filled (y the line's top, height its height),
    // else Res_Error with depth and kind 0.
    Result GetClickedItem(int x, int y, SGui_TreeClickInfoEx* lpInfo);

private:
    int KeyHeight(const SGui_TreeData* lpKey) const { return lpKey->iHeight ? lpKey->iHeight : iLineHeight; }
    void Layout(bool bRestorePosition);
    void Paint();
    void PaintFolder(const SGui_TreeLine& kLine, int t, int iBarWidth, POINT kCursor, bool bPressed);
    void PaintKey(const SGui_TreeLine& kLine, int t, int h, int iBarWidth, POINT kCursor, bool bPressed);
    void PaintConnectors(const SGui_TreeLine& kLine, int t, int h, bool bKey);
    void OnLeftDown();
    void OnReport(unsigned int uMessage);
    void Notify(unsigned int uMessage, LPARAM lParam);

    int iLineHeight;
    TTree<SGui_TreeData> kTree;
    unsigned long dwSelStart, dwSelLength;
    unsigned long dwSelPath[GUI_TreePathLength];
    CGui_Brush kHoverBrush, kSelectedBrush;
    SGui_TreeData* lpDraggedKey;
};
