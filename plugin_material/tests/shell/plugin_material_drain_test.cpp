// The drain of the watcher's queue on the stand-in host: texture reloads
// read back through the texture, the PSD conversion read back from the file
// it writes, and the names it must leave alone.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "devil_images.h"
#include "devil_images_test.h"
#include "kyr_test_pluginhost.h"
#include "plugin_material.h"
#include "plugin_material_test_folder.h"
#include "plugin_material_test_support.h"

#include "core_graphics_system.h"
#include "core_test_packages.h"

namespace
{
using materialtest::CWorkingFolder;
using materialtest::Exists;
using materialtest::Psd;
using materialtest::ReadBytes;
using materialtest::Tga;
using materialtest::WriteBytes;

// Both pixel readers below return this 0xRRGGBB form, so results compare directly with these
// constants; none of them can equal ~0, the value for a failed read.
const unsigned long Red = 0xFF0000, Blue = 0x0000FF, Green = 0x00FF00;

// The colour (0xRRGGBB) of the first pixel of a texture's top level; ~0 when
// it cannot be read.
unsigned long TexturePixel(CGraphics_Texture* lpTexture)
{
    // A null texture and a texture without a Direct3D object both end as a null pointer here, so
    // the caller gets ~0 instead of a crash.
    IDirect3DTexture9* lpD3D = lpTexture ? lpTexture->GetTexture() : nullptr;
    D3DLOCKED_RECT kLocked;
    if (!lpD3D || FAILED(lpD3D->LockRect(0, &kLocked, nullptr, D3DLOCK_READONLY)))
        return ~0ul;
    // The mask drops the top byte, so 0xFFFF0000 reads as 0xFF0000 and equals Red. The pixel is
    // copied out before the unlock because kLocked.pBits is not valid after it.
    const unsigned long dwPixel = *static_cast<const DWORD*>(kLocked.pBits) & 0xFFFFFF;
    lpD3D->UnlockRect(0);
    return dwPixel;
}

// The colour of the first pixel of a TGA file as the image library reads it.
unsigned long FilePixel(const std::wstring& kPath)
{
    // The image is created and bound for this one read and deleted whether or not the load worked,
    // so repeated calls leave no images behind.
    unsigned int uImage = 0, w = 0, h = 0;
    ilGenImages(1, &uImage);
    ilBindImage(uImage);
    unsigned long dwColor = ~0ul;
    // A file that is missing or does not decode leaves ~0, so comparing with a colour fails
    // instead of passing by chance.
    if (ilLoadImage(kPath.c_str()))
        if (const unsigned char* p = DevilTestPixels(&w, &h))
            dwColor = (p[0] << 16) | (p[1] << 8) | p[2];
    ilDeleteImages(1, &uImage);
    return dwColor;
}

// Every test starts with a red 4x4 brick.tga on disk and the same picture loaded in kTexture. The
// file and the texture can then be checked separately: FilePixel shows what a conversion wrote,
// TexturePixel what a reload brought in.
class MaterialDrain : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The settings file goes before the plug-in system is built, so that settings left by an
        // earlier test cannot reach this one.
        DeleteFileW(materialtest::ConfigPath().c_str());
        lpHost.reset(new CTestPluginHost);
        lpSystem.reset(new CPluginSystem);
        lpHost->Lend(lpSystem.get());
        ASSERT_TRUE(lpSystem->lpGS && lpSystem->lpGS->GetDevice());
        // This must exist before the first relative path is used, since the folders and images
        // below are all created by paths relative to it.
        lpFolder.reset(new CWorkingFolder(L"drain"));
        CreateDirectoryW(L"materials", nullptr);
        CreateDirectoryW(L"materials\\walls", nullptr);
        CreateDirectoryW(L"materials\\old~", nullptr);
        ASSERT_TRUE(WriteBytes(L"materials\\walls\\brick.tga", Tga(4, 4, Red)));
        lpSystem->lpGS->GetTextureManager()->CreateResource(kTexture, L">materials\\walls\\brick.tga", 0, 3);
        // Without this starting colour, the later checks that the texture is still Red would prove
        // nothing.
        ASSERT_EQ(Red, TexturePixel(kTexture));
    }
    // The order matters: the texture handle is let go while the system and its device still exist,
    // and the host goes last because it lent the system its graphics.
    void TearDown() override
    {
        kTexture.Destroy();
        lpSystem.reset();
        lpFolder.reset();
        lpHost.reset();
    }
    // Queues one name and drains at once. Names are relative to the materials folder, so
    // "walls\\brick.tga" stands for materials\\walls\\brick.tga. The queue must end up empty and
    // the result Res_Ok even for a name that is ignored.
    void Drain(const wchar_t* lpName)
    {
        ASSERT_EQ(Res_Ok, lpSystem->NotifyQueue.Push(lpName, static_cast<unsigned long>(wcslen(lpName)), 0));
        EXPECT_EQ(Res_Ok, lpSystem->DrainNotifyQueue());
        EXPECT_EQ(0u, lpSystem->NotifyQueue.GetCount());
    }
    std::unique_ptr<CTestPluginHost> lpHost;
    std::unique_ptr<CPluginSystem> lpSystem;
    std::unique_ptr<CWorkingFolder> lpFolder;
    TResourceManager<CGraphics_Texture>::THandleR kTexture;
};

