// The ASE document's classes: construction, deep copies and emptying.
#include "ulmex_tools_ase.h"

#include "ulmex_tools_ase_lines.h"

using namespace AseLines;

// Gives the classes of the ASE document their starting values, their deep copies and the lookup
// and emptying of the document. Constructors set the plain values, so whatever a file leaves out
// has a defined value when the readers are done. Classes with lists of owned objects copy by
// default construction followed by assignment, and the assignment clones those lists through
// CopyOwned. Classes without such lists declare no copy operations and rely on their members to
// copy themselves. The document finds geometry objects by name through an index search.
typedef CFileFormat_Ase Ase;

namespace
{
const CMath_Vector3 kZero3(0.0f, 0.0f, 0.0f);
const CMath_Color kZeroColor(0.0f, 0.0f, 0.0f, 0.0f);

// The sixteen values go row by row. CASENode::Load writes only the first three of each four, so
// the last column keeps the 0, 0, 0, 1 set here.
CMath_Matrix4x4 Identity() { return CMath_Matrix4x4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1); }
} // namespace

// The position of a word is the number stored in the material, so reordering a table changes the
// meaning of stored values: dwXPType 1 is "Subtractive". The sizes are fixed in the class
// declaration too, and both places must change when a word is added.
const wchar_t* const Ase::CASEMaterial::lpShadingNames[1] = {L"Blinn"};
const wchar_t* const Ase::CASEMaterial::lpFalloffNames[1] = {L"In"};
const wchar_t* const Ase::CASEMaterial::lpXPTypeNames[2] = {L"Filter", L"Subtractive"};
const wchar_t* const Ase::CASEIKJoint::lpTypeNames[1] = {L"Rotation"};
const wchar_t* const Ase::CASELight::lpTypeNames[1] = {L"Omni"};
const wchar_t* const Ase::CASELight::lpSpotShapeNames[1] = {L"Circle"};

// Material maps and materials: the owned lists are copied element by element.
Ase::CASEMaterialMap::CASEMaterialMap() : dwSubNo(0), fAmount(0.0f) {}

// Runs the default constructor first, so the assignment works on a fully initialised object.
Ase::CASEMaterialMap::CASEMaterialMap(const CASEMaterialMap& kOther) : CASEMaterialMap() { *this = kOther; }

// Copies member by member, so a new member must be added here by hand, while the defaulted moves
// pick it up themselves. Nested maps are of this same class, so copying the list repeats this for
// each level.
Ase::CASEMaterialMap& Ase::CASEMaterialMap::operator=(const CASEMaterialMap& kOther)
{
    if (this == &kOther)
        return *this;
    strName = kOther.strName;
    strClass = kOther.strClass;
    dwSubNo = kOther.dwSubNo;
    fAmount = kOther.fAmount;
    CopyOwned(apGenericMaps, kOther.apGenericMaps);
    return *this;
}

Ase::CASEScene::CASEScene()
    : dwFirstFrame(0), dwLastFrame(0), dwFrameSpeed(0), dwTicksPerFrame(0), vBackgroundStatic(kZero3),
      vAmbientStatic(kZero3)
{
}

// The colours start with a at 0, and reading a file changes only r, g and b. The map slots are
// left to their own constructor.
Ase::CASEMaterial::CASEMaterial()
    : cAmbient(kZeroColor), cDiffuse(kZeroColor), cSpecular(kZeroColor), fShine(0.0f), fShineStrength(0.0f),
      fTransparency(0.0f), fWireSize(0.0f), dwShading(0), fXPFalloff(0.0f), fSelfIllum(0.0f), dwFalloff(0), dwXPType(0)
{
}

Ase::CASEMaterial::CASEMaterial(const CASEMaterial& kOther) : CASEMaterial() { *this = kOther; }

