#include "plugin_effect_test_support.h"

#include "core_effects_system.h"
#include "core_gui_window.h"
#include "ulmex_postprocessor.h"

namespace effecteditortest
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
const ::testing::Environment* const gpEnvironment = ::testing::AddGlobalTestEnvironment(new CEnvironment);

void MakeFolders(const std::wstring& kPath)
{
    for (size_t i = 0; (i = kPath.find(L'\\', i)) != std::wstring::npos; ++i)
        CreateDirectoryW(kPath.substr(0, i).c_str(), nullptr);
}
} // namespace

CTestPluginHost* Host()
{
    if (!CEnvironment::slpHost)
    {
        CTestPluginHost* h = new CTestPluginHost(800, 600);
        // The copying swap effect keeps the back buffer as it was presented.
        h->kGraphics.GetPP().SwapEffect = D3DSWAPEFFECT_COPY;
        h->kGraphics.UpdateDevice();
        // As the editor's boot: the standard targets at the view's size.
        CreateStandardPostprocessorRenderTargets(&h->kPostProcessor, 800, 600);
        if (h->lpToolPage)
        {
            h->lpToolPage->SetPosition(0, 0, 700, 600);
            h->lpToolPage->Show();
        }
        CEnvironment::slpHost = h;
    }
    return CEnvironment::slpHost;
}

std::wstring RunFolder()
{
    wchar_t sz[MAX_PATH] = L"";
    GetCurrentDirectoryW(MAX_PATH, sz);
    return sz;
}

std::wstring WriteBytes(const std::wstring& kRelativePath, const std::vector<unsigned char>& kBytes)
{
    MakeFolders(kRelativePath);
    HANDLE h = CreateFileW(kRelativePath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return kRelativePath;
    DWORD dw = 0;
    if (!kBytes.empty())
        ::WriteFile(h, kBytes.data(), static_cast<DWORD>(kBytes.size()), &dw, nullptr);
    CloseHandle(h);
    return kRelativePath;
}

std::wstring WriteFile(const std::wstring& kRelativePath, const std::wstring& kText)
{
    std::vector<unsigned char> kBytes = {0xFF, 0xFE};
    for (wchar_t c : kText)
    {
        kBytes.push_back(static_cast<unsigned char>(c & 0xFF));
        kBytes.push_back(static_cast<unsigned char>(c >> 8));
    }
    return WriteBytes(kRelativePath, kBytes);
}

std::vector<unsigned char> ReadBytes(const std::wstring& kPath)
{
    HANDLE h = CreateFileW(kPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return {};
    std::vector<unsigned char> kBytes(GetFileSize(h, nullptr));
    DWORD dw = 0;
    if (!kBytes.empty())
        ::ReadFile(h, kBytes.data(), static_cast<DWORD>(kBytes.size()), &dw, nullptr);
    CloseHandle(h);
    return kBytes;
}

bool FileExists(const std::wstring& kPath) { return GetFileAttributesW(kPath.c_str()) != INVALID_FILE_ATTRIBUTES; }

CPicture::CPicture() { kPixels = graphics_test::ReadBackBuffer(Host()->kGraphics.GetDevice(), &iWidth, &iHeight); }

unsigned long CPicture::At(int x, int y) const
{
    if (x < 0 || y < 0 || x >= iWidth || y >= iHeight)
        return 0xDEADBEEF;
    return kPixels[static_cast<size_t>(y) * iWidth + x];
}

int CPicture::Count(int x0, int y0, int x1, int y1, const std::function<bool(unsigned long)>& fTest) const
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (At(x, y) != 0xDEADBEEF && fTest(At(x, y)))
                ++n;
    return n;
}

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

bool Coloured(unsigned long c, int iSlack)
{
    const int r = static_cast<int>((c >> 16) & 0xFF), g = static_cast<int>((c >> 8) & 0xFF),
              b = static_cast<int>(c & 0xFF);
    return std::abs(r - g) > iSlack || std::abs(g - b) > iSlack || std::abs(r - b) > iSlack;
}

DWORD WINAPI SDialog::Run(void* p)
{
    SDialog* d = static_cast<SDialog*>(p);
    const DWORD dwStart = GetTickCount();
    bool bAnswered = false;
    while (!InterlockedCompareExchange(&d->bDone, 0, 0) && GetTickCount() - dwStart < 20000)
    {
        HWND hDialog = FindWindowW(L"#32770", nullptr);
        if (hDialog && IsWindowVisible(hDialog) && (!bAnswered || GetTickCount() - dwStart > 15000))
        {
            HWND hName = GetDlgItem(hDialog, 0x47c);
            if (!hName)
                hName = GetDlgItem(hDialog, 0x480);
            if (d->kName.empty() || !hName)
                PostMessageW(hDialog, WM_COMMAND, IDCANCEL, 0);
            else
            {
                SetWindowTextW(hName, d->kName.c_str());
                PostMessageW(hDialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            }
            bAnswered = true;
        }
        Sleep(30);
    }
    return 0;
}

void SDialog::Answer(const std::function<void()>& fCall)
{
    HANDLE h = CreateThread(nullptr, 0, Run, this, 0, nullptr);
    fCall();
    InterlockedExchange(&bDone, 1);
    WaitForSingleObject(h, 25000);
    CloseHandle(h);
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
    lpSystem->Deactivate();
    h->ShutDown(lpSystem);
    h->lp3DPage->SetMessageFunction(nullptr, nullptr);
    h->lpToolPage->RemoveAllControls();
    h->lpToolPage->SetMessageFunction(nullptr, nullptr);
    delete lpSystem;
    if (CEffects_System* fx = h->kGraphics.GetEffectsSystem())
        for (unsigned long i = 0; i < fx->GetNumLayers(); ++i)
            fx->Remove_Particles(fx->GetLayer(i));
}

void CBooted::Ticks(int iCount)
{
    CEffects_System* fx = Host()->kGraphics.GetEffectsSystem();
    for (int i = 0; i < iCount; ++i)
    {
        lpSystem->MoveTime();
        if (fx)
            fx->Move_Time(CPluginSystem::TimeStep);
    }
}

void CBooted::Frame()
{
    Ticks(1);
    lpSystem->Render();
}

unsigned long CBooted::Particles()
{
    CEffects_System* fx = Host()->kGraphics.GetEffectsSystem();
    return fx ? fx->GetNumActiveParticles() : 0;
}

void CBooted::Load(const std::wstring& kPath)
{
    ASSERT_EQ(lpSystem->GetDesigner()->LoadFromFile(kPath.c_str()), Res_Ok);
}

HWND CBooted::Tool() const { return Host()->lpToolPage->GetHwnd(); }
HWND CBooted::View() const { return Host()->lp3DPage->GetHwnd(); }
} // namespace effecteditortest
