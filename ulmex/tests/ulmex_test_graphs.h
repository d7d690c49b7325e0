// Entity graphs for the engine tests, built in memory node by node, and
// written to scratch files when a test needs them on disk.
#pragma once

#include "ulmex_entitymanager.h"

#include "core_file_parser.h"
#include "core_system_init.h"
#include "core_test_files.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace entity_test
{
class CGraphMaker
{
public:
    typedef CEngine_EntityManager::Graph Graph;
    Graph kGraph;

    unsigned long Node(const wchar_t* lpName, std::initializer_list<std::pair<unsigned long, unsigned long>> kLinks = {})
    {
        Graph::Node* lpNode = kGraph.Add();
        *lpNode->GetName() = lpName;
        for (const auto& kLink : kLinks)
            lpNode->AddLink(kLink.first, kLink.second, 0);
        return kGraph.GetNumItems() - 1;
    }
    // An entity linked to lpParent with identity axes at (x, y, z).
    unsigned long Entity(unsigned long dwParent, const wchar_t* lpName, float x = 0, float y = 0, float z = 0)
    {
        unsigned long n = Node(L"Entity", {{dwParent, 0}});
        Float(n, L"vs_position_x", x).Float(n, L"vs_position_y", y).Float(n, L"vs_position_z", z);
        Float(n, L"vs_right_x", 1).Float(n, L"vs_up_y", 1).Float(n, L"vs_front_z", 1);
        if (lpName)
            Text(n, L"nodename", lpName);
        return n;
    }
    unsigned long Mesh(unsigned long dwParent, const wchar_t* lpModel, const wchar_t* lpName = nullptr)
    {
        unsigned long n = Node(L"Mesh", {{dwParent, 0}});
        if (lpModel)
            Text(n, L"modelfile", lpModel);
        if (lpName)
            Text(n, L"nodename", lpName);
        return n;
    }
    CGraphMaker& Link(unsigned long dwFrom, unsigned long dwTo, unsigned long dwSubLink = 0)
    {
        kGraph.GetNode(dwFrom)->AddLink(dwTo, dwSubLink, 0);
        return *this;
    }
    CGraphMaker& Float(unsigned long n, const wchar_t* lpName, float f)
    {
        kGraph.GetNode(n)->GetDataByName(lpName, 1)->SetFloat(f);
        return *this;
    }
    CGraphMaker& Int(unsigned long n, const wchar_t* lpName, int i)
    {
        kGraph.GetNode(n)->GetDataByName(lpName, 1)->SetInt(i);
        return *this;
    }
    CGraphMaker& Bool(unsigned long n, const wchar_t* lpName, int b)
    {
        kGraph.GetNode(n)->GetDataByName(lpName, 1)->SetBool(b);
        return *this;
    }
    CGraphMaker& Text(unsigned long n, const wchar_t* lpName, const wchar_t* lpText)
    {
        kGraph.GetNode(n)->GetDataByName(lpName, 1)->SetString(lpText);
        return *this;
    }
    // Saved to a scratch file of kFiles; the path.
    std::wstring Save(CTestFiles& kFiles, const wchar_t* lpName)
    {
        std::wstring kPath = kFiles.Path(lpName);
        kGraph.SaveToFile(kPath.c_str());
        return kPath;
    }
};

// Reads a graph from the bytes of its text form, as far as they parse.
inline void LoadGraphFromBytes(const std::vector<unsigned char>& kBytes, CEngine_EntityManager::Graph& kGraph)
{
    CFile_Parser kParser;
    kParser.AddMemory(kBytes.data(), static_cast<unsigned long>(kBytes.size()));
    kGraph.Load(&kParser, nullptr);
}

// The process-wide file manager for one test (programs get theirs from
// InitializeCore).
struct CScopedFileManager
{
    TFileResourceManager<CFile_Parser> kFiles;
    TFileResourceManager<CFile_Parser>* lpPrevious;
    CScopedFileManager() : lpPrevious(FileManager) { FileManager = &kFiles; }
    ~CScopedFileManager() { FileManager = lpPrevious; }
};

// Grows every pool once, so that free counts compare before and after a build.
inline void GrowPools(CEngine_EntityManager::CEM_Industry* p)
{
    p->kEntities.AddObject(p->kEntities.GetObjectW());
    p->kMeshes.AddObject(p->kMeshes.GetObjectW());
    p->kSounds.AddObject(p->kSounds.GetObjectW());
    p->kLights.AddObject(p->kLights.GetObjectW());
    p->kEffects.AddObject(p->kEffects.GetObjectW());
    p->kSpringSystems.AddObject(p->kSpringSystems.GetObjectW());
    p->kFlares.AddObject(p->kFlares.GetObjectW());
    p->kAreas.AddObject(p->kAreas.GetObjectW());
    p->kPhysics.AddObject(p->kPhysics.GetObjectW());
    p->kRays.AddObject(p->kRays.GetObjectW());
    p->kProjectors.AddObject(p->kProjectors.GetObjectW());
    p->kTrailCasters.AddObject(p->kTrailCasters.GetObjectW());
}

// Free items of every pool of an industry, in pool order.
inline std::vector<unsigned long> FreeCounts(CEngine_EntityManager::CEM_Industry* lpPools)
{
    return {lpPools->kEntities.GetNumFree(),  lpPools->kMeshes.GetNumFree(),      lpPools->kSounds.GetNumFree(),
            lpPools->kLights.GetNumFree(),    lpPools->kEffects.GetNumFree(),     lpPools->kSpringSystems.GetNumFree(),
            lpPools->kFlares.GetNumFree(),    lpPools->kAreas.GetNumFree(),       lpPools->kPhysics.GetNumFree(),
            lpPools->kRays.GetNumFree(),      lpPools->kProjectors.GetNumFree(),  lpPools->kTrailCasters.GetNumFree()};
}
} // namespace entity_test
