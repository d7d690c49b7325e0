// Reading the node graphs of a .creature file: typed arguments with their
// defaults, linked nodes by name, and chains that visit each node once.
// Shared by the creature template's readers; not part of the library's
// interface.
#pragma once

#include "ulmex_kyr_database_creature.h"

#include "core_system_text.h"

#include <cwchar>
#include <vector>

namespace CreatureGraph
{
typedef CDataBase_Creature::Graph Graph;
typedef CDataBase_Creature::Node Node;

inline CSys_Argument* Arg(Node* lpNode, const wchar_t* lpName) { return lpNode->GetDataByName(lpName, 0); }
inline bool Has(Node* lpNode, const wchar_t* lpName) { return Arg(lpNode, lpName) != nullptr; }
inline int Int(Node* lpNode, const wchar_t* lpName) { return ScanNodeArgument_Int(lpNode, lpName, 0); }
inline float Float(Node* lpNode, const wchar_t* lpName) { return ScanNodeArgument_Float(lpNode, lpName, 0); }
// A flag written as a Boolean or as an integer; 0 when missing.
inline int Flag(Node* lpNode, const wchar_t* lpName)
{
    CSys_Argument* lpArg = Arg(lpNode, lpName);
    if (!lpArg)
        return 0;
    if (lpArg->GetType() == CSys_ArgumentData::Type_Bool)
        return lpArg->GetBool() ? 1 : 0;
    if (lpArg->GetType() == CSys_ArgumentData::Type_Int)
        return lpArg->GetInt() ? 1 : 0;
    return 0;
}
// The text of a text argument; the empty text otherwise.
inline const wchar_t* Text(Node* lpNode, const wchar_t* lpName)
{
    const wchar_t* lpText = ScanNodeArgument_String(lpNode, lpName, 0);
    return lpText ? lpText : L"";
}
// At most dwSize - 1 characters of a text argument, terminated.
inline void CopyText(wchar_t* lpDestination, unsigned long dwSize, Node* lpNode, const wchar_t* lpName)
{
    std::wcsncpy(lpDestination, Text(lpNode, lpName), dwSize - 1);
    lpDestination[dwSize - 1] = 0;
}

inline bool IsNamed(Node* lpNode, const wchar_t* lpName)
{
    return lpNode && std::wcscmp(lpNode->GetName()->Get(), lpName) == 0;
}

// The index of the node that link dwLink of lpNode names, when that node
// exists and is called lpName; EmptyLink otherwise.
inline unsigned long LinkedIndex(Graph& kGraph, Node* lpNode, unsigned long dwLink, const wchar_t* lpName)
{
    unsigned long dwTarget = CoreGraph::EmptyLink;
    if (!lpNode || lpNode->GetLink(dwLink, &dwTarget, nullptr) != Res_Ok)
        return CoreGraph::EmptyLink;
    return IsNamed(kGraph.GetNode(dwTarget), lpName) ? dwTarget : CoreGraph::EmptyLink;
}
inline Node* Linked(Graph& kGraph, Node* lpNode, unsigned long dwLink, const wchar_t* lpName)
{
    unsigned long dwIndex = LinkedIndex(kGraph, lpNode, dwLink, lpName);
    return dwIndex == CoreGraph::EmptyLink ? nullptr : kGraph.GetNode(dwIndex);
}
inline Node* FirstNamed(Graph& kGraph, const wchar_t* lpName)
{
    unsigned long dwIndex = kGraph.GetFirstNamedNode(lpName);
    return dwIndex == CoreGraph::EmptyLink ? nullptr : kGraph.GetNode(dwIndex);
}

// Calls fnVisit(node) for dwFirst and then along link 0 while the next node
// is named lpName (or lpOtherName) and has not been visited yet: a chain
// that loops back ends at the first repeat.
template <class F>
void ForEachInChain(Graph& kGraph, unsigned long dwFirst, const wchar_t* lpName, const wchar_t* lpOtherName, F fnVisit)
{
    std::vector<bool> kVisited(kGraph.GetNumItems(), false);
    unsigned long dwIndex = dwFirst;
    while (dwIndex < kGraph.GetNumItems() && !kVisited[dwIndex])
    {
        kVisited[dwIndex] = true;
        Node* lpNode = kGraph.GetNode(dwIndex);
        fnVisit(lpNode);
        unsigned long dwNext = LinkedIndex(kGraph, lpNode, 0, lpName);
        if (dwNext == CoreGraph::EmptyLink && lpOtherName)
            dwNext = LinkedIndex(kGraph, lpNode, 0, lpOtherName);
        dwIndex = dwNext;
    }
}

// Every node named lpName, in index order.
template <class F> void ForEachNamed(Graph& kGraph, const wchar_t* lpName, F fnVisit)
{
    for (unsigned long i = 0; i < kGraph.GetNumItems(); ++i)
        if (IsNamed(kGraph.GetNode(i), lpName))
            fnVisit(kGraph.GetNode(i));
}

template <class T> T ClampValue(T value, T low, T high) { return Clamp<T>(value, low, high); }
} // namespace CreatureGraph
