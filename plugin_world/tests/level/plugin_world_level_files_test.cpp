// The level editor's entity sets (members built from the set's graph, the
// random placement, the rebuild on a new level) and its entity files (the
// entity list of marked sectors, the dungeon layout from an image, the
// statistics report and the per-sector counts), with a seeded fuzz of the
// list and set files.
#include "plugin_world_level_support.h"

#include "core_graphics_framebuffer.h"
#include "core_system_loglevels.h"
#include "core_templates_graph.h"
#include "core_test_fuzz.h"
#include "core_test_gui.h"
#include "ulmex_kyr_level_entity.h"

#include <cmath>
#include <cstdlib>

using namespace leveltest;

namespace
{
const float Pi = 3.14159265358979f;

// A set graph: node 0 "Entity Set" (unless bNoSet), then one "Entity" per
// member with its argument lines; bLinked false leaves it unlinked.
struct SMember
{
    // Zero or more Arg blocks joined end to end. An empty string stands for a member node that
    // gives no arguments at all.
    std::wstring kArguments; // "addarg:" blocks
    bool bLinked;
};

// Builds one argument block in the CRLF text form of the graph files. The three strings go in as
// they are, without quoting, so a line break in the data would split the block.
std::wstring Arg(const std::wstring& kName, const std::wstring& kType, const std::wstring& kData)
{
    return L"addarg:\r\n{\r\nsetname: " + kName + L"\r\nsettype: " + kType + L"\r\nsetdata: " + kData + L"\r\n}\r\n";
}

// Each match leaves p on its marker and the ++p steps past it, so the next find can't return the
// same one. The count goes by marker text alone: File plus the angle, radius and intersect blocks
// of the table below gives 5, an empty string 0.
int CountArgs(const std::wstring& k)
{
    int n = 0;
    for (size_t p = 0; (p = k.find(L"addarg:", p)) != std::wstring::npos; ++p)
        ++n;
    return n;
}

// Node 0 is written first because the members' "addlink: 0 0" refers to it. Each member's argument
// count has to stand ahead of its blocks, so it is counted from the finished text. With bNoSet the
// members and links stay, but node 0 carries a name that the editor doesn't take for a set.
std::wstring SetGraph(const std::vector<SMember>& kMembers, bool bNoSet = false)
{
    std::wstring t = L"{\r\naddnode:\r\n{\r\naddnodedata:\r\n{\r\nname: " +
                     std::wstring(bNoSet ? L"Not A Set" : L"Entity Set") + L"\r\narguments: 0\r\n}\r\n}\r\n";
    for (const SMember& m : kMembers)
        t += L"addnode:\r\n{\r\n" + std::wstring(m.bLinked ? L"addlink: 0 0\r\n" : L"") +
             L"addnodedata:\r\n{\r\nname: Entity\r\narguments: " + std::to_wstring(CountArgs(m.kArguments)) +
             L"\r\n" + m.kArguments + L"}\r\n}\r\n";
    return t + L"}\r\n";
}

std::wstring File(const std::wstring& kPath) { return Arg(L"entity_file", L"char", kPath); }

CMath_VectorSpace Space(float x, float z)
{
    // Reset sets the axes before the position is written. The order matters, since a Reset
    // afterwards could wipe the position.
    CMath_VectorSpace vs;
    vs.Reset();
    vs.kPosition = CMath_Vector3(x, 0.0f, z);
    return vs;
}

// The map's 5 x 5 sectors, the listed ones given their value, the others 0.
void Mark(TMatrix<int>& kMarked, const std::vector<std::pair<std::pair<unsigned long, unsigned long>, int>>& kCells)
{
    // Cells are given as (column, row), the order GetData takes. All 25 are zeroed first, so an
    // empty list means nothing is marked, and a cell listed twice keeps its last value.
    kMarked.Create(5, 5);
    for (unsigned long y = 0; y < 5; ++y)
        for (unsigned long x = 0; x < 5; ++x)
            *kMarked.GetData(x, y) = 0;
    for (const auto& k : kCells)
        *kMarked.GetData(k.first.first, k.first.second) = k.second;
}

// Adds the set, list and image helpers to the level editor fixture. They write their files through
// kFiles and act on the fixture's one kEditor and kLevel, so what a helper loads, selects or
// places carries over to the following steps of the same test.
class LevelFiles : public LevelEditorFixture
{
protected:
    // Goes through a real file, so the graph parser is tested along with the editor. The graph is
    // a local and dies on return, so whatever the tests read from the set afterwards must be held
    // by the editor itself. The load is checked with EXPECT because ASSERT can't be used in a
    // function that returns a value.
    Result BuildSet(const std::wstring& kText)
    {
        const std::wstring kPath = kFiles.WithBytes(L"set.entityset", Utf16FileBytes(kText));
        TGraph<CSys_DataNode> kGraph;
        EXPECT_EQ(kGraph.LoadFromFile(kPath.c_str(), nullptr), Res_Ok);
        return kEditor.CreateEntitySetFromMemory(static_cast<void*>(&kGraph));
    }
    CKyr_LevelEditor::SEntityData* Member(unsigned long i) { return kEditor.GetEntitySet()[i]; }
    // Gives an empty string for an index without an entity or an entity without a composite file,
    // so a comparison fails instead of reading through null. Callers wrap the result in
    // std::wstring, since comparing two wchar_t pointers would compare addresses.
    const wchar_t* FileOf(unsigned long i)
    {
        CKyr_Entity* e = kLevel.GetIndexedEntity(i);
        return e && e->GetCompositeIndex() >= 0 ? kLevel.GetCompositeFile(unsigned(e->GetCompositeIndex())) : L"";
    }
    // With bRelative set, positions are stored relative to an origin taken from the marked
    // sectors: the lowest column and the lowest row among the cells of value 1, times the sector
    // size of 8. A second call with the same name reuses the same path.
    std::wstring Export(TMatrix<int>* lpMarked, int bRelative, const wchar_t* lpName = L"list.txt")
    {
        const std::wstring kPath = kFiles.Path(lpName);
        EXPECT_EQ(kEditor.ExportEntitiesFromSelectedSectorsToFile(kPath.c_str(), lpMarked, bRelative), Res_Ok);
        return kPath;
    }
    // A layout image: rows top (as the file shows it) to bottom, 'W' white,
    // 'D' dark (0x202020), 'R' pure red.
    std::wstring Image(const std::vector<std::string>& kRows)
    {
        CGraphics_FrameBuffer kImage;
        // The width comes from the first row, so the rows must be equally long. A letter other
        // than W or R is painted dark.
        kImage.Create(unsigned(kRows[0].size()), unsigned(kRows.size()));
        for (size_t y = 0; y < kRows.size(); ++y)
            for (size_t x = 0; x < kRows[y].size(); ++x)
            {
                const char c = kRows[y][x];
                kImage.SetColor(unsigned(x), unsigned(y),
                                c == 'W' ? 0xFFFFFFFF : c == 'R' ? 0xFFFF0000 : 0xFF202020);
            }
        // The counter gives each image of a test its own file name, starting at layout_1.tga.
        const std::wstring kPath = kFiles.Path((L"layout_" + std::to_wstring(++iImages) + L".tga").c_str());
        EXPECT_EQ(kImage.SaveToFile(kPath.c_str(), FrameBuffer_FormatTGA), Res_Ok);
        return kPath;
    }
    // The reference box at (4, 0, 4), selected, and the box as the wall.
    void Reference()
    {
        // The layout import needs exactly one selected entity, whose position becomes the corner
        // of the grid, and it uses the loaded composite as its wall piece. All three steps must
        // therefore come before an import.
        Load({{kBox, 4.0f, 4.0f, L"", L"", {}}});
        ASSERT_EQ(Pick(4.0f, 4.0f, 0), Res_Ok);
        ASSERT_EQ(kEditor.GetNumSelectedEntities(), 1u);
        ASSERT_EQ(kEditor.LoadCompositeEntity(kBox.c_str()), Res_Ok);
    }
    int iImages = 0;
};

// The piece that the layout import puts over dark cells. It is compared with the file of each
// placed entity to tell ceilings from walls.
const wchar_t* const Ceiling = L"entities\\kyr\\dungeons\\human_a\\ceiling_a.entity";

// ---- entity sets ------------------------------------------------------------------

TEST_F(LevelFiles, SetGraphsTable)
{
    struct SCase
    {
        const char* lpName;
        std::wstring kText;
        Result eResult;
        unsigned long dwMembers;
        int bBuilt;    // first member's entity built
        // Expected values after the load. The angles are held to the range 0 to 1 one by one and
        // aren't put in order: 1.5 becomes 1 and -0.2 becomes 0, which leaves the minimum above
        // the maximum. The radius of 7.5 passes unchanged.
        float fMin, fMax, fRadius;
        int bIntersect;
    };
    const std::wstring kNoFile = kFiles.Path(L"no_such.entity");
    // A graph without a set node is an error and leaves no members. A member whose file can't be
    // read, or that names none, still counts as a member and the call succeeds; it merely has no
    // entity built.
    const std::vector<SCase> kCases = {
        {"no set node", SetGraph({{File(kBox), true}}, true), Res_Error, 0, 0, 0, 0, 0, 0},
        {"unlinked entity ignored", SetGraph({{File(kBox), false}, {File(kBox), true}}), Res_Ok, 1, 1, 0, 1, 0, 0},
        {"unreadable file", SetGraph({{File(kNoFile), true}}), Res_Ok, 1, 0, 0, 1, 0, 0},
        {"clamped angles, radius not",
         SetGraph({{File(kBox) + Arg(L"min_terrain_angle", L"float", L"1.5") +
                        Arg(L"max_terrain_angle", L"float", L"-0.2") + Arg(L"radius", L"float", L"7.5") +
                        Arg(L"can_intersect", L"bool", L"1"),
                    true}}),
         Res_Ok, 1, 1, 1.0f, 0.0f, 7.5f, 1},
        {"missing arguments get 0, 1, 0, 0", SetGraph({{L"", true}}), Res_Ok, 1, 0, 0, 1, 0, 0},
    };
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.lpName);
        EXPECT_EQ(BuildSet(c.kText), c.eResult);
        ASSERT_EQ(kEditor.GetEntitySet().GetNumItems(), c.dwMembers);
        if (!c.dwMembers)
        {
            // The second argument 1 places a member of the set rather than the loaded composite.
            // With an empty set there is nothing to draw from, and the rest of the loop body is
            // skipped because Member(0) wouldn't exist.
            EXPECT_EQ(kEditor.AddCompositeEntity(Space(4, 4), 1), Res_Error);
            EXPECT_EQ(kLevel.GetNumEntities(), 0u);
            continue;
        }
        CKyr_LevelEditor::SEntityData* m = Member(0);
        EXPECT_EQ(m->lpEntity != nullptr, c.bBuilt != 0);
        EXPECT_EQ(m->lpManager, kLevel.GetEntityManager());
        EXPECT_FLOAT_EQ(m->fMinTerrainAngle, c.fMin);
        EXPECT_FLOAT_EQ(m->fMaxTerrainAngle, c.fMax);
        EXPECT_FLOAT_EQ(m->fRadius, c.fRadius);
        EXPECT_EQ(m->bCanIntersect, c.bIntersect);
        if (m->lpEntity)
            EXPECT_GT(m->lpEntity->GetAABB()->kMaximum.x, m->lpEntity->GetAABB()->kMinimum.x) << "boxes computed";
        else
        {
            const unsigned long n = kLevel.GetNumEntities();
            EXPECT_EQ(kEditor.AddCompositeEntity(Space(4, 4), 1), Res_Error) << "a member without entity places nothing";
            EXPECT_EQ(kLevel.GetNumEntities(), n);
        }
    }
}

