// Creature statistics: the stored form with its two skill-order quirks,
// reading partial and damaged blocks (item blocks after ignored slots,
// page counts), the clamping operations, the world report and the rules'
// partial copy.
#include "ulmex_kyr_database_creaturedata.h"

#include "ulmex_kyr_test_records.h"
#include "ulmex_kyr_test_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

using namespace kyrtest;

namespace
{
// Records live on the heap: one holds 15 pages of 70 item slots, 1050 item instances, besides the
// equipped ones, which is a lot for a stack.
typedef std::unique_ptr<CDataBase_CreatureData> Record;

Record NewRecord() { return Record(new CDataBase_CreatureData); }

// Level and gold get fixed values off their defaults, so that a comparison notices when they are
// lost.
void SetItem(CDataBase_ItemInstance& k, unsigned short wTemplate, unsigned short wVariation)
{
    k.wItemTemplate = wTemplate;
    k.wVariation = wVariation;
    k.wLevel = 3;
    k.dwGold = 40;
}

// A record with every stored member set off its default.
void FillRecord(CDataBase_CreatureData& k)
{
    wcscpy(k.szName, L"Mira of the Hills");
    k.iHead = 4;
    k.iHair = 2;
    // The alpha of 0.75 is not part of the stored form. It differs from 1 so that a test can see
    // what loading does with it.
    k.kHeadColor = CMath_Color(0.5f, 0.25f, 0.125f, 0.75f);
    k.kHairColor = CMath_Color(0.1f, 0.2f, 0.3f, 0.5f);
    k.iLevel = 12;
    k.iExperience = 3400;
    k.iExperienceWhenKilled = 90;
    k.iStrength = 14;
    k.iDexterity = 15;
    k.iVitality = 16;
    k.iIntelligence = 17;
    k.iCharisma = 18;
    k.iAbilityPoints = -3;
    k.iFamily = 2;
    k.iSize = 1;
    k.fScale = 1.25f;
    k.iHealth = 70;
    k.iHealthMax = 80;
    k.iMana = 30;
    k.iManaMax = 45;
    // Rising values give each resistance its own number, so two that are swapped in the stored
    // form would show.
    for (int i = 0; i < CDataBase_CreatureData::NumResistances; ++i)
        k.iResistances[i] = 5 + i;
    k.iGold = 777;
    // Each skill holds its index plus one. A saved number thus tells which array element a line
    // came from: 12 is element 11.
    for (int i = 0; i < Kyr_NumSkills; ++i)
        k.cSkills[i] = static_cast<unsigned char>(i + 1);
    // Above 32767, so it survives only as an unsigned 16-bit number.
    k.wSkillPoints = 60000;
    k.fHealthUpdateTime = 4.5f;
    k.fManaUpdateTime = 3.5f;
    k.fAdditionalAwareness = 0.75f;
    k.cRace = Kyr_Race_Elf;
    k.cGender = Kyr_Gender_Female;
    // Page 14 gets 42, which is still below the 70 slots of a page, so no count is clamped on
    // loading.
    for (int i = 0; i < CDataBase_CreatureData::NumItemPages; ++i)
        k.iActiveItemSlots[i] = i * 3;
    // Carried slots are numbered through the pages: page 14, place 5 is 14 * 70 + 5 = 985.
    SetItem(k.kItems[14 * 70 + 5], 22, 1); // page 14
    SetItem(k.kItems[0], 19, 2);
    SetItem(k.kActiveItems[19], 7, 0); // equipped slot 19
    k.kShortcuts[3] = SDataBase_Shortcut(21, 0);
    // The highest shortcut index; the reader ignores 50.
    k.kShortcuts[49] = SDataBase_Shortcut(19, 1);
    k.kShortcuts[7] = SDataBase_Shortcut(5, 0xFFFFFFFF); // half set: not saved
}

// An item's block is nested in the record's block, which adds one tab to each of its lines.
std::vector<std::wstring> Indented(const Lines& kLines)
{
    std::vector<std::wstring> k;
    for (const std::wstring& kLine : kLines)
        k.push_back(L"\t" + kLine);
    return k;
}

// The first argument is the record that was saved, the second the one loaded from it. They can't
// be swapped, because shortcuts that are not saved are expected to be empty in the second.
void ExpectSameStored(const CDataBase_CreatureData& a, const CDataBase_CreatureData& b)
{
    EXPECT_STREQ(a.szName, b.szName);
    EXPECT_EQ(a.iHead, b.iHead);
    EXPECT_EQ(a.iHair, b.iHair);
    // Red, green and blue only; alpha is not stored.
    EXPECT_EQ(a.kHeadColor.r, b.kHeadColor.r);
    EXPECT_EQ(a.kHeadColor.g, b.kHeadColor.g);
    EXPECT_EQ(a.kHeadColor.b, b.kHeadColor.b);
    EXPECT_EQ(a.kHairColor.r, b.kHairColor.r);
    EXPECT_EQ(a.kHairColor.g, b.kHairColor.g);
    EXPECT_EQ(a.kHairColor.b, b.kHairColor.b);
    EXPECT_EQ(a.iLevel, b.iLevel);
    EXPECT_EQ(a.iExperience, b.iExperience);
    EXPECT_EQ(a.iExperienceWhenKilled, b.iExperienceWhenKilled);
    EXPECT_EQ(a.iStrength, b.iStrength);
    EXPECT_EQ(a.iDexterity, b.iDexterity);
    EXPECT_EQ(a.iVitality, b.iVitality);
    EXPECT_EQ(a.iIntelligence, b.iIntelligence);
    EXPECT_EQ(a.iCharisma, b.iCharisma);
    EXPECT_EQ(a.iAbilityPoints, b.iAbilityPoints);
    EXPECT_EQ(a.iFamily, b.iFamily);
    EXPECT_EQ(a.iSize, b.iSize);
    EXPECT_EQ(a.fScale, b.fScale);
    EXPECT_EQ(a.iHealth, b.iHealth);
    EXPECT_EQ(a.iHealthMax, b.iHealthMax);
    EXPECT_EQ(a.iMana, b.iMana);
    EXPECT_EQ(a.iManaMax, b.iManaMax);
    for (int i = 0; i < CDataBase_CreatureData::NumResistances; ++i)
        EXPECT_EQ(a.iResistances[i], b.iResistances[i]);
    EXPECT_EQ(a.iGold, b.iGold);
    EXPECT_EQ(0, std::memcmp(a.cSkills, b.cSkills, sizeof(a.cSkills)));
    EXPECT_EQ(a.wSkillPoints, b.wSkillPoints);
    EXPECT_EQ(a.fHealthUpdateTime, b.fHealthUpdateTime);
    EXPECT_EQ(a.fManaUpdateTime, b.fManaUpdateTime);
    EXPECT_EQ(a.fAdditionalAwareness, b.fAdditionalAwareness);
    EXPECT_EQ(a.cRace, b.cRace);
    EXPECT_EQ(a.cGender, b.cGender);
    for (int i = 0; i < CDataBase_CreatureData::NumItemPages; ++i)
        EXPECT_EQ(a.iActiveItemSlots[i], b.iActiveItemSlots[i]) << "page " << i;
    for (int i = 0; i < CDataBase_CreatureData::NumItems; ++i)
    {
        // Template, variation and gold stand for the whole item here; an item's full block is
        // compared line by line in other tests.
        EXPECT_EQ(a.kItems[i].wItemTemplate, b.kItems[i].wItemTemplate) << "slot " << i;
        EXPECT_EQ(a.kItems[i].wVariation, b.kItems[i].wVariation) << "slot " << i;
        EXPECT_EQ(a.kItems[i].dwGold, b.kItems[i].dwGold) << "slot " << i;
    }
    for (int i = 0; i < CDataBase_CreatureData::NumActiveItems; ++i)
    {
        EXPECT_EQ(a.kActiveItems[i].wItemTemplate, b.kActiveItems[i].wItemTemplate) << "equipped " << i;
        EXPECT_EQ(a.kActiveItems[i].wLevel, b.kActiveItems[i].wLevel) << "equipped " << i;
    }
    for (int i = 0; i < CDataBase_CreatureData::NumShortcuts; ++i)
    {
        // A shortcut is saved only when both halves are set. Shortcut 7 of FillRecord, (5,
        // 0xFFFFFFFF), must therefore come back with both halves unset, not with the 5.
        const bool bSaved = a.kShortcuts[i].dwFirst != 0xFFFFFFFF && a.kShortcuts[i].dwSecond != 0xFFFFFFFF;
        EXPECT_EQ(bSaved ? a.kShortcuts[i].dwFirst : 0xFFFFFFFF, b.kShortcuts[i].dwFirst) << "shortcut " << i;
        EXPECT_EQ(bSaved ? a.kShortcuts[i].dwSecond : 0xFFFFFFFF, b.kShortcuts[i].dwSecond) << "shortcut " << i;
    }
}
} // namespace

