// The renderers on the device, each beside a plain loop on the same device
// and material: 10,000 sprite quads per frame (and with a texture change
// every 10 quads) beside pre-made clip-space vertices written into a dynamic
// buffer and one draw; 19,999 lines beside a plain dynamic buffer and one
// line-list draw; 1,000 primitive shapes beside raw constant sets and draws
// over the same buffer ranges; 100 polygon objects of 1,000 triangles each
// through RefreshVertexBuffer and RenderObject beside a raw lock, memcpy and
// DrawIndexedPrimitive per object.
#include "bench_device.h"
#include "core_graphics_camera.h"
#include "core_graphics_linerenderer.h"
#include "core_graphics_polygonrenderer.h"
#include "core_graphics_primitiverenderer.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"
#include "core_graphics_vertexbuffer.h"
#include "core_system_init.h"
#include "core_templates_resourcekinds.h"

#include <windows.h>
#include <d3dx9.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Measures each renderer and then a hand-written Direct3D 9 loop that draws the same thing, and
// prints plain time over ours. The plain loops are not independent: they borrow the renderers'
// materials, vertices, buffer ranges and vertex declaration, so they need the renderer alive and,
// for sprites and polygons, already filled. Both sides go through TimeFrames with the same frame
// count. The buffers of the plain loops are created before their timing starts and released after
// it.
const int kFrames = 40;
const int kQuads = 10000;
const int kLines = 19999;
const int kShapes = 1000;

// Seconds per frame over kFrames frames after a warm-up.
template <class F> double TimeFrames(CGraphics_System& s, F kFrame)
{
    return TimeDeviceFrames(s, kFrames, 5, BenchFrame_DeviceScene, kFrame);
}

// Refills the sprite renderer from nothing and draws it, as one frame's work. A dEvery of 0 means
// one texture throughout.
void AddQuads(CGraphics_SpriteRenderer* sr, IDirect3DTexture9* lpA, IDirect3DTexture9* lpB, int dEvery)
{
    sr->Clear();
    sr->SetTexture(lpA, 0);
    for (int i = 0; i < kQuads; ++i)
    {
        // dEvery is tested first, since a modulo by zero would follow otherwise. With 10, quads 0
        // to 9 use lpA, 10 to 19 lpB, 20 to 29 lpA again: 1,000 runs in all.
        if (dEvery && i % dEvery == 0)
            sr->SetTexture((i / dEvery) % 2 ? lpB : lpA, 0);
        // The largest corner is 379 + 16 = 395 by 279 + 16 = 295, inside the 400 x 300 that main
        // asks for.
        sr->AddTexturedAlphaQuad(static_cast<float>(i % 380), static_cast<float>(i % 280), 16, 16, 0, 0, 1, 1,
                                 0.5f);
    }
    sr->Render();
}

// The plain sprite loop: the same six vertices per quad, already in clip
// coordinates, written into a dynamic buffer, one draw.
double PlainSprites(CGraphics_System& s, CGraphics_SpriteRenderer* sr, IDirect3DTexture9* lpTexture)
{
    IDirect3DDevice9* d = s.GetDevice();
    // Run once, untimed, only to fill the renderer's vertex list; the copy below counts on Render
    // leaving those vertices in place.
    AddQuads(sr, lpTexture, lpTexture, 0);
    std::vector<SpriteVertex> kSource(sr->GetVertices().GetData(), sr->GetVertices().GetData() + kQuads * 6);
    IDirect3DVertexBuffer9* lpVB = nullptr;
    d->CreateVertexBuffer(kQuads * 6 * sizeof(SpriteVertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0,
                          D3DPOOL_DEFAULT, &lpVB, nullptr);
    // The 0 returned here shows up as a ratio of 0.00 in the printed line.
    if (!lpVB)
        return 0;
    CGraphics_Material* m = sr->GetMaterial();
    double f = TimeFrames(s, [&] {
        void* p = nullptr;
        // Discard hands back fresh memory instead of waiting for the GPU to finish with the last
        // frame's. The old content is lost, so the whole buffer has to be written every time.
        if (SUCCEEDED(lpVB->Lock(0, 0, &p, D3DLOCK_DISCARD)))
        {
            SpriteVertex* v = static_cast<SpriteVertex*>(p);
            for (size_t i = 0; i < kSource.size(); ++i)
                v[i] = kSource[i];
            lpVB->Unlock();
        }
        sr->GetVB()->Begin(1);
        m->Begin();
        // Stream and texture are set after both Begin calls, so the draw reads lpVB and lpTexture
        // whatever those calls have bound.
        d->SetStreamSource(0, lpVB, 0, sizeof(SpriteVertex));
        d->SetTexture(0, lpTexture);
        d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, kQuads * 2);
    });
    lpVB->Release();
    return f;
}

