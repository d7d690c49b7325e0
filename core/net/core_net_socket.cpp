/*
 * Wraps Windows Sockets in a blocking line socket, with a small HTTP request built on it, and in a
 * client and a server that exchange length-prefixed messages. InitializeSockets has to succeed
 * before a socket is created. Outgoing messages pass through SendFramed; incoming chunks are read
 * on a receiving thread and reassembled by CNet_MessageReader, which leads to OnMessage under the
 * owner's synchronizer. The server runs one listening thread and one receiving thread per
 * connection, sharing kConnections. Shutdown depends on order: signal the stop event, close
 * sockets to wake blocked calls, wait for threads, then close the event. winsock2.h precedes
 * windows.h to avoid clashes with winsock.h.
 */
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include "core_net_socket.h"
#include "core_file_report.h"
#include "core_file_saver.h"

#include <cstdio>
#include <cstring>

namespace
{
// One row of the table that GetSocketErrorText searches; lpText points to a literal, so callers
// must not free or change it.
struct SSocketError
{
    int dwCode;
    const wchar_t* lpText;
};

// Codes below 1000 are general Win32 error codes, those from 10004 up are Winsock's own. The
// search is linear, so the order of rows doesn't matter as long as a code appears once.
const SSocketError kSocketErrors[] = {
    {6, L"WSA_INVALID_HANDLE"},
    {8, L"WSA_NOT_ENOUGH_MEMORY"},
    {87, L"WSA_INVALID_PARAMETER"},
    {995, L"WSA_OPERATION_ABORTED"},
    {996, L"WSA_IO_INCOMPLETE"},
    {997, L"WSA_IO_PENDING"},
    {10004, L"The blocking call was cancelled."},
    {10013, L"Access to the address was denied; broadcast addresses need the broadcast option."},
    {10014, L"The name or the name length parameter is not a valid part of the user address space."},
    {10022, L"The parameter s is a listening socket."},
    {10035, L"The socket is marked as nonblocking and the connection cannot be completed immediately."},
    {10036, L"A blocking call is in progress, or the service provider is still processing a callback."},
    {10037, L"A nonblocking connect call is in progress on the specified socket."},
    {10038, L"The descriptor is not a socket."},
    {10040, L"The message was too large for the buffer and was truncated."},
    {10045, L"The operation is not supported for this type of socket."},
    {10047, L"Addresses in the specified family cannot be used with this socket."},
    {10048, L"The socket's local address is already in use."},
    {10049, L"The remote address is not a valid address."},
    {10050, L"The network subsystem has failed."},
    {10051, L"The network cannot be reached from this host at this time."},
    {10052, L"The connection was broken because of a network reset."},
    {10053, L"The connection was aborted by the local host."},
    {10054, L"The connection was reset by the remote side."},
    {10055, L"No buffer space is available; the socket cannot be connected."},
    {10056, L"The socket is already connected."},
    {10057, L"The socket is not connected."},
    {10058, L"The socket has been shut down."},
    {10060, L"An attempt to connect timed out without establishing a connection."},
    {10061, L"The attempt to connect was forcefully rejected."},
    {10065, L"A socket operation was attempted to an unreachable host."},
    {10093, L"A successful start of Windows Sockets must occur before using this function."},
};

// NetSocketHandle is a plain 64-bit integer, which lets the header do without the Winsock
// includes; the cast back to SOCKET happens here.
SOCKET ToSocket(NetSocketHandle h) { return static_cast<SOCKET>(h); }

// Converts to the ANSI code page. dwSize is the full size of lpNarrow including the terminator and
// must be at least 1, because both ends of the buffer are written unconditionally.
void ToNarrow(const wchar_t* lpWide, char* lpNarrow, int dwSize)
{
    // A null lpWide therefore yields an empty string, which Open relies on to reject a missing
    // host.
    lpNarrow[0] = 0;
    if (lpWide)
        WideCharToMultiByte(CP_ACP, 0, lpWide, -1, lpNarrow, dwSize, nullptr, nullptr);
    // WideCharToMultiByte fails without guaranteeing a terminator when the text doesn't fit, so
    // the last byte is set by hand.
    lpNarrow[dwSize - 1] = 0;
}

// Sends the 2-byte big-endian length and then the payload.
Result SendFramed(SOCKET hSocket, const void* lpData, unsigned long dwLength)
{
    // The header has 16 bits for the length, so 65535 is the largest payload. A length of 0 is
    // refused because the reader skips it and no OnMessage would follow.
    if (dwLength == 0 || dwLength > 65535 || !lpData)
        return Res_Error;
    // High byte first: a payload of 300 bytes (0x012C) gets the header 0x01, 0x2C, which Feed
    // turns back into (1 << 8) | 44 = 300.
    unsigned char kHeader[2] = {static_cast<unsigned char>(dwLength >> 8), static_cast<unsigned char>(dwLength & 0xFF)};
    // Header and payload go out in separate sends, so no other send on the same socket may come
    // between them, or the receiver would take foreign bytes as payload.
    if (send(hSocket, reinterpret_cast<const char*>(kHeader), 2, 0) != 2)
        return Res_Error;
    const char* lpBytes = static_cast<const char*>(lpData);
    unsigned long dwSent = 0;
    // send may accept fewer bytes than asked for, so the loop continues from the first byte not
    // yet taken.
    while (dwSent < dwLength)
    {
        int dwCount = send(hSocket, lpBytes + dwSent, static_cast<int>(dwLength - dwSent), 0);
        if (dwCount <= 0)
            break;
        dwSent += static_cast<unsigned long>(dwCount);
    }
    // Success is reported as the number of payload bytes sent, not as Res_Ok. A count below
    // dwLength means the connection failed part way, so compare with the length rather than with
    // Res_Ok.
    return static_cast<Result>(dwSent);
}

// Takes numeric IPv4 text only and does no name lookup, unlike CNet_Socket::Open. Returns nonzero
// when lpOut is usable; a null or empty address stands for the loopback address.
int ParseAddress(const wchar_t* lpAddress, unsigned short wPort, sockaddr_in* lpOut)
{
    char szAddress[64];
    ToNarrow(lpAddress && lpAddress[0] ? lpAddress : L"127.0.0.1", szAddress, sizeof(szAddress));
    std::memset(lpOut, 0, sizeof(*lpOut));
    lpOut->sin_family = AF_INET;
    lpOut->sin_port = htons(wPort);
    lpOut->sin_addr.s_addr = inet_addr(szAddress);
    return lpOut->sin_addr.s_addr != INADDR_NONE || std::strcmp(szAddress, "255.255.255.255") == 0;
}
} // namespace

