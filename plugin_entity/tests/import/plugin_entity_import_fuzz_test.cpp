// Bad input through the three imports, bounded and seeded: damaged fixture
// texts, and scenes damaged where the reader keeps values unchecked (face
// indices, material ids, positions, names). Whatever is written loads in
// the engine and the physics library; no crash.
#include "plugin_entity_import_scenes.h"

#include "ulmex_physics_system.h"

#include <cmath>
#include <limits>
#include <random>

using namespace entitytest;
using namespace importtest;

namespace
{
const wchar_t* const kFixtures[] = {L"hierarchy_abc", L"box_material_ids", L"child_above", L"names_with_blanks",
                                    L"no_normals",    L"corner_past",      L"spaces_for_tabs", L"lf_line_ends"};
// Well-formed lines with bad contents: indices beyond the mesh, a negative id, numbers too large
// for a float, empty or path-like names, and a brace that closes a block early.
const char* const kPieces[] = {"*MESH_FACE 0: A: 99999 B: 1 C: 2 *MESH_MTLID 4294967295\n", "*MESH_MTLID -7\n",
                               "*MESH_VERTEX 0 nan 1e39 -1e39\n", "*NODE_NAME \"\"\n", "*NODE_PARENT \"A\"\n",
                               "*MESH_TFACE 0 7 8 9\n", "*TM_ROTANGLE 1e30\n", "*NODE_NAME \"..\\\\x\"\n", "}\n"};

// Takes the text by value, so the fixtures in kTexts stay whole for later rounds. One to six edits
// are made, each at a random place and on top of the earlier ones.
std::string Damaged(std::string s, std::mt19937& r)
{
    const int n = 1 + static_cast<int>(r() % 6);
    // The empty check matters because erasing can use up the text, and r() % s.size() would then
    // divide by zero.
    for (int i = 0; i < n && !s.empty(); ++i)
    {
        const size_t at = r() % s.size();
        switch (r() % 4)
        {
            case 0: s[at] = static_cast<char>(r()); break;
            // erase stops at the end of the text by itself, so the count may reach past it.
            case 1: s.erase(at, 1 + r() % 30); break;
            case 2: s.insert(at, kPieces[r() % (sizeof(kPieces) / sizeof(kPieces[0]))]); break;
            default: s.insert(at, std::to_string(static_cast<int>(r()))); break;
        }
    }
    return s;
}

// Values the reader keeps unchecked, set to what a file could give.
void DamageValues(Ase& kScene, std::mt19937& r)
{
    const float kFloats[] = {std::numeric_limits<float>::quiet_NaN(), 1e30f, -1e30f, 0.0f, 5e8f};
    // The draws below use % 6 for this table and % 5 for kFloats, so those numbers must change
    // together with the tables. 3 is the first index past the end of a three-vertex mesh, and the
    // last two values turn negative if read as signed.
    const unsigned long kIndices[] = {0, 3, 4, 99999, 0xFFFFFFFF, 0x80000000};
    for (unsigned long i = 0; i < kScene.aGeomObjects.GetNumItems(); ++i)
    {
        Ase::CASEGeomObject& o = *kScene.aGeomObjects[i];
        // Half of the draws leave the names alone. The others give an empty name, one far longer
        // than a Windows file name may be, or an object that is its own parent.
        switch (r() % 6)
        {
            case 0: o.strName = L""; break;
            case 1: o.strName = std::wstring(3000, L'n').c_str(); break;
            case 2: o.strParent = o.strName; break;
            default: break;
        }
        Ase::CASEMesh& m = o.Mesh;
        // The item count is tested first because a damaged text may leave a mesh with no faces,
        // and the remainder by zero must not be reached. The lists below are guarded the same way.
        if (m.aFaces.GetNumItems() && r() % 2)
        {
            Ase::CASEFace& f = *m.aFaces[r() % m.aFaces.GetNumItems()];
            (r() % 2 ? f.dwB : f.dwMaterialId) = kIndices[r() % 6];
        }
        if (m.aTFaces.GetNumItems() && r() % 3 == 0)
            m.aTFaces[r() % m.aTFaces.GetNumItems()]->dwC = kIndices[r() % 6];
        if (m.aVertices.GetNumItems() && r() % 3 == 0)
            m.aVertices[r() % m.aVertices.GetNumItems()]->y = kFloats[r() % 5];
        if (r() % 5 == 0)
            o.Node.vPos.x = kFloats[r() % 5];
        if (r() % 7 == 0)
            m.aFaceNormals.DeleteAll();
    }
}

std::vector<std::wstring> FilesWith(const std::wstring& kFolder, const wchar_t* lpExtension)
{
    std::vector<std::wstring> k;
    WIN32_FIND_DATAW kFind;
    HANDLE h = FindFirstFileW((kFolder + L"\\*" + lpExtension).c_str(), &kFind);
    // Nothing matched, which is a normal outcome here: a round may write no file of this kind.
    if (h == INVALID_HANDLE_VALUE)
        return k;
    // FindFirstFileW has already filled in the first match, so it is stored before the next one is
    // asked for.
    do
        k.push_back(kFolder + L"\\" + kFind.cFileName);
    while (FindNextFileW(h, &kFind));
    FindClose(h);
    return k;
}
} // namespace

