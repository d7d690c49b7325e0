// 128-bit identifiers with a text form, and a small string hash.
#pragma once

#include "core_api.h"

class CORE_API CSys_Guid
{
public:
    CSys_Guid();

    Result Create();
    // "%08x-%04x-%04x-%04x-%02x%02x%02x%02x%02x%02x": 36 characters.
    Result WriteToString(wchar_t* lpBuffer, unsigned long dwSize);
    Result CreateFromString(const wchar_t* lpText, unsigned long dwSize);

    int operator==(const CSys_Guid& kOther) const;
    int operator!=(const CSys_Guid& kOther) const;

    unsigned long dwData1;
    unsigned short wData2;
    unsigned short wData3;
    unsigned short wData4;
    // Together with wData4 these bytes cover the eight bytes of a GUID's last member, so the
    // fields must keep this order.
    unsigned char bData5[6];
};

class CORE_API CSys_Hash
{
public:
    CSys_Hash();

    Result SetConstant(unsigned long dwConstant);
    unsigned long GetConstant();
    // Gives 0 to 382, and 0 for null or empty text. Values made with different constants cannot be
    // compared.
    unsigned long GetValue(const char* lpText);

private:
    unsigned long dwConstant;
};
