// The commands of the tool window's menus: saving and the map folder, the
// whole-map and per-sector edits with their questions and file dialogs,
// the blank map layer images, and the view, shadow and statistics
// switches.
#include <shlobj.h>
#include <windows.h>

#include <string>

#include "core_audio_system.h"
#include "core_file_system.h"
#include "core_graphics_framebuffer.h"
#include "core_graphics_system.h"
#include "core_gui_window.h"
#include "core_system_log.h"
#include "core_system_loglevels.h"
#include "core_system_streamer.h"
#include "core_system_timer.h"
#include "plugin_world.h"
#include "ulmex_kyr_terrain.h"
#include "ulmex_shadowrenderer.h"
#include "ulmex_sortrenderer.h"

namespace
{
// Turns the number of a chosen menu item into a change of the world, the map's files or a display
// setting. The file commands share strMapFolder, a path below the working folder: opening and Save
// As set it, and the edit info file and layer images are placed under it. Edit commands are rows
// of a table searched by number; a row asks its question or opens its file dialog, then runs its
// action on the world data and the sector selection. View, shadow and statistics commands flip or
// set values at once, and numbers they do not know change nothing.
const wchar_t* const Warning = L"WARNING!!!";
const wchar_t* const ConfirmErase =
    L"This will irreversibly erase materials on the entire map. Are you sure you wish to proceed?";
const wchar_t* const ConfirmResetHeights =
    L"This will irreversibly reset heights on the entire map. Are you sure you wish to proceed?";
const wchar_t* const ConfirmResetSelected =
    L"This will irreversibly reset heights in the selected sectors. Are you sure you wish to proceed?";
const wchar_t* const ConfirmSetHeights =
    L"This will irreversibly set heights on the entire map. Are you sure you wish to proceed?";
const wchar_t* const ConfirmRemoveAll =
    L"This will irreversibly remove all entities. Are you sure you wish to proceed?";
const wchar_t* const ConfirmRemoveSelected =
    L"This will irreversibly remove all entities from selected sectors. Are you sure you wish to proceed?";
// Shown by both the open command and Save As when RelativeFolder gives back an empty string.
const wchar_t* const WrongFolder =
    L"You cannot save maps in folder other than maps folder in your main engine directory.";
// Pixels along one side of a sector in the layer images.
const unsigned long TileSize = 256;
// At 255 sectors a side has 255 * 256 = 65280 pixels, still within 65535; one sector more gives
// 65536, which no longer fits.
const unsigned long MaxLayerSectors = 255; // a TGA side is 16 bits
const int MaxCaptureFrames = 1000;         // a capture whose view never draws ends here

// What a command opens to get a path before it acts. It is looked at only when the command has no
// question, so a row with both would only ask.
enum Dialog
{
    Dialog_None,
    Dialog_Load,
    Dialog_Save
};

// One Edit command: its question or file dialog and its action on the
// world data (the path when a dialog chose one).
struct SEditCommand
{
    // The number the menu sends. The rows are searched for it, so it need not match the position
    // in the table.
    unsigned long dwID;
    // Null when nothing is asked. Otherwise the action runs only if the answer is Yes.
    const wchar_t* lpQuestion;
    Dialog eDialog;
    // Description and extension are handed to the file dialog and are null in the rows that open
    // none.
    const wchar_t* lpDescription;
    const wchar_t* lpExtension;
    // A plain function pointer, so the lambdas in the table cannot capture the plugin; whatever an
    // action needs must come through these three arguments. The path is an empty string when no
    // dialog was opened.
    Result (*fAction)(CWorldData& w, TMatrix<int>* s, const wchar_t* p);
};

// Fills the action column of a row without an edit of its own, so fAction is set in every row and
// can be called without a test.
Result Nothing(CWorldData&, TMatrix<int>*, const wchar_t*) { return Res_Ok; }

// The numbers must stay unique, because the search runs through the whole table and the last row
// with a number would win. The order of the rows is free, which is why 26 and 27 can stand next to
// 3.
const SEditCommand kEditCommands[] = {
    {0, ConfirmErase, Dialog_None, nullptr, nullptr,
     [](CWorldData& w, TMatrix<int>*, const wchar_t*) {
         // The material is read when the command runs, so the fill uses whichever one is selected
         // in the terrain editor at that moment.
         return w.GetTerrainEditor()->Edit_FillMap(w.GetTerrainEditor()->GetMaterial());
     }},
    {1, ConfirmErase, Dialog_None, nullptr, nullptr,
     [](CWorldData& w, TMatrix<int>*, const wchar_t*) { return w.GetTerrainEditor()->Edit_FillMap(0); }},
    {2, ConfirmErase, Dialog_None, nullptr, nullptr,
     [](CWorldData& w, TMatrix<int>*, const wchar_t*) { return w.GetTerrainEditor()->Edit_FillMap(0xFFFFFFFF); }},
    {3, ConfirmResetHeights, Dialog_None, nullptr, nullptr,
     [](CWorldData& w, TMatrix<int>*, const wchar_t*) { return w.GetTerrainEditor()->Edit_SetHeightsTo(0.0f); }},
    {26, ConfirmResetSelected, Dialog_None, nullptr, nullptr,
     [](CWorldData& w, TMatrix<int>* s, const wchar_t*) {
         // Takes the sector selection, where row 3 above sets the heights of the whole map to the
         // same 0.0.
         return w.GetTerrainEditor()->Edit_SetHeightsToInSelectedSectors(0.0f, s);
     }},
    {27, ConfirmSetHeights, Dialog_None, nullptr, nullptr,
     [](CWorldData& w, TMatrix<int>*, const wchar_t*) { return w.GetTerrainEditor()->Edit_SetHeightsTo(-1.0f); }},
    {4, ConfirmRemoveAll, Dialog_None, nullptr, nullptr,
     [](CWorldData& w, TMatrix<int>*, const wchar_t*) { return w.GetLevelEditor()->EvictAllSectors(); }},
    {25, ConfirmRemoveSelected, Dialog_None, nullptr, nullptr,
     [](CWorldData& w, TMatrix<int>* s, const wchar_t*) {
         // The selected-sector counterpart of row 4: the selection is passed on, so an action that
         // ignores s works on the whole map.
         return w.GetLevelEditor()->EvictAllSectorsFromSpecifiedSectors(s);
     }},
    {5, nullptr, Dialog_Load, L"Terrain Texture", L"tga",
     [](CWorldData& w, TMatrix<int>*, const wchar_t* p) { return w.GetTerrainEditor()->Terrain_ImportFromTexture(p); }},
    {6, nullptr, Dialog_Save, L"Terrain Texture", L"tga",
     [](CWorldData& w, TMatrix<int>*, const wchar_t* p) { return w.GetTerrainEditor()->Terrain_ExportToTexture(p); }},
    {7, nullptr, Dialog_Load, L"Entity List", L"txt",
     [](CWorldData& w, TMatrix<int>* s, const wchar_t* p) {
         // Rows 7 to 22 come in pairs that call the same method and differ only in the last
         // argument: 0 for the lower number, 1 for the higher. A change to one row of a pair
         // usually belongs in the other too.
         return w.GetLevelEditor()->ImportEntitiesToSelectedSectorsToFile(p, s, 0);
     }},
    {8, nullptr, Dialog_Load, L"Entity List", L"txt",
     [](CWorldData& w, TMatrix<int>* s, const wchar_t* p) {
         return w.GetLevelEditor()->ImportEntitiesToSelectedSectorsToFile(p, s, 1);
     }},
    {9, nullptr, Dialog_Save, L"Entity List", L"txt",
     [](CWorldData& w, TMatrix<int>* s, const wchar_t* p) {
         return w.GetLevelEditor()->ExportEntitiesFromSelectedSectorsToFile(p, s, 0);
     }},
    {10, nullptr, Dialog_Save, L"Entity List", L"txt",
     [](CWorldData& w, TMatrix<int>* s, const wchar_t* p) {
         return w.GetLevelEditor()->ExportEntitiesFromSelectedSectorsToFile(p, s, 1);
     }},
    {11, nullptr, Dialog_Load, L"Terrain Heights File", L"txt",
     [](CWorldData& w, TMatrix<int>* s, const wchar_t* p) { return w.GetTerrainEditor()->ImportHeightsTxt(p, s, 0); }},
    {12, nullptr, Dialog_Load, L"Terrain Heights File", L"txt",
     [](CWorldData& w, TMatrix<int>* s, const wchar_t* p) { return w.GetTerrainEditor()->ImportHeightsTxt(p, s, 1); }},
    {13, nullptr, Dialog_Save, L"Terrain Heights File", L"txt",
     [](CWorldData& w, TMatrix<int>* s, const wchar_t* p) {
         return w.GetTerrainEditor()->ExportHeightsToTxt(p, s, 0);
     }},
    {14, nullptr, Dialog_Save, L"Terrain Heights File", L"txt",
     [](CWorldData& w, TMatrix<int>* s, const wchar_t* p) {
         return w.GetTerrainEditor()->ExportHeightsToTxt(p, s, 1);
     }},
    {15, nullptr, Dialog_Load, L"Terrain Cache Txt File", L"txt",
     [](CWorldData& w, TMatrix<int>* s, const wchar_t* p) { return w.GetTerrainEditor()->ImportFromTxt(p, s, 0); }},
    {16, nullptr, Dialog_Load, L"Terrain Cache Txt File", L"txt",
     [](CWorldData& w, TMatrix<int>* s, const wchar_t* p) { return w.GetTerrainEditor()->ImportFromTxt(p, s, 1); }},
    {17, nullptr, Dialog_Save, L"Terrain Cache Txt File", L"txt",
     [](CWorldData& w, TMatrix<int>* s, const wchar_t* p) { return w.GetTerrainEditor()->ExportToTxt(p, s, 0); }},
    {18, nullptr, Dialog_Save, L"Terrain Cache Txt File", L"txt",
     [](CWorldData& w, TMatrix<int>* s, const wchar_t* p) { return w.GetTerrainEditor()->ExportToTxt(p, s, 1); }},
    {19, nullptr, Dialog_Load, L"AI System Data File", L"txt",
     [](CWorldData& w, TMatrix<int>* s, const wchar_t* p) {
         return w.GetAISystemEditor()->ImportAIDataFromSelectedSectorsFromFile(p, s, 0);
     }},
    {20, nullptr, Dialog_Load, L"AI System Data File", L"txt",
     [](CWorldData& w, TMatrix<int>* s, const wchar_t* p) {
         return w.GetAISystemEditor()->ImportAIDataFromSelectedSectorsFromFile(p, s, 1);
     }},
    {21, nullptr, Dialog_Save, L"AI System Data Txt File", L"txt",
     [](CWorldData& w, TMatrix<int>* s, const wchar_t* p) {
         return w.GetAISystemEditor()->ExportAIDataFromSelectedSectorsToFile(p, s, 0);
     }},
    {22, nullptr, Dialog_Save, L"AI System Data Txt File", L"txt",
     [](CWorldData& w, TMatrix<int>* s, const wchar_t* p) {
         return w.GetAISystemEditor()->ExportAIDataFromSelectedSectorsToFile(p, s, 1);
     }},
    {23, nullptr, Dialog_Load, L"Dungeon Layout Texture", L"tga",
     [](CWorldData& w, TMatrix<int>*, const wchar_t* p) { return w.GetLevelEditor()->ImportLayoutFromTexture(p); }},
    {24, nullptr, Dialog_None, nullptr, nullptr, Nothing},
};

// Any value other than 0 counts as on and becomes 0, so the result is always exactly 0 or 1 even
// if the switch held something else.
int Toggle(int b) { return b == 0 ? 1 : 0; }

// The base that the folder commands measure a chosen folder against. They read it before the
// folder browser opens, so that they can set it again afterwards.
std::wstring WorkingFolder()
{
    wchar_t sz[MAX_PATH] = L"";
    GetCurrentDirectoryW(MAX_PATH, sz);
    return sz;
}

// Does nothing without a log. The format must take exactly one wide string; lines with a number,
// such as the "folder valid" ones, go to Log->Write directly.
void LogLine(unsigned long dwLevel, const wchar_t* lpFormat, const wchar_t* lpText)
{
    if (Log)
        Log->Write(dwLevel, lpFormat, lpText);
}

// The folder browser: starts at the folder in the user data, without the
// context-help button, the chosen path in the title bar.
int CALLBACK BrowseCallback(HWND hWnd, UINT uMessage, LPARAM lParam, LPARAM lpData)
{
    if (uMessage == BFFM_INITIALIZED)
    {
        // TRUE says that lpData is a path string and not an item list. The selection can only be
        // set once the dialog reports that it is initialized.
        SendMessageW(hWnd, BFFM_SETSELECTIONW, TRUE, lpData);
        SetWindowLongPtrW(hWnd, GWL_EXSTYLE, GetWindowLongPtrW(hWnd, GWL_EXSTYLE) & ~LONG_PTR(WS_EX_CONTEXTHELP));
    }
    else if (uMessage == BFFM_SELCHANGED)
    {
        wchar_t sz[MAX_PATH] = L"";
        // Items without a file system path, such as virtual folders, fail here and leave the title
        // as it was.
        if (SHGetPathFromIDListW(reinterpret_cast<PCIDLIST_ABSOLUTE>(lParam), sz))
            SetWindowTextW(hWnd, sz);
    }
    return 0;
}

// The chosen folder, empty when none was chosen.
std::wstring BrowseForFolder(HWND hOwner, const wchar_t* lpTitle, const std::wstring& kStart)
{
    BROWSEINFOW kInfo = {};
    kInfo.hwndOwner = hOwner;
    kInfo.lpszTitle = lpTitle;
    kInfo.ulFlags = BIF_RETURNONLYFSDIRS;
    kInfo.lpfn = BrowseCallback;
    // Only the pointer is handed over, so kStart has to live until the dialog closes. It does,
    // even as a temporary argument, because the call below returns only then.
    kInfo.lParam = reinterpret_cast<LPARAM>(kStart.c_str());
    PIDLIST_ABSOLUTE lpList = SHBrowseForFolderW(&kInfo);
    // Null when the user cancelled.
    if (!lpList)
        return L"";
    wchar_t sz[MAX_PATH] = L"";
    const BOOL bPath = SHGetPathFromIDListW(lpList, sz);
    // The shell allocated the item list and the caller must free it. The path has already been
    // copied into sz, so the list is no longer needed.
    CoTaskMemFree(lpList);
    return bPath ? sz : L"";
}

// The folder below the working folder, or empty when it lies elsewhere.
std::wstring RelativeFolder(const std::wstring& kFolder, const std::wstring& kBase)
{
    // The separator test keeps a sibling with the same beginning out. With the base "C:\game" (7
    // characters), "C:\game\maps\a" has a backslash at index 7 and gives "maps\a", while
    // "C:\game2\maps" has a "2" there and gives an empty string. The size test comes first, so
    // that index is within the string, and it also refuses the base folder itself. Upper and lower
    // case count as equal.
    if (kFolder.size() <= kBase.size() + 1 || _wcsnicmp(kFolder.c_str(), kBase.c_str(), kBase.size()) != 0 ||
        (kFolder[kBase.size()] != L'\\' && kFolder[kBase.size()] != L'/'))
        return L"";
    return kFolder.substr(kBase.size() + 1);
}
} // namespace

