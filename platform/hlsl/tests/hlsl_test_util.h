// Helpers of the shader compiler tests: compiling, disassembling, and a small
// Direct3D 9 device that draws one full-screen quad and reads it back.
#pragma once

#include <windows.h>

#include "hlsl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Compile fills this through a reference, and the destructor releases table unless a caller has
// taken it and set it to null. hr starts as E_FAIL, so an object that was never compiled reads as
// a failure.
struct CompileResult
{
    HRESULT hr = E_FAIL;
    std::vector<DWORD> code;
    std::string errors;
    ID3DXConstantTable* table = nullptr;
    ~CompileResult()
    {
        if (table)
            table->Release();
    }
};

inline std::string BufferText(ID3DXBuffer* b)
{
    if (!b)
        return std::string();
    std::string s(static_cast<const char*>(b->GetBufferPointer()), b->GetBufferSize());
    // The buffer size can include the terminating zero, which would otherwise become part of the
    // string and upset comparisons.
    while (!s.empty() && s.back() == 0)
        s.pop_back();
    return s;
}

// Copies both output buffers into r and releases them, leaving table as the one COM reference r
// holds. Pass a fresh r, since a table already in it is not released first.
inline void Compile(CompileResult& r, const std::string& src, const char* profile, const char* entry = "main",
                    const D3DXMACRO* defines = nullptr, ID3DXInclude* include = nullptr)
{
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    r.hr = HlslCompileShader(src.c_str(), static_cast<UINT>(src.size()), defines, include, entry, profile, 0, &code,
                             &errors, &r.table);
    if (code)
    {
        r.code.assign(static_cast<const DWORD*>(code->GetBufferPointer()),
                      static_cast<const DWORD*>(code->GetBufferPointer()) + code->GetBufferSize() / 4);
        code->Release();
    }
    r.errors = BufferText(errors);
    if (errors)
        errors->Release();
}

inline std::string Disassemble(const std::vector<DWORD>& code)
{
    ID3DXBuffer* text = nullptr;
    if (code.empty() || FAILED(D3DXDisassembleShader(code.data(), FALSE, nullptr, &text)))
        return std::string();
    std::string s = BufferText(text);
    text->Release();
    return s;
}

// Instructions in the stream (not counting declarations, defs and comments).
inline int CountInstructions(const std::vector<DWORD>& code)
{
    int n = 0;
    // Word 0 is the version token, so the walk starts at 1.
    for (size_t i = 1; i < code.size();)
    {
        DWORD op = code[i] & 0xFFFF;
        if (op == 0xFFFF)
            break;
        if (op == 0xFFFE)
        {
            // A comment token carries its length in DWORDs in the upper half: 0x0003FFFE skips 1 +
            // 3 words.
            i += 1 + (code[i] >> 16);
            continue;
        }
        // Opcode 31 is dcl and 81 is def.
        if (op != 31 && op != 81)
            ++n;
        // Bits 24 to 27 hold the number of parameter tokens, as shader model 2 and later encode
        // it: 0x02000001, a mov, advances by 3.
        i += 1 + ((code[i] >> 24) & 0xF);
    }
    return n;
}

class ShaderDevice : public ::testing::Test
{
  public:
    static const int kSize = 16;

  protected:
    void SetUp() override;
    void TearDown() override;

    // Draws the quad (positions -1..1, TEXCOORD0 0..1, COLOR0 white) with the
    // two shaders and reads back kSize x kSize pixels as 0xAARRGGBB.
    bool Draw(IDirect3DVertexShader9* vs, IDirect3DPixelShader9* ps, std::vector<DWORD>& pixels, bool clear = true);

    IDirect3DVertexShader9* MakeVS(const std::string& src, const char* profile = "vs_2_0",
                                   ID3DXConstantTable** table = nullptr);
    IDirect3DPixelShader9* MakePS(const std::string& src, const char* profile = "ps_2_0",
                                  ID3DXConstantTable** table = nullptr);

    HWND m_hWnd = nullptr;
    IDirect3D9* m_d3d = nullptr;
    IDirect3DDevice9* m_device = nullptr;
    IDirect3DSurface9* m_target = nullptr;
    IDirect3DSurface9* m_copy = nullptr;
    IDirect3DVertexDeclaration9* m_decl = nullptr;
};

// Shift 24 selects alpha, 16 red, 8 green and 0 blue: 0x10102030 with shift 8 gives 0x20.
inline int Channel(DWORD c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }
