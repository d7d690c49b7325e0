// Shared pieces of the material plug-in's tests: the core started once per
// program, the settings file pointed into %TEMP%, and helpers to write and
// read settings trees.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "plugin_material.h"

#include "core_system_init.h"

namespace materialtest
{
inline std::wstring TempFolder()
{
    wchar_t szTemp[MAX_PATH];
    GetTempPathW(MAX_PATH, szTemp);
    return szTemp;
}

// The settings file every system object of the tests reads and writes.
inline std::wstring ConfigPath()
{
    return TempFolder() + L"plugin_material_test_" + std::to_wstring(GetCurrentProcessId()) + L".txt";
}

class CEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        gbEditor = 1; // the editor's theme, as the program starts it
        InitializeCore(GetModuleHandleW(nullptr));
        PluginMaterialSetConfigPath(ConfigPath().c_str());
    }
    void TearDown() override
    {
        DeleteFileW(ConfigPath().c_str());
        PluginMaterialSetConfigPath(nullptr);
        DeInitializeCore(GetModuleHandleW(nullptr));
    }
};

// The text of a key of a stored settings file; "<none>" when missing.
inline std::wstring StoredKey(const std::wstring& kFile, const wchar_t* lpKey)
{
    TTree<CSys_String> kTree;
    if (kTree.LoadFromFile(kFile.c_str(), nullptr) != Res_Ok)
        return L"<no file>";
    CSys_String* lpValue = kTree.GetNamedKeyFromRoot(lpKey);
    return lpValue ? (lpValue->Get() ? lpValue->Get() : L"") : L"<none>";
}

inline bool StoredFolder(const std::wstring& kFile, const wchar_t* lpFirst, const wchar_t* lpSecond)
{
    TTree<CSys_String> kTree;
    if (kTree.LoadFromFile(kFile.c_str(), nullptr) != Res_Ok)
        return false;
    return kTree.GoToNamedSubFolder(lpFirst) == Res_Ok && (!lpSecond || kTree.GoToNamedSubFolder(lpSecond) == Res_Ok);
}
} // namespace materialtest
