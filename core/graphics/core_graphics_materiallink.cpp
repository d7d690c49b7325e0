// Fragment-linked materials: the HLSL text of a graph gathered into
// fragments and linked into the material's vertex and pixel shaders.
//
// Locks: the fragment library is read under the graphics system's fragment
// lock (a reload waits for the links in progress); state blocks are
// recorded under the device lock (core_graphics_material.cpp).
#include "core_graphics_fragment.h"
#include "core_graphics_log.h"
#include "core_graphics_material.h"
#include "core_graphics_system.h"
#include "core_system_console.h"
#include "core_system_logtext.h"
#include "core_system_text.h"
#include "hlsl.h"

#include <d3dx9shader.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace
{
// Turns a graph of shader nodes into device shaders. CreateFromMemory runs the vertex link, then
// the pixel link. Each goes through LinkShader, which generates text, LinkText, which gathers and
// links the fragments, and CreateLinkedShader, which makes the device object and its constant
// table. A failed vertex link falls back to CompileVertexBase. Constants, sampler indexes, states
// and state blocks come afterwards because they depend on the finished shaders. An optional
// information record collects text, errors, disassembly and counts along the way.
struct SEscaped
{
    // Null text becomes an empty string. The result sits in the object itself, so the pointer from
    // a temporary in a log call is valid until that call ends and must not be kept.
    explicit SEscaped(const wchar_t* lpText) { EscapeHtml(lpText ? lpText : L"", szText, 2048); }
    wchar_t szText[2048];
};

// Passes the text as an argument of "%s", so percent signs in a compiler message are not read as
// format codes. A null record or a record without a console drops the message.
void Console(SGraphics_ShaderInformation* lpInfo, const wchar_t* lpText)
{
    if (lpInfo && lpInfo->lpConsole)
        lpInfo->lpConsole->Write(0xFFFFFFFFul, L"%s", lpText);
}

// Bytes of a buffer appended to a parser (code, errors, texts).
void CopyBytes(CFile_Parser* lpTarget, const void* lpData, unsigned long dwSize)
{
    // A null target is skipped, so a caller may leave any parser of the information record unset.
    if (lpTarget && lpData && dwSize)
        lpTarget->AddMemory(lpData, dwSize);
}

void AppendLines(CFile_Parser* lpSource, CFile_Parser& kText)
{
    if (!lpSource)
        return;
    wchar_t szLine[Parser_LineSize];
    // Reading moves the position of the source itself, so it is rewound here to copy from the
    // first line, and again after the loop for the next reader.
    lpSource->Reset();
    while (lpSource->GetLine(szLine, Parser_LineSize))
        kText.WriteAscii(L"%s", szLine);
    lpSource->Reset();
}

// Texture and arithmetic instructions of a token stream; declarations,
// constants and comments do not count.
void CountInstructions(const DWORD* t, size_t n, unsigned& dwTexture, unsigned& dwArithmetic)
{
    dwTexture = dwArithmetic = 0;
    // Token 0 holds the shader version, so the walk starts at 1. The bound n ends it when no end
    // token turns up.
    for (size_t i = 1; i < n;)
    {
        DWORD dwToken = t[i];
        if (dwToken == 0x0000FFFFu)
            break;
        DWORD dwOpcode = dwToken & 0xFFFF;
        // A comment keeps its length in bits 16 to 30, other instructions in bits 24 to 27. Token
        // 0x03000005 has length 3, and comment token 0x0002FFFE has length 2.
        size_t dwLength = dwOpcode == 0xFFFE ? ((dwToken >> 16) & 0x7FFF) : ((dwToken >> 24) & 0x0F);
        if (dwOpcode == 0x42 || dwOpcode == 0x41 || dwOpcode == 0x5D || dwOpcode == 0x5F)
            ++dwTexture;
        else if (dwOpcode != 0xFFFE && dwOpcode != 0x1F && dwOpcode != 0x51 && dwOpcode != 0x52 && dwOpcode != 0x53)
            ++dwArithmetic;
        // The length leaves out the instruction token itself, hence the extra 1: a length of 3
        // moves the walk on by 4.
        i += 1 + dwLength;
    }
}

// The disassembly text, with the summary line of the instruction counts.
std::string Disassemble(ID3DXBuffer* lpCode)
{
    ID3DXBuffer* lpText = nullptr;
    std::string kText;
    // A failed disassembly is not fatal: the text stays empty and the summary line is still added
    // below.
    if (SUCCEEDED(D3DXDisassembleShader(static_cast<const DWORD*>(lpCode->GetBufferPointer()), FALSE, nullptr,
                                        &lpText)) &&
        lpText)
    {
        // The buffer need not end with a zero: take its own size.
        const char* lpChars = static_cast<const char*>(lpText->GetBufferPointer());
        kText.assign(lpChars, strnlen(lpChars, lpText->GetBufferSize()));
        lpText->Release();
    }
    // Ends an unfinished last line so that the summary starts on a line of its own, as
    // ParseShaderStatistics expects.
    if (!kText.empty() && kText.back() != '\n')
        kText += '\n';
    // Our disassembler prints no summary; one that does is replaced, so the
    // counts always come from the token stream itself.
    for (size_t a; (a = kText.find("// approximately")) != std::string::npos;)
    {
        size_t b = kText.find('\n', a);
        // Removes the line together with its line break, or the rest of the text when no break
        // follows. Each pass deletes the match it found, so the loop ends.
        kText.erase(a, b == std::string::npos ? std::string::npos : b - a + 1);
    }
    {
        unsigned dwTexture, dwArithmetic;
        // The buffer size is in bytes, and the counter wants 32-bit tokens.
        CountInstructions(static_cast<const DWORD*>(lpCode->GetBufferPointer()), lpCode->GetBufferSize() / 4,
                          dwTexture, dwArithmetic);
        char szLine[160];
        // ParseShaderStatistics reads this wording back, so the two must change together. With 3
        // texture and 12 arithmetic instructions it reads "approximately 15 instruction slots used
        // (3 texture, 12 arithmetic)".
        std::snprintf(szLine, sizeof(szLine), "// approximately %u instruction slots used (%u texture, %u arithmetic)\n",
                      dwTexture + dwArithmetic, dwTexture, dwArithmetic);
        kText += szLine;
    }
    return kText;
}
} // namespace