TEST_F(LevelFiles, SeededRandomMemberIsPlaced)
{
    Load({});
    ASSERT_EQ(BuildSet(SetGraph({{File(kBox), true}, {File(kScripted), true}, {File(kBox), true}})), Res_Ok);
    ASSERT_EQ(kEditor.GetEntitySet().GetNumItems(), 3u);
    for (unsigned int dwSeed : {1u, 7u, 12345u})
    {
        // Seeding twice with the same value lets the test draw the number first and the editor
        // draw the same one again. This holds as long as the editor takes the first rand() after
        // the seed, modulo the member count; an extra draw in the editor would break the match.
        srand(dwSeed);
        const unsigned long dwExpected = static_cast<unsigned long>(rand()) % 3;
        srand(dwSeed);
        const unsigned long n = kLevel.GetNumEntities();
        // The level starts empty, so n is 0, 1 and 2 over the three seeds and the entities land at
        // z 4, 5 and 6. A new entity is appended, which is why index n finds it.
        ASSERT_EQ(kEditor.AddCompositeEntity(Space(4, 4 + float(n)), 1), Res_Ok);
        ASSERT_EQ(kLevel.GetNumEntities(), n + 1);
        EXPECT_EQ(std::wstring(FileOf(n)), std::wstring(Member(dwExpected)->strFile.Get())) << dwSeed;
    }
}

