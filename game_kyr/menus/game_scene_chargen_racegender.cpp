/*
 * Turns a press on one of six two-state buttons into the race and gender of the preview level's
 * creature and draws lines of text about that race. Create loads the font and the texts, InitGui
 * binds the controls and switches the first button on, and Activate carries the buttons' state
 * into the creature. From then on GuiMessageCallback sends a changed button to SelectButton and
 * the window's own drawing to DrawRaceDescription. The creature data is the state they share: the
 * drawing reads the race there and not from the buttons.
 */
#include "game_scene_chargen_racegender.h"

#include "game_gui_controls.h"
#include "game_preview_level.h"

#include "core_ggui_renderer.h"
#include "core_graphics_system.h"
#include "core_system_language.h"

namespace
{
typedef CScene_CharGen_RaceGender P;

// Entry i describes lpButtons[i], so binding, Activate and SelectButton all rely on this order.
// The numbers are race, then gender; the elves (2) stand before the danians (1), so an index
// cannot be turned into a race by arithmetic.
const P::SButton kButtons[P::NumButtons] = {
    {L"humanmale", 0, 0}, {L"humanfemale", 0, 1}, {L"elfmale", 2, 0},
    {L"elffemale", 2, 1}, {L"danianmale", 1, 0},  {L"danianfemale", 1, 1},
};

#define RACETEXTS L"game\\game_ex\\mainmenu_chargen_chooseraceandgender\\"
const wchar_t* const kTextKeys[P::NumTexts] = {
    RACETEXTS L"human_0",  RACETEXTS L"human_1",  RACETEXTS L"human_2",  RACETEXTS L"human_3",
    RACETEXTS L"elf_0",    RACETEXTS L"elf_1",    RACETEXTS L"elf_2",    RACETEXTS L"elf_3",
    RACETEXTS L"elf_4",    RACETEXTS L"elf_5",    RACETEXTS L"danian_0", RACETEXTS L"danian_1",
    RACETEXTS L"danian_2", RACETEXTS L"danian_3", RACETEXTS L"danian_4", RACETEXTS L"danian_5",
};
#undef RACETEXTS

// These index kTextKeys and lpTexts alike. Four human and six elf keys come first, so elf_0 is 4
// and danian_0 is 10; a key inserted above shifts them.
const unsigned long kHumanLines[] = {0, 1, 2};
const unsigned long kElfLines[] = {4, 5, 6, 7, 8};
const unsigned long kDanianLines[] = {10, 11, 12, 13, 14};
} // namespace

const P::SButton& CScene_CharGen_RaceGender::GetButtonEntry(unsigned long dwIndex)
{
    return kButtons[dwIndex < NumButtons ? dwIndex : 0];
}

const wchar_t* CScene_CharGen_RaceGender::GetTextKey(unsigned long dwIndex)
{
    return dwIndex < NumTexts ? kTextKeys[dwIndex] : L"";
}

unsigned long CScene_CharGen_RaceGender::GetRaceLines(unsigned char cRace, const unsigned long** lppIndexes)
{
    const unsigned long* lp = nullptr;
    unsigned long n = 0;
    // The counts are written by hand and must match the arrays. Any other race keeps 0 and a null
    // pointer, so a caller's loop never touches the pointer.
    if (cRace == 0)
        lp = kHumanLines, n = 3;
    else if (cRace == 2)
        lp = kElfLines, n = 5;
    else if (cRace == 1)
        lp = kDanianLines, n = 5;
    if (lppIndexes)
        *lppIndexes = lp;
    return n;
}

CScene_CharGen_RaceGender::CScene_CharGen_RaceGender() : lpButtons{}, lpBackground(nullptr), lpList(nullptr), lpTexts{}
{
}

CScene_CharGen_RaceGender::~CScene_CharGen_RaceGender() = default;

Result CScene_CharGen_RaceGender::Create()
{
    if (GetGraphics() && GetGraphics()->GetFontManager())
        GetGraphics()->GetFontManager()->CreateResource(hFont, L">fonts\\minion_13.txt", 0, 3);
    return LoadTexts(GetGuiRenderer() ? GetGuiRenderer()->GetLanguage() : nullptr);
}

Result CScene_CharGen_RaceGender::Destroy()
{
    hFont.Destroy();
    // The strings belong to the language, so only the pointers are dropped.
    for (CSys_String*& lp : lpTexts)
        lp = nullptr;
    return CScene_Window::Destroy();
}

Result CScene_CharGen_RaceGender::LoadTexts(CSys_Language* lpLanguage)
{
    for (unsigned long i = 0; i < NumTexts; ++i)
        lpTexts[i] = lpLanguage ? lpLanguage->GetText(kTextKeys[i]) : nullptr;
    return Res_Ok;
}

Result CScene_CharGen_RaceGender::InitGui(CG_Window* lpNewWindow)
{
    CScene_Window::InitGui(lpNewWindow);
    // A missing control leaves a null entry, which is why each later loop tests the pointer.
    for (unsigned long i = 0; i < NumButtons; ++i)
        lpButtons[i] = CharGen_BindCheckBox(lpWindow, kButtons[i].lpName);
    CharGen_SelectOne(lpButtons, NumButtons, 0);
    kFrame.Bind(lpWindow);
    lpBackground = GameGui_BindControl(lpWindow, L"background");
    lpList = GameGui_BindControl(lpWindow, L"list");
    return Res_Ok;
}

