/*
 * Loads translated texts into a tree of strings and finds them by key path. PrepareFile strips
 * each file to its useful lines and expands includes, CEntryReader gathers the lines of one key,
 * and CTextIndex finds or makes that key in the tree. An English reference file is read before the
 * chosen language, so a key that language lacks still has a text. Apart from this, CSys_TextHolder
 * walks a folder and keeps each .txt file as a CSys_Text, under its path relative to that folder.
 */
#include <windows.h>

#include "core_system_language.h"
#include "core_file_virtualmemory.h"
#include "core_system_log.h"
#include "core_system_text.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace
{
struct SLanguage
{
    const wchar_t* lpName;
    const wchar_t* lpCode;
    const wchar_t* lpAlias;
};

// The position is the language number that the three getters take, so inserting an entry renumbers
// the later ones. Entry 0, English, also answers for a number out of range. With fewer entries
// than NumLanguages the last ones would hold null pointers.
const SLanguage kLanguages[CSys_Language::NumLanguages] = {
    {L"English", L"en", L"english"}, {L"Russian", L"ru", L"russian"}, {L"Croatian", L"hr", L"croatian"},
    {L"Afrikaans", L"af", L"afrikaans"}, {L"Albanian", L"sq", L"albanian"}, {L"Amharic", L"am", L"amharic"},
    {L"Arabic", L"ar", L"arabic"}, {L"Armenian", L"hy", L"armenian"}, {L"Assamese", L"as", L"assamese"},
    {L"Azeri", L"az", L"azeri"}, {L"Basque", L"eu", L"basque"}, {L"Belarusian", L"be", L"belarusian"},
    {L"Bengali", L"bn", L"bengali"}, {L"Bosnian", L"bs", L"bosnian"}, {L"Bulgarian", L"bg", L"bulgarian"},
    {L"Burmese", L"my", L"burmese"}, {L"Catalan", L"ca", L"catalan"}, {L"Chinese", L"zh", L"chinese"},
    {L"Czech", L"cs", L"czech"}, {L"Danish", L"da", L"danish"}, {L"Divehi; Dhivehi; Maldivian", L"dv", L"divehi"},
    {L"Dutch", L"nl", L"dutch"}, {L"Estonian", L"et", L"estonian"}, {L"Faroese", L"fo", L"faroese"},
    {L"Farsi - Persian", L"fa", L"farsi"}, {L"Finnish", L"fi", L"finnish"}, {L"French", L"fr", L"french"},
    {L"FYRO Macedonia", L"mk", L"macedonian"}, {L"Gaelic", L"gd", L"gaelic"}, {L"Galician", L"gl", L"galician"},
    {L"Georgian", L"ka", L"georgian"}, {L"German", L"de", L"german"}, {L"Greek", L"el", L"greek"},
    {L"Guarani - Paraguay", L"gn", L"guarani"}, {L"Gujarati", L"gu", L"gujarati"}, {L"Hebrew", L"he", L"hebrew"},
    {L"Hindi", L"hi", L"hindi"}, {L"Hungarian", L"hu", L"hungarian"}, {L"Icelandic", L"is", L"icelandic"},
    {L"Indonesian", L"id", L"indonesian"}, {L"Italian", L"it", L"italian"}, {L"Japanese", L"ja", L"japanese"},
    {L"Kannada", L"kn", L"kannada"}, {L"Kashmiri", L"ks", L"kashmiri"}, {L"Kazakh", L"kk", L"kazakh"},
    {L"Khmer", L"km", L"khmer"}, {L"Korean", L"ko", L"korean"}, {L"Lao", L"lo", L"lao"}, {L"Latin", L"la", L"latin"},
    {L"Latvian", L"lv", L"latvian"}, {L"Lithuanian", L"lt", L"lithuanian"}, {L"Malay", L"ms", L"malay"},
    {L"Malayalam", L"ml", L"malayalam"}, {L"Maltese", L"mt", L"maltese"}, {L"Maori", L"mi", L"maori"},
    {L"Marathi", L"mr", L"marathi"}, {L"Mongolian", L"mn", L"mongolian"}, {L"Nepali", L"ne", L"nepali"},
    {L"Norwegian - Bokml", L"nb", L"norwegian_b"}, {L"Norwegian - Nynorsk", L"nn", L"norwegian_n"},
    {L"Oriya", L"or", L"oriya"}, {L"Polish", L"pl", L"polish"}, {L"Portuguese", L"pt", L"portuguese"},
    {L"Punjabi", L"pa", L"punjabi"}, {L"Raeto-Romance", L"rm", L"raeto"}, {L"Romanian", L"ro", L"romanian"},
    {L"Sanskrit", L"sa", L"sanskrit"}, {L"Serbian", L"sr", L"serbian"}, {L"Setsuana", L"tn", L"setsuana"},
    {L"Sindhi", L"sd", L"sindhi"}, {L"Sinhala; Sinhalese", L"si", L"sinhala"}, {L"Slovak", L"sk", L"slovak"},
    {L"Slovenian", L"sl", L"slovenian"}, {L"Somali", L"so", L"somali"}, {L"Sorbian", L"sb", L"sorbian"},
    {L"Spanish", L"es", L"spanish"}, {L"Swahili", L"sw", L"swahili"}, {L"Swedish", L"sv", L"swedish"},
    {L"Tajik", L"tg", L"tajik"}, {L"Tamil", L"ta", L"tamil"}, {L"Tatar", L"tt", L"tatar"}, {L"Telugu", L"te", L"telugu"},
    {L"Thai", L"th", L"thai"}, {L"Tibetan", L"bo", L"tibetan"}, {L"Tsonga", L"ts", L"tsonga"},
    {L"Turkish", L"tr", L"turkish"}, {L"Turkmen", L"tk", L"turkmen"}, {L"Ukrainian", L"uk", L"ukrainian"},
    {L"Urdu", L"ur", L"urdu"}, {L"Uzbek", L"uz", L"uzbek"}, {L"Vietnamese", L"vi", L"vietnamese"},
    {L"Welsh", L"cy", L"welsh"}, {L"Xhosa", L"xh", L"xhosa"}, {L"Yiddish", L"yi", L"yiddish"}, {L"Zulu", L"zu", L"zulu"},
};

const wchar_t kReferenceFile[] = L"languages\\kyr\\english\\language_reference.txt";

const wchar_t* SkipBlanks(const wchar_t* p)
{
    while (*p == L' ' || *p == L'\t')
        ++p;
    return p;
}

// The rest of a line after its keyword and the blanks behind it.
const wchar_t* AfterKeyword(const wchar_t* lpLine, size_t dwKeywordLength)
{
    // The caller must already have matched the keyword, since its length is skipped unchecked: 7
    // for "addkey:", 8 for "#include".
    return SkipBlanks(lpLine + dwKeywordLength);
}

// The include chain of one load and the number of files it has read.
struct SIncludes
{
    // Holds the files being read at this moment, outermost first. A finished file is taken off, so
    // it may be included again later, but not from within itself.
    std::vector<std::wstring> kChain;
    unsigned long dwFiles = 0;
};

// The path as the include chain compares it: full and lower case.
std::wstring ChainName(const wchar_t* lpPath)
{
    wchar_t szFull[MAX_PATH * 2];
    DWORD dwLength = GetFullPathNameW(lpPath, MAX_PATH * 2, szFull, nullptr);
    // On success the call gives the length without the terminator; when the buffer is too small it
    // gives the size needed. The upper limit catches that case, and the path is then compared as
    // it was given.
    std::wstring kName = dwLength > 0 && dwLength < MAX_PATH * 2 ? szFull : lpPath;
    // Windows file names ignore case by default, so "Menu.txt" and "menu.txt" must count as the
    // same file or an include loop could go unnoticed.
    for (wchar_t& c : kName)
        c = static_cast<wchar_t>(towlower(c));
    return kName;
}

// Whether the file may be read: not already on the chain, within the depth
// and the file count.
bool MayInclude(const wchar_t* lpPath, const std::wstring& kName, SIncludes& kIncludes)
{
    // Stays null while the file is allowed, and otherwise doubles as the log text. The first file
    // meets an empty chain, so MaxIncludeDepth levels of includes fit below it.
    const wchar_t* lpWhy = nullptr;
    if (kIncludes.kChain.size() > CSys_Language::MaxIncludeDepth)
        lpWhy = L"includes nested too deeply at";
    else if (std::find(kIncludes.kChain.begin(), kIncludes.kChain.end(), kName) != kIncludes.kChain.end())
        lpWhy = L"skipped an include of a file that is including it:";
    else if (kIncludes.dwFiles >= CSys_Language::MaxIncludedFiles)
        lpWhy = L"too many included files, stopped at";
    if (lpWhy && Log)
        Log->Write(Log_Error, L"Core::CSys_Language: %s %s", lpWhy, lpPath);
    return !lpWhy;
}

// The names of a text tree's folders and keys, kept beside the tree while a
// load adds to it, so that every key is found or made without a search
// through its folder. Lookups follow the tree's own rules: a folder by its
// exact name; a key by the first key (in folder order) whose name is a
// leading word of the component. The index views the names the tree holds.
// Its entries live only for one load: they are carved from the blocks of an
// arena that goes with the index, not allocated one by one.
class CTextIndex
{
public:
    typedef TTree<CSys_String>::CTreeFolder CFolder;
    typedef TTree<CSys_String>::CTreeKey CKey;

    explicit CTextIndex(TTree<CSys_String>& kTree) : kArena(ArenaBlock), kIndex(&kArena)
    {
        AddFolder(kTree.GetRootFolder());
    }

    // The key at the path from the root, folders made on the way; null when
    // the key name is empty, a name is too long or memory runs out.
    CSys_String* CreateKey(CFolder* lpRoot, const wchar_t* lpPath);

private:
    struct SEntry
    {
        void* lpItem;
        // Position in the parent folder, which FindKey uses to choose between several matching
        // keys.
        unsigned long dwOrder;
    };
    typedef std::pmr::unordered_map<std::wstring_view, SEntry> TNames;
    struct SNames
    {
        // Declaring this type makes the outer map pass its arena on to each SNames it builds.
        // Without it the two inner maps would take their memory from the default resource.
        typedef std::pmr::polymorphic_allocator<std::byte> allocator_type;
        explicit SNames(const allocator_type& kAllocator) : kFolders(kAllocator), kKeys(kAllocator) {}
        SNames(const SNames& kOther, const allocator_type& kAllocator)
            : kFolders(kOther.kFolders, kAllocator), kKeys(kOther.kKeys, kAllocator)
        {
        }
        TNames kFolders, kKeys;
    };
    enum { ArenaBlock = 64 * 1024 };

    // The view points at the characters of the name itself, so an indexed folder or key must not
    // be renamed or deleted while the index is in use.
    static std::wstring_view View(const CSys_String& kName) { return std::wstring_view(kName.Get()); }
    void AddFolder(CFolder* lpFolder);
    CKey* FindKey(const TNames& kKeys, std::wstring_view kComponent) const;

    SNames& Names(CFolder* lpFolder);

    // Must stay declared before kIndex: the map takes its memory from here, and members are
    // destroyed in reverse order, so the arena outlives the map.
    std::pmr::monotonic_buffer_resource kArena;
    std::pmr::unordered_map<CFolder*, SNames> kIndex;
    // The folder last looked up and its names: keys mostly follow one
    // another in one folder.
    CFolder* lpLastFolder = nullptr;
    // Stays valid when more folders are added, because an unordered_map does not move its elements
    // when it grows.
    SNames* lpLastNames = nullptr;
};

CTextIndex::SNames& CTextIndex::Names(CFolder* lpFolder)
{
    if (lpFolder != lpLastFolder)
    {
        // A folder not seen before gets an empty set of names, which is right for one that has
        // just been appended.
        lpLastNames = &kIndex.try_emplace(lpFolder).first->second;
        lpLastFolder = lpFolder;
    }
    return *lpLastNames;
}

void CTextIndex::AddFolder(CFolder* lpFolder)
{
    SNames& kNames = Names(lpFolder);
    // emplace leaves an existing entry alone, so of two keys with the same name the first in
    // folder order is kept.
    for (unsigned long i = 0; i < lpFolder->kKeys.GetNumItems(); ++i)
        kNames.kKeys.emplace(View(lpFolder->kKeys[i]->kKeyName), SEntry{lpFolder->kKeys[i], i});
    for (unsigned long i = 0; i < lpFolder->kSubFolders.GetNumItems(); ++i)
    {
        CFolder* lpSub = lpFolder->kSubFolders[i];
        kNames.kFolders.emplace(View(lpSub->kName), SEntry{lpSub, i});
        // The recursion changes the remembered last folder, but kNames is a reference to this
        // folder's own entry and is not affected.
        AddFolder(lpSub);
    }
}

CTextIndex::CKey* CTextIndex::FindKey(const TNames& kKeys, std::wstring_view kComponent) const
{
    const SEntry* lpBest = nullptr;
    // Tries each leading part that ends at a blank, tab, newline or the end. For "red car" these
    // are "red" and "red car"; if "red" is key 5 of the folder and "red car" is key 2, "red car"
    // wins because it comes first, not because it is longer.
    for (size_t n = 1; n <= kComponent.size(); ++n)
    {
        const wchar_t c = n < kComponent.size() ? kComponent[n] : 0;
        if (c != 0 && c != L' ' && c != L'\t' && c != L'\n')
            continue;
        auto it = kKeys.find(kComponent.substr(0, n));
        if (it != kKeys.end() && (!lpBest || it->second.dwOrder < lpBest->dwOrder))
            lpBest = &it->second;
    }
    return lpBest ? static_cast<CKey*>(lpBest->lpItem) : nullptr;
}

CSys_String* CTextIndex::CreateKey(CFolder* lpRoot, const wchar_t* lpPath)
{
    // Tested before the walk begins, so a refused path leaves no new folders behind.
    if (!CoreTree::PathFits(lpPath))
        return nullptr;
    CFolder* lpFolder = lpRoot;
    for (const wchar_t* p = lpPath;;)
    {
        // A ">" at the start of a component goes back to the root, also in the middle of a path.
        for (; *p == L'>'; ++p)
            lpFolder = lpRoot;
        const size_t n = std::wcscspn(p, L"\\/");
        const std::wstring_view kComponent(p, n);
        SNames& kNames = Names(lpFolder);
        // No separator follows, so this component is the key. In "menu\file\open", "menu" and
        // "file" are folders and "open" is the key. A path ending in a separator has an empty key
        // name and gives null, though its folders have been made by then.
        if (!p[n])
        {
            if (kComponent.empty())
                return nullptr;
            if (CKey* lpKey = FindKey(kNames.kKeys, kComponent))
                return lpKey;
            CKey* lpKey = lpFolder->AppendKey(p); // the last component ends the path
            if (lpKey)
                kNames.kKeys.emplace(View(lpKey->kKeyName), SEntry{lpKey, lpFolder->kKeys.GetNumItems() - 1});
            return lpKey;
        }
        auto it = kNames.kFolders.find(kComponent);
        CFolder* lpNext = it != kNames.kFolders.end() ? static_cast<CFolder*>(it->second.lpItem) : nullptr;
        if (!lpNext)
        {
            // The view ends at a separator, not at a terminator, so the name is copied to get a
            // terminated string.
            lpNext = lpFolder->AppendFolder(std::wstring(kComponent).c_str());
            if (!lpNext)
                return nullptr;
            // The new folder was appended last, so its position is the item count minus one.
            kNames.kFolders.emplace(View(lpNext->kName), SEntry{lpNext, lpFolder->kSubFolders.GetNumItems() - 1});
        }
        lpFolder = lpNext;
        p += n + 1;
    }
}

void TrimTrailingBlanks(CSys_String& kText)
{
    // The length is tested first, so an empty text is never asked for its last character.
    while (kText.StrLen() && (kText.GetLastChar() == L' ' || kText.GetLastChar() == L'\t'))
        kText.RemoveChar(kText.StrLen() - 1);
}

// Takes the prepared lines one by one: "addkey: path", then the key's block
// ("{", text lines, "}"); the text lines joined by blanks replace the key's
// text. A key that cannot be made skips its block. A block also ends at the
// next "addkey:" line and at the end of the lines.
class CEntryReader
{
public:
    explicit CEntryReader(TTree<CSys_String>& kTree) : kTexts(kTree), kIndex(kTree) { kWork.ResizeFree(16000); }

    void Line(const wchar_t* lpLine)
    {
        const bool bKeyLine = RecognizeWord(L"addkey:", lpLine) != 0;
        // Both endings close the key and then go on to the test below: a "}" does nothing more
        // there, while an "addkey:" line opens the next key. The lines "addkey: menu\ok", "{",
        // "Press", "OK", "}" store "Press OK" at menu\ok.
        if (bInKey && (bKeyLine || lpLine[0] == L'}'))
            Finish();
        else if (bInKey)
        {
            // With no key to fill, the lines are still consumed but their text is dropped.
            if (lpKey && !RecognizeWord(L"{", lpLine))
            {
                // The joining blank goes in only when text is already there, so the result does
                // not begin with one.
                if (!kWork.IsClear())
                    kWork.AddChar(L' ');
                kWork += lpLine;
            }
            return;
        }
        if (bKeyLine)
            StartKey(AfterKeyword(lpLine, 7));
    }

    // Stores the text collected so far, and does nothing to the texts when no key is open. It must
    // also be called after the last line, as a final block without "}" would otherwise be lost. An
    // empty block stores an empty text over the earlier one.
    void Finish()
    {
        if (bInKey && lpKey)
        {
            TrimTrailingBlanks(kWork);
            *lpKey = kWork; // replaces an earlier entry for the same key
        }
        bInKey = false;
        lpKey = nullptr;
        kTexts.GoToRootFolder();
    }

private:
    void StartKey(const wchar_t* lpName)
    {
        wchar_t szPath[Parser_LineSize + 2];
        // Cuts the name to the buffer, which has two units to spare, so the terminator fits.
        const size_t dwName = std::min<size_t>(wcslen(lpName), Parser_LineSize);
        std::wmemcpy(szPath, lpName, dwName);
        szPath[dwName] = 0;
        // The buffer is shared by all keys, so the previous key's text must go before new lines
        // arrive.
        kWork.Clear();
        lpKey = kIndex.CreateKey(kTexts.GetRootFolder(), szPath);
        bInKey = true;
    }

    TTree<CSys_String>& kTexts;
    CTextIndex kIndex;
    CSys_String kWork;
    CSys_String* lpKey = nullptr;
    bool bInKey = false;
};

// Hands the prepared lines of a file to the reader: leading blanks gone,
// comments dropped, includes replaced by their lines. A file that cannot be
// read adds nothing.
void PrepareFile(const wchar_t* lpPath, int bUsePackages, SIncludes& kIncludes, CEntryReader& kLines)
{
    const std::wstring kName = ChainName(lpPath);
    if (!MayInclude(lpPath, kName, kIncludes))
        return;
    // Counted before loading, so files that turn out to be missing use up the allowance too.
    ++kIncludes.dwFiles;
    CFile_Parser kParser;
    if (kParser.Load(lpPath, bUsePackages) != Res_Ok)
        return;
    // Pushed only after a successful load, since the early return above has no matching pop. A new
    // exit from the loop below would need to pop as well.
    kIncludes.kChain.push_back(kName);
    wchar_t szLine[Parser_LineSize];
    while (kParser.GetLine(szLine, Parser_LineSize) == Res_Ok)
    {
        const wchar_t* lpLine = SkipBlanks(szLine);
        // Comments go, and so do empty lines: they carry no text, and a
        // text joined over them would gain extra blanks.
        if (lpLine[0] == L'/' || lpLine[0] == 0)
            continue;
        if (std::wcsncmp(lpLine, L"#include", 8) == 0)
        {
            // The path is passed on as written, not joined to the including file's folder. It
            // points into this call's own line buffer, which the nested call does not touch. The
            // included lines go to the same reader, so an include inside a block adds to the open
            // key's text.
            PrepareFile(AfterKeyword(lpLine, 8), bUsePackages, kIncludes, kLines);
            continue;
        }
        kLines.Line(lpLine);
    }
    kIncludes.kChain.pop_back();
}
} // namespace