// kPoints holds ten floats per line, two vertices of five, and must cover kLines lines, because
// the draw takes its count from that constant and not from the vector.
double PlainLines(CGraphics_System& s, CGraphics_PrimitiveRenderer* pr, const std::vector<float>& kPoints)
{
    IDirect3DDevice9* d = s.GetDevice();
    IDirect3DVertexBuffer9* lpVB = nullptr;
    const UINT dwBytes = static_cast<UINT>(kPoints.size() * sizeof(float));
    d->CreateVertexBuffer(dwBytes, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &lpVB, nullptr);
    if (!lpVB)
        return 0;
    double f = TimeFrames(s, [&] {
        void* p = nullptr;
        if (SUCCEEDED(lpVB->Lock(0, 0, &p, D3DLOCK_DISCARD)))
        {
            memcpy(p, kPoints.data(), dwBytes);
            lpVB->Unlock();
        }
        pr->Begin();
        // The stride is 20 bytes: three floats of position and two more that main leaves at 0.
        d->SetStreamSource(0, lpVB, 0, 5 * sizeof(float));
        d->DrawPrimitive(D3DPT_LINELIST, 0, kLines);
    });
    lpVB->Release();
    return f;
}

// The raw shape loop: the two constants by register, the same draws.
double PlainShapes(CGraphics_System& s, CGraphics_PrimitiveRenderer* pr)
{
    IDirect3DDevice9* d = s.GetDevice();
    ID3DXConstantTable* t = pr->GetMaterial()->GetVSTable();
    D3DXCONSTANT_DESC kMatrix{}, kColor{};
    // The count is read as well as written: it tells D3DX how many descriptions fit, so it is set
    // to 1 again before each call.
    UINT n = 1;
    t->GetConstantDesc(t->GetConstantByName(nullptr, "camera_matrix"), &kMatrix, &n);
    n = 1;
    t->GetConstantDesc(t->GetConstantByName(nullptr, "diffuse_color"), &kColor, &n);
    std::printf("  (plain loop registers: matrix c%u, colour c%u)\n", kMatrix.RegisterIndex, kColor.RegisterIndex);
    const float kColour[4] = {1, 0, 0, 1};
    D3DXMATRIX m;
    // The same scale as kShape in main; the two have to change together for the loops to draw
    // equal shapes.
    D3DXMatrixScaling(&m, 0.02f, 0.02f, 0.02f);
    D3DXMATRIX kTransposed;
    // SetVertexShaderConstantF copies the floats as they lie, without the transposing that the
    // D3DX table's SetMatrix does for column-major matrices. A uniform scale equals its own
    // transpose, so the step starts to matter once the matrix holds a translation.
    D3DXMatrixTranspose(&kTransposed, &m);
    return TimeFrames(s, [&] {
        pr->Begin();
        pr->SetDefaultTexture();
        for (int i = 0; i < kShapes; ++i)
        {
            // Cycles through ids 0 to 12. 1,000 is 76 * 13 + 12, so id 12 is drawn 76 times and
            // the others 77 times.
            const unsigned long id = static_cast<unsigned long>(i % 13);
            d->SetVertexShaderConstantF(kMatrix.RegisterIndex, &kTransposed.m[0][0], 4);
            d->SetVertexShaderConstantF(kColor.RegisterIndex, kColour, 1);
            const UINT f = pr->GetFirstVertex(id);
            // The counts are primitives, not vertices, and each start is relative to the shape's
            // first vertex. They repeat the layout of the renderer's buffer by hand, so a change
            // to a shape there must be made here too.
            switch (id)
            {
            case 0: d->DrawPrimitive(D3DPT_LINELIST, f, 12); break;
            case 1:
                // A fan cannot be joined to the next one, so this takes six draws. Two triangles
                // use four vertices, which puts the fans at f, f + 4, up to f + 20.
                for (UINT k = 0; k < 6; ++k)
                    d->DrawPrimitive(D3DPT_TRIANGLEFAN, f + 4 * k, 2);
                break;
            case 2: d->DrawPrimitive(D3DPT_TRIANGLEFAN, f, 2); break;
            case 3: d->DrawPrimitive(D3DPT_LINELIST, f, 22); break;
            case 4:
            case 5:
            // A strip of 100 segments reads 101 vertices.
            case 6: d->DrawPrimitive(D3DPT_LINESTRIP, f, 100); break;
            case 7:
            case 8:
            case 9: d->DrawPrimitive(D3DPT_LINELIST, f, 1); break;
            case 10:
                // A fan of 20 triangles reads 22 vertices, hence the second one at f + 22.
                d->DrawPrimitive(D3DPT_TRIANGLEFAN, f, 20);
                d->DrawPrimitive(D3DPT_TRIANGLEFAN, f + 22, 20);
                break;
            case 11: d->DrawPrimitive(D3DPT_TRIANGLESTRIP, f, 2110); break;
            default:
                d->DrawPrimitive(D3DPT_TRIANGLEFAN, f, 20);
                d->DrawPrimitive(D3DPT_TRIANGLEFAN, f + 22, 20);
                // The two fans take 44 vertices, so the strip begins at f + 44; its 40 triangles
                // read 42 more.
                d->DrawPrimitive(D3DPT_TRIANGLESTRIP, f + 44, 40);
                break;
            }
        }
    });
}

