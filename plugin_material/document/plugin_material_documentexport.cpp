// Model exports: Wavefront OBJ and the binary model dump.
#include "plugin_material_document.h"

Result CDialog_Common::ExportModel(const wchar_t*) { return Res_Error; }
Result CDialog_Common::ExportBinaryModel(const wchar_t*) { return Res_Error; }
Result CDialog_Common::WinExportModel(CGui_Window*) { return Res_Ok; }
Result CDialog_Common::WinExportBinaryModel(CGui_Window*) { return Res_Ok; }