// ---------------------------------------------------------------------------
// CSys_Language
// ---------------------------------------------------------------------------
CSys_Language::CSys_Language() { kMissing = L"~missing~"; }

CSys_Language::~CSys_Language() { Destroy(); }

Result CSys_Language::LoadFromFile(const wchar_t* lpPath, int bUsePackages)
{
    // One reader serves both files. Its index starts with what the tree already holds, so old keys
    // are found and overwritten rather than doubled, and keys from an earlier load that neither
    // file mentions remain until Destroy.
    CEntryReader kLines(kTexts);
    SIncludes kIncludes;
    // The order matters: the second file's texts replace the reference texts, not the other way
    // round.
    PrepareFile(kReferenceFile, bUsePackages, kIncludes, kLines);
    // The reference file and its includes do not use up the file allowance of the chosen language.
    kIncludes.dwFiles = 0;
    if (lpPath)
        PrepareFile(lpPath, bUsePackages, kIncludes, kLines);
    kLines.Finish();
    // Success is reported even if neither file could be read; the missing texts show up later in
    // GetText.
    return Res_Ok;
}

Result CSys_Language::AppendFromFile(const wchar_t* lpPath, int bUsePackages)
{
    // Adds to the loaded texts without reading the reference file again; a key that exists already
    // takes the new text.
    CEntryReader kLines(kTexts);
    SIncludes kIncludes;
    if (lpPath)
        PrepareFile(lpPath, bUsePackages, kIncludes, kLines);
    kLines.Finish();
    return Res_Ok;
}

