// Creature files for the tests, built in memory: four node graphs (design,
// logic, animations, destruction) made node by node, written in the
// .creature text form into a parser or a scratch file.
#pragma once

#include "ulmex_kyr_database_creature.h"
#include "ulmex_kyr_database_creaturemanager.h"

#include "ulmex_kyr_test_filemanager.h"

#include "core_file_parser.h"
#include "core_system_init.h"
#include "core_templates_resourcekinds.h"

#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>

namespace kyrtest
{
// One node graph: nodes with typed arguments and links at numbered slots.
class CCreatureGraph
{
public:
    typedef CDataBase_Creature::Graph Graph;
    Graph kGraph;

    CCreatureGraph() {}
    CCreatureGraph(const CCreatureGraph& kOther) { *this = kOther; }
    // Copies in two steps. The graph's own assignment has to come first, because the loop then
    // assigns the CSys_DataNode part of each node by index and needs the nodes to be there.
    CCreatureGraph& operator=(const CCreatureGraph& kOther)
    {
        Graph& kFrom = const_cast<Graph&>(kOther.kGraph);
        kGraph = kFrom; // the links
        for (unsigned long i = 0; i < kGraph.GetNumItems(); ++i)
            static_cast<CSys_DataNode&>(*kGraph.GetNode(i)) = static_cast<CSys_DataNode&>(*kFrom.GetNode(i));
        return *this;
    }

    // A node; each pair of kLinks is (slot, target).
    unsigned long Node(const wchar_t* lpName,
                       std::initializer_list<std::pair<unsigned long, unsigned long>> kLinks = {})
    {
        Graph::Node* lpNode = kGraph.Add();
        *lpNode->GetName() = lpName;
        // Relies on Add putting the new node last. The index returned is what the links and the
        // argument setters take, and it is valid in this graph only.
        unsigned long n = kGraph.GetNumItems() - 1;
        for (const auto& kLink : kLinks)
            Link(n, kLink.first, kLink.second);
        return n;
    }
    // Link dwSlot of dwFrom names dwTo; empty links fill the slots before.
    CCreatureGraph& Link(unsigned long dwFrom, unsigned long dwSlot, unsigned long dwTo)
    {
        Graph::Node* lpNode = kGraph.GetNode(dwFrom);
        // Adds links until dwSlot exists. On a node without links, slot 2 adds three empty ones
        // and the third is then set; a slot that is already there is simply overwritten.
        while (lpNode->GetNumItems() <= dwSlot)
            lpNode->AddLink(CoreGraph::EmptyLink, CoreGraph::EmptyLink, 0);
        lpNode->SetLink(dwSlot, dwTo, 0);
        return *this;
    }
    // The setters return the graph so that calls can be chained. A fresh node has no arguments, so
    // GetDataByName must supply one for a new name; its result is used unchecked.
    CCreatureGraph& Int(unsigned long n, const wchar_t* lpName, int i)
    {
        kGraph.GetNode(n)->GetDataByName(lpName, 1)->SetInt(i);
        return *this;
    }
    CCreatureGraph& Float(unsigned long n, const wchar_t* lpName, float f)
    {
        kGraph.GetNode(n)->GetDataByName(lpName, 1)->SetFloat(f);
        return *this;
    }
    CCreatureGraph& Bool(unsigned long n, const wchar_t* lpName, int b)
    {
        kGraph.GetNode(n)->GetDataByName(lpName, 1)->SetBool(b);
        return *this;
    }
    CCreatureGraph& Text(unsigned long n, const wchar_t* lpName, const wchar_t* lpText)
    {
        kGraph.GetNode(n)->GetDataByName(lpName, 1)->SetString(lpText);
        return *this;
    }
    unsigned long Size() const { return kGraph.GetNumItems(); }

    // The graph's block (the lines after an "addgraph:" line).
    std::wstring Written(const std::wstring& kIndent) const
    {
        Graph& g = const_cast<Graph&>(kGraph);
        std::wstring s = kIndent + L"{\r\n";
        for (unsigned long i = 0; i < g.GetNumItems(); ++i)
        {
            Graph::Node* lpNode = g.GetNode(i);
            std::wstring t = kIndent + L"\t";
            s += t + L"addnode:\r\n" + t + L"{\r\n";
            for (unsigned long j = 0; j < lpNode->GetNumItems(); ++j)
            {
                unsigned long dwTarget, dwSub;
                lpNode->GetLink(j, &dwTarget, &dwSub);
                // The casts to int write large values as negative numbers: 0xFFFFFFFF becomes -1.
                s += t + L"\taddlink: " + std::to_wstring(static_cast<int>(dwTarget)) + L" " +
                     std::to_wstring(static_cast<int>(dwSub)) + L"\r\n";
            }
            s += t + L"\taddnodedata:\r\n" + t + L"\t{\r\n" + t + L"\t\tname: " + lpNode->GetName()->Get() + L"\r\n";
            for (unsigned long a = 0; a < lpNode->GetNumData(); ++a)
                s += Argument(lpNode->GetDataByIndex(a), t + L"\t\t");
            s += t + L"\t}\r\n" + t + L"}\r\n";
        }
        return s + kIndent + L"}\r\n";
    }

private:
    static std::wstring Argument(CSys_Argument* lpArg, const std::wstring& t)
    {
        // Indexed by the argument's type number, so the order must follow the values of
        // CSys_ArgumentData. Numbers above 4 get the empty name, and their value is written as an
        // integer.
        static const wchar_t* const s_kTypes[] = {L"", L"float", L"int", L"bool", L"char"};
        std::wstring kValue;
        switch (lpArg->GetType())
        {
            // std::to_wstring gives six decimals: 1.5 becomes 1.500000, while 0.0000001 becomes
            // 0.000000. Tests should keep to values that survive this.
            case CSys_ArgumentData::Type_Float: kValue = std::to_wstring(lpArg->GetFloat()); break;
            // Strings go out as they are, without quotes or escapes, so a line break inside one
            // would split the setdata line.
            case CSys_ArgumentData::Type_String: kValue = lpArg->GetString(); break;
            case CSys_ArgumentData::Type_Bool: kValue = lpArg->GetBool() ? L"1" : L"0"; break;
            default: kValue = std::to_wstring(lpArg->GetInt()); break;
        }
        return t + L"addarg:\r\n" + t + L"{\r\n" + t + L"\tsetname: " + lpArg->GetName() + L"\r\n" + t +
               L"\tsettype: " + s_kTypes[lpArg->GetType() <= 4 ? lpArg->GetType() : 0] + L"\r\n" + t + L"\tsetdata: " +
               kValue + L"\r\n" + t + L"}\r\n";
    }
};

// A whole .creature file. Graphs without nodes are written as empty blocks.
class CCreatureFile
{
public:
    // Each graph numbers its nodes from 0 by itself, so an index from one means nothing in
    // another.
    CCreatureGraph kDesign, kLogic, kAnimations, kDestruction;

