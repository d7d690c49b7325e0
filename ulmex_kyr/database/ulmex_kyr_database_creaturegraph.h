// Reading the node graphs of a .creature file: typed arguments with their
// defaults, linked nodes by name, and chains that visit each node once.
// Shared by the creature template's readers; not part of the library's
// interface.
#pragma once

#include "ulmex_kyr_database_creature.h"

#include "core_system_init.h"
#include "core_system_text.h"
#include "core_templates_resourcekinds.h"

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
// At most dwSize - 1 characters of a text argument, terminated; the rest of
// the buffer is left as it is (the records' text buffers are large).
inline void CopyText(wchar_t* lpDestination, unsigned long dwSize, Node* lpNode, const wchar_t* lpName)
{
    const wchar_t* lpText = Text(lpNode, lpName);
    unsigned long n = 0;
    for (; n + 1 < dwSize && lpText[n]; ++n)
        lpDestination[n] = lpText[n];
    lpDestination[n] = 0;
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
// that loops back ends at the first repeat. Chains are short: the visited
// nodes are kept in a list, and a long chain switches to a table of the
// graph's size, so every chain costs its own length, not the graph's.
template <class F>
void ForEachInChain(Graph& kGraph, unsigned long dwFirst, const wchar_t* lpName, const wchar_t* lpOtherName, F fnVisit)
{
    const unsigned long dwNodes = kGraph.GetNumItems();
    std::vector<unsigned long> kList;
    std::vector<bool> kTable;
    auto Visit = [&](unsigned long dwIndex) {
        if (!kTable.empty())
            return kTable[dwIndex] ? false : (kTable[dwIndex] = true, true);
        for (unsigned long dwSeen : kList)
            if (dwSeen == dwIndex)
                return false;
        kList.push_back(dwIndex);
        if (kList.size() > 32)
        {
            kTable.assign(dwNodes, false);
            for (unsigned long dwSeen : kList)
                kTable[dwSeen] = true;
        }
        return true;
    };
    for (unsigned long dwIndex = dwFirst; dwIndex < dwNodes && Visit(dwIndex);)
    {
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

// A file as the file manager's shared parser, kept cached after the local
// handle goes (its count raised to 2 when this was the first reference) and
// rewound. Null without a file manager or when the file cannot be read.
inline CFile_Parser* PreloadFile(const wchar_t* lpPath, TResourceManager<CFile_Parser>::THandleR& hFile)
{
    if (!FileManager || FileManager->CreateResource(hFile, lpPath, 0, 3) != Res_Ok || !hFile.IsValid())
        return nullptr;
    if (hFile.GetHandle()->GetRefCount() == 1)
        hFile.GetHandle()->AddRef();
    hFile->SetOffset(0);
    return hFile;
}

template <class T> T ClampValue(T value, T low, T high) { return Clamp<T>(value, low, high); }
} // namespace CreatureGraph
