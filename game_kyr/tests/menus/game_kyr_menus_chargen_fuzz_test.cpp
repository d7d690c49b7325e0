// Outside data the character creation reads, bounded and seeded: mutated
// palette pictures (picks stay on the palette, colours come from the picture
// or are black beyond its edge, a picture that does not load changes no
// colour), and typed names with format and block characters, written as an
// account and read back unchanged.
#include "game_kyr_test_chargen.h"
#include "game_kyr_test_profiles.h"

#include "game_scene_chargen_appearance.h"
#include "game_scene_chargen_name.h"

#include "game_kyr_server_user.h"

#include "core_graphics_framebuffer.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

using chargen_test::CPageFixture;

namespace
{
typedef CScene_CharGen_Appearance AP;
typedef std::vector<unsigned char> Bytes;

// SPalettes gives this name to its scratch folder and SmallPalette writes into it too, so a test
// builds its SPalettes before it asks for a palette.
const wchar_t* const kFolder = L"menus_chargen_palettes";

// A file that cannot be opened gives an empty vector, not an error. Binary mode keeps the bytes as
// they are on disk, without line end translation.
Bytes ReadFile(const std::wstring& kPath)
{
    std::ifstream k(kPath.c_str(), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(k), std::istreambuf_iterator<char>());
}
// Truncation matters here: the mutated pictures differ in length, and a shorter one must not keep
// the tail of the one written before it.
void WriteFile(const std::wstring& kPath, const Bytes& kData)
{
    std::ofstream k(kPath.c_str(), std::ios::binary | std::ios::trunc);
    k.write(reinterpret_cast<const char*>(kData.data()), static_cast<std::streamsize>(kData.size()));
}

// A w x h palette picture written by the frame buffer: (x, y) holds
// 0xFF000000 | x << 16 | y << 8 | 0x5A.
Bytes SmallPalette(unsigned long w, unsigned long h)
{
    // The picture goes through a file and back so that the seeds are what the frame buffer's own
    // TGA writer produces, header included; Mutate then works on those bytes.
    CGraphics_FrameBuffer k;
    k.Create(w, h);
    // Pixel (1, 0) becomes 0xFF01005A. For a height of 300, y << 8 reaches the bits of x from y =
    // 256 on, so pixels can share a value there; the mutation test therefore compares with the
    // loaded buffer and not with this formula.
    for (unsigned long y = 0; y < h; ++y)
        for (unsigned long x = 0; x < w; ++x)
            k.SetColor(x, y, 0xFF000000u | x << 16 | y << 8 | 0x5A);
    const std::wstring kPath = std::wstring(kFolder) + L"\\seed.tga";
    k.SaveToFile(kPath.c_str(), FrameBuffer_FormatTGA);
    const Bytes kBytes = ReadFile(kPath);
    DeleteFileW(kPath.c_str());
    return kBytes;
}

// Makes one to six random changes to a copy, so the caller's seed stays intact for the next round.
// The loop ends early when a cut has left no bytes, because there is no position to choose then.
Bytes Mutate(std::mt19937& r, Bytes k)
{
    const int n = 1 + static_cast<int>(r() % 6);
    for (int i = 0; i < n && !k.empty(); ++i)
    {
        // The front of the file is hit more often. From 24 bytes on, the modulus is itself drawn
        // between 24 and the size: for 100 bytes it lies in 24 to 100, so the position lies in 0
        // to 99 and stays a valid index.
        const size_t at = r() % (k.size() < 24 ? k.size() : 24 + r() % (k.size() - 23));
        switch (r() % 4)
        {
            case 0: k[at] = static_cast<unsigned char>(r()); break;
            case 1: k[at] = (r() & 1) ? 0xFF : 0x00; break;
            // Cuts the picture off in front of the chosen byte; position 0 empties it.
            case 2: k.resize(at); break;
            default: k.insert(k.begin() + static_cast<long>(at), static_cast<unsigned char>(r())); break;
        }
    }
    return k;
}

// An appearance page that reads its palettes from the scratch folder. The race is set to 0 because
// the tests write the skin palette as human_palette_a.tga, the picture for that race.
struct SPalettes : CPageFixture<AP>
{
    SPalettes() : CPageFixture<AP>(L"mainmenu_chargen_appearance.guiscript"), kScratch(kFolder)
    {
        kPage.SetLevel(&kLevel);
        kPage.SetPaletteFolder(kFolder);
        Creature().cRace = 0;
    }
    void Write(const wchar_t* lpName, const Bytes& k) { WriteFile(kScratch.kPath + L"\\" + lpName, k); }
    gametest::CProfileFolder kScratch;
};

// Half of the draws are special: not a number, a huge value of either sign, or the first position
// past the area. The others spread from 50 before the area to just under 50 past it; for a size of
// 256 that is -50 to about 305.6 from the start.
float Coordinate(std::mt19937& r, float fStart, float fSize)
{
    switch (r() % 6)
    {
        case 0: return std::numeric_limits<float>::quiet_NaN();
        case 1: return (r() & 1) ? 1e30f : -1e30f;
        case 2: return fStart + fSize;
        default: return fStart - 50.0f + static_cast<float>(r() % 1000) * (fSize + 100.0f) / 1000.0f;
    }
}
} // namespace

