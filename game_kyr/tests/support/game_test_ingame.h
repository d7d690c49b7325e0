// The in-game scene's test host: the game's own system object on an engine
// booted on an Xvfb window (presenting by copy), so the real in-game scene
// is scene 2 with its trees, its system data and its physics; then a client
// made by the system data on a copy of the small sample level named
// "maps\kyr\level_d" (map index 3, so that a save of this map loads without
// a reload), the player placed on open ground, fake clocks, and readers of
// the run's log and of the message console's lines.
//
// The scene is ticked directly (the engine's active scene stays the main
// menu unless a test switches). Later in-game tests extend the host.
//
// A boot of the engine and the game's system costs about a second under
// Wine, most of a case: the cases of one suite share one boot of each
// window size (booted by the first such case, shut down at the suite's
// end, when a case needs another window size, and after a case that
// failed, so that no fault reaches the next case;
// KYR_TEST_BOOT_PER_PROGRAM=1 keeps it for the whole program, a seventh
// less processor time with more ways for one suite to reach the next).
// Each case still gets its own copy of the level, its own client, fake
// clocks and log text, the in-game scene with every window closed, nothing
// held (keys, buttons, an item, the GUI's mouse), no popup or tip window
// open, no hit flash, the toolbar on its first set, the fonts' spacing,
// glow and offset as booted and the main menu active. A case that changes what a later case would see and cannot
// put it back runs on a boot of its own (RunInGameAlone) or ends the boot
// after it (RunInGameThenEndBoot); a case that listens to the sound capture
// boots alone (a sound an earlier case started may still be playing);
// KYR_TEST_OWN_BOOT=1 gives every case its own boot.
#pragma once

#include "game_scene_game.h"
#include "game_scene_console.h"
#include "game_scene_gods.h"
#include "game_scene_inventory.h"
#include "game_scene_pickup.h"
#include "game_scene_spellbook.h"
#include "game_scene_store.h"
#include "game_scene_toolbar.h"
#include "game_scene_unlock.h"
#include "game_scene_tooltipwindow.h"
#include "game_system.h"
#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"
#include "game_kyr_client_test_files.h"
#include "game_kyr_client_test_level.h"

#include "ulmex_frame_test_system.h"
#include "ulmex_test_system.h"

#include "ulmex_kyr_database_config.h"
#include "ulmex_kyr_level_entity_dynamic.h"

#include "core_ggui_list.h"
#include "core_ggui_popup.h"
#include "core_ggui_system.h"
#include "core_graphics_font.h"
#include "core_graphics_system.h"
#include "core_scriptsystem_system.h"
#include "core_test_sounddevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ingametest
{
inline const wchar_t* TestLevel() { return L"maps\\kyr\\level_d"; }
const unsigned long kTestLevelIndex = 3;

using clienttest::CLevelCopy;

class CInGameSystem;

struct CInGame
{
    CInGameSystem* lpSystem = nullptr;
    engine_test::CEngineHost* lpHost = nullptr;
    CScene_Game* g = nullptr;
    CSystemData* d = nullptr;
    CKyrClient_Client* c = nullptr;
    CKyr_DynamicEntity* lpPlayer = nullptr;
    frame_test::CFakeClocks* lpClocks = nullptr;

    CKyr_World* World() { return c->GetWorld(); }
    CKyr_Level* Level() { return c->GetWorld()->GetLevel(); }
    // One in-game tick of 16 ms.
    void Tick() { g->MoveTime(0.016f, 0); }
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            Tick();
    }
    // One tick as the engine's frame runs it: the script system's contexts
    // first (the events raised so far run here), then the scene.
    void FrameTick();
    // The run's log so far: what the scratch log holds is taken (its reader
    // closes it) and the log is opened afresh for what follows.
    std::wstring LogText()
    {
        kLogSoFar += lpHost->kLog.Text();
        lpHost->kLog.kSaver.Save(lpHost->kLog.kPath.c_str(), 0);
        return kLogSoFar;
    }
    std::wstring kLogSoFar;
    size_t LogCount(const std::wstring& kWhat) { return engine_test::CEngineHost::Count(LogText(), kWhat); }
    const std::deque<std::wstring>& ConsoleLines() { return g->GetConsole()->GetLines(); }
    // The player's creature data.
    CDataBase_CreatureData* Data() { return lpPlayer->GetCreatureData(); }
    // The player again after a load (the level's entities were rebuilt).
    CKyr_DynamicEntity* Player()
    {
        lpPlayer = Level()->GetDynamicEntityByID(c->GetControlledEntityID());
        return lpPlayer;
    }
};
typedef std::function<void(CInGame&)> InGameBody;

