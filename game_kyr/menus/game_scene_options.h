// CScene_Options: the options screen. It shows and edits the game's settings
// (GlobalConfig) and applies them to the graphics system, the effects
// system, the audio system, the world and the client. Two instances exist:
// a page of the main menu and a window of the in-game scene; each owner
// loads "game\options_b.guiscript" and hands its window to InitGui.
//
// The window: "root", "x", the tabs "button1" ... "button5", the page
// windows "ch1" ... "ch5" (video, audio, controls, language, interface),
// "exitgame", "savegame", "loadgame", "mainmenu". Every page is a control
// holder of collapsible groups whose rows carry fixed identifiers (the
// Row... numbers below; the key page's rows are the key actions 0 ... 50).
// Every change is written into GlobalConfig at once; the program saves the
// file at exit.
//
// Messages to the owner (SendMessageToParent type, param): 1, 0 save game;
// 2, 0 load game; 3, 0 the screen closed ("x") or exit pressed; 3, 1 back to
// the main menu.
//
// Sources: game_scene_options.cpp (slots, window, page building, video,
// audio and interface pages, refresh and apply), game_scene_options_language
// .cpp (the language panel), game_scene_options_keys.cpp (the key page).
//
// Main thread only. The system data and client are not owned; without them
// the apply, refresh and key operations report Res_Error and change nothing.
#pragma once

#include "game_scene_window.h"

#include "core_ggui_window.h"
#include "core_graphics_font.h"
#include "core_graphics_texture.h"
#include "core_math_vector.h"
#include "core_templates.h"
#include "core_templates_resourcemanager.h"

#include <d3d9.h>

#include <map>
#include <string>

class CG_Button;
class CG_CheckBox;
class CG_ControlHolder;
class CG_Popup;
class CG_Slider;
class CKyrClient_Client;
class CScene_Confirm;
class CSys_String;

class CScene_Options : public CScene_Window
{
public:
    enum : unsigned long
    {
        NumPages = 5,
        Page_Video = 0,
        Page_Audio = 1,
        Page_Keys = 2,
        Page_Language = 3,
        Page_Interface = 4,
        NumLanguageProbes = 95,
        NoItem = 0xFFFFFFFF,
    };
    // Row identifiers of the video page.
    enum : unsigned long
    {
        Row_Resolution = 0,
        Row_RenderingDistance = 1,
        Row_RenderSelections = 3,
        Row_ExposureLock = 6,
        Row_ExposureRed = 7,
        Row_ExposureGreen = 8,
        Row_ExposureBlue = 9,
        Row_ResetExposure = 10,
        Row_RenderGrass = 11,
        Row_GrassDensity = 12,
        Row_GrassDistance = 13,
        Row_AnimateGrass = 14,
        Row_Shadows = 15,
        Row_ShadowType = 16,
        Row_ShadowTexture = 17,
        Row_EffectsDistance = 19,
        Row_EffectsDetail = 20,
    };
    // Rows of the audio, interface, language and key pages.
    enum : unsigned long
    {
        Row_SoundOn = 0,
        Row_SoundVolume = 1,
        Row_MusicOn = 2,
        Row_MusicVolume = 3,
        AudioSteps = 100,
        Row_Autosave = 0,
        Row_QuickSaves = 1,
        Row_TextLanguage = 0,
        Row_VoiceLanguage = 1,
        NumKeyActions = 51,
        Row_MouseHorizontal = 59,
        Row_MouseVertical = 60,
        Row_KeyHorizontal = 61,
        ExposureSteps = 300,
        SensitivitySteps = 200,
    };
    // The device's gamma ramp as the screen reads and restores it; tests
    // replace the two functions (null restores the device's own).
    typedef Result (*GammaReader)(CGraphics_System* lpGraphics, D3DGAMMARAMP& kRamp);
    typedef Result (*GammaWriter)(CGraphics_System* lpGraphics, const D3DGAMMARAMP& kRamp);
    static void SetGammaDevice(GammaReader lpRead, GammaWriter lpWrite);

    CScene_Options();
    ~CScene_Options() override;

    // ---- Engine slots --------------------------------------------------
    // Requests ">textures\kyr\gui.dds" and ">fonts\minion_13.txt", reads the
    // gamma ramp of swap chain 0 and fetches every text of the screen.
    Result Create() override;
    // Writes the ramp read in Create back (calibrated), unless it is all
    // zero (a device that could not report it); then unbinds the window.
    Result Destroy() override;
    // Centres the window in its parent (floors of the half sizes), loads,
    // shows and saves the key bindings, refreshes the video, audio and
    // interface pages, then window state 2. Without a parent only the state.
    Result Activate(DWORD dwParam, void* lpData) override;
    // Saves the key table while the window is visible, then window state 3.
    Result Deactivate(DWORD dwParam, void* lpData) override;
    // The four exposure gamma exponents (2.2 is neutral).
    virtual CMath_Vector4 GetExposureGamma() const;

