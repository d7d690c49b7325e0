// The saved record of a dynamic entity: the golden text, the round trip
// that stays the same over many cycles (one AI block), corpses, the
// character templates' AI group, and what a bad record logs; a seeded fuzz
// test of the reader.
#include "ulmex_kyr_test_dynamic.h"

#include "core_test_fuzz_blocktext.h"
#include "core_test_log.h"

#include <sstream>

using namespace kyrtest;

namespace
{
// Splits at line feeds and strips the carriage return that a "\r\n" ending leaves behind. A line
// end at the very end of the text adds no empty line, so back() gives the last written line.
std::vector<std::wstring> TextLines(const std::wstring& kText)
{
    std::vector<std::wstring> k;
    std::wstringstream s(kText);
    std::wstring kLine;
    while (std::getline(s, kLine))
    {
        if (!kLine.empty() && kLine.back() == L'\r')
            kLine.pop_back();
        k.push_back(kLine);
    }
    return k;
}

// The lines without the creature-data block (the record's own lines).
std::vector<std::wstring> OwnLines(const std::wstring& kText)
{
    // The keyword line of the creature block is kept, and the braces with everything between them
    // shrink to one placeholder. The expected text then does not depend on the creature's data.
    std::vector<std::wstring> kOut;
    const std::vector<std::wstring> kIn = TextLines(kText);
    for (size_t i = 0; i < kIn.size(); ++i)
    {
        kOut.push_back(kIn[i]);
        if (kIn[i].find(L"addcreaturenode:") == std::wstring::npos)
            continue;
        // Counts braces so that nested blocks are skipped too. The first pass reads the opening
        // brace and raises the depth to 1, and the loop ends when the matching brace brings it
        // back to 0, or at the end of the text.
        int iDepth = 0;
        do
        {
            ++i;
            // Lines inside the block must hold something besides tabs: otherwise find_first_not_of
            // gives npos and substr throws.
            const std::wstring t = kIn[i].substr(kIn[i].find_first_not_of(L'\t'));
            iDepth += t == L"{" ? 1 : t == L"}" ? -1 : 0;
        } while (iDepth > 0 && i + 1 < kIn.size());
        kOut.push_back(L"<creature data>");
    }
    return kOut;
}

// The search resumes one character after each hit, so overlapping hits count as well: "aa" occurs
// twice in "aaa".
size_t Count(const std::wstring& kText, const std::wstring& kWord)
{
    size_t n = 0;
    for (size_t p = kText.find(kWord); p != std::wstring::npos; p = kText.find(kWord, p + 1))
        ++n;
    return n;
}

// Adds two helpers to the level fixture: one builds a wolf whose record is known line by line, the
// other sends the level's first entity through save, delete and load.
class DynamicRecord : public DynamicLevelTest
{
protected:
    // A wolf with AI, effect and gravity nodes and a script, at (1, 2, 3).
    CKyr_DynamicEntity* Wolf()
    {
        CKyr_DynamicEntity* lpWolf = Creature(WolfCreature, 77, 1.0f, 3.0f);
        // ASSERT macros need a function returning void, so the failure is recorded with EXPECT and
        // the null return lets the caller stop.
        EXPECT_NE(lpWolf, nullptr);
        if (!lpWolf)
            return nullptr;
        // Must come before the AI node is made: the node takes its home and destination from the
        // current position, and the expected text has 1 2 3 for both.
        lpWolf->UpdatePosition(CMath_Vector3(1, 2, 3));
        CKyr_DynamicEntity::AINode* lpAI = lpLevel->CreateDynamicEntityAIData(lpWolf);
        lpAI->iGroup = 3;
        lpAI->dwState = 2;
        lpAI->fThinkTimer = 0.5f;
        lpAI->iEmitter = -1;
        lpAI->dwWaypoint = 4;
        lpAI->iReserved = -1;
        CKyr_DynamicEntity::EffectNode* lpEffect = lpLevel->CreateDynamicEntityEffectData(lpWolf);
        lpEffect->dwTransient = 1;
        lpLevel->CreateDynamicEntityGravityPointData(77);
        lpWolf->SetReferenceID(12);
        lpWolf->SetCreationDelay(0.25f);
        lpWolf->SetName(L"wolfie");
        // The flags are added to the ones set on creation, so the record lists dynamic and
        // temporary as well.
        lpWolf->dwFlags |= CKyr_Entity::Flag_DestroyOnAnimEnd | CKyr_Entity::Flag_EditorHelper;
        return lpWolf;
    }
    // Saves, deletes everything, loads: the loaded entity. The lift of
    // 0.1 m that a load gives is taken back, as the fall would.
    CKyr_DynamicEntity* Cycle(std::wstring& kText)
    {
        // There must be an entity at index 0. Its text goes out through kText and has to be taken
        // before the loop below deletes the entity.
        kText = Saved(lpLevel->GetDynamicEntityByIndex(0));
        // Later entities move down when index 0 is deleted, so repeating it empties the level.
        while (lpLevel->GetNumDynamicEntities())
            lpLevel->DeleteDynamicEntity(0);
        CKyr_DynamicEntity* lpLoaded = Load(kText);
        if (lpLoaded)
        {
            EXPECT_TRUE(Near(lpLoaded->lpEntity->vsLocal.kPosition,
                             lpLoaded->vsPlacement.kPosition + CMath_Vector3(0, 0.1f, 0)));
            // Without this step the wolf saved at y 2.0 would stand at 2.1 at the next save, and
            // texts from different cycles could not be equal.
            lpLoaded->UpdatePosition(lpLoaded->lpEntity->vsLocal.kPosition - CMath_Vector3(0, 0.1f, 0));
        }
        return lpLoaded;
    }
};
} // namespace