// ---------------------------------------------------------------------------
// Library functions
// ---------------------------------------------------------------------------
Result InitializeSockets()
{
    // Asks for Winsock 2.2. Winsock counts successful start-ups, so each one needs its own
    // DeInitializeSockets.
    WSADATA kData;
    if (WSAStartup(MAKEWORD(2, 2), &kData) != 0)
    {
        FileReport(Log_Error, L"Core::Net: failed to start winsock");
        return Res_Error;
    }
    return Res_Ok;
}

Result DeInitializeSockets()
{
    WSACleanup();
    return Res_Ok;
}

// Returns null for a code that isn't in the table; the two functions below then write nothing.
const wchar_t* GetSocketErrorText(int dwCode)
{
    for (const SSocketError& kError : kSocketErrors)
        if (kError.dwCode == dwCode)
            return kError.lpText;
    return nullptr;
}

Result LogSocketError(int dwCode)
{
    const wchar_t* lpText = GetSocketErrorText(dwCode);
    // The text is passed as an argument and not as the format string, so a percent sign in a
    // description could not be read as a conversion.
    if (lpText && Log)
        Log->Write(Log_Error, L"%s", lpText);
    return Res_Ok;
}

Result PrintSocketError(int dwCode)
{
    const wchar_t* lpText = GetSocketErrorText(dwCode);
    if (lpText)
    {
        std::printf("%ls\n", lpText);
        // Flushed at once so that the text shows up even when stdout is redirected and buffered.
        std::fflush(stdout);
    }
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// CNet_Socket
// ---------------------------------------------------------------------------
CNet_Socket::CNet_Socket() : dwPendingStart(0), dwPendingEnd(0)
{
    // The socket is made here and not in Open, so InitializeSockets must have run before an object
    // is constructed. A failure only leaves Net_InvalidSocket behind, which Open later turns into
    // Res_Error.
    SOCKET h = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    hSocket = h == INVALID_SOCKET ? Net_InvalidSocket : static_cast<NetSocketHandle>(h);
    FileReport(h == INVALID_SOCKET ? 3 : 1, h == INVALID_SOCKET ? L"...>>> failed to create socket" : L"...socket created");
}

// The handle belongs to the object from constructor to destructor, which is why copying is deleted
// in the header.
CNet_Socket::~CNet_Socket()
{
    if (hSocket == Net_InvalidSocket)
        return;
    if (closesocket(ToSocket(hSocket)) == 0)
        FileReport(Log_Normal, L"...socket closed");
    else
        FileReport(Log_Error, L"...>>> failed to close socket");
}

// Resolves the host name and connects, blocking in both steps. Only the first address of the
// answer is tried.
Result CNet_Socket::Open(const wchar_t* lpHost, unsigned short wPort)
{
    Close();
    char szHost[256];
    ToNarrow(lpHost, szHost, sizeof(szHost));
    // An empty name is stopped here because gethostbyname would answer it with the local machine's
    // own address.
    hostent* lpEntry = szHost[0] ? gethostbyname(szHost) : nullptr;
    if (!lpEntry || !lpEntry->h_addr_list || !lpEntry->h_addr_list[0])
    {
        FileReport(Log_Error, L"CNet_Socket::failed to gethostbyname");
        return Res_Error;
    }
    sockaddr_in kAddress{};
    kAddress.sin_family = AF_INET;
    kAddress.sin_port = htons(wPort);
    // The resolver delivers the address in network byte order already, so it is copied as it is,
    // while the port needs htons.
    std::memcpy(&kAddress.sin_addr, lpEntry->h_addr_list[0], sizeof(kAddress.sin_addr));
    if (hSocket == Net_InvalidSocket ||
        connect(ToSocket(hSocket), reinterpret_cast<sockaddr*>(&kAddress), sizeof(kAddress)) != 0)
    {
        FileReport(Log_Error, L"CNet_Socket::failed to connect to host");
        return Res_Error;
    }
    return Res_Ok;
}

Result CNet_Socket::Close() { return Res_Ok; }
Result CNet_Socket::SendData() { return Res_Ok; }
Result CNet_Socket::ReceiveData() { return Res_Ok; }

// Sends the text followed by one line feed; null or empty text sends the line feed alone, which
// RequestNewsText uses to end its header.
Result CNet_Socket::SendText(const char* lpText)
{
    size_t dwLength = lpText ? std::strlen(lpText) : 0;
    // One send for the text and its line feed.
    char szSmall[512];
    // Texts of up to 511 characters fit the stack buffer together with the line feed; from 512 on
    // the buffer comes from the heap and is deleted below.
    char* lpBuffer = dwLength + 1 <= sizeof(szSmall) ? szSmall : new char[dwLength + 1];
    if (dwLength)
        std::memcpy(lpBuffer, lpText, dwLength);
    // This overwrites the place of the terminating zero: the buffer is a counted block, not a C
    // string.
    lpBuffer[dwLength] = '\n';
    size_t dwSent = 0;
    while (dwSent < dwLength + 1)
    {
        int dwCount = send(ToSocket(hSocket), lpBuffer + dwSent, static_cast<int>(dwLength + 1 - dwSent), 0);
        if (dwCount <= 0)
            break;
        dwSent += static_cast<size_t>(dwCount);
    }
    if (lpBuffer != szSmall)
        delete[] lpBuffer;
    return Res_Ok;
}

// Appends one line to lpString without clearing it first and without storing the line feed. When
// the connection ends in the middle of a line the result is Res_Error, yet the characters read so
// far stay in the string; RequestNewsText needs this for a last line with no line feed.
Result CNet_Socket::ReceiveText(CSys_String* lpString)
{
    if (!lpString)
        return Res_Error;
    // Bytes are taken as Latin-1 characters; a line longer than the string can
    // hold is cut there, the rest up to its line feed is read and dropped.
    for (;;)
    {
        // Equal positions mean the read-ahead is used up. Bytes behind a line feed stay in
        // kPending for the next call, since one recv can deliver several lines.
        if (dwPendingStart == dwPendingEnd)
        {
            int dwCount = recv(ToSocket(hSocket), kPending, sizeof(kPending), 0);
            if (dwCount <= 0)
                return Res_Error;
            dwPendingStart = 0;
            dwPendingEnd = static_cast<unsigned long>(dwCount);
        }
        char cByte = kPending[dwPendingStart++];
        if (cByte == '\n')
            return Res_Ok;
        // The step through unsigned char prevents sign extension: byte 0xE9 becomes character
        // 0x00E9 and not 0xFFE9.
        if (lpString->StrLen() < CSys_String::MaxLength)
            lpString->AddChar(static_cast<wchar_t>(static_cast<unsigned char>(cByte)));
    }
}

// ---------------------------------------------------------------------------
// News request
// ---------------------------------------------------------------------------
wchar_t gszNewsHost[256] = L"news.kyr.invalid";
// Passed to Open in host byte order; Open does the conversion.
unsigned short gwNewsPort = 80;

Result SetNewsHost(const wchar_t* lpHost, unsigned short wPort)
{
    // At most 255 characters are accepted, which leaves room for the terminator in gszNewsHost.
    // Host and port are checked before either is written, so a refused call leaves the old pair in
    // place.
    if (!lpHost || !lpHost[0] || wcslen(lpHost) >= 256)
        return Res_Error;
    wcscpy(gszNewsHost, lpHost);
    gwNewsPort = wPort;
    return Res_Ok;
}

Result RequestNewsText(CSys_String* lpText)
{
    if (!lpText)
        return Res_Error;
    lpText->Clear();
    CNet_Socket kSocket;
    if (!kSocket.Open(gszNewsHost, gwNewsPort))
        return Res_Error;
    // "Host: " takes 6 bytes and szHost at most 255 plus the terminator, 262 in all, so the line
    // is not cut.
    char szHostLine[300];
    char szHost[256];
    ToNarrow(gszNewsHost, szHost, sizeof(szHost));
    std::snprintf(szHostLine, sizeof(szHostLine), "Host: %s", szHost);
    // With HTTP/1.0 the server closes the connection after the body, and that close is what ends
    // the reading loop below.
    kSocket.SendText("GET /news.txt HTTP/1.0");
    kSocket.SendText(szHostLine);
    kSocket.SendText("");

    // Header lines up to the first empty one, then the body.
    int bInBody = 0;
    // Keeps the separator from being put in front of the first body line.
    int bFirst = 1;
    for (;;)
    {
        CSys_String kLine;
        Result kResult = kSocket.ReceiveText(&kLine);
        // HTTP lines end in CR LF and ReceiveText removes only the LF. The CR has to go before the
        // empty-line test, or the blank line ending the header would have length 1 and not be
        // recognised.
        if (kLine.StrLen() && kLine.GetLastChar() == L'\r')
            kLine.RemoveChar(kLine.StrLen() - 1);
        if (bInBody)
        {
            // An empty line counts when it ended in a line feed, but not when it is just the end
            // of the connection. So "a\n\nb\n" gives the lines "a", "" and "b", and the final
            // failing read adds nothing.
            if (kResult == Res_Ok || kLine.StrLen())
            {
                if (!bFirst)
                    lpText->AddChar(L'\n');
                *lpText += kLine;
                bFirst = 0;
            }
        }
        else if (kLine.StrLen() == 0)
            bInBody = 1;
        // Tested after the line was used, because a failing read may still have delivered the
        // unfinished last line.
        if (kResult != Res_Ok)
            break;
    }
    return bInBody ? Res_Ok : Res_Error;
}

// ---------------------------------------------------------------------------
// CNet_SocketClient
// ---------------------------------------------------------------------------
CNet_SocketClient::CNet_SocketClient() : hStopEvent(nullptr), hSocket(Net_InvalidSocket), hThread(nullptr) {}

// A virtual call in a destructor reaches this class's Destroy and not an override in a derived
// class.
CNet_SocketClient::~CNet_SocketClient() { Destroy(); }

// Connects on the calling thread, then starts the receiving thread. The handle fields are
// overwritten without a look at their old values, so call Destroy before creating again.
Result CNet_SocketClient::Create(const wchar_t* lpAddress, unsigned short wPort)
{
    // Manual reset, so the event stays signalled once set and every later check by the thread sees
    // it.
    hStopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!hStopEvent)
    {
        FileReport(Log_Error, L"Core::CNet_SocketClient: CreateEvent failed [%d]", static_cast<int>(GetLastError()));
        return Res_Error;
    }
    SOCKET h = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (h == INVALID_SOCKET)
    {
        FileReport(Log_Error, L"Core::CNet_SocketClient: error creating socket [%d]", WSAGetLastError());
        return Res_Error;
    }
    sockaddr_in kAddress;
    if (!ParseAddress(lpAddress, wPort, &kAddress) ||
        connect(h, reinterpret_cast<sockaddr*>(&kAddress), sizeof(kAddress)) != 0)
    {
        // h has not been stored in hSocket yet, so Destroy would not find it and it must be closed
        // here.
        closesocket(h);
        if (Log)
            Log->Write(Log_Error, L"Core::CNet_SocketClient: failed to connect to server %s:%d", lpAddress ? lpAddress : L"",
                       static_cast<int>(wPort));
        return Res_Error;
    }
    // Stored before the thread starts, since ReceiveThread copies hSocket as soon as it runs.
    hSocket = static_cast<NetSocketHandle>(h);
    hThread = CreateThread(nullptr, 0, ReceiveThread, this, 0, nullptr);
    if (!hThread)
    {
        Destroy();
        FileReport(Log_Error, L"Core::CNet_SocketClient: CreateThread failed");
        return Res_Error;
    }
    return Res_Ok;
}

