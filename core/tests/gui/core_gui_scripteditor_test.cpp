// The script editor against the real script runtime: node declarations in
// the form the game's node library sends, the palette and its drag onto the
// workspace, attaching objects through the message boxes and file dialogs,
// recompiling on every link change, "Execute", and dropped files.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_gui.h"
#include "core_gui_scripteditor.h"
#include "core_system_text.h"
#include "core_test_files.h"
#include "core_test_fuzz.h"
#include "core_test_gui.h"

using namespace guitest;

namespace
{
typedef CGui_NodeWorkspace NW;

// The smallest object the runtime can hold. The tests recognise an object by its iValue, so each
// step of a script shows as a number that can be searched for.
struct SIntObject final : public CEngine_ScriptObjectType
{
    Result SetTypeID(unsigned long dwType) override
    {
        dwTypeID = dwType;
        return Res_Ok;
    }
    unsigned long GetTypeID() override { return dwTypeID; }
    unsigned long dwTypeID = 0xFFFFFFFF;
    int iValue = 0;
};

// Holds the index the script system gives the type, and 0xFFFFFFFF until then. Every call of
// Register writes it again through message 0.
unsigned long& IntTypeIndex()
{
    static unsigned long dw = 0xFFFFFFFF;
    return dw;
}

// The type's callback, with the meaning of lpData set by the message: on 1 it is the init record
// whose lpObject receives a new object, on 2 the object to delete. lpInit may therefore be used
// only under message 1. A text of "5" gives an iValue of 5, and a null text gives 0.
Result IntType(unsigned long dwMessage, unsigned long dwParam, void* lpData)
{
    CEngine_ScriptSystem::SObjectInit* lpInit = static_cast<CEngine_ScriptSystem::SObjectInit*>(lpData);
    if (dwMessage == 0)
        IntTypeIndex() = dwParam;
    else if (dwMessage == 1)
    {
        SIntObject* lpObject = new SIntObject;
        lpObject->SetTypeID(IntTypeIndex());
        lpObject->iValue = lpInit->lpText ? static_cast<int>(std::wcstol(lpInit->lpText, nullptr, 10)) : 0;
        *lpInit->lpObject = lpObject;
    }
    else if (dwMessage == 2)
        delete static_cast<SIntObject*>(lpData);
    return Res_Ok;
}

// Sets the int object on its only input to 42.
int SetFortyTwo(CEngine_ScriptExecutionData& k)
{
    // The parameter is an index into the script's objects, not a pointer. The type is compared
    // before the cast because the lookup returns a bare void pointer; with no parameter or another
    // type nothing is changed.
    unsigned long dwType = 0xFFFFFFFF;
    void* lpObject = k.dwNumParams ? k.lpScriptData->GetObjectW(k.lpParams[0], &dwType) : nullptr;
    if (lpObject && dwType == IntTypeIndex())
        static_cast<SIntObject*>(lpObject)->iValue = 42;
    return 0;
}

// Both the editor's system and the separate reading system go through here, so a saved script
// finds the same events, type and function in each.
void Register(CEngine_ScriptSystem& kSystem)
{
    kSystem.RegisterEvent(L"OnStart");
    kSystem.RegisterEvent(L"OnUse");
    kSystem.RegisterObjectType(L"Int", &IntType);
    kSystem.RegisterFunction(L"SetFortyTwo", &SetFortyTwo, 1, 1, 1, 0);
}

// The declarations, as the node library sends them.
const wchar_t* kOnStart[] = {L"name:\t\tOnStart", L"path:\t\tEvents/OnStart", L"flowout:\tOut", nullptr};
// Each line is a key with a colon, tabs and a value, and a null pointer ends the list.
const wchar_t* kOnUse[] = {L"name:\t\tOnUse", L"path:\t\tEvents/OnUse", L"flowout:\tOut", nullptr};
const wchar_t* kInt[] = {L"name:\t\tInt", L"path:\t\tObjects/Int", L"output:\tValue", nullptr};
// This path has a backslash where the others have a slash, so both separators are covered. The
// order of the lines numbers the connectors: "flowout" comes first and gets slot 0, so Target is
// slot 1 when the test links it.
const wchar_t* kSet[] = {L"name:\t\tSetFortyTwo", L"path:\t\tActions\\SetFortyTwo", L"flowin:\tIn",
                         L"flowout:\tOut", L"input:\tTarget - Int", nullptr};
const wchar_t* kCall[] = {L"name:\t\tSystem_CallFunction", L"path:\t\tSystem/System_CallFunction", L"flowin:\tIn",
                          nullptr};

// One editor and one script system serve all tests of the suite. Templates, the graph, the chosen
// event and the scripted object stay from test to test, so a test clears or counts what it depends
// on.
struct SShared
{
    SShared() : kHost(0, 0, 1000, 640)
    {
        // The dialogs keep to the root folder: the working folder here.
        if (!GetRootPath()[0])
        {
            wchar_t szFolder[MAX_PATH];
            GetCurrentDirectoryW(MAX_PATH, szFolder);
            SetRootPath(szFolder);
        }
        lpEditor = kHost.lpWindow->AddScriptEditor(3, 0x100F901, 0);
        lpEditor->SetPosition(0, 0, 1000, 640);
        // The child windows have to exist before the first AddNode, which fills the workspace's
        // templates and the palette tree.
        lpEditor->InitializeChildWindows(L"plugins\\plugin_world\\entityscriptinitdata.nwscript");
        kNotes.Attach(kHost.lpWindow);
        Register(kSystem);
        // The second argument is the kind of node: 0 for an event, 1 for an object type, 2 for a
        // function and 3 for a system node. The order of the events counts, as OnStart becomes
        // event 0 and OnUse event 1.
        lpEditor->AddNode(kOnStart, 0);
        lpEditor->AddNode(kOnUse, 0);
        lpEditor->AddNode(kInt, 1);
        lpEditor->AddNode(kSet, 2);
        lpEditor->AddNode(kCall, 3);
        PumpIdle();
    }
    CTestFiles kFiles;
    CHost kHost;
    CGui_ScriptEditor* lpEditor;
    SNotifications kNotes;
    CEngine_ScriptSystem kSystem;
    // After the system: they go before it.
    CEngine_ScriptedObject kFirst, kSecond;
};

class ScriptEditor : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s = new SShared; }
    static void TearDownTestSuite()
    {
        delete s;
        s = nullptr;
    }
    void SetUp() override
    {
        lpEditor = s->lpEditor;
        lpWs = lpEditor->GetNodeWorkspace();
        SetForegroundWindow(s->kHost.Hwnd());
        PumpIdle();
        // Cleared after the pump, so messages still waiting from the previous test are not counted
        // in this one.
        s->kNotes.Clear();
    }
    // Searches from the newest template back, so a name declared twice gives the later one. When
    // nothing matches it returns null and leaves *lpIndex as it was, which is why TemplateIndex
    // starts from None.
    CGui_Workspace2::CFragmentItem* Template(const wchar_t* lpTitle, unsigned long* lpIndex = nullptr)
    {
        TPArray<CGui_Workspace2::CFragmentItem, 128>& k = lpWs->GetFragmentList();
        for (unsigned long i = k.GetNumItems(); i-- > 0;)
            if (std::wcscmp(k[i]->kTitle.Get(), lpTitle) == 0)
            {
                if (lpIndex)
                    *lpIndex = i;
                return k[i];
            }
        return nullptr;
    }
    unsigned long TemplateIndex(const wchar_t* lpTitle)
    {
        unsigned long i = NW::None;
        Template(lpTitle, &i);
        return i;
    }
    // A new node is appended to the graph, so its index is the count less one. The title must have
    // a template, because a missing one is not noticed here.
    unsigned long Add(const wchar_t* lpTitle, int x, int y)
    {
        lpWs->AddFragmentToNodeWorkspace(TemplateIndex(lpTitle), x, y, 0);
        return lpWs->GetGraph()->GetNumItems() - 1;
    }
    // Asks the node's own look what lies under each point, so the tests need not know the layout
    // of a node. Only two columns are tried, 10 pixels in from the left and right edges, from the
    // top down. The point found is moved by the node's position into workspace coordinates. If
    // there is none, the test is marked as failed but goes on with (0, 0).
    POINT Find(unsigned long i, unsigned long dwCode, unsigned long dwSub)
    {
        NW::CNodeRenderCache* c = const_cast<NW::CNodeRenderCache*>(lpWs->GetNodeRenderCache(i));
        for (int py = 1; py < c->iHeight; ++py)
            for (int px : {10, c->iWidth - 10})
            {
                unsigned long dwGot = 0, dwGotSub = 0;
                lpWs->GetLook(c)->GetPointData(c, px, py, &dwGot, &dwGotSub);
                if (dwGot == dwCode && dwGotSub == dwSub)
                    return POINT{c->x + px, c->y + py};
            }
        ADD_FAILURE() << "no point with code " << dwCode;
        return POINT{0, 0};
    }
    void ClickWorkspace(POINT k)
    {
        Click(CHost::At(lpWs, k.x, k.y));
        PumpIdle();
    }
    static std::wstring RootFile(const wchar_t* lpName) { return std::wstring(GetRootPath()) + L"\\" + lpName; }
    // Leaves out zero bytes and the bytes FF and FE, so UTF-16 text with a mark turns into plain
    // characters: FF FE 7B 00 becomes "{". That is enough to search for ASCII names, but not to
    // compare whole files.
    static std::string FileText(const std::wstring& kPath)
    {
        std::vector<unsigned char> b = CTestFiles::Read(kPath);
        std::string k;
        for (size_t i = 0; i < b.size(); ++i)
            if (b[i] && b[i] != 0xFF && b[i] != 0xFE)
                k += static_cast<char>(b[i]);
        return k;
    }
    // Runs the call while a helper thread answers one message box and then,
    // when a file name is given, the file dialog that follows it.
    Result AnswerBoxThenDialog(Result (*lpCall)(ScriptEditor*), const wchar_t* lpBox, int iButton,
                               const wchar_t* lpDialog, const std::wstring& kFile, std::wstring* lpText)
    {
        // The box and the dialog hold this thread inside lpCall until they are answered, so the
        // answers must come from a second thread. lpCall is a plain function pointer; the lambdas
        // passed in capture nothing and reach the editor through the static s.
        SFileDialogAnswerer kDialog;
        kDialog.lpTitle = lpDialog;
        kDialog.kChoice = kFile;
        CDriverThread kDriver([&]() {
            AnswerMessageBox(lpBox, iButton, lpText);
            if (lpDialog)
                SFileDialogAnswerer::Run(&kDialog);
        });
        Result r = lpCall(this);
        // Set before Join, because once the call is back no dialog can follow and the helper has
        // nothing left to wait for. The exchange is interlocked as the other thread shares the
        // flag. lpText is filled by that thread too, so it may be read only after Join.
        InterlockedExchange(&kDialog.bDone, 1);
        kDriver.Join();
        return r;
    }
    static HGLOBAL DropOf(const std::wstring& kPath) { return MakeDrop(kPath); }
    void Drop(const std::wstring& kPath)
    {
        HGLOBAL h = DropOf(kPath);
        // Sent and not posted, so the workspace has handled the drop by the time the call returns.
        SendMessageW(lpWs->GetHwnd(), WM_DROPFILES, reinterpret_cast<WPARAM>(h), 0); // the workspace releases it
        PumpIdle();
    }

    static SShared* s;
    CGui_ScriptEditor* lpEditor = nullptr;
    NW* lpWs = nullptr;
};
SShared* ScriptEditor::s = nullptr;

