// The world's messages, titles, cutscene answers and fades, the voice-over
// and the event and miss sounds (heard in the capture of the test sound
// device), and the node messages from the level.
#include "ulmex_kyr_test_sampleworld.h"

#include "core_graphics_formattedtext.h"
#include "core_system_console.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace kyrtest;

namespace
{
class WorldMessages : public graphics_test::CGraphicsFixture
{
protected:
    // The host is built on the first call and shared by the tests of this fixture, while the world
    // is made anew for each test.
    static CSampleWorldHost& Host()
    {
        static CSampleWorldHost s_kHost;
        return s_kHost;
    }
    void SetUp() override
    {
        // The base step comes first because the world is created on its lpSystem.
        graphics_test::CGraphicsFixture::SetUp();
        ASSERT_EQ(kWorld.Create(lpSystem), Res_Ok);
    }

    // The member is built together with the fixture, before SetUp has run, which is why Create is
    // a separate call there.
    CSampleWorld kWorld{Host()};
};

std::string Listen(const std::wstring& kPath, DWORD dwMilliseconds) { return ListenToCapture(kPath, dwMilliseconds); }

} // namespace

TEST_F(WorldMessages, NamedMessagesKeepUntilRemovedByName)
{
    // The messages store the address of this text, as the lpText check below shows. An empty text
    // will do, since nothing here draws it.
    CGraphics_FormattedText kText;
    const CMath_Vector3 v(1, 2, 3);
    ASSERT_EQ(kWorld->AddMessage(&kText, 2.0f, v), Res_Ok);
    ASSERT_EQ(kWorld->AddMessageNamed(&kText, 2.0f, v, L"door"), Res_Ok);
    // The same name twice is accepted and makes two messages; the "several" row below releases
    // both with one call.
    ASSERT_EQ(kWorld->AddMessageNamed(&kText, 2.0f, v, L"door"), Res_Ok);
    ASSERT_EQ(kWorld->AddMessageNamed(&kText, 2.0f, v, L"gate"), Res_Ok);
    const std::wstring kLong(100, L'n');
    ASSERT_EQ(kWorld->AddMessageNamed(&kText, 2.0f, v, kLong.c_str()), Res_Ok);
    TPArray<CKyr_World::SMessage>& k = *kWorld->GetMessages();
    ASSERT_EQ(k.GetNumItems(), 5u);
    EXPECT_EQ(k[0]->bKeep, 0);
    EXPECT_STREQ(k[0]->szName, L"");
    EXPECT_EQ(k[1]->bKeep, 1);
    EXPECT_EQ(k[0]->lpText, &kText);
    EXPECT_EQ(std::wcslen(k[4]->szName), 63u) << "the name is cut at 63 characters";

    // The rows build on one another: bKeep is not reset between them, so "several" still shows the
    // 0 that "one" left at the gate message. Reordering the rows would change the expected
    // columns.
    struct SRow
    {
        const char* lpWhat;
        const wchar_t* lpName;
        int bKeep[5];
    } kRows[] = {
        {"no such name", L"window", {0, 1, 1, 1, 1}},
        {"null name", nullptr, {0, 1, 1, 1, 1}},
        {"one", L"gate", {0, 1, 1, 0, 1}},
        {"several", L"door", {0, 0, 0, 0, 1}},
    };
    for (const SRow& r : kRows)
    {
        SCOPED_TRACE(r.lpWhat);
        // Despite its name the call deletes nothing: it clears bKeep on the matching messages and
        // gives them the new lifetime, so ageing can take them later. No match, or a null name,
        // still answers Res_Ok.
        EXPECT_EQ(kWorld->RemoveMessageNamed(0.5f, r.lpName), Res_Ok);
        for (unsigned long i = 0; i < 5; ++i)
            EXPECT_EQ(k[i]->bKeep, r.bKeep[i]) << i;
    }
    // The untouched 2.0 of the unnamed message shows that its empty name was matched by none of
    // the four calls, the null name included.
    EXPECT_FLOAT_EQ(k[1]->fLife, 0.5f) << "ages again with the new lifetime";
    EXPECT_FLOAT_EQ(k[0]->fLife, 2.0f);
}

