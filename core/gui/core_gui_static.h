// Static text panel: its own lists of bitmaps, positioned paragraphs and
// fonts. The first bitmap is stretched over the whole control; paragraphs
// are written in order, each with its font's colour set just before it, and
// a paragraph whose font index has no font is skipped. A left-button
// release over the control sends WM_USER+100 to the parent.
#pragma once

#include "core_gui_window.h"
#include "core_system_string.h"

class CORE_API CGui_Static : public CGui_Window
{
public:
    struct CORE_API SParagraph
    {
        SParagraph() : dwFlags(0), dwFont(0), kColor(0.0f, 0.0f, 0.0f, 1.0f), x(0), y(0), iWidth(0), iHeight(0) {}
        unsigned long dwFlags; // text flags of CGui_Font::Write
        unsigned long dwFont;  // index into the static's fonts
        CMath_Color kColor;
        CSys_String kText;
        int x, y, iWidth, iHeight;
    };

    CGui_Static();
    ~CGui_Static() override;
    // A copy would share the three owned lists.
    CGui_Static(const CGui_Static&) = delete;
    CGui_Static& operator=(const CGui_Static&) = delete;

    Result Create(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    Result Destroy() { return Res_Ok; }
    int HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam) override;

    // An empty paragraph for the caller to fill; null when the list cannot grow.
    SParagraph* AddParagraph() { return kParagraphs.Add(); }
    // Null for an index at or past the count.
    SParagraph* GetParagraph(unsigned long dwIndex) { return kParagraphs.Get(dwIndex); }
    unsigned long GetNumParagraphs() const { return kParagraphs.GetNumItems(); }
    Result ClearParagraphs() { return kParagraphs.DeleteAll(); }

    Result AddFont(const wchar_t* lpFace, unsigned long dwSize, unsigned long dwStyle);
    CGui_Font* GetFont(unsigned long dwIndex) { return kFonts.Get(dwIndex); }
    Result ClearFonts() { return kFonts.DeleteAll(); }

    // Loads the file at its own size; a file that cannot be read leaves an
    // empty bitmap (logged by the loader) that draws nothing.
    Result AddBitmap(const wchar_t* lpPath);
    CGui_Bitmap* GetBitmap(unsigned long dwIndex) { return kBitmaps.Get(dwIndex); }
    Result ClearBitmaps() { return kBitmaps.DeleteAll(); }

private:
    void Paint();

    TPArray<CGui_Bitmap, 128> kBitmaps;
    TPArray<SParagraph, 128> kParagraphs;
    TPArray<CGui_Font, 128> kFonts;
};
