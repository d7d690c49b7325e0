// Creature nodes come back to the level's pool with the statistics of their
// last entity: a node handed out again never shows them. A spawn from the
// database copies the template over the whole record, and a node taken for
// fresh creature data is reset; the node that went back lets go of its
// entity and world.
#include "ulmex_kyr_test_dynamic.h"

#include <memory>

using namespace kyrtest;

TEST_F(DynamicLevelTest, APooledCreatureNodeShowsNothingOfItsLastEntity)
{
    CKyr_DynamicEntity* lpFirst = Creature(MaleCreature, 1);
    ASSERT_NE(lpFirst, nullptr);
    CDataBase_CreatureData& kFirst = *lpFirst->GetCreatureData();
    const int iTemplateGold = kFirst.iGold, iTemplateStrength = kFirst.iStrength;
    kFirst.iGold = iTemplateGold + 1234;
    kFirst.iStrength = iTemplateStrength + 7;
    kFirst.kItems[5].wItemTemplate = 3;
    CKyr_Entity_Creature* lpNode = lpFirst->GetCreatureNode();
    lpLevel->DeleteDynamicEntity(0);
    EXPECT_EQ(lpNode->kCreatureData.lpEntity, nullptr);
    EXPECT_EQ(lpNode->kCreatureData.lpWorld, nullptr);

    // The same node again, through a spawn: the template's values.
    CKyr_DynamicEntity* lpSecond = Creature(MaleCreature, 2);
    ASSERT_NE(lpSecond, nullptr);
    ASSERT_EQ(lpSecond->GetCreatureNode(), lpNode);
    EXPECT_EQ(lpSecond->GetCreatureData()->iGold, iTemplateGold);
    EXPECT_EQ(lpSecond->GetCreatureData()->iStrength, iTemplateStrength);
    EXPECT_EQ(lpSecond->GetCreatureData()->kItems[5].wItemTemplate, CDataBase_ItemInstance().wItemTemplate);
    EXPECT_EQ(lpSecond->GetCreatureData()->lpEntity, lpSecond);

    // Through CreateDynamicEntityCreatureData: a fresh record.
    lpSecond->GetCreatureData()->iGold = 99999;
    lpLevel->DeleteDynamicEntity(0);
    CKyr_DynamicEntity* lpPlain = Entity(L"entities\\prop.entity", 3);
    ASSERT_NE(lpPlain, nullptr);
    CKyr_DynamicEntity::CreatureNode* lpFresh = lpLevel->CreateDynamicEntityCreatureData(3);
    ASSERT_EQ(lpFresh, lpNode);
    std::unique_ptr<CDataBase_CreatureData> lpReset(new CDataBase_CreatureData); // a large record
    lpReset->Reset();
    EXPECT_EQ(lpFresh->kCreatureData.iGold, lpReset->iGold);
    EXPECT_EQ(lpFresh->kCreatureData.iStrength, lpReset->iStrength);
}

namespace
{
std::wstring ItemText(const CDataBase_ItemInstance& k)
{
    CDataBase_ItemInstance kCopy = k;
    std::wstring kText = SavedText(kCopy);
    for (unsigned long dw : {k.dwFlags, k.dwGold, static_cast<unsigned long>(k.wLevel), k.dwNumTimesUsed})
        kText += L" " + std::to_wstring(dw);
    return kText;
}

// Every field of two records, the stored ones through their saved text.
void ExpectSameRecord(CDataBase_CreatureData& a, CDataBase_CreatureData& b)
{
    EXPECT_EQ(SavedText(a), SavedText(b));
    for (int i = 0; i < CDataBase_CreatureData::NumActiveItems; ++i)
        EXPECT_EQ(ItemText(a.kActiveItems[i]), ItemText(b.kActiveItems[i])) << "equipped " << i;
    for (int i = 0; i < CDataBase_CreatureData::NumItems; ++i)
        ASSERT_EQ(ItemText(a.kItems[i]), ItemText(b.kItems[i])) << "carried " << i;
    const float aFloats[] = {a.fMovementSpeed, a.fAttackSpeed, a.fTauntTime, a.kHeadColor.r, a.kHeadColor.a,
                             a.kHairColor.g, a.fCooldowns[3], a.fCooldownLengths[3], a.fCooldowns[26]};
    const float bFloats[] = {b.fMovementSpeed, b.fAttackSpeed, b.fTauntTime, b.kHeadColor.r, b.kHeadColor.a,
                             b.kHairColor.g, b.fCooldowns[3], b.fCooldownLengths[3], b.fCooldowns[26]};
    for (size_t i = 0; i < sizeof(aFloats) / sizeof(aFloats[0]); ++i)
        EXPECT_EQ(aFloats[i], bFloats[i]) << "value " << i;
    const int aInts[] = {a.iAttack, a.iArmor, a.iDefense, a.iMinDamage, a.iMaxDamage, a.bWeaponsSheathed,
                         a.bAttachmentsChanged, a.cMorale};
    const int bInts[] = {b.iAttack, b.iArmor, b.iDefense, b.iMinDamage, b.iMaxDamage, b.bWeaponsSheathed,
                         b.bAttachmentsChanged, b.cMorale};
    for (size_t i = 0; i < sizeof(aInts) / sizeof(aInts[0]); ++i)
        EXPECT_EQ(aInts[i], bInts[i]) << "number " << i;
    EXPECT_EQ(a.lpEntity, b.lpEntity);
    EXPECT_EQ(a.lpWorld, b.lpWorld);
}

// The record's text without its "addcreaturenode:" line and block.
std::wstring WithoutCreatureBlock(const std::wstring& kText)
{
    std::wstring kOut;
    int iDepth = -1; // -1: outside the block
    size_t uStart = 0;
    while (uStart < kText.size())
    {
        size_t uEnd = kText.find(L'\n', uStart);
        uEnd = uEnd == std::wstring::npos ? kText.size() : uEnd + 1;
        const std::wstring kLine = kText.substr(uStart, uEnd - uStart);
        const size_t uFirst = kLine.find_first_not_of(L'\t');
        const wchar_t c = uFirst == std::wstring::npos ? 0 : kLine[uFirst];
        if (iDepth < 0 && kLine.find(L"addcreaturenode:") != std::wstring::npos)
            iDepth = 0;
        else if (iDepth >= 0)
        {
            iDepth += c == L'{' ? 1 : c == L'}' ? -1 : 0;
            if (iDepth == 0 && c == L'}')
                iDepth = -2; // the block has ended
        }
        else
            kOut += kLine;
        uStart = uEnd;
    }
    return kOut;
}

// A record with odd values everywhere, stored and not stored.
void Scribble(CDataBase_CreatureData& k, int iSeed)
{
    k.iGold += 1000 + iSeed;
    k.iLevel = 7 + iSeed;
    k.iStrength += iSeed;
    k.fMovementSpeed = 9.5f + iSeed;
    k.iAttack = 77 + iSeed;
    k.cMorale = static_cast<unsigned char>(40 + iSeed);
    k.fCooldowns[3] = 2.5f;
    k.fTauntTime = 3.0f;
    k.bAttachmentsChanged = 1;
    k.kItems[5].wItemTemplate = static_cast<unsigned short>(3 + iSeed);
    k.kItems[5].dwDurability = 55;
    k.kItems[6].dwGold = 12345; // an empty slot with a stray value
    k.kActiveItems[2].wItemTemplate = 4;
}
} // namespace