class CInGameSystem : public CSystem
{
public:
    InGameBody kBody;
    engine_test::CEngineHost* lpHost = nullptr;
    int bWithLevel = 1;
    int bShared = 0; // 1: the create hook runs no case, the host runs them

    Result OnCreate() override
    {
        const Result r = CSystem::OnCreate();
        if (GetGraphics() && GetGraphics()->GetDevice())
        {
            GetGraphics()->GetPP().SwapEffect = D3DSWAPEFFECT_COPY;
            GetGraphics()->UpdateDevice();
        }
        if (bShared)
            return r;
        if (r == Res_Ok)
            RunBody();
        PostQuitMessage(0);
        return r;
    }
    // One case on a boot that ran cases before: the scene and the engine as
    // a fresh boot leaves them, what the log holds so far dropped.
    void RunSharedCase(const InGameBody& kCase, int bLevel)
    {
        kBody = kCase;
        bWithLevel = bLevel;
        if (bRanCase)
            ResetForCase();
        else
            KeepBootState();
        bRanCase = 1;
        BeforeListeningToCapture() = [] {
            BeforeListeningToCapture() = nullptr; // once a case
            ADD_FAILURE() << "the case listens to the sound capture on the suite's shared boot, where a sound an "
                             "earlier case started may still be playing: it boots alone (RunInGameAlone)";
        };
        RunBody();
        BeforeListeningToCapture() = nullptr;
        if (CScene_Game* g = static_cast<CScene_Game*>(GetScene(Scene_Game)))
            g->ReleaseWorldResources();
        engine_test::DrainMessages();
        kBody = nullptr;
    }

private:
    // What a font keeps between draws (the font objects are shared by every
    // handle on their file, and drawing code sets them and leaves them so).
    struct SFontState
    {
        CGraphics_Font* lpFont;
        int iKerning;
        float fGlowRadius;
        int iVerticalOffset;
    };
    int bRanCase = 0;
    std::deque<std::wstring> kBootConsole; // the console's lines after the boot
    std::vector<SFontState> kBootFonts;    // every font loaded by the boot

