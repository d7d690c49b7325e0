// The entity editor's desktop menus: the popups of the tool window's
// "Menu", "Edit", "View" and "Camera" buttons and what each row does. The
// menus only dispatch: files and imports belong to the panels and imports.
//
// Sections: [SECTION] Tables, [SECTION] Opening, [SECTION] Main menu,
// [SECTION] Edit menu, [SECTION] Convert Models And Create Hierarchy,
// [SECTION] View menu, [SECTION] Camera menu.
#include "plugin_entity_shell_system.h"

#include "plugin_entity_dialogs_support.h"

#include "ulmex_tools_ase.h"

#include "core_file_system.h"
#include "core_graphics_system.h"
#include "core_gui_dialog.h"
#include "core_gui_popupmenu.h"
#include "core_gui_sequencer.h"
#include "core_gui_window.h"
#include "core_system_log.h"

#include <string>

// [SECTION] Tables

namespace
{
// Separator is compared with a row's id, so no real row may use this value. NoIcon only ever
// stands in an icon column and is handed to AddItem as it is.
const unsigned long NoIcon = 0xFFFFFFFF;
const unsigned long Separator = 0xFFFFFFFE;

// One row of the main, edit or camera menu. The id is what OpenAtButton gives back, so it ties the
// row to a case in that menu's Execute function. Ids need to be unique within one table only, as
// each menu has its own function.
struct SItem
{
    unsigned long dwID; // Separator: a rule
    const wchar_t* lpText;
    unsigned long dwIcon;
};

// Screen order is free, but ids are not: 28 to 33 must stay a gapless run, because ExecuteFileItem
// turns them into a body preset by subtracting 28.
const SItem kFileMenu[] = {
    {0, L"New", 8},
    {Separator, nullptr, 0},
    {1, L"Load Composite Entity...", 8},
    {2, L"Save Composite Entity As...", 9},
    {15, L"Save Composite Entity", 9},
    {Separator, nullptr, 0},
    {18, L"Load Attachment...", 8},
    {19, L"Save Attachment As...", 9},
    {20, L"Save Attachment", 9},
    {Separator, nullptr, 0},
    {22, L"Load Animated Object...", 8},
    {23, L"Save Animated Object As...", 9},
    {24, L"Save Animated Object", 9},
    {Separator, nullptr, 0},
    {26, L"Look At Figure", NoIcon},
    {27, L"Look At Face", NoIcon},
    {Separator, nullptr, 0},
    {28, L"Female Body, Normal", NoIcon},
    {29, L"Female Body, Fat", NoIcon},
    {30, L"Female Body, Slim", NoIcon},
    {31, L"Male Body, Normal", NoIcon},
    {32, L"Male Body, Fat", NoIcon},
    {33, L"Male Body, Slim", NoIcon},
};

// Ids 2, 3, 4, 5, 8 and 10 have no case in ExecuteEditItem. They fall through its default to
// _ExecuteAnimationItem, so a new row has to be given a case in one of the two.
const SItem kEditMenu[] = {
    {0, L"Import Model...", 81},
    {Separator, nullptr, 0},
    {1, L"Import Hierarchy...", 81},
    {2, L"Import Animation...", 81},
    {3, L"Import Animation 180...", 81},
    {4, L"Import Animations From ASE Files...", 81},
    {Separator, nullptr, 0},
    {5, L"Optimize Animations...", 81},
    {10, L"Add Forced Keys to Empty Lines...", 81},
    {Separator, nullptr, 0},
    {6, L"Import Models...", 81},
    {7, L"Import Models And Smooth Normals...", 81},
    {8, L"Import Hierarchy and Animation...", 81},
    {Separator, nullptr, 0},
    {9, L"Generate Animated Entity Attachment Resources...", 81},
    {Separator, nullptr, 0},
    {101, L"Add Animated Object Attachments to Entity Graph", NoIcon},
    {103, L"Add Animated Object Attachments to Entity Graph Without Body", NoIcon},
    {102, L"Generate Entity Positions From Current Animation", NoIcon},
    {Separator, nullptr, 0},
    {11, L"Convert Models And Create Hierarchy...", 81},
};

// View rows: the icon shows the state (on / off).
struct SViewItem
{
    unsigned long dwID;
    const wchar_t* lpText;
    // Icons for the two states, picked while the menu is built from what GetViewItemState returns.
    unsigned long dwOn, dwOff;
};
// A new row needs either a pair in kNodeTypeRows or a case in both GetViewItemState and
// ExecuteViewItem. Without them it shows its dwOff icon and choosing it changes nothing.
const SViewItem kViewMenu[] = {
    {0, L"Render Without Helpers", 1, NoIcon},
    {Separator, nullptr, 0, 0},
    {1, L"Render Pixel Overdraw", 1, NoIcon},
    {12, L"Show Model Bounding Spheres", 1, NoIcon},
    {Separator, nullptr, 0, 0},
    {2, L"Render Entity Nodes", 1, 60},
    {3, L"Render Mesh Nodes", 1, 60},
    {4, L"Render Sound Nodes", 1, 60},
    {5, L"Render Light Nodes", 1, 60},
    {6, L"Render Effect Nodes", 1, 60},
    {7, L"Render Flare Nodes", 1, 60},
    {8, L"Render Physics Nodes", 1, 60},
    {9, L"Render Area Nodes", 1, 60},
    {15, L"Render Spring System Nodes", 1, 60},
    {18, L"Render Ray System Nodes", 1, 60},
    {19, L"Render Projector System Nodes", 1, 60},
    {20, L"Render Trail Caster Nodes", 1, 60},
    {Separator, nullptr, 0, 0},
    {10, L"Render Wireframe", 1, 0},
    {11, L"Render Body Attachments", 1, 0},
    {Separator, nullptr, 0, 0},
    {13, L"Use Postprocessing", 1, 60},
    {14, L"Render Postprocessing Layers", 1, 60},
};

// Ids 2 to 7 are found in kCameraLooks; the others are cases in ExecuteCameraItem.
const SItem kCameraMenu[] = {
    {0, L"Perspective Camera", 81},
    {1, L"Orthographic Camera", 82},
    {Separator, nullptr, 0},
    {2, L"Left", 238},
    {3, L"Right", 237},
    {4, L"Top", 236},
    {5, L"Bottom", 239},
    {6, L"Front", 239},
    {7, L"Back", 236},
    {Separator, nullptr, 0},
    {8, L"Multisampling On", NoIcon},
    {9, L"Multisampling Off", NoIcon},
    {Separator, nullptr, 0},
    {11, L"Set Camera To Entity Shot Position", NoIcon},
};

// The camera's look-at rows: (id, eye, target).
struct SLook
{
    unsigned long dwID;
    CMath_Vector3 vEye, vTarget;
};
// Top and Bottom aim at z = 0.01 instead of 0. Top looks along (0, -3, 0.01), which is almost but
// not exactly vertical; a view direction parallel to a vertical up axis would leave the sideways
// axis undefined.
const SLook kCameraLooks[] = {
    {2, CMath_Vector3(-5, 2, 0), CMath_Vector3(0, 2, 0)},    {3, CMath_Vector3(5, 2, 0), CMath_Vector3(0, 2, 0)},
    {4, CMath_Vector3(0, 5, 0), CMath_Vector3(0, 2, 0.01f)}, {5, CMath_Vector3(0, -5, 0), CMath_Vector3(0, 2, 0.01f)},
    {6, CMath_Vector3(0, 2, -5), CMath_Vector3(0, 2, 0)},    {7, CMath_Vector3(0, 2, 5), CMath_Vector3(0, 2, 0)},
};

// The node-type rows of the View menu and their node types.
const unsigned long kNodeTypeRows[][2] = {{2, 0},  {3, 1},  {4, 2},  {5, 3},  {6, 4},  {7, 5}, {8, 6},
                                          {9, 7},  {15, 9}, {18, 10}, {19, 11}, {20, 12}};

enum : unsigned long
{
    // Gives the menu class's dismissal value a local name. No row may use it as its id, or
    // choosing that row would count as cancelling.
    NoChoice = CGui_PopupMenu::Dismissed,
};

// Each of these triples is passed to the file dialogs by _ChooseFile in this order: description,
// extension without its dot, folder.
const wchar_t* const kAseFile[3] = {L"ASE File", L"ase", L"_models"};
const wchar_t* const kEntityFile[3] = {L"Entity File", L"entity", L"entities"};
const wchar_t* const kAttachmentFile[3] = {L"Attachment File", L"attachment", L"entities\\kyr\\attachments"};
const wchar_t* const kAnimatedFile[3] = {L"Animated Entity File", L"animatedentity", L"entities\\kyr\\animatedentities"};

// Any non-zero value counts as on, so a flag holding 2 goes to 0 and then to 1.
int Negated(int b) { return b ? 0 : 1; }

// The path with its extension (after the last separator) replaced.
std::wstring WithExtension(const wchar_t* lpPath, const wchar_t* lpExtension)
{
    std::wstring s(lpPath);
    const size_t dwDot = s.find_last_of(L'.');
    const size_t dwSeparator = s.find_last_of(L"\\/");
    // A dot counts only when it stands after the last separator. In "models\body.ase" the dot (11)
    // follows the separator (6) and the ending is cut; in "models\v1.2\body" the dot (9) comes
    // before the separator (11), so nothing is cut and the folder name stays whole.
    if (dwDot != std::wstring::npos && (dwSeparator == std::wstring::npos || dwDot > dwSeparator))
        s.erase(dwDot);
    // The new extension brings its own dot, as in L".txt".
    return s + lpExtension;
}
} // namespace

