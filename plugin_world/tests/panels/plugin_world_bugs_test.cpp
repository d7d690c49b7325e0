// The bug list: which files a walk of the map folder takes, what a report
// gives, the grid's rows and cells, "Delete Bug" and the camera jump, and
// bad reports (fuzz, deep folders, long paths).
#include "plugin_world_bugs.h"
#include "plugin_world_panels_support.h"

#include "core_graphics_camera.h"
#include "core_gui_grid.h"
#include "core_test_fuzz.h"

using namespace panelstest;

namespace
{
// A scratch folder below tests\, removed with the object.
class CScratch
{
public:
    // The tree is removed before the folder is made, so files left by an interrupted run cannot
    // turn up in a later walk. Creating "tests" may fail because it already exists, and that
    // result is ignored on purpose.
    explicit CScratch(const std::wstring& kName) : kFolder(L"tests\\plugin_world_bugs_" + kName)
    {
        CreateDirectoryW(L"tests", nullptr);
        RemoveTree(kFolder);
        CreateDirectoryW(kFolder.c_str(), nullptr);
    }
    ~CScratch() { RemoveTree(kFolder); }
    std::wstring Path(const std::wstring& kName) const { return kFolder + L"\\" + kName; }
    // Resolves the relative path against the current directory. An empty name gives the folder
    // with a trailing backslash, which the deep-folder test has to strip.
    std::wstring Full(const std::wstring& kName) const
    {
        wchar_t sz[MAX_PATH] = L"";
        GetFullPathNameW(Path(kName).c_str(), MAX_PATH, sz, nullptr);
        return sz;
    }
    const std::wstring& Folder() const { return kFolder; }

private:
    std::wstring kFolder;
};

std::wstring Report(const std::wstring& kPosition, const std::wstring& kText, const std::wstring& kDate,
                    const std::wstring& kTime)
{
    return L"addbug:\r\n{\r\n\tposition: " + kPosition + L"\r\n\taddtext: " + kText + L"\r\n\tdate: " + kDate +
           L"\r\n\ttime: " + kTime + L"\r\n}\r\n";
}

// Runs the tree parser over the folder with the bug list as its user data, then copies the file
// paths out, since the list and its records end with this function. The order is whatever the walk
// produced.
std::vector<std::wstring> Walk(const std::wstring& kFolder)
{
    BugList kBugs;
    _CTree kTree;
    unsigned long dwCount = 0;
    kTree.StartParsing(kFolder.c_str(), CFile_TreeParser::Flag_Files, &dwCount, &kBugs);
    std::vector<std::wstring> k;
    for (unsigned long i = 0; i < kBugs.GetNumItems(); ++i)
        k.push_back(kBugs[i]->kFile);
    return k;
}
} // namespace

TEST(WorldBugs, TheWalkTakesBugFilesAndTheirLeadingPartsOnly)
{
    CScratch kDir(L"walk");
    CreateDirectoryW(kDir.Path(L"sub").c_str(), nullptr);
    // Taken are ".bug" and its shorter beginnings ".b" and ".bu". The match is case-sensitive, so
    // "b.BUG" is left out, as are the longer ".bugs", another extension and a name with none.
    // "sub\g.bug" shows that subfolders are entered.
    for (const wchar_t* n : {L"a.bug", L"b.BUG", L"c.b", L"d.bu", L"e.bugs", L"f.txt", L"sub\\g.bug", L"h"})
        WriteWideFile(kDir.Path(n), L"");
    std::vector<std::wstring> k = Walk(kDir.Full(L""));
    // Sorting makes the comparison independent of the order in which the file system returns
    // names; the expected list is written in sorted order.
    std::sort(k.begin(), k.end());
    const std::vector<std::wstring> kExpected = {kDir.Full(L"a.bug"), kDir.Full(L"c.b"), kDir.Full(L"d.bu"),
                                                 kDir.Full(L"sub\\g.bug")};
    EXPECT_EQ(k, kExpected);
}

