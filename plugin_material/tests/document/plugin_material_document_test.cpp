// The document's loading: models (again from a changed file, missing,
// geometry only, normal), materials by address and by path, the rebuild and
// its messages, fragment nodes, and the model commands with their box and
// dialog answered as a user would.
#include "plugin_material_document_fixture.h"

#include "core_graphics_fragment.h"
#include "plugin_material_viewport.h"

using namespace doctest;

namespace
{
// This initialiser runs before main reaches RUN_ALL_TESTS, which is when GoogleTest needs its
// environments registered. GoogleTest then owns the object and deletes it.
const ::testing::Environment* const gpEnvironment = ::testing::AddGlobalTestEnvironment(new materialtest::CEnvironment);

// Gives these tests their suite name and adds nothing. SetUp runs per test, so no document or
// scratch folder is shared between them.
class Document : public CDocumentFixture
{
};

CGraphics_Mesh* FirstMesh(CDialog_Common& d) { return d.GetModel()->GetMesh(0); }

// Corners run counter-clockwise seen from +z, matching the (0, 0, 1) normal FillMesh writes. Face
// {0, 1, 2} is one half of the square and {0, 2, 3} the other, so a test picks one or two faces
// over the same four vertices.
std::vector<CMath_Vector3> QuadAt(float z)
{
    return {CMath_Vector3(0, 0, z), CMath_Vector3(1, 0, z), CMath_Vector3(1, 1, z), CMath_Vector3(0, 1, z)};
}
} // namespace

TEST_F(Document, ChangedModelFileLoadsAgain)
{
    // Two meshes, because FillMesh appends to the lists: filling the first one again would keep
    // its old face beside the new ones.
    CGraphics_Mesh a, b;
    FillMesh(a, QuadAt(0), {{0, 1, 2, 0}}, {}, {});
    UseModel({&a});
    const std::wstring kPath = In(L"built.model");
    // The same file with a fourth vertex: flag 0x100 reads it again.
    CGraphics_Model kChanged;
    // The vertices equal those of the first mesh; what differs is the face count, 1 before and 2
    // now, and that is what the test reads back.
    FillMesh(b, QuadAt(0), {{0, 1, 2, 0}, {0, 2, 3, 0}}, {}, {});
    kChanged.AddMesh(&b);
    kChanged.AddMaterialSet();
    kChanged.GetMaterialSet(0)->kMaterials.Add()->kPath = L"unknown";
    ASSERT_EQ(kChanged.SaveToFile(kPath.c_str()), Res_Ok);
    ASSERT_EQ(kDocument.LoadModel(kPath.c_str(), 1), Res_Ok);
    EXPECT_EQ(FirstMesh(kDocument)->GetNumFaces(), 2u);
    EXPECT_EQ(kDocument.GetRootMesh().GetNumFaces(), 2u);
}

// A missing file is reported through the log. LoadModel still returns Res_Ok, so a caller cannot
// tell from the result; the old model, address, message list and recent list must be as before.
TEST_F(Document, MissingModelLogsItsLineAndKeepsTheDocument)
{
    CGraphics_Mesh a;
    FillMesh(a, QuadAt(0), {{0, 1, 2, 0}}, {}, {});
    UseModel({&a});
    CGraphics_Model* lpBefore = kDocument.GetModel();
    // A normal load that succeeds resets the set to 0, so a 1 that survives shows the call ended
    // before that step.
    kDocument.dwCurrentMaterialSet = 1;
    kParent.kMessages.clear();
    logtest::CScratchLog kLog(L"pm_doc_missing_log.htm");
    const std::wstring kMissing = In(L"nothing_here.model");
    EXPECT_EQ(kDocument.LoadModel(kMissing.c_str(), 0), Res_Ok);
    const std::wstring kText = kLog.Text();
    EXPECT_TRUE(LoggedAt(kText, L"font_header1", L"Error: " + kMissing + L" 223")) << Narrow(kText);
    EXPECT_EQ(kDocument.GetModel(), lpBefore);
    EXPECT_EQ(kDocument.dwCurrentMaterialSet, 1u);
    EXPECT_TRUE(kParent.kMessages.empty());
    EXPECT_EQ(kDocument.RecentModels.GetNumEntries(), 0u);
}