// [SECTION] Opening

namespace
{
// Taking the table by reference to an array keeps its length in the type, so the range loop below
// needs no separate count that could drift from the table.
template <size_t N> void AddItems(CGui_PopupMenu& kMenu, const SItem (&kItems)[N])
{
    for (const SItem& i : kItems)
    {
        if (i.dwID == Separator)
            kMenu.AddSeparator();
        else
            kMenu.AddItem(i.lpText, L"", i.dwID, i.dwIcon, 0);
    }
}

// Opens the built menu at the lower-left corner of the clicked button; the
// chosen id (NoChoice when cancelled). The menu is destroyed.
unsigned long OpenAtButton(CGui_PopupMenu& kMenu, CGui_Window* lpWindow, unsigned long dwControl)
{
    // Stays all zero when the window has no such control, and the menu then opens at the screen's
    // origin.
    RECT r{0, 0, 0, 0};
    if (CGui_Window* lpButton = lpWindow->GetControl(dwControl))
        GetWindowRect(lpButton->GetHwnd(), &r);
    // Window coordinates are signed and can be negative on a monitor left of or above the primary
    // one. The casts keep the bit pattern, so -100 travels as 4294967196.
    const unsigned long dwChoice =
        kMenu.Open(static_cast<unsigned long>(r.left), static_cast<unsigned long>(r.bottom), 2);
    // The choice is already copied, and the menu is gone before any action runs. A row may
    // therefore open a file dialog or message box without the popup still standing.
    kMenu.Destroy();
    return dwChoice;
}
} // namespace

