// Materials: the three load paths, texture slots, constants, state blocks
// and parameter animation. Linking from fragment graphs is in
// core_graphics_materiallink.cpp.
//
// Locks: state blocks are recorded while holding the graphics system's
// device lock, taken with a bounded try; a thread that does not get it
// leaves the recording to the next Begin (bPendingStateBlocks).
#include "core_graphics_material.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_graphics_log.h"
#include "core_graphics_system.h"
#include "core_system_init.h"
#include "core_system_log.h"
#include "core_system_logtext.h"
#include "core_system_text.h"
#include "core_templates_resourcekinds.h"
#include "hlsl.h"

#include <cstring>
#include <cwchar>
#include <vector>

unsigned long CGraphics_Material::dwShaderCompileFlags = 0x8201;

namespace
{
// How long a thread tries for the device lock before leaving the recording
// to the device's own thread.
const DWORD DeviceLockTryMilliseconds = 250;

// A shader block's text grows by this much: a few blocks of it hold the
// shaders of the plain materials.
const unsigned long ShaderTextGrowStep = 4096;

void ReleaseCom(IUnknown* lpObject)
{
    if (lpObject)
        lpObject->Release();
}

// The text with markup characters escaped, for log lines.
struct SEscaped
{
    // A null text becomes an empty one. Used as a temporary in a log call, the escaped text lives
    // until that call has returned.
    explicit SEscaped(const wchar_t* lpText) { EscapeHtml(lpText ? lpText : L"", szText, 2048); }
    wchar_t szText[2048];
};

const wchar_t* SkipBlanks(const wchar_t* p)
{
    while (*p == L' ' || *p == L'\t')
        ++p;
    return p;
}

// Returns -1 for other characters, which keeps them apart from the digit 0; L'b' gives 11.
int HexDigit(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

// A pixel-shader token stream the device can read without running past
// the end: the version token, every comment and instruction inside the
// buffer, and the end token.
int IsPixelShaderStream(const std::vector<unsigned char>& kBytes)
{
    // The smallest stream is a version token and an end token, 8 bytes, and tokens are whole
    // 4-byte words.
    if (kBytes.size() < 8 || kBytes.size() % 4)
        return 0;
    const DWORD* t = reinterpret_cast<const DWORD*>(kBytes.data());
    size_t n = kBytes.size() / 4;
    // The upper half 0xFFFF marks a pixel shader and the next byte is the major version:
    // 0xFFFF0300 is ps_3_0. Versions below 2 are refused because their instruction tokens carry no
    // length, and the walk below depends on it.
    if ((t[0] & 0xFFFF0000u) != 0xFFFF0000u || ((t[0] >> 8) & 0xFF) < 2)
        return 0;
    for (size_t i = 1; i < n;)
    {
        DWORD dwToken = t[i];
        // The end token has to be the very last word; one with data after it is refused.
        if (dwToken == 0x0000FFFFu)
            return i + 1 == n ? 1 : 0;
        // A comment keeps its length in bits 16 to 30, an instruction in bits 24 to 27, both
        // without the token itself. 0x02000001 has length 2, so the walk moves on by 3 words.
        size_t dwLength = (dwToken & 0xFFFF) == 0xFFFE ? ((dwToken >> 16) & 0x7FFF) : ((dwToken >> 24) & 0x0F);
        // Tested before stepping, so an instruction that claims more words than are left ends the
        // check.
        if (i + 1 + dwLength > n)
            return 0;
        i += 1 + dwLength;
    }
    return 0;
}
} // namespace

SGraphics_ShaderInformation::SGraphics_ShaderInformation()
    : dwTextureInstructions(0), dwArithmeticInstructions(0), dwShaderModel(0), lpConsole(nullptr),
      lpVertexText(nullptr), lpVertexDisassembly(nullptr), lpPixelText(nullptr), lpPixelDisassembly(nullptr),
      lpVertexCode(nullptr), lpPixelCode(nullptr), lpVertexErrors(nullptr), lpPixelErrors(nullptr)
{
}

// The name "unknown" marks a slot without a texture; LoadTextureList skips such slots when it
// loads.
CGraphics_Material::STextureSlot::STextureSlot() : kName(L"unknown"), iSamplerIndex(-1) {}

CGraphics_Material::CGraphics_Material()
    : lpPS(nullptr), lpVS(nullptr), lpConstTable{}, lpState{}, fParams{}, bBorrowedVS(0), bPendingStateBlocks(0)
{
}

CGraphics_Material::~CGraphics_Material()
{
    // Destroy returns early without a graphics system, so the textures, and further down the
    // constants, are released here on their own account.
    DestroyTextureList();
    Destroy();
    for (CEngine_AnimationSet::CAnimation_Handle& h : kParamHandles)
        h.Destroy();
    kAnimationSet.Destroy();
    kConstants.Destroy();
}

IDirect3DDevice9* CGraphics_Material::Device() const
{
    return m_lpGraphicsSystem ? m_lpGraphicsSystem->GetDevice() : nullptr;
}

void CGraphics_Material::ReleaseShaders()
{
    // The pixel shader and its table belong to this material on every path, so they need no flag
    // like the one ReleaseVS looks at.
    ReleaseCom(lpConstTable[PixelTable]);
    ReleaseCom(lpPS);
    lpConstTable[PixelTable] = nullptr;
    lpPS = nullptr;
    ReleaseVS();
}

void CGraphics_Material::ReleaseVS()
{
    // The common vertex shader and its table are only borrowed.
    if (!bBorrowedVS)
    {
        ReleaseCom(lpConstTable[VertexTable]);
        ReleaseCom(lpVS);
    }
    lpConstTable[VertexTable] = nullptr;
    lpVS = nullptr;
    // Cleared so that a vertex shader created later counts as owned and gets released.
    bBorrowedVS = 0;
}

Result CGraphics_Material::Destroy()
{
    if (!m_lpGraphicsSystem)
        return Res_Ok;
    ReleaseCom(lpState[0]);
    ReleaseCom(lpState[1]);
    lpState[0] = lpState[1] = nullptr;
    bPendingStateBlocks = 0;
    ReleaseShaders();
    kConstants.Destroy();
    DestroyTextureList();
    return Res_Ok;
}

Result CGraphics_Material::Invalidate()
{
    // Direct3D 9 wants state blocks released before a device reset, while shaders survive it. That
    // is why the shaders stay and Restore only has to record again.
    ReleaseCom(lpState[0]);
    ReleaseCom(lpState[1]);
    lpState[0] = lpState[1] = nullptr;
    bPendingStateBlocks = 0;
    return Res_Ok;
}

Result CGraphics_Material::Restore()
{
    if (!m_lpGraphicsSystem)
        return Res_Error;
    RecordStateBlocks(0);
    return Res_Ok;
}

// Records under the device lock; without it (another thread holds it past
// the try) the blocks are left to the next Begin.
Result CGraphics_Material::RecordStateBlocks(int bLocked)
{
    // A non-zero bLocked means the caller already holds the device lock; it is then neither taken
    // nor released here.
    CGraphics_System* s = m_lpGraphicsSystem;
    if (!s)
        return Res_Error;
    if (!bLocked)
    {
        const DWORD dwStart = GetTickCount();
        while (!s->TryExclusiveDeviceAccess())
        {
            // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to
            // 0x10 is 32 ms.
            if (GetTickCount() - dwStart >= DeviceLockTryMilliseconds)
            {
                // The old blocks go, so Begin cannot apply outdated ones. Invalidate also clears
                // the pending flag, so the flag must be set after it.
                Invalidate();
                bPendingStateBlocks = 1;
                return Res_Ok;
            }
            Sleep(1);
        }
    }
    // Cleared before the recording, so a recording that fails is not tried again at each Begin.
    bPendingStateBlocks = 0;
    Result r = kState.InitStateBlock(s, lpState, this);
    if (!bLocked)
        s->ReleaseExclusiveDeviceAccess();
    return r;
}

Result CGraphics_Material::Begin()
{
    if (!lpVS || !lpPS)
        return Res_Error;
    if (bPendingStateBlocks && m_lpGraphicsSystem)
    {
        // Begin waits for the lock without a time limit, as it needs the blocks now. The 1 tells
        // RecordStateBlocks that the lock is held.
        m_lpGraphicsSystem->GetExclusiveDeviceAccess();
        RecordStateBlocks(1);
        m_lpGraphicsSystem->ReleaseExclusiveDeviceAccess();
    }
    // There is no block after a failed recording, or between Invalidate and Restore; the caller
    // must not draw with this material then.
    if (!lpState[0])
        return Res_Error;
    lpState[0]->Apply();
    return Res_Ok;
}

Result CGraphics_Material::Create(unsigned long dwFlags)
{
    Destroy();
    // Destroy leaves the render states alone, so those of an earlier load are cleared here before
    // the file is read.
    kState.Reset();
    CFile_Parser kParser;
    // On failure the material stays without shaders, and Begin refuses it.
    if (kParser.Load(szName, 1) != Res_Ok)
    {
        GraphicsLog(Log_Error, L"Core::CGraphics_Material: failed to load material file %s", SEscaped(szName).szText);
        kParser.Close();
        return Res_Error;
    }
    return CreateFromParser(&kParser, dwFlags);
}

Result CGraphics_Material::CreateFromParser(CFile_Parser* lpParser, unsigned long)
{
    Destroy();
    if (!lpParser)
        return Res_Ok;
    // One "addfragmented:" line anywhere in the file decides the path: with it the shaders come
    // from precompiled code or a graph, without it from the plain text blocks. 0xFFFFFFFF means
    // that no line was found.
    unsigned long dwFragmented = lpParser->GetLineThatStartsWith(L"addfragmented:", 1);
    SetName(lpParser->GetFilename() ? lpParser->GetFilename() : L"");
    if (dwFragmented != 0xFFFFFFFFul)
        return CreateFragmentedFromParser(lpParser);
    // Load has to see the file from its first line, wherever the search left the parser.
    lpParser->Reset();
    Load(lpParser, nullptr);
    // The renderers set the standard constants by their block index, for
    // plain materials as for linked ones.
    kConstants.InitializeConstants(lpConstTable[VertexTable], lpConstTable[PixelTable]);
    // Needs the constants initialized just above, since it asks them for the texture handles. The
    // state blocks come last because their recording is handed this material.
    ResolveSamplerIndexes();
    RecordStateBlocks(0);
    return Res_Ok;
}

Result CGraphics_Material::CreateFragmentedFromParser(CFile_Parser* lpParser)
{
    CGraphics_MaterialGraph kGraph;
    lpParser->Reset();
    wchar_t szLine[Parser_LineSize];
    int bInBlock = 0;
    while (lpParser->GetLine(szLine, Parser_LineSize))
    {
        const wchar_t* p = SkipBlanks(szLine);
        // Only the first such block is read into the graph. bInBlock stays set afterwards, so the
        // keyword of a further block is passed over.
        if (!bInBlock && Math_StartsWith(p, L"addfragmented:"))
        {
            // The block: "{", "addgraph:" and the graph, "}".
            while (lpParser->GetBlockLine(szLine))
                if (Math_StartsWith(szLine, L"addgraph:"))
                    kGraph.Load(lpParser, nullptr);
            bInBlock = 1;
        }
        else if (Math_StartsWith(p, L"addtexturelist:"))
            LoadTextureList(lpParser, 0);
    }
    // The editor skips the precompiled code and builds its shaders from the graph.
    if (!gbEditor)
        _CreatePreCompiledShaders(lpParser, &kGraph);
    // The precompiled path returns Res_Ok whether or not it made anything, so the pointers tell if
    // linking from the graph is still needed.
    if (!lpVS || !lpPS)
        CreateFromMemory(&kGraph, nullptr);
    return Res_Ok;
}

Result CGraphics_Material::Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    if (!lpParser)
        return Res_Ok;
    wchar_t szLine[Parser_LineSize];
    // The blocks may come in any order. Each handler reads its own block from the same parser, so
    // this loop goes on behind it; lines with other words are ignored.
    while (lpParser->GetLine(szLine, Parser_LineSize))
    {
        const wchar_t* p = SkipBlanks(szLine);
        if (RecognizeWord(L"addstate:", p))
            kState.Load(lpParser, lpCallback);
        else if (RecognizeWord(L"addvertexshader:", p))
            Load_VS(lpParser);
        else if (RecognizeWord(L"addpixelshader:", p))
            Load_PS(lpParser);
        else if (RecognizeWord(L"addtexturelist:", p))
            LoadTextureList(lpParser, 0);
    }
    return Res_Ok;
}

