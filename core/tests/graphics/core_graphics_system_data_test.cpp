// The graphics system's text data: rendering layers and the common vertex
// shader built from the vertex-shader base text.
#include <windows.h>
#include <cstdio>
#include <string>

#include "core_test_graphics.h"
#include "core_file_saver.h"

using namespace graphics_test;

namespace
{
// Writes an 8-bit text file; the folder is made when missing.
void WriteTextFile(const std::wstring& kPath, const char* lpText)
{
    // Binary mode writes the \r\n pairs as they stand; text mode would turn each \n into another
    // \r\n.
    FILE* lpFile = _wfopen(kPath.c_str(), L"wb");
    // A failed ASSERT leaves only this helper, so the calling test goes on.
    ASSERT_NE(lpFile, nullptr);
    fputs(lpText, lpFile);
    fclose(lpFile);
}

std::wstring TempPath(const wchar_t* lpName)
{
    // GetTempPathW ends the folder with a backslash, so the name can be appended directly.
    wchar_t szPath[MAX_PATH];
    GetTempPathW(MAX_PATH, szPath);
    return std::wstring(szPath) + lpName;
}

class GraphicsSystemData : public CGraphicsFixture
{
};
} // namespace

TEST(GraphicsRenderingLayers, LayersFileIsReadAndLayersAreFoundByName)
{
    const std::wstring kPath = TempPath(L"graphics_layers_test.txt");
    // The first value has a tab and a blank before it that must not become part of the text; the
    // second layer has a blank inside its name and no buffer line, which must read as an empty
    // buffer.
    WriteTextFile(kPath, "// layers\r\n"
                         "addlayer:\r\n{\r\n\tname: opaque\r\n\tbuffer:\t main\r\n}\r\n"
                         "addlayer:\r\n{\r\n\tname: glow pass\r\n}\r\n");
    CTestSystem kSystem;
    ASSERT_EQ(kSystem.InitRenderingData(kPath.c_str()), Res_Ok);
    ASSERT_EQ(kSystem.GetNumRenderingLayers(), 2u);
    EXPECT_STREQ(kSystem.GetRenderingLayer(0)->kBuffer.Get(), L"main");
    EXPECT_STREQ(kSystem.GetRenderingLayer(1)->kBuffer.Get(), L"");
    struct SCase
    {
        const wchar_t* lpName;
        DWORD dwIndex;
    };
    // A name has to match as a whole: "glow" is only the start of "glow pass" and gives
    // 0xFFFFFFFF, as does the empty name.
    const SCase kCases[] = {{L"opaque", 0}, {L"glow pass", 1}, {L"glow", 0xFFFFFFFF}, {L"", 0xFFFFFFFF}};
    for (const SCase& kCase : kCases)
        EXPECT_EQ(kSystem.GetLayerIndex(kCase.lpName), kCase.dwIndex);

    // A layer written and read back keeps both texts; a missing file
    // empties the layers.
    const std::wstring kSaved = TempPath(L"graphics_layer_saved.txt");
    ASSERT_EQ(kSystem.GetRenderingLayer(0)->SaveToFile(kSaved.c_str()), Res_Ok);
    // A fresh layer, so both texts can only have come from the saved file.
    CGraphics_System::CGraphics_RenderingLayer kLoaded;
    ASSERT_EQ(kLoaded.LoadFromFile(kSaved.c_str(), nullptr), Res_Ok);
    EXPECT_STREQ(kLoaded.kName.Get(), L"opaque");
    EXPECT_STREQ(kLoaded.kBuffer.Get(), L"main");
    DeleteFileW(kSaved.c_str());
    DeleteFileW(kPath.c_str());
    // The file was deleted just above, so this load fails and must also drop the two layers read
    // earlier.
    EXPECT_EQ(kSystem.InitRenderingData(kPath.c_str()), Res_Error);
    EXPECT_EQ(kSystem.GetNumRenderingLayers(), 0u);
}

TEST_F(GraphicsSystemData, CommonVertexShaderIsBuiltFromItsBlock)
{
    const std::wstring kPath = TempPath(L"graphics_vertexbase_test.txt");
    struct SCase
    {
        const char* lpText;
        int dBuilt;
    };
    // The first block holds nested braces for the struct and for main, so its end is the matching
    // brace and not the first closing one; text before and after it, even an unclosed brace, must
    // not disturb it. The second text has a shader body but no addvertexshader keyword, so nothing
    // is built.
    const SCase kCases[] = {
        {"// base\r\nshared text\r\naddvertexshader:\r\n{\r\n"
         "\tfloat4x4 mViewProj;\r\n"
         "\tstruct VS_OUT { float4 kPos : POSITION; float4 kColor : COLOR0; };\r\n"
         "\tVS_OUT main(float4 kPos : POSITION, float4 kColor : COLOR0)\r\n"
         "\t{\r\n\t\tVS_OUT kOut;\r\n\t\tkOut.kPos = mul(kPos, mViewProj);\r\n\t\tkOut.kColor = kColor;\r\n"
         "\t\treturn kOut;\r\n\t}\r\n}\r\nthis line ends nothing {\r\n",
         1},
        {"no shader block here\r\n{\r\nfloat4 main() : POSITION { return 0; }\r\n}\r\n", 0},
    };
    for (const SCase& kCase : kCases)
    {
        WriteTextFile(kPath, kCase.lpText);
        // Loading succeeds for both texts; only CreateCommonVS tells whether there is a shader in
        // them.
        ASSERT_EQ(lpSystem->GetCachedVertexShaderBase()->Load(kPath.c_str(), 1), Res_Ok);
        EXPECT_EQ(lpSystem->CreateCommonVS(), kCase.dBuilt);
        // As the case without a block runs second, this also shows that the shader built before it
        // is dropped.
        EXPECT_EQ(lpSystem->GetCommonVS() != nullptr, kCase.dBuilt == 1);
        ID3DXConstantTable* lpTable = lpSystem->GetCommonVSConstanteTable();
        EXPECT_EQ(lpTable != nullptr, kCase.dBuilt == 1);
        if (lpTable)
        {
            // The shader multiplies by mViewProj, which keeps it in the table; the HLSL compiler
            // leaves unused constants out.
            EXPECT_NE(lpTable->GetConstantByName(nullptr, "mViewProj"), nullptr);
        }
    }
    DeleteFileW(kPath.c_str());
}
