/*
 * Exercises key bindings and the mouse state. A binding maps a shift flag, a ctrl flag and a key
 * code to an action number, which is an index into a name list handed over by pointer; names are
 * needed for binding by name and for the text file. The tests bind, look up in both directions,
 * then save and reload through scratch files.
 */
#include "core_system_keys.h"
#include "core_test_blocktext.h"

#include <gtest/gtest.h>

namespace
{
// Owns the action names whose positions serve as action numbers. The table receives a pointer to
// kNames, so this object has to outlive the table's use of it.
struct SActions
{
    TPArray<CSys_String> kNames;
    explicit SActions(std::initializer_list<const wchar_t*> kList)
    {
        for (const wchar_t* lpName : kList)
            *kNames.Add() = lpName;
    }
};
} // namespace

TEST(KeyAliasTableTest, DefaultKeyNames)
{
    auto* lpTable = new CSys_KeyAliasTable;
    // Codes without a name fall back to two-digit hex, for example 58 to 0x3A. Codes 12 and 254
    // share one name, which matters when a file is reloaded.
    struct { unsigned long key; const wchar_t* name; } cases[] = {
        {0, L"0x00"}, {10, L"0x0A"}, {58, L"0x3A"}, {192, L"0xC0"}, {255, L"0xFF"}, {8, L"backspace"},
        {48, L"0"}, {57, L"9"}, {65, L"a"}, {90, L"z"}, {96, L"numpad0"}, {112, L"f1"}, {135, L"f24"},
        {12, L"clear"}, {254, L"clear"}, {46, L"del"}, {183, L"launchapp2"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(lpTable->GetKeyDescription(c.key), c.name) << c.key;
    delete lpTable;
}

TEST(KeyAliasTableTest, BindingAndLookup)
{
    auto* lpTable = new CSys_KeyAliasTable;
    SActions kActions{L"movement_run_forward", L"gui_toggle_map_panel", L"attack"};
    lpTable->SetStringTable(&kActions.kNames);
    // Key codes run from 0 to 255, so 256 is refused when binding and reads as Unbound when
    // queried.
    EXPECT_EQ(lpTable->BindKey(0, 0, 256, 1), Res_Error);
    EXPECT_EQ(lpTable->GetKeyAlias(0, 0, 256), CSys_KeyAliasTable::Unbound);
    // The key name is taken from the text as a whole word: f1 is 112, so f10 is 112 + 9 = 121.
    EXPECT_EQ(lpTable->BindNamedKeyAction(0, 1, L"f10 gui_toggle_map_panel", L"gui_toggle_map_panel"), Res_Ok);
    EXPECT_EQ(lpTable->GetKeyAlias(0, 1, 121), 1u);
    EXPECT_EQ(lpTable->GetKeyAlias(0, 1, 112), CSys_KeyAliasTable::Unbound); // "f1" is not "f10"
    EXPECT_EQ(lpTable->BindNamedAction(0, 0, 65, L"unknown_action"), Res_Error);

    // An action on Shift+a and plain b.
    lpTable->BindKey(1, 0, 'A', 2);
    lpTable->BindKey(0, 0, 'B', 2);
    // Both flags are input and output: they say which modifiers may be used, and come back
    // describing the binding found. With both allowed, Shift+A is returned although plain B
    // carries action 2 too.
    int bShift = 1, bCtrl = 1;
    unsigned long dwKey = 0;
    EXPECT_EQ(lpTable->GetKeyForAction(2, bShift, bCtrl, dwKey), Res_Ok);
    EXPECT_EQ(dwKey, static_cast<unsigned long>('A'));
    EXPECT_EQ(bShift, 1);
    EXPECT_EQ(bCtrl, 0);
    // The previous call overwrote the flags, so they are set again; with both at 0 just the plain
    // bindings qualify.
    bShift = bCtrl = 0;
    EXPECT_EQ(lpTable->GetKeyForAction(2, bShift, bCtrl, dwKey), Res_Ok);
    EXPECT_EQ(dwKey, static_cast<unsigned long>('B'));
    lpTable->RemoveBindingsForAction(0, 0, 2);
    EXPECT_EQ(lpTable->GetKeyAlias(0, 0, 'B'), CSys_KeyAliasTable::Unbound);
    EXPECT_EQ(lpTable->GetKeyAlias(1, 0, 'A'), 2u); // the Shift table was not searched
    delete lpTable;
}

TEST(KeyAliasTableTest, KeyFileRoundTrip)
{
    SActions kActions{L"movement_run_forward", L"gui_toggle_map_panel", L"attack"};
    auto* lpFrom = new CSys_KeyAliasTable;
    lpFrom->SetStringTable(&kActions.kNames);
    lpFrom->BindKey(0, 0, 'W', 0);
    lpFrom->BindKey(0, 1, 121, 1);
    lpFrom->BindKey(1, 1, 254, 2);
    auto* lpTo = new CSys_KeyAliasTable;
    lpTo->SetStringTable(&kActions.kNames);
    // The returned lines are the saved form of lpFrom, so one call supplies both the file text and
    // the reloaded table for the checks.
    blocktext::Lines kLines = blocktext::RoundTrip(*lpFrom, *lpTo, L"core_keys_roundtrip.txt");
    EXPECT_EQ(blocktext::Stripped(kLines), (blocktext::Lines{L"{", L"bindkey_normal: w movement_run_forward",
                                                              L"bindkey_ctrl: f10 gui_toggle_map_panel",
                                                              L"bindkey_ctrlshift: clear attack", L"}"}));
    EXPECT_EQ(lpTo->GetKeyAlias(0, 0, 'W'), 0u);
    EXPECT_EQ(lpTo->GetKeyAlias(0, 1, 121), 1u);
    EXPECT_EQ(lpTo->GetKeyAlias(1, 1, 12), 2u); // code 254 is named "clear" and reloads onto 12

    // Without a name list an action number cannot be written as text, so the bound key is left out
    // and the braces stay.
    auto* lpNoNames = new CSys_KeyAliasTable;
    lpNoNames->BindKey(0, 0, 'W', 0);
    blocktext::TempFile kFile(L"core_keys_empty.txt");
    EXPECT_EQ(blocktext::Stripped(blocktext::Save(*lpNoNames, kFile)), (blocktext::Lines{L"{", L"}"}));
    delete lpNoNames;
    delete lpFrom;
    delete lpTo;
}

TEST(KeyAliasTableTest, LoadSkipsAndClears)
{
    SActions kActions{L"jump", L"crouch"};
    auto* lpTable = new CSys_KeyAliasTable;
    lpTable->SetStringTable(&kActions.kNames);
    // These earlier bindings make it visible whether loading clears a key or leaves it alone.
    lpTable->BindKey(0, 0, 'J', 0);
    lpTable->BindKey(0, 0, 'K', 1);
    lpTable->BindKey(0, 0, 'L', 1);
    // The line is 1518 characters long and ends in an unknown action name, so K must lose its
    // binding.
    std::wstring kLongLine = L"bindkey_normal: k " + std::wstring(1500, L'x');
    blocktext::LoadLines(*lpTable,
                         {L"{", L"bindkey_normal: j no_such_action", L"comment: ignored", L"bindkey_normal: nokey jump",
                          kLongLine, L"bindkey_shift: l crouch", L"}"},
                         L"core_keys_load.txt");
    EXPECT_EQ(lpTable->GetKeyAlias(0, 0, 'J'), CSys_KeyAliasTable::Unbound); // unknown action clears
    EXPECT_EQ(lpTable->GetKeyAlias(0, 0, 'K'), CSys_KeyAliasTable::Unbound); // a long line is read whole
    EXPECT_EQ(lpTable->GetKeyAlias(0, 0, 'L'), 1u);                          // not in the file: kept
    // The shift line in the file adds crouch, number 1, beside the plain L binding without
    // replacing it.
    EXPECT_EQ(lpTable->GetKeyAlias(1, 0, 'L'), 1u);
    delete lpTable;
}

TEST(MouseTrackerTest, ButtonsAndPosition)
{
    CSys_MouseTracker kMouse;
    EXPECT_EQ(kMouse.IsLMBDown(), 0);
    kMouse.PressLMB();
    kMouse.PressRMB();
    // Releasing the right button between the other presses shows that the buttons keep separate
    // states.
    kMouse.ReleaseRMB();
    kMouse.PressMMB();
    kMouse.SetMousePos(12.5f, 7.0f);
    EXPECT_EQ(kMouse.IsLMBDown(), 1);
    EXPECT_EQ(kMouse.IsRMBDown(), 0);
    EXPECT_EQ(kMouse.IsMMBDown(), 1);
    EXPECT_FLOAT_EQ(kMouse.GetMouseX(), 12.5f);
    EXPECT_FLOAT_EQ(kMouse.GetMouseY(), 7.0f);
    EXPECT_EQ(kMouse.Update(), Res_Ok);
}
