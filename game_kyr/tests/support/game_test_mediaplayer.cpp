// A stand-in for the desktop media player that the console remotes: a
// hidden top-level window of class "Winamp v1.x" that appends the wParam of
// every WM_COMMAND it receives, one number a line, to the file named by
// its first argument. With "stall" as second argument it stops pumping
// messages once the window exists (a player that does not answer). It
// ends on WM_CLOSE, or after two minutes at most.
#include <windows.h>

#include <cstdio>
#include <string>

namespace
{
std::wstring gkOutput;

void Append(unsigned long dwValue)
{
    FILE* f = _wfopen(gkOutput.c_str(), L"a");
    if (!f)
        return;
    fprintf(f, "%lu\n", dwValue);
    fclose(f);
}

LRESULT CALLBACK PlayerProc(HWND hWnd, UINT uMessage, WPARAM wParam, LPARAM lParam)
{
    switch (uMessage)
    {
        case WM_COMMAND: Append(static_cast<unsigned long>(wParam)); return 0;
        case WM_DESTROY: PostQuitMessage(0); return 0;
        default: return DefWindowProcW(hWnd, uMessage, wParam, lParam);
    }
}
} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2)
        return 2;
    gkOutput = argv[1];
    const bool bStall = argc > 2 && std::wstring(argv[2]) == L"stall";
    WNDCLASSW kClass = {};
    kClass.lpfnWndProc = &PlayerProc;
    kClass.hInstance = GetModuleHandleW(nullptr);
    kClass.lpszClassName = L"Winamp v1.x";
    if (!RegisterClassW(&kClass))
        return 3;
    HWND hWnd = CreateWindowExW(0, kClass.lpszClassName, L"player", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                kClass.hInstance, nullptr);
    if (!hWnd)
        return 4;
    SetTimer(hWnd, 1, 120000, nullptr);
    if (bStall)
    {
        Sleep(120000);
        return 0;
    }
    MSG kMessage;
    while (GetMessageW(&kMessage, nullptr, 0, 0) > 0)
    {
        if (kMessage.message == WM_TIMER)
            break;
        DispatchMessageW(&kMessage);
    }
    return 0;
}
