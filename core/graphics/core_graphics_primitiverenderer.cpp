// The primitive renderer: the shape table and its draws.
#include <windows.h>
#include <cmath>
#include <new>
#include <d3dx9.h>

#include "core_graphics_primitiverenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"
#include "core_graphics_vertexbuffer.h"
#include "core_math_tables.h"
#include "core_system_memory.h"
#include "core_templates_resourcekinds.h"

namespace
{
// Draws a fixed set of shapes from one static vertex buffer. Create has WriteShapes fill the
// buffer and note in dwFirst where each shape starts; Render uploads matrix and colour, and
// DrawShape draws from that start with hard-coded counts. Those counts must match what the Put
// functions write, so the two change together. Render binds neither buffer, material nor texture:
// call Begin first, then SetTexture or SetDefaultTexture.
const unsigned long PrimitiveDescription[] = {4, 0, 2, 5, 0, 0};
typedef CGraphics_PrimitiveRenderer::PrimitiveVertex PVertex;

// Returns the slot after the vertex written. The shape writers hand this pointer on, so shapes lie
// back to back. Only the horizontal quad passes texture coordinates; the rest keep (0, 0).
PVertex* Put(PVertex* p, float x, float y, float z, float u = 0.0f, float v = 0.0f)
{
    *p = PVertex{x, y, z, u, v};
    return p + 1;
}

// A line list repeats shared corners: two rings of 4 edges and 4 uprights give 12 lines, 24
// vertices. The axis shapes borrow edges from here, so a new edge order would move them.
PVertex* PutLineBox(PVertex* p)
{
    static const float kRing[5][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    for (int y = 0; y < 2; ++y)
        for (int i = 0; i < 4; ++i)
        {
            p = Put(p, kRing[i][0], static_cast<float>(y), kRing[i][1]);
            p = Put(p, kRing[i + 1][0], static_cast<float>(y), kRing[i + 1][1]);
        }
    for (int i = 0; i < 4; ++i)
    {
        p = Put(p, kRing[i][0], 0.0f, kRing[i][1]);
        p = Put(p, kRing[i][0], 1.0f, kRing[i][1]);
    }
    return p;
}

// Spans -1 to 1, while the line box spans 0 to 1, so one matrix does not fit both. Each group of
// four corners runs around one face, ready for its own fan.
PVertex* PutBox(PVertex* p)
{
    static const float kFaces[24][3] = {
        {-1, 1, 1},  {-1, -1, 1},  {-1, -1, -1}, {-1, 1, -1}, {1, 1, 1},    {1, -1, 1},  {-1, -1, 1}, {-1, 1, 1},
        {1, 1, -1},  {1, -1, -1},  {1, -1, 1},   {1, 1, 1},   {-1, 1, -1},  {-1, -1, -1}, {1, -1, -1}, {1, 1, -1},
        {-1, 1, 1},  {-1, 1, -1},  {1, 1, -1},   {1, 1, 1},   {-1, -1, -1}, {-1, -1, 1}, {1, -1, 1},  {1, -1, -1}};
    for (int i = 0; i < 24; ++i)
        p = Put(p, kFaces[i][0], kFaces[i][1], kFaces[i][2]);
    return p;
}

// Eleven lines each way, 10 units long and 1 apart, make 22 lines from 44 vertices.
PVertex* PutGrid(PVertex* p)
{
    for (int i = 0; i <= 10; ++i)
    {
        p = Put(p, 0.0f, 0.0f, static_cast<float>(i));
        p = Put(p, 10.0f, 0.0f, static_cast<float>(i));
    }
    for (int i = 0; i <= 10; ++i)
    {
        p = Put(p, static_cast<float>(i), 0.0f, 0.0f);
        p = Put(p, static_cast<float>(i), 0.0f, 10.0f);
    }
    return p;
}

// Circle axes: 0 XZ (sin, 0, cos), 1 XY (sin, cos, 0), 2 YZ (0, sin, cos).
PVertex* PutCircle(PVertex* p, int dPlane)
{
    // Index 1000 wraps to 0, so the last of the 101 points equals the first and the strip of 100
    // lines closes.
    for (unsigned long k = 0; k <= 1000; k += 10)
    {
        const float s = Math_GetSin(k % 1000), c = Math_GetCos(k % 1000);
        p = dPlane == 0 ? Put(p, s, 0.0f, c) : (dPlane == 1 ? Put(p, s, c, 0.0f) : Put(p, 0.0f, s, c));
    }
    return p;
}

// 21 rim points (-sin, y, cos) from step dwFrom by dStep.
PVertex* PutRim(PVertex* p, float y, long dFrom, long dStep)
{
    // A negative step reverses the winding, but k must not drop below 0: -50 cast to 32-bit
    // unsigned gives 4294967246, and % 1000 makes that 246 instead of 950.
    for (long i = 0, k = dFrom; i <= 20; ++i, k += dStep)
    {
        const unsigned long dwK = static_cast<unsigned long>(k) % 1000;
        p = Put(p, -Math_GetSin(dwK), y, Math_GetCos(dwK));
    }
    return p;
}

// Each of the 32 bands is a strip of 33 vertex pairs. A band ends where the next begins, since a
// full turn returns to the same point, so the joining triangles have no area and one strip covers
// all 2112 vertices. The even 66 vertices per band keep the winding the same from band to band.
PVertex* PutSphere(PVertex* p)
{
    for (int i = 0; i < 32; ++i)
    {
        const float a0 = -0.09817477f * static_cast<float>(i), a1 = -0.09817477f * static_cast<float>(i + 1);
        for (int j = 0; j <= 32; ++j)
        {
            const float f = -0.19634955f * static_cast<float>(j);
            p = Put(p, std::sin(f) * std::sin(a0), std::cos(a0), std::cos(f) * std::sin(a0));
            p = Put(p, std::sin(f) * std::sin(a1), std::cos(a1), std::cos(f) * std::sin(a1));
        }
    }
    return p;
}

// Two caps of 22 vertices (centre and 21 rim points), then 21 bottom and top pairs for the side:
// the parts start at offsets 0, 22 and 44.
PVertex* PutCylinder(PVertex* p)
{
    p = Put(p, 0.0f, 0.0f, 0.0f);
    p = PutRim(p, 0.0f, 0, 50);
    p = Put(p, 0.0f, 1.0f, 0.0f);
    p = PutRim(p, 1.0f, 0, 50);
    for (unsigned long k = 0; k <= 1000; k += 50)
    {
        const float s = Math_GetSin(k % 1000), c = Math_GetCos(k % 1000);
        p = Put(p, s, 0.0f, c);
        p = Put(p, s, 1.0f, c);
    }
    return p;
}
} // namespace

// Writes 2641 vertices in all, so the memory passed in must hold at least that many.
void CGraphics_PrimitiveRenderer::WriteShapes(PrimitiveVertex* lpVertices, unsigned long* lpFirst)
{
    PVertex* p = lpVertices;
    // Takes the current write position, so it has to run before the shape's first vertex is put.
    auto Mark = [&](unsigned long dwId) { lpFirst[dwId] = static_cast<unsigned long>(p - lpVertices); };
    Mark(Primitive_LineBox);
    p = PutLineBox(p);
    Mark(Primitive_Box);
    p = PutBox(p);
    Mark(Primitive_HorQuad);
    p = Put(p, 0, 0, 1, 0, 0);
    p = Put(p, 0, 0, 0, 0, 1);
    p = Put(p, 1, 0, 0, 1, 1);
    p = Put(p, 1, 0, 1, 1, 0);
    Mark(Primitive_Grid);
    p = PutGrid(p);
    for (int i = 0; i < 3; ++i)
    {
        // Relies on the three circle ids being consecutive, in the plane order of PutCircle.
        Mark(Primitive_CircleXZ + i);
        p = PutCircle(p, i);
    }
    // The axes add no vertices but reuse line box edges: offset 0 is (0,0,0) to (1,0,0), offset 16
    // the first upright, and offset 6 the fourth bottom edge, (0,0,1) to (0,0,0).
    lpFirst[Primitive_AxisX] = lpFirst[Primitive_LineBox];
    lpFirst[Primitive_AxisY] = lpFirst[Primitive_LineBox] + 16;
    lpFirst[Primitive_AxisZ] = lpFirst[Primitive_LineBox] + 6;
    Mark(Primitive_Cone);
    p = Put(p, 0, 0, 0);
    // The base runs from 1000 down to 0, opposite to the mantle below, because the two are seen
    // from opposite sides.
    p = PutRim(p, 0.0f, 1000, -50);
    p = Put(p, 0, 1, 0);
    p = PutRim(p, 0.0f, 0, 50);
    Mark(Primitive_Sphere);
    p = PutSphere(p);
    Mark(Primitive_Cylinder);
    p = PutCylinder(p);
}

// When the allocation fails lpVB stays null, which is why the other methods test it.
CGraphics_PrimitiveRenderer::CGraphics_PrimitiveRenderer()
    : lpVB(nullptr), hCameraMatrix(nullptr), hDiffuseColor(nullptr), hTexture0(nullptr), dwFirst{},
      dMatrixRegister(-1), dColorRegister(-1), bColumns(1)
{
    lpVB = new (std::nothrow) CGraphics_VertexBuffer;
    if (lpVB)
    {
        IncreaseMemoryCount();
        if (MM)
            MM->AddAllocation(lpVB, L"core_graphics_primitiverenderer", sizeof(CGraphics_VertexBuffer), __LINE__, 1,
                              L"");
    }
}

CGraphics_PrimitiveRenderer::~CGraphics_PrimitiveRenderer()
{
    Destroy();
    if (lpVB)
    {
        if (MM)
            MM->RemoveAllocation(lpVB);
        DecreaseMemoryCount();
        delete lpVB;
        lpVB = nullptr;
    }
}

Result CGraphics_PrimitiveRenderer::Create(CGraphics_System* lpSystem)
{
    SetGraphicsSystem(lpSystem);
    if (lpVB)
    {
        lpVB->SetGraphicsSystem(lpSystem);
        if (lpVB->Create(PrimitiveDescription, CGraphics_VertexBuffer::Kind_Static, BufferVertices) == Res_Ok)
        {
            if (void* lpMemory = lpVB->Lock(BufferVertices))
            {
                WriteShapes(static_cast<PrimitiveVertex*>(lpMemory), dwFirst);
                lpVB->UnLock();
            }
        }
    }
    kMaterial.SetGraphicsSystem(lpSystem);
    kMaterial.SetName(L"shaders\\material_primitiverenderer.fx");
    kMaterial.Create(0);
    // The handles come from the created material, and FindRegisters needs them, so this order
    // matters.
    hCameraMatrix = kMaterial.GetVSConstantByName("camera_matrix");
    hDiffuseColor = kMaterial.GetVSConstantByName("diffuse_color");
    hTexture0 = kMaterial.GetPSConstantByName("Texture0");
    FindRegisters();
    if (lpSystem && lpSystem->GetTextureManager())
        lpSystem->GetTextureManager()->CreateResource(kWhite, L">textures\\white.tga", 0, 3);
    return Res_Ok;
}

// Shapes are drawn by the thousand: the two constants go to their registers
// directly rather than through the constant table.
void CGraphics_PrimitiveRenderer::FindRegisters()
{
    // -1 means no direct register; SetConstants then goes through the material.
    dMatrixRegister = dColorRegister = -1;
    ID3DXConstantTable* t = kMaterial.GetVSTable();
    D3DXCONSTANT_DESC k{};
    UINT n = 1;
    // SetConstants writes exactly four float registers, so a matrix that occupies fewer in the
    // shader must take the other route, or the write would spill into its neighbours.
    if (t && hCameraMatrix && SUCCEEDED(t->GetConstantDesc(hCameraMatrix, &k, &n)) && k.RegisterSet == D3DXRS_FLOAT4 &&
        k.RegisterCount == 4 && (k.Class == D3DXPC_MATRIX_COLUMNS || k.Class == D3DXPC_MATRIX_ROWS))
    {
        dMatrixRegister = static_cast<int>(k.RegisterIndex);
        bColumns = k.Class == D3DXPC_MATRIX_COLUMNS;
    }
    // GetConstantDesc also writes the count back, so it is set again before the second query.
    n = 1;
    if (t && hDiffuseColor && SUCCEEDED(t->GetConstantDesc(hDiffuseColor, &k, &n)) && k.RegisterSet == D3DXRS_FLOAT4 &&
        k.RegisterCount == 1)
        dColorRegister = static_cast<int>(k.RegisterIndex);
}

void CGraphics_PrimitiveRenderer::SetConstants(IDirect3DDevice9* d, const CMath_Matrix4x4& kMatrix,
                                               const CMath_Color& kColor)
{
    if (dMatrixRegister >= 0)
    {
        float f[16];
        // A column matrix keeps one column per register, so the rows are transposed on the way:
        // f[3] takes kMatrix.f[12]. A row matrix is copied straight.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                f[r * 4 + c] = bColumns ? kMatrix.f[c * 4 + r] : kMatrix.f[r * 4 + c];
        d->SetVertexShaderConstantF(static_cast<UINT>(dMatrixRegister), f, 4);
    }
    else
        kMaterial.SetVSMatrix(hCameraMatrix, *reinterpret_cast<const D3DXMATRIX*>(&kMatrix));
    if (dColorRegister >= 0)
    {
        const float c[4] = {kColor.r, kColor.g, kColor.b, kColor.a};
        d->SetVertexShaderConstantF(static_cast<UINT>(dColorRegister), c, 1);
    }
    else
        kMaterial.SetVSVector(hDiffuseColor, CMath_Vector4(kColor.r, kColor.g, kColor.b, kColor.a));
}

Result CGraphics_PrimitiveRenderer::Begin()
{
    if (!lpVB || lpVB->Begin(1) != Res_Ok)
        return Res_Error;
    return kMaterial.Begin();
}

// The sampler stage is looked up in the pixel shader's table, not assumed to be 0. A null texture
// clears that stage.
void CGraphics_PrimitiveRenderer::BindTexture(IDirect3DTexture9* lpTexture)
{
    ID3DXConstantTable* lpTable = kMaterial.GetPSTable();
    if (!lpTable || !hTexture0 || !m_lpGraphicsSystem || !m_lpGraphicsSystem->GetDevice())
        return;
    m_lpGraphicsSystem->GetDevice()->SetTexture(lpTable->GetSamplerIndex(hTexture0), lpTexture);
}

Result CGraphics_PrimitiveRenderer::SetTexture(IDirect3DTexture9* lpTexture)
{
    BindTexture(lpTexture);
    return Res_Ok;
}

Result CGraphics_PrimitiveRenderer::SetDefaultTexture()
{
    CGraphics_Texture* lpWhite = kWhite;
    BindTexture(lpWhite ? lpWhite->GetTexture() : nullptr);
    return Res_Ok;
}

void CGraphics_PrimitiveRenderer::DrawShape(IDirect3DDevice9* d, unsigned long dwId)
{
    const UINT f = dwFirst[dwId];
    switch (dwId)
    {
    case Primitive_LineBox: d->DrawPrimitive(D3DPT_LINELIST, f, 12); break;
    // A fan has a single centre, so each face needs its own draw of two triangles.
    case Primitive_Box:
        for (UINT i = 0; i < 6; ++i)
            d->DrawPrimitive(D3DPT_TRIANGLEFAN, f + 4 * i, 2);
        break;
    case Primitive_HorQuad: d->DrawPrimitive(D3DPT_TRIANGLEFAN, f, 2); break;
    case Primitive_Grid: d->DrawPrimitive(D3DPT_LINELIST, f, 22); break;
    case Primitive_CircleXZ:
    case Primitive_CircleXY:
    case Primitive_CircleYZ: d->DrawPrimitive(D3DPT_LINESTRIP, f, 100); break;
    case Primitive_AxisX:
    case Primitive_AxisY:
    case Primitive_AxisZ: d->DrawPrimitive(D3DPT_LINELIST, f, 1); break;
    case Primitive_Cone:
        d->DrawPrimitive(D3DPT_TRIANGLEFAN, f, 20);
        d->DrawPrimitive(D3DPT_TRIANGLEFAN, f + 22, 20);
        break;
    // A strip of n vertices gives n - 2 triangles: 2112 - 2 = 2110.
    case Primitive_Sphere: d->DrawPrimitive(D3DPT_TRIANGLESTRIP, f, 2110); break;
    case Primitive_Cylinder:
        d->DrawPrimitive(D3DPT_TRIANGLEFAN, f, 20);
        d->DrawPrimitive(D3DPT_TRIANGLEFAN, f + 22, 20);
        d->DrawPrimitive(D3DPT_TRIANGLESTRIP, f + 44, 40);
        break;
    default: break;
    }
}

Result CGraphics_PrimitiveRenderer::Render(unsigned long dwId, const CMath_Matrix4x4& kMatrix,
                                           const CMath_Color& kColor, int bWireframe)
{
    // The id check also keeps the dwFirst lookup in range.
    if (dwId >= NumPrimitives || !m_lpGraphicsSystem || !m_lpGraphicsSystem->GetDevice())
        return Res_Ok;
    IDirect3DDevice9* d = m_lpGraphicsSystem->GetDevice();
    SetConstants(d, kMatrix, kColor);
    // Line shapes and the horizontal quad ignore bWireframe, and only the value 1 turns it on.
    // After a wireframe draw the fill mode is solid, whatever it was before.
    const int bSolid = dwId == Primitive_Box || dwId == Primitive_Cone || dwId == Primitive_Sphere ||
                       dwId == Primitive_Cylinder;
    const int bWire = bSolid && bWireframe == 1;
    if (bWire)
        d->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    DrawShape(d, dwId);
    if (bWire)
        d->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    return Res_Ok;
}

Result CGraphics_PrimitiveRenderer::Invalidate()
{
    kMaterial.Invalidate();
    if (lpVB)
        lpVB->Invalidate();
    return Res_Ok;
}

Result CGraphics_PrimitiveRenderer::Restore()
{
    kMaterial.Restore();
    // The registers are read from the material's table, so this follows its Restore.
    FindRegisters();
    if (lpVB)
        lpVB->Restore();
    return Res_Ok;
}

// Empties the buffer object but does not delete it, so Create can use it again; the destructor
// frees it.
Result CGraphics_PrimitiveRenderer::Destroy()
{
    kMaterial.Destroy();
    if (lpVB)
        lpVB->Destroy();
    kWhite.Destroy();
    return Res_Ok;
}
