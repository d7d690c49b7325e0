// The ASE animation import of the entity design panel: node names cleaned,
// the transform tracks of each geometry object keyed into one sequencer
// group of twelve scalar lines, the batch conversion of a folder of scene
// exports into ".animation" files, and the forced keys of empty vector lines.
#include "plugin_entity_import_animation.h"

#include "ulmex_tools_ase.h"

#include "core_file_system.h"
#include "core_gui_sequencer.h"
#include "core_system_channelset.h"
#include "core_system_log.h"
#include "core_system_text.h"

#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <string>
#include <utility>

typedef CFileFormat_Ase Ase;
// A key of this channel has a time and four floats. Scalar lines keep their value in component 3,
// vector lines in components 0 to 2.
typedef TChannelList<float, 4> Channel;
typedef CSys_ChannelSetData::CGroup Group;
typedef CSys_ChannelSetData::CLine Line;

namespace
{
// Counts the characters kept by AseNodeNameCallback, not those read; what follows in a longer name
// is dropped.
const unsigned long MaxNodeName = 2047;
const unsigned long TrackIcon = 11;
const unsigned long TrackSkin = 1;
// The track view gives its entity groups the same code, so imported groups carry that type.
const unsigned long TrackType = 0x454E5454; // "ENTT"
const unsigned long NumTrackLines = 12;
// Four triples in fixed order: position, right, up, front. KeyPositions fills channels 0 to 2 and
// KeyRotations 3 to 11 by index alone, so changing the order here would put values under the wrong
// titles.
const wchar_t* const kTrackLines[NumTrackLines] = {L"position_x", L"position_y", L"position_z", L"vs_right_x",
                                                   L"vs_right_y", L"vs_right_z", L"vs_up_x",    L"vs_up_y",
                                                   L"vs_up_z",    L"vs_front_x", L"vs_front_y", L"vs_front_z"};

void AddScalarKey(Channel& kChannel, float t, float v)
{
    // When the list cannot give a new entry, the key is dropped silently.
    if (Channel::SData* k = kChannel.GetData()->Add())
    {
        k->fTime = t;
        k->fValue[0] = k->fValue[1] = k->fValue[2] = 0.0f;
        k->fValue[3] = v;
    }
}

// lpChannels must point at three channels in a row, taken as x, y and z.
void AddScalarKeys(Channel* lpChannels, float t, const CMath_Vector3& v)
{
    AddScalarKey(lpChannels[0], t, v.x);
    AddScalarKey(lpChannels[1], t, v.y);
    AddScalarKey(lpChannels[2], t, v.z);
}

// The frame the axes are expressed in: the identity, or for a flipped root
// the half turn about the up axis.
CMath_VectorSpace BaseFrame(bool bFlipped)
{
    CMath_VectorSpace B;
    B.Reset();
    if (bFlipped)
    {
        // Right and front are both negated while up keeps its reset value. Negating two axes is a
        // rotation; negating one alone would mirror the frame.
        B.kRight = CMath_Vector3(-1.0f, 0.0f, 0.0f);
        B.kFront = CMath_Vector3(0.0f, 0.0f, -1.0f);
    }
    return B;
}

// Position samples are absolute, so each one becomes a key in the three channels without reference
// to the one before.
void KeyPositions(const Ase::CASEAnimation& a, const Ase::CASEScene& s, bool bFlipped, Channel* lpChannels)
{
    for (unsigned long k = 0; k < a.aPositions.GetNumItems(); ++k)
    {
        const Ase::CASEAnimationNode& p = *a.aPositions[k];
        CMath_Vector3 v = CDialog_EntityDesign::MaxUnitsToVector(p.vValue);
        // This is the same half turn as in BaseFrame, applied to a point: (2, 5, 3) becomes (-2,
        // 5, -3). The two must agree, or a flipped root would move one way and face another.
        if (bFlipped)
            v.x = -v.x, v.z = -v.z;
        AddScalarKeys(lpChannels, AseTicksToSeconds(p.dwTime, s.dwFrameSpeed, s.dwTicksPerFrame), v);
    }
}

// Each sample turns relative to the previous one: the turns accumulate.
void KeyRotations(const Ase::CASEAnimation& a, const Ase::CASEScene& s, const CMath_VectorSpace& B, Channel* lpChannels)
{
    // Starts at no rotation and lives across the whole loop. Two samples of 0.5 about the same
    // axis key the object at 0.5 and then at 1.0, so leaving out a sample would falsify those
    // after it.
    CMath_Matrix4x4 A = MatrixIdentity();
    for (unsigned long k = 0; k < a.aRotations.GetNumItems(); ++k)
    {
        const Ase::CASEAnimationNodeRot& r = *a.aRotations[k];
        // The new turn is multiplied on the right. Matrix products do not commute, so swapping the
        // factors changes the result as soon as the axes differ.
        A = A * MatrixAxisRotate(CDialog_EntityDesign::MaxToVector(r.vAxis), r.fAngle);
        const float t = AseTicksToSeconds(r.dwTime, s.dwFrameSpeed, s.dwTicksPerFrame);
        const CMath_Vector3 kAxes[3] = {CMath_Vector3(1, 0, 0), CMath_Vector3(0, 1, 0), CMath_Vector3(0, 0, 1)};
        for (int i = 0; i < 3; ++i)
            AddScalarKeys(lpChannels + 3 * i, t, CDialog_EntityDesign::GlobalToLocal(PushInMatrix(kAxes[i], A), B));
    }
}

// The object's group and its twelve lines, made in the set itself: the
// sequencer's own CreateGroup and CreateLine redo the scroll bar on every
// call, which the import does once at its end.
void ImportObject(const Ase::CASEGeomObject& o, const Ase::CASEScene& s, CSys_ChannelSetData* lpSet, int bFlip)
{
    Group* g = lpSet->GetGroups()->Add();
    if (!g)
        return;
    // The title is the node name as cleaned by AseNodeNameCallback when the caller has run it, as
    // OnFile does.
    g->kTitle = o.strName.Get() ? o.strName.Get() : L"";
    g->kDescription = L"Imported mesh animation track.";
    g->dwIcon = TrackIcon, g->dwSkin = TrackSkin, g->dwType = TrackType;
    // Only an object without a parent is turned, and only when bFlip is exactly 1; objects with a
    // parent are keyed as read.
    const bool bFlipped = bFlip == 1 && o.strParent.IsClear();
    Channel kChannels[NumTrackLines];
    // The step covers the larger of the two sample counts, so a channel need not grow again and
    // again while it is filled. The added 1 keeps it above zero for an object without samples.
    for (Channel& c : kChannels)
        c.GetData()->SetGrowStep(1 + Max(o.Animation.aPositions.GetNumItems(), o.Animation.aRotations.GetNumItems()));
    KeyPositions(o.Animation, s, bFlipped, kChannels);
    KeyRotations(o.Animation, s, BaseFrame(bFlipped), kChannels + 3);
    // A line is made even when its channel got no keys, so a group keeps the same twelve titles in
    // the same order whether or not the object moves.
    for (unsigned long l = 0; l < NumTrackLines; ++l)
        if (Line* lpLine = g->kLines.Add())
        {
            lpLine->kTitle = kTrackLines[l];
            lpLine->dwControllerType = CSys_ChannelSetData::Controller_FloatTCB;
            lpLine->dwSkin = TrackSkin;
            *lpLine->kChannel.GetData() = std::move(*kChannels[l].GetData());
        }
}

// A null text equals nothing, not even another null, so a missing name cannot match a missing
// name.
bool SameText(const wchar_t* a, const wchar_t* b) { return a && b && std::wcscmp(a, b) == 0; }
} // namespace

