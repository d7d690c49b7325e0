// The level editor's picking, selection, moves, composites, camera moves and
// queries.
//
// Sections:
//   creation and the level's lifetime
//   picking and locks
//   selection
//   moves
//   composites
//   camera moves
//   queries
#include "plugin_world_leveleditor.h"

#include <cstdlib>
#include <cwchar>

#include "core_file_saver.h"
#include "core_graphics_system.h"
#include "core_system_log.h"
#include "core_system_loglevels.h"
#include "core_system_text.h"
#include "core_templates_graph.h"
#include "plugin_world_editinfo.h" // the shell's lock table: the sectors left alone
#include "ulmex_kyr_level.h"
#include "ulmex_kyr_level_entity.h"

namespace
{
// The process log, or a saver never opened (its writes do nothing).
CFile_Saver* Out()
{
    static CFile_Saver s_kNone;
    return Log ? Log : &s_kNone;
}

CMath_VectorSpace Identity()
{
    CMath_VectorSpace vs;
    vs.Reset();
    return vs;
}
} // namespace

// ---- creation and the level's lifetime ----------------------------------------

CKyr_LevelEditor::CKyr_LevelEditor()
    : dwNumSelected(0), dwEditMode(0), dwMaterialSet(0), lpComposite(nullptr), vVerticalOffset(0.0f, 0.0f, 0.0f),
      lpLevel(nullptr), lpEditInfo(nullptr), bShowPhysicsShapes(0), dwCameraCursor(0), bUseEntityIgnoreRaycast(0)
{
    for (EntityNode*& p : lpSelection)
        p = nullptr;
}

CKyr_LevelEditor::~CKyr_LevelEditor()
{
    // A composite still held here is destroyed through the level's entity manager, so the level
    // must outlive this object unless ForgetLevel has already dropped the chain.
    Clear();
    hWhiteTexture.Destroy();
    hGuiTexture.Destroy();
    hScriptIcon.Destroy();
    kEntitySet.DeleteAll();
}

Result CKyr_LevelEditor::Create(CGraphics_System* lpSystem, CAudio_System*, CEngine_ScriptSystem*, CKyr_Environment*,
                                CKyr_WorldInitData*)
{
    SetGraphicsSystem(lpSystem);
    if (lpSystem && lpSystem->GetTextureManager())
    {
        lpSystem->GetTextureManager()->CreateResource(hWhiteTexture, L">textures\\white.tga", 0, 3);
        lpSystem->GetTextureManager()->CreateResource(hGuiTexture, L">textures\\kyr\\gui.dds", 0, 3);
        lpSystem->GetTextureManager()->CreateResource(hScriptIcon, L">textures\\editor\\script_icon.tga", 0, 3);
    }
    return Res_Ok;
}

// Takes the pointer by reference, so the caller's own field ends up null and a second call does
// nothing. Without a level there is no manager to call, and just the pointer is dropped.
void CKyr_LevelEditor::_DestroyChain(EntityNode*& lpChain)
{
    if (lpChain && lpLevel)
        lpLevel->GetEntityManager()->DestroyEntity(lpChain);
    lpChain = nullptr;
}

// Must run while lpLevel still points to the level whose manager built the chains. The selection
// is dropped too, since its pointers lead to nodes of that level. Set members keep their file
// names and hints, from which RebuildEntitySet builds them again.
Result CKyr_LevelEditor::ForgetLevel()
{
    dwNumSelected = 0;
    Clear();
    for (unsigned long i = 0; i < kEntitySet.GetNumItems(); ++i)
        _DestroyChain(kEntitySet[i]->lpEntity);
    return Res_Ok;
}

Result CKyr_LevelEditor::SetNumSelectedEntities(unsigned long dwCount)
{
    // The clamp keeps the loops over lpSelection inside the array. The slots themselves are not
    // touched.
    dwNumSelected = dwCount < MaxSelection ? dwCount : MaxSelection;
    return Res_Ok;
}

