// One formatted document shown in a fixed box at the top left of the view
// (the world editor's pop-ups): the document file is read through the
// loader this class is, laid out in English in 400 x 200 pixels with the
// font ">fonts\minion_13.txt", and drawn at (10, 10). The pop-up stays
// visible from the first AddPopup on, also when that file could not be read
// (it then shows what the loader holds); a later AddPopup replaces it.
#pragma once

#include "ulmex_kyr_api.h"

#include "core_graphics_documentloader.h"
#include "core_graphics_font.h"
#include "core_templates_resourcemanager.h"

class CGraphics_System;

class ULMEX_KYR_API CKyr_Popups : public CGraphics_DocumentLoader
{
public:
    typedef TResourceManager<CGraphics_Font>::THandleR FontRef;
    enum
    {
        BoxWidth = 400,
        BoxHeight = 200,
        Left = 10,
        Top = 10,
    };

    CKyr_Popups();
    ~CKyr_Popups() override;
    CKyr_Popups(const CKyr_Popups&) = delete;
    CKyr_Popups& operator=(const CKyr_Popups&) = delete;

    // Loads the font through the system's font manager; Res_Ok.
    Result Create(CGraphics_System* lpSystem);
    // Visible; the file through LoadFromFile, then the layout; Res_Ok.
    Result AddPopup(const wchar_t* lpPath);
    // When visible and the font begins: the document at (10, 10); Res_Ok.
    Result Render();
    Result MoveTime(float) { return Res_Ok; }

    int IsVisible() const { return bVisible; }
    CGraphics_Document& GetDocument() { return kDocument; }
    FontRef& GetFont() { return kFont; }

private:
    CGraphics_System* lpSystem;
    CGraphics_Document kDocument;
    FontRef kFont;
    int bVisible;
    unsigned long dwValues[2]; // carried, not read
};
