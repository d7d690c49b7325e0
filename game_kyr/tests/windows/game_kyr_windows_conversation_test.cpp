// The conversation answers on the real in-game scene: the list's height
// with and without answers, the fade read back from the bullets at title
// times 0, 1 and 2 s (and negative or NaN), the bullets' two places, a
// scrolled list moving the hit areas, the hit area's right end, answers
// without an identifier skipped, a real click resuming the dialogue at
// the answer's output; dialogues of 0 to 5 answers and very high ones.
#include "game_kyr_windows_support.h"

#include "game_kyr_windows_scripts.h"
#include "game_scene_conversation.h"

#include "game_kyr_client_savegame.h"

#include "ulmex_kyr_level.h"
#include "ulmex_kyr_scripting_values.h"

#include "core_ggui_list.h"
#include "core_graphics_formattedtext.h"
#include "core_graphics_texture.h"
#include "core_scriptsystem_scriptdata.h"

#include <cmath>
#include <string>

using namespace windowtest;
using ingametest::RunInGame;
using ingametest::RunInGameAlone;

namespace
{
typedef CScene_Conversation C;
const unsigned long W = 1280, H = 800;

// A cutscene line with the answers (text, identifier); the title laid out
// once the world's font has streamed in.
void Dialogue(CInGame& k, const wchar_t* lpLine,
              std::initializer_list<std::pair<const wchar_t*, unsigned long>> kAnswers)
{
    CKyr_World* w = k.World();
    w->SetInCutscene(1);
    w->SetConversationInCutscene(1);
    for (int i = 0; i < 300; ++i)
    {
        w->FormatTitle(lpLine);
        if (!lpLine[0] || w->GetCutsceneTitleFormattedText()->GetRect().height > 0)
            break;
        Frames(k, 1);
    }
    w->DeleteCutsceneAnswers();
    for (const auto& a : kAnswers)
        w->AddCutsceneAnswer(a.first, a.second);
    w->SetTitleTime(5.0f);
}

C& Open(CInGame& k)
{
    k.lpSystem->ActivateScene(CSystem::Scene_Game, 1, nullptr);
    C& c = *k.g->GetConversation();
    c.Activate(0, nullptr);
    c.GetWindow()->SetPosition(200.0f, 100.0f);
    c.GetWindow()->Resize();
    c.RefreshAnswers();
    k.lpSystem->GetGui()->MoveTime(0.016f);
    return c;
}

void Close(CInGame& k)
{
    k.World()->DeleteCutsceneAnswers();
    k.World()->SetInCutscene(0);
    k.g->GetConversation()->Deactivate(0, nullptr);
    k.lpSystem->GetGraphics()->GetSpriteRenderer()->Clear();
    k.lpSystem->ActivateScene(CSystem::Scene_MainMenu, 0, nullptr);
}

// The values of the first two Ints of a script instance (the sample
// conversation's counts of its first and second answer).
std::vector<int> AnswerCounts(CEngine_ScriptData* d)
{
    std::vector<int> k;
    for (unsigned long i = 0; d && k.size() < 2 && i < 64; ++i)
    {
        void* lpSlot = d->GetObjectW(i, nullptr);
        if (lpSlot && static_cast<CEngine_ScriptObjectType*>(lpSlot)->GetTypeID() == CScript_Int::dwTypeID)
            k.push_back(ScriptObjectFromSlot<CScript_Int>(lpSlot)->GetInt());
    }
    return k;
}

float TitleHeight(CInGame& k) { return k.World()->GetCutsceneTitleFormattedText()->GetRect().height; }
float AnswerHeight(CInGame& k, unsigned long i)
{
    return k.World()->GetCutsceneAnswerFormattedText(i)->GetRect().height;
}
} // namespace

