// Pools of small objects: TNode adds a link to a pooled type, TFactory keeps
// free nodes and refills them in blocks, TQueue is a first-in-first-out
// chain that draws its nodes from a factory of its own.
#pragma once

#include "core_api.h"
// Up to the system layer: containers count their allocations.
#include "core_system_memory.h"

#include <new>

// Included from core_templates.h, which defines the tracking macros.

template <class T> class TNode : public T
{
public:
    TNode() : T(), lpNext(nullptr) {}
    TNode(const TNode& kOther) : T(kOther), lpNext(kOther.lpNext) {}
    TNode& operator=(const TNode& kOther)
    {
        T::operator=(kOther);
        lpNext = kOther.lpNext;
        return *this;
    }

    // The next node of the chain the node is in (free list or queue).
    TNode* lpNext;
};

// The pooled type provides a default constructor and Result Remove(), which
// is called on every node that comes back. Handed-out nodes belong to the
// caller; the factory deletes only its free nodes.
template <class T> class TFactory
{
public:
    typedef TNode<T> Node;

    TFactory() : lpFree(nullptr), dwBlockSize(100), dwNumFree(0) {}
    ~TFactory() { DeleteAll(); }
    TFactory(const TFactory&) = delete;
    TFactory& operator=(const TFactory&) = delete;

    // A free node with a cleared link (a reused node keeps its state); null
    // when the heap is exhausted.
    Node* GetObjectW()
    {
        if (!lpFree)
            for (unsigned long i = 0; i < dwBlockSize; ++i)
            {
                Node* lpNode = new (std::nothrow) Node;
                if (!lpNode)
                    return nullptr;
                CORE_TEMPLATES_TRACK(lpNode, sizeof(Node));
                lpNode->lpNext = lpFree;
                lpFree = lpNode;
                ++dwNumFree;
            }
        Node* lpNode = lpFree;
        lpFree = lpNode->lpNext;
        lpNode->lpNext = nullptr;
        --dwNumFree;
        return lpNode;
    }

    // Gives a node, or a chain linked through lpNext, back to the pool.
    Result AddObject(Node* lpChain)
    {
        if (!lpChain)
            return Res_Error;
        Node* lpLast = lpChain;
        unsigned long dwCount = 1;
        lpLast->Remove();
        while (lpLast->lpNext)
        {
            lpLast = lpLast->lpNext;
            lpLast->Remove();
            ++dwCount;
        }
        lpLast->lpNext = lpFree;
        lpFree = lpChain;
        dwNumFree += dwCount;
        return Res_Ok;
    }

    Result DeleteAll()
    {
        while (lpFree)
        {
            Node* lpNode = lpFree;
            lpFree = lpNode->lpNext;
            CORE_TEMPLATES_UNTRACK(lpNode);
            delete lpNode;
            --dwNumFree;
        }
        return Res_Ok;
    }

    unsigned long GetNumFree() const { return dwNumFree; }
    // The node GetObjectW hands out next (null when it must make a block
    // first), for callers that ask for its memory ahead.
    const Node* PeekNext() const { return lpFree; }
    unsigned long GetBlockSize() const { return dwBlockSize; }

private:
    Node* lpFree;
    unsigned long dwBlockSize;
    unsigned long dwNumFree;
};

template <class T> class TQueue
{
public:
    typedef TNode<T> Node;

    TQueue() : lpLast(nullptr), lpFirst(nullptr), dwCount(0) {}
    ~TQueue()
    {
        while (Remove())
        {
        }
        kPool.DeleteAll();
    }
    TQueue(const TQueue&) = delete;
    TQueue& operator=(const TQueue&) = delete;

    // Appends a node from the pool for the caller to fill.
    Node* Add()
    {
        Node* lpNode = kPool.GetObjectW();
        if (!lpNode)
            return nullptr;
        if (lpLast)
            lpLast->lpNext = lpNode;
        else
            lpFirst = lpNode;
        lpLast = lpNode;
        lpNode->lpNext = nullptr;
        ++dwCount;
        return lpNode;
    }

    Node* AddToStart(Node* lpNode)
    {
        if (!lpNode)
            return nullptr;
        lpNode->lpNext = lpFirst;
        lpFirst = lpNode;
        if (!lpLast)
            lpLast = lpNode;
        ++dwCount;
        return lpNode;
    }

    Node* GetNext() const { return lpFirst; }

    Node* GetAndRemove()
    {
        Node* lpNode = lpFirst;
        if (!lpNode)
            return nullptr;
        lpFirst = lpNode->lpNext;
        if (!lpFirst)
            lpLast = nullptr;
        lpNode->lpNext = nullptr;
        --dwCount;
        return lpNode;
    }

    Result Remove()
    {
        Node* lpNode = GetAndRemove();
        return lpNode ? kPool.AddObject(lpNode) : Res_Error;
    }

    // Unlinks the node wherever it is; its own link is left as it was.
    Result RemoveSpecifiedToOutside(Node* lpNode)
    {
        if (!lpNode || !lpFirst)
            return Res_Error;
        if (lpNode == lpFirst)
        {
            if (lpNode == lpLast)
                lpLast = nullptr;
            lpFirst = lpNode->lpNext;
        }
        else
        {
            Node* lpBefore = lpFirst;
            while (lpBefore && lpBefore->lpNext != lpNode)
                lpBefore = lpBefore->lpNext;
            if (!lpBefore)
                return Res_Error;
            if (lpNode->lpNext)
                lpBefore->lpNext = lpNode->lpNext;
            else
            {
                lpBefore->lpNext = nullptr;
                lpLast = lpBefore;
            }
        }
        --dwCount;
        return Res_Ok;
    }

    Result ReturnToFactory(Node* lpChain) { return kPool.AddObject(lpChain); }

    unsigned long GetNumItems() const { return dwCount; }

private:
    Node* lpLast;
    Node* lpFirst;
    TFactory<T> kPool;
    unsigned long dwCount;
};
