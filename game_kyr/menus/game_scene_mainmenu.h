// The main menu: top-level scene 1 of the game. A composite of sixteen
// pages, each owning one window of the menu's window (loaded from its
// ".guiscript" into a control index of the page table). The menu forwards
// every frame call to the pages, shows and hides them in answer to the codes
// they send (the page graph, HandleMessage), owns the character preview level
// shown behind the account and creation pages, and draws the splash screen,
// the version line, the streaming line and the buttons' tooltips.
//
// Three orders are kept apart:
//   - the member order of the pages (below);
//   - the page order of Create, Destroy, every forwarded slot and the keys:
//     main, multiplayer, account, server list, news, exit box, race/gender,
//     abilities, appearance, name, logo, navigate, confirm, load game,
//     options, custom difficulty (PageOrder);
//   - the control index 0..15 of the page table (guiscript and placement).
//
// A guiscript that cannot be loaded leaves its page without a window (the
// page then shows and hides nothing); the others are bound all the same.
#pragma once

#include "game_scene_chargen_abilities.h"
#include "game_scene_chargen_appearance.h"
#include "game_scene_chargen_diffcustom.h"
#include "game_scene_chargen_name.h"
#include "game_scene_chargen_racegender.h"
#include "game_scene_chooseaccount.h"
#include "game_scene_chooseserver.h"
#include "game_scene_confirm.h"
#include "game_scene_laterpages.h"
#include "game_scene_mainpages.h"
#include "game_scene_navigate.h"
#include "game_scene_news.h"
#include "game_scene_window.h"

#include "ulmex_kyr_render_flares.h"
#include "ulmex_kyr_render_lightmapper.h"
#include "ulmex_scenedata.h"
#include "ulmex_shadowrenderer.h"

#include "core_ggui_window.h"
#include "core_graphics_camera.h"
#include "core_graphics_documentloader.h"
#include "core_graphics_font.h"
#include "core_graphics_polygonrenderer.h"
#include "core_graphics_texture.h"
#include "core_system_string.h"
#include "core_templates.h"
#include "core_templates_resourcemanager.h"

class CLevel;

class CScene_MainMenu : public CScene_Window
{
public:
    enum
    {
        NumPages = 16,
        NumTexts = 10,
        // The control index of each page window in the menu window.
        Control_Main = 0,
        Control_Multiplayer = 1,
        Control_Account = 2,
        Control_ServerList = 3,
        Control_News = 4,
        Control_RaceGender = 5,
        Control_AbilityScores = 6,
        Control_Appearance = 7,
        Control_Name = 8,
        Control_Logo = 9,
        Control_Navigate = 10,
        Control_LoadGame = 11,
        Control_Options = 12,
        Control_ExitBox = 13,
        Control_Confirm = 14,
        Control_DiffCustom = 15,
    };
    // Where LayoutPages puts a page window in the view.
    enum Placement
    {
        Place_Centred,
        Place_RightEdge,
        Place_LeftEdge,
        Place_Top,
        Place_Bottom,
        Place_Origin,
        Place_LeftOfName,
    };
    struct SPageEntry
    {
        const wchar_t* lpGuiscript;
        Placement ePlacement;
    };
    // The menu's language texts (keys under "game\game_ex\").
    enum
    {
        Text_Loading = 6,
        Text_Version = 7,
        Text_Release = 9,
    };

    CScene_MainMenu();
    ~CScene_MainMenu() override;
    CScene_MainMenu(const CScene_MainMenu&) = delete;
    CScene_MainMenu& operator=(const CScene_MainMenu&) = delete;

