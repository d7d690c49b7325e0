// The first page of character creation: six two-state buttons used as one
// radio group pick race and gender of the preview level's creature (race 0
// human, 1 danian, 2 elf; gender 0 male, 1 female), which the preview shows
// at once, and a few lines describe the chosen race. Codes to the menu:
// 1 back (the account page), 2 forward (the ability page).
//
// The description is drawn ten times over at the same places in one frame,
// so its glyphs come out heavier; "human_3", "elf_5" and "danian_5" are
// loaded and never drawn.
#pragma once

#include "game_scene_chargen_shared.h"
#include "game_scene_laterpages.h"

#include "core_graphics_font.h"
#include "core_templates_resourcemanager.h"

class CSys_Language;
class CSys_String;

class CScene_CharGen_RaceGender : public CScene_PreviewPage
{
public:
    enum
    {
        Code_Back = 1,
        Code_Forward = 2,
        NumButtons = 6,
        NumTexts = 16,
        NumPasses = 10,
        MaxLines = 5,
    };
    struct SButton
    {
        const wchar_t* lpName;
        unsigned char cRace;
        unsigned char cGender;
    };
    // The buttons in table order: humanmale, humanfemale, elfmale,
    // elffemale, danianmale, danianfemale.
    static const SButton& GetButtonEntry(unsigned long dwIndex);
    // The language key of text 0..15 (human_0..3, elf_0..5, danian_0..5).
    static const wchar_t* GetTextKey(unsigned long dwIndex);
    // The texts drawn for a race, as indexes into the sixteen, and their
    // number (0 for a race without a description).
    static unsigned long GetRaceLines(unsigned char cRace, const unsigned long** lppIndexes);

    CScene_CharGen_RaceGender();
    ~CScene_CharGen_RaceGender() override;

    // The font ">fonts\minion_13.txt" and the sixteen texts (LoadTexts with
    // the GUI renderer's language).
    Result Create() override;
    Result Destroy() override;
    // The texts of the language (null: none).
    Result LoadTexts(CSys_Language* lpLanguage);
    // Binds the window and the controls; "humanmale" on, the others off.
    Result InitGui(CG_Window* lpNewWindow) override;
    // Shows the window; with a preview: head and hair 0, race and gender 0,
    // then every button that is on in table order sets them; rebuilt.
    Result Activate(DWORD dwParam, void* lpData) override;
    // Message_CopyMessage (Processed): "x" and "previous" clicked 1, "next"
    // 2, a race button's Message_DataChanged selects it. Message_Resize and
    // Message_Clicked to the window Processed; its own post-child
    // Message_Render draws the description (Processed). Others Unprocessed.
    GuiResult GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                 unsigned long dwParam, void* lpData) override;
    // The lines of the preview's race at the list's left + 20 and its top +
    // 20, 40, 60, 80, 100, ten passes; nothing without the list or preview.
    Result DrawRaceDescription();
    // Draws one line; a test replaces it to record what is drawn.
    virtual Result RenderLine(CGraphics_Font* lpFont, float x, float y, const SFontData& kData, const wchar_t* lpText);

    // That button on and the others off; the preview (when there is one)
    // gets head and hair 0 and the button's race and gender, rebuilt.
    Result SelectButton(unsigned long dwIndex);
    CG_CheckBox* GetButton(unsigned long dwIndex) const { return dwIndex < NumButtons ? lpButtons[dwIndex] : nullptr; }
    const CSys_String* GetText(unsigned long dwIndex) const { return dwIndex < NumTexts ? lpTexts[dwIndex] : nullptr; }

private:
    CG_CheckBox* lpButtons[NumButtons]; // not owned
    SCharGenFrame kFrame;
    CG_Window* lpBackground;
    CG_Window* lpList;
    TResourceManager<CGraphics_Font>::THandleR hFont;
    CSys_String* lpTexts[NumTexts]; // owned by the language
};