// ---------------------------------------------------------------------------
// File

Result CPluginSystem::SaveMap(const wchar_t* lpFolder)
{
    // Writes the world first and the edit info second, and stops at the first failure, so
    // editinfo.txt stays untouched when the world could not be saved.
    CWorldData& kWorld = GetWorld();
    CKyr_TerrainEditor* lpTerrain = kWorld.GetTerrainEditor();
    lpTerrain->SetMaterial(lpTerrain->GetMaterial(), nullptr);
    if (kWorld.SaveToFolder(lpFolder) != Res_Ok)
        return Res_Error; // each failed file, or the refusal, is logged there
    wchar_t szPath[2048];
    // The edit info goes to strMapFolder, not to lpFolder, so a caller that saves to another
    // folder must set strMapFolder first, as SaveMapAs does.
    _snwprintf(szPath, 2048, L"%s\\editinfo.txt", strMapFolder.Get());
    // _snwprintf writes no end mark when the text fills the buffer, so the last character is set
    // by hand.
    szPath[2047] = 0;
    if (WorldEditInfo.SaveToFile(szPath) == Res_Ok)
        return Res_Ok;
    LogLine(Log_Error, L"plugin_world: failed to save %s", szPath);
    return Res_Error;
}

Result CPluginSystem::ExecuteFileCommand(unsigned long dwID)
{
    HWND hOwner = lpToolWindow ? lpToolWindow->GetHwnd() : nullptr;
    switch (dwID)
    {
        case 1: return OpenMapFolder();
        case 2:
            // Closing the map clears the folder, the world and the edit info together, without a
            // question and without saving.
            strMapFolder = L"";
            GetWorld().Destroy();
            WorldEditInfo.Destroy();
            return Res_Ok;
        case 3: return SaveMap(nullptr);
        case 4: return SaveMapAs();
        // Only posts the quit message; the message loop ends when it gets to it, after this
        // command has returned.
        case 5: PostQuitMessage(0); return Res_Ok;
        default: (void)hOwner; return Res_Ok;
    }
}

