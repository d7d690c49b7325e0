// CDialog_Scripts: the entity editor's scripts page: a toggle (control 1),
// a script editor (control 3) prepared with the world editor's entity
// script templates and, while the toggle is checked, a tree of script
// slots (control 2) in a 450-pixel column beside it. The tree holds one
// entry, "Level Scripts/Level Script". Not the world editor's panel of
// that name.
//
// Main thread only.
#pragma once

#include "plugin_entity_dialogs_common.h"

class CGui_ScriptEditor;
class CGui_Tree;

class CDialog_Scripts : public CDialog_Panel
{
public:
    CDialog_Scripts() : lpScriptEditor(nullptr), lpTree(nullptr) {}

    // The toggle (empty caption, icon 4, unchecked, style 1), the script
    // editor (0x100F901, black on 0xCBCDD2) and the tree (0x180F801, black
    // on 0xAAAAAA, filled); shows and sizes the page. 1.
    Result InitGui(CGui_Window* lpNewPage) override;
    // Size: the toggle at (2, 2), 32 x 24; checked, the tree at (0, 28),
    // 450 x (h - 28) and the editor at (450, 0), (w - 450) x h; unchecked,
    // the tree hidden and the editor at (34, 0), (w - 34) x h; a missing
    // editor ends the layout there. A click of the toggle lays out again;
    // a drop or drag end on the tree refreshes. 1 for a size, else 0.
    Result MessageLoop(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam) override;
    Result GuiMessageCallback(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam)
    {
        return MessageLoop(hWnd, uMessage, wParam, lParam);
    }
    // The tree emptied and filled with its one key (icon 215, suffix " []",
    // no object), folder flag 64 on every folder; 0 without a tree.
    Result UpdateTree_Scripts();

    // As the track view's: key messages, focus on a left press; F9 quits.
    Result GuiMessageCallback3D(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    Result ProcessKeyboardInput(HWND hWnd, unsigned long dwKey, int bDown);

    CGui_Window* GetWindow() const { return lpPage; }
    CGui_ScriptEditor* GetScriptEditor() const { return lpScriptEditor; }
    CGui_Tree* GetTree() const { return lpTree; }

private:
    Result _Layout(CGui_Window* lpWindow);
    CGui_ScriptEditor* lpScriptEditor;
    CGui_Tree* lpTree;
};