// ---- picking and locks -----------------------------------------------------------

Result CKyr_LevelEditor::_Pick(const CMath_Vector3& kOrigin, const CMath_Vector3& kDirection, EntityNode** lppNode,
                               float* lpDistance)
{
    *lppNode = nullptr;
    CEngine_EntityManager::SEM_RaycastInfo kInfo;
    kInfo.bIgnoreNoRaycast = bUseEntityIgnoreRaycast;
    // An error means that there is no level or the raycast failed. Res_Ok can still come with a
    // null node, when the ray met no entity, so callers have to test both.
    if (!lpLevel || lpLevel->Raycast(kOrigin, kDirection, &kInfo) != Res_Ok)
        return Res_Error;
    // The level tags a hit with the root it belongs to: the node that
    // carries the placement and the level entity.
    if (kInfo.lpEntity)
        *lppNode = kInfo.lpTag ? reinterpret_cast<EntityNode*>(kInfo.lpTag) : kInfo.lpEntity;
    if (lpDistance)
        *lpDistance = kInfo.fDistance;
    return Res_Ok;
}

// Without the lock table or the world's data nothing counts as locked. Otherwise the position is
// turned into a sector column and row, and an answer of exactly 1 from the table locks it.
int CKyr_LevelEditor::IsPositionLocked(const CMath_Vector3& p) const
{
    if (!lpEditInfo || !lpWorldInitData)
        return 0;
    int c = 0, r = 0;
    lpWorldInitData->GetVectorInfo(p, c, r);
    return lpEditInfo->IsSectorMarkedForLocking(static_cast<unsigned long>(c), static_cast<unsigned long>(r)) == 1;
}

// Casts its own ray instead of using _Pick because it also demands a mesh in the hit. Every
// failure gives -1, so callers can test the sign.
float CKyr_LevelEditor::GetRaycastDistance(const CMath_Vector3& kOrigin, const CMath_Vector3& kDirection)
{
    if (!lpLevel)
        return -1.0f;
    CEngine_EntityManager::SEM_RaycastInfo kInfo;
    kInfo.bIgnoreNoRaycast = bUseEntityIgnoreRaycast;
    if (lpLevel->Raycast(kOrigin, kDirection, &kInfo) != Res_Ok || !kInfo.lpMesh)
        return -1.0f;
    return kInfo.fDistance;
}

Result CKyr_LevelEditor::GetEntityVS(const CMath_Vector3& kOrigin, const CMath_Vector3& kDirection,
                                     CMath_VectorSpace* lpSpace)
{
    EntityNode* lpNode = nullptr;
    // The output is written only after a successful pick, so on an error the caller's space keeps
    // its values.
    if (!lpSpace || _Pick(kOrigin, kDirection, &lpNode, nullptr) != Res_Ok || !lpNode)
        return Res_Error;
    *lpSpace = *lpNode->GetVectorSpace();
    return Res_Ok;
}

Result CKyr_LevelEditor::AlignGridToEntity(const CMath_Vector3& kOrigin, const CMath_Vector3& kDirection,
                                           CMath_VectorSpace* lpGrid)
{
    if (!lpGrid)
        return Res_Error;
    EntityNode* lpNode = nullptr;
    float fDistance = -1.0f;
    // A miss is not an error: the grid stays as it was.
    if (_Pick(kOrigin, kDirection, &lpNode, &fDistance) != Res_Ok || !lpNode)
        return Res_Ok;
    const CMath_VectorSpace& vs = *lpNode->GetVectorSpace();
    // The edit mode picks what is copied: 4 the position, 5 the axes, 8 both. Mode 6 below takes
    // the hit point instead of the entity's placement.
    if (dwEditMode == 4 || dwEditMode == 8)
        lpGrid->kPosition = vs.kPosition;
    if (dwEditMode == 5 || dwEditMode == 8)
    {
        lpGrid->kRight = vs.kRight;
        lpGrid->kUp = vs.kUp;
        lpGrid->kFront = vs.kFront;
    }
    // This lands on the surface that was hit when kDirection has unit length, as the tool's rays
    // do. From (0, 10, 0) along (0, -1, 0) with a distance of 4 the grid goes to (0, 6, 0).
    if (dwEditMode == 6)
        lpGrid->kPosition = kOrigin + kDirection * fDistance;
    return Res_Ok;
}

