// TMap: a fixed-capacity pool of records addressed by order index. Allocate
// makes the records once, with an index table (order index -> record slot)
// and a free list of slots; Add takes the first free slot and gives it the
// next order index; Remove shifts the later order indices down and returns
// the slot. A record is constructed when its slot is first taken and then
// reused as it is: the owner clears a record it takes.
#pragma once

#include "core_api.h"
#include "core_templates.h"

#include <new>

template <class T> class TMap
{
public:
    TMap()
        : lpRecords(nullptr), lpIndex(nullptr), lpFree(nullptr), dwCount(0), dwCapacity(0), dwNumFree(0),
          dwConstructed(0)
    {
    }
    ~TMap() { DeleteAll(); }
    TMap(const TMap&) = delete;
    TMap& operator=(const TMap&) = delete;

    // Room for n records, all free, count 0. The records of an earlier
    // Allocate of the same size are kept; Res_Error (and an empty map) when
    // the memory cannot be had.
    Result Allocate(unsigned long n)
    {
        if (n != dwCapacity || !lpRecords)
        {
            DeleteAll();
            if (!n)
                return Res_Ok;
            lpRecords = static_cast<T*>(::operator new(sizeof(T) * n, std::nothrow));
            lpIndex = new (std::nothrow) unsigned long[n];
            lpFree = new (std::nothrow) unsigned long[n];
            if (!lpRecords || !lpIndex || !lpFree)
            {
                DeleteAll();
                return Res_Error;
            }
            dwCapacity = n;
        }
        for (unsigned long i = 0; i < n; ++i)
        {
            lpIndex[i] = 0xFFFFFFFF;
            lpFree[i] = n - 1 - i; // popped from the end: slot 0 first
        }
        dwNumFree = n;
        dwCount = 0;
        return Res_Ok;
    }

    // The record of the next order index, or null when the map is full.
    T* Add()
    {
        if (!dwNumFree)
            return nullptr;
        const unsigned long dwSlot = lpFree[--dwNumFree];
        // Fresh slots come in order, after every slot ever taken.
        if (dwSlot >= dwConstructed)
        {
            new (&lpRecords[dwSlot]) T();
            dwConstructed = dwSlot + 1;
        }
        lpIndex[dwCount++] = dwSlot;
        return &lpRecords[dwSlot];
    }

    // Removes the record of that order index; the later ones move down.
    Result Remove(unsigned long dwOrder)
    {
        if (dwOrder >= dwCount)
            return Res_Error;
        lpFree[dwNumFree++] = lpIndex[dwOrder];
        for (unsigned long i = dwOrder; i + 1 < dwCount; ++i)
            lpIndex[i] = lpIndex[i + 1];
        lpIndex[--dwCount] = 0xFFFFFFFF;
        return Res_Ok;
    }

    // No range test.
    T& operator[](unsigned long dwOrder) { return lpRecords[lpIndex[dwOrder]]; }
    const T& operator[](unsigned long dwOrder) const { return lpRecords[lpIndex[dwOrder]]; }
    // Null when the index is not below the count.
    T* Get(unsigned long dwOrder) { return dwOrder < dwCount ? &lpRecords[lpIndex[dwOrder]] : nullptr; }

    unsigned long GetNumItems() const { return dwCount; }
    unsigned long GetCapacity() const { return dwCapacity; }
    int IsFull() const { return dwNumFree == 0 ? 1 : 0; }

    // Frees the records and the tables; count and capacity 0.
    Result DeleteAll()
    {
        for (unsigned long i = 0; i < dwConstructed; ++i)
            lpRecords[i].~T();
        ::operator delete(lpRecords);
        delete[] lpIndex;
        delete[] lpFree;
        lpRecords = nullptr;
        lpIndex = lpFree = nullptr;
        dwCount = dwCapacity = dwNumFree = dwConstructed = 0;
        return Res_Ok;
    }

private:
    T* lpRecords;
    unsigned long* lpIndex;
    unsigned long* lpFree;
    unsigned long dwCount;
    unsigned long dwCapacity;
    unsigned long dwNumFree;
    unsigned long dwConstructed;
};
