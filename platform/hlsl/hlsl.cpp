// Public calls: compile, gather fragments, fragment linker.
#include "hlsl.h"

#include "hlsl_internal.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <new>

namespace
{
using namespace hlsl;

// Turns shader source text into Direct3D 9 shader code, either whole or from fragments that are
// linked later. Source passes through Preprocess, Parse and Generate; Deliver then hands the
// result out as D3DX buffers. Gathering generates code only to check each fragment and stores the
// expanded text behind a small header, which FragmentLinker parses again and generates from once
// fragments are chosen. Text must therefore be gathered, then added, before handles can be fetched
// and linked. CompileError and bad_alloc thrown on the way become result codes, with message text
// where the call takes an error buffer.
const uint32_t kFragmentMagic = 0x47524648;  // "HFRG"

class IncludeAdapter : public IncludeHandler
{
  public:
    explicit IncludeAdapter(ID3DXInclude* include) : m_include(include) {}
    bool Open(bool bSystem, const std::string& name, std::string& text) override
    {
        if (!m_include)
            return false;
        LPCVOID data = nullptr;
        UINT bytes = 0;
        if (FAILED(m_include->Open(bSystem ? D3DXINC_SYSTEM : D3DXINC_LOCAL, name.c_str(), nullptr, &data, &bytes)) ||
            !data)
            return false;
        // The text is copied before Close, because the handler may free its data there.
        text.assign(static_cast<const char*>(data), bytes);
        m_include->Close(data);
        return true;
    }

  private:
    ID3DXInclude* m_include;
};

std::vector<Macro> Macros(const D3DXMACRO* defines)
{
    std::vector<Macro> r;
    for (; defines && defines->Name; ++defines)
        r.push_back({defines->Name, defines->Definition ? defines->Definition : ""});
    return r;
}

std::string SourceText(const char* src, UINT len)
{
    if (!src)
        return std::string();
    size_t n = 0;
    // Stops at the length or at the first zero byte, whichever comes first, so a source given with
    // a length that counts its terminator does not pass the zero on.
    while (n < len && src[n])
        ++n;
    return std::string(src, n);
}

HRESULT MakeBuffer(const void* data, size_t bytes, ID3DXBuffer** ppBuffer)
{
    if (!ppBuffer)
        return D3D_OK;
    *ppBuffer = nullptr;
    if (FAILED(D3DXCreateBuffer(static_cast<DWORD>(bytes), ppBuffer)) || !*ppBuffer)
        return E_OUTOFMEMORY;
    std::memcpy((*ppBuffer)->GetBufferPointer(), data, bytes);
    return D3D_OK;
}

HRESULT Fail(const std::string& text, ID3DXBuffer** ppErrors)
{
    // The extra byte takes the terminating zero, so callers can read the buffer as a C string. The
    // result of MakeBuffer is ignored: the answer is E_FAIL whether or not the message could be
    // stored.
    if (ppErrors)
        MakeBuffer(text.c_str(), text.size() + 1, ppErrors);
    return E_FAIL;
}

void Reset(ID3DXBuffer** ppShader, ID3DXBuffer** ppErrors, ID3DXConstantTable** ppTable)
{
    if (ppShader)
        *ppShader = nullptr;
    if (ppErrors)
        *ppErrors = nullptr;
    if (ppTable)
        *ppTable = nullptr;
}

HRESULT Deliver(const std::vector<uint32_t>& code, ID3DXBuffer** ppShader, ID3DXConstantTable** ppTable,
                ID3DXBuffer** ppErrors)
{
    // The table is made before the code buffer; if the buffer then fails, the table is released
    // again, so that failure hands out neither.
    if (ppTable && FAILED(D3DXGetShaderConstantTable(reinterpret_cast<const DWORD*>(code.data()), ppTable)))
        return Fail("memory(1,1): error: constant table could not be read", ppErrors);
    HRESULT hr = MakeBuffer(code.data(), code.size() * 4, ppShader);
    if (FAILED(hr) && ppTable && *ppTable)
    {
        (*ppTable)->Release();
        *ppTable = nullptr;
    }
    return hr;
}

// Re-creates a text from tokens with their line breaks, for the fragment buffers.
std::string TokensToText(const std::vector<Token>& toks)
{
    std::string s;
    int line = 1;
    for (const Token& t : toks)
    {
        if (t.kind == TK_End)
            break;
        if (t.loc.file == 0)
            while (line < t.loc.line)
            {
                s += '\n';
                ++line;
            }
        if (t.kind == TK_String)
            s += "\"" + t.text + "\"";
        else
            s += t.text;
        // The space keeps neighbouring tokens apart, or int and x would read back as intx.
        s += ' ';
    }
    return s + '\n';
}
} // namespace

