// The process log for the game's scenes, or a saver with no file (whose
// writes go nowhere) while no log is open, as in tests.
#pragma once

#include "core_file_saver.h"
#include "core_system_log.h"

inline CFile_Saver* GameLog()
{
    static CFile_Saver kNone;
    return Log ? Log : &kNone;
}
