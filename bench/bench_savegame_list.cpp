// The save-game list: BuildSaveGameList over a folder of saves (about 60 KB
// each with 30 creature nodes, a 320 x 200 JPEG thumbnail beside each)
// beside a plain walk that does the same work by hand: FindFirstFileW, each
// save read whole and its bytes inverted, each JPEG loaded into a texture
// through D3DX. Printed: both times for 200 saves, their ratio (target at
// most 1.5), and the time of 400 saves over the time of 200 (target at most
// 2.2).
#include "bench_device.h"

#include "game_savegame_list.h"

#include <d3dx9.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Builds the text of save n, stores it as UTF-16 with a byte order mark and then inverts every
// byte, the mark included. The letter i, bytes 69 00, ends up as 96 FF.
std::string SaveBytes(int n)
{
    std::wstring k = L"info:\r\n{\r\n\tdate: 1 1 2016\r\n\ttime: 10 0 0\r\n\tname: bench " + std::to_wstring(n) +
                     L"\r\n\tmapfolder: maps\\kyr\\sample\r\n\tdifficulty: normal\r\n}\r\ncreatures:\r\n{\r\n";
    for (int c = 0; c < 30; ++c)
    {
        k += L"\tadddynamicentity:\r\n\t{\r\n";
        // Only the first of the 30 creatures carries the local player flag.
        if (c == 0)
            k += L"\t\taddflag: localplayer\r\n";
        k += L"\t\taddcreaturenode:\r\n\t\t{\r\n\t\t\tsetname: creature " + std::to_wstring(c) + L"\r\n";
        for (int i = 0; i < 25; ++i)
            k += L"\t\t\tsetlevel: " + std::to_wstring(c + 1) + L"\r\n\t\t\tsetexperience: 123456\r\n";
        k += L"\t\t}\r\n\t}\r\n";
    }
    k += L"}\r\n";
    std::string b = "\xFF\xFE";
    // Each character is split low byte first, to match the little-endian mark FF FE in front.
    for (wchar_t ch : k)
        b += static_cast<char>(ch & 0xFF), b += static_cast<char>(ch >> 8);
    for (char& ch : b)
        ch = static_cast<char>(~ch);
    return b;
}

void WriteFile(const std::wstring& kPath, const std::string& k)
{
    FILE* f = _wfopen(kPath.c_str(), L"wb");
    if (!f)
        return;
    fwrite(k.data(), 1, k.size(), f);
    fclose(f);
}

// Returns the whole file, or an empty string when it cannot be opened or is read short, so a
// caller never gets part of a file.
std::string ReadFile(const std::wstring& kPath)
{
    std::string k;
    FILE* f = _wfopen(kPath.c_str(), L"rb");
    if (!f)
        return k;
    fseek(f, 0, SEEK_END);
    k.resize(static_cast<size_t>(ftell(f)));
    fseek(f, 0, SEEK_SET);
    if (!k.empty() && fread(&k[0], 1, k.size(), f) != k.size())
        k.clear();
    fclose(f);
    return k;
}

// A 320 x 200 JPEG written through D3DX.
std::string Thumbnail(IDirect3DDevice9* d)
{
    IDirect3DTexture9* t = nullptr;
    if (FAILED(D3DXCreateTexture(d, 320, 200, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &t)))
        return "";
    D3DLOCKED_RECT r;
    if (SUCCEEDED(t->LockRect(0, &r, nullptr, 0)))
    {
        // Rows are reached through Pitch, because the driver may make a row longer than its 320 *
        // 4 = 1280 bytes of pixels.
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                reinterpret_cast<DWORD*>(static_cast<BYTE*>(r.pBits) + y * r.Pitch)[x] = (x * 0x10203) ^ (y << 8);
        t->UnlockRect(0);
    }
    // The picture goes through a file in the current directory, so the scratch folder must already
    // be current. If saving fails and no such file exists, ReadFile returns an empty string.
    D3DXSaveTextureToFileW(L"bench_thumbnail.jpg", D3DXIFF_JPG, t, nullptr);
    t->Release();
    return ReadFile(L"bench_thumbnail.jpg");
}

// Writes iCount saves with a thumbnail each. A larger count after a smaller one overwrites the
// first files and adds the rest, so 200 followed by 400 leaves 400 saves.
void MakeSaves(int iCount, const std::string& kJpg)
{
    CreateDirectoryW(L"save", nullptr);
    CreateDirectoryW(L"save\\kyr", nullptr);
    for (int n = 0; n < iCount; ++n)
    {
        wchar_t sz[64];
        // The number is spelled as hours, minutes and seconds to make each name unique: n = 199
        // gives 000319.
        std::swprintf(sz, 64, L"save\\kyr\\savegame_01012016_%02d%02d%02d", n / 3600, (n / 60) % 60, n % 60);
        WriteFile(std::wstring(sz) + L".savegame", SaveBytes(n));
        WriteFile(std::wstring(sz) + L".jpg", kJpg);
    }
}

