// Layer painting, sector and map fills, activation, hidden content and the
// layer queries on a 3 x 2 map of 48-m sectors (texels of 0.75 m).
#include "plugin_world_test_tools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using worldtools::SEditedMap;

namespace
{
// The centre of texel (u, v) of sector (i, j).
CMath_Vector3 Texel(unsigned long i, unsigned long j, unsigned long u, unsigned long v)
{
    // u counts along x and v along z; the 0.375 is half a texel and moves the point from the
    // texel's corner to its centre. Texel(1, 0, 10, 20) gives x = 48 + 7.5 + 0.375 = 55.875 and z
    // = 15 + 0.375 = 15.375.
    return CMath_Vector3(48.0f * float(i) + 0.75f * float(u) + 0.375f, 0.0f,
                         48.0f * float(j) + 0.75f * float(v) + 0.375f);
}

// Lookup textures lent to the displayed sectors.
unsigned long TexturesInUse(CKyr_Terrain& t)
{
    unsigned long n = 0;
    // The count runs over the terrain's pool of lookup textures and not over the slots, so a
    // texture taken from a slot leaves the count once its bInUse is cleared.
    for (unsigned long i = 0; i < t.GetNumLookupTextures(); ++i)
        n += t.GetLookupTexture(i)->bInUse ? 1 : 0;
    return n;
}

// Shows sector (x, z) in slot i with lookup textures of layers k0 ... k1 - 1.
void Display(CKyr_Terrain& t, unsigned long i, int x, int z, unsigned long k0, unsigned long k1)
{
    // The slot's coordinates are set by hand before the layers are created, and the sector's z
    // goes into the slot's Y. The range is half open: 0 and 96 create layers 0 to 95.
    CKyr_Terrain::CSector* s = t.GetSlot(i);
    s->SetX(x);
    s->SetY(z);
    for (unsigned long k = k0; k < k1; ++k)
        t._CreateLayer(s, k);
}
} // namespace

TEST(TerrainPaint, WeightsFollowSharpnessAndOpacity)
{
    // Below d = s the weight is 255 whatever the opacity. From there it falls in a line to 0 at d
    // = 1, scaled by o and rounded down: s 0.5, o 0.2, d 0.75 gives 0.5 * 0.2 * 255 = 25.5, so 25.
    // The product is limited and not the opacity: o 7 at d 0.5 gives 255, where an opacity cut to
    // 1 would give 127. A NaN distance weighs 0.
    struct SCase
    {
        float s, o, d;
        int iWeight;
    } kCases[] = {
        {0.0f, 1.0f, 0.0f, 255},  {0.0f, 1.0f, 0.25f, 191}, {0.0f, 1.0f, 0.5f, 127}, {0.0f, 1.0f, 0.999f, 0},
        {0.0f, 1.0f, 1.0f, 0},    {0.0f, 0.5f, 0.0f, 127},  {0.0f, 0.5f, 0.5f, 63},  {0.5f, 0.2f, 0.0f, 255},
        {0.5f, 0.2f, 0.49f, 255}, {0.5f, 1.0f, 0.5f, 255},  {0.5f, 1.0f, 0.75f, 127}, {0.5f, 0.2f, 0.75f, 25},
        {1.0f, 0.3f, 0.0f, 255},  {1.0f, 0.3f, 0.99f, 255}, {1.0f, 1.0f, 1.0f, 0},   {0.0f, 7.0f, 0.5f, 255},
        {0.0f, -1.0f, 0.5f, 0},   {0.0f, 1.0f, std::nanf(""), 0},
    };
    SEditedMap m;
    for (const SCase& c : kCases)
    {
        m.kEditor.SetTerrainBrushSharpness(c.s);
        m.kEditor.SetTerrainBrushOpacity(c.o);
        EXPECT_EQ(m.kEditor.GetPaintWeight(c.d), c.iWeight) << "s " << c.s << " o " << c.o << " d " << c.d;
    }
}

