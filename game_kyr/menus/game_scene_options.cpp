// The options screen: slots, window, page building, the video, audio and
// interface pages, refresh and apply.
//
// Sections:
//   [SECTION] Tables          row texts, offered items and applied values
//   [SECTION] Slots           Create, Destroy, Activate, Deactivate, gamma
//   [SECTION] Window          InitGui, the window's messages, the confirm box
//   [SECTION] Page building   holders, groups, rows, popups, clipping
//   [SECTION] Page messages   the video, audio and interface rows
//   [SECTION] Refresh         configuration into the rows
//   [SECTION] Apply           configuration into the systems
//   [SECTION] Texts           the language texts and the resolution format
#include "game_scene_options.h"

#include "game_gui_controls.h"
#include "game_log.h"
#include "game_scene_confirm.h"
#include "game_system.h"
#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_config.h"
#include "ulmex_shadowrenderer.h"
#include "ulmex_system.h"

#include "core_audio_sound.h"
#include "core_audio_system.h"
#include "core_effects_system.h"
#include "core_ggui_button.h"
#include "core_ggui_controlholder.h"
#include "core_ggui_popup.h"
#include "core_ggui_renderer.h"
#include "core_ggui_scrollbar.h"
#include "core_ggui_slider.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_system_string.h"
#include "core_system_timer.h"

#include <cmath>
#include <cstring>
#include <cwchar>

// [SECTION] Tables

namespace
{
// Folder that SetLayout puts in front of the layout names below.
const wchar_t kGuiElements[] = L"gamedata\\kyr\\guielements\\";
const wchar_t kBoxLayout[] = L"2x2_box.guielement";
const wchar_t kToggleLayout[] = L"checkbox\\checkbox_options.guielement";
const wchar_t kLabelLayout[] = L"button\\static_button.guielement";
const wchar_t kValueLayout[] = L"button\\darkgreen_option_long.guielement";
const wchar_t kCheckLayout[] = L"checkbox\\checkbox_a.guielement";
const wchar_t kSliderButtonLayout[] = L"options_button.guielement";
// Has to satisfy IsResolutionFormat itself: four "%s" and no other conversion, because
// FormatResolution passes four strings.
const wchar_t kFallbackResolution[] = L"%s x %s, %s bit, %s Hz";
// Gamma that belongs to slider value 100, the middle of the formula in ExposureGamma.
const float kNeutralGamma = 2.2f;

// A popup row of fixed items: the item texts (language names) by index.
struct SChoiceRow
{
    unsigned long dwPage;
    unsigned long dwRow;
    // Number of filled entries in lpItems. The remaining ones are null, so loops and range checks
    // have to use this count and not the array size.
    unsigned long dwCount;
    // Six entries are what the quick save row needs; a longer row needs a larger array.
    const wchar_t* lpItems[6];
};
const wchar_t* const kRenderingDistance[] = {L"genericrenderingdistance_low", L"genericrenderingdistance_medium",
                                             L"genericrenderingdistance_high"};
const wchar_t* const kEffects[] = {L"effectsrenderingdistance_low", L"effectsrenderingdistance_medium",
                                   L"effectsrenderingdistance_high"};
// The position of an item is more than its place in the popup: it is the popup item's ID, the
// index into the value tables below and, except for the rendering distance, the number stored in
// the configuration. Reordering items therefore changes what saved settings mean and has to be
// matched in those tables.
const SChoiceRow kChoiceRows[] = {
    {CScene_Options::Page_Video,
     CScene_Options::Row_RenderingDistance,
     3,
     {kRenderingDistance[0], kRenderingDistance[1], kRenderingDistance[2]}},
    {CScene_Options::Page_Video,
     CScene_Options::Row_GrassDensity,
     5,
     {L"grassdensity_verylow", L"grassdensity_low", L"grassdensity_normal", L"grassdensity_high",
      L"grassdensity_veryhigh"}},
    {CScene_Options::Page_Video,
     CScene_Options::Row_GrassDistance,
     3,
     {L"grassrenderingdistance_low", L"grassrenderingdistance_medium", L"grassrenderingdistance_high"}},
    {CScene_Options::Page_Video,
     CScene_Options::Row_ShadowType,
     3,
     {L"shadowstype_all_objects", L"shadowstype_static_objects", L"shadowstype_dynamic_objects"}},
    {CScene_Options::Page_Video,
     CScene_Options::Row_ShadowTexture,
     3,
     {L"shadowstexturesize_low", L"shadowstexturesize_medium", L"shadowstexturesize_high"}},
    {CScene_Options::Page_Video, CScene_Options::Row_EffectsDistance, 3, {kEffects[0], kEffects[1], kEffects[2]}},
    {CScene_Options::Page_Video, CScene_Options::Row_EffectsDetail, 3, {kEffects[0], kEffects[1], kEffects[2]}},
    // The interface rows: language texts, or plain texts where no text key
    // is named (a name without a backslash and without "_" is plain).
    {CScene_Options::Page_Interface,
     CScene_Options::Row_Autosave,
     4,
     {L"interface_never", L"10 min", L"20 min", L"30 min"}},
    {CScene_Options::Page_Interface,
     CScene_Options::Row_QuickSaves,
     6,
     {L"interface_unlimited", L"3", L"5", L"10", L"15", L"20"}},
};
// Name for stored texture size 3. The popup offers three sizes, so this one can be shown and
// applied from the configuration but not chosen here.
const wchar_t kVeryHighTexture[] = L"shadowstexturesize_veryhigh";

// Gives null for a row without fixed items, such as the resolution or a check box. Callers use
// that to tell whether a click opens a list.
const SChoiceRow* FindChoiceRow(unsigned long dwPage, unsigned long dwRow)
{
    for (const SChoiceRow& k : kChoiceRows)
        if (k.dwPage == dwPage && k.dwRow == dwRow)
            return &k;
    return nullptr;
}

// The values a choice applies.
const float kGrassDensity[] = {20.0f, 40.0f, 60.0f, 80.0f, 100.0f};
// Indexed by the item of Row_GrassDistance; "medium", item 1, gives 35.
const float kGrassDistance[] = {20.0f, 35.0f, 50.0f};
// The two arguments of SetDimensions per item; the first is twice the second. The fourth pair
// belongs to the size that is reached through the configuration.
const unsigned long kShadowSizes[4][2] = {{1024, 512}, {2048, 1024}, {4096, 2048}, {8192, 4096}};
// Minimum and maximum fade range per item of Row_EffectsDistance: "medium", item 1, sets 70 and
// 90.
const float kFadeRanges[3][2] = {{50.0f, 50.0f}, {70.0f, 90.0f}, {100.0f, 150.0f}};
const float kParticleSizes[] = {10.0f, 50.0f, 500.0f};

// Linear around the neutral value, 0.02 per slider step: 100 gives 2.2, 150 gives 3.2 and 0 gives
// 0.2.
float ExposureGamma(float fValue) { return kNeutralGamma + (fValue - 100.0f) * 0.02f; }

// The order red, green, blue has to match the rows from Row_ExposureRed on, since callers add the
// same channel number to that row. The remainder keeps the index inside the array.
float* ExposureKey(unsigned long dwChannel)
{
    float* const k[] = {&GlobalConfig->fExposureRed, &GlobalConfig->fExposureGreen, &GlobalConfig->fExposureBlue};
    return k[dwChannel % 3];
}

const CG_Popup::SPopupItem* Item(void* lpData) { return static_cast<const CG_Popup::SPopupItem*>(lpData); }

Result DeviceReadGamma(CGraphics_System* lpGraphics, D3DGAMMARAMP& kRamp)
{
    if (!lpGraphics || !lpGraphics->GetDevice())
        return Res_Error;
    // Direct3D returns no status from this call, so Res_Ok does not prove that the ramp was
    // filled. ReadGammaRamp zeroes the buffer first, which makes an unreported ramp recognizable.
    lpGraphics->GetDevice()->GetGammaRamp(0, &kRamp);
    return Res_Ok;
}

Result DeviceWriteGamma(CGraphics_System* lpGraphics, const D3DGAMMARAMP& kRamp)
{
    if (!lpGraphics || !lpGraphics->GetDevice())
        return Res_Error;
    lpGraphics->GetDevice()->SetGammaRamp(0, D3DSGR_CALIBRATE, &kRamp);
    return Res_Ok;
}

// Shared by all instances of the screen: replacing them through SetGammaDevice changes how each
// one saves and restores its ramp.
CScene_Options::GammaReader gReadGamma = DeviceReadGamma;
CScene_Options::GammaWriter gWriteGamma = DeviceWriteGamma;

int IsZeroRamp(const D3DGAMMARAMP& kRamp)
{
    // One nonzero entry in one channel is enough to count as a real ramp, so a black start of the
    // curve does not matter.
    for (int i = 0; i < 256; ++i)
        if (kRamp.red[i] || kRamp.green[i] || kRamp.blue[i])
            return 0;
    return 1;
}
} // namespace