TEST(CharGenFuzz, AMissingOrSmallPaletteChangesNoColourOrReadsBlackBeyondItsEdge)
{
    auto f = std::make_unique<SPalettes>();
    // The channels scale to 63.75, 127.5 and 191.25, which round to 0x40, 0x80 and 0xBF; that is
    // the value expected after the pick without a picture.
    f->Creature().kHeadColor = CMath_Color(0.25f, 0.5f, 0.75f, 1.0f);
    f->kPage.Activate(0, nullptr); // no files: both buffers empty, a log line each
    EXPECT_EQ(f->kPage.GetPaletteBuffer(AP::Palette_Skin).GetWidth(), 0u);
    CG_Window* lpSkin = f->Named(L"headcolor");
    f->kPage.Pick(AP::Palette_Skin, lpSkin, lpSkin->GetScreenX() + 20, lpSkin->GetScreenY() + 20);
    EXPECT_EQ(chargen_test::Packed(f->Creature().kHeadColor), 0x4080BFu) << "no palette, no colour change";
    EXPECT_GT(f->kPage.GetPicker(AP::Palette_Skin).x, 0) << "the picker still moves";
    // The pictures are loaded on Activate, so the page is left and entered again to see the file
    // written in between.
    f->kPage.Deactivate(0, nullptr);
    f->Write(L"human_palette_a.tga", SmallPalette(16, 16));
    f->kPage.Activate(0, nullptr);
    ASSERT_EQ(f->kPage.GetPaletteBuffer(AP::Palette_Skin).GetWidth(), 16u);
    // One unit to the right of the corner puts the picker on (1, 0), and 0x01005A is that pixel of
    // SmallPalette without its alpha.
    f->kPage.Pick(AP::Palette_Skin, lpSkin, lpSkin->GetScreenX() + 1, lpSkin->GetScreenY());
    EXPECT_EQ(chargen_test::Packed(f->Creature().kHeadColor), 0x01005Au) << "inside the picture: its pixel";
    f->kPage.Pick(AP::Palette_Skin, lpSkin, lpSkin->GetScreenX() + lpSkin->GetWidth() - 1,
                  lpSkin->GetScreenY() + lpSkin->GetHeight() - 1);
    EXPECT_EQ(chargen_test::Packed(f->Creature().kHeadColor), 0u) << "beyond the edge: black";
}

