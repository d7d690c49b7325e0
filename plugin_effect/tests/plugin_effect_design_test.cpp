// The effect designer: the patch pictures (which cell, which nodes), files
// dropped on the workspace, loading and the three savers with their results,
// "Save Effect" after a load, CreateNew without the common panel, and the
// unreached pieces (CEffectsSystem's reader, the F9 key, the common panel).
#include "plugin_effect_test_support.h"

#include <shlobj.h>

#include "core_gui_window.h"

#include <cstring>

using namespace effecteditortest;

namespace
{
const wchar_t* const Fire = L"effects\\fire.effect";
// Relative to the run folder, so a path that must be absolute gets RunFolder() put in front.
const std::wstring Scratch = L"test_scratch\\plugin_effect\\";

typedef CDialog_EffectDesign::GraphNode GraphNode;

// A node of the name with one argument "patch"-like of the given type.
struct SNodeCase
{
    const char* lpCase;
    const wchar_t* lpName;
    const wchar_t* lpArgument;
    // Nonzero stores iValue as an integer argument, zero stores the same number as a float.
    int bInt;
    int iValue;
    // The expected return value; x and y are compared only when it is nonzero.
    int bPicture;
    int x, y;
};

// The node belongs to the graph passed in, so the returned pointer is good only while that graph
// lives.
GraphNode* AddNode(Graph& g, const wchar_t* lpName, const wchar_t* lpArgument, int bInt, int iValue)
{
    GraphNode* lpNode = g.Add();
    *lpNode->GetName() = lpName;
    CSys_Argument* a = lpNode->GetDataByName(lpArgument, 1);
    if (bInt)
        a->SetInt(iValue);
    else
        a->SetFloat(static_cast<float>(iValue));
    return lpNode;
}

// A drop handle as the shell makes one: DROPFILES and the wide names.
HGLOBAL DropOf(const std::wstring& kFile)
{
    // Two extra characters: one ends the name, the other is the empty name that ends the list.
    const size_t dwBytes = sizeof(DROPFILES) + (kFile.size() + 2) * sizeof(wchar_t);
    // GHND gives zero-filled memory, so copying just the characters of the name below leaves both
    // terminators in place. It is also movable, hence the lock before writing.
    HGLOBAL h = GlobalAlloc(GHND, dwBytes);
    DROPFILES* d = static_cast<DROPFILES*>(GlobalLock(h));
    // An offset in bytes from the start of the structure, not a pointer: the names follow directly
    // after it.
    d->pFiles = sizeof(DROPFILES);
    d->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(d) + sizeof(DROPFILES), kFile.c_str(), kFile.size() * sizeof(wchar_t));
    GlobalUnlock(h);
    // The caller owns the handle and has to free it.
    return h;
}

std::wstring CopyOfFire(const std::wstring& kName) { return WriteBytes(Scratch + kName, ReadBytes(Fire)); }
} // namespace

TEST(EffectDesign, PatchPictureCells)
{
    // The expected pixels follow from 32 cells of 64 pixels in a row: 33 is column 1, row 1, so
    // (64, 64), and 1023 is column 31, row 31, so 31 * 64 = 1984 both ways. 1024 would start row
    // 32 and gets no picture.
    const SNodeCase kCases[] = {
        {"the first cell", L"Patch", L"patch", 1, 0, 1, 0, 0},
        {"column 1 row 1", L"Patch", L"patch", 1, 33, 1, 64, 64},
        {"the last cell", L"Patch", L"patch", 1, 1023, 1, 1984, 1984},
        {"past the atlas", L"Patch", L"patch", 1, 1024, 0, 0, 0},
        {"negative", L"Patch", L"patch", 1, -1, 0, 0, 0},
        {"a node named in lower case", L"patch", L"patch", 1, 5, 0, 0, 0},
        {"another argument name", L"Patch", L"Patch", 1, 5, 0, 0, 0},
        {"a float argument", L"Patch", L"patch", 0, 5, 0, 0, 0},
    };
    for (const SNodeCase& c : kCases)
    {
        Graph g;
        GraphNode* lpNode = AddNode(g, c.lpName, c.lpArgument, c.bInt, c.iValue);
        // No cell starts at -7, so a call that reports a picture without writing the position
        // fails the comparison.
        int x = -7, y = -7;
        EXPECT_EQ(CDialog_EffectDesign::GetPatchCell(lpNode, &x, &y), c.bPicture) << c.lpCase;
        if (c.bPicture)
        {
            EXPECT_EQ(x, c.x) << c.lpCase;
            EXPECT_EQ(y, c.y) << c.lpCase;
        }
    }
    EXPECT_EQ(CDialog_EffectDesign::GetPatchCell(nullptr, nullptr, nullptr), 0);
}

