// Tests of the game layer without a world: a recording node object that
// stands in as the parent of the rules and of the world, a recording world
// link bound for one scope, stand-in world and entity pointers (never
// dereferenced), and a replay of the runtime's rand() that predicts the
// draws after an srand.
#pragma once

#include "core_system_nodeobject.h"

#include "ulmex_kyr_database_worldlink.h"

#include <cstdint>
#include <vector>

namespace kyrtest
{
struct SMessage
{
    CSys_NodeObject* lpSender;
    unsigned long dwType;
    unsigned long dwParameter;
    void* lpData;
};

// The fake parent: records every message it is handed, in order.
class CRecordingParent : public CSys_NodeObject
{
public:
    Result HandleMessage(CSys_NodeObject* lpSender, unsigned long dwType, unsigned long dwParameter,
                         void* lpData) override
    {
        kMessages.push_back({lpSender, dwType, dwParameter, lpData});
        return Res_Ok;
    }
    // How many messages of one type arrived.
    size_t Count(unsigned long dwType) const
    {
        size_t n = 0;
        for (const SMessage& k : kMessages)
            n += k.dwType == dwType;
        return n;
    }

    std::vector<SMessage> kMessages;
};

// Distinct stand-in pointers for worlds and entities; only compared.
inline CKyr_World* FakeWorld(int iIndex = 0)
{
    static unsigned char s_kWorlds[8];
    return reinterpret_cast<CKyr_World*>(&s_kWorlds[iIndex & 7]);
}
inline CKyr_DynamicEntity* FakeEntity(int iIndex = 0)
{
    static unsigned char s_kEntities[16];
    return reinterpret_cast<CKyr_DynamicEntity*>(&s_kEntities[iIndex & 15]);
}

// Binds a world-link table for its lifetime and puts the one before back.
class CScopedWorldLink
{
public:
    explicit CScopedWorldLink(const SKyr_WorldLink& kLink) : kSaved(*Kyr_GetWorldLink()) { *Kyr_GetWorldLink() = kLink; }
    ~CScopedWorldLink() { *Kyr_GetWorldLink() = kSaved; }
    CScopedWorldLink(const CScopedWorldLink&) = delete;
    CScopedWorldLink& operator=(const CScopedWorldLink&) = delete;

private:
    SKyr_WorldLink kSaved;
};

// A world link that records what the database asks of the world: health
// changes, and messages, which go on to the recording parent as the world
// hands them to its own parent (the sender is null). GetRules answers
// lpRules for every world. One recorder at a time; it binds itself.
class CRecordingWorld
{
public:
    struct SHealthChange
    {
        CKyr_World* lpWorld;
        CKyr_DynamicEntity* lpEntity;
        int iOld;
        int iNew;
    };

    CRecordingWorld() : kBinding(Table()) { Current() = this; }
    ~CRecordingWorld() { Current() = nullptr; }
    CRecordingWorld(const CRecordingWorld&) = delete;
    CRecordingWorld& operator=(const CRecordingWorld&) = delete;

    std::vector<SHealthChange> kHealthChanges;
    CRecordingParent kParent;
    CDataBase_Rules* lpRules = nullptr;

private:
    static CRecordingWorld*& Current()
    {
        static CRecordingWorld* s_lpCurrent = nullptr;
        return s_lpCurrent;
    }
    static SKyr_WorldLink Table()
    {
        SKyr_WorldLink k = {};
        k.CreatureHealthChanged = [](CKyr_World* lpWorld, CKyr_DynamicEntity* lpEntity, int iOld, int iNew) {
            if (Current())
                Current()->kHealthChanges.push_back({lpWorld, lpEntity, iOld, iNew});
            return static_cast<Result>(Res_Ok);
        };
        k.SendMessageToParent = [](CKyr_World*, unsigned long dwType, unsigned long dwParameter, void* lpData) {
            if (Current())
                Current()->kParent.HandleMessage(nullptr, dwType, dwParameter, lpData);
            return static_cast<Result>(Res_Ok);
        };
        k.GetRules = [](CKyr_World*) { return Current() ? Current()->lpRules : static_cast<CDataBase_Rules*>(nullptr); };
        return k;
    }

    CScopedWorldLink kBinding;
};

// The runtime's rand(): state = state * 214013 + 2531011, draw = bits 16 to
// 30 of the state (0 to 32767). After srand(s) the next rand() equals
// CRandReplay(s).Next().
class CRandReplay
{
public:
    explicit CRandReplay(unsigned int dwSeed) : dwState(dwSeed) {}
    int Next()
    {
        dwState = dwState * 214013u + 2531011u;
        return static_cast<int>((dwState >> 16) & 0x7FFF);
    }
    // The next n draws.
    std::vector<int> Next(size_t n)
    {
        std::vector<int> k;
        for (size_t i = 0; i < n; ++i)
            k.push_back(Next());
        return k;
    }
    // rand() % n, as the rules draw.
    int NextBelow(int n) { return Next() % n; }
    // rand() / 32767.0, as the rules draw.
    float NextUnit() { return static_cast<float>(Next() / 32767.0); }

private:
    uint32_t dwState;
};
} // namespace kyrtest
