// An item record of the shared records: four 32-bit values that are copied
// and otherwise kept as they are. Its stored form is an empty block; loading
// consumes the item's block and stores nothing.
#pragma once

#include "game_kyr_common_api.h"

#include "core_file_ioobject.h"

class GAME_KYR_COMMON_API CKyrCommon_Item : public CFile_IOObject
{
public:
    // All four values 0.
    CKyrCommon_Item();
    CKyrCommon_Item(const CKyrCommon_Item& kOther);
    CKyrCommon_Item& operator=(const CKyrCommon_Item& kOther);
    ~CKyrCommon_Item() override;

    unsigned long GetType() const { return dwType; }
    unsigned long GetFlags() const { return dwFlags; }
    Result SetFlags(unsigned long dwValue);
    // Changes nothing. Res_Ok.
    Result Remove();

    // Reads the block's lines up to its "}" (or the end of the data) and
    // drops them, "ability_accuracy:" lines included; the parser stands after
    // the item's "}". Res_Ok.
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    // Exactly a "{" and a "}" line. Res_Error when the block cannot be opened
    // or a write failed.
    Result Save(CFile_Saver* lpSaver) override;

private:
    unsigned long dwType;
    unsigned long dwFlags;
    unsigned long dwValue1;
    unsigned long dwValue2;
};