// The four entry points differ only in the menu number, which _RunMenu uses three times: for the
// title, for the rows and for the function that receives the choice.
Result CPluginSystem::_ExecuteMenu_File(CGui_Window* lpWindow, unsigned long dwControl)
{
    return _RunMenu(lpWindow, dwControl, 0);
}

Result CPluginSystem::_ExecuteMenu_Edit(CGui_Window* lpWindow, unsigned long dwControl)
{
    return _RunMenu(lpWindow, dwControl, 1);
}

Result CPluginSystem::_ExecuteMenu_View(CGui_Window* lpWindow, unsigned long dwControl)
{
    return _RunMenu(lpWindow, dwControl, 2);
}

Result CPluginSystem::_ExecuteMenu_Camera(CGui_Window* lpWindow, unsigned long dwControl)
{
    return _RunMenu(lpWindow, dwControl, 3);
}

// Menu 0 to 3: main, edit, view, camera.
Result CPluginSystem::_RunMenu(CGui_Window* lpWindow, unsigned long dwControl, unsigned long dwMenu)
{
    // Indexed by the menu number. The test below relies on its order: the range check stands
    // before the index, so a number above 3 never reaches the array.
    const wchar_t* const kTitles[4] = {L"MAIN MENU", L"EDIT MENU", L"VIEW MENU", L"CAMERA MENU"};
    CGui_PopupMenu kMenu;
    if (!lpWindow || dwMenu > 3 || kMenu.Create(lpWindow, kTitles[dwMenu]) != Res_Ok)
        return Res_Error;
    if (dwMenu == 0)
        AddItems(kMenu, kFileMenu);
    else if (dwMenu == 1)
        AddItems(kMenu, kEditMenu);
    else if (dwMenu == 3)
        AddItems(kMenu, kCameraMenu);
    else
        for (const SViewItem& i : kViewMenu)
        {
            // The state is read once, while the row is added. The menu is built anew at each
            // opening, so a toggle shows the next time the menu is opened.
            if (i.dwID == Separator)
                kMenu.AddSeparator();
            else
                kMenu.AddItem(i.lpText, L"", i.dwID, GetViewItemState(i.dwID) ? i.dwOn : i.dwOff, 0);
        }
    // Opens the menu and gives back the id only after the popup has been destroyed.
    const unsigned long dwChoice = OpenAtButton(kMenu, lpWindow, dwControl);
    if (dwChoice == NoChoice)
        return Res_Error;
    // The same id means different things in different menus (0 is "New", "Import Model...",
    // "Render Without Helpers" and "Perspective Camera"), so the menu number has to pick the
    // function.
    if (dwMenu == 0)
        ExecuteFileItem(dwChoice);
    else if (dwMenu == 1)
        ExecuteEditItem(dwChoice);
    else if (dwMenu == 2)
        ExecuteViewItem(dwChoice);
    else
        ExecuteCameraItem(dwChoice);
    // The row's own result is dropped here. Callers get the same value for a cancelled menu and
    // for an executed row.
    return Res_Error;
}

