/*
 * Translates lists of {kind, usage} pairs into Direct3D 9 vertex elements, a fixed-function format
 * and a vertex size, and reads, writes and reports such layouts as text. BuildVertexElements does
 * the translation both for this class and for vertex buffers, after CountVertexPairs has given the
 * size of the element array. CreateFromParser loads the pairs of a file into kDescription, which
 * Save and GetDescription use, while the Direct3D declaration comes from dwStandardModelLayout.
 * The usage tables share one index, the usage code, so their order has to agree.
 */
#include "core_graphics_vertexdeclaration.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_graphics_system.h"
#include "core_graphics_log.h"
#include "core_graphics_modelrenderer.h"
#include "core_graphics_vertexelements.h"
#include "core_system_log.h"
#include "core_system_text.h"

#include <cwchar>

// Read as pairs, the offsets are 0 for position, 12 normal, 24 set 0, 32 set 1, 44 set 2, 56 set 3
// and 64 set 4, whose single float ends at 68. CGraphics_VertexBuffer::Create recognises this
// layout by the address of the array.
const unsigned long dwStandardModelLayout[16] = {4, 0, 4, 3, 2, 5, 4, 6, 4, 7, 2, 8, 1, 9, 0, 0};

namespace
{
struct SKeyword
{
    const wchar_t* lpWord;
    unsigned long dwCode;
};

// Codes are matched whole, not as bits: a kind such as 0x20000 | 4 has no keyword, nor has
// VertexKind_UByte4. The word "end" has code 0, the value that stops CountVertexPairs.
const SKeyword gkKinds[] = {{L"end", 0},     {L"float1", 1}, {L"float2", 2},      {L"float3", 4},
                            {L"float4", 8},  {L"color", 16}, {L"stream1", 0x20000}};

// The position in this list is the usage code: texcoord0 to texcoord7 are 5 to 12, color is 17.
// gkD3DUsages below has to keep the same 21 entries in the same order, and the usage numbers in
// BuildVertexElements rely on it too.
const wchar_t* const gkUsages[] = {L"position",  L"blendweight", L"blendindex", L"normal",    L"psize",
                                   L"texcoord0", L"texcoord1",   L"texcoord2",  L"texcoord3", L"texcoord4",
                                   L"texcoord5", L"texcoord6",   L"texcoord7",  L"tangent",   L"binormal",
                                   L"tessfactor", L"positiont",  L"color",      L"fog",       L"depth",
                                   L"sample"};
const unsigned long gdwNumUsages = sizeof(gkUsages) / sizeof(gkUsages[0]);

// Indexed by the Direct3D type value, so the order is that of D3DDECLTYPE: FLOAT1 is 0 and UNUSED
// is 17. The two lists after it follow D3DDECLMETHOD and D3DDECLUSAGE in the same way.
const wchar_t* const gkTypeNames[] = {
    L"D3DDECLTYPE_FLOAT1",   L"D3DDECLTYPE_FLOAT2",    L"D3DDECLTYPE_FLOAT3",   L"D3DDECLTYPE_FLOAT4",
    L"D3DDECLTYPE_D3DCOLOR", L"D3DDECLTYPE_UBYTE4",    L"D3DDECLTYPE_SHORT2",   L"D3DDECLTYPE_SHORT4",
    L"D3DDECLTYPE_UBYTE4N",  L"D3DDECLTYPE_SHORT2N",   L"D3DDECLTYPE_SHORT4N",  L"D3DDECLTYPE_USHORT2N",
    L"D3DDECLTYPE_USHORT4N", L"D3DDECLTYPE_UDEC3",     L"D3DDECLTYPE_DEC3N",    L"D3DDECLTYPE_FLOAT16_2",
    L"D3DDECLTYPE_FLOAT16_4", L"D3DDECLTYPE_UNUSED"};
const wchar_t* const gkMethodNames[] = {L"D3DDECLMETHOD_DEFAULT",          L"D3DDECLMETHOD_PARTIALU",
                                        L"D3DDECLMETHOD_PARTIALV",         L"D3DDECLMETHOD_CROSSUV",
                                        L"D3DDECLMETHOD_UV",               L"D3DDECLMETHOD_LOOKUP",
                                        L"D3DDECLMETHOD_LOOKUPPRESAMPLED"};
const wchar_t* const gkUsageNames[] = {
    L"D3DDECLUSAGE_POSITION", L"D3DDECLUSAGE_BLENDWEIGHT", L"D3DDECLUSAGE_BLENDINDICES", L"D3DDECLUSAGE_NORMAL",
    L"D3DDECLUSAGE_PSIZE",    L"D3DDECLUSAGE_TEXCOORD",    L"D3DDECLUSAGE_TANGENT",      L"D3DDECLUSAGE_BINORMAL",
    L"D3DDECLUSAGE_TESSFACTOR", L"D3DDECLUSAGE_POSITIONT", L"D3DDECLUSAGE_COLOR",        L"D3DDECLUSAGE_FOG",
    L"D3DDECLUSAGE_DEPTH",    L"D3DDECLUSAGE_SAMPLE"};

template <size_t N> const wchar_t* NameOf(const wchar_t* const (&kNames)[N], unsigned long dwIndex)
{
    return dwIndex < N ? kNames[dwIndex] : L"";
}

// Next blank-separated word of the line into lpWord (at most 63 characters).
const wchar_t* NextWord(const wchar_t* p, wchar_t* lpWord)
{
    while (*p == L' ' || *p == L'\t')
        ++p;
    unsigned long n = 0;
    while (*p && *p != L' ' && *p != L'\t' && *p != L'\r' && *p != L'\n')
    {
        // Characters past the 63rd are dropped but still stepped over, so the next call starts at
        // the next word; index 63 is left for the ending 0.
        if (n < 63)
            lpWord[n++] = *p;
        ++p;
    }
    lpWord[n] = 0;
    return p;
}

// Usage code to Direct3D usage, and the fixed-function bits it adds.
const BYTE gkD3DUsages[] = {D3DDECLUSAGE_POSITION,   D3DDECLUSAGE_BLENDWEIGHT, D3DDECLUSAGE_BLENDINDICES,
                            D3DDECLUSAGE_NORMAL,     D3DDECLUSAGE_PSIZE,       D3DDECLUSAGE_TEXCOORD,
                            D3DDECLUSAGE_TEXCOORD,   D3DDECLUSAGE_TEXCOORD,    D3DDECLUSAGE_TEXCOORD,
                            D3DDECLUSAGE_TEXCOORD,   D3DDECLUSAGE_TEXCOORD,    D3DDECLUSAGE_TEXCOORD,
                            D3DDECLUSAGE_TEXCOORD,   D3DDECLUSAGE_TANGENT,     D3DDECLUSAGE_BINORMAL,
                            D3DDECLUSAGE_TESSFACTOR, D3DDECLUSAGE_POSITIONT,   D3DDECLUSAGE_COLOR,
                            D3DDECLUSAGE_FOG,        D3DDECLUSAGE_DEPTH,       D3DDECLUSAGE_SAMPLE};
} // namespace

