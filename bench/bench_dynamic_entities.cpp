// Dynamic entities of the level: n = 2,000 and 2n sample male characters
// added from the creature database, dressed (UpdateEntity: the character
// template, head, hair, a sword on its bone) and deleted, beside the bare
// entity manager building and destroying the same graphs (the creature
// template's tree, the character template's tree, the head, the hair and the
// sword attachment). Ours may cost at most twice the bare work, and 2n at
// most 2.2 times n. Then n creature records saved and loaded through the
// level beside the bare block writer and reader on the same lines (a load
// also spawns each creature from the database, and each record's creature
// block starts by resetting the whole record: both parts are printed
// alone). Best of three rounds.
#include "bench_block_lines.h"
#include "bench_clock.h"

#include "ulmex_kyr_database_names.h"
#include "ulmex_kyr_level.h"
#include "ulmex_kyr_terrain_worldinitdata.h"
#include "ulmex_kyr_test_filemanager.h"
#include "ulmex_kyr_test_world.h"

#include "core_animation_system.h"
#include "core_file_parser.h"
#include "core_file_saver.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
typedef TNode<CEngine_EntityManager::CEM_Entity> EntityNode;

const wchar_t* const kCreature = L"gamedata\\kyr\\creatures\\templates\\male_normal.creature";
const wchar_t* const kHead = L"entities\\kyr\\characters\\human\\male\\head\\normal\\head_b_b.entity";
const wchar_t* const kHair = L"entities\\kyr\\characters\\human\\male\\hair\\hair_a.entity";
const wchar_t* const kSword = L"entities\\kyr\\items\\1handedswords_0_male.attachment";

// A map of 32 x 32 squares of 3 m in sectors of 16 squares.
void MakeMap(CKyr_WorldInitData& kMap)
{
    const std::wstring kText = L"\xFEFF{\r\naddmapwidth: 32\r\naddmapheight: 32\r\naddsectorwidth: 16\r\n"
                               L"addsectorheight: 16\r\naddsquaresize: 3\r\naddlookuptexelspersquare: 4\r\n}\r\n";
    CFile_Parser kParser;
    kParser.AddMemory(kText.data(), static_cast<unsigned long>(kText.size() * sizeof(wchar_t)));
    kMap.Load(&kParser, nullptr);
}

struct SBench
{
    SBench()
    {
        kCreatures.SetAnimationSystem(&kAnimations);
        MakeMap(kInit);
        lpLevel.reset(new CKyr_Level);
        lpLevel->Create(nullptr, nullptr, nullptr, nullptr, nullptr, &kAnimations, nullptr, &kInit, &kCreatures);
        lpLevel->SetParent(&kParent);
        for (unsigned long c = 0; c < 37; ++c)
            kRules.GetBasicItemTemplate().Add()->dwType = c;
        CDataBase_ItemCategory::CItem* lpSword = kRules.GetBasicItemTemplate().Get(7)->kVariations.Add();
        lpSword->kAttachmentMale = kSword;
        lpLevel->SetRules(&kRules);
    }

    kyrtest::CScopedFileManager kFiles;
    CEngine_Animation_System kAnimations;
    CDataBase_CreatureManager kCreatures;
    CKyr_WorldInitData kInit;
    kyrtest::CRecordingParent kParent;
    CDataBase_Rules kRules;
    std::unique_ptr<CKyr_Level> lpLevel;
};

void Dress(CDataBase_CreatureData& k)
{
    k.cRace = Kyr_Race_Human;
    k.cGender = Kyr_Gender_Male;
    k.iHead = 5;
    k.iHair = 0;
    k.kActiveItems[7].wItemTemplate = 7;
    k.kActiveItems[7].wVariation = 0;
}

void DeleteAll(CKyr_Level& kLevel)
{
    while (kLevel.GetNumDynamicEntities())
        kLevel.DeleteDynamicEntity(kLevel.GetNumDynamicEntities() - 1);
}