    // ---- The window ----------------------------------------------------
    // Binds the window, captions the buttons, hides "ch2" ... "ch5", builds
    // the five pages when "root" exists, CGWS_CanChangeZ, hidden.
    Result InitGui(CG_Window* lpNewWindow) override;
    // The window's messages: OnWindowMessage.
    GuiResult GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                 unsigned long dwParam, void* lpData) override;
    // The window's clicks (Message_CopyMessage with Message_Clicked inside):
    // close, tabs, save, load, main menu, exit; and the confirm box's answer
    // (Message_Clicked from its window: yes stores the hardware-cursor flag
    // and quits).
    GuiResult OnWindowMessage(CG_Window* lpControl, unsigned long dwMessage, unsigned long dwParam, void* lpData);
    // Hides "exitgame", "savegame", "loadgame"; "mainmenu" to y 446.
    Result HideInGameButtons();
    Result SetConfirm(CScene_Confirm* lpNewConfirm)
    {
        lpConfirm = lpNewConfirm;
        return Res_Ok;
    }
    CScene_Confirm* GetConfirm() const { return lpConfirm; }

    // ---- Refresh and apply (Res_Error without system data or client) -----
    Result RefreshVideoPage();
    Result RefreshAudioPage();
    Result RefreshInterfacePage();
    Result ApplyVideoSettings();
    Result ApplyAudioSettings();
    // Video, audio, mouse in that order.
    Result ApplyAll();

    // ---- Language panel (game_scene_options_language.cpp) ---------------
    Result InitLanguagePanel(CG_Window* lpPanel);
    // 0 for a handled press, 1 otherwise.
    GuiResult HandleLanguagePanel(CG_Window* lpPanel, unsigned long dwMessage, unsigned long dwParam, void* lpData);

    // ---- Key page (game_scene_options_keys.cpp) ---------------------------
    // Unbinds every key, loads "config\kyr_keys.txt" (a file that cannot be
    // loaded gives the default bindings and a log line), fills the three
    // sensitivity sliders (keysensitivityhor raised to at least 1).
    Result LoadKeyBindings();
    // The plain-table key of every action row, then saves the key file.
    Result RefreshKeyBindings();
    // The client's mouse and key sensitivities from the configuration.
    Result ApplyMouseSettings();
    // The key file's path.
    static const wchar_t* GetKeyFilePath() { return L"config\\kyr_keys.txt"; }

    // ---- For the owner and tests -------------------------------------------
    CG_ControlHolder* GetHolder(unsigned long dwPage) const { return dwPage < NumPages ? lpHolders[dwPage] : nullptr; }
    CG_Window* GetPageWindow(unsigned long dwPage) const { return dwPage < NumPages ? lpPages[dwPage] : nullptr; }
    // The row's control (value button, check box or slider) of a page.
    CG_Window* GetRowControl(unsigned long dwPage, unsigned long dwRow) const;
    // A text of the screen; a name without a folder is below
    // "game\options_ex\". Empty before Create or without a language.
    const wchar_t* Text(const wchar_t* lpName);
    // 1 when the language has the text (no log line when it has not).
    int HasText(const wchar_t* lpName) const;
    // Writes the mode through "combo_resolution" when that text holds
    // exactly four "%s" and no other conversion, else through
    // "%s x %s, %s bit, %s Hz" (with one log line).
    void FormatResolution(wchar_t* lpBuffer, unsigned long dwSize, unsigned long dwWidth, unsigned long dwHeight,
                          unsigned long dwBpp, unsigned long dwRefresh);
    // 1 when the format is a safe "combo_resolution".
    static int IsResolutionFormat(const wchar_t* lpFormat);
    // A stored setting as a whole number: truncated, 0 for negatives and
    // NaN, the largest count past the range.
    static unsigned long Whole(float f);
    const D3DGAMMARAMP& GetSavedGammaRamp() const { return kGammaRamp; }

