// The material document's writers beside the least the same work can cost,
// in one run:
// - SaveCurrentMaterial of a sample material (graph, texture list, the pixel
//   shader linked without and with shadows) beside two bare
//   CreateFromMemory calls plus writing the same bytes as hex lines with
//   fwrite (target >= 0.8);
// - the OBJ export of 200,000 faces beside a plain snprintf / fwrite loop of
//   the same lines (target >= 0.8);
// - the binary model export beside one fwrite per array (target >= 0.9);
// - AddBillboards with 10,000 and 20,000 billboards: linear (the time ratio
//   of the two, target <= 2.5).
// Run from build/run: bench_material_document.exe
#include "bench_device.h"

#include <cstdio>
#include <string>
#include <vector>

#include "plugin_material_document.h"

#include "core_file_parser.h"
#include "core_graphics_material.h"
#include "core_graphics_model.h"
#include "core_gui_nodeworkspace.h"
#include "core_system_init.h"

namespace
{
const int kRounds = 5;
// A relative path, like that of the sample material, so both depend on the working directory.
const wchar_t* const kFolder = L"bench_document";

std::wstring In(const wchar_t* lpName) { return std::wstring(kFolder) + L"\\" + lpName; }

// Writes up to 64 bytes per line, so 150 bytes give lines of 64, 64 and 22, and no bytes give no
// line. A full line is 10 characters of prefix and 128 hex digits, which with the terminator fits
// the 160 of szLine.
void WriteHex(FILE* f, const unsigned char* p, unsigned long n)
{
    char szLine[160];
    for (unsigned long i = 0; i < n; i += 64)
    {
        int k = std::snprintf(szLine, sizeof(szLine), "\taddcode: ");
        for (unsigned long b = i; b < n && b < i + 64; ++b)
            k += std::snprintf(szLine + k, sizeof(szLine) - k, "%02x", p[b]);
        std::fwrite(szLine, 1, static_cast<size_t>(k), f);
        std::fwrite("\r\n", 1, 2, f);
    }
}

void MeasureSave(CBenchSystem& kSystem, CDialog_Common& kDocument, CGui_NodeWorkspace& kWorkspace)
{
    // The model below names this copy by its path, which keeps the save away from the sample
    // itself.
    CopyFileW(L"materials\\kyr\\samples\\crate_wood.material", In(L"wood.material").c_str(), FALSE);
    CGraphics_Model kModel;
    CGraphics_Mesh kMesh;
    // The mesh has a single vertex and no faces: the model is only there to bring the material
    // into the document.
    kMesh.GetVertexList()->Add();
    kModel.AddMesh(&kMesh);
    kModel.AddMaterialSet();
    kModel.GetMaterialSet(0)->kMaterials.Add()->kPath = In(L"wood.material").c_str();
    kModel.SaveToFile(In(L"one.model").c_str());
    // The load can succeed without a usable material, so the entry and the material object behind
    // it are checked too. On failure only this figure is dropped and main goes on with the others.
    if (kDocument.LoadModel(In(L"one.model").c_str(), 0) != Res_Ok || !kDocument.GetMaterialWithIndices(0, 0) ||
        !static_cast<CGraphics_Material*>(kDocument.GetMaterialWithIndices(0, 0)->kMaterial))
    {
        std::printf("the sample material did not load: save not measured\n");
        return;
    }
    const double dOurs = BestTime(kRounds, [&] { kDocument.SaveCurrentMaterial(); });
    CGraphics_Material* lpMaterial = kDocument.GetMaterialWithIndices(0, 0)->kMaterial;
    // The peer links the graph of the workspace that main gave to the document, once for each
    // shadow type, and writes the code it gets back. Opening and closing the file are part of its
    // time.
    const double dPeer = BestTime(kRounds, [&] {
        FILE* f = _wfopen(In(L"peer.txt").c_str(), L"wb");
        for (int iShadows = 0; iShadows < 2; ++iShadows)
        {
            // Changes only the shadow type in a copy of the settings and hands it back before
            // CreateFromMemory, so that the link runs under the new value.
            SMaterialCreationData k = kSystem.GetMaterialCreationData();
            k.dShadowType = iShadows;
            kSystem.SetMaterialCreationData(k, 0);
            // A new parser for each pass, so the hex lines of the second pass hold only that
            // pass's code.
            CFile_Parser kCode;
            SGraphics_ShaderInformation kInfo;
            kInfo.lpPixelCode = &kCode;
            lpMaterial->CreateFromMemory(kWorkspace.GetGraph(), &kInfo);
            if (f)
                WriteHex(f, kCode.GetData(), kCode.GetSize());
        }
        if (f)
            std::fclose(f);
    });
    std::printf("SaveCurrentMaterial of the sample material: %.2f ms, two CreateFromMemory + hex fwrite %.2f ms, "
                "ratio %.3f (target >= 0.8)\n",
                dOurs * 1e3, dPeer * 1e3, dPeer / dOurs);
}

// A grid mesh of 317 x 317 vertices, 199,712 faces, one UV per vertex.
void Grid(CGraphics_Mesh& m)
{
    // Despite its name this counts vertices per side. There are 316 cells per side, hence 316 x
    // 316 x 2 = 199,712 faces, and dividing by 316 makes the last texture coordinate exactly 1.
    const unsigned long dwCells = 317;
    for (unsigned long y = 0; y < dwCells; ++y)
        for (unsigned long x = 0; x < dwCells; ++x)
        {
            *m.GetVertexList()->Add() = CMath_Vector3(x * 0.1f, y * 0.1f, (x ^ y) * 0.01f);
            *m.GetDiffuseList()->Add() = CMath_Vector3(x / 316.0f, y / 316.0f, 0);
        }
    // The last row and column start no cell, since they have no neighbour to reach. Stopping one
    // short keeps b, c and d inside the vertex list.
    for (unsigned long y = 0; y + 1 < dwCells; ++y)
        for (unsigned long x = 0; x + 1 < dwCells; ++x)
        {
            // The corners of one cell: b is beside a, c is one row on and d is opposite a. For x =
            // 0, y = 1 they are 317, 318, 634 and 635. The two faces share the edge from a to d,
            // and the material cycles through 0, 1 and 2.
            const unsigned long a = y * dwCells + x, b = a + 1, c = a + dwCells, d = c + 1;
            const SGraphics_Face f0{a, b, d, (x + y) % 3}, f1{a, d, c, (x + y) % 3};
            *m.GetFaceList()->Add() = f0;
            *m.GetFaceList()->Add() = f1;
            *m.GetDiffuseFaceList()->Add() = f0;
            *m.GetDiffuseFaceList()->Add() = f1;
            // One normal entry per face, left as Add creates it, so that the list is as long as
            // the face list.
            m.GetNormalList()->Add();
            m.GetNormalList()->Add();
        }
    m.CalculateAABB();
}

// Walks the whole face list once per material, so three materials cost three passes. A face whose
// material is dwMaterials or more is written under none of them.
void PlainObj(const CGraphics_Mesh& m, unsigned long dwMaterials)
{
    FILE* f = _wfopen(In(L"peer.obj").c_str(), L"wb");
    if (!f)
        return;
    char s[2048];
    // Writes the n characters that snprintf has just put into s, then the line end. n must be the
    // length snprintf returned and stay below the size of s.
    auto Line = [&](int n) {
        std::fwrite(s, 1, static_cast<size_t>(n), f);
        std::fwrite("\r\n", 1, 2, f);
    };
    for (unsigned long i = 0; i < m.GetVertexList()->GetNumItems(); ++i)
    {
        const CMath_Vector3& v = *m.GetVertexList()->Get(i);
        // Scales by 100 and swaps y and z: the vertex (1, 2, 3) is written as 100, 300, 200.
        Line(std::snprintf(s, sizeof(s), "v  %f %f %f", v.x * 100.0, v.z * 100.0, v.y * 100.0));
    }
    for (unsigned long i = 0; i < m.GetDiffuseList()->GetNumItems(); ++i)
    {
        const CMath_Vector3& t = *m.GetDiffuseList()->Get(i);
        Line(std::snprintf(s, sizeof(s), "vt  %f %f %f", double(t.x), -double(t.y), double(t.z)));
    }
    for (unsigned long k = 0; k < dwMaterials; ++k)
    {
        Line(std::snprintf(s, sizeof(s), "usemtl material_%d", int(k)));
        for (unsigned long i = 0; i < m.GetNumFaces(); ++i)
        {
            // The face and its texture face share the index i. OBJ counts from 1, so each index
            // goes up by one: the first face of the grid, 0, 1, 318, becomes "f 1/1 2/2 319/319".
            const SGraphics_Face& a = *m.GetFaceList()->Get(i);
            const SGraphics_Face& t = *m.GetDiffuseFaceList()->Get(i);
            if (a.dwMaterial == k)
                Line(std::snprintf(s, sizeof(s), "f %lu/%lu %lu/%lu %lu/%lu", a.a + 1, t.a + 1, a.b + 1, t.b + 1,
                                   a.c + 1, t.c + 1));
        }
    }
    std::fclose(f);
}

void PlainBinary(const CGraphics_Mesh& m)
{
    FILE* f = _wfopen(In(L"peer.bin").c_str(), L"wb");
    if (!f)
        return;
    // Each list goes out in one call straight from its storage. The item sizes are plain numbers
    // here and in the calls below, so they must be changed along with the item types.
    std::fwrite(m.GetVertexList()->GetData(), 12, m.GetVertexList()->GetNumItems(), f);
    std::fwrite(m.GetFaceList()->GetData(), 16, m.GetFaceList()->GetNumItems(), f);
    std::fwrite(m.GetDiffuseList()->GetData(), 12, m.GetDiffuseList()->GetNumItems(), f);
    std::fwrite(m.GetDiffuseFaceList()->GetData(), 16, m.GetDiffuseFaceList()->GetNumItems(), f);
    std::fwrite(m.GetNormalList()->GetData(), 120, m.GetNormalList()->GetNumItems(), f);
    std::fclose(f);
}

void MeasureExports(CDialog_Common& kDocument)
{
    CGraphics_Mesh kMesh;
    Grid(kMesh);
    CGraphics_Model kModel;
    kModel.AddMesh(&kMesh);
    kModel.AddMaterialSet();
    // Three entries to match the material numbers 0 to 2 that Grid gives its faces, and the 3
    // passed to PlainObj.
    for (int i = 0; i < 3; ++i)
        kModel.GetMaterialSet(0)->kMaterials.Add()->kPath = L"unknown";
    kModel.SaveToFile(In(L"grid.model").c_str());
    if (kDocument.LoadModel(In(L"grid.model").c_str(), 1) != Res_Ok || !kDocument.GetModel())
    {
        std::printf("the grid model did not load: exports not measured\n");
        return;
    }
    // The peers read the mesh the document loaded, not the local one, so both sides export the
    // same data. The reference holds only while the document keeps this model.
    const CGraphics_Mesh& m = *kDocument.GetModel()->GetMesh(0);
    const double dObj = BestTime(kRounds, [&] { kDocument.ExportModel(In(L"grid.obj").c_str()); });
    const double dPlainObj = BestTime(kRounds, [&] { PlainObj(m, 3); });
    std::printf("OBJ export of %lu faces: %.1f ms, snprintf + fwrite %.1f ms, ratio %.3f (target >= 0.8)\n",
                m.GetNumFaces(), dObj * 1e3, dPlainObj * 1e3, dPlainObj / dObj);
    const double dBin = BestTime(kRounds, [&] { kDocument.ExportBinaryModel(In(L"grid.binmodel").c_str()); });
    const double dPlainBin = BestTime(kRounds, [&] { PlainBinary(m); });
    std::printf("binmodel export of %lu faces: %.2f ms, fwrite per array %.2f ms, ratio %.3f (target >= 0.9)\n",
                m.GetNumFaces(), dBin * 1e3, dPlainBin * 1e3, dPlainBin / dBin);
}

// Times AddBillboards on a graph of two nodes, a Veg_Box scaled to 2 on each axis and a Billboard
// node linked to it. Only num_billboards differs between calls, so the ratio of two times shows
// how the cost grows with the count.
double BillboardTime(CDialog_Common& kDocument, int iCount)
{
    CDialog_Common::DataGraph g;
    TKNode<CSys_DataNode>* lpBox = g.Add();
    *lpBox->GetName() = L"Veg_Box";
    for (const wchar_t* lpName : {L"scale_x", L"scale_y", L"scale_z"})
        lpBox->GetDataByName(lpName, 1)->SetFloat(2.0f);
    TKNode<CSys_DataNode>* lpSet = g.Add();
    *lpSet->GetName() = L"Billboard";
    lpSet->AddLink(0, 0, 0);
    lpSet->GetDataByName(L"num_billboards", 1)->SetInt(iCount);
    lpSet->GetDataByName(L"size_max", 1)->SetFloat(1.0f);
    lpSet->GetDataByName(L"rotation_max", 1)->SetFloat(90.0f);
    return BestTime(kRounds, [&] {
        // A new mesh each round, so the billboards of earlier rounds do not pile up. Freeing it is
        // part of the measured time.
        CGraphics_Mesh m;
        kDocument.AddBillboards(m, &g, 0xFFFFFFFF);
    });
}

void MeasureBillboards(CDialog_Common& kDocument)
{
    const double d10 = BillboardTime(kDocument, 10000), d20 = BillboardTime(kDocument, 20000);
    // Linear cost gives a ratio of about 2 and quadratic cost about 4, so the limit of 2.5 tells
    // them apart with room for noise.
    std::printf("AddBillboards: 10000 in %.2f ms, 20000 in %.2f ms, AddBillboards 20000 / 10000 time ratio %.3f "
                "(target <= 2.5)\n",
                d10 * 1e3, d20 * 1e3, d20 / d10);
}
} // namespace