HRESULT HlslCompileShader(const char* pSrcData, UINT dwSrcDataLen, const D3DXMACRO* pDefines, ID3DXInclude* pInclude,
                          const char* pFunctionName, const char* pProfile, DWORD dwFlags, ID3DXBuffer** ppShader,
                          ID3DXBuffer** ppErrorMsgs, ID3DXConstantTable** ppConstantTable)
{
    (void)dwFlags;
    // Outputs are cleared before the arguments are checked, so even a refused call leaves null
    // pointers and not old values.
    Reset(ppShader, ppErrorMsgs, ppConstantTable);
    if (!pSrcData || !pFunctionName || !pProfile || !ppShader)
        return D3DERR_INVALIDCALL;
    try
    {
        Profile profile;
        if (!ParseProfile(pProfile, profile))
            return Fail(std::string("memory(1,1): error: unsupported profile '") + pProfile + "'", ppErrorMsgs);
        Diagnostics diag;
        IncludeAdapter include(pInclude);
        std::vector<Token> toks = Preprocess(SourceText(pSrcData, dwSrcDataLen), Macros(pDefines), &include, diag);
        Program prog;
        Parse(toks, prog, diag);
        // With a null list the entry function is given by name; the linking calls pass an empty
        // name and a list of functions instead.
        std::vector<uint32_t> code = Generate(prog, pFunctionName, nullptr, profile, diag);
        return Deliver(code, ppShader, ppConstantTable, ppErrorMsgs);
    }
    catch (const CompileError& e)
    {
        return Fail(e.text, ppErrorMsgs);
    }
    catch (const std::bad_alloc&)
    {
        return Fail("memory(1,1): error: out of memory", ppErrorMsgs);
    }
}

HRESULT HlslGatherFragments(const char* pSrcData, UINT dwSrcDataLen, const D3DXMACRO* pDefines, ID3DXInclude* pInclude,
                            DWORD dwFlags, ID3DXBuffer** ppShader, ID3DXBuffer** ppErrorMsgs)
{
    (void)dwFlags;
    Reset(ppShader, ppErrorMsgs, nullptr);
    if (!pSrcData || !ppShader)
        return D3DERR_INVALIDCALL;
    try
    {
        Diagnostics diag;
        IncludeAdapter include(pInclude);
        std::vector<Token> toks = Preprocess(SourceText(pSrcData, dwSrcDataLen), Macros(pDefines), &include, diag);
        Program prog;
        Parse(toks, prog, diag);
        if (prog.fragments.empty())
            diag.Error(toks.back().loc, "no vertexfragment or pixelfragment declarations");
        for (const FragmentDecl& f : prog.fragments)
        {
            Profile profile;
            if (!ParseProfile(f.profile, profile))
                diag.Error(f.loc, "unsupported profile '" + f.profile + "'");
            if ((profile == PR_PS2 || profile == PR_PS3) != f.pixel)
                diag.Error(f.loc, "fragment '" + f.name + "' is compiled for the other shader kind");
            const Function* fn = nullptr;
            // The loop does not stop at a match, so the last function of that name is taken;
            // LinkShader looks functions up in the same way.
            for (const auto& g : prog.functions)
                if (g->name == f.function)
                    fn = g.get();
            if (!fn)
                diag.Error(f.loc, "fragment function '" + f.function + "' not found");
            std::vector<const Function*> one{fn};
            Generate(prog, "", &one, profile, diag);  // type-checks the fragment on its own
        }
        // Includes and macros are already expanded in these tokens, which is why the linker can
        // preprocess the text without a macro list or include handler.
        std::string text = TokensToText(toks);
        // The third word is the text length in bytes. AddFragments reads the words in this order,
        // so both must change together.
        std::vector<uint32_t> buf{kFragmentMagic, 1, static_cast<uint32_t>(text.size())};
        // Rounds up and leaves at least one zero byte after the text: 7 bytes take 2 words, 8
        // bytes take 3.
        size_t words = (text.size() + 4) / 4;
        buf.resize(3 + words, 0);
        std::memcpy(&buf[3], text.data(), text.size());
        return MakeBuffer(buf.data(), buf.size() * 4, ppShader);
    }
    catch (const CompileError& e)
    {
        return Fail(e.text, ppErrorMsgs);
    }
    catch (const std::bad_alloc&)
    {
        return Fail("memory(1,1): error: out of memory", ppErrorMsgs);
    }
}