TEST_F(LevelFiles, SetFileFormAndRebuildOnANewLevel)
{
    Load({});
    const std::wstring kPath = kFiles.WithBytes(L"two.entityset", Utf16FileBytes(SetGraph({{File(kBox), true},
                                                                                  {File(kScripted), true}})));
    // A wide string picks the overload that reads the graph from a path, where BuildSet hands over
    // a graph already loaded.
    EXPECT_EQ(kEditor.CreateEntitySetFromMemory(kPath.c_str()), Res_Ok);
    ASSERT_EQ(kEditor.GetEntitySet().GetNumItems(), 2u);
    EXPECT_NE(Member(1)->lpEntity, nullptr);
    // The world forgets the level, then hands over the next one.
    kEditor.ForgetLevel();
    // Forgetting the level drops the built entities but keeps the members and their file names,
    // which is what SetLevel needs to build them again. The members are fetched anew at each check
    // instead of keeping a pointer across the change.
    EXPECT_EQ(Member(0)->lpEntity, nullptr);
    kEditor.SetLevel(&kLevel);
    EXPECT_NE(Member(0)->lpEntity, nullptr);
    EXPECT_NE(Member(1)->lpEntity, nullptr);
    EXPECT_EQ(kEditor.AddCompositeEntity(Space(4, 4), 1), Res_Ok);
    EXPECT_EQ(kLevel.GetNumEntities(), 1u);
    // The sample set of the run folder; an unreadable file empties the set.
    EXPECT_EQ(kEditor.CreateEntitySetFromMemory(L"entities\\sets\\sample.entityset"), Res_Ok);
    ASSERT_EQ(kEditor.GetEntitySet().GetNumItems(), 3u);
    for (unsigned long i = 0; i < 3; ++i)
        EXPECT_NE(Member(i)->lpEntity, nullptr) << i;
    // The path form answers Res_Ok for a file it can't read, unlike a readable graph without a set
    // node, which gives Res_Error. The empty member list is the sign that nothing was loaded.
    EXPECT_EQ(kEditor.CreateEntitySetFromMemory(kFiles.Path(L"none.entityset").c_str()), Res_Ok);
    EXPECT_EQ(kEditor.GetEntitySet().GetNumItems(), 0u);
}

// ---- entity list files -----------------------------------------------------------------

TEST_F(LevelFiles, ExportOfNothingMarkedIsAnEmptyBlock)
{
    LoadRow();
    TMatrix<int> kMarked;
    Mark(kMarked, {});
    const std::wstring kText = logtest::ReadText(Export(&kMarked, 1).c_str());
    // ReadText leaves the byte order mark in the text as its first character, so the expected text
    // has to start with it.
    EXPECT_EQ(kText, L"\xFEFF\t{\r\n\t}\r\n");
}

