// Container templates of the base library: value arrays, owning pointer
// arrays, the one-slot user-data base and Min/Max/Clamp.
#pragma once

#include "core_api.h"
// Up to the system layer: containers count their allocations.
#include "core_system_memory.h"

#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

// Every block the containers allocate is counted and, when the allocation
// tracker exists, announced to it with this source name.
#define CORE_TEMPLATES_TRACK(lpBlock, dwBytes)                                                                  \
    do                                                                                                          \
    {                                                                                                           \
        if (MM)                                                                                                 \
            MM->AddAllocation((lpBlock), L"core_templates", static_cast<unsigned long>(dwBytes), __LINE__, 1, L""); \
        ++gdNumMemoryAllocations;                                                                               \
    } while (0)

// The counterpart of the tracking macro, run once for a tracked block just before it is freed. The
// counter goes down whether or not a tracker exists.
#define CORE_TEMPLATES_UNTRACK(lpBlock)                                                                         \
    do                                                                                                          \
    {                                                                                                           \
        if (MM)                                                                                                 \
            MM->RemoveAllocation(lpBlock);                                                                      \
        --gdNumMemoryAllocations;                                                                               \
    } while (0)

// ---------------------------------------------------------------------------
// Min / Max / Clamp
// ---------------------------------------------------------------------------
template <class T> inline T Min(T a, T b) { return a < b ? a : b; }
template <class T> inline T Max(T a, T b) { return b < a ? a : b; }
// A comparison with NaN is false and picks b, so Max(NaN, 1) is 1 but Max(1, NaN) is NaN. The
// order of the arguments matters.
template <> inline float Max<float>(float a, float b) { return a > b ? a : b; }
template <> inline double Max<double>(double a, double b) { return a > b ? a : b; }

// The low bound is tested first, so with crossed bounds a value below low still gives low.
template <class T> inline T Clamp(T value, T low, T high)
{
    if (value < low)
        return low;
    if (value > high)
        return high;
    return value;
}
template <> inline float Clamp<float>(float value, float low, float high)
{
    // NaN fails both comparisons and would pass through unchanged, so it is caught here and
    // becomes the low bound.
    if (std::isnan(value) || value < low)
        return low;
    if (value > high)
        return high;
    return value;
}