TEST(CreatureData, FullRecordSavesInOrderWithBothSkillQuirks)
{
    Record lpRecord = NewRecord();
    FillRecord(*lpRecord);
    // As each skill holds its index plus one, the two quirks can be read from the numbers:
    // humanoidlore (12) comes after reptilelore (15), and mining (28) before weaponsmithing (27).
    // Stored files have this order, so it must stay when the writer is changed.
    Lines kExpected = {
        L"\t{",
        L"\tsetname: Mira of the Hills",
        L"\tsetlevel: 12",
        L"\tsetexperience: 3400",
        L"\tsetexperiencewhenkilled: 90",
        L"\tsetrace: elf",
        L"\tsetgender: female",
        L"\tsethead: 4",
        L"\tsetheadcolor: 0.500000 0.250000 0.125000",
        L"\tsethair: 2",
        L"\tsethaircolor: 0.100000 0.200000 0.300000",
        L"\tsettype: 2",
        L"\tsetsize: 1",
        L"\tsetscale: 1.250000",
        L"\tsetstrength: 14",
        L"\tsetdexterity: 15",
        L"\tsetvitality: 16",
        L"\tsetintelligence: 17",
        L"\tsetcharisma: 18",
        L"\tsetabilitypoints: -3",
        L"\tsethealth: 70 80",
        L"\tsetmana: 30 45",
        L"\tsethealthupdatetime: 4.500000",
        L"\tsetmanaupdatetime: 3.500000",
        L"\tskill_1handedswords: 1",
        L"\tskill_1handedmaces: 2",
        L"\tskill_1handedaxes: 3",
        L"\tskill_2handedswords: 4",
        L"\tskill_2handedmaces: 5",
        L"\tskill_2handedaxes: 6",
        L"\tskill_knives: 7",
        L"\tskill_polearms: 8",
        L"\tskill_spears: 9",
        L"\tskill_staves: 10",
        L"\tskill_bows: 11",
        L"\tskill_animallore: 13",
        L"\tskill_elementallore: 14",
        L"\tskill_reptilelore: 15",
        L"\tskill_humanoidlore: 12",
        L"\tskill_arachnidlore: 16",
        L"\tskill_ancientbeastlore: 17",
        L"\tskill_insectlore: 18",
        L"\tskill_undeadlore: 19",
        L"\tskill_armorsmithing: 20",
        L"\tskill_brewing: 21",
        L"\tskill_cooking: 22",
        L"\tskill_herbalism: 23",
        L"\tskill_jewelcrafting: 24",
        L"\tskill_leatherworking: 25",
        L"\tskill_metalworking: 26",
        L"\tskill_mining: 28",
        L"\tskill_weaponsmithing: 27",
        L"\tskill_lumbering: 29",
        L"\tskill_tolerancetocold: 30",
        L"\tskill_tolerancetofire: 31",
        L"\tskill_tolerancetoelectricity: 32",
        L"\tskill_tolerancetoacid: 33",
        L"\tskill_tolerancetopoison: 34",
        L"\tskill_tolerancetodisease: 35",
        L"\tskill_tolerancetomagic: 36",
        L"\tskill_devotion: 37",
        L"\tskillpoints: 60000",
        L"\tsetcoldresistance: 5",
        L"\tsetfireresistance: 6",
        L"\tsetelectricresistance: 7",
        L"\tsetacidresistance: 8",
        L"\tsetpoisonresistance: 9",
        L"\tsetdiseaseresistance: 10",
        L"\tsetmagicsistance: 11",
        L"\tadditionalawareness: 0.750000",
    };
    // Page counts are written for each of the 15 pages, including zeros, as "page count".
    for (int i = 0; i < 15; ++i)
        kExpected.push_back(L"\tactiveitemslots: " + std::to_wstring(i) + L" " + std::to_wstring(i * 3));
    // Carried items come first in slot order, then the equipped ones. Empty slots write nothing,
    // so three items are left from FillRecord.
    const std::pair<const wchar_t*, const CDataBase_ItemInstance*> kItems[] = {
        {L"\tadditem: 0", &lpRecord->kItems[0]},
        {L"\tadditem: 985", &lpRecord->kItems[985]},
        {L"\taddactiveitem: 19", &lpRecord->kActiveItems[19]},
    };
    for (const auto& kItem : kItems)
    {
        kExpected.push_back(kItem.first);
        // The table holds pointers to const items, so SavedLines is given a copy to work on.
        CDataBase_ItemInstance kCopy = *kItem.second;
        for (const std::wstring& kLine : Indented(SavedLines(kCopy)))
            kExpected.push_back(kLine);
    }
    // The gold comes after the item blocks and before the shortcuts.
    kExpected.push_back(L"\tsetgold: 777");
    kExpected.push_back(L"\tshortcut: 3 0 21"); // index, second, first
    kExpected.push_back(L"\tshortcut: 49 1 19");
    kExpected.push_back(L"\t}");
    EXPECT_EQ(SavedLines(*lpRecord), kExpected);
}

