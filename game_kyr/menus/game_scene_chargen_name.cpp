/*
 * Runs the page where the new character gets a name and a difficulty, and writes the profile from
 * them. Messages reach HandleRecord as copied records: clicks move between pages or generate a
 * name, data changes copy the typed name into the preview creature or switch the difficulty. The
 * edit line and the check boxes are the only store of the choices; GetNameText and GetDifficulty
 * read them afresh whenever they are needed. When custom is chosen the values come from the
 * separate custom page through lpCustom, and the menu is told by code to show or hide that page.
 */
#include "game_scene_chargen_name.h"

#include "game_gui_controls.h"
#include "game_preview_level.h"
#include "game_scene_chargen_diffcustom.h"

#include "core_ggui_button.h"
#include "core_ggui_edit.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"

#include <cstdlib>
#include <cwchar>

namespace
{
// Lets the tables below take their sizes from the class's enums. A size raised there without new
// entries here would leave null pointers at the end of a table.
typedef CScene_CharGen_Name P;

// [SECTION] Name lists
const wchar_t* const kNames[P::NumNameLists][P::NamesPerList] = {
    // human, male
    {L"Lisor", L"Budyimir", L"Braslav", L"Godemir", L"Mislav",  L"Borna",  L"Gregor", L"Luka",   L"Asen",    L"Koval",
     L"Novar", L"Borisal",  L"Lev",     L"Eman",    L"Marek",   L"Urban",  L"Vit",    L"Olegar", L"Trpimir", L"Dmitar",
     L"Edvor", L"Lumir",    L"Ratimir", L"Sol",     L"Goromyr", L"Bersal", L"Ripain", L"Paisal", L"Mardan",  L"Artan"},
    // human, female
    {L"Maren",   L"Livian",  L"Jela",   L"Jelena", L"Mila",     L"Slava", L"Vesana", L"Zlata", L"Buga",   L"Dora",
     L"Marzena", L"Marieta", L"Zora",   L"Vanda",  L"Etela",    L"Tuga",  L"Ida",    L"Lenka", L"Amalia", L"Manora",
     L"Aurel",   L"Doria",   L"Marisa", L"Zoya",   L"Loredana", L"Miel",  L"Hana",   L"Maya",  L"Sana",   L"Dalma"},
    // human, surnames
    {L"Panutol", L"Dolind",   L"Atir",    L"Pilund",  L"Gorsky",  L"Dondolon", L"Draven", L"Hartan",
     L"Kaliman", L"Boyer",    L"Doskal",  L"Falomon", L"Saman",   L"Drinev",   L"Saren",  L"Slavon",
     L"Bandar",  L"Martinis", L"Kalotir", L"Mirol",   L"Davires", L"Solker",   L"Panar",  L"Vator",
     L"Palosar", L"Balkor",   L"Tosilar", L"Savilon", L"Otakar",  L"Brodlin"},
    // elf, male
    {L"Garon",    L"Dilin",  L"Berun",    L"Dainar",  L"Kanaral", L"Idiral", L"Rilan",  L"Antar",
     L"Drazor",   L"Holin",  L"Esodal",   L"Geros",   L"Tomor",   L"Aren",   L"Modzar", L"Morat",
     L"Boran",    L"Calin",  L"Farian",   L"Saromal", L"Zagrial", L"Brodal", L"Nazor",  L"Ilian",
     L"Horvanel", L"Gromal", L"Kolantar", L"Barosal", L"Jazadol", L"Dakren"},
    // elf, female
    {L"Gain",   L"Rasala",  L"Arain",  L"Tolain", L"Elsan",  L"Elin",   L"Darona", L"Salan",  L"Halain", L"Olina",
     L"Misara", L"Niolara", L"Basein", L"Pokram", L"Jasmin", L"Darian", L"Ean",    L"Kaisia", L"Palan",  L"Tilian",
     L"Zavara", L"Tolan",   L"Mirana", L"Salian", L"Odalam", L"Reilan", L"Garan",  L"Savila", L"Valan",  L"Relin"},
    // elf, surnames
    {L"Ras Elinas",   L"Ras Nainara", L"Ras Reziren",  L"Ras Kaselon", L"Ras Vizivis", L"Ras Ladon",
     L"Ras Anitales", L"Ras Antes",   L"Ras Rodin",    L"Ras Adantan", L"Ras Ranalon", L"Ras Palvas",
     L"Ras Einas",    L"Ras Naron",   L"Ras Saloneir", L"Ras Talis",   L"Ras Makolan", L"Ras Kalan",
     L"Ras Nesovar",  L"Ras Haralan", L"Ras Kilona",   L"Ras Entares", L"Ras Tobalas", L"Ras Galas",
     L"Ras Faina",    L"Ras Dilis",   L"Ras Valon",    L"Ras Solvan",  L"Ras Paturas", L"Ras Milin"},
    // danian, male
    {L"Dalan Maras",    L"Malind Taris",      L"Boran Dales",    L"Saland Gail",   L"Mirin Lopis",   L"Gorin Miles",
     L"Narilan Kasas",  L"Karind Nasora",     L"Usalin Makales", L"Zavan Vailil",  L"Nizan Poresas", L"Kalend Edas",
     L"Totan Nasira",   L"Hesalind Balidera", L"Mindis Sades",   L"Tervis Okades", L"Vieris Kases",  L"Fover Padas",
     L"Kasind Dail",    L"Kasaer Zares",      L"Mirin Holis",    L"Gideres Kedas", L"Usaind Peris",  L"Kaderis Okales",
     L"Hodiran Paides", L"Kasan Neris",       L"Kerilan Misis",  L"Felis Udiris",  L"Pasaland Asas", L"Rasin Tidis"},
    // danian, female
    {L"Erna Mas",      L"Rana Kolis",   L"Janis Odil", L"Eidil Nis",   L"Derna Has",   L"Elis Bes",
     L"Mirna Pavis",   L"Daren Redil",  L"Palan Klas", L"Gilna Zas",   L"Rinis Vil",   L"Zilna Des",
     L"Berna Res",     L"Hadna Oles",   L"Ledis Zil",  L"Osar Files",  L"Kadis Ardes", L"Jalan Uderis",
     L"Isana Kosinar", L"Gilis Heres",  L"Idis Voles", L"Lidira Ures", L"Madal Keis",  L"Polena Heres",
     L"Gederna Gires", L"Esidis Keles", L"Batora Kas", L"Milis Ledis", L"Foris Nedes", L"Gorna Reis"},
    // danian, surnames
    {L"Banara",    L"Salar",  L"Daistera", L"Mair",     L"Batar",  L"Geliera", L"Valaera", L"Zier",
     L"Pasora",    L"Edelan", L"Astaka",   L"Kovasar",  L"Gevir",  L"Faleira", L"Korsar",  L"Darvara",
     L"Merosalar", L"Polera", L"Savaran",  L"Nerilara", L"Balara", L"Lerar",   L"Osavar",  L"Padera",
     L"Astaka",    L"Kilora", L"Desvara",  L"Nera",     L"Ladera", L"Palera"},
};

// [SECTION] Difficulties
const wchar_t* const kDifficultyNames[P::NumDifficulties] = {L"easy", L"normal", L"hard", L"legendary", L"custom"};
// The icon cell of each button; custom shows the legendary icon.
const float kIconCells[P::NumDifficulties] = {1280.0f, 1344.0f, 1408.0f, 1472.0f, 1472.0f};

// rand() is never negative, so the unsigned result can be reduced with % straight to a table
// index.
unsigned long Draw() { return static_cast<unsigned long>(rand()); }
} // namespace

