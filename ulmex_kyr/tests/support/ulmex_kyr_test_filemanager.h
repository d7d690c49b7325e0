// The process-wide file manager for one test: programs get theirs from
// InitializeCore, a test installs its own and the one before comes back at
// the end.
#pragma once

#include "core_file_parser.h"
#include "core_system_init.h"
#include "core_templates_resourcekinds.h"

namespace kyrtest
{
struct CScopedFileManager
{
    TFileResourceManager<CFile_Parser> kFiles;
    TFileResourceManager<CFile_Parser>* lpPrevious;
    CScopedFileManager() : lpPrevious(FileManager) { FileManager = &kFiles; }
    ~CScopedFileManager() { FileManager = lpPrevious; }
};
} // namespace kyrtest
