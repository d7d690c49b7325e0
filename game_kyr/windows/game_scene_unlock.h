// CScene_Unlock: the rune lock (tree "unlock.guiscript"), a board of 5 x 5
// slots "item0" ... "item24" (slot k in row k / 5, column k mod 5; 12 the
// centre) on which the player lays rune stones (category 33) from the bags
// to join the start slot to the end slot, or lays the lock's key on the
// centre. Mode 0, 1, 2 is a lock of the gods Perun, Svarog, Veles (rune
// numbers 9 m ... 9 m + 8, key: category 21, variation GetKeyVariation mod
// the category's count); mode -1 an activation (rune numbers 27 ... 36,
// key: category 33, variation 37). Everything about a lock follows from the
// object's position, so nothing is stored.
//
// A level script opens the lock (world message 10, the in-game scene's
// Activate (mode, position)) and waits; the lock resumes the waiting
// scripts once: at flow output 0 when it opens, at 1 when it closes
// unopened. Only an Activate makes a resume pending, so a Deactivate of a
// lock that is not open (the in-game scene hides every window at death)
// leaves other waiting scripts alone.
//
// Slots hold bag references ({place, 0}; -1, -1 empty), which the in-game
// scene keeps valid when bag items move; it calls UpdateMouseOverItem when
// a drag ends over the slots. A drop lays the held rune on every slot under
// the mouse whose rune number matches ("rune_drop.wav"); one stack fills
// one slot at most; the key on slot 12 opens at once, using one unit (world
// message 23 with the instance, the in-game scene's lost-item line). A
// slot click takes its rune off ("rune_miss.wav"); "unlock" opens with a
// path ("unlock.wav", achievement 140 one point, hidden at once; runes are
// kept) or plays "unlock_fail.wav" and closes; "x" closes.
//
// Positions that are NaN, infinite or huge convert to unsigned saturating
// (NaN 0), so every object has a defined lock. Without the player chain
// drops and clicks do nothing and nothing is drawn. Main thread only.
#pragma once

#include "game_item_records.h"
#include "game_pathfinding.h"
#include "game_scene_gamewindow.h"

#include "core_ggui_button.h"
#include "core_ggui_renderer_layout.h"
#include "core_math_vector.h"
#include "core_templates_resourcemanager.h"

#include "ulmex_kyr_database_creaturedata.h"

class CAudio_Sound;
class CDataBase_ItemInstance;
class CGraphics_Texture;

class CScene_Unlock : public CScene_GameWindow, public CItemRecordUser
{
public:
    typedef TResourceManager<CGraphics_Texture>::THandleR TextureRef;
    enum : unsigned long
    {
        NumSlots = 25,
        Columns = 5,
        Centre = 12,
        KeyCategory = 21,
        RuneCategory = 33,
        ActivationKey = 37,
        FirstRuneIcon = 798,
        NumEmblems = 4,
        NumLayouts = 5,
        NumSounds = 4,
        Achievement = 140,
        NoKey = 0xFFFFFFFF,
    };
    enum : int
    {
        Mode_Activation = -1
    };
    enum Sound : unsigned long
    {
        Sound_Unlock,
        Sound_Fail,
        Sound_Drop,
        Sound_Miss,
    };
    // The rune numbers, start and end of one lock.
    struct SLock
    {
        unsigned long dwRunes[NumSlots];
        unsigned long dwStart, dwEnd;
    };

    CScene_Unlock();
    ~CScene_Unlock() override;

    // ---- Fields ----------------------------------------------------------------
    SDataBase_Shortcut kSlots[NumSlots];
    // (the frame's lpSystemData and lpWindow)
    CG_Window* lpClose;
    CG_Window* lpArea;
    CG_Window* lpUnlock;
    CG_Window* lpTitle;
    CG_Window* lpSlotControls[NumSlots];
    TextureRef hItemsTexture;
    TextureRef hGuiTexture;
    TextureRef hParticleTexture;
    TextureRef hEmblems[NumEmblems]; // Perun, Svarog, Veles, activation
    CG_RendererLayoutHandle hLayouts[NumLayouts];
    unsigned long dwRunes[NumSlots];
    // The drag record is CItemRecordUser's held-item record.
    unsigned long dwStart, dwEnd;
    CPathFinding_System kPathFinder;
    PathHandle kPath;
    int iMode;
    CMath_Vector3 vPosition;
    CAudio_Sound* lpSounds[NumSounds]; // owned duplicates; null when not loaded

    // ---- Scene slots -------------------------------------------------------------
    Result Create() override;
    Result Destroy() override;
    // Mode and position (three floats, or 0, 0, 0 without data), the lock
    // made anew with every slot empty, the path, the show animation.
    Result Activate(DWORD dwParam, void* lpData) override;
    // Resumes the waiting scripts at "Failed" when a resume is pending;
    // the hide animation.
    Result Deactivate(DWORD dwParam, void* lpData) override;
    Result InitGui(CG_Window* lpNewWindow) override;
    GuiResult GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                 unsigned long dwParam, void* lpData) override;

    // ---- Called by the in-game scene ---------------------------------------------
    // 1 while the mouse lies on a slot control (left and top edges inside).
    int IsMouseOverSlots() const;
    // The drop described above; Res_Error without the player, the held bag
    // item or its rules data.
    Result UpdateMouseOverItem();

    // ---- The lock ------------------------------------------------------------------
    Result GenerateLock();
    unsigned long GetKeyVariation() const { return KeyVariationAt(vPosition); }
    Result UpdatePath();
    // Draws the lock on the area's post-child render; Res_Error when
    // nothing could be drawn.
    Result RenderLock();
    // 1 while an Activate waits for its answer.
    int IsResumePending() const { return bResumePending; }
    // The last sound played (Sound_*), 0xFFFFFFFF for none since Activate.
    unsigned long GetLastSound() const { return dwLastSound; }

    // ---- Rules -----------------------------------------------------------------------
    // (7 floor(31 |z|) + 3 floor(29 |y|) + floor(23 |x|)) mod 13, unsigned
    // 32-bit, each floor saturating.
    static unsigned long KeyVariationAt(const CMath_Vector3& p);
    static SLock MakeLock(int iMode, const CMath_Vector3& p);
    // floor(f |v|) as unsigned 32-bit: NaN 0, beyond the range 0xFFFFFFFF.
    static unsigned long Saturate(float fFactor, float fValue);
    // The glow's inset d for slot k at ms milliseconds of the clock.
    static float GlowOffset(unsigned long k, unsigned long dwMilliseconds);
    static const wchar_t* GetSoundPath(unsigned long dwSound);
    // The key's category and variation for this lock, or NoKey in both when
    // no key fits (the category or its variations are missing).
    void GetKey(unsigned long& dwCategory, unsigned long& dwVariation) const;

private:
    void Play(unsigned long dwSound);
    void Open();
    void OpenWithKey(CDataBase_CreatureData& d, unsigned long dwCategory, unsigned long dwVariation);
    void Resume(unsigned long dwOutput);
    int IsMouseOverSlot(unsigned long k) const;
    int IsLit(unsigned long k) const;
    void SetCaptions();
    void RenderPulse(CGraphics_SpriteRenderer& kSR, unsigned long k, float u, float v, float a, unsigned long ms);

    CG_Button kLinkButton; // never part of the window tree
    int bResumePending = 0;
    unsigned long dwLastSound = 0xFFFFFFFF;
};
