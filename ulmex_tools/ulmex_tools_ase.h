// The ASCII scene export (ASE) in memory: a document of scene values,
// materials and scene objects, filled by its reader.
//
// Conventions of every class below:
// - Each is nested in CFileFormat_Ase and stores itself as a CFile_IOObject;
//   Load reads the body of the object's block up to its closing "}" and
//   always gives Res_Ok.
// - Integer members ("dw") are 32 bits and hold what the file's text gives,
//   read as signed decimals; indices from the file (face corners, material
//   ids, counts) are stored unchecked, so consumers check them before use.
// - Text members keep the whole text that followed the keyword, literally,
//   with the quotes the exporter wrote around names.
// - Enumerated members hold the index of a recognised word in the class's
//   word table; a word outside the table leaves the member unchanged.
// - Members the file never sets start at zero (enumerations at index 0);
//   matrices start as the identity.
// - Every class copies deeply (a copy owns copies of all lists and
//   sub-objects) and moves cheaply (a growing list moves its elements);
//   destroying an object destroys all it owns.
#pragma once

#include "ulmex_tools_api.h"

#include "core_file_ioobject.h"
#include "core_math_color.h"
#include "core_math_vector.h"
#include "core_system_string.h"
#include "core_templates.h"

class CFile_Parser;
class CFile_Saver;

class ULMEX_TOOLS_API CFileFormat_Ase : public CFile_IOObject
{
public:
    class CASEMaterial;

    // One texture map slot of a material, also the scene's environment map.
    // The other lines of a map block (the bitmap path among them) are not kept.
    class ULMEX_TOOLS_API CASEMaterialMap : public CFile_IOObject
    {
    public:
        CASEMaterialMap();
        CASEMaterialMap(const CASEMaterialMap& kOther);
        CASEMaterialMap(CASEMaterialMap&& kOther) = default;
        CASEMaterialMap& operator=(const CASEMaterialMap& kOther);
        CASEMaterialMap& operator=(CASEMaterialMap&& kOther) = default;
        Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
        Result Save(CFile_Saver* lpSaver) override;

        CSys_String strName;
        CSys_String strClass;
        unsigned long dwSubNo;
        float fAmount;
        TPArray<CASEMaterialMap, 128> apGenericMaps; // nested "*MAP_GENERIC" blocks

    private:
        friend class CASEMaterial;
        Result LoadNested(CFile_Parser* lpParser, unsigned long dwDepth);
    };

    class ULMEX_TOOLS_API CASEScene : public CFile_IOObject
    {
    public:
        CASEScene();
        Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
        Result Save(CFile_Saver* lpSaver) override;

        unsigned long dwFirstFrame;
        unsigned long dwLastFrame;
        unsigned long dwFrameSpeed;
        unsigned long dwTicksPerFrame;
        CMath_Vector3 vBackgroundStatic; // colour r, g, b in x, y, z
        CMath_Vector3 vAmbientStatic;
        CASEMaterialMap EnvMap;
    };

    // One material or sub-material.
    class ULMEX_TOOLS_API CASEMaterial : public CFile_IOObject
    {
    public:
        // Word tables of dwShading, dwFalloff and dwXPType.
        static const wchar_t* const lpShadingNames[1];
        static const wchar_t* const lpFalloffNames[1];
        static const wchar_t* const lpXPTypeNames[2];

        CASEMaterial();
        CASEMaterial(const CASEMaterial& kOther);
        CASEMaterial(CASEMaterial&& kOther) = default;
        CASEMaterial& operator=(const CASEMaterial& kOther);
        CASEMaterial& operator=(CASEMaterial&& kOther) = default;
        Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
        Result Save(CFile_Saver* lpSaver) override;

        CSys_String strName;
        CSys_String strClass;
        CMath_Color cAmbient; // r, g, b from the file; a stays as constructed
        CMath_Color cDiffuse;
        CMath_Color cSpecular;
        float fShine;
        float fShineStrength;
        float fTransparency;
        float fWireSize;
        unsigned long dwShading; // {"Blinn"}
        float fXPFalloff;
        float fSelfIllum;
        unsigned long dwFalloff; // {"In"}
        unsigned long dwXPType;  // {"Filter", "Subtractive"}
        CASEMaterialMap MapDiffuse;
        CASEMaterialMap MapSpecular;
        CASEMaterialMap MapShine;
        CASEMaterialMap MapShineStrength;
        CASEMaterialMap MapSelfIllum;
        CASEMaterialMap MapOpacity;
        CASEMaterialMap MapFilterColor;
        CASEMaterialMap MapBump;
        CASEMaterialMap MapReflect;
        CASEMaterialMap MapRefract;
        CASEMaterialMap MapDisplacement;
        TPArray<CASEMaterial, 128> apSubMaterials; // nested "*SUBMATERIAL" blocks, in file order

