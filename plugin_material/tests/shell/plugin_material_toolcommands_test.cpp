// The Tools menu's dialog and batch commands: "Scale Model" answered by
// real input, the mesh reset, "Recompile Materials" and "Find Invalid
// Textures" over a scratch material folder (files read back), the walker's
// path limit, and "Reload Fragments".
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core_graphics_material.h"
#include "core_graphics_mesh.h"
#include "core_graphics_model.h"
#include "core_graphics_system.h"
#include "core_gui_dialog.h"
#include "core_gui_edit.h"
#include "core_gui_nodeworkspace.h"
#include "core_system_console.h"
#include "core_test_gui.h"
#include "core_test_log.h"
#include "kyr_test_pluginhost.h"
#include "plugin_material.h"
#include "plugin_material_materialwalk.h"
#include "plugin_material_test_folder.h"
#include "plugin_material_test_support.h"

namespace
{
const ::testing::Environment* const gpEnvironment = ::testing::AddGlobalTestEnvironment(new materialtest::CEnvironment);

const wchar_t* const Samples = L"materials\\kyr\\samples\\";

class MaterialToolCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DeleteFileW(materialtest::ConfigPath().c_str());
        lpHost.reset(new CTestPluginHost);
        ASSERT_TRUE(lpHost->lpToolPage);
        lpHost->lpToolPage->SetPosition(0, 0, 800, 600);
        lpSystem.reset(new CPluginSystem);
        lpHost->Boot(lpSystem.get());
    }
    void TearDown() override
    {
        lpHost->ShutDown(lpSystem.get());
        lpSystem.reset();
        lpHost.reset();
    }
    CDialog_Common& Doc() { return lpSystem->DialogCommon; }
    // A material workspace, as the node editor's page gives the document.
    void AddWorkspace()
    {
        CGui_NodeWorkspace* w = lpHost->lpMainWindow->AddNodeWorkspace(77, 0, 0);
        ASSERT_TRUE(w);
        w->SetPosition(0, 0, 400, 300);
        lpSystem->lpNodeWorkspace = w;
        Doc().SetNodeWorkspace(w);
        lpSystem->InitFragments();
    }
    Result Tools(unsigned long c) { return lpSystem->RunDesktopCommand(CPluginSystem::DesktopMenu_Tools, c); }
    std::unique_ptr<CTestPluginHost> lpHost;
    std::unique_ptr<CPluginSystem> lpSystem;
};

CMath_Vector3 FirstVertex(CGraphics_Model* m) { return *m->GetMesh(0)->GetVertexList()->Get(0); }

// Bounds of the dialog's driver: a loaded machine may take many seconds
// for a dialog or a click; a click still without effect after ClickWait is
// made again.
const DWORD DialogWait = 60000, ClickWait = 10000;