TEST_F(LevelFiles, GoldenTwoEntityExport)
{
    Load({{kBox, 12.0f, 12.0f, L"first", L"", {}}, {kScripted, 20.0f, 4.0f, L"second", L"", {L"dynamic"}}});
    TMatrix<int> kMarked;
    // The origin's column comes from the first cell and its row from the second, so it matches
    // neither cell: (12, 12) is stored as 12 - 8 = 4 and 12 - 0 = 12, and (20, 4) as 12 and 4. The
    // nine numbers after the position are the three axes.
    Mark(kMarked, {{{1, 1}, 1}, {{2, 0}, 1}});
    const std::wstring kText = logtest::ReadText(Export(&kMarked, 1).c_str());
    // Origin: column 1, row 0 -> (8, 0, 0).
    // The block layout of the level's own entity file.
    const std::wstring kExpected =
        L"\xFEFF\t{\r\n"
        L"\taddcompositeinstance:\r\n\t\t{\r\n\t\taddvs:\r\n\t\t\t{\r\n"
        L"\t\t\tdata: 4.000000 0.000000 12.000000 1.000000 0.000000 0.000000 0.000000 1.000000 0.000000 0.000000 "
        L"0.000000 1.000000\r\n\t\t\t}\r\n"
        L"\t\taddcompositefile: " +
        kBox + L"\r\n\t\taddname: first\r\n\t\taddguid: 00000000-0000-0000-0000-000000000000\r\n\t\t}\r\n" +
        L"\taddcompositeinstance:\r\n\t\t{\r\n\t\taddvs:\r\n\t\t\t{\r\n"
        L"\t\t\tdata: 12.000000 0.000000 4.000000 1.000000 0.000000 0.000000 0.000000 1.000000 0.000000 0.000000 "
        L"0.000000 1.000000\r\n\t\t\t}\r\n"
        L"\t\taddcompositefile: " +
        kScripted + L"\r\n\t\taddname: second\r\n\t\taddguid: 00000000-0000-0000-0000-000000000000\r\n\t\taddscript: " +
        kScript + L"\r\n\t\taddflag: dynamic\r\n\t\t}\r\n\t}\r\n";
    EXPECT_EQ(kText, kExpected);
    EXPECT_TRUE(Near(kLevel.GetIndexedEntity(0)->vsPlacement.kPosition, CMath_Vector3(12, 0, 12)))
        << "the position is restored";
}

TEST_F(LevelFiles, MarkedCellOfTwoIsExportedButNotTheOrigin)
{
    LoadRow();
    TMatrix<int> kMarked;
    // Were the cell of value 2 part of the origin, its column would be 0 and the stored x values
    // would be 4 and 20 instead of -12 and 4.
    Mark(kMarked, {{{0, 1}, 2}, {{2, 1}, 1}});
    const std::wstring kPath = Export(&kMarked, 1);
    // Import into an empty level with nothing marked: the stored positions.
    kLevel.Destroy();
    // The level is created again so that the imported entities get the indices 0 and 1.
    ASSERT_EQ(kLevel.Create(lpSystem, nullptr, nullptr, nullptr, &kScriptSystem, nullptr, nullptr, &kMap, nullptr),
              Res_Ok);
    Load({});
    // With no marked matrix and bRelative 0 no origin is added back, so the level shows the
    // numbers exactly as the file holds them.
    ASSERT_EQ(kEditor.ImportEntitiesToSelectedSectorsToFile(kPath.c_str(), nullptr, 0), Res_Ok);
    ASSERT_EQ(kLevel.GetNumEntities(), 2u);
    // Origin column 2 (16, 0, 8): (4, 12) -> (-12, 4), (20, 12) -> (4, 4).
    EXPECT_TRUE(Near(kLevel.GetIndexedEntity(0)->vsPlacement.kPosition, CMath_Vector3(-12, 0, 4)));
    EXPECT_TRUE(Near(kLevel.GetIndexedEntity(1)->vsPlacement.kPosition, CMath_Vector3(4, 0, 4)));
}

TEST_F(LevelFiles, RelativeRoundTripAndImportTwice)
{
    LoadRow();
    TMatrix<int> kMarked;
    Mark(kMarked, {{{1, 0}, 1}, {{1, 1}, 1}});
    const std::wstring kPath = Export(&kMarked, 1);
    // Boxes 1 (12, 12) and 4 (12, 4) lie in the marked sectors.
    for (int iTime = 1; iTime <= 2; ++iTime)
    {
        // The origin is (8, 0, 0), so the file holds (4, 12) and (4, 4), and the import adds the
        // origin back. Records are appended without looking for duplicates: the five entities
        // become 7 and then 9, two of them at the same spot as before.
        ASSERT_EQ(kEditor.ImportEntitiesToSelectedSectorsToFile(kPath.c_str(), &kMarked, 1), Res_Ok);
        ASSERT_EQ(kLevel.GetNumEntities(), 5u + 2u * unsigned(iTime));
        const unsigned long n = kLevel.GetNumEntities();
        EXPECT_TRUE(Near(kLevel.GetIndexedEntity(n - 2)->vsPlacement.kPosition, CMath_Vector3(12, 0, 12)));
        EXPECT_TRUE(Near(kLevel.GetIndexedEntity(n - 1)->vsPlacement.kPosition, CMath_Vector3(12, 0, 4)));
        EXPECT_EQ(std::wstring(FileOf(n - 1)), kBox);
        EXPECT_EQ(kLevel.GetIndexedEntity(n - 1)->lpEntity, nullptr) << "no engine entity is built";
    }
    // Another selection shifts them: columns 3 ... -> origin (24, 0, 16).
    TMatrix<int> kOther;
    Mark(kOther, {{{3, 2}, 1}});
    // The last record, stored as (4, 4), now gets the origin (24, 16) and lands at (28, 20). The
    // file itself knows nothing of the sectors it was exported from.
    ASSERT_EQ(kEditor.ImportEntitiesToSelectedSectorsToFile(kPath.c_str(), &kOther, 1), Res_Ok);
    EXPECT_TRUE(Near(kLevel.GetIndexedEntity(kLevel.GetNumEntities() - 1)->vsPlacement.kPosition,
                     CMath_Vector3(28, 0, 20)));
    EXPECT_EQ(kEditor.ImportEntitiesToSelectedSectorsToFile(kFiles.Path(L"missing.txt").c_str(), &kMarked, 1),
              Res_Error);
}

