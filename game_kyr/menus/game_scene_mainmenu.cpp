// The main menu's slots, page table, layout and page graph. Its overlay and
// tooltips are in game_scene_mainmenu_render.cpp.
#include "game_scene_mainmenu.h"

#include "game_log.h"
#include "game_preview_level.h"
#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_steam.h"
#include "ulmex_system.h"

#include "core_ggui_renderer.h"
#include "core_graphics_system.h"
#include "core_system_keys.h"
#include "core_system_memory.h"
#include "core_system_streamer.h"
#include "core_system_timer.h"

#include <cmath>
#include <new>

namespace
{
#define GUISCRIPTS L"gamedata\\kyr\\guiscripts\\"
// The position in this table is the control index used by lpPageWindows, GetPageEntry and
// PlacePages. kByControl in InitGui must keep the same order, or a page is bound to another page's
// window. GetPage uses a different order: index 5 is the race and gender window here but the exit
// box there.
const CScene_MainMenu::SPageEntry kPageTable[CScene_MainMenu::NumPages] = {
    {GUISCRIPTS L"mainmenu\\mainmenu_main.guiscript", CScene_MainMenu::Place_Centred},
    {GUISCRIPTS L"mainmenu\\mainmenu_multiplayer.guiscript", CScene_MainMenu::Place_Centred},
    {GUISCRIPTS L"mainmenu\\mainmenu_account.guiscript", CScene_MainMenu::Place_RightEdge},
    {GUISCRIPTS L"mainmenu\\mainmenu_serverlist.guiscript", CScene_MainMenu::Place_LeftEdge},
    {GUISCRIPTS L"mainmenu\\mainmenu_news.guiscript", CScene_MainMenu::Place_Centred},
    {GUISCRIPTS L"mainmenu\\mainmenu_chargen_racegender.guiscript", CScene_MainMenu::Place_RightEdge},
    {GUISCRIPTS L"mainmenu\\mainmenu_chargen_abilityscores.guiscript", CScene_MainMenu::Place_RightEdge},
    {GUISCRIPTS L"mainmenu\\mainmenu_chargen_appearance.guiscript", CScene_MainMenu::Place_RightEdge},
    {GUISCRIPTS L"mainmenu\\mainmenu_chargen_name.guiscript", CScene_MainMenu::Place_RightEdge},
    {GUISCRIPTS L"mainmenu\\mainmenu_logo.guiscript", CScene_MainMenu::Place_Top},
    {GUISCRIPTS L"mainmenu\\mainmenu_navigate.guiscript", CScene_MainMenu::Place_Bottom},
    {GUISCRIPTS L"game\\load_game.guiscript", CScene_MainMenu::Place_Centred},
    {GUISCRIPTS L"game\\options_b.guiscript", CScene_MainMenu::Place_Centred},
    {GUISCRIPTS L"mainmenu\\mainmenu_confirm.guiscript", CScene_MainMenu::Place_Centred},
    {GUISCRIPTS L"game\\confirm_panel.guiscript", CScene_MainMenu::Place_Origin},
    {GUISCRIPTS L"mainmenu\\mainmenu_chargen_custom_difficulty.guiscript", CScene_MainMenu::Place_LeftOfName},
};
#undef GUISCRIPTS

// The position of a key is the index of its text in lpTexts, so a new key must go where the users
// of lpTexts expect it. LoadResources puts "game\game_ex\" in front.
const wchar_t* const kTextKeys[CScene_MainMenu::NumTexts] = {L"mainmenu_joingame_server",
                                                             L"mainmenu_joingame_numplayers",
                                                             L"mainmenu_joingame_latency",
                                                             L"mainmenu_joingame_latency_milliseconds",
                                                             L"mainmenu_joingame_port",
                                                             L"mainmenu_fps",
                                                             L"mainmenu_loading",
                                                             L"mainmenu_version",
                                                             L"mainmenu_debug",
                                                             L"mainmenu_release"};

// Rounds down to whole pixels so that windows do not land between two pixels: 1281 gives 640.
float FloorHalf(float f) { return std::floor(f / 2.0f); }
} // namespace

CScene_MainMenu::CScene_MainMenu()
    : lpTooltipControl(nullptr), lpLevel(nullptr), bPreview(0), lpTexts{}, fMenuTime(0.0f), lpPageWindows{}
{
}

// Also covers a menu whose Destroy was not called. After a Destroy the level pointer is null and
// the call does nothing.
CScene_MainMenu::~CScene_MainMenu() { ReleaseBackgroundLevel(); }

