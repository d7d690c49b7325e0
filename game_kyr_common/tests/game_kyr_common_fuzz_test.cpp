// Mutated character and item blocks: every input loads into a fresh record
// that saves again, with no crash or hang (bounded time and memory per
// input, fixed seeds). Seeds come from the records' own Save.
#include "game_kyr_common_character.h"
#include "game_kyr_common_item.h"

#include "game_kyr_common_test_characters.h"

#include "core_test_fuzz_blocktext.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
const std::vector<std::wstring> kCharacterKeywords = {
    L"addcharacterconfig:", L"addcreaturedata:",  L"addplayerdata:", L"addvs:",     L"data: 1 2 3",
    L"additem: 1049",       L"addactiveitem: 19", L"setname: ",      L"addquest: ", L"ability_accuracy: 5"};
} // namespace

TEST(CommonFuzz, CharactersLoadAndSaveAgain)
{
    std::unique_ptr<CKyrCommon_Character> lpEmpty(new CKyrCommon_Character);
    // The sample character (every member set, a few items): a character with
    // all 1,070 slots filled writes 2 MB, too much to load thousands of times.
    std::unique_ptr<CKyrCommon_Character> lpFull = kyrcommontest::SampleCharacter();
    EXPECT_TRUE(
        fuzztest::FuzzBlockText(8001, {fuzztest::Written(*lpEmpty), fuzztest::Written(*lpFull)}, kCharacterKeywords,
                                300, [] { return std::unique_ptr<CKyrCommon_Character>(new CKyrCommon_Character); }));
}

TEST(CommonFuzz, ItemsLoadAndSaveAgain)
{
    CKyrCommon_Item kItem;
    const fuzztest::Bytes kWithLines =
        fuzztest::Wide(L"\t{\r\n\tability_accuracy: 12\r\n\t{\r\n\t}\r\n\tother: 1\r\n\t}\r\n");
    EXPECT_TRUE(fuzztest::FuzzBlockText(8002, {fuzztest::Written(kItem), kWithLines}, kCharacterKeywords, 2000,
                                        [] { return std::unique_ptr<CKyrCommon_Item>(new CKyrCommon_Item); }));
}
