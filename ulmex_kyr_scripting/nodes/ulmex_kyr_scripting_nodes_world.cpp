// The world group: branches on the hour of the game day, the two titles
// and the text display, fades to and from black, the map change, the end
// of the game, an ambient's day, the fishing catch and the speed of game
// time, with the temporary-entity nodes among them in the group's order.
// Every node needs the world; without it a node does nothing and a branch
// gives its "without world" output (0 for World_DayTime, else 1). A
// required input that is not usable makes the node do nothing; no node
// checks the range of a value it passes on.
#include "ulmex_kyr_scripting_nodes_world.h"
#include "ulmex_kyr_scripting_nodes_access.h"
#include "ulmex_kyr_scripting_nodes_declaration.h"
#include "ulmex_kyr_scripting_nodes_temporary.h"

#include "ulmex_kyr_world.h"

#include <string>
#include <vector>

using namespace kyrnodes;

namespace
{
enum : int
{
    First = 0,
    Second = 1,
};

// ---- Time of day -----------------------------------------------------------

int World_DayTime(CEngine_ScriptExecutionData& kData)
{
    CKyr_World* lpWorld = WorldOf(kData);
    if (!lpWorld)
        return First;
    float h = lpWorld->GetCurrentHour();
    return h >= 6.0f && h <= 20.0f ? First : Second;
}

// First when the hour lies strictly between the bounds, else (and without a
// world) Second.
template <int LOW100, int HIGH100> int Between(CEngine_ScriptExecutionData& kData)
{
    CKyr_World* lpWorld = WorldOf(kData);
    if (!lpWorld)
        return Second;
    float h = lpWorld->GetCurrentHour();
    return h > LOW100 / 100.0f && h < HIGH100 / 100.0f ? First : Second;
}

int World_IsNoon(CEngine_ScriptExecutionData& kData) { return Between<1180, 1220>(kData); }
int World_IsEmber(CEngine_ScriptExecutionData& kData) { return Between<550, 650>(kData); }
int World_IsSunset(CEngine_ScriptExecutionData& kData) { return Between<2000, 2100>(kData); }

int World_IsMidnight(CEngine_ScriptExecutionData& kData)
{
    CKyr_World* lpWorld = WorldOf(kData);
    if (!lpWorld)
        return Second;
    float h = lpWorld->GetCurrentHour();
    return h > 23.8f || h < 0.2f ? First : Second;
}

// No wrap around midnight: From above To is never true.
int World_IsTimeInterval(CEngine_ScriptExecutionData& kData)
{
    CKyr_World* lpWorld = WorldOf(kData);
    CScript_Float* lpFrom = GetScriptObject<CScript_Float>(kData, 0);
    CScript_Float* lpTo = GetScriptObject<CScript_Float>(kData, 1);
    if (!lpWorld || !lpFrom || !lpTo)
        return Second;
    float h = lpWorld->GetCurrentHour();
    return lpFrom->GetFloat() < h && h < lpTo->GetFloat() ? First : Second;
}

// ---- Titles and the text display -------------------------------------------

// The String object's looked-up text; empty without one.
const wchar_t* TextOf(CScript_String* lpString)
{
    return lpString && lpString->Get() && lpString->Get()->Get() ? lpString->Get()->Get() : L"";
}

int World_SetTitle(CEngine_ScriptExecutionData& kData)
{
    CKyr_World* lpWorld = WorldOf(kData);
    CScript_String* lpString = GetScriptObject<CScript_String>(kData, 0);
    if (lpWorld && lpString)
        lpWorld->SetTitle(0, TextOf(lpString), 10.0f);
    return First;
}

int World_SetTitleSmall(CEngine_ScriptExecutionData& kData)
{
    CKyr_World* lpWorld = WorldOf(kData);
    CScript_String* lpString = GetScriptObject<CScript_String>(kData, 0);
    if (!lpWorld || !lpString)
        return First;
    CScript_Color* lpColor = GetScriptObject<CScript_Color>(kData, 1);
    lpWorld->SetSmallTitle(TextOf(lpString), 10.0f,
                           lpColor ? lpColor->GetColor() : CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
    return First;
}

int World_ActivateTextDisplay(CEngine_ScriptExecutionData& kData)
{
    CKyr_World* lpWorld = WorldOf(kData);
    CScript_ObjectName* lpTitle = GetScriptObject<CScript_ObjectName>(kData, 0);
    CScript_ObjectName* lpText = GetScriptObject<CScript_ObjectName>(kData, 1);
    CScript_ObjectName* lpImage = GetScriptObject<CScript_ObjectName>(kData, 2);
    if (!lpWorld || !lpTitle || !lpText || !lpImage)
        return First;
    SScriptTextDisplay kMessage = {lpTitle->Get(), lpText->Get(), lpImage->Get()};
    lpWorld->SendMessageToParent(ScriptMessage_TextDisplay, 0, &kMessage);
    return First;
}

// ---- Fades and the map ------------------------------------------------------

// Time from input 0, at least 0.1 s (not a number: 0.1 s), to opaque black.
int Fade(CEngine_ScriptExecutionData& kData, unsigned long dwMode)
{
    CKyr_World* lpWorld = WorldOf(kData);
    CScript_Float* lpTime = GetScriptObject<CScript_Float>(kData, 0);
    if (!lpWorld || !lpTime)
        return First;
    float fTime = lpTime->GetFloat() >= 0.1f ? lpTime->GetFloat() : 0.1f;
    lpWorld->SetFadeOut(dwMode, fTime, CMath_Color(0.0f, 0.0f, 0.0f, 1.0f));
    return First;
}

int World_FadeOut(CEngine_ScriptExecutionData& kData) { return Fade(kData, 2); }
int World_FadeIn(CEngine_ScriptExecutionData& kData) { return Fade(kData, 1); }

// The folder goes to the parent as it stands: the map loading refuses what
// is no map folder.
int World_LoadMap(CEngine_ScriptExecutionData& kData)
{
    CKyr_World* lpWorld = WorldOf(kData);
    CScript_ObjectName* lpFolder = GetScriptObject<CScript_ObjectName>(kData, 0);
    if (lpWorld && lpFolder)
        lpWorld->SendMessageToParent(ScriptMessage_LoadMap, 0, const_cast<wchar_t*>(lpFolder->Get()));
    return First;
}

int World_EndGame(CEngine_ScriptExecutionData& kData)
{
    if (CKyr_World* lpWorld = WorldOf(kData))
        lpWorld->SetGameOver(1);
    return First;
}

// ---- World settings ---------------------------------------------------------

int World_ChangeAmbientDay(CEngine_ScriptExecutionData& kData)
{
    CKyr_World* lpWorld = WorldOf(kData);
    CScript_Int* lpAmbient = GetScriptObject<CScript_Int>(kData, 0);
    CScript_Int* lpDay = GetScriptObject<CScript_Int>(kData, 1);
    if (lpWorld && lpAmbient && lpDay)
        lpWorld->GetPlayerData()->SetAmbientDay(static_cast<unsigned long>(lpAmbient->GetInt()),
                                                static_cast<unsigned long>(lpDay->GetInt()));
    return First;
}

// The catch values only with all four Ints; the time-out in any case.
int World_SetFishingTimeout(CEngine_ScriptExecutionData& kData)
{
    CKyr_World* lpWorld = WorldOf(kData);
    if (!lpWorld)
        return First;
    CScript_Int* lpValues[4];
    bool bAll = true;
    for (unsigned long i = 0; i < 4; ++i)
        bAll = (lpValues[i] = GetScriptObject<CScript_Int>(kData, i)) != nullptr && bAll;
    if (bAll)
    {
        lpWorld->SetFishingChance(static_cast<unsigned long>(lpValues[0]->GetInt()));
        lpWorld->SetFishingItemType(static_cast<unsigned long>(lpValues[1]->GetInt()));
        lpWorld->SetFishingItemVariation(static_cast<unsigned long>(lpValues[2]->GetInt()));
        lpWorld->SetFishingItemAmount(static_cast<unsigned long>(lpValues[3]->GetInt()));
    }
    lpWorld->SetFishingTimeout(3.0f);
    return First;
}

int World_SetTimeMultiplier(CEngine_ScriptExecutionData& kData)
{
    CKyr_World* lpWorld = WorldOf(kData);
    CScript_Float* lpTime = GetScriptObject<CScript_Float>(kData, 0);
    if (lpWorld && lpTime)
        lpWorld->SetTimeAdvanceMultiplier(lpTime->GetFloat());
    return First;
}

// ---- Declarations ------------------------------------------------------------

const wchar_t* const kWorldFolder = L"Functions/Game/World";
const wchar_t* const kTimeOfDay = L"Functions/Game/World/Time of Day";
const wchar_t* const kCamera = L"Functions/Game/Camera";

// A node of this file: folder, function, the two branch outputs or "Out",
// and its inputs as "Label - Type" pairs (null-ended).
struct SWorldNode
{
    const wchar_t* lpName;
    const wchar_t* lpFolder;
    PFN_ScriptFunction lpFunction;
    const wchar_t* lpOutputs[2];
    const wchar_t* lpInputs[3][2];
};

// The group's order; a null function is a temporary-entity node.
const SWorldNode kWorldNodes[] = {
    {L"World_DayTime", kWorldFolder, World_DayTime, {L"Day", L"Night"}, {}},
    {L"World_IsNoon", kTimeOfDay, World_IsNoon, {L"True", L"False"}, {}},
    {L"World_IsMidnight", kTimeOfDay, World_IsMidnight, {L"True", L"False"}, {}},
    {L"World_IsEmber", kTimeOfDay, World_IsEmber, {L"True", L"False"}, {}},
    {L"World_IsSunset", kTimeOfDay, World_IsSunset, {L"True", L"False"}, {}},
    {L"World_IsTimeInterval",
     kTimeOfDay,
     World_IsTimeInterval,
     {L"True", L"False"},
     {{L"From", L"Float"}, {L"To", L"Float"}}},
    {L"World_SetTitle", kWorldFolder, World_SetTitle, {L"Out"}, {{L"String", L"String"}}},
    {L"World_SetTitleSmall", kWorldFolder, World_SetTitleSmall, {L"Out"}, {{L"String", L"String"}, {L"Color", L"Color"}}},
    {L"World_ActivateTextDisplay",
     kWorldFolder,
     World_ActivateTextDisplay,
     {L"Out"},
     {{L"Title", L"ObjectName"}, {L"Text", L"ObjectName"}, {L"Image File", L"ObjectName"}}},
    {L"World_SpawnEntity", nullptr, nullptr, {}, {}},
    {L"World_FadeOut", kCamera, World_FadeOut, {L"Out"}, {{L"Time", L"Float"}}},
    {L"World_FadeIn", kCamera, World_FadeIn, {L"Out"}, {{L"Time", L"Float"}}},
    {L"World_LoadMap", kWorldFolder, World_LoadMap, {L"Out"}, {{L"Map Folder", L"ObjectName"}}},
    {L"World_CreateOnPlayer", nullptr, nullptr, {}, {}},
    {L"World_CreateRelativeToPlayer", nullptr, nullptr, {}, {}},
    {L"World_CreateOnEntity", nullptr, nullptr, {}, {}},
    {L"World_CreateRelativeToEntity", nullptr, nullptr, {}, {}},
    {L"World_CreatePhysicalRelativeToPlayer", nullptr, nullptr, {}, {}},
    {L"World_CreatePhysical2RelativeToPlayer", nullptr, nullptr, {}, {}},
    {L"World_CreateOnCreatureEmitter", nullptr, nullptr, {}, {}},
    {L"World_CreateRelativeToCreatureEmitter", nullptr, nullptr, {}, {}},
    {L"World_EndGame", kWorldFolder, World_EndGame, {L"Out"}, {}},
    {L"World_ChangeAmbientDay", kWorldFolder, World_ChangeAmbientDay, {L"Out"}, {{L"Ambient", L"Int"}, {L"Day", L"Int"}}},
    {L"World_SetFishingTimeout", kWorldFolder, World_SetFishingTimeout, {L"Out"}, {}},
    {L"World_SetTimeMultiplier", kWorldFolder, World_SetTimeMultiplier, {L"Out"}, {{L"Time", L"Float"}}},
};

// The fishing node's four Ints, the item types after the second.
void DeclareFishing(std::vector<std::wstring>& kLines)
{
    kLines.push_back(L"input:\tItemChance - Int");
    kLines.push_back(L"input:\tType - Int");
    for (const wchar_t* lpType : kScriptItemTypes)
        kLines.push_back(std::wstring(L"enum:\t") + lpType);
    kLines.push_back(L"input:\tVariation - Int");
    kLines.push_back(L"input:\tAmount - Int");
}

Result RegisterWorldNode(const SWorldNode& kNode, CEngine_ScriptSystem& kSystem, CGui_ScriptEditor* lpEditor,
                         int bRegister)
{
    std::vector<std::wstring> kLines = {std::wstring(L"name:\t\t") + kNode.lpName,
                                        std::wstring(L"path:\t\t") + kNode.lpFolder + L"/" + kNode.lpName,
                                        L"flowin:\tIn"};
    for (const wchar_t* lpOutput : kNode.lpOutputs)
        if (lpOutput)
            kLines.push_back(std::wstring(L"flowout:\t") + lpOutput);
    for (const auto& kInput : kNode.lpInputs)
        if (kInput[0])
            kLines.push_back(std::wstring(L"input:\t") + kInput[0] + L" - " + kInput[1]);
    if (kNode.lpFunction == World_SetFishingTimeout)
        DeclareFishing(kLines);
    std::vector<const wchar_t*> kPointers;
    for (const std::wstring& kLine : kLines)
        kPointers.push_back(kLine.c_str());
    kPointers.push_back(nullptr);
    return RegisterScriptSystemFunction(kSystem, lpEditor, kNode.lpFunction, kPointers.data(), bRegister);
}
} // namespace

Result RegisterScriptSystemObjects_WorldFunctions(CEngine_ScriptSystem& kSystem, CGui_ScriptEditor* lpEditor,
                                                  int bRegister)
{
    for (const SWorldNode& kNode : kWorldNodes)
    {
        if (kNode.lpFunction)
            RegisterWorldNode(kNode, kSystem, lpEditor, bRegister);
        else
            RegisterTemporaryEntityNode(kNode.lpName, kSystem, lpEditor, bRegister);
    }
    return Res_Ok;
}
