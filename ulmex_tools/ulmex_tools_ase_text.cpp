// The ASE document's engine text form and its name walk.
//
// The text form is not written yet: every Save gives Res_Error and writes
// nothing, so no caller takes an empty file for a saved scene.
#include "ulmex_tools_ase.h"

typedef CFileFormat_Ase Ase;

Result Ase::CASEMaterialMap::Save(CFile_Saver*) { return Res_Error; }
Result Ase::CASEScene::Save(CFile_Saver*) { return Res_Error; }
Result Ase::CASEMaterial::Save(CFile_Saver*) { return Res_Error; }
Result Ase::CASENode::Save(CFile_Saver*) { return Res_Error; }
Result Ase::CASEFace::Save(CFile_Saver*) { return Res_Error; }
Result Ase::CASETFace::Save(CFile_Saver*) { return Res_Error; }
Result Ase::CASEMappingChannel::Save(CFile_Saver*) { return Res_Error; }
Result Ase::CASEMesh::Save(CFile_Saver*) { return Res_Error; }
Result Ase::CASEMeshAnimation::Save(CFile_Saver*) { return Res_Error; }
Result Ase::CASEAnimationNode::Save(CFile_Saver*) { return Res_Error; }
Result Ase::CASEAnimationNodeRot::Save(CFile_Saver*) { return Res_Error; }
Result Ase::CASEAnimation::Save(CFile_Saver*) { return Res_Error; }
Result Ase::CASEIKJoint::Save(CFile_Saver*) { return Res_Error; }
Result Ase::CASEGeomObject::Save(CFile_Saver*) { return Res_Error; }
Result Ase::CASELightSettings::Save(CFile_Saver*) { return Res_Error; }
Result Ase::CASELight::Save(CFile_Saver*) { return Res_Error; }
Result Ase::CASECameraSettings::Save(CFile_Saver*) { return Res_Error; }
Result Ase::CASECamera::Save(CFile_Saver*) { return Res_Error; }
Result Ase::CASEHelper::Save(CFile_Saver*) { return Res_Error; }
Result Ase::CASEShapeLine::Save(CFile_Saver*) { return Res_Error; }
Result Ase::CASEShapeObject::Save(CFile_Saver*) { return Res_Error; }
Result CFileFormat_Ase::Save(CFile_Saver*) { return Res_Error; }

// Materials (name, class), geometry objects, lights, helpers (name, class,
// node), cameras and shapes, each with its node and animation names.
Result CFileFormat_Ase::ParseNodeNames(PFN_NameCallback lpCallback, void* lpUser)
{
    if (!lpCallback)
        return Res_Error;
    auto fnName = [&](CSys_String& kName, unsigned long dwKind) { lpCallback(kName, dwKind, nullptr, lpUser); };
    for (unsigned long i = 0; i < aMaterials.GetNumItems(); ++i)
    {
        fnName(aMaterials[i]->strName, 0);
        fnName(aMaterials[i]->strClass, 0xFFFFFFFF);
    }
    for (unsigned long i = 0; i < aGeomObjects.GetNumItems(); ++i)
    {
        CASEGeomObject* lpObject = aGeomObjects[i];
        fnName(lpObject->strName, 0);
        fnName(lpObject->strParent, 0);
        fnName(lpObject->Node.strName, 0);
        fnName(lpObject->Animation.strName, 0);
    }
    for (unsigned long i = 0; i < aLights.GetNumItems(); ++i)
    {
        fnName(aLights[i]->strName, 0);
        fnName(aLights[i]->Node.strName, 0);
        fnName(aLights[i]->Animation.strName, 0);
    }
    for (unsigned long i = 0; i < aHelpers.GetNumItems(); ++i)
    {
        fnName(aHelpers[i]->strName, 0);
        fnName(aHelpers[i]->strClass, 0xFFFFFFFF);
        fnName(aHelpers[i]->Node.strName, 0);
    }
    for (unsigned long i = 0; i < aCameras.GetNumItems(); ++i)
    {
        CASECamera* lpCamera = aCameras[i];
        fnName(lpCamera->strName, 0);
        for (unsigned long k = 0; k < lpCamera->apNodes.GetNumItems(); ++k)
            fnName(lpCamera->apNodes[k]->strName, 0);
        for (unsigned long k = 0; k < lpCamera->apAnimations.GetNumItems(); ++k)
            fnName(lpCamera->apAnimations[k]->strName, 0);
    }
    for (unsigned long i = 0; i < aShapeObjects.GetNumItems(); ++i)
    {
        CASEShapeObject* lpShape = aShapeObjects[i];
        fnName(lpShape->strName, 0);
        fnName(lpShape->strParent, 0);
        fnName(lpShape->Node.strName, 0);
        fnName(lpShape->Animation.strName, 0);
    }
    return Res_Ok;
}
