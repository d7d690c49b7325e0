// A node declaration assembled line by line, for groups whose nodes follow
// one scheme (the Int and Float twins, RandomN, SwitchN): the name, its
// palette path (folder, '/', label), the flow input "In", then the flow
// outputs and inputs in the order they are added. Lines() hands the
// null-terminated array that the registration helpers take; it stays valid
// while the object lives and nothing more is added.
#pragma once

#include "ulmex_kyr_scripting.h"

#include <string>
#include <vector>

class CKyr_NodeDeclaration
{
public:
    // The palette label is the name unless one is given; lpGap separates
    // "name:" and "path:" from their values.
    CKyr_NodeDeclaration(const std::wstring& kName, const std::wstring& kFolder, const std::wstring& kLabel = L"",
                         const wchar_t* lpGap = L"\t\t")
    {
        Add(L"name:" + std::wstring(lpGap) + kName);
        Add(L"path:" + std::wstring(lpGap) + kFolder + L"/" + (kLabel.empty() ? kName : kLabel));
        Add(L"flowin:\tIn");
    }

    CKyr_NodeDeclaration& FlowOut(const std::wstring& kLabel) { return Add(L"flowout:\t" + kLabel); }
    // "Label - Type"; lpGap separates "input:" from it.
    CKyr_NodeDeclaration& Input(const std::wstring& kLabel, const std::wstring& kType, const wchar_t* lpGap = L"\t")
    {
        return Add(L"input:" + std::wstring(lpGap) + kLabel + L" - " + kType);
    }
    // One choice of the input added last (its position is the value).
    CKyr_NodeDeclaration& Enum(const std::wstring& kChoice) { return Add(L"enum:\t" + kChoice); }
    // The file picker of the input added last ("folder extension").
    CKyr_NodeDeclaration& File(const std::wstring& kPicker) { return Add(L"file:\t" + kPicker); }

    const wchar_t** Lines()
    {
        kPointers.clear();
        for (const std::wstring& kLine : kLines)
            kPointers.push_back(kLine.c_str());
        kPointers.push_back(nullptr);
        return kPointers.data();
    }

    Result Register(CEngine_ScriptSystem& kSystem, CGui_ScriptEditor* lpEditor, PFN_ScriptFunction lpFunction,
                    int bRegister)
    {
        return RegisterScriptSystemFunction(kSystem, lpEditor, lpFunction, Lines(), bRegister);
    }

private:
    CKyr_NodeDeclaration& Add(const std::wstring& kLine)
    {
        kLines.push_back(kLine);
        return *this;
    }

    std::vector<std::wstring> kLines;
    std::vector<const wchar_t*> kPointers;
};

// The item categories as the node inputs label them (the value is the
// category index); the first 32 end at "Unique Items".
inline const wchar_t* const kScriptItemTypes[] = {
    L"Helmets",
    L"Pants",
    L"Gloves",
    L"Armors",
    L"Boots",
    L"Rings",
    L"Necklaces",
    L"1 Handed Swords",
    L"2 Handed Swords",
    L"1 Handed Maces",
    L"2 Handed Maces",
    L"1 Handed Axes",
    L"2 Handed Axes",
    L"Knives",
    L"Bows",
    L"Staves",
    L"Spears",
    L"Polearms",
    L"Shields",
    L"Food",
    L"Valuables",
    L"Keys",
    L"Potions",
    L"Household Items",
    L"Metal",
    L"Jewel",
    L"Wood",
    L"Leather",
    L"Herb",
    L"Bones",
    L"Spells",
    L"Unique Items",
    L"Scrolls",
    L"Runestones",
    L"Books",
};
inline constexpr unsigned long NumScriptItemTypes = sizeof(kScriptItemTypes) / sizeof(kScriptItemTypes[0]);
