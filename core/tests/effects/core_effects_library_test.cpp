// Effect definitions: defaults, the graph form with its clamps, the text
// form with its round trip, bad input, and the effect manager's tree.
#include "core_test_effects.h"
#include "core_test_log.h"

#include <cmath>
#include <cstring>

using namespace effects_test;

namespace
{
// One emitter built from a graph whose emitter node gets the arguments and
// slots the case adds.
template <class F> Effect FromGraph(F kBuild)
{
    // The callback receives the builder and the index of the emitter node, and may attach further
    // nodes before the definition is read. The checks are EXPECT because ASSERT cannot be used in
    // a function that returns a value.
    CGraphBuilder g;
    unsigned long m = g.EffectWithEmitter();
    kBuild(g, m);
    Effect kEffect;
    EXPECT_EQ(kEffect.CreateFromMemory(&g.kGraph), Res_Ok);
    EXPECT_EQ(kEffect.GetNumEmitters(), 1u);
    return kEffect;
}

using logtest::Contains;
} // namespace

TEST(EffectsLibrary, NewEmitterAndEffectDefaults)
{
    Emitter e;
    EXPECT_STREQ(e.GetName(), L"emitter");
    EXPECT_FLOAT_EQ(e.fSpawnTime, 0.016f);
    EXPECT_FLOAT_EQ(e.fLife, 1.0f);
    EXPECT_FLOAT_EQ(e.fSize, 1.0f);
    EXPECT_FLOAT_EQ(e.fParticleWidth, 1.0f);
    EXPECT_FLOAT_EQ(e.fParticleHeight, 1.0f);
    EXPECT_FLOAT_EQ(e.fParticleOpacity, 1.0f);
    EXPECT_EQ(e.dCriticalSpawnNumber, 1000);
    EXPECT_FLOAT_EQ(e.fCriticalTime, 0.1f);
    EXPECT_EQ(e.dCriticalBurstNum, 1);
    EXPECT_EQ(e.dwDensity, 1u);
    EXPECT_EQ(e.dwLayer, 0u);
    EXPECT_TRUE(e.kPointGravity[0].kPosition == CMath_Vector3(1, 0, 0));
    EXPECT_TRUE(e.kPointGravity[1].kPosition == CMath_Vector3(-1, 0, 0));
    EXPECT_TRUE(e.kPointGravity[2].kPosition == CMath_Vector3(0, 0, 1));
    // Flare distances start as an even row: flare 0 at 0, flare 1 at 0.2, up to flare 11 at 2.2.
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(e.kFlares[i].fDistance, i * 0.2f, 1e-6f) << i;
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(e.dEmitterMotion[i], 0);
        EXPECT_FLOAT_EQ(e.fEmitterMotionTime[i], 2.0f);
        EXPECT_FLOAT_EQ(e.fEmitterMotionRadius[i], 0.5f);
        EXPECT_FLOAT_EQ(e.fParticleMotionRadius[i], 0.02f);
    }

    Effect d;
    EXPECT_STREQ(d.GetEffectName(), L"effect");
    EXPECT_EQ(d.dwFlags, 0u);
    EXPECT_EQ(d.GetNumEmitters(), 0u);
    EXPECT_EQ(d.GetEmitter(0), nullptr) << "an index at the count gives null";
    ASSERT_EQ(d.AddEmitter(), Res_Ok);
    EXPECT_NE(d.GetEmitter(0), nullptr);
    EXPECT_EQ(d.GetEmitter(1), nullptr);
    // With one emitter, index 1 is already past the end, so removal fails and leaves the emitter
    // for the next line to remove.
    EXPECT_EQ(d.RemoveEmitter(1), Res_Error);
    EXPECT_EQ(d.RemoveEmitter(0), Res_Ok);
}

