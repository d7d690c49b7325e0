// A loopback HTTP server for the tests: a listening socket on 127.0.0.1 with
// a port the system picks, and a thread that answers every request with the
// canned answer of the moment (or never, to test time-outs). It counts the
// requests and keeps the last request line.
#pragma once

// Winsock's headers before windows.h.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httptest
{
class CServer
{
public:
    enum Mode
    {
        Answer, // the canned bytes, then close
        Silent, // read the request, answer nothing until the server stops
    };

    CServer()
    {
        WSADATA k;
        WSAStartup(MAKEWORD(2, 2), &k);
        sListen = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        bind(sListen, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        int n = sizeof(a);
        getsockname(sListen, reinterpret_cast<sockaddr*>(&a), &n);
        wPort = ntohs(a.sin_port);
        listen(sListen, 8);
        kThread = std::thread([this] { Run(); });
    }
    ~CServer()
    {
        bStop = true;
        closesocket(sListen);
        if (kThread.joinable())
            kThread.join();
        WSACleanup();
    }
    CServer(const CServer&) = delete;
    CServer& operator=(const CServer&) = delete;

    // "127.0.0.1:<port>"
    std::wstring Address() const { return L"127.0.0.1:" + std::to_wstring(wPort); }
    void SetAnswer(const std::string& kBytes, Mode eNewMode = Answer)
    {
        std::lock_guard<std::mutex> k(kLock);
        kAnswer = kBytes;
        eMode = eNewMode;
    }
    // A 200 answer with the body, with or without its Content-Length.
    static std::string Ok(const std::string& kBody, bool bLength = true)
    {
        std::string k = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n";
        if (bLength)
            k += "Content-Length: " + std::to_string(kBody.size()) + "\r\n";
        return k + "\r\n" + kBody;
    }
    static std::string Status(int dCode, const std::string& kBody)
    {
        return "HTTP/1.0 " + std::to_string(dCode) + " Not Found\r\nContent-Length: " + std::to_string(kBody.size()) +
               "\r\nConnection: close\r\n\r\n" + kBody;
    }
    unsigned long Requests() const { return dwRequests.load(); }
    std::string LastRequestLine()
    {
        std::lock_guard<std::mutex> k(kLock);
        return kLastLine;
    }

private:
    void Run()
    {
        while (!bStop)
        {
            SOCKET s = accept(sListen, nullptr, nullptr);
            if (s == INVALID_SOCKET)
                break;
            Serve(s);
        }
    }
    void Serve(SOCKET s)
    {
        std::string kRequest;
        char szBuffer[4096];
        while (kRequest.find("\r\n\r\n") == std::string::npos)
        {
            const int n = recv(s, szBuffer, sizeof(szBuffer), 0);
            if (n <= 0)
                break;
            kRequest.append(szBuffer, static_cast<size_t>(n));
        }
        std::string kBytes;
        Mode e;
        {
            std::lock_guard<std::mutex> k(kLock);
            kLastLine = kRequest.substr(0, kRequest.find("\r\n"));
            kBytes = kAnswer;
            e = eMode;
        }
        ++dwRequests;
        if (e == Silent)
        {
            while (!bStop)
                Sleep(20);
        }
        else
        {
            for (size_t i = 0; i < kBytes.size();)
            {
                const int n = send(s, kBytes.data() + i, static_cast<int>(kBytes.size() - i), 0);
                if (n <= 0)
                    break;
                i += static_cast<size_t>(n);
            }
            shutdown(s, SD_SEND);
        }
        closesocket(s);
    }

    SOCKET sListen = INVALID_SOCKET;
    unsigned short wPort = 0;
    std::thread kThread;
    std::atomic<bool> bStop{false};
    std::atomic<unsigned long> dwRequests{0};
    std::mutex kLock;
    std::string kAnswer;
    std::string kLastLine;
    Mode eMode = Answer;
};
} // namespace httptest