TEST(ConversationRules, FadeColoursAndBullets)
{
    EXPECT_EQ(C::GetFade(0.0f), 0.0f);
    EXPECT_EQ(C::GetFade(1.0f), 0.5f);
    EXPECT_EQ(C::GetFade(2.0f), 1.0f);
    EXPECT_EQ(C::GetFade(9.0f), 1.0f);
    EXPECT_EQ(C::GetFade(-3.0f), 0.0f);
    EXPECT_EQ(C::GetFade(std::nanf("")), 0.0f);
    EXPECT_EQ(C::WithAlpha(C::LineColour, 1.0f), 0xFFD0C4AEu);
    EXPECT_EQ(C::WithAlpha(C::HoverColour, 0.5f), 0x7FFABA90u);
    EXPECT_EQ(C::WithAlpha(C::AnswerColour, 0.0f), 0x00FFFFFFu);
    EXPECT_EQ(C::BulletTop(100.0f, 24.0f), 93.0f);
    EXPECT_EQ(C::BulletTop(100.0f, 25.0f), 103.0f);
    const C::SAnswerBox b{10.0f, 20.0f, 50.0f, 16.0f};
    EXPECT_TRUE(C::IsHit(b, 10.0f, 20.0f));
    EXPECT_TRUE(C::IsHit(b, 59.9f, 35.9f));
    EXPECT_FALSE(C::IsHit(b, 60.0f, 30.0f));
    EXPECT_FALSE(C::IsHit(b, 9.9f, 30.0f));
    EXPECT_FALSE(C::IsHit(b, 30.0f, 36.0f));
}

TEST(Conversation, TheListIsAsHighAsTheDialogue)
{
    RunInGame(
        [](CInGame& k) {
            Dialogue(k, L"Who goes there?", {});
            C& c = Open(k);
            ASSERT_NE(c.lpNpcList, nullptr);
            if (c.lpClose)
                EXPECT_FALSE(c.lpClose->IsVisible());
            ASSERT_GT(TitleHeight(k), 0.0f);
            EXPECT_FLOAT_EQ(c.lpNpcList->GetLineHeight(), std::max(20.0f, TitleHeight(k) + 20.0f));
            Dialogue(k, L"Who goes there?", {{L"A friend.", 1}, {L"Nobody<newline>at all.", 2}});
            EXPECT_EQ(c.RefreshAnswers(), Res_Ok);
            EXPECT_FLOAT_EQ(c.lpNpcList->GetLineHeight(),
                            TitleHeight(k) + 20.0f + AnswerHeight(k, 0) + 10.0f + AnswerHeight(k, 1) + 10.0f);
            // The answers follow one another 10 pixels apart.
            C::SAnswerBox a, b;
            ASSERT_TRUE(c.GetAnswerBox(*k.World(), 0, a));
            ASSERT_TRUE(c.GetAnswerBox(*k.World(), 1, b));
            EXPECT_FLOAT_EQ(a.top, c.lpNpcList->GetScreenY() + 17.0f + TitleHeight(k) + 20.0f);
            EXPECT_FLOAT_EQ(b.top, a.top + a.h + 10.0f);
            EXPECT_FLOAT_EQ(a.x, c.lpNpcList->GetScreenX() + 10.0f);
            EXPECT_FALSE(c.GetAnswerBox(*k.World(), 2, b));
            // Outside a cutscene nothing is measured.
            k.World()->SetInCutscene(0);
            EXPECT_EQ(c.RefreshAnswers(), Res_Error);
            Close(k);
        },
        1, W, H);
}

TEST(Conversation, TheDialogueFadesInOverTwoSeconds)
{
    RunInGame(
        [](CInGame& k) {
            Dialogue(k, L"Listen.", {{L"Yes.", 1}});
            C& c = Open(k);
            ASSERT_TRUE(WaitFor(k, c.hGuiTexture));
            C::SAnswerBox b;
            ASSERT_TRUE(c.GetAnswerBox(*k.World(), 0, b));
            MouseAt(k, 5.0f, 5.0f);
            const int x = static_cast<int>(c.lpNpcList->GetScreenX()) + 18;
            const int y = static_cast<int>(C::BulletTop(b.top, b.h)) + 13;
            const struct
            {
                float t;
                unsigned long dwColour;
            } kCases[] = {
                {0.0f, 0x404040}, {1.0f, 0x908050}, {2.0f, 0xE0C060}, {-4.0f, 0x404040}, {std::nanf(""), 0x404040}};
            for (const auto& e : kCases)
            {
                k.World()->SetTitleTime(e.t);
                int w = 0, h = 0;
                const std::vector<unsigned long> px = Draw(
                    k, [&] { EXPECT_EQ(c.RenderDialogue(), Res_Ok); }, &w, &h);
                EXPECT_LE(Near(At(px, w, x, y), e.dwColour), 12) << e.t << " " << std::hex << At(px, w, x, y);
            }
            Close(k);
        },
        1, W, H);
}

