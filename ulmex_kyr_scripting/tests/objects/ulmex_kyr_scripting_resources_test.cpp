// The resource objects on the sample level's world: entities by ID and
// their manual activation and animation, documents as world messages (and
// gone from them with the document), animations, sounds heard in the
// capture, sound lists, the unregistered particle effect, and a saved
// script section that holds none of them.
#include "ulmex_kyr_scripting_test_objects.h"
#include "ulmex_kyr_scripting_test_world.h"

#include "core_test_sounddevice.h"

#include "ulmex_entitymanager_entity.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace kyrscripttest;

namespace
{
// Builds script objects from a text and a SScriptInitData record, then checks what each found or
// changed in the world, level, animation system, sound device or effects system behind W(). The
// failure cases pass an unknown text, a null record or a copied record with one pointer cleared.
// World state outlives the objects inside a test, so counts are taken first and compared after an
// object's scope has closed. The last test works on a whole script instead, saving its section
// with message 5 and loading it into a second instance with message 4.
typedef CScript_Entity::EntityNode EntityNode;

const wchar_t* const kLever = L"lever_01";
const wchar_t* const kLeverAnimation = L"animations\\kyr\\level_a\\lever.animation";
const wchar_t* const kSignKey = L"scripts\\kyr\\level_a\\sign_01";
const wchar_t* const kHum = L"sounds\\entities\\hum.wav";
const wchar_t* const kTestFive = L"sounds\\kyr\\lists\\test_five.txt";

// Counts from the given node to the end of its lpNext chain, so a node in the middle gives only
// the rest, and null gives 0.
unsigned long ChainLength(EntityNode* lpNode)
{
    unsigned long n = 0;
    for (; lpNode; lpNode = lpNode->lpNext)
        ++n;
    return n;
}

// Returns the first node from lpNode onwards whose name matches exactly, case included, or null if
// none does. The result points into the chain itself, so callers must not delete it.
EntityNode* Named(EntityNode* lpNode, const wchar_t* lpName)
{
    for (; lpNode; lpNode = lpNode->lpNext)
        if (std::wstring(lpNode->GetName()) == lpName)
            return lpNode;
    return nullptr;
}

// Adds nothing to the base fixture; the separate class only gives these tests a suite name of
// their own.
class ScriptResources : public ScriptWorldTest
{
};
} // namespace

TEST_F(ScriptResources, EntitiesResolveByIDOnly)
{
    // Lives on the stack, outside the level, so getting this very address back proves that the
    // entity came from the record's slot and not from a search by ID. It is declared before the
    // loop to outlive the objects that point at it.
    EntityNode kSlotEntity;
    struct SCase
    {
        const char* lpWhat;
        std::wstring kID;
        EWorldVariant eVariant;
        // Whether the record's lpScriptEntity points at kSlotEntity for this case.
        bool bSlot;
        // Whether GetEntity must give a node; the level is checked apart from it.
        bool bFound;
    } kCases[] = {
        {"the lever", kLever, World_Live, false, true},
        {"an unknown ID", L"nobody_here", World_Live, false, false},
        {"the empty ID: the slot, which hosts leave null", L"", World_Live, false, false},
        {"the empty ID with the slot set", L"", World_Live, true, true},
        {"a world never created", kLever, World_NotCreated, false, false},
        {"an ID of 3,000 characters", std::wstring(3000, L'l'), World_Live, false, false},
        {"an ID with ..", L"..\\lever_01", World_Live, false, false},
    };
    for (const SCase& k : kCases)
    {
        SCOPED_TRACE(k.lpWhat);
        W().Use(k.eVariant);
        // Written in every round, null included, so the slot case leaves no pointer for the cases
        // after it. It has to come before the object is built, which is when the object receives
        // the record.
        W().Record().lpScriptEntity = k.bSlot ? &kSlotEntity : nullptr;
        TObject<CScript_Entity> e(k.kID.c_str(), &W().Record());
        EXPECT_EQ(e->GetEntity() != nullptr, k.bFound);
        if (k.bSlot)
        {
            EXPECT_EQ(e->GetEntity(), &kSlotEntity);
            EXPECT_EQ(e->GetKyrEntity(), nullptr) << "the record stays unchanged";
        }
        else if (k.bFound)
        {
            ASSERT_NE(e->GetKyrEntity(), nullptr);
            EXPECT_STREQ(e->GetKyrEntity()->szName, kLever);
            // Both getters must agree: the node is the one the level's record for this ID holds.
            EXPECT_EQ(e->GetEntity(), e->GetKyrEntity()->lpEntity);
        }
        // The level must be there even when the ID names nothing. For the world never created, the
        // expected value is whatever that world itself returns.
        EXPECT_EQ(e->GetLevel(), k.eVariant == World_NotCreated ? W().World()->GetLevel() : W().Level());
        W().Reset();
    }
    // A record without a world resolves nothing, not even the level.
    SScriptInitData kNoWorld = W().Record();
    // Cleared in a copy, so the fixture's own record keeps its world for the code that follows.
    kNoWorld.lpWorld = nullptr;
    TObject<CScript_Entity> e(kLever, &kNoWorld);
    EXPECT_EQ(e->GetEntity(), nullptr);
    EXPECT_EQ(e->GetLevel(), nullptr);
    TObject<CScript_Entity> f(kLever, nullptr);
    EXPECT_EQ(f->GetLevel(), nullptr);
}

