#include "core_templates.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct SItem
{
    int iValue = 0;
    int iRemoved = 0;
    Result Remove()
    {
        ++iRemoved;
        return Res_Ok;
    }
};
typedef TNode<SItem> Item;
} // namespace

TEST(TFactoryTest, RefillsInBlocksAndReusesLastInFirstOut)
{
    int iBefore = gdNumMemoryAllocations;
    {
        TFactory<SItem> kFactory;
        std::vector<Item*> kHeld;
        kHeld.push_back(kFactory.GetObjectW());
        ASSERT_NE(kHeld[0], nullptr);
        EXPECT_EQ(kFactory.GetNumFree(), 99u);
        EXPECT_EQ(gdNumMemoryAllocations, iBefore + 100);
        EXPECT_EQ(kHeld[0]->lpNext, nullptr);
        for (int i = 0; i < 99; ++i)
            kHeld.push_back(kFactory.GetObjectW());
        EXPECT_EQ(gdNumMemoryAllocations, iBefore + 100); // no allocation for the next 99
        Item* lpA = kFactory.GetObjectW();
        EXPECT_EQ(gdNumMemoryAllocations, iBefore + 200);

        // A chain of three comes back in one call; its first node is handed out next.
        Item* lpB = kFactory.GetObjectW();
        Item* lpC = kFactory.GetObjectW();
        lpA->iValue = 5;
        lpA->lpNext = lpB;
        lpB->lpNext = lpC;
        unsigned long dwFree = kFactory.GetNumFree();
        EXPECT_EQ(kFactory.AddObject(lpA), Res_Ok);
        EXPECT_EQ(kFactory.GetNumFree(), dwFree + 3);
        EXPECT_EQ(lpA->iRemoved + lpB->iRemoved + lpC->iRemoved, 3);
        Item* lpAgain = kFactory.GetObjectW();
        EXPECT_EQ(lpAgain, lpA);
        EXPECT_EQ(lpAgain->iValue, 5); // not constructed again
        EXPECT_EQ(lpAgain->lpNext, nullptr);
        EXPECT_EQ(kFactory.AddObject(nullptr), Res_Error);
        EXPECT_EQ(kFactory.AddObject(lpAgain), Res_Ok);
        EXPECT_EQ(kFactory.GetNumFree(), 100u);
        // Nodes held outside are not the factory's: it deletes only the free ones.
        for (Item* lpNode : kHeld)
            kFactory.AddObject(lpNode);
        EXPECT_EQ(kFactory.GetNumFree(), 200u);
        EXPECT_EQ(kFactory.DeleteAll(), Res_Ok);
        EXPECT_EQ(gdNumMemoryAllocations, iBefore);
        kFactory.GetObjectW(); // one held again: the destructor leaves it alone
        kHeld.assign(1, nullptr);
        EXPECT_EQ(kFactory.GetNumFree(), 99u);
    }
    EXPECT_EQ(gdNumMemoryAllocations, iBefore + 1);
    gdNumMemoryAllocations = iBefore; // that node is abandoned on purpose
}

TEST(TQueueTest, FirstInFirstOut)
{
    TQueue<SItem> kQueue;
    EXPECT_EQ(kQueue.GetNext(), nullptr);
    EXPECT_EQ(kQueue.GetAndRemove(), nullptr);
    EXPECT_EQ(kQueue.Remove(), Res_Error);
    Item* lpA = kQueue.Add();
    Item* lpB = kQueue.Add();
    Item* lpC = kQueue.Add();
    lpA->iValue = 1;
    lpB->iValue = 2;
    lpC->iValue = 3;
    EXPECT_EQ(kQueue.GetNumItems(), 3u);
    EXPECT_EQ(kQueue.GetNext(), lpA);
    EXPECT_EQ(kQueue.Remove(), Res_Ok);
    EXPECT_EQ(lpA->iRemoved, 1);
    Item* lpTaken = kQueue.GetAndRemove();
    EXPECT_EQ(lpTaken, lpB);
    EXPECT_EQ(lpTaken->lpNext, nullptr);
    EXPECT_EQ(kQueue.GetNext(), lpC);
    EXPECT_EQ(kQueue.GetNumItems(), 1u);
    EXPECT_EQ(kQueue.ReturnToFactory(lpTaken), Res_Ok);
    EXPECT_EQ(kQueue.ReturnToFactory(nullptr), Res_Error);
    EXPECT_EQ(kQueue.AddToStart(nullptr), nullptr);
}

TEST(TQueueTest, RemoveSpecifiedToOutside)
{
    TQueue<SItem> kQueue, kOther;
    Item* lpA = kQueue.Add();
    Item* lpB = kQueue.Add();
    Item* lpC = kQueue.Add();
    Item* lpForeign = kOther.Add();
    EXPECT_EQ(kQueue.RemoveSpecifiedToOutside(lpForeign), Res_Error);
    EXPECT_EQ(kQueue.RemoveSpecifiedToOutside(nullptr), Res_Error);
    EXPECT_EQ(kQueue.GetNumItems(), 3u);

    // The last node: its predecessor becomes last.
    EXPECT_EQ(kQueue.RemoveSpecifiedToOutside(lpC), Res_Ok);
    EXPECT_EQ(lpB->lpNext, nullptr);
    Item* lpD = kQueue.Add();
    EXPECT_EQ(lpB->lpNext, lpD);
    // A middle node keeps its own link; moved to the front it needs nothing more.
    EXPECT_EQ(kQueue.RemoveSpecifiedToOutside(lpB), Res_Ok);
    EXPECT_EQ(lpB->lpNext, lpD);
    EXPECT_EQ(lpA->lpNext, lpD);
    EXPECT_EQ(kQueue.AddToStart(lpB), lpB);
    EXPECT_EQ(kQueue.GetNext(), lpB);
    EXPECT_EQ(lpB->lpNext, lpA);
    EXPECT_EQ(kQueue.GetNumItems(), 3u);
    lpC->lpNext = nullptr;
    kQueue.ReturnToFactory(lpC);

    // The only node empties the queue; AddToStart on an empty queue makes it first and last.
    TQueue<SItem> kSingle;
    Item* lpOnly = kSingle.Add();
    EXPECT_EQ(kSingle.RemoveSpecifiedToOutside(lpOnly), Res_Ok);
    EXPECT_EQ(kSingle.GetNumItems(), 0u);
    EXPECT_EQ(kSingle.GetNext(), nullptr);
    EXPECT_EQ(kSingle.RemoveSpecifiedToOutside(lpOnly), Res_Error);
    kSingle.AddToStart(lpOnly);
    Item* lpBehind = kSingle.Add();
    EXPECT_EQ(lpOnly->lpNext, lpBehind);
}

TEST(TQueueTest, DestroyingAQueueDeletesItsNodes)
{
    int iBefore = gdNumMemoryAllocations;
    {
        TQueue<SItem> kQueue;
        for (int i = 0; i < 150; ++i)
            kQueue.Add();
        EXPECT_EQ(gdNumMemoryAllocations, iBefore + 200);
    }
    EXPECT_EQ(gdNumMemoryAllocations, iBefore);
}