// Can be repeated: each handle is tested before use and reset after it is closed.
Result CNet_SocketClient::Destroy()
{
    // Signalled before the socket is closed, so that a recv woken by the close finds the stop
    // request at the next loop test.
    if (hStopEvent)
        SetEvent(hStopEvent);
    if (hSocket != Net_InvalidSocket)
    {
        shutdown(ToSocket(hSocket), SD_BOTH);
        closesocket(ToSocket(hSocket));
        hSocket = Net_InvalidSocket;
    }
    if (hThread)
    {
        // OnMessage runs on the receiving thread; if it calls Destroy, waiting here would mean the
        // thread waiting for itself until the 5 seconds are over.
        if (GetCurrentThreadId() != GetThreadId(hThread))
            WaitForSingleObject(hThread, 5000);
        CloseHandle(hThread);
        hThread = nullptr;
    }
    // Closed after the wait, because the receiving thread polls this handle.
    if (hStopEvent)
    {
        CloseHandle(hStopEvent);
        hStopEvent = nullptr;
    }
    return Res_Ok;
}

// Returns what SendFramed returns, so a positive byte count stands for success.
Result CNet_SocketClient::SendMessage(const void* lpData, unsigned long dwLength)
{
    if (dwLength == 0 || hSocket == Net_InvalidSocket)
        return Res_Error;
    return SendFramed(ToSocket(hSocket), lpData, dwLength);
}