// [SECTION] Main menu

int CPluginSystem::_ChooseFile(bool bSave, const wchar_t* const* lpType, wchar_t* lpPath)
{
    // Emptied first, so a dialog that reports success without writing a path still counts as no
    // choice. The buffer must hold CFile_System::BufferSize characters, as the callers' buffers
    // do.
    lpPath[0] = 0;
    // Without a tool window the dialog simply has no owner.
    HWND hOwner = lpToolWindow ? lpToolWindow->GetHwnd() : nullptr;
    const Result r = bSave ? CFile_System::GetSaveName(lpType[0], lpType[1], lpType[2], hOwner, lpPath)
                           : CFile_System::GetLoadName(lpType[0], lpType[1], lpType[2], hOwner, lpPath, 1);
    // The path may be used only after a 1. A cancelled dialog and a failed one both give 0, and
    // the callers treat them alike.
    return r == Res_Ok && lpPath[0] ? 1 : 0;
}

// Yes saves and then creates, No creates at once, and any other answer leaves the entity alone.
Result CPluginSystem::_NewEntity()
{
    HWND hOwner = lpToolWindow ? lpToolWindow->GetHwnd() : nullptr;
    const int iAnswer = MessageBoxW(hOwner, L"Do you wish to save existing entity before proceeding?", L"WARNING!!!",
                                    MB_YESNOCANCEL | MB_ICONQUESTION);
    if (iAnswer == IDYES)
    {
        // A cancelled save dialog, or a save that failed (logged), cancels
        // "New": the entity is kept.
        wchar_t szPath[CFile_System::BufferSize];
        // The left side runs first, so SaveToFile sees the path only after one was chosen.
        if (!_ChooseFile(true, kEntityFile, szPath) || DialogEntityDesign.SaveToFile(szPath) != Res_Ok)
            return Res_Ok;
    }
    else if (iAnswer != IDNO)
        return Res_Ok;
    return DialogEntityDesign.CreateNew();
}

// Rows with a file dialog return Res_Ok when it is cancelled and leave the panel untouched. Rows
// 15, 20 and 24 pass no path; the panel itself has to know where to save.
Result CPluginSystem::ExecuteFileItem(unsigned long dwItem)
{
    // Shared by all cases, and uninitialised until _ChooseFile has run.
    wchar_t szPath[CFile_System::BufferSize];
    switch (dwItem)
    {
        case 0: return _NewEntity();
        case 1: return _ChooseFile(false, kEntityFile, szPath) ? DialogEntityDesign.LoadFromFile(szPath) : Res_Ok;
        case 2: return _ChooseFile(true, kEntityFile, szPath) ? DialogEntityDesign.SaveEntityAs(szPath) : Res_Ok;
        case 15: return DialogEntityDesign.SaveEntity();
        case 18: return _ChooseFile(false, kAttachmentFile, szPath) ? DialogAttachments.LoadFromFile(szPath) : Res_Ok;
        case 19:
            return _ChooseFile(true, kAttachmentFile, szPath) ? DialogAttachments.SaveAttachmentAs(szPath) : Res_Ok;
        case 20: return DialogAttachments.SaveAttachment();
        case 22: return _ChooseFile(false, kAnimatedFile, szPath) ? DialogAnimatedObject.LoadFromFile(szPath) : Res_Ok;
        case 23:
            return _ChooseFile(true, kAnimatedFile, szPath) ? DialogAnimatedObject.SaveAttachmentAs(szPath) : Res_Ok;
        case 24: return DialogAnimatedObject.SaveAttachment();
        // Rows 26 and 27 move the animation camera, not the editor camera. The result is seen only
        // while the track view's camera switch makes Render use that camera. The first looks from
        // 4 units away at height 1, the second from 2 units at height 1.5.
        case 26: return AnimationCamera.LookAt(CMath_Vector3(0, 1, -4), CMath_Vector3(0, 1, 0));
        case 27: return AnimationCamera.LookAt(CMath_Vector3(0, 1.5f, -2), CMath_Vector3(0, 1.5f, 0));
        default: break;
    }
    if (dwItem >= 28 && dwItem <= 33)
    {
        // Maps ids 28 to 33 onto presets 0 to 5: "Male Body, Normal" is 31 and becomes 3. The
        // preset is stored before UpdateEntity so that the update can pick it up.
        dwBodyPreset = dwItem - 28;
        return UpdateEntity();
    }
    return Res_Ok;
}

