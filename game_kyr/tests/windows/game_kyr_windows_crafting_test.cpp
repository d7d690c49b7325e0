// The crafting window bound to its test tree on the real in-game scene
// (nothing in the game opens it), with recipes set in the rules: the level
// limits of the settings, the order by level with equal levels in file
// order, the plain-item count (saturating), use and the two-stack case, a
// kind listed twice, the craft click's conditions, the timer over ticks,
// the place the item goes to and the resources put back when it cannot be
// made, achievements per skill, the chance, pages and empty grid slots,
// the tooltip records, the skill menu; the grid, glow, resources and
// tooltip read back from the screen; bad recipes and a seeded fuzz of
// clicks that makes nothing without resources.
#include "game_kyr_windows_support.h"

#include "game_scene_crafting.h"
#include "game_scene_itemtooltip.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_playerdata.h"

#include "core_ggui_list.h"
#include "core_ggui_popup.h"
#include "core_ggui_renderer.h"
#include "core_graphics_texture.h"
#include "core_system_language.h"

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace windowtest;
using ingametest::RunInGame;
using paneltest::CountNear;

namespace
{
typedef CScene_Crafting C;
const unsigned long W = 1280, H = 800;

struct SNeed
{
    unsigned long c, v, n;
};

// Every creation requirement of the rules removed.
void ClearRecipes(CInGame& k)
{
    auto& t = k.World()->GetRules()->GetBasicItemTemplate();
    for (unsigned long c = 0; c < t.GetNumItems(); ++c)
        for (unsigned long v = 0; t.Get(c) && v < t.Get(c)->GetNumVariations(); ++v)
        {
            CVariation* i = t.Get(c)->GetVariation(v);
            i->dwCreationSkill = None;
            i->dwCreationSkillLevel = None;
            i->kCreationRequirements.DeleteAll();
            i->dwLevelOfCreation[0] = i->dwLevelOfCreation[1] = 0;
        }
}

CVariation* Recipe(CInGame& k, unsigned long c, unsigned long v, unsigned long dwSkill, unsigned long dwLevel,
                   std::initializer_list<SNeed> kNeeds, unsigned long dwLoc = 0)
{
    CVariation* i = V(k, c, v);
    if (!i)
        return nullptr;
    i->dwCreationSkill = dwSkill;
    i->dwCreationSkillLevel = dwLevel;
    i->kCreationRequirements.DeleteAll();
    for (const SNeed& n : kNeeds)
        if (auto* q = i->kCreationRequirements.Add())
        {
            q->wItemType = static_cast<unsigned short>(n.c);
            q->wItemVariation = static_cast<unsigned short>(n.v);
            q->wNumItems = static_cast<unsigned short>(n.n);
        }
    i->dwLevelOfCreation[0] = i->dwLevelOfCreation[1] = dwLoc;
    return i;
}

// The window bound to the test tree with the in-game scene's records.
struct CCraft
{
    C w;
    CG_Window* lpRoot = nullptr;
    CRecorder kParent;
    explicit CCraft(CInGame& k)
    {
        k.lpSystem->ActivateScene(CSystem::Scene_Game, 1, nullptr);
        k.g->InitializeScene(w);
        w.HandleSystemMessage(0, 0, k.d);
        CG_Window* d = k.g->GetGuiDesktop();
        k.g->GetGuiRenderer()->CreateControlTreeFromFile(d, L"gamedata\\kyr\\guiscripts\\test\\crafting.guiscript");
        lpRoot = d->GetNamedControlInHierarchy(L"crafting");
        w.InitGui(lpRoot);
        w.SetTooltip(&k.g->dwMouseOverItemIndex, &k.g->dwMouseOverItemKind, k.g->GetItemTooltip());
        w.SetParent(&kParent);
    }
    ~CCraft()
    {
        w.Destroy();
        if (lpRoot && lpRoot->GetParent())
            lpRoot->GetParent()->RemoveControlByAddress(lpRoot);
    }
    void Open(CInGame& k)
    {
        w.Activate(0, nullptr);
        if (CG_Window* p = lpRoot->GetParent())
            p->SendChildToTop(lpRoot, 1);
        k.lpSystem->GetGui()->MoveTime(1.0f);
    }
};

unsigned long Levels(const C& w, std::vector<std::pair<unsigned long, unsigned long>>* lpWhich = nullptr)
{
    unsigned long n = w.kRecipes.GetNumItems();
    for (unsigned long i = 0; lpWhich && i < n; ++i)
        lpWhich->push_back({w.kRecipes.Get(i)->wCategory, w.kRecipes.Get(i)->wVariation});
    return n;
}

unsigned long CountBagItems(const CDataBase_CreatureData& d, unsigned long c, unsigned long v)
{
    unsigned long n = 0;
    for (const CDataBase_ItemInstance& i : d.kItems)
        n += i.wItemTemplate == c && i.wVariation == v ? i.wNumItems : 0;
    return n;
}

// A move copy of a control as the GUI relays it (a notification carrying
// the mouse move).
template <class T> GuiResult Moved(T& w, CG_Window* c) { return Notify(w, c, Message_MouseMove); }
GuiResult Popup(C& w, unsigned long dwID)
{
    CG_Popup::SPopupItem i{};
    i.dwID = dwID;
    return w.GuiMessageCallback(w.GetWindow(), w.GetWindow(), Message_PopupItemSelected, C::PopupID, &i);
}
} // namespace

