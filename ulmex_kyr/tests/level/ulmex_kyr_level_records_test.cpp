// The placed record and the dynamic entity: the flag words, the record's
// text form (golden lines, round trip, shared composites, unshared scripts,
// the name cut, the "scriptfile" fallback), the debug dump and turning
// toward a point; the instance pool; the fast number and guid readers.
#include "ulmex_kyr_level_blocks.h"
#include "ulmex_kyr_level_entity.h"
#include "ulmex_kyr_level_entity_dynamic.h"
#include "ulmex_kyr_level_map.h"
#include "ulmex_kyr_test_records.h"

#include "core_file_saver.h"
#include "core_math_text.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kyrtest;

namespace
{
// The record with the level's two lists, as one object for the text helpers.
struct SRecordIO
{
    // The record holds no path text of its own for its composite: it keeps an index, so it must be
    // read together with the list that the index points into.
    CKyr_Entity kEntity;
    TPArray<SCompositeFile> kComposites;
    TPArray<CSys_String> kScripts;
    // Load leaves this null. A test that wants the composite in the saved text sets it to a
    // composite that outlives the save.
    SCompositeFile* lpComposite = nullptr;

    // Reading appends to the lists here, so a second Load on the same object would find the first
    // one's entries still in them.
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
    {
        return kEntity.Load(lpParser, lpCallback, kComposites, kScripts);
    }
    Result Save(CFile_Saver* lpSaver) { return kEntity.Save(lpSaver, lpComposite, nullptr); }
};

// The closing brace is appended directly, so the body must end in a newline or its last line would
// run into the brace.
std::wstring Block(const std::wstring& kBody) { return L"{\n" + kBody + L"}\n"; }
} // namespace

// Each word goes through a full load and save: the bit is checked after reading, then the flag
// lines in the saved text are counted. Loading and saving have separate rules, which is why a word
// such as "timed" sets 0x8 but gives no line.
TEST(EntityFlags, EachWordSetsItsBitAndTheSavedOnesComeBackInOrder)
{
    struct SCase
    {
        // Matching is by exact spelling and case. The format's word is "colider", so "collider"
        // and "Dynamic" set no bit, and the load still succeeds.
        const wchar_t* lpWord;
        unsigned long dwBit;
        bool bSaved;
    } kCases[] = {
        {L"dynamic", 0x1, true},
        {L"moveable", 0x2, true},
        {L"temporary", 0x4, true},
        {L"timed", 0x8, false},
        {L"destroyonanimend", 0x10, false},
        {L"localplayer", 0x20, false},
        {L"noraycast", 0x40, true},
        {L"nocastshadows", 0x80, true},
        {L"noreceiveshadows", 0x100, true},
        {L"doesnotglow", 0x200, true},
        {L"colider", 0x400, true},
        {L"alphablended", 0x800, true},
        {L"manualactivation", 0x2000, true},
        {L"editorhelper", 0x4000, true},
        {L"donotraycastunlessscripted", 0x4000, true},
        {L"collider", 0, false},
        {L"Dynamic", 0, false},
    };
    for (const SCase& k : kCases)
    {
        SCOPED_TRACE(testing::Message() << std::string(k.lpWord, k.lpWord + wcslen(k.lpWord)));
        // A fresh record for each word, since flags add up and an earlier bit would spoil both the
        // equality and the line count.
        SRecordIO kRecord;
        ASSERT_EQ(LoadText(kRecord, Block(L"addflag: " + std::wstring(k.lpWord) + L"\n")), Res_Ok);
        EXPECT_EQ(kRecord.kEntity.GetFlags(), k.dwBit);
        Lines kLines = SavedLines(kRecord);
        size_t n = 0;
        for (const std::wstring& kLine : kLines)
            n += kLine.find(L"addflag:") != std::wstring::npos;
        // The shared bit writes both of its words.
        EXPECT_EQ(n, k.dwBit == 0x4000 ? 2u : (k.bSaved ? 1u : 0u)) << Joined(kLines);
    }
    // 0x1000 has no word: never written.
    SRecordIO kRecord;
    kRecord.kEntity.SetFlags(0x1000);
    for (const std::wstring& kLine : SavedLines(kRecord))
        EXPECT_EQ(kLine.find(L"addflag:"), std::wstring::npos);
}

