// Character appearance: a character's tree rebuilt from the template graph
// of its race and gender, dressed with head, hair, colours and equipped
// items, and scaled.
//
// The undead race has no template graph of the level: its characters are
// built from their creature template's own graph (as the races beyond the
// tables are), and without a template the rebuild fails.
#include "ulmex_kyr_level_appearance.h"
#include "ulmex_kyr_level.h"

#include "core_file_parser.h"
#include "core_math_vector.h"
#include "core_system_init.h"
#include "core_system_loglevels.h"
#include "ulmex_kyr_database_names.h"

#include <cwchar>

namespace
{
// Gives a character its visible form. UpdateEntity and DressSpawnedEntity both lead to
// _DressEntity, which builds a new tree from a template graph or keeps a freshly spawned one, and
// then adds hair, colours, items and scale. The order carries meaning: meshes are told apart by
// name tags set before and after the hair is attached, colours go on before the items, and scaling
// comes after everything is in place. A new tree replaces the old one only once it has been
// created, so a failed build leaves the character as it was.
typedef CEngine_EntityManager EM;
typedef TNode<EM::CEM_Entity> EntityNode;

const wchar_t* const kUndeadHead = L"entities\\kyr\\characters\\undead\\skeleton\\head.entity";
// Written over the mesh names as markers, which ColorMesh reads back; the names the meshes had
// before are lost.
const wchar_t* const kSkinTag = L"-skin";
const wchar_t* const kHairTag = L"-hair";

// Has to run before the hair is attached: it marks every mesh it meets, here those of body and
// head.
Result TagSkin(DWORD dwCode, EM::CEM_EntityNode* lpNode, void*)
{
    if (dwCode == EM::Code_Mesh)
        lpNode->SetName(kSkinTag);
    return Res_Ok;
}

// Runs after the hair is attached. Whatever is not marked as skin by then came with the hair;
// without hair there is nothing left to mark.
Result TagHair(DWORD dwCode, EM::CEM_EntityNode* lpNode, void*)
{
    if (dwCode == EM::Code_Mesh && std::wcscmp(lpNode->GetName(), kSkinTag) != 0)
        lpNode->SetName(kHairTag);
    return Res_Ok;
}

struct SColors
{
    CMath_Color kSkin;
    CMath_Color kHair;
};

// Paints all material colours of a marked mesh with one colour and leaves meshes with other names
// alone.
Result ColorMesh(DWORD dwCode, EM::CEM_EntityNode* lpNode, void* lpUser)
{
    if (dwCode != EM::Code_Mesh)
        return Res_Ok;
    const SColors& k = *static_cast<SColors*>(lpUser);
    const CMath_Color* lpColor = nullptr;
    if (std::wcscmp(lpNode->GetName(), kSkinTag) == 0)
        lpColor = &k.kSkin;
    else if (std::wcscmp(lpNode->GetName(), kHairTag) == 0)
        lpColor = &k.kHair;
    if (lpColor)
        for (CMath_Color& c : static_cast<EM::CEM_Entity_Mesh*>(lpNode)->clMaterialColor)
            c = *lpColor;
    return Res_Ok;
}

// Sets the scale rather than multiplying it, so repeating the same value changes nothing.
Result ScaleMesh(DWORD dwCode, EM::CEM_EntityNode* lpNode, void* lpUser)
{
    if (dwCode == EM::Code_Mesh)
    {
        const float s = *static_cast<float*>(lpUser);
        static_cast<EM::CEM_Entity_Mesh*>(lpNode)->vScale = CMath_Vector3(s, s, s);
    }
    return Res_Ok;
}

// The same scale in two forms: the matrix for the spaces of entities, the plain factor for meshes.
struct SScale
{
    float fScale;
    CMath_Matrix4x4 kMatrix;
};

// Child entities' spaces and every mesh take the creature's scale.
Result ScaleNode(DWORD dwCode, EM::CEM_EntityNode* lpNode, void* lpUser)
{
    // The entity's space is multiplied while the mesh scale is set. Run twice with 1.2, an
    // entity's space would be scaled by 1.44 and a mesh still by 1.2, so a tree may pass through
    // here once only.
    SScale& k = *static_cast<SScale*>(lpUser);
    if (dwCode == EM::Code_Entity)
        lpNode->vsLocal *= k.kMatrix;
    return ScaleMesh(dwCode, lpNode, &k.fScale);
}

// The result is that of the last root in the chain; an empty chain gives Res_Ok.
Result ParseChain(EntityNode* lpNode, EM::ParseCallback lpCallback, void* lpUser, DWORD dwKinds)
{
    Result r = Res_Ok;
    for (EntityNode* n = lpNode; n; n = n->lpNext)
        r = n->Parse(lpCallback, lpUser, dwKinds);
    return r;
}

bool IsTemplate(unsigned long t, std::initializer_list<unsigned long> kList)
{
    for (unsigned long k : kList)
        if (t == k)
            return true;
    return false;
}
} // namespace