unsigned long __stdcall CNet_SocketClient::ReceiveThread(void* lpParameter)
{
    auto* lpClient = static_cast<CNet_SocketClient*>(lpParameter);
    // A local copy, because Destroy resets hSocket; recv on the old, closed handle then fails with
    // WSAENOTSOCK and the loop ends.
    SOCKET h = ToSocket(lpClient->hSocket);
    char kChunk[1024];
    while (WaitForSingleObject(lpClient->hStopEvent, 0) != WAIT_OBJECT_0)
    {
        int dwCount = recv(h, kChunk, sizeof(kChunk), 0);
        // Zero bytes means the peer closed its side in an orderly way.
        if (dwCount == 0)
            break;
        if (dwCount < 0)
        {
            // These errors mean the socket is finished. Other errors lead back to the loop test,
            // where the stop event is checked before the next recv.
            if (WSAGetLastError() == WSAENOTSOCK || WSAGetLastError() == WSAECONNRESET ||
                WSAGetLastError() == WSAESHUTDOWN || WSAGetLastError() == WSAECONNABORTED)
                break;
            continue;
        }
        // TCP keeps no message borders, so a chunk may hold part of a message or several; kReader
        // carries the state from one chunk to the next. The data is meant for use inside
        // OnMessage, because Feed resets its size as soon as the handler returns.
        lpClient->kReader.Feed(reinterpret_cast<unsigned char*>(kChunk), static_cast<unsigned long>(dwCount), [&]() -> Result {
            lpClient->kSynchronizer.Begin();
            Result kResult = lpClient->OnMessage();
            lpClient->kSynchronizer.End();
            return kResult;
        });
    }
    return 0;
}

