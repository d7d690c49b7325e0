// The level's index of dynamic-entity identifiers, kept beside its list of
// dynamic entities so that a lookup by identifier and the draw of a unique
// identifier do not walk the list.
//
// An identifier maps to the first entity in list order that carries it
// (detached parts may share one). "None" (0xFFFFFFFF) is never indexed, so
// a lookup of it finds nothing. The index holds the identifier an entity
// had when it was added: the level gives identifiers only while it creates
// an entity, and nothing changes one later.
#pragma once

#include "ulmex_kyr_api.h"

#include "core_templates.h"

#include <unordered_map>

class CKyr_DynamicEntity;

class ULMEX_KYR_API CKyr_DynamicEntityIDs
{
public:
    enum : unsigned long long
    {
        NoID = 0xFFFFFFFFull,
        NumDrawnIDs = 32768, // rand() gives 0 ... 32,767
    };

    CKyr_DynamicEntityIDs();

    Result Clear();
    // Indexes an entity just appended to the list. 1.
    Result Add(CKyr_DynamicEntity* lpEntity);
    // Forgets the entity at dwIndex of kList, which is about to leave it;
    // when another entity shares its identifier, the first of them after it
    // in list order becomes the one found. 1.
    Result Remove(CKyr_DynamicEntity* lpEntity, TPArray<CKyr_DynamicEntity>& kList, unsigned long dwIndex);
    // The first entity with the identifier; null for none or "none".
    CKyr_DynamicEntity* Find(unsigned long long qwID) const;
    int IsTaken(unsigned long long qwID) const { return Find(qwID) != nullptr; }
    // The smallest free identifier of 0 ... 32,767; when all are taken, the
    // smallest free one from 32,768 up (below "none"); NoID when none is
    // left.
    unsigned long long GetSmallestFreeID() const;
    unsigned long GetNumIDs() const { return static_cast<unsigned long>(kIDs.size()); }

private:
    struct SEntry
    {
        CKyr_DynamicEntity* lpFirst;
        unsigned long dwCount;
    };
    void _SetDrawnBit(unsigned long long qwID, int bTaken);

    std::unordered_map<unsigned long long, SEntry> kIDs;
    unsigned long long qwDrawnBits[NumDrawnIDs / 64]; // bit set = identifier taken
    unsigned long dwNumDrawnTaken;
};
