// A script system that records every declaration reaching its three
// Register*ByParams calls (lines, kind, function or callback, the runtime's
// answer) before passing it on, and the inventory of the node library as
// data: one row per registration group with its counts and palette folders.
// A row is marked built once the library registers the whole group.
#pragma once

#include "ulmex_kyr_scripting.h"

#include "core_system_text.h"

#include <string>
#include <vector>

namespace kyrscripttest
{
// A wide text of plain ASCII as bytes (names, paths, messages).
inline std::string Narrow(const std::wstring& k) { return std::string(k.begin(), k.end()); }

// One declaration as the runtime receives it, with one entry per line such as "name: ..." or
// "input: ...".
typedef std::vector<std::wstring> Lines;
// The signature shared by the library's group functions, which lets an inventory row hold any of
// them.
typedef Result (*PFN_Group)(CEngine_ScriptSystem&, CGui_ScriptEditor*, int);

// The palette's kinds.
enum EKind : unsigned long
{
    Kind_Event = 0,
    Kind_Object = 1,
    Kind_Function = 2,
    // The recording class below never assigns this kind; it appears only in the inventory's System
    // row.
    Kind_System = 3,
};

// How many lines of each key a declaration has (keys matched as the
// runtime and the palette match them: the key, then end, tab or blank).
struct SLineCounts
{
    // All counts start at 0, so a default object can serve as the start of a sum over a group's
    // declarations.
    unsigned long dwName = 0, dwPath = 0, dwFlowIn = 0, dwFlowOut = 0, dwInput = 0, dwOutput = 0, dwEnum = 0,
                  dwFile = 0;
    SLineCounts& operator+=(const SLineCounts& k)
    {
        dwName += k.dwName, dwPath += k.dwPath, dwFlowIn += k.dwFlowIn, dwFlowOut += k.dwFlowOut;
        dwInput += k.dwInput, dwOutput += k.dwOutput, dwEnum += k.dwEnum, dwFile += k.dwFile;
        return *this;
    }
};

// The value of a line of the key: after the first blank or tab and every
// further blank or tab; false for a line of another key.
inline bool LineValue(const std::wstring& kLine, const wchar_t* lpKey, std::wstring* lpValue = nullptr)
{
    // On a mismatch lpValue is left as it was, so callers must look at the result before using the
    // text.
    if (!RecognizeWord(lpKey, kLine.c_str()))
        return false;
    // For "name:\tInt" the first search stops at 5 and the second at 6, giving "Int". A line that
    // is only the key sets i to its length, and substr then yields an empty text.
    size_t i = kLine.find_first_of(L" \t");
    i = i == std::wstring::npos ? kLine.size() : kLine.find_first_not_of(L" \t", i);
    // Here npos means that only blanks or tabs follow the key. It has to be caught, as substr
    // throws when its start lies beyond the end.
    if (lpValue)
        *lpValue = i == std::wstring::npos ? std::wstring() : kLine.substr(i);
    return true;
}

// Lines whose key is none of the eight are passed over without notice, so the sum of the counts
// can be smaller than the number of lines.
inline SLineCounts CountLines(const Lines& kLines)
{
    SLineCounts k;
    for (const std::wstring& kLine : kLines)
    {
        // LineValue returns a bool, which adds 1 for a match and 0 otherwise.
        k.dwName += LineValue(kLine, L"name:");
        k.dwPath += LineValue(kLine, L"path:");
        k.dwFlowIn += LineValue(kLine, L"flowin:");
        k.dwFlowOut += LineValue(kLine, L"flowout:");
        k.dwInput += LineValue(kLine, L"input:");
        k.dwOutput += LineValue(kLine, L"output:");
        k.dwEnum += LineValue(kLine, L"enum:");
        k.dwFile += LineValue(kLine, L"file:");
    }
    return k;
}

// The values of every line of the key, in order.
inline Lines Values(const Lines& kLines, const wchar_t* lpKey)
{
    Lines kOut;
    // One buffer serves all lines; it is copied out only after a match, when LineValue has just
    // overwritten it.
    std::wstring kValue;
    for (const std::wstring& kLine : kLines)
        if (LineValue(kLine, lpKey, &kValue))
            kOut.push_back(kValue);
    return kOut;
}

// The first line of the key wins. A missing line and a line without a value both give an empty
// text, so use Values or CountLines to tell them apart.
inline std::wstring Value(const Lines& kLines, const wchar_t* lpKey)
{
    Lines k = Values(kLines, lpKey);
    return k.empty() ? std::wstring() : k.front();
}

// The type word of an input's value ("Amount - Int" gives "Int").
inline std::wstring InputType(const std::wstring& kInput)
{
    // The search runs from the end, so a name may contain the separator itself: "A - B - Int"
    // still gives "Int". The 3 is the separator's length.
    size_t i = kInput.rfind(L" - ");
    return i == std::wstring::npos ? std::wstring() : kInput.substr(i + 3);
}

// What one registration call brought, refused calls included. The lines are copied, so a record
// does not depend on the caller's array. For an event both function pointers stay null.
struct SRecord
{
    unsigned long dwKind = Kind_Function;
    Lines kLines;
    PFN_ScriptFunction lpFunction = nullptr;
    PFN_ScriptObjectCallback lpCallback = nullptr;
    // Until the runtime has answered, the record reads as a failure.
    Result kAnswer = Res_Error; // what the runtime answered