// ---------------------------------------------------------------------------
// CNet_SocketServer
// ---------------------------------------------------------------------------
CNet_SocketServer::CConnection::CConnection()
    : hSocket(Net_InvalidSocket), lpServer(nullptr), hStopEvent(nullptr), hThread(nullptr), dwThreadId(0), bKilled(0)
{
}

CNet_SocketServer::CConnection::~CConnection()
{
    // Set first, so that a receiving thread waiting for the synchronizer stops waiting. Otherwise
    // it would wait for the lock while the lock's holder waits for it below.
    InterlockedExchange(&bKilled, 1);
    if (hSocket != Net_InvalidSocket)
    {
        shutdown(ToSocket(hSocket), SD_BOTH);
        closesocket(ToSocket(hSocket));
        hSocket = Net_InvalidSocket;
    }
    if (hThread)
    {
        // Deleted from another thread: let the receiving thread see the
        // closed socket and end before the buffer goes away.
        if (GetCurrentThreadId() != dwThreadId)
            WaitForSingleObject(hThread, 5000);
        // Only the handle is released, a thread still running is not stopped by it. hStopEvent
        // isn't closed here because it is the server's own event, shared by its connections.
        CloseHandle(hThread);
    }
}

unsigned long __stdcall CNet_SocketServer::CConnection::ReceiveThread(void* lpParameter)
{
    auto* lpConnection = static_cast<CConnection*>(lpParameter);
    CNet_SocketServer* lpServer = lpConnection->lpServer;
    SOCKET h = ToSocket(lpConnection->hSocket);
    char kChunk[1024];
    while (!lpConnection->bKilled && WaitForSingleObject(lpConnection->hStopEvent, 0) != WAIT_OBJECT_0)
    {
        int dwCount = recv(h, kChunk, sizeof(kChunk), 0);
        if (dwCount == 0 || lpConnection->bKilled)
            break;
        if (dwCount < 0)
        {
            // Kept in a variable so that the comparisons look at one and the same error value.
            int dwError = WSAGetLastError();
            if (dwError == WSAENOTSOCK || dwError == WSAECONNRESET || dwError == WSAESHUTDOWN ||
                dwError == WSAECONNABORTED || dwError == WSAEINTR)
                break;
            continue;
        }
        int bStop = 0;
        lpConnection->kReader.Feed(reinterpret_cast<unsigned char*>(kChunk), static_cast<unsigned long>(dwCount), [&]() -> Result {
            // Wait for the synchronizer, but give up when the connection is
            // being deleted by the thread that holds it.
            while (!lpServer->kSynchronizer.Try())
            {
                if (lpConnection->bKilled)
                {
                    bStop = 1;
                    return Res_Error;
                }
                Sleep(1);
            }
            Result kResult = lpServer->OnMessage(lpConnection);
            lpServer->kSynchronizer.End();
            return kResult;
        });
        // The connection is being deleted by another thread, so this one leaves without reporting
        // a disconnect.
        if (bStop)
            return 0;
    }
    // Reached when the peer closed or the socket failed. With the stop event set, the connection
    // is left for Destroy to remove and OnDisconnect isn't called. After ConnectionEnded the
    // connection may be gone, so nothing may use lpConnection from there on.
    if (!lpConnection->bKilled && WaitForSingleObject(lpConnection->hStopEvent, 0) != WAIT_OBJECT_0)
        lpServer->ConnectionEnded(lpConnection);
    return 0;
}

