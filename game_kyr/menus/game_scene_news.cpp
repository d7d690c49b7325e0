/*
 * Fetches a short text over HTTP and shows it, with clickable links, in a list of one tall line.
 * Activate and a click on a link both lead to DownloadNews, which guards Download against
 * re-entry; Download opens the request, collects the bytes in kBody and hands over to LayOut,
 * which builds kText and fits the list to it. Drawing and link hits read kText through the same
 * origin. Create has to set the server and InitGui bind the list beforehand, because DownloadNews
 * returns at once while either is missing.
 */
#include "game_scene_news.h"

#include "game_gui_controls.h"
#include "game_log.h"

#include "core_ggui_list.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_system_keys.h"

#include <windows.h>
#include <wininet.h>

#include <cwchar>
#include <cwctype>

namespace
{
const wchar_t kSettings[] = L"config\\kyr_news.txt";
const wchar_t kPath[] = L"/news/kyr/news.txt";
const wchar_t kAgent[] = L"Kyr News Client";
// Height of the empty line made in InitGui; the first successful LayOut replaces it with the
// height of the text.
const float kFirstLineHeight = 488.0f;
const float kMinLineHeight = 50.0f;
const unsigned long kTextColour = 13550252; // 206, 194, 172
// The reload flag makes WinINet fetch the text from the server and not from its cache, so a
// reopened page shows the current news.
const DWORD kOpenFlags =
    INTERNET_FLAG_RELOAD | INTERNET_FLAG_RESYNCHRONIZE | INTERNET_FLAG_HYPERLINK | INTERNET_FLAG_NEED_FILE;

// Closes a WinINet handle when it goes out of scope.
class CHandle
{
public:
    // Takes ownership of the handle; null is allowed and is simply not closed. Copying is deleted
    // because two owners would close the same handle twice.
    explicit CHandle(HINTERNET h = nullptr) : hHandle(h) {}
    ~CHandle() { Close(); }
    CHandle(const CHandle&) = delete;
    CHandle& operator=(const CHandle&) = delete;
    void Close()
    {
        if (hHandle)
            InternetCloseHandle(hHandle);
        // Clearing the handle lets Download close early by hand: the destructor then finds null
        // and does nothing.
        hHandle = nullptr;
    }
    HINTERNET Get() const { return hHandle; }

private:
    HINTERNET hHandle;
};

void SetTimeouts(HINTERNET hSession)
{
    DWORD dwTimeout = CScene_News::TimeoutMilliseconds;
    InternetSetOptionW(hSession, INTERNET_OPTION_CONNECT_TIMEOUT, &dwTimeout, sizeof(dwTimeout));
    InternetSetOptionW(hSession, INTERNET_OPTION_SEND_TIMEOUT, &dwTimeout, sizeof(dwTimeout));
    InternetSetOptionW(hSession, INTERNET_OPTION_RECEIVE_TIMEOUT, &dwTimeout, sizeof(dwTimeout));
}

DWORD StatusCode(HINTERNET hRequest)
{
    // The number flag makes WinINet write a DWORD and not text. A failed query gives 0, which
    // differs from 200 and so counts as no news in OpenNewsUrl.
    DWORD dwStatus = 0, dwSize = sizeof(dwStatus);
    if (!HttpQueryInfoW(hRequest, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &dwStatus, &dwSize, nullptr))
        return 0;
    return dwStatus;
}
} // namespace

CScene_News::CScene_News() : lpClose(nullptr), lpList(nullptr), dwDownloads(0), bDownloading(0) {}

CScene_News::~CScene_News() = default;

// [SECTION] Slots and settings