// [SECTION] Times and names

float AseTicksToSeconds(unsigned long dwTicks, unsigned long dwFrameSpeed, unsigned long dwTicksPerFrame)
{
    // Ticks per second are frames per second times ticks per frame: 30 x 160 gives 4800, and tick
    // 2400 lies at 0.5 s. The rate must not be zero; ImportAnimationFromAse tests the same 32-bit
    // product before any key is made.
    const unsigned long dwRate = static_cast<unsigned long>(static_cast<uint32_t>(dwFrameSpeed * dwTicksPerFrame));
    return static_cast<float>(dwTicks) / static_cast<float>(dwRate);
}

// Shortens "right" to "r" and "left" to "l", drops quotation marks and then cuts trailing digits:
// "arm_left01" becomes "arm_l". Only lower case matches, and inside words too, so "bright" becomes
// "br". Names that differ only in their final number end up the same.
Result CDialog_EntityDesign::AseNodeNameCallback(CSys_String& kName, unsigned long, void*, void*)
{
    const wchar_t* lpOld = kName.Get();
    if (!lpOld || !lpOld[0])
        return Res_Ok;
    std::wstring s;
    for (const wchar_t* c = lpOld; *c && s.size() < MaxNodeName; ++c)
    {
        // Four letters are skipped here and the fifth by the loop's own step. The comparison stops
        // at the terminating null, so a name ending in "r" is not read past its end.
        if (c[0] == L'r' && std::wcsncmp(c + 1, L"ight", 4) == 0)
            s += L'r', c += 4;
        else if (c[0] == L'l' && std::wcsncmp(c + 1, L"eft", 3) == 0)
            s += L'l', c += 3;
        else if (c[0] != L'"')
            s += c[0];
    }
    // The log shows the name before its final digits are cut, so the numbered original can still
    // be told apart there.
    if (!s.empty() && Log)
        Log->Write(Log_Normal, L"ase node: [%s]", s.c_str());
    // A name made only of digits ends up empty.
    while (!s.empty() && s.back() >= L'0' && s.back() <= L'9')
        s.pop_back();
    kName = s.c_str();
    return Res_Ok;
}

