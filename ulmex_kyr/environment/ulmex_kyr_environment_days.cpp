// Ambients and days: the environment.txt entries of both, the .day files
// with the curves, and the evaluation of a day for one sector and hour.
#include "ulmex_kyr_environment.h"

#include "ulmex_kyr_database_playerdata.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_system_channelset.h"
#include "core_system_text.h"

#include <algorithm>
#include <cwchar>

namespace
{
// Template whose channel data SaveDefaultToFile copies into a new day's file.
const wchar_t* const EmptyDayFile = L"maps\\kyr\\level_a\\days\\empty.day";
const wchar_t* const DefaultDayFile = L"maps\\kyr\\level_a\\days\\day_0_0.day";

// LinkAnimations looks a channel up by this pair, so both texts must match the names used in the
// .day files.
struct SChannel
{
    const wchar_t* lpGroup;
    const wchar_t* lpTitle;
};
// Indexed directly by the Channel_ values, so the rows must stay in the order of the enum: row 15
// is "Fog height" because Channel_FogHeight is 15.
const SChannel kChannels[CKyr_Environment::CDay::NumChannels] = {{L"Ambient", L"Directional color"},
                                                                 {L"Ambient", L"Dir power"},
                                                                 {L"Ambient", L"Directional color 2"},
                                                                 {L"Ambient", L"Dir power 2"},
                                                                 {L"Ambient", L"Directional color 3"},
                                                                 {L"Ambient", L"Dir power 3"},
                                                                 {L"Ambient", L"Directional color 4"},
                                                                 {L"Ambient", L"Dir power 4"},
                                                                 {L"Ambient", L"Ambient color"},
                                                                 {L"Ambient", L"Ambient power"},
                                                                 {L"Ambient", L"Specular color"},
                                                                 {L"Ambient", L"Specular power"},
                                                                 {L"Fog", L"Fog color"},
                                                                 {L"Fog", L"Fog near"},
                                                                 {L"Fog", L"Fog distance"},
                                                                 {L"Fog", L"Fog height"},
                                                                 {L"Fog", L"Fog height lower"},
                                                                 {L"Fog", L"Fog blend lower"},
                                                                 {L"Fog", L"Fog blend upper"}};

// The outer block of a .day file: "addsetdata:" and the channel data.
class CDayFile : public CFile_IOObject
{
public:
    // Only a reference is kept: loading fills the caller's data and saving writes it, so that data
    // must outlive this object.
    explicit CDayFile(CSys_ChannelSetData& kData) : kData(kData) {}
    // Other lines are skipped, and the result is Res_Ok even when no "addsetdata:" line was found;
    // the caller's data is then left as it was.
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override
    {
        wchar_t szLine[Parser_LineSize];
        while (lpParser && lpParser->GetBlockLine(szLine) == Res_Ok)
            if (RecognizeWord(L"addsetdata:", szLine))
                kData.Load(lpParser, lpCallback);
        return Res_Ok;
    }
    Result Save(CFile_Saver* lpSaver) override
    {
        if (!lpSaver || lpSaver->StartBlock() != Res_Ok)
            return Res_Error;
        lpSaver->Write(0, L"addsetdata:");
        kData.Save(lpSaver);
        lpSaver->EndBlock();
        return Res_Ok;
    }

private:
    CSys_ChannelSetData& kData;
};

// Gives the text after the keyword, or an empty string when MoveString fails. The whole line is
// copied before it is cut, so lpOut needs room for all of it; Load passes a buffer of the same
// size as the line.
void RestOfLine(const wchar_t* lpLine, wchar_t* lpOut)
{
    wcscpy(lpOut, lpLine);
    if (MoveString(lpOut, nullptr) != Res_Ok)
        lpOut[0] = 0;
}

float Clamped(float f, float fLow, float fHigh) { return f < fLow ? fLow : f > fHigh ? fHigh : f; }
} // namespace

// ---------------------------------------------------------------------------
// CDay
// ---------------------------------------------------------------------------
CKyr_Environment::CDay::CDay()
{
    // Load replaces this name only when the block has a "cFileName:" line; without one the curves
    // come from this default file.
    kFileName.Write(L"%s", DefaultDayFile);
    std::fill(dwCursors, dwCursors + NumChannels, static_cast<unsigned long>(Channel_NoCursor));
}

