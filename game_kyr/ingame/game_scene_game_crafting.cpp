// Crafting from recipes: a recipe item (the recipe flag set) used from the
// bags makes a copy of itself without the flag in a free bag slot, when the
// player has the variation's crafting skill and its ingredients, which are
// then taken from the bags. Only plain items count as ingredients, and only
// what counts is taken. Every failing check leaves everything as it was.
#include "game_scene_game.h"
#include "game_scene_game_items.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_database_itemtemplate.h"
#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_level_entity_dynamic.h"
#include "ulmex_kyr_rules.h"

using namespace gameitems;

namespace
{
const unsigned short kEmpty = CDataBase_ItemInstance::Empty;

// A plain ingredient of the kind: neither race material nor special modifier.
bool IsPlain(const CDataBase_ItemInstance& i, unsigned long t, unsigned long v)
{
    return i.wItemTemplate == t && i.wVariation == v && i.wRaceMaterialTemplate == kEmpty &&
           i.wSpecialModifierTemplate == kEmpty;
}

bool Counts(const CDataBase_ItemInstance& i, unsigned long t, unsigned long v)
{
    return IsPlain(i, t, v) && !(i.dwFlags & CDataBase_ItemInstance::Flag_Recipe);
}

// The variation of the database, or null.
CDataBase_ItemCategory::CItem* DatabaseVariation(CDataBase_Rules* r, unsigned long t, unsigned long v)
{
    CDataBase_ItemCategory* c = r ? r->GetBasicItemTemplate().Get(t) : nullptr;
    return c ? c->GetVariation(v) : nullptr;
}

// The first empty slot of the last bag that has one, or NoSlot.
unsigned long CraftSlot(const CDataBase_CreatureData& d)
{
    unsigned long dwFound = NoSlot;
    for (unsigned long b = 0; b < NumBags; ++b)
        for (unsigned long s = 0, n = BagSize(d, b); s < n; ++s)
            if (IsEmptySlot(d.kItems[b * BagSlots + s]))
            {
                dwFound = b * BagSlots + s;
                break;
            }
    return dwFound;
}

// The achievement and skill-usage counter of a crafting skill, or NoSlot
// (brewing has none).
unsigned long CraftCounter(unsigned long dwSkill)
{
    if (dwSkill == 19)
        return 129;
    if (dwSkill >= 21 && dwSkill <= 26)
        return dwSkill + 109;
    return NoSlot;
}
} // namespace

unsigned short gameitems::CountCraftItems(CDataBase_CreatureData* lpData, unsigned long dwTemplate,
                                          unsigned long dwVariation)
{
    unsigned long n = 0;
    for (unsigned long s = 0; lpData && s < NumBagSlots; ++s)
        if (Counts(lpData->kItems[s], dwTemplate, dwVariation))
            n += lpData->kItems[s].wNumItems;
    return static_cast<unsigned short>(n > 0xFFFF ? 0xFFFF : n);
}

int gameitems::ConsumeCraftIngredients(CDataBase_Rules* lpRules, CDataBase_CreatureData* lpData,
                                       unsigned long dwTemplate, unsigned long dwVariation)
{
    if (!lpRules || !lpData)
        return 0;
    CDataBase_ItemCategory::CItem* v = DatabaseVariation(lpRules, dwTemplate, dwVariation);
    for (unsigned long q = 0; v && q < v->kCreationRequirements.GetNumItems(); ++q)
    {
        const CDataBase_ItemCategory::CRequiresForCreation* r = v->kCreationRequirements.Get(q);
        unsigned long c = r ? r->wNumItems : 0;
        for (unsigned long s = 0; c > 0 && s < NumBagSlots; ++s)
        {
            CDataBase_ItemInstance& i = lpData->kItems[s];
            if (!Counts(i, r->wItemType, r->wItemVariation))
                continue;
            if (c < i.wNumItems)
            {
                i.wNumItems = static_cast<unsigned short>(i.wNumItems - c);
                c = 0;
            }
            else
            {
                c -= i.wNumItems;
                i.Reset();
            }
        }
    }
    return 1;
}

int CScene_Game::_CraftItem(CDataBase_ItemInstance* lpRecipe, unsigned long dwVariation)
{
    SItemContext k;
    if (!lpRecipe || !ReachPlayer(*this, k))
        return 0;
    CDataBase_ItemCategory::CItem* v = DatabaseVariation(k.r, lpRecipe->wItemTemplate, dwVariation);
    const unsigned long dwSlot = CraftSlot(*k.d);
    if (!v || dwSlot == NoSlot)
        return 0;
    if (v->dwCreationSkill < Kyr_NumSkills && k.d->cSkills[v->dwCreationSkill] < v->dwCreationSkillLevel)
        return 0;
    for (unsigned long q = 0; q < v->kCreationRequirements.GetNumItems(); ++q)
    {
        const CDataBase_ItemCategory::CRequiresForCreation* r = v->kCreationRequirements.Get(q);
        if (r && DatabaseVariation(k.r, r->wItemType, r->wItemVariation) &&
            CountCraftItems(k.d, r->wItemType, r->wItemVariation) < r->wNumItems)
            return 0;
    }
    ConsumeCraftIngredients(k.r, k.d, lpRecipe->wItemTemplate, dwVariation);
    CDataBase_ItemInstance& kMade = k.d->kItems[dwSlot];
    kMade = *lpRecipe;
    kMade.dwFlags &= ~static_cast<unsigned long>(CDataBase_ItemInstance::Flag_Recipe);
    if (lpCraftSound)
        lpCraftSound->Play(0);
    const unsigned long dwCounter = CraftCounter(v->dwCreationSkill);
    if (dwCounter != NoSlot)
    {
        k.w->GetPlayerData()->IncreaseAchievementPoints(dwCounter, 1, k.w);
        k.w->GetPlayerData()->IncreaseSkillUsage(dwCounter, 1);
    }
    return 1;
}