// [SECTION] Edit menu

int CPluginSystem::_ChooseAseFile(CFileFormat_Ase& kScene, wchar_t* lpPath)
{
    // The file is parsed only after a path was chosen. A cancelled dialog and a file that does not
    // load both give 0, and kScene is ready for an import only after a 1.
    return _ChooseFile(false, kAseFile, lpPath) && kScene.LoadFromFile(lpPath, nullptr) == Res_Ok ? 1 : 0;
}

Result CPluginSystem::_ImportModelFromMenu()
{
    // szFolder is working space for GetPathInWorkingFolder. Both buffers stay alive for as long as
    // the path it returns is in use.
    wchar_t szPath[CFile_System::BufferSize], szFolder[CFile_System::BufferSize];
    const wchar_t* const kModelFile[3] = {L"Model File", L"model", L"models"};
    if (!_ChooseFile(false, kModelFile, szPath))
        return Res_Ok;
    const wchar_t* lpRelative = entitypanels::GetPathInWorkingFolder(szPath, szFolder);
    // A null path means the file was not accepted as lying inside the working folder. Nothing has
    // been changed up to here, so leaving keeps the previous model and edit mode.
    if (!lpRelative)
        return Res_Ok;
    // The model and the edit mode are set before the refresh, so the controls are updated from the
    // new state.
    SetImportedModel(lpRelative);
    GetLevel()->SetCurrentEditMode(0);
    return RefreshControls(lpToolWindow);
}

Result CPluginSystem::_GenerateResourcesFromMenu()
{
    wchar_t szPath[CFile_System::BufferSize], szFolder[CFile_System::BufferSize];
    CFileFormat_Ase kScene;
    if (!_ChooseAseFile(kScene, szPath))
        return Res_Ok;
    // The path is turned into one relative to the working folder because the name of the generated
    // list is derived from it.
    const wchar_t* lpRelative = entitypanels::GetPathInWorkingFolder(szPath, szFolder);
    if (!lpRelative)
        return Res_Ok;
    // The list takes the ASE file's name: "_models\hero.ase" gives "_models\hero.txt". The
    // temporary string lives until the call returns, so its c_str() is valid inside the call but
    // must not be kept longer.
    return DialogEntityDesign.ConvertResourcesForHierarchicalModel(kScene, WithExtension(lpRelative, L".txt").c_str());
}

Result CPluginSystem::ExecuteEditItem(unsigned long dwItem)
{
    wchar_t szPath[CFile_System::BufferSize];
    // Lives only for this call, so an import has to take what it needs from the scene before it
    // returns.
    CFileFormat_Ase kScene;
    switch (dwItem)
    {
        case 0: return _ImportModelFromMenu();
        case 1: return _ChooseAseFile(kScene, szPath) ? DialogEntityDesign.ImportHierarchyFromAse(kScene) : Res_Ok;
        // Both rows write to the same fixed folder and differ only in the flag that row 7 sets for
        // smoothing normals. The null last argument means that no list of written files is
        // collected, unlike in ConvertModelsAndCreateHierarchy.
        case 6:
        case 7:
            if (_ChooseAseFile(kScene, szPath))
                DialogEntityDesign.ImportModelsFromAse(kScene, L"models\\animated3", dwItem == 7 ? 1 : 0, nullptr);
            return Res_Ok;
        case 9: return _GenerateResourcesFromMenu();
        case 11: return _ConvertModelsFromMenu();
        // Rows 101 and 103 share one function; the argument is 1 with the body and 0 without it.
        case 101: return GenerateEntityGraphFromAnimatedObject(1);
        case 103: return GenerateEntityGraphFromAnimatedObject(0);
        case 102: GenerateEntityPositionsFromCurrentAnimation(); return Res_Ok;
        default: return _ExecuteAnimationItem(dwItem);
    }
}

