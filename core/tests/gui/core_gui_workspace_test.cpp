// The node template file (reading, writing, skins and hue icons, lists added
// from code) and the logical plane (zoom limits, origin area, drag rules,
// the GDI transform checked by the pixels it draws).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "core_file_saver.h"
#include "core_gui.h"
#include "core_gui_nodeworkspace.h"
#include "core_gui_workspace.h"
#include "core_test_files.h"
#include "core_test_gui.h"

using namespace guitest;

namespace
{
// Checks two parts of the node workspace through their public results. The template tests write
// small script files into a scratch folder, load them into a CGui_Workspace2, compare the parsed
// lists with known values, then save the set and compare the text with a golden copy. The plane
// tests drive a CGui_Workspace with wheel messages and real cursor moves and read back its origin
// and units per pixel. The last of them draws through the transform into an off-screen bitmap and
// compares pixels with what LogicalToWindow predicts. In the zoom and drag tests each step starts
// from the state the step before left, so their order matters.
const char* const kTemplates = R"({
addfragment:
{
title: Mix
description: Blends
icon: 3
additionalheight: 4
type: 0
subtype: 1
addout:
{
text: Result
icon: 5
group: 0
}
addin:
{
text: First
icon: 45
group: 2
}
addarg:
{
setname: mode
settype: int
setdata: 2
adduserdata: 0
adduserparam: -1
}
}
addenumlist:
{
addenum: Add
addenum: Subtract
}
addfiledata:
{
title: Texture File
extension: tga
folder: textures
}
addskindata:
{
width: 180
titlecolor: 117
backgroundcolor: 0xeae5ae
selectedcolor: 0x10f5f5d9
}
addskindata:
{
width: 150
titlecolor: 160
backgroundcolor: 0x1
selectedcolor: 0x2
}
}
)";

// Reads a saved file back and drops a leading byte-order mark, so that comparisons start at the
// opening brace.
std::wstring FileText(const std::wstring& kPath)
{
    std::wstring k = logtest::ReadText(kPath.c_str());
    if (!k.empty() && k[0] == 0xFEFF)
        k.erase(0, 1);
    return k;
}

// Strips the indentation so the golden text states the lines only.
std::wstring Unindented(const std::wstring& kText)
{
    std::wstring kOut;
    for (const std::wstring& kLine : logtest::SplitLines(kText))
    {
        // A line of blanks only gives npos, which substr would refuse with an exception; such a
        // line becomes an empty one, so it still counts in the comparison.
        size_t n = kLine.find_first_not_of(L" \t");
        kOut += (n == std::wstring::npos ? L"" : kLine.substr(n)) + L"\n";
    }
    return kOut;
}

// Makes the protected SetUnitsPerPixel callable from the tests. The using-declaration brings in
// its overloads together, so both the two-float and the CMath_Vector2 form can be called.
class CPlane : public CGui_Workspace
{
public:
    using CGui_Workspace::SetUnitsPerPixel;
};
} // namespace

