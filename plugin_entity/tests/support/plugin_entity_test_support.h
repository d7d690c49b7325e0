// Support of the entity editor's tests: the one editor stand-in of the
// program, a booted plug-in per test, a fixed clock, graphs for the design
// workspace, real input at view points and the back buffer read back.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kyr_test_pluginfiles.h"
#include "kyr_test_pluginhost.h"
#include "plugin_entity_shell_system.h"

#include "core_test_graphics.h"
#include "core_test_gui.h"

namespace entitytest
{
typedef CDialog_WorkspacePanel::Graph Graph;

CTestPluginHost* Host();
using CBooted = plugintest::TBootedPlugin<CPluginSystem, &Host>;

// Core's timer clock reads this value (milliseconds) once a test fixed it.
extern unsigned long gNow;
void UseFixedClock();

// A scratch file name below the run folder's "tests\entity_editor".
std::wstring Scratch(const wchar_t* lpName);

// Node helpers. AddNode answers the new node's index.
unsigned long AddNode(Graph& g, const wchar_t* lpName, unsigned long dwParent = 0xFFFFFFFF);
void SetText(Graph& g, unsigned long dwNode, const wchar_t* lpArgument, const wchar_t* lpText);
void SetFloat(Graph& g, unsigned long dwNode, const wchar_t* lpArgument, float f);
float GetFloat(Graph* g, unsigned long dwNode, const wchar_t* lpArgument);
const wchar_t* GetText(Graph* g, unsigned long dwNode, const wchar_t* lpArgument);
unsigned long CountNodes(Graph* g, const wchar_t* lpName);
// A graph with only "Scene Root", shown in the workspace.
void ShowGraph(CGui_NodeWorkspace* w, Graph& g);
void ShowRootOnly(CGui_NodeWorkspace* w);

// The back buffer's pixel (0xRRGGBB) and the count of pixels of a box
// that differ from c by more than the tolerance in some channel.
unsigned long BackPixel(int x, int y);
int PixelsNot(int x0, int y0, int x1, int y1, unsigned long c, int iTolerance);
int PixelsNear(int x0, int y0, int x1, int y1, unsigned long c, int iTolerance);

// The run folder's two config files as they were, put back when it goes
// (for cases whose plug-in writes changed bindings at exit).
struct SConfigKept
{
    SConfigKept();
    ~SConfigKept();
    std::vector<unsigned char> kBytes[2];
};

// The screen point of a client point of the 3D view.
POINT ViewPoint(int x, int y);
// The 3D view on top (the tool page hidden) or the tool page shown.
void ShowView();
void ShowTool();

// The tool page shown, tall enough for its whole column (the host's window
// grows for it and goes back afterwards).
struct SToolWindow
{
    SToolWindow();
    ~SToolWindow();
};
} // namespace entitytest