TEST(CreatureData, UnsetValuesWriteNoLines)
{
    Record lpRecord = NewRecord();
    // Neither 7 as a race nor 2 as a gender has a word in the stored form, so their lines are left
    // out.
    lpRecord->cRace = 7;
    lpRecord->cGender = 2;
    // Half set the other way round than in FillRecord: here the first value is missing. Neither
    // form may be saved.
    lpRecord->kShortcuts[0] = SDataBase_Shortcut(0xFFFFFFFF, 1);
    const Lines kLines = SavedLines(*lpRecord);
    // The keys for head and hair have no colon, so each also matches the line of its colour:
    // "sethead" covers "setheadcolor" too.
    for (const wchar_t* lpKey : {L"\tsetrace:", L"\tsetgender:", L"\tsethead", L"\tsethair", L"\tadditem:",
                                 L"\taddactiveitem:", L"\tshortcut:"})
        EXPECT_TRUE(std::none_of(kLines.begin(), kLines.end(),
                                 [&](const std::wstring& k) { return k.compare(0, wcslen(lpKey), lpKey) == 0; }))
            << "a line begins with " << testing::PrintToString(std::wstring(lpKey));
    // Loaded back: no head or hair, white colours.
    Record lpBack = NewRecord();
    // The target starts with values off the defaults. Without lines for them in the text, they can
    // change only if loading resets the record first.
    lpBack->iHead = 3;
    lpBack->kHeadColor = CMath_Color(0, 0, 0, 0);
    RoundTrip(*lpRecord, *lpBack);
    EXPECT_EQ(lpBack->iHead, -1);
    EXPECT_EQ(lpBack->iHair, -1);
    EXPECT_EQ(lpBack->kHeadColor.r, 1.0f);
    EXPECT_EQ(lpBack->kHeadColor.a, 1.0f);
    EXPECT_EQ(lpBack->cRace, Kyr_NoRaceOrGender);
}