Result CGraphics_Material::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver)
        return Res_Ok;
    lpSaver->StartBlock();
    lpSaver->Write(0, L"addstate:");
    kState.Save(lpSaver);
    lpSaver->EndBlock();
    return Res_Ok;
}

namespace
{
// The line as 8-bit text ended by CR LF, the bytes WriteAscii(L"%s", line)
// writes, without running the line through the formatter.
void AppendAsciiLine(CFile_Parser& kText, const wchar_t* lpLine)
{
    // At most Parser_LineSize - 1 characters plus CR and LF are written, which fits. The cast
    // keeps the low byte of each character.
    unsigned char szBytes[Parser_LineSize + 2];
    unsigned long n = 0;
    for (; n < Parser_LineSize - 1 && lpLine[n]; ++n)
        szBytes[n] = static_cast<unsigned char>(lpLine[n]);
    szBytes[n++] = '\r';
    szBytes[n++] = '\n';
    kText.AddMemory(szBytes, n);
}
} // namespace

// After the block's "{": lines up to the brace that closes it, with their
// indentation removed, as 8-bit text. A block without its closing brace
// ends with the file; that is reported.
Result CGraphics_Material::ReadShaderBlock(CFile_Parser* lpParser, CFile_Parser& kText)
{
    wchar_t szLine[Parser_LineSize];
    // Skips the line with the opening brace, which is why the depth starts at 2 and not at 1. A
    // function inside the shader raises it to 3 and back to 2; the brace that closes the block
    // makes it 1 and ends the loop.
    lpParser->GetLine(szLine, Parser_LineSize);
    int iDepth = 2;
    while (lpParser->GetLine(szLine, Parser_LineSize))
    {
        // Each brace counts, also one in a shader comment, so braces there have to be balanced.
        // The test follows the whole line: "} else {" returns to its depth and does not end the
        // block.
        for (const wchar_t* p = szLine; *p; ++p)
            iDepth += *p == L'{' ? 1 : (*p == L'}' ? -1 : 0);
        if (iDepth < 2)
            return Res_Ok;
        AppendAsciiLine(kText, SkipBlanks(szLine));
    }
    GraphicsLog(Log_Warning, L"Core::CGraphics_Material: shader block without its closing brace in %s",
                SEscaped(lpParser->GetFilename()).szText);
    // Still Res_Ok: the caller compiles the text collected so far.
    return Res_Ok;
}

