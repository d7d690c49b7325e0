// TGraph / TKNode: an ordered list of data nodes, each with numbered links
// (target node index, sub-link) to other nodes of the same graph, and the
// graph's "addnode:" text form.
#pragma once

// Read at the end of core_templates.h, like the tree: the storable object
// base is reached through a dependent name. Users include
// core_system_datanode.h.
#include "core_api.h"
#include "core_templates.h"
// Up to the system and file layers (here and below): graphs load and save their block text form.
#include "core_system_textvalues.h"

#include <cwchar>

class CFile_Parser;
class CFile_Saver;
class CFile_IOCallback;
class CFile_IOObject;


namespace CoreGraph
{
enum : unsigned long { EmptyLink = 0xFFFFFFFFUL };

template <class T> struct TIO
{
    typedef CFile_Parser Parser;
    typedef CFile_Saver Saver;
    typedef CFile_IOObject Base;
};

} // namespace CoreGraph

// Logs the number of links of a loaded graph that pointed past its nodes.
CORE_API void ReportDanglingGraphLinks(unsigned long dwLinks, unsigned long dwNodes);

template <class T> class TKNode : public T
{
public:
    struct SLink
    {
        unsigned long dwTarget;
        unsigned long dwSubLink;
        unsigned long long qwUserData;
    };

    TKNode() : lpUserData(nullptr)
    {
        // Room for ten links before the first growth.
        if (kLinks.CreateMultiple(10))
            kLinks.Reset();
    }
    ~TKNode() override { kLinks.DeleteAll(); }

    // Copies the links only; the data node stays as it is.
    TKNode& operator=(const TKNode& kOther)
    {
        if (this != &kOther)
        {
            kLinks.Reset();
            for (unsigned long i = 0; i < kOther.kLinks.GetNumItems(); ++i)
            {
                SLink* lpLink = kLinks.Add();
                if (lpLink)
                    *lpLink = *kOther.kLinks[i];
            }
        }
        return *this;
    }

    Result AddLink(unsigned long dwTarget, unsigned long dwSubLink, int bUnique)
    {
        if (bUnique)
            for (unsigned long i = 0; i < kLinks.GetNumItems(); ++i)
                if (kLinks[i]->dwTarget == dwTarget && kLinks[i]->dwSubLink == dwSubLink)
                    return Res_Ok;
        SLink* lpLink = kLinks.Add();
        if (!lpLink)
            return Res_Error;
        lpLink->dwTarget = dwTarget;
        lpLink->dwSubLink = dwSubLink;
        lpLink->qwUserData = 0;
        return Res_Ok;
    }

    Result GetLink(unsigned long dwIndex, unsigned long* lpTarget, unsigned long* lpSubLink) const
    {
        const SLink* lpLink = kLinks.Get(dwIndex);
        if (lpTarget)
            *lpTarget = lpLink ? lpLink->dwTarget : CoreGraph::EmptyLink;
        if (lpSubLink)
            *lpSubLink = lpLink ? lpLink->dwSubLink : CoreGraph::EmptyLink;
        return lpLink ? Res_Ok : Res_Error;
    }

    Result SetLink(unsigned long dwIndex, unsigned long dwTarget, unsigned long dwSubLink)
    {
        SLink* lpLink = kLinks.Get(dwIndex);
        if (!lpLink)
            return Res_Error;
        lpLink->dwTarget = dwTarget;
        lpLink->dwSubLink = dwSubLink;
        return Res_Ok;
    }

    unsigned long GetNumItems() const { return kLinks.GetNumItems(); }

    // A pointer the node's user keeps beside it (the GUI builders store the
    // window a node made); null after construction, not copied, not stored.
    void* GetUserData() const { return lpUserData; }
    Result SetUserData(void* lpData)
    {
        lpUserData = lpData;
        return Res_Ok;
    }

    Result CreateEmptyLinks(unsigned long n)
    {
        kLinks.Reset();
        for (unsigned long i = 0; i < n; ++i)
            AddLink(CoreGraph::EmptyLink, CoreGraph::EmptyLink, 0);
        return Res_Ok;
    }

    Result UnLinkAllNodes()
    {
        for (unsigned long i = 0; i < kLinks.GetNumItems(); ++i)
            Empty(kLinks[i]);
        return Res_Ok;
    }

    Result UnLinkLinksToNode(unsigned long dwIndex)
    {
        for (unsigned long i = 0; i < kLinks.GetNumItems(); ++i)
            if (kLinks[i]->dwTarget == dwIndex)
                Empty(kLinks[i]);
        return Res_Ok;
    }

    // The links' half of deleting node dwIndex: links to it become empty,
    // targets behind it move down by one.
    Result UnlinkToNodeAndScaleDown(unsigned long dwIndex)
    {
        for (unsigned long i = 0; i < kLinks.GetNumItems(); ++i)
        {
            SLink* lpLink = kLinks[i];
            if (lpLink->dwTarget == CoreGraph::EmptyLink)
                continue;
            if (lpLink->dwTarget == dwIndex)
                Empty(lpLink);
            else if (lpLink->dwTarget > dwIndex)
                --lpLink->dwTarget;
        }
        return Res_Ok;
    }

    Result Destroy()
    {
        kLinks.Reset();
        return Res_Ok;
    }

private:
    static void Empty(SLink* lpLink)
    {
        lpLink->dwTarget = CoreGraph::EmptyLink;
        lpLink->dwSubLink = CoreGraph::EmptyLink;
    }

    TArray<SLink> kLinks;
    void* lpUserData;
};

