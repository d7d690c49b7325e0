// The character record: its reader over a table of blocks, a full character
// through Save and Load, copies, and Save's report of a failed write.
#include "game_kyr_common_character.h"

#include "game_kyr_common_test_characters.h"

#include "ulmex_kyr_test_records.h"

#include <gtest/gtest.h>

using kyrtest::Lines;
using kyrtest::LoadText;
using kyrtest::SavedLines;

namespace
{
// Only the low 32 bits are set although entity identifiers are 64 bits wide, so this is not the
// same value as a 64-bit -1.
const unsigned long long kNoEntity = 0xFFFFFFFFull;

// Checks the first and the last of the twelve numbers in a "data:" line, position x and front z,
// so a shifted or shortened read shows up in one of them.
void ExpectVS(const CMath_VectorSpace& k, float fX, float fFrontZ)
{
    EXPECT_EQ(k.kPosition.x, fX);
    EXPECT_EQ(k.kFront.z, fFrontZ);
}

int ConfigInt(CKyrCommon_Character& k, const wchar_t* lpPath)
{
    // The start value equals none of the numbers the tests expect, so a read that stores nothing
    // fails the comparison.
    int iValue = -12345;
    k.GetConfig()->ReadInt(lpPath, iValue);
    return iValue;
}

// One row of the reader table: a text to load and a check to run on the loaded character. The
// check is a plain function pointer, so its lambda can't capture anything.
struct SCharacterCase
{
    const char* lpName;
    std::wstring kText;
    void (*lpExpect)(CKyrCommon_Character&);
};

// The block a settings tree with one integer key writes, lines joined by "\n".
std::wstring ConfigBlock(const wchar_t* lpKey, int iValue)
{
    CSys_Config kConfig;
    kConfig.WriteInt(lpKey, iValue);
    std::wstring k = kyrcommontest::SavedText(kConfig);
    // Saved text ends its lines with CR LF, while the case texts this block is spliced into use a
    // lone LF. Each pass removes one pair, so searching again from the start still ends.
    for (size_t i; (i = k.find(L"\r\n")) != std::wstring::npos;)
        k.replace(i, 2, L"\n");
    return k;
}

// The next line that is not empty (a CR LF line end leaves one).
std::wstring NextLine(CFile_Parser& kParser)
{
    // The buffer is emptied before each read, so a read that stores nothing never leaves
    // uninitialised characters to test or return. A failed read also ends the loop, which keeps it
    // from spinning at the end of the input.
    wchar_t szLine[Parser_LineSize];
    do
        szLine[0] = 0;
    while (kParser.GetBlockLine(szLine) == Res_Ok && !szLine[0]);
    return szLine;
}

// The keyword lines of a saved character, in their order.
Lines KeywordLines(const Lines& kLines)
{
    // A line counts when it starts with exactly one tab and "add" and its first colon is its last
    // character. "\taddvs:" passes; "\tadditem: 1049" fails because text follows the colon, and a
    // deeper line fails because of its second tab. The prefix test runs first, so size() - 1 is
    // never reached for an empty line.
    Lines k;
    for (const std::wstring& kLine : kLines)
        if (kLine.rfind(L"\tadd", 0) == 0 && kLine.find(L':') == kLine.size() - 1)
            k.push_back(kLine);
    return k;
}
} // namespace

TEST(Character, ConstructedWithResetPlacementAndNoEntity)
{
    std::unique_ptr<CKyrCommon_Character> lpCharacter(new CKyrCommon_Character);
    EXPECT_EQ(lpCharacter->GetControlledEntity(), kNoEntity);
    // A -1 widened to 64 bits would have its upper half set and fail here.
    EXPECT_EQ(lpCharacter->GetControlledEntity() >> 32, 0ull);
    ExpectVS(lpCharacter->GetVS(), 0.0f, 1.0f);
    EXPECT_EQ(lpCharacter->GetVS().kRight.x, 1.0f);
    EXPECT_EQ(lpCharacter->GetConfig()->GetTree()->GetRootFolder()->kKeys.GetNumItems(), 0u);
}