Result CGraphics_Material::Load_VS(CFile_Parser* lpParser)
{
    CFile_Parser kText;
    kText.SetAllocSize(ShaderTextGrowStep);
    kText.SetFilename(L"vertex shader");
    ReadShaderBlock(lpParser, kText);
    // A second block replaces the first vertex shader; the pixel shader stays.
    ReleaseVS();
    // CreateVS stores new pointers over the old ones, hence the release before it. If it fails
    // there is no vertex shader, and Begin returns Res_Error.
    CreateVS(&kText);
    return Res_Ok;
}

Result CGraphics_Material::Load_PS(CFile_Parser* lpParser)
{
    CFile_Parser kText;
    kText.SetAllocSize(ShaderTextGrowStep);
    kText.SetFilename(L"pixel shader");
    ReadShaderBlock(lpParser, kText);
    // Released first, as CreatePS overwrites both pointers. A failed compile therefore leaves the
    // material without a pixel shader and not with the previous one.
    ReleaseCom(lpPS);
    ReleaseCom(lpConstTable[PixelTable]);
    lpPS = nullptr;
    lpConstTable[PixelTable] = nullptr;
    CreatePS(&kText);
    return Res_Ok;
}

namespace
{
// Compiles the 8-bit text; the code buffer or null, with the error text
// logged after the line LogFailure writes.
template <class F>
ID3DXBuffer* Compile(CFile_Parser* lpText, const char* lpProfile, ID3DXConstantTable** lpTable, F LogFailure)
{
    ID3DXBuffer* lpCode = nullptr;
    ID3DXBuffer* lpErrors = nullptr;
    // The text is passed with its length, so it needs no terminating zero. There are no defines
    // and no include handler, and the entry point has to be called "main".
    HRESULT hr = HlslCompileShader(reinterpret_cast<const char*>(lpText->GetData()), lpText->GetSize(), nullptr,
                                   nullptr, "main", lpProfile, 0, &lpCode, &lpErrors, lpTable);
    // Success without a code buffer is treated as a failure too, so callers need to test only the
    // returned pointer.
    if (FAILED(hr) || !lpCode)
    {
        LogFailure();
        wchar_t szError[2048] = L"";
        if (lpErrors)
            _snwprintf(szError, 2047, L"%S", static_cast<const char*>(lpErrors->GetBufferPointer()));
        // _snwprintf writes no terminator when it cuts the text, so the last character is set by
        // hand.
        szError[2047] = 0;
        GraphicsLog(Log_Error, L":: %s", SEscaped(szError).szText);
        ReleaseCom(lpCode);
        lpCode = nullptr;
        // A failed compile leaves neither code nor table, so no constant handle can come from a
        // shader that does not exist.
        if (lpTable && *lpTable)
        {
            (*lpTable)->Release();
            *lpTable = nullptr;
        }
    }
    // The compiler may also hand back a message buffer with warnings on success, so it is released
    // on both ways out.
    ReleaseCom(lpErrors);
    return lpCode;
}
} // namespace