// A full load first fills the places that geometry-only mode must leave alone, then a second file
// is loaded with mode 1. Mesh and vegetation change; address, graph, recent list and messages do
// not.
TEST_F(Document, GeometryOnlyReplacesTheRootMeshAndClearsTheVegetation)
{
    const std::wstring kCrate = CrateModel();
    Workspace();
    ASSERT_EQ(kDocument.LoadModel(kCrate.c_str(), 0), Res_Ok);
    kDocument.dwCurrentMaterialSet = 1;
    kDocument.dwCurrentMaterial = 2;
    const unsigned long dwNodes = lpWorkspace->GetGraph()->GetNumItems();
    ASSERT_GT(dwNodes, 0u);
    kDocument.Billboards.Add();
    kDocument.dwVegetationPrimitiveIndex = 0;
    kParent.kMessages.clear();

    CGraphics_Mesh a;
    FillMesh(a, QuadAt(0), {{0, 1, 2, 0}}, {}, {});
    CGraphics_Model kOther;
    kOther.AddMesh(&a);
    kOther.AddMaterialSet();
    kOther.GetMaterialSet(0)->kMaterials.Add()->kPath = L"unknown";
    ASSERT_EQ(kOther.SaveToFile(In(L"other.model").c_str()), Res_Ok);
    ASSERT_EQ(kDocument.LoadModel(In(L"other.model").c_str(), 1), Res_Ok);
    EXPECT_EQ(kDocument.GetRootMesh().GetNumFaces(), 1u);
    EXPECT_EQ(kDocument.GetNumBillboards(), 0u);
    EXPECT_EQ(kDocument.dwVegetationPrimitiveIndex, static_cast<unsigned long>(VegetationNone));
    EXPECT_EQ(kDocument.dwCurrentMaterialSet, 1u);
    EXPECT_EQ(kDocument.dwCurrentMaterial, 2u);
    EXPECT_EQ(lpWorkspace->GetGraph()->GetNumItems(), dwNodes);
    EXPECT_EQ(kDocument.RecentModels.GetNumEntries(), 1u);
    EXPECT_STREQ(kDocument.RecentModels.GetEntry(0), kCrate.c_str());
    EXPECT_TRUE(kParent.kMessages.empty());
}

TEST_F(Document, NormalLoadResetsTheAddressAndReports)
{
    const std::wstring kCrate = CrateModel();
    Workspace();
    // Address (1, 2) and a cleared flag are set up first so that the resets are visible.
    // bRefreshAll is static and could still be 1 from an earlier load.
    kDocument.dwCurrentMaterialSet = 1;
    kDocument.dwCurrentMaterial = 2;
    CViewport::bRefreshAll = 0;
    ASSERT_EQ(kDocument.LoadModel(kCrate.c_str(), 0), Res_Ok);
    EXPECT_EQ(kDocument.dwCurrentMaterialSet, 0u);
    EXPECT_EQ(kDocument.dwCurrentMaterial, 0u);
    EXPECT_EQ(CViewport::bRefreshAll, 1);
    // One message of type 1. The parameter tells two senders apart: 1 after a model load, 0 after
    // LoadMaterial by path.
    ASSERT_EQ(kParent.kMessages.size(), 1u);
    EXPECT_EQ(kParent.kMessages[0].dwType, 1u);
    EXPECT_EQ(kParent.kMessages[0].dwParameter, 1u);
    // The workspace holds material (0, 0)'s graph: the sample's six nodes.
    ASSERT_EQ(lpWorkspace->GetGraph()->GetNumItems(), 6u);
    EXPECT_STREQ(lpWorkspace->GetGraph()->GetNode(0)->GetName()->Get(), L"ps_lit.fx");
    CSys_String* lpKey = nullptr;
    // The config tree keeps a current folder, so the walk starts from the root and goes down one
    // level per call. If a step fails the chain stops, lpKey stays null and the assertion below
    // reports it.
    if (kConfig.GoToRootFolder() == Res_Ok && kConfig.GoToNamedSubFolder(L"mru") == Res_Ok &&
        kConfig.GoToNamedSubFolder(L"recent_models") == Res_Ok)
        lpKey = kConfig.GetNamedKey(L"0");
    ASSERT_NE(lpKey, nullptr);
    EXPECT_STREQ(lpKey->Get(), kCrate.c_str());
    // The materials were loaded: entry (0, 0) holds a material.
    ASSERT_NE(kDocument.GetMaterialWithIndices(0, 0), nullptr);
    EXPECT_NE(static_cast<CGraphics_Material*>(kDocument.GetMaterialWithIndices(0, 0)->kMaterial), nullptr);
    // Both addresses lie past an end: set 2 follows sets 0 and 1, and index 3 is beyond the
    // entries of set 0. They must give null, not a neighbouring entry.
    EXPECT_EQ(kDocument.GetMaterialWithIndices(2, 0), nullptr);
    EXPECT_EQ(kDocument.GetMaterialWithIndices(0, 3), nullptr);
}

