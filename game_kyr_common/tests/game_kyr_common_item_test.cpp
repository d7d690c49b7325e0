// The item record and the system data holder.
#include "game_kyr_common_item.h"
#include "game_kyr_common_systemdata.h"

#include "ulmex_kyr_test_records.h"

#include <gtest/gtest.h>

using kyrtest::Lines;

TEST(Item, ConstructedZeroAndCopied)
{
    CKyrCommon_Item kItem;
    EXPECT_EQ(kItem.GetType(), 0u);
    EXPECT_EQ(kItem.GetFlags(), 0u);
    EXPECT_EQ(kItem.SetFlags(0xA5u), Res_Ok);
    CKyrCommon_Item kCopy(kItem), kAssigned;
    kAssigned = kItem;
    EXPECT_EQ(kCopy.GetFlags(), 0xA5u);
    EXPECT_EQ(kAssigned.GetFlags(), 0xA5u);
    // Remove reports success yet leaves the flags as they were.
    EXPECT_EQ(kItem.Remove(), Res_Ok);
    EXPECT_EQ(kItem.GetFlags(), 0xA5u);
}

TEST(Item, LoadConsumesItsBlockAndStoresNothing)
{
    // The texts cover an empty block, a keyword with a good, a missing and a non-numeric value,
    // and a nested block whose closing brace must not be taken for the item's own.
    const wchar_t* kTexts[] = {
        L"{\n}\nafter\n",
        L"{\nability_accuracy: 12\nability_accuracy:\nability_accuracy: x y z\n}\nafter\n",
        L"{\nability_accuracy: 3\n{\nnested: 1\n}\nother: 2\n}\nafter\n",
    };
    for (const wchar_t* lpText : kTexts)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(lpText)));
        CKyrCommon_Item kItem;
        // A value other than the constructed 0 shows whether Load resets or overwrites the flags.
        kItem.SetFlags(7);
        std::vector<unsigned char> kBytes = {0xFF, 0xFE};
        for (const wchar_t* p = lpText; *p; ++p)
        {
            // The carriage return goes in as a full two-byte UTF-16 unit ahead of the line feed,
            // since a single byte would shift everything after it.
            if (*p == L'\n')
                kBytes.insert(kBytes.end(), {'\r', 0});
            kBytes.push_back(static_cast<unsigned char>(*p));
            kBytes.push_back(0);
        }
        CFile_Parser kParser;
        kParser.AddMemory(kBytes.data(), static_cast<unsigned long>(kBytes.size()));
        EXPECT_EQ(kItem.Load(&kParser, nullptr), Res_Ok);
        EXPECT_EQ(kItem.GetType(), 0u);
        EXPECT_EQ(kItem.GetFlags(), 7u);
        wchar_t szLine[Parser_LineSize];
        do
            szLine[0] = 0;
        while (kParser.GetBlockLine(szLine) == Res_Ok && !szLine[0]); // a CR LF leaves an empty line
        // Reaching this line proves that Load stopped right behind the item's own brace.
        EXPECT_STREQ(szLine, L"after");
    }
}

TEST(Item, SaveWritesExactlyTwoBraces)
{
    CKyrCommon_Item kItem;
    // Flags are set although the output must not mention them: two brace lines are all that Save
    // writes.
    kItem.SetFlags(3);
    EXPECT_EQ(kyrtest::SavedLines(kItem), Lines({L"\t{", L"\t}"}));
    CFile_Parser kTarget;
    CFile_Saver kSaver;
    kSaver.SaveToMemory(&kTarget, 0);
    // The first write succeeds and the second fails, so Save can't base its result on the first
    // alone.
    CFile_Saver::SetWriteFailureForTests(2);
    EXPECT_EQ(kItem.Save(&kSaver), Res_Error);
    CFile_Saver::SetWriteFailureForTests(0);
}

TEST(SystemData, NullPointerCopiedByAssignment)
{
    CKyrCommon_SystemData kData;
    EXPECT_EQ(kData.GetData(), nullptr);
    int iValue = 0;
    kData.SetData(&iValue);
    CKyrCommon_SystemData kOther;
    kOther = kData;
    // The address itself is compared: assignment shares the target and doesn't copy the integer.
    EXPECT_EQ(kOther.GetData(), &iValue);
}