// ---- selection ---------------------------------------------------------------------

Result CKyr_LevelEditor::SelectEntity(const CMath_Vector3& kOrigin, const CMath_Vector3& kDirection, int bAdd)
{
    EntityNode* lpNode = nullptr;
    if (_Pick(kOrigin, kDirection, &lpNode, nullptr) != Res_Ok)
        return Res_Ok;
    // A ray into empty space clears the selection, but not while adding, so a missed Shift click
    // does not lose what was gathered.
    if (!lpNode)
    {
        if (!bAdd)
            dwNumSelected = 0;
        return Res_Ok;
    }
    CKyr_Entity* lpOwner = CKyr_Level::GetRootOwner(lpNode);
    // The lock is tested at the owner's placement, before the selection is touched: pressing on an
    // entity in a locked sector keeps the current selection. A node without an owner is not
    // tested.
    if (lpOwner && IsPositionLocked(lpOwner->vsPlacement.kPosition))
        return Res_Error;
    if (!bAdd)
    {
        lpSelection[0] = lpNode;
        dwNumSelected = 1;
        return Res_Ok;
    }
    // Adding a node that is already selected removes it. The last entry fills the hole, so taking
    // A out of A, B, C leaves C, B and a count of 2; the order is not kept, which can change the
    // anchor that MoveEntities uses.
    for (unsigned long i = 0; i < dwNumSelected; ++i)
        if (lpSelection[i] == lpNode)
        {
            lpSelection[i] = lpSelection[--dwNumSelected];
            lpSelection[dwNumSelected] = nullptr;
            return Res_Ok;
        }
    if (dwNumSelected >= MaxSelection)
        return Res_Error; // no slot: the selection stays as it is
    // The newest node always goes to the end, which makes it the anchor of the next MoveEntities.
    lpSelection[dwNumSelected++] = lpNode;
    return Res_Ok;
}

CKyr_LevelEditor::EntityNode* CKyr_LevelEditor::GetSelectedEntity(unsigned long dwIndex)
{
    // The single bounds check for readers by index: anything past the selection gives null, also
    // index 0 of an empty selection.
    return dwIndex < dwNumSelected && dwIndex < MaxSelection ? lpSelection[dwIndex] : nullptr;
}

CKyr_Entity* CKyr_LevelEditor::_SelectedOwner(unsigned long dwIndex)
{
    return CKyr_Level::GetRootOwner(GetSelectedEntity(dwIndex));
}

// The flag methods go through this, so they act on exactly one selected entity; with none or
// several the flags read as 0 and setting them fails.
CKyr_Entity* CKyr_LevelEditor::_SingleSelectedOwner() { return dwNumSelected == 1 ? _SelectedOwner(0) : nullptr; }

const wchar_t* CKyr_LevelEditor::GetSelectedEntityName(unsigned long dwIndex)
{
    CKyr_Entity* lpOwner = _SelectedOwner(dwIndex);
    return lpOwner ? lpOwner->GetName() : L"";
}

Result CKyr_LevelEditor::SetSelectedEntityName(unsigned long dwIndex, const wchar_t* lpName)
{
    CKyr_Entity* lpOwner = _SelectedOwner(dwIndex);
    return lpOwner ? lpOwner->SetName(lpName) : Res_Error;
}

unsigned long CKyr_LevelEditor::GetSelectedEntityFlags()
{
    CKyr_Entity* lpOwner = _SingleSelectedOwner();
    return lpOwner ? lpOwner->GetFlags() : 0;
}

