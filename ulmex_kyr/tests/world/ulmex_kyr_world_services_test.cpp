// The world's services: item names with the language, the gameplay time,
// the object level of detail, the panel positions, the script events,
// creature counts, the effect materials and the wait for the streamer.
#include "ulmex_kyr_test_rules.h"
#include "ulmex_kyr_test_sampleworld.h"

#include "core_system_language.h"
#include "core_test_files.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

using namespace kyrtest;

namespace
{
const wchar_t* const kWolf = L"gamedata\\kyr\\creatures\\level_a\\monsters\\forest_wolf\\male_a.creature";

// A UTF-16 language file (byte-order mark, CR LF).
std::wstring WriteLanguage(CTestFiles& kFiles, const std::wstring& kText)
{
    // The mark FF FE means little-endian, so the low byte of each character is written first
    // below.
    std::vector<unsigned char> kBytes = {0xFF, 0xFE};
    for (wchar_t c : kText)
    {
        // The line feed itself is still written by the common code after this block, so only the
        // carriage return is added here.
        if (c == L'\n')
        {
            kBytes.push_back('\r');
            kBytes.push_back(0);
        }
        kBytes.push_back(static_cast<unsigned char>(c & 0xFF));
        kBytes.push_back(static_cast<unsigned char>(c >> 8));
    }
    return kFiles.WithBytes(L"world_names.txt", kBytes);
}

// An item of category 22, variation v, with the modifiers (0xFFFF none).
CDataBase_ItemInstance Item(unsigned short v, unsigned short wMaterial, unsigned short wSpecial, unsigned short wSet,
                            unsigned long dwFlags = 0, unsigned short wCount = 1)
{
    CDataBase_ItemInstance k;
    k.wItemTemplate = 22;
    k.wVariation = v;
    k.wRaceMaterialTemplate = wMaterial;
    k.wSpecialModifierTemplate = wSpecial;
    k.wSetModifierTemplate = wSet;
    k.dwFlags = dwFlags;
    k.wNumItems = wCount;
    // The name is left empty here, and the name test copies each row's own spell name in before
    // the call.
    k.kSpellData.szName[0] = 0;
    return k;
}
} // namespace