CKyr_Environment::CDay::~CDay()
{
    // The effects' handles point into the set: they go first.
    kWeather.DeleteAll();
    // Members are destroyed in reverse order of declaration, so kAnimation, declared last, goes
    // before the handles. They therefore have to be released here, while the set still exists.
    for (CEngine_AnimationSet::CAnimation_Handle& kHandle : kHandles)
        kHandle.Destroy();
}

const wchar_t* CKyr_Environment::CDay::GetChannelGroup(unsigned long i)
{
    return i < NumChannels ? kChannels[i].lpGroup : nullptr;
}

const wchar_t* CKyr_Environment::CDay::GetChannelTitle(unsigned long i)
{
    return i < NumChannels ? kChannels[i].lpTitle : nullptr;
}

// The setters store null as empty text. Passing the text as an argument of "%s" keeps a percent
// sign in it from being read as a format.
Result CKyr_Environment::CDay::SetName(const wchar_t* lpText) { return kName.Write(L"%s", lpText ? lpText : L""); }
Result CKyr_Environment::CDay::SetFileName(const wchar_t* lpText)
{
    return kFileName.Write(L"%s", lpText ? lpText : L"");
}
Result CKyr_Environment::CDay::SetScriptName(const wchar_t* lpText)
{
    return kScriptName.Write(L"%s", lpText ? lpText : L"");
}

Result CKyr_Environment::CDay::Destroy()
{
    kWeather.DeleteAll();
    return Res_Ok;
}

CKyr_WeatherEffects* CKyr_Environment::CDay::AddWeatherEffect() { return kWeather.Add(); }

Result CKyr_Environment::CDay::DeleteWeatherEffect(unsigned long i)
{
    return i < kWeather.GetNumItems() ? kWeather.Delete(i) : Res_Error;
}

Result CKyr_Environment::CDay::ReadFloat(unsigned long i, float& fOut, float fHour)
{
    CEngine_AnimationSet::CChannel* c = kHandles[i].GetChannel();
    // The type decides how the keys are read: powers and distances are TCB curves of one value,
    // colours are linear curves of four. A channel of the other type is refused before its keys
    // are touched.
    if (!c || c->dwControllerType != CEngine_AnimationSet::Controller_FloatTCB)
        return Res_Error;
    // Each channel has its own search cursor, shared with ReadAll, so reading one curve does not
    // disturb the search position of another.
    fOut = c->kKeys.GetTCBInterpolation(fHour, 3, dwCursors[i]);
    return Res_Ok;
}

Result CKyr_Environment::CDay::ReadVector(unsigned long i, CMath_Vector4& vOut, float fHour)
{
    CEngine_AnimationSet::CChannel* c = kHandles[i].GetChannel();
    if (!c || c->dwControllerType != CEngine_AnimationSet::Controller_FloatLinear4)
        return Res_Error;
    TChannelList<float, 4>::SData k;
    c->kKeys.GetLinearInterpolationAll(fHour, k, dwCursors[i]);
    vOut = CMath_Vector4(k.fValue);
    return Res_Ok;
}

// Must run after every rebuild of kAnimation, since the handles refer to channels inside the set.
// The cursors are reset as well, because a position found in an old curve means nothing in a new
// one.
Result CKyr_Environment::CDay::LinkAnimations()
{
    for (unsigned long i = 0; i < NumChannels; ++i)
    {
        dwCursors[i] = Channel_NoCursor;
        kHandles[i].Destroy();
        kAnimation.GetHandle(kChannels[i].lpGroup, kChannels[i].lpTitle, kHandles[i]);
    }
    return Res_Ok;
}

// Groups are told apart by position, not by name: the first two are taken to be "Ambient" and
// "Fog", so a .day file has to list those first. Four groups give two effects; two or fewer give
// none.
void CKyr_Environment::CDay::CreateWeatherFromGroups()
{
    TPArray<CEngine_AnimationSet::CGroup>* lpGroups = kAnimation.GetGroups();
    for (unsigned long g = 2; g < lpGroups->GetNumItems(); ++g)
        if (CKyr_WeatherEffects* lpEffect = kWeather.Add())
        {
            // The name is the only thing that tells the effect which group of the set is its own,
            // so it is set before linking.
            lpEffect->SetName(lpGroups->Get(g)->kName.Get());
            lpEffect->LinkAnimations(&kAnimation);
        }
}