TEST(EffectsLibrary, CopiesOwnTheirEmittersAndPatchLists)
{
    Effect a;
    a.AddEmitter();
    // The first Add makes a patch list and the second a patch in it, so the copy has to follow two
    // levels of owned objects.
    a.GetEmitter(0)->kPatchLists.Add()->Add()->dPatch = 7;
    Effect b(a);
    Effect c;
    c = a;
    // b comes from the copy constructor and c from assignment; both must give the same deep copy.
    for (Effect* p : {&b, &c})
    {
        ASSERT_EQ(p->GetNumEmitters(), 1u);
        // Equal content at different addresses shows that emitters, and below them the lists, were
        // duplicated and not shared.
        EXPECT_NE(p->GetEmitter(0), a.GetEmitter(0));
        ASSERT_EQ(p->GetEmitter(0)->kPatchLists.GetNumItems(), 1u);
        EXPECT_NE(p->GetEmitter(0)->kPatchLists[0], a.GetEmitter(0)->kPatchLists[0]);
        EXPECT_EQ((*p->GetEmitter(0)->kPatchLists[0])[0]->dPatch, 7);
    }
    // Frees the source's emitters, so a list shared with b would be gone when the next line reads
    // it.
    a.RemoveAllEmitters();
    EXPECT_EQ(b.GetEmitter(0)->kPatchLists.GetNumItems(), 1u) << "the copy survives its source";
}

// The clamps of the graph form, one row per argument value.
TEST(EffectsLibrary, GraphClampsDensityLayerOpacityAndRanges)
{
    // fValue carries both kinds of argument; bInt chooses the type it is written with. The layer
    // rows show that any value tried other than 0 becomes 1, even -1, and a NaN opacity becomes 0.
    struct SCase
    {
        const wchar_t* lpArgument;
        float fValue;
        int bInt;
        float fExpected;
    } kCases[] = {
        {L"density", 0, 1, 1},     {L"density", -5, 1, 1},  {L"density", 5000, 1, 1000}, {L"density", 7, 1, 7},
        {L"layer", 7, 1, 1},       {L"layer", -1, 1, 1},    {L"layer", 0, 1, 0},        {L"layer", 1, 1, 1},
        {L"opacity", 1.5f, 0, 1},  {L"opacity", -0.2f, 0, 0}, {L"opacity", NAN, 0, 0},   {L"opacity", 0.4f, 0, 0.4f},
    };
    for (const SCase& c : kCases)
    {
        Effect e = FromGraph([&](CGraphBuilder& g, unsigned long m) {
            // Opacity belongs to a Particle node on slot 11, while density and layer are arguments
            // of the emitter node itself.
            unsigned long n = std::wcscmp(c.lpArgument, L"opacity") == 0 ? g.Attach(m, 11, L"Particle") : m;
            // The type must match what the reader expects, since a wrong-typed argument reads as 0
            // and would hide the clamp under test.
            if (c.bInt)
                g.Int(n, c.lpArgument, static_cast<int>(c.fValue));
            else
                g.Float(n, c.lpArgument, c.fValue);
        });
        const Emitter* p = e.GetEmitter(0);
        float fGot = std::wcscmp(c.lpArgument, L"density") == 0 ? static_cast<float>(p->dwDensity)
                     : std::wcscmp(c.lpArgument, L"layer") == 0 ? static_cast<float>(p->dwLayer)
                                                                 : p->fParticleOpacity;
        EXPECT_FLOAT_EQ(fGot, c.fExpected) << c.lpArgument << " " << c.fValue;
    }

    Effect e = FromGraph([](CGraphBuilder& g, unsigned long m) {
        // Slot 7 holds the life range and slot 8 the size range. The minimum becomes the base
        // value and the width of the range the random addition: 0.5 to 1.5 gives 0.5 plus 1.0,
        // while 2 to 1 would give -1 and is held at 0.
        unsigned long r1 = g.Attach(m, 7, L"Range"), r2 = g.Attach(m, 8, L"Range");
        g.Float(r1, L"min", 2.0f).Float(r1, L"max", 1.0f).Float(r2, L"min", 0.5f).Float(r2, L"max", 1.5f);
    });
    EXPECT_FLOAT_EQ(e.GetEmitter(0)->fLife, 2.0f);
    EXPECT_FLOAT_EQ(e.GetEmitter(0)->fLifeAdditional, 0.0f) << "max below min";
    EXPECT_FLOAT_EQ(e.GetEmitter(0)->fSize, 0.5f);
    EXPECT_FLOAT_EQ(e.GetEmitter(0)->fSizeAdditional, 1.0f);
}