// [SECTION] ImportAnimationFromAse

Result CDialog_EntityDesign::ImportAnimationFromAse(CFileFormat_Ase& kScene, CGui_Sequencer* lpSequencer, int bFlip)
{
    if (!lpSequencer)
        return Res_Error;
    const Ase::CASEScene& s = kScene.Scene;
    // The tests come before the set is destroyed, so a refused scene leaves the sequencer's tracks
    // as they were. The product is tested as well because it can wrap to zero in 32 bits while
    // both factors are not zero.
    if (s.dwFrameSpeed == 0 || static_cast<uint32_t>(s.dwFrameSpeed * s.dwTicksPerFrame) == 0)
    {
        if (Log)
            Log->Write(Log_Error,
                       L"ase animation: frame speed %lu and %lu ticks per frame give no time; nothing imported",
                       s.dwFrameSpeed, s.dwTicksPerFrame);
        return Res_Error;
    }
    CSys_ChannelSetData* lpSet = lpSequencer->GetSetData();
    if (!lpSet)
        return Res_Error;
    // The import replaces the tracks and does not add to them. This is also what keeps files apart
    // when the batch conversion reuses one sequencer.
    lpSet->Destroy();
    const unsigned long n = kScene.aGeomObjects.GetNumItems();
    for (unsigned long i = 0; i < n; ++i)
        ImportObject(*kScene.aGeomObjects[i], s, lpSet, bFlip);
    // Last frame 90 at 30 frames per second gives a range of 3 seconds. A scene without objects
    // leaves the range unchanged, though its old tracks are gone.
    if (n)
        lpSequencer->SetMaxRange(static_cast<float>(s.dwLastFrame) / static_cast<float>(s.dwFrameSpeed));
    lpSequencer->SyncScrollbar();
    return Res_Ok;
}

// [SECTION] ConvertAseFilesToAnimations