// The scale dialog answered on a driver thread: the edit's text replaced
// by kText (unless null), then "Ok" or "Cancel" clicked. What the edit held
// when the button was clicked, or what went wrong, in <>.
std::wstring AnswerScaleDialog(const wchar_t* lpText, bool bOk)
{
    HWND h = nullptr;
    guitest::WaitUntil([&] { return (h = FindWindowW(L"#32770", L"Scale Model")) != nullptr && IsWindowVisible(h); },
                       DialogWait);
    if (!h)
        return L"<no dialog>";
    // Places of the controls in the dialog's client area: the edit at
    // (10, 34, 435 x 25), "Ok" at (345, 85) and "Cancel" at (235, 85), 100 x 25.
    auto Centre = [h](int x, int y) { return guitest::ClientToScreenPoint(h, x, y); };
    const auto Gone = [h] { return !IsWindow(h) || !IsWindowVisible(h); };
    // Its four controls made, then the edit holding the focus.
    auto Children = [h] {
        int n = 0;
        for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            n += IsWindowVisible(c) ? 1 : 0;
        return n;
    };
    if (!guitest::WaitUntil([&] { return Children() >= 4 || Gone(); }, DialogWait) || Gone())
        return L"<no controls>";
    // Keys go to the active window: the dialog is made it, as a person's
    // first click would.
    SetForegroundWindow(h);
    guitest::WaitUntil([&] { return GetForegroundWindow() == h || Gone(); }, DialogWait);
    std::wstring kSeen;
    if (lpText)
    {
        CGui_Dialog* d = CGui_Dialog::GetDialogFromHwnd(h);
        CGui_Edit* e = d ? dynamic_cast<CGui_Edit*>(d->GetControl(1)) : nullptr;
        if (!e)
            return L"<no edit>";
        const HWND hEdit = e->GetHwnd();
        const auto Focused = [&] {
            GUITHREADINFO k{};
            k.cbSize = sizeof(k);
            return GetGUIThreadInfo(GetWindowThreadProcessId(h, nullptr), &k) && k.hwndFocus == hEdit;
        };
        // Clicked (again while the focus stays elsewhere), then given the
        // text (keys sent to this dialog's edit were at times all lost under
        // Wine; the edit's typing has its own tests).
        const DWORD dwStart = GetTickCount();
        while (!Focused() && !Gone() && GetTickCount() - dwStart < DialogWait)
        {
            guitest::Click(Centre(200, 46));
            guitest::WaitUntil([&] { return Focused() || Gone(); }, ClickWait);
        }
        // A click that closed the dialog leaves its edit destroyed.
        if (Gone())
            return L"<the dialog closed before its edit had the focus>";
        if (!Focused())
            return L"<the edit never had the focus>";
        e->SetText(lpText);
        InvalidateRect(hEdit, nullptr, FALSE);
        kSeen = e->GetText();
    }
    // Clicked again while the dialog stays (a loaded machine may lose a
    // click); a dialog still open at the end is closed, so that its modal
    // loop never holds the test (the case then fails on its values).
    const DWORD dwStart = GetTickCount();
    while (!Gone() && GetTickCount() - dwStart < DialogWait)
    {
        guitest::Click(bOk ? Centre(395, 97) : Centre(285, 97));
        guitest::WaitUntil(Gone, ClickWait);
    }
    if (!Gone())
    {
        PostMessageW(h, WM_CLOSE, 0, 0);
        return L"<the button did not close the dialog>";
    }
    return kSeen;
}

TEST_F(MaterialToolCommands, ScaleDialogByRealInput)
{
    CGraphics_Model* m = Doc().GetModel();
    ASSERT_TRUE(m);
    const struct
    {
        const wchar_t* lpText; // null: the edit's own text
        bool bOk;
        float fFactor;
    } kCases[] = {
        {L"50", true, 0.5f},
        {L"0.001", true, 0.01f},
        {nullptr, true, 1.0f}, // "Scale Factor..." is no number: no change
        {L"400", false, 1.0f},
        {L"abc", true, 1.0f},
    };
    for (const auto& c : kCases)
    {
        const CMath_Vector3 p = FirstVertex(m);
        const float fSize = m->GetMesh(0)->GetAABB().kMaximum.x - m->GetMesh(0)->GetAABB().kMinimum.x;
        std::wstring kSeen;
        guitest::CDriverThread kDriver([&] { kSeen = AnswerScaleDialog(c.lpText, c.bOk); });
        EXPECT_EQ(Res_Ok, Tools(100));
        EXPECT_TRUE(kDriver.Join(DialogWait));
        const CMath_Vector3 q = FirstVertex(m);
        EXPECT_EQ(std::wstring(c.lpText ? c.lpText : L""), kSeen) << "the edit's text when the button was clicked";
        EXPECT_NEAR(p.x * c.fFactor, q.x, 1e-4f + std::fabs(p.x) * 1e-5f) << (c.lpText ? c.lpText : L"(default)");
        EXPECT_NEAR(p.y * c.fFactor, q.y, 1e-4f + std::fabs(p.y) * 1e-5f);
        const float fNow = m->GetMesh(0)->GetAABB().kMaximum.x - m->GetMesh(0)->GetAABB().kMinimum.x;
        EXPECT_NEAR(fSize * c.fFactor, fNow, 1e-4f + fSize * 1e-5f) << "the box follows";
    }
    // Without a model the dialog still opens (and changes nothing).
    Doc().Model.Destroy();
    std::wstring kSeen;
    guitest::CDriverThread kDriver([&] { kSeen = AnswerScaleDialog(L"50", true); });
    EXPECT_EQ(Res_Ok, Tools(100));
    EXPECT_TRUE(kDriver.Join(DialogWait));
    EXPECT_EQ(L"50", kSeen);
}

