// CSys_ChannelSetData: the stored form of keyed animation data. Named groups
// hold named lines; each line holds one keyframe channel of four values.
#pragma once

#include "core_file_ioobject.h"
#include "core_system_string.h"
#include "core_templates.h"
#include "core_templates_channel.h"

enum : unsigned long { ChannelSet_None = 0xFFFFFFFFul };

class CORE_API CSys_ChannelSetData : public CFile_IOObject
{
public:
    // Controller types of a line.
    enum { Controller_FloatTCB, Controller_FloatLinear4, Controller_Int, Controller_String, Controller_Bool };

    class CORE_API CLine : public CFile_IOObject
    {
    public:
        CLine();
        ~CLine() override;
        Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
        Result Save(CFile_Saver* lpSaver) override;

        CSys_String kTitle;
        unsigned long dwSkin;
        unsigned long dwControllerType;
        TChannelList<float, 4> kChannel;
        unsigned long dwFlags;
    };

    class CORE_API CGroup : public CFile_IOObject
    {
    public:
        CGroup();
        ~CGroup() override;
        Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
        Result Save(CFile_Saver* lpSaver) override;
        // Back to the state after construction.
        Result Reset();

        CSys_String kTitle;
        CSys_String kDescription;
        // Four characters, the first in the highest byte.
        unsigned long dwType;
        unsigned long dwIcon;
        unsigned long dwSkin;
        TPArray<CLine> kLines;
        unsigned long dwFlags;
    };

    CSys_ChannelSetData();
    ~CSys_ChannelSetData() override;

    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    Result Save(CFile_Saver* lpSaver) override;

    // Index errors give ChannelSet_None, null or 0.
    unsigned long GetNumGroups() const;
    const wchar_t* GetGroupName(unsigned long dwGroup) const;
    unsigned long GetGroupType(unsigned long dwGroup) const;
    unsigned long GetNumLines(unsigned long dwGroup) const;
    const wchar_t* GetLineName(unsigned long dwGroup, unsigned long dwLine) const;
    unsigned long GetLineControllerType(unsigned long dwGroup, unsigned long dwLine) const;
    unsigned long GetNumLineChannelNodes(unsigned long dwGroup, unsigned long dwLine) const;
    Result GetLineChannel(unsigned long dwGroup, unsigned long dwLine, TChannelList<float, 4>* lpChannel) const;
    Result SetLineChannel(unsigned long dwGroup, unsigned long dwLine, const TChannelList<float, 4>* lpChannel);

    float GetLength() const { return fLength; }
    Result SetLength(float fValue);
    // Shifts every key so the earliest lies at 0; the length becomes the
    // latest key time. Nothing changes without keys.
    Result Keys_MoveToStart();
    Result Destroy();

    // The groups themselves, for editors and loaders.
    TPArray<CGroup>* GetGroups() { return &kGroups; }
    CGroup* GetGroup(unsigned long dwGroup) const { return kGroups.Get(dwGroup); }
    CLine* GetLine(unsigned long dwGroup, unsigned long dwLine) const;

private:
    TPArray<CGroup> kGroups;
    float fLength;
};