TEST_F(Document, LoadMaterialByPath)
{
    const std::wstring kCrate = CrateModel();
    Workspace();
    ASSERT_EQ(kDocument.LoadModel(kCrate.c_str(), 0), Res_Ok);
    const std::wstring kWood = In(L"crate_wood.material"), kMetal = In(L"crate_metal.material");
    CGraphics_Material* lpWood = kDocument.GetMaterialWithIndices(0, 0)->kMaterial;
    ASSERT_NE(lpWood, nullptr);
    ASSERT_STREQ(lpWood->GetTextureName(0), L"materials\\kyr\\samples\\crate_wood.tga");

    // The file changes on disk (another texture). Both force-reload 1
    // (flags 0x100) and 0 (0x180) carry the manager's reinitialise bit
    // 0x100, so either reads the changed file.
    std::wstring kText = FileText(kWood);
    // 14 is the length of crate_wood.tga; the new name has 15 characters, which replace allows. If
    // the name were absent, find would return npos and replace would throw.
    kText.replace(kText.find(L"crate_wood.tga"), 14, L"crate_label.tga");
    std::vector<unsigned char> kBytes;
    // Narrowing loses nothing for ASCII text. The file is then 8-bit without a byte-order mark, a
    // form the loader has to accept as well.
    for (wchar_t c : kText)
        kBytes.push_back(static_cast<unsigned char>(c));
    ASSERT_TRUE(materialtest::WriteBytes(kWood, kBytes));
    kParent.kMessages.clear();
    // Arguments after the path: set, material, save first, force reload. Saving first would
    // overwrite the edited file, because the current material is still the wood one.
    ASSERT_EQ(kDocument.LoadMaterial(kWood.c_str(), 1, 1, 0, 0), Res_Ok);
    CGraphics_Material* lpKept = kDocument.GetMaterialWithIndices(1, 1)->kMaterial;
    ASSERT_NE(lpKept, nullptr);
    EXPECT_STREQ(lpKept->GetTextureName(0), L"materials\\kyr\\samples\\crate_label.tga");
    EXPECT_EQ(lpKept, lpWood) << "one resource: the entry of (0, 0) sees the same material";
    EXPECT_EQ(kDocument.dwCurrentMaterialSet, 1u);
    EXPECT_EQ(kDocument.dwCurrentMaterial, 1u);
    ASSERT_EQ(kParent.kMessages.size(), 1u);
    EXPECT_EQ(kParent.kMessages[0].dwType, 1u);
    EXPECT_EQ(kParent.kMessages[0].dwParameter, 0u);
    kBytes = materialtest::ReadBytes(In(L"crate_metal.material"));
    ASSERT_TRUE(materialtest::WriteBytes(kWood, kBytes));
    ASSERT_EQ(kDocument.LoadMaterial(kWood.c_str(), 1, 1, 0, 1), Res_Ok);
    EXPECT_STREQ(static_cast<CGraphics_Material*>(kDocument.GetMaterialWithIndices(1, 1)->kMaterial)->GetTextureName(0),
                 L"materials\\kyr\\samples\\crate_metal.tga");
    EXPECT_STREQ(kDocument.GetMaterialWithIndices(1, 1)->kPath.Get(), kWood.c_str());

    // Save-first writes the current material (1, 1) before the address moves.
    DeleteFileW(kWood.c_str());
    // The wood file was just deleted, so its return can come only from the save. The call then
    // moves the address to set 0, material 1.
    ASSERT_EQ(kDocument.LoadMaterial(kMetal.c_str(), 0, 1, 1, 0), Res_Ok);
    EXPECT_TRUE(materialtest::Exists(kWood));
    EXPECT_EQ(FileLines(kWood)[0], L"addfragmented:");
    EXPECT_EQ(kDocument.dwCurrentMaterial, 1u);
    EXPECT_EQ(kDocument.dwCurrentMaterialSet, 0u);
}

