// Channel sets and their text form.
#include "core_system_channelset.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_math_text.h"
#include "core_system_text.h"
#include "core_templates_channel.h"

#include <cwchar>

namespace
{
// Indexed by the Controller_ values of the header, so both must keep the same order. Save writes
// the name at the index and Load turns a name back into its index.
const wchar_t* const kControllerNames[] = {L"float_tcb", L"float_linear4", L"int", L"string", L"bool"};
const unsigned long kNumControllers = sizeof(kControllerNames) / sizeof(kControllerNames[0]);

// The value after a keyword, or null when the line does not start with it.
const wchar_t* Value(const wchar_t* lpKeyword, const wchar_t* lpLine)
{
    return RecognizeWord(lpKeyword, lpLine) ? Math_SkipKeyword(lpLine, wcslen(lpKeyword)) : nullptr;
}

// Also reads back the negative numbers Save writes for large values. ChannelSet_None is saved as
// -1, and wcstoul negates the 1 in unsigned long, which gives 0xFFFFFFFF again.
unsigned long Unsigned(const wchar_t* lpText) { return static_cast<unsigned long>(std::wcstoul(lpText, nullptr, 10)); }

// Passes each key time by reference, group by group and line by line, so fn can read it or change
// it in place. Keys_MoveToStart uses it for both.
template <class F> void ForEachKey(TPArray<CSys_ChannelSetData::CGroup>& kGroups, F fn)
{
    for (unsigned long g = 0; g < kGroups.GetNumItems(); ++g)
    {
        TPArray<CSys_ChannelSetData::CLine>& kLines = kGroups[g]->kLines;
        for (unsigned long l = 0; l < kLines.GetNumItems(); ++l)
        {
            TArray<TChannelList<float, 4>::SData>* lpKeys = kLines[l]->kChannel.GetData();
            for (unsigned long k = 0; k < lpKeys->GetNumItems(); ++k)
                fn((*lpKeys)[k]->fTime);
        }
    }
}
} // namespace

// ---------------------------------------------------------------------------
// CLine
// ---------------------------------------------------------------------------
CSys_ChannelSetData::CLine::CLine() : dwSkin(ChannelSet_None), dwControllerType(Controller_FloatTCB), dwFlags(0) {}
CSys_ChannelSetData::CLine::~CLine() {}

// Writes one block of keyword lines that CLine::Load recognizes by the same keywords. A keyword
// changed here must change there as well. A null saver writes nothing and still counts as success.
Result CSys_ChannelSetData::CLine::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver)
        return Res_Ok;
    lpSaver->StartBlock();
    lpSaver->Write(0, L"addtitle: %s", kTitle.Get());
    lpSaver->Write(0, L"addskin: %d", static_cast<int>(dwSkin));
    lpSaver->Write(0, L"addflags: %d", static_cast<int>(dwFlags));
    // The check keeps the table index in range. A type outside the table is left out of the text.
    if (dwControllerType < kNumControllers)
        lpSaver->Write(0, L"addcontrollertype: %s", kControllerNames[dwControllerType]);
    lpSaver->Write(0, L"addchannel:");
    kChannel.Save(lpSaver);
    lpSaver->EndBlock();
    return Res_Ok;
}

// Clears the title, skin, flags and keys first, so a keyword absent from the text leaves its
// default. This happens before the null check, so a null parser also empties the line.
Result CSys_ChannelSetData::CLine::Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    kTitle.Clear();
    dwSkin = ChannelSet_None;
    dwFlags = 0;
    kChannel.DeleteAll();
    if (!lpParser)
        return Res_Ok;
    wchar_t szLine[Parser_LineSize];
    // Keywords may come in any order, a repeated one overwrites the earlier value, and lines
    // matching no keyword are passed over.
    while (lpParser->GetBlockLine(szLine))
    {
        const wchar_t* v;
        if ((v = Value(L"addtitle:", szLine)))
            kTitle = v;
        else if ((v = Value(L"addskin:", szLine)))
            dwSkin = Unsigned(v);
        else if ((v = Value(L"addflags:", szLine)))
            dwFlags = Unsigned(v);
        else if ((v = Value(L"addcontrollertype:", szLine)))
        {
            // A name outside the table leaves dwControllerType as it was. For a line just added by
            // CGroup::Load that is Controller_FloatTCB from the constructor.
            for (unsigned long i = 0; i < kNumControllers; ++i)
                if (RecognizeWord(kControllerNames[i], v))
                    dwControllerType = i;
        }
        else if (RecognizeWord(L"addchannel:", szLine))
            kChannel.Load(lpParser, lpCallback);
    }
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// CGroup
// ---------------------------------------------------------------------------
CSys_ChannelSetData::CGroup::CGroup() : dwType(ChannelSet_None), dwIcon(ChannelSet_None), dwSkin(ChannelSet_None), dwFlags(0)
{
}
CSys_ChannelSetData::CGroup::~CGroup() {}

