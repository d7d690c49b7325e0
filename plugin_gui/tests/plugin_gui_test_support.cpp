/*
 * Gives the plug-in tests their common ground: core started once, a window and device shared
 * between tests, graph files written as text, pixels read back, and real pointer input. Host()
 * builds the shared host at its first use, which has to come after core is initialised, and the
 * environment deletes it before core shuts down. CGraphText collects nodes and links and writes
 * them as UTF-16 files. CBooted runs one plug-in object on the host for the length of a test, and
 * its page, frame and mouse calls act on that object.
 */
#include "plugin_gui_test_support.h"

#include "core_gui_window.h"

#include <fstream>

namespace guieditortest
{
namespace
{
class CEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { InitializeCore(GetModuleHandleW(nullptr)); }
    void TearDown() override
    {
        delete slpHost;
        slpHost = nullptr;
        DeInitializeCore(GetModuleHandleW(nullptr));
    }
    static CTestPluginHost* slpHost;
};
CTestPluginHost* CEnvironment::slpHost = nullptr;
// Registered during static initialisation, before the tests start. GoogleTest owns the environment
// from then on, so nothing here may delete it.
const ::testing::Environment* const gpEnvironment = ::testing::AddGlobalTestEnvironment(new CEnvironment);

std::wstring Escaped(const std::wstring& k) { return k; }
} // namespace

CTestPluginHost* Host()
{
    if (!CEnvironment::slpHost)
    {
        CEnvironment::slpHost = new CTestPluginHost(800, 600);
        // The copying swap effect keeps the back buffer as it was presented.
        CEnvironment::slpHost->kGraphics.GetPP().SwapEffect = D3DSWAPEFFECT_COPY;
        CEnvironment::slpHost->kGraphics.UpdateDevice();
    }
    return CEnvironment::slpHost;
}

SArg Int(const wchar_t* lpName, long long v) { return SArg{lpName, L"int", std::to_wstring(v)}; }
SArg Bool(const wchar_t* lpName, bool b) { return SArg{lpName, L"bool", b ? L"1" : L"0"}; }
SArg Text(const wchar_t* lpName, const std::wstring& kValue) { return SArg{lpName, L"char", kValue}; }

unsigned long CGraphText::Add(const wchar_t* lpName, std::vector<SArg> kArgs, long lParent)
{
    kNodes.push_back(SNode{lpName, std::move(kArgs), {}});
    const unsigned long dwIndex = static_cast<unsigned long>(kNodes.size() - 1);
    // A child names its parent in slot 0; a negative parent leaves the node without links.
    if (lParent >= 0)
        Link(dwIndex, 0, lParent);
    return dwIndex;
}

// Slots skipped on the way stay -1: linking slot 1 of a node without links makes the list {-1,
// target}. dwNode must be an index returned by Add.
CGraphText& CGraphText::Link(unsigned long dwNode, unsigned long dwSlot, long lTarget)
{
    std::vector<long>& kLinks = kNodes[dwNode].kLinks;
    if (kLinks.size() <= dwSlot)
        kLinks.resize(dwSlot + 1, -1);
    kLinks[dwSlot] = lTarget;
    return *this;
}

std::wstring CGraphText::Text() const
{
    std::wstring k = L"{\r\n";
    for (const SNode& n : kNodes)
    {
        k += L"\taddnode:\r\n\t{\r\n";
        // Empty slots are written too, because the position of a line among the links is its slot
        // number.
        for (long l : n.kLinks)
            k += l >= 0 ? L"\t\taddlink: " + std::to_wstring(l) + L" 0\r\n" : L"\t\taddlink: -1 -1\r\n";
        k += L"\t\taddnodedata:\r\n\t\t{\r\n\t\t\tname: " + n.kName + L"\r\n\t\t\targuments: " +
             std::to_wstring(n.kArgs.size()) + L"\r\n";
        for (const SArg& a : n.kArgs)
            k += L"\t\t\taddarg:\r\n\t\t\t{\r\n\t\t\t\tsetname: " + a.kName + L"\r\n\t\t\t\tsettype: " + a.kType +
                 L"\r\n\t\t\t\tsetdata: " + Escaped(a.kValue) +
                 L"\r\n\t\t\t\tadduserdata: 0\r\n\t\t\t\tadduserparam: 0\r\n\t\t\t}\r\n";
        k += L"\t\t}\r\n\t}\r\n";
    }
    return k + L"}\r\n";
}

std::wstring CGraphText::Save(const std::wstring& kRelativePath) const { return WriteFile(kRelativePath, Text()); }

std::wstring CGraphText::SaveAsWorkspace(const std::wstring& kRelativePath) const
{
    return WriteFile(kRelativePath, L"{\r\naddgraph:\r\n" + Text() + L"}\r\n");
}

std::wstring RunFolder()
{
    wchar_t sz[MAX_PATH] = L"";
    GetCurrentDirectoryW(MAX_PATH, sz);
    return sz;
}

