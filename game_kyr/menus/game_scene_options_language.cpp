// The options screen's language panel: two rows, the text language and the
// voice-over language, each a button that opens a popup of every language
// the game has data for. A text language change asks the confirm box, whose
// yes quits (the texts are read only at start-up).
#include "game_scene_options.h"

#include "game_gui_controls.h"
#include "game_log.h"
#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_config.h"

#include "core_file_parser.h"
#include "core_ggui_button.h"
#include "core_ggui_controlholder.h"
#include "core_ggui_popup.h"
#include "core_system_language.h"

namespace
{
// The file whose presence makes a language available for the row.
const wchar_t* const kProbeFiles[2] = {L"languages\\kyr\\%s\\language_reference.txt",
                                       L"languages\\kyr\\%s\\voiceover\\info.txt"};

// Row 0 asks for the text files and any other row for the voice-over, so a language can be offered
// in one popup and be missing from the other.
int IsLanguageAvailable(unsigned long dwRow, unsigned long dwLanguage)
{
    wchar_t szPath[260];
    _snwprintf(szPath, 259, kProbeFiles[dwRow ? 1 : 0], CSys_Language::GetLanguageAlias(dwLanguage));
    // _snwprintf writes no terminator when the text fills the count it was given, so the last
    // element is set by hand.
    szPath[259] = 0;
    CFile_Parser kParser;
    return kParser.Load(szPath, 1) == Res_Ok;
}
} // namespace

Result CScene_Options::InitLanguagePanel(CG_Window* lpPanel)
{
    CG_ControlHolder* h = lpHolders[Page_Language] = CreateHolder(lpPanel, &CScene_Options::LanguagePanelCallback);
    CG_Window* g = AddGroup(h, L"button_language");
    if (g)
    {
        // The buttons are kept because HandleLanguagePanel recognises a click by comparing the
        // control with these pointers.
        lpLanguageButtons[Row_TextLanguage] = AddPopupRow(h, g, Row_TextLanguage, Text(L"button_language"),
                                                          CSys_Language::GetLanguageName(GlobalConfig->dwLanguage));
        lpLanguageButtons[Row_VoiceLanguage] =
            AddPopupRow(h, g, Row_VoiceLanguage, Text(L"button_voiceoverlanguage"),
                        CSys_Language::GetLanguageName(GlobalConfig->dwVoiceLanguage));
        FinishGroup(g, 1);
    }
    FinishHolder(h);
    // This hides the whole options window, not just the language panel.
    if (lpWindow)
        lpWindow->Hide();
    return Res_Ok;
}

GuiResult CScene_Options::LanguagePanelCallback(CG_Window* lpReceiver, CG_Window*, unsigned long dwMessage,
                                                unsigned long dwParam, void* lpData)
{
    // CreateHolder stored the screen as the page's private data, which is how this static function
    // gets back to the object.
    CScene_Options* lpThis = lpReceiver ? static_cast<CScene_Options*>(lpReceiver->GetPrivateData()) : nullptr;
    if (!lpThis)
        return Unprocessed;
    return lpThis->HandleLanguagePanel(lpReceiver, dwMessage, dwParam, lpData);
}

void CScene_Options::FillLanguagePopup(CG_Popup* lpPopup, unsigned long dwRow)
{
    // Missing files are the expected answer here: no log line for each.
    const int bLogging = CFile_Parser::bLogFailedToOpenFiles;
    // The switch is shared by all parsers, so the former setting is remembered above and must be
    // put back after the loop.
    CFile_Parser::SetFailedToOpenFilesLogging(0);
    for (unsigned long n = 0; n < NumLanguageProbes; ++n)
        if (IsLanguageAvailable(dwRow, n))
            lpPopup->AddPopupItem(n, CSys_Language::GetLanguageName(n), 0, CG_Popup::ItemType_Normal);
    CFile_Parser::SetFailedToOpenFilesLogging(bLogging);
}

void CScene_Options::OnLanguageChoice(unsigned long dwRow, unsigned long dwItem)
{
    // Closing the popup without a choice arrives as NoItem; other numbers outside the probed range
    // are refused too.
    if (dwItem == NoItem || dwItem >= NumLanguageProbes)
        return;
    // The voice language is stored without a question; only the text language goes on to the
    // confirm box.
    if (dwRow == Row_VoiceLanguage)
    {
        if (lpLanguageButtons[Row_VoiceLanguage])
        {
            GlobalConfig->dwVoiceLanguage = dwItem;
            GameGui_SetCaption(lpLanguageButtons[Row_VoiceLanguage], CSys_Language::GetLanguageName(dwItem));
        }
        return;
    }
    if (dwRow != Row_TextLanguage)
        return;
    if (lpLanguageButtons[Row_TextLanguage])
    {
        GlobalConfig->dwLanguage = dwItem;
        GameGui_SetCaption(lpLanguageButtons[Row_TextLanguage], CSys_Language::GetLanguageName(dwItem));
    }
    // The new language is already in GlobalConfig when the box asks, and nothing here takes it
    // back if the answer is no.
    ShowConfirm(Text(L"button_language_change_a"), Text(L"button_language_change_b"));
}

GuiResult CScene_Options::HandleLanguagePanel(CG_Window* lpPanel, unsigned long dwMessage, unsigned long dwParam,
                                              void* lpData)
{
    // The parameter is the row number that was given to OpenPopup as the popup's identifier, so it
    // tells which of the two languages was chosen.
    if (dwMessage == Message_PopupItemSelected)
    {
        const CG_Popup::SPopupItem* lpItem = static_cast<const CG_Popup::SPopupItem*>(lpData);
        if (lpItem)
            OnLanguageChoice(dwParam, lpItem->dwID);
        return Unprocessed;
    }
    if (dwMessage != Message_Notify || !lpData)
        return Unprocessed;
    const SG_CommandNotify* lpNotify = static_cast<const SG_CommandNotify*>(lpData);
    // The panel's other notifications end here as processed and have no effect.
    if (lpNotify->dwMessage != Message_Clicked)
        return Processed;
    CG_Window* lpControl = lpNotify->control;
    // The control is tested for null first, so a missing control cannot match a close button that
    // is not bound. The loop below guards its buttons in the same way.
    if (lpControl && lpControl == lpClose && lpWindow)
        lpWindow->Hide();
    for (unsigned long dwRow = 0; lpControl && dwRow < 2; ++dwRow)
        if (lpControl == lpLanguageButtons[dwRow])
        {
            // The popup is filled anew on every press, so the list follows the language files
            // present at that moment.
            CG_Popup* lpPopup = OpenPopup(lpPanel, lpControl, dwRow, 320.0f, 24.0f, 0);
            if (lpPopup)
                FillLanguagePopup(lpPopup, dwRow);
        }
    return Processed;
}