// Deletes the lines along with the plain fields, so pointers obtained from GetLine must not be
// used afterwards.
Result CSys_ChannelSetData::CGroup::Reset()
{
    kTitle.Clear();
    kDescription.Clear();
    dwType = dwIcon = dwSkin = ChannelSet_None;
    dwFlags = 0;
    return kLines.DeleteAll();
}

// Writes the group's own fields first and then one addline: keyword per line, each followed by the
// block that CLine::Save writes.
Result CSys_ChannelSetData::CGroup::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver)
        return Res_Ok;
    lpSaver->StartBlock();
    lpSaver->Write(0, L"addtitle: %s", kTitle.Get());
    lpSaver->Write(0, L"adddescription: %s", kDescription.Get());
    // Sends the code out as text from the highest byte down. For example 0x43414D52 becomes
    // "CAMR", and Load shifts the characters back in the same order.
    lpSaver->Write(0, L"addtype: %c%c%c%c", static_cast<wchar_t>((dwType >> 24) & 0xff),
                   static_cast<wchar_t>((dwType >> 16) & 0xff), static_cast<wchar_t>((dwType >> 8) & 0xff),
                   static_cast<wchar_t>(dwType & 0xff));
    lpSaver->Write(0, L"addicon: %d", static_cast<int>(dwIcon));
    lpSaver->Write(0, L"addskin: %d", static_cast<int>(dwSkin));
    lpSaver->Write(0, L"addflags: %d", static_cast<int>(dwFlags));
    for (unsigned long i = 0; i < kLines.GetNumItems(); ++i)
    {
        lpSaver->Write(0, L"addline:");
        kLines[i]->Save(lpSaver);
    }
    lpSaver->EndBlock();
    return Res_Ok;
}

// Resets the group before looking at the parser, so old lines never mix with loaded ones. Nested
// lines are read by CLine::Load from the same parser, and this loop goes on from where that stops.
Result CSys_ChannelSetData::CGroup::Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    Reset();
    if (!lpParser)
        return Res_Ok;
    wchar_t szLine[Parser_LineSize];
    while (lpParser->GetBlockLine(szLine))
    {
        const wchar_t* v;
        if ((v = Value(L"addtitle:", szLine)))
            kTitle = v;
        else if ((v = Value(L"adddescription:", szLine)))
            kDescription = v;
        else if ((v = Value(L"addtype:", szLine)))
        {
            // Up to four characters; a shorter text fills the low bytes with 0.
            unsigned long dwCode = 0;
            for (int i = 0; i < 4; ++i)
            {
                // Shifts the code up and puts the next character in the low byte. "AB" gives 0x41,
                // 0x4142, 0x414200 and 0x41420000. The pointer stays on the terminator once it is
                // reached, so short text is not read past its end.
                dwCode = (dwCode << 8) | (*v & 0xff);
                if (*v)
                    ++v;
            }
            dwType = dwCode;
        }
        else if ((v = Value(L"addicon:", szLine)))
            dwIcon = Unsigned(v);
        else if ((v = Value(L"addskin:", szLine)))
            dwSkin = Unsigned(v);
        else if ((v = Value(L"addflags:", szLine)))
            dwFlags = Unsigned(v);
        else if (RecognizeWord(L"addline:", szLine))
        {
            // Lines are appended in text order, so their indexes follow the file.
            if (CLine* lpLine = kLines.Add())
                lpLine->Load(lpParser, lpCallback);
        }
    }
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// CSys_ChannelSetData
// ---------------------------------------------------------------------------
CSys_ChannelSetData::CSys_ChannelSetData() : fLength(5.0f) {}
CSys_ChannelSetData::~CSys_ChannelSetData() { Destroy(); }

// Nests three levels: this block holds the length and the groups, each group block holds its
// lines, and each line block holds its channel.
Result CSys_ChannelSetData::Save(CFile_Saver* lpSaver)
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