namespace
{
const char* ProfileFor(IDirect3DDevice9* pDevice, bool vertex)
{
    D3DCAPS9 caps;
    if (!pDevice || FAILED(pDevice->GetDeviceCaps(&caps)))
        return nullptr;
    DWORD v = vertex ? caps.VertexShaderVersion : caps.PixelShaderVersion;
    // The major version is in bits 8 to 15: 0xFFFE0300 gives 3. Versions above 3 are capped at the
    // 3_0 profile, and below 2 the answer is null.
    DWORD major = (v >> 8) & 0xFF;
    if (major >= 3)
        return vertex ? "vs_3_0" : "ps_3_0";
    if (major >= 2)
        return vertex ? "vs_2_0" : "ps_2_0";
    return nullptr;
}

class FragmentLinker : public CHlsl_FragmentLinker
{
  public:
    explicit FragmentLinker(IDirect3DDevice9* device) : m_device(device)
    {
        if (m_device)
            m_device->AddRef();
    }
    ~FragmentLinker() override
    {
        if (m_device)
            m_device->Release();
    }

    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        ULONG r = --m_refs;
        if (r == 0)
            delete this;
        return r;
    }
    IDirect3DDevice9* GetDevice() override
    {
        if (m_device)
            m_device->AddRef();
        return m_device;
    }
    UINT GetNumberOfFragments() override { return static_cast<UINT>(m_fragments.size()); }

    HRESULT AddFragments(const DWORD* pFragments) override
    {
        if (!pFragments || pFragments[0] != kFragmentMagic || pFragments[1] != 1)
            return D3DERR_INVALIDCALL;
        try
        {
            auto unit = std::make_unique<Unit>();
            unit->text.assign(reinterpret_cast<const char*>(pFragments + 3), pFragments[2]);
            std::vector<Token> toks = Preprocess(unit->text, {}, nullptr, unit->diag);
            Parse(toks, unit->prog, unit->diag);
            for (const FragmentDecl& f : unit->prog.fragments)
            {
                // A later fragment replaces an earlier one of the same name. The new entry goes to
                // the end, so indices after the old one shift, and handles to the old one must be
                // fetched again.
                for (auto it = m_fragments.begin(); it != m_fragments.end(); ++it)
                    if (*it->name == f.name)
                    {
                        m_fragments.erase(it);
                        break;
                    }
                Fragment fr;
                // The name lives in its own heap object because the address of its characters is
                // the handle: it has to stay the same when m_fragments grows or its entries move.
                fr.name = std::make_shared<std::string>(f.name);
                fr.decl = f;
                // The raw pointer stays valid when the unit moves into m_units, since only the
                // owning pointer moves. Units are then kept until the linker is destroyed, also
                // when their fragments were replaced.
                fr.unit = unit.get();
                m_fragments.push_back(fr);
            }
            m_units.push_back(std::move(unit));
            return D3D_OK;
        }
        catch (const CompileError&)
        {
            return D3DERR_INVALIDCALL;
        }
        catch (const std::bad_alloc&)
        {
            return E_OUTOFMEMORY;
        }
    }

