// Materials: a vertex and a pixel shader with their constant tables, the
// render states recorded into state blocks, the constant block, eight
// texture slots and ten animated parameters.
//
// A ".material" file has one of three forms: plain (HLSL in
// "addvertexshader:" / "addpixelshader:" blocks, states in "addstate:",
// textures in an "addtexturelist:" block as in the linked forms),
// fragment-linked (an "addfragmented:" graph linked from the fragment
// library), or fragment-linked with the compiled pixel shader in
// "addprecompiledshader_pixelshader_noshadows:" / "..._shadows:" blocks of
// "addcode:" hex lines, used when gbEditor is 0.
//
// Slots are 0 to 7; an empty slot is named "unknown". The common vertex
// shader of the graphics system and its table may be borrowed: they are
// then never released here. Materials are built on the main thread or on the
// streamer thread; state blocks are recorded under the device lock.
#pragma once

#include "core_animation_set.h"
#include "core_animation_system.h"
#include "core_api.h"
#include "core_graphics_materialconstants.h"
#include "core_graphics_materialstate.h"
#include "core_graphics_system_object.h"
#include "core_graphics_texture.h"
#include "core_math_color.h"
#include "core_math_vector.h"
#include "core_system_plugin.h"
#include "core_system_string.h"
#include "core_templates_graph.h"
#include "core_templates_resourcemanager.h"

#include <d3d9.h>
#include <d3dx9shader.h>

class CFile_Parser;
class CFile_Saver;
class CSys_Console;
#include "core_system_datanode.h"

typedef TGraph<CSys_DataNode> CGraphics_MaterialGraph;

// The last value written per pixel-shader register, so that unchanged
// constants cost no device call: 256 float4, 64 int and 64 bool registers.
struct SShader_3_0_CachedUsage
{
    CMath_Vector4 kFloat[256];
    int iInt[64];
    int iBool[64];
};
static_assert(sizeof(SShader_3_0_CachedUsage) == 4608, "register cache layout");

// What a link hands back to the material editor; null pointers are skipped.
struct CORE_API SGraphics_ShaderInformation
{
    SGraphics_ShaderInformation();

    unsigned long dwTextureInstructions;
    unsigned long dwArithmeticInstructions;
    // 1 "ps_1_1" .. 7 "ps_3_0", 8 "ps_4_0", 9 "vs_1_1" .. 13 "vs_4_0"; 0 none.
    unsigned long dwShaderModel;
    CSys_Console* lpConsole;
    CFile_Parser* lpVertexText;
    CFile_Parser* lpVertexDisassembly;
    CFile_Parser* lpPixelText;
    CFile_Parser* lpPixelDisassembly;
    CFile_Parser* lpVertexCode;
    CFile_Parser* lpPixelCode;
    CFile_Parser* lpVertexErrors;
    CFile_Parser* lpPixelErrors;
};

// The instruction counts and the profile of a disassembly.
CORE_API Result ParseShaderStatistics(const char* lpDisassembly, SGraphics_ShaderInformation* lpInfo);

class CORE_API CGraphics_Material : public CGraphics_System_Object, public CSys_Resource, public CEngine_AnimationObject
{
public:
    enum { NumSlots = 8, NumParams = 10, VertexTable = 0, PixelTable = 1 };

    struct CORE_API STextureSlot
    {
        STextureSlot();
        TResourceManager<CGraphics_Texture>::THandleR kTexture;
        CSys_String kName;
        int iSamplerIndex;
    };

    CGraphics_Material();
    ~CGraphics_Material() override;
    CGraphics_Material(const CGraphics_Material&) = delete;
    CGraphics_Material& operator=(const CGraphics_Material&) = delete;