// [SECTION] Slots

void CScene_Options::SetGammaDevice(GammaReader lpRead, GammaWriter lpWrite)
{
    // Passing null restores the function that talks to the Direct3D device, so the pointers can be
    // called without a test.
    gReadGamma = lpRead ? lpRead : DeviceReadGamma;
    gWriteGamma = lpWrite ? lpWrite : DeviceWriteGamma;
}

CScene_Options::CScene_Options()
    : lpRoot(nullptr), lpClose(nullptr), lpTabs{}, lpPages{}, lpExitGame(nullptr), lpSaveGame(nullptr),
      lpLoadGame(nullptr), lpMainMenu(nullptr), lpHolders{}, lpLanguageButtons{}, lpConfirm(nullptr)
{
    // A zero ramp stands for "nothing saved": if Create has not run, Destroy finds it and leaves
    // the display alone.
    std::memset(&kGammaRamp, 0, sizeof(kGammaRamp));
    // Covers the fourth component too. The sliders and ApplyVideoSettings write the first three,
    // so the fourth keeps the neutral value.
    for (float& f : afExposureGamma)
        f = kNeutralGamma;
}

CScene_Options::~CScene_Options() = default;

void CScene_Options::ReadGammaRamp()
{
    std::memset(&kGammaRamp, 0, sizeof(kGammaRamp));
    if (gReadGamma(GetGraphics(), kGammaRamp) != Res_Ok)
        std::memset(&kGammaRamp, 0, sizeof(kGammaRamp));
}

Result CScene_Options::Create()
{
    if (GetGraphics() && GetGraphics()->GetTextureManager())
        GetGraphics()->GetTextureManager()->CreateResource(hGuiTexture, L">textures\\kyr\\gui.dds", 0, 3);
    if (GetGraphics() && GetGraphics()->GetFontManager())
        GetGraphics()->GetFontManager()->CreateResource(hFont, L">fonts\\minion_13.txt", 0, 3);
    // Has to happen before the screen changes the display's ramp, since this copy is what Destroy
    // writes back.
    ReadGammaRamp();
    // The cache holds pointers to strings of the language object. Starting again from empty drops
    // those left from an earlier Create, and the calls below fill it anew.
    kTexts.clear();
    for (const SChoiceRow& k : kChoiceRows)
        for (unsigned long i = 0; i < k.dwCount; ++i)
            Text(k.lpItems[i]);
    const wchar_t* const kOthers[] = {L"button_video_options",
                                      L"button_audio_options",
                                      L"button_controls",
                                      L"button_language",
                                      L"mainmenu\\options_button",
                                      L"button_exit_game",
                                      L"button_save_game",
                                      L"button_load_game",
                                      L"button_back_to_main_menu",
                                      L"confirm_top_line",
                                      L"confirm_bottom_line",
                                      L"button_voiceoverlanguage",
                                      L"button_language_change_a",
                                      L"button_language_change_b",
                                      L"combo_resolution",
                                      kVeryHighTexture,
                                      L"graphics_device_click_to_reset"};
    // The return value is not needed; the call is made for the entry that Text leaves in kTexts.
    for (const wchar_t* lpName : kOthers)
        Text(lpName);
    return Res_Ok;
}

Result CScene_Options::Destroy()
{
    // A ramp of zeros is what a device that cannot report its ramp gives;
    // writing it back would black out the display.
    if (!IsZeroRamp(kGammaRamp))
        gWriteGamma(GetGraphics(), kGammaRamp);
    // The windows outlive the screen in the GUI tree: nothing of them may
    // reach it afterwards.
    for (unsigned long n = 0; n < NumPages; ++n)
    {
        // ClipRenderCallback was registered with this object as its data. Going back to the
        // standard callback lets the holder still be drawn after the screen is gone.
        if (lpHolders[n])
            lpHolders[n]->SetRenderCallback(RenderGuiControlCallback, GetGuiRenderer());
        // Cleared only while the page still points here; if another object has taken the page
        // over, its callback must stay.
        if (lpPages[n] && lpPages[n]->GetPrivateData() == this)
        {
            lpPages[n]->SetMessageCallback(nullptr);
            lpPages[n]->SetPrivateData(nullptr);
        }
        lpHolders[n] = nullptr;
        lpPages[n] = nullptr;
    }
    return CScene_Window::Destroy();
}

Result CScene_Options::Activate(DWORD, void*)
{
    if (!lpWindow)
        return Res_Ok;
    CG_Window* lpParent = lpWindow->GetParent();
    if (lpParent)
    {
        // Both halves are rounded down before the subtraction, which keeps the window on whole
        // pixels: a parent of 1280 and a window of 801 give 640 - 400 = 240.
        const float x = std::floor(lpParent->GetWidth() / 2) - std::floor(lpWindow->GetWidth() / 2);
        const float y = std::floor(lpParent->GetHeight() / 2) - std::floor(lpWindow->GetHeight() / 2);
        lpWindow->SetPosition(x, y);
        // The bindings are loaded before the rows that show them are refreshed. The other pages
        // take their values from GlobalConfig, so changes made there since the last opening appear
        // now.
        LoadKeyBindings();
        RefreshKeyBindings();
        RefreshVideoPage();
        RefreshAudioPage();
        RefreshInterfacePage();
    }
    return lpWindow->SetWindowState(CG_Window::State_Showing);
}

Result CScene_Options::Deactivate(DWORD, void*)
{
    if (!lpWindow)
        return Res_Ok;
    // The key table is written while the window is still visible, so a call on a hidden screen
    // does not write the file again. The state change therefore has to come after the save.
    if (lpWindow->IsVisible() && GetClient())
        GetClient()->GetKeyTable()->SaveToFile(GetKeyFilePath());
    return lpWindow->SetWindowState(CG_Window::State_Hiding);
}

CMath_Vector4 CScene_Options::GetExposureGamma() const
{
    return CMath_Vector4(afExposureGamma[0], afExposureGamma[1], afExposureGamma[2], afExposureGamma[3]);
}

unsigned long CScene_Options::Whole(float f)
{
    // Written as a negated comparison so that NaN ends here too, along with negative values and
    // fractions below 1.
    if (!(f >= 1.0f))
        return 0;
    // Cuts the fraction off, 99.7 becomes 99. As a float the limit is 4294967296, so a value below
    // it fits into 32 bits; anything larger is held at the maximum, because converting it would be
    // undefined.
    return f < 4294967295.0f ? static_cast<unsigned long>(f) : 0xFFFFFFFF;
}

CKyrClient_Client* CScene_Options::GetClient() const { return lpSystemData ? lpSystemData->lpClient : nullptr; }

// [SECTION] Window

Result CScene_Options::InitGui(CG_Window* lpNewWindow)
{
    BindWindow(lpNewWindow);
    lpRoot = GameGui_BindControl(lpWindow, L"root");
    lpClose = GameGui_BindControl(lpWindow, L"x");
    lpExitGame = GameGui_BindControl(lpWindow, L"exitgame");
    lpSaveGame = GameGui_BindControl(lpWindow, L"savegame");
    lpLoadGame = GameGui_BindControl(lpWindow, L"loadgame");
    lpMainMenu = GameGui_BindControl(lpWindow, L"mainmenu");
    // Indexed by page number like lpTabs and lpPages, so the order has to follow the Page_
    // constants.
    const wchar_t* const kTabTexts[NumPages] = {L"button_video_options", L"button_audio_options", L"button_controls",
                                                L"button_language", L"mainmenu\\options_button"};
    for (unsigned long n = 0; n < NumPages; ++n)
    {
        wchar_t szName[8];
        // Controls are counted from 1 and pages from 0: page 0 has the tab "button1" and the panel
        // "ch1". "button5" with its terminator fills the eight characters completely, so a
        // two-digit number would need a larger buffer.
        _snwprintf(szName, 8, L"button%lu", n + 1);
        lpTabs[n] = GameGui_BindControl(lpWindow, szName);
        GameGui_SetCaption(lpTabs[n], Text(kTabTexts[n]));
        _snwprintf(szName, 8, L"ch%lu", n + 1);
        lpPages[n] = lpWindow ? lpWindow->GetNamedControlInHierarchy(szName) : nullptr;
        // Page 0 stays visible, so the window opens on the video page.
        if (n > 0 && lpPages[n])
            lpPages[n]->Hide();
    }
    GameGui_SetCaption(lpExitGame, Text(L"button_exit_game"));
    GameGui_SetCaption(lpSaveGame, Text(L"button_save_game"));
    GameGui_SetCaption(lpLoadGame, Text(L"button_load_game"));
    GameGui_SetCaption(lpMainMenu, Text(L"button_back_to_main_menu"));
    if (lpRoot)
    {
        // A missing page is no error here: CreateHolder returns null for it, the build method
        // stops, and later lookups of its rows give null.
        BuildVideoPage(lpPages[Page_Video]);
        BuildAudioPage(lpPages[Page_Audio]);
        BuildKeyPage(lpPages[Page_Keys]);
        if (lpPages[Page_Language])
            InitLanguagePanel(lpPages[Page_Language]);
        BuildInterfacePage(lpPages[Page_Interface]);
    }
    if (lpWindow)
    {
        lpWindow->SetStyle(CGWS_CanChangeZ);
        lpWindow->Hide();
    }
    return Res_Ok;
}