TEST_F(MaterialDrain, AModifiedTextureIsReloadedAndCaseCounts)
{
    // The file is already blue when the upper-case name is drained, so a texture that stays red
    // shows that the name was passed over, not that there was nothing new to load.
    ASSERT_TRUE(WriteBytes(L"materials\\walls\\brick.tga", Tga(4, 4, Blue)));
    Drain(L"walls\\brick.TGA");
    EXPECT_EQ(Red, TexturePixel(kTexture)) << "upper case is not a texture";
    Drain(L"walls\\brick.tga");
    EXPECT_EQ(Blue, TexturePixel(kTexture));
    // Through MoveTime, its first step.
    ASSERT_TRUE(WriteBytes(L"materials\\walls\\brick.tga", Tga(4, 4, Green)));
    // The length is given by hand: 5 for "walls", 1 for the backslash and 9 for "brick.tga" make
    // 15, without the terminator.
    lpSystem->NotifyQueue.Push(L"walls\\brick.tga", 15, 0);
    lpSystem->MoveTime();
    EXPECT_EQ(Green, TexturePixel(kTexture));
    EXPECT_EQ(0u, lpSystem->NotifyQueue.GetCount());
}

TEST_F(MaterialDrain, PsdConvertsOnlyWithTheToggleOnAndAPlainPath)
{
    // This blue PSD stays in place for the whole test, so each later drain of its name differs
    // just in the toggle or the spelling.
    ASSERT_TRUE(WriteBytes(L"materials\\walls\\brick.psd", Psd(4, 4, Blue)));
    Drain(L"walls\\brick.psd");
    EXPECT_EQ(Red, FilePixel(L"materials\\walls\\brick.tga")) << "toggle off";

    lpSystem->DialogMaterialTree.bAutoConvert = 1;
    Drain(L"walls\\brick.PSD");
    EXPECT_EQ(Red, FilePixel(L"materials\\walls\\brick.tga")) << "upper case";
    // A "~" rules out conversion both in the file name, as here, and in a folder name, as in
    // old~\\x.psd below.
    ASSERT_TRUE(WriteBytes(L"materials\\walls\\brick~old.psd", Psd(4, 4, Blue)));
    Drain(L"walls\\brick~old.psd");
    EXPECT_FALSE(Exists(L"materials\\walls\\brick~old.tga"));
    ASSERT_TRUE(WriteBytes(L"materials\\old~\\x.psd", Psd(4, 4, Blue)));
    Drain(L"old~\\x.psd");
    EXPECT_FALSE(Exists(L"materials\\old~\\x.tga"));

    // One queued PSD name has to do both jobs: write the TGA and reload the texture made from it,
    // as no name for the TGA is queued here.
    Drain(L"walls\\brick.psd");
    EXPECT_EQ(Blue, FilePixel(L"materials\\walls\\brick.tga")) << "converted, replacing the old texture";
    EXPECT_EQ(Blue, TexturePixel(kTexture)) << "and reloaded";
    // The conversion's intermediate file must not remain beside the finished texture.
    EXPECT_FALSE(Exists(L"materials\\walls\\brick.converting~.TGA"));
    // A new one beside it, in the top folder.
    ASSERT_TRUE(WriteBytes(L"materials\\top.psd", Psd(2, 2, Green)));
    Drain(L"top.psd");
    EXPECT_EQ(Green, FilePixel(L"materials\\top.tga"));
}

