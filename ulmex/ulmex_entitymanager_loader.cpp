// The entity-graph loader: a TGraph of data nodes becomes trees of pooled
// entities and components.
//
// A node belongs to the node its links point at (a child entity to its
// parent, a component to its entity, a "Color" to what it colours). Every
// scan of the loader asks "which nodes, in index order, link to this node,
// link by link": the answer is read from an index of incoming links made
// once per graph, which keeps building linear in the graph's size.
//
// Lists are filled at their front, so each list holds its items in the
// reverse of the graph's order; composite files go to the end of the child
// list. Entity links that loop and composite files that include themselves
// are cut with one log line.
#include "ulmex_entitymanager.h"
#include "ulmex_entitymanager_loader_internal.h"

#include "core_file_saver.h"
#include "core_graphics_system.h"
#include "core_system_init.h"

#include <cmath>
#include <cwchar>
#include <vector>

// Builds entity trees from a node graph in one recursive descent. CreateEntityFromMemory finds the
// root, gives the nodes their types and builds the link index, in that order, before the first
// entity is made, since the scans below read both. Each entity then reads its own placement,
// builds its child entities, and runs one scan per component kind over the nodes linked to it.
// SLoad carries the state of one graph through these calls, while the stack of open composite
// files belongs to the manager and spans nested graphs. A composite file starts the whole process
// again with an SLoad of its own.
typedef CEngine_EntityManager EM;
using namespace EntityLoad;

namespace
{
// The position in this table is the node type that TypeOfName returns, so the order has to match
// the Node_ constants: "Mesh" at index 5 must be Node_Mesh. A name inserted in the middle shifts
// the type of those after it.
const wchar_t* const kNodeNames[] = {
    L"Scene Root",   L"Entity",          L"Entity, Angular", L"Composite Object",       L"Area",
    L"Mesh",         L"Instance Flags",  L"Mesh Offset",     L"Pivot",                  L"Pivot From Mesh Gizmo",
    L"Pivot From Mesh Axis", L"Physics Box", L"Physics Sphere", L"Physics Capsule",     L"Physics Mesh",
    L"Additional Mesh Parameters", L"Color", L"Sound",        L"Light",                 L"Effect",
    L"Lens Flare",   L"Rendering Layer", L"Material Data",   L"Spring System",          L"Ray",
    L"Projector",    L"Trail Caster"};

unsigned long TypeOfName(const wchar_t* lpName)
{
    for (unsigned long i = 0; i < sizeof(kNodeNames) / sizeof(kNodeNames[0]); ++i)
        if (std::wcscmp(lpName, kNodeNames[i]) == 0)
            return i;
    // A second name for an existing type, kept out of the table because an entry there would get a
    // number of its own. The light scan checks the name again to tell the two apart.
    if (std::wcscmp(lpName, L"Point Light") == 0)
        return EM::Node_Light;
    return EM::Node_Unknown;
}

// Puts each slot into the state that holds when no node speaks of it: visible, white, layer 0. The
// mesh readers overwrite only what the graph provides, so this has to run before them.
void ResetMaterialSlots(EM::CEM_Entity_Mesh* lpMesh)
{
    for (unsigned long k = 0; k < EM::CEM_Entity_Mesh::NumMaterialSlots; ++k)
    {
        lpMesh->bMaterialVisible[k] = 1;
        lpMesh->clMaterialColor[k] = CMath_Color(1.0f, 1.0f, 1.0f, 1.0f);
        lpMesh->wMaterialLayer[k] = 0;
    }
}

// Colours here are limited to 0..1 and alpha is forced to 1, so a caller that wants to keep
// another alpha must save it first.
void ReadColor(CSys_DataNode* lpNode, CMath_Color& clOut)
{
    clOut.r = Clamp(ArgFloat(lpNode, L"r"), 0.0f, 1.0f);
    clOut.g = Clamp(ArgFloat(lpNode, L"g"), 0.0f, 1.0f);
    clOut.b = Clamp(ArgFloat(lpNode, L"b"), 0.0f, 1.0f);
    clOut.a = 1.0f;
}

// Returns 1 only when the position was written; otherwise vs is untouched and the caller may try
// another model. With two gizmos the offsets 0 and 1 are accepted. The negative test has to come
// before the cast, which would turn -1 into a huge index.
int SetPositionFromGizmo(CGraphics_Model* lpModel, int bHasOffset, int iOffset, CMath_VectorSpace& vs)
{
    if (!lpModel || !bHasOffset || iOffset < 0)
        return 0;
    TArray<CMath_Vector3>* lpGizmos = lpModel->GetPosGizmos();
    if (static_cast<unsigned long>(iOffset) >= lpGizmos->GetNumItems())
        return 0;
    vs.kPosition = *(*lpGizmos)[iOffset];
    return 1;
}
} // namespace

