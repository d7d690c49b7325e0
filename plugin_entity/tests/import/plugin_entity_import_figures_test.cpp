// The imports of every fixture scene of data/_models/tests, written back as
// figures for tools/compare_ase_imports_with_peer.py, which compares them
// with another importer's reading of the same files:
//   corner: <fixture> <object> <x> <y> <z> <u> <v>   every face corner of the model
//   faces: <fixture> <object> <count>
//   node: <fixture> <name> <x> <y> <z> <orphan>      the hierarchy's vs_position; orphan 1 when
//                                                    the object names a parent no object has
#include "plugin_entity_import_scenes.h"

#include <cstdio>

using namespace entitytest;
using namespace importtest;

namespace
{
// File stems under _models\tests. Each one is also the first column of the printed figures and
// part of the output folder's name.
const wchar_t* const kFixtures[] = {L"hierarchy_abc", L"box_material_ids", L"child_above", L"names_with_blanks",
                                    L"no_normals",    L"corner_past",      L"spaces_for_tabs", L"lf_line_ends"};

// The figures are split at blanks, so a blank inside a name becomes an underscore to keep it one
// column: "a b" prints as a_b. Other characters are cut to one byte, so names outside the narrow
// range do not survive intact.
std::string Narrow(const std::wstring& s)
{
    std::string k;
    for (wchar_t c : s)
        k += c == L' ' ? '_' : static_cast<char>(c);
    return k;
}

void PrintModel(const std::string& kFixture, const std::wstring& kPath)
{
    CGraphics_Model kModel;
    // A failed assertion leaves only this helper. The test is marked as failed and goes on with
    // the next file.
    ASSERT_TRUE(LoadsBack(kModel, kPath));
    std::wstring kName = kPath.substr(kPath.rfind(L'\\') + 1);
    // Drops the six characters of ".model", so a path ending in \A.model gives the object name A.
    // The path must end in that extension.
    kName.resize(kName.size() - 6);
    CGraphics_Mesh* m = kModel.GetMesh(0);
    std::printf("faces: %s %s %lu\n", kFixture.c_str(), Narrow(kName).c_str(), m->GetNumFaces());
    for (unsigned long f = 0; f < m->GetNumFaces(); ++f)
    {
        // Positions and texture coordinates have separate face lists, matched by face number. Each
        // has its own indices, so k must be used only with the vertex list and t only with the
        // diffuse list.
        const SGraphics_Face& k = *(*m->GetFaceList())[f];
        const SGraphics_Face& t = *(*m->GetDiffuseFaceList())[f];
        const unsigned long c[3] = {k.a, k.b, k.c}, uv[3] = {t.a, t.b, t.c};
        for (int i = 0; i < 3; ++i)
        {
            const CMath_Vector3& p = *(*m->GetVertexList())[c[i]];
            const CMath_Vector3& u = *(*m->GetDiffuseList())[uv[i]];
            // Corners are printed by value and not by index, so the comparison does not depend on
            // how either importer numbers its vertices.
            std::printf("corner: %s %s %.5f %.5f %.5f %.5f %.5f\n", kFixture.c_str(), Narrow(kName).c_str(), p.x, p.y,
                        p.z, u.x, u.y);
        }
    }
}
} // namespace

TEST(EntityImportFigures, EveryFixtureImportsAndLoadsBack)
{
    CBooted s;
    for (const wchar_t* lpFixture : kFixtures)
    {
        const std::string kFixture = Narrow(lpFixture);
        Ase kScene;
        ASSERT_EQ(kScene.LoadFromFile((std::wstring(L"_models\\tests\\") + lpFixture + L".ase").c_str(), nullptr),
                  Res_Ok);
        ASSERT_GT(kScene.aGeomObjects.GetNumItems(), 0u) << kFixture;
        Graph kEmpty;
        // Starting from an empty graph makes entity i belong to object i, which the node lines
        // below depend on.
        ShowGraph(s->GetEntityDesign()->GetNodeWorkspace(), kEmpty);
        const std::wstring kFolder = Folder((std::wstring(L"figures_") + lpFixture).c_str());
        TPArray<CSys_String> kWritten;
        s->GetEntityDesign()->ImportModelsFromAse(kScene, kFolder.c_str(), 0, &kWritten);
        // Without this check an import that wrote nothing would skip the loop below and pass.
        EXPECT_GT(kWritten.GetNumItems(), 0u) << kFixture;
        for (unsigned long i = 0; i < kWritten.GetNumItems(); ++i)
            PrintModel(kFixture, kWritten[i]->Get());
        s->GetEntityDesign()->ImportHierarchyFromAse(kScene);
        Graph* g = s->GetEntityDesign()->GetGraph();
        for (unsigned long i = 0; i < kScene.aGeomObjects.GetNumItems(); ++i)
        {
            const CSys_String& kParent = kScene.aGeomObjects[i]->strParent;
            // An object that names no parent prints 0. Only a name that the lookup cannot find,
            // answered with 0xFFFFFFFF, counts as an orphan.
            const int bOrphan = !kParent.IsClear() && kScene.GetNamedGeomObjectIndex(kParent.Get()) == 0xFFFFFFFF;
            std::printf("node: %s %s %.5f %.5f %.5f %d\n", kFixture.c_str(), Narrow(GetText(g, i, L"nodename")).c_str(),
                        GetFloat(g, i, L"vs_position_x"), GetFloat(g, i, L"vs_position_y"),
                        GetFloat(g, i, L"vs_position_z"), bOrphan);
        }
    }
    std::fflush(stdout);
}
