// The game's reader for the driven editor round trips: draws each control-tree
// file named on the command line with the in-game GUI (a fresh CG_System
// and CG_Renderer per file) and prints one line per file, "<file>: <x>",
// with the left edge of the button's colour (-1 when none is drawn). Runs in
// a run folder; exit code 0 when every file drew a button, 1 otherwise.
#include <windows.h>

#include "kyr_test_pluginhost.h"
#include "plugin_gui_drawn_tree.h"

#include "core_system_init.h"

#include <cstdio>

int wmain(int iArgs, wchar_t** lpArgs)
{
    InitializeCore(GetModuleHandleW(nullptr));
    int iCode = 0;
    {
        CTestPluginHost kHost(800, 600);
        for (int i = 1; i < iArgs; ++i)
        {
            const int iLeft = guieditortest::DrawnButtonLeftEdge(kHost.kGraphics, lpArgs[i]);
            std::printf("%ls: %d\n", lpArgs[i], iLeft);
            iCode = iLeft < 0 ? 1 : iCode;
        }
        std::fflush(stdout);
    }
    DeInitializeCore(GetModuleHandleW(nullptr));
    return iCode;
}