Result CScene_Options::HideInGameButtons()
{
    CG_Window* const kHide[] = {lpExitGame, lpSaveGame, lpLoadGame};
    for (CG_Window* lp : kHide)
        if (lp)
            lp->Hide();
    // Moves the remaining button to a fixed height now that the three others are hidden; its
    // horizontal position is kept.
    if (lpMainMenu)
        lpMainMenu->SetPosition(lpMainMenu->GetX(), 446.0f);
    return Res_Ok;
}

void CScene_Options::ShowConfirm(const wchar_t* lpTop, const wchar_t* lpBottom)
{
    // Without a confirm box nothing opens, and as no answer can arrive the game is not quit
    // either.
    if (!lpConfirm)
        return;
    lpConfirm->Activate(0, lpWindow);
    lpConfirm->SetTexts(lpTop, lpBottom);
}

GuiResult CScene_Options::GuiMessageCallback(CG_Window*, CG_Window* lpControl, unsigned long dwMessage,
                                             unsigned long dwParam, void* lpData)
{
    return OnWindowMessage(lpControl, dwMessage, dwParam, lpData);
}

GuiResult CScene_Options::OnWindowMessage(CG_Window* lpControl, unsigned long dwMessage, unsigned long dwParam,
                                          void* lpData)
{
    // The confirm box's answer (after an exit or a language change).
    if (dwMessage == Message_Clicked && lpConfirm && lpControl && lpControl == lpConfirm->GetWindow())
    {
        if (dwParam == CScene_Confirm::Answer_Yes)
            QuitGame(GetGraphics());
        return Processed;
    }
    // Gives the control a copied click came from. Once null is excluded here, the comparisons
    // below need no test of their own: a button that was not found is null and cannot match.
    CG_Window* lpClicked = GameGui_ClickedControl(dwMessage, lpData);
    if (!lpClicked)
        return dwMessage == Message_CopyMessage ? Processed : Unprocessed;
    if (lpClicked == lpClose)
    {
        lpWindow->SetWindowState(CG_Window::State_Hiding);
        // Messages to the parent: 1 asks to save and 2 to load, while 3 leaves this screen, with
        // parameter 1 after a switch to the main menu and 0 otherwise.
        SendMessageToParent(3, 0, nullptr);
        return Processed;
    }
    for (unsigned long n = 0; n < NumPages; ++n)
        if (lpClicked == lpTabs[n])
        {
            // Goes through all pages, not just the old and the new one, so exactly the chosen page
            // is visible afterwards whatever was shown before.
            for (unsigned long m = 0; m < NumPages; ++m)
                if (lpPages[m])
                    m == n ? lpPages[m]->Show() : lpPages[m]->Hide();
            return Processed;
        }
    if (lpClicked == lpSaveGame)
        SendMessageToParent(1, 0, nullptr);
    else if (lpClicked == lpLoadGame)
        SendMessageToParent(2, 0, nullptr);
    else if (lpClicked == lpMainMenu)
    {
        if (GetGameTimer())
        {
            GetGameTimer()->SetToCurrent();
            GetGameTimer()->ResetTime();
        }
        // Called before the scene changes, while the window is still visible, because that is the
        // condition for saving the key bindings.
        Deactivate(0, nullptr);
        ActivateScene(1, 3, nullptr);
        SendMessageToParent(3, 1, nullptr);
    }
    else if (lpClicked == lpExitGame)
    {
        SendMessageToParent(3, 0, nullptr);
        // Nothing is quit yet. The answer arrives later as a click from the confirm window and is
        // handled at the top of this method.
        ShowConfirm(Text(L"confirm_top_line"), Text(L"confirm_bottom_line"));
    }
    return Processed;
}

// [SECTION] Page building

void CScene_Options::SetLayout(CG_Window* lpControl, const wchar_t* lpName)
{
    // Returning on null lets the row builders pass on whatever the holder gave them, without a
    // test at each call.
    if (!lpControl || !GetGuiRenderer())
        return;
    wchar_t szPath[260];
    // "2x2_box.guielement" becomes "gamedata\kyr\guielements\2x2_box.guielement". A longer path is
    // cut at 259 characters and terminated by hand.
    _snwprintf(szPath, 259, L"%s%s", kGuiElements, lpName);
    szPath[259] = 0;
    GetGuiRenderer()->SetLayout(lpControl, szPath);
}

void CScene_Options::StyleScrollBar(CG_ControlHolder* lpHolder)
{
    // The holder must not be null. A holder without a bar, or with a child of another type in that
    // place, keeps its look.
    CG_Window* lpBar = lpHolder->GetScrollbar(0);
    if (!lpBar || lpBar->GetType() != GuiType_Scrollbar)
        return;
    SetLayout(lpBar, L"scroll_bar.guielement");
    const wchar_t* const kParts[] = {L"scroll_bar_up.guielement", L"scroll_bar_mid.guielement",
                                     L"scroll_bar_down.guielement"};
    // The bar's children are taken by index, in the order up, middle, down.
    for (unsigned long i = 0; i < 3; ++i)
        SetLayout(lpBar->GetControl(i), kParts[i]);
}

CG_ControlHolder* CScene_Options::CreateHolder(CG_Window* lpPage, CG_MessageCallback lpCallback)
{
    if (!lpPage)
        return nullptr;
    // Callback and private data belong together: PageCallback gets this object back from the
    // private data and then finds the page number by comparing window pointers. Destroy takes both
    // away again.
    lpPage->SetMessageCallback(lpCallback);
    lpPage->SetPrivateData(this);
    CG_ControlHolder* lpHolder = lpPage->AddControlHolder(lpPage->GetNumChildren());
    if (!lpHolder)
        return nullptr;
    // Covers the whole page, so the holder's own rectangle is what ClipRenderCallback later clips
    // to.
    lpHolder->SetPosition(0, 0, lpPage->GetWidth(), lpPage->GetHeight());
    lpHolder->Show();
    SetLayout(lpHolder, kBoxLayout);
    lpHolder->SetPanelTitleHeight(28);
    lpHolder->SetPanelButtonHeight(28);
    lpHolder->SetPanelButtonLeftOffset(5);
    lpHolder->SetPanelButtonRightOffset(8);
    StyleScrollBar(lpHolder);
    return lpHolder;
}

// Takes the name of a text, not the text, and returns the panel the rows go into. It is null
// without a holder, and the row methods accept that, so a build method can go on without checks.
CG_Window* CScene_Options::AddGroup(CG_ControlHolder* lpHolder, const wchar_t* lpTitle)
{
    if (!lpHolder)
        return nullptr;
    CG_Window* lpGroup = nullptr;
    CG_Window* lpToggle = nullptr;
    lpHolder->CreatePanel(Text(lpTitle), SG_RenderData(), SG_RenderData(), &lpGroup, &lpToggle);
    SetLayout(lpGroup, kBoxLayout);
    SetLayout(lpToggle, kToggleLayout);
    return lpGroup;
}

void CScene_Options::FinishGroup(CG_Window* lpGroup, int bOpen)
{
    // The toggle that folds the group is its first child; the type test guards against a panel
    // built differently.
    CG_Window* lpToggle = lpGroup ? lpGroup->GetControl(0) : nullptr;
    if (!lpToggle || lpToggle->GetType() != GuiType_CheckBox)
        return;
    static_cast<CG_CheckBox*>(lpToggle)->SetPressed(bOpen ? 1 : 0);
    // Sends the change notice by hand so that the holder handles the new state like a change of
    // the toggle and folds or unfolds the rows.
    lpToggle->SendMessageToParent(Message_DataChanged, 0, nullptr);
}

// Label and value are finished texts here, while AddCheckBoxRow and AddSliderRow take a text name
// and translate it themselves. Passing a bare name would show the key on the button. The returned
// value button is the control later found under dwID.
CG_Button* CScene_Options::AddPopupRow(CG_ControlHolder* lpHolder, CG_Window* lpGroup, unsigned long dwID,
                                       const wchar_t* lpLabel, const wchar_t* lpValue)
{
    CG_Button* lpLabelButton = nullptr;
    CG_Button* lpValueButton = nullptr;
    if (!lpHolder || !lpGroup)
        return nullptr;
    lpHolder->AddPanelButton(lpGroup, lpLabel, lpValue, &lpLabelButton, &lpValueButton, dwID, nullptr);
    SetLayout(lpLabelButton, kLabelLayout);
    SetLayout(lpValueButton, kValueLayout);
    return lpValueButton;
}

