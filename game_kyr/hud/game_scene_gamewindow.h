// CScene_GameWindow: the frame every in-game window scene (HUD pieces,
// panels, windows) derives from. On top of the window scene it answers the
// scene slots as an in-game window does (system message 0 keeps the system
// data, any other type answers 0 and keeps it; keys pass on), looks named
// controls up by kind, and holds the small rules several windows share:
// the player chain, the two fade rules, item icon cells, the pre-child
// render copy, the cooldown frame, the money split and the checked use of a
// language text as a format.
//
// Binding (InitGui of the window scene): the window is kept, the static
// MessageCallback installed with the scene as private data, the window may
// change its stacking order and starts hidden. InitGui (nullptr) is legal:
// every control stays null and the window never shows.
//
// Main thread only.
#pragma once

#include "game_item_records.h"
#include "game_scene_window.h"

#include "ulmex_kyr_database_itemtemplate.h"

#include "core_ggui_messages.h"

#include <cstdarg>

class CAudio_Sound;
class CG_Button;
class CG_CheckBox;
class CG_Edit;
class CG_List;
class CG_Progress;
class CG_Slider;
class CG_Window;
class CGraphics_SpriteRenderer;
class CDataBase_CreatureData;
class CDataBase_ItemInstance;
class CKyrClient_Client;
class CKyr_DynamicEntity;

// The GUI type a named lookup asks for: a plain window accepts every kind.
template <class T> struct TGuiKind
{
    enum : unsigned long { Type = 0xFFFFFFFF };
};
#define KYR_GUI_KIND(cls, type)                                                                                        \
    template <> struct TGuiKind<cls>                                                                                   \
    {                                                                                                                  \
        enum : unsigned long { Type = type };                                                                          \
    };
KYR_GUI_KIND(CG_Button, GuiType_Button)
KYR_GUI_KIND(CG_CheckBox, GuiType_CheckBox)
KYR_GUI_KIND(CG_Edit, GuiType_Edit)
KYR_GUI_KIND(CG_Slider, GuiType_Slider)
KYR_GUI_KIND(CG_Progress, GuiType_Progress)
KYR_GUI_KIND(CG_List, GuiType_List)
#undef KYR_GUI_KIND

class CScene_GameWindow : public CScene_Window
{
public:
    // Money in copper as gold, silver and copper.
    struct SMoney
    {
        unsigned long dwGold;
        unsigned long dwSilver;
        unsigned long dwCopper;
    };
    // Texture coordinates of an icon cell.
    struct SIconCell
    {
        float u0, v0, u1, v1;
    };
    enum : unsigned long
    {
        NoIcon = 0xFFFF,
        IconCellTexels = 64,
        IconColumns = 32,
        NoCooldownFrame = 0xFFFFFFFF,
    };

    using CScene_Window::FindControl;

    // ---- Named controls ---------------------------------------------------------
    // The control of that exact name anywhere under the bound window, with
    // the window as its inspect (message copy) window; null when missing or
    // of another kind than T (a plain CG_Window accepts every kind).
    template <class T> T* FindControl(const wchar_t* lpName) const
    {
        return static_cast<T*>(OfKind(FindInHierarchy(lpName), TGuiKind<T>::Type));
    }
    // A direct child whose name starts with lpName (no copies), same kinds.
    template <class T> T* FindDirectControl(const wchar_t* lpName) const
    {
        return static_cast<T*>(OfKind(FindDirect(lpName), TGuiKind<T>::Type));
    }
    // The window when its type is dwType (0xFFFFFFFF: any), else null.
    static CG_Window* OfKind(CG_Window* lpControl, unsigned long dwType);

    // ---- The player chain ----------------------------------------------------
    // Re-found on every call; null at the first missing link (system data,
    // client, an initialised world, the controlled entity, its record).
    CKyrClient_Client* GetClient() const;
    CKyr_DynamicEntity* GetPlayerEntity() const;
    CDataBase_CreatureData* GetPlayerData() const;
    // The player's bag item the record holds on the mouse (kind 0, a place
    // below the item count, not empty, known to the rules), with its place,
    // template and variation (each output when given, null when the rules
    // give none); null without the player chain or such an item.
    CDataBase_ItemInstance* GetHeldBagItem(const SItemSlotRecord& kHeld, unsigned long* lpPlace,
                                           CDataBase_ItemCategory** lpTemplate,
                                           CDataBase_ItemCategory::CItem** lpVariation) const;

