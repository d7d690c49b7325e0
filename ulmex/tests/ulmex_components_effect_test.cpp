// Effect and lens-flare components with the real effects system of a
// graphics system that has no device: the instance the loader takes and
// binds, switching it, the opacity channel, the running flags that Destroy
// and Remove clear, and the flare from the flare library.
#include "ulmex_test_animations.h"
#include "ulmex_test_components.h"

#include "core_test_particles.h"

using namespace entity_test;

namespace
{
typedef EM::CEM_Entity_Effect Effect;
typedef EM::CEM_Entity_Flare Flare;
typedef CEffects_System::GameEffectNode Instance;

const wchar_t* const kFireEffect = L"effects\\fire.effect";
const wchar_t* const kSampleFlare = L"effects\\flares\\sample.flare";

// The graphics system has to be handed to the manager before Build, because the loader takes
// effect instances and flares from its effects system. Trees that hold such instances must be
// destroyed while kGraphics still exists, and as a member of this class it ends before the members
// of the base.
class EffectComponent : public CComponentLoaderTest
{
protected:
    particles_test::CBareSystem kGraphics;
    CEffects_System* lpEffects = nullptr;

    void SetUp() override
    {
        lpEffects = kGraphics.GetEffectsSystem();
        ASSERT_NE(lpEffects, nullptr);
        Start(&kGraphics, nullptr);
    }
    unsigned long AddEffect(const wchar_t* lpFile, const wchar_t* lpName = nullptr)
    {
        return AddNode(L"Effect", L"effectfile", lpFile, lpName);
    }
    // A free-standing instance of the fire effect at the head of layer 0.
    Instance* AddInstance()
    {
        // The pointer stays null when no instance is added, so callers check the result before
        // they use it.
        Instance* lpNode = nullptr;
        lpEffects->Effect_Game_Add(&lpNode, lpEffects->GetEffectManager()->CreateResource(kFireEffect, 0),
                                   lpEffects->GetLayer(0), 0);
        if (lpNode)
            lpNode->SetFree();
        return lpNode;
    }
};
} // namespace

TEST_F(EffectComponent, TheLoaderBindsASwitchedOffInstanceToTheEntity)
{
    AddEffect(kFireEffect, L"fire");
    ASSERT_NE(Build(), nullptr);
    Effect* lpEffect = lpTop->lpEffects;
    ASSERT_NE(lpEffect, nullptr);
    EXPECT_STREQ(lpEffect->GetName(), L"fire");
    EXPECT_EQ(lpEffect->lpEffectsSystem, lpEffects);
    Instance* lpInstance = lpEffect->GetInstance();
    ASSERT_NE(lpInstance, nullptr);
    EXPECT_EQ(lpEffects->GetLayer(0)->lpActiveEffects, lpInstance) << "layer 0, at the head of its list";
    EXPECT_EQ(lpInstance->bAlive, 1);
    EXPECT_EQ(lpInstance->bActive, 0);
    EXPECT_EQ(lpEffect->IsActive(), 0);
    // The instance keeps pointers into the entity's vsGlobal and no copies. That is why it follows
    // MoveTime by itself, and why it must be ended before the entity's storage serves something
    // else.
    EXPECT_EQ(lpInstance->lpPosition, &lpTop->vsGlobal.kPosition);
    EXPECT_EQ(lpInstance->lpRight, &lpTop->vsGlobal.kRight);
    EXPECT_EQ(lpInstance->lpUp, &lpTop->vsGlobal.kUp);
    EXPECT_EQ(lpInstance->lpFront, &lpTop->vsGlobal.kFront);
    CMath_VectorSpace vsWorld;
    vsWorld.Reset();
    vsWorld.kPosition = CMath_Vector3(3, 4, 5);
    lpTop->MoveTime(0.016f, &vsWorld);
    EXPECT_TRUE(Near(*lpInstance->lpPosition, CMath_Vector3(3, 4, 5))) << "the instance follows without a call";
    EXPECT_EQ(kManager.GetCreationCounter(EM::Count_Effects).dwCount, 1u);

    // Switching reaches the instance.
    EXPECT_EQ(lpEffect->Activate(), Res_Ok);
    EXPECT_EQ(lpEffect->IsActive(), 1);
    EXPECT_EQ(lpInstance->bActive, 1);
    EXPECT_EQ(lpEffects->GetLayer(0)->bActivationPending, 1);
    EXPECT_EQ(lpEffect->Deactivate(), Res_Ok);
    EXPECT_EQ(lpEffect->IsActive(), 0);
    EXPECT_EQ(lpInstance->bActive, 0);

    // Removing the entity ends its instance.
    DestroyTop();
    // The instance node belongs to the effects system and not to the entity, so its flag can still
    // be read after the tree is gone.
    EXPECT_EQ(lpInstance->bAlive, 0);
}