TEST(GuiTemplateFile, ReadsEveryBlockAndWritesWhatItReads)
{
    CTestFiles kFiles;
    std::wstring kPath = kFiles.WithBytes(L"t.nwscript", Ascii(kTemplates));
    CGui_Workspace2 kSet;
    ASSERT_EQ(Res_Ok, kSet.LoadInitDataFromFile(kPath.c_str()));
    ASSERT_EQ(1u, kSet.GetNumFragments());
    CGui_Workspace2::CFragmentItem* t = kSet.GetFragmentList()[0];
    EXPECT_STREQ(L"Mix", t->kTitle.Get());
    EXPECT_STREQ(L"Blends", t->kDescription.Get());
    EXPECT_EQ(4, t->iAdditionalHeight);
    EXPECT_EQ(1u, t->dwSubType);
    ASSERT_EQ(1u, t->kOutputs.GetNumItems());
    ASSERT_EQ(1u, t->kInputs.GetNumItems());
    EXPECT_EQ(2u, t->kInputs[0]->dwGroup);
    EXPECT_EQ(45u, t->kInputs[0]->dwIcon);
    ASSERT_EQ(1u, t->kArguments.GetNumItems());
    // The value comes from "setdata: 2" and is read as a number because the argument's "settype"
    // is int.
    EXPECT_EQ(2, t->kArguments[0]->GetInt());
    // "icon: 3" gives way to the hue icon of skin 1 (hue 160).
    EXPECT_EQ(520u + 160u * 39u / 255u, t->dwIcon);
    ASSERT_EQ(1u, kSet.GetNumEnumLists());
    EXPECT_STREQ(L"Subtract", kSet.GetEnumLists()[0]->kEntries[1]->Get());
    ASSERT_EQ(1u, kSet.GetNumFileLists());
    EXPECT_STREQ(L"tga", kSet.GetFileLists()[0]->kExtension.Get());
    ASSERT_EQ(2u, kSet.GetNumSkins());
    EXPECT_EQ(180, kSet.GetSkins()[0]->iWidth);
    EXPECT_EQ(117u, kSet.GetSkins()[0]->GetHue());
    EXPECT_EQ(160u, kSet.GetSkins()[1]->GetHue());
    // The top byte of 0x10f5f5d9 is the alpha: 0x10 is 16, so 16 / 255 is about 0.063.
    EXPECT_NEAR(16.0f / 255.0f, kSet.GetSkins()[0]->kSelectedColor.a, 1e-6f);

    std::wstring kOut = kFiles.Path(L"out.nwscript");
    // Despite its name this call writes the set to the given path.
    ASSERT_EQ(Res_Ok, kSet.SaveInitDataFromFile(kOut.c_str()));
    // The golden text repeats kTemplates line for line except for the icon: the loaded value is
    // saved, and 520 + 160 * 39 / 255 is 520 + 24 = 544, not the 3 that was read. Colours are
    // written in hexadecimal without leading zeros (0x1), while titlecolor stays decimal.
    const wchar_t* kGolden = L"{\naddfragment:\n{\ntitle: Mix\ndescription: Blends\nicon: 544\nadditionalheight: 4\n"
                             L"type: 0\nsubtype: 1\naddout:\n{\ntext: Result\nicon: 5\ngroup: 0\n}\naddin:\n{\n"
                             L"text: First\nicon: 45\ngroup: 2\n}\naddarg:\n{\nsetname: mode\nsettype: int\nsetdata: 2\n"
                             L"adduserdata: 0\nadduserparam: -1\n}\n}\naddenumlist:\n{\naddenum: Add\naddenum: Subtract\n"
                             L"}\naddfiledata:\n{\ntitle: Texture File\nextension: tga\nfolder: textures\n}\n"
                             L"addskindata:\n{\nwidth: 180\ntitlecolor: 117\nbackgroundcolor: 0xeae5ae\n"
                             L"selectedcolor: 0x10f5f5d9\n}\naddskindata:\n{\nwidth: 150\ntitlecolor: 160\n"
                             L"backgroundcolor: 0x1\nselectedcolor: 0x2\n}\n}\n";
    // Indentation is removed first, so the test fixes the order and content of the lines but not
    // how deep they are indented.
    EXPECT_EQ(std::wstring(kGolden), Unindented(FileText(kOut)));

    // A second load and save must reproduce the first output exactly, indentation included. The
    // icon stays at 544 because it is worked out from the skin's hue again on load, whatever
    // number the file holds.
    CGui_Workspace2 kAgain;
    ASSERT_EQ(Res_Ok, kAgain.LoadInitDataFromFile(kOut.c_str()));
    std::wstring kOut2 = kFiles.Path(L"out2.nwscript");
    ASSERT_EQ(Res_Ok, kAgain.SaveInitDataFromFile(kOut2.c_str()));
    EXPECT_EQ(FileText(kOut), FileText(kOut2));
}