Result CPluginSystem::OpenMapFolder()
{
    HWND hOwner = lpToolWindow ? lpToolWindow->GetHwnd() : nullptr;
    const int iAnswer = MessageBoxW(hOwner, L"Do you wish to save existing entity before proceeding?", Warning,
                                    MB_YESNOCANCEL | MB_ICONQUESTION);
    if (iAnswer == IDYES)
        return SaveMap(nullptr);
    // Cancel, or closing the box, leaves the open map as it is and is not an error.
    if (iAnswer != IDNO)
        return Res_Ok;
    const std::wstring kBase = WorkingFolder();
    const std::wstring kChosen =
        BrowseForFolder(hOwner, L"Choose folder that contains map files to load.", kBase + L"\\maps");
    if (kChosen.empty())
    {
        LogLine(Log_Normal, L"%s", L"folder not found...");
        return Res_Ok;
    }
    const std::wstring kRelative = RelativeFolder(kChosen, kBase);
    LogLine(Log_Normal, L"current folder: [%s]", kBase.c_str());
    LogLine(Log_Normal, L"new folder: [%s]", kChosen.c_str());
    if (Log)
        Log->Write(Log_Normal, L"folder valid: [%d]", kRelative.empty() ? 0 : 1);
    // The folder dialog may change the working folder of the process. The map folder is kept as a
    // path relative to it, so it is set back before such a path is used.
    SetCurrentDirectoryW(kBase.c_str());
    if (kRelative.empty())
    {
        MessageBoxW(hOwner, WrongFolder, Warning, MB_ICONQUESTION);
        return Res_Ok;
    }
    // Set before the two Create calls below, which both take the folder from here.
    strMapFolder = kRelative.c_str();
    // The streamer is held while the world is created anew and the camera is placed, and released
    // at the end. A return added between the two calls would leave it paused.
    if (lpStreamer)
        lpStreamer->SetPause(1);
    CWorldData& kWorld = GetWorld();
    kWorld.Create(lpGS, lpAS, DialogScripts.GetScriptSystem(), lpAnimationSystem, nullptr, strMapFolder.Get(), nullptr);
    // Takes the init data of the world, so it has to follow the creation of the world.
    WorldEditInfo.Create(kWorld.GetWorldInitData(), strMapFolder.Get());
    kWorld.GetCamera()->LookAt(CMath_Vector3(0.0f, 26.0f, -5.0f), CMath_Vector3(0.0f, 21.0f, 0.0f));
    kWorld.GetCamera()->SetFOV(1.0471975f);
    if (lpStreamer)
        lpStreamer->SetPause(0);
    return Res_Ok;
}

