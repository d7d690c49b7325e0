// Support of the lens-flare editor's tests: one editor stand-in for the
// whole program, a booted plug-in object per test, scratch files, the back
// buffer read back after a frame, and file dialogs answered from a second
// thread.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kyr_test_pluginfiles.h"
#include "kyr_test_pluginhost.h"
#include "plugin_flare.h"

#include "core_system_init.h"
#include "core_test_graphics.h"
#include "core_test_gui.h"

namespace flareeditortest
{
typedef TGraph<CSys_DataNode> Graph;

CTestPluginHost* Host();
using plugintest::ReadBytes;
using plugintest::RunFolder;
using plugintest::WriteBytes;

// The sum of the three channels of the back buffer's pixels in a box.
unsigned long long Brightness(int x0, int y0, int x1, int y1);
// Pixels of the box brighter than the level in every channel.
int BrightPixels(int x0, int y0, int x1, int y1, int iLevel);

using plugintest::AnswerFileDialog;

// A booted plug-in object of the program's host.
using CBooted = plugintest::TBootedPlugin<CPluginSystem, &Host>;
} // namespace flareeditortest
