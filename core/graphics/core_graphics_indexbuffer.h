// A Direct3D index buffer with its format and kind; dynamic buffers are made
// again after a device reset.
#pragma once

#include <windows.h>
#include <d3d9.h>

#include "core_graphics_lockcheck.h"
#include "core_graphics_system_object.h"

class CFile_Saver;

class CORE_API CGraphics_IndexBuffer : public CGraphics_System_Object
{
public:
    enum
    {
        Kind_Static = 0,
        Kind_Dynamic = 1,
    };

    CGraphics_IndexBuffer();
    ~CGraphics_IndexBuffer() override;

    Result Create(unsigned long dwBits, unsigned long dwKind, unsigned long dwCount);
    Result Resize(unsigned long dwCount);
    // Memory of the first dwCount indices (growing the buffer when needed),
    // null when it cannot be had; a write past them is found by
    // CGraphics_LockCheck.
    void* Lock(unsigned long dwCount);
    Result UnLock();
    Result Begin();
    Result End();
    Result Invalidate();
    Result Restore();
    Result Destroy();

    // Writes the count and kind into an HTML log, in a table of its own when
    // dTable is non-zero.
    Result WriteInfo(const wchar_t* lpTitle, CFile_Saver* lpSaver, int dTable) const;

    IDirect3DIndexBuffer9* GetD3DIndexBuffer() const { return m_lpIndexBuffer; }
    unsigned long GetType() const { return m_dwKind; }
    unsigned long GetNumAllocatedIndices() const { return m_dwNumIndices; }
    D3DFORMAT GetFormat() const { return m_eFormat; }
    unsigned long IndexBytes() const { return m_eFormat == D3DFMT_INDEX32 ? 4u : 2u; }

    // Set directly by owners that size the buffer themselves with Resize.
    IDirect3DIndexBuffer9* m_lpIndexBuffer;
    D3DFORMAT m_eFormat;
    unsigned long m_dwKind;
    unsigned long m_dwNumIndices;

private:
    CGraphics_LockCheck m_kLockCheck;
    unsigned long m_dwLockedCount = 0;
};