Result CScene_CharGen_RaceGender::Activate(DWORD dwParam, void* lpData)
{
    CScene_Window::Activate(dwParam, lpData);
    if (!lpLevel)
        return Res_Ok;
    CDataBase_CreatureData* lpCreature = lpLevel->GetCreatureData();
    lpCreature->iHead = 0;
    lpCreature->iHair = 0;
    lpCreature->cRace = 0;
    lpCreature->cGender = 0;
    // The loop does not stop at the first button that is on, so a later one wins: with humanmale
    // and elfmale both on, the race ends as 2. With none on, the zeros above stand.
    for (unsigned long i = 0; i < NumButtons; ++i)
    {
        if (lpButtons[i] && lpButtons[i]->GetPressed())
        {
            lpCreature->cRace = kButtons[i].cRace;
            lpCreature->cGender = kButtons[i].cGender;
        }
    }
    lpLevel->RebuildCharacter();
    return Res_Ok;
}

Result CScene_CharGen_RaceGender::SelectButton(unsigned long dwIndex)
{
    if (dwIndex >= NumButtons)
        return Res_Error;
    CharGen_SelectOne(lpButtons, NumButtons, dwIndex);
    if (!lpLevel)
        return Res_Ok;
    CDataBase_CreatureData* lpCreature = lpLevel->GetCreatureData();
    // Head and hair picked earlier are lost here, even when the index is that of the button
    // already on.
    lpCreature->iHead = 0;
    lpCreature->iHair = 0;
    lpCreature->cRace = kButtons[dwIndex].cRace;
    lpCreature->cGender = kButtons[dwIndex].cGender;
    lpLevel->RebuildCharacter();
    return Res_Ok;
}

GuiResult CScene_CharGen_RaceGender::GuiMessageCallback(CG_Window*, CG_Window* lpControl, unsigned long dwMessage,
                                                        unsigned long dwParam, void* lpData)
{
    // Testing lpWindow as well keeps a null control from matching a page that has no window yet.
    if (lpControl == lpWindow && lpWindow && (dwMessage == Message_Resize || dwMessage == Message_Clicked))
        return Processed;
    if (dwMessage == Message_Render && lpControl == lpWindow && lpWindow && (dwParam & GUIState_PostChildRender))
    {
        DrawRaceDescription();
        return Processed;
    }
    const SG_CommandNotify* lpRecord = GameGui_CopiedRecord(dwMessage, lpData);
    if (!lpRecord)
        return Unprocessed;
    CG_Window* lpFrom = lpRecord->control;
    if (!lpFrom)
        return Processed;
    if (lpRecord->dwMessage == Message_Clicked)
    {
        if (kFrame.IsBack(lpFrom))
            SendMessageToParent(Code_Back, 0, nullptr);
        else if (kFrame.IsForward(lpFrom))
            SendMessageToParent(Code_Forward, 0, nullptr);
    }
    else if (lpRecord->dwMessage == Message_DataChanged)
    {
        // The new state of the button is not asked for: SelectButton presses it again, so a button
        // that was just switched off comes back on and the group keeps a choice.
        for (unsigned long i = 0; i < NumButtons; ++i)
            if (lpButtons[i] && lpFrom == lpButtons[i])
                SelectButton(i);
    }
    return Processed;
}

Result CScene_CharGen_RaceGender::DrawRaceDescription()
{
    if (!lpList || !lpLevel)
        return Res_Ok;
    const unsigned long* lpLines = nullptr;
    const unsigned long n = GetRaceLines(lpLevel->GetCreatureData()->cRace, &lpLines);
    CGraphics_Font* lpFont = hFont;
    // A font that fails to begin is treated as no font, so RenderLine draws nothing and End is not
    // called without its Begin.
    if (lpFont && lpFont->Begin() != Res_Ok)
        lpFont = nullptr;
    SFontData kData;
    kData.dwFlags = FDF_Left | FDF_Top;
    kData.Color = CMath_Color(1.0f, 0.8706f, 0.4706f, 1.0f);
    const float x = lpList->GetScreenX() + 20.0f, y = lpList->GetScreenY();
    // With the list's top at 100 the lines fall at 120, 140 and so on; a human's three lines make
    // 30 RenderLine calls.
    for (unsigned long dwPass = 0; dwPass < NumPasses; ++dwPass)
        for (unsigned long i = 0; i < n; ++i)
        {
            const CSys_String* lpText = lpTexts[lpLines[i]];
            RenderLine(lpFont, x, y + 20.0f * static_cast<float>(i + 1), kData, lpText ? lpText->Get() : L"");
        }
    if (lpFont)
        lpFont->End();
    return Res_Ok;
}

Result CScene_CharGen_RaceGender::RenderLine(CGraphics_Font* lpFont, float x, float y, const SFontData& kData,
                                             const wchar_t* lpText)
{
    if (!lpFont || !lpText)
        return Res_Ok;
    // Render takes a pointer it may write through, so it gets a copy and the caller's data stays
    // the same for the next line.
    SFontData kCopy = kData;
    return lpFont->Render(x, y, &kCopy, lpText);
}
