// The standard shader-constant names and their resolution into handles.
#include "core_graphics_materialconstants.h"

#include "core_file_saver.h"
#include "core_system_log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Keeps one table of constant names, each tagged vertex or pixel, and fills a block's handle array
// so that lpHandles[i] belongs to name i. The table and a sorted index over it are built during
// static initialisation and only read afterwards. InitializeConstants matches each constant table
// it is given against the names through ResolveShader, then hands the slots past the named ones to
// a callback that all blocks share. WriteInfo prints the named handles, and Destroy clears the
// whole array.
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

// The position of an entry is its handle index: vertex names take 0 to 14, pixel names 15 to 23,
// param_0 starts at 24, Texture0 at 34, PostProcessing_RT0 at 42, and the tail fills 50 to 61.
// MCB_NumNamed has to cover all 62, and reordering a list moves the handles.
struct SNameTable
{
    SShaderConstantName kEntries[MCB_NumNamed];
    SNameTable()
    {
        unsigned long i = 0;
        auto Add = [&](const char* lpName, unsigned long dwShader) {
            // A name longer than szName would be cut here and then no longer match the shader's
            // constant.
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

// Per shader, the entry indexes ordered by name, for a binary search.
struct SNameIndex
{
    // Split by shader because fTime, model_matrix and shadowcamera_matrix occur in both lists with
    // separate handles.
    unsigned long dwIndex[2][MCB_NumNamed];
    unsigned long dwCount[2];
    SNameIndex() : dwIndex{}, dwCount{}
    {
        for (unsigned long i = 0; i < MCB_NumNamed; ++i)
        {
            // The shader tag is used directly as an array index, so its two values must stay 0 and
            // 1.
            const unsigned long s = kNameTable.kEntries[i].dwShader;
            dwIndex[s][dwCount[s]++] = i;
        }
        for (unsigned long s = 0; s < 2; ++s)
            std::sort(dwIndex[s], dwIndex[s] + dwCount[s], [](unsigned long a, unsigned long b) {
                return std::strcmp(kNameTable.kEntries[a].szName, kNameTable.kEntries[b].szName) < 0;
            });
    }
    // The entry of that shader with that name, or -1.
    long Find(unsigned long dwShader, const char* lpName) const
    {
        const unsigned long* b = dwIndex[dwShader];
        const unsigned long* e = b + dwCount[dwShader];
        // The search must compare with strcmp just as the sort does; in that order upper case
        // comes first, so "Texture0" precedes "ambient_color".
        const unsigned long* p = std::lower_bound(
            b, e, lpName, [](unsigned long i, const char* n) { return std::strcmp(kNameTable.kEntries[i].szName, n) < 0; });
        return p != e && !std::strcmp(kNameTable.kEntries[*p].szName, lpName) ? static_cast<long>(*p) : -1;
    }
};
// Must be defined after kNameTable, since its constructor reads the entries and objects in one
// source file are constructed in order of definition.
const SNameIndex kNameIndex;

// The entries of one shader from its table. A shader declares a few of the
// names, so its own top-level constants are looked up among the names, not
// every name in the table; the handles are the ones a lookup by name gives.
void ResolveShader(D3DXHANDLE* lpHandles, ID3DXConstantTable* t, unsigned long dwShader)
{
    D3DXCONSTANTTABLE_DESC kTable;
    const int bListed = SUCCEEDED(t->GetDesc(&kTable));
    // Only this shader's entries are touched. With a readable description they are cleared for the
    // pass below; otherwise each name is looked up directly.
    for (unsigned long i = 0; i < MCB_NumNamed; ++i)
        if (kNameTable.kEntries[i].dwShader == dwShader)
            lpHandles[i] = bListed ? nullptr : t->GetConstantByName(nullptr, kNameTable.kEntries[i].szName);
    if (!bListed)
        return;
    for (UINT k = 0; k < kTable.Constants; ++k)
    {
        D3DXHANDLE h = t->GetConstant(nullptr, k);
        D3DXCONSTANT_DESC kDesc;
        // On input this is the room for descriptions, here one; on return it is the number
        // available.
        UINT dwCount = 1;
        if (!h || FAILED(t->GetConstantDesc(h, &kDesc, &dwCount)) || dwCount < 1 || !kDesc.Name)
            continue;
        const long i = kNameIndex.Find(dwShader, kDesc.Name);
        // Constants that are not in the name list are skipped, and the first match for an entry
        // wins.
        if (i >= 0 && !lpHandles[i])
            lpHandles[i] = h;
    }
}
} // namespace

const SShaderConstantName* GetShaderConstantNames() { return kNameTable.kEntries; }

Result CGraphics_MaterialConstantBlock::Destroy()
{
    std::memset(lpHandles, 0, sizeof(lpHandles));
    return Res_Ok;
}

Result CGraphics_MaterialConstantBlock::InitializeConstants(ID3DXConstantTable* lpVSTable, ID3DXConstantTable* lpPSTable)
{
    // A null table leaves that shader's handles as they were, so they keep earlier values unless
    // Destroy ran first.
    if (lpVSTable)
        ResolveShader(lpHandles, lpVSTable, MCB_Shader_Vertex);
    if (lpPSTable)
        ResolveShader(lpHandles, lpPSTable, MCB_Shader_Pixel);
    // Runs last, so the callback can already use the named handles; either table passed to it may
    // be null.
    if (lpInitializationCallback)
        for (unsigned long i = MCB_NumNamed; i < MCB_NumHandles; ++i)
            lpInitializationCallback(this, i, lpVSTable, lpPSTable, lpContext);
    return Res_Ok;
}

// Affects only later InitializeConstants calls. The context pointer is stored as given, so it must
// stay valid while the callback is set; a null callback turns the step off.
Result CGraphics_MaterialConstantBlock::SetInitializationCallback(PFN_MaterialConstantInit lpCallback,
                                                                  void* lpUserContext)
{
    lpInitializationCallback = lpCallback;
    lpContext = lpUserContext;
    return Res_Ok;
}

Result CGraphics_MaterialConstantBlock::WriteInfo(const wchar_t* lpTitle, CFile_Saver* lpSaver, int bTable)
{
    // Without a saver the output goes to the log, and without either nothing is written.
    CFile_Saver* s = lpSaver ? lpSaver : Log;
    if (!s)
        return Res_Ok;
    if (bTable)
        WriteHtmlTableStart(s, lpTitle, 0xEEEEEE, 95, 3, 1, 3);
    const wchar_t* const kTitles[2] = {L"Vertex Constants", L"Pixel Constants"};
    for (unsigned long dwShader = 0; dwShader < 2; ++dwShader)
    {
        s->Write(Log_Header3, L"%s", kTitles[dwShader]);
        // A handle printed as 0x0 was not resolved; the cast keeps only the low 32 bits of the
        // pointer.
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