// Each map slot is assigned through the map's own operator, which brings its nested maps along. A
// member left out of this list would silently keep its old value in the target.
Ase::CASEMaterial& Ase::CASEMaterial::operator=(const CASEMaterial& kOther)
{
    if (this == &kOther)
        return *this;
    strName = kOther.strName;
    strClass = kOther.strClass;
    cAmbient = kOther.cAmbient;
    cDiffuse = kOther.cDiffuse;
    cSpecular = kOther.cSpecular;
    fShine = kOther.fShine;
    fShineStrength = kOther.fShineStrength;
    fTransparency = kOther.fTransparency;
    fWireSize = kOther.fWireSize;
    dwShading = kOther.dwShading;
    fXPFalloff = kOther.fXPFalloff;
    fSelfIllum = kOther.fSelfIllum;
    dwFalloff = kOther.dwFalloff;
    dwXPType = kOther.dwXPType;
    MapDiffuse = kOther.MapDiffuse;
    MapSpecular = kOther.MapSpecular;
    MapShine = kOther.MapShine;
    MapShineStrength = kOther.MapShineStrength;
    MapSelfIllum = kOther.MapSelfIllum;
    MapOpacity = kOther.MapOpacity;
    MapFilterColor = kOther.MapFilterColor;
    MapBump = kOther.MapBump;
    MapReflect = kOther.MapReflect;
    MapRefract = kOther.MapRefract;
    MapDisplacement = kOther.MapDisplacement;
    // Sub-materials are materials themselves, so their maps and their own sub-materials are copied
    // by the same operator.
    CopyOwned(apSubMaterials, kOther.apSubMaterials);
    return *this;
}

// Geometry.
Ase::CASENode::CASENode()
    : vInheritPos(kZero3), vInheritRot(kZero3), vInheritScl(kZero3), mTransform(Identity()), vPos(kZero3),
      vRotAxis(kZero3), fRotAngle(0.0f), vScale(kZero3), vScaleAxis(kZero3), fScaleAxisAngle(0.0f)
{
}

// A corner or material label missing from a face line leaves its 0 in place. Colour faces use this
// class as well and never receive a material id, so theirs stays 0.
Ase::CASEFace::CASEFace() : dwA(0), dwB(0), dwC(0), dwMaterialId(0) {}

Ase::CASETFace::CASETFace() : dwA(0), dwB(0), dwC(0) {}

Ase::CASEMappingChannel::CASEMappingChannel() {}

Ase::CASEMesh::CASEMesh() : dwTimeValue(0) {}

Ase::CASEMesh::CASEMesh(const CASEMesh& kOther) : CASEMesh() { *this = kOther; }

// Lists of plain values use their own assignment; only the mapping channels, held as owned
// objects, need CopyOwned. The colour lists are copied as well, although Load does not empty them.
Ase::CASEMesh& Ase::CASEMesh::operator=(const CASEMesh& kOther)
{
    if (this == &kOther)
        return *this;
    dwTimeValue = kOther.dwTimeValue;
    aVertices = kOther.aVertices;
    aFaces = kOther.aFaces;
    aTVertices = kOther.aTVertices;
    aTFaces = kOther.aTFaces;
    aFaceNormals = kOther.aFaceNormals;
    CopyOwned(apMappingChannels, kOther.apMappingChannels);
    aCVertices = kOther.aCVertices;
    aCFaces = kOther.aCFaces;
    return *this;
}

Ase::CASEMeshAnimation::CASEMeshAnimation() {}

Ase::CASEMeshAnimation::CASEMeshAnimation(const CASEMeshAnimation& kOther) : CASEMeshAnimation() { *this = kOther; }

Ase::CASEMeshAnimation& Ase::CASEMeshAnimation::operator=(const CASEMeshAnimation& kOther)
{
    CopyOwned(apMeshes, kOther.apMeshes);
    return *this;
}

Ase::CASEAnimationNode::CASEAnimationNode() : dwTime(0), vValue(kZero3) {}

Ase::CASEAnimationNodeRot::CASEAnimationNodeRot() : dwTime(0), vAxis(kZero3), fAngle(0.0f) {}