Result CScene_News::Create()
{
    if (CGraphics_System* lpGraphics = GetGraphics())
    {
        if (auto* lpTextures = lpGraphics->GetTextureManager())
        {
            lpTextures->CreateResource(hWhite, L">textures\\white.tga", 0, 3);
            lpTextures->CreateResource(hGui, L">textures\\kyr\\gui.dds", 0, 3);
            lpTextures->CreateResource(hCursorMove, L">textures\\kyr\\cursors\\cursor_move.tga", 32, 3);
            lpTextures->CreateResource(hCursorTalk, L">textures\\kyr\\cursors\\cursor_talk.tga", 32, 3);
            lpTextures->CreateResource(hCursorAttack, L">textures\\kyr\\cursors\\cursor_attack.tga", 32, 3);
            lpTextures->CreateResource(hCursorUse, L">textures\\kyr\\cursors\\cursor_use.tga", 32, 3);
        }
        if (auto* lpFonts = lpGraphics->GetFontManager())
        {
            lpFonts->CreateResource(hFont, L">fonts\\minion_13.txt", 0, 3);
            lpFonts->CreateResource(hLargeFont, L">fonts\\minion_14.txt", 0, 3);
        }
        if (CGraphics_Font* lpFont = hFont)
            lpFont->SetKerning(-2);
        if (CGraphics_Font* lpFont = hLargeFont)
            lpFont->SetKerning(-2);
    }
    CSys_String kSetting;
    ReadServerSetting(kSettings, kSetting);
    return SetServer(kSetting.Get());
}

Result CScene_News::Destroy()
{
    // With lpList null, DownloadNews, DrawNews and IsOverLink return early, so a late call does
    // not touch a control of the old window.
    kText.Destroy();
    lpList = nullptr;
    lpClose = nullptr;
    return CScene_Window::Destroy();
}

Result CScene_News::Activate(DWORD dwParam, void* lpData)
{
    SetCursor(hCursorMove);
    // The download finishes or fails before the window is shown. Its result is ignored: after a
    // failure the page still opens, with the text it had before.
    DownloadNews();
    return CScene_Window::Activate(dwParam, lpData);
}

Result CScene_News::InitGui(CG_Window* lpNewWindow)
{
    CScene_Window::InitGui(lpNewWindow);
    lpClose = GameGui_BindControl(lpWindow, L"x");
    // The list reports its changes and its drawing to the page's window.
    lpList = FindTypedControl<CG_List>(L"list");
    if (lpList)
    {
        lpList->ClearList(1);
        lpList->AddLine();
        lpList->SetLineHeight(kFirstLineHeight);
    }
    return Res_Ok;
}

// Accepts "host" and "host:8080"; refuses "host:" (no digit after the colon), "host:0" and
// "host:65536". Signs such as "/", "@" and "?" are refused as well, so the setting cannot change
// the rest of the address that OpenNewsUrl builds around it. The limit of 255 characters leaves
// room for the terminator in szHost there.
int CScene_News::IsValidServer(const wchar_t* lpServer)
{
    if (!lpServer || !*lpServer || wcslen(lpServer) > 255)
        return 0;
    const wchar_t* p = lpServer;
    // iswalnum depends on the locale and may accept accented letters; the test against 128 keeps
    // the name to ASCII.
    for (; *p && *p != L':'; ++p)
        if (!(iswalnum(*p) && *p < 128) && *p != L'.' && *p != L'-')
            return 0;
    if (p == lpServer)
        return 0;
    if (*p != L':')
        return 1;
    const wchar_t* lpPort = ++p;
    for (; *p; ++p)
        if (*p < L'0' || *p > L'9')
            return 0;
    // At most five digits keep _wtoi far from overflow: the largest value it sees is 99999, which
    // the range test then refuses. Leading zeros pass, so "00080" is port 80.
    return p > lpPort && p - lpPort <= 5 && _wtoi(lpPort) > 0 && _wtoi(lpPort) < 65536;
}

int CScene_News::IsLoopback(const wchar_t* lpServer)
{
    if (!lpServer)
        return 0;
    // Length of the host without its port: "localhost:8080" gives 9 and matches, while
    // "localhost2" gives 10 and does not.
    const size_t n = wcscspn(lpServer, L":");
    return (n == 9 && _wcsnicmp(lpServer, L"localhost", 9) == 0) || wcsncmp(lpServer, L"127.", 4) == 0;
}

Result CScene_News::SetServer(const wchar_t* lpServer)
{
    // Emptied before the checks, so a refused value also removes the earlier server and
    // DownloadNews stays idle.
    kServer.Write(L"%s", L"");
    if (!lpServer || !*lpServer)
        return Res_Ok;
    if (!IsValidServer(lpServer))
    {
        GameLog()->Write(Log_Warning, L"Game::CScene_News: the news server setting is not a host[:port]; no news");
        return Res_Ok;
    }
    kServer.Write(L"%s", lpServer);
    return Res_Ok;
}