TEST(CraftingRules, LevelLimitsChanceAndSkills)
{
    for (const auto& c : {std::pair<unsigned long, unsigned long>{0, 10}, {1, 12}, {2, 15}, {3, 17}, {4, 15}, {99, 15}})
        EXPECT_EQ(C::GetMaxRecipeLevel(c.first), c.second) << c.first;
    struct SChance
    {
        unsigned long dwLevel, L, dwUsage, C;
    };
    for (const SChance& s :
         {SChance{5, 1, 0, 23}, SChance{5, 1, 9, 23}, SChance{5, 1, 10, 27}, SChance{5, 1, 99, 59},
          SChance{5, 1, 100, 63}, SChance{5, 1, 250, 63}, SChance{1, 5, 0, 11}, SChance{0, 0, 0, 10}})
        EXPECT_EQ(C::GetModifierChance(s.dwLevel, s.L, s.dwUsage), s.C) << s.dwLevel << " " << s.L << " " << s.dwUsage;
    const unsigned long kAchievements[C::NumSkills] = {129, None, 130, 131, 132, 133, 134, 135, None, None};
    for (unsigned long s = 19; s <= 28; ++s)
    {
        ASSERT_NE(C::GetSkill(s), nullptr);
        EXPECT_EQ(C::GetSkill(s)->dwAchievement, kAchievements[s - 19]) << s;
        EXPECT_EQ(C::GetSkill(s)->bInMenu, s != 20 && s != 27 && s != 28) << s;
    }
    EXPECT_EQ(C::GetSkill(18), nullptr);
    EXPECT_EQ(C::GetSkill(29), nullptr);
    CDataBase_ItemInstance i;
    Put(i, 24, 0, 5);
    EXPECT_TRUE(C::IsPlainItem(i, 24, 0));
    EXPECT_FALSE(C::IsPlainItem(i, 24, 1));
    i.wRaceMaterialTemplate = 0;
    EXPECT_FALSE(C::IsPlainItem(i, 24, 0));
    i.wRaceMaterialTemplate = CDataBase_ItemInstance::Empty;
    i.wSpecialModifierTemplate = 2;
    EXPECT_FALSE(C::IsPlainItem(i, 24, 0));
}