// Groups the links by target with a counting sort in two passes: the first counts, the second
// fills. Sources are visited in ascending order, and the links of each in their own order, so each
// group keeps graph order. A node with two links to the same target appears twice in that group.
void EM::SLoad::BuildIndex()
{
    const unsigned long n = lpGraph->GetNumItems();
    kFirst.assign(n + 1, 0);
    kOnPath.assign(n, 0);
    for (int bFill = 0; bFill < 2; ++bFill)
    {
        // The next free slot of each target, used by the filling pass. It is a copy, because
        // kFirst has to keep the group starts.
        std::vector<unsigned long> kNext(kFirst.begin(), kFirst.end() - 1);
        for (unsigned long i = 0; i < n; ++i)
        {
            Graph::Node* lpNode = lpGraph->GetNode(i);
            for (unsigned long j = 0; lpNode && j < lpNode->GetNumItems(); ++j)
            {
                unsigned long dwTarget, dwSubLink;
                lpNode->GetLink(j, &dwTarget, &dwSubLink);
                if (dwTarget >= n || !lpGraph->GetNode(dwTarget))
                    continue; // out of the graph or an empty slot
                if (bFill)
                    kIncoming[kNext[dwTarget]++] = {i, dwSubLink};
                else
                    ++kFirst[dwTarget + 1];
            }
        }
        if (!bFill)
        {
            for (unsigned long i = 0; i < n; ++i)
                kFirst[i + 1] += kFirst[i];
            kIncoming.resize(kFirst[n]);
        }
    }
}

// ---------------------------------------------------------------------------
// The graph and its entities
// ---------------------------------------------------------------------------
TNode<EM::CEM_Entity>* EM::CreateEntityFromMemory(Graph* lpGraph)
{
    bForceRefresh = 1;
    if (!lpGraph)
        return nullptr;
    SLoad kLoad;
    kLoad.lpGraph = lpGraph;
    kLoad.dwRoot = CoreGraph::EmptyLink;
    const unsigned long n = lpGraph->GetNumItems();
    // The loop does not stop at a match, so with several scene roots the last one is used.
    for (unsigned long i = 0; i < n; ++i)
        if (kLoad.IsNamed(i, L"Scene Root"))
            kLoad.dwRoot = i;
    if (kLoad.dwRoot == CoreGraph::EmptyLink)
    {
        LoaderLog(Log_Error, L"CEngine_EntityManager::CreateEntityFromMemory...failed to find scene root", nullptr, 0);
        return nullptr;
    }
    // Types are derived from names once, so that the scans can compare numbers. A node with an
    // unknown name keeps the type it already had, and the root is not retyped.
    for (unsigned long i = 0; i < n; ++i)
    {
        CSys_DataNode* lpNode = kLoad.Node(i);
        if (!lpNode || i == kLoad.dwRoot)
            continue;
        unsigned long dwType = TypeOfName(lpNode->GetName()->Get());
        if (dwType != Node_Unknown)
            lpNode->SetType(dwType);
    }
    kLoad.BuildIndex();
    TNode<CEM_Entity>* lpTop = nullptr;
    // Only entities linked directly to the root start a tree; deeper ones are reached through
    // their parents. The result is the head of a chain joined by lpNext, or null when no entity
    // could be made.
    for (const SLoad::SIncoming* p = kLoad.Begin(kLoad.dwRoot); p != kLoad.End(kLoad.dwRoot); ++p)
    {
        unsigned long dwType = kLoad.Type(p->dwSource);
        if (p->dwSource != kLoad.dwRoot && (dwType == Node_Entity || dwType == Node_EntityAngular))
            _CreateFromMemory_Entity(kLoad, p->dwSource, lpTop);
    }
    if (lpTop)
        lpTop->CalculateAABB();
    return lpTop;
}