// ---------------------------------------------------------------------------
// Paths and bones
// ---------------------------------------------------------------------------
Result Kyr_GetCharacterHeadPath(unsigned long dwRace, unsigned long dwGender, unsigned long dwNumber, wchar_t* lpPath,
                                unsigned long dwSize)
{
    // The undead have a single head, so gender and number play no part for them.
    if (dwRace != Kyr_Race_Undead)
        return Kyr_GetHeadPath(dwRace, dwGender, dwNumber, lpPath, dwSize);
    if (!lpPath || !dwSize)
        return Res_Error;
    std::wcsncpy(lpPath, kUndeadHead, dwSize);
    // wcsncpy writes no terminator when the path fills the buffer; this line ends the string in
    // that case, cutting it short.
    lpPath[dwSize - 1] = 0;
    return Res_Ok;
}

Result Kyr_GetCharacterHairPath(unsigned long dwRace, unsigned long dwGender, unsigned long dwNumber, wchar_t* lpPath,
                                unsigned long dwSize)
{
    // The undead list is empty: no hair.
    return Kyr_GetHairPath(dwRace, dwGender, dwNumber, lpPath, dwSize);
}

// A null bone has two meanings, told apart by lpAttach: with 1 the item is attached without naming
// a bone, with 0 it is not attached at all. Sheathed, category 9 gives "back_r", 8 gives "back_l"
// and 14 is left off. Drawn, 14 gives "arm_l_hand", 9 in slot 8 gives "weapon_l", and 9 in slot 7
// gives null with 1.
const wchar_t* Kyr_GetItemBone(unsigned long t, unsigned long dwSlot, int bSheathed, int* lpAttach)
{
    if (lpAttach)
        *lpAttach = 1;
    if (bSheathed && t >= 7 && t <= 17)
    {
        if (IsTemplate(t, {7, 9, 11, 13}))
            return L"back_r";
        if (t != 14)
            return L"back_l";
        if (lpAttach)
            *lpAttach = 0;
        return nullptr;
    }
    if (t == 14)
        return L"arm_l_hand";
    if (dwSlot == 8 && IsTemplate(t, {7, 9, 11, 13}))
        return L"weapon_l";
    return nullptr;
}

// ---------------------------------------------------------------------------
// Rebuilding and dressing
// ---------------------------------------------------------------------------
namespace
{
// The template graph of a character's race and gender; the creature
// template's own graph for the other races (the undead among them).
TGraph<CSys_DataNode>* CharacterGraph(CKyr_Level& kLevel, const CDataBase_CreatureData* lpData,
                                      CDataBase_Creature* lpTemplate)
{
    // The three races share the level's graphs, chosen by gender alone; a gender that is neither
    // male nor female gives null, which makes the rebuild fail. lpData is not tested here, so
    // callers have to do it first.
    switch (lpData->cRace)
    {
        case Kyr_Race_Human:
        case Kyr_Race_Danian:
        case Kyr_Race_Elf:
            if (lpData->cGender == Kyr_Gender_Male || lpData->cGender == Kyr_Gender_Female)
                return &kLevel.GetCharacterTemplate(lpData->cGender);
            return nullptr;
        default: return lpTemplate ? &lpTemplate->GetEntityGraph() : nullptr;
    }
}
} // namespace