// Replaces the current groups, which are deleted before the parser is checked. Pointers to groups
// or lines taken earlier are invalid after this call, even when the parser is null.
Result CSys_ChannelSetData::Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    Destroy();
    if (!lpParser)
        return Res_Ok;
    wchar_t szLine[Parser_LineSize];
    while (lpParser->GetBlockLine(szLine))
    {
        const wchar_t* v;
        // Destroy does not touch fLength, so it keeps its present value when this keyword is
        // absent.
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

unsigned long CSys_ChannelSetData::GetNumGroups() const { return kGroups.GetNumItems(); }

// The text belongs to the group, so the pointer must not be kept past a change of the title or the
// deletion of the group.
const wchar_t* CSys_ChannelSetData::GetGroupName(unsigned long dwGroup) const
{
    CGroup* lpGroup = kGroups.Get(dwGroup);
    return lpGroup ? lpGroup->kTitle.Get() : nullptr;
}

unsigned long CSys_ChannelSetData::GetGroupType(unsigned long dwGroup) const
{
    CGroup* lpGroup = kGroups.Get(dwGroup);
    return lpGroup ? lpGroup->dwType : ChannelSet_None;
}

// A bad group index gives ChannelSet_None, which is a huge count and not 0. Check for it before
// using the result as a loop limit.
unsigned long CSys_ChannelSetData::GetNumLines(unsigned long dwGroup) const
{
    CGroup* lpGroup = kGroups.Get(dwGroup);
    return lpGroup ? lpGroup->kLines.GetNumItems() : ChannelSet_None;
}

// The other line accessors go through here, so group and line lookups are handled in one place.
// The line returned can be changed even though the method is const.
CSys_ChannelSetData::CLine* CSys_ChannelSetData::GetLine(unsigned long dwGroup, unsigned long dwLine) const
{
    CGroup* lpGroup = kGroups.Get(dwGroup);
    return lpGroup ? lpGroup->kLines.Get(dwLine) : nullptr;
}

const wchar_t* CSys_ChannelSetData::GetLineName(unsigned long dwGroup, unsigned long dwLine) const
{
    CLine* lpLine = GetLine(dwGroup, dwLine);
    return lpLine ? lpLine->kTitle.Get() : nullptr;
}

unsigned long CSys_ChannelSetData::GetLineControllerType(unsigned long dwGroup, unsigned long dwLine) const
{
    CLine* lpLine = GetLine(dwGroup, dwLine);
    return lpLine ? lpLine->dwControllerType : ChannelSet_None;
}

// Gives the number of keys in the line's channel. As in GetNumLines, a bad index yields
// ChannelSet_None and not 0.
unsigned long CSys_ChannelSetData::GetNumLineChannelNodes(unsigned long dwGroup, unsigned long dwLine) const
{
    CLine* lpLine = GetLine(dwGroup, dwLine);
    return lpLine ? lpLine->kChannel.GetData()->GetNumItems() : ChannelSet_None;
}

// Returns 0 and leaves lpChannel unwritten when the line is not found.
Result CSys_ChannelSetData::GetLineChannel(unsigned long dwGroup, unsigned long dwLine,
                                           TChannelList<float, 4>* lpChannel) const
{
    CLine* lpLine = GetLine(dwGroup, dwLine);
    if (!lpLine || !lpChannel)
        return 0;
    *lpChannel = lpLine->kChannel;
    return 1;
}

// Replaces the whole channel of an existing line and never creates one. fLength and the controller
// type stay as they are, so a caller that adds later keys has to set the length itself.
Result CSys_ChannelSetData::SetLineChannel(unsigned long dwGroup, unsigned long dwLine,
                                           const TChannelList<float, 4>* lpChannel)
{
    CLine* lpLine = GetLine(dwGroup, dwLine);
    if (!lpLine || !lpChannel)
        return 0;
    lpLine->kChannel = *lpChannel;
    return 1;
}

// Stores the value as given; key times are neither scaled nor cut to it.
Result CSys_ChannelSetData::SetLength(float fValue)
{
    fLength = fValue;
    return 1;
}

// Works in two passes, because the minimum over all groups must be known before any key moves.
// Keys at 2, 3.5 and 6 become 0, 1.5 and 4, and the length becomes 4. A single key ends at 0 with
// length 0.
Result CSys_ChannelSetData::Keys_MoveToStart()
{
    bool bAny = false;
    float fMin = 0.0f;
    ForEachKey(kGroups, [&](float& t) {
        // The first key sets fMin whatever its value. Without bAny the starting 0 would win
        // whenever all times are positive, and nothing would shift.
        if (!bAny || t < fMin)
            fMin = t;
        bAny = true;
    });
    if (!bAny)
        return 1;
    // Zero is a valid start here, since no shifted time lies below it.
    float fMax = 0.0f;
    ForEachKey(kGroups, [&](float& t) {
        t -= fMin;
        if (t > fMax)
            fMax = t;
    });
    fLength = fMax;
    return 1;
}

// Only the groups go; fLength is kept.
Result CSys_ChannelSetData::Destroy() { return kGroups.DeleteAll(); }
