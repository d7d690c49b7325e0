// The AI editor's exchange file and map layers: the selection's offset both
// ways with every field, the written text, the game's reader on the file,
// a seeded fuzz of the reader, and the layers read back pixel by pixel.
#include "plugin_world_ai_test_support.h"

#include "core_file_parser.h"
#include "core_gui_bitmap.h"
#include "core_test_fuzz.h"
#include "core_test_gui.h"

#include <cstring>

using namespace aitest;

namespace
{
const std::wstring Folder = L"tests\\plugin_world_ai_exchange";

// CreateDirectoryW makes one level at a time, so the parent comes first. Its failure on an
// existing folder is ignored on purpose, because each call repeats both steps.
std::wstring Path(const wchar_t* lpName)
{
    CreateDirectoryW(L"tests", nullptr);
    CreateDirectoryW(Folder.c_str(), nullptr);
    return Folder + L"\\" + lpName;
}

// Clears every cell explicitly before setting the listed ones to 1. Each pair is column, then row,
// and must lie inside w by h.
void Select(TMatrix<int>& s, unsigned long w, unsigned long h, std::initializer_list<std::pair<int, int>> kCells)
{
    s.Create(w, h);
    for (unsigned long y = 0; y < h; ++y)
        for (unsigned long x = 0; x < w; ++x)
            *s.GetData(x, y) = 0;
    for (const auto& c : kCells)
        *s.GetData(c.first, c.second) = 1;
}

// An emitter with every field the file carries.
void Fill(CKyr_CreatureEmitter& e, const CMath_Vector3& p, const wchar_t* lpName)
{
    // Reset runs before the position is set, so the position is not lost to it. The path and
    // location points are placed relative to p, which lets a shift of the whole emitter show in
    // them.
    e.kVectorSpace.Reset();
    e.kVectorSpace.kPosition = p;
    e.dwAIGroup = 4;
    e.kCreatureFile = L"creatures\\wolf.creature";
    e.kScript = L"scripts\\wolf.script";
    e.SetName(lpName);
    e.dwFlags = CKyr_CreatureEmitter::Flag_Unique | CKyr_CreatureEmitter::Flag_Static;
    e.iMaximum = 3;
    *e.kPath.Add() = p + CMath_Vector3(1, 0, 0);
    *e.kPath.Add() = p + CMath_Vector3(0, 0, 2);
    *e.kLocations.Add() = p + CMath_Vector3(5, 1, 5);
    CKyr_CreatureEmitter::SOnDamage* d = e.kOnDamage.Add();
    d->iHealth = 30;
    d->dwAction = CKyr_CreatureEmitter::SOnDamage::Action_SpawnCreature;
    d->kObject = L"creatures\\cub.creature";
}

// Positions may differ by 1e-3 because the file carries decimal text. Locations are compared by
// count alone, which is why the caller that shifts its expected copies moves just the position and
// the path.
void ExpectSameEmitter(const CKyr_CreatureEmitter& a, const CKyr_CreatureEmitter& b)
{
    EXPECT_TRUE(Near(a.kVectorSpace.kPosition, b.kVectorSpace.kPosition, 1e-3f));
    EXPECT_EQ(a.dwAIGroup, b.dwAIGroup);
    EXPECT_STREQ(a.kCreatureFile.Get(), b.kCreatureFile.Get());
    EXPECT_STREQ(a.kScript.Get(), b.kScript.Get());
    EXPECT_STREQ(a.GetName(), b.GetName());
    EXPECT_EQ(a.dwFlags, b.dwFlags);
    EXPECT_EQ(a.iMaximum, b.iMaximum);
    // The counts are asserted before the loops so that neither emitter is read past its end. A
    // failed assertion leaves this helper only, not the calling test.
    ASSERT_EQ(a.kPath.GetNumItems(), b.kPath.GetNumItems());
    for (unsigned long i = 0; i < a.kPath.GetNumItems(); ++i)
        EXPECT_TRUE(Near(*a.kPath.Get(i), *b.kPath.Get(i), 1e-3f));
    ASSERT_EQ(a.kLocations.GetNumItems(), b.kLocations.GetNumItems());
    ASSERT_EQ(a.kOnDamage.GetNumItems(), b.kOnDamage.GetNumItems());
    for (unsigned long i = 0; i < a.kOnDamage.GetNumItems(); ++i)
    {
        EXPECT_EQ(a.kOnDamage.Get(i)->iHealth, b.kOnDamage.Get(i)->iHealth);
        EXPECT_STREQ(a.kOnDamage.Get(i)->kObject.Get(), b.kOnDamage.Get(i)->kObject.Get());
    }
}

// Skips the two-byte mark at the start and copies the rest as 16-bit characters: a file of 10
// bytes gives 4 characters.
std::wstring Text(const std::wstring& kPath)
{
    const std::vector<unsigned char> b = ReadBytes(kPath);
    // Without this check the subtraction below would wrap for a file of 0 or 1 bytes.
    if (b.size() < 2)
        return L"";
    std::wstring k((b.size() - 2) / 2, L'\0');
    std::memcpy(&k[0], b.data() + 2, k.size() * 2);
    return k;
}
} // namespace