// The sample rules as they are: every skill of the menu lists recipes, in
// ascending levels from 1 to 17; the two of cooking's level 1 keep their
// file order; one lists a kind twice; the variation that needs the skill
// but nothing to make it is no recipe; setting 2 drops those above 15;
// each recipe's resources resolve, and materials with a racial material or
// special modifier can be made but never count.
TEST(Crafting, TheSampleRulesGiveEveryMenuSkillItsRecipes)
{
    RunInGame(
        [](CInGame& k) {
            CDataBase_CreatureData& d = Prepare(k);
            CDataBase_PlayerData* p = k.World()->GetPlayerData();
            p->SetMaxPlayerLevel(3);
            CCraft f(k);
            C& w = f.w;
            f.Open(k);
            unsigned long dwLow = 1000, dwHigh = 0, nTwice = 0, nAll = 0, nAbove15 = 0;
            for (unsigned long s : {19ul, 21ul, 22ul, 23ul, 24ul, 25ul, 26ul})
            {
                SCOPED_TRACE(s);
                Popup(w, s);
                ASSERT_EQ(w.dwSkill, s);
                const unsigned long n = Levels(w);
                EXPECT_GE(n, 2u) << "each skill of the menu has recipes";
                nAll += n;
                for (unsigned long i = 0; i < n; ++i)
                {
                    const CVariation& v = *w.kRecipes.Get(i)->lpVariation;
                    EXPECT_EQ(v.dwCreationSkill, s);
                    ASSERT_GT(v.kCreationRequirements.GetNumItems(), 0u);
                    if (i)
                        EXPECT_LE(w.kRecipes.Get(i - 1)->lpVariation->dwCreationSkillLevel, v.dwCreationSkillLevel);
                    dwLow = std::min(dwLow, v.dwCreationSkillLevel);
                    dwHigh = std::max(dwHigh, v.dwCreationSkillLevel);
                    nAbove15 += v.dwCreationSkillLevel > 15;
                    std::vector<std::pair<unsigned long, unsigned long>> kKinds;
                    for (unsigned long q = 0; q < v.kCreationRequirements.GetNumItems(); ++q)
                    {
                        const auto* r = v.kCreationRequirements.Get(q);
                        EXPECT_NE(V(k, r->wItemType, r->wItemVariation), nullptr) << "a resource of no item";
                        kKinds.push_back({r->wItemType, r->wItemVariation});
                    }
                    std::sort(kKinds.begin(), kKinds.end());
                    nTwice += std::adjacent_find(kKinds.begin(), kKinds.end()) != kKinds.end();
                }
            }
            EXPECT_EQ(dwLow, 1u);
            EXPECT_EQ(dwHigh, 17u);
            EXPECT_GE(nTwice, 1u);
            EXPECT_GE(nAbove15, 1u);
            // Cooking: two of level 1 in file order, and a variation that
            // needs the skill but lists nothing to make it from.
            Popup(w, 21);
            ASSERT_GE(Levels(w), 2u);
            const C::CCraftingData& a = *w.kRecipes.Get(0);
            const C::CCraftingData& b = *w.kRecipes.Get(1);
            EXPECT_EQ(a.lpVariation->dwCreationSkillLevel, b.lpVariation->dwCreationSkillLevel);
            EXPECT_LT(std::make_pair(a.wCategory, a.wVariation), std::make_pair(b.wCategory, b.wVariation));
            unsigned long nSkillOnly = 0;
            auto& t = k.World()->GetRules()->GetBasicItemTemplate();
            for (unsigned long c = 0; c < t.GetNumItems(); ++c)
                for (unsigned long v = 0; t.Get(c) && v < t.Get(c)->GetNumVariations(); ++v)
                {
                    const CVariation* i = t.Get(c)->GetVariation(v);
                    if (i->dwCreationSkill != None && i->kCreationRequirements.GetNumItems() == 0)
                        for (unsigned long r = 0; r < w.kRecipes.GetNumItems(); ++r, ++nSkillOnly)
                            EXPECT_NE(w.kRecipes.Get(r)->lpVariation, i) << "listed without requirements";
                }
            EXPECT_GT(nSkillOnly, 0u);
            // Setting 2 leaves out the recipes above level 15.
            unsigned long nSetting2 = 0;
            p->SetMaxPlayerLevel(2);
            for (unsigned long s : {19ul, 21ul, 22ul, 23ul, 24ul, 25ul, 26ul})
            {
                Popup(w, s);
                nSetting2 += Levels(w);
            }
            EXPECT_EQ(nSetting2, nAll - nAbove15);
            // Materials with the sample's racial material and special
            // modifier for them (the last of each) at their level: neither
            // counts as a resource.
            CDataBase_Rules& r = *k.World()->GetRules();
            const unsigned long dwRacial = r.GetRacialMaterialItemTemplate().GetNumItems() - 1;
            const unsigned long dwSpecial = r.GetSpecialItemTemplate().GetNumItems() - 1;
            ASSERT_TRUE(r.GetRacialMaterialItemTemplate()[dwRacial]->Fits(24, 30));
            ASSERT_TRUE(r.GetSpecialItemTemplate()[dwSpecial]->Fits(24, 30));
            CDataBase_ItemInstance kFine, kPure, kPlain;
            ASSERT_EQ(k.World()->GenerateSpecifiedItem(24, 0, 30, 30, 2, 2, dwRacial, 1, None, None, kFine), Res_Ok);
            ASSERT_EQ(r.GenerateSpecifiedItem(24, CDataBase_Rules::Generate_Special, 30, 30, 2, 2, None, 1, dwSpecial,
                                              None, kPure),
                      Res_Ok);
            ASSERT_EQ(k.World()->GenerateSpecifiedItem(24, 0, 1, 1, 2, 2, None, 1, None, None, kPlain), Res_Ok);
            d.kItems[0] = kFine;
            d.kItems[1] = kPure;
            d.kItems[2] = kPlain;
            EXPECT_EQ(w.CountResource(d, 24, 1), CountBagItems(d, 24, 1) - kFine.wNumItems - kPure.wNumItems);
        },
        1, W, H);
}