TEST(TerrainPaint, PaintCreatesTheLayerAndWeighsEveryTexelByItsCentre)
{
    SEditedMap m;
    CKyr_TerrainEditor& e = m.kEditor;
    e.SetMaterial(4, nullptr);
    e.SetTerrainBrushType(CKyr_TerrainEditor::Brush_Paint);
    e.SetTerrainBrushSize(6.0f);
    const CMath_Vector3 p = Texel(1, 0, 10, 20); // a texel centre of sector (1, 0)
    // The stroke returns Res_Error although it paints, so the proof that it worked is the layer
    // looked up next and not the result.
    EXPECT_EQ(e.Edit_Modify(p), Res_Error);
    const CKyr_Terrain::CLayerCache* l = m.Layer(1, 0, 4);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->dwFlags & 1, 1u) << "painted to 255: active";
    for (unsigned long u = 0; u < 64; ++u)
        for (unsigned long v = 0; v < 64; ++v)
        {
            const CMath_Vector3 t = Texel(1, 0, u, v);
            // d is the squared distance over the squared radius, 6 * 6 = 36, so a texel 3 m away
            // has d = 9 / 36 = 0.25. This is the form GetPaintWeight takes, which saves a square
            // root.
            const float d = ((t.x - p.x) * (t.x - p.x) + (t.z - p.z) * (t.z - p.z)) / 36.0f;
            ASSERT_EQ(l->aMask[v + 64 * u], e.GetPaintWeight(d)) << u << ", " << v;
        }
    EXPECT_EQ(l->aMask[20 + 64 * 10], 255);
    // The brush centre lies at x = 55.875, so a radius of 6 reaches down to 49.875 and stops short
    // of the border at 48.
    EXPECT_EQ(m.Layer(0, 0, 4), nullptr) << "outside the brush's sectors";
    // Mask byte order: texel (0, 63) is byte 63, (63, 0) byte 4032.
    SEditedMap k;
    k.kEditor.SetTerrainBrushType(CKyr_TerrainEditor::Brush_Paint);
    // A radius of 0.3 is less than the 0.75 between texel centres, so each stroke touches the one
    // texel it is centred on. That makes any swap of u and v in the mask index visible.
    k.kEditor.SetTerrainBrushSize(0.3f);
    k.kEditor.Edit_Modify(Texel(0, 0, 0, 63));
    k.kEditor.Edit_Modify(Texel(0, 0, 63, 0));
    const CKyr_Terrain::CLayerCache* c = k.Layer(0, 0, 0);
    ASSERT_NE(c, nullptr);
    for (unsigned long i = 0; i < 4096; ++i)
        ASSERT_EQ(c->aMask[i], i == 63 || i == 4032 ? 255 : 0) << i;
}

