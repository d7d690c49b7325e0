// Material loads on the device: each path (plain, fragment-linked,
// precompiled) averaged over 100 loads (the plain one over 200, in rounds
// alternating with its bare compile) beside the bare compile of the same
// shader texts; Begin (one state-block apply) beside the same shaders,
// textures and states set call by call.
#include "bench_device.h"
#include "core_file_parser.h"
#include "core_graphics_material.h"
#include "core_graphics_system.h"
#include "core_system_init.h"
#include "hlsl.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Besides the loads per figure, this sets the size of the alternating rounds in PlainBesideBare.
const int kLoads = 100;

// Gives an empty string when the file can't be loaded. The length comes from the parser, so the
// data needs no closing zero.
std::string FileText(const wchar_t* lpPath)
{
    CFile_Parser p;
    if (p.Load(lpPath, 1) != Res_Ok)
        return std::string();
    return std::string(reinterpret_cast<const char*>(p.GetData()), p.GetSize());
}

// Returns the average seconds per load.
double LoadMaterials(CGraphics_System& s, const std::string& kText, int iLoads = kLoads)
{
    double t0 = Now();
    for (int i = 0; i < iLoads; ++i)
    {
        // Parser and material are made anew in each pass, so every load reads the text from its
        // start into an empty material. Both are also destroyed inside the loop, which makes their
        // destruction part of the measured time.
        CFile_Parser p;
        p.AddMemory(kText.data(), static_cast<unsigned long>(kText.size()));
        CGraphics_Material m;
        m.SetGraphicsSystem(&s);
        m.CreateFromParser(&p, 0);
    }
    return (Now() - t0) / iLoads;
}

// The plain path's own texts: compile and create both shaders.
double BareCompile(CGraphics_System& s, const std::string& kVS, const std::string& kPS, int iLoads = kLoads)
{
    double t0 = Now();
    for (int i = 0; i < iLoads; ++i)
    {
        // The pointers start as null in each pass, so that after a failed compile the release loop
        // below skips what was never made.
        ID3DXBuffer *v = nullptr, *p = nullptr;
        ID3DXConstantTable *tv = nullptr, *tp = nullptr;
        IDirect3DVertexShader9* lpVS = nullptr;
        IDirect3DPixelShader9* lpPS = nullptr;
        // The shaders are compiled for the device's own profiles with the entry point main, and
        // the constant tables are asked for as well, so their cost is in the figure.
        if (SUCCEEDED(HlslCompileShader(kVS.c_str(), static_cast<UINT>(kVS.size()), nullptr, nullptr, "main",
                                        s.GetVertexShaderProfile(), 0, &v, nullptr, &tv)))
            s.GetDevice()->CreateVertexShader(static_cast<const DWORD*>(v->GetBufferPointer()), &lpVS);
        if (SUCCEEDED(HlslCompileShader(kPS.c_str(), static_cast<UINT>(kPS.size()), nullptr, nullptr, "main",
                                        s.GetPixelShaderProfile(), 0, &p, nullptr, &tp)))
            s.GetDevice()->CreatePixelShader(static_cast<const DWORD*>(p->GetBufferPointer()), &lpPS);
        for (IUnknown* o : {(IUnknown*)v, (IUnknown*)p, (IUnknown*)tv, (IUnknown*)tp, (IUnknown*)lpVS, (IUnknown*)lpPS})
            if (o)
                o->Release();
    }
    return (Now() - t0) / iLoads;
}

// The plain load beside the bare compile, in alternating rounds so that a
// change of the machine's load falls on both alike; each figure is the
// average over all its rounds.
void PlainBesideBare(CGraphics_System& s, const std::string& kPlain, const std::string& kVS, const std::string& kPS,
                     double& fPlain, double& fBare)
{
    // 20 rounds of 100 / 10 = 10 loads make 200 per side. Each round returns an average per load,
    // so adding a twentieth of each gives the mean over all rounds.
    const int kRounds = 20, kPerRound = kLoads / 10;
    fPlain = fBare = 0;
    for (int r = 0; r < kRounds; ++r)
    {
        fPlain += LoadMaterials(s, kPlain, kPerRound) / kRounds;
        fBare += BareCompile(s, kVS, kPS, kPerRound) / kRounds;
    }
}