// Looks through all objects of the script data for an Int with the wanted value. It gives back
// that value or -1, also for null data, so a failed check shows -1 and not the value that was
// there.
int ValueOfInt(CEngine_ScriptData* lpData, int iWanted)
{
    for (unsigned long i = 0; lpData && i < lpData->GetNumObjects(); ++i)
    {
        unsigned long dwType = 0xFFFFFFFF;
        void* p = lpData->GetObjectW(i, &dwType);
        if (p && dwType == IntTypeIndex() && static_cast<SIntObject*>(p)->iValue == iWanted)
            return iWanted;
    }
    return -1;
}
} // namespace

TEST_F(ScriptEditor, ChildrenAndLayout)
{
    EXPECT_EQ(s->kHost.lpWindow->GetScriptEditor(3), lpEditor);
    ASSERT_NE(lpWs, nullptr);
    EXPECT_EQ(lpWs->GetFlags(), 0x60u);
    EXPECT_EQ(lpWs->GetLeftIcon(), 407u);
    EXPECT_EQ(lpWs->GetRightIcon(), 200u);
    EXPECT_EQ(lpWs->GetNumSkins(), 4u) << "the editor's own template file";
    struct SCase
    {
        // The rectangles follow from a gap of 2 pixels in an editor of 1000 by 640. In the top row
        // 2 + 162 + 2 = 166 and 166 + 162 + 2 = 330, and that row ends at 362 like the tree under
        // it. The workspace starts at 364 and is 1000 - 366 = 634 wide, which leaves 2 at the
        // right edge.
        unsigned long dwID;
        int x, y, w, h;
    } kCases[] = {{1, 2, 2, 162, 24}, {2, 166, 2, 162, 24}, {3, 330, 2, 32, 24}, {4, 2, 28, 162, 24},
                  {5, 166, 28, 196, 24}, {6, 2, 54, 360, 640 - 56}, {0, 364, 2, 1000 - 366, 640 - 4}};
    for (const SCase& c : kCases)
    {
        CGui_Window* w = lpEditor->GetControl(c.dwID);
        ASSERT_NE(w, nullptr) << c.dwID;
        EXPECT_EQ(w->GetX(), c.x) << c.dwID;
        EXPECT_EQ(w->GetY(), c.y) << c.dwID;
        EXPECT_EQ(w->GetWidth(), c.w) << c.dwID;
        EXPECT_EQ(w->GetHeight(), c.h) << c.dwID;
    }
    EXPECT_STREQ(lpEditor->GetButton(1)->GetText().Get(), L"Load...");
    EXPECT_EQ(lpEditor->GetButton(3)->GetIcon(), 9u);
    // Children first, declarations after: the event button starts empty.
    EXPECT_STREQ(lpEditor->GetButton(5)->GetText().Get(), L"");
    // Holds only while no test has used the event menu, since the selection stays in the shared
    // editor.
    EXPECT_EQ(lpEditor->GetSelectedEvent(), 0u);
}