double Ours(SBench& b, unsigned long n, unsigned long& dwSink)
{
    CKyr_Level& kLevel = *b.lpLevel;
    const double t0 = Now();
    for (unsigned long i = 0; i < n; ++i)
    {
        CMath_VectorSpace vs;
        vs.Reset();
        vs.kPosition = CMath_Vector3(static_cast<float>(i % 90), 0.0f, static_cast<float>(i / 90 % 90));
        if (kLevel.AddDynamicEntityFromDataBase(kCreature, i + 1, vs) != Res_Ok)
            continue;
        CKyr_DynamicEntity* lpEntity = kLevel.GetDynamicEntityByIndex(kLevel.GetNumDynamicEntities() - 1);
        Dress(*lpEntity->GetCreatureData());
        if (kLevel.UpdateEntity(lpEntity->GetCreatureData(), &lpEntity->lpEntity, lpEntity, lpEntity->hCreature) ==
            Res_Ok)
            ++dwSink;
    }
    DeleteAll(kLevel);
    return Now() - t0;
}

// The same trees through the entity manager alone.
double Bare(SBench& b, unsigned long n, unsigned long& dwSink)
{
    CEngine_EntityManager& kManager = *b.lpLevel->GetEntityManager();
    TResourceManager<CDataBase_Creature>::THandleR hCreature;
    b.kCreatures.CreateResource(hCreature, kCreature, 0, 3);
    TGraph<CSys_DataNode>& kCharacter = b.lpLevel->GetCharacterTemplate(Kyr_Gender_Male);
    TGraph<CSys_DataNode> kSwordGraph;
    kSwordGraph.LoadFromFile(kSword, nullptr);
    std::vector<EntityNode*> kTrees;
    kTrees.reserve(2 * n);
    const double t0 = Now();
    for (unsigned long i = 0; i < n; ++i)
    {
        kTrees.push_back(kManager.CreateEntityFromMemory(&hCreature->GetEntityGraph()));
        EntityNode* lpTree = kManager.CreateEntityFromMemory(&kCharacter);
        kManager.AddAttachment(lpTree, kHead, L"head", nullptr);
        kManager.AddAttachment(lpTree, kHair, L"head", nullptr);
        kManager.AddAttachmentFromGraph(lpTree, &kSwordGraph, nullptr, L"back_r");
        kTrees.push_back(lpTree);
        dwSink += lpTree != nullptr;
    }
    for (EntityNode* lpTree : kTrees)
        if (lpTree)
            kManager.DestroyEntity(lpTree);
    return Now() - t0;
}

void Save(CKyr_Level& kLevel, CFile_Parser& kTarget)
{
    kTarget.DestroyData();
    CFile_Saver kSaver;
    kSaver.SaveToMemory(&kTarget, 0);
    for (unsigned long i = 0; i < kLevel.GetNumDynamicEntities(); ++i)
        kLevel.SaveDynamicEntityToSaver(&kSaver, kLevel.GetDynamicEntityByIndex(i));
    kSaver.Close();
}

double Load(CKyr_Level& kLevel, CFile_Parser& kSource, unsigned long n, unsigned long& dwSink)
{
    kSource.SetOffset(0);
    const double t0 = Now();
    for (unsigned long i = 0; i < n; ++i)
    {
        CKyr_DynamicEntity* lpEntity = nullptr;
        kLevel.LoadDynamicEntityFromParser(&kSource, nullptr, &lpEntity);
        dwSink += lpEntity != nullptr;
    }
    return Now() - t0;
}

struct SLine
{
    unsigned long dwDepth;
    std::wstring kText;
};

std::vector<SLine> LinesOf(CFile_Parser& kText)
{
    std::vector<SLine> kLines;
    wchar_t szLine[Parser_LineSize];
    kText.SetOffset(0);
    while (kText.GetLine(szLine, Parser_LineSize) == Res_Ok)
    {
        std::wstring kLine = szLine;
        const size_t dwFirst = kLine.find_first_not_of(L"\t");
        if (dwFirst == std::wstring::npos)
            continue;
        kLines.push_back({static_cast<unsigned long>(dwFirst), kLine.substr(dwFirst)});
    }
    return kLines;
}

double SaveBare(const std::vector<SLine>& kLines, CFile_Parser& kTarget)
{
    kTarget.DestroyData();
    const double t0 = Now();
    CFile_Saver kSaver;
    kSaver.SaveToMemory(&kTarget, 0);
    for (const SLine& k : kLines)
        kSaver.Write(k.dwDepth, L"%s", k.kText.c_str());
    kSaver.Close();
    return Now() - t0;
}
} // namespace