// Each text is loaded into a fresh character and must return Res_Ok, even when it holds unknown
// lines or is cut off: the reader keeps what it understood instead of rejecting the input.
TEST(Character, ReaderCases)
{
    const SCharacterCase kCases[] = {
        {"only the braces", L"{\n}\n",
         [](CKyrCommon_Character& k) {
             ExpectVS(k.GetVS(), 0.0f, 1.0f);
             // The name is compared with that of newly built creature data, so the test doesn't
             // depend on what the default name is.
             std::unique_ptr<CDataBase_CreatureData> lpFresh(new CDataBase_CreatureData);
             EXPECT_STREQ(k.GetData().szName, lpFresh->szName);
         }},
        {"keywords reversed",
         L"{\naddvs:\n{\ndata: 5 0 0 1 0 0 0 1 0 0 0 -1\n}\naddplayerdata:\n{\ndifficulty: hard\n}\n"
         L"addcreaturedata:\n{\nsetname: Tam\n}\naddcharacterconfig:\n" +
             ConfigBlock(L"a", 4) + L"}\n",
         [](CKyrCommon_Character& k) {
             // The placement comes first and the settings last here, the reverse of the order Save
             // uses, so the reader must pick blocks by keyword and not by position.
             ExpectVS(k.GetVS(), 5.0f, -1.0f);
             EXPECT_EQ(ConfigInt(k, L"a"), 4);
             EXPECT_EQ(k.GetPlayerData().GetDifficulty(), 2u);
             EXPECT_STREQ(k.GetData().szName, L"Tam");
         }},
        {"two addvs: the second wins",
         L"{\naddvs:\n{\ndata: 1 0 0 1 0 0 0 1 0 0 0 1\n}\naddvs:\n{\ndata: 2 0 0 1 0 0 0 1 0 0 0 3\n}\n}\n",
         [](CKyrCommon_Character& k) { ExpectVS(k.GetVS(), 2.0f, 3.0f); }},
        {"unknown lines and blocks are skipped",
         L"{\nsetname: Nobody\naddfuture:\n{\nsetname: Inner\n{\n}\n}\naddcreaturedata:\n{\nsetname: Kept\n}\n"
         L"addvs:x\n}\n",
         [](CKyrCommon_Character& k) { EXPECT_STREQ(k.GetData().szName, L"Kept"); }},
        {"the file ends without its brace", L"{\naddcreaturedata:\n{\nsetname: Cut\n}\naddvs:\n{\ndata: 9",
         [](CKyrCommon_Character& k) {
             EXPECT_STREQ(k.GetData().szName, L"Cut");
             // The text stops after "data: 9". The 9 reaches position x, while the numbers that
             // never came keep their reset values, so front z is still 1.
             ExpectVS(k.GetVS(), 9.0f, 1.0f);
         }},
        {"a second config replaces the first",
         L"{\naddcharacterconfig:\n" + ConfigBlock(L"a", 4) + L"addcharacterconfig:\n" + ConfigBlock(L"b", 5) + L"}\n",
         [](CKyrCommon_Character& k) {
             // One key in the root means that "a" from the first block is gone; merging the two
             // blocks would give 2.
             EXPECT_EQ(k.GetConfig()->GetTree()->GetRootFolder()->kKeys.GetNumItems(), 1u);
             EXPECT_EQ(ConfigInt(k, L"b"), 5);
         }},
    };
    for (const SCharacterCase& kCase : kCases)
    {
        SCOPED_TRACE(kCase.lpName);
        std::unique_ptr<CKyrCommon_Character> lpCharacter(new CKyrCommon_Character);
        // The value has bits above the low 32, so clearing just the low half would leave
        // 0x12FFFFFFFF and fail the check.
        lpCharacter->SetControlledEntity(0x1234567890ull); // set before Load: cleared by it
        EXPECT_EQ(LoadText(*lpCharacter, kCase.kText), Res_Ok);
        EXPECT_EQ(lpCharacter->GetControlledEntity(), kNoEntity);
        kCase.lpExpect(*lpCharacter);
    }
}

TEST(Character, StopsAtItsOwnBraceAndLeavesTheRest)
{
    std::unique_ptr<CKyrCommon_Character> lpCharacter(new CKyrCommon_Character);
    // 0xFF 0xFE is the byte order mark of little-endian UTF-16. The loop then writes each
    // character as its low byte and a zero, which is right only for characters below 256.
    std::vector<unsigned char> kBytes = {0xFF, 0xFE};
    for (wchar_t c : std::wstring(L"{\r\naddcreaturedata:\r\n{\r\nsetname: A\r\n}\r\n}\r\nafter\r\n"))
    {
        kBytes.push_back(static_cast<unsigned char>(c));
        kBytes.push_back(0);
    }
    CFile_Parser kParser;
    kParser.AddMemory(kBytes.data(), static_cast<unsigned long>(kBytes.size()));
    lpCharacter->Load(&kParser, nullptr);
    // Load must consume its closing brace and nothing more, so that a caller can go on reading
    // from the same parser.
    EXPECT_EQ(NextLine(kParser), L"after");
}

