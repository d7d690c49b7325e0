// TEMPORARY stand-ins for the pooled queue and the folder tree until the real
// templates are in core_templates.h; only what the file services use.
#pragma once

#include "core_system_string.h"
#include "core_system_text.h"
#include "core_templates.h"

#include <cwchar>

// Derives from T, so a node can be used directly as the item it carries, with the link beside it.
template <class T> class TNode : public T
{
public:
    TNode() : lpNext(nullptr) {}
    TNode* lpNext;
};

// A singly linked queue with a free list. Removed nodes go to lpFree and are reused by Add, so a
// steady flow of items needs few allocations. lpFirst and lpLast are either both null or both set.
template <class T> class TQueue
{
public:
    typedef TNode<T> N;
    TQueue() : lpLast(nullptr), lpFirst(nullptr), lpFree(nullptr), dwCount(0) {}
    ~TQueue()
    {
        // Remove only moves nodes to the free list, so that list is deleted afterwards. Nodes
        // taken out with GetAndRemove and not handed back are not reached here.
        while (Remove() == Res_Ok) {}
        while (lpFree)
        {
            N* n = lpFree;
            lpFree = n->lpNext;
            delete n;
        }
    }
    // Appends a node and returns it for the caller to fill. A reused node is not constructed again
    // and still holds its earlier contents. Returns null when memory runs out.
    N* Add()
    {
        N* n = lpFree;
        if (n)
            lpFree = n->lpNext;
        else
            n = new (std::nothrow) N;
        if (!n)
            return nullptr;
        n->lpNext = nullptr;
        if (lpLast)
            lpLast->lpNext = n;
        else
            lpFirst = n;
        lpLast = n;
        ++dwCount;
        return n;
    }
    // Puts a node at the front, such as one taken out with GetAndRemove. It must not be in a queue
    // at that time, since its link is overwritten.
    N* AddToStart(N* n)
    {
        if (!n)
            return nullptr;
        n->lpNext = lpFirst;
        lpFirst = n;
        // In an empty queue the node is also the last one.
        if (!lpLast)
            lpLast = n;
        ++dwCount;
        return n;
    }
    // Only looks at the first node; it stays in the queue.
    N* GetNext() const { return lpFirst; }
    // Passes the first node to the caller, who gives it back through ReturnToFactory or
    // AddToStart.
    N* GetAndRemove()
    {
        N* n = lpFirst;
        if (!n)
            return nullptr;
        lpFirst = n->lpNext;
        if (!lpFirst)
            lpLast = nullptr;
        // ReturnToFactory follows the links to the end, so a link left in place would carry the
        // rest of the queue into the free list.
        n->lpNext = nullptr;
        --dwCount;
        return n;
    }
    Result Remove()
    {
        N* n = GetAndRemove();
        return n ? ReturnToFactory(n) : Res_Error;
    }
    Result RemoveSpecifiedToOutside(N* n)
    {
        if (!n || !lpFirst)
            return Res_Error;
        N* lpPrev = nullptr;
        for (N* p = lpFirst; p; lpPrev = p, p = p->lpNext)
            if (p == n)
            {
                if (lpPrev)
                    lpPrev->lpNext = n->lpNext;
                else
                    lpFirst = n->lpNext;
                // The predecessor becomes the last node, or null if n was the only one.
                if (lpLast == n)
                    lpLast = lpPrev;
                --dwCount;
                return Res_Ok;
            }
        return Res_Error;
    }
    // Accepts a single node or a whole chain; the chain's end is joined to the current free list.
    // dwCount is not changed, as the nodes have already left the queue.
    Result ReturnToFactory(N* n)
    {
        if (!n)
            return Res_Error;
        N* lpEnd = n;
        while (lpEnd->lpNext)
            lpEnd = lpEnd->lpNext;
        lpEnd->lpNext = lpFree;
        lpFree = n;
        return Res_Ok;
    }
    unsigned long GetNumItems() const { return dwCount; }

private:
    N* lpLast;
    N* lpFirst;
    N* lpFree;
    unsigned long dwCount;
};