// The stored lines are checked elsewhere; this shows that the reader understands what the writer
// writes, including the two skills out of order.
TEST(CreatureData, FullRecordRoundTrips)
{
    Record lpFrom = NewRecord(), lpTo = NewRecord();
    FillRecord(*lpFrom);
    RoundTrip(*lpFrom, *lpTo);
    ExpectSameStored(*lpFrom, *lpTo);
    // Colours load without alpha: it keeps its value.
    EXPECT_EQ(lpTo->kHeadColor.a, 1.0f);
}

TEST(CreatureData, ReaderCases)
{
    // Each case has a name, the text of a record block and a check of the loaded record.
    // FillRecord is passed along to fill records before the load, so a value that the text does
    // not name shows what loading resets it to.
    const SReaderCase<CDataBase_CreatureData> kCases[] = {
        {"fresh and loaded page counts", L"{\n}\n",
         [](const CDataBase_CreatureData& k) {
             // A block without any activeitemslots line gives page 0 a count of 42, whereas the
             // constructor gives it 14. The two defaults differ and must be kept apart.
             EXPECT_EQ(k.iActiveItemSlots[0], 42);
             EXPECT_EQ(k.iActiveItemSlots[1], 0);
             EXPECT_EQ(CDataBase_CreatureData().iActiveItemSlots[0], 14);
         }},
        {"skills keep 8 bits, skill points 16", L"{\nskill_bows: 300\nskillpoints: 65537\n}\n",
         [](const CDataBase_CreatureData& k) {
             // 300 is 256 + 44, so 44 remains in 8 bits; 65537 is 65536 + 1, so 1 remains in 16
             // bits. Values are cut off, not clamped.
             EXPECT_EQ(k.cSkills[10], 44);
             EXPECT_EQ(k.wSkillPoints, 1);
         }},
        {"unknown race and gender words", L"{\nsetrace: orc\nsetgender: male\nsetrace: danian\nsetrace: troll\n}\n",
         [](const CDataBase_CreatureData& k) {
             // An unknown word leaves the value as it is: "orc" sets nothing, "danian" is taken
             // and "troll" does not undo it.
             EXPECT_EQ(k.cRace, Kyr_Race_Danian);
             EXPECT_EQ(k.cGender, Kyr_Gender_Male);
         }},
        {"an ignored item slot keeps the rest of the record",
         L"{\nadditem: 5000\n{\nitemtemplate: 3\nlevel: 2\n}\naddactiveitem: 20\n{\nitemtemplate: 4\n}\n"
         L"addactiveitem: 2\n{\nitemtemplate: 5\n}\nsetgold: 321\n}\n",
         [](const CDataBase_CreatureData& k) {
             // Slots 5000 and 20 are out of range, but their blocks still have to be read to the
             // end. Otherwise the closing brace of the first one would end the record, and neither
             // the item in slot 2 nor the gold would be reached.
             EXPECT_EQ(k.iGold, 321);
             EXPECT_EQ(k.kActiveItems[2].wItemTemplate, 5);
             for (const CDataBase_ItemInstance& kItem : k.kItems)
                 ASSERT_TRUE(kItem.IsEmpty());
         }},
        {"page counts are clamped to the page",
         L"{\nactiveitemslots: 14 5000\nactiveitemslots: 3 -1\nactiveitemslots: 15 9\nactiveitemslots: 2 70\n}\n",
         [](const CDataBase_CreatureData& k) {
             // 5000 is cut to the 70 slots of a page and -1 becomes 0, while page 15 does not
             // exist and its line is ignored. A count of exactly 70 stays.
             EXPECT_EQ(k.iActiveItemSlots[14], 70);
             EXPECT_EQ(k.iActiveItemSlots[3], 0);
             EXPECT_EQ(k.iActiveItemSlots[2], 70);
             EXPECT_EQ(k.iActiveItemSlots[0], 14); // page counts were read
         }},
        {"shortcut index range and value order", L"{\nshortcut: 50 1 2\nshortcut: 4 1 9\nshortcut: 5 1\n}\n",
         [](const CDataBase_CreatureData& k) {
             // The numbers are index, second, first, the order the writer uses. Index 50 is out of
             // range, and the line for shortcut 5 lacks its third number, so both are ignored.
             EXPECT_EQ(k.kShortcuts[4].dwFirst, 9u);
             EXPECT_EQ(k.kShortcuts[4].dwSecond, 1u);
             EXPECT_EQ(k.kShortcuts[5].dwFirst, 0xFFFFFFFFu);
         }},
        {"pairs, colours and the name", L"{\nsethealth: 20\nsetmana: 5 9\nsetheadcolor: 0.5\nsetname: \n}\n",
         [](const CDataBase_CreatureData& k) {
             // A short line sets the values it has: one number changes the health and leaves the
             // maximum at its default of 50, and one colour value changes red while green stays 1.
             // An empty name is a valid name.
             EXPECT_EQ(k.iHealth, 20);
             EXPECT_EQ(k.iHealthMax, 50);
             EXPECT_EQ(k.iMana, 5);
             EXPECT_EQ(k.iManaMax, 9);
             EXPECT_EQ(k.kHeadColor.r, 0.5f);
             EXPECT_EQ(k.kHeadColor.g, 1.0f);
             EXPECT_STREQ(k.szName, L"");
         }},
    };
    RunReaderCases(kCases, FillRecord);
}