Result CKyr_LevelEditor::SetSelectedEntityFlag(int bSet, unsigned long dwBits)
{
    CKyr_Entity* lpOwner = _SingleSelectedOwner();
    if (!lpOwner)
        return Res_Error;
    // Setting needs bSet to be exactly 1; any other value, also a nonzero one, takes the clearing
    // branch.
    if (bSet == 1)
        lpOwner->dwFlags |= dwBits;
    else if (lpOwner->dwFlags & dwBits)
        lpOwner->dwFlags ^= dwBits;
    return Res_Ok;
}

// ---- moves ------------------------------------------------------------------------

void CKyr_LevelEditor::_Refresh(EntityNode* lpNode)
{
    CMath_VectorSpace vsIdentity = Identity();
    lpNode->MoveTime(0.0f, &vsIdentity);
}

Result CKyr_LevelEditor::MoveEntities(const CMath_Vector3& kTarget)
{
    // The last selected entity is the anchor that lands on kTarget; the others keep their offsets
    // to it. An empty selection asks for index 0 and gets null.
    EntityNode* lpLast = GetSelectedEntity(dwNumSelected ? dwNumSelected - 1 : 0);
    if (!lpLast)
        return Res_Ok;
    // The shift is taken once, before the loop moves the anchor itself. With the anchor at (10, 0,
    // 0) and the target at (13, 0, 0) it is (3, 0, 0), and another entity at (5, 0, 2) goes to (8,
    // 0, 2).
    const CMath_Vector3 vDelta = kTarget - lpLast->GetVectorSpace()->kPosition;
    for (unsigned long i = 0; i < dwNumSelected; ++i)
    {
        EntityNode* lpNode = lpSelection[i];
        if (!lpNode)
            continue;
        CMath_Vector3& p = lpNode->GetVectorSpace()->kPosition;
        // The lock is tested for each destination separately, so an entity that would enter a
        // locked sector stays behind while the rest move.
        if (!IsPositionLocked(p + vDelta))
        {
            p = p + vDelta;
            // The level entity holds its own copy of the placement, which the lock test in
            // SelectEntity and the camera moves read. It has to shift together with the node's.
            if (CKyr_Entity* lpOwner = CKyr_Level::GetRootOwner(lpNode))
                lpOwner->vsPlacement.kPosition = lpOwner->vsPlacement.kPosition + vDelta;
        }
        _Refresh(lpNode);
    }
    return Res_Ok;
}

Result CKyr_LevelEditor::RotateEntities(unsigned long dwAxis, float fAngle, float)
{
    // The axis codes are 1, 2 and 4 for x, y and z; any other value leaves the identity, and
    // nothing turns.
    CMath_Matrix4x4 m = MatrixIdentity();
    if (dwAxis == 1)
        m = MatrixRotateX(fAngle);
    else if (dwAxis == 2)
        m = MatrixRotateY(fAngle);
    else if (dwAxis == 4)
        m = MatrixRotateZ(fAngle);
    // Turns the three axes and leaves kPosition alone, so each entity of a group turns in place
    // and not around a common centre. The same turn is applied to the node and to its owner's copy
    // to keep them equal.
    auto kTurn = [&m](CMath_VectorSpace& vs) {
        vs.kRight = PushInMatrix(vs.kRight, m);
        vs.kUp = PushInMatrix(vs.kUp, m);
        vs.kFront = PushInMatrix(vs.kFront, m);
    };
    for (unsigned long i = 0; i < dwNumSelected; ++i)
    {
        EntityNode* lpNode = lpSelection[i];
        if (!lpNode)
            continue;
        kTurn(*lpNode->GetVectorSpace());
        if (CKyr_Entity* lpOwner = CKyr_Level::GetRootOwner(lpNode))
            kTurn(lpOwner->vsPlacement);
        _Refresh(lpNode);
    }
    return Res_Ok;
}