TEST(GuiTemplateFile, SkinsHuesAndDefaults)
{
    CTestFiles kFiles;
    // Each case is the skin part of a script with the number of skins, the hue and the width
    // expected after loading. Fields that are left out or cannot be read fall back: the width to
    // 200, an unreadable title colour to 0. With no skin block at all, one default skin with hue
    // 117 appears.
    struct SCase
    {
        const char* lpSkins;
        unsigned long dwSkins, dwHue;
        int iWidth;
    } kCases[] = {
        {"", 1, 117, 200},                                           // default skin
        {"addskindata:\n{\nwidth: 90\ntitlecolor: 160\n}\n", 1, 160, 90}, // decimal: blue byte is the hue
        {"addskindata:\n{\ntitlecolor: 0xFF00FF\n}\n", 1, 0, 200},    // hexadecimal reads as 0
        {"addskindata:\n{\nwidth: abc\ntitlecolor: 0x\n}\n", 1, 0, 200}, // numbers that do not read
    };
    for (const SCase& c : kCases)
    {
        // The skin text goes after one fragment inside the outer braces, because the hue icon is
        // checked on that fragment. Its "icon: 3" must be replaced in each case.
        std::string kText = std::string("{\naddfragment:\n{\ntitle: A\nicon: 3\n}\n") + c.lpSkins + "}\n";
        std::wstring kPath = kFiles.WithBytes(L"s.nwscript", Ascii(kText));
        CGui_Workspace2 kSet;
        kSet.LoadInitDataFromFile(kPath.c_str());
        ASSERT_EQ(c.dwSkins, kSet.GetNumSkins()) << c.lpSkins;
        CGui_Workspace2::SSkinData* s = kSet.GetSkins()[0];
        EXPECT_EQ(c.dwHue, s->GetHue()) << c.lpSkins;
        EXPECT_EQ(c.iWidth, s->iWidth) << c.lpSkins;
        EXPECT_EQ(CGui_Workspace2::HueIcon(c.dwHue), kSet.GetFragmentList()[0]->dwIcon) << c.lpSkins;
        // Only the hue differs between skins here; the other two arguments are fixed for each
        // colour slot, 175 and 86 for slot 0, 231 and 128 for slot 4.
        EXPECT_EQ(HLSToRGB(static_cast<float>(c.dwHue), 175, 86), s->dwColors[0]);
        EXPECT_EQ(HLSToRGB(static_cast<float>(c.dwHue), 231, 128), s->dwColors[4]);
    }
    // The hue is scaled from 0..255 to 40 icons starting at 520, with integer division: 117 * 39 /
    // 255 is 17, which gives 537. The next two lines are the ends of the range, 520 and 520 + 39 =
    // 559.
    EXPECT_EQ(537u, CGui_Workspace2::HueIcon(117));
    EXPECT_EQ(520u, CGui_Workspace2::HueIcon(0));
    EXPECT_EQ(559u, CGui_Workspace2::HueIcon(255));

    // A missing file: empty set with the default skin, logged.
    CLogCapture kLog(L"ws_missing.log");
    CGui_Workspace2 kMissing;
    // A file that cannot be read is still Res_Ok; the failure shows in the log only, so callers
    // cannot learn of it from the result.
    EXPECT_EQ(Res_Ok, kMissing.LoadInitDataFromFile(L"no_such_folder\\none.nwscript"));
    EXPECT_EQ(0u, kMissing.GetNumFragments());
    ASSERT_EQ(1u, kMissing.GetNumSkins());
    EXPECT_EQ(200, kMissing.GetSkins()[0]->iWidth);
    EXPECT_TRUE(kLog.Contains(L"cannot read the node templates"));
}

TEST(GuiTemplateFile, ListsFromCodeAndFailedWrites)
{
    CGui_Workspace2 kSet;
    TPArray<CSys_String, 128> kStrings;
    // Two complete groups of title, folder and extension, followed by one string that starts a
    // third group without finishing it.
    const wchar_t* kValues[] = {L"T1", L"F1", L"e1", L"T2", L"F2", L"e2", L"lonely"};
    for (const wchar_t* v : kValues)
        *kStrings.Add() = v;
    // One call adds one file list, not one per group. Its fields hold the last complete group (T2,
    // F2, e2), and the leftover "lonely" does not overwrite the title.
    ASSERT_EQ(Res_Ok, kSet.AddFileList(kStrings));
    ASSERT_EQ(1u, kSet.GetNumFileLists());
    EXPECT_STREQ(L"T2", kSet.GetFileLists()[0]->kTitle.Get());
    EXPECT_STREQ(L"F2", kSet.GetFileLists()[0]->kFolder.Get());
    EXPECT_STREQ(L"e2", kSet.GetFileLists()[0]->kExtension.Get());
    // The enum list takes the same strings one by one, so all seven arrive in order, the leftover
    // at index 6. It also shows that AddFileList left the array as it was.
    ASSERT_EQ(Res_Ok, kSet.AddEnumList(kStrings));
    ASSERT_EQ(1u, kSet.GetNumEnumLists());
    ASSERT_EQ(7u, kSet.GetEnumLists()[0]->kEntries.GetNumItems());
    EXPECT_STREQ(L"lonely", kSet.GetEnumLists()[0]->kEntries[6]->Get());

    // The capture has to exist before the save, since the message is logged during that call.
    CLogCapture kLog(L"ws_write.log");
    EXPECT_NE(Res_Ok, kSet.SaveInitDataFromFile(L"no_such_folder\\x\\out.nwscript"));
    EXPECT_TRUE(kLog.Contains(L"cannot write the node templates"));
}