TEST_F(ScriptEditor, DeclarationsBecomeTemplatesAndPaletteKeys)
{
    const wchar_t* kHit[] = {L"name:\tOnHit", L"path:\tEvents/OnHit", L"input:\tWho", L"input:\tHow", nullptr};
    ASSERT_EQ(lpEditor->AddNode(kHit, 0), Res_Ok);
    CGui_Workspace2::CFragmentItem* t = Template(L"OnHit");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->kInputs.GetNumItems(), 2u);
    // Two declared inputs give three arguments, because an event gets one named "state" added at
    // the end.
    ASSERT_EQ(t->kArguments.GetNumItems(), 3u);
    EXPECT_STREQ(t->kArguments[0]->GetName(), L"Who");
    EXPECT_STREQ(t->kArguments[2]->GetName(), L"state");
    EXPECT_EQ(t->dwSubType, 0u);
    EXPECT_EQ(t->bMenu, 0);
    EXPECT_EQ(t->dwIcon, 61u);
    EXPECT_EQ(t->kInputs[0]->dwIcon, 547u);
    EXPECT_EQ(t->kInputs[0]->dwGroup, 1u);
    EXPECT_STREQ(lpEditor->GetEventNames().GetLast()->Get(), L"OnHit");

    // Enumerations after an input, before the first input, on an object type without inputs.
    unsigned long dwLists = lpWs->GetNumEnumLists();
    // An "enum:" line belongs to the input before it, so both entries go into one list for Mode,
    // which turns into an integer starting at 0. Its user data is the index of that list.
    const wchar_t* kAfter[] = {L"name:\tPickA", L"path:\tX/PickA", L"input:\tMode", L"enum:\tslow", L"enum:\tfast",
                               nullptr};
    // With no input read yet, the entry goes to the first argument, First, and Second stays
    // without a list.
    const wchar_t* kBefore[] = {L"name:\tPickB", L"path:\tX/PickB", L"enum:\tone", L"input:\tFirst",
                                L"input:\tSecond", nullptr};
    // There is no input to take this entry, so no list is made; the count below grows by two and
    // not by three.
    const wchar_t* kNoInput[] = {L"name:\tPickC", L"path:\tX/PickC", L"enum:\tlost", nullptr};
    const wchar_t* kFile[] = {L"name:\tAnim", L"path:\tObjects/Anim", L"file:\tanimations animation", nullptr};
    ASSERT_EQ(lpEditor->AddNode(kAfter, 2), Res_Ok);
    ASSERT_EQ(lpEditor->AddNode(kBefore, 2), Res_Ok);
    ASSERT_EQ(lpEditor->AddNode(kNoInput, 1), Res_Ok);
    ASSERT_EQ(lpEditor->AddNode(kFile, 1), Res_Ok);
    CSys_Argument* a = Template(L"PickA")->kArguments[0];
    EXPECT_EQ(a->GetType(), static_cast<unsigned long>(CSys_ArgumentData::Type_Int));
    EXPECT_EQ(a->GetInt(), 0);
    ASSERT_EQ(a->GetUserData(), dwLists);
    EXPECT_EQ(lpWs->GetEnumLists()[dwLists]->kEntries.GetNumItems(), 2u);
    EXPECT_EQ(Template(L"PickB")->kArguments[0]->GetUserData(), dwLists + 1);
    EXPECT_EQ(Template(L"PickB")->kArguments[1]->GetUserData(), NW::None);
    EXPECT_EQ(Template(L"PickC")->kArguments[0]->GetUserData(), NW::None);
    EXPECT_EQ(lpWs->GetNumEnumLists(), dwLists + 2);
    // An object type keeps its content in an argument named "value", and the "file:" line is
    // attached to that one. The two words of the line become the folder and the extension of the
    // file dialog.
    CSys_Argument* v = Template(L"Anim")->kArguments[0];
    EXPECT_STREQ(v->GetName(), L"value");
    ASSERT_NE(v->GetUserData(), NW::None);
    CGui_Workspace2::SFileData* f = lpWs->GetFileLists()[v->GetUserData()];
    EXPECT_STREQ(f->kTitle.Get(), L"Open File");
    EXPECT_STREQ(f->kFolder.Get(), L"animations");
    EXPECT_STREQ(f->kExtension.Get(), L"animation");

    // Palette keys under their folders, user data = the template.
    TTree<SGui_TreeData>* lpTree = lpEditor->GetNodeTree()->GetTree();
    SGui_TreeData* k = lpTree->GetNamedKeyFromRoot(L"Actions\\SetFortyTwo");
    ASSERT_NE(k, nullptr);
    // The template's index is stored in the key, which ties a palette entry to the node it stands
    // for.
    EXPECT_EQ(k->dwUserValue, TemplateIndex(L"SetFortyTwo"));
    EXPECT_EQ(k->dwFlags, 16u);
    EXPECT_EQ(k->iIcon, 65);
    ASSERT_NE(lpTree->GetNamedKeyFromRoot(L"System/System_CallFunction"), nullptr);
    // The tree remembers a current folder, so the walk starts at the root and goes back there
    // afterwards for whoever uses the tree next.
    lpTree->GoToRootFolder();
    lpTree->GoToNamedSubFolder(L"Events");
    EXPECT_EQ(lpTree->GetCurrentFolderUserData() & 64u, 64u) << "folders start collapsed";
    lpTree->GoToRootFolder();
    // System nodes get "nodename".
    EXPECT_STREQ(Template(L"System_CallFunction")->kArguments.GetLast()->GetName(), L"nodename");
    // The only connector declared is "flowin", and it counts as an output: a link runs from the
    // "flowout" or "input" of one node to the "flowin" or "output" of another.
    EXPECT_EQ(Template(L"System_CallFunction")->kOutputs.GetNumItems(), 1u);
}

