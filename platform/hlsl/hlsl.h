// HLSL compiler for Direct3D 9 shader models 2 and 3, and the fragment linker.
// The calls mirror the D3DX shader calls so that call sites read alike:
// results are HRESULTs, code and error text come back in ID3DXBuffer objects
// and the constant table is a real ID3DXConstantTable read from the code.
#pragma once

#include <d3d9.h>
#include <d3dx9shader.h>

// Compiles one entry point of an HLSL text for "vs_2_0", "ps_2_0", "vs_3_0" or
// "ps_3_0". On success *ppShader holds the token stream (with a "CTAB"
// comment) and D3D_OK is returned; on failure *ppShader stays null,
// *ppErrorMsgs (when asked for) holds "file(line,column): error ..." text and
// an error HRESULT is returned. ppConstantTable may be null.
HRESULT HlslCompileShader(const char* pSrcData, UINT dwSrcDataLen, const D3DXMACRO* pDefines,
                          ID3DXInclude* pInclude, const char* pFunctionName, const char* pProfile, DWORD dwFlags,
                          ID3DXBuffer** ppShader, ID3DXBuffer** ppErrorMsgs, ID3DXConstantTable** ppConstantTable);

// Checks a fragment text ("vertexfragment"/"pixelfragment" declarations with
// "compile_fragment") and packs its fragments into *ppShader for a linker.
HRESULT HlslGatherFragments(const char* pSrcData, UINT dwSrcDataLen, const D3DXMACRO* pDefines,
                            ID3DXInclude* pInclude, DWORD dwFlags, ID3DXBuffer** ppShader, ID3DXBuffer** ppErrorMsgs);

// Best profile names for a device ("vs_3_0"/"vs_2_0", "ps_3_0"/"ps_2_0"), or
// null when the device has no shader model 2.
const char* HlslGetVertexShaderProfile(IDirect3DDevice9* pDevice);
const char* HlslGetPixelShaderProfile(IDirect3DDevice9* pDevice);

typedef const char* HLSLFRAGMENTHANDLE;

// Links gathered fragments into one shader. Reference counted like a COM
// object; created with HlslCreateFragmentLinker.
class CHlsl_FragmentLinker
{
  public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual IDirect3DDevice9* GetDevice() = 0;
    virtual UINT GetNumberOfFragments() = 0;
    // Adds the fragments of a gathered buffer; fragments of the same name
    // replace the older ones.
    virtual HRESULT AddFragments(const DWORD* pFragments) = 0;
    virtual HLSLFRAGMENTHANDLE GetFragmentHandleByIndex(UINT dwIndex) = 0;
    virtual HLSLFRAGMENTHANDLE GetFragmentHandleByName(const char* pName) = 0;
    // Links the fragments in the given order: out parameters feed the in
    // parameters of later fragments with the same semantic; the others are
    // the shader's inputs and outputs.
    virtual HRESULT LinkShader(const char* pProfile, DWORD dwFlags, const HLSLFRAGMENTHANDLE* pFragmentHandles,
                               UINT dwFragments, ID3DXBuffer** ppBuffer, ID3DXBuffer** ppErrorMsgs) = 0;
    virtual HRESULT LinkVertexShader(const char* pProfile, DWORD dwFlags, const HLSLFRAGMENTHANDLE* pFragmentHandles,
                                     UINT dwFragments, IDirect3DVertexShader9** ppVShader,
                                     ID3DXBuffer** ppErrorMsgs) = 0;
    virtual HRESULT LinkPixelShader(const char* pProfile, DWORD dwFlags, const HLSLFRAGMENTHANDLE* pFragmentHandles,
                                    UINT dwFragments, IDirect3DPixelShader9** ppPShader,
                                    ID3DXBuffer** ppErrorMsgs) = 0;
    virtual HRESULT ClearCache() = 0;

  protected:
    virtual ~CHlsl_FragmentLinker() = default;
};

HRESULT HlslCreateFragmentLinker(IDirect3DDevice9* pDevice, UINT dwShaderCacheSize, CHlsl_FragmentLinker** ppLinker);
