// The desktop menus by real clicks: each popup's items as the opened menu
// shows them, each row chosen with the keyboard and its file dialog, message
// box or conversion dialog answered, and the effect read back (files loaded
// and written, models and graphs, switches, cameras, the sequencer).
#include "plugin_entity_test_support.h"

#include "core_gui_button.h"
#include "core_gui_dialog.h"
#include "core_gui_edit.h"
#include "core_gui_popupmenu.h"
#include "core_gui_sequencer.h"
#include "core_gui_window.h"
#include "core_system_channelset.h"
#include "core_test_blocktext.h"

#include <cmath>
#include <functional>

using namespace entitytest;

namespace
{
typedef CDialog_WorkspacePanel::Graph Graph;

// One item of the opened popup as it shows: its id (-1 for separators and
// the title), text, icon and kind.
struct SSeenItem
{
    int iID;
    std::wstring kText;
    int iIcon;
    bool bSeparator;
    // Compares all four fields, so one EXPECT_EQ on two item vectors checks the number of rows,
    // their order, texts, icons and rules together.
    bool operator==(const SSeenItem& o) const
    {
        return iID == o.iID && kText == o.kText && iIcon == o.iIcon && bSeparator == o.bSeparator;
    }
};
// Filled by ReadAndChoose on the driver thread and read by the test only after Choose has joined
// that thread. If no menu window comes up, the defaults stay: no title, no items, an empty
// rectangle and bAnswered false.
struct SSeenMenu
{
    std::wstring kTitle;
    std::vector<SSeenItem> kItems;
    RECT kPlace{};
    bool bAnswered = false;
};

// gtest prints items through this when a comparison fails. Each wide character is cut down to one
// char, which is enough for the ASCII captions used here.
std::ostream& operator<<(std::ostream& s, const SSeenItem& i)
{
    return s << i.iID << " \"" << std::string(i.kText.begin(), i.kText.end()) << "\" " << i.iIcon
             << (i.bSeparator ? " rule" : "");
}

// Gives screen coordinates, which is what the mouse helpers and the popup's own rectangle use. An
// id with no control gives an all-zero rectangle.
RECT PlaceOf(unsigned long dwID)
{
    RECT r{};
    if (CGui_Window* c = Host()->lpToolPage->GetControl(dwID))
        GetWindowRect(c->GetHwnd(), &r);
    return r;
}

// Clicks the middle of the control as it stands on the screen. For a menu button the popup runs
// inside this click, so the call comes back only after the driver thread has answered the menu.
void ClickControl(unsigned long dwID)
{
    const RECT r = PlaceOf(dwID);
    guitest::Click(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    guitest::PumpIdle();
}

// Reads the opened menu (on the driver thread) and presses Down to the item
// with the id, then Return; Escape when the id is none of its items.
void ReadAndChoose(SSeenMenu& kSeen, int iChoice)
{
    // With no menu window the function leaves kSeen as it was, and bAnswered staying false tells
    // the test so.
    HWND hWindow = guitest::WaitForMenuWindow();
    if (!hWindow)
        return;
    GetWindowRect(hWindow, &kSeen.kPlace);
    // The menu belongs to the thread that is blocked in the click, so its handle is asked for by a
    // message. SendMessageW waits until that thread's menu loop replies.
    HMENU h = reinterpret_cast<HMENU>(SendMessageW(hWindow, 0x01E1 /* MN_GETHMENU */, 0, 0));
    // iDowns counts just the rows the Down key stops at, leaving out the title and the rules. In
    // the main menu id 1 follows "New" and a rule, so iChosen becomes 2, not 3.
    int iDowns = 0, iChosen = -1;
    for (int i = 0; h && i < GetMenuItemCount(h); ++i)
    {
        MENUITEMINFOW kInfo{};
        kInfo.cbSize = sizeof(kInfo);
        kInfo.fMask = MIIM_DATA | MIIM_ID;
        GetMenuItemInfoW(h, static_cast<UINT>(i), TRUE, &kInfo);
        // The item data points to the program's own item record, readable here because the driver
        // is a thread of the same process. Text, icon and flags come from it, and it is read
        // before the menu is answered and closes.
        const CGui_PopupMenuItem* p = reinterpret_cast<const CGui_PopupMenuItem*>(kInfo.dwItemData);
        if (!p)
            continue;
        if (p->dwFlags & GPM_Title)
        {
            kSeen.kTitle = p->szText;
            continue;
        }
        const bool bRule = (p->dwFlags & GPM_Separator) != 0;
        // The menu stores each id plus one, so wID 1 is item 0. Rules get -1, the same value the
        // expected item R carries.
        const int iID = bRule ? -1 : static_cast<int>(kInfo.wID) - 1;
        kSeen.kItems.push_back(SSeenItem{iID, bRule ? L"" : p->szText, bRule ? 0 : p->iIcon, bRule});
        if (!bRule)
        {
            ++iDowns;
            if (iID == iChoice)
                iChosen = iDowns;
        }
    }
    // No row had the id, so Escape closes the popup; otherwise the click on the main thread would
    // stay inside the menu. The table test passes -2 to get here on purpose.
    if (iChosen < 0)
        kSeen.bAnswered = guitest::PressMenuKey(hWindow, VK_ESCAPE);
    else
        kSeen.bAnswered = guitest::AnswerMenu(iChosen);
}

// What else the row brings up, answered on the driver thread after the menu.
struct SAnswer
{
    // Null means that the row opens no file dialog to be answered with a name. When set, Choose
    // runs the click inside AnswerFileDialog; the other members are handled one after another by
    // the driver thread.
    const wchar_t* lpFileDialog = nullptr; // "Open File" or "Save File"
    std::wstring kFile;                    // the typed name (relative: made absolute)
    const wchar_t* lpBox = nullptr;        // a message box's title
    int iBoxButton = 0;
    const wchar_t* lpCancelled = nullptr; // a file dialog cancelled after the box
    // Needs lpFileDialog as well, because the question is looked up by that title, and a null
    // title would match a window of any title.
    bool bOverwrite = false;               // the save dialog's overwrite question answered Yes
    std::function<void()> fDialog; // a dialog of the row, driven here
};

std::wstring Absolute(const std::wstring& kPath)
{
    // The path is resolved against the current directory and the file need not exist, so this
    // serves names to be saved as well as names to be opened.
    wchar_t szFull[MAX_PATH] = L"";
    GetFullPathNameW(kPath.c_str(), MAX_PATH, szFull, nullptr);
    return szFull;
}

// The test host's theme measures no caption (no font), so the layout gives
// the four menu buttons no width: they get the room a caption would take
// (and the moves are pumped through; buttons already placed need nothing).
void PlaceMenuButtons()
{
    bool bMoved = false;
    // The ids of the main, edit, view and camera buttons. Placed at id * 40 they start at 0, 80,
    // 160 and 240, so with a width of 70 none covers another and each click hits its own button.
    for (unsigned long dwID : {0ul, 2ul, 4ul, 6ul})
        if (CGui_Window* c = Host()->lpToolPage->GetControl(dwID))
        {
            RECT r{};
            GetWindowRect(c->GetHwnd(), &r);
            // A width under 10 pixels counts as not laid out. After the first call the buttons are
            // 70 wide, so later calls move nothing.
            if (r.right - r.left < 10)
            {
                c->SetPosition(static_cast<int>(dwID) * 40, 0, 70, 21);
                bMoved = true;
            }
        }
    if (bMoved)
        guitest::PumpIdle();
}

// Clicks the button, chooses the item and answers what follows.
SSeenMenu Choose(unsigned long dwButton, int iChoice, const SAnswer& a = SAnswer())
{
    // Has to come before the click, since a button without width has no middle to hit.
    PlaceMenuButtons();
    SSeenMenu kSeen;
    guitest::SFileDialogAnswerer kFile;
    kFile.lpTitle = a.lpFileDialog;
    // A file dialog resolves a relative name against the folder it is showing, which need not be
    // the working folder, so the full path is typed.
    kFile.kChoice = a.kFile.empty() ? std::wstring() : Absolute(a.kFile);
    {
        // The click blocks this thread in the menu's loop, so a second thread must already be
        // waiting to press the keys. Its lambda uses kSeen, a and iChoice by reference, which
        // holds because the thread is joined before Choose returns.
        guitest::CDriverThread kDriver([&] {
            ReadAndChoose(kSeen, iChoice);
            // The steps follow the order in which the windows come up: the menu, then a message
            // box, then a file dialog to cancel, the overwrite question, and last a dialog of the
            // row. Changing the order would make the driver wait for a window that is still
            // blocked behind another.
            if (a.lpBox)
                guitest::AnswerMessageBox(a.lpBox, a.iBoxButton);
            if (a.lpCancelled)
            {
                HWND h = nullptr;
                // The handle is stored by the condition itself, so the last window found is still
                // at hand after the wait. The cancel is posted, not sent, so the driver does not
                // have to wait while the dialog closes.
                guitest::WaitUntil(
                    [&] { return (h = FindWindowW(L"#32770", a.lpCancelled)) != nullptr && IsWindowVisible(h); }, 20000);
                if (h)
                    PostMessageW(h, WM_COMMAND, IDCANCEL, 0);
            }
            if (a.bOverwrite)
            {
                HWND h = nullptr;
                // The save dialog and its overwrite question share class and title, and only the
                // question has a Yes button. The window is therefore looked up again on each try
                // until the one found has that button.
                guitest::WaitUntil([&] {
                    h = FindWindowW(L"#32770", a.lpFileDialog);
                    return h && IsWindowVisible(h) && GetDlgItem(h, IDYES);
                }, 30000);
                // Tested again because the wait may have run out with no window, or with the save
                // dialog itself in h.
                if (h && GetDlgItem(h, IDYES))
                    SendMessageW(GetDlgItem(h, IDYES), BM_CLICK, 0, 0);
            }
            if (a.fDialog)
                a.fDialog();
        });
        // The file dialog opens while the click is still running, so the click is handed over as
        // the action during which the dialog gets answered. Res_Ok is only the result the callback
        // has to return.
        if (a.lpFileDialog)
            guitest::AnswerFileDialog(kFile, [&] {
                ClickControl(dwButton);
                return Res_Ok;
            });
        else
            ClickControl(dwButton);
        // The join comes after the click, because the driver can finish only once the click has
        // brought up the menu. From here on kSeen is no longer written and may be read.
        EXPECT_TRUE(kDriver.Join(120000));
    }
    // The menu answers its command before the click returns, and the click
    // was pumped until quiet. What the driver answered after the menu (a
    // box, a dialog) may still have messages to bring.
    if (a.lpFileDialog || a.lpBox || a.lpCancelled || a.bOverwrite || a.fDialog)
        guitest::PumpIdle();
    return kSeen;
}

SAnswer Open(const wchar_t* lpFile)
{
    SAnswer a;
    a.lpFileDialog = L"Open File";
    a.kFile = lpFile;
    return a;
}

SAnswer Save(const wchar_t* lpFile)
{
    // Differs from Open only in the title, by which the dialog is found.
    SAnswer a = Open(lpFile);
    a.lpFileDialog = L"Save File";
    return a;
}

// True for folders too, which the last test uses to check that no outside folder was made.
bool Exists(const std::wstring& kPath) { return GetFileAttributesW(kPath.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool Near(const CMath_Vector3& a, const CMath_Vector3& b) { return Magnitude(a - b) < 1e-4f; }


SSeenItem I(int iID, const wchar_t* lpText, int iIcon) { return SSeenItem{iID, lpText, iIcon, false}; }
// Exactly what ReadAndChoose records for a separator, so rules take part in the comparison like
// any other row.
const SSeenItem R{-1, L"", 0, true};

unsigned long EntityNodes(CPluginSystem* s) { return CountNodes(s->GetEntityDesign()->GetGraph(), L"Entity"); }

// A missing file is no error here. The tests delete a file before the row that writes it, so that
// a later Exists speaks for that row and not for an earlier run.
void Remove(const std::wstring& kPath) { DeleteFileW(kPath.c_str()); }
} // namespace

// Each popup is opened with the choice -2, which no row has, so it is read in full and closed by
// Escape without running a command. The view menu is handled apart from the others because its
// icons depend on the state of the switches.
TEST(EntityMenus, PopupTablesAtTheButtons)
{
    // Declared before the booted system, so it is destroyed after it.
    SToolWindow kShown;
    CBooted s;
    const struct
    {
        unsigned long dwButton;
        const wchar_t* lpTitle;
        std::vector<SSeenItem> kItems;
    } kMenus[] = {
        {0, L"MAIN MENU",
         {I(0, L"New", 8), R, I(1, L"Load Composite Entity...", 8), I(2, L"Save Composite Entity As...", 9),
          I(15, L"Save Composite Entity", 9), R, I(18, L"Load Attachment...", 8), I(19, L"Save Attachment As...", 9),
          I(20, L"Save Attachment", 9), R, I(22, L"Load Animated Object...", 8),
          I(23, L"Save Animated Object As...", 9), I(24, L"Save Animated Object", 9), R, I(26, L"Look At Figure", -1),
          I(27, L"Look At Face", -1), R, I(28, L"Female Body, Normal", -1), I(29, L"Female Body, Fat", -1),
          I(30, L"Female Body, Slim", -1), I(31, L"Male Body, Normal", -1), I(32, L"Male Body, Fat", -1),
          I(33, L"Male Body, Slim", -1)}},
        {2, L"EDIT MENU",
         {I(0, L"Import Model...", 81), R, I(1, L"Import Hierarchy...", 81), I(2, L"Import Animation...", 81),
          I(3, L"Import Animation 180...", 81), I(4, L"Import Animations From ASE Files...", 81), R,
          I(5, L"Optimize Animations...", 81), I(10, L"Add Forced Keys to Empty Lines...", 81), R,
          I(6, L"Import Models...", 81), I(7, L"Import Models And Smooth Normals...", 81),
          I(8, L"Import Hierarchy and Animation...", 81), R,
          I(9, L"Generate Animated Entity Attachment Resources...", 81), R,
          I(101, L"Add Animated Object Attachments to Entity Graph", -1),
          I(103, L"Add Animated Object Attachments to Entity Graph Without Body", -1),
          I(102, L"Generate Entity Positions From Current Animation", -1), R,
          I(11, L"Convert Models And Create Hierarchy...", 81)}},
        {6, L"CAMERA MENU",
         {I(0, L"Perspective Camera", 81), I(1, L"Orthographic Camera", 82), R, I(2, L"Left", 238),
          I(3, L"Right", 237), I(4, L"Top", 236), I(5, L"Bottom", 239), I(6, L"Front", 239), I(7, L"Back", 236), R,
          I(8, L"Multisampling On", -1), I(9, L"Multisampling Off", -1), R,
          I(11, L"Set Camera To Entity Shot Position", -1)}},
    };
    for (const auto& m : kMenus)
    {
        const SSeenMenu k = Choose(m.dwButton, -2);
        EXPECT_TRUE(k.bAnswered);
        EXPECT_EQ(k.kTitle, m.lpTitle);
        EXPECT_EQ(k.kItems, m.kItems) << std::string(m.lpTitle, m.lpTitle + wcslen(m.lpTitle));
        const RECT b = PlaceOf(m.dwButton);
        EXPECT_EQ(k.kPlace.left, b.left) << "the menu opens at the button's lower-left corner";
        EXPECT_EQ(k.kPlace.top, b.bottom);
    }
    // The view menu's icons show the switches: all on, then all off.
    s->bRenderWithoutHelpers = s->bPixelOverdraw = s->bWireframe = s->bBodyAttachments = 1;
    s->bUsePostProcessing = s->bShowPostProcessingLayers = 1;
    s->GetLevel()->bShowBoundingSpheres = 1;
    // The node types run from 0 to 12, and the second half of the loop below clears the same
    // range.
    for (unsigned long t = 0; t < 13; ++t)
        s->GetLevel()->SetNodeTypeVisibility(t, 1);
    const wchar_t* const kView[] = {L"Render Without Helpers",
                                    L"Render Pixel Overdraw",
                                    L"Show Model Bounding Spheres",
                                    L"Render Entity Nodes",
                                    L"Render Mesh Nodes",
                                    L"Render Sound Nodes",
                                    L"Render Light Nodes",
                                    L"Render Effect Nodes",
                                    L"Render Flare Nodes",
                                    L"Render Physics Nodes",
                                    L"Render Area Nodes",
                                    L"Render Spring System Nodes",
                                    L"Render Ray System Nodes",
                                    L"Render Projector System Nodes",
                                    L"Render Trail Caster Nodes",
                                    L"Render Wireframe",
                                    L"Render Body Attachments",
                                    L"Use Postprocessing",
                                    L"Render Postprocessing Layers"};
    // In the order the rows are shown, parallel to kView and kOff: index 2 is "Show Model Bounding
    // Spheres" with id 12. A row added to the menu needs an entry at the same index in all three
    // arrays.
    const int kIds[] = {0, 1, 12, 2, 3, 4, 5, 6, 7, 8, 9, 15, 18, 19, 20, 10, 11, 13, 14};
    // The icon of each row while its switch is off; while on, all rows show icon 1. The off icon
    // differs by row, so it cannot be a single constant.
    const int kOff[] = {-1, -1, -1, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 0, 0, 60, 60};
    // Holds indices into the arrays above, not ids: 14 is "Render Trail Caster Nodes", whose id is
    // 20.
    const int kRuleAfter[] = {0, 2, 14, 16}; // rules after these rows
    // The first pass finds everything switched on by the lines above. The end of each pass
    // switches everything off, which sets up the second one.
    for (int bOn : {1, 0})
    {
        std::vector<SSeenItem> kItems;
        for (int i = 0; i < 19; ++i)
        {
            kItems.push_back(I(kIds[i], kView[i], bOn ? 1 : kOff[i]));
            for (int r : kRuleAfter)
                if (r == i)
                    kItems.push_back(R);
        }
        const SSeenMenu k = Choose(4, -2);
        EXPECT_EQ(k.kTitle, L"VIEW MENU");
        EXPECT_EQ(k.kItems, kItems) << "switches " << bOn;
        s->bRenderWithoutHelpers = s->bPixelOverdraw = s->bWireframe = s->bBodyAttachments = 0;
        s->bUsePostProcessing = s->bShowPostProcessingLayers = 0;
        s->GetLevel()->bShowBoundingSpheres = 0;
        for (unsigned long t = 0; t < 13; ++t)
            s->GetLevel()->SetNodeTypeVisibility(t, 0);
    }
    EXPECT_EQ(s->bWireframe, 0) << "a cancelled menu does nothing";
    // Called directly with a null first argument, the three handlers must refuse with Res_Error
    // and not run the row.
    EXPECT_EQ(s->_ExecuteMenu_File(nullptr, 0), Res_Error);
    EXPECT_EQ(s->_ExecuteMenu_Edit(nullptr, 2), Res_Error);
    EXPECT_EQ(s->_ExecuteMenu_View(nullptr, 4), Res_Error);
}

// Rows of the main menu: the files chosen in their dialogs are loaded and
// written by the panels named in the rows.
TEST(EntityMenus, MainMenuRows)
{
    SToolWindow kShown;
    CBooted s;
    // Leaves a single item in the graph, so a count above 1 after the first row can only come from
    // the loaded entity.
    ShowRootOnly(s->GetEntityDesign()->GetNodeWorkspace());
    Choose(0, 1, Open(L"entities\\prop.entity"));
    const unsigned long dwPropNodes = s->GetEntityDesign()->GetGraph()->GetNumItems();
    EXPECT_GT(dwPropNodes, 1u) << "Load Composite Entity...";

    const std::wstring kSaved = Scratch(L"menu_saved.entity");
    Remove(kSaved);
    Choose(0, 2, Save(kSaved.c_str()));
    ASSERT_TRUE(Exists(kSaved)) << "Save Composite Entity As...";
    // Loading the saved file back checks its content by the number of nodes, and also makes it the
    // panel's current name. The "Save" row below depends on that name, as it asks for none.
    ASSERT_EQ(s->GetEntityDesign()->LoadFromFile(kSaved.c_str()), Res_Ok);
    EXPECT_EQ(s->GetEntityDesign()->GetGraph()->GetNumItems(), dwPropNodes);
    Remove(kSaved);
    Choose(0, 15);
    EXPECT_TRUE(Exists(kSaved)) << "Save Composite Entity: under the loaded name";

    // Both panels go through the same steps: load, save under a new name, save again without a
    // dialog, reload. Only the row ids, the files and the panel differ.
    const struct
    {
        int iLoad, iSaveAs, iSave;
        const wchar_t* lpFile;
        const wchar_t* lpSaved;
        CDialog_Attachments* lpPanel;
    } kPanels[] = {{18, 19, 20, L"entities\\prop.attachment", L"menu_saved.attachment", s->GetAttachments()},
                   {22, 23, 24, L"entities\\prop.animatedentity", L"menu_saved.animatedentity", s->GetAnimatedObject()}};
    for (const auto& p : kPanels)
    {
        Choose(0, p.iLoad, Open(p.lpFile));
        const unsigned long n = p.lpPanel->GetGraph()->GetNumItems();
        EXPECT_GT(n, 0u) << p.iLoad;
        const std::wstring kPath = Scratch(p.lpSaved);
        Remove(kPath);
        Choose(0, p.iSaveAs, Save(kPath.c_str()));
        EXPECT_TRUE(Exists(kPath)) << p.iSaveAs;
        // The file just written by "Save As" is deleted, so finding it again proves that "Save"
        // wrote to the name given there and not to the one loaded at the start.
        Remove(kPath);
        Choose(0, p.iSave);
        EXPECT_TRUE(Exists(kPath)) << p.iSave;
        ASSERT_EQ(p.lpPanel->LoadFromFile(kPath.c_str()), Res_Ok);
        EXPECT_EQ(p.lpPanel->GetGraph()->GetNumItems(), n) << p.lpSaved;
    }

    // A dialog answered with Cancel does nothing.
    const unsigned long dwNodes = s->GetEntityDesign()->GetGraph()->GetNumItems();
    SAnswer kCancel;
    // lpFileDialog stays null, so Choose clicks plainly and the driver closes the dialog without
    // typing a name.
    kCancel.lpCancelled = L"Open File";
    Choose(0, 1, kCancel);
    EXPECT_EQ(s->GetEntityDesign()->GetGraph()->GetNumItems(), dwNodes);

    Choose(0, 26);
    CGraphics_Camera* a = s->GetAnimationCamera()->GetCamera();
    EXPECT_TRUE(Near(a->GetPosition(), CMath_Vector3(0, 1, -4)));
    EXPECT_TRUE(Near(a->GetFront(), CMath_Vector3(0, 0, 1)));
    Choose(0, 27);
    EXPECT_TRUE(Near(a->GetPosition(), CMath_Vector3(0, 1.5f, -2)));
    // The rows 28 to 33 stand for the presets 0 to 5, so row 33 must give 5 and row 29 must give
    // 1. With two different results, a preset that never changes cannot pass.
    for (int i : {33, 29})
    {
        Choose(0, i);
        EXPECT_EQ(s->dwBodyPreset, static_cast<unsigned long>(i - 28));
    }
}

// "New": No clears at once, Cancel keeps, Yes with a cancelled save dialog keeps.
TEST(EntityMenus, NewAsksFirst)
{
    SToolWindow kShown;
    CBooted s;
    // An ASSERT inside the lambda leaves only the lambda, so after a failed load the test itself
    // goes on.
    auto Load = [&] {
        ASSERT_EQ(s->GetEntityDesign()->LoadFromFile(L"entities\\prop.entity"), Res_Ok);
        ASSERT_GT(s->GetEntityDesign()->GetGraph()->GetNumItems(), 1u);
    };
    // The comma operator runs Load first and then takes the count of the loaded graph, which is
    // the value that "kept" means in the checks below.
    const unsigned long dwFull = (Load(), s->GetEntityDesign()->GetGraph()->GetNumItems());
    SAnswer a;
    a.lpBox = L"WARNING!!!";
    a.iBoxButton = IDCANCEL;
    Choose(0, 0, a);
    EXPECT_EQ(s->GetEntityDesign()->GetGraph()->GetNumItems(), dwFull) << "Cancel";
    a.iBoxButton = IDYES;
    a.lpCancelled = L"Save File";
    Choose(0, 0, a);
    EXPECT_EQ(s->GetEntityDesign()->GetGraph()->GetNumItems(), dwFull) << "Yes, then a cancelled save";
    const std::wstring kSaved = Scratch(L"menu_new_saved.entity");
    Remove(kSaved);
    // The same answer is reused from case to case, so the cancelling has to be switched off here.
    // Otherwise the driver would cancel the very dialog that should receive the name.
    a.lpCancelled = nullptr;
    a.lpFileDialog = L"Save File";
    a.kFile = kSaved;
    Choose(0, 0, a);
    EXPECT_TRUE(Exists(kSaved)) << "Yes and a name: saved first";
    EXPECT_LE(s->GetEntityDesign()->GetGraph()->GetNumItems(), 1u) << "then cleared";
    // A save that fails (a read-only file, its replacement confirmed) keeps the entity.
    Load();
    // The file exists from the save just before. Read-only, it can still be picked in the dialog,
    // but writing it fails, which is the case wanted here.
    ASSERT_TRUE(SetFileAttributesW(kSaved.c_str(), FILE_ATTRIBUTE_READONLY));
    a.bOverwrite = true;
    {
        blocktext::LogCapture kLog;
        Choose(0, 0, a);
        EXPECT_TRUE(kLog.Has(L"menu_new_saved.entity")) << "the failed write is logged";
    }
    // Without this the file would stay read-only, and DeleteFileW refuses such files, so the
    // Remove above would fail on the next run.
    SetFileAttributesW(kSaved.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(s->GetEntityDesign()->GetGraph()->GetNumItems(), dwFull) << "Yes, then a failed save";
    Load();
    // A fresh answer with only the box set: "No" must clear without asking for a file, and no one
    // would answer a save dialog here.
    SAnswer kNo;
    kNo.lpBox = L"WARNING!!!";
    kNo.iBoxButton = IDNO;
    Choose(0, 0, kNo);
    EXPECT_LE(s->GetEntityDesign()->GetGraph()->GetNumItems(), 1u) << "No: cleared without a dialog";
}

// Rows of the edit menu with their file dialogs.
TEST(EntityMenus, EditMenuRows)
{
    SToolWindow kShown;
    CBooted s;
    ShowRootOnly(s->GetEntityDesign()->GetNodeWorkspace());
    // Starts from a mode other than 0, so that the 0 read after the import shows a real change.
    s->GetLevel()->SetCurrentEditMode(3);
    Choose(2, 0, Open(L"models\\crate.model"));
    EXPECT_TRUE(s->GetImportedModel().IsValid()) << "Import Model...";
    EXPECT_EQ(s->GetLevel()->GetCurrentEditMode(), 0u) << "shown in Add";

    Choose(2, 1, Open(L"_models\\tests\\hierarchy_abc.ase"));
    EXPECT_EQ(EntityNodes(s.Get()), 3u) << "Import Hierarchy...";

    for (int iRow : {6, 7})
    {
        // Deleted in each pass, so row 7 cannot pass on the Base.model that row 6 left behind.
        // Creating a folder that already exists just fails and does no harm.
        Remove(L"models\\animated3\\Base.model");
        CreateDirectoryW(L"models\\animated3", nullptr);
        Choose(2, iRow, Open(L"_models\\tests\\child_above.ase"));
        EXPECT_TRUE(Exists(L"models\\animated3\\Base.model")) << iRow;
        EXPECT_TRUE(Exists(L"models\\animated3\\Top.model")) << iRow;
    }

    Remove(L"models\\parts\\sword_a.model");
    Choose(2, 9, Open(L"_models\\tests\\sword.ase"));
    EXPECT_TRUE(Exists(L"models\\parts\\sword_a.model")) << "the description beside the scene";
    EXPECT_TRUE(Exists(L"entities\\parts\\material_b\\sword_a.entity"));

    CGui_Sequencer* q = s->GetTrackView()->GetSequencer();
    ASSERT_NE(q, nullptr);
    Choose(2, 2, Open(L"_models\\tests\\arm_anim.ase"));
    ASSERT_EQ(q->GetNumGroups(), 2u) << "Import Animation...";
    EXPECT_STREQ(q->GetGroupName(0), L"arm_r_up") << "the names were cleaned first";
    EXPECT_STREQ(q->GetGroupName(1), L"leg_l_up");
    // Value 3 of the first key on the first line of group 0, taken before the second import so
    // that the two can be compared.
    const float fPlain = q->GetSetData()->GetLine(0, 0)->kChannel.GetData()->Get(0)->fValue[3];
    Choose(2, 3, Open(L"_models\\tests\\arm_anim.ase"));
    ASSERT_EQ(q->GetNumGroups(), 2u);
    const float fTurned = q->GetSetData()->GetLine(0, 0)->kChannel.GetData()->Get(0)->fValue[3];
    EXPECT_NEAR(fTurned, -fPlain, 1e-5f) << "Import Animation 180...: the root's x negated";
    // Zero equals its own negative, so without this check the comparison above would also pass for
    // an import that turns nothing.
    EXPECT_NE(fPlain, 0.0f);

    // Back to the root alone, so the two entities counted next come from this row and not from the
    // imports above.
    ShowRootOnly(s->GetEntityDesign()->GetNodeWorkspace());
    Choose(2, 8, Open(L"_models\\tests\\arm_anim.ase"));
    EXPECT_EQ(EntityNodes(s.Get()), 2u) << "Import Hierarchy and Animation...";
    ASSERT_EQ(q->GetNumGroups(), 2u);
    // Row 2 cleans the group names and this row must not, so the same file has to show a different
    // first name here.
    EXPECT_STRNE(q->GetGroupName(0), L"arm_r_up") << "no name pass";

    Remove(L"_models\\tests\\batch\\a.animation");
    // One scene is chosen, yet a.animation and b.animation are both expected: the row works on the
    // neighbours of the chosen file as well.
    Choose(2, 4, Open(L"_models\\tests\\batch\\a.ase"));
    EXPECT_TRUE(Exists(L"_models\\tests\\batch\\a.animation")) << "Import Animations From ASE Files...";
    EXPECT_TRUE(Exists(L"_models\\tests\\batch\\b.animation"));

    // Takes the a.animation written by the row before it, so these two steps cannot change places.
    // The result is loaded into a separate channel set, which checks the file and not what the
    // sequencer shows.
    Choose(2, 5, Open(L"_models\\tests\\batch\\a.animation"));
    CSys_ChannelSetData kMerged;
    ASSERT_EQ(kMerged.LoadFromFile(L"_models\\tests\\batch\\a.animation", nullptr), Res_Ok);
    ASSERT_GE(kMerged.GetNumLines(0), 1u);
    EXPECT_STREQ(kMerged.GetLineName(0, 0), L"position") << "Optimize Animations...: the lines merged";
}

TEST(EntityMenus, ViewTogglesTwiceAndCameraRows)
{
    SToolWindow kShown;
    CBooted s;
    int* const kSwitches[] = {&s->bRenderWithoutHelpers, &s->bPixelOverdraw, &s->bWireframe, &s->bBodyAttachments,
                              &s->bUsePostProcessing, &s->bShowPostProcessingLayers};
    // The menu ids that belong to kSwitches, index by index: bWireframe is at index 2 and its row
    // is 10.
    const int kRows[] = {0, 1, 10, 11, 13, 14};
    for (int i = 0; i < 6; ++i)
    {
        *kSwitches[i] = 7; // any non-zero value is on
        Choose(4, kRows[i]);
        EXPECT_EQ(*kSwitches[i], 0) << kRows[i];
        Choose(4, kRows[i]);
        EXPECT_EQ(*kSwitches[i], 1) << kRows[i];
    }
    CLevel* l = s->GetLevel();
    // Unlike the switches above, where 7 counts as on and goes to 0, this one goes to 0 only from
    // exactly 1. So 2 becomes 1 first, and 0 on the second choice.
    l->bShowBoundingSpheres = 2;
    Choose(4, 12);
    EXPECT_EQ(l->bShowBoundingSpheres, 1) << "1 unless it was 1";
    Choose(4, 12);
    EXPECT_EQ(l->bShowBoundingSpheres, 0);
    // Pairs of row id and node type. The distance between them is not constant: 2, 5 and 9 lie two
    // above their types, but 15 lies six above type 9 and 20 eight above type 12, so samples are
    // taken on both sides.
    const int kTypeRows[][2] = {{2, 0}, {5, 3}, {9, 7}, {15, 9}, {20, 12}};
    for (const auto& r : kTypeRows)
    {
        // The starting state is read and not assumed: the first choice has to change it and the
        // second has to bring it back.
        const int b = l->GetNodeTypeVisibility(r[1]);
        Choose(4, r[0]);
        EXPECT_NE(l->GetNodeTypeVisibility(r[1]), b) << r[0];
        Choose(4, r[0]);
        EXPECT_EQ(l->GetNodeTypeVisibility(r[1]), b) << r[0];
    }

    CGraphics_Camera* c = s->GetCamera();
    // Orthographic first, so that the return to perspective is a real change. The view rows below
    // then run with the perspective camera.
    Choose(6, 1);
    EXPECT_EQ(c->Get3D(), 0);
    EXPECT_FLOAT_EQ(c->GetZoom(), 0.003f);
    Choose(6, 0);
    EXPECT_EQ(c->Get3D(), 1);
    // Each eye stands 5 units from the vertical axis at height 2 and looks straight at it: from
    // (-5, 2, 0) along (1, 0, 0) the view passes through (0, 2, 0).
    const struct
    {
        int iRow;
        CMath_Vector3 vEye, vFront;
    } kLooks[] = {{2, CMath_Vector3(-5, 2, 0), CMath_Vector3(1, 0, 0)},  {3, CMath_Vector3(5, 2, 0), CMath_Vector3(-1, 0, 0)},
                  {6, CMath_Vector3(0, 2, -5), CMath_Vector3(0, 0, 1)},  {7, CMath_Vector3(0, 2, 5), CMath_Vector3(0, 0, -1)}};
    for (const auto& k : kLooks)
    {
        Choose(6, k.iRow);
        EXPECT_TRUE(Near(c->GetPosition(), k.vEye)) << k.iRow;
        EXPECT_TRUE(Near(c->GetFront(), k.vFront)) << k.iRow;
    }
    Choose(6, 4);
    EXPECT_TRUE(Near(c->GetPosition(), CMath_Vector3(0, 5, 0)));
    // Only a bound is checked, not the exact direction: for a unit vector, y below -0.9 means
    // within about 26 degrees of straight down.
    EXPECT_LT(c->GetFront().y, -0.9f) << "Top looks down";
    Choose(6, 5);
    EXPECT_GT(c->GetFront().y, 0.9f) << "Bottom looks up";
    // Follows the Bottom view, which left the camera looking up. All three axes are compared, so
    // the row must reset the whole orientation and not just the position.
    Choose(6, 11);
    EXPECT_TRUE(Near(c->GetPosition(), CMath_Vector3(0, 0, -2.77f)));
    EXPECT_TRUE(Near(c->GetRight(), CMath_Vector3(1, 0, 0)));
    EXPECT_TRUE(Near(c->GetUp(), CMath_Vector3(0, 1, 0)));
    EXPECT_TRUE(Near(c->GetFront(), CMath_Vector3(0, 0, 1)));
}

namespace
{
const wchar_t* const kConvertTitle = L"Convert Models And Create Hierarchy";

// Drives the conversion dialog: each given row browsed and answered in the
// file dialog, then "Ok" (or "Cancel" when no row is given).
std::function<void()> ConvertDialog(std::vector<std::pair<unsigned long, std::wstring>> kRows)
{
    // The rows are copied into the lambda, because it runs later on the driver thread, after this
    // function has returned.
    return [kRows] {
        HWND hDialog = nullptr;
        guitest::WaitUntil([&] { return (hDialog = FindWindowW(L"#32770", kConvertTitle)) && IsWindowVisible(hDialog); },
                           20000);
        CGui_Dialog* d = hDialog ? CGui_Dialog::GetDialogFromHwnd(hDialog) : nullptr;
        if (!d)
            return;
        // The window can be visible before its controls exist, so the Cancel button, control 10,
        // is waited for before anything is pressed.
        guitest::WaitUntil([&] { return d->GetControl(10) != nullptr; }, 5000);
        // Looks up the control and its place at each press. The pointer first goes 3 pixels up and
        // left of the middle, so that it moves over the button before the click.
        auto Press = [&](unsigned long dwID) {
            if (CGui_Window* w = d->GetControl(dwID))
            {
                RECT r{};
                GetWindowRect(w->GetHwnd(), &r);
                const POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
                guitest::MoveTo(POINT{p.x - 3, p.y - 3});
                guitest::Click(p);
            }
        };
        for (const auto& r : kRows)
        {
            guitest::SFileDialogAnswerer kFile;
            kFile.lpTitle = L"Open File";
            kFile.kChoice = Absolute(r.second);
            // The answerer needs its own thread, since this one has to press the browse button and
            // watch the windows in the meantime. It works on kFile, a local of this loop.
            HANDLE h = CreateThread(nullptr, 0, guitest::SFileDialogAnswerer::Run, &kFile, 0, nullptr);
            Press(r.first);
            guitest::WaitUntil([&] { return kFile.bTyped; }, 60000);
            // The file dialog closed (one that refused the name is cancelled).
            if (!guitest::WaitUntil([] { return !FindWindowW(L"#32770", L"Open File"); }, 30000))
                PostMessageW(FindWindowW(L"#32770", L"Open File"), WM_COMMAND, IDCANCEL, 0);
            // The browse has finished when its edit shows the answer.
            CGui_Edit* lpEdit = dynamic_cast<CGui_Edit*>(d->GetControl(r.first - 1));
            // The edit's id is one below that of its browse button, so button 2 fills edit 1. More
            // than four characters are taken to mean that a path has arrived.
            guitest::WaitUntil([&] { return lpEdit && std::wstring(lpEdit->GetText()).size() > 4; }, 30000);
            // The next press must not go out while another window is still in front of the dialog.
            guitest::WaitUntil([&] { return GetForegroundWindow() == hDialog; }, 10000);
            // Tells the answerer to stop, and then its end is waited for. kFile goes away at the
            // end of this pass, so the thread must not still be using it.
            InterlockedExchange(&kFile.bDone, 1);
            WaitForSingleObject(h, 95000);
            CloseHandle(h);
        }
        Press(kRows.empty() ? 10 : 9);
        // If the button did not close the dialog, it is closed this way, so that the blocked click
        // on the main thread can return.
        if (!guitest::WaitUntil([&] { return !IsWindow(hDialog); }, 10000))
            PostMessageW(hDialog, WM_CLOSE, 0, 0);
    };
}

const wchar_t* Text(Graph* g, unsigned long i, const wchar_t* lpName)
{
    // A missing text becomes "(none)", because building a std::wstring from a null pointer is
    // undefined. The caller's comparison then simply fails and prints that word.
    const wchar_t* t = GetText(g, i, lpName);
    return t ? t : L"(none)";
}
} // namespace

TEST(EntityMenus, ConvertModelsAndCreateHierarchy)
{
    SToolWindow kShown;
    CBooted s;
    CDialog_EntityDesign* d = s->GetEntityDesign();
    // Cancel: nothing.
    ShowRootOnly(d->GetNodeWorkspace());
    SAnswer a;
    a.fDialog = ConvertDialog({});
    Choose(2, 11, a);
    EXPECT_EQ(d->GetGraph()->GetNumItems(), 1u);

    // Only the scene: the hierarchy and a "Mesh" per entity, no model.
    Graph kEmpty;
    ShowGraph(d->GetNodeWorkspace(), kEmpty);
    CreateDirectoryW(L"models\\convert", nullptr);
    Remove(L"models\\convert\\Base.model");
    // Button 2 is the browse button of the scene; the other rows of the dialog stay empty.
    a.fDialog = ConvertDialog({{2, L"_models\\tests\\child_above.ase"}});
    Choose(2, 11, a);
    Graph* g = d->GetGraph();
    EXPECT_EQ(CountNodes(g, L"Entity"), 2u);
    ASSERT_EQ(CountNodes(g, L"Mesh"), 2u);
    EXPECT_FALSE(Exists(L"models\\convert\\Base.model"));
    for (unsigned long i = 0; i < g->GetNumItems(); ++i)
        if (std::wstring(g->GetNode(i)->GetName()->Get()) == L"Mesh")
        {
            unsigned long dwParent = 0;
            g->GetNode(i)->GetLink(0, &dwParent, nullptr);
            // The index comes from the node's first link and is checked before it is used to fetch
            // the parent.
            ASSERT_LT(dwParent, g->GetNumItems());
            EXPECT_STREQ(g->GetNode(dwParent)->GetName()->Get(), L"Entity");
            const std::wstring kName = Text(g, dwParent, L"nodename");
            // The model file is named after the parent's node name: under the entity "Base" the
            // node must hold "Base.model", with no folder because no destination was given.
            EXPECT_EQ(std::wstring(Text(g, i, L"modelfile")), kName + L".model");
            EXPECT_EQ(g->GetNode(i)->GetDataByName(L"materialsetindex", 0)->GetInt(), 0);
        }

    // With a destination and a default material (the dialog's three answers,
    // as its own cases give them by real input): the models re-saved with
    // it, the Mesh nodes naming them relative to the working folder.
    ShowGraph(d->GetNodeWorkspace(), kEmpty);
    // Of the destination only the folder shows in the results: the files are Base.model and
    // Top.model in models\\convert, and none is called destination.model. All three paths go in
    // absolute, while the nodes and materials are expected to hold relative ones.
    s->ConvertModelsAndCreateHierarchy(Absolute(L"_models\\tests\\child_above.ase").c_str(),
                                       Absolute(L"models\\convert\\destination.model").c_str(),
                                       Absolute(L"materials\\kyr\\sfx\\particles_soft_additive.material").c_str());
    g = d->GetGraph();
    ASSERT_EQ(CountNodes(g, L"Mesh"), 2u);
    for (const wchar_t* lpModel : {L"models\\convert\\Base.model", L"models\\convert\\Top.model"})
    {
        CGraphics_Model kModel;
        ASSERT_EQ(kModel.LoadFromFile(lpModel, nullptr), Res_Ok) << lpModel;
        // The check must come first, as the next line reaches into set 0.
        ASSERT_GE(kModel.GetNumMaterialSets(), 1u);
        EXPECT_STREQ(kModel.GetMaterialSet(0)->kMaterials[0]->kPath.Get(),
                     L"materials\\kyr\\sfx\\particles_soft_additive.material");
    }
    bool bBase = false;
    for (unsigned long i = 0; i < g->GetNumItems(); ++i)
        bBase = bBase || std::wstring(Text(g, i, L"modelfile")) == L"models\\convert\\Base.model";
    EXPECT_TRUE(bBase);
}

// A destination or default material outside the working folder is refused
// before anything is imported (a level-2 line each); inside, the scene alone
// gives the hierarchy.
TEST(EntityMenus, ConversionPathsOutsideTheWorkingFolder)
{
    CBooted s;
    CDialog_EntityDesign* d = s->GetEntityDesign();
    const std::wstring kAse = Absolute(L"_models\\tests\\child_above.ase");
    const std::wstring kInside = Absolute(L"models\\convert\\destination.model");
    // The bad path is tried as destination, as material beside a good destination, and as material
    // with no destination, so the material has to be checked even when no models are to be saved.
    const struct
    {
        const wchar_t* lpDestination;
        const wchar_t* lpMaterial;
    } kCases[] = {{L"C:\\outside\\models\\x.model", L""},
                  {kInside.c_str(), L"C:\\outside\\steel.material"},
                  {L"", L"C:\\outside\\steel.material"}};
    for (const auto& c : kCases)
    {
        ShowRootOnly(d->GetNodeWorkspace());
        // A new capture for each case, so that a line logged by an earlier refusal cannot count
        // for this one.
        blocktext::LogCapture kLog;
        // A refusal also returns Res_Ok, so the result does not tell it from a conversion. The
        // unchanged count of one node and the logged line do.
        EXPECT_EQ(s->ConvertModelsAndCreateHierarchy(kAse.c_str(), c.lpDestination, c.lpMaterial), Res_Ok);
        EXPECT_EQ(d->GetGraph()->GetNumItems(), 1u) << "nothing imported";
        EXPECT_FALSE(kLog.kLines.empty()) << "a line names the refused path";
    }
    EXPECT_FALSE(Exists(L"C:\\outside"));
    Graph kEmpty;
    ShowGraph(d->GetNodeWorkspace(), kEmpty);
    // The same scene with both paths empty must go through, which shows that the refusals above
    // came from the paths and not from the scene.
    s->ConvertModelsAndCreateHierarchy(kAse.c_str(), L"", L"");
    EXPECT_EQ(CountNodes(d->GetGraph(), L"Entity"), 2u);
    EXPECT_EQ(CountNodes(d->GetGraph(), L"Mesh"), 2u);
}
