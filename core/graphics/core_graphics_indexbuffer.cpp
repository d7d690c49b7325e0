// A Direct3D index buffer.
#include "core_graphics_indexbuffer.h"
#include "core_graphics_system.h"
#include "core_graphics_log.h"
#include "core_system_log.h"

CGraphics_IndexBuffer::CGraphics_IndexBuffer()
    : m_lpIndexBuffer(nullptr), m_eFormat(D3DFMT_INDEX16), m_dwKind(Kind_Static), m_dwNumIndices(0)
{
}

CGraphics_IndexBuffer::~CGraphics_IndexBuffer()
{
    Destroy();
}

Result CGraphics_IndexBuffer::Create(unsigned long dwBits, unsigned long dwKind, unsigned long dwCount)
{
    // Any width other than 32 falls back to 16-bit indices, so a wrong dwBits is not reported.
    m_eFormat = dwBits == 32 ? D3DFMT_INDEX32 : D3DFMT_INDEX16;
    m_dwKind = dwKind;
    Resize(dwCount);
    return Res_Ok;
}

Result CGraphics_IndexBuffer::Resize(unsigned long dwCount)
{
    // Refused before Destroy, so a zero count leaves the existing buffer and its size untouched.
    // Lock(0) relies on this as well: with no buffer there is nothing to size, and it gets null.
    if (dwCount == 0)
        return Res_Error;
    Destroy();
    // Cleared before the create call, so a failure leaves a count of 0 and not the size of the
    // released buffer.
    m_dwNumIndices = 0;
    IDirect3DDevice9* lpDevice = m_lpGraphicsSystem ? m_lpGraphicsSystem->GetDevice() : nullptr;
    DWORD dwUsage = 0;
    // The Direct3D runtime brings managed buffers back after a device reset. Dynamic usage is not
    // allowed in the managed pool, so dynamic buffers go to the default pool and need Invalidate
    // and Restore.
    D3DPOOL ePool = D3DPOOL_MANAGED;
    if (m_dwKind == Kind_Static)
        dwUsage = D3DUSAGE_WRITEONLY;
    else if (m_dwKind == Kind_Dynamic)
    {
        dwUsage = D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY;
        ePool = D3DPOOL_DEFAULT;
    }
    // 300 indices take 600 bytes in the 16-bit format and 1200 in the 32-bit one.
    const UINT dwBytes = static_cast<UINT>(dwCount) * IndexBytes();
    if (!lpDevice ||
        FAILED(lpDevice->CreateIndexBuffer(dwBytes, dwUsage, m_eFormat, ePool, &m_lpIndexBuffer, nullptr)))
    {
        m_lpIndexBuffer = nullptr;
        GraphicsLog(Log_Error, L"Core::CGraphics_IndexBuffer: failed to (re)create index buffer");
        return Res_Error;
    }
    m_dwNumIndices = dwCount;
    return Res_Ok;
}

void* CGraphics_IndexBuffer::Lock(unsigned long dwCount)
{
    if (m_dwKind != Kind_Static && m_dwKind != Kind_Dynamic)
        return nullptr;
    // Growing makes a new buffer and does not carry the old contents over. With 100 indices
    // allocated, Lock(150) recreates the buffer at 150, and a later Lock(50) keeps that size.
    if ((dwCount > m_dwNumIndices || !m_lpIndexBuffer) && !Resize(dwCount))
        return nullptr;
    const UINT dwBytes = static_cast<UINT>(dwCount) * IndexBytes();
    void* lpData = nullptr;
    // Discard hands out fresh memory for a dynamic buffer, so the caller must write again
    // everything it will draw. A static buffer keeps its contents across the lock.
    if (FAILED(m_lpIndexBuffer->Lock(0, dwBytes, &lpData, m_dwKind == Kind_Dynamic ? D3DLOCK_DISCARD : 0)))
        return nullptr;
    // A count of 0 locks the whole buffer.
    m_dwLockedCount = dwCount ? dwCount : m_dwNumIndices;
    return m_kLockCheck.Begin(lpData, static_cast<size_t>(m_dwLockedCount) * IndexBytes());
}

Result CGraphics_IndexBuffer::UnLock()
{
    // Must come before the Direct3D unlock: a checked lock copies its bytes into the driver's
    // memory here, and that pointer is only valid until Unlock.
    m_kLockCheck.End(L"Core::CGraphics_IndexBuffer", m_dwLockedCount, IndexBytes());
    return (m_lpIndexBuffer && SUCCEEDED(m_lpIndexBuffer->Unlock())) ? Res_Ok : Res_Error;
}

Result CGraphics_IndexBuffer::Begin()
{
    if (m_lpGraphicsSystem && m_lpGraphicsSystem->GetDevice())
        m_lpGraphicsSystem->GetDevice()->SetIndices(m_lpIndexBuffer);
    return Res_Ok;
}

Result CGraphics_IndexBuffer::End()
{
    if (m_lpGraphicsSystem && m_lpGraphicsSystem->GetDevice())
        m_lpGraphicsSystem->GetDevice()->SetIndices(nullptr);
    return Res_Ok;
}

Result CGraphics_IndexBuffer::Invalidate()
{
    // m_dwNumIndices is kept so that Restore can recreate the buffer at the same size. The
    // contents are lost and have to be written again.
    if (m_dwKind == Kind_Dynamic && m_lpIndexBuffer)
    {
        m_lpIndexBuffer->Release();
        m_lpIndexBuffer = nullptr;
    }
    return Res_Ok;
}

Result CGraphics_IndexBuffer::Restore()
{
    if (m_dwKind == Kind_Dynamic && !m_lpIndexBuffer && m_dwNumIndices)
        Resize(m_dwNumIndices);
    return Res_Ok;
}

Result CGraphics_IndexBuffer::Destroy()
{
    // The count stays as it was; a later Lock notices the null pointer and goes through Resize.
    if (m_lpIndexBuffer)
    {
        m_lpIndexBuffer->Release();
        m_lpIndexBuffer = nullptr;
    }
    return Res_Ok;
}

Result CGraphics_IndexBuffer::WriteInfo(const wchar_t* lpTitle, CFile_Saver* lpSaver, int dTable) const
{
    if (!lpSaver)
        return Res_Ok;
    if (dTable)
        WriteHtmlTableStart(lpSaver, lpTitle, 0xEEEEEE, 95, 3, 1, 3);
    lpSaver->Write(6, L"Indices");
    lpSaver->Write(1, L"Num Indices: <font color=\"#%06x\"><strong>%d</strong></font>", 0xFF6000, m_dwNumIndices);
    lpSaver->Write(6, L"Type");
    lpSaver->Write(1, L"Type: <font color=\"#%06x\"><strong>%d</strong></font>", 0xFF6000, m_dwKind);
    if (dTable)
        WriteHtmlTableEnd(lpSaver, 1);
    return Res_Ok;
}
