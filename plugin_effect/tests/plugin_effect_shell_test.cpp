// The effects editor's shell: the library exports, the key table and its
// actions, the grid-size buttons, "New" through the real menu and message
// box, and the preview effect's removal and rebuild on the real effects
// system of the host.
#include "plugin_effect_test_support.h"

#include "core_gui_button.h"
#include "core_gui_window.h"

using namespace effecteditortest;

namespace
{
const wchar_t* const KeyTableFile = L"config\\plugin_effecteditor_keytable.txt";
const wchar_t* const Fire = L"effects\\fire.effect";

// Function types for the addresses that GetProcAddress returns without a type. Each must match the
// signature of its export, because the casts in the exports test turn off the compiler's check.
typedef unsigned long (*VersionFunction)();
typedef Result (*TextFunction)(wchar_t*);
typedef Result (*ProcessFunction)(unsigned long, unsigned long, void*, void*);
typedef Result (*WinMsgFunction)(HWND, unsigned long, uintptr_t, intptr_t, int);

// The key table file is the editor's: each case puts its own in place and
// the original back.
class CKeyTableFile
{
public:
    // The original bytes are held in memory for the length of a case, so the destructor can put
    // them back whether the case rewrote the file or deleted it.
    CKeyTableFile() : kOriginal(ReadBytes(KeyTableFile)) {}
    ~CKeyTableFile() { WriteBytes(KeyTableFile, kOriginal); }

private:
    std::vector<unsigned char> kOriginal;
};

// Nodes in the designer's workspace graph. 0 is how the tests below recognise that "New" has
// cleared the effect.
unsigned long GraphNodes(CBooted& b) { return b->GetDesigner()->GetNodeWorkspaceGraph()->GetNumItems(); }

// Chooses "New" in the real File menu, answers the box and, after Yes, the
// save dialog (cancelled unless a name is given).
void NewByMenu(CBooted& b, int iAnswer, const std::wstring& kSaveAs = L"")
{
    // The menu, the box and the file dialog each run a modal loop inside MessageLoop_Desktop,
    // which blocks this thread until they close. A second thread therefore has to answer them, and
    // it must be started before the click is sent.
    SDialog kDialog;
    kDialog.kName = kSaveAs;
    bool bMenu = false, bBox = false;
    guitest::CDriverThread kDriver([&]() {
        // Each answer depends on the one before: no box is waited for if the menu was not
        // answered, and the file dialog is handled only after Yes, since the other answers open
        // none.
        bMenu = guitest::AnswerMenu(1);
        bBox = bMenu && guitest::AnswerMessageBox(L"WARNING!!!", iAnswer);
        if (bBox && iAnswer == IDYES)
            SDialog::Run(&kDialog);
    });
    if (iAnswer == IDYES)
        InterlockedExchange(&kDialog.bDone, 0);
    EXPECT_EQ(b->MessageLoop_Desktop(b.Tool(), GWM_Click, CPluginSystem::Control_Menu, 0), Res_Ok);
    InterlockedExchange(&kDialog.bDone, 1);
    // The driver writes bMenu and bBox through references to this frame, so it is joined before
    // they are read and before they go out of scope.
    EXPECT_TRUE(kDriver.Join(30000));
    EXPECT_TRUE(bMenu);
    EXPECT_TRUE(bBox);
}
} // namespace