Result CScene_News::ReadServerSetting(const wchar_t* lpPath, CSys_String& kServer)
{
    // kServer is the caller's string here; the method is static and has no access to the member of
    // the same name. A missing or unreadable file leaves it empty and still gives Res_Ok.
    kServer.Write(L"%s", L"");
    CFile_Parser kParser;
    if (!lpPath || GetFileAttributesW(lpPath) == INVALID_FILE_ATTRIBUTES || kParser.Load(lpPath, 1) != Res_Ok)
        return Res_Ok;
    wchar_t szLine[Parser_LineSize];
    while (kParser.GetLine(szLine, Parser_LineSize) == Res_Ok)
    {
        if (wcsncmp(szLine, L"server:", 7) != 0)
            continue;
        wchar_t szValue[Parser_LineSize] = {};
        // swscanf skips the blanks after the colon and stops at the next one, so "server:  host:80
        // rest" gives "host:80". The loop goes on to the end of the file: of several such lines
        // the last with a value counts.
        if (swscanf(szLine + 7, L"%2047ls", szValue) == 1)
            kServer.Write(L"%s", szValue);
    }
    return Res_Ok;
}

Result CScene_News::SetCursor(TResourceManager<CGraphics_Texture>::THandleR& hCursor)
{
    if (GetGraphics())
        GetGraphics()->SetCursor(hCursor, 1);
    return Res_Ok;
}

// [SECTION] The download

void* CScene_News::OpenNewsUrl(void* hSession, void*& hConnection, wchar_t* lpCanonical)
{
    wchar_t szUrl[UrlLength];
    _snwprintf(szUrl, UrlLength - 1, L"http://%s%s", kServer.Get(), kPath);
    // _snwprintf writes no terminator when the text fills the buffer, so it is set by hand.
    szUrl[UrlLength - 1] = 0;
    DWORD dwLength = UrlLength;
    lpCanonical[0] = 0;
    if (!InternetCanonicalizeUrlW(szUrl, lpCanonical, &dwLength, ICU_BROWSER_MODE))
        lpCanonical[0] = 0;
    // The address opened through a connection of its own, so the time-outs
    // hold for the connection and the request (a handle opened in one step
    // takes none of the session's).
    wchar_t szHost[256] = {}, szPath[UrlLength] = {};
    // InternetCrackUrlW copies the host and path into the two buffers because kParts gives their
    // addresses and sizes. nPort comes out as 80 for an address that names no port.
    URL_COMPONENTSW kParts = {};
    kParts.dwStructSize = sizeof(kParts);
    kParts.lpszHostName = szHost;
    kParts.dwHostNameLength = 256;
    kParts.lpszUrlPath = szPath;
    kParts.dwUrlPathLength = UrlLength;
    HINTERNET hRequest = nullptr;
    hConnection = nullptr;
    if (lpCanonical[0] && InternetCrackUrlW(lpCanonical, 0, 0, &kParts))
        hConnection = InternetConnectW(static_cast<HINTERNET>(hSession), szHost, kParts.nPort, nullptr, nullptr,
                                       INTERNET_SERVICE_HTTP, 0, 0);
    if (hConnection)
    {
        SetTimeouts(static_cast<HINTERNET>(hConnection));
        hRequest = HttpOpenRequestW(static_cast<HINTERNET>(hConnection), L"GET", szPath, nullptr, nullptr, nullptr,
                                    kOpenFlags, 0);
    }
    if (hRequest)
    {
        SetTimeouts(hRequest);
        // Any answer but 200 (a missing page, say) counts as no news.
        if (!HttpSendRequestW(hRequest, nullptr, 0, nullptr, 0) || StatusCode(hRequest) != HTTP_STATUS_OK)
        {
            // A request that was not answered with 200 is closed here, but hConnection stays open:
            // it belongs to the caller, which closes it on failure as well.
            InternetCloseHandle(hRequest);
            hRequest = nullptr;
        }
    }
    if (!hRequest)
        GameLog()->Write(Log_Error, L"News::failed to open url [%s][%s]", szUrl, lpCanonical);
    return hRequest;
}