TEST_F(MaterialDrain, AFailedSaveKeepsTheOldTextureAndSaysWhere)
{
    lpSystem->DialogMaterialTree.bAutoConvert = 1;
    // The whole file is kept, not just a pixel, so that even a partly overwritten texture would be
    // noticed.
    const std::vector<unsigned char> kOld = ReadBytes(L"materials\\walls\\brick.tga");
    ASSERT_TRUE(WriteBytes(L"materials\\walls\\brick.psd", Psd(4, 4, Blue)));
    CLogCapture kLog;
    // Armed right before the drain, so that the save it breaks is the one made by the conversion.
    DevilTestFailNextSave();
    Drain(L"walls\\brick.psd");
    EXPECT_EQ(kOld, ReadBytes(L"materials\\walls\\brick.tga"));
    // The log has to name the texture that was to be replaced, not the intermediate .converting~
    // file.
    EXPECT_EQ(1u, kLog.Count(L"materials\\walls\\brick.tga")) << (kLog.kErrors.empty() ? L"" : kLog.kErrors[0]);
    EXPECT_FALSE(Exists(L"materials\\walls\\brick.converting~.TGA"));
    EXPECT_EQ(Red, TexturePixel(kTexture));
}

TEST_F(MaterialDrain, ImagesThatDoNotDecodeChangeNothingSilently)
{
    lpSystem->DialogMaterialTree.bAutoConvert = 1;
    const std::vector<unsigned char> kOld = ReadBytes(L"materials\\walls\\brick.tga");
    std::vector<unsigned char> kCut = Psd(4, 4, Blue);
    kCut.resize(kCut.size() - 20);
    // Three kinds of bad input: a file that stops after six bytes of header, an image missing its
    // last 20 bytes, and an empty file.
    const std::vector<std::vector<unsigned char>> kBad = {{'8', 'B', 'P', 'S', 0, 9}, kCut, {}};
    // One capture spans all the drains below, including the one for a file that does not exist, so
    // a single logged error from any of them fails the test.
    CLogCapture kLog;
    for (const auto& k : kBad)
    {
        ASSERT_TRUE(WriteBytes(L"materials\\walls\\brick.psd", k));
        Drain(L"walls\\brick.psd");
        EXPECT_EQ(kOld, ReadBytes(L"materials\\walls\\brick.tga"));
    }
    Drain(L"walls\\missing.psd");
    // Indexing the first error is fine here because the message is evaluated just when the check
    // fails, and then the list is not empty.
    EXPECT_EQ(0u, kLog.kErrors.size()) << kLog.kErrors[0];
    EXPECT_FALSE(Exists(L"materials\\walls\\missing.tga"));
}

TEST_F(MaterialDrain, NamesReducedToLowBytesFindNoFile)
{
    lpSystem->DialogMaterialTree.bAutoConvert = 1;
    // The character U+0142 has the low byte 0x42, which is "B", so the name arrives as xB.psd and
    // matches no file on disk.
    ASSERT_TRUE(WriteBytes(L"materials\\x\u0142.psd", Psd(2, 2, Blue)));
    Drain(L"xB.psd"); // what the watcher queues for it
    EXPECT_FALSE(Exists(L"materials\\xB.tga"));
    EXPECT_FALSE(Exists(L"materials\\x\u0142.tga"));
    Drain(L"xB.tga");
    // A name without an extension and an empty name have no result to look at; the checks inside
    // Drain are the test.
    Drain(L"noextension");
    Drain(L"");
}

// Here the system stands alone, with no host lending it graphics. Converting needs just the image
// library, while the TGA name must pass without a texture to reload.
TEST(MaterialDrainNoDevice, ConversionStillHappensAndNothingReloads)
{
    DeleteFileW(materialtest::ConfigPath().c_str());
    CWorkingFolder kFolder(L"nodevice");
    CreateDirectoryW(L"materials", nullptr);
    CPluginSystem s;
    s.DialogMaterialTree.bAutoConvert = 1;
    ASSERT_TRUE(WriteBytes(L"materials\\a.psd", Psd(2, 2, Green)));
    ASSERT_TRUE(WriteBytes(L"materials\\b.tga", Tga(2, 2, Red)));
    // Both names are queued before one drain, which must therefore work through more than a single
    // entry.
    for (const wchar_t* lpName : {L"a.psd", L"b.tga"})
        s.NotifyQueue.Push(lpName, static_cast<unsigned long>(wcslen(lpName)), 0);
    EXPECT_EQ(Res_Ok, s.DrainNotifyQueue());
    EXPECT_EQ(Green, FilePixel(L"materials\\a.tga"));
    EXPECT_EQ(0u, s.NotifyQueue.GetCount());
}
} // namespace