    private:
        Result LoadNested(CFile_Parser* lpParser, unsigned long dwDepth);
        Result ReadMaps(wchar_t* lpLine, CFile_Parser* lpParser, unsigned long dwDepth);
    };

    // A node transform.
    class ULMEX_TOOLS_API CASENode : public CFile_IOObject
    {
    public:
        CASENode();
        // Restarts the matrix from the identity; other members keep their
        // values unless the block names them.
        Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
        Result Save(CFile_Saver* lpSaver) override;

        CSys_String strName;
        CMath_Vector3 vInheritPos;
        CMath_Vector3 vInheritRot;
        CMath_Vector3 vInheritScl;
        CMath_Matrix4x4 mTransform; // rows 0..3, columns 0..2 from the file; column 3 is 0, 0, 0, 1
        CMath_Vector3 vPos;
        CMath_Vector3 vRotAxis;
        float fRotAngle;
        CMath_Vector3 vScale;
        CMath_Vector3 vScaleAxis;
        float fScaleAxisAngle;
    };

    // A face: vertex indices of the corners and the material id.
    class ULMEX_TOOLS_API CASEFace : public CFile_IOObject
    {
    public:
        CASEFace();
        // Reads nothing: the mesh reader fills faces from their lines.
        Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
        Result Save(CFile_Saver* lpSaver) override;

        unsigned long dwA;
        unsigned long dwB;
        unsigned long dwC;
        unsigned long dwMaterialId;
    };

    // A texture face: texture-vertex indices of the corners.
    class ULMEX_TOOLS_API CASETFace : public CFile_IOObject
    {
    public:
        CASETFace();
        Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
        Result Save(CFile_Saver* lpSaver) override;

        unsigned long dwA;
        unsigned long dwB;
        unsigned long dwC;
    };

    // One extra UV set of a mesh.
    class ULMEX_TOOLS_API CASEMappingChannel : public CFile_IOObject
    {
    public:
        struct SFace
        {
            unsigned long dwA, dwB, dwC;
        };

        CASEMappingChannel();
        // Empties both lists first.
        Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
        Result Save(CFile_Saver* lpSaver) override;

        TArray<CMath_Vector3> aTVertices;
        TArray<SFace> aTFaces;
    };

    class ULMEX_TOOLS_API CASEMesh : public CFile_IOObject
    {
    public:
        struct SFaceNormals
        {
            CMath_Vector3 vNormal;
            CMath_Vector3 vVertexNormals[3]; // corners A, B, C
        };

        CASEMesh();
        CASEMesh(const CASEMesh& kOther);
        CASEMesh(CASEMesh&& kOther) = default;
        CASEMesh& operator=(const CASEMesh& kOther);
        CASEMesh& operator=(CASEMesh&& kOther) = default;
        // Empties every list but the colour vertices and colour faces, which
        // a second mesh block appends to. Elements are appended in file
        // order whatever number the file gave them.
        Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
        Result Save(CFile_Saver* lpSaver) override;

        unsigned long dwTimeValue;
        TArray<CMath_Vector3> aVertices;
        TArray<CASEFace> aFaces;
        TArray<CMath_Vector3> aTVertices;
        TArray<CASETFace> aTFaces;
        TArray<SFaceNormals> aFaceNormals;
        TPArray<CASEMappingChannel, 128> apMappingChannels;
        TArray<CMath_Vector3> aCVertices; // r, g, b in x, y, z
        TArray<CASEFace> aCFaces;         // colour-vertex indices; no material id

    private:
        void ReadFaceList(CFile_Parser* lpParser);
        void ReadNormals(CFile_Parser* lpParser, unsigned long& dwSlot);
        void ReadColourFaces(CFile_Parser* lpParser);
        void ReadTextureFaces(CFile_Parser* lpParser);
    };

