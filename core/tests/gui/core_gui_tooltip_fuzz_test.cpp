// Mutated tooltip files: Load gives Res_Ok for every file that exists, the
// bubble stays within the screen's height and paints, and nothing crashes or
// hangs. Fixed seed; seeds are the sample tooltip files and files written
// here (8-bit and UTF-16), fragments are keywords, arrow words and extreme
// numbers; every input is bounded in time and memory.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core_gui.h"
#include "core_test_fuzz.h"
#include "core_test_gui.h"

using namespace fuzztest;

namespace
{
Bytes ReadBytes(const wchar_t* lpPath)
{
    std::ifstream kFile(lpPath, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(kFile), std::istreambuf_iterator<char>());
}

void WriteBytes(const wchar_t* lpPath, const Bytes& k)
{
    std::ofstream kFile(lpPath, std::ios::binary);
    kFile.write(reinterpret_cast<const char*>(k.data()), static_cast<std::streamsize>(k.size()));
}
} // namespace

TEST(GuiTooltipFuzz, MutatedFilesLoadAndPaintWithinBounds)
{
    guitest::CHost kHost(40, 40, 160, 100);
    guitest::CLogCapture kLog(L"tooltip_fuzz_log.html");
    CGui_Tooltip* lpTip = kHost.lpWindow->AddTooltip(3, GRF_BackColor, 0);
    ASSERT_NE(lpTip, nullptr);
    std::vector<Bytes> kSeeds = {ReadBytes(L"tooltips\\welcome.tooltip"), ReadBytes(L"tooltips\\arrow_leftbottom.tooltip"),
                                 Narrow("addline:\n{\n text: a\n newlines: 2\n font: 8\n}\naddnewline:\n"),
                                 Wide(L"set_arrow_type: rightmiddle\r\naddline:\r\n{\r\n\ttext: wide\r\n\tnewlines: 1\r\n}\r\n")};
    ASSERT_GT(kSeeds[0].size(), 100u);
    std::vector<Bytes> kPieces = {Narrow("addline:\n{\n"), Narrow("}\n"), Narrow("text: "), Narrow("newlines: "),
                                  Narrow("4294967295"), Narrow("font: 99999"), Narrow("color: "), Narrow("1e40 -3"),
                                  Narrow("set_arrow_type: topright\n"), Narrow("flag: font_path\n"), Narrow("\t"),
                                  Narrow("\r"), Narrow("%s%n"), Narrow(std::string(3000, 'y')), Narrow("inset: 99999999\n")};
    CMutator kMutator(3517, kSeeds, kPieces);
    CBounds kBounds(3000);
    int iScreen = GetSystemMetrics(SM_CYSCREEN);
    for (size_t i = 0; i < 300; ++i)
    {
        WriteBytes(L"tooltip_fuzz.tooltip", kMutator.Next());
        lpTip->SetPosition(300, 300, 250, 80);
        kBounds.Begin();
        EXPECT_EQ(lpTip->Load(L"tooltip_fuzz.tooltip"), Res_Ok) << i;
        lpTip->HandleMessages(WM_PAINT, 0, 0);
        if (!kBounds.End(i))
            break;
        RECT k;
        GetWindowRect(lpTip->GetHwnd(), &k);
        EXPECT_LE(k.bottom - k.top, iScreen) << i;
        EXPECT_LE(lpTip->GetArrowType(), 12u);
    }
    DeleteFileW(L"tooltip_fuzz.tooltip");
}
