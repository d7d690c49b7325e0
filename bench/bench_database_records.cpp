// Creature statistics records in memory: 1,000 and then 2,000 records of 40
// items each saved through the block writer and loaded back, beside the bare
// writer and reader on the same lines (the bare reader: GetBlockLine, one
// RecognizeWord and one scan per line). Saving and loading must grow
// linearly with the count. Then the rules' working copy per attack (a record
// constructed, CreateCopyFrom twice) beside a memcpy of the record's bytes.
// Best of three rounds.
#include "bench_block_lines.h"
#include "bench_clock.h"

#include "ulmex_kyr_database_creaturedata.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_system_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace
{
// Measures how fast creature records are written as text, read back and copied in memory, each
// beside a bare equivalent. Four sample records are built once and also split into lines, so that
// the bare writer can send out the same words without any record logic. Each round saves n records
// into a memory parser and then loads from that same parser, so saving has to come first. Values
// read along the way go into a sum printed at the end, which keeps the compiler from dropping the
// work.
typedef std::unique_ptr<CDataBase_CreatureData> Record;

// Builds a record that depends only on the seed, so runs are comparable. It lives on the heap and
// the caller owns it.
Record MakeRecord(int iSeed)
{
    Record lpRecord(new CDataBase_CreatureData);
    CDataBase_CreatureData& k = *lpRecord;
    _snwprintf(k.szName, CDataBase_CreatureData::NameLength, L"Creature %d", iSeed);
    k.iHead = iSeed % 20;
    k.iHair = iSeed % 12;
    k.cRace = static_cast<unsigned char>(iSeed % 3);
    k.cGender = static_cast<unsigned char>(iSeed % 2);
    for (int i = 0; i < Kyr_NumSkills; ++i)
        k.cSkills[i] = static_cast<unsigned char>((iSeed + i) % 100);
    for (int i = 0; i < 40; ++i)
    {
        // Items 0 to 9 are the active ones; the other 30 are spread over the inventory at every
        // seventh place, from 70 (i = 10) to 273 (i = 39), with empty places between them.
        CDataBase_ItemInstance& kItem = i < 10 ? k.kActiveItems[i] : k.kItems[i * 7];
        kItem.wItemTemplate = static_cast<unsigned short>(i % 37);
        kItem.wVariation = static_cast<unsigned short>(iSeed % 50);
        kItem.wLevel = static_cast<unsigned short>(1 + i);
        kItem.wMinDamage = 3;
        kItem.wMaxDamage = 9;
        kItem.dwFlags = i % 5 == 0 ? CDataBase_ItemInstance::Flag_NotIdentified : 0;
        kItem.dwGold = 10 * i;
    }
    for (int i = 0; i < 20; ++i)
        k.kShortcuts[i] = SDataBase_Shortcut(i, 0);
    return lpRecord;
}

std::vector<std::wstring> Split(CFile_Parser& kParser)
{
    std::vector<std::wstring> kLines;
    wchar_t szLine[Parser_LineSize];
    kParser.SetOffset(0);
    while (kParser.GetLine(szLine, Parser_LineSize) == Res_Ok)
        kLines.push_back(szLine);
    return kLines;
}

// The lines of one record, without their indentation, split into keyword
// and rest.
struct SLine
{
    std::wstring kKey;
    std::wstring kRest;
};

// Saves the record through its own Save and takes the text apart again, so the bare writer's lines
// follow the record format without a second list of keywords.
std::vector<SLine> LinesOf(CDataBase_CreatureData& kRecord)
{
    CFile_Parser kTarget;
    CFile_Saver kSaver;
    kSaver.SaveToMemory(&kTarget, 0);
    kRecord.Save(&kSaver);
    kSaver.Close();
    std::vector<SLine> kLines;
    for (std::wstring kLine : Split(kTarget))
    {
        // On a line of blanks alone the search finds nothing and the whole line is erased, leaving
        // an empty keyword and rest.
        kLine.erase(0, kLine.find_first_not_of(L"\t "));
        const size_t dwBlank = kLine.find(L' ');
        // Cuts at the first blank: "setgold: 50" gives "setgold:" and "50". A line without a blank
        // becomes all keyword with an empty rest.
        kLines.push_back({kLine.substr(0, dwBlank), dwBlank == std::wstring::npos ? L"" : kLine.substr(dwBlank + 1)});
    }
    return kLines;
}

// Old data is dropped before the clock starts. Close is called explicitly so that finishing the
// output counts in the time; the saver's destructor runs after the last clock reading.
double SaveOurs(std::vector<Record>& kRecords, size_t n, CFile_Parser& kTarget)
{
    kTarget.DestroyData();
    const double t0 = Now();
    CFile_Saver kSaver;
    kSaver.SaveToMemory(&kTarget, 0);
    for (size_t i = 0; i < n; ++i)
        kRecords[i % kRecords.size()]->Save(&kSaver);
    kSaver.Close();
    return Now() - t0;
}

// Same frame as SaveOurs, but with the words ready made, so only formatting and writing are timed.
// Records are cycled in the same order.
double SaveBare(const std::vector<std::vector<SLine>>& kLines, size_t n, CFile_Parser& kTarget)
{
    kTarget.DestroyData();
    const double t0 = Now();
    CFile_Saver kSaver;
    kSaver.SaveToMemory(&kTarget, 0);
    for (size_t i = 0; i < n; ++i)
        for (const SLine& k : kLines[i % kLines.size()])
            kSaver.Write(0, L"%s %s", k.kKey.c_str(), k.kRest.c_str());
    kSaver.Close();
    return Now() - t0;
}

// Expects n records one after another in the source: it rewinds once, and each Load goes on where
// the last one stopped. All go into the same record, so no construction is timed. Place 70 is the
// first inventory item MakeRecord fills.
double LoadOurs(CFile_Parser& kSource, size_t n, CDataBase_CreatureData& kInto, long long& qwSink)
{
    kSource.SetOffset(0);
    const double t0 = Now();
    for (size_t i = 0; i < n; ++i)
    {
        kInto.Load(&kSource, nullptr);
        qwSink += kInto.iGold + kInto.kItems[70].wLevel;
    }
    return Now() - t0;
}

// Best times in seconds for all n records together. They start at 1e9 so that the first round
// always replaces them.
struct SFigures
{
    double dSaveOurs = 1e9, dSaveBare = 1e9, dLoadOurs = 1e9, dLoadBare = 1e9;
    double dBytes = 0;
};

SFigures Measure(std::vector<Record>& kRecords, const std::vector<std::vector<SLine>>& kLines, size_t n,
                 CDataBase_CreatureData& kInto, long long& qwSink)
{
    SFigures k;
    for (int r = 0; r < 3; ++r)
    {
        CFile_Parser kOurs, kBare;
        k.dSaveOurs = std::min(k.dSaveOurs, SaveOurs(kRecords, n, kOurs));
        k.dSaveBare = std::min(k.dSaveBare, SaveBare(kLines, n, kBare));
        k.dBytes = kOurs.GetSize();
        k.dLoadOurs = std::min(k.dLoadOurs, LoadOurs(kOurs, n, kInto, qwSink));
        size_t dwLines = 0;
        for (size_t i = 0; i < n; ++i)
            dwLines += kLines[i % kLines.size()].size();
        // The bare reader gets the text our writer made, not the bare writer's, so both loads read
        // identical input. The line count is summed over the same cycle of records: for n = 1000,
        // each of the four counts 250 times.
        k.dLoadBare = std::min(k.dLoadBare, BareReadBlockLines(kOurs, dwLines, L"setgold:", qwSink));
    }
    return k;
}

void Print(size_t n, const SFigures& k)
{
    std::printf("%zu records (%.1f MB of text):\n", n, k.dBytes / 1048576.0);
    std::printf("  save %.1f ms, bare writer %.1f ms: bare / ours = %.2f (target >= 0.7)\n", k.dSaveOurs * 1000.0,
                k.dSaveBare * 1000.0, k.dSaveBare / k.dSaveOurs);
    std::printf("  load %.1f ms, bare reader %.1f ms: bare / ours = %.2f (target >= 0.35)\n", k.dLoadOurs * 1000.0,
                k.dLoadBare * 1000.0, k.dLoadBare / k.dLoadOurs);
}
} // namespace