CG_CheckBox* CScene_Options::AddCheckBoxRow(CG_ControlHolder* lpHolder, CG_Window* lpGroup, unsigned long dwID,
                                            const wchar_t* lpLabel, int bState)
{
    CG_Button* lpLabelButton = nullptr;
    CG_CheckBox* lpBox = nullptr;
    if (!lpHolder || !lpGroup)
        return nullptr;
    lpHolder->AddPanelCheckBox(lpGroup, Text(lpLabel), &lpLabelButton, &lpBox, dwID, nullptr);
    SetLayout(lpLabelButton, kLabelLayout);
    SetLayout(lpBox, kCheckLayout);
    // The state given at construction is a placeholder until Refresh puts in the configured one;
    // the same holds for the start value of a slider.
    if (lpBox)
        lpBox->SetPressed(bState);
    return lpBox;
}

CG_Slider* CScene_Options::AddSliderRow(CG_ControlHolder* lpHolder, CG_Window* lpGroup, unsigned long dwID,
                                        const wchar_t* lpLabel, unsigned long dwSteps, unsigned long dwInitial)
{
    CG_Button* lpLabelButton = nullptr;
    CG_Slider* lpSlider = nullptr;
    if (!lpHolder || !lpGroup)
        return nullptr;
    lpHolder->AddPanelSlider(lpGroup, Text(lpLabel), &lpLabelButton, &lpSlider, dwID, nullptr);
    SetLayout(lpLabelButton, kLabelLayout);
    if (!lpSlider)
        return nullptr;
    SetLayout(lpSlider, kBoxLayout);
    // The number of items is also the divisor when a volume is computed, so changing it changes
    // what a stored volume means.
    lpSlider->SetNumItems(dwSteps);
    lpSlider->SetCurrent(dwInitial);
    lpSlider->SetHorizontalBorder(5);
    lpSlider->SetVerticalBorder(3);
    SetLayout(lpSlider->GetScrollButton(), kSliderButtonLayout);
    return lpSlider;
}

void CScene_Options::FinishHolder(CG_ControlHolder* lpHolder)
{
    if (!lpHolder)
        return;
    // Replaces the standard drawing of the holder, which Destroy has to restore because the data
    // pointer is this screen.
    lpHolder->SetRenderCallback(&CScene_Options::ClipRenderCallback, this);
    // Comes last, after the groups and rows have been added, so the layout takes them all in.
    lpHolder->Resize();
}

Result CScene_Options::ClipRenderCallback(CG_Window* lpWindow, unsigned long dwFlags, unsigned long dwPhase,
                                          void* lpNull, void* lpData)
{
    CScene_Options* lpThis = static_cast<CScene_Options*>(lpData);
    if (!lpThis || !lpWindow)
        return Res_Ok;
    CGraphics_SpriteRenderer* lpSR = lpThis->GetGraphics() ? lpThis->GetGraphics()->GetSpriteRenderer() : nullptr;
    // Phase 0 comes before the children are drawn and the other after them. The rectangle opened
    // here is closed in that later call, so rows scrolled out of the holder are cut off; both
    // tests use the same lpSR condition to keep the pair matched.
    if (lpSR && dwPhase == 0)
        lpSR->BeginClipRect(TRectangle<float>(lpWindow->GetScreenX(), lpWindow->GetScreenY(), lpWindow->GetWidth(),
                                              lpWindow->GetHeight()));
    // The standard callback expects the GUI renderer as its data, not the screen this callback was
    // registered with, so the pointer is exchanged.
    RenderGuiControlCallback(lpWindow, dwFlags, dwPhase, lpNull, lpThis->GetGuiRenderer());
    if (lpSR && dwPhase != 0)
        lpSR->EndClipRect();
    return Res_Ok;
}

// The value text a choice row shows at construction.
namespace
{
const wchar_t* ItemName(unsigned long dwPage, unsigned long dwRow, unsigned long dwItem)
{
    const SChoiceRow* k = FindChoiceRow(dwPage, dwRow);
    // An unknown row or item gives an empty name, which Text returns unchanged, so the button
    // stays blank.
    return k && dwItem < k->dwCount ? k->lpItems[dwItem] : L"";
}
} // namespace

void CScene_Options::BuildVideoPage(CG_Window* lpPage)
{
    // Stored even when it is null, so that GetRowControl sees the missing page.
    CG_ControlHolder* h = lpHolders[Page_Video] = CreateHolder(lpPage, &CScene_Options::PageCallback);
    if (!h)
        return;
    wchar_t szMode[256] = L"";
    D3DDISPLAYMODE kMode = {};
    // Shows the mode the desktop runs in. Direct3D reports a pixel format and no bit count, hence
    // the fixed 32. If the query fails the row stays empty until RefreshVideoPage fills it in
    // fullscreen.
    if (GetGraphics() && GetGraphics()->GetD3D() &&
        SUCCEEDED(GetGraphics()->GetD3D()->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &kMode)))
        FormatResolution(szMode, 256, kMode.Width, kMode.Height, 32, kMode.RefreshRate);
    // Hides the helper of the same name above: inside this method Item yields the translated text
    // of a choice, not a popup item.
    auto Item = [&](unsigned long dwRow, unsigned long dwItem) { return Text(ItemName(Page_Video, dwRow, dwItem)); };
    CG_Window* g = AddGroup(h, L"graphics_generic_title");
    AddPopupRow(h, g, Row_Resolution, Text(L"graphics_generic_fullscreen_resolution"), szMode);
    AddPopupRow(h, g, Row_RenderingDistance, Text(L"graphics_generic_renderingdistance"),
                Item(Row_RenderingDistance, 2));
    AddCheckBoxRow(h, g, Row_RenderSelections, L"graphics_generic_renderselections", 1);
    // The second argument sets whether the group begins unfolded; the exposure and grass groups
    // pass 0 and begin closed.
    FinishGroup(g, 1);
    g = AddGroup(h, L"graphics_device_title");
    AddCheckBoxRow(h, g, Row_ExposureLock, L"graphics_device_lock_exposure_channels", 1);
    // The start value 100 is the neutral exposure, in agreement with ExposureGamma and
    // ResetExposure.
    AddSliderRow(h, g, Row_ExposureRed, L"graphics_device_exposure_red", ExposureSteps, 100);
    AddSliderRow(h, g, Row_ExposureGreen, L"graphics_device_exposure_green", ExposureSteps, 100);
    AddSliderRow(h, g, Row_ExposureBlue, L"graphics_device_exposure_blue", ExposureSteps, 100);
    AddPopupRow(h, g, Row_ResetExposure, Text(L"graphics_device_reset_exposure"),
                Text(L"graphics_device_click_to_reset"));
    FinishGroup(g, 0);
    g = AddGroup(h, L"graphics_procedural_title");
    AddCheckBoxRow(h, g, Row_RenderGrass, L"graphics_procedural_render_grass", 1);
    AddPopupRow(h, g, Row_GrassDensity, Text(L"graphics_procedural_grass_density"), Item(Row_GrassDensity, 4));
    AddPopupRow(h, g, Row_GrassDistance, Text(L"graphics_procedural_grass_rendering_distance"),
                Item(Row_GrassDistance, 2));
    AddCheckBoxRow(h, g, Row_AnimateGrass, L"graphics_procedural_animate_grass", 0);
    FinishGroup(g, 0);
    g = AddGroup(h, L"graphics_shadows_title");
    AddCheckBoxRow(h, g, Row_Shadows, L"graphics_shadows_shadows", 1);
    AddPopupRow(h, g, Row_ShadowType, Text(L"graphics_shadows_shadowstype"), Item(Row_ShadowType, 1));
    AddPopupRow(h, g, Row_ShadowTexture, Text(L"graphics_shadows_shadowtexture"), Item(Row_ShadowTexture, 1));
    FinishGroup(g, 1);
    g = AddGroup(h, L"graphics_effects_title");
    AddPopupRow(h, g, Row_EffectsDistance, Text(L"graphics_effects_distance"), Item(Row_EffectsDistance, 2));
    AddPopupRow(h, g, Row_EffectsDetail, Text(L"graphics_effects_detail"), Item(Row_EffectsDetail, 2));
    FinishGroup(g, 1);
    FinishHolder(h);
}