protected:
    // Page building.
    // A holder filling the page window, whose messages go to the callback
    // (with this screen as the page's private data).
    CG_ControlHolder* CreateHolder(CG_Window* lpPage, CG_MessageCallback lpCallback);
    void StyleScrollBar(CG_ControlHolder* lpHolder);
    CG_Window* AddGroup(CG_ControlHolder* lpHolder, const wchar_t* lpTitle);
    void FinishGroup(CG_Window* lpGroup, int bOpen);
    CG_Button* AddPopupRow(CG_ControlHolder* lpHolder, CG_Window* lpGroup, unsigned long dwID, const wchar_t* lpLabel,
                           const wchar_t* lpValue);
    CG_CheckBox* AddCheckBoxRow(CG_ControlHolder* lpHolder, CG_Window* lpGroup, unsigned long dwID,
                                const wchar_t* lpLabel, int bState);
    CG_Slider* AddSliderRow(CG_ControlHolder* lpHolder, CG_Window* lpGroup, unsigned long dwID, const wchar_t* lpLabel,
                            unsigned long dwSteps, unsigned long dwInitial);
    void FinishHolder(CG_ControlHolder* lpHolder);
    void SetLayout(CG_Window* lpWindow, const wchar_t* lpPath);
    void BuildVideoPage(CG_Window* lpPage);
    void BuildAudioPage(CG_Window* lpPage);
    void BuildKeyPage(CG_Window* lpPage);
    void BuildInterfacePage(CG_Window* lpPage);
    // A popup under the button (left edge, 3 below it) drawn by the client.
    CG_Popup* OpenPopup(CG_Window* lpPage, CG_Window* lpButton, unsigned long dwID, float fWidth, float fItemHeight,
                        int bKeyboard);

    // Page messages.
    static GuiResult PageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                  unsigned long dwParam, void* lpData);
    static GuiResult LanguagePanelCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                           unsigned long dwParam, void* lpData);
    static Result ClipRenderCallback(CG_Window* lpWindow, unsigned long dwFlags, unsigned long dwPhase, void* lpNull,
                                     void* lpData);
    GuiResult OnPageMessage(unsigned long dwPage, unsigned long dwMessage, unsigned long dwParam, void* lpData);
    void OnVideoClick(unsigned long dwRow, CG_Window* lpControl);
    void OnVideoChange(unsigned long dwRow, CG_Window* lpControl);
    void OnVideoChoice(unsigned long dwRow, unsigned long dwItem);
    void OnResolutionChoice(unsigned long dwItem);
    void OnShadowsSwitch(int bOn);
    void OnExposureSlider(unsigned long dwRow, unsigned long dwValue);
    void ResetExposure();
    void OnAudioChange(unsigned long dwRow, CG_Window* lpControl);
    void OnInterfaceChoice(unsigned long dwRow, unsigned long dwItem);
    void OnKeyClick(unsigned long dwAction, CG_Window* lpControl);
    void OnKeyChoice(unsigned long dwAction, const void* lpItem);
    void OnSensitivitySlider(unsigned long dwRow, unsigned long dwValue);
    // One blank frame: the screen stays black while materials are rebuilt.
    void PresentBlankFrame();
    void FillLanguagePopup(CG_Popup* lpPopup, unsigned long dwRow);
    void OnLanguageChoice(unsigned long dwRow, unsigned long dwItem);
    void ShowConfirm(const wchar_t* lpTop, const wchar_t* lpBottom);

    // Value texts.
    void SetValueText(unsigned long dwPage, unsigned long dwRow, const wchar_t* lpText);
    void SetCheck(unsigned long dwPage, unsigned long dwRow, int bState);
    void SetSlider(unsigned long dwPage, unsigned long dwRow, unsigned long dwValue);
    CKyrClient_Client* GetClient() const;
    void ReadGammaRamp();

    CG_Window* lpRoot;
    CG_Window* lpClose;
    CG_Window* lpTabs[NumPages];
    CG_Window* lpPages[NumPages];
    CG_Window* lpExitGame;
    CG_Window* lpSaveGame;
    CG_Window* lpLoadGame;
    CG_Window* lpMainMenu;
    CG_ControlHolder* lpHolders[NumPages];
    CG_Button* lpLanguageButtons[2];
    CScene_Confirm* lpConfirm; // not owned; set by the owner
    // The texts by key, fetched once; a world's language file may change a
    // text in place later, so the strings are kept, not their buffers.
    std::map<std::wstring, CSys_String*> kTexts;
    D3DGAMMARAMP kGammaRamp;
    float afExposureGamma[4];
    TResourceManager<CGraphics_Texture>::THandleR hGuiTexture;
    TResourceManager<CGraphics_Font>::THandleR hFont;
};