Result CScene_News::ReadBody(void* hRequest, unsigned long& dwBytes, int& bLastReadOk)
{
    char szPiece[ReadPiece];
    dwBytes = 0;
    bLastReadOk = 1;
    for (;;)
    {
        DWORD dwRead = 0;
        if (!InternetReadFile(static_cast<HINTERNET>(hRequest), szPiece, ReadPiece, &dwRead))
        {
            bLastReadOk = 0;
            break;
        }
        if (dwRead == 0)
            break;
        // Checked before the piece is added, so kBody does not grow past the limit. 256 full
        // pieces of 4096 bytes make exactly 1048576 and pass; one more byte ends the read as
        // failed.
        if (dwBytes + dwRead > MaxBody)
        {
            bLastReadOk = 0;
            break;
        }
        kBody.AddMemory(szPiece, dwRead);
        dwBytes += dwRead;
    }
    kBody.Reset();
    return Res_Ok;
}

Result CScene_News::LayOut()
{
    // Joins the lines with nothing between them: "ab" and "cd" on two lines become "abcd", so line
    // breaks of the file do not show in the laid-out text. The "%s" format keeps percent signs in
    // the news literal.
    CSys_String kJoined;
    wchar_t szLine[Parser_LineSize];
    while (kBody.GetLine(szLine, Parser_LineSize) == Res_Ok)
    {
        size_t n = wcslen(szLine);
        while (n > 0 && (szLine[n - 1] == L'\r' || szLine[n - 1] == L'\n'))
            szLine[--n] = 0;
        kJoined.Append(L"%s", szLine);
    }
    // An empty result returns before kText is touched, so the previous text stays on the page.
    if (!kJoined.Get()[0])
        return static_cast<Result>(0);
    if (CGraphics_Font* lpFont = hFont)
        lpFont->SetKerning(-2);
    SFormattedTextData kData;
    kData.dwFlags = 64;
    kData.fBorderBottom = 10.0f;
    kData.Color = CMath_Color(1.0f, 0.4f, 0.4f, 1.0f);
    kText.Create(hFont, TRectangle<float>(0.0f, 0.0f, lpList->GetWidth() - 60.0f, 200.0f), &kData, kJoined.Get());
    const float fHeight = kText.GetRect().height;
    // The list's single line takes the height of the text: 720 stays 720, while a short text of 30
    // is raised to 50.
    lpList->SetLineHeight(fHeight > kMinLineHeight ? fHeight : kMinLineHeight);
    lpList->SendMessage(lpList, Message_DataChanged, 0, nullptr);
    lpList->ScrollToTop();
    return Res_Ok;
}

Result CScene_News::DownloadNews()
{
    // The list's change notice of a new text must not start another load.
    if (!lpList || !kServer.Get()[0] || bDownloading)
        return static_cast<Result>(0);
    bDownloading = 1;
    // Download runs LayOut, whose change notice to the list can come back through
    // GuiMessageCallback while the flag is still 1; the nested call then returns 0.
    const Result r = Download();
    bDownloading = 0;
    return r;
}

