// Bounded, seeded fuzz of the three files the plug-in reads from outside:
// editinfo.txt, config\plugin_world.txt and the key table. Property: every
// input is read without a crash or a runaway, the locks stay within the
// grid, and what the plug-in saves back reads again. Also records of random
// sizes and types through ReceiveMessage, each ending at an inaccessible
// page, so a read past the given size faults.
#include "plugin_world_test_support.h"

#include "core_test_fuzz.h"
#include "ulmex_kyr_terrain_worldinitdata.h"

#include <cstring>
#include <random>

using namespace worldtest;

namespace
{
// The base count, scaled by each test to the cost of a round: a third of it where every round
// builds two plug-ins, four times as many for the records in memory.
const int Rounds = 150;

fuzztest::Bytes FileBytes(const std::wstring& kPath) { return ReadBytes(kPath); }
} // namespace

TEST(WorldFuzz, EditInfoFilesAreReadWithinTheGrid)
{
    CKyr_WorldInitData kMap;
    ASSERT_EQ(kMap.LoadFromFile((std::wstring(SampleFolder()) + L"\\mapinfo.txt").c_str(), nullptr), Res_Ok);
    // Inputs are derived from the sample's own file and from fragments that aim at the weak spots
    // of a parser: indexes at the 32-bit limit, a block left open, too many closing braces and
    // negative numbers. The fixed seed repeats the same series.
    fuzztest::CMutator kMutator(0x116E, {FileBytes(std::wstring(SampleFolder()) + L"\\editinfo.txt")},
                                {fuzztest::Wide(L"\taddsectorinfo: 4294967295 1\r\n", false),
                                 fuzztest::Wide(L"\t\t{\r\n\t\tflag: locked\r\n", false),
                                 fuzztest::Wide(L"}\r\n}\r\n", false), fuzztest::Wide(L"addsectorinfo: -1 -1", false)});
    CreateDirectoryW(L"tests", nullptr);
    const std::wstring kFolder = L"tests\\plugin_world_fuzz_locks";
    CreateDirectoryW(kFolder.c_str(), nullptr);
    for (int i = 0; i < Rounds; ++i)
    {
        WriteBytes(kFolder + L"\\editinfo.txt", kMutator.Next());
        CKyr_WorldEditInfo kInfo;
        // The result is not checked, since a damaged file may be refused. The grid must have the
        // map's 3 x 2 sectors either way.
        kInfo.Create(&kMap, kFolder.c_str());
        ASSERT_EQ(kInfo.GetWidth(), 3u);
        ASSERT_EQ(kInfo.GetHeight(), 2u);
        for (unsigned long y = 0; y < 2; ++y)
            for (unsigned long x = 0; x < 3; ++x)
                ASSERT_LE(kInfo.GetSector(x, y)->GetFlags(), 3u);
        ASSERT_EQ(kInfo.SaveToFile((kFolder + L"\\saved.txt").c_str()), Res_Ok);
        CKyr_WorldEditInfo kAgain;
        // Create looks for editinfo.txt in the folder, so the saved file takes the place of the
        // damaged one. This time Res_Ok is required: whatever went in, the saved form has to be
        // readable and give the same flags.
        WriteBytes(kFolder + L"\\editinfo.txt", ReadBytes(kFolder + L"\\saved.txt"));
        ASSERT_EQ(kAgain.Create(&kMap, kFolder.c_str()), Res_Ok);
        for (unsigned long y = 0; y < 2; ++y)
            for (unsigned long x = 0; x < 3; ++x)
                ASSERT_EQ(kAgain.GetSector(x, y)->GetFlags(), kInfo.GetSector(x, y)->GetFlags());
    }
    RemoveTree(kFolder);
}

TEST(WorldFuzz, SettingsAndKeyTablesAreReadAndWrittenBack)
{
    CConfigFiles kKeep;
    fuzztest::CMutator kSettings(0x5E77, {FileBytes(SettingsFile())},
                                 {fuzztest::Wide(L"\taddfolder: files\r\n\t\t{\r\n", false),
                                  fuzztest::Wide(L"addkey: map\r\n{\r\nstr: ", false), fuzztest::Wide(L"}\r\n}\r\n}", false)});
    fuzztest::CMutator kKeys(0x4B45, {FileBytes(KeyTableFile())},
                             {fuzztest::Wide(L"\tbindkey_ctrlshift: numpad9 undo\r\n", false),
                              fuzztest::Wide(L"\tbindkey_shift: 0xFF redo\r\n", false),
                              fuzztest::Wide(L"bindkey_normal:", false)});
    for (int i = 0; i < Rounds / 3; ++i)
    {
        WriteBytes(SettingsFile(), kSettings.Next());
        WriteBytes(KeyTableFile(), kKeys.Next());
        std::vector<unsigned long> kBound;
        {
            // The inner block matters: the plug-in saves its files when it is destroyed, which has
            // to happen before kAgain reads them.
            CWorldPlugin kWorld(L"tests\\plugin_world_no_level", false);
            for (unsigned long k = 0; k < 256; ++k)
                kBound.push_back(kWorld->GetKeyTable()->GetKeyAlias(0, 0, k));
        }
        // What was saved at exit gives the same bindings.
        CWorldPlugin kAgain(L"tests\\plugin_world_no_level", false);
        for (unsigned long k = 0; k < 256; ++k)
        {
            // 0xFFFFFFFF stands for a key without an action; anything else must be a valid action
            // number.
            ASSERT_TRUE(kBound[k] == 0xFFFFFFFFu || kBound[k] < CPluginSystem::NumActions);
            ASSERT_EQ(kAgain->GetKeyTable()->GetKeyAlias(0, 0, k), kBound[k]) << k;
        }
    }
}