TEST(WorldBugs, AReportGivesItsLastValuesAndTheTextCanCarryTheDate)
{
    CScratch kDir(L"read");
    const struct
    {
        const wchar_t* lpText;
        CMath_Vector3 vPosition;
        const wchar_t* lpBugText;
        // Dates are read as day, month, year: "4.5.2006" gives day 4, month 5. In the second case
        // one line fills both fields, because "date:" is also recognised inside the added text.
        // "time: 3" sets the hour and leaves minute and second at 0, while "date: x" leaves the
        // whole date at 0.
        WORD d, m, y, hh, mm, ss;
    } kCases[] = {
        {L"addbug:\r\n{\r\n\tposition: 1 2 3\r\n\taddtext: door stuck\r\n\tdate: 4.5.2006\r\n\ttime: 7:8:9\r\n}\r\n",
         {1, 2, 3},
         L"door stuck",
         4,
         5,
         2006,
         7,
         8,
         9},
        {L"  \t addtext: date: 1.2.2003\r\n", {0, 0, 0}, L"date: 1.2.2003", 1, 2, 2003, 0, 0, 0},
        {L"position: 1 1 1\r\nposition: 5 6 7\r\n", {5, 6, 7}, L"", 0, 0, 0, 0, 0, 0},
        {L"date: x\r\ntime: 3\r\n", {0, 0, 0}, L"", 0, 0, 0, 3, 0, 0},
        {L"{\r\nnothing: here\r\n}\r\n", {0, 0, 0}, L"", 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : kCases)
    {
        WriteWideFile(kDir.Path(L"r.bug"), c.lpText);
        // A fresh record for each case, so a value missing from one report cannot be filled by the
        // case before it.
        _SBugData d;
        ASSERT_EQ(ReadBugReport(kDir.Path(L"r.bug").c_str(), d), Res_Ok) << c.lpText;
        EXPECT_TRUE(Near(d.vPosition, c.vPosition)) << c.lpText;
        EXPECT_STREQ(d.szText, c.lpBugText) << c.lpText;
        EXPECT_EQ(d.kTime.wDay, c.d) << c.lpText;
        EXPECT_EQ(d.kTime.wMonth, c.m) << c.lpText;
        EXPECT_EQ(d.kTime.wYear, c.y) << c.lpText;
        EXPECT_EQ(d.kTime.wHour, c.hh) << c.lpText;
        EXPECT_EQ(d.kTime.wMinute, c.mm) << c.lpText;
        EXPECT_EQ(d.kTime.wSecond, c.ss) << c.lpText;
    }
    _SBugData d;
    // A file that cannot be opened is the only case here that returns an error, and the record
    // still holds zeros.
    EXPECT_EQ(ReadBugReport(kDir.Path(L"missing.bug").c_str(), d), Res_Error);
    EXPECT_EQ(d.kTime.wYear, 0);
}

TEST(WorldBugs, FuzzedReportsGiveRecordsWithoutOverrun)
{
    CScratch kDir(L"fuzz");
    // The seeds are a valid wide report and a narrow one with values beyond their types: 1e39
    // exceeds a float, and 99999 and 70000 exceed a WORD. The extra pieces include a run of 2100
    // characters to press on the text buffer.
    fuzztest::CMutator kMutator(
        1180,
        {fuzztest::Wide(Report(L"1 2 3", L"a b c", L"1.2.3", L"4:5:6")),
         fuzztest::Narrow("position: 1e39 -1e39 nan\naddtext: \ndate: 99999.-1.70000\ntime: ::\n")},
        {fuzztest::Narrow("position:"), fuzztest::Narrow("date:"), fuzztest::Narrow("\t\t"),
         fuzztest::Wide(L"addtext: ", false), fuzztest::Narrow(std::string(2100, 'x'))});
    for (int i = 0; i < 300; ++i)
    {
        WriteBytes(kDir.Path(L"f.bug"), kMutator.Next());
        _SBugData d;
        ReadBugReport(kDir.Path(L"f.bug").c_str(), d);
        // The read result is ignored, since a mutated report may be good or bad. What must hold is
        // that the text's terminator lies inside its array.
        EXPECT_LT(wcslen(d.szText), static_cast<size_t>(_SBugData::TextSize));
    }
}

TEST(WorldBugs, DeepFoldersAreWalkedAndLongPathsKeptWhole)
{
    CScratch kDir(L"deep");
    wchar_t szBefore[MAX_PATH] = L"";
    // Relative paths in these tests depend on the current directory, so the walk must leave it as
    // it found it.
    GetCurrentDirectoryW(MAX_PATH, szBefore);
    std::wstring kPath = kDir.Full(L"");
    while (!kPath.empty() && kPath.back() == L'\\')
        kPath.pop_back();
    std::vector<std::wstring> kFolders;
    // Each round adds two characters and the loop stops once the length reaches 252, so at 252 or
    // 253 unless the cap of 100 rounds comes first. "\x.bug" adds six, at most 259, which with the
    // terminator just fits MAX_PATH.
    for (int i = 0; kPath.size() + 8 < MAX_PATH && i < 100; ++i)
    {
        kPath += L"\\d";
        CreateDirectoryW(kPath.c_str(), nullptr);
        kFolders.push_back(kPath);
    }
    WriteBytes(kPath + L"\\x.bug", {'a'});
    const std::vector<std::wstring> k = Walk(kDir.Full(L""));
    ASSERT_EQ(k.size(), 1u);
    EXPECT_EQ(k[0], kPath + L"\\x.bug");
    wchar_t szAfter[MAX_PATH] = L"";
    GetCurrentDirectoryW(MAX_PATH, szAfter);
    EXPECT_STREQ(szAfter, szBefore);
    DeleteFileW((kPath + L"\\x.bug").c_str());
    // Deepest first, because RemoveDirectoryW only removes an empty folder; the file inside had to
    // go before that.
    for (auto i = kFolders.rbegin(); i != kFolders.rend(); ++i)
        RemoveDirectoryW(i->c_str());
    // A path past 260 characters stays whole in its record (an unreadable
    // file: the all-zero record).
    BugList kBugs;
    _CTree kTree;
    const std::wstring kLong(300, L'f');
    kTree.ProcessFile(L"Z:\\nowhere", (kLong + L".bug").c_str(), L".bug", &kBugs);
    ASSERT_EQ(kBugs.GetNumItems(), 1u);
    EXPECT_EQ(kBugs[0]->kFile, L"Z:\\nowhere\\" + kLong + L".bug");
    EXPECT_EQ(kBugs[0]->kTime.wYear, 0);
}

TEST(WorldBugs, TheGridListsDeletesAndPointsTheCamera)
{
    CPanelsWorld kWorld(L"bugs", CPluginSystem::Tab_Bugs);
    CGui_Grid* lpGrid = kWorld->GetBugsGrid();
    ASSERT_NE(lpGrid, nullptr);
    ASSERT_EQ(lpGrid->GetNumColumns(), 6u);
    EXPECT_EQ(kWorld->RefreshBugList(), Res_Ok);
    EXPECT_EQ(lpGrid->GetNumRows(), 0u); // the sample level has no reports

    const std::wstring kFolder = kWorld.Level().Folder();
    WriteWideFile(kFolder + L"\\a.bug", Report(L"10 0 10", L"first", L"3.4.2005", L"6:7:8"));
    // Neither this file nor the empty one holds a usable field, yet each must still get a row,
    // filled with zeros.
    WriteWideFile(kFolder + L"\\b.bug", L"\xFFFF broken");
    WriteBytes(kFolder + L"\\c.bug", {});
    // The tab coming to the front reads the list.
    kWorld->GetTabControl()->ActivateTab(CPluginSystem::Tab_Terrain);
    SendMessageW(Host()->lpToolPage->GetHwnd(), WM_USER + 106, CPluginSystem::Control_Tab, 0);
    kWorld->GetTabControl()->ActivateTab(CPluginSystem::Tab_Bugs);
    // Called directly instead of sent, so that the handler's own result can be checked.
    EXPECT_EQ(kWorld->MessageLoop_Desktop(Host()->lpToolPage->GetHwnd(), WM_USER + 106, CPluginSystem::Control_Tab, 0),
              Res_Ok);
    ASSERT_EQ(lpGrid->GetNumRows(), 3u);
    // Marks "not found". The row of a.bug is searched for by path because the walk's order is not
    // fixed; only the numbering in column 0 is.
    unsigned long dwFirst = 0xFFFFFFFF;
    for (unsigned long r = 0; r < 3; ++r)
    {
        EXPECT_STREQ(lpGrid->GetCell(0, r), std::to_wstring(r).c_str());
        if (std::wstring(lpGrid->GetCell(1, r)).find(L"a.bug") != std::wstring::npos)
            dwFirst = r;
        else
        {
            EXPECT_STREQ(lpGrid->GetCell(2, r), L"0.000000 0.000000 0.000000");
            EXPECT_STREQ(lpGrid->GetCell(4, r), L"0.0.0.");
            EXPECT_STREQ(lpGrid->GetCell(5, r), L"0:0:0");
        }
    }
    ASSERT_NE(dwFirst, 0xFFFFFFFF);
    EXPECT_STREQ(lpGrid->GetCell(2, dwFirst), L"10.000000 0.000000 10.000000");
    EXPECT_STREQ(lpGrid->GetCell(3, dwFirst), L"first");
    EXPECT_STREQ(lpGrid->GetCell(4, dwFirst), L"3.4.2005.");
    EXPECT_STREQ(lpGrid->GetCell(5, dwFirst), L"6:7:8");

    // Selecting the row: the eye 20 units behind the point, direction kept.
    CGraphics_Camera* lpCamera = kWorld.World().GetCamera();
    // This makes the view direction (1, 0, 0). The report lies at (10, 0, 10), so 20 units back
    // along that direction puts the eye at (-10, 0, 10).
    lpCamera->LookAt(CMath_Vector3(0, 0, 10), CMath_Vector3(5, 0, 10));
    lpGrid->SetSelectedRow(dwFirst);
    HWND hPage = kWorld->GetBugsPage()->GetHwnd();
    SendMessageW(hPage, WM_USER + 106, 2, 0);
    EXPECT_TRUE(Near(lpCamera->GetPosition(), CMath_Vector3(-10, 0, 10), 1e-3f));
    EXPECT_TRUE(Near(lpCamera->GetFront(), CMath_Vector3(1, 0, 0), 1e-3f));

    // No asks nothing away; Yes deletes the file and renumbers.
    const std::wstring kText = AnswerWarning(IDNO, [&] { SendMessageW(hPage, WM_USER + 100, 1, 0); });
    EXPECT_EQ(kText, L"This will delete bug from the list. Once deleted, bug cannot be retreived. Are you sure you "
                     L"wish to proceed?");
    EXPECT_TRUE(FileExists(kFolder + L"\\a.bug"));
    AnswerWarning(IDYES, [&] { SendMessageW(hPage, WM_USER + 100, 1, 0); });
    EXPECT_FALSE(FileExists(kFolder + L"\\a.bug"));
    ASSERT_EQ(lpGrid->GetNumRows(), 2u);
    // The last of the two remaining rows must read 1, wherever the deleted row stood.
    EXPECT_STREQ(lpGrid->GetCell(0, 1), L"1");
    // Without a current row "Delete Bug" asks nothing.
    lpGrid->SetSelectedRow(0xFFFFFFFF);
    // Sent without an answering helper: a warning box here would hold up the call until someone
    // closed it.
    SendMessageW(hPage, WM_USER + 100, 1, 0);
    EXPECT_EQ(lpGrid->GetNumRows(), 2u);
}