// Takes seconds and prints milliseconds. The speed is plain over ours: 4 ms against a plain 2 ms
// gives 0.50x, and higher is better for the renderer.
void Print(const char* lpWhat, double fOurs, double fPlain, double fTarget)
{
    std::printf("%-44s ours %8.3f ms  plain %8.3f ms  speed %.2fx the plain loop (target >= %.2fx)\n", lpWhat,
                fOurs * 1e3, fPlain * 1e3, fPlain / fOurs, fTarget);
}

const int kObjects = 100;
const int kObjectTriangles = 1000;

// The three constant names are looked up as strings in BenchPolygons and must stay the same in
// both places.
const char* const kPolygonMaterial =
    "{\r\n\taddstate:\r\n\t{\r\n\t\talphatest: 0\r\n\t}\r\n\taddvertexshader:\r\n\t{\r\n"
    "\t\tfloat4x4 model_matrix;\r\n\t\tfloat4x4 camera_matrix;\r\n"
    "\t\tfloat4 main(float3 p : POSITION) : POSITION\r\n\t\t{\r\n"
    "\t\t\treturn mul(mul(float4(p, 1), model_matrix), camera_matrix);\r\n\t\t}\r\n\t}\r\n"
    "\taddpixelshader:\r\n\t{\r\n\t\tfloat4 diffuse_color;\r\n"
    "\t\tfloat4 main() : COLOR\r\n\t\t{\r\n\t\t\treturn diffuse_color;\r\n\t\t}\r\n\t}\r\n}\r\n";

