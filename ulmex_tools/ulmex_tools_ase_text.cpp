// The ASE document's engine text form and its name walk.
//
// Every object writes its own block through the saver: a keyword line that
// ends in a colon is followed by the named object's block. Numbers use "%d"
// and "%f"; texts are written as the document holds them (names with their
// quotes). Lines that only exist for some objects (a mesh with vertices, key
// tracks with keys, known light, spot and camera words) are left out
// otherwise.
#include "ulmex_tools_ase.h"

#include "core_file_saver.h"

// Turns an in-memory ASE document into nested text blocks, and separately lets a caller visit its
// name strings. The document's Save opens the outer block and control then runs downward:
// WriteChild writes a keyword and calls the child's Save, which opens its own block and does the
// same for its children. Faces and animation keys differ, since their Save writes one line into
// the block that is already open. The methods share only the saver, so the order of the calls is
// the order of the text. ParseNodeNames needs no saver and passes the strings to a callback.
typedef CFileFormat_Ase Ase;

namespace
{
// The word at an index of a word table, or an empty text past its end.
template <size_t N> const wchar_t* Word(const wchar_t* const (&lpTable)[N], unsigned long dwIndex)
{
    // N is deduced from the array, so a table that gains words has no second length to update.
    // With an index past the end the caller still writes its line, with the keyword and nothing
    // behind it.
    return dwIndex < N ? lpTable[dwIndex] : L"";
}

// The format is the whole line, keyword included, and must hold exactly three "%f", which are
// filled in the order x, y, z.
void WriteVector(CFile_Saver* lpSaver, const wchar_t* lpFormat, const CMath_Vector3& v)
{
    lpSaver->Write(0, lpFormat, v.x, v.y, v.z);
}

// Same contract as WriteVector, for the r, g and b members; no fourth channel goes into the text.
void WriteRGB(CFile_Saver* lpSaver, const wchar_t* lpFormat, const CMath_Color& c)
{
    lpSaver->Write(0, lpFormat, c.r, c.g, c.b);
}

// "keyword:" and the object's block.
void WriteChild(CFile_Saver* lpSaver, const wchar_t* lpKeyword, CFile_IOObject& kObject)
{
    // The keyword goes through "%s" so that a percent sign in it would not be read as a
    // conversion. It has to come before the child's Save, because this line tells what the
    // following block holds.
    lpSaver->Write(0, L"%s", lpKeyword);
    kObject.Save(lpSaver);
}

// One filled list is enough. Geometry and shape objects ask this before writing their animation
// block; lights and cameras do not.
bool HasKeys(const Ase::CASEAnimation& kAnimation)
{
    return kAnimation.aPositions.GetNumItems() || kAnimation.aRotations.GetNumItems() ||
           kAnimation.aScales.GetNumItems();
}
} // namespace

