/*
 * Plays one movie in a DirectShow graph while a hidden window collects the keys and close requests
 * that can end it. All functions work on the one state gkIntro: CreateIntroWindow resets its
 * flags, CreateMovieGraph fills in the interfaces, and PlayMovie loops over PollMovie until
 * bPlaying is 0. That flag is cleared either by an event of the graph or by IntroWindowProc, which
 * PollMovie reaches by dispatching messages. ReleaseMovieGraph then takes everything down but
 * leaves bQuit, so IntroQuitRequested can still be asked afterwards.
 */
#include "game_intro_movie.h"

// DirectShow's headers bring the safe-string header, which would retire the
// runtime's bounded wide printing this file uses.
#define STRSAFE_NO_DEPRECATE
#include <dshow.h>

#include <cstdarg>
#include <cwchar>

namespace
{
const wchar_t kClassName[] = L"KyR Intro";
const wchar_t kCaption[] = L"Intro Error";

// The one movie's state.
struct SIntroState
{
    HWND hWindow = nullptr;
    IGraphBuilder* lpGraph = nullptr;
    IMediaControl* lpControl = nullptr;
    IVideoWindow* lpVideo = nullptr;
    IMediaEventEx* lpEvents = nullptr;
    int bPlaying = 0;
    // Set on WM_DESTROY. From then on hWindow is no longer a valid handle, so PollMovie stops
    // reading its messages and ReleaseMovieGraph does not destroy it again.
    int bWindowDestroyed = 0;
    int bSkipped = 0; // a skip key closes the intro window
    int bQuit = 0;    // the player closed the movie: the game ends
};
SIntroState gkIntro;

// Takes the pointer by reference and clears it, so a second release does nothing and the null
// tests elsewhere stay true.
template <class T> void ReleaseInterface(T*& lpInterface)
{
    if (lpInterface)
        lpInterface->Release();
    lpInterface = nullptr;
}

// Where the video window cannot switch to full screen, it covers the screen
// as a popup of the screen's size.
HRESULT StretchVideoOverScreen()
{
    IVideoWindow* lpVideo = gkIntro.lpVideo;
    // The caller has made sure lpVideo is not null. The results of these calls are ignored and
    // S_OK is returned, so a failure here does not stop the movie.
    lpVideo->put_WindowStyle(WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    lpVideo->SetWindowPosition(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    lpVideo->put_Visible(OATRUE);
    lpVideo->SetWindowForeground(OATRUE);
    return S_OK;
}

// One pass of the play loop: an event (or a 100 ms wait), then the intro
// window's messages.
void PollMovie(const wchar_t* lpMoviePath)
{
    long lCode = 0;
    LONG_PTR lParam1 = 0, lParam2 = 0;
    // With a timeout of 0 the call returns at once, and E_ABORT means that the queue is empty.
    // That is the normal case while the movie runs, so it leads to a wait and not to the end of
    // playback.
    const HRESULT hr = gkIntro.lpEvents->GetEvent(&lCode, &lParam1, &lParam2, 0);
    if (hr == E_ABORT)
        Sleep(100);
    else if (FAILED(hr))
        gkIntro.bPlaying = 0;
    else
    {
        if (lCode == EC_COMPLETE || lCode == EC_ERRORABORT || lCode == EC_USERABORT)
            gkIntro.bPlaying = 0;
        // The player closed the video window.
        if (lCode == EC_USERABORT)
            gkIntro.bQuit = 1;
        // The parameters of each event fetched must be given back, as they may hold allocated
        // memory. A failure is shown, but playback goes on.
        const HRESULT hrFree = gkIntro.lpEvents->FreeEventParams(lCode, lParam1, lParam2);
        if (FAILED(hrFree))
            ReportIntroError(L"Failed(%08lx) to lpMediaEvents->FreeEventParams (%s)!\r\n", hrFree, lpMoviePath);
        if (lCode != EC_COMPLETE)
            Sleep(100);
    }
    MSG kMessage;
    // Dispatching WM_CLOSE can destroy the window inside this loop, so the flag is tested before
    // each use of the handle.
    while (!gkIntro.bWindowDestroyed && PeekMessageW(&kMessage, gkIntro.hWindow, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&kMessage);
        DispatchMessageW(&kMessage);
    }
}
} // namespace

void FormatIntroError(wchar_t* lpBuffer, const wchar_t* lpFormat, va_list kArguments)
{
    // At most 1022 characters are written, at places 0 to 1021. Text of that length or more gets
    // no terminator from the call, so place 1022 is set by hand.
    _vsnwprintf(lpBuffer, 1022, lpFormat, kArguments);
    lpBuffer[1022] = 0;
}

void ReportIntroError(const wchar_t* lpFormat, ...)
{
    wchar_t szText[1024];
    va_list kArguments;
    va_start(kArguments, lpFormat);
    FormatIntroError(szText, lpFormat, kArguments);
    va_end(kArguments);
    MessageBoxW(nullptr, szText, kCaption, MB_OK);
}

HWND GetIntroWindow() { return gkIntro.hWindow; }

int IntroQuitRequested() { return gkIntro.bQuit; }

int CreateIntroWindow(HINSTANCE hInstance, const wchar_t* lpMoviePath)
{
    WNDCLASSW kClass = {};
    kClass.lpfnWndProc = IntroWindowProc;
    kClass.hInstance = hInstance;
    kClass.lpszClassName = kClassName;
    // The class stays registered after a movie, so a second call finds it there and goes on.
    if (!RegisterClassW(&kClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return 0;
    wchar_t szTitle[288];
    // The class name and the colon with its space take 11 characters, which leaves 276 of the 287
    // for the path.
    _snwprintf(szTitle, 287, L"%s: %s", kClassName, lpMoviePath ? lpMoviePath : L"");
    szTitle[287] = 0;
    gkIntro.bWindowDestroyed = 0;
    gkIntro.bSkipped = 0;
    gkIntro.bQuit = 0;
    // Without WS_VISIBLE and with size 0 the window never shows; it exists to own a message queue
    // entry point for the video window.
    gkIntro.hWindow = CreateWindowExW(0, kClassName, szTitle, 0, 0, 0, 0, 0, nullptr, nullptr, hInstance, nullptr);
    return gkIntro.hWindow ? 1 : 0;
}

// Needs COM to be running. The chain stops at the first failing step, so hr and lpFailure belong
// to the same call, and the interfaces not reached are still null when ReleaseMovieGraph runs.
HRESULT CreateMovieGraph()
{
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC, IID_IGraphBuilder,
                                  reinterpret_cast<void**>(&gkIntro.lpGraph));
    const wchar_t* lpFailure = nullptr;
    if (FAILED(hr))
        lpFailure = L"FAILED(hr=0x%x) in CoCreateInstance( CLSID_FilterGraph, NULL, CLSCTX_INPROC, IID_IGraphBuilder, "
                    L"(void**)&pGB )\n";
    else if (FAILED(
                 hr = gkIntro.lpGraph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&gkIntro.lpControl))))
        lpFailure = L"FAILED(hr=0x%x) in pGB->QueryInterface( IID_IMediaControl, (void**)&pMC )\n";
    else if (FAILED(hr = gkIntro.lpGraph->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&gkIntro.lpVideo))))
        lpFailure = L"FAILED(hr=0x%x) in pGB->QueryInterface( IID_IVideoWindow, (void**)&pVW )\n";
    else if (FAILED(
                 hr = gkIntro.lpGraph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&gkIntro.lpEvents))))
        lpFailure = L"FAILED(hr=0x%x) in pGB->QueryInterface( IID_IMediaEventEx, (void**)&pME )\n";
    if (!lpFailure)
        return S_OK;
    ReportIntroError(lpFailure, hr);
    ReleaseMovieGraph();
    return hr;
}

