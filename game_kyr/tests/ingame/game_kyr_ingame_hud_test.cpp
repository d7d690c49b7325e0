// The HUD's frame and its windows: the frame's shared rules (kinds of named
// controls, fades, icon cells, render copies, cooldown frames, money,
// language texts used as formats), a processed message, the slot answers and
// a window without a tree; the console's log on the real scene (the 30
// newest lines, scrolled down, long and broken input cut, the reveal while
// it fades, its lines read back from the screen); the command line's report,
// limit and keys; the portrait bar's modified record, curse rows and
// tooltip shift; the mini-map's rules, captions, reports by real clicks,
// zoom, map picture and its ring, arrow and dot on screen; mutated trees
// bound and run. The windows are hosted, their reports recorded, their input
// driven and their drawing read back by the window host
// (tests/support/game_test_windows.h).
#include "game_test_ingame.h"
#include "game_test_mutated_tree.h"
#include "game_test_windows.h"

#include "game_scene_chat.h"
#include "game_scene_game.h"
#include "game_scene_console.h"
#include "game_scene_gamewindow.h"
#include "game_scene_minimap.h"
#include "game_scene_portraitbar.h"
#include "game_scene_skillbar.h"
#include "game_gui_controls.h"

#include "ulmex_kyr_database_creature.h"
#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_database_iteminstance.h"
#include "ulmex_kyr_database_mapdata.h"
#include "ulmex_kyr_database_itemtemplate.h"
#include "ulmex_kyr_level.h"
#include "ulmex_kyr_world.h"
#include "ulmex_kyr_terrain_worldinitdata.h"

#include "ulmex_system.h"

#include "core_ggui_edit.h"
#include "core_ggui_list.h"
#include "core_ggui_progress.h"
#include "core_ggui_slider.h"
#include "core_system_keys.h"
#include "core_ggui_system.h"
#include "core_ggui_window.h"
#include "core_graphics_formattedtext.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"
#include "core_test_graphics.h"

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

#include <cmath>
#include <cwchar>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

using ingametest::CInGame;
using ingametest::RunInGame;
using ingametest::RunInGameAlone;

