// Material states: the "addstate:" block, the graph's state nodes and the
// device calls recorded into the material's state blocks.
#include "core_graphics_materialstate.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_graphics_log.h"
#include "core_graphics_material.h"
#include "core_graphics_modelrenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"
#include "core_math_text.h"
#include "core_system_argumentdata.h"
#include "core_system_datanode.h"
#include "core_system_text.h"

#include <d3d9.h>

#include <cwchar>

namespace
{
// Holds the render and sampler states of a material as small numbers and moves them between text,
// graph nodes and the Direct3D 9 device. Load and CreateFromGraph both start from Reset and
// overwrite the fields they find, while Save writes words that Load understands. InitStateBlock
// records the device calls of Apply into two state blocks. For blend, filter and address modes the
// stored number is the position in a word table, and Apply turns it into the Direct3D value, so
// reordering a table changes both the text format and the rendering.
const wchar_t* const kBlendWords[15] = {L"zero",         L"one",           L"srccolor",     L"invsrccolor",
                                        L"srcalpha",     L"invsrcalpha",   L"destalpha",    L"invdestalpha",
                                        L"destcolor",    L"invdestcolor",  L"srcalphasat",  L"bothsrcalpha",
                                        L"bothinvsrcalpha", L"blendfactor", L"invblendfactor"};
// FilterValue translates these positions, and Apply ignores a stored filter above 5.
const wchar_t* const kFilterWords[6] = {L"none", L"point", L"linear", L"anisotropic", L"pyramidal", L"gaussian"};
// In the order of the Direct3D address modes, which start at 1, so Apply adds 1 to the position.
const wchar_t* const kAddressWords[5] = {L"wrap", L"mirror", L"clamp", L"border", L"mirroronce"};
const wchar_t* const kFlagWords[4] = {L"flatshade", L"nozwrite", L"noz", L"alphablendenable"};
// Runs parallel to kFlagWords: entry i is the bit for word i.
const unsigned long kFlagBits[4] = {1, 2, 4, 8};
// Waits for a lost device before recording, in all.
const DWORD MaxDeviceWaitMilliseconds = 5000;

// Returns the text after the keyword, or null when the line starts differently, which lets Load
// test and fetch in one condition.
const wchar_t* Value(const wchar_t* lpKeyword, const wchar_t* lpLine)
{
    return Math_StartsWith(lpLine, lpKeyword) ? Math_SkipKeyword(lpLine, wcslen(lpKeyword)) : nullptr;
}

// The last table word that the text begins with; dwKeep when none does.
unsigned long LastPrefix(const wchar_t* const* lpWords, unsigned long dwCount, const wchar_t* lpText,
                         unsigned long dwKeep)
{
    // Does not stop at the first match because some words begin with another. "mirroronce" matches
    // "mirror" at 1 and then itself at 4, and "srcalphasat" matches "srcalpha" at 4 before its own
    // 10. A longer word must therefore stay behind its shorter prefix in the table.
    for (unsigned long i = 0; i < dwCount; ++i)
        if (Math_StartsWith(lpText, lpWords[i]))
            dwKeep = i;
    return dwKeep;
}

unsigned long Unsigned(const wchar_t* v) { return static_cast<unsigned long>(std::wcstoul(v, nullptr, 10)); }
// A negative number is kept as a large unsigned value, and the cast to int in Save turns it back:
// -1 is written as -1. Text without digits gives 0.
unsigned long Signed(const wchar_t* v) { return static_cast<unsigned long>(std::wcstol(v, nullptr, 10)); }

// "<sampler> <word>": the field of that sampler; sampler 8 or more is ignored.
void SamplerLine(const wchar_t* v, unsigned long* lpField, const wchar_t* const* lpWords, unsigned long dwCount)
{
    wchar_t* lpEnd = nullptr;
    unsigned long dwSampler = static_cast<unsigned long>(std::wcstoul(v, &lpEnd, 10));
    // lpEnd equals v when no number was read; without that test such a line would change sampler
    // 0.
    if (dwSampler >= CGraphics_MaterialState::NumSamplers || lpEnd == v)
        return;
    // "3 clamp" with the address words stores 2 in entry 3. An unknown word keeps the value
    // already there.
    lpField[dwSampler] = LastPrefix(lpWords, dwCount, Math_SkipKeyword(lpEnd, 0), lpField[dwSampler]);
}

// An argument of the given type, or null.
CSys_Argument* Argument(TKNode<CSys_DataNode>* lpNode, const wchar_t* lpName)
{
    return lpNode->GetDataByName(lpName, 0);
}
// Null and an argument of another type both read as 0. A caller that wants to keep a default has
// to test the pointer first, as CreateFromGraph does.
int IntArgument(CSys_Argument* a) { return a && a->GetType() == CSys_Argument::Type_Int ? a->GetInt() : 0; }
int BoolArgument(CSys_Argument* a) { return a && a->GetType() == CSys_Argument::Type_Bool ? a->GetBool() : 0; }
} // namespace

