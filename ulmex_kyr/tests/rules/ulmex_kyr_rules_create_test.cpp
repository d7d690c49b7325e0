// The rules object loading the game-rules files: the sample rules, the
// failure table of missing files, categories read each on its own, the item
// lookups, mutated copies of every sample file, and the sample content
// (language keys, the item-icon atlas).
#include "ulmex_kyr_rules.h"

#include "ulmex_kyr_database_iteminstance.h"

#include "ulmex_kyr_test_rules.h"

#include "core_graphics_framebuffer.h"
#include "core_system_language.h"
#include "core_test_blocktext.h"
#include "core_test_fuzz.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kyrtest;

namespace
{
const std::wstring kItems = std::wstring(RulesFolder()) + L"items\\basic_items_";

// The lines of the rules' own failures (the parser's note that a file was
// read from the disk, without packages, is not one).
size_t Failures(const blocktext::LogCapture& kLog)
{
    size_t n = 0;
    for (const std::wstring& kLine : kLog.kLines)
        n += kLine.find(L"...failed") != std::wstring::npos;
    return n;
}

// The sample's numbers of special modifiers and racial materials.
unsigned long SampleSpecials() { return CountSampleLines(L"unique_items.txt", L"addspecialmodifier:"); }
unsigned long SampleRacials() { return CountSampleLines(L"additional_items.txt", L"addadditionalitem:"); }

void ExpectSampleSizes(CDataBase_Rules& kRules)
{
    ASSERT_EQ(kRules.GetBasicItemTemplate().GetNumItems(), 37u);
    for (unsigned long c = 0; c < 37; ++c)
    {
        EXPECT_EQ(kRules.GetBasicItemTemplate()[c]->dwType, c);
        EXPECT_GT(kRules.GetBasicItemTemplate()[c]->GetNumVariations(), 1u) << c;
    }
    EXPECT_GE(SampleRacials(), 4u);
    EXPECT_GE(SampleSpecials(), 6u);
    EXPECT_EQ(kRules.GetRacialMaterialItemTemplate().GetNumItems(), SampleRacials());
    EXPECT_EQ(kRules.GetSpecialItemTemplate().GetNumItems(), SampleSpecials());
    EXPECT_EQ(kRules.GetSetItemTemplate().GetNumItems(), 2u);
    EXPECT_EQ(kRules.GetSkillGroupTemplate().GetNumItems(), 17u);
    EXPECT_EQ(kRules.GetSkillTemplate().GetNumItems(), 34u);
}
} // namespace

TEST(RulesCreate, SampleRulesLoadTwiceWithoutErrors)
{
    CDataBase_Rules kRules;
    blocktext::LogCapture kLog;
    EXPECT_EQ(kRules.Create(L"ignored\\folder"), Res_Ok);
    ASSERT_NO_FATAL_FAILURE(ExpectSampleSizes(kRules));
    EXPECT_EQ(kRules.Create(nullptr), Res_Ok);
    ASSERT_NO_FATAL_FAILURE(ExpectSampleSizes(kRules));
    EXPECT_EQ(Failures(kLog), 0u);
    // Runestones: the gods' runes in rune order, the activation runes and
    // the activation key (27-37) without a rune type, the spell runes from
    // 38 in rune order; 13 keys; and the relics.
    const CDataBase_ItemCategory& kRunes = *kRules.GetBasicItemTemplate()[33];
    ASSERT_EQ(kRunes.GetNumVariations(), 38u + 27u);
    for (unsigned long i = 0; i < 27; ++i)
    {
        EXPECT_EQ(kRunes.GetVariation(i)->dwRuneType, i);
        EXPECT_EQ(kRunes.GetVariation(38 + i)->dwRuneType, i);
    }
    for (unsigned long i = 27; i <= 37; ++i)
        EXPECT_EQ(kRunes.GetVariation(i)->dwRuneType, 0xFFFFFFFFul) << i;
    EXPECT_EQ(kRules.GetBasicItemTemplate()[21]->GetNumVariations(), 13u);
    EXPECT_GE(kRules.GetBasicItemTemplate()[36]->GetNumVariations(), 5u);
    EXPECT_EQ(kRules.GetSetItemTemplate()[0]->kSetComponents.GetNumItems(), 3u);
}