    // The design tree's "Creature" node linked to a "Name" node: the least a
    // template needs.
    unsigned long NamedCreature(const wchar_t* lpName)
    {
        // On a fresh file Creature becomes node 0 and Name node 1. Slot 0 of Creature is taken by
        // the name, so further links from the returned node belong in slot 1 and up.
        unsigned long dwCreature = kDesign.Node(L"Creature");
        unsigned long dwName = kDesign.Node(L"Name");
        kDesign.Text(dwName, L"name", lpName).Link(dwCreature, 0, dwName);
        return dwCreature;
    }

    std::wstring Text() const
    {
        std::wstring s = L"{\r\n";
        const std::pair<const wchar_t*, const CCreatureGraph*> kBlocks[] = {{L"adddesign:", &kDesign},
                                                                            {L"addlogic:", &kLogic},
                                                                            {L"addanimtree:", &kAnimations},
                                                                            {L"adddestructiontree:", &kDestruction}};
        for (const auto& k : kBlocks)
            s += std::wstring(L"\t") + k.first + L"\r\n\t{\r\n\t\taddgraph:\r\n" + k.second->Written(L"\t\t") +
                 L"\t}\r\n";
        return s + L"}\r\n";
    }
    // The text in a parser, read from its start.
    void ToParser(CFile_Parser& kParser) const { FillParser(kParser, Text()); }
    // The text as a UTF-16 file with a byte-order mark.
    bool Save(const std::wstring& kPath) const { return SaveText(kPath, Text()); }

    static void FillParser(CFile_Parser& kParser, const std::wstring& kText)
    {
        // Starts with the byte-order mark, then takes one 16-bit unit per character. That loses
        // nothing on Windows, where wchar_t has 16 bits.
        std::u16string kBytes = u"\xFEFF";
        for (wchar_t c : kText)
            kBytes += static_cast<char16_t>(c);
        // Old contents are dropped first, so a parser can be filled again. The size is doubled
        // because AddMemory takes bytes, and the offset goes back to 0 so that reading begins at
        // the mark.
        kParser.DestroyData();
        kParser.AddMemory(kBytes.data(), static_cast<unsigned long>(kBytes.size() * 2));
        kParser.SetOffset(0);
    }
    static bool SaveText(const std::wstring& kPath, const std::wstring& kText)
    {
        // Binary mode keeps the bytes as written; text mode would put an extra byte before every
        // 0x0A, which breaks the two-byte units.
        FILE* f = _wfopen(kPath.c_str(), L"wb");
        if (!f)
            return false;
        const unsigned char kMark[2] = {0xFF, 0xFE};
        fwrite(kMark, 1, 2, f);
        for (wchar_t c : kText)
        {
            // Low byte first, to agree with the FF FE mark: L'A' becomes 41 00.
            unsigned char kUnit[2] = {static_cast<unsigned char>(c & 0xFF), static_cast<unsigned char>(c >> 8)};
            fwrite(kUnit, 1, 2, f);
        }
        // Buffered data may reach the disk only on closing, so the result of fclose decides
        // whether the save succeeded.
        return fclose(f) == 0;
    }
};

// Reads a creature file into a fresh template (heap: the record is large).
inline CDataBase_Creature* LoadCreature(const CCreatureFile& kFile, CEngine_Animation_System* lpAnimations = nullptr,
                                        CAudio_System* lpAudio = nullptr, CDataBase_Rules* lpRules = nullptr,
                                        CDataBase_PlayerData* lpPlayerData = nullptr)
{
    // The caller owns the template and has to delete it; the parser lives only for this call.
    CDataBase_Creature* lpCreature = new CDataBase_Creature;
    // The three systems are set before the load so that they are in place while the file is read.
    // Each may be null, which is the default.
    lpCreature->SetAudioSystem(lpAudio);
    lpCreature->SetRules(lpRules);
    lpCreature->SetPlayerData(lpPlayerData);
    CFile_Parser kParser;
    kFile.ToParser(kParser);
    lpCreature->CreateFromParser(&kParser, 0, lpAnimations);
    return lpCreature;
}
} // namespace kyrtest
