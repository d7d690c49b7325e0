/*
 * Exercises the network layer over real loopback connections: the line-based socket, the news
 * request, the message reader, and the framed client and server. In the text tests SRawServer
 * plays the remote end on a second thread, so the bytes it answers with are fixed by the test. The
 * framed test lets an echo server and a collecting client talk to each other and polls with
 * WaitFor until their callbacks have run. What a peer thread collects is read after its join.
 * winsock2.h has to come before windows.h, which can otherwise pull in the older, conflicting
 * winsock.h.
 */
#include <winsock2.h>
#include <windows.h>

#include "core_net_socket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{
// If SetUp fails its assertion, googletest skips the test body but still calls TearDown.
class SocketTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(InitializeSockets(), Res_Ok); }
    void TearDown() override { DeInitializeSockets(); }
};

// A raw loopback listener on an ephemeral port for one connection.
struct SRawServer
{
    SOCKET hListen = INVALID_SOCKET;
    unsigned short wPort = 0;

    SRawServer()
    {
        // The port in kAddress stays 0, so bind lets the system pick a free one. getsockname then
        // reads the choice back into the same structure, and ntohs turns it into the host order
        // that Open expects.
        hListen = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in kAddress{};
        kAddress.sin_family = AF_INET;
        kAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(hListen, reinterpret_cast<sockaddr*>(&kAddress), sizeof(kAddress));
        listen(hListen, 1);
        int dwSize = sizeof(kAddress);
        getsockname(hListen, reinterpret_cast<sockaddr*>(&kAddress), &dwSize);
        wPort = ntohs(kAddress.sin_port);
    }
    ~SRawServer() { closesocket(hListen); }

    // Blocks until a client connects, so it belongs on the peer thread. The caller owns the
    // returned socket and closes it. The receive timeout of 5000 ms makes a later recv fail
    // instead of hanging the test when the client sends too little.
    SOCKET Accept()
    {
        SOCKET h = accept(hListen, nullptr, nullptr);
        DWORD dwTimeout = 5000;
        setsockopt(h, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&dwTimeout), sizeof(dwTimeout));
        return h;
    }
};

// The count is a lower bound for stopping, not a limit: a chunk is appended whole, so surplus
// bytes show up in the result and a size check can catch them. A close (0) and an error or timeout
// (negative) both end the loop with what has arrived so far.
std::string ReadUntilClosedOrCount(SOCKET h, size_t dwCount)
{
    std::string kData;
    char kChunk[512];
    while (kData.size() < dwCount)
    {
        int n = recv(h, kChunk, sizeof(kChunk), 0);
        if (n <= 0)
            break;
        kData.append(kChunk, static_cast<size_t>(n));
    }
    return kData;
}

// Polls about once a millisecond and tests the condition before the clock, so one that already
// holds succeeds at once. The unsigned subtraction stays right when GetTickCount wraps around to
// 0.
bool WaitFor(const std::function<bool()>& kCondition, DWORD dwMilliseconds = 5000)
{
    DWORD dwStart = GetTickCount();
    while (!kCondition())
    {
        if (GetTickCount() - dwStart > dwMilliseconds)
            return false;
        Sleep(1);
    }
    return true;
}
} // namespace

TEST_F(SocketTest, LineSocketSendsTextWithLineFeed)
{
    SRawServer kServer;
    std::string kReceived;
    std::thread kPeer([&] {
        SOCKET h = kServer.Accept();
        // 22 characters of request plus its line feed, then the lone line feed that the empty text
        // turns into: 24 bytes.
        kReceived = ReadUntilClosedOrCount(h, 24);
        send(h, "first line\r\nsecond", 18, 0);
        closesocket(h);
    });
    {
        CNet_Socket kSocket;
        ASSERT_EQ(kSocket.Open(L"127.0.0.1", kServer.wPort), Res_Ok);
        kSocket.SendText("GET /news.txt HTTP/1.0");
        kSocket.SendText("");
        CSys_String kLine;
        EXPECT_EQ(kSocket.ReceiveText(&kLine), Res_Ok);
        EXPECT_STREQ(kLine.Get(), L"first line\r"); // the carriage return stays
        CSys_String kRest;
        EXPECT_EQ(kSocket.ReceiveText(&kRest), Res_Error); // the peer closed before a line feed
        EXPECT_STREQ(kRest.Get(), L"second");
    }
    // The join must come before kReceived is read, because the peer thread writes it without a
    // lock.
    kPeer.join();
    ASSERT_EQ(kReceived.size(), 24u);
    EXPECT_EQ(kReceived, std::string("GET /news.txt HTTP/1.0\n\n"));
}