HRESULT SetVideoFullScreen()
{
    IVideoWindow* lpVideo = gkIntro.lpVideo;
    // The value 1 is S_FALSE, a success code, so PlayMovie goes on with a graph that has no video
    // window.
    if (!lpVideo)
        return 1;
    long lMode = 0;
    HRESULT hr = lpVideo->get_FullScreenMode(&lMode);
    // E_NOTIMPL is let through: the window cannot switch modes, and put_FullScreenMode below then
    // answers the same and leads to the popup.
    if (FAILED(hr) && hr != E_NOTIMPL)
    {
        ReportIntroError(L"FAILED(hr=0x%x) in pVW->get_FullScreenMode( &lMode )\n", hr);
        return hr;
    }
    if (SUCCEEDED(hr) && lMode != OAFALSE)
        return hr;
    OAHWND hDrain = 0;
    if (FAILED(hr = lpVideo->get_MessageDrain(&hDrain)))
    {
        ReportIntroError(L"FAILED(hr=0x%x) in pVW->get_MessageDrain( (OAHWND*)&hDrain )\n", hr);
        return hr;
    }
    if (FAILED(hr = lpVideo->put_MessageDrain(reinterpret_cast<OAHWND>(gkIntro.hWindow))))
    {
        ReportIntroError(L"FAILED(hr=0x%x) in pVW->put_MessageDrain( (OAHWND)g_hwndMain )\n", hr);
        return hr;
    }
    hr = lpVideo->put_FullScreenMode(OATRUE);
    if (hr == E_NOTIMPL)
        return StretchVideoOverScreen();
    if (FAILED(hr))
        ReportIntroError(L"FAILED(hr=0x%x) in pVW->put_FullScreenMode( lMode )\n", hr);
    return hr;
}

