// Models: loading a 100,000-face mesh from memory in the binary form beside
// a memcpy of the same bytes and beside the text form of the same mesh;
// baking (ReCreate) beside a plain loop writing the same ModelVertex records
// into a locked static buffer; 1,000 instances of a six-group model per frame
// through RenderModelEx (state blocks on) and RenderDefModel beside a raw
// loop that begins the material once and sets the same constants per group;
// RenderModelEx in raw mode with an index buffer beside a raw
// DrawIndexedPrimitive loop.
#include "bench_device.h"
#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_graphics_camera.h"
#include "core_graphics_indexbuffer.h"
#include "core_graphics_mesh.h"
#include "core_graphics_model.h"
#include "core_graphics_modelrenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_vertexdeclaration.h"
#include "core_system_init.h"
#include "core_templates_resourcekinds.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// The grid in MakeMesh has 1000 faces to a row, so this makes 100 rows and 300,000 corners.
const unsigned long kFaces = 100000;

// A strip of triangles: one vertex, UV and face space per corner.
void MakeMesh(CGraphics_Mesh& m)
{
    // Face 12,345 stands at x = 345, z = 12 and owns the vertices 37,035 to 37,037. The indices
    // are computed from i and not from the list, so the mesh must be empty on entry.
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
        // One face space per face keeps this list in step with the face list; BenchBaking reads
        // both with the same index.
        m.GetNormalList()->Add();
    }
    m.CalculateAABB();
    m.CalculateVertexAndPolyNormals();
    m.CalculateTangentsAndBinormals();
}

// Saves the mesh into a parser's memory, in the form the mesh is set to at that moment, and
// returns a copy of the bytes, since the parser ends with this function. The saver is closed
// before the bytes are taken.
std::vector<unsigned char> Written(CGraphics_Mesh& m)
{
    CFile_Parser kTarget;
    CFile_Saver kSaver;
    kSaver.SaveToMemory(&kTarget, 0);
    m.Save(&kSaver);
    kSaver.Close();
    return std::vector<unsigned char>(kTarget.GetData(), kTarget.GetData() + kTarget.GetSize());
}