Result CKyr_Environment::CDay::Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    // The old effects hold handles into the set that is rebuilt further down, so they are deleted
    // first.
    kWeather.DeleteAll();
    wchar_t szLine[Parser_LineSize], szValue[Parser_LineSize];
    while (lpParser && lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        // The fields may come in any order, and a repeated one overwrites the earlier value. Lines
        // with another keyword are ignored.
        CSys_String* lpField = RecognizeWord(L"cName:", szLine)         ? &kName
                               : RecognizeWord(L"cFileName:", szLine)   ? &kFileName
                               : RecognizeWord(L"cScriptName:", szLine) ? &kScriptName
                                                                        : nullptr;
        if (!lpField)
            continue;
        RestOfLine(szLine, szValue);
        lpField->Write(L"%s", szValue);
    }
    CSys_ChannelSetData kData;
    CDayFile kFile(kData);
    // Read only after the whole block, because the block names the file. The result is not
    // checked: whatever reached kData, even nothing, becomes the new set.
    kFile.LoadFromFile(kFileName.Get(), lpCallback);
    kAnimation.CreateFromChannelSetData(&kData);
    LinkAnimations();
    CreateWeatherFromGroups();
    return Res_Ok;
}

Result CKyr_Environment::CDay::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver || lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    // A string that was never set can give null here, so empty text is written in its place.
    lpSaver->Write(0, L"cName: %s", kName.Get() ? kName.Get() : L"");
    lpSaver->Write(0, L"cFileName: %s", kFileName.Get() ? kFileName.Get() : L"");
    lpSaver->Write(0, L"cScriptName: %s", kScriptName.Get() ? kScriptName.Get() : L"");
    lpSaver->EndBlock();
    return Res_Ok;
}

// The weather effects are kept and only bound again; unlike Load, this creates none for groups
// that are new in the data.
Result CKyr_Environment::CDay::RefreshDayAnimation(CSys_ChannelSetData* lpData)
{
    // Unbind everything that points into the set before it is rebuilt.
    for (CEngine_AnimationSet::CAnimation_Handle& kHandle : kHandles)
        kHandle.Destroy();
    // Linking to null makes the effects let go of the old set while its channels still exist.
    for (unsigned long i = 0; i < kWeather.GetNumItems(); ++i)
        kWeather[i]->LinkAnimations(nullptr);
    kAnimation.CreateFromChannelSetData(lpData);
    LinkAnimations();
    for (unsigned long i = 0; i < kWeather.GetNumItems(); ++i)
        kWeather[i]->LinkAnimations(&kAnimation);
    return Res_Ok;
}

Result CKyr_Environment::CDay::SaveDefaultToFile()
{
    CSys_ChannelSetData kData;
    CDayFile kFile(kData);
    kFile.LoadFromFile(EmptyDayFile, nullptr);
    // The loaded data is written under the day's own name and then used directly for the curves,
    // so the file is not read back. The refresh happens even when the write fails; only the
    // returned result tells of that.
    Result r = kFile.SaveToFile(kFileName.Get());
    RefreshDayAnimation(&kData);
    return r;
}

// ---------------------------------------------------------------------------
// CAmbient
// ---------------------------------------------------------------------------
CKyr_Environment::CAmbient::CAmbient() {}

CKyr_Environment::CAmbient::~CAmbient() { Destroy(); }

Result CKyr_Environment::CAmbient::SetName(const wchar_t* lpText) { return kName.Write(L"%s", lpText ? lpText : L""); }

Result CKyr_Environment::CAmbient::Destroy()
{
    kDays.DeleteAll();
    return Res_Ok;
}

// Reports Res_Ok whatever the index, unlike DeleteWeatherEffect, which checks it.
Result CKyr_Environment::CAmbient::DeleteDay(unsigned long i)
{
    kDays.Delete(i);
    return Res_Ok;
}

CKyr_Environment::CDay* CKyr_Environment::CAmbient::AddDay(unsigned long dwAmbientIndex)
{
    CDay* lpDay = kDays.Add();
    if (!lpDay)
        return nullptr;
    CSys_String kFile;
    // The new day is already in the list, so its position is the count less one: the third day of
    // ambient 2 gets "day_2_2.day".
    kFile.Write(L"maps\\kyr\\level_a\\days\\day_%u_%u.day", static_cast<unsigned>(dwAmbientIndex),
                static_cast<unsigned>(kDays.GetNumItems() - 1));
    lpDay->SetFileName(kFile.Get());
    // The result is dropped, so the day stays in the list and is returned even if its file could
    // not be written.
    lpDay->SaveDefaultToFile();
    return lpDay;
}