TEST_F(ScriptEditor, BadDeclarations)
{
    CLogCapture kLog(L"scripteditor_bad.htm");
    unsigned long n = lpWs->GetNumFragments();
    const wchar_t* kNoName[] = {L"path:\tX/Y", L"input:\tA", nullptr};
    const wchar_t* kEmpty[] = {nullptr};
    EXPECT_EQ(lpEditor->AddNode(kNoName, 2), Res_Error);
    EXPECT_EQ(lpEditor->AddNode(kEmpty, 2), Res_Error);
    EXPECT_EQ(lpEditor->AddNode(nullptr, 2), Res_Error);
    // A refused declaration must not leave a half-made template behind.
    EXPECT_EQ(lpWs->GetNumFragments(), n);
    // None of these faults refuses the node: the long name is cut to 31 characters, the "file:"
    // line with a single word is logged and dropped, and the unknown key is passed over.
    const wchar_t* kLong[] = {L"name:\tLongOne", L"path:\tX/LongOne",
                              L"input:\tAn argument name that is much longer than thirty-one", L"file:\tanimations",
                              L"bogus:\tline", nullptr};
    ASSERT_EQ(lpEditor->AddNode(kLong, 2), Res_Ok);
    CSys_Argument* a = Template(L"LongOne")->kArguments[0];
    EXPECT_EQ(std::wcslen(a->GetName()), 31u);
    EXPECT_EQ(a->GetUserData(), NW::None) << "one word names no file kind";
    EXPECT_TRUE(kLog.Contains(L"needs a folder and an extension"));
    EXPECT_TRUE(kLog.Contains(L"without \"name:\""));
}

