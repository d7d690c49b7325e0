// The entity design panel on a test window: its layout and messages, the
// drops (message box answered by a click), meshed entities, new and loaded
// graphs, and saved files read again by the engine.
#include "plugin_entity_panels_test_support.h"

#include "plugin_entity_dialogs_design.h"

#include "core_file_parser.h"
#include "core_file_system.h"
#include "core_gui_nodeworkspace.h"

using namespace entitytest;

namespace
{
typedef TPanelOnWindow<CDialog_EntityDesign> CDesign;
// Relative to the working folder, the form that the graphs hold. Drops pass it through
// InWorkingFolder, and the panel hands back the relative form.
const wchar_t* const BoxModel = L"models\\editor\\plane_5x5.model";

// A root with one entity "body" and a mesh under it.
void ShowBody(CDialog_EntityDesign& p)
{
    // Nodes are appended, so the root is node 0, the entity node 1 and the mesh node 2. Tests that
    // add to this graph start at index 3.
    Graph g;
    const unsigned long r = AddNode(g, L"Scene Root");
    const unsigned long e = AddNode(g, L"Entity", r);
    SetText(g, e, L"nodename", L"body");
    const unsigned long m = AddNode(g, L"Mesh", e);
    SetText(g, m, L"modelfile", BoxModel);
    SetText(g, m, L"nodename", L"plane");
    ShowGraph(p.GetNodeWorkspace(), g);
}

// The drop of one entity file, the message box answered with the button.
void DropEntityAnswering(CDesign& d, const std::wstring& kPath, int iButton, std::wstring* lpText = nullptr)
{
    // The message box holds this thread inside Drop until it is answered, so the click must come
    // from a second thread started beforehand. The lambda captures by reference, which is why Join
    // has to come before the return.
    guitest::CDriverThread kDriver([&] { guitest::AnswerMessageBox(L"Load Entity", iButton, lpText); });
    d.Drop({kPath});
    kDriver.Join();
}

// The number of entities and meshes of an entity tree, with their names.
void Describe(CLevel::EntityNode* e, std::wstring& k)
{
    // Siblings are walked by the loop and children by recursion, and each entity is written before
    // its meshes and then its children. An entity "a" with mesh "m" and child "b" gives
    // E(a)M(m)E(b). A missing name is written as empty, since a std::wstring cannot be built from
    // null.
    for (; e; e = e->lpNext)
    {
        k += L"E(" + std::wstring(e->GetName() ? e->GetName() : L"") + L")";
        for (auto* m = e->lpMeshes; m; m = m->lpNext)
            k += L"M(" + std::wstring(m->GetName() ? m->GetName() : L"") + L")";
        Describe(e->lpEntities, k);
    }
}
} // namespace

TEST(EntityDesign, LayoutAndChangeMessages)
{
    CDesign d(640, 480);
    d.Send(WM_SIZE, 0, MAKELPARAM(640, 480));
    CGui_NodeWorkspace* w = d.kPanel.GetNodeWorkspace();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GetLeftIcon(), 407u);
    EXPECT_EQ(w->GetRightIcon(), 408u);
    RECT r;
    GetWindowRect(w->GetHwnd(), &r);
    POINT p = {r.left, r.top};
    // GetWindowRect gives screen coordinates, so the corner is converted to the page's own before
    // it is compared with the margin.
    ScreenToClient(d.Page(), &p);
    EXPECT_EQ(p.x, 2);
    EXPECT_EQ(p.y, 2);
    // A margin of 2 on each side takes 4 off the width and the height.
    EXPECT_EQ(r.right - r.left, d.lpWindow->GetWidth() - 4);
    EXPECT_EQ(r.bottom - r.top, d.lpWindow->GetHeight() - 4);

    // The graph must hold something that builds, and the level is emptied before each message. An
    // entity found afterwards can then only come from a rebuild.
    ShowBody(d.kPanel);
    d.s->GetLevel()->Destroy();
    EXPECT_EQ(d.Send(GWM_Changed, 3, 0), Res_Ok);
    EXPECT_EQ(d.s->GetLevel()->GetEntity(), nullptr) << "a change from another control rebuilds nothing";
    EXPECT_TRUE(d.kParent.kTypes.empty());
    // Control 0 is the one the panel answers to. Both messages rebuild the preview and send 1
    // alone, unlike the attachment panels, which send 2 and then 1.
    for (unsigned int uMessage : {GWM_Changed, GWM_NodeActivated})
    {
        d.s->GetLevel()->Destroy();
        d.kParent.kTypes.clear();
        EXPECT_EQ(d.Send(uMessage, 0, 0), Res_Ok);
        EXPECT_NE(d.s->GetLevel()->GetEntity(), nullptr);
        EXPECT_EQ(d.kParent.kTypes, std::vector<unsigned long>{1});
    }
    EXPECT_EQ(d.Send(GWM_Dropped, 3, 0), Res_Error) << "a drop on another control";
    EXPECT_EQ(d.kPanel.GuiMessageCallback(nullptr, GWM_NodeActivated, 0, 0), Res_Error) << "no toolkit window";
    // The one entry is from the last pass of the loop, which cleared the list before sending.
    EXPECT_EQ(d.kParent.kTypes.size(), 1u) << "nothing more sent";
}

