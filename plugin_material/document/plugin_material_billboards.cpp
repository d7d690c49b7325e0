// Vegetation billboards, per-vertex ambient occlusion and the vegetation panel.
#include "plugin_material_document.h"

Result CDialog_Common::AddBillboards(CGraphics_Mesh&, DataGraph*, unsigned long) { return Res_Ok; }
Result CDialog_Common::CalculateAmbientOcclusion() { return Res_Error; }

Result CDialog_Vegetation::HandleMessage(CSys_NodeObject*, unsigned long, unsigned long, void*) { return Res_Ok; }
Result CDialog_Vegetation::Activate(unsigned long, void*) { return Res_Ok; }
Result CDialog_Vegetation::Deactivate(unsigned long, void*) { return Res_Ok; }
Result CDialog_Vegetation::InitGui(CGui_Window* lpNewWindow)
{
    lpWindow = lpNewWindow;
    return Res_Ok;
}
Result CDialog_Vegetation::GuiMessageCallback(HWND, unsigned int, unsigned long long, long long) { return 0; }
