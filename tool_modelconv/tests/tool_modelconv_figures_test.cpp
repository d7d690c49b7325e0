// The figures of the sample scenes' models, as tool_modelconv builds them,
// printed for the comparison with another importer
// (tools/compare_models_with_peer.py): one line per scene,
//   figures: <file> faces <n> slots <k> scale <s> min <x y z> max <x y z>
#include "tool_modelconv_test_util.h"

#include "ulmex_tools_ase.h"
#include "ulmex_tools_model.h"
#include "ulmex_tools_x.h"

#include "core_graphics_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

using namespace modelconvtest;

// Each scene is read and built inside the test process, so neither the tool nor its output files
// take part. The checks cover only that the readers succeed and that faces come out; the sizes are
// printed here and compared elsewhere. A failed load leaves the whole test, so the scenes after it
// print no line.
TEST(ToolModelconvFigures, SampleScenesAsBuilt)
{
    struct SScene
    {
        const wchar_t* lpFile;
        bool bAse;
    };
    const SScene kScenes[] = {
        {L"props\\crate.ase", true}, {L"pillar.ase", true}, {L"hero.ase", true}, {L"box.x", false}};
    for (const SScene& s : kScenes)
    {
        std::wstring kPath = std::wstring(TOOL_MODELCONV_SOURCE_DATA) + L"_models\\" + s.lpFile;
        CGraphics_Model kModel;
        float fScale = 1.0f;
        if (s.bAse)
        {
            CFileFormat_Ase kScene;
            ASSERT_EQ(Res_Ok, kScene.LoadFromFile(kPath.c_str(), nullptr)) << Narrow(s.lpFile);
            // fScale is assigned inside the braces, so the scale given to the builder and the one
            // printed cannot differ. The .x branch takes no scale and prints the initial 1.
            SAseModelOptions kOptions = {fScale = 0.01f, 1, 0, nullptr};
            CreateModelFromASE(kModel, kScene, kOptions);
        }
        else
        {
            CFileFormat_X kMeshes;
            ASSERT_EQ(Res_Ok, kMeshes.LoadFromFile(kPath.c_str(), nullptr)) << Narrow(s.lpFile);
            CreateModelFromX(kModel, kMeshes, 0);
        }
        unsigned long dwFaces = 0;
        // The limits start inverted so that the first vertex replaces both: a first x of 2 gives
        // min 2 and max 2. A model without vertices would print the start values, min 1e30 and max
        // -1e30.
        float fMin[3] = {1e30f, 1e30f, 1e30f}, fMax[3] = {-1e30f, -1e30f, -1e30f};
        for (unsigned long m = 0; m < kModel.GetNumMeshes(); ++m)
        {
            CGraphics_Mesh& kMesh = *kModel.GetMesh(m);
            dwFaces += kMesh.GetNumFaces();
            for (unsigned long i = 0; i < kMesh.GetVertexList()->GetNumItems(); ++i)
            {
                const CMath_Vector3& v = *(*kMesh.GetVertexList())[i];
                const float p[3] = {v.x, v.y, v.z};
                for (int k = 0; k < 3; ++k)
                    fMin[k] = std::min(fMin[k], p[k]), fMax[k] = std::max(fMax[k], p[k]);
            }
        }
        // This check does not leave the test, so a scene without faces still prints its line.
        EXPECT_GT(dwFaces, 0u) << Narrow(s.lpFile);
        std::printf("figures: %s faces %lu slots %lu scale %g min %g %g %g max %g %g %g\n", Narrow(s.lpFile).c_str(),
                    dwFaces, kModel.GetNumMaterials(), fScale, fMin[0], fMin[1], fMin[2], fMax[0], fMax[1], fMax[2]);
    }
}
