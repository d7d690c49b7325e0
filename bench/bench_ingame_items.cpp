// The in-game scene's item moves on the play-size level (maps\kyr\level_a),
// under the game's own system object, with one creature as the player:
//  - _TakeAllLoot of 25 entries of 20 units into 15 bags of 70 with
//    scattered matching stacks, beside the same algorithm as a plain loop
//    over flat arrays of the same records (one rules look-up per template).
//    Target <= 1.5.
//  - An exchange of two bag items (pick and place) with full reference lists
//    (toolbar 50, rune lock 25, shrine 4, spell book 8), beside a bare swap
//    of the two records and one pass over a flat array of 87 pairs.
//    Target <= 1.5.
// Best of five rounds, alternating which goes first.
#include "bench_clock.h"
#include "bench_engine_boot.h"
#include "bench_ingame_start.h"
#include "bench_save_entities.h"

#include "game_scene_game.h"
#include "game_scene_gods.h"
#include "game_scene_spellbook.h"
#include "game_scene_unlock.h"
#include "game_system.h"
#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_database_itemholder.h"
#include "ulmex_kyr_database_itemtemplate.h"
#include "ulmex_kyr_level_entity_dynamic.h"
#include "ulmex_kyr_rules.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

namespace
{
const wchar_t* const kLevel = L"maps\\kyr\\level_a";
const int kRounds = 5;
const int kTakeAlls = 50;
const int kExchanges = 20000;
const unsigned long kKinds = 4, kHerbs = 28, kStack = 200;

double Timed(const std::function<void()>& f)
{
    const double t = Now();
    f();
    return Now() - t;
}

CDataBase_ItemInstance Item(unsigned long c, unsigned long v, unsigned long n)
{
    CDataBase_ItemInstance i;
    i.wItemTemplate = static_cast<unsigned short>(c);
    i.wVariation = static_cast<unsigned short>(v);
    i.wNumItems = static_cast<unsigned short>(n);
    i.wLevel = 1;
    return i;
}

// Full bags: every 9th slot a stack of 190 (of one of four herbs), the
// others a knife; 25 free slots spread at the end of the bags; the loot 25
// entries of 20 units of the four herbs.
void Fill(CDataBase_ItemInstance* lpBags, CDataBase_ItemInstance* lpLoot)
{
    for (unsigned long s = 0; s < 1050; ++s)
        lpBags[s] = s % 9 == 0 ? Item(kHerbs, (s / 9) % kKinds, kStack - 10) : Item(13, 0, 1);
    for (unsigned long b = 0; b < 15; ++b)
        for (unsigned long s = 68; s < 70 && b * 2 + (s - 68) < 25; ++s)
            lpBags[b * 70 + s].Reset();
    for (unsigned long e = 0; e < 25; ++e)
        lpLoot[e] = Item(kHerbs, e % kKinds, 20);
}

bool SameKind(const CDataBase_ItemInstance& a, const CDataBase_ItemInstance& b)
{
    return a.wItemTemplate == b.wItemTemplate && a.wVariation == b.wVariation && a.wLevel == b.wLevel &&
           a.wRaceMaterialTemplate == b.wRaceMaterialTemplate &&
           a.wSpecialModifierTemplate == b.wSpecialModifierTemplate;
}

// The same take-all over flat arrays: the stack limit looked up once per
// template and variation.
unsigned long PlainTakeAll(CDataBase_ItemInstance* lpBags, const int* lpSizes, CDataBase_ItemInstance* lpLoot,
                           CDataBase_Rules& r)
{
    std::vector<std::pair<unsigned long, unsigned long>> kLimits;
    auto Limit = [&](const CDataBase_ItemInstance& i) {
        const unsigned long key = (static_cast<unsigned long>(i.wItemTemplate) << 16) | i.wVariation;
        for (const auto& l : kLimits)
            if (l.first == key)
                return l.second;
        CDataBase_ItemCategory::CItem* v = nullptr;
        r.GetItemData(i, nullptr, &v, nullptr, nullptr, nullptr);
        kLimits.push_back({key, v ? v->dwMaxInStack : 0});
        return kLimits.back().second;
    };
    unsigned long dwMoved = 0;
    for (unsigned long e = 0; e < 25; ++e)
    {
        CDataBase_ItemInstance& i = lpLoot[e];
        for (unsigned long n = i.wNumItems; n > 0 && !i.IsEmpty(); --n)
        {
            unsigned long t = 0xFFFFFFFF;
            for (unsigned long b = 0; b < 15 && t == 0xFFFFFFFF; ++b)
                for (int s = 0; s < lpSizes[b]; ++s)
                {
                    CDataBase_ItemInstance& j = lpBags[b * 70 + s];
                    if (SameKind(i, j) && j.wNumItems < Limit(j))
                    {
                        t = b * 70 + s;
                        break;
                    }
                }
            for (unsigned long b = 0; b < 15 && t == 0xFFFFFFFF; ++b)
                for (int s = 0; s < lpSizes[b]; ++s)
                    if (lpBags[b * 70 + s].IsEmpty())
                    {
                        t = b * 70 + s;
                        break;
                    }
            if (t == 0xFFFFFFFF)
                return dwMoved;
            CDataBase_ItemInstance& j = lpBags[t];
            if (SameKind(i, j))
            {
                for (unsigned long m = i.wNumItems; m > 0; --m)
                    if (j.wNumItems + 1u <= Limit(i) && i.wNumItems)
                    {
                        ++j.wNumItems;
                        i.RemoveOneFromStack();
                        ++dwMoved;
                    }
            }
            else
            {
                std::swap(i, j);
                ++dwMoved;
            }
        }
    }
    return dwMoved;
}

class CBenchGame : public CSystem
{
public:
    Result OnCreate() override
    {
        const Result r = CSystem::OnCreate();
        CScene_Game* g = nullptr;
        CKyrClient_Client* lpClient = StartPlayOnLevel(*this, r, kLevel, g);
        CSystemData* d = GetSystemData();
        if (lpClient)
        {
            FillWithMarauders(*lpClient, 1);
            CKyr_DynamicEntity* e = g->GetPlayerEntity();
            if (e && e->GetCreatureData())
            {
                MeasureTakeAll(*g, *lpClient, *e->GetCreatureData());
                MeasureExchange(*g, *e->GetCreatureData());
            }
            else
                std::printf("no player: the item moves not measured\n");
        }
        if (d)
            d->DeleteClient();
        PostQuitMessage(0);
        return r;
    }

private:
    void MeasureTakeAll(CScene_Game& g, CKyrClient_Client& c, CDataBase_CreatureData& d)
    {
        CDataBase_Rules& r = *c.GetWorld()->GetRules();
        for (unsigned long v = 0; v < kKinds; ++v)
            if (CDataBase_ItemCategory::CItem* p = r.GetBasicItemTemplate().Get(kHerbs)->GetVariation(v))
                p->dwMaxInStack = kStack;
        for (int& n : d.iActiveItemSlots)
            n = 70;
        CDataBase_ItemHolder h;
        c.GetWorld()->SetCurrentItemHolder(&h);
        std::vector<CDataBase_ItemInstance> kBags(1050), kLoot(25);
        std::vector<std::vector<CDataBase_ItemInstance>> kFlatBags(kTakeAlls, kBags), kFlatLoot(kTakeAlls, kLoot);
        double dOurs = 1e9, dPlain = 1e9;
        unsigned long dwPlainMoved = 0;
        for (int k = 0; k < kRounds; ++k)
        {
            auto Plain = [&] {
                for (int i = 0; i < kTakeAlls; ++i)
                    Fill(kFlatBags[i].data(), kFlatLoot[i].data());
                dPlain = std::min(dPlain, Timed([&] {
                                      for (int i = 0; i < kTakeAlls; ++i)
                                          dwPlainMoved = PlainTakeAll(kFlatBags[i].data(), d.iActiveItemSlots,
                                                                      kFlatLoot[i].data(), r);
                                  }));
            };
            if (k % 2)
                Plain();
            double t = 0.0;
            for (int i = 0; i < kTakeAlls; ++i)
            {
                Fill(d.kItems, h.kItems);
                t += Timed([&] { g._TakeAllLoot(); });
            }
            dOurs = std::min(dOurs, t);
            if (k % 2 == 0)
                Plain();
        }
        unsigned long dwLeft = 0;
        for (const CDataBase_ItemInstance& i : h.kItems)
            dwLeft += i.IsEmpty() ? 0 : i.wNumItems;
        c.GetWorld()->SetCurrentItemHolder(nullptr);
        std::printf("%d take-alls of 25 x 20 (%lu plain moves, %lu units left): _TakeAllLoot %.2f ms, plain %.2f ms\n",
                    kTakeAlls, dwPlainMoved, dwLeft, dOurs * 1000.0, dPlain * 1000.0);
        std::printf("take-all / plain loop                       %8.2f  (target <= 1.5)\n", dOurs / dPlain);
    }