// Fixes the record's exact form: the order of the blocks, the tabs, the keywords and six decimals
// for each float. A change to the writer that alters a line shows up here with its index.
TEST_F(DynamicRecord, GoldenText)
{
    ASSERT_NE(Wolf(), nullptr);
    const std::vector<std::wstring> kExpected = {
        L"\t{",
        L"\tadddynamicentitydata:",
        L"\t\t{",
        L"\t\tname: creatures\\level_a\\forest_wolf_male",
        L"\t\tid: 77",
        L"\t\tcreature: gamedata\\kyr\\creatures\\level_a\\monsters\\forest_wolf\\male_a.creature",
        L"\t\tai_emitterid: -1",
        L"\t\tcreationdelay: 0.250000",
        L"\t\treferenceid: 12",
        L"\t\tmarkerid: -1",
        L"\t\taddvs:",
        L"\t\t\t{",
        L"\t\t\tdata: 1.000000 2.000000 3.000000 1.000000 0.000000 0.000000 0.000000 1.000000 0.000000 0.000000 "
        L"0.000000 1.000000",
        L"\t\t\t}",
        L"\t\t}",
        L"\taddentitydata:",
        L"\t\t{",
        L"\t\taddvs:",
        L"\t\t\t{",
        L"\t\t\tdata: 1.000000 2.000000 3.000000 1.000000 0.000000 0.000000 0.000000 1.000000 0.000000 0.000000 "
        L"0.000000 1.000000",
        L"\t\t\t}",
        L"\t\taddname: wolfie",
        L"\t\taddflag: dynamic",
        L"\t\taddflag: temporary",
        L"\t\taddflag: destroyonanimend",
        L"\t\taddflag: editorhelper",
        L"\t\taddflag: donotraycastunlessscripted",
        L"\t\t}",
        L"\taddcreaturenode:",
        L"<creature data>",
        L"\taddainode:",
        L"\t\t{",
        L"\t\tai_group: 3",
        L"\t\tai_state: 2",
        L"\t\tai_forceupdate: 1",
        L"\t\tai_nextupdatetime: 0.500000",
        L"\t\tai_hasdestination: 0",
        L"\t\tai_destination: 1.000000 2.000000 3.000000",
        L"\t\tai_spawnpoint: 1.000000 2.000000 3.000000",
        L"\t\tai_idletime: 0.000000",
        L"\t\tai_emitterid: -1",
        L"\t\tai_path: -1",
        L"\t\tai_nextpathnode: 4",
        L"\t\t}",
        L"\taddgravitynode:",
        L"\t\t{",
        L"\t\t}",
        L"\taddeffectnode:",
        L"\t\t{",
        L"\t\teffect_executedupondestruction: 0",
        L"\t\teffect_transient: 1",
        L"\t\taddeffect:",
    };
    const std::wstring kText = Saved(lpLevel->GetDynamicEntityByIndex(0));
    std::vector<std::wstring> kOwn = OwnLines(kText);
    // The expected lines cover the record up to the effect list, so more lines may follow. This
    // has to be an ASSERT, because the loop indexes kOwn by the length of kExpected.
    ASSERT_GE(kOwn.size(), kExpected.size()) << std::string(kText.begin(), kText.end());
    for (size_t i = 0; i < kExpected.size(); ++i)
        EXPECT_EQ(kOwn[i], kExpected[i]) << i;
    // Whatever follows the effect list, the record must end with the brace that closes its first
    // line.
    EXPECT_EQ(TextLines(kText).back(), L"\t}");
    // An inactive entity writes nothing.
    lpLevel->GetDynamicEntityByIndex(0)->Deactivate();
    EXPECT_EQ(Saved(lpLevel->GetDynamicEntityByIndex(0)), L"");
}

