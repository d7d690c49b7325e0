// The hierarchical-model conversion: the description file, the part match,
// the Sword fixture's model and entities read back (the model by the
// engine's reader, the entities built by the preview's entity manager), the
// log with its levels, and descriptions that must write nothing.
#include "plugin_entity_import_scenes.h"

#include "plugin_entity_import_convert.h"

#include "ulmex_entitymanager_components.h"
#include "ulmex_entitymanager_entity.h"

#include "core_file_saver.h"
#include "core_test_blocktext.h"

#include <random>

using namespace entitytest;
using namespace importtest;

namespace
{
typedef CEngine_EntityManager EM;

// Puts a graph without nodes into the node workspace. The conversion consults the shown graph for
// its parent rule, so the tests that expect plain results start from an empty one, while the
// parent test shows two nodes instead.
void EmptyGraph(CPluginSystem* s)
{
    Graph g;
    ShowGraph(s->GetEntityDesign()->GetNodeWorkspace(), g);
}

// A description file written as text (8-bit, CR LF).
std::wstring WriteDescription(const wchar_t* lpName, const std::string& kText)
{
    // The characters are copied into the file one byte each, so line ends are exactly those in the
    // text, and the odd byte values of the fuzz test arrive unchanged.
    const std::wstring kPath = Scratch(lpName);
    plugintest::WriteBytes(kPath.c_str(), std::vector<unsigned char>(kText.begin(), kText.end()));
    return kPath;
}

// The one folder name is put below models, materials and entities, the same three places
// SCleanFolders empties, so a test passes the same name to both. No attachmentfolder line is
// written, and kParts must already consist of finished blocks from Part.
std::string Description(const std::string& kFolder, unsigned long dwVariants, const std::string& kParts)
{
    return "modelsfolder: models\\" + kFolder + "\r\nmaterialsfolder: materials\\" + kFolder +
           "\r\nentityfolder: entities\\" + kFolder + "\r\nmaterials: " + std::to_string(dwVariants) + "\r\n" + kParts;
}

// The names go in as given, without quotes added. Object names in the scene carry their quotes, so
// a part for the object "Hilt" needs them inside kMax, which gives the line maxname: "Hilt".
std::string Part(const std::string& kMax, const std::string& kModel, const std::string& kMaterial)
{
    return "addmodel:\r\n{\r\n\tmaxname: " + kMax + "\r\n\tmodelname: " + kModel + "\r\n\tmaterial: " + kMaterial +
           "\r\n}\r\n";
}

// The graph of an entity file ("{", "addgraph:", graph, "}").
bool LoadEntityGraph(const std::wstring& kPath, Graph& g)
{
    CFile_Parser p;
    if (p.Load(kPath.c_str(), 0) != Res_Ok)
        return false;
    wchar_t szLine[Parser_LineSize];
    // Reads up to the first line with the keyword and leaves the parser just behind it, where the
    // graph's own text begins, so the graph loads from the same parser. A file without the keyword
    // ends the loop and gives false.
    while (p.GetLine(szLine, Parser_LineSize) == Res_Ok)
        if (std::wcsstr(szLine, L"addgraph:"))
            return g.Load(&p, nullptr) == Res_Ok;
    return false;
}

// The level of the log line that begins with the text: the class of the
// markup line before it (1 normal, 3 error, 6 heading); 0 when none.
int LevelOf(const std::vector<std::wstring>& kLines, const std::wstring& kText)
{
    const struct
    {
        const wchar_t* lpClass;
        int iLevel;
    } kClasses[] = {{L"font_normal", 1}, {L"font_warning", 2}, {L"font_error", 3}, {L"font_header3", 6}};
    // Starts at the second line because the class is looked up in the line before the text.
    for (size_t i = 1; i < kLines.size(); ++i)
    {
        const std::wstring& l = kLines[i];
        // The text must fill the line up to its end or up to the next markup tag: "...failed"
        // matches "...failed<" but not "...failed again". A line shorter than the text already
        // differs in the compare, so the index behind it is reached only when the line is long
        // enough.
        if (l.compare(0, kText.size(), kText) != 0 || (l.size() > kText.size() && l[kText.size()] != L'<'))
            continue;
        // When the line before holds none of the classes, the search goes on to later lines with
        // the same text instead of giving 0 at once.
        for (const auto& c : kClasses)
            if (kLines[i - 1].find(c.lpClass) != std::wstring::npos)
                return c.iLevel;
    }
    return 0;
}

// Removes the named folder below the three output folders when it is constructed, so whatever a
// test finds there comes from its own run. Nothing is removed at the end of the scope: the output
// stays on disk until the next construction with that name. Construct it before the conversion,
// not after.
struct SCleanFolders
{
    explicit SCleanFolders(const std::wstring& kName) : k(kName)
    {
        for (const wchar_t* lpTop : {L"models\\", L"materials\\", L"entities\\"})
            plugintest::RemoveTree(lpTop + k);
    }
    std::wstring k;
};

// A quad shifted along x only, with no parent named. The name has to include its quotes to match a
// part.
Ase::CASEGeomObject* Quad(Ase& s, const wchar_t* lpName, float x) { return AddQuad(s, lpName, CMath_Vector3(x, 0, 0)); }
} // namespace