CNet_SocketServer::CNet_SocketServer()
    : hStopEvent(nullptr), wPort(0), wListenPort(0), dwListenState(0), hListenSocket(Net_InvalidSocket),
      hListenThread(nullptr)
{
}

CNet_SocketServer::~CNet_SocketServer() { Destroy(); }

// Res_Ok means only that the listening thread was started; binding happens on that thread and may
// still fail. Use WaitUntilListening to learn the outcome.
Result CNet_SocketServer::Create(const wchar_t* lpAddress, unsigned short wPortNumber)
{
    hStopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!hStopEvent)
    {
        FileReport(Log_Error, L"Core::CNet_PipeServer: CreateEvent failed [%d]", static_cast<int>(GetLastError()));
        return Res_Error;
    }
    // Address, port and state are set before the thread is created, because Listen reads the first
    // two and writes the third.
    kHost = (lpAddress && lpAddress[0]) ? lpAddress : L"127.0.0.1";
    wPort = wPortNumber;
    dwListenState = 0;
    hListenThread = CreateThread(nullptr, 0, ListenThread, this, 0, nullptr);
    if (!hListenThread)
    {
        Destroy();
        FileReport(Log_Error, L"Core::CNet_PipeServer: listening CreateThread failed");
        return Res_Error;
    }
    return Res_Ok;
}