TEST_F(ScriptResources, ManualActivationReachesTheWholeChain)
{
    TObject<CScript_Entity> e(kLever, &W().Record());
    ASSERT_NE(e->GetEntity(), nullptr);
    ASSERT_EQ(ChainLength(e->GetEntity()), 3u) << "the lever is three chained entities";
    // Each of the three carries an effect, which the level's activation
    // switches on and its deactivation off.
    for (EntityNode* n = e->GetEntity(); n; n = n->lpNext)
    {
        // Ends the test on a null effect, because the next lines read through the pointer.
        // Switching each node off first means that the 1 expected later can only come from
        // ActivateManual.
        ASSERT_NE(n->lpEffects, nullptr);
        W().Level()->DeactivateEntity(n);
        EXPECT_EQ(n->lpEffects->IsActive(), 0);
    }
    // Any number but 0 would do: ActivateManual has to set the counter back to 0, and without this
    // line the check could pass on a counter that was 0 all along.
    W().World()->SetLogicFrameUpdate(17);

    EXPECT_EQ(e->ActivateManual(W().World()), Res_Ok);
    // Walks the whole chain, since a call that reached only the first node would leave the other
    // two at 0. The message narrows the name character by character, which suits plain ASCII
    // names.
    for (EntityNode* n = e->GetEntity(); n; n = n->lpNext)
        EXPECT_EQ(n->lpEffects->IsActive(), 1) << std::string(n->GetName(), n->GetName() + std::wcslen(n->GetName()));
    EXPECT_EQ(W().World()->GetLogicFrameUpdate(), 0u);
    // The node's own flag is the entity object's Activate and Deactivate.
    EXPECT_EQ(e->Deactivate(), Res_Ok);
    EXPECT_EQ(e->IsActive(), 0);
    EXPECT_EQ(e->Activate(), Res_Ok);
    EXPECT_EQ(e->IsActive(), 1);

    EXPECT_EQ(e->ActivateManual(nullptr), Res_Error);
    TObject<CScript_Entity> kNone(L"nobody_here", &W().Record());
    EXPECT_EQ(kNone->ActivateManual(W().World()), Res_Error);
    // Without an entity the plain Activate still reports Res_Ok, where ActivateManual reports
    // Res_Error. A caller learns that nothing was switched on only from IsActive.
    EXPECT_EQ(kNone->Activate(), Res_Ok);
    EXPECT_EQ(kNone->IsActive(), 0);
}