// Makes one entity, puts it at the front of lpList and fills it, children included. The callers
// ignore the result, so a failure costs this branch alone and its siblings are still built.
Result EM::_CreateFromMemory_Entity(SLoad& kLoad, unsigned long dwNode, TNode<CEM_Entity>*& lpList)
{
    // The mark is set only while a node's own subtree is under construction. If 5 holds 7 and 7
    // holds 5, the second visit to 5 ends here, while a node placed under two separate parents is
    // built once for each.
    if (kLoad.kOnPath[dwNode])
    {
        LoaderLog(Log_Error, L"CEngine_EntityManager::CreateEntityFromMemory...entity node %d links back into "
                             L"its own tree; the loop is cut there", nullptr, static_cast<int>(dwNode));
        return Res_Error;
    }
    TNode<CEM_Entity>* lpEntity = lpIndustry->kEntities.GetObjectW();
    if (!lpEntity)
    {
        LoaderLog(Log_Error, L"CEngine_EntityManager::CreateEntityFromMemory...generic entity error", nullptr, 0);
        return Res_Error;
    }
    lpEntity->lpNext = lpList;
    lpList = lpEntity;
    lpEntity->lpIndustry = lpIndustry;
    lpEntity->lpUserData = kLoad.Node(dwNode);
    // Set after the last early return, so a failed allocation cannot leave the mark behind and
    // block later visits to the node.
    kLoad.kOnPath[dwNode] = 1;
    _InitFromMemory_Entity(kLoad, dwNode, lpEntity);
    for (const SLoad::SIncoming* p = kLoad.Begin(dwNode); p != kLoad.End(dwNode); ++p)
    {
        unsigned long dwType = kLoad.Type(p->dwSource);
        if (p->dwSource == dwNode || (dwType != Node_Entity && dwType != Node_EntityAngular))
            continue;
        _Count(Count_Entities);
        _CreateFromMemory_Entity(kLoad, p->dwSource, lpEntity->lpEntities);
    }
    // The order of the scans counts for the child list: the child entities are already in it when
    // the composite scan appends its trees at the end, and the pivots are added after that.
    _CreateFromMemory_Mesh(kLoad, dwNode, lpEntity);
    _CreateFromMemory_Components(kLoad, dwNode, lpEntity, Node_Sound);
    _CreateFromMemory_Components(kLoad, dwNode, lpEntity, Node_Light);
    _CreateFromMemory_Composite(kLoad, dwNode, lpEntity);
    _CreateFromMemory_Components(kLoad, dwNode, lpEntity, Node_Effect);
    _CreateFromMemory_Components(kLoad, dwNode, lpEntity, Node_SpringSystem);
    _CreateFromMemory_Components(kLoad, dwNode, lpEntity, Node_LensFlare);
    _CreateFromMemory_Pivot(kLoad, dwNode, lpEntity);
    _CreateFromMemory_Components(kLoad, dwNode, lpEntity, Node_PhysicsBox);
    _CreateFromMemory_Components(kLoad, dwNode, lpEntity, Node_Area);
    _CreateFromMemory_Components(kLoad, dwNode, lpEntity, Node_Ray);
    _CreateFromMemory_Components(kLoad, dwNode, lpEntity, Node_Projector);
    _CreateFromMemory_Components(kLoad, dwNode, lpEntity, Node_TrailCaster);
    kLoad.kOnPath[dwNode] = 0;
    return Res_Ok;
}

