// Animation sets for the engine tests, written as text to a scratch file
// and loaded through the animation system.
#pragma once

#include "core_animation_system.h"
#include "core_math_vector.h"
#include "core_test_files.h"

#include <string>
#include <utility>
#include <vector>

namespace entity_test
{
typedef std::pair<const wchar_t*, float> SChannel;

// One group per node: its float channels, each with one key at time 0 (a
// constant), and its vector channels (x, y, z, 1).
struct SGroup
{
    const wchar_t* lpName;
    std::vector<SChannel> kFloats;
    std::vector<std::pair<const wchar_t*, CMath_Vector3>> kVectors;
};

inline std::wstring AnimationText(const std::vector<SGroup>& kGroups)
{
    std::wstring k = L"{\r\n\tsetlength: 2.000000\r\n";
    auto Line = [&k](const wchar_t* lpTitle, const wchar_t* lpType, const std::wstring& kKey) {
        k += L"\t\taddline:\r\n\t\t{\r\n\t\t\taddtitle: " + std::wstring(lpTitle) +
             L"\r\n\t\t\taddskin: -1\r\n\t\t\taddflags: 0\r\n\t\t\taddcontrollertype: " + lpType +
             L"\r\n\t\t\taddchannel:\r\n\t\t\t{\r\n\t\t\t\taddnode: " + kKey + L"\r\n\t\t\t}\r\n\t\t}\r\n";
    };
    for (const SGroup& g : kGroups)
    {
        k += L"\taddgroup:\r\n\t{\r\n\t\taddtitle: " + std::wstring(g.lpName) +
             L"\r\n\t\tadddescription: \r\n\t\taddtype: NODE\r\n\t\taddicon: -1\r\n\t\taddskin: -1\r\n\t\taddflags: "
             L"0\r\n";
        for (const SChannel& c : g.kFloats)
            Line(c.first, L"float_tcb", L"0.000000 0.000000 0.000000 0.000000 " + std::to_wstring(c.second));
        for (const auto& v : g.kVectors)
            Line(v.first, L"float_linear4",
                 L"0.000000 " + std::to_wstring(v.second.x) + L" " + std::to_wstring(v.second.y) + L" " +
                     std::to_wstring(v.second.z) + L" 1.000000");
        k += L"\t}\r\n";
    }
    return k + L"}\r\n";
}

// Writes the groups to a scratch file and loads them into hSet; true when
// the set is loaded.
inline bool LoadAnimationSet(CTestFiles& kFiles, CEngine_Animation_System& kSystem, CEngine_AnimationSetRef& hSet,
                             const std::vector<SGroup>& kGroups)
{
    std::vector<unsigned char> kBytes = {0xFF, 0xFE}; // UTF-16 with its mark, as our writers make it
    for (unsigned char c : CTestFiles::Units(AnimationText(kGroups)))
        kBytes.push_back(c);
    std::wstring kPath = kFiles.WithBytes(L"entity.animation", kBytes);
    return kSystem.CreateResource(hSet, kPath.c_str(), 0, 0) == Res_Ok && hSet.IsValid();
}
} // namespace entity_test