Result CGraphics_Material::CreateVS(CFile_Parser* lpText)
{
    IDirect3DDevice9* d = Device();
    if (!d || !lpText)
        return Res_Error;
    const char* lpProfile = m_lpGraphicsSystem->GetVertexShaderProfile();
    // The constant table goes straight into the material's slot, so an older one must have been
    // released by then, as Load_VS does.
    ID3DXBuffer* lpCode = Compile(lpText, lpProfile, &lpConstTable[VertexTable], [&] {
        GraphicsLog(Log_Error, L"Core::CGraphics_Material: could not compile material vertex shader (%S)", lpProfile);
    });
    if (!lpCode)
        return Res_Error;
    HRESULT hr = d->CreateVertexShader(static_cast<const DWORD*>(lpCode->GetBufferPointer()), &lpVS);
    // The device keeps its own copy of the code, so the buffer can go whether or not the creation
    // worked.
    lpCode->Release();
    if (FAILED(hr))
    {
        lpVS = nullptr;
        GraphicsLog(Log_Error, L"Core::CGraphics_Material: could not create material vertex shader");
        return Res_Error;
    }
    // This shader is the material's own, so ReleaseVS has to release it.
    bBorrowedVS = 0;
    return Res_Ok;
}

Result CGraphics_Material::CreatePS(CFile_Parser* lpText)
{
    IDirect3DDevice9* d = Device();
    if (!d || !lpText)
        return Res_Error;
    ID3DXBuffer* lpCode = Compile(lpText, m_lpGraphicsSystem->GetPixelShaderProfile(), &lpConstTable[PixelTable], [&] {
        GraphicsLog(Log_Error, L"Core::CGraphics_Material: could not compile material pixel shader [%s]",
                    SEscaped(lpText->GetFilename()).szText);
    });
    if (!lpCode)
        return Res_Error;
    HRESULT hr = d->CreatePixelShader(static_cast<const DWORD*>(lpCode->GetBufferPointer()), &lpPS);
    lpCode->Release();
    if (FAILED(hr))
    {
        lpPS = nullptr;
        GraphicsLog(Log_Error, L"Core::CGraphics_Material: could not create material pixel shader");
        return Res_Error;
    }
    return Res_Ok;
}

namespace
{
// The bytes of the "addcode:" lines after the keyword's "{"; 0 with a log
// line when a digit count is odd or a character is no hex digit.
int ReadCodeBlock(CFile_Parser* lpParser, const wchar_t* lpKeyword, std::vector<unsigned char>& kBytes)
{
    wchar_t szLine[Parser_LineSize];
    lpParser->Reset();
    bool bFound = false;
    // The line must equal the keyword once leading blanks are skipped; text after the keyword
    // prevents a match.
    while (!bFound && lpParser->GetLine(szLine, Parser_LineSize))
        bFound = !wcscmp(SkipBlanks(szLine), lpKeyword);
    // No block is not an error: the result is 1 with no bytes, and the caller tests for the empty
    // buffer.
    if (!bFound)
        return 1;
    lpParser->GetLine(szLine, Parser_LineSize);
    kBytes.reserve(8192);
    while (lpParser->GetLine(szLine, Parser_LineSize))
    {
        const wchar_t* p = SkipBlanks(szLine);
        if (*p == L'}')
            break;
        if (!Math_StartsWith(p, L"addcode:"))
            continue;
        // 8 is the length of "addcode:". Blanks at the end are cut off below, as they would
        // otherwise be taken for digits.
        p = SkipBlanks(p + 8);
        size_t dwLength = wcslen(p);
        while (dwLength && (p[dwLength - 1] == L' ' || p[dwLength - 1] == L'\t'))
            --dwLength;
        // Two digits make one byte, and further "addcode:" lines append to the same buffer: "FF03"
        // adds 0xFF and 0x03. For "0A1" the second round finds no partner for the 1 and reports an
        // odd digit count.
        for (size_t i = 0; i < dwLength; i += 2)
        {
            int hi = HexDigit(p[i]), lo = i + 1 < dwLength ? HexDigit(p[i + 1]) : -1;
            if (hi < 0 || lo < 0)
            {
                GraphicsLog(Log_Error, L"Core::CGraphics_Material: precompiled shader with %s in %s",
                            i + 1 < dwLength ? L"a character that is no hex digit" : L"an odd digit count",
                            SEscaped(lpParser->GetFilename()).szText);
                // One bad digit rejects the whole block, since bytes missing in the middle would
                // shift all the tokens behind them.
                return 0;
            }
            kBytes.push_back(static_cast<unsigned char>(hi << 4 | lo));
        }
    }
    return 1;
}
} // namespace