Ase::CASEAnimation::CASEAnimation() {}

// The three initialisers match the three elements of vJointInfo; Load fills an element only when
// the file names its index.
Ase::CASEIKJoint::CASEIKJoint()
    : dwType(0), dwDOF(0), dwXActive(0), dwYActive(0), dwZActive(0), dwXLimited(0), dwYLimited(0), dwZLimited(0),
      dwXEase(0), dwYEase(0), dwZEase(0), dwLimitExact(0), vJointInfo{kZero3, kZero3, kZero3}
{
}

// Load sets a to 1 when it meets a wireframe colour, so a still at 0 means that the file gave
// none.
Ase::CASEGeomObject::CASEGeomObject() : cWireframeColor(kZeroColor) {}

// Lights, cameras, helpers and shapes.
Ase::CASELightSettings::CASELightSettings()
    : dwTimeValue(0), cColor(kZeroColor), fIntensity(0.0f), fAspect(0.0f), fTDist(0.0f), fMapBias(0.0f),
      fMapRange(0.0f), fMapSize(0.0f), fRayBias(0.0f)
{
}

// Index 0 is also the first table word, so a light without a recognised type cannot be told from
// an "Omni" one.
Ase::CASELight::CASELight() : dwType(0), bShadows(0), dwUseLight(0), dwSpotShape(0) {}

Ase::CASECameraSettings::CASECameraSettings() : dwTimeValue(0), fNear(0.0f), fFar(0.0f), fFOV(0.0f), fTDist(0.0f) {}

// Unlike the light's type, 0 here is a separate unknown value and matches neither camera word.
Ase::CASECamera::CASECamera() : dwType(Type_Unknown) {}

Ase::CASECamera::CASECamera(const CASECamera& kOther) : CASECamera() { *this = kOther; }

Ase::CASECamera& Ase::CASECamera::operator=(const CASECamera& kOther)
{
    if (this == &kOther)
        return *this;
    strName = kOther.strName;
    dwType = kOther.dwType;
    CopyOwned(apNodes, kOther.apNodes);
    CopyOwned(apSettings, kOther.apSettings);
    CopyOwned(apAnimations, kOther.apAnimations);
    return *this;
}

Ase::CASEHelper::CASEHelper() : vBoundingBoxMin(kZero3), vBoundingBoxMax(kZero3) {}

Ase::CASEShapeLine::CASEShapeLine() : dwType(0) {}

Ase::CASEShapeObject::CASEShapeObject() {}

// The document.
CFileFormat_Ase::CFileFormat_Ase() {}

// Load appends to these lists, so call this before reusing the document for another file. Object
// pointers and indices obtained earlier are no longer valid afterwards.
Result CFileFormat_Ase::Destroy()
{
    aMaterials.DeleteAll();
    aGeomObjects.DeleteAll();
    aLights.DeleteAll();
    aHelpers.DeleteAll();
    aCameras.DeleteAll();
    aShapeObjects.DeleteAll();
    return Res_Ok;
}

// The not-found index must be caught before it reaches the list. The result points at an element
// the document still owns, so callers must not delete it or keep it while objects are added or
// removed.
Ase::CASEGeomObject* CFileFormat_Ase::GetNamedGeomObject(const wchar_t* lpName)
{
    unsigned long dwIndex = GetNamedGeomObjectIndex(lpName);
    return dwIndex == 0xFFFFFFFF ? nullptr : aGeomObjects[dwIndex];
}

// Searches from the front, so the lowest index wins among equal names. A null name counts as not
// found.
unsigned long CFileFormat_Ase::GetNamedGeomObjectIndex(const wchar_t* lpName)
{
    if (!lpName)
        return 0xFFFFFFFF;
    for (unsigned long i = 0; i < aGeomObjects.GetNumItems(); ++i)
        if (CompareStrings(aGeomObjects[i]->strName.Get(), lpName))
            return i;
    return 0xFFFFFFFF;
}