// The linked path's captured texts: gather, link and create both shaders.
double BareLink(CGraphics_System& s, const std::string& kVS, const std::string& kPS, int iVSFragments,
                int iPSFragments)
{
    double t0 = Now();
    // One load is both shaders, the vertex shader at k = 0 and the pixel shader at k = 1, so the
    // total is divided by kLoads and not by twice that.
    for (int i = 0; i < kLoads; ++i)
        for (int k = 0; k < 2; ++k)
        {
            const std::string& kText = k ? kPS : kVS;
            CHlsl_FragmentLinker* l = nullptr;
            ID3DXBuffer *f = nullptr, *c = nullptr;
            // Each shader gets a fresh linker. With a shared one, the loop over all its fragments
            // below would link the vertex fragments into the pixel shader too.
            HlslCreateFragmentLinker(s.GetDevice(), 0, &l);
            if (SUCCEEDED(HlslGatherFragments(kText.c_str(), static_cast<UINT>(kText.size()), nullptr, nullptr, 0, &f,
                                              nullptr)))
            {
                l->AddFragments(static_cast<const DWORD*>(f->GetBufferPointer()));
                // Every gathered fragment is linked, in the order of its index in the linker.
                std::vector<HLSLFRAGMENTHANDLE> h;
                for (UINT n = 0; n < l->GetNumberOfFragments(); ++n)
                    h.push_back(l->GetFragmentHandleByIndex(n));
                if (SUCCEEDED(l->LinkShader(k ? s.GetPixelShaderProfile() : s.GetVertexShaderProfile(), 0, h.data(),
                                            static_cast<UINT>(h.size()), &c, nullptr)))
                {
                    // A single IUnknown pointer takes either kind of shader, as all that is done
                    // with it afterwards is the release.
                    IUnknown* o = nullptr;
                    if (k)
                        s.GetDevice()->CreatePixelShader(static_cast<const DWORD*>(c->GetBufferPointer()),
                                                         reinterpret_cast<IDirect3DPixelShader9**>(&o));
                    else
                        s.GetDevice()->CreateVertexShader(static_cast<const DWORD*>(c->GetBufferPointer()),
                                                          reinterpret_cast<IDirect3DVertexShader9**>(&o));
                    // LinkShader hands back code but no constant table, so the table is read out
                    // of the linked code, as a separate step within the measured time.
                    ID3DXConstantTable* t = nullptr;
                    D3DXGetShaderConstantTable(static_cast<const DWORD*>(c->GetBufferPointer()), &t);
                    if (t)
                        t->Release();
                    if (o)
                        o->Release();
                    c->Release();
                }
                f->Release();
            }
            l->Release();
        }
    (void)iVSFragments;
    (void)iPSFragments;
    return (Now() - t0) / kLoads;
}

// Writes the code as a material block of hex text, 64 bytes to an addcode line: 150 bytes give
// lines of 64, 64 and 22. Empty code gives a block with no lines.
std::string Block(const char* lpKeyword, CFile_Parser& kCode)
{
    std::string s = std::string("\t") + lpKeyword + "\r\n\t{\r\n";
    const unsigned char* b = kCode.GetData();
    for (unsigned long i = 0; i < kCode.GetSize(); i += 64)
    {
        s += "\t\taddcode: ";
        for (unsigned long k = i; k < kCode.GetSize() && k < i + 64; ++k)
        {
            // Two digits and the closing zero. The bytes are unsigned, so a value such as 0xff
            // stays two digits wide and 10 becomes 0a.
            char h[3];
            std::snprintf(h, sizeof(h), "%02x", b[k]);
            s += h;
        }
        s += "\r\n";
    }
    return s + "\t}\r\n";
}

// Returns what stands between the braces after the keyword, without the outer pair but with nested
// ones: "{a{b}c}" gives "a{b}c". If the keyword or its brace is not found, the start is npos, the
// loop doesn't run and the result is empty.
std::string BlockText(const std::string& kFile, const char* lpKeyword)
{
    size_t a = kFile.find(lpKeyword);
    a = kFile.find('{', a);
    std::string s;
    int d = 0;
    for (size_t i = a; i < kFile.size(); ++i)
    {
        // The depth is updated before the test, so the opening brace raises it to 1 and only its
        // own partner brings it back to 0.
        d += kFile[i] == '{' ? 1 : (kFile[i] == '}' ? -1 : 0);
        if (d == 0)
            break;
        if (i > a)
            s += kFile[i];
    }
    return s;
}

// Prints rates and how many times faster the state block is: 0.02 s beside 0.05 s for 20,000 runs
// is 1,000,000 /s beside 400,000 /s, or 2.50x.
void BenchBegin(CGraphics_System& s, CGraphics_Material& m)
{
    IDirect3DDevice9* d = s.GetDevice();
    const int n = 20000;
    double t0 = Now();
    for (int i = 0; i < n; ++i)
        m.Begin();
    double fBlock = Now() - t0;
    t0 = Now();
    for (int i = 0; i < n; ++i)
        m.GetMaterialState()->Apply(&s, &m);
    double fCalls = Now() - t0;
    (void)d;
    std::printf("Begin (state block)    %10.0f /s\n", n / fBlock);
    std::printf("states call by call    %10.0f /s\n", n / fCalls);
    std::printf("state block / calls: %.2fx\n", fCalls / fBlock);
}
} // namespace