Result CGraphics_Material::_CreatePreCompiledShaders(CFile_Parser* lpParser, CGraphics_MaterialGraph* lpGraph)
{
    IDirect3DDevice9* d = Device();
    if (!d || !lpParser)
        return Res_Ok;
    // The file can hold two variants of the pixel shader; a shadow type of 1 picks the one with
    // shadows, any other value the one without.
    const wchar_t* lpKeyword = m_lpGraphicsSystem->GetMaterialCreationData().dShadowType == 1
                                   ? L"addprecompiledshader_pixelshader_shadows:"
                                   : L"addprecompiledshader_pixelshader_noshadows:";
    if (lpParser->GetLineThatStartsWith(lpKeyword, 1) == 0xFFFFFFFFul)
        return Res_Ok;
    std::vector<unsigned char> kBytes;
    // From here on each early return leaves the shader pointers empty, which makes
    // CreateFragmentedFromParser link from the graph.
    if (!ReadCodeBlock(lpParser, lpKeyword, kBytes) || kBytes.empty())
        return Res_Ok;
    // The device reads a token stream up to its end token, whatever the size.
    if (!IsPixelShaderStream(kBytes))
    {
        GraphicsLog(Log_Error, L"Core::CGraphics_Material: precompiled bytes are no pixel shader in %s",
                    SEscaped(lpParser->GetFilename()).szText);
        return Res_Ok;
    }
    const DWORD* lpCode = reinterpret_cast<const DWORD*>(kBytes.data());
    if (FAILED(d->CreatePixelShader(lpCode, &lpPS)))
    {
        lpPS = nullptr;
        GraphicsLog(Log_Error, L"Core::CGraphics_Material: could not create material pixel shader");
        return Res_Ok;
    }
    // No compiler ran here, so the constant table is read back out of the code itself. Without one
    // the pixel constant setters return E_FAIL.
    if (FAILED(D3DXGetShaderConstantTable(lpCode, &lpConstTable[PixelTable])))
        lpConstTable[PixelTable] = nullptr;
    // The precompiled block holds just the pixel shader. The vertex shader is made from the graph,
    // and if that fails the graphics system's common one is used.
    if (CreateFromMemory_VS(lpGraph, nullptr) != Res_Ok && m_lpGraphicsSystem->GetCommonVS())
    {
        lpVS = m_lpGraphicsSystem->GetCommonVS();
        lpConstTable[VertexTable] = m_lpGraphicsSystem->GetCommonVSConstanteTable();
        // Makes ReleaseVS forget the two pointers without releasing them, since they belong to the
        // graphics system.
        bBorrowedVS = 1;
    }
    // The same order as for plain materials: constants, sampler indexes, then the state blocks.
    // The render states must be taken from the graph before the blocks are recorded.
    kConstants.InitializeConstants(lpConstTable[VertexTable], lpConstTable[PixelTable]);
    ResolveSamplerIndexes();
    kState.CreateFromGraph(lpGraph);
    RecordStateBlocks(0);
    return Res_Ok;
}

void CGraphics_Material::ResolveSamplerIndexes()
{
    for (unsigned long i = 0; i < NumSlots; ++i)
    {
        kSlots[i].iSamplerIndex = -1;
        // Relies on the texture constants having consecutive block indexes from MCB_Texture0 on,
        // in slot order. A slot the pixel shader does not use keeps -1.
        D3DXHANDLE h = kConstants.Get(MCB_Texture0 + i);
        if (h && lpConstTable[PixelTable])
            kSlots[i].iSamplerIndex = static_cast<int>(lpConstTable[PixelTable]->GetSamplerIndex(h));
    }
}

// A null parent looks the name up among the top-level constants.
D3DXHANDLE CGraphics_Material::GetVSConstantByName(const char* lpName) { return GetVSConstantByName(nullptr, lpName); }
D3DXHANDLE CGraphics_Material::GetPSConstantByName(const char* lpName) { return GetPSConstantByName(nullptr, lpName); }

D3DXHANDLE CGraphics_Material::GetVSConstantByName(D3DXHANDLE hParent, const char* lpName)
{
    return lpConstTable[VertexTable] ? lpConstTable[VertexTable]->GetConstantByName(hParent, lpName) : nullptr;
}

D3DXHANDLE CGraphics_Material::GetPSConstantByName(D3DXHANDLE hParent, const char* lpName)
{
    return lpConstTable[PixelTable] ? lpConstTable[PixelTable]->GetConstantByName(hParent, lpName) : nullptr;
}