const CScene_MainMenu::SPageEntry& CScene_MainMenu::GetPageEntry(unsigned long dwControl)
{
    // An index out of range gets the main page's entry, since a reference cannot be null.
    return kPageTable[dwControl < NumPages ? dwControl : 0];
}

CScene_Window* CScene_MainMenu::GetPage(unsigned long dwIndex)
{
    // This order drives the loops over all pages, so it also decides which page is offered a key
    // first. It is not the control order of kPageTable; do not use a control index here.
    CScene_Window* const kOrder[NumPages] = {
        &kMain,       &kMultiplayer, &kAccount, &kServerList, &kNews,    &kExitBox,  &kRaceGender, &kAbilityScores,
        &kAppearance, &kName,        &kLogo,    &kNavigate,   &kConfirm, &kLoadGame, &kOptions,    &kDiffCustom};
    return dwIndex < NumPages ? kOrder[dwIndex] : nullptr;
}

CG_Window* CScene_MainMenu::GetPageWindow(unsigned long dwControl) const
{
    return dwControl < NumPages ? lpPageWindows[dwControl] : nullptr;
}

// [SECTION] Creation

Result CScene_MainMenu::LoadResources()
{
    CGraphics_System* lpGraphics = GetGraphics();
    if (lpGraphics && lpGraphics->GetFontManager())
    {
        lpGraphics->GetFontManager()->CreateResource(hSmallFont, L">fonts\\minion_13.txt", 0, 3);
        lpGraphics->GetFontManager()->CreateResource(hLargeFont, L">fonts\\minion_14.txt", 0, 3);
    }
    if (lpGraphics && lpGraphics->GetTextureManager())
    {
        auto* lpTextures = lpGraphics->GetTextureManager();
        lpTextures->CreateResource(hParticles, L">materials\\kyr\\sfx\\particles_64x64.dds", 1024, 3);
        lpTextures->CreateResource(hWhite, L">textures\\white.tga", 0, 3);
        lpTextures->CreateResource(hGui, L">textures\\kyr\\gui.dds", 0, 3);
        lpTextures->CreateResource(hCursor, L">textures\\kyr\\cursors\\cursor_move.tga", 32, 3);
        lpTextures->CreateResource(hSky, L">textures\\sky_cloudy.dds", 0, 3);
    }
    CSys_Language* lpLanguage = GetGuiRenderer() ? GetGuiRenderer()->GetLanguage() : nullptr;
    for (unsigned long i = 0; i < NumTexts; ++i)
    {
        wchar_t szKey[128];
        // At most 127 characters are written, and the next line sets the terminator that
        // _snwprintf leaves out when the key is cut.
        _snwprintf(szKey, 127, L"game\\game_ex\\%s", kTextKeys[i]);
        szKey[127] = 0;
        // Without a language the slot is null, so whoever draws these texts must allow for null.
        lpTexts[i] = lpLanguage ? lpLanguage->GetText(szKey) : nullptr;
    }
    return Res_Ok;
}

Result CScene_MainMenu::SetLinks()
{
    // The pages get pointers to sibling members of this menu. They own nothing through them, and
    // the pointers are good as long as the menu lives.
    kAccount.SetLinks(&kConfirm, &kServerList);
    kName.SetCustomDifficulty(&kDiffCustom);
    kOptions.SetConfirm(&kConfirm);
    return Res_Ok;
}

Result CScene_MainMenu::Create()
{
    LoadResources();
    CreatePreviewRenderers();
    // All pages are initialised and linked before InitGui gives them their windows, because
    // InitGui already makes pages work, such as the world list starting its scan.
    for (unsigned long i = 0; i < NumPages; ++i)
        InitializeScene(*GetPage(i));
    SetLinks();
    CG_Window* lpMenuWindow = GetDesktop();
    if (lpMenuWindow)
    {
        // Both focuses are released before the controls are removed, so that the desktop does not
        // keep pointing at a control that is gone.
        lpMenuWindow->RemoveFocusKeyWindow();
        lpMenuWindow->RemoveFocusMouseWindow();
        lpMenuWindow->RemoveAllControls();
        InitGui(lpMenuWindow);
    }
    return LoadParticleMaterials();
}

Result CScene_MainMenu::LoadParticleMaterials()
{
    CGraphics_System* lpGraphics = GetGraphics();
    if (!lpGraphics || !lpGraphics->GetMaterialManager())
        return Res_Ok;
    static const wchar_t* const kPaths[2] = {L"materials\\kyr\\sfx\\particles_alpha.material",
                                             L"materials\\kyr\\sfx\\particles_additive.material"};
    // Index 0 is the alpha material and index 1 the additive one; code using hParticleMaterials
    // depends on that order.
    for (int i = 0; i < 2; ++i)
        lpGraphics->GetMaterialManager()->CreateResource(hParticleMaterials[i], kPaths[i], 0, 3);
    return Res_Ok;
}

