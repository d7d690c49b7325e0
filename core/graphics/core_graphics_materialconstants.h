// The constant block of a material: 112 constant handles resolved once when
// its shaders are made, so renderers set the standard constants by index.
// Entries 0 to 61 come from the name table below (each name looked up in the
// vertex or the pixel table); 62 to 111 belong to an optional resolver
// installed with SetInitializationCallback, and stay null without one.
#pragma once

#include "core_api.h"

#include <d3dx9shader.h>

class CFile_Saver;
class CGraphics_MaterialConstantBlock;

typedef Result (*PFN_MaterialConstantInit)(CGraphics_MaterialConstantBlock* lpBlock, unsigned long dwIndex,
                                           ID3DXConstantTable* lpVSTable, ID3DXConstantTable* lpPSTable,
                                           void* lpContext);

enum
{
    MCB_NumHandles = 112,
    MCB_NumNamed = 62,
    MCB_Shader_Vertex = 0,
    MCB_Shader_Pixel = 1,
    // Entries by index of the name table.
    MCB_Param0 = 24,
    MCB_Texture0 = 34,
};

struct SShaderConstantName
{
    char szName[2048];
    unsigned long dwShader;
};

// The name table, entry index = block index.
CORE_API const SShaderConstantName* GetShaderConstantNames();

class CORE_API CGraphics_MaterialConstantBlock
{
public:
    CGraphics_MaterialConstantBlock() { Destroy(); }
    ~CGraphics_MaterialConstantBlock() { Destroy(); }

    Result Destroy();
    // Entries whose table is null keep their value. Then the callback, when
    // installed, for 62 to 111.
    Result InitializeConstants(ID3DXConstantTable* lpVSTable, ID3DXConstantTable* lpPSTable);
    Result WriteInfo(const wchar_t* lpTitle, CFile_Saver* lpSaver, int bTable);
    static Result SetInitializationCallback(PFN_MaterialConstantInit lpCallback, void* lpUserContext);

    D3DXHANDLE Get(unsigned long dwIndex) const { return dwIndex < MCB_NumHandles ? lpHandles[dwIndex] : nullptr; }
    Result Set(unsigned long dwIndex, D3DXHANDLE h)
    {
        if (dwIndex >= MCB_NumHandles)
            return Res_Error;
        lpHandles[dwIndex] = h;
        return Res_Ok;
    }

    D3DXHANDLE lpHandles[MCB_NumHandles];
    static PFN_MaterialConstantInit lpInitializationCallback;
    static void* lpContext;
};