    // Fonts, textures and texts; every page initialised (in the page order)
    // with the menu as parent; the cross links; the menu window emptied and
    // bound (InitGui). Res_Ok.
    Result Create() override;
    // Every page's Destroy in the page order, then the preview level goes.
    Result Destroy() override;
    // The menu time, the client, the pages, the preview level (with the
    // normalised mouse) and the streamer wait while the preview is on, the
    // client's keyboard display. Res_Ok.
    Result MoveTime(float fStep, DWORD dwTick) override;
    Result Analyze() override;
    // Pass 2: the overlay (splash while the preview is off, the streaming
    // line, the version line, the notice). Res_Ok.
    Result RenderGraphics(DWORD dwPass, DWORD dwFlags, void* lpData) override;
    Result RenderAudio(DWORD dwPass, DWORD dwFlags, void* lpData) override;
    Result Invalidate() override;
    Result Restore() override;
    // Menu time 0, the splash loaded, the cursor set, the account list
    // emptied; param 3 (back from a game): preview off, the client deleted,
    // the main page shown and the navigate page hidden. Res_Ok.
    Result Activate(DWORD dwParam, void* lpData) override;
    // The splash released. Res_Ok.
    Result Deactivate(DWORD dwParam, void* lpData) override;
    // Offered to the pages in the page order: the first that answers
    // Processed consumes it. Unconsumed Backspace going down asks the engine
    // for a profile of the next frame. Unprocessed when no page took it.
    GuiResult ProcessKeyboardInput(HWND hWindow, DWORD dwKey, int dDown) override;
    // Type 0 keeps the data and forwards it to every page (Res_Ok); type 2
    // answers Res_Ok, every other type 0, neither forwarded.
    Result HandleSystemMessage(DWORD dwType, DWORD dwParam, void* lpData) override;
    // The tooltip of the control under the mouse: its document (by the
    // control's tooltip id, always from the English folder) in a frame at the
    // bottom right of the view.
    Result RenderTooltip(CG_Window* lpControl, float fAlpha) override;
    // The page graph. Res_Ok.
    Result HandleMessage(CSys_NodeObject* lpSender, unsigned long dwType, unsigned long dwParam, void* lpData) override;

    // Loads every page's guiscript into the menu window and binds the child
    // each load adds to its page; the logo window is bound directly.
    Result InitGui(CG_Window* lpMenuWindow) override;
    // The menu window's callback: Message_Resize places the page windows.
    static GuiResult LayoutPages(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                 unsigned long dwParam, void* lpData);
    // Places the page windows for a view of fW x fH. Res_Ok.
    Result PlacePages(float fW, float fH);
    // The preview level, made once; 0 when it cannot be allocated.
    Result CreateBackgroundLevel();
    // The preview level released (the pages' pointers cleared). Res_Ok.
    Result ReleaseBackgroundLevel();
    // The preview behind the pages. Pass 0: the keyboard light, the swaying
    // (or zoomed) camera, the scene data, the lights, the level into the
    // sort renderer, its shadow map, then its layers into the scene targets.
    // Pass 2: target 1 (the post-processed scene) over the view and the
    // caption at twice the small font's size with its top at y 200. Res_Ok.
    Result RenderBackground(DWORD dwPass);
    // The preview's fixed scene values into a fresh scene data (camera, sky,
    // time, shadow map, fog, light, ambient), target 0 cleared to 0xFF141416.
    Result SetupBackgroundRenderData(CGraphics_Camera* lpCamera, float fTime, SSceneRenderData& kData);
    // The level's sort renderer's layers with their light colours. Res_Ok.
    Result RenderBackgroundLayers(SSceneRenderData& kData);
    CGraphics_Camera& GetPreviewCamera() { return kCamera; }
    CEngine_ShadowRenderer& GetShadowRenderer() { return kShadowRenderer; }

    // The document of a tooltip id.
    static const wchar_t* TooltipDocument(unsigned long dwID);
    // The frame rectangle of a tooltip document rectangle in a W x H view.
    static TRectangle<float> TooltipFrame(const TRectangle<float>& kDocument, float fW, float fH);
    static const SPageEntry& GetPageEntry(unsigned long dwControl);
    // The version line, e.g. "Version 2.04s Release (x64 build Dec 18 2026)".
    Result FormatVersion(wchar_t* lpBuffer, unsigned long dwSize) const;

