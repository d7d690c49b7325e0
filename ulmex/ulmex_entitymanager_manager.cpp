// The entity manager: its pools and systems, the files it keeps open, the
// materials of streamed meshes and the attachment of entity files to named
// nodes of a tree. The loader itself is in ulmex_entitymanager_loader.cpp.
#include "ulmex_entitymanager.h"

#include "core_file_saver.h"
#include "core_graphics_system.h"
#include "core_system_init.h"

#include <cwchar>
#include <new>

// Holds the manager's shared state and the grafting of entity files onto trees that already exist.
// Create hands the graphics, audio and sort-render systems on to lpIndustry, the pool object that
// the constructor allocates and the destructor deletes. UpdateStreamedMaterials walks the list of
// streamed meshes kept in that object, and does so only when the number of initialized models has
// changed or a refresh is forced. Attachments run through three levels: AddAttachmentsFromGraph
// opens the attachment files, AddAttachmentFromGraph picks the entries in one of them, and
// AddAttachment builds an entity file and links the result under a named entity.
typedef CEngine_EntityManager EM;

EM::CEngine_EntityManager()
    : lpIndustry(nullptr), lpSortRenderer(nullptr), bInitializeResources(1), dwLastModelCount(0), bForceRefresh(0)
{
    for (SCreationCounter& kCounter : kCounters)
        kCounter = {0.0f, 0};
    aCachedFiles.SetGrowStep(128);
    // A failed allocation leaves lpIndustry null instead of throwing, which is why the methods
    // here test it before use. The memory count goes up only on success, matching the destructor,
    // which lowers it only when there was something to delete.
    lpIndustry = new (std::nothrow) CEM_Industry;
    if (lpIndustry)
        IncreaseMemoryCount();
}

EM::~CEngine_EntityManager()
{
    Destroy();
    mdlScratch.Destroy();
    if (lpIndustry)
    {
        delete lpIndustry;
        DecreaseMemoryCount();
    }
}

Result EM::Create(CGraphics_System* lpGraphics, CAudio_System* lpAudio, CPhysics_System* lpPhysics,
                  CPhysics_SpringSystem* lpSprings)
{
    SetGraphicsSystem(lpGraphics);
    SetAudioSystem(lpAudio);
    SetPhysicsSystem(lpPhysics);
    SetSpringSystem(lpSprings);
    // The industry gets whatever lpSortRenderer holds at this moment, which is null after
    // construction until something sets it. The physics and spring systems are not passed on here;
    // the loader reads them from the manager.
    if (lpIndustry)
    {
        lpIndustry->SetGraphicsSystem(lpGraphics);
        lpIndustry->SetAudioSystem(lpAudio);
        lpIndustry->SetSortRenderer(lpSortRenderer);
    }
    return Res_Ok;
}

Result EM::Destroy()
{
    for (unsigned long i = 0; i < aCachedFiles.GetNumItems(); ++i)
        aCachedFiles[i]->Destroy();
    aCachedFiles.Reset();
    return Res_Ok;
}

unsigned long EM::GetNumStreamedMaterials() const
{
    return lpIndustry ? lpIndustry->aStreamedMaterials.GetNumItems() : 0;
}

TGraphicsResourceManager<CGraphics_Model>* EM::_Models() const
{
    return GetGraphicsSystem() ? GetGraphicsSystem()->GetModelManager() : nullptr;
}

TGraphicsResourceManager<CGraphics_Material>* EM::_Materials() const
{
    return GetGraphicsSystem() ? GetGraphicsSystem()->GetMaterialManager() : nullptr;
}

// Gives the entity to the industry's pool instead of deleting it. This method does no unlinking
// itself, so a parent or sibling that still points at the entity is the caller's concern.
Result EM::DestroyEntity(TNode<CEM_Entity>* lpEntity)
{
    if (!lpEntity || !lpIndustry)
        return Res_Error;
    return lpIndustry->kEntities.AddObject(lpEntity);
}

// ---------------------------------------------------------------------------
// Cached files
// ---------------------------------------------------------------------------
Result EM::AddCachedFile(const wchar_t* lpPath)
{
    FileRef hFile;
    // A file that cannot be opened still gives Res_Ok: caching is optional, and the caller cannot
    // tell from the result whether the file is held.
    if (!lpPath || !FileManager || FileManager->CreateResource(hFile, lpPath, 0, 3) != Res_Ok || !hFile.IsValid())
        return Res_Ok;
    // Compares the underlying file objects, not the paths, so a file that is already held does not
    // take a second entry.
    for (unsigned long i = 0; i < aCachedFiles.GetNumItems(); ++i)
        if (aCachedFiles[i]->GetHandle() == hFile.GetHandle())
            return Res_Ok;
    // The entry is a reference of its own and keeps the file open after the local hFile goes at
    // the end of this call.
    if (FileRef* lpEntry = aCachedFiles.Add())
        *lpEntry = hFile;
    return Res_Ok;
}