TEST_F(Document, LoadMaterialByAddressKeepsTheAddress)
{
    const std::wstring kCrate = CrateModel();
    Workspace();
    ASSERT_EQ(kDocument.LoadModel(kCrate.c_str(), 0), Res_Ok);
    lpWorkspace->Clear();
    EXPECT_EQ(kDocument.LoadMaterial(1, 0), Res_Ok);
    EXPECT_EQ(lpWorkspace->GetGraph()->GetNumItems(), 6u);
    EXPECT_EQ(kDocument.dwCurrentMaterialSet, 0u);
    EXPECT_EQ(kDocument.LoadMaterial(7, 7), Res_Ok);
}

TEST_F(Document, UpdateSendsBothShaderTexts)
{
    EXPECT_EQ(kDocument.UpdateCurrentMaterial(), Res_Ok);
    EXPECT_TRUE(kParent.kMessages.empty()) << "no model, nothing sent";
    const std::wstring kCrate = CrateModel();
    Workspace();
    ASSERT_EQ(kDocument.LoadModel(kCrate.c_str(), 0), Res_Ok);
    kParent.kMessages.clear();
    ASSERT_EQ(kDocument.UpdateCurrentMaterial(), Res_Ok);
    ASSERT_EQ(kParent.kMessages.size(), 2u);
    EXPECT_EQ(kParent.kMessages[0].dwType, 2u);
    EXPECT_EQ(kParent.kMessages[1].dwType, 3u);
    for (const SMessage& m : kParent.kMessages)
    {
        EXPECT_EQ(m.dwParameter, 0u);
        EXPECT_GT(m.dwVertexText, 0u);
        EXPECT_GT(m.dwPixelText, 0u);
    }
}

// Template f + 1 belongs to library fragment f. The new node takes title and argument list from
// the template; an argument whose name the fragment also has takes the fragment's type and value,
// and the rest keep the template's.
TEST_F(Document, AddFragmentCopiesTheMatchingArguments)
{
    Workspace();
    CGui_NodeWorkspace kEmpty;
    EXPECT_EQ(kDocument.AddFragmentToWorkspace(&kEmpty, 0, 10, 10), Res_Ok) << "an empty graph";
    EXPECT_EQ(kDocument.AddFragmentToWorkspace(nullptr, 0, 0, 0), Res_Error);

    // Fragment f with arguments; the workspace's template f + 1 shares the
    // first argument's name and has one of its own.
    unsigned long dwFragment = 0, dwFragments = 0;
    std::wstring kArgument, kValue;
    unsigned long dwType = 0;
    {
        // The reader lives for this block, around the test's access to the fragment list. Name,
        // value and type are copied out, so no pointer into the list is used after it ends.
        CGraphics_System::CFragmentReader kHold(lpSystem);
        dwFragments = lpSystem->GetFragmentList()->GetNumItems();
        for (; dwFragment < dwFragments; ++dwFragment)
            if (lpSystem->GetFragmentList()->Get(dwFragment)->kFragment.kArguments.GetNumItems())
                break;
        ASSERT_LT(dwFragment, dwFragments) << "no fragment with arguments";
        CSys_Argument* lpSource = lpSystem->GetFragmentList()->Get(dwFragment)->kFragment.kArguments[0];
        kArgument = lpSource->GetName();
        kValue = lpSource->GetString() ? lpSource->GetString() : L"";
        dwType = lpSource->GetType();
    }
    TPArray<CGui_Workspace2::CFragmentItem, 128>* lpTemplates = lpWorkspace->GetFragment();
    // The highest template used is dwFragments + 1, which needs dwFragments + 2 items. With 10
    // fragments that is index 11 in a list of 12.
    while (lpTemplates->GetNumItems() < dwFragments + 2)
        lpTemplates->Add();
    CGui_Workspace2::CFragmentItem* lpTemplate = lpTemplates->Get(dwFragment + 1);
    lpTemplate->kTitle = L"the template";
    lpTemplate->kArguments.DeleteAll();
    // This argument gets a name and no value, so the type and text found on the node later must
    // come from the library. The second one has a name of its own and the value 77 to keep.
    lpTemplate->kArguments.Add()->SetName(kArgument.c_str());
    CSys_Argument* lpOwn = lpTemplate->kArguments.Add();
    lpOwn->SetName(L"own_argument");
    lpOwn->SetInt(77);

    lpWorkspace->Clear();
    ASSERT_EQ(kDocument.AddFragmentToWorkspace(lpWorkspace, dwFragment, 20, 20), Res_Ok);
    ASSERT_EQ(lpWorkspace->GetGraph()->GetNumItems(), 1u);
    CGui_NodeWorkspace::Node* lpNode = lpWorkspace->GetGraph()->GetLast();
    EXPECT_STREQ(lpNode->GetName()->Get(), L"the template");
    CSys_Argument* lpCopied = lpNode->GetDataByName(kArgument.c_str(), 0);
    ASSERT_NE(lpCopied, nullptr);
    EXPECT_EQ(lpCopied->GetType(), dwType);
    EXPECT_EQ(std::wstring(lpCopied->GetString() ? lpCopied->GetString() : L""), kValue);
    ASSERT_NE(lpNode->GetDataByName(L"own_argument", 0), nullptr);
    EXPECT_EQ(lpNode->GetDataByName(L"own_argument", 0)->GetInt(), 77) << "not a fragment argument: kept";
    for (unsigned long i = 0; i < lpNode->GetNumData(); ++i)
    {
        const std::wstring kName = lpNode->GetDataByIndex(i)->GetName();
        EXPECT_TRUE(kName == kArgument || kName == L"own_argument" || kName.compare(0, 6, L"panel_") == 0)
            << "an argument of no template: " << Narrow(kName);
    }

    // A fragment number past the library: the template's node is added last
    // and nothing is copied into it.
    CGui_Workspace2::CFragmentItem* lpPast = lpTemplates->Get(dwFragments + 1);
    lpPast->kTitle = L"past the library";
    lpPast->kArguments.DeleteAll();
    lpPast->kArguments.Add()->SetName(kArgument.c_str());
    // dwFragments is one past the last library index, but the padded template list still has an
    // item at dwFragments + 1. The type stays 0 although the name matches a real fragment
    // argument.
    ASSERT_EQ(kDocument.AddFragmentToWorkspace(lpWorkspace, dwFragments, 30, 30), Res_Ok);
    ASSERT_EQ(lpWorkspace->GetGraph()->GetNumItems(), 2u);
    lpNode = lpWorkspace->GetGraph()->GetLast();
    EXPECT_STREQ(lpNode->GetName()->Get(), L"past the library");
    ASSERT_NE(lpNode->GetDataByName(kArgument.c_str(), 0), nullptr);
    EXPECT_EQ(lpNode->GetDataByName(kArgument.c_str(), 0)->GetType(), 0u) << "nothing copied";
}