    HLSLFRAGMENTHANDLE GetFragmentHandleByIndex(UINT dwIndex) override
    {
        return dwIndex < m_fragments.size() ? m_fragments[dwIndex].name->c_str() : nullptr;
    }
    HLSLFRAGMENTHANDLE GetFragmentHandleByName(const char* pName) override
    {
        for (const Fragment& f : m_fragments)
            if (pName && *f.name == pName)
                return f.name->c_str();
        return nullptr;
    }

    HRESULT LinkShader(const char* pProfile, DWORD dwFlags, const HLSLFRAGMENTHANDLE* pFragmentHandles, UINT dwFragments,
                       ID3DXBuffer** ppBuffer, ID3DXBuffer** ppErrorMsgs) override
    {
        (void)dwFlags;
        Reset(ppBuffer, ppErrorMsgs, nullptr);
        if (!pProfile || !pFragmentHandles || !dwFragments || !ppBuffer)
            return D3DERR_INVALIDCALL;
        try
        {
            Profile profile;
            if (!ParseProfile(pProfile, profile))
                return Fail(std::string("memory(1,1): error: unsupported profile '") + pProfile + "'", ppErrorMsgs);
            bool pixel = profile == PR_PS2 || profile == PR_PS3;
            std::vector<const Fragment*> chosen;
            for (UINT i = 0; i < dwFragments; ++i)
            {
                const Fragment* f = Find(pFragmentHandles[i]);
                if (!f)
                    return Fail("memory(1,1): error: unknown fragment handle", ppErrorMsgs);
                if (f->decl.pixel != pixel)
                    return Fail("memory(1,1): error: fragment '" + *f->name + "' is not a " +
                                    (pixel ? "pixel" : "vertex") + " fragment",
                                ppErrorMsgs);
                chosen.push_back(f);
            }
            // fragments of one gathered text link directly; several texts are joined
            const Unit* unit = chosen[0]->unit;
            bool single = true;
            for (const Fragment* f : chosen)
                single &= f->unit == unit;
            // Declared outside the if, because unit may point to it until Generate is done.
            Unit joined;
            if (!single)
            {
                std::vector<const Unit*> units;
                // Each text is added once, in order of first use; twice would define its functions
                // twice. Fragments from texts A, B, A give A followed by B.
                for (const Fragment* f : chosen)
                    if (std::find(units.begin(), units.end(), f->unit) == units.end())
                        units.push_back(f->unit);
                for (const Unit* u : units)
                    joined.text += u->text;
                std::vector<Token> toks = Preprocess(joined.text, {}, nullptr, joined.diag);
                Parse(toks, joined.prog, joined.diag);
                unit = &joined;
            }
            std::vector<const Function*> fns;
            for (const Fragment* f : chosen)
            {
                // Functions are looked up by name in the program that is generated from, since a
                // joined text has been parsed into Function objects of its own. The list keeps the
                // order of the handles.
                const Function* fn = nullptr;
                for (const auto& g : unit->prog.functions)
                    if (g->name == f->decl.function)
                        fn = g.get();
                if (!fn)
                    return Fail("memory(1,1): error: fragment function '" + f->decl.function + "' not found", ppErrorMsgs);
                fns.push_back(fn);
            }
            std::vector<uint32_t> code = Generate(unit->prog, "", &fns, profile, unit->diag);
            return Deliver(code, ppBuffer, nullptr, ppErrorMsgs);
        }
        catch (const CompileError& e)
        {
            return Fail(e.text, ppErrorMsgs);
        }
        catch (const std::bad_alloc&)
        {
            return Fail("memory(1,1): error: out of memory", ppErrorMsgs);
        }
    }