// Does not return null. A missing key gives the shared placeholder, so writing through that
// pointer would change the answer for other missing keys as well.
CSys_String* CSys_Language::GetText(const wchar_t* lpKeyPath)
{
    CSys_String* lpText = lpKeyPath ? kTexts.GetNamedKey(lpKeyPath) : nullptr;
    if (lpText)
        return lpText;
    if (Log)
        Log->Write(Log_Error, L"Missing language data: %s", lpKeyPath ? lpKeyPath : L"");
    return &kMissing;
}

Result CSys_Language::Destroy()
{
    kTexts.DeleteAll();
    return Res_Ok;
}

const wchar_t* CSys_Language::GetLanguageName(unsigned long dwIndex)
{
    return kLanguages[dwIndex < NumLanguages ? dwIndex : 0].lpName;
}

const wchar_t* CSys_Language::GetLanguageCode(unsigned long dwIndex)
{
    return kLanguages[dwIndex < NumLanguages ? dwIndex : 0].lpCode;
}

const wchar_t* CSys_Language::GetLanguageAlias(unsigned long dwIndex)
{
    return kLanguages[dwIndex < NumLanguages ? dwIndex : 0].lpAlias;
}

int CSys_Language::DoesLanguageExist(unsigned long) { return 0; }
int CSys_Language::DoesVoiceoverExist(unsigned long) { return 0; }

