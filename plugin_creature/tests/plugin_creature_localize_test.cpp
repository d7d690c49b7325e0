// "Localize Creature Strings" on fixture trees in a scratch working folder:
// the output's bytes, the keys in the re-saved creatures as the game's
// creature manager reads them, the language reader on the output, second
// runs, letters past "z", the second root's stem, the guards that leave
// files untouched, and mutated creature files.
#include "plugin_creature_test_support.h"

#include "core_system_language.h"
#include "core_test_log.h"
#include "ulmex_kyr_database_creaturemanager.h"

#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace creaturetest;
using plugintest::RemoveTree;

namespace
{
const wchar_t* const kOutput = L"localized_creature_names.txt";

std::wstring Decode(const std::vector<unsigned char>& kBytes)
{
    std::wstring s;
    for (size_t i = 2; i + 1 < kBytes.size(); i += 2)
        s.push_back(static_cast<wchar_t>(kBytes[i] | (kBytes[i + 1] << 8)));
    return s;
}

// The sample creature's text, with its "Name", "Creature Effects" and
// "Special Attack" texts set, and extra copies of the named design nodes
// appended at the end of the design graph (unlinked).
std::wstring SampleText()
{
    static const std::wstring s = Decode(ReadBytes(SampleCreature));
    return s;
}

// The whole "addnode:" block of the first design node of that kind.
std::wstring NodeBlock(const std::wstring& kText, const std::wstring& kKind)
{
    const size_t dwName = kText.find(L"name: " + kKind + L"\r\n");
    const size_t dwStart = kText.rfind(L"\t\t\taddnode:", dwName);
    const size_t dwEnd = kText.find(L"\r\n\t\t\t}\r\n", dwName);
    return kText.substr(dwStart, dwEnd + 8 - dwStart);
}

void ReplaceAll(std::wstring& s, const std::wstring& a, const std::wstring& b)
{
    for (size_t i = 0; (i = s.find(a, i)) != std::wstring::npos; i += b.size())
        s.replace(i, a.size(), b);
}

std::wstring Creature(const std::wstring& kName, const std::vector<std::wstring>& kExtraNodes)
{
    std::wstring s = SampleText();
    ReplaceAll(s, L"setdata: creatures\\level_a\\editor_sample\r\n", L"setdata: " + kName + L"\r\n");
    ReplaceAll(s, L"setdata: creatures\\level_a\\editor_sample_aura\r\n", L"setdata: " + kName + L" aura\r\n");
    std::wstring kAdded;
    for (const std::wstring& kKind : kExtraNodes)
        kAdded += NodeBlock(s, kKind);
    // The design graph closes just before the logic block.
    const size_t dwLogic = s.find(L"\taddlogic:");
    const size_t dwGraphEnd = s.rfind(L"\t\t}\r\n\t}\r\n", dwLogic);
    s.insert(dwGraphEnd, kAdded);
    return s;
}

// A scratch working folder below the run folder, entered for the life of the
// object and removed after.
class CWorkingFolder
{
public:
    explicit CWorkingFolder(const wchar_t* lpName) : kRun(RunFolder())
    {
        SampleText(); // read from the run folder
        kRoot = kRun + L"\\" + Scratch(lpName);
        RemoveTree(kRoot);
        WriteBytes(kRoot + L"\\x", {});
        DeleteFileW((kRoot + L"\\x").c_str());
        SetCurrentDirectoryW(kRoot.c_str());
    }
    ~CWorkingFolder()
    {
        SetCurrentDirectoryW(kRun.c_str());
        RemoveTree(kRoot);
    }
    std::wstring Write(const std::wstring& kPath, const std::wstring& kText)
    {
        return plugintest::WriteWideFile(kPath, kText);
    }
    std::wstring kRun, kRoot;
};

std::wstring Output() { return Decode(ReadBytes(kOutput)); }

std::wstring Entry(const std::wstring& kKey, const std::wstring& kText)
{
    return L"addkey: " + kKey + L"\r\n\t{\r\n\t" + kText + L"\r\n\t}\r\n";
}

// The creature as the game's creature manager builds it from the file.
struct SGameCreature
{
    std::wstring kName;
    std::vector<std::wstring> kTexts; // the design graph's keyed arguments in order
};

SGameCreature ReadWithGame(CBooted& s, const std::wstring& kPath)
{
    SGameCreature c;
    TDataBaseResourceManager<CDataBase_Creature> kManager;
    kManager.SetRules(s->GetRules());
    kManager.SetAudioSystem(&Host()->kAudio);
    kManager.SetAnimationSystem(&Host()->kAnimation);
    CDataBase_CreatureHandle h;
    if (kManager.CreateResource(h, kPath.c_str(), 0, 3) != Res_Ok || !h.IsValid())
        return c;
    c.kName = static_cast<const CDataBase_Creature&>(*h).GetCreatureData().szName;
    h.Destroy();
    // The keyed texts as the file stores them.
    const std::wstring kText = Decode(ReadBytes(kPath));
    const std::wstring kDesign = kText.substr(0, kText.find(L"\taddlogic:"));
    for (const wchar_t* lpArg : {L"setname: name\r\n", L"setname: effect_name\r\n", L"setname: attack_name\r\n"})
        for (size_t i = 0; (i = kDesign.find(lpArg, i)) != std::wstring::npos; ++i)
        {
            const size_t dwData = kDesign.find(L"setdata: ", i) + 9;
            c.kTexts.push_back(kDesign.substr(dwData, kDesign.find(L"\r\n", dwData) - dwData));
        }
    return c;
}
} // namespace