Result CKyr_LevelEditor::SetSelectedEntityVS(unsigned long dwIndex, const CMath_VectorSpace& kSpace)
{
    if (!dwNumSelected || dwIndex >= dwNumSelected)
        return Res_Error;
    EntityNode* lpNode = lpSelection[dwIndex];
    if (!lpNode)
        return Res_Ok;
    // A locked target rejects the whole space, its axes included, and the result is still Res_Ok.
    // The gizmo drag calls this on every mouse move, so a drag over a locked sector just leaves
    // the entity at its last accepted place.
    if (!IsPositionLocked(kSpace.kPosition))
    {
        *lpNode->GetVectorSpace() = kSpace;
        if (CKyr_Entity* lpOwner = CKyr_Level::GetRootOwner(lpNode))
            lpOwner->vsPlacement = kSpace;
    }
    _Refresh(lpNode);
    return Res_Ok;
}

// ---- composites ----------------------------------------------------------------------

Result CKyr_LevelEditor::Clear()
{
    _DestroyChain(lpComposite);
    return Res_Ok;
}

Result CKyr_LevelEditor::LoadCompositeEntity(const wchar_t* lpPath)
{
    // The old chain goes first, so a failed load leaves no composite and not the previous one.
    Clear();
    // The path is kept even if the load fails below, and _ChooseCompositeFile hands it out for the
    // next placement without looking at lpComposite.
    strCompositeFile = lpPath ? lpPath : L"";
    if (!lpLevel || !lpPath)
        return Res_Error;
    TGraph<CSys_DataNode> kGraph;
    const Result eRead = kGraph.LoadFromFile(lpPath, nullptr);
    // The build is tried even after a failed read; eRead then only chooses the reason that is
    // logged.
    lpComposite = lpLevel->GetEntityManager()->CreateEntityFromMemory(&kGraph);
    if (!lpComposite)
    {
        Out()->Write(Log_Error, L"CKyr_LevelEditor: cannot build the composite %s (%s)", lpPath,
                     eRead == Res_Ok ? L"nothing to build" : L"the file cannot be read");
        return Res_Error;
    }
    for (EntityNode* p = lpComposite; p; p = p->lpNext)
        p->CalculateAABB();
    // The chain can hold several roots linked by lpNext, so both passes walk all of it; resources
    // are processed once every root has its bounds.
    for (EntityNode* p = lpComposite; p; p = p->lpNext)
        lpLevel->_ProcessEntityResources(p, 1);
    return Res_Ok;
}

unsigned long CKyr_LevelEditor::_GetCompositeIndex(const wchar_t* lpPath)
{
    // 0xFFFFFFFF stands for no index; AddCompositeEntity refuses to place anything on it.
    return lpLevel ? lpLevel->_GetCompositeIndex(lpPath) : 0xFFFFFFFF;
}

const wchar_t* CKyr_LevelEditor::_ChooseCompositeFile(int bRandom)
{
    // An empty stored path becomes null, which leaves the caller one test for "nothing to place".
    if (!bRandom)
        return strCompositeFile.Get() && strCompositeFile.Get()[0] ? strCompositeFile.Get() : nullptr;
    const unsigned long n = kEntitySet.GetNumItems();
    if (!n)
        return nullptr;
    // The remainder keeps the draw inside the set: with 3 members a draw of 7 takes member 1. A
    // member whose chain was not built gives null, and no second draw is made.
    SEntityData* lpMember = kEntitySet[static_cast<unsigned long>(rand()) % n];
    return lpMember->lpEntity ? lpMember->strFile.Get() : nullptr;
}

