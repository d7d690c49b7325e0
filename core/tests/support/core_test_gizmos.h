// Gizmo graphs built in code: named nodes with typed values and links at
// given slots, as the GUI layout editor writes them, and a rope of chains.
#pragma once

#include "core_ggui_gizmo.h"
#include "core_system_datanode.h"
#include "core_templates_graph.h"

#include <string>

class CTestGizmoGraph
{
public:
    typedef TKNode<CSys_DataNode> GraphNode;

    unsigned long Add(const wchar_t* lpName)
    {
        GraphNode* lpNode = kGraph.Add();
        lpNode->GetName()->Write(L"%s", lpName);
        return kGraph.GetNumItems() - 1;
    }
    CTestGizmoGraph& Int(unsigned long dwNode, const wchar_t* lpName, int iValue)
    {
        Value(dwNode, lpName)->SetInt(iValue);
        return *this;
    }
    CTestGizmoGraph& Bool(unsigned long dwNode, const wchar_t* lpName, int bValue)
    {
        Value(dwNode, lpName)->SetBool(bValue);
        return *this;
    }
    CTestGizmoGraph& Float(unsigned long dwNode, const wchar_t* lpName, float fValue)
    {
        Value(dwNode, lpName)->SetFloat(fValue);
        return *this;
    }
    CTestGizmoGraph& Text(unsigned long dwNode, const wchar_t* lpName, const wchar_t* lpValue)
    {
        Value(dwNode, lpName)->SetString(lpValue);
        return *this;
    }
    // Output slot dwSlot of dwFrom leads to dwTo; lower slots stay empty.
    CTestGizmoGraph& Link(unsigned long dwFrom, unsigned long dwSlot, unsigned long dwTo)
    {
        GraphNode* lpNode = kGraph.GetNode(dwFrom);
        while (lpNode->GetNumItems() <= dwSlot)
            lpNode->AddLink(CoreGraph::EmptyLink, CoreGraph::EmptyLink, 0);
        lpNode->SetLink(dwSlot, dwTo, 0);
        return *this;
    }
    // A "Gizmo Chain" of n nodes with mass and segment distance, linked from
    // the previous chain (or from the root for the first one).
    unsigned long Chain(int n, int iMass, int iDistance, int bCollide = 0)
    {
        if (dwRoot == CoreGraph::EmptyLink)
            dwRoot = Add(L"Gizmo System");
        const unsigned long dwChain = Add(L"Gizmo Chain");
        Int(dwChain, L"nodes", n).Int(dwChain, L"node_mass", iMass).Int(dwChain, L"segment_distance", iDistance);
        Int(dwChain, L"start_width", 4).Int(dwChain, L"end_width", 4).Bool(dwChain, L"flag_collidescreen", bCollide);
        if (dwLastChain == CoreGraph::EmptyLink)
            Link(dwRoot, 0, dwChain);
        else
            Link(dwLastChain, 0, dwChain);
        dwLastChain = dwChain;
        return dwChain;
    }

    TGraph<CSys_DataNode> kGraph;
    unsigned long dwRoot = CoreGraph::EmptyLink;
    unsigned long dwLastChain = CoreGraph::EmptyLink;

private:
    CSys_Argument* Value(unsigned long dwNode, const wchar_t* lpName)
    {
        CSys_Argument* lpArgument = kGraph.GetNode(dwNode)->AddData();
        lpArgument->SetName(lpName);
        return lpArgument;
    }
};