TEST(GuiPlane, ZoomLimitsOriginAreaAndDragRules)
{
    CPlane kPlane;
    // Only the sign of the wheel delta counts: -120 moves 0.1 to 0.6 and -1200 moves 0.6 to 1.1,
    // the same step of 0.5. Turning forward reduces the units per pixel down to the limit of 0.1,
    // so 0.5 - 0.5 stops at 0.1 and a delta of 360 leaves it there.
    struct SNotch
    {
        int iDelta;
        float fExpected;
    } kNotches[] = {{120, 0.5f}, {120, 0.1f}, {360, 0.1f}, {-120, 0.6f}, {-1200, 1.1f}};
    for (const SNotch& n : kNotches)
    {
        // The wheel delta travels in the high word of the first message value. The cast to WORD
        // keeps the bits of a negative delta, so -120 is sent as 0xFF88 and must be read back as a
        // signed 16-bit number.
        kPlane.ProcessMouseWheel(static_cast<unsigned long long>(MAKEWPARAM(0, static_cast<WORD>(n.iDelta))), 0);
        EXPECT_NEAR(n.fExpected, kPlane.GetUnitsPerPixel().x, 1e-5f) << n.iDelta;
        EXPECT_NEAR(n.fExpected, kPlane.GetUnitsPerPixel().y, 1e-5f) << n.iDelta;
    }
    // Forty steps of 0.5 from 1.1 would reach 21.1; the upper limit holds the value at 10.
    for (int i = 0; i < 40; ++i)
        kPlane.ProcessMouseWheel(static_cast<unsigned long long>(MAKEWPARAM(0, static_cast<WORD>(-120))), 0);
    EXPECT_NEAR(10.0f, kPlane.GetUnitsPerPixel().x, 1e-5f);

    // Both coordinates lie outside the allowed area and are pulled to its edge, x from -60000 to
    // -50000 and y from 200000 to 100000, rather than being refused.
    kPlane.SetWorkspaceOrigin(-60000.0f, 200000.0f);
    EXPECT_EQ(-50000.0f, kPlane.GetOrigin().x);
    EXPECT_EQ(100000.0f, kPlane.GetOrigin().y);

    // The protected store refuses a zoom that would divide by zero.
    EXPECT_NE(Res_Ok, kPlane.SetUnitsPerPixel(CMath_Vector2(0.0f, 1.0f)));
    // A refused value leaves the earlier zoom in force.
    EXPECT_NEAR(10.0f, kPlane.GetUnitsPerPixel().x, 1e-5f);
    // One zero axis is enough for a refusal, even though the other axis is valid.
    EXPECT_NE(Res_Ok, kPlane.SetZoom(CMath_Vector2(0.0f, 5.0f)));
}

TEST(GuiPlane, MiddleDragZoomHonoursTheModifiers)
{
    CHost kHost;
    CPlane kPlane;
    kPlane.SetUnitsPerPixel(1.0f, 1.0f);
    HWND h = kHost.Hwnd();
    // The drag calls get no position in their arguments. They follow the real cursor, so each step
    // moves it before calling ProcessDragMove.
    SetCursorPos(100, 100);
    kPlane.ProcessDragStart(h, 0);
    SetCursorPos(100, 150);
    // With Control held and zooming of both axes not switched on, a vertical drag of 50 pixels
    // changes neither axis. The distance is still recorded, which the GetLastDrag check below
    // shows.
    kPlane.ProcessDragMove(h, MK_MBUTTON | MK_CONTROL, 0, 400, 300);
    EXPECT_EQ(1.0f, kPlane.GetUnitsPerPixel().x);
    EXPECT_EQ(1.0f, kPlane.GetUnitsPerPixel().y);
    EXPECT_NEAR(50.0f, kPlane.GetLastDrag().y, 1e-4f);
    SetCursorPos(100, 160);
    // The distance is counted from the last move (150 to 160), not from the start of the drag.
    // Those 10 pixels scale both axes by 1.1; counting from 100 would give a larger change.
    kPlane.ProcessDragMove(h, MK_MBUTTON, 0, 400, 300);
    EXPECT_NEAR(1.1f, kPlane.GetUnitsPerPixel().x, 1e-5f);
    EXPECT_NEAR(1.1f, kPlane.GetUnitsPerPixel().y, 1e-5f);
    // With both axes switched on, Control limits the same 10-pixel drag to y. The factor
    // multiplies the current value: 1.1 * 1.1 = 1.21, while x stays at 1.1.
    kPlane.SetZoomBothAxes(1);
    SetCursorPos(100, 170);
    kPlane.ProcessDragMove(h, MK_MBUTTON | MK_CONTROL, 0, 400, 300);
    EXPECT_NEAR(1.1f, kPlane.GetUnitsPerPixel().x, 1e-5f);
    EXPECT_NEAR(1.21f, kPlane.GetUnitsPerPixel().y, 1e-4f);
    // A pan drag moves the origin against the cursor, only with the capture.
    kPlane.SetUnitsPerPixel(1.0f, 1.0f);
    // The drag starts with the cursor at (100, 170) and moves to (130, 150), that is by (30, -20).
    // At one unit per pixel the origin goes the opposite way, to (-30, 20).
    kPlane.ProcessDragStart(h, 1);
    SetCursorPos(130, 150);
    kPlane.ProcessDragMove(h, 0, 0, 400, 300);
    EXPECT_NEAR(-30.0f, kPlane.GetOrigin().x, 1e-4f);
    EXPECT_NEAR(20.0f, kPlane.GetOrigin().y, 1e-4f);
    // After the drag has ended, a further cursor move must leave the origin alone.
    kPlane.ProcessDragEnd();
    SetCursorPos(200, 200);
    kPlane.ProcessDragMove(h, 0, 0, 400, 300);
    EXPECT_NEAR(-30.0f, kPlane.GetOrigin().x, 1e-4f);
}