Result CKyr_Environment::CAmbient::Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    Destroy();
    wchar_t szLine[Parser_LineSize];
    // Days are appended in the order of their blocks. That order matters, because the player's
    // progress names a day by its index.
    while (lpParser && lpParser->GetBlockLine(szLine) == Res_Ok)
        if (RecognizeWord(L"addday:", szLine))
            if (CDay* lpDay = kDays.Add())
                lpDay->Load(lpParser, lpCallback);
    return Res_Ok;
}

Result CKyr_Environment::CAmbient::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver || lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    for (unsigned long i = 0; i < kDays.GetNumItems(); ++i)
    {
        lpSaver->Write(0, L"addday:");
        kDays[i]->Save(lpSaver);
    }
    lpSaver->EndBlock();
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// The day of a sector and its light and fog
// ---------------------------------------------------------------------------
CKyr_Environment::CDay* CKyr_Environment::GetUsableDay(const CDataBase_PlayerData& kPlayer, int iColumn, int iRow) const
{
    const unsigned long a = GetSectorAmbient(iColumn, iRow);
    // The progress record is asked only for ambients 0 to 1023. For a higher one d becomes
    // 0xFFFFFFFF, which fails the range test below, so ambient 1024 has no usable day even if it
    // exists.
    const unsigned long d = a > 1023 ? 0xFFFFFFFFul : kPlayer.GetAmbientDay(a);
    CAmbient* lpAmbient = a != 0xFFFFFFFFul ? kAmbients.Get(a) : nullptr;
    // Day indices start at 0: with three days, 2 is the last usable one, and a progress value of 3
    // gives null.
    if (!lpAmbient || lpAmbient->GetNumDays() == 0 || d >= lpAmbient->GetNumDays())
        return nullptr;
    return lpAmbient->GetDay(d);
}

namespace
{
// The order the curves of a day are read in. A curve that cannot be read
// (missing, or of the other kind) repeats the last value of its kind read
// before it; the powers of the ambient and the specular light start again
// from 0.
struct SRead
{
    unsigned char cChannel;
    bool bColor;
    bool bFromZero;
};
typedef CKyr_Environment::CDay D;
// This follows the enum except that the lower fog height is read before the fog height. The order
// decides what a missing curve repeats: without "Fog height" the lower height is used again, so a
// lower height of 10 also gives a height of 10. A missing "Fog color" repeats the specular colour.
const SRead kReadOrder[D::NumChannels] = {
    {D::Channel_DirColor, true, false},      {D::Channel_DirPower, false, false},
    {D::Channel_DirColor2, true, false},     {D::Channel_DirPower2, false, false},
    {D::Channel_DirColor3, true, false},     {D::Channel_DirPower3, false, false},
    {D::Channel_DirColor4, true, false},     {D::Channel_DirPower4, false, false},
    {D::Channel_AmbientColor, true, false},  {D::Channel_AmbientPower, false, true},
    {D::Channel_SpecularColor, true, false}, {D::Channel_SpecularPower, false, true},
    {D::Channel_FogColor, true, false},      {D::Channel_FogNear, false, false},
    {D::Channel_FogDistance, false, false},  {D::Channel_FogHeightLower, false, false},
    {D::Channel_FogHeight, false, false},    {D::Channel_FogBlendLower, false, false},
    {D::Channel_FogBlendUpper, false, false}};
} // namespace