// The rows of the animation import and optimisation (into the track view's sequencer).
Result CPluginSystem::_ExecuteAnimationItem(unsigned long dwItem)
{
    wchar_t szPath[CFile_System::BufferSize];
    CFileFormat_Ase kScene;
    // Fetched on each call rather than stored, so the import works on the sequencer the track view
    // has now.
    CGui_Sequencer* q = DialogTrackView.GetSequencer();
    CDialog_EntityDesign& d = DialogEntityDesign;
    const wchar_t* const kAnimationFile[3] = {L"Animation File", L"animation", L"animations"};
    switch (dwItem)
    {
        case 2:
        case 3:
            if (!_ChooseAseFile(kScene, szPath))
                return Res_Ok;
            // Runs over the node names before the import reads the same scene object, so the
            // import works with whatever the callback made of them.
            kScene.ParseNodeNames(&CDialog_EntityDesign::AseNodeNameCallback, nullptr);
            // Row 3, the "180" row, differs from row 2 only in this last flag.
            return d.ImportAnimationFromAse(kScene, q, dwItem == 3 ? 1 : 0);
        // Rows 4 and 5 hand over the chosen path instead of a parsed scene; the called function
        // does its own loading.
        case 4: return _ChooseFile(false, kAseFile, szPath) ? d.ConvertAseFilesToAnimations(szPath, q) : Res_Ok;
        case 5: return _ChooseFile(false, kAnimationFile, szPath) ? d.OptimizeAnimations(szPath, q) : Res_Ok;
        case 10: return d.AddKeysToEmptyLines(L"", q);
        case 8:
            if (!_ChooseAseFile(kScene, szPath))
                return Res_Ok;
            // One parsed scene serves both steps, the hierarchy first. Its result is not checked,
            // so the animation import runs even if the hierarchy import failed.
            d.ImportHierarchyFromAse(kScene);
            return d.ImportAnimationFromAse(kScene, q, 0);
        default: return Res_Ok;
    }
}

// [SECTION] Convert Models And Create Hierarchy

Result CPluginSystem::_ConvertModelsFromMenu()
{
    CSys_String kAse, kDestination, kMaterial;
    // The dialog procedure reaches the three strings only through this array, so their order (ASE
    // file, destination, material) is a contract with ConvertModelsDialogProc.
    CSys_String* lpStrings[3] = {&kAse, &kDestination, &kMaterial};
    CGui_Dialog kDialog;
    // Must come before Create, which runs the dialog and returns its result; the procedure needs
    // the strings while it runs.
    kDialog.SetUserData(lpStrings);
    HWND hOwner = lpToolWindow ? lpToolWindow->GetHwnd() : nullptr;
    const long long r = kDialog.Create(hOwner, &CDialog_EntityDesign::ConvertModelsDialogProc);
    kDialog.Destroy();
    // -1 leaves without converting. The strings are locals of this method, so they outlive the
    // dialog and can still be read below.
    if (r == -1)
        return Res_Ok;
    return ConvertModelsAndCreateHierarchy(kAse.Get(), kDestination.Get(), kMaterial.Get());
}

namespace
{
// The model files with the default material on every entry, each saved back.
void SetDefaultMaterial(const TPArray<CSys_String>& kWritten, const wchar_t* lpMaterial)
{
    for (unsigned long i = 0; i < kWritten.GetNumItems(); ++i)
    {
        // Declared inside the loop, so no material sets of the previous file carry over into the
        // next one.
        CGraphics_Model kModel;
        // A file that does not load is skipped, and the remaining files are still handled.
        if (kModel.LoadFromFile(kWritten[i]->Get(), nullptr) != Res_Ok)
            continue;
        for (unsigned long s = 0; s < kModel.GetNumMaterialSets(); ++s)
        {
            // May be null; the inner loop tests it in its condition and then does nothing for this
            // set.
            CGraphics_Model::CMaterialList* lpList = kModel.GetMaterialSet(s);
            for (unsigned long m = 0; lpList && m < lpList->kMaterials.GetNumItems(); ++m)
                lpList->kMaterials[m]->kPath = lpMaterial;
        }
        // Saves over the file it was loaded from. The save always runs because it is the left
        // operand; Log only decides whether a failure is reported. A failed save does not stop the
        // loop.
        if (kModel.SaveToFile(kWritten[i]->Get()) != Res_Ok && Log)
            Log->Write(Log_Error, L"...could not save the model: [%s]", kWritten[i]->Get());
    }
}
} // namespace

