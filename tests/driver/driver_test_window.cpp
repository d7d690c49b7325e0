// A small window for the program driver's own tests: one edit control on a
// background of a known colour. On exit it writes the edit's text (UTF-8) to
// the file named by --out. Other switches make it misbehave on purpose, so
// that the driver's reports of a hanging, crashing or blocked program can be
// tested:
//   --out FILE        write the edit's text to FILE when the window closes
//   --wheel FILE      write the sum of the wheel's notches turned over the
//                     window to FILE when it closes
//   --title TEXT      the window title (default "Driver Test Window")
//   --exit-code N     the exit code after a normal close (default 0)
//   --hang            never show a window and never end
//   --crash           write through a null pointer at start
//   --message-box     show a modal message box instead of the window
//   --box-on-close    show a modal message box when asked to close
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace
{
const COLORREF kBackground = RGB(0x20, 0x80, 0xC0);
const int kEditId = 100;

std::wstring gsOutput;
std::wstring gsWheelOutput;
int giWheelNotches = 0;
bool gbBoxOnClose = false;
HWND ghEdit = nullptr;
HBRUSH ghBackground = nullptr;

// Writes text as UTF-8 beside the target and renames it, so that a reader
// never sees half a file.
void WriteFileText(const std::wstring& sPath, const std::wstring& sText)
{
    if (sPath.empty())
        return;
    int iLength = static_cast<int>(sText.size());
    int iBytes = WideCharToMultiByte(CP_UTF8, 0, sText.c_str(), iLength, nullptr, 0, nullptr, nullptr);
    std::string sUtf8(static_cast<size_t>(iBytes), '\0');
    if (iBytes)
        WideCharToMultiByte(CP_UTF8, 0, sText.c_str(), iLength, &sUtf8[0], iBytes, nullptr, nullptr);
    std::wstring sTemp = sPath + L".tmp";
    FILE* lpFile = _wfopen(sTemp.c_str(), L"wb");
    if (!lpFile)
        return;
    fwrite(sUtf8.data(), 1, sUtf8.size(), lpFile);
    fclose(lpFile);
    MoveFileExW(sTemp.c_str(), sPath.c_str(), MOVEFILE_REPLACE_EXISTING);
}

void WriteResults()
{
    int iLength = GetWindowTextLengthW(ghEdit);
    std::wstring sText(static_cast<size_t>(iLength) + 1, L'\0');
    GetWindowTextW(ghEdit, &sText[0], iLength + 1);
    sText.resize(static_cast<size_t>(iLength));
    WriteFileText(gsOutput, sText);
    WriteFileText(gsWheelOutput, std::to_wstring(giWheelNotches));
}

LRESULT CALLBACK WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg)
    {
    case WM_CREATE:
        ghEdit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 300,
                                 24, hWnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditId)),
                                 GetModuleHandleW(nullptr), nullptr);
        return ghEdit ? 0 : -1;
    case WM_SETFOCUS:
        SetFocus(ghEdit);
        return 0;
    case WM_ERASEBKGND:
    {
        RECT kRect;
        GetClientRect(hWnd, &kRect);
        FillRect(reinterpret_cast<HDC>(wParam), &kRect, ghBackground);
        return 1;
    }
    case WM_CLOSE:
        if (gbBoxOnClose)
        {
            MessageBoxW(hWnd, L"The window does not want to close.", L"Driver Test Question", MB_OK);
            return 0;
        }
        WriteResults();
        DestroyWindow(hWnd);
        return 0;
    case WM_MOUSEWHEEL:
        giWheelNotches += GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}
} // namespace

int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE, LPWSTR, int)
{
    int iArgs = 0;
    wchar_t** lpArgs = CommandLineToArgvW(GetCommandLineW(), &iArgs);
    std::wstring sTitle = L"Driver Test Window";
    int iExitCode = 0;
    bool bHang = false, bCrash = false, bMessageBox = false;
    for (int i = 1; lpArgs && i < iArgs; ++i)
    {
        std::wstring sArg = lpArgs[i];
        bool bHasValue = i + 1 < iArgs;
        if (sArg == L"--out" && bHasValue)
            gsOutput = lpArgs[++i];
        else if (sArg == L"--wheel" && bHasValue)
            gsWheelOutput = lpArgs[++i];
        else if (sArg == L"--title" && bHasValue)
            sTitle = lpArgs[++i];
        else if (sArg == L"--exit-code" && bHasValue)
            iExitCode = _wtoi(lpArgs[++i]);
        else if (sArg == L"--hang")
            bHang = true;
        else if (sArg == L"--crash")
            bCrash = true;
        else if (sArg == L"--message-box")
            bMessageBox = true;
        else if (sArg == L"--box-on-close")
            gbBoxOnClose = true;
    }
    LocalFree(lpArgs);

    if (bHang)
        for (;;)
            Sleep(1000);
    if (bCrash)
    {
        volatile int* lpNothing = nullptr;
        *lpNothing = 1;
    }
    if (bMessageBox)
    {
        MessageBoxW(nullptr, L"Something went wrong at start.", L"Driver Test Error", MB_OK | MB_ICONERROR);
        return 1;
    }

    ghBackground = CreateSolidBrush(kBackground);
    WNDCLASSW kClass{};
    kClass.lpfnWndProc = WindowProc;
    kClass.hInstance = hInstance;
    kClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    kClass.lpszClassName = L"DriverTestWindow";
    if (!RegisterClassW(&kClass))
        return 2;
    HWND hWnd = CreateWindowW(L"DriverTestWindow", sTitle.c_str(), WS_OVERLAPPEDWINDOW, 40, 40, 400, 300, nullptr,
                              nullptr, hInstance, nullptr);
    if (!hWnd)
        return 2;
    ShowWindow(hWnd, SW_SHOW);
    UpdateWindow(hWnd);
    SetFocus(ghEdit);

    MSG kMsg;
    while (GetMessageW(&kMsg, nullptr, 0, 0) > 0)
    {
        TranslateMessage(&kMsg);
        DispatchMessageW(&kMsg);
    }
    DeleteObject(ghBackground);
    return iExitCode;
}
