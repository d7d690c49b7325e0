// The compiler: a script graph becomes blocks of op codes, one per function
// node (its parameter pushes, the call, one slot per flow output), then the
// flow links become jumps between the blocks and the event nodes entries of
// the event table.
#include "core_scriptsystem_system.h"

#include "core_system_log.h"

#include <cwchar>

namespace
{
// The short name for the graph type used by the helpers here; nodes are addressed by index, and
// kNodeInfo uses the same indexes.
typedef TGraph<CSys_DataNode> Graph;

// A typed value as template text: float "%f", int and bool "%d", text as it
// stands; a reference gives the value it refers to.
void FormatValue(const CSys_Argument* lpArgument, CSys_String& kText)
{
    // Cleared first, so a null argument, a null reference or a type not handled below gives empty
    // text and never the previous caller's text.
    kText.Clear();
    if (!lpArgument)
        return;
    switch (lpArgument->GetType())
    {
    case CSys_ArgumentData::Type_Float:
        // "%f" writes six decimals, so 1.5 becomes "1.500000". The cast only spells out the
        // promotion that a variable argument gets anyway.
        kText.Write(L"%f", static_cast<double>(lpArgument->GetFloat()));
        break;
    case CSys_ArgumentData::Type_Int:
        kText.Write(L"%d", lpArgument->GetInt());
        break;
    case CSys_ArgumentData::Type_Bool:
        kText.Write(L"%d", lpArgument->GetBool());
        break;
    case CSys_ArgumentData::Type_String:
        kText = lpArgument->GetString() ? lpArgument->GetString() : L"";
        break;
    case CSys_ArgumentData::Type_FloatPtr:
        if (lpArgument->GetFloatPtr())
            kText.Write(L"%f", static_cast<double>(*lpArgument->GetFloatPtr()));
        break;
    case CSys_ArgumentData::Type_IntPtr:
    case CSys_ArgumentData::Type_BoolPtr:
        // References to int and to bool share this branch and are both read as an int.
        if (lpArgument->GetIntPtr())
            kText.Write(L"%d", *lpArgument->GetIntPtr());
        break;
    default:
        break;
    }
}

// The text of a node's named argument, empty when it is missing.
void NamedText(Graph* lpGraph, unsigned long dwNode, const wchar_t* lpName, CSys_String& kText)
{
    Graph::Node* lpNode = lpGraph->GetNode(dwNode);
    FormatValue(lpNode ? lpNode->GetDataByName(lpName, 0) : nullptr, kText);
}

unsigned long LinkTarget(Graph* lpGraph, unsigned long dwNode, unsigned long dwLink)
{
    // Starts as EmptyLink so that a missing node looks like an open link. Callers treat a target
    // outside the node range as "not linked".
    unsigned long dwTarget = CoreGraph::EmptyLink;
    Graph::Node* lpNode = lpGraph->GetNode(dwNode);
    if (lpNode)
        lpNode->GetLink(dwLink, &dwTarget, nullptr);
    return dwTarget;
}

unsigned long NumLinks(Graph* lpGraph, unsigned long dwNode)
{
    Graph::Node* lpNode = lpGraph->GetNode(dwNode);
    return lpNode ? lpNode->GetNumItems() : 0;
}

// Drops words from the front of an argument name up to its "-" word and
// that word too: "Amount - Int" gives "Int". Null when no "-" came within
// the word limit.
const wchar_t* TypeOfArgumentName(const wchar_t* p)
{
    // Only the first character of a word is tested, so the hyphen in "Re-use - Int" doesn't stop
    // the search. At the end of the text p no longer moves and the loop just counts up to the
    // limit, which is how a name without "-" ends in null.
    for (unsigned long dwDropped = 0; *p != L'-'; ++dwDropped)
    {
        if (dwDropped == CEngine_ScriptSystem::MaxNameWords)
            return nullptr;
        while (*p && *p != L' ' && *p != L'\t')
            ++p;
        while (*p == L' ' || *p == L'\t')
            ++p;
    }
    // p is at the "-" word here; it is skipped along with the blanks behind it, leaving p on the
    // type name inside the caller's text.
    while (*p && *p != L' ' && *p != L'\t')
        ++p;
    while (*p == L' ' || *p == L'\t')
        ++p;
    return p;
}
} // namespace