TEST_F(MaterialToolCommands, MeshResetGivesBackTheLoadedMesh)
{
    CGraphics_Model* m = Doc().GetModel();
    ASSERT_TRUE(m);
    const CMath_Vector3 p = FirstVertex(m);
    const unsigned long n = m->GetMesh(0)->GetFaceList()->GetNumItems();
    Tools(101);
    Tools(1100);
    *m->GetMesh(0)->GetVertexList()->Get(0) = CMath_Vector3(99, 99, 99);
    logtest::CScratchLog kLog(L"reset_log.txt");
    EXPECT_EQ(Res_Ok, Tools(105));
    const std::wstring kText = kLog.Text();
    EXPECT_NE(std::wstring::npos, kText.find(L"reloading: [")) << "logged";
    EXPECT_TRUE(FirstVertex(m) == p);
    EXPECT_EQ(n, m->GetMesh(0)->GetFaceList()->GetNumItems());
    EXPECT_FLOAT_EQ(Doc().GetRootMesh().GetAABB().kMaximum.y, m->GetMesh(0)->GetAABB().kMaximum.y);
    // Without a model: nothing.
    Doc().Model.Destroy();
    EXPECT_EQ(Res_Ok, Tools(105));
}

// The normals of the baked vertices, read back from the device buffer.
std::vector<CMath_Vector3> BakedNormals(CGraphics_Model* m)
{
    std::vector<CMath_Vector3> k;
    IDirect3DVertexBuffer9* b = m->GetVB()->GetD3DVertexBuffer();
    void* p = nullptr;
    const unsigned long n = m->GetVB()->GetNumAllocatedVertices();
    if (!b || !n || FAILED(b->Lock(0, 0, &p, D3DLOCK_READONLY)) || !p)
        return k;
    for (unsigned long i = 0; i < n; ++i)
        k.push_back(static_cast<const CGraphics_Model::ModelVertex*>(p)[i].kNormal);
    b->Unlock();
    return k;
}

// "Calculate Normals and TNB Spaces" changes the mesh, not the device
// buffers; the next command that re-creates the model shows the result.
TEST_F(MaterialToolCommands, NormalsReachTheDeviceOnlyWithTheNextReCreation)
{
    CGraphics_Model* m = Doc().GetModel();
    ASSERT_TRUE(m);
    TArray<CGraphics_FaceSpace>& s = *m->GetMesh(0)->GetNormalList();
    for (unsigned long i = 0; i < s.GetNumItems(); ++i)
        for (int k = 0; k < 3; ++k)
            s.Get(i)->kNormal[k] = CMath_Vector3(0, 0, 1);
    ASSERT_EQ(Res_Ok, m->ReCreate());
    const std::vector<CMath_Vector3> kFlat = BakedNormals(m);
    ASSERT_FALSE(kFlat.empty()) << "the buffer can be read back";
    auto AllFlat = [](const std::vector<CMath_Vector3>& k) {
        return std::all_of(k.begin(), k.end(), [](const CMath_Vector3& n) { return n.x == 0 && n.y == 0 && n.z == 1; });
    };
    ASSERT_TRUE(AllFlat(kFlat));
    EXPECT_EQ(Res_Ok, Tools(104));
    bool bMeshChanged = false;
    for (unsigned long i = 0; i < s.GetNumItems(); ++i)
        bMeshChanged |= !(s.Get(i)->kNormal[0] == CMath_Vector3(0, 0, 1));
    EXPECT_TRUE(bMeshChanged) << "the mesh has its normals again";
    EXPECT_TRUE(AllFlat(BakedNormals(m))) << "the device buffer is as it was";
    EXPECT_EQ(Res_Ok, Tools(800)); // re-creates the model
    EXPECT_FALSE(AllFlat(BakedNormals(m)));
}

