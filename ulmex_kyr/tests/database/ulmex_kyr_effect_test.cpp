// Effect records (stored form, sub-effect slots, shared creature handles)
// and the 64-bit flag sets.
#include "ulmex_kyr_database_effect.h"
#include "ulmex_kyr_database_creature.h"

#include "ulmex_kyr_test_records.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kyrtest;

namespace
{
// A creature-template manager that loads nothing: its handles only count.
class CCountingCreatures : public TResourceManager<CDataBase_Creature>
{
public:
    // Reports success and leaves the creature untouched, which is enough here because the handle
    // test looks only at reference counts.
    Result InitializeObject(CDataBase_Creature*, CFile_Parser*, unsigned long) override { return Res_Ok; }
};

// The 77 goes into the current parameter, which is not part of the stored form. The round trip
// test expects 0 there after loading, so a 77 would show that it had been saved.
void SetSubEffect(CDataBase_Effect& k, int iSlot, unsigned long dwType, int iParameter, int iParameterEx)
{
    k.kSubEffects[iSlot] = {dwType, iParameter, 77, iParameterEx};
}
} // namespace

TEST(Effect, SavesTheTimeLeftAndOnlyTypedSubEffects)
{
    CDataBase_Effect kEffect;
    wcscpy(kEffect.szName, L"Poisoned blade");
    kEffect.iIcon = 12;
    // The two times differ so that the expected line, time: 2.500000, shows which one is written.
    kEffect.fTime = 2.5f;
    kEffect.fFullTime = 10.0f;
    kEffect.dwFlags = CDataBase_Effect::Flag_AffectsRadius | CDataBase_Effect::Flag_AffectsGroup;
    // Slots 1 and 4 are the ones expected in the output, in slot order: type 15 is written as
    // modify_resist_poison and 31 as modify_damage_vs_ancientBeasts. Slots never set write
    // nothing.
    SetSubEffect(kEffect, 1, 15, -4, 2);
    SetSubEffect(kEffect, 2, 39, 1, 1); // no type: not saved
    SetSubEffect(kEffect, 4, 31, 3, 0);
    kEffect.dwAIGroup = 7;
    kEffect.fRadius = 4.0f;
    const Lines kExpected = {
        L"\t{",
        L"\tname: Poisoned blade",
        L"\ticon: 12",
        L"\ttime: 2.500000",
        L"\tflag: affects_radius",
        L"\tflag: affects_group",
        L"\taddsubeffect:",
        L"\t\t{",
        L"\t\ttype: modify_resist_poison",
        L"\t\tparam: -4",
        L"\t\tparam_ex: 2",
        L"\t\t}",
        L"\taddsubeffect:",
        L"\t\t{",
        L"\t\ttype: modify_damage_vs_ancientBeasts",
        L"\t\tparam: 3",
        L"\t\tparam_ex: 0",
        L"\t\t}",
        L"\taigroup: 7",
        L"\tradius: 4.000000",
        L"\t}",
    };
    // Compares the whole list, so a missing, extra or moved line fails, as does a changed indent.
    EXPECT_EQ(SavedLines(kEffect), kExpected);
}

TEST(Effect, RoundTripClosesUpSlotsAndSetsBothTimes)
{
    CDataBase_Effect kFrom, kTo;
    wcscpy(kFrom.szName, L"Stun");
    kFrom.iIcon = 3;
    kFrom.fTime = 1.25f;
    kFrom.fFullTime = 6.0f;
    kFrom.dwFlags = CDataBase_Effect::Flag_AffectsGroup;
    SetSubEffect(kFrom, 0, 35, 1, 2);
    // Type 0 is a real type, not the mark of an empty slot. Blocks carry no slot number, so this
    // one, saved from slot 3, is loaded into slot 1.
    SetSubEffect(kFrom, 3, 0, 5, 6);
    kFrom.dwAIGroup = 2;
    kFrom.fRadius = 0.5f;
    RoundTrip(kFrom, kTo);
    EXPECT_STREQ(kTo.szName, L"Stun");
    EXPECT_EQ(kTo.iIcon, 3);
    // Exact comparison works because 1.25 and 0.5 have exact binary forms and survive being
    // written with six decimals.
    EXPECT_EQ(kTo.fTime, 1.25f);
    EXPECT_EQ(kTo.fFullTime, 1.25f); // the stored form keeps the time left only
    EXPECT_EQ(kTo.dwFlags, static_cast<unsigned long>(CDataBase_Effect::Flag_AffectsGroup));
    EXPECT_EQ(kTo.dwAIGroup, 2u);
    EXPECT_EQ(kTo.fRadius, 0.5f);
    const unsigned long kTypes[6] = {35,
                                     0,
                                     CDataBase_Effect::NoSubEffect,
                                     CDataBase_Effect::NoSubEffect,
                                     CDataBase_Effect::NoSubEffect,
                                     CDataBase_Effect::NoSubEffect};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(kTo.kSubEffects[i].dwType, kTypes[i]) << "slot " << i;
    EXPECT_EQ(kTo.kSubEffects[1].iParameter, 5);
    EXPECT_EQ(kTo.kSubEffects[1].iParameterEx, 6);
    EXPECT_EQ(kTo.kSubEffects[0].iCurrentParameter, 0); // not stored
}

