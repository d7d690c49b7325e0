// Temporary home of the editor switch until the library start-up defines it
// with the other process-wide switches; remove this file then.
#include "core_api.h"

extern "C" CORE_API int gbEditor;
int gbEditor = 0;
