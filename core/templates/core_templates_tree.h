// TTree: a named hierarchy of folders holding sub-folders and keys, where
// every key is an element of T with a name. Paths are folder names and a key
// name joined by "\" or "/", taken from the cursor folder, or from the root
// when they begin with ">". The tree stores itself as nested "addfolder:" and
// "addkey:" entries of the block text format.
#pragma once

// This header is read at the end of core_templates.h, which the storable
// object and string headers include themselves; so everything of theirs is
// reached through dependent names and needs to be complete only where a tree
// is instantiated. The reader and writer come along at the end of this
// header; users of a tree include core_system_string.h (the key names).
#include "core_api.h"
#include "core_templates.h"
// Up to the system and file layers (here and below): trees load and save their block text form.
#include "core_system_textvalues.h"

#include <cwchar>
#include <type_traits>
#include <utility>

class CFile_Parser;
class CFile_Saver;
class CFile_IOCallback;
class CFile_IOObject;
class CSys_String;


namespace CoreTree
{
// Longest folder or key name a path may carry (the walk's component buffer
// holds this many characters and the terminator).
enum { MaxComponent = 1023 };

// Dependent aliases of the types that are complete only where a tree is
// instantiated.
template <class T> struct TIO
{
    typedef CFile_Parser Parser;
    typedef CFile_Saver Saver;
    typedef CFile_IOObject Base;
    typedef CSys_String String;
};

// Calls the element's Load or Save when it has one; plain records hold
// nothing of the text form.
template <class E, class P, class = void> struct TLoader
{
    static void Load(E*, P*, CFile_IOCallback*) {}
};
template <class E, class P>
struct TLoader<E, P, std::void_t<decltype(std::declval<E&>().Load(std::declval<P*>(), std::declval<CFile_IOCallback*>()))>>
{
    static void Load(E* lpElement, P* lpParser, CFile_IOCallback* lpCallback) { lpElement->Load(lpParser, lpCallback); }
};
template <class E, class S, class = void> struct TSaver
{
    static void Save(E*, S*) {}
};
template <class E, class S> struct TSaver<E, S, std::void_t<decltype(std::declval<E&>().Save(std::declval<S*>()))>>
{
    static void Save(E* lpElement, S* lpSaver) { lpElement->Save(lpSaver); }
};

// Whether every component of the path, the last included, fits the walk's
// component buffer. Leading ">" of a component return to the root and are
// not part of it.
inline bool PathFits(const wchar_t* lpPath)
{
    const wchar_t* p = lpPath;
    for (;;)
    {
        while (*p == L'>')
            ++p;
        size_t n = std::wcscspn(p, L"\\/");
        if (n > MaxComponent)
            return false;
        if (!p[n])
            return true;
        p += n + 1;
    }
}
} // namespace CoreTree

