// The world group on the sample level's world: its registration order, the
// time-of-day branches, titles, the text display and map messages, fades,
// ambient days and fishing; the temporary-entity nodes (place, flags,
// lifetime, bodies) and the pillar debris generator (its graph text against
// a golden copy, the 50 fragments and their hulls).
#include "ulmex_kyr_scripting_nodes_temporary.h"
#include "ulmex_kyr_scripting_nodes_world.h"
#include "ulmex_kyr_scripting_test_sweep.h"
#include "ulmex_kyr_scripting_test_world.h"

#include "core_file_saver.h"
#include "core_templates_graph.h"
#include "ulmex_entitymanager_entity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

using namespace kyrscripttest;

namespace
{
using kyrscripttest::Narrow;

// A parent that copies what the world's messages 11 and 21 point at while
// the call lasts.
class CCopyingParent : public CSys_NodeObject
{
public:
    // Every message is answered with Res_Ok, so a node under test sees its message accepted
    // whatever the type or payload.
    Result HandleMessage(CSys_NodeObject*, unsigned long dwType, unsigned long, void* lpData) override
    {
        // The type is stored before the payload is looked at, so a message with a null lpData
        // still counts. That lets a test prove that no second message was sent.
        kTypes.push_back(dwType);
        if (dwType == ScriptMessage_TextDisplay && lpData)
        {
            // The assignment builds new strings and replaces the old ones, so kTexts holds the
            // latest payload alone, in the order title, text, image. All three pointers must be
            // non-null, since std::wstring can't be built from a null pointer.
            const SScriptTextDisplay* k = static_cast<const SScriptTextDisplay*>(lpData);
            kTexts = {k->lpTitle, k->lpText, k->lpImageFile};
        }
        // Here lpData is the folder string itself and not a struct that points to it, so kTexts
        // ends up with one element.
        if (dwType == ScriptMessage_LoadMap && lpData)
            kTexts = {static_cast<const wchar_t*>(lpData)};
        return Res_Ok;
    }
    std::vector<unsigned long> kTypes;
    std::vector<std::wstring> kTexts;
};

class ScriptWorldNodes : public ScriptWorldTest
{
protected:
    // Puts back what the tests of this fixture change through At() and SetParent().
    // TitlesAndMessages hangs a parent on the world that lives on the test's stack, so the real
    // parent has to return before the base TearDown works with the world.
    void TearDown() override
    {
        W().LiveWorld()->SetCurrentHour(10.0f);
        W().LiveWorld()->SetParent(&W().Parent());
        ScriptWorldTest::TearDown();
    }
    // Sets the clock and then runs the node, giving back the index of the output it left through.
    // The hour stays set afterwards, so a later RunNode in the same test still sees it.
    int At(float fHour, const std::wstring& kNode, const std::vector<SInput>& kInputs = {})
    {
        W().LiveWorld()->SetCurrentHour(fHour);
        return W().RunNode(kNode, kInputs);
    }
};

// Values travel as text, as in a saved graph, so a test can also hand over something like "nan"
// and leave the reading of it to the node.
SInput Float(const wchar_t* lpText) { return SInput::Of(L"Float", lpText); }
SInput Int(const wchar_t* lpText) { return SInput::Of(L"Int", lpText); }
SInput Name(const wchar_t* lpText) { return SInput::Of(L"ObjectName", lpText); }
} // namespace

TEST(ScriptWorldGroup, RegistersInTheGroupsOrder)
{
    CRecordingScriptSystem kSystem;
    RegisterScriptSystemObjects_WorldFunctions(kSystem, nullptr, 1);
    const Lines kOrder = {L"World_DayTime",
                          L"World_IsNoon",
                          L"World_IsMidnight",
                          L"World_IsEmber",
                          L"World_IsSunset",
                          L"World_IsTimeInterval",
                          L"World_SetTitle",
                          L"World_SetTitleSmall",
                          L"World_ActivateTextDisplay",
                          L"World_SpawnEntity",
                          L"World_FadeOut",
                          L"World_FadeIn",
                          L"World_LoadMap",
                          L"World_CreateOnPlayer",
                          L"World_CreateRelativeToPlayer",
                          L"World_CreateOnEntity",
                          L"World_CreateRelativeToEntity",
                          L"World_CreatePhysicalRelativeToPlayer",
                          L"World_CreatePhysical2RelativeToPlayer",
                          L"World_CreateOnCreatureEmitter",
                          L"World_CreateRelativeToCreatureEmitter",
                          L"World_EndGame",
                          L"World_ChangeAmbientDay",
                          L"World_SetFishingTimeout",
                          L"World_SetTimeMultiplier"};
    // The sizes are compared first and fatally because the loop below indexes both lists with the
    // same i. A missing node then stops the test and doesn't read past the shorter list.
    ASSERT_EQ(kSystem.kRecords.size(), kOrder.size());
    for (size_t i = 0; i < kOrder.size(); ++i)
        EXPECT_EQ(Narrow(kSystem.kRecords[i].Name()), Narrow(kOrder[i]));
    // The fishing types: 35 choices after "Type", the first and last as the
    // palette shows them.
    Lines kLines = kSystem.Find(L"World_SetFishingTimeout")->kLines;
    EXPECT_EQ(Narrow(kLines[5]), "input:\tType - Int");
    EXPECT_EQ(Narrow(kLines[6]), "enum:\tHelmets");
    EXPECT_EQ(Narrow(kLines[40]), "enum:\tBooks");
    EXPECT_EQ(Narrow(kSystem.Find(L"World_FadeIn")->Path()), "Functions/Game/Camera/World_FadeIn");
}