TEST(TerrainPaint, EraseAndPaintEraseAboveWorkOnExistingLayersOnly)
{
    SEditedMap m;
    CKyr_TerrainEditor& e = m.kEditor;
    e.SetTerrainBrushSize(10.0f);
    e.SetMaterial(2, nullptr);
    e.SetTerrainBrushType(CKyr_TerrainEditor::Brush_Erase);
    e.Edit_Modify(Texel(0, 0, 32, 32));
    EXPECT_EQ(m.Layer(0, 0, 2), nullptr) << "erase never creates";
    e.Edit_FillLayer(0, 0, 2, 200, 1);
    // From the sector's middle the farthest texel centre is about 34 m away, well inside 100 m.
    // With sharpness 1 each texel therefore gets the full weight and the whole mask drops from 200
    // to 0.
    e.SetTerrainBrushSize(100.0f);
    e.SetTerrainBrushSharpness(1.0f);
    e.Edit_Modify(Texel(0, 0, 32, 32));
    ASSERT_NE(m.Layer(0, 0, 2), nullptr);
    EXPECT_EQ(m.Layer(0, 0, 2)->aMask[100], 0);
    EXPECT_EQ(m.Layer(0, 0, 2)->dwFlags & 1, 1u) << "erased to 0 yet active";
    // Layer 1 painted with erasing above: layer 2 drops to 255 - w, layer 3
    // absent stays absent.
    e.Edit_FillLayer(0, 0, 2, 180, 1);
    e.Edit_FillLayer(0, 0, 1, 10, 1);
    e.SetTerrainBrushSize(10.0f);
    e.SetTerrainBrushSharpness(0.0f);
    e.SetMaterial(1, nullptr);
    e.SetTerrainBrushType(CKyr_TerrainEditor::Brush_PaintEraseAbove);
    const CMath_Vector3 p = Texel(0, 0, 32, 32);
    e.Edit_Modify(p);
    for (unsigned long i = 0; i < 4096; ++i)
    {
        // The mask index is v + 64 * u, so i / 64 gives back u and i % 64 gives back v.
        const CMath_Vector3 t = Texel(0, 0, i / 64, i % 64);
        const unsigned char w = e.GetPaintWeight(((t.x - p.x) * (t.x - p.x) + (t.z - p.z) * (t.z - p.z)) / 100.0f);
        ASSERT_EQ(m.Layer(0, 0, 1)->aMask[i], std::max<int>(10, w)) << i;
        ASSERT_EQ(m.Layer(0, 0, 2)->aMask[i], std::min<int>(180, 255 - w)) << i;
    }
    EXPECT_EQ(m.Layer(0, 0, 3), nullptr);
    // On layer 95: like painting where 95 exists, nothing where it does not.
    e.SetMaterial(95, nullptr);
    e.Edit_Modify(Texel(2, 1, 5, 5));
    EXPECT_EQ(m.Layer(2, 1, 95), nullptr);
    // The fill serves to make layer 95 exist. Its value is 1 and not 0, because a fill with 0 can
    // remove a layer instead, as the test of the fills shows.
    e.Edit_FillLayer(2, 1, 95, 1, 0);
    e.Edit_Modify(Texel(2, 1, 5, 5));
    EXPECT_EQ(m.Layer(2, 1, 95)->aMask[5 + 64 * 5], 255);
    // A current layer past the table paints nothing and does not crash.
    e.SetMaterial(300, nullptr);
    // Types 6 to 11 run from Paint to Paint And Erase Above. Nothing is compared here; coming
    // through the loop is the check.
    for (unsigned long t = 6; t <= 11; ++t)
    {
        e.SetTerrainBrushType(t);
        e.Edit_Modify(Texel(0, 0, 5, 5));
    }
}

