// The gods window, containers and shops: each node hands the world the
// object to show (its current item holder or store, or the gods position)
// and reports the world message the game opens its window on. A container
// may be filled at random on its first opening, a shop generates its stock
// on its first. Every node continues at "Out"; a missing world or required
// input does nothing.
//
// World messages: 2 an item holder was made current (its kind), 4 a store,
// 7 the gods window (the god).
#include "ulmex_kyr_scripting_nodes_access.h"
#include "ulmex_kyr_scripting_nodes_declaration.h"

#include "ulmex_kyr_scripting_holders.h"

#include "ulmex_kyr_environment.h"
#include "ulmex_kyr_terrain_worldinitdata.h"

using namespace kyrnodes;

namespace
{
enum : unsigned long
{
    Message_ItemHolder = 2,
    Message_Store = 4,
    Message_Gods = 7,
    // The counts a treasure fill takes.
    MinFillCount = 1,
    MaxFillCount = 24,
};

using kyrnodes::ExactInt;
using kyrnodes::WorldOf;

void Report(CKyr_World& kWorld, unsigned long dwType, unsigned long dwParameter)
{
    kWorld.SendMessageToParent(dwType, dwParameter, nullptr);
}

// ---------------------------------------------------------------------------
// Gods
// ---------------------------------------------------------------------------
int Gods_Activate(CEngine_ScriptExecutionData& kData)
{
    CKyr_World* lpWorld = WorldOf(kData);
    CScript_Int* lpType = GetScriptObject<CScript_Int>(kData, 0);
    if (!lpWorld || !lpType)
        return Out;
    lpWorld->SetGodsPlayerPosition();
    Report(*lpWorld, Message_Gods, UnsignedOf(lpType->GetInt()));
    return Out;
}

// ---------------------------------------------------------------------------
// Item holders
// ---------------------------------------------------------------------------
// Level 0 ("Map Sector Designated") of a holder with an entity becomes the
// zone of the map sector under the entity.
int SectorLevel(CKyr_World& kWorld, const CScript_ItemHolder& kHolder, int iLevel)
{
    if (iLevel != 0 || !kHolder.GetEntity())
        return iLevel;
    int iColumn = 0, iRow = 0;
    kWorld.GetWorldInitData()->GetVectorInfo(kHolder.GetEntity()->GetVectorSpace()->kPosition, iColumn, iRow);
    return static_cast<int>(kWorld.GetEnvironment()->GetZoneForSector(iColumn, iRow));
}

// The holder's items become current; message 2 with the kind.
void OpenHolder(CKyr_World& kWorld, CScript_ItemHolder& kHolder, unsigned long dwKind)
{
    kWorld.SetCurrentItemHolder(kHolder.GetItemHolder());
    Report(kWorld, Message_ItemHolder, dwKind);
}

int ItemHolder_Activate(CEngine_ScriptExecutionData& kData)
{
    CScript_ItemHolder* lpHolder = GetScriptObject<CScript_ItemHolder>(kData, 0);
    CKyr_World* lpWorld = WorldOf(kData);
    if (lpHolder && lpWorld)
        OpenHolder(*lpWorld, *lpHolder, UnsignedOf(ExactInt(kData, 1, 0)));
    return Out;
}

// Small, Medium and Big make 3, 6 or 9 tries. The count is formed in 64
// bits: a Size whose count lies outside what a fill takes is refused as the
// fill would refuse it, also where 32 bits would have wrapped it back into
// range.
int ItemHolder_ActivateRandom(CEngine_ScriptExecutionData& kData)
{
    CScript_ItemHolder* lpHolder = GetScriptObject<CScript_ItemHolder>(kData, 0);
    if (!lpHolder)
        return Out;
    CKyr_World* lpWorld = WorldOf(kData);
    if (!lpWorld)
        return Out;
    const long long qwCount = (static_cast<long long>(ExactInt(kData, 1, 0)) + 1) * 3;
    const int iLevel = SectorLevel(*lpWorld, *lpHolder, ExactInt(kData, 2, 0));
    if (!lpHolder->GetCreated() && qwCount >= MinFillCount && qwCount <= MaxFillCount)
        lpHolder->CreateRandomItemsForTreasureTable(UnsignedOf(iLevel), static_cast<unsigned long>(qwCount));
    OpenHolder(*lpWorld, *lpHolder, 0);
    return Out;
}

// Level + LevelOffset before the sector test; a missing ItemType is 0 and
// a missing MagicalItems false.
int ItemHolder_ActivateRandomLeveled(CEngine_ScriptExecutionData& kData)
{
    CKyr_World* lpWorld = WorldOf(kData);
    if (!lpWorld)
        return Out;
    CScript_ItemHolder* lpHolder = GetScriptObject<CScript_ItemHolder>(kData, 0);
    if (!lpHolder)
        return Out;
    const unsigned long dwCount = UnsignedOf(ExactInt(kData, 1, 0));
    const unsigned int dwSum = static_cast<unsigned int>(ExactInt(kData, 2, 0)) + UnsignedOf(ExactInt(kData, 4, 0));
    const int iLevel = SectorLevel(*lpWorld, *lpHolder, static_cast<int>(dwSum));
    CScript_Bool* lpMagical = GetScriptObject<CScript_Bool>(kData, 5);
    if (!lpHolder->GetCreated())
        lpHolder->CreateRandomMagicalItemsForTreasureTable(UnsignedOf(iLevel), dwCount, UnsignedOf(ExactInt(kData, 3, 0)),
                                                           lpMagical ? UnsignedOf(lpMagical->Get()) : 0);
    OpenHolder(*lpWorld, *lpHolder, 0);
    return Out;
}

// ---------------------------------------------------------------------------
// Shop holders
// ---------------------------------------------------------------------------
int ShopHolder_Activate(CEngine_ScriptExecutionData& kData)
{
    CScript_ShopHolder* lpShop = GetScriptObject<CScript_ShopHolder>(kData, 0);
    CScript_Int* lpMin = GetScriptObject<CScript_Int>(kData, 1);
    CScript_Int* lpMax = GetScriptObject<CScript_Int>(kData, 2);
    CScript_Int* lpReputation = GetScriptObject<CScript_Int>(kData, 3);
    CKyr_World* lpWorld = WorldOf(kData);
    if (!lpShop || !lpMin || !lpMax || !lpReputation || !lpWorld)
        return Out;
    lpShop->GenerateItems(lpWorld, UnsignedOf(lpMin->GetInt()), UnsignedOf(lpMax->GetInt()), UnsignedOf(lpReputation->GetInt()));
    lpWorld->SetCurrentStoreData(lpShop->GetStoreData());
    Report(*lpWorld, Message_Store, 0);
    return Out;
}

// ---------------------------------------------------------------------------
// Declarations
// ---------------------------------------------------------------------------
const wchar_t* const kHolderKinds[] = {L"Box", L"Basket", L"Barrel", L"Chest", L"Creature"};
const wchar_t* const kSizes[] = {L"Small", L"Medium", L"Big"};
const wchar_t* const kLeveledItemTypes[] = {
    L"weapons", L"clothing and armors", L"resources", L"jewelry",    L"food", L"keys",
    L"potions", L"household",           L"books",     L"runestones",
};
const wchar_t* const kShopKinds[] = {
    L"Armorer",         L"Light Weaponsmith", L"Heavy Weaponsmith", L"All Weaponsmith", L"Luxury",      L"Tanner",
    L"Resource Dealer", L"Innkeeper",         L"Landlady",          L"Herbalist",       L"Food Vendor", L"Mage",
    L"Priest",          L"Crafter",           L"HouseholdSeller",
};
const wchar_t* const kShopReputations[] = {
    L"Korden's Fall", L"Elves of Recea", L"Independent Traders",    L"North Trade Company",
    L"Clan Agar",     L"Clan Modz",      L"Danians of Sidis Tarea",
};

template <size_t N> CKyr_NodeDeclaration& Enums(CKyr_NodeDeclaration& k, const wchar_t* const (&kChoices)[N])
{
    for (const wchar_t* lpChoice : kChoices)
        k.Enum(lpChoice);
    return k;
}

// "Map Sector Designated", then "1" to "20".
CKyr_NodeDeclaration& Levels(CKyr_NodeDeclaration& k)
{
    k.Input(L"Level", L"Int").Enum(L"Map Sector Designated");
    for (int i = 1; i <= 20; ++i)
        k.Enum(std::to_wstring(i));
    return k;
}

CKyr_NodeDeclaration HolderNode(const wchar_t* lpName)
{
    CKyr_NodeDeclaration k(lpName, L"Functions/Game/ItemHolders");
    k.FlowOut(L"Out").Input(L"ItemHolder", L"ItemHolder");
    return k;
}
} // namespace