TEST(WorldServices, TheFullItemNameOfEachKind)
{
    CTestFiles kFiles;
    CSys_Language kLanguage;
    // Each entry is a key followed by its text in braces. The rules below hold only the keys, so a
    // name that comes out as text proves the lookup went through the language.
    ASSERT_EQ(kLanguage.AppendFromFile(WriteLanguage(kFiles, L"addkey: t\\axe\n{\nAxe\n}\n"
                                                             L"addkey: t\\arrows\n{\nArrows\n}\n"
                                                             L"addkey: t\\iron\n{\nIron\n}\n"
                                                             L"addkey: t\\fire\n{\nof Fire\n}\n"
                                                             L"addkey: t\\set\n{\nWolf Set\n}\n"
                                                             L"addkey: game\\game_ex\\itemtooltip_scroll_of_"
                                                             L"crafting_title\n{\nRecipe\n}\n")
                                           .c_str(),
                                       0),
              Res_Ok);
    std::unique_ptr<CKyr_World> lpWorld(new CKyr_World);
    CDataBase_Rules& kRules = *lpWorld->GetRules();
    FillEmptyCategories(kRules);
    // The order of adding gives the variation number: the axe becomes variation 0 and the arrows
    // variation 1, which is what the rows pass to Item.
    AddVariation(*kRules.GetBasicItemTemplate()[22], 0, 10)->kName = L"t\\axe";
    CDataBase_ItemCategory::CItem* lpArrows = AddVariation(*kRules.GetBasicItemTemplate()[22], 0, 10);
    lpArrows->kName = L"t\\arrows";
    // A stack size above one is what brings the count into the name, as in Arrows (3/20). The axe,
    // with a single item, shows none.
    lpArrows->dwMaxInStack = 20;
    // Each modifier is the first in its own table, so index 0 in a row selects iron, fire or the
    // wolf set depending on the argument's place.
    AddModifier(kRules.GetRacialMaterialItemTemplate(), {22})->kName = L"t\\iron";
    AddModifier(kRules.GetSpecialItemTemplate(), {22})->kName = L"t\\fire";
    AddModifier(kRules.GetSetItemTemplate(), {22})->kName = L"t\\set";

    const unsigned short N = 0xFFFF;
    const unsigned long NI = CDataBase_ItemInstance::Flag_NotIdentified;
    // The material goes before the base name and the special modifier after it. A set name
    // replaces all three and ends with a reset tag and a space. An item that is not identified
    // hides its modifiers, even the set. A recipe takes its title from the language and ignores
    // the modifiers, and a spell name replaces the composed name.
    struct SRow
    {
        const char* lpWhat;
        CDataBase_ItemInstance kItem;
        const wchar_t* lpSpell;
        const wchar_t* lpName;
    } kRows[] = {
        {"plain", Item(0, N, N, N), L"", L"Axe"},
        {"material", Item(0, 0, N, N), L"", L"Iron Axe"},
        {"material and special", Item(0, 0, 0, N), L"", L"Iron Axe of Fire"},
        {"special", Item(0, N, 0, N), L"", L"Axe of Fire"},
        {"set", Item(0, 0, 0, 0), L"", L"<color:#FF80FF80>Wolf Set<reset> "},
        {"not identified", Item(0, 0, 0, 0, NI), L"", L"Axe"},
        {"not identified, its spell's name", Item(0, 0, 0, 0, NI), L"Frost Bolt", L"Frost Bolt"},
        {"own spell name", Item(0, N, N, N), L"Frost Bolt", L"Frost Bolt"},
        {"recipe", Item(0, 0, 0, 0, CDataBase_ItemInstance::Flag_Recipe), L"", L"Recipe"},
        {"stack", Item(1, N, N, N, 0, 3), L"", L"Arrows (3/20)"},
        {"stack with a material", Item(1, 0, N, N, 0, 20), L"", L"Iron Arrows (20/20)"},
    };
    lpWorld->SetLanguage(&kLanguage);
    // The rows are not const because the spell name is copied into each item before the call.
    for (SRow& r : kRows)
    {
        SCOPED_TRACE(r.lpWhat);
        std::wcscpy(r.kItem.kSpellData.szName, r.lpSpell);
        wchar_t szName[256];
        ASSERT_EQ(lpWorld->GetFullItemName(r.kItem, szName, 256), Res_Ok);
        EXPECT_STREQ(szName, r.lpName);
    }

    // The destination's size.
    CDataBase_ItemInstance kAxe = Item(0, 0, 0, N);
    // The buffer starts full of x so that a missing terminator or a missing write shows. Iron Axe
    // of Fire is cut to four characters and the terminator, and that still counts as success.
    wchar_t szShort[5] = {L'x', L'x', L'x', L'x', L'x'};
    EXPECT_EQ(lpWorld->GetFullItemName(kAxe, szShort, 5), Res_Ok);
    EXPECT_STREQ(szShort, L"Iron");
    // Size 1 leaves room for the terminator alone, which is an empty text and not an error.
    EXPECT_EQ(lpWorld->GetFullItemName(kAxe, szShort, 1), Res_Ok);
    EXPECT_STREQ(szShort, L"");
    szShort[0] = L'x';
    EXPECT_EQ(lpWorld->GetFullItemName(kAxe, szShort, 0), Res_Error);
    EXPECT_EQ(szShort[0], L'x') << "size 0: nothing written";
    EXPECT_EQ(lpWorld->GetFullItemName(kAxe, nullptr, 5), Res_Error);

    // Items the rules cannot resolve, and no language: an empty text.
    struct SFail
    {
        const char* lpWhat;
        CDataBase_ItemInstance kItem;
        int bLanguage;
    } kFails[] = {
        {"no category", Item(0, N, N, N), 1},
        {"variation past the end", Item(2, N, N, N), 1},
        {"no language", Item(0, N, N, N), 0},
    };
    // Item always sets category 22, so the category the rules cannot resolve has to be put in
    // afterwards.
    kFails[0].kItem.wItemTemplate = 37;
    for (SFail& f : kFails)
    {
        SCOPED_TRACE(f.lpWhat);
        lpWorld->SetLanguage(f.bLanguage ? &kLanguage : nullptr);
        // The old text proves that a failing call clears the destination. A caller that ignores
        // the result then shows nothing rather than the name of an earlier item.
        wchar_t szName[16] = L"old";
        EXPECT_EQ(lpWorld->GetFullItemName(f.kItem, szName, 16), Res_Error);
        EXPECT_STREQ(szName, L"");
    }
    lpWorld->SetLanguage(nullptr);
}