int main()
{
    gbEditor = 1;
    InitializeCore(GetModuleHandleW(nullptr));
    CreateDirectoryW(kFolder, nullptr);
    {
        // The inner block makes the document, workspace and system end before DeInitializeCore
        // runs. They are destroyed in reverse order, so the document goes before the workspace and
        // the system it was given.
        HWND hWindow = MakeWindow(L"BenchDocument", 160, 120);
        CBenchSystem kSystem;
        // Without a device or the fragments nothing can be measured. The program says so and
        // returns 0, so a caller does not see a failure.
        if (kSystem.Create(1, hWindow) != Res_Ok || kSystem.InitShaderFragments(L"shaders\\fragments") != Res_Ok)
        {
            std::printf("no device or fragment library\n");
            return 0;
        }
        CGui_NodeWorkspace kWorkspace;
        CDialog_Common kDocument;
        kDocument.SetGS(&kSystem);
        kDocument.SetNodeWorkspace(&kWorkspace);
        MeasureSave(kSystem, kDocument, kWorkspace);
        MeasureExports(kDocument);
        MeasureBillboards(kDocument);
        // Releases the model while the system and its window still exist.
        kDocument.Model.Destroy();
        DestroyWindow(hWindow);
    }
    // RemoveDirectoryW fails on a folder that is not empty, so a new output file needs its name in
    // this list. Names that were never written, because a measurement was skipped, do no harm.
    for (const wchar_t* lpName : {L"wood.material", L"one.model", L"peer.txt", L"grid.model", L"grid.obj",
                                  L"grid.binmodel", L"peer.obj", L"peer.bin"})
        DeleteFileW(In(lpName).c_str());
    RemoveDirectoryW(kFolder);
    DeInitializeCore(GetModuleHandleW(nullptr));
    return 0;
}