TEST(EntityRecord, SavesTheGoldenLinesAndReadsThemBack)
{
    SRecordIO kRecord;
    SCompositeFile kComposite;
    kComposite.strPath = L"entities\\prop.entity";
    kRecord.lpComposite = &kComposite;
    kRecord.kEntity.SetName(L"door");
    kRecord.kEntity.vsPlacement.kPosition = CMath_Vector3(1.5f, 2.0f, -3.25f);
    // The saved order is not the order of the bits: 0x4000 is written as "editorhelper" before
    // 0x800 and 0x2000, and again as "donotraycastunlessscripted" after them. The sum here is
    // 0x6809; without the unsaved 0x8 the copy reads back 0x6801.
    kRecord.kEntity.SetFlags(0x1 | 0x4000 | 0x2000 | 0x800 | 0x8);
    kRecord.kEntity.GetGuid().CreateFromString(L"01234567-89ab-cdef-0123-456789abcdef", 36);
    // The data line holds the position first and then the nine axis values, which are the identity
    // because the test sets the position alone. With no script in the record or its composite
    // there is no "addscript:" line.
    const Lines kExpected = {
        L"\t{",
        L"\taddvs:",
        L"\t\t{",
        L"\t\tdata: 1.500000 2.000000 -3.250000 1.000000 0.000000 0.000000 0.000000 1.000000 0.000000 0.000000 "
        L"0.000000 1.000000",
        L"\t\t}",
        L"\taddcompositefile: entities\\prop.entity",
        L"\taddname: door",
        L"\taddguid: 01234567-89ab-cdef-0123-456789abcdef",
        L"\taddflag: dynamic",
        L"\taddflag: editorhelper",
        L"\taddflag: alphablended",
        L"\taddflag: manualactivation",
        L"\taddflag: donotraycastunlessscripted",
        L"\t}",
    };
    SRecordIO kCopy;
    const Lines kLines = RoundTrip(kRecord, kCopy);
    EXPECT_EQ(kLines, kExpected) << Joined(kLines);
    EXPECT_STREQ(kCopy.kEntity.GetName(), L"door");
    EXPECT_EQ(kCopy.kEntity.GetFlags(), 0x1u | 0x4000u | 0x2000u | 0x800u); // timed is not written
    EXPECT_TRUE(kCopy.kEntity.GetGuid() == kRecord.kEntity.GetGuid());
    EXPECT_FLOAT_EQ(kCopy.kEntity.vsPlacement.kPosition.z, -3.25f);
    ASSERT_EQ(kCopy.kComposites.GetNumItems(), 1u);
    // The copy started with an empty list, so the path it read became entry 0.
    EXPECT_EQ(kCopy.kEntity.GetCompositeIndex(), 0);
}

// Two records read the same text into the same lists. The composite path is entered once and both
// get its index, while the script path is entered twice, so that each record has a script entry of
// its own.
TEST(EntityRecord, SharesCompositesButNotScriptsAndCutsLongNames)
{
    TPArray<SCompositeFile> kComposites;
    TPArray<CSys_String> kScripts;
    // The lookup speaks of positions in one list, so it must be used with the same kComposites
    // throughout.
    CKyr_CompositeLookup kLookup;
    CKyr_Entity kA, kB, kC;
    const std::wstring kLong(80, L'n');
    SRecordIO kText;
    const std::wstring kBody =
        Block(L"addcompositefile: entities\\gem.entity\naddscript: scripts\\a.script\naddname: " + kLong + L"\n");
    for (CKyr_Entity* lpEntity : {&kA, &kB})
    {
        // Fits the Load overload with a lookup to the two-argument form that LoadText calls. It
        // holds bare pointers and owns nothing; the lists must outlive it.
        struct SIO
        {
            CKyr_Entity* e;
            TPArray<SCompositeFile>* c;
            TPArray<CSys_String>* s;
            CKyr_CompositeLookup* l;
            Result Load(CFile_Parser* p, CFile_IOCallback* cb) { return e->Load(p, cb, *c, *s, l); }
        } kIO = {lpEntity, &kComposites, &kScripts, &kLookup};
        ASSERT_EQ(LoadText(kIO, kBody), Res_Ok);
    }
    EXPECT_EQ(kComposites.GetNumItems(), 1u);
    EXPECT_EQ(kA.GetCompositeIndex(), kB.GetCompositeIndex());
    EXPECT_EQ(kScripts.GetNumItems(), 2u);
    EXPECT_NE(kA.GetScriptIndex(), kB.GetScriptIndex());
    EXPECT_EQ(std::wstring(kA.GetName()), std::wstring(63, L'n'));
    // A path met again after others is still found by the lookup.
    SCompositeFile* lpOther = kComposites.Add();
    // This entry is put into the list directly, without the lookup. FindOrAdd must still answer 1
    // for it below; a lookup that knew just its own additions would append a duplicate.
    lpOther->strPath = L"entities\\prop.entity";
    EXPECT_EQ(kLookup.FindOrAdd(kComposites, L"entities\\gem.entity"), 0u);
    EXPECT_EQ(kLookup.FindOrAdd(kComposites, L"entities\\prop.entity"), 1u);
    EXPECT_EQ(kLookup.FindOrAdd(kComposites, L"entities\\part.entity"), 2u);
    EXPECT_EQ(kComposites.GetNumItems(), 3u);
}

