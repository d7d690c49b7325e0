// Animation sets: named groups of named keyframe channels, loaded from
// channel-set data, and the handles through which owners evaluate a channel.
//
// Times are seconds. A channel's keys hold a time and four floats: for the
// float controller (type 0) tension, continuity, bias and the value, read by
// the TCB spline; for the four-value controller (type 1) four values read
// linearly. Other controller types are kept but not evaluated. Handles point
// into the set and own nothing: the holder keeps the set alive through a
// resource reference, and rebinds after the set is reloaded.
#pragma once

#include "core_animation_object.h"
#include "core_api.h"
#include "core_file_ioobject.h"
#include "core_math_color.h"
#include "core_math_vector.h"
#include "core_system_string.h"
#include "core_templates.h"
#include "core_templates_channel.h"

class CSys_ChannelSetData;

class CORE_API CEngine_AnimationSet : public CEngine_Animation_System_Object, public CFile_IOObject
{
public:
    enum { Controller_FloatTCB = 0, Controller_FloatLinear4 = 1 };

    // One animated parameter. Load reads the set's own block form, which
    // does not store the controller type: a loaded channel has type 0.
    class CORE_API CChannel : public CFile_IOObject
    {
    public:
        CChannel();
        ~CChannel() override;
        Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
        Result Save(CFile_Saver* lpSaver) override;
        // Empty name, type 0, no keys.
        Result Destroy();

        CSys_String kName;
        unsigned long dwControllerType;
        TChannelList<float, 4> kKeys;
    };

    class CORE_API CGroup : public CFile_IOObject
    {
    public:
        CGroup();
        ~CGroup() override;
        Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
        Result Save(CFile_Saver* lpSaver) override;
        Result Destroy() { return Res_Ok; }

        CSys_String kName;
        // -1 after construction; from channel-set data its type code.
        unsigned long dwType;
        TPArray<CChannel> kChannels;
    };

    // A bound channel and the key interval last used, so that evaluations at
    // rising times skip the search. Evaluating an unbound handle, or one of
    // the other controller type, gives 0 and leaves the output unchanged.
    class CORE_API CAnimation_Handle
    {
    public:
        CAnimation_Handle() : lpChannel(nullptr), dwCachedIndex(Channel_NoCursor) {}
        ~CAnimation_Handle() {}
        Result Destroy();

        // Type 0: the TCB value at the time; 1.
        Result GetFloat(float& fOut, float fTime);
        // Type 1: the four values interpolated linearly as x, y, z, w; before
        // the first key the first key's values, after the last the last's; 1.
        Result GetVector(CMath_Vector4& vOut, float fTime);
        // The keys of a bound type-0 channel, else null.
        TChannelList<float, 4>* GetFloatChannel4() const;
        // The bound channel's controller type, -1 when unbound.
        int GetControlerType() const;
        int IsValid() const { return lpChannel != nullptr; }

        CChannel* GetChannel() const { return lpChannel; }
        unsigned long GetCachedIndex() const { return dwCachedIndex; }

    private:
        friend class CEngine_AnimationSet;
        CChannel* lpChannel;
        unsigned long dwCachedIndex;
    };

    CEngine_AnimationSet();
    ~CEngine_AnimationSet() override;
    CEngine_AnimationSet(const CEngine_AnimationSet&) = delete;
    CEngine_AnimationSet& operator=(const CEngine_AnimationSet&) = delete;

    // Clears the set and builds it from channel-set data read from the
    // parser; the flags are not used. 0 when no data could be read (a null
    // parser), else CreateFromChannelSetData's result. Unknown lines are
    // skipped: a damaged file gives the groups that were recognised.
    Result CreateFromParser(CFile_Parser* lpParser, unsigned long dwFlags);
    // Clears the set; null: 0. Else the length, one group per data group
    // (title and type code) and one channel per line that has keys (title,
    // controller type, a copy of the keys); 1.
    Result CreateFromChannelSetData(const CSys_ChannelSetData* lpData);

    // The set's own block form ("setlength:", "addgroup:"); both give 1.
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    Result Save(CFile_Saver* lpSaver) override;
    // Length 5.0, no groups; 1.
    Result Destroy();
    // The resource manager's device turn; sets hold nothing of a device.
    Result Invalidate() { return Res_Ok; }
    Result Restore() { return Res_Ok; }

    // Unbinds the handle, then looks up the first group of that name and in
    // it the first channel of that name: 0 when either is missing, else 1.
    // The handle is bound only when the channel has keys, so a keyless
    // channel gives 1 with the handle left invalid.
    Result GetHandle(const wchar_t* lpGroup, const wchar_t* lpChannel, CAnimation_Handle& kHandle);

    float GetLength() const { return fLength; }
    Result SetLength(float fValue)
    {
        fLength = fValue;
        return Res_Ok;
    }
    TPArray<CGroup>* GetGroups() { return &kGroups; }

private:
    float fLength;
    TPArray<CGroup> kGroups;
};

// One key record of a channel list. The setters give 0 for a null key; the
// getters give (0, 0, 0, 1), (0, 0, 0) and (0, 0, 0, 1) for it.
CORE_API Result SetVector4ToChannelNode(TChannelList<float, 4>::SData* lpKey, const CMath_Vector4& v);
CORE_API CMath_Vector4 GetVector4FromChannelNode(const TChannelList<float, 4>::SData* lpKey);
CORE_API Result SetVector3ToChannelNode(TChannelList<float, 3>::SData* lpKey, const CMath_Vector3& v);
CORE_API CMath_Vector3 GetVector3FromChannelNode(const TChannelList<float, 3>::SData* lpKey);
CORE_API Result SetColorToChannelNode(TChannelList<float, 4>::SData* lpKey, const CMath_Color& c);
CORE_API CMath_Color GetColorFromChannelNode(const TChannelList<float, 4>::SData* lpKey);
