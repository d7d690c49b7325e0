/*
 * Supplies the placement, reporting and default box that components share, and runs the mesh
 * component from channel binding to removal. Linking looks the mesh's name up in its animation set
 * and keeps the handles; updating then samples them into vScale and fOpacity, so a renamed mesh
 * has to be linked again before its new channels count. Material set requests are limited against
 * the loaded model. Entries of the industry's streamed list point back at their mesh, which is why
 * removal also takes the mesh out of that list.
 */
#include "ulmex_entitymanager.h"

typedef CEngine_EntityManager EM;

namespace
{
float Clamp(float f, float fLow, float fHigh) { return f < fLow ? fLow : (f > fHigh ? fHigh : f); }
} // namespace

// ---------------------------------------------------------------------------
// What every component shares
// ---------------------------------------------------------------------------
Result EM::CEM_Component::MoveTime(float, CMath_VectorSpace* lpOwnerGlobal)
{
    PlaceUnder(lpOwnerGlobal);
    return Res_Ok;
}

Result EM::CEM_Component::Parse(ParseCallback lpCallback, void* lpUser)
{
    if (!lpCallback)
        return Res_Error;
    // The callback's own result is dropped, so a callback can neither stop a walk nor make Parse
    // fail.
    lpCallback(dwCode, this, lpUser);
    return Res_Ok;
}