// ---------------------------------------------------------------------------
// Batch commands

// A scratch "materials\kyr" of five materials (one broken, one in a
// sub-folder) and files the walk must leave out.
class CBatchFolder
{
public:
    CBatchFolder()
    {
        kFolder = L"materials\\batch_" + std::to_wstring(GetCurrentProcessId());
        materialtest::RemoveTree(kFolder);
        CreateDirectoryW(kFolder.c_str(), nullptr);
        CreateDirectoryW((kFolder + L"\\sub").c_str(), nullptr);
        Copy(L"crate_wood.material", L"a.material");
        Copy(L"crate_metal.material", L"b.material");
        Copy(L"crate_label.material", L"sub\\c.material");
        CopyFileW(L"materials\\empty.material", (kFolder + L"\\d.material").c_str(), FALSE);
        materialtest::WriteBytes(kFolder + L"\\broken.material", {'{', 'a', 'd', 'd', '{', 0xFF, 0xFE});
        Copy(L"crate_wood.material", L"upper.MATERIAL");
        Copy(L"crate_wood.material", L"a.material.bak");
    }
    ~CBatchFolder() { materialtest::RemoveTree(kFolder); }
    void Copy(const wchar_t* lpSample, const wchar_t* lpName)
    {
        CopyFileW((std::wstring(Samples) + lpSample).c_str(), (kFolder + L"\\" + lpName).c_str(), FALSE);
    }
    std::wstring Path(const wchar_t* lpName) const { return kFolder + L"\\" + lpName; }
    std::wstring kFolder;
};

std::string Narrow(const std::vector<unsigned char>& k)
{
    std::string s;
    for (size_t i = 0; i + 1 < k.size(); i += 2)
        s += static_cast<char>(k[i]); // the files are UTF-16 LE text
    return s;
}

TEST_F(MaterialToolCommands, WalkerCollectsExactlyTheMaterialFilesRelativeToTheRoot)
{
    CBatchFolder kBatch;
    SMaterialWalk kWalk;
    ASSERT_EQ(5u, CollectMaterialFiles(kBatch.kFolder.c_str(), kWalk));
    std::vector<std::wstring> kPaths;
    for (unsigned long i = 0; i < kWalk.kPaths.GetNumItems(); ++i)
        kPaths.push_back(kWalk.kPaths[i]->Get());
    std::sort(kPaths.begin(), kPaths.end());
    EXPECT_EQ(kPaths, (std::vector<std::wstring>{kBatch.Path(L"a.material"), kBatch.Path(L"b.material"),
                                                 kBatch.Path(L"broken.material"), kBatch.Path(L"d.material"),
                                                 kBatch.Path(L"sub\\c.material")}));
    // A path past 259 characters is skipped with a log line, never cut.
    logtest::CScratchLog kLog(L"walk_log.txt");
    CTree2 kTree;
    const std::wstring kLong = std::wstring(kWalk.szRoot) + L"\\" + std::wstring(300, L'x');
    const std::wstring kFits = std::wstring(kWalk.szRoot) + L"\\" + std::wstring(240 - wcslen(kWalk.szRoot), L'y');
    const unsigned long n = kWalk.kPaths.GetNumItems();
    kTree.OnFile(kLong.c_str(), L"long.material", L".material", &kWalk);
    kTree.OnFile(kFits.c_str(), L"z.material", L".material", &kWalk);
    kTree.OnFile(kFits.c_str(), L"z.Material", L".Material", &kWalk);
    ASSERT_EQ(n + 1, kWalk.kPaths.GetNumItems());
    EXPECT_EQ(kFits.substr(wcslen(kWalk.szRoot) + 1) + L"\\z.material", kWalk.kPaths[n]->Get());
    EXPECT_EQ(1u, kWalk.dwSkipped);
    EXPECT_NE(std::wstring::npos, kLog.Text().find(L"skipped a path longer than 259 characters"));
}