TEST_F(EffectComponent, AMissingEffectFileEndsTheScanAndNoEffectsSystemGivesNoInstance)
{
    // The node without a file comes first and stops the scan of this entity, so "later" is never
    // built although its file is good. The child has a scan of its own, which makes its effect the
    // only one counted.
    AddEffect(nullptr, L"nofile");
    AddEffect(kFireEffect, L"later");
    unsigned long dwChild = g.Entity(dwEntity, L"child");
    g.Text(g.Node(L"Effect", {{dwChild, 0}}), L"effectfile", kFireEffect);
    ASSERT_NE(Build(), nullptr);
    EXPECT_EQ(lpTop->lpEffects, nullptr);
    ASSERT_NE(lpTop->lpEntities, nullptr);
    EXPECT_NE(lpTop->lpEntities->lpEffects, nullptr) << "other entities still get theirs";
    EXPECT_EQ(kManager.GetCreationCounter(EM::Count_Effects).dwCount, 1u);
    // lpTop is about to hold a tree of another manager, so the first tree has to go back to its
    // own manager now.
    kManager.DestroyEntity(lpTop);

    EM kBare; // no graphics system
    kBare.Create(nullptr, nullptr, nullptr, nullptr);
    lpTop = kBare.CreateEntityFromMemory(&g.kGraph);
    ASSERT_NE(lpTop, nullptr);
    // Without an effects system the component is still created with its place in the list; it just
    // has no instance behind it.
    Effect* lpEffect = lpTop->lpEntities->lpEffects;
    ASSERT_NE(lpEffect, nullptr);
    EXPECT_EQ(lpEffect->lpEffectsSystem, nullptr);
    EXPECT_EQ(lpEffect->GetInstance(), nullptr);
    // kBare ends with this test and the fixture destroys through kManager, so the tree is returned
    // here and lpTop is cleared to keep TearDown off it.
    kBare.DestroyEntity(lpTop);
    lpTop = nullptr;
}

TEST_F(EffectComponent, WithoutAnEffectsSystemOnlyTheFlagChanges)
{
    Instance* lpInstance = AddInstance();
    ASSERT_NE(lpInstance, nullptr);
    // A new instance starts switched on. It is switched off first so that an Activate that reached
    // it would show in bActive.
    lpEffects->Effect_Game_DeActivate(lpInstance);
    Effect kEffect;
    kEffect.SetInstance(lpInstance); // an instance, but no system to switch it with
    EXPECT_EQ(kEffect.Activate(), Res_Ok);
    EXPECT_EQ(kEffect.IsActive(), 1);
    EXPECT_EQ(lpInstance->bActive, 0);
    EXPECT_EQ(kEffect.Deactivate(), Res_Ok);
    EXPECT_EQ(kEffect.IsActive(), 0);
    EXPECT_EQ(kEffect.Destroy(), Res_Ok);
    EXPECT_EQ(lpInstance->bAlive, 1) << "Destroy needs the effects system";
    // The instance is still alive and is not this component's to end, so it is detached before
    // kEffect goes out of scope.
    kEffect.SetInstance(nullptr);
}

