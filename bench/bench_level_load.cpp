// Loading "level.level_data": a level of n = 20,000 instances over 500
// composite files, and one of 2n, beside a bare parse of the same files
// (GetBlockLine and RecognizeWord over every line of the level, each
// composite graph read into a TGraph). Then ActivateSector of 500 instances
// beside CreateEntityFromMemory of the same graphs. Best of five rounds
// (seven for the activation, the sides in turn); the machine is shared, so
// the figures are noisy.
#include "bench_clock.h"
#include "ulmex_kyr_level.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_system_log.h"
#include "core_system_text.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Also the instance count in ActivationFigures, where i % Composites is then i, so each composite
// file is used by exactly one instance there.
const unsigned long Composites = 500;
const unsigned long Instances = 20000;

// main sets this before any path is built. It must end in a backslash, since CompositePath appends
// the file name directly.
std::wstring g_kFolder;

// Turns text into the bytes of a UTF-16 little-endian file: a byte order mark, then the low byte
// of each character before the high one, with a carriage return put before each newline. "a\n"
// becomes FF FE 61 00 0D 00 0A 00.
std::vector<unsigned char> Utf16(const std::wstring& kText)
{
    std::vector<unsigned char> kBytes = {0xFF, 0xFE};
    for (wchar_t c : kText)
    {
        if (c == L'\n')
        {
            kBytes.push_back('\r');
            kBytes.push_back(0);
        }
        kBytes.push_back(static_cast<unsigned char>(c & 0xFF));
        kBytes.push_back(static_cast<unsigned char>(c >> 8));
    }
    return kBytes;
}

void WriteFile(const std::wstring& kPath, const std::wstring& kText)
{
    const std::vector<unsigned char> kBytes = Utf16(kText);
    // Binary mode matters: text mode would put an extra 0D byte before each 0A and shift every
    // byte pair after it.
    FILE* f = _wfopen(kPath.c_str(), L"wb");
    if (!f)
        return;
    fwrite(kBytes.data(), 1, kBytes.size(), f);
    fclose(f);
}

std::wstring CompositePath(unsigned long i) { return g_kFolder + L"c" + std::to_wstring(i) + L".entity"; }

// A root, an entity and two child entities: a small composite.
std::wstring CompositeText(unsigned long i)
{
    // This first node is number 0 and has no link. In the loop, entity 0 links to node 0 and
    // entities 1 and 2 link to node 1, which makes four nodes in three levels.
    std::wstring t = L"{\naddnode:\n{\naddnodedata:\n{\nname: Scene Root\narguments: 0\n}\n}\n";
    for (int e = 0; e < 3; ++e)
        t += L"addnode:\n{\naddlink: " + std::to_wstring(e == 0 ? 0 : 1) +
             L" 0\naddnodedata:\n{\nname: Entity\narguments: 2\naddarg:\n{\nsetname: nodename\nsettype: char\n"
             L"setdata: e" + std::to_wstring(i) + L"\n}\naddarg:\n{\nsetname: vs_position_x\nsettype: float\n"
             L"setdata: 1.000000\n}\n}\n}\n";
    return t + L"}\n";
}

// Positions are whole numbers from 1 to fSpan, spread by the multipliers 7 and 13: with a span of
// 470, instance 100 gets 1 + 700 % 470 = 231 and 1 + 1300 % 470 = 361. fSpan must be at least 1,
// or the modulo divides by zero.
std::wstring LevelText(unsigned long n, float fSpan)
{
    std::wstring t = L"\t{\n";
    for (unsigned long i = 0; i < n; ++i)
    {
        // _snwprintf writes no terminator when the text fills the buffer. With spans up to 470 the
        // twelve numbers take at most 111 characters.
        wchar_t szData[256];
        _snwprintf(szData, 256, L"%f 0.000000 %f 1.000000 0.000000 0.000000 0.000000 1.000000 0.000000 0.000000 "
                                L"0.000000 1.000000",
                   static_cast<double>(1.0f + (i * 7) % static_cast<unsigned long>(fSpan)),
                   static_cast<double>(1.0f + (i * 13) % static_cast<unsigned long>(fSpan)));
        t += L"\taddcompositeinstance:\n\t\t{\n\t\taddvs:\n\t\t\t{\n\t\t\tdata: " + std::wstring(szData) +
             L"\n\t\t\t}\n\t\taddcompositefile: " + CompositePath(i % Composites) +
             L"\n\t\taddname: \n\t\taddguid: 00000000-0000-0000-0000-000000000000\n\t\t}\n";
    }
    return t + L"\t}\n";
}