TEST(WorldServices, TheGameplayTime)
{
    // Time counts from 10:00 on 17.7.1574, at 72 real seconds per game hour, with months of 30
    // days and years of 12 months. A year is 12 times 51,840, or 622,080 s, which is 172 h 48 min.
    // Dates before the start give zero instead of a negative or wrapped time.
    struct SRow
    {
        unsigned long d, m, y;
        float fHour;
        unsigned long h, mi, s;
    } kRows[] = {
        {17, 7, 1574, 10.0f, 0, 0, 0},    // the start
        {17, 7, 1574, 11.0f, 0, 1, 12},   // one game hour: 72 s
        {17, 7, 1574, 10.5f, 0, 0, 36},   // half of one
        {18, 7, 1574, 10.0f, 0, 28, 48},  // a day: 1,728 s
        {17, 8, 1574, 10.0f, 14, 24, 0},  // a month of 30 days: 51,840 s
        {17, 7, 1575, 10.0f, 172, 48, 0}, // a year of 12 months
        {17, 7, 1574, 9.0f, 0, 0, 0},     // before the start
        {1, 1, 1500, 0.0f, 0, 0, 0},
    };
    for (const SRow& r : kRows)
    {
        // The value 99 appears in no row, so an output the call leaves unwritten fails the checks.
        unsigned long h = 99, mi = 99, s = 99;
        EXPECT_EQ(CKyr_World::GetGameplayTime(r.d, r.m, r.y, r.fHour, h, mi, s), Res_Ok);
        EXPECT_EQ(h, r.h) << r.d << "." << r.m << "." << r.y << " " << r.fHour;
        EXPECT_EQ(mi, r.mi) << r.d << "." << r.m << "." << r.y << " " << r.fHour;
        EXPECT_EQ(s, r.s) << r.d << "." << r.m << "." << r.y << " " << r.fHour;
    }
    // The overload without a date reads the world's own clock and must agree with the static one:
    // 11:00 on the first day is 72 s.
    std::unique_ptr<CKyr_World> lpWorld(new CKyr_World);
    lpWorld->SetCurrentDay(17);
    lpWorld->SetCurrentMonth(7);
    lpWorld->SetCurrentYear(1574);
    lpWorld->SetCurrentHour(11.0f);
    unsigned long h, mi, s;
    EXPECT_EQ(lpWorld->GetGameplayTime(h, mi, s), Res_Ok);
    EXPECT_EQ(h * 3600 + mi * 60 + s, 72u);
}

TEST(WorldServices, TheObjectLevelOfDetail)
{
    // One row per level, one column per distance index. The distances need not grow along a row:
    // level 2 goes from 30 back to 20. Whole numbers of this size are exact in a float, so they
    // are compared without a tolerance.
    const float kTable[3][6] = {{30, 50, 70, 100, 100, 150}, {20, 30, 40, 60, 60, 100}, {20, 30, 20, 40, 40, 60}};
    std::unique_ptr<CKyr_World> lpWorld(new CKyr_World);
    for (unsigned long dwLevel = 0; dwLevel < 3; ++dwLevel)
    {
        EXPECT_EQ(lpWorld->SetObjectLevelOfDetail(dwLevel), Res_Ok);
        for (unsigned long i = 0; i < 6; ++i)
            EXPECT_EQ(lpWorld->GetObjectLevelOfDetailDistance(i), kTable[dwLevel][i]) << dwLevel << " " << i;
    }
    // A level past the table is accepted with Res_Ok but changes nothing. The loop above ended
    // with level 2, so its row must still be in force.
    for (unsigned long dwLevel : {3ul, 0xFFFFFFFFul})
    {
        EXPECT_EQ(lpWorld->SetObjectLevelOfDetail(dwLevel), Res_Ok);
        for (unsigned long i = 0; i < 6; ++i)
            EXPECT_EQ(lpWorld->GetObjectLevelOfDetailDistance(i), kTable[2][i]) << "unchanged";
    }
}

class WorldServicesOnTheSample : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tick state is static and outlives a world, so without this a test would start with
        // whatever the previous one left in it.
        CKyr_World::ResetProcessWideTickState();
        ASSERT_EQ(kWorld.Create(nullptr), Res_Ok);
    }
    CSampleWorld kWorld{SharedSampleWorldHost()};
};

