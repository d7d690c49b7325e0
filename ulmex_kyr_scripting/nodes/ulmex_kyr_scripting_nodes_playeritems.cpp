// The player's items, gold and legendary items. Items are never built here:
// the nodes pick a slot of the player's creature data and let the rules'
// generator fill it. Item and gold nodes need the player's data and all
// their inputs, else they take their last flow output ("Out" for the
// one-output nodes) and change nothing; legendary-item nodes need only the
// world.
//
// Slot scans visit the 1050 carried slots in ascending order whatever the
// pages' usable counts (the free-slot search alone keeps to the usable
// ones); templates and variations compare as 16-bit values, and an empty
// slot never matches. World messages: 8 legendary item activated, 16
// experience, 17 gold changed, 22 item put into a slot, 23 one unit being
// removed, 27 a console text.
#include "ulmex_kyr_scripting_nodes_access.h"
#include "ulmex_kyr_scripting_nodes_declaration.h"
#include "ulmex_kyr_scripting_nodes_player.h"

#include "core_ggui_renderer.h"
#include "core_system_language.h"

#include <algorithm>
#include <cwchar>

using namespace kyrnodes;

namespace
{
typedef CDataBase_CreatureData Creature;
typedef CDataBase_ItemInstance Item;

enum : unsigned long
{
    Message_LegendaryItem = 8,
    Message_ExperienceGranted = 16,
    Message_GoldChanged = 17,
    Message_ItemReceived = 22,
    Message_ItemRemoved = 23,
    Message_ConsoleText = 27,
    AchievementIdentified = 107,
    LegendaryExperience = 50,
    NoTemplate = 0xFFFFFFFF,
    TextLength = 2048,
};

void Report(CKyr_World* lpWorld, unsigned long dwType, unsigned long dwParameter, void* lpData = nullptr)
{
    lpWorld->SendMessageToParent(dwType, dwParameter, lpData);
}

bool Matches(const Item& kItem, int iType, int iVariation)
{
    return !kItem.IsEmpty() && kItem.wItemTemplate == static_cast<unsigned short>(iType) &&
           kItem.wVariation == static_cast<unsigned short>(iVariation);
}

// The stack counts of the matching carried slots (the type of an empty
// slot matches none).
unsigned long CountItems(const Creature& kPlayer, int iType, int iVariation)
{
    const unsigned short wType = static_cast<unsigned short>(iType);
    const unsigned short wVariation = static_cast<unsigned short>(iVariation);
    if (wType == Item::Empty)
        return 0;
    unsigned long dwSum = 0;
    for (const Item& kItem : kPlayer.kItems)
        if (kItem.wItemTemplate == wType && kItem.wVariation == wVariation)
            dwSum += kItem.wNumItems;
    return dwSum;
}

// The last free usable slot (the highest), null when there is none.
Item* FreeSlot(Creature& kPlayer, bool bVariationFrees)
{
    Item* lpFree = nullptr;
    for (int k = 0; k < Creature::NumItemPages; ++k)
    {
        const int n = std::max(0, std::min<int>(kPlayer.iActiveItemSlots[k], Creature::NumPageSlots));
        for (int j = 0; j < n; ++j)
        {
            Item& kSlot = kPlayer.kItems[k * Creature::NumPageSlots + j];
            if (kSlot.wItemTemplate == Item::Empty || (bVariationFrees && kSlot.wVariation == Item::Empty))
                lpFree = &kSlot;
        }
    }
    return lpFree;
}

// The ends of both add nodes: message 22 with the slot and the
// item-received flag on success.
int Received(CKyr_World* lpWorld, Result rGenerated, Item& kSlot)
{
    if (rGenerated != Res_Ok)
        return Failed;
    Report(lpWorld, Message_ItemReceived, 0, &kSlot);
    lpWorld->SetItemReceivedDuringCutscene(1);
    return Success;
}

// The player's data and the first n Int inputs; false without any of them.
template <unsigned long N> bool PlayerAndInts(CEngine_ScriptExecutionData& kData, Creature*& lpPlayer, int (&i)[N])
{
    lpPlayer = Kyr_ScriptPlayerData(kData);
    for (unsigned long k = 0; lpPlayer && k < N; ++k)
        if (!Kyr_ReadInt(kData, k, i[k]))
            return false;
    return lpPlayer != nullptr;
}

// ---------------------------------------------------------------------------
// Giving, testing, taking and changing items
// ---------------------------------------------------------------------------
int Player_Item_DoesHaveItem(CEngine_ScriptExecutionData& kData)
{
    Creature* lpPlayer;
    int i[3]; // type, variation, amount
    if (!PlayerAndInts(kData, lpPlayer, i))
        return Failed;
    return CountItems(*lpPlayer, i[0], i[1]) >= static_cast<unsigned long>(i[2]) ? Success : Failed;
}

int Player_Item_RemoveItem(CEngine_ScriptExecutionData& kData)
{
    Creature* lpPlayer;
    int i[3]; // type, variation, amount
    if (!PlayerAndInts(kData, lpPlayer, i))
        return Failed;
    unsigned long dwLeft = static_cast<unsigned long>(i[2]);
    if (CountItems(*lpPlayer, i[0], i[1]) < dwLeft)
        return Failed;
    CKyr_World* lpWorld = Kyr_ScriptWorld(kData);
    for (Item& kSlot : lpPlayer->kItems)
    {
        if (!Matches(kSlot, i[0], i[1]))
            continue;
        const unsigned long dwTaken = std::min<unsigned long>(dwLeft, kSlot.wNumItems);
        for (unsigned long k = 0; k < dwTaken; ++k)
            Report(lpWorld, Message_ItemRemoved, 0, &kSlot);
        kSlot.wNumItems = static_cast<unsigned short>(kSlot.wNumItems - dwTaken);
        dwLeft -= dwTaken;
        if (kSlot.wNumItems == 0)
            kSlot.Reset();
        lpWorld->SetItemLostDuringCutscene(1);
    }
    return Success;
}

int Player_Item_AddItem(CEngine_ScriptExecutionData& kData)
{
    Creature* lpPlayer;
    int i[3]; // type, variation, amount
    if (!PlayerAndInts(kData, lpPlayer, i))
        return Failed;
    Item* lpSlot = FreeSlot(*lpPlayer, true);
    if (!lpSlot)
        return Failed;
    CKyr_World* lpWorld = Kyr_ScriptWorld(kData);
    const unsigned long dwAmount = static_cast<unsigned long>(i[2]);
    const Result r =
        lpWorld->GenerateSpecifiedItem(static_cast<unsigned long>(i[0]), 0, 1, 1, dwAmount, dwAmount, NoTemplate,
                                       static_cast<unsigned long>(i[1]), NoTemplate, NoTemplate, *lpSlot);
    return Received(lpWorld, r, *lpSlot);
}

int Player_Item_AddItem_Magical(CEngine_ScriptExecutionData& kData)
{
    Creature* lpPlayer;
    int i[3]; // type, variation, amount
    CScript_Bool* lpCrafted = GetScriptObject<CScript_Bool>(kData, 3);
    CScript_Bool* lpSpecial = GetScriptObject<CScript_Bool>(kData, 4);
    int iLevel;
    if (!PlayerAndInts(kData, lpPlayer, i) || !lpCrafted || !lpSpecial || !Kyr_ReadInt(kData, 5, iLevel))
        return Failed;
    Item* lpSlot = FreeSlot(*lpPlayer, false);
    if (!lpSlot)
        return Failed;
    CKyr_World* lpWorld = Kyr_ScriptWorld(kData);
    CDataBase_Rules* lpRules = lpWorld->GetRules();
    const unsigned long dwType = static_cast<unsigned long>(i[0]), dwLevel = static_cast<unsigned long>(iLevel);
    const unsigned long dwMaterial =
        lpCrafted->Get() == 1 ? lpRules->GetRandomAdditionalItemTemplateIndex(dwLevel, dwType) : NoTemplate;
    const unsigned long dwSpecial =
        lpSpecial->Get() == 1 ? lpRules->GetRandomSpecialItemTemplateIndex(dwLevel, dwType) : NoTemplate;
    const unsigned long dwAmount = static_cast<unsigned long>(i[2]);
    const Result r =
        lpWorld->GenerateSpecifiedItem(dwType, lpSpecial->Get() != 0 ? 1 : 0, dwLevel, dwLevel, dwAmount, dwAmount,
                                       dwMaterial, static_cast<unsigned long>(i[1]), dwSpecial, NoTemplate, *lpSlot);
    return Received(lpWorld, r, *lpSlot);
}

// Every matching stack becomes one item of the target, generated aside so
// that a failed generation leaves the slot as it was.
int Player_Item_ChangeItem(CEngine_ScriptExecutionData& kData)
{
    enum
    {
        Changed = 0,
        NotChanged = 1
    };
    Creature* lpPlayer;
    int i[4]; // from, from variation, to, to variation
    if (!PlayerAndInts(kData, lpPlayer, i))
        return NotChanged;
    CKyr_World* lpWorld = Kyr_ScriptWorld(kData);
    unsigned long dwChanged = 0;
    for (Item& kSlot : lpPlayer->kItems)
    {
        if (!Matches(kSlot, i[0], i[1]))
            continue;
        Item kNew;
        if (lpWorld->GetRules()->GenerateSpecifiedItem(static_cast<unsigned long>(i[2]), 0, 1, 20, 1, 1, NoTemplate,
                                                       static_cast<unsigned long>(i[3]), NoTemplate, NoTemplate,
                                                       kNew) != Res_Ok)
            continue;
        kSlot = kNew;
        ++dwChanged;
    }
    if (!dwChanged)
        return NotChanged;
    Kyr_RunNotifyEffect(lpWorld, 0, 0);
    return Changed;
}

// ---------------------------------------------------------------------------
// Identification
// ---------------------------------------------------------------------------
const wchar_t* LanguageText(CKyr_World* lpWorld, const wchar_t* lpKey)
{
    CG_Renderer* lpRenderer = lpWorld->GetGuiRenderer();
    CSys_Language* lpLanguage = lpRenderer ? lpRenderer->GetLanguage() : nullptr;
    CSys_String* lpText = lpLanguage ? lpLanguage->GetText(lpKey) : nullptr;
    return lpText && lpText->Get() ? lpText->Get() : L"";
}

// The console line of an identified item (or of a revealed curse); none
// when the item's name cannot be made.
void ReportIdentified(CKyr_World* lpWorld, Item& kItem, bool bCurse)
{
    wchar_t szName[TextLength];
    if (lpWorld->GetFullItemName(kItem, szName, TextLength) != Res_Ok)
        return;
    szName[TextLength - 1] = 0;
    const wchar_t* lpLabel = LanguageText(lpWorld, bCurse ? L"game\\game_ex\\console\\item_cursedidentified"
                                                          : L"game\\game_ex\\console\\item_identified");
    wchar_t szText[TextLength];
    _snwprintf(szText, TextLength, bCurse ? L"%s: <color:#FF0932>%s" : L"%s: <color:#09D4FF>%s", lpLabel, szName);
    szText[TextLength - 1] = 0;
    Report(lpWorld, Message_ConsoleText, 0, szText);
}

void Identify(CKyr_World* lpWorld, Item& kItem)
{
    if (!(kItem.dwFlags & Item::Flag_NotIdentified))
        return;
    kItem.dwFlags &= ~static_cast<unsigned long>(Item::Flag_NotIdentified);
    lpWorld->GetPlayerData()->IncreaseAchievementPoints(AchievementIdentified, 1, lpWorld);
    ReportIdentified(lpWorld, kItem, false);
}

void RevealCurse(CKyr_World* lpWorld, Item& kItem)
{
    const unsigned long dwHidden = Item::Flag_ItemCursed | Item::Flag_CursedNotIdentified;
    if ((kItem.dwFlags & dwHidden) != dwHidden)
        return;
    kItem.dwFlags &= ~static_cast<unsigned long>(Item::Flag_CursedNotIdentified);
    ReportIdentified(lpWorld, kItem, true);
}

// The carried slots, then the equipped ones.
template <class F> void ForEverySlot(Creature& kPlayer, F kVisit)
{
    for (Item& kItem : kPlayer.kItems)
        kVisit(kItem);
    for (Item& kItem : kPlayer.kActiveItems)
        kVisit(kItem);
}

int Player_Item_IdentifyItems(CEngine_ScriptExecutionData& kData)
{
    Creature* lpPlayer = Kyr_ScriptPlayerData(kData);
    if (!lpPlayer)
        return Out;
    CKyr_World* lpWorld = Kyr_ScriptWorld(kData);
    int iType;
    if (Kyr_ReadInt(kData, 0, iType))
        ForEverySlot(*lpPlayer, [&](Item& kItem) {
            if (!kItem.IsEmpty() && kItem.wItemTemplate == static_cast<unsigned short>(iType))
                Identify(lpWorld, kItem);
        });
    Kyr_RunNotifyEffect(lpWorld, 0, 0);
    return Out;
}

int Player_Item_IdentifyAllItems(CEngine_ScriptExecutionData& kData)
{
    Creature* lpPlayer = Kyr_ScriptPlayerData(kData);
    if (!lpPlayer)
        return Out;
    CKyr_World* lpWorld = Kyr_ScriptWorld(kData);
    ForEverySlot(*lpPlayer, [&](Item& kItem) {
        Identify(lpWorld, kItem);
        RevealCurse(lpWorld, kItem);
    });
    Kyr_RunNotifyEffect(lpWorld, 0, 0);
    return Out;
}

// ---------------------------------------------------------------------------
// Gold: an unsigned 32-bit amount
// ---------------------------------------------------------------------------
unsigned long GoldOf(const Creature& kPlayer) { return static_cast<unsigned int>(kPlayer.iGold); }
void SetGold(Creature& kPlayer, unsigned long dwGold)
{
    kPlayer.iGold = static_cast<int>(static_cast<unsigned int>(dwGold));
}

// Gold as a signed amount, bounded to 0 ... 0xFFFFFFFF instead of wrapping.
int Player_Gold_Add(CEngine_ScriptExecutionData& kData)
{
    Creature* lpPlayer;
    int i[1];
    if (!PlayerAndInts(kData, lpPlayer, i))
        return Out;
    const long long qwGold = static_cast<long long>(GoldOf(*lpPlayer)) + i[0];
    SetGold(*lpPlayer, static_cast<unsigned long>(std::max(0ll, std::min(qwGold, 0xFFFFFFFFll))));
    Report(Kyr_ScriptWorld(kData), Message_GoldChanged, static_cast<unsigned int>(i[0]));
    return Out;
}

int Player_Gold_Subtract(CEngine_ScriptExecutionData& kData)
{
    Creature* lpPlayer;
    int i[1];
    if (!PlayerAndInts(kData, lpPlayer, i))
        return Failed;
    const unsigned long dwGold = static_cast<unsigned int>(i[0]);
    if (GoldOf(*lpPlayer) < dwGold)
        return Failed;
    SetGold(*lpPlayer, GoldOf(*lpPlayer) - dwGold);
    Report(Kyr_ScriptWorld(kData), Message_GoldChanged, dwGold);
    return Success;
}

// ---------------------------------------------------------------------------
// Legendary items: flags of the player data
// ---------------------------------------------------------------------------
// The first activation of an index grants 50 experience (unscaled); every
// one shows the notify effect and reports message 8. An index the player
// data refuses (above 100) grants nothing.
int Player_LegendaryItem_Activate(CEngine_ScriptExecutionData& kData)
{
    CKyr_World* lpWorld = Kyr_ScriptWorld(kData);
    int iItem;
    if (!lpWorld || !Kyr_ReadInt(kData, 0, iItem))
        return Out;
    const unsigned long dwItem = static_cast<unsigned long>(iItem);
    CDataBase_PlayerData* lpFlags = lpWorld->GetPlayerData();
    const bool bWasSet = lpFlags->DoesLegendaryItemExist(dwItem) != 0;
    const bool bSet = lpFlags->AddLegendaryItem(dwItem) == Res_Ok;
    Creature* lpPlayer = Kyr_ScriptPlayerData(lpWorld);
    if (lpPlayer && bSet && !bWasSet)
    {
        lpPlayer->iExperience =
            static_cast<int>(static_cast<unsigned int>(lpPlayer->iExperience) + LegendaryExperience);
        Report(lpWorld, Message_ExperienceGranted, LegendaryExperience);
    }
    Kyr_RunNotifyEffect(lpWorld, 0, 0);
    Report(lpWorld, Message_LegendaryItem, dwItem);
    return Out;
}

int Player_LegendaryItem_Deactivate(CEngine_ScriptExecutionData& kData)
{
    CKyr_World* lpWorld = Kyr_ScriptWorld(kData);
    int iItem;
    if (lpWorld && Kyr_ReadInt(kData, 0, iItem))
        lpWorld->GetPlayerData()->RemoveLegendaryItem(static_cast<unsigned long>(iItem));
    return Out;
}

int Player_LegendaryItem_IsActive(CEngine_ScriptExecutionData& kData)
{
    CKyr_World* lpWorld = Kyr_ScriptWorld(kData);
    int iItem;
    if (!lpWorld || !Kyr_ReadInt(kData, 0, iItem))
        return True;
    return lpWorld->GetPlayerData()->DoesLegendaryItemExist(static_cast<unsigned long>(iItem)) ? True : False;
}

// Flags 1 to 23 (flag 0 is not one of the set).
int Player_LegendaryItem_AreAllActive(CEngine_ScriptExecutionData& kData)
{
    CKyr_World* lpWorld = Kyr_ScriptWorld(kData);
    if (!lpWorld)
        return True;
    for (unsigned long i = 1; i <= 23; ++i)
        if (!lpWorld->GetPlayerData()->DoesLegendaryItemExist(i))
            return False;
    return True;
}

// ---------------------------------------------------------------------------
// Declarations
// ---------------------------------------------------------------------------
const wchar_t* const* const kCategories = kScriptItemTypes;
const unsigned long kShortCategories = 32;
const unsigned long kAllCategories = NumScriptItemTypes;

// An input of the declaration: its label, its type and how many category
// choices it lists (0: none).
struct SInput
{
    const wchar_t* lpLabel;
    const wchar_t* lpType;
    unsigned long dwChoices;
};

struct SItemNode
{
    const wchar_t* lpName;
    const wchar_t* lpFolder; // under "Functions/Game/Player/"
    PFN_ScriptFunction lpFunction;
    bool bBranches; // "Success" and "Failed" (or "Changed"/"Not Changed", "True"/"False"), else "Out"
    SInput kInputs[6];
};

const SInput kTypeShort = {L"Type", L"Int", kShortCategories};
const SInput kTypeAll = {L"Type", L"Int", kAllCategories};
const SInput kVariation = {L"Variation", L"Int", 0};
const SInput kAmount = {L"Amount", L"Int", 0};
const SInput kLegendary = {L"Item", L"Int", 0};

const SItemNode kItemNodes[] = {
    {L"Player_Item_DoesHaveItem", L"Items", Player_Item_DoesHaveItem, true, {kTypeShort, kVariation, kAmount}},
    {L"Player_Item_RemoveItem", L"Items", Player_Item_RemoveItem, true, {kTypeShort, kVariation, kAmount}},
    {L"Player_Item_AddItem", L"Items", Player_Item_AddItem, true, {kTypeAll, kVariation, kAmount}},
    {L"Player_Item_AddItem_Magical",
     L"Items",
     Player_Item_AddItem_Magical,
     true,
     {kTypeAll, kVariation, kAmount, {L"Crafted", L"Bool", 0}, {L"Special", L"Bool", 0}, {L"Level", L"Int", 0}}},
    {L"Player_Item_IdentifyItems", L"Items", Player_Item_IdentifyItems, false, {kTypeAll}},
    {L"Player_Item_IdentifyAllItems", L"Items", Player_Item_IdentifyAllItems, false, {}},
    {L"Player_Item_ChangeItem",
     L"Items",
     Player_Item_ChangeItem,
     true,
     {{L"From", L"Int", kAllCategories},
      {L"FromVariation", L"Int", 0},
      {L"To", L"Int", kAllCategories},
      {L"ToVariation", L"Int", 0}}},
    {L"Player_Gold_Add", L"Money", Player_Gold_Add, false, {{L"Gold", L"Int", 0}}},
    {L"Player_Gold_Subtract", L"Money", Player_Gold_Subtract, true, {{L"Gold", L"Int", 0}}},
    {L"Player_LegendaryItem_Activate", L"LegendaryItems", Player_LegendaryItem_Activate, false, {kLegendary}},
    {L"Player_LegendaryItem_Deactivate", L"LegendaryItems", Player_LegendaryItem_Deactivate, false, {kLegendary}},
    {L"Player_LegendaryItem_IsActive", L"LegendaryItems", Player_LegendaryItem_IsActive, true, {kLegendary}},
    {L"Player_LegendaryItem_AreAllActive", L"LegendaryItems", Player_LegendaryItem_AreAllActive, true, {}},
};

void FlowOutputs(CKyr_NodeDeclaration& k, const SItemNode& kNode)
{
    const std::wstring kName = kNode.lpName;
    if (!kNode.bBranches)
        k.FlowOut(L"Out");
    else if (kName == L"Player_Item_ChangeItem")
        k.FlowOut(L"Changed").FlowOut(L"Not Changed");
    else if (kName.find(L"LegendaryItem") != std::wstring::npos)
        k.FlowOut(L"True").FlowOut(L"False");
    else
        k.FlowOut(L"Success").FlowOut(L"Failed");
}

CKyr_NodeDeclaration ItemDeclaration(const SItemNode& kNode)
{
    CKyr_NodeDeclaration k(kNode.lpName, std::wstring(L"Functions/Game/Player/") + kNode.lpFolder);
    FlowOutputs(k, kNode);
    for (const SInput& kInput : kNode.kInputs)
    {
        if (!kInput.lpLabel)
            break;
        k.Input(kInput.lpLabel, kInput.lpType);
        for (unsigned long i = 0; i < kInput.dwChoices; ++i)
            k.Enum(kCategories[i]);
    }
    return k;
}
} // namespace

void Kyr_AddPlayerItemNodes(KyrPlayerNodes& kNodes)
{
    for (const SItemNode& k : kItemNodes)
        kNodes.push_back({k.lpName, k.lpFunction, ItemDeclaration(k)});
}
