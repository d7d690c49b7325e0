/*
 * Pins down the behaviour of the two growable arrays, the one-slot user data holder, the Min, Max
 * and Clamp helpers and the allocation tracker. TArray stores its elements by value, while TPArray
 * owns separately allocated elements and keeps a table of pointers to them. Small element types
 * count their copies and live instances in global counters, so a test can tell moving from copying
 * and notice a missed destructor. Tests that read a global counter or the global MM pointer need
 * it left balanced or reset by whatever ran before them.
 */
#include "core_templates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Copies the elements out so that content and order can be compared in one expectation.
template <class T> std::vector<T> Values(TArray<T>& a)
{
    std::vector<T> v;
    for (unsigned long i = 0; i < a.GetNumItems(); ++i)
        v.push_back(*a[i]);
    return v;
}

TArray<char> MakeABC()
{
    TArray<char> a;
    for (char c : {'a', 'b', 'c'})
        *a.Add() = c;
    return a;
}
} // namespace

TEST(TArrayTest, GrowsOneElementShortOfFull)
{
    TArray<int> a;
    EXPECT_EQ(a.GetCapacity(), 0u);
    for (int i = 0; i < 127; ++i)
        *a.Add() = i;
    // The array grows as soon as an Add would fill the last slot. After 127 elements one of the
    // 128 slots is still free; the next Add takes a further step of 128 and gives 256, although
    // 128 elements would have fitted.
    EXPECT_EQ(a.GetCapacity(), 128u);
    *a.Add() = 127;
    EXPECT_EQ(a.GetCapacity(), 256u);
    EXPECT_EQ(a.GetNumItems(), 128u);
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ(*a[i], i);
}

TEST(TArrayTest, AddMultipleReservesCountPlusStep)
{
    TArray<float> a;
    EXPECT_EQ(a.AddMultiple(10), Res_Ok);
    EXPECT_EQ(a.GetNumItems(), 10u);
    // The reservation is the requested count plus one whole grow step: 10 + 128 = 138.
    EXPECT_EQ(a.GetCapacity(), 138u);
}

TEST(TArrayTest, DeleteVariants)
{
    // In op, 0 selects Delete, 1 DeleteOrdered and 2 DeleteLast, which ignores index. The cases
    // fix two differences: Delete fills the hole with the last element and rejects a bad index,
    // while DeleteOrdered keeps the order and treats an index past the end as the last element.
    struct Case { const char* name; int op; unsigned long index; std::vector<char> expect; Result result; };
    const Case cases[] = {
        {"Delete 0 moves last into hole", 0, 0, {'c', 'b'}, Res_Ok},
        {"Delete out of range", 0, 3, {'a', 'b', 'c'}, Res_Error},
        {"DeleteOrdered 0 keeps order", 1, 0, {'b', 'c'}, Res_Ok},
        {"DeleteOrdered past end drops last", 1, 5, {'a', 'b'}, Res_Ok},
        {"DeleteLast", 2, 0, {'a', 'b'}, Res_Ok},
    };
    for (const Case& c : cases)
    {
        // A fresh array for each case keeps one deletion from affecting the next.
        TArray<char> a = MakeABC();
        Result r = c.op == 0 ? a.Delete(c.index) : c.op == 1 ? a.DeleteOrdered(c.index) : a.DeleteLast();
        EXPECT_EQ(r, c.result) << c.name;
        EXPECT_EQ(Values(a), c.expect) << c.name;
    }
    TArray<char> empty;
    // On an empty array the two calls that fall back to the last element still report success,
    // while Delete has no valid index and fails.
    EXPECT_EQ(empty.DeleteLast(), Res_Ok);
    EXPECT_EQ(empty.DeleteOrdered(0), Res_Ok);
    EXPECT_EQ(empty.Delete(0), Res_Error);
}

TEST(TArrayTest, AccessAndReset)
{
    TArray<int> a;
    EXPECT_EQ(a.GetLast(), nullptr);
    EXPECT_EQ(a.Get(0), nullptr);
    *a.Add() = 5;
    *a.Add() = 6;
    EXPECT_EQ(a.Get(2), nullptr);
    EXPECT_EQ(*a.GetLast(), 6);
    // Reset drops the elements but keeps the block of 128 slots for reuse, whereas
    // CreateMultiple(0) gives the block up as well. CreateMultiple(7) then allocates exactly 7
    // slots, without the spare step that AddMultiple adds.
    a.Reset();
    EXPECT_EQ(a.GetNumItems(), 0u);
    EXPECT_EQ(a.GetCapacity(), 128u);
    EXPECT_EQ(a.CreateMultiple(0), Res_Ok);
    EXPECT_EQ(a.GetNumItems(), 0u);
    EXPECT_EQ(a.GetCapacity(), 0u);
    EXPECT_EQ(a.CreateMultiple(7), Res_Ok);
    EXPECT_EQ(a.GetNumItems(), 7u);
    EXPECT_EQ(a.GetCapacity(), 7u);
}