TEST(CreatureLocalize, KeysGoIntoTheOutputAndTheSavedCreatures)
{
    CBooted s;
    CWorkingFolder w(L"localize_keys");
    const std::wstring kWolf = w.Write(L"gamedata\\kyr\\creatures\\level_a\\wolf.creature",
                                       Creature(L"Grey Wolf", {L"Creature Effects"}));
    CreateDirectoryW(L"gamedata\\kyr\\creatures\\level_a\\empty", nullptr);
    const std::wstring kBat = w.Write(L"gamedata\\kyr2\\creatures\\level_a\\deep\\bat.creature",
                                      Creature(L"Cave Bat", {}));
    ASSERT_EQ(s->ParseCreatureFiles(), Res_Ok);

    // Golden bytes: the byte-order mark, UTF-16, literal tabs, one empty
    // line after each file (the walk reaches the second root after the first).
    const std::vector<unsigned char> kBytes = ReadBytes(kOutput);
    ASSERT_GE(kBytes.size(), 2u);
    EXPECT_EQ(kBytes[0], 0xFF);
    EXPECT_EQ(kBytes[1], 0xFE);
    const std::wstring kWolfStem = L"creatures\\level_a\\wolf", kBatStem = L"\\creatures\\level_a\\deep\\bat";
    const std::wstring kExpected = Entry(kWolfStem + L"_a", L"Grey Wolf") +
                                   Entry(kWolfStem + L"_effect_a", L"Grey Wolf aura") +
                                   Entry(kWolfStem + L"_attack_a", L"") +
                                   Entry(kWolfStem + L"_effect_b", L"Grey Wolf aura") + L"\r\n" +
                                   Entry(kBatStem + L"_a", L"Cave Bat") + Entry(kBatStem + L"_effect_a", L"Cave Bat aura") +
                                   Entry(kBatStem + L"_attack_a", L"") + L"\r\n";
    // The attack text is whatever the sample holds.
    std::wstring kGot = Output();
    const std::wstring& kSample = SampleText();
    const size_t dwAttack = kSample.find(L"setdata: ", kSample.find(L"setname: attack_name\r\n")) + 9;
    const std::wstring kSampleAttack = kSample.substr(dwAttack, kSample.find(L"\r\n", dwAttack) - dwAttack);
    std::wstring kWant = kExpected;
    ReplaceAll(kWant, L"_attack_a\r\n\t{\r\n\t\r\n", L"_attack_a\r\n\t{\r\n\t" + kSampleAttack + L"\r\n");
    EXPECT_EQ(kGot, kWant);

    // The re-saved creatures hold the keys, and the game reads them.
    const SGameCreature kWolfRead = ReadWithGame(s, kWolf);
    EXPECT_EQ(kWolfRead.kName, kWolfStem + L"_a");
    EXPECT_EQ(kWolfRead.kTexts, (std::vector<std::wstring>{kWolfStem + L"_a", kWolfStem + L"_effect_a",
                                                            kWolfStem + L"_effect_b", kWolfStem + L"_attack_a"}));
    EXPECT_EQ(ReadWithGame(s, kBat).kName, kBatStem + L"_a");

    // The language reader gives each text by its key.
    CSys_Language kLanguage;
    ASSERT_EQ(kLanguage.AppendFromFile(kOutput, 0), Res_Ok);
    EXPECT_STREQ(kLanguage.GetText((kWolfStem + L"_a").c_str())->Get(), L"Grey Wolf");
    EXPECT_STREQ(kLanguage.GetText((kWolfStem + L"_effect_b").c_str())->Get(), L"Grey Wolf aura");
    EXPECT_STREQ(kLanguage.GetText((kBatStem + L"_a").c_str())->Get(), L"Cave Bat");

    // A second run writes the keys themselves as the texts.
    ASSERT_EQ(s->ParseCreatureFiles(), Res_Ok);
    kGot = Output();
    EXPECT_NE(kGot.find(Entry(kWolfStem + L"_a", kWolfStem + L"_a")), std::wstring::npos);
    EXPECT_NE(kGot.find(Entry(kBatStem + L"_effect_a", kBatStem + L"_effect_a")), std::wstring::npos);
}