// Exports two of three emitters relative to the selection, reads the file once with the game's own
// loader to see the shifted values, then imports it into an empty editor with the same selection
// to see the shift undone.
TEST(AIExchange, SelectedSectorsTravelShiftedWithEveryFieldAndComeBack)
{
    CEditor e(8, 6, false);
    // A sector is 48 units wide, so the places fall into sectors (2, 3), (4, 3) and (0, 0). The
    // last is not selected below and must be missing from the file.
    const float s = 48.0f;
    const CMath_Vector3 kPlaces[3] = {{2 * s + 10, 1, 3 * s + 20}, {4 * s + 5, 2, 3 * s + 40}, {10, 0, 10}};
    for (int i = 0; i < 3; ++i)
        Fill(*e.kAI.GetEmitters().Add(), kPlaces[i], i == 0 ? L"first" : L"second");
    // This node stands in the selected sector (2, 3), so the count of 0 vertices after loading
    // shows that nodes are left out of the exchange file.
    e->AddNode(CMath_Vector3(2 * s + 20, 1, 3 * s + 20));
    TMatrix<int> kSelection;
    Select(kSelection, 8, 6, {{2, 3}, {4, 3}});
    const std::wstring kFile = Path(L"relative.txt");
    ASSERT_EQ(e->ExportAIDataFromSelectedSectorsToFile(kFile.c_str(), &kSelection, 1), Res_Ok);
    EXPECT_TRUE(Near(e.kAI.GetEmitter(0)->kVectorSpace.kPosition, kPlaces[0])) << "the level's emitter is untouched";

    // The game's reader takes the file: the two copies, no nodes.
    CKyr_AISystem kGame;
    kGame.Create(&e.kMap);
    CFile_Parser kParser;
    ASSERT_EQ(kParser.Load(kFile.c_str(), 0), Res_Ok);
    ASSERT_EQ(kGame.Load(&kParser, nullptr), Res_Ok);
    ASSERT_EQ(kGame.GetNumEmitters(), 2u);
    EXPECT_EQ(kGame.GetNumVertices(), 0u);
    // The lowest selected column is 2 and the lowest row is 3, giving an offset of (96, 0, 144).
    // The first emitter at (106, 1, 164) must therefore be stored at (10, 1, 20).
    const CMath_Vector3 kOffset(2 * s, 0, 3 * s);
    for (int i = 0; i < 2; ++i)
    {
        // Works on a copy, because the unshifted emitter is compared again after the import.
        CKyr_CreatureEmitter kShifted(*e.kAI.GetEmitter(i));
        kShifted.kVectorSpace.kPosition = kShifted.kVectorSpace.kPosition - kOffset;
        for (unsigned long k = 0; k < kShifted.kPath.GetNumItems(); ++k)
            *kShifted.kPath[k] = *kShifted.kPath[k] - kOffset;
        ExpectSameEmitter(*kGame.GetEmitter(i), kShifted);
    }

    // Imported with the same selection and flag: back where they were.
    CEditor f(8, 6, false);
    // The second editor starts without emitters, so both it holds afterwards came from the file.
    ASSERT_EQ(f->ImportAIDataFromSelectedSectorsFromFile(kFile.c_str(), &kSelection, 1), Res_Ok);
    ASSERT_EQ(f.kAI.GetNumEmitters(), 2u);
    for (int i = 0; i < 2; ++i)
        ExpectSameEmitter(*f.kAI.GetEmitter(i), *e.kAI.GetEmitter(i));
    // Without the flag, or with nothing selected, there is no offset.
    TMatrix<int> kNone;
    Select(kNone, 8, 6, {});
    EXPECT_TRUE(Near(e->SelectionOffset(&kSelection, 0), CMath_Vector3(0, 0, 0)));
    EXPECT_TRUE(Near(e->SelectionOffset(&kNone, 1), CMath_Vector3(0, 0, 0)));
    RemoveTree(Folder);
}

