// Storage kept from deleted records of one large class, reused by the next
// ones: loading templates again then writes memory already in use instead
// of asking the system for fresh pages on every record. Not part of the
// library's interface.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

// Keeps at most dwMaxKept blocks of dwRecordSize bytes; other sizes (a
// derived class) go straight to the heap. Thread-safe.
class CDataBase_RecordStorage
{
public:
    CDataBase_RecordStorage(std::size_t dwRecordSizeIn, std::size_t dwMaxKeptIn)
        : dwRecordSize(dwRecordSizeIn), dwMaxKept(dwMaxKeptIn)
    {
    }

    void* Take(std::size_t dwSize)
    {
        if (dwSize == dwRecordSize)
        {
            std::lock_guard<std::mutex> kLock(kMutex);
            if (!kFree.empty())
            {
                void* lpMemory = kFree.back();
                kFree.pop_back();
                return lpMemory;
            }
        }
        return std::malloc(dwSize);
    }

    void Give(void* lpMemory, std::size_t dwSize)
    {
        if (!lpMemory)
            return;
        if (dwSize == dwRecordSize)
        {
            std::lock_guard<std::mutex> kLock(kMutex);
            if (kFree.size() < dwMaxKept)
            {
                kFree.reserve(dwMaxKept);
                kFree.push_back(lpMemory);
                return;
            }
        }
        std::free(lpMemory);
    }

    // The blocks kept now.
    std::size_t GetNumKept()
    {
        std::lock_guard<std::mutex> kLock(kMutex);
        return kFree.size();
    }

private:
    const std::size_t dwRecordSize;
    const std::size_t dwMaxKept;
    std::mutex kMutex;
    std::vector<void*> kFree;
};

// The storage of class T's records, made on first use with room for
// dwMaxKept of them; it lives as long as the process (records may be deleted
// while it ends).
template <class T> CDataBase_RecordStorage& DataBase_RecordStorage(std::size_t dwMaxKept)
{
    static CDataBase_RecordStorage* s_lpStorage = new CDataBase_RecordStorage(sizeof(T), dwMaxKept);
    return *s_lpStorage;
}
