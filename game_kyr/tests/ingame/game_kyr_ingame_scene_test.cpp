// The in-game scene as the game's system builds it: the 38 windows in table
// order with their trees, links and records; the resources Create asks for;
// the trees bound by their roots' identifiers (a missing tree unbinds only
// its own window); the tracker after deletion; Activate, the system
// message, the keys and the panels' closing.
#include "game_test_ingame.h"

#include "game_scene_bugreport.h"
#include "game_scene_confirm.h"
#include "game_scene_defeated.h"
#include "game_scene_laterpages.h"
#include "game_scene_savegame.h"

#include "game_scene_chat.h"
#include "game_scene_minimap.h"
#include "game_scene_portraitbar.h"
#include "game_scene_skillbar.h"
#include "game_scene_textdisplay.h"
#include "game_scene_time.h"
#include "game_scene_tooltip.h"
#include "game_scene_tooltipwindow.h"

#include "game_scene_bestiary.h"
#include "game_scene_character.h"
#include "game_scene_creaturedisplay.h"
#include "game_scene_gods.h"
#include "game_scene_journal.h"
#include "game_scene_map.h"
#include "game_scene_puzzle_b.h"
#include "game_scene_questlog.h"
#include "game_scene_reputation.h"
#include "game_scene_skills.h"
#include "game_scene_spellbook.h"
#include "game_scene_teleport.h"
#include "game_scene_toolbar.h"

#include "game_scene_conversation.h"
#include "game_scene_inventory.h"
#include "game_scene_itemtooltip.h"
#include "game_scene_legendaryitems.h"
#include "game_scene_pickup.h"
#include "game_scene_playerhouse.h"
#include "game_scene_puzzle_a.h"
#include "game_scene_store.h"
#include "game_scene_unlock.h"

#include "ulmex_system.h"

#include "core_ggui_edit.h"
#include "core_ggui_renderer.h"
#include "core_ggui_system.h"
#include "core_ggui_window.h"
#include "core_graphics_font.h"
#include "core_graphics_system.h"
#include "core_system_memory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

using ingametest::CInGame;
using ingametest::RunInGame;
using ingametest::RunInGameAlone;
using ingametest::RunInGameThenEndBoot;

namespace
{
// The length is tested first because the subtraction is unsigned: with a shorter s it would wrap
// to a huge position, and compare would throw.
bool EndsWith(const std::wstring& s, const std::wstring& kEnd)
{
    return s.size() >= kEnd.size() && s.compare(s.size() - kEnd.size(), kEnd.size(), kEnd) == 0;
}

// The windows shown, a window in its hide transition (a deactivated
// window fades out) counting as hidden.
std::vector<unsigned long> ShownWindows(CScene_Game& g)
{
    // The indices are collected in ascending table order, so a caller can compare the result
    // directly with a list written in that order. Unbound windows are passed over.
    std::vector<unsigned long> k;
    for (unsigned long i = 0; i < CScene_Game::NumWindows; ++i)
        if (CG_Window* w = g.GetWindowScene(i)->GetWindow())
            if (w->IsVisible() && w->GetWindowState() != CG_Window::State_Hiding)
                k.push_back(i);
    return k;
}

void HideAll(CScene_Game& g) { g._DeactivateAllWindows(); }

// A copy of the game's trees in a folder of its own, which the scenes made
// while it lives load from.
class CTreeCopy
{
public:
    // Leftovers of an earlier run are removed before copying. The game's folder is asked for
    // before the redirection, since afterwards the answer would be the copy itself. Its trailing
    // separator is dropped for the copying and put back for the scenes.
    CTreeCopy() : kTo(L"gamedata\\kyr\\guiscripts\\game_scene_test")
    {
        clienttest::CLevelCopy::Remove(kTo);
        std::wstring kFrom = CScene_Game::GetTreeFolder();
        kFrom.pop_back();
        clienttest::CLevelCopy::Copy(kFrom, kTo);
        CScene_Game::SetTreeFolderForTests((kTo + L"\\").c_str());
    }
    // The redirection ends before the folder goes, so that no scene made later looks for trees in
    // a folder that has been deleted. A scene built from the copy should be dropped while this
    // object still lives.
    ~CTreeCopy()
    {
        CScene_Game::SetTreeFolderForTests(nullptr);
        clienttest::CLevelCopy::Remove(kTo);
    }
    // Not copyable: two objects would share one folder, and the first to die would remove it and
    // end the redirection under the other.
    CTreeCopy(const CTreeCopy&) = delete;
    CTreeCopy& operator=(const CTreeCopy&) = delete;

private:
    // The copy's folder, kept without the trailing separator.
    std::wstring kTo;
};

// A second in-game scene on a desktop window of its own.
CScene_Game* BuildScene(CInGame& k)
{
    CScene_Game* lpScene = new CScene_Game;
    // The parent is set before the scene is initialised. The caller owns the scene and gives it
    // back through DropScene.
    lpScene->SetParent(k.lpSystem);
    k.lpSystem->InitalizeScene(lpScene, 1);
    // A created scene has its own desktop as the default keyboard window. It is handed back to the
    // running scene's desktop here, so that the keys do not stay with a scene that is soon
    // deleted.
    k.lpSystem->GetGui()->SetDefaultKeyboardProcessingWindow(k.g->GetDesktop());
    return lpScene;
}
// Undoes BuildScene: hide, Destroy, then delete. The desktop is tested because a scene may have
// none.
void DropScene(CScene_Game* lpScene)
{
    if (lpScene->GetDesktop())
        lpScene->GetDesktop()->Hide();
    lpScene->Destroy();
    delete lpScene;
}

std::string ReadText(const std::wstring& kPath) { return clienttest::ReadBytes(kPath); }
} // namespace