    HRESULT LinkVertexShader(const char* pProfile, DWORD dwFlags, const HLSLFRAGMENTHANDLE* pFragmentHandles,
                             UINT dwFragments, IDirect3DVertexShader9** ppVShader, ID3DXBuffer** ppErrorMsgs) override
    {
        if (!ppVShader || !m_device)
            return D3DERR_INVALIDCALL;
        *ppVShader = nullptr;
        ID3DXBuffer* code = nullptr;
        HRESULT hr = LinkShader(pProfile, dwFlags, pFragmentHandles, dwFragments, &code, ppErrorMsgs);
        if (SUCCEEDED(hr))
        {
            hr = m_device->CreateVertexShader(static_cast<const DWORD*>(code->GetBufferPointer()), ppVShader);
            // The runtime does not need the code once the shader call has returned, so the buffer
            // goes whether or not creation succeeded. LinkPixelShader works in the same way.
            code->Release();
        }
        return hr;
    }

    HRESULT LinkPixelShader(const char* pProfile, DWORD dwFlags, const HLSLFRAGMENTHANDLE* pFragmentHandles,
                            UINT dwFragments, IDirect3DPixelShader9** ppPShader, ID3DXBuffer** ppErrorMsgs) override
    {
        if (!ppPShader || !m_device)
            return D3DERR_INVALIDCALL;
        *ppPShader = nullptr;
        ID3DXBuffer* code = nullptr;
        HRESULT hr = LinkShader(pProfile, dwFlags, pFragmentHandles, dwFragments, &code, ppErrorMsgs);
        if (SUCCEEDED(hr))
        {
            hr = m_device->CreatePixelShader(static_cast<const DWORD*>(code->GetBufferPointer()), ppPShader);
            code->Release();
        }
        return hr;
    }

    // No linked code is stored, so there is nothing to clear; LinkShader generates anew each time.
    HRESULT ClearCache() override { return D3D_OK; }

  private:
    struct Unit
    {
        std::string text;
        Diagnostics diag;
        Program prog;
    };
    struct Fragment
    {
        std::shared_ptr<std::string> name;
        FragmentDecl decl;
        const Unit* unit = nullptr;
    };

    const Fragment* Find(HLSLFRAGMENTHANDLE h) const
    {
        // A handle is matched by address, not by text, so another string with the same characters
        // is not accepted; GetFragmentHandleByName turns a name into a handle.
        for (const Fragment& f : m_fragments)
            if (f.name->c_str() == h)
                return &f;
        return nullptr;
    }

    IDirect3DDevice9* m_device;
    // Starts at 1 for the creator, whose Release then destroys the linker if nobody else holds it.
    ULONG m_refs = 1;
    std::vector<Fragment> m_fragments;
    std::vector<std::unique_ptr<Unit>> m_units;
};
} // namespace

const char* HlslGetVertexShaderProfile(IDirect3DDevice9* pDevice) { return ProfileFor(pDevice, true); }
const char* HlslGetPixelShaderProfile(IDirect3DDevice9* pDevice) { return ProfileFor(pDevice, false); }

// A null device is accepted: LinkShader still works without one, while LinkVertexShader and
// LinkPixelShader answer D3DERR_INVALIDCALL.
HRESULT HlslCreateFragmentLinker(IDirect3DDevice9* pDevice, UINT dwShaderCacheSize, CHlsl_FragmentLinker** ppLinker)
{
    (void)dwShaderCacheSize;
    if (!ppLinker)
        return D3DERR_INVALIDCALL;
    *ppLinker = new (std::nothrow) FragmentLinker(pDevice);
    return *ppLinker ? D3D_OK : E_OUTOFMEMORY;
}