TEST_F(EffectComponent, DestroyEndsTheLaterInstancesOfTheLayerRemoveOnlyItsOwn)
{
    // The layer's list runs newest first: c, b, a.
    Instance* a = AddInstance();
    Instance* b = AddInstance();
    Instance* c = AddInstance();
    ASSERT_TRUE(a && b && c);
    ASSERT_EQ(lpEffects->GetLayer(0)->lpActiveEffects, c);
    ASSERT_EQ(c->lpNext, b);

    // Remove clears the alive flag of b alone, with a living neighbour on either side to prove it.
    Effect kRemoved;
    kRemoved.lpEffectsSystem = lpEffects;
    kRemoved.SetInstance(b);
    kRemoved.Activate();
    EXPECT_EQ(kRemoved.Remove(), Res_Ok);
    EXPECT_EQ(kRemoved.IsActive(), 0);
    EXPECT_EQ(b->bAlive, 0);
    EXPECT_EQ(a->bAlive, 1);
    EXPECT_EQ(c->bAlive, 1);

    // b is brought back by hand for the second half. Move_Time has not run since Remove, so b is
    // still linked between c and a and Destroy meets the same list.
    b->bAlive = 1;
    Effect kDestroyed;
    kDestroyed.lpEffectsSystem = lpEffects;
    kDestroyed.SetInstance(b);
    // Destroy starts at its own instance and goes on along lpNext. From b that ends b and a, while
    // c in front of it is never reached.
    EXPECT_EQ(kDestroyed.Destroy(), Res_Ok);
    EXPECT_EQ(b->bAlive, 0);
    EXPECT_EQ(a->bAlive, 0) << "linked after b";
    EXPECT_EQ(c->bAlive, 1) << "linked before b";
    kRemoved.SetInstance(nullptr);
    kDestroyed.SetInstance(nullptr);
}

TEST_F(EffectComponent, AnInstanceThatEndedAndServesAnotherOwnerIsLeftAlone)
{
    AddEffect(kFireEffect, L"fire");
    ASSERT_NE(Build(), nullptr);
    Effect* lpEffect = lpTop->lpEffects;
    Instance* lpOld = lpEffect->GetInstance();
    ASSERT_NE(lpOld, nullptr);
    lpOld->bAlive = 0; // a timed effect ends by itself
    // Move_Time takes the ended node out of its layer and gives it back to the pool. Without this
    // step AddInstance would get a different node and the reuse could not be tested.
    lpEffects->Move_Time(0.016f);
    Instance* lpOther = AddInstance(); // the pool hands the node to someone else
    ASSERT_NE(lpOther, nullptr);
    ASSERT_EQ(lpOther, lpOld) << "the pool reuses the node";
    // The component was never told that its instance ended, yet it no longer hands out the reused
    // node. Activate, Deactivate, Destroy and the final Remove all have to keep to that.
    EXPECT_EQ(lpEffect->GetInstance(), nullptr);
    lpEffect->Activate();
    EXPECT_EQ(lpOther->bActive, 1) << "untouched by the old owner";
    // The new instance was active from the start, so this is the call where a wrong write to the
    // other owner's node would become visible.
    lpEffect->Deactivate();
    EXPECT_EQ(lpOther->bActive, 1);
    lpEffect->Destroy();
    EXPECT_EQ(lpOther->bAlive, 1);
    DestroyTop(); // its Remove must not end the new owner's instance
    EXPECT_EQ(lpOther->bAlive, 1);
}

