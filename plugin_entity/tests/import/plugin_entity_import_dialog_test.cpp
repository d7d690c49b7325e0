// The "Convert Models And Create Hierarchy" dialog worked as a person does:
// typing into the edits, a browse answered by the file dialog, "Ok",
// "Cancel" and Enter.
#include "plugin_entity_import_scenes.h"

#include "core_gui_dialog.h"
#include "core_gui_edit.h"
#include "core_gui_window.h"

using namespace entitytest;
using namespace importtest;

namespace
{
const wchar_t* const kTitle = L"Convert Models And Create Hierarchy";

HWND DialogWindow() { return FindWindowW(L"#32770", kTitle); }

HWND ControlWindow(CGui_Dialog& d, unsigned long dwID)
{
    CGui_Window* w = d.GetControl(dwID);
    return w ? w->GetHwnd() : nullptr;
}

POINT Centre(HWND h)
{
    RECT r{};
    GetWindowRect(h, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

HWND FocusOf(HWND hWindow)
{
    GUITHREADINFO k{};
    k.cbSize = sizeof(k);
    GetGUIThreadInfo(GetWindowThreadProcessId(hWindow, nullptr), &k);
    return k.hwndFocus;
}

bool WaitForDialog(CGui_Dialog& d)
{
    return guitest::WaitUntil(
        [&] { return DialogWindow() && IsWindowVisible(DialogWindow()) && ControlWindow(d, 10); }, 10000);
}

void ClickControl(CGui_Dialog& d, unsigned long dwID) { guitest::Click(Centre(ControlWindow(d, dwID))); }

std::wstring Text(const CSys_String& s) { return s.Get() ? s.Get() : L""; }
} // namespace

TEST(EntityImportDialog, TypedBrowsedAndAccepted)
{
    CBooted s;
    HWND hOwner = Host()->lpMainWindow->GetHwnd();
    CSys_String a = L"old ase", b = L"old model", c = L"old material";
    CSys_String* lpStrings[3] = {&a, &b, &c};
    CGui_Dialog kDialog;
    kDialog.SetUserData(lpStrings);
    wchar_t szWorking[MAX_PATH] = L"";
    GetCurrentDirectoryW(MAX_PATH, szWorking);
    guitest::SFileDialogAnswerer kFile;
    kFile.lpTitle = L"Open File";
    kFile.kChoice = std::wstring(szWorking) + L"\\models\\editor\\plane_5x5.model";
    HWND hBeforeEnter = nullptr, hAfterEnter = nullptr;
    INT_PTR r = 0;
    {
        guitest::CDriverThread kDriver([&] {
            if (!WaitForDialog(kDialog))
                return;
            ClickControl(kDialog, 1);
            guitest::Type(L"myscene");
            hBeforeEnter = FocusOf(DialogWindow());
            guitest::Tap(VK_RETURN);
            guitest::WaitUntil([&] { return FocusOf(DialogWindow()) != hBeforeEnter; }, 3000);
            hAfterEnter = FocusOf(DialogWindow());
            ClickControl(kDialog, 5); // browse for the model: the file dialog opens
            guitest::WaitUntil([&] { return kFile.bTyped; }, 10000);
            guitest::WaitUntil([&] { return GetForegroundWindow() == DialogWindow(); }, 10000);
            ClickControl(kDialog, 7);
            guitest::Type(L"rock");
            ClickControl(kDialog, 9);
        });
        guitest::AnswerFileDialog(kFile, [&] {
            r = kDialog.Create(hOwner, &CDialog_EntityDesign::ConvertModelsDialogProc);
            return Res_Ok;
        });
        EXPECT_TRUE(kDriver.Join(30000));
    }
    EXPECT_EQ(r, 1);
    EXPECT_EQ(Text(a), L"myscene");
    EXPECT_NE(Text(b).find(L"plane_5x5.model"), std::wstring::npos) << std::string(Text(b).begin(), Text(b).end());
    EXPECT_EQ(Text(c), L"rock");
    EXPECT_EQ(hBeforeEnter, ControlWindow(kDialog, 1));
    EXPECT_NE(hAfterEnter, hBeforeEnter) << "Enter moves the focus on";
    kDialog.Destroy();
}

TEST(EntityImportDialog, CancelKeepsTheStringsAndOkSkipsMissingOnes)
{
    CBooted s;
    HWND hOwner = Host()->lpMainWindow->GetHwnd();
    CSys_String a = L"old ase", c = L"old material";
    CSys_String* lpStrings[3] = {&a, nullptr, &c};
    struct
    {
        unsigned long dwButton;
        INT_PTR r;
        const wchar_t* lpA;
    } kCases[] = {{10, -1, L"old ase"}, {9, 1, L"typed"}};
    for (const auto& k : kCases)
    {
        CGui_Dialog kDialog;
        kDialog.SetUserData(lpStrings);
        INT_PTR r = 0;
        {
            guitest::CDriverThread kDriver([&] {
                if (!WaitForDialog(kDialog))
                    return;
                ClickControl(kDialog, 1);
                guitest::Type(L"typed");
                ClickControl(kDialog, k.dwButton);
            });
            r = kDialog.Create(hOwner, &CDialog_EntityDesign::ConvertModelsDialogProc);
            EXPECT_TRUE(kDriver.Join(30000));
        }
        EXPECT_EQ(r, k.r);
        EXPECT_EQ(Text(a), k.lpA);
        EXPECT_EQ(Text(c), k.dwButton == 9 ? L"" : L"old material"); // the third edit stayed empty
        kDialog.Destroy();
    }
}