TEST(CreatureData, HealthAndManaClampAndReportToTheWorld)
{
    // Collects the health changes that records report, so that the test can count them and look at
    // their values.
    CRecordingWorld kWorld;
    Record lpRecord = NewRecord();
    // Without world or entity nothing is reported.
    lpRecord->AddHealth(-10);
    // A report needs both a world and an entity. Each of the next two calls has just one of them.
    lpRecord->lpWorld = FakeWorld();
    lpRecord->AddHealth(-10);
    lpRecord->lpWorld = nullptr;
    lpRecord->lpEntity = FakeEntity(1);
    lpRecord->AddHealth(5);
    EXPECT_TRUE(kWorld.kHealthChanges.empty());
    // The health itself changes with or without a report: 50 - 10 - 10 + 5 = 35.
    EXPECT_EQ(lpRecord->GetHealth(), 35);

    lpRecord->lpWorld = FakeWorld();
    // With world and entity set, SetHealth still reports nothing: the single entry expected below
    // comes from the AddHealth that follows.
    lpRecord->SetHealth(50);
    lpRecord->AddHealth(-1000);
    EXPECT_EQ(lpRecord->GetHealth(), 0);
    ASSERT_EQ(kWorld.kHealthChanges.size(), 1u);
    EXPECT_EQ(kWorld.kHealthChanges[0].lpWorld, FakeWorld());
    EXPECT_EQ(kWorld.kHealthChanges[0].lpEntity, FakeEntity(1));
    EXPECT_EQ(kWorld.kHealthChanges[0].iOld, 50);
    // The report carries the clamped value, not the 50 - 1000 that was asked for.
    EXPECT_EQ(kWorld.kHealthChanges[0].iNew, 0);
    lpRecord->AddHealth(0x7FFFFFFF); // no wrap-around
    EXPECT_EQ(lpRecord->GetHealth(), 50);

    // Below zero, inside the range and above the maximum of 50, which health and mana share by
    // default.
    struct SCase
    {
        int iValue;
        int iHealth, iMana;
    } kSets[] = {{-5, 0, 0}, {30, 30, 30}, {999, 50, 50}};
    for (const SCase& k : kSets)
    {
        lpRecord->SetHealth(k.iValue);
        lpRecord->SetMana(k.iValue);
        EXPECT_EQ(lpRecord->GetHealth(), k.iHealth) << k.iValue;
        EXPECT_EQ(lpRecord->GetMana(), k.iMana) << k.iValue;
    }
    // Mana stands at 50 after the last case, so this clamps at zero as well.
    lpRecord->AddMana(-100);
    EXPECT_EQ(lpRecord->GetMana(), 0);
    lpRecord->AddMana(20);
    EXPECT_EQ(lpRecord->GetMana(), 20);
    // The maximum never goes below 1, neither for 0 nor for a negative value.
    lpRecord->SetManaMax(0);
    EXPECT_EQ(lpRecord->GetManaMax(), 1);
    EXPECT_EQ(lpRecord->GetMana(), 20); // SetManaMax leaves the mana
    lpRecord->SetManaMax(-4);
    EXPECT_EQ(lpRecord->GetManaMax(), 1);
    // Two reports in all: the AddHealth down to 0 and the one back up to 50. The SetHealth calls
    // and the changes of mana added none.
    EXPECT_EQ(kWorld.kHealthChanges.size(), 2u);
}

TEST(CreatureData, CooldownsAndCurses)
{
    Record lpRecord = NewRecord();
    // 26 is the last valid action. The call sets both the running cooldown and its full length,
    // which start out equal.
    EXPECT_EQ(lpRecord->SetActionCooldown(26, 4.0f), Res_Ok);
    EXPECT_EQ(lpRecord->fCooldowns[26], 4.0f);
    EXPECT_EQ(lpRecord->fCooldownLengths[26], 4.0f);
    // A snapshot for the rejected call below: index 27 must change no byte of either array, not
    // just return an error.
    Record lpBefore = NewRecord();
    *lpBefore = *lpRecord;
    EXPECT_EQ(lpRecord->SetActionCooldown(27, 9.0f), Res_Error);
    EXPECT_EQ(0, std::memcmp(lpRecord->fCooldowns, lpBefore->fCooldowns, sizeof(lpRecord->fCooldowns)));
    EXPECT_EQ(0,
              std::memcmp(lpRecord->fCooldownLengths, lpBefore->fCooldownLengths, sizeof(lpRecord->fCooldownLengths)));

    EXPECT_EQ(lpRecord->IsCursed(2), 0);
    // An item curses its wearer only when it is equipped, has the flag and has the type asked for.
    // The steps below add or miss one of these at a time.
    lpRecord->kActiveItems[5].dwCurseType = 2; // a curse type without the cursed flag
    EXPECT_EQ(lpRecord->IsCursed(2), 0);
    lpRecord->kActiveItems[5].dwFlags |= CDataBase_ItemInstance::Flag_ItemCursed;
    EXPECT_EQ(lpRecord->IsCursed(2), 1);
    EXPECT_EQ(lpRecord->IsCursed(3), 0);
    lpRecord->kItems[0].dwFlags |= CDataBase_ItemInstance::Flag_ItemCursed; // carried items do not count
    lpRecord->kItems[0].dwCurseType = 3;
    EXPECT_EQ(lpRecord->IsCursed(3), 0);
}

