// CScene_QuestLog: the quest log (tree "quest_log.guiscript") in four views
// (0 active, 1 solved, 2 failed, 3 available: in none of the three states)
// of quests 0 ... 245, at most the first ten of a view listed, titles from
// "game\game_ex\quests\quest_%u\title" (a missing text, "~" first, is not
// listed and not counted); each row drawn with its quest's state layout.
// Choosing a row writes the giver, location and title captions and lays out
// the description ("description_female" for a female player; none in view
// 3). The view is kept across openings. It only reads the player data.
//
// CQuestData: a quest text record (giver, location, title, text, one-line
// description) read from a block of "quest_title:", "quest_giver:",
// "quest_location:", "addtext:" (appended with a blank) and
// "onelinedescription:" lines; the window holds 512 of them, never loaded.
// Main thread only.
#pragma once

#include "game_scene_gamewindow.h"

#include "core_file_ioobject.h"
#include "core_ggui_button.h"
#include "core_ggui_renderer_layout.h"
#include "core_graphics_formattedtext.h"
#include "core_system_string.h"
#include "core_templates_resourcemanager.h"

#include <string>

class CG_List;
class CGraphics_Font;
class CGraphics_Texture;

class CQuestData : public CFile_IOObject
{
public:
    // Clears the five strings, starts the text with "<newline>" and reads
    // the block's lines. Always Res_Ok.
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    // An empty block; Res_Error when the block cannot be started.
    Result Save(CFile_Saver* lpSaver) override;

    CSys_String kGiver;
    CSys_String kLocation;
    CSys_String kTitle;
    CSys_String kText;
    CSys_String kOneLineDescription;
};

class CScene_QuestLog : public CScene_GameWindow
{
public:
    typedef TResourceManager<CGraphics_Texture>::THandleR TextureRef;
    typedef TResourceManager<CGraphics_Font>::THandleR FontRef;
    enum : unsigned long
    {
        NumQuests = 246,
        NumRecords = 512,
        MaxListed = 10,
        NumViews = 4,
        View_Active = 0,
        View_Solved = 1,
        View_Failed = 2,
        View_Available = 3,
        ListLineHeight = 27,
        DescriptionLineHeight = 54,
    };

    CScene_QuestLog();
    ~CScene_QuestLog() override;

    // The texture, the font (kerning -2) and the four row layouts. Res_Ok.
    Result Create() override;
    Result Destroy() override;
    // Binds the tree, empties the captions, gives the description its line;
    // hidden. Res_Ok.
    Result InitGui(CG_Window* lpNewWindow) override;
    // Timed show, then RefreshQuestList and RefreshDescription. Res_Ok.
    Result Activate(DWORD dwParam, void* lpData) override;
    Result Deactivate(DWORD dwParam, void* lpData) override;
    GuiResult GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                 unsigned long dwParam, void* lpData) override;

    // The current view's quests. Res_Error without the list or the world.
    Result RefreshQuestList();
    // The selected quest's captions and description. Res_Error without the
    // player, the lists or the font.
    Result RefreshDescription();
    // The rows, titles and description. Res_Error without the list or world.
    Result RenderQuestList();

    // The layout index (0 activated, 1 solved, 2 failed, 3 none) of a quest.
    static unsigned long GetStateLayout(int bActivated, int bSolved, int bFailed);
    // "game\game_ex\quests\quest_<n>\<field>".
    static std::wstring QuestKey(unsigned long dwQuest, const wchar_t* lpField);

    unsigned long GetView() const { return dwView; }
    void SetView(unsigned long v) { dwView = v < NumViews ? v : View_Active; }
    const CSys_String& GetDescriptionString() const { return kDescriptionString; }
    const CGraphics_FormattedText& GetDescription() const { return kDescription; }
    CQuestData* GetRecord(unsigned long i) { return i < NumRecords ? &lpRecords[i] : nullptr; }
    // The layout the last drawn row used (0 ... 3, or 0xFFFFFFFF).
    unsigned long GetLastRowLayout() const { return dwLastRowLayout; }

    CG_List* lpQuestList;
    CG_List* lpDescriptionList;
    CG_Window* lpClose;
    CG_Button* lpGiver;
    CG_Button* lpLocation;
    CG_Button* lpTitle;
    CG_Window* lpViews[NumViews];
    FontRef hFont;
    TextureRef hGuiTexture;
    CG_RendererLayoutHandle hLayouts[4];

private:
    CQuestData* lpRecords;
    unsigned long dwView;
    CGraphics_FormattedText kDescription;
    CSys_String kDescriptionString;
    CG_Button oRow;
    unsigned long dwLastRowLayout;
};