TEST(TerrainPaint, LockedSectorsAreLeftAndEraseLayerEvictsOverTheWholeBrush)
{
    SEditedMap m(3, 2, true);
    CKyr_TerrainEditor& e = m.kEditor;
    CKyr_Terrain& t = m.kTerrain;
    m.kInfo.MarkForLocking(1, 0);
    e.SetTerrainBrushType(CKyr_TerrainEditor::Brush_Paint);
    e.SetTerrainBrushSize(30.0f);
    // The point lies on the border of sectors (0, 0) and (1, 0), so the brush reaches both and the
    // lock alone tells them apart. It also reaches z = 54 in the second row, whose layer 0 the
    // fills below then set to 255.
    e.Edit_Modify(CMath_Vector3(48.0f, 0.0f, 24.0f));
    EXPECT_NE(m.Layer(0, 0, 0), nullptr);
    EXPECT_EQ(m.Layer(1, 0, 0), nullptr) << "locked";
    for (unsigned long x = 0; x < 3; ++x)
        e.Edit_FillLayer(int(x), 1, 0, 255, 1);
    // Sectors (0, 1), (1, 1) and (2, 1) are displayed with all 96 textures.
    for (unsigned long i = 0; i < 3; ++i)
        Display(t, i, int(i), 1, 0, 96);
    ASSERT_EQ(TexturesInUse(t), 3u * 96u);
    // Erase Layer at (60, 70): sector (1, 1) loses layer 0; the brush
    // reaches (0, 1) and (2, 1), whose layer-0 textures are evicted too.
    e.SetTerrainBrushType(CKyr_TerrainEditor::Brush_EraseLayer);
    e.SetTerrainBrushSize(50.0f);
    // x = 60 and z = 70 lie in sector (1, 1). The border to sector 0 is 12 m away and the one to
    // sector 2 is 36 m, both within the 50 m of the brush. The mask goes in the sector under the
    // point, the textures go in the three displayed sectors.
    EXPECT_EQ(e.Edit_Modify(CMath_Vector3(60.0f, 0.0f, 70.0f)), Res_Error);
    EXPECT_EQ(m.Layer(1, 1, 0), nullptr);
    EXPECT_NE(m.Layer(0, 1, 0), nullptr);
    EXPECT_NE(m.Layer(2, 1, 0), nullptr);
    EXPECT_EQ(TexturesInUse(t), 3u * 95u);
    for (unsigned long i = 0; i < 3; ++i)
        EXPECT_EQ(t.GetSlot(i)->lpTextures[0], nullptr) << i;
    // Paint And Erase Above on layer 90: layers 90 ... 95 of the three.
    e.SetMaterial(90, nullptr);
    e.SetTerrainBrushType(CKyr_TerrainEditor::Brush_PaintEraseAbove);
    e.Edit_Modify(CMath_Vector3(60.0f, 0.0f, 70.0f));
    // Each slot had 95 textures left and gives up six more, 90 to 95, which leaves 89.
    EXPECT_EQ(TexturesInUse(t), 3u * 89u);
    // Erase All Layers: everything of the brush's sectors.
    e.SetTerrainBrushType(CKyr_TerrainEditor::Brush_EraseAllLayers);
    // With a radius of 1 the brush stays inside sector (1, 1), so slot 1 gives back its 89
    // textures and the other two slots keep theirs.
    e.SetTerrainBrushSize(1.0f);
    e.Edit_Modify(CMath_Vector3(60.0f, 0.0f, 70.0f));
    EXPECT_EQ(TexturesInUse(t), 2u * 89u);
    EXPECT_EQ(t.GetSlot(1)->lpTextures[5], nullptr);
    EXPECT_EQ(m.Layer(0, 1, 0) != nullptr, true);
}

TEST(TerrainPaint, FillsAndTheWholeMapFill)
{
    SEditedMap m;
    CKyr_TerrainEditor& e = m.kEditor;
    EXPECT_EQ(e.Edit_FillLayer(0, 0, 3, 0x1234, 0), Res_Ok);
    ASSERT_NE(m.Layer(0, 0, 3), nullptr);
    EXPECT_EQ(m.Layer(0, 0, 3)->aMask[777], 0x34) << "the low byte";
    EXPECT_EQ(m.Layer(0, 0, 3)->dwFlags, 0u) << "no optimisation asked";
    // A fill with 0 and optimisation asked for removes the layer, so no empty mask stays behind.
    EXPECT_EQ(e.Edit_FillLayer(0, 0, 3, 0, 1), Res_Ok);
    EXPECT_EQ(m.Layer(0, 0, 3), nullptr);
    m.kInfo.LockSector(2, 1);
    EXPECT_EQ(e.Edit_FillLayer(2, 1, 3, 255, 1), Res_Ok);
    EXPECT_EQ(m.Layer(2, 1, 3), nullptr) << "locked";
    // A sector outside the map is passed over with Res_Ok, unlike Edit_Optimize_LayersInSector,
    // which returns Res_Error for one.
    for (int x : {-1, 3, 1000})
        EXPECT_EQ(e.Edit_FillLayer(x, 0, 3, 255, 1), Res_Ok);
    EXPECT_EQ(e.Edit_FillLayer(CMath_Vector3(60.0f, 0.0f, 50.0f), 7, 99, 1), Res_Ok);
    EXPECT_EQ(m.Layer(1, 1, 7)->aMask[0], 99);
    EXPECT_EQ(m.Layer(1, 1, 7)->dwFlags & 1, 1u);
    // The map fill: every unlocked sector one full layer, the locked one an
    // empty layer, nothing else.
    e.Edit_FillLayer(2, 1, 9, 255, 0); // not reached by the lock: set directly below
    // AddLayerToSector goes past the editor and its lock. Layer 9 now stands in the locked sector,
    // so the loop below also shows that the map fill clears locked sectors.
    m.kTerrain.AddLayerToSector(2, 1, 9)->aMask[0] = 9;
    EXPECT_EQ(e.Edit_FillMap(5), Res_Ok);
    for (unsigned long z = 0; z < 2; ++z)
        for (unsigned long x = 0; x < 3; ++x)
            for (unsigned long k = 0; k < 96; ++k)
            {
                const CKyr_Terrain::CLayerCache* l = m.Layer(x, z, k);
                ASSERT_EQ(l != nullptr, k == 5) << x << " " << z << " " << k;
                if (!l)
                    continue;
                const bool bLocked = x == 2 && z == 1;
                EXPECT_EQ(l->aMask[2000], bLocked ? 0 : 255);
                EXPECT_EQ(l->dwFlags & 1, bLocked ? 0u : 1u);
            }
    // An index past the last layer, 95, is no error: the old layers are removed and none is put in
    // their place.
    EXPECT_EQ(e.Edit_FillMap(96), Res_Ok);
    EXPECT_EQ(e.Edit_FillMap(0xFFFFFFFF), Res_Ok);
    for (unsigned long i = 0; i < 6; ++i)
        for (unsigned long k = 0; k < 96; ++k)
            ASSERT_EQ(m.Layer(i % 3, i / 3, k), nullptr);
}

