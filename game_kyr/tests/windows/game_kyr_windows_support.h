// What the item-window tests share: a parent that records reports, the
// player's bags and equipment emptied, items put into places, frames and
// real GUI mouse input (the GUI's pointer and the engine's mouse tracker
// moved together), copied notifications as a control sends them, and the
// back buffer read back.
#pragma once

#include "game_test_ingame.h"
#include "game_test_panels.h"

#include "game_scene_inventory.h"
#include "game_scene_pickup.h"

#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_database_iteminstance.h"
#include "ulmex_kyr_database_itemtemplate.h"
#include "ulmex_kyr_rules.h"
#include "ulmex_kyr_world.h"

#include "core_ggui_system.h"
#include "core_ggui_window.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_system_keys.h"
#include "core_test_graphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace windowtest
{
using ingametest::CInGame;
// Frames, streamed textures and the back buffer read back as the panel
// tests have them.
using paneltest::At;
using paneltest::Draw;
using paneltest::Frames;
using paneltest::Near;
using paneltest::WaitFor;
typedef CDataBase_ItemCategory::CItem CVariation;
const unsigned long None = 0xFFFFFFFF;

// One report: type and, for the types with data, the item place.
struct SReport
{
    unsigned long dwType, dwIndex, dwKind;
    bool operator==(const SReport& o) const { return dwType == o.dwType && dwIndex == o.dwIndex && dwKind == o.dwKind; }
};
inline std::ostream& operator<<(std::ostream& s, const SReport& r)
{
    return s << "{" << r.dwType << ", " << r.dwIndex << ", " << r.dwKind << "}";
}

// Records the reports of its windows; passes nothing on.
class CRecorder : public CSys_NodeObject
{
public:
    std::vector<SReport> kReports;
    Result HandleMessage(CSys_NodeObject*, unsigned long dwType, unsigned long, void* lpData) override
    {
        const SDataBase_Shortcut* s = static_cast<const SDataBase_Shortcut*>(lpData);
        kReports.push_back({dwType, s ? s->dwFirst : None, s ? s->dwSecond : None});
        return Res_Ok;
    }
};

inline CVariation* V(CInGame& k, unsigned long c, unsigned long v)
{
    CDataBase_ItemCategory* t = k.World()->GetRules()->GetBasicItemTemplate().Get(c);
    return t ? t->GetVariation(v) : nullptr;
}

// Empty bags (bag 0 of 70 slots, bag 1 of 14, the rest none), equipment and
// toolbar, strength 25, no cooldowns, nothing held or under the mouse.
inline CDataBase_CreatureData& Prepare(CInGame& k)
{
    CDataBase_CreatureData& d = *k.Data();
    for (CDataBase_ItemInstance& i : d.kItems)
        i.Reset();
    for (CDataBase_ItemInstance& i : d.kActiveItems)
        i.Reset();
    for (int& n : d.iActiveItemSlots)
        n = 0;
    d.iActiveItemSlots[0] = 70;
    d.iActiveItemSlots[1] = 14;
    for (SDataBase_Shortcut& s : d.kShortcuts)
        s = SDataBase_Shortcut();
    for (int i = 0; i < Kyr_NumCooldowns; ++i)
        d.fCooldowns[i] = d.fCooldownLengths[i] = 0.0f;
    d.iStrength = 25;
    d.iGold = 0;
    k.g->dwHeldItemIndex = k.g->dwHeldItemKind = None;
    k.g->dwMouseOverItemIndex = k.g->dwMouseOverItemKind = None;
    return d;
}

inline CDataBase_ItemInstance& Put(CDataBase_ItemInstance& i, unsigned long c, unsigned long v, unsigned long n = 1)
{
    i.Reset();
    i.wItemTemplate = static_cast<unsigned short>(c);
    i.wVariation = static_cast<unsigned short>(v);
    i.wNumItems = static_cast<unsigned short>(n);
    return i;
}

// The GUI's pointer and the engine's tracker at (x, y), one GUI step.
inline void MouseAt(CInGame& k, float x, float y)
{
    k.lpSystem->GetGui()->SetMousePos(x, y);
    k.lpSystem->GetMouse()->SetMousePos(x, y);
    k.lpSystem->GetGui()->MoveTime(0.016f);
}
inline void Press(CInGame& k)
{
    k.lpSystem->GetGui()->PressLMB();
    k.lpSystem->GetGui()->MoveTime(0.016f);
}
inline void Release(CInGame& k)
{
    k.lpSystem->GetGui()->ReleaseLMB();
    k.lpSystem->GetGui()->MoveTime(0.016f);
}

// A notification as a control relays it to its copy receiver: the copy of
// Message_Notify whose inner record carries the mouse message.
struct SNotify
{
    SG_CommandNotify kInner, kCopy;
    SNotify(CG_Window* c, unsigned long dwMouse) : kInner(c, dwMouse, 0, nullptr), kCopy(c, Message_Notify, 0, &kInner)
    {
    }
};
template <class W> GuiResult Notify(W& w, CG_Window* c, unsigned long dwMouse)
{
    SNotify n(c, dwMouse);
    return w.GuiMessageCallback(w.GetWindow(), c, Message_CopyMessage, 0, &n.kCopy);
}
template <class W> GuiResult Clicked(W& w, CG_Window* c)
{
    SG_CommandNotify n(c, Message_Clicked, 0, nullptr);
    return w.GuiMessageCallback(w.GetWindow(), c, Message_CopyMessage, 0, &n);
}

// Pixels of the rectangle that differ from the cleared grey.
inline int Changed(const std::vector<unsigned long>& px, int w, int x0, int y0, int cw, int ch)
{
    int n = 0;
    for (int y = y0; y < y0 + ch; ++y)
        for (int x = x0; x < x0 + cw; ++x)
            n += At(px, w, x, y) != 0x404040u;
    return n;
}
} // namespace windowtest