// ---------------------------------------------------------------------------
// The model commands
// ---------------------------------------------------------------------------
namespace
{
struct SAnswer
{
    int iButton;
    bool bSavesModel;
};
} // namespace

TEST_F(Document, LoadModelCommandRefusals)
{
    EXPECT_EQ(kDocument.WinLoadModel(nullptr), Res_Error);
    guitest::CHost kHost;
    EXPECT_EQ(kDocument.WinLoadModel(kHost.lpWindow), Res_Error) << "no model";
    EXPECT_EQ(kDocument.WinLoadRecentModel(nullptr, 0), Res_Error);
    EXPECT_EQ(kDocument.WinSaveModel(0), Res_Error);
    // A model without geometry: refused before any box.
    CGraphics_Mesh a;
    FillMesh(a, QuadAt(0), {{0, 1, 2, 0}}, {}, {});
    UseModel({&a});
    kDocument.GetModel()->GetMesh(0);
    CGraphics_Model kEmpty;
    kEmpty.AddMaterialSet();
    kEmpty.GetMaterialSet(0)->kMaterials.Add()->kPath = L"unknown";
    ASSERT_EQ(kEmpty.SaveToFile(In(L"empty.model").c_str()), Res_Ok);
    ASSERT_EQ(kDocument.LoadModel(In(L"empty.model").c_str(), 1), Res_Ok);
    ASSERT_NE(kDocument.GetModel(), nullptr);
    ASSERT_EQ(kDocument.GetModel()->GetNumMeshes(), 0u);
    // No driver thread runs here, so a box would block the call until something closed it. The
    // limit in milliseconds catches that; the unsigned subtraction stays right when the tick count
    // wraps.
    const DWORD dwStart = GetTickCount();
    EXPECT_EQ(kDocument.WinLoadModel(kHost.lpWindow), Res_Error);
    EXPECT_LT(GetTickCount() - dwStart, 20000u) << "no box waited for an answer";
}