TEST(EffectsLibrary, GraphFormReadsEveryNodeKind)
{
    CGraphBuilder g;
    unsigned long m = g.EffectWithEmitter();
    // Node 0 is the effect node, so this life is the effect's own and not that of a particle.
    g.Float(0, L"life", 3.0f).Text(m, L"name", L"sparks").Int(m, L"critical_function", 2).Int(m, L"critical_burst_num", 9);
    unsigned long ph = g.Attach(m, 1, L"Physics");
    // Strengths and speeds in the graph are divided by 60 on reading: gravity 6 becomes 0.1 and
    // speed 60 becomes 1.
    g.Bool(ph, L"EPF_Gravity").Bool(ph, L"EPF_Turbulence").Float(ph, L"gravity_strength", 6.0f);
    g.Float(ph, L"speed_x", 60.0f).Float(ph, L"turbulence_strength", 0.5f).Float(ph, L"turb_scale_y", 2.0f);
    unsigned long add = g.Node(L"Additional Physics");
    g.Link(ph, 0, add);
    unsigned long pg = g.Node(L"Point Gravity");
    // Linked from slot 1 and not slot 0, so the checks can tell the slot number from the order of
    // linking.
    g.Link(add, 1, pg).Float(pg, L"strength", 4.0f).Float(pg, L"position_y", 3.0f);
    unsigned long rd = g.Attach(m, 2, L"Rendering");
    g.Bool(rd, L"ERF_FadeIn").Bool(rd, L"ERF_AdditiveBlend");
    // Slots 3 to 5 feed emitter motions 0 to 2, so slot 4 fills index 1. Slot 3 stays unlinked and
    // slot 5 gets a misnamed node, which leaves indices 0 and 2 at 0.
    unsigned long em = g.Attach(m, 4, L"Emitter Motion");
    g.Int(em, L"motion", 28).Float(em, L"time", 4.0f);
    g.Int(g.Attach(m, 6, L"Particle Motion"), L"motion", 3);
    g.Attach(m, 5, L"Wrong Name"); // a misnamed target is skipped
    unsigned long pa = g.Attach(m, 10, L"Patches");
    unsigned long p1 = g.Node(L"Patch"), p2 = g.Node(L"Patch"), lp = g.Node(L"Patch Loop");
    g.Int(p1, L"patch", 5).Float(p1, L"life", 0.1f).Int(p2, L"patch", 6).Float(p2, L"life", 0.2f);
    // The patches form a chain through their slot 0. The closing Patch Loop node adds no patch of
    // its own; it only sets ERF_PatchLoop, so the list ends up with two entries.
    g.Link(pa, 0, p1).Link(p1, 0, p2).Link(p2, 0, lp);
    Effect e;
    // Set beforehand so that the check for 0 shows the read clearing it, and not just the default.
    e.dwFlags = 1;
    ASSERT_EQ(e.CreateFromMemory(&g.kGraph), Res_Ok);
    const Emitter* p = e.GetEmitter(0);
    EXPECT_EQ(e.dwFlags, 0u) << "a graph effect is never timed";
    EXPECT_FLOAT_EQ(e.fLife, 3.0f);
    EXPECT_STREQ(p->GetName(), L"sparks");
    EXPECT_EQ(p->dCriticalFunction, 2);
    EXPECT_EQ(p->dCriticalBurstNum, 9);
    EXPECT_EQ(p->dwPhysicsFlags, unsigned(EPF_Gravity | EPF_Turbulence));
    EXPECT_FLOAT_EQ(p->kGravity.y, 0.1f);
    EXPECT_FLOAT_EQ(p->kSpeed.x, 1.0f);
    EXPECT_FLOAT_EQ(p->fTurbulenceStrength, 0.5f);
    EXPECT_FLOAT_EQ(p->kTurbulenceScale.y, 2.0f);
    EXPECT_EQ(p->dwNumPointGravities, 1u);
    EXPECT_FLOAT_EQ(p->kPointGravity[1].fStrength, 4.0f) << "point gravity k is read from slot k";
    EXPECT_FLOAT_EQ(p->kPointGravity[1].kPosition.y, 3.0f);
    EXPECT_EQ(p->dwRenderFlags, unsigned(ERF_FadeIn | ERF_AdditiveBlend) | ERF_PatchLoop);
    EXPECT_EQ(p->dEmitterMotion[0], 0);
    EXPECT_EQ(p->dEmitterMotion[1], 28);
    EXPECT_EQ(p->dEmitterMotion[2], 0);
    EXPECT_FLOAT_EQ(p->fEmitterMotionTime[1], 4.0f);
    EXPECT_EQ(p->dParticleMotion[0], 3);
    ASSERT_EQ(p->kPatchLists.GetNumItems(), 1u);
    ASSERT_EQ(p->kPatchLists[0]->GetNumItems(), 2u);
    EXPECT_EQ((*p->kPatchLists[0])[1]->dPatch, 6);
    EXPECT_FLOAT_EQ((*p->kPatchLists[0])[1]->fLife, 0.2f);
}