    // The meshes of a "*MESH_ANIMATION" block, one per frame.
    class ULMEX_TOOLS_API CASEMeshAnimation : public CFile_IOObject
    {
    public:
        CASEMeshAnimation();
        CASEMeshAnimation(const CASEMeshAnimation& kOther);
        CASEMeshAnimation(CASEMeshAnimation&& kOther) = default;
        CASEMeshAnimation& operator=(const CASEMeshAnimation& kOther);
        CASEMeshAnimation& operator=(CASEMeshAnimation&& kOther) = default;
        // Empties the list first.
        Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
        Result Save(CFile_Saver* lpSaver) override;

        TPArray<CASEMesh, 128> apMeshes;
    };

    // A position (or scale) key.
    class ULMEX_TOOLS_API CASEAnimationNode : public CFile_IOObject
    {
    public:
        CASEAnimationNode();
        // Skips a block up to its closing brace and stores nothing.
        Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
        Result Save(CFile_Saver* lpSaver) override;

        unsigned long dwTime;
        CMath_Vector3 vValue;
    };

    // A rotation key.
    class ULMEX_TOOLS_API CASEAnimationNodeRot : public CFile_IOObject
    {
    public:
        CASEAnimationNodeRot();
        // Skips a block up to its closing brace and stores nothing.
        Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
        Result Save(CFile_Saver* lpSaver) override;

        unsigned long dwTime;
        CMath_Vector3 vAxis;
        float fAngle;
    };

    // A node's key tracks. Samples and TCB keys of one kind share a list, in
    // file order; a second block appends. The scale track is recognised but
    // not stored, so aScales stays empty.
    class ULMEX_TOOLS_API CASEAnimation : public CFile_IOObject
    {
    public:
        CASEAnimation();
        Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
        Result Save(CFile_Saver* lpSaver) override;

        CSys_String strName;
        TArray<CASEAnimationNode> aPositions;
        TArray<CASEAnimationNodeRot> aRotations;
        TArray<CASEAnimationNode> aScales;
    };

    class ULMEX_TOOLS_API CASEIKJoint : public CFile_IOObject
    {
    public:
        static const wchar_t* const lpTypeNames[1]; // {"Rotation"}

        CASEIKJoint();
        // "*IK_JOINTINFO" fills vJointInfo[n] only for an index n below 3.
        Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
        Result Save(CFile_Saver* lpSaver) override;

        unsigned long dwType;
        unsigned long dwDOF;
        unsigned long dwXActive, dwYActive, dwZActive;
        unsigned long dwXLimited, dwYLimited, dwZLimited;
        unsigned long dwXEase, dwYEase, dwZEase;
        unsigned long dwLimitExact;
        CMath_Vector3 vJointInfo[3];
    };

    // One "*GEOMOBJECT".
    class ULMEX_TOOLS_API CASEGeomObject : public CFile_IOObject
    {
    public:
        CASEGeomObject();
        Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
        Result Save(CFile_Saver* lpSaver) override;

        CSys_String strName;
        CSys_String strParent; // empty for a root
        CASENode Node;
        CASEMesh Mesh;
        CASEAnimation Animation;
        CMath_Color cWireframeColor; // a becomes 1 when the file gives the colour
        CASEIKJoint IKJoint;
        CASEMeshAnimation MeshAnimation;
    };

    class ULMEX_TOOLS_API CASELightSettings : public CFile_IOObject
    {
    public:
        CASELightSettings();
        Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
        Result Save(CFile_Saver* lpSaver) override;

        unsigned long dwTimeValue;
        CMath_Color cColor;
        float fIntensity;
        float fAspect;
        float fTDist;
        float fMapBias;
        float fMapRange;
        float fMapSize;
        float fRayBias;
    };

    // One "*LIGHTOBJECT"; every node block of the light is read into Node.
    class ULMEX_TOOLS_API CASELight : public CFile_IOObject
    {
    public:
        static const wchar_t* const lpTypeNames[1];      // {"Omni"}
        static const wchar_t* const lpSpotShapeNames[1]; // {"Circle"}

        CASELight();
        Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
        Result Save(CFile_Saver* lpSaver) override;

        CSys_String strName;
        unsigned long dwType;
        CASENode Node;
        int bShadows; // 0 for "Off", 1 for any other word
        unsigned long dwUseLight;
        unsigned long dwSpotShape;
        CASELightSettings Settings;
        CASEAnimation Animation;
    };