TEST(GuiPlane, GraphicsTransformPutsLogicalRectanglesAtTheirPixels)
{
    HDC hScreen = GetDC(nullptr);
    HDC hDC = CreateCompatibleDC(hScreen);
    // The bitmap is made from the screen's context: a new memory context holds a monochrome
    // bitmap, and one made from it would be monochrome too.
    HBITMAP hBitmap = CreateCompatibleBitmap(hScreen, 200, 200);
    ReleaseDC(nullptr, hScreen);
    HGDIOBJ hOld = SelectObject(hDC, hBitmap);
    for (int bReversed = 0; bReversed < 2; ++bReversed)
    {
        CPlane kPlane;
        kPlane.SetWorkspaceOrigin(-30.0f, -20.0f);
        kPlane.SetUnitsPerPixel(0.5f, 0.5f);
        kPlane.SetYReversed(bReversed);
        RECT kAll{0, 0, 200, 200};
        FillRect(hDC, &kAll, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        // The transform stays on the device context until it is restored. Without this pair the
        // pixel reads below and the white fill of the second pass would go through it as well.
        int iSaved = SaveDC(hDC);
        kPlane.SetGraphicsTransform(hDC, 200, 200);
        RECT kLogical{0, 0, 10, 10};
        FillRect(hDC, &kLogical, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        RestoreDC(hDC, iSaved);
        // (0, 0) lands at ((0 + 30) / 0.5, (0 + 20) / 0.5) = (60, 40); 10 units are 20 pixels.
        CMath_Vector2 a = kPlane.LogicalToWindow(0.0f, 0.0f, 200.0f), b = kPlane.LogicalToWindow(10.0f, 10.0f, 200.0f);
        EXPECT_EQ(60.0f, a.x);
        EXPECT_EQ(bReversed ? 160.0f : 40.0f, a.y);
        // With y reversed the rectangle's corners swap: a.y is 200 - 40 = 160 and b.y is 200 - 60
        // = 140. Sorting them gives a top and a bottom edge for both passes, 40..60 or 140..160.
        int y0 = static_cast<int>(a.y < b.y ? a.y : b.y), y1 = static_cast<int>(a.y < b.y ? b.y : a.y);
        // The samples lie a little inside and a little outside the square of 60..80 pixels across,
        // so the exact pixel on which an edge is rounded does not decide the result.
        EXPECT_EQ(0u, PixelOf(hDC, 61, y0 + 1)) << bReversed;
        EXPECT_EQ(0u, PixelOf(hDC, 78, y1 - 2)) << bReversed;
        EXPECT_EQ(0xFFFFFFu, PixelOf(hDC, 58, y0 + 5)) << bReversed;
        EXPECT_EQ(0xFFFFFFu, PixelOf(hDC, 82, y0 + 5)) << bReversed;
        EXPECT_EQ(0xFFFFFFu, PixelOf(hDC, 70, y0 - 3)) << bReversed;
        EXPECT_EQ(0xFFFFFFu, PixelOf(hDC, 70, y1 + 3)) << bReversed;
    }
    // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
    // first.
    SelectObject(hDC, hOld);
    DeleteObject(hBitmap);
    DeleteDC(hDC);
}