Result CScene_News::Download()
{
    // Counts attempts, not successes: it rises before the session is opened or the connection
    // checked.
    ++dwDownloads;
    CHandle hSession(InternetOpenW(kAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    DWORD dwState = 0;
    if (!hSession.Get() || (!IsLoopback(kServer.Get()) && !InternetGetConnectedState(&dwState, 0)))
        return static_cast<Result>(0);
    SetTimeouts(hSession.Get());
    wchar_t szCanonical[UrlLength];
    void* hOpened = nullptr;
    CHandle hRequest(static_cast<HINTERNET>(OpenNewsUrl(hSession.Get(), hOpened, szCanonical)));
    // Declared after the call above because OpenNewsUrl fills hOpened; taken earlier, the wrapper
    // would hold null and the connection would stay open.
    CHandle hConnection(static_cast<HINTERNET>(hOpened));
    if (!hRequest.Get())
    {
        GameLog()->Write(Log_Error, L"News::failed to create session");
        return static_cast<Result>(0);
    }
    wchar_t szLength[128] = {};
    // HttpQueryInfoW expects the size in bytes, not characters. An answer without a Content-Length
    // header makes the query fail, and the download ends below.
    DWORD dwLength = sizeof(szLength);
    if (!HttpQueryInfoW(hRequest.Get(), HTTP_QUERY_CONTENT_LENGTH, szLength, &dwLength, nullptr))
    {
        GameLog()->Write(Log_Error, L"News::failed to query file info (%d) - %d", static_cast<int>(GetLastError()),
                         static_cast<int>(dwLength));
        return static_cast<Result>(0);
    }
    unsigned int dwAnnounced = 0;
    swscanf(szLength, L"%u", &dwAnnounced);
    // Drops the bytes of the previous download, since ReadBody appends to kBody.
    if (dwAnnounced != 0)
        kBody.DestroyData();
    unsigned long dwBytes = 0;
    int bLastReadOk = 0;
    ReadBody(hRequest.Get(), dwBytes, bLastReadOk);
    // Closed from the inside out: the request, then its connection, then the session both came
    // from.
    hRequest.Close();
    hConnection.Close();
    // Both conditions are needed: a transfer that breaks off has bytes but a failed last read, and
    // half a text must not replace the old one.
    if (dwBytes > 0 && bLastReadOk)
    {
        hSession.Close();
        return LayOut();
    }
    GameLog()->Write(Log_Error,
                     dwBytes > 0 ? L"News::failed to download file" : L"News::failed to read bytes from url file");
    return static_cast<Result>(0);
}

// [SECTION] Drawing and messages

float CScene_News::TextOriginX() const { return lpList ? lpList->GetScreenX() + 20.0f : 0.0f; }

float CScene_News::TextOriginY()
{
    return lpList ? lpList->GetScreenY() + 19.0f - static_cast<float>(lpList->GetTopItemIndex()) : 0.0f;
}

int CScene_News::IsOverLink(float fX, float fY)
{
    if (!lpList)
        return 0;
    // Subtracts the origin DrawNews draws at, so a hit matches what is on the screen. With the
    // list at x 100 the text begins at 120, and a mouse at 150 is tested at 30. The value
    // 0xFFFFFFFF means no link there.
    return kText.GetHyperLinkFromPosition(fX - TextOriginX(), fY - TextOriginY()) != 0xFFFFFFFFul ? 1 : 0;
}

Result CScene_News::DrawNews(const TRectangle<float>&)
{
    CGraphics_System* lpGraphics = GetGraphics();
    CGraphics_SpriteRenderer* lpSR = lpGraphics ? lpGraphics->GetSpriteRenderer() : nullptr;
    if (!lpList || !lpSR)
        return Res_Ok;
    lpSR->SetColor(CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
    const TRectangle<float> kDraw(lpList->GetScreenX(), lpList->GetScreenY() + 5.0f, lpList->GetWidth() - 30.0f,
                                  lpList->GetHeight() - 12.0f);
    lpSR->BeginClipRect(kDraw);
    CGraphics_Font* lpFont = hFont;
    if (lpFont && lpFont->Begin() == Res_Ok)
    {
        lpFont->SetKerning(-2);
        lpFont->RenderFormattedTextFaded(TextOriginX(), TextOriginY(), &kText, 0.5f, 0, kTextColour, 1);
        lpFont->End();
    }
    // Outside the font's block, so the clip rectangle is ended even when the font is missing or
    // cannot begin.
    lpSR->EndClipRect();
    if (lpSystemData && GetMouse() && IsOverLink(GetMouse()->GetMouseX(), GetMouse()->GetMouseY()))
        SetCursor(hCursorUse);
    return Res_Ok;
}

GuiResult CScene_News::GuiMessageCallback(CG_Window*, CG_Window* lpControl, unsigned long dwMessage,
                                          unsigned long dwParam, void* lpData)
{
    if (lpControl && lpControl == lpList)
    {
        // The list reports a change, not a link, so the mouse position decides: over a link the
        // news is loaded again, elsewhere the message stays unprocessed.
        if (dwMessage == Message_DataChanged && GetMouse() &&
            IsOverLink(GetMouse()->GetMouseX(), GetMouse()->GetMouseY()))
        {
            DownloadNews();
            SetCursor(hCursorMove);
            return Processed;
        }
        // Rendering is announced before and after the children; the second announcement is left
        // out so that the text is drawn once.
        if (dwMessage == Message_Render && !(dwParam & GUIState_PostChildRender))
        {
            DrawNews(lpData ? *static_cast<const TRectangle<float>*>(lpData) : TRectangle<float>());
            return Processed;
        }
        return Unprocessed;
    }
    if (dwMessage != Message_CopyMessage)
        return Unprocessed;
    // The test of lpClose matters if "x" was not found: a message that is not a click gives null,
    // would equal it and would send the player back.
    if (GameGui_ClickedControl(dwMessage, lpData) == lpClose && lpClose)
        SendMessageToParent(Code_Back, 0, nullptr);
    return Processed;
}