TEST(EffectsLibrary, GravityStrengthThroughGraphAndTextForm)
{
    Effect e = FromGraph([](CGraphBuilder& g, unsigned long m) {
        // A strength of 6 gives 6 / 60 = 0.1 on the y axis; the text form then holds 0.1 x 1000 =
        // 100, and reading it divides again.
        g.Float(g.Attach(m, 1, L"Physics"), L"gravity_strength", 6.0f);
    });
    EXPECT_FLOAT_EQ(e.GetEmitter(0)->kGravity.x, 0.0f);
    EXPECT_FLOAT_EQ(e.GetEmitter(0)->kGravity.y, 0.1f);
    CTextForm kForm;
    std::wstring kText = kForm.Write(e);
    size_t dwAt = kText.find(L"gravity: ");
    // Without the word, the offset below would point outside the text.
    ASSERT_NE(dwAt, std::wstring::npos);
    wchar_t* p = nullptr;
    // The 9 skips the length of "gravity: ". Each wcstod leaves p behind the number it read, and
    // the declarators are evaluated from left to right, so the three calls walk through x, y and
    // z.
    double x = std::wcstod(kText.c_str() + dwAt + 9, &p), y = std::wcstod(p, &p), z = std::wcstod(p, &p);
    EXPECT_DOUBLE_EQ(x, 0.0);
    EXPECT_NEAR(y, 100.0, 1e-4) << "x 1000, to float rounding";
    EXPECT_DOUBLE_EQ(z, 0.0);
    Effect r;
    // Read is given no text: it takes back what the preceding Write on the same object produced.
    kForm.Read(r);
    ASSERT_EQ(r.GetNumEmitters(), 1u);
    EXPECT_FLOAT_EQ(r.GetEmitter(0)->kGravity.y, 0.1f);
}

TEST(EffectsLibrary, EveryKindWordReadsBackAsTheKindThatWroteIt)
{
    // Emitter motions are tried for kinds 1 to 34, particle motions only up to 12.
    for (int dKind = 1; dKind <= 34; ++dKind)
    {
        Effect e;
        e.AddEmitter();
        e.GetEmitter(0)->dEmitterMotion[0] = dKind;
        // Above 12 the particle motion stays at 0, so only the emitter motion is tested there.
        e.GetEmitter(0)->dParticleMotion[0] = dKind <= 12 ? dKind : 0;
        CTextForm kForm;
        kForm.Write(e);
        Effect r;
        kForm.Read(r);
        ASSERT_EQ(r.GetNumEmitters(), 1u);
        // The square walks have no words of their own: they come back as the square edges.
        EXPECT_EQ(r.GetEmitter(0)->dEmitterMotion[0], dKind >= 28 && dKind <= 30 ? dKind - 12 : dKind) << dKind;
        if (dKind <= 12)
        {
            EXPECT_EQ(r.GetEmitter(0)->dParticleMotion[0], dKind) << dKind;
        }
    }
}