Result CTree::OnFile(const wchar_t* lpFolder, const wchar_t* lpName, const wchar_t* lpExtension, void* lpUserData)
{
    // Reached through StartParsing with the SUserData of ConvertAseFilesToAnimations. The method
    // answers Res_Ok on failures too, so a file that cannot be converted is passed over without
    // reporting an error to the parser.
    SUserData* u = static_cast<SUserData*>(lpUserData);
    // Only scene exports: the ".animation" files written beside them, or any
    // other file, would read as empty scenes and be overwritten.
    if (!u || !u->lpSequencer || !u->lpPanel || !lpExtension || _wcsicmp(lpExtension, L".ase") != 0)
        return Res_Ok;
    const std::wstring kPath = std::wstring(lpFolder) + L"\\" + lpName;
    wchar_t szFolder[CFile_System::BufferSize], szTitle[CFile_System::BufferSize];
    if (CFile_System::PathFromString(CFile_System::Path_DriveAndFolder, kPath.c_str(), szFolder) != Res_Ok ||
        CFile_System::PathFromString(CFile_System::Path_Name, kPath.c_str(), szTitle) != Res_Ok)
        return Res_Ok;
    // The parts are joined without a separator, so the folder must end in one and the title must
    // come without its extension: "C:\a\" and "walk" give "C:\a\walk.animation". An existing file
    // of that name is the target of the save.
    const std::wstring kOutput = std::wstring(szFolder) + szTitle + L".animation";
    CFileFormat_Ase kScene;
    if (kScene.LoadFromFile(kPath.c_str(), nullptr) != Res_Ok)
        return Res_Ok;
    if (Log)
        Log->Write(Log_Header3, L"ase file loaded: [%s]", kPath.c_str());
    // The names must be cleaned before the import, because ImportObject copies them into the group
    // titles.
    kScene.ParseNodeNames(&CDialog_EntityDesign::AseNodeNameCallback, nullptr);
    if (u->lpPanel->ImportAnimationFromAse(kScene, u->lpSequencer, 0) != Res_Ok)
        return Res_Ok;
    if (CSys_ChannelSetData* lpSet = u->lpSequencer->GetSetData())
    {
        // The keys are moved first and the length read afterwards. It replaces the range that the
        // import took from the scene's last frame, so the saved range fits the moved keys.
        lpSet->Keys_MoveToStart();
        u->lpSequencer->SetMaxRange(lpSet->GetLength());
    }
    if (u->lpSequencer->SaveToFile(kOutput.c_str()) == Res_Ok)
    {
        if (Log)
            Log->Write(Log_Normal, L"...converted animation: [%s]", kOutput.c_str());
    }
    else if (Log)
        Log->Write(Log_Error, L"ase animation: cannot write %s", kOutput.c_str());
    return Res_Ok;
}

// The folder of a chosen file, without its final separator ("" for none).
std::wstring AnimationFolderOf(const wchar_t* lpPath)
{
    wchar_t szFolder[CFile_System::BufferSize];
    if (!lpPath || CFile_System::PathFromString(CFile_System::Path_DriveAndFolder, lpPath, szFolder) != Res_Ok)
        return std::wstring();
    // One final separator is removed, since OnFile puts its own backslash between folder and name:
    // "C:\a\walk.ase" gives "C:\a".
    std::wstring k(szFolder);
    if (!k.empty() && (k.back() == L'\\' || k.back() == L'/'))
        k.pop_back();
    return k;
}

Result CDialog_EntityDesign::ConvertAseFilesToAnimations(const wchar_t* lpPath, CGui_Sequencer* lpSequencer)
{
    if (Log)
        Log->Write(Log_Header3, L"Converting ASE Animations");
    const std::wstring kFolder = AnimationFolderOf(lpPath);
    // A null path, or one without a folder, converts nothing and still answers Res_Ok.
    if (kFolder.empty())
        return Res_Ok;
    CTree kTree;
    // The data sits on the stack and is handed to OnFile by address, so it must outlive the parse.
    // A null sequencer is accepted here but makes OnFile skip the files.
    CTree::SUserData kData = {lpSequencer, this};
    unsigned long dwCount = 0;
    kTree.StartParsing(kFolder.c_str(), CFile_TreeParser::Flag_Files, &dwCount, &kData);
    return Res_Ok;
}