    class ULMEX_TOOLS_API CASECameraSettings : public CFile_IOObject
    {
    public:
        CASECameraSettings();
        Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
        Result Save(CFile_Saver* lpSaver) override;

        unsigned long dwTimeValue;
        float fNear;
        float fFar;
        float fFOV;
        float fTDist;
    };

    // One "*CAMERAOBJECT": every node, settings and key-track block of the
    // camera becomes an element of its list.
    class ULMEX_TOOLS_API CASECamera : public CFile_IOObject
    {
    public:
        enum
        {
            Type_Unknown = 0,
            Type_Target = 1,
            Type_Free = 2
        };

        CASECamera();
        CASECamera(const CASECamera& kOther);
        CASECamera(CASECamera&& kOther) = default;
        CASECamera& operator=(const CASECamera& kOther);
        CASECamera& operator=(CASECamera&& kOther) = default;
        // Sets dwType to 0 first; the type is the whole argument text
        // ("Target" or "Free"), so a trailing blank keeps 0.
        Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
        Result Save(CFile_Saver* lpSaver) override;

        CSys_String strName;
        unsigned long dwType;
        TPArray<CASENode, 128> apNodes;
        TPArray<CASECameraSettings, 128> apSettings;
        TPArray<CASEAnimation, 128> apAnimations;
    };

    // One "*HELPEROBJECT": no parent name and no key tracks are kept.
    class ULMEX_TOOLS_API CASEHelper : public CFile_IOObject
    {
    public:
        CASEHelper();
        Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
        Result Save(CFile_Saver* lpSaver) override;

        CSys_String strName;
        CSys_String strClass;
        CASENode Node;
        CMath_Vector3 vBoundingBoxMin;
        CMath_Vector3 vBoundingBoxMax;
    };

    // One line of a shape: only its "*SHAPE_VERTEX_KNOT" points are kept.
    class ULMEX_TOOLS_API CASEShapeLine : public CFile_IOObject
    {
    public:
        CASEShapeLine();
        Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
        Result Save(CFile_Saver* lpSaver) override;

        unsigned long dwType; // 0 = closed
        TArray<CMath_Vector3> aVertices;
    };

    // One "*SHAPEOBJECT".
    class ULMEX_TOOLS_API CASEShapeObject : public CFile_IOObject
    {
    public:
        CASEShapeObject();
        Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
        Result Save(CFile_Saver* lpSaver) override;

        CSys_String strName;
        CSys_String strParent;
        CASENode Node;
        CASEAnimation Animation;
        TArray<CASEShapeLine> aLines;
    };

    // Handed every name of the document by ParseNodeNames: kind 0 for node
    // and object names, 0xFFFFFFFF for class names; reserved is null.
    typedef Result (*PFN_NameCallback)(CSys_String& kName, unsigned long dwKind, void* lpReserved, void* lpUser);

    // An empty document: empty lists, scene values zero.
    CFileFormat_Ase();

    // Reads a whole file from the parser's position; top-level keywords
    // count only at the very start of a line. Objects are appended to what
    // the document holds; a non-zero "*MATERIAL_COUNT" replaces the
    // materials, unless the rest of the file has fewer lines than the count
    // (then the count is refused with a log line). Always Res_Ok.
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    Result Save(CFile_Saver* lpSaver) override;
    // Empties the six lists; the scene values stay. Res_Ok.
    virtual Result Destroy();
    // Reads the body of a "*MATERIAL_LIST" block. Res_Ok.
    virtual Result Load_MaterialList(CFile_Parser* lpParser);
    // Res_Error for a null callback, else Res_Ok after every name was handed over.
    virtual Result ParseNodeNames(PFN_NameCallback lpCallback, void* lpUser);
    // The first geometry object whose name equals the text (quotes included), or null.
    virtual CASEGeomObject* GetNamedGeomObject(const wchar_t* lpName);
    // Its index, or 0xFFFFFFFF.
    virtual unsigned long GetNamedGeomObjectIndex(const wchar_t* lpName);

    CASEScene Scene;
    TArray<CASEMaterial> aMaterials; // index = material number in the file
    TArray<CASEGeomObject> aGeomObjects;
    TArray<CASELight> aLights;
    TArray<CASEHelper> aHelpers;
    TArray<CASECamera> aCameras;
    TArray<CASEShapeObject> aShapeObjects;
};