// Reads the counts and the shader model back out of disassembly text, line by line. Null text
// counts as empty and leaves zeros with Res_Ok; a null record is an error.
Result ParseShaderStatistics(const char* lpDisassembly, SGraphics_ShaderInformation* lpInfo)
{
    if (!lpInfo)
        return Res_Error;
    // Both links of a material pass the same record, so a pixel shader linked after the vertex
    // shader replaces its numbers.
    lpInfo->dwTextureInstructions = lpInfo->dwArithmeticInstructions = lpInfo->dwShaderModel = 0;
    static const char* const kModels[13] = {"ps_1_1", "ps_1_2", "ps_1_3", "ps_1_4", "ps_2_0", "ps_2_x", "ps_3_0",
                                            "ps_4_0", "vs_1_1", "vs_2_0", "vs_2_x", "vs_3_0", "vs_4_0"};
    const char* p = lpDisassembly ? lpDisassembly : "";
    while (*p)
    {
        const char* lpEnd = std::strchr(p, '\n');
        // The last line may lack a line break; it then runs to the end of the text, and p lands on
        // the closing zero.
        std::string kLine(p, lpEnd ? static_cast<size_t>(lpEnd - p) : std::strlen(p));
        p = lpEnd ? lpEnd + 1 : p + kLine.size();
        size_t a = kLine.find_first_not_of(" \t");
        if (a == std::string::npos)
            continue;
        kLine.erase(0, a);
        // Compares the first six characters and stores the position plus one, which leaves 0 for
        // no model found: "ps_2_0" gives 5 and "vs_3_0" gives 12.
        for (unsigned long m = 0; m < 13; ++m)
            if (!kLine.compare(0, 6, kModels[m]))
                lpInfo->dwShaderModel = m + 1;
        char szWord[5][64];
        unsigned dwFirst = 0, dwSecond = 0;
        char szKind[64] = "", szNext[64] = "";
        // All six conversions must succeed. The four words take "15 instruction slots used", then
        // dwFirst takes 3 and szKind takes "texture," with its comma. Other lines stop earlier and
        // are skipped.
        if (std::sscanf(kLine.c_str(), "// approximately %63s %63s %63s %63s (%u %63s", szWord[0], szWord[1],
                        szWord[2], szWord[3], &dwFirst, szKind) < 6)
            continue;
        (void)szWord;
        // A closing bracket right after the word means there is no arithmetic count to read, so
        // the search ends here.
        if (!std::strcmp(szKind, "texture)"))
        {
            lpInfo->dwTextureInstructions = dwFirst;
            return Res_Ok;
        }
        if (!std::strcmp(szKind, "texture,"))
        {
            lpInfo->dwTextureInstructions = dwFirst;
            // Skips the 8 characters of "texture," so that the rest, such as " 12 arithmetic)",
            // yields the second number. Only 10 characters of the word are compared, which ignores
            // the bracket.
            const char* lpRest = std::strstr(kLine.c_str(), "texture,") + 8;
            if (std::sscanf(lpRest, "%u %63s", &dwSecond, szNext) == 2 && !std::strncmp(szNext, "arithmetic", 10))
                lpInfo->dwArithmeticInstructions = dwSecond;
        }
        else if (!std::strncmp(szKind, "arithmetic", 10))
            lpInfo->dwArithmeticInstructions = dwFirst;
    }
    return Res_Ok;
}