TEST(Crafting, RecipesResourcesCraftingAndRecords)
{
    RunInGame(
        [](CInGame& k) {
            CDataBase_CreatureData& d = Prepare(k);
            ClearRecipes(k);
            CDataBase_PlayerData* p = k.World()->GetPlayerData();
            // Skill 19: levels 3, 1, 3, 17, 18 in file order; one without
            // requirements and one of another skill are never listed.
            Recipe(k, 0, 0, 19, 3, {{24, 0, 3}});
            Recipe(k, 0, 1, 19, 1, {{24, 0, 1}});
            Recipe(k, 0, 2, 19, 3, {{24, 1, 2}, {24, 1, 3}});
            Recipe(k, 0, 3, 19, 17, {{24, 0, 1}});
            Recipe(k, 1, 0, 19, 18, {{24, 0, 1}});
            Recipe(k, 1, 1, 19, 1, {});
            Recipe(k, 1, 2, 20, 1, {{24, 0, 1}});
            CCraft f(k);
            C& w = f.w;
            p->SetMaxPlayerLevel(3);
            f.Open(k);
            std::vector<std::pair<unsigned long, unsigned long>> kOrder;
            EXPECT_EQ(Levels(w, &kOrder), 4u);
            const std::vector<std::pair<unsigned long, unsigned long>> kExpected = {{0, 1}, {0, 0}, {0, 2}, {0, 3}};
            EXPECT_EQ(kOrder, kExpected);
            ASSERT_NE(w.lpRecipeList, nullptr);
            EXPECT_EQ(w.lpRecipeList->GetNumLines(), 4u);
            // The upper-cased name of the variation.
            const std::wstring kName = w.kRecipes.Get(0)->kName.Get();
            EXPECT_FALSE(kName.empty());
            for (wchar_t c : kName)
                EXPECT_FALSE(c >= L'a' && c <= L'z') << std::string(kName.begin(), kName.end());
            // C's toupper for the characters up to 255 (in the "C" locale only
            // a-z change); those above 255 are kept as they are.
            CSys_String* lpName = k.g->GetGuiRenderer()->GetLanguage()->GetText(V(k, 0, 1)->kName.Get());
            ASSERT_NE(lpName, nullptr);
            const std::wstring kOriginal = lpName->Get();
            *lpName = L"b\u00e9\u0431\u4e2dz";
            w.BuildRecipes();
            EXPECT_STREQ(w.kRecipes.Get(0)->kName.Get(), L"B\u00e9\u0431\u4e2dZ");
            *lpName = kOriginal.c_str();
            p->SetMaxPlayerLevel(2);
            w.BuildRecipes();
            EXPECT_EQ(Levels(w), 3u) << "setting 2: up to level 15";
            p->SetMaxPlayerLevel(3);
            w.BuildRecipes();

            // Two stacks of 2 for a need of 3: the first cleared, the second
            // keeps 1; a racial and a special item are neither counted nor used.
            Put(d.kItems[0], 24, 0, 2);
            Put(d.kItems[1], 24, 0, 4).wRaceMaterialTemplate = 0;
            Put(d.kItems[2], 24, 0, 2);
            Put(d.kItems[3], 24, 0, 9).wSpecialModifierTemplate = 1;
            EXPECT_EQ(w.CountResource(d, 24, 0), 4u);
            EXPECT_TRUE(w.HasResources(d, 0, 0));
            // The craft click needs the skill level.
            d.cSkills[19] = 2;
            ASSERT_NE(w.lpGridSlots[1], nullptr);
            Clicked(w, w.lpGridSlots[1]); // recipe 1: (0, 0), level 3
            EXPECT_EQ(w.iSelected, 1);
            Clicked(w, w.lpCraft);
            EXPECT_EQ(w.bCrafting, 0);
            d.cSkills[19] = 5;
            const unsigned long dwBefore = p->GetAchievementPoints(129);
            Clicked(w, w.lpCraft);
            ASSERT_EQ(w.bCrafting, 1);
            EXPECT_FLOAT_EQ(w.fCraftTimer, 0.1f);
            EXPECT_TRUE(d.kItems[0].IsEmpty());
            EXPECT_EQ(d.kItems[2].wNumItems, 1u);
            EXPECT_EQ(d.kItems[1].wNumItems, 4u);
            EXPECT_EQ(d.kItems[3].wNumItems, 9u);
            // Ticks of 0.05 run the timer down; the first larger one finishes.
            w.MoveTime(0.05f, 0);
            EXPECT_NEAR(w.fCraftTimer, 0.05f, 1e-6f);
            w.MoveTime(0.05f, 0);
            EXPECT_EQ(w.bCrafting, 1);
            EXPECT_EQ(f.kParent.kReports.size(), 0u);
            w.MoveTime(0.2f, 0);
            EXPECT_EQ(w.bCrafting, 0);
            ASSERT_EQ(f.kParent.kReports.size(), 1u);
            EXPECT_EQ(f.kParent.kReports[0].dwType, 1u);
            // Into the first free usable place: slot 0, emptied by the craft.
            EXPECT_EQ(d.kItems[0].wItemTemplate, 0u);
            EXPECT_EQ(d.kItems[0].wVariation, 0u);
            EXPECT_EQ(p->GetAchievementPoints(129), dwBefore + 1);
            // A kind listed twice: 3 held passes both needs (2 and 3); the
            // use takes 2, then the last 1.
            Clicked(w, w.lpGridSlots[2]);
            Put(d.kItems[10], 24, 1, 3);
            EXPECT_TRUE(w.HasResources(d, 0, 2));
            Clicked(w, w.lpCraft);
            EXPECT_EQ(w.bCrafting, 1);
            EXPECT_EQ(CountBagItems(d, 24, 1), 0u);
            w.MoveTime(0.2f, 0);
            EXPECT_EQ(f.kParent.kReports.size(), 2u);

            // No free usable place: the click does nothing, nothing is used.
            Clicked(w, w.lpGridSlots[0]); // (0, 1), one of (24, 0)
            std::vector<CDataBase_ItemInstance> kSaved(d.kItems, d.kItems + CDataBase_CreatureData::NumItems);
            for (unsigned long s = 0; s < 84; ++s)
                if (d.kItems[s].IsEmpty())
                    Put(d.kItems[s], 23, 0, 1);
            Put(d.kItems[900], 24, 0, 5); // beyond the bags' sizes: not reachable, still a resource
            d.kItems[899].Reset();
            EXPECT_EQ(C::FindFreePlace(d), None);
            Clicked(w, w.lpCraft);
            EXPECT_EQ(w.bCrafting, 0);
            EXPECT_EQ(d.kItems[900].wNumItems, 5u);
            std::copy(kSaved.begin(), kSaved.end(), d.kItems);
            // An item that cannot be made at the finish: the used items come back.
            Put(d.kItems[20], 24, 0, 1);
            const unsigned long dwHeld = w.CountResource(d, 24, 0);
            Clicked(w, w.lpCraft);
            ASSERT_EQ(w.bCrafting, 1);
            EXPECT_EQ(w.CountResource(d, 24, 0), dwHeld - 1);
            w.wCraftVariation = 77;
            w.MoveTime(0.2f, 0);
            EXPECT_EQ(w.CountResource(d, 24, 0), dwHeld);
            EXPECT_EQ(f.kParent.kReports.size(), 2u);

            // A skill without achievement (20, brewing): nothing counted.
            EXPECT_EQ(Popup(w, 20), Unprocessed);
            EXPECT_EQ(w.dwSkill, 20u);
            EXPECT_EQ(w.iSelected, -1);
            EXPECT_EQ(w.dwPage, 0u);
            ASSERT_EQ(Levels(w), 1u);
            d.cSkills[20] = 1;
            unsigned long kAll[143];
            for (unsigned long a = 0; a < 143; ++a)
                kAll[a] = p->GetAchievementPoints(a);
            Clicked(w, w.lpGridSlots[0]);
            Clicked(w, w.lpCraft);
            w.MoveTime(0.2f, 0);
            EXPECT_EQ(f.kParent.kReports.size(), 3u);
            for (unsigned long a = 129; a <= 135; ++a)
                EXPECT_EQ(p->GetAchievementPoints(a), kAll[a]) << a;
            // A chance of 100 or more always gives the special modifier.
            Popup(w, 19);
            Clicked(w, w.lpGridSlots[0]);
            d.cSkills[19] = 95;
            Put(d.kItems[30], 24, 0, 1);
            Clicked(w, w.lpCraft);
            w.MoveTime(0.2f, 0);
            ASSERT_EQ(f.kParent.kReports.size(), 4u);
            bool bModifier = false;
            for (const CDataBase_ItemInstance& i : d.kItems)
                bModifier |= i.wItemTemplate == 0 && i.wVariation == 1 &&
                             i.wSpecialModifierTemplate != CDataBase_ItemInstance::Empty;
            EXPECT_TRUE(bModifier);

            // Level 1, L 1, no use: C = 11. Seeded, 300 crafts give about one
            // in nine with the modifier (the item's making draws from rand()
            // too, so the count is not fixed by the seed alone).
            d.cSkills[19] = 1;
            const auto Modified = [&](unsigned int dwSeed) {
                std::srand(dwSeed);
                int n = 0;
                for (int i = 0; i < 300; ++i)
                {
                    Put(d.kItems[40], 24, 0, 1);
                    Clicked(w, w.lpCraft);
                    w.MoveTime(0.2f, 0);
                    for (CDataBase_ItemInstance& m : d.kItems)
                        if (m.wItemTemplate == 0 && m.wVariation == 1)
                        {
                            n += m.wSpecialModifierTemplate != CDataBase_ItemInstance::Empty;
                            m.Reset();
                        }
                }
                return n;
            };
            const int nFirst = Modified(77);
            EXPECT_GT(nFirst, 10);
            EXPECT_LT(nFirst, 70);
            // Pages 0 ... 2; an empty grid slot selects nothing that crafts.
            Clicked(w, w.lpNext);
            Clicked(w, w.lpNext);
            Clicked(w, w.lpNext);
            EXPECT_EQ(w.dwPage, 2u);
            Clicked(w, w.lpPrev);
            Clicked(w, w.lpPrev);
            Clicked(w, w.lpPrev);
            EXPECT_EQ(w.dwPage, 0u);
            Clicked(w, w.lpGridSlots[47]);
            EXPECT_EQ(w.iSelected, 47);
            EXPECT_EQ(w.GetRecipe(47), nullptr);
            Put(d.kItems[31], 24, 0, 5);
            Clicked(w, w.lpCraft);
            EXPECT_EQ(w.bCrafting, 0);
            EXPECT_EQ(w.RenderResources(), Res_Error);

            // Tooltip records: grid with and without a recipe, resource slot,
            // recipe list row.
            Moved(w, w.lpGridSlots[0]);
            EXPECT_EQ(k.g->dwMouseOverItemIndex, 0u);
            EXPECT_EQ(k.g->dwMouseOverItemKind, 4u);
            EXPECT_EQ(w.iTooltipState, 0);
            EXPECT_EQ(w.kHoverPreview.wItemTemplate, 0u);
            Moved(w, w.lpGridSlots[40]);
            EXPECT_EQ(k.g->dwMouseOverItemIndex, None);
            EXPECT_EQ(w.iTooltipState, -1);
            Moved(w, w.lpResourceSlots[6]);
            EXPECT_EQ(k.g->dwMouseOverItemIndex, 6u);
            EXPECT_EQ(w.iTooltipState, 2);
            const float h = w.lpRecipeList->GetLineHeight();
            const float y0 = w.lpRecipeList->GetScreenY() + w.lpRecipeList->GetClientTopBorder();
            MouseAt(k, w.lpRecipeList->GetScreenX() - 500.0f, y0 + h + h / 2); // x is not tested
            SG_CommandNotify kMove(w.lpRecipeList, Message_MouseMove, 0, nullptr);
            w.GuiMessageCallback(w.GetWindow(), w.lpRecipeList, Message_CopyMessage, 0, &kMove);
            EXPECT_EQ(k.g->dwMouseOverItemIndex, None);
            EXPECT_EQ(k.g->dwMouseOverItemKind, 4u);
            EXPECT_EQ(w.iTooltipState, 0);
            EXPECT_EQ(w.iSelectedVariation, static_cast<long>(w.kRecipes.Get(1)->wVariation));
            // On a row's edge nothing is chosen.
            w.iSelectedVariation = -7;
            MouseAt(k, w.lpRecipeList->GetScreenX() + 20.0f, y0 + h);
            w.GuiMessageCallback(w.GetWindow(), w.lpRecipeList, Message_CopyMessage, 0, &kMove);
            EXPECT_EQ(w.iSelectedVariation, -7);

            // The close copy hides; the skill menu lists the seven menu skills.
            Clicked(w, w.lpSkillButton);
            k.lpSystem->GetGui()->MoveTime(0.5f);
            CG_Popup* lpMenu = static_cast<CG_Popup*>(CG_Window::GetFocusMouseWindow());
            ASSERT_TRUE(lpMenu && lpMenu->GetType() == GuiType_Popup);
            ASSERT_EQ(lpMenu->GetNumItems(), 7u);
            const unsigned long kMenu[7] = {19, 21, 22, 23, 24, 25, 26};
            for (unsigned long i = 0; i < 7; ++i)
                EXPECT_EQ(lpMenu->GetItem(i)->dwID, kMenu[i]);
            paneltest::ClickAt(k, lpMenu->GetScreenX() + 20.0f, lpMenu->GetScreenY() + 24.0f * 2 + 12.0f);
            k.lpSystem->GetGui()->MoveTime(1.0f);
            EXPECT_EQ(w.dwSkill, 22u);
            Clicked(w, w.lpClose);
            EXPECT_EQ(w.GetWindow()->GetWindowState(), static_cast<unsigned long>(CG_Window::State_Hiding));
        },
        1, W, H);
}

