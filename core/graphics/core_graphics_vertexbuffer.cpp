/*
 * Holds one Direct3D 9 vertex buffer together with the layout, stride and fixed-function format of
 * its vertices. Create turns {kind, usage} pairs into a declaration and a stride, then Resize
 * makes the buffer itself; Lock makes or grows it again on demand. A write goes Lock, fill,
 * UnLock, with the lock check given the same vertex count and stride at both ends, and Begin binds
 * the buffer for drawing. Around a device reset, Invalidate releases a dynamic buffer but keeps
 * its vertex count, from which Restore or Lock makes it again.
 */
#include "core_graphics_vertexbuffer.h"

#include "core_graphics_log.h"
#include "core_graphics_modelrenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_vertexdeclaration.h"
#include "core_graphics_vertexelements.h"

#include <new>

CGraphics_VertexBuffer::CGraphics_VertexBuffer()
    : lpBuffer(nullptr), lpDeclaration(nullptr), lpElements(nullptr), dwKind(Kind_Static), dwFVF(0),
      dwNumAllocatedVertices(0), dwFVFSize(0), bUseVD(1)
{
}

CGraphics_VertexBuffer::~CGraphics_VertexBuffer()
{
    Destroy();
}

Result CGraphics_VertexBuffer::Create(const unsigned long* lpDescription, unsigned long dwNewKind, unsigned long dwCount)
{
    if (!lpDescription || !lpDescription[0])
        return Res_Error;
    // A buffer is created once per layout: drop what an earlier Create made.
    Destroy();
    const unsigned long dwPairs = CountVertexPairs(lpDescription);
    lpElements = new (std::nothrow) D3DVERTEXELEMENT9[dwPairs + 1];
    if (!lpElements)
        return Res_Error;
    dwKind = dwNewKind;
    const unsigned long dwSize = BuildVertexElements(lpDescription, dwPairs, lpElements, dwFVF);

    // Compared by address: a copy of the standard layout with the same numbers gets a declaration
    // of its own. For the array itself lpDeclaration stays null, which makes
    // GetD3DVertexDeclaration fall back to the common one.
    if (lpDescription != dwStandardModelLayout)
    {
        IDirect3DDevice9* lpDevice = m_lpGraphicsSystem ? m_lpGraphicsSystem->GetDevice() : nullptr;
        if (!lpDevice || FAILED(lpDevice->CreateVertexDeclaration(lpElements, &lpDeclaration)))
        {
            lpDeclaration = nullptr;
            GraphicsLog(Log_Error, L"Core::CGraphics_VertexBuffer: failed to create vb vertex declaration");
            delete[] lpElements;
            lpElements = nullptr;
            return Res_Error;
        }
        GraphicsLog(Log_Normal, L"Core::CGraphics_VertexBuffer: created vb vertex declaration");
    }

    delete[] lpElements;
    lpElements = nullptr;
    dwFVFSize = dwSize;
    // Set before Resize, because a count of 2 or less is refused there without touching it: Create
    // with 2 leaves 2 here and no buffer. When the creation of a larger buffer fails, Resize
    // leaves 0 instead.
    dwNumAllocatedVertices = dwCount;
    // A buffer that could not be made now is made by the first Lock.
    Resize(dwCount);
    return Res_Ok;
}

Result CGraphics_VertexBuffer::Resize(unsigned long dwCount)
{
    // Returns before the release, so a refused count leaves the present buffer and its size as
    // they were.
    if (dwCount <= 2)
        return Res_Error;
    if (lpBuffer)
        lpBuffer->Release();
    lpBuffer = nullptr;
    // Stays 0 if the creation below fails, so a later Lock asks for the buffer again instead of
    // using a null one.
    dwNumAllocatedVertices = 0;

    DWORD dwUsage = 0;
    D3DPOOL ePool = D3DPOOL_MANAGED;
    if (dwKind == Kind_Dynamic)
    {
        // Direct3D 9 does not allow dynamic usage in the managed pool, and default-pool resources
        // must be released before a reset; hence Invalidate and Restore act on this kind alone.
        dwUsage = D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY;
        ePool = D3DPOOL_DEFAULT;
    }
    else if (dwKind == Kind_Static)
        dwUsage = D3DUSAGE_WRITEONLY;

    IDirect3DDevice9* lpDevice = m_lpGraphicsSystem ? m_lpGraphicsSystem->GetDevice() : nullptr;
    // 64-bit product: a count times the vertex size past 4 GB is refused
    // instead of wrapping into a small buffer.
    const unsigned long long qwBytes = static_cast<unsigned long long>(dwCount) * dwFVFSize;
    // Starts as a failure so that a missing device, a vertex size of 0 or too many bytes ends in
    // the error branch below. With 68-byte vertices, 100,000,000 of them need 6,800,000,000 bytes,
    // past 4,294,967,295, and are refused.
    HRESULT hr = D3DERR_INVALIDCALL;
    if (lpDevice && qwBytes && qwBytes <= 0xFFFFFFFFull)
        hr = lpDevice->CreateVertexBuffer(static_cast<UINT>(qwBytes), dwUsage, dwFVF, ePool, &lpBuffer, nullptr);
    if (FAILED(hr))
    {
        lpBuffer = nullptr;
        GraphicsLog(Log_Error, L"Core::CGraphics_VertexBuffer: failed to (re)create vertex buffer (%d vert)", dwCount);
        if (hr == D3DERR_INVALIDCALL)
            GraphicsLog(Log_Error, L"...D3DERR_INVALIDCALL");
        else if (hr == D3DERR_OUTOFVIDEOMEMORY)
            GraphicsLog(Log_Error, L"...D3DERR_OUTOFVIDEOMEMORY");
        else if (hr == E_OUTOFMEMORY)
            GraphicsLog(Log_Error, L"...E_OUTOFMEMORY");
        return Res_Error;
    }
    dwNumAllocatedVertices = dwCount;
    return Res_Ok;
}