// Reads the local space from the node. A plain entity stores its three axes as they are, an
// angular one stores angles that are turned into axes here. Mesh offsets come last, because they
// may replace the position just read.
Result EM::_InitFromMemory_Entity(SLoad& kLoad, unsigned long dwNode, CEM_Entity* lpEntity)
{
    CSys_DataNode* lpNode = kLoad.Node(dwNode);
    CMath_VectorSpace& vs = lpEntity->vsLocal;
    vs.Reset();
    vs.kPosition = CMath_Vector3(ArgFloat(lpNode, L"vs_position_x"), ArgFloat(lpNode, L"vs_position_y"),
                                 ArgFloat(lpNode, L"vs_position_z"));
    if (lpNode->GetType() == Node_Entity)
    {
        vs.kRight = CMath_Vector3(ArgFloat(lpNode, L"vs_right_x"), ArgFloat(lpNode, L"vs_right_y"),
                                  ArgFloat(lpNode, L"vs_right_z"));
        vs.kUp = CMath_Vector3(ArgFloat(lpNode, L"vs_up_x"), ArgFloat(lpNode, L"vs_up_y"), ArgFloat(lpNode, L"vs_up_z"));
        vs.kFront = CMath_Vector3(ArgFloat(lpNode, L"vs_front_x"), ArgFloat(lpNode, L"vs_front_y"),
                                  ArgFloat(lpNode, L"vs_front_z"));
    }
    else
    {
        // The angles are in degrees, so 90 becomes about 1.5708. The product X, Y, Z is not
        // commutative; another order would turn entities with more than one angle differently.
        const float fToRadians = 0.017453292f;
        CMath_Matrix4x4 m = MatrixRotateX(ArgFloat(lpNode, L"angle_x") * fToRadians) *
                            MatrixRotateY(ArgFloat(lpNode, L"angle_y") * fToRadians) *
                            MatrixRotateZ(ArgFloat(lpNode, L"angle_z") * fToRadians);
        vs.ResetOrientation();
        vs.kRight = PushInMatrix(vs.kRight, m);
        vs.kUp = PushInMatrix(vs.kUp, m);
        vs.kFront = PushInMatrix(vs.kFront, m);
    }
    lpEntity->SetName(ArgText(lpNode, L"nodename"));
    for (const SLoad::SIncoming* p = kLoad.Begin(dwNode); p != kLoad.End(dwNode); ++p)
        if (p->dwSource != dwNode && kLoad.Type(p->dwSource) == Node_MeshOffset &&
            _InitFromMemory_MeshOffset(kLoad, p->dwSource, lpEntity) != Res_Ok)
            break; // a model file that cannot be opened ends the scan
    return Res_Ok;
}