// The library is used as a host would use it, by export name alone. All six addresses are checked
// before the first call, so a missing export ends the test instead of calling through null.
TEST(EffectShell, ExportsNameThePluginAndCreateOneObject)
{
    HMODULE h = LoadLibraryW(L"system\\plugin_effect.dll");
    ASSERT_NE(h, nullptr);
    auto fVersion = reinterpret_cast<VersionFunction>(GetProcAddress(h, "PluginGetVersion"));
    auto fType = reinterpret_cast<TextFunction>(GetProcAddress(h, "PluginGetType"));
    auto fName = reinterpret_cast<TextFunction>(GetProcAddress(h, "PluginGetName"));
    auto fDescription = reinterpret_cast<TextFunction>(GetProcAddress(h, "PluginGetDescription"));
    auto fProcess = reinterpret_cast<ProcessFunction>(GetProcAddress(h, "PluginProcess"));
    auto fWinMsg = reinterpret_cast<WinMsgFunction>(GetProcAddress(h, "PluginProcessWinMsg"));
    ASSERT_TRUE(fVersion && fType && fName && fDescription && fProcess && fWinMsg);
    EXPECT_EQ(fVersion(), 1u);
    wchar_t sz[2048] = L"";
    // Pairs each text export with the exact string it must write. The loop also calls each with a
    // null buffer, which has to be accepted with Res_Ok.
    struct
    {
        TextFunction f;
        const wchar_t* lpText;
    } kTexts[] = {{fType, L"resources"},
                  {fName, L"Effects PlugIn"},
                  {fDescription, L"Effects plugin used to edit particle systems, effects, beams and flares."}};
    for (const auto& t : kTexts)
    {
        EXPECT_EQ(t.f(sz), Res_Ok);
        EXPECT_EQ(std::wstring(sz), t.lpText);
        EXPECT_EQ(t.f(nullptr), Res_Ok);
    }
    // Both pointers start as null because the second creation request also answers Res_Ok. Only
    // the untouched lpSecond shows that no second object was handed out.
    CPluginSystemInterface* lpFirst = nullptr;
    CPluginSystemInterface* lpSecond = nullptr;
    EXPECT_EQ(fProcess(0, 0, &lpFirst, nullptr), Res_Ok);
    ASSERT_NE(lpFirst, nullptr);
    EXPECT_EQ(fProcess(0, 0, &lpSecond, nullptr), Res_Ok);
    EXPECT_EQ(lpSecond, nullptr);
    // A flagged message is not passed on; an unflagged one reaches the
    // object, which has no graphics system here and so spawns nothing.
    EXPECT_EQ(fWinMsg(nullptr, WM_KEYDOWN, VK_F5, 0, 1), Res_Ok);
    EXPECT_EQ(fWinMsg(nullptr, WM_KEYDOWN, VK_F5, 0, 0), Res_Ok);
    // Commands 1 and 7 must answer Res_Ok even with both pointers null.
    EXPECT_EQ(fProcess(1, 0, nullptr, nullptr), Res_Ok);
    EXPECT_EQ(fProcess(7, 0, nullptr, nullptr), Res_Ok);
}

TEST(EffectShell, KeyTableBindsTheTwoActionsByName)
{
    // Expected action numbers for Q and E: rotatemodelcw is 0 and rotatemodelccw is 1. In the last
    // case the unknown name leaves Q unbound, while the line after it still binds E to 0, so one
    // bad name does not stop the rest of the table.
    struct
    {
        const char* lpCase;
        const wchar_t* lpFile; // null: no file
        unsigned long dwQ, dwE;
    } kCases[] = {
        {"the sample table", L"{\r\n\tbindkey_normal: q rotatemodelcw\r\n\tbindkey_normal: e rotatemodelccw\r\n}\r\n",
         0, 1},
        {"no file", nullptr, CSys_KeyAliasTable::Unbound, CSys_KeyAliasTable::Unbound},
        {"an unknown name", L"{\r\n\tbindkey_normal: q spinmodel\r\n\tbindkey_normal: e rotatemodelcw\r\n}\r\n",
         CSys_KeyAliasTable::Unbound, 0},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.lpCase);
        // Declared before the booted object and so destroyed after it: the original table comes
        // back only when the plug-in has been torn down. The case's own file must likewise be in
        // place before CBooted is constructed.
        CKeyTableFile kRestore;
        if (c.lpFile)
            WriteFile(KeyTableFile, c.lpFile);
        else
            DeleteFileW(KeyTableFile);
        CBooted b;
        EXPECT_EQ(b->GetKeyTable()->GetKeyAlias(0, 0, 'Q'), c.dwQ);
        EXPECT_EQ(b->GetKeyTable()->GetKeyAlias(0, 0, 'E'), c.dwE);
        // A bound key runs its action and is taken (1); the frame turns.
        const Result r = b->MessageLoop_Plugin(b.View(), WM_KEYDOWN, 'Q', 0);
        EXPECT_EQ(r, c.dwQ == 0 ? Res_Ok : Res_Error);
        // Action 0 is a quarter turn that takes the right vector from (1, 0, 0) to (0, 0, -1).
        // When Q is unbound the vector must still be (1, 0, 0).
        const CMath_Vector3 kRight = b->GetModelFrame().kRight;
        if (c.dwQ == 0)
            EXPECT_NEAR(kRight.z, -1.0f, 1e-5f);
        else
            EXPECT_NEAR(kRight.x, 1.0f, 1e-5f);
    }
}