// Save As takes only a folder inside the working folder (as the open
// command), so the map folder stays a path below it.
Result CPluginSystem::SaveMapAs()
{
    HWND hOwner = lpToolWindow ? lpToolWindow->GetHwnd() : nullptr;
    const std::wstring kBase = WorkingFolder();
    const std::wstring kChosen =
        BrowseForFolder(hOwner, L"Choose folder that will contain map files.", kBase + L"\\maps");
    // Comes before the test for a cancelled dialog, so the working folder is restored on each way
    // out.
    SetCurrentDirectoryW(kBase.c_str());
    if (kChosen.empty())
        return Res_Ok;
    const std::wstring kRelative = RelativeFolder(kChosen, kBase);
    LogLine(Log_Normal, L"old map folder: [%s]", strMapFolder.Get());
    LogLine(Log_Normal, L"current folder: [%s]", kBase.c_str());
    LogLine(Log_Normal, L"new folder: [%s]", kChosen.c_str());
    if (Log)
        Log->Write(Log_Normal, L"folder valid: [%d]", kRelative.empty() ? 0 : 1);
    if (kRelative.empty())
    {
        MessageBoxW(hOwner, WrongFolder, Warning, MB_ICONQUESTION);
        return Res_Ok;
    }
    // From here on the new folder is the open map's folder, even if the save below fails. SaveMap
    // builds the path of the edit info file from it.
    strMapFolder = kRelative.c_str();
    LogLine(Log_Normal, L"new map folder: [%s]", strMapFolder.Get());
    // A folder that exists already makes the call fail, which does no harm, so the result is not
    // looked at. The path is relative and relies on the working folder restored above.
    CreateDirectoryW((kRelative + L"\\days").c_str(), nullptr);
    CreateDirectoryW((kRelative + L"\\textures").c_str(), nullptr);
    return SaveMap(strMapFolder.Get());
}