TEST_F(SocketTest, LineWithoutEndIsBoundedByTheString)
{
    SRawServer kServer;
    std::thread kPeer([&] {
        SOCKET h = kServer.Accept();
        std::string kLong(40000, 'x');
        // The first line feed of the next send ends this long line; "ok" is a line of its own.
        send(h, kLong.data(), static_cast<int>(kLong.size()), 0);
        send(h, "\nok\n", 4, 0);
        Sleep(200);
        closesocket(h);
    });
    CNet_Socket kSocket;
    ASSERT_EQ(kSocket.Open(L"127.0.0.1", kServer.wPort), Res_Ok);
    CSys_String kLine;
    EXPECT_EQ(kSocket.ReceiveText(&kLine), Res_Ok);
    EXPECT_EQ(kLine.StrLen(), static_cast<unsigned long>(CSys_String::MaxLength));
    CSys_String kNext;
    // Getting "ok" here shows that the first call consumed the long line up to its line feed. Had
    // it stopped at the string's limit, this call would return leftover x characters.
    EXPECT_EQ(kSocket.ReceiveText(&kNext), Res_Ok);
    EXPECT_STREQ(kNext.Get(), L"ok");
    kPeer.join();
}

TEST_F(SocketTest, OpenFailsCleanly)
{
    CNet_Socket kSocket;
    EXPECT_EQ(kSocket.Open(L"", 80), Res_Error);
    SRawServer kServer;
    // The port was in use a moment ago and has no listener after the close, so the connection is
    // refused.
    unsigned short wClosedPort = kServer.wPort;
    closesocket(kServer.hListen);
    // Keeps the destructor from closing the same handle value a second time.
    kServer.hListen = INVALID_SOCKET;
    CNet_Socket kOther;
    EXPECT_EQ(kOther.Open(L"127.0.0.1", wClosedPort), Res_Error);
}

TEST_F(SocketTest, NewsRequestAgainstLocalServer)
{
    SRawServer kServer;
    std::string kRequest;
    std::thread kPeer([&] {
        SOCKET h = kServer.Accept();
        // Read the request up to its empty line.
        char c;
        // Reading one byte at a time stops exactly at the empty line. The request ends its lines
        // with a bare line feed, so two in a row mark the end.
        while (recv(h, &c, 1, 0) == 1)
        {
            kRequest += c;
            if (kRequest.size() >= 2 && kRequest.compare(kRequest.size() - 2, 2, "\n\n") == 0)
                break;
        }
        const char kAnswer[] = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nWelcome back!\r\nPatch 1.2 is out.\r\n";
        send(h, kAnswer, sizeof(kAnswer) - 1, 0);
        closesocket(h);
    });
    wchar_t szOldHost[256];
    // SetNewsHost changes process-wide settings, so the old host and port are kept and put back
    // for the tests that follow.
    wcscpy(szOldHost, gszNewsHost);
    unsigned short wOldPort = gwNewsPort;
    ASSERT_EQ(SetNewsHost(L"127.0.0.1", kServer.wPort), Res_Ok);
    CSys_String kText;
    EXPECT_EQ(RequestNewsText(&kText), Res_Ok);
    kPeer.join();
    SetNewsHost(szOldHost, wOldPort);
    EXPECT_EQ(kRequest, std::string("GET /news.txt HTTP/1.0\nHost: 127.0.0.1\n\n"));
    // The status line and header are gone, the carriage returns are dropped, and the last line
    // leaves no line feed behind.
    EXPECT_STREQ(kText.Get(), L"Welcome back!\nPatch 1.2 is out.");
}

