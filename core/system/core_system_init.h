// Library start-up and tear-down, and the process-wide objects and switches
// of the base library.
#pragma once

#include <windows.h>

#include "core_api.h"

#include <cstdio>


class CFile_Parser;
template <class T> class TFileResourceManager;

// Switches and counters, with their values at load.
extern "C" CORE_API int gbEditor;              // 0; the editor sets 1 before InitializeCore
extern "C" CORE_API int gbUseHeavyStreaming;   // 1
extern "C" CORE_API int gbUseMaterialTextures; // 1

// Process-wide objects: null before the first InitializeCore and after
// DeInitializeCore. Log (core_file_saver.h), lpParserSynchronizer
// (core_file_parser.h), PackageManager (core_system_packagemanager.h) and Gui
// (core_gui_system.h) are declared with their classes.
extern CORE_API TFileResourceManager<CFile_Parser>* FileManager;

// Brings the library up; only the first call of a process acts. Moves the
// working folder to the parent of the program's own folder, starts COM,
// creates the process-wide objects, opens the log and prepares the window
// toolkit. Always Res_Ok.
CORE_API Result InitializeCore(HINSTANCE hInstance);
// Takes the library down in reverse; the pointers are null afterwards.
CORE_API Result DeInitializeCore(HINSTANCE hInstance);

// The frame of a console program's wmain: brings the library up for the
// program's own module, runs lpRun with the arguments, flushes standard
// output and takes the library down; gives lpRun's exit code.
inline int RunConsoleProgram(int (*lpRun)(int, wchar_t**), int argc, wchar_t** argv)
{
    HINSTANCE hInstance = GetModuleHandleW(nullptr);
    InitializeCore(hInstance);
    int dwExit = lpRun(argc, argv);
    fflush(stdout);
    DeInitializeCore(hInstance);
    return dwExit;
}

// The data folder of a program: the parent of the folder that holds
// lpModulePath. Writes at most dwSize units with the terminator; Res_Error
// when the path has no such parent or the buffer is too small.
CORE_API Result GetParentOfModuleFolder(const wchar_t* lpModulePath, wchar_t* lpBuffer, unsigned long dwSize);

// Whether a result of CoInitializeEx means COM is usable on the thread
// (plain success, and also "already initialised").
CORE_API int IsComInitialized(long hResult);
