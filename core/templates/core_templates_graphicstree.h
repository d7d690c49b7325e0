// TTreeGraphics: a tree of path-keyed resources that draw (effect
// definitions, lens flares). Keys own their objects; nothing is counted.
#pragma once

#include "core_api.h"
// Up to the graphics layer: the tree hands its graphics system to the resources it makes.
#include "core_graphics_system_object.h"
#include "core_templates_tree.h"

template <class T> class TTreeGraphics : public TTree<T>, public CGraphics_System_Object
{
public:
    // Told around the re-creation of an existing key (flag 0x100), so that
    // the users of the old contents can let go of them first and take up the
    // new ones after.
    class CReloadObserver
    {
    public:
        virtual ~CReloadObserver() {}
        virtual void BeforeReload(T* lpObject) = 0;
        virtual void AfterReload(T* lpObject) = 0;
    };

    TTreeGraphics() : lpReloadObserver(nullptr) {}

    // Null for a null path (or one the tree cannot hold). A key made now takes
    // the path (without a leading ">") as its resource name and the tree's
    // graphics system, then its Create (flags) runs; an existing key is
    // returned as it is, or created again when flags has 0x100. Missing
    // folders are made; the cursor stays where it was.
    T* CreateResource(const wchar_t* lpPath, unsigned long dwFlags)
    {
        if (!lpPath)
            return nullptr;
        int bCreated = 0;
        T* lpObject = this->CreateKey(lpPath, 1, &bCreated);
        if (!lpObject)
            return nullptr;
        if (bCreated)
        {
            const wchar_t* lpName = lpPath;
            while (*lpName == L'>')
                ++lpName;
            lpObject->SetName(lpName);
            lpObject->SetGraphicsSystem(GetGraphicsSystem());
            lpObject->Create(dwFlags);
        }
        else if (dwFlags & 0x100)
        {
            if (lpReloadObserver)
                lpReloadObserver->BeforeReload(lpObject);
            lpObject->Create(dwFlags);
            if (lpReloadObserver)
                lpReloadObserver->AfterReload(lpObject);
        }
        return lpObject;
    }

    // Deletes every folder and key.
    Result DeleteAll() { return TTree<T>::DeleteAll(); }

    // Set by the tree's owner; null by default.
    CReloadObserver* lpReloadObserver;
};
