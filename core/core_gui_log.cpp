#include <cstdarg>
#include <cwchar>

#include "core_file_saver.h"
#include "core_gui_internal.h"

void GuiLog(unsigned long dwLevel, const wchar_t* lpFormat, ...)
{
    // Formatted lines are bounded like every formatted string of the library.
    wchar_t szText[4096];
    va_list kArgs;
    va_start(kArgs, lpFormat);
    _vsnwprintf(szText, 4095, lpFormat, kArgs);
    va_end(kArgs);
    szText[4095] = 0;
    if (Log)
        Log->Write(dwLevel, L"%s", szText);
}