// On a boot of its own: after its chosen answers the conversation window of
// the same boot resumes the next case's scripts six times more.
TEST(Conversation, ClicksChooseTheAnswerUnderTheMouse)
{
    RunInGameAlone(
        [](CInGame& k) {
            SScriptsScope s;
            Dialogue(k, L"Choose.",
                     {{L"The first answer", 1}, {L"No identifier", 0xFFFFFFFF}, {L"The third answer", 3}});
            C& c = Open(k);
            C::SAnswerBox a, b, d;
            ASSERT_TRUE(c.GetAnswerBox(*k.World(), 0, a));
            ASSERT_TRUE(c.GetAnswerBox(*k.World(), 1, b));
            ASSERT_TRUE(c.GetAnswerBox(*k.World(), 2, d));
            ASSERT_GT(a.w, 20.0f);
            // 5 pixels right of the text's end misses; its last pixel hits.
            MouseAt(k, a.x + a.w + 5.0f, a.top + a.h / 2);
            EXPECT_EQ(c.ChooseAnswer(), Res_Error);
            MouseAt(k, b.x + 2.0f, b.top + b.h / 2);
            EXPECT_EQ(c.ChooseAnswer(), Res_Error);
            EXPECT_TRUE(s.kScripts.kOutputs.empty());
            MouseAt(k, a.x + a.w - 1.0f, a.top + a.h / 2);
            EXPECT_EQ(c.ChooseAnswer(), Res_Ok);
            EXPECT_EQ(s.kScripts.kOutputs, std::vector<unsigned long>({1}));
            // A real click on the third answer through the list.
            paneltest::ClickAt(k, d.x + 4.0f, d.top + d.h / 2);
            EXPECT_EQ(s.kScripts.kOutputs, std::vector<unsigned long>({1, 3}));
            Close(k);
        },
        1, W, H);
}

// The sample level's villager: a click starts its conversation script,
// which waits for an answer; a real click on the second answer lets it go
// on at that answer's branch through the engine's script system.
TEST(Conversation, TheVillagersScriptGoesOnAtTheClickedAnswer)
{
    RunInGame(
        [](CInGame& k) {
            k.lpSystem->ActivateScene(CSystem::Scene_Game, 1, nullptr);
            CKyr_Entity* lpVillager = nullptr;
            k.Level()->GetEntityByID(L"villager_01", &lpVillager);
            ASSERT_NE(lpVillager, nullptr);
            ASSERT_NE(lpVillager->GetScriptData(), nullptr);
            CEngine_ScriptSystem* s = k.lpSystem->GetScriptSystem();
            const std::vector<int> kStart = AnswerCounts(lpVillager->GetScriptData());
            ASSERT_EQ(kStart.size(), 2u);
            s->ExecuteFunction(*lpVillager->GetScriptData(), s->GetRegisteredEventIndex(L"Entity Clicked"), 0);
            for (int i = 0; i < 300 && k.World()->GetNumCutsceneAnswers() < 2; ++i)
            {
                s->MoveTime(0.05f);
                k.Tick();
            }
            ASSERT_EQ(k.World()->GetNumCutsceneAnswers(), 2u);
            for (int i = 0; i < 300 && TitleHeight(k) <= 0.0f; ++i)
                Frames(k, 1);
            k.World()->SetTitleTime(5.0f);
            C& c = *k.g->GetConversation();
            k.Tick();
            if (!c.GetWindow()->IsVisible())
                c.Activate(0, nullptr);
            c.GetWindow()->SetPosition(200.0f, 100.0f);
            c.GetWindow()->Resize();
            ASSERT_EQ(c.RefreshAnswers(), Res_Ok);
            k.lpSystem->GetGui()->MoveTime(0.016f);
            C::SAnswerBox b;
            ASSERT_TRUE(c.GetAnswerBox(*k.World(), 1, b));
            ASSERT_GT(b.w, 4.0f);
            paneltest::ClickAt(k, b.x + 2.0f, b.top + b.h / 2);
            for (int i = 0; i < 200 && AnswerCounts(lpVillager->GetScriptData()) == kStart; ++i)
                s->MoveTime(0.05f);
            EXPECT_EQ(AnswerCounts(lpVillager->GetScriptData()), (std::vector<int>{kStart[0], kStart[1] + 1}));
            Close(k);
        },
        1, W, H);
}