// Polls about once per millisecond. Sleep(1) can last longer than that, so the real time-out may
// exceed dwMilliseconds; a value of 0 gives Res_Error without a look at the state.
Result CNet_SocketServer::WaitUntilListening(unsigned long dwMilliseconds)
{
    for (unsigned long i = 0; i < dwMilliseconds; ++i)
    {
        if (dwListenState == 1)
            return Res_Ok;
        if (dwListenState == 2)
            return Res_Error;
        Sleep(1);
    }
    return Res_Error;
}

unsigned long __stdcall CNet_SocketServer::ListenThread(void* lpParameter)
{
    static_cast<CNet_SocketServer*>(lpParameter)->Listen();
    return 0;
}

void CNet_SocketServer::Listen()
{
    SOCKET h = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (h == INVALID_SOCKET)
    {
        FileReport(Log_Error, L">>> error at socket(): %ld\n", WSAGetLastError());
        dwListenState = 2;
        return;
    }
    sockaddr_in kAddress;
    if (!ParseAddress(kHost.Get(), wPort, &kAddress) || bind(h, reinterpret_cast<sockaddr*>(&kAddress), sizeof(kAddress)) != 0)
    {
        FileReport(Log_Error, L">>> error: bind() failed\n");
        closesocket(h);
        dwListenState = 2;
        return;
    }
    if (listen(h, 1) != 0)
        FileReport(Log_Error, L">>> error listening on socket\n");
    // With port 0 the system picks a free port, and only getsockname tells which one it was.
    sockaddr_in kBound{};
    int dwBoundSize = sizeof(kBound);
    if (getsockname(h, reinterpret_cast<sockaddr*>(&kBound), &dwBoundSize) == 0)
        wListenPort = ntohs(kBound.sin_port);
    hListenSocket = static_cast<NetSocketHandle>(h);
    // Written last, so that a caller released by WaitUntilListening finds the port and the
    // listening handle already stored.
    dwListenState = 1;

    while (WaitForSingleObject(hStopEvent, 0) != WAIT_OBJECT_0)
    {
        SOCKET hClient = accept(h, nullptr, nullptr);
        if (hClient == INVALID_SOCKET)
        {
            // Either Destroy has begun or the listening socket is closed. Other accept failures
            // concern a single attempt and the loop carries on.
            if (WaitForSingleObject(hStopEvent, 0) == WAIT_OBJECT_0 || WSAGetLastError() == WSAENOTSOCK)
                break;
            continue;
        }
        // Held from the Add until the thread handle is stored. A receiving thread that ends at
        // once cannot remove the connection in between, because ConnectionEnded needs the same
        // lock.
        kSynchronizer.Begin();
        CConnection* lpConnection = kConnections.Add();
        if (!lpConnection)
        {
            kSynchronizer.End();
            closesocket(hClient);
            continue;
        }
        lpConnection->hSocket = static_cast<NetSocketHandle>(hClient);
        lpConnection->lpServer = this;
        lpConnection->hStopEvent = hStopEvent;
        // Called before the receiving thread exists, so OnConnect comes before the first OnMessage
        // of that connection.
        OnConnect(lpConnection);
        lpConnection->hThread =
            CreateThread(nullptr, 0, CConnection::ReceiveThread, lpConnection, 0, &lpConnection->dwThreadId);
        // Copied while the lock is held; once it is released, the receiving thread may have the
        // connection deleted, and lpConnection must not be read any more.
        int bFailed = lpConnection->hThread == nullptr;
        kSynchronizer.End();
        if (bFailed)
        {
            FileReport(Log_Error, L"Core::CNet_SocketServer: CreateThread failed");
            break;
        }
    }
}