template <class T> class TGraph : public CoreGraph::TIO<T>::Base
{
public:
    typedef TKNode<T> Node;
    typedef Result (*LoadExtraFunction)(CFile_Parser*, unsigned long, void*);
    typedef Result (*SaveExtraFunction)(CFile_Saver*, unsigned long, void*);

    TGraph() : lpLoadExtra(nullptr), lpSaveExtra(nullptr), lpLoadUserData(nullptr), lpSaveUserData(nullptr) {}
    ~TGraph() override {}
    TGraph(const TGraph&) = delete;

    // As many new nodes as the other graph has, with its links and its
    // callbacks; the nodes' data is left for the caller to copy.
    TGraph& operator=(const TGraph& kOther)
    {
        if (this == &kOther)
            return *this;
        kNodes.DeleteAll();
        for (unsigned long i = 0; i < kOther.kNodes.GetNumItems(); ++i)
        {
            Node* lpNode = kNodes.Add();
            if (lpNode)
                *lpNode = *kOther.kNodes[i];
        }
        lpLoadExtra = kOther.lpLoadExtra;
        lpSaveExtra = kOther.lpSaveExtra;
        lpLoadUserData = kOther.lpLoadUserData;
        lpSaveUserData = kOther.lpSaveUserData;
        return *this;
    }

    Result Load(CFile_Parser* lpParserIn, CFile_IOCallback* lpCallback) override
    {
        typename CoreGraph::TIO<T>::Parser* lpParser = lpParserIn;
        kNodes.DeleteAll();
        wchar_t szLine[2048];
        while (lpParser->GetBlockLine(szLine) == Res_Ok)
        {
            if (!RecognizeWord(L"addnode:", szLine))
                continue;
            kNodes.Add(); // on failure the block's lines go to the node before
            Node* lpNode = kNodes.GetLast();
            while (lpParser->GetBlockLine(szLine) == Res_Ok)
            {
                if (RecognizeWord(L"addlink:", szLine))
                {
                    const wchar_t* p = CoreText::ValueAfter(szLine, 8);
                    unsigned long dwTarget, dwSubLink;
                    // A line without both numbers adds no link.
                    if (lpNode && CoreText::ReadUnsigned(p, dwTarget) && CoreText::ReadUnsigned(p, dwSubLink))
                        lpNode->AddLink(dwTarget, dwSubLink, 0);
                }
                else if (RecognizeWord(L"addnodedata:", szLine))
                {
                    if (lpNode)
                        lpNode->Load(lpParserIn, lpCallback);
                    else
                    {
                        T kScratch; // keeps the data block from ending the node's block
                        kScratch.Load(lpParserIn, lpCallback);
                    }
                }
                else if (RecognizeWord(L"addextradata:", szLine))
                {
                    if (lpLoadExtra && kNodes.GetNumItems())
                        lpLoadExtra(lpParserIn, kNodes.GetNumItems() - 1, lpLoadUserData);
                }
            }
        }
        DropDanglingLinks();
        return Res_Ok;
    }

    Result Save(CFile_Saver* lpSaverIn) override
    {
        typename CoreGraph::TIO<T>::Saver* lpSaver = lpSaverIn;
        lpSaver->StartBlock();
        for (unsigned long i = 0; i < kNodes.GetNumItems(); ++i)
        {
            Node* lpNode = kNodes[i];
            lpSaver->Write(0, L"addnode:");
            lpSaver->StartBlock();
            for (unsigned long j = 0; j < lpNode->GetNumItems(); ++j)
            {
                unsigned long dwTarget, dwSubLink;
                lpNode->GetLink(j, &dwTarget, &dwSubLink);
                lpSaver->Write(0, L"addlink: %d %d", static_cast<int>(dwTarget), static_cast<int>(dwSubLink));
            }
            lpSaver->Write(0, L"addnodedata:");
            lpNode->Save(lpSaverIn);
            if (lpSaveExtra)
            {
                lpSaver->Write(0, L"addextradata:");
                lpSaveExtra(lpSaverIn, i, lpSaveUserData);
            }
            lpSaver->EndBlock();
        }
        lpSaver->EndBlock();
        return Res_Ok;
    }

    Node* Add() { return kNodes.Add(); }
    Node* GetNode(unsigned long dwIndex) { return kNodes.Get(dwIndex); }
    Node* GetLast() { return kNodes.GetLast(); }
    unsigned long GetNumItems() const { return kNodes.GetNumItems(); }

    unsigned long GetFirstNamedNode(const wchar_t* lpName)
    {
        if (!lpName)
            return CoreGraph::EmptyLink;
        for (unsigned long i = 0; i < kNodes.GetNumItems(); ++i)
            if (std::wcscmp(kNodes[i]->GetName()->Get(), lpName) == 0)
                return i;
        return CoreGraph::EmptyLink;
    }

    // The first node in index order, other than the target, named lpName
    // and holding a link to exactly (dwTarget, dwSubLink); EmptyLink when
    // none does or the name is null. Empty node slots are passed over.
    unsigned long GetFirstNamedLinkToSpecifiedNode(const wchar_t* lpName, unsigned long dwTarget,
                                                   unsigned long dwSubLink)
    {
        if (!lpName)
            return CoreGraph::EmptyLink;
        for (unsigned long i = 0; i < kNodes.GetNumItems(); ++i)
        {
            Node* lpNode = kNodes.Get(i);
            if (i == dwTarget || !lpNode || std::wcscmp(lpNode->GetName()->Get(), lpName) != 0)
                continue;
            for (unsigned long j = 0; j < lpNode->GetNumItems(); ++j)
            {
                unsigned long dwTo, dwSub;
                lpNode->GetLink(j, &dwTo, &dwSub);
                if (dwTo == dwTarget && dwSub == dwSubLink)
                    return i;
            }
        }
        return CoreGraph::EmptyLink;
    }

    Result DeleteNode(unsigned long dwIndex)
    {
        for (unsigned long i = 0; i < kNodes.GetNumItems(); ++i)
            if (i != dwIndex)
                kNodes[i]->UnlinkToNodeAndScaleDown(dwIndex);
        kNodes.Delete(dwIndex);
        return Res_Ok;
    }

    Result UnLinkAllLinksToNode(unsigned long dwIndex)
    {
        for (unsigned long i = 0; i < kNodes.GetNumItems(); ++i)
            kNodes[i]->UnLinkLinksToNode(dwIndex);
        return Res_Ok;
    }

    Result Destroy()
    {
        kNodes.DeleteAll();
        return Res_Ok;
    }

    // Set directly by the graph's owner, as a pair: what the save function
    // writes after "addextradata:" the load function must read.
    LoadExtraFunction lpLoadExtra;
    SaveExtraFunction lpSaveExtra;
    void* lpLoadUserData;
    void* lpSaveUserData;

private:
    // A stored link to a node the file does not hold would lead its users
    // out of the node list: it becomes an empty link (its slot stays, so
    // the positions of the other links keep their meaning) and is reported.
    void DropDanglingLinks()
    {
        unsigned long dwCount = kNodes.GetNumItems(), dwDropped = 0;
        for (unsigned long i = 0; i < dwCount; ++i)
        {
            Node* lpNode = kNodes[i];
            for (unsigned long j = 0; j < lpNode->GetNumItems(); ++j)
            {
                unsigned long dwTarget, dwSubLink;
                lpNode->GetLink(j, &dwTarget, &dwSubLink);
                if (dwTarget != CoreGraph::EmptyLink && dwTarget >= dwCount)
                {
                    lpNode->SetLink(j, CoreGraph::EmptyLink, CoreGraph::EmptyLink);
                    ++dwDropped;
                }
            }
        }
        if (dwDropped)
            ReportDanglingGraphLinks(dwDropped, dwCount);
    }

    TPArray<Node, 128> kNodes;
};

// The reader and writer are complete from here on, so every file that
// instantiates the template can also instantiate its text form.
#include "core_file_parser.h"
#include "core_file_saver.h"