// One text covers several rules: of a repeated keyword the last value counts (models\last over
// first, 2 over 3), an unknown keyword is skipped, and a value may follow the colon without a
// blank. The quotes of a maxname belong to its value.
TEST(EntityImportConvert, DescriptionKeywords)
{
    const std::wstring kPath = WriteDescription(
        L"keywords.txt", "modelsfolder: first\r\nmodelsfolder: \t models\\last \r\nunknown: 5\r\nmaterials: 3\r\n"
                         "materials: 2\r\nentityfolder:e\r\n" +
                             Part("\"A\"", "a", "m") + "addmodel:\r\n{\r\n\tmaxname: B\r\n\tmaxname: \"B b\"\r\n}\r\n" +
                             "attachmentfolder: att\r\n");
    CConvertData d;
    ASSERT_EQ(d.LoadFromFile(kPath.c_str(), nullptr), Res_Ok);
    EXPECT_STREQ(d.kModelsFolder.Get(), L"models\\last ") << "the rest of the line after the blanks";
    EXPECT_STREQ(d.kEntityFolder.Get(), L"e");
    EXPECT_STREQ(d.kAttachmentFolder.Get(), L"att") << "a top-level line after a part's block";
    // The text has no materialsfolder line, so the value stays clear.
    EXPECT_TRUE(d.kMaterialsFolder.IsClear());
    EXPECT_EQ(d.dwNumMaterials, 2u);
    ASSERT_EQ(d.kParts.GetNumItems(), 2u);
    EXPECT_STREQ(d.kParts[0]->kMaxName.Get(), L"\"A\"");
    EXPECT_STREQ(d.kParts[0]->kModelName.Get(), L"a");
    EXPECT_STREQ(d.kParts[0]->kMaterialName.Get(), L"m");
    EXPECT_STREQ(d.kParts[1]->kMaxName.Get(), L"\"B b\"");
    // The second block gives no modelname. It stays empty and does not take over the "a" of the
    // part before.
    EXPECT_TRUE(d.kParts[1]->kModelName.IsClear());
    // Saved and read again: the same values.
    const std::wstring kAgain = Scratch(L"keywords_again.txt");
    ASSERT_EQ(d.SaveToFile(kAgain.c_str()), Res_Ok);
    CConvertData e;
    ASSERT_EQ(e.LoadFromFile(kAgain.c_str(), nullptr), Res_Ok);
    // The trailing blank has to survive both the writer and the second read, as do the quotes and
    // the blank inside the part name below.
    EXPECT_STREQ(e.kModelsFolder.Get(), L"models\\last ");
    EXPECT_EQ(e.dwNumMaterials, 2u);
    ASSERT_EQ(e.kParts.GetNumItems(), 2u);
    EXPECT_STREQ(e.kParts[1]->kMaxName.Get(), L"\"B b\"");
}