// Runs on the connection's own receiving thread. Polling with Try instead of blocking in Begin
// lets it back out when the lock's holder is deleting this connection and waiting for this thread.
void CNet_SocketServer::ConnectionEnded(CConnection* lpConnection)
{
    while (!kSynchronizer.Try())
    {
        if (lpConnection->bKilled)
            return; // being deleted by the thread that holds the lock
        Sleep(1);
    }
    if (!lpConnection->bKilled)
    {
        // OnDisconnect comes first, while the connection still exists. KillConnection enters the
        // synchronizer a second time, so the lock has to allow re-entry by the thread that owns
        // it.
        OnDisconnect(lpConnection);
        KillConnection(lpConnection);
    }
    kSynchronizer.End();
}

// Doesn't call OnDisconnect; that happens only when the receiving thread itself notices the end.
Result CNet_SocketServer::KillConnection(CConnection* lpConnection)
{
    kSynchronizer.Begin();
    kConnections.DeleteByAddress(lpConnection);
    kSynchronizer.End();
    return Res_Ok;
}

Result CNet_SocketServer::SendMessage(CConnection* lpConnection, const void* lpData, unsigned long dwLength)
{
    if (!lpConnection || lpConnection->hSocket == Net_InvalidSocket || dwLength == 0)
        return Res_Error;
    return SendFramed(ToSocket(lpConnection->hSocket), lpData, dwLength);
}

Result CNet_SocketServer::SendMessageToAll(const void* lpData, unsigned long dwLength)
{
    // The lock keeps kConnections from changing during the walk. Results are not looked at, so one
    // failed connection doesn't keep the others from getting the message.
    kSynchronizer.Begin();
    for (unsigned long i = 0; i < kConnections.GetNumItems(); ++i)
        SendMessage(kConnections[i], lpData, dwLength);
    kSynchronizer.End();
    return Res_Ok;
}

Result CNet_SocketServer::Destroy()
{
    if (hStopEvent)
        SetEvent(hStopEvent);
    // Closing the listening socket ends the accept the thread waits in.
    if (hListenSocket != Net_InvalidSocket)
    {
        closesocket(ToSocket(hListenSocket));
        hListenSocket = Net_InvalidSocket;
    }
    if (hListenThread)
    {
        // Waited for before the connections are deleted, as the listening thread is the one that
        // adds new ones.
        WaitForSingleObject(hListenThread, 5000);
        CloseHandle(hListenThread);
        hListenThread = nullptr;
    }
    kSynchronizer.Begin();
    // Each connection's receiving thread may be waiting for the lock held here; bKilled makes it
    // give up.
    kConnections.DeleteAll();
    kSynchronizer.End();
    // Last, since the listening and receiving threads poll this event.
    if (hStopEvent)
    {
        CloseHandle(hStopEvent);
        hStopEvent = nullptr;
    }
    return Res_Ok;
}