CGraphics_MaterialState::CGraphics_MaterialState() { Reset(); }
CGraphics_MaterialState::~CGraphics_MaterialState() {}

Result CGraphics_MaterialState::Reset()
{
    dwFlags = 0;
    // Positions in kBlendWords: 4 is srcalpha and 5 is invsrcalpha, the usual transparency pair.
    // They have no effect until alpha blending is switched on.
    dwBlendSrc = 4;
    dwBlendDest = 5;
    dwAlphaBlend = dwAlphaTest = dwAlphaRef = 0;
    for (int i = 0; i < NumSamplers; ++i)
    {
        // Position 2 is linear filtering, and address mode 0 below is wrap.
        dwMagFilter[i] = dwMinFilter[i] = dwMipFilter[i] = 2;
        dwAddressU[i] = dwAddressV[i] = dwAddressW[i] = 0;
        // Load and Save have no line for this factor, so it is still 1 after Load; a
        // state_sampler.fx node can set it.
        dwAnisotropy[i] = 1;
    }
    dwWriteAlpha = dwWriteRed = dwWriteGreen = dwWriteBlue = 1;
    dwFog = 0;
    return Res_Ok;
}

Result CGraphics_MaterialState::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    // Settings absent from the block take their defaults instead of values from an earlier load. A
    // null parser leaves just the defaults.
    Reset();
    if (!lpParser)
        return Res_Ok;
    wchar_t szLine[Parser_LineSize];
    // Lines may come in any order and unknown ones are ignored. For a repeated setting the last
    // line wins, except for flags, which add up.
    while (lpParser->GetBlockLine(szLine))
    {
        const wchar_t* v;
        if ((v = Value(L"flags:", szLine)))
        {
            // Bits are added to dwFlags, so several flags take several lines, which is how Save
            // writes them.
            for (int i = 0; i < 4; ++i)
                if (Math_StartsWith(v, kFlagWords[i]))
                    dwFlags |= kFlagBits[i];
        }
        else if ((v = Value(L"blendsrc:", szLine)))
            dwBlendSrc = LastPrefix(kBlendWords, 15, v, dwBlendSrc);
        else if ((v = Value(L"blenddest:", szLine)))
            dwBlendDest = LastPrefix(kBlendWords, 15, v, dwBlendDest);
        else if ((v = Value(L"alphatest:", szLine)))
            dwAlphaTest = Signed(v);
        else if ((v = Value(L"alphablend:", szLine)))
            dwAlphaBlend = Signed(v);
        else if ((v = Value(L"alpharef:", szLine)))
            dwAlphaRef = Unsigned(v);
        else if ((v = Value(L"magfilter:", szLine)))
            SamplerLine(v, dwMagFilter, kFilterWords, 6);
        else if ((v = Value(L"minfilter:", szLine)))
            SamplerLine(v, dwMinFilter, kFilterWords, 6);
        else if ((v = Value(L"mipfilter:", szLine)))
            SamplerLine(v, dwMipFilter, kFilterWords, 6);
        else if ((v = Value(L"addressu:", szLine)))
            SamplerLine(v, dwAddressU, kAddressWords, 5);
        else if ((v = Value(L"addressv:", szLine)))
            SamplerLine(v, dwAddressV, kAddressWords, 5);
        else if ((v = Value(L"addressw:", szLine)))
            SamplerLine(v, dwAddressW, kAddressWords, 5);
        else if ((v = Value(L"write_alpha:", szLine)))
            dwWriteAlpha = Signed(v);
        else if ((v = Value(L"write_red:", szLine)))
            dwWriteRed = Signed(v);
        else if ((v = Value(L"write_green:", szLine)))
            dwWriteGreen = Signed(v);
        else if ((v = Value(L"write_blue:", szLine)))
            dwWriteBlue = Signed(v);
        else if ((v = Value(L"fog:", szLine)))
            dwFog = Signed(v);
    }
    return Res_Ok;
}

