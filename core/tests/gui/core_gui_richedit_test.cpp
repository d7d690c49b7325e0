// The rich-text control outside editor mode: the component's library is not
// loaded, so the control cannot be made and every operation refuses.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "core_gui.h"
#include "core_test_gui.h"

using namespace guitest;

TEST(RichEditWithoutComponent, CreateFailsWithTheLogLineAndEveryOperationRefuses)
{
    CHost kHost(40, 40, 200, 150);
    CLogCapture kLog(L"richedit_nocomponent_log.txt");
    CGui_RichEdit* e = kHost.lpWindow->AddRichEdit(3, 1, 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Create(3, 1, 0), Res_Error);
    // The system's own error code for the missing class (1411 under Wine).
    EXPECT_EQ(CreateWindowExW(0, L"Scintilla", L"", WS_CHILD, 0, 0, 1, 1, kHost.Hwnd(), nullptr, nullptr, nullptr),
              nullptr);
    std::wstring kLine = L"Core::CGui_RichEdit: failed to create window (" + std::to_wstring(GetLastError()) + L")";
    EXPECT_TRUE(kLog.Contains(kLine));
    EXPECT_EQ(e->GetEditorHwnd(), nullptr);
    CMath_Color c(0.0f, 0.0f, 0.0f, 1.0f);
    wchar_t szLine[8] = L"x";
    TPArray<CSys_String, 128> kLines;
    EXPECT_EQ(e->SetLexer(1), Res_Error);
    EXPECT_EQ(e->SetStyle(5, L"verdana", 10, 0, 0, 0, c, c), Res_Error);
    EXPECT_EQ(e->SetKeywordList(0, L"a b"), Res_Error);
    EXPECT_EQ(e->SetColors(c, c, c), Res_Error);
    EXPECT_EQ(e->AddLine(L"a"), Res_Error);
    EXPECT_EQ(e->InsertText(L"a"), Res_Error);
    EXPECT_EQ(e->SetLineStyle(0xFFFFFFFF, 1), Res_Error);
    EXPECT_EQ(e->GetLine(0, szLine, 8), Res_Error);
    EXPECT_EQ(e->GetText(1, &kLines), Res_Error);
    EXPECT_EQ(e->Clear(), Res_Error);
    EXPECT_EQ(e->GetNumLines(), 0xFFFFFFFFu);
    EXPECT_EQ(kLines.GetNumItems(), 0u);
}
