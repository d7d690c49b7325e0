// Property: whatever a gradient file holds (mutated gradients written by the
// editor itself, in UTF-16 and 8-bit form, cut, with bad numbers), reading it
// gives sorted keys of finite times and colours, or an error with a log line,
// and never crashes or hangs; the result paints and takes an inserted key.
// Seeded and bounded.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core_gui.h"
#include "core_gui_gradienteditor.h"
#include "core_test_files.h"
#include "core_test_fuzz.h"
#include "core_test_fuzz_blocktext.h"
#include "core_test_gui.h"

using namespace guitest;

namespace
{
bool Tidy(CGui_GradientEditor& kEditor)
{
    TArray<CGui_GradientEditor::Key>* k = kEditor.GetGradient()->GetData();
    for (unsigned long i = 0; i < k->GetNumItems(); ++i)
    {
        const CGui_GradientEditor::Key& kKey = *(*k)[i];
        if (!std::isfinite(kKey.fTime) || (i > 0 && kKey.fTime < (*k)[i - 1]->fTime))
            return false;
        for (int c = 0; c < 4; ++c)
            if (!std::isfinite(kKey.fValue[c]))
                return false;
    }
    return true;
}

// The editor's protected insertion, reached for the property's last step.
struct SOpenEditor : CGui_GradientEditor
{
    using CGui_GradientEditor::_InsertData;
};
} // namespace

TEST(GuiGradientEditorFuzz, MutatedGradientFiles)
{
    CTestFiles kFiles;
    CHost kHost(40, 40, 500, 140);
    SOpenEditor* lpEditor = static_cast<SOpenEditor*>(kHost.lpWindow->AddGradientEditor(13, 0xF801, 0));
    lpEditor->SetInsets(200, 21, 20, 0);
    lpEditor->SetPosition(0, 0, 500, 120);
    lpEditor->SetMaxRange(1.0f);
    TChannelList<float, 4>* lpGradient = lpEditor->GetGradient();
    for (float t : {0.25f, 0.5f, 0.75f})
    {
        CGui_GradientEditor::Key* k = lpGradient->Add();
        k->fTime = t;
        k->fValue[0] = k->fValue[3] = t;
        k->fValue[1] = k->fValue[2] = 1.0f - t;
    }
    lpGradient->SortData(nullptr);
    std::wstring kSeedPath = kFiles.Path(L"seed.gradient");
    ASSERT_EQ(Res_Ok, lpEditor->SaveGradient(kSeedPath.c_str()));
    fuzztest::Bytes kSeed = CTestFiles::Read(kSeedPath);
    ASSERT_FALSE(kSeed.empty());
    std::vector<fuzztest::Bytes> kFragments;
    for (const wchar_t* p : {L"{\r\n", L"}\r\n", L"addnode: nan 1 0 0 1\r\n", L"addnode: -1e39 0 0 0 0\r\n",
                             L"addnode: 0.5 inf -inf 0 1\r\n", L"addnode: 1e30\r\n", L"addbnodes: 9\r\n",
                             L"addnode: 0.5 1 1 1 1\r\n", L"\t"})
        kFragments.push_back(fuzztest::Wide(p, false));
    fuzztest::CMutator kMutator(3901, {kSeed, fuzztest::EightBit(kSeed)}, kFragments);
    fuzztest::CBounds kBounds;
    int iUntidy = 0;
    for (size_t i = 0; i < 300; ++i)
    {
        std::wstring kPath = kFiles.WithBytes(L"fuzz.gradient", kMutator.Next());
        kBounds.Begin();
        lpEditor->NewGradient();
        lpEditor->LoadGradient(kPath.c_str());
        iUntidy += !Tidy(*lpEditor);
        // Every tenth result is drawn and takes a key in the middle.
        if (i % 10 == 0)
        {
            lpEditor->ForceRedraw();
            lpEditor->_InsertData(340);
            iUntidy += !Tidy(*lpEditor);
            lpEditor->ForceRedraw();
        }
        DeleteFileW(kPath.c_str());
        if (!kBounds.End(i))
            break;
    }
    EXPECT_EQ(0, iUntidy);
}