void* CGraphics_VertexBuffer::Lock(unsigned long dwCount)
{
    if (dwCount > dwNumAllocatedVertices)
    {
        if (Resize(dwCount) != Res_Ok)
            return nullptr;
    }
    else if (!lpBuffer)
    {
        // Never made (a count of 2 or less, a failed creation) or released
        // for a reset: made again, but never against a lost device, whose
        // reset needs every default-pool buffer released.
        if (!m_lpGraphicsSystem || m_lpGraphicsSystem->IsDeviceLost() || Resize(dwNumAllocatedVertices) != Res_Ok)
            return nullptr;
    }
    if (dwKind != Kind_Static && dwKind != Kind_Dynamic)
        return nullptr;
    // Discard hands out fresh memory, so a dynamic buffer has to be filled anew after each Lock.
    // The flag is valid only for buffers made with dynamic usage, so static ones lock with 0.
    const DWORD dwFlags = dwKind == Kind_Dynamic ? (D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK) : 0;
    void* lpData = nullptr;
    if (FAILED(lpBuffer->Lock(0, dwCount * dwFVFSize, &lpData, dwFlags)))
        return nullptr;
    // A count of 0 locks the whole buffer.
    dwLockedCount = dwCount ? dwCount : dwNumAllocatedVertices;
    return kLockCheck.Begin(lpData, static_cast<size_t>(dwLockedCount) * dwFVFSize);
}

Result CGraphics_VertexBuffer::UnLock()
{
    // Runs before Unlock, while the locked memory may still be accessed.
    kLockCheck.End(L"Core::CGraphics_VertexBuffer", dwLockedCount, dwFVFSize);
    if (!lpBuffer || FAILED(lpBuffer->Unlock()))
        return Res_Error;
    return Res_Ok;
}

IDirect3DVertexDeclaration9* CGraphics_VertexBuffer::GetD3DVertexDeclaration() const
{
    if (lpDeclaration)
        return lpDeclaration;
    CGraphics_VertexDeclaration* lpCommon = m_lpGraphicsSystem ? m_lpGraphicsSystem->GetCommonVertexDeclaration() : nullptr;
    return lpCommon ? lpCommon->GetD3DVertexDeclaration() : nullptr;
}

Result CGraphics_VertexBuffer::Begin(int bSetDeclaration)
{
    IDirect3DDevice9* lpDevice = m_lpGraphicsSystem ? m_lpGraphicsSystem->GetDevice() : nullptr;
    if (!lpDevice)
        return Res_Ok;
    // Any other value leaves the device's declaration alone; the caller must then have set a
    // matching one.
    if (bSetDeclaration == 1)
    {
        lpDevice->SetVertexDeclaration(GetD3DVertexDeclaration());
        ++CEngine_ModelRenderer::GlobalRenderData.dwNumVertexDeclarations;
    }
    lpDevice->SetStreamSource(0, lpBuffer, 0, dwFVFSize);
    ++CEngine_ModelRenderer::GlobalRenderData.dwNumStreamSources;
    return Res_Ok;
}

Result CGraphics_VertexBuffer::Invalidate()
{
    if (dwKind == Kind_Dynamic && lpBuffer)
    {
        // The vertex count survives the release, since Restore reads it to size the new buffer.
        lpBuffer->Release();
        lpBuffer = nullptr;
    }
    return Res_Ok;
}

Result CGraphics_VertexBuffer::Restore()
{
    if (dwKind == Kind_Dynamic && !lpBuffer && dwNumAllocatedVertices)
        Resize(dwNumAllocatedVertices);
    return Res_Ok;
}

Result CGraphics_VertexBuffer::Destroy()
{
    if (lpBuffer)
        lpBuffer->Release();
    lpBuffer = nullptr;
    if (lpDeclaration)
        lpDeclaration->Release();
    lpDeclaration = nullptr;
    delete[] lpElements;
    lpElements = nullptr;
    return Res_Ok;
}

Result CGraphics_VertexBuffer::WriteInfo(const wchar_t* lpTitle, CFile_Saver* lpSaver, int bFramed)
{
    WriteVertexElementsInfo(lpTitle, lpSaver, bFramed, GetD3DVertexDeclaration(), dwFVFSize);
    return Res_Ok;
}
