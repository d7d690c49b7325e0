// Seeded, bounded fuzz of what the GUI editor reads from outside: the four
// graph kinds through their pages' loads (each load rebuilds the preview from
// whatever was read) and the settings file read at construction. The
// property: no crash, every input within its time and memory bounds, and the
// preview built from what was loaded.
#include "plugin_gui_test_support.h"

#include "core_test_fuzz.h"

using namespace guieditortest;

namespace
{
fuzztest::Bytes Seed(const CGraphText& g) { return fuzztest::Wide(L"{\r\naddgraph:\r\n" + g.Text() + L"}\r\n"); }

void WriteBytes(const std::wstring& kPath, const fuzztest::Bytes& k)
{
    // The folders first: on a fresh run folder this suite may run before any
    // other has made them (its parts run side by side).
    for (size_t i = 0; (i = kPath.find(L'\\', i)) != std::wstring::npos; ++i)
        CreateDirectoryW(kPath.substr(0, i).c_str(), nullptr);
    HANDLE h = CreateFileW(kPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD dw = 0;
    if (!k.empty())
        ::WriteFile(h, k.data(), static_cast<DWORD>(k.size()), &dw, nullptr);
    CloseHandle(h);
}

std::vector<fuzztest::Bytes> Seeds()
{
    CGraphText a;
    const unsigned long d = a.Add(L"Desktop", {});
    const unsigned long p =
        a.Add(L"Window", {Int(L"x", 10), Int(L"y", 10), Int(L"width", 300), Int(L"height", 200)}, d);
    a.Add(L"Button", {Int(L"x", 5), Int(L"y", 5), Int(L"width", 50), Int(L"height", 20), Text(L"name", L"b")}, p);
    a.Add(L"Nested Control", {Text(L"filename", L"gamedata\\kyr\\guiscripts\\test\\test_part.guiscript")}, p);
    CGraphText b;
    const unsigned long c = b.Add(L"Control", {Int(L"type", 0), Int(L"width", 100), Int(L"height", 30)});
    const unsigned long s = b.Add(L"State", {});
    b.Link(c, 0, s).Link(s, 0, b.Add(L"Bitmap: 2x2", {Int(L"width_left", 2)}));
    b.Add(L"Rendering", {Int(L"r", 10), Int(L"g", 20), Int(L"b", 30)});
    CGraphText l;
    const unsigned long ld = l.Add(L"Desktop", {Int(L"width", 1024), Int(L"height", 768)});
    l.Add(L"Layout Entry",
          {Text(L"guiscript", L"gamedata\\kyr\\guiscripts\\test\\test_dialog.guiscript"), Int(L"align_horizontal", 1),
           Bool(L"visible", true)},
          ld);
    CGraphText z;
    const unsigned long root = z.Add(L"Gizmo System", {});
    z.Link(root, 0, z.Add(L"Gizmo Chain", {Int(L"nodes", 8), Int(L"segment_distance", 12)}));
    return {Seed(a), Seed(b), Seed(l), Seed(z)};
}

const std::vector<fuzztest::Bytes> Fragments = {fuzztest::Wide(L"addnode:\r\n{\r\naddlink: 0 0\r\n", false),
                                                fuzztest::Wide(L"addlink: 4294967295 7\r\n", false),
                                                fuzztest::Wide(L"setdata: 2147483647\r\n", false),
                                                fuzztest::Wide(L"settype: char\r\n", false),
                                                fuzztest::Wide(L"name: Desktop\r\n", false),
                                                fuzztest::Wide(L"}\r\n}\r\n", false),
                                                fuzztest::Wide(L"addgraph:\r\n{\r\n", false),
                                                fuzztest::Wide(L"name: Control\r\n", false)};
} // namespace

TEST(GuiEditorFuzz, GraphFilesOfEveryPageLoadAndBuildWithinBounds)
{
    CBooted s;
    const std::vector<fuzztest::Bytes> kSeeds = Seeds();
    fuzztest::CMutator kMutator(1140, kSeeds, Fragments);
    fuzztest::CBounds kBounds(4000);
    const wchar_t* kExtensions[4] = {L"guiscript", L"guielement", L"guilayout", L"guigizmo"};
    for (int i = 0; i < 160; ++i)
    {
        const unsigned long dwPage = static_cast<unsigned long>(i % 4);
        const std::wstring kPath = Scratch + L"fuzz." + kExtensions[dwPage];
        WriteBytes(kPath, i < 4 ? kSeeds[dwPage] : kMutator.Next());
        s.Page(dwPage);
        kBounds.Begin();
        s.Load(dwPage, kPath);
        s.Frame();
        kBounds.End(static_cast<size_t>(i));
        if (i < 4 && dwPage != CPluginSystem::Page_Gizmo)
        {
            EXPECT_GT(s->GetPreview()->GetDesktopWindow()->GetNumChildren(), 0u) << "seed " << i;
        }
    }
}

TEST(GuiEditorFuzz, TheSettingsFileReadAtConstructionNeverStopsThePlugIn)
{
    const fuzztest::Bytes kSeed =
        fuzztest::Wide(L"\t{\r\n\taddfolder: a\r\n\t{\r\n\taddkey: k\r\n\t{\r\n\tstr: v\r\n\t}\r\n\t}\r\n\t}\r\n");
    fuzztest::CMutator kMutator(1141, {kSeed}, Fragments);
    // A settings file of this test's own: the run folder's is read by every
    // other suite, which may run at the same time in another part.
    const std::wstring kFile = L"config\\plugin_gui_fuzz.txt";
    PluginGuiSetSettingsPath(kFile.c_str());
    fuzztest::CBounds kBounds(2000);
    for (int i = 0; i < 40; ++i)
    {
        WriteBytes(kFile, kMutator.Next());
        kBounds.Begin();
        CPluginSystem* lpSystem = new CPluginSystem;
        delete lpSystem;
        kBounds.End(static_cast<size_t>(i));
    }
    PluginGuiSetSettingsPath(nullptr);
    DeleteFileW(kFile.c_str());
}
