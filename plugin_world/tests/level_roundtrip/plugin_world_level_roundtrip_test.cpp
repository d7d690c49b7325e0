// The level editor inside the booted plug-in, on a copy of the small sample
// level: two sectors marked on the map display, Edit -> "Remove All Entities
// From Selected Sectors" answered Yes, File -> Save; the game's level reader
// then finds no instance in those sectors and every other one unchanged
// (composite, name, flags, space), in its order. The folder opened again
// (and the world discarded) leaves the editor holding nothing of the old
// level, and the next frames draw.
#include "plugin_world_panels_support.h"

#include "plugin_world_editinfo.h"
#include "plugin_world_leveleditor.h"
#include "ulmex_kyr_level.h"

#include <cmath>
#include <string>
#include <vector>

using namespace panelstest;

namespace
{
struct SRecord
{
    std::wstring kFile, kName;
    unsigned long dwFlags;
    CMath_VectorSpace vs;
};

// The instances of a level folder as the game reads them.
std::vector<SRecord> ReadLevel(const std::wstring& kFolder)
{
    std::vector<SRecord> k;
    CKyr_WorldInitData kMap;
    EXPECT_EQ(kMap.LoadFromFile((kFolder + L"\\mapinfo.txt").c_str(), nullptr), Res_Ok);
    CKyr_Level kLevel;
    EXPECT_EQ(kLevel.Create(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &kMap, nullptr), Res_Ok);
    EXPECT_EQ(kLevel.LoadFromFile((kFolder + L"\\level.level_data").c_str(), nullptr), Res_Ok);
    for (unsigned long i = 0; i < kLevel.GetNumEntities(); ++i)
    {
        CKyr_Entity* e = kLevel.GetIndexedEntity(i);
        k.push_back({kLevel.GetCompositeFile(static_cast<unsigned long>(e->GetCompositeIndex())), e->GetName(),
                     e->GetFlags(), e->vsPlacement});
    }
    kLevel.Destroy();
    return k;
}

bool Same(const CMath_Vector3& a, const CMath_Vector3& b)
{
    return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
}
} // namespace

TEST(LevelRoundTrip, TheMarkedSectorsAreEmptyInTheSavedLevel)
{
    CPanelsWorld kWorld(L"level_removal");
    const std::vector<SRecord> kBefore = ReadLevel(kWorld.Level().Folder());
    ASSERT_GT(kBefore.size(), 10u);
    // Sectors of 48 m: (0, 0) and (2, 1) marked.
    TMatrix<int>* s = kWorld->GetSectorSelection();
    ASSERT_GE(s->GetWidth(), 3u);
    ASSERT_GE(s->GetHeight(), 2u);
    *s->GetData(0, 0) = 1;
    *s->GetData(2, 1) = 1;
    auto Marked = [](const CMath_Vector3& p) {
        const int c = static_cast<int>(std::floor(p.x / 48.0f)), r = static_cast<int>(std::floor(p.z / 48.0f));
        return (c == 0 && r == 0) || (c == 2 && r == 1);
    };
    std::vector<SRecord> kExpected;
    for (const SRecord& k : kBefore)
        if (!Marked(k.vs.kPosition))
            kExpected.push_back(k);
    ASSERT_LT(kExpected.size(), kBefore.size()) << "the marked sectors hold instances";
    const std::wstring kText = AnswerWarning(IDYES, [&] { kWorld->ExecuteMenuCommand(CPluginSystem::Menu_Edit, 25); });
    EXPECT_NE(kText.find(L"selected sectors"), std::wstring::npos) << std::string(kText.begin(), kText.end());
    EXPECT_EQ(kWorld.World().GetLevelEditor()->GetNumSelectedEntities(), 0u);
    ASSERT_EQ(kWorld->ExecuteMenuCommand(CPluginSystem::Menu_File, 3), Res_Ok);

    const std::vector<SRecord> kAfter = ReadLevel(kWorld.Level().Folder());
    ASSERT_EQ(kAfter.size(), kExpected.size());
    for (size_t i = 0; i < kAfter.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(kAfter[i].kFile, kExpected[i].kFile);
        EXPECT_EQ(kAfter[i].kName, kExpected[i].kName);
        EXPECT_EQ(kAfter[i].dwFlags, kExpected[i].dwFlags);
        EXPECT_TRUE(Same(kAfter[i].vs.kPosition, kExpected[i].vs.kPosition) &&
                    Same(kAfter[i].vs.kRight, kExpected[i].vs.kRight) && Same(kAfter[i].vs.kUp, kExpected[i].vs.kUp) &&
                    Same(kAfter[i].vs.kFront, kExpected[i].vs.kFront));
        EXPECT_FALSE(Marked(kAfter[i].vs.kPosition));
    }
}

TEST(LevelRoundTrip, ReopeningTheLevelLetsGoOfTheEditorsNodes)
{
    CPanelsWorld kWorld(L"level_reopen");
    CKyr_LevelEditor* lpEditor = kWorld.World().GetLevelEditor();
    ASSERT_EQ(lpEditor->LoadCompositeEntity(L"entities\\prop.entity"), Res_Ok);
    // Every root of the sector lists, picked from straight above; the sample's
    // locks keep the sectors whose entities a ray hits, so the picks go
    // without the lock table.
    CKyr_Level* lpLevel = kWorld.World().GetLevel();
    CKyr_WorldEditInfo* lpLocks = lpEditor->GetWorldEditInfo();
    lpEditor->SetWorldEditInfo(nullptr);
    for (unsigned long r = 0; r < 2; ++r)
        for (unsigned long c = 0; c < 3; ++c)
            for (CKyr_Level::EntityNode* n = lpEditor->GetSectorEntityList(c, r); n; n = n->lpNext)
                lpEditor->SelectEntity(n->GetVectorSpace()->kPosition + CMath_Vector3(0, 40, 0),
                                       CMath_Vector3(0, -1, 0), 1);
    lpEditor->SetWorldEditInfo(lpLocks);
    EXPECT_GT(lpEditor->GetNumSelectedEntities(), 0u);
    // The world opens the folder again, as File -> Open does.
    kWorld.World().Create(kWorld->lpGS, kWorld->lpAS, kWorld->GetScripts()->GetScriptSystem(),
                          kWorld->lpAnimationSystem, nullptr, kWorld->GetMapFolder().Get(), nullptr);
    EXPECT_EQ(lpEditor->GetNumSelectedEntities(), 0u);
    EXPECT_EQ(lpEditor->GetLoadedComposite(), nullptr);
    EXPECT_GT(lpLevel->GetNumEntities(), 10u);
    // The next frames draw the editor's parts over the new level.
    kWorld->bOverlay = 1;
    for (int i = 0; i < 3; ++i)
        Host()->Frame(kWorld.Get());
    EXPECT_EQ(lpEditor->LoadCompositeEntity(L"entities\\prop.entity"), Res_Ok);
    kWorld.World().CreateNew();
    EXPECT_EQ(lpEditor->GetLoadedComposite(), nullptr);
}