// Runs the steps in a fixed order: classify the nodes, fill the data template, write the code
// blocks, link them. They hand results on through members such as kNodeInfo and
// dwNumExplicitObjects, so a step depends on those before it, and a failure skips the rest.
Result CEngine_ScriptSystem::CompileFunction(TGraph<CSys_DataNode>* lpGraph, CEngine_Script& kScript, CFile_Parser*)
{
    // Removes the result of an earlier compile, since the steps below only append.
    kScript.Destroy();
    Result r = Res_Error;
    if (lpGraph && _CompileFunction_Init(lpGraph, kScript) == Res_Ok &&
        _CompileFunction_CreateObjects(lpGraph, kScript) == Res_Ok &&
        _CompileFunction_Compile(lpGraph, kScript) == Res_Ok)
        r = _CompileFunction_Link(lpGraph, kScript);
    // What was built runs, also after a failed step: decoded now.
    _DecodeScript(kScript);
    return r;
}

// Gives every graph node an entry at its own index and sorts it by name. Names are looked up as
// event, type and function in that order, then compared with the two system names, so the first
// match decides.
Result CEngine_ScriptSystem::_CompileFunction_Init(TGraph<CSys_DataNode>* lpGraph, CEngine_Script&)
{
    kNodeInfo.Reset();
    for (unsigned long i = 0; i < lpGraph->GetNumItems(); ++i)
    {
        SNodeInfo* lpInfo = kNodeInfo.Add();
        if (!lpInfo)
            return Res_Error;
        *lpInfo = SNodeInfo{0, 0, Node_None, None, nullptr};
        // A missing node keeps its Node_None entry; dropping the entry would shift the indexes of
        // all nodes after it.
        Graph::Node* lpNode = lpGraph->GetNode(i);
        if (!lpNode)
            continue;
        const wchar_t* lpName = lpNode->GetName()->Get();
        unsigned long dwFunction;
        if (GetRegisteredEventIndex(lpName) != None)
            lpInfo->dwKind = Node_Event;
        else if (GetRegisteredTypeIndex(lpName) != None)
            lpInfo->dwKind = Node_Object;
        else if ((dwFunction = GetRegisteredFunctionIndex(lpName)) != None)
        {
            // The function's index becomes the argument of the call op code, and lpFunction
            // supplies the parameter and flow output counts for the block layout.
            lpInfo->dwKind = Node_Function;
            lpInfo->dwIndex = dwFunction;
            lpInfo->lpFunction = kFunctions[dwFunction];
        }
        else if (std::wcscmp(lpName, L"System_CallFunction") == 0)
            *lpInfo = SNodeInfo{0, 0, Node_System, 0, nullptr};
        else if (std::wcscmp(lpName, L"System_Function") == 0)
            *lpInfo = SNodeInfo{0, 0, Node_System, 1, nullptr};
    }
    return Res_Ok;
}

// Puts the values of object nodes into the data template first, then those of function arguments.
// PushVar refers to template positions, so this order has to agree with the counting in
// _CompileBlock.
Result CEngine_ScriptSystem::_CompileFunction_CreateObjects(TGraph<CSys_DataNode>* lpGraph, CEngine_Script& kScript)
{
    CSys_String kText;
    for (unsigned long i = 0; i < kNodeInfo.GetNumItems(); ++i)
    {
        if (kNodeInfo[i]->dwKind != Node_Object)
            continue;
        Graph::Node* lpNode = lpGraph->GetNode(i);
        CSys_Argument* lpValue = lpNode->GetDataByName(L"value", 0);
        // A node without "value" gets no template object and its dwIndex stays None.
        if (!lpValue)
            continue;
        FormatValue(lpValue, kText);
        if (kScript.kDataTemplate.AddObject(GetRegisteredTypeIndex(lpNode->GetName()->Get()), kText.Get()) != Res_Ok)
            return Res_Error;
        // The object was just appended, so its position is the count minus one. For object nodes
        // dwIndex means this template position, not a type index.
        kNodeInfo[i]->dwIndex = kScript.kDataTemplate.GetNumItems() - 1;
    }
    // Marks the border in the template: explicit objects lie below it, and the first inline object
    // gets exactly this index.
    dwNumExplicitObjects = kScript.kDataTemplate.GetNumItems();
    return _CreateInlineObjects(lpGraph, kScript);
}