TEST_F(WorldMessages, SimpleMessagesAreCutAt127Characters)
{
    const std::wstring kLong(300, L'x');
    ASSERT_EQ(kWorld->AddSimpleMessage(kLong.c_str(), 1.5f, CMath_Vector3(4, 5, 6), 1), Res_Ok);
    // A null text is accepted and stored as an empty string, so a message is added even so.
    ASSERT_EQ(kWorld->AddSimpleMessage(nullptr, 0.5f, CMath_Vector3(0, 0, 0), 0), Res_Ok);
    TPArray<CKyr_World::SSimpleMessage>& k = *kWorld->GetSimpleMessages();
    ASSERT_EQ(k.GetNumItems(), 2u);
    EXPECT_EQ(std::wcslen(k[0]->szText), 127u);
    EXPECT_FLOAT_EQ(k[0]->fLife, 1.5f);
    // The life and the total time start equal. The life then runs down while the total stays as
    // the measure for the fade.
    EXPECT_FLOAT_EQ(k[0]->fTotalTime, 1.5f);
    EXPECT_EQ(k[0]->bLarge, 1);
    EXPECT_STREQ(k[1]->szText, L"");
}

TEST_F(WorldMessages, TheTitleLayoutUsesKerningMinus2AndRestoresTheFont)
{
    CGraphics_Font* lpFont = kWorld->GetTextFont();
    ASSERT_NE(lpFont, nullptr) << "fonts\\minion_13.txt (the named_fonts target)";
    // A value that is neither the layout's own -2 nor 0, so the check after the call can tell a
    // font that was given back from one that was left changed or merely reset.
    lpFont->SetKerning(3);
    // The parent's count for 6 is compared before and after, since creating the world may already
    // have added to it. A formatted title adds exactly one.
    const size_t dwBefore = kWorld.kParent.Count(6);
    ASSERT_EQ(kWorld->FormatTitle(L"a wide title"), Res_Ok);
    EXPECT_EQ(lpFont->GetKerning(), 3) << "the font's kerning is given back";
    EXPECT_EQ(kWorld.kParent.Count(6), dwBefore + 1);
    EXPECT_EQ(kWorld->GetTitleTime(), 0.0f);
    EXPECT_STREQ(kWorld->GetCutsceneTitleText().Get(), L"a wide title");

    // The same text laid out by hand at -2 and at 3.
    SFormattedTextData kData;
    // These settings repeat the title's own layout, so that kerning is the one difference left
    // between the comparison texts. With any other difference the glyph positions could not be
    // compared.
    kData.dwFlags = 2;
    kData.fBorderLeft = kData.fBorderRight = kData.fBorderTop = kData.fBorderBottom = 0.0f;
    kData.fLineSpacing = 1.0f;
    kData.fIndent = 0.0f;
    kData.dwIndentLines = 0;
    CGraphics_FormattedText kTight, kWide;
    // Kerning is read from the font while Create lays the text out, so it has to be set before
    // each of the two calls.
    lpFont->SetKerning(-2);
    kTight.Create(lpFont, TRectangle<float>(0, 0, 350, 200), &kData, L"a wide title");
    lpFont->SetKerning(3);
    kWide.Create(lpFont, TRectangle<float>(0, 0, 350, 200), &kData, L"a wide title");
    CGraphics_FormattedText* lpTitle = kWorld->GetCutsceneTitleFormattedText();
    ASSERT_GT(lpTitle->GetNumGlyphs(), 2u);
    ASSERT_EQ(lpTitle->GetNumGlyphs(), kTight.GetNumGlyphs());
    // The last glyph is compared because its position sums the gaps before it on its line: with -2
    // in place of 3 each gap is 5 smaller, so a wrong kerning shows most clearly there.
    const unsigned long n = lpTitle->GetNumGlyphs() - 1;
    EXPECT_FLOAT_EQ(lpTitle->GetGlyphs()[n].x, kTight.GetGlyphs()[n].x);
    EXPECT_LT(lpTitle->GetGlyphs()[n].x, kWide.GetGlyphs()[n].x);
    EXPECT_FLOAT_EQ(lpTitle->GetRect().width, 350.0f);
    // Kerning is state of the font object and outlasts the layouts made with it, so the test does
    // not leave its 3 behind.
    lpFont->SetKerning(0);
}

