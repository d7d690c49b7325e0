// Random brush settings and points, also NaN, infinite, negative and huge
// ones, through the stroke entry: every height stays in [-15, 40], the
// locked sector keeps its heights and masks, and nothing writes past the
// grid or the masks (the checking heap watches the blocks' ends).
#include "plugin_world_test_tools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

TEST(TerrainFuzz, RandomBrushesStayInsideTheGridAndTheMasks)
{
    worldtools::SEditedMap m(3, 2, true);
    CKyr_TerrainEditor& e = m.kEditor;
    e.Edit_FillLayer(2, 0, 4, 77, 1);
    m.kInfo.LockSector(2, 0);
    ASSERT_NE(m.Layer(2, 0, 4), nullptr);
    auto LockedHeights = [&m] {
        std::vector<float> v;
        for (unsigned long z = 0; z < 16; ++z)
            for (unsigned long x = 33; x < 48; ++x)
                v.push_back(m.At(x, z));
        return v;
    };
    const std::vector<float> kLocked = LockedHeights();
    const std::vector<unsigned char> kLockedMask(m.Layer(2, 0, 4)->aMask, m.Layer(2, 0, 4)->aMask + 4096);
    std::mt19937 r(120);
    const float kOdd[] = {std::nanf(""), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), 1e30f, -1e30f, 0.0f, -0.0f, 1e-30f};
    auto Value = [&](float fLo, float fHi) {
        return r() % 8 == 0 ? kOdd[r() % 8] : std::uniform_real_distribution<float>(fLo, fHi)(r);
    };
    for (int i = 0; i < 3000; ++i)
    {
        e.SetTerrainBrushType(r() % 14);
        e.SetTerrainBrushShape(r() % 10 == 0 ? 1 : 0);
        e.SetTerrainBrushSize(Value(-20.0f, 200.0f));
        e.SetTerrainBrushHeight(Value(-100.0f, 100.0f));
        e.SetTerrainBrushSharpness(Value(-0.5f, 1.5f));
        e.SetTerrainBrushOpacity(Value(-0.5f, 1.5f));
        e.SetMaterial(r() % 5 == 0 ? r() : r() % 96, nullptr);
        e.Edit_Modify(CMath_Vector3(Value(-100.0f, 250.0f), Value(-50.0f, 80.0f), Value(-100.0f, 200.0f)));
        if (r() % 50 == 0)
            r() % 2 ? e.Undo_Restore() : e.Undo_Redo();
    }
    for (unsigned long z = 0; z < 33; ++z)
        for (unsigned long x = 0; x < 49; ++x)
        {
            ASSERT_FALSE(std::isnan(m.At(x, z))) << x << ", " << z;
            ASSERT_GE(m.At(x, z), -15.0f);
            ASSERT_LE(m.At(x, z), 40.0f);
        }
    EXPECT_EQ(LockedHeights(), kLocked);
    ASSERT_NE(m.Layer(2, 0, 4), nullptr);
    EXPECT_EQ(std::vector<unsigned char>(m.Layer(2, 0, 4)->aMask, m.Layer(2, 0, 4)->aMask + 4096), kLockedMask);
}
