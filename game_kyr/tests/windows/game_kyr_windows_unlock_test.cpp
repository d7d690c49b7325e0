// The rune lock: locks worked out from the formulas at four positions and
// for bad positions, the god locks' offsets; the path finder's neighbours,
// blocked ends, its open list's order for equal f and a hand-traced 5 x 5
// search; on the real in-game scene, drops (wrong rune, another category,
// the same stack twice, a second stack replacing the first), the key on
// the centre, slot clicks, "unlock" with and without a path and the resume
// of the waiting scripts (a recording script system), achievement 140, and
// the drawn emblem, links and lit and unlit icons read back, the ends' and
// the path's glows pulsing with a set clock; mutated trees.
#include "game_kyr_windows_support.h"
#include "game_test_mutated_tree.h"
#include "game_test_sound.h"

#include "game_kyr_windows_scripts.h"
#include "game_scene_unlock.h"

#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_level.h"
#include "ulmex_kyr_scripting_values.h"

#include "core_scriptsystem_scriptdata.h"

#include "core_graphics_texture.h"
#include "core_math_tables.h"

#include <cmath>
#include <limits>
#include <random>

using namespace windowtest;
using ingametest::RunInGame;
using ingametest::RunInGameThenEndBoot;
using ingametest::RunInGameAlone;

namespace
{
typedef CScene_Unlock U;
typedef CPathFinding_System PF;
const unsigned long W = 1280, H = 800;
const unsigned long T36[36] = {8, 7, 4, 6, 3, 2, 5, 1, 0, 1, 6, 4, 0, 3, 2, 5, 8, 7,
                               1, 3, 5, 6, 2, 0, 7, 8, 4, 6, 8, 0, 3, 4, 1, 2, 5, 7};

std::vector<unsigned long> Runes(const U::SLock& k) { return std::vector<unsigned long>(k.dwRunes, k.dwRunes + 25); }

std::vector<std::pair<int, int>> Cells(const PathHandle& p)
{
    std::vector<std::pair<int, int>> v;
    int x = 0, y = 0;
    for (unsigned long i = 0; p.GetNodeIndex(i, x, y); ++i)
        v.push_back({x, y});
    return v;
}

// A map of rows of '#' (blocked) and '.' (open).
void Map(PF& f, std::initializer_list<const char*> kRows)
{
    int y = 0;
    f.CreateMap(static_cast<unsigned long>(std::strlen(*kRows.begin())), static_cast<unsigned long>(kRows.size()));
    for (const char* r : kRows)
    {
        for (int x = 0; r[x]; ++x)
            f.SetCell(x, y, r[x] == '.' ? 1 : 0);
        ++y;
    }
}

// The lock opened as the world's message 11 does (the inventory beside it).
U& OpenLock(CInGame& k, int iMode, float x, float y, float z)
{
    k.lpSystem->ActivateScene(CSystem::Scene_Game, 1, nullptr);
    const float p[3] = {x, y, z};
    k.g->HandleMessage(k.c, 11, static_cast<unsigned long>(iMode), const_cast<float*>(p));
    k.lpSystem->GetGui()->MoveTime(1.0f);
    k.lpSystem->GetGui()->MoveTime(0.016f);
    return *k.g->GetUnlock();
}

void CloseScene(CInGame& k)
{
    k.lpSystem->GetGraphics()->GetSpriteRenderer()->Clear();
    k.lpSystem->ActivateScene(CSystem::Scene_MainMenu, 0, nullptr);
}

// Drops the bag place on slot s with the mouse on the slot's middle.
void Drop(CInGame& k, U& u, unsigned long dwPlace, unsigned long s)
{
    CG_Window* c = u.lpSlotControls[s];
    ASSERT_NE(c, nullptr) << s;
    MouseAt(k, c->GetScreenX() + c->GetWidth() / 2, c->GetScreenY() + c->GetHeight() / 2);
    EXPECT_EQ(u.IsMouseOverSlots(), 1);
    k.g->dwHeldItemIndex = dwPlace;
    k.g->dwHeldItemKind = 0;
    u.UpdateMouseOverItem();
    k.g->dwHeldItemIndex = k.g->dwHeldItemKind = None;
}

// The Ints "opened" and "refused" of the sample door's script (objects 1
// and 2: tools/make_sample_scripts.py).
std::vector<int> DoorCounts(CEngine_ScriptData* d)
{
    std::vector<int> k;
    for (unsigned long i = 1; i <= 2; ++i)
    {
        void* lpSlot = d ? d->GetObjectW(i, nullptr) : nullptr;
        const bool bInt =
            lpSlot && static_cast<CEngine_ScriptObjectType*>(lpSlot)->GetTypeID() == CScript_Int::dwTypeID;
        k.push_back(bInt ? ScriptObjectFromSlot<CScript_Int>(lpSlot)->GetInt() : -1000);
    }
    return k;
}

bool Holds(const U& u, unsigned long s, unsigned long dwPlace)
{
    return u.kSlots[s].dwFirst == dwPlace && u.kSlots[s].dwSecond == 0;
}
} // namespace

// ---- Lock generation -------------------------------------------------------------------------