// Every typed argument of a function node becomes a template object after
// the explicit ones, in node and argument order.
Result CEngine_ScriptSystem::_CreateInlineObjects(TGraph<CSys_DataNode>* lpGraph, CEngine_Script& kScript)
{
    CSys_String kText;
    for (unsigned long i = 0; i < kNodeInfo.GetNumItems(); ++i)
    {
        if (kNodeInfo[i]->dwKind != Node_Function)
            continue;
        Graph::Node* lpNode = lpGraph->GetNode(i);
        for (unsigned long j = 0; j < lpNode->GetNumData(); ++j)
        {
            CSys_Argument* lpArgument = lpNode->GetDataByIndex(j);
            // Arguments whose names begin with these 6 characters get no template object.
            if (std::wcsncmp(lpArgument->GetName(), L"panel_", 6) == 0)
                continue;
            FormatValue(lpArgument, kText);
            const wchar_t* lpType = TypeOfArgumentName(lpArgument->GetName());
            if (!lpType)
            {
                if (Log)
                    Log->Write(Log_Error,
                               L"CEngine_ScriptSystem:: invalid argument name or name too long (>%d chars): [%s]",
                               static_cast<int>(MaxNameWords), lpArgument->GetName());
                continue;
            }
            unsigned long dwType = GetRegisteredTypeIndex(lpType);
            // An argument whose type isn't registered is passed over without an error; only a
            // failing AddObject ends the compile.
            if (dwType != None && kScript.kDataTemplate.AddObject(dwType, kText.Get()) != Res_Ok)
                return Res_Error;
        }
    }
    return Res_Ok;
}

// First builds the reverse index of object links by counting, then writes one code block per
// function node. The index saves _CompileBlock from scanning the whole graph for every output
// parameter.
Result CEngine_ScriptSystem::_CompileFunction_Compile(TGraph<CSys_DataNode>* lpGraph, CEngine_Script& kScript)
{
    // Index of the links of object nodes by target: for node t, the pairs
    // (sub-link, object node) from kOutputLinkStart[t] to [t + 1], in node
    // order, so the last match of a search is the last in node order.
    unsigned long dwNodes = kNodeInfo.GetNumItems();
    // One entry more than there are nodes, so that [t + 1] is valid for the last node too.
    if (kOutputLinkStart.CreateMultiple(dwNodes + 1) != Res_Ok)
        return Res_Error;
    for (unsigned long i = 0; i <= dwNodes; ++i)
        *kOutputLinkStart[i] = 0;
    // Counts the links into node t at position t + 1. The sums below then turn counts into start
    // positions: with three nodes, and objects 0 and 2 each linking once to node 1, the counts 0,
    // 0, 2, 0 become the starts 0, 0, 2, 2.
    for (unsigned long l = 0; l < dwNodes; ++l)
        if (kNodeInfo[l]->dwKind == Node_Object)
            for (unsigned long j = 0; j < NumLinks(lpGraph, l); ++j)
            {
                unsigned long t = LinkTarget(lpGraph, l, j);
                // Open links and links of a node to itself are left out. The filling pass must
                // skip the same ones, or it would write outside the ranges counted here.
                if (t < dwNodes && t != l)
                    ++*kOutputLinkStart[t + 1];
            }
    for (unsigned long i = 0; i < dwNodes; ++i)
        *kOutputLinkStart[i + 1] += *kOutputLinkStart[i];
    unsigned long dwTotal = *kOutputLinkStart[dwNodes];
    // Two values per link; the extra 2 keep the request above zero when there are no such links.
    if (kOutputLinks.CreateMultiple(2 * dwTotal + 2) != Res_Ok)
        return Res_Error;
    TArray<unsigned long> kFill;
    if (kFill.CreateMultiple(dwNodes + 1) != Res_Ok)
        return Res_Error;
    // kFill holds the next free place per target, so kOutputLinkStart stays unchanged for the
    // later searches.
    for (unsigned long i = 0; i <= dwNodes; ++i)
        *kFill[i] = *kOutputLinkStart[i];
    for (unsigned long l = 0; l < dwNodes; ++l)
        if (kNodeInfo[l]->dwKind == Node_Object)
            for (unsigned long j = 0; j < NumLinks(lpGraph, l); ++j)
            {
                Graph::Node* lpNode = lpGraph->GetNode(l);
                unsigned long t, s;
                lpNode->GetLink(j, &t, &s);
                if (t >= dwNodes || t == l)
                    continue;
                // Taking the place and moving it on in one step keeps pairs for the same target in
                // node order.
                unsigned long dwAt = (*kFill[t])++;
                *kOutputLinks[2 * dwAt] = s;
                *kOutputLinks[2 * dwAt + 1] = l;
            }

    // Runs on through all blocks by reference. The function nodes have to be visited in the same
    // order as in _CreateInlineObjects, otherwise the parameters would get the values of other
    // nodes.
    unsigned long dwInline = dwNumExplicitObjects;
    for (unsigned long i = 0; i < dwNodes; ++i)
        if (kNodeInfo[i]->dwKind == Node_Function && _CompileBlock(lpGraph, kScript, i, dwInline) != Res_Ok)
            return Res_Error;
    return Res_Ok;
}