Result EM::CEM_Component::DefaultObjectAABB()
{
    aabbBox = CMath_AABB(CMath_Vector3(-0.01f, -0.01f, -0.01f), CMath_Vector3(0.01f, 0.01f, 0.01f));
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Mesh
// ---------------------------------------------------------------------------
EM::CEM_Entity_Mesh::CEM_Entity_Mesh()
    : CEM_Component(Code_Mesh), dwMaterialSet(0), vScale(1.0f, 1.0f, 1.0f), fOpacity(1.0f), wStreamingPriority(3),
      bSkinned(0)
{
    for (unsigned long i = 0; i < NumMaterialSlots; ++i)
    {
        clMaterialColor[i] = CMath_Color(1.0f, 1.0f, 1.0f, 1.0f);
        wMaterialLayer[i] = 0;
        bMaterialVisible[i] = 1;
    }
}

Result EM::CEM_Entity_Mesh::_DropChannels()
{
    anScaleX.Destroy();
    anScaleY.Destroy();
    anScaleZ.Destroy();
    anScale.Destroy();
    anOpacity.Destroy();
    return Res_Ok;
}

Result EM::CEM_Entity_Mesh::LinkAnimations()
{
    // Old handles go before the early return, so a mesh that has lost its set or name keeps no
    // channel from the earlier binding.
    _DropChannels();
    CEngine_AnimationSet* lpSet = hAnimationSet;
    if (!lpSet || !szName[0])
        return Res_Ok;
    lpSet->GetHandle(szName, L"scale", anScale);
    lpSet->GetHandle(szName, L"scale_x", anScaleX);
    lpSet->GetHandle(szName, L"scale_y", anScaleY);
    lpSet->GetHandle(szName, L"scale_z", anScaleZ);
    lpSet->GetHandle(szName, L"opacity", anOpacity);
    return Res_Ok;
}

Result EM::CEM_Entity_Mesh::UpdateAnimations(float fTime)
{
    if (!hAnimationSet.IsValid())
        return Res_Ok;
    float fValue = 0.0f;
    // A "scale" channel that fails to read falls through to the per-axis channels. With no scale
    // channel bound at all, vScale keeps its value.
    if (anScale.IsValid() && anScale.GetFloat(fValue, fTime) == Res_Ok)
    {
        fValue = Clamp(fValue, 0.0f, 10000.0f);
        vScale = CMath_Vector3(fValue, fValue, fValue);
    }
    else if (anScaleX.IsValid() || anScaleY.IsValid() || anScaleZ.IsValid())
    {
        // The loop multiplies, so it must restart from 1 on each update: a scale_x of 2 gives (2,
        // 1, 1) every time instead of growing to 4 on the second call.
        vScale = CMath_Vector3(1.0f, 1.0f, 1.0f);
        CEngine_AnimationSet::CAnimation_Handle* lpAxes[3] = {&anScaleX, &anScaleY, &anScaleZ};
        for (int i = 0; i < 3; ++i)
            if (lpAxes[i]->IsValid() && lpAxes[i]->GetFloat(fValue, fTime) == Res_Ok)
                vScale.f[i] *= Clamp(fValue, 0.0f, 10000.0f);
    }
    if (anOpacity.IsValid() && anOpacity.GetFloat(fValue, fTime) == Res_Ok)
        fOpacity = Clamp(fValue, 0.0f, 1.0f);
    return Res_Ok;
}

Result EM::CEM_Entity_Mesh::_LeaveStreamedList()
{
    if (!lpIndustry)
        return Res_Ok;
    // A mesh is listed once at most. The search runs from the end: meshes
    // mostly go in the reverse order they came (a tree, a dressed character,
    // the level's dynamic entities), and with every mesh of the level listed
    // a search from the front would make each removal walk the whole list.
    TArray<CEM_Industry::SStreamedMaterialData>& kList = lpIndustry->aStreamedMaterials;
    // The index is tested before it is decremented, which suits an unsigned counter: three entries
    // are visited as 2, 1, 0, and an empty list ends at once.
    for (unsigned long i = kList.GetNumItems(); i-- > 0;)
        if (kList[i]->lpMesh == this)
            return kList.Delete(i); // the last entry takes its place
    return Res_Ok;
}

Result EM::CEM_Entity_Mesh::Remove()
{
    CEM_EntityNode::Remove();
    _LeaveStreamedList();
    _DropChannels();
    vScale = CMath_Vector3(1.0f, 1.0f, 1.0f);
    fOpacity = 1.0f;
    hModel.Destroy();
    wStreamingPriority = 3;
    return Res_Ok;
}

Result EM::CEM_Entity_Mesh::CalculateObjectAABB()
{
    if (hModel.IsValid())
        aabbBox = hModel->GetAABB();
    else
        aabbBox = CMath_AABB(CMath_Vector3(0.0f, 0.0f, 0.0f), CMath_Vector3(0.01f, 0.01f, 0.01f));
    return Res_Ok;
}

Result EM::CEM_Entity_Mesh::SetMaterialSet(DWORD dwSet)
{
    // Stored first because GetDrawnMaterialSet reads it. Asking for set 7 of a model with 3 sets
    // leaves 2.
    dwMaterialSet = dwSet;
    if (hModel.IsValid())
        dwMaterialSet = GetDrawnMaterialSet();
    return Res_Ok;
}

DWORD EM::CEM_Entity_Mesh::GetDrawnMaterialSet() const
{
    const CGraphics_Model* lpModel = hModel;
    // The zero test also protects the subtraction below, which would wrap round for an unsigned
    // count of 0.
    if (!lpModel || lpModel->GetNumMaterialSets() == 0)
        return 0;
    return dwMaterialSet < lpModel->GetNumMaterialSets() ? dwMaterialSet : lpModel->GetNumMaterialSets() - 1;
}

Result EM::CEM_Entity_Mesh::FindSkinnedMeshCallback(DWORD dwCode, CEM_EntityNode* lpNode, void* lpUser)
{
    // The code test is what makes the cast below valid, since other component kinds are reported
    // through the same callback.
    if (dwCode != Code_Mesh || !lpNode || !lpUser)
        return Res_Ok;
    CEM_Entity_Mesh* lpMesh = static_cast<CEM_Entity_Mesh*>(lpNode);
    if (lpMesh->bSkinned != 1)
        return Res_Ok;
    SSkinSearch* lpSearch = static_cast<SSkinSearch*>(lpUser);
    // Nothing here clears the flag, so the caller has to zero it before the walk.
    lpSearch->bFound = 1;
    lpSearch->hModel = lpMesh->hModel;
    return Res_Ok;
}
