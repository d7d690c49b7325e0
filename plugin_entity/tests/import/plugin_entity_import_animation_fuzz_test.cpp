// Bad input through the animation import, the batch and the optimisation,
// bounded and seeded: damaged scene texts and scenes with keys out of order,
// zero and huge tick values, no frame speed and NaN axes; damaged animation
// files. No crash; what is written loads again (and plays in the engine);
// an animation the batch finds stays as it was, and a file that cannot be
// replaced keeps its bytes.
#include "plugin_entity_import_animations.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <random>

using namespace entitytest;
using namespace importtest;
using namespace animtest;

namespace
{
// Put in at random places, the lone braces upset the nesting, while the sample lines bring numbers
// past their type: 4294967295 is the largest 32-bit value, and 1e39 exceeds a float's limit of
// about 3.4e38.
const char* const kScenePieces[] = {"*CONTROL_POS_SAMPLE 4294967295 nan 1e39 -1e39\n",
                                    "*SCENE_FRAMESPEED 0\n",
                                    "*SCENE_TICKSPERFRAME 4294967295\n",
                                    "*CONTROL_ROT_SAMPLE 0 nan nan nan nan\n",
                                    "*CONTROL_POS_SAMPLE -5 1 2 3\n",
                                    "*NODE_NAME \"\"\n",
                                    "*NODE_PARENT \"arm_right_up\"\n",
                                    "}\n",
                                    "*TM_ANIMATION {\n",
                                    "*CONTROL_ROT_TCB {\n",
                                    "*SCENE_FRAMESPEED -30\n"};
// The same for animation files: blocks opened or closed out of place, titles that are only an axis
// suffix, and keys with nan or overflowing numbers.
const wchar_t* const kSetPieces[] = {L"addline:\r\n{\r\naddtitle: position_x\r\n}\r\n",
                                     L"addnode: nan nan\r\n",
                                     L"addtitle: _x\r\n",
                                     L"addtitle: x\r\n",
                                     L"}\r\n",
                                     L"addtitle: vs_up_y\r\n",
                                     L"addcontrollertype: float_linear4\r\n",
                                     L"addgroup:\r\n{\r\n",
                                     L"addnode: 1e39 -1e39 0 0 0\r\n"};

// Makes one to six random edits on its own copy of the text, narrow or wide. It stops when the
// text becomes empty, since there is no position left to draw.
template <class S, class P, size_t N> S Damaged(S s, std::mt19937& r, P (&kPieces)[N])
{
    const int n = 1 + static_cast<int>(r() % 6);
    for (int i = 0; i < n && !s.empty(); ++i)
    {
        const size_t at = r() % s.size();
        switch (r() % 3)
        {
            // Any printable ASCII character, 32 to 126.
            case 0: s[at] = static_cast<typename S::value_type>(32 + r() % 95); break;
            // Up to 40 characters; erase stops at the end of the text, so a cut near the end is
            // simply shorter.
            case 1: s.erase(at, 1 + r() % 40); break;
            default: s.insert(at, S(kPieces[r() % N])); break;
        }
    }
    return s;
}

// What a file could give where the reader keeps values unchecked.
void DamageScene(Ase& kScene, std::mt19937& r)
{
    // Beside the extremes stands 4800, one second at 30 frames of 160 ticks.
    const unsigned long kTicks[] = {0, 1, 0xFFFFFFFF, 0x80000000, 4800};
    const float kFloats[] = {std::numeric_limits<float>::quiet_NaN(), 1e30f, -1e30f, 0.0f};
    if (r() % 4 == 0)
        kScene.Scene.dwFrameSpeed = kTicks[r() % 5];
    if (r() % 4 == 0)
        kScene.Scene.dwTicksPerFrame = kTicks[r() % 5];
    for (unsigned long i = 0; i < kScene.aGeomObjects.GetNumItems(); ++i)
    {
        Ase::CASEAnimation& a = kScene.aGeomObjects[i]->Animation;
        const unsigned long p = a.aPositions.GetNumItems(), q = a.aRotations.GetNumItems();
        // Swaps the first and last times only: keys at 0 and 4800 then come as 4800 and 0. One key
        // alone has nothing to swap with.
        if (p > 1 && r() % 2) // out of order
            std::swap(a.aPositions[0]->dwTime, a.aPositions[p - 1]->dwTime);
        // The count is tested first, as a draw modulo 0 is not allowed.
        if (p && r() % 3 == 0)
            a.aPositions[r() % p]->dwTime = kTicks[r() % 5];
        if (q && r() % 3 == 0)
            a.aRotations[r() % q]->vAxis.x = kFloats[r() % 4];
        if (q && r() % 4 == 0)
            a.aRotations[r() % q]->fAngle = kFloats[r() % 4];
    }
}

// Tells whether the import can turn ticks into seconds. The product is cut to 32 bits: 30 * 160
// gives 4800, but 2 * 0x80000000 wraps to 0 and counts as no rate.
bool HasRate(const Ase& s)
{
    return s.Scene.dwFrameSpeed != 0 && static_cast<unsigned long>(s.Scene.dwFrameSpeed * s.Scene.dwTicksPerFrame) != 0;
}

std::string ReadText(const wchar_t* lpPath)
{
    const std::vector<unsigned char> k = plugintest::ReadBytes(lpPath);
    return std::string(k.begin(), k.end());
}

// Writes the bytes as they are, with no line end conversion. A failed assertion leaves only this
// helper, not the test that called it. CREATE_ALWAYS fails on a read-only file, so callers clear
// that attribute before writing the same name again.
void WriteBytes(const std::wstring& kPath, const std::string& kBytes)
{
    HANDLE h = CreateFileW(kPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    WriteFile(h, kBytes.data(), static_cast<DWORD>(kBytes.size()), &n, nullptr);
    CloseHandle(h);
}

// UTF-16 with its mark, as our writers make animation files.
std::wstring WideOf(const std::vector<unsigned char>& k)
{
    std::wstring s;
    // Starts after the two bytes of the mark and joins pairs with the low byte first; an odd last
    // byte is dropped.
    for (size_t i = 2; i + 1 < k.size(); i += 2)
        s += static_cast<wchar_t>(k[i] | (k[i + 1] << 8));
    return s;
}

// The way back from WideOf. The mark is put on afresh here, so damage done to the wide text cannot
// touch it.
std::string BytesOf(const std::wstring& s)
{
    std::string k = "\xFF\xFE";
    for (wchar_t c : s)
        k += static_cast<char>(c & 0xFF), k += static_cast<char>(c >> 8);
    return k;
}

// Copies the paths out of aFiles, because the parser that holds them ends with this function.
std::vector<std::wstring> Animations(const std::wstring& kFolder)
{
    CTreeOptimize kTree;
    unsigned long dwCount = 0;
    kTree.StartParsing(kFolder.c_str(), CFile_TreeParser::Flag_Files, &dwCount, nullptr);
    std::vector<std::wstring> k;
    for (unsigned long i = 0; i < kTree.aFiles.GetNumItems(); ++i)
        k.push_back(kTree.aFiles[i]->Get());
    return k;
}
} // namespace

// Each of the 40 rounds damages one scene, imports it and, when that succeeds, saves and plays the
// result; every eighth round also runs the batch over a folder of damaged scenes.
TEST(EntityImportAnimationFuzz, DamagedScenesThroughTheImportAndTheBatch)
{
    CBooted s;
    CGui_Sequencer* q = Sequencer(s.Get());
    std::vector<std::string> kTexts;
    for (const wchar_t* lpName :
         {L"_models\\tests\\arm_anim.ase", L"_models\\tests\\batch\\a.ase", L"_models\\tests\\batch\\b.ase"})
    {
        kTexts.push_back(ReadText(lpName));
        ASSERT_FALSE(kTexts.back().empty());
    }
    const std::vector<unsigned char> kKept = plugintest::ReadBytes(L"_models\\tests\\batch\\c.animation");
    // The fixed seed repeats the same damage on each run. One more draw anywhere changes all the
    // damage after it.
    std::mt19937 r(1360);
    logtest::CScratchLog kLog(Scratch(L"animation_fuzz.log").c_str());
    for (int i = 0; i < 40; ++i)
    {
        const std::string kText = Damaged(kTexts[r() % kTexts.size()], r, kScenePieces);
        Ase kScene;
        LoadText(kScene, kText);
        // Even rounds keep to damage in the text; odd rounds also change the values after reading,
        // which reaches the import whatever the reader made of the text.
        if (i % 2)
            DamageScene(kScene, r);
        kScene.ParseNodeNames(&CDialog_EntityDesign::AseNodeNameCallback, nullptr);
        const Result kResult = s->GetEntityDesign()->ImportAnimationFromAse(kScene, q, static_cast<int>(r() % 2));
        // A missing rate is the only ground for refusal; with one, even keys out of order or NaN
        // axes must import.
        EXPECT_EQ(kResult, HasRate(kScene) ? Res_Ok : Res_Error) << i;
        if (kResult == Res_Ok)
        {
            // One group per object, however damaged its keys are.
            EXPECT_EQ(q->GetSetData()->GetNumGroups(), kScene.aGeomObjects.GetNumItems()) << i;
            const std::wstring kPath = EmptyFolder(L"animation_fuzz") + L"\\scene.animation";
            ASSERT_EQ(q->SaveToFile(kPath.c_str()), Res_Ok) << i;
            CPlayed p(kPath);
            EXPECT_TRUE(p.Loaded()) << i;
            // A scene can lose all its objects to the damage, and then there is no group to name.
            // The times lie before the start, inside and far past the end; the positions are not
            // compared, the calls only have to return.
            if (q->GetSetData()->GetNumGroups())
                for (float t : {-1.0f, 0.0f, 0.5f, 1e9f})
                    p.PositionAt(q->GetSetData()->GetGroupName(0), t);
        }
        // Lets rounds 7, 15, 23, 31 and 39 through to the batch.
        if (i % 8 != 7)
            continue;
        // The batch over damaged scenes beside an animation it must keep.
        const std::wstring kFolder = EmptyFolder(L"animation_fuzz_batch");
        for (int k = 0; k < 4; ++k)
            WriteBytes(kFolder + L"\\s" + std::to_wstring(k) + L".ase",
                       Damaged(kTexts[r() % kTexts.size()], r, kScenePieces));
        // s3's output cannot replace the read-only file of its name.
        const std::wstring kLocked = kFolder + L"\\s3.animation";
        // keep.animation has no scene of its name, while s3.animation is the name the batch wants
        // for s3.ase.
        for (const std::wstring& kFile : {kFolder + L"\\keep.animation", kLocked})
            WriteBytes(kFile, std::string(kKept.begin(), kKept.end()));
        SetFileAttributesW(kLocked.c_str(), FILE_ATTRIBUTE_READONLY);
        // The path only tells the batch which folder to convert. One output that cannot be written
        // does not make the whole run fail.
        EXPECT_EQ(s->GetEntityDesign()->ConvertAseFilesToAnimations((kFolder + L"\\s0.ase").c_str(), q), Res_Ok);
        // Cleared at once, as Windows refuses to delete or overwrite a read-only file and the next
        // batch round uses this folder again.
        SetFileAttributesW(kLocked.c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(plugintest::ReadBytes(kFolder + L"\\keep.animation"), kKept) << i;
        EXPECT_EQ(plugintest::ReadBytes(kLocked), kKept) << i;
        // Covers the files the batch wrote as well as the two that were there before.
        for (const std::wstring& kFile : Animations(kFolder))
        {
            CSys_ChannelSetData kSet;
            EXPECT_EQ(kSet.LoadFromFile(kFile.c_str(), nullptr), Res_Ok) << i;
        }
    }
}

// Each of six rounds writes eight damaged copies of one good animation, optimises the folder twice
// and then loads and plays every copy.
TEST(EntityImportAnimationFuzz, DamagedAnimationsThroughTheOptimisation)
{
    CBooted s;
    CGui_Sequencer* q = Sequencer(s.Get());
    Ase kScene;
    ASSERT_EQ(kScene.LoadFromFile(L"_models\\tests\\arm_anim.ase", nullptr), Res_Ok);
    ASSERT_EQ(s->GetEntityDesign()->ImportAnimationFromAse(kScene, q, 0), Res_Ok);
    const std::wstring kFolder = EmptyFolder(L"optimize_fuzz", L"sub");
    const std::wstring kSub = kFolder + L"\\sub";
    const std::wstring kBase = kFolder + L"\\base.animation";
    ASSERT_EQ(q->SaveToFile(kBase.c_str()), Res_Ok);
    // Damage is done to characters, not bytes, so each file stays proper UTF-16 and the faults lie
    // in its text.
    const std::wstring kText = WideOf(plugintest::ReadBytes(kBase));
    ASSERT_FALSE(kText.empty());
    std::mt19937 r(1361);
    logtest::CScratchLog kLog(Scratch(L"optimize_fuzz.log").c_str());
    for (int round = 0; round < 6; ++round)
    {
        std::vector<std::wstring> kFiles;
        for (int k = 0; k < 8; ++k)
        {
            // Odd numbers go into the sub-folder, so the optimisation has to go down into it as
            // well.
            kFiles.push_back((k % 2 ? kSub : kFolder) + L"\\f" + std::to_wstring(k) + L".animation");
            WriteBytes(kFiles.back(), BytesOf(Damaged(kText, r, kSetPieces)));
        }
        // One file cannot be replaced: it keeps its bytes.
        const std::wstring kLocked = kFiles[r() % kFiles.size()];
        // Read after the damage was written, since these bytes, not the good animation's, must
        // survive.
        const std::vector<unsigned char> kLockedBytes = plugintest::ReadBytes(kLocked);
        SetFileAttributesW(kLocked.c_str(), FILE_ATTRIBUTE_READONLY);
        EXPECT_EQ(s->GetEntityDesign()->OptimizeAnimations(kBase.c_str(), q), Res_Ok);
        // Lets the second run replace this file too, and the next round write it again.
        SetFileAttributesW(kLocked.c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(plugintest::ReadBytes(kLocked), kLockedBytes) << round;
        // The second run meets files that have already been through the optimisation, beside the
        // one that was locked during the first.
        EXPECT_EQ(s->GetEntityDesign()->OptimizeAnimations(kBase.c_str(), q), Res_Ok);
        for (const std::wstring& kFile : kFiles)
        {
            CSys_ChannelSetData kSet;
            // However badly a copy was damaged, it must load after the two runs, here as a set and
            // below in the engine.
            EXPECT_EQ(kSet.LoadFromFile(kFile.c_str(), nullptr), Res_Ok) << round;
            CPlayed p(kFile);
            EXPECT_TRUE(p.Loaded()) << round;
            // The names come from the set just loaded, so the engine is asked for the groups that
            // survived the damage.
            for (unsigned long g = 0; g < kSet.GetNumGroups(); ++g)
                p.PositionAt(kSet.GetGroupName(g), 0.25f);
        }
    }
}
