// The "Convert Models And Create Hierarchy" dialog worked as a person does:
// typing into the edits, a browse answered by the file dialog, "Ok",
// "Cancel" and Enter.
#include "plugin_entity_import_scenes.h"

#include "core_gui_dialog.h"
#include "core_gui_edit.h"
#include "core_gui_system.h"
#include "core_gui_theme.h"
#include "core_gui_window.h"

#include <cwchar>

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

// The dialog up with its controls, and in front (a click on its caption
// when it came up behind).
bool WaitForDialog(CGui_Dialog& d)
{
    if (!guitest::WaitUntil([&] { return DialogWindow() && IsWindowVisible(DialogWindow()) && ControlWindow(d, 10); },
                            60000))
        return false;
    if (!guitest::WaitUntil([] { return GetForegroundWindow() == DialogWindow(); }, 5000))
    {
        RECT r{};
        GetWindowRect(DialogWindow(), &r);
        guitest::Click(POINT{(r.left + r.right) / 2, r.top + 8});
    }
    return guitest::WaitUntil([] { return GetForegroundWindow() == DialogWindow(); }, 30000);
}

// Closes a dialog the driver left open (the case then fails instead of waiting).
void CloseWhenLeftOpen()
{
    if (!guitest::WaitUntil([] { return DialogWindow() == nullptr; }, 30000))
        PostMessageW(DialogWindow(), WM_CLOSE, 0, 0);
}

// The pointer comes from elsewhere, as a hand's would: a click where the
// pointer already rests (the same place in the dialog before) brings the
// control no move and is not taken.
void ClickControl(CGui_Dialog& d, unsigned long dwID)
{
    const POINT p = Centre(ControlWindow(d, dwID));
    guitest::MoveTo(POINT{p.x - 3, p.y - 3});
    guitest::Click(p);
}

// Types into an edit box as a person does, each key awaited in the box's
// own text (the window text of a toolkit edit stays empty).
bool TypeInto(CGui_Dialog& d, unsigned long dwID, const wchar_t* lpText)
{
    return guitest::TypeIntoEdit(ControlWindow(d, dwID), lpText);
}

std::wstring Text(const CSys_String& s) { return s.Get() ? s.Get() : L""; }
} // namespace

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
    } kCases[] = {{10, -1, L"old ase"}, {9, 1, L"typed"}, {0, 1, L"typed"}}; // 0: a command from the "Ok" window
    for (const auto& k : kCases)
    {
        CGui_Dialog kDialog;
        kDialog.SetUserData(lpStrings);
        INT_PTR r = 0;
        LRESULT lBrush = 0;
        {
            guitest::CDriverThread kDriver([&] {
                if (!WaitForDialog(kDialog))
                    return CloseWhenLeftOpen();
                lBrush = SendMessageW(DialogWindow(), WM_CTLCOLORDLG, 0, 0);
                // Typed keys are taken after posted messages: wait until they arrived.
                TypeInto(kDialog, 1, L"typed");
                guitest::Tap(VK_RETURN); // moves the focus on: the dialog stays, and "Cancel" still cancels
                if (k.dwButton)
                {
                    // Clicked again while the dialog stays (a loaded machine may lose a click).
                    for (int iTry = 0; iTry < 3 && DialogWindow(); ++iTry)
                    {
                        ClickControl(kDialog, k.dwButton);
                        guitest::WaitUntil([] { return DialogWindow() == nullptr; }, 10000);
                    }
                }
                else
                    PostMessageW(DialogWindow(), WM_COMMAND, MAKEWPARAM(9, BN_CLICKED),
                                 reinterpret_cast<LPARAM>(ControlWindow(kDialog, 9)));
                CloseWhenLeftOpen();
            });
            r = kDialog.Create(hOwner, &CDialog_EntityDesign::ConvertModelsDialogProc);
            EXPECT_TRUE(kDriver.Join(30000));
        }
        EXPECT_EQ(r, k.r) << k.dwButton;
        // The dialog's colour is the toolkit theme's brush.
        EXPECT_EQ(reinterpret_cast<HBRUSH>(lBrush), Gui->GetTheme(0)->GetBrush(0)->GetBrush());
        EXPECT_EQ(Text(a), k.lpA) << k.dwButton;
        EXPECT_EQ(Text(c), k.dwButton == 10 ? L"old material" : L""); // the third edit stayed empty
        kDialog.Destroy();
    }
}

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
    INT_PTR r = 0;
    {
        guitest::CDriverThread kDriver([&] {
            if (!WaitForDialog(kDialog))
                return CloseWhenLeftOpen();
            TypeInto(kDialog, 1, L"myscene");
            // Browse for the model: the file dialog opens (clicked again while
            // none comes: a loaded machine may lose a click).
            const auto FileDialogUp = [&] { return kFile.bTyped || FindWindowW(L"#32770", kFile.lpTitle) != nullptr; };
            for (int iTry = 0; iTry < 3; ++iTry)
            {
                ClickControl(kDialog, 5);
                if (guitest::WaitUntil(FileDialogUp, 30000))
                    break;
            }
            guitest::WaitUntil([&] { return kFile.bTyped; }, 60000);
            guitest::WaitUntil([&] { return GetForegroundWindow() == DialogWindow(); }, 30000);
            TypeInto(kDialog, 7, L"rock");
            ClickControl(kDialog, 9);
            CloseWhenLeftOpen();
        });
        guitest::AnswerFileDialog(kFile, [&] {
            r = kDialog.Create(hOwner, &CDialog_EntityDesign::ConvertModelsDialogProc);
            return Res_Ok;
        });
        EXPECT_TRUE(kDriver.Join(120000));
    }
    EXPECT_EQ(r, 1);
    EXPECT_EQ(Text(a), L"myscene");
    const std::wstring kModel = Text(b);
    EXPECT_NE(kModel.find(L"plane_5x5.model"), std::wstring::npos)
        << std::string(kModel.begin(), kModel.end()) << " typed " << kFile.bTyped << " box "
        << std::string(kFile.kMessage.begin(), kFile.kMessage.end());
    EXPECT_EQ(Text(c), L"rock");
    kDialog.Destroy();
}