TEST(EffectsLibrary, TextRoundTripKeepsAndLosesTheListedFields)
{
    // The fields get values that differ from the defaults, so a field that was dropped cannot pass
    // for one that was kept.
    Effect e;
    e.dwFlags = 3;
    e.fLife = 1.5f;
    e.AddEmitter();
    Emitter* p = e.GetEmitter(0);
    p->SetName(L"two words");
    p->dwPhysicsFlags = EPF_Gravity | EPF_Bounce | EPF_PointGravity | EPF_Turbulence;
    p->dwRenderFlags = ERF_FadeOut | ERF_DoubleHeight | ERF_PhysicsControlled | ERF_PatchLoop;
    p->dwParticleType = 4;
    p->fLifeAdditional = 0.25f;
    p->fRotation = 3.0f;
    p->fParticleWeight = 0.125f;
    // Only slot 1 is filled. The text does not record slot numbers, so the motion returns in slot
    // 0; the particle motion below moves from slot 2 to slot 0 in the same way.
    p->dEmitterMotion[1] = 25;
    p->fEmitterMotionRadius[1] = 1.5f;
    p->dParticleMotion[2] = 11;
    p->fParticleMotionTime[2] = 0.5f;
    p->dCriticalType = 1;
    p->dCriticalFunction = 2;
    p->fCriticalTime = 0.75f;
    p->dCriticalBurstNum = 30;
    // The count of two makes the writer include the untouched flare 0, so that flare 1 keeps its
    // index on the way back.
    p->dNumFlares = 2;
    p->kFlares[1].dFlags = 0x1 | 0x10;
    p->kFlares[1].fSize = 0.5f;
    p->dwNumPointGravities = 2;
    p->kPointGravity[1].kPosition = CMath_Vector3(4, 5, 6);
    p->kPointGravity[1].fStrength = 9.0f;
    // From here on the values have no word in the text form and come back as defaults: a density
    // of 8 returns as 1, layer 1 as 0.
    p->dwDensity = 8;
    p->dwLayer = 1;
    p->kSpeed = CMath_Vector3(1, 2, 3);
    p->fTurbulenceStrength = 2.0f;
    p->kPatchLists.Add()->Add()->dPatch = 3;

    CTextForm kForm;
    kForm.Write(e);
    Effect r;
    kForm.Read(r);
    ASSERT_EQ(r.GetNumEmitters(), 1u);
    // The order of the checks follows the two groups: first what survives the text form, then what
    // returns to its default.
    const Emitter* q = r.GetEmitter(0);
    // Kept.
    EXPECT_EQ(r.dwFlags, 3u);
    EXPECT_FLOAT_EQ(r.fLife, 1.5f);
    EXPECT_STREQ(q->GetName(), L"two words");
    EXPECT_EQ(q->dwPhysicsFlags, unsigned(EPF_Gravity | EPF_Bounce | EPF_PointGravity)) << "turbulence has no word";
    EXPECT_EQ(q->dwRenderFlags, unsigned(ERF_FadeOut | ERF_DoubleHeight | ERF_PhysicsControlled)) << "nor the loop";
    EXPECT_EQ(q->dwParticleType, 4u);
    EXPECT_FLOAT_EQ(q->fLifeAdditional, 0.25f);
    EXPECT_FLOAT_EQ(q->fRotation, 3.0f);
    EXPECT_FLOAT_EQ(q->fParticleWeight, 0.125f);
    EXPECT_EQ(q->dEmitterMotion[0], 25) << "motions fill the first free slot";
    EXPECT_FLOAT_EQ(q->fEmitterMotionRadius[0], 1.5f);
    EXPECT_EQ(q->dParticleMotion[0], 11);
    EXPECT_FLOAT_EQ(q->fParticleMotionTime[0], 0.5f);
    EXPECT_EQ(q->dCriticalType, 1);
    EXPECT_EQ(q->dCriticalFunction, 2);
    EXPECT_FLOAT_EQ(q->fCriticalTime, 0.75f);
    EXPECT_EQ(q->dCriticalBurstNum, 30);
    EXPECT_EQ(q->dNumFlares, 2);
    EXPECT_EQ(q->kFlares[1].dFlags, 0x11);
    EXPECT_FLOAT_EQ(q->kFlares[1].fSize, 0.5f);
    EXPECT_EQ(q->dwNumPointGravities, 2u);
    EXPECT_TRUE(q->kPointGravity[1].kPosition == CMath_Vector3(4, 5, 6));
    // Lost.
    EXPECT_FLOAT_EQ(q->kPointGravity[1].fStrength, 0.0f);
    EXPECT_EQ(q->dwDensity, 1u);
    EXPECT_EQ(q->dwLayer, 0u);
    EXPECT_TRUE(q->kSpeed == CMath_Vector3(0, 0, 0));
    EXPECT_FLOAT_EQ(q->fTurbulenceStrength, 0.0f);
    EXPECT_EQ(q->kPatchLists.GetNumItems(), 0u);
}