TEST_F(LevelFiles, ImportIntoANearlyFullLevelSkipsWholeRecordsAndCountsThem)
{
    LoadRow();
    TMatrix<int> kMarked;
    Mark(kMarked, {{{0, 1}, 1}, {{1, 1}, 1}, {{2, 1}, 1}});
    const std::wstring kPath = Export(&kMarked, 0);
    // Fill the level to one record short of full with empty records.
    std::wstring kFill = L"{\r\n";
    // An empty record takes up a slot like a full one, which makes filling cheap. Starting from 5
    // entities the loop writes 69,994 records and leaves the count at 69,999 of 70,000.
    for (unsigned long i = kLevel.GetNumEntities(); i + 1 < CKyr_Level::MaxInstances; ++i)
        kFill += L"addcompositeinstance:\r\n{\r\n}\r\n";
    kFill += L"}\r\n";
    const std::wstring kFillPath = kFiles.WithBytes(L"fill.txt", Utf16FileBytes(kFill));
    ASSERT_EQ(kEditor.ImportEntitiesToSelectedSectorsToFile(kFillPath.c_str(), nullptr, 0), Res_Ok);
    ASSERT_EQ(kLevel.GetNumEntities(), unsigned(CKyr_Level::MaxInstances) - 1);
    // The log is opened after the filling import, so the text searched below comes from the import
    // under test. That import still answers Res_Ok although one record fits and two are skipped,
    // so the log line is what tells of the loss.
    logtest::CScratchLog kLog(L"level_files_full.log");
    EXPECT_EQ(kEditor.ImportEntitiesToSelectedSectorsToFile(kPath.c_str(), nullptr, 0), Res_Ok);
    EXPECT_EQ(kLevel.GetNumEntities(), unsigned(CKyr_Level::MaxInstances));
    EXPECT_TRUE(Near(kLevel.GetIndexedEntity(kLevel.GetNumEntities() - 1)->vsPlacement.kPosition,
                     CMath_Vector3(4, 0, 12)))
        << "the first record is imported whole";
    EXPECT_NE(kLog.Text().find(L"2 entities of"), std::wstring::npos) << "2 of the 3 exported are not imported";
}

// A level whose entity map is full takes no placement: the editor answers 1,
// as the level's own placement does, and logs the refusal with the count.
TEST_F(LevelFiles, AFullLevelPlacesNothingAndSaysSo)
{
    LoadRow();
    std::wstring kFill = L"{\r\n";
    for (unsigned long i = kLevel.GetNumEntities(); i < CKyr_Level::MaxInstances; ++i)
        kFill += L"addcompositeinstance:\r\n{\r\n}\r\n";
    kFill += L"}\r\n";
    const std::wstring kFillPath = kFiles.WithBytes(L"fill_all.txt", Utf16FileBytes(kFill));
    ASSERT_EQ(kEditor.ImportEntitiesToSelectedSectorsToFile(kFillPath.c_str(), nullptr, 0), Res_Ok);
    ASSERT_EQ(kLevel.GetNumEntities(), unsigned(CKyr_Level::MaxInstances));
    // The second argument 0 of AddCompositeEntity places the loaded composite, so one has to be
    // loaded first. The spot (20, 20) lies inside the 40 by 40 map, which leaves the full level as
    // the reason for the refusal.
    ASSERT_EQ(kEditor.LoadCompositeEntity(kBox.c_str()), Res_Ok);
    CMath_VectorSpace vs;
    vs.Reset();
    vs.kPosition = CMath_Vector3(20, 0, 20);
    logtest::CScratchLog kLog(L"level_files_place_full.log");
    EXPECT_EQ(kEditor.AddCompositeEntity(vs, 0), Res_Ok);
    EXPECT_EQ(kLevel.GetNumEntities(), unsigned(CKyr_Level::MaxInstances));
    EXPECT_NE(kLog.Text().find(L"cannot place " + kBox + L", the level holds 70000 entities"), std::wstring::npos)
        << std::string(kLog.Text().begin(), kLog.Text().end());
}

// ---- dungeon layout --------------------------------------------------------------------

TEST_F(LevelFiles, LayoutImagesTable)
{
    struct SCase
    {
        const char* lpName;
        std::vector<std::string> kRows;
        unsigned long dwWalls, dwCeilings;
    };
    // A white cell gets one wall for each of its four direct neighbours that isn't white, and the
    // image border counts for none. A dark cell gets a ceiling, a red one doesn't. In "WRW" both
    // white cells touch the red one: 2 walls, no ceiling.
    const std::vector<SCase> kCases = {
        {"all white", {"WW", "WW"}, 0, 0},
        {"all dark", {"DDD", "DDD"}, 0, 6},
        {"red gets walls but no ceiling", {"WRW"}, 2, 0},
        {"one white in dark", {"DDD", "DWD", "DDD"}, 4, 8},
        {"one dark in white", {"WWW", "WDW", "WWW"}, 4, 1},
    };
    Reference();
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.lpName);
        // Loaded again before each import, so that the wall piece is the box whatever the previous
        // import left loaded.
        ASSERT_EQ(kEditor.LoadCompositeEntity(kBox.c_str()), Res_Ok);
        // The placed pieces of earlier cases stay in the level, so each case counts from its own
        // first index.
        const unsigned long n = kLevel.GetNumEntities();
        EXPECT_EQ(kEditor.ImportLayoutFromTexture(Image(c.kRows).c_str()), Res_Ok);
        unsigned long dwWalls = 0, dwCeilings = 0;
        for (unsigned long i = n; i < kLevel.GetNumEntities(); ++i)
            (std::wstring(FileOf(i)) == kBox ? dwWalls : dwCeilings) += 1;
        EXPECT_EQ(dwWalls, c.dwWalls);
        EXPECT_EQ(dwCeilings, c.dwCeilings);
        // Walls are placed before ceilings, so everything past the wall count must be a ceiling.
        // This also catches a piece from some other file, which the count above would have taken
        // for a ceiling.
        for (unsigned long i = n + dwWalls; i < kLevel.GetNumEntities(); ++i)
            EXPECT_EQ(std::wstring(FileOf(i)), std::wstring(Ceiling));
    }
}