int main()
{
    std::vector<Record> kRecords;
    std::vector<std::vector<SLine>> kLines;
    for (int i = 0; i < 4; ++i)
    {
        kRecords.push_back(MakeRecord(i));
        kLines.push_back(LinesOf(*kRecords.back()));
    }
    Record lpInto(new CDataBase_CreatureData);
    long long qwSink = 0;
    const SFigures k1 = Measure(kRecords, kLines, 1000, *lpInto, qwSink);
    const SFigures k2 = Measure(kRecords, kLines, 2000, *lpInto, qwSink);
    Print(1000, k1);
    Print(2000, k2);
    // Twice the records should take about twice the time; the limit of 2.2 leaves a tenth for
    // noise.
    std::printf("2,000 records beside 1,000: save %.2f x, load %.2f x (target <= 2.2)\n", k2.dSaveOurs / k1.dSaveOurs,
                k2.dLoadOurs / k1.dLoadOurs);

    // The working copy per attack beside a memcpy of the record's bytes.
    const int iAttacks = 2000;
    std::vector<unsigned char> kBytes(sizeof(CDataBase_CreatureData));
    // Eight-byte elements give the record aligned storage, and the added one makes up for the
    // division rounding down: 20 bytes would need 3 elements, not 2.
    std::vector<unsigned long long> kWorkspace(sizeof(CDataBase_CreatureData) / 8 + 1);
    double dCopy = 1e9, dMemcpy = 1e9;
    for (int r = 0; r < 3; ++r)
    {
        double t0 = Now();
        for (int i = 0; i < iAttacks; ++i)
        {
            // Constructed in place, as a local record of the rules would be:
            // the time is the constructor's, not the system's fresh pages.
            CDataBase_CreatureData* lpWork = new (kWorkspace.data()) CDataBase_CreatureData;
            // The mask works as i % 4 and relies on there being exactly four sample records. The
            // second copy takes the next record, so it overwrites a filled record with different
            // contents.
            lpWork->CreateCopyFrom(*kRecords[i & 3]);
            lpWork->CreateCopyFrom(*kRecords[(i + 1) & 3]);
            qwSink += lpWork->iHealth;
            // The storage belongs to the vector, so the destructor has to be called by hand before
            // the next pass constructs over it. Its time is part of the measurement.
            lpWork->~CDataBase_CreatureData();
        }
        dCopy = std::min(dCopy, Now() - t0);
        t0 = Now();
        for (int i = 0; i < iAttacks; ++i)
        {
            // One plain copy of the bytes, against a construction, two copies and a destruction
            // above. The result is only read as bytes, never used as a record.
            std::memcpy(kBytes.data(), kRecords[i & 3].get(), kBytes.size());
            qwSink += kBytes[i % kBytes.size()];
        }
        dMemcpy = std::min(dMemcpy, Now() - t0);
    }
    std::printf("working copy per attack (record of %zu bytes): %.2f us, memcpy %.2f us: memcpy / ours = %.2f "
                "(target >= 0.5)\n",
                sizeof(CDataBase_CreatureData), dCopy * 1e6 / iAttacks, dMemcpy * 1e6 / iAttacks, dMemcpy / dCopy);
    std::printf("(checksum %lld)\n", qwSink);
    return 0;
}
