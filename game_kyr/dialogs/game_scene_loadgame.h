// The load window and the base it shares with the save window.
//
// CScene_SaveListWindow: a window scene that lists the save games of
// "save\kyr" (BuildSaveGameList, rebuilt at every Activate, emptied at
// Deactivate) in its control "list" (line height 64, one line per save whose
// text "[thumbnail path]" is never shown: the window draws the rows itself
// in the list's Message_Render notification, and the picture of
// "screenshot" in that control's). Controls a layout lacks are skipped;
// without "list" nothing is listed.
//
// CScene_LoadGame: a page of the main menu and a window of the in-game
// scene. Messages to the owner: 1 "x" or "cancel" was clicked; 2 with the
// selected save's path (const wchar_t*, valid until the next Activate or
// Deactivate) when "load" is clicked or the list reports mouse message 3 (a
// double click), only for a line that holds a save. A changed selection
// shows that save's thumbnail in "screenshot".
//
// Main thread only.
#pragma once

#include "game_savegame_list.h"
#include "game_scene_window.h"

#include "core_ggui_list.h"
#include "core_ggui_window.h"

class CGraphics_Font;
struct IDirect3DTexture9;

class CScene_SaveListWindow : public CScene_Window
{
public:
    typedef SSaveGame::TextureRef TextureRef;
    typedef TResourceManager<CGraphics_Font>::THandleR FontRef;

    enum
    {
        LineHeight = 64,
    };

    CScene_SaveListWindow();
    ~CScene_SaveListWindow() override = default;

    // The textures and fonts, and the level text. Res_Ok.
    Result Create() override;
    // Hides the window and empties the list. Res_Ok.
    Result Deactivate(DWORD dwParam, void* lpData) override;
    // Binds the window, looks up the shared controls, sets up the list
    // (line height 64, one empty line) and the style CGWS_CanChangeZ. Res_Ok.
    Result InitGui(CG_Window* lpNewWindow) override;

    const CSaveGameList& GetSaveList() const { return kList; }
    CG_List* GetList() const { return lpList; }
    // The selected line when it holds an entry, else 0xFFFFFFFF.
    unsigned long GetSelectedEntry() const;

protected:
    // The list rebuilt from the disk and one list line per entry.
    void FillLines();
    // The text of a language key (the key itself without a language).
    const wchar_t* Text(const wchar_t* lpKey) const;
    // The list's and the screenshot's draw notifications; 1 when the record
    // was one of them (and was drawn).
    int HandleRender(const SG_CommandNotify* lpRecord);
    void RenderRows();
    virtual void RenderScreenshot() = 0;
    // The picture inset by a pixel in a black frame over the rectangle.
    void RenderFramed(IDirect3DTexture9* lpPicture, float x, float y, float w, float h);

    // Row colours under the mouse and the width left of the details' box.
    float fHoverTint[3];
    float fDetailsCut;
    int bSkipNewSaveDetails;

    CSaveGameList kList;
    CG_List* lpList;
    CG_Window* lpX;
    CG_Window* lpTitle;
    CG_Window* lpScreenshot;
    CG_Window* lpLocation;
    CG_Window* lpCancel;
    TextureRef hGui, hWhite, hItems;
    FontRef hNameFont, hDetailFont;
};

class CScene_LoadGame : public CScene_SaveListWindow
{
public:
    enum
    {
        Code_Close = 1,
        Code_Load = 2,
    };

    CScene_LoadGame();
    ~CScene_LoadGame() override = default;

    // Selects line 0, rebuilds the list, takes its thumbnail and shows the
    // window. Res_Ok.
    Result Activate(DWORD dwParam, void* lpData) override;
    Result InitGui(CG_Window* lpNewWindow) override;
    GuiResult GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                 unsigned long dwParam, void* lpData) override;

    // BuildSaveGameList with the engine's streamer and graphics, the lines,
    // and the shown thumbnail released. Res_Ok.
    Result RefreshList();
    // The selected entry's thumbnail becomes the shown one. Res_Ok.
    Result UpdateScreenshot();
    const TextureRef& GetShownThumbnail() const { return hShown; }

private:
    void Load();
    void RenderScreenshot() override;

    CG_Window* lpLoad;
    TextureRef hShown;
};