// ---------------------------------------------------------------------------
// CSys_Text
// ---------------------------------------------------------------------------
namespace
{
const wchar_t kTextMissing[] = L"-=missing=-";

void SetText(TArray<wchar_t>& kText, const wchar_t* lpText)
{
    kText.Reset();
    for (const wchar_t* p = lpText; *p; ++p)
        if (wchar_t* lpChar = kText.Add())
            *lpChar = *p;
    // Empty text gets no terminator and stays at zero items, the state that Get reports as null.
    if (kText.GetNumItems())
        if (wchar_t* lpEnd = kText.Add())
            *lpEnd = 0;
}
} // namespace

CSys_Text::CSys_Text() { SetText(kText, kTextMissing); }
CSys_Text::~CSys_Text() {}

// Clears the old text first, so even a null parser leaves the object empty. Lines are joined with
// nothing added between them. Unlike in PrepareFile, it takes two slashes to drop a line.
Result CSys_Text::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    kText.Reset();
    if (!lpParser)
        return Res_Error;
    wchar_t szLine[Parser_LineSize];
    while (lpParser->GetLine(szLine, Parser_LineSize) == Res_Ok)
    {
        const wchar_t* lpLine = SkipBlanks(szLine);
        if (lpLine[0] == L'/' && lpLine[1] == L'/')
            continue;
        for (const wchar_t* p = lpLine; *p; ++p)
            if (wchar_t* lpChar = kText.Add())
                *lpChar = *p;
    }
    if (kText.GetNumItems())
        if (wchar_t* lpEnd = kText.Add())
            *lpEnd = 0;
    return Res_Ok;
}