// Compares the texts of repeated cycles. The first load drops the gravity block, so the stable
// text is the second one, and every later cycle must reproduce it.
TEST_F(DynamicRecord, SaveLoadSaveStaysTheSameWithOneAIBlock)
{
    ASSERT_NE(Wolf(), nullptr);
    std::wstring kFirst, kText;
    // A cycle returns the text from before the load, so kFirst describes the wolf built by hand
    // and kSecond the wolf loaded from kFirst.
    CKyr_DynamicEntity* lpLoaded = Cycle(kFirst);
    ASSERT_NE(lpLoaded, nullptr);
    EXPECT_EQ(lpLoaded->GetID(), 77u);
    EXPECT_STREQ(lpLoaded->GetName(), L"wolfie");
    EXPECT_EQ(lpLoaded->GetReferenceID(), 12u);
    EXPECT_FLOAT_EQ(lpLoaded->GetCreationDelay(), 0.25f);
    ASSERT_NE(lpLoaded->lpAI, nullptr);
    // Loading a wolf already gives it an AI node, even from a record without an AI block. The
    // saved block must fill that node; adding another would make the chain grow by one with each
    // cycle.
    EXPECT_EQ(lpLoaded->lpAI->lpNext, nullptr);
    EXPECT_EQ(lpLoaded->lpAI->iGroup, 3);
    EXPECT_EQ(lpLoaded->lpAI->dwWaypoint, 4u);
    ASSERT_NE(lpLoaded->lpEffects, nullptr);
    EXPECT_EQ(lpLoaded->lpEffects->dwTransient, 1u);
    EXPECT_EQ(lpLoaded->lpGravityPoint, nullptr) << "gravity points are not restored";
    std::wstring kSecond;
    ASSERT_NE(Cycle(kSecond), nullptr);
    EXPECT_EQ(Count(kFirst, L"addgravitynode:"), 1u);
    EXPECT_EQ(Count(kSecond, L"addgravitynode:"), 0u);
    std::wstring kWithoutGravity = kFirst;
    // The gravity block lies directly before the effect block, so cutting from one keyword to the
    // next removes exactly its lines.
    const size_t p = kWithoutGravity.find(L"\taddgravitynode:");
    kWithoutGravity.erase(p, kWithoutGravity.find(L"\taddeffectnode:") - p);
    EXPECT_EQ(kSecond, kWithoutGravity);
    // Each pass saves what the previous pass loaded, so a small drift would add up over ten
    // cycles. kText ends with the text of the last one.
    for (int i = 0; i < 10; ++i)
        ASSERT_NE(Cycle(kText), nullptr) << i;
    EXPECT_EQ(kText, kSecond);
    EXPECT_EQ(Count(kText, L"addainode:"), 1u);
}

