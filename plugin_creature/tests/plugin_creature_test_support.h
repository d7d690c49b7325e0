// Support of the creature designer's tests: one editor stand-in for the
// whole program (with a created audio system, so creature sounds load), a
// booted plug-in object per test, the sample creature, scratch files and the
// back buffer read back after a frame.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kyr_test_pluginfiles.h"
#include "kyr_test_pluginhost.h"
#include "plugin_creature_system.h"

#include "core_system_init.h"
#include "core_test_graphics.h"
#include "core_test_gui.h"

namespace creaturetest
{
typedef CPluginSystem::Graph Graph;

// The sample the creature generator writes for the designer.
extern const wchar_t* const SampleCreature;

CTestPluginHost* Host();
using plugintest::FileExists;
using plugintest::ReadBytes;
using plugintest::RunFolder;
using plugintest::WriteBytes;

// A file name below the run folder's scratch folder "tests\creature_editor".
std::wstring Scratch(const wchar_t* lpName);
// The back buffer's pixel (0xRRGGBB).
unsigned long BackPixel(int x, int y);
// Pixels of the box whose colour differs from c by more than iTolerance in
// some channel.
int PixelsNot(int x0, int y0, int x1, int y1, unsigned long c, int iTolerance);
using plugintest::AnswerFileDialog;
// The number of nodes of that name in a graph.
unsigned long CountNodes(Graph* lpGraph, const wchar_t* lpName);

// A booted plug-in object of the program's host.
using CBooted = plugintest::TBootedPlugin<CPluginSystem, &Host>;
} // namespace creaturetest
