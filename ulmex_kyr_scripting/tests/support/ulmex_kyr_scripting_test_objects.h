// Script objects made, saved and loaded one at a time through their
// constructor callback, as the runtime does it.
#pragma once

#include "ulmex_kyr_scripting.h"

#include "core_test_log.h"

#include <string>
#include <vector>

namespace kyrscripttest
{
// One object of class T, built from its text with the record as user data
// (operation 1) and destroyed with operation 2.
template <class T> class TObject
{
public:
    explicit TObject(const wchar_t* lpText = nullptr, SScriptInitData* lpRecord = nullptr)
    {
        CEngine_ScriptSystem::SObjectInit kInit = {nullptr, lpText, &lpSlot, lpRecord};
        ObjectConstructor<T>(1, 0, &kInit);
    }
    ~TObject() { ObjectConstructor<T>(2, 0, lpSlot); }
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;

    T* operator->() const { return ScriptObjectFromSlot<T>(lpSlot); }
    T& operator*() const { return *ScriptObjectFromSlot<T>(lpSlot); }

    // The lines operation 5 writes (indentation kept: the saver writes a
    // block's braces at the depth of its lines).
    std::vector<std::wstring> Saved()
    {
        CFile_Parser kText;
        CFile_Saver kSaver;
        kSaver.SaveToMemory(&kText, 0);
        CEngine_ScriptSystem::SObjectInit kInit = {nullptr, nullptr, &lpSlot, &kSaver};
        ObjectConstructor<T>(5, 0, &kInit);
        kSaver.Close();
        return LinesOf(kText);
    }
    // Operation 4 over the lines.
    Result Load(const std::vector<std::wstring>& kLines)
    {
        CFile_Parser kText;
        for (const std::wstring& kLine : kLines)
            kText.Write(L"%s", kLine.c_str());
        kText.SetOffset(0);
        return LoadFrom(kText);
    }
    // Operation 4 from the parser's read position.
    Result LoadFrom(CFile_Parser& kParser)
    {
        CEngine_ScriptSystem::SObjectInit kInit = {nullptr, nullptr, &lpSlot, &kParser};
        return ObjectConstructor<T>(4, 0, &kInit);
    }

    static std::vector<std::wstring> LinesOf(CFile_Parser& kText)
    {
        std::vector<std::wstring> kLines;
        kText.SetOffset(0);
        wchar_t szLine[Parser_LineSize];
        // The reader ends a line at CR and at LF: the empty piece between
        // them is no line of the text.
        while (kText.GetLine(szLine, Parser_LineSize) == Res_Ok)
            if (szLine[0])
                kLines.push_back(szLine);
        return kLines;
    }

    void* lpSlot = nullptr;
};

// The level 1 lines the call writes to the log, without their markup.
template <class F> std::vector<std::wstring> LoggedText(F&& kCall)
{
    std::vector<std::wstring> kOut;
    logtest::CScratchLog kLog(L"kyr_script_objects_log.htm");
    kCall();
    for (std::wstring kLine : kLog.Lines())
    {
        // Markup out: whatever sits between '>' and '<'.
        std::wstring kText;
        bool bInside = false;
        for (wchar_t c : kLine)
        {
            if (c == L'<')
                bInside = true;
            else if (c == L'>')
                bInside = false;
            else if (!bInside)
                kText += c;
        }
        if (!kText.empty())
            kOut.push_back(kText);
    }
    return kOut;
}
} // namespace kyrscripttest