// A reader that put each block it reads at the head of the chain would turn 1, 2, 3 into 3, 2, 1;
// this test would catch it.
TEST_F(DynamicRecord, AChainOfAIBlocksKeepsItsOrder)
{
    CKyr_DynamicEntity* lpWolf = Creature(WolfCreature, 5);
    ASSERT_NE(lpWolf, nullptr);
    // New nodes go to the head, so creating them from 3 down to 1 gives the chain 1, 2, 3.
    for (int g = 3; g >= 1; --g)
        lpLevel->CreateDynamicEntityAIData(lpWolf)->iGroup = g; // chain 1, 2, 3
    std::wstring kText;
    CKyr_DynamicEntity* lpLoaded = Cycle(kText);
    ASSERT_NE(lpLoaded, nullptr);
    std::vector<int> kGroups;
    for (CKyr_DynamicEntity::AINode* a = lpLoaded->lpAI; a; a = a->lpNext)
        kGroups.push_back(a->iGroup);
    EXPECT_EQ(kGroups, (std::vector<int>{1, 2, 3}));
}

// The creature is saved with zero health but without having been put into a dying state, so the
// pose and the AI values below come from the load.
TEST_F(DynamicRecord, ACorpseComesBackLyingInItsDyingPose)
{
    CKyr_DynamicEntity* lpDead = Creature(StatesCreature, 9);
    ASSERT_NE(lpDead, nullptr);
    lpLevel->CreateDynamicEntityAIData(lpDead);
    lpDead->GetCreatureData()->iHealth = 0;
    std::wstring kText;
    CKyr_DynamicEntity* lpLoaded = Cycle(kText);
    ASSERT_NE(lpLoaded, nullptr);
    EXPECT_EQ(lpLoaded->GetCreatureData()->iHealth, 0);
    EXPECT_EQ(lpLoaded->GetAnimationState(), 2u);
    // The time of 100 lies far beyond the set's length of 1.5 checked below, so the corpse does
    // not start to fall again.
    EXPECT_FLOAT_EQ(lpLoaded->AnimationInstance.GetAnimationTime(), 100.0f);
    ASSERT_TRUE(lpLoaded->AnimationInstance.GetAnimation().IsValid());
    EXPECT_FLOAT_EQ(lpLoaded->AnimationInstance.GetAnimation()->GetLength(), 1.5f) << "the dying set";
    ASSERT_NE(lpLoaded->lpAI, nullptr);
    // These differ from a new node's values, which are state 0, think at once and timer 0: the
    // corpse's node is in state 1 and waits with its timer at 5.
    EXPECT_EQ(lpLoaded->lpAI->dwState, 1u);
    EXPECT_EQ(lpLoaded->lpAI->dwThinkNow, 0u);
    EXPECT_FLOAT_EQ(lpLoaded->lpAI->fThinkTimer, 5.0f);
}