CGraphics_VertexDeclaration::CGraphics_VertexDeclaration()
    : lpDeclaration(nullptr), lpElements(nullptr), dwFVF(0), dwFVFSize(0)
{
    kDescription.SetGrowStep(128);
}

CGraphics_VertexDeclaration::~CGraphics_VertexDeclaration()
{
    Destroy();
}

const wchar_t* CGraphics_VertexDeclaration::GetKindKeyword(unsigned long dwKind)
{
    for (const SKeyword& k : gkKinds)
        if (k.dwCode == dwKind)
            return k.lpWord;
    return L"";
}

const wchar_t* CGraphics_VertexDeclaration::GetUsageKeyword(unsigned long dwUsage)
{
    return NameOf(gkUsages, dwUsage);
}

unsigned long CGraphics_VertexDeclaration::GetKindCode(const wchar_t* lpWord)
{
    for (const SKeyword& k : gkKinds)
        if (!wcscmp(k.lpWord, lpWord))
            return k.dwCode;
    return 0xFFFFFFFF;
}

unsigned long CGraphics_VertexDeclaration::GetUsageCode(const wchar_t* lpWord)
{
    for (unsigned long i = 0; i < gdwNumUsages; ++i)
        if (!wcscmp(gkUsages[i], lpWord))
            return i;
    return 0xFFFFFFFF;
}

