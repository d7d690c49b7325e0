/*
 * Checks how a vertex declaration is read from text, saved, and turned into a Direct3D object. The
 * first two tests need no device: they feed text through a parser and compare the resulting list
 * of type and usage pairs. The fixture tests go on to the device, where a graphics system must be
 * set before the declaration is created, and compare offsets, usages and the bound object. The
 * last one checks that the system's shared declaration survives invalidating and restoring.
 */
#include <windows.h>
#include <d3d9.h>

#include <algorithm>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_graphics_vertexdeclaration.h"
#include "core_test_graphics.h"

namespace
{
// The length leaves out the terminating zero. The callers pass string literals, so the text
// outlives the parser. The filename matters too, because a declaration created from the parser
// takes its name from it.
void ParserFromText(CFile_Parser& kParser, const char* lpText, const wchar_t* lpName = L"materials\\vd.txt")
{
    kParser.AddMemory(lpText, static_cast<unsigned long>(strlen(lpText)));
    kParser.SetFilename(lpName);
}

// Flattens the description into type, usage, type, usage, so that a whole layout is compared at
// once.
std::vector<unsigned long> Pairs(const CGraphics_VertexDeclaration& k)
{
    std::vector<unsigned long> v;
    for (unsigned long i = 0; i < k.GetDescription().GetNumItems(); ++i)
        v.push_back(*k.GetDescription()[i]);
    return v;
}
} // namespace

TEST(VertexDeclaration, LoadKeywordsAndSaveBack)
{
    CGraphics_VertexDeclaration kDecl;
    CFile_Parser kParser;
    ParserFromText(kParser, "{\r\n\tadddata: float3 positiont\r\n\tadddata: float3 position\r\n\tother: x\r\n"
                            "\tadddata: color color\r\n\tadddata: stream1 texcoord7\r\n\tadddata: Float3 bogus\r\n"
                            "\tadddata: end position\r\n}\r\n");
    ASSERT_TRUE(kDecl.Load(&kParser, nullptr));
    // The "other" line adds nothing. Unknown words become 0xFFFFFFFF, and "Float3" is one of them
    // because keywords are case-sensitive. "stream1" gives 0x20000, texcoord7 gives 5 + 7 = 12,
    // and "end position" gives the pair 0, 0.
    EXPECT_EQ(Pairs(kDecl), (std::vector<unsigned long>{4, 16, 4, 0, 16, 17, 0x20000, 12, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0}));

    CFile_Parser kOut;
    CFile_Saver kSaver;
    ASSERT_TRUE(kSaver.SaveToMemory(&kOut, 0));
    kDecl.Save(&kSaver);
    kSaver.Close();
    // One block: a second brace pair would end the caller's block early.
    const std::wstring kSaved(reinterpret_cast<const wchar_t*>(kOut.GetData()), kOut.GetSize() / 2);
    // The saved text is wide, two bytes a character, hence the halved size above.
    EXPECT_EQ(std::count(kSaved.begin(), kSaved.end(), L'{'), 1);
    EXPECT_EQ(std::count(kSaved.begin(), kSaved.end(), L'}'), 1);
    // The saved text is loaded from the same parser that received it.
    kOut.Reset();
    CGraphics_VertexDeclaration kAgain;
    ASSERT_TRUE(kAgain.Load(&kOut, nullptr));
    std::vector<unsigned long> kExpected = Pairs(kDecl);
    kExpected[8] = kExpected[9] = 0xFFFFFFFF; // no keyword: written empty, read back unknown
    EXPECT_EQ(Pairs(kAgain), kExpected);

    // A second load starts empty.
    CFile_Parser kSecond;
    ParserFromText(kSecond, "{\r\n\tadddata: float2 texcoord0\r\n}\r\n");
    kDecl.Load(&kSecond, nullptr);
    EXPECT_EQ(Pairs(kDecl), (std::vector<unsigned long>{2, 5}));
}

TEST(VertexDeclaration, StandardLayoutIs68Bytes)
{
    // Seven pairs fill entries 0 to 13, so entry 14 is the type of the closing pair.
    EXPECT_EQ(dwStandardModelLayout[14], 0u);
    CGraphics_VertexDeclaration kDecl;
    CFile_Parser kParser;
    ParserFromText(kParser, "{\r\n}\r\n");
    EXPECT_FALSE(kDecl.CreateFromParser(&kParser, 0)); // no graphics system
    EXPECT_FALSE(kDecl.CreateFromParser(nullptr, 0));
}

class VertexDeclarationDevice : public graphics_test::CGraphicsFixture
{
};