Result CSys_Text::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver)
        return Res_Error;
    lpSaver->StartBlock();
    lpSaver->EndBlock();
    return Res_Ok;
}

// Null for an empty text, so callers must test before using it as a string.
const wchar_t* CSys_Text::Get() const { return kText.GetNumItems() ? kText.GetData() : nullptr; }

// ---------------------------------------------------------------------------
// CSys_TextHolder
// ---------------------------------------------------------------------------
namespace
{
struct SHolderWalk
{
    const wchar_t* lpBaseFolder;
    const wchar_t* lpFolder;
    CSys_TextHolder* lpHolder;
    // Start of the walk, made a full path where possible. OnFile cuts it off the front of each
    // file's path.
    wchar_t szRoot[CFile_TreeParser::MaxPath];
};

class CTextHolderWalker : public CFile_TreeParser
{
public:
    Result OnFile(const wchar_t* lpFolder, const wchar_t* lpName, const wchar_t* lpExtension, void* lpUserData) override
    {
        auto* lpWalk = static_cast<SHolderWalk*>(lpUserData);
        // Res_Ok also for files of other kinds, as skipping one is not an error.
        if (!lpExtension || _wcsicmp(lpExtension, L".txt") != 0)
            return Res_Ok;
        wchar_t szFile[CFile_TreeParser::MaxPath];
        _snwprintf(szFile, CFile_TreeParser::MaxPath - 1, L"%s\\%s", lpFolder, lpName);
        szFile[CFile_TreeParser::MaxPath - 1] = 0;
        // The entry name: the path below the walked folder, without extension.
        size_t dwRoot = wcslen(lpWalk->szRoot);
        if (_wcsnicmp(szFile, lpWalk->szRoot, dwRoot) != 0)
            return Res_Ok;
        const wchar_t* lpRelative = szFile + dwRoot;
        while (*lpRelative == L'\\' || *lpRelative == L'/')
            ++lpRelative;
        wchar_t szEntry[CFile_TreeParser::MaxPath + 2];
        // The leading ">" makes the entry start at the tree's root. With the root "C:\data\texts",
        // the file "C:\data\texts\help\intro.txt" becomes ">help\intro".
        _snwprintf(szEntry, CFile_TreeParser::MaxPath, L">%s", lpRelative);
        szEntry[CFile_TreeParser::MaxPath] = 0;
        // Cuts at the last dot only, so "a.b.txt" gives "a.b".
        if (wchar_t* lpDot = wcsrchr(szEntry, L'.'))
            *lpDot = 0;
        lpWalk->lpHolder->GetTextTree()->GoToRootFolder();
        CSys_Text* lpText = lpWalk->lpHolder->GetTextTree()->CreateKey(szEntry, 1, nullptr);
        CFile_Parser kParser;
        // If the file cannot be loaded, its entry stays in the tree with the text it had.
        if (lpText && kParser.Load(szFile, 0) == Res_Ok)
            lpText->Load(&kParser, nullptr);
        return Res_Ok;
    }
};
} // namespace