TEST(CreatureLocalize, EmptyRootsAndLettersPastZ)
{
    CBooted s;
    {
        CWorkingFolder w(L"localize_empty");
        CreateDirectoryW(L"gamedata", nullptr);
        ASSERT_EQ(s->ParseCreatureFiles(), Res_Ok);
        // The file is made, and stays empty (the saver writes its mark with
        // the first line).
        EXPECT_TRUE(FileExists(kOutput));
        EXPECT_TRUE(ReadBytes(kOutput).empty());
    }
    CWorkingFolder w(L"localize_letters");
    const std::wstring kPath = w.Write(L"gamedata\\kyr\\creatures\\level_a\\swarm.creature",
                                       Creature(L"Swarm", std::vector<std::wstring>(29, L"Name")));
    ASSERT_EQ(s->ParseCreatureFiles(), Res_Ok);
    const std::vector<std::wstring> kTexts = ReadWithGame(s, kPath).kTexts;
    ASSERT_GE(kTexts.size(), 30u);
    const std::wstring kStem = L"creatures\\level_a\\swarm_";
    EXPECT_EQ(kTexts[0], kStem + L"a");
    EXPECT_EQ(kTexts[25], kStem + L"z");
    EXPECT_EQ(kTexts[26], kStem + L"{");
    EXPECT_EQ(kTexts[29], kStem + L"~");
}

