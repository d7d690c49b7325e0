// Texture resources: a 2D, volume or cube texture decoded from an image file
// in memory (.dds, .tga), optionally at a half, a quarter or an eighth of its
// size; and dynamic textures of a given size that the program fills.
#pragma once

#include <windows.h>
#include <d3d9.h>

#include "core_file_ioobject.h"
#include "core_graphics_system_object.h"
#include "core_system_plugin.h"
#include "core_templates_matrix.h"

class CFile_Parser;
class CFile_Saver;
class CGraphics_FrameBuffer;
class CMath_Color;

enum
{
    // Creation flags of textures; the first size bit that is set wins.
    Texture_FullSize = 0x2,
    Texture_HalfSize = 0x4,
    Texture_QuarterSize = 0x8,
    Texture_EighthSize = 0x10,
};

class CORE_API CGraphics_Texture : public CGraphics_System_Object, public CSys_Resource, public CFile_IOObject
{
public:
    enum
    {
        Type_2D = 0,
        Type_Volume = 1,
        Type_Cube = 2,
    };

    CGraphics_Texture();
    ~CGraphics_Texture() override;
    // A copy would release the same Direct3D texture twice.
    CGraphics_Texture(const CGraphics_Texture&) = delete;
    CGraphics_Texture& operator=(const CGraphics_Texture&) = delete;

    Result CreateFromParser(CFile_Parser* lpParser, unsigned long dwFlags);
    Result Create(unsigned long dwFlags) override;
    Result Destroy() override;
    Result Invalidate() override;
    Result Restore() override;

    unsigned long GetType() const { return bType; }
    unsigned long GetWidth() const { return wWidth; }
    unsigned long GetHeight() const { return wHeight; }
    // Mip levels of a volume texture, 0 for the others.
    unsigned long GetDepth() const { return bDepth; }
    IDirect3DTexture9* GetTexture() const { return lpTexture; }
    IDirect3DVolumeTexture9* GetVolume() const { return lpVolume; }
    IDirect3DCubeTexture9* GetCube() const { return lpCube; }
    // A mip level of a 2D texture, without a reference of its own.
    IDirect3DSurface9* GetSurface(unsigned long dwLevel) const;

    // The stored form of a texture is its path alone.
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    Result Save(CFile_Saver* lpSaver) override;

private:
    DWORD dwPool;
    WORD wWidth;
    WORD wHeight;
    BYTE bType;
    BYTE bDepth;
    IDirect3DTexture9* lpTexture;
    IDirect3DVolumeTexture9* lpVolume;
    IDirect3DCubeTexture9* lpCube;
};

class CORE_API CGraphics_DynamicTexture : public CGraphics_System_Object
{
public:
    CGraphics_DynamicTexture();
    ~CGraphics_DynamicTexture() override;
    CGraphics_DynamicTexture(const CGraphics_DynamicTexture&) = delete;
    CGraphics_DynamicTexture& operator=(const CGraphics_DynamicTexture&) = delete;

    // One mip level; bDynamic 1 gives dynamic usage.
    Result Create(unsigned long dwWidth, unsigned long dwHeight, int bDynamic, D3DFORMAT eFormat, D3DPOOL ePool);
    Result Destroy();
    Result Invalidate();
    Result Restore();

    // Packed red, green, blue bytes, width x height of them, row after row.
    // Both updates write 32-bit pixels: Res_Error (nothing written) for a
    // texture of another format.
    Result UpdateFromMemory(const unsigned char* lpBytes);
    // The top-left width x height pixels of the frame buffer.
    Result UpdateFromFrameBuffer(CGraphics_FrameBuffer* lpFrameBuffer);
    // Width x height 32-bit pixels, row after row.
    Result UpdateFromPixels(const DWORD* lpPixels);
    Result UpdateFromDwordMatrix(TMatrix<unsigned long>*) { return Res_Ok; }
    Result UpdateFromColorMatrix(TMatrix<CMath_Color>*) { return Res_Ok; }
    Result Remove() { return Res_Ok; }

    unsigned long GetWidth() const { return dwWidth; }
    unsigned long GetHeight() const { return dwHeight; }
    IDirect3DTexture9* GetTexture() const { return lpTexture; }
    IDirect3DSurface9* GetSurface() const { return lpSurface; }

private:
    // Locks level 0 and hands each row to kWrite (row index, row memory);
    // the lock is checked by CGraphics_LockCheck.
    template <class F> Result WriteRows(F kWrite);

    IDirect3DTexture9* lpTexture;
    IDirect3DSurface9* lpSurface;
    unsigned long dwWidth;
    unsigned long dwHeight;
    unsigned long dwUsage;
    D3DFORMAT eFormat;
    D3DPOOL ePool;
};
