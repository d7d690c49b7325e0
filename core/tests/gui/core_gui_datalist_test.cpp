// Data list: the tree it builds from its nodes, the argument table drawn on
// the key lines, the stored form written by the block saver and read back,
// and files that end early, hold garbled blocks or huge nodes.
#include <windows.h>

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core_gui.h"
#include "core_test_blocktext.h"
#include "core_test_gui.h"
#include "core_test_guiink.h"

using namespace guitest;

namespace
{
// Adds three nodes: one with a float, an int, a bool and a string, a second of the same name with
// one bool, and one without arguments. The tests count on these numbers and this order, for
// instance for the row heights and for "lamp" at index 3.
void FillNodes(CGui_DataList* lpList)
{
    CSys_DataNode* lpLight = lpList->AddDataNode();
    lpLight->GetName()->operator=(L"light");
    CSys_Argument* lpArgument = lpLight->AddData();
    lpArgument->SetName(L"range");
    lpArgument->SetFloat(2.5f);
    lpArgument = lpLight->AddData();
    lpArgument->SetName(L"count");
    lpArgument->SetInt(-7);
    lpArgument = lpLight->AddData();
    lpArgument->SetName(L"on");
    lpArgument->SetBool(1);
    lpArgument = lpLight->AddData();
    lpArgument->SetName(L"label");
    lpArgument->SetString(L"lamp");
    CSys_DataNode* lpSecond = lpList->AddDataNode();
    lpSecond->GetName()->operator=(L"light");
    lpSecond->AddData()->SetName(L"off");
    lpSecond->GetDataByIndex(0)->SetBool(0);
    lpList->AddDataNode()->GetName()->operator=(L"marker"); // no arguments
}

// The lists get the same ID 9, also when a test makes several, so use the returned pointer and do
// not look one up by ID.
CGui_DataList* MakeList(CHost& kHost)
{
    CGui_DataList* lpList = kHost.lpWindow->AddDataList(9, GRF_BackColor, 0);
    lpList->SetPosition(10, 10, 380, 260);
    return lpList;
}
} // namespace