TEST_F(ScriptResources, UpdateAnimationPosesTheLeverAtTheInstanceTime)
{
    TObject<CScript_Entity> e(kLever, &W().Record());
    TObject<CScript_Animation> a(kLeverAnimation, &W().Record());
    ASSERT_NE(e->GetEntity(), nullptr);
    ASSERT_TRUE(a->GetAnimation().IsValid());
    // Set on the entity before the first UpdateAnimation; if the level refuses it, the poses read
    // below would mean nothing, so the test stops here.
    ASSERT_EQ(W().Level()->SetEntityAnimation(e->GetEntity(), a->GetAnimation()), Res_Ok);
    EntityNode* lpArm = Named(e->GetEntity(), L"lever_arm");
    EntityNode* lpKnob = Named(e->GetEntity(), L"lever_knob");
    ASSERT_TRUE(lpArm && lpKnob);
    // The keys at 0 and 2 s: the curve passes 0 at 0 and, by symmetry, the
    // middle at 1 s; later it lies beyond.
    for (float t : {0.0f, 1.0f})
    {
        SCOPED_TRACE(t);
        a->GetAnimationInstance()->SetAnimationTime(t);
        EXPECT_EQ(e->UpdateAnimation(a->GetAnimationInstance()), Res_Ok);
        // At 0 s the arm's x is 0 and the knob's y is 2; at 1 s they are 1 and 2.5. The linear
        // formulas fit these two instants only, as the curve between the keys is not a straight
        // line.
        EXPECT_NEAR(lpArm->GetVectorSpace()->kPosition.x, t, 1e-3f);
        EXPECT_NEAR(lpKnob->GetVectorSpace()->kPosition.y, 2.0f + 0.5f * t, 1e-3f);
    }
    a->GetAnimationInstance()->SetAnimationTime(1.5f);
    e->UpdateAnimation(a->GetAnimationInstance());
    // With 0 at the start and 1 in the middle, the symmetric curve ends at 2. At 1.5 s the arm
    // must therefore lie past the middle and short of the end, and the loose bounds avoid fixing
    // the curve's exact shape.
    EXPECT_GT(lpArm->GetVectorSpace()->kPosition.x, 1.1f);
    EXPECT_LT(lpArm->GetVectorSpace()->kPosition.x, 2.0f);
    TObject<CScript_Entity> kNone(L"nobody_here", &W().Record());
    // A missing entity and a null instance both count as nothing to do, not as errors.
    EXPECT_EQ(kNone->UpdateAnimation(a->GetAnimationInstance()), Res_Ok);
    EXPECT_EQ(e->UpdateAnimation(nullptr), Res_Ok);
}

TEST_F(ScriptResources, DocumentTextFromTheKey)
{
    TObject<CScript_Document> d(kSignKey, &W().Record());
    EXPECT_EQ(d->HasText(), 1);
    EXPECT_GT(d->GetFormattedText()->GetRect().height, 0.0f) << "laid out";
    // Compares the whole flag word, so an extra flag fails the test just as a missing one does.
    EXPECT_EQ(d->GetFormattedText()->GetData().dwFlags, 64u);
    EXPECT_EQ(d->GetWorld(), W().World());

    // The world editor's record has no GUI renderer.
    SScriptInitData kEditor = W().Record();
    kEditor.lpGuiRenderer = nullptr;
    kEditor.lpScriptEntity = nullptr;
    TObject<CScript_Document> kNone(kSignKey, &kEditor);
    EXPECT_EQ(kNone->HasText(), 0);
    // An unknown key shows the language's marker of a missing text.
    TObject<CScript_Document> kUnknown(L"scripts\\kyr\\level_a\\no_such_key", &W().Record());
    // HasText is 1 here too, so it cannot be used to find out whether a key exists; it is 0 only
    // where no text could be built, as without the renderer above.
    EXPECT_EQ(kUnknown->HasText(), 1);
    EXPECT_GT(kUnknown->GetFormattedText()->GetRect().height, 0.0f);
}