template <class T> class TTree : public CoreTree::TIO<T>::Base
{
public:
    typedef typename CoreTree::TIO<T>::String String;
    class CTreeFolder;

    class CTreeKey : public T
    {
    public:
        CTreeKey() : lpFolder(nullptr) {}

        String kKeyName;
        CTreeFolder* lpFolder;
    };

    class CTreeFolder : public CoreTree::TIO<T>::Base
    {
    public:
        CTreeFolder() : dwUserData(0), lpParent(nullptr) {}
        ~CTreeFolder() override { DeleteContents(); }
        CTreeFolder(const CTreeFolder&) = delete;
        CTreeFolder& operator=(const CTreeFolder&) = delete;

        // Appends what the block holds, folders and keys, to this folder.
        // Nested folders are read in a loop, so deep files need no stack.
        Result Load(CFile_Parser* lpParserIn, CFile_IOCallback* lpCallback) override
        {
            typename CoreTree::TIO<T>::Parser* lpParser = lpParserIn;
            wchar_t szLine[2048];
            CTreeFolder* lpCurrent = this;
            while (lpCurrent)
            {
                if (lpParser->GetBlockLine(szLine) != Res_Ok)
                {
                    // End of the current folder's block (or of the data).
                    lpCurrent = lpCurrent == this ? nullptr : lpCurrent->lpParent;
                    continue;
                }
                if (RecognizeWord(L"addfolder:", szLine))
                {
                    CTreeFolder* lpFolder = lpCurrent->AppendFolder(CoreText::ValueAfter(szLine, 10));
                    if (lpFolder)
                        lpCurrent = lpFolder;
                    else
                    {
                        // Out of memory: read the folder's block into a
                        // scratch folder so the blocks stay in step.
                        CTreeFolder kScratch;
                        kScratch.Load(lpParserIn, lpCallback);
                    }
                }
                else if (RecognizeWord(L"addkey:", szLine))
                {
                    CTreeKey* lpKey = lpCurrent->AppendKey(CoreText::ValueAfter(szLine, 7));
                    if (lpKey)
                        LoadElement(lpKey, lpParser, lpCallback);
                    else
                    {
                        CTreeKey kScratch; // keeps the element's block from ending this folder
                        LoadElement(&kScratch, lpParser, lpCallback);
                    }
                }
            }
            return Res_Ok;
        }

        // Writes this folder's block: its sub-folders (each with its own
        // block), then its keys, each followed by what the element writes.
        Result Save(CFile_Saver* lpSaverIn) override
        {
            typename CoreTree::TIO<T>::Saver* lpSaver = lpSaverIn;
            struct SLevel
            {
                CTreeFolder* lpFolder;
                unsigned long dwNext;
            };
            TArray<SLevel> kStack;
            SLevel* lpTop = kStack.Add();
            if (!lpTop)
                return Res_Ok;
            lpTop->lpFolder = this;
            lpTop->dwNext = 0;
            lpSaver->StartBlock();
            while (kStack.GetNumItems())
            {
                SLevel kLevel = *kStack.GetLast();
                CTreeFolder* lpFolder = kLevel.lpFolder;
                if (kLevel.dwNext < lpFolder->kSubFolders.GetNumItems())
                {
                    CTreeFolder* lpSub = lpFolder->kSubFolders[kLevel.dwNext];
                    kStack.GetLast()->dwNext = kLevel.dwNext + 1;
                    lpSaver->Write(0, L"addfolder: %s", lpSub->kName.Get());
                    SLevel* lpNext = kStack.Add();
                    if (!lpNext)
                    {
                        // Out of memory: the block stays well formed, only
                        // this folder's contents are missing.
                        lpSaver->StartBlock();
                        lpSaver->EndBlock();
                        continue;
                    }
                    lpNext->lpFolder = lpSub;
                    lpNext->dwNext = 0;
                    lpSaver->StartBlock();
                    continue;
                }
                for (unsigned long i = 0; i < lpFolder->kKeys.GetNumItems(); ++i)
                {
                    CTreeKey* lpKey = lpFolder->kKeys[i];
                    lpSaver->Write(0, L"addkey: %s", lpKey->kKeyName.Get());
                    CoreTree::TSaver<T, typename CoreTree::TIO<T>::Saver>::Save(static_cast<T*>(lpKey), lpSaver);
                }
                lpSaver->EndBlock();
                kStack.DeleteLast();
            }
            return Res_Ok;
        }

        // Deletes all keys, then all sub-folders (keys before sub-folders on
        // every level), walking the levels in a loop.
        void DeleteContents()
        {
            kKeys.DeleteAll();
            if (!kSubFolders.GetNumItems())
                return;
            struct SLevel
            {
                CTreeFolder* lpFolder;
                unsigned long dwNext;
            };
            TArray<SLevel> kStack;
            SLevel* lpTop = kStack.Add();
            if (!lpTop)
            {
                kSubFolders.DeleteAll();
                return;
            }
            lpTop->lpFolder = this;
            lpTop->dwNext = 0;
            while (kStack.GetNumItems())
            {
                SLevel* lpLevel = kStack.GetLast();
                CTreeFolder* lpFolder = lpLevel->lpFolder;
                if (lpLevel->dwNext < lpFolder->kSubFolders.GetNumItems())
                {
                    CTreeFolder* lpSub = lpFolder->kSubFolders[lpLevel->dwNext++];
                    lpSub->kKeys.DeleteAll();
                    if (lpSub->kSubFolders.GetNumItems())
                    {
                        SLevel* lpNext = kStack.Add();
                        if (lpNext)
                        {
                            lpNext->lpFolder = lpSub;
                            lpNext->dwNext = 0;
                        }
                        else
                            lpSub->kSubFolders.DeleteAll();
                    }
                    continue;
                }
                // Every sub-folder is empty now, so deleting them recurses no further.
                lpFolder->kSubFolders.DeleteAll();
                kStack.DeleteLast();
            }
        }

        template <class P> static void LoadElement(CTreeKey* lpKey, P* lpParser, CFile_IOCallback* lpCallback)
        {
            CoreTree::TLoader<T, P>::Load(static_cast<T*>(lpKey), lpParser, lpCallback);
        }

        CTreeFolder* AppendFolder(const wchar_t* lpName)
        {
            CTreeFolder* lpFolder = kSubFolders.Add();
            if (!lpFolder)
                return nullptr;
            lpFolder->lpParent = this;
            lpFolder->kName = lpName;
            return lpFolder;
        }

        CTreeKey* AppendKey(const wchar_t* lpName)
        {
            CTreeKey* lpKey = kKeys.Add();
            if (!lpKey)
                return nullptr;
            lpKey->lpFolder = this;
            lpKey->kKeyName = lpName;
            return lpKey;
        }

        CTreeFolder* FindFolder(const wchar_t* lpName) const
        {
            for (unsigned long i = 0; i < kSubFolders.GetNumItems(); ++i)
                if (std::wcscmp(kSubFolders[i]->kName.Get(), lpName) == 0)
                    return kSubFolders[i];
            return nullptr;
        }

        // The first key whose name is a leading word of the component.
        CTreeKey* FindKey(const wchar_t* lpComponent) const
        {
            for (unsigned long i = 0; i < kKeys.GetNumItems(); ++i)
                if (RecognizeWord(kKeys[i]->kKeyName.Get(), lpComponent))
                    return kKeys[i];
            return nullptr;
        }

        String kName;
        unsigned long dwUserData;
        TPArray<CTreeFolder, 128> kSubFolders;
        TPArray<CTreeKey, 128> kKeys;
        CTreeFolder* lpParent;
    };

    TTree() : lpCursor(&kRoot) { kRoot.kName = L"root"; }
    ~TTree() override {}
    TTree(const TTree&) = delete;
    TTree& operator=(const TTree&) = delete;

    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override
    {
        return kRoot.Load(lpParser, lpCallback);
    }
    Result Save(CFile_Saver* lpSaver) override { return kRoot.Save(lpSaver); }

    Result Destroy() { return Res_Ok; }

    Result DeleteAll()
    {
        lpCursor = &kRoot;
        // Sub-folders first, then the root's keys.
        for (unsigned long i = 0; i < kRoot.kSubFolders.GetNumItems(); ++i)
            kRoot.kSubFolders[i]->DeleteContents();
        kRoot.kSubFolders.DeleteAll();
        kRoot.kKeys.DeleteAll();
        return Res_Ok;
    }

    T* CreateKey(const wchar_t* lpPath, int bCreateFolders, int* lpCreated)
    {
        return _CreateKey(lpCursor, lpPath, bCreateFolders, 1, 1, lpCreated);
    }
    T* GetNamedKey(const wchar_t* lpPath) { return _CreateKey(lpCursor, lpPath, 0, 1, 0, nullptr); }
    // The same from the root; the cursor stays where it is, so lookups may
    // come between the steps of a walk.
    T* GetNamedKeyFromRoot(const wchar_t* lpPath) { return _CreateKey(&kRoot, lpPath, 0, 1, 0, nullptr); }
    Result CreateFolder(const wchar_t* lpPath, int bCreateFolders)
    {
        _CreateKey(lpCursor, lpPath, bCreateFolders, 0, 1, nullptr);
        return Res_Ok;
    }

    Result GoToRootFolder()
    {
        lpCursor = &kRoot;
        return Res_Ok;
    }
    Result GoToParentFolder()
    {
        if (!lpCursor->lpParent)
            return Res_Error;
        lpCursor = lpCursor->lpParent;
        return Res_Ok;
    }
    Result GoToSubFolder(unsigned long dwIndex)
    {
        CTreeFolder* lpFolder = lpCursor->kSubFolders.Get(dwIndex);
        if (!lpFolder)
            return Res_Error;
        lpCursor = lpFolder;
        return Res_Ok;
    }
    Result GoToNamedSubFolder(const wchar_t* lpName)
    {
        CTreeFolder* lpFolder = _GetNamedFolder(lpCursor, lpName);
        if (!lpFolder)
            return Res_Error;
        lpCursor = lpFolder;
        return Res_Ok;
    }
    Result GoToIndexedListFolder(const unsigned long* lpIndices, unsigned long dwCount, int bSkipLast)
    {
        lpCursor = &kRoot;
        if (!lpIndices || !dwCount)
            return Res_Ok;
        unsigned long dwTake = bSkipLast ? dwCount - 1 : dwCount;
        for (unsigned long i = 0; i < dwTake; ++i)
        {
            CTreeFolder* lpFolder = lpCursor->kSubFolders.Get(lpIndices[i]);
            if (lpFolder)
                lpCursor = lpFolder;
        }
        return Res_Ok;
    }

    // The folders themselves, for callers that keep an index of names beside
    // the tree and append with CTreeFolder::AppendKey / AppendFolder, which
    // do not search for an existing name.
    CTreeFolder* GetRootFolder() { return &kRoot; }
    CTreeFolder* GetCurrentFolder() { return lpCursor; }

    unsigned long GetNumSubFolders() const { return lpCursor->kSubFolders.GetNumItems(); }
    unsigned long GetNumKeys() const { return lpCursor->kKeys.GetNumItems(); }
    T* GetKey(unsigned long dwIndex) { return _GetKey(lpCursor, dwIndex); }
    String* GetKeyName(unsigned long dwIndex) { return _GetKeyName(lpCursor, dwIndex); }
    String* GetSubFolderName(unsigned long dwIndex) { return _GetSubFolderName(lpCursor, dwIndex); }
    unsigned long GetCurrentFolderUserData() const { return lpCursor->dwUserData; }
    Result SetCurrentFolderUserData(unsigned long dwValue)
    {
        lpCursor->dwUserData = dwValue;
        return Res_Ok;
    }

    Result GetKeyPathAndName(T* lpKey, String& kText)
    {
        if (!lpKey)
            return Res_Error;
        return _GetKeyPathAndName(static_cast<CTreeKey*>(lpKey), kText);
    }

protected:
    // The path walk. Every component, the last included, must fit the
    // component buffer; a longer one fails the whole call before anything is
    // created.
    T* _CreateKey(CTreeFolder* lpStart, const wchar_t* lpPath, int bCreateFolders, int bKey, int bCreate,
                  int* lpCreated)
    {
        if (!lpPath || !CoreTree::PathFits(lpPath))
            return nullptr;
        wchar_t szComponent[CoreTree::MaxComponent + 1];
        CTreeFolder* lpFolder = lpStart;
        const wchar_t* p = lpPath;
        for (;;)
        {
            while (*p == L'>')
            {
                lpFolder = &kRoot;
                ++p;
            }
            size_t n = std::wcscspn(p, L"\\/");
            std::wmemcpy(szComponent, p, n);
            szComponent[n] = 0;
            if (!p[n])
                break;
            CTreeFolder* lpNext = _GetNamedFolder(lpFolder, szComponent);
            if (!lpNext)
            {
                if (!bCreateFolders || !lpFolder)
                    return nullptr;
                lpNext = lpFolder->AppendFolder(szComponent);
                if (!lpNext)
                    return nullptr;
            }
            lpFolder = lpNext;
            p += n + 1;
        }
        if (!szComponent[0] || !lpFolder)
            return nullptr;
        if (!bKey)
        {
            if (!_GetNamedFolder(lpFolder, szComponent))
                lpFolder->AppendFolder(szComponent);
            return nullptr;
        }
        CTreeKey* lpKey = lpFolder->FindKey(szComponent);
        if (lpKey)
        {
            if (lpCreated)
                *lpCreated = 0;
            return lpKey;
        }
        if (!bCreate)
            return nullptr;
        lpKey = lpFolder->AppendKey(szComponent);
        if (!lpKey)
            return nullptr;
        if (lpCreated)
            *lpCreated = 1;
        return lpKey;
    }

    CTreeFolder* _CreateFolder(CTreeFolder* lpParent, const wchar_t* lpName)
    {
        if (!lpParent || !lpName)
            return nullptr;
        CTreeFolder* lpFolder = lpParent->FindFolder(lpName);
        return lpFolder ? lpFolder : lpParent->AppendFolder(lpName);
    }

    CTreeFolder* _GetNamedFolder(CTreeFolder* lpFolder, const wchar_t* lpName)
    {
        return lpFolder && lpName ? lpFolder->FindFolder(lpName) : nullptr;
    }

    T* _GetKey(CTreeFolder* lpFolder, unsigned long dwIndex)
    {
        return lpFolder ? static_cast<T*>(lpFolder->kKeys.Get(dwIndex)) : nullptr;
    }
    String* _GetKeyName(CTreeFolder* lpFolder, unsigned long dwIndex)
    {
        CTreeKey* lpKey = lpFolder ? lpFolder->kKeys.Get(dwIndex) : nullptr;
        return lpKey ? &lpKey->kKeyName : nullptr;
    }
    String* _GetSubFolderName(CTreeFolder* lpFolder, unsigned long dwIndex)
    {
        CTreeFolder* lpSub = lpFolder ? lpFolder->kSubFolders.Get(dwIndex) : nullptr;
        return lpSub ? &lpSub->kName : nullptr;
    }

    Result _GetKeyPathAndName(CTreeKey* lpKey, String& kText)
    {
        if (!lpKey)
            return Res_Error;
        CTreeFolder* lpFolder = lpKey->lpFolder;
        if (lpFolder)
        {
            if (lpFolder->lpParent)
                _GetFolderPathAndName(lpFolder->lpParent, kText);
            if (kText.StrLen())
                kText += L"\\";
            kText += lpFolder->kName.Get();
            if (kText.StrLen())
                kText += L"\\";
        }
        kText += lpKey->kKeyName.Get();
        return Res_Ok;
    }

    Result _GetFolderPathAndName(CTreeFolder* lpFolder, String& kText)
    {
        if (!lpFolder)
            return Res_Error;
        // Collect the chain up to the root, then append from the root down.
        TArray<CTreeFolder*> kChain;
        for (CTreeFolder* f = lpFolder; f; f = f->lpParent)
        {
            CTreeFolder** lpSlot = kChain.Add();
            if (!lpSlot)
                return Res_Error;
            *lpSlot = f;
        }
        for (unsigned long i = kChain.GetNumItems(); i-- > 0;)
        {
            if (kText.StrLen())
                kText += L"\\";
            kText += (*kChain[i])->kName.Get();
        }
        return Res_Ok;
    }

    CTreeFolder kRoot;
    CTreeFolder* lpCursor;
};

// The reader and writer are complete from here on, so every file that
// instantiates the template can also instantiate its text form.
#include "core_file_parser.h"
#include "core_file_saver.h"