TEST(GuiDataList, BuildsTheTreeAndDrawsTheArgumentTable)
{
    CHost kHost;
    CGui_DataList* lpList = MakeList(kHost);
    FillNodes(lpList);
    // Builds the tree from the nodes present at this moment, so the nodes have to be filled in
    // first.
    ASSERT_EQ(lpList->AddData(), Res_Ok);
    PumpIdle();
    CGui_Tree* lpTree = lpList->GetDataTree();
    ASSERT_NE(lpTree, nullptr);
    // The tree takes up the whole area of the list.
    EXPECT_EQ(lpTree->GetWidth(), 380);
    EXPECT_EQ(lpTree->GetHeight(), 260);
    TTree<SGui_TreeData>::CTreeFolder* lpRoot = lpTree->GetTree()->GetRootFolder();
    ASSERT_EQ(lpRoot->kSubFolders.GetNumItems(), 2ul);
    TTree<SGui_TreeData>::CTreeFolder* lpLights = lpRoot->kSubFolders[0];
    ASSERT_EQ(lpLights->kKeys.GetNumItems(), 2ul); // two nodes of one name, one folder
    // The key line is 20 pixels high per argument: four give 80, the single one of the second node
    // gives 20.
    EXPECT_EQ(lpLights->kKeys[0]->iHeight, 80);
    EXPECT_EQ(lpLights->kKeys[1]->iHeight, 20);
    EXPECT_EQ(lpLights->kKeys[0]->dwFlags, static_cast<unsigned long>(GTF_Disabled));
    // The key's own text is a blank, which leaves the line free for the table drawn on it.
    EXPECT_EQ(std::wstring(lpLights->kKeys[0]->kKeyName.Get()), L" ");
    EXPECT_EQ(lpRoot->kSubFolders[1]->kKeys[0]->iHeight, 0); // drawn with the tree's line height
    // light (20), 80, 20, marker (20), 20.
    EXPECT_EQ(lpTree->GetScrollbar(0)->GetNumItems(), 160ul);

    // Rows of the first node start at y 20: names at x 30, values at x 230.
    lpTree->ForceRedraw();
    HWND h = lpTree->GetHwnd();
    // Names and values have different colours, so the two columns can be found separately. The
    // area covers the 80 pixel key line below the folder line.
    SInkBox kNames = InkIn(h, Rgb(120, 120, 100), 26, 21, 224, 100);
    ASSERT_GT(kNames.iCount, 0);
    EXPECT_GE(kNames.iLeft, 30);
    // A glyph may begin a little to the right of the pen position, so up to 3 pixels are allowed.
    EXPECT_LT(kNames.iLeft, 34);
    SInkBox kValues = InkIn(h, Rgb(0, 0, 0), 226, 21, 360, 100);
    ASSERT_GT(kValues.iCount, 0);
    EXPECT_GE(kValues.iLeft, 230);
    EXPECT_LT(kValues.iLeft, 234);
    EXPECT_EQ(WindowPixel(h, 10, 50), Rgb(245, 245, 217)); // the gutter
    HDC hDC = GetDC(h);
    CGui_Font* lpFont = kHost.lpTheme->GetFont(0);
    // The expected texts show how the types are written: a float with six decimals, a bool as a
    // word.
    const wchar_t* lpValues[4] = {L"2.500000", L"-7", L"true", L"lamp"};
    for (int i = 0; i < 4; ++i)
    {
        // Row i lies 20 * i pixels below the first, so row 2 is scanned from y 61 to 80.
        SInkBox kRow = InkIn(h, Rgb(0, 0, 0), 226, 21 + 20 * i, 360, 40 + 20 * i);
        int iText = TextWidth(lpFont, hDC, lpValues[i]);
        EXPECT_LE(kRow.iRight - kRow.iLeft + 1, iText) << i; // ink within the advance
        // The ink is narrower than the measured width by the blank space at both ends of the text;
        // 8 pixels are allowed for that.
        EXPECT_GE(kRow.iRight - kRow.iLeft + 1, iText - 8) << i;
    }
    ReleaseDC(h, hDC);
    // The row of the second node begins at 20 + 80 = 100. Its bool is 0, which must still be drawn
    // as text and not left blank.
    SInkBox kFalse = InkIn(h, Rgb(0, 0, 0), 226, 101, 360, 120);
    EXPECT_GT(kFalse.iCount, 0);
}