TEST(Crafting, GridGlowResourcesAndTooltipReadBack)
{
    RunInGame(
        [](CInGame& k) {
            CDataBase_CreatureData& d = Prepare(k);
            ClearRecipes(k);
            Recipe(k, 0, 0, 19, 1, {{24, 0, 3}});
            Recipe(k, 0, 1, 19, 9, {{24, 0, 1}});
            CCraft f(k);
            C& w = f.w;
            f.Open(k);
            ASSERT_TRUE(WaitFor(k, w.hItemsTexture));
            ASSERT_TRUE(WaitFor(k, w.hGlowTexture));
            d.cSkills[19] = 5;
            Put(d.kItems[0], 24, 0, 2);
            Clicked(w, w.lpGridSlots[0]);
            CG_Window* g0 = w.lpGridSlots[0];
            CG_Window* g1 = w.lpGridSlots[1];
            int iw = 0, ih = 0;
            std::vector<unsigned long> px = Draw(
                k, [&] { w.RenderRecipeGrid(); }, &iw, &ih);
            // Recipe 0 bright, recipe 1 (level 9 > 5) at 0.1: near the background.
            const auto Mid = [&](CG_Window* g) {
                return At(px, iw, int(g->GetScreenX() + 4 + (g->GetWidth() - 6) / 2),
                          int(g->GetScreenY() + 2 + (g->GetHeight() - 6) / 2));
            };
            EXPECT_GT(Near(Mid(g0), 0x404040), 30);
            EXPECT_LT(Near(Mid(g1), 0x404040), Near(Mid(g0), 0x404040));
            // The glow ring (gold) around the selected slot.
            const int dwGold = CountNear(px, iw, ih, int(g0->GetScreenX()) - 1, int(g0->GetScreenY()) - 3,
                                         int(g0->GetWidth()) + 6, int(g0->GetHeight()) + 4, 0xF0C040, 40);
            EXPECT_GT(dwGold, 10);
            EXPECT_EQ(CountNear(px, iw, ih, int(g1->GetScreenX()) + 6, int(g1->GetScreenY()), int(g1->GetWidth()) - 8,
                                int(g1->GetHeight()), 0xF0C040, 40),
                      0);
            // The resources: the icon dimmed (2 of 3) and "2/3" in the slot's corner.
            CG_Window* s = w.lpResourceSlots[0];
            ASSERT_NE(s, nullptr);
            px = Draw(
                k, [&] { w.RenderResources(); }, &iw, &ih);
            const int dwText = 100 * 20 - CountNear(px, iw, ih, int(s->GetScreenX() + s->GetWidth()) - 105,
                                                    int(s->GetScreenY() + s->GetHeight()) - 20, 100, 20, 0x404040, 3);
            EXPECT_GT(dwText, 10);
            const unsigned long dwDim = At(px, iw, int(s->GetScreenX() + s->GetWidth() / 2), int(s->GetScreenY() + 12));
            Put(d.kItems[1], 24, 0, 1);
            px = Draw(
                k, [&] { w.RenderResources(); }, &iw, &ih);
            EXPECT_NE(At(px, iw, int(s->GetScreenX() + s->GetWidth() / 2), int(s->GetScreenY() + 12)), dwDim);
            // The tooltip box inside the tooltip list.
            w.lpRecipeList->SetSelectedLine(0);
            CG_List* t = w.lpTooltipList;
            px = Draw(
                k, [&] { w.RenderRecipeTooltip(); }, &iw, &ih);
            const int dwInside = int(t->GetWidth() * (t->GetHeight() - 12)) -
                                 CountNear(px, iw, ih, int(t->GetScreenX()), int(t->GetScreenY()) + 5,
                                           int(t->GetWidth()), int(t->GetHeight()) - 12, 0x404040, 3);
            EXPECT_GT(dwInside, 200);
            // The box starts at the list's left border and below its top border.
            int iLeftmost = iw, iTopmost = ih;
            for (int y = 0; y < ih; ++y)
                for (int x = 0; x < iw; ++x)
                    if (Near(At(px, iw, x, y), 0x404040) > 3)
                    {
                        iLeftmost = std::min(iLeftmost, x);
                        iTopmost = std::min(iTopmost, y);
                    }
            EXPECT_GE(iLeftmost, int(t->GetScreenX()) + 5);
            EXPECT_LE(iLeftmost, int(t->GetScreenX()) + 8);
            EXPECT_GE(iTopmost, int(t->GetScreenY()) + 16);
            EXPECT_LE(iTopmost, int(t->GetScreenY()) + 19);
            // The list draws its rows.
            px = Draw(
                k, [&] { w.RenderRecipeList(); }, &iw, &ih);
            CG_List* l = w.lpRecipeList;
            EXPECT_GT(int(l->GetWidth() * 30) - CountNear(px, iw, ih, int(l->GetScreenX()), int(l->GetScreenY()) + 12,
                                                          int(l->GetWidth()), 30, 0x404040, 3),
                      50);
        },
        1, W, H);
}