Result CGraphics_VertexDeclaration::CreateFromParser(CFile_Parser* lpParser, unsigned long)
{
    Destroy();
    if (!lpParser || !m_lpGraphicsSystem || !m_lpGraphicsSystem->GetDevice())
        return Res_Error;
    SetName(lpParser->GetFilename());
    if (Load(lpParser, nullptr) != Res_Ok)
        return Res_Error;
    // The pairs just loaded do not shape this declaration; it has the standard layout whatever the
    // file holds.
    return _Create(dwStandardModelLayout);
}

Result CGraphics_VertexDeclaration::Create(unsigned long dwFlags)
{
    Destroy();
    CFile_Parser kParser;
    if (!kParser.Load(szName, 1))
        return Res_Error;
    return CreateFromParser(&kParser, dwFlags);
}

Result CGraphics_VertexDeclaration::Destroy()
{
    if (lpDeclaration)
        lpDeclaration->Release();
    lpDeclaration = nullptr;
    delete[] lpElements;
    lpElements = nullptr;
    kDescription.DeleteAll();
    return Res_Ok;
}

Result CGraphics_VertexDeclaration::Begin()
{
    if (m_lpGraphicsSystem && m_lpGraphicsSystem->GetDevice())
        m_lpGraphicsSystem->GetDevice()->SetVertexDeclaration(lpDeclaration);
    ++CEngine_ModelRenderer::GlobalRenderData.dwNumVertexDeclarations;
    return Res_Ok;
}

Result CGraphics_VertexDeclaration::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    // Destroy drops the Direct3D declaration as well as the pairs, so Load on its own leaves no
    // declaration; CreateFromParser builds it afterwards.
    Destroy();
    if (!lpParser)
        return Res_Ok;
    wchar_t szLine[Parser_LineSize];
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        if (!RecognizeWord(L"adddata:", szLine))
            continue;
        wchar_t szKind[64], szUsage[64];
        // The inner call reads the leading word into szKind only to step past it; the outer call
        // overwrites it with the kind. For "adddata: float3 normal" szKind ends as float3 and
        // szUsage as normal, stored as 4 and 3. A blank has to separate the first word from the
        // kind.
        const wchar_t* p = NextWord(NextWord(szLine, szKind), szKind);
        NextWord(p, szUsage);
        *kDescription.Add() = GetKindCode(szKind);
        *kDescription.Add() = GetUsageCode(szUsage);
    }
    return Res_Ok;
}

Result CGraphics_VertexDeclaration::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver)
        return Res_Ok;
    lpSaver->StartBlock();
    // Testing i + 1 skips a last kind without a usage and, unlike a test against the count minus
    // 1, does not wrap for an empty list.
    for (unsigned long i = 0; i + 1 < kDescription.GetNumItems(); i += 2)
        lpSaver->Write(0, L"adddata: %s %s", GetKindKeyword(*kDescription[i]), GetUsageKeyword(*kDescription[i + 1]));
    lpSaver->EndBlock();
    return Res_Ok;
}