// CreateCopyFrom onto a target of sentinels: the byte ranges of exactly
// the listed members change, all others keep their bytes.
TEST(CreatureData, CreateCopyFromCopiesExactlyTheWorkingSet)
{
    Record lpSource = NewRecord(), lpTarget = NewRecord();
    // The whole object is overwritten as raw bytes, and the cast to void* states that this is
    // meant. The two fill values differ, so each byte of the target tells whether it was copied.
    // Until the Reset calls at the end, the records must not be used as normal objects.
    std::memset(static_cast<void*>(lpSource.get()), 0x11, sizeof(CDataBase_CreatureData));
    std::memset(static_cast<void*>(lpTarget.get()), 0xEE, sizeof(CDataBase_CreatureData));
    lpTarget->CreateCopyFrom(*lpSource);

    const CDataBase_CreatureData& t = *lpTarget;
    const unsigned char* lpBase = reinterpret_cast<const unsigned char*>(&t);
    // One flag for each byte of the record; bytes that stay false are expected to keep the
    // target's fill, including any padding between members.
    std::vector<bool> kCopied(sizeof(CDataBase_CreatureData), false);
    // A member's place is its address minus the start of the record, so the check does not depend
    // on a fixed layout.
    auto Mark = [&](const void* lpMember, size_t dwSize) {
        const size_t dwOffset = static_cast<const unsigned char*>(lpMember) - lpBase;
        for (size_t i = 0; i < dwSize; ++i)
            kCopied[dwOffset + i] = true;
    };
// Marks the whole member, arrays included. A member that is added to CreateCopyFrom needs a line
// in this list, and one that is taken out must lose its line, or the byte check fails.
#define KYR_COPIED(member) Mark(&t.member, sizeof(t.member))
    KYR_COPIED(szName);
    KYR_COPIED(iHead);
    KYR_COPIED(iHair);
    KYR_COPIED(kHeadColor);
    KYR_COPIED(kHairColor);
    KYR_COPIED(iLevel);
    KYR_COPIED(iExperience);
    KYR_COPIED(iExperienceWhenKilled);
    KYR_COPIED(iStrength);
    KYR_COPIED(iDexterity);
    KYR_COPIED(iVitality);
    KYR_COPIED(iIntelligence);
    KYR_COPIED(iCharisma);
    KYR_COPIED(iAbilityPoints);
    KYR_COPIED(iFamily);
    KYR_COPIED(iSize);
    KYR_COPIED(fScale);
    KYR_COPIED(fMovementSpeed);
    KYR_COPIED(fAttackSpeed);
    KYR_COPIED(iHealth);
    KYR_COPIED(iHealthMax);
    KYR_COPIED(iMana);
    KYR_COPIED(iManaMax);
    KYR_COPIED(iAttack);
    KYR_COPIED(iArmor);
    KYR_COPIED(iDefense);
    KYR_COPIED(iMinDamage);
    KYR_COPIED(iMaxDamage);
    KYR_COPIED(iGold);
    KYR_COPIED(fHealthUpdateTime);
    KYR_COPIED(fManaUpdateTime);
    KYR_COPIED(bWeaponsSheathed);
    KYR_COPIED(fAdditionalAwareness);
    KYR_COPIED(fTauntTime);
    KYR_COPIED(wSkillPoints);
    KYR_COPIED(lpEntity);
    KYR_COPIED(lpWorld);
    KYR_COPIED(cRace);
    KYR_COPIED(cGender);
    KYR_COPIED(cMorale);
#undef KYR_COPIED
    size_t dwWrong = 0;
    for (size_t i = 0; i < kCopied.size(); ++i)
    {
        const unsigned char cExpected = kCopied[i] ? 0x11 : 0xEE;
        // The counter goes up for each wrong byte, because the increment runs whenever the bytes
        // differ, but just the first five are printed. One missing array would otherwise flood the
        // output.
        if (lpBase[i] != cExpected && dwWrong++ < 5)
            ADD_FAILURE() << "byte " << i << " is " << int(lpBase[i]) << ", expected " << int(cExpected);
    }
    EXPECT_EQ(dwWrong, 0u);
    // The records were filled bytewise: put them back into a state their
    // destructors accept.
    lpSource->Reset();
    lpTarget->Reset();
}

namespace
{
// Every value of every slot, as the instance's own block writes it.
std::vector<Lines> SlotBlocks(CDataBase_CreatureData& k)
{
    // Equipped slots come first, then the carried ones, so the number in a failure of "slot block"
    // counts through both: with 20 equipped slots, block 20 is carried slot 0.
    std::vector<Lines> kBlocks;
    for (CDataBase_ItemInstance& kItem : k.kActiveItems)
        kBlocks.push_back(SavedLines(kItem));
    for (CDataBase_ItemInstance& kItem : k.kItems)
        kBlocks.push_back(SavedLines(kItem));
    return kBlocks;
}

// A used record: every stored value set, and slots at both ends of both
// arrays written in members an empty-looking slot still has.
void UseRecord(CDataBase_CreatureData& k)
{
    FillRecord(k);
    // Equipped slot 19 was filled by FillRecord already and is overwritten here. The last carried
    // slot, 1049, is included to catch a reset that stops early.
    for (CDataBase_ItemInstance* lpItem : {&k.kItems[1049], &k.kItems[1], &k.kActiveItems[0], &k.kActiveItems[19]})
    {
        SetItem(*lpItem, 9, 4);
        // Flag and curse type together make the record cursed by type 2 through the equipped
        // slots, which ReusedRecordEqualsFreshOne asks for after the reuse.
        lpItem->dwFlags = CDataBase_ItemInstance::Flag_ItemCursed;
        lpItem->dwCurseType = 2;
        lpItem->wNumItems = 12;
        wcscpy(lpItem->kSpellData.szName, L"spark");
    }
    // This slot counts as empty but still has a flag. A reset that skipped slots looking empty
    // would leave it behind.
    k.kItems[700].dwFlags = CDataBase_ItemInstance::Flag_Recipe; // template still 0xFFFF
    // These two values are not part of the stored lines, so the test has to check them directly.
    k.bAttachmentsChanged = 1;
    k.fTauntTime = 3.0f;
}
} // namespace