// Forms the whole body of a setter, including its return, so nothing may follow it there. Without
// a device or constant table the setter returns E_FAIL and sets nothing.
#define MATERIAL_TABLE_CALL(TABLE, CALL)                                                                               \
    IDirect3DDevice9* d = Device();                                                                                    \
    ID3DXConstantTable* t = lpConstTable[TABLE];                                                                       \
    if (!d || !t)                                                                                                      \
        return E_FAIL;                                                                                                 \
    return t->CALL;

// These setters write straight through and know nothing of SShader_3_0_CachedUsage. In the array
// forms n counts elements of the type passed: two vectors are n = 2 for SetVSVectorArray, but n =
// 8 as floats for SetVSFloatArray.
HRESULT CGraphics_Material::SetVSFloat(D3DXHANDLE h, float f){
    MATERIAL_TABLE_CALL(VertexTable, SetFloat(d, h, f))} HRESULT CGraphics_Material::SetVSFloatArray(D3DXHANDLE h,
                                                                                                     const float* v,
                                                                                                     UINT n){
    MATERIAL_TABLE_CALL(VertexTable,
                        SetFloatArray(d, h, v, n))} HRESULT CGraphics_Material::SetVSVector(D3DXHANDLE h,
                                                                                            const CMath_Vector4& v){
    // The cast relies on CMath_Vector4 being four floats in a row, like D3DXVECTOR4.
    MATERIAL_TABLE_CALL(VertexTable, SetVector(d, h, reinterpret_cast<const D3DXVECTOR4*>(&v)))} HRESULT
    CGraphics_Material::SetVSVectorArray(D3DXHANDLE h, const CMath_Vector4* v, UINT n){
        MATERIAL_TABLE_CALL(VertexTable, SetVectorArray(d, h, reinterpret_cast<const D3DXVECTOR4*>(v), n))} HRESULT
    CGraphics_Material::SetVSMatrix(D3DXHANDLE h,
                                    const D3DXMATRIX& m){MATERIAL_TABLE_CALL(VertexTable, SetMatrix(d, h, &m))} HRESULT
    CGraphics_Material::SetVSMatrixArray(D3DXHANDLE h, const D3DXMATRIX* m,
                                         UINT n){MATERIAL_TABLE_CALL(VertexTable, SetMatrixArray(d, h, m, n))} HRESULT
    CGraphics_Material::SetPSFloat(D3DXHANDLE h, float f){MATERIAL_TABLE_CALL(PixelTable, SetFloat(d, h, f))} HRESULT
    CGraphics_Material::SetPSFloatArray(D3DXHANDLE h, const float* v,
                                        UINT n){MATERIAL_TABLE_CALL(PixelTable, SetFloatArray(d, h, v, n))} HRESULT
    CGraphics_Material::SetPSVectorArray(D3DXHANDLE h, const CMath_Vector4* v, UINT n){
        MATERIAL_TABLE_CALL(PixelTable, SetVectorArray(d, h, reinterpret_cast<const D3DXVECTOR4*>(v), n))} HRESULT
    CGraphics_Material::SetPSMatrix(D3DXHANDLE h,
                                    const D3DXMATRIX& m){MATERIAL_TABLE_CALL(PixelTable, SetMatrix(d, h, &m))} HRESULT
    CGraphics_Material::SetPSMatrixArray(D3DXHANDLE h, const D3DXMATRIX* m, UINT n)
{
    MATERIAL_TABLE_CALL(PixelTable, SetMatrixArray(d, h, m, n))
}

namespace
{
// The first register of the constant, or -1 when its description cannot be
// read.
int FirstRegister(ID3DXConstantTable* t, D3DXHANDLE h, UINT dwLimit)
{
    D3DXCONSTANT_DESC kDesc;
    // Goes in as the room for one description and comes back as the number found.
    UINT dwCount = 1;
    // dwLimit keeps the result usable as an index into the caller's cache array; a register beyond
    // it gives -1, and the constant is then set uncached.
    if (!t || !h || FAILED(t->GetConstantDesc(h, &kDesc, &dwCount)) || dwCount < 1 || kDesc.RegisterIndex >= dwLimit)
        return -1;
    return static_cast<int>(kDesc.RegisterIndex);
}
} // namespace

HRESULT CGraphics_Material::SetPSVector4(D3DXHANDLE h, const CMath_Vector4& v, SShader_3_0_CachedUsage* lpCache)
{
    IDirect3DDevice9* d = Device();
    ID3DXConstantTable* t = lpConstTable[PixelTable];
    if (!d || !t)
        return E_FAIL;
    // Without a cache, or without a known register, the value goes to the device each time.
    int r = lpCache ? FirstRegister(t, h, 256) : -1;
    if (r >= 0)
    {
        CMath_Vector4& c = lpCache->kFloat[r];
        // The value is taken to be in the register already, so the device call is saved. That
        // holds only while all writes to this register go through the same cache; a write past it
        // must be followed by a cache reset.
        if (c.x == v.x && c.y == v.y && c.z == v.z && c.w == v.w)
            return 0;
        c = v;
    }
    return t->SetVector(d, h, reinterpret_cast<const D3DXVECTOR4*>(&v));
}

HRESULT CGraphics_Material::SetPSVector4(D3DXHANDLE h, const CMath_Color& c, SShader_3_0_CachedUsage* lpCache)
{
    return SetPSVector4(h, CMath_Vector4(c.r, c.g, c.b, c.a), lpCache);
}

