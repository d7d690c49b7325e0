/*
 * Keeps one document and its font: Create fetches the font, AddPopup loads the text and lays it
 * out, and Render draws it. A font not valid at AddPopup leaves the new text without a layout.
 */
#include "ulmex_kyr_render_popups.h"

#include "core_graphics_system.h"

CKyr_Popups::CKyr_Popups() : lpSystem(nullptr), bVisible(0), dwValues{0, 0} {}

CKyr_Popups::~CKyr_Popups() { kFont.Destroy(); }

Result CKyr_Popups::Create(CGraphics_System* lpGraphicsSystem)
{
    lpSystem = lpGraphicsSystem;
    if (lpSystem && lpSystem->GetFontManager())
        lpSystem->GetFontManager()->CreateResource(kFont, L">fonts\\minion_13.txt", 0, 3);
    return Res_Ok;
}

Result CKyr_Popups::AddPopup(const wchar_t* lpPath)
{
    bVisible = 1;
    if (lpPath)
        LoadFromFile(lpPath, nullptr);
    if (kFont.IsValid())
        CreateDocument(0, kDocument, kFont, static_cast<float>(BoxWidth), static_cast<float>(BoxHeight));
    return Res_Ok;
}

Result CKyr_Popups::Render()
{
    // Begin is tested last, so End below is reached only after a Begin that succeeded.
    if (!bVisible || !kFont.IsValid() || kFont->Begin() != Res_Ok)
        return Res_Ok;
    kDocument.Render(static_cast<float>(Left), static_cast<float>(Top), kFont);
    kFont->End();
    return Res_Ok;
}