// The two actions undo each other: action 0 brings the front vector to +x and action 1 takes it
// back to +z. Number 2 is the first one without an action and answers Res_Error.
TEST(EffectShell, ActionsTurnTheModelFrameAndOtherNumbersGoToTheView)
{
    CBooted b;
    EXPECT_EQ(b->ExecuteAction(0), Res_Ok);
    EXPECT_NEAR(b->GetModelFrame().kFront.x, 1.0f, 1e-5f);
    EXPECT_EQ(b->ExecuteAction(1), Res_Ok);
    EXPECT_NEAR(b->GetModelFrame().kFront.z, 1.0f, 1e-5f);
    EXPECT_EQ(b->ExecuteAction(2), Res_Error);
    // A key bound to a number no action has goes on to the navigator.
    b->GetKeyTable()->BindKey(0, 0, VK_LEFT, 2);
    // Res_Error here means the key was not consumed by an action. The navigator's left state shows
    // that it was still passed on, going to 1 on key down and back to 0 on key up.
    EXPECT_EQ(b->MessageLoop_Plugin(b.View(), WM_KEYDOWN, VK_LEFT, 0), Res_Error);
    EXPECT_EQ(b->GetKeyNavigator()->GetLeft(), 1);
    b->MessageLoop_Plugin(b.View(), WM_KEYUP, VK_LEFT, 0);
    EXPECT_EQ(b->GetKeyNavigator()->GetLeft(), 0);
}

// Control 9 is the fourth grid-size button (k = 3) and stands for 1.5. The loop reads the render
// value of every button in the row, so a second button left selected would fail as well.
TEST(EffectShell, GridSizeButtonSelectsExactlyItself)
{
    CBooted b;
    CGui_Window* lpTool = Host()->lpToolPage;
    EXPECT_EQ(b->MessageLoop_Desktop(b.Tool(), GWM_Click, 9, 0), Res_Ok);
    EXPECT_FLOAT_EQ(b->GetGridSize(), 1.5f);
    for (unsigned long k = 0; k < CPluginSystem::NumGridSizes; ++k)
    {
        CGui_Button* lpButton = lpTool->GetButton(CPluginSystem::Control_FirstGridSize + k);
        ASSERT_NE(lpButton, nullptr);
        EXPECT_EQ(lpButton->GetRender(), k == 3 ? 0x1007901u : 0x1000001u) << "button " << k;
    }
    // The results of the tool window's messages.
    EXPECT_EQ(b->MessageLoop_Desktop(b.Tool(), WM_SIZE, 0, 0), Res_Error);
    // Click 5 and a change from control 3 are answered Res_Ok without being grid sizes, and click
    // 6 comes without a window and is refused. The check for 1.5 below proves that none of these
    // messages altered the grid.
    EXPECT_EQ(b->MessageLoop_Desktop(b.Tool(), GWM_Click, 5, 0), Res_Ok);
    EXPECT_EQ(b->MessageLoop_Desktop(b.Tool(), GWM_Changed, 3, 0), Res_Ok);
    EXPECT_EQ(b->MessageLoop_Desktop(b.Tool(), WM_TIMER, 0, 0), Res_Error);
    EXPECT_EQ(b->MessageLoop_Desktop(nullptr, GWM_Click, 6, 0), Res_Error);
    EXPECT_FLOAT_EQ(b->GetGridSize(), 1.5f);
    // The controls sit where the panel table puts them.
    RECT r;
    GetWindowRect(lpTool->GetControl(CPluginSystem::Control_Tab)->GetHwnd(), &r);
    // The tab control follows the tool window's width, always 136 pixels narrower; at a width of
    // 700 it would be 564.
    EXPECT_EQ(r.right - r.left, lpTool->GetWidth() - 136);
}

