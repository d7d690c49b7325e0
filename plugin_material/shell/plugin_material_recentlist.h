// CSys_RecentList: the most recently used names of one kind (models,
// materials, textures), newest last in the table, stored in a settings tree
// under "mru\<list name>\0 ... n-1" with key "0" the newest.
//
// AddToList keeps the list free of duplicates (exact, case-sensitive) and at
// most GetMaxEntries() long. Saving leaves keys above the current count in
// the tree; nothing shortens a list, so they cannot come back with fewer
// entries than before. Main thread only.
#pragma once

#include "core_system_string.h"
#include "core_templates.h"
#include "core_templates_tree.h"

class CSys_RecentList
{
public:
    CSys_RecentList() = default;
    virtual ~CSys_RecentList() { Entries.DeleteAll(); }
    // The table owns its strings: a copy would delete them twice.
    CSys_RecentList(const CSys_RecentList&) = delete;
    CSys_RecentList& operator=(const CSys_RecentList&) = delete;

    // Deletes every entry; the maximum stays. 1.
    virtual Result Destroy();
    // Makes the name the newest entry (an equal one moves), then trims the
    // oldest above the maximum, even when the name could not be added. 1.
    virtual Result AddToList(const wchar_t* lpName);
    virtual unsigned long GetNumEntries() const { return Entries.GetNumItems(); }
    // By age, 0 the newest; "" at or beyond the count.
    virtual const wchar_t* GetEntry(unsigned long dwIndex) const;
    // Into "mru\<name>", creating the folders; the cursor stays in the list's
    // folder. 0 for a null argument or a folder that cannot be made.
    virtual Result SaveToConfig(TTree<CSys_String>* lpTree, const wchar_t* lpName);
    // Replaces the list by the stored one (the key at position 0 added last);
    // a missing folder leaves the list as it is. 0 for a null argument.
    virtual Result LoadFromConfig(TTree<CSys_String>* lpTree, const wchar_t* lpName);

    unsigned long GetMaxEntries() const { return dwMaxEntries; }
    // Takes effect at the next AddToList. 1.
    Result SetMaxEntries(unsigned long dwMax)
    {
        dwMaxEntries = dwMax;
        return Res_Ok;
    }

protected:
    void MoveToNewest(unsigned long dwIndex);

    TPArray<CSys_String> Entries; // oldest first
    unsigned long dwMaxEntries = 10;
};