TEST_F(ScriptResources, DisplayedDocumentsAreWorldMessages)
{
    TPArray<CKyr_World::SMessage>& kMessages = *W().World()->GetMessages();
    // A new message goes to the end of the array, so this count is also the index of the one
    // displayed next.
    const unsigned long dwBefore = kMessages.GetNumItems();
    TObject<CScript_Document> d(kSignKey, &W().Record());
    EXPECT_EQ(d->Display(3.0f, CMath_Vector3(10, 0, 5)), Res_Ok);
    ASSERT_EQ(kMessages.GetNumItems(), dwBefore + 1);
    // Read in full before the world steps, because the message ages out and its entry goes with
    // it.
    const CKyr_World::SMessage& k = *kMessages[dwBefore];
    // The message holds the document's own text object, not a copy, which is why a document must
    // take its messages along when it is destroyed.
    EXPECT_EQ(k.lpText, d->GetFormattedText());
    EXPECT_EQ(k.vPosition.x, 10.0f);
    // The y passed in is 0 and arrives as 2, while x and z arrive unchanged.
    EXPECT_EQ(k.vPosition.y, 2.0f);
    EXPECT_EQ(k.vPosition.z, 5.0f);
    EXPECT_FLOAT_EQ(k.fLife, 3.0f);
    EXPECT_EQ(k.bKeep, 0);

    EXPECT_EQ(d->DisplayNamed(1.0f, CMath_Vector3(0, 0, 0), L"sign"), Res_Ok);
    // 3.5 s is longer than the plain message's 3 s and also than the 1 s given to the named one,
    // so the named message's survival shows that its time is not a lifetime.
    W().Step(3.5f);
    unsigned long dwNamed = 0, dwOurs = 0;
    for (unsigned long i = 0; i < kMessages.GetNumItems(); ++i)
    {
        // Each comparison adds 1 or 0, so both sums are counts of matching messages.
        dwOurs += kMessages[i]->lpText == d->GetFormattedText();
        dwNamed += std::wstring(kMessages[i]->szName) == L"sign";
    }
    EXPECT_EQ(dwOurs, 1u) << "the plain one aged out, the named one stays";
    EXPECT_EQ(dwNamed, 1u);
    W().World()->RemoveMessageNamed(0.1f, L"sign");
    // Steps past the 0.1 s given to the removal, after which the named message must be gone as
    // well.
    W().Step(0.2f);
    for (unsigned long i = 0; i < kMessages.GetNumItems(); ++i)
        EXPECT_NE(kMessages[i]->lpText, d->GetFormattedText());

    // Without a world nothing is shown.
    TObject<CScript_Document> kNoWorld(kSignKey, nullptr);
    const unsigned long dwCount = kMessages.GetNumItems();
    EXPECT_EQ(kNoWorld->Display(1.0f, CMath_Vector3(0, 0, 0)), Res_Ok);
    EXPECT_EQ(kMessages.GetNumItems(), dwCount);
}

// A document destroyed while the world still shows it (a script rebuilt in
// the editor, a level script destroyed) leaves no message pointing at it.
TEST_F(ScriptResources, ADestroyedDocumentLeavesNoMessageBehind)
{
    TPArray<CKyr_World::SMessage>& kMessages = *W().World()->GetMessages();
    // Kept only to compare addresses; the text it points at is gone once the block below ends, so
    // it must not be read through.
    const CGraphics_FormattedText* lpGone = nullptr;
    {
        TObject<CScript_Document> d(kSignKey, &W().Record());
        lpGone = d->GetFormattedText();
        d->Display(30.0f, CMath_Vector3(24, 0, 24));
        // Both messages ask for 30 s, far beyond the steps in this test, so only the document's
        // destruction can explain their absence.
        d->DisplayNamed(30.0f, CMath_Vector3(24, 0, 24), L"notice");
    }
    // Checked before any step, which shows that the destruction itself removes the messages and
    // not the world's next update.
    for (unsigned long i = 0; i < kMessages.GetNumItems(); ++i)
        EXPECT_NE(kMessages[i]->lpText, lpGone) << i;
    W().Step(0.1f);
    CGraphics_PolygonRenderer::SSceneRenderData kScene;
    kScene.lpCamera = W().World()->GetCamera();
    // Drawing reads the text of every message still listed, so a pointer left behind would be used
    // here.
    EXPECT_EQ(W().DrawFrame([&] { EXPECT_EQ(W().World()->RenderMessages(&kScene), Res_Ok); }), 1);
    for (unsigned long i = 0; i < kMessages.GetNumItems(); ++i)
        EXPECT_NE(kMessages[i]->lpText, lpGone) << i;
    W().World()->RemoveMessageNamed(0.0f, L"notice");
    W().Step(0.1f);
}