Result Ase::CASEMaterialMap::Save(CFile_Saver* lpSaver)
{
    if (lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    lpSaver->EndBlock();
    return Res_Ok;
}

Result Ase::CASEScene::Save(CFile_Saver* lpSaver)
{
    // A block that cannot be opened ends the method before any line is written, so EndBlock only
    // follows a StartBlock that succeeded. The other Save methods that open a block keep the same
    // pairing.
    if (lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    // The casts turn the arguments into plain int, which is what "%d" expects; without them a
    // wider member would not match its conversion.
    lpSaver->Write(0, L"firstframe: %d", static_cast<int>(dwFirstFrame));
    lpSaver->Write(0, L"lastframe: %d", static_cast<int>(dwLastFrame));
    lpSaver->Write(0, L"framespeed: %d", static_cast<int>(dwFrameSpeed));
    lpSaver->Write(0, L"ticksperframe: %d", static_cast<int>(dwTicksPerFrame));
    WriteVector(lpSaver, L"backgroundstatic: %f %f %f", vBackgroundStatic);
    WriteVector(lpSaver, L"ambientstatic: %f %f %f", vAmbientStatic);
    lpSaver->EndBlock();
    return Res_Ok;
}

Result Ase::CASEMaterial::Save(CFile_Saver* lpSaver)
{
    if (lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    // Texts from the document are passed as arguments and not as formats, so a percent sign in a
    // name stays plain text.
    lpSaver->Write(0, L"name: %s", strName.Get());
    lpSaver->Write(0, L"class: %s", strClass.Get());
    WriteRGB(lpSaver, L"ambient: %f %f %f", cAmbient);
    WriteRGB(lpSaver, L"diffuse: %f %f %f", cDiffuse);
    WriteRGB(lpSaver, L"specular: %f %f %f", cSpecular);
    lpSaver->Write(0, L"shine: %f", fShine);
    lpSaver->Write(0, L"shinestrength: %f", fShineStrength);
    lpSaver->Write(0, L"transparency: %f", fTransparency);
    lpSaver->Write(0, L"wiresize: %f", fWireSize);
    // Shading, falloff and the xp type are stored as indexes and written as words, so the order of
    // entries in the word tables decides what the text says.
    lpSaver->Write(0, L"shading: %s", Word(lpShadingNames, dwShading));
    lpSaver->Write(0, L"xp_falloff: %f", fXPFalloff);
    lpSaver->Write(0, L"selfillumination: %f", fSelfIllum);
    lpSaver->Write(0, L"falloff: %s", Word(lpFalloffNames, dwFalloff));
    lpSaver->Write(0, L"xp_type: %s", Word(lpXPTypeNames, dwXPType));
    lpSaver->EndBlock();
    return Res_Ok;
}

Result Ase::CASENode::Save(CFile_Saver* lpSaver)
{
    if (lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    lpSaver->Write(0, L"name: %s", strName.Get());
    WriteVector(lpSaver, L"inheritpos: %f %f %f", vInheritPos);
    WriteVector(lpSaver, L"inheritrot: %f %f %f", vInheritRot);
    WriteVector(lpSaver, L"inheritscale: %f %f %f", vInheritScl);
    WriteVector(lpSaver, L"position: %f %f %f", vPos);
    // The rotation is kept as an axis and a separate angle, so this line and the angle line after
    // it belong together. The scale axis and its angle below form the same kind of pair.
    WriteVector(lpSaver, L"rotationaxis: %f %f %f", vRotAxis);
    lpSaver->Write(0, L"rotationangle: %f", fRotAngle);
    WriteVector(lpSaver, L"scale: %f %f %f", vScale);
    WriteVector(lpSaver, L"scaleaxis: %f %f %f", vScaleAxis);
    lpSaver->Write(0, L"scaleangle: %f", fScaleAxisAngle);
    lpSaver->EndBlock();
    return Res_Ok;
}

// Writes a single line and opens no block, so it has to be called while the block of its mesh is
// open. The material number stands last: corners 0, 1, 2 with material 5 give "addface: 0 1 2 5".
Result Ase::CASEFace::Save(CFile_Saver* lpSaver)
{
    lpSaver->Write(0, L"addface: %d %d %d %d", static_cast<int>(dwA), static_cast<int>(dwB), static_cast<int>(dwC),
                   static_cast<int>(dwMaterialId));
    return Res_Ok;
}

// These lines stand in the same mesh block as the addface lines, so they need a keyword of their
// own to be told apart.
Result Ase::CASETFace::Save(CFile_Saver* lpSaver)
{
    lpSaver->Write(0, L"addtface: %d %d %d", static_cast<int>(dwA), static_cast<int>(dwB), static_cast<int>(dwC));
    return Res_Ok;
}

Result Ase::CASEMappingChannel::Save(CFile_Saver* lpSaver)
{
    if (lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    for (unsigned long i = 0; i < aTVertices.GetNumItems(); ++i)
        WriteVector(lpSaver, L"addvertex: %f %f %f", *aTVertices[i]);
    // The faces are written here and not through CASETFace::Save, which would use the keyword
    // addtface. In a channel block addface carries three numbers, while in a mesh block it carries
    // four.
    for (unsigned long i = 0; i < aTFaces.GetNumItems(); ++i)
        lpSaver->Write(0, L"addface: %d %d %d", static_cast<int>(aTFaces[i]->dwA), static_cast<int>(aTFaces[i]->dwB),
                       static_cast<int>(aTFaces[i]->dwC));
    lpSaver->EndBlock();
    return Res_Ok;
}

Result Ase::CASEMesh::Save(CFile_Saver* lpSaver)
{
    if (lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    lpSaver->Write(0, L"timevalue: %d", static_cast<int>(dwTimeValue));
    // No index is written with a vertex, so its place among the addvertex lines is its only number
    // in the text. Leaving one out or reordering them would renumber the vertices that follow.
    for (unsigned long i = 0; i < aVertices.GetNumItems(); ++i)
        WriteVector(lpSaver, L"addvertex: %f %f %f", *aVertices[i]);
    for (unsigned long i = 0; i < aFaces.GetNumItems(); ++i)
        aFaces[i]->Save(lpSaver);
    for (unsigned long i = 0; i < aTVertices.GetNumItems(); ++i)
        WriteVector(lpSaver, L"addtvertex: %f %f %f", *aTVertices[i]);
    for (unsigned long i = 0; i < aTFaces.GetNumItems(); ++i)
        aTFaces[i]->Save(lpSaver);
    for (unsigned long i = 0; i < aFaceNormals.GetNumItems(); ++i)
    {
        // One entry becomes four lines: the face normal, then the vertex normals a, b and c. The
        // lines carry no face number, so they must stay together and in list order.
        const SFaceNormals& k = *aFaceNormals[i];
        WriteVector(lpSaver, L"addfacenormal: %f %f %f", k.vNormal);
        WriteVector(lpSaver, L"addfacevnormala: %f %f %f", k.vVertexNormals[0]);
        WriteVector(lpSaver, L"addfacevnormalb: %f %f %f", k.vVertexNormals[1]);
        WriteVector(lpSaver, L"addfacevnormalc: %f %f %f", k.vVertexNormals[2]);
    }
    // Each channel is a block of its own, which keeps its addvertex and addface lines apart from
    // the mesh lines that use the same keywords.
    for (unsigned long i = 0; i < apMappingChannels.GetNumItems(); ++i)
        WriteChild(lpSaver, L"addmappingchannel:", *apMappingChannels[i]);
    lpSaver->EndBlock();
    return Res_Ok;
}

Result Ase::CASEMeshAnimation::Save(CFile_Saver* lpSaver)
{
    if (lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    lpSaver->EndBlock();
    return Res_Ok;
}

// Rotation keys use the addnode keyword too, so only the list keyword above the key lines tells
// which sort they are.
Result Ase::CASEAnimationNode::Save(CFile_Saver* lpSaver)
{
    lpSaver->Write(0, L"addnode: %d %f %f %f", static_cast<int>(dwTime), vValue.x, vValue.y, vValue.z);
    return Res_Ok;
}

// Has five values where CASEAnimationNode has four. Time 10, axis 0 0 1 and angle 1.5 give
// "addnode: 10 0.000000 0.000000 1.000000 1.500000".
Result Ase::CASEAnimationNodeRot::Save(CFile_Saver* lpSaver)
{
    lpSaver->Write(0, L"addnode: %d %f %f %f %f", static_cast<int>(dwTime), vAxis.x, vAxis.y, vAxis.z, fAngle);
    return Res_Ok;
}

// The key lines follow their list's keyword at the same level.
Result Ase::CASEAnimation::Save(CFile_Saver* lpSaver)
{
    if (lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    lpSaver->Write(0, L"name: %s", strName.Get());
    // The keyword is written only when at least one key follows. It has to stand directly before
    // its own list, because the key lines of both lists start with the same word.
    if (aPositions.GetNumItems())
    {
        lpSaver->Write(0, L"addanimationpos:");
        for (unsigned long i = 0; i < aPositions.GetNumItems(); ++i)
            aPositions[i]->Save(lpSaver);
    }
    if (aRotations.GetNumItems())
    {
        lpSaver->Write(0, L"addanimationrot:");
        for (unsigned long i = 0; i < aRotations.GetNumItems(); ++i)
            aRotations[i]->Save(lpSaver);
    }
    lpSaver->EndBlock();
    return Res_Ok;
}

Result Ase::CASEIKJoint::Save(CFile_Saver* lpSaver)
{
    if (lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    // Each row pairs a full line format with its value, so a further member needs one more row and
    // no change to the loop. A format must hold exactly one "%d", and the order of the rows is the
    // order of the lines.
    const struct
    {
        const wchar_t* lpFormat;
        unsigned long dwValue;
    } kLines[] = {{L"type: %d", dwType},         {L"dof: %d", dwDOF},           {L"xactive: %d", dwXActive},
                  {L"yactive: %d", dwYActive},   {L"zactive: %d", dwZActive},   {L"xlimited: %d", dwXLimited},
                  {L"ylimited: %d", dwYLimited}, {L"zlimited: %d", dwZLimited}, {L"xease: %d", dwXEase},
                  {L"yease: %d", dwYEase},       {L"zease: %d", dwZEase},       {L"limitexact: %d", dwLimitExact}};
    for (const auto& kLine : kLines)
        lpSaver->Write(0, kLine.lpFormat, static_cast<int>(kLine.dwValue));
    // The index 0 to 2 is part of the line, so the three entries can be told apart without relying
    // on their order.
    for (int i = 0; i < 3; ++i)
        lpSaver->Write(0, L"jointinfo: %d %f %f %f", i, vJointInfo[i].x, vJointInfo[i].y, vJointInfo[i].z);
    lpSaver->EndBlock();
    return Res_Ok;
}

Result Ase::CASEGeomObject::Save(CFile_Saver* lpSaver)
{
    if (lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    lpSaver->Write(0, L"name: %s", strName.Get());
    lpSaver->Write(0, L"parent: %s", strParent.Get());
    WriteChild(lpSaver, L"addnode:", Node);
    // Only the vertex list is tested: a mesh without vertices gets no block, even if one of its
    // other lists holds entries.
    if (Mesh.aVertices.GetNumItems())
        WriteChild(lpSaver, L"addmesh:", Mesh);
    if (HasKeys(Animation))
        WriteChild(lpSaver, L"addanimation:", Animation);
    WriteRGB(lpSaver, L"wireframecolor: %f %f %f", cWireframeColor);
    // Has no test in front, unlike the mesh and the animation, so the joint block appears whatever
    // its values are.
    WriteChild(lpSaver, L"addikjoint:", IKJoint);
    lpSaver->EndBlock();
    return Res_Ok;
}

// A light writes exactly one of these blocks, while a camera writes one settings block for each
// entry of its list.
Result Ase::CASELightSettings::Save(CFile_Saver* lpSaver)
{
    if (lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    lpSaver->Write(0, L"timevalue: %d", static_cast<int>(dwTimeValue));
    WriteRGB(lpSaver, L"lightcolor: %f %f %f", cColor);
    lpSaver->Write(0, L"intensity: %f", fIntensity);
    lpSaver->Write(0, L"aspect: %f", fAspect);
    lpSaver->Write(0, L"tdistance: %f", fTDist);
    lpSaver->Write(0, L"mapbias: %f", fMapBias);
    lpSaver->Write(0, L"maprange: %f", fMapRange);
    lpSaver->Write(0, L"mapsize: %f", fMapSize);
    lpSaver->Write(0, L"raybias: %f", fRayBias);
    lpSaver->EndBlock();
    return Res_Ok;
}

Result Ase::CASELight::Save(CFile_Saver* lpSaver)
{
    if (lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    lpSaver->Write(0, L"name: %s", strName.Get());
    // Type 0 is omni. Another value leaves the line out instead of writing a wrong word, and the
    // spot shape below is handled in the same way, with 0 as the circle.
    if (dwType == 0)
        lpSaver->Write(0, L"type: omni");
    WriteChild(lpSaver, L"addnode:", Node);
    lpSaver->Write(0, L"shadows: %d", bShadows);
    lpSaver->Write(0, L"uselight: %d", static_cast<int>(dwUseLight));
    if (dwSpotShape == 0)
        lpSaver->Write(0, L"spottype: circle");
    WriteChild(lpSaver, L"addlightsettings:", Settings);
    // Written without asking HasKeys, so a light without keys still gets an animation block with
    // the name line in it.
    WriteChild(lpSaver, L"addanimation:", Animation);
    lpSaver->EndBlock();
    return Res_Ok;
}

Result Ase::CASECameraSettings::Save(CFile_Saver* lpSaver)
{
    if (lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    lpSaver->Write(0, L"timevalue: %d", static_cast<int>(dwTimeValue));
    lpSaver->Write(0, L"near: %f", fNear);
    lpSaver->Write(0, L"far: %f", fFar);
    lpSaver->Write(0, L"fov: %f", fFOV);
    lpSaver->Write(0, L"targetdistance: %f", fTDist);
    lpSaver->EndBlock();
    return Res_Ok;
}

Result Ase::CASECamera::Save(CFile_Saver* lpSaver)
{
    if (lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    lpSaver->Write(0, L"name: %s", strName.Get());
    // Nodes, settings and animations are lists in a camera, so its block can hold several addnode
    // blocks, or none when the list is empty.
    for (unsigned long i = 0; i < apNodes.GetNumItems(); ++i)
        WriteChild(lpSaver, L"addnode:", *apNodes[i]);
    // The table holds whole lines, indexed by the type: 1 gives "cameratype: target". The 3 in the
    // test below is the length of this table and has to change with it.
    static const wchar_t* const lpTypeLines[] = {L"cameratype: unknown", L"cameratype: target", L"cameratype: free"};
    if (dwType < 3)
        lpSaver->Write(0, L"%s", lpTypeLines[dwType]);
    for (unsigned long i = 0; i < apSettings.GetNumItems(); ++i)
        WriteChild(lpSaver, L"addcamerasettings:", *apSettings[i]);
    for (unsigned long i = 0; i < apAnimations.GetNumItems(); ++i)
        WriteChild(lpSaver, L"addanimation:", *apAnimations[i]);
    lpSaver->EndBlock();
    return Res_Ok;
}

Result Ase::CASEHelper::Save(CFile_Saver* lpSaver)
{
    if (lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    lpSaver->Write(0, L"name: %s", strName.Get());
    lpSaver->Write(0, L"class: %s", strClass.Get());
    WriteChild(lpSaver, L"addnode:", Node);
    WriteVector(lpSaver, L"aabbmin: %f %f %f", vBoundingBoxMin);
    WriteVector(lpSaver, L"aabbmax: %f %f %f", vBoundingBoxMax);
    lpSaver->EndBlock();
    return Res_Ok;
}

Result Ase::CASEShapeLine::Save(CFile_Saver* lpSaver)
{
    if (lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    lpSaver->Write(0, L"type: %d", static_cast<int>(dwType));
    // Points use the same addvertex keyword as mesh vertices; the block around them keeps the two
    // apart.
    for (unsigned long i = 0; i < aVertices.GetNumItems(); ++i)
        WriteVector(lpSaver, L"addvertex: %f %f %f", *aVertices[i]);
    lpSaver->EndBlock();
    return Res_Ok;
}

Result Ase::CASEShapeObject::Save(CFile_Saver* lpSaver)
{
    if (lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    lpSaver->Write(0, L"name: %s", strName.Get());
    lpSaver->Write(0, L"parent: %s", strParent.Get());
    WriteChild(lpSaver, L"addnode:", Node);
    // Every line of the shape gets its own block, so the points of several lines do not run
    // together.
    for (unsigned long i = 0; i < aLines.GetNumItems(); ++i)
        WriteChild(lpSaver, L"addline:", *aLines[i]);
    if (HasKeys(Animation))
        WriteChild(lpSaver, L"addanimation:", Animation);
    lpSaver->EndBlock();
    return Res_Ok;
}

// The scene, then every list in document order, each element after its keyword.
Result CFileFormat_Ase::Save(CFile_Saver* lpSaver)
{
    // The null test comes first, so StartBlock is not called through a null pointer. The nested
    // Save methods have no such test, and whoever calls one directly must pass a valid saver.
    if (!lpSaver || lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    // The scene is a single member and is written without a test, whereas an empty list below
    // leaves no trace in the text.
    WriteChild(lpSaver, L"addscene:", Scene);
    for (unsigned long i = 0; i < aMaterials.GetNumItems(); ++i)
        WriteChild(lpSaver, L"addmaterial:", *aMaterials[i]);
    for (unsigned long i = 0; i < aGeomObjects.GetNumItems(); ++i)
        WriteChild(lpSaver, L"addgeometry:", *aGeomObjects[i]);
    for (unsigned long i = 0; i < aLights.GetNumItems(); ++i)
        WriteChild(lpSaver, L"addlight:", *aLights[i]);
    for (unsigned long i = 0; i < aHelpers.GetNumItems(); ++i)
        WriteChild(lpSaver, L"addhelper:", *aHelpers[i]);
    for (unsigned long i = 0; i < aCameras.GetNumItems(); ++i)
        WriteChild(lpSaver, L"addcamera:", *aCameras[i]);
    for (unsigned long i = 0; i < aShapeObjects.GetNumItems(); ++i)
        WriteChild(lpSaver, L"addshapeobject:", *aShapeObjects[i]);
    lpSaver->EndBlock();
    return Res_Ok;
}
// Materials (name, class), geometry objects, lights, helpers (name, class,
// node), cameras and shapes, each with its node and animation names.
Result CFileFormat_Ase::ParseNodeNames(PFN_NameCallback lpCallback, void* lpUser)
{
    if (!lpCallback)
        return Res_Error;
    // The string itself is handed over and not a copy made here, so a callback whose parameter
    // allows it can rename in place. The kind is 0 for names and parents and 0xFFFFFFFF for class
    // texts; the third argument is null and lpUser passes through unchanged.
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
        // Name, parent, node name and animation name are separate strings, so each gets its own
        // call. A callback that renames must turn equal texts into equal results, or a parent
        // entry no longer matches the object it names.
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
        // Settings are not visited. A camera with two nodes and one animation gives four calls,
        // its own name included.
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