// The polygon objects beside the raw loop: the same lists copied into
// dynamic buffers of their own and drawn with the same material and
// constants by register.
void BenchPolygons(CGraphics_System& s)
{
    wchar_t szFolder[MAX_PATH];
    GetTempPathW(MAX_PATH, szFolder);
    // GetTempPathW ends its result with a backslash, so the name can follow directly.
    const std::wstring kPath = std::wstring(szFolder) + L"bench_polygon.material";
    HANDLE h = CreateFileW(kPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD dw = 0;
    WriteFile(h, kPolygonMaterial, static_cast<DWORD>(std::strlen(kPolygonMaterial)), &dw, nullptr);
    // The file was opened with no sharing, so it must be closed before the material manager can
    // open it by path.
    CloseHandle(h);
    TResourceManager<CGraphics_Material>::THandleR kMaterial;
    s.GetMaterialManager()->CreateResource(kMaterial, kPath.c_str(), 0, 3);
    CGraphics_Material* m = kMaterial;
    if (!m || !m->GetVS() || !m->GetPS())
    {
        std::printf("polygon material not built: polygons not measured\n");
        return;
    }
    CGraphics_PolygonRenderer* pr = s.GetPolygonRenderer();
    std::vector<CGraphics_PolygonRenderer::CRenderableObject*> kList;
    for (int o = 0; o < kObjects; ++o)
    {
        CGraphics_PolygonRenderer::CRenderableObject* p = pr->AddRenderingObject();
        for (int i = 0; i < kObjectTriangles; ++i)
        {
            // The column repeats every 100 triangles and each object has its own row. At 0.001 a
            // side the triangles cover next to no pixels, which leaves the cost of the calls.
            const float x = 0.001f * static_cast<float>(i % 100) - 0.5f, y = 0.001f * static_cast<float>(o);
            p->AddTriangle(CMath_Vector3(x, y, 0.5f), CMath_Vector3(x + 0.001f, y, 0.5f),
                           CMath_Vector3(x, y + 0.001f, 0.5f));
        }
        p->SetMaterial(kMaterial);
        kList.push_back(p);
    }
    CGraphics_Camera kCamera;
    // With an identity camera matrix the camera leaves the positions as they are, so x, y and the
    // depth of 0.5 are already clip coordinates.
    kCamera.GetCameraMatrix() = MatrixIdentity();
    CGraphics_PolygonRenderer::SSceneRenderData kScene;
    kScene.lpCamera = &kCamera;
    const double fOurs = TimeFrames(s, [&] {
        for (CGraphics_PolygonRenderer::CRenderableObject* p : kList)
        {
            // The refill is repeated every frame although the triangles never change; the raw loop
            // matches it with its lock and copy.
            p->RefreshVertexBuffer();
            pr->RenderObject(&kScene, p);
        }
    });

    IDirect3DDevice9* d = s.GetDevice();
    // Three vertices per triangle, none shared: 3,000. The same number serves as the index count,
    // at 4 bytes for each 32-bit index.
    const UINT dwVertices = 3 * kObjectTriangles;
    std::vector<IDirect3DVertexBuffer9*> kVB(kObjects, nullptr);
    std::vector<IDirect3DIndexBuffer9*> kIB(kObjects, nullptr);
    for (int o = 0; o < kObjects; ++o)
    {
        d->CreateVertexBuffer(dwVertices * sizeof(CGraphics_Model::ModelVertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                              0, D3DPOOL_DEFAULT, &kVB[o], nullptr);
        d->CreateIndexBuffer(dwVertices * 4, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DFMT_INDEX32, D3DPOOL_DEFAULT,
                             &kIB[o], nullptr);
    }
    D3DXCONSTANT_DESC kModel{}, kView{}, kColour{};
    UINT n = 1;
    m->GetVSTable()->GetConstantDesc(m->GetVSConstantByName("model_matrix"), &kModel, &n);
    n = 1;
    m->GetVSTable()->GetConstantDesc(m->GetVSConstantByName("camera_matrix"), &kView, &n);
    n = 1;
    m->GetPSTable()->GetConstantDesc(m->GetPSConstantByName("diffuse_color"), &kColour, &n);
    // The identity is its own transpose, so it can go to the registers as it stands.
    const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float kWhite[4] = {1, 1, 1, 1};
    const double fRaw = TimeFrames(s, [&] {
        m->Begin();
        // The raw buffers carry no layout themselves, so the first object's declaration describes
        // them; it has to fit ModelVertex, whose size is the stride below.
        d->SetVertexDeclaration(kList[0]->GetVB()->GetD3DVertexDeclaration());
        for (int o = 0; o < kObjects; ++o)
        {
            void* p = nullptr;
            if (SUCCEEDED(kVB[o]->Lock(0, 0, &p, D3DLOCK_DISCARD)))
            {
                // Copies a fixed size, not the list's own: it relies on AddTriangle having stored
                // three vertices, and for the copy below three indices, per triangle.
                std::memcpy(p, kList[o]->GetVertexList()->GetData(), dwVertices * sizeof(CGraphics_Model::ModelVertex));
                kVB[o]->Unlock();
            }
            if (SUCCEEDED(kIB[o]->Lock(0, 0, &p, D3DLOCK_DISCARD)))
            {
                std::memcpy(p, kList[o]->GetIndexList()->GetData(), dwVertices * 4);
                kIB[o]->Unlock();
            }
            d->SetStreamSource(0, kVB[o], 0, sizeof(CGraphics_Model::ModelVertex));
            d->SetIndices(kIB[o]);
            d->SetVertexShaderConstantF(kModel.RegisterIndex, kIdentity, 4);
            d->SetVertexShaderConstantF(kView.RegisterIndex, kIdentity, 4);
            d->SetPixelShaderConstantF(kColour.RegisterIndex, kWhite, 1);
            d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, dwVertices, 0, kObjectTriangles);
        }
        // The device keeps a reference to a bound index buffer; with none bound after the last
        // frame, the Release calls below are not held up by it.
        d->SetIndices(nullptr);
    });
    Print("100 polygon objects of 1,000 triangles", fOurs, fRaw, 0.6);
    for (int o = 0; o < kObjects; ++o)
    {
        if (kVB[o])
            kVB[o]->Release();
        if (kIB[o])
            kIB[o]->Release();
    }
    // Only now, because the raw loop reads the objects' lists in every frame. The pointers in
    // kList are not to be used after this.
    pr->DeleteAllRenderingObjects();
    DeleteFileW(kPath.c_str());
}
} // namespace