TEST(EntityDesign, EntityDropsLoadOrAddAComposite)
{
    CDesign d;
    const std::wstring kFile = InWorkingFolder(L"entities\\prop.entity");
    ShowBody(d.kPanel);
    std::wstring kText;
    DropEntityAnswering(d, kFile, IDYES, &kText);
    EXPECT_EQ(kText, L"Load this entity? (Click Yes to load or No to add as composite node)");
    Graph* g = d.kPanel.GetNodeWorkspaceGraph();
    // The same file read without the panel gives the node counts to expect.
    Graph kRead;
    ASSERT_TRUE(ReadGraph(L"entities\\prop.entity", kRead));
    EXPECT_EQ(g->GetNumItems(), kRead.GetNumItems()) << "the file's graph replaced the body";
    EXPECT_EQ(CountNodes(g, L"Mesh"), CountNodes(&kRead, L"Mesh"));
    EXPECT_TRUE(d.kParent.kTypes.empty()) << "a loaded drop sends no message";
    EXPECT_NE(d.s->GetLevel()->GetEntity(), nullptr) << "the preview was rebuilt";

    ShowBody(d.kPanel);
    // n is the index of the composite node that the first drop appends; the second drop appends n
    // + 1.
    const unsigned long n = g->GetNumItems();
    // The cursor is set before the drop because the new node's position is taken from it. Both
    // drops use y 150 and differ only in x, 200 and then 320.
    SetCursorPos(200, 150);
    DropEntityAnswering(d, kFile, IDNO);
    ASSERT_EQ(g->GetNumItems(), n + 1);
    EXPECT_EQ(std::wstring(g->GetNode(n)->GetName()->Get()), L"Composite Object");
    EXPECT_EQ(std::wstring(GetText(g, n, L"compositefile")), L"entities\\prop.entity");
    // The node sits where the mouse was: a drop further right lands further right.
    SetCursorPos(320, 150);
    DropEntityAnswering(d, kFile, IDNO);
    ASSERT_EQ(g->GetNumItems(), n + 2);
    CGui_NodeWorkspace* w = d.kPanel.GetNodeWorkspace();
    // Only the order of the two positions is compared, so the test does not depend on how screen
    // points map to workspace points.
    EXPECT_GT(w->GetNodePosition(n + 1).x, w->GetNodePosition(n).x);
    EXPECT_EQ(w->GetNodePosition(n + 1).y, w->GetNodePosition(n).y);
}

TEST(EntityDesign, OtherDropsAndFilesOutsideTheFolder)
{
    CDesign d;
    ShowBody(d.kPanel);
    Graph* g = d.kPanel.GetNodeWorkspaceGraph();
    const unsigned long n = g->GetNumItems();
    // In turn: an extension the panel does not take, no file, a name far longer than MAX_PATH
    // (260), and a folder. None may add a node or set the dropped model.
    d.Drop({InWorkingFolder(L"readme.txt")});
    d.Drop({});
    d.Drop({InWorkingFolder(std::wstring(5000, L'a') + L".entity")});
    d.Drop({InWorkingFolder(L"models")});
    EXPECT_EQ(g->GetNumItems(), n);
    EXPECT_FALSE(d.kPanel.GetDroppedModel().IsValid());

    {
        guitest::CLogCapture kLog(L"tests\\plugin_entity_design_log.html");
        DropEntityAnswering(d, OutsideCopy(L"entities\\prop.entity", L"kyr_outside.entity"), IDNO);
        EXPECT_EQ(g->GetNumItems(), n) << "a file outside the working folder adds nothing";
        EXPECT_TRUE(kLog.Contains(L"not inside the working folder"));
    }

    // No driver thread runs here. If the entity file were handled too, its message box would wait
    // for an answer that never comes.
    d.Drop({InWorkingFolder(BoxModel), InWorkingFolder(L"entities\\prop.entity")});
    ASSERT_TRUE(d.kPanel.GetDroppedModel().IsValid()) << "only the first file counts";
    EXPECT_EQ(std::wstring(d.kPanel.GetDroppedModelFile()), BoxModel);
}

