// The AI editor's exchange files and map layers as far as the shell's
// menus and the map display call them.
#include "plugin_world_aisystemeditor.h"

#include "core_system_log.h"
#include "core_system_loglevels.h"
#include "plugin_world_mapcells.h"

namespace
{
// Answers the shell's AI editor calls while the tool has no data of its own. The two exchange
// methods go through NotAvailable, which logs the operation if there is a log and returns
// Res_Error, leaving path and selection unread. The two bitmap methods pass the window's origin
// and the colour function Black to the shared cell painter and return its result.
Result NotAvailable(const wchar_t* lpWhat)
{
    if (Log)
        Log->Write(Log_Error, L"CKyr_AISystemEditor: %s is not available yet", lpWhat);
    return Res_Error;
}

// Has the signature FillSectorCells expects of a colour function.
unsigned long Black(unsigned long, unsigned long) { return 0; }
} // namespace

Result CKyr_AISystemEditor::ImportAIDataFromSelectedSectorsFromFile(const wchar_t*, TMatrix<int>*, int)
{
    return NotAvailable(L"the AI data import");
}

Result CKyr_AISystemEditor::ExportAIDataFromSelectedSectorsToFile(const wchar_t*, TMatrix<int>*, int)
{
    return NotAvailable(L"the AI data export");
}

Result CKyr_AISystemEditor::AINodes_CreateBitmap(CGui_Bitmap* lpBitmap, unsigned long, unsigned long x0,
                                                 unsigned long y0)
{
    return mapcells::FillSectorCells(lpBitmap, x0, y0, Black);
}

Result CKyr_AISystemEditor::CreatureEmitters_CreateBitmap(CGui_Bitmap* lpBitmap, unsigned long, unsigned long x0,
                                                          unsigned long y0)
{
    return mapcells::FillSectorCells(lpBitmap, x0, y0, Black);
}