// Writes the block of one function node. A node's links are the F flow outputs first and then the
// input parameters; parameters beyond the last link are outputs. With F = 1, P = 3 and 3 links,
// parameters 0 and 1 use links 1 and 2, and parameter 2 is the first output.
Result CEngine_ScriptSystem::_CompileBlock(TGraph<CSys_DataNode>* lpGraph, CEngine_Script& kScript,
                                           unsigned long dwNode, unsigned long& dwInline)
{
    SNodeInfo* lpInfo = kNodeInfo[dwNode];
    if (lpInfo->dwIndex == None || !lpInfo->lpFunction)
        return Res_Error;
    // The block's first op code will land here, and jumps to the node aim at this position.
    unsigned long dwStart = kScript.kCode.GetNumItems();
    unsigned long F = lpInfo->lpFunction->dwNumFlowOutputs, P = lpInfo->lpFunction->dwNumParams;
    unsigned long dwLinks = NumLinks(lpGraph, dwNode), dwNodes = kNodeInfo.GetNumItems(), dwOutput = 0;
    for (unsigned long k = 0; k < P; ++k)
    {
        unsigned long dwArgument = None;
        if (F + k < dwLinks)
        {
            unsigned long t = LinkTarget(lpGraph, dwNode, F + k);
            // An input that isn't linked uses the value typed into the node itself, which is its
            // inline object.
            if (t >= dwNodes)
                dwArgument = dwInline++;
            else if (kNodeInfo[t]->dwKind == Node_Object)
            {
                // The linked object replaces the typed value, but the argument's inline object
                // still exists in the template, so the counter has to step over it.
                dwArgument = kNodeInfo[t]->dwIndex;
                ++dwInline;
            }
        }
        else
        {
            // An output is linked from the object node's side, so it is found through the reverse
            // index. Sub-links count from 1: the first output matches sub-link 1. When several
            // objects are linked to the same output, the last in node order wins.
            for (unsigned long e = *kOutputLinkStart[dwNode]; e < *kOutputLinkStart[dwNode + 1]; ++e)
                if (*kOutputLinks[2 * e] == dwOutput + 1)
                    dwArgument = kNodeInfo[*kOutputLinks[2 * e + 1]]->dwIndex;
            ++dwOutput;
        }
        // dwArgument may still be None here; the push is written all the same, so the block keeps
        // exactly P pushes.
        if (kScript.AddCode(EOpCode_PushVar, dwArgument) != Res_Ok)
            return Res_Error;
    }
    if (kScript.AddCode(EOpCode_ExecuteFunction, lpInfo->dwIndex) != Res_Ok)
        return Res_Error;
    // Every flow output starts as an Exit, so one that is never linked ends the sequence. The link
    // step turns the others into jumps.
    for (unsigned long j = 0; j < F; ++j)
        if (kScript.AddCode(EOpCode_Exit, 0) != Res_Ok)
            return Res_Error;
    lpInfo->dwStart = dwStart;
    // P pushes, one call and F slots: with P = 2 and F = 1 the block is 4 op codes long.
    lpInfo->dwLength = P + F + 1;
    return Res_Ok;
}

// Runs after all blocks are written, because a link may lead to a later node whose start position
// is unknown until then.
Result CEngine_ScriptSystem::_CompileFunction_Link(TGraph<CSys_DataNode>* lpGraph, CEngine_Script& kScript)
{
    // The "System_Function" nodes that lead somewhere, in node order.
    kSystemFunctionNodes.Reset();
    // The range test on the first link is what allows _CompileFunction_FindSystemCallPointer to
    // use that target as an index without another check.
    for (unsigned long i = 0; i < kNodeInfo.GetNumItems(); ++i)
        if (kNodeInfo[i]->dwKind == Node_System && kNodeInfo[i]->dwIndex == 1 &&
            LinkTarget(lpGraph, i, 0) < kNodeInfo.GetNumItems())
        {
            unsigned long* lpEntry = kSystemFunctionNodes.Add();
            if (!lpEntry)
                return Res_Error;
            *lpEntry = i;
        }
    for (unsigned long i = 0; i < kNodeInfo.GetNumItems(); ++i)
    {
        Result r = Res_Ok;
        if (kNodeInfo[i]->dwKind == Node_Function)
            r = _LinkFunctionNode(lpGraph, kScript, i);
        else if (kNodeInfo[i]->dwKind == Node_Event)
            r = _LinkEventNode(lpGraph, kScript, i);
        if (r != Res_Ok)
            return Res_Error;
    }
    return Res_Ok;
}

