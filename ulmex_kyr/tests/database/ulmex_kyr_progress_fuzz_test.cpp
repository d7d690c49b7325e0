// Mutated player-progress blocks, map records and level.locations files:
// every input loads into a fresh record that saves again, with no crash or
// hang (bounded time and memory per input, fixed seeds). Seeds come from
// the records' own Save and from the sample level's file.
#include "ulmex_kyr_database_mapdata.h"
#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_terrain_worldinitdata.h"

#include "ulmex_kyr_test_records.h"

#include "core_test_files.h"
#include "core_test_fuzz_blocktext.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
template <class O> std::unique_ptr<O> Fresh() { return std::unique_ptr<O>(new O); }

// A record with a visit table, as the world holds it, so that visit lines
// reach the table.
std::unique_ptr<CDataBase_PlayerData> FreshWithTable()
{
    static CKyr_WorldInitData s_kMap;
    static bool s_bLoaded =
        kyrtest::LoadText(s_kMap, L"{\naddmapwidth: 32\naddmapheight: 16\naddsectorwidth: 16\naddsectorheight: 16\n"
                                  L"addsquaresize: 3\naddlookuptexelspersquare: 4\n}\n") == Res_Ok;
    (void)s_bLoaded;
    std::unique_ptr<CDataBase_PlayerData> lp(new CDataBase_PlayerData);
    lp->Create(&s_kMap);
    return lp;
}

// The lists of a level.locations file as one storable object: Load reads
// the file's lines, Save writes them back in the same form.
class CLevelLocations : public CFile_IOObject
{
public:
    Result Load(CFile_Parser* lpParser, CFile_IOCallback*) override
    {
        return Kyr_ReadLevelLocations(lpParser, &kLocations, &kMaps, 48, 48);
    }
    Result Save(CFile_Saver* lpSaver) override
    {
        for (unsigned long i = 0; i < kLocations.GetNumItems(); ++i)
        {
            lpSaver->Write(0, L"addlocation:");
            kLocations[i]->Save(lpSaver);
        }
        for (unsigned long i = 0; i < kMaps.GetNumItems(); ++i)
        {
            lpSaver->Write(0, L"addmap:");
            kMaps[i]->Save(lpSaver);
        }
        return Res_Ok;
    }
    TPArray<CDataBase_MapLocation> kLocations;
    TPArray<CDataBase_MapData> kMaps;
};
} // namespace

TEST(ProgressFuzz, PlayerData)
{
    std::unique_ptr<CDataBase_PlayerData> lpFresh = FreshWithTable(), lpFull = FreshWithTable();
    lpFull->SolveQuest(1023);
    lpFull->SetAmbientDay(7, 3);
    lpFull->VisitSector(31, 15);
    lpFull->AddKilledCreaturesOfType(L"creatures\\rat.creature", L"Rat", 2, nullptr);
    lpFull->AddLegendaryItem(100);
    lpFull->AddDataToStack(199, 4);
    lpFull->GetLocationList()->Add()->SetName(L"Camp");
    lpFull->SetDifficulty(4);
    EXPECT_TRUE(fuzztest::FuzzBlockText(5901, {fuzztest::Written(*lpFresh), fuzztest::Written(*lpFull)},
                                        {L"addquestdata: 5000\r\n{\r\n", L"addquestdata: ", L"queststatus: solved",
                                         L"addambientdata: 1024\r\n{\r\n", L"currentday: ", L"addreputation: 5 ",
                                         L"sectorvisited: 31 15 ", L"sectorvisited: 4294967295 0 1",
                                         L"addkilledcreature:\r\n{\r\n", L"addinteractionstack:\r\n{\r\n", L"adddata: ",
                                         L"addbookmarklocation:\r\n{\r\n", L"difficulty: ", L"gametype: kyr",
                                         L"destinationmarker: nan ", L"addshareddata: 1023 ", L"systemtime: "},
                                        500, FreshWithTable));
}

TEST(ProgressFuzz, MapRecords)
{
    CDataBase_MapLocation kLocation;
    kLocation.SetName(L"Forge");
    kLocation.kImage = L"gui\\map\\forge.dds";
    CDataBase_MapData kMap;
    kMap.kName = L"North";
    kMap.dwSectorSizeX = 4;
    CDataBase_JournalEntry kEntry;
    kEntry.kName = L"Start";
    kEntry.iType = 3;
    const std::vector<std::wstring> kWords = {L"name: ",        L"position: ",       L"image: ",
                                              L"type: ",        L"type: bookmark",   L"sector: ",
                                              L"sector_size: ", L"priority: ",       L"maxzoomlevel: ",
                                              L"document: ",    L"type: storyentry", std::wstring(300, L'n')};
    EXPECT_TRUE(
        fuzztest::FuzzBlockText(5902, {fuzztest::Written(kLocation)}, kWords, 1000, Fresh<CDataBase_MapLocation>));
    EXPECT_TRUE(fuzztest::FuzzBlockText(5903, {fuzztest::Written(kMap)}, kWords, 1000, Fresh<CDataBase_MapData>));
    EXPECT_TRUE(
        fuzztest::FuzzBlockText(5904, {fuzztest::Written(kEntry)}, kWords, 1000, Fresh<CDataBase_JournalEntry>));
}

TEST(ProgressFuzz, LevelLocations)
{
    const fuzztest::Bytes kSample = CTestFiles::Read(L"maps\\kyr\\level_small\\level.locations");
    ASSERT_GT(kSample.size(), 100u);
    EXPECT_TRUE(fuzztest::FuzzBlockText(5905, {kSample},
                                        {L"addlocation:\r\n\t{\r\n", L"addmap:\r\n\t{\r\n", L"type: ", L"sector: ",
                                         L"sector_size: 4294967295 ", L"name: ", L"}\r\n"},
                                        800, Fresh<CLevelLocations>));
}