TEST_F(WorldMessages, CutsceneAnswersAndTheirBounds)
{
    // With no answers index 0 is already out of range. The ID query then gives 0xFFFFFFFF and the
    // two pointer queries give null, so callers can probe without checking the count.
    EXPECT_EQ(kWorld->GetNumCutsceneAnswers(), 0u);
    EXPECT_EQ(kWorld->GetCutsceneAnswerID(0), 0xFFFFFFFFu);
    EXPECT_EQ(kWorld->GetCutsceneAnswer(0), nullptr) << "Mend 5: no answer past the count";
    EXPECT_EQ(kWorld->GetCutsceneAnswerFormattedText(0), nullptr);
    const size_t dwBefore = kWorld.kParent.Count(6);
    // Adding an answer also lays it out, and the parent's count for 6 rises once per answer. The
    // second argument is the ID handed back later; it need not follow the index.
    ASSERT_EQ(kWorld->AddCutsceneAnswer(L"Yes.", 7), Res_Ok);
    ASSERT_EQ(kWorld->AddCutsceneAnswer(L"No.", 9), Res_Ok);
    EXPECT_EQ(kWorld.kParent.Count(6), dwBefore + 2);
    ASSERT_EQ(kWorld->GetNumCutsceneAnswers(), 2u);
    EXPECT_STREQ(kWorld->GetCutsceneAnswer(1)->Get(), L"No.");
    EXPECT_EQ(kWorld->GetCutsceneAnswerID(0), 7u);
    EXPECT_EQ(kWorld->GetCutsceneAnswerID(1), 9u);
    // Index 2 equals the count and is the first one past the end, the place where an off-by-one in
    // the bounds check would show.
    EXPECT_EQ(kWorld->GetCutsceneAnswerID(2), 0xFFFFFFFFu);
    EXPECT_EQ(kWorld->GetCutsceneAnswer(2), nullptr);
    ASSERT_NE(kWorld->GetCutsceneAnswerFormattedText(0), nullptr);
    EXPECT_GT(kWorld->GetCutsceneAnswerFormattedText(0)->GetNumGlyphs(), 0u);
    EXPECT_EQ(kWorld->GetCutsceneAnswerFormattedText(0)->GetData().fIndent, 30.0f);
    ASSERT_EQ(kWorld->DeleteCutsceneAnswers(), Res_Ok);
    EXPECT_EQ(kWorld->GetNumCutsceneAnswers(), 0u);
}

TEST_F(WorldMessages, TitlesGoToTheConsoleAndFadesStartByMode)
{
    CSys_Console kConsole;
    kWorld->SetConsole(&kConsole);
    ASSERT_EQ(kWorld->SetTitle(2, L"The Valley", 4.0f), Res_Ok);
    // The console is a local of this test, so the world must drop its pointer before the test
    // returns. The title was set before that, which is why its line is there to read.
    kWorld->SetConsole(nullptr);
    EXPECT_STREQ(kConsole.GetLine(0), L"set title (The Valley)");
    EXPECT_STREQ(kWorld->GetTitle().Get(), L"The Valley");
    EXPECT_EQ(kWorld->GetTitleType(), 2u);
    EXPECT_EQ(kWorld->GetTitleDisplayTime(), 4.0f);

    ASSERT_EQ(kWorld->SetSmallTitle(L"small", 2.0f, CMath_Color(1, 0, 0, 1)), Res_Ok);
    EXPECT_STREQ(kWorld->GetSmallTitle().Get(), L"small");
    EXPECT_EQ(kWorld->GetSmallTitleColor().r, 1.0f);

    // A falling fade starts at 1 and the other modes at 0. The rate is the same for all three: a
    // duration of 2.0 gives 1 / (2.0 * 60) = 1/120, so 120 steps cover the whole range.
    for (unsigned long dwMode : {1ul, 2ul, 3ul})
    {
        SCOPED_TRACE(dwMode);
        ASSERT_EQ(kWorld->SetFadeOut(dwMode, 2.0f, CMath_Color(0, 0, 0, 1)), Res_Ok);
        EXPECT_EQ(kWorld->GetFadeMode(), dwMode);
        EXPECT_EQ(kWorld->GetFadeValue(), dwMode == CKyr_World::Fade_Falling ? 1.0f : 0.0f);
        EXPECT_FLOAT_EQ(kWorld->GetFadeRate(), 1.0f / 120.0f);
    }
}