// A record used and then reset, loaded from an empty block or given a fresh
// record's copy equals a fresh record: stored lines, every member of every
// slot and the values that are not stored.
TEST(CreatureData, ReusedRecordEqualsFreshOne)
{
    // Three ways to reuse a record; each lambda captures nothing and so converts to a plain
    // function pointer.
    struct SCase
    {
        const char* lpName;
        void (*lpReuse)(CDataBase_CreatureData&);
    } const kCases[] = {
        {"reset", [](CDataBase_CreatureData& k) { k.Reset(); }},
        {"loaded from an empty block", [](CDataBase_CreatureData& k) { LoadText(k, L"{\n}\n"); }},
        {"a fresh record copied over it", [](CDataBase_CreatureData& k) { k = *NewRecord(); }},
    };
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.lpName);
        Record lpFresh = NewRecord(), lpUsed = NewRecord();
        // The fresh record needs the same step, because a step can have defaults of its own:
        // loading an empty block gives page 0 a count of 42, where a new record has 14.
        c.lpReuse(*lpFresh); // the same step on a record never used
        UseRecord(*lpUsed);
        c.lpReuse(*lpUsed);
        // Joined into one text, the blocks are compared as a whole.
        EXPECT_EQ(Joined(SavedLines(*lpUsed)), Joined(SavedLines(*lpFresh)));
        // The record writes no lines for empty slots, so what is left in them does not show above.
        // Writing each slot's own block brings it out.
        const std::vector<Lines> kSlots = SlotBlocks(*lpUsed), kFreshSlots = SlotBlocks(*lpFresh);
        ASSERT_EQ(kSlots.size(), kFreshSlots.size());
        for (size_t i = 0; i < kSlots.size(); ++i)
            ASSERT_EQ(Joined(kSlots[i]), Joined(kFreshSlots[i])) << "slot block " << i;
        // UseRecord put items with curse type 2 into equipped slots 0 and 19; one that was missed
        // would still count.
        EXPECT_EQ(lpUsed->IsCursed(2), 0);
        EXPECT_EQ(lpUsed->bAttachmentsChanged, 0);
        EXPECT_EQ(lpUsed->fTauntTime, 0.0f);
    }
}

// A reset empties every slot but keeps each slot's own spell level links, as
// the item's reset does: slot 0's links are not spread over the others.
TEST(CreatureData, ResetKeepsEachSlotsOwnLevelLinks)
{
    Record lpRecord = NewRecord();
    CDataBase_CreatureData& k = *lpRecord;
    typedef CDataBase_ItemInstance::CSpellData::SItemLink Link;
    const auto Set = [](Link& l, unsigned long dwCategory, unsigned long dwVariation) {
        l.dwCategory = dwCategory;
        l.dwVariation = dwVariation;
    };
    // Index 1049, the last carried slot, to see that the reset treats the far end like the start.
    const size_t dwLast = CDataBase_CreatureData::NumItems - 1;
    // Links are set in three slots, each with its own variation (4, 2 and 9). If one slot's links
    // were copied to another, the number would tell where they came from.
    Set(k.kItems[0].kSpellData.kLevelLinks[0], 33, 4);
    // A template as well as a link, so that the test can see the first cleared and the second kept
    // in the same slot.
    k.kItems[0].wItemTemplate = 7;
    // This slot gets a link but no template: a slot that is already empty keeps its link too.
    Set(k.kItems[dwLast].kSpellData.kLevelLinks[1], 33, 2);
    Set(k.kActiveItems[3].kSpellData.kLevelLinks[0], 33, 9);
    k.kActiveItems[3].wItemTemplate = 8;
    // Each slot has to be reset in place. Resetting one and copying it over the rest would spread
    // its links.
    k.Reset();
    const auto Pair = [](const CDataBase_ItemInstance& kItem, int i) {
        const auto& l = kItem.kSpellData.kLevelLinks[i];
        return std::make_pair(l.dwCategory, l.dwVariation);
    };
    // What an unset link reads as: both halves 0xFFFFFFFF.
    const auto kNone = std::make_pair(0xFFFFFFFFul, 0xFFFFFFFFul);
    EXPECT_EQ(Pair(k.kItems[0], 0), std::make_pair(33ul, 4ul));
    EXPECT_EQ(Pair(k.kItems[dwLast], 1), std::make_pair(33ul, 2ul));
    EXPECT_EQ(Pair(k.kActiveItems[3], 0), std::make_pair(33ul, 9ul));
    // The item itself is gone, even though its slot still has the link.
    EXPECT_EQ(k.kItems[0].wItemTemplate, CDataBase_ItemInstance::Empty);
    EXPECT_EQ(k.kActiveItems[3].wItemTemplate, CDataBase_ItemInstance::Empty);
    // Direct neighbours of the two changed slots at both ends, and 69, the last slot of the first
    // page.
    for (size_t i : {size_t(1), size_t(69), dwLast - 1})
        EXPECT_EQ(Pair(k.kItems[i], 0), kNone) << "item slot " << i;
    // The other link of a changed slot was never set and must stay unset.
    EXPECT_EQ(Pair(k.kItems[0], 1), kNone);
    EXPECT_EQ(Pair(k.kActiveItems[0], 0), kNone);
    EXPECT_EQ(Pair(k.kActiveItems[4], 0), kNone);
}

