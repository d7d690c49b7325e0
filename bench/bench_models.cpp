// Models: loading a 100,000-face mesh from memory in the binary form beside
// a memcpy of the same bytes and beside the text form of the same mesh, and
// baking (ReCreate) beside a plain loop writing the same ModelVertex records
// into a locked static buffer.
#include "bench_device.h"
#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_graphics_mesh.h"
#include "core_graphics_model.h"
#include "core_graphics_system.h"
#include "core_graphics_vertexdeclaration.h"
#include "core_system_init.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
const unsigned long kFaces = 100000;

// A strip of triangles: one vertex, UV and face space per corner.
void MakeMesh(CGraphics_Mesh& m)
{
    for (unsigned long i = 0; i < kFaces; ++i)
    {
        float x = static_cast<float>(i % 1000), z = static_cast<float>(i / 1000);
        unsigned long b = 3 * i;
        const CMath_Vector3 p[3] = {{x, 0, z}, {x + 1, 0, z}, {x, 0, z + 1}};
        for (const CMath_Vector3& v : p)
        {
            *m.GetVertexList()->Add() = v;
            *m.GetDiffuseList()->Add() = CMath_Vector3(v.x * 0.01f, v.z * 0.01f, 0);
        }
        *m.GetFaceList()->Add() = {b, b + 1, b + 2, 0};
        *m.GetDiffuseFaceList()->Add() = {b, b + 1, b + 2, 0};
        m.GetNormalList()->Add();
    }
    m.CalculateAABB();
    m.CalculateVertexAndPolyNormals();
    m.CalculateTangentsAndBinormals();
}

std::vector<unsigned char> Written(CGraphics_Mesh& m)
{
    CFile_Parser kTarget;
    CFile_Saver kSaver;
    kSaver.SaveToMemory(&kTarget, 0);
    m.Save(&kSaver);
    kSaver.Close();
    return std::vector<unsigned char>(kTarget.GetData(), kTarget.GetData() + kTarget.GetSize());
}

double LoadTime(const std::vector<unsigned char>& kBytes, int iRuns)
{
    CFile_Parser kParser;
    kParser.AddMemory(kBytes.data(), static_cast<unsigned long>(kBytes.size()));
    CGraphics_Mesh m;
    double t0 = Now();
    for (int i = 0; i < iRuns; ++i)
    {
        kParser.Reset();
        m.Load(&kParser, nullptr);
    }
    return (Now() - t0) / iRuns;
}

void BenchLoading()
{
    CGraphics_Mesh m;
    MakeMesh(m);
    std::vector<unsigned char> kBinary = Written(m);
    m.SetTextForm(1);
    std::vector<unsigned char> kText = Written(m);
    const int iRuns = 20;
    double fBinary = LoadTime(kBinary, iRuns);
    double fText = LoadTime(kText, 2);
    std::vector<unsigned char> kCopy(kBinary.size());
    double t0 = Now();
    for (int i = 0; i < iRuns; ++i)
    {
        std::memcpy(kCopy.data(), kBinary.data(), kBinary.size());
        kCopy[i] ^= 1;
    }
    double fCopy = (Now() - t0) / iRuns;
    double fMB = static_cast<double>(kBinary.size()) / (1024.0 * 1024.0);
    std::printf("binary load  %8.1f MB/s   memcpy %8.1f MB/s   ratio %.2fx (target >= 0.5x)\n", fMB / fBinary,
                fMB / fCopy, fCopy / fBinary);
    std::printf("binary load %8.3f ms   text load %8.3f ms   ratio %.1fx (expect >= 20x)\n", fBinary * 1e3,
                fText * 1e3, fText / fBinary);
}

void BenchBaking(CGraphics_System& s)
{
    gbEditor = 1; // keeps the UVs so that every bake writes all vertices
    CGraphics_Model kModel;
    kModel.SetGraphicsSystem(&s);
    CGraphics_Mesh m;
    MakeMesh(m);
    kModel.AddMesh(&m);
    kModel.AddMaterialSet();
    kModel.GetMaterialSet(0)->kMaterials.Add()->kPath = L"unknown";
    const int iRuns = 10;
    double t0 = Now();
    for (int i = 0; i < iRuns; ++i)
        kModel.ReCreate();
    double fBake = (Now() - t0) / iRuns;
    // The plain loop: the same records from the same lists into a buffer
    // created and locked the same way.
    CGraphics_VertexBuffer kBuffer;
    kBuffer.SetGraphicsSystem(&s);
    const CGraphics_Mesh& g = *kModel.GetMesh(0);
    t0 = Now();
    for (int r = 0; r < iRuns; ++r)
    {
        kBuffer.Create(dwStandardModelLayout, CGraphics_VertexBuffer::Kind_Static, 3 * kFaces);
        CGraphics_Model::ModelVertex* v = static_cast<CGraphics_Model::ModelVertex*>(kBuffer.Lock(3 * kFaces));
        if (!v)
            break;
        for (unsigned long i = 0; i < kFaces; ++i)
        {
            const SGraphics_Face& f = *(*g.GetFaceList())[i];
            const CGraphics_FaceSpace& fs = *(*g.GetNormalList())[i];
            const unsigned long c[3] = {f.a, f.b, f.c};
            for (int k = 0; k < 3; ++k)
            {
                const CMath_Vector3& uv = *(*g.GetDiffuseList())[c[k]];
                v[3 * i + k] = CGraphics_Model::ModelVertex(*(*g.GetVertexList())[c[k]], fs.kNormal[k], uv.x, uv.y,
                                                            fs.kTangent[k], CMath_Vector3(0, 0, 0),
                                                            CMath_Vector2(0, 0), 0.5f);
            }
        }
        kBuffer.UnLock();
    }
    double fPlain = (Now() - t0) / iRuns;
    double n = 3.0 * kFaces;
    std::printf("ReCreate %10.0f vertices/s   plain loop %10.0f vertices/s   ratio %.2fx (target >= 0.5x)\n",
                n / fBake, n / fPlain, fPlain / fBake);
}
} // namespace

int main()
{
    InitializeCore(GetModuleHandleW(nullptr));
    BenchLoading();
    HWND hWindow = MakeWindow(L"BenchModels", 200, 160);
    CBenchSystem s;
    if (s.Create(1, hWindow) != Res_Ok)
    {
        std::printf("no device: baking not measured\n");
        return 0;
    }
    BenchBaking(s);
    return 0;
}