TEST_F(ScriptWorldNodes, TimeOfDayBranches)
{
    struct SCase
    {
        const wchar_t* lpNode;
        float fHour;
        int iOutput;
    };
    // Output 0 is the "yes" branch. The pairs sit close to each limit: 6.0 and 20.0 still count as
    // day, while 5.99 and 20.01 don't. Sunset at exactly 20.0 answers 1, so day and sunset don't
    // overlap there. Midnight is accepted on both sides of the day change, at 23.9 and at 0.1.
    const SCase kCases[] = {
        {L"World_DayTime", 6.0f, 0},    {L"World_DayTime", 20.0f, 0},   {L"World_DayTime", 20.01f, 1},
        {L"World_DayTime", 5.99f, 1},   {L"World_IsSunset", 20.0f, 1},  {L"World_IsSunset", 20.5f, 0},
        {L"World_IsEmber", 6.0f, 0},    {L"World_IsEmber", 6.5f, 1},    {L"World_IsMidnight", 23.9f, 0},
        {L"World_IsMidnight", 0.1f, 0}, {L"World_IsMidnight", 0.2f, 1}, {L"World_IsMidnight", 23.8f, 1},
        {L"World_IsNoon", 12.0f, 0},    {L"World_IsNoon", 11.8f, 1},
    };
    for (const SCase& k : kCases)
        EXPECT_EQ(At(k.fHour, k.lpNode), k.iOutput) << Narrow(k.lpNode) << " at " << k.fHour;
    // No wrap around midnight; a missing bound gives "False".
    EXPECT_EQ(At(23.0f, L"World_IsTimeInterval", {Float(L"22"), Float(L"2")}), 1);
    // The interval is a plain "from <= hour <= to". With 22 and 2 no hour can be above the first
    // and below the second at once, so both 23 and 1 take output 1.
    EXPECT_EQ(At(1.0f, L"World_IsTimeInterval", {Float(L"22"), Float(L"2")}), 1);
    EXPECT_EQ(At(12.0f, L"World_IsTimeInterval", {Float(L"10"), Float(L"14")}), 0);
    EXPECT_EQ(At(12.0f, L"World_IsTimeInterval", {Float(L"10")}), 1);

    // Without a world: "Day", else the second output.
    CNodeRun kRun;
    // A CNodeRun made on its own has no world behind it, unlike the runs that go through W().
    EXPECT_EQ(kRun.Run(L"World_DayTime", {}), 0);
    for (const wchar_t* lpNode : {L"World_IsNoon", L"World_IsMidnight", L"World_IsEmber", L"World_IsSunset"})
        EXPECT_EQ(kRun.Run(lpNode, {}), 1) << Narrow(lpNode);
    // The interval 0 to 24 would hold any hour, so output 1 can come only from the absent world
    // and not from the comparison.
    EXPECT_EQ(kRun.Run(L"World_IsTimeInterval", {Float(L"0"), Float(L"24")}), 1);
}

TEST_F(ScriptWorldNodes, TitlesAndMessages)
{
    CKyr_World* lpWorld = W().LiveWorld();
    // The String input names a text resource by its path. The checks below expect the resource's
    // text, "Farewell.", so the node has to resolve the path and not show it.
    const SInput kFarewell = SInput::Of(L"String", L"scripts\\kyr\\tests\\conversation_answer_3");
    EXPECT_EQ(W().RunNode(L"World_SetTitle", {kFarewell}), 0);
    EXPECT_EQ(Narrow(lpWorld->GetTitle().Get()), "Farewell.");
    EXPECT_EQ(lpWorld->GetTitleType(), 0u);
    // No duration is passed in, so the 10 seconds come from the node itself; the small title gets
    // the same time.
    EXPECT_FLOAT_EQ(lpWorld->GetTitleDisplayTime(), 10.0f);

    W().RunNode(L"World_SetTitleSmall", {kFarewell});
    EXPECT_EQ(Narrow(lpWorld->GetSmallTitle().Get()), "Farewell.");
    EXPECT_FLOAT_EQ(lpWorld->GetSmallTitleDisplayTime(), 10.0f);
    // Without a Color input the small title falls back to opaque white. The next run passes three
    // numbers as text, and green is the second of them, 0.5.
    CMath_Color kWhite = lpWorld->GetSmallTitleColor();
    EXPECT_TRUE(kWhite.r == 1.0f && kWhite.g == 1.0f && kWhite.b == 1.0f && kWhite.a == 1.0f);
    W().RunNode(L"World_SetTitleSmall", {kFarewell, SInput::Of(L"Color", L"0.25 0.5 0.75")});
    EXPECT_FLOAT_EQ(lpWorld->GetSmallTitleColor().g, 0.5f);
    // Without the String nothing changes.
    lpWorld->SetTitle(0, L"kept", 1.0f);
    // The title was set to "kept" first, so the earlier "Farewell." can't be mistaken for an
    // untouched title.
    W().RunNode(L"World_SetTitle", {SInput::Wrong()});
    EXPECT_EQ(Narrow(lpWorld->GetTitle().Get()), "kept");

    CCopyingParent kCopy;
    lpWorld->SetParent(&kCopy);
    W().RunNode(L"World_ActivateTextDisplay", {Name(L"A title"), Name(L"Some text"), Name(L"textures\\note.dds")});
    // The list must be exactly one message of type 11, so a stray extra message fails as well as a
    // missing one.
    ASSERT_EQ(kCopy.kTypes, std::vector<unsigned long>{11});
    EXPECT_EQ(kCopy.kTexts, (std::vector<std::wstring>{L"A title", L"Some text", L"textures\\note.dds"}));
    // The image input is left out, and the node then sends nothing at all: the count stays at 1
    // and no message with a partial payload goes out.
    W().RunNode(L"World_ActivateTextDisplay", {Name(L"A title"), Name(L"Some text")});
    EXPECT_EQ(kCopy.kTypes.size(), 1u);
    // The folder reaches the game as it stands, also one that names no map.
    for (const wchar_t* lpFolder : {L"maps\\kyr\\level_a", L"..\\..\\windows", L"c:\\maps"})
    {
        // Each folder replaces the one before it in kTexts, so at(0) belongs to this run. Should
        // no message arrive, at() would throw or the old folder would fail the comparison.
        W().RunNode(L"World_LoadMap", {Name(lpFolder)});
        EXPECT_EQ(kCopy.kTypes.back(), 21u);
        EXPECT_EQ(Narrow(kCopy.kTexts.at(0)), Narrow(lpFolder));
    }
    W().RunNode(L"World_EndGame", {});
    EXPECT_EQ(lpWorld->GetGameOver(), 1);
    // The world outlives this test body, and the TearDown above puts back only the hour and the
    // parent itself, so the flag is cleared here.
    lpWorld->SetGameOver(0);
}

