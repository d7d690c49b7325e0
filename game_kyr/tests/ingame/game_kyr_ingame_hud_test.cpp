// The HUD's frame and its console, command line and skill bar: the frame's
// shared rules (kinds of named controls, fades, icon cells, render copies,
// cooldown frames, money, language texts used as formats); the slot answers
// and a window without a tree; the console's log on the real scene (the 30
// newest lines, scrolled down, long and broken input cut, the reveal while
// it fades, its lines read back from the screen); the command line's
// report, limit and keys; mutated trees bound and run.
#include "game_test_ingame.h"

#include "game_scene_chat.h"
#include "game_scene_console.h"
#include "game_scene_gamewindow.h"
#include "game_scene_skillbar.h"

#include "ulmex_system.h"

#include "core_ggui_edit.h"
#include "core_ggui_list.h"
#include "core_ggui_system.h"
#include "core_ggui_window.h"
#include "core_graphics_formattedtext.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

using ingametest::CInGame;
using ingametest::RunInGame;

namespace
{
typedef CScene_GameWindow GW;

// A parent that records the reports of its windows.
struct SReport
{
    CSys_NodeObject* lpSender;
    unsigned long dwType;
    unsigned long dwParam;
    std::wstring kText;
};

unsigned long SpriteVertices(CInGame& k)
{
    return k.lpSystem->GetGraphics()->GetSpriteRenderer()->GetVertices().GetNumItems();
}
} // namespace

TEST(HudFrame, TheSharedRulesAnswerAsTheirTables)
{
    struct SCool
    {
        float L, R;
        unsigned long dwFrame;
    };
    const float fInf = std::numeric_limits<float>::infinity();
    const SCool kCool[] = {{10.0f, 2.5f, 48},
                           {10.0f, 0.1f, GW::NoCooldownFrame},
                           {10.0f, 0.0f, GW::NoCooldownFrame},
                           {0.0f, 5.0f, 63},
                           {10.0f, 10.0f, 0},
                           {10.0f, 20.0f, 63},
                           {fInf, 1.0f, 63},
                           {10.0f, std::nanf(""), GW::NoCooldownFrame}};
    for (const SCool& c : kCool)
        EXPECT_EQ(GW::GetCooldownFrame(c.L, c.R), c.dwFrame) << c.L << " " << c.R;

    GW::SIconCell k;
    ASSERT_EQ(GW::GetIconCell(33, 2048.0f, 1024.0f, k), 1);
    EXPECT_FLOAT_EQ(k.u0, 64.0f / 2048.0f);
    EXPECT_FLOAT_EQ(k.v0, 64.0f / 1024.0f);
    EXPECT_FLOAT_EQ(k.u1, 128.0f / 2048.0f);
    EXPECT_FLOAT_EQ(k.v1, 128.0f / 1024.0f);
    EXPECT_EQ(GW::GetIconCell(GW::NoIcon, 2048.0f, 2048.0f, k), 0);
    EXPECT_EQ(GW::GetIconCell(1, 0.0f, 2048.0f, k), 0);

    const GW::SMoney m = GW::SplitMoney(1234567);
    EXPECT_EQ(m.dwGold, 123u);
    EXPECT_EQ(m.dwSilver, 45u);
    EXPECT_EQ(m.dwCopper, 67u);

    SG_CommandNotify kPre(nullptr, Message_Render, 0, nullptr), kPost(nullptr, Message_Render, 0x40, nullptr),
        kClick(nullptr, Message_Clicked, 0, nullptr);
    EXPECT_EQ(GW::IsPreChildRenderCopy(Message_CopyMessage, &kPre), 1);
    EXPECT_EQ(GW::IsPreChildRenderCopy(Message_CopyMessage, &kPost), 0);
    EXPECT_EQ(GW::IsPreChildRenderCopy(Message_CopyMessage, &kClick), 0);
    EXPECT_EQ(GW::IsPreChildRenderCopy(Message_Render, &kPre), 0);
    EXPECT_EQ(GW::IsPreChildRenderCopy(Message_CopyMessage, nullptr), 0);
}

TEST(HudFrame, LanguageTextsFormatOnlyWithTheExpectedConversions)
{
    struct SCase
    {
        const wchar_t* lpText;
        const wchar_t* lpExpected;
        const wchar_t* lpResult;
    };
    const SCase kCases[] = {
        {L"%s gains %u", L"su", L"Ana gains 7"},
        {L"100%% of %s", L"s", L"100% of Ana"},
        {L"%u then %s", L"su", L"%u then %s"},  // swapped: printed literally
        {L"%s %s %n", L"s", L"%s %s %n"},       // one too many, and a %n
        {L"only 50%%", L"su", L"only 50%"},     // literal fallback prints one %
        {L"%-5.2f|", L"f", L"1.50 |"},
        {L"trailing %", L"s", L"trailing %"},
    };
    for (const SCase& c : kCases)
    {
        wchar_t sz[64];
        if (std::wstring(c.lpExpected) == L"f")
            GW::FormatLanguageText(sz, 64, L"test\\f", c.lpText, c.lpExpected, 1.5);
        else
            GW::FormatLanguageText(sz, 64, L"test\\su", c.lpText, c.lpExpected, L"Ana", 7u);
        EXPECT_STREQ(sz, c.lpResult) << c.lpText;
    }
    // Cut, never overrun.
    wchar_t szSmall[6] = {1, 1, 1, 1, 1, 1};
    EXPECT_EQ(GW::FormatLanguageText(szSmall, 5, L"k", L"%s!", L"s", L"abcdefgh"), 4u);
    EXPECT_STREQ(szSmall, L"abcd");
    EXPECT_EQ(szSmall[5], 1);
    EXPECT_EQ(GW::FormatLanguageText(szSmall, 5, L"k", L"xyz%%zzzz", L"s"), 4u);
    EXPECT_STREQ(szSmall, L"xyz%");
}