// Loads both templates from records without an AI block, where the difference lies in what the
// spawn itself creates, and then the character again with a block.
TEST_F(DynamicRecord, CharacterTemplatesKeepGroupZeroOthersGetGroupOne)
{
    ASSERT_NE(Creature(MaleCreature, 1), nullptr);
    ASSERT_NE(Creature(WolfCreature, 2, 4.0f), nullptr);
    const std::wstring kMale = Saved(lpLevel->GetDynamicEntityByID(1));
    const std::wstring kWolf = Saved(lpLevel->GetDynamicEntityByID(2));
    // Both texts are saved before this point. The level is emptied so that identifiers 1 and 2 are
    // free again when the records are loaded.
    while (lpLevel->GetNumDynamicEntities())
        lpLevel->DeleteDynamicEntity(0);
    CKyr_DynamicEntity* lpMale = Load(kMale);
    ASSERT_NE(lpMale, nullptr);
    EXPECT_EQ(lpMale->lpAI, nullptr) << "the template's spawn makes no AI node";
    CKyr_DynamicEntity* lpWolf = Load(kWolf);
    ASSERT_NE(lpWolf, nullptr);
    ASSERT_NE(lpWolf->lpAI, nullptr);
    EXPECT_EQ(lpWolf->lpAI->iGroup, 1);
    // With an AI block, the template's creature takes it as its node.
    lpLevel->CreateDynamicEntityAIData(lpMale)->iGroup = 0;
    const std::wstring kWithAI = Saved(lpMale);
    // Deleting takes an index, so the identifier is translated first. The wolf stays in the level.
    lpLevel->DeleteDynamicEntity(lpLevel->GetDynamicEntityIndex(1));
    lpMale = Load(kWithAI);
    ASSERT_NE(lpMale, nullptr);
    ASSERT_NE(lpMale->lpAI, nullptr);
    EXPECT_EQ(lpMale->lpAI->iGroup, 0);
    // The block gave one node and no second one from the spawn.
    EXPECT_EQ(lpMale->lpAI->lpNext, nullptr);
}

// Each broken record must give no entity, leave none in the level, and stop exactly at its closing
// brace so that the caller can read on.
TEST_F(DynamicRecord, BadRecordsAreLoggedAndConsumedWhole)
{
    // The body goes between the record's braces, and lpLog is text the log must contain, or null
    // where none is looked for. The identifier 4294967297 is 2^32 + 1, which would become a
    // valid-looking 1 if cut to 32 bits. The unknown block holds a nested one, so skipping it
    // needs brace matching.
    struct SCase
    {
        const char* lpName;
        std::wstring kBody;
        const wchar_t* lpLog;
    } kCases[] = {
        {"missing creature file",
         L"\tadddynamicentitydata:\r\n\t{\r\n\t\tname: x\r\n\t\tid: 5\r\n\t\tcreature: gamedata\\none.creature\r\n\t}\r\n",
         L"failed to retreive dynamic entity by ID = 5"},
        {"short creature path", L"\tadddynamicentitydata:\r\n\t{\r\n\t\tname: x\r\n\t\tid: 6\r\n\t\tcreature: ab\r\n\t}\r\n",
         L"failed to add creature (ab)"},
        {"emitter beyond the emitters",
         L"\tadddynamicentitydata:\r\n\t{\r\n\t\tname: x\r\n\t\tid: 7\r\n\t\tai_emitterid: 40\r\n\t}\r\n",
         L"loaded dynamic entity data word NULL error..."},
        {"identifier above 32 bits",
         L"\tadddynamicentitydata:\r\n\t{\r\n\t\tname: x\r\n\t\tid: 4294967297\r\n\t}\r\n",
         L"identifier out of range"},
        {"creature data without entity", L"\taddcreaturenode:\r\n\t{\r\n\t\tsetlevel: 3\r\n\t}\r\n",
         L"failed to load creature data for invalid dynamic entity..."},
        {"unknown keyword block",
         L"\taddsomething:\r\n\t{\r\n\t\tinner:\r\n\t\t{\r\n\t\t}\r\n\t}\r\n\taddgravitynode:\r\n\t{\r\n\t}\r\n", nullptr},
    };
    for (const SCase& k : kCases)
    {
        SCOPED_TRACE(k.lpName);
        CTestFiles kFiles;
        // The scratch log is set up before the record is read and is made anew for each case, so a
        // message from an earlier case cannot satisfy this one.
        logtest::CScratchLog kLog(kFiles.Path(L"record.log").c_str());
        // Declared here and passed in, because reading has to go on from the same position after
        // the load.
        CFile_Parser kParser;
        // The record, then a line after it that must be left for the caller.
        EXPECT_EQ(Load(L"{\r\n" + k.kBody + L"}\r\nafter: 1\r\n", kParser), nullptr);
        if (k.lpLog)
        {
            const std::wstring kLogged = kLog.Text();
            EXPECT_NE(kLogged.find(k.lpLog), std::wstring::npos) << std::string(kLogged.begin(), kLogged.end());
        }
        wchar_t szLine[Parser_LineSize] = {0};
        // Passes over empty lines and stops at the first line with text, or when the parser has no
        // more to give. In the second case szLine does not match and the check below fails.
        while (kParser.GetBlockLine(szLine) == Res_Ok && !szLine[0])
            continue;
        EXPECT_STREQ(szLine, L"after: 1") << "the record was consumed, no more";
        // Also keeps the cases independent, since each one starts with an empty level.
        EXPECT_EQ(lpLevel->GetNumDynamicEntities(), 0u);
    }
}