// Checks everything before it changes anything: first both paths, then the ASE file, then the
// destination folder. Only after that are models written and the graph extended, so an early
// return leaves files and graph as they were.
Result CPluginSystem::ConvertModelsAndCreateHierarchy(const wchar_t* lpAse, const wchar_t* lpDestination,
                                                      const wchar_t* lpMaterial)
{
    // Null and empty are treated alike from here on: no destination means no models are written,
    // and no material means the models keep the ones they were imported with.
    const wchar_t* lpDest = lpDestination ? lpDestination : L"";
    const wchar_t* lpMat = lpMaterial ? lpMaterial : L"";
    // szDrive must start empty. Without a destination it is never filled, and _AddMeshNodes takes
    // the empty string as "no folder".
    wchar_t szFolder[CFile_System::BufferSize], szDrive[CFile_System::BufferSize] = L"";
    // The destination and the material are taken only inside the working folder.
    const wchar_t* lpMaterialInside = lpMat[0] ? entitypanels::GetPathInWorkingFolder(lpMat, szFolder) : L"";
    // A null lpMaterialInside marks a material outside the working folder. An empty one is allowed
    // and stays an empty string, so the two cases remain distinct.
    if ((lpDest[0] && !entitypanels::GetPathInWorkingFolder(lpDest, szFolder)) || !lpMaterialInside)
        return Res_Ok;
    // The check above rules out null here, which std::wstring could not be built from.
    std::wstring kMaterial = lpMaterialInside;
    CFileFormat_Ase kScene;
    if (!lpAse || !lpAse[0] || kScene.LoadFromFile(lpAse, nullptr) != Res_Ok)
        return Res_Ok;
    if (lpDest[0] && CFile_System::PathFromString(CFile_System::Path_DriveAndFolder, lpDest, szDrive) != Res_Ok)
        return Res_Ok;
    if (lpDest[0])
    {
        // Two forms of the folder are needed. The model import takes it without the trailing
        // separator, "D:\game\models\hero", while szDrive keeps it because _AddMeshNodes appends
        // the file name directly.
        std::wstring kModels = szDrive;
        if (!kModels.empty())
            kModels.pop_back(); // the separator
        // Collects the paths of the models the import wrote, so that only those files get the
        // default material.
        TPArray<CSys_String> kWritten;
        DialogEntityDesign.ImportModelsFromAse(kScene, kModels.c_str(), 0, &kWritten);
        if (!kMaterial.empty())
            SetDefaultMaterial(kWritten, kMaterial.c_str());
    }
    // Has to come before _AddMeshNodes, which looks for "Entity" nodes in the graph. It also runs
    // without a destination, when no models were written.
    DialogEntityDesign.ImportHierarchyFromAse(kScene);
    return _AddMeshNodes(szDrive);
}

// Adds one "Mesh" node for each named "Entity" node and links it to that node. The folder is
// either empty or ends with a separator.
Result CPluginSystem::_AddMeshNodes(const wchar_t* lpModelFolder)
{
    CGui_NodeWorkspace* w = DialogEntityDesign.GetNodeWorkspace();
    CDialog_EntityDesign::Graph* g = DialogEntityDesign.GetGraph();
    if (!w || !g)
        return Res_Ok;
    // Looked up once for the whole loop. If the workspace has no such template, the test in the
    // loop skips each node and the graph stays unchanged.
    const unsigned long dwMesh = entitypanels::FindLastTemplate(w, L"Mesh");
    wchar_t szFolder[CFile_System::BufferSize];
    // The loop sees the nodes it adds too (they are "Mesh" nodes, not taken).
    for (unsigned long i = 0; i < g->GetNumItems(); ++i)
    {
        // A node without a name text is treated as having an empty type, because std::wstring must
        // not be built from null.
        const std::wstring kType(g->GetNode(i)->GetName()->Get() ? g->GetNode(i)->GetName()->Get() : L"");
        CSys_Argument* a = g->GetNode(i)->GetDataByName(L"nodename", 0);
        const std::wstring kName(a && a->GetString() ? a->GetString() : L"");
        if (kType != L"Entity" || kName.empty())
            continue;
        // Remembers the count so the new node can be found: with 12 nodes before, the new one is
        // at index 12 and the count must now be 13. Any other count means index n cannot be relied
        // on, and the entity is skipped.
        const unsigned long n = g->GetNumItems();
        if (dwMesh == entitypanels::NoTemplate || w->AddFragmentToNodeWorkspace(dwMesh, 100, 100) != Res_Ok ||
            g->GetNumItems() != n + 1)
            continue;
        CDialog_EntityDesign::Graph::Node* lpNew = g->GetNode(n);
        // Links slot 0 of the new node to entity i, but only if the node has a slot at all.
        if (lpNew->GetNumItems() >= 1)
            lpNew->SetLink(0, i, 0);
        // Folder "D:\game\models\hero\" and node "arm" give "D:\game\models\hero\arm.model"; with
        // an empty folder the result is just "arm.model".
        const std::wstring kFile = std::wstring(lpModelFolder) + kName + L".model";
        // Without a destination the name stands alone (no folder to drop).
        const wchar_t* lpRelative =
            lpModelFolder[0] ? entitypanels::GetPathInWorkingFolder(kFile.c_str(), szFolder) : nullptr;
        // Stores the path relative to the working folder when there is one, and otherwise the
        // string as it was built.
        lpNew->GetDataByName(L"modelfile", 1)->SetString(lpRelative ? lpRelative : kFile.c_str());
        lpNew->GetDataByName(L"materialsetindex", 1)->SetInt(0);
    }
    return Res_Ok;
}