void CScene_Options::BuildAudioPage(CG_Window* lpPage)
{
    CG_ControlHolder* h = lpHolders[Page_Audio] = CreateHolder(lpPage, &CScene_Options::PageCallback);
    if (!h)
        return;
    CG_Window* g = AddGroup(h, L"audio_sound_title");
    AddCheckBoxRow(h, g, Row_SoundOn, L"audio_sound_soundon", 1);
    AddSliderRow(h, g, Row_SoundVolume, L"audio_sound_soundvolume", AudioSteps, 100);
    FinishGroup(g, 1);
    g = AddGroup(h, L"audio_music_title");
    AddCheckBoxRow(h, g, Row_MusicOn, L"audio_music_musicon", 1);
    AddSliderRow(h, g, Row_MusicVolume, L"audio_music_musicvolume", AudioSteps, 100);
    FinishGroup(g, 1);
    FinishHolder(h);
}

void CScene_Options::BuildInterfacePage(CG_Window* lpPage)
{
    CG_ControlHolder* h = lpHolders[Page_Interface] = CreateHolder(lpPage, &CScene_Options::PageCallback);
    if (!h)
        return;
    CG_Window* g = AddGroup(h, L"mainmenu\\options_button");
    // These start texts are the first items of the two rows in kChoiceRows; RefreshInterfacePage
    // replaces them when the stored index is valid.
    AddPopupRow(h, g, Row_Autosave, Text(L"interface_autosaveinterval"), Text(L"interface_never"));
    AddPopupRow(h, g, Row_QuickSaves, Text(L"interface_numquicksaves"), Text(L"interface_unlimited"));
    FinishGroup(g, 1);
    FinishHolder(h);
}

CG_Popup* CScene_Options::OpenPopup(CG_Window* lpPage, CG_Window* lpButton, unsigned long dwID, float fWidth,
                                    float fItemHeight, int bKeyboard)
{
    if (!lpButton)
        return nullptr;
    // Opens three pixels below the button: one at y 200 with height 28 gets its popup at 231. The
    // row number goes in as the popup's ID and comes back as dwParam of the selection message,
    // which is how OnPageMessage knows the row.
    CG_Popup* lpPopup = CreatePopup(lpPage, dwID, lpButton->GetScreenX(),
                                    lpButton->GetScreenY() + lpButton->GetHeight() + 3.0f, 0, fWidth, fItemHeight);
    // The popup is drawn by the client's callbacks, which get the client, not this screen, as
    // their data.
    if (lpPopup)
        lpPopup->SetRenderCallback(bKeyboard ? &CKyrClient_Client::KeyboardPopupRenderCallback
                                             : &CKyrClient_Client::PopupRenderCallback,
                                   GetClient());
    return lpPopup;
}

CG_Window* CScene_Options::GetRowControl(unsigned long dwPage, unsigned long dwRow) const
{
    // Rows are found by the ID given when they were added. The result may be null and may be a
    // button, a check box or a slider, so callers that cast it check the type first.
    CG_ControlHolder* h = GetHolder(dwPage);
    return h ? h->GetPanelControl(dwRow) : nullptr;
}

// [SECTION] Page messages

GuiResult CScene_Options::PageCallback(CG_Window* lpReceiver, CG_Window*, unsigned long dwMessage,
                                       unsigned long dwParam, void* lpData)
{
    CScene_Options* lpThis = lpReceiver ? static_cast<CScene_Options*>(lpReceiver->GetPrivateData()) : nullptr;
    if (!lpThis)
        return Unprocessed;
    // Compares pointers because the page does not carry its number. A window that is no longer
    // listed falls through to Unprocessed.
    for (unsigned long n = 0; n < NumPages; ++n)
        if (lpThis->lpPages[n] == lpReceiver)
            return lpThis->OnPageMessage(n, dwMessage, dwParam, lpData);
    return Unprocessed;
}

GuiResult CScene_Options::OnPageMessage(unsigned long dwPage, unsigned long dwMessage, unsigned long dwParam,
                                        void* lpData)
{
    if (dwMessage == Message_PopupItemSelected)
    {
        const CG_Popup::SPopupItem* lpItem = Item(lpData);
        // A popup closed without a choice still reports, with NoItem; the message is finished but
        // changes nothing.
        if (!lpItem || lpItem->dwID == NoItem)
            return Processed;
        if (dwPage == Page_Video)
            OnVideoChoice(dwParam, lpItem->dwID);
        else if (dwPage == Page_Interface)
            OnInterfaceChoice(dwParam, lpItem->dwID);
        else if (dwPage == Page_Keys)
            OnKeyChoice(dwParam, lpItem);
        return Processed;
    }
    if (dwMessage != Message_Notify || !lpData)
        return Unprocessed;
    const SG_CommandNotify* lpNotify = static_cast<const SG_CommandNotify*>(lpData);
    CG_Window* lpControl = lpNotify->control;
    if (!lpControl)
        return Unprocessed;
    const unsigned long dwRow = lpControl->GetID();
    // A click opens something, a popup or the reset, while a change carries a new state of a check
    // box or slider. Combinations without a handler, such as a click on an audio row, come back as
    // Unprocessed.
    const int bClick = lpNotify->dwMessage == Message_Clicked, bChange = lpNotify->dwMessage == Message_DataChanged;
    if (dwPage == Page_Video && bClick)
        OnVideoClick(dwRow, lpControl);
    else if (dwPage == Page_Video && bChange)
        OnVideoChange(dwRow, lpControl);
    else if (dwPage == Page_Audio && bChange)
        OnAudioChange(dwRow, lpControl);
    else if (dwPage == Page_Keys && bClick)
        OnKeyClick(dwRow, lpControl);
    else if (dwPage == Page_Keys && bChange && lpControl->GetType() == GuiType_Slider)
        OnSensitivitySlider(dwRow, static_cast<CG_Slider*>(lpControl)->GetCurrent());
    else if (dwPage == Page_Interface && bClick)
    {
        const SChoiceRow* k = FindChoiceRow(Page_Interface, dwRow);
        CG_Popup* lpPopup = k ? OpenPopup(lpPages[dwPage], lpControl, dwRow, 320.0f, 24.0f, 0) : nullptr;
        // The index is passed as the item ID and returns as lpItem->dwID, so it can be used
        // directly on the tables.
        for (unsigned long i = 0; lpPopup && i < k->dwCount; ++i)
            lpPopup->AddPopupItem(i, Text(k->lpItems[i]), 0, CG_Popup::ItemType_Normal);
    }
    else
        return Unprocessed;
    return Processed;
}

void CScene_Options::OnVideoClick(unsigned long dwRow, CG_Window* lpControl)
{
    if (dwRow == Row_ResetExposure)
        return ResetExposure();
    CG_Popup* lpPopup = nullptr;
    if (dwRow == Row_Resolution)
    {
        CGraphics_System* g = GetGraphics();
        lpPopup = g ? OpenPopup(lpPages[Page_Video], lpControl, dwRow, 320.0f, 24.0f, 0) : nullptr;
        // The ID is the index in the full list of modes, not the place in the popup. If mode 0 is
        // 800 x 600 and mode 1 is 1280 x 720, the popup has one entry with ID 1, which
        // OnResolutionChoice can look up again.
        for (unsigned long i = 0; lpPopup && i < g->GetNumEnumeratedModes(); ++i)
        {
            const CGraphics_DisplayMode* m = g->GetEnumeratedMode(i);
            // Leaves out modes narrower than 1024 or lower than 720.
            if (!m || m->GetWidth() <= 1023 || m->GetHeight() <= 719)
                continue;
            wchar_t szText[256];
            FormatResolution(szText, 256, m->GetWidth(), m->GetHeight(), m->GetBpp(), m->GetRefreshRate());
            lpPopup->AddPopupItem(i, szText, 0, CG_Popup::ItemType_Normal);
        }
        return;
    }
    const SChoiceRow* k = FindChoiceRow(Page_Video, dwRow);
    // A click on a check box or slider also arrives here; FindChoiceRow gives null for it, so no
    // popup opens.
    lpPopup = k ? OpenPopup(lpPages[Page_Video], lpControl, dwRow, 320.0f, 24.0f, 0) : nullptr;
    for (unsigned long i = 0; lpPopup && i < k->dwCount; ++i)
        lpPopup->AddPopupItem(i, Text(k->lpItems[i]), 0, CG_Popup::ItemType_Normal);
}