TEST(EffectDesign, PatchNodeShowsItsAtlasCellInTheWorkspace)
{
    CBooted b;
    CGui_NodeWorkspace* w = b->GetDesigner()->GetNodeWorkspace();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(b->GetDesigner()->GetAtlas()->GetHandle(), nullptr);
    Graph g;
    AddNode(g, L"Patch", L"patch", 1, 1023);
    ASSERT_EQ(w->CreateFromGraph(&g), Res_Ok);
    // Painting comes first because the checks below read the node's cached position and the pixels
    // of the back buffer.
    ASSERT_EQ(w->Paint(), Res_Ok);
    const CGui_NodeWorkspace::CNodeRenderCache* c = w->GetNodeRenderCache(0);
    ASSERT_NE(c, nullptr);
    // The patch of cell 1023 sits 28 pixels into the copied cell.
    const CMath_Vector2 p = w->LogicalToWindow(static_cast<float>(c->x + c->iWidth - 74 + 30),
                                               static_cast<float>(c->y + c->iHeight - 78 + 30), 0.0f);
    HDC hDC = w->GetTheme()->GetBackDC();
    // The sample point adds 30 to the cell's corner, two pixels inside the patch's edge at 28, so
    // it does not depend on the exact border.
    const COLORREF k = GetPixel(hDC, static_cast<int>(p.x), static_cast<int>(p.y));
    EXPECT_EQ(GetRValue(k), 0xFF);
    EXPECT_EQ(GetGValue(k), 0x83);
    EXPECT_EQ(GetBValue(k), 0xA0);
}

TEST(EffectDesign, DropsLoadOnlyEffectFiles)
{
    CBooted b;
    CDialog_EffectDesign* d = b->GetDesigner();
    HWND hPage = d->GetWindow()->GetHwnd();
    // Windows file names ignore case, so both paths can mean one file. The bytes are the same
    // either way, and only the spelling of the extension differs between the two drops.
    const std::wstring kUpper = RunFolder() + L"\\" + CopyOfFire(L"drop.EFFECT");
    const std::wstring kLower = RunFolder() + L"\\" + CopyOfFire(L"drop.effect");
    HGLOBAL hUpper = DropOf(kUpper), hLower = DropOf(kLower);
    // The refused drop has to come first: the empty graph and missing preview prove a refusal only
    // while nothing has been loaded.
    EXPECT_EQ(d->GuiMessageCallback(hPage, GWM_Dropped, 0, reinterpret_cast<long long>(hUpper)), Res_Error);
    EXPECT_EQ(d->GetNodeWorkspaceGraph()->GetNumItems(), 0u);
    EXPECT_EQ(b->LivePreview(), nullptr);
    d->GuiMessageCallback(hPage, GWM_Dropped, 0, reinterpret_cast<long long>(hLower));
    EXPECT_GT(d->GetNodeWorkspaceGraph()->GetNumItems(), 0u);
    EXPECT_NE(b->LivePreview(), nullptr);
    // The handles still belong to the test after the callback; a handler that freed them as well
    // would free them twice.
    GlobalFree(hUpper);
    GlobalFree(hLower);
    // Other messages of the page.
    EXPECT_EQ(d->GuiMessageCallback(hPage, WM_SIZE, 0, 0), Res_Ok);
    EXPECT_EQ(d->GuiMessageCallback(hPage, GWM_Changed, 3, 0), Res_Ok);
    EXPECT_EQ(d->GuiMessageCallback(hPage, WM_TIMER, 0, 0), Res_Error);
    EXPECT_EQ(d->GuiMessageCallback(nullptr, WM_SIZE, 0, 0), Res_Error);
}

TEST(EffectDesign, SaveEffectWritesTheFileLastLoaded)
{
    CBooted b;
    CDialog_EffectDesign* d = b->GetDesigner();
    EXPECT_EQ(d->SaveEffect(), Res_Error); // no name yet: nothing written
    const std::wstring kFirst = CopyOfFire(L"first.effect"), kOther = Scratch + L"other.effect";
    // Removes what an earlier run left, so that the bytes read below can only come from this save.
    DeleteFileW(kOther.c_str());
    // Saving under another name before the load gives SaveEffect a wrong file to pick: it must
    // write to kFirst, the later of the two.
    ASSERT_EQ(d->SaveEffectAs(kOther.c_str()), Res_Ok);
    const std::vector<unsigned char> kOtherBytes = ReadBytes(kOther);
    ASSERT_FALSE(kOtherBytes.empty());
    ASSERT_EQ(d->LoadFromFile(kFirst.c_str()), Res_Ok);
    const std::vector<unsigned char> kPlain = ReadBytes(kFirst);
    ASSERT_EQ(d->SaveEffect(), Res_Ok);
    // The loaded file now holds the workspace's form; the other is untouched.
    EXPECT_NE(ReadBytes(kFirst), kPlain);
    EXPECT_EQ(ReadBytes(kOther), kOtherBytes);
    Graph kBack;
    // Differing bytes alone could be a damaged file, so the result is also parsed again.
    ASSERT_EQ(kBack.LoadFromFile(kFirst.c_str(), nullptr), Res_Ok);
}