Result CKyr_LevelEditor::AddCompositeEntity(const CMath_VectorSpace& kSpace, int bRandom)
{
    // The lock and the file index are checked before a slot is taken, so a refused placement adds
    // nothing to the level.
    if (!lpLevel || IsPositionLocked(kSpace.kPosition))
        return Res_Error;
    const wchar_t* lpFile = _ChooseCompositeFile(bRandom);
    const unsigned long dwIndex = lpFile ? _GetCompositeIndex(lpFile) : 0xFFFFFFFF;
    if (dwIndex == 0xFFFFFFFF)
        return Res_Error;
    CKyr_Entity* lpEntity = lpLevel->kInstances.Add();
    if (!lpEntity)
    {
        Out()->Write(Log_Error, L"CKyr_LevelEditor: cannot place %s, the level holds %lu entities", lpFile,
                     lpLevel->GetNumEntities());
        return Res_Ok;
    }
    // This has to come before the fields are filled, so that the placement and file index set
    // below are not lost to it.
    lpEntity->Destroy();
    CMath_VectorSpace vs = kSpace;
    lpEntity->vsPlacement = vs;
    lpEntity->iCompositeFile = static_cast<int>(dwIndex);
    // The new entity is addressed as the last one, GetNumEntities() - 1, so nothing may be added
    // to the level between taking the slot and this call.
    lpLevel->_AddCompositeEntityFromTheList(dwIndex, lpLevel->GetNumEntities() - 1, &vs);
    // An entity that got no node chain keeps its slot but is not activated. The bounds are
    // computed before the activation.
    if (lpEntity->lpEntity)
    {
        lpEntity->lpEntity->CalculateAABB();
        lpLevel->ActivateEntity(lpEntity->lpEntity, 0, nullptr);
    }
    if (lpWorldInitData)
    {
        // Signed 64-bit values let the limits go below zero: with 0 sectors the limit is -1 and
        // the update is skipped instead of wrapping to a huge index.
        const long long nx = lpWorldInitData->GetNumSectorsPerMapWidth(),
                        nz = lpWorldInitData->GetNumSectorsPerMapHeight();
        long long c = CKyr_Level::GetSectorCoordinate(vs.kPosition.x, lpWorldInitData->GetSectorFloatWidth());
        long long r = CKyr_Level::GetSectorCoordinate(vs.kPosition.z, lpWorldInitData->GetSectorFloatHeight());
        // A position past the far edge counts for the last sector, while one before the near edge
        // is skipped: with 16 columns, column 16 becomes 15 and column -1 updates nothing.
        c = c < nx - 1 ? c : nx - 1;
        r = r < nz - 1 ? r : nz - 1;
        if (c >= 0 && r >= 0)
            lpLevel->CalculateSectorAABB(static_cast<unsigned long>(c), static_cast<unsigned long>(r));
    }
    // Comes last because the messages carry the entity's node chain, which has to be built by
    // then.
    _SendScriptMessages(lpEntity, dwIndex);
    return Res_Ok;
}

void CKyr_LevelEditor::_SendScriptMessages(CKyr_Entity* lpEntity, unsigned long dwComposite)
{
    SCompositeFile* lpFile = lpLevel->GetComposite(dwComposite);
    // Looks for the first "Scene Root" node of the composite's graph. That node decides alone: if
    // it names no script, the search ends and nothing is sent. A null composite ends the loop at
    // once.
    for (unsigned long i = 0; lpFile && i < lpFile->kGraph.GetNumItems(); ++i)
    {
        TGraph<CSys_DataNode>::Node* lpNode = lpFile->kGraph.GetNode(i);
        if (!lpNode || !CompareStrings(lpNode->GetName()->Get(), L"Scene Root"))
            continue;
        const wchar_t* lpScript = ScanNodeArgument_String(lpNode, L"scriptfile", 0);
        if (!lpScript || !lpScript[0])
            return;
        // The order matters: message 6 carries the node chain and goes out before the script
        // exists, while message 5 carries the script data and can be sent only after
        // CreateScriptData.
        lpLevel->SendMessageToParent(6, 0, lpEntity->lpEntity);
        lpEntity->CreateScript(lpLevel->GetScriptSystem(), lpScript);
        lpEntity->CreateScriptData(lpLevel->GetScriptSystem());
        lpLevel->SendMessageToParent(5, 0, lpEntity->GetScriptData());
        return;
    }
}