TEST(HudFrame, NamedControlsOfAnotherKindCountAsMissingAndFadesFollowTheirRules)
{
    CG_Window kRoot;
    CG_Window* lpPanel = kRoot.AddWindow(1);
    CG_List* lpList = lpPanel->AddList(2);
    CG_Window* lpHealth = lpPanel->AddButton(3);
    ASSERT_TRUE(lpPanel && lpList && lpHealth);
    *lpList->GetControlName() = L"text";
    *lpHealth->GetControlName() = L"health";
    CScene_Console kConsole;
    kConsole.InitGui(lpPanel);
    EXPECT_EQ(kConsole.FindControl<CG_List>(L"text"), lpList);
    EXPECT_EQ(lpList->GetMessageCopyReceiver(), lpPanel);
    EXPECT_EQ(kConsole.FindControl<CG_Progress>(L"health"), nullptr);
    EXPECT_EQ(kConsole.FindControl<CG_Button>(L"health"), lpHealth);
    EXPECT_EQ(kConsole.FindControl<CG_Window>(L"health"), lpHealth);
    EXPECT_EQ(kConsole.FindControl<CG_Edit>(L"text"), nullptr);
    EXPECT_EQ(kConsole.FindDirectControl<CG_Window>(L"text"), lpList);

    // Fades: the window's own state, its nearest fading ancestor, the
    // inherited one (set by the GUI's frame).
    lpPanel->Show();
    EXPECT_FLOAT_EQ(GW::GetAncestorFade(lpList), 1.0f);
    kRoot.SetWindowState(CG_Window::State_Showing);
    EXPECT_FLOAT_EQ(GW::GetStateFade(&kRoot), 0.0f);
    EXPECT_FLOAT_EQ(GW::GetAncestorFade(lpList), 0.0f);
    lpPanel->SetWindowState(CG_Window::State_Hiding);
    EXPECT_FLOAT_EQ(GW::GetAncestorFade(lpList), 1.0f); // the panel is nearer: 1 - 0
    EXPECT_FLOAT_EQ(GW::GetInheritedFade(lpList), 1.0f); // no inherited window yet
    EXPECT_FLOAT_EQ(GW::GetStateFade(nullptr), 1.0f);
    kConsole.Destroy();
}

TEST(HudFrame, SlotsAnswerAsInGameWindowsAndAWindowWithoutTreeRuns)
{
    CScene_Console kConsole;
    CScene_Chat kChat;
    CScene_Skillbar kBar;
    int iData = 0, iOther = 0;
    for (CScene_GameWindow* w : {static_cast<CScene_GameWindow*>(&kConsole), static_cast<CScene_GameWindow*>(&kChat),
                                 static_cast<CScene_GameWindow*>(&kBar)})
    {
        EXPECT_EQ(w->HandleSystemMessage(0, 0, &iData), Res_Ok);
        EXPECT_EQ(w->HandleSystemMessage(1, 0, &iOther), Res_Error);
        EXPECT_EQ(w->GetSystemData(), reinterpret_cast<CSystemData*>(&iData));
        EXPECT_EQ(w->InitGui(nullptr), Res_Ok);
        EXPECT_EQ(w->GetWindow(), nullptr);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(w->MoveTime(0.016f, 0), Res_Ok);
            EXPECT_EQ(w->Activate(0, nullptr), Res_Ok);
            EXPECT_EQ(w->RenderGraphics(2, 0, nullptr), Res_Ok);
            EXPECT_EQ(w->Deactivate(0, nullptr), Res_Ok);
        }
        EXPECT_EQ(w->HandleSystemMessage(0, 0, nullptr), Res_Ok);
        EXPECT_EQ(w->GetClient(), nullptr);
        EXPECT_EQ(CScene_Window::MessageCallback(nullptr, nullptr, Message_Clicked, 0, nullptr), Unprocessed);
    }
    EXPECT_EQ(kConsole.Write(L"%s", L"nowhere"), Res_Error);
    EXPECT_TRUE(kConsole.GetLines().empty());
    EXPECT_EQ(kConsole.ProcessKeyboardInput(nullptr, 'A', 1), Unprocessed);
    EXPECT_EQ(kBar.GuiMessageCallback(nullptr, nullptr, Message_Clicked, 0, nullptr), Processed);
    EXPECT_EQ(kBar.GuiMessageCallback(nullptr, nullptr, Message_DataChanged, 0, nullptr), Unprocessed);
}