std::wstring WriteFile(const std::wstring& kRelativePath, const std::wstring& kText)
{
    // Makes each folder on the way, outermost first: a\b\c.txt gives a, then a\b. For a folder
    // that exists already the call just fails, and the loop goes on.
    for (size_t i = 0; (i = kRelativePath.find(L'\\', i)) != std::wstring::npos; ++i)
        CreateDirectoryW(kRelativePath.substr(0, i).c_str(), nullptr);
    HANDLE h = CreateFileW(kRelativePath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return kRelativePath;
    DWORD dw = 0;
    // This byte order mark tells readers the file is UTF-16. Sizes are two bytes a character, and
    // the :: below picks the Win32 call over this namespace's function of the same name.
    const wchar_t kMark = 0xFEFF;
    ::WriteFile(h, &kMark, 2, &dw, nullptr);
    ::WriteFile(h, kText.data(), static_cast<DWORD>(kText.size() * 2), &dw, nullptr);
    CloseHandle(h);
    return kRelativePath;
}

// A file that cannot be opened and an empty one both give an empty text. The byte order mark is
// dropped, so text saved by WriteFile comes back unchanged.
std::wstring ReadFile(const std::wstring& kRelativePath)
{
    HANDLE h = CreateFileW(kRelativePath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return L"";
    std::vector<char> kBytes(GetFileSize(h, nullptr));
    DWORD dw = 0;
    if (!kBytes.empty())
        ::ReadFile(h, kBytes.data(), static_cast<DWORD>(kBytes.size()), &dw, nullptr);
    CloseHandle(h);
    std::wstring k(reinterpret_cast<const wchar_t*>(kBytes.data()), kBytes.size() / 2);
    if (!k.empty() && k[0] == 0xFEFF)
        k.erase(0, 1);
    return k;
}

unsigned long Pixel(int x, int y)
{
    return graphics_test::ReadBackBufferPixel(Host()->kGraphics.GetDevice(), static_cast<UINT>(x),
                                              static_cast<UINT>(y)) &
           0xFFFFFF;
}

CPicture::CPicture() { kPixels = graphics_test::ReadBackBuffer(Host()->kGraphics.GetDevice(), &iWidth, &iHeight); }

unsigned long CPicture::At(int x, int y) const
{
    if (x < 0 || y < 0 || x >= iWidth || y >= iHeight)
        return 0xDEADBEEF;
    return kPixels[static_cast<size_t>(y) * iWidth + x];
}

// Compares red, green and blue each on its own and ignores alpha. With a slack of 2, 0x22BE40 is
// near 0x20C040, but 0x23C040 is not.
bool Near(unsigned long a, unsigned long b, int iSlack)
{
    for (int s = 0; s < 24; s += 8)
    {
        const int d = static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF);
        if (d < -iSlack || d > iSlack)
            return false;
    }
    return true;
}

CBooted::CBooted() : lpSystem(new CPluginSystem)
{
    CTestPluginHost* h = Host();
    h->Boot(lpSystem);
    h->Activate(lpSystem);
}

CBooted::~CBooted()
{
    CTestPluginHost* h = Host();
    h->ShutDown(lpSystem);
    // The pages belong to the host and outlive this object, so their message functions are cleared
    // before the delete, or later messages would reach a dead plug-in.
    h->lpToolPage->SetMessageFunction(nullptr, nullptr);
    h->lp3DPage->SetMessageFunction(nullptr, nullptr);
    delete lpSystem;
    h->lpToolPage->RemoveAllControls();
}

void CBooted::Page(unsigned long dwPage)
{
    if (CGui_Tab* lpTab = lpSystem->GetTabControl())
        lpTab->ActivateTab(dwPage);
    lpSystem->MessageLoop_Desktop(Host()->lpToolPage->GetHwnd(), GWM_Changed, CPluginSystem::Control_Tab, 0);
}

void CBooted::Frame()
{
    lpSystem->MoveTime();
    lpSystem->Render();
}

// ASSERT leaves only this function; the calling test goes on after a failed load.
void CBooted::Load(unsigned long dwPage, const std::wstring& kPath)
{
    ASSERT_EQ(lpSystem->LoadGraph(dwPage, kPath.c_str()), Res_Ok);
}

// The position sent is that of the real pointer, so MouseAt has to come first.
Result CBooted::ViewMessage(unsigned int uMessage, unsigned long long wParam)
{
    HWND hPage = Host()->lp3DPage->GetHwnd();
    POINT k{};
    GetCursorPos(&k);
    ScreenToClient(hPage, &k);
    return lpSystem->MessageLoop_Plugin(hPage, uMessage, wParam, MAKELPARAM(k.x, k.y));
}

void CBooted::MouseAt(int x, int y)
{
    const POINT k = guitest::ClientToScreenPoint(Host()->lp3DPage->GetHwnd(), x, y);
    guitest::MoveTo(k);
    // Pointer input arrives with a delay, so messages are pumped and MoveTime is run until the
    // tracker reports the exact point. The plug-in's time moves on meanwhile.
    guitest::WaitUntil(
        [&]() {
            guitest::PumpOnce();
            lpSystem->MoveTime();
            return static_cast<int>(lpSystem->GetMouseTracker()->GetMouseX()) == x &&
                   static_cast<int>(lpSystem->GetMouseTracker()->GetMouseY()) == y;
        },
        3000);
}
} // namespace guieditortest