TEST_F(ScriptEditor, PaletteKeyDraggedOntoTheWorkspaceAddsTheNode)
{
    lpWs->Clear();
    // The path has no folder, so the key sits at the root of the tree. Folders start collapsed,
    // and a key inside one would have no visible row to press.
    const wchar_t* kTop[] = {L"name:\tDragme", L"path:\tDragme", L"flowin:\tIn", nullptr};
    ASSERT_EQ(lpEditor->AddNode(kTop, 2), Res_Ok);
    CGui_Tree* lpTree = lpEditor->GetNodeTree();
    SGui_TreeData* lpWanted = lpTree->GetTree()->GetNamedKeyFromRoot(L"Dragme");
    int y = -1;
    // Tries a point every 4 pixels down the tree until the item under it is the wanted key. y
    // stays at -1 when the key is not in view, which the assertion after the loop catches. Every
    // probe is followed by a return to the root folder.
    for (int py = 2; py < lpTree->GetHeight() && y < 0; py += 4)
    {
        SGui_TreeClickInfo kInfo;
        if (lpTree->GetClickedItem(20, py, &kInfo) == Res_Ok && kInfo.bIsKey &&
            lpTree->GetKey(kInfo.dwDepth, kInfo.dwPath) == lpWanted)
            y = py;
        lpTree->GetTree()->GoToRootFolder();
    }
    ASSERT_GE(y, 0);
    Press(CHost::At(lpTree, 40, y));
    PumpIdle();
    // The mouse goes over the workspace in four steps with the button held, up to (240, 200). The
    // release is at (250, 220), so the position checked below shows that the node lands where the
    // button is let go and not at the last move.
    for (int k = 1; k <= 4; ++k)
    {
        MoveTo(CHost::At(lpWs, 60 * k, 50 * k));
        PumpIdle(20);
    }
    Release(CHost::At(lpWs, 250, 220));
    PumpIdle();
    ASSERT_EQ(lpWs->GetGraph()->GetNumItems(), 1u);
    EXPECT_STREQ(lpWs->GetGraph()->GetNode(0)->GetName()->Get(), L"Dragme");
    EXPECT_EQ(lpWs->GetNodeRenderCache(0)->x, 250);
    EXPECT_EQ(lpWs->GetNodeRenderCache(0)->y, 220);
    lpWs->Clear();
}

