// Test helpers of the environment: .day files written from a short table
// of curves (constant channels, or keys at hours), environment.txt text for
// a map, and the environment of a small map made over them.
#pragma once

#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_environment.h"
#include "ulmex_kyr_test_terrain.h"

#include "core_test_files.h"

#include <string>
#include <vector>

namespace envtest
{
// One channel of a day file: its keys (hour, four values; a float channel
// uses the first value).
struct SChannel
{
    std::wstring kTitle;
    bool bColor;
    std::vector<std::pair<float, std::vector<float>>> kKeys;
};
struct SGroup
{
    std::wstring kTitle;
    std::vector<SChannel> kChannels;
};

inline SChannel Float(const std::wstring& kTitle, float f) { return {kTitle, false, {{0.0f, {f}}, {24.0f, {f}}}}; }
inline SChannel Color(const std::wstring& kTitle, float r, float g, float b)
{
    return {kTitle, true, {{0.0f, {r, g, b, 1.0f}}, {24.0f, {r, g, b, 1.0f}}}};
}

// Saved UTF-16 bytes as text (the byte-order mark dropped).
inline std::wstring Text(const fuzztest::Bytes& kBytes)
{
    std::wstring k;
    for (size_t i = 0; i + 1 < kBytes.size(); i += 2)
        k += static_cast<wchar_t>(kBytes[i] | (kBytes[i + 1] << 8));
    return !k.empty() && k[0] == 0xFEFF ? k.substr(1) : k;
}

inline std::wstring Number(float f)
{
    wchar_t sz[64];
    _snwprintf(sz, 64, L"%f", static_cast<double>(f));
    return sz;
}

// The text of a .day file holding the groups.
inline std::vector<std::wstring> DayLines(const std::vector<SGroup>& kGroups)
{
    std::vector<std::wstring> k = {L"{", L"addsetdata:", L"{", L"setlength: 24"};
    for (const SGroup& g : kGroups)
    {
        k.insert(k.end(), {L"addgroup:", L"{", L"addtitle: " + g.kTitle, L"addtype: test"});
        for (const SChannel& c : g.kChannels)
        {
            k.insert(k.end(), {L"addline:", L"{", L"addtitle: " + c.kTitle,
                               std::wstring(L"addcontrollertype: ") + (c.bColor ? L"float_linear4" : L"float_tcb"),
                               L"addchannel:", L"{"});
            for (const auto& kKey : c.kKeys)
            {
                std::wstring kLine = L"addnode: " + Number(kKey.first);
                if (c.bColor)
                    for (float v : kKey.second)
                        kLine += L" " + Number(v);
                else
                    kLine += L" 0 0 0 " + Number(kKey.second[0]);
                k.push_back(kLine);
            }
            k.insert(k.end(), {L"}", L"}"});
        }
        k.push_back(L"}");
    }
    k.insert(k.end(), {L"}", L"}"});
    return k;
}

// Writes the day file to a fresh temporary path and gives the path.
inline std::wstring WriteDay(CTestFiles& kFiles, const std::vector<SGroup>& kGroups)
{
    std::wstring kText;
    for (const std::wstring& kLine : DayLines(kGroups))
        kText += kLine + L"\r\n";
    return kFiles.WithBytes(L"test.day", fuzztest::Wide(kText));
}

// The groups "Ambient" and "Fog" with every channel of the table: light 1
// with the colour and power given, the others dark; ambient and specular
// (0.5, 0.5, 0.5) x the powers; fog as given.
struct SDayValues
{
    float fColor = 0.5f, fPower = 1.0f, fAmbientPower = 1.0f, fSpecularPower = 1.0f;
    float fFogNear = 10.0f, fFogDistance = 20.0f, fFogHeight = 5.0f, fFogLower = 1.0f;
    float fBlendLower = 50.0f, fBlendUpper = 20.0f;
};
inline std::vector<SGroup> StandardDay(const SDayValues& v)
{
    SGroup a{L"Ambient",
             {Color(L"Directional color", v.fColor, v.fColor, v.fColor), Float(L"Dir power", v.fPower),
              Color(L"Directional color 2", 0, 0, 0), Float(L"Dir power 2", 0), Color(L"Directional color 3", 0, 0, 0),
              Float(L"Dir power 3", 0), Color(L"Directional color 4", 0, 0, 0), Float(L"Dir power 4", 0),
              Color(L"Ambient color", 0.5f, 0.5f, 0.5f), Float(L"Ambient power", v.fAmbientPower),
              Color(L"Specular color", 0.5f, 0.5f, 0.5f), Float(L"Specular power", v.fSpecularPower)}};
    SGroup f{L"Fog",
             {Color(L"Fog color", 0.25f, 0.5f, 0.75f), Float(L"Fog near", v.fFogNear),
              Float(L"Fog distance", v.fFogDistance), Float(L"Fog height", v.fFogHeight),
              Float(L"Fog height lower", v.fFogLower), Float(L"Fog blend lower", v.fBlendLower),
              Float(L"Fog blend upper", v.fBlendUpper)}};
    return {a, f};
}

// A weather group of that title: the channels given, the others absent.
inline SGroup Weather(const std::wstring& kTitle, std::vector<SChannel> kChannels) { return {kTitle, kChannels}; }

// Appends a day reading the file to the ambient.
inline CKyr_Environment::CDay* AddDayFromFile(CKyr_Environment::CAmbient& kAmbient, const std::wstring& kPath)
{
    // An ambient replaces its days when it loads: name the earlier ones again.
    std::vector<std::wstring> kAll = {L"{"};
    for (unsigned long i = 0; i < kAmbient.GetNumDays(); ++i)
        kAll.insert(kAll.end(),
                    {L"addday:", L"{", std::wstring(L"cFileName: ") + kAmbient.GetDay(i)->GetFileName(), L"}"});
    kAll.insert(kAll.end(), {L"addday:", L"{", L"cFileName: " + kPath, L"}", L"}"});
    terraintest::LoadLines(kAmbient, kAll);
    return kAmbient.GetDay(kAmbient.GetNumDays() - 1);
}

// A map of iColumns x iRows sectors of 16 squares of 3 m (48 m).
inline void MakeSectors(CKyr_WorldInitData& kData, int iColumns, int iRows)
{
    terraintest::MakeMap(kData, 16 * iColumns, 16 * iRows, 3.0f, 16);
}
} // namespace envtest
