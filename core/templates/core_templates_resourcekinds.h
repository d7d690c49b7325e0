// The resource manager kinds: managers that turn a loaded file into an
// element, and the caches of references the graphics system keeps.
#pragma once

#include "core_api.h"
// Up to the file and graphics layers: the graphics kind is invalidated and restored with the device.
#include "core_file_parser.h"
#include "core_graphics_system_object.h"
#include "core_templates.h"
#include "core_templates_resourcemanager.h"

// Elements that draw: each gets the manager's graphics system, then builds
// itself from the file with its CreateFromParser (parser, flags).
template <class T> class TGraphicsResourceManager : public TResourceManager<T>, public CGraphics_System_Object
{
public:
    TGraphicsResourceManager() : dwNumInitializedObjects(0) {}

    Result InitializeObject(T* lpObject, CFile_Parser* lpParser, unsigned long dwFlags) override
    {
        lpObject->SetGraphicsSystem(GetGraphicsSystem());
        Result r = lpObject->CreateFromParser(lpParser, dwFlags);
        ++dwNumInitializedObjects;
        return r;
    }

    unsigned long GetNumInitializedObjects() const { return dwNumInitializedObjects; }

private:
    // Counted on the thread that initializes (the streamer's for streamed loads).
    volatile unsigned long dwNumInitializedObjects;
};

// Text files kept in memory by path: the managed parser becomes a copy of
// the loaded file.
template <class T> class TFileResourceManager : public TResourceManager<T>
{
public:
    Result InitializeObject(T* lpObject, CFile_Parser* lpParser, unsigned long) override
    {
        lpObject->DestroyData();
        lpObject->Add(lpParser);
        wchar_t szName[2048];
        _snwprintf(szName, 2048, L"%s", lpParser->GetFilename() ? lpParser->GetFilename() : L"");
        szName[2047] = 0;
        lpObject->SetFilename(szName);
        return Res_Ok;
    }
};

// A list of references that keeps resources alive.
template <class T> class TGraphicsCache : public TPArray<typename TResourceManager<T>::THandleR, 128>
{
public:
    Result Destroy()
    {
        this->DeleteAll();
        return Res_Ok;
    }
};