// Writes the block in the keywords that Load reads. A null saver is accepted and writes nothing.
Result CGraphics_MaterialState::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver)
        return Res_Ok;
    lpSaver->StartBlock();
    for (int i = 0; i < 4; ++i)
        if (dwFlags & kFlagBits[i])
            lpSaver->Write(0, L"flags: %s", kFlagWords[i]);
    // A number outside the table has no word, so its line is left out and a later Load falls back
    // to the default.
    if (dwBlendSrc < 15)
        lpSaver->Write(0, L"blendsrc: %s", kBlendWords[dwBlendSrc]);
    if (dwBlendDest < 15)
        lpSaver->Write(0, L"blenddest: %s", kBlendWords[dwBlendDest]);
    lpSaver->Write(0, L"alphatest: %d", static_cast<int>(dwAlphaTest));
    lpSaver->Write(0, L"alphablend: %d", static_cast<int>(dwAlphaBlend));
    lpSaver->Write(0, L"alpharef: %d", static_cast<int>(dwAlphaRef));
    // The inner loop looks for the word that fits each field: a magnification filter of 3 on
    // sampler 1 becomes "magfilter: 1 anisotropic". Numbers above 5 match nothing and write no
    // line.
    for (int s = 0; s < NumSamplers; ++s)
        for (unsigned long f = 1; f <= 5; ++f)
        {
            if (dwMagFilter[s] == f)
                lpSaver->Write(0, L"magfilter: %d %s", s, kFilterWords[f]);
            if (dwMinFilter[s] == f)
                lpSaver->Write(0, L"minfilter: %d %s", s, kFilterWords[f]);
            if (dwMipFilter[s] == f)
                lpSaver->Write(0, L"mipfilter: %d %s", s, kFilterWords[f]);
        }
    // Starts at 0, so the wrap mode is written out too. Clamp on sampler 2 gives "addressu: 2
    // clamp".
    for (int s = 0; s < NumSamplers; ++s)
        for (unsigned long a = 0; a <= 4; ++a)
        {
            if (dwAddressU[s] == a)
                lpSaver->Write(0, L"addressu: %d %s", s, kAddressWords[a]);
            if (dwAddressV[s] == a)
                lpSaver->Write(0, L"addressv: %d %s", s, kAddressWords[a]);
            if (dwAddressW[s] == a)
                lpSaver->Write(0, L"addressw: %d %s", s, kAddressWords[a]);
        }
    lpSaver->Write(0, L"write_alpha: %d", static_cast<int>(dwWriteAlpha));
    lpSaver->Write(0, L"write_red: %d", static_cast<int>(dwWriteRed));
    lpSaver->Write(0, L"write_green: %d", static_cast<int>(dwWriteGreen));
    lpSaver->Write(0, L"write_blue: %d", static_cast<int>(dwWriteBlue));
    lpSaver->Write(0, L"fog: %d", static_cast<int>(dwFog));
    lpSaver->EndBlock();
    return Res_Ok;
}