Result CKyr_LevelEditor::RefreshAllActiveMaterials()
{
    CGraphics_System* lpSystem = GetGraphicsSystem();
    if (!lpLevel || !lpSystem || !lpSystem->GetModelManager())
        return Res_Ok;
    for (unsigned long i = 0; i < lpLevel->GetNumCompositeFiles(); ++i)
    {
        CSys_String kName;
        // The file name gets the same ">" prefix as the texture paths in Create.
        kName = L">";
        kName += lpLevel->GetCompositeFile(i);
        TResourceManager<CGraphics_Model>::THandleR hModel;
        lpSystem->GetModelManager()->CreateResource(hModel, kName.Get(), 0x100, 3);
        if (CGraphics_Model* lpModel = hModel)
            lpSystem->LoadModelResources(lpModel, 1);
        // The handle serves only for this pass and is given up before the next file.
        hModel.Destroy();
    }
    return Res_Ok;
}

// ---- camera moves --------------------------------------------------------------------

Result CKyr_LevelEditor::_MoveCamera(CGraphics_Camera* lpCamera, const wchar_t* lpFile, int iStep, int bLog)
{
    // With no composite files or no level this is an error. An empty level, a null camera, a null
    // file or no match gives Res_Ok and moves nothing.
    if (!lpLevel || !lpLevel->GetNumCompositeFiles())
        return Res_Error;
    const unsigned long n = lpLevel->GetNumEntities();
    if (!n || !lpCamera || !lpFile)
        return Res_Ok;
    for (unsigned long k = 0; k < n; ++k)
    {
        // Next: cursor + 1 ... cursor + n; previous: cursor - 1 ...; selected:
        // 0 ... n - 1.
        const unsigned long c = dwCameraCursor % n, d = (k + 1) % n;
        // With 5 entities and the cursor on 3, next tries 4, 0, 1, 2, 3 and previous tries 2, 1,
        // 0, 4, 3. The current entity comes last, so a sole match is found again. Adding n before
        // subtracting keeps the unsigned value from going below zero, and the cursor is reduced
        // first because the level may have shrunk since it was stored.
        const unsigned long i = iStep > 0 ? (c + d) % n : iStep < 0 ? (c + n - d) % n : k;
        CKyr_Entity* lpEntity = lpLevel->GetIndexedEntity(i);
        const int iComposite = lpEntity->GetCompositeIndex();
        // The sign is tested before the cast, as a negative index would turn into a huge unsigned
        // one.
        if (iComposite < 0 || static_cast<unsigned long>(iComposite) >= lpLevel->GetNumCompositeFiles() ||
            !CompareStrings(lpLevel->GetCompositeFile(static_cast<unsigned long>(iComposite)), lpFile))
            continue;
        // The camera keeps its direction and backs off 20 units along it, which puts the entity in
        // the middle of the view.
        lpCamera->SetPosition(lpEntity->vsPlacement.kPosition - lpCamera->GetFront() * 20.0f);
        // The cursor moves only on a match, so the next step in either direction starts from the
        // entity now in view.
        dwCameraCursor = i;
        if (bLog)
            Out()->Write(Log_Normal, L"selected entity [i = %d][file = %d]", static_cast<int>(i), iComposite);
        return Res_Ok;
    }
    return Res_Ok;
}

Result CKyr_LevelEditor::MoveCameraToSelectedEntity(CGraphics_Camera* lpCamera, const wchar_t* lpFile)
{
    // Step 0 scans from the start of the level, so this finds the first entity placed from the
    // file wherever the cursor was, and it is the one move that logs.
    return _MoveCamera(lpCamera, lpFile, 0, 1);
}

Result CKyr_LevelEditor::MoveCameraToPreviousEntity(CGraphics_Camera* lpCamera, const wchar_t* lpFile)
{
    return _MoveCamera(lpCamera, lpFile, -1, 0);
}

