// The sky box: 24 vertices, six faces, six textures.
#include <windows.h>
#include <cstring>
#include <d3dx9.h>

#include "core_graphics_environment.h"
#include "core_graphics_camera.h"
#include "core_graphics_log.h"
#include "core_graphics_system.h"

namespace
{
// Draws a textured cube around the viewer, with one triangle fan and one texture per face. Create
// fills a buffer of 24 vertices, asks for six images and an effect, and looks up the shader
// constants that Render sets. The suffix table, the rows in WriteBox and the Face values share one
// order, so face i uses texture i and the vertices from 4 * i to 4 * i + 3. After a device loss,
// Restore brings the resources back and writes the vertices again.
const unsigned long EnvironmentDescription[] = {4, 0, 2, 5, 0, 0};
const wchar_t* const kFaceSuffix[CGraphics_Environment::NumFaces] = {L"left", L"front", L"right",
                                                                      L"back", L"up",    L"down"};
} // namespace

CGraphics_Environment::CGraphics_Environment() : hCameraMatrix(nullptr), hDiffuseColor(nullptr), hTexture0(nullptr)
{
}

CGraphics_Environment::~CGraphics_Environment() { Destroy(); }

void CGraphics_Environment::WriteBox(EnvironmentVertex* v)
{
    // Each row is x, y, z, u, v, and four rows make a face. The 8 corners appear three times each
    // because their texture coordinates differ by face: rows 3 and 4 are both (-1, 1, 1), but u is
    // 1 on the left face and 0 on the front.
    static const float kCorners[24][5] = {
        {-1, 1, -1, 0, 0}, {-1, -1, -1, 0, 1}, {-1, -1, 1, 1, 1}, {-1, 1, 1, 1, 0},  {-1, 1, 1, 0, 0},
        {-1, -1, 1, 0, 1}, {1, -1, 1, 1, 1},   {1, 1, 1, 1, 0},   {1, 1, 1, 0, 0},   {1, -1, 1, 0, 1},
        {1, -1, -1, 1, 1}, {1, 1, -1, 1, 0},   {1, 1, -1, 0, 0},  {1, -1, -1, 0, 1}, {-1, -1, -1, 1, 1},
        {-1, 1, -1, 1, 0}, {-1, 1, -1, 0, 0},  {-1, 1, 1, 0, 1},  {1, 1, 1, 1, 1},   {1, 1, -1, 1, 0},
        {-1, -1, 1, 0, 0}, {-1, -1, -1, 0, 1}, {1, -1, -1, 1, 1}, {1, -1, 1, 1, 0}};
    for (int i = 0; i < 24; ++i)
        v[i] = EnvironmentVertex{kCorners[i][0], kCorners[i][1], kCorners[i][2], kCorners[i][3], kCorners[i][4]};
}

void CGraphics_Environment::FillBuffer()
{
    if (void* lpMemory = kVB.Lock(24))
    {
        WriteBox(static_cast<EnvironmentVertex*>(lpMemory));
        kVB.UnLock();
    }
}

Result CGraphics_Environment::Create(CGraphics_System* lpSystem, const char* lpBaseName)
{
    // The limit keeps the path within szPath: 260 characters plus the longest ending, such as
    // "_front.tga" with 10, make 270 of the 275 allowed.
    if (!lpSystem || !lpBaseName || strlen(lpBaseName) > MaxBaseName)
    {
        GraphicsLog(Log_Error, L"CGraphics_Environment::invalid base name for the sky box textures");
        return Res_Error;
    }
    SetGraphicsSystem(lpSystem);
    kVB.SetGraphicsSystem(lpSystem);
    if (kVB.Create(EnvironmentDescription, CGraphics_VertexBuffer::Kind_Static, 24) == Res_Ok)
        FillBuffer();
    for (int i = 0; i < NumFaces; ++i)
    {
        wchar_t szPath[MaxBaseName + 16];
        _snwprintf(szPath, MaxBaseName + 15, L"%S_%s.tga", lpBaseName, kFaceSuffix[i]);
        // _snwprintf writes no terminator when the text fills its limit, so the last element is
        // set by hand.
        szPath[MaxBaseName + 15] = 0;
        lpSystem->CreateTexture(&kTextures[i], szPath, 0);
    }
    kMaterial.SetGraphicsSystem(lpSystem);
    kMaterial.SetName(L"shaders\\material_environment.fx");
    kMaterial.Create(0);
    hCameraMatrix = kMaterial.GetVSConstantByName("camera_matrix");
    hDiffuseColor = kMaterial.GetVSConstantByName("diffuse_color");
    hTexture0 = kMaterial.GetPSConstantByName("Texture0");
    return Res_Ok;
}

Result CGraphics_Environment::Render(const CMath_Matrix4x4& kMatrix)
{
    IDirect3DDevice9* d = m_lpGraphicsSystem ? m_lpGraphicsSystem->GetDevice() : nullptr;
    if (!d || kVB.Begin(1) != Res_Ok)
        return Res_Error;
    // Leaves before any render state changes; a material that cannot begin means no sky, not an
    // error.
    if (kMaterial.Begin() != Res_Ok)
        return Res_Ok;
    // The cast relies on CMath_Matrix4x4 having the memory layout of D3DXMATRIX.
    kMaterial.SetVSMatrix(hCameraMatrix, *reinterpret_cast<const D3DXMATRIX*>(&kMatrix));
    kMaterial.SetVSVector(hDiffuseColor, CMath_Vector4(1, 1, 1, 1));
    // The box is seen from inside, so no face may be dropped for its winding.
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    ID3DXConstantTable* lpTable = kMaterial.GetPSTable();
    const UINT dwSampler = lpTable && hTexture0 ? lpTable->GetSamplerIndex(hTexture0) : 0;
    for (UINT i = 0; i < NumFaces; ++i)
    {
        if (!kTextures[i].GetTexture())
            continue;
        d->SetTexture(dwSampler, kTextures[i].GetTexture());
        // Two fan triangles use four vertices: face 2 starts at 8 and takes 8 to 11.
        d->DrawPrimitive(D3DPT_TRIANGLEFAN, 4 * i, 2);
    }
    return Res_Ok;
}

Result CGraphics_Environment::Render(CGraphics_Camera* lpCamera)
{
    if (!lpCamera)
        return Res_Error;
    // The translation applies first: with the eye at (10, 0, 5), corner (-1, 1, -1) moves to (9,
    // 1, 4), so the box stays one unit away on each axis wherever the camera goes.
    return Render(MatrixTranslate(lpCamera->GetPosition()) * lpCamera->GetCameraMatrix());
}

Result CGraphics_Environment::Invalidate()
{
    kMaterial.Invalidate();
    kVB.Invalidate();
    for (CGraphics_Texture& t : kTextures)
        t.Invalidate();
    return Res_Ok;
}

Result CGraphics_Environment::Restore()
{
    kMaterial.Restore();
    kVB.Restore();
    for (CGraphics_Texture& t : kTextures)
        t.Restore();
    // Comes after kVB.Restore, because the vertices are written into the restored buffer.
    FillBuffer();
    return Res_Ok;
}

Result CGraphics_Environment::Destroy()
{
    kMaterial.Destroy();
    kVB.Destroy();
    for (CGraphics_Texture& t : kTextures)
        t.Destroy();
    return Res_Ok;
}