TEST_F(ScriptResources, AnimationsAndTheirInstances)
{
    CEngine_Animation_System& kAnimations = W().Animations();
    const unsigned long dwBefore = kAnimations.GetNumRegisteredAnimationInstances();
    {
        TObject<CScript_Animation> a(kLeverAnimation, &W().Record());
        ASSERT_TRUE(a->GetAnimation().IsValid());
        EXPECT_EQ(a->GetAnimationInstance()->GetAnimation(), static_cast<CEngine_AnimationSet*>(a->GetAnimation()));
        // Taken before the copy below, which must add exactly one reference: the handle shares the
        // animation set and does not duplicate it.
        const unsigned long dwReferences = a->GetAnimationInstance()->GetAnimation().GetHandle()->GetRefCount();
        {
            CEngine_AnimationSetRef hCopy = a->GetAnimation();
            EXPECT_EQ(hCopy.GetHandle()->GetRefCount(), dwReferences + 1);
        }
        // The system now knows an instance that belongs to the object, so the object has to
        // unregister it when the block ends; otherwise MoveTime below would work on a destroyed
        // instance.
        ASSERT_EQ(kAnimations.RegisterAnimationInstance(a->GetAnimationInstance(), 0), Res_Ok);
        EXPECT_EQ(kAnimations.GetNumRegisteredAnimationInstances(), dwBefore + 1);
    }
    EXPECT_EQ(kAnimations.GetNumRegisteredAnimationInstances(), dwBefore) << "unregistered with its object";
    kAnimations.MoveTime(0.1f);

    // Without a world, or with a path that names nothing, the handle stays empty.
    W().Use(World_NotCreated);
    SScriptInitData kNoWorld = W().Record();
    kNoWorld.lpWorld = nullptr;
    W().Reset();
    TObject<CScript_Animation> kNone(kLeverAnimation, &kNoWorld);
    EXPECT_FALSE(kNone->GetAnimation().IsValid());
    // The tail is the path that loaded above; the leading .. parts alone make the difference.
    TObject<CScript_Animation> kUp(L"..\\..\\animations\\kyr\\level_a\\lever.animation", &W().Record());
    EXPECT_FALSE(kUp->GetAnimation().IsValid());
}

TEST_F(ScriptResources, MusicKeepsItsName)
{
    TObject<CScript_Music> m(L"music\\kyr\\level_a.ogg");
    EXPECT_STREQ(m->GetName(), L"music\\kyr\\level_a.ogg");
    TObject<CScript_Music> kEmpty;
    // The comparison fails on null, so a music object without a text must give an empty name.
    EXPECT_STREQ(kEmpty->GetName(), L"");
}

TEST_F(ScriptResources, SoundPlayIsHeard)
{
    // Needs both the device and a capture file, as the test judges playback by what was recorded.
    if (!W().Audio() || CapturePath().empty())
        GTEST_SKIP() << "no test sound device";
    TObject<CScript_Sound> s(kHum, &W().Record());
    ASSERT_EQ(s->IsLoaded(), 1);
    EXPECT_EQ(s->GetSound()->IsPlaying(), 0) << "stopped after Set";
    EXPECT_EQ(s->Play(0), Res_Ok);
    EXPECT_TRUE(HasSound(ListenToCapture(CapturePath(), 300)));
    EXPECT_EQ(s->Stop(), Res_Ok);
    EXPECT_EQ(s->GetSound()->IsPlaying(), 0);

    TObject<CScript_Sound> kUnknown(L"sounds\\kyr\\no_such.wav", &W().Record());
    EXPECT_EQ(kUnknown->IsLoaded(), 0);
    // Playing a sound that did not load is quietly accepted, so scripts go on when a file is
    // missing.
    EXPECT_EQ(kUnknown->Play(0), Res_Ok);
    TObject<CScript_Sound> kUp(L"..\\sounds\\entities\\hum.wav", &W().Record());
    EXPECT_EQ(kUp->IsLoaded(), 0);
}

TEST_F(ScriptResources, SoundListsSkipUnknownSounds)
{
    if (!W().Audio())
        GTEST_SKIP() << "no test sound device";
    TObject<CScript_SoundList> l(kTestFive, &W().Record());
    ASSERT_EQ(l->GetNumSounds(), 3u) << "five lines, two of them unknown";
    srand(11);
    // Replays the sequence of seed 11 without touching the real generator, so the list's choice
    // can be known in advance: a first draw of 7 would mean index 7 % 3 = 1. Nothing may call rand
    // between srand and Play, or the two drift apart.
    kyrtest::CRandReplay kReplay(11);
    const unsigned long dwPlayed = static_cast<unsigned long>(kReplay.Next()) % 3;
    EXPECT_EQ(l->Play(0), Res_Ok);
    for (unsigned long i = 0; i < 3; ++i)
        EXPECT_EQ(l->GetSound(i)->IsPlaying(), i == dwPlayed ? 1 : 0) << i;
    l->GetSound(dwPlayed)->Stop(1);

    TObject<CScript_SoundList> kMissing(L"sounds\\kyr\\lists\\no_such_list.txt", &W().Record());
    EXPECT_EQ(kMissing->GetNumSounds(), 0u);
    srand(11);
    EXPECT_EQ(kMissing->Play(0), Res_Ok);
    // After seeding afresh, the next rand must still be the first number of the sequence; a draw
    // inside Play would have used it up.
    EXPECT_EQ(rand(), kyrtest::CRandReplay(11).Next()) << "an empty list draws nothing";
    TObject<CScript_SoundList> kNoAudio(kTestFive, nullptr);
    EXPECT_EQ(kNoAudio->GetNumSounds(), 0u);
}