// Each missing file: its log line, its result, and the tables read before it
// still filled.
TEST(RulesCreate, MissingFilesTable)
{
    struct SCase
    {
        const wchar_t* lpFile;
        const wchar_t* lpLogLine;
        Result kResult;
        unsigned long dwSets, dwSpecials, dwBasics, dwRacials, dwMasteryTypes;
    };
    const unsigned long s = SampleSpecials(), r = SampleRacials();
    const SCase kCases[] = {
        {L"set_items.txt", L"...failed to load world set item template database", Res_Error, 0, 0, 0, 0, 0},
        {L"unique_items.txt", L"...failed to load world item template database", Res_Error, 2, 0, 0, 0, 0},
        {L"items\\basic_items_helms.txt",
         L"...failed to load world basic item component file "
         L"[gamedata\\kyr\\game_rules\\items\\basic_items_helms.txt]",
         Res_Ok, 2, s, 37, r, 17},
        {L"additional_items.txt", L"...failed to load world additional item template database", Res_Error, 2, s, 37, 0,
         0},
        {L"masteries.txt", L"...failed to load masteries template database", Res_Error, 2, s, 37, r, 0},
    };
    for (const SCase& k : kCases)
    {
        SCOPED_TRACE(std::string(k.lpFile, k.lpFile + wcslen(k.lpFile)));
        CRulesFixtureFolder kFolder(L"missing");
        kFolder.Remove(std::wstring(RulesFolder()) + k.lpFile);
        CDataBase_Rules kRules;
        blocktext::LogCapture kLog;
        EXPECT_EQ(kRules.Create(L""), k.kResult);
        EXPECT_TRUE(kLog.Has(k.lpLogLine));
        EXPECT_EQ(Failures(kLog), 1u);
        EXPECT_EQ(kRules.GetSetItemTemplate().GetNumItems(), k.dwSets);
        EXPECT_EQ(kRules.GetSpecialItemTemplate().GetNumItems(), k.dwSpecials);
        EXPECT_EQ(kRules.GetBasicItemTemplate().GetNumItems(), k.dwBasics);
        EXPECT_EQ(kRules.GetRacialMaterialItemTemplate().GetNumItems(), k.dwRacials);
        EXPECT_EQ(kRules.GetSkillGroupTemplate().GetNumItems(), k.dwMasteryTypes);
        if (k.dwBasics == 37)
            for (unsigned long c = 0; c < 37; ++c)
                EXPECT_EQ(kRules.GetBasicItemTemplate()[c]->dwType, c);
    }
}

// A missing category keeps every later category at its position, and a
// stray "}" ends only its own file.
TEST(RulesCreate, CategoriesAreReadEachOnItsOwn)
{
    CRulesFixtureFolder kFolder(L"categories");
    kFolder.Remove(kItems + L"pants.txt");
    // A stray "}" before the block: the file gives no template.
    std::vector<unsigned char> kStray = {0xFF, 0xFE};
    for (wchar_t c : std::wstring(L"}\r\naddbasicitem:\r\n{\r\ntype: gloves\r\n}\r\n"))
    {
        kStray.push_back(static_cast<unsigned char>(c));
        kStray.push_back(0);
    }
    kFolder.Replace(kItems + L"gloves.txt", kStray);
    CDataBase_Rules kRules;
    blocktext::LogCapture kLog;
    EXPECT_EQ(kRules.Create(L""), Res_Ok);
    ASSERT_EQ(kRules.GetBasicItemTemplate().GetNumItems(), 37u);
    for (unsigned long c = 0; c < 37; ++c)
        EXPECT_EQ(kRules.GetBasicItemTemplate()[c]->dwType, c);
    EXPECT_EQ(kRules.GetBasicItemTemplate()[1]->GetNumVariations(), 0u);
    EXPECT_EQ(kRules.GetBasicItemTemplate()[2]->GetNumVariations(), 0u);
    EXPECT_GT(kRules.GetBasicItemTemplate()[3]->GetNumVariations(), 0u);
    EXPECT_EQ(kRules.GetBasicItemTemplate()[36]->GetNumVariations(), 6u);
}