TEST(EffectsLibrary, TextFormIgnoresUnknownWordsAndCutsSurplus)
{
    // The scratch log has to exist before the text is read, because the messages checked at the
    // end are written during the read.
    logtest::CScratchLog kLog(L"effects_text_log.htm");
    std::string kText = "{\r\neffectlife: 2\r\neffectflag: timed\r\nunknownkeyword: 5\r\naddemitter: ";
    // The name has 80 letters, of which 63 are kept. The unknown physics word must set no flag,
    // and the nan must leave the default life of 1.
    kText += std::string(80, 'n') + "\r\n{\r\nphysics: nothing\r\nrender: sizein\r\nparticlelife: nan\r\n";
    // Four motions for three slots: the last one is ignored with a log line.
    for (int i = 0; i < 4; ++i)
        kText += "addmotion:\r\n{\r\nmotion: circlexedge\r\nmotiontime: 1\r\n}\r\n";
    // Thirteen flares for twelve places. The particletype line inside the flare block still sets
    // the emitter's own type, which is why 9 is expected there.
    for (int i = 0; i < 13; ++i)
        kText += "addflare:\r\n{\r\nflaresize: 0.5\r\nparticletype: 9\r\n}\r\n";
    // After an unknown line comes a motion with an unknown word, which must not disturb the filled
    // slots. The three closing braces end the motion, the emitter and the effect.
    kText += "addpatch: 1 2\r\naddmotion:\r\n{\r\nmotion: wobble\r\n}\r\n}\r\n}\r\n";
    Effect e;
    CTextForm::ReadText(e, kText.c_str(), L"hand_surplus.txt");
    ASSERT_EQ(e.GetNumEmitters(), 1u);
    const Emitter* p = e.GetEmitter(0);
    EXPECT_EQ(e.dwFlags, 1u);
    EXPECT_EQ(std::wcslen(p->GetName()), 63u);
    EXPECT_EQ(p->dwPhysicsFlags, 0u);
    EXPECT_EQ(p->dwRenderFlags, unsigned(ERF_SizeIn));
    EXPECT_FLOAT_EQ(p->fLife, 1.0f) << "a number that is not finite keeps the value";
    // 25 is the kind for circlexedge. All three slots must still hold it after the surplus and the
    // unknown motion.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(p->dEmitterMotion[i], 25);
    EXPECT_EQ(p->dNumFlares, 12);
    EXPECT_EQ(p->dwParticleType, 9u);
    std::wstring kLogText = kLog.Text();
    EXPECT_TRUE(Contains(kLogText, L"emitter name cut to 63 characters in 'hand_surplus.txt'"));
    EXPECT_TRUE(Contains(kLogText, L"a fourth emitter motion in 'hand_surplus.txt' is ignored"));
    EXPECT_TRUE(Contains(kLogText, L"flare entries past the twelfth in 'hand_surplus.txt' are dropped"));
}