TEST_F(VertexDeclarationDevice, CreatesStandardDeclaration)
{
    ASSERT_NE(lpDevice, nullptr);
    // The sample file and an empty block both give the standard declaration.
    for (int dCase = 0; dCase < 2; ++dCase)
    {
        CGraphics_VertexDeclaration kDecl;
        kDecl.SetGraphicsSystem(lpSystem);
        if (dCase == 0)
        {
            kDecl.SetName(L"materials\\vd.txt");
            ASSERT_TRUE(kDecl.Create(0));
            // Seven elements and the closing pair make 16 values.
            EXPECT_EQ(kDecl.GetDescription().GetNumItems(), 16u);
        }
        else
        {
            CFile_Parser kParser;
            ParserFromText(kParser, "{\r\n}\r\n", L"empty_vd.txt");
            ASSERT_TRUE(kDecl.CreateFromParser(&kParser, 0));
            EXPECT_STREQ(kDecl.GetName(), L"empty_vd.txt");
        }
        ASSERT_NE(kDecl.GetD3DVertexDeclaration(), nullptr);
        EXPECT_EQ(kDecl.GetFVFSize(), 68u);
        EXPECT_EQ(kDecl.GetFVF(), static_cast<unsigned long>(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX5 |
                                                             D3DFVF_TEXCOORDSIZE3(1) | D3DFVF_TEXCOORDSIZE3(2) |
                                                             D3DFVF_TEXCOORDSIZE1(4)));
        D3DVERTEXELEMENT9 kElements[MAXD3DDECLLENGTH + 1];
        UINT dwCount = MAXD3DDECLLENGTH + 1;
        ASSERT_EQ(kDecl.GetD3DVertexDeclaration()->GetDeclaration(kElements, &dwCount), D3D_OK);
        ASSERT_EQ(dwCount, 8u);
        // The steps between offsets are the element sizes: 12, 12, 8, 12, 12, 8, and the last
        // float adds 4 to 64 for a total of 68.
        const WORD wOffsets[7] = {0, 12, 24, 32, 44, 56, 64};
        const BYTE cUsages[7] = {D3DDECLUSAGE_POSITION, D3DDECLUSAGE_NORMAL, D3DDECLUSAGE_TEXCOORD, D3DDECLUSAGE_TEXCOORD,
                                 D3DDECLUSAGE_TEXCOORD, D3DDECLUSAGE_TEXCOORD, D3DDECLUSAGE_TEXCOORD};
        for (int i = 0; i < 7; ++i)
        {
            EXPECT_EQ(kElements[i].Offset, wOffsets[i]) << i;
            EXPECT_EQ(kElements[i].Usage, cUsages[i]) << i;
            // Texture coordinates start at the third element, so their index is i - 2; position
            // and normal use 0.
            EXPECT_EQ(kElements[i].UsageIndex, i >= 2 ? i - 2 : 0) << i;
        }
        EXPECT_EQ(kElements[6].Type, D3DDECLTYPE_FLOAT1);
        ASSERT_TRUE(kDecl.Begin());
        IDirect3DVertexDeclaration9* lpSet = nullptr;
        lpDevice->GetVertexDeclaration(&lpSet);
        EXPECT_EQ(lpSet, kDecl.GetD3DVertexDeclaration());
        if (lpSet)
            lpSet->Release();
        // Unbinds the declaration before Destroy gives it up, so the device does not go on using
        // it.
        lpDevice->SetVertexDeclaration(nullptr);
        kDecl.Destroy();
        EXPECT_EQ(kDecl.GetD3DVertexDeclaration(), nullptr);
        EXPECT_EQ(kDecl.GetDescription().GetNumItems(), 0u);
    }
    // A missing file is a failure; only an empty block falls back to the standard declaration.
    CGraphics_VertexDeclaration kMissing;
    kMissing.SetGraphicsSystem(lpSystem);
    kMissing.SetName(L"materials\\no_such_vd.txt");
    EXPECT_FALSE(kMissing.Create(0));
}

TEST_F(VertexDeclarationDevice, SystemLoadsCommonDeclarationAndKeepsItOverReset)
{
    ASSERT_NE(lpDevice, nullptr);
    CGraphics_VertexDeclaration* lpCommon = lpSystem->GetCommonVertexDeclaration();
    ASSERT_NE(lpCommon, nullptr);
    EXPECT_EQ(lpCommon->GetFVFSize(), 68u);
    // Binds the common declaration on the device, which the pointer read back confirms.
    EXPECT_EQ(lpSystem->BeginStandardVBRendering(), 1);
    IDirect3DVertexDeclaration9* lpSet = nullptr;
    lpDevice->GetVertexDeclaration(&lpSet);
    EXPECT_EQ(lpSet, lpCommon->GetD3DVertexDeclaration());
    if (lpSet)
        lpSet->Release();
    lpDevice->SetVertexDeclaration(nullptr);
    IDirect3DVertexDeclaration9* lpBefore = lpCommon->GetD3DVertexDeclaration();
    lpSystem->InvalidateAll();
    lpSystem->RestoreAll();
    // The same pointer means that the declaration was kept, not made again. It is fetched anew
    // from the system, so a replaced wrapper would show up as well.
    EXPECT_EQ(lpSystem->GetCommonVertexDeclaration()->GetD3DVertexDeclaration(), lpBefore);
}