TEST(UnlockRules, LocksAtTheOriginAndAtThreeWorkedPositions)
{
    if (Math_GetPrime(4) == 0) // the tables of the library's start-up
        Math_InitLookupTables();
    ASSERT_EQ(Math_GetPrime(0), 1u);
    ASSERT_EQ(Math_GetPrime(4), 7u);
    for (int m = 0; m < 3; ++m)
    {
        const U::SLock k = U::MakeLock(m, CMath_Vector3(0.0f, 0.0f, 0.0f));
        for (unsigned long i = 0; i < 25; ++i)
            EXPECT_EQ(k.dwRunes[i], 9u * m + T36[i]) << m << " " << i;
        EXPECT_EQ(k.dwStart, 0u);
        EXPECT_EQ(k.dwEnd, 15u);
    }
    const U::SLock a = U::MakeLock(-1, CMath_Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(Runes(a), std::vector<unsigned long>(25, 27));
    EXPECT_EQ(a.dwStart, 0u);
    EXPECT_EQ(a.dwEnd, 20u);
    EXPECT_EQ(U::KeyVariationAt(CMath_Vector3(0.0f, 0.0f, 0.0f)), 0u);

    struct SCase
    {
        CMath_Vector3 p;
        int iMode;
        std::vector<unsigned long> kRunes;
        unsigned long dwStart, dwEnd, dwKey;
    };
    const SCase kCases[] = {
        {CMath_Vector3(1.0f, 2.0f, 3.0f),
         0,
         {4, 6, 3, 2, 5, 1, 0, 1, 6, 4, 0, 3, 2, 5, 8, 7, 1, 3, 5, 6, 2, 0, 7, 8, 4},
         0,
         21,
         3},
        {CMath_Vector3(1.0f, 2.0f, 3.0f),
         -1,
         {31, 36, 36, 36, 28, 31, 31, 33, 34, 34, 34, 34, 29, 29, 29, 36, 31, 36, 33, 34, 34, 36, 34, 36, 33},
         0,
         21,
         3},
        {CMath_Vector3(10.5f, -3.25f, 7.75f),
         0,
         {7, 8, 7, 4, 6, 3, 2, 5, 1, 0, 1, 6, 4, 0, 3, 2, 5, 8, 7, 1, 3, 5, 6, 2, 0},
         3,
         18,
         6},
        {CMath_Vector3(10.5f, -3.25f, 7.75f),
         -1,
         {35, 32, 29, 28, 33, 30, 28, 30, 32, 32, 30, 29, 32, 30, 28, 35, 33, 35, 32, 29, 32, 35, 30, 30, 29},
         3,
         23,
         6},
        {CMath_Vector3(-0.5f, 40.125f, 2.25f),
         0,
         {4, 0, 3, 2, 5, 8, 7, 1, 3, 5, 6, 2, 0, 7, 8, 4, 6, 8, 0, 3, 4, 1, 2, 5, 7},
         2,
         20,
         5},
        {CMath_Vector3(-0.5f, 40.125f, 2.25f),
         -1,
         {30, 32, 30, 35, 30, 32, 35, 32, 30, 30, 32, 28, 35, 32, 33, 27, 35, 30, 32, 33, 30, 28, 32, 29, 32},
         2,
         20,
         5},
    };
    for (const SCase& c : kCases)
    {
        const U::SLock k = U::MakeLock(c.iMode, c.p);
        EXPECT_EQ(Runes(k), c.kRunes) << c.p.x << " " << c.iMode;
        EXPECT_EQ(k.dwStart, c.dwStart) << c.p.x << " " << c.iMode;
        EXPECT_EQ(k.dwEnd, c.dwEnd) << c.p.x << " " << c.iMode;
        EXPECT_EQ(U::KeyVariationAt(c.p), c.dwKey) << c.p.x;
    }
}

TEST(UnlockRules, TheGodsLocksDifferByNineAndEighteenAndRepeat)
{
    if (Math_GetPrime(4) == 0)
        Math_InitLookupTables();
    std::mt19937 kRandom(105);
    std::uniform_real_distribution<float> d(-500.0f, 500.0f);
    for (int n = 0; n < 50; ++n)
    {
        const CMath_Vector3 p(d(kRandom), d(kRandom), d(kRandom));
        const U::SLock a = U::MakeLock(0, p), b = U::MakeLock(1, p), c = U::MakeLock(2, p);
        for (unsigned long i = 0; i < 25; ++i)
        {
            EXPECT_EQ(b.dwRunes[i], a.dwRunes[i] + 9);
            EXPECT_EQ(c.dwRunes[i], a.dwRunes[i] + 18);
            EXPECT_LE(a.dwRunes[i], 8u);
        }
        EXPECT_TRUE(a.dwStart == b.dwStart && a.dwEnd == c.dwEnd);
        EXPECT_EQ(Runes(U::MakeLock(-1, p)), Runes(U::MakeLock(-1, p)));
        EXPECT_LT(a.dwStart, 10u);
        EXPECT_GE(a.dwEnd, 15u);
        EXPECT_LT(U::KeyVariationAt(p), 13u);
    }
}

TEST(UnlockRules, PositionsOutOfRangeGiveADefinedLock)
{
    const float fNaN = std::numeric_limits<float>::quiet_NaN(), fInf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(U::Saturate(17.0f, fNaN), 0u);
    EXPECT_EQ(U::Saturate(17.0f, fInf), 0xFFFFFFFFu);
    EXPECT_EQ(U::Saturate(17.0f, -fInf), 0xFFFFFFFFu);
    EXPECT_EQ(U::Saturate(17.0f, 1e30f), 0xFFFFFFFFu);
    EXPECT_EQ(U::Saturate(17.0f, -2.5f), 42u);
    for (float f : {fNaN, fInf, -fInf, 1e30f, -1e30f})
        for (int m : {0, 1, 2, -1})
        {
            const CMath_Vector3 p(f, 1.0f, f);
            const U::SLock k = U::MakeLock(m, p);
            EXPECT_EQ(Runes(k), Runes(U::MakeLock(m, p)));
            EXPECT_LT(k.dwEnd, 25u);
            EXPECT_LT(U::KeyVariationAt(p), 13u);
        }
}

// ---- The path finder -------------------------------------------------------------------------

TEST(UnlockPathFinder, NeighboursBlockedEndsAndNoDiagonals)
{
    PF f;
    ASSERT_TRUE(f.Create());
    EXPECT_EQ(f.GetWidth(), 5u);
    EXPECT_FALSE(f.SetCell(5, 0, 1));
    EXPECT_FALSE(f.SetCell(-1, 0, 1));
    PathHandle p;
    Map(f, {".....", ".....", ".....", ".....", "....."});
    EXPECT_TRUE(f.FindPath(p, 2, 2, 3, 2));
    EXPECT_EQ(Cells(p), (std::vector<std::pair<int, int>>{{2, 2}, {3, 2}}));
    // A blocked start or goal, or one outside, fails at once with no node taken.
    f.SetCell(0, 0, 0);
    EXPECT_FALSE(f.FindPath(p, 0, 0, 4, 4));
    EXPECT_EQ(p.GetNumNodes(), 0u);
    EXPECT_EQ(f.GetOpenList(), nullptr);
    EXPECT_EQ(f.GetClosedList(), nullptr);
    EXPECT_FALSE(f.FindPath(p, 4, 4, 0, 0));
    EXPECT_FALSE(f.FindPath(p, 4, 4, 5, 0));
    // Diagonal neighbours do not join.
    Map(f, {".#...", "#....", ".....", ".....", "....."});
    EXPECT_FALSE(f.FindPath(p, 0, 0, 1, 1));
    EXPECT_EQ(p.GetNumNodes(), 0u);
    Map(f, {"..#..", "..#..", "..#..", "..#..", "..#.."});
    EXPECT_FALSE(f.FindPath(p, 0, 0, 4, 4));
    Map(f, {"..#..", "..#..", ".....", "..#..", "..#.."});
    ASSERT_TRUE(f.FindPath(p, 0, 0, 4, 4));
    for (unsigned long i = 1; i < p.GetNumNodes(); ++i)
    {
        const PathHandle::SNode &a = *p.kNodes.Get(i - 1), &b = *p.kNodes.Get(i);
        EXPECT_EQ(std::abs(a.x - b.x) + std::abs(a.y - b.y), 1) << i;
    }
    EXPECT_EQ(p.GetNumNodes(), 9u);
    int x = 0, y = 0;
    EXPECT_FALSE(p.GetNodeIndex(9, x, y));
}

TEST(UnlockPathFinder, EqualFGoesBeforeItsEqualsAndTheTracedSearchFollows)
{
    PF f;
    ASSERT_TRUE(f.Create());
    // Inserts of f 30, 20, 30, 20, 40, 30 as nodes 0 ... 5.
    const unsigned long kF[6] = {30, 20, 30, 20, 40, 30};
    for (int i = 0; i < 6; ++i)
    {
        PF::Node* n = f.NewNode();
        ASSERT_NE(n, nullptr);
        n->x = i;
        n->f = kF[i];
        f.InsertOpen(n);
    }
    std::vector<int> kOrder;
    for (const PF::Node* n = f.GetOpenList(); n; n = n->lpNext)
        kOrder.push_back(n->x);
    EXPECT_EQ(kOrder, (std::vector<int>{3, 1, 5, 2, 0, 4}));
    f.ReleaseNodes();
    EXPECT_EQ(f.GetOpenList(), nullptr);

    // Traced by hand: from (0, 0) every step to the goal keeps f = 80, and
    // the last neighbour made, (0, 1), lands in front, so the search runs
    // down the left column and then along the bottom row.
    Map(f, {".....", ".....", ".....", ".....", "....."});
    PathHandle p;
    ASSERT_TRUE(f.FindPath(p, 0, 0, 4, 4));
    EXPECT_EQ(Cells(p), (std::vector<std::pair<int, int>>{
                            {0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}}));
    Map(f, {".....", ".###.", "...#.", "##.#.", "....."});
    ASSERT_TRUE(f.FindPath(p, 0, 0, 0, 4));
    EXPECT_EQ(Cells(p), (std::vector<std::pair<int, int>>{
                            {0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}, {2, 3}, {2, 4}, {1, 4}, {0, 4}}));
    // A second search over the same map gives the same path.
    ASSERT_TRUE(f.FindPath(p, 0, 0, 0, 4));
    EXPECT_EQ(p.GetNumNodes(), 9u);
}

// ---- On the in-game scene ----------------------------------------------------------------------

TEST(Unlock, DropsLayOnlyMatchingRunesOneStackPerSlot)
{
    RunInGame(
        [](CInGame& k) {
            SScriptsScope s;
            CDataBase_CreatureData& d = Prepare(k);
            U& u = OpenLock(k, 0, 0.0f, 0.0f, 0.0f);
            ASSERT_NE(u.GetWindow(), nullptr);
            EXPECT_EQ(u.dwStart, 0u);
            EXPECT_EQ(u.dwEnd, 15u);
            EXPECT_EQ(u.IsResumePending(), 1);
            // Slot 1 and slot 17 ask for rune 7 (T36).
            Put(d.kItems[0], 33, 8, 3); // a wrong rune
            Put(d.kItems[1], 24, 7, 3); // variation 7 of a material
            Put(d.kItems[2], 33, 7, 3); // the right rune
            Put(d.kItems[3], 33, 7, 1); // a second stack of it
            Drop(k, u, 0, 1);
            Drop(k, u, 1, 1);
            EXPECT_FALSE(Holds(u, 1, 0) || Holds(u, 1, 1));
            EXPECT_EQ(u.GetLastSound(), 0xFFFFFFFFu);
            Drop(k, u, 2, 1);
            EXPECT_TRUE(Holds(u, 1, 2));
            EXPECT_EQ(u.GetLastSound(), static_cast<unsigned long>(U::Sound_Drop));
            Drop(k, u, 2, 17); // the same stack again: nothing
            EXPECT_EQ(u.kSlots[17].dwFirst, 0xFFFFFFFFu);
            Drop(k, u, 3, 1); // a second stack replaces the first
            EXPECT_TRUE(Holds(u, 1, 3));
            // A click on a slot takes its rune off.
            Clicked(u, u.lpSlotControls[1]);
            EXPECT_EQ(u.kSlots[1].dwFirst, 0xFFFFFFFFu);
            EXPECT_EQ(u.GetLastSound(), static_cast<unsigned long>(U::Sound_Miss));
            // Another source than the bags, or nothing held, is ignored.
            k.g->dwHeldItemIndex = 2;
            k.g->dwHeldItemKind = 3;
            EXPECT_EQ(u.UpdateMouseOverItem(), Res_Error);
            k.g->dwHeldItemIndex = k.g->dwHeldItemKind = None;
            EXPECT_EQ(u.UpdateMouseOverItem(), Res_Error);
            EXPECT_TRUE(s.kScripts.kOutputs.empty());
            u.Deactivate(0, nullptr);
            EXPECT_EQ(s.kScripts.kOutputs, std::vector<unsigned long>({1}));
            CloseScene(k);
        },
        1, W, H);
}

TEST(Unlock, APathOpensTheLockAndNoPathFails)
{
    RunInGame(
        [](CInGame& k) {
            SScriptsScope s;
            CDataBase_CreatureData& d = Prepare(k);
            CDataBase_PlayerData& p = *k.World()->GetPlayerData();
            const unsigned long dwPoints = p.GetAchievementPoints(U::Achievement);
            U& u = OpenLock(k, 0, 0.0f, 0.0f, 0.0f);
            // Without a path: the fail tone, "Failed", the hide animation.
            Clicked(u, u.lpUnlock);
            EXPECT_EQ(u.GetLastSound(), static_cast<unsigned long>(U::Sound_Fail));
            EXPECT_EQ(s.kScripts.kOutputs, std::vector<unsigned long>({1}));
            EXPECT_EQ(u.GetWindow()->GetWindowState(), static_cast<unsigned long>(CG_Window::State_Hiding));
            // Start 0 and end 15 join down column 0 through slots 5 and 10
            // (runes 2 and 6).
            OpenLock(k, 0, 0.0f, 0.0f, 0.0f);
            Put(d.kItems[4], 33, 2, 1);
            Put(d.kItems[5], 33, 6, 2);
            Drop(k, u, 4, 5);
            EXPECT_EQ(u.kPath.GetNumNodes(), 0u);
            Drop(k, u, 5, 10);
            EXPECT_EQ(u.kPath.GetNumNodes(), 4u);
            Clicked(u, u.lpUnlock);
            EXPECT_EQ(u.GetLastSound(), static_cast<unsigned long>(U::Sound_Unlock));
            EXPECT_EQ(s.kScripts.kOutputs, std::vector<unsigned long>({1, 0}));
            EXPECT_FALSE(u.GetWindow()->IsVisible());
            EXPECT_EQ(p.GetAchievementPoints(U::Achievement), dwPoints + 1);
            EXPECT_EQ(d.kItems[4].wNumItems, 1u);
            EXPECT_EQ(d.kItems[5].wNumItems, 2u);
            // Closed by the in-game scene afterwards (or at death): no second resume.
            u.Deactivate(0, nullptr);
            EXPECT_EQ(s.kScripts.kOutputs, std::vector<unsigned long>({1, 0}));
            // A god lock's path never runs through the centre.
            OpenLock(k, 0, 0.0f, 0.0f, 0.0f);
            u.dwStart = 2;
            u.dwEnd = 22;
            for (unsigned long i = 0; i < 25; ++i)
                u.kSlots[i] = SDataBase_Shortcut(i < 5 ? 4 : 5, 0);
            u.UpdatePath();
            for (const std::pair<int, int>& c : Cells(u.kPath))
                EXPECT_FALSE(c.first == 2 && c.second == 2);
            EXPECT_GT(u.kPath.GetNumNodes(), 5u);
            // In the activation lock the centre is an ordinary cell.
            OpenLock(k, -1, 0.0f, 0.0f, 0.0f);
            u.dwStart = 2;
            u.dwEnd = 22;
            for (unsigned long i : {7u, 12u, 17u})
                u.kSlots[i] = SDataBase_Shortcut(4, 0);
            u.UpdatePath();
            EXPECT_EQ(u.kPath.GetNumNodes(), 5u);
            u.Deactivate(0, nullptr);
            CloseScene(k);
        },
        1, W, H);
}

TEST(Unlock, TheKeyOnTheCentreOpensAndIsUsedUp)
{
    RunInGame(
        [](CInGame& k) {
            SScriptsScope s;
            CDataBase_CreatureData& d = Prepare(k);
            U& u = OpenLock(k, 0, 0.0f, 0.0f, 0.0f);
            unsigned long c = 0, v = 0;
            u.GetKey(c, v);
            ASSERT_EQ(c, 21u);
            ASSERT_EQ(v, 0u);
            Put(d.kItems[6], 21, 0, 1);
            const size_t n = k.ConsoleLines().size();
            // On another slot the key does nothing.
            Drop(k, u, 6, 11);
            EXPECT_TRUE(s.kScripts.kOutputs.empty());
            Drop(k, u, 6, U::Centre);
            EXPECT_EQ(s.kScripts.kOutputs, std::vector<unsigned long>({0}));
            EXPECT_TRUE(d.kItems[6].IsEmpty());
            EXPECT_FALSE(u.GetWindow()->IsVisible());
            EXPECT_EQ(u.GetLastSound(), static_cast<unsigned long>(U::Sound_Unlock));
            EXPECT_GT(k.ConsoleLines().size(), n); // the lost item's line
            // A stack of three keeps two.
            OpenLock(k, 0, 0.0f, 0.0f, 0.0f);
            Put(d.kItems[7], 21, 0, 3);
            Drop(k, u, 7, U::Centre);
            EXPECT_EQ(d.kItems[7].wNumItems, 2u);
            // The sample has a key for every key number: at x = 0.53 the
            // number is 12, which is the key's variation itself.
            OpenLock(k, 0, 0.53f, 0.0f, 0.0f);
            ASSERT_EQ(u.GetKeyVariation(), 12u);
            u.GetKey(c, v);
            EXPECT_EQ(c, 21u);
            EXPECT_EQ(v, 12u);
            ASSERT_NE(V(k, c, v), nullptr);
            EXPECT_NE(V(k, c, v)->wIcon, 0xFFFF);
            Put(d.kItems[8], 21, 12, 1);
            Drop(k, u, 8, U::Centre);
            EXPECT_TRUE(d.kItems[8].IsEmpty());
            EXPECT_FALSE(u.GetWindow()->IsVisible());
            // The activation key is rune stone 37, an item of the sample.
            OpenLock(k, -1, 0.0f, 0.0f, 0.0f);
            u.GetKey(c, v);
            EXPECT_EQ(c, 33u);
            EXPECT_EQ(v, 37u);
            ASSERT_NE(V(k, c, v), nullptr);
            EXPECT_NE(V(k, c, v)->wIcon, 0xFFFF);
            u.Deactivate(0, nullptr);
            CloseScene(k);
        },
        1, W, H);
}

TEST(Unlock, TheLockIsDrawnEmblemLinksAndLitIcons)
{
    RunInGame(
        [](CInGame& k) {
            Prepare(k);
            U& u = OpenLock(k, 1, 0.0f, 0.0f, 0.0f);
            ASSERT_TRUE(WaitFor(k, u.hEmblems[1]));
            ASSERT_TRUE(WaitFor(k, u.hItemsTexture));
            ASSERT_TRUE(WaitFor(k, u.hGuiTexture));
            int w = 0, h = 0;
            const std::vector<unsigned long> px = Draw(
                k, [&] { EXPECT_EQ(u.RenderLock(), Res_Ok); }, &w, &h);
            ASSERT_EQ(w, static_cast<int>(W));
            CG_Window* lpWindow = u.GetWindow();
            const int ex = static_cast<int>(lpWindow->GetScreenX() + std::floor(lpWindow->GetWidth() / 2 - 48)),
                      ey = static_cast<int>(lpWindow->GetScreenY() - 70);
            EXPECT_LE(Near(At(px, w, ex + 48, ey + 24), 0x20C0E0), 8); // Svarog's emblem
            EXPECT_LE(Near(At(px, w, ex - 2, ey + 24), 0x404040), 8);
            // Slot 0's links below and to the right of it; none below row 4.
            CG_Window* s0 = u.lpSlotControls[0];
            CG_Window* s24 = u.lpSlotControls[24];
            const int x0 = static_cast<int>(s0->GetScreenX()), y0 = static_cast<int>(s0->GetScreenY());
            const unsigned long dwDown = At(px, w, x0 + 27, y0 + static_cast<int>(s0->GetHeight()) + 15);
            const unsigned long dwRight = At(px, w, x0 + static_cast<int>(s0->GetWidth()) + 15, y0 + 27);
            EXPECT_LE(Near(dwDown, 0x30E0E0), 16) << std::hex << dwDown;
            EXPECT_LE(Near(dwRight, 0xE030E0), 16) << std::hex << dwRight;
            EXPECT_EQ(Changed(px, w, static_cast<int>(s24->GetScreenX()) + 22,
                              static_cast<int>(s24->GetScreenY() + s24->GetHeight()) + 2, 10, 20),
                      0);
            // The start slot 0 is lit, the empty slot 16 with the same rune
            // (17) unlit: one icon drawn two ways.
            ASSERT_EQ(u.dwRunes[16], u.dwRunes[0]);
            const unsigned long a = At(px, w, x0 + 26, y0 + 27);
            CG_Window* s1 = u.lpSlotControls[16];
            const unsigned long b =
                At(px, w, static_cast<int>(s1->GetScreenX()) + 26, static_cast<int>(s1->GetScreenY()) + 27);
            EXPECT_NE(a, 0x404040u);
            EXPECT_NE(a, b);
            u.Deactivate(0, nullptr);
            CloseScene(k);
        },
        1, W, H);
}

// The glows of the ends and of the path. The committed particle atlas is a
// 256 x 256 stand-in of 8 x 8 cells without the lock's cells (64 x 64 at
// (512, 128) and (320, 1280)), so the lock draws no glow from it; the
// effect designer's atlas made by the build (tools/make_effect_editor_atlases.py)
// is the full 2048 x 2048 one with the same cell colours and, in each cell's
// middle, a patch naming the cell. Icons are moved off the atlas so the
// glows' middles show on the cleared grey.
TEST(Unlock, TheEndsAndThePathGlowAndPulse)
{
    RunInGame(
        [](CInGame& k) {
            Prepare(k);
            U& u = OpenLock(k, 1, 0.0f, 0.0f, 0.0f);
            // The lock's own atlas back at the end: on a shared boot a later
            // drawing case would see the full atlas's glows.
            const struct SKeepAtlas
            {
                decltype(u.hParticleTexture)& h;
                const decltype(u.hParticleTexture) kBefore;
                ~SKeepAtlas() { h = kBefore; }
            } kKeepAtlas{u.hParticleTexture, u.hParticleTexture};
            ASSERT_TRUE(WaitFor(k, u.hParticleTexture));
            ASSERT_TRUE(WaitFor(k, u.hGuiTexture));
            ASSERT_EQ(u.dwStart, 0u);
            ASSERT_EQ(u.dwEnd, 15u);
            for (unsigned long& r : u.dwRunes)
                r = 100000;
            const auto Slot = [&](unsigned long s) { return u.lpSlotControls[s]; };
            const auto Middle = [&](const std::vector<unsigned long>& px, int w, unsigned long s) {
                return At(px, w, static_cast<int>(Slot(s)->GetScreenX() + Slot(s)->GetWidth() / 2),
                          static_cast<int>(Slot(s)->GetScreenY() + Slot(s)->GetHeight() / 2));
            };
            // 15 px and 30 px left of slot 0, half way down.
            const auto Left = [&](const std::vector<unsigned long>& px, int w, int dx) {
                return At(px, w, static_cast<int>(Slot(0)->GetScreenX()) - dx,
                          static_cast<int>(Slot(0)->GetScreenY() + Slot(0)->GetHeight() / 2));
            };
            int w = 0, h = 0;
            const auto DrawAt = [&](unsigned long ms) {
                frame_test::CFakeClocks::dwMilliseconds() = ms;
                return Draw(
                    k, [&] { EXPECT_EQ(u.RenderLock(), Res_Ok); }, &w, &h);
            };
            std::vector<unsigned long> px;
            if (u.hParticleTexture->GetWidth() < 2048)
            {
                px = DrawAt(1250);
                EXPECT_EQ(Left(px, w, 15), 0x404040u);
                EXPECT_EQ(Middle(px, w, 0), 0x404040u);
            }

            ASSERT_EQ(k.lpSystem->GetGraphics()->GetTextureManager()->CreateResource(
                          u.hParticleTexture, L">materials\\kyr\\sfx\\particles_64x64.tga", 0, 3),
                      Res_Ok);
            ASSERT_TRUE(WaitFor(k, u.hParticleTexture));
            ASSERT_EQ(u.hParticleTexture->GetWidth(), 2048u);
            // Cell 72 (column 8, row 2) is added: its colour (8/31, 2/31,
            // 0.5) around, its patch (72, 0x80, 0xA0) in the middle.
            const unsigned long dwCell72 = 0x8250C0, dwPatch72 = 0x88C0E0, dwPatch645 = 0xC5C2E0;
            // At 1250 ms slot 0's glow reaches d = 10 sin(2 pi / 4) - 30 =
            // -20 px beyond its edges, at 3750 ms -40 px.
            px = DrawAt(1250);
            EXPECT_LE(Near(Middle(px, w, 0), dwPatch72), 4) << std::hex << Middle(px, w, 0);
            EXPECT_LE(Near(Middle(px, w, 15), dwPatch72), 4) << std::hex << Middle(px, w, 15);
            EXPECT_LE(Near(Left(px, w, 15), dwCell72), 4) << std::hex << Left(px, w, 15);
            EXPECT_EQ(Left(px, w, 30), 0x404040u);
            EXPECT_EQ(Middle(px, w, 5), 0x404040u); // no path yet
            px = DrawAt(3750);
            EXPECT_LE(Near(Left(px, w, 30), dwCell72), 4) << std::hex << Left(px, w, 30);
            EXPECT_EQ(Left(px, w, 45), 0x404040u);
            // The path 0, 5, 10, 15 down column 0: its inner nodes glow with
            // cell 645 (column 5, row 20), its ends only with their own.
            u.kSlots[5] = SDataBase_Shortcut(0, 0);
            u.kSlots[10] = SDataBase_Shortcut(1, 0);
            u.UpdatePath();
            ASSERT_EQ(u.kPath.GetNumNodes(), 4u);
            px = DrawAt(3750);
            for (unsigned long s : {5u, 10u})
                EXPECT_LE(Near(Middle(px, w, s), dwPatch645), 4) << s << " " << std::hex << Middle(px, w, s);
            for (unsigned long s : {0u, 15u})
                EXPECT_LE(Near(Middle(px, w, s), dwPatch72), 4) << s << " " << std::hex << Middle(px, w, s);
            EXPECT_EQ(Middle(px, w, 20), 0x404040u);
            u.Deactivate(0, nullptr);
            CloseScene(k);
        },
        1, W, H);
}

// The sample level's door: a click runs its script, which opens a Perun lock
// through the world and waits; the lock lets it go on at "Failed" and then,
// opened along a path, at "Success", through the engine's script system.
// Each answer drops its box beside the player (tools/make_sample_scripts.py,
// LOCK_MARKERS): "Failed" 2.5 m along +x, "Success" 2.5 m along -x, kept an
// hour.
TEST(Unlock, TheSampleDoorsScriptGoesOnAtTheLocksAnswer)
{
    RunInGame(
        [](CInGame& k) {
            CDataBase_CreatureData& d = Prepare(k);
            k.lpSystem->ActivateScene(CSystem::Scene_Game, 1, nullptr);
            CKyr_Entity* lpDoor = nullptr;
            k.Level()->GetEntityByID(L"door_01", &lpDoor);
            ASSERT_NE(lpDoor, nullptr);
            ASSERT_NE(lpDoor->GetScriptData(), nullptr);
            CEngine_ScriptSystem* s = k.lpSystem->GetScriptSystem();
            ASSERT_NE(s, nullptr);
            U& u = *k.g->GetUnlock();
            const auto Click = [&] {
                s->ExecuteFunction(*lpDoor->GetScriptData(), s->GetRegisteredEventIndex(L"Entity Clicked"), 0);
                for (int i = 0; i < 200 && !u.IsResumePending(); ++i)
                {
                    s->MoveTime(0.05f);
                    k.Tick();
                }
                k.lpSystem->GetGui()->MoveTime(1.0f);
            };
            const auto Settle = [&](const std::vector<int>& kBefore) {
                for (int i = 0; i < 200 && DoorCounts(lpDoor->GetScriptData()) == kBefore; ++i)
                    s->MoveTime(0.05f);
            };
            // The entity the answer added (the script goes on to it after
            // the count): one, its box beside the player, kept for an hour.
            const auto ExpectDropped = [&](unsigned long dwBefore, float fSide) {
                for (int i = 0; i < 200 && k.Level()->GetNumDynamicEntities() == dwBefore; ++i)
                    s->MoveTime(0.05f);
                ASSERT_EQ(k.Level()->GetNumDynamicEntities(), dwBefore + 1);
                CKyr_DynamicEntity* e = k.Level()->GetDynamicEntityByIndex(dwBefore);
                ASSERT_TRUE(e && e->GetVS() && k.Player() && k.Player()->GetVS());
                const CMath_Vector3 p = k.Player()->GetVS()->kPosition, q = e->GetVS()->kPosition;
                EXPECT_NEAR(q.x - p.x, fSide, 0.01f);
                EXPECT_NEAR(q.z - p.z, 0.0f, 0.01f);
                EXPECT_FLOAT_EQ(e->GetTime(), 3600.0f);
                EXPECT_EQ(e->GetActor().IsValid(), 1);
            };
            const std::vector<int> kStart = DoorCounts(lpDoor->GetScriptData());
            ASSERT_NE(kStart[0], -1000);
            Click();
            ASSERT_EQ(u.IsResumePending(), 1);
            EXPECT_EQ(u.iMode, 0);
            EXPECT_TRUE(u.GetWindow()->IsVisible());
            unsigned long dwEntities = k.Level()->GetNumDynamicEntities();
            Clicked(u, u.lpUnlock); // no path
            Settle(kStart);
            EXPECT_EQ(DoorCounts(lpDoor->GetScriptData()), (std::vector<int>{kStart[0], kStart[1] + 1}));
            ExpectDropped(dwEntities, 2.5f);
            // Again, with the sample's rune stone of every slot but the
            // centre dropped on its slot there is a path.
            Click();
            ASSERT_EQ(u.IsResumePending(), 1);
            for (unsigned long i = 0; i < 25; ++i)
            {
                ASSERT_NE(V(k, 33, u.dwRunes[i]), nullptr) << "no rune stone " << u.dwRunes[i];
                Put(d.kItems[i], 33, u.dwRunes[i], 1);
                if (i != U::Centre)
                    Drop(k, u, i, i);
                EXPECT_EQ(u.kSlots[i].dwFirst, i == U::Centre ? None : i) << i;
            }
            ASSERT_GT(u.kPath.GetNumNodes(), 0u);
            dwEntities = k.Level()->GetNumDynamicEntities();
            Clicked(u, u.lpUnlock);
            Settle({kStart[0], kStart[1] + 1});
            EXPECT_EQ(DoorCounts(lpDoor->GetScriptData()), (std::vector<int>{kStart[0] + 1, kStart[1] + 1}));
            ExpectDropped(dwEntities, -2.5f);
            CloseScene(k);
        },
        1, W, H);
}

// The four sounds' tones (tools/make_program_media.py): 1650 Hz and up, 100
// Hz apart in the stored order; the capture tells the band (the
// stored order is checked through GetLastSound).
TEST(Unlock, TheFailAndDropTonesAreHeard)
{
    const std::wstring kCapture = CapturePath();
    if (kCapture.empty())
        GTEST_SKIP() << "KYR_AUDIO_CAPTURE is not set";
    RunInGameAlone(
        [&](CInGame& k) {
            SScriptsScope s;
            CDataBase_CreatureData& d = Prepare(k);
            U& u = OpenLock(k, 0, 0.0f, 0.0f, 0.0f);
            for (unsigned long i = 0; i < U::NumSounds; ++i)
                EXPECT_NE(u.lpSounds[i], nullptr) << i;
            EXPECT_TRUE(soundtest::SilentWithin(kCapture, 20));
            Put(d.kItems[0], 33, 7, 1);
            Drop(k, u, 0, 1);
            std::string kHeard = soundtest::HeardWithin(kCapture, 15);
            ASSERT_TRUE(HasSound(kHeard));
            EXPECT_NEAR(CapturedToneFrequency(kHeard), 1850.0, 0.12 * 1850.0);
            EXPECT_TRUE(soundtest::SilentWithin(kCapture, 20));
            Clicked(u, u.lpUnlock);
            kHeard = soundtest::HeardWithin(kCapture, 15);
            ASSERT_TRUE(HasSound(kHeard));
            EXPECT_NEAR(CapturedToneFrequency(kHeard), 1750.0, 0.12 * 1750.0);
            CloseScene(k);
        },
        1, W, H);
}

TEST(UnlockFuzz, MutatedTreesBindOpenDropAndDraw)
{
    RunInGameThenEndBoot([](CInGame& k) {
        SScriptsScope s;
        k.lpSystem->ActivateScene(CSystem::Scene_Game, 1, nullptr);
        CG_Window* lpDesktop = k.g->GetDesktop();
        CDataBase_CreatureData& d = Prepare(k);
        Put(d.kItems[0], 33, 3, 2);
        Put(d.kItems[1], 21, 0, 1);
        std::mt19937 kRandom(1070);
        for (int nRound = 0; nRound < 12; ++nRound)
        {
            U* u = new U;
            CG_Window* lpTree = hudtest::MutatedTree(
                lpDesktop, kRandom, 933, 420.0f, 490.0f,
                {L"x", L"area", L"unlock", L"title", L"item0", L"item3", L"item5", L"item12", L"item15", L"item24"}, 4);
            k.lpSystem->InitalizeScene(u, 0);
            u->SetParent(k.g);
            u->HandleSystemMessage(0, 0, k.d);
            u->InitGui(lpTree);
            u->SetHeldItemRecord(&k.g->dwHeldItemIndex, &k.g->dwHeldItemKind);
            const float p[3] = {static_cast<float>(kRandom() % 1000) - 500.0f, 1e30f, std::nanf("")};
            u->Activate(static_cast<DWORD>(static_cast<int>(kRandom() % 5) - 1),
                        nRound % 3 ? const_cast<float*>(p) : nullptr);
            for (int f = 0; f < 30; ++f)
            {
                MouseAt(k, static_cast<float>(kRandom() % 800), static_cast<float>(kRandom() % 600));
                k.g->dwHeldItemIndex = kRandom() % 3;
                k.g->dwHeldItemKind = kRandom() % 2;
                u->UpdateMouseOverItem();
                u->RenderLock();
                for (unsigned long i = 0; i < 25; ++i)
                    if (u->lpSlotControls[i])
                        Clicked(*u, u->lpSlotControls[i]);
            }
            Clicked(*u, u->lpUnlock);
            u->Deactivate(0, nullptr);
            k.lpSystem->GetGraphics()->GetSpriteRenderer()->Clear();
            u->Destroy();
            lpDesktop->RemoveControlByAddress(lpTree);
            delete u;
        }
        k.g->dwHeldItemIndex = k.g->dwHeldItemKind = None;
        CloseScene(k);
    });
}
