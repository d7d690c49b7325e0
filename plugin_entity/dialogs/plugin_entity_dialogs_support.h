// What the panels share besides their base: for the three workspace panels
// (entity design, attachment, animated object) the first file of a drop,
// paths made relative to the working folder, templates found by title,
// loading a graph file and the result of a save; for the track view and the
// scripts panel the keys of the 3D view (F9 is the editor's exit key).
//
// Main thread only.
#pragma once

#include <windows.h>

#include "core_gui_nodeworkspace.h"

namespace entitypanels
{
enum : unsigned long
{
    DropPathSize = 2048,
    NoTemplate = 0xFFFFFFFF,
};

// The first file of the drop handle (at most DropPathSize - 1 characters)
// into lpPath; 0 for a null handle, an empty drop, a name that does not fit,
// a folder or a name of no file.
int GetFirstDroppedFile(long long lParam, wchar_t* lpPath);
// 1 when the path ends in the extension (".entity"; letter case ignored).
int HasExtension(const wchar_t* lpPath, const wchar_t* lpExtension);
// The part of the path inside the working folder (after the folder and its
// separator); null, with a level-2 log line, when it lies elsewhere.
const wchar_t* GetPathInWorkingFolder(const wchar_t* lpPath, wchar_t* lpFolder);
// The index of the last template titled lpTitle; NoTemplate without one.
unsigned long FindLastTemplate(CGui_NodeWorkspace* lpWorkspace, const wchar_t* lpTitle);
// Adds a node of the last template titled lpTitle at the window point; its
// index in the graph, or NoTemplate (nothing added) without the template.
unsigned long AddTemplateNode(CGui_NodeWorkspace* lpWorkspace, const wchar_t* lpTitle, int x, int y);
// Link 0 of graph node i to {parent, 0} (made when the node has no link).
void SetParentLink(CGui_NodeWorkspace* lpWorkspace, unsigned long dwNode, unsigned long dwParent);
// Sets a text argument of graph node i (created when missing).
void SetNodeText(CGui_NodeWorkspace* lpWorkspace, unsigned long dwNode, const wchar_t* lpName, const wchar_t* lpText);
// The file into the workspace (the workspace's graph file, or the engine's
// bare graph block), then a forced redraw; the read's result.
Result LoadGraphFile(CGui_NodeWorkspace* lpWorkspace, const wchar_t* lpPath);
// SaveSame's result; without a file name 0 with a level-3 line.
Result SaveSameReported(CGui_NodeWorkspace* lpWorkspace);
// A save's result, logged at level 3 with the path when it failed.
Result ReportSave(Result rSave, const wchar_t* lpPath);
// 256/257 go to PanelKeyboardInput when the keyboard state can be read; a
// left press (513) gives the window the focus. 0.
Result PanelMessage3D(HWND hWnd, unsigned int uMessage, unsigned long long wParam);
// F9 (0x78) posts the quit message and answers 0; any other key 1.
Result PanelKeyboardInput(unsigned long dwKey);
} // namespace entitypanels