Result CKyr_LevelEditor::MoveCameraToNextEntity(CGraphics_Camera* lpCamera, const wchar_t* lpFile)
{
    return _MoveCamera(lpCamera, lpFile, 1, 0);
}

// ---- queries ---------------------------------------------------------------------------

unsigned long CKyr_LevelEditor::GetNumEntities() { return lpLevel ? lpLevel->GetNumEntities() : 0; }

unsigned long CKyr_LevelEditor::GetNumDynamicEntities() { return lpLevel ? lpLevel->GetNumDynamicEntities() : 0; }

const wchar_t* CKyr_LevelEditor::GetEntityName(unsigned long dwIndex)
{
    CKyr_Entity* lpEntity = lpLevel ? lpLevel->GetIndexedEntity(dwIndex) : nullptr;
    // Gives an empty text and not null when there is no entity, so callers can use the result
    // directly.
    return lpEntity ? lpEntity->GetName() : L"";
}

int CKyr_LevelEditor::DoesEntityHaveScript(unsigned long dwIndex)
{
    CKyr_Entity* lpEntity = lpLevel ? lpLevel->GetIndexedEntity(dwIndex) : nullptr;
    return lpEntity && lpEntity->GetScriptData() ? 1 : 0;
}

CEngine_ScriptedObject* CKyr_LevelEditor::GetEntityScriptObject(unsigned long dwIndex)
{
    CKyr_Entity* lpEntity = lpLevel ? lpLevel->GetIndexedEntity(dwIndex) : nullptr;
    return lpEntity ? lpEntity->GetScriptedObject() : nullptr;
}

CEngine_ScriptedObject* CKyr_LevelEditor::GetSelectedEntityScriptObject(unsigned long dwIndex)
{
    CKyr_Entity* lpOwner = _SelectedOwner(dwIndex);
    return lpOwner ? lpOwner->GetScriptedObject() : nullptr;
}

// Works on whatever the ray meets, without regard to the selection or the locked sectors.
CEngine_ScriptedObject* CKyr_LevelEditor::GetRaycastEntityScriptObject(const CMath_Vector3& kOrigin,
                                                                       const CMath_Vector3& kDirection)
{
    EntityNode* lpNode = nullptr;
    if (_Pick(kOrigin, kDirection, &lpNode, nullptr) != Res_Ok || !lpNode)
        return nullptr;
    CKyr_Entity* lpOwner = CKyr_Level::GetRootOwner(lpNode);
    return lpOwner ? lpOwner->GetScriptedObject() : nullptr;
}

Result CKyr_LevelEditor::GetEntityScriptName(unsigned long dwIndex, CSys_String& kName)
{
    // DoesEntityHaveScript answers 0 without a level, so lpLevel is valid wherever it is used
    // here.
    CKyr_Entity* lpEntity = DoesEntityHaveScript(dwIndex) ? lpLevel->GetIndexedEntity(dwIndex) : nullptr;
    CEngine_ScriptSystem* lpScripts = lpLevel ? lpLevel->GetScriptSystem() : nullptr;
    // On this and the next early return kName keeps its old text and the result is still Res_Ok,
    // so a caller that needs to notice should clear kName first.
    if (!lpEntity || !lpScripts || !lpScripts->GetScriptManager())
        return Res_Ok;
    CEngine_ScriptedObject::ScriptHandle hScript = lpEntity->GetScript();
    CSys_String kPath;
    if (!hScript.IsValid() || lpScripts->GetScriptManager()->GetObjectPathAndName(hScript, kPath) != Res_Ok)
        return Res_Ok;
    const wchar_t* lpText = kPath.Get();
    // Drops the first five characters of the path; the length test keeps the offset inside the
    // text. "abcdefgh" gives "fgh", and a path of five characters or fewer gives an empty name.
    kName = lpText && std::wcslen(lpText) > 5 ? lpText + 5 : L"";
    return Res_Ok;
}