    // Name, path, counts and inputs are worked out from the lines at every call, so they cannot
    // drift from kLines.
    std::wstring Name() const { return Value(kLines, L"name:"); }
    std::wstring Path() const { return Value(kLines, L"path:"); }
    SLineCounts Counts() const { return CountLines(kLines); }
    Lines Inputs() const { return Values(kLines, L"input:"); }
};

// Each override records first and then hands the call unchanged to the base class, so the script
// system behaves as usual while tests read kRecords. The records stand in order of registration,
// and a name declared twice is there twice.
class CRecordingScriptSystem : public CEngine_ScriptSystem
{
public:
    Result RegisterEventByParams(const wchar_t** lpDeclaration) override
    {
        // The reference points into a vector: it holds only while no further declaration is
        // recorded before the answer is assigned.
        SRecord& k = Record(Kind_Event, lpDeclaration);
        return k.kAnswer = CEngine_ScriptSystem::RegisterEventByParams(lpDeclaration);
    }
    Result RegisterObjectTypeByParams(PFN_ScriptObjectCallback lpCallback, const wchar_t** lpDeclaration) override
    {
        SRecord& k = Record(Kind_Object, lpDeclaration);
        k.lpCallback = lpCallback;
        // The callback hears its id before the call returns: record first.
        Result r = CEngine_ScriptSystem::RegisterObjectTypeByParams(lpCallback, lpDeclaration);
        // The last record is the one added above, provided the callback registers nothing itself
        // while it is told its ID.
        return kRecords.back().kAnswer = r;
    }
    Result RegisterFunctionByParams(PFN_ScriptFunction lpFunction, const wchar_t** lpDeclaration) override
    {
        SRecord& k = Record(Kind_Function, lpDeclaration);
        k.lpFunction = lpFunction;
        return k.kAnswer = CEngine_ScriptSystem::RegisterFunctionByParams(lpFunction, lpDeclaration);
    }

    // The first record of that name, null when none came.
    const SRecord* Find(const std::wstring& kName) const
    {
        // The pointer handed out leads into kRecords, so a later registration may invalidate it.
        // Finish registering before keeping any.
        for (const SRecord& k : kRecords)
            if (k.Name() == kName)
                return &k;
        return nullptr;
    }
    // The node function registered under the name (null when none).
    PFN_ScriptFunction Function(const std::wstring& kName) const
    {
        const SRecord* k = Find(kName);
        // Null also comes back for a name that belongs to an event or an object type, since their
        // records carry no node function.
        return k ? k->lpFunction : nullptr;
    }
    std::vector<const SRecord*> OfKind(unsigned long dwKind) const
    {
        // These pointers have the same limit as that of Find: they are good until the next
        // registration.
        std::vector<const SRecord*> kOut;
        for (const SRecord& k : kRecords)
            if (k.dwKind == dwKind)
                kOut.push_back(&k);
        return kOut;
    }