// Replaces the entity's position with a position gizmo of a model file, picked by "offset".
// Without a file name nothing happens and the caller's scan goes on; a file that cannot be opened
// returns an error, which ends that scan. When several offset nodes succeed, the last one decides.
Result EM::_InitFromMemory_MeshOffset(SLoad& kLoad, unsigned long dwNode, CEM_Entity* lpEntity)
{
    CSys_DataNode* lpNode = kLoad.Node(dwNode);
    const wchar_t* lpFile = ArgText(lpNode, L"modelfile");
    if (!lpFile)
        return Res_Ok;
    wchar_t szPath[TResourceManager<CGraphics_Model>::MaxPath];
    RootPath(szPath, lpFile);
    FileRef hFile;
    if (!FileManager || FileManager->CreateResource(hFile, szPath, 0, 3) != Res_Ok || !hFile.IsValid())
        return Res_Error;
    const int bHasOffset = Arg(lpNode, L"offset") != nullptr;
    const int iOffset = ArgInt(lpNode, L"offset");
    ModelRef hModel;
    if (TGraphicsResourceManager<CGraphics_Model>* lpModels = _Models())
        lpModels->CreateResource(hModel, szPath, 128, 3);
    // The managed model's gizmo wins; the file is parsed into the scratch
    // model only when that has none (every tree made from the graph would
    // otherwise parse the whole model file again).
    if (!bHasOffset || iOffset < 0 || (hModel.IsValid() && SetPositionFromGizmo(hModel, bHasOffset, iOffset, lpEntity->vsLocal)))
    {
        _CacheIfFirst(hFile);
        return Res_Ok;
    }
    CFile_Parser* lpParser = hFile;
    // The parser may have been read before through the same resource, so it is set back to the
    // start of the file.
    lpParser->SetOffset(0);
    mdlScratch.SetGraphicsSystem(GetGraphicsSystem());
    if (mdlScratch.CreateFromParser(lpParser, 128) == Res_Ok)
    {
        _CacheIfFirst(hFile);
        SetPositionFromGizmo(&mdlScratch, bHasOffset, iOffset, lpEntity->vsLocal);
    }
    // The scratch model is shared by the whole manager, so it is emptied after each use, also when
    // parsing failed.
    mdlScratch.Destroy();
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Meshes
// ---------------------------------------------------------------------------
Result EM::_CreateFromMemory_Mesh(SLoad& kLoad, unsigned long dwNode, CEM_Entity* lpEntity)
{
    for (const SLoad::SIncoming* p = kLoad.Begin(dwNode); p != kLoad.End(dwNode); ++p)
    {
        if (p->dwSource == dwNode || kLoad.Type(p->dwSource) != Node_Mesh)
            continue;
        CSys_DataNode* lpNode = kLoad.Node(p->dwSource);
        const wchar_t* lpFile = ArgText(lpNode, L"modelfile");
        if (!lpFile)
            break; // this and every later mesh of the entity
        _Count(Count_Meshes);
        TNode<CEM_Entity_Mesh>* lpMesh = lpEntity->AddMeshComponent();
        if (!lpMesh)
            continue;
        lpMesh->lpUserData = lpNode;
        ResetMaterialSlots(lpMesh);
        wchar_t szPath[TResourceManager<CGraphics_Model>::MaxPath];
        RootPath(szPath, lpFile);
        TGraphicsResourceManager<CGraphics_Model>* lpModels = _Models();
        // With heavy streaming the mesh gets only a handle here, and it is listed in
        // aStreamedMaterials instead of having its materials named on the spot. In the other
        // branch the model is requested at once, and node settings and material names are applied
        // only if that gave a valid model.
        if (gbUseHeavyStreaming)
        {
            if (lpModels)
                lpModels->CreateResourceHandle(lpMesh->hModel, szPath);
            _InitFromMemory_Mesh(kLoad, p->dwSource, lpMesh);
            CEM_Industry::SStreamedMaterialData* lpEntry = lpIndustry->aStreamedMaterials.Add();
            if (lpEntry)
                lpEntry->lpMesh = lpMesh;
        }
        else if (lpModels)
        {
            lpModels->CreateResource(lpMesh->hModel, szPath, 0, 3);
            if (lpMesh->hModel.IsValid())
            {
                _InitFromMemory_Mesh(kLoad, p->dwSource, lpMesh);
                _NameMaterials(lpMesh);
            }
        }
        int iPriority = ArgInt(lpNode, L"streaming_priority");
        if (!Arg(lpNode, L"streaming_priority"))
            iPriority = 3;
        // Only the priorities 0 to 5 are taken over; others fall back to 3, the value also used
        // when the argument is absent. A -1 becomes 65535 through the mask and so ends up as 3
        // too.
        WORD wPriority = static_cast<WORD>(iPriority & 0xFFFF);
        lpMesh->wStreamingPriority = wPriority < 6 ? wPriority : 3;
        lpMesh->SetName(ArgText(lpNode, L"nodename"));
        lpMesh->bSkinned = ArgBool(lpNode, L"skinned");
    }
    return Res_Ok;
}

Result EM::_InitFromMemory_Mesh(SLoad& kLoad, unsigned long dwNode, CEM_Entity_Mesh* lpMesh)
{
    CSys_DataNode* lpNode = kLoad.Node(dwNode);
    // The set index has to be stored before _NameMaterials runs, since that function picks the
    // material list by it.
    lpMesh->SetMaterialSet(static_cast<DWORD>(ArgInt(lpNode, L"materialsetindex")));
    unsigned long dwParams = kLoad.FirstNamedLink(L"Additional Mesh Parameters", dwNode, 0);
    if (dwParams != CoreGraph::EmptyLink)
    {
        CSys_DataNode* lpParams = kLoad.Node(dwParams);
        // The sub-link number is the slot: a colour linked at sub-link 2 of the parameters node
        // tints material 2. Slots without a colour node keep the white from ResetMaterialSlots.
        for (unsigned long k = 0; k < CEM_Entity_Mesh::NumMaterialSlots; ++k)
        {
            unsigned long dwColor = kLoad.FirstNamedLink(L"Color", dwParams, k);
            if (dwColor != CoreGraph::EmptyLink)
                ReadColor(kLoad.Node(dwColor), lpMesh->clMaterialColor[k]);
        }
        // As soon as a parameters node exists, its arguments decide the visibility of each slot;
        // without one, the slots stay visible.
        for (unsigned long k = 0; k < CEM_Entity_Mesh::NumMaterialSlots; ++k)
        {
            // Room for a slot number of up to three digits: "mat_100_visible" has 15 characters
            // plus the terminator. _snwprintf writes no terminator when the text fills or exceeds
            // the buffer, so more digits need a larger one.
            wchar_t szName[16];
            _snwprintf(szName, 16, L"mat_%d_visible", static_cast<int>(k));
            lpMesh->bMaterialVisible[k] = ArgBool(lpParams, szName);
        }
    }
    // A "Pivot" linked to a mesh moves only that mesh within its entity. Linked to an entity, the
    // same kind of node makes a child entity in _CreateFromMemory_Pivot.
    unsigned long dwPivot = kLoad.FirstNamedLink(L"Pivot", dwNode, 0);
    if (dwPivot != CoreGraph::EmptyLink)
    {
        CSys_DataNode* lpPivot = kLoad.Node(dwPivot);
        lpMesh->vsLocal.kPosition = CMath_Vector3(ArgFloat(lpPivot, L"x"), ArgFloat(lpPivot, L"y"), ArgFloat(lpPivot, L"z"));
    }
    return Res_Ok;
}

// Requests a material handle for each named entry of the mesh's material set. The entries belong
// to the model, not to the mesh, so other users of that model see the new handles as well. A set
// index beyond the model's sets changes nothing.
Result EM::_NameMaterials(CEM_Entity_Mesh* lpMesh)
{
    CGraphics_Model* lpModel = lpMesh->hModel;
    TGraphicsResourceManager<CGraphics_Material>* lpMaterials = _Materials();
    if (!lpModel || !lpMaterials || lpMesh->dwMaterialSet >= lpModel->GetNumMaterialSets())
        return Res_Ok;
    CGraphics_Model::CMaterialList* lpSet = lpModel->GetMaterialSet(lpMesh->dwMaterialSet);
    for (unsigned long i = 0; lpSet && i < lpSet->kMaterials.GetNumItems(); ++i)
    {
        CGraphics_Model::SMaterial* lpEntry = lpSet->kMaterials[i];
        if (std::wcscmp(lpEntry->kPath.Get(), L"unknown") == 0)
            continue;
        TResourceManager<CGraphics_Material>::THandleR hOld = lpEntry->kMaterial; // held until the new one is made
        lpMaterials->CreateResourceHandle(lpEntry->kMaterial, lpEntry->kPath.Get());
    }
    return Res_Ok;
}

// Applies the "Material Data" nodes linked to one mesh node. It takes a bare graph and compares
// names and links directly, so it needs neither the node types nor the index of an SLoad. The
// price is a walk over the whole graph for each matching link in search of its colour.
Result EM::_InitFromMemory_MeshMaterialData(Graph* lpGraph, unsigned long dwNode, CEM_Entity_Mesh* lpMesh)
{
    if (!lpGraph || !lpMesh)
        return Res_Error;
    ResetMaterialSlots(lpMesh);
    for (unsigned long i = 0; i < lpGraph->GetNumItems(); ++i)
    {
        Graph::Node* lpNode = lpGraph->GetNode(i);
        if (i == dwNode || !lpNode || std::wcscmp(lpNode->GetName()->Get(), L"Material Data") != 0)
            continue;
        for (unsigned long j = 0; j < lpNode->GetNumItems(); ++j)
        {
            unsigned long dwTarget, dwSubLink;
            lpNode->GetLink(j, &dwTarget, &dwSubLink);
            // One node describes one slot. If several name the same slot, the later one in graph
            // order overwrites visibility and layer, and the colour too if it has one.
            int iSlot = ArgInt(lpNode, L"material_index");
            if (dwTarget != dwNode || iSlot < 0 || iSlot >= CEM_Entity_Mesh::NumMaterialSlots)
                continue;
            lpMesh->bMaterialVisible[iSlot] = ArgBool(lpNode, L"visible");
            lpMesh->wMaterialLayer[iSlot] = static_cast<WORD>(ArgInt(lpNode, L"layer"));
            for (unsigned long c = 0; c < lpGraph->GetNumItems(); ++c)
            {
                Graph::Node* lpColor = lpGraph->GetNode(c);
                if (c == i || !lpColor || std::wcscmp(lpColor->GetName()->Get(), L"Color") != 0)
                    continue;
                int bLinked = 0;
                for (unsigned long l = 0; l < lpColor->GetNumItems() && !bLinked; ++l)
                {
                    unsigned long dwTo;
                    lpColor->GetLink(l, &dwTo, nullptr);
                    bLinked = dwTo == i;
                }
                if (bLinked)
                {
                    // ReadColor sets alpha to 1, so the slot's own alpha is saved around the call.
                    // The first linked colour node is used and the search stops there.
                    float fAlpha = lpMesh->clMaterialColor[iSlot].a;
                    ReadColor(lpColor, lpMesh->clMaterialColor[iSlot]);
                    lpMesh->clMaterialColor[iSlot].a = fAlpha;
                    break;
                }
            }
        }
    }
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Composite objects and pivots
// ---------------------------------------------------------------------------
Result EM::_CreateFromMemory_Composite(SLoad& kLoad, unsigned long dwNode, CEM_Entity* lpEntity)
{
    for (const SLoad::SIncoming* p = kLoad.Begin(dwNode); p != kLoad.End(dwNode); ++p)
    {
        if (p->dwSource == dwNode || kLoad.Type(p->dwSource) != Node_Composite)
            continue;
        const wchar_t* lpFile = ArgText(kLoad.Node(p->dwSource), L"compositefile");
        if (!lpFile)
            break;
        if (!lpFile[0])
            continue;
        if (_IsCompositeOpen(lpFile))
        {
            LoaderLog(Log_Error, L"CEngine_EntityManager::CreateEntityFromMemory...composite file %s includes "
                                 L"itself; not built again", lpFile, 0);
            continue;
        }
        FileRef hFile;
        if (!FileManager || FileManager->CreateResource(hFile, lpFile, 0, 3) != Res_Ok || !hFile.IsValid())
            break;
        _CacheIfFirst(hFile);
        Graph kGraph;
        CFile_Parser* lpParser = hFile;
        lpParser->SetOffset(0);
        if (kGraph.Load(lpParser, nullptr) != Res_Ok)
            continue;
        // The name must be on the stack before the nested build, because that build checks its own
        // composites against it. It is taken off only if it was added; otherwise DeleteLast would
        // remove the entry of an enclosing file.
        CSys_String* lpOpen = aCompositeStack.Add();
        if (lpOpen)
            lpOpen->Write(L"%s", lpFile);
        TNode<CEM_Entity>* lpBuilt = CreateEntityFromMemory(&kGraph);
        if (lpOpen)
            aCompositeStack.DeleteLast();
        // Walks the links themselves instead of the entities, so an empty list needs no special
        // case. lpBuilt may be a chain of several entities, which is attached whole, or null,
        // which leaves the list as it was.
        TNode<CEM_Entity>** lppEnd = &lpEntity->lpEntities;
        while (*lppEnd)
            lppEnd = &(*lppEnd)->lpNext;
        *lppEnd = lpBuilt;
    }
    return Res_Ok;
}

// Also answers 1 when the stack has reached MaxCompositeDepth, so nesting that is too deep is
// refused like a true repeat and logged with the same words. The comparison ignores case. Only
// files still being built are listed, so the same file may be used twice side by side.
int EM::_IsCompositeOpen(const wchar_t* lpFile)
{
    if (aCompositeStack.GetNumItems() >= MaxCompositeDepth)
        return 1;
    for (unsigned long i = 0; i < aCompositeStack.GetNumItems(); ++i)
        if (_wcsicmp(aCompositeStack[i]->Get(), lpFile) == 0)
            return 1;
    return 0;
}

Result EM::_CreateFromMemory_Pivot(SLoad& kLoad, unsigned long dwNode, CEM_Entity* lpEntity)
{
    for (const SLoad::SIncoming* p = kLoad.Begin(dwNode); p != kLoad.End(dwNode); ++p)
    {
        unsigned long dwType = kLoad.Type(p->dwSource);
        // The range test relies on the three pivot types being neighbours in kNodeNames, with
        // "Pivot" first and "Pivot From Mesh Axis" last.
        if (p->dwSource == dwNode || dwType < Node_Pivot || dwType > Node_PivotFromMeshAxis)
            continue;
        TNode<CEM_Entity>* lpChild = lpEntity->AddEntityComponent();
        if (!lpChild)
            continue;
        lpChild->lpUserData = kLoad.Node(p->dwSource);
        if (dwType == Node_Pivot)
            _InitFromMemory_Pivot(kLoad, p->dwSource, lpChild);
        else if (dwType == Node_PivotFromMeshGizmo)
            _InitFromMemory_PivotFromMeshGizmo(kLoad, p->dwSource, lpChild);
        else
            _InitFromMemory_PivotFromMeshAxis(kLoad, p->dwSource, lpChild);
    }
    return Res_Ok;
}

// Loads the meshes linked to the pivot node into the child, then shifts the child so that the
// first position gizmo of the model lies on the parent's origin: a gizmo at (1, 2, 0) gives the
// position (-1, -2, 0). Without a model or a gizmo the position stays as it was.
Result EM::_InitFromMemory_Pivot(SLoad& kLoad, unsigned long dwNode, CEM_Entity* lpChild)
{
    _CreateFromMemory_Mesh(kLoad, dwNode, lpChild);
    CGraphics_Model* lpModel = lpChild->lpMeshes ? static_cast<CGraphics_Model*>(lpChild->lpMeshes->hModel) : nullptr;
    if (lpModel && lpModel->GetPosGizmos()->GetNumItems() > 0)
        lpChild->vsLocal.kPosition = -*(*lpModel->GetPosGizmos())[0];
    return Res_Ok;
}

Result EM::_InitFromMemory_PivotFromMeshGizmo(SLoad& kLoad, unsigned long dwNode, CEM_Entity* lpChild)
{
    return _InitFromMemory_Pivot(kLoad, dwNode, lpChild);
}

// Makes two nested entities so that the mesh can turn about an axis of its model. The outer one
// sits on the axis, the inner one carries the mesh and undoes that shift. While the outer one is
// not rotated the two offsets cancel and the mesh stays in place.
Result EM::_InitFromMemory_PivotFromMeshAxis(SLoad& kLoad, unsigned long dwNode, CEM_Entity* lpChild)
{
    TNode<CEM_Entity>* lpGrandchild = lpChild->AddEntityComponent();
    lpChild->SetName(nullptr);
    if (lpGrandchild)
    {
        lpGrandchild->SetName(nullptr);
        _CreateFromMemory_Mesh(kLoad, dwNode, lpGrandchild);
        CGraphics_Model* lpModel =
            lpGrandchild->lpMeshes ? static_cast<CGraphics_Model*>(lpGrandchild->lpMeshes->hModel) : nullptr;
        if (lpModel && lpModel->GetAxisGizmos()->GetNumItems() > 0)
        {
            const CMath_Axis& kAxis = *(*lpModel->GetAxisGizmos())[0];
            // Finds the point q of the axis closest to the origin, with kFirst as a point on it
            // and kSecond as its direction. For kFirst (2, 5, 0) and kSecond (0, 1, 0), t is -5
            // and q is (2, 0, 0). This holds only for a direction of length 1.
            float t = DotProduct(-kAxis.kFirst, kAxis.kSecond);
            CMath_Vector3 q = kAxis.kFirst + kAxis.kSecond * t;
            lpGrandchild->vsLocal.kPosition = -q;
            lpChild->vsLocal.kPosition = q;
        }
    }
    if (const wchar_t* lpName = ArgText(kLoad.Node(dwNode), L"nodename"))
        lpChild->SetName(lpName);
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// The other component kinds: each has its own scan, in its own file
// ---------------------------------------------------------------------------
Result EM::_CreateFromMemory_Components(SLoad& kLoad, unsigned long dwNode, CEM_Entity* lpEntity, DWORD dwKind)
{
    // A kind without a case is skipped silently with Res_Ok, so a new component needs both a case
    // here and a call in _CreateFromMemory_Entity. Of the physics types only Node_PhysicsBox is
    // passed in, and it stands for the whole physics scan.
    switch (dwKind)
    {
    case Node_Sound:
        return _CreateFromMemory_Sound(kLoad, dwNode, lpEntity);
    case Node_Light:
        return _CreateFromMemory_Light(kLoad, dwNode, lpEntity);
    case Node_Effect:
        return _CreateFromMemory_Effect(kLoad, dwNode, lpEntity);
    case Node_SpringSystem:
        return _CreateFromMemory_SpringSystem(kLoad, dwNode, lpEntity);
    case Node_LensFlare:
        return _CreateFromMemory_Flare(kLoad, dwNode, lpEntity);
    case Node_PhysicsBox:
        return _CreateFromMemory_Physics(kLoad, dwNode, lpEntity);
    case Node_Area:
        return _CreateFromMemory_Area(kLoad, dwNode, lpEntity);
    case Node_Ray:
        return _CreateFromMemory_Ray(kLoad, dwNode, lpEntity);
    case Node_Projector:
        return _CreateFromMemory_Projector(kLoad, dwNode, lpEntity);
    case Node_TrailCaster:
        return _CreateFromMemory_TrailCaster(kLoad, dwNode, lpEntity);
    default:
        return Res_Ok;
    }
}
