// The committed models of the sample scenes load into the engine: read and
// baked by CGraphics_Model::CreateFromParser on a device, with the counts of
// the model that the tool's building steps make from the scene.
#include "tool_modelconv_test_util.h"

#include "ulmex_tools_ase.h"
#include "ulmex_tools_model.h"

#include "core_file_parser.h"
#include "core_graphics_model.h"
#include "core_test_graphics.h"

#include <gtest/gtest.h>

using namespace modelconvtest;

namespace
{
// Adds nothing to the shared graphics fixture; it lists the test under a name of its own.
class ModelconvReadBack : public graphics_test::CGraphicsFixture
{
};
} // namespace

// Each scene is built in memory and compared with its committed model file. Only counts are
// compared, not positions or indices, so a changed scene with the same counts passes here.
TEST_F(ModelconvReadBack, SampleModelsBakeWithTheirCounts)
{
    for (const wchar_t* lpName : {L"props\\crate", L"pillar", L"hero"})
    {
        std::wstring kScenePath = std::wstring(TOOL_MODELCONV_SOURCE_DATA) + L"_models\\" + lpName + L".ase";
        std::wstring kBase = lpName;
        // Drops the folder, since the committed models lie side by side in models. In
        // "props\crate" the backslash is at 5, so the name starts at 6: "crate". For "pillar" the
        // search gives npos, and npos + 1 wraps to 0, which keeps the whole name.
        kBase = kBase.substr(kBase.find_last_of(L'\\') + 1);
        std::wstring kModelPath = std::wstring(TOOL_MODELCONV_SOURCE_DATA) + L"models\\" + kBase + L".model";
        CFileFormat_Ase kScene;
        ASSERT_EQ(Res_Ok, kScene.LoadFromFile(kScenePath.c_str(), nullptr)) << Narrow(lpName);
        CGraphics_Model kBuilt;
        SAseModelOptions kOptions = {0.01f, 1, 0, nullptr};
        CreateModelFromASE(kBuilt, kScene, kOptions);

        CFile_Parser kParser;
        ASSERT_EQ(Res_Ok, kParser.Load(kModelPath.c_str(), 0)) << Narrow(lpName);
        CGraphics_Model kModel;
        // The graphics system has to be set before CreateFromParser, because that call already
        // bakes the model.
        kModel.SetGraphicsSystem(lpSystem);
        ASSERT_EQ(Res_Ok, kModel.CreateFromParser(&kParser, 0x80)) << Narrow(lpName);
        // Must stop the test on a difference: the loop below takes its limit from one model and
        // uses the same index in both.
        ASSERT_EQ(kBuilt.GetNumMeshes(), kModel.GetNumMeshes()) << Narrow(lpName);
        for (unsigned long m = 0; m < kModel.GetNumMeshes(); ++m)
        {
            EXPECT_EQ(kBuilt.GetMesh(m)->GetNumFaces(), kModel.GetMesh(m)->GetNumFaces()) << Narrow(lpName);
            EXPECT_EQ(kBuilt.GetMesh(m)->GetVertexList()->GetNumItems(),
                      kModel.GetMesh(m)->GetVertexList()->GetNumItems())
                << Narrow(lpName);
            EXPECT_EQ(kBuilt.GetMesh(m)->GetNumNormals(), kModel.GetMesh(m)->GetNumNormals()) << Narrow(lpName);
        }
        EXPECT_EQ(kBuilt.GetNumMaterials(), kModel.GetNumMaterials()) << Narrow(lpName);
        EXPECT_EQ(kBuilt.GetPosGizmos()->GetNumItems(), kModel.GetPosGizmos()->GetNumItems()) << Narrow(lpName);
        EXPECT_EQ(kBuilt.GetAxisGizmos()->GetNumItems(), kModel.GetAxisGizmos()->GetNumItems()) << Narrow(lpName);
        // A lower bound only: mesh 0 at three vertices per face, so 12 faces need at least 36
        // allocated vertices. Further meshes may add to the buffer. The line relies on the scene
        // having at least one mesh.
        EXPECT_GE(kModel.GetVB()->GetNumAllocatedVertices(), 3 * kModel.GetMesh(0)->GetNumFaces()) << Narrow(lpName);
    }
}