TEST(EffectDesign, FailuresAreAnsweredAndKeepTheGraph)
{
    CBooted b;
    CDialog_EffectDesign* d = b->GetDesigner();
    b.Load(Fire);
    const unsigned long dwNodes = d->GetNodeWorkspaceGraph()->GetNumItems();
    EXPECT_EQ(d->LoadFromFile(L"effects\\no_such.effect"), Res_Error);
    EXPECT_EQ(d->LoadFromFile(nullptr), Res_Error);
    // Both failed loads must leave the effect in place, so a loader may not clear the workspace
    // before it knows that the file can be read.
    EXPECT_EQ(d->GetNodeWorkspaceGraph()->GetNumItems(), dwNodes);
    EXPECT_EQ(d->SaveToFile(L"no_such_folder\\x\\y.effect"), Res_Error);
    EXPECT_EQ(d->SaveEffectAs(L"no_such_folder\\x\\y.effect"), Res_Error);
    EXPECT_EQ(d->SaveToFile(nullptr), Res_Error);
}

TEST(EffectDesign, CreateNewNeedsTheCommonPanel)
{
    CGui_Window* lpPage = Host()->lpToolPage->AddWindow(40, 1, GWF_Child);
    ASSERT_NE(lpPage, nullptr);
    {
        // The inner block destroys the designer before the page's controls are removed at the end
        // of the test.
        CDialog_EffectDesign d;
        // There is no graph to ask for until InitGui has run.
        EXPECT_EQ(d.GetNodeWorkspaceGraph(), nullptr);
        EXPECT_EQ(d.CreateNew(), Res_Error);
        ASSERT_EQ(d.InitGui(lpPage), Res_Ok);
        ASSERT_EQ(d.LoadFromFile(Fire), Res_Ok);
        const unsigned long dwNodes = d.GetNodeWorkspaceGraph()->GetNumItems();
        EXPECT_EQ(d.CreateNew(), Res_Error);
        // An unchanged count shows that CreateNew refuses before it clears anything, not halfway
        // through.
        EXPECT_EQ(d.GetNodeWorkspaceGraph()->GetNumItems(), dwNodes);
        CDialog_Common kCommon;
        d.SetCommon(&kCommon);
        EXPECT_EQ(d.CreateNew(), Res_Ok);
        EXPECT_EQ(d.GetNodeWorkspaceGraph()->GetNumItems(), 0u);
        // Makes the designer let go of its window before its destructor runs; the page itself is
        // cleaned up by RemoveAllControls below.
        d.ForgetWindow();
    }
    Host()->lpToolPage->RemoveAllControls();
}

TEST(EffectDesign, UnreachedPiecesBehaveAsDescribed)
{
    CEffectsSystem kSystem;
    EXPECT_EQ(kSystem.CreateFromFile(L"effects\\no_such.effect", nullptr), Res_Error);
    EXPECT_EQ(kSystem.CreateFromFile(Fire, nullptr), Res_Ok);
    CDialog_EffectDesign d;
    CDialog_Common c;
    // Pass 0 sends the keys to the designer and pass 1 to the common panel, both without a window,
    // since the two must answer alike.
    for (int bPanel : {0, 1})
    {
        auto fKey = [&](unsigned long k) {
            return bPanel ? c.ProcessKeyboardInput(nullptr, k, 1) : d.ProcessKeyboardInput(nullptr, k, 1);
        };
        EXPECT_EQ(fKey('A'), Res_Ok);
        EXPECT_EQ(fKey(VK_F9), Res_Error);
        MSG m;
        // F9 posts a quit message. PM_REMOVE takes it off the thread's queue, so the second pass
        // must see its own and no later message loop ends early.
        EXPECT_TRUE(PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    }
    EXPECT_EQ(d.GuiMessageCallback3D(nullptr, WM_KEYDOWN, 'A', 0), Res_Error);
    EXPECT_EQ(c.Activate(0, nullptr), Res_Ok);
    EXPECT_EQ(c.GetWindow(), nullptr);
}