// Pins the exact text, including tabs and line ends, so a change in the writer's format needs the
// expected string changed with it. The two emitters differ in their optional parts: the first has
// a flag and a path, the second only a maximum.
TEST(AIExchange, TheWrittenTextOfTwoEmitters)
{
    CEditor e(8, 6, false);
    CKyr_CreatureEmitter* a = e.kAI.GetEmitters().Add();
    a->kVectorSpace.Reset();
    a->kVectorSpace.kPosition = CMath_Vector3(10, 2, 20);
    a->kCreatureFile = L"creatures\\wolf.creature";
    a->SetName(L"den");
    a->dwFlags = CKyr_CreatureEmitter::Flag_HiddenOnMinimap;
    *a->kPath.Add() = CMath_Vector3(12, 2, 20);
    CKyr_CreatureEmitter* b = e.kAI.GetEmitters().Add();
    b->kVectorSpace.Reset();
    b->kVectorSpace.kPosition = CMath_Vector3(30, 0, 40);
    b->kCreatureFile = L"creatures\\bear.creature";
    b->iMaximum = 2;
    TMatrix<int> kAll;
    // Both emitters lie below 48 in x and z, so the single sector (0, 0) covers them. The flag of
    // 0 below keeps their coordinates as they are.
    Select(kAll, 8, 6, {{0, 0}});
    const std::wstring kFile = Path(L"golden.txt");
    ASSERT_EQ(e->ExportAIDataFromSelectedSectorsToFile(kFile.c_str(), &kAll, 0), Res_Ok);
    // The nine numbers after the position are the unturned axes left by Reset. The %s is a plain
    // marker for the replace below, not a printf format.
    const std::wstring kVs = L"addvs: %s 1.000000 0.000000 0.000000 0.000000 1.000000 0.000000 0.000000 "
                             L"0.000000 1.000000\r\n";
    // Each call starts from a fresh copy, so the marker is still there for the second emitter.
    auto Vs = [&](const wchar_t* lpPosition) {
        std::wstring k = kVs;
        return k.replace(k.find(L"%s"), 2, lpPosition);
    };
    // An empty script and name still get their lines, while the flag, path and maximum lines
    // appear only for the emitter that has them. The group that was not set is written as -1.
    const std::wstring kExpected =
        L"\t{\r\n\taddcreatureemitter:\r\n\t\t{\r\n\t\tsetaigroup: -1\r\n\t\t" +
        Vs(L"10.000000 2.000000 20.000000") +
        L"\t\tsetcreature: creatures\\wolf.creature\r\n\t\tsetscript: \r\n\t\tsetname: den\r\n"
        L"\t\tflag: hidden_on_minimap\r\n\t\taddpath:\r\n\t\t\t{\r\n\t\t\taddnode:\r\n\t\t\t\t{\r\n"
        L"\t\t\t\taddposition: 12.000000 2.000000 20.000000\r\n\t\t\t\taddflags: 0\r\n\t\t\t\t}\r\n"
        L"\t\t\t}\r\n\t\t}\r\n\taddcreatureemitter:\r\n\t\t{\r\n\t\tsetaigroup: -1\r\n\t\t" +
        Vs(L"30.000000 0.000000 40.000000") +
        L"\t\tsetcreature: creatures\\bear.creature\r\n\t\tsetscript: \r\n\t\tsetname: \r\n"
        L"\t\tmax_creatures_spawned: 2\r\n\t\t}\r\n\t}\r\n";
    EXPECT_EQ(Text(kFile), kExpected);
    RemoveTree(Folder);
}