namespace
{
typedef CScene_GameWindow GW;
using ingametest::CTestWindowHost;

// The sprite batch's visible glyph vertices (alpha above 0) of the
// console's lines drawn now.
unsigned long DrawnVertices(CTestWindowHost& h, CScene_Console& c)
{
    return h.Batch([&] { EXPECT_EQ(c.RenderLines(), Res_Ok); }).dwVisibleVertices;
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
    CTestWindowHost h; // the GUI without a device
    CG_Window* lpRoot = h.Desktop()->AddWindow(1);
    CG_Window* lpPanel = lpRoot->AddWindow(1);
    CG_List* lpList = lpPanel->AddList(2);
    CG_Window* lpHealth = lpPanel->AddButton(3);
    ASSERT_TRUE(lpPanel && lpList && lpHealth);
    *lpList->GetControlName() = L"text";
    *lpHealth->GetControlName() = L"health";
    CScene_Console& kConsole = h.Host<CScene_Console>(lpPanel);
    EXPECT_EQ(kConsole.GetWindow(), lpPanel);
    EXPECT_EQ(kConsole.GetParent(), &h);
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
    lpRoot->SetWindowState(CG_Window::State_Showing);
    EXPECT_FLOAT_EQ(GW::GetStateFade(lpRoot), 0.0f);
    EXPECT_FLOAT_EQ(GW::GetAncestorFade(lpList), 0.0f);
    lpPanel->SetWindowState(CG_Window::State_Hiding);
    EXPECT_FLOAT_EQ(GW::GetAncestorFade(lpList), 1.0f); // the panel is nearer: 1 - 0
    EXPECT_FLOAT_EQ(GW::GetInheritedFade(lpList), 1.0f); // no inherited window yet
    EXPECT_FLOAT_EQ(GW::GetStateFade(nullptr), 1.0f);
    // Through the GUI's frame, the root fading in over 1 s and the panel out
    // over its 0.3 s: the list inherits the outer fading window, while its
    // nearest fading ancestor is the panel.
    lpRoot->SetActivationTime(1.0f);
    lpRoot->SetWindowState(CG_Window::State_Showing);
    lpPanel->SetWindowState(CG_Window::State_Hiding);
    h.Step(0.15f);
    EXPECT_EQ(lpList->GetInherited(), lpRoot);
    EXPECT_NEAR(GW::GetInheritedFade(lpList), 0.15f, 1e-4f);
    EXPECT_NEAR(GW::GetAncestorFade(lpList), 0.5f, 1e-4f);
    h.Step(0.2f); // the panel hidden: the root alone fades
    EXPECT_EQ(lpPanel->GetWindowState(), static_cast<unsigned long>(CG_Window::State_Hidden));
    EXPECT_NEAR(GW::GetAncestorFade(lpList), 0.35f, 1e-4f);
    lpRoot->SetWindowState(CG_Window::State_Hiding);
    lpPanel->SetWindowState(CG_Window::State_Shown);
    h.Step(0.075f);
    EXPECT_NEAR(GW::GetInheritedFade(lpList), 0.75f, 1e-4f);
    EXPECT_NEAR(GW::GetAncestorFade(lpList), 0.75f, 1e-4f);
}

namespace
{
std::vector<unsigned long>& Inspected()
{
    static std::vector<unsigned long> s_k;
    return s_k;
}
Result RecordInspect(CG_Window*, CG_Window*, unsigned long dwMessage, unsigned long, void*, void*)
{
    Inspected().push_back(dwMessage);
    return Res_Ok;
}
} // namespace

TEST(HudFrame, AProcessedMessageGoesNoFurther)
{
    CG_Window kRoot;
    CG_Window* lpBar = kRoot.AddWindow(1);
    CG_Window* lpSender = kRoot.AddButton(2);
    ASSERT_TRUE(lpBar && lpSender);
    CScene_Skillbar kBar;
    kBar.BindWindow(lpBar);
    lpBar->SetMessageInspectCallback(&RecordInspect, nullptr);
    Inspected().clear();
    lpSender->SendMessage(lpBar, Message_Clicked, 0, nullptr); // the skill bar takes it
    EXPECT_TRUE(Inspected().empty());
    lpSender->SendMessage(lpBar, Message_DataChanged, 0, nullptr); // passed on
    EXPECT_EQ(Inspected(), std::vector<unsigned long>{Message_DataChanged});
    // Without private data the callback passes everything on.
    lpBar->SetPrivateData(nullptr);
    lpSender->SendMessage(lpBar, Message_Clicked, 0, nullptr);
    EXPECT_EQ(Inspected().size(), 2u);
    kBar.Destroy();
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

TEST(HudConsole, TheLogKeepsTheNewestThirtyLinesScrolledDownAndCutsLongInput)
{
    RunInGame([](CInGame& k) {
        CScene_Console& c = *k.g->GetConsole();
        CG_List* lpList = c.GetTextList();
        ASSERT_NE(lpList, nullptr);
        // Binding wrote six blank lines and the welcome text.
        ASSERT_EQ(c.GetLines().size(), 7u);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(c.GetLines()[i], L"");
        EXPECT_NE(c.GetWelcome().find(L"Welcome"), std::wstring::npos);
        EXPECT_EQ(c.GetLines()[6], c.GetWelcome());
        for (int i = 0; i <= 30; ++i)
            EXPECT_EQ(c.Write(L"line %d <color:#FFFF0000>red<reset> and some more words", i), Res_Ok);
        ASSERT_EQ(c.GetLines().size(), 30u);
        EXPECT_EQ(c.GetLines().front().substr(0, 7), L"line 1 ");
        EXPECT_EQ(c.GetLines().back().substr(0, 8), L"line 30 ");
        float fSum = 0.0f;
        for (unsigned long i = 0; i < 30; ++i)
        {
            ASSERT_NE(c.GetLineText(i), nullptr);
            EXPECT_GT(c.GetLineText(i)->GetNumGlyphs(), 20u) << i;
            fSum += c.GetLineText(i)->GetRect().height;
        }
        EXPECT_FLOAT_EQ(lpList->GetLineHeight(), fSum);
        const unsigned long dwBottom = lpList->GetTopItemIndex();
        EXPECT_GT(dwBottom, 0u);
        lpList->ScrollToTop();
        EXPECT_EQ(lpList->GetTopItemIndex(), 0u);
        lpList->ScrollToBottom();
        EXPECT_EQ(lpList->GetTopItemIndex(), dwBottom);
        // A long line is cut at 4095 characters; broken markup is kept as text.
        const std::wstring kLong(10000, L'a');
        EXPECT_EQ(c.Write(L"%s", kLong.c_str()), Res_Ok);
        EXPECT_EQ(c.GetLines().back().size(), 4095u);
        for (const wchar_t* lpBroken : {L"<color:#FF", L"<color:#FFFFFFFF>open <blink:on", L"<mark:", L"<"})
            EXPECT_EQ(c.Write(L"%s", lpBroken), Res_Ok) << lpBroken;
        EXPECT_EQ(c.GetLines().back(), L"<");
        EXPECT_EQ(c.GetLines().size(), 30u);
        EXPECT_EQ(c.Write(nullptr), Res_Error);
    });
}

TEST(HudConsole, LinesTypeThemselvesInWhileTheConsoleFadesAndShowOnScreen)
{
    RunInGame([](CInGame& k) {
        CTestWindowHost h(k);
        CScene_Console& c = h.Adopt(*k.g->GetConsole());
        h.Play();
        c.ClearLines();
        for (int i = 0; i < 8; ++i)
            c.Write(L"<color:#FFFFFF00>WWWWWWWWWWWWWWWWWWWW<reset>");
        // Fading in over one second, half way.
        c.GetWindow()->SetActivationTime(1.0f);
        c.Activate(0, nullptr);
        h.Step(0.5f);
        EXPECT_NEAR(CScene_GameWindow::GetAncestorFade(c.GetTextList()), 0.5f, 0.01f);
        const unsigned long dwHalf = DrawnVertices(h, c);
        h.Step(1.0f);
        EXPECT_EQ(c.GetWindow()->GetWindowState(), static_cast<unsigned long>(CG_Window::State_Shown));
        const unsigned long dwFull = DrawnVertices(h, c);
        ASSERT_GT(dwFull, 0u);
        EXPECT_NEAR(static_cast<double>(dwHalf) / dwFull, 0.5, 0.06);
        // On screen: the yellow glyphs inside the list at (10, 350), 500 x 200.
        h.Frames(3);
        EXPECT_GT(h.BackBuffer().CountNear(10, 350, 500, 200, 0xFFFF00, 60), 100);
        c.ClearLines();
        h.Frames(2);
        EXPECT_EQ(h.BackBuffer().CountNear(10, 350, 500, 200, 0xFFFF00, 60), 0);
        // Fading out the lines vanish from their ends.
        for (int i = 0; i < 8; ++i)
            c.Write(L"<color:#FFFFFF00>WWWWWWWWWWWWWWWWWWWW<reset>");
        c.Deactivate(0, nullptr); // over the window's 0.3 s
        h.Step(0.225f);
        EXPECT_NEAR(static_cast<double>(DrawnVertices(h, c)) / dwFull, 0.25, 0.06);
    });
}

TEST(HudConsole, ItDrawsOnceAFrameInThePreChildRenderCopiesOfItsList)
{
    RunInGame([](CInGame& k) {
        CTestWindowHost h(k);
        CScene_Console& c = h.Adopt(*k.g->GetConsole());
        h.Play();
        c.Write(L"one line to draw");
        c.Activate(0, nullptr);
        h.Step(1.0f);
        CG_List* lpList = c.GetTextList();
        ASSERT_NE(lpList, nullptr);
        // The sprite commands one copied message adds.
        const auto Commands = [&](CG_Window* lpControl, unsigned long dwMessage, unsigned long dwParam) {
            SG_CommandNotify n(lpControl, dwMessage, dwParam, nullptr);
            return h.Batch([&] { c.GuiMessageCallback(c.GetWindow(), lpControl, Message_CopyMessage, 0, &n); })
                .dwCommands;
        };
        EXPECT_GT(Commands(lpList, Message_Render, 0), 0u);
        EXPECT_EQ(Commands(lpList, Message_Render, GUIState_PostChildRender), 0u);
        EXPECT_EQ(Commands(c.GetWindow(), Message_Render, 0), 0u);
        EXPECT_EQ(Commands(lpList, Message_MouseMove, 0), 0u);
        // The GUI's own drawing sends the list's render step twice before its
        // children (to the list and to its parent) and twice after: the
        // console draws its lines once, frame after frame.
        const unsigned long dwOnce = h.Batch([&] { c.RenderLines(); }).dwVertices;
        ASSERT_GT(dwOnce, 0u);
        void* lpScene = c.GetWindow()->GetPrivateData();
        for (int nFrame = 0; nFrame < 3; ++nFrame)
        {
            const unsigned long dwWith = h.Batch([&] { h.Gui()->Render(); }).dwVertices;
            c.GetWindow()->SetPrivateData(nullptr); // now the callback passes every copy on
            const unsigned long dwWithout = h.Batch([&] { h.Gui()->Render(); }).dwVertices;
            c.GetWindow()->SetPrivateData(lpScene);
            EXPECT_EQ(dwWith - dwWithout, dwOnce) << nFrame;
        }
    });
}

TEST(HudChat, SlashLinesReachTheParentAndTheEditEndsEmptyWithoutFocus)
{
    RunInGame([](CInGame& k) {
        CTestWindowHost h(k);
        CScene_Chat& ch = *k.g->GetChat();
        CG_Edit* e = ch.GetEdit();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(CScene_Chat::sdwEditID, e->GetID());
        EXPECT_FALSE(ch.GetWindow()->IsVisible());
        EXPECT_EQ(e->GetInputLine()->GetMaxStringLength(), 64u);
        h.Play();
        EXPECT_FALSE(ch.GetWindow()->IsVisible()); // play never shows it
        h.Adopt(ch);
        h.CopyReportText(CScene_Chat::Report_Command);
        // Shown here so that the GUI's keys reach its edit.
        ch.Activate(0, nullptr);
        h.Step();
        struct SCase
        {
            const wchar_t* lpTyped;
            const wchar_t* lpReported; // null: no report
        };
        const SCase kCases[] = {{L"  /quit", L"/quit"}, {L"\t \t/save one", L"/save one"}, {L"hello", nullptr},
                                {L"", nullptr}, {L"x /no", nullptr}};
        for (const SCase& c : kCases)
        {
            h.kReports.clear();
            e->SetFocusKeyWindow();
            // Typed where the edit takes it (a tab moves the focus on).
            if (std::wstring(c.lpTyped).find(L'\t') == std::wstring::npos)
                h.Type(c.lpTyped);
            else
                e->GetInputLine()->Write(1, L"%s", c.lpTyped);
            EXPECT_STREQ(e->GetInputLine()->Get(), c.lpTyped);
            h.Key(VK_RETURN);
            if (c.lpReported)
            {
                ASSERT_EQ(h.kReports.size(), 1u) << c.lpTyped;
                EXPECT_EQ(h.kReports[0].lpSender, &ch);
                EXPECT_EQ(h.kReports[0].dwType, 1u);
                EXPECT_EQ(h.kReports[0].dwParam, 0u);
                EXPECT_EQ(h.kReports[0].kText, c.lpReported);
            }
            else
                EXPECT_TRUE(h.kReports.empty()) << c.lpTyped;
            EXPECT_EQ(e->GetInputLine()->StrLen(), 0u) << c.lpTyped;
            EXPECT_FALSE(e->IsFocusKeyWindow()) << c.lpTyped;
        }
        // 70 typed characters keep 64.
        e->SetFocusKeyWindow();
        for (int i = 0; i < 70; ++i)
        {
            const wchar_t szOne[2] = {static_cast<wchar_t>(L'a' + i % 26), 0};
            h.Type(szOne);
        }
        EXPECT_EQ(e->GetInputLine()->StrLen(), 64u);
        // The key table, press and release alike, alone and through the scene.
        for (int bDown : {1, 0})
        {
            for (DWORD dwArrow : {VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN})
            {
                EXPECT_EQ(ch.ProcessKeyboardInput(nullptr, dwArrow, bDown), Processed);
                EXPECT_EQ(k.g->ProcessKeyboardInput(nullptr, dwArrow, bDown), Processed);
            }
            EXPECT_EQ(ch.ProcessKeyboardInput(nullptr, VK_RETURN, bDown), Unprocessed);
            EXPECT_EQ(ch.ProcessKeyboardInput(nullptr, 'A', bDown), Unprocessed);
        }
        e->RemoveFocusKeyWindow();
        for (int bDown : {1, 0})
        {
            EXPECT_EQ(ch.ProcessKeyboardInput(nullptr, VK_RETURN, bDown), Processed);
            EXPECT_EQ(k.g->ProcessKeyboardInput(nullptr, VK_RETURN, bDown), Processed);
            EXPECT_EQ(ch.ProcessKeyboardInput(nullptr, VK_LEFT, bDown), Unprocessed);
            EXPECT_EQ(ch.ProcessKeyboardInput(nullptr, VK_ESCAPE, bDown), Unprocessed);
        }
        // Pass 2 sets the filters and depth writes, whether shown or not.
        for (int bShown : {1, 0})
        {
            if (!bShown)
                ch.Deactivate(0, nullptr);
            EXPECT_EQ(h.Batch([&] { EXPECT_EQ(ch.RenderGraphics(1, 0, nullptr), Res_Ok); }).dwCommands, 0u);
            EXPECT_EQ(h.Batch([&] { EXPECT_EQ(ch.RenderGraphics(2, 0, nullptr), Res_Ok); }).dwCommands, 4u);
        }
    });
}

namespace
{
// An item the sample rules know (template and variation), cursed.
CDataBase_ItemInstance CursedItem(CInGame& k, int bIdentified)
{
    CDataBase_ItemInstance kItem;
    for (unsigned short t = 0; t < 40; ++t)
        for (unsigned short v = 0; v < 4; ++v)
        {
            kItem.wItemTemplate = t;
            kItem.wVariation = v;
            CDataBase_ItemCategory* lpCategory = nullptr;
            CDataBase_ItemCategory::CItem* lpVariation = nullptr;
            if (k.World()->GetRules()->GetItemData(kItem, &lpCategory, &lpVariation, nullptr, nullptr, nullptr) ==
                    Res_Ok &&
                lpCategory && lpVariation)
            {
                kItem.dwFlags = CDataBase_ItemInstance::Flag_ItemCursed |
                                (bIdentified ? 0 : CDataBase_ItemInstance::Flag_CursedNotIdentified);
                return kItem;
            }
        }
    ADD_FAILURE() << "no item in the sample rules";
    return kItem;
}
} // namespace

TEST(HudPortrait, TheBarsShowTheModifiedRecordAndCursesGoInRowsOfFour)
{
    RunInGame([](CInGame& k) {
        CScene_PortraitBar& b = *k.g->GetPortraitBar();
        ASSERT_TRUE(b.lpName && b.lpLevel && b.lpHealth && b.lpMana);
        CDataBase_CreatureData& d = *k.Data();
        std::wcscpy(d.szName, L"Mirna");
        d.iLevel = 7;
        k.Tick();
        CDataBase_CreatureData kModified;
        ASSERT_EQ(k.Level()->GetModifiedCreatureData(k.lpPlayer, kModified, nullptr, *k.World()->GetPlayerData()),
                  Res_Ok);
        EXPECT_STREQ(GameGui_GetCaption(b.lpName), L"Mirna");
        EXPECT_STREQ(GameGui_GetCaption(b.lpLevel), std::to_wstring(kModified.iLevel).c_str());
        EXPECT_EQ(b.lpHealth->GetNumItems(), static_cast<unsigned long>(kModified.iHealthMax));
        EXPECT_EQ(b.lpHealth->GetCurrentItem(), static_cast<unsigned long>(kModified.iHealth));
        EXPECT_EQ(b.lpMana->GetNumItems(), static_cast<unsigned long>(kModified.iManaMax));
        EXPECT_EQ(b.lpMana->GetCurrentItem(), static_cast<unsigned long>(kModified.iMana));

        // Curses: the next position after each set of cursed slots.
        const unsigned long long id = k.c->GetControlledEntityID();
        const CDataBase_ItemInstance kCursed = CursedItem(k, 1);
        struct SCase
        {
            std::vector<int> kSlots;
            float fNextX, fNextY;
        };
        const float x0 = 100.0f, y0 = 120.0f;
        const SCase kCases[] = {{{0, 1, 2, 3, 4}, x0 + 51, y0 + 51},
                                {{19}, x0, y0 + 51},
                                {{0, 5, 19}, x0, y0 + 51},
                                {{0, 1, 2, 3}, x0, y0 + 51},
                                {{2}, x0 + 51, y0},
                                {{}, x0, y0}};
        k.lpSystem->GetMouse()->SetMousePos(-10.0f, -10.0f);
        for (const SCase& c : kCases)
        {
            for (CDataBase_ItemInstance& i : d.kActiveItems)
                i = CDataBase_ItemInstance();
            for (int s : c.kSlots)
                d.kActiveItems[s] = kCursed;
            float nx = 0.0f, ny = 0.0f;
            EXPECT_EQ(b.RenderCurses(id, x0, y0, &nx, &ny), Res_Ok);
            EXPECT_EQ(nx, c.fNextX) << c.kSlots.size();
            EXPECT_EQ(ny, c.fNextY) << c.kSlots.size();
        }
        // An uncursed or unknown item draws nothing; a dead player gets none.
        for (CDataBase_ItemInstance& i : d.kActiveItems)
            i = CDataBase_ItemInstance();
        d.kActiveItems[0] = kCursed;
        d.kActiveItems[0].dwFlags = 0;
        d.kActiveItems[1] = kCursed;
        d.kActiveItems[1].wVariation = 0xFFFF;
        float nx = 0.0f, ny = 0.0f;
        EXPECT_EQ(b.RenderCurses(id, x0, y0, &nx, &ny), Res_Ok);
        EXPECT_EQ(nx, x0);
        EXPECT_EQ(ny, y0);
        d.kActiveItems[2] = kCursed;
        const int iHealth = d.GetHealth();
        d.iHealth = 0;
        EXPECT_EQ(b.RenderCurses(id, x0, y0, &nx, &ny), Res_Error);
        EXPECT_EQ(ny, y0);
        d.iHealth = iHealth;
        EXPECT_EQ(b.RenderCurses(id + 12345, x0, y0, &nx, &ny), Res_Error);
    });
}

TEST(HudPortrait, TheCurseTooltipNamesItsTextAndMovesLeftNearTheEdge)
{
    RunInGame([](CInGame& k) {
        CTestWindowHost h(k);
        CScene_PortraitBar& b = h.Adopt(*k.g->GetPortraitBar());
        CDataBase_CreatureData& d = *k.Data();
        const unsigned long long id = k.c->GetControlledEntityID();
        const float fView = k.lpSystem->GetGraphics()->GetViewWidth();
        // The GUI atlas streams in over the engine's frames.
        ASSERT_TRUE(h.WaitFor(b.hGuiTexture));
        struct SCase
        {
            float x;
            int bIdentified;
            float fTooltipX;
        };
        const SCase kCases[] = {{100.0f, 1, 100.0f},
                                {fView - 430.0f, 0, fView - 430.0f},
                                {fView - 429.0f, 1, fView - 414.0f},
                                {fView - 60.0f, 0, fView - 414.0f}};
        for (const SCase& c : kCases)
        {
            for (CDataBase_ItemInstance& i : d.kActiveItems)
                i = CDataBase_ItemInstance();
            d.kActiveItems[3] = CursedItem(k, c.bIdentified);
            EXPECT_EQ(std::wstring(CScene_PortraitBar::GetCurseTextKey(d.kActiveItems[3])),
                      c.bIdentified ? L"game\\curse_known\\description" : L"game\\curse_unknown\\description");
            // Hovering strictly inside the icon; its edge is outside.
            float nx, ny;
            const auto Render = [&] { b.RenderCurses(id, c.x, 120.0f, &nx, &ny); };
            h.MouseAt(c.x, 130.0f);
            h.Batch(Render);
            EXPECT_EQ(b.GetLastTooltipX(), -1.0f);
            h.MouseAt(c.x + 10.0f, 130.0f);
            const CTestWindowHost::SBatch kBatch = h.Batch(Render);
            EXPECT_EQ(b.GetLastTooltipX(), c.fTooltipX) << c.x;
            EXPECT_EQ(b.GetLastTooltipY(), 171.0f);
            EXPECT_GT(b.GetCurseDescription().GetNumGlyphs(), 20u);
            // The tooltip's box in the batch: its top edge at the tooltip's y
            // begins at the tooltip's x.
            float fMinX = 1e9f;
            for (const CTestWindowHost::SPoint& p : kBatch.kPoints)
                if (std::fabs(p.y - 171.0f) < 0.75f) // half-pixel centres
                    fMinX = std::min(fMinX, p.x);
            EXPECT_NEAR(fMinX, c.fTooltipX, 0.75f) << c.x;
            // On the screen: the box begins at the tooltip's x.
            const CTestWindowHost::SPixels px = h.Drawn(Render);
            const int tx = static_cast<int>(c.fTooltipX);
            for (int y : {176, 190})
            {
                EXPECT_EQ(px.At(tx - 1, y), 0x404040u) << c.x << " " << y;
                EXPECT_NE(px.At(tx, y), 0x404040u) << c.x << " " << y;
                EXPECT_EQ(px.At(tx, y), px.At(tx + 5, y)) << c.x << " " << y;
            }
            // The next icon's test starts without a tooltip.
            h.MouseAt(-10.0f, -10.0f);
            h.Batch(Render);
        }
    });
}


namespace
{
// One window of class W hosted on a mutated tree, opened, run for 100
// frames (kFrame does the window's own work of each frame) and closed.
template <class W, class F> void FuzzWindow(CTestWindowHost& h, std::mt19937& kRandom, F&& kFrame)
{
    CG_Window* lpTree = hudtest::MutatedTree(h.Desktop(), kRandom, 900, 300.0f, 200.0f,
                                             {L"text", L"edit", L"name", L"level", L"health", L"mana"}, 7);
    W& w = h.Host<W>(lpTree);
    w.Activate(0, nullptr);
    for (int f = 0; f < 100; ++f)
    {
        w.MoveTime(0.016f, f);
        h.Step();
        h.Batch([&] {
            w.RenderGraphics(2, 0, nullptr);
            kFrame(w, f);
        });
    }
    h.Close(w);
}
} // namespace

TEST(HudFuzz, MutatedTreesBindOpenRunAndCloseWithoutCrash)
{
    RunInGame([](CInGame& k) {
        CTestWindowHost h(k);
        h.Play();
        std::mt19937 kRandom(9173);
        const unsigned long long id = k.c->GetControlledEntityID();
        for (int nRound = 0; nRound < 12; ++nRound)
        {
            FuzzWindow<CScene_Console>(h, kRandom, [&](CScene_Console& c, int f) {
                c.Write(L"round %d frame %d <color:#FF00FF00>%s", nRound, f, f % 2 ? L"<reset>" : L"<");
                c.RenderLines();
            });
            FuzzWindow<CScene_Chat>(h, kRandom, [&](CScene_Chat& ch, int f) {
                if (ch.GetEdit())
                    ch.GetEdit()->GetInputLine()->Write(1, L"%s", f % 3 ? L"/x" : L"");
                ch.SubmitLine();
                ch.ProcessKeyboardInput(nullptr, VK_RETURN, f % 2);
            });
            FuzzWindow<CScene_PortraitBar>(h, kRandom, [&](CScene_PortraitBar& b, int) {
                float x, y;
                b.RenderCurses(id, 10.0f, 10.0f, &x, &y);
            });
            FuzzWindow<CScene_Skillbar>(h, kRandom, [](CScene_Skillbar&, int) {});
        }
        SUCCEED();
    });
}

TEST(HudMiniMap, TheRulesOfZoomDotsDialAndGlows)
{
    typedef CScene_MiniMap M;
    EXPECT_FLOAT_EQ(M::GetZoomFactor(0), 1.5f);
    EXPECT_FLOAT_EQ(M::GetZoomFactor(1), 1.0f);
    EXPECT_FLOAT_EQ(M::GetZoomFactor(2), 0.66f);
    EXPECT_FLOAT_EQ(M::GetDotScale(2048.0f, 1024.0f, 1.0f), 4.0f);
    EXPECT_EQ(M::GetDotScale(2048.0f, 0.0f, 1.0f), 0.0f); // a map of width 0 draws no dots
    EXPECT_EQ(M::GetDotScale(2048.0f, -5.0f, 1.0f), 0.0f);
    struct SDot
    {
        float dx, dz;
        int bPlayer, iGroup, bHidden, iFamily, iLore, iLevel;
        M::EDot e;
    };
    const SDot kDots[] = {
        {55.0f, 0.0f, 0, 1, 0, 2, 0, 1, M::Dot_Creature},    {56.0f, 0.0f, 0, 1, 0, 2, 0, 1, M::Dot_None},
        {33.0f, 44.0f, 0, 1, 0, 2, 0, 1, M::Dot_Creature},   {33.1f, 44.0f, 0, 1, 0, 2, 0, 1, M::Dot_None},
        {10.0f, 10.0f, 0, 1, 0, 3, 2, 5, M::Dot_Creature},   {10.0f, 10.0f, 0, 1, 0, 3, 2, 6, M::Dot_None},
        {10.0f, 10.0f, 0, 0, 0, 3, 0, 60, M::Dot_NonCombatant}, {0.0f, 0.0f, 1, 0, 0, 0, 0, 1, M::Dot_NonCombatant},
        {0.0f, 0.0f, 1, 1, 0, 0, 9, 1, M::Dot_None},         {5.0f, 5.0f, 0, 1, 1, 0, 9, 1, M::Dot_None},
        {5.0f, 5.0f, 0, 1, 0, 8, 9, 1, M::Dot_None},         {5.0f, 5.0f, 0, 1, 0, -1, 9, 1, M::Dot_None},
        {std::nanf(""), 0.0f, 0, 0, 0, 0, 0, 0, M::Dot_None},
    };
    for (const SDot& d : kDots)
        EXPECT_EQ(M::ClassifyDot(d.dx, d.dz, d.bPlayer, d.iGroup, d.bHidden, d.iFamily, d.iLore, d.iLevel), d.e)
            << d.dx << " " << d.dz << " " << d.iLevel;
    EXPECT_EQ(M::GetDialStep(18.0f), 0u);
    EXPECT_EQ(M::GetDialStep(0.0f), 250u);
    EXPECT_EQ(M::GetDialStep(6.0f), 500u);
    EXPECT_EQ(M::GetDialStep(12.0f), 750u);
    EXPECT_FLOAT_EQ(M::GetGlowAlpha(0), 0.75f);
    EXPECT_NEAR(M::GetGlowAlpha(7500), 1.0f, 1e-5f);
    EXPECT_NEAR(M::GetGlowAlpha(30000 + 22500), 0.5f, 1e-5f);
    EXPECT_EQ(M::GetGlowStep(12345), 234u);
}

// On a boot of its own: after the creature display's drawing case on one
// boot its real clicks reached no button (what lay over them was not found).
TEST(HudMiniMap, CaptionsZoomAndTheElevenReportsByRealClicks)
{
    RunInGameAlone([](CInGame& k) {
        CTestWindowHost h(k);
        CScene_MiniMap& m = *k.g->GetMiniMap();
        for (unsigned long i = 0; i < CScene_MiniMap::NumButtons; ++i)
            ASSERT_NE(m.GetButton(i), nullptr) << i;
        ASSERT_TRUE(m.lpTime && m.lpLocation && m.lpZoomIn && m.lpZoomOut && m.lpCompass && m.lpWatchback);
        // Captions, every tick and while hidden.
        CKyr_World* w = k.World();
        w->SetCurrentHour(9.0f + 5.5f / 60.0f);
        w->SetCurrentDay(3);
        w->SetCurrentMonth(4);
        w->SetCurrentYear(1203);
        w->SetTitleType(0);
        w->GetTitle() = L"Vyr ford";
        m.MoveTime(0.016f, 0);
        EXPECT_STREQ(GameGui_GetCaption(m.lpTime), L"9:5 3.4.1203");
        EXPECT_STREQ(GameGui_GetCaption(m.lpLocation), L"Vyr ford");
        w->SetTitleType(1);
        w->GetTitle() = L"Elsewhere";
        m.MoveTime(0.016f, 0);
        EXPECT_STREQ(GameGui_GetCaption(m.lpLocation), L"Vyr ford");

        h.Play();
        h.Adopt(m);
        h.Step(1.0f);
        for (unsigned long i = 0; i < CScene_MiniMap::NumButtons; ++i)
        {
            h.kReports.clear();
            h.Click(m.GetButton(i));
            ASSERT_EQ(h.kReports.size(), 1u) << i;
            EXPECT_EQ(h.kReports[0].lpSender, &m);
            EXPECT_EQ(h.kReports[0].dwType, i + 1);
            EXPECT_EQ(h.kReports[0].dwParam, 0u);
        }
        // Zoom: twice in from 1 stays at 2, out from 0 stays at 0.
        h.kReports.clear();
        EXPECT_EQ(m.GetZoomLevel(), 1u);
        const unsigned long kIn[] = {2, 2};
        for (unsigned long e : kIn)
        {
            h.Click(m.lpZoomIn);
            EXPECT_EQ(m.GetZoomLevel(), e);
        }
        const unsigned long kOut[] = {1, 0, 0};
        for (unsigned long e : kOut)
        {
            h.Click(m.lpZoomOut);
            EXPECT_EQ(m.GetZoomLevel(), e);
        }
        EXPECT_TRUE(h.kReports.empty()); // zooms report nothing
        m.ResetMapTexture();
        EXPECT_EQ(m.IsReloadPending(), 1);
    });
}

TEST(HudMiniMap, TheRingArrowAndPlayerDotShowOnScreen)
{
    RunInGame([](CInGame& k) {
        CTestWindowHost h(k);
        CScene_MiniMap& m = *k.g->GetMiniMap();
        h.Play();
        h.WaitFor(m.hGuiTexture);
        const auto CountNear = [&](int x0, int y0, int w, int hh, unsigned long c, int t) {
            return h.BackBuffer().CountNear(x0, y0, w, hh, c, t);
        };
        // Frames until the compass shows (its textures load in the
        // background), at most 60.
        const auto Shown = [&] {
            return CountNear(79, 84, 1, 1, 0x20FF20, 24) == 1 && CountNear(8, 12, 142, 142, 0x806040, 24) > 2000 &&
                   CountNear(8, 12, 142, 142, 0xF0F040, 24) > 500;
        };
        for (int i = 0; i < 60 && (i < 1 || !Shown()); ++i)
            h.Frames(1);
        EXPECT_EQ(CountNear(79, 84, 1, 1, 0x20FF20, 24), 1); // the player's dot, drawn last
        EXPECT_GT(CountNear(8, 12, 142, 142, 0x806040, 24), 2000); // the ring
        EXPECT_GT(CountNear(8, 12, 142, 142, 0xF0F040, 24), 500);  // the arrow's bar
        // Hidden, none of it.
        m.Deactivate(0, nullptr);
        h.Frames(2);
        EXPECT_EQ(CountNear(8, 12, 142, 142, 0x806040, 24), 0);
        // The dots of the last drawing: the player's own entity counts by its AI group.
        m.Activate(0, nullptr);
        h.Batch([&] { EXPECT_EQ(m.RenderMap(), Res_Ok); });
        EXPECT_EQ(m.GetNumDots(CScene_MiniMap::Dot_NonCombatant) + m.GetNumDots(CScene_MiniMap::Dot_Creature) +
                      m.GetNumDots(CScene_MiniMap::Dot_None),
                  k.lpPlayer->GetAIGroup() == 0 ? 1u : 0u);
    });
}

TEST(HudMiniMap, ThePictureFollowsTheHalfThePlayerCrossedIntoAndZoomScalesIt)
{
    RunInGame([](CInGame& k) {
        CTestWindowHost h(k);
        CScene_MiniMap& m = *k.g->GetMiniMap();
        TPArray<CDataBase_MapData>& kMaps = *k.World()->GetMapList();
        kMaps.DeleteAll();
        struct SPage
        {
            const wchar_t* lpImage;
            unsigned long dwSectorX, dwSize, dwPriority;
        };
        // Ignored: another priority, another sector size. West: the atlas
        // (2048 wide); east: the mask (128 wide).
        const SPage kPages[] = {{L"textures\\white.tga", 0, 32, 1},
                                {L"textures\\white.tga", 0, 16, 0},
                                {L"textures\\kyr\\gui.dds", 0, 32, 0},
                                {L"textures\\kyr\\minimap_mask.tga", 32, 32, 0}};
        for (const SPage& p : kPages)
        {
            CDataBase_MapData* d = kMaps.Add();
            d->kImage = p.lpImage;
            d->dwSectorX = p.dwSectorX;
            d->dwSectorSizeX = d->dwSectorSizeY = p.dwSize;
            d->dwPriority = p.dwPriority;
        }
        const float W = k.World()->GetWorldInitData()->GetMapFloatWidth();
        ASSERT_GT(W, 0.0f);
        const float fHalf = W / 2;
        const auto Width = [&] { return m.hMapTexture.IsValid() ? m.hMapTexture->GetWidth() : 0ul; };
        m.ResetMapTexture();
        EXPECT_EQ(Width(), 0ul);
        struct SStep
        {
            float x;
            unsigned long dwWidth;
        };
        // A reload takes the first fitting page; then crossings pick the
        // half, x = W/2 counting as east.
        const SStep kSteps[] = {{fHalf - 100, 2048}, {fHalf + 10, 128}, {fHalf + 20, 128}, {fHalf - 1, 2048},
                                {fHalf, 128},        {fHalf + 5, 128},  {fHalf - 0.5f, 2048}, {fHalf, 128}};
        for (const SStep& s : kSteps)
        {
            m.ChooseMapPicture(s.x, W);
            EXPECT_EQ(Width(), s.dwWidth) << s.x;
            EXPECT_EQ(m.IsReloadPending(), 0);
            EXPECT_EQ(m.GetLastPlayerX(), s.x);
        }
        // Zoom scales the picture's source: 1.5, 1, 0.66 of 141 texels.
        const float fWidths[3] = {1.5f, 1.0f, 0.66f};
        for (unsigned long z = 0; z < 3; ++z)
        {
            m.dwZoomLevel = z;
            h.Batch([&] { EXPECT_EQ(m.RenderMap(), Res_Ok); });
            EXPECT_NEAR(m.GetMapDU(), fWidths[z] * 141.0f / Width(), 1e-6f) << z;
        }
        m.dwZoomLevel = 1;
        // A picture that does not load: one log line each time, the reload stays.
        kMaps.DeleteAll();
        CDataBase_MapData* d = kMaps.Add();
        d->kImage = L"textures\\kyr\\no_such_map.dds";
        d->dwSectorSizeX = d->dwSectorSizeY = 32;
        m.ResetMapTexture();
        k.LogText();
        const size_t n0 = k.LogCount(L"no_such_map.dds of");
        m.ChooseMapPicture(10.0f, W);
        m.ChooseMapPicture(12.0f, W);
        EXPECT_EQ(k.LogCount(L"no_such_map.dds of") - n0, 2u);
        EXPECT_EQ(m.IsReloadPending(), 1);
        EXPECT_EQ(Width(), 0ul);
        // A map of width 0 chooses and draws without a crash.
        m.ChooseMapPicture(0.0f, 0.0f);
        kMaps.DeleteAll();
    });
}

TEST(HudMiniMap, TheDotUnderTheMouseNamesItsCreature)
{
    RunInGame([](CInGame& k) {
        CTestWindowHost h(k);
        CScene_MiniMap& m = *k.g->GetMiniMap();
        h.WaitFor(m.hGuiTexture);
        CDataBase_CreatureData& d = *k.Data();
        struct SCase
        {
            float mx, my;
            const wchar_t* lpName;
            int bHovered;
            const wchar_t* lpText; // null: no tooltip
        };
        const std::wstring kWelcome = k.g->GetConsole()->GetWelcome();
        const SCase kCases[] = {{76.0f, 81.0f, L"game\\game_ex\\consolepanel_welcome", 1, kWelcome.c_str()},
                                {66.0f, 89.0f, L"game\\game_ex\\consolepanel_welcome", 1, kWelcome.c_str()},
                                {76.0f, 81.0f, L"Mirna", 1, nullptr}, // a missing text ("~") shows nothing
                                {65.0f, 81.0f, L"game\\game_ex\\consolepanel_welcome", 0, nullptr},
                                {300.0f, 300.0f, L"game\\game_ex\\consolepanel_welcome", 0, nullptr}};
        for (const SCase& c : kCases)
        {
            std::wcscpy(d.szName, c.lpName);
            h.MouseAt(c.mx, c.my);
            h.Batch([&] { EXPECT_EQ(m.RenderMap(), Res_Ok); });
            EXPECT_EQ(m.GetHoveredEntity() == k.lpPlayer, c.bHovered != 0) << c.mx << " " << c.my;
            EXPECT_EQ(m.GetTooltipText(), c.lpText ? c.lpText : L"") << c.mx << " " << c.my << " " << c.lpName;
        }
    });
}

TEST(HudMiniMap, ACreatureFlaggedOffTheMiniMapGetsNoDot)
{
    RunInGame([](CInGame& k) {
        CTestWindowHost h(k);
        CScene_MiniMap& m = *k.g->GetMiniMap();
        ASSERT_TRUE(h.WaitFor(m.hGuiTexture));
        // A zombie and a kolpia (flagged not_visible_on_minimap) a metre from
        // the player (inside the dots' radius of 55 px at 28 px a metre),
        // hostile, their families known well enough.
        CKyr_DynamicEntity* z = ingametest::AddCreature(k, 1);
        CKyr_DynamicEntity* p =
            ingametest::AddCreature(k, 1, L"gamedata\\kyr\\creatures\\level_a\\monsters\\kolpia\\kolpia.creature");
        ASSERT_TRUE(z && p);
        for (CKyr_DynamicEntity* e : {z, p})
        {
            e->GetVS()->kPosition = k.lpPlayer->GetVS()->kPosition;
            e->GetVS()->kPosition.x += 1.0f;
        }
        ASSERT_TRUE(p->GetCreatureHandle().IsValid());
        EXPECT_NE(p->GetCreatureHandle()->GetSpawnFlags() & CDataBase_Creature::Spawn_NotOnMiniMap, 0u);
        for (CKyr_DynamicEntity* e : {z, p})
        {
            const int f = e->GetCreatureData()->iFamily;
            ASSERT_TRUE(f >= 0 && f <= 7);
            k.Data()->cSkills[11 + f] = 60;
        }
        EXPECT_EQ(CScene_MiniMap::IsHiddenOnMiniMap(*z), 0);
        EXPECT_EQ(CScene_MiniMap::IsHiddenOnMiniMap(*p), 1);
        h.Batch([&] { EXPECT_EQ(m.RenderMap(), Res_Ok); });
        EXPECT_EQ(m.GetNumDots(CScene_MiniMap::Dot_Creature), 1u); // the zombie's
    });
}

// On a boot of its own: after other suites' drawing cases on one boot 248
// pixels beside the map differed between zooms (at most 200 may).
TEST(HudMiniMap, TheMapPictureShowsInsideTheRingAndZoomScalesIt)
{
    RunInGameAlone([](CInGame& k) {
        CTestWindowHost h(k);
        CScene_MiniMap& m = *k.g->GetMiniMap();
        h.Play();
        ASSERT_TRUE(h.WaitFor(m.hGuiTexture));
        TPArray<CDataBase_MapData>& kMaps = *k.World()->GetMapList();
        // Both halves' pages (priority 0, 32 x 32 sectors) with one opaque
        // picture of 400 x 800 texels, or none.
        const auto Pages = [&](const wchar_t* lpImage) {
            kMaps.DeleteAll();
            for (unsigned long x : {0ul, 32ul})
                if (lpImage)
                {
                    CDataBase_MapData* d = kMaps.Add();
                    d->kImage = lpImage;
                    d->dwSectorX = x;
                    d->dwSectorSizeX = d->dwSectorSizeY = 32;
                    d->dwPriority = 0;
                }
            m.ResetMapTexture();
        };
        // Pixels of the rectangle that differ between two views.
        const auto Differing = [](const CTestWindowHost::SPixels& a, const CTestWindowHost::SPixels& b, int x0, int y0,
                                  int w, int hh) {
            int n = 0;
            for (int y = y0; y < y0 + hh; ++y)
                for (int x = x0; x < x0 + w; ++x)
                    n += paneltest::Near(a.At(x, y), b.At(x, y)) > 24;
            return n;
        };
        const int kQuad[4] = {11, 18, 141, 132}, kBeside[4] = {160, 18, 141, 132};
        const auto Q = [&](const CTestWindowHost::SPixels& a, const CTestWindowHost::SPixels& b) {
            return Differing(a, b, kQuad[0], kQuad[1], kQuad[2], kQuad[3]);
        };
        // The view once the mini-map holds still (its textures stream in):
        // two frames in a row alike in it, at most 60 frames.
        const auto View = [&] {
            h.Frames(1);
            CTestWindowHost::SPixels p = h.BackBuffer();
            for (int i = 0; i < 60; ++i)
            {
                h.Frames(1);
                CTestWindowHost::SPixels q = h.BackBuffer();
                const int n = Q(p, q);
                p = q;
                if (n < 20)
                    break;
            }
            return p;
        };
        Pages(nullptr);
        View();
        const CTestWindowHost::SPixels kBare = View();
        ASSERT_GT(kBare.CountNear(8, 12, 142, 142, 0x806040, 24), 2000); // the ring, no picture
        Pages(L"textures\\icons.tga");
        CTestWindowHost::SPixels kZoom[3];
        for (unsigned long z = 0; z < 3; ++z)
        {
            m.dwZoomLevel = z;
            kZoom[z] = View();
        }
        m.dwZoomLevel = 1;
        const CTestWindowHost::SPixels kAgain = View();
        // The picture covers the ring's inside; each zoom shows it at another
        // scale; the same zoom again the same pixels; nothing beside the
        // mini-map changes with the zoom.
        EXPECT_GT(Q(kBare, kZoom[1]), 12000);
        EXPECT_GT(Q(kZoom[0], kZoom[1]), 4000);
        EXPECT_GT(Q(kZoom[1], kZoom[2]), 4000);
        EXPECT_LT(Q(kZoom[1], kAgain), 100);
        EXPECT_LT(Differing(kZoom[0], kZoom[2], kBeside[0], kBeside[1], kBeside[2], kBeside[3]), 200);
        // No page again: the ring shows as before.
        Pages(nullptr);
        EXPECT_LT(Q(kBare, View()), 100);
    });
}

namespace
{
// A window in one of the scene's places that writes down what reaches it.
class CProbe : public CScene_Window
{
public:
    CProbe(std::vector<unsigned long>& kLog, unsigned long dwIndex) : kLog(kLog), dwIndex(dwIndex) {}
    Result RenderGraphics(DWORD, DWORD, void*) override
    {
        kLog.push_back(dwIndex);
        return Res_Ok;
    }
    GuiResult ProcessKeyboardInput(HWND, DWORD, int) override
    {
        kLog.push_back(dwIndex);
        return dwIndex == dwTaker ? Processed : Unprocessed;
    }
    static unsigned long dwTaker;

private:
    std::vector<unsigned long>& kLog;
    unsigned long dwIndex;
};
unsigned long CProbe::dwTaker = 0xFFFFFFFF;

// Every window of the scene replaced by a probe until the end of the scope.
struct SProbes
{
    CScene_Game& g;
    std::vector<unsigned long> kLog;
    std::vector<std::unique_ptr<CProbe>> kProbes;
    CScene_Window* lpSaved[CScene_Game::NumWindows];
    // dwKeep: a window left in its place (one the scene's own drawing reads).
    SProbes(CScene_Game& g, unsigned long dwKeep) : g(g)
    {
        for (unsigned long w = 0; w < CScene_Game::NumWindows; ++w)
        {
            lpSaved[w] = g.lpWindowScenes[w];
            kProbes.emplace_back(new CProbe(kLog, w));
            if (w != dwKeep)
                g.lpWindowScenes[w] = kProbes.back().get();
        }
    }
    ~SProbes()
    {
        for (unsigned long w = 0; w < CScene_Game::NumWindows; ++w)
            g.lpWindowScenes[w] = lpSaved[w];
    }
    std::vector<std::wstring> Names() const
    {
        std::vector<std::wstring> k;
        for (unsigned long w : kLog)
            k.push_back(CScene_Game::GetWindowInfo(w).lpName);
        return k;
    }
};
} // namespace

TEST(HudFrame, TheSceneDrawsNineWindowsAndAKeyStopsAtTheFirstTaker)
{
    RunInGame([](CInGame& k) {
        ASSERT_EQ(CScene_Game::NumWindows, 38u);
        // Passes 0 and 1 reach the nine, in construction order (pass 2's own
        // drawing reads the real windows; pass 1's the options window's gamma).
        const std::vector<std::wstring> kNine = {L"CScene_Map",     L"CScene_Journal",  L"CScene_BugReport",
                                                 L"CScene_Character", L"CScene_Spellbook", L"CScene_Chat",
                                                 L"CScene_Toolbar", L"CScene_MiniMap",  L"CScene_PortraitBar"};
        for (DWORD dwPass : {0ul, 1ul})
        {
            SProbes p(*k.g, CScene_Game::Win_Options);
            unsigned long dwGui = 0;
            k.g->RenderGraphics(dwPass, 0, &dwGui);
            EXPECT_EQ(p.Names(), kNine) << dwPass;
            k.lpSystem->GetGraphics()->GetSpriteRenderer()->Clear();
        }
        SProbes p(*k.g, CScene_Game::NumWindows);
        // A key offer: every window in order until the first that takes it.
        for (unsigned long dwTaker : {0ul, 9ul, 37ul, 0xFFFFFFFFul})
        {
            CProbe::dwTaker = dwTaker;
            p.kLog.clear();
            const GuiResult r = k.g->ProcessKeyboardInput(nullptr, VK_F24, 1);
            const unsigned long dwOffered = dwTaker == 0xFFFFFFFF ? 38 : dwTaker + 1;
            ASSERT_EQ(p.kLog.size(), dwOffered) << dwTaker;
            for (unsigned long i = 0; i < dwOffered; ++i)
                EXPECT_EQ(p.kLog[i], i);
            EXPECT_EQ(r, dwTaker == 0xFFFFFFFF ? Unprocessed : Processed) << dwTaker;
        }
        CProbe::dwTaker = 0xFFFFFFFF;
    });
}
