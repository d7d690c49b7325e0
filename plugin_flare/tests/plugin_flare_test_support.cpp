#include "plugin_flare_test_support.h"

#include "core_gui_window.h"

namespace flareeditortest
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

struct SDialog
{
    std::wstring kName;
    volatile LONG bDone = 0;
};

DWORD WINAPI RunDialog(void* p)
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
            if (hName && !bAnswered)
            {
                SetWindowTextW(hName, d->kName.c_str());
                PostMessageW(hDialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            }
            else
                PostMessageW(hDialog, WM_COMMAND, IDCANCEL, 0);
            bAnswered = true;
        }
        Sleep(30);
    }
    return 0;
}

// Each channel of the back buffer's pixels in the box, read back at once.
void ForEachPixel(int x0, int y0, int x1, int y1, const std::function<void(int, int, int)>& f)
{
    IDirect3DDevice9* d = Host()->kGraphics.GetDevice();
    IDirect3DSurface9* lpBack = nullptr;
    if (!d || FAILED(d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &lpBack)))
        return;
    D3DSURFACE_DESC kDesc;
    lpBack->GetDesc(&kDesc);
    IDirect3DSurface9* lpCopy = nullptr;
    D3DLOCKED_RECT kLocked;
    if (SUCCEEDED(d->CreateOffscreenPlainSurface(kDesc.Width, kDesc.Height, kDesc.Format, D3DPOOL_SYSTEMMEM, &lpCopy,
                                                 nullptr)) &&
        SUCCEEDED(d->GetRenderTargetData(lpBack, lpCopy)) &&
        SUCCEEDED(lpCopy->LockRect(&kLocked, nullptr, D3DLOCK_READONLY)))
    {
        for (int y = y0; y < y1 && y < static_cast<int>(kDesc.Height); ++y)
            for (int x = x0; x < x1 && x < static_cast<int>(kDesc.Width); ++x)
            {
                const DWORD c = static_cast<const DWORD*>(kLocked.pBits)[y * (kLocked.Pitch / 4) + x];
                f(static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>(c & 0xFF));
            }
        lpCopy->UnlockRect();
    }
    if (lpCopy)
        lpCopy->Release();
    lpBack->Release();
}
} // namespace

CTestPluginHost* Host()
{
    if (!CEnvironment::slpHost)
    {
        CTestPluginHost* h = new CTestPluginHost(800, 600);
        h->kGraphics.GetPP().SwapEffect = D3DSWAPEFFECT_COPY;
        h->kGraphics.UpdateDevice();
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

std::wstring WriteBytes(const std::wstring& kPath, const std::vector<unsigned char>& kBytes)
{
    for (size_t i = 0; (i = kPath.find(L'\\', i)) != std::wstring::npos; ++i)
        CreateDirectoryW(kPath.substr(0, i).c_str(), nullptr);
    HANDLE h = CreateFileW(kPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return kPath;
    DWORD dw = 0;
    if (!kBytes.empty())
        ::WriteFile(h, kBytes.data(), static_cast<DWORD>(kBytes.size()), &dw, nullptr);
    CloseHandle(h);
    return kPath;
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

unsigned long long Brightness(int x0, int y0, int x1, int y1)
{
    unsigned long long q = 0;
    ForEachPixel(x0, y0, x1, y1, [&](int r, int g, int b) { q += static_cast<unsigned long long>(r + g + b); });
    return q;
}

int BrightPixels(int x0, int y0, int x1, int y1, int iLevel)
{
    int n = 0;
    ForEachPixel(x0, y0, x1, y1, [&](int r, int g, int b) { n += r > iLevel && g > iLevel && b > iLevel ? 1 : 0; });
    return n;
}

void AnswerFileDialog(const std::wstring& kPath, const std::function<void()>& fCall)
{
    SDialog d;
    d.kName = kPath;
    HANDLE h = CreateThread(nullptr, 0, RunDialog, &d, 0, nullptr);
    fCall();
    InterlockedExchange(&d.bDone, 1);
    WaitForSingleObject(h, 25000);
    CloseHandle(h);
}

CBooted::CBooted() : CBooted(new CPluginSystem) {}

CBooted::CBooted(CPluginSystem* lpMade) : lpSystem(lpMade)
{
    Host()->Boot(lpSystem);
    Host()->Activate(lpSystem);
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
}

void CBooted::Frame()
{
    lpSystem->MoveTime();
    lpSystem->Render();
}

HWND CBooted::Tool() const { return Host()->lpToolPage->GetHwnd(); }
HWND CBooted::View() const { return Host()->lp3DPage->GetHwnd(); }
} // namespace flareeditortest