TEST(TArrayTest, ObjectElementsSurviveGrowthAndCopies)
{
    // Strings of 100 characters keep their text in heap storage of their own, so growing or
    // copying the array by raw bytes would leave two owners of one buffer. A grow step of 2 forces
    // many reallocations over the 50 adds.
    TArray<std::wstring> a;
    a.SetGrowStep(2);
    for (int i = 0; i < 50; ++i)
        *a.Add() = std::wstring(100, wchar_t(L'a' + i % 26));
    TArray<std::wstring> b = a;
    // Emptying the source first shows that b holds its own strings and does not share them.
    a.DeleteAll();
    ASSERT_EQ(b.GetNumItems(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(*b[i], std::wstring(100, wchar_t(L'a' + i % 26)));
}

namespace
{
int giCopies = 0;
// Counts copy construction and copy assignment in giCopies, while moves leave the counter alone.
// The moves are noexcept, so code that prefers copying when a move might throw has no reason to
// copy here.
struct SCopyCounted
{
    SCopyCounted() = default;
    SCopyCounted(const SCopyCounted&) { ++giCopies; }
    SCopyCounted(SCopyCounted&&) noexcept {}
    SCopyCounted& operator=(const SCopyCounted&)
    {
        ++giCopies;
        return *this;
    }
    SCopyCounted& operator=(SCopyCounted&&) noexcept { return *this; }
};
} // namespace

// Growth moves the elements over: an element that owns storage is not
// copied, so filling a long list is not quadratic. Moving an array or an
// owning pointer array hands its block over and leaves the source empty.
TEST(TArrayTest, GrowthAndMovesHandElementsOver)
{
    // The counter is global, so it starts from zero here.
    giCopies = 0;
    TArray<SCopyCounted> a;
    a.SetGrowStep(2);
    for (int i = 0; i < 40; ++i)
        ASSERT_NE(a.Add(), nullptr);
    EXPECT_EQ(giCopies, 0);

    TArray<SCopyCounted> b = std::move(a);
    EXPECT_EQ(giCopies, 0);
    EXPECT_EQ(b.GetNumItems(), 40u);
    EXPECT_EQ(a.GetNumItems(), 0u);
    EXPECT_EQ(a.GetCapacity(), 0u);
    EXPECT_NE(a.Add(), nullptr); // the moved-from array is usable

    TPArray<std::wstring> p;
    *p.Add() = L"kept";
    std::wstring* lpFirst = p[0];
    // The target already holds an element, so the assignment has to replace its old content and
    // not append to it.
    TPArray<std::wstring> q;
    *q.Add() = L"dropped";
    q = std::move(p);
    ASSERT_EQ(q.GetNumItems(), 1u);
    // The same address as before the move shows that the element itself was handed over and not
    // rebuilt.
    EXPECT_EQ(q[0], lpFirst);
    EXPECT_EQ(p.GetNumItems(), 0u);
}
TEST(TArrayTest, ZeroGrowStepCannotGrow)
{
    TArray<int> a;
    a.SetGrowStep(0);
    // With a step of 0 the empty array cannot gain a slot, so Add returns null and leaves the
    // count unchanged. Callers that set the step must check the result.
    EXPECT_EQ(a.Add(), nullptr);
    EXPECT_EQ(a.GetNumItems(), 0u);
}

TEST(TArrayTest, BlocksAreCounted)
{
    int before = gdNumMemoryAllocations;
    {
        TArray<int> a;
        for (int i = 0; i < 300; ++i)
            *a.Add() = i;
        // The 300 adds pass through capacities 128, 256 and 384, yet the counter rises by one:
        // each old block is released when its successor takes over.
        EXPECT_EQ(gdNumMemoryAllocations, before + 1);
    }
    EXPECT_EQ(gdNumMemoryAllocations, before);
}

namespace
{
// Tracks live instances so that tests can see whether an array destroyed what it owns. The
// destructor is virtual because a TPArray<SCounted> may hold an SDerived and deletes it through
// the base pointer.
struct SCounted
{
    static int dwAlive;
    // The '?' marks an element that was default-constructed and not written since.
    char c = '?';
    SCounted() { ++dwAlive; }
    virtual ~SCounted() { --dwAlive; }
};
int SCounted::dwAlive = 0;

struct SDerived : SCounted
{
    static int dwDerivedAlive;
    SDerived() { ++dwDerivedAlive; }
    ~SDerived() override { --dwDerivedAlive; }
};
int SDerived::dwDerivedAlive = 0;

// Turns the order of the elements into a string, with '0' standing for a null entry. The step S is
// a template parameter so that arrays of other grow steps fit too.
template <unsigned long S> std::string Order(TPArray<SCounted, S>& a)
{
    std::string s;
    for (unsigned long i = 0; i < a.GetNumItems(); ++i)
        s += a[i] ? a[i]->c : '0';
    return s;
}

void FillABCD(TPArray<SCounted>& a)
{
    for (char c : {'A', 'B', 'C', 'D'})
        a.Add()->c = c;
}
} // namespace

TEST(TPArrayTest, EmptyArray)
{
    TPArray<SCounted> a;
    EXPECT_EQ(a.GetNumItems(), 0u);
    EXPECT_EQ(a.Get(0), nullptr);
    EXPECT_EQ(a.GetLast(), nullptr);
    EXPECT_EQ(a.Delete(0), Res_Error);
    // Null is searched for like any other address, so it fails here because no entry is null;
    // OwnershipAndVirtualDestruction shows it succeeding when one is.
    EXPECT_EQ(a.DeleteByAddress(nullptr), Res_Error);
    EXPECT_EQ(a.Switch(0, 0), Res_Error);
    EXPECT_EQ(a.SendToEnd(0), Res_Ok);
    EXPECT_EQ(a.SendToStart(0), Res_Ok);
    EXPECT_EQ(a.DeleteAll(), Res_Ok);
}

TEST(TPArrayTest, ReorderingTable)
{
    // In op, 0 selects Delete, 1 SendToEnd, 2 SendToStart and 3 Switch, the one operation that
    // uses b. An index past the end fails in Delete and Switch, but SendToStart takes the last
    // element instead, so index 7 turns ABCD into DABC.
    struct Case { const char* name; int op; unsigned long a, b; const char* expect; Result result; };
    const Case cases[] = {
        {"Delete 1 keeps order", 0, 1, 0, "ACD", Res_Ok},
        {"Delete 4 out of range", 0, 4, 0, "ABCD", Res_Error},
        {"SendToEnd 1", 1, 1, 0, "ACDB", Res_Ok},
        {"SendToStart 2", 2, 2, 0, "CABD", Res_Ok},
        {"SendToEnd 7 changes nothing", 1, 7, 0, "ABCD", Res_Ok},
        {"SendToStart 7 brings the last", 2, 7, 0, "DABC", Res_Ok},
        {"Switch 2 2", 3, 2, 2, "ABCD", Res_Ok},
        {"Switch 0 3", 3, 0, 3, "DBCA", Res_Ok},
        {"Switch out of range", 3, 0, 4, "ABCD", Res_Error},
    };
    for (const Case& c : cases)
    {
        TPArray<SCounted> a;
        FillABCD(a);
        Result r = c.op == 0   ? a.Delete(c.a)
                   : c.op == 1 ? a.SendToEnd(c.a)
                   : c.op == 2 ? a.SendToStart(c.a)
                               : a.Switch(c.a, c.b);
        EXPECT_EQ(r, c.result) << c.name;
        EXPECT_EQ(Order(a), c.expect) << c.name;
    }
    // Each case destroyed its array at the end of the loop body, so elements removed and elements
    // remaining must both be gone.
    EXPECT_EQ(SCounted::dwAlive, 0);
}

TEST(TPArrayTest, GrowthKeepsElementPointers)
{
    TPArray<SCounted> a;
    a.Add();
    EXPECT_EQ(a.GetCapacity(), 128u);
    std::vector<SCounted*> kept;
    for (int i = 1; i < 128; ++i)
        kept.push_back(a.Add());
    // The first Add's result was not kept, so inserting element 0 at the front lines kept[i] up
    // with a[i].
    kept.insert(kept.begin(), a[0]);
    EXPECT_EQ(a.GetCapacity(), 256u);
    for (unsigned long i = 0; i < 128; ++i)
        EXPECT_EQ(a[i], kept[i]);
}

TEST(TPArrayTest, StepTwoReplacesTableAtFirstSecondFourthSixth)
{
    TPArray<SCounted, 2> a;
    std::vector<unsigned long> capacities;
    for (int i = 0; i < 6; ++i)
    {
        a.Add();
        capacities.push_back(a.GetCapacity());
    }
    // The rule of one slot short applies here too: the second Add would fill 2 slots and grows to
    // 4, the third fits, the fourth grows to 6 and the sixth to 8.
    EXPECT_EQ(capacities, (std::vector<unsigned long>{2, 4, 4, 6, 6, 8}));
}

TEST(TPArrayTest, OwnershipAndVirtualDestruction)
{
    {
        TPArray<SCounted> a;
        a.Add(new SDerived)->c = 'X';
        a.Add()->c = 'Y';
        // A null pointer is stored as an entry of its own: it raises the count to 3 but not the
        // number of live objects.
        a.Add(nullptr);
        EXPECT_EQ(a.GetNumItems(), 3u);
        EXPECT_EQ(a.Get(2), nullptr);
        EXPECT_EQ(SCounted::dwAlive, 2);
        EXPECT_EQ(a.DeleteByAddress(nullptr), Res_Ok);
        EXPECT_EQ(a.GetNumItems(), 2u);

        // This object lives on the stack, so the array must refuse its address; deleting it would
        // free memory the array does not own.
        SCounted kStranger;
        EXPECT_EQ(a.DeleteByAddress(&kStranger), Res_Error);
        EXPECT_EQ(a.GetNumItems(), 2u);
    }
    EXPECT_EQ(SCounted::dwAlive, 0);
    EXPECT_EQ(SDerived::dwDerivedAlive, 0);
}

TEST(TPArrayTest, CreateMultipleReplacesContent)
{
    TPArray<SCounted> a;
    FillABCD(a);
    EXPECT_EQ(a.CreateMultiple(3), Res_Ok);
    EXPECT_EQ(Order(a), "???");
    // Three live objects, not seven, show that the four old elements were destroyed and not just
    // dropped from the table.
    EXPECT_EQ(SCounted::dwAlive, 3);
    EXPECT_EQ(a.CreateMultiple(0), Res_Ok);
    EXPECT_EQ(a.GetNumItems(), 0u);
    EXPECT_EQ(a.GetCapacity(), 0u);
}

TEST(TPArrayTest, NotCopyable)
{
    static_assert(!std::is_copy_constructible<TPArray<SCounted>>::value, "member-wise copy would double-delete");
    static_assert(!std::is_copy_assignable<TPArray<SCounted>>::value, "member-wise copy would double-delete");
}

TEST(TUserDataTest, OnlySlotZero)
{
    TUserData u;
    int x = 0;
    EXPECT_EQ(u.SetUserData(0, &x), Res_Ok);
    EXPECT_EQ(u.SetUserData(1, nullptr), Res_Error);
    EXPECT_EQ(u.GetUserData(0), &x);
    EXPECT_EQ(u.GetUserData(1), nullptr);
}

TEST(MinMaxClampTest, Table)
{
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    // With bounds the wrong way round, the lower one wins.
    EXPECT_EQ(Clamp(5, 10, 0), 10);
    // Comparisons with NaN are false, so the outcome depends on argument order: Max returns its
    // second argument in both NaN cases, and Clamp falls back to the lower bound.
    EXPECT_EQ(Clamp(fNaN, 0.0f, 1.0f), 0.0f);
    EXPECT_EQ(Max(fNaN, 3.0f), 3.0f);
    EXPECT_TRUE(std::isnan(Max(3.0f, fNaN)));
    EXPECT_EQ(Min(2u, 7u), 2u);
    EXPECT_EQ(Max(-2, -7), -2);
    EXPECT_EQ(Clamp(0.5f, 0.0f, 1.0f), 0.5f);
    EXPECT_EQ(Clamp(3, 0, 2), 2);
}

TEST(MemoryManagerTest, TracksSizesAndTypes)
{
    CSys_MemoryManager kManager;
    // The locals just lend their addresses as distinct keys; nothing is allocated.
    int a, b, c;
    kManager.AddAllocation(&a, L"x", 100, 1, 1, L"");
    kManager.AddAllocation(&b, L"y", 20, 2, 1, L"");
    kManager.RemoveAllocation(&a);
    EXPECT_EQ(kManager.GetNumAllocations(), 1u);
    EXPECT_EQ(kManager.GetAllocatedMemory(), 20u);
    EXPECT_EQ(kManager.GetAllocSize(0), 20u);
    kManager.BeginAllocType(2);
    kManager.AddAllocation(&c, L"z", 8, 3, 1, L"");
    kManager.EndAllocType();
    // The bucket comes from the BeginAllocType bracket and not from the fourth argument: b passed
    // 2 there, yet bucket 2 holds just the 8 bytes of c, while b's 20 bytes were found in bucket
    // 0.
    EXPECT_EQ(kManager.GetAllocSize(2), 8u);
    EXPECT_EQ(kManager.GetAllocSize(4), 0u);
    EXPECT_EQ(kManager.RemoveAllocation(nullptr), Res_Error);
    // An address that was not registered still reports success; null is the case that fails.
    EXPECT_EQ(kManager.RemoveAllocation(&kManager), Res_Ok);
}

TEST(MemoryManagerTest, ContainersAnnounceToTracker)
{
    CSys_MemoryManager kManager;
    // MM points at a local object, so it must be cleared before this function returns. The inner
    // block makes the array release its memory while the tracker is still installed.
    MM = &kManager;
    {
        TPArray<SCounted> a;
        a.Add();
        EXPECT_EQ(kManager.GetNumAllocations(), 2u); // table and element
    }
    EXPECT_EQ(kManager.GetNumAllocations(), 0u);
    MM = nullptr;
}