// ---------------------------------------------------------------------------
// Edit

Result CPluginSystem::ExecuteEditCommand(unsigned long dwID)
{
    // Handled apart from the table because it needs the map folder of the plugin, which the
    // table's actions are not given.
    if (dwID == 24)
        return CreateDiffuseMapLayerFiles();
    const SEditCommand* c = nullptr;
    for (const SEditCommand& k : kEditCommands)
        if (k.dwID == dwID)
            c = &k;
    // An unknown number is not an error and changes nothing.
    if (!c)
        return Res_Ok;
    HWND hOwner = lpToolWindow ? lpToolWindow->GetHwnd() : nullptr;
    wchar_t szPath[CFile_System::BufferSize] = L"";
    bool bGo = true;
    // Both No and Cancel stop the command; only Yes lets it go on. The dialogs likewise let it go
    // on only when they return Res_Ok.
    if (c->lpQuestion)
        bGo = MessageBoxW(hOwner, c->lpQuestion, Warning, MB_YESNOCANCEL | MB_ICONQUESTION) == IDYES;
    else if (c->eDialog == Dialog_Load)
        bGo = CFile_System::GetLoadName(c->lpDescription, c->lpExtension, L"maps", hOwner, szPath, 1) == Res_Ok;
    else if (c->eDialog == Dialog_Save)
        bGo = CFile_System::GetSaveName(c->lpDescription, c->lpExtension, L"maps", hOwner, szPath) == Res_Ok;
    // The result of the action is not passed on: the command returns Res_Ok whether the action
    // succeeded, failed or was called off.
    if (bGo)
        c->fAction(GetWorld(), &SectorSelection, szPath);
    // Covers the import and export of heights, terrain cache and AI data. It runs after a
    // cancelled dialog too, since time has passed there as well.
    if (dwID >= 11 && dwID <= 22 && lpGameTimer)
        lpGameTimer->SetToCurrent();
    return Res_Ok;
}

