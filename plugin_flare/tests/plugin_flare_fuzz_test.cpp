// Seeded, bounded fuzz of what the lens-flare editor reads from outside: flare
// graphs loaded into the workspace (each rebuilding the flare and drawing a
// frame), the settings file and the template file read when the plug-in
// starts. The property: no crash, every input within its time and memory
// bounds.
#include "plugin_flare_test_support.h"

#include "core_test_fuzz.h"

using namespace flareeditortest;

namespace
{
const wchar_t* const Sample = L"effects\\flares\\sample.flare";
const std::wstring Scratch = L"test_scratch\\plugin_flare\\fuzz";

// Holds a file's bytes from construction and writes them back on destruction, so a failed
// assertion or an early return still restores the file that the test overwrites.
class CKeep
{
public:
    explicit CKeep(const wchar_t* lpFile) : kFile(lpFile), kBytes(ReadBytes(lpFile)) {}
    ~CKeep() { WriteBytes(kFile, kBytes); }

private:
    std::wstring kFile;
    std::vector<unsigned char> kBytes;
};
} // namespace

TEST(FlareFuzz, FlareGraphsLoadAndDrawWithinBounds)
{
    CBooted b;
    const std::vector<fuzztest::Bytes> kFragments = {
        fuzztest::Wide(L"setdata: 2147483647\r\n", false),   fuzztest::Wide(L"setdata: -1e38\r\n", false),
        fuzztest::Wide(L"name: Streak\r\n", false),          fuzztest::Wide(L"setname: number\r\n", false),
        fuzztest::Wide(L"addlink: 4294967295 7\r\n", false), fuzztest::Wide(L"}\r\n}\r\n", false)};
    const std::wstring kWorkspaceForm = Scratch + L"_seed.flare";
    ASSERT_EQ(b->LoadFlare(Sample), Res_Ok);
    ASSERT_EQ(b->SaveFlare(kWorkspaceForm.c_str()), Res_Ok);
    // Two seeds go in: the sample as stored and the same flare as the workspace writes it, so
    // mutations start from both spellings of one graph. The fixed seed number makes a failing
    // input repeatable.
    fuzztest::CMutator kMutator(0xF1A2E, {ReadBytes(Sample), ReadBytes(kWorkspaceForm)}, kFragments);
    fuzztest::CBounds kBounds(4000);
    for (size_t i = 0; i < 50; ++i)
    {
        // Four names are reused in turn, so fifty inputs leave at most four scratch files behind.
        const std::wstring kPath = WriteBytes(Scratch + std::to_wstring(i % 4) + L".flare", kMutator.Next());
        kBounds.Begin();
        b->LoadFlare(kPath.c_str());
        if (i % 5 == 0)
            b.Frame();
        if (!kBounds.End(i))
            break;
    }
}

TEST(FlareFuzz, StartFilesNeverStopThePlugin)
{
    const wchar_t* const kFiles[] = {L"config\\plugin_flare.txt", L"plugins\\plugin_flare\\nwinitdata.nwscript"};
    const std::vector<fuzztest::Bytes> kFragments = {
        fuzztest::Wide(L"addfolder: x\r\n{\r\n", false), fuzztest::Wide(L"addfragment:\r\n{\r\ntitle: Glow\r\n", false),
        fuzztest::Wide(L"settype: int\r\n", false), fuzztest::Wide(L"icon: 4294967295\r\n", false)};
    fuzztest::CBounds kBounds(8000);
    size_t dwInput = 0;
    for (const wchar_t* lpFile : kFiles)
    {
        // Lives for one pass of the outer loop and outlasts every plug-in booted in it. The
        // settings file that a plug-in writes at its destruction is therefore overwritten with the
        // kept bytes as well.
        CKeep kKeep(lpFile);
        // Reads the file before the first mutated write below. The seed moves with dwInput: 0xF1A
        // for the settings file, then 0xF20 for the template file after six inputs.
        fuzztest::CMutator kMutator(0xF1A + static_cast<unsigned>(dwInput), {ReadBytes(lpFile)}, kFragments);
        for (int i = 0; i < 6; ++i, ++dwInput)
        {
            WriteBytes(lpFile, kMutator.Next());
            kBounds.Begin();
            {
                // Booted only after the mutated file is on disk, since start-up is what reads it.
                // The inner scope ends before End, so destruction counts towards the bounds too.
                CBooted b;
                b->LoadFlare(Sample);
                b.Frame();
            }
            if (!kBounds.End(dwInput))
                return;
        }
    }
}
