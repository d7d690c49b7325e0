// The standard shader-constant names and their resolution into handles.
#include "core_graphics_materialconstants.h"

#include "core_file_saver.h"
#include "core_system_log.h"

#include <cstdio>
#include <cstring>

PFN_MaterialConstantInit CGraphics_MaterialConstantBlock::lpInitializationCallback = nullptr;
void* CGraphics_MaterialConstantBlock::lpContext = nullptr;

namespace
{
const char* const kVertexNames[15] = {"model_matrix",     "camera_matrix",     "fTime",           "shadowcamera_matrix",
                                      "fog",              "fog_color",         "fogvertical_data", "blend_matrix",
                                      "camera_space",     "vBlendDefaultPosition", "vBlendDefaultRight",
                                      "vBlendDefaultUp",  "vBlendPosition",    "vBlendRight",     "vBlendUp"};
const char* const kPixelNames[9] = {"diffuse_color",     "diffuse_color_2", "diffuse_color_3",
                                    "diffuse_color_4",   "diffuse_direction", "camera_position",
                                    "fTime",             "model_matrix",    "sector_position"};
const char* const kPixelTail[12] = {"Environment",         "CubeShadow",        "ShadowMap",
                                    "shadowcamera_origin", "shadowcamera_matrix", "shadowcamera_cubeorigin",
                                    "bRenderMode",         "ambient_color",     "specular_color",
                                    "pointlight_position", "pointlight_color",  "pointlight_attenuation"};

struct SNameTable
{
    SShaderConstantName kEntries[MCB_NumNamed];
    SNameTable()
    {
        unsigned long i = 0;
        auto Add = [&](const char* lpName, unsigned long dwShader) {
            std::snprintf(kEntries[i].szName, sizeof(kEntries[i].szName), "%s", lpName);
            kEntries[i++].dwShader = dwShader;
        };
        for (const char* n : kVertexNames)
            Add(n, MCB_Shader_Vertex);
        for (const char* n : kPixelNames)
            Add(n, MCB_Shader_Pixel);
        const char* const kNumbered[3] = {"param_", "Texture", "PostProcessing_RT"};
        const int kCounts[3] = {10, 8, 8};
        for (int k = 0; k < 3; ++k)
            for (int n = 0; n < kCounts[k]; ++n)
            {
                char szName[64];
                std::snprintf(szName, sizeof(szName), "%s%d", kNumbered[k], n);
                Add(szName, MCB_Shader_Pixel);
            }
        for (const char* n : kPixelTail)
            Add(n, MCB_Shader_Pixel);
    }
};
const SNameTable kNameTable;
} // namespace

const SShaderConstantName* GetShaderConstantNames() { return kNameTable.kEntries; }

Result CGraphics_MaterialConstantBlock::Destroy()
{
    std::memset(lpHandles, 0, sizeof(lpHandles));
    return Res_Ok;
}

Result CGraphics_MaterialConstantBlock::InitializeConstants(ID3DXConstantTable* lpVSTable, ID3DXConstantTable* lpPSTable)
{
    for (unsigned long i = 0; i < MCB_NumNamed; ++i)
    {
        const SShaderConstantName& e = kNameTable.kEntries[i];
        ID3DXConstantTable* t = e.dwShader == MCB_Shader_Vertex ? lpVSTable : lpPSTable;
        if (t)
            lpHandles[i] = t->GetConstantByName(nullptr, e.szName);
    }
    if (lpInitializationCallback)
        for (unsigned long i = MCB_NumNamed; i < MCB_NumHandles; ++i)
            lpInitializationCallback(this, i, lpVSTable, lpPSTable, lpContext);
    return Res_Ok;
}

Result CGraphics_MaterialConstantBlock::SetInitializationCallback(PFN_MaterialConstantInit lpCallback,
                                                                  void* lpUserContext)
{
    lpInitializationCallback = lpCallback;
    lpContext = lpUserContext;
    return Res_Ok;
}

Result CGraphics_MaterialConstantBlock::WriteInfo(const wchar_t* lpTitle, CFile_Saver* lpSaver, int bTable)
{
    CFile_Saver* s = lpSaver ? lpSaver : Log;
    if (!s)
        return Res_Ok;
    if (bTable)
        WriteHtmlTableStart(s, lpTitle, 0xEEEEEE, 95, 3, 1, 3);
    const wchar_t* const kTitles[2] = {L"Vertex Constants", L"Pixel Constants"};
    for (unsigned long dwShader = 0; dwShader < 2; ++dwShader)
    {
        s->Write(Log_Header3, L"%s", kTitles[dwShader]);
        for (unsigned long i = 0; i < MCB_NumNamed; ++i)
            if (kNameTable.kEntries[i].dwShader == dwShader)
                s->Write(Log_Normal, L"%S: <font color=\"#%06x\"><strong>0x%x</strong></font>",
                         kNameTable.kEntries[i].szName, 0xFF6000u,
                         static_cast<unsigned>(reinterpret_cast<unsigned long long>(lpHandles[i])));
    }
    if (bTable)
        WriteHtmlTableEnd(s, 1);
    return Res_Ok;
}