TEST(EffectsLibrary, GraphBadInput)
{
    // The tables are prepared first, before any definition is built.
    InitTables();
    logtest::CScratchLog kLog(L"effects_graph_log.htm");
    // A missing file: an empty definition, Create 1.
    Effect kMissing;
    // The emitter is there to be removed: Create on a missing file must empty the definition, not
    // leave old content behind.
    kMissing.AddEmitter();
    kMissing.SetName(L"effects\\no_such_file.effect");
    EXPECT_EQ(kMissing.Create(0), Res_Ok);
    EXPECT_EQ(kMissing.GetNumEmitters(), 0u);

    // No "Effect" node: 0 and the definition as it was.
    CGraphBuilder g;
    // An emitter node alone is not enough, as the reader starts from the "Effect" node.
    g.Node(L"Emitter");
    Effect e;
    // In contrast to the missing file, a refused graph must leave this emitter and the life of 4
    // alone, so a caller keeps its old definition.
    e.AddEmitter();
    e.fLife = 4.0f;
    EXPECT_EQ(e.CreateFromMemory(&g.kGraph), Res_Error);
    EXPECT_EQ(e.GetNumEmitters(), 1u);
    EXPECT_FLOAT_EQ(e.fLife, 4.0f);

    // Wrong-typed arguments read 0; a long graph name is cut.
    Effect w = FromGraph([](CGraphBuilder& b, unsigned long m) {
        // critical_number is written as a float and width, on the next line, as an integer. The
        // defaults are 1000 and 1, so the zeros below show that the arguments were read with the
        // wrong type and not skipped.
        b.Float(m, L"critical_number", 5.0f).Text(m, L"name", std::wstring(70, L'x').c_str());
        b.Int(b.Attach(m, 11, L"Particle"), L"width", 3);
    });
    EXPECT_EQ(w.GetEmitter(0)->dCriticalSpawnNumber, 0);
    EXPECT_FLOAT_EQ(w.GetEmitter(0)->fParticleWidth, 0.0f);
    EXPECT_EQ(std::wcslen(w.GetEmitter(0)->GetName()), 63u);

    // A patch chain that comes back to itself ends there.
    Effect c = FromGraph([](CGraphBuilder& b, unsigned long m) {
        unsigned long pa = b.Attach(m, 10, L"Patches");
        unsigned long p1 = b.Node(L"Patch"), p2 = b.Node(L"Patch");
        // The chain runs p1, p2 and back to p1. Each patch is taken once, so the list has two
        // entries, and the return to p1 is logged instead of being followed for ever.
        b.Int(p1, L"patch", 1).Int(p2, L"patch", 2).Link(pa, 0, p1).Link(p1, 0, p2).Link(p2, 0, p1);
    });
    ASSERT_EQ(c.GetEmitter(0)->kPatchLists.GetNumItems(), 1u);
    EXPECT_EQ(c.GetEmitter(0)->kPatchLists[0]->GetNumItems(), 2u);
    // The log is read only after all cases have run, since the first and the last of them are both
    // looked up in it.
    std::wstring kLogText = kLog.Text();
    EXPECT_TRUE(Contains(kLogText, L"cannot read effect file 'effects\\no_such_file.effect'"));
    EXPECT_TRUE(Contains(kLogText, L"returns to a node it read"));
}