Result CGraphics_Material::_AddMaterialFlags(CFile_Parser* lpText)
{
    if (!lpText || !m_lpGraphicsSystem)
        return Res_Ok;
    // Works on a copy of the settings, so all the tests below see one set of values. A switch
    // counts as on only when it is exactly 1.
    SMaterialCreationData k = m_lpGraphicsSystem->GetMaterialCreationData();
    if (k.dUseNormalMaps == 1)
        lpText->WriteAscii(L"#define Def_UseNormalMaps");
    if (k.dUseCubeMappedAmbientLookup == 1)
        lpText->WriteAscii(L"#define Def_UseCubeMappedAmbientLookup");
    if (k.dUseLightingTexture == 1)
        lpText->WriteAscii(L"#define Def_UseLightingTexture");
    if (k.dUseBacklight == 1)
        lpText->WriteAscii(L"#define Def_UseBacklight");
    static const wchar_t* const kShadows[4] = {L"#define Def_ShadowType_Off", L"#define Def_ShadowType_PointSampled",
                                               L"#define Def_ShadowType_PCF", L"#define Def_ShadowType_PCF10x"};
    // The value indexes kShadows, so one outside 0 to 3 writes no shadow definition at all.
    if (k.dShadowType >= 0 && k.dShadowType <= 3)
        lpText->WriteAscii(L"%s", kShadows[k.dShadowType]);
    lpText->WriteAscii(L"");
    return Res_Ok;
}