int main()
{
    InitializeCore(GetModuleHandleW(nullptr));
    HWND hWindow = MakeWindow(L"BenchMaterials", 200, 160);
    CBenchSystem s;
    if (s.Create(1, hWindow) != Res_Ok)
    {
        std::printf("no device\n");
        return 1;
    }
    s.SetMaterialCreationData(SMaterialCreationData{0, 0, 0, 0, 0}, 0);
    s.InitShaderFragments(L"shaders\\fragments");
    std::printf("profiles %s / %s, averages of %d loads\n", s.GetVertexShaderProfile(), s.GetPixelShaderProfile(), kLoads);

    // The bare side compiles the shader blocks cut out of this same text, so both sides work on
    // identical sources.
    std::string kPlain = FileText(L"materials\\editor\\missing.material");
    double fPlain = 0, fPlainBare = 0;
    PlainBesideBare(s, kPlain, BlockText(kPlain, "addvertexshader:"), BlockText(kPlain, "addpixelshader:"), fPlain,
                    fPlainBare);
    std::printf("plain load             %8.3f ms   bare compile %8.3f ms   ratio %.2fx\n", fPlain * 1e3,
                fPlainBare * 1e3, fPlain / fPlainBare);
    {
        // The load's share that records the material's state blocks (Restore
        // records them again, as the load does). A lower bound: Restore
        // records into the memory it has just freed, while each load's blocks
        // are new allocations of the device, whose pages the heap gave back
        // when the previous material was destroyed.
        CFile_Parser p;
        p.AddMemory(kPlain.data(), static_cast<unsigned long>(kPlain.size()));
        CGraphics_Material m;
        m.SetGraphicsSystem(&s);
        m.CreateFromParser(&p, 0);
        double t0 = Now();
        for (int i = 0; i < kLoads; ++i)
            m.Restore();
        const double fRecord = (Now() - t0) / kLoads;
        // The recording share is taken off the load before the comparison: a load of 5 ms with 1
        // ms of recording beside a bare compile of 2 ms prints 2.00x.
        std::printf("  of the plain load, recording its state blocks %8.3f ms; the load without it %.2fx the bare "
                    "compile\n",
                    fRecord * 1e3, (fPlain - fRecord) / fPlainBare);
    }

    // The linked loads run with gbEditor at 1 and the precompiled ones further down with it at 0,
    // so each switch has to come before its loads.
    gbEditor = 1;
    // The texture stays loaded, as in a running game: the loads measure the
    // material, not the texture file.
    TResourceManager<CGraphics_Texture>::THandleR kTexture;
    s.GetTextureManager()->CreateResource(kTexture, L">textures\\white.tga", 0x220, 3);
    std::string kLit = FileText(L"materials\\lit.material");
    double fLinked = LoadMaterials(s, kLit);
    // CreateFromMemory writes the two shader texts and the pixel code through the pointers in
    // kInfo. The texts feed BareLink and the code goes into the precompiled material, so these
    // parsers must live on past the call.
    CFile_Parser kVSText, kPSText, kCode;
    SGraphics_ShaderInformation kInfo;
    kInfo.lpVertexText = &kVSText;
    kInfo.lpPixelText = &kPSText;
    kInfo.lpPixelCode = &kCode;
    CGraphics_Material kEditor;
    kEditor.SetGraphicsSystem(&s);
    {
        CFile_Parser p;
        p.AddMemory(kLit.data(), static_cast<unsigned long>(kLit.size()));
        CGraphics_MaterialGraph g;
        wchar_t szLine[Parser_LineSize];
        // Reads up to and including the addgraph line, so that the graph's Load starts right
        // behind it. The loop also stops when the text runs out.
        while (p.GetLine(szLine, Parser_LineSize) && !wcsstr(szLine, L"addgraph:"))
        {
        }
        g.Load(&p, nullptr);
        kEditor.CreateFromMemory(&g, &kInfo);
    }
    std::string kVS(reinterpret_cast<const char*>(kVSText.GetData()), kVSText.GetSize());
    std::string kPS(reinterpret_cast<const char*>(kPSText.GetData()), kPSText.GetSize());
    double fLinkedBare = BareLink(s, kVS, kPS, 0, 0);
    std::printf("fragment-linked load   %8.3f ms   bare link    %8.3f ms   ratio %.2fx\n", fLinked * 1e3,
                fLinkedBare * 1e3, fLinked / fLinkedBare);

    gbEditor = 0;
    std::string kPre = kLit;
    // The new block goes in front of the last closing brace and so ends up inside the material's
    // outer block. The text must therefore contain such a brace.
    kPre.insert(kPre.rfind('}'), Block("addprecompiledshader_pixelshader_noshadows:", kCode));
    double fPre = LoadMaterials(s, kPre);
    // The linked load is the divisor here, so a ratio below 1 means that the precompiled path is
    // faster.
    std::printf("precompiled load       %8.3f ms   fragment-linked %8.3f ms   ratio %.2fx\n", fPre * 1e3,
                fLinked * 1e3, fPre / fLinked);

    BenchBegin(s, kEditor);
    // The material and the texture handle are locals of main that would otherwise outlive the
    // system, so they are released by hand while it still exists. The window goes after the system
    // that was created on it, and the core last.
    kEditor.Destroy();
    kTexture.Destroy();
    s.Destroy();
    DestroyWindow(hWindow);
    DeInitializeCore(GetModuleHandleW(nullptr));
    return 0;
}