TEST_F(LevelFiles, LayoutWallAnglesPositionsAndRowOrder)
{
    Reference();
    // One dark cell in white: the walls of its four neighbours face it.
    unsigned long n = kLevel.GetNumEntities();
    ASSERT_EQ(kEditor.ImportLayoutFromTexture(Image({"WWW", "WDW", "WWW"}).c_str()), Res_Ok);
    ASSERT_EQ(kLevel.GetNumEntities(), n + 5);
    struct SWall
    {
        float x, z, fAngle;
    };
    // Working rows from the file's bottom; the reference at (4, 0, 4).
    const SWall kWalls[] = {{4 + 6, 4 + 0, 0.5f * Pi}, {4 + 0, 4 + 6, Pi}, {4 + 12, 4 + 6, 0.0f},
                            {4 + 6, 4 + 12, 1.5f * Pi}};
    for (unsigned long k = 0; k < 4; ++k)
    {
        const CMath_VectorSpace& vs = kLevel.GetIndexedEntity(n + k)->vsPlacement;
        EXPECT_TRUE(Near(vs.kPosition, CMath_Vector3(kWalls[k].x, 0, kWalls[k].z))) << k;
        // The expected axes are the unit axes turned by the same angle. The tolerance of 1e-4
        // takes up the rounding of sine and cosine.
        const CMath_Matrix4x4 m = MatrixRotateY(kWalls[k].fAngle);
        EXPECT_TRUE(Near(vs.kRight, PushInMatrix(CMath_Vector3(1, 0, 0), m), 1e-4f)) << k;
        EXPECT_TRUE(Near(vs.kFront, PushInMatrix(CMath_Vector3(0, 0, 1), m), 1e-4f)) << k;
    }
    // The ceiling sits over the dark cell itself, column 1 and row 1: 4 + 6 = 10 in x and z,
    // raised by 6 above the reference.
    EXPECT_TRUE(Near(kLevel.GetIndexedEntity(n + 4)->vsPlacement.kPosition, CMath_Vector3(10, 6, 10)));
    // The file's top row is the far row: white on top of dark.
    ASSERT_EQ(kEditor.LoadCompositeEntity(kBox.c_str()), Res_Ok);
    n = kLevel.GetNumEntities();
    ASSERT_EQ(kEditor.ImportLayoutFromTexture(Image({"W", "D"}).c_str()), Res_Ok);
    ASSERT_EQ(kLevel.GetNumEntities(), n + 2);
    // The top row "W" is working row 1, so its wall stands at z 4 + 6 = 10, while the dark bottom
    // row is row 0 with its ceiling at z 4. Reading the image upside down would swap the two.
    EXPECT_TRUE(Near(kLevel.GetIndexedEntity(n)->vsPlacement.kPosition, CMath_Vector3(4, 0, 10)));
    EXPECT_TRUE(Near(kLevel.GetIndexedEntity(n + 1)->vsPlacement.kPosition, CMath_Vector3(4, 6, 4)));
}

TEST_F(LevelFiles, LayoutRefusals)
{
    Load({{kBox, 4.0f, 4.0f, L"", L"", {}}, {kBox, 12.0f, 4.0f, L"", L"", {}}});
    const std::wstring kImage = Image({"WD"});
    for (int iSelected : {0, 2})
    {
        // Clears the selection for each pass. The picks with a third argument of 1 add to it,
        // which is how the second pass gets two selected entities.
        kEditor.DeSelectEntities();
        if (iSelected == 2)
        {
            Pick(4.0f, 4.0f, 1);
            Pick(12.0f, 4.0f, 1);
        }
        ASSERT_EQ(kEditor.GetNumSelectedEntities(), unsigned(iSelected));
        std::wstring kText;
        bool bAnswered = false;
        Result e = Res_Ok;
        {
            // The import doesn't return until its message box is closed, so the thread that
            // answers has to be started first. The inner block ends the driver's lifetime before
            // bAnswered and kText, which its lambda writes, are read.
            guitest::CDriverThread kDriver([&]() { bAnswered = guitest::AnswerMessageBox(L"Error!", IDOK, &kText); });
            e = kEditor.ImportLayoutFromTexture(kImage.c_str());
        }
        EXPECT_EQ(e, Res_Error);
        EXPECT_TRUE(bAnswered);
        EXPECT_EQ(kText, L"One entity must be selected for this option to work.");
        EXPECT_EQ(kLevel.GetNumEntities(), 2u);
    }
    // A pick with 0 replaces the selection of two by this one entity. The import then passes the
    // selection check and gets as far as the missing file, which it reports in the log rather than
    // in a message box.
    ASSERT_EQ(Pick(4.0f, 4.0f, 0), Res_Ok);
    logtest::CScratchLog kLog(L"level_files_layout.log");
    EXPECT_EQ(kEditor.ImportLayoutFromTexture(kFiles.Path(L"missing.tga").c_str()), Res_Error);
    EXPECT_NE(kLog.Text().find(L"CKyr_LevelEditor::Level_ImportLayoutFromTexture: failed to open texture file"),
              std::wstring::npos);
    EXPECT_EQ(kLevel.GetNumEntities(), 2u);
}