// The fallback when no vertex shader could be linked from the graph: finds the vertex shader block
// in the cached base text and loads it. Missing or empty base text, or text without the keyword,
// gives Res_Error.
Result CGraphics_Material::CompileVertexBase()
{
    CFile_Parser* lpBase = m_lpGraphicsSystem ? m_lpGraphicsSystem->GetCachedVertexShaderBase() : nullptr;
    if (!lpBase || lpBase->GetSize() == 0)
        return Res_Error;
    // A copy: the cached text is shared by every thread that links.
    CFile_Parser kBase;
    kBase.Add(lpBase);
    kBase.Reset();
    wchar_t szLine[Parser_LineSize];
    while (kBase.GetLine(szLine, Parser_LineSize))
    {
        const wchar_t* p = szLine;
        while (*p == L' ' || *p == L'\t')
            ++p;
        // GetLine has already consumed the keyword line, so Load_VS continues from the line after
        // it in the same parser.
        if (RecognizeWord(L"addvertexshader:", p))
            return Load_VS(&kBase);
    }
    return Res_Error;
}

// Rebuilds the whole material from a graph. Returns Res_Ok even without a device or when a shader
// fails, so success has to be judged by the shaders themselves.
Result CGraphics_Material::CreateFromMemory(CGraphics_MaterialGraph* lpGraph, SGraphics_ShaderInformation* lpInfo)
{
    // Must come first: CreateLinkedShader writes new pointers over the shader and table members
    // without releasing what they held.
    ReleaseShaders();
    kConstants.Destroy();
    if (!m_lpGraphicsSystem || !Device())
        return Res_Ok;
    if (CreateFromMemory_VS(lpGraph, lpInfo) != Res_Ok)
        CompileVertexBase();
    CreateFromMemory_PS(lpGraph, lpInfo);
    // Repeated here because the vertex shader may have come from the base text, and a failed pixel
    // link never reaches the call in CreateLinkedShader.
    kConstants.InitializeConstants(lpConstTable[VertexTable], lpConstTable[PixelTable]);
    ResolveSamplerIndexes();
    kState.CreateFromGraph(lpGraph);
    // Comes last because recording needs the shaders, sampler indexes and states prepared above.
    RecordStateBlocks(0);
    return Res_Ok;
}

Result CGraphics_Material::CreateFromMemory_VS(CGraphics_MaterialGraph* lpGraph, SGraphics_ShaderInformation* lpInfo)
{
    return LinkShader(lpGraph, lpInfo, 0);
}

Result CGraphics_Material::CreateFromMemory_PS(CGraphics_MaterialGraph* lpGraph, SGraphics_ShaderInformation* lpInfo)
{
    return LinkShader(lpGraph, lpInfo, 1);
}

namespace
{
// The generated text of one shader, made under the fragment lock.
Result GenerateText(CGraphics_System* s, CGraphics_MaterialGraph* lpGraph, unsigned long dwRoot, int bPixel,
                    CFile_Parser& kText, TPArray<CSys_String>& kNames)
{
    // The brackets zero the array, so no node starts as visited. Each shader gets its own array,
    // and the vertex pass cannot hide nodes from the pixel pass.
    std::unique_ptr<unsigned char[]> lpVisited(new unsigned char[FragmentLink_MaxNodes]());
    unsigned long dwCount = 0;
    return LinkFragment(lpGraph, s->GetFragmentList(), dwRoot, 0, &kText, dwCount, &kNames, lpVisited.get(),
                        bPixel ? s->GetPixelShaderProfile() : s->GetVertexShaderProfile(),
                        bPixel ? "pixelfragment" : "vertexfragment");
}
} // namespace

