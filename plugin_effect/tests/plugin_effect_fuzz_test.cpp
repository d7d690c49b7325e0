// Seeded, bounded fuzz of what the effects editor reads from outside: the key
// table and the settings file (read when the plug-in starts), the designer's
// template file, and effect graphs loaded and dropped, each followed by a
// rebuilt preview and a few ticks and frames. The property: no crash, every
// input within its time and memory bounds, and a preview that is either
// running or empty.
#include "plugin_effect_test_support.h"

#include "core_test_fuzz.h"

using namespace effecteditortest;

namespace
{
const std::wstring Scratch = L"test_scratch\\plugin_effect\\fuzz";
const wchar_t* const KeyTableFile = L"config\\plugin_effecteditor_keytable.txt";
const wchar_t* const SettingsFile = L"config\\plugin_effecteditor.txt";
const wchar_t* const TemplateFile = L"plugins\\plugin_effect\\nwinitdata.nwscript";

const std::vector<fuzztest::Bytes> GraphFragments = {fuzztest::Wide(L"addnode:\r\n{\r\naddlink: 0 0\r\n", false),
                                                     fuzztest::Wide(L"addlink: 4294967295 7\r\n", false),
                                                     fuzztest::Wide(L"setdata: 2147483647\r\n", false),
                                                     fuzztest::Wide(L"settype: char\r\n", false),
                                                     fuzztest::Wide(L"name: Emitter\r\n", false),
                                                     fuzztest::Wide(L"name: Patch\r\n", false),
                                                     fuzztest::Wide(L"setdata: -1e38\r\n", false),
                                                     fuzztest::Wide(L"}\r\n}\r\n", false),
                                                     fuzztest::Wide(L"addgraph:\r\n{\r\n", false),
                                                     fuzztest::Wide(L"setname: density\r\n", false)};

// Puts the original files back after the run.
class CKeep
{
public:
    explicit CKeep(std::vector<std::wstring> kNames) : kFiles(std::move(kNames))
    {
        for (const std::wstring& k : kFiles)
            kBytes.push_back(ReadBytes(k));
    }
    ~CKeep()
    {
        for (size_t i = 0; i < kFiles.size(); ++i)
            WriteBytes(kFiles[i], kBytes[i]);
    }

private:
    std::vector<std::wstring> kFiles;
    std::vector<std::vector<unsigned char>> kBytes;
};

void Exercise(CBooted& b, bool bDraw)
{
    b.Ticks(8);
    if (bDraw)
        b->Render();
    CEffects_System::GameEffectNode* lpPreview = b->LivePreview();
    EXPECT_TRUE(!lpPreview || lpPreview->lpLibraryEffect == b->GetEditedEffect());
}
} // namespace

TEST(EffectFuzz, EffectGraphsLoadedAndDroppedLeaveAPreviewOrNone)
{
    CBooted b;
    std::vector<fuzztest::Bytes> kSeeds;
    for (const wchar_t* lpSample : {L"effects\\fire.effect", L"effects\\smoke.effect", L"effects\\burst.effect"})
        kSeeds.push_back(ReadBytes(lpSample));
    const std::wstring kWorkspaceForm = Scratch + L"_seed.effect";
    ASSERT_EQ(b->GetDesigner()->LoadFromFile(L"effects\\swirl.effect"), Res_Ok);
    WriteBytes(kWorkspaceForm, {}); // the scratch folder may not exist yet in a fresh run folder
    ASSERT_EQ(b->GetDesigner()->SaveToFile(kWorkspaceForm.c_str()), Res_Ok);
    kSeeds.push_back(ReadBytes(kWorkspaceForm));
    fuzztest::CMutator kMutator(0xEFFEC7, kSeeds, GraphFragments);
    // Every tenth input draws a frame of the preview, which takes seconds on a
    // loaded two-core machine: the bound is there to catch a hang.
    fuzztest::CBounds kBounds(30000);
    for (size_t i = 0; i < 60; ++i)
    {
        const std::wstring kPath = WriteBytes(Scratch + std::to_wstring(i % 4) + L".effect", kMutator.Next());
        kBounds.Begin();
        b->GetDesigner()->LoadFromFile(kPath.c_str());
        Exercise(b, i % 10 == 0);
        if (!kBounds.End(i))
            break;
    }
}

TEST(EffectFuzz, StartFilesAndTemplatesNeverStopThePlugin)
{
    CKeep kKeep({KeyTableFile, SettingsFile, TemplateFile});
    struct
    {
        const wchar_t* lpFile;
        std::vector<fuzztest::Bytes> kFragments;
    } kKinds[] = {
        {KeyTableFile,
         {fuzztest::Wide(L"bindkey_normal: f9 rotatemodelcw\r\n", false),
          fuzztest::Wide(L"bindkey_shift: 0xFF\r\n", false), fuzztest::Wide(L"bindkey_ctrl:\r\n", false)}},
        {SettingsFile,
         {fuzztest::Wide(L"addfolder: x\r\n{\r\n", false),
          fuzztest::Wide(L"addkey: k\r\n{\r\nstr: v\r\n}\r\n", false)}},
        {TemplateFile,
         {fuzztest::Wide(L"addfragment:\r\n{\r\ntitle: Patch\r\n", false),
          fuzztest::Wide(L"addin:\r\n{\r\nicon: 99999\r\n}\r\n", false), fuzztest::Wide(L"settype: int\r\n", false)}},
    };
    fuzztest::CBounds kBounds(8000);
    size_t dwInput = 0;
    for (auto& k : kKinds)
    {
        fuzztest::CMutator kMutator(0x5EED + static_cast<unsigned>(dwInput), {ReadBytes(k.lpFile)}, k.kFragments);
        for (int i = 0; i < 6; ++i, ++dwInput)
        {
            WriteBytes(k.lpFile, kMutator.Next());
            kBounds.Begin();
            {
                CBooted b;
                b->GetDesigner()->LoadFromFile(L"effects\\fire.effect");
                Exercise(b, true);
                b->MessageLoop_Plugin(b.View(), WM_KEYDOWN, 'Q', 0);
            }
            if (!kBounds.End(dwInput))
                return;
        }
    }
}