void CScene_Options::OnVideoChange(unsigned long dwRow, CG_Window* lpControl)
{
    CKyrClient_Client* c = GetClient();
    if (lpControl->GetType() == GuiType_Slider)
        return OnExposureSlider(dwRow, static_cast<CG_Slider*>(lpControl)->GetCurrent());
    if (lpControl->GetType() != GuiType_CheckBox)
        return;
    const int bState = static_cast<CG_CheckBox*>(lpControl)->GetPressed();
    switch (dwRow)
    {
        case Row_RenderSelections:
            // Each setting goes to the running world when there is a client and to the
            // configuration in any case, so a choice made without a game is applied later by
            // ApplyVideoSettings.
            if (c)
                c->GetWorld()->SetRenderSelections(bState);
            GlobalConfig->bRenderSelections = bState;
            break;
        // Only remembered here: the exposures keep their values, and the sliders move together
        // from the next drag on.
        case Row_ExposureLock: GlobalConfig->bExposureLock = bState; break;
        case Row_RenderGrass:
            if (c)
                c->GetWorld()->SetRenderProcedurals(bState);
            GlobalConfig->bRenderGrass = bState;
            break;
        case Row_AnimateGrass:
            if (c)
                c->GetWorld()->GetTerrain()->SetAnimatedProcedurals(bState);
            GlobalConfig->bAnimateGrass = bState;
            break;
        case Row_Shadows: OnShadowsSwitch(bState); break;
        default: break;
    }
}

void CScene_Options::OnShadowsSwitch(int bState)
{
    if (CKyrClient_Client* c = GetClient())
        c->GetWorld()->SetRenderShadows(bState);
    PresentBlankFrame();
    if (CGraphics_System* g = GetGraphics())
    {
        // Works on a copy with one field changed, so the other material settings go back as they
        // were.
        SMaterialCreationData kData = g->GetMaterialCreationData();
        kData.dShadowType = bState == 1 ? 1 : 0;
        g->SetMaterialCreationData(kData, 1);
    }
    GlobalConfig->bShadowsOn = bState == 1 ? 1 : 0;
}

void CScene_Options::PresentBlankFrame()
{
    CGraphics_System* g = GetGraphics();
    if (!g || !g->GetDevice())
        return;
    g->Clear(0);
    if (g->BeginScene() == Res_Ok)
    {
        if (CGraphics_SpriteRenderer* lpSR = g->GetSpriteRenderer())
        {
            // Clearing the sprites before Render leaves the frame without old interface elements.
            lpSR->Clear();
            lpSR->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, 1);
            CGraphics_Texture* t = hGuiTexture;
            lpSR->SetTexture(t ? t->GetTexture() : nullptr, 0);
            lpSR->Render();
        }
        g->EndScene();
    }
    // Presented even if the scene could not begin, so the cleared buffer still reaches the screen.
    g->Present();
}

void CScene_Options::OnExposureSlider(unsigned long dwRow, unsigned long dwValue)
{
    // The channel is computed below by subtracting Row_ExposureRed; this range check keeps that
    // result within 0 to 2.
    if (dwRow < Row_ExposureRed || dwRow > Row_ExposureBlue)
        return;
    const float f = static_cast<float>(dwValue);
    for (unsigned long c = 0; c < 3; ++c)
    {
        // With the lock on, all three channels take the value. Without it, a move of the green
        // slider to 150 changes channel 1 alone, to gamma 3.2, and the configuration keeps the
        // slider value 150, not the gamma.
        if (!GlobalConfig->bExposureLock && c != dwRow - Row_ExposureRed)
            continue;
        afExposureGamma[c] = ExposureGamma(f);
        *ExposureKey(c) = f;
        // Also moves the sliders the player did not touch, so locked channels show the common
        // value.
        SetSlider(Page_Video, Row_ExposureRed + c, dwValue);
    }
}

void CScene_Options::ResetExposure()
{
    // Resets all components regardless of the lock. The configuration and the sliders get 100,
    // which ExposureGamma turns into the same 2.2.
    for (float& f : afExposureGamma)
        f = kNeutralGamma;
    for (unsigned long c = 0; c < 3; ++c)
    {
        *ExposureKey(c) = 100.0f;
        SetSlider(Page_Video, Row_ExposureRed + c, 100);
    }
}

void CScene_Options::OnVideoChoice(unsigned long dwRow, unsigned long dwItem)
{
    // The item is an index of a display mode here, not of a text, so it must not reach the range
    // check below.
    if (dwRow == Row_Resolution)
        return OnResolutionChoice(dwItem);
    const SChoiceRow* k = FindChoiceRow(Page_Video, dwRow);
    // Guards the value tables as well: their lengths cover the item count of the row, so dwItem
    // can index them without another test.
    if (!k || dwItem >= k->dwCount)
        return;
    SetValueText(Page_Video, dwRow, Text(k->lpItems[dwItem]));
    CKyrClient_Client* c = GetClient();
    CKyr_World* w = c ? c->GetWorld() : nullptr;
    CEffects_System* e = GetGraphics() ? GetGraphics()->GetEffectsSystem() : nullptr;
    switch (dwRow)
    {
        case Row_RenderingDistance:
            if (w)
                w->SetObjectLevelOfDetail(2 - dwItem);
            // Stored reversed, because the level of detail counts down while the popup goes from
            // low to high: "high", item 2, is stored as 0 and "low" as 2. ShownItem turns it back,
            // and ApplyVideoSettings passes the stored number on unchanged.
            GlobalConfig->dwGenericRenderingDistance = 2 - dwItem;
            break;
        case Row_GrassDensity:
        case Row_GrassDistance:
            if (w && dwRow == Row_GrassDensity)
                w->GetTerrain()->SetDensity(kGrassDensity[dwItem]);
            if (w && dwRow == Row_GrassDistance)
                w->GetTerrain()->SetRenderDistance(kGrassDistance[dwItem]);
            // Runs after density or distance has been set, so the grass that already exists is
            // rebuilt with the new value.
            if (w)
                w->GetTerrain()->ForceProceduralsUpdate();
            (dwRow == Row_GrassDensity ? GlobalConfig->dwGrassDensity : GlobalConfig->dwGrassRenderingDistance) =
                dwItem;
            break;
        case Row_ShadowType:
            if (w)
            {
                w->SetShadowType(dwItem);
                // Asks for a new shadow pass, so the changed type shows without waiting for
                // something else to redraw the shadows.
                w->SetForceShadowRender(1);
            }
            GlobalConfig->dwShadowQuality = dwItem;
            break;
        case Row_ShadowTexture:
            if (w)
                w->GetShadowRenderer()->SetDimensions(kShadowSizes[dwItem][0], kShadowSizes[dwItem][1]);
            // Stores the item and not the size: "medium" is kept as 1 and stands for 2048 by 1024.
            GlobalConfig->dwShadowTextureSize = dwItem;
            break;
        case Row_EffectsDistance:
            if (e)
            {
                e->SetMinFadeRange(kFadeRanges[dwItem][0]);
                e->SetMaxFadeRange(kFadeRanges[dwItem][1]);
            }
            GlobalConfig->dwEffectsRenderingDistance = dwItem;
            break;
        case Row_EffectsDetail:
            if (e)
                e->SetMinCullSize(kParticleSizes[dwItem]);
            GlobalConfig->dwEffectsRenderingDetail = dwItem;
            break;
        default: break;
    }
}

void CScene_Options::OnResolutionChoice(unsigned long dwItem)
{
    CGraphics_System* g = GetGraphics();
    // A windowed game has no display mode to change; the choice is dropped and the row keeps its
    // text.
    if (!g || g->GetPP().Windowed)
        return;
    const CGraphics_DisplayMode* m = g->GetEnumeratedMode(dwItem);
    if (!m)
        return;
    // Copied before the mode changes, so nothing below reads the mode entry after the graphics
    // system has switched.
    const unsigned long w = m->GetWidth(), h = m->GetHeight(), bpp = m->GetBpp(), hz = m->GetRefreshRate();
    g->ChangeDisplayModeIndex(dwItem);
    wchar_t szText[256];
    FormatResolution(szText, 256, w, h, bpp, hz);
    SetValueText(Page_Video, Row_Resolution, szText);
    // Puts the window at the upper left corner in the new size and leaves its place in the window
    // order alone.
    if (HWND hWindow = g->GetPP().hDeviceWindow)
        SetWindowPos(hWindow, nullptr, 0, 0, static_cast<int>(w), static_cast<int>(h), SWP_NOZORDER | SWP_SHOWWINDOW);
    // These four values are what RefreshVideoPage shows and what ApplyVideoSettings compares with
    // the back buffer.
    GlobalConfig->dwDisplayWidth = w;
    GlobalConfig->dwDisplayHeight = h;
    GlobalConfig->dwFullscreenBpp = bpp;
    GlobalConfig->dwFullscreenRefreshRate = hz;
}