Result RegisterScriptSystemObjects_GodsFunctions(CEngine_ScriptSystem& kSystem, CGui_ScriptEditor* lpEditor,
                                                 int bRegister)
{
    CKyr_NodeDeclaration k(L"Gods_Activate", L"Functions/Game/Gods");
    k.FlowOut(L"Out").Input(L"Type", L"Int", L"\t\t").Enum(L"Perun").Enum(L"Svarog").Enum(L"Veles");
    k.Register(kSystem, lpEditor, Gods_Activate, bRegister);
    return Res_Ok;
}

Result RegisterScriptSystemObjects_ItemHolderFunctions(CEngine_ScriptSystem& kSystem, CGui_ScriptEditor* lpEditor,
                                                       int bRegister)
{
    CKyr_NodeDeclaration kActivate = HolderNode(L"ItemHolder_Activate");
    Enums(kActivate.Input(L"Type", L"Int"), kHolderKinds).Register(kSystem, lpEditor, ItemHolder_Activate, bRegister);

    CKyr_NodeDeclaration kRandom = HolderNode(L"ItemHolder_ActivateRandom");
    Levels(Enums(kRandom.Input(L"Size", L"Int"), kSizes))
        .Register(kSystem, lpEditor, ItemHolder_ActivateRandom, bRegister);

    CKyr_NodeDeclaration kLeveled = HolderNode(L"ItemHolder_ActivateRandomLeveled");
    Levels(kLeveled.Input(L"NumItems", L"Int"));
    Enums(kLeveled.Input(L"ItemType", L"Int"), kLeveledItemTypes);
    kLeveled.Input(L"LevelOffset", L"Int").Input(L"MagicalItems", L"Bool");
    kLeveled.Register(kSystem, lpEditor, ItemHolder_ActivateRandomLeveled, bRegister);
    return Res_Ok;
}

Result RegisterScriptSystemObjects_ShopHolderFunctions(CEngine_ScriptSystem& kSystem, CGui_ScriptEditor* lpEditor,
                                                       int bRegister)
{
    CKyr_NodeDeclaration k(L"ShopHolder_Activate", L"Functions/Game/ShopHolders");
    Enums(k.FlowOut(L"Out").Input(L"ShopHolder", L"ShopHolder"), kShopKinds);
    k.Input(L"Min Level", L"Int").Input(L"Max Level", L"Int");
    Enums(k.Input(L"Reputation", L"Int"), kShopReputations);
    k.Register(kSystem, lpEditor, ShopHolder_Activate, bRegister);
    return Res_Ok;
}
