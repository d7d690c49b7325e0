// The world message relay: every world type 0 ... 30 sent by the client's
// own world, other senders, and a client without a parent.
#include "game_kyr_client_gameclient.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// One call as it arrived. The pointers are stored as passed and owned by nobody here.
struct SReceived
{
    CSys_NodeObject* lpSender;
    unsigned long dwType, dwParam;
    void* lpData;
};

// Stands in for the client's parent and answers Res_Ok to everything, so an empty list means that
// nothing was relayed.
class CRecordingParent : public CSys_NodeObject
{
public:
    std::vector<SReceived> kReceived;
    Result HandleMessage(CSys_NodeObject* lpSender, unsigned long dwType, unsigned long dwParam, void* lpData) override
    {
        kReceived.push_back({lpSender, dwType, dwParam, lpData});
        return Res_Ok;
    }
};
} // namespace

TEST(ClientRelay, WorldTypesAreRenumberedOrDropped)
{
    std::unique_ptr<CKyrClient_Client> lpClient(new CKyrClient_Client);
    CRecordingParent kParent;
    lpClient->SetParent(&kParent);
    int iData = 0;
    for (unsigned long t = 0; t <= 30; ++t)
    {
        kParent.kReceived.clear();
        EXPECT_EQ(lpClient->GetWorld()->SendMessageToParent(t, 1000 + t, &iData), Res_Ok);
        unsigned long dwExpected = 0;
        // Types 1 to 21 go up by one (21 gives 22) and 22 to 27 by three (22 gives 25, 27 gives
        // 30), so 23 and 24 never come out. 0 and 28 to 30 leave 0 here, which stands for dropped.
        if (t >= 1 && t <= 21)
            dwExpected = t + 1;
        else if (t >= 22 && t <= 27)
            dwExpected = t + 3;
        if (!dwExpected)
        {
            EXPECT_TRUE(kParent.kReceived.empty()) << t;
            continue;
        }
        ASSERT_EQ(kParent.kReceived.size(), 1u) << t;
        const SReceived& k = kParent.kReceived[0];
        EXPECT_EQ(k.dwType, dwExpected) << t;
        EXPECT_NE(k.dwType, 23u);
        EXPECT_NE(k.dwType, 24u);
        EXPECT_EQ(k.dwParam, 1000 + t);
        EXPECT_EQ(k.lpData, &iData);
        // The relay puts the client in the world's place as the sender; parameter and data pointer
        // pass through unchanged.
        EXPECT_EQ(k.lpSender, static_cast<CSys_NodeObject*>(lpClient.get()));
    }
}

TEST(ClientRelay, OtherSendersAndAMissingParentGiveNothing)
{
    std::unique_ptr<CKyrClient_Client> lpClient(new CKyrClient_Client);
    CRecordingParent kParent, kStranger;
    lpClient->SetParent(&kParent);
    std::unique_ptr<CKyr_World> lpOtherWorld(new CKyr_World);
    // From the client's own world these three would arrive as 2, 22 and 25, so silence here can
    // only come from the sender.
    for (unsigned long t : {1ul, 21ul, 22ul})
    {
        EXPECT_EQ(lpClient->HandleMessage(&kStranger, t, 0, nullptr), Res_Ok);
        EXPECT_EQ(lpClient->HandleMessage(lpOtherWorld.get(), t, 0, nullptr), Res_Ok);
        EXPECT_EQ(lpClient->HandleMessage(nullptr, t, 0, nullptr), Res_Ok);
    }
    EXPECT_TRUE(kParent.kReceived.empty());
    lpClient->SetParent(nullptr);
    // Type 5 would be relayed as 6; without a parent it is dropped and still answers Res_Ok.
    EXPECT_EQ(lpClient->GetWorld()->SendMessageToParent(5, 0, nullptr), Res_Ok);
    EXPECT_TRUE(kParent.kReceived.empty());
}
