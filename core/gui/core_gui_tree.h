// Tree views of a TTree<SGui_TreeData>: folders that open and close, keys
// with icons or check boxes, hover and selection-path highlight, key drags
// onto other windows and per-key drawing hooks.
//
// Every control walks the lines the same way for painting, hit testing and
// the scroll range: from the root at y = -(scroll position), a folder's
// sub-folders in order, each followed by its content unless collapsed, then
// its keys. The scroll bar's position is a pixel offset. Paths index
// sub-folders level by level from the root; for a key the last entry is the
// key's index. Click and selection paths hold at most 50 entries: a line
// deeper than that is drawn but never reported as hit.
#pragma once

#include "core_file_ioobject.h"
#include "core_gui_window.h"
#include "core_system_string.h"
#include "core_templates_tree.h"

class CGui_Scrollbar;
struct SGui_TreeLine;

// Key flags (SGui_TreeData::dwFlags) and folder flags (the folder's user data).
enum
{
    GTF_Disabled = 0x01,
    GTF_CheckBox = 0x02,
    GTF_Checked = 0x04,
    GTF_Emphasised = 0x08,
    GTF_Draggable = 0x10,
    GTF_Notifies = 0x20,
    GTF_Collapsed = 0x40,
    GTF_Greyed = 0x80,
};

enum { GUI_TreePathLength = 50 };

struct CORE_API SGui_TreeData : public CFile_IOObject
{
    typedef Result (*RenderFunction)(CGui_Theme* lpTheme, int x, int y, int iWidth, int iHeight, POINT kCursor,
                                     void* lpData, CGui_Window* lpWindow);

    SGui_TreeData();
    SGui_TreeData(const SGui_TreeData& kOther);
    SGui_TreeData& operator=(const SGui_TreeData& kOther);
    ~SGui_TreeData() override;

    // The payload stores nothing of its own.
    Result Load(CFile_Parser*, CFile_IOCallback*) override { return Res_Ok; }
    Result Save(CFile_Saver*) override { return Res_Ok; }

    Result SetRenderCallback(RenderFunction lpFunction, void* lpData, CGui_Window* lpWindow);
    // Calls the hook, when one is set, with the stored data and window; 1.
    Result RenderCallback(CGui_Theme* lpTheme, int x, int y, int iWidth, int iHeight, POINT kCursor);

    int iIcon;               // theme icon, -1 none
    CSys_String kText;       // drawn after the key's name
    unsigned long dwFlags;   // GTF_ key flags
    int iHeight;             // line height; 0: the tree's
    unsigned long dwUserValue;
    RenderFunction lpRenderFunction;
    void* lpRenderData;
    CGui_Window* lpRenderWindow;
};

struct SGui_TreeClickInfo
{
    int x, y, iWidth, iHeight;
    unsigned long dwPath[GUI_TreePathLength];
    unsigned long dwDepth; // valid path entries
    int bIsKey;            // the last entry indexes a key
};

class CORE_API CGui_Tree : public CGui_Window
{
public:
    CGui_Tree();
    ~CGui_Tree() override;
    CGui_Tree(const CGui_Tree&) = delete;
    CGui_Tree& operator=(const CGui_Tree&) = delete;

    Result Create(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    Result Destroy() { return Res_Ok; }
    int HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam) override;

    // For filling and reading; lay the control out again (Resize) after changes.
    TTree<SGui_TreeData>* GetTree() { return &kTree; }
    // Enters sub-folder lpPath[i] for i < depth - 1 (an index out of range
    // stays where it is), then gives key lpPath[depth - 1] (lpPath[0] for
    // depth 0 or 1), or null when it is out of range or lpPath is null. The
    // tree's cursor is left in the folder reached.
    SGui_TreeData* GetKey(unsigned long dwDepth, const unsigned long* lpPath);
    SGui_TreeData* GetSelectedKey() const { return lpSelectedKey; }
    // Highlighted folder path; at most 50 entries are copied.
    Result SetSelectedItems(unsigned long dwStartLevel, unsigned long dwEndLevel, const unsigned long* lpPath);
    // Sets (bSet 1) or clears the bits on every folder below the root and/or on every key.
    Result ModifyTreeFlags(unsigned long dwBits, int bSet, int bFolders, int bKeys);
    Result SetScrollbarPosition(unsigned long dwPixels);
    unsigned long GetScrollbarPosition();
    Result SetLineHeight(int iHeight) { iLineHeight = iHeight; return Res_Ok; }
    int GetLineHeight() const { return iLineHeight; }

    // Total height of the lines not hidden by a collapsed folder.
    unsigned long GetVisibleHeight();
    // The line under a client point: Res_Ok with the record filled (y the
    // line's top, height its height), else Res_Error with depth 0.
    Result GetClickedItem(int x, int y, SGui_TreeClickInfo* lpInfo);

private:
    void Layout(bool bRestorePosition);
    void Paint();
    void PaintLine(const SGui_TreeLine& kLine, int y, int h, int W, POINT kCursor, bool bPressed);
    void OnLeftDown();
    void OnLeftUp();
    void OnReport(unsigned int uMessage);
    HWND ParentHwnd() const;

    int iLineHeight;
    TTree<SGui_TreeData> kTree;
    unsigned long dwSelStart, dwSelEnd;
    unsigned long dwSelPath[GUI_TreePathLength];
    CGui_Brush kHoverBrush, kSelectionBrush;
    SGui_TreeData* lpSelectedKey;
};