// The record has no script, so saving searches the composite's graph for the "scriptfile" argument
// of its "Scene Root" node and writes that as the script line.
TEST(EntityRecord, WithoutLoadedScriptSavesTheSceneRootScriptFile)
{
    SRecordIO kRecord;
    SCompositeFile kComposite;
    kComposite.strPath = L"entities\\x.entity";
    CFile_Parser kGraphText;
    const std::wstring kGraph =
        L"{\naddnode:\n{\naddnodedata:\n{\nname: Scene Root\narguments: 1\naddarg:\n{\n"
        L"setname: scriptfile\nsettype: char\nsetdata: scripts\\tests\\counter.script\n}\n}\n}\n}\n";
    // The graph is parsed straight from text, so no composite file is needed on disk.
    ASSERT_EQ(LoadText(kComposite.kGraph, kGraph), Res_Ok);
    ASSERT_EQ(kComposite.kGraph.GetNumItems(), 1u);
    kRecord.lpComposite = &kComposite;
    bool bFound = false;
    for (const std::wstring& kLine : SavedLines(kRecord))
        bFound |= kLine == L"\taddscript: scripts\\tests\\counter.script";
    EXPECT_TRUE(bFound);
    // A path of five characters or fewer gives no line (no read before it).
    EXPECT_EQ(CKyr_Entity::GetSavedScriptPath(L"data\\"), nullptr);
    // The prefix "data\" is five characters long and is dropped, leaving the path as level files
    // write it.
    EXPECT_STREQ(CKyr_Entity::GetSavedScriptPath(L"data\\scripts\\a.script"), L"scripts\\a.script");
}

// The unknown block has a second pair of braces inside it, so skipping has to count depth: 1, 2,
// 1, 0. Stopping at the first closing brace would take the next one for the end of the record, and
// the flag after it would be lost.
TEST(EntityRecord, SkipsUnknownBlocksWithoutLosingTheRest)
{
    SRecordIO kRecord;
    ASSERT_EQ(LoadText(kRecord, Block(L"addname: a\nsomething:\n{\nx: 1\n{\ny: 2\n}\n}\naddflag: colider\n")), Res_Ok);
    EXPECT_STREQ(kRecord.kEntity.GetName(), L"a");
    EXPECT_EQ(kRecord.kEntity.GetFlags(), 0x400u);
}