// The three answers share one loaded effect, so their order matters: Cancel and an abandoned save
// must leave the node count alone, and No comes last because it empties the graph.
TEST(EffectShell, NewAsksBeforeClearingAndACancelledSaveKeepsTheEffect)
{
    CBooted b;
    b.Load(Fire);
    const unsigned long dwNodes = GraphNodes(b);
    ASSERT_GT(dwNodes, 0u);
    NewByMenu(b, IDCANCEL);
    EXPECT_EQ(GraphNodes(b), dwNodes);
    NewByMenu(b, IDYES); // the save dialog cancelled
    EXPECT_EQ(GraphNodes(b), dwNodes);
    NewByMenu(b, IDNO);
    EXPECT_EQ(GraphNodes(b), 0u);
}

TEST(EffectShell, NewAnsweredYesSavesThenClears)
{
    CBooted b;
    b.Load(Fire);
    const std::wstring kSaved = RunFolder() + L"\\test_scratch\\plugin_effect\\before_new.effect";
    // CreateDirectoryW makes one level at a time, so the parent comes first. An old file is
    // deleted before the menu is used, so that finding one afterwards proves this run wrote it.
    CreateDirectoryW(L"test_scratch", nullptr);
    CreateDirectoryW(L"test_scratch\\plugin_effect", nullptr);
    DeleteFileW(kSaved.c_str());
    NewByMenu(b, IDYES, kSaved);
    EXPECT_TRUE(FileExists(kSaved));
    EXPECT_EQ(GraphNodes(b), 0u);
}

TEST(EffectShell, DeactivationEmptiesLayerZeroAndActivationRebuildsTheSameEffect)
{
    CBooted b;
    b.Load(Fire);
    CEffects_System* fx = Host()->kGraphics.GetEffectsSystem();
    ASSERT_NE(b->LivePreview(), nullptr);
    const unsigned long dwEmitters = b->GetEditedEffect()->GetNumEmitters();
    ASSERT_GT(dwEmitters, 0u);
    // Sixty ticks give the emitters time to spawn. Without particles in layer 0 beforehand, the
    // zero after Deactivate would prove nothing.
    b.Ticks(60);
    EXPECT_GT(fx->GetLayer(0)->GetNumParticles(), 0u);
    EXPECT_EQ(b->Deactivate(), Res_Ok);
    EXPECT_EQ(fx->GetLayer(0)->GetNumParticles(), 0u);
    EXPECT_EQ(b->LivePreview(), nullptr);
    EXPECT_EQ(fx->GetNumActiveEffects(), 0u);
    EXPECT_EQ(b->Activate(), Res_Ok);
    ASSERT_NE(b->LivePreview(), nullptr);
    EXPECT_EQ(b->GetEditedEffect()->GetNumEmitters(), dwEmitters);
    const CEffects_System::GameEffectNode* lpNode = b->LivePreview();
    // The rebuilt node must take its position from its own kPosition, not from a pointer to some
    // other object.
    EXPECT_EQ(lpNode->lpPosition, &lpNode->kPosition);
    EXPECT_FLOAT_EQ(lpNode->kFront.z, 1.0f);
    b.Ticks(60);
    EXPECT_GT(fx->GetLayer(0)->GetNumParticles(), 0u);
    // The designer's messages: 2 rebuilds, other senders are ignored.
    EXPECT_EQ(b->HandleMessage(nullptr, 2, 0, nullptr), Res_Ok);
    EXPECT_GT(fx->GetLayer(0)->GetNumParticles(), 0u);
    EXPECT_EQ(b->HandleMessage(b->GetDesigner(), 2, 0, nullptr), Res_Ok);
    EXPECT_EQ(fx->GetLayer(0)->GetNumParticles(), 0u);
    EXPECT_NE(b->LivePreview(), nullptr);
}
