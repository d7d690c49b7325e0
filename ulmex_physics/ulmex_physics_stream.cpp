/*
 * Carries typed reads and stores over one in-memory Parser buffer. Reads of a value or block go
 * through Take, which hands over the full count or refuses, while the stores go through
 * storeBuffer, which appends. Both work on the same buffer, so stored bytes become readable once
 * the read offset stands before them.
 */
#include "ulmex_physics_stream.h"

#include <cstring>

UserStream::UserStream() {}

UserStream::UserStream(const wchar_t* lpPath, bool bLoad)
{
    if (bLoad && lpPath)
    {
        Parser.Load(lpPath, 1);
        Parser.SetOffset(0);
    }
}

UserStream::~UserStream() { Parser.Close(); }

bool UserStream::Take(void* lpTo, unsigned long dwBytes) const
{
    if (readAvailable() < dwBytes)
        return false;
    return Parser.Read(lpTo, dwBytes) == Res_Ok;
}

NxU32 UserStream::readAvailable() const
{
    unsigned long dwSize = Parser.GetSize(), dwOffset = Parser.GetOffset();
    // Compared before subtracting: both are unsigned, so an offset past the end would wrap to a
    // huge count.
    return dwOffset < dwSize ? static_cast<NxU32>(dwSize - dwOffset) : 0;
}

// kValue must stay a reference: Take and the variable are arguments of one call, and a copy could
// be made before Take has filled it.
template <class T> static T ReadValue(bool bOk, const T& kValue) { return bOk ? kValue : T(0); }

NxU8 UserStream::readByte() const
{
    NxU8 b = 0;
    return ReadValue(Take(&b, 1), b);
}

NxU16 UserStream::readWord() const
{
    NxU16 w = 0;
    return ReadValue(Take(&w, 2), w);
}

NxU32 UserStream::readDword() const
{
    NxU32 d = 0;
    return ReadValue(Take(&d, 4), d);
}

NxF32 UserStream::readFloat() const
{
    NxF32 f = 0;
    return ReadValue(Take(&f, 4), f);
}

NxF64 UserStream::readDouble() const
{
    NxF64 f = 0;
    return ReadValue(Take(&f, 8), f);
}

void UserStream::readBuffer(void* lpTo, NxU32 dwBytes) const
{
    if (lpTo && dwBytes)
        Take(lpTo, dwBytes);
}

NxStream& UserStream::storeByte(NxU8 b) { return storeBuffer(&b, 1); }
NxStream& UserStream::storeWord(NxU16 w) { return storeBuffer(&w, 2); }
NxStream& UserStream::storeDword(NxU32 d) { return storeBuffer(&d, 4); }
NxStream& UserStream::storeFloat(NxF32 f) { return storeBuffer(&f, 4); }
NxStream& UserStream::storeDouble(NxF64 f) { return storeBuffer(&f, 8); }

NxStream& UserStream::storeBuffer(const void* lpFrom, NxU32 dwBytes)
{
    if (lpFrom && dwBytes)
        Parser.AddMemory(lpFrom, dwBytes);
    return *this;
}

Result UserStream::Load(CFile_Parser*, CFile_IOCallback*) { return Res_Ok; }
Result UserStream::Save(CFile_Saver*) { return Res_Ok; }
