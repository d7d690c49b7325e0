// The item slot references the in-game scene shares with its item windows:
// the item held on the mouse and the slot under the mouse, each a pair
// (slot index, slot kind), 0xFFFFFFFF for none. Kinds: 0 a bag slot (bag x
// 70 + position), 1 an equipment slot (0 ... 19), 2 the merchant's list,
// 3 an entry of the open loot container. The scene owns the four values
// and hands their addresses to the windows at its Create; the windows keep
// the addresses only.
#pragma once

struct SDataBase_Shortcut;

struct SItemSlotRecord
{
    unsigned long* lpIndex = nullptr; // not owned; null until handed out
    unsigned long* lpKind = nullptr;
};

// The records an item window keeps.
class CItemRecordUser
{
public:
    enum : unsigned long
    {
        NoSlot = 0xFFFFFFFF
    };

    void SetHeldItemRecord(unsigned long* lpIndex, unsigned long* lpKind) { kHeld = {lpIndex, lpKind}; }
    void SetMouseOverItemRecord(unsigned long* lpIndex, unsigned long* lpKind) { kMouseOver = {lpIndex, lpKind}; }
    const SItemSlotRecord& GetHeldItemRecord() const { return kHeld; }
    const SItemSlotRecord& GetMouseOverItemRecord() const { return kMouseOver; }
    // The slot references the window keeps (the shrine's 4, the spell
    // book's 8, the rune lock's 25), which the scene rewrites when it moves
    // the items they name; none until the window hands its list.
    void SetSlotReferences(SDataBase_Shortcut* lpList, unsigned long dwCount)
    {
        lpSlotReferences = lpList;
        dwNumSlotReferences = lpList ? dwCount : 0;
    }
    SDataBase_Shortcut* GetSlotReferences(unsigned long& dwCount) const
    {
        dwCount = dwNumSlotReferences;
        return lpSlotReferences;
    }

protected:
    // Both outputs 0xFFFFFFFF (when given); 0xFFFFFFFF.
    static unsigned long NoneUnderMouse(unsigned long* lpIndex, unsigned long* lpKind)
    {
        if (lpIndex)
            *lpIndex = NoSlot;
        if (lpKind)
            *lpKind = NoSlot;
        return NoSlot;
    }

    SItemSlotRecord kHeld;
    SItemSlotRecord kMouseOver;
    SDataBase_Shortcut* lpSlotReferences = nullptr; // not owned
    unsigned long dwNumSlotReferences = 0;
};