void FillParser(CFile_Parser& kParser, const std::wstring& kText)
{
    const std::vector<unsigned char> kBytes = Utf16(kText);
    kParser.Close();
    kParser.AddMemory(kBytes.data(), static_cast<unsigned long>(kBytes.size()));
}

// Builds a square map of iSectors by iSectors sectors. A sector is 16 squares of 3 units, so 48
// units wide: 10 sectors give a side of 480.
void MakeMap(CKyr_WorldInitData& kMap, int iSectors)
{
    CFile_Parser kParser;
    FillParser(kParser, L"{\naddlookuptexelspersquare: 4\naddmapwidth: " + std::to_wstring(16 * iSectors) +
                            L"\naddmapheight: " + std::to_wstring(16 * iSectors) +
                            L"\naddsectorwidth: 16\naddsectorheight: 16\naddsquaresize: 3.000000\nwatermaterial: \n}\n");
    kMap.Load(&kParser, nullptr);
}

// Each round loads into a new level, so nothing from an earlier round is reused. Creating the
// level and destroying it both fall outside the clock.
double TimeLoad(CKyr_WorldInitData& kMap, CFile_Parser& kFile)
{
    CKyr_Level kLevel;
    kLevel.Create(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &kMap, nullptr);
    // The previous round left the parser further on in the data, so it is rewound first.
    kFile.SetOffset(0);
    const double t0 = Now();
    kLevel.Load(&kFile, nullptr);
    return Now() - t0;
}

double TimeBare(CFile_Parser& kFile, long long& qwSink)
{
    kFile.SetOffset(0);
    const double t0 = Now();
    wchar_t szLine[Parser_LineSize];
    // Every line of the level: "}" ends GetBlockLine's block, so read on
    // to the end of the data.
    for (;;)
    {
        // Cleared so that a "}" from the line before cannot be taken for a new one when the call
        // fails at the end of the data, which would loop forever.
        szLine[0] = 0;
        if (kFile.GetBlockLine(szLine) != Res_Ok && szLine[0] != L'}')
            break;
        if (RecognizeWord(L"addcompositeinstance:", szLine) || RecognizeWord(L"addcompositefile:", szLine))
            ++qwSink;
    }
    for (unsigned long i = 0; i < Composites; ++i)
    {
        TGraph<CSys_DataNode> kGraph;
        kGraph.LoadFromFile(CompositePath(i).c_str(), nullptr);
        qwSink += kGraph.GetNumItems();
    }
    return Now() - t0;
}

// Keeps the shortest round, the one least disturbed by other work on the machine.
template <class F> double Best(F fnRound)
{
    double dBest = 1e30;
    for (int r = 0; r < 5; ++r)
        dBest = std::min(dBest, fnRound());
    return dBest;
}

