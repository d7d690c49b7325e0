// The line walk shared by the tree controls (not exported): the lines of a
// TTree<SGui_TreeData> in display order, with their depth, index and path.
//
// A folder's content is its sub-folders in order, each followed (unless it
// is collapsed, folder flag 0x40) by its own content, then its keys. A
// collapsed root has no content. The walk keeps its levels in an array, so
// any depth is safe for the stack.
#pragma once

#include "core_gui_tree.h"

struct SGui_TreeLine
{
    typedef TTree<SGui_TreeData>::CTreeFolder Folder;
    typedef TTree<SGui_TreeData>::CTreeKey Key;

    Folder* lpFolder;      // the folder holding the line
    Folder* lpSubFolder;   // the folder of a folder line, else null
    Key* lpKey;            // the key of a key line, else null
    unsigned long dwDepth; // 0 for the root's lines
    unsigned long dwIndex; // index among the holder's sub-folders or keys
    int bLastOfFolder;     // the holder's last sub-folder without keys, or its last key
    int bOnPath;           // a folder line on the selection path
};

class CGui_TreeWalk
{
public:
    struct SLevel
    {
        SGui_TreeLine::Folder* lpFolder;
        unsigned long dwNextFolder;
        unsigned long dwNextKey;
        unsigned long dwCurrent;
        int bOnPath;
    };

    // Selection rule: a sub-folder j at depth d is on the path when its
    // holder is, dwStart <= d < dwEnd, d < 50 and j = lpPath[d].
    CGui_TreeWalk(unsigned long dwStart, unsigned long dwEnd, const unsigned long* lpPath)
        : dwSelStart(dwStart), dwSelEnd(dwEnd), lpSelPath(lpPath)
    {
    }

    // Calls kVisit(const SGui_TreeLine&) for every line until it gives false.
    template <class V> void Run(SGui_TreeLine::Folder* lpRoot, V&& kVisit)
    {
        kLevels.Reset();
        if (!lpRoot || (lpRoot->dwUserData & GTF_Collapsed))
            return;
        if (!Push(lpRoot, 1))
            return;
        while (kLevels.GetNumItems())
        {
            SLevel* L = kLevels.GetLast();
            SGui_TreeLine kLine{L->lpFolder, nullptr, nullptr, kLevels.GetNumItems() - 1, 0, 0, 0};
            unsigned long dwFolders = L->lpFolder->kSubFolders.GetNumItems();
            unsigned long dwKeys = L->lpFolder->kKeys.GetNumItems();
            if (L->dwNextFolder < dwFolders)
            {
                unsigned long j = L->dwNextFolder++;
                L->dwCurrent = kLine.dwIndex = j;
                kLine.lpSubFolder = L->lpFolder->kSubFolders[j];
                kLine.bLastOfFolder = j + 1 == dwFolders && !dwKeys;
                unsigned long d = kLine.dwDepth;
                kLine.bOnPath = L->bOnPath && lpSelPath && d >= dwSelStart && d < dwSelEnd && d < 50 &&
                                lpSelPath[d] == j;
                if (!kVisit(kLine))
                    return;
                if (!(kLine.lpSubFolder->dwUserData & GTF_Collapsed) && !Push(kLine.lpSubFolder, kLine.bOnPath))
                    return;
                continue;
            }
            if (L->dwNextKey < dwKeys)
            {
                unsigned long j = L->dwNextKey++;
                L->dwCurrent = kLine.dwIndex = j;
                kLine.lpKey = L->lpFolder->kKeys[j];
                kLine.bLastOfFolder = j + 1 == dwKeys;
                if (!kVisit(kLine))
                    return;
                continue;
            }
            kLevels.DeleteLast();
        }
    }

    // The path of the line visited last: the index on every level, at most
    // dwMax entries; gives the full depth + 1.
    unsigned long CopyPath(unsigned long* lpOut, unsigned long dwMax) const
    {
        unsigned long n = kLevels.GetNumItems();
        for (unsigned long i = 0; i < n && i < dwMax; ++i)
            lpOut[i] = kLevels.Get(i)->dwCurrent;
        return n;
    }

private:
    bool Push(SGui_TreeLine::Folder* lpFolder, int bOnPath)
    {
        SLevel* lpLevel = kLevels.Add();
        if (!lpLevel)
            return false;
        *lpLevel = SLevel{lpFolder, 0, 0, 0, bOnPath};
        return true;
    }

    TArray<SLevel> kLevels;
    unsigned long dwSelStart, dwSelEnd;
    const unsigned long* lpSelPath;
};

// Sets or clears bits of every folder below the root and/or of every key.
void GuiModifyTreeFlags(TTree<SGui_TreeData>* lpTree, unsigned long dwBits, int bSet, int bFolders, int bKeys);
// Walks lpPath[0 .. dwCount - 1] as sub-folder indexes from the root; null
// when an index is out of range.
TTree<SGui_TreeData>::CTreeFolder* GuiTreeFolderAt(TTree<SGui_TreeData>* lpTree, unsigned long dwCount,
                                                   const unsigned long* lpPath);

// The trees' scroll bar: items = the visible height, page = the height
// (on WM_SIZE the position is set again, which clamps it), placed at
// (width - 18, 2), 17 x (height - 4). Only what changed is set, so a layout
// that changes nothing costs no relayout or repaint of the bar.
void GuiLayoutTreeScrollbar(CGui_Scrollbar* lpBar, unsigned long dwItems, int iWidth, int iHeight, bool bRestore);
// Repaints a window at once without its children.
void GuiRedrawOnly(HWND hWnd);