Result CScene_MainMenu::InitGui(CG_Window* lpMenuWindow)
{
    lpWindow = lpMenuWindow;
    // The callback is static and finds the menu through the private data. A resize that arrives
    // before the private data is set is harmless, because LayoutPages tests the pointer for null.
    lpMenuWindow->SetMessageCallback(&CScene_MainMenu::LayoutPages);
    lpMenuWindow->SetPrivateData(this);
    // Must match kPageTable entry for entry, since n indexes both.
    CScene_Window* const kByControl[NumPages] = {
        &kMain, &kMultiplayer, &kAccount,  &kServerList, &kNews,    &kRaceGender, &kAbilityScores, &kAppearance,
        &kName, &kLogo,        &kNavigate, &kLoadGame,   &kOptions, &kExitBox,    &kConfirm,       &kDiffCustom};
    for (unsigned long n = 0; n < NumPages; ++n)
    {
        // The loader's result is not used; the number of children tells whether a window came out
        // of the file. With 3 children before and 4 after, the new window is index 3. An unchanged
        // count means no window, and the slot becomes null.
        const unsigned long dwBefore = lpMenuWindow->GetNumChildren();
        if (GetGuiRenderer())
            GetGuiRenderer()->CreateControlTreeFromFile(lpMenuWindow, kPageTable[n].lpGuiscript);
        // The child this load added (a file that builds nothing adds none).
        lpPageWindows[n] = lpMenuWindow->GetNumChildren() > dwBefore
                               ? lpMenuWindow->GetControlFromIndex(lpMenuWindow->GetNumChildren() - 1)
                               : nullptr;
        if (!lpPageWindows[n])
            GameLog()->Write(Log_Warning, L"Game::CScene_MainMenu: no window from %s", kPageTable[n].lpGuiscript);
        // The logo takes its window through BindWindow instead of InitGui. The other pages get
        // InitGui even when their window is null, so a page's InitGui has to cope with null.
        if (n == Control_Logo)
            kLogo.BindWindow(lpPageWindows[n]);
        else
            kByControl[n]->InitGui(lpPageWindows[n]);
    }
    return Res_Ok;
}

Result CScene_MainMenu::Destroy()
{
    // The pages go first, while the preview level some of them point to still exists.
    // ReleaseBackgroundLevel then clears those pointers before it deletes the level.
    for (unsigned long i = 0; i < NumPages; ++i)
        GetPage(i)->Destroy();
    ReleaseBackgroundLevel();
    kShadowRenderer.Destroy();
    kFlareRenderer.Destroy();
    return kLightmapper.Destroy();
}

// [SECTION] Layout

GuiResult CScene_MainMenu::LayoutPages(CG_Window* lpReceiver, CG_Window*, unsigned long dwMessage, unsigned long,
                                       void* lpData)
{
    // Other messages are left to the normal handling. For a resize, lpData must be the new
    // rectangle, of which only the width and height are used.
    if (dwMessage != Message_Resize || !lpReceiver || !lpData)
        return Unprocessed;
    CScene_MainMenu* lpMenu = static_cast<CScene_MainMenu*>(lpReceiver->GetPrivateData());
    const TRectangle<float>* lpRect = static_cast<const TRectangle<float>*>(lpData);
    if (lpMenu)
        lpMenu->PlacePages(lpRect->width, lpRect->height);
    return Processed;
}

Result CScene_MainMenu::PlacePages(float fW, float fH)
{
    // Read before the loop because the custom difficulty window is placed against the name page.
    // If the name window is missing the width is 0 and that window moves to the right edge.
    const float fNameWidth = lpPageWindows[Control_Name] ? lpPageWindows[Control_Name]->GetWidth() : 0.0f;
    for (unsigned long n = 0; n < NumPages; ++n)
    {
        CG_Window* p = lpPageWindows[n];
        if (!p)
            continue;
        const float w = p->GetWidth(), h = p->GetHeight();
        // Each half is rounded on its own, so the result is a whole number: a view 1281 wide and a
        // window 501 wide give 640 - 250 = 390. A window larger than the view gets a negative
        // position and sticks out on both sides.
        const float cx = FloorHalf(fW) - FloorHalf(w), cy = FloorHalf(fH) - FloorHalf(h);
        switch (kPageTable[n].ePlacement)
        {
            case Place_Centred: p->SetPosition(cx, cy); break;
            case Place_RightEdge: p->SetPosition(fW - w, cy); break;
            case Place_LeftEdge: p->SetPosition(0.0f, cy); break;
            case Place_Top: p->SetPosition(cx, 0.0f); break;
            case Place_Bottom: p->SetPosition(cx, fH - h); break;
            case Place_Origin: p->SetPosition(0.0f, 0.0f); break;
            // In a view 1920 wide with a name page of 400 and a box of 300, the box starts at 1220
            // and ends at 1520, just where the name page begins.
            case Place_LeftOfName: p->SetPosition(fW - w - fNameWidth, cy); break;
        }
    }
    return Res_Ok;
}

