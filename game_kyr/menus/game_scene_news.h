// The news page of the main menu: every time it is shown it downloads a
// short news text over HTTP, lays it out as formatted text with links and
// shows it in a scrollable list (one line as high as the text, at least 50).
// A click on a link loads the news again. Message to the menu: 1 ("x").
//
// The address is "http://" + server + "/news/kyr/news.txt". The server is a
// setting: the line "server: host[:port]" of "config\kyr_news.txt" (host
// names of letters, digits, "." and "-", a port of digits; anything else is
// refused with a log line). Without a setting the page stays empty and
// silent. A loopback server (localhost, 127.x.x.x) skips the connection
// check, which answers "no connection" where only loopback exists.
//
// The download runs on the main thread and waits while the frame stands
// still: connect, send and receive each time out after 5 s. Only an answer
// with status 200 counts; a body past 1 MiB fails ("News::failed to download
// file"). Every failure leaves the previous text; every handle is closed.
#pragma once

#include "game_scene_window.h"

#include "core_file_parser.h"
#include "core_graphics_font.h"
#include "core_graphics_formattedtext.h"
#include "core_graphics_texture.h"
#include "core_system_string.h"
#include "core_templates_resourcemanager.h"

class CG_List;

class CScene_News : public CScene_Window
{
public:
    enum
    {
        Code_Back = 1,
        UrlLength = 2048,
        TimeoutMilliseconds = 5000,
        MaxBody = 1024 * 1024,
        ReadPiece = 4096,
    };

    CScene_News();
    ~CScene_News() override;

    // Textures, the four cursors, both fonts (kerning -2) and the server
    // setting. Res_Ok.
    Result Create() override;
    Result Destroy() override;
    // The move cursor, DownloadNews, the window shown. Res_Ok.
    Result Activate(DWORD dwParam, void* lpData) override;
    // Binds "x" and "list" (line height 488, one line), hidden. Res_Ok.
    Result InitGui(CG_Window* lpNewWindow) override;
    GuiResult GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                 unsigned long dwParam, void* lpData) override;

    // 1 when a text was downloaded and laid out; 0 otherwise (see the top).
    Result DownloadNews();
    Result DrawNews(const TRectangle<float>& kRect);
    // 1 when the point (view pixels) lies over a link of the laid-out text.
    int IsOverLink(float fX, float fY);

    // The server ("host[:port]"), empty for none; a bad value is refused
    // (empty, log line). Res_Ok.
    Result SetServer(const wchar_t* lpServer);
    const wchar_t* GetServer() const { return kServer.Get(); }
    // The server of a settings file ("server:" line), empty without one.
    static Result ReadServerSetting(const wchar_t* lpPath, CSys_String& kServer);
    // 1 for a host of letters, digits, "." and "-" with an optional ":port".
    static int IsValidServer(const wchar_t* lpServer);
    static int IsLoopback(const wchar_t* lpServer);
    CGraphics_FormattedText& GetText() { return kText; }
    CG_List* GetList() const { return lpList; }
    unsigned long GetNumDownloads() const { return dwDownloads; }

private:
    // The sent request of the news address when it answered 200, else null
    // (and the log line); hConnection receives the connection to close.
    void* OpenNewsUrl(void* hSession, void*& hConnection, wchar_t* lpCanonical);
    Result Download();
    Result ReadBody(void* hRequest, unsigned long& dwBytes, int& bLastReadOk);
    Result LayOut();
    Result SetCursor(TResourceManager<CGraphics_Texture>::THandleR& hCursor);
    float TextOriginX() const;
    float TextOriginY();

    CG_Window* lpClose;
    CG_List* lpList;
    CGraphics_FormattedText kText;
    CFile_Parser kBody;
    CSys_String kServer;
    TResourceManager<CGraphics_Texture>::THandleR hWhite;
    TResourceManager<CGraphics_Texture>::THandleR hGui;
    TResourceManager<CGraphics_Texture>::THandleR hCursorMove;
    TResourceManager<CGraphics_Texture>::THandleR hCursorTalk;
    TResourceManager<CGraphics_Texture>::THandleR hCursorAttack;
    TResourceManager<CGraphics_Texture>::THandleR hCursorUse;
    TResourceManager<CGraphics_Font>::THandleR hFont;
    TResourceManager<CGraphics_Font>::THandleR hLargeFont;
    unsigned long dwDownloads;
    int bDownloading;
};