TEST(Character, FullCharacterSurvivesSaveAndLoadInTheFixedOrder)
{
    std::unique_ptr<CKyrCommon_Character> lpFrom = kyrcommontest::FullCharacter();
    std::unique_ptr<CKyrCommon_Character> lpTo(new CKyrCommon_Character);
    const Lines kSaved = kyrtest::RoundTrip(*lpFrom, *lpTo);
    EXPECT_EQ(KeywordLines(kSaved),
              Lines({L"\taddcharacterconfig:", L"\taddcreaturedata:", L"\taddplayerdata:", L"\taddvs:"}));
    // Saving the loaded character again compares everything that Save writes, including members
    // the checks below don't name.
    EXPECT_EQ(SavedLines(*lpTo), kSaved) << "a second save differs: something was lost";
    // FullCharacter stores 7 plus the seed, and the default seed is 1.
    EXPECT_EQ(ConfigInt(*lpTo, L"camera\\distance"), 8);
    const CDataBase_CreatureData& kData = lpTo->GetData();
    // ASSERT stops at the first wrong slot, so a shifted array doesn't report a failure for slot
    // after slot.
    for (int i = 0; i < CDataBase_CreatureData::NumItems; ++i)
        ASSERT_EQ(kData.kItems[i].wItemTemplate, lpFrom->GetData().kItems[i].wItemTemplate) << "slot " << i;
    // Equipment slot i is filled with template 500 + i, so slot 19 holds 519.
    EXPECT_EQ(kData.kActiveItems[19].wItemTemplate, 519);
    EXPECT_EQ(lpTo->GetPlayerData().GetQuestState(200), CDataBase_PlayerData::QuestSolved);
    EXPECT_EQ(lpTo->GetPlayerData().GetReputation(0), lpFrom->GetPlayerData().GetReputation(0));
    EXPECT_EQ(lpTo->GetPlayerData().GetDifficulty(),
              static_cast<unsigned long>(CDataBase_PlayerData::DifficultyCustom));
    EXPECT_EQ(lpTo->GetPlayerData().GetTotalMonsterHealth(), 150u);
    // The floats are compared exactly, so the saved text must carry enough digits to read back the
    // same value.
    ExpectVS(lpTo->GetVS(), 1378.886963f, -0.139543f);
}

TEST(Character, CopiesTakeEveryMemberAndOwnTheirTree)
{
    std::unique_ptr<CKyrCommon_Character> lpFrom = kyrcommontest::FullCharacter(L"Copied", 3);
    lpFrom->SetControlledEntity(42);
    std::unique_ptr<CKyrCommon_Character> lpCopy(new CKyrCommon_Character(*lpFrom));
    std::unique_ptr<CKyrCommon_Character> lpAssigned(new CKyrCommon_Character);
    // This key exists only in the target. Assignment must replace the tree, since merging would
    // leave the key in the saved lines compared below.
    lpAssigned->GetConfig()->WriteInt(L"stale", 1);
    *lpAssigned = *lpFrom;
    const Lines kSaved = SavedLines(*lpFrom);
    for (CKyrCommon_Character* lpTarget : {lpCopy.get(), lpAssigned.get()})
    {
        EXPECT_EQ(lpTarget->GetControlledEntity(), 42u);
        EXPECT_EQ(SavedLines(*lpTarget), kSaved);
        // Equal saved lines would also come from a shared tree, so the addresses of the first
        // subfolder are compared as well.
        EXPECT_NE(lpTarget->GetConfig()->GetTree()->GetRootFolder()->kSubFolders.Get(0),
                  lpFrom->GetConfig()->GetTree()->GetRootFolder()->kSubFolders.Get(0));
    }
    // Changing and then destroying the source leaves the copies whole.
    lpFrom->GetConfig()->WriteInt(L"camera\\distance", 99);
    lpFrom.reset();
    // Seed 3 gave 7 + 3 = 10. A tree shared with the source would show 99 or point to freed
    // memory.
    EXPECT_EQ(ConfigInt(*lpCopy, L"camera\\distance"), 10);
    EXPECT_EQ(ConfigInt(*lpAssigned, L"camera\\distance"), 10);
    *lpAssigned = *lpAssigned;
    // Self-assignment must keep the content; clearing the target before copying would empty the
    // source too.
    EXPECT_EQ(SavedLines(*lpAssigned), kSaved);
}

TEST(Character, SaveReportsAFailedWrite)
{
    std::unique_ptr<CKyrCommon_Character> lpCharacter = kyrcommontest::FullCharacter();
    // The failure is placed at the first write, the third and one far into the nested blocks, so
    // an error from an inner record must also travel up to Save's result.
    for (unsigned long dwNth : {1ul, 3ul, 200ul})
    {
        SCOPED_TRACE(dwNth);
        CFile_Parser kTarget;
        CFile_Saver kSaver;
        kSaver.SaveToMemory(&kTarget, 0);
        CFile_Saver::SetWriteFailureForTests(dwNth);
        EXPECT_EQ(lpCharacter->Save(&kSaver), Res_Error);
        // The setting is static and so outlives this saver; left on, it could fail writes in later
        // passes and tests.
        CFile_Saver::SetWriteFailureForTests(0);
        kSaver.Close();
    }
    CFile_Parser kTarget;
    // After the failures the same character saves normally, so a failed Save leaves no lasting
    // mark on it.
    EXPECT_EQ(kyrtest::SaveInto(*lpCharacter, kTarget), Res_Ok);
}