TEST(GuiDataList, StoredFormRoundTrips)
{
    CHost kHost;
    CGui_DataList* lpEmpty = MakeList(kHost);
    blocktext::TempFile kEmptyFile(L"datalist_empty.txt");
    // A list without nodes still writes its pair of braces.
    EXPECT_EQ(blocktext::Stripped(blocktext::Save(*lpEmpty, kEmptyFile)), (blocktext::Lines{L"{", L"}"}));

    CGui_DataList* lpSmall = MakeList(kHost);
    CSys_DataNode* lpNode = lpSmall->AddDataNode();
    *lpNode->GetName() = L"n";
    lpNode->AddData()->SetName(L"k");
    lpNode->GetDataByIndex(0)->SetInt(3);
    *lpSmall->AddDataNode()->GetName() = L"m";
    blocktext::TempFile kSmallFile(L"datalist_small.txt");
    // The whole sequence is compared, so the order of the lines is part of the stored form. A node
    // without arguments still writes its count of 0, and unset user values are written as -1.
    const blocktext::Lines kGolden = {L"{",         L"addfragment:", L"{",        L"name: n",
                                      L"arguments: 1", L"addarg:",    L"{",        L"setname: k",
                                      L"settype: int", L"setdata: 3", L"adduserdata: -1", L"adduserparam: -1",
                                      L"}",         L"}",            L"addfragment:", L"{",
                                      L"name: m",   L"arguments: 0", L"}",        L"}"};
    EXPECT_EQ(blocktext::Stripped(blocktext::Save(*lpSmall, kSmallFile)), kGolden);

    CGui_DataList* lpList = MakeList(kHost);
    FillNodes(lpList);
    blocktext::TempFile kFile(L"datalist_golden.txt");
    blocktext::Lines kLines = blocktext::Stripped(blocktext::Save(*lpList, kFile));
    ASSERT_GE(kLines.size(), 4u);
    EXPECT_EQ(kLines.front(), L"{");
    EXPECT_EQ(kLines[1], L"addfragment:");
    EXPECT_EQ(kLines[2], L"{");
    EXPECT_EQ(kLines[3], L"name: light");
    EXPECT_EQ(kLines[4], L"arguments: 4");
    EXPECT_EQ(kLines.back(), L"}");
    int iFragments = 0;
    for (const std::wstring& kLine : kLines)
        iFragments += kLine == L"addfragment:" ? 1 : 0;
    // One such line is written per node, also for the two that share a name.
    EXPECT_EQ(iFragments, 3);

    // Read back inside a caller's block: the list ends at its own brace and
    // the caller's next line stays unread.
    blocktext::Lines kWrapped = blocktext::ReadLines(kFile);
    // Stands for the next line of a file in which the list is only one block among others.
    kWrapped.push_back(L"after: 1");
    blocktext::TempFile kCaller(L"datalist_caller.txt");
    blocktext::WriteLines(kCaller, kWrapped);
    CFile_Parser kParser;
    ASSERT_EQ(kParser.Load(kCaller.Path(), 0), Res_Ok);
    CGui_DataList* lpRead = MakeList(kHost);
    EXPECT_EQ(lpRead->Load(&kParser, nullptr), Res_Ok);
    wchar_t szNext[Parser_LineSize];
    do // the parser hands out the LF of a CR LF as an empty line
        ASSERT_EQ(kParser.GetBlockLine(szNext), Res_Ok);
    while (!szNext[0]);
    EXPECT_EQ(std::wstring(szNext), L"after: 1");
    // Loading names the list after the file it was read from.
    EXPECT_EQ(std::wstring(lpRead->GetName()), std::wstring(kCaller.Path()));
    ASSERT_EQ(lpRead->GetNumData(), 3ul);
    EXPECT_EQ(lpRead->GetDataNode(0)->GetNumData(), 4ul);
    EXPECT_EQ(std::wstring(lpRead->GetDataNode(0)->GetDataByIndex(3)->GetString()), L"lamp");
    EXPECT_EQ(std::wstring(lpRead->GetDataNode(2)->GetName()->Get()), L"marker");
    blocktext::TempFile kAgain(L"datalist_again.txt");
    // Saving the list that was read must give the first file's lines again, so names, types,
    // values and order all survive the round trip.
    EXPECT_EQ(blocktext::Stripped(blocktext::Save(*lpRead, kAgain)), kLines);
}