// [SECTION] Frame slots

Result CScene_MainMenu::WaitForStreamer()
{
    // Blocks the calling thread, looking again every 100 ms until both lists are empty. MoveTime
    // calls this each frame while the preview is on, so a frame with nothing queued must pass
    // without sleeping, as it does here.
    CSys_Streamer* lpStreamer = GetStreamer();
    while (lpStreamer && (lpStreamer->GetNumBuffersInLoadedList() || lpStreamer->GetNumBuffersInStreamedList()))
        Sleep(100);
    return Res_Ok;
}

Result CScene_MainMenu::UpdateKeyboardDisplay(float fRed, float fGreen, float fBlue)
{
    CKyrClient_Client* lpClient = lpSystemData ? lpSystemData->lpClient : nullptr;
    if (!lpClient)
        return Res_Ok;
    CVisualisationSystem* lpDisplay = lpClient->GetWorld()->GetVisualisationSystem();
    lpDisplay->SetSceneSize(20.0f);
    // The old lights are removed first so that repeated calls leave one light instead of piling
    // them up. The light stands 10 units from the origin with a radius of 25, so the origin is
    // within its reach.
    lpDisplay->DeleteAllLights();
    if (CVisualisationLightSource* lpLight = lpDisplay->AddLight())
    {
        lpLight->SetPosition(CMath_Vector3(10.0f, 0.0f, 0.0f));
        lpLight->SetColor(CMath_Color(fRed, fGreen, fBlue, 1.0f));
        lpLight->SetRadius(25.0f);
    }
    return lpDisplay->Update(CMath_Vector3(0.0f, 0.0f, 0.0f), CMath_Vector3(1.0f, 0.0f, 0.0f),
                             CMath_Vector3(0.0f, 1.0f, 0.0f), CMath_Vector3(0.0f, 0.0f, 1.0f));
}

// The client moves before the pages, and the preview level after them, so a change a page makes to
// the shown character is seen by the level in the same frame.
Result CScene_MainMenu::MoveTime(float fStep, DWORD dwTick)
{
    fMenuTime += fStep;
    SteamMoveTime();
    CKyrClient_Client* lpClient = lpSystemData ? lpSystemData->lpClient : nullptr;
    if (lpClient)
        lpClient->MoveTime(fStep, dwTick);
    for (unsigned long i = 0; i < NumPages; ++i)
        GetPage(i)->MoveTime(fStep, dwTick);
    float mx = 0.0f, my = 0.0f;
    CGraphics_System* lpGraphics = GetGraphics();
    // The size test prevents a division by zero while the view has no extent; the mouse then
    // counts as centred at 0, 0.
    if (GetMouse() && lpGraphics && lpGraphics->GetViewWidth() > 0.0f && lpGraphics->GetViewHeight() > 0.0f)
    {
        // Maps the mouse to -1..1 with y pointing up. In a 1280 x 720 view, x 960 gives 0.75 * 2 -
        // 1 = 0.5 and y 180 gives 1 - 0.25 * 2 = 0.5. The clamp holds positions outside the view
        // at the border.
        mx = Clamp(GetMouse()->GetMouseX() / lpGraphics->GetViewWidth() * 2.0f - 1.0f, -1.0f, 1.0f);
        my = Clamp(1.0f - GetMouse()->GetMouseY() / lpGraphics->GetViewHeight() * 2.0f, -1.0f, 1.0f);
    }
    // bPreview can be 1 without a level, because the multiplayer path sets it without creating
    // one; hence the separate null test.
    if (bPreview == 1)
    {
        if (lpLevel)
            lpLevel->MoveTime(fStep, mx, my);
        WaitForStreamer();
    }
    // Read again instead of reusing lpClient: the page loop lies in between, and the menu's
    // message handlers can delete the client.
    if (lpSystemData && lpSystemData->lpClient)
    {
        CVisualisationSystem* lpDisplay = lpSystemData->lpClient->GetWorld()->GetVisualisationSystem();
        lpDisplay->Update(CMath_Vector3(0.0f, 0.0f, 0.0f), CMath_Vector3(1.0f, 0.0f, 0.0f),
                          CMath_Vector3(0.0f, 1.0f, 0.0f), CMath_Vector3(0.0f, 0.0f, 1.0f));
    }
    return Res_Ok;
}