// The property: any text gives an entity or null, and the reader never
// reads past the record or hangs; within the fuzz bounds.
TEST_F(DynamicRecord, FuzzedRecordsGiveAnEntityOrNull)
{
    // The seed is a real record with its nodes, so the mutations start from text that reaches deep
    // into the reader instead of failing at the first line.
    ASSERT_NE(Wolf(), nullptr);
    std::wstring kText = Saved(lpLevel->GetDynamicEntityByIndex(0));
    lpLevel->DeleteDynamicEntity(0);
    std::vector<fuzztest::Bytes> kSeeds = {fuzztest::Wide(kText)};
    // Keywords and values the mutator can splice in. They include blocks that need an entity,
    // which may then turn up before one exists.
    const std::vector<std::wstring> kWords = {L"adddynamicentitydata:", L"addentitydata:", L"addcreaturenode:",
                                              L"addainode:", L"addeffectnode:", L"addgravitynode:", L"addscript: x",
                                              L"id: 77", L"creature: ", L"ai_emitterid: 3", L"addflag: timed"};
    // The fixed number makes the mutator give the same 150 inputs in each run, so the index of a
    // failing input can be reproduced.
    fuzztest::CMutator kMutator(20261217, kSeeds, fuzztest::BlockFragments(kWords));
    fuzztest::CBounds kBounds;
    for (size_t i = 0; i < 150; ++i)
    {
        const fuzztest::Bytes kInput = kMutator.Next();
        kBounds.Begin();
        {
            CFile_Parser kParser;
            // The parser is given a pointer into kInput, which is declared outside this scope and
            // so outlives the parser.
            kParser.AddMemory(kInput.data(), static_cast<unsigned long>(kInput.size()));
            // Starts as an invalid pointer that is not null, so the check below also notices a
            // reader that returns without setting its output.
            CKyr_DynamicEntity* lpOut = reinterpret_cast<CKyr_DynamicEntity*>(1);
            // Res_Ok is expected for damaged text too; whether an entity came out is told by lpOut
            // alone.
            EXPECT_EQ(lpLevel->LoadDynamicEntityFromParser(&kParser, nullptr, &lpOut), Res_Ok);
            EXPECT_TRUE(!lpOut || lpLevel->IsDynamicEntityValid(lpOut));
            // Writes the entity back out, so the saver also has to cope with the odd states that a
            // mutated record can produce.
            if (lpOut)
                Saved(lpOut);
            // Deletes until the level is empty instead of deleting just lpOut, so nothing left by
            // one input can affect the next.
            while (lpLevel->GetNumDynamicEntities())
                lpLevel->DeleteDynamicEntity(0);
        }
        // Runs after the inner scope has destroyed the parser, and an input that breaks the bounds
        // ends the test at once.
        ASSERT_TRUE(kBounds.End(i));
    }
}
