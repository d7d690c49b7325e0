// CSys_Buffer: a plain owned byte block, laid out like a TArray of bytes.
#pragma once

#include "core_api.h"

class CORE_API CSys_Buffer
{
public:
    CSys_Buffer() : lpData(nullptr), dwSize(0), dwCapacity(0), dwGrowStep(128) {}
    ~CSys_Buffer();
    CSys_Buffer(const CSys_Buffer&) = delete;
    CSys_Buffer& operator=(const CSys_Buffer&) = delete;

    unsigned char* GetData() { return lpData; }
    const unsigned char* GetData() const { return lpData; }
    unsigned long GetSize() const { return dwSize; }

    // Sets the size, keeping the bytes that remain; new bytes are 0.
    // Res_Error (buffer unchanged) when the memory cannot be had.
    Result Resize(unsigned long dwNewSize);
    // Appends dwBytes bytes.
    Result Append(const void* lpBytes, unsigned long dwBytes);

private:
    unsigned char* lpData;
    unsigned long dwSize;
    unsigned long dwCapacity;
    unsigned long dwGrowStep;
};