// Collects the states from the graph's state nodes, recognised by their exact names. Nodes are
// visited by index, so when two set the same field the later one wins. A null graph leaves the
// defaults.
Result CGraphics_MaterialState::CreateFromGraph(TGraph<CSys_DataNode>* lpGraph)
{
    Reset();
    if (!lpGraph)
        return Res_Ok;
    for (unsigned long n = 0; n < lpGraph->GetNumItems(); ++n)
    {
        TKNode<CSys_DataNode>* lpNode = lpGraph->GetNode(n);
        if (!lpNode)
            continue;
        const wchar_t* lpName = lpNode->GetName()->Get();
        CSys_Argument* a;
        if (!wcscmp(lpName, L"state_sampler.fx"))
        {
            // A sampler node that does not say which sampler it means is skipped.
            if (!(a = Argument(lpNode, L"sampler")))
                continue;
            // A negative number turns into a very large unsigned one, so the single comparison
            // below rejects it as well.
            unsigned long s = static_cast<unsigned long>(IntArgument(a));
            if (s >= NumSamplers)
                continue;
            // Pairs each argument name with the array it fills; s then selects the entry, so a new
            // per-sampler setting needs only another row.
            struct
            {
                const wchar_t* lpArg;
                unsigned long* lpField;
            } kFields[] = {{L"mag_filter", dwMagFilter},  {L"min_filter", dwMinFilter}, {L"mip_filter", dwMipFilter},
                           {L"address_u", dwAddressU},    {L"address_v", dwAddressV},   {L"address_w", dwAddressW},
                           {L"anisotropy_factor", dwAnisotropy}};
            // An absent argument keeps the present value. Filter and address numbers are stored
            // unchecked here, and Apply skips those out of range.
            for (auto& f : kFields)
                if ((a = Argument(lpNode, f.lpArg)))
                    f.lpField[s] = static_cast<unsigned long>(IntArgument(a));
        }
        else if (!wcscmp(lpName, L"state_material.fx") || !wcscmp(lpName, L"state_writemask.fx"))
        {
            // Both node types share this branch, and each sets only the fields whose arguments it
            // carries.
            if ((a = Argument(lpNode, L"source_blend")))
                dwBlendSrc = static_cast<unsigned long>(IntArgument(a));
            if ((a = Argument(lpNode, L"dest_blend")))
                dwBlendDest = static_cast<unsigned long>(IntArgument(a));
            if ((a = Argument(lpNode, L"alpha_blend")))
                dwAlphaBlend = static_cast<unsigned long>(BoolArgument(a));
            if ((a = Argument(lpNode, L"alpha_test")))
                dwAlphaTest = static_cast<unsigned long>(BoolArgument(a));
            if ((a = Argument(lpNode, L"alpha_ref")))
            {
                int v = IntArgument(a);
                // Limits the reference to the 8-bit range of an alpha value: -5 becomes 0 and 300
                // becomes 255.
                dwAlphaRef = static_cast<unsigned long>(v < 0 ? 0 : (v > 255 ? 255 : v));
            }
            struct
            {
                const wchar_t* lpArg;
                unsigned long* lpField;
            } kWrites[] = {{L"write_alpha", &dwWriteAlpha},
                           {L"write_red", &dwWriteRed},
                           {L"write_green", &dwWriteGreen},
                           {L"write_blue", &dwWriteBlue}};
            // These rows point at single fields, unlike the sampler arrays above, so the value is
            // written through the pointer.
            for (auto& w : kWrites)
                if ((a = Argument(lpNode, w.lpArg)))
                    *w.lpField = static_cast<unsigned long>(BoolArgument(a));
        }
        else if (!wcscmp(lpName, L"state_z.fx"))
        {
            // Starts from zero for each such node, so the last one decides all the flags. A
            // missing argument reads as false and leaves its bit clear.
            dwFlags = 0;
            if (BoolArgument(Argument(lpNode, L"doublesided")))
                dwFlags |= Flag_DoubleSided;
            if (BoolArgument(Argument(lpNode, L"no_z")))
                dwFlags |= Flag_NoZ;
            if (BoolArgument(Argument(lpNode, L"no_z_write")))
                dwFlags |= Flag_NoZWrite;
        }
    }
    return Res_Ok;
}

