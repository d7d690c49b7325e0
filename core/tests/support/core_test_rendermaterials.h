// Plain materials for the renderer tests: a vertex shader that places
// model vertices by "model_matrix" and "camera_matrix" and passes the normal
// (TEXCOORD1) and the UV (TEXCOORD0), with a pixel shader of the test's own,
// loaded through the material manager from a temporary file.
#pragma once

#include "core_test_files.h"

#include "core_graphics_material.h"
#include "core_graphics_system.h"
#include "core_templates_resourcekinds.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace rendermaterials
{
typedef TResourceManager<CGraphics_Material>::THandleR MaterialRef;

inline std::string MaterialText(const std::string& kDeclarations, const std::string& kBody)
{
    return "{\r\n\taddstate:\r\n\t{\r\n\t\talphatest: 0\r\n\t\talphablend: 0\r\n\t\talpharef: 0\r\n\t}\r\n"
           "\taddvertexshader:\r\n\t{\r\n"
           "\t\tfloat4x4 model_matrix;\r\n"
           "\t\tfloat4x4 camera_matrix;\r\n"
           "\t\tvoid main(float3 p : POSITION, float3 n : NORMAL, float2 uv : TEXCOORD0,\r\n"
           "\t\t\tout float4 oP : POSITION, out float3 oN : TEXCOORD1, out float2 oUV : TEXCOORD0)\r\n"
           "\t\t{\r\n"
           "\t\t\toP = mul(mul(float4(p, 1), model_matrix), camera_matrix);\r\n"
           "\t\t\toN = n;\r\n"
           "\t\t\toUV = uv;\r\n"
           "\t\t}\r\n"
           "\t}\r\n\taddpixelshader:\r\n\t{\r\n\t\t" +
           kDeclarations +
           "\r\n\t\tfloat4 main(float3 n : TEXCOORD1, float2 uv : TEXCOORD0) : COLOR\r\n\t\t{\r\n\t\t\t" + kBody +
           "\r\n\t\t}\r\n\t}\r\n}\r\n";
}

// A material that draws one flat colour (0xRRGGBB).
inline std::string FlatText(DWORD dwColor)
{
    char sz[96];
    std::snprintf(sz, sizeof(sz), "return float4(%d.0 / 255, %d.0 / 255, %d.0 / 255, 1);",
                  static_cast<int>((dwColor >> 16) & 0xFF), static_cast<int>((dwColor >> 8) & 0xFF),
                  static_cast<int>(dwColor & 0xFF));
    return MaterialText("", sz);
}

// Writes the text to a fresh temporary file and loads it into the handle;
// 1 when the material has both shaders.
inline int LoadMaterial(CGraphics_System* lpSystem, CTestFiles& kFiles, MaterialRef& kRef, const std::string& kText)
{
    const std::wstring kPath = kFiles.Path(L"renderer.material");
    HANDLE h = CreateFileW(kPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD dw = 0;
    WriteFile(h, kText.data(), static_cast<DWORD>(kText.size()), &dw, nullptr);
    CloseHandle(h);
    if (lpSystem->GetMaterialManager()->CreateResource(kRef, kPath.c_str(), 0, 3) != Res_Ok || !kRef.IsValid())
        return 0;
    return kRef->GetVS() && kRef->GetPS() ? 1 : 0;
}
} // namespace rendermaterials