int main()
{
    SBench b;
    const unsigned long n = 2000;
    unsigned long dwSink = 0;
    Ours(b, 50, dwSink); // warm-up: the caches of the models and files
    Bare(b, 50, dwSink);
    double dOurs1 = 1e9, dOurs2 = 1e9, dBare1 = 1e9, dBare2 = 1e9;
    for (int r = 0; r < 3; ++r)
    {
        dOurs1 = std::min(dOurs1, Ours(b, n, dwSink));
        dBare1 = std::min(dBare1, Bare(b, n, dwSink));
        dOurs2 = std::min(dOurs2, Ours(b, 2 * n, dwSink));
        dBare2 = std::min(dBare2, Bare(b, 2 * n, dwSink));
    }
    std::printf("%lu characters added, dressed and deleted: %.1f ms; bare trees %.1f ms\n", n, dOurs1 * 1000.0,
                dBare1 * 1000.0);
    std::printf("%lu characters: %.1f ms; bare trees %.1f ms\n", 2 * n, dOurs2 * 1000.0, dBare2 * 1000.0);
    std::printf("  characters, bare / ours: %.2f (target >= 0.5)\n", dBare1 / dOurs1);
    std::printf("  characters, 2n beside n: %.2f x (target <= 2.2)\n", dOurs2 / dOurs1);

    // n records: the dressed characters saved, deleted and loaded again.
    CKyr_Level& kLevel = *b.lpLevel;
    CFile_Parser kText;
    {
        unsigned long dwIgnore = 0;
        for (unsigned long i = 0; i < n; ++i)
        {
            CMath_VectorSpace vs;
            vs.Reset();
            if (kLevel.AddDynamicEntityFromDataBase(kCreature, i + 1, vs) == Res_Ok)
                ++dwIgnore;
        }
        Save(kLevel, kText);
        DeleteAll(kLevel);
    }
    const std::vector<SLine> kLines = LinesOf(kText);
    double dSave = 1e9, dLoad = 1e9, dSaveBare = 1e9, dLoadBare = 1e9;
    long long qwSink = 0;
    for (int r = 0; r < 3; ++r)
    {
        CFile_Parser kOurs, kBare;
        dLoad = std::min(dLoad, Load(kLevel, kText, n, dwSink));
        const double t0 = Now();
        Save(kLevel, kOurs);
        dSave = std::min(dSave, Now() - t0);
        DeleteAll(kLevel);
        dSaveBare = std::min(dSaveBare, SaveBare(kLines, kBare));
        dLoadBare = std::min(dLoadBare, BareReadBlockLines(kText, kLines.size(), L"setlevel:", qwSink));
    }
    // What a loaded record costs beyond its text: the spawn of its creature
    // from the database (a creature data record and its tree).
    double dSpawn = 1e9;
    for (int r = 0; r < 3; ++r)
    {
        const double t0 = Now();
        for (unsigned long i = 0; i < n; ++i)
        {
            CMath_VectorSpace vs;
            vs.Reset();
            dwSink += kLevel.AddDynamicEntityFromDataBase(kCreature, i + 1, vs) == Res_Ok;
        }
        dSpawn = std::min(dSpawn, Now() - t0);
        DeleteAll(kLevel);
    }
    // The reset that each record's creature block starts with, over n
    // records of the size the level keeps.
    double dReset = 1e9;
    {
        std::vector<std::unique_ptr<CDataBase_CreatureData>> kRecords(n);
        for (auto& lpRecord : kRecords)
            lpRecord.reset(new CDataBase_CreatureData);
        for (int r = 0; r < 3; ++r)
        {
            const double t0 = Now();
            for (auto& lpRecord : kRecords)
                lpRecord->Reset();
            dReset = std::min(dReset, Now() - t0);
        }
    }
    std::printf("%lu records, %zu lines, %.1f MB of text\n", n, kLines.size(), kText.GetSize() / 1048576.0);
    std::printf("  save %.1f ms, bare writer %.1f ms: records save, bare / ours: %.2f (target >= 0.5)\n",
                dSave * 1000.0, dSaveBare * 1000.0, dSaveBare / dSave);
    std::printf("  load %.1f ms, bare reader %.1f ms: records load, bare / ours: %.2f (target >= 0.5)\n",
                dLoad * 1000.0, dLoadBare * 1000.0, dLoadBare / dLoad);
    std::printf("  of the load, the %lu spawns from the database alone: %.1f ms\n", n, dSpawn * 1000.0);
    std::printf("  of the load, the %lu resets of a %.0f KB record alone: %.1f ms\n", n,
                sizeof(CDataBase_CreatureData) / 1024.0, dReset * 1000.0);
    return dwSink == 42 && qwSink == 42 ? 1 : 0;
}
