// Animation sets, their block form and channel evaluation.
#include "core_animation_set.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_math_text.h"
#include "core_system_channelset.h"
#include "core_system_text.h"

#include <cwchar>

namespace
{
// The value after a keyword, or null when the line does not start with it.
const wchar_t* Value(const wchar_t* lpKeyword, const wchar_t* lpLine)
{
    // Matches and skips in one call, so the load loops can test for null and use the text in the
    // same condition.
    return RecognizeWord(lpKeyword, lpLine) ? Math_SkipKeyword(lpLine, wcslen(lpKeyword)) : nullptr;
}
} // namespace

CEngine_AnimationObject::~CEngine_AnimationObject() {}
Result CEngine_AnimationObject::LinkAnimations() { return Res_Ok; }
Result CEngine_AnimationObject::UpdateAnimations(float) { return Res_Ok; }

CEngine_AnimationSet::CChannel::CChannel() : dwControllerType(Controller_FloatTCB) {}
CEngine_AnimationSet::CChannel::~CChannel() {}

Result CEngine_AnimationSet::CChannel::Destroy()
{
    kName.Clear();
    dwControllerType = Controller_FloatTCB;
    kKeys.DeleteAll();
    return Res_Ok;
}

Result CEngine_AnimationSet::CChannel::Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    // Clearing first means that a null parser still leaves an empty channel, and that keys of an
    // earlier load are not mixed with the new ones.
    Destroy();
    if (!lpParser)
        return Res_Ok;
    wchar_t szLine[Parser_LineSize];
    while (lpParser->GetBlockLine(szLine))
    {
        const wchar_t* v;
        // Lines that match neither keyword are skipped. The addfloatcontroller: line carries no
        // value itself; the keys follow it, and kKeys.Load reads them from the same parser before
        // this loop goes on.
        if ((v = Value(L"setnodeparam:", szLine)))
            kName = v;
        else if (RecognizeWord(L"addfloatcontroller:", szLine))
            kKeys.Load(lpParser, lpCallback);
    }
    return Res_Ok;
}

// Writes the form that Load reads back: the name, then the keyword line and right after it the
// keys. The controller type is not written, so saving a type 1 channel and loading it gives type
// 0.
Result CEngine_AnimationSet::CChannel::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver)
        return Res_Ok;
    lpSaver->StartBlock();
    lpSaver->Write(0, L"setnodeparam: %s", kName.Get());
    lpSaver->Write(0, L"addfloatcontroller:");
    kKeys.Save(lpSaver);
    lpSaver->EndBlock();
    return Res_Ok;
}

CEngine_AnimationSet::CGroup::CGroup() : dwType(0xFFFFFFFFul) {}
CEngine_AnimationSet::CGroup::~CGroup() {}

// Unlike the channel's Load this one clears nothing: channels read here are added to those the
// group already holds, and a name or type that has no line keeps its value.
// CEngine_AnimationSet::Load calls it on a group it has just added, so nothing is there before.
Result CEngine_AnimationSet::CGroup::Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    if (!lpParser)
        return Res_Ok;
    wchar_t szLine[Parser_LineSize];
    while (lpParser->GetBlockLine(szLine))
    {
        const wchar_t* v;
        if ((v = Value(L"setname:", szLine)))
            kName = v;
        else if ((v = Value(L"settype:", szLine)))
            dwType = static_cast<unsigned long>(std::wcstoul(v, nullptr, 10));
        else if (RecognizeWord(L"addchannel:", szLine))
        {
            if (CChannel* lpChannel = kChannels.Add())
                lpChannel->Load(lpParser, lpCallback);
        }
    }
    return Res_Ok;
}

Result CEngine_AnimationSet::CGroup::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver)
        return Res_Ok;
    lpSaver->StartBlock();
    lpSaver->Write(0, L"setname: %s", kName.Get());
    // The type is written signed and read back by wcstoul, which wraps a minus sign into the
    // unsigned range. The unset type 0xFFFFFFFF is saved as -1 and loads as 0xFFFFFFFF again with
    // the 32-bit long of Windows.
    lpSaver->Write(0, L"settype: %d", static_cast<int>(dwType));
    for (unsigned long i = 0; i < kChannels.GetNumItems(); ++i)
    {
        lpSaver->Write(0, L"addchannel:");
        kChannels[i]->Save(lpSaver);
    }
    lpSaver->EndBlock();
    return Res_Ok;
}

// Clears the cursor along with the pointer, because an interval index means nothing for another
// channel's keys.
Result CEngine_AnimationSet::CAnimation_Handle::Destroy()
{
    lpChannel = nullptr;
    dwCachedIndex = Channel_NoCursor;
    return Res_Ok;
}