// Two blank 32-bit layer images of 256 x 256 pixels per sector, replacing
// what was there; the folder map_layers must exist. A map wider or higher
// than 255 sectors does not fit a TGA's 16-bit sides and is refused.
Result CPluginSystem::CreateDiffuseMapLayerFiles()
{
    CKyr_WorldInitData* lpMap = GetWorld().GetWorldInitData();
    const unsigned long w = lpMap->GetNumSectorsPerMapWidth(), h = lpMap->GetNumSectorsPerMapHeight();
    if (w > MaxLayerSectors || h > MaxLayerSectors)
    {
        if (Log)
            Log->Write(Log_Error, L"plugin_world: a map of %lu x %lu sectors is too large for map layer images", w, h);
        return Res_Error;
    }
    // A failure of the first image does not stop the second; the error is remembered and returned
    // after both were tried.
    Result r = Res_Ok;
    for (const wchar_t* lpName : {L"terrain_shade.tga", L"terrain_shade_underground.tga"})
    {
        wchar_t szPath[2048];
        _snwprintf(szPath, 2048, L"%s\\map_layers\\%s", strMapFolder.Get(), lpName);
        szPath[2047] = 0;
        CGraphics_FrameBuffer kImage;
        if (kImage.CreateLargeImageFile(szPath, 0, w * TileSize, h * TileSize) != Res_Ok)
        {
            LogLine(Log_Error, L"plugin_world: failed to create %s", szPath);
            r = Res_Error;
        }
    }
    return r;
}