// The villager is an object, not a creature, and its conversation runs
// with its animated camera, which the world's camera follows while it
// lasts (here far from the player: the sectors kept in play are the
// camera's, not his). Long after the world's grace times, and after the
// conversation has ended, the player is still in play, and a quick save
// taken then holds him and loads with him.
TEST(Conversation, AnObjectsConversationWithItsCameraKeepsThePlayerInPlay)
{
    RunInGame(
        [](CInGame& k) {
            k.lpSystem->ActivateScene(CSystem::Scene_Game, 1, nullptr);
            CKyr_Entity* lpVillager = nullptr;
            k.Level()->GetEntityByID(L"villager_01", &lpVillager);
            ASSERT_NE(lpVillager, nullptr);
            // The far corner of the map, two sectors from the camera's path.
            const CMath_Vector3 p = clienttest::OnGround(*k.c, 130.0f, 80.0f);
            k.Player()->UpdatePosition(p, 1);
            k.World()->GetCamera()->SetPosition(p);
            CEngine_ScriptSystem* s = k.lpSystem->GetScriptSystem();
            // Game ticks with the script system's, and a frame now and then
            // (the world's camera takes the cutscene's as it draws).
            auto Play = [&](int n) {
                for (int i = 0; i < n; ++i)
                {
                    s->MoveTime(0.016f);
                    k.Tick();
                    if (i % 60 == 0)
                        Frames(k, 1);
                }
            };
            Play(5);
            s->ExecuteFunction(*lpVillager->GetScriptData(), s->GetRegisteredEventIndex(L"Entity Clicked"), 0);
            for (int i = 0; i < 300 && k.World()->GetNumCutsceneAnswers() < 2; ++i)
                Play(1);
            ASSERT_EQ(k.World()->GetNumCutsceneAnswers(), 2u);
            ASSERT_EQ(k.World()->GetAnimatedCameraInCutscene(), 1);
            // Talking for 20 s, then "Goodbye." (the second answer).
            for (int i = 0; i < 20; ++i)
            {
                Play(60);
                ASSERT_NE(k.Level()->GetDynamicEntityForLocalPlayer(), nullptr) << "after " << i + 1 << " s";
            }
            for (int i = 0; i < 300 && TitleHeight(k) <= 0.0f; ++i)
                Frames(k, 1);
            k.World()->SetTitleTime(5.0f);
            C& c = *k.g->GetConversation();
            ASSERT_TRUE(c.GetWindow()->IsVisible());
            c.GetWindow()->Resize();
            ASSERT_EQ(c.RefreshAnswers(), Res_Ok);
            k.lpSystem->GetGui()->MoveTime(0.016f);
            C::SAnswerBox b;
            ASSERT_TRUE(c.GetAnswerBox(*k.World(), 1, b));
            paneltest::ClickAt(k, b.x + 2.0f, b.top + b.h / 2);
            for (int i = 0; i < 300 && k.World()->GetInCutscene() == 1; ++i)
                Play(1);
            ASSERT_EQ(k.World()->GetInCutscene(), 0);
            Play(600);
            CKyr_DynamicEntity* lpPlayer = k.Level()->GetDynamicEntityForLocalPlayer();
            ASSERT_NE(lpPlayer, nullptr);
            EXPECT_EQ(lpPlayer->GetID(), k.c->GetControlledEntityID());
            EXPECT_NEAR(lpPlayer->GetVS()->kPosition.x, p.x, 0.5f);
            EXPECT_NEAR(lpPlayer->GetVS()->kPosition.z, p.z, 0.5f);
            // The quick save holds him: its load finds him there.
            CreateDirectoryW(L"save", nullptr);
            CreateDirectoryW(L"save\\kyr", nullptr);
            const std::vector<std::wstring> kBefore = CScene_Game::ListQuickSaves(nullptr);
            ASSERT_EQ(k.g->_QuickSaveGame(), Res_Ok);
            const std::vector<std::wstring> kAfter = CScene_Game::ListQuickSaves(nullptr);
            ASSERT_EQ(kAfter.size(), kBefore.size() + 1);
            lpPlayer->UpdatePosition(clienttest::OnGround(*k.c, 60.0f, 40.0f), 1);
            ASSERT_EQ(k.g->_LoadGame(kAfter[0].c_str()), 1);
            ASSERT_NE(k.Player(), nullptr);
            EXPECT_NEAR(k.lpPlayer->GetVS()->kPosition.x, p.x, 0.5f);
            EXPECT_NEAR(k.lpPlayer->GetVS()->kPosition.z, p.z, 0.5f);
            DeleteFileW(kAfter[0].c_str());
            DeleteFileW(CKyrClient_SaveGameFile::ThumbnailPath(kAfter[0].c_str()).c_str());
            Close(k);
        },
        1, W, H);
}