void CScene_Options::OnAudioChange(unsigned long dwRow, CG_Window* lpControl)
{
    CAudio_System* a = GetAudio();
    if (lpControl->GetType() == GuiType_CheckBox)
    {
        const int bState = static_cast<CG_CheckBox*>(lpControl)->GetPressed();
        if (dwRow == Row_SoundOn)
        {
            GlobalConfig->bSoundsOn = bState;
            // Switching sounds off stops those already playing; switching them on has nothing to
            // start and just changes the setting.
            if (!bState && a)
                a->StopSounds();
        }
        else if (dwRow == Row_MusicOn)
        {
            GlobalConfig->bMusicOn = bState;
            if (a)
                bState ? a->ActivateMusic() : a->DeactivateMusic();
        }
        return;
    }
    if (lpControl->GetType() != GuiType_Slider)
        return;
    CG_Slider* s = static_cast<CG_Slider*>(lpControl);
    const float fValue = static_cast<float>(s->GetCurrent());
    // The volume is the share of the slider's range: 50 of 100 items gives 0.5. A slider without
    // items counts as 1, which avoids a division by zero.
    const float fSteps = s->GetNumItems() ? static_cast<float>(s->GetNumItems()) : 1.0f;
    if (dwRow == Row_SoundVolume)
    {
        GlobalConfig->fSoundVolume = fValue;
        // The audio system stays at full volume and the share is set on CAudio_Sound alone, so the
        // factor is not applied twice.
        if (a)
            a->SetGlobalSoundVolume(1.0f);
        CAudio_Sound::SetGlobalSoundVolume(fValue / fSteps);
    }
    else if (dwRow == Row_MusicVolume)
    {
        GlobalConfig->fMusicVolume = fValue;
        if (a)
            a->SetMusicVolume(fValue / fSteps);
    }
}

void CScene_Options::OnInterfaceChoice(unsigned long dwRow, unsigned long dwItem)
{
    const SChoiceRow* k = FindChoiceRow(Page_Interface, dwRow);
    if (!k || dwItem >= k->dwCount)
        return;
    // The configuration gets the index, not the number in the text: "20 min" is stored as 2. The
    // test below can treat any other row as quick saves because the table holds just these two
    // rows for the page.
    SetValueText(Page_Interface, dwRow, Text(k->lpItems[dwItem]));
    (dwRow == Row_Autosave ? GlobalConfig->dwAutosaveInterval : GlobalConfig->dwNumQuickSaves) = dwItem;
}

// [SECTION] Refresh

void CScene_Options::SetValueText(unsigned long dwPage, unsigned long dwRow, const wchar_t* lpText)
{
    GameGui_SetCaption(GetRowControl(dwPage, dwRow), lpText);
}

void CScene_Options::SetCheck(unsigned long dwPage, unsigned long dwRow, int bState)
{
    CG_Window* lp = GetRowControl(dwPage, dwRow);
    // A row that was not built or has another type is skipped, since the cast would be wrong for
    // it.
    if (lp && lp->GetType() == GuiType_CheckBox)
        static_cast<CG_CheckBox*>(lp)->SetPressed(bState);
}

void CScene_Options::SetSlider(unsigned long dwPage, unsigned long dwRow, unsigned long dwValue)
{
    CG_Window* lp = GetRowControl(dwPage, dwRow);
    if (lp && lp->GetType() == GuiType_Slider)
        static_cast<CG_Slider*>(lp)->SetCurrent(dwValue);
}

namespace
{
// The item a stored value shows; out-of-range values take the row's
// fallback.
unsigned long ShownItem(unsigned long dwRow, unsigned long v)
{
    // Turns any stored number into an item with a name. The rendering distance is reversed back,
    // so 0 shows "high" and 2 shows "low". Damaged values fall back per row: a shadow type of 9
    // shows item 1 and a grass density of 9 item 4.
    switch (dwRow)
    {
        case CScene_Options::Row_RenderingDistance: return v == 1 ? 1 : v == 2 ? 0 : 2;
        case CScene_Options::Row_GrassDensity: return v <= 3 ? v : 4;
        case CScene_Options::Row_GrassDistance: return v <= 1 ? v : 2;
        case CScene_Options::Row_ShadowType: return v == 0 ? 0 : v == 2 ? 2 : 1;
        // Lets 3 through although the popup row has three items; RefreshVideoPage supplies the
        // text for it.
        case CScene_Options::Row_ShadowTexture: return v <= 3 ? v : 1;
        default: return v == 0 ? 0 : v == 1 ? 1 : 2;
    }
}
} // namespace

Result CScene_Options::RefreshVideoPage()
{
    CGraphics_System* g = GetGraphics();
    if (!lpSystemData || !GetClient())
        return Res_Error;
    const SDataBase_ConfigValues& k = *GlobalConfig;
    // In a window the stored fullscreen size is not in use, so the row keeps the text it has.
    if (g && !g->GetPP().Windowed)
    {
        wchar_t szText[256];
        FormatResolution(szText, 256, k.dwDisplayWidth, k.dwDisplayHeight, k.dwFullscreenBpp,
                         k.dwFullscreenRefreshRate);
        SetValueText(Page_Video, Row_Resolution, szText);
    }
    const struct
    {
        unsigned long dwRow, dwValue;
    } kChoices[] = {{Row_RenderingDistance, k.dwGenericRenderingDistance},
                    {Row_GrassDensity, k.dwGrassDensity},
                    {Row_GrassDistance, k.dwGrassRenderingDistance},
                    {Row_ShadowType, k.dwShadowQuality},
                    {Row_ShadowTexture, k.dwShadowTextureSize},
                    {Row_EffectsDistance, k.dwEffectsRenderingDistance},
                    {Row_EffectsDetail, k.dwEffectsRenderingDetail}};
    for (const auto& c : kChoices)
    {
        const unsigned long dwItem = ShownItem(c.dwRow, c.dwValue);
        const wchar_t* lpName =
            c.dwRow == Row_ShadowTexture && dwItem == 3 ? kVeryHighTexture : ItemName(Page_Video, c.dwRow, dwItem);
        SetValueText(Page_Video, c.dwRow, Text(lpName));
    }
    SetCheck(Page_Video, Row_RenderSelections, k.bRenderSelections);
    SetCheck(Page_Video, Row_ExposureLock, k.bExposureLock);
    SetCheck(Page_Video, Row_RenderGrass, k.bRenderGrass);
    SetCheck(Page_Video, Row_AnimateGrass, k.bAnimateGrass);
    SetCheck(Page_Video, Row_Shadows, k.bShadowsOn);
    // The configuration keeps exposures as floats and the slider takes whole steps; Whole also
    // turns damaged values into something the slider can be given.
    SetSlider(Page_Video, Row_ExposureRed, Whole(k.fExposureRed));
    SetSlider(Page_Video, Row_ExposureGreen, Whole(k.fExposureGreen));
    SetSlider(Page_Video, Row_ExposureBlue, Whole(k.fExposureBlue));
    return Res_Ok;
}

Result CScene_Options::RefreshAudioPage()
{
    if (!lpSystemData || !GetClient())
        return Res_Error;
    SetCheck(Page_Audio, Row_SoundOn, GlobalConfig->bSoundsOn);
    SetCheck(Page_Audio, Row_MusicOn, GlobalConfig->bMusicOn);
    // Stored as a slider position, so it is shown without conversion; the division by the item
    // count happens when it is applied.
    SetSlider(Page_Audio, Row_SoundVolume, Whole(GlobalConfig->fSoundVolume));
    SetSlider(Page_Audio, Row_MusicVolume, Whole(GlobalConfig->fMusicVolume));
    return Res_Ok;
}

Result CScene_Options::RefreshInterfacePage()
{
    if (!lpSystemData)
        return Res_Error;
    // Both arrays are read with the same index, so a value and its row have to stay at the same
    // position.
    const unsigned long kValues[] = {GlobalConfig->dwAutosaveInterval, GlobalConfig->dwNumQuickSaves};
    const unsigned long kRows[] = {Row_Autosave, Row_QuickSaves};
    for (int i = 0; i < 2; ++i)
    {
        const SChoiceRow* k = FindChoiceRow(Page_Interface, kRows[i]);
        // An index beyond the row's items leaves the text as it is; this page has no fallback
        // item.
        if (k && kValues[i] < k->dwCount)
            SetValueText(Page_Interface, kRows[i], Text(k->lpItems[kValues[i]]));
    }
    return Res_Ok;
}

// [SECTION] Apply

