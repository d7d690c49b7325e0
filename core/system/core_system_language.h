// Language texts looked up by key paths, the table of known languages, and
// two small text containers.
#pragma once

#include "core_api.h"
#include "core_file_ioobject.h"
#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_system_string.h"
#include "core_templates.h"
#include "core_templates_tree.h"

class CORE_API CSys_Language
{
public:
    // Includes nest at most MaxIncludeDepth deep and one load reads at most
    // MaxIncludedFiles files; a file already on the include chain is skipped.
    enum { NumLanguages = 95, MaxIncludeDepth = 16, MaxIncludedFiles = 1024 };

    CSys_Language();
    ~CSys_Language();
    CSys_Language(const CSys_Language&) = delete;
    CSys_Language& operator=(const CSys_Language&) = delete;

    // The English reference file first, then the given file over it.
    Result LoadFromFile(const wchar_t* lpPath, int bUsePackages);
    // The given file alone; its keys replace existing ones. Loads take time
    // linear in the number of keys (the names are indexed while loading).
    Result AppendFromFile(const wchar_t* lpPath, int bUsePackages);
    // The key's text, or the shared "~missing~" string (with an error line
    // in the log) when the key does not exist.
    CSys_String* GetText(const wchar_t* lpKeyPath);
    Result Destroy();

    TTree<CSys_String>* GetTextTree() { return &kTexts; }

    static const wchar_t* GetLanguageName(unsigned long dwIndex);
    static const wchar_t* GetLanguageCode(unsigned long dwIndex);
    static const wchar_t* GetLanguageAlias(unsigned long dwIndex);
    static int DoesLanguageExist(unsigned long dwIndex);
    static int DoesVoiceoverExist(unsigned long dwIndex);

private:
    TTree<CSys_String> kTexts;
    CSys_String kMissing;
};

class CORE_API CSys_Text : public CFile_IOObject
{
public:
    CSys_Text();
    ~CSys_Text() override;

    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    Result Save(CFile_Saver* lpSaver) override;
    const wchar_t* Get() const;

private:
    TArray<wchar_t> kText;
};

class CORE_API CSys_TextHolder
{
public:
    CSys_TextHolder();
    ~CSys_TextHolder();
    CSys_TextHolder(const CSys_TextHolder&) = delete;
    CSys_TextHolder& operator=(const CSys_TextHolder&) = delete;

    TTree<CSys_Text>* GetTextTree() { return &kTree; }
    // The entry at the path below the current folder, created when missing.
    CSys_Text* GetText(const wchar_t* lpPath);
    // Reads every ".txt" file below base\folder into an entry named by its
    // path below that folder, without the extension.
    Result LoadFromFolder(const wchar_t* lpBaseFolder, const wchar_t* lpFolder);

private:
    TTree<CSys_Text> kTree;
};