void LoadFigures()
{
    CKyr_WorldInitData kMap;
    MakeMap(kMap, 10);
    CFile_Parser kOne, kTwo;
    FillParser(kOne, LevelText(Instances, 470.0f));
    FillParser(kTwo, LevelText(2 * Instances, 470.0f));
    long long qwSink = 0;
    const double dOurs = Best([&] { return TimeLoad(kMap, kOne); });
    const double dOurs2 = Best([&] { return TimeLoad(kMap, kTwo); });
    const double dBare = Best([&] { return TimeBare(kOne, qwSink); });
    wprintf(L"level load, %lu instances over %lu composites: ours %.4f s, bare parse %.4f s\n", Instances,
            Composites, dOurs, dBare);
    // A ratio of 0.5 means the load takes twice as long as the bare parse.
    wprintf(L"load bare / ours: %.3f (target >= 0.5)\n", dBare / dOurs);
    // Both levels name the same 500 files, so only the instance lines double. Linear cost gives at
    // most 2.
    wprintf(L"load 2n / n: %.3f (target <= 2.2)\n", dOurs2 / dOurs);
    // Using the sum keeps the compiler from removing the work that feeds it.
    if (qwSink == 42)
        wprintf(L" \n");
}

void ActivationFigures()
{
    CKyr_WorldInitData kMap;
    MakeMap(kMap, 1);
    CKyr_Level kLevel;
    kLevel.Create(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &kMap, nullptr);
    CFile_Parser kFile;
    // The map is one sector 48 units wide and a span of 46 keeps positions within 1 to 46, so
    // sector 0, 0 holds all the instances.
    FillParser(kFile, LevelText(Composites, 46.0f));
    kLevel.Load(&kFile, nullptr);
    CEngine_EntityManager kManager;
    kManager.Create(nullptr, nullptr, nullptr, nullptr);
    std::vector<TNode<CEngine_EntityManager::CEM_Entity>*> kTrees(Composites);
    // The two sides take their rounds in turn: on a shared machine a side
    // should not gain from running while the machine is quiet.
    double dOurs = 1e30, dPeer = 1e30;
    for (int r = 0; r < 7; ++r)
    {
        double t0 = Now();
        kLevel.ActivateSector(0, 0);
        dOurs = std::min(dOurs, Now() - t0);
        // Undoes the activation outside the clock, so that the next round has to build the
        // entities again.
        kLevel._EvictSector(0, 0);
        kLevel.DeactivateAllSectors();
        t0 = Now();
        for (unsigned long i = 0; i < Composites; ++i)
            kTrees[i] = kManager.CreateEntityFromMemory(&kLevel.GetComposite(i)->kGraph);
        // The clock stops before the trees are destroyed, which is why kTrees keeps them.
        dPeer = std::min(dPeer, Now() - t0);
        for (TNode<CEngine_EntityManager::CEM_Entity>* lpTree : kTrees)
            kManager.DestroyEntity(lpTree);
    }
    wprintf(L"ActivateSector of %lu instances %.5f s, CreateEntityFromMemory of their graphs %.5f s\n", Composites,
            dOurs, dPeer);
    // At 0.8 the activation takes 1.25 times as long as the peer.
    wprintf(L"activation peer / ours: %.3f (target >= 0.8)\n", dPeer / dOurs);
}
} // namespace

int main()
{
    wchar_t szTemp[MAX_PATH];
    // GetTempPathW returns a path that ends in a backslash, so the folder name can follow it
    // directly.
    GetTempPathW(MAX_PATH, szTemp);
    g_kFolder = std::wstring(szTemp) + L"bench_level_load\\";
    CreateDirectoryW(g_kFolder.c_str(), nullptr);
    for (unsigned long i = 0; i < Composites; ++i)
        WriteFile(CompositePath(i), CompositeText(i));
    CFile_Saver* lpLog = Log;
    CFile_Saver kQuiet; // never opened: the level's log lines are not what is measured
    Log = &kQuiet;
    LoadFigures();
    ActivationFigures();
    // Log must point back at the old saver before kQuiet is destroyed at the end of main.
    Log = lpLog;
    for (unsigned long i = 0; i < Composites; ++i)
        DeleteFileW(CompositePath(i).c_str());
    // Removes the folder only if it is empty, so the files have to go first.
    RemoveDirectoryW(g_kFolder.c_str());
    return 0;
}
