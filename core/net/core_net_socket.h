// Networking over Windows Sockets 2 (TCP/IPv4): start-up, a blocking line
// socket, and a message layer of length-prefixed binary messages.
#pragma once

#include "core_api.h"
#include "core_system_string.h"
#include "core_system_thread.h"
#include "core_templates.h"

CORE_API Result InitializeSockets();
CORE_API Result DeInitializeSockets();
CORE_API Result LogSocketError(int dwCode);
CORE_API Result PrintSocketError(int dwCode);
// The description of a known Windows Sockets error code, or null.
CORE_API const wchar_t* GetSocketErrorText(int dwCode);

typedef unsigned long long NetSocketHandle;
enum : NetSocketHandle { Net_InvalidSocket = ~0ull };

// Blocking client socket exchanging lines of 8-bit text.
class CORE_API CNet_Socket
{
public:
    CNet_Socket();
    ~CNet_Socket();
    CNet_Socket(const CNet_Socket&) = delete;
    CNet_Socket& operator=(const CNet_Socket&) = delete;

    virtual Result Open(const wchar_t* lpHost, unsigned short wPort);
    virtual Result Close();
    virtual Result SendData();
    virtual Result SendText(const char* lpText);
    virtual Result ReceiveData();
    virtual Result ReceiveText(CSys_String* lpString);

    NetSocketHandle GetSocket() const { return hSocket; }

private:
    NetSocketHandle hSocket;
    CSys_String kLine;
    // Read-ahead of received bytes not yet taken by ReceiveText.
    char kPending[1024];
    unsigned long dwPendingStart;
    unsigned long dwPendingEnd;
};

// The news text of the options page: a plain HTTP/1.0 request over a line
// socket. The host is a setting (gszNewsHost), the built-in one by default.
extern CORE_API wchar_t gszNewsHost[256];
extern CORE_API unsigned short gwNewsPort;
CORE_API Result SetNewsHost(const wchar_t* lpHost, unsigned short wPort);
// Sends "GET /news.txt HTTP/1.0", the Host line and an empty line, skips the
// answer's header and returns its body lines joined by line feeds.
CORE_API Result RequestNewsText(CSys_String* lpText);

// Message framing: a 16-bit big-endian length followed by 1..65535 bytes.
class CORE_API CNet_MessageReader
{
public:
    enum { BufferSize = 65537 };
    CNet_MessageReader() : dwLength(0), dwHeaderBytes(0), dwDataSize(0) {}
    // Feeds received bytes; calls lpHandler for each complete message. When
    // the handler answers anything but Res_Ok the rest of the chunk is dropped.
    template <class F> void Feed(const unsigned char* lpBytes, unsigned long dwCount, F&& lpHandler);
    unsigned char* GetBuffer() { return kBuffer; }
    unsigned long GetDataSize() const { return dwDataSize; }
    void SetDataSize(unsigned long dwSize) { dwDataSize = dwSize; }

private:
    unsigned char kBuffer[BufferSize];
    unsigned long dwLength;
    unsigned long dwHeaderBytes;
    unsigned long dwDataSize;
    unsigned char kHeader[2];
};

class CORE_API CNet_SocketClient
{
public:
    CNet_SocketClient();
    virtual ~CNet_SocketClient();
    CNet_SocketClient(const CNet_SocketClient&) = delete;
    CNet_SocketClient& operator=(const CNet_SocketClient&) = delete;

    virtual Result Create(const wchar_t* lpAddress, unsigned short wPort);
    virtual Result Destroy();
    virtual Result SendMessage(const void* lpData, unsigned long dwLength);
    virtual Result OnMessage() = 0;

    NetSocketHandle GetSocket() const { return hSocket; }
    unsigned long GetDataSize() const { return kReader.GetDataSize(); }
    Result SetDataSize(unsigned long dwSize) { kReader.SetDataSize(dwSize); return Res_Ok; }
    const unsigned char* GetData() { return kReader.GetBuffer(); }
    CSys_Synchronizer* GetSynchronizer() { return &kSynchronizer; }

private:
    static unsigned long __stdcall ReceiveThread(void* lpParameter);