TEST_F(ScriptWorldNodes, FadesLastAtLeastATenthOfASecond)
{
    CKyr_World* lpWorld = W().LiveWorld();
    struct SCase
    {
        const wchar_t* lpTime;
        float fSeconds;
    };
    // Zero and "nan" both end at the 0.1 second minimum. The second needs its own case because
    // every ordered comparison with NaN is false, so a simple "less than 0.1" test would let it
    // through.
    for (const SCase& k : {SCase{L"0", 0.1f}, SCase{L"nan", 0.1f}, SCase{L"3", 3.0f}})
        for (unsigned long dwMode : {1ul, 2ul})
        {
            // Mode 2 is the fade out and mode 1 the fade in; the expected start value below
            // follows the same choice.
            W().RunNode(dwMode == 2 ? L"World_FadeOut" : L"World_FadeIn", {Float(k.lpTime)});
            EXPECT_EQ(lpWorld->GetFadeMode(), dwMode);
            // The rate is a step per sixtieth of a second: 3 seconds give 1 / 180, about 0.0056,
            // and the 0.1 second minimum gives 1 / 6, about 0.167. An unclamped zero would divide
            // by zero here.
            EXPECT_FLOAT_EQ(lpWorld->GetFadeRate(), 1.0f / (k.fSeconds * 60.0f)) << Narrow(k.lpTime);
            EXPECT_FLOAT_EQ(lpWorld->GetFadeValue(), dwMode == 2 ? 1.0f : 0.0f);
            CMath_Color c = lpWorld->GetFadeColor();
            EXPECT_TRUE(c.r == 0.0f && c.g == 0.0f && c.b == 0.0f && c.a == 1.0f);
        }
    // The loop ends on a black fade out of three seconds. It is overwritten with a fully
    // transparent colour so that it doesn't stay on the world after the test.
    lpWorld->SetFadeOut(0, 1.0f, CMath_Color(0.0f, 0.0f, 0.0f, 0.0f));
}

TEST_F(ScriptWorldNodes, WorldSettings)
{
    CKyr_World* lpWorld = W().LiveWorld();
    CDataBase_PlayerData* lpData = lpWorld->GetPlayerData();
    // 1023 is the last index that can be stored. Index 1024 must leave its neighbour at 5 and read
    // back as 0xFFFFFFFF, which shows the value was dropped and not written to the last slot.
    W().RunNode(L"World_ChangeAmbientDay", {Int(L"1023"), Int(L"5")});
    EXPECT_EQ(lpData->GetAmbientDay(1023), 5u);
    W().RunNode(L"World_ChangeAmbientDay", {Int(L"1024"), Int(L"6")});
    EXPECT_EQ(lpData->GetAmbientDay(1023), 5u);
    EXPECT_EQ(lpData->GetAmbientDay(1024), 0xFFFFFFFFu);

    // The planted values 11 to 14 differ from every input used below, so a field the node didn't
    // touch can be told from one it wrote.
    lpWorld->SetFishingChance(11);
    lpWorld->SetFishingItemType(12);
    lpWorld->SetFishingItemVariation(13);
    lpWorld->SetFishingItemAmount(14);
    lpWorld->SetFishingTimeout(0.0f);
    // The amount is missing here. The timeout is set to 3 seconds all the same, while the chance
    // and amount keep their planted values, so the timeout doesn't depend on the full set of
    // inputs.
    W().RunNode(L"World_SetFishingTimeout", {Int(L"50"), Int(L"19"), Int(L"2")});
    EXPECT_FLOAT_EQ(lpWorld->GetFishingTimeout(), 3.0f);
    EXPECT_EQ(lpWorld->GetFishingChance(), 11u);
    EXPECT_EQ(lpWorld->GetFishingItemAmount(), 14u);
    W().RunNode(L"World_SetFishingTimeout", {Int(L"50"), Int(L"19"), Int(L"2"), Int(L"-3")});
    EXPECT_EQ(lpWorld->GetFishingChance(), 50u);
    EXPECT_EQ(lpWorld->GetFishingItemType(), 19u);
    EXPECT_EQ(lpWorld->GetFishingItemVariation(), 2u);
    // A negative amount is passed on without clamping and wraps when stored as unsigned: where
    // unsigned long has 32 bits, -3 becomes 4294967293.
    EXPECT_EQ(lpWorld->GetFishingItemAmount(), static_cast<unsigned long>(-3));

    W().RunNode(L"World_SetTimeMultiplier", {Float(L"-250")});
    // The multiplier has no lower limit, so a negative value arrives unchanged. It is set back to
    // 1 straight away because it governs how the world's time advances.
    EXPECT_FLOAT_EQ(lpWorld->GetTimeAdvanceMultiplier(), -250.0f);
    lpWorld->SetTimeAdvanceMultiplier(1.0f);
    lpWorld->SetFishingTimeout(0.0f);
}