// Overwrites lpDeclaration without releasing it, so the caller must have run Destroy first, as
// CreateFromParser does.
Result CGraphics_VertexDeclaration::_Create(const unsigned long* lpDescription)
{
    if (!lpDescription || !lpDescription[0] || !m_lpGraphicsSystem || !m_lpGraphicsSystem->GetDevice())
        return Res_Error;
    const unsigned long dwPairs = CountVertexPairs(lpDescription);
    delete[] lpElements;
    lpElements = new D3DVERTEXELEMENT9[dwPairs + 1];
    const unsigned long dwSize = BuildVertexElements(lpDescription, dwPairs, lpElements, dwFVF);
    if (FAILED(m_lpGraphicsSystem->GetDevice()->CreateVertexDeclaration(lpElements, &lpDeclaration)))
    {
        // Cleared first so that Destroy has no declaration to release; Destroy then frees the
        // elements and also empties kDescription.
        lpDeclaration = nullptr;
        GraphicsLog(Log_Error, L"Core::CGraphics_VertexDeclaration: failed to create vertex declaration");
        Destroy();
        return Res_Error;
    }
    dwFVFSize = dwSize;
    return Res_Ok;
}

unsigned long CountVertexPairs(const unsigned long* lpDescription)
{
    unsigned long dwPairs = 0;
    while (lpDescription && lpDescription[dwPairs * 2])
        ++dwPairs;
    return dwPairs;
}

// Walks the pairs once with a running byte offset. For the standard layout the format becomes
// 0x3140512: position 0x2, normal 0x10, five texture sets 0x500, size codes 0x40000 and 0x100000
// for the float3 sets 1 and 2, and 0x3000000 for the float1 set 4.
unsigned long BuildVertexElements(const unsigned long* lpDescription, unsigned long dwPairs,
                                  D3DVERTEXELEMENT9* lpElements, unsigned long& dwFVF)
{
    dwFVF = 0;
    unsigned long dwOffset = 0, dwLastTexture = 0xFFFFFFFF;
    for (unsigned long i = 0; i < dwPairs; ++i)
    {
        const unsigned long dwKind = lpDescription[i * 2], dwUsage = lpDescription[i * 2 + 1];
        D3DVERTEXELEMENT9& e = lpElements[i];
        e.Stream = 0;
        e.Offset = static_cast<WORD>(dwOffset);
        if (dwKind & VertexKind_Stream1)
        {
            e.Stream = 1;
            e.Offset = 0;
            dwOffset = 0;
        }
        // Kinds without a type of their own (a bare stream switch) are floats.
        e.Type = D3DDECLTYPE_FLOAT1;
        unsigned long dwBytes = 4;
        // The low 16 bits hold the type; the stream bit 0x20000 lies above them and would keep the
        // cases from matching.
        switch (dwKind & 0xFFFF)
        {
        case VertexKind_Float2: e.Type = D3DDECLTYPE_FLOAT2, dwBytes = 8; break;
        case VertexKind_Float3: e.Type = D3DDECLTYPE_FLOAT3, dwBytes = 12; break;
        case VertexKind_Float4: e.Type = D3DDECLTYPE_FLOAT4, dwBytes = 16; break;
        case VertexKind_Color: e.Type = D3DDECLTYPE_D3DCOLOR; break;
        case VertexKind_UByte4: e.Type = D3DDECLTYPE_UBYTE4; break;
        default: break;
        }
        dwOffset += dwBytes;
        e.Method = D3DDECLMETHOD_DEFAULT;
        // A code past the table, such as the 0xFFFFFFFF that GetUsageCode returns for an unknown
        // word, is declared as position.
        e.Usage = dwUsage < gdwNumUsages ? gkD3DUsages[dwUsage] : static_cast<BYTE>(D3DDECLUSAGE_POSITION);
        e.UsageIndex = 0;
        switch (dwUsage)
        {
        case 0: dwFVF |= D3DFVF_XYZ; break;
        case 1: dwFVF |= D3DFVF_XYZB1; break;
        case 3: dwFVF |= D3DFVF_NORMAL; break;
        case 17: dwFVF |= D3DFVF_DIFFUSE; break;
        default: break;
        }
        if (dwUsage >= 5 && dwUsage <= 12)
        {
            // Usage 9 is set 4: the code minus 5 is the UsageIndex that keeps the eight sets apart
            // under the single TEXCOORD usage.
            const unsigned long dwSet = dwUsage - 5;
            e.UsageIndex = static_cast<BYTE>(dwSet);
            dwLastTexture = dwSet;
            // Float2 has no case because two floats are the default of the fixed-function format;
            // their size code is 0.
            switch (dwKind & 0xFFFF)
            {
            case VertexKind_Float1: dwFVF |= D3DFVF_TEXCOORDSIZE1(dwSet); break;
            case VertexKind_Float3: dwFVF |= D3DFVF_TEXCOORDSIZE3(dwSet); break;
            case VertexKind_Float4: dwFVF |= D3DFVF_TEXCOORDSIZE4(dwSet); break;
            default: break;
            }
        }
    }
    // The format stores a number of sets, not a list, and the last set seen gives it: set 4 makes
    // 5. The sets must therefore be listed in rising order without gaps.
    if (dwLastTexture != 0xFFFFFFFF)
        dwFVF |= (dwLastTexture + 1) << D3DFVF_TEXCOUNT_SHIFT;
    lpElements[dwPairs] = D3DDECL_END();
    return dwOffset;
}

