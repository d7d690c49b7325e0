// The player's progress record in memory: a full record (every quest set,
// 200 stacks, 1,000 kill records, a 512 x 512 visit table one tenth
// visited) saved through the block writer and loaded back, beside the bare
// writer and reader on the same lines (the bare reader: GetBlockLine, one
// RecognizeWord and one scan per line). Then AddKilledCreaturesOfType on a
// bestiary of 1,000 and of 2,000 records: the search is linear, so the time
// per call may grow with the count but no faster. Best of three rounds.
#include "bench_block_lines.h"
#include "bench_clock.h"

#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_terrain_worldinitdata.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_system_text.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Times a full player record being saved to text in memory and loaded back, each beside a bare
// loop over the same lines. One untimed save comes first; its text is split into key and rest, and
// those pieces feed the bare writer, so both writers put out the same content. In each round the
// fresh save is also the source for both loads, which fixes the order of the four calls. The kill
// test stands apart, on records of its own.
typedef std::unique_ptr<CDataBase_PlayerData> Record;

// Builds the map settings by parsing a small block of text from memory. FullRecord visits sectors
// up to 511 in both directions whatever this size is, so main has to pass 512.
std::unique_ptr<CKyr_WorldInitData> Map(int iSize)
{
    std::unique_ptr<CKyr_WorldInitData> lpMap(new CKyr_WorldInitData);
    const std::wstring kText = L"\xFEFF{\r\naddmapwidth: " + std::to_wstring(iSize) + L"\r\naddmapheight: " +
                               std::to_wstring(iSize) +
                               L"\r\naddsectorwidth: 16\r\naddsectorheight: 16\r\n"
                               L"addsquaresize: 3\r\naddlookuptexelspersquare: 4\r\n}\r\n";
    CFile_Parser kParser;
    // The length is in bytes, not characters, and leaves out the terminating zero.
    kParser.AddMemory(kText.data(), static_cast<unsigned long>(kText.size() * sizeof(wchar_t)));
    lpMap->Load(&kParser, nullptr);
    return lpMap;
}

// AddKills and PerKill both take their names from here; a kill counts as one of a known creature
// only while the two spell the path alike.
std::wstring File(unsigned long i)
{
    return L"gamedata\\kyr\\creatures\\bench\\creature_" + std::to_wstring(i) + L".creature";
}

void AddKills(CDataBase_PlayerData& k, unsigned long dwCount)
{
    for (unsigned long i = 0; i < dwCount; ++i)
        k.AddKilledCreaturesOfType(File(i).c_str(), L"Bench creature", i % 9, nullptr);
}

Record FullRecord(CKyr_WorldInitData& kMap)
{
    Record lp(new CDataBase_PlayerData);
    lp->Create(&kMap);
    // Even quests are activated and odd ones solved, so the saved text holds both states.
    for (unsigned long i = 0; i < CDataBase_PlayerData::NumQuests; ++i)
        i % 2 ? lp->SolveQuest(i) : lp->ActivateQuest(i);
    // Stack s gets the ten values from s * 10 on: stack 3 receives 30 to 39, and no value occurs
    // in two stacks.
    for (unsigned long s = 0; s < CDataBase_PlayerData::NumStacks; ++s)
        for (unsigned long v = 0; v < 10; ++v)
            lp->AddDataToStack(s, s * 10 + v);
    AddKills(*lp, 1000);
    // The start shifts by one column per row, so the visits lie on diagonals: row 0 takes 0, 10,
    // ... 510 and row 3 takes 3, 13, ... 503. Sector (10, 10), which LoadOurs reads back, is among
    // them.
    for (unsigned long y = 0; y < 512; ++y)
        for (unsigned long x = y % 10; x < 512; x += 10)
            lp->VisitSector(x, y);
    for (unsigned long i = 0; i < CDataBase_PlayerData::NumSharedData; ++i)
        lp->SetSharedData(i, static_cast<int>(i * 3));
    return lp;
}

struct SLine
{
    std::wstring kKey;
    std::wstring kRest;
};

// Splits each line at its first blank only, after dropping the indent: "a: 1 2" becomes "a:" and
// "1 2".
std::vector<SLine> LinesOf(CFile_Parser& kText)
{
    std::vector<SLine> kLines;
    wchar_t szLine[Parser_LineSize];
    kText.SetOffset(0);
    while (kText.GetLine(szLine, Parser_LineSize) == Res_Ok)
    {
        std::wstring kLine = szLine;
        // On a line with nothing but blanks the search gives npos, and erase then empties the
        // whole line.
        kLine.erase(0, kLine.find_first_not_of(L"\t "));
        const size_t dwBlank = kLine.find(L' ');
        // A line without a blank, such as a lone brace, becomes the key with an empty rest;
        // SaveBare then writes it with one trailing blank.
        kLines.push_back({kLine.substr(0, dwBlank), dwBlank == std::wstring::npos ? L"" : kLine.substr(dwBlank + 1)});
    }
    return kLines;
}