TEST(Effect, ReaderCases)
{
    // An unknown type text leaves the slot unset, and the slot is saved no more.
    CDataBase_Effect kEffect;
    // The block with the unknown type still uses up slot 0, so effect_fear lands in slot 1.
    LoadText(kEffect, L"{\naddsubeffect:\n{\ntype: modify_everything\nparam: 4\n}\n"
                      L"addsubeffect:\n{\ntype: effect_fear\n}\nicon: 9\n}\n");
    EXPECT_EQ(kEffect.kSubEffects[0].dwType, CDataBase_Effect::NoSubEffect);
    EXPECT_EQ(kEffect.kSubEffects[1].dwType, 38u);
    EXPECT_EQ(kEffect.iIcon, 9); // the sub-effect blocks ended where they should
    for (const std::wstring& kLine : SavedLines(kEffect))
        EXPECT_EQ(kLine.find(L"modify_everything"), std::wstring::npos);

    // A seventh sub-effect block is read and dropped; the lines after it count.
    std::wstring kSeven = L"{\n";
    // The parameters run from 0 to 6, so each slot must hold its own index. If the seventh block
    // overwrote the last slot, slot 5 would hold 6.
    for (int i = 0; i < 7; ++i)
        kSeven += L"addsubeffect:\n{\ntype: modify_strength\nparam: " + std::to_wstring(i) + L"\n}\n";
    kSeven += L"radius: 3.5\n}\n";
    CDataBase_Effect kMany;
    LoadText(kMany, kSeven);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(kMany.kSubEffects[i].iParameter, i);
    EXPECT_EQ(kMany.fRadius, 3.5f);

    // Destroy keeps the full time.
    CDataBase_Effect kTimed;
    kTimed.fTime = kTimed.fFullTime = 8.0f;
    kTimed.Destroy();
    EXPECT_EQ(kTimed.fTime, 0.0f);
    EXPECT_EQ(kTimed.fFullTime, 8.0f);
    EXPECT_EQ(kTimed.dwAIGroup, 0xFFFFFFFFu);
}

TEST(Effect, CopiesShareTheCreatureHandle)
{
    // Declared outside the inner block so that the manager outlives the effects holding its
    // handles.
    CCountingCreatures kCreatures;
    {
        CDataBase_Effect kFirst;
        ASSERT_EQ(kCreatures.CreateResourceHandle(kFirst.hCreature, L"creatures\\wolf.creature"), Res_Ok);
        // A plain pointer that adds no reference: the count stays 1, for kFirst alone.
        auto* lpHandle = kFirst.hCreature.GetHandle();
        ASSERT_NE(lpHandle, nullptr);
        EXPECT_EQ(lpHandle->GetRefCount(), 1u);
        {
            CDataBase_Effect kCopy(kFirst);
            EXPECT_EQ(kCopy.hCreature.GetHandle(), lpHandle);
            EXPECT_EQ(lpHandle->GetRefCount(), 2u);
            CDataBase_Effect kAssigned;
            // Now kFirst, kCopy and kAssigned each hold one reference, which makes 3.
            kAssigned = kCopy;
            EXPECT_EQ(lpHandle->GetRefCount(), 3u);
            kAssigned = kAssigned; // to itself: nothing changes
            EXPECT_EQ(lpHandle->GetRefCount(), 3u);
            // Assignment releases what the target held.
            kAssigned = CDataBase_Effect();
            EXPECT_EQ(lpHandle->GetRefCount(), 2u);
            // Destroy keeps the handle.
            kCopy.Destroy();
            EXPECT_EQ(lpHandle->GetRefCount(), 2u);
        }
        // Leaving the block destroyed kCopy, which took the count from 2 to 1. kAssigned had
        // already let go of its reference.
        EXPECT_EQ(lpHandle->GetRefCount(), 1u);
    }
}

TEST(Flags, BitsAcrossBothWordsAndOutOfRange)
{
    CDataBase_Flags kFlags;
    // Bit 63 is bit 31 of the second word (63 = 32 + 31), hence 0x80000000.
    EXPECT_EQ(kFlags.SetBit(63, 1), Res_Ok);
    EXPECT_EQ(kFlags.dwWords[1], 0x80000000u);
    EXPECT_EQ(kFlags.GetBit(63), 1);
    kFlags.SetBit(0, 1);
    // Bit 32 is the lowest bit of the second word, which becomes 0x80000001 with bit 63 still set.
    kFlags.SetBit(32, 1);
    EXPECT_EQ(kFlags.dwWords[0], 1u);
    EXPECT_EQ(kFlags.dwWords[1], 0x80000001u);
    // An index past 63 is ignored but still returns Res_Ok, so the result does not tell a caller
    // that nothing was set. Reading such a bit gives 0.
    EXPECT_EQ(kFlags.SetBit(64, 1), Res_Ok);
    EXPECT_EQ(kFlags.GetBit(64), 0);
    EXPECT_EQ(kFlags.dwWords[0], 1u);
    EXPECT_EQ(kFlags.dwWords[1], 0x80000001u);
    kFlags.SetBit(63, 2); // any value but 1 clears
    EXPECT_EQ(kFlags.GetBit(63), 0);
    // Bits 0 and 32 are still set here, so Reset has something to clear in each word. The OR below
    // is 0 only if both words are.
    kFlags.Reset();
    EXPECT_EQ(kFlags.dwWords[0] | kFlags.dwWords[1], 0u);
}
