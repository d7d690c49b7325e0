// The level editor's entity files and sets on the play-size sample level
// (maps\kyr\level_a):
// - ExportEntitiesFromSelectedSectorsToFile of every instance (all sectors
//   marked) beside a bare block writer writing the same lines (plain time
//   over ours), and the export of n and 2n instances (the time ratio,
//   linear: 2);
// - ImportEntitiesToSelectedSectorsToFile of that file beside a bare
//   parser pass reading the same records with CKyr_Entity::Load (plain
//   over ours; one round, the import grows the level);
// - CreateEntitySetFromMemory of a 50-member set beside building the same
//   50 graphs with CreateEntityFromMemory (plain over ours), each with no
//   member alive before (the models are loaded again alike).
// Best of three rounds where a round can be repeated. The machine is
// shared: figures are noisy.
#include "bench_clock.h"

#include "kyr_test_pluginhost.h"
#include "plugin_world.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_system_init.h"
#include "core_system_text.h"
#include "core_templates_graph.h"
#include "ulmex_kyr_level.h"
#include "ulmex_kyr_level_entity.h"

#include <cstdio>
#include <string>

namespace
{
std::wstring Scratch(const wchar_t* lpName)
{
    wchar_t szTemp[MAX_PATH];
    GetTempPathW(MAX_PATH, szTemp);
    return std::wstring(szTemp) + lpName;
}

// The bare writer: the same records, no sector lookups nor origin.
void PlainExport(CKyr_Level* lpLevel, const std::wstring& kPath)
{
    CFile_Saver kSaver;
    kSaver.Save(kPath.c_str(), 0);
    kSaver.StartBlock();
    for (unsigned long i = 0; i < lpLevel->GetNumEntities(); ++i)
    {
        CKyr_Entity* e = lpLevel->GetIndexedEntity(i);
        const int c = e->GetCompositeIndex();
        kSaver.Write(0, L"addcompositeinstance:");
        e->Save(&kSaver, c >= 0 ? lpLevel->GetComposite(unsigned(c)) : nullptr, lpLevel->GetScriptSystem());
    }
    kSaver.EndBlock();
    kSaver.Close();
}

// The bare reader: every record into a scratch entity.
unsigned long PlainImport(const std::wstring& kPath)
{
    CFile_Parser kParser;
    kParser.Load(kPath.c_str(), 0);
    TPArray<SCompositeFile> kComposites;
    TPArray<CSys_String> kScripts;
    CKyr_Entity kEntity;
    wchar_t szLine[Parser_LineSize];
    unsigned long n = 0;
    while (kParser.GetBlockLine(szLine) == Res_Ok)
        if (RecognizeWord(L"addcompositeinstance:", szLine))
        {
            kEntity.Destroy();
            kEntity.Load(&kParser, nullptr, kComposites, kScripts);
            ++n;
        }
    return n;
}

void Files(CWorldData& w)
{
    CKyr_LevelEditor* e = w.GetLevelEditor();
    CKyr_Level* lpLevel = e->GetLevel();
    CKyr_WorldInitData* m = w.GetWorldInitData();
    TMatrix<int> kAll;
    kAll.Create(m->GetNumSectorsPerMapWidth(), m->GetNumSectorsPerMapHeight());
    for (unsigned long r = 0; r < kAll.GetHeight(); ++r)
        for (unsigned long c = 0; c < kAll.GetWidth(); ++c)
            *kAll.GetData(c, r) = 1;
    const std::wstring kOurs = Scratch(L"bench_entities.txt"), kPlain = Scratch(L"bench_entities_plain.txt");
    const unsigned long n = lpLevel->GetNumEntities();
    const double dExport = BestTime(3, [&]() { e->ExportEntitiesFromSelectedSectorsToFile(kOurs.c_str(), &kAll, 1); });
    const double dPlainExport = BestTime(3, [&]() { PlainExport(lpLevel, kPlain); });
    std::printf("ExportEntitiesFromSelectedSectorsToFile of %lu instances: %.1f ms, bare writer %.1f ms; plain / ours: "
                "%.2f (target >= 0.7)\n",
                n, dExport * 1e3, dPlainExport * 1e3, dPlainExport / dExport);
    double d0 = Now();
    e->ImportEntitiesToSelectedSectorsToFile(kOurs.c_str(), &kAll, 1);
    const double dImport = Now() - d0;
    d0 = Now();
    const unsigned long dwRead = PlainImport(kOurs);
    const double dPlainImport = Now() - d0;
    std::printf("ImportEntitiesToSelectedSectorsToFile of %lu records: %.1f ms, bare parser pass %.1f ms; plain / "
                "ours: %.2f (target >= 0.8)\n",
                dwRead, dImport * 1e3, dPlainImport * 1e3, dPlainImport / dImport);
    const double dExport2 =
        BestTime(3, [&]() { e->ExportEntitiesFromSelectedSectorsToFile(kOurs.c_str(), &kAll, 1); });
    std::printf("ExportEntitiesFromSelectedSectorsToFile time, %lu over %lu instances: %.2f (target 1.8 to 2.2)\n",
                lpLevel->GetNumEntities(), n, dExport2 / dExport);
}

void Sets(CWorldData& w)
{
    CKyr_LevelEditor* e = w.GetLevelEditor();
    const wchar_t* const kMembers[] = {L"entities\\box.entity", L"entities\\gem.entity",
                                       L"entities\\kyr\\level_a\\crate.entity"};
    std::wstring t = L"{\r\naddnode:\r\n{\r\naddnodedata:\r\n{\r\nname: Entity Set\r\narguments: 0\r\n}\r\n}\r\n";
    for (int i = 0; i < 50; ++i)
        t += L"addnode:\r\n{\r\naddlink: 0 0\r\naddnodedata:\r\n{\r\nname: Entity\r\narguments: 1\r\naddarg:\r\n{\r\n"
             L"setname: entity_file\r\nsettype: char\r\nsetdata: " +
             std::wstring(kMembers[i % 3]) + L"\r\n}\r\n}\r\n}\r\n";
    t += L"}\r\n";
    const std::wstring kPath = Scratch(L"bench_set.entityset");
    {
        CFile_Saver kSaver;
        kSaver.Save(kPath.c_str(), 0);
        kSaver.Write(0, L"%s", t.c_str());
        kSaver.Close();
    }
    TGraph<CSys_DataNode> kGraph;
    kGraph.LoadFromFile(kPath.c_str(), nullptr);
    CEngine_EntityManager* lpManager = e->GetLevel()->GetEntityManager();
    const double dPlain = BestTime(3, [&]() {
        CKyr_LevelEditor::EntityNode* lpBuilt[50];
        for (int i = 0; i < 50; ++i)
        {
            TGraph<CSys_DataNode> kMember;
            kMember.LoadFromFile(kMembers[i % 3], nullptr);
            lpBuilt[i] = lpManager->CreateEntityFromMemory(&kMember);
            for (CKyr_LevelEditor::EntityNode* p = lpBuilt[i]; p; p = p->lpNext)
                p->CalculateAABB();
        }
        for (CKyr_LevelEditor::EntityNode* p : lpBuilt)
            if (p)
                lpManager->DestroyEntity(p);
    });
    const double dOurs = BestTime(3, [&]() { e->CreateEntitySetFromMemory(static_cast<void*>(&kGraph)); });
    std::printf("CreateEntitySetFromMemory of %lu members: %.1f ms, 50 graphs built %.1f ms; plain / ours: %.2f "
                "(target >= 0.8)\n",
                e->GetEntitySet().GetNumItems(), dOurs * 1e3, dPlain * 1e3, dPlain / dOurs);
    e->CreateEntitySetFromMemory(static_cast<void*>(nullptr));
}
} // namespace

int main()
{
    InitializeCore(GetModuleHandleW(nullptr));
    {
        CTestPluginHost kHost(800, 600);
        CPluginSystem* lpSystem = new CPluginSystem;
        lpSystem->GetMapFolder() = L"maps\\kyr\\level_a";
        kHost.Boot(lpSystem);
        CWorldData& w = lpSystem->GetWorld();
        if (!w.IsInitialized() || !w.GetLevelEditor()->GetLevel())
            std::printf("the play-size level did not load\n");
        else
        {
            Sets(w);
            Files(w);
        }
        kHost.ShutDown(lpSystem);
        delete lpSystem;
    }
    DeInitializeCore(GetModuleHandleW(nullptr));
    return 0;
}