TEST_F(WorldMessages, VoiceOverNamesThatLeaveTheFolderAreRefused)
{
    const std::wstring kLong(2100, L'v');
    // Null, empty, a climb out of the folder, a climb in the middle of a name, a drive, both kinds
    // of leading slash, a plain name without a file, and a name of 2100 characters. All of them
    // must give the same answer.
    const wchar_t* const kNames[] = {nullptr,     L"",           L"..\\..\\sounds\\kyr\\events\\level_up",
                                     L"a\\..\\b", L"c:\\sample", L"\\sample",
                                     L"/sample",  L"missing",    kLong.c_str()};
    for (const wchar_t* lpName : kNames)
    {
        // The trace is cut at 40 characters to keep the longest name readable in a failure report,
        // and null gets a word of its own since it cannot be copied.
        SCOPED_TRACE(lpName ? std::string(lpName, lpName + std::min<size_t>(wcslen(lpName), 40)) : "null");
        EXPECT_EQ(kWorld->PlayVoiceOver(lpName), Res_Error);
        // A refused name must leave no half-made sound behind; stopping is then still answered
        // with Res_Ok although nothing plays.
        EXPECT_EQ(kWorld->GetVoiceOverSound(), nullptr);
    }
    EXPECT_EQ(kWorld->StopVoiceOver(), Res_Ok);
}

TEST_F(WorldMessages, TheVoiceOverAndTheEventSoundsAreHeard)
{
    const std::wstring kCapture = CapturePath();
    // Without a device or a capture file there is nothing to measure, so the test is skipped and
    // not failed.
    if (!Host().GetAudio() || kCapture.empty())
        GTEST_SKIP() << "no test sound device";
    // The volume is set for the sounds as a whole and not for one world, so the test fixes it
    // instead of relying on what ran before.
    CAudio_Sound::SetGlobalSoundVolume(1.0f);
    Listen(kCapture, 300); // what the device still held

    // Pitches are measured against the event sound 12 (900 Hz) and
    // compared as ratios (the device's clock need not be exact).
    EXPECT_EQ(kWorld->PlayGlobalSound(13), Res_Error);
    ASSERT_NE(kWorld->GetEventSound(12), nullptr);
    ASSERT_EQ(kWorld->PlayGlobalSound(12), Res_Ok);
    const double dReference = CapturedToneFrequency(Listen(kCapture, 700));
    // A tolerance of 15 percent accepts 765 to 1035 Hz, enough to catch a wrong or silent sound
    // while allowing for the clock. A reading of 918 Hz gives a scale of 1.02, and later readings
    // are divided by it.
    ASSERT_GT(dReference, 900.0 * 0.85);
    ASSERT_LT(dReference, 900.0 * 1.15);
    const double dScale = dReference / 900.0;

    ASSERT_EQ(kWorld->PlayVoiceOver(L"sample"), Res_Ok) << "the world_sounds target writes it";
    ASSERT_NE(kWorld->GetVoiceOverSound(), nullptr);
    EXPECT_NEAR(CapturedToneFrequency(Listen(kCapture, 700)) / dScale, 2600.0, 2600.0 * 0.03);
    EXPECT_EQ(kWorld->StopVoiceOver(), Res_Ok);

    // Without an entity the family is 0: one of nine (1000 + 40 i Hz) by
    // rand() % 9.
    for (unsigned int dwSeed : {5u, 77u})
    {
        SCOPED_TRACE(dwSeed);
        Listen(kCapture, 200);
        // The seed is set after the draining and right before the call, so that the first rand()
        // inside it is the number that CRandReplay predicts. Another draw in between would shift
        // the expected index.
        srand(dwSeed);
        const unsigned long dwIndex = CKyr_World::GetMissSoundIndex(0, CRandReplay(dwSeed).Next());
        ASSERT_EQ(kWorld->PlayRandMissSound(nullptr), Res_Ok);
        // The families' tones lie 40 Hz apart, so a tolerance of 15 stays under half that distance
        // and cannot take a neighbour for the right one. Index 8, for example, is 1320 Hz.
        EXPECT_NEAR(CapturedToneFrequency(Listen(kCapture, 700)) / dScale, 1000.0 + 40.0 * dwIndex, 15.0) << dwIndex;
    }
}