TEST(SocketErrorTest, KnownAndUnknownCodes)
{
    EXPECT_STREQ(GetSocketErrorText(10038), L"The descriptor is not a socket.");
    EXPECT_STREQ(GetSocketErrorText(10050), L"The network subsystem has failed.");
    EXPECT_STREQ(GetSocketErrorText(10022), L"The parameter s is a listening socket.");
    EXPECT_STREQ(GetSocketErrorText(997), L"WSA_IO_PENDING");
    EXPECT_EQ(GetSocketErrorText(12345), nullptr);
    // Logging a code without a text still succeeds.
    EXPECT_EQ(LogSocketError(12345), Res_Ok);
}

// A message is a two-byte length, high byte first, followed by that many bytes: {0, 2, 'b', 'c'}
// is "bc". The handler runs once for a complete message and takes no arguments, so it copies the
// bytes out of the reader while Feed is still running.
TEST(MessageReaderTest, FramingTable)
{
    struct Case { const char* name; std::vector<unsigned char> bytes; std::vector<std::string> expect; };
    const Case cases[] = {
        {"two messages in one chunk", {0, 1, 'a', 0, 2, 'b', 'c'}, {"a", "bc"}},
        {"zero length is skipped", {0, 0, 0, 1, 'z'}, {"z"}},
        {"claims more than was sent", {0, 5, 'a', 'b'}, {}},
    };
    for (const Case& c : cases)
    {
        auto* lpReader = new CNet_MessageReader;
        std::vector<std::string> kGot;
        lpReader->Feed(c.bytes.data(), static_cast<unsigned long>(c.bytes.size()), [&]() -> Result {
            kGot.emplace_back(reinterpret_cast<const char*>(lpReader->GetBuffer()), lpReader->GetDataSize());
            return Res_Ok;
        });
        EXPECT_EQ(kGot, c.expect) << c.name;
        delete lpReader;
    }
    // Split across chunks, and a handler refusing drops the rest of its chunk.
    auto* lpReader = new CNet_MessageReader;
    std::vector<std::string> kGot;
    auto kHandler = [&]() -> Result {
        kGot.emplace_back(reinterpret_cast<const char*>(lpReader->GetBuffer()), lpReader->GetDataSize());
        return kGot.size() == 1 ? Res_Error : Res_Ok;
    };
    // The first chunk ends inside a message of length 2, and 'y' completes "xy". The handler
    // refuses that one, so {0, 1, 'q'} is dropped; the third chunk starts at a fresh length and
    // gives "r".
    const unsigned char kFirst[] = {0, 2, 'x'};
    const unsigned char kSecond[] = {'y', 0, 1, 'q'};
    const unsigned char kThird[] = {0, 1, 'r'};
    lpReader->Feed(kFirst, 3, kHandler);
    lpReader->Feed(kSecond, 4, kHandler);
    lpReader->Feed(kThird, 3, kHandler);
    EXPECT_EQ(kGot, (std::vector<std::string>{"xy", "r"}));
    delete lpReader;
}

namespace
{
// The counters are atomic because the test thread polls them while the callbacks run on another
// thread.
class CEchoServer : public CNet_SocketServer
{
public:
    std::atomic<int> dwConnects{0}, dwDisconnects{0};
    std::vector<size_t> kSizes;
    Result OnConnect(CConnection*) override { ++dwConnects; return Res_Ok; }
    Result OnDisconnect(CConnection*) override { ++dwDisconnects; return Res_Ok; }
    Result OnMessage(CConnection* lpConnection) override
    {
        // The size is stored before the echo goes out, so once the client has both echoes, both
        // sizes are in the vector.
        kSizes.push_back(lpConnection->GetDataSize());
        SendMessage(lpConnection, lpConnection->GetData(), lpConnection->GetDataSize());
        return Res_Ok;
    }
};

class CCollectingClient : public CNet_SocketClient
{
public:
    std::vector<std::string> kMessages;
    Result OnMessage() override
    {
        kMessages.emplace_back(reinterpret_cast<const char*>(GetData()), GetDataSize());
        return Res_Ok;
    }
    // OnMessage can append while the test thread polls, so the size is read between Begin and End
    // of the client's synchronizer.
    size_t Count()
    {
        GetSynchronizer()->Begin();
        size_t n = kMessages.size();
        GetSynchronizer()->End();
        return n;
    }
};
} // namespace

