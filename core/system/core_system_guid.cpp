/*
 * Creates 16-byte identifiers, converts them to and from hexadecimal text and compares them; a
 * separate class hashes narrow strings into a small range. A default-constructed identifier is
 * already a newly generated one, and CreateFromString then overwrites it group by group.
 */
#include "core_system_guid.h"

#include <windows.h>
#include <objbase.h>
#include <cstdio>
#include <cstring>

static_assert(sizeof(CSys_Guid) == 16, "an identifier is the 16 bytes of a GUID");

CSys_Guid::CSys_Guid() { Create(); }

Result CSys_Guid::Create()
{
    GUID kGuid{};
    CoCreateGuid(&kGuid);
    static_assert(sizeof(kGuid) == sizeof(CSys_Guid), "same size");
    // The raw copy relies on the fields having the size and order of a GUID without padding, which
    // the size checks guard.
    std::memcpy(this, &kGuid, sizeof(kGuid));
    return Res_Ok;
}

Result CSys_Guid::WriteToString(wchar_t* lpBuffer, unsigned long dwSize)
{
    if (!lpBuffer || !dwSize)
        return Res_Error;
    // The full text needs 37 characters with its terminator. With dwSize 36 the call returns 36
    // and the last digit gives way to the terminator.
    int iWritten = _snwprintf(lpBuffer, dwSize, L"%08x-%04x-%04x-%04x-%02x%02x%02x%02x%02x%02x",
                              static_cast<unsigned>(dwData1), wData2, wData3, wData4, bData5[0], bData5[1], bData5[2],
                              bData5[3], bData5[4], bData5[5]);
    // A buffer too small for the text keeps what fits, terminated.
    if (iWritten < 0 || static_cast<unsigned long>(iWritten) >= dwSize)
        lpBuffer[dwSize - 1] = 0;
    return Res_Ok;
}

Result CSys_Guid::CreateFromString(const wchar_t* lpText, unsigned long)
{
    // Groups that the text does not supply are left as they were.
    if (!lpText)
        return Res_Ok;
    // %x stores a whole unsigned int, so the narrower fields cannot be read into directly. For
    // "12ab-34" iRead is 2: dwData1 becomes 0x12ab, wData2 becomes 0x34 and the rest stays.
    unsigned int kValues[10];
    int iRead = swscanf(lpText, L"%8x-%4x-%4x-%4x-%2x%2x%2x%2x%2x%2x", &kValues[0], &kValues[1], &kValues[2],
                        &kValues[3], &kValues[4], &kValues[5], &kValues[6], &kValues[7], &kValues[8], &kValues[9]);
    if (iRead > 0)
        dwData1 = kValues[0];
    if (iRead > 1)
        wData2 = static_cast<unsigned short>(kValues[1]);
    if (iRead > 2)
        wData3 = static_cast<unsigned short>(kValues[2]);
    if (iRead > 3)
        wData4 = static_cast<unsigned short>(kValues[3]);
    for (int i = 4; i < iRead; ++i)
        bData5[i - 4] = static_cast<unsigned char>(kValues[i]);
    return Res_Ok;
}

int CSys_Guid::operator==(const CSys_Guid& kOther) const
{
    return dwData1 == kOther.dwData1 && wData2 == kOther.wData2 && wData3 == kOther.wData3 &&
           wData4 == kOther.wData4 && std::memcmp(bData5, kOther.bData5, sizeof(bData5)) == 0;
}

int CSys_Guid::operator!=(const CSys_Guid& kOther) const { return !(*this == kOther); }

CSys_Hash::CSys_Hash() : dwConstant(65599) {}

Result CSys_Hash::SetConstant(unsigned long dwValue)
{
    dwConstant = dwValue;
    return Res_Ok;
}

unsigned long CSys_Hash::GetConstant() { return dwConstant; }

unsigned long CSys_Hash::GetValue(const char* lpText)
{
    unsigned long dwHash = 0;
    // Characters count as signed, so codes above 127 add negative values, and the product wraps on
    // overflow. With the default constant "ab" gives 97 * 65599 + 98 = 6363201, and % 383 makes
    // that 39.
    if (lpText)
        for (; *lpText; ++lpText)
            dwHash = dwHash * dwConstant + static_cast<unsigned long>(static_cast<long>(static_cast<signed char>(*lpText)));
    return dwHash % 383;
}