// A part fits when the object's name equals its maxname or goes on with a blank, tab or line feed
// right behind it; the result is the part's index. For "Sword 2" in quotes, part 0 fails because
// its closing quote meets a blank, while part 1, which has no closing quote, is followed by that
// blank and gives 1.
TEST(EntityImportConvert, PartMatch)
{
    CConvertData d;
    for (const wchar_t* lpMax : {L"\"Sword\"", L"\"Sword", L"\"Blade\""})
        d.kParts.Add()->kMaxName = lpMax;
    const struct
    {
        const wchar_t* lpObject;
        unsigned long dwPart;
    } kCases[] = {
        {L"\"Sword\"", 0},      {L"\"Sword\" left", 0}, {L"\"Sword\"\tx", 0}, {L"\"Sword\"\nx", 0},
        {L"\"Sword01\"", CConvertData::NoPart}, // the second part's prefix is followed by "0"
        {L"\"Sword 2\"", 1},    {L"\"Blade\"", 2},      {L"Blade", CConvertData::NoPart},
        {L"\"Swor", CConvertData::NoPart},      {L"", CConvertData::NoPart},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(d.FindPart(c.lpObject), c.dwPart) << std::wstring(c.lpObject).size();
    EXPECT_EQ(d.FindPart(nullptr), CConvertData::NoPart);
}

TEST(EntityImportConvert, CreateFolderInWorkingFolder)
{
    // The folder must be gone first: the first call below expects 1 for a newly made path, and a
    // folder left by an earlier run would give 0.
    plugintest::RemoveTree(L"tests\\entity_editor\\made");
    // Neither made nor a exists at this point, so one call has to create the whole chain. An
    // existing folder, an empty path and a null path each give 0.
    EXPECT_EQ(CDialog_EntityDesign::CreateFolderInWorkingFolder(L"tests\\entity_editor\\made\\a\\b"), 1);
    EXPECT_NE(GetFileAttributesW(L"tests\\entity_editor\\made\\a\\b"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(CDialog_EntityDesign::CreateFolderInWorkingFolder(L"tests\\entity_editor\\made\\a\\b"), 0) << "there";
    EXPECT_EQ(CDialog_EntityDesign::CreateFolderInWorkingFolder(L""), 0);
    EXPECT_EQ(CDialog_EntityDesign::CreateFolderInWorkingFolder(nullptr), 0);
}

// The fixture of the content generator: two variants, one part "Sword".
TEST(EntityImportConvert, SwordFixture)
{
    CBooted s;
    EmptyGraph(s.Get());
    SCleanFolders kClean(L"parts");
    Ase kScene;
    ASSERT_EQ(kScene.LoadFromFile(L"_models\\tests\\sword.ase", nullptr), Res_Ok);
    ASSERT_EQ(kScene.aGeomObjects.GetNumItems(), 2u);
    logtest::CScratchLog kLog(Scratch(L"convert_sword.log").c_str());
    EXPECT_EQ(s->GetEntityDesign()->ConvertResourcesForHierarchicalModel(kScene, L"_models\\tests\\sword.txt"), Res_Ok);
    // Copied right after the conversion, so that nothing logged by the loading and building below
    // can get into the lines examined at the end.
    const std::vector<std::wstring> kLines = kLog.Lines();

    EXPECT_EQ(CountFiles(L"models\\parts"), 1) << "Sword01 is not taken";
    CGraphics_Model kModel;
    ASSERT_TRUE(LoadsBack(kModel, L"models\\parts\\sword_a.model"));
    ASSERT_EQ(kModel.GetNumMaterialSets(), 2u);
    const wchar_t* const kMaterials[] = {L"materials\\parts\\material_a\\steel.material",
                                         L"materials\\parts\\material_b\\steel.material"};
    // Each variant is one material set of the same model. Set k takes its material from the folder
    // lettered a plus k, so set 1 points into material_b.
    for (unsigned long k = 0; k < 2; ++k)
    {
        ASSERT_EQ(kModel.GetMaterialSet(k)->kMaterials.GetNumItems(), 1u);
        EXPECT_STREQ(kModel.GetMaterialSet(k)->kMaterials[0]->kPath.Get(), kMaterials[k]);
    }
    // "Sword" is turned 90 degrees about the scene's z: the turn stays in
    // the vertices (corner (+50, -50) cm of the quad lies at (+50, +50)).
    ASSERT_EQ(kModel.GetNumMeshes(), 1u);
    CGraphics_Mesh* m = kModel.GetMesh(0);
    // Centimetres become metres and the scene's y becomes the engine's z: the turned corner (+50,
    // +50) is read back as (0.5, 0, 0.5). Vertex 2 is the opposite corner.
    EXPECT_TRUE(Near(*(*m->GetVertexList())[1], 0.5f, 0.0f, 0.5f, 1e-4f));
    EXPECT_TRUE(Near(*(*m->GetVertexList())[2], -0.5f, 0.0f, -0.5f, 1e-4f));
    // Each set holds a single material, so 0 is the only index a face can use.
    for (unsigned long i = 0; i < m->GetFaceList()->GetNumItems(); ++i)
        EXPECT_EQ((*m->GetFaceList())[i]->dwMaterial, 0u);

    for (unsigned long k = 0; k < 2; ++k)
    {
        const std::wstring kFile = std::wstring(L"entities\\parts\\material_") + wchar_t(L'a' + k) + L"\\sword_a.entity";
        Graph g;
        ASSERT_TRUE(LoadEntityGraph(kFile, g)) << k;
        ASSERT_EQ(g.GetNumItems(), 3u);
        // The expected nodes form a chain, each linked to its parent by index through link 0: the
        // mesh to node 1, the entity to node 0. The value 0xFFFFFFFF marks the root, for which no
        // link is looked up.
        const struct
        {
            const wchar_t* lpName;
            unsigned long dwParent;
            int x, y, bExtruded;
        } kNodes[] = {{L"Scene Root", 0xFFFFFFFF, 920, 380, 0}, {L"Entity", 0, 560, 380, 0}, {L"Mesh", 1, 180, 380, 1}};
        for (unsigned long i = 0; i < 3; ++i)
        {
            Graph::Node* n = g.GetNode(i);
            EXPECT_STREQ(n->GetName()->Get(), kNodes[i].lpName);
            EXPECT_EQ(n->GetDataByName(L"panel_posx", 0)->GetInt(), kNodes[i].x);
            EXPECT_EQ(n->GetDataByName(L"panel_posy", 0)->GetInt(), kNodes[i].y);
            EXPECT_EQ(n->GetDataByName(L"panel_extruded", 0)->GetBool(), kNodes[i].bExtruded);
            if (kNodes[i].dwParent != 0xFFFFFFFF)
            {
                unsigned long dwTarget = 0, dwSub = 0;
                ASSERT_EQ(n->GetLink(0, &dwTarget, &dwSub), Res_Ok);
                EXPECT_EQ(dwTarget, kNodes[i].dwParent);
                EXPECT_EQ(dwSub, 0u);
            }
        }
        // The entity keeps unturned axes and a zero position. The 90 degrees are already in the
        // vertices, so a turn here as well would be applied twice.
        EXPECT_FLOAT_EQ(GetFloat(&g, 1, L"vs_right_x"), 1.0f);
        EXPECT_FLOAT_EQ(GetFloat(&g, 1, L"vs_front_z"), 1.0f);
        EXPECT_FLOAT_EQ(GetFloat(&g, 1, L"vs_position_x"), 0.0f);
        CSys_Argument* a = g.GetNode(2)->GetDataByName(L"modelfile", 0);
        ASSERT_NE(a, nullptr);
        EXPECT_STREQ(a->GetString(), L"models\\parts\\sword_a.model");
        EXPECT_EQ(a->GetUserData(), 1u);
        // Both entities name the same model file; this index is what makes one show material_a and
        // the other material_b.
        EXPECT_EQ(g.GetNode(2)->GetDataByName(L"materialsetindex", 0)->GetInt(), static_cast<int>(k));
        EXPECT_EQ(g.GetNode(2)->GetDataByName(L"submodel", 0)->GetInt(), 0);
        // Built by the engine: the mesh holds the model and draws its set k.
        CLevel* l = s->GetLevel();
        ASSERT_EQ(l->CreateFromMemory(&g), Res_Ok);
        ASSERT_NE(l->GetEntity(), nullptr);
        EM::CEM_Entity_Mesh* lpMesh = l->GetEntity()->lpMeshes;
        ASSERT_NE(lpMesh, nullptr);
        EXPECT_TRUE(lpMesh->IsModelLoaded());
        // Shows that the index written into the graph arrives at the built mesh: 0 for the first
        // entity, 1 for the second.
        EXPECT_EQ(lpMesh->GetDrawnMaterialSet(), k);
    }

    // LevelOf compares these texts whole, so the brackets are part of the expectation: the entity
    // path of material_a is logged with them, that of material_b without.
    const struct
    {
        const wchar_t* lpText;
        int iLevel;
    } kLog6[] = {
        {L"create folder: [models\\parts]", 6},
        {L"create folder: [entities\\parts\\attachments]", 6},
        {L"Converting ASE Hierarchy models", 6},
        {L"saving model: [models\\parts\\sword_a.model], materials = 2", 6},
        {L"materials\\parts\\material_b\\steel.material", 1},
        {L"...converting: models\\parts\\sword_a.model", 1},
        {L"saving entity: [entities\\parts\\material_a\\sword_a.entity]", 1},
        {L"creating folder: entities\\parts\\material_b", 1},
        {L"saving entity: entities\\parts\\material_b\\sword_a.entity", 1},
    };
    for (const auto& c : kLog6)
        EXPECT_EQ(LevelOf(kLines, c.lpText), c.iLevel) << std::string(c.lpText, c.lpText + wcslen(c.lpText));
    EXPECT_EQ(LevelOf(kLines, L"...failed"), 0) << "the variant folders were new";

    // Run again: the variant folders exist ("...failed") and the entities are written into them anyway.
    DeleteFileW(L"entities\\parts\\material_a\\sword_a.entity");
    logtest::CScratchLog kAgain(Scratch(L"convert_sword_again.log").c_str());
    s->GetEntityDesign()->ConvertResourcesForHierarchicalModel(kScene, L"_models\\tests\\sword.txt");
    EXPECT_EQ(LevelOf(kAgain.Lines(), L"...failed"), 1);
    // The file was deleted before the second run, so its presence proves that the run wrote it
    // into a folder that already existed.
    EXPECT_TRUE(Exists(L"entities\\parts\\material_a\\sword_a.entity"));
}

// Two parts with the same maxname compete for one object, and only the model of the earlier one
// may appear. The second half converts the same scene with a variant count of 0.
TEST(EntityImportConvert, FirstPartWinsAndZeroVariants)
{
    CBooted s;
    EmptyGraph(s.Get());
    SCleanFolders kClean(L"convert_first");
    Ase kScene;
    Quad(kScene, L"\"Hilt\"", 0);
    const std::wstring kTwo = WriteDescription(
        L"first.txt", Description("convert_first", 1, Part("\"Hilt\"", "first", "m") + Part("\"Hilt\"", "second", "m")));
    s->GetEntityDesign()->ConvertResourcesForHierarchicalModel(kScene, kTwo.c_str());
    EXPECT_TRUE(Exists(L"models\\convert_first\\first.model"));
    EXPECT_FALSE(Exists(L"models\\convert_first\\second.model"));
    EXPECT_TRUE(Exists(L"entities\\convert_first\\material_a\\first.entity"));

    SCleanFolders kCleanZero(L"convert_zero");
    const std::wstring kZero =
        WriteDescription(L"zero.txt", Description("convert_zero", 0, Part("\"Hilt\"", "bare", "m")));
    s->GetEntityDesign()->ConvertResourcesForHierarchicalModel(kScene, kZero.c_str());
    // Without a material list the engine cannot draw the model; it is still written and read.
    CGraphics_Model kModel;
    ASSERT_EQ(kModel.LoadFromFile(L"models\\convert_zero\\bare.model", nullptr), Res_Ok);
    EXPECT_EQ(kModel.GetNumMeshes(), 1u);
    EXPECT_EQ(kModel.GetNumMaterialSets(), 0u);
    // Entities are written per variant, so a count of 0 leaves not even the first lettered folder.
    EXPECT_FALSE(Exists(L"entities\\convert_zero\\material_a"));
}

TEST(EntityImportConvert, ParentRuleAndObjectsWithoutTextures)
{
    CBooted s;
    SCleanFolders kClean(L"convert_parent");
    // A graph of two nodes: object 0 is a parent the rule may take.
    Graph g;
    // The order matters: the node added first gets index 0, the object the parent rule looks at.
    AddNode(g, L"Entity");
    AddNode(g, L"Scene Root");
    ShowGraph(s->GetEntityDesign()->GetNodeWorkspace(), g);
    Ase kScene;
    Ase::CASEGeomObject* p = Quad(kScene, L"\"Base\"", 0);
    p->Node.fRotAngle = 1.5707964f; // the parent turned 90 degrees about z
    // Base has no part in the description, so it only supplies the frame in which Top is read.
    AddQuad(kScene, L"\"Top\"", CMath_Vector3(0, 0, 100), L"\"Base\"");
    // Bare does have a part below, so the missing texture faces are the only thing that keeps its
    // model from being written.
    Quad(kScene, L"\"Bare\"", 0)->Mesh.aTFaces.DeleteAll();
    const std::wstring kPath = WriteDescription(
        L"parent.txt", Description("convert_parent", 1, Part("\"Top\"", "top", "m") + Part("\"Bare\"", "bare", "m")));
    s->GetEntityDesign()->ConvertResourcesForHierarchicalModel(kScene, kPath.c_str());
    CGraphics_Model kModel;
    ASSERT_TRUE(LoadsBack(kModel, L"models\\convert_parent\\top.model"));
    // Top's pivot 1 m above the parent's: vertex 1 at (+50, -50, 100) cm lies at
    // (0.5, 0, -0.5) from the pivot and is read in the parent's turned axes.
    const CMath_Vector3 v = *(*kModel.GetMesh(0)->GetVertexList())[1];
    // In the scene's plane the corner is (50, -50). A quarter turn one way gives (50, 50), the
    // other way (-50, -50), and either is accepted; the unturned (50, -50) is ruled out below. The
    // height stays 0 because vertices are measured from Top's own pivot.
    EXPECT_TRUE(Near(v, -0.5f, 0.0f, -0.5f, 1e-4f) || Near(v, 0.5f, 0.0f, 0.5f, 1e-4f))
        << "the parent's frame was applied";
    EXPECT_FALSE(Near(v, 0.5f, 0.0f, -0.5f, 1e-4f));
    EXPECT_FALSE(Exists(L"models\\convert_parent\\bare.model")) << "no texture faces: nothing";
}

// Nothing is written for a missing description, and the description's own
// names are checked before anything is made.
TEST(EntityImportConvert, RefusedDescriptions)
{
    CBooted s;
    EmptyGraph(s.Get());
    Ase kScene;
    Quad(kScene, L"\"Hilt\"", 0);
    {
        logtest::CScratchLog kLog(Scratch(L"convert_missing.log").c_str());
        s->GetEntityDesign()->ConvertResourcesForHierarchicalModel(kScene, L"tests\\entity_editor\\none.txt");
        const std::vector<std::wstring> k = kLog.Lines();
        // The failure is logged as a heading, and the conversion's own heading must not follow,
        // which shows that it stopped before starting on the scene.
        EXPECT_EQ(LevelOf(k, L"failed to load convert ini file: 'tests\\entity_editor\\none.txt'"), 6);
        EXPECT_EQ(LevelOf(k, L"Converting ASE Hierarchy models"), 0);
    }
    // Added to each case below. It matches the scene's object, so a description that was accepted
    // would write a model and the checks for absent folders would notice.
    const std::string kPart = Part("\"Hilt\"", "hilt", "m");
    // Folder values are refused when they start with a drive or a slash of either kind, when they
    // contain a step upwards at the start or in the middle, and when modelsfolder is absent.
    // Variant folders carry one letter from a onwards, so 26 reaches z and 27 is the first count
    // too many.
    const struct
    {
        const char* lpText;
        const wchar_t* lpLog;
    } kCases[] = {
        {"modelsfolder: C:\\evil\r\nentityfolder: entities\\refused\r\nmaterials: 1\r\n", L"modelsfolder is no folder"},
        {"modelsfolder: \\evil\r\nentityfolder: entities\\refused\r\nmaterials: 1\r\n", L"modelsfolder is no folder"},
        {"modelsfolder: models\\..\\..\\evil\r\nentityfolder: entities\\refused\r\nmaterials: 1\r\n",
         L"modelsfolder is no folder"},
        {"modelsfolder: models\\refused\r\nentityfolder: ..\\evil\r\nmaterials: 1\r\n", L"entityfolder is no folder"},
        {"modelsfolder: models\\refused\r\nentityfolder: entities\\refused\r\nattachmentfolder: /evil\r\n"
         "materials: 1\r\n",
         L"attachmentfolder is no folder"},
        {"entityfolder: entities\\refused\r\nmaterials: 1\r\n", L"modelsfolder is no folder"},
        {"modelsfolder: models\\refused\r\nentityfolder: entities\\refused\r\nmaterials: 27\r\n",
         L"27 material variants"},
        {"modelsfolder: models\\refused\r\nentityfolder: entities\\refused\r\nmaterials: 4294967295\r\n",
         L"4294967295 material variants"},
    };
    for (const auto& c : kCases)
    {
        SCleanFolders kClean(L"refused");
        const std::wstring kPath = WriteDescription(L"refused.txt", c.lpText + kPart);
        blocktext::LogCapture kLog;
        // A refused description still returns Res_Ok. The reason is found only in the log, so a
        // caller cannot tell a refusal from the result.
        EXPECT_EQ(s->GetEntityDesign()->ConvertResourcesForHierarchicalModel(kScene, kPath.c_str()), Res_Ok);
        EXPECT_TRUE(kLog.Has(c.lpLog)) << c.lpText;
        EXPECT_FALSE(Exists(L"models\\refused")) << c.lpText;
        EXPECT_FALSE(Exists(L"entities\\refused")) << c.lpText;
        EXPECT_FALSE(Exists(L"C:\\evil") || Exists(L"..\\evil") || Exists(L"\\evil")) << c.lpText;
    }
    // Model names that are no file title are refused, the others of the file still converted.
    SCleanFolders kClean(L"refused");
    Quad(kScene, L"\"Guard\"", 0);
    // The first part has an unusable model name, the second an unusual material name. Only the
    // first is dropped: the material name is merely text inside the model, while the model name
    // decides where a file is written.
    const std::string kBad = Part("\"Hilt\"", "..\\..\\evil", "m") + Part("\"Guard\"", "guard", "..\\kept");
    const std::wstring kPath = WriteDescription(L"refused_names.txt", Description("refused", 1, kBad));
    blocktext::LogCapture kLog;
    s->GetEntityDesign()->ConvertResourcesForHierarchicalModel(kScene, kPath.c_str());
    EXPECT_TRUE(kLog.Has(L"its model name is no file title"));
    EXPECT_FALSE(Exists(L"evil.model") || Exists(L"..\\evil.model"));
    CGraphics_Model kModel;
    ASSERT_TRUE(LoadsBack(kModel, L"models\\refused\\guard.model"));
    EXPECT_STREQ(kModel.GetMaterialSet(0)->kMaterials[0]->kPath.Get(), L"materials\\refused\\material_a\\..\\kept.material")
        << "a material title only names a reference";
}

// Seeded, bounded damage of description files: no crash, and whatever is
// written lies below the description's folders and loads.
TEST(EntityImportConvert, FuzzedDescriptions)
{
    CBooted s;
    EmptyGraph(s.Get());
    Ase kScene;
    Quad(kScene, L"\"Hilt\"", 0);
    // The name goes on with a blank behind the closing quote, so this object matches the part
    // "Hilt" as well and both quads compete for the model name hilt.
    Quad(kScene, L"\"Hilt\" 2", 100);
    const char* const kPieces[] = {"materials: 26\r\n", "materials: -1\r\n", "addmodel:\r\n", "}\r\n", "{\r\n",
                                   "modelsfolder: ..\r\n", "maxname: \"Hilt\"\r\n", "modelname: \r\n",
                                   "entityfolder: entities\\fuzz\\..\\fuzz\r\n", "\r\n"};
    const std::string kBase = Description("fuzz", 2, Part("\"Hilt\"", "hilt", "m"));
    // The fixed seed gives the same sequence in each run, so the round number i printed by a
    // failed check is enough to find its text again.
    std::mt19937 r(5417);
    for (int i = 0; i < 40; ++i)
    {
        std::string t = kBase;
        const int n = 1 + static_cast<int>(r() % 5);
        for (int k = 0; k < n; ++k)
        {
            // The position may equal the length, which appends on insertion and removes nothing on
            // erasure. An erasure that reaches past the end is cut off there.
            const size_t at = r() % (t.size() + 1);
            switch (r() % 4)
            {
                case 0: t.insert(at, kPieces[r() % (sizeof(kPieces) / sizeof(kPieces[0]))]); break;
                case 1: t.erase(at, r() % 12); break;
                case 2: t.insert(at, 1, static_cast<char>(r() % 256)); break;
                default: t.insert(at, std::string(1 + r() % 3000, 'x')); break;
            }
        }
        SCleanFolders kClean(L"fuzz");
        const std::wstring kPath = WriteDescription(L"fuzz.txt", t);
        CConvertData d;
        // Damaged text is no load error: unknown or broken lines still give Res_Ok, and so does
        // the conversion that follows.
        ASSERT_EQ(d.LoadFromFile(kPath.c_str(), nullptr), Res_Ok) << i;
        EXPECT_EQ(s->GetEntityDesign()->ConvertResourcesForHierarchicalModel(kScene, kPath.c_str()), Res_Ok) << i;
        WIN32_FIND_DATAW f;
        HANDLE h = FindFirstFileW(L"models\\fuzz\\*.model", &f);
        // Finding no model is a valid outcome, since the damage may have hit the folder, the part
        // or the variant count.
        if (h != INVALID_HANDLE_VALUE)
        {
            do
            {
                const std::wstring kModelPath = std::wstring(L"models\\fuzz\\") + f.cFileName;
                CGraphics_Model kModel;
                ASSERT_EQ(kModel.LoadFromFile(kModelPath.c_str(), nullptr), Res_Ok) << i;
                EXPECT_LE(kModel.GetNumMaterialSets(), 26u) << i;
                CGraphics_Model kBaked;
                // A model converted with 0 variants has no material sets. It can be read but not
                // drawn, so the engine's full load is tried only when there is at least one set.
                if (kModel.GetNumMaterialSets())
                {
                    EXPECT_TRUE(LoadsBack(kBaked, kModelPath)) << i;
                }
            } while (FindNextFileW(h, &f));
            FindClose(h);
        }
    }
    EXPECT_FALSE(Exists(L"..\\hilt.model"));
}