// ---- reports ------------------------------------------------------------------------------

// The report's text lines that carry the figures, in order.
std::vector<std::wstring> Figures(const std::wstring& kHtml)
{
    std::vector<std::wstring> k;
    // The result is grouped by key in this order, not by place in the report. The search is case
    // sensitive, so "Number of entities" doesn't also match inside "Max number of entities". Each
    // line is cut at the next tag or line end.
    for (const wchar_t* lpKey : {L"100+ Entities", L"Entity Statistics", L"Number of entities", L"Max number"})
        for (size_t p = 0; (p = kHtml.find(lpKey, p)) != std::wstring::npos; ++p)
        {
            const size_t e = kHtml.find_first_of(L"<\r\n", p);
            k.push_back(kHtml.substr(p, e - p));
        }
    return k;
}

TEST_F(LevelFiles, StatisticsReports)
{
    const std::wstring kEmpty = kFiles.Path(L"empty.htm");
    Load({});
    ASSERT_EQ(kEditor.Level_GetStatistics(kEmpty.c_str()), Res_Ok);
    const std::wstring kEmptyHtml = logtest::ReadText(kEmpty.c_str());
    EXPECT_NE(kEmptyHtml.find(L"Level Statistics File"), std::wstring::npos);
    EXPECT_EQ(Figures(kEmptyHtml), (std::vector<std::wstring>{L"Entity Statistics",
                                                               L"Number of entities on the map: 0",
                                                               L"Max number of entities in single sector: 0 (0 0)"}));
    std::vector<SInstance> kHundred;
    // The hundred boxes run from x 8.5 to 8.5 + 0.07 * 99 = 15.43 at z 17, so all stay in column 1
    // (8 to 16) and row 2 (16 to 24). Exactly 100 is enough for the "100+" line. The extra box in
    // sector (0, 0) raises the total but not the maximum.
    for (int i = 0; i < 100; ++i)
        kHundred.push_back({kBox, 8.5f + 0.07f * float(i), 17.0f, L"", L"", {}});
    kHundred.push_back({kBox, 4.0f, 4.0f, L"", L"", {}});
    Load(kHundred);
    const std::wstring kFull = kFiles.Path(L"full.htm");
    ASSERT_EQ(kEditor.Level_GetStatistics(kFull.c_str()), Res_Ok);
    EXPECT_EQ(Figures(logtest::ReadText(kFull.c_str())),
              (std::vector<std::wstring>{L"100+ Entities in sector: 100 (1 2)", L"Entity Statistics",
                                         L"Number of entities on the map: 101",
                                         L"Max number of entities in single sector: 100 (1 2)"}));
}

TEST_F(LevelFiles, CountEntitiesPerSector)
{
    LoadRow();
    TMatrix<unsigned long> kCounts;
    // Created with the wrong size on purpose of the check below: CountEntities must resize the
    // matrix to the map's 5 by 5 sectors.
    kCounts.Create(2, 2);
    ASSERT_EQ(kEditor.CountEntities(&kCounts), Res_Ok);
    ASSERT_EQ(kCounts.GetWidth(), 5u);
    ASSERT_EQ(kCounts.GetHeight(), 5u);
    unsigned long dwTotal = 0;
    for (unsigned long r = 0; r < 5; ++r)
        for (unsigned long c = 0; c < 5; ++c)
            dwTotal += *kCounts.GetData(c, r);
    EXPECT_EQ(dwTotal, 5u);
    EXPECT_EQ(*kCounts.GetData(1, 1), 1u);
    EXPECT_EQ(*kCounts.GetData(1, 0), 1u);
    EXPECT_EQ(*kCounts.GetData(3, 1), 1u);
    EXPECT_EQ(*kCounts.GetData(4, 4), 0u);
    EXPECT_EQ(kEditor.CountEntities(nullptr), Res_Error);
}

// ---- bad input --------------------------------------------------------------------------