    // ---- Fades -----------------------------------------------------------------
    // A window's own fade: the fraction done while it shows (state 2), one
    // minus it while it hides (state 3), 1 otherwise and for null.
    static float GetStateFade(const CG_Window* lpWindow);
    // The fade of the window the GUI passes down to it (GetInherited).
    static float GetInheritedFade(const CG_Window* lpWindow);
    // The fade of the nearest window from lpWindow up to the desktop that is
    // showing or hiding; 1 when none is.
    static float GetAncestorFade(const CG_Window* lpWindow);

    // ---- Drawing ---------------------------------------------------------------
    // Icon n: the 64 texel cell in column n mod 32, row n div 32 of a texture
    // of that size. 0 for NoIcon or a texture without size (nothing to draw).
    static int GetIconCell(unsigned long dwIcon, float fTextureWidth, float fTextureHeight, SIconCell& kCell);
    // 1 for a copied render message (67 carrying 75) sent before the
    // control's children (its copied param lacks GUIState_PostChildRender).
    static int IsPreChildRenderCopy(unsigned long dwMessage, void* lpData);
    // 1 for the first pre-child render copy of a control's render step. The
    // GUI copies the render message a control sends to itself and the one
    // it sends to its parent, so every step brings two pre-child copies of
    // the same client rectangle; a window that drew on both would draw
    // twice a frame (translucent edges doubled, the cost doubled). The
    // second is answered 0; a post-child copy of the control ends the step.
    // Copies without a rectangle (as tests send them) always count.
    int TakePreChildRenderCopy(unsigned long dwMessage, void* lpData);
    // The control a copy is about, or null for a message that is no copy.
    static CG_Window* GetCopiedControl(unsigned long dwMessage, void* lpData);
    // The cooldown overlay frame 0 ... 63 for the length L and the time left
    // R; NoCooldownFrame while R <= 0.1. Computed in float; anything not
    // finite or outside 0 ... 63 (L = 0 among them) is 63.
    static unsigned long GetCooldownFrame(float fLength, float fRemaining);
    static SMoney SplitMoney(unsigned long dwCopper);
    // The three texture filters of stage 0 linear (states 10, 11, 12 = 10)
    // and depth writes off (state 8 = 0), as the windows draw.
    static void SetWindowDrawStates(CGraphics_SpriteRenderer& kSR);

    // ---- Sounds ----------------------------------------------------------------
    // A window's own copy of a sound: the audio's sound manager is asked for
    // the path (also when the slot is filled already); an empty slot then gets
    // a new duplicate of it, which stays null when the manager has no such
    // sound or the duplicate fails. Nothing without audio.
    void LoadOwnSound(CAudio_Sound*& lpSlot, const wchar_t* lpPath);
    // LoadOwnSound for each slot and the path of the same place.
    void LoadOwnSounds(CAudio_Sound** lpSlots, const wchar_t* const* lpPaths, unsigned long dwCount);
    // Deletes the owned copies; every slot is null after.
    static void DeleteOwnSounds(CAudio_Sound** lpSlots, unsigned long dwCount);

    // ---- Texts -----------------------------------------------------------------
    // Fills lpText as a format when its conversions are exactly lpExpected
    // (one letter per conversion, in order: "s", "u", "d", "f" ...; "%%" is
    // no conversion and prints "%"), else writes the text literally (with
    // "%%" as "%") and logs one line per key. Output cut at dwCapacity - 1.
    // The number of characters written.
    static unsigned long FormatLanguageText(wchar_t* lpBuffer, unsigned long dwCapacity, const wchar_t* lpKey,
                                            const wchar_t* lpText, const wchar_t* lpExpected, ...);
    static unsigned long FormatLanguageTextV(wchar_t* lpBuffer, unsigned long dwCapacity, const wchar_t* lpKey,
                                             const wchar_t* lpText, const wchar_t* lpExpected, va_list kArgs);
    // The conversion letters of a format ("%%" skipped), at most dwCapacity - 1.
    static void GetConversions(const wchar_t* lpFormat, wchar_t* lpLetters, unsigned long dwCapacity);

private:
    CG_Window* FindInHierarchy(const wchar_t* lpName) const;
    // The pre-child copy last drawn on: its control and client rectangle.
    const CG_Window* lpDrawnCopyControl = nullptr;
    const void* lpDrawnCopyRect = nullptr;
    CG_Window* FindDirect(const wchar_t* lpName) const;
};