// Flattened: the curve searches and interpolations are inlined here, as they
// are in a plain loop; called out of line they cost a third of the frame.
__attribute__((flatten)) void CKyr_Environment::CDay::ReadAll(float fHour, float* f, float (*c)[4])
{
    // Colours and single values have separate memories, both starting at 0, so a missing first
    // curve gives 0 and not an undefined value.
    float fLast = 0.0f;
    float kLast[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (const SRead& r : kReadOrder)
    {
        const unsigned long i = r.cChannel;
        CEngine_AnimationSet::CChannel* lpChannel = kHandles[i].GetChannel();
        // An unbound channel gets a type that stands for no curve, so it takes the same path as
        // one of the wrong kind and keeps the last value.
        const unsigned long dwType = lpChannel ? lpChannel->dwControllerType : 0xFFFFFFFFul;
        if (r.bColor)
        {
            if (dwType == CEngine_AnimationSet::Controller_FloatLinear4)
            {
                TChannelList<float, 4>::SData k;
                lpChannel->kKeys.GetLinearInterpolationAll(fHour, k, dwCursors[i]);
                std::copy(k.fValue, k.fValue + 4, kLast);
            }
            std::copy(kLast, kLast + 4, c[i]);
            continue;
        }
        // Without this, a missing ambient power would repeat the fourth directional power and
        // light the scene with it.
        if (r.bFromZero)
            fLast = 0.0f;
        if (dwType == CEngine_AnimationSet::Controller_FloatTCB)
            fLast = lpChannel->kKeys.GetTCBInterpolation(fHour, 3, dwCursors[i]);
        f[i] = fLast;
    }
}

// Fills the 29 values in the order SetBlendedValues expects: 12 for the directional lights, 8 for
// ambient and specular, 3 for the fog colour and 6 for the fog distances, heights and blends. The
// day is looked up first, so v is untouched on Res_Error.
Result CKyr_Environment::EvaluateSector(const CDataBase_PlayerData& kPlayer, float fHour, int iColumn, int iRow,
                                        float* v)
{
    CDay* lpDay = GetUsableDay(kPlayer, iColumn, iRow);
    if (!lpDay)
        return Res_Error;
    // Both arrays start uninitialised, and ReadAll sets f only at the power and distance channels
    // and c only at the colour channels. Other entries must not be read.
    float f[CDay::NumChannels];
    float c[CDay::NumChannels][4];
    lpDay->ReadAll(fHour, f, c);
    int n = 0;
    for (unsigned long l = 0; l < 4; ++l)
    {
        // Colour and power alternate in the enum, hence the step of 2: for l = 2 this is channel
        // 5, Channel_DirPower3, and its colour is channel 4. The power is limited before the
        // product: 12000 counts as 10000, so a colour value of 0.05 gives 500.
        const float fPower = Clamped(f[CDay::Channel_DirPower + 2 * l], 0.0f, 10000.0f);
        for (int i = 0; i < 3; ++i)
            v[n++] = Clamped(c[CDay::Channel_DirColor + 2 * l][i] * fPower, 0.0f, 1000.0f);
    }
    // Ambient and specular: their powers are not clamped.
    for (unsigned long k = CDay::Channel_AmbientColor; k <= CDay::Channel_SpecularColor; k += 2)
    {
        // The power is the channel right after its colour. Only the product is limited here: 0.05
        // times 12000 gives 600, where a directional light would give 500.
        for (int i = 0; i < 3; ++i)
            v[n++] = Clamped(c[k][i] * f[k + 1], 0.0f, 1000.0f);
        // The fourth component is fixed at 1; the one in the colour curve is not used.
        v[n++] = 1.0f;
    }
    // The fog colour has no power and is passed on without limits.
    for (int i = 0; i < 3; ++i)
        v[n++] = c[CDay::Channel_FogColor][i];
    v[n] = Clamped(f[CDay::Channel_FogNear], 0.0f, 100.0f);
    // The curve holds a distance from the near plane of the fog, not an end position: near 20 and
    // distance 50 give an end of 70. As the distance is at least 0, the end never lies before the
    // start, and it can reach 200.
    v[n + 1] = v[n] + Clamped(f[CDay::Channel_FogDistance], 0.0f, 100.0f);
    v[n + 2] = Clamped(f[CDay::Channel_FogHeightLower], 0.0f, 100.0f);
    // The upper height is built the same way on the lower one: lower 10 and height 15 give 25.
    v[n + 3] = v[n + 2] + Clamped(f[CDay::Channel_FogHeight], 0.0f, 100.0f);
    // The blend curves are in percent: 25 becomes 0.25, and values above 100 stay at 1.
    v[n + 4] = Clamped(f[CDay::Channel_FogBlendLower] * 0.01f, 0.0f, 1.0f);
    v[n + 5] = Clamped(f[CDay::Channel_FogBlendUpper] * 0.01f, 0.0f, 1.0f);
    return Res_Ok;
}

Result CKyr_Environment::CalculateAmbientForSector(SSceneRenderData& kData, const CDataBase_PlayerData& kPlayer,
                                                   float fHour, int iColumn, int iRow)
{
    // The values are collected in a local list first, so the record is changed only once a whole
    // set is available.
    float v[NumBlendedValues];
    if (EvaluateSector(kPlayer, fHour, iColumn, iRow, v) != Res_Ok)
        return Res_Error;
    SetBlendedValues(kData, v);
    return Res_Ok;
}