    void MeasureExchange(CScene_Game& g, CDataBase_CreatureData& d)
    {
        SDataBase_Shortcut kGods[4], kBook[8], kLock[25];
        g.GetGods()->SetSlotReferences(kGods, 4);
        g.GetSpellbook()->SetSlotReferences(kBook, 8);
        g.GetUnlock()->SetSlotReferences(kLock, 25);
        std::vector<SDataBase_Shortcut> kFlat;
        auto FillRefs = [&](SDataBase_Shortcut* l, unsigned long n) {
            for (unsigned long i = 0; i < n; ++i)
            {
                l[i] = SDataBase_Shortcut(i % 3 == 0 ? 100 : (i % 3 == 1 ? 200 : 300 + i), 0);
                kFlat.push_back(l[i]);
            }
        };
        FillRefs(d.kShortcuts, 50);
        FillRefs(kLock, 25);
        FillRefs(kGods, 4);
        FillRefs(kBook, 8);
        d.kItems[100] = Item(13, 0, 1);
        d.kItems[200] = Item(kHerbs, 0, 3);
        CDataBase_ItemInstance a = d.kItems[100], b = d.kItems[200];
        double dOurs = 1e9, dBare = 1e9;
        for (int k = 0; k < kRounds; ++k)
        {
            auto Bare = [&] {
                dBare = std::min(dBare, Timed([&] {
                                     for (int i = 0; i < kExchanges; ++i)
                                     {
                                         std::swap(a, b);
                                         for (SDataBase_Shortcut& s : kFlat)
                                             if (s.dwFirst == 100 && s.dwSecond == 0)
                                                 s.dwFirst = 200;
                                             else if (s.dwFirst == 200 && s.dwSecond == 0)
                                                 s.dwFirst = 100;
                                     }
                                 }));
            };
            if (k % 2)
                Bare();
            dOurs = std::min(dOurs, Timed([&] {
                                 for (int i = 0; i < kExchanges; ++i)
                                 {
                                     g._PickOrPlaceItem(100, 0);
                                     g._PickOrPlaceItem(200, 0);
                                 }
                             }));
            if (k % 2 == 0)
                Bare();
        }
        g.GetGods()->SetSlotReferences(nullptr, 0);
        g.GetSpellbook()->SetSlotReferences(nullptr, 0);
        g.GetUnlock()->SetSlotReferences(nullptr, 0);
        std::printf("%d exchanges with 87 references (%s): pick and place %.2f ms, bare swap and pass %.2f ms\n",
                    kExchanges, d.kItems[100].wItemTemplate == 13 ? "in place" : "moved", dOurs * 1000.0,
                    dBare * 1000.0);
        std::printf("exchange / bare swap                        %8.2f  (target <= 1.5)\n", dOurs / dBare);
    }
};
} // namespace

int main() { return BenchRunEngine<CBenchGame>(L"bench_ingame_items", 800, 600, "the in-game item moves"); }