    // Destroys, resets the states and builds from the file named by the
    // resource name; 0 (with a log line) when it cannot be read.
    Result Create(unsigned long dwFlags) override;
    // Builds from a parsed file in any of the three forms; 1.
    Result CreateFromParser(CFile_Parser* lpParser, unsigned long dwFlags);
    // Plain-form reader: "addstate:", "addvertexshader:", "addpixelshader:".
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback);
    // "{", "addstate:" and the state block, "}"; no shaders.
    Result Save(CFile_Saver* lpSaver);
    // One "{" shader block (braces counted); always 1.
    Result Load_VS(CFile_Parser* lpParser);
    Result Load_PS(CFile_Parser* lpParser);
    // Compile the parser's 8-bit HLSL ("main") with the system's profile.
    Result CreateVS(CFile_Parser* lpText);
    Result CreatePS(CFile_Parser* lpText);
    Result _CreatePreCompiledShaders(CFile_Parser* lpParser, CGraphics_MaterialGraph* lpGraph);

    // Both shaders linked from the graph; the vertex base's own block when
    // the graph has no vertex root. 1.
    Result CreateFromMemory(CGraphics_MaterialGraph* lpGraph, SGraphics_ShaderInformation* lpInfo);
    Result CreateFromMemory_VS(CGraphics_MaterialGraph* lpGraph, SGraphics_ShaderInformation* lpInfo);
    Result CreateFromMemory_PS(CGraphics_MaterialGraph* lpGraph, SGraphics_ShaderInformation* lpInfo);
    Result _AddMaterialFlags(CFile_Parser* lpText);

    // 1 after applying the first state block; 0 while a shader or the block
    // is missing.
    Result Begin();
    Result End() { return Res_Ok; }
    Result Destroy() override;
    Result Invalidate() override;
    Result Restore() override;

    IDirect3DVertexShader9* GetVS() const { return lpVS; }
    IDirect3DPixelShader9* GetPS() const { return lpPS; }
    ID3DXConstantTable* GetVSTable() const { return lpConstTable[VertexTable]; }
    ID3DXConstantTable* GetPSTable() const { return lpConstTable[PixelTable]; }
    IDirect3DStateBlock9* GetStateBlock(int i) const { return i == 0 || i == 1 ? lpState[i] : nullptr; }
    CGraphics_MaterialState* GetMaterialState() { return &kState; }
    CGraphics_MaterialConstantBlock* GetMaterialConstantBlock() { return &kConstants; }

    D3DXHANDLE GetVSConstantByName(const char* lpName);
    D3DXHANDLE GetVSConstantByName(D3DXHANDLE hParent, const char* lpName);
    D3DXHANDLE GetPSConstantByName(const char* lpName);
    D3DXHANDLE GetPSConstantByName(D3DXHANDLE hParent, const char* lpName);

    // Through the tables on the device; the table's HRESULT (E_FAIL without
    // table or device).
    HRESULT SetVSFloat(D3DXHANDLE h, float f);
    HRESULT SetVSFloatArray(D3DXHANDLE h, const float* lpValues, UINT dwCount);
    HRESULT SetVSVector(D3DXHANDLE h, const CMath_Vector4& v);
    HRESULT SetVSVectorArray(D3DXHANDLE h, const CMath_Vector4* lpValues, UINT dwCount);
    HRESULT SetVSMatrix(D3DXHANDLE h, const D3DXMATRIX& m);
    HRESULT SetVSMatrixArray(D3DXHANDLE h, const D3DXMATRIX* lpValues, UINT dwCount);
    HRESULT SetPSFloat(D3DXHANDLE h, float f);
    HRESULT SetPSFloatArray(D3DXHANDLE h, const float* lpValues, UINT dwCount);
    HRESULT SetPSVectorArray(D3DXHANDLE h, const CMath_Vector4* lpValues, UINT dwCount);
    HRESULT SetPSMatrix(D3DXHANDLE h, const D3DXMATRIX& m);
    HRESULT SetPSMatrixArray(D3DXHANDLE h, const D3DXMATRIX* lpValues, UINT dwCount);
    // Cached: 0 without a device call when the cache holds the value
    // (SetPSVector3 compares x, y and z); SetPSInt and SetPSBool give 1 then.
    HRESULT SetPSVector4(D3DXHANDLE h, const CMath_Vector4& v, SShader_3_0_CachedUsage* lpCache);
    HRESULT SetPSVector4(D3DXHANDLE h, const CMath_Color& c, SShader_3_0_CachedUsage* lpCache);
    HRESULT SetPSVector3(D3DXHANDLE h, const CMath_Vector3& v, SShader_3_0_CachedUsage* lpCache);
    HRESULT SetPSInt(D3DXHANDLE h, int i, SShader_3_0_CachedUsage* lpCache);
    HRESULT SetPSBool(D3DXHANDLE h, int b, SShader_3_0_CachedUsage* lpCache);

    int GetSamplerIndex(unsigned long dwSlot) const;
    CGraphics_Texture* GetTexture(unsigned long dwSlot) const;
    const wchar_t* GetTextureName(unsigned long dwSlot) const;
    // The slot's texture reference (an empty one past slot 7).
    TResourceManager<CGraphics_Texture>::THandleR GetTextureReference(unsigned long dwSlot) const;
    Result SetTexture(unsigned long dwSlot, const wchar_t* lpName);
    Result RemoveTexture(unsigned long dwSlot);
    Result RefreshTexture(unsigned long dwSlot);
    // "addtexture: slot name" lines; flag 0x80 stores the names only.
    Result LoadTextureList(CFile_Parser* lpParser, unsigned long dwFlags);
    Result SaveTextureList(CFile_Saver* lpSaver);
    Result DestroyTextureList();
    Result WriteInfo(const wchar_t* lpTitle, CFile_Saver* lpSaver, int bTable);

    Result LinkAnimations() override;
    Result UpdateAnimations(float fTime) override;
    CEngine_AnimationSetRef& GetAnimationSet() { return kAnimationSet; }
    float GetParameter(unsigned long i) const { return i < NumParams ? fParams[i] : 0.0f; }
    Result SetParameter(unsigned long i, float f)
    {
        if (i >= NumParams)
            return Res_Error;
        fParams[i] = f;
        return Res_Ok;
    }

    // The compile flags of gathered fragments; the plain path compiles with 0.
    static unsigned long dwShaderCompileFlags;