// [SECTION] View menu

int CPluginSystem::GetViewItemState(unsigned long dwItem)
{
    // Node rows are searched first and have no case in the switch: id 5 is found here and asks the
    // level for type 3. ExecuteViewItem searches in the same way, so icon and action stay on the
    // same type.
    for (const auto& r : kNodeTypeRows)
        if (r[0] == dwItem)
            return GetLevel()->GetNodeTypeVisibility(r[1]) ? 1 : 0;
    switch (dwItem)
    {
        case 0: return bRenderWithoutHelpers ? 1 : 0;
        case 1: return bPixelOverdraw ? 1 : 0;
        case 12: return GetLevel()->bShowBoundingSpheres ? 1 : 0;
        case 10: return bWireframe ? 1 : 0;
        case 11: return bBodyAttachments ? 1 : 0;
        case 13: return bUsePostProcessing ? 1 : 0;
        case 14: return bShowPostProcessingLayers ? 1 : 0;
        default: return 0;
    }
}

Result CPluginSystem::ExecuteViewItem(unsigned long dwItem)
{
    // The level keeps these flags itself, so the toggle is passed on and nothing is stored here.
    for (const auto& r : kNodeTypeRows)
        if (r[0] == dwItem)
            return GetLevel()->ToggleNodeTypeVisibility(r[1]);
    CLevel* l = GetLevel();
    switch (dwItem)
    {
        case 0: bRenderWithoutHelpers = Negated(bRenderWithoutHelpers); break;
        case 1: bPixelOverdraw = Negated(bPixelOverdraw); break;
        // Only 1 counts as on here; any other value becomes 1. Negated, used by the other rows,
        // turns every non-zero value into 0.
        case 12: l->bShowBoundingSpheres = l->bShowBoundingSpheres == 1 ? 0 : 1; break;
        case 10: bWireframe = Negated(bWireframe); break;
        // This flag needs UpdateEntity to take effect. The plugin's other flags in this switch are
        // read anew by each frame, so flipping them is enough.
        case 11: bBodyAttachments = Negated(bBodyAttachments); return UpdateEntity();
        case 13: bUsePostProcessing = Negated(bUsePostProcessing); break;
        case 14: bShowPostProcessingLayers = Negated(bShowPostProcessingLayers); break;
        default: break;
    }
    return Res_Ok;
}

// [SECTION] Camera menu

Result CPluginSystem::ExecuteCameraItem(unsigned long dwItem)
{
    // The fixed views come first and change only where the camera looks from and to, not whether
    // it is perspective or orthographic.
    for (const SLook& k : kCameraLooks)
        if (k.dwID == dwItem)
            return EditorCamera.LookAt(k.vEye, k.vTarget);
    switch (dwItem)
    {
        case 0: return EditorCamera.Set3D(1);
        case 1:
            // Set3D(0) makes Render take the view size from the zoom instead of the window. The
            // zoom of 0.003 gives a view 0.03 units wide, since Render multiplies it by 10.
            EditorCamera.Set3D(0);
            return EditorCamera.SetZoom(0.003f);
        // Without a graphics system both multisampling rows do nothing and still report success.
        case 8: return lpGS ? lpGS->SetMultiSampling(8, 0) : Res_Ok;
        case 9: return lpGS ? lpGS->SetMultiSampling(0, 0) : Res_Ok;
        case 11:
            // Sets position and axes one by one to get an exact pose: at z = -2.77, upright,
            // looking along +z. Render later aims the editor camera from its position and front
            // vector, so these two have to be right.
            EditorCamera.SetPosition(CMath_Vector3(0, 0, -2.77f));
            EditorCamera.SetRight(CMath_Vector3(1, 0, 0));
            EditorCamera.SetUp(CMath_Vector3(0, 1, 0));
            return EditorCamera.SetFront(CMath_Vector3(0, 0, 1));
        default: return Res_Ok;
    }
}