// Either index out of range gives an empty string, never null.
const wchar_t* CScene_CharGen_Name::GetName(unsigned long dwList, unsigned long dwIndex)
{
    return dwList < NumNameLists && dwIndex < NamesPerList ? kNames[dwList][dwIndex] : L"";
}

// Maps race and gender to a row of kNames. Races run human, danian, elf while the lists run human,
// elf, danian, so the list can't be computed from the race number. NumNameLists stands for "no
// list" and must be checked before indexing.
unsigned long CScene_CharGen_Name::GetFirstNameList(unsigned char cRace, unsigned char cGender)
{
    if (cGender > 1)
        return NumNameLists;
    switch (cRace)
    {
        case 0: return cGender ? List_HumanFemale : List_HumanMale;
        case 1: return cGender ? List_DanianFemale : List_DanianMale;
        case 2: return cGender ? List_ElfFemale : List_ElfMale;
        default: return NumNameLists;
    }
}

// Surnames depend on race alone; an unknown race gives NumNameLists, as in GetFirstNameList.
unsigned long CScene_CharGen_Name::GetSurnameList(unsigned char cRace)
{
    switch (cRace)
    {
        case 0: return List_HumanSurname;
        case 1: return List_DanianSurname;
        case 2: return List_ElfSurname;
        default: return NumNameLists;
    }
}