TEST(TerrainPaint, ActivationThresholdsAndHiddenContent)
{
    SEditedMap m;
    CKyr_TerrainEditor& e = m.kEditor;
    // Mode 0: a maximum of 20 activates, 19 does not.
    e.Edit_FillLayer(0, 0, 1, 19, 1);
    e.Edit_FillLayer(0, 0, 2, 20, 1);
    EXPECT_EQ(m.Layer(0, 0, 1)->dwFlags & 1, 0u);
    EXPECT_EQ(m.Layer(0, 0, 2)->dwFlags & 1, 1u);
    // Mode 1: (1 + k / 32) mean / max >= 0.03. One texel of 255 and the
    // rest n gives mean = (255 + 4095 n) / 4096 rounded down.
    struct SCase
    {
        unsigned long k;
        unsigned char n;
        bool bActive;
    } kCases[] = {{0, 7, false}, {0, 8, true}, {31, 3, false}, {31, 4, true}, {64, 2, false}, {64, 3, true}};
    for (const SCase& c : kCases)
    {
        CKyr_Terrain::CLayerCache* l = m.kTerrain.AddLayerToSector(1, 0, c.k);
        std::memset(l->aMask, c.n, 4096);
        l->aMask[0] = 255;
        // Optimising can set the active bit but does not clear it, so each case starts from
        // cleared flags and deletes its layer afterwards.
        l->dwFlags = 0;
        EXPECT_EQ(e.Edit_Optimize_LayersInSector(1, 0, 1), Res_Ok);
        EXPECT_EQ((l->dwFlags & 1) != 0, c.bActive) << c.k << " " << int(c.n);
        m.kTerrain.DeleteLayerFromSector(1, 0, c.k);
    }
    // The bit is never cleared.
    std::memset(m.Layer(0, 0, 2)->aMask, 0, 4096);
    e.Edit_Optimize_LayersInSector(0, 0, 0);
    EXPECT_EQ(m.Layer(0, 0, 2)->dwFlags & 1, 1u);
    EXPECT_EQ(e.Edit_Optimize_LayersInSector(-1, 0, 0), Res_Error);
    EXPECT_EQ(e.Edit_Optimize_LayersInSector(3, 0, 0), Res_Error);
    EXPECT_EQ(e.Edit_Optimize_Layers(CMath_Vector3(10.0f, 0.0f, 10.0f)), Res_Ok);
    // -10 / 48 cut towards zero would be sector 0, so a negative position has to be refused before
    // or apart from that division.
    EXPECT_EQ(e.Edit_Optimize_Layers(CMath_Vector3(-10.0f, 0.0f, 10.0f)), Res_Error);
    // Hidden content: layer 5 at 251 over layers 0 ... 4 zeroes them there;
    // at 250 nothing changes.
    SEditedMap k;
    // Layer 3 is left out so that the pass meets a gap below layer 5; it must step over the gap
    // without creating the layer.
    for (unsigned long i = 0; i < 5; ++i)
        if (i != 3)
            k.kEditor.Edit_FillLayer(0, 1, i, 200, 0);
    k.kTerrain.AddLayerToSector(0, 1, 0)->aMask[7] = 255;
    CKyr_Terrain::CLayerCache* l5 = k.kTerrain.AddLayerToSector(0, 1, 5);
    l5->aMask[7] = 251;
    l5->aMask[8] = 250;
    const std::vector<unsigned char> kBefore = worldtools::MaskSnapshot(k.kTerrain);
    EXPECT_EQ(k.kEditor.Edit_Optimize_LayerContent(CMath_Vector3(10.0f, 0.0f, 60.0f)), Res_Ok);
    for (unsigned long i : {0ul, 1ul, 2ul, 4ul})
    {
        EXPECT_EQ(k.Layer(0, 1, i)->aMask[7], 0) << i;
        EXPECT_EQ(k.Layer(0, 1, i)->aMask[8], 200) << i;
        EXPECT_EQ(k.Layer(0, 1, i)->aMask[6], 200) << i;
    }
    EXPECT_EQ(k.Layer(0, 1, 3), nullptr);
    EXPECT_EQ(l5->aMask[7], 251);
    EXPECT_EQ(k.kEditor.Edit_Optimize_LayerContent(CMath_Vector3(10.0f, 0.0f, 600.0f)), Res_Error);
    // Nothing else changed: four bytes, no flags.
    const std::vector<unsigned char> kAfter = worldtools::MaskSnapshot(k.kTerrain);
    ASSERT_EQ(kAfter.size(), kBefore.size());
    size_t n = 0;
    for (size_t i = 0; i < kAfter.size(); ++i)
        n += kAfter[i] != kBefore[i] ? 1 : 0;
    // The four bytes are texel 7 in layers 0, 1, 2 and 4.
    EXPECT_EQ(n, 4u);
}