TEST(EntityImportFuzz, DamagedScenesGiveLoadableFilesOrNothing)
{
    CBooted s;
    CPhysics_System kPhysics;
    Physics_SetApplicationId("");
    ASSERT_EQ(kPhysics.Create(CMath_Vector3(0.0f, -9.81f, 0.0f)), Res_Ok);
    std::vector<std::string> kTexts;
    for (const wchar_t* lpName : kFixtures)
    {
        const std::vector<unsigned char> k =
            plugintest::ReadBytes((std::wstring(L"_models\\tests\\") + lpName + L".ase").c_str());
        ASSERT_FALSE(k.empty()) << std::string(lpName, lpName + wcslen(lpName));
        kTexts.emplace_back(k.begin(), k.end());
    }
    // The fixed seed makes a failing round repeatable. All rounds draw from this one generator, so
    // an added or removed draw changes every round after it.
    std::mt19937 r(1350);
    logtest::CScratchLog kLog(Scratch(L"import_fuzz.log").c_str());
    for (int i = 0; i < 48; ++i)
    {
        Ase kScene;
        // Every third round keeps its text whole, and over 48 rounds these visit each of the eight
        // fixtures twice. The load itself is not checked: whatever scene a damaged text leaves
        // goes on to the imports.
        LoadText(kScene, i % 3 == 0 ? kTexts[i % kTexts.size()] : Damaged(kTexts[r() % kTexts.size()], r));
        // Odd rounds damage values as well, so the rounds mix clean scenes, damaged text, damaged
        // values and both together.
        if (i % 2)
            DamageValues(kScene, r);
        Graph kEmpty;
        // Clears the entities of the round before, which would otherwise be included in the count
        // at the end of the loop.
        ShowGraph(s->GetEntityDesign()->GetNodeWorkspace(), kEmpty);
        EXPECT_EQ(s->GetEntityDesign()->ImportHierarchyFromAse(kScene), Res_Ok);
        // A folder per round, so a failure's round number also tells where its files are.
        const std::wstring kFolder = Folder((L"fuzz" + std::to_wstring(i)).c_str());
        TPArray<CSys_String> kWritten;
        // The third argument is set for i = 1, 5, 9 and so on. These are all odd rounds, so their
        // values are always damaged as well.
        EXPECT_EQ(s->GetEntityDesign()->ImportModelsFromAse(kScene, kFolder.c_str(), i % 4 == 1, &kWritten), Res_Ok);
        const std::vector<std::wstring> kModels = FilesWith(kFolder, L".model");
        for (unsigned long k = 0; k < kWritten.GetNumItems(); ++k)
            EXPECT_TRUE(Exists(kWritten[k]->Get())) << i;
        // Goes by the folder's contents and not by kWritten, so a model that was written but not
        // reported must load too.
        for (const std::wstring& kPath : kModels)
        {
            CGraphics_Model kModel;
            EXPECT_TRUE(LoadsBack(kModel, kPath)) << i;
        }
        for (const std::wstring& kPath : FilesWith(kFolder, L".cooked"))
        {
            // A .cooked file that exists must be readable by the physics library. A round without
            // one passes, since damaged geometry may yield nothing to cook.
            STriangleMesh* lpMesh = kPhysics.CreateTriangleMesh(kPath.c_str());
            EXPECT_TRUE(lpMesh && lpMesh->lpMesh) << i;
        }
        // The graph holds one entity per object and the root.
        EXPECT_EQ(s->GetEntityDesign()->GetGraph()->GetNumItems(), kScene.aGeomObjects.GetNumItems() + 1) << i;
    }
    kPhysics.Destroy();
    Physics_SetApplicationId(nullptr);
}