HRESULT PlayMovie(const wchar_t* lpMoviePath)
{
    if (!lpMoviePath)
        return E_POINTER;
    if (!gkIntro.lpGraph || !gkIntro.lpControl || !gkIntro.lpEvents)
        return E_POINTER;
    // RenderFile builds the filters for the file. It must come before the calls on the video
    // window, which need a connected video renderer behind them.
    HRESULT hr = gkIntro.lpGraph->RenderFile(lpMoviePath, nullptr);
    if (FAILED(hr))
    {
        ReportIntroError(L"Failed(0x%08lx) in lpGraph->RenderFile(%s)!\r\n", hr, lpMoviePath);
        return hr;
    }
    if (gkIntro.lpVideo && FAILED(hr = gkIntro.lpVideo->put_MessageDrain(reinterpret_cast<OAHWND>(gkIntro.hWindow))))
    {
        ReportIntroError(L"Failed(0x%08lx) to set message drain for %s.\n", hr, lpMoviePath);
        return hr;
    }
    if (FAILED(hr = SetVideoFullScreen()))
    {
        ReportIntroError(L"Failed(%08lx) to SetFullscreen!\r\n", hr);
        return hr;
    }
    // Pause and Run may return S_FALSE while the graph is still changing state; FAILED does not
    // count that as an error.
    if (FAILED(hr = gkIntro.lpControl->Pause()))
    {
        ReportIntroError(L"Failed(%08lx) in lpMediaController->Pause()!\r\n", hr);
        return hr;
    }
    if (FAILED(hr = gkIntro.lpControl->Run()))
    {
        ReportIntroError(L"Failed(%08lx) in lpMediaController->Run()!\r\n", hr);
        return hr;
    }
    gkIntro.bPlaying = 1;
    while (gkIntro.bPlaying)
        PollMovie(lpMoviePath);
    return hr;
}

void ReleaseMovieGraph()
{
    // The graph is stopped and the video window hidden and cut off from the intro window while the
    // interfaces are still held.
    if (gkIntro.lpControl)
        gkIntro.lpControl->Stop();
    if (gkIntro.lpVideo)
    {
        gkIntro.lpVideo->put_Visible(OAFALSE);
        gkIntro.lpVideo->put_MessageDrain(0);
    }
    ReleaseInterface(gkIntro.lpGraph);
    ReleaseInterface(gkIntro.lpControl);
    ReleaseInterface(gkIntro.lpVideo);
    ReleaseInterface(gkIntro.lpEvents);
    // After a skip key or a close, DefWindowProcW has usually destroyed the window already; after
    // a movie that ran to its end it is still there. DestroyWindow calls IntroWindowProc directly,
    // which is why the interfaces are cleared first: the procedure then finds null and leaves them
    // alone.
    if (gkIntro.hWindow && !gkIntro.bWindowDestroyed)
        DestroyWindow(gkIntro.hWindow);
    gkIntro.hWindow = nullptr;
    gkIntro.bPlaying = 0;
}

void PlayIntro(HINSTANCE hInstance, const wchar_t* lpMoviePath)
{
    if (!CreateIntroWindow(hInstance, lpMoviePath))
        return;
    if (FAILED(CreateMovieGraph()))
        return;
    // The result is ignored, because the release is due after a failure as well. When
    // CreateMovieGraph fails it has already released the window too.
    PlayMovie(lpMoviePath);
    ReleaseMovieGraph();
}

LRESULT CALLBACK IntroWindowProc(HWND hWindow, UINT uMessage, WPARAM wParam, LPARAM lParam)
{
    if (uMessage == WM_DESTROY)
    {
        gkIntro.bWindowDestroyed = 1;
        return 0;
    }
    // Escape, for example, stops the graph, sets bSkipped and posts WM_CLOSE. That close arrives
    // with bSkipped at 1, so bQuit stays 0 and DefWindowProcW destroys the window. Alt+F4 sends
    // WM_CLOSE with bSkipped at 0 and so counts as a quit.
    const int bSkipKey = uMessage == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE || wParam == VK_SPACE);
    // A close that no skip key asked for (Alt+F4, the close command) is the
    // player's quit.
    const int bQuit = uMessage == WM_CLOSE && !gkIntro.bSkipped;
    if (bSkipKey || bQuit)
    {
        if (gkIntro.lpControl)
            gkIntro.lpControl->Stop();
        gkIntro.bPlaying = 0;
    }
    if (bQuit)
        gkIntro.bQuit = 1;
    // A held key repeats WM_KEYDOWN; the test lets only the first one post the close.
    if (bSkipKey && !gkIntro.bSkipped)
    {
        gkIntro.bSkipped = 1;
        PostMessageW(hWindow, WM_CLOSE, 0, 0);
    }
    if (gkIntro.lpVideo)
        gkIntro.lpVideo->NotifyOwnerMessage(reinterpret_cast<OAHWND>(hWindow), uMessage, wParam, lParam);
    return DefWindowProcW(hWindow, uMessage, wParam, lParam);
}