HRESULT CGraphics_Material::SetPSVector3(D3DXHANDLE h, const CMath_Vector3& v, SShader_3_0_CachedUsage* lpCache)
{
    IDirect3DDevice9* d = Device();
    ID3DXConstantTable* t = lpConstTable[PixelTable];
    if (!d || !t)
        return E_FAIL;
    int r = lpCache ? FirstRegister(t, h, 256) : -1;
    if (r >= 0)
    {
        CMath_Vector4& c = lpCache->kFloat[r];
        if (c.x == v.x && c.y == v.y && c.z == v.z)
            return 0;
        c.x = v.x;
        c.y = v.y;
        c.z = v.z;
    }
    // The register takes four components; the fourth is sent as 1.
    D3DXVECTOR4 kValue(v.x, v.y, v.z, 1.0f);
    return t->SetVector(d, h, &kValue);
}

HRESULT CGraphics_Material::SetPSInt(D3DXHANDLE h, int i, SShader_3_0_CachedUsage* lpCache)
{
    IDirect3DDevice9* d = Device();
    ID3DXConstantTable* t = lpConstTable[PixelTable];
    if (!d || !t)
        return E_FAIL;
    int r = lpCache ? FirstRegister(t, h, 64) : -1;
    if (r >= 0)
    {
        // An unchanged value gives 1 here, where the vector setters give 0. Both pass SUCCEEDED,
        // so callers should not compare the result with S_OK.
        if (lpCache->iInt[r] == i)
            return 1;
        lpCache->iInt[r] = i;
    }
    return t->SetInt(d, h, i);
}

HRESULT CGraphics_Material::SetPSBool(D3DXHANDLE h, int b, SShader_3_0_CachedUsage* lpCache)
{
    IDirect3DDevice9* d = Device();
    ID3DXConstantTable* t = lpConstTable[PixelTable];
    if (!d || !t)
        return E_FAIL;
    int r = lpCache ? FirstRegister(t, h, 64) : -1;
    if (r >= 0)
    {
        // Compares the plain integers, so 1 and 2 count as different although both mean true, and
        // the constant is merely sent again.
        if (lpCache->iBool[r] == b)
            return 1;
        lpCache->iBool[r] = b;
    }
    return t->SetBool(d, h, b);
}

int CGraphics_Material::GetSamplerIndex(unsigned long dwSlot) const
{
    // A slot out of range gives the same -1 as a slot the shader does not use, so callers need one
    // test.
    return dwSlot < NumSlots ? kSlots[dwSlot].iSamplerIndex : -1;
}

CGraphics_Texture* CGraphics_Material::GetTexture(unsigned long dwSlot) const
{
    return dwSlot < NumSlots ? static_cast<CGraphics_Texture*>(kSlots[dwSlot].kTexture) : nullptr;
}

TResourceManager<CGraphics_Texture>::THandleR CGraphics_Material::GetTextureReference(unsigned long dwSlot) const
{
    return dwSlot < NumSlots ? kSlots[dwSlot].kTexture : TResourceManager<CGraphics_Texture>::THandleR();
}

const wchar_t* CGraphics_Material::GetTextureName(unsigned long dwSlot) const
{
    return dwSlot < NumSlots ? kSlots[dwSlot].kName.Get() : nullptr;
}

Result CGraphics_Material::SetTexture(unsigned long dwSlot, const wchar_t* lpName)
{
    if (dwSlot >= NumSlots)
        return Res_Error;
    STextureSlot& s = kSlots[dwSlot];
    s.kName = lpName ? lpName : L"";
    // Released before the new request, so the slot cannot go on showing the old texture under the
    // new name. Without a texture manager only the name is stored.
    s.kTexture.Destroy();
    if (m_lpGraphicsSystem && m_lpGraphicsSystem->GetTextureManager())
    {
        wchar_t szPath[2048];
        _snwprintf(szPath, 2047, L">%s", s.kName.Get());
        szPath[2047] = 0;
        m_lpGraphicsSystem->GetTextureManager()->CreateResource(s.kTexture, szPath, 0, 3);
    }
    return Res_Ok;
}

Result CGraphics_Material::RemoveTexture(unsigned long dwSlot)
{
    if (dwSlot >= NumSlots)
        return Res_Error;
    kSlots[dwSlot].kTexture.Destroy();
    // Back to the marker for an empty slot, not to an empty name, which LoadTextureList would try
    // to load.
    kSlots[dwSlot].kName = L"unknown";
    return Res_Ok;
}

Result CGraphics_Material::RefreshTexture(unsigned long dwSlot)
{
    // Null both for a slot out of range and for one without a texture; either gives Res_Error.
    CGraphics_Texture* t = GetTexture(dwSlot);
    return t ? t->Create(0x100) : Res_Error;
}

Result CGraphics_Material::DestroyTextureList()
{
    for (unsigned long i = 0; i < NumSlots; ++i)
        RemoveTexture(i);
    return Res_Ok;
}

