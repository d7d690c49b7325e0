/*
 * Keeps four plain values in memory but none of them in storage: Save writes an empty block and
 * Load reads a block away without touching the members. A record that is saved and loaded into a
 * new item therefore comes back with zeros.
 */
#include "game_kyr_common_item.h"

#include "game_kyr_common_blocks.h"

#include "core_file_parser.h"
#include "core_file_saver.h"

// Of the four, only the flags have a setter; the others change by assignment from another item.
CKyrCommon_Item::CKyrCommon_Item() : dwType(0), dwFlags(0), dwValue1(0), dwValue2(0) {}

CKyrCommon_Item::CKyrCommon_Item(const CKyrCommon_Item& kOther)
    : CFile_IOObject(kOther), dwType(kOther.dwType), dwFlags(kOther.dwFlags), dwValue1(kOther.dwValue1),
      dwValue2(kOther.dwValue2)
{
}

CKyrCommon_Item& CKyrCommon_Item::operator=(const CKyrCommon_Item& kOther)
{
    dwType = kOther.dwType;
    dwFlags = kOther.dwFlags;
    dwValue1 = kOther.dwValue1;
    dwValue2 = kOther.dwValue2;
    return *this;
}

CKyrCommon_Item::~CKyrCommon_Item() {}

// Replaces the whole value; bits set before are not merged in.
Result CKyrCommon_Item::SetFlags(unsigned long dwValue)
{
    dwFlags = dwValue;
    return Res_Ok;
}

Result CKyrCommon_Item::Remove() { return Res_Ok; }

Result CKyrCommon_Item::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    // Nothing of the block is kept, "ability_accuracy:" values included.
    if (!lpParser)
        return Res_Ok;
    wchar_t szLine[Parser_LineSize];
    CKyrCommon_BlockReader kBlock(lpParser);
    // Next does all the work, nested blocks included, so the caller's following read starts beyond
    // this item.
    while (kBlock.Next(szLine))
    {
    }
    return Res_Ok;
}

Result CKyrCommon_Item::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver || lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    if (lpSaver->EndBlock() != Res_Ok)
        return Res_Error;
    return lpSaver->HasWriteFailed() ? Res_Error : Res_Ok;
}