TEST(EntityDesign, MeshedEntities)
{
    CDesign d;
    CMath_VectorSpace vs;
    // Right and front are replaced and up keeps its value from Reset, which makes a quarter turn
    // about the up axis.
    vs.Reset();
    vs.kRight = CMath_Vector3(0, 0, -1);
    vs.kFront = CMath_Vector3(1, 0, 0);
    const CMath_Vector3 p(1.5f, 0.25f, -3.0f);
    Graph* g = d.kPanel.GetNodeWorkspaceGraph();

    ShowBody(d.kPanel);
    EXPECT_EQ(d.kPanel.AddMeshedEntity(p, &vs), Res_Error) << "no dropped model";
    // The dropped model stays with the panel when another graph is shown. The next call therefore
    // fails for the missing root alone, and the later successful call needs no new drop.
    d.Drop({InWorkingFolder(BoxModel)});
    Graph kNoRoot;
    AddNode(kNoRoot, L"Entity");
    ShowGraph(d.kPanel.GetNodeWorkspace(), kNoRoot);
    EXPECT_EQ(d.kPanel.AddMeshedEntity(p, &vs), Res_Error) << "no scene root";
    // The refused call must leave the graph as it was, with its single entity node.
    EXPECT_EQ(g->GetNumItems(), 1u);

    ShowBody(d.kPanel);
    // ShowBody gives three nodes, so n is 3: the new entity is node 3, linked to the root at 0,
    // and its mesh is node 4, linked to 3.
    const unsigned long n = g->GetNumItems();
    ASSERT_EQ(d.kPanel.AddMeshedEntity(p, &vs), Res_Ok);
    ASSERT_EQ(g->GetNumItems(), n + 2);
    unsigned long dwTarget = 0, dwSub = 0;
    EXPECT_EQ(std::wstring(g->GetNode(n)->GetName()->Get()), L"Entity");
    g->GetNode(n)->GetLink(0, &dwTarget, &dwSub);
    EXPECT_EQ(dwTarget, 0u);
    EXPECT_EQ(dwSub, 0u);
    EXPECT_EQ(std::wstring(g->GetNode(n + 1)->GetName()->Get()), L"Mesh");
    g->GetNode(n + 1)->GetLink(0, &dwTarget, &dwSub);
    EXPECT_EQ(dwTarget, n);
    // In the order of GetEntitySpaceArgument: position, right, up and front, three floats each.
    // The tolerance allows for the values being stored and read back.
    const float kWanted[12] = {1.5f, 0.25f, -3.0f, 0, 0, -1, 0, 1, 0, 1, 0, 0};
    for (unsigned long i = 0; i < 12; ++i)
        EXPECT_NEAR(GetFloat(g, n, GetEntitySpaceArgument(i)), kWanted[i], 1e-5f) << GetEntitySpaceArgument(i);
    EXPECT_EQ(std::wstring(GetText(g, n + 1, L"modelfile")), BoxModel);
    CSys_Argument* a = g->GetNode(n + 1)->GetDataByName(L"materialsetindex", 0);
    // A missing argument must stop the test here, because the next line reads through the pointer.
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetInt(), 0);
    EXPECT_NE(d.s->GetLevel()->GetEntity(), nullptr);
}