TEST_F(ScriptEditor, NullSystemOrObjectIsRefusedWithABox)
{
    std::wstring kText;
    Result r = AnswerBoxThenDialog([](ScriptEditor*) { return s->lpEditor->InitializeScriptedObject(nullptr, &s->kFirst); },
                                   L"Script System Invalid...", IDOK, nullptr, L"", &kText);
    EXPECT_EQ(r, Res_Error);
    EXPECT_EQ(kText, L"Script System passed to script editor is invalid.");
    r = AnswerBoxThenDialog([](ScriptEditor*) { return s->lpEditor->InitializeScriptedObject(&s->kSystem, nullptr); },
                            L"Object Invalid...", IDOK, nullptr, L"", &kText);
    EXPECT_EQ(r, Res_Error);
    EXPECT_EQ(kText, L"Object passed to script editor is invalid.");
    // Neither refused call may leave an object set. This also needs the test to run before the one
    // that gives the shared editor its first object.
    EXPECT_EQ(lpEditor->GetScriptedObject(), nullptr);
}

// One object through its life in the editor: a new script, a graph made
// with the mouse that recompiles on every link, Execute, saving, the
// runtime loading the saved file itself, a cancelled switch and drops.
TEST_F(ScriptEditor, EditsTheScriptOfARealObject)
{
    std::wstring kFile = RootFile(L"scripteditor_first.script");
    // A file left by an earlier run could satisfy the checks on the content without the editor
    // having written anything.
    DeleteFileW(kFile.c_str());
    std::wstring kText;
    Result r = AnswerBoxThenDialog(
        [](ScriptEditor*) { return s->lpEditor->InitializeScriptedObject(&s->kSystem, &s->kFirst); },
        L"Script does not yet exist...", IDYES, L"Save File", kFile, &kText);
    ASSERT_EQ(r, Res_Ok);
    CEngine_ScriptedObject& kFirst = s->kFirst;
    EXPECT_EQ(kText, L"This script object does not yet have script associated\nwith it. If you wish to associate "
                     L"script with this object,\nyou must declare file in which this script will be stored.\n\nDo "
                     L"you wish to create new script file and associate it with\nthis object?");
    // The file is written as soon as the object gets it, with an empty block, before there is any
    // graph.
    std::string kEmpty = FileText(kFile);
    EXPECT_NE(kEmpty.find('{'), std::string::npos);
    EXPECT_NE(kEmpty.find('}'), std::string::npos);
    EXPECT_EQ(lpEditor->GetScriptedObject(), &kFirst);
    ASSERT_TRUE(kFirst.GetScript().IsValid());
    ASSERT_NE(kFirst.GetScriptData(), nullptr);

    // The graph: OnStart -> SetFortyTwo(Target = an Int of 5), linked by clicks.
    unsigned long e = Add(L"OnStart", 20, 40), f = Add(L"SetFortyTwo", 300, 40), o = Add(L"Int", 300, 250);
    // Set before the links are made, so the compile they cause builds an Int of 5.
    lpWs->GetGraph()->GetNode(o)->GetDataByName(L"value", 0)->SetString(L"5");
    // From here on only the link changes are counted, not the notes from adding the nodes.
    s->kNotes.Clear();
    // The clicks work in pairs, one connector and then its partner. The first pair joins OnStart's
    // "flowout" to the function's "flowin"; the second joins Target, slot 1 after the "flowout" in
    // slot 0, to the value of the Int.
    ClickWorkspace(Find(e, NW::Hit_Input, 0));
    ClickWorkspace(Find(f, NW::Hit_Output, 0));
    ClickWorkspace(Find(f, NW::Hit_Input, 1));
    ClickWorkspace(Find(o, NW::Hit_Output, 0));
    unsigned long t = NW::None;
    lpWs->GetGraph()->GetNode(f)->GetLink(1, &t, nullptr);
    ASSERT_EQ(t, o);
    EXPECT_GE(s->kNotes.Count(GWM_Changed), 2) << "every link change recompiles and reports";
    // Nothing has been saved or executed yet, so an Int of 5 in the runtime's data can only come
    // from the recompile after a link.
    EXPECT_EQ(ValueOfInt(kFirst.GetScriptData(), 5), 5);

    // Runs the selected event, which is still OnStart as event 0; another choice made before this
    // would leave the 5 unchanged.
    Click(CHost::At(lpEditor->GetButton(4), 80, 12)); // "Execute"
    PumpIdle();
    // Time moves on one step before the check, so work left for the system's next step is done as
    // well.
    s->kSystem.MoveTime(0.016f);
    EXPECT_EQ(ValueOfInt(kFirst.GetScriptData(), 42), 42);

    Click(CHost::At(lpEditor->GetButton(3), 16, 12)); // save to the current file
    PumpIdle();
    EXPECT_NE(FileText(kFile).find("SetFortyTwo"), std::string::npos);

    // The runtime reads the editor's file on its own.
    {
        // The system is declared before the object that uses it, so the object is destroyed first,
        // as in the shared state.
        CEngine_ScriptSystem kOther;
        Register(kOther);
        CEngine_ScriptedObject kReader;
        ASSERT_EQ(kReader.CreateScript(&kOther, L"scripteditor_first.script"), Res_Ok);
        ASSERT_TRUE(kReader.GetScript().IsValid());
        EXPECT_GT(kReader.GetScript()->kCode.GetNumItems(), 0u);
        kReader.CreateScriptData(&kOther);
        ASSERT_NE(kReader.GetScriptData(), nullptr);
        // Here the compiled code runs without the editor: the file holds the Int as 5, and 42
        // appears only if the link to Target was saved too.
        kOther.ExecuteFunction(*kReader.GetScriptData(), 0, 2);
        EXPECT_EQ(ValueOfInt(kReader.GetScriptData(), 42), 42);
    }

    // Cancel at the first question: the graph is saved, the object stays.
    Add(L"OnUse", 20, 400);
    // The result is Res_Ok although no switch took place, so only GetScriptedObject tells which
    // object is being edited. The OnUse node was added just before and never saved by hand;
    // finding it in the file shows that the save comes before the question.
    r = AnswerBoxThenDialog([](ScriptEditor*) { return s->lpEditor->InitializeScriptedObject(&s->kSystem, &s->kSecond); },
                            L"Script does not yet exist...", IDCANCEL, nullptr, L"", nullptr);
    EXPECT_EQ(r, Res_Ok);
    EXPECT_EQ(lpEditor->GetScriptedObject(), &kFirst);
    EXPECT_NE(FileText(kFile).find("OnUse"), std::string::npos);

    // Drops: another extension does nothing, a file outside the working
    // folder is refused, a ".script" inside loads.
    std::wstring kOther = RootFile(L"scripteditor_drop.script");
    // The dropped file holds one node and the open graph two others, so the count shows what
    // happened: 2 means the graph was kept, 1 that the file was loaded.
    lpWs->Clear();
    Add(L"Int", 100, 100);
    ASSERT_EQ(lpWs->SaveToFile(kOther.c_str()), Res_Ok);
    lpWs->Clear();
    Add(L"OnStart", 100, 100);
    Add(L"OnUse", 100, 200);
    Drop(RootFile(L"scripteditor_drop.txt"));
    EXPECT_EQ(lpWs->GetGraph()->GetNumItems(), 2u);
    {
        CLogCapture kLog(L"scripteditor_drop.htm");
        std::wstring kOutside = s->kFiles.Path(L"outside.script");
        // The copy is a good script with the right extension, so its place is the only reason left
        // to refuse it.
        CopyFileW(kOther.c_str(), kOutside.c_str(), FALSE);
        Drop(kOutside);
        EXPECT_EQ(lpWs->GetGraph()->GetNumItems(), 2u);
        Drop(RootFile(L"scripteditor_missing.script"));
        EXPECT_EQ(lpWs->GetGraph()->GetNumItems(), 2u) << "a file that cannot be read keeps the graph";
        std::wstring kText = kLog.Text(); // closes the log
        EXPECT_NE(kText.find(L"lies outside the working folder"), std::wstring::npos);
        EXPECT_NE(kText.find(L"cannot load the script graph"), std::wstring::npos);
    }
    Drop(kOther);
    ASSERT_EQ(lpWs->GetGraph()->GetNumItems(), 1u);
    EXPECT_STREQ(lpWs->GetGraph()->GetNode(0)->GetName()->Get(), L"Int");
    DeleteFileW(kOther.c_str());
    DeleteFileW(kFile.c_str());
}