TEST_F(EffectComponent, OpacityChannelIsPassedOnUnclampedAndLinkingResetsIt)
{
    CTestFiles kFiles;
    CEngine_Animation_System kSystem;
    CEngine_AnimationSetRef hSet;
    // The value lies above 1 so that any clamp on the way to the instance would be noticed. The
    // set animates the name "fire", which is why both nodes below carry it.
    ASSERT_TRUE(LoadAnimationSet(kFiles, kSystem, hSet, {{L"fire", {{L"opacity", 1.7f}}, {}}}));
    AddEffect(kFireEffect, L"fire");
    unsigned long dwFlare = g.Node(L"Lens Flare", {{dwEntity, 0}});
    g.Text(dwFlare, L"flarefile", kSampleFlare).Text(dwFlare, L"nodename", L"fire");
    ASSERT_NE(Build(), nullptr);
    Effect* lpEffect = lpTop->lpEffects;
    Flare* lpFlare = lpTop->lpFlares;
    ASSERT_TRUE(lpEffect && lpFlare);

    // Without a set linking only resets the opacity.
    lpEffect->fOpacity = 0.25f;
    lpFlare->fOpacity = 0.25f;
    lpEffect->LinkAnimations();
    lpFlare->LinkAnimations();
    EXPECT_FLOAT_EQ(lpEffect->fOpacity, 1.0f);
    EXPECT_FLOAT_EQ(lpFlare->fOpacity, 1.0f);
    // UpdateAnimations hands the component's opacity to the instance even when no set is bound,
    // here the 1.0 that linking put back.
    lpEffect->UpdateAnimations(0.0f);
    EXPECT_FLOAT_EQ(lpEffect->GetInstance()->fOpacity, 1.0f);

    // Both are cast to the shared base because a braced list in a loop needs one element type. The
    // set is assigned before linking, since linking is what binds the opacity channel.
    for (EM::CEM_EntityNode* lpNode :
         {static_cast<EM::CEM_EntityNode*>(lpEffect), static_cast<EM::CEM_EntityNode*>(lpFlare)})
    {
        lpNode->hAnimationSet = hSet;
        lpNode->LinkAnimations();
        lpNode->UpdateAnimations(0.0f);
    }
    EXPECT_FLOAT_EQ(lpEffect->fOpacity, 1.7f);
    EXPECT_FLOAT_EQ(lpEffect->GetInstance()->fOpacity, 1.7f);
    EXPECT_FLOAT_EQ(lpFlare->fOpacity, 1.7f);
    lpEffect->fOpacity = 0.5f;
    // Linking again overwrites 0.5 with 1 and keeps a valid channel; the animated 1.7 would return
    // only with the next UpdateAnimations.
    lpEffect->LinkAnimations();
    EXPECT_FLOAT_EQ(lpEffect->fOpacity, 1.0f);
    EXPECT_TRUE(lpEffect->anOpacity.IsValid());
    DestroyTop(); // the nodes let go of the set before the animation system ends
}

TEST_F(EffectComponent, FlaresComeFromTheFlareLibraryAndAMissingPathEndsTheScan)
{
    unsigned long dwFlare = g.Node(L"Lens Flare", {{dwEntity, 0}});
    // The name has 20 letters and only the first 15, up to "o", are kept.
    g.Text(dwFlare, L"flarefile", kSampleFlare).Text(dwFlare, L"nodename", L"abcdefghijklmnopqrst");
    g.Node(L"Lens Flare", {{dwEntity, 0}}); // no "flarefile": ends the scan
    // This node is complete but stands behind the one without a path, so the entity ends up with a
    // single flare.
    g.Text(g.Node(L"Lens Flare", {{dwEntity, 0}}), L"flarefile", kSampleFlare);
    ASSERT_NE(Build(), nullptr);
    Flare* lpFlare = lpTop->lpFlares;
    ASSERT_NE(lpFlare, nullptr);
    EXPECT_EQ(lpTop->lpFlares->lpNext, nullptr);
    EXPECT_EQ(lpFlare->lpEffectsSystem, lpEffects);
    // Asking the library for the same path again yields the same object, so comparing pointers
    // shows that the loader took the flare from there.
    EXPECT_EQ(lpFlare->lpFlare, lpEffects->GetFlareManager()->CreateResource(kSampleFlare, 0));
    EXPECT_STREQ(lpFlare->GetName(), L"abcdefghijklmno");
    EXPECT_FLOAT_EQ(lpFlare->fOpacity, 1.0f);
    EXPECT_EQ(kManager.GetCreationCounter(EM::Count_Flares).dwCount, 1u);
    lpFlare->CalculateObjectAABB();
    EXPECT_TRUE(Near(lpFlare->aabbBox.kMaximum, CMath_Vector3(0.01f, 0.01f, 0.01f)));
    EXPECT_EQ(lpFlare->Destroy(), Res_Ok);
    EXPECT_EQ(lpFlare->lpFlare, nullptr);
}