Result CScene_MainMenu::Analyze()
{
    for (unsigned long i = 0; i < NumPages; ++i)
        GetPage(i)->Analyze();
    return Res_Ok;
}

Result CScene_MainMenu::RenderAudio(DWORD dwPass, DWORD dwFlags, void* lpData)
{
    for (unsigned long i = 0; i < NumPages; ++i)
        GetPage(i)->RenderAudio(dwPass, dwFlags, lpData);
    return Res_Ok;
}

Result CScene_MainMenu::Invalidate()
{
    // The client goes first, then the pages, the level and the renderers. Restore visits them in
    // the same order, so an object added to one of the two methods belongs in the other as well.
    if (lpSystemData && lpSystemData->lpClient)
        lpSystemData->lpClient->Invalidate();
    for (unsigned long i = 0; i < NumPages; ++i)
        GetPage(i)->Invalidate();
    if (lpLevel)
        lpLevel->Invalidate();
    kLightmapper.Invalidate();
    kFlareRenderer.Invalidate();
    return kShadowRenderer.Invalidate();
}

Result CScene_MainMenu::Restore()
{
    if (lpSystemData && lpSystemData->lpClient)
        lpSystemData->lpClient->Restore();
    for (unsigned long i = 0; i < NumPages; ++i)
        GetPage(i)->Restore();
    if (lpLevel)
        lpLevel->Restore();
    kLightmapper.Restore();
    kFlareRenderer.Restore();
    kShadowRenderer.Restore();
    // An empty pass run once after restoring, with nothing drawn between the two calls. End is
    // called only when Begin succeeded.
    if (kShadowRenderer.Begin() == Res_Ok)
        kShadowRenderer.End();
    if (GetGraphics())
    {
        // The cursor is dropped and set up again from its texture handle after the restore.
        GetGraphics()->DestroyCursor();
        GetGraphics()->SetCursor(hCursor, 1);
    }
    return Res_Ok;
}

Result CScene_MainMenu::Activate(DWORD dwParam, void*)
{
    fMenuTime = 0.0f;
    CGraphics_System* lpGraphics = GetGraphics();
    if (lpWindow)
    {
        // The menu's window covers the view, which places the pages.
        if (lpGraphics && lpGraphics->GetViewWidth() > 0.0f)
            lpWindow->SetPosition(0.0f, 0.0f, lpGraphics->GetViewWidth(), lpGraphics->GetViewHeight());
        lpWindow->Show();
    }
    // The splash texture is requested at each activation and released in Deactivate, so the menu
    // holds it only while it is open.
    if (lpGraphics && lpGraphics->GetTextureManager())
        lpGraphics->GetTextureManager()->CreateResource(hSplash, L">textures\\kyr\\splashscreens\\main_menu_1024.dds",
                                                        0, 3);
    if (lpGraphics)
    {
        lpGraphics->HideCursor();
        lpGraphics->ShowCursor();
        lpGraphics->SetCursor(hCursor, 1);
    }
    // Done for every dwParam, so no accounts from an earlier visit remain listed. The account page
    // fills the list again when it is activated.
    kAccount.ClearAccountList();
    // Only 3 resets the menu to its main page with the preview stopped and the client deleted.
    // With other values the pages stay as they were.
    if (dwParam == 3)
    {
        bPreview = 0;
        if (lpSystemData)
            lpSystemData->DeleteClient();
        kMain.Activate(0, nullptr);
        kNavigate.Deactivate(0, nullptr);
    }
    if (lpGraphics)
    {
        lpGraphics->DestroyCursor();
        lpGraphics->SetCursor(hCursor, 1);
    }
    return Res_Ok;
}

Result CScene_MainMenu::Deactivate(DWORD, void*)
{
    // The pages are not deactivated; hiding the window above them is enough, and they keep their
    // state for the next Activate.
    hSplash.Destroy();
    if (lpWindow)
        lpWindow->Hide();
    return Res_Ok;
}