Result CGraphics_Material::LinkShader(CGraphics_MaterialGraph* lpGraph, SGraphics_ShaderInformation* lpInfo, int bPixel)
{
    CGraphics_System* s = m_lpGraphicsSystem;
    IDirect3DDevice9* d = Device();
    if (!s || !d || !lpGraph)
        return Res_Error;
    // GenerateText sizes its visited array by this limit, so a larger graph is refused before any
    // node is walked.
    if (lpGraph->GetNumItems() > FragmentLink_MaxNodes)
    {
        GraphicsLog(Log_Error, L"Core::CGraphics_Material: %s has %u nodes, more than %d", SEscaped(szName).szText,
                    static_cast<unsigned>(lpGraph->GetNumItems()), FragmentLink_MaxNodes);
        return Res_Error;
    }
    CFile_Parser kText;
    TPArray<CSys_String> kNames;
    {
        // Held for this block only. Finding the root, copying the cached texts and generating need
        // the library; compiling and linking work on kText and kNames after the lock is released.
        CGraphics_System::CFragmentReader kReading(s);
        unsigned long dwRoot = FindFirstFragmentNode(lpGraph, s->GetFragmentList(), bPixel ? 0 : 1);
        if (dwRoot == 0xFFFFFFFFul)
        {
            // A missing vertex fragment is not reported, since CreateFromMemory then tries the
            // base vertex shader. The pixel shader has no such fallback.
            if (bPixel)
            {
                Console(lpInfo, L"failed to find first fragment");
                GraphicsLog(Log_Warning, L"Core::CGraphics_Material: no pixel-shader fragment in the graph of %s",
                            SEscaped(szName).szText);
            }
            return Res_Error;
        }
        if (bPixel)
        {
            // The definitions go ahead of the static text, because a preprocessor condition sees
            // only what was defined before it.
            _AddMaterialFlags(&kText);
            AppendLines(s->GetCachedPixelShaderStatics(), kText);
        }
        else
            AppendLines(s->GetCachedVertexShaderStatics(), kText);
        GenerateText(s, lpGraph, dwRoot, bPixel, kText, kNames);
    }
    // Copied before compiling, so the text can be inspected even when the link fails.
    if (lpInfo)
        CopyBytes(bPixel ? lpInfo->lpPixelText : lpInfo->lpVertexText, kText.GetData(), kText.GetSize());
    return LinkText(kText, kNames, lpInfo, bPixel);
}

// Compiles the generated text into fragments, links the named ones and creates the shader. The
// result stays Res_Error until CreateLinkedShader succeeds, and failures fall through to the
// common release code instead of returning early.
Result CGraphics_Material::LinkText(CFile_Parser& kText, TPArray<CSys_String>& kNames,
                                    SGraphics_ShaderInformation* lpInfo, int bPixel)
{
    CGraphics_System* s = m_lpGraphicsSystem;
    IDirect3DDevice9* d = Device();
    const char* lpProfile = bPixel ? s->GetPixelShaderProfile() : s->GetVertexShaderProfile();
    CHlsl_FragmentLinker* lpLinker = nullptr;
    ID3DXBuffer *lpFragments = nullptr, *lpErrors = nullptr, *lpCode = nullptr;
    Result r = Res_Error;
    if (FAILED(HlslCreateFragmentLinker(d, 0, &lpLinker)) || !lpLinker)
        lpLinker = nullptr;
    else if (FAILED(HlslGatherFragments(reinterpret_cast<const char*>(kText.GetData()), kText.GetSize(), nullptr,
                                        nullptr, dwShaderCompileFlags, &lpFragments, &lpErrors)) ||
             !lpFragments)
    {
        wchar_t szError[2048] = L"";
        if (lpErrors)
            _snwprintf(szError, 2047, L"%S", static_cast<const char*>(lpErrors->GetBufferPointer()));
        // _snwprintf writes no closing zero when the message fills the 2047 characters it may use.
        szError[2047] = 0;
        Console(lpInfo, szError);
    }
    else
    {
        lpLinker->AddFragments(static_cast<const DWORD*>(lpFragments->GetBufferPointer()));
        std::vector<std::string> kNarrow;
        std::vector<HLSLFRAGMENTHANDLE> kHandles;
        for (unsigned long i = 0; i < kNames.GetNumItems() && i < FragmentLink_MaxNodes; ++i)
        {
            // This local name hides the material's szName inside the loop; the log calls at the
            // end of the method use the member again.
            char szName[64];
            std::snprintf(szName, sizeof(szName), "%ls", kNames[i]->Get());
            // Handles are stored in the order of kNames, one for each name.
            kHandles.push_back(lpLinker->GetFragmentHandleByName(szName));
        }
        if (FAILED(lpLinker->LinkShader(lpProfile, 0, kHandles.data(), static_cast<UINT>(kHandles.size()), &lpCode,
                                        nullptr)) ||
            !lpCode)
        {
            lpCode = nullptr;
            Console(lpInfo, bPixel ? L"failed to link pixel shader" : L"failed to link vertex shader");
        }
        else
            r = CreateLinkedShader(lpCode, lpInfo, bPixel);
    }
    // Also runs after a successful link, so messages that came with good code reach the record
    // too.
    if (lpErrors && lpInfo)
        CopyBytes(bPixel ? lpInfo->lpPixelErrors : lpInfo->lpVertexErrors, lpErrors->GetBufferPointer(),
                  static_cast<unsigned long>(std::strlen(static_cast<const char*>(lpErrors->GetBufferPointer()))));
    // Reached on each path past creation of the linker; buffers that were never made are still
    // null. The code buffer can go because the device shader has been created by now.
    for (IUnknown* p : {static_cast<IUnknown*>(lpFragments), static_cast<IUnknown*>(lpErrors),
                        static_cast<IUnknown*>(lpCode)})
        if (p)
            p->Release();
    if (lpLinker)
        lpLinker->Release();
    if (r != Res_Ok)
    {
        // The vertex failure is logged at a different level, as CreateFromMemory still has the
        // base text to try.
        if (bPixel)
            GraphicsLog(Log_Error, L"failed to create pixel shader [%s]", SEscaped(szName).szText);
        else
            GraphicsLog(Log_Header3, L"failed to create vertex shader [%s]", SEscaped(szName).szText);
    }
    return r;
}