void EM::_CacheIfFirst(FileRef& hFile)
{
    // A count of 1 means hFile is the only reference, so the list cannot hold this file yet and
    // needs no search as in AddCachedFile. In the editor nothing is cached this way.
    if (gbEditor || !hFile.GetHandle() || hFile.GetHandle()->GetRefCount() != 1)
        return;
    if (FileRef* lpEntry = aCachedFiles.Add())
        *lpEntry = hFile;
}

// ---------------------------------------------------------------------------
// Streamed materials
// ---------------------------------------------------------------------------
Result EM::UpdateStreamedMaterials()
{
    TGraphicsResourceManager<CGraphics_Model>* lpModels = _Models();
    TGraphicsResourceManager<CGraphics_Material>* lpMaterials = _Materials();
    if (!lpModels || !lpIndustry)
        return Res_Ok;
    const DWORD dwCount = lpModels->GetNumInitializedObjects();
    // Cheap exit for calls that find nothing new: going from 40 to 41 initialized models causes
    // one pass, and the next call at 41 returns here. To get a pass at an unchanged count,
    // bForceRefresh must be exactly 1; it is cleared below, so it lasts for one pass.
    if (dwCount == dwLastModelCount && bForceRefresh != 1)
        return Res_Ok;
    bForceRefresh = 0;
    dwLastModelCount = dwCount;
    TArray<CEM_Industry::SStreamedMaterialData>& kList = lpIndustry->aStreamedMaterials;
    for (unsigned long i = 0; lpMaterials && i < kList.GetNumItems(); ++i)
    {
        CEM_Entity_Mesh* lpMesh = kList[i]->lpMesh;
        CGraphics_Model* lpModel = lpMesh ? static_cast<CGraphics_Model*>(lpMesh->hModel) : nullptr;
        // A mesh whose model is not there yet is passed over and gets its turn in a later pass.
        // The set index is checked because it comes from the mesh, while the number of sets
        // belongs to the model.
        if (!lpModel || lpMesh->dwMaterialSet >= lpModel->GetNumMaterialSets())
            continue;
        CGraphics_Model::CMaterialList* lpSet = lpModel->GetMaterialSet(lpMesh->dwMaterialSet);
        for (unsigned long m = 0; lpSet && m < lpSet->kMaterials.GetNumItems(); ++m)
        {
            CGraphics_Model::SMaterial* lpEntry = lpSet->kMaterials[m];
            // Entries that already hold a material are left alone, so a repeated pass asks only
            // for what is still missing. The path "unknown" is never requested.
            if (lpEntry->kMaterial.IsValid() || std::wcscmp(lpEntry->kPath.Get(), L"unknown") == 0)
                continue;
            // Streamed; a manager without a streamer (tools, tests) loads at once.
            const unsigned long dwFlags = lpMaterials->GetStreamer() ? 1 : 0;
            lpMaterials->CreateResource(lpEntry->kMaterial, lpEntry->kPath.Get(), dwFlags, lpMesh->wStreamingPriority);
        }
    }
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Attachments
// ---------------------------------------------------------------------------
namespace
{
// Opens a file through the file manager and reads it as a graph.
Result LoadGraph(const wchar_t* lpFile, EM::Graph& kGraph, EM::FileRef& hFile)
{
    if (!lpFile || !FileManager || FileManager->CreateResource(hFile, lpFile, 0, 3) != Res_Ok || !hFile.IsValid())
        return Res_Error;
    CFile_Parser* lpParser = hFile;
    // The file manager can hand out a file that was opened and read before, so reading has to be
    // set back to the start.
    lpParser->SetOffset(0);
    return kGraph.Load(lpParser, nullptr);
}

const wchar_t* TextArg(CSys_DataNode* lpNode, const wchar_t* lpName)
{
    CSys_Argument* lpArg = lpNode->GetDataByName(lpName, 0);
    return lpArg ? lpArg->GetString() : nullptr;
}
} // namespace

Result EM::AddAttachment(TNode<CEM_Entity>* lpTree, const wchar_t* lpFile, const wchar_t* lpParent,
                         TNode<CEM_Entity>** lppFirst)
{
    if (!lpTree)
        return Res_Error;
    CEM_Entity* lpHolder = nullptr;
    // Searches the trees of all top-level siblings in order, and the first entity of that name
    // wins. This comes before the file is opened, so an unknown parent name costs no loading.
    for (TNode<CEM_Entity>* lpTop = lpTree; lpTop && !lpHolder; lpTop = lpTop->lpNext)
        lpHolder = lpTop->GetEntityComponentByName(lpParent);
    if (!lpHolder)
        return Res_Error;
    Graph kGraph;
    FileRef hFile;
    if (LoadGraph(lpFile, kGraph, hFile) != Res_Ok)
        return Res_Error;
    TNode<CEM_Entity>* lpBuilt = CreateEntityFromMemory(&kGraph);
    if (!lpBuilt)
        return Res_Error;
    if (lppFirst)
        *lppFirst = lpBuilt;
    // The file may have produced several top-level entities, so the holder's old children are
    // hooked behind the last of them. With X, Y built and A, B already there, the holder ends up
    // with X, Y, A, B. Linking to lpBuilt directly would lose Y.
    TNode<CEM_Entity>* lpLast = lpBuilt;
    while (lpLast->lpNext)
        lpLast = lpLast->lpNext;
    lpLast->lpNext = lpHolder->lpEntities;
    lpHolder->lpEntities = lpBuilt;
    return Res_Ok;
}

Result EM::AddAttachmentFromGraph(TNode<CEM_Entity>* lpTree, Graph* lpGraph, TNode<CEM_Entity>** lppFirst,
                                  const wchar_t* lpParent)
{
    if (!lpGraph)
        return Res_Error;
    // Only "Attachment" nodes that link to the first "Category" node count, so a graph without one
    // is refused.
    const unsigned long dwCategory = lpGraph->GetFirstNamedNode(L"Category");
    if (dwCategory == CoreGraph::EmptyLink || !lpGraph->GetNode(dwCategory))
        return Res_Error;
    for (unsigned long i = 0; i < lpGraph->GetNumItems(); ++i)
    {
        Graph::Node* lpNode = lpGraph->GetNode(i);
        if (i == dwCategory || !lpNode || std::wcscmp(lpNode->GetName()->Get(), L"Attachment") != 0)
            continue;
        const wchar_t* lpEntity = TextArg(lpNode, L"entity");
        const wchar_t* lpOwnParent = TextArg(lpNode, L"parent");
        // Works link by link: a node linked twice to the category is attached twice. The node
        // needs its own "parent" text even when lpParent overrides it. Results are ignored, so one
        // failure does not stop the rest, and lppFirst ends up with the first entity of the last
        // attachment that succeeded.
        for (unsigned long j = 0; lpEntity && lpOwnParent && j < lpNode->GetNumItems(); ++j)
        {
            unsigned long dwTarget;
            lpNode->GetLink(j, &dwTarget, nullptr);
            if (dwTarget == dwCategory)
                AddAttachment(lpTree, lpEntity, lpParent ? lpParent : lpOwnParent, lppFirst);
        }
    }
    return Res_Ok;
}

Result EM::AddAttachmentsFromGraph(TNode<CEM_Entity>* lpTree, Graph* lpGraph)
{
    if (!lpGraph)
        return Res_Error;
    for (unsigned long i = 0; i < lpGraph->GetNumItems(); ++i)
    {
        Graph::Node* lpNode = lpGraph->GetNode(i);
        if (!lpNode || std::wcscmp(lpNode->GetName()->Get(), L"Attachment") != 0)
            continue;
        const wchar_t* lpFile = TextArg(lpNode, L"attachment");
        if (!lpFile)
            continue;
        Graph kAttachment;
        FileRef hFile;
        // A file that cannot be opened ends the whole scan with an error, though attachments made
        // so far stay in the tree. A file that opens but does not load as a graph is merely passed
        // over.
        if (!FileManager || FileManager->CreateResource(hFile, lpFile, 0, 3) != Res_Ok || !hFile.IsValid())
            return Res_Error;
        CFile_Parser* lpParser = hFile;
        lpParser->SetOffset(0);
        // With a null parent, each entry of the file goes under the entity its own "parent"
        // argument names.
        if (kAttachment.Load(lpParser, nullptr) == Res_Ok)
            AddAttachmentFromGraph(lpTree, &kAttachment, nullptr, nullptr);
    }
    return Res_Ok;
}
