// The "Nodes" and "Templates" panels on the booted plug-in with the crate
// sample loaded: the trees they build, and keys dragged with the real mouse
// from a tree onto the material or the post-processing workspace; the
// template walk on a folder of its own; damaged templates.
#include "plugin_material_pages_fixture.h"

#include <random>
#include <set>

#include "core_gui_nodeworkspace.h"
#include "core_gui_tab.h"
#include "core_gui_treeex.h"
#include "core_test_graphics.h"
#include "core_test_materialquad.h"

using namespace pagestest;

namespace
{
typedef TTree<SGui_TreeData>::CTreeFolder Folder;
typedef TKNode<CSys_DataNode> Node;

const wchar_t* const CrateModel = L"models\\editor\\crate_materials.model";
const wchar_t* const CrateWood = L"materials\\kyr\\samples\\crate_wood.material";

// Cuts each character to one byte, so it only suits ASCII names; here it feeds failure messages
// and not comparisons.
std::string Narrow(const std::wstring& k) { return std::string(k.begin(), k.end()); }

// Takes the bytes as they lie in the file as 16-bit characters, with no conversion. An odd last
// byte is dropped: 7 bytes give 3 characters.
std::wstring Utf16Text(const std::wstring& kPath)
{
    const std::vector<unsigned char> k = plugintest::ReadBytes(kPath);
    return std::wstring(reinterpret_cast<const wchar_t*>(k.data()), k.size() / 2);
}

// Direct children only, in tree order. A null folder gives an empty list, so a folder that Sub()
// did not find shows up as a failed comparison instead of a crash.
std::vector<std::wstring> SubFolderNames(Folder* f)
{
    std::vector<std::wstring> k;
    for (unsigned long i = 0; f && i < f->kSubFolders.GetNumItems(); ++i)
        k.push_back(f->kSubFolders[i]->kName.Get());
    return k;
}

// Exact, case-sensitive match among the direct children. Null in gives null out, so calls can be
// nested, as in Sub(Sub(r, L"Colors"), L"Named Colors").
Folder* Sub(Folder* f, const wchar_t* lpName)
{
    for (unsigned long i = 0; f && i < f->kSubFolders.GetNumItems(); ++i)
        if (wcscmp(f->kSubFolders[i]->kName.Get(), lpName) == 0)
            return f->kSubFolders[i];
    return nullptr;
}

// Goes down depth first and stops at the first collapsed folder. The flag of the folder passed in
// is not looked at, only those below it, and f must not be null.
bool AnyCollapsed(Folder* f)
{
    for (unsigned long i = 0; i < f->kSubFolders.GetNumItems(); ++i)
        if ((f->kSubFolders[i]->dwUserData & GTF_Collapsed) || AnyCollapsed(f->kSubFolders[i]))
            return true;
    return false;
}

// Gives every case the crate model with a private copy of the wood material in slot (0, 0), so
// that drops and saves can rewrite the file without touching the sample. The drag helpers work on
// screen points, so the tree and the target must both be visible: call ShowPanel() before Drag().
class NodePanels : public CPagesFixture
{
protected:
    void SetUp() override
    {
        CPagesFixture::SetUp();
        // A failed ASSERT in the base SetUp() only leaves that function. Without this check the
        // code below would go on with a host or plug-in that may not be there.
        if (HasFatalFailure())
            return;
        // Raised above other windows because the mouse input goes to whatever window lies under
        // the pointer. The zeros for position and size are ignored under SWP_NOMOVE and
        // SWP_NOSIZE.
        SetWindowPos(lpHost->lpToolPage->GetHwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        ASSERT_EQ(Res_Ok, Doc().LoadModel(CrateModel, 0));
        // The process id keeps test programs running side by side off each other's file. The copy
        // below overwrites a leftover of the same name, since its last argument is FALSE.
        kOwn = L"materials\\nm_panel_" + std::to_wstring(GetCurrentProcessId()) + L".material";
        ASSERT_TRUE(CopyFileW(CrateWood, kOwn.c_str(), FALSE));
        Doc().LoadMaterial(kOwn.c_str(), 0, 0, 0, 1);
        guitest::PumpIdle();
    }
    void TearDown() override
    {
        // googletest calls TearDown() even when SetUp() failed, so the file may not exist here;
        // the result of the delete is therefore not checked.
        DeleteFileW(kOwn.c_str());
        CPagesFixture::TearDown();
    }
    CDialog_Common& Doc() { return s->DialogCommon; }
    CGraphics_Model::SMaterial* Slot() { return Doc().GetMaterialWithIndices(0, 0); }
    // Shows one of the side tabs ("Materials" 0, "Nodes" 1, "Templates" 2).
    void ShowPanel(unsigned long dwTab)
    {
        CGui_Tab* t = dynamic_cast<CGui_Tab*>(lpHost->lpToolPage->GetControl(MaterialPanelTab));
        // The cast gives null for a control of another type as well as for none. The ASSERT leaves
        // only this helper, so the calling test runs on after the failure.
        ASSERT_TRUE(t);
        t->ActivateTab(dwTab);
        guitest::PumpIdle();
    }
    // The screen point of a key's line in a tree; false when not shown.
    static bool KeyPoint(CGui_TreeEx* t, SGui_TreeData* lpKey, POINT& kOut)
    {
        // Asks the tree's own hit test at x = 80 for one y after another, from the top down, until
        // it reports the wanted key. A key that is scrolled out of view is not found, a null key
        // ends the loop at once, and kOut is written only on success.
        for (int y = 0; lpKey && y < t->GetHeight(); ++y)
        {
            SGui_TreeClickInfoEx k;
            if (t->GetClickedItem(80, y, &k) == Res_Ok && k.dwKind == SGui_TreeClickInfoEx::KindKey &&
                t->GetKey(k.dwDepth, k.dwPath) == lpKey)
            {
                // The middle of the line, not the y that hit: a line at y 40 with height 16 gives
                // 48.
                kOut = guitest::ClientToScreenPoint(t->GetHwnd(), 80, k.y + k.iHeight / 2);
                return true;
            }
        }
        return false;
    }
    // A real drag of the key onto the middle of the window.
    void Drag(CGui_TreeEx* t, SGui_TreeData* lpKey, CGui_Window* lpTarget)
    {
        POINT kFrom;
        // A failure here or below leaves Drag() only. The caller carries on, so tests check the
        // effect of the drop themselves.
        ASSERT_TRUE(KeyPoint(t, lpKey, kFrom)) << "the key is shown";
        const POINT kTo =
            guitest::ClientToScreenPoint(lpTarget->GetHwnd(), lpTarget->GetWidth() / 2, lpTarget->GetHeight() / 2);
        // The handle must be the target's own; a window lying over that point, even a child of the
        // target, would receive the drop instead.
        ASSERT_EQ(lpTarget->GetHwnd(), WindowFromPoint(kTo)) << "the target is uncovered";
        // The messages are pumped after the press so that the tree has handled it before the mouse
        // moves. The halfway point gives the drag a move in between: from (100, 200) to (700, 400)
        // it passes (400, 300). The last pump lets the drop finish before the caller looks at the
        // result.
        guitest::Press(kFrom);
        guitest::PumpIdle();
        guitest::MoveTo(POINT{(kFrom.x + kTo.x) / 2, (kFrom.y + kTo.y) / 2});
        guitest::MoveTo(kTo);
        guitest::PumpIdle();
        guitest::Release(kTo);
        guitest::PumpIdle();
    }
    // A drag whose drop is answered by the "WARNING!!!" box: its text.
    std::wstring DragAnswered(CGui_TreeEx* t, SGui_TreeData* lpKey, CGui_Window* lpTarget)
    {
        std::wstring kText;
        bool bAnswered = false;
        {
            // The box holds up this thread inside Drag(), so a second thread has to answer it. The
            // inner scope destroys the driver before bAnswered and kText are read below.
            guitest::CDriverThread kDriver([&] { bAnswered = guitest::AnswerMessageBox(L"WARNING!!!", IDOK, &kText); });
            Drag(t, lpKey, lpTarget);
        }
        EXPECT_TRUE(bAnswered) << "the box came up";
        return kText;
    }
    // The key of that exact name in the folder path (the tree's own lookup
    // takes the first key whose name begins the name).
    static SGui_TreeData* KeyIn(CGui_TreeEx* t, std::initializer_list<const wchar_t*> kFolders, const wchar_t* lpName)
    {
        // An empty folder list searches the root's own keys. A folder that is missing on the way
        // turns f into null, which Sub() passes on, and the result is null.
        Folder* f = t->GetTree()->GetRootFolder();
        for (const wchar_t* lpFolder : kFolders)
            f = Sub(f, lpFolder);
        for (unsigned long i = 0; f && i < f->kKeys.GetNumItems(); ++i)
            if (wcscmp(f->kKeys[i]->kKeyName.Get(), lpName) == 0)
                return f->kKeys[i];
        return nullptr;
    }
    SGui_TreeData* Constant(const wchar_t* lpName)
    {
        return KeyIn(s->DialogMaterialNodes.lpTree, {L"Constants"}, lpName);
    }
    SGui_TreeData* TemplateKey(unsigned long dwIndex)
    {
        // The listed path is split at its first backslash: "metal\brushed.material" has n = 5 and
        // gives folder "metal" and key "brushed.material", while "flat_red.material" has none and
        // is looked up in the root. Only one folder level is handled. dwIndex must be below the
        // number of listed files.
        const std::wstring k = s->DialogMaterialTemplates.TemplateFiles[dwIndex]->Get();
        const size_t n = k.find(L'\\');
        if (n == std::wstring::npos)
            return KeyIn(s->DialogMaterialTemplates.lpTree, {}, k.c_str());
        const std::wstring kFolder = k.substr(0, n);
        return KeyIn(s->DialogMaterialTemplates.lpTree, {kFolder.c_str()}, k.c_str() + n + 1);
    }
    unsigned long Fragment(const wchar_t* lpName)
    {
        TPArray<CGraphics_FragmentData>* f = lpHost->kGraphics.GetFragmentList();
        for (unsigned long i = 0; f && i < f->GetNumItems(); ++i)
            if (wcscmp((*f)[i]->kFileName.Get(), lpName) == 0)
                return i;
        // Returned for an unknown name and for a null list alike; it can't be a real index.
        return 0xFFFFFFFF;
    }

    // Relative to the working directory. Tests compare it as text with the slot's path, so the
    // same spelling must be used throughout.
    std::wstring kOwn;
};

// ---------------------------------------------------------------------------
// "Nodes"

TEST_F(NodePanels, TheNodesTreeHoldsTheFixedFoldersInOrderAndEveryFragment)
{
    CGui_TreeEx* t = s->DialogMaterialNodes.lpTree;
    ASSERT_TRUE(t);
    Folder* r = t->GetTree()->GetRootFolder();
    const std::vector<std::wstring> kTop = SubFolderNames(r);
    const std::vector<std::wstring> kFixed = {L"Artistic",   L"Colors",  L"Constants",        L"Math",
                                              L"Parameters", L"Shaders", L"Texture Samplers", L"Vectors"};
    // Fatal, because the range taken below would run past the end of a shorter list.
    ASSERT_GE(kTop.size(), kFixed.size());
    EXPECT_EQ(kFixed, std::vector<std::wstring>(kTop.begin(), kTop.begin() + kFixed.size()))
        << "the fixed folders first, the fragments' own after them";
    EXPECT_EQ((std::vector<std::wstring>{L"Shades of Blue", L"Shades of Brown", L"Shades of Cyan", L"Shades of Green",
                                         L"Shades of Grey", L"Shades of Orange", L"Shades of Pink", L"Shades of Red",
                                         L"Shades of Violet", L"Shades of White", L"Shades of Yellow"}),
              SubFolderNames(Sub(Sub(r, L"Colors"), L"Named Colors")));
    EXPECT_EQ((std::vector<std::wstring>{L"Comparisons", L"Numerics", L"Resampling", L"Trigonometry", L"Vectors"}),
              SubFolderNames(Sub(r, L"Math")));
    EXPECT_EQ((std::vector<std::wstring>{L"2D Textures", L"3D Textures (Cubemaps)", L"Modifiers",
                                         L"Postprocessing Textures", L"Transformations"}),
              SubFolderNames(Sub(r, L"Texture Samplers")));
    EXPECT_FALSE(AnyCollapsed(r)) << "every folder open";

    // Keys: ">" folder "\" display name, icon 12, draggable, the fragment index.
    const struct
    {
        std::initializer_list<const wchar_t*> kFolders;
        const wchar_t* lpKey;
        const wchar_t* lpFile;
    } kKeys[] = {{{L"Constants"}, L"Constant", L"generator_constant.fx"},
                 {{L"Constants"}, L"Constant 2", L"generator_constant2.fx"},
                 {{L"Texture Samplers", L"2D Textures"}, L"Texture 3", L"sampler_texture_3.fx"},
                 {{L"lighting"}, L"Lit surface", L"ps_lit.fx"}};
    for (const auto& k : kKeys)
    {
        SGui_TreeData* d = KeyIn(t, k.kFolders, k.lpKey);
        ASSERT_TRUE(d) << Narrow(k.lpKey);
        EXPECT_EQ(12, d->iIcon);
        EXPECT_EQ(static_cast<unsigned long>(GTF_Draggable), d->dwFlags);
        EXPECT_EQ(Fragment(k.lpFile), d->dwUserValue) << Narrow(k.lpKey);
    }
    // A rebuild from an empty tree gives the same folders.
    ASSERT_EQ(Res_Ok, s->DialogMaterialNodes.UpdateFragmentsTree(1));
    // The root is fetched again instead of reusing r, since the rebuild may have replaced the
    // folders it pointed to. kTop holds copies of the names, so it outlasts the rebuild.
    EXPECT_EQ(kTop, SubFolderNames(t->GetTree()->GetRootFolder()));
}

TEST_F(NodePanels, AFragmentDraggedOntoTheMaterialWorkspaceBecomesANodeWithItsArguments)
{
    ShowPanel(1);
    CGui_NodeWorkspace* w = s->lpNodeWorkspace;
    const unsigned long n = w->GetGraph()->GetNumItems();
    Drag(s->DialogMaterialNodes.lpTree, Constant(L"Constant"), w);
    // The count must be right before GetLast() means anything: a dropped node is appended, so the
    // last one is the new one.
    ASSERT_EQ(n + 1, w->GetGraph()->GetNumItems());
    Node* d = w->GetGraph()->GetLast();
    EXPECT_STREQ(L"generator_constant.fx", d->GetName()->Get());
    for (const wchar_t* lpArgument : {L"r", L"g", L"b", L"a"})
    {
        ASSERT_TRUE(d->GetDataByName(lpArgument, 0)) << Narrow(lpArgument);
        EXPECT_FLOAT_EQ(1.0f, d->GetDataByName(lpArgument, 0)->GetFloat());
    }
}

// A slot named "unknown..." takes no node: the box, answered as a user
// would. The post-processing workspace takes the fragment all the same.
TEST_F(NodePanels, AnUnknownSlotGivesTheWarningWhileThePostProcessingWorkspaceTakesTheFragment)
{
    ShowPanel(1);
    // Changes the name in memory only; the file and the graph on show stay as they were, so the
    // node count can tell whether the drop was refused.
    Slot()->kPath = L"unknown_slot";
    CGui_NodeWorkspace* w = s->lpNodeWorkspace;
    const unsigned long n = w->GetGraph()->GetNumItems();
    EXPECT_EQ(NoMaterialWarning, DragAnswered(s->DialogMaterialNodes.lpTree, Constant(L"Constant"), w));
    EXPECT_EQ(n, w->GetGraph()->GetNumItems());

    // The post-processing workspace must be on show before the drag, as Drag() wants it uncovered
    // at its middle. The slot is still called "unknown_slot", which is the point of this half.
    s->lpEditorTabs->ActivateTab(4);
    guitest::PumpIdle();
    CGui_NodeWorkspace* p = s->lpPPNodeWorkspace;
    const unsigned long m = p->GetGraph()->GetNumItems();
    Drag(s->DialogMaterialNodes.lpTree, Constant(L"Constant 1"), p);
    ASSERT_EQ(m + 1, p->GetGraph()->GetNumItems());
    EXPECT_STREQ(L"generator_constant1.fx", p->GetGraph()->GetLast()->GetName()->Get());
}

// ---------------------------------------------------------------------------
// "Templates"

TEST_F(NodePanels, EachTemplateDraggedOntoTheWorkspaceReplacesTheMaterialsContent)
{
    ShowPanel(2);
    TPArray<CSys_String, 128>& kFiles = s->DialogMaterialTemplates.TemplateFiles;
    // Compared as a set, so the test does not depend on the order in which the folder was walked.
    std::set<std::wstring> kListed;
    for (unsigned long i = 0; i < kFiles.GetNumItems(); ++i)
        kListed.insert(kFiles[i]->Get());
    EXPECT_EQ((std::set<std::wstring>{L"flat_red.material", L"textured.material", L"metal\\brushed.material"}),
              kListed);
    // The node that only the template's graph has.
    const struct
    {
        const wchar_t* lpFile;
        const wchar_t* lpNode;
    } kMarks[] = {{L"flat_red.material", L"generator_constant.fx"},
                  {L"textured.material", L"sampler_texture_0.fx"},
                  {L"metal\\brushed.material", L"modifier_tint.fx"}};
    for (unsigned long i = 0; i < kFiles.GetNumItems(); ++i)
    {
        SGui_TreeData* k = TemplateKey(i);
        ASSERT_TRUE(k) << i;
        EXPECT_EQ(66, k->iIcon);
        // The key carries its index into TemplateFiles, which is how a key is tied back to its
        // file.
        EXPECT_EQ(i, k->dwUserValue);
        const wchar_t* lpMark = nullptr;
        for (const auto& m : kMarks)
            if (wcscmp(m.lpFile, kFiles[i]->Get()) == 0)
                lpMark = m.lpNode;
        // Stops at a template that has no row in kMarks; a new template needs one.
        ASSERT_TRUE(lpMark);
        // The drop of the round before has overwritten the file, so each round starts from the
        // crate's content again.
        ASSERT_TRUE(CopyFileW(CrateWood, kOwn.c_str(), FALSE));
        Doc().LoadMaterial(kOwn.c_str(), 0, 0, 0, 1);
        // The mark must be absent beforehand, or finding it after the drop would prove nothing.
        ASSERT_EQ(std::wstring::npos, Utf16Text(kOwn).find(lpMark));
        Drag(s->DialogMaterialTemplates.lpTree, k, s->lpNodeWorkspace);
        // Read back from disk, so the drop itself must have written the file; the graph on show is
        // checked separately below.
        EXPECT_NE(std::wstring::npos, Utf16Text(kOwn).find(lpMark)) << Narrow(kFiles[i]->Get());
        EXPECT_EQ(kOwn, std::wstring(Slot()->kPath.Get())) << "the slot keeps its own file";
        EXPECT_EQ(s->lpNodeWorkspace->GetGraph()->GetFirstNamedNode(lpMark) != 0xFFFFFFFF, true);
    }
}

TEST_F(NodePanels, ATemplateOnAnUnknownSlotOrOneThatDoesNotLoadLeavesTheFile)
{
    ShowPanel(2);
    const std::vector<unsigned char> kBefore = plugintest::ReadBytes(kOwn);
    // Two empty reads would compare equal and hide a lost file.
    ASSERT_FALSE(kBefore.empty());
    Slot()->kPath = L"unknown";
    EXPECT_EQ(NoMaterialWarning, DragAnswered(s->DialogMaterialTemplates.lpTree, TemplateKey(0), s->lpNodeWorkspace));
    // Put back before the second half, which needs the slot to name its own file again.
    Slot()->kPath = kOwn.c_str();
    EXPECT_EQ(kBefore, plugintest::ReadBytes(kOwn));

    // Created only here, so messages from the refused drop above are not counted. Occurrences()
    // closes this log and puts the program's back, so it has to come after everything that should
    // be counted.
    COwnLog kLog;
    EXPECT_EQ(Res_Error,
              s->DialogMaterialTemplates._CreateGraphFromTemplate(L"materials\\templates\\nm_none.material"));
    EXPECT_EQ(kBefore, plugintest::ReadBytes(kOwn)) << "byte for byte";
    EXPECT_EQ(kOwn, std::wstring(Slot()->kPath.Get()));
    EXPECT_EQ(1u, kLog.Occurrences(L"did not load"));
}

// Damaged templates applied to the slot: no crash, and the slot still names
// its own file.
TEST_F(NodePanels, DamagedTemplatesNeverCrash)
{
    const std::vector<unsigned char> kShipped = plugintest::ReadBytes(L"materials\\templates\\flat_red.material");
    // The damage below takes remainders by the size, which must therefore not be zero.
    ASSERT_FALSE(kShipped.empty());
    const std::wstring kScratch = L"materials\\templates\\nm_fuzz_" + std::to_wstring(GetCurrentProcessId()) + L".mat";
    // A fixed seed makes every run damage the bytes in the same way, so a failing round can be
    // repeated.
    std::mt19937 r(0x118A);
    for (int i = 0; i < 12; ++i)
    {
        std::vector<unsigned char> k = kShipped;
        // About one round in three cuts the file to a shorter length, possibly zero. The others
        // overwrite 1 to 24 bytes, at places that may coincide. The replacements come from nine
        // written characters plus the literal's closing zero, hence the remainder by 10.
        if (r() % 3 == 0)
            k.resize(r() % k.size());
        else
            for (int j = 0, n = 1 + r() % 24; j < n; ++j)
                k[r() % k.size()] = "{}:\t \n0x\xff"[r() % 10];
        plugintest::WriteBytes(kScratch, k);
        // The result is ignored, since a damaged template may still load; what counts is coming
        // back and the slot's path.
        s->DialogMaterialTemplates._CreateGraphFromTemplate(kScratch.c_str());
        EXPECT_EQ(kOwn, std::wstring(Slot()->kPath.Get())) << i;
    }
    DeleteFileW(kScratch.c_str());
}

// ---------------------------------------------------------------------------
// A round trip: a constant dragged in, linked into the pixel root by two
// real clicks on the pins, its colour set and reported as an edit; the saved
// file read as the game reads it (precompiled shader) draws that colour.

TEST_F(NodePanels, AConstantLinkedIntoTheRootIsSavedAndTheGameDrawsItsColour)
{
    ShowPanel(1);
    CGui_NodeWorkspace* w = s->lpNodeWorkspace;
    // The sample's nodes apart from each other, as a user would lay them
    // out: the root at the right, the rest in a column at the left.
    {
        // The positions are changed in a copy of the graph, and the workspace is then rebuilt from
        // that copy.
        TGraph<CSys_DataNode> g;
        ASSERT_EQ(Res_Ok, w->CreateGraphFromNodeWorkspace(&g));
        for (unsigned long i = 0; i < g.GetNumItems(); ++i)
        {
            g.GetNode(i)->GetDataByName(L"panel_posx", 1)->SetInt(i == 0 ? w->GetWidth() - 260 : 10);
            // Node 0 is the root. The others stand 110 apart: node 1 at y 10, node 2 at 120, node
            // 3 at 230.
            g.GetNode(i)->GetDataByName(L"panel_posy", 1)->SetInt(i == 0 ? 40 : 10 + 110 * static_cast<int>(i - 1));
        }
        w->CreateFromGraph(&g);
        w->Update();
        guitest::PumpIdle();
    }
    Drag(s->DialogMaterialNodes.lpTree, Constant(L"Constant"), w);
    // The dropped node is the last one. The two checks below pin down both indices, because the
    // search, the clicks and the link test all rely on the root being 0 and the constant c.
    const unsigned long c = w->GetGraph()->GetNumItems() - 1;
    ASSERT_STREQ(L"generator_constant.fx", w->GetGraph()->GetNode(c)->GetName()->Get());
    ASSERT_STREQ(L"ps_lit.fx", w->GetGraph()->GetNode(0)->GetName()->Get());
    // Three coordinate systems are passed through: the graph's own, the window's and the screen's,
    // which the mouse helpers take.
    const auto PinOnScreen = [&](unsigned long dwNode, unsigned long dwPin, int bInput) {
        const POINT p = w->GetPinPoint(dwNode, dwPin, bInput);
        const CMath_Vector2 k =
            w->LogicalToWindow(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(w->GetHeight()));
        return guitest::ClientToScreenPoint(w->GetHwnd(), static_cast<int>(k.x), static_cast<int>(k.y));
    };
    // The root's first input row: found by moving the mouse over the node
    // until the workspace reports that pin under it.
    const TRectangle<int> kRoot = w->GetNodePositionAndSize(0);
    POINT kInput = {0, 0};
    bool bFound = false;
    // Steps of 10 across and 5 down. Both loops test bFound before another step, so kInput keeps
    // the point that hit.
    for (int dy = 0; dy < kRoot.height && !bFound; dy += 5)
        for (int dx = 0; dx < kRoot.width && !bFound; dx += 10)
        {
            const CMath_Vector2 k = w->LogicalToWindow(
                static_cast<float>(kRoot.x + dx), static_cast<float>(kRoot.y + dy), static_cast<float>(w->GetHeight()));
            kInput = guitest::ClientToScreenPoint(w->GetHwnd(), static_cast<int>(k.x), static_cast<int>(k.y));
            guitest::MoveTo(kInput);
            // The workspace learns of the move from its messages, so they must be handled before
            // GetMouseOver() is asked.
            guitest::PumpOnce();
            bFound = w->GetMouseOver().dwNode == 0 && w->GetMouseOver().dwCode == CGui_NodeWorkspace::Hit_Input &&
                     w->GetMouseOver().dwSub == 0;
        }
    ASSERT_TRUE(bFound) << "the root's first input is under the mouse somewhere";
    // The constant's first output pin, then the root's input. The pump between them lets the first
    // click take effect before the second arrives.
    guitest::Click(PinOnScreen(c, 0, 0));
    guitest::PumpIdle();
    guitest::Click(kInput);
    guitest::PumpIdle();
    unsigned long dwSource = 0, dwPin = 0;
    ASSERT_EQ(Res_Ok, w->GetGraph()->GetNode(0)->GetLink(0, &dwSource, &dwPin));
    ASSERT_EQ(c, dwSource) << "the constant feeds the root's base";

    Node* k = w->GetGraph()->GetNode(c);
    // Pure green differs from the white that a dropped constant starts with, so the pixel at the
    // end shows that the edited values were saved, not the defaults.
    k->GetDataByName(L"r", 0)->SetFloat(0.0f);
    k->GetDataByName(L"g", 0)->SetFloat(1.0f);
    k->GetDataByName(L"b", 0)->SetFloat(0.0f);
    // SendMessageW returns only when the page has handled the message, so the edit is taken in
    // before the save.
    SendMessageW(Page(0)->GetHwnd(), WM_USER + 106, 0, 0);
    ASSERT_EQ(Res_Ok, Doc().SaveCurrentMaterial());
    EXPECT_NE(std::wstring::npos, Utf16Text(kOwn).find(L"generator_constant.fx"));

    CFile_Parser kFile;
    ASSERT_EQ(Res_Ok, kFile.Load(kOwn.c_str(), 1));
    // Switched off just around the creation, so the material is built as in the game. It is set
    // back before the result is asserted, because a failing ASSERT returns at once and would leave
    // later cases outside editor mode.
    gbEditor = 0;
    CGraphics_Material kGame;
    kGame.SetGraphicsSystem(&lpHost->kGraphics);
    const Result r = kGame.CreateFromParser(&kFile, 0);
    gbEditor = 1;
    ASSERT_EQ(Res_Ok, r);
    IDirect3DDevice9* d = lpHost->kGraphics.GetDevice();
    ASSERT_TRUE(d);
    IDirect3DSurface9* lpBack = nullptr;
    ASSERT_TRUE(SUCCEEDED(d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &lpBack)));
    D3DSURFACE_DESC kDesc;
    lpBack->GetDesc(&kDesc);
    d->SetRenderTarget(0, lpBack);
    // GetBackBuffer() added a reference; the device holds its own on the render target, so this
    // one can go.
    lpBack->Release();
    IDirect3DSurface9* lpDepth = nullptr;
    d->GetDepthStencilSurface(&lpDepth);
    // Clearing the depth buffer when none is bound makes the whole call fail, so that flag is
    // added only if a surface was found.
    d->Clear(0, nullptr, D3DCLEAR_TARGET | (lpDepth ? D3DCLEAR_ZBUFFER : 0), 0xFF000000, 1.0f, 0);
    if (lpDepth)
        lpDepth->Release();
    // With the depth test off, the quad is drawn whatever its depth.
    d->SetRenderState(D3DRS_ZENABLE, FALSE);
    ASSERT_TRUE(SUCCEEDED(d->BeginScene()));
    EXPECT_EQ(Res_Ok, graphics_test::DrawMaterialQuad(d, kGame));
    d->EndScene();
    // The masks below read the value as 0xAARRGGBB: 0xFF00C000 gives red 0, green 192 and blue 0.
    // The bound for green is low because the root is a lit shader and may darken the colour.
    const unsigned long p = graphics_test::ReadBackBufferPixel(d, kDesc.Width / 2, kDesc.Height / 2);
    EXPECT_LT((p >> 16) & 0xFF, 8u) << std::hex << p;
    EXPECT_GT((p >> 8) & 0xFF, 32u) << std::hex << p << " the constant's green";
    EXPECT_LT(p & 0xFF, 8u) << std::hex << p;
}

// ---------------------------------------------------------------------------
// The walk

TEST(TemplateWalk, ListsMaterialFilesAndLeadingPartsWithTheirPathBelowTheFolder)
{
    const std::wstring kRoot = materialtest::TempFolder() + L"nm_walk_" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(kRoot.c_str(), nullptr);
    CreateDirectoryW((kRoot + L"\\metal").c_str(), nullptr);
    // Beside the full extension there are two leading parts of it, one that is longer, one in
    // capitals, another extension, a name without any, and a file one folder down. All hold the
    // same two bytes, so only the names can make a difference.
    for (const wchar_t* lpName :
         {L"a.material", L"b.mat", L"c.m", L"d.materials", L"e.MATERIAL", L"f.txt", L"g", L"metal\\h.material"})
        plugintest::WriteBytes(kRoot + L"\\" + lpName, {'{', '}'});
    TPArray<CSys_String, 128> kFiles;
    // The walker writes into the list it is given here, so kFiles must outlive it.
    CTreeTemplate kWalk(&kFiles);
    ASSERT_EQ(Res_Ok, kWalk.Walk(kRoot.c_str()));
    std::set<std::wstring> kListed;
    for (unsigned long i = 0; i < kFiles.GetNumItems(); ++i)
        kListed.insert(kFiles[i]->Get());
    // "d.materials", "e.MATERIAL", "f.txt" and "g" are left out: the match is case-sensitive and
    // takes nothing longer than the extension. The file below comes with its folder but without
    // kRoot.
    EXPECT_EQ((std::set<std::wstring>{L"a.material", L"b.mat", L"c.m", L"metal\\h.material"}), kListed);
    plugintest::RemoveTree(kRoot);

    // Emptied first, so that the count below belongs to the second walk alone. A missing folder is
    // no error to Walk(), which still returns Res_Ok.
    kFiles.DeleteAll();
    ASSERT_EQ(Res_Ok, kWalk.Walk((kRoot + L"_missing").c_str()));
    EXPECT_EQ(0u, kFiles.GetNumItems()) << "a missing folder lists nothing";
}
} // namespace
