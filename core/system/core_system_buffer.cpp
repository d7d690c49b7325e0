// Owned byte block.
#include "core_system_buffer.h"

#include "core_system_memory.h"

#include <cstring>
#include <new>

namespace
{
// Unregisters the block from the tracker before deleting it, mirroring the AddAllocation and
// IncreaseMemoryCount pair in Resize.
void FreeBlock(unsigned char* lpBlock)
{
    if (!lpBlock)
        return;
    if (MM)
        MM->RemoveAllocation(lpBlock);
    DecreaseMemoryCount();
    delete[] lpBlock;
}
} // namespace

CSys_Buffer::~CSys_Buffer()
{
    FreeBlock(lpData);
    lpData = nullptr;
    dwSize = dwCapacity = 0;
}

Result CSys_Buffer::Resize(unsigned long dwNewSize)
{
    if (dwNewSize > dwCapacity)
    {
        // The sum is taken in 64 bits so it cannot wrap. With the step of 128, growing an empty
        // buffer to 100 reserves 228 bytes, and later sizes up to 228 reuse that block.
        unsigned long long qwCapacity = static_cast<unsigned long long>(dwNewSize) + dwGrowStep;
        if (qwCapacity > 0xFFFFFFFFull)
            qwCapacity = dwNewSize;
        unsigned char* lpBlock = new (std::nothrow) unsigned char[static_cast<size_t>(qwCapacity)];
        if (!lpBlock)
            return Res_Error;
        if (MM)
            MM->AddAllocation(lpBlock, L"core_system_buffer", static_cast<unsigned long>(qwCapacity), __LINE__, 1, L"");
        IncreaseMemoryCount();
        if (dwSize)
            std::memcpy(lpBlock, lpData, dwSize);
        // The old block goes only after its bytes are copied.
        FreeBlock(lpData);
        lpData = lpBlock;
        dwCapacity = static_cast<unsigned long>(qwCapacity);
    }
    // Runs even without a new block, since an earlier shrink leaves old bytes beyond dwSize.
    if (dwNewSize > dwSize)
        std::memset(lpData + dwSize, 0, dwNewSize - dwSize);
    dwSize = dwNewSize;
    return Res_Ok;
}

Result CSys_Buffer::Append(const void* lpBytes, unsigned long dwBytes)
{
    if (!dwBytes)
        return Res_Ok;
    // Subtracting from the limit tests the sum without overflowing it.
    if (!lpBytes || dwBytes > 0xFFFFFFFFul - dwSize)
        return Res_Error;
    unsigned long dwOld = dwSize;
    if (!Resize(dwSize + dwBytes))
        return Res_Error;
    std::memcpy(lpData + dwOld, lpBytes, dwBytes);
    return Res_Ok;
}