    typedef TResourceManager<CGraphics_Font>::THandleR CFontHandle;
    template <class F> void ForEachFont(F&& kDo)
    {
        auto* lpFonts = GetGraphics() ? GetGraphics()->GetFontManager() : nullptr;
        if (!lpFonts)
            return;
        lpFonts->Enumerate(
            [](CFontHandle& h, void* lp) -> Result {
                if (CGraphics_Font* f = h)
                    (*static_cast<F*>(lp))(*f);
                return Res_Ok;
            },
            &kDo);
    }
    void KeepBootState()
    {
        CScene_Game* g = static_cast<CScene_Game*>(GetScene(Scene_Game));
        if (g && g->GetConsole())
            kBootConsole = g->GetConsole()->GetLines();
        kBootFonts.clear();
        ForEachFont([this](CGraphics_Font& f) {
            kBootFonts.push_back({&f, f.GetKerning(), f.GetGlowRadius(), f.GetVerticalOffset()});
        });
    }
    // The fonts as the boot left them; one that a case loaded gets the
    // kerning of a fresh load (its glow and offset are its file's).
    void ResetFonts()
    {
        ForEachFont([this](CGraphics_Font& f) {
            const auto i = std::find_if(kBootFonts.begin(), kBootFonts.end(),
                                        [&](const SFontState& s) { return s.lpFont == &f; });
            if (i == kBootFonts.end())
            {
                f.SetKerning(0);
                return;
            }
            f.SetKerning(i->iKerning);
            f.SetGlowRadius(i->fGlowRadius);
            f.SetVerticalOffset(i->iVerticalOffset);
        });
    }
    void ResetConsole(CScene_Console& c)
    {
        if (c.GetLines() == kBootConsole)
            return;
        c.ClearLines();
        for (const std::wstring& kLine : kBootConsole)
            c.Write(L"%s", kLine.c_str());
        if (c.GetTextList())
            c.GetTextList()->ScrollToBottom();
    }
    void ResetForCase()
    {
        lpHost->kLog.Text();
        lpHost->kLog.kSaver.Save(lpHost->kLog.kPath.c_str(), 0);
        if (CScene_Game* g = static_cast<CScene_Game*>(GetScene(Scene_Game)))
        {
            if (AnyWindowShown(*g))
            {
                // Closed as a fresh boot has them: the fades run out.
                g->_DeactivateAllWindows();
                for (int i = 0; i < 3; ++i)
                    GetGui()->MoveTime(1.0f);
                HideAllWindows(*g); // the toolbar and the portrait bar stay open above
            }
            if (g->GetConsole())
                ResetConsole(*g->GetConsole());
            ResetSceneState(*g);
        }
        ResetFonts();
        ResetGuiInput();
        if (GetActiveScene() != GetScene(Scene_MainMenu))
            ActivateScene(Scene_MainMenu, 0, nullptr);
        engine_test::DrainMessages();
    }
    // The GUI's pointer as a fresh boot has it: no button held, no window
    // holding the mouse (the focus statics are process-wide and a hidden
    // window keeps them until the next press), no popup open, the pointer
    // at the desktop's origin.
    // Released before the focus goes, so that the window that held it gets
    // its button-up as from a real release.
    void ResetGuiInput()
    {
        CG_System* lpGui = GetGui();
        if (!lpGui)
            return;
        const SMouseInput& m = *lpGui->GetMouseInput();
        if (m.bLButton)
            lpGui->ReleaseLMB();
        if (m.bRButton)
            lpGui->ReleaseRMB();
        if (m.bOtherButton)
            lpGui->ReleaseMMB();
        // A popup left open (the engine's shared one, or one of a scene's
        // desktop) closes without a choice and is hidden as booted.
        CG_Window* lpScene = GetScene(Scene_Game) ? GetScene(Scene_Game)->GetGuiDesktop() : nullptr;
        for (CG_Window* d : {lpGui->GetDesktopWindow(), lpScene})
            for (unsigned long i = 0; d && i < d->GetNumChildren(); ++i)
            {
                CG_Window* w = d->GetControlFromIndex(i);
                if (!w || w->GetType() != GuiType_Popup)
                    continue;
                CG_Popup* lpPopup = static_cast<CG_Popup*>(w);
                if (!lpPopup->IsVisible() && lpPopup->GetWindowState() == CG_Window::State_Hidden)
                    continue;
                lpPopup->Close();
                lpPopup->SetWindowState(CG_Window::State_Hidden);
                lpPopup->Hide();
            }
        if (CG_Window* w = CG_Window::GetFocusMouseWindow())
            w->RemoveFocusMouseWindow();
        lpGui->SetMousePos(0.0f, 0.0f);
    }
    // What the scene keeps between games as a fresh boot has it: nothing
    // held (keys, buttons, an item), none hovered, no hit flash, the tip
    // window closed, the HUD not hidden for a cutscene, the toolbar on its
    // first set and the item windows on the scene's item records.
    static void ResetSceneState(CScene_Game& g)
    {
        g.ReleaseHeldInput();
        g.dwHeldItemIndex = g.dwHeldItemKind = CScene_Game::NoSlot;
        g.bHudHiddenForCutscene = 0;
        g.fBloodOverlayTime = 0.0f;
        // The tip window is no window of the scene's table: one a case left
        // open would lie over the HUD's buttons.
        if (CScene_TooltipWindow* t = g.GetTooltipWindow())
            if (CG_Window* w = t->GetWindow())
                if (w->IsVisible())
                {
                    w->SetWindowState(CG_Window::State_Hidden);
                    w->Hide();
                }
        if (CScene_Toolbar* t = g.GetToolbar())
            if (t->GetCurrentSet() != 0)
                t->SelectSet(0);
        // The item windows read the held and hovered item through the
        // scene's records, as its Create links them (a case that pointed a
        // window at records of its own left it reading them, or its stack).
        CItemRecordUser* const kUsers[] = {g.GetInventory(), g.GetPickUp(), g.GetSpellbook(),
                                           g.GetGods(),      g.GetUnlock(), g.GetToolbar()};
        for (CItemRecordUser* u : kUsers)
            if (u)
            {
                u->SetHeldItemRecord(&g.dwHeldItemIndex, &g.dwHeldItemKind);
                u->SetMouseOverItemRecord(&g.dwMouseOverItemIndex, &g.dwMouseOverItemKind);
            }
        if (g.GetStore())
            g.GetStore()->SetMouseOverItemRecord(&g.dwMouseOverItemIndex, &g.dwMouseOverItemKind);
        g.dwMouseOverItemIndex = g.dwMouseOverItemKind = CScene_Game::NoSlot;
    }
    static bool AnyWindowShown(CScene_Game& g)
    {
        for (unsigned long i = 0; i < CScene_Game::NumWindows; ++i)
            if (CScene_Window* s = g.GetWindowScene(i))
                if (CG_Window* w = s->GetWindow())
                    if (w->IsVisible())
                        return true;
        return false;
    }
    static void HideAllWindows(CScene_Game& g)
    {
        for (unsigned long i = 0; i < CScene_Game::NumWindows; ++i)
            if (CScene_Window* s = g.GetWindowScene(i))
                if (CG_Window* w = s->GetWindow())
                    if (w->IsVisible())
                        w->Hide();
    }
    void RunBody()
    {
        frame_test::CFakeClocks kClocks;
        CInGame k;
        k.lpSystem = this;
        k.lpHost = lpHost;
        k.lpClocks = &kClocks;
        k.d = GetSystemData();
        k.g = static_cast<CScene_Game*>(GetScene(Scene_Game));
        ASSERT_NE(k.g, nullptr);
        CScene_Game::DefeatedShown() = 0;
        if (bWithLevel)
        {
            ASSERT_EQ(k.d->CreateClient(), Res_Ok);
            k.c = k.d->lpClient;
            ASSERT_EQ(k.c->LoadMap(TestLevel(), 0), Res_Ok);
            k.c->SetMapIndex(kTestLevelIndex);
            k.World()->SetBlockUntilStreamerIsFinished(0);
            const CMath_Vector3 p = clienttest::OnGround(*k.c, clienttest::HomeSpot().x, clienttest::HomeSpot().z);
            k.lpPlayer = clienttest::PlacePlayer(*k.c, p.x, p.z);
            ASSERT_NE(k.lpPlayer, nullptr);
            k.Level()->RemoveDynamicEntityAIData(k.lpPlayer);
            k.lpPlayer->Activate();
            k.c->SetCursorBlocked(1);
            k.c->SetParent(k.g);
        }
        kBody(k);
        if (k.d)
            k.d->DeleteClient();
    }
};