// Always rebuilds, because the current tree may already be dressed and cannot simply be dressed
// again.
Result CKyr_Level::UpdateEntity(const CDataBase_CreatureData* lpData, EntityNode** lppRoot, void* lpEntity,
                                CDataBase_Creature* lpTemplate)
{
    return _DressEntity(lpData, lppRoot, lpEntity, lpTemplate, 0);
}

// Meant for a tree that has just been spawned and not dressed yet: a kept tree gets its
// attachments and its scale on top of what it has. The tree pointer is passed by address because
// the dressing may put another tree in its place.
Result CKyr_Level::DressSpawnedEntity(CKyr_DynamicEntity* lpEntity)
{
    if (!lpEntity || !lpEntity->hCreature.IsValid() || !lpEntity->GetCreatureData() || !lpEntity->lpEntity)
        return Res_Error;
    _DressEntity(lpEntity->GetCreatureData(), &lpEntity->lpEntity, lpEntity, lpEntity->hCreature, 1);
    return ResetAnimationBlending(lpEntity, 1);
}

Result CKyr_Level::_DressEntity(const CDataBase_CreatureData* lpData, EntityNode** lppRoot, void* lpEntity,
                                CDataBase_Creature* lpTemplate, int bKeepSpawnedTree)
{
    if (!lpData || !lppRoot)
        return Res_Error;
    // A tree spawned from the template's own graph is what the rebuild
    // would make again: it is kept, and gets the head the rebuild adds.
    const bool bKeep = bKeepSpawnedTree && lpTemplate && *lppRoot && (*lppRoot)->lpEntities &&
                       CharacterGraph(*this, lpData, lpTemplate) == &lpTemplate->GetEntityGraph();
    // The test compares graph addresses. Human, Danian and Elf characters use the level's graphs,
    // so they are normally rebuilt, while a race that uses its template's graph can keep its tree.
    if (bKeep)
    {
        (*lppRoot)->CalculateAABB();
        // -1 stands for no head; it must not reach the path lookup, which takes an unsigned
        // number.
        if (lpData->iHead != -1)
            _AddAttachments_Head(lpData, *lppRoot);
        ActivateEntity(*lppRoot, 0, nullptr);
        if (lpEntity)
            static_cast<CKyr_DynamicEntity*>(lpEntity)->Activate();
    }
    else if (_UpdateEntityData(lpData, lppRoot, static_cast<CKyr_DynamicEntity*>(lpEntity), lpTemplate) != Res_Ok)
    {
        // The old tree is kept as it was, already dressed: dressing it again
        // would hang every item and the hair on it twice.
        if (Log)
            Log->Write(Log_Error, L"failed to update entity");
        return Res_Error;
    }
    // Read again after the rebuild, which may have stored a new root.
    EntityNode* lpRoot = *lppRoot;
    ParseChain(lpRoot, &TagSkin, nullptr, EM::Kind_All);
    // An item in active slot 1 suppresses the hair, and so does a missing head, since the hair is
    // attached at "head".
    if (lpData->kActiveItems[1].IsEmpty() && lpData->iHead != -1 && lpData->iHair != -1)
        _AddAttachments_Hair(lpData, lpRoot);
    ParseChain(lpRoot, &TagHair, nullptr, EM::Kind_All);
    // Done before the items are attached, so their meshes keep their own colours.
    _ChangeModelColors(lpData->kHeadColor, lpData->kHairColor, lpRoot);
    // Empty slots answer Res_Error, which is ordinary here, so the result is not looked at.
    for (unsigned long dwSlot = 0; dwSlot < CDataBase_CreatureData::NumActiveItems; ++dwSlot)
        _AttachItem(lpData, lpData->kActiveItems[dwSlot], lpRoot, dwSlot);
    // Comes after the items so that they are scaled as well. The walk starts below the root, which
    // keeps the character's own placement unscaled.
    SScale kScale{lpData->fScale, MatrixScale(lpData->fScale)};
    if (lpRoot)
        ParseChain(lpRoot->lpEntities, &ScaleNode, &kScale, EM::Kind_All);
    // The hair and items joined the tree after its earlier activation, so the tree is activated
    // once more.
    if (lpRoot)
        ActivateEntity(lpRoot, 0, nullptr);
    ResetAnimationBlending(lpRoot, 1);
    return Res_Ok;
}

