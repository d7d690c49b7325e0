// Resource managers: path-named shared resources in a tree, reference
// counted, loaded at once or through the background streamer.
#pragma once

#include "core_api.h"
// Up to the system and file layers: resource managers load through the parser and the streamer.
#include "core_file_ioobject.h"
#include "core_file_parser.h"
#include "core_file_report.h"
#include "core_file_saver.h"
#include "core_system_loglevels.h"
#include "core_system_memory.h"
#include "core_system_scoped.h"
#include "core_system_streamer.h"
#include "core_system_string.h"
#include "core_system_thread.h"
#include "core_system_timer.h"
#include "core_templates.h"
#include "core_templates_tree.h"


#include <cwchar>
#include <new>

// Shares one loaded T per path among counted references. A request finds or makes the path's
// THandle in kTree, gives the caller's THandleR one count of it, then loads the file at once or
// asks the streamer; both ways end in _CreateResource, which builds the object and attaches it.
// The last release deletes the object but leaves the handle in the tree, so a later request fills
// the same record. kLock guards the tree, its cursor and the counts, and the same thread must be
// able to take it again. References point into the tree, so they must be gone before the manager
// is.
template <class T> class TResourceManager
{
public:
    // Flag_ values are bits and may be combined: 0x101 carries both. Op_ values are plain cases,
    // one for each kind of walk over the tree. MaxPath counts the terminator.
    enum
    {
        Flag_Stream = 0x1,
        Flag_Reinitialize = 0x100,
        Op_Delete = 0,
        Op_Invalidate = 1,
        Op_Restore = 2,
        Op_Log = 3,
        Op_Call = 4,
        MaxPath = 2048,
    };

    // The record of one path: the loaded object and the references to it.
    class THandle : public CFile_IOObject
    {
    public:
        THandle() : lpObject(nullptr), dwReferences(0), dwFlags(0), dwLoadTime(0), lpLock(nullptr) {}
        ~THandle() override { _DeleteObject(); }

        // The tree calls these for each key when it is loaded or saved. They handle nothing, so a
        // stored tree carries the names alone.
        Result Load(CFile_Parser*, CFile_IOCallback*) override { return Res_Ok; }
        Result Save(CFile_Saver*) override { return Res_Ok; }

        Result AddRef()
        {
            CSys_ScopedLock kHold(lpLock);
            ++dwReferences;
            return Res_Ok;
        }
        // The last release deletes the object.
        Result Release()
        {
            CSys_ScopedLock kHold(lpLock);
            // A count of 0 is refused, since the unsigned count would wrap. References still held
            // when Destroy sets it to 0 end up here.
            if (dwReferences == 0)
                return Res_Error;
            if (--dwReferences == 0)
                _DeleteObject();
            return Res_Ok;
        }
        Result Destroy()
        {
            CSys_ScopedLock kHold(lpLock);
            _DeleteObject();
            dwReferences = 0;
            return Res_Ok;
        }
        int IsValid() const { return lpObject != nullptr; }
        T* GetObject() const { return lpObject; }
        unsigned long GetRefCount() const { return dwReferences; }
        unsigned long GetFlags() const { return dwFlags; }
        unsigned long GetInstanceTime() const { return dwLoadTime; }
        Result SetInstanceTime(unsigned long dwTime)
        {
            dwLoadTime = dwTime;
            return Res_Ok;
        }

    private:
        friend class TResourceManager;
        // Callers hold the lock, apart from the destructor, and the count is theirs to set. The
        // allocation record goes before the memory, so the address cannot be handed out again
        // while it is still listed.
        void _DeleteObject()
        {
            if (!lpObject)
                return;
            if (MM)
                MM->RemoveAllocation(lpObject);
            delete lpObject;
            DecreaseMemoryCount();
            lpObject = nullptr;
        }

        T* lpObject;
        unsigned long dwReferences;
        // The flags of the CreateResource call that made the key, or 0 when another method made
        // it. Later calls do not change them, and a streamed load is given these.
        unsigned long dwFlags;
        // Timer value in milliseconds at which the object was attached. A load that finds an
        // object already there sets it to 0.
        unsigned long dwLoadTime;
        // The manager's lock: counts and the object change only under it,
        // also when a reference is released on another thread.
        CSys_Synchronizer* lpLock;
    };

    // The reference a user holds; it owns one count of its handle.
    class THandleR
    {
    public:
        THandleR() : lpCurrent(nullptr), lpPrevious(nullptr) {}
        THandleR(const THandleR& k) : lpCurrent(k.lpCurrent), lpPrevious(k.lpPrevious)
        {
            if (lpCurrent)
                lpCurrent->AddRef();
        }
        ~THandleR() { Destroy(); }
        THandleR& operator=(const THandleR& k)
        {
            if (this == &k)
                return *this;
            THandle* lpOther = k.lpCurrent;
            THandle* lpOtherPrevious = k.lpPrevious;
            // The new handle gains its count before the old one is released, and both pointers are
            // read first: the release may delete an object that contains k itself.
            if (lpOther)
                lpOther->AddRef();
            Destroy();
            lpCurrent = lpOther;
            lpPrevious = lpOtherPrevious;
            return *this;
        }
        Result Destroy()
        {
            if (lpCurrent)
            {
                lpPrevious = lpCurrent;
                THandle* lpHandle = lpCurrent;
                // Emptied before the release, which may run the object's destructor; should that
                // reach this reference again, it finds it empty and gives up no second count.
                lpCurrent = nullptr;
                lpHandle->Release();
            }
            return Res_Ok;
        }
        int IsValid() const { return lpCurrent && lpCurrent->GetObject(); }
        // Null for an empty reference and also for a handle without an object, as while a streamed
        // load is under way, so test before use.
        operator T*() const { return lpCurrent ? lpCurrent->GetObject() : nullptr; }
        T* operator->() const { return lpCurrent ? lpCurrent->GetObject() : nullptr; }
        // An empty reference is unequal to everything, null included, while a reference whose
        // handle has no object equals null.
        bool operator==(T* lpObject) const { return lpCurrent && lpCurrent->GetObject() == lpObject; }
        bool operator!=(T* lpObject) const { return !(*this == lpObject); }
        THandle* GetHandle() const { return lpCurrent; }
        THandle* GetPreviousHandle() const { return lpPrevious; }

    private:
        friend class TResourceManager;
        THandle* lpCurrent;
        // The handle last given up by Destroy, or taken over from a copied reference. It owns no
        // count, so its object may be gone.
        THandle* lpPrevious;
    };

    typedef Result (*EnumerateFunc)(THandleR& kReference, void* lpUserData);

    TResourceManager() : lpStreamer(nullptr) {}
    virtual ~TResourceManager() {}
    TResourceManager(const TResourceManager&) = delete;
    TResourceManager& operator=(const TResourceManager&) = delete;

    // Fills the object from the file. _CreateResource calls it without the lock for a new object,
    // which nobody else can see yet, and under the lock for one that is being reinitialized.
    // Streamed loads reach it from the streamer's callback.
    virtual Result InitializeObject(T* lpObject, CFile_Parser* lpParser, unsigned long dwFlags) = 0;

    // When the file cannot be read, the reference still keeps its count on the key and can be
    // filled later. With Flag_Stream, Res_Ok does not mean that the object is there yet.
    Result CreateResource(THandleR& kReference, const wchar_t* lpPath, unsigned long dwFlags, unsigned long dwPriority)
    {
        if (!lpPath || ((dwFlags & Flag_Stream) && !lpStreamer))
            return Res_Error;

        THandle* lpHandle = nullptr;
        bool bLoad = false;
        {
            // The lookup, the counts and the object test are made under the
            // lock: the streamer thread reads them in its callback.
            CSys_ScopedLock kHold(kLock);
            // A leading ">" looks the path up from the root instead of the cursor, and raises the
            // request to priority 3 whatever the caller passed. It is cut off because the rest
            // also serves as the file name: ">tex\a.dds" loads "tex\a.dds". The cursor stays at
            // the root afterwards.
            if (lpPath[0] == L'>')
            {
                kTree.GoToRootFolder();
                ++lpPath;
                dwPriority = 3;
            }
            // The old count goes first. If this was the only reference to the same path, the count
            // drops to 0, the object is deleted and the file is loaded anew.
            kReference.Destroy();
            int bCreated = 0;
            // Missing folders are made on the way. Null comes back for a path without a final
            // name, such as "tex\", or with a component over 1023 characters; the reference is
            // already empty by then.
            lpHandle = kTree.CreateKey(lpPath, 1, &bCreated);
            if (!lpHandle)
                return Res_Error;
            // Set before the reference gets the handle, because AddRef and Release lock through
            // this pointer.
            lpHandle->lpLock = &kLock;
            kReference.lpCurrent = lpHandle;
            ++lpHandle->dwReferences;
            if (bCreated)
                lpHandle->dwFlags = dwFlags;
            // With flags 0 a file is read only if the handle has no object; with 0x100 it is read
            // in any case. A stream request leaves the loading to the callback.
            bLoad = !(dwFlags & Flag_Stream) && (!lpHandle->lpObject || (dwFlags & Flag_Reinitialize));
        }

        if (dwFlags & Flag_Stream)
        {
            lpStreamer->StreamBuffer(lpPath, dwPriority, &TResourceManager::StreamerCallback, this);
            return Res_Ok;
        }
        if (!bLoad)
            return Res_Ok;

        // The file is read without the lock, so other threads can go on using the manager.
        // lpHandle stays good meanwhile, as no method here removes keys from the tree.
        CFile_Parser kParser;
        if (kParser.Load(lpPath, 1) != Res_Ok)
        {
            FileReport(Log_Error, L"failed to load resource: %s", lpPath);
            return Res_Error;
        }
        return _CreateResource(lpHandle, &kParser, dwFlags);
    }

    // Makes the reference name the resource of lpPath without loading it
    // (a later CreateResourceHandleObject or CreateResource fills it).
    // Res_Error for a null path or a key that cannot be made.
    Result CreateResourceHandle(THandleR& kReference, const wchar_t* lpPath)
    {
        if (!lpPath)
            return Res_Error;
        CSys_ScopedLock kHold(kLock);
        if (lpPath[0] == L'>')
        {
            kTree.GoToRootFolder();
            ++lpPath;
        }
        kReference.Destroy();
        THandle* lpHandle = kTree.CreateKey(lpPath, 1, nullptr);
        if (!lpHandle)
            return Res_Error;
        lpHandle->lpLock = &kLock;
        kReference.lpCurrent = lpHandle;
        // Counted even without an object: _CreateResource attaches a new object only to a handle
        // whose count is above 0.
        ++lpHandle->dwReferences;
        return Res_Ok;
    }

    // Loads (with flag 1 streams) the file of the key the handle already
    // refers to, into that key; the handle keeps its one reference. A loaded
    // object is kept unless Flag_Reinitialize is given. Res_Error for an empty
    // handle, a stream request without a streamer or a file that cannot be read.
    Result CreateResourceHandleObject(THandleR& kReference, unsigned long dwFlags, unsigned long dwPriority)
    {
        THandle* lpHandle = kReference.lpCurrent;
        if (!lpHandle || ((dwFlags & Flag_Stream) && !lpStreamer))
            return Res_Error;
        CSys_String kKey;
        {
            CSys_ScopedLock kHold(kLock);
            if (kTree.GetKeyPathAndName(lpHandle, kKey) != Res_Ok)
                return Res_Error;
            if (lpHandle->lpObject && !(dwFlags & Flag_Reinitialize))
                return Res_Ok;
        }
        // The key's path begins with the root folder's own name.
        const wchar_t* lpPath = std::wcschr(kKey.Get(), L'\\');
        // "root\tex\a.dds" becomes "tex\a.dds", which is both the file name and the path the
        // streamer callback looks up from the root. With "root" left in, that lookup would make a
        // second key below a new folder.
        lpPath = lpPath ? lpPath + 1 : kKey.Get();
        if (dwFlags & Flag_Stream)
            return lpStreamer->StreamBuffer(lpPath, dwPriority, &TResourceManager::StreamerCallback, this);
        CFile_Parser kParser;
        if (kParser.Load(lpPath, 1) != Res_Ok)
        {
            FileReport(Log_Error, L"failed to load resource: %s", lpPath);
            return Res_Error;
        }
        return _CreateResource(lpHandle, &kParser, dwFlags);
    }

    Result Invalidate() { return _WholeTree(Op_Invalidate, nullptr, nullptr); }
    Result Restore() { return _WholeTree(Op_Restore, nullptr, nullptr); }
    // Deletes the objects whatever their counts, but keeps keys and counts, so held references
    // turn null and can be filled again through CreateResourceHandleObject.
    Result RemoveAllObjects() { return _WholeTree(Op_Delete, nullptr, nullptr); }
    Result WriteReferencedResource() { return _WholeTree(Op_Log, nullptr, nullptr); }
    // Visits every key with references, loaded or not, under the lock; the function's result does
    // not end the walk. The function must leave the tree's cursor where it was, so it must not
    // start another walk or request a ">" path.
    Result Enumerate(EnumerateFunc lpFunction, void* lpUserData) { return _WholeTree(Op_Call, lpFunction, lpUserData); }

    Result GetObjectPathAndName(THandleR& kReference, CSys_String& kText)
    {
        if (!kReference.lpCurrent)
            return Res_Error;
        CSys_ScopedLock kHold(kLock);
        // The text is appended to what kText holds, so pass an empty string. The result begins
        // with the root folder's name.
        return kTree.GetKeyPathAndName(kReference.lpCurrent, kText);
    }

    CSys_Streamer* GetStreamer() const { return lpStreamer; }
    Result SetStreamer(CSys_Streamer* lp)
    {
        lpStreamer = lp;
        return Res_Ok;
    }
    CSys_Synchronizer* GetSynchronizer() { return &kLock; }

    static Result StreamerCallback(CSys_StreamerBuffer* lpBuffer, unsigned long dwMessage, void* lpOut, void* lpUserData)
    {
        if (!lpUserData)
            return Res_Ok;
        return static_cast<TResourceManager*>(lpUserData)->_StreamCallback(lpBuffer, dwMessage, lpOut);
    }

protected:

    // Works in three steps: look for an object under the lock, build a new one without it, then
    // attach it under the lock. Building outside keeps a slow InitializeObject from blocking every
    // release and lookup.
    Result _CreateResource(THandle* lpHandle, CFile_Parser* lpParser, unsigned long dwFlags)
    {
        {
            CSys_ScopedLock kHold(kLock);
            if (T* lpExisting = lpHandle->lpObject)
            {
                lpHandle->dwLoadTime = 0;
                // The object is refilled in place, so pointers that users already hold keep their
                // address.
                if (dwFlags & Flag_Reinitialize)
                    InitializeObject(lpExisting, lpParser, dwFlags);
                return Res_Ok;
            }
        }
        T* lpObject = new (std::nothrow) T;
        if (!lpObject)
            return Res_Error;
        IncreaseMemoryCount();
        if (MM)
            MM->AddAllocation(lpObject, L"core_templates_resourcemanager", sizeof(T), __LINE__, 0, L"");
        lpParser->SetOffset(0);
        InitializeObject(lpObject, lpParser, dwFlags);

        // The handle is tested again because things may have changed during the build. If two
        // threads load the same path, the first to arrive here attaches its object and the second
        // deletes its own; if the last reference was released meanwhile, the new object is deleted
        // too.
        CSys_ScopedLock kHold(kLock);
        if (lpHandle->dwReferences && !lpHandle->lpObject)
        {
            lpHandle->lpObject = lpObject;
            lpHandle->dwLoadTime = Sys_GetTimerMilliseconds();
            return Res_Ok;
        }
        // Nobody wants it any more, or another load got there first.
        lpHandle->dwLoadTime = lpHandle->lpObject ? lpHandle->dwLoadTime : 0;
        if (MM)
            MM->RemoveAllocation(lpObject);
        delete lpObject;
        DecreaseMemoryCount();
        return Res_Ok;
    }

    Result _StreamCallback(CSys_StreamerBuffer* lpBuffer, unsigned long dwMessage, void* lpOut)
    {
        THandle* lpHandle = nullptr;
        unsigned long dwReferences = 0;
        // Exceptions are caught here so that they do not pass into the streamer that made the
        // call; unwinding releases the lock.
        try
        {
            CSys_ScopedLock kHold(kLock);
            // The cursor may stand anywhere after other calls, while streamed paths carry no ">"
            // and are meant from the root.
            kTree.GoToRootFolder();
            lpHandle = kTree.CreateKey(lpBuffer->GetPath(), 1, nullptr);
            if (lpHandle)
            {
                lpHandle->lpLock = &kLock;
                dwReferences = lpHandle->dwReferences;
            }
        }
        catch (...)
        {
            FileReport(Log_Error, L"stream callback exception: %s %d (%s)", L"TResourceManager::_StreamCallback", __LINE__,
                       lpBuffer->GetPath());
            return Res_Error;
        }
        if (!lpHandle)
            return Res_Error;
        // Message 1 asks whether the resource is still wanted: the answer is set to 1 while
        // references exist and is left untouched otherwise. Message 0 delivers the loaded file.
        if (dwMessage == 1)
        {
            if (dwReferences && lpOut)
                *static_cast<int*>(lpOut) = 1;
            return Res_Ok;
        }
        if (dwMessage != 0)
            return Res_Ok;
        try
        {
            return _CreateResource(lpHandle, lpBuffer->GetParser(), lpHandle->dwFlags);
        }
        catch (...)
        {
            FileReport(Log_Error, L"stream callback exception: %s %d (%s)", L"TResourceManager::_StreamCallback", __LINE__,
                       lpBuffer->GetPath());
            return Res_Error;
        }
    }

    Result _WholeTree(unsigned long dwOperation, EnumerateFunc lpFunction, void* lpUserData)
    {
        // Held for the whole walk, since the walk moves the one cursor that all lookups share.
        CSys_ScopedLock kHold(kLock);
        kTree.GoToRootFolder();
        return _ExecuteOperationOnObject(dwOperation, nullptr, lpFunction, lpUserData);
    }

    Result _ExecuteOperationOnObject(unsigned long dwOperation, const wchar_t* lpPath, EnumerateFunc lpFunction,
                                     void* lpUserData)
    {
        for (unsigned long i = 0; i < kTree.GetNumSubFolders(); ++i)
        {
            // One such buffer lies on the stack for each nested level, 4096 bytes with a two-byte
            // wchar_t.
            wchar_t szPath[MaxPath];
            CSys_String* lpName = kTree.GetSubFolderName(i);
            const wchar_t* lpFolder = lpName ? lpName->Get() : L"";
            if (lpPath)
                _snwprintf(szPath, MaxPath, L"%s\\%s", lpPath, lpFolder);
            else
                _snwprintf(szPath, MaxPath, L"%s", lpFolder);
            // _snwprintf writes no terminator when the text fills the buffer.
            szPath[MaxPath - 1] = 0;
            // A failed step has not moved the cursor, so the way back to the parent must be
            // skipped as well.
            if (kTree.GoToSubFolder(i) != Res_Ok)
                continue;
            _ExecuteOperationOnObject(dwOperation, szPath, lpFunction, lpUserData);
            kTree.GoToParentFolder();
        }
        for (unsigned long i = 0; i < kTree.GetNumKeys(); ++i)
        {
            THandle* lpHandle = kTree.GetKey(i);
            if (!lpHandle)
                continue;
            switch (dwOperation)
            {
            case Op_Delete:
                lpHandle->_DeleteObject();
                break;
            case Op_Invalidate:
                if (lpHandle->lpObject)
                    lpHandle->lpObject->Invalidate();
                break;
            case Op_Restore:
                if (lpHandle->lpObject)
                    lpHandle->lpObject->Restore();
                break;
            case Op_Log:
                // Only held resources are listed; "valid = false" marks one that is referenced but
                // has no object.
                if (lpHandle->dwReferences)
                {
                    CSys_String* lpName = kTree.GetKeyName(i);
                    const wchar_t* lpKey = lpName ? lpName->Get() : L"";
                    const wchar_t* lpValid = lpHandle->lpObject ? L"true" : L"false";
                    if (lpPath)
                        FileReport(Log_Const, L"Resource: '%s\\%s', ref: %u, valid = %s", lpPath, lpKey,
                                   lpHandle->dwReferences, lpValid);
                    else
                        FileReport(Log_Const, L"Resource: '%s', ref: %u, valid = %s", lpKey, lpHandle->dwReferences, lpValid);
                }
                break;
            case Op_Call:
                if (lpHandle->dwReferences && lpFunction)
                {
                    // The temporary takes a count of its own, so the object survives even if the
                    // function releases the last other reference. A resource held once therefore
                    // shows a count of 2 inside the function.
                    THandleR kTemporary;
                    kTemporary.lpCurrent = lpHandle;
                    lpHandle->AddRef();
                    lpFunction(kTemporary, lpUserData);
                    kTemporary.Destroy();
                }
                break;
            }
        }
        return Res_Ok;
    }

    CSys_Streamer* lpStreamer;
    // Declared before kTree and so destroyed after it: objects deleted with the tree may hold
    // references to this manager, and releasing those still needs the lock.
    CSys_Synchronizer kLock;
    TTree<THandle> kTree;
};