TEST(AIExchange, RefusedFilesAreLoggedAndChangeNothing)
{
    // Covers a missing file, a null path, a folder that does not exist and an editor that was
    // given no AI system. The emitter count is checked after the failed calls to show that they
    // added nothing.
    CEditor e(8, 6, false);
    TMatrix<int> kAll;
    Select(kAll, 8, 6, {{0, 0}});
    EXPECT_EQ(e->ImportAIDataFromSelectedSectorsFromFile(L"tests\\no_such_ai_file.txt", &kAll, 1), Res_Error);
    EXPECT_EQ(e->ImportAIDataFromSelectedSectorsFromFile(nullptr, &kAll, 1), Res_Error);
    EXPECT_EQ(e->ExportAIDataFromSelectedSectorsToFile(L"tests\\no_such_folder\\x.txt", &kAll, 1), Res_Error);
    EXPECT_EQ(e.kAI.GetNumEmitters(), 0u);
    CKyr_AISystemEditor kBare;
    EXPECT_EQ(kBare.ImportAIDataFromSelectedSectorsFromFile(L"x", &kAll, 0), Res_Error);
}

// Property: every mutated exchange file imports or is refused, without a
// crash or a runaway, and what was imported exports and reads again.
TEST(AIExchange, FuzzedFilesImportOrAreRefused)
{
    // The seed emitters stand at x = 20 and x = 60, in sectors (0, 0) and (1, 0); both sectors
    // must be selected or the seed file would lose one.
    CEditor e(8, 6, false);
    Fill(*e.kAI.GetEmitters().Add(), CMath_Vector3(20, 1, 30), L"seed");
    Fill(*e.kAI.GetEmitters().Add(), CMath_Vector3(60, 1, 30), L"other");
    TMatrix<int> kAll;
    Select(kAll, 8, 6, {{0, 0}, {1, 0}});
    const std::wstring kSeed = Path(L"seed.txt"), kInput = Path(L"input.txt"), kOut = Path(L"out.txt");
    ASSERT_EQ(e->ExportAIDataFromSelectedSectorsToFile(kSeed.c_str(), &kAll, 0), Res_Ok);
    // The extra fragments aim at the reader's nesting and limits: blocks left open, huge and
    // not-a-number coordinates, a name of 400 characters, and surplus closing braces.
    fuzztest::CMutator kMutator(0x126A, {ReadBytes(kSeed)},
                                {fuzztest::Wide(L"\taddcreatureemitter:\r\n\t{\r\n", false),
                                 fuzztest::Wide(L"addpath:\r\n{\r\naddnode:\r\n{\r\naddposition: 1e38 -1e38 nan\r\n", false),
                                 fuzztest::Wide(L"addondamage:\r\n{\r\naction: spawncreature\r\n", false),
                                 fuzztest::Wide(L"setname: " + std::wstring(400, L'x') + L"\r\n", false),
                                 fuzztest::Wide(L"}\r\n}\r\n}\r\n", false)});
    for (int i = 0; i < 200; ++i)
    {
        WriteBytes(kInput, kMutator.Next());
        // A new editor each round keeps emitters from one input out of the next round's counts.
        CEditor f(8, 6, false);
        // The relative flag is on, but the lowest selected sector is (0, 0), so the offset is
        // zero. Either result is accepted; the checks below concern what was left in the editor.
        const Result r = f->ImportAIDataFromSelectedSectorsFromFile(kInput.c_str(), &kAll, 1);
        ASSERT_TRUE(r == Res_Ok || r == Res_Error);
        // An upper bound that catches a reader which keeps adding emitters from a damaged file.
        ASSERT_LE(f.kAI.GetNumEmitters(), 1000u);
        for (unsigned long k = 0; k < f.kAI.GetNumEmitters(); ++k)
            ASSERT_LT(std::wcslen(f.kAI.GetEmitter(k)->GetName()), 128u);
        // Must succeed even after a refused import, when there may be nothing to write. The file
        // is then read by a third, empty editor, so the writer's output has to be acceptable to
        // the reader whatever values were imported.
        ASSERT_EQ(f->ExportAIDataFromSelectedSectorsToFile(kOut.c_str(), &kAll, 0), Res_Ok);
        CEditor g(8, 6, false);
        ASSERT_EQ(g->ImportAIDataFromSelectedSectorsFromFile(kOut.c_str(), &kAll, 0), Res_Ok);
    }
    RemoveTree(Folder);
}