Result CGraphics_Material::LoadTextureList(CFile_Parser* lpParser, unsigned long dwFlags)
{
    // The old list goes even when no parser is given, so the slots hold only what this block
    // names.
    DestroyTextureList();
    if (!lpParser)
        return Res_Ok;
    wchar_t szLine[Parser_LineSize];
    while (lpParser->GetBlockLine(szLine))
    {
        if (!Math_StartsWith(szLine, L"addtexture:"))
            continue;
        // 11 is the length of "addtexture:". For "addtexture: 2 textures\rock.tga" the slot is 2
        // and the name "textures\rock.tga".
        const wchar_t* p = SkipBlanks(szLine + 11);
        wchar_t* lpEnd = nullptr;
        unsigned long dwSlot = static_cast<unsigned long>(std::wcstoul(p, &lpEnd, 10));
        // No number was read, so the line names no slot and is skipped.
        if (lpEnd == p)
            continue;
        // Exactly one separator is skipped; the rest of the line, further blanks included, is the
        // name.
        if (*lpEnd == L' ' || *lpEnd == L'\t')
            ++lpEnd;
        // A slot number that is too high lands in the last slot, where a later line replaces an
        // earlier one.
        kSlots[dwSlot < NumSlots ? dwSlot : NumSlots - 1].kName = lpEnd;
    }
    // With flag 0x80 only the names are read and no texture is requested.
    if (!m_lpGraphicsSystem || !m_lpGraphicsSystem->GetTextureManager() || (dwFlags & 0x80))
        return Res_Ok;
    for (unsigned long i = 0; i < NumSlots; ++i)
    {
        if (!wcscmp(kSlots[i].kName.Get(), L"unknown"))
            continue;
        wchar_t szPath[2048];
        // With material textures switched off each named slot gets the white texture. The stored
        // name stays, so SaveTextureList still writes the real one.
        _snwprintf(szPath, 2047, L">%s", gbUseMaterialTextures ? kSlots[i].kName.Get() : L"textures\\white.tga");
        szPath[2047] = 0;
        m_lpGraphicsSystem->GetTextureManager()->CreateResource(kSlots[i].kTexture, szPath, dwFlags + 0x220, 3);
    }
    return Res_Ok;
}

Result CGraphics_Material::SaveTextureList(CFile_Saver* lpSaver)
{
    if (!lpSaver)
        return Res_Ok;
    lpSaver->StartBlock();
    // Empty slots are written too, as "unknown", which LoadTextureList reads back as empty.
    for (unsigned long i = 0; i < NumSlots; ++i)
        lpSaver->Write(0, L"addtexture: %d %s", static_cast<int>(i),
                       kSlots[i].kName.Get() ? kSlots[i].kName.Get() : L"");
    lpSaver->EndBlock();
    return Res_Ok;
}

Result CGraphics_Material::WriteInfo(const wchar_t* lpTitle, CFile_Saver* lpSaver, int bTable)
{
    // Without a saver of its own the information goes to the process log, if there is one.
    CFile_Saver* s = lpSaver ? lpSaver : Log;
    if (!s)
        return Res_Ok;
    if (bTable)
        WriteHtmlTableStart(s, lpTitle, 0xEEEEEE, 95, 3, 1, 3);
    const wchar_t* const kLine = L"%s<font color=\"#%06x\"><strong>0x%x</strong></font>";
    auto Pointer = [&](const wchar_t* lpLabel, const void* p) {
        // Shows the low 32 bits of the pointer, enough to tell objects apart in the log.
        s->Write(Log_Normal, kLine, lpLabel, 0xFF6000u, static_cast<unsigned>(reinterpret_cast<unsigned long long>(p)));
    };
    s->Write(Log_Header3, L"Compiled Shaders");
    Pointer(L"lpVS: ", lpVS);
    Pointer(L"lpPS: ", lpPS);
    s->Write(Log_Header3, L"Shader Tables");
    Pointer(L"lpConstTable[CT_VertexShaderTable]: ", lpConstTable[VertexTable]);
    Pointer(L"lpConstTable[CT_PixelShaderTable]: ", lpConstTable[PixelTable]);
    s->Write(Log_Header3, L"State Blocks");
    Pointer(L"lpState[0]: ", lpState[0]);
    Pointer(L"lpState[1]: ", lpState[1]);
    for (unsigned long i = 0; i < NumSlots; ++i)
        s->Write(Log_Normal, L"texture %d: <font color=\"#%06x\"><strong>%s</strong></font> [0x%x]",
                 static_cast<int>(i), 0xFF6000u, SEscaped(kSlots[i].kName.Get()).szText,
                 static_cast<unsigned>(reinterpret_cast<unsigned long long>(kSlots[i].kTexture.GetHandle())));
    if (bTable)
        WriteHtmlTableEnd(s, 1);
    return Res_Ok;
}

Result CGraphics_Material::LinkAnimations()
{
    // Old handles and values are cleared first, so without an animation set all parameters are 0.
    for (unsigned long i = 0; i < NumParams; ++i)
    {
        kParamHandles[i].Destroy();
        fParams[i] = 0.0f;
    }
    CEngine_AnimationSet* lpSet = kAnimationSet;
    if (!lpSet)
        return Res_Ok;
    for (unsigned long i = 0; i < NumParams; ++i)
    {
        wchar_t szName[16];
        _snwprintf(szName, 16, L"param_%d", static_cast<int>(i));
        // The handles are fetched from the set here and nowhere else in these methods, so this
        // must run again after kAnimationSet changes. The names are "param_0", "param_1" and so
        // on, in the group "params".
        lpSet->GetHandle(L"params", szName, kParamHandles[i]);
    }
    return Res_Ok;
}

Result CGraphics_Material::UpdateAnimations(float fTime)
{
    // Without a set the parameters keep their last values, which are 0 after LinkAnimations.
    if (!kAnimationSet.IsValid())
        return Res_Ok;
    for (unsigned long i = 0; i < NumParams; ++i)
        kParamHandles[i].GetFloat(fParams[i], fTime);
    return Res_Ok;
}