// ---------------------------------------------------------------------------
// TArray: growable array of values in one block
// ---------------------------------------------------------------------------
template <class T> class TArray
{
    // True when raw memory and memcpy are enough for T. Allocate and Free must branch on the same
    // flag, because a block from operator new has to go back through operator delete and one from
    // new[] through delete[].
    static constexpr bool bPlain = std::is_trivially_copyable<T>::value && std::is_trivially_destructible<T>::value;

public:
    // No block is allocated until the first growth, so an empty array costs no heap memory.
    TArray() : lpData(nullptr), dwCount(0), dwCapacity(0), dwGrowStep(128) {}
    ~TArray() { ReleaseBlock(); }

    TArray(const TArray& kOther) : lpData(nullptr), dwCount(0), dwCapacity(0), dwGrowStep(kOther.dwGrowStep)
    {
        // CopyFrom overwrites the members without freeing anything, which is why they are cleared
        // first. If its allocation fails the copy is simply empty, and the item count is the way
        // to notice.
        CopyFrom(kOther);
    }
    TArray& operator=(const TArray& kOther)
    {
        // Without this test a self-assignment would free the block it is about to copy from.
        if (this != &kOther)
        {
            ReleaseBlock();
            dwGrowStep = kOther.dwGrowStep;
            CopyFrom(kOther);
        }
        return *this;
    }
    // A moved-from array is empty and keeps its grow step.
    TArray(TArray&& kOther) noexcept
        : lpData(kOther.lpData), dwCount(kOther.dwCount), dwCapacity(kOther.dwCapacity), dwGrowStep(kOther.dwGrowStep)
    {
        kOther.lpData = nullptr;
        kOther.dwCount = kOther.dwCapacity = 0;
    }
    TArray& operator=(TArray&& kOther) noexcept
    {
        if (this != &kOther)
        {
            // The old block has to go before its pointer is overwritten, or nothing could free it
            // any more.
            ReleaseBlock();
            lpData = kOther.lpData;
            dwCount = kOther.dwCount;
            dwCapacity = kOther.dwCapacity;
            dwGrowStep = kOther.dwGrowStep;
            kOther.lpData = nullptr;
            kOther.dwCount = kOther.dwCapacity = 0;
        }
        return *this;
    }

    // Hands out the next slot. Elements of plain types are not initialised, and a slot reused
    // after Reset or a delete may still hold its old value, so the caller fills it in. The pointer
    // is good until the next growth, which moves the elements to another block.
    T* Add()
    {
        // Grows one slot before the block is full. With the default step the first Add allocates
        // 128 slots and the 128th Add, at count 127, enlarges them to 256.
        if (dwCount + 1 >= dwCapacity)
        {
            if (!Grow(dwCapacity + dwGrowStep))
                return nullptr;
        }
        return &lpData[dwCount++];
    }

    Result AddMultiple(unsigned long n)
    {
        if (dwCount + n >= dwCapacity)
        {
            // Leaves a full step spare behind the new items. With 10 items, a capacity of 128 and
            // n = 200, the capacity becomes 338 and the count 210.
            if (!Grow(dwCount + n + dwGrowStep))
                return Res_Error;
        }
        dwCount += n;
        return Res_Ok;
    }

    // Replaces the contents with n elements in a block of exactly that size, so the next Add has
    // to grow. If the allocation fails the array stays empty, because the old block is already
    // gone.
    Result CreateMultiple(unsigned long n)
    {
        ReleaseBlock();
        if (n == 0)
            return Res_Ok;
        lpData = Allocate(n);
        if (!lpData)
            return Res_Error;
        dwCount = dwCapacity = n;
        return Res_Ok;
    }

    // Constant time, but the order changes: the last element fills the gap, so deleting index 1 of
    // A B C D leaves A D C. Code that holds indices must allow for the moved element.
    Result Delete(unsigned long dwIndex)
    {
        if (dwIndex >= dwCount)
            return Res_Error;
        if (dwCount == 1)
        {
            dwCount = 0;
            return Res_Ok;
        }
        if (dwIndex != dwCount - 1)
            lpData[dwIndex] = lpData[dwCount - 1];
        --dwCount;
        return Res_Ok;
    }

    // Keeps the order by moving each later element down one place, so deleting index 1 of A B C D
    // leaves A C D. The cost grows with the number of elements behind the gap.
    Result DeleteOrdered(unsigned long dwIndex)
    {
        if (dwCount == 0)
            return Res_Ok;
        if (dwCount == 1)
        {
            dwCount = 0;
            return Res_Ok;
        }
        if (dwIndex < dwCount)
            for (unsigned long i = dwIndex; i + 1 < dwCount; ++i)
                lpData[i] = lpData[i + 1];
        --dwCount;
        return Res_Ok;
    }

    Result DeleteLast()
    {
        if (dwCount)
            --dwCount;
        return Res_Ok;
    }

    Result DeleteAll()
    {
        ReleaseBlock();
        return Res_Ok;
    }

    // Keeps the block and its capacity for refilling, where DeleteAll frees both. The dropped
    // elements are not destroyed here, so whatever they own stays alive until they are overwritten
    // or the block is freed.
    Result Reset()
    {
        dwCount = 0;
        return Res_Ok;
    }

    T* Get(unsigned long dwIndex) { return dwIndex < dwCount ? &lpData[dwIndex] : nullptr; }
    const T* Get(unsigned long dwIndex) const { return dwIndex < dwCount ? &lpData[dwIndex] : nullptr; }
    // Gives a pointer, not a reference, and expects an index in range. Get is the form that
    // answers a bad index with null.
    T* operator[](unsigned long dwIndex)
    {
        CORE_ASSERT(dwIndex < dwCount && "TArray index out of range");
        return &lpData[dwIndex];
    }
    const T* operator[](unsigned long dwIndex) const
    {
        CORE_ASSERT(dwIndex < dwCount && "TArray index out of range");
        return &lpData[dwIndex];
    }
    T* GetLast() { return dwCount ? &lpData[dwCount - 1] : nullptr; }
    unsigned long GetNumItems() const { return dwCount; }

    // Beyond the interface every owner uses: the block itself (renderers hand
    // it to the device), its capacity and the grow step.
    T* GetData() { return lpData; }
    const T* GetData() const { return lpData; }
    unsigned long GetCapacity() const { return dwCapacity; }
    unsigned long GetGrowStep() const { return dwGrowStep; }
    // Takes effect at the next growth; the present block is not resized.
    void SetGrowStep(unsigned long dwStep) { dwGrowStep = dwStep; }

private:
    static T* Allocate(unsigned long n)
    {
        T* lpBlock;
        if (AllocationFailsForTests())
            return nullptr;
        // Plain elements get raw, unset memory, while other types are default-constructed and so
        // need a default constructor. The count is widened before the multiplication, so the size
        // is computed in size_t.
        if constexpr (bPlain)
            lpBlock = static_cast<T*>(::operator new(sizeof(T) * static_cast<size_t>(n), std::nothrow));
        else
            lpBlock = new (std::nothrow) T[n];
        if (lpBlock)
            CORE_TEMPLATES_TRACK(lpBlock, sizeof(T) * static_cast<size_t>(n));
        return lpBlock;
    }

    static void Free(T* lpBlock)
    {
        if (!lpBlock)
            return;
        CORE_TEMPLATES_UNTRACK(lpBlock);
        if constexpr (bPlain)
            ::operator delete(lpBlock);
        else
            delete[] lpBlock;
    }

    bool Grow(unsigned long dwNewCapacity)
    {
        // Also refuses a requested capacity that wrapped round to a value no larger than the
        // count.
        if (dwNewCapacity <= dwCount)
            return false; // a grow step of 0 cannot make room
        // The new block is obtained before the old one is touched, so a failure leaves the array
        // as it was.
        T* lpBlock = Allocate(dwNewCapacity);
        if (!lpBlock)
            return false;
        if (dwCount)
        {
            if constexpr (bPlain)
                std::memcpy(static_cast<void*>(lpBlock), lpData, sizeof(T) * dwCount);
            else
                for (unsigned long i = 0; i < dwCount; ++i)
                    lpBlock[i] = std::move(lpData[i]); // elements that own storage hand it over
        }
        // Runs after the move, so the destructors of non-plain elements see their moved-from
        // state.
        Free(lpData);
        lpData = lpBlock;
        dwCapacity = dwNewCapacity;
        return true;
    }

    void ReleaseBlock()
    {
        Free(lpData);
        lpData = nullptr;
        dwCount = dwCapacity = 0;
    }

    // Expects the array to hold no block. The capacity is cut to the source's count, so spare room
    // is not copied.
    void CopyFrom(const TArray& kOther)
    {
        if (!kOther.dwCount)
            return;
        lpData = Allocate(kOther.dwCount);
        if (!lpData)
            return;
        dwCount = dwCapacity = kOther.dwCount;
        if constexpr (bPlain)
            std::memcpy(static_cast<void*>(lpData), kOther.lpData, sizeof(T) * dwCount);
        else
            for (unsigned long i = 0; i < dwCount; ++i)
                lpData[i] = kOther.lpData[i];
    }

    T* lpData;
    unsigned long dwCount;
    unsigned long dwCapacity;
    unsigned long dwGrowStep;
};