// A creature restored from a record is spawned without the copy of its
// template's creature data, which the record's own block replaces. Its
// record is the same as that copy with the block loaded over it, whatever
// the pooled node held; a record without the block, or with other blocks
// before it, keeps the template's data where the spawn gave it.
TEST_F(DynamicLevelTest, ARestoredCreatureHasTheRecordThatTheTemplateCopyWithItsBlockGives)
{
    CKyr_DynamicEntity* lpSaved = Creature(MaleCreature, 2);
    ASSERT_NE(lpSaved, nullptr);
    const int iTemplateGold = lpSaved->GetCreatureData()->iGold;
    Scribble(*lpSaved->GetCreatureData(), 0);
    const std::wstring kRecord = Saved(lpSaved);
    const size_t uBlock = kRecord.find(L"\taddcreaturenode:");
    ASSERT_NE(uBlock, std::wstring::npos);
    const std::wstring kWithoutBlock = WithoutCreatureBlock(kRecord);
    ASSERT_EQ(kWithoutBlock.find(L"setgold:"), std::wstring::npos);
    struct SCase
    {
        const char* lpName;
        std::wstring kText;
        bool bBlock;
    };
    const SCase aCases[] = {{"the saved record", kRecord, true}, {"without its creature block", kWithoutBlock, false}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.lpName);
        // Two pooled nodes full of another creature's values.
        Scribble(*lpSaved->GetCreatureData(), 5);
        CKyr_DynamicEntity* lpOther = Creature(MaleCreature, 3);
        ASSERT_NE(lpOther, nullptr);
        Scribble(*lpOther->GetCreatureData(), 9);
        while (lpLevel->GetNumDynamicEntities())
            lpLevel->DeleteDynamicEntity(0);

        CKyr_DynamicEntity* lpLoaded = Load(c.kText);
        ASSERT_NE(lpLoaded, nullptr);
        ASSERT_NE(lpLoaded->GetCreatureData(), nullptr);
        // The template as the load found it (a template no entity holds is
        // made again, with new draws).
        const CDataBase_Creature* lpTemplate = lpLoaded->hCreature;
        ASSERT_NE(lpTemplate, nullptr);
        std::unique_ptr<CDataBase_CreatureData> lpExpected(new CDataBase_CreatureData);
        *lpExpected = lpTemplate->GetCreatureData();
        lpExpected->iExperience = 0;
        lpExpected->lpEntity = lpLoaded;
        lpExpected->lpWorld = lpLevel->GetWorld();
        if (c.bBlock)
        {
            CFile_Parser kBlock;
            const unsigned char kMark[2] = {0xFF, 0xFE};
            const std::wstring kText = kRecord.substr(kRecord.find(L'\n', uBlock) + 1);
            kBlock.AddMemory(kMark, 2);
            kBlock.AddMemory(kText.data(), static_cast<unsigned long>(kText.size() * sizeof(wchar_t)));
            lpExpected->Load(&kBlock, nullptr);
            EXPECT_EQ(lpLoaded->GetCreatureData()->iGold, iTemplateGold + 1000);
        }
        ExpectSameRecord(*lpLoaded->GetCreatureData(), *lpExpected);
        lpSaved = lpLoaded;
    }
}