// Finds the node a "System_CallFunction" node continues at, by comparing its "nodename" text with
// those of the collected "System_Function" nodes. Returns None when no name matches.
unsigned long CEngine_ScriptSystem::_CompileFunction_FindSystemCallPointer(TGraph<CSys_DataNode>* lpGraph,
                                                                           unsigned long dwNode)
{
    CSys_String kName, kOther;
    NamedText(lpGraph, dwNode, L"nodename", kName);
    for (unsigned long i = 0; i < kSystemFunctionNodes.GetNumItems(); ++i)
    {
        unsigned long dwFunctionNode = *kSystemFunctionNodes[i];
        NamedText(lpGraph, dwFunctionNode, L"nodename", kOther);
        if (!kOther.Compare(kName))
            continue;
        // Only a function node has a block to jump to.
        unsigned long t = LinkTarget(lpGraph, dwFunctionNode, 0);
        // The first matching name decides. If it doesn't lead to a function node the answer is
        // None, and later nodes of the same name are not tried.
        return kNodeInfo[t]->dwKind == Node_Function ? t : None;
    }
    return None;
}

// The block a flow link into node t continues at, None when the link ends
// the sequence.
static unsigned long FlowTarget(CEngine_ScriptSystem::SNodeInfo* lpInfo, unsigned long t, unsigned long dwNodes,
                                unsigned long dwResolved)
{
    // lpInfo must be the entry of node t. dwResolved counts only when t is a "System_CallFunction"
    // node; it is then the node found by name, or None.
    if (t >= dwNodes)
        return CEngine_ScriptSystem::None;
    if (lpInfo->dwKind == CEngine_ScriptSystem::Node_Function)
        return t;
    // The call is compiled as a plain jump to the function's first block; nothing is written that
    // would come back to the caller.
    if (lpInfo->dwKind == CEngine_ScriptSystem::Node_System && lpInfo->dwIndex == 0)
        return dwResolved;
    return CEngine_ScriptSystem::None;
}

// Turns the Exit slots of a block into jumps wherever the flow output leads to another block.
// Slots that are passed over keep their Exit.
Result CEngine_ScriptSystem::_LinkFunctionNode(TGraph<CSys_DataNode>* lpGraph, CEngine_Script& kScript,
                                               unsigned long dwNode)
{
    SNodeInfo* lpInfo = kNodeInfo[dwNode];
    unsigned long F = lpInfo->lpFunction->dwNumFlowOutputs;
    // The slots are the last F op codes of the block. With start 10, P = 2 and F = 2 the length is
    // 5: pushes at 10 and 11, the call at 12, slots at 13 and 14, and 10 + 5 - 2 = 13.
    unsigned long dwSlots = lpInfo->dwStart + lpInfo->dwLength - F, dwNodes = kNodeInfo.GetNumItems();
    // A node may have fewer links than its function has flow outputs, so both limits are needed.
    for (unsigned long j = 0; j < F && j < NumLinks(lpGraph, dwNode); ++j)
    {
        unsigned long t = LinkTarget(lpGraph, dwNode, j);
        if (t >= dwNodes)
            continue;
        bool bCall = kNodeInfo[t]->dwKind == Node_System && kNodeInfo[t]->dwIndex == 0;
        unsigned long dwTarget =
            FlowTarget(kNodeInfo[t], t, dwNodes, bCall ? _CompileFunction_FindSystemCallPointer(lpGraph, t) : None);
        if (dwTarget == None)
            continue;
        CEngine_Script::SCode* lpSlot = kScript.kCode[dwSlots + j];
        lpSlot->dwOpCode = EOpCode_Jmp;
        // A position in kCode, counted from the start of the script and not relative to the jump.
        lpSlot->dwArgument = kNodeInfo[dwTarget]->dwStart;
    }
    return Res_Ok;
}