TEST(WorldFuzz, RecordsOfRandomSizesAreReadWithinTheirSize)
{
    CLevelCopy kLevel(L"fuzz_records");
    CWorldPlugin kWorld(kLevel.Folder());
    CPluginSystem* p = kWorld.Get();
    ASSERT_EQ(p->GetWorld().IsInitialized(), 1);
    // Two writable pages, then one that faults on any access.
    const size_t kPage = 4096;
    unsigned char* lpBlock =
        static_cast<unsigned char*>(VirtualAlloc(nullptr, 3 * kPage, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(lpBlock, nullptr);
    DWORD dwOld = 0;
    ASSERT_TRUE(VirtualProtect(lpBlock + 2 * kPage, kPage, PAGE_NOACCESS, &dwOld));
    // The sizes lie on both sides of the limits: 4 for the type, then 20, 1172 and 4120 for whole
    // records of types 1, 3 and 5.
    const unsigned long kSizes[] = {0, 3, 4, 19, 20, 1171, 1172, 4119, 4120, 2 * 4096};
    const unsigned long kTypes[] = {1, 3, 5, 0, 2, 9, 0xFFFFFFFFu};
    std::mt19937 kRandom(0x3EC0);
    for (int i = 0; i < Rounds * 4; ++i)
    {
        // Odd rounds take a size from the table or one less, even rounds any size up to two pages.
        // 0 - 1 wraps to 0xFFFFFFFF, which the next line cuts to 8192.
        unsigned long dwSize = i % 2 ? kSizes[kRandom() % 10] - (kRandom() % 2) : kRandom() % (2 * 4096 + 1);
        dwSize = std::min<unsigned long>(dwSize, 2 * 4096);
        // The record ends exactly where the inaccessible page begins: one of 19 bytes starts at
        // offset 8173, and reading a 20th byte faults.
        unsigned char* lpRecord = lpBlock + 2 * kPage - dwSize;
        for (unsigned long b = 0; b < dwSize; ++b)
            lpRecord[b] = static_cast<unsigned char>(kRandom());
        // Mostly known types naming sectors of the 3 x 2 map (or just past it).
        const unsigned long kHead[6] = {kTypes[kRandom() % 7], 0, kRandom() % 3, kRandom() % 4, kRandom() % 3,
                                        kRandom() % 100};
        // Records shorter than the 24-byte head get only the part that fits, or the test itself
        // would write into the inaccessible page.
        std::memcpy(lpRecord, kHead, std::min<unsigned long>(dwSize, sizeof(kHead)));
        const Result r = p->ReceiveMessage(dwSize ? lpRecord : nullptr, dwSize);
        ASSERT_TRUE(r == Res_Ok || r == Res_Error);
        // Without a whole type word the record must be refused.
        if (dwSize < 4)
            ASSERT_EQ(r, Res_Error) << dwSize;
    }
    // MEM_RELEASE requires a size of 0 and frees all three pages at once.
    VirtualFree(lpBlock, 0, MEM_RELEASE);
    // The plug-in still takes a whole record.
    std::vector<unsigned char> kHeights(CKyr_TerrainEditor::SectorHeightsRecordSize);
    const unsigned long kHead[4] = {3, 0, 0, 0};
    std::memcpy(kHeights.data(), kHead, 16);
    for (int k = 0; k < 17 * 17; ++k)
    {
        const float f = 7.0f;
        std::memcpy(kHeights.data() + 16 + 4 * k, &f, 4);
    }
    ASSERT_EQ(p->ReceiveMessage(kHeights.data(), static_cast<unsigned long>(kHeights.size())), Res_Ok);
    // Point (16, 16) is the last of the 17 x 17 points of sector (0, 0), so the record was read to
    // its end.
    EXPECT_EQ(*p->GetWorld().GetTerrainHeights()->GetHeight().GetData(16, 16), 7.0f);
}