// Average seconds for one load. The parser gets its bytes before the clock starts, and the same
// mesh object is loaded again in each round, so later rounds meet a mesh that already holds data.
double LoadTime(const std::vector<unsigned char>& kBytes, int iRuns)
{
    CFile_Parser kParser;
    kParser.AddMemory(kBytes.data(), static_cast<unsigned long>(kBytes.size()));
    CGraphics_Mesh m;
    double t0 = Now();
    for (int i = 0; i < iRuns; ++i)
    {
        // Each round must read the same bytes from the start; the load before it has moved the
        // parser on.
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
    // The binary bytes have to be taken before this switch, because Written follows the form the
    // mesh is set to.
    m.SetTextForm(1);
    std::vector<unsigned char> kText = Written(m);
    const int iRuns = 20;
    double fBinary = LoadTime(kBinary, iRuns);
    // Two rounds are enough for the text form; LoadTime divides by its own count, so the averages
    // stay comparable.
    double fText = LoadTime(kText, 2);
    // The vector is filled with zeros here, ahead of the clock, so the first touch of its memory
    // is not charged to memcpy.
    std::vector<unsigned char> kCopy(kBinary.size());
    double t0 = Now();
    for (int i = 0; i < iRuns; ++i)
    {
        std::memcpy(kCopy.data(), kBinary.data(), kBinary.size());
        // Changes a different byte after each copy. The index runs to 19, so the saved mesh has to
        // be at least 20 bytes long.
        kCopy[i] ^= 1;
    }
    double fCopy = (Now() - t0) / iRuns;
    double fMB = static_cast<double>(kBinary.size()) / (1024.0 * 1024.0);
    // Both speeds are for the same number of bytes, so their ratio is just the inverse ratio of
    // the times: a copy of 5 ms beside a load of 10 ms gives 0.50x.
    std::printf("binary load  %8.1f MB/s   memcpy %8.1f MB/s   ratio %.2fx (target >= 0.5x)\n", fMB / fBinary,
                fMB / fCopy, fCopy / fBinary);
    std::printf("binary load %8.3f ms   text load %8.3f ms   ratio %.1fx (expect >= 20x)\n", fBinary * 1e3, fText * 1e3,
                fText / fBinary);
}

void BenchBaking(CGraphics_System& s)
{
    // This is a global and stays set after the function returns.
    gbEditor = 1; // keeps the UVs so that every bake writes all vertices
    CGraphics_Model kModel;
    kModel.SetGraphicsSystem(&s);
    CGraphics_Mesh m;
    MakeMesh(m);
    kModel.AddMesh(&m);
    kModel.AddMaterialSet();
    // One slot is enough, because MakeMesh puts 0 as the fourth value of all its faces. No
    // material is created for it, as nothing is drawn here.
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
    // Reads the model's own mesh and not m, so the plain loop walks the lists that belong to the
    // baked model.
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
            // Positions go by vertex index, normals and tangents by face and corner. Corner k of
            // face i lands in record 3 * i + k, so corner 1 of face 2 is record 7.
            const SGraphics_Face& f = *(*g.GetFaceList())[i];
            const CGraphics_FaceSpace& fs = *(*g.GetNormalList())[i];
            const unsigned long c[3] = {f.a, f.b, f.c};
            for (int k = 0; k < 3; ++k)
            {
                // The UV is looked up with the index from the face list, not from the UV face
                // list. That holds because MakeMesh gives both lists the same indices.
                const CMath_Vector3& uv = *(*g.GetDiffuseList())[c[k]];
                v[3 * i + k] =
                    CGraphics_Model::ModelVertex(*(*g.GetVertexList())[c[k]], fs.kNormal[k], uv.x, uv.y, fs.kTangent[k],
                                                 CMath_Vector3(0, 0, 0), CMath_Vector2(0, 0), 0.5f);
            }
        }
        kBuffer.UnLock();
    }
    double fPlain = (Now() - t0) / iRuns;
    double n = 3.0 * kFaces;
    std::printf("ReCreate %10.0f vertices/s   plain loop %10.0f vertices/s   ratio %.2fx (target >= 0.5x)\n", n / fBake,
                n / fPlain, fPlain / fBake);
}

// One frame of a group test is 1000 x 6 = 6,000 draws in the raw loop.
const int kInstances = 1000;
const int kGroups = 6;
const int kFrames = 30;
// Rounds of the device measurements, taken in turn; the best of each counts
// (the machine is shared, single rounds vary by 2x).
const int kRounds = 5;

// Seconds per frame; the frame runs inside the system's scene, so that the
// counters are zeroed per frame as in every program.
template <class F> double TimeFrames(CGraphics_System& s, F kFrame)
{
    return TimeDeviceFrames(s, kFrames, 3, BenchFrame_SystemScene, kFrame);
}

// RegistersOf looks up model_matrix, camera_matrix and diffuse_color by name, so a constant
// renamed here must be renamed there too. The vertex is a row vector, multiplied by the model
// matrix first and the camera matrix second.
const char* const kInstanceMaterial =
    "{\r\n\taddstate:\r\n\t{\r\n\t\talphatest: 0\r\n\t}\r\n\taddvertexshader:\r\n\t{\r\n"
    "\t\tfloat4x4 model_matrix;\r\n\t\tfloat4x4 camera_matrix;\r\n"
    "\t\tfloat4 main(float3 p : POSITION) : POSITION\r\n\t\t{\r\n"
    "\t\t\treturn mul(mul(float4(p, 1), model_matrix), camera_matrix);\r\n\t\t}\r\n\t}\r\n"
    "\taddpixelshader:\r\n\t{\r\n\t\tfloat4 diffuse_color;\r\n"
    "\t\tfloat4 main() : COLOR\r\n\t\t{\r\n\t\t\treturn diffuse_color;\r\n\t\t}\r\n\t}\r\n}\r\n";

