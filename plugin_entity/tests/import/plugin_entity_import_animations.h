// Support of the animation import and optimisation tests: the booted
// plug-in's sequencer, channel sets built line by line, ".animation" files
// written and read back, and an entity of the engine played by a saved
// file through the animation system.
#pragma once

#include "plugin_entity_import_scenes.h"

#include "plugin_entity_import_animation.h"
#include "plugin_entity_import_optimize.h"

#include "ulmex_entitymanager.h"

#include "core_animation_system.h"
#include "core_gui_sequencer.h"
#include "core_system_channelset.h"

#include <string>
#include <vector>

namespace animtest
{
typedef TChannelList<float, 4> Channel;
typedef CSys_ChannelSetData::CGroup Group;
typedef CSys_ChannelSetData::CLine Line;

inline CGui_Sequencer* Sequencer(CPluginSystem* s) { return s->GetTrackView()->GetSequencer(); }

// One key: time and four values.
struct SKey
{
    float t, a, b, c, d;
};

inline Channel Keys(std::initializer_list<SKey> kKeys)
{
    Channel k;
    for (const SKey& s : kKeys)
    {
        Channel::SData* p = k.GetData()->Add();
        p->fTime = s.t;
        p->fValue[0] = s.a, p->fValue[1] = s.b, p->fValue[2] = s.c, p->fValue[3] = s.d;
    }
    return k;
}

// A group of the given lines (TCB, skin 1), each with its keys; the index.
inline unsigned long AddGroup(CGui_Sequencer* q, const wchar_t* lpTitle,
                              const std::vector<std::pair<const wchar_t*, Channel>>& kLines)
{
    const unsigned long g = q->CreateGroup(lpTitle, L"", 11, 1, 0x454E5454);
    for (const auto& l : kLines)
    {
        const unsigned long i = q->CreateLine(g, l.first, 0, 1);
        q->SetLineChannel(g, i, &l.second);
    }
    return g;
}

inline std::vector<std::wstring> LineNames(CSys_ChannelSetData* d, unsigned long g)
{
    std::vector<std::wstring> k;
    for (unsigned long l = 0; l < d->GetNumLines(g); ++l)
        k.push_back(d->GetLineName(g, l));
    return k;
}

// Key k of a line, or a zero key when it has none.
inline Channel::SData KeyOf(CSys_ChannelSetData* d, unsigned long g, unsigned long l, unsigned long k)
{
    Channel::SData s = {};
    Line* lpLine = d->GetLine(g, l);
    if (lpLine && k < lpLine->kChannel.GetData()->GetNumItems())
        s = *lpLine->kChannel.GetData()->Get(k);
    return s;
}

// The path made absolute (the folder walks report absolute folders).
inline std::wstring Absolute(const std::wstring& kPath)
{
    wchar_t sz[MAX_PATH * 4];
    const DWORD n = GetFullPathNameW(kPath.c_str(), MAX_PATH * 4, sz, nullptr);
    return n && n < MAX_PATH * 4 ? std::wstring(sz, n) : kPath;
}

// An empty scratch folder, with an empty sub-folder when named, made
// absolute (the folder walks report absolute folders).
inline std::wstring EmptyFolder(const wchar_t* lpName, const wchar_t* lpSub = nullptr)
{
    const std::wstring k = importtest::Folder(lpName);
    if (lpSub)
        importtest::Folder((std::wstring(lpName) + L"\\" + lpSub).c_str());
    return Absolute(k);
}

inline std::vector<unsigned char> Bytes(const std::wstring& kPath) { return plugintest::ReadBytes(kPath.c_str()); }

inline bool CopyInto(const std::wstring& kFrom, const std::wstring& kTo)
{
    return CopyFileW(kFrom.c_str(), kTo.c_str(), FALSE) != 0;
}

// An animation file read by the engine's animation system, and an entity of
// the engine named like one of its groups, played at given times.
class CPlayed
{
public:
    explicit CPlayed(const std::wstring& kPath)
    {
        bLoaded = kSystem.CreateResource(hSet, kPath.c_str(), 0, 0) == Res_Ok && hSet.IsValid();
        lpEntity = kIndustry.kEntities.GetObjectW();
        lpEntity->lpIndustry = &kIndustry;
    }
    ~CPlayed()
    {
        kIndustry.kEntities.AddObject(lpEntity);
        hSet.Destroy();
    }
    bool Loaded() const { return bLoaded; }
    // The entity's local position at the time, bound to the group's channels.
    CMath_Vector3 PositionAt(const wchar_t* lpGroup, float t)
    {
        lpEntity->SetName(lpGroup ? lpGroup : L"");
        lpEntity->hAnimationSet = hSet;
        lpEntity->LinkAnimations();
        lpEntity->vsLocal.Reset();
        lpEntity->SetResetAnimation(1); // the axes snap to the keys, no blend
        lpEntity->UpdateAnimations(t);
        return lpEntity->vsLocal.kPosition;
    }
    TNode<CEngine_EntityManager::CEM_Entity>* Entity() { return lpEntity; }

private:
    CEngine_Animation_System kSystem;
    CEngine_AnimationSetRef hSet;
    CEngine_EntityManager::CEM_Industry kIndustry;
    TNode<CEngine_EntityManager::CEM_Entity>* lpEntity;
    bool bLoaded;
};
} // namespace animtest