CSys_TextHolder::CSys_TextHolder() {}
CSys_TextHolder::~CSys_TextHolder() {}

// Uses the same CreateKey call that OnFile makes entries with, so treat it as a call that may
// change the tree. It logs nothing itself.
CSys_Text* CSys_TextHolder::GetText(const wchar_t* lpPath) { return kTree.CreateKey(lpPath, 1, nullptr); }

// Replaces the whole content: entries of an earlier folder are deleted first, so pointers obtained
// from GetText must not be kept across this call.
Result CSys_TextHolder::LoadFromFolder(const wchar_t* lpBaseFolder, const wchar_t* lpFolder)
{
    kTree.GoToRootFolder();
    kTree.DeleteAll();
    SHolderWalk kWalk{lpBaseFolder, lpFolder, this, {0}};
    if (lpBaseFolder && lpBaseFolder[0])
        _snwprintf(kWalk.szRoot, CFile_TreeParser::MaxPath - 1, L"%s\\%s", lpBaseFolder, lpFolder ? lpFolder : L"");
    else
        _snwprintf(kWalk.szRoot, CFile_TreeParser::MaxPath - 1, L"%s", lpFolder ? lpFolder : L"");
    kWalk.szRoot[CFile_TreeParser::MaxPath - 1] = 0;
    wchar_t szFull[CFile_TreeParser::MaxPath];
    DWORD dwFull = GetFullPathNameW(kWalk.szRoot, CFile_TreeParser::MaxPath, szFull, nullptr);
    // If no full path can be had or it does not fit, the walk uses the path as it was put together
    // above.
    if (dwFull > 0 && dwFull < CFile_TreeParser::MaxPath)
        wcscpy(kWalk.szRoot, szFull);
    CTextHolderWalker kWalker;
    unsigned long dwCount = 0;
    unsigned long dwDepth = CFile_TreeParser::DefaultDepth;
    // The walk gets the address of a local record, which is valid only until this function
    // returns.
    kWalker.StartParsing(kWalk.szRoot, CFile_TreeParser::Flag_Files, &dwCount, &kWalk, dwDepth);
    kTree.GoToRootFolder();
    return Res_Ok;
}
