// CScene_Journal: the achievements panel (tree "achievements.guiscript"):
// the 143 achievements in 21 collapsible groups inside "back" (all closed at
// first), each entry with its group's icon (cell g of achievements.dds, 8
// cells of 64 texels per row), "title (description)" with a "%s" showing the
// maximum, and a bar of the points gathered (friendly look and half alpha
// once complete); "achpoints" shows the completion out of 14300 while the
// window is visible. Achievement n reads the text keys n up to 108 and
// n + 1 from 109 on. It only reads progress. Main thread only.
#pragma once

#include "game_scene_gamewindow.h"

#include "core_ggui_button.h"
#include "core_ggui_progress.h"
#include "core_ggui_renderer_layout.h"
#include "core_templates_resourcemanager.h"

#include <string>

class CG_ControlHolder;
class CGraphics_Font;
class CGraphics_Texture;

class CScene_Journal : public CScene_GameWindow
{
public:
    typedef TResourceManager<CGraphics_Texture>::THandleR TextureRef;
    typedef TResourceManager<CGraphics_Font>::THandleR FontRef;
    enum : unsigned long
    {
        NumAchievements = 143,
        NumGroups = 21,
        IconCells = 8,
        IconTexels = 64,
        TextLength = 1024,
    };

    CScene_Journal();

    Result Create() override;
    Result Destroy() override;
    // Binds the tree, finds the controls and builds the groups in "back".
    Result InitGui(CG_Window* lpNewWindow) override;
    // RefreshCompletion while visible. Res_Ok.
    Result MoveTime(float fStep, DWORD dwTicks) override;
    Result Activate(DWORD dwParam, void* lpData) override;
    Result Deactivate(DWORD dwParam, void* lpData) override;
    GuiResult GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                 unsigned long dwParam, void* lpData) override;
    GuiResult BackMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                  unsigned long dwParam, void* lpData);
    static GuiResult StaticBackMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                               unsigned long dwParam, void* lpData);

    // Brings the counters up to date and sets "achpoints". Res_Error
    // without the language or the player's record.
    Result RefreshCompletion();
    Result RenderAchievement(CG_Window* lpButton);

    // ---- Rules --------------------------------------------------------------------------
    // The text key number of achievement n (n up to 108, n + 1 after).
    static unsigned long GetTextKey(unsigned long n) { return n <= 108 ? n : n + 1; }
    // The group of an achievement (0xFFFFFFFF past 142) and a group's
    // first achievement and count.
    static unsigned long GetGroup(unsigned long n);
    static unsigned long GetGroupFirst(unsigned long g);
    static unsigned long GetGroupCount(unsigned long g);
    // The entry's line: "title (description)" with one "%s" (or "%u") filled
    // with the maximum; anything else printed as it stands.
    static std::wstring ComposeEntry(const wchar_t* lpTitle, const wchar_t* lpDescription, unsigned long dwMaximum);

    const wchar_t* GetTitle(unsigned long n) const { return n < NumAchievements ? lpTitles[n] : L""; }
    const wchar_t* GetDescription(unsigned long n) const { return n < NumAchievements ? lpDescriptions[n] : L""; }
    const wchar_t* GetGroupTitle(unsigned long g) const { return g < NumGroups ? lpGroupTitles[g] : L""; }
    CG_ControlHolder* GetHolder() const { return lpHolder; }
    CG_Window* GetGroupToggle(unsigned long g) const { return g < NumGroups ? lpToggles[g] : nullptr; }
    CG_Button* GetEntry(unsigned long n) const { return n < NumAchievements ? lpEntries[n] : nullptr; }
    // What the last drawn entry used, for the tests.
    struct SLastEntry
    {
        unsigned long dwAchievement = 0xFFFFFFFF;
        float fTextAlpha = 0.0f;
        int bComplete = 0;
        float u0 = 0.0f, v0 = 0.0f;
        const wchar_t* lpText = L""; // the composed line, owned by the window
    };
    const SLastEntry& GetLastEntry() const { return kLast; }

    FontRef hFont12;
    FontRef hFont13;
    TextureRef hItemsTexture;
    TextureRef hGuiTexture;
    TextureRef hAchievementsTexture;
    CG_Window* lpClose;
    CG_Window* lpTitle;
    CG_Window* lpBack;

private:
    CG_ControlHolder* lpHolder;
    CG_Progress* lpAchPoints;
    CG_RendererLayoutHandle hTitleLayout;
    CG_RendererLayoutHandle hNeutralLayout;
    CG_RendererLayoutHandle hFriendlyLayout;
    CG_RendererLayoutHandle hBackLayout;
    const wchar_t* lpGroupTitles[NumGroups];
    const wchar_t* lpTitles[NumAchievements];
    const wchar_t* lpDescriptions[NumAchievements];
    std::wstring kEntryTexts[NumAchievements];
    CG_Progress oBar;
    CG_Button oLabel;
    CG_Window* lpToggles[NumGroups];
    CG_Button* lpEntries[NumAchievements];
    SLastEntry kLast;

    void BuildGroups(CG_Window* lpHost);
};
