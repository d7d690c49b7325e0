// Support of the level editor's tests: a level on the shared test device
// (with the world-render tests' camera and frame read-back)
// over a map of 5 x 5 sectors of 8 m (40 squares of 1 m), its composites
// written to scratch files (a 2 m box model, the same box with a script,
// one file that builds nothing and one that is garbage), the level's parent
// recording its messages, a lock table with sector (3, 1) locked and (3, 3)
// marked, and the editor wired to all of them as the world data wires it.
#pragma once

#include "ulmex_kyr_test_filemanager.h"
#include "ulmex_kyr_test_level.h"
#include "ulmex_kyr_test_render.h"

#include "core_graphics_camera.h"
#include "core_scriptsystem_system.h"
#include "core_test_files.h"
#include "core_test_log.h"
#include "core_test_rendermaterials.h"
#include "plugin_world_editinfo.h"
#include "plugin_world_leveleditor.h"
#include "ulmex_kyr_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace leveltest
{
using kyrtest::SInstance;
typedef CKyr_LevelEditor::EntityNode EntityNode;

// A composite graph: a "Scene Root" (its script) and one top-level entity
// per offset, each with a mesh of the model under it.
inline std::wstring BoxGraph(const std::wstring& kModel, const std::wstring& kScript,
                             const std::vector<float>& kOffsetsX = {0.0f})
{
    std::wstring t = L"{\r\naddnode:\r\n{\r\naddnodedata:\r\n{\r\nname: Scene Root\r\narguments: 1\r\n"
                     L"addarg:\r\n{\r\nsetname: scriptfile\r\nsettype: char\r\nsetdata: " +
                     kScript + L"\r\n}\r\n}\r\n}\r\n";
    const wchar_t* const kAxes[] = {L"vs_position", L"vs_right", L"vs_up", L"vs_front"};
    const wchar_t* const kSuffix[] = {L"_x", L"_y", L"_z"};
    for (size_t i = 0; i < kOffsetsX.size(); ++i)
    {
        t += L"addnode:\r\n{\r\naddlink: 0 0\r\naddnodedata:\r\n{\r\nname: Entity\r\narguments: 13\r\n"
             L"addarg:\r\n{\r\nsetname: nodename\r\nsettype: char\r\nsetdata: body" +
             std::to_wstring(i) + L"\r\n}\r\n";
        for (int a = 0; a < 4; ++a)
            for (int k = 0; k < 3; ++k)
            {
                const float v = a == 0 ? (k == 0 ? kOffsetsX[i] : 0.0f) : (a == k + 1 ? 1.0f : 0.0f);
                t += L"addarg:\r\n{\r\nsetname: " + std::wstring(kAxes[a]) + kSuffix[k] +
                     L"\r\nsettype: float\r\nsetdata: " + kyrtest::Float(v) + L"\r\n}\r\n";
            }
        const std::wstring kEntity = std::to_wstring(1 + 2 * i);
        t += L"}\r\n}\r\naddnode:\r\n{\r\naddlink: " + kEntity +
             L" 0\r\naddnodedata:\r\n{\r\nname: Mesh\r\narguments: 1\r\n"
             L"addarg:\r\n{\r\nsetname: modelfile\r\nsettype: char\r\nsetdata: " +
             kModel + L"\r\n}\r\n}\r\n}\r\n";
    }
    return t + L"}\r\n";
}

// Rays straight down from 10 m onto the top of a box at (x, z): a hit at 9.
inline CMath_Vector3 Above(float x, float z) { return CMath_Vector3(x, 10.0f, z); }
inline CMath_Vector3 Down() { return CMath_Vector3(0.0f, -1.0f, 0.0f); }

class LevelEditorFixture : public kyrrender::CWorldDrawFixture
{
protected:
    void SetUp() override
    {
        kyrrender::CWorldDrawFixture::SetUp();
        if (HasFatalFailure())
            return;
        bHeavy = gbUseHeavyStreaming;
        gbUseHeavyStreaming = 0; // models load with their trees
        kScript = kFiles.WithBytes(L"crate.script", {'{', '\r', '\n', '}', '\r', '\n'});
        kBox = kFiles.WithBytes(L"box.entity", Utf16FileBytes(BoxGraph(L"models\\editor\\box.model", L"")));
        kScripted = kFiles.WithBytes(L"scripted.entity", Utf16FileBytes(BoxGraph(L"models\\editor\\box.model", kScript)));
        kEmpty = kFiles.WithBytes(L"empty.entity", Utf16FileBytes(L"{\r\n}\r\n"));
        kGarbage = kFiles.WithBytes(L"garbage.entity", {0x01, 0xFF, 0x7B, 0x00, 0x00, 0xD8, 0x41});
        terraintest::MakeMap(kMap, 40, 40, 1.0f, 8);
        kLevel.SetParent(&kParent);
        ASSERT_EQ(kLevel.Create(lpSystem, nullptr, nullptr, nullptr, &kScriptSystem, nullptr, nullptr, &kMap, nullptr),
                  Res_Ok);
        kEditInfo.Create(&kMap, L"no_such_folder");
        kEditInfo.LockSector(3, 1);
        kEditInfo.MarkForLocking(3, 3);
        kEditor.SetWorldInitData(&kMap);
        kEditor.SetLevel(&kLevel);
        kEditor.SetWorldEditInfo(&kEditInfo);
        kEditor.Create(lpSystem, nullptr, &kScriptSystem, nullptr, &kMap);
    }
    void TearDown() override
    {
        if (lpPainted)
            lpPainted->kMaterial = hOriginal;
        hOriginal.Destroy();
        hFlat.Destroy();
        kEditor.ForgetLevel();
        kLevel.Destroy();
        gbUseHeavyStreaming = bHeavy;
        kyrrender::CWorldDrawFixture::TearDown();
    }
    // The instances loaded and every sector activated.
    void Load(const std::vector<SInstance>& kInstances)
    {
        ASSERT_EQ(kyrtest::LoadText(kLevel, kyrtest::LevelText(kInstances)), Res_Ok);
        for (unsigned long r = 0; r < 5; ++r)
            for (unsigned long c = 0; c < 5; ++c)
                kLevel.ActivateSector(c, r);
    }
    // Five boxes in row 1 (z = 12): columns 0 to 3 and a second one in
    // column 1; the one in column 3 is in the locked sector.
    void LoadRow()
    {
        Load({{kBox, 4.0f, 12.0f, L"", L"", {}},
              {kBox, 12.0f, 12.0f, L"", L"", {}},
              {kBox, 20.0f, 12.0f, L"", L"", {}},
              {kBox, 28.0f, 12.0f, L"", L"", {}},
              {kBox, 12.0f, 4.0f, L"", L"", {}}});
    }
    template <class P> int Around(const std::vector<unsigned long>& k, const CMath_Vector3& p, int r, P kTest)
    {
        float x = 0, y = 0;
        EXPECT_TRUE(Pixel(p, x, y));
        return Count(k, int(x) - r, int(y) - r, int(x) + r + 1, int(y) + r + 1, kTest);
    }
    bool Pixel(const CMath_Vector3& p, float& x, float& y)
    {
        return CKyr_World::ProjectToScreen(lpSystem, kCamera.GetCameraMatrix(), p, x, y) == 1;
    }

    // The box model draws one flat colour until the test ends; the meshes
    // of the roots show every material slot.
    void PaintBoxes(DWORD dwColor, const std::vector<EntityNode*>& kRoots)
    {
        for (EntityNode* lpRoot : kRoots)
            for (EntityNode* n : {lpRoot, lpRoot->lpEntities})
                for (auto* m = n ? n->lpMeshes : nullptr; m; m = m->lpNext)
                {
                    ASSERT_TRUE(m->IsModelLoaded());
                    for (int k = 0; k < CEngine_EntityManager::CEM_Entity_Mesh::NumMaterialSlots; ++k)
                        m->bMaterialVisible[k] = 1;
                    if (!lpPainted)
                    {
                        ASSERT_EQ(
                            rendermaterials::LoadMaterial(lpSystem, kFiles, hFlat, rendermaterials::FlatText(dwColor)),
                            1);
                        lpPainted = m->hModel->GetMaterialSet(m->dwMaterialSet)->kMaterials[0];
                        hOriginal = lpPainted->kMaterial;
                        lpPainted->kMaterial = hFlat;
                    }
                }
        ASSERT_NE(lpPainted, nullptr);
    }

    EntityNode* Root(unsigned long i) { return kyrtest::RootOf(kLevel, kLevel.GetIndexedEntity(i)); }
    Result Pick(float x, float z, int bAdd) { return kEditor.SelectEntity(Above(x, z), Down(), bAdd); }

    kyrtest::CScopedFileManager kFileManager;
    std::wstring kScript, kBox, kScripted, kEmpty, kGarbage;
    CEngine_ScriptSystem kScriptSystem;
    CKyr_WorldInitData kMap;
    CKyr_Level kLevel;
    kyrtest::CRecordingParent kParent;
    CKyr_WorldEditInfo kEditInfo;
    CKyr_LevelEditor kEditor;
    TResourceManager<CGraphics_Material>::THandleR hFlat, hOriginal;
    CGraphics_Model::SMaterial* lpPainted = nullptr;
    int bHeavy = 0;
};

inline int R(unsigned long c) { return static_cast<int>((c >> 16) & 0xFF); }
inline int G(unsigned long c) { return static_cast<int>((c >> 8) & 0xFF); }
inline int B(unsigned long c) { return static_cast<int>(c & 0xFF); }
inline bool IsWhite(unsigned long c) { return R(c) > 200 && G(c) > 200 && B(c) > 200; }
inline bool IsLit(unsigned long c) { return R(c) + G(c) + B(c) > 60; }

inline bool Near(const CMath_Vector3& a, const CMath_Vector3& b, float fSlack = 1e-4f)
{
    return std::fabs(a.x - b.x) <= fSlack && std::fabs(a.y - b.y) <= fSlack && std::fabs(a.z - b.z) <= fSlack;
}
} // namespace leveltest