// Adds an event table entry that starts at the block the node's first link leads to; further links
// are not looked at. An event node that leads nowhere gets no entry and is not an error.
Result CEngine_ScriptSystem::_LinkEventNode(TGraph<CSys_DataNode>* lpGraph, CEngine_Script& kScript,
                                            unsigned long dwNode)
{
    if (NumLinks(lpGraph, dwNode) == 0)
        return Res_Ok;
    unsigned long t = LinkTarget(lpGraph, dwNode, 0), dwNodes = kNodeInfo.GetNumItems();
    if (t >= dwNodes)
        return Res_Ok;
    bool bCall = kNodeInfo[t]->dwKind == Node_System && kNodeInfo[t]->dwIndex == 0;
    unsigned long dwTarget =
        FlowTarget(kNodeInfo[t], t, dwNodes, bCall ? _CompileFunction_FindSystemCallPointer(lpGraph, t) : None);
    if (dwTarget == None)
        return Res_Ok;
    CSys_String kState;
    NamedText(lpGraph, dwNode, L"state", kState);
    CEngine_Script::SEvent* lpEvent = kScript.kEvents.Add();
    if (!lpEvent)
        return Res_Error;
    // The index is looked up again by name, because _CompileFunction_Init records only the kind
    // for event nodes.
    lpEvent->dwEvent = GetRegisteredEventIndex(lpGraph->GetNode(dwNode)->GetName()->Get());
    lpEvent->dwState = _AddNewState(kScript, kState.Get());
    lpEvent->dwPosition = kNodeInfo[dwTarget]->dwStart;
    return Res_Ok;
}

// Returns the index of a state name within this script, adding it on first use, so events naming
// the same state share one index. A null or empty name and "default" give None, which marks an
// event without a state of its own.
unsigned long CEngine_ScriptSystem::_AddNewState(CEngine_Script& kScript, const wchar_t* lpName)
{
    if (!lpName || !*lpName || std::wcscmp(lpName, L"default") == 0)
        return None;
    for (unsigned long i = 0; i < kScript.kStates.GetNumItems(); ++i)
        if (kScript.kStates[i]->Compare(lpName))
            return i;
    CSys_String* lpState = kScript.kStates.Add();
    if (!lpState)
        return None;
    *lpState = lpName;
    return kScript.kStates.GetNumItems() - 1;
}

Result CEngine_ScriptSystem::_WriteCompiledDataToParser(CEngine_Script&, CFile_Parser* lpParser)
{
    return lpParser ? Res_Ok : Res_Error;
}

// Writes the op codes and then the template objects to the log. The number in front of a line is
// its position, so a Jmp argument names a line of the first list and a PushVar argument one of the
// second.
Result CEngine_ScriptSystem::WriteScriptInfo(CEngine_Script& kScript)
{
    if (!Log)
        return Res_Ok;
    for (unsigned long i = 0; i < kScript.kCode.GetNumItems(); ++i)
    {
        const CEngine_Script::SCode* c = kScript.kCode[i];
        int iAt = static_cast<int>(i), iArgument = static_cast<int>(c->dwArgument);
        if (c->dwOpCode == EOpCode_ExecuteFunction)
        {
            const wchar_t* lpName = GetRegisteredFunctionNameByIndex(c->dwArgument);
            // The name can be null for an unknown index, and a null must not reach "%s".
            Log->Write(Log_Const, L"%d EOpCode_ExecuteFunction %d [%s]", iAt, iArgument, lpName ? lpName : L"");
        }
        else if (c->dwOpCode == EOpCode_PushVar)
            Log->Write(Log_Const, L"%d EOpCode_PushVar %d", iAt, iArgument);
        else if (c->dwOpCode == EOpCode_Jmp)
            Log->Write(Log_Const, L"%d EOpCode_Jmp %d", iAt, iArgument);
        else if (c->dwOpCode == EOpCode_Exit)
            Log->Write(Log_Const, L"%d EOpCode_Exit %d", iAt, iArgument);
    }
    Log->Write(Log_Const, L"");
    for (unsigned long i = 0; i < kScript.kDataTemplate.GetNumItems(); ++i)
    {
        CEngine_Script::CScriptDataTemplate::SObject* lpObject = kScript.kDataTemplate.Get(i);
        const wchar_t* lpType = GetRegisteredTypeNameByIndex(lpObject->dwType);
        if (lpType)
            Log->Write(Log_Const, L"%d Type: %s [%s][%d]", static_cast<int>(i), lpType, lpObject->kText.Get(),
                       static_cast<int>(lpObject->dwType));
        else
            Log->Write(Log_Const, L"%d Type: DwUnknown [%s][%d]", static_cast<int>(i), lpObject->kText.Get(),
                       static_cast<int>(lpObject->dwType));
    }
    return Res_Ok;
}