namespace
{
// Binds the material's textures to the samplers its shader uses. Slots without a sampler or
// texture make no call, so a recorded block leaves those samplers as they were.
void ApplyTextures(IDirect3DDevice9* d, CGraphics_Material* lpMaterial)
{
    for (unsigned long i = 0; i < 8; ++i)
    {
        int iSampler = lpMaterial->GetSamplerIndex(i);
        CGraphics_Texture* t = lpMaterial->GetTexture(i);
        if (iSampler < 0 || !t)
            continue;
        // The three texture kinds have separate getters; the casts bring them to the common base
        // type that SetTexture takes.
        IDirect3DBaseTexture9* lpTexture = t->GetType() == CGraphics_Texture::Type_Volume
                                               ? static_cast<IDirect3DBaseTexture9*>(t->GetVolume())
                                               : t->GetType() == CGraphics_Texture::Type_Cube
                                                     ? static_cast<IDirect3DBaseTexture9*>(t->GetCube())
                                                     : static_cast<IDirect3DBaseTexture9*>(t->GetTexture());
        if (lpTexture)
            d->SetTexture(static_cast<DWORD>(iSampler), lpTexture);
    }
}

// Index 0..2: none, point, linear; 3 anisotropic on magnification and
// minification, linear on the mip filter; 4 and 5 linear.
DWORD FilterValue(unsigned long dwIndex, int bMip)
{
    // The first three positions equal the Direct3D values for none, point and linear, so they pass
    // through unchanged.
    if (dwIndex <= 2)
        return dwIndex;
    // Direct3D 9 has no anisotropic mode between mip levels, so the mip filter gets linear
    // instead.
    if (dwIndex == 3 && !bMip)
        return D3DTEXF_ANISOTROPIC;
    return D3DTEXF_LINEAR;
}
} // namespace

// Sends the complete state to the device. InitStateBlock calls it between BeginStateBlock and
// EndStateBlock, where the calls are recorded rather than carried out, so a state left out here is
// also missing from the blocks.
Result CGraphics_MaterialState::Apply(CGraphics_System* lpSystem, CGraphics_Material* lpMaterial)
{
    if (!lpSystem || !lpMaterial || !lpSystem->GetDevice())
        return Res_Error;
    IDirect3DDevice9* d = lpSystem->GetDevice();
    d->SetVertexShader(lpMaterial->GetVS());
    d->SetPixelShader(lpMaterial->GetPS());
    ++CEngine_ModelRenderer::GlobalRenderData.dwNumVertexShaders;
    ++CEngine_ModelRenderer::GlobalRenderData.dwNumPixelShaders;
    ApplyTextures(d, lpMaterial);
    d->SetRenderState(D3DRS_SHADEMODE, (dwFlags & Flag_FlatShade) ? D3DSHADE_FLAT : D3DSHADE_GOURAUD);
    d->SetRenderState(D3DRS_ZENABLE, TRUE);
    d->SetRenderState(D3DRS_ZWRITEENABLE, (dwFlags & Flag_NoZWrite) ? FALSE : TRUE);
    // Equal depth passes, so geometry drawn again at the same depth still shows.
    d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, dwAlphaBlend);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, dwAlphaTest);
    // With the alpha test on, a pixel is kept only when its alpha exceeds dwAlphaRef; a reference
    // of 0 drops just the fully transparent ones.
    d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    d->SetRenderState(D3DRS_ALPHAREF, dwAlphaRef);
    d->SetRenderState(D3DRS_CULLMODE, (dwFlags & Flag_DoubleSided) ? D3DCULL_NONE : D3DCULL_CW);
    d->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    // Direct3D blend factors start at 1 in the order of kBlendWords: the default 4 becomes 5,
    // D3DBLEND_SRCALPHA. A number outside the table makes no call.
    if (dwBlendSrc < 15)
        d->SetRenderState(D3DRS_SRCBLEND, dwBlendSrc + 1);
    if (dwBlendDest < 15)
        d->SetRenderState(D3DRS_DESTBLEND, dwBlendDest + 1);
    for (DWORD s = 0; s < NumSamplers; ++s)
    {
        if (dwMagFilter[s] <= 5)
            d->SetSamplerState(s, D3DSAMP_MAGFILTER, FilterValue(dwMagFilter[s], 0));
        if (dwMinFilter[s] <= 5)
            d->SetSamplerState(s, D3DSAMP_MINFILTER, FilterValue(dwMinFilter[s], 0));
        if (dwMipFilter[s] <= 5)
            d->SetSamplerState(s, D3DSAMP_MIPFILTER, FilterValue(dwMipFilter[s], 1));
        // The limit matters only to anisotropic filtering, so it is set when at least one of the
        // three filters asks for that.
        if (dwMagFilter[s] == 3 || dwMinFilter[s] == 3 || dwMipFilter[s] == 3)
            d->SetSamplerState(s, D3DSAMP_MAXANISOTROPY, dwAnisotropy[s]);
    }
    for (DWORD s = 0; s < NumSamplers; ++s)
    {
        // Position 2, clamp, becomes 3, which is D3DTADDRESS_CLAMP. Larger positions than 4 have
        // no mode and are skipped.
        if (dwAddressU[s] <= 4)
            d->SetSamplerState(s, D3DSAMP_ADDRESSU, dwAddressU[s] + 1);
        if (dwAddressV[s] <= 4)
            d->SetSamplerState(s, D3DSAMP_ADDRESSV, dwAddressV[s] + 1);
        if (dwAddressW[s] <= 4)
            d->SetSamplerState(s, D3DSAMP_ADDRESSW, dwAddressW[s] + 1);
    }
    // Only an exact 1 opens a channel; other nonzero values keep it closed. All four open give 15,
    // and without alpha the mask is 7.
    DWORD dwMask = (dwWriteRed == 1 ? D3DCOLORWRITEENABLE_RED : 0) | (dwWriteGreen == 1 ? D3DCOLORWRITEENABLE_GREEN : 0) |
                   (dwWriteBlue == 1 ? D3DCOLORWRITEENABLE_BLUE : 0) | (dwWriteAlpha == 1 ? D3DCOLORWRITEENABLE_ALPHA : 0);
    d->SetRenderState(D3DRS_COLORWRITEENABLE, dwMask);
    d->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    d->SetRenderState(D3DRS_FOGENABLE, dwFog);
    return Res_Ok;
}