TEST(DynamicEntity, NewEntityDefaultsAndTheDebugDump)
{
    CKyr_DynamicEntity kEntity;
    // The unset value has just the low 32 bits set, although the id is 64 bits wide; comparing
    // with a 64-bit -1 would fail.
    EXPECT_EQ(kEntity.GetReferenceID(), 0xFFFFFFFFull);
    EXPECT_EQ(kEntity.GetMarker(), 0xFFFFFFFFull);
    EXPECT_FLOAT_EQ(kEntity.GetLastVerticalHeight(), -50.0f);
    EXPECT_EQ(kEntity.GetAIGroup(), -1);
    EXPECT_EQ(kEntity.SetAIGroup(3), Res_Error);
    // There is no vector space to return until SetEntity has given the entity a node.
    EXPECT_EQ(kEntity.GetVS(), nullptr);
    EXPECT_FLOAT_EQ(kEntity.GetSpeed().x, 0.0f);
    // SetSpeedEx stores the vector in the entity itself, whereas SetSpeed needs a controller. The
    // dump below therefore shows 1 2 3 and not 9 9 9.
    kEntity.SetSpeedEx(CMath_Vector3(1.0f, 2.0f, 3.0f));
    kEntity.SetSpeed(CMath_Vector3(9.0f, 9.0f, 9.0f)); // no controller: nothing
    EXPECT_FLOAT_EQ(kEntity.GetSpeedEx().y, 2.0f);
    // Bit 32 is set on purpose: the dump prints the low 32 bits, so 0x100000007 appears as 7.
    kEntity.SetID(0x100000007ull);
    // One call sets both times, as the fTime and fTotalTime lines of the dump show.
    kEntity.SetTime(2.5f);
    kEntity.SetAnimationState(3, 1);
    kEntity.SetNameEx(L"wolf");
    // A tag of 300 characters is cut to 255, not refused.
    kEntity.SetAnimationTag(std::wstring(300, L't').c_str());
    kEntity.SetSpellOrSkillLevel(7);
    EXPECT_EQ(std::wstring(kEntity.GetAnimationTag()).size(), 255u);
    kEntity.RemoveAnimationTag();
    const Lines kExpected = {
        L"bExists: 0",
        L"dwdwID: 7",
        L"fTime: 2.500000",
        L"fTotalTime: 2.500000",
        L"vSpeed: 1.000000 2.000000 3.000000",
        L"dwAnimationState: 3",
        L"dwAnimationStateParam: 1",
        L"bRefreshAnimation: 1",
        L"bVisibleInPreviousRenderFrame: 0",
        L"cNameEx: wolf",
        L"hCreature: 0",
        L"AnimationInstance.fAnimationTime: 0.000000",
        L"AnimationInstance.fSpeedMultiplier: 1.000000",
        L"AnimationInstance.bPaused: 0",
        L"hController: 0",
        L"hActor: 0",
        L"vActorOffset: 0.000000 0.000000 0.000000",
        L"lpUserData: 0",
        L"bTickAnimation: 0",
        L"bUpdatedEveryFrame: 0",
        L"dwSpellOrSkillID: 7",
        L"dwSpellOrSkillLevel: 0",
        L"cAnimationTag: ",
        L"fLastVerticalHeight: -50.000000",
    };
    // Gives the debug dump the name Save, so that SavedLines can collect it like a record's text.
    struct SDump
    {
        CKyr_DynamicEntity* e;
        Result Save(CFile_Saver* s) { return e->WriteDebugInfo(s); }
    } kDump = {&kEntity};
    const Lines kLines = SavedLines(kDump);
    EXPECT_EQ(kLines, kExpected) << Joined(kLines);
}

TEST(DynamicEntity, TurnsTowardAPointSmoothlyAndStaysOrthonormal)
{
    CKyr_DynamicEntity kEntity;
    TNode<CEngine_EntityManager::CEM_Entity> kNode;
    // Reset makes the axes the identity, so the entity starts out facing +z.
    kNode.GetVectorSpace()->Reset();
    kEntity.SetEntity(&kNode);
    // The target differs from the position in height alone, which leaves no horizontal direction
    // to turn to.
    EXPECT_EQ(kEntity.OrientateTowardPosition(CMath_Vector3(0.0f, 10.0f, 0.0f), 1), Res_Error);  // straight up
    EXPECT_EQ(kEntity.OrientateTowardPosition(CMath_Vector3(0.05f, 0.0f, 0.05f), 0), Res_Error); // too near
    // A NaN let through here would spread into the axes and stay there, as later turns start from
    // them.
    EXPECT_EQ(kEntity.OrientateTowardPosition(CMath_Vector3(NAN, 0.0f, 0.0f), 0), Res_Error);
    // The three refusals above must leave the placement as it was.
    EXPECT_FLOAT_EQ(kEntity.vsPlacement.kFront.z, 1.0f);
    ASSERT_EQ(kEntity.OrientateTowardPosition(CMath_Vector3(10.0f, 0.0f, 0.0f), 1), Res_Ok);
    const CMath_VectorSpace& vs = kEntity.vsPlacement;
    EXPECT_NEAR(Magnitude(vs.kFront), 1.0f, 1e-5f);
    EXPECT_NEAR(Magnitude(vs.kRight), 1.0f, 1e-5f);
    EXPECT_NEAR(DotProduct(vs.kFront, vs.kRight), 0.0f, 1e-5f);
    EXPECT_NEAR(DotProduct(vs.kFront, vs.kUp), 0.0f, 1e-5f);
    // Nine tenths of (0, 0, 1) plus one tenth of (1, 0, 0) is (0.1, 0, 0.9), about (0.11, 0, 0.99)
    // at unit length, which lies within both bounds.
    EXPECT_GT(vs.kFront.x, 0.05f); // one step of a tenth toward +x
    EXPECT_GT(vs.kFront.z, 0.9f);
    // The turn is written to the node as well as to the placement; the two must agree.
    EXPECT_FLOAT_EQ(kNode.GetVectorSpace()->kFront.x, vs.kFront.x);
    ASSERT_EQ(kEntity.OrientateTowardPosition(CMath_Vector3(10.0f, 0.0f, 0.0f), 0), Res_Ok); // at once
    EXPECT_NEAR(kEntity.vsPlacement.kFront.x, 1.0f, 1e-5f);
    // Right is up cross front: (0, 1, 0) x (1, 0, 0) = (0, 0, -1).
    EXPECT_NEAR(kEntity.vsPlacement.kRight.z, -1.0f, 1e-5f);
}

