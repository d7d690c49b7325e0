/*
 * Keeps a short history of names in one table and carries it to and from a settings tree. A
 * repeated name, or a new one when the table is exactly at its maximum, reuses an existing string
 * by reordering. Saving goes through GetEntry and so writes by age; loading reads the keys
 * backwards through AddToList, which rebuilds the order and drops duplicates again. Both start at
 * the tree's root, since an earlier caller may have left the cursor in some other folder.
 */
#include "plugin_material_recentlist.h"

#include <cwchar>

Result CSys_RecentList::Destroy()
{
    Entries.DeleteAll();
    return Res_Ok;
}

// Moves the entry at dwIndex to the newest end, keeping the others' order.
void CSys_RecentList::MoveToNewest(unsigned long dwIndex)
{
    // Swaps neighbours upwards: A B C D with index 1 becomes A C B D, then A C D B. Comparing k +
    // 1 with the count, rather than k with the count minus 1, avoids an unsigned wrap on an empty
    // list.
    for (unsigned long k = dwIndex; k + 1 < Entries.GetNumItems(); ++k)
        Entries.Switch(k, k + 1);
}

namespace
{
// Whether the entry is exactly the dwLength units of lpText (the name's
// length is taken once for the whole list).
bool Holds(const CSys_String& kEntry, const wchar_t* lpText, unsigned long dwLength)
{
    return kEntry.StrLen() == dwLength && wmemcmp(kEntry.Get(), lpText, dwLength) == 0;
}
} // namespace

Result CSys_RecentList::AddToList(const wchar_t* lpName)
{
    const wchar_t* lpText = lpName ? lpName : L"";
    const unsigned long dwLength = static_cast<unsigned long>(std::wcslen(lpText));
    for (unsigned long i = 0; i < Entries.GetNumItems(); ++i)
        if (Holds(*Entries[i], lpText, dwLength))
        {
            // The same text again: it only moves.
            MoveToNewest(i);
            return Res_Ok;
        }
    // The first test matters for a maximum of 0: an empty list would equal it and has no last
    // entry to overwrite.
    if (Entries.GetNumItems() && Entries.GetNumItems() == dwMaxEntries)
    {
        // A full list: append and trim in one, the oldest entry takes the
        // new name.
        MoveToNewest(0);
        *Entries.GetLast() = lpText;
        return Res_Ok;
    }
    if (CSys_String* lpEntry = Entries.Add())
        *lpEntry = lpText;
    if (Entries.GetNumItems() > dwMaxEntries)
        Entries.Delete(0);
    return Res_Ok;
}

const wchar_t* CSys_RecentList::GetEntry(unsigned long dwIndex) const
{
    const unsigned long n = Entries.GetNumItems();
    if (dwIndex >= n)
        return L"";
    return Entries[n - 1 - dwIndex]->Get();
}

Result CSys_RecentList::SaveToConfig(TTree<CSys_String>* lpTree, const wchar_t* lpName)
{
    if (!lpTree || !lpName)
        return Res_Error;
    lpTree->GoToRootFolder();
    if (lpTree->GoToNamedSubFolder(L"mru") != Res_Ok)
    {
        // The result of the creation is not looked at; the second lookup decides, and it also
        // moves the cursor into the folder.
        lpTree->CreateFolder(L"mru", 0);
        if (lpTree->GoToNamedSubFolder(L"mru") != Res_Ok)
            return Res_Error;
    }
    if (lpTree->GoToNamedSubFolder(lpName) != Res_Ok)
    {
        lpTree->CreateFolder(lpName, 0);
        if (lpTree->GoToNamedSubFolder(lpName) != Res_Ok)
            return Res_Error;
    }
    for (unsigned long i = 0; i < Entries.GetNumItems(); ++i)
    {
        wchar_t szKey[16];
        _snwprintf(szKey, 16, L"%d", static_cast<int>(i));
        szKey[15] = 0;
        if (CSys_String* lpKey = lpTree->CreateKey(szKey, 0, nullptr))
            *lpKey = GetEntry(i);
    }
    return Res_Ok;
}

Result CSys_RecentList::LoadFromConfig(TTree<CSys_String>* lpTree, const wchar_t* lpName)
{
    if (!lpTree || !lpName)
        return Res_Error;
    lpTree->GoToRootFolder();
    if (lpTree->GoToNamedSubFolder(L"mru") != Res_Ok || lpTree->GoToNamedSubFolder(lpName) != Res_Ok)
    {
        lpTree->GoToRootFolder();
        return Res_Ok;
    }
    Destroy();
    const unsigned long k = lpTree->GetNumKeys();
    for (unsigned long i = 0; i < k; ++i)
        if (CSys_String* lpValue = lpTree->GetKey(k - 1 - i))
            AddToList(lpValue->Get());
    return Res_Ok;
}