CScene_CharGen_Name::CScene_CharGen_Name()
    : lpCustom(nullptr), lpName(nullptr), lpDifficulties{}, lpNameTitle(nullptr), lpGenerate(nullptr)
{
}

CScene_CharGen_Name::~CScene_CharGen_Name() = default;

Result CScene_CharGen_Name::Create()
{
    // Without a graphics system the handle stays empty, and CharGen_DrawIcon then draws nothing.
    if (GetGraphics() && GetGraphics()->GetTextureManager())
        GetGraphics()->GetTextureManager()->CreateResource(hItems, L">textures\\kyr\\items.dds", 0, 3);
    return Res_Ok;
}

Result CScene_CharGen_Name::Destroy()
{
    hItems.Destroy();
    return CScene_Window::Destroy();
}

Result CScene_CharGen_Name::InitGui(CG_Window* lpNewWindow)
{
    CScene_Window::InitGui(lpNewWindow);
    kFrame.Bind(lpWindow);
    lpNameTitle = GameGui_BindControl(lpWindow, L"nametitle");
    lpGenerate = GameGui_BindControl(lpWindow, L"generatename");
    CG_Window* lpBox = GameGui_BindControl(lpWindow, L"name");
    // The type is checked before the cast, so a layout whose "name" is another kind of control
    // leaves lpName null. The methods that use lpName test for that.
    lpName = lpBox && lpBox->GetType() == GuiType_Edit ? static_cast<CG_Edit*>(lpBox) : nullptr;
    // The limit matches the NameLimit + 1 buffers used for the account name, which leave one
    // element for the terminator.
    if (lpName)
        lpName->GetInputLine()->SetMaxStringLength(NameLimit);
    for (unsigned long i = 0; i < NumDifficulties; ++i)
        lpDifficulties[i] = CharGen_BindCheckBox(lpWindow, kDifficultyNames[i]);
    // Normal is the starting choice. Activate does not repeat this, so a later choice survives
    // leaving the page and coming back.
    return SelectDifficulty(1);
}

Result CScene_CharGen_Name::Activate(DWORD dwParam, void* lpData)
{
    // Custom may still be on from an earlier visit, and no button change will announce it, so the
    // menu is told again to show the custom page.
    if (lpDifficulties[Difficulty_Custom] && lpDifficulties[Difficulty_Custom]->GetPressed())
        SendMessageToParent(Code_ShowCustom, 0, nullptr);
    return CScene_Window::Activate(dwParam, lpData);
}

Result CScene_CharGen_Name::SelectDifficulty(unsigned long dwIndex)
{
    if (dwIndex >= NumDifficulties)
        return Res_Error;
    return CharGen_SelectOne(lpDifficulties, NumDifficulties, dwIndex);
}

// Resolves the buttons to one index even when none or several are on: the highest one that is on
// wins, and none gives 1. Easy and normal together give 1, easy alone gives 0, hard and custom
// together give 4.
unsigned long CScene_CharGen_Name::GetDifficulty() const
{
    int bOn[NumDifficulties];
    for (unsigned long i = 0; i < NumDifficulties; ++i)
        bOn[i] = lpDifficulties[i] && lpDifficulties[i]->GetPressed();
    unsigned long dw = bOn[0] && !bOn[1] ? 0 : 1;
    if (bOn[2])
        dw = 2;
    if (bOn[3])
        dw = 3;
    if (bOn[4])
        dw = 4;
    return dw;
}

// A preset difficulty fills every value with its own index, so hard (2) yields 2 throughout.
// Custom takes value i from row i + 1 of the custom page, or 1 (normal) when no such page is set.
Result CScene_CharGen_Name::GetCustomValues(unsigned long dwDifficulty, unsigned long* lpValues) const
{
    if (!lpValues)
        return Res_Error;
    for (unsigned long i = 0; i < NumCustomValues; ++i)
    {
        if (dwDifficulty != Difficulty_Custom)
            lpValues[i] = dwDifficulty;
        else
            lpValues[i] = lpCustom ? lpCustom->GetCustomChoice(i + 1) : 1;
    }
    return Res_Ok;
}

