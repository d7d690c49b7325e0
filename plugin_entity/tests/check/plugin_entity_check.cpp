// The engine's reading of saved entity files, for the driven editor round
// trip: each ".entity" file named on the command line is read as the node
// workspace writes it ("{", "addgraph:", the graph, "}") or as the engine's
// bare graph, and built by the
// engine's entity manager (without graphics: the tree, not the models).
// Printed per file:
//   <file>: built <0|1>; nodes N
//   entity <nodename> parent <graph index of the parent, -1 for the root>
//   mesh <modelfile> at <x> <y> <z>   (its parent entity's position)
// With "--model <model> <cooked>" it reads an imported model through core's
// model reader and its cooked mesh through the physics library instead:
//   model <file>: meshes N; faces N; cooked mesh N triangles
// Runs in a run folder; exit code 0 when every file was read, 1 otherwise.
#include <windows.h>

#include "ulmex_entitymanager.h"
#include "ulmex_entitymanager_entity.h"
#include "ulmex_physics_system.h"

#include "core_graphics_mesh.h"
#include "core_graphics_model.h"

#include "core_file_parser.h"
#include "core_system_init.h"

#include <cstdio>
#include <cwchar>

namespace
{
typedef CEngine_EntityManager::Graph Graph;

bool ReadGraph(const wchar_t* lpPath, Graph& g)
{
    CFile_Parser p;
    if (p.Load(lpPath, 1) != Res_Ok)
        return false;
    wchar_t szLine[Parser_LineSize];
    while (p.GetBlockLine(szLine) == Res_Ok)
        if (std::wcsncmp(szLine, L"addgraph:", 9) == 0)
            return g.Load(&p, nullptr) == Res_Ok;
    return g.LoadFromFile(lpPath, nullptr) == Res_Ok; // the engine's bare graph
}

const wchar_t* TextOf(Graph& g, unsigned long i, const wchar_t* lpName)
{
    CSys_Argument* a = g.GetNode(i)->GetDataByName(lpName, 0);
    return a && a->GetString() ? a->GetString() : L"";
}

float FloatOf(Graph& g, unsigned long i, const wchar_t* lpName)
{
    CSys_Argument* a = g.GetNode(i)->GetDataByName(lpName, 0);
    return a ? a->GetFloat() : 0.0f;
}

unsigned long ParentOf(Graph& g, unsigned long i)
{
    unsigned long dwTarget = 0xFFFFFFFF;
    g.GetNode(i)->GetLink(0, &dwTarget, nullptr);
    return dwTarget < g.GetNumItems() ? dwTarget : 0xFFFFFFFF;
}

bool Is(Graph& g, unsigned long i, const wchar_t* lpType)
{
    const wchar_t* n = g.GetNode(i)->GetName()->Get();
    return n && std::wcscmp(n, lpType) == 0;
}

void Print(Graph& g)
{
    for (unsigned long i = 0; i < g.GetNumItems(); ++i)
    {
        const unsigned long p = ParentOf(g, i);
        if (Is(g, i, L"Entity"))
            std::printf("entity %ls parent %ld\n", TextOf(g, i, L"nodename"),
                        p == 0xFFFFFFFF ? -1L : static_cast<long>(p));
        else if (Is(g, i, L"Mesh") && p != 0xFFFFFFFF)
            std::printf("mesh %ls at %.3f %.3f %.3f\n", TextOf(g, i, L"modelfile"), FloatOf(g, p, L"vs_position_x"),
                        FloatOf(g, p, L"vs_position_y"), FloatOf(g, p, L"vs_position_z"));
    }
}
// The model's meshes and faces and the cooked mesh's triangles; 0 when both were read.
int CheckModel(const wchar_t* lpModel, const wchar_t* lpCooked)
{
    CGraphics_Model kModel;
    unsigned long dwFaces = 0;
    const bool bModel = kModel.LoadFromFile(lpModel, nullptr) == Res_Ok;
    for (unsigned long g = 0; bModel && g < kModel.GetNumMeshes(); ++g)
        dwFaces += kModel.GetMesh(g)->GetFaceList()->GetNumItems();
    CPhysics_System kPhysics;
    Physics_SetApplicationId("");
    unsigned long dwTriangles = 0;
    if (kPhysics.Create(CMath_Vector3(0.0f, -9.81f, 0.0f)) == Res_Ok)
    {
        STriangleMesh* lpMesh = kPhysics.CreateTriangleMesh(lpCooked);
        dwTriangles = lpMesh && lpMesh->lpMesh ? lpMesh->lpMesh->getNbTriangles() : 0;
        kPhysics.Destroy();
    }
    Physics_SetApplicationId(nullptr);
    std::printf("model %ls: meshes %lu; faces %lu; cooked mesh %lu triangles\n", lpModel,
                bModel ? kModel.GetNumMeshes() : 0, dwFaces, dwTriangles);
    return bModel && dwTriangles ? 0 : 1;
}
} // namespace

int wmain(int iArgs, wchar_t** lpArgs)
{
    InitializeCore(GetModuleHandleW(nullptr));
    int iCode = 0;
    if (iArgs == 4 && std::wcscmp(lpArgs[1], L"--model") == 0)
        iCode = CheckModel(lpArgs[2], lpArgs[3]);
    else
    {
        CEngine_EntityManager kManager;
        kManager.SetInitializeResources(0);
        kManager.Create(nullptr, nullptr, nullptr, nullptr);
        for (int i = 1; i < iArgs; ++i)
        {
            Graph g;
            const bool bRead = ReadGraph(lpArgs[i], g);
            TNode<CEngine_EntityManager::CEM_Entity>* lpTop = bRead ? kManager.CreateEntityFromMemory(&g) : nullptr;
            std::printf("%ls: built %d; nodes %lu\n", lpArgs[i], lpTop ? 1 : 0, g.GetNumItems());
            if (!lpTop)
            {
                iCode = 1;
                continue;
            }
            Print(g);
            kManager.DestroyEntity(lpTop);
        }
        kManager.Destroy();
        std::fflush(stdout);
    }
    DeInitializeCore(GetModuleHandleW(nullptr));
    return iCode;
}