TEST_F(LevelFiles, FuzzedListAndSetFilesImportOrAreRefused)
{
    Load({{kBox, 12.0f, 12.0f, L"crate", L"", {}}});
    TMatrix<int> kMarked;
    Mark(kMarked, {{{1, 1}, 1}});
    const std::wstring kList = logtest::ReadText(Export(&kMarked, 1).c_str());
    // The fixed seed makes a failing round repeatable, and substr(1) drops the byte order mark
    // that ReadText keeps. The inserted pieces aim at number and nesting handling: 1e39 is beyond
    // the range of a float, and loose braces unbalance the blocks.
    fuzztest::CMutator kLists(0x124A, {fuzztest::Wide(kList.substr(1))},
                              {fuzztest::Wide(L"addcompositeinstance:\r\n", false), fuzztest::Wide(L"{\r\n", false),
                               fuzztest::Wide(L"}\r\n", false), fuzztest::Wide(L"addvs:\r\n{\r\ndata: 1e39 nan", false),
                               fuzztest::Wide(L"addcompositefile: ", false)});
    // The link target 4294967295 is the largest 32-bit unsigned value, far past the last node, and
    // 9999 arguments are announced where far fewer blocks follow.
    fuzztest::CMutator kSets(0x124B, {fuzztest::Wide(SetGraph({{File(kBox), true}, {File(kEmpty), true}}))},
                             {fuzztest::Wide(L"addlink: 4294967295 0\r\n", false),
                              fuzztest::Wide(L"name: Entity Set\r\n", false), fuzztest::Wide(L"arguments: 9999\r\n", false),
                              fuzztest::Wide(L"setname: entity_file\r\nsettype: char\r\nsetdata: ", false)});
    fuzztest::CBounds kBounds;
    for (int i = 0; i < 120; ++i)
    {
        const std::wstring kPath = kFiles.WithBytes(L"fuzz_list.txt", kLists.Next());
        kBounds.Begin();
        const unsigned long n = kLevel.GetNumEntities();
        const Result e = kEditor.ImportEntitiesToSelectedSectorsToFile(kPath.c_str(), &kMarked, 1);
        // A damaged list may be taken or refused, but the import must not remove entities. The set
        // call is held to Res_Ok, as the path form gives that even for an unreadable file.
        EXPECT_TRUE(e == Res_Ok || e == Res_Error) << i;
        EXPECT_GE(kLevel.GetNumEntities(), n);
        const std::wstring kSet = kFiles.WithBytes(L"fuzz.entityset", kSets.Next());
        EXPECT_EQ(kEditor.CreateEntitySetFromMemory(kSet.c_str()), Res_Ok) << i;
        EXPECT_LE(kEditor.GetEntitySet().GetNumItems(), 8u) << i;
        ASSERT_TRUE(kBounds.End(static_cast<size_t>(i)));
    }
    // The level still saves what was imported.
    kEditor.CreateEntitySetFromMemory(static_cast<void*>(nullptr));
    CFile_Saver kSaver;
    ASSERT_EQ(kSaver.Save(kFiles.Path(L"after_fuzz.level_data").c_str(), 0), Res_Ok);
    EXPECT_EQ(kLevel.Save(&kSaver), Res_Ok);
    EXPECT_EQ(kSaver.Close(), Res_Ok);
}

TEST_F(LevelFiles, GarbledAndLongLayoutImagesArePlacedOrRefused)
{
    Reference();
    const std::wstring kGood = Image({"WDW", "DWD"});
    const std::vector<unsigned char> kBytes = [&]() {
        std::vector<unsigned char> k;
        HANDLE h = CreateFileW(kGood.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        // A file that can't be opened gives size 0 and so an empty vector, which the assertion
        // after the lambda reports before the bytes are used as a sample.
        DWORD dwSize = h == INVALID_HANDLE_VALUE ? 0 : GetFileSize(h, nullptr), dwRead = 0;
        k.resize(dwSize);
        if (dwSize)
            ReadFile(h, k.data(), dwSize, &dwRead, nullptr);
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
        return k;
    }();
    ASSERT_FALSE(kBytes.empty());
    // The second sample is cut to 20 bytes. A TGA header takes 18, so it announces a full image
    // with hardly any data behind it.
    fuzztest::CMutator kImages(0x124C, {kBytes, std::vector<unsigned char>(kBytes.begin(), kBytes.begin() + 20)},
                               {{0xFF, 0xFF, 0xFF, 0xFF}, {0x00, 0x00}, {0x02, 0x00, 0x00, 0x00}});
    fuzztest::CBounds kBounds;
    for (int i = 0; i < 60; ++i)
    {
        const std::wstring kPath = kFiles.WithBytes(L"fuzz_layout.tga", kImages.Next());
        ASSERT_EQ(kEditor.LoadCompositeEntity(kBox.c_str()), Res_Ok);
        kBounds.Begin();
        const unsigned long n = kLevel.GetNumEntities();
        const Result e = kEditor.ImportLayoutFromTexture(kPath.c_str());
        EXPECT_TRUE(e == Res_Ok || e == Res_Error) << i;
        if (e == Res_Error)
        {
            // A refusal has to come before the first piece is placed, so that a bad image doesn't
            // leave half a layout in the level.
            EXPECT_EQ(kLevel.GetNumEntities(), n) << "a refused image places nothing";
        }
        ASSERT_TRUE(kBounds.End(static_cast<size_t>(i)));
    }
    // One column of 4,096 cells, white and dark by turns, reaching far past
    // the map: every piece is placed.
    ASSERT_EQ(kEditor.LoadCompositeEntity(kBox.c_str()), Res_Ok);
    std::vector<std::string> kColumn(4096);
    // Row 0, the top of the image, is white and has a dark neighbour on one side; the other 2,047
    // white cells have two: 2,047 * 2 + 1 = 4,095 walls. The far end lies at z 4 + 6 * 4,095 =
    // 24,574, on a map 40 units deep.
    for (size_t y = 0; y < kColumn.size(); ++y)
        kColumn[y] = y % 2 ? "D" : "W";
    const unsigned long n = kLevel.GetNumEntities();
    ASSERT_EQ(kEditor.ImportLayoutFromTexture(Image(kColumn).c_str()), Res_Ok);
    // 2,048 white cells with a dark one above and below but the top one:
    // 4,095 walls; 2,048 ceilings.
    EXPECT_EQ(kLevel.GetNumEntities() - n, 4095u + 2048u);
}
} // namespace
