// Entity graphs filled from other data: a body and the attachments an
// animated object names, the attachments of one ".attachment" file, and the
// "Entity" nodes' vector spaces from the track view's animation.
#include "plugin_entity_shell_system.h"

#include "core_gui_sequencer.h"
#include "core_system_channelset.h"

#include <cwchar>
#include <string>
#include <unordered_map>

namespace
{
// Fills the entity design graph from data held elsewhere. An animated object's graph names
// attachment files, each file is loaded into a temporary graph, and its parent and entity pairs
// are added to the design graph, optionally after a set of body parts. Separately, the track
// view's animation is sampled at the level's current tick, and the values are written into the
// "Entity" nodes whose names match a track.
typedef TGraph<CSys_DataNode> Graph;

// An exact, case-sensitive match. A null node or a null name is simply no match, so callers may
// pass GetNode's result unchecked and use the node once this is true.
bool Named(CSys_DataNode* lpNode, const wchar_t* lpName)
{
    return lpNode && lpNode->GetName()->Get() && std::wcscmp(lpNode->GetName()->Get(), lpName) == 0;
}

// Null when the node has no such argument. The node itself must not be null; callers check it with
// Named first.
const wchar_t* Text(CSys_DataNode* lpNode, const wchar_t* lpArgument)
{
    CSys_Argument* a = lpNode->GetDataByName(lpArgument, 0);
    return a ? a->GetString() : nullptr;
}

// The last group of each name, made once per pass (the pass stays linear
// in nodes and tracks).
typedef std::unordered_map<std::wstring, unsigned long> TrackIndex;
// A later group overwrites an earlier one of the same name: groups a, b, a give a = 2 and b = 1.
// Groups without a name are left out.
TrackIndex LastTracks(CSys_ChannelSetData* lpSet)
{
    TrackIndex kIndex;
    for (unsigned long g = 0; g < lpSet->GetNumGroups(); ++g)
        if (const wchar_t* lpTrack = lpSet->GetGroupName(g))
            kIndex[lpTrack] = g;
    return kIndex;
}

// The first line of the track named lpName; null when none is.
CSys_ChannelSetData::CLine* FirstLine(CSys_ChannelSetData* lpSet, unsigned long dwTrack, const wchar_t* lpName)
{
    // Unlike the track index, the earliest match wins when a name occurs twice.
    for (unsigned long i = 0; i < lpSet->GetNumLines(dwTrack); ++i)
    {
        const wchar_t* lpLine = lpSet->GetLineName(dwTrack, i);
        if (lpLine && std::wcscmp(lpLine, lpName) == 0)
            return lpSet->GetLine(dwTrack, i);
    }
    return nullptr;
}
} // namespace

// Body parts are added first, and only when bWithBody is exactly 1 and the preset has a body
// folder. The attachments of the animated object follow in either case.
Result CPluginSystem::GenerateEntityGraphFromAnimatedObject(int bWithBody)
{
    const wchar_t* lpBody = GetEntityBodyFolder(dwBodyPreset);
    const wchar_t* lpHead = GetEntityHeadFolder(dwBodyPreset);
    if (bWithBody == 1 && lpBody)
        for (unsigned long i = 0; i < NumEntityBodyParts; ++i)
        {
            const SEntityBodyPart& p = GetEntityBodyPart(i);
            wchar_t szPath[MAX_PATH];
            _snwprintf(szPath, MAX_PATH, L"%s%s", p.bHead ? lpHead : lpBody, p.lpFile);
            // _snwprintf writes no terminator when the text fills the buffer, so the last place is
            // set by hand; a longer path is cut short.
            szPath[MAX_PATH - 1] = 0;
            DialogEntityDesign.AddAttachmentToGraph(p.lpNode, szPath);
        }
    // May be null, which the loop condition tests. The count is read again on each round as well.
    Graph* lpGraph = DialogAnimatedObject.GetGraph();
    for (unsigned long i = 0; lpGraph && i < lpGraph->GetNumItems(); ++i)
    {
        CSys_DataNode* lpNode = lpGraph->GetNode(i);
        if (!Named(lpNode, L"Attachment"))
            continue;
        if (const wchar_t* lpFile = Text(lpNode, L"attachment"))
        {
            // The text is copied: adding to the design graph may rebuild workspaces.
            CSys_String kFile;
            kFile = lpFile;
            // The result is not looked at: a file that fails to load adds nothing, and the
            // remaining attachments are still handled.
            GenerateEntityGraphFromAttachmentFile(kFile.Get());
        }
    }
    return Res_Ok;
}

Result CPluginSystem::GenerateEntityGraphFromAttachmentFile(const wchar_t* lpPath)
{
    if (!lpPath)
        return Res_Error;
    // A graph of its own, so the texts read from it stay valid while the design graph changes.
    Graph kGraph;
    if (kGraph.LoadFromFile(lpPath, nullptr) != Res_Ok)
        return Res_Error;
    for (unsigned long i = 0; i < kGraph.GetNumItems(); ++i)
    {
        CSys_DataNode* lpNode = kGraph.GetNode(i);
        if (!Named(lpNode, L"Attachment"))
            continue;
        const wchar_t* lpParent = Text(lpNode, L"parent");
        const wchar_t* lpEntity = Text(lpNode, L"entity");
        // no
        if (lpParent && lpEntity)
            DialogEntityDesign.AddAttachmentToGraph(lpParent, lpEntity);
    }
    return Res_Ok;
}

// Matches by name twice: a node's "nodename" picks the track, then each space argument picks the
// line of the same name in it. Whatever finds no match keeps its old value.
void CPluginSystem::GenerateEntityPositionsFromCurrentAnimation()
{
    CGui_Sequencer* lpSequencer = DialogTrackView.GetSequencer();
    CSys_ChannelSetData* lpSet = lpSequencer ? lpSequencer->GetSetData() : nullptr;
    Graph* lpGraph = DialogEntityDesign.GetGraph();
    if (!lpSet || !lpGraph)
        return;
    // Read once, so that all nodes are posed at the same moment of the animation.
    const float t = GetLevel()->GetTickCount();
    const TrackIndex kTracks = LastTracks(lpSet);
    for (unsigned long i = 0; i < lpGraph->GetNumItems(); ++i)
    {
        CSys_DataNode* lpNode = lpGraph->GetNode(i);
        if (!Named(lpNode, L"Entity"))
            continue;
        const wchar_t* lpName = Text(lpNode, L"nodename");
        if (!lpName || !lpName[0])
            continue;
        const TrackIndex::const_iterator it = kTracks.find(lpName);
        if (it == kTracks.end())
            continue;
        const unsigned long dwTrack = it->second;
        for (unsigned long k = 0; k < NumEntitySpaceArguments; ++k)
        {
            const wchar_t* lpArgument = GetEntitySpaceArgument(k);
            CSys_Argument* a = lpNode->GetDataByName(lpArgument, 0);
            CSys_ChannelSetData::CLine* lpLine = a ? FirstLine(lpSet, dwTrack, lpArgument) : nullptr;
            // A line without keys keeps its argument, as a missing line does.
            if (!lpLine || lpLine->kChannel.GetData()->GetNumItems() == 0)
                continue;
            TChannelList<float, 4>::SData kValue;
            unsigned long dwCursor = 0xFFFFFFFF;
            lpLine->kChannel.GetLinearInterpolationAll(t, kValue, dwCursor);
            // Of the four interpolated floats, only the last goes into the argument.
            a->SetFloat(kValue.fValue[3]);
        }
    }
}