// Folders and keys addressed by paths such as "a\b/c", where both slashes separate: folders a and
// b, key c. Paths start at the cursor, or at the root after '>'.
template <class T> class TTree
{
public:
    class CTreeKey;
    class CTreeFolder
    {
    public:
        // The parent stays null only for the root, which is how GoToParentFolder and _FolderPath
        // recognise the top.
        CTreeFolder() : lpParent(nullptr) {}
        CSys_String kName;
        TPArray<CTreeFolder> kFolders;
        TPArray<CTreeKey> kKeys;
        CTreeFolder* lpParent;
    };
    // The key is the T itself plus its name and folder, so lookups can return it as a plain T*.
    class CTreeKey : public T
    {
    public:
        CTreeKey() : lpFolder(nullptr) {}
        CSys_String kName;
        CTreeFolder* lpFolder;
    };

    TTree() : lpCursor(&kRoot) { kRoot.kName = L"root"; }

    Result GoToRootFolder() { lpCursor = &kRoot; return Res_Ok; }
    Result GoToParentFolder()
    {
        if (!lpCursor->lpParent)
            return Res_Error;
        lpCursor = lpCursor->lpParent;
        return Res_Ok;
    }
    Result GoToSubFolder(unsigned long i)
    {
        CTreeFolder* f = lpCursor->kFolders.Get(i);
        if (!f)
            return Res_Error;
        lpCursor = f;
        return Res_Ok;
    }
    unsigned long GetNumSubFolders() const { return lpCursor->kFolders.GetNumItems(); }
    unsigned long GetNumKeys() const { return lpCursor->kKeys.GetNumItems(); }
    T* GetKey(unsigned long i) { return lpCursor->kKeys.Get(i); }
    CSys_String* GetKeyName(unsigned long i)
    {
        CTreeKey* k = lpCursor->kKeys.Get(i);
        return k ? &k->kName : nullptr;
    }
    CSys_String* GetSubFolderName(unsigned long i)
    {
        CTreeFolder* f = lpCursor->kFolders.Get(i);
        return f ? &f->kName : nullptr;
    }
    // bCreateFolders covers only missing folders. With 0, a missing key is still created if its
    // folder exists.
    T* CreateKey(const wchar_t* lpPath, int bCreateFolders, int* lpCreated)
    {
        return _Walk(lpCursor, lpPath, bCreateFolders, 1, lpCreated);
    }
    T* GetNamedKey(const wchar_t* lpPath) { return _Walk(lpCursor, lpPath, 0, 0, nullptr); }
    Result GetKeyPathAndName(T* lpKey, CSys_String& kText)
    {
        if (!lpKey)
            return Res_Error;
        // Valid only for a T* that came from a tree of this type, since the cast is not checked.
        CTreeKey* k = static_cast<CTreeKey*>(lpKey);
        // Text already in kText stays in front. Starting empty, key b in folder a gives
        // "root\a\b".
        _FolderPath(k->lpFolder, kText);
        if (!kText.IsClear())
            kText += L"\\";
        kText += k->kName;
        return Res_Ok;
    }

private:
    void _FolderPath(CTreeFolder* f, CSys_String& kText)
    {
        if (!f)
            return;
        // The parents are written first, so the names come out from the root downwards.
        if (f->lpParent)
            _FolderPath(f->lpParent, kText);
        if (!kText.IsClear())
            kText += L"\\";
        kText += f->kName;
    }
    // Shared by lookup and creation: each turn of the loop consumes one folder name, and what
    // remains after the last separator is the key name. *lpCreated is written only when a key is
    // returned, so the caller should preset it.
    T* _Walk(CTreeFolder* f, const wchar_t* lpPath, int bCreateFolders, int bCreate, int* lpCreated)
    {
        if (!lpPath)
            return nullptr;
        for (;;)
        {
            // Tested before each part, not just the first, so "a\>b" goes through a and then looks
            // for b in the root.
            if (*lpPath == L'>')
            {
                f = &kRoot;
                ++lpPath;
            }
            const wchar_t* lpSep = lpPath;
            while (*lpSep && *lpSep != L'\\' && *lpSep != L'/')
                ++lpSep;
            if (!*lpSep)
                break;
            wchar_t szName[1024];
            size_t n = static_cast<size_t>(lpSep - lpPath);
            // Longer folder names are cut to 1023 characters to leave room for the terminator.
            if (n > 1023)
                n = 1023;
            wmemcpy(szName, lpPath, n);
            szName[n] = 0;
            CTreeFolder* lpSub = nullptr;
            for (unsigned long i = 0; i < f->kFolders.GetNumItems() && !lpSub; ++i)
                if (f->kFolders[i]->kName.Compare(szName))
                    lpSub = f->kFolders[i];
            if (!lpSub)
            {
                if (!bCreate || !bCreateFolders)
                    return nullptr;
                lpSub = f->kFolders.Add();
                if (!lpSub)
                    return nullptr;
                lpSub->kName = szName;
                lpSub->lpParent = f;
            }
            f = lpSub;
            lpPath = lpSep + 1;
        }
        // An empty path, or one ending in a separator, names no key. Folders created on the way
        // remain: "a\" can add folder a and still return null.
        if (!*lpPath)
            return nullptr;
        for (unsigned long i = 0; i < f->kKeys.GetNumItems(); ++i)
        {
            CTreeKey* k = f->kKeys[i];
            if (!k->kName.IsClear() && RecognizeWord(k->kName.Get(), lpPath))
            {
                if (lpCreated)
                    *lpCreated = 0;
                return k;
            }
        }
        if (!bCreate)
            return nullptr;
        CTreeKey* k = f->kKeys.Add();
        if (!k)
            return nullptr;
        k->kName = lpPath;
        k->lpFolder = f;
        if (lpCreated)
            *lpCreated = 1;
        return k;
    }

    CTreeFolder kRoot;
    CTreeFolder* lpCursor;
};