TEST_F(WorldMessages, TheMissSoundOfAFamily)
{
    // Family 0 has nine sounds at random % 9: 32767 gives 7. Families 1 to 7 have three each, at 9
    // + 3 * (family - 1) + random % 3: family 4 with 4 gives 9 + 9 + 1 = 19. A family above 7
    // falls back to the first nine, so 8 with 10 gives 1.
    struct SRow
    {
        unsigned long dwFamily;
        int iRandom;
        unsigned long dwIndex;
    } kRows[] = {
        {0, 0, 0},  {0, 17, 8}, {0, 32767, 7},  {1, 0, 9},  {1, 5, 11}, {2, 3, 12},
        {4, 4, 19}, {7, 2, 29}, {7, 32767, 28}, {8, 10, 1}, {99, 9, 0},
    };
    for (const SRow& r : kRows)
        EXPECT_EQ(CKyr_World::GetMissSoundIndex(r.dwFamily, r.iRandom), r.dwIndex) << r.dwFamily << " " << r.iRandom;
    // The count is itself the first invalid index; there both the sound and the path are null.
    for (unsigned long i = 0; i < CKyr_World::NumMissSounds; ++i)
        EXPECT_NE(kWorld->GetMissSound(i), nullptr) << i;
    EXPECT_EQ(kWorld->GetMissSound(CKyr_World::NumMissSounds), nullptr);
    EXPECT_EQ(CKyr_World::GetMissSoundPath(CKyr_World::NumMissSounds), nullptr);
    EXPECT_STREQ(CKyr_World::GetMissSoundPath(29), L"sounds\\kyr\\combat\\miss\\undeads\\miss_c.wav");
}

TEST_F(WorldMessages, TheLevelsMessagesGoWhereTheyBelong)
{
    CKyr_World::EntityNode* lpSlot = nullptr;
    kWorld->SetScriptEntityPointer(&lpSlot);
    int iData = 0;
    struct SRow
    {
        const char* lpWhat;
        CSys_NodeObject* lpSender;
        unsigned long dwType;
        unsigned long dwForwarded; // 0: nothing to the parent
    } kRows[] = {
        {"3 activated, no script", kWorld->GetLevel(), 3, 0},
        {"4 deactivated, no script", kWorld->GetLevel(), 4, 0},
        {"7 created, no script", kWorld->GetLevel(), 7, 0},
        {"8 killed, no script", kWorld->GetLevel(), 8, 0},
        {"9 to 26", kWorld->GetLevel(), 9, 26},
        {"10 to 27", kWorld->GetLevel(), 10, 27},
        {"11 nothing", kWorld->GetLevel(), 11, 0},
        {"the rules' 9 is not forwarded", kWorld->GetRules(), 9, 0},
    };
    for (const SRow& r : kRows)
    {
        SCOPED_TRACE(r.lpWhat);
        // The parent's record is emptied for each row, so its size tells what this one message
        // caused.
        kWorld.kParent.kMessages.clear();
        // Types below 9 get no data; from 9 on the address of iData serves as a mark that must
        // arrive unchanged at the parent.
        void* lpData = r.dwType >= 9 ? &iData : nullptr;
        EXPECT_EQ(kWorld->HandleMessage(r.lpSender, r.dwType, 42, lpData), Res_Ok);
        if (r.dwForwarded)
        {
            ASSERT_EQ(kWorld.kParent.kMessages.size(), 1u);
            // Forwarding changes the type (9 becomes 26, 10 becomes 27) and puts the world in as
            // the sender; the parameter and the data pass through as they came.
            EXPECT_EQ(kWorld.kParent.kMessages[0].dwType, r.dwForwarded);
            EXPECT_EQ(kWorld.kParent.kMessages[0].dwParameter, 42u);
            EXPECT_EQ(kWorld.kParent.kMessages[0].lpData, &iData);
            EXPECT_EQ(kWorld.kParent.kMessages[0].lpSender, &kWorld.World());
        }
        else
            EXPECT_TRUE(kWorld.kParent.kMessages.empty());
    }
    // The slot is still null after all eight rows, so none of those types writes to it and the
    // change below belongs to type 6 alone.
    EXPECT_EQ(lpSlot, nullptr);
    // Not a real node: the test needs just a distinct address to compare, and does not read
    // through it.
    CKyr_World::EntityNode* lpNode = reinterpret_cast<CKyr_World::EntityNode*>(&iData);
    EXPECT_EQ(kWorld->HandleMessage(kWorld->GetLevel(), 6, 0, lpNode), Res_Ok);
    EXPECT_EQ(lpSlot, lpNode) << "6 writes the script entity slot";
    // lpSlot is a local, so the world must let go of its address before the test ends. That also
    // sets up the last case, a type 6 with nowhere to write.
    kWorld->SetScriptEntityPointer(nullptr);
    EXPECT_EQ(kWorld->HandleMessage(kWorld->GetLevel(), 6, 0, nullptr), Res_Ok) << "no slot: nothing";
}