// [SECTION] AddKeysToEmptyLines

namespace
{
// The workspace's vector argument of a forced line ("vs_position" for
// "position"), or null for a line that gets none.
const wchar_t* ForcedVector(const wchar_t* lpLine)
{
    // Whole titles are compared, so the scalar lines of an ASE import, such as "position_x" or
    // "vs_up_y", get no forced keys.
    if (SameText(lpLine, L"position"))
        return L"vs_position";
    for (const wchar_t* lpAxis : {L"vs_right", L"vs_up", L"vs_front"})
        if (SameText(lpLine, lpAxis))
            return lpAxis;
    return nullptr;
}

// Adds one key at time 0 for each "Entity" node whose nodename equals the group's title. Two such
// nodes give two keys at the same time, no match gives none, and a null graph is passed over.
void AddGraphKeys(CDialog_EntityDesign::Graph* g, const wchar_t* lpGroup, const wchar_t* lpVector, Channel& kChannel)
{
    const std::wstring v(lpVector);
    for (unsigned long i = 0; g && i < g->GetNumItems(); ++i)
    {
        CDialog_EntityDesign::Graph::Node* lpNode = g->GetNode(i);
        if (!lpNode || !IsNodeOfType(lpNode, L"Entity") ||
            !SameText(ScanNodeArgument_String(lpNode, L"nodename", 0), lpGroup))
            continue;
        if (Channel::SData* k = kChannel.GetData()->Add())
        {
            k->fTime = 0.0f;
            // The components are separate arguments of the node: for "vs_position" they are
            // vs_position_x, vs_position_y and vs_position_z.
            k->fValue[0] = ScanNodeArgument_Float(lpNode, (v + L"_x").c_str(), 0);
            k->fValue[1] = ScanNodeArgument_Float(lpNode, (v + L"_y").c_str(), 0);
            k->fValue[2] = ScanNodeArgument_Float(lpNode, (v + L"_z").c_str(), 0);
            k->fValue[3] = 0.0f;
        }
    }
}
} // namespace

// Gives empty vector lines a starting key from the design graph's current values. The first
// argument is not used.
Result CDialog_EntityDesign::AddKeysToEmptyLines(const wchar_t*, CGui_Sequencer* lpSequencer)
{
    CSys_ChannelSetData* lpSet = lpSequencer ? lpSequencer->GetSetData() : nullptr;
    if (!lpSet)
        return Res_Error;
    for (unsigned long g = 0; g < lpSet->GetNumGroups(); ++g)
        for (unsigned long l = 0; l < lpSet->GetNumLines(g); ++l)
        {
            const unsigned long dwKeys = lpSet->GetNumLineChannelNodes(g, l);
            const wchar_t* lpGroup = lpSet->GetGroupName(g);
            const wchar_t* lpLine = lpSet->GetLineName(g, l);
            if (Log)
                Log->Write(Log_Normal, L"group %d [%s] line %d [%s] keys %d", static_cast<int>(g),
                           lpGroup ? lpGroup : L"", static_cast<int>(l), lpLine ? lpLine : L"",
                           static_cast<int>(dwKeys));
            const wchar_t* lpVector = ForcedVector(lpLine);
            // Lines that already have keys are left alone, so a second run does not add to those
            // filled by the first.
            if (dwKeys || !lpVector)
                continue;
            // The channel is fetched into a local object, extended and written back; without
            // SetLineChannel the new keys would stay in the local one.
            Channel kChannel;
            lpSet->GetLineChannel(g, l, &kChannel);
            AddGraphKeys(GetGraph(), lpGroup, lpVector, kChannel);
            lpSet->SetLineChannel(g, l, &kChannel);
        }
    return Res_Ok;
}