// Records the material's state into two blocks, both with the same calls, and succeeds only when
// both exist. The caller owns the blocks, and lpBlocks must hold two entries that are valid or
// null.
Result CGraphics_MaterialState::InitStateBlock(CGraphics_System* lpSystem, IDirect3DStateBlock9** lpBlocks,
                                               CGraphics_Material* lpMaterial)
{
    if (!lpBlocks)
        return Res_Error;
    // The old blocks go first and their entries become null, so a failure further down cannot
    // leave pointers to released objects.
    for (int i = 0; i < 2; ++i)
        if (lpBlocks[i])
        {
            lpBlocks[i]->Release();
            lpBlocks[i] = nullptr;
        }
    if (!lpSystem || !lpSystem->GetDevice())
        return Res_Error;
    // Bounded, and the device lock is left meanwhile, so that the thread that
    // resets the device is never kept out.
    if (lpSystem->IsDeviceLost())
        lpSystem->WaitForDeviceReset(MaxDeviceWaitMilliseconds);
    // Fetched after the wait, and the loop tests it: a null device records nothing and ends in the
    // failure path with hr still D3D_OK.
    IDirect3DDevice9* d = lpSystem->GetDevice();
    HRESULT hr = D3D_OK;
    for (int i = 0; i < 2 && d; ++i)
    {
        // From here until EndStateBlock the device collects state calls instead of executing them,
        // so nothing but Apply should run in between.
        hr = d->BeginStateBlock();
        if (FAILED(hr))
            break;
        Apply(lpSystem, lpMaterial);
        hr = d->EndStateBlock(&lpBlocks[i]);
        if (FAILED(hr))
        {
            // Keeps the entry null so that the check after the loop sees the failure. A first
            // block that was already recorded stays in its entry, and the next call releases it.
            lpBlocks[i] = nullptr;
            break;
        }
        ++CEngine_ModelRenderer::GlobalRenderData.dwNumStateBlocks;
    }
    if (lpBlocks[0] && lpBlocks[1])
        return Res_Ok;
    GraphicsLog(Log_Error, L"Core::CGraphics_MaterialState: failed to init state");
    // hr comes from the last begin or end call, so these lines name the step that stopped the
    // loop.
    if (hr == D3DERR_INVALIDCALL)
        GraphicsLog(Log_Error, L"D3DERR_INVALIDCALL");
    else if (hr == E_OUTOFMEMORY)
        GraphicsLog(Log_Error, L"E_OUTOFMEMORY");
    GraphicsLog(Log_Error, L"device: %d", lpSystem->IsDeviceLost());
    return Res_Error;
}