TEST(AIExchange, MapLayersDrawNodesAndEmittersAtTheirSquares)
{
    guitest::CHost kGui; // the editor's theme
    // At 48 units a sector, the node at x = 1585 needs a map of more than 33 columns; 40 leaves
    // room for it.
    CEditor e(40, 40, false);
    e->SetEdgeSnapDistance(0.1f);
    // Square size 3: the squares (5, 7), (20, 300) and one at column 512
    // from sector column 1 (x = 3 * (512 + 16)).
    e->AddNode(CMath_Vector3(3 * 5 + 1, 0, 3 * 7 + 1));
    // The + 1 keeps each point inside its square rather than on its edge: 61 / 3 is 20.33, so
    // column 20.
    e->AddNode(CMath_Vector3(3 * 20 + 1, 0, 3 * 300 + 1));
    e->AddNode(CMath_Vector3(3 * (512 + 16) + 1, 0, 3 * 7 + 1));
    e->AddCreatureEmitter(CMath_Vector3(3 * 100 + 1, 0, 3 * 100 + 1), L"a", 0);
    e->AddCreatureEmitter(CMath_Vector3(3 * 200 + 1, 0, 3 * 100 + 1), L"b", 0);
    *e.kAI.GetEmitter(1)->kPath.Add() = CMath_Vector3(0, 0, 0);
    // At column 512: outside the bitmap, so its plus must not reach 511.
    e->AddCreatureEmitter(CMath_Vector3(3 * 512 + 1, 0, 3 * 50 + 1), L"c", 0);

    CGui_Bitmap kNodes, kEmitters;
    ASSERT_EQ(kNodes.Create(512, 512, 32), Res_Ok);
    ASSERT_EQ(kEmitters.Create(512, 512, 32), Res_Ok);
    // Selects the bitmap into a temporary memory context to read one pixel. It is deselected
    // before the context is deleted, because GDI allows a bitmap in only one context at a time and
    // the drawing calls need it again.
    auto Pixel = [](CGui_Bitmap& b, int x, int y) {
        HDC hDC = CreateCompatibleDC(nullptr);
        HBITMAP hOld = b.Activate(hDC);
        const unsigned long p = guitest::PixelOf(hDC, x, y);
        b.Deactivate(hDC, hOld);
        DeleteDC(hDC);
        return p;
    };
    ASSERT_EQ(e->AINodes_CreateBitmap(&kNodes, 0, 0, 0), Res_Ok);
    // Bitmap rows count from the top and map rows from the bottom, so map row 7 is pixel row 504.
    EXPECT_EQ(Pixel(kNodes, 5, 511 - 7), 0x8080FFu);
    EXPECT_EQ(Pixel(kNodes, 20, 511 - 300), 0x8080FFu);
    // The neighbouring pixel stays background: a node covers a single pixel.
    EXPECT_EQ(Pixel(kNodes, 6, 511 - 7), 0u);
    // From sector column 1 the first node lies left of the bitmap and the
    // third at column 512: neither is drawn, and nothing wraps into row 0.
    ASSERT_EQ(e->AINodes_CreateBitmap(&kNodes, 0, 1, 0), Res_Ok);
    for (int x = 0; x < 512; ++x)
        ASSERT_EQ(Pixel(kNodes, x, 511 - 7), 0u) << x;
    // One sector is 48 / 3 = 16 squares, so starting at column 1 moves the node from 20 to 4. By
    // the same shift the first goes from 5 to -11 and the third from 528 to 512, both outside
    // 0..511.
    EXPECT_EQ(Pixel(kNodes, 4, 511 - 300), 0x8080FFu);

    ASSERT_EQ(e->CreatureEmitters_CreateBitmap(&kEmitters, 0, 0, 0), Res_Ok);
    // The centre and its four direct neighbours. Map row 100 is pixel row 511 - 100 = 411, and the
    // colour tells an emitter with a path from one without.
    const int kPlus[5][2] = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const auto& d : kPlus)
    {
        EXPECT_EQ(Pixel(kEmitters, 100 + d[0], 411 + d[1]), 0xFF8080u) << "no path";
        EXPECT_EQ(Pixel(kEmitters, 200 + d[0], 411 + d[1]), 0x8080FFu) << "with a path";
    }
    // A diagonal neighbour must stay background, which tells the plus from a filled 3 by 3 block.
    EXPECT_EQ(Pixel(kEmitters, 101, 412), 0u);
    EXPECT_EQ(Pixel(kEmitters, 511, 511 - 50), 0u);
    // No AI system: only the background.
    e->SetAISystem(nullptr);
    ASSERT_EQ(e->CreatureEmitters_CreateBitmap(&kEmitters, 0, 0, 0), Res_Ok);
    EXPECT_EQ(Pixel(kEmitters, 100, 411), 0u);
}