// On a boot of its own: it counts every script resumption, and after another
// conversation on the same boot its window resumes six more.
TEST(Conversation, AScrolledListMovesTheHitAreas)
{
    RunInGameAlone(
        [](CInGame& k) {
            SScriptsScope s;
            const wchar_t* lpTall = L"one<newline>two<newline>three<newline>four<newline>five<newline>six";
            Dialogue(k, L"A long story.", {{lpTall, 1}, {lpTall, 2}, {lpTall, 3}, {lpTall, 4}, {lpTall, 5}});
            C& c = Open(k);
            ASSERT_GT(c.lpNpcList->GetLineHeight(), c.lpNpcList->GetHeight());
            C::SAnswerBox before, after;
            ASSERT_TRUE(c.GetAnswerBox(*k.World(), 4, before));
            c.lpNpcList->ScrollToBottom();
            const float s0 = static_cast<float>(c.lpNpcList->GetTopItemIndex());
            ASSERT_GT(s0, 0.0f);
            ASSERT_TRUE(c.GetAnswerBox(*k.World(), 4, after));
            EXPECT_FLOAT_EQ(after.top, before.top - s0);
            EXPECT_FLOAT_EQ(c.GetLineTop(), c.lpNpcList->GetScreenY() - s0 + 17.0f);
            MouseAt(k, after.x + 2.0f, after.top + 2.0f);
            EXPECT_EQ(c.ChooseAnswer(), Res_Ok);
            EXPECT_EQ(s.kScripts.kOutputs, std::vector<unsigned long>({5}));
            int w = 0, h = 0;
            Draw(
                k, [&] { c.RenderDialogue(); }, &w, &h);
            Close(k);
        },
        1, W, H);
}

TEST(ConversationFuzz, OddDialoguesDrawAndClickSafely)
{
    RunInGame(
        [](CInGame& k) {
            SScriptsScope s;
            std::wstring kHigh;
            for (int i = 0; i < 120; ++i)
                kHigh += L"line<newline>";
            const float kTimes[] = {-1.0f, std::nanf(""), 0.5f, 1e30f};
            for (int n = 0; n <= 5; ++n)
            {
                Dialogue(k, n % 2 ? kHigh.c_str() : L"", {});
                for (int i = 0; i < n; ++i)
                    k.World()->AddCutsceneAnswer(i == 2 ? kHigh.c_str() : L"An answer",
                                                 static_cast<unsigned long>(i + 1));
                C& c = Open(k);
                k.World()->SetTitleTime(kTimes[n % 4]);
                for (int f = 0; f < 10; ++f)
                {
                    MouseAt(k, static_cast<float>(200 + 60 * f), static_cast<float>(120 + 40 * f));
                    c.ChooseAnswer();
                    c.lpNpcList->ScrollToBottom();
                    int w = 0, h = 0;
                    Draw(
                        k, [&] { c.RenderDialogue(); }, &w, &h);
                }
            }
            Close(k);
        },
        1, W, H);
}