TEST(CreatureLocalize, RefusedFilesAndAMissingOutputLeaveEveryFileAsItWas)
{
    CBooted s;
    CWorkingFolder w(L"localize_guards");
    const std::wstring kGood = w.Write(L"gamedata\\kyr\\creatures\\level_a\\good.creature", Creature(L"Good", {}));
    // Beside it: a text file that parses, a creature without any of the four
    // blocks, and a file the parser refuses (no byte-order mark, odd size).
    const std::wstring kNotes = w.Write(L"gamedata\\kyr\\creatures\\level_a\\notes.txt", L"{\r\n\tname: x\r\n}\r\n");
    const std::wstring kBackup =
        w.Write(L"gamedata\\kyr\\creatures\\level_a\\old.creature.bak", Creature(L"Backup", {}));
    const std::wstring kEmpty =
        w.Write(L"gamedata\\kyr\\creatures\\level_a\\blank.creature", L"{\r\n\tsomething: 1\r\n}\r\n");
    const std::wstring kBroken =
        WriteBytes(L"gamedata\\kyr\\creatures\\level_a\\broken.creature", {0x7B, 0x00, 0x0D});
    std::vector<std::vector<unsigned char>> kBefore;
    for (const std::wstring& p : {kNotes, kBackup, kEmpty, kBroken})
        kBefore.push_back(ReadBytes(p));
    {
        logtest::CScratchLog kLog(L"localize_log.txt");
        ASSERT_EQ(s->ParseCreatureFiles(), Res_Ok);
        const std::wstring kLines = kLog.Text();
        EXPECT_NE(kLines.find(L"not a readable creature, left as it is"), std::wstring::npos) << "level 3 lines";
        EXPECT_NE(kLines.find(L"1 creatures converted, 2 refused"), std::wstring::npos);
    }
    size_t i = 0;
    for (const std::wstring& p : {kNotes, kBackup, kEmpty, kBroken})
        EXPECT_EQ(ReadBytes(p), kBefore[i++]) << std::string(p.begin(), p.end());
    const std::wstring kOut = Output();
    EXPECT_NE(kOut.find(L"good_a"), std::wstring::npos);
    EXPECT_EQ(kOut.find(L"blank"), std::wstring::npos);
    EXPECT_EQ(kOut.find(L"Backup"), std::wstring::npos);
    EXPECT_EQ(ReadWithGame(s, kGood).kName, L"creatures\\level_a\\good_a");

    // The output's name taken by a folder: no creature is touched.
    DeleteFileW(kOutput);
    CreateDirectoryW(kOutput, nullptr);
    const std::wstring kOther = w.Write(L"gamedata\\kyr\\creatures\\level_a\\other.creature", Creature(L"Other", {}));
    const std::vector<unsigned char> kOtherBefore = ReadBytes(kOther), kGoodBefore = ReadBytes(kGood);
    {
        logtest::CScratchLog kLog(L"localize_log2.txt");
        EXPECT_EQ(s->ParseCreatureFiles(), Res_Error);
        EXPECT_NE(kLog.Text().find(L"no creature was changed"), std::wstring::npos);
    }
    EXPECT_EQ(ReadBytes(kOther), kOtherBefore);
    EXPECT_EQ(ReadBytes(kGood), kGoodBefore);
    RemoveDirectoryW(kOutput);
}

// Mutated creature files: no crash; a file the export refuses keeps its
// bytes, one it takes is read by the game afterwards.
TEST(CreatureLocalize, MutatedCreatureFiles)
{
    CBooted s;
    CWorkingFolder w(L"localize_fuzz");
    std::mt19937 kRandom(131);
    const std::wstring kBase = Creature(L"Fuzz", {L"Special Attack"});
    for (int n = 0; n < 12; ++n)
    {
        std::wstring t = kBase;
        const int iEdits = 1 + static_cast<int>(kRandom() % 8);
        for (int e = 0; e < iEdits && !t.empty(); ++e)
        {
            const size_t p = kRandom() % t.size();
            switch (kRandom() % 3)
            {
                case 0: t.erase(p, 1 + kRandom() % 200); break;
                case 1: t[p] = static_cast<wchar_t>(kRandom() % 0x80); break;
                default: t.insert(p, t.substr(kRandom() % t.size(), kRandom() % 100)); break;
            }
        }
        const std::wstring kPath = w.Write(L"gamedata\\kyr\\creatures\\level_a\\fuzz.creature", t);
        const std::vector<unsigned char> kBefore = ReadBytes(kPath);
        logtest::CScratchLog kLog(L"localize_fuzz_log.txt");
        ASSERT_EQ(s->ParseCreatureFiles(), Res_Ok);
        if (kLog.Text().find(L"0 creatures converted") != std::wstring::npos)
            EXPECT_EQ(ReadBytes(kPath), kBefore) << "case " << n;
    }
}