TEST(InstancePool, KeepsOrderHandsOutFreeSlotsAndRefusesWhenFull)
{
    TMap<int> kMap;
    ASSERT_EQ(kMap.Allocate(3), Res_Ok);
    *kMap.Add() = 10;
    *kMap.Add() = 11;
    *kMap.Add() = 12;
    EXPECT_EQ(kMap.Add(), nullptr);
    EXPECT_EQ(kMap.IsFull(), 1);
    // Removing closes the gap in the order: 11 and 12 move down to indices 0 and 1. An index is
    // thus a place in the order, not a fixed slot, and may name another item after a removal.
    ASSERT_EQ(kMap.Remove(0), Res_Ok);
    EXPECT_EQ(kMap[0], 11);
    EXPECT_EQ(kMap[1], 12);
    // The freed record is handed out again, but its item goes to the end of the order, at index 2.
    int* lpReused = kMap.Add();
    ASSERT_NE(lpReused, nullptr);
    *lpReused = 13;
    EXPECT_EQ(kMap[2], 13);
    EXPECT_EQ(kMap.Get(3), nullptr);
    EXPECT_EQ(kMap.Remove(3), Res_Error);
    ASSERT_EQ(kMap.Allocate(3), Res_Ok); // again: empty, same records
    EXPECT_EQ(kMap.GetNumItems(), 0u);
}

// The core readers serve as the reference, so the fast ones must agree with them on malformed text
// too, in how many numbers are read as well as in their values.
TEST(LevelReaders, NumbersAndGuidsReadAsTheCoreReadersDo)
{
    // 16777217 is 2^24 + 1, which a float cannot hold, so it tests rounding; the comparison below
    // is exact, without a tolerance.
    const wchar_t* const kTexts[] = {
        L"1.500000 -2.000000 0.000000 -0.000000",
        L"123456.789062 0.100000 0.300000 16777217.000000",
        L"1e3 -2.5E-2 0x10 inf",
        L"  7 .25 -.5 +3",
        L"1234567890123456.5 0.1",
        L"12abc 4",
        L"1.2.3 -",
        L"nan 5",
        L"",
        L"-",
    };
    for (const wchar_t* lpText : kTexts)
    {
        float fOurs[4] = {9, 9, 9, 9}, fCore[4] = {9, 9, 9, 9};
        const unsigned long n = kyrlevel::ScanFloats(lpText, fOurs, 4);
        // The counts must match before the loops run, since n bounds the reads from both arrays.
        ASSERT_EQ(n, Math_ScanFloats(lpText, fCore, 4)) << lpText;
        // Signs are compared apart because -0.0 == 0.0 is true, so the value check would miss a
        // lost minus. The sign of a NaN is left out.
        for (unsigned long i = 0; i < n; ++i)
            if (!(std::isnan(fOurs[i]) && std::isnan(fCore[i])))
                EXPECT_EQ(std::signbit(fOurs[i]), std::signbit(fCore[i])) << lpText;
        // NaN is unequal to itself, so those entries are skipped; a NaN from the fast reader alone
        // still fails here.
        for (unsigned long i = 0; i < n; ++i)
            if (!std::isnan(fCore[i]))
                EXPECT_EQ(fOurs[i], fCore[i]) << lpText << " #" << i;
    }
    const wchar_t* const kGuids[] = {L"01234567-89ab-cdef-0123-456789ABCDEF", L"0123", L"0123456789ab-cdef",
                                     L"zz234567-89ab-cdef-0123-456789abcdef"};
    for (const wchar_t* lpText : kGuids)
    {
        CSys_Guid kOurs, kCore;
        // Both guids start out equal, so bytes that a reader leaves untouched on short or
        // malformed text cannot cause a difference.
        kCore = kOurs;
        kyrlevel::ReadGuid(kOurs, lpText);
        kCore.CreateFromString(lpText, static_cast<unsigned long>(std::wcslen(lpText)));
        EXPECT_TRUE(kOurs == kCore) << lpText;
    }
}
