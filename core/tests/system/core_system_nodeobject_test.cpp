/*
 * Checks how node objects pass messages to a parent and how they are deleted. A recorder acts as
 * the parent and keeps each message it is handed, while a tracked object clears the caller's flag
 * in its destructor, so the tests see both who was told and whether the object is gone.
 */
#include "core_system_memory.h"
#include "core_system_nodeobject.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct SMessage
{
    CSys_NodeObject* lpSender;
    unsigned long dwType, dwParameter;
    void* lpData;
};

class CRecorder : public CSys_NodeObject
{
public:
    Result HandleMessage(CSys_NodeObject* lpSender, unsigned long dwType, unsigned long dwParameter,
                         void* lpData) override
    {
        kMessages.push_back({lpSender, dwType, dwParameter, lpData});
        // Differs from Res_Ok, so a test can tell whether a sender passes the handler's answer on
        // or replaces it.
        return 7;
    }
    std::vector<SMessage> kMessages;
};

class CTracked : public CSys_NodeObject
{
public:
    explicit CTracked(bool* lpAlive) : lpFlag(lpAlive) { *lpFlag = true; }
    ~CTracked() override { *lpFlag = false; }
    bool* lpFlag;
};
} // namespace

TEST(CSysNodeObjectTest, MessagesReachTheirTarget)
{
    CSys_NodeObject kFree;
    EXPECT_EQ(kFree.GetParent(), nullptr);
    EXPECT_EQ(kFree.GetID(), 0xFFFFFFFFu);
    EXPECT_EQ(kFree.SendMessageToParent(1, 2, nullptr), Res_Ok);

    CRecorder kParent;
    CSys_NodeObject kChild;
    kChild.SetParent(&kParent);
    kChild.SetID(4);
    int iData = 0;
    EXPECT_EQ(kChild.SendMessageToParent(5, 6, &iData), Res_Ok); // the handler's 7 is not passed on
    EXPECT_EQ(kChild.SendMessage(nullptr, 1, 1, nullptr), Res_Ok);
    EXPECT_EQ(SendMessageToNodeObject(nullptr, &kParent, 8, 9, nullptr), 7);
    // A missing target is an error here, while the member SendMessage above answers Res_Ok for it.
    EXPECT_EQ(SendMessageToNodeObject(&kChild, nullptr, 8, 9, nullptr), Res_Error);
    // Of the four sends above, the two with a null target leave no record.
    ASSERT_EQ(kParent.kMessages.size(), 2u);
    EXPECT_EQ(kParent.kMessages[0].lpSender, &kChild);
    EXPECT_EQ(kParent.kMessages[0].dwType, 5u);
    EXPECT_EQ(kParent.kMessages[0].dwParameter, 6u);
    EXPECT_EQ(kParent.kMessages[0].lpData, &iData);
    EXPECT_EQ(kParent.kMessages[1].lpSender, nullptr);

    CSys_NodeObject kCopy(kChild);
    EXPECT_EQ(kCopy.GetParent(), &kParent);
    EXPECT_EQ(kCopy.GetID(), 4u);
}

TEST(CSysNodeObjectTest, DeinitializeTellsTheParentAndDeletes)
{
    CRecorder kParent;
    bool bAlive = false;
    auto* lpObject = new CTracked(&bAlive);
    // Raised by hand to balance the one that DeinitializeNodeObject takes off.
    IncreaseMemoryCount();
    int iCount = gdNumMemoryAllocations;
    lpObject->SetParent(&kParent);
    EXPECT_EQ(DeinitializeNodeObject(lpObject), Res_Ok);
    EXPECT_FALSE(bAlive);
    EXPECT_EQ(gdNumMemoryAllocations, iCount - 1);
    ASSERT_EQ(kParent.kMessages.size(), 1u);
    EXPECT_EQ(kParent.kMessages[0].dwType, 1u);
    // Only the address is compared; the object is already deleted and must not be read.
    EXPECT_EQ(kParent.kMessages[0].lpSender, lpObject);
    EXPECT_EQ(DeinitializeNodeObject(nullptr), Res_Error);
}