// The boot the cases of one suite share, or of one program with
// KYR_TEST_BOOT_PER_PROGRAM=1 (see the head of this file).
class CSharedBoot
{
public:
    static CSharedBoot& Get()
    {
        static CSharedBoot k;
        return k;
    }
    // The system booted at w x h, booted now when there is none of that size.
    CInGameSystem* At(unsigned long w, unsigned long h)
    {
        if (lpSystem && (w != dwWidth || h != dwHeight))
            End();
        if (!lpSystem)
            Boot(w, h);
        return lpSystem.get();
    }
    void End()
    {
        if (lpSystem)
        {
            EXPECT_EQ(lpSystem->ShutDown(), Res_Ok);
        }
        lpSystem.reset();
        lpHost.reset();
    }

private:
    void Boot(unsigned long w, unsigned long h)
    {
        lpHost = std::make_unique<engine_test::CEngineHost>(clienttest::ScratchLogName().c_str());
        lpSystem = std::make_unique<CInGameSystem>();
        lpSystem->lpHost = lpHost.get();
        lpSystem->bShared = 1;
        SEngineBootInfo kBoot = engine_test::MakeBootInfo(w, h, 1, 1);
        dwWidth = w;
        dwHeight = h;
        if (lpSystem->Boot(&kBoot) != Res_Ok)
        {
            ADD_FAILURE() << "the in-game host did not boot";
            lpSystem.reset();
            lpHost.reset();
        }
    }

    std::unique_ptr<engine_test::CEngineHost> lpHost;
    std::unique_ptr<CInGameSystem> lpSystem;
    unsigned long dwWidth = 0, dwHeight = 0;
};

inline bool BootPerSuite()
{
    const char* lp = std::getenv("KYR_TEST_BOOT_PER_PROGRAM");
    return !lp || *lp != '1';
}

