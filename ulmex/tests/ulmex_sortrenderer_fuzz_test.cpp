// Mutated layer files: every load gives a renderer whose sort step is a
// positive finite number, whose layers take draws into buckets 0 to 9 and
// whose Save writes again; a bad input costs no crash and no hang (bounded
// time and memory per input, fixed seed). Seeds are written by the
// renderer's own Save.
#include "ulmex_sortrenderer.h"

#include "core_test_fuzz_blocktext.h"

#include <cmath>
#include <memory>

TEST(SortRendererFuzz, MutatedLayerFilesLoadWithoutFaults)
{
    CEngine_SortRenderer kDefault;
    CEngine_SortRenderer kCustom;
    kCustom.GetLayer(0)->dwFlags = CEngine_SortRenderer::Layer_BackToFront;
    kCustom.GetLayer(2)->strName.Write(L"%s", L"a longer layer name with spaces");
    std::vector<fuzztest::Bytes> kSeeds = {fuzztest::Written(kDefault), fuzztest::Written(kCustom)};
    kSeeds.push_back(fuzztest::EightBit(kSeeds[0]));
    fuzztest::CMutator kMutator(4711, kSeeds,
                                fuzztest::BlockFragments({L"sortstep: ", L"sortstep: 0", L"sortstep: -1e39",
                                                          L"addlayer:", L"addlayer:\r\n{\r\n", L"name: ",
                                                          L"flags: ", L"flags: backtofront", L"backtofrontx"}));
    fuzztest::CBounds kBounds;
    CEngine_SortRenderer::CRenderObject kTemplate;
    for (size_t i = 0; i < 2000; ++i)
    {
        const fuzztest::Bytes kInput = kMutator.Next();
        kBounds.Begin();
        {
            CFile_Parser kParser;
            kParser.AddMemory(kInput.data(), static_cast<unsigned long>(kInput.size()));
            std::unique_ptr<CEngine_SortRenderer> lpRenderer(new CEngine_SortRenderer);
            lpRenderer->Load(&kParser, nullptr);
            const float fStep = lpRenderer->GetSortStep();
            ASSERT_TRUE(fStep > 0.0f && std::isfinite(fStep)) << "input " << i;
            for (DWORD l = 0; l < lpRenderer->GetNumLayers(); ++l)
                ASSERT_NE(lpRenderer->AddModelToLayer(CEngine_SortRenderer::Draw_Dynamic, l, 1e30f, kTemplate), nullptr);
            ASSERT_EQ(lpRenderer->AddModelToLayer(0, lpRenderer->GetNumLayers(), 1.0f, kTemplate), nullptr);
            ASSERT_LE(lpRenderer->GetBucket(-1e30f), 9u);
            fuzztest::Written(*lpRenderer);
        }
        if (!kBounds.End(i))
            break;
    }
}