TEST_F(ScriptResources, ParticleEffectIsRetiredAfterItsObject)
{
    CEffects_System* lpEffects = W().Graphics()->GetEffectsSystem();
    ASSERT_NE(lpEffects, nullptr);
    CEffects_System::GameEffectNode* lpNode = nullptr;
    unsigned long long qwSerial = 0;
    {
        TObject<CScript_ParticleEffect> p(L"effects\\fire.effect", &W().Record());
        lpNode = p->GetGameEffect();
        ASSERT_NE(lpNode, nullptr);
        EXPECT_EQ(lpNode->bAlive, 1);
        // The position pointer refers to the node's own field, so the effect follows no other
        // object; it starts at x = 0 with unit axes.
        EXPECT_EQ(lpNode->lpPosition, &lpNode->kPosition) << "free";
        EXPECT_EQ(lpNode->kPosition.x, 0.0f);
        EXPECT_EQ(lpNode->kRight.x, 1.0f);
        EXPECT_EQ(lpNode->kUp.y, 1.0f);
        EXPECT_EQ(lpNode->kFront.z, 1.0f);
        qwSerial = lpNode->qwSerial;
    }
    // Destroying the object only marks the node as dead. The node stays readable, and its reuse is
    // left to Move_Effects, which changes the serial.
    EXPECT_EQ(lpNode->bAlive, 0);
    lpEffects->Move_Effects(0.016f, lpEffects->GetLayer(0));
    lpEffects->Move_Effects(0.016f, lpEffects->GetLayer(0));
    EXPECT_NE(lpNode->qwSerial, qwSerial) << "back in the pool";

    TObject<CScript_ParticleEffect> kNoGraphics(L"effects\\fire.effect", nullptr);
    EXPECT_EQ(kNoGraphics->GetGameEffect(), nullptr);
    TObject<CScript_Camera> c(L"anything", &W().Record());
    EXPECT_EQ(c->Set(L"x", nullptr), Res_Ok);
}

// resources.script names one object of each type; its saved section holds
// the value types' blocks and the item holder's, and no line of the
// resource types, which a load reads past.
TEST_F(ScriptResources, ResourcesAreNotStored)
{
    CSampleScript kScript(W().Scripts(), L"scripts\\kyr\\tests\\resources.script");
    CEngine_ScriptData* d = kScript.Data();
    ASSERT_NE(d, nullptr);
    // Sixteen objects, yet only nine blocks are expected in the saved section below.
    ASSERT_EQ(d->GetNumObjects(), 16u);
    CFile_Parser kText;
    CFile_Saver kSaver;
    kSaver.SaveToMemory(&kText, 0);
    ASSERT_EQ(W().Scripts().SendMessageToObjects(d, 5, 0, &kSaver), Res_Ok);
    kSaver.Close();
    Lines kObjects;
    // Keeps the type names alone: the prefix with its trailing blank is 11 characters long, so
    // substr(11) starts right at the name.
    for (const std::wstring& k : TObject<CScript_Int>::LinesOf(kText))
        if (k.compare(0, 11, L"addobject: ") == 0)
            kObjects.push_back(k.substr(11));
    const Lines kExpected = {L"int",        L"bool",    L"float", L"floatinterval", L"objectname",
                             L"objectname", L"vector3", L"color", L"itemholder"};
    EXPECT_EQ(kObjects, kExpected);

    CSampleScript kLoaded(W().Scripts(), L"scripts\\kyr\\tests\\resources.script");
    ASSERT_NE(kLoaded.Data(), nullptr);
    // Back to the start of the section, as the load reads from the parser's current offset.
    kText.SetOffset(0);
    ASSERT_EQ(W().Scripts().SendMessageToObjects(kLoaded.Data(), 4, 0, &kText), Res_Ok);
    void* lpSlot = kLoaded.Data()->GetObjectW(0, nullptr);
    ASSERT_NE(lpSlot, nullptr);
    EXPECT_EQ(ScriptObjectFromSlot<CScript_Int>(lpSlot)->GetInt(), 3);
}