Result CEngine_AnimationSet::CAnimation_Handle::GetFloat(float& fOut, float fTime)
{
    if (!lpChannel || lpChannel->dwControllerType != Controller_FloatTCB)
        return Res_Error;
    // Index 3 picks the value among a key's four floats; 0 to 2 hold tension, continuity and bias.
    // The cursor goes along so that the search can start from the interval of the previous call.
    fOut = lpChannel->kKeys.GetTCBInterpolation(fTime, 3, dwCachedIndex);
    return Res_Ok;
}

Result CEngine_AnimationSet::CAnimation_Handle::GetVector(CMath_Vector4& vOut, float fTime)
{
    if (!lpChannel || lpChannel->dwControllerType != Controller_FloatLinear4)
        return Res_Error;
    // Most reads fall strictly inside the interval used last time.
    const TArray<TChannelList<float, 4>::SData>& kKeys = *lpChannel->kKeys.GetData();
    // The interval needs a key at both ends, so the last key cannot be its start. Without a
    // cursor, or when the list has become too short for it, the general lookup further down does
    // the work.
    if (dwCachedIndex != Channel_NoCursor && dwCachedIndex + 1 < kKeys.GetNumItems())
    {
        const TChannelList<float, 4>::SData* a = kKeys[dwCachedIndex];
        const TChannelList<float, 4>::SData* b = a + 1;
        // Both bounds are strict, so b lies later than a and the division cannot be by zero. A
        // time exactly on a key, or outside the interval, goes to the general lookup, which also
        // handles the ends.
        if (a->fTime < fTime && fTime < b->fTime)
        {
            // With keys at 1.0 and 3.0 seconds and a time of 1.5, s is 0.5 / 2.0 = 0.25; values 10
            // and 20 then blend to 12.5.
            float s = (fTime - a->fTime) / (b->fTime - a->fTime);
            vOut.x = a->fValue[0] + s * (b->fValue[0] - a->fValue[0]);
            vOut.y = a->fValue[1] + s * (b->fValue[1] - a->fValue[1]);
            vOut.z = a->fValue[2] + s * (b->fValue[2] - a->fValue[2]);
            vOut.w = a->fValue[3] + s * (b->fValue[3] - a->fValue[3]);
            return Res_Ok;
        }
    }
    TChannelList<float, 4>::SData kValue;
    lpChannel->kKeys.GetLinearInterpolationAll(fTime, kValue, dwCachedIndex);
    vOut = CMath_Vector4(kValue.fValue);
    return Res_Ok;
}

TChannelList<float, 4>* CEngine_AnimationSet::CAnimation_Handle::GetFloatChannel4() const
{
    return lpChannel && lpChannel->dwControllerType == Controller_FloatTCB ? &lpChannel->kKeys : nullptr;
}

int CEngine_AnimationSet::CAnimation_Handle::GetControlerType() const
{
    return lpChannel ? static_cast<int>(lpChannel->dwControllerType) : -1;
}

CEngine_AnimationSet::CEngine_AnimationSet() : fLength(5.0f) {}
CEngine_AnimationSet::~CEngine_AnimationSet() { kGroups.DeleteAll(); }

Result CEngine_AnimationSet::Destroy()
{
    fLength = 5.0f;
    kGroups.DeleteAll();
    return Res_Ok;
}

Result CEngine_AnimationSet::CreateFromParser(CFile_Parser* lpParser, unsigned long)
{
    // Cleared before the parser is checked, so a failed read leaves an empty set of length 5.0 and
    // not the earlier content.
    Destroy();
    if (!lpParser)
        return Res_Error;
    CSys_ChannelSetData kData;
    if (kData.Load(lpParser, nullptr) != Res_Ok)
        return Res_Error;
    return CreateFromChannelSetData(&kData);
}

Result CEngine_AnimationSet::CreateFromChannelSetData(const CSys_ChannelSetData* lpData)
{
    Destroy();
    if (!lpData)
        return Res_Error;
    fLength = lpData->GetLength();
    for (unsigned long g = 0; g < lpData->GetNumGroups(); ++g)
    {
        CSys_ChannelSetData::CGroup* lpSource = lpData->GetGroup(g);
        CGroup* lpGroup = kGroups.Add();
        if (!lpGroup)
            return Res_Error;
        lpGroup->kName = lpSource->kTitle.Get();
        lpGroup->dwType = lpSource->dwType;
        for (unsigned long l = 0; l < lpSource->kLines.GetNumItems(); ++l)
        {
            CSys_ChannelSetData::CLine* lpLine = lpSource->kLines[l];
            // Lines without keys get no channel. Channel numbers can therefore differ from line
            // numbers, and GetHandle reports such a name as missing instead of giving an unbound
            // handle.
            if (lpLine->kChannel.GetData()->GetNumItems() == 0)
                continue;
            CChannel* lpChannel = lpGroup->kChannels.Add();
            if (!lpChannel)
                return Res_Error;
            lpChannel->kName = lpLine->kTitle.Get();
            lpChannel->dwControllerType = lpLine->dwControllerType;
            // The keys are copied because the data they come from may be a local object, as in
            // CreateFromParser.
            lpChannel->kKeys = lpLine->kChannel;
        }
    }
    return Res_Ok;
}