TEST_F(SocketTest, ClientAndServerExchangeFramedMessages)
{
    auto* lpServer = new CEchoServer;
    ASSERT_EQ(lpServer->Create(nullptr, 0), Res_Ok);
    // With port 0 the real port is known once the server listens, so this wait has to precede
    // GetListenPort.
    ASSERT_EQ(lpServer->WaitUntilListening(5000), Res_Ok);
    EXPECT_STREQ(lpServer->GetHostName(), L"127.0.0.1"); // loopback unless told otherwise
    auto* lpClient = new CCollectingClient;
    ASSERT_EQ(lpClient->Create(L"127.0.0.1", lpServer->GetListenPort()), Res_Ok);

    // 65535 is the largest length that fits in two bytes. The pattern (3, 10, 17, ...) repeats
    // after 256 bytes, so a lost or shifted byte shows up in the comparison.
    std::string kLarge(65535, '\0');
    for (size_t i = 0; i < kLarge.size(); ++i)
        kLarge[i] = static_cast<char>(i * 7 + 3);
    // The result counts the payload without its length prefix. An empty message is refused, and
    // the server's list of sizes below confirms that it never arrived.
    EXPECT_EQ(lpClient->SendMessage("!", 1), 1);
    EXPECT_EQ(lpClient->SendMessage(kLarge.data(), 65535), 65535);
    EXPECT_EQ(lpClient->SendMessage("x", 0), Res_Error);
    ASSERT_TRUE(WaitFor([&] { return lpClient->Count() == 2; }));
    EXPECT_EQ(lpClient->kMessages[0], "!");
    EXPECT_TRUE(lpClient->kMessages[1] == kLarge);
    EXPECT_EQ(lpServer->kSizes, (std::vector<size_t>{1, 65535}));
    EXPECT_EQ(lpServer->dwConnects, 1);

    delete lpClient; // the peer closes: the server drops the connection
    ASSERT_TRUE(WaitFor([&] { return lpServer->dwDisconnects == 1; }));
    // The disconnect callback having run does not prove that the connection has left the list, so
    // the count is polled separately.
    ASSERT_TRUE(WaitFor([&] {
        lpServer->GetSynchronizer()->Begin();
        unsigned long n = lpServer->GetNumConnections();
        lpServer->GetSynchronizer()->End();
        return n == 0;
    }));
    EXPECT_EQ(lpServer->SendMessage(nullptr, "a", 1), Res_Error);
    lpServer->Destroy();
    delete lpServer;
}

TEST_F(SocketTest, ServerDestroyWithOpenConnectionEnds)
{
    auto* lpServer = new CEchoServer;
    ASSERT_EQ(lpServer->Create(L"127.0.0.1", 0), Res_Ok);
    ASSERT_EQ(lpServer->WaitUntilListening(5000), Res_Ok);
    SRawServer kUnused; // keeps the sockets layer busy with a second listener
    SOCKET h = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in kAddress{};
    kAddress.sin_family = AF_INET;
    kAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    kAddress.sin_port = htons(lpServer->GetListenPort());
    ASSERT_EQ(connect(h, reinterpret_cast<sockaddr*>(&kAddress), sizeof(kAddress)), 0);
    // Without this wait Destroy could run before the connection is accepted and the test would
    // miss its case. The raw client stays open until after Destroy, so the server has to end the
    // connection from its own side.
    ASSERT_TRUE(WaitFor([&] { return lpServer->dwConnects == 1; }));
    DWORD dwStart = GetTickCount();
    lpServer->Destroy();
    EXPECT_LT(GetTickCount() - dwStart, 15000u);
    EXPECT_EQ(lpServer->GetNumConnections(), 0u);
    delete lpServer;
    closesocket(h);
}