// ---------------------------------------------------------------------------
// TUserData: one untyped user pointer
// ---------------------------------------------------------------------------
class TUserData
{
public:
    TUserData() : lpUserData(nullptr) {}
    void* GetUserData(unsigned long dwIndex) const { return dwIndex == 0 ? lpUserData : nullptr; }
    // Stores the pointer without taking ownership; nothing here deletes it. Index 0 is the one
    // slot, and another index is refused.
    Result SetUserData(unsigned long dwIndex, void* lpData)
    {
        if (dwIndex != 0)
            return Res_Error;
        lpUserData = lpData;
        return Res_Ok;
    }

private:
    void* lpUserData;
};

// ---------------------------------------------------------------------------
// TPArray: ordered list of owned heap objects
// ---------------------------------------------------------------------------
// Copying is forbidden: a member-wise copy would share the elements and
// delete them twice.
template <class T, unsigned long Step = 128> class TPArray
{
public:
    TPArray() : lpItems(nullptr), dwCount(0), dwCapacity(0) {}
    ~TPArray() { DeleteAll(); }
    TPArray(const TPArray&) = delete;
    TPArray& operator=(const TPArray&) = delete;
    // Moving hands the elements over; the source is left empty.
    TPArray(TPArray&& kOther) noexcept : lpItems(kOther.lpItems), dwCount(kOther.dwCount), dwCapacity(kOther.dwCapacity)
    {
        kOther.lpItems = nullptr;
        kOther.dwCount = kOther.dwCapacity = 0;
    }
    TPArray& operator=(TPArray&& kOther) noexcept
    {
        if (this != &kOther)
        {
            DeleteAll();
            lpItems = kOther.lpItems;
            dwCount = kOther.dwCount;
            dwCapacity = kOther.dwCapacity;
            kOther.lpItems = nullptr;
            kOther.dwCount = kOther.dwCapacity = 0;
        }
        return *this;
    }

    T* Add()
    {
        // The object is created before its place in the table is secured, so a failed Append has
        // to undo both the tracking and the object.
        T* lpObject = AllocationFailsForTests() ? nullptr : new (std::nothrow) T;
        if (!lpObject)
            return nullptr;
        CORE_TEMPLATES_TRACK(lpObject, sizeof(T));
        if (!Append(lpObject))
        {
            CORE_TEMPLATES_UNTRACK(lpObject);
            delete lpObject;
            return nullptr;
        }
        return lpObject;
    }

    // Adopts an object created elsewhere; on failure it stays the caller's.
    T* Add(T* lpObject) { return Append(lpObject) ? lpObject : nullptr; }

    // A failed Add is passed over and the loop goes on. The result does not show this, but the
    // item count tells how many objects were made.
    Result AddMultiple(unsigned long n)
    {
        for (unsigned long i = 0; i < n; ++i)
            Add();
        return Res_Ok;
    }

    Result CreateMultiple(unsigned long n)
    {
        DeleteAll();
        return AddMultiple(n);
    }

    // Destroys the object and closes the gap in order, so A B C D without index 1 is A C D. Only
    // pointers move, and the addresses of the other objects stay valid. The former last slot may
    // keep a stale pointer, but it lies beyond the count and the next Append overwrites it.
    Result Delete(unsigned long dwIndex)
    {
        if (dwIndex >= dwCount)
            return Res_Error;
        DeleteObject(lpItems[dwIndex]);
        lpItems[dwIndex] = nullptr;
        for (unsigned long i = dwIndex; i + 1 < dwCount; ++i)
            lpItems[i] = lpItems[i + 1];
        --dwCount;
        return Res_Ok;
    }

    // Searches from the front and removes the first match. Res_Error means the object is not in
    // the list and has not been deleted.
    Result DeleteByAddress(T* lpObject)
    {
        for (unsigned long i = 0; i < dwCount; ++i)
            if (lpItems[i] == lpObject)
                return Delete(i);
        return Res_Error;
    }

    Result DeleteAll()
    {
        // The objects go first, since the table holds the pointers needed to reach them.
        for (unsigned long i = 0; i < dwCount; ++i)
        {
            DeleteObject(lpItems[i]);
            lpItems[i] = nullptr;
        }
        if (lpItems)
        {
            CORE_TEMPLATES_UNTRACK(lpItems);
            delete[] lpItems;
        }
        lpItems = nullptr;
        // The capacity must drop to 0 with the table, because Append relies on it to decide that a
        // new one is needed.
        dwCount = dwCapacity = 0;
        return Res_Ok;
    }

    T* Get(unsigned long dwIndex) const { return dwIndex < dwCount ? lpItems[dwIndex] : nullptr; }
    T* GetLast() const { return dwCount ? lpItems[dwCount - 1] : nullptr; }
    unsigned long GetNumItems() const { return dwCount; }
    T* operator[](unsigned long dwIndex) const
    {
        CORE_ASSERT(dwIndex < dwCount && "TPArray index out of range");
        return lpItems[dwIndex];
    }
    unsigned long GetCapacity() const { return dwCapacity; }

    // Swaps the two pointers and leaves the objects where they are, so pointers held elsewhere
    // still refer to the same objects.
    Result Switch(unsigned long a, unsigned long b)
    {
        if (a >= dwCount || b >= dwCount)
            return Res_Error;
        if (a != b)
        {
            T* lpTemp = lpItems[a];
            lpItems[a] = lpItems[b];
            lpItems[b] = lpTemp;
        }
        return Res_Ok;
    }

    // Exchanges neighbours up to the end, so the other items keep their order. For A B C D and
    // index 1 the steps are A C B D and A C D B.
    Result SendToEnd(unsigned long dwIndex)
    {
        if (dwCount <= 1)
            return Res_Ok;
        for (unsigned long j = dwIndex; j + 2 <= dwCount; ++j)
            Exchange(j, j + 1);
        return Res_Ok;
    }

    // The mirror of SendToEnd: for A B C D and index 2 the steps are A C B D and C A B D. The loop
    // stops at j = 1 because j is unsigned and the last exchange already reaches slot 0.
    Result SendToStart(unsigned long dwIndex)
    {
        if (dwCount <= 1)
            return Res_Ok;
        // Exchanges whose slots are not both in use are skipped, so a start
        // past the end behaves as a start at the last slot.
        for (unsigned long j = dwIndex < dwCount ? dwIndex : dwCount - 1; j >= 1; --j)
            Exchange(j, j - 1);
        return Res_Ok;
    }

private:
    // Unlike Switch it does not test the indices, so both slots must be in use.
    void Exchange(unsigned long a, unsigned long b)
    {
        T* lpTemp = lpItems[a];
        lpItems[a] = lpItems[b];
        lpItems[b] = lpTemp;
    }

    // The array ends its objects with plain delete, so an adopted object must have been made with
    // plain new.
    static void DeleteObject(T* lpObject)
    {
        if (!lpObject)
            return;
        CORE_TEMPLATES_UNTRACK(lpObject);
        delete lpObject;
    }

    bool Append(T* lpObject)
    {
        // The early test matters, because a replaced table can hold one slot fewer than dwCapacity
        // records. With step 128 the second table has 127 + 128 = 255 slots against a recorded
        // 256, and index 254 is the last one written before the next replacement.
        if (dwCount + 1 >= dwCapacity)
        {
            // The new table holds count + step slots; the recorded capacity
            // grows by the step (so with step 2 the table is replaced at the
            // 1st, 2nd, 4th, 6th ... Add).
            unsigned long dwSlots = dwCount + Step;
            // Failing here changes nothing, so the list stays usable and the caller still owns the
            // object.
            T** lpTable = AllocationFailsForTests() ? nullptr : new (std::nothrow) T*[dwSlots];
            if (!lpTable)
                return false;
            CORE_TEMPLATES_TRACK(lpTable, sizeof(T*) * static_cast<size_t>(dwSlots));
            for (unsigned long i = 0; i < dwCount; ++i)
            {
                // Growth moves pointers, not objects, so a T* obtained earlier stays valid, unlike
                // an element pointer of TArray.
                lpTable[i] = lpItems[i];
                lpItems[i] = nullptr;
            }
            if (lpItems)
            {
                CORE_TEMPLATES_UNTRACK(lpItems);
                delete[] lpItems;
            }
            lpItems = lpTable;
            dwCapacity += Step;
        }
        lpItems[dwCount++] = lpObject;
        return true;
    }

    T** lpItems;
    unsigned long dwCount;
    // Steps granted so far, used for the growth test; it is not the exact length of the table.
    unsigned long dwCapacity;
};

#include "core_templates_pool.h"
#include "core_templates_matrix.h"