void WriteVertexElementsInfo(const wchar_t* lpTitle, CFile_Saver* lpSaver, int bFramed,
                             IDirect3DVertexDeclaration9* lpDeclaration, unsigned long dwFVFSize)
{
    CFile_Saver* s = lpSaver ? lpSaver : Log;
    if (bFramed)
        WriteHtmlTableStart(s, lpTitle, 0xEEEEEE, 95, 3, 1, 3);
    if (s)
    {
        s->Write(6, L"FVF");
        s->Write(1, L"FVF Size: <font color=\"#%06x\"><strong>%d</strong></font>", 0xff6000, dwFVFSize);
        // One slot more than MAXD3DDECLLENGTH for the end marker, which GetDeclaration returns
        // too; its stream 0xFF stops the loop below.
        D3DVERTEXELEMENT9 kElements[MAXD3DDECLLENGTH + 1];
        UINT dwCount = MAXD3DDECLLENGTH + 1;
        if (lpDeclaration && SUCCEEDED(lpDeclaration->GetDeclaration(kElements, &dwCount)))
        {
            for (UINT i = 0; i < dwCount && kElements[i].Stream != 0xFF; ++i)
            {
                const D3DVERTEXELEMENT9& e = kElements[i];
                const unsigned long f = 1 | 0x10000;
                s->Write(6, L"Vertex Element %d", i);
                s->Write(f, L"stream: <font color=\"#%06x\"><strong>%d</strong></font>", 0xff6000, e.Stream);
                s->Write(f, L"offset: <font color=\"#%06x\"><strong>%d</strong></font>", 0xff6000, e.Offset);
                s->Write(f, L"type: <font color=\"#%06x\"><strong>%s</strong></font>", 0xff6000,
                         NameOf(gkTypeNames, e.Type));
                s->Write(f, L"method: <font color=\"#%06x\"><strong>%s</strong></font>", 0xff6000,
                         NameOf(gkMethodNames, e.Method));
                s->Write(f, L"usage: <font color=\"#%06x\"><strong>%s</strong></font>", 0xff6000,
                         NameOf(gkUsageNames, e.Usage));
                s->Write(1, L"usage index: <font color=\"#%06x\"><strong>%d</strong></font>", 0xff6000, e.UsageIndex);
            }
        }
    }
    if (bFramed)
        WriteHtmlTableEnd(s, 1);
}

Result CGraphics_VertexDeclaration::WriteInfo(const wchar_t* lpTitle, CFile_Saver* lpSaver, int bFramed)
{
    WriteVertexElementsInfo(lpTitle, lpSaver, bFramed, lpDeclaration, dwFVFSize);
    return Res_Ok;
}
