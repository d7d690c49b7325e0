// A Direct3D vertex buffer with the layout of its vertices: static buffers
// live in the managed pool, dynamic ones in the default pool and are made
// again (empty) after a device reset.
#pragma once

#include <windows.h>
#include <d3d9.h>

#include "core_graphics_lockcheck.h"
#include "core_graphics_system_object.h"

class CFile_Saver;

class CORE_API CGraphics_VertexBuffer : public CGraphics_System_Object
{
public:
    enum
    {
        Kind_Static = 0,
        Kind_Dynamic = 1,
        Kind_ReadWrite = 2,
    };

    CGraphics_VertexBuffer();
    ~CGraphics_VertexBuffer() override;
    CGraphics_VertexBuffer(const CGraphics_VertexBuffer&) = delete;
    CGraphics_VertexBuffer& operator=(const CGraphics_VertexBuffer&) = delete;

    // lpDescription: {kind, usage} pairs ended by a pair of kind 0. The
    // standard model layout (the array itself) uses the common declaration.
    Result Create(const unsigned long* lpDescription, unsigned long dwKind, unsigned long dwCount);
    // A new buffer of dwCount vertices; the contents are lost.
    Result Resize(unsigned long dwCount);
    // Memory of the first dwCount vertices (growing the buffer when needed),
    // null when it cannot be had. Only static and dynamic buffers lock. A
    // write past the dwCount vertices is found by CGraphics_LockCheck.
    void* Lock(unsigned long dwCount);
    Result UnLock();
    Result Begin(int bSetDeclaration);
    Result End() { return Res_Ok; }
    Result Invalidate();
    Result Restore();
    Result Destroy();

    IDirect3DVertexBuffer9* GetD3DVertexBuffer() const { return lpBuffer; }
    // Its own declaration, else the graphics system's common one.
    IDirect3DVertexDeclaration9* GetD3DVertexDeclaration() const;
    unsigned long GetType() const { return dwKind; }
    unsigned long GetNumAllocatedVertices() const { return dwNumAllocatedVertices; }
    unsigned long GetFVF() const { return dwFVF; }
    unsigned long GetFVFSize() const { return dwFVFSize; }
    int GetUseVD() const { return bUseVD; }
    Result SetUseVD(int bValue)
    {
        bUseVD = bValue;
        return Res_Ok;
    }

    Result WriteInfo(const wchar_t* lpTitle, CFile_Saver* lpSaver, int bFramed);

private:
    IDirect3DVertexBuffer9* lpBuffer;
    IDirect3DVertexDeclaration9* lpDeclaration;
    D3DVERTEXELEMENT9* lpElements;
    unsigned long dwKind;
    unsigned long dwFVF;
    unsigned long dwNumAllocatedVertices;
    unsigned long dwFVFSize;
    int bUseVD;
    CGraphics_LockCheck kLockCheck;
    unsigned long dwLockedCount = 0;
};