TEST(InGameScene, CreateBuildsTheTableBindsTheTreesAndLinksTheWindows)
{
    RunInGame(
        [](CInGame& k) {
            CScene_Game& g = *k.g;
            // The classes in table order.
#define CHECK_CLASS(name, cls, layout, id)                                                                             \
    EXPECT_NE(dynamic_cast<cls*>(g.GetWindowScene(CScene_Game::Win_##name)), nullptr) << #cls;
            // The table macro applies CHECK_CLASS to its rows, so a row added to the table is
            // checked without a change here. The name picks the index and cls the expected class;
            // layout and id are not used.
            KYR_GAME_WINDOWS(CHECK_CLASS)
#undef CHECK_CLASS
            EXPECT_EQ(g.GetWindowScene(0), static_cast<CScene_Window*>(g.GetMap()));
            // The casts compare base pointer with base pointer. Some of these classes also serve
            // as CItemRecordUser, and with several bases the address of the object and of one base
            // may differ.
            EXPECT_EQ(g.GetWindowScene(CScene_Game::NumWindows - 1), static_cast<CScene_Window*>(g.GetItemTooltip()));
            // Every window with a tree is bound to the desktop child of its
            // identifier; the two without a tree are unbound.
            CG_Window* lpDesktop = g.GetDesktop();
            ASSERT_NE(lpDesktop, nullptr);
            for (unsigned long i = 0; i < CScene_Game::NumWindows; ++i)
            {
                const CScene_Game::SWindowInfo& w = CScene_Game::GetWindowInfo(i);
                CG_Window* lpWindow = g.GetWindowScene(i)->GetWindow();
                // A window without a tree must stay unbound, and the checks below would fail for
                // it, so the loop moves on.
                if (w.dwTreeID == CScene_Game::NoTree)
                {
                    EXPECT_EQ(lpWindow, nullptr) << i;
                    continue;
                }
                ASSERT_NE(lpWindow, nullptr) << i;
                // Binding goes by the identifier of the tree's root, not by the place in the
                // table.
                EXPECT_EQ(lpWindow, lpDesktop->GetControl(w.dwTreeID)) << i;
                EXPECT_EQ(lpWindow->GetID(), w.dwTreeID) << i;
                EXPECT_FALSE(lpWindow->IsVisible()) << i;
                // The private data leads from a GUI window back to the scene object behind it; the
                // desktop's leads to the in-game scene itself.
                EXPECT_EQ(lpWindow->GetPrivateData(), g.GetWindowScene(i)) << i;
            }
            // One child for each tree: a tree loaded twice or left out would change the count.
            EXPECT_EQ(lpDesktop->GetNumChildren(), CScene_Game::NumTrees);
            EXPECT_EQ(lpDesktop->GetPrivateData(), &g);
            EXPECT_EQ(k.lpSystem->GetGui()->GetDefaultKeyboardProcessingWindow(), lpDesktop);
            // Parents: the scene.
            for (unsigned long i = 0; i < CScene_Game::NumWindows; ++i)
                EXPECT_EQ(g.GetWindowScene(i)->GetParent(), &g) << i;
            // Links and records.
            EXPECT_EQ(g.GetOptions()->GetConfirm(), g.GetConfirm());
            EXPECT_EQ(g.GetMap()->GetConfirmEx(), g.GetConfirmEx());
            EXPECT_EQ(g.GetSaveGame()->GetConfirm(), g.GetConfirm());
            EXPECT_EQ(g.GetInventory()->GetToolbar(), g.GetToolbar());
            // Spellbook and toolbar know each other, so this link is checked in both directions.
            EXPECT_EQ(g.GetSpellbook()->GetToolbar(), g.GetToolbar());
            EXPECT_EQ(g.GetToolbar()->GetSpellbook(), g.GetSpellbook());
            EXPECT_EQ(g.GetGods()->GetConsoleWindow(), g.GetConsole());
            EXPECT_EQ(g.GetStore()->GetItemTooltip(), g.GetItemTooltip());
            const std::vector<CItemRecordUser*> kBoth = {g.GetInventory(), g.GetPickUp(), g.GetSpellbook(),
                                                         g.GetGods(),      g.GetUnlock(), g.GetToolbar()};
            // The records hold pointers into the scene, not values: these six windows look at the
            // same held-item pair and the same mouse-over pair, so a change made through one is
            // seen by the others.
            for (CItemRecordUser* u : kBoth)
            {
                EXPECT_EQ(u->GetHeldItemRecord().lpIndex, &g.dwHeldItemIndex);
                EXPECT_EQ(u->GetHeldItemRecord().lpKind, &g.dwHeldItemKind);
                EXPECT_EQ(u->GetMouseOverItemRecord().lpIndex, &g.dwMouseOverItemIndex);
                EXPECT_EQ(u->GetMouseOverItemRecord().lpKind, &g.dwMouseOverItemKind);
            }
            // The store takes part in the mouse-over record only. Its held-item pointer stays null
            // and must not be followed.
            EXPECT_EQ(g.GetStore()->GetHeldItemRecord().lpIndex, nullptr);
            EXPECT_EQ(g.GetStore()->GetMouseOverItemRecord().lpIndex, &g.dwMouseOverItemIndex);
            // NoSlot is the resting value, with no item under the mouse and none held.
            EXPECT_EQ(g.dwMouseOverItemIndex, CScene_Game::NoSlot);
            EXPECT_EQ(g.dwHeldItemKind, CScene_Game::NoSlot);
            // The skill bar: bound by the scene, hidden.
            CG_Window* lpBar = g.GetSkillbar()->GetWindow();
            ASSERT_NE(lpBar, nullptr);
            EXPECT_EQ(lpBar->GetID(), 17u);
            EXPECT_EQ(lpBar->GetPrivateData(), g.GetSkillbar());
            EXPECT_FALSE(lpBar->IsVisible());
        },
        0);
}

TEST(InGameScene, CreateAsksForItsResourcesOnceWithTheirFlags)
{
    RunInGame(
        [](CInGame& k) {
            CScene_Game& g = *k.g;
            // A handle of the scene and the flag bits it must carry among the two that are
            // compared.
            struct STexture
            {
                const CScene_Game::TextureRef* lpHandle;
                unsigned long dwFlags;
            };
            const STexture kTextures[] = {{&g.hSkyTexture, 0},       {&g.hBloodOverlayTexture, 0},
                                          {&g.hGuiTexture, 0},       {&g.hWhiteTexture, 0},
                                          {&g.hCooldownTexture, 1024}, {&g.hParticleAtlas, 1024},
                                          {&g.hItemsTexture, 0},     {&g.hMoveCursor, 32}};
            for (const STexture& t : kTextures)
            {
                ASSERT_NE(t.lpHandle->GetHandle(), nullptr);
                // Only bits 1024 and 32 are compared, other flags may be set freely. A texture
                // listed with 0 must have neither of them.
                EXPECT_EQ(t.lpHandle->GetHandle()->GetFlags() & (1024 | 32), t.dwFlags);
            }
            EXPECT_TRUE(g.hCooldownTexture.IsValid());
            EXPECT_TRUE(g.hBloodOverlayTexture.IsValid());
            ASSERT_TRUE(g.hTextFont.IsValid());
            // The same kerning that the shared-boot cases below expect to find, so a change of the
            // value concerns both places.
            EXPECT_EQ(g.hTextFont->GetKerning(), -1);
            EXPECT_NE(g.hPostProcessMaterials[0].GetHandle(), nullptr);
            for (const auto& h : g.hExplosionMaterials)
                EXPECT_NE(h.GetHandle(), nullptr);
            for (const auto& h : g.hShockwaveMaterials)
                EXPECT_NE(h.GetHandle(), nullptr);
            EXPECT_NE(g.lpPickUpClick, nullptr);
            EXPECT_NE(g.lpCraftSound, nullptr);
            // Spell sounds: element 5 x school + variant.
            const wchar_t* const kSchools[] = {L"acid", L"cold", L"disease", L"electric", L"fire", L"magic", L"poison"};
            // Seven schools with five variants each make 35. The sizes are asserted before the
            // loop because it indexes the arrays directly.
            ASSERT_EQ(g.kCastingSounds.GetNumItems(), 35u);
            ASSERT_EQ(g.kExplosionSounds.GetNumItems(), 35u);
            ASSERT_EQ(g.kWardEndSounds.GetNumItems(), 6u);
            for (unsigned long s = 0; s < 7; ++s)
                for (unsigned long v = 0; v < 5; ++v)
                {
                    // School 4 is fire and variant 2 is "c", so element 5 * 4 + 2 = 22 must end in
                    // "cast_fire_c.wav" and "exp_fire_c.wav". The order of kSchools is therefore
                    // part of the layout.
                    const std::wstring kSuffix =
                        std::wstring(kSchools[s]) + L"_" + static_cast<wchar_t>(L'a' + v) + L".wav";
                    EXPECT_TRUE(EndsWith(g.kCastingSounds[5 * s + v]->GetName(), L"cast_" + kSuffix))
                        << g.kCastingSounds[5 * s + v]->GetName();
                    EXPECT_TRUE(EndsWith(g.kExplosionSounds[5 * s + v]->GetName(), L"exp_" + kSuffix));
                }
            EXPECT_TRUE(EndsWith(g.kWardEndSounds[5]->GetName(), L"loop_ward_f_end.wav"));
            // 16 female, 19 male moans, no "q".
            for (unsigned long i = 0; i < CScene_Game::NumMoans; ++i)
            {
                ASSERT_NE(g.GetMoan(i), nullptr) << i;
                EXPECT_EQ(std::wstring(g.GetMoan(i)->GetName()).find(L"male_short_moan_q"), std::wstring::npos);
            }
            // The female moans a to p fill 0 to 15, and the males start at 16. Their letters run
            // from a to t without q, so p is at 31, r follows at 32 and t ends the list at 34.
            EXPECT_TRUE(EndsWith(g.GetMoan(15)->GetName(), L"female_short_moan_p.wav"));
            EXPECT_TRUE(EndsWith(g.GetMoan(16)->GetName(), L"male_short_moan_a.wav"));
            EXPECT_TRUE(EndsWith(g.GetMoan(34)->GetName(), L"male_short_moan_t.wav"));
            // Texts, displays, ambient sets.
            for (unsigned long i = 0; i < CScene_Game::NumTexts; ++i)
                ASSERT_NE(g.GetText(i), nullptr) << i;
            EXPECT_STREQ(g.GetText(CScene_Game::Text_SavingSaveGame)->Get(), L"Game saved.");
            EXPECT_STREQ(g.GetResourcesDisplay().GetTitle(), L"Resources");
            // The row count is asserted before the rows are read by index, since a missing row
            // must end the test here. The memory display is handled alike.
            ASSERT_EQ(g.GetResourcesDisplay().GetNumRows(), 4u);
            EXPECT_STREQ(g.GetResourcesDisplay().GetRow(3)->szName, L"active model memory");
            EXPECT_EQ(g.GetResourcesDisplay().GetRow(0)->iMaximum, 100);
            ASSERT_EQ(g.GetMemoryDisplay().GetNumRows(), 10u);
            EXPECT_STREQ(g.GetMemoryDisplay().GetRow(0)->szUnit, L"k");
            EXPECT_EQ(g.GetMemoryDisplay().GetRow(8)->iMaximum, 1024);
            EXPECT_EQ(g.GetMemoryDisplay().GetRow(9)->iMaximum, 2048);
            EXPECT_EQ(g.GetMemoryDisplay().GetGraphicsSystem(), k.lpSystem->GetGraphics());
            EXPECT_EQ(g.GetAmbient(0)->GetNumSounds(), 35u);
            EXPECT_EQ(g.GetAmbient(1)->GetNumSounds(), 20u);
            EXPECT_EQ(g.GetAmbient(2)->GetNumSounds(), 25u);
        },
        0);
}

// The fonts are shared objects that drawing leaves changed (the main menu's
// news sets the 13-point font, the scene's text font, to kerning -2 and
// leaves it so): on a shared boot each case finds them as the boot left
// them. Two cases, each of which changes them after checking, so that the
// second of them catches a leak in either order; the first also draws the
// main menu's frames.
void FontsFoundAsBootedThenChanged(CInGame& k)
{
    ASSERT_TRUE(k.g->hTextFont.IsValid());
    // A reference to the shared font, not a copy, so the setters at the end change what other
    // users of the font see.
    CGraphics_Font& f = *k.g->hTextFont;
    EXPECT_EQ(f.GetKerning(), -1);
    // Glow and offset come from the font's file: not what the other case left.
    EXPECT_NE(f.GetGlowRadius(), 3.0f);
    // The values tested against are those this function leaves behind. Finding 3 or 5 here would
    // mean that the other case's changes had survived.
    EXPECT_NE(f.GetVerticalOffset(), 5);
    // The frames come after the checks, because drawing itself may change the kerning.
    for (int i = 0; i < 3; ++i)
    {
        k.lpClocks->MakeTicksDue(*k.lpSystem, 1);
        k.lpSystem->MoveTime();
        frame_test::Pump();
    }
    // All three properties end up different from what the checks above accept, so the case that
    // runs second fails if even one of them is not restored.
    f.SetGlowRadius(3.0f);
    f.SetVerticalOffset(5);
    f.SetKerning(-4);
}
// Both cases run the same function, so neither depends on being the first.
TEST(InGameSharedBoot, TheFontsAreAsBootedInTheFirstCase) { RunInGame(FontsFoundAsBootedThenChanged, 0); }
TEST(InGameSharedBoot, TheFontsAreAsBootedInTheSecondCase) { RunInGame(FontsFoundAsBootedThenChanged, 0); }

TEST(InGameScene, AMissingTreeUnbindsOnlyItsWindowAndTheTrackerEmptiesAgain)
{
    RunInGame(
        [](CInGame& k) {
            // The windows are tracked and counted, and given back.
            if (MM)
            {
                // A bare scene must add at least one tracked allocation for each window. Deleting
                // it must bring the count back to exactly this value, so nothing else may allocate
                // in between.
                const unsigned long dwBefore = MM->GetNumAllocations();
                CScene_Game* lpBare = new CScene_Game;
                EXPECT_GE(MM->GetNumAllocations(), dwBefore + CScene_Game::NumWindows);
                delete lpBare;
                EXPECT_EQ(MM->GetNumAllocations(), dwBefore);
            }
            // A second scene, built while the store's tree is missing.
            CTreeCopy kTrees;
            // GetLayoutPath follows the redirected folder, so this deletes the copy's file. It
            // must come after kTrees is made, otherwise the game's own tree would be lost.
            DeleteFileW(CScene_Game::GetLayoutPath(CScene_Game::Win_Store).c_str());
            CScene_Game* lpScene = BuildScene(k);
            EXPECT_EQ(lpScene->GetStore()->GetWindow(), nullptr);
            ASSERT_NE(lpScene->GetTextDisplay()->GetWindow(), nullptr);
            EXPECT_EQ(lpScene->GetTextDisplay()->GetWindow()->GetID(), 16u);
            // Identifier 15 stays empty and the text display keeps 16: the trees after the gap do
            // not move up to fill it.
            EXPECT_EQ(lpScene->GetDesktop()->GetControl(15), nullptr);
            for (unsigned long i = 0; i < CScene_Game::NumWindows; ++i)
            {
                // The store has lost its tree and two windows never had one; the remaining ones
                // must all be bound.
                if (i != CScene_Game::Win_Store && CScene_Game::GetWindowInfo(i).dwTreeID != CScene_Game::NoTree)
                {
                    EXPECT_NE(lpScene->GetWindowScene(i)->GetWindow(), nullptr) << i;
                }
            }
            // No desktop, or an empty one, still answers 1.
            EXPECT_EQ(lpScene->_LoadWindowScripts(nullptr), Res_Ok);
            // Dropped while kTrees still lives, so the scene is gone before its tree folder is
            // removed.
            DropScene(lpScene);
        },
        0);
}

// Ends the boot after it: the scene's windows stay bound to what the
// mutated trees gave them (a later case found the sorter's held-item record
// elsewhere).
TEST(InGameScene, MutatedTreesBindWhatTheirRootsNameAndNeverCrash)
{
    RunInGameThenEndBoot(
        [](CInGame& k) {
            // With a fixed seed the generator gives the same sequence in each run, so a failure
            // can be repeated. An additional draw anywhere below changes all the mutations after
            // it.
            std::mt19937 kRandom(4711);
            for (int nRound = 0; nRound < 6; ++nRound)
            {
                // Each round starts from fresh trees, so the damage does not add up from round to
                // round.
                CTreeCopy kTrees;
                for (unsigned long w = 0; w < CScene_Game::NumWindows; ++w)
                {
                    const std::wstring kPath = CScene_Game::GetLayoutPath(w);
                    // A window without a tree has no path and nothing to change.
                    if (kPath.empty())
                        continue;
                    std::string t = ReadText(kPath);
                    // Values 0 to 4 damage the tree and 5 to 7 leave it alone, so on average three
                    // trees in eight stay whole and a scene still has windows to bind.
                    switch (kRandom() % 8)
                    {
                    case 0: // missing
                        DeleteFileW(kPath.c_str());
                        // Goes on with the next window rather than leaving the switch, since the
                        // write below would create the deleted file again.
                        continue;
                    case 1: // empty
                        t.clear();
                        break;
                    case 2: // another root identifier, maybe another tree's
                    {
                        // The inner search finds the name line, the outer one the data after it.
                        // If the name is missing, the outer search starts at npos and finds
                        // nothing either.
                        const size_t i = t.find("setdata: ", t.find("setname: control_id"));
                        // "setdata: " is nine characters long, so the value runs from i + 9 to the
                        // carriage return: "setdata: 15" may become "setdata: 33". The new
                        // identifier lies between 0 and 39 and can repeat that of another tree.
                        if (i != std::string::npos)
                            t.replace(i + 9, t.find('\r', i) - i - 9, std::to_string(kRandom() % 40));
                        break;
                    }
                    case 3: // bytes changed
                        // Up to eight bytes get random values, zero among them. The test for an
                        // empty text keeps the remainder from dividing by zero.
                        for (int n = 0; n < 8 && !t.empty(); ++n)
                            t[kRandom() % t.size()] = static_cast<char>(kRandom());
                        break;
                    case 4: // cut
                        // The end is lost, wherever that falls in the script: 1001 bytes become
                        // 500.
                        t.resize(t.size() / 2);
                        break;
                    default:
                        continue;
                    }
                    clienttest::WriteBytes(kPath, t);
                }
                CScene_Game* lpScene = BuildScene(k);
                // A window is bound to a desktop child of its own identifier
                // or to none (its tree did not give one in time).
                int nBound = 0;
                // Unbound windows are allowed and skipped. A bound one must match the identifier
                // in the table, so a tree whose root was renumbered cannot be bound under its old
                // window.
                for (unsigned long w = 0; w < CScene_Game::NumWindows; ++w)
                    if (CG_Window* lpWindow = lpScene->GetWindowScene(w)->GetWindow())
                    {
                        ++nBound;
                        EXPECT_EQ(lpWindow->GetID(), CScene_Game::GetWindowInfo(w).dwTreeID) << nRound << " " << w;
                        EXPECT_EQ(lpWindow->GetParent(), lpScene->GetDesktop()) << nRound << " " << w;
                    }
                // Without this, a scene that bound nothing at all would pass the loop above
                // unchecked.
                EXPECT_GT(nBound, 0);
                // Opening, closing and deactivating must also cope with a scene in which some
                // windows are null; here it is enough that the calls return.
                lpScene->Activate(1, nullptr);
                lpScene->_CloseAllPanels();
                lpScene->_DeactivateAllWindows();
                DropScene(lpScene);
            }
        },
        0);
}

TEST(InGameScene, ActivateEntersPlayAsItsParameterAndSaveSay)
{
    RunInGame([](CInGame& k) {
        CScene_Game& g = *k.g;
        const wchar_t* const kGood = L"save\\kyr\\ingame_activate_good.savegame";
        const wchar_t* const kDamaged = L"save\\kyr\\ingame_activate_damaged.savegame";
        CreateDirectoryW(L"save", nullptr);
        CreateDirectoryW(L"save\\kyr", nullptr);
        // The good save is written by the scene itself, so it fits the running world.
        ASSERT_EQ(g._SaveGame(L"activate", kGood), 1);
        {
            HANDLE h = CreateFileW(kDamaged, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            DWORD n = 0;
            // The length is given as a number because the first byte is zero and would end a
            // string: two control bytes and the seven letters make nine. The handle shares
            // nothing, so it is closed before Activate is called.
            WriteFile(h, "\x00\x01garbage", 9, &n, nullptr);
            CloseHandle(h);
        }
        struct SCase
        {
            // The parameter and save handed to Activate, and whether the play windows are expected
            // afterwards.
            DWORD dwParam;
            const wchar_t* lpSave;
            bool bHud;
        };
        // The play windows follow the parameter alone: with 1 they appear without a save, with a
        // good one and with a damaged one, and the damaged save still gives Res_Ok.
        const SCase kCases[] = {{1, nullptr, true}, {0, nullptr, false}, {1, kGood, true}, {1, kDamaged, true}};
        for (const SCase& c : kCases)
        {
            HideAll(g);
            g.GetDesktop()->Show();
            // Speeds, buttons, desktop and the client's parent are first set to the opposite of
            // what is expected, so that the checks below can pass only if Activate itself changed
            // them.
            g.fCameraZoomSpeed = g.fCameraYawSpeed = g.fCameraRollSpeed = 0.1f;
            g.bLeftButtonDown = g.bRightButtonDown = 1;
            k.c->SetParent(k.lpSystem);
            EXPECT_EQ(g.Activate(c.dwParam, const_cast<wchar_t*>(c.lpSave)), Res_Ok);
            const std::vector<unsigned long> kShown = ShownWindows(g);
            // The text display opens only with the first maps' introduction
            // (this map has index 3).
            const std::vector<unsigned long> kPlay = {CScene_Game::Win_Toolbar,     CScene_Game::Win_MiniMap,
                                                      CScene_Game::Win_PortraitBar, CScene_Game::Win_Tooltip,
                                                      CScene_Game::Win_TooltipWindow, CScene_Game::Win_Console};
            EXPECT_EQ(kShown, c.bHud ? kPlay : std::vector<unsigned long>()) << c.dwParam;
            // The windows above count as shown although the desktop is hidden, so their visibility
            // is their own state. Activate called directly leaves the desktop hidden; in the
            // colour test at the end, ActivateScene shows it.
            EXPECT_FALSE(g.GetDesktop()->IsVisible());
            EXPECT_EQ(g.fCameraZoomSpeed, 0.0f);
            EXPECT_EQ(g.fCameraYawSpeed, 0.0f);
            EXPECT_EQ(g.fCameraRollSpeed, 0.0f);
            EXPECT_EQ(g.bLeftButtonDown, 0);
            EXPECT_EQ(g.bRightButtonDown, 0);
            // Activate takes the client over from the system, to which it was given before the
            // call.
            EXPECT_EQ(k.c->GetParent(), &g);
        }
        DeleteFileW(kGood);
        DeleteFileW(kDamaged);
    });
}

TEST(InGameScene, TheSystemMessageOfType0ReachesEveryWindowAndHandsOverThePhysics)
{
    RunInGame(
        [](CInGame& k) {
            CScene_Game& g = *k.g;
            // The windows share one system data object with the scene, so a window that missed the
            // message would show up here by its index.
            for (unsigned long i = 0; i < CScene_Game::NumWindows; ++i)
                EXPECT_EQ(g.GetWindowScene(i)->GetSystemData(), k.d) << i;
            EXPECT_EQ(k.d->GetPhysicsSystem(), g.GetPhysics());
            int iOther = 0;
            // Another type is refused. The pointer to a local integer would be noticed at once if
            // it were stored, as the two checks after it compare the system data again.
            EXPECT_EQ(g.HandleSystemMessage(1, 0, &iOther), Res_Error);
            EXPECT_EQ(g.GetSystemData(), k.d);
            EXPECT_EQ(g.GetMap()->GetSystemData(), k.d);
        },
        0);
}

TEST(InGameScene, KeysMoveThePlayerHoldTheCameraAndLogTheResources)
{
    RunInGame([](CInGame& k) {
        CScene_Game& g = *k.g;
        // The keys are taken from the client's defaults, so the test follows a change of the key
        // table.
        const unsigned long W = CKyrClient_Client::GetDefaultKey(0); // forward
        const unsigned long dwZoomKey = CKyrClient_Client::GetDefaultKey(9); // Home
        ASSERT_NE(W, 0xFFFFFFFFul);
        ASSERT_NE(dwZoomKey, 0xFFFFFFFFul);
        struct SCase
        {
            unsigned long dwKey;
            int bDown;
            GuiResult eResult;
            int iForward;
        };
        // Press and release of the same key: the first sets the forward flag and the second clears
        // it. Both are consumed.
        const SCase kCases[] = {{W, 1, Processed, 1}, {W, 0, Processed, 0}};
        for (const SCase& c : kCases)
        {
            EXPECT_EQ(g.ProcessKeyboardInput(nullptr, c.dwKey, c.bDown), c.eResult);
            EXPECT_EQ(g.bMovementFlags[2], c.iForward);
        }
        // A camera key is stored and still passed on.
        EXPECT_EQ(g.ProcessKeyboardInput(nullptr, dwZoomKey, 1), Unprocessed);
        EXPECT_EQ(g.bCameraKeys[0], 1);
        EXPECT_EQ(g.ProcessKeyboardInput(nullptr, dwZoomKey, 0), Unprocessed);
        EXPECT_EQ(g.bCameraKeys[0], 0);
        // A focused edit line takes W: no movement.
        CG_Window* lpEdit = g.GetDesktop()->AddEdit(900);
        // Identifier 900 lies far from those of the trees, so the edit line does not hide one of
        // them.
        ASSERT_NE(lpEdit, nullptr);
        lpEdit->SetFocusKeyWindow();
        // With the edit line focused the key is passed on and the forward flag stays at 0. Return
        // behaves the same way, and is consumed again once the focus is gone.
        EXPECT_EQ(g.ProcessKeyboardInput(nullptr, W, 1), Unprocessed);
        EXPECT_EQ(g.bMovementFlags[2], 0);
        EXPECT_EQ(g.ProcessKeyboardInput(nullptr, VK_RETURN, 1), Unprocessed);
        // The focus is given up before the control is removed, so that the Return below meets no
        // focused edit line.
        lpEdit->RemoveFocusKeyWindow();
        g.GetDesktop()->RemoveControlByID(900);
        EXPECT_EQ(g.ProcessKeyboardInput(nullptr, VK_RETURN, 1), Processed);
        // Backspace asks the engine for a profile.
        k.lpSystem->SetProfile(0);
        // The profile is set to 0 first, so the 1 can only come from this key, and it is set back
        // afterwards. The key itself is still passed on.
        EXPECT_EQ(g.ProcessKeyboardInput(nullptr, VK_BACK, 1), Unprocessed);
        EXPECT_EQ(k.lpSystem->GetProfile(), 1);
        k.lpSystem->SetProfile(0);
        // Numeric pad 1: the four managers' lines in order.
        EXPECT_EQ(g.ProcessKeyboardInput(nullptr, VK_NUMPAD1, 1), Unprocessed);
        const std::wstring t = k.LogText();
        size_t i = 0;
        // Each search starts where the previous line was found, which checks the order and not
        // just the presence.
        for (const wchar_t* lpLine :
             {L"Used Graphics Resources", L"Used Textures:", L"Used Materials:", L"Used Models:", L"Used Fonts:"})
        {
            const size_t j = t.find(lpLine, i);
            EXPECT_NE(j, std::wstring::npos) << lpLine;
            // After a miss the old position is kept, so one missing line does not make the later
            // ones fail too.
            i = j == std::wstring::npos ? i : j;
        }
        // Without a client W is only offered to the windows.
        k.d->DeleteClient();
        // The client no longer exists, so the fixture's pointer is cleared with it. This step
        // stands last because the checks before it need the client.
        k.c = nullptr;
        EXPECT_EQ(g.ProcessKeyboardInput(nullptr, W, 1), Unprocessed);
    });
}

TEST(InGameScene, ClosingAllPanelsKeepsTheToolbarAndThePortraitBar)
{
    RunInGame(
        [](CInGame& k) {
            CScene_Game& g = *k.g;
            // The tree identifiers run without a gap from 0 to NumTrees - 1, so the loop reaches
            // each tree's window.
            for (unsigned long dwID = 0; dwID < CScene_Game::NumTrees; ++dwID)
                g.GetDesktop()->GetControl(dwID)->Show();
            EXPECT_EQ(g._CloseAllPanels(), Res_Ok);
            // Only identifiers 0 and 1 may remain. IsVisible is read without regard to a fade, so
            // the panels must be hidden at once.
            for (unsigned long dwID = 0; dwID < CScene_Game::NumTrees; ++dwID)
                EXPECT_EQ(g.GetDesktop()->GetControl(dwID)->IsVisible() != 0, dwID < 2) << dwID;
            // Shown again, because the first half has closed most of them. After
            // _DeactivateAllWindows a window may still be fading out, which ShownWindows counts as
            // hidden.
            for (unsigned long dwID = 0; dwID < CScene_Game::NumTrees; ++dwID)
                g.GetDesktop()->GetControl(dwID)->Show();
            EXPECT_EQ(g._DeactivateAllWindows(), Res_Ok);
            EXPECT_TRUE(ShownWindows(g).empty());
        },
        0);
}

TEST(InGameScene, PlayShowsTheHudTreesInTheirOwnColours)
{
    RunInGame([](CInGame& k) {
        // Entered through the system, so that MoveTime below moves and draws this scene.
        k.lpSystem->ActivateScene(CSystem::Scene_Game, 1, nullptr);
        EXPECT_TRUE(k.g->GetDesktop()->IsVisible());
        for (int i = 0; i < 2; ++i)
        {
            k.lpClocks->MakeTicksDue(*k.lpSystem, 1);
            k.lpSystem->MoveTime();
            frame_test::Pump();
        }
        // The toolbar's tree (identifier 0) at (95, 525), 610 x 70: the
        // generator's colour of tree 0 on the near-white cut (the slots
        // wear it too), in the gap between slots 5 and 6.
        const DWORD c = frame_test::ReadBackBufferPixel(*k.lpSystem, 438, 560);
        // With the hue 0.0 of tree 0 the cosine is 1 for red and -0.5 for green and blue: 60 + 150
        // * 1 = 210, and 60 + 150 * 0.25 = 97.5, cut to 97.
        const double kPi = 3.14159265358979;
        int e[3];
        for (int j = 0; j < 3; ++j)
            e[j] = static_cast<int>(60 + 150 * (0.5 + 0.5 * std::cos(2 * kPi * (0.0 - j / 3.0))));
        // The near-white cut darkens the colour by 240 / 255, about 0.94, so red is expected near
        // 198 and the other two near 91. The tolerance of 16 keeps red clearly apart from them.
        const double fCut = 0xF0 / 255.0;
        EXPECT_NEAR(clienttest::R(c), e[0] * fCut, 16);
        EXPECT_NEAR(clienttest::G(c), e[1] * fCut, 16);
        EXPECT_NEAR(clienttest::B(c), e[2] * fCut, 16);
        k.lpSystem->ActivateScene(CSystem::Scene_MainMenu, 0, nullptr);
    });
}