Result CGraphics_Material::CreateLinkedShader(ID3DXBuffer* lpCode, SGraphics_ShaderInformation* lpInfo, int bPixel)
{
    IDirect3DDevice9* d = Device();
    const DWORD* lpTokens = static_cast<const DWORD*>(lpCode->GetBufferPointer());
    // The information record describes the linked code, whether or not the
    // device takes it.
    if (lpInfo)
    {
        std::string kText = Disassemble(lpCode);
        ParseShaderStatistics(kText.c_str(), lpInfo);
        CopyBytes(bPixel ? lpInfo->lpPixelDisassembly : lpInfo->lpVertexDisassembly, kText.data(),
                  static_cast<unsigned long>(kText.size()));
    }
    HRESULT hr;
    if (bPixel)
    {
        if (lpInfo)
            CopyBytes(lpInfo->lpPixelCode, lpTokens, lpCode->GetBufferSize());
        hr = d->CreatePixelShader(lpTokens, &lpPS);
        if (FAILED(hr))
            lpPS = nullptr;
    }
    else
    {
        // Overwrites lpVS without releasing it, so the member must not own a shader at this point.
        hr = d->CreateVertexShader(lpTokens, &lpVS);
        if (FAILED(hr))
            lpVS = nullptr;
        // The vertex shader now belongs to this material rather than being borrowed.
        bBorrowedVS = 0;
    }
    if (FAILED(hr))
    {
        GraphicsLog(Log_Error, L"Core::CGraphics_Material: the device refused the linked %s shader (0x%08x)",
                    bPixel ? L"pixel" : L"vertex", static_cast<unsigned>(hr));
        return Res_Error;
    }
    // A reference to the member slot, so the D3DX call below fills the material's table directly.
    ID3DXConstantTable*& lpTable = lpConstTable[bPixel ? PixelTable : VertexTable];
    // A missing constant table does not fail the shader; the slot is null and the method still
    // returns Res_Ok.
    if (FAILED(D3DXGetShaderConstantTable(lpTokens, &lpTable)))
        lpTable = nullptr;
    kConstants.InitializeConstants(lpConstTable[VertexTable], lpConstTable[PixelTable]);
    return Res_Ok;
}