TEST(Crafting, BadRecipesAndASeededFuzzOfClicks)
{
    RunInGame(
        [](CInGame& k) {
            CDataBase_CreatureData& d = Prepare(k);
            ClearRecipes(k);
            // Counts 0 and 65535, unknown categories, skills and levels out of range.
            Recipe(k, 0, 0, 19, 1, {{24, 0, 0}});
            Recipe(k, 0, 1, 19, 1, {{24, 0, 65535}});
            Recipe(k, 0, 2, 19, 2, {{200, 0, 1}, {24, 99, 1}});
            Recipe(k, 0, 3, 19, 1000, {{24, 0, 1}});
            Recipe(k, 1, 0, 255, 1, {{24, 0, 1}});
            Recipe(k, 1, 1, 0, None, {{24, 0, 1}});
            Recipe(k, 1, 2, 19, 3,
                   {{24, 0, 1},
                    {24, 1, 1},
                    {24, 2, 1},
                    {24, 3, 1},
                    {25, 0, 1},
                    {25, 1, 1},
                    {25, 2, 1},
                    {25, 3, 1},
                    {26, 0, 1},
                    {26, 1, 1},
                    {26, 2, 1},
                    {27, 0, 1}});
            CCraft f(k);
            C& w = f.w;
            f.Open(k);
            EXPECT_EQ(Levels(w), 4u);
            EXPECT_EQ(w.RenderRecipeList(), Res_Ok);
            EXPECT_EQ(w.RenderRecipeGrid(), Res_Ok);
            k.lpSystem->GetGraphics()->GetSpriteRenderer()->Clear();
            // From here every recipe needs something.
            V(k, 0, 0)->kCreationRequirements.Get(0)->wNumItems = 1;
            // 1,050 stacks of 65535: the count stops at 65535.
            for (CDataBase_ItemInstance& i : d.kItems)
                Put(i, 24, 0, 65535);
            EXPECT_EQ(w.CountResource(d, 24, 0), 65535u);
            EXPECT_TRUE(w.HasResources(d, 0, 1));
            for (CDataBase_ItemInstance& i : d.kItems)
                i.Reset();
            d.cSkills[19] = 10;
            // Fuzz: no resources at all, then a few; nothing is made without them.
            std::mt19937 kRandom(1234);
            std::vector<CG_Window*> kControls = {w.lpClose,     w.lpCraft,      w.lpSkillButton, w.lpTitle, w.lpDecor,
                                                 w.lpResources, w.lpRecipeList, w.lpTooltipList, w.lpNext,  w.lpPrev};
            kControls.insert(kControls.end(), w.lpResourceSlots, w.lpResourceSlots + C::NumResources);
            kControls.insert(kControls.end(), w.lpGridSlots, w.lpGridSlots + C::NumGridSlots);
            const unsigned long kMessages[] = {Message_Clicked, Message_MouseMove, Message_DataChanged, Message_Render};
            const auto Fuzz = [&](int n) {
                for (int i = 0; i < n; ++i)
                {
                    CG_Window* c = kControls[kRandom() % kControls.size()];
                    const unsigned long m = kMessages[kRandom() % 4];
                    switch (kRandom() % 6)
                    {
                        case 0: Popup(w, kRandom() % 256); break;
                        case 1: w.MoveTime(0.01f * (kRandom() % 30), 0); break;
                        case 2: Moved(w, c); break;
                        default: {
                            MouseAt(k, float(kRandom() % W), float(kRandom() % H));
                            SG_CommandNotify kCopy(c, m, kRandom() % 2 ? GUIState_PostChildRender : 0, nullptr);
                            w.GuiMessageCallback(w.GetWindow(), c, Message_CopyMessage, 0, &kCopy);
                        }
                    }
                }
                w.MoveTime(1.0f, 0);
                k.lpSystem->GetGraphics()->GetSpriteRenderer()->Clear();
            };
            Fuzz(2500);
            EXPECT_EQ(f.kParent.kReports.size(), 0u);
            for (const CDataBase_ItemInstance& i : d.kItems)
                EXPECT_TRUE(i.IsEmpty());
            // Ten plain (24, 0): every item made took at least one.
            Put(d.kItems[0], 24, 0, 10);
            Fuzz(2500);
            unsigned long dwMade = 0;
            for (const SReport& r : f.kParent.kReports)
                dwMade += r.dwType == 1;
            EXPECT_LE(dwMade + CountBagItems(d, 24, 0), 10u);
        },
        1, W, H);
}
