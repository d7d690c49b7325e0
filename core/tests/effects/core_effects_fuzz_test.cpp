// Mutated effect files in both forms: every reader gives a definition (or
// refuses the graph) without crashing or hanging, and every definition read
// then runs 200 ticks with finite positions and table steps within 0..999.
#include "core_test_effects.h"
#include "core_test_fuzz.h"

#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace effects_test;

namespace
{
// Both tests start from these samples, one from the raw file bytes and the other from their text
// form.
const wchar_t* const kSamples[] = {L"effects\\fire.effect", L"effects\\smoke.effect", L"effects\\fountain.effect",
                                   L"effects\\burst.effect", L"effects\\swirl.effect"};

// Whole lines mix with bare tokens. A token can land inside a number or a word, so "-" put before
// a 5 makes it -5, and a lone brace upsets the nesting.
const char* const kGraphPieces[] = {
    "addlink: 0 0\r\n", "addlink: -1 -1\r\n", "addlink: 99 0\r\n", "addnode:\r\n", "{\r\n", "}\r\n",
    "setdata: nan\r\n", "setdata: 1e38\r\n", "setdata: -1e38\r\n", "setdata: -5\r\n", "settype: int\r\n",
    "settype: float\r\n", "settype: char\r\n", "name: Patch\r\n", "name: Patch Loop\r\n", "name: Emitter\r\n",
    "name: Physics\r\n", "setname: density\r\n", "setname: time\r\n", "setname: motion\r\n", "9999999", "0",
    "-", "\r\n", "1e30", "inf",
};
// Some blocks are left open so that whatever follows the insertion point falls into them. The
// burst of 4000000000 does not fit a signed 32-bit integer.
const char* const kTextPieces[] = {
    "addemitter: x\r\n{\r\n", "addmotion:\r\n{\r\nmotion: pentagramxy\r\nmotiontime: 0\r\n}\r\n",
    "addparticlemotion:\r\n{\r\nparticlemotion: shower\r\nparticlemotiontime: -0\r\n}\r\n",
    "addflare:\r\n{\r\n", "addpointgravity:\r\n{\r\ngravityvector: 1e38 1e38 1e38\r\n}\r\n",
    "addemittercriticaldata:\r\n{\r\ncriticalfunction: burst\r\ncriticalburst: 4000000000\r\n}\r\n",
    "gravity: 1e38 -1e38 0\r\n", "rotation: 30000000\r\n", "rotationadditional: -1e30\r\n",
    "particlelife: 1e30\r\n", "particleweight: -7\r\n", "particlespawntime: 0\r\n", "physics: bounce\r\n",
    "render: rotateable\r\n", "physics: gravity\r\n", "physics: locktoparent\r\n", "}\r\n", "{\r\n", "nan", "-", "9999999", "\r\n",
};

// The length is passed explicitly, so zero bytes in the file are kept. A failed load gives an
// empty string, which the caller has to check.
std::string ReadFileText(const wchar_t* lpPath)
{
    CFile_Parser kParser;
    if (kParser.Load(lpPath, 0) != Res_Ok)
        return std::string();
    return std::string(reinterpret_cast<const char*>(kParser.GetData()), kParser.GetSize());
}

// The text form of a sample, through our writer, as 8-bit text.
std::string TextFormOf(const wchar_t* lpPath)
{
    Effect e;
    e.SetName(lpPath);
    e.Create(0);
    CTextForm kForm;
    std::wstring kText = kForm.Write(e);
    // Each wide character is narrowed by itself, which keeps the text intact only as long as it is
    // ASCII.
    return std::string(kText.begin(), kText.end());
}

// Applies one to six random edits to its own copy of the seed. N comes from the array type, so the
// piece index stays in range for either table.
template <size_t N> std::string Mutate(std::string s, std::mt19937& rng, const char* const (&kPieces)[N])
{
    int dCount = 1 + static_cast<int>(rng() % 6);
    for (int m = 0; m < dCount; ++m)
    {
        // Earlier edits may have erased everything, and a modulo by zero must not happen; position
        // 0 is valid for erase and insert on an empty string.
        size_t dwAt = s.empty() ? 0 : rng() % s.size();
        switch (rng() % 4)
        {
        case 0: s.erase(dwAt, 1 + rng() % 12); break;
        case 1: s.insert(dwAt, kPieces[rng() % N]); break;
        case 2:
            if (!s.empty())
                s[dwAt] = static_cast<char>(rng() % 128);
            break;
        // Copies up to 199 characters from one place to another, which can repeat whole blocks. A
        // start equal to the size is allowed by substr and gives an empty slice.
        default: s.insert(dwAt, s.substr(rng() % (s.size() + 1), rng() % 200));
        }
    }
    return s;
}

// Runs a definition for 200 ticks from a free effect and checks every particle.
void Simulate(Effect& kEffect, int dCase)
{
    // The system is local, so it is gone before the caller's definition that its node was made
    // from.
    CEffects_System kSystem;
    GameEffect* lpNode = nullptr;
    ASSERT_EQ(kSystem.Effect_Game_Add(&lpNode, &kEffect, kSystem.GetLayer(0), 0), Res_Ok);
    lpNode->SetFree();
    // Position and axes are finite and the axes are unit length, so a bad particle position cannot
    // come from this setup.
    lpNode->kPosition = CMath_Vector3(0, 1, 0);
    lpNode->kRight = CMath_Vector3(1, 0, 0);
    lpNode->kUp = CMath_Vector3(0, 1, 0);
    lpNode->kFront = CMath_Vector3(0, 0, 1);
    for (int t = 0; t < 200; ++t)
    {
        // 200 ticks of 0.016 make 3.2 seconds of effect time.
        kSystem.Move_Time(0.016f);
        for (unsigned long l = 0; l < kSystem.GetNumLayers(); ++l)
            for (Particle* p = kSystem.GetLayer(l)->lpParticles; p; p = p->lpNext)
            {
                ASSERT_TRUE(std::isfinite(p->kPosition.x) && std::isfinite(p->kPosition.y) &&
                            std::isfinite(p->kPosition.z))
                    << "case " << dCase << " tick " << t;
                // A NaN angle fails too, since both comparisons are false for it.
                ASSERT_TRUE(p->fRotationAngle >= 0.0f && p->fRotationAngle <= 999.0f)
                    << "case " << dCase << " angle " << p->fRotationAngle;
            }
        for (unsigned long e = 0; e < kEffect.GetNumEmitters(); ++e)
            for (int k = 0; k < 3; ++k)
            {
                const Emitter* lpEmitter = kEffect.GetEmitter(e);
                // The step functions are called directly for all three slots, so a mutated motion
                // time is tested even when no particle is alive or the slot has no motion.
                ASSERT_LE(CEffects_System::GetEmitterMotionStep(lpNode->fAge, lpEmitter->fEmitterMotionTime[k]), 999u);
                ASSERT_LE(CEffects_System::GetParticleMotionStep(lpNode->fAge, lpEmitter->fParticleMotionTime[k]), 999u);
            }
        ASSERT_LE(kSystem.GetNumActiveParticles(), 5001u);
    }
}
} // namespace