TEST_F(WorldServicesOnTheSample, PanelPositionsAreThePlayersOrTheOrigin)
{
    // A position away from the origin on each axis, so that the fall back to the origin can be
    // seen.
    const CMath_Vector3 vOld(5, 5, 5);
    kWorld->SetGamblingPanelPlayerPosition(vOld);
    kWorld->SetTeleportPanelPlayerPosition(vOld);
    kWorld->SetShopHolderPlayerPosition(vOld);
    EXPECT_EQ(kWorld->MarkGamblingPanelPlayerPosition(), Res_Ok);
    EXPECT_EQ(kWorld->MarkTeleportPanelPlayerPosition(), Res_Ok);
    // Setting the store data also marks the shop position, even when the data is null.
    EXPECT_EQ(kWorld->SetCurrentStoreData(nullptr), Res_Ok);
    EXPECT_EQ(kWorld->GetGamblingPanelPlayerPosition().x, 0.0f) << "no player: the origin";
    EXPECT_EQ(kWorld->GetTeleportPanelPlayerPosition().y, 0.0f);
    EXPECT_EQ(kWorld->GetShopHolderPlayerPosition().z, 0.0f);

    CMath_VectorSpace vs;
    vs.Reset();
    vs.kPosition = CMath_Vector3(12.0f, 3.0f, 14.0f);
    ASSERT_EQ(kWorld->GetLevel()->AddDynamicEntityFromDataBase(kWolf, 900, vs), Res_Ok);
    CKyr_DynamicEntity* lpPlayer = kWorld->GetLevel()->GetDynamicEntityByID(900);
    ASSERT_NE(lpPlayer, nullptr);
    lpPlayer->Activate();
    // The level finds the local player by this flag. Without it the mark calls below would store
    // the origin again.
    lpPlayer->SetFlags(lpPlayer->GetFlags() | CKyr_Entity::Flag_LocalPlayer);
    ASSERT_EQ(kWorld->GetLevel()->GetDynamicEntityForLocalPlayer(), lpPlayer);
    // The position is read back from the entity, so the checks compare with where the player
    // stands and not with the spot that was asked for.
    const CMath_Vector3 p = lpPlayer->GetVS()->kPosition;
    EXPECT_EQ(kWorld->MarkUnlockPlayerPosition(), Res_Ok);
    EXPECT_EQ(kWorld->SetGodsPlayerPosition(), Res_Ok);
    EXPECT_EQ(kWorld->MarkPlayerHousePanelPlayerPosition(), Res_Ok);
    EXPECT_EQ(kWorld->GetUnlockPlayerPosition().x, p.x);
    EXPECT_EQ(kWorld->GetGodsPlayerPosition().z, p.z);
    EXPECT_EQ(kWorld->GetPlayerHousePanelPlayerPosition().y, p.y);

    // The wait for the streamer moves the camera to the player and ticks once.
    // (A tick shows in the hour, which each call advances.)
    kWorld->SetTimeAdvanceMultiplier(1.0f);
    // The clock moves by HourPerTick per tick at multiplier 1, which makes the hour a tick
    // counter: unchanged means no tick, one increment means exactly one.
    const float fHour = kWorld->GetCurrentHour();
    EXPECT_EQ(kWorld->SetBlockUntilStreamerIsFinished(0), Res_Ok);
    EXPECT_EQ(kWorld->GetCurrentHour(), fHour) << "0: no tick";
    EXPECT_EQ(kWorld->SetBlockUntilStreamerIsFinished(1), Res_Ok);
    EXPECT_EQ(kWorld->GetBlockUntilStreamerIsFinished(), 1);
    EXPECT_NEAR(kWorld->GetCurrentHour(), fHour + CKyr_World::HourPerTick, 1e-5f);
    // Only x and z are compared. The height of the camera is not part of this check.
    EXPECT_EQ(kWorld->GetCamera()->GetPosition().x, p.x);
    EXPECT_EQ(kWorld->GetCamera()->GetPosition().z, p.z);
}

// With no local player there is nothing to move the camera to, so the call must leave the clock
// alone and still report the flag as set.
TEST_F(WorldServicesOnTheSample, TheWaitWithoutAPlayerOnlyStoresTheFlag)
{
    const float fHour = kWorld->GetCurrentHour();
    EXPECT_EQ(kWorld->SetBlockUntilStreamerIsFinished(1), Res_Ok);
    EXPECT_EQ(kWorld->GetBlockUntilStreamerIsFinished(), 1);
    EXPECT_EQ(kWorld->GetCurrentHour(), fHour) << "no tick";
}