Result CScene_Options::ApplyVideoSettings()
{
    CKyrClient_Client* c = GetClient();
    CGraphics_System* g = GetGraphics();
    if (!lpSystemData || !c)
        return Res_Error;
    const SDataBase_ConfigValues& k = *GlobalConfig;
    CKyr_World* w = c->GetWorld();
    // The mode is changed only when the back buffer differs, which spares a device change each
    // time the settings are applied.
    if (g && !g->GetPP().Windowed &&
        (k.dwDisplayWidth != g->GetPP().BackBufferWidth || k.dwDisplayHeight != g->GetPP().BackBufferHeight))
        g->ChangeDisplayMode(k.dwDisplayWidth, k.dwDisplayHeight);
    // Out-of-range numbers are skipped here, so the system keeps its value, while the page shows
    // the fallback of ShownItem. The same pattern holds for the table lookups below, where the
    // test also protects the index.
    if (k.dwGenericRenderingDistance <= 2)
        w->SetObjectLevelOfDetail(k.dwGenericRenderingDistance);
    w->SetRenderSelections(k.bRenderSelections);
    afExposureGamma[0] = ExposureGamma(k.fExposureRed);
    afExposureGamma[1] = ExposureGamma(k.fExposureGreen);
    afExposureGamma[2] = ExposureGamma(k.fExposureBlue);
    if (k.dwGrassDensity <= 4)
        w->GetTerrain()->SetDensity(kGrassDensity[k.dwGrassDensity]);
    if (k.dwGrassRenderingDistance <= 2)
        w->GetTerrain()->SetRenderDistance(kGrassDistance[k.dwGrassRenderingDistance]);
    w->SetRenderProcedurals(k.bRenderGrass);
    w->GetTerrain()->SetAnimatedProcedurals(k.bAnimateGrass);
    w->SetRenderShadows(k.bShadowsOn);
    if (g)
    {
        SMaterialCreationData kData = g->GetMaterialCreationData();
        // A stored value other than 0 or 1 keeps the present setting, so the test below finds no
        // difference and the materials are left alone.
        const int bWanted = k.bShadowsOn == 1 ? 1 : k.bShadowsOn == 0 ? 0 : kData.dShadowType;
        if (kData.dShadowType != bWanted)
        {
            kData.dShadowType = bWanted;
            g->SetMaterialCreationData(kData, 1);
        }
    }
    // Compared first, so an unchanged type does not force another shadow pass.
    if (k.dwShadowQuality <= 2 && w->GetShadowType() != k.dwShadowQuality)
    {
        w->SetShadowType(k.dwShadowQuality);
        w->SetForceShadowRender(1);
    }
    CEngine_ShadowRenderer* s = w->GetShadowRenderer();
    // Allows 3, unlike the popup: the fourth entry gives 8192 by 4096. The dimensions are set only
    // if one of the two differs.
    if (k.dwShadowTextureSize <= 3)
    {
        const unsigned long* d = kShadowSizes[k.dwShadowTextureSize];
        if (s->GetWidth() != d[0] || s->GetHeight() != d[1])
            s->SetDimensions(d[0], d[1]);
    }
    if (CEffects_System* e = g ? g->GetEffectsSystem() : nullptr)
    {
        if (k.dwEffectsRenderingDistance <= 2)
        {
            e->SetMinFadeRange(kFadeRanges[k.dwEffectsRenderingDistance][0]);
            e->SetMaxFadeRange(kFadeRanges[k.dwEffectsRenderingDistance][1]);
        }
        if (k.dwEffectsRenderingDetail <= 2)
            e->SetMinCullSize(kParticleSizes[k.dwEffectsRenderingDetail]);
    }
    return Res_Ok;
}

Result CScene_Options::ApplyAudioSettings()
{
    if (!lpSystemData || !GetClient())
        return Res_Error;
    CAudio_System* a = GetAudio();
    if (!GlobalConfig->bSoundsOn && a)
        a->StopSounds();
    // The slider is needed for its item count, the divisor of the volume. The audio page therefore
    // has to be built before; without the slider no volume is applied.
    CG_Window* lpSound = GetRowControl(Page_Audio, Row_SoundVolume);
    if (lpSound && lpSound->GetType() == GuiType_Slider)
    {
        const unsigned long n = static_cast<CG_Slider*>(lpSound)->GetNumItems();
        if (a)
            a->SetGlobalSoundVolume(1.0f);
        CAudio_Sound::SetGlobalSoundVolume(GlobalConfig->fSoundVolume / static_cast<float>(n ? n : 1));
    }
    // Calls one of the two in every case, so the music ends in the configured state whatever it
    // was doing. Values other than 1 count as off.
    if (a)
        GlobalConfig->bMusicOn == 1 ? a->ActivateMusic() : a->DeactivateMusic();
    CG_Window* lpMusic = GetRowControl(Page_Audio, Row_MusicVolume);
    if (lpMusic && lpMusic->GetType() == GuiType_Slider && a)
    {
        const unsigned long n = static_cast<CG_Slider*>(lpMusic)->GetNumItems();
        a->SetMusicVolume(GlobalConfig->fMusicVolume / static_cast<float>(n ? n : 1));
    }
    return Res_Ok;
}

Result CScene_Options::ApplyAll()
{
    // The results are ignored on purpose of running all three: a failure in one group does not
    // keep the next from being applied.
    ApplyVideoSettings();
    ApplyAudioSettings();
    ApplyMouseSettings();
    return Res_Ok;
}

// [SECTION] Texts

const wchar_t* CScene_Options::Text(const wchar_t* lpName)
{
    if (!lpName)
        return L"";
    // Plain texts of the interface rows ("10 min", "15") are shown as they are.
    if (!std::wcschr(lpName, L'\\') && !std::wcschr(lpName, L'_'))
        return lpName;
    // A name without a backslash belongs to this screen's group: "button_controls" becomes
    // "game\options_ex\button_controls". A name with one, such as "mainmenu\options_button", is
    // already a full key.
    std::wstring kKey = std::wcschr(lpName, L'\\') ? lpName : std::wstring(L"game\\options_ex\\") + lpName;
    auto it = kTexts.find(kKey);
    // The cache keeps the string object and not its characters, so the text is read afresh at each
    // call. The objects belong to the language and have to live as long as the entries.
    if (it != kTexts.end())
        return it->second->Get();
    CSys_Language* lpLanguage = GetGuiRenderer() ? GetGuiRenderer()->GetLanguage() : nullptr;
    // Returns without a cache entry, so the same name is looked up again once a language is there.
    if (!lpLanguage)
        return L"";
    CSys_String* lpText = lpLanguage->GetText(kKey.c_str());
    kTexts[kKey] = lpText;
    return lpText->Get();
}

int CScene_Options::HasText(const wchar_t* lpName) const
{
    CSys_Language* lpLanguage = GetGuiRenderer() ? GetGuiRenderer()->GetLanguage() : nullptr;
    if (!lpLanguage || !lpName)
        return 0;
    // Builds the key like Text but asks the tree directly, so testing for a text leaves kTexts
    // unchanged.
    std::wstring kKey = std::wcschr(lpName, L'\\') ? lpName : std::wstring(L"game\\options_ex\\") + lpName;
    return lpLanguage->GetTextTree()->GetNamedKey(kKey.c_str()) ? 1 : 0;
}

int CScene_Options::IsResolutionFormat(const wchar_t* lpFormat)
{
    if (!lpFormat)
        return 0;
    // The text comes from the language data and is used as a printf format, so its conversions
    // must match the four strings passed. "%s x %s, %s bit, %s Hz" is accepted; "%d x %d", "%5s"
    // or a single percent sign at the end is refused, since a wrong conversion would misread the
    // arguments.
    int iStrings = 0;
    for (const wchar_t* p = lpFormat; *p; ++p)
    {
        if (*p != L'%')
            continue;
        // Steps over the second sign, or "%%s" would be counted as a conversion.
        if (p[1] == L'%')
            ++p;
        else if (p[1] == L's')
        {
            ++iStrings;
            ++p;
        }
        else
            return 0;
    }
    return iStrings == 4;
}

void CScene_Options::FormatResolution(wchar_t* lpBuffer, unsigned long dwSize, unsigned long dwWidth,
                                      unsigned long dwHeight, unsigned long dwBpp, unsigned long dwRefresh)
{
    if (!lpBuffer || !dwSize)
        return;
    const wchar_t* lpFormat = Text(L"combo_resolution");
    if (!IsResolutionFormat(lpFormat))
    {
        GameLog()->Write(Log_Warning, L"Game::CScene_Options: combo_resolution is not a text of four %%s; the "
                                      L"built-in format is used");
        lpFormat = kFallbackResolution;
    }
    wchar_t sz[4][16];
    const unsigned long kValues[4] = {dwWidth, dwHeight, dwBpp, dwRefresh};
    // The numbers become text first because the format takes strings. An unsigned long has at most
    // ten digits here, so sixteen characters leave room for the terminator.
    for (int i = 0; i < 4; ++i)
        _snwprintf(sz[i], 16, L"%lu", kValues[i]);
    // With the built-in format 1920, 1080, 32 and 60 give "1920 x 1080, 32 bit, 60 Hz". A longer
    // text is cut, and the last place of the buffer is terminated by hand; a size of 1 gives an
    // empty text.
    _snwprintf(lpBuffer, dwSize - 1, lpFormat, sz[0], sz[1], sz[2], sz[3]);
    lpBuffer[dwSize - 1] = 0;
}