// ---------------------------------------------------------------------------
// View, Shadows, Statistics

Result CPluginSystem::ExecuteViewCommand(unsigned long dwID)
{
    CWorldData& w = GetWorld();
    // A working copy of the settings. A switch is flipped in the copy, and the whole copy is then
    // handed back, so the other settings keep their values.
    SMaterialCreationData m = lpGS ? lpGS->GetMaterialCreationData() : SMaterialCreationData{};
    int* lpSwitch = dwID == 20   ? &m.dUseNormalMaps
                    : dwID == 21 ? &m.dUseCubeMappedAmbientLookup
                    : dwID == 22 ? &m.dUseLightingTexture
                    : dwID == 23 ? &m.dUseBacklight
                                 : nullptr;
    // Numbers 20 to 23 end here and never reach the switch below. Without a graphics system only
    // the local copy changes, and the result is Res_Ok.
    if (lpSwitch)
    {
        *lpSwitch = Toggle(*lpSwitch);
        return lpGS ? lpGS->SetMaterialCreationData(m, 1) : Res_Ok;
    }
    switch (dwID)
    {
        case 0: bPixelOverdraw = Toggle(bPixelOverdraw); break;
        case 1: w.SetRenderSceneHelpers(Toggle(w.GetRenderSceneHelpers())); break;
        case 2: bOverlay = Toggle(bOverlay); break;
        case 3:
            iAnimationFrame = 0;
            iScreenshotRequest = 1;
            w.GetLevel()->GetSortRenderer()->SetClipping(0);
            // Draws frame after frame inside this call until iAnimationFrame is -1, so the tool
            // handles no other input meanwhile. The counter and the request must be set before the
            // first Render.
            for (int i = 0; i < MaxCaptureFrames && iAnimationFrame != -1; ++i)
                Render();
            break;
        case 4:
        case 5:
            if (lpGS)
                lpGS->SetMultiSampling(dwID == 4 ? 8 : 0, 0);
            w.ForceRefresh();
            break;
        case 6: w.SetRenderTerrain(Toggle(w.GetRenderTerrain())); break;
        case 7: w.SetRenderProcedurals(Toggle(w.GetRenderProcedurals())); break;
        case 8: w.GetTerrain()->SetAnimatedProcedurals(Toggle(w.GetTerrain()->GetAnimatedProcedurals())); break;
        case 11: w.SetRenderEntities(Toggle(w.GetRenderEntities())); break;
        case 30:
        case 31:
        // 30, 31 and 32 become the levels 0, 1 and 2.
        case 32: w.SetObjectLevelOfDetail(dwID - 30); break;
        case 33: w.SetUseSRForParticles(Toggle(w.GetUseSRForParticles())); break;
        case 34:
            if (lpAS && lpAS->IsMusicActive() == 1)
                lpAS->DeactivateMusic();
            else if (lpAS)
                lpAS->ActivateMusic();
            break;
        case 35: bLightOverMouse = Toggle(bLightOverMouse); break;
        case 37:
            w.GetLevelEditor()->SetUseEntityIgnoreRaycast(Toggle(w.GetLevelEditor()->GetUseEntityIgnoreRaycast()));
            break;
        case 38: sc_dRenderingDistance = 1; break;
        case 39: sc_dRenderingDistance = 3; break;
        case 40: sc_dRenderingDistance = 5; break;
        case 41: sc_dRenderingDistance = 7; break;
        case 42: sc_dRenderingDistance = 10; break;
        default: break;
    }
    return Res_Ok;
}