GuiResult CScene_MainMenu::ProcessKeyboardInput(HWND hWindow, DWORD dwKey, int dDown)
{
    // The first page that processes the key ends the search, in the order of GetPage. Backspace
    // therefore reaches the profile switch below only if no page took it.
    for (unsigned long i = 0; i < NumPages; ++i)
        if (GetPage(i)->ProcessKeyboardInput(hWindow, dwKey, dDown) == Processed)
            return Processed;
    if (dwKey == VK_BACK && dDown && GetSystem())
        GetSystem()->SetProfile(1);
    return Unprocessed;
}

Result CScene_MainMenu::HandleSystemMessage(DWORD dwType, DWORD dwParam, void* lpData)
{
    // Type 0 delivers the system data, type 2 is merely acknowledged, and other types return 0.
    if (dwType != 0)
        return dwType == 2 ? Res_Ok : static_cast<Result>(0);
    // The pointer is kept, not owned, and stays null until this message has come; that is why the
    // other methods test it before use.
    lpSystemData = static_cast<CSystemData*>(lpData);
    for (unsigned long i = 0; i < NumPages; ++i)
        GetPage(i)->HandleSystemMessage(0, dwParam, lpData);
    return Res_Ok;
}

// [SECTION] The preview level

Result CScene_MainMenu::SetPreviewPagesLevel(CLevel* lpNewLevel)
{
    // Every page that keeps the level pointer must be in this list. ReleaseBackgroundLevel uses it
    // to clear the pointers, and a page left out would keep pointing at a deleted level.
    kAccount.SetLevel(lpNewLevel);
    kRaceGender.SetLevel(lpNewLevel);
    kAbilityScores.SetLevel(lpNewLevel);
    kAppearance.SetLevel(lpNewLevel);
    kName.SetLevel(lpNewLevel);
    return kNavigate.SetLevel(lpNewLevel);
}

Result CScene_MainMenu::CreateBackgroundLevel()
{
    // There is at most one preview level. A later new game finds the existing one and goes on with
    // it.
    if (lpLevel)
        return Res_Ok;
    lpLevel = new (std::nothrow) CLevel;
    if (!lpLevel)
        return static_cast<Result>(0);
    // The memory manager is told of the allocation by hand; the matching RemoveAllocation stands
    // before the delete in ReleaseBackgroundLevel.
    if (MM)
        MM->AddAllocation(lpLevel, L"game_scene_mainmenu", static_cast<unsigned long>(sizeof(CLevel)), __LINE__, 1,
                          L"");
    lpLevel->Create(GetGraphics(), GetAudio(), nullptr, GetAnimationSystem());
    SetPreviewPagesLevel(lpLevel);
    return Res_Ok;
}

Result CScene_MainMenu::ReleaseBackgroundLevel()
{
    if (!lpLevel)
        return Res_Ok;
    // The pages lose their pointer before the level is taken down, so none of them can reach a
    // half-destroyed level.
    SetPreviewPagesLevel(nullptr);
    lpLevel->Destroy();
    if (MM)
        MM->RemoveAllocation(lpLevel);
    delete lpLevel;
    // Setting null makes a second call do nothing, which the destructor relies on after Destroy.
    lpLevel = nullptr;
    return Res_Ok;
}

// [SECTION] The page graph

Result CScene_MainMenu::ShowPages(CScene_Window* const* lpShow, unsigned long dwShow, CScene_Window* const* lpHide,
                                  unsigned long dwHide)
{
    // Pages are shown before others are hidden, so a page named in both lists ends up hidden. An
    // array may be null when its count is 0.
    for (unsigned long i = 0; i < dwShow; ++i)
        lpShow[i]->Activate(0, nullptr);
    for (unsigned long i = 0; i < dwHide; ++i)
        lpHide[i]->Deactivate(0, nullptr);
    return Res_Ok;
}

Result CScene_MainMenu::SwitchShadowsOn()
{
    CGraphics_System* lpGraphics = GetGraphics();
    if (!lpGraphics)
        return Res_Ok;
    // Works on a copy of the settings, which takes effect only through SetMaterialCreationData. If
    // the shadow type is already 1, nothing is submitted again.
    SMaterialCreationData kData = lpGraphics->GetMaterialCreationData();
    if (kData.dShadowType == 1)
        return Res_Ok;
    kData.dShadowType = 1;
    return lpGraphics->SetMaterialCreationData(kData, 1);
}