int main()
{
    InitializeCore(GetModuleHandleW(nullptr));
    HWND hWindow = MakeWindow(L"BenchRenderers", 400, 300);
    CBenchSystem s;
    if (s.Create(1, hWindow) != Res_Ok)
    {
        std::printf("no device\n");
        return 1;
    }
    CGraphics_SpriteRenderer* sr = s.GetSpriteRenderer();
    CGraphics_PrimitiveRenderer* pr = s.GetPrimitiveRenderer();
    CGraphics_Texture kA, kB;
    s.CreateTexture(&kA, L"textures\\white.tga", 0);
    s.CreateTexture(&kB, L"textures\\black.tga", 0);
    std::printf("averages of %d frames\n", kFrames);

    const double fSprites = TimeFrames(s, [&] { AddQuads(sr, kA.GetTexture(), kA.GetTexture(), 0); });
    const double fPlainSprites = PlainSprites(s, sr, kA.GetTexture());
    Print("10,000 textured quads", fSprites, fPlainSprites, 0.5);
    const double fSwitching = TimeFrames(s, [&] { AddQuads(sr, kA.GetTexture(), kB.GetTexture(), 10); });
    // Set against the plain loop with a single texture, so this ratio includes the price of the
    // 1,000 texture settings; it has no target.
    std::printf("%-44s ours %8.3f ms  (%.2fx the plain loop)\n", "  with a texture change every 10 quads",
                fSwitching * 1e3, fPlainSprites / fSwitching);

    CGraphics_LineRenderer lr;
    lr.Create(&s);
    std::vector<float> kPoints;
    for (int i = 0; i < kLines; ++i)
    {
        // 200 columns from -1 to 0.99, reused about 100 times each; every line runs the full
        // height and leans by 0.005.
        const float x = static_cast<float>(i % 200) * 0.01f - 1.0f;
        const float kLine[10] = {x, -1, 0.5f, 0, 0, x + 0.005f, 1, 0.5f, 0, 0};
        kPoints.insert(kPoints.end(), kLine, kLine + 10);
    }
    CMath_Matrix4x4 kIdentity = MatrixScale(1.0f);
    const double fLines = TimeFrames(s, [&] {
        // Floats 0 to 2 and 5 to 7 of each group of ten are the two end points. The lines are
        // added anew in every frame, so ours includes the cost of collecting them.
        for (int i = 0; i < kLines; ++i)
            lr.AddLine(CMath_Vector3(&kPoints[i * 10]), CMath_Vector3(&kPoints[i * 10 + 5]));
        lr.Render(kIdentity, CMath_Color(1, 1, 1, 1));
    });
    const double fPlainLines = PlainLines(s, pr, kPoints);
    // A second reading, only printed, to show how far the figure drifts; the ratio below uses the
    // first one.
    std::printf("  (ours again after the plain loop: %.3f ms)\n", TimeFrames(s, [&] {
                    for (int i = 0; i < kLines; ++i)
                        lr.AddLine(CMath_Vector3(&kPoints[i * 10]), CMath_Vector3(&kPoints[i * 10 + 5]));
                    lr.Render(kIdentity, CMath_Color(1, 1, 1, 1));
                }) * 1e3);
    Print("19,999 lines", fLines, fPlainLines, 0.8);

    // Small shapes: the cost of the calls, not of filling pixels.
    CMath_Matrix4x4 kShape = MatrixScale(0.02f);
    // One Begin and one default texture cover all 1,000 shapes, as in PlainShapes, so the
    // difference lies in the calls per shape.
    const double fShapes = TimeFrames(s, [&] {
        pr->Begin();
        pr->SetDefaultTexture();
        for (int i = 0; i < kShapes; ++i)
            pr->Render(static_cast<unsigned long>(i % 13), kShape, CMath_Color(1, 0, 0, 1));
        pr->End();
    });
    const double fPlainShapes = PlainShapes(s, pr);
    std::printf("  (ours again after the plain loop: %.3f ms)\n", TimeFrames(s, [&] {
                    pr->Begin();
                    pr->SetDefaultTexture();
                    for (int i = 0; i < kShapes; ++i)
                        pr->Render(static_cast<unsigned long>(i % 13), kShape, CMath_Color(1, 0, 0, 1));
                }) * 1e3);
    Print("1,000 primitive shapes", fShapes, fPlainShapes, 0.8);
    BenchPolygons(s);

    // The line renderer and the textures were made through s, so they go before it, and the window
    // goes last because s was created on it.
    lr.Destroy();
    kA.Destroy();
    kB.Destroy();
    s.Destroy();
    DestroyWindow(hWindow);
    return 0;
}
