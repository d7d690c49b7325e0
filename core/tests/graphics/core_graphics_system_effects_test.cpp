// The graphics system owns the one effects system: it makes it with its
// pointers set and takes it through device loss and reset.
#include "core_effects_system.h"
#include "core_test_graphics.h"

using namespace graphics_test;

namespace
{
// Stands in the effects system's resource list and counts the calls that reach it.
class CCountingResource : public CSys_Resource
{
public:
    Result Create(unsigned long) override { return Res_Ok; }
    Result Destroy() override { return Res_Ok; }
    Result Invalidate() override
    {
        ++dInvalidated;
        return Res_Ok;
    }
    Result Restore() override
    {
        ++dRestored;
        return Res_Ok;
    }
    int dInvalidated = 0;
    int dRestored = 0;
};

class GraphicsEffects : public CGraphicsFixture
{
};
} // namespace

TEST_F(GraphicsEffects, DeviceResetReachesTheEffectsSystem)
{
    CEffects_System* lpEffects = lpSystem->GetEffectsSystem();
    ASSERT_NE(lpEffects, nullptr);
    EXPECT_EQ(lpEffects->GetGraphicsSystem(), lpSystem);
    EXPECT_EQ(lpEffects->GetSpriteRenderer(), lpSystem->GetSpriteRenderer());
    // Made with new because the list takes ownership: Destroy below deletes it, so the test does
    // not.
    CCountingResource* lpResource = new CCountingResource;
    CORE_TEMPLATES_TRACK(lpResource, sizeof(CCountingResource));
    ASSERT_NE(lpEffects->kResources.Add(lpResource), nullptr);
    // One loss and one reset, called directly without touching the device, must each arrive
    // exactly once.
    lpSystem->InvalidateAll();
    lpSystem->RestoreAll();
    // The counters are read before Destroy, since lpResource points to freed memory afterwards.
    EXPECT_EQ(lpResource->dInvalidated, 1);
    EXPECT_EQ(lpResource->dRestored, 1);
    EXPECT_EQ(lpEffects->Destroy(), Res_Ok);
    EXPECT_EQ(lpEffects->kResources.GetNumItems(), 0u) << "Destroy deletes the resource list";
}