// A small model of six slots, two triangles each, all in one material.
void MakeInstanceModel(CGraphics_System& s, CGraphics_Model& kModel, const wchar_t* lpMaterial)
{
    CGraphics_Mesh m;
    for (unsigned long g = 0; g < kGroups; ++g)
        for (unsigned long k = 0; k < 2; ++k)
        {
            // The triangles stand side by side: group 5, k = 1 starts at x = 0.11. BenchInstances
            // uses identity matrices, so these are clip coordinates with w = 1, and x up to 0.12
            // and z = 0.5 lie inside the view.
            const float x = 0.01f * static_cast<float>(2 * g + k);
            const CMath_Vector3 p[3] = {{x, 0, 0.5f}, {x + 0.01f, 0, 0.5f}, {x, 0.01f, 0.5f}};
            // Taken before the three vertices are added, so it is the index of the first of them:
            // 6 for the first triangle of group 1. The group number goes into the face's fourth
            // value.
            const unsigned long b = m.GetVertexList()->GetNumItems();
            for (const CMath_Vector3& v : p)
            {
                *m.GetVertexList()->Add() = v;
                *m.GetDiffuseList()->Add() = CMath_Vector3(0, 0, 0);
            }
            *m.GetFaceList()->Add() = {b, b + 1, b + 2, g};
            *m.GetDiffuseFaceList()->Add() = {b, b + 1, b + 2, 0};
            m.GetNormalList()->Add();
        }
    m.CalculateAABB();
    m.CalculateVertexAndPolyNormals();
    kModel.SetGraphicsSystem(&s);
    kModel.AddMesh(&m);
    kModel.AddMaterialSet();
    // All six slots ask for the same path, one slot per group number used by the faces. The result
    // is not tested here; BenchInstances checks the material of slot 0 before it draws.
    for (int g = 0; g < kGroups; ++g)
    {
        CGraphics_Model::SMaterial* lpSlot = kModel.GetMaterialSet(0)->kMaterials.Add();
        lpSlot->kPath = lpMaterial;
        s.GetMaterialManager()->CreateResource(lpSlot->kMaterial, lpMaterial, 0, 3);
    }
    // Baking comes last, when the mesh and its slots are in place. The raw loops draw from the
    // buffer and the group ranges of this model.
    kModel.ReCreate();
}

struct SRegisters
{
    // Vertex and pixel shader constants are numbered separately, so dwDiffuse may equal dwModel
    // without a clash.
    UINT dwModel, dwCamera, dwDiffuse;
};

// Finds where the compiled shaders keep the three constants. The material needs both of its
// shaders, which BenchInstances makes sure of before the call.
SRegisters RegistersOf(CGraphics_Material* m)
{
    // These starting values stay when a lookup fails: a float4x4 fills four registers, so the
    // model matrix takes 0 to 3 and the camera matrix starts at 4.
    SRegisters r{0, 4, 0};
    D3DXCONSTANT_DESC k;
    UINT n = 1;
    if (SUCCEEDED(m->GetVSTable()->GetConstantDesc(m->GetVSConstantByName("model_matrix"), &k, &n)))
        r.dwModel = k.RegisterIndex;
    // GetConstantDesc reads the count as the room in the array and writes back the number found,
    // so it is set to 1 again before each call.
    n = 1;
    if (SUCCEEDED(m->GetVSTable()->GetConstantDesc(m->GetVSConstantByName("camera_matrix"), &k, &n)))
        r.dwCamera = k.RegisterIndex;
    n = 1;
    if (SUCCEEDED(m->GetPSTable()->GetConstantDesc(m->GetPSConstantByName("diffuse_color"), &k, &n)))
        r.dwDiffuse = k.RegisterIndex;
    return r;
}

// Takes seconds per frame: 2 ms for 6,000 groups print as 3,000,000 groups/s. The ratio is raw
// time over our time, so 1 means as fast as the raw loop and higher is better.
void PrintGroups(const char* lpWhat, double fOurs, double fRaw, double fTarget)
{
    const double n = static_cast<double>(kInstances) * kGroups;
    std::printf("%-36s %10.0f groups/s   raw loop %10.0f groups/s   ratio %.2fx (target >= %.1fx)\n", lpWhat, n / fOurs,
                n / fRaw, fRaw / fOurs, fTarget);
}