TEST_F(WorldServicesOnTheSample, ScriptEventsAndTheirBounds)
{
    EXPECT_EQ(kWorld->GetScriptEvent(0), CKyr_World::NoEvent);
    // NumScriptEvents is the first index out of range and gives the invalid value instead of
    // reading past the table.
    EXPECT_EQ(kWorld->GetScriptEvent(CKyr_World::NumScriptEvents), 0xFFFFFFFFu);
    // Index 0 stands for no event and has no name, so the loop starts at 1. Each index the world
    // holds must equal the one the shared script host registered under the same name.
    for (unsigned long i = 1; i < CKyr_World::NumScriptEvents; ++i)
    {
        EXPECT_EQ(kWorld->GetScriptEvent(i), SharedSampleWorldHost().kScripts.GetRegisteredEventIndex(CKyr_World::GetScriptEventName(i)))
            << i;
        EXPECT_NE(kWorld->GetScriptEvent(i), 0xFFFFFFFFu) << i;
    }
    EXPECT_EQ(CKyr_World::GetScriptEventName(0), nullptr);
    EXPECT_STREQ(CKyr_World::GetScriptEventName(12), L"Level Loaded");
    EXPECT_EQ(CKyr_World::GetScriptEventName(16), nullptr);
    // The list mixes index 0, valid events and indices past the named ones. A call with an index
    // that has no event still returns Res_Ok, so callers need no check of their own.
    for (unsigned long i : {0ul, 1ul, 11ul, 12ul, 13ul, 15ul, 16ul, 1000ul})
        EXPECT_EQ(kWorld->CallScriptEvent(i), Res_Ok) << i;
}

TEST_F(WorldServicesOnTheSample, CreatureCountsEmittersAndMaterials)
{
    EXPECT_EQ(kWorld->GetNumActiveCreaturesByName(nullptr), 0u);
    EXPECT_EQ(kWorld->GetNumActiveCreaturesByName(L"gamedata\\kyr\\creatures\\no_such.creature"), 0u);
    // A handle that refers to no creature counts zero, the same as a null or unknown name.
    CDataBase_CreatureHandle hEmpty;
    EXPECT_EQ(kWorld->GetNumActiveCreatures(hEmpty), 0u);
    // The sample world may already hold wolves, so the checks below count from here and not from
    // zero.
    const unsigned long dwBefore = kWorld->GetNumActiveCreaturesByName(kWolf);
    // The handle starts empty and is passed to each spawn. It must refer to the wolf afterwards,
    // since the count by handle has to match the count by name.
    CDataBase_CreatureHandle hWolf;
    for (int i = 0; i < 3; ++i)
    {
        CMath_VectorSpace vs;
        vs.Reset();
        vs.kPosition = CMath_Vector3(10.0f + i, 0.0f, 10.0f);
        CKyr_DynamicEntity* lpWolf = nullptr;
        ASSERT_EQ(kWorld->SpawnCustomCreature(hWolf, kWolf, vs, &lpWolf), Res_Ok);
        ASSERT_NE(lpWolf, nullptr);
        // The counts cover active creatures, so each wolf is switched on before it is counted.
        lpWolf->Activate();
    }
    EXPECT_EQ(kWorld->GetNumActiveCreaturesByName(kWolf), dwBefore + 3);
    EXPECT_EQ(kWorld->GetNumActiveCreatures(hWolf), dwBefore + 3);

    // An unknown emitter name gives the origin, which a caller cannot tell from an emitter that
    // really stands there.
    const CMath_Vector3 v = kWorld->GetCreatureEmitterPositionByName(L"no such emitter");
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_EQ(v.z, 0.0f);

    // The index equal to the count is the first one past the end. Both getters answer it with an
    // empty reference.
    CKyr_World::MaterialRef hShock = kWorld->GetShockwaveMaterial(CKyr_World::NumShockwaveMaterials);
    CKyr_World::MaterialRef hBlast = kWorld->GetExplosionMaterial(CKyr_World::NumExplosionMaterials);
    EXPECT_EQ(static_cast<CGraphics_Material*>(hShock), nullptr);
    EXPECT_EQ(static_cast<CGraphics_Material*>(hBlast), nullptr);

    // Any value but 0 would do here. It shows that ForceRefresh sets the logic frame back.
    kWorld->SetLogicFrameUpdate(7);
    EXPECT_EQ(kWorld->ForceRefresh(), Res_Ok);
    EXPECT_EQ(kWorld->GetLogicFrameUpdate(), 0u);
}