Result CScene_MainMenu::NewGame()
{
    // The level must exist before the account page is activated, because that page selects its
    // first account at once and shows the character only if it has a level. The client is created
    // early too, since UpdateKeyboardDisplay returns without effect when there is none.
    CreateBackgroundLevel();
    if (lpSystemData)
        lpSystemData->CreateClient();
    kMain.Deactivate(0, nullptr);
    kAccount.Activate(0, nullptr);
    kServerList.Activate(0, nullptr);
    UpdateKeyboardDisplay(0.0f, 0.0f, 0.0f);
    SwitchShadowsOn();
    kLogo.Activate(0, nullptr);
    kNavigate.Activate(0, nullptr);
    bPreview = 1;
    if (lpLevel)
        lpLevel->RebuildCharacter();
    // Arms the account page's delay; the music starts from that page's MoveTime about 2 seconds
    // later.
    kAccount.StartMusic(2.0f);
    if (GetGameTimer())
        GetGameTimer()->SetToCurrent();
    return Res_Ok;
}

Result CScene_MainMenu::LoadGame(void* lpData)
{
    if (!lpSystemData)
        return Res_Ok;
    lpSystemData->CreateClient();
    CKyrClient_Client* lpClient = lpSystemData->lpClient;
    // Without a client the load is given up before any page changes, so the load page stays open.
    if (!lpClient)
        return Res_Ok;
    lpClient->SetWorldLoading(1);
    // A loaded game does not use the preview, so its level is freed before the game scene is
    // activated.
    ReleaseBackgroundLevel();
    kMain.Deactivate(0, nullptr);
    SwitchShadowsOn();
    lpClient->SetMapIndex(0xFFFFFFFF);
    if (GetGameTimer())
        GetGameTimer()->SetToCurrent();
    // lpData is what the load page sent with its message. It is handed on before that page is
    // deactivated in the next line.
    ActivateScene(2, 1, lpData);
    return kLoadGame.Deactivate(0, nullptr);
}

Result CScene_MainMenu::HandleMainCode(unsigned long dwType)
{
    switch (dwType)
    {
        case CScene_Main::Code_NewGame: return NewGame();
        case CScene_Main::Code_LoadGame: kLoadGame.Activate(0, nullptr); return kMain.Deactivate(0, nullptr);
        case CScene_Main::Code_Multiplayer: kMain.Deactivate(0, nullptr); return kMultiplayer.Activate(0, nullptr);
        case CScene_Main::Code_Options:
            kMain.Deactivate(0, nullptr);
            // The options page needs a client while it is open. It is created here and deleted
            // again when the page sends code 3, see HandleOtherCode.
            kOptions.HideInGameButtons();
            if (lpSystemData)
                lpSystemData->CreateClient();
            return kOptions.Activate(0, nullptr);
        case CScene_Main::Code_News: kMain.Deactivate(0, nullptr); return kNews.Activate(0, nullptr);
        // The main page is not deactivated here, as the whole scene is switched instead of a page.
        case CScene_Main::Code_Credits: return ActivateScene(3, 0, nullptr);
        case CScene_Main::Code_Exit: kMain.Deactivate(0, nullptr); return kExitBox.Activate(0, nullptr);
        default: return Res_Ok;
    }
}

Result CScene_MainMenu::HandleCreationCode(CSys_NodeObject* lpSender, unsigned long dwType)
{
    typedef CScene_Window* P;
    // Going back from the first creation page brings up two pages, so it does not fit the table
    // below. The account is selected again because creation has changed the character on the
    // preview.
    if (lpSender == &kRaceGender && dwType == 1)
    {
        const P kShow[] = {&kAccount, &kServerList}, kHide[] = {&kRaceGender};
        ShowPages(kShow, 2, kHide, 1);
        return kAccount.ReselectAccount();
    }
    struct SStep
    {
        CScene_Window* lpFrom;
        unsigned long dwType;
        CScene_Window* lpTo;
    };
    // Code 1 is a step back and code 2 a step forward. Code 2 from the appearance page, for
    // example, matches the last row: the name page is activated, then the appearance page is
    // deactivated. The name page's own codes are handled after the loop because they also involve
    // the custom difficulty box.
    const SStep kSteps[] = {
        {&kRaceGender, 2, &kAbilityScores}, {&kAbilityScores, 1, &kRaceGender}, {&kAbilityScores, 2, &kAppearance},
        {&kAppearance, 1, &kAbilityScores}, {&kAppearance, 2, &kName},
    };
    for (const SStep& k : kSteps)
        if (lpSender == k.lpFrom && dwType == k.dwType)
        {
            k.lpTo->Activate(0, nullptr);
            return k.lpFrom->Deactivate(0, nullptr);
        }
    if (lpSender != &kName)
        return Res_Ok;
    if (dwType == 1)
    {
        // The custom difficulty box is hidden as well, whether or not it was open, so that it does
        // not remain beside a page it does not belong to.
        const P kShow[] = {&kAppearance}, kHide[] = {&kName, &kDiffCustom};
        return ShowPages(kShow, 1, kHide, 2);
    }
    if (dwType == 2)
    {
        // Here the old page is closed before the new ones open, the reverse of ShowPages. The
        // account page scans its folder when activated, so anything the name page does on closing
        // is finished by then.
        kName.Deactivate(0, nullptr);
        const P kShow[] = {&kAccount, &kServerList}, kHide[] = {&kDiffCustom};
        return ShowPages(kShow, 2, kHide, 1);
    }
    if (dwType == 3)
        return kDiffCustom.Activate(0, nullptr);
    if (dwType == 4)
        return kDiffCustom.Deactivate(0, nullptr);
    return Res_Ok;
}