    std::vector<SRecord> kRecords;

private:
    SRecord& Record(unsigned long dwKind, const wchar_t** lpDeclaration)
    {
        // Growth may move all earlier records, so references and pointers obtained before this
        // line must not be used after it.
        kRecords.emplace_back();
        SRecord& k = kRecords.back();
        k.dwKind = dwKind;
        // The declaration ends at its first null pointer; a null array gives a record without
        // lines instead of a crash.
        for (const wchar_t** p = lpDeclaration; p && *p; ++p)
            k.kLines.push_back(*p);
        return k;
    }
};

// One registration group: its function (null for the palette's system
// nodes, which RegisterScriptSystemObjects adds itself), the counts of its
// declarations and the folders their paths lie in.
struct SInventoryRow
{
    // The rows below fill these fields by position, so a field inserted or moved here means
    // changing every row.
    const wchar_t* lpGroup;
    PFN_Group lpRegister;
    unsigned long dwKind;
    // Totals over the whole group: "14, 0, 14, 0, 0, 0" in the Events row means 14 declarations
    // with 14 flowout lines and none of the other four. Output lines are counted by SLineCounts
    // but have no column here.
    unsigned long dwDeclarations, dwFlowIn, dwFlowOut, dwInputs, dwEnums, dwFiles;
    // A folder does not identify a group: the camera folder is listed for both CameraFunctions and
    // WorldFunctions.
    Lines kFolders;
    bool bBuilt;
};

// The table is built at the first call and lives until the program ends, so references to its rows
// stay valid.
inline const std::vector<SInventoryRow>& Inventory()
{
    // Short names for the kind column; a row's kind has to fit the declarations that its group
    // function registers.
    const unsigned long E = Kind_Event, O = Kind_Object, F = Kind_Function, S = Kind_System;
    static const std::vector<SInventoryRow> kRows = {
        {L"Events", RegisterScriptSystemObjects_Events, E, 14, 0, 14, 0, 0, 0,
         {L"Events/Entity Events", L"Events/Region Events", L"Events/Area Events", L"Events/Level Events",
          L"Events/Creature Events"},
         true},
        {L"Objects", RegisterScriptSystemObjects_Objects, O, 16, 16, 0, 0, 0, 3,
         {L"Objects/Basic Objects", L"Objects/Advanced Objects"}, true},
        {L"IntFunctions", RegisterScriptSystemObjects_IntFunctions, F, 13, 13, 19, 29, 0, 0,
         {L"Functions/Objects/Basic/Int/Logic", L"Functions/Objects/Basic/Int/Arithmetic"}, true},
        {L"FloatFunctions", RegisterScriptSystemObjects_FloatFunctions, F, 13, 13, 19, 29, 0, 0,
         {L"Functions/Objects/Basic/Float/Logic", L"Functions/Objects/Basic/Float/Arithmetic"}, true},
        {L"BooleanFunctions", RegisterScriptSystemObjects_BooleanFunctions, F, 8, 8, 13, 12, 0, 0,
         {L"Functions/Objects/Basic/Boolean"}, true},
        {L"AnimationFunctions", RegisterScriptSystemObjects_AnimationFunctions, F, 7, 7, 7, 10, 0, 7,
         {L"Functions/Objects/Advanced/Animation"}, true},
        {L"DocumentFunctions", RegisterScriptSystemObjects_DocumentFunctions, F, 3, 3, 3, 9, 0, 0,
         {L"Functions/Objects/Advanced/Document"}, true},
        {L"EntityFunctions", RegisterScriptSystemObjects_EntityFunctions, F, 14, 14, 19, 21, 28, 0,
         {L"Functions/Objects/Advanced/Entity"}, true},
        {L"EntityEffectFunctions", RegisterScriptSystemObjects_EntityEffectFunctions, F, 3, 3, 4, 6, 0, 0,
         {L"Functions/Objects/Advanced/EntityEffect"}, true},
        {L"EntityLightFunctions", RegisterScriptSystemObjects_EntityLightFunctions, F, 4, 4, 4, 10, 0, 0,
         {L"Functions/Objects/Advanced/EntityLight"}, true},
        {L"EntityPhysicsFunctions", RegisterScriptSystemObjects_EntityPhysicsFunctions, F, 2, 2, 2, 4, 0, 0,
         {L"Functions/Objects/Advanced/EntityPhysics"}, true},
        {L"EntityModelFunctions", RegisterScriptSystemObjects_EntityModelFunctions, F, 2, 2, 2, 6, 0, 0,
         {L"Functions/Objects/Advanced/EntityModel"}, true},
        {L"MusicFunctions", RegisterScriptSystemObjects_MusicFunctions, F, 2, 2, 2, 1, 0, 1,
         {L"Functions/Objects/Advanced/Music"}, true},
        {L"SoundFunctions", RegisterScriptSystemObjects_SoundFunctions, F, 12, 12, 12, 21, 0, 11,
         {L"Functions/Objects/Advanced/Sound", L"Functions/Objects/Advanced/Sound_List"}, true},
        {L"CameraFunctions", RegisterScriptSystemObjects_CameraFunctions, F, 5, 5, 5, 4, 0, 0,
         {L"Functions/Game/Camera"}, true},
        {L"CreatureEmitterFunctions", RegisterScriptSystemObjects_CreatureEmitterFunctions, F, 6, 6, 10, 9, 0, 2,
         {L"Functions/Game/CreatureEmitter"}, true},
        {L"CutsceneFunctions", RegisterScriptSystemObjects_CutsceneFunctions, F, 11, 11, 22, 24, 0, 1,
         {L"Functions/Game/Cutscene"}, true},
        {L"DecalsFunctions", RegisterScriptSystemObjects_DecalsFunctions, F, 1, 1, 1, 5, 0, 1,
         {L"Functions/Game/Decals"}, true},
        {L"GodsFunctions", RegisterScriptSystemObjects_GodsFunctions, F, 1, 1, 1, 1, 3, 0, {L"Functions/Game/Gods"},
         true},
        {L"GuiFunctions", RegisterScriptSystemObjects_GuiFunctions, F, 9, 9, 12, 7, 3, 0, {L"Functions/Game/Gui"},
         true},
        {L"ItemHolderFunctions", RegisterScriptSystemObjects_ItemHolderFunctions, F, 3, 3, 3, 11, 60, 0,
         {L"Functions/Game/ItemHolders"}, true},
        {L"PlayerFunctions", RegisterScriptSystemObjects_PlayerFunctions, F, 92, 92, 171, 120, 267, 2,
         {L"Functions/Game", L"Functions/Game/Player", L"Functions/Game/Player/AbilityScore",
          L"Functions/Game/Player/Experience", L"Functions/Game/Player/Hair", L"Functions/Game/Player/Health",
          L"Functions/Game/Player/Faith", L"Functions/Game/Player/Items", L"Functions/Game/Player/Money",
          L"Functions/Game/Player/LegendaryItems", L"Functions/Game/Player/PlayerHouse",
          L"Functions/Game/Player/Reputation", L"Functions/Game/Player/Skills", L"Functions/Game/Player/KillCount",
          L"Functions/Game/Player/Interaction", L"Functions/Game/Player/SharedData"},
         true},
        {L"QuestFunctions", RegisterScriptSystemObjects_QuestFunctions, F, 7, 7, 13, 7, 0, 0,
         {L"Functions/Game/Quests"}, true},
        {L"SFXFunctions", RegisterScriptSystemObjects_SFXFunctions, F, 2, 2, 2, 9, 0, 0, {L"Functions/Game/SFX"},
         true},
        {L"ShopHolderFunctions", RegisterScriptSystemObjects_ShopHolderFunctions, F, 1, 1, 1, 4, 22, 0,
         {L"Functions/Game/ShopHolders"}, true},
        {L"WorldFunctions", RegisterScriptSystemObjects_WorldFunctions, F, 25, 25, 31, 72, 35, 20,
         {L"Functions/Game/World", L"Functions/Game/World/Time of Day", L"Functions/Game/World/TemporaryEntities",
          L"Functions/Game/Camera"},
         true},
        {L"TimingFunctions", RegisterScriptSystemObjects_TimingFunctions, F, 1, 1, 1, 1, 0, 0,
         {L"Functions/System/Timing"}, true},
        {L"ThreadingFunctions", RegisterScriptSystemObjects_ThreadingFunctions, F, 4, 4, 5, 4, 0, 0,
         {L"Functions/System/Threading", L"Functions/System/State"}, true},
        {L"MiscFunctions", RegisterScriptSystemObjects_MiscFunctions, F, 18, 18, 82, 9, 0, 0,
         {L"Functions/System/Flow Control/Random", L"Functions/System/Flow Control/Switch",
          L"Functions/System/Flow Control/Switch And Increment", L"Functions/System/Debugging",
          L"Functions/Objects/Advanced/Particles"},
         true},
        {L"System", nullptr, S, 2, 1, 1, 0, 0, 0, {L"System"}, true},
    };
    return kRows;
}

// One unfinished row is enough for false. The flags are set by hand in the table, so this tells
// what the rows claim and does not register anything to find out.
inline bool AllRowsBuilt()
{
    for (const SInventoryRow& k : Inventory())
        if (!k.bBuilt)
            return false;
    return true;
}

// The folder of a palette path (all but its last component).
inline std::wstring Folder(const std::wstring& kPath)
{
    // Only the last slash counts: "Functions/Game/Gui/X" gives "Functions/Game/Gui", the form in
    // which the rows list their folders. A path without a slash has no folder and gives an empty
    // text.
    size_t i = kPath.rfind(L'/');
    return i == std::wstring::npos ? std::wstring() : kPath.substr(0, i);
}
} // namespace kyrscripttest