// Builds the new tree beside the old one and swaps the pointer only when that worked. The old tree
// has to live until the end, as its placement and animation set are read on the way.
Result CKyr_Level::_UpdateEntityData(const CDataBase_CreatureData* lpData, EntityNode** lppRoot,
                                     CKyr_DynamicEntity* lpEntity, CDataBase_Creature* lpTemplate)
{
    if (!lpData || !lppRoot)
        return Res_Error;
    // Without a graph it stops here, before a root is taken or the old tree is touched.
    TGraph<CSys_DataNode>* lpGraph = CharacterGraph(*this, lpData, lpTemplate);
    if (!lpGraph)
        return Res_Error;
    EntityNode* lpOld = *lppRoot;
    EntityNode* lpRoot = _TakeDynamicRoot();
    if (lpRoot)
        lpRoot->lpEntities = kEntityManager.CreateEntityFromMemory(lpGraph);
    // Creation can fail after a root was taken; that root goes back to the pool it belongs to.
    if (!lpRoot || !lpRoot->lpEntities)
    {
        // The old tree stays where it was rather than vanish with a leak.
        if (lpRoot)
            kEntityManager.GetIndustry()->kEntities.AddObject(lpRoot);
        *lppRoot = lpOld;
        return Res_Error;
    }
    *lppRoot = lpRoot;
    // Placement is carried over so that the character stays where it stood; a first build has no
    // old tree and keeps the root's own values.
    if (lpOld)
    {
        lpRoot->vsLocal = lpOld->vsLocal;
        lpRoot->vsGlobal = lpOld->vsGlobal;
    }
    SetRootOwner(lpRoot, lpEntity);
    lpRoot->Activate();
    lpRoot->CalculateAABB();
    // The new tree takes over the set the old one was playing.
    if (lpOld)
        SetEntityAnimation(lpRoot, lpOld->hAnimationSet);
    if (lpData->iHead != -1)
        _AddAttachments_Head(lpData, lpRoot);
    ActivateEntity(lpRoot, 0, nullptr);
    if (lpEntity)
        lpEntity->Activate();
    if (lpOld)
    {
        // Deactivation keeps the old tree's models and materials in the
        // caches (the new tree mostly uses them again) and gives back what
        // its activation took.
        DeactivateEntity(lpOld);
        kEntityManager.DestroyEntity(lpOld);
    }
    return Res_Ok;
}

// A head without a path is not an error: nothing is attached and the result is Res_Ok. Callers
// leave out an iHead of -1.
Result CKyr_Level::_AddAttachments_Head(const CDataBase_CreatureData* lpData, EntityNode* lpNode)
{
    if (!lpData)
        return Res_Error;
    wchar_t szPath[Kyr_CharacterPathLength];
    if (Kyr_GetCharacterHeadPath(lpData->cRace, lpData->cGender, static_cast<unsigned long>(lpData->iHead), szPath,
                                 Kyr_CharacterPathLength) == Res_Ok)
        kEntityManager.AddAttachment(lpNode, szPath, L"head", nullptr);
    return Res_Ok;
}

// The hair hangs on the same "head" attachment point as the head itself. No path, as for the
// undead, means no hair and still Res_Ok.
Result CKyr_Level::_AddAttachments_Hair(const CDataBase_CreatureData* lpData, EntityNode* lpNode)
{
    if (!lpData)
        return Res_Error;
    wchar_t szPath[Kyr_CharacterPathLength];
    if (Kyr_GetCharacterHairPath(lpData->cRace, lpData->cGender, static_cast<unsigned long>(lpData->iHair), szPath,
                                 Kyr_CharacterPathLength) == Res_Ok)
        kEntityManager.AddAttachment(lpNode, szPath, L"head", nullptr);
    return Res_Ok;
}

Result CKyr_Level::_ChangeModelColors(const CMath_Color& kSkin, const CMath_Color& kHair, EntityNode* lpNode)
{
    if (!lpNode)
        return Res_Error;
    SColors k{kSkin, kHair};
    // Alpha is forced to 1, so whatever the character data holds there has no effect.
    k.kSkin.a = 1.0f;
    k.kHair.a = 1.0f;
    return ParseChain(lpNode, &ColorMesh, &k, EM::Kind_All);
}

