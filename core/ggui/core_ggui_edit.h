// CG_Edit: a single-line text entry. It edits a CSys_EditLine and carries
// the font and formatted-text settings the renderer draws it with; the
// renderer lays the line (or the empty string while the line is empty) into
// the formatted text.
//
// Input, with the edit holding the key focus: a release of the left button
// on it takes the key focus; Enter gives the focus up and reports
// Message_DataChanged to the parent; Tab moves the focus to the parent's next
// tab stop; characters (code 32 and above) are inserted at the cursor while
// the line is shorter than its maximum length (128 characters for a new
// edit); other keys go to the line's key handling without a window, so
// cursor moves, deletions and word operations work and the clipboard keys do
// nothing. A full line still takes Backspace, Delete and the cursor keys.
#pragma once

#include "core_ggui_window.h"
#include "core_graphics_formattedtext.h"
#include "core_system_console.h"

class CGraphics_Font;

class CORE_API CG_Edit : public CG_Window
{
public:
    CG_Edit();
    ~CG_Edit() override;

    Result Create() override;

    CSys_EditLine* GetInputLine() { return &kInputLine; }
    // Shown while the line is empty.
    CSys_String& GetEmptyString() { return kEmptyString; }
    CGraphics_FormattedText* GetText() { return &kText; }
    CGraphics_Font* GetFont() const { return lpFont; }
    // Not owned.
    Result SetFont(CGraphics_Font* lpNewFont);
    SFormattedTextData GetFormattedTextData() const { return kTextData; }
    Result SetFormattedTextData(SFormattedTextData kData);

protected:
    GuiResult HandleMessage(CG_Window* lpSender, unsigned long dwMessage, unsigned long dwParam,
                            void* lpData) override;

private:
    Result KeyDown(unsigned long dwKey);
    Result MoveInFullLine(unsigned long dwKey);

    CSys_String kEmptyString;
    CSys_EditLine kInputLine;
    CGraphics_Font* lpFont; // not owned
    CGraphics_FormattedText kText;
    SFormattedTextData kTextData;
};