TEST(EntityDesign, NewLoadAndWithoutWorkspace)
{
    CDesign d;
    ShowBody(d.kPanel);
    // The preview is built first, so the null entity checked below shows that CreateNew removed
    // it.
    d.kPanel.CreateLevel();
    EXPECT_EQ(d.kPanel.CreateNew(), Res_Error) << "an empty graph builds nothing";
    EXPECT_EQ(d.kPanel.GetNodeWorkspaceGraph()->GetNumItems(), 0u);
    EXPECT_EQ(d.s->GetLevel()->GetEntity(), nullptr);
    EXPECT_EQ(d.kPanel.LoadFromFile(L"entities\\prop.entity"), Res_Ok);
    // The list was not cleared in this test, so it also shows that building the level and
    // CreateNew sent nothing. A direct load sends 2, whereas an entity dropped and loaded sends no
    // message.
    EXPECT_EQ(d.kParent.kTypes, std::vector<unsigned long>{2});

    // A dialog without a window has no graph. Loading and saving report Res_Ok, while operations
    // that must build or change something report an error.
    CDialog_EntityDesign kBare;
    CMath_VectorSpace vs;
    vs.Reset();
    EXPECT_EQ(kBare.LoadFromFile(L"entities\\prop.entity"), Res_Ok);
    EXPECT_EQ(kBare.SaveEntity(), Res_Ok);
    EXPECT_EQ(kBare.SaveEntityAs(L"x.entity"), Res_Ok);
    EXPECT_EQ(kBare.SaveToFile(L"x.entity"), Res_Ok);
    EXPECT_EQ(kBare.CreateNew(), Res_Error);
    EXPECT_EQ(kBare.CreateLevel(), Res_Error);
    EXPECT_EQ(kBare.UpdateEffects(), Res_Error);
    EXPECT_EQ(kBare.AddAttachmentToGraph(L"body", L"entities\\gem.entity"), Res_Error);
    EXPECT_EQ(kBare.AddMeshedEntity(CMath_Vector3(0, 0, 0), &vs), Res_Error);
    EXPECT_EQ(kBare.GetSelectedNodeIndex(), 0xFFFFFFFFu);
    EXPECT_EQ(kBare.GetNodeWorkspaceGraph(), nullptr);
    // Although the saves above returned Res_Ok, they must not have created a file.
    EXPECT_EQ(GetFileAttributesW(L"x.entity"), INVALID_FILE_ATTRIBUTES);
}

TEST(EntityDesign, SavedGraphsBuildTheSameEntityAndFailedSavesSayIt)
{
    CDesign d;
    ShowBody(d.kPanel);
    const std::wstring kPath = Scratch(L"design_round_trip.entity");
    ASSERT_EQ(d.kPanel.SaveEntityAs(kPath.c_str()), Res_Ok);
    // The preview is built from the graph in the panel and the second tree from the file just
    // written, so equal descriptions show that saving lost no entity, mesh or name.
    ASSERT_EQ(d.kPanel.CreateLevel(), Res_Ok);
    std::wstring kPreview, kSaved;
    Describe(d.s->GetLevel()->GetEntity(), kPreview);

    CEngine_EntityManager* m = d.s->GetLevel()->GetEntityManager();
    CLevel::EntityNode* e = EntityFromFile(m, kPath);
    ASSERT_NE(e, nullptr) << "the engine reads the saved graph";
    Describe(e, kSaved);
    // The names are read from the tree, so it can be destroyed only after Describe has copied
    // them.
    m->DestroyEntity(e);
    EXPECT_EQ(kSaved, kPreview);
    // Two empty descriptions would also be equal, so the body and its mesh are looked for by name.
    EXPECT_NE(kSaved.find(L"E(body)M(plane)"), std::wstring::npos) << kSaved;

    // The old file stays when the write cannot replace it.
    const std::vector<unsigned char> kBefore = plugintest::ReadBytes(kPath.c_str());
    // The read-only attribute makes replacing the file fail.
    SetFileAttributesW(kPath.c_str(), FILE_ATTRIBUTE_READONLY);
    // The extra node makes the graph differ from the file, so a save that got through would change
    // the bytes compared at the end.
    AddNode(*d.kPanel.GetNodeWorkspaceGraph(), L"Entity", 0);
    {
        guitest::CLogCapture kLog(L"tests\\plugin_entity_save_log.html");
        EXPECT_EQ(d.kPanel.SaveEntity(), Res_Error);
        EXPECT_EQ(d.kPanel.SaveToFile(kPath.c_str()), Res_Error);
        EXPECT_TRUE(kLog.Contains(L"design_round_trip.entity"));
    }
    // The attribute is taken off again so that a later run can write the same scratch file.
    SetFileAttributesW(kPath.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(plugintest::ReadBytes(kPath.c_str()), kBefore);
}