const wchar_t* CScene_CharGen_Name::GetNameText() const { return lpName ? lpName->GetInputLine()->Get() : L""; }

// Replaces the whole line, one character at a time, and stops at the line's own maximum length, so
// longer text is cut. A null text just clears it. The loop advances whether or not AddChar takes a
// character, so it ends in any case.
Result CScene_CharGen_Name::SetNameText(const wchar_t* lpText)
{
    if (!lpName)
        return Res_Error;
    CSys_EditLine* lpLine = lpName->GetInputLine();
    lpLine->Clear();
    for (const wchar_t* p = lpText ? lpText : L""; *p && lpLine->StrLen() < lpLine->GetMaxStringLength(); ++p)
        lpLine->AddChar(*p);
    return Res_Ok;
}

Result CScene_CharGen_Name::CopyNameToPreview()
{
    if (!lpLevel)
        return Res_Ok;
    CDataBase_CreatureData* lpCreature = lpLevel->GetCreatureData();
    // The smaller of the two limits, with one element of szName kept back for the terminator.
    const unsigned long dwMax = MaxCreatureName < CDataBase_CreatureData::NameLength - 1
                                    ? static_cast<unsigned long>(MaxCreatureName)
                                    : static_cast<unsigned long>(CDataBase_CreatureData::NameLength - 1);
    wcsncpy(lpCreature->szName, GetNameText(), dwMax);
    // wcsncpy leaves the text unterminated when the source has dwMax characters or more.
    lpCreature->szName[dwMax] = 0;
    return Res_Ok;
}

// Puts a human male name in the edit first, then replaces it with one that fits the preview
// creature if there is one. The first name therefore remains as the fallback when there is no
// preview or its race or gender has no list.
Result CScene_CharGen_Name::GenerateName()
{
    if (!lpName)
        return Res_Ok;
    wchar_t szName[128];
    unsigned long dwSurname = Draw(), dwFirst = Draw();
    // Only the first ten entries of each list are used here: draws of 25 for the first name and 12
    // for the surname give entries 5 and 2, "Borna Atir".
    _snwprintf(szName, 127, L"%s %s", kNames[List_HumanMale][dwFirst % 10], kNames[List_HumanSurname][dwSurname % 10]);
    szName[127] = 0;
    SetNameText(szName);
    if (!lpLevel)
        return Res_Ok;
    const CDataBase_CreatureData* lpCreature = lpLevel->GetCreatureData();
    // Fresh draws, this time reduced over the full lists; the surname is again drawn before the
    // first name.
    dwSurname = Draw();
    dwFirst = Draw();
    const unsigned long dwFirstList = GetFirstNameList(lpCreature->cRace, lpCreature->cGender);
    const unsigned long dwSurnameList = GetSurnameList(lpCreature->cRace);
    // Both lists must exist, since NumNameLists would index past the end of kNames.
    if (dwFirstList < NumNameLists && dwSurnameList < NumNameLists)
    {
        _snwprintf(szName, 127, L"%s %s", kNames[dwFirstList][dwFirst % NamesPerList],
                   kNames[dwSurnameList][dwSurname % NamesPerList]);
        szName[127] = 0;
        SetNameText(szName);
    }
    // The preview creature is brought in line with the edit here, without waiting for a
    // Message_DataChanged from it.
    return CopyNameToPreview();
}

// Copies the name without the spaces and tabs around it; those inside stay, so "  Ana Bo " becomes
// "Ana Bo". A name of blanks alone comes out empty, which is what the callers test for.
Result CScene_CharGen_Name::GetAccountName(wchar_t* lpBuffer, unsigned long dwSize) const
{
    if (!lpBuffer || !dwSize)
        return Res_Error;
    const wchar_t* lpStart = GetNameText();
    while (*lpStart == L' ' || *lpStart == L'\t')
        ++lpStart;
    size_t n = wcslen(lpStart);
    while (n && (lpStart[n - 1] == L' ' || lpStart[n - 1] == L'\t'))
        --n;
    // dwSize is at least 1 here, so the subtraction can't wrap, and the cut leaves room for the
    // terminator.
    if (n > dwSize - 1)
        n = dwSize - 1;
    wmemcpy(lpBuffer, lpStart, n);
    lpBuffer[n] = 0;
    return Res_Ok;
}

