// Vertex declarations: a readable list of vertex elements ({kind, usage}
// pairs) and the Direct3D declaration built from the standard model layout.
#pragma once

#include <windows.h>
#include <d3d9.h>

#include "core_file_ioobject.h"
#include "core_graphics_system_object.h"
#include "core_system_plugin.h"
#include "core_templates.h"

class CFile_Parser;
class CFile_Saver;

enum
{
    VertexKind_End = 0,
    VertexKind_Float1 = 1,
    VertexKind_Float2 = 2,
    VertexKind_Float3 = 4,
    VertexKind_Float4 = 8,
    VertexKind_Color = 16,
    VertexKind_UByte4 = 32,
    VertexKind_Stream1 = 0x20000
};

// Position, normal, texture sets 0 (float2), 1 and 2 (float3), 3 (float2) and
// 4 (float1): 68 bytes per vertex; ended by {0, 0}.
extern CORE_API const unsigned long dwStandardModelLayout[16];

class CORE_API CGraphics_VertexDeclaration : public CGraphics_System_Object, public CSys_Resource, public CFile_IOObject
{
public:
    CGraphics_VertexDeclaration();
    ~CGraphics_VertexDeclaration() override;

    Result CreateFromParser(CFile_Parser* lpParser, unsigned long dwFlags);
    Result Create(unsigned long dwFlags) override;
    Result Destroy() override;
    Result Invalidate() override { return Res_Ok; }
    Result Restore() override { return Res_Ok; }

    Result Begin();
    Result End() { return Res_Ok; }

    IDirect3DVertexDeclaration9* GetD3DVertexDeclaration() const { return lpDeclaration; }
    unsigned long GetFVF() const { return dwFVF; }
    unsigned long GetFVFSize() const { return dwFVFSize; }
    const TArray<unsigned long>& GetDescription() const { return kDescription; }

    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    Result Save(CFile_Saver* lpSaver) override;
    Result WriteInfo(const wchar_t* lpTitle, CFile_Saver* lpSaver, int bFramed);

    // Keyword of a code, "" when it has none; code of a keyword, all bits
    // set when unknown.
    static const wchar_t* GetKindKeyword(unsigned long dwKind);
    static const wchar_t* GetUsageKeyword(unsigned long dwUsage);
    static unsigned long GetKindCode(const wchar_t* lpWord);
    static unsigned long GetUsageCode(const wchar_t* lpWord);

protected:
    Result _Create(const unsigned long* lpDescription);

private:
    IDirect3DVertexDeclaration9* lpDeclaration;
    D3DVERTEXELEMENT9* lpElements;
    TArray<unsigned long> kDescription;
    unsigned long dwFVF;
    unsigned long dwFVFSize;
};