Result CScene_MainMenu::HandleOtherCode(CSys_NodeObject* lpSender, unsigned long dwType, void* lpData)
{
    typedef CScene_Window* P;
    if (lpSender == &kMultiplayer && dwType == 2)
    {
        // Shows the same pages as NewGame but creates neither level nor client; the account page
        // then works without a preview if no new game was started before.
        kMultiplayer.Deactivate(0, nullptr);
        const P kShow[] = {&kAccount, &kLogo, &kNavigate, &kServerList};
        ShowPages(kShow, 4, nullptr, 0);
        bPreview = 1;
        return Res_Ok;
    }
    if (lpSender == &kMultiplayer && dwType == 3)
    {
        const P kShow[] = {&kMain}, kHide[] = {&kMultiplayer, &kServerList};
        return ShowPages(kShow, 1, kHide, 2);
    }
    // Both codes lead back to the main page; leaving the program is not handled here.
    if (lpSender == &kExitBox && (dwType == 2 || dwType == 3))
    {
        const P kShow[] = {&kMain}, kHide[] = {&kExitBox};
        return ShowPages(kShow, 1, kHide, 1);
    }
    if (lpSender == &kAccount && dwType == 1)
    {
        const P kShow[] = {&kMain}, kHide[] = {&kAccount, &kServerList, &kLogo, &kNavigate};
        ShowPages(kShow, 1, kHide, 4);
        // Stops moving the preview but keeps the level and the client, so the next new game finds
        // the level ready.
        bPreview = 0;
        return Res_Ok;
    }
    if (lpSender == &kAccount && dwType == 3)
    {
        kRaceGender.Activate(0, nullptr);
        const P kHide[] = {&kAccount, &kServerList};
        ShowPages(nullptr, 0, kHide, 2);
        if (!lpLevel)
            return Res_Ok;
        // Head and hair go back to white so that the new character does not start with the colours
        // of the account shown last. The colours are applied before the character is rebuilt.
        lpLevel->GetCreatureData()->kHeadColor = CMath_Color(1.0f, 1.0f, 1.0f, 1.0f);
        lpLevel->GetCreatureData()->kHairColor = CMath_Color(1.0f, 1.0f, 1.0f, 1.0f);
        lpLevel->ApplyColors();
        return lpLevel->RebuildCharacter();
    }
    // Pages whose closing code simply returns to the main page. A further page of this kind needs
    // only a row here.
    const struct
    {
        CScene_Window* lpFrom;
        unsigned long dwType;
    } kBackToMain[] = {{&kNews, 1}, {&kLoadGame, 1}, {&kOptions, 3}};
    for (const auto& k : kBackToMain)
        if (lpSender == k.lpFrom && dwType == k.dwType)
        {
            kMain.Activate(0, nullptr);
            k.lpFrom->Deactivate(0, nullptr);
            // Ends the client that HandleMainCode created for the options page.
            if (lpSender == &kOptions && lpSystemData)
                lpSystemData->DeleteClient();
            return Res_Ok;
        }
    if (lpSender == &kLoadGame && dwType == 2)
        return LoadGame(lpData);
    return Res_Ok;
}

Result CScene_MainMenu::HandleMessage(CSys_NodeObject* lpSender, unsigned long dwType, unsigned long, void* lpData)
{
    if (lpSender == &kMain)
        return HandleMainCode(dwType);
    if (lpSender == &kRaceGender || lpSender == &kAbilityScores || lpSender == &kAppearance || lpSender == &kName)
        return HandleCreationCode(lpSender, dwType);
    // The result is dropped: the sender gets Res_Ok even if, for example, LoadGame returned
    // something else. For the main and creation pages the handler's result is passed on.
    HandleOtherCode(lpSender, dwType, lpData);
    return Res_Ok;
}
