// The world list of the main menu, shown beside the account page: the
// game's own world first ("Tides of Ember", "maps\kyr\level_a"), then every
// world described by a ".info" file under "maps" (subfolders included; an
// extension that begins with ".info" counts). The account page asks it for
// the selected world when play starts. It sends no messages to the menu.
//
// A ".info" file is plain text read line by line; a keyword counts only at
// the line's first character and the last occurrence wins:
//
//     mapname: <name>            also makes the file's folder the world's folder
//     starting_position: x y z   three floats; a line that does not give three
//                                finite numbers is ignored (a log line)
//     language: <file>           a language file the world adds to the texts
//
// The folder is cut to a path relative to the working folder when it lies
// below it. An unreadable file still gives an entry with empty values.
// The list is built once, by InitGui. Main thread only.
#pragma once

#include "game_scene_menulist.h"
#include "game_scene_window.h"

#include "core_math_vector.h"
#include "core_system_string.h"
#include "core_templates.h"

class CG_List;
class CFile_Parser;
class CSys_Language;

class CScene_ChooseServer : public CScene_Window
{
public:
    enum
    {
        TextLength = 2048,
    };
    struct CWorldItem
    {
        wchar_t szName[TextLength] = {};
        wchar_t szFolder[TextLength] = {};
        wchar_t szLanguage[TextLength] = {};
        CMath_Vector3 vStart = CMath_Vector3(0.0f, 0.0f, 0.0f);
    };

    CScene_ChooseServer();
    ~CScene_ChooseServer() override;

    // Textures, fonts and the highlight element. Res_Ok.
    Result Create() override;
    Result Destroy() override;
    // Binds the window; "list" gets line height 53 and one empty line; the
    // worlds are scanned once. Res_Ok.
    Result InitGui(CG_Window* lpNewWindow) override;
    // Message_Clicked and Message_CopyMessage Processed; the list's
    // Message_Render (before its children) draws it; others Unprocessed.
    GuiResult GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                 unsigned long dwParam, void* lpData) override;

    // 0 without the list; else the list rebuilt as above, line 0 selected.
    Result ScanWorlds();
    // The entry of the selected line; null without a list or past the end.
    const CWorldItem* GetSelectedWorld() const;
    unsigned long GetSelectedLine() const;
    Result DrawWorldList(const TRectangle<float>& kRect);

    // Reads one ".info" file's lines into the entry (the folder is the
    // file's folder, already relative). Res_Ok.
    static Result ReadInfo(CFile_Parser& kParser, const wchar_t* lpFolder, CWorldItem& kItem);
    // The folder scanned, "maps" unless a test changes it.
    Result SetWorldFolder(const wchar_t* lpFolder);
    // The texts the worlds' language files go to: the GUI renderer's unless
    // one is set here.
    Result SetLanguage(CSys_Language* lpNewLanguage);
    TPArray<CWorldItem, 16>& GetWorlds() { return kWorlds; }
    CG_List* GetList() const { return lpList; }

private:
    static Result FoundWorld(void* lpOwner, const wchar_t* lpFolder, const wchar_t* lpName);
    Result AddWorld(const wchar_t* lpFolder, const wchar_t* lpName);

    TPArray<CWorldItem, 16> kWorlds;
    CG_List* lpList;
    SMenuListResources kListResources;
    TResourceManager<CGraphics_Font>::THandleR hSecondFont;
    TResourceManager<CGraphics_Font>::THandleR hLargeFont;
    CSys_String kFolder;
    CSys_Language* lpLanguage; // not owned; null: the GUI renderer's
    wchar_t szWorking[TextLength];
    unsigned long dwWorking;
};
