// Resource manager kinds: a file manager that keeps copies of text files,
// a graphics manager of bitmaps that scales them, and reference caches.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core_gui_bitmap.h"
#include "core_templates_resourcekinds.h"

namespace
{
void WriteFileBytes(const wchar_t* lpPath, const void* lpData, DWORD dwSize)
{
    HANDLE hFile = CreateFileW(lpPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    // A fatal assertion leaves only this helper; the calling test carries on.
    ASSERT_NE(hFile, INVALID_HANDLE_VALUE);
    DWORD dwWritten = 0;
    WriteFile(hFile, lpData, dwSize, &dwWritten, nullptr);
    CloseHandle(hFile);
}

// A 100 x 50 true-colour TGA, every pixel the given colour.
std::vector<unsigned char> SolidTga(unsigned char r, unsigned char g, unsigned char b)
{
    // The 18 bytes are the TGA header: type 2 is uncompressed true colour, followed by width,
    // height and 24 bits per pixel. Both sizes fit in the low byte of their 16-bit fields, so the
    // high bytes stay 0.
    std::vector<unsigned char> kFile(18, 0);
    kFile[2] = 2;
    kFile[12] = 100;
    kFile[14] = 50;
    kFile[16] = 24;
    for (int i = 0; i < 100 * 50; ++i)
    {
        // TGA stores a pixel as blue, green, red.
        kFile.push_back(b);
        kFile.push_back(g);
        kFile.push_back(r);
    }
    return kFile;
}
} // namespace

TEST(ResourceKindsTest, FileManagerKeepsCopiesOfFiles)
{
    const char kText[] = "addkey: one\r\naddkey: two\r\n";
    // Leaves out the terminating zero of the literal, so that the file size matches the checks
    // below.
    WriteFileBytes(L"kinds_test_file.txt", kText, sizeof(kText) - 1);
    {
        TFileResourceManager<CFile_Parser> kManager;
        TFileResourceManager<CFile_Parser>::THandleR kFirst, kSecond;
        ASSERT_EQ(kManager.CreateResource(kFirst, L"kinds_test_file.txt", 0, 0), Res_Ok);
        CFile_Parser* lpFile = kFirst;
        ASSERT_NE(lpFile, nullptr);
        ASSERT_EQ(lpFile->GetSize(), sizeof(kText) - 1);
        EXPECT_EQ(std::memcmp(lpFile->GetData(), kText, sizeof(kText) - 1), 0);
        EXPECT_STREQ(lpFile->GetFilename(), L"kinds_test_file.txt");
        // The second request for a path must give the same object, not another copy.
        ASSERT_EQ(kManager.CreateResource(kSecond, L"kinds_test_file.txt", 0, 0), Res_Ok);
        EXPECT_EQ(static_cast<CFile_Parser*>(kSecond), lpFile);

        TFileResourceManager<CFile_Parser>::THandleR kMissing;
        // A missing file is an error, and the reference then converts to a null pointer.
        EXPECT_EQ(kManager.CreateResource(kMissing, L"kinds_no_such_file.txt", 0, 0), Res_Error);
        EXPECT_EQ(static_cast<CFile_Parser*>(kMissing), nullptr);
    }
    DeleteFileW(L"kinds_test_file.txt");
}

TEST(ResourceKindsTest, BitmapManagerScalesTo256)
{
    std::vector<unsigned char> kTga = SolidTga(0x20, 0x80, 0xE0);
    WriteFileBytes(L"kinds_test_image.tga", kTga.data(), static_cast<DWORD>(kTga.size()));
    {
        // No object lives at this address. It serves only to check that the manager hands its
        // graphics system on to the bitmap, so nothing in this test may dereference it.
        CGraphics_System* lpSystem = reinterpret_cast<CGraphics_System*>(0x1000);
        TGraphicsResourceManager<CGui_StreamableBitmap> kManager;
        kManager.SetGraphicsSystem(lpSystem);
        TGraphicsResourceManager<CGui_StreamableBitmap>::THandleR kReference;
        ASSERT_EQ(kManager.CreateResource(kReference, L"kinds_test_image.tga", 0, 0), Res_Ok);
        CGui_StreamableBitmap* lpBitmap = kReference;
        ASSERT_NE(lpBitmap, nullptr);
        EXPECT_EQ(lpBitmap->GetGraphicsSystem(), lpSystem);
        EXPECT_EQ(kManager.GetNumInitializedObjects(), 1u);
        // The 100 x 50 image is stretched to 256 both ways; its proportions are not kept.
        EXPECT_EQ(lpBitmap->GetBitmap()->GetWidth(), 256u);
        EXPECT_EQ(lpBitmap->GetBitmap()->GetHeight(), 256u);

        HDC hDC = CreateCompatibleDC(nullptr);
        HBITMAP hOld = lpBitmap->GetBitmap()->Activate(hDC);
        // The image has one colour, so scaling cannot change it. The three channels differ, so
        // swapped red and blue would show here.
        EXPECT_EQ(GetPixel(hDC, 128, 128), RGB(0x20, 0x80, 0xE0));
        // The earlier bitmap goes back into the device context before the context is deleted.
        lpBitmap->GetBitmap()->Deactivate(hDC, hOld);
        DeleteDC(hDC);

        // A cache holds a reference; destroying it lets the element go.
        TGraphicsCache<CGui_StreamableBitmap> kCache;
        // Destroying a cache that holds nothing counts as success.
        EXPECT_EQ(kCache.Destroy(), Res_Ok);
        *kCache.Add() = kReference;
        // From here on the cache's reference alone keeps the bitmap alive.
        kReference.Destroy();
        EXPECT_NE(static_cast<CGui_StreamableBitmap*>(*kCache.Get(0)), nullptr);
        int iAllocations = gdNumMemoryAllocations;
        EXPECT_EQ(kCache.Destroy(), Res_Ok);
        EXPECT_EQ(kCache.GetNumItems(), 0u);
        // The count must fall by at least two, so releasing a single block would not be enough.
        EXPECT_LT(gdNumMemoryAllocations, iAllocations - 1);
    }
    DeleteFileW(L"kinds_test_image.tga");
}