namespace
{
// Answers the "WARNING!!!" box with the button, keeping its text.
std::unique_ptr<guitest::CDriverThread> AnswerWarning(int iButton, std::wstring* lpText)
{
    // The box blocks the thread that opens it, so a second thread has to press the button and must
    // be started before the command. The lambda copies the pointer, not the string: the string
    // must outlive the thread and is read after Join.
    return std::unique_ptr<guitest::CDriverThread>(
        new guitest::CDriverThread([=] { guitest::AnswerMessageBox(L"WARNING!!!", iButton, lpText); }));
}
} // namespace

TEST_F(Document, LoadModelCommandAnswers)
{
    const std::wstring kCrate = CrateModel();
    Workspace();
    wchar_t szFolder[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, szFolder);
    const SAnswer kAnswers[3] = {{IDCANCEL, false}, {IDNO, false}, {IDYES, true}};
    for (const SAnswer& a : kAnswers)
    {
        SCOPED_TRACE(a.iButton);
        ASSERT_EQ(kDocument.LoadModel(kCrate.c_str(), 0), Res_Ok);
        kDocument.RecentModels.Destroy();
        const std::wstring kWood = In(L"crate_wood.material");
        DeleteFileW(kWood.c_str());
        // The model file gets a marker byte that a save of the model drops.
        std::vector<unsigned char> kMarked = materialtest::ReadBytes(kCrate);
        // The byte stays in the file when the model is not saved, so the second round's file ends
        // with two of them. The size check below therefore uses the bytes read in the same round.
        kMarked.push_back(0);
        ASSERT_TRUE(materialtest::WriteBytes(kCrate, kMarked));
        std::wstring kBoxText;
        std::unique_ptr<guitest::CDriverThread> kBox = AnswerWarning(a.iButton, &kBoxText);
        guitest::SFileDialogAnswerer kDriver;
        kDriver.lpTitle = L"Open File";
        kDriver.kChoice = std::wstring(szFolder) + L"\\" + kCrate;
        // After Cancel no file dialog opens, so an answerer would have nothing to answer; the
        // other two buttons lead on to the dialog.
        const Result r =
            a.iButton == IDCANCEL
                ? kDocument.WinLoadModel(lpHost->lpWindow)
                : guitest::AnswerFileDialog(kDriver, [&] { return kDocument.WinLoadModel(lpHost->lpWindow); });
        // Joined before kBoxText is read, because the driver thread writes it.
        EXPECT_TRUE(kBox->Join(20000));
        EXPECT_EQ(r, Res_Ok);
        EXPECT_EQ(kBoxText, L"If you load new model, changed materials will be lost. Do you wish to save the "
                            L"changes to materials and to the model itself before proceeding?");
        EXPECT_TRUE(materialtest::Exists(kWood)) << "the current material is saved whatever the answer";
        const bool bSaved = materialtest::ReadBytes(kCrate).size() != kMarked.size();
        EXPECT_EQ(bSaved, a.bSavesModel);
        if (a.iButton == IDCANCEL)
            EXPECT_EQ(kDocument.RecentModels.GetNumEntries(), 0u);
        else
        {
            // Loaded from the dialog's full path, made relative again.
            ASSERT_EQ(kDocument.RecentModels.GetNumEntries(), 1u);
            EXPECT_STREQ(kDocument.RecentModels.GetEntry(0), kCrate.c_str());
        }
    }
}

TEST_F(Document, CancelledLoadDialogAnswersOk)
{
    const std::wstring kCrate = CrateModel();
    guitest::CHost kHost;
    ASSERT_EQ(kDocument.LoadModel(kCrate.c_str(), 0), Res_Ok);
    kDocument.RecentModels.Destroy();
    std::wstring kBoxText;
    std::unique_ptr<guitest::CDriverThread> kBox = AnswerWarning(IDNO, &kBoxText);
    // The command shows two windows in turn, so two threads wait: one answers the box with No, the
    // other cancels the dialog that follows.
    std::unique_ptr<guitest::CDriverThread> kCancel = CancelFileDialog(L"Open File");
    EXPECT_EQ(kDocument.WinLoadModel(kHost.lpWindow), Res_Ok);
    EXPECT_TRUE(kBox->Join(20000));
    EXPECT_TRUE(kCancel->Join(20000));
    EXPECT_EQ(kDocument.RecentModels.GetNumEntries(), 0u) << "nothing loaded";
}
