// Outside data of the resource and holder objects, bounded and seeded:
// sound-list files, item-holder files and item-holder blocks of a saved
// script section. Nothing crashes, a holder never holds more than 25 items,
// and the objects after a broken block still load.
#include "ulmex_kyr_scripting_test_objects.h"
#include "ulmex_kyr_scripting_test_world.h"

#include "core_test_fuzz.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

using namespace kyrscripttest;

namespace
{
// CREATE_ALWAYS cuts an existing file to nothing, so leftovers of an earlier run can't mix with
// the new bytes. Empty input skips the write and leaves a file of length 0, which is a case of its
// own.
void WriteBytes(const std::wstring& kPath, const fuzztest::Bytes& k)
{
    HANDLE h = CreateFileW(kPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD dwWritten = 0;
    if (!k.empty())
        WriteFile(h, k.data(), static_cast<DWORD>(k.size()), &dwWritten, nullptr);
    CloseHandle(h);
}

// CreateDirectoryW makes only the last folder of a path, so the parent comes first. It fails when
// the folder already exists, which is normal on a second run, and the result is therefore not
// checked.
std::wstring Scratch(const std::wstring& kName)
{
    CreateDirectoryW(L"tests", nullptr);
    CreateDirectoryW(L"tests\\script_fuzz", nullptr);
    return L"tests\\script_fuzz\\" + kName;
}

// Chance and type are passed as text, so a seed can hold values that no number type would allow,
// such as 1000000000000 or control characters.
std::wstring HolderEntry(const std::wstring& kChance, const std::wstring& kType)
{
    return L"\tadditem:\r\n\t\t{\r\n\t\tchance: " + kChance + L"\r\n\t\titemtype: " + kType +
           L"\r\n\t\tvariation: 0\r\n\t\tamount: 1 1\r\n\t\tlevel: 1 3\r\n\t\t}\r\n";
}

class ScriptResourcesFuzz : public ScriptWorldTest
{
};
} // namespace

TEST_F(ScriptResourcesFuzz, SoundListFiles)
{
    if (!W().Audio())
        GTEST_SKIP() << "no test sound device";
    std::wstring kLong(5000, L'x');
    std::wstring kMany;
    for (int i = 0; i < 10000; ++i)
        kMany +=
            (i % 2500 == 0 ? std::wstring(L"sounds\\gui\\click.wav") : L"sounds\\none_" + std::to_wstring(i)) + L"\r\n";
    fuzztest::Bytes kBinary;
    // A fixed formula, so the bytes are the same in each run. The largest product, 4095 * 7919, is
    // about 32 million and fits an int.
    for (int i = 0; i < 4096; ++i)
        kBinary.push_back(static_cast<unsigned char>((i * 7919) >> 3));
    // dwSounds counts the lines that give a sound. In the second case the two overlong lines are
    // dropped, and the good line after them must still load.
    struct SCase
    {
        const char* lpWhat;
        fuzztest::Bytes kBytes;
        unsigned long dwSounds;
    } kCases[] = {
        {"binary", kBinary, 0},
        {"5,000-character lines", fuzztest::Wide(kLong + L"\r\n" + kLong + L"\r\nsounds\\gui\\hover.wav\r\n"), 1},
        {"10,000 lines", fuzztest::Wide(kMany), 4},
        {"empty", fuzztest::Bytes(), 0},
    };
    fuzztest::CBounds kBounds(20000);
    int i = 0;
    for (const SCase& k : kCases)
    {
        SCOPED_TRACE(k.lpWhat);
        const std::wstring kPath = Scratch(L"list_" + std::to_wstring(i++) + L".txt");
        WriteBytes(kPath, k.kBytes);
        kBounds.Begin();
        TObject<CScript_SoundList> l(kPath.c_str(), &W().Record());
        kBounds.End(static_cast<size_t>(i));
        EXPECT_EQ(l->GetNumSounds(), k.dwSounds);
        // Must succeed for an empty list too, where there is nothing to play.
        EXPECT_EQ(l->Play(0), Res_Ok);
        for (unsigned long s = 0; s < l->GetNumSounds(); ++s)
            l->GetSound(s)->Stop(1);
    }
    TObject<CScript_SoundList> kMissing(L"tests\\script_fuzz\\no_such_list.txt", &W().Record());
    EXPECT_EQ(kMissing->GetNumSounds(), 0u);
}

TEST_F(ScriptResourcesFuzz, ItemHolderFiles)
{
    std::wstring kTenThousand = L"{\r\n";
    // With chance 100 each entry is sure to give an item, two thirds of them keys and the rest
    // potions. The holder must stop at its 25 slots however many entries follow.
    for (int i = 0; i < 10000; ++i)
        kTenThousand += HolderEntry(L"100", i % 3 ? L"keys" : L"potions");
    kTenThousand += L"}\r\n";
    // Starting points for the mutations: a normal file with an unknown type and a zero chance, one
    // with numbers out of range, and one in narrow text without the variation, amount and level
    // lines.
    const std::vector<fuzztest::Bytes> kSeeds = {
        fuzztest::Wide(L"{\r\n" + HolderEntry(L"100", L"keys") + HolderEntry(L"100", L"dragonscales") +
                       HolderEntry(L"0", L"food") + L"}\r\n"),
        fuzztest::Wide(L"{\r\n" + HolderEntry(L"1000000000000", L"keys") + HolderEntry(L"-5", L"\x01\x7f") + L"}\r\n"),
        fuzztest::Narrow("{\r\n\tadditem:\r\n\t\t{\r\n\t\tchance: 100\r\n\t\titemtype: keys\r\n\t\t}\r\n}\r\n"),
    };
    const std::vector<fuzztest::Bytes> kFragments = {
        fuzztest::Wide(L"additem:\r\n", false),
        fuzztest::Wide(L"{\r\n", false),
        fuzztest::Wide(L"}\r\n", false),
        fuzztest::Wide(L"chance: 1000000000000\r\n", false),
        fuzztest::Wide(L"itemtype: relics\r\n", false),
        fuzztest::Wide(L"level: 4294967295 0\r\n", false),
        fuzztest::Wide(L"amount: 0 65536\r\n", false),
        fuzztest::Wide(L"variation: 99999\r\n", false),
    };
    // The seed is fixed, so each run gives the same inputs in the same order and the number in a
    // failure message is enough to find the input again.
    fuzztest::CMutator kMutator(74, kSeeds, kFragments);
    fuzztest::CBounds kBounds(5000);
    for (size_t i = 0; i <= 120; ++i)
    {
        // Each input under a name of its own: a holder file stays loaded.
        const std::wstring kPath = Scratch(L"holder_" + std::to_wstring(i) + L".txt");
        WriteBytes(kPath, i == 0 ? fuzztest::Wide(kTenThousand) : kMutator.Next());
        // Seeds the holder's own draws by input number, so they don't depend on how many draws the
        // earlier inputs used.
        srand(static_cast<unsigned int>(i));
        kBounds.Begin();
        TObject<CScript_ItemHolder> h(kPath.c_str(), &W().Record());
        if (!kBounds.End(i))
            break;
        ASSERT_LE(h->GetNumItems(), 25u) << "input " << i;
        if (i == 0)
        {
            EXPECT_EQ(h->GetNumItems(), 25u) << "10,000 sure entries fill every slot";
        }
    }
}

TEST_F(ScriptResourcesFuzz, ItemHolderBlocksInASave)
{
    TObject<CScript_ItemHolder> h(nullptr, &W().Record());
    srand(4);
    h->CreateRandomItemsForTreasureTable(3, 12);
    std::vector<std::wstring> kLines = h.Saved();
    TObject<CScript_Int> kInt(L"41");
    for (const std::wstring& k : kInt.Saved())
        kLines.push_back(k);

    // A slot past the last one is read and dropped; the Int after it loads.
    std::vector<std::wstring> kFarSlot = kLines;
    // Slots run from 0 to 24, so 30 is past the end. Only the line of slot 0 is changed, and that
    // item alone must be missing after the load.
    for (std::wstring& k : kFarSlot)
        if (k.find(L"additem: 0") != std::wstring::npos)
            k = L"\t\tadditem: 30";
    {
        CFile_Parser kText;
        for (const std::wstring& k : kFarSlot)
            kText.Write(L"%s", k.c_str());
        kText.SetOffset(0);
        TObject<CScript_ItemHolder> kHolder(nullptr, &W().Record());
        TObject<CScript_Int> kAfter(L"0");
        // Both loads read from the same parser, and the Int starts where the holder stopped. If
        // the holder left the dropped item's lines unread, the Int would not come back as 41.
        ASSERT_EQ(kHolder.LoadFrom(kText), Res_Ok);
        ASSERT_EQ(kAfter.LoadFrom(kText), Res_Ok);
        EXPECT_EQ(kHolder->GetNumItems() + 1, h->GetNumItems());
        EXPECT_EQ(kAfter->GetInt(), 41);
    }

    std::wstring kJoined;
    for (const std::wstring& k : kLines)
        kJoined += k + L"\r\n";
    const std::vector<fuzztest::Bytes> kSeeds = {fuzztest::Wide(kJoined, false)};
    const std::vector<fuzztest::Bytes> kFragments = {
        fuzztest::Wide(L"additem: 25\r\n", false), fuzztest::Wide(L"additem: 4294967295\r\n", false),
        fuzztest::Wide(L"}\r\n", false), fuzztest::Wide(L"{\r\n", false), fuzztest::Wide(L"created: x\r\n", false)};
    fuzztest::CMutator kMutator(7401, kSeeds, kFragments);
    fuzztest::CBounds kBounds(2000);
    for (size_t i = 0; i < 300; ++i)
    {
        fuzztest::Bytes kBytes = kMutator.Next();
        // Wide text has two bytes per character and a mutation can leave an odd length, so the
        // last single byte is cut off: 7 bytes become 6.
        kBytes.resize(kBytes.size() & ~static_cast<size_t>(1));
        CFile_Parser kText;
        kText.SetUnicode(1);
        if (!kBytes.empty())
            kText.AddMemory(kBytes.data(), static_cast<unsigned long>(kBytes.size()));
        kText.SetOffset(0);
        kBounds.Begin();
        TObject<CScript_ItemHolder> kHolder(nullptr, &W().Record());
        TObject<CScript_Int> kAfter(L"0");
        // The results of both loads are ignored on purpose, as a broken block may be refused. What
        // counts is that the loads end within the bounds and that the holder keeps to 25 items.
        kHolder.LoadFrom(kText);
        kAfter.LoadFrom(kText);
        if (!kBounds.End(i))
            break;
        ASSERT_LE(kHolder->GetNumItems(), 25u) << "input " << i;
    }
}