TEST(CharGenFuzz, MutatedPalettesKeepPicksOnThePalette)
{
    auto f = std::make_unique<SPalettes>();
    // Each shape leaves another part of the 256 x 256 picker range without pixels: 16 x 8 in both
    // directions, 3 x 300 only to the right, 256 x 2 only below.
    const Bytes kSeeds[] = {SmallPalette(16, 8), SmallPalette(3, 300), SmallPalette(256, 2)};
    // The fixed seed lets the same build repeat a failing round; the messages print its number i.
    std::mt19937 r(8701);
    // Indexed by the palette value below, so the order must be that of Palette_Skin and
    // Palette_Hair.
    CG_Window* lpAreas[] = {f->Named(L"headcolor"), f->Named(L"haircolor")};
    for (int i = 0; i < 150; ++i)
    {
        f->Write(L"human_palette_a.tga", Mutate(r, kSeeds[r() % 3]));
        f->Write(L"hair_palette_a.tga", Mutate(r, kSeeds[r() % 3]));
        f->kPage.Activate(0, nullptr);
        for (int n = 0; n < 8; ++n)
        {
            const AP::Palette e = (r() & 1) ? AP::Palette_Hair : AP::Palette_Skin;
            CG_Window* lpArea = lpAreas[e];
            // A copy taken before the pick, which may change the creature's colour.
            const CMath_Color kBefore = e == AP::Palette_Skin ? f->Creature().kHeadColor : f->Creature().kHairColor;
            f->kPage.Pick(e, lpArea, Coordinate(r, lpArea->GetScreenX(), lpArea->GetWidth()),
                          Coordinate(r, lpArea->GetScreenY(), lpArea->GetHeight()));
            const AP::SPicker k = f->kPage.GetPicker(e);
            ASSERT_TRUE(k.x >= 0 && k.x <= 255 && k.y >= 0 && k.y <= 255) << i << " " << k.x << " " << k.y;
            CGraphics_FrameBuffer& b = f->kPage.GetPaletteBuffer(e);
            const CMath_Color kAfter = e == AP::Palette_Skin ? f->Creature().kHeadColor : f->Creature().kHairColor;
            // Width 0 means the mutated picture did not load; the pick may then move the picker
            // but must leave the colour alone.
            if (!b.GetWidth())
            {
                EXPECT_EQ(chargen_test::Packed(kAfter), chargen_test::Packed(kBefore)) << i;
                continue;
            }
            // The expected colour comes from the loaded buffer because a mutation may have changed
            // the pixels or the size. The mask drops the alpha, as Packed holds only the three
            // colour channels.
            const unsigned long dwExpected =
                static_cast<unsigned long>(k.x) < b.GetWidth() && static_cast<unsigned long>(k.y) < b.GetHeight()
                    ? b.GetColor(k.x, k.y) & 0xFFFFFF
                    : 0;
            EXPECT_EQ(chargen_test::Packed(kAfter), dwExpected) << i;
        }
        f->kPage.Deactivate(0, nullptr);
    }
}

TEST(CharGenFuzz, TypedNamesAreStoredAndReadBackUnchanged)
{
    auto f = std::make_unique<CPageFixture<CScene_CharGen_Name>>(L"mainmenu_chargen_name.guiscript");
    gametest::CProfileFolder kScratch(L"menus_chargen_names");
    f->kPage.SetLevel(&f->kLevel);
    f->kLevel.SetProfileFolder(kScratch.kPath.c_str());
    // Signs that could upset a text format are mixed with blanks, a tab and letters beyond ASCII.
    // The index below leaves out the closing zero, which would end a name early.
    const wchar_t kAlphabet[] = L"%}{\t\\\"/:;# aZ09s-_'\x00e9\x0416";
    std::mt19937 r(8702);
    for (int i = 0; i < 60; ++i)
    {
        std::wstring kName;
        // Lengths run from 1 to 26, so some names exceed the 20 characters that the box keeps.
        const size_t n = 1 + r() % 26;
        for (size_t c = 0; c < n; ++c)
            kName += kAlphabet[r() % (sizeof(kAlphabet) / sizeof(wchar_t) - 1)];
        f->kPage.SetNameText(kName.c_str());
        ASSERT_EQ(std::wstring(f->kPage.GetNameText()), kName.substr(0, 20));
        // Stored without surrounding blanks and tabs, as the reader gives it.
        std::wstring kKept = kName.substr(0, 20);
        // For a name of blanks only the search gives npos; the minimum turns that into the full
        // length and everything is erased. In the next line npos + 1 is 0, which is valid on the
        // empty string. As an example, "  a b\t" becomes "a b".
        kKept.erase(0, std::min(kKept.find_first_not_of(L" \t"), kKept.size()));
        kKept.erase(kKept.find_last_not_of(L" \t") + 1);
        if (kKept.empty())
        {
            EXPECT_EQ(f->kPage.CreateAccount(), static_cast<Result>(0)) << "blanks only: no account";
            continue;
        }
        ASSERT_EQ(f->kPage.CreateAccount(), Res_Ok) << i;
        CKyrServer_User kUser;
        // The account is loaded with the server's own record, so the test covers writer and reader
        // together; login and character name must both hold the trimmed text.
        ASSERT_EQ(kUser.LoadFromFile(f->kLevel.GetLastProfilePath(), nullptr), Res_Ok) << i;
        EXPECT_EQ(std::wstring(kUser.GetLogin()), kKept) << i;
        ASSERT_NE(kUser.GetCurrentCharacter(), nullptr);
        EXPECT_EQ(std::wstring(kUser.GetCurrentCharacter()->GetData().szName), kKept) << i;
    }
}