TEST(RulesLookups, ItemDataNameAndIcon)
{
    CDataBase_Rules kRules;
    FillEmptyCategories(kRules);
    CDataBase_ItemCategory::CItem* lpItem = AddVariation(*kRules.GetBasicItemTemplate()[22], 0, 20);
    lpItem->kName = L"game\\items\\potion";
    lpItem->wIcon = 86;
    AddModifier(kRules.GetRacialMaterialItemTemplate(), {22});
    AddModifier(kRules.GetSpecialItemTemplate(), {22});

    CDataBase_ItemInstance kItem;
    kItem.wItemTemplate = 22;
    kItem.wVariation = 0;
    kItem.wRaceMaterialTemplate = 0;
    kItem.wSpecialModifierTemplate = 1; // past the end: untouched
    CDataBase_ItemCategory* lpTemplate = nullptr;
    CDataBase_ItemCategory::CItem* lpVariation = nullptr;
    CDataBase_ItemTemplate_RacialMaterial* lpRacial = nullptr;
    auto* lpSentinel = reinterpret_cast<CDataBase_ItemTemplate_Special*>(&kItem);
    CDataBase_ItemTemplate_Special* lpSpecial = lpSentinel;
    EXPECT_EQ(kRules.GetItemData(kItem, &lpTemplate, &lpVariation, &lpRacial, &lpSpecial, nullptr), Res_Ok);
    EXPECT_EQ(lpTemplate, kRules.GetBasicItemTemplate()[22]);
    EXPECT_EQ(lpVariation, lpItem);
    EXPECT_EQ(lpRacial, kRules.GetRacialMaterialItemTemplate()[0]);
    EXPECT_EQ(lpSpecial, lpSentinel);
    EXPECT_STREQ(kRules.GetItemName(kItem), L"game\\items\\potion");

    // A variation past the end fills the template and leaves the variation.
    kItem.wVariation = 1;
    auto* lpVariationSentinel = reinterpret_cast<CDataBase_ItemCategory::CItem*>(&kItem);
    lpVariation = lpVariationSentinel;
    lpTemplate = nullptr;
    EXPECT_EQ(kRules.GetItemData(kItem, &lpTemplate, &lpVariation, nullptr, nullptr, nullptr), Res_Ok);
    EXPECT_EQ(lpTemplate, kRules.GetBasicItemTemplate()[22]);
    EXPECT_EQ(lpVariation, lpVariationSentinel);
    EXPECT_STREQ(kRules.GetItemName(kItem), L"");
    EXPECT_EQ(kRules.GetItemIcon(kItem, 1), 0xFFFF);
    kItem.wItemTemplate = 37;
    EXPECT_EQ(kRules.GetItemData(kItem, &lpTemplate, nullptr, nullptr, nullptr, nullptr), Res_Error);

    // A recipe shows the recipe scroll only when asked with 1.
    kItem.wItemTemplate = 22;
    kItem.wVariation = 0;
    kItem.dwFlags = CDataBase_ItemInstance::Flag_Recipe;
    EXPECT_EQ(kRules.GetItemIcon(kItem, 1), 751);
    EXPECT_EQ(kRules.GetItemIcon(kItem, 0), 86);
    kItem.dwFlags = 0;
    EXPECT_EQ(kRules.GetItemIcon(kItem, 1), 86);
    CDataBase_Effect kEffect;
    kEffect.iIcon = 42;
    EXPECT_EQ(kRules.GetEffectIcon(kEffect), 42);
}

// Create over mutated copies of each sample file: any result, no crash or
// hang, and one template per category (or none, when an earlier file
// failed).
TEST(RulesCreate, MutatedSampleFiles)
{
    CRulesFixtureFolder kFolder(L"mutated");
    const std::vector<std::wstring> kFiles = SampleRulesFiles();
    fuzztest::CBounds kBounds;
    unsigned int dwSeed = 6001;
    for (const std::wstring& kFile : kFiles)
    {
        const std::vector<unsigned char> kOriginal = kFolder.Read(kFile);
        fuzztest::CMutator kMutator(dwSeed++, {kOriginal},
                                    {fuzztest::Wide(L"}\r\n", false), fuzztest::Wide(L"addvariation:\r\n", false),
                                     fuzztest::Wide(L"addbasicitem:\r\n{\r\n", false),
                                     fuzztest::Wide(L"requires:\r\n", false), fuzztest::Wide(L"zone: 99", false)});
        for (int i = 0; i < 6; ++i)
        {
            kFolder.Replace(kFile, kMutator.Next());
            kBounds.Begin();
            {
                CDataBase_Rules kRules;
                blocktext::LogCapture kLog;
                kRules.Create(L"");
                const unsigned long n = kRules.GetBasicItemTemplate().GetNumItems();
                ASSERT_TRUE(n == 0 || n == 37) << n;
            }
            ASSERT_TRUE(kBounds.End(i));
        }
        kFolder.Replace(kFile, kOriginal);
    }
}

