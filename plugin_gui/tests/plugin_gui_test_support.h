// Support of the GUI editor's tests: one editor stand-in (CTestPluginHost on
// an 800 x 600 3D page) for the whole program, a booted plug-in object per
// test, graph files written into a scratch folder of the run folder, the
// back buffer read back after a frame, and real mouse input on the 3D page.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "kyr_test_pluginfiles.h"
#include "kyr_test_pluginhost.h"
#include "plugin_gui_system.h"

#include "core_graphics_system.h"
#include "core_system_init.h"
#include "core_test_graphics.h"
#include "core_test_gui.h"

namespace guieditortest
{
typedef TGraph<CSys_DataNode> Graph;
typedef TKNode<CSys_DataNode> GraphNode;

// The editor stand-in, made once (a device takes seconds).
CTestPluginHost* Host();

// The run folder's scratch folder of the graph files the cases write.
inline const std::wstring Scratch = L"test_scratch\\plugin_gui\\";

// One argument of a graph node: "int", "bool", "float" or "char".
struct SArg
{
    std::wstring kName, kType, kValue;
};
SArg Int(const wchar_t* lpName, long long v);
SArg Bool(const wchar_t* lpName, bool b);
SArg Text(const wchar_t* lpName, const std::wstring& kValue);

// A graph in the block text form, written by hand as the tools write it.
class CGraphText
{
public:
    // The new node's index; link 0 to dwParent when given.
    unsigned long Add(const wchar_t* lpName, std::vector<SArg> kArgs, long lParent = -1);
    CGraphText& Link(unsigned long dwNode, unsigned long dwSlot, long lTarget);
    std::wstring Text() const;
    // Written (UTF-16 with mark) below the run folder; the relative path.
    std::wstring Save(const std::wstring& kRelativePath) const;
    // The same wrapped as a node workspace's stored form.
    std::wstring SaveAsWorkspace(const std::wstring& kRelativePath) const;

private:
    struct SNode
    {
        std::wstring kName;
        std::vector<SArg> kArgs;
        std::vector<long> kLinks;
    };
    std::vector<SNode> kNodes;
};

std::wstring WriteFile(const std::wstring& kRelativePath, const std::wstring& kText);
std::wstring ReadFile(const std::wstring& kRelativePath);
std::wstring RunFolder();

// Back-buffer pixel (0xRRGGBB) of the host's device.
unsigned long Pixel(int x, int y);
// The whole back buffer read back at once; 0xDEADBEEF outside it.
class CPicture
{
public:
    CPicture();
    unsigned long At(int x, int y) const;

private:
    std::vector<unsigned long> kPixels;
    int iWidth = 0, iHeight = 0;
};
bool Near(unsigned long a, unsigned long b, int iSlack = 24);

// Answers the next system file dialog from a second thread as a user does
// (types the full path and presses OK, again while the same dialog stays
// open), and keeps the first file type it showed.
using SDialog = plugintest::SFileDialog;

// A booted plug-in object on the host (Lend, Initialize, InitializeWindows,
// Activate), with its tool-window controls removed again at the end.
class CBooted
{
public:
    CBooted();
    ~CBooted();
    CBooted(const CBooted&) = delete;
    CBooted& operator=(const CBooted&) = delete;

    CPluginSystem* operator->() { return lpSystem; }
    CPluginSystem* Get() { return lpSystem; }
    // Switches pages as a click on the tab does (the tab's change message).
    void Page(unsigned long dwPage);
    // One tick and one frame.
    void Frame();
    // Loads a graph file into a page's workspace as "Load..." does.
    void Load(unsigned long dwPage, const std::wstring& kPath);
    // The real pointer at a point of the 3D page, then ticks until the
    // plug-in's tracker has it.
    void MouseAt(int x, int y);
    // A message of the 3D page to the plug-in with the real pointer's place
    // in the page in lParam, as the system sends mouse messages.
    Result ViewMessage(unsigned int uMessage, unsigned long long wParam = 0);

private:
    CPluginSystem* lpSystem;
};
} // namespace guieditortest
