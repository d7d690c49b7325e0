// Support of the effects editor's tests: one editor stand-in (CTestPluginHost
// on an 800 x 600 3D page, with the editor's standard post-processing
// targets) for the whole program, a booted plug-in object per test, scratch
// files below the run folder, the back buffer read back after a frame, and
// the modal loops (menus, message boxes, file dialogs) answered from a
// second thread.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kyr_test_pluginfiles.h"
#include "kyr_test_pluginhost.h"
#include "plugin_effect.h"

#include "core_system_init.h"
#include "core_test_graphics.h"
#include "core_test_gui.h"

namespace effecteditortest
{
typedef TGraph<CSys_DataNode> Graph;

// The editor stand-in, made once (a device takes seconds).
CTestPluginHost* Host();

using plugintest::FileExists;
using plugintest::ReadBytes;
using plugintest::RunFolder;
using plugintest::WriteBytes;
inline std::wstring WriteFile(const std::wstring& kRelativePath, const std::wstring& kText)
{
    return plugintest::WriteWideFile(kRelativePath, kText);
}

// The whole back buffer read back at once; 0xDEADBEEF outside it.
class CPicture
{
public:
    CPicture();
    unsigned long At(int x, int y) const;
    // Pixels inside the rectangle whose colour is within the slack of c.
    int Count(int x0, int y0, int x1, int y1, const std::function<bool(unsigned long)>& fTest) const;

private:
    std::vector<unsigned long> kPixels;
    int iWidth = 0, iHeight = 0;
};
bool Near(unsigned long a, unsigned long b, int iSlack = 24);
// Not grey: one channel differs from another by more than the slack.
bool Coloured(unsigned long c, int iSlack = 40);

// Cancels the next system file dialog as soon as it shows, or types a full
// path into it and presses OK (bounded).
typedef plugintest::SFileDialog SDialog;

// A booted plug-in object on the host (Lend, Initialize, InitializeWindows,
// Activate) with its tool window at 700 x 600; torn down as the editor does.
class CBooted
{
public:
    CBooted();
    ~CBooted();
    CBooted(const CBooted&) = delete;
    CBooted& operator=(const CBooted&) = delete;

    CPluginSystem* operator->() { return lpSystem; }
    CPluginSystem* Get() { return lpSystem; }
    // One tick (the plug-in's, then the effects system's as the host does)
    // and one frame.
    void Frame();
    // A number of ticks without drawing.
    void Ticks(int iCount);
    // The effects system's particles of every layer.
    unsigned long Particles();
    // Loads a sample file into the designer.
    void Load(const std::wstring& kPath);
    HWND Tool() const;
    HWND View() const;

private:
    CPluginSystem* lpSystem;
};
} // namespace effecteditortest