TEST(GuiDataList, TruncatedGarbledAndHugeFiles)
{
    CHost kHost;
    CGui_DataList* lpList = MakeList(kHost);
    CLogCapture kLog(L"datalist_log.txt");
    // The second node is cut off after its name. Both nodes are kept, and the log tells that the
    // closing brace was missing.
    blocktext::Lines kTruncated = {L"{", L"addfragment:", L"{", L"name: a", L"}", L"addfragment:", L"{", L"name: b"};
    blocktext::LoadLines(*lpList, kTruncated, L"datalist_truncated.txt");
    EXPECT_EQ(lpList->GetNumData(), 2ul);
    EXPECT_TRUE(kLog.Contains(L"datalist_truncated.txt ended before the list's closing brace (2 nodes read)"));

    // Keywords with something added, a line of several braces and a name without a value. How much
    // of this is read is left open; only an upper limit is checked.
    blocktext::Lines kGarbled = {L"{", L"addfragment: x", L"addfragment:", L"}}}", L"addfragmentx:", L"{",
                                 L"name:", L"addarg:", L"}", L"}"};
    blocktext::LoadLines(*lpList, kGarbled, L"datalist_garbled.txt");
    EXPECT_LE(lpList->GetNumData(), 2ul);
    // The tree must also be buildable from whatever such a file left in the list.
    lpList->AddData();

    blocktext::Lines kHuge = {L"{", L"addfragment:", L"{", L"name: many", L"arguments: 5000"};
    for (int i = 0; i < 5000; ++i)
    {
        kHuge.push_back(L"addarg:");
        kHuge.push_back(L"{");
        kHuge.push_back(L"name: a" + std::to_wstring(i));
        kHuge.push_back(L"}");
    }
    kHuge.push_back(L"}");
    kHuge.push_back(L"}");
    blocktext::LoadLines(*lpList, kHuge, L"datalist_huge.txt");
    // The same list held nodes from the files before, so a count of 1 also shows that loading
    // replaces the old nodes.
    ASSERT_EQ(lpList->GetNumData(), 1ul);
    EXPECT_EQ(lpList->GetDataNode(0)->GetNumData(), 5000ul);
    EXPECT_EQ(lpList->AddData(), Res_Ok);
    // Scrolls to the middle of the one key line, which is 100000 pixels high, so that the redraw
    // has to begin deep inside the table.
    lpList->GetDataTree()->SetScrollbarPosition(50000);
    lpList->GetDataTree()->ForceRedraw();
    // One folder line of 20 plus 5000 rows of 20 gives 100020.
    EXPECT_EQ(lpList->GetDataTree()->GetScrollbar(0)->GetNumItems(), 20ul + 20ul * 5000);
}

// Property: Load of any mutation of a stored list gives nodes or a log
// line, never a crash or a hang; the tree is rebuilt and drawn after each.
TEST(GuiDataList, FuzzedFilesNeverCrash)
{
    CHost kHost;
    CGui_DataList* lpSource = MakeList(kHost);
    FillNodes(lpSource);
    blocktext::TempFile kSeed(L"datalist_seed.txt");
    const blocktext::Lines kSeedLines = blocktext::Save(*lpSource, kSeed);
    // The draw below takes an index modulo 12, so that number has to follow the length of this
    // table.
    const wchar_t* kPieces[] = {L"{", L"}", L"addfragment:", L"addarg:", L"name: ", L"type: 9", L"value: x",
                                L"arguments: -1", L"", L"\t\t", L"type: 4", L"addfragment: {"};
    CGui_DataList* lpList = MakeList(kHost);
    // With a fixed seed the generator gives the same series in each run, so a failing round can be
    // repeated.
    std::mt19937 kRandom(20261217);
    CLogCapture kLog(L"datalist_fuzz_log.txt");
    for (int iRound = 0; iRound < 150; ++iRound)
    {
        // Starts again from the stored lines, so mutations do not pile up over the rounds.
        blocktext::Lines kLines = kSeedLines;
        int iMutations = 1 + static_cast<int>(kRandom() % 6);
        // A truncation can leave no lines at all, and the modulo by the size below would then
        // divide by zero.
        for (int m = 0; m < iMutations && !kLines.empty(); ++m)
        {
            size_t i = kRandom() % kLines.size();
            switch (kRandom() % 4)
            {
            case 0:
                kLines.erase(kLines.begin() + static_cast<long>(i));
                break;
            case 1:
                kLines.insert(kLines.begin() + static_cast<long>(i), kPieces[kRandom() % 12]);
                break;
            case 2:
                // Keeps a random beginning of the line. The + 1 allows the whole line to stay and
                // avoids a modulo by zero for an empty one.
                kLines[i] = kLines[i].substr(0, kRandom() % (kLines[i].size() + 1));
                break;
            default:
                kLines.resize(i); // truncated
                break;
            }
        }
        blocktext::LoadLines(*lpList, kLines, L"datalist_fuzz.txt");
        // The seed holds 3 nodes and a round makes at most 6 changes, so 20 leaves plenty of room.
        // Nodes that piled up from round to round would soon pass it.
        ASSERT_LE(lpList->GetNumData(), 20ul);
        lpList->AddData();
    }
    lpList->GetDataTree()->ForceRedraw();
}
