// CTree2: the walker that collects the ".material" files below a folder for
// the Tools menu's batch commands, as paths relative to a root folder.
// Main thread only.
#pragma once

#include "core_file_virtualmemory.h"
#include "core_system_string.h"
#include "core_templates.h"

// What a walk fills: the root the collected paths are relative to, and the
// paths in walk order.
struct SMaterialWalk
{
    wchar_t szRoot[2048];
    TPArray<CSys_String, 128> kPaths;
    unsigned long dwSkipped = 0; // paths longer than PathLimit characters
};

class CTree2 : public CFile_TreeParser
{
public:
    // Longest path (folder, backslash and name) that is collected.
    enum : unsigned long { PathLimit = 259 };

    // A file named exactly "*.material" (case-sensitive) below the root is
    // appended to the walk data's list without the root and its separator.
    // A longer path than PathLimit is skipped with a level-2 log line.
    Result OnFile(const wchar_t* lpFolder, const wchar_t* lpName, const wchar_t* lpExtension,
                  void* lpUserData) override;
};

// The current folder into the root, the list emptied, then a walk of
// lpFolder (relative to it) and "found %d materials" in the log. The
// number of paths found.
unsigned long CollectMaterialFiles(const wchar_t* lpFolder, SMaterialWalk& kWalk);