TEST(EffectsLibrary, SampleEffectsLoad)
{
    // Each row holds the physics flags and the number of patch lists expected from the sample's
    // single emitter. The flags are compared as a whole, so an extra flag fails as well.
    struct SSample
    {
        const wchar_t* lpPath;
        unsigned long dwPhysics;
        unsigned long dwPatches;
    } kSamples[] = {
        {L"effects\\fire.effect", 0, 1},
        {L"effects\\smoke.effect", 0, 0},
        {L"effects\\fountain.effect", EPF_Gravity | EPF_Bounce, 0},
        {L"effects\\burst.effect", EPF_ShadowParticles | EPF_Gravity, 0},
        {L"effects\\swirl.effect", EPF_Turbulence | EPF_PointGravity, 0},
    };
    for (const SSample& s : kSamples)
    {
        Effect e;
        e.SetName(s.lpPath);
        e.Create(0);
        // This must be an ASSERT: GetEmitter(0) gives null when the file could not be read, and
        // the next checks go through that pointer.
        ASSERT_EQ(e.GetNumEmitters(), 1u) << s.lpPath;
        EXPECT_EQ(e.GetEmitter(0)->dwPhysicsFlags, s.dwPhysics) << s.lpPath;
        EXPECT_EQ(e.GetEmitter(0)->kPatchLists.GetNumItems(), s.dwPatches) << s.lpPath;
    }
}

TEST(EffectsLibrary, EffectManagerTree)
{
    CEffects_System kSystem;
    TTreeGraphics<Effect>* lpTree = kSystem.GetEffectManager();
    // A made-up address, which this test only compares as a value to see that the tree hands it on
    // to new resources.
    lpTree->SetGraphicsSystem(reinterpret_cast<CGraphics_System*>(0x1234));
    EXPECT_EQ(lpTree->CreateResource(nullptr, 0), nullptr);
    Effect* lpFire = lpTree->CreateResource(L"effects\\fire.effect", 0);
    ASSERT_NE(lpFire, nullptr);
    EXPECT_STREQ(lpFire->GetName(), L"effects\\fire.effect");
    EXPECT_EQ(lpFire->GetGraphicsSystem(), reinterpret_cast<CGraphics_System*>(0x1234));
    EXPECT_EQ(lpFire->GetNumEmitters(), 1u) << "made now: created from its file";
    // The second emitter exists only in memory and not in the file, so the count tells whether a
    // later call read the file again.
    lpFire->AddEmitter();
    // The leading ">" leads to the same key as the plain path.
    EXPECT_EQ(lpTree->CreateResource(L">effects\\fire.effect", 0), lpFire);
    EXPECT_EQ(lpFire->GetNumEmitters(), 2u) << "an existing key is returned unchanged";
    // The same object is filled again in place, so pointers handed out earlier stay valid; the
    // count falls from 2 back to the file's 1.
    EXPECT_EQ(lpTree->CreateResource(L"effects\\fire.effect", 0x100), lpFire);
    EXPECT_EQ(lpFire->GetNumEmitters(), 1u) << "0x100 creates it again";

    // The tree stores each key's block after its "addkey:" line.
    CTestFiles kFiles;
    std::wstring kPath = kFiles.Path(L"tree.txt");
    CFile_Saver kSaver;
    kSaver.Save(kPath.c_str(), 0);
    lpTree->Save(&kSaver);
    // The file has to be closed before the parser below opens it, so that everything written is
    // there to read.
    kSaver.Close();
    TTreeGraphics<Effect> kCopy;
    CFile_Parser kParser;
    ASSERT_EQ(kParser.Load(kPath.c_str(), 0), Res_Ok);
    // The second tree starts empty and is filled from the saved file alone, so the name "flames"
    // shows that the emitter came through the save.
    kCopy.Load(&kParser, nullptr);
    Effect* lpLoaded = kCopy.GetNamedKey(L"effects\\fire.effect");
    ASSERT_NE(lpLoaded, nullptr);
    ASSERT_EQ(lpLoaded->GetNumEmitters(), 1u);
    EXPECT_STREQ(lpLoaded->GetEmitter(0)->GetName(), L"flames");

    // The keys are gone after this, so lpFire must not be used any more; the lookup by name has to
    // give null.
    EXPECT_EQ(lpTree->DeleteAll(), Res_Ok);
    EXPECT_EQ(lpTree->GetNamedKey(L"effects\\fire.effect"), nullptr);
}