// The reader's numbers are those of the scanner, for short numbers read
// without it and for everything it is left to (signs, blanks, long numbers,
// words).
TEST(CreatureData, NumbersReadAsTheScannerReadsThem)
{
    // Chosen around the borders of a hand-written reader: leading zeros, nine against ten digits,
    // 4294967295 and the number after it, signs, blanks in front, letters behind a number, and
    // texts without a number.
    const wchar_t* const kTexts[] = {L"0",          L"7",           L"007",         L"123456789",   L"1234567890",
                                     L"4294967295", L"4294967296",  L"99999999999", L"-1",          L"-0",
                                     L"-123456789", L"-2147483648", L"+5",          L"5x",          L"12 34",
                                     L"x",          L"",            L"\v9",         L"-",           L"--3"};
    for (const wchar_t* lpText : kTexts)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(lpText)));
        Record lpRecord = NewRecord();
        const std::wstring t = lpText;
        // The same text goes to a value read as unsigned and then stored as int (level), one read
        // as signed (strength) and one cut to a byte (skill_bows).
        LoadText(*lpRecord, L"{\nsetlevel: " + t + L"\nsetstrength: " + t + L"\nskill_bows: " + t + L"\n}\n");
        // 10 is the strength of a new record. A failed scan leaves the variable alone, so it then
        // stands for the default that the reader must keep.
        int iStrength = 10;
        unsigned int u = 0;
        // Compared with 1, because swscanf returns 0 for a word and EOF for an empty text, and
        // neither is a number read.
        const bool bUnsigned = swscanf(lpText, L"%u", &u) == 1;
        swscanf(lpText, L"%d", &iStrength);
        // For "-1" the scanner gives 4294967295, which becomes level -1. For "x" nothing is read
        // and the level stays at its default of 1.
        EXPECT_EQ(lpRecord->iLevel, bUnsigned ? static_cast<int>(u) : 1);
        EXPECT_EQ(lpRecord->iStrength, iStrength);
        // Cut to the low 8 bits: "-1" gives 255 and "123456789" gives 21. Without a number the
        // skill stays 0.
        EXPECT_EQ(lpRecord->cSkills[10], bUnsigned ? static_cast<unsigned char>(u & 0xFF) : 0);
    }
    // Lists with different blanks, missing numbers, signs and letters between or behind. One text
    // serves both keys: the page count takes two numbers and the shortcut three.
    const wchar_t* const kLists[] = {L"3 9",  L"3\t9", L"3  9 1", L"3",     L"3x9",      L"-3 9",
                                     L"3 -9", L"39",   L"3 9x",   L" 3 9", L"12 1234567890", L"4 5 6"};
    for (const wchar_t* lpText : kLists)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(lpText)));
        Record lpRecord = NewRecord();
        const std::wstring t = lpText;
        LoadText(*lpRecord, L"{\nactiveitemslots: " + t + L"\nshortcut: " + t + L"\n}\n");
        // A page-count line was read: no page falls back to the loaded counts.
        unsigned int p = 0, c = 0, s0 = 0, s1 = 0, s2 = 0;
        // Starts from a new record, so page 0 is expected to hold 14 and not 42, even for a text
        // like "3" that sets no page.
        Record lpExpected = NewRecord();
        // "3 -9" scans as a huge unsigned count that is negative as an int, so it becomes 0; "12
        // 1234567890" is cut to 70. "-3 9" scans to a page far above 14, so it changes nothing.
        if (swscanf(lpText, L"%u %u", &p, &c) == 2 && p < CDataBase_CreatureData::NumItemPages)
            lpExpected->iActiveItemSlots[p] = static_cast<int>(c) < 0 ? 0 : std::min(static_cast<int>(c), 70);
        // "4 5 6" means shortcut 4 with second 5 and first 6, hence the swapped arguments. "3 9"
        // has only two numbers and sets no shortcut.
        if (swscanf(lpText, L"%u %u %u", &s0, &s1, &s2) == 3 && s0 < CDataBase_CreatureData::NumShortcuts)
            lpExpected->kShortcuts[s0] = SDataBase_Shortcut(s2, s1);
        // The loops go through each page and shortcut, not just the one named in the text, so a
        // value written to a wrong place is found too.
        for (int i = 0; i < CDataBase_CreatureData::NumItemPages; ++i)
            EXPECT_EQ(lpRecord->iActiveItemSlots[i], lpExpected->iActiveItemSlots[i]) << "page " << i;
        for (int i = 0; i < CDataBase_CreatureData::NumShortcuts; ++i)
        {
            EXPECT_EQ(lpRecord->kShortcuts[i].dwFirst, lpExpected->kShortcuts[i].dwFirst) << "shortcut " << i;
            EXPECT_EQ(lpRecord->kShortcuts[i].dwSecond, lpExpected->kShortcuts[i].dwSecond) << "shortcut " << i;
        }
    }
}