TEST(TerrainPaint, QueriesAskTheDisplayedSectorsAndTheLayerMask)
{
    SEditedMap m(3, 2, true);
    CKyr_TerrainEditor& e = m.kEditor;
    CKyr_Terrain& t = m.kTerrain;
    e.Edit_FillLayer(1, 1, 33, 255, 1);
    e.Edit_FillLayer(1, 1, 34, 10, 1);
    EXPECT_EQ(e.IsLayerActive(1, 1, 33), 0) << "not displayed";
    Display(t, 4, 1, 1, 33, 34);
    EXPECT_EQ(e.IsLayerActive(1, 1, 33), 1);
    EXPECT_EQ(e.IsLayerActive(1, 1, 34), 0) << "below 20: inactive";
    // The mask has 32 bits for 96 layers, so layers share bits: clearing bit 1 turns off layer 33,
    // since 33 mod 32 = 1.
    t.SetLayerMask(~(1ul << 1));
    EXPECT_EQ(e.IsLayerActive(1, 1, 33), 0) << "bit 33 mod 32 is off";
    // The full mask is put back first, so that the 0 for layer 96 comes from its index and not
    // from a cleared bit.
    t.SetLayerMask(0xFFFFFFFF);
    EXPECT_EQ(e.IsLayerActive(1, 1, 96), 0);
    EXPECT_EQ(e.GetLayerTexture(1, 1, 33), nullptr) << "no device: no Direct3D texture";
    EXPECT_EQ(e.GetLayerTexture(0, 0, 33), nullptr);
    EXPECT_EQ(e.GetNumMaterialsInSector(1, 1), 0u) << "no material loaded";
    EXPECT_EQ(e.GetNumMaterialsInSector(5, 5), 0u);
}