    CSys_Synchronizer kSynchronizer;
    void* hStopEvent;
    CNet_MessageReader kReader;
    NetSocketHandle hSocket;
    void* hThread;
};

class CORE_API CNet_SocketServer
{
public:
    class CORE_API CConnection
    {
    public:
        CConnection();
        ~CConnection();
        CConnection(const CConnection&) = delete;
        CConnection& operator=(const CConnection&) = delete;

        NetSocketHandle GetSocket() const { return hSocket; }
        CNet_SocketServer* GetServer() const { return lpServer; }
        unsigned long GetDataSize() const { return kReader.GetDataSize(); }
        const unsigned char* GetData() { return kReader.GetBuffer(); }

    private:
        friend class CNet_SocketServer;
        static unsigned long __stdcall ReceiveThread(void* lpParameter);

        NetSocketHandle hSocket;
        CNet_SocketServer* lpServer;
        CNet_MessageReader kReader;
        void* hStopEvent;
        void* hThread;
        unsigned long dwThreadId;
        volatile long bKilled;
    };

    CNet_SocketServer();
    virtual ~CNet_SocketServer();
    CNet_SocketServer(const CNet_SocketServer&) = delete;
    CNet_SocketServer& operator=(const CNet_SocketServer&) = delete;

    // A null or empty address binds to the loopback address 127.0.0.1.
    virtual Result Create(const wchar_t* lpAddress, unsigned short wPort);
    virtual Result Destroy();
    virtual Result OnConnect(CConnection* lpConnection) = 0;
    virtual Result OnDisconnect(CConnection* lpConnection) = 0;
    virtual Result OnMessage(CConnection* lpConnection) = 0;
    virtual Result KillConnection(CConnection* lpConnection);
    virtual Result SendMessage(CConnection* lpConnection, const void* lpData, unsigned long dwLength);
    virtual Result SendMessageToAll(const void* lpData, unsigned long dwLength);

    const wchar_t* GetHostName() const { return kHost.Get(); }
    CSys_Synchronizer* GetSynchronizer() { return &kSynchronizer; }
    unsigned long GetNumConnections() const { return kConnections.GetNumItems(); }
    CConnection* GetConnection(unsigned long dwIndex) const { return kConnections.Get(dwIndex); }
    // The port actually listened on (useful when created with port 0), 0 until listening.
    unsigned short GetListenPort() const { return wListenPort; }
    // Waits (bounded) until the listening socket is up; Res_Error on time-out or failure.
    Result WaitUntilListening(unsigned long dwMilliseconds);

private:
    static unsigned long __stdcall ListenThread(void* lpParameter);
    void Listen();
    void ConnectionEnded(CConnection* lpConnection);

    CSys_Synchronizer kSynchronizer;
    TPArray<CConnection> kConnections;
    void* hStopEvent;
    CSys_String kHost;
    unsigned short wPort;
    volatile unsigned short wListenPort;
    volatile long dwListenState; // 0 starting, 1 listening, 2 failed
    NetSocketHandle hListenSocket;
    void* hListenThread;
};

template <class F> void CNet_MessageReader::Feed(const unsigned char* lpBytes, unsigned long dwCount, F&& lpHandler)
{
    for (unsigned long i = 0; i < dwCount; ++i)
    {
        if (dwLength == 0)
        {
            kHeader[dwHeaderBytes++] = lpBytes[i];
            if (dwHeaderBytes == 2)
            {
                dwHeaderBytes = 0;
                dwLength = (static_cast<unsigned long>(kHeader[0]) << 8) | kHeader[1];
                dwDataSize = 0; // a length of 0 is skipped
            }
            continue;
        }
        kBuffer[dwDataSize++] = lpBytes[i];
        if (dwDataSize == dwLength)
        {
            Result kResult = lpHandler();
            dwLength = 0;
            dwDataSize = 0;
            if (kResult != Res_Ok)
                return;
        }
    }
}