// The old data is dropped before the clock starts, while Close lies inside the timed span, here as
// in SaveBare.
double SaveOurs(CDataBase_PlayerData& k, CFile_Parser& kTarget)
{
    kTarget.DestroyData();
    const double t0 = Now();
    CFile_Saver kSaver;
    kSaver.SaveToMemory(&kTarget, 0);
    k.Save(&kSaver);
    kSaver.Close();
    return Now() - t0;
}

double SaveBare(const std::vector<SLine>& kLines, CFile_Parser& kTarget)
{
    kTarget.DestroyData();
    const double t0 = Now();
    CFile_Saver kSaver;
    kSaver.SaveToMemory(&kTarget, 0);
    for (const SLine& k : kLines)
        kSaver.Write(0, L"%s %s", k.kKey.c_str(), k.kRest.c_str());
    kSaver.Close();
    return Now() - t0;
}

double LoadOurs(CFile_Parser& kSource, CDataBase_PlayerData& kInto, long long& qwSink)
{
    kSource.SetOffset(0);
    const double t0 = Now();
    kInto.Load(&kSource, nullptr);
    // Reading two results back ties the load to the sink, which main uses in its exit code, so the
    // work cannot be optimised away.
    qwSink += kInto.GetNumTimesSectorVisited(10, 10) + kInto.GetNumKilledCreatureTypes();
    return Now() - t0;
}

// Seconds per call of AddKilledCreaturesOfType on a bestiary of dwCount
// records, each call a kill of a known creature spread over the list.
double PerKill(unsigned long dwCount)
{
    CDataBase_PlayerData kRecord;
    AddKills(kRecord, dwCount);
    std::vector<std::wstring> kFiles;
    // 7919 shares no factor with 1,000 or 2,000, so the list is a permutation that names every
    // creature once. With 1,000 records it begins 0, 919, 838.
    for (unsigned long i = 0; i < dwCount; ++i)
        kFiles.push_back(File((i * 7919) % dwCount));
    // A multiple of both counts: 20 whole passes over 1,000 names or 10 over 2,000, so near and
    // far records weigh equally in the average.
    const unsigned long dwCalls = 20000;
    double dBest = 1e9;
    for (int r = 0; r < 3; ++r)
    {
        const double t0 = Now();
        for (unsigned long i = 0; i < dwCalls; ++i)
            kRecord.AddKilledCreaturesOfType(kFiles[i % dwCount].c_str(), L"Bench creature", 0, nullptr);
        dBest = std::min(dBest, (Now() - t0) / dwCalls);
    }
    return dBest;
}
} // namespace

int main()
{
    std::unique_ptr<CKyr_WorldInitData> lpMap = Map(512);
    Record lpFull = FullRecord(*lpMap);
    Record lpInto(new CDataBase_PlayerData);
    lpInto->Create(lpMap.get());
    CFile_Parser kWritten;
    SaveOurs(*lpFull, kWritten);
    const std::vector<SLine> kLines = LinesOf(kWritten);

    double dSaveOurs = 1e9, dSaveBare = 1e9, dLoadOurs = 1e9, dLoadBare = 1e9;
    long long qwSink = 0;
    for (int r = 0; r < 3; ++r)
    {
        // New parsers for each round; kOurs must be saved before the two loads below can read it.
        CFile_Parser kOurs, kBare;
        dSaveOurs = std::min(dSaveOurs, SaveOurs(*lpFull, kOurs));
        dSaveBare = std::min(dSaveBare, SaveBare(kLines, kBare));
        dLoadOurs = std::min(dLoadOurs, LoadOurs(kOurs, *lpInto, qwSink));
        dLoadBare = std::min(dLoadBare, BareReadBlockLines(kOurs, kLines.size(), L"sectorvisited:", qwSink));
    }
    std::printf("full record: %zu lines, %.1f MB of text\n", kLines.size(), kWritten.GetSize() / 1048576.0);
    // The ratio is bare time over ours, so 0.5 means the record takes twice as long as the bare
    // loop.
    std::printf("  save %.1f ms, bare writer %.1f ms: record save, bare / ours = %.2f (target >= 0.5)\n",
                dSaveOurs * 1000.0, dSaveBare * 1000.0, dSaveBare / dSaveOurs);
    std::printf("  load %.1f ms, bare reader %.1f ms: record load, bare / ours = %.2f (target >= 0.5)\n",
                dLoadOurs * 1000.0, dLoadBare * 1000.0, dLoadBare / dLoadOurs);

    const double d1 = PerKill(1000), d2 = PerKill(2000);
    std::printf("AddKilledCreaturesOfType: %.2f us per call with 1,000 records, %.2f us with 2,000\n", d1 * 1e6,
                d2 * 1e6);
    std::printf("  kills, 2,000 records beside 1,000: %.2f x (target <= 2.2)\n", d2 / d1);
    return qwSink == 42 ? 1 : 0;
}