Result CKyr_Level::_AttachItem(const CDataBase_CreatureData* lpData, const CDataBase_ItemInstance& kItem,
                               EntityNode* lpNode, unsigned long dwSlot)
{
    CDataBase_Rules* lpRules = GetRules();
    // A variation of 0xFFFF counts as none. The bounds on template and variation below are checked
    // before each lookup, because both numbers come from the item data.
    if (!lpRules || !lpNode || !lpData || kItem.IsEmpty() || kItem.wVariation == 0xFFFF)
        return Res_Error;
    if (kItem.wItemTemplate >= lpRules->GetBasicItemTemplate().GetNumItems())
        return Res_Error;
    CDataBase_ItemCategory* lpTemplate = lpRules->GetBasicItemTemplate().Get(kItem.wItemTemplate);
    if (!lpTemplate || kItem.wVariation >= lpTemplate->GetNumVariations())
        return Res_Error;
    CDataBase_ItemCategory::CItem* lpItem = lpTemplate->GetVariation(kItem.wVariation);
    if (!lpItem)
        return Res_Error;
    // Any other gender gives no path; like an empty path, that attaches nothing and returns
    // Res_Ok.
    const CSys_String* lpPath = lpData->cGender == Kyr_Gender_Male     ? &lpItem->kAttachmentMale
                                : lpData->cGender == Kyr_Gender_Female ? &lpItem->kAttachmentFemale
                                                                       : nullptr;
    if (lpPath && lpPath->StrLen() && FileManager)
    {
        TResourceManager<CFile_Parser>::THandleR hFile;
        // A count of 1 means hFile is the sole holder. The extra reference makes it 2, and Destroy
        // below brings it back to 1, so the file remains. The next dressing then finds a higher
        // count and adds no further reference.
        if (FileManager->CreateResource(hFile, lpPath->Get(), 0, 3) == Res_Ok && hFile.IsValid())
        {
            // The file stays with the manager, as the appearance pre-load
            // keeps it: the next dressing does not read it again.
            if (hFile.GetHandle()->GetRefCount() == 1)
                hFile.GetHandle()->AddRef();
            // The parser is kept and shared between dressings, so it is rewound before reading,
            // and again afterwards for the next user.
            hFile->SetOffset(0);
            _AttachWeaponItemToBone(lpData, kItem, lpNode, hFile, dwSlot);
            hFile->SetOffset(0);
        }
        hFile.Destroy();
    }
    return Res_Ok;
}

Result CKyr_Level::_AttachWeaponItemToBone(const CDataBase_CreatureData* lpData, const CDataBase_ItemInstance& kItem,
                                           EntityNode* lpNode, TResourceManager<CFile_Parser>::THandleR& hParser,
                                           unsigned long dwSlot)
{
    TGraph<CSys_DataNode> kGraph;
    // Loads the item's graph from the parser's current position, which is why _AttachItem rewinds
    // it first.
    if (!lpData || !hParser.IsValid() || kGraph.Load(hParser, nullptr) != Res_Ok)
        return Res_Error;
    int bAttach = 1;
    const wchar_t* lpBone = Kyr_GetItemBone(kItem.wItemTemplate, dwSlot, lpData->bWeaponsSheathed == 1, &bAttach);
    // Tests the flag and not the bone: a null bone is still attached, and only a sheathed item of
    // category 14 is left out.
    if (bAttach)
        kEntityManager.AddAttachmentFromGraph(lpNode, &kGraph, nullptr, lpBone);
    return Res_Ok;
}

// Changes the scale of the meshes alone and leaves the spaces of entities as they are, unlike the
// scaling in _DressEntity. The value replaces the earlier one, so calls do not add up; an empty
// tree gives Res_Ok.
Result CKyr_Level::ScaleEntity(float fScale, EntityNode** lppRoot)
{
    if (!lppRoot)
        return Res_Error;
    ParseChain(*lppRoot, &ScaleMesh, &fScale, EM::Kind_All);
    if (*lppRoot)
        ActivateEntity(*lppRoot, 0, nullptr);
    return Res_Ok;
}