TEST_F(MaterialToolCommands, RecompileRewritesEveryMaterialAndGivesTheCurrentOneBack)
{
    AddWorkspace();
    CBatchFolder kBatch;
    lpSystem->lpBatchFolder = _wcsdup(kBatch.kFolder.c_str());
    // The current address holds its own file (outside the batch folder)
    // with an edit not saved yet.
    const std::wstring kOwn = L"materials\\own_" + std::to_wstring(GetCurrentProcessId()) + L".material";
    CopyFileW((std::wstring(Samples) + L"crate_wood.material").c_str(), kOwn.c_str(), FALSE);
    ASSERT_EQ(Res_Ok, Doc().LoadMaterial(kOwn.c_str(), 0, 0, 0, 1));
    CGraphics_Material* lpOwn = static_cast<CGraphics_Material*>(Doc().GetMaterialWithIndices(0, 0)->kMaterial);
    ASSERT_TRUE(lpOwn);
    lpOwn->SetTexture(3, L"materials\\kyr\\samples\\crate_metal.tga");
    const std::vector<unsigned char> kBrokenBytes = materialtest::ReadBytes(kBatch.Path(L"broken.material"));
    lpHost->kConsole.Clear();
    {
        logtest::CScratchLog kLog(L"batch_log.txt");
        EXPECT_EQ(Res_Ok, Tools(900));
        const std::wstring kText = kLog.Text();
        const size_t dwFound = kText.find(L"found 5 materials");
        ASSERT_NE(std::wstring::npos, dwFound);
        EXPECT_NE(std::wstring::npos, kText.find(kBatch.Path(L"sub\\c.material"), dwFound));
        EXPECT_NE(std::wstring::npos, kText.find(L"broken.material could not be loaded"));
    }
    // Console: "optimizing i/5: path" in order (other lines may come between).
    std::vector<std::wstring> kConsole;
    for (unsigned long i = 0; i < CSys_Console::NumLines; ++i)
        if (const wchar_t* l = lpHost->kConsole.GetLine(CSys_Console::NumLines - 1 - i))
            if (*l)
                kConsole.push_back(l);
    size_t dwNext = 0;
    for (int i = 0; i < 5; ++i)
    {
        const std::wstring kWant = L"optimizing " + std::to_wstring(i) + L"/5: " + kBatch.kFolder;
        while (dwNext < kConsole.size() && kConsole[dwNext].find(kWant) != 0)
            ++dwNext;
        EXPECT_LT(dwNext, kConsole.size()) << i;
    }
    for (const wchar_t* lpName : {L"a.material", L"b.material", L"sub\\c.material", L"d.material"})
    {
        const std::string k = Narrow(materialtest::ReadBytes(kBatch.Path(lpName)));
        EXPECT_NE(std::string::npos, k.find("addprecompiledshader_pixelshader_noshadows:")) << "fresh code";
        EXPECT_NE(std::string::npos, k.find("addfragmented:")) << "the graph kept";
    }
    EXPECT_EQ(kBrokenBytes, materialtest::ReadBytes(kBatch.Path(L"broken.material")))
        << "a file that gives no material is left as it was";
    // The current address holds its own material again, its edit saved.
    CGraphics_Model::SMaterial* e = Doc().GetMaterialWithIndices(0, 0);
    ASSERT_TRUE(e && static_cast<CGraphics_Material*>(e->kMaterial));
    EXPECT_STREQ(kOwn.c_str(), e->kPath.Get());
    EXPECT_NE(std::string::npos, Narrow(materialtest::ReadBytes(kOwn)).find("addtexture: 3 materials\\kyr\\samples\\crate_metal.tga"));
    DeleteFileW(kOwn.c_str());
    free(const_cast<wchar_t*>(lpSystem->lpBatchFolder));
    lpSystem->lpBatchFolder = L"materials\\kyr";
}