// Shuts the shared boot down after a failed case, at each suite's end and
// at the program's end (not at a suite's end with
// KYR_TEST_BOOT_PER_PROGRAM=1).
class CSharedBootEnd : public ::testing::EmptyTestEventListener
{
    void OnTestEnd(const ::testing::TestInfo& kInfo) override
    {
        if (kInfo.result() && kInfo.result()->Failed())
            CSharedBoot::Get().End();
    }
    void OnTestSuiteEnd(const ::testing::TestSuite&) override
    {
        if (BootPerSuite())
            CSharedBoot::Get().End();
    }
    void OnTestIterationEnd(const ::testing::UnitTest&, int) override { CSharedBoot::Get().End(); }
};
inline bool InstallSharedBootEnd()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new CSharedBootEnd);
    return true;
}
inline const bool kSharedBootEndInstalled = InstallSharedBootEnd();

inline bool EveryCaseBootsAlone()
{
    const char* lp = std::getenv("KYR_TEST_OWN_BOOT");
    return lp && *lp == '1';
}

inline void CInGame::FrameTick()
{
    if (CEngine_ScriptSystem* lpScripts = lpSystem->GetScriptSystem())
        lpScripts->MoveTime(0.016f);
    Tick();
}

// A crumbling zombie (or the creature of that file) of the given AI group
// three metres beside the player, or null.
inline CKyr_DynamicEntity* AddCreature(CInGame& k, unsigned long dwAIGroup, const wchar_t* lpCreature = nullptr)
{
    CMath_VectorSpace vs = *k.Player()->GetVS();
    vs.kPosition.x += 3.0f;
    const unsigned long long qwID = k.Level()->GetUniqueDynamicEntityID();
    if (k.Level()->AddDynamicEntityFromDataBase(
            lpCreature ? lpCreature : L"gamedata\\kyr\\creatures\\level_a\\monsters\\zombie\\crumbling_zombie.creature",
            qwID, vs) != Res_Ok)
        return nullptr;
    CKyr_DynamicEntity* e = k.Level()->GetDynamicEntityByID(qwID);
    if (e && !e->GetAI())
        k.Level()->CreateDynamicEntityAIData(e);
    if (e)
        e->SetAIGroup(dwAIGroup);
    k.Player();
    return e;
}

// Boots the game's system on a w x h window and runs the body in its create
// hook, with the level and the player unless bWithLevel is 0. For a case
// that leaves the engine, the game's system or process-wide settings other
// than a fresh boot would (or that reads what the boot itself does).
inline void RunInGameAlone(const InGameBody& kBody, int bWithLevel = 1, unsigned long w = 800, unsigned long h = 600)
{
    CSharedBoot::Get().End();
    CKyr_World::ResetProcessWideTickState();
    CLevelCopy kLevel(TestLevel());
    engine_test::CEngineHost kHost(clienttest::ScratchLogName().c_str());
    CInGameSystem kSystem;
    kSystem.kBody = kBody;
    kSystem.lpHost = &kHost;
    kSystem.bWithLevel = bWithLevel;
    SEngineBootInfo kBoot = engine_test::MakeBootInfo(w, h, 1, 1);
    EXPECT_EQ(kSystem.Run(&kBoot), Res_Ok);
}

// The body on the program's shared boot of that window size, with the level
// and the player unless bWithLevel is 0.
inline void RunInGame(const InGameBody& kBody, int bWithLevel = 1, unsigned long w = 800, unsigned long h = 600)
{
    if (EveryCaseBootsAlone())
    {
        RunInGameAlone(kBody, bWithLevel, w, h);
        return;
    }
    CKyr_World::ResetProcessWideTickState();
    CLevelCopy kLevel(TestLevel());
    if (CInGameSystem* lpSystem = CSharedBoot::Get().At(w, h))
        lpSystem->RunSharedCase(kBody, bWithLevel);
}

// As RunInGame, and the shared boot ends after the case: for a case that
// leaves the boot changed in a way the host does not put back (the fuzz
// cases that bind second scene objects to mutated trees: a later toolbar,
// inventory or tip case on that boot drew nothing or found no popup),
// where a boot of its own would cost one boot more.
inline void RunInGameThenEndBoot(const InGameBody& kBody, int bWithLevel = 1, unsigned long w = 800,
                                 unsigned long h = 600)
{
    RunInGame(kBody, bWithLevel, w, h);
    CSharedBoot::Get().End();
}
} // namespace ingametest