TEST(ScriptEditorFile, EmptyScriptIsAnEmptyBlockOrAnError)
{
    CTestFiles kFiles;
    std::wstring kGood = kFiles.Path(L"empty.script");
    ASSERT_EQ(CGui_ScriptEditor::WriteEmptyScript(kGood.c_str()), Res_Ok);
    std::vector<unsigned char> b = CTestFiles::Read(kGood);
    std::string k;
    // Keeps only printable ASCII, so the byte order mark, zero bytes and line ends of the file do
    // not matter to the comparison.
    for (unsigned char c : b)
        if (c >= 32 && c < 128)
            k += static_cast<char>(c);
    EXPECT_EQ(k, "{}");
    // The folder is not made on the way: the call fails and no file appears.
    std::wstring kBad = kFiles.Path(L"no_such_folder") + L"\\new.script";
    EXPECT_EQ(CGui_ScriptEditor::WriteEmptyScript(kBad.c_str()), Res_Error);
    EXPECT_EQ(GetFileAttributesW(kBad.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(CGui_ScriptEditor::WriteEmptyScript(nullptr), Res_Error);
}

TEST_F(ScriptEditor, EventButtonChoosesTheEventToExecute)
{
    // The menu holds this thread inside the pump until something is chosen, so the choice comes
    // from a helper thread. Answer 2 selects event 1, since the menu's answers start at 1 and the
    // events at 0.
    CDriverThread kDriver([&]() {
        AnswerMenu(2);
    });
    Click(CHost::At(lpEditor->GetButton(5), 90, 12));
    PumpIdle();
    kDriver.Join();
    EXPECT_EQ(lpEditor->GetSelectedEvent(), 1u);
    EXPECT_STREQ(lpEditor->GetButton(5)->GetText().Get(), L"OnUse");
}

// Declarations from outside the editor, mutated: every call gives a template
// or an error with a log line, never a crash or a hang.
TEST_F(ScriptEditor, FuzzedDeclarations)
{
    // Each declaration is joined into one text with a newline after every line, so the mutator can
    // also split, join and drop lines. The text is cut back into lines before each call.
    std::vector<fuzztest::Bytes> kSeeds;
    for (const wchar_t** lpLines : {kOnStart, kInt, kSet, kCall})
    {
        std::wstring kText;
        for (unsigned long i = 0; lpLines[i]; ++i)
            kText += std::wstring(lpLines[i]) + L"\n";
        kSeeds.push_back(fuzztest::Wide(kText, false));
    }
    std::vector<fuzztest::Bytes> kPieces = {fuzztest::Wide(L"enum:\t", false),  fuzztest::Wide(L"file:\t", false),
                                            fuzztest::Wide(L"input:\t", false), fuzztest::Wide(L"name:", false),
                                            fuzztest::Wide(L"path:\t//\\\\", false), fuzztest::Wide(L"\n", false),
                                            fuzztest::Wide(std::wstring(3000, L'x'), false)};
    fuzztest::CMutator kMutator(20261217, kSeeds, kPieces);
    unsigned long dwStart = GetTickCount();
    for (int iRound = 0; iRound < 300; ++iRound)
    {
        fuzztest::Bytes b = kMutator.Next();
        std::wstring kText;
        // Puts the wide characters together again with the low byte first, so 61 00 becomes "a". A
        // mutation can leave an odd number of bytes, and the last one is then dropped.
        for (size_t i = 0; i + 1 < b.size(); i += 2)
            kText += static_cast<wchar_t>(b[i] | (b[i + 1] << 8));
        std::vector<std::wstring> kLines;
        size_t p = 0;
        for (size_t q; (q = kText.find(L'\n', p)) != std::wstring::npos; p = q + 1)
            kLines.push_back(kText.substr(p, q - p));
        kLines.push_back(kText.substr(p));
        // The pointers are taken only when kLines is complete, because a vector that grows moves
        // its strings and would leave earlier pointers dangling.
        std::vector<const wchar_t*> kPointers;
        for (const std::wstring& k : kLines)
            kPointers.push_back(k.c_str());
        kPointers.push_back(nullptr);
        unsigned long n = lpWs->GetNumFragments();
        // A new capture each round, so the check for a log line cannot be met by an error from an
        // earlier round.
        CLogCapture kLog(L"scripteditor_fuzz.htm");
        // The kinds run from 0 to 4, one more than the four used by the other declarations.
        Result r = lpEditor->AddNode(kPointers.data(), static_cast<unsigned long>(iRound % 5));
        if (r == Res_Ok)
            EXPECT_EQ(lpWs->GetNumFragments(), n + 1);
        else
        {
            EXPECT_EQ(lpWs->GetNumFragments(), n);
            EXPECT_FALSE(kLog.Text().empty()) << "an error without a log line";
        }
    }
    // The difference of the unsigned tick counts stays right even if the counter wraps during the
    // run.
    EXPECT_LT(GetTickCount() - dwStart, 60000u);
}

TEST_F(ScriptEditor, TenThousandDeclarations)
{
    unsigned long n = lpWs->GetNumFragments(), dwStart = GetTickCount();
    for (int i = 0; i < 10000; ++i)
    {
        wchar_t szName[40], szPath[64];
        _snwprintf(szName, 40, L"name:\tMany%05d", i);
        // Every 200 nodes share a folder, which makes 50 folders: the last node, 9999, falls into
        // 9999 / 200 = 49, the path looked up below. The longest path has 28 characters and fits
        // the buffer with its ending zero.
        _snwprintf(szPath, 64, L"path:\tMany/Group%02d/Many%05d", i / 200, i);
        const wchar_t* kLines[] = {szName, szPath, L"flowin:\tIn", L"input:\tA - Int", nullptr};
        ASSERT_EQ(lpEditor->AddNode(kLines, 2), Res_Ok);
    }
    EXPECT_EQ(lpWs->GetNumFragments(), n + 10000);
    EXPECT_NE(lpEditor->GetNodeTree()->GetTree()->GetNamedKeyFromRoot(L"Many/Group49/Many09999"), nullptr);
    // The limit is there for the total cost, which would climb steeply if each new node had to go
    // through all the earlier ones at length.
    EXPECT_LT(GetTickCount() - dwStart, 60000u);
}