    // Pages, embedded, in their member order.
    CScene_Main kMain;
    CScene_Multiplayer kMultiplayer;
    CScene_News kNews;
    CScene_ChooseAccount kAccount;
    CScene_ChooseServer kServerList;
    CScene_MsgBox_ExitGame kExitBox;
    CScene_CharGen_RaceGender kRaceGender;
    CScene_CharGen_AbilityScores kAbilityScores;
    CScene_CharGen_Appearance kAppearance;
    CScene_CharGen_Name kName;
    CScene_Logo kLogo;
    CScene_Navigate kNavigate;
    CScene_Confirm kConfirm;
    CScene_LoadGame kLoadGame;
    CScene_Options kOptions;
    CScene_CharGen_DiffCustom kDiffCustom;

    CLevel* GetLevel() const { return lpLevel; }
    int GetPreview() const { return bPreview; }
    float GetMenuTime() const { return fMenuTime; }
    // The page window of a control index (null when its file was missing).
    CG_Window* GetPageWindow(unsigned long dwControl) const;
    // The pages in the page order.
    CScene_Window* GetPage(unsigned long dwIndex);
    CG_Window* GetTooltipControl() const { return lpTooltipControl; }
    CGraphics_Document& GetTooltipDocument() { return kTooltipDocument; }
    // The preview's view as the last frame set it up.
    const CGraphics_Camera& GetPreviewCamera() const { return kCamera; }
    // The preview's particle materials: 0 alpha blended, 1 additive.
    CGraphics_Material* GetParticleMaterial(unsigned long dwIndex) const
    {
        return dwIndex < 2 ? static_cast<CGraphics_Material*>(hParticleMaterials[dwIndex]) : nullptr;
    }

private:
    typedef TResourceManager<CGraphics_Texture>::THandleR TextureRef;
    typedef TResourceManager<CGraphics_Font>::THandleR FontRef;
    typedef CGraphics_PolygonRenderer::MaterialRef MaterialRef;

    Result LoadResources();
    Result LoadParticleMaterials();
    Result SetLinks();
    Result WaitForStreamer();
    Result UpdateKeyboardDisplay(float fRed, float fGreen, float fBlue);
    Result SwitchShadowsOn();
    Result RenderOverlay();
    Result RenderTextLines(float fW, float fH);
    Result LoadTooltip(CG_Window* lpControl);
    Result ShowPages(CScene_Window* const* lpShow, unsigned long dwShow, CScene_Window* const* lpHide,
                     unsigned long dwHide);
    Result HandleMainCode(unsigned long dwType);
    Result HandleCreationCode(CSys_NodeObject* lpSender, unsigned long dwType);
    Result HandleOtherCode(CSys_NodeObject* lpSender, unsigned long dwType, void* lpData);
    Result NewGame();
    Result LoadGame(void* lpData);
    Result SetPreviewPagesLevel(CLevel* lpNewLevel);
    Result CreatePreviewRenderers();
    Result SetupPreviewCamera();
    Result FillLightSlots(SSceneRenderData& kData);
    Result DrawSortedLayers(SSceneRenderData& kData, const unsigned long (*lpDraws)[2], unsigned long dwCount);
    Result RenderCaption();
    Result RenderParticleLayers(SSceneRenderData& kData);

    FontRef hSmallFont;
    FontRef hLargeFont;
    TextureRef hParticles;
    TextureRef hWhite;
    TextureRef hGui;
    TextureRef hSplash;
    CG_Window* lpTooltipControl; // the control whose tooltip is loaded
    CGraphics_DocumentLoader kTooltipLoader;
    CGraphics_Document kTooltipDocument;
    TextureRef hCursor;
    CLevel* lpLevel; // owned; null until the first new game
    TextureRef hSky;
    int bPreview;
    CSys_String* lpTexts[NumTexts]; // owned by the language; may be null
    float fMenuTime;
    CG_Window* lpPageWindows[NumPages]; // by control index; not owned
    CGraphics_Camera kCamera;           // the preview's view
    CKyr_Lightmapper kLightmapper;
    CKyr_FlareRenderer kFlareRenderer;
    CEngine_ShadowRenderer kShadowRenderer;
    MaterialRef hParticleMaterials[2]; // alpha blended, additive
};
