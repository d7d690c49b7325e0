// The intro movie player: plays one movie file through DirectShow before the
// engine and its main window exist. A hidden window of the class "KyR Intro"
// receives the video window's messages (the message drain); Enter, Escape and
// Space end the movie, closing it (Alt+F4) ends the game. The video goes full screen; where the video window
// cannot switch (it answers E_NOTIMPL), it is stretched over the screen as a
// popup instead. Every failure shows its text in a box "Intro Error" and ends
// the playback; the caller goes on without the movie.
//
// COM belongs to the base library (InitializeCore starts it, DeInitializeCore
// ends it); nothing here initialises or uninitialises it. One movie at a
// time, on the main thread: the state is module-wide.
//
// Use: CreateIntroWindow, then CreateMovieGraph (which releases everything
// itself when it fails), then PlayMovie and ReleaseMovieGraph; or PlayIntro,
// which does all four.
#pragma once

#include <windows.h>

// Registers the class and creates the hidden window, titled "KyR Intro: "
// and the path (cut to 287 characters). 1 when the window exists.
int CreateIntroWindow(HINSTANCE hInstance, const wchar_t* lpMoviePath);
// The filter graph and its media control, video window and media event
// interfaces, in that order; on the first failure its box, the release and
// the failure code. S_OK on success.
HRESULT CreateMovieGraph();
// Renders the file, routes the video window's messages to the intro window,
// goes full screen, runs the graph and waits until the movie completes or
// aborts, a skip key arrives or the event queue fails. E_POINTER for null.
HRESULT PlayMovie(const wchar_t* lpMoviePath);
// Full screen for the video window: 1 without one; S_OK when it already is.
HRESULT SetVideoFullScreen();
// Releases the four interfaces, then destroys the intro window.
void ReleaseMovieGraph();
// The whole intro: window, graph, play, release. The outcome changes
// nothing for the caller.
void PlayIntro(HINSTANCE hInstance, const wchar_t* lpMoviePath);

// A box "Intro Error" with the text printed with the Microsoft runtime's
// rules (at most 1022 characters).
void ReportIntroError(const wchar_t* lpFormat, ...);
// The text ReportIntroError shows, into a buffer of at least 1024.
void FormatIntroError(wchar_t* lpBuffer, const wchar_t* lpFormat, va_list kArguments);

LRESULT CALLBACK IntroWindowProc(HWND hWindow, UINT uMessage, WPARAM wParam, LPARAM lParam);

// The intro window, or null.
HWND GetIntroWindow();
// 1 when the player closed the last movie instead of skipping it (Alt+F4 or
// the close command on the intro or the video window): the game then ends
// without starting the engine.
int IntroQuitRequested();