Result CPluginSystem::ExecuteShadowsCommand(unsigned long dwID)
{
    CWorldData& w = GetWorld();
    // Indexed by the number less 4: command 6 takes entry 2, a radius of 50.
    static const float kRadius[] = {10.0f, 25.0f, 50.0f, 100.0f};
    if (dwID == 0)
    {
        // Flipped first, because the shadow type of the materials is then taken from the new
        // state. Both have to change together.
        w.SetRenderShadows(Toggle(w.GetRenderShadows()));
        SMaterialCreationData m = lpGS ? lpGS->GetMaterialCreationData() : SMaterialCreationData{};
        m.dShadowType = w.GetRenderShadows() == 1 ? 1 : 0;
        if (lpGS)
            lpGS->SetMaterialCreationData(m, 1);
    }
    else if (dwID >= 1 && dwID <= 3)
    {
        w.SetShadowType(dwID - 1);
        w.SetForceShadowRender(1);
    }
    else if (dwID >= 4 && dwID <= 7)
        w.SetShadowMapRadius(kRadius[dwID - 4]);
    else if (dwID >= 8 && dwID <= 11)
    {
        // 8 to 11 give heights of 512, 1024, 2048 and 4096, with the width twice as large. Command
        // 10 shifts by 2 and so sets 4096 by 2048.
        const DWORD dwHeight = 512u << (dwID - 8);
        w.GetShadowRenderer()->SetDimensions(dwHeight * 2, dwHeight);
    }
    else if (dwID == 12 && lpGS)
    {
        lpGS->InitShaderFragments(L"shaders\\fragments", 1, 1);
        // Hands the unchanged settings back after the fragments were initialized again; the order
        // matters, as the settings are to be applied to the new fragments.
        lpGS->SetMaterialCreationData(lpGS->GetMaterialCreationData(), 1);
    }
    return Res_Ok;
}

Result CPluginSystem::ExecuteStatisticsCommand(unsigned long dwID)
{
    CWorldData& w = GetWorld();
    CEngine_SortRenderer* s = w.GetLevel()->GetSortRenderer();
    // Pairs of command number and statistics mode. They part ways after 3 because command 4 is a
    // switch of its own: command 5 is mode 4, 14 is mode 6 and 21 is mode 7. A number listed here
    // never reaches the switch below.
    static const int kModes[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {5, 4}, {6, 5}, {14, 6}, {21, 7}};
    for (const auto& k : kModes)
        if (static_cast<unsigned long>(k[0]) == dwID)
        {
            // A mode is set, not flipped, so choosing the same one again keeps it; command 0 sets
            // mode 0.
            iStatisticsMode = k[1];
            return Res_Ok;
        }
    switch (dwID)
    {
        case 4:
            if (lpGS)
                lpGS->SetDriverFlushStatus(lpGS->GetDriverFlushStatus() == 1 ? 0 : 1);
            break;
        case 11: s->SetRenderBoundingSpheres(Toggle(s->GetRenderBoundingSpheres())); break;
        case 12: s->SetRenderBoundingBoxes(Toggle(s->GetRenderBoundingBoxes())); break;
        case 13: s->SetRenderColoredObjects(Toggle(s->GetRenderColoredObjects())); break;
        case 15: s->SetRenderClipBoxHierarchy(Toggle(s->GetRenderClipBoxHierarchy())); break;
        case 16:
        case 17:
        // 16, 17 and 18 become the levels 0, 1 and 2.
        case 18: s->SetActiveClipBoxLevel(dwID - 16); break;
        case 19: w.GetLevelEditor()->SetShowPhysicsShapes(Toggle(w.GetLevelEditor()->GetShowPhysicsShapes())); break;
        case 20: w.SetRenderObjectClipBoxes(Toggle(w.GetRenderObjectClipBoxes())); break;
        default: break;
    }
    return Res_Ok;
}
