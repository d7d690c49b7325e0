// CScene_Skills: the skills panel (tree "skills.guiscript"): the player's
// skills in six groups (weapon, creature lore, crafting, gathering,
// resistance, divine) of a collapsible list inside "back", each row with
// the skill's icon (items atlas), name and a bar of its value out of the
// cap; the points left ("points"), and the hovered skill's description in a
// box beside the mouse. A row is upgradable while skill points remain and
// the value is below the character's level and below the cap of the
// difficulty setting ("max_player_level": 0 -> 10, 1 -> 12, 2 -> 15,
// 3 -> 17, else 15); its upgrade button (the first 25 pixels after the
// icon) raises the skill by one, spends a point and reports (1, skill).
// Skill 20 (brewing) has no row. Groups start open. Main thread only.
#pragma once

#include "game_scene_gamewindow.h"

#include "core_ggui_button.h"
#include "core_ggui_progress.h"
#include "core_ggui_renderer_layout.h"
#include "core_templates_resourcemanager.h"

class CG_ControlHolder;
class CGraphics_Font;
class CGraphics_FormattedText;
class CGraphics_Texture;

class CScene_Skills : public CScene_GameWindow
{
public:
    typedef TResourceManager<CGraphics_Texture>::THandleR TextureRef;
    typedef TResourceManager<CGraphics_Font>::THandleR FontRef;
    enum : unsigned long
    {
        NumSkills = 37,
        NumGroups = 6,
        NumRows = 36,
        NoSkill = 0xFFFFFFFF,
        NoIcon = 0xFFFF,
        Report_Raised = 1,
        DescriptionWidth = 400,
    };
    // One skill: language keys (null: none) and its group (NoSkill: no row).
    struct SSkill
    {
        const wchar_t* lpNameKey;
        const wchar_t* lpDescriptionKey;
        unsigned long dwGroup;
    };

    CScene_Skills();
    ~CScene_Skills() override;

    Result Create() override;
    Result Destroy() override;
    // Binds the tree, finds the controls, builds the list when "back"
    // exists. Res_Ok.
    Result InitGui(CG_Window* lpNewWindow) override;
    // Refresh while visible, then no hovered skill. Res_Ok.
    Result MoveTime(float fStep, DWORD dwTicks) override;
    // Refresh, then the timed show. Res_Ok.
    Result Activate(DWORD dwParam, void* lpData) override;
    Result Deactivate(DWORD dwParam, void* lpData) override;
    GuiResult GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                 unsigned long dwParam, void* lpData) override;
    // The callback of "back", which receives the rows' copies.
    GuiResult RowMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                 unsigned long dwParam, void* lpData);
    static GuiResult StaticRowMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                              unsigned long dwParam, void* lpData);

    Result BuildSkillList(CG_Window* lpBack);
    // The "points" caption. Res_Error (unchanged) without the player.
    Result Refresh();
    Result RenderSkillRow(CG_Window* lpRow);
    Result RenderPoints();
    // The hovered skill's box near (x, y) with the width; the height is
    // measured.
    Result RenderDescription(float x, float y, float fWidth, float fHeight);
    // The raise of a click on the row (mouse inside its upgrade button).
    // Res_Ok when raised.
    Result RaiseSkill(CG_Window* lpRow);

    // ---- Rules --------------------------------------------------------------------------
    static const SSkill& GetSkill(unsigned long dwSkill); // a row-less entry past 36
    // The icon of a skill (NoIcon for 20 and past 36).
    static unsigned long GetSkillIcon(unsigned long dwSkill);
    static unsigned long GetSkillCap(unsigned long dwSetting);
    // Rows of a group in order; the count is returned.
    static unsigned long GetGroupRows(unsigned long dwGroup, const unsigned long** lpRows);
    // 1 when a raise is allowed: points above 0, value below level and cap.
    static int IsUpgradable(unsigned long dwPoints, unsigned long dwValue, int iLevel, unsigned long dwCap);
    // 1 when (mx, my) lies in the upgrade button of a row at (x0, y0).
    static int IsInUpgradeButton(float x0, float y0, float mx, float my);
    // Where the description box goes for the mouse, box size and view.
    static void PlaceDescription(float mx, float my, float W, float H, float fViewW, float fViewH, float& X, float& Y);

    unsigned long GetHoveredSkill() const { return dwHoveredSkill; }
    unsigned long GetDescriptionSkill() const { return dwDescriptionSkill; }
    unsigned long GetDescriptionLayouts() const { return dwDescriptionLayouts; }
    CG_ControlHolder* GetSkillList() const { return lpSkillList; }
    // The row button of a skill, or null.
    CG_Button* GetRow(unsigned long dwSkill) const { return dwSkill < NumSkills ? lpRows[dwSkill] : nullptr; }
    CG_Window* GetGroupToggle(unsigned long dwGroup) const { return dwGroup < NumGroups ? lpToggles[dwGroup] : nullptr; }
    // Where the name of a row was drawn last (its x), for the tests.
    float GetLastNameX() const { return fLastNameX; }

    FontRef hTextFont;
    FontRef hPointsFont;
    TextureRef hItemsTexture;
    TextureRef hGuiTexture;
    CG_Window* lpClose;
    CG_Window* lpPanelTitle;
    CG_Window* lpPoints;
    CG_Window* lpBack;

private:
    CG_ControlHolder* lpSkillList;
    CGraphics_FormattedText* lpDescription;
    unsigned long dwDescriptionSkill;
    unsigned long dwHoveredSkill;
    unsigned long dwDescriptionLayouts;
    CG_RendererLayoutHandle hBarLayout;
    CG_RendererLayoutHandle hNameLayout;
    CG_RendererLayoutHandle hBackLayout;
    CG_RendererLayoutHandle hUpgradeLayout;
    const wchar_t* lpGroupTitles[NumGroups];
    const wchar_t* lpNames[NumSkills];
    const wchar_t* lpDescriptions[NumSkills];
    const wchar_t* lpPointsText;
    CG_Button* lpRows[NumSkills];
    CG_Window* lpToggles[NumGroups];
    float fLastNameX;
    CG_Progress oBar;
    CG_Button oLabel;

    unsigned long CurrentCap() const;
};