// ---------------------------------------------------------------------------
// Temporary entities
// ---------------------------------------------------------------------------
namespace
{
const wchar_t* const kFlash = L"entities\\kyr\\tests\\flash.entity";
const wchar_t* const kFlashAnimation = L"animations\\kyr\\tests\\flash.animation";
const wchar_t* const kLeverAnimation = L"animations\\kyr\\level_a\\lever.animation";

// Compares each component with a fixed tolerance of 0.0001, enough for float rounding at the small
// coordinates used here. A NaN in either vector makes the result false, so a broken position can't
// pass.
bool Near(const CMath_Vector3& a, const CMath_Vector3& b)
{
    return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
}
std::string Text(const CMath_Vector3& v)
{
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

// Fixture for tests that add entities to the level. It remembers their IDs for removal and keeps a
// copy of the lever's space, since the tests turn the lever in place.
class ScriptTemporaryNodes : public ScriptWorldNodes
{
protected:
    void SetUp() override
    {
        ScriptWorldNodes::SetUp();
        ASSERT_TRUE(W().Level()->GetEntityByID(L"lever_01", &lpLever) && lpLever->GetEntity());
        // This has to be a copy by value: TurnLever() writes through the pointer that
        // GetVectorSpace() returns, so a stored pointer would show the turned axes.
        kLeverSpace = *lpLever->GetEntity()->GetVectorSpace();
    }
    void TearDown() override
    {
        *lpLever->GetEntity()->GetVectorSpace() = kLeverSpace;
        // Removal goes by ID and not by pointer, because some entities have run out by themselves
        // before this point, as in LifetimesAndTheThrownBox, and their pointers would be stale.
        for (unsigned long long qwID : kAdded)
            W().Level()->RemoveDynamicEntity(qwID);
        W().Step(0.05f);
        ScriptWorldNodes::TearDown();
    }
    // Runs the node; the entities it added, in order (remembered for
    // removal).
    std::vector<CKyr_DynamicEntity*> Added(const std::wstring& kNode, const std::vector<SInput>& kInputs)
    {
        // The count before the run marks where new entities begin. This relies on the level
        // appending to its list: with 4 entities before and 5 after, index 4 is the new one.
        unsigned long n = W().Level()->GetNumDynamicEntities();
        // Output 0 is expected even when the node adds nothing, so the calls with missing inputs
        // also check that the graph carries on.
        EXPECT_EQ(W().RunNode(kNode, kInputs), 0);
        std::vector<CKyr_DynamicEntity*> kOut;
        for (unsigned long i = n; i < W().Level()->GetNumDynamicEntities(); ++i)
        {
            kOut.push_back(W().Level()->GetDynamicEntityByIndex(i));
            kAdded.push_back(kOut.back()->GetID());
        }
        return kOut;
    }
    // The lever turned a quarter about the vertical: its front is +x.
    CMath_VectorSpace TurnLever()
    {
        // Writes straight into the entity's space. Up stays as it was; with up on +y, up x front
        // gives (0, 0, -1), which is the new right, so the axes keep the same handedness as the
        // untouched ones.
        CMath_VectorSpace* lpSpace = lpLever->GetEntity()->GetVectorSpace();
        lpSpace->kRight = CMath_Vector3(0.0f, 0.0f, -1.0f);
        lpSpace->kFront = CMath_Vector3(1.0f, 0.0f, 0.0f);
        return *lpSpace;
    }
    bool Exists(unsigned long long qwID) { return W().Level()->GetDynamicEntityByID(qwID) != nullptr; }
    // One frame as the game runs it: the animations (the host steps them),
    // then world and scripts.
    void Frame()
    {
        // Both calls must get the same time step, otherwise animation ends and entity lifetimes
        // drift apart. At 0.05 seconds, 20 frames make one second.
        W().Animations().MoveTime(0.05f);
        W().Step(0.05f);
    }

    CKyr_Entity* lpLever = nullptr;
    CMath_VectorSpace kLeverSpace;
    std::vector<unsigned long long> kAdded;
};

// The expected place when a node finds no emitter: default axes at the given point.
CMath_VectorSpace Identity(const CMath_Vector3& v)
{
    CMath_VectorSpace k;
    k.Reset();
    k.kPosition = v;
    return k;
}
} // namespace

TEST_F(ScriptTemporaryNodes, EachNodeAddsOneEntityInItsPlace)
{
    const CMath_VectorSpace kPlayer = *W().Player()->GetVS();
    // The turned lever has axes that differ from the default ones, so a node that copies only the
    // position and forgets the directions fails the checks on front and right.
    const CMath_VectorSpace kLever = TurnLever();
    const CMath_Vector3 vOffset(1.0f, 2.0f, 3.0f);
    const std::vector<SInput> kBase = {Name(kFlash), Name(kFlashAnimation), Float(L"0.25")};
    const std::vector<SInput> kOffsets = {Float(L"1"), Float(L"2"), Float(L"3")};
    const SInput kLeverInput = SInput::Of(L"Entity", L"lever_01");
    // Joins the parts in the order given, which is the order of the node's inputs: the base three,
    // then the offsets, then whatever the node needs last.
    auto With = [&](std::vector<std::vector<SInput>> kParts) {
        std::vector<SInput> k;
        for (auto& p : kParts)
            k.insert(k.end(), p.begin(), p.end());
        return k;
    };
    // The offset is added along the world axes and isn't turned with the target. For the lever,
    // whose front is +x, (1, 2, 3) stays (1, 2, 3); turned with it, it would be (3, 2, -1).
    auto Moved = [](CMath_VectorSpace k, const CMath_Vector3& v) {
        k.kPosition = k.kPosition + v;
        return k;
    };
    struct SCase
    {
        const wchar_t* lpNode;
        std::vector<SInput> kInputs;
        CMath_VectorSpace kPlace;
        bool bPhysical;
    };
    // An unknown emitter doesn't stop the node: the entity appears at the origin, or at the bare
    // offset. In the physical case the last four inputs are the throw, three numbers, and the
    // lifetime of 2 seconds.
    const std::vector<SCase> kCases = {
        {L"World_CreateOnPlayer", kBase, kPlayer, false},
        {L"World_CreateRelativeToPlayer", With({kBase, kOffsets}), Moved(kPlayer, vOffset), false},
        {L"World_CreateOnEntity", With({kBase, {kLeverInput}}), kLever, false},
        {L"World_CreateRelativeToEntity", With({kBase, kOffsets, {kLeverInput}}), Moved(kLever, vOffset), false},
        {L"World_CreateOnCreatureEmitter", With({kBase, {Name(L"no_such_emitter")}}), Identity({0, 0, 0}), false},
        {L"World_CreateRelativeToCreatureEmitter", With({kBase, kOffsets, {Name(L"no_such_emitter")}}),
         Identity(vOffset), false},
        {L"World_CreatePhysicalRelativeToPlayer",
         With({kBase, kOffsets, {Float(L"0"), Float(L"0"), Float(L"5"), Float(L"2")}}), Moved(kPlayer, vOffset), true},
    };
    for (const SCase& k : kCases)
    {
        SCOPED_TRACE(Narrow(k.lpNode));
        std::vector<CKyr_DynamicEntity*> kNew = Added(k.lpNode, k.kInputs);
        ASSERT_EQ(kNew.size(), 1u);
        CKyr_DynamicEntity* e = kNew[0];
        ASSERT_NE(e->GetVS(), nullptr);
        EXPECT_TRUE(Near(e->GetVS()->kPosition, k.kPlace.kPosition)) << Text(e->GetVS()->kPosition);
        EXPECT_TRUE(Near(e->GetVS()->kFront, k.kPlace.kFront) && Near(e->GetVS()->kRight, k.kPlace.kRight));
        EXPECT_NE(e->GetID(), CKyr_DynamicEntity::NoID);
        EXPECT_TRUE(e->IsTimed() && e->IsTemporary());
        // Entities without a body go when their animation ends. The physical one has no such flag
        // and stays for the lifetime it was given.
        EXPECT_EQ((e->GetFlags() & CKyr_Entity::Flag_DestroyOnAnimEnd) != 0, !k.bPhysical);
        // The entity's own speed is zero even for the thrown box, because the throw is handed to
        // the physics actor and not kept on the entity.
        EXPECT_TRUE(Near(e->GetSpeedEx(), CMath_Vector3(0.0f, 0.0f, 0.0f)));
        EXPECT_FLOAT_EQ(e->GetCreationDelay(), 0.25f);
        // The physical node takes its time from the last input, here 2; the others get a fixed 10
        // seconds as an upper limit.
        EXPECT_FLOAT_EQ(e->GetTime(), k.bPhysical ? 2.0f : 10.0f);
        EXPECT_EQ(e->GetUpdatedEveryFrame(), 1u);
        EXPECT_EQ(e->GetActor().IsValid(), k.bPhysical ? 1 : 0);
        if (k.bPhysical && e->GetActor().IsValid())
        {
            CPhysics_Actor* lpActor = e->GetActor();
            // Fatal, because the next two lines read shape 0, which must exist.
            ASSERT_EQ(lpActor->GetNumShapes(), 1u);
            EXPECT_EQ(lpActor->GetShapeType(0), static_cast<unsigned long>(CPhysics_Actor::Shape_Box));
            EXPECT_TRUE(Near(lpActor->GetShapePosition(0), CMath_Vector3(0.0f, 0.5f, 0.0f)));
            EXPECT_TRUE(lpActor->IsCreated());
        }
        // Without its first input the node adds nothing.
        std::vector<SInput> kMissing = k.kInputs;
        kMissing[0] = SInput::None();
        EXPECT_TRUE(Added(k.lpNode, kMissing).empty());
        kMissing[0] = k.kInputs[0];
        // The first input was put back one line earlier, so the wrong last input alone decides.
        // For World_CreateOnPlayer that last input is the delay.
        kMissing.back() = SInput::Wrong();
        EXPECT_TRUE(Added(k.lpNode, kMissing).empty());
    }
}

TEST_F(ScriptTemporaryNodes, LifetimesAndTheThrownBox)
{
    std::vector<CKyr_DynamicEntity*> kFlashes =
        Added(L"World_CreateOnPlayer", {Name(kFlash), Name(kFlashAnimation), Float(L"0")});
    // After the delay come the offset (0, 3, 0), the throw (0, 0, 5) and the lifetime 1.5. The
    // height gives the box room to fly before it can meet the ground.
    std::vector<CKyr_DynamicEntity*> kBoxes =
        Added(L"World_CreatePhysicalRelativeToPlayer",
              {Name(kFlash), Name(kFlashAnimation), Float(L"0"), Float(L"0"), Float(L"3"), Float(L"0"), Float(L"0"),
               Float(L"0"), Float(L"5"), Float(L"1.5")});
    ASSERT_EQ(kFlashes.size(), 1u);
    ASSERT_EQ(kBoxes.size(), 1u);
    // The IDs are taken now because the steps below can delete the entities, after which the
    // pointers in the two lists must not be used.
    const unsigned long long qwFlash = kFlashes[0]->GetID(), qwBox = kBoxes[0]->GetID();
    ASSERT_TRUE(kBoxes[0]->GetActor().IsValid());
    const float fStartZ = static_cast<CPhysics_Actor*>(kBoxes[0]->GetActor())->GetActorGlobalPosition().z;
    W().Step(0.5f);
    ASSERT_TRUE(Exists(qwBox));
    CKyr_DynamicEntity* lpBox = W().Level()->GetDynamicEntityByID(qwBox);
    ASSERT_TRUE(lpBox->GetActor().IsValid());
    // Half a second at speed 5 covers about 2.5 units. Asking for 1.5 leaves room for the solver's
    // own stepping while still ruling out a box that only falls.
    EXPECT_GT(static_cast<CPhysics_Actor*>(lpBox->GetActor())->GetActorGlobalPosition().z, fStartZ + 1.5f);
    // The flash's animation lasts one second, the box lives 1.5 s.
    for (int i = 0; i < 30 && Exists(qwFlash); ++i)
        Frame();
    EXPECT_FALSE(Exists(qwFlash));
    EXPECT_TRUE(Exists(qwBox));
    // The frame count is a cap, 60 x 0.05 = 3 seconds, so a box that never expires fails the check
    // below and doesn't hang the test.
    for (int i = 0; i < 60 && Exists(qwBox); ++i)
        Frame();
    EXPECT_FALSE(Exists(qwBox));
}

TEST_F(ScriptTemporaryNodes, SpawnEntityPlacesTheBox)
{
    const CMath_VectorSpace kLever = TurnLever();
    const SInput kAnimation = SInput::Of(L"Animation", kLeverAnimation);
    const SInput kEntity = SInput::Of(L"Entity", L"lever_01");
    struct SCase
    {
        std::vector<SInput> kInputs;
        CMath_Vector3 vPosition;
    };
    // The node adds its box in every case. It is placed by the entity only when the animation and
    // a known entity are both present; otherwise it stays at the origin. The found lever puts it 6
    // units above itself.
    const std::vector<SCase> kCases = {
        {{}, CMath_Vector3(0.0f, 0.0f, 0.0f)},
        {{SInput::None(), kEntity}, CMath_Vector3(0.0f, 0.0f, 0.0f)},
        {{kAnimation}, CMath_Vector3(0.0f, 0.0f, 0.0f)},
        {{kAnimation, SInput::Of(L"Entity", L"nobody_here")}, CMath_Vector3(0.0f, 0.0f, 0.0f)},
        {{kAnimation, kEntity}, kLever.kPosition + CMath_Vector3(0.0f, 6.0f, 0.0f)},
    };
    for (size_t i = 0; i < kCases.size(); ++i)
    {
        SCOPED_TRACE(i);
        std::vector<CKyr_DynamicEntity*> kNew = Added(L"World_SpawnEntity", kCases[i].kInputs);
        ASSERT_EQ(kNew.size(), 1u);
        CKyr_DynamicEntity* e = kNew[0];
        EXPECT_TRUE(Near(e->GetVS()->kPosition, kCases[i].vPosition)) << Text(e->GetVS()->kPosition);
        // Index 4 is the one case with a found entity, so new cases belong before it only if this
        // index moves too. The speed is half the front: (0.5, 0, 0) for the turned lever and (0,
        // 0, 0.5) for the rest.
        const CMath_Vector3 vFront = i == 4 ? kLever.kFront : CMath_Vector3(0.0f, 0.0f, 1.0f);
        EXPECT_TRUE(Near(e->GetSpeedEx(), vFront * 0.5f)) << Text(e->GetSpeedEx());
        EXPECT_FLOAT_EQ(e->GetTime(), 50.0f);
        EXPECT_EQ(e->GetUpdatedEveryFrame(), 0u);
        EXPECT_EQ(e->GetFlags() & CKyr_Entity::Flag_DestroyOnAnimEnd, 0u);
        ASSERT_TRUE(e->GetActor().IsValid());
        EXPECT_EQ(static_cast<CPhysics_Actor*>(e->GetActor())->GetShapeType(0),
                  static_cast<unsigned long>(CPhysics_Actor::Shape_Box));
    }
}

// ---------------------------------------------------------------------------
// The pillar debris generator
// ---------------------------------------------------------------------------
namespace
{
// Fragment 7's graph text as the game writes it.
const wchar_t* const kGoldenFragment7[] = {
    L"addnode:",
    L"\t{",
    L"\taddnodedata:",
    L"\t\t{",
    L"\t\tname: Scene Root",
    L"\t\t}",
    L"\t}",
    L"addnode:",
    L"\t{",
    L"\taddlink: 0 0",
    L"\taddnodedata:",
    L"\t\t{",
    L"\t\tname: Entity",
    L"\t\taddarg:",
    L"\t\t\t{",
    L"\t\t\tsetname: vs_position_x",
    L"\t\t\tsettype: float",
    L"\t\t\tsetdata: 0.000000",
    L"\t\t\tadduserdata: -1",
    L"\t\t\t}",
    L"\t\taddarg:",
    L"\t\t\t{",
    L"\t\t\tsetname: vs_position_y",
    L"\t\t\tsettype: float",
    L"\t\t\tsetdata: 0.000000",
    L"\t\t\tadduserdata: -1",
    L"\t\t\t}",
    L"\t\taddarg:",
    L"\t\t\t{",
    L"\t\t\tsetname: vs_position_z",
    L"\t\t\tsettype: float",
    L"\t\t\tsetdata: 0.000000",
    L"\t\t\tadduserdata: -1",
    L"\t\t\t}",
    L"\t\taddarg:",
    L"\t\t\t{",
    L"\t\t\tsetname: vs_right_x",
    L"\t\t\tsettype: float",
    L"\t\t\tsetdata: 1.000000",
    L"\t\t\tadduserdata: -1",
    L"\t\t\t}",
    L"\t\taddarg:",
    L"\t\t\t{",
    L"\t\t\tsetname: vs_right_y",
    L"\t\t\tsettype: float",
    L"\t\t\tsetdata: 0.000000",
    L"\t\t\tadduserdata: -1",
    L"\t\t\t}",
    L"\t\taddarg:",
    L"\t\t\t{",
    L"\t\t\tsetname: vs_right_z",
    L"\t\t\tsettype: float",
    L"\t\t\tsetdata: 0.000000",
    L"\t\t\tadduserdata: -1",
    L"\t\t\t}",
    L"\t\taddarg:",
    L"\t\t\t{",
    L"\t\t\tsetname: vs_up_x",
    L"\t\t\tsettype: float",
    L"\t\t\tsetdata: 0.000000",
    L"\t\t\tadduserdata: -1",
    L"\t\t\t}",
    L"\t\taddarg:",
    L"\t\t\t{",
    L"\t\t\tsetname: vs_up_y",
    L"\t\t\tsettype: float",
    L"\t\t\tsetdata: 1.000000",
    L"\t\t\tadduserdata: -1",
    L"\t\t\t}",
    L"\t\taddarg:",
    L"\t\t\t{",
    L"\t\t\tsetname: vs_up_z",
    L"\t\t\tsettype: float",
    L"\t\t\tsetdata: 0.000000",
    L"\t\t\tadduserdata: -1",
    L"\t\t\t}",
    L"\t\taddarg:",
    L"\t\t\t{",
    L"\t\t\tsetname: vs_front_x",
    L"\t\t\tsettype: float",
    L"\t\t\tsetdata: 0.000000",
    L"\t\t\tadduserdata: -1",
    L"\t\t\t}",
    L"\t\taddarg:",
    L"\t\t\t{",
    L"\t\t\tsetname: vs_front_y",
    L"\t\t\tsettype: float",
    L"\t\t\tsetdata: 0.000000",
    L"\t\t\tadduserdata: -1",
    L"\t\t\t}",
    L"\t\taddarg:",
    L"\t\t\t{",
    L"\t\t\tsetname: vs_front_z",
    L"\t\t\tsettype: float",
    L"\t\t\tsetdata: 1.000000",
    L"\t\t\tadduserdata: -1",
    L"\t\t\t}",
    L"\t\taddarg:",
    L"\t\t\t{",
    L"\t\t\tsetname: nodename",
    L"\t\t\tsettype: char",
    L"\t\t\tsetdata: ",
    L"\t\t\tadduserdata: -1",
    L"\t\t\t}",
    L"\t\t}",
    L"\t}",
    L"addnode:",
    L"\t{",
    L"\taddlink: 1 0",
    L"\taddnodedata:",
    L"\t\t{",
    L"\t\tname: Mesh",
    L"\t\taddarg:",
    L"\t\t\t{",
    L"\t\t\tsetname: modelfile",
    L"\t\t\tsettype: char",
    L"\t\t\tsetdata: models\\kyr\\destruction\\pillar\\Box02_Part_7.model",
    L"\t\t\tadduserdata: 1",
    L"\t\t\t}",
    L"\t\taddarg:",
    L"\t\t\t{",
    L"\t\t\tsetname: materialsetindex",
    L"\t\t\tsettype: int",
    L"\t\t\tsetdata: 0",
    L"\t\t\tadduserdata: -1",
    L"\t\t\t}",
    L"\t\taddarg:",
    L"\t\t\t{",
    L"\t\t\tsetname: submodel",
    L"\t\t\tsettype: int",
    L"\t\t\tsetdata: 0",
    L"\t\t\tadduserdata: -1",
    L"\t\t\t}",
    L"\t\taddarg:",
    L"\t\t\t{",
    L"\t\t\tsetname: streaming_priority",
    L"\t\t\tsettype: int",
    L"\t\t\tsetdata: 4",
    L"\t\t\tadduserdata: 2",
    L"\t\t\t}",
    L"\t\taddarg:",
    L"\t\t\t{",
    L"\t\t\tsetname: nodename",
    L"\t\t\tsettype: char",
    L"\t\t\tsetdata: ",
    L"\t\t\tadduserdata: -1",
    L"\t\t\t}",
    L"\t\t}",
    L"\t}",
};

// Turns the golden lines into the file's bytes: little-endian UTF-16 with its byte order mark FF
// FE, and CR LF after each line, the last one included.
std::vector<unsigned char> GoldenBytes()
{
    std::vector<unsigned char> k = {0xFF, 0xFE};
    for (const wchar_t* lpLine : kGoldenFragment7)
        for (const wchar_t* p = lpLine;; ++p)
        {
            // The terminator is replaced by the line end and never copied. Testing it inside the
            // loop gives an empty line its CR LF too.
            if (!*p)
            {
                k.insert(k.end(), {'\r', 0, '\n', 0});
                break;
            }
            // Low byte first: L'a' becomes 61 00. This holds for characters of up to 16 bits,
            // which covers the golden text.
            k.push_back(static_cast<unsigned char>(*p & 0xFF));
            k.push_back(static_cast<unsigned char>(*p >> 8));
        }
    return k;
}

std::wstring CookedPath(unsigned long k)
{
    // The size passed to Pillar_GetPartName must match this buffer. Fragments count from 1, not 0.
    wchar_t szPart[64];
    Pillar_GetPartName(k, szPart, 64);
    return std::wstring(L"models\\kyr\\destruction\\pillar\\") + szPart + L".cooked";
}

// The build's hulls and models of the fragments (tools/make_pillar.sh).
bool HasFragmentFiles()
{
    for (unsigned long k = 1; k <= Pillar_NumFragments; ++k)
    {
        std::wstring kModel = CookedPath(k);
        // Swaps the last six letters, "cooked", for "model" and keeps the dot, so both paths share
        // one part name.
        kModel.replace(kModel.size() - 6, 6, L"model");
        if (GetFileAttributesW(CookedPath(k).c_str()) == INVALID_FILE_ATTRIBUTES ||
            GetFileAttributesW(kModel.c_str()) == INVALID_FILE_ATTRIBUTES)
            return false;
    }
    return true;
}
} // namespace

TEST(ScriptPillar, FragmentTextEqualsTheGoldenCopyAndParses)
{
    CFile_Parser kParser;
    ASSERT_EQ(Pillar_WriteFragmentGraph(kParser, 7), Res_Ok);
    std::vector<unsigned char> kGolden = GoldenBytes();
    // Comparing the sizes first gives a short, clear failure when the lengths differ, before the
    // byte-by-byte comparison prints both lists.
    ASSERT_EQ(kParser.GetSize(), kGolden.size());
    EXPECT_EQ(std::vector<unsigned char>(kParser.GetData(), kParser.GetData() + kParser.GetSize()), kGolden);

    // Skips the two bytes of the byte order mark, so the graph parser begins at the first
    // "addnode:".
    kParser.SetOffset(2);
    TGraph<CSys_DataNode> kGraph;
    kGraph.Load(&kParser, nullptr);
    ASSERT_EQ(kGraph.GetNumItems(), 3u);
    const char* kNames[] = {"Scene Root", "Entity", "Mesh"};
    for (unsigned long i = 0; i < 3; ++i)
    {
        EXPECT_EQ(Narrow(kGraph.GetNode(i)->GetName()->Get()), kNames[i]);
        // The root has no link and the other two have one each, matching "addlink: 0 0" and
        // "addlink: 1 0" in the golden text: every node hangs on the one before it.
        ASSERT_EQ(kGraph.GetNode(i)->GetNumItems(), i == 0 ? 0u : 1u);
        if (i)
        {
            // 99 is no valid node here, so a GetLink that leaves its outputs untouched can't pass
            // as a link to node 0.
            unsigned long dwTarget = 99, dwSub = 99;
            kGraph.GetNode(i)->GetLink(0, &dwTarget, &dwSub);
            EXPECT_EQ(dwTarget, i - 1);
        }
    }
    CSys_Argument* lpModel = kGraph.GetNode(2)->GetDataByName(L"modelfile", 0);
    ASSERT_NE(lpModel, nullptr);
    EXPECT_EQ(Narrow(lpModel->GetString()), "models\\kyr\\destruction\\pillar\\Box02_Part_7.model");
    // 50 is the last fragment. One past it must give a zero offset and not read beyond the table.
    EXPECT_TRUE(Near(Pillar_GetFragmentOffset(50), CMath_Vector3(-0.428894f, 8.070565f, -0.216864f)));
    EXPECT_TRUE(Near(Pillar_GetFragmentOffset(51), CMath_Vector3(0.0f, 0.0f, 0.0f)));
}

TEST_F(ScriptTemporaryNodes, PillarAddsFiftyFragmentsWithHulls)
{
    ASSERT_TRUE(HasFragmentFiles()) << "the pillar's fragments are missing (run the build: pillar_fragments)";
    const CMath_Vector3 vBase = W().Player()->GetVS()->kPosition + CMath_Vector3(1.0f, 0.0f, 2.0f);
    // Delay 0, offset (1, 0, 2) as in vBase, throw (0, 1, 0), lifetime 4 and the whole pillar's
    // model. The first name is present but has no effect on which fragments appear.
    std::vector<SInput> kInputs = {Name(L"unused"),
                                   Name(kFlashAnimation),
                                   Float(L"0"),
                                   Float(L"1"),
                                   Float(L"0"),
                                   Float(L"2"),
                                   Float(L"0"),
                                   Float(L"1"),
                                   Float(L"0"),
                                   Float(L"4"),
                                   Name(L"models\\kyr\\destruction\\pillar\\pillar.model")};
    auto Run = [&]() { return Added(L"World_CreatePhysical2RelativeToPlayer", kInputs); };
    std::vector<CKyr_DynamicEntity*> kFragments = Run();
    ASSERT_EQ(kFragments.size(), 50u);
    for (unsigned long k : {1ul, 25ul, 50ul})
        EXPECT_TRUE(Near(kFragments[k - 1]->GetVS()->kPosition, vBase + Pillar_GetFragmentOffset(k))) << k;
    // k is the fragment's number and starts at 1, so its entity is at k - 1; the entities must
    // arrive in fragment order.
    for (unsigned long k = 1; k <= 50; ++k)
    {
        CKyr_DynamicEntity* e = kFragments[k - 1];
        ASSERT_TRUE(e->GetActor().IsValid()) << k;
        CPhysics_Actor* lpActor = e->GetActor();
        ASSERT_EQ(lpActor->GetNumShapes(), 1u) << k;
        EXPECT_EQ(lpActor->GetShapeType(0), static_cast<unsigned long>(CPhysics_Actor::Shape_Convex));
        EXPECT_FLOAT_EQ(e->GetTime(), 4.0f);
        EXPECT_EQ(e->GetFlags() & CKyr_Entity::Flag_DestroyOnAnimEnd, 0u);
    }
    // One hull missing: only that fragment's actor has no shape.
    std::vector<unsigned char> kSaved;
    {
        // The bytes are copied into kSaved because kFile ends with this block, before the hull is
        // deleted, and they are the only copy to restore from.
        CFile_Parser kFile;
        ASSERT_EQ(kFile.Load(CookedPath(25).c_str(), 0), Res_Ok);
        kSaved.assign(kFile.GetData(), kFile.GetData() + kFile.GetSize());
    }
    ASSERT_TRUE(DeleteFileW(CookedPath(25).c_str()));
    // The hull is written back right after this run and before the results are checked. A failed
    // ASSERT leaves the test at once and would otherwise leave the build without its fragment 25.
    std::vector<CKyr_DynamicEntity*> kSecond = Run();
    {
        CFile_Saver kSaver;
        ASSERT_EQ(kSaver.SaveReplacing(CookedPath(25).c_str(), 0), Res_Ok);
        kSaver.WriteBinary(kSaved.data(), static_cast<unsigned long>(kSaved.size()));
        kSaver.Close();
    }
    ASSERT_EQ(kSecond.size(), 50u);
    for (unsigned long k = 1; k <= 50; ++k)
    {
        CPhysics_Actor* lpActor = kSecond[k - 1]->GetActor();
        ASSERT_NE(lpActor, nullptr);
        // A missing hull doesn't cost the fragment its entity or its actor; the actor just has no
        // shape.
        EXPECT_EQ(lpActor->GetNumShapes(), k == 25 ? 0u : 1u) << k;
    }
    // Without the player nothing is added.
    W().Use(World_NoLocalPlayer);
    // Added() still expects output 0 here, so the node lets the graph go on without a player. This
    // comes last because the world has no local player from here on.
    EXPECT_TRUE(Run().empty());
}

// The 41 nodes with awkward inputs: entity files missing, binary or of
// 3,000-character names give an entity without parts or none, no crash.
TEST_F(ScriptWorldNodes, Sweep)
{
    std::unique_ptr<CNodeRun> lpRun = W().NodeRun();
    Lines kNodes = GroupNodes(RegisterScriptSystemObjects_WorldFunctions);
    for (PFN_Group lpGroup :
         {RegisterScriptSystemObjects_CameraFunctions, RegisterScriptSystemObjects_CutsceneFunctions})
        for (const std::wstring& k : GroupNodes(lpGroup))
            kNodes.push_back(k);
    // 25 world nodes plus 16 from the camera and cutscene groups. A node added to any of the three
    // groups fails here until the number is raised.
    ASSERT_EQ(kNodes.size(), 41u);
    SweepNodes(*lpRun, kNodes, 7801, 12);
    // The three names stand for a file that isn't there, one that is no entity text, and no name
    // at all. Each comes with the overlong animation name.
    for (const wchar_t* lpFile : {L"entities\\kyr\\tests\\missing.entity", L"textures\\white.dds", L""})
        W().RunNode(L"World_CreateOnPlayer", {Name(lpFile), Name(std::wstring(3000, L'a').c_str()), Float(L"0")});
    W().Scripts().RemoveAllActiveScripts();
    // The sweep also runs the cutscene nodes, so the world may still be in a cutscene at this
    // point.
    W().LiveWorld()->SetInCutscene(0);
    W().Level()->ReCalculateDynamicEntityBoundingBoxes();
    // Eleven seconds is more than the 10 that World_CreateOnPlayer gives its entities. This
    // fixture doesn't remember IDs for removal, so the entities from the loop above have to run
    // out by time.
    W().Step(11.0f);
}