// Deletes every file in save\kyr under the current directory, so it must run while the scratch
// folder is current. The entries "." and ".." also match, but DeleteFileW does not delete
// directories.
void RemoveSaves()
{
    WIN32_FIND_DATAW k;
    HANDLE h = FindFirstFileW(L"save\\kyr\\*", &k);
    if (h != INVALID_HANDLE_VALUE)
    {
        do
            DeleteFileW((std::wstring(L"save\\kyr\\") + k.cFileName).c_str());
        while (FindNextFileW(h, &k));
        // An open search handle keeps the folder in use, and main's RemoveDirectoryW needs it
        // free.
        FindClose(h);
    }
}

// The plain walk.
size_t PlainWalk(IDirect3DDevice9* d)
{
    size_t dwBytes = 0;
    WIN32_FIND_DATAW k;
    HANDLE h = FindFirstFileW(L"save\\kyr\\*.savegame", &k);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    // FindFirstFileW has already delivered the first match, so the body runs before the next one
    // is asked for.
    do
    {
        const std::wstring kPath = std::wstring(L"save\\kyr\\") + k.cFileName;
        std::string kBytes = ReadFile(kPath);
        for (char& c : kBytes)
            c = static_cast<char>(~c);
        dwBytes += kBytes.size();
        IDirect3DTexture9* t = nullptr;
        // The 9 characters cut off are ".savegame"; what remains plus ".jpg" is the thumbnail's
        // name.
        if (SUCCEEDED(D3DXCreateTextureFromFileW(d, (kPath.substr(0, kPath.size() - 9) + L".jpg").c_str(), &t)))
            t->Release();
    } while (FindNextFileW(h, &k));
    FindClose(h);
    return dwBytes;
}

// The list is created before the clock starts and destroyed after the time is taken, so neither
// counts. An empty list is reported, since its time would mean nothing.
double TimeOurs(CGraphics_System& s)
{
    CSaveGameList k;
    const double d0 = Now();
    BuildSaveGameList(&k, nullptr, &s);
    const double d = Now() - d0;
    if (k.GetNumItems() == 0)
        std::printf("no saves listed\n");
    return d;
}
} // namespace

int main()
{
    HWND hWindow = MakeWindow(L"BenchSaveGameList", 640, 480);
    CBenchSystem s;
    if (s.Create(1, hWindow) != Res_Ok)
    {
        std::printf("no device\n");
        return 1;
    }
    wchar_t szRun[MAX_PATH], szTemp[MAX_PATH], szRoot[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, szRun);
    GetTempPathW(MAX_PATH, szTemp);
    // GetTempPathW ends its path with a backslash, so the folder name follows directly; the
    // process id keeps simultaneous runs apart.
    std::swprintf(szRoot, MAX_PATH, L"%lsbench_savegame_list_%lu", szTemp, GetCurrentProcessId());
    CreateDirectoryW(szRoot, nullptr);
    SetCurrentDirectoryW(szRoot);
    const std::string kJpg = Thumbnail(s.GetDevice());
    double dOurs[2] = {}, dPlain[2] = {};
    const int kCounts[2] = {200, 400};
    for (int i = 0; i < 2; ++i)
    {
        MakeSaves(kCounts[i], kJpg);
        // The plain walk goes first, so the files have been read once before BuildSaveGameList is
        // timed.
        dPlain[i] = BestTime(3, [&] { PlainWalk(s.GetDevice()); });
        dOurs[i] = 1e9;
        for (int r = 0; r < 3; ++r)
        {
            const double d = TimeOurs(s);
            dOurs[i] = d < dOurs[i] ? d : dOurs[i];
        }
    }
    std::printf("save %zu bytes, thumbnail %zu bytes\n", SaveBytes(0).size(), kJpg.size());
    std::printf("200 saves: BuildSaveGameList %.3f s, plain walk %.3f s, ratio %.2f (target <= 1.5)\n", dOurs[0],
                dPlain[0], dOurs[0] / dPlain[0]);
    // Work that grows in step with the number of saves gives 2.0 here; a quadratic step would push
    // it towards 4.
    std::printf("400 saves: BuildSaveGameList %.3f s, plain walk %.3f s; 400 / 200 = %.2f (target <= 2.2)\n",
                dOurs[1], dPlain[1], dOurs[1] / dOurs[0]);
    // RemoveDirectoryW takes only empty folders, so files go first and then the folders from the
    // inside out. The run folder is made current again before szRoot is removed, because a
    // process's current directory cannot be deleted.
    RemoveSaves();
    DeleteFileW(L"bench_thumbnail.jpg");
    RemoveDirectoryW(L"save\\kyr");
    RemoveDirectoryW(L"save");
    SetCurrentDirectoryW(szRun);
    RemoveDirectoryW(szRoot);
    s.Destroy();
    return 0;
}