TEST(EffectsFuzz, MutatedGraphFilesNeverCrash)
{
    InitTables();
    // Seeds the C library generator, which is separate from the rng that makes the mutations.
    srand(fuzztest::Seeded(3));
    std::vector<std::string> kSeeds;
    for (const wchar_t* lpPath : kSamples)
        kSeeds.push_back(ReadFileText(lpPath));
    ASSERT_FALSE(kSeeds[0].empty()) << "the samples are in the run folder";
    std::mt19937 rng(fuzztest::Seeded(20240611));
    int dBuilt = 0;
    for (int i = 0; i < 400; ++i)
    {
        std::string s = Mutate(kSeeds[rng() % kSeeds.size()], rng, kGraphPieces);
        CFile_Parser kParser;
        // The size is given, so a zero byte from Mutate does not shorten the input here.
        kParser.AddMemory(s.data(), static_cast<unsigned long>(s.size()));
        Graph kGraph;
        kGraph.Load(&kParser, nullptr);
        Effect e;
        if (e.CreateFromMemory(&kGraph) == Res_Ok)
            ++dBuilt;
        // A refused graph is simulated as well; its definition must still be usable.
        Simulate(e, i);
        // A failed ASSERT inside Simulate leaves only that function, so the test has to stop
        // itself here.
        if (HasFatalFailure())
            return;
    }
    // More than one input in five must still build, or the simulation would mostly run on empty
    // definitions.
    EXPECT_GT(dBuilt, 80);
}

TEST(EffectsFuzz, MutatedTextFormNeverCrashes)
{
    InitTables();
    srand(fuzztest::Seeded(4));
    std::vector<std::string> kSeeds;
    for (const wchar_t* lpPath : kSamples)
        kSeeds.push_back(TextFormOf(lpPath));
    int dWithEmitters = 0;
    std::mt19937 rng(fuzztest::Seeded(777));
    for (int i = 0; i < 400; ++i)
    {
        std::string s = Mutate(kSeeds[rng() % kSeeds.size()], rng, kTextPieces);
        Effect e;
        // Here the text ends at its first zero byte, so a mutation can cut the rest of the file
        // off.
        CTextForm::ReadText(e, s.c_str(), L"fuzz.txt");
        // The reader's result is not used; the emitter count tells whether the text still gave
        // something to simulate.
        dWithEmitters += e.GetNumEmitters() ? 1 : 0;
        Simulate(e, i);
        if (HasFatalFailure())
            return;
    }
    EXPECT_GT(dWithEmitters, 80);
}