// Writes the profile from the trimmed name, the difficulty and the values derived from it. With no
// preview level or a blank name it returns 0 and writes nothing.
Result CScene_CharGen_Name::CreateAccount()
{
    wchar_t szAccount[NameLimit + 1];
    GetAccountName(szAccount, NameLimit + 1);
    if (!lpLevel || !szAccount[0])
        return static_cast<Result>(0);
    const unsigned long dwDifficulty = GetDifficulty();
    // GetCustomValues fills every element, for a preset as well as for custom, so nothing
    // uninitialised is passed on.
    unsigned long dwValues[NumCustomValues];
    GetCustomValues(dwDifficulty, dwValues);
    return lpLevel->WriteNewProfile(szAccount, L"", dwDifficulty, dwValues);
}

// Buttons the layout lacks are skipped. The fade is read once, so all icons of a frame share the
// same opacity.
Result CScene_CharGen_Name::DrawDifficultyIcons()
{
    CGraphics_SpriteRenderer* lpSR = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    const float fFade = CharGen_FadeFactor(lpWindow);
    for (unsigned long i = 0; i < NumDifficulties; ++i)
        if (lpDifficulties[i])
            CharGen_DrawIcon(lpSR, hItems, lpDifficulties[i], static_cast<float>(IconSize), kIconCells[i],
                             static_cast<float>(CharGen_IconCellY), fFade, lpDifficulties[i]->GetPressed());
    return Res_Ok;
}

// Expects a record with a non-null control, which GuiMessageCallback checks. Without that, a null
// control would match an unbound generate button.
Result CScene_CharGen_Name::HandleRecord(const SG_CommandNotify& kRecord)
{
    CG_Window* lpFrom = kRecord.control;
    if (kRecord.dwMessage == Message_Clicked)
    {
        if (kFrame.IsBack(lpFrom))
            SendMessageToParent(Code_Back, 0, nullptr);
        else if (kFrame.IsForward(lpFrom))
        {
            wchar_t szAccount[NameLimit + 1];
            GetAccountName(szAccount, NameLimit + 1);
            // A blank name keeps the player on the page: no profile is written and no code is
            // sent.
            if (!szAccount[0])
                return Res_Ok;
            // Comes before Code_Done, so the menu hears that the page is finished only after the
            // write has been attempted.
            CreateAccount();
            SendMessageToParent(Code_Done, 0, nullptr);
        }
        else if (lpFrom == lpGenerate)
            GenerateName();
        return Res_Ok;
    }
    if (kRecord.dwMessage != Message_DataChanged)
        return Res_Ok;
    // Typing reaches the preview creature with each change the edit reports.
    if (lpName && lpFrom == lpName)
        return CopyNameToPreview();
    for (unsigned long i = 0; i < NumDifficulties; ++i)
    {
        if (!lpDifficulties[i] || lpFrom != lpDifficulties[i])
            continue;
        SelectDifficulty(i);
        // Any preset sends Code_HideCustom, even when custom wasn't the choice before, so the menu
        // can receive it repeatedly.
        SendMessageToParent(i == Difficulty_Custom ? Code_ShowCustom : Code_HideCustom, 0, nullptr);
    }
    return Res_Ok;
}

GuiResult CScene_CharGen_Name::GuiMessageCallback(CG_Window*, CG_Window* lpControl, unsigned long dwMessage,
                                                  unsigned long dwParam, void* lpData)
{
    if (dwMessage == Message_Clicked && lpControl == lpWindow && lpWindow)
        return Processed;
    // Render messages are reported as Processed for any control, but the icons are drawn only on
    // the window's own post-child pass, which puts them over the buttons.
    if (dwMessage == Message_Render)
    {
        if ((dwParam & GUIState_PostChildRender) && lpControl == lpWindow && lpWindow)
            DrawDifficultyIcons();
        return Processed;
    }
    const SG_CommandNotify* lpRecord = GameGui_CopiedRecord(dwMessage, lpData);
    if (!lpRecord)
        return Unprocessed;
    // A copied record without a control is swallowed: Processed, with no action taken.
    if (lpRecord->control)
        HandleRecord(*lpRecord);
    return Processed;
}