// Every name and description of the sample rules is a key of the language.
TEST(RulesContent, EveryNameKeyExistsInTheLanguage)
{
    CDataBase_Rules kRules;
    ASSERT_EQ(kRules.Create(L""), Res_Ok);
    CSys_Language kLanguage;
    ASSERT_EQ(kLanguage.AppendFromFile(L"languages\\kyr\\english\\language_reference.txt", 0), Res_Ok);
    std::vector<std::wstring> kKeys;
    for (unsigned long c = 0; c < 37; ++c)
    {
        const CDataBase_ItemCategory& kTemplate = *kRules.GetBasicItemTemplate()[c];
        for (unsigned long i = 0; i < kTemplate.GetNumVariations(); ++i)
        {
            kKeys.push_back(kTemplate.GetVariation(i)->kName.Get());
            kKeys.push_back(kTemplate.GetVariation(i)->kDescription.Get());
        }
    }
    for (unsigned long i = 0; i < kRules.GetSetItemTemplate().GetNumItems(); ++i)
        kKeys.push_back(kRules.GetSetItemTemplate()[i]->kName.Get());
    for (unsigned long i = 0; i < kRules.GetSpecialItemTemplate().GetNumItems(); ++i)
        kKeys.push_back(kRules.GetSpecialItemTemplate()[i]->kName.Get());
    for (unsigned long i = 0; i < kRules.GetRacialMaterialItemTemplate().GetNumItems(); ++i)
        kKeys.push_back(kRules.GetRacialMaterialItemTemplate()[i]->kName.Get());
    for (unsigned long i = 0; i < kRules.GetSkillTemplate().GetNumItems(); ++i)
        kKeys.push_back(kRules.GetSkillTemplate()[i]->kName.Get());
    blocktext::LogCapture kLog;
    for (const std::wstring& kKey : kKeys)
        EXPECT_STRNE(kLanguage.GetText(kKey.c_str())->Get(), L"~missing~") << std::string(kKey.begin(), kKey.end());
}

// The atlas the build makes: 2048 x 2048 A8R8G8B8 with the frame buffer's
// own DDS header, and every cell's patch naming the cell.
TEST(RulesContent, ItemAtlasCellsCarryTheirIndexPatches)
{
    const std::vector<unsigned char> kFile = ReadBytes(L"textures\\kyr\\items.dds");
    ASSERT_EQ(kFile.size(), 128u + 2048u * 2048u * 4u);
    CGraphics_FrameBuffer kBuffer;
    ASSERT_TRUE(kBuffer.Create(2048, 2048));
    blocktext::TempFile kHeaderFile(L"items_header.dds");
    ASSERT_EQ(kBuffer.SaveToFile(kHeaderFile.Path(), FrameBuffer_FormatDDS), Res_Ok);
    const std::vector<unsigned char> kOwn = ReadBytes(kHeaderFile.Path());
    ASSERT_GE(kOwn.size(), 128u);
    EXPECT_EQ(std::memcmp(kOwn.data(), kFile.data(), 128), 0);
    std::memcpy(kBuffer.GetColorAddress(), kFile.data() + 128, 2048u * 2048u * 4u);
    for (unsigned long dwCell = 0; dwCell < 1024; ++dwCell)
    {
        const unsigned long x = (dwCell % 32) * 64, y = (dwCell / 32) * 64;
        const unsigned long dwCode = 0xFFC30000 | dwCell;
        ASSERT_EQ(kBuffer.GetColor(x + 60, y + 60), dwCode) << dwCell;
        ASSERT_EQ(kBuffer.GetColor(x + 63, y + 63), dwCode) << dwCell;
        ASSERT_NE(kBuffer.GetColor(x + 32, y + 32), 0u) << dwCell; // the shape
        ASSERT_EQ(kBuffer.GetColor(x, y), 0u) << dwCell;
    }
    // The recipe scroll and a difficulty icon differ from their neighbours.
    EXPECT_NE(kBuffer.GetColor((751 % 32) * 64 + 32, (751 / 32) * 64 + 14),
              kBuffer.GetColor((750 % 32) * 64 + 32, (750 / 32) * 64 + 14));
    EXPECT_NE(kBuffer.GetColor((948 % 32) * 64 + 32, (948 / 32) * 64 + 32),
              kBuffer.GetColor((947 % 32) * 64 + 32, (947 / 32) * 64 + 32));
}
