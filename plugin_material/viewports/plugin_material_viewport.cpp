#include "plugin_material_viewport.h"

unsigned long CGui_Viewport::dwPrimaryView = 0;
int CViewport::bRefreshAll = 0;

Result CGui_Viewport::SortViewportWindows(CGui_Window**, unsigned long, int, int, int, int) { return Res_Ok; }

Result CViewport::Create(CGraphics_System* lpSystem, unsigned long dwNewIndex)
{
    lpGS = lpSystem;
    dwIndex = dwNewIndex;
    return Res_Ok;
}

Result CViewport::MoveTime(float) { return Res_Ok; }

Result CViewport::Render(CGraphics_Model*, unsigned long, CGui_TreeEx*, CDialog_Common*)
{
    ++dwRenders;
    bRefresh = 0;
    return Res_Ok;
}
