/*
 * Keeps an item count and a current item as two independent numbers that the renderer reads when
 * it draws, and answers mouse messages before the base window's handler sees them.
 */
#include "core_ggui_progress.h"

// CG_Renderer tests this type before it casts a CG_Window to CG_Progress.
CG_Progress::CG_Progress() : dwNumItems(100), dwCurrentItem(0) { dwType = GuiType_Progress; }

CG_Progress::~CG_Progress() {}

Result CG_Progress::Create() { return Res_Ok; }

Result CG_Progress::SetNumItems(unsigned long dwNum)
{
    dwNumItems = dwNum;
    return Res_Ok;
}

Result CG_Progress::SetCurrentItem(unsigned long dwItem)
{
    dwCurrentItem = dwItem;
    return Res_Ok;
}

GuiResult CG_Progress::HandleMessage(CG_Window* lpSender, unsigned long dwMessage, unsigned long dwParam,
                                     void* lpData)
{
    switch (dwMessage)
    {
    case Message_LButtonDown:
    case Message_LButtonUp:
    case Message_RButtonDown:
    case Message_RButtonUp:
    case Message_MButtonDown:
    case Message_MButtonUp:
    case Message_MouseMove:
        return Processed;
    default:
        return CG_Window::HandleMessage(lpSender, dwMessage, dwParam, lpData);
    }
}