void BenchInstances(CGraphics_System& s)
{
    gbEditor = 1;
    wchar_t szFolder[MAX_PATH];
    GetTempPathW(MAX_PATH, szFolder);
    const std::wstring kPath = std::wstring(szFolder) + L"bench_instance.material";
    HANDLE h = CreateFileW(kPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD dw = 0;
    WriteFile(h, kInstanceMaterial, static_cast<DWORD>(std::strlen(kInstanceMaterial)), &dw, nullptr);
    // The file was opened without sharing, so it must be closed before MakeInstanceModel has the
    // material manager open it.
    CloseHandle(h);
    CGraphics_Model kModel;
    MakeInstanceModel(s, kModel, kPath.c_str());
    CGraphics_Material* lpMaterial = kModel.GetMaterialSet(0)->kMaterials[0]->kMaterial;
    if (!lpMaterial || !lpMaterial->GetVS() || !lpMaterial->GetPS())
    {
        std::printf("instance material not built: instances not measured\n");
        return;
    }
    IDirect3DDevice9* d = s.GetDevice();
    CGraphics_Camera kCamera;
    kCamera.GetCameraMatrix() = MatrixIdentity();
    const CMath_Matrix4x4 kMatrix = MatrixIdentity();

    CEngine_ModelRenderer::SModelRenderDataEx e;
    e.lpCamera = &kCamera;
    e.kModelMatrix = kMatrix;
    e.kOptimizationData.dwUseStateBlocks = 1;
    // All calls share the one e, taken by reference, so what its optimization data holds carries
    // over from call to call until ReleaseStateBlocks after the last round.
    auto kEx = [&] {
        for (int i = 0; i < kInstances; ++i)
            CEngine_ModelRenderer::RenderModelEx(&kModel, &e, 0.0f);
    };
    CEngine_ModelRenderer::SModelRenderData r;
    r.lpCamera = &kCamera;
    r.kModelMatrix = kMatrix;
    auto kDef = [&] {
        for (int i = 0; i < kInstances; ++i)
            CEngine_ModelRenderer::RenderDefModel(&kModel, &r);
    };
    const SRegisters k = RegistersOf(lpMaterial);
    const float kColour[4] = {1, 1, 1, 1};
    D3DXMATRIX kTransposed;
    // The shader expects a matrix column in each register, while the matrix is stored by rows for
    // row vectors, hence the transpose. An identity comes out unchanged, but another matrix would
    // not. The cast needs sixteen floats in a row.
    D3DXMatrixTranspose(&kTransposed, reinterpret_cast<const D3DXMATRIX*>(&kMatrix));
    auto kRaw = [&] {
        // Material and vertex buffer are begun once per frame, outside both loops. What remains
        // per group is three constant uploads and one draw, the least work the renderer can be
        // held against.
        lpMaterial->Begin();
        kModel.BeginAnimated();
        for (int i = 0; i < kInstances; ++i)
            for (unsigned long g = 0; g < kGroups; ++g)
            {
                const CGraphics_Model::CGeometry* lpGeometry = kModel.GetGeometry(0);
                d->SetVertexShaderConstantF(k.dwModel, &kTransposed.m[0][0], 4);
                d->SetVertexShaderConstantF(k.dwCamera, &kTransposed.m[0][0], 4);
                d->SetPixelShaderConstantF(k.dwDiffuse, kColour, 1);
                // A group is a range of the baked buffer: its first vertex and its number of
                // triangles, here two.
                d->DrawPrimitive(D3DPT_TRIANGLELIST, static_cast<UINT>(lpGeometry->iFirstVertex[g]),
                                 static_cast<UINT>(lpGeometry->iNumFaces[g]));
            }
    };
    double fEx = 1e9, fDef = 1e9, fRaw = 1e9;
    // This k hides the registers of the same name inside the loop. kRaw still sees the registers,
    // because it captured them where it was written.
    for (int k = 0; k < kRounds; ++k)
    {
        fEx = std::min(fEx, TimeFrames(s, kEx));
        fDef = std::min(fDef, TimeFrames(s, kDef));
        fRaw = std::min(fRaw, TimeFrames(s, kRaw));
    }
    PrintGroups("RenderModelEx, state blocks", fEx, fRaw, 0.7);
    PrintGroups("RenderDefModel", fDef, fRaw, 0.5);
    e.kOptimizationData.ReleaseStateBlocks();

    // Raw mode: the model's baked buffer with an index buffer over it, one
    // indexed draw per call.
    const unsigned long dwVertices = 3 * 2 * kGroups;
    CGraphics_IndexBuffer kIndices;
    // The indices are 32 bits wide to match the unsigned long written below, which has four bytes
    // on Windows.
    s.CreateIndexBuffer(&kIndices, 32, CGraphics_IndexBuffer::Kind_Static, dwVertices);
    if (unsigned long* lpIndex = static_cast<unsigned long*>(kIndices.Lock(dwVertices)))
    {
        // Baking writes three vertices per face and shares none, so index i simply names vertex i,
        // and the 36 indices give the 12 triangles in their baked order.
        for (unsigned long i = 0; i < dwVertices; ++i)
            lpIndex[i] = i;
        kIndices.UnLock();
    }
    CEngine_ModelRenderer::SModelRenderDataEx x;
    x.lpCamera = &kCamera;
    x.kModelMatrix = kMatrix;
    // The calls below pass no model, so the buffer, the triangle count and the material have to
    // come from x. The buffer still belongs to kModel, which must outlive these draws.
    x.kVBRenderData.lpVertexBuffer = kModel.GetVB();
    x.kVBRenderData.dwNumTriangles = 2 * kGroups;
    x.kVBRenderData.dwIndexed = 1;
    x.kMaterialData.lpOverrideMaterial = lpMaterial;
    x.kOptimizationData.dwUseStateBlocks = 1;
    auto kRawEx = [&] {
        kIndices.Begin();
        kModel.GetVB()->Begin(1);
        // Set once the vertex buffer has been begun, so the flag agrees with the device. Index and
        // vertex buffer are bound once per frame for all the calls, as in the raw loop beside it.
        x.kOptimizationData.dwVertexBufferSet = 1;
        for (int i = 0; i < kInstances; ++i)
            CEngine_ModelRenderer::RenderModelEx(nullptr, &x, 0.0f);
        kIndices.End();
    };
    auto kRawLoop = [&] {
        lpMaterial->Begin();
        kIndices.Begin();
        kModel.GetVB()->Begin(1);
        for (int i = 0; i < kInstances; ++i)
        {
            d->SetVertexShaderConstantF(k.dwModel, &kTransposed.m[0][0], 4);
            d->SetVertexShaderConstantF(k.dwCamera, &kTransposed.m[0][0], 4);
            d->SetPixelShaderConstantF(k.dwDiffuse, kColour, 1);
            // One draw covers all six groups: 36 vertices from index 0, 12 triangles.
            d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, dwVertices, 0, 2 * kGroups);
        }
        kIndices.End();
    };
    double fRawEx = 1e9, fRawLoop = 1e9;
    for (int k = 0; k < kRounds; ++k)
    {
        fRawEx = std::min(fRawEx, TimeFrames(s, kRawEx));
        fRawLoop = std::min(fRawLoop, TimeFrames(s, kRawLoop));
    }
    // Counts draws and not groups: a frame is 1,000 of them here, so these figures do not compare
    // with the lines from PrintGroups.
    std::printf("%-36s %10.0f draws/s    raw loop %10.0f draws/s    ratio %.2fx (target >= 0.7x)\n",
                "RenderModelEx raw, indexed", kInstances / fRawEx, kInstances / fRawLoop, fRawLoop / fRawEx);
    // Released while the device is still there; the system in main outlives this function.
    x.kOptimizationData.ReleaseStateBlocks();
    DeleteFileW(kPath.c_str());
}
} // namespace

// Loading needs no device and runs first, so its figures are printed even where the device cannot
// be created. That case ends with 0, not as a failure.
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
    BenchInstances(s);
    return 0;
}
