// The in-game diagnostics: the heap dump's four log lines, the animation
// tree's lines, and the hit sparks.
#include "game_test_ingame.h"

#include "game_diagnostics.h"

#include "ulmex_entitymanager_entity.h"

#include "core_effects_system.h"
#include "core_file_saver.h"
#include "core_graphics_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

using ingametest::CInGame;
using ingametest::RunInGame;

// Checks three diagnostic helpers by what they leave behind: log text, a written file, and
// particles in an effects layer. The heap and spark cases run against a live game scene through
// RunInGame. The tree case needs no game: it links nodes on the stack, writes them through a
// CFile_Saver and reads the file back with ReadText.
TEST(InGameDiagnostics, TheHeapDumpWritesItsFourGroupsInOrder)
{
    RunInGame(
        [](CInGame& k) {
            k.LogText();
            EXPECT_EQ(LogHeapStatistics(), 1);
            const std::wstring t = k.LogText();
            size_t dwAt = 0;
            for (const wchar_t* lpGroup : {L"Used: Total Allocations: ", L"Region: Total Allocations: ",
                                           L"Uncommited: Total Allocations: ", L"Commited: Total Allocations: "})
            {
                // Each search starts just past the previous match, so a group written too early is
                // not found. The search is case-sensitive, so "Commited" cannot match inside
                // "Uncommited".
                const size_t p = t.find(lpGroup, dwAt);
                ASSERT_NE(p, std::wstring::npos) << lpGroup;
                dwAt = p + 1;
            }
            const size_t u = t.find(L"Used: Total Allocations: ");
            // 25 is the length of "Used: Total Allocations: ", so the parse starts at the first
            // digit of the count.
            EXPECT_GT(std::wcstol(t.c_str() + u + 25, nullptr, 10), 0) << "busy blocks under Wine";
            EXPECT_NE(t.find(L" bytes with ", u), std::wstring::npos);
        },
        0);
}

namespace
{
typedef TNode<CEngine_EntityManager::CEM_Entity> Node;

std::string ReadText(const wchar_t* lpPath)
{
    std::string s;
    FILE* f = _wfopen(lpPath, L"rb");
    if (!f)
        return s;
    // An int, so that EOF stays distinct from a byte 0xFF. Dropping zero bytes and '\r' turns wide
    // ASCII text with CRLF line ends into plain text with '\n'.
    int c;
    while ((c = fgetc(f)) != EOF)
        if (c != 0 && c != '\r')
            s += static_cast<char>(c);
    fclose(f);
    return s;
}
} // namespace

// Two children, the first with a child of its own: prefix, then prefix +
// "..." one level down; unloaded animations read 0 (0). No children: nothing.
TEST(InGameDiagnostics, TheAnimationTreeWritesEachChildWithItsPrefix)
{
    // The tree is kRoot -> kA, kC, with kB below kA. The depth-first order kA, kB, kC gives the
    // prefixes "...", "......", "...".
    Node kRoot, kA, kB, kC;
    kRoot.lpEntities = &kA;
    kA.lpNext = &kC;
    kA.lpEntities = &kB;
    CFile_Saver kSaver;
    ASSERT_EQ(kSaver.Save(L"animation_tree_test.txt", 0), Res_Ok);
    EXPECT_EQ(LogAnimationTree(&kSaver, &kRoot, L"..."), Res_Ok);
    // The golden lines contain no 'x', so a single line written by this call or the next shows up
    // in the search for "x" below.
    EXPECT_EQ(LogAnimationTree(&kSaver, &kB, L"x"), Res_Ok) << "no children: nothing";
    EXPECT_EQ(LogAnimationTree(&kSaver, nullptr, L"x"), Res_Ok);
    kSaver.Close();
    // The nodes live on the stack, so the links are cut before the destructors run and no node can
    // reach another through them.
    kRoot.lpEntities = nullptr;
    kA.lpNext = nullptr;
    kA.lpEntities = nullptr;
    std::string t = ReadText(L"animation_tree_test.txt");
    for (char& c : t)
        if (c == '\t')
            c = ' ';
    const std::string kGolden = "...Animation valid: 0 (0)\n"
                                "......Animation valid: 0 (0)\n"
                                "...Animation valid: 0 (0)\n";
    EXPECT_NE(t.find(kGolden), std::string::npos) << t;
    EXPECT_EQ(t.find("x"), std::string::npos) << t;
    _wremove(L"animation_tree_test.txt");
}

// Thirty sparks within +-0.25 of the point on each axis, each rising at 0.02 with a
// horizontal speed of 0.02 and gravity -0.001.
TEST(InGameDiagnostics, HitSparksRiseFromAroundThePoint)
{
    RunInGame(
        [](CInGame& k) {
            CEffects_System* e = k.lpSystem->GetGraphics()->GetEffectsSystem();
            ASSERT_NE(e, nullptr);
            if (!e->GetLayer(0))
                e->AddLayer();
            CEffects_System::CEffects_Layer* lpLayer = e->GetLayer(0);
            ASSERT_NE(lpLayer, nullptr);
            const unsigned long n = lpLayer->GetNumParticles();
            const CMath_Vector3 p(10.0f, 2.0f, -4.0f);
            for (int i = 0; i < 30; ++i)
                ASSERT_EQ(AddHitParticle(e, p), 1);
            EXPECT_EQ(lpLayer->GetNumParticles(), n + 30);
            int iChecked = 0;
            // The walk starts at the head of the list, so it meets the thirty new sparks only if
            // they are linked in at the front or the layer was empty before.
            for (CEffects_System::ParticleNode* q = lpLayer->lpParticles; q && iChecked < 30; q = q->lpNext, ++iChecked)
            {
                const CMath_Vector3 d = q->kPosition - p;
                for (float f : {d.x, d.y, d.z})
                    EXPECT_LE(std::fabs(f), 0.25f + 1e-5f) << "the jitter is +-0.25 on each axis";
                EXPECT_FLOAT_EQ(q->kVelocity.y, 0.02f);
                // The direction is free; only the length of the (x, z) part is fixed.
                EXPECT_NEAR(std::sqrt(q->kVelocity.x * q->kVelocity.x + q->kVelocity.z * q->kVelocity.z), 0.02f,
                            1e-5f);
                EXPECT_FLOAT_EQ(q->kGravity.y, -0.001f);
            }
            EXPECT_EQ(iChecked, 30);
            EXPECT_EQ(AddHitParticle(nullptr, p), 0);
        },
        0);
}