TEST_F(MaterialToolCommands, FindInvalidTexturesLoadsEachOnceAndLogsInOrder)
{
    CBatchFolder kBatch;
    materialtest::WriteBytes(kBatch.Path(L"missing.material"),
                             std::vector<unsigned char>{'a', 'd', 'd', 't', 'e', 'x', 't', 'u', 'r', 'e', 'l', 'i', 's', 't',
                                                        ':', '\r', '\n', '{', '\r', '\n', 'a', 'd', 'd', 't', 'e', 'x',
                                                        't', 'u', 'r', 'e', ':', ' ', '0', ' ', 'n', 'o', '.', 't', 'g',
                                                        'a', '\r', '\n', '}', '\r', '\n'});
    lpSystem->lpBatchFolder = _wcsdup(kBatch.kFolder.c_str());
    lpHost->kConsole.Clear();
    std::wstring kText;
    {
        logtest::CScratchLog kLog(L"find_log.txt");
        EXPECT_EQ(Res_Ok, Tools(901));
        kText = kLog.Text();
    }
    size_t dwAt = kText.find(L"found 6 materials");
    ASSERT_NE(std::wstring::npos, dwAt);
    for (int i = 0; i < 6; ++i)
    {
        dwAt = kText.find(L"loading material [" + std::to_wstring(i) + L"/6]: ", dwAt);
        EXPECT_NE(std::wstring::npos, dwAt) << i;
    }
    for (int i = 0; i < 6; ++i)
    {
        const std::wstring kLine = lpHost->kConsole.GetLine(i) ? lpHost->kConsole.GetLine(i) : L"";
        EXPECT_EQ(0u, kLine.find(L"analyzing " + std::to_wstring(5 - i) + L"/6: ")) << i;
    }
    EXPECT_NE(std::wstring::npos, kText.find(L"no.tga")) << "the manager reported the missing texture";
    free(const_cast<wchar_t*>(lpSystem->lpBatchFolder));
    lpSystem->lpBatchFolder = L"materials\\kyr";
}

// "Reload Fragments" after a fragment file was added: its template once,
// however often the command runs.
TEST_F(MaterialToolCommands, ReloadFragmentsMakesANewFragmentAvailableOnce)
{
    AddWorkspace();
    const std::wstring kFolder = L"shaders\\fragments_" + std::to_wstring(GetCurrentProcessId());
    materialtest::RemoveTree(kFolder);
    CreateDirectoryW(kFolder.c_str(), nullptr);
    for (const wchar_t* lpName : {L"ps_lit.fx", L"modifier_tint.fx"})
        CopyFileW((std::wstring(L"shaders\\fragments\\") + lpName).c_str(), (kFolder + L"\\" + lpName).c_str(), FALSE);
    lpSystem->lpFragmentFolder = kFolder.c_str();
    auto Templates = [&](const wchar_t* lpTitle) {
        int n = 0;
        TPArray<CGui_Workspace2::CFragmentItem, 128>* t = lpSystem->lpNodeWorkspace->GetFragment();
        for (unsigned long i = 0; i < t->GetNumItems(); ++i)
            n += wcscmp((*t)[i]->kTitle.Get(), lpTitle) == 0;
        return n;
    };
    EXPECT_EQ(Res_Ok, Tools(1000));
    EXPECT_EQ(1, Templates(L"ps_lit.fx"));
    EXPECT_EQ(0, Templates(L"added.fx"));
    CopyFileW(L"shaders\\fragments\\generator_color.fx", (kFolder + L"\\added.fx").c_str(), FALSE);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(Res_Ok, Tools(1000));
        EXPECT_EQ(1, Templates(L"added.fx")) << "run " << i;
        EXPECT_EQ(1, Templates(L"ps_lit.fx"));
        EXPECT_EQ(3u, lpSystem->lpGS->GetFragmentList()->GetNumItems());
    }
    lpSystem->lpFragmentFolder = L"shaders\\fragments";
    materialtest::RemoveTree(kFolder);
}
} // namespace