private:
    Result ReadShaderBlock(CFile_Parser* lpParser, CFile_Parser& kText);
    Result RecordStateBlocks(int bLocked);
    void ReleaseShaders();
    // The vertex shader and its table: released, or forgotten when borrowed.
    void ReleaseVS();
    void ResolveSamplerIndexes();
    Result CreateFragmentedFromParser(CFile_Parser* lpParser);
    Result LinkShader(CGraphics_MaterialGraph* lpGraph, SGraphics_ShaderInformation* lpInfo, int bPixel);
    Result LinkText(CFile_Parser& kText, TPArray<CSys_String>& kNames, SGraphics_ShaderInformation* lpInfo, int bPixel);
    Result CreateLinkedShader(ID3DXBuffer* lpCode, SGraphics_ShaderInformation* lpInfo, int bPixel);
    Result CompileVertexBase();
    IDirect3DDevice9* Device() const;

    CGraphics_MaterialState kState;
    IDirect3DPixelShader9* lpPS;
    IDirect3DVertexShader9* lpVS;
    ID3DXConstantTable* lpConstTable[2];
    CGraphics_MaterialConstantBlock kConstants;
    IDirect3DStateBlock9* lpState[2];
    STextureSlot kSlots[NumSlots];
    CEngine_AnimationSetRef kAnimationSet;
    CEngine_AnimationSet::CAnimation_Handle kParamHandles[NumParams];
    float fParams[NumParams];
    // Set when the vertex shader and its table are the system's common ones.
    int bBorrowedVS;
    // Blocks that a loader thread could not record (the device lock was
    // busy); recorded at the first Begin on the device's thread.
    int bPendingStateBlocks;
};