Result CEngine_AnimationSet::Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    // Destroy puts the length back to 5.0, which stays when the block has no setlength: line.
    Destroy();
    if (!lpParser)
        return Res_Ok;
    wchar_t szLine[Parser_LineSize];
    while (lpParser->GetBlockLine(szLine))
    {
        const wchar_t* v;
        if ((v = Value(L"setlength:", szLine)))
            Math_ScanFloats(v, &fLength, 1);
        else if (RecognizeWord(L"addgroup:", szLine))
        {
            if (CGroup* lpGroup = kGroups.Add())
                lpGroup->Load(lpParser, lpCallback);
        }
    }
    return Res_Ok;
}

Result CEngine_AnimationSet::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver)
        return Res_Ok;
    lpSaver->StartBlock();
    lpSaver->Write(0, L"setlength: %f", static_cast<double>(fLength));
    for (unsigned long i = 0; i < kGroups.GetNumItems(); ++i)
    {
        lpSaver->Write(0, L"addgroup:");
        kGroups[i]->Save(lpSaver);
    }
    lpSaver->EndBlock();
    return Res_Ok;
}

Result CEngine_AnimationSet::GetHandle(const wchar_t* lpGroup, const wchar_t* lpChannel, CAnimation_Handle& kHandle)
{
    kHandle.Destroy();
    if (!lpGroup || !lpChannel)
        return Res_Error;
    for (unsigned long g = 0; g < kGroups.GetNumItems(); ++g)
    {
        CGroup* lpFound = kGroups[g];
        if (wcscmp(lpFound->kName.Get(), lpGroup) != 0)
            continue;
        // Later groups of the same name are not searched.
        for (unsigned long c = 0; c < lpFound->kChannels.GetNumItems(); ++c)
        {
            CChannel* lpCandidate = lpFound->kChannels[c];
            if (wcscmp(lpCandidate->kName.Get(), lpChannel) != 0)
                continue;
            // A handle is thus bound only to a channel that has keys at that moment; the
            // evaluators do not test for an empty list themselves.
            if (lpCandidate->kKeys.GetData()->GetNumItems())
                kHandle.lpChannel = lpCandidate;
            return Res_Ok;
        }
        return Res_Error;
    }
    return Res_Error;
}

// Writes the four values only; the key's time stays as it was. On a float controller key the same
// places hold tension, continuity, bias and value.
Result SetVector4ToChannelNode(TChannelList<float, 4>::SData* lpKey, const CMath_Vector4& v)
{
    if (!lpKey)
        return Res_Error;
    lpKey->fValue[0] = v.x;
    lpKey->fValue[1] = v.y;
    lpKey->fValue[2] = v.z;
    lpKey->fValue[3] = v.w;
    return Res_Ok;
}

CMath_Vector4 GetVector4FromChannelNode(const TChannelList<float, 4>::SData* lpKey)
{
    return lpKey ? CMath_Vector4(lpKey->fValue) : CMath_Vector4(0, 0, 0, 1);
}

Result SetVector3ToChannelNode(TChannelList<float, 3>::SData* lpKey, const CMath_Vector3& v)
{
    if (!lpKey)
        return Res_Error;
    lpKey->fValue[0] = v.x;
    lpKey->fValue[1] = v.y;
    lpKey->fValue[2] = v.z;
    return Res_Ok;
}

CMath_Vector3 GetVector3FromChannelNode(const TChannelList<float, 3>::SData* lpKey)
{
    return lpKey ? CMath_Vector3(lpKey->fValue[0], lpKey->fValue[1], lpKey->fValue[2]) : CMath_Vector3(0, 0, 0);
}

Result SetColorToChannelNode(TChannelList<float, 4>::SData* lpKey, const CMath_Color& c)
{
    if (!lpKey)
        return Res_Error;
    lpKey->fValue[0] = c.r;
    lpKey->fValue[1] = c.g;
    lpKey->fValue[2] = c.b;
    lpKey->fValue[3] = c.a;
    return Res_Ok;
}

CMath_Color GetColorFromChannelNode(const TChannelList<float, 4>::SData* lpKey)
{
    return lpKey ? CMath_Color(lpKey->fValue) : CMath_Color(0, 0, 0, 1);
}
