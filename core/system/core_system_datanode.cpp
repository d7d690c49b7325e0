/*
 * Keeps a name and an array of named values, and moves them between memory and block text.
 * Lookups, appends and deletions share the one array kArguments, which the destructor empties.
 * Load reads what Save writes: a name line, a count line, then an addarg line and a nested block
 * for each value. The type number takes no part in copying or in the text. The constructors and
 * the destructor also keep the shared instance counters.
 */
#include "core_system_datanode.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_system_loglevels.h"
#include "core_system_text.h"
#include "core_system_textvalues.h"
#include "core_templates_graph.h"

#include <cwchar>

unsigned long CSys_DataNode::dwNumInstances = 0;
unsigned long CSys_DataNode::dwMaxInstances = 0;

CSys_DataNode::CSys_DataNode() : dwType(0xFFFFFFFFUL) { CountInstance(); }

// The type starts at 0xFFFFFFFF here too, because the assignment in the body leaves dwType alone:
// a copy does not take over its source's type.
CSys_DataNode::CSys_DataNode(const CSys_DataNode& kOther) : CFile_IOObject(kOther), dwType(0xFFFFFFFFUL)
{
    CountInstance();
    *this = kOther;
}

CSys_DataNode::~CSys_DataNode()
{
    --dwNumInstances;
    kArguments.DeleteAll();
}

void CSys_DataNode::CountInstance()
{
    // The peak moves only when the live count passes it: build three nodes, destroy two, build
    // one, and the live count is 2 while the peak stays 3.
    if (++dwNumInstances > dwMaxInstances)
        dwMaxInstances = dwNumInstances;
}

CSys_DataNode& CSys_DataNode::operator=(const CSys_DataNode& kOther)
{
    // Without this test, assigning a node to itself would delete the arguments before they are
    // copied.
    if (this == &kOther)
        return *this;
    kName.Clear();
    kArguments.DeleteAll();
    for (unsigned long i = 0; i < kOther.kArguments.GetNumItems(); ++i)
    {
        CSys_Argument* lpArgument = kArguments.Add();
        if (lpArgument)
            *lpArgument = *kOther.kArguments[i];
    }
    kName = kOther.kName.Get();
    return *this;
}

CSys_Argument* CSys_DataNode::AddData()
{
    CSys_Argument* lpArgument = kArguments.Add();
    if (lpArgument)
        *lpArgument = CSys_Argument(); // a reused slot may still hold an old value
    return lpArgument;
}

CSys_Argument* CSys_DataNode::GetDataByIndex(unsigned long dwIndex) { return kArguments.Get(dwIndex); }

// Case-sensitive search that gives the first exact match. Only a bCreate of exactly 1 appends a
// missing argument.
CSys_Argument* CSys_DataNode::GetDataByName(const wchar_t* lpName, int bCreate)
{
    if (!lpName)
        return nullptr;
    for (unsigned long i = 0; i < kArguments.GetNumItems(); ++i)
        if (std::wcscmp(kArguments[i]->GetName(), lpName) == 0)
            return kArguments[i];
    // A name that does not fit the name field is never stored, so no
    // argument is appended for it.
    if (bCreate != 1 || std::wcslen(lpName) >= CSys_Argument::NameSize)
        return nullptr;
    CSys_Argument* lpArgument = AddData();
    if (lpArgument)
        lpArgument->SetName(lpName);
    return lpArgument;
}

Result CSys_DataNode::DeleteDataByName(const wchar_t* lpName)
{
    if (!lpName)
        return 0;
    size_t dwLength = std::wcslen(lpName);
    for (unsigned long i = 0; i < kArguments.GetNumItems(); ++i)
    {
        if (std::wcsncmp(kArguments[i]->GetName(), lpName, dwLength) != 0)
            continue;
        // The last argument moves into the freed place; the slot it leaves
        // gives its text back at once.
        unsigned long dwLast = kArguments.GetNumItems() - 1;
        kArguments.Delete(i);
        if (i != dwLast)
            kArguments[dwLast]->Destroy();
        else
            kArguments[i]->Destroy();
        return 1;
    }
    return 0;
}

Result CSys_DataNode::SetType(unsigned long dwValue)
{
    dwType = dwValue;
    return 1;
}

Result CSys_DataNode::Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    // Old arguments are dropped first, so loading replaces them; the old name stays if the block
    // has no name line.
    kArguments.DeleteAll();
    if (kArguments.CreateMultiple(10))
        kArguments.Reset();
    wchar_t szLine[2048];
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        // The 5 skips the characters of "name:". The count after "arguments:" is ignored, since
        // each addarg line appends its own entry.
        if (RecognizeString(L"name:", szLine))
            kName = CoreText::ValueAfter(szLine, 5);
        else if (RecognizeString(L"arguments:", szLine))
            continue;
        else if (RecognizeString(L"addarg:", szLine))
        {
            CSys_Argument* lpArgument = AddData();
            if (lpArgument)
                lpArgument->Load(lpParser, lpCallback);
            else
            {
                CSys_Argument kScratch; // keeps the argument's block from ending the node's
                kScratch.Load(lpParser, lpCallback);
            }
        }
    }
    return 1;
}

Result CSys_DataNode::Save(CFile_Saver* lpSaver)
{
    lpSaver->StartBlock();
    // Load recognizes lines by these prefixes, so a label changed here must change there too.
    lpSaver->Write(0, L"name: %s", kName.Get());
    lpSaver->Write(0, L"arguments: %d", static_cast<int>(kArguments.GetNumItems()));
    for (unsigned long i = 0; i < kArguments.GetNumItems(); ++i)
    {
        lpSaver->Write(0, L"addarg:");
        kArguments[i]->Save(lpSaver);
    }
    lpSaver->EndBlock();
    return 1;
}

void ReportDanglingGraphLinks(unsigned long dwLinks, unsigned long dwNodes)
{
    if (Log)
        Log->Write(Log_Warning, L"Core::TGraph: %d links pointed past the %d nodes of the graph and were emptied",
                   static_cast<int>(dwLinks), static_cast<int>(dwNodes));
}
