// One screen mode.
#include "core_graphics_displaymode.h"
#include "core_system_log.h"

// Writes the mode as one line of HTML and wraps it in a table of its own only when dTable is 1;
// without a saver it does nothing and still succeeds.
Result CGraphics_DisplayMode::WriteInfo(const wchar_t* lpTitle, CFile_Saver* lpSaver, int dTable) const
{
    if (!lpSaver)
        return Res_Ok;
    if (dTable == 1)
    {
        WriteHtmlTableStart(lpSaver, lpTitle, 0xEEEEEE, 95, 3, 1, 3);
        lpSaver->Write(6, L"Buffer Data");
    }
    lpSaver->Write(1, L"Display Mode: <font color=\"#%06x\"><strong>%dx%d %d bpp at %d Hz</strong></font>", 0xFF6000,
                   m_dwWidth, m_dwHeight, m_dwBpp, m_dwRefreshRate);
    if (dTable == 1)
        WriteHtmlTableEnd(lpSaver, 1);
    return Res_Ok;
}
