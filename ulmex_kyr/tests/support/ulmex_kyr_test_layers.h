// Test helpers of the terrain layers: a temporary level folder, layer graphs
// and chunks texts built from short descriptions, and a terrain over a map
// of its own.
#pragma once

#include "ulmex_kyr_terrain.h"
#include "ulmex_kyr_test_terrain.h"

#include "core_file_parser.h"
#include "core_test_fuzz_blocktext.h"

#include <windows.h>

#include <d3d9.h>

#include <string>
#include <vector>

namespace layertest
{
// An empty folder under the temporary folder, removed with everything in
// it, also the files the code under test wrote there. Its name holds the
// process id, which Wine gives out again to later programs of the same
// prefix: a folder of that name left by an earlier program (one ended before
// its clean-up) is removed first, so that a case never reads its files.
class CTempFolder
{
public:
    CTempFolder()
    {
        wchar_t sz[MAX_PATH];
        GetTempPathW(MAX_PATH, sz);
        static int iNext = 0;
        kPath = std::wstring(sz) + L"kyr_terrain_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                std::to_wstring(iNext++);
        CTestFiles::RemoveTree(kPath);
        CreateDirectoryW(kPath.c_str(), nullptr);
    }
    ~CTempFolder() { CTestFiles::RemoveTree(kPath); }
    std::wstring Write(const wchar_t* lpName, const fuzztest::Bytes& kBytes)
    {
        const std::wstring k = kPath + L"\\" + lpName;
        HANDLE h = CreateFileW(k.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD dw = 0;
        if (!kBytes.empty())
            WriteFile(h, kBytes.data(), static_cast<DWORD>(kBytes.size()), &dw, nullptr);
        CloseHandle(h);
        return k;
    }
    std::wstring WriteText(const wchar_t* lpName, const std::wstring& kText)
    {
        return Write(lpName, fuzztest::Wide(kText));
    }
    const std::wstring& Path() const { return kPath; }

private:
    std::wstring kPath;
};

// One argument of a graph node: name, type word ("int", "float", "char")
// and value text.
struct SArg
{
    std::wstring kName, kType, kValue;
};

// One node: its name, arguments and links (target, sub-link).
struct SNode
{
    std::wstring kName;
    std::vector<SArg> kArgs;
    std::vector<std::pair<long, long>> kLinks;
};

inline std::wstring GraphText(const std::vector<SNode>& kNodes)
{
    std::wstring t = L"{\r\n";
    for (const SNode& n : kNodes)
    {
        t += L"addnode:\r\n{\r\n";
        for (const auto& l : n.kLinks)
            t += L"addlink: " + std::to_wstring(l.first) + L" " + std::to_wstring(l.second) + L"\r\n";
        t += L"addnodedata:\r\n{\r\nname: " + n.kName + L"\r\narguments: " + std::to_wstring(n.kArgs.size()) + L"\r\n";
        for (const SArg& a : n.kArgs)
            t += L"addarg:\r\n{\r\nsetname: " + a.kName + L"\r\nsettype: " + a.kType + L"\r\nsetdata: " + a.kValue +
                 L"\r\nadduserdata: -1\r\nadduserparam: -1\r\n}\r\n";
        t += L"}\r\n}\r\n";
    }
    return t + L"}\r\n";
}

// A layer naming a material, with grass kinds {index, density (-1: no
// argument), range min, range max (min below 0: no "Range" node)}.
struct SGrassKind
{
    int iIndex, iDensity;
    float fMin, fMax;
};

inline std::vector<SNode> LayerNodes(const std::wstring& kMaterial, const std::vector<SGrassKind>& kGrass = {})
{
    std::vector<SNode> k;
    k.push_back({L"Layer", {}, {{1, 0}, {kGrass.empty() ? -1 : 2, kGrass.empty() ? -1 : 0}}});
    k.push_back({L"Material", {{L"materialfile", L"char", kMaterial}}, {}});
    for (size_t i = 0; i < kGrass.size(); ++i)
    {
        const long dwNode = static_cast<long>(k.size());
        const bool bRange = kGrass[i].fMin >= 0.0f;
        const bool bNext = i + 1 < kGrass.size();
        SNode g{L"Grass", {{L"index", L"int", std::to_wstring(kGrass[i].iIndex)}}, {}};
        if (kGrass[i].iDensity >= 0)
            g.kArgs.push_back({L"density", L"int", std::to_wstring(kGrass[i].iDensity)});
        g.kLinks.push_back({bNext ? dwNode + (bRange ? 2 : 1) : -1, bNext ? 0 : -1});
        g.kLinks.push_back({bRange ? dwNode + 1 : -1, bRange ? 0 : -1});
        k.push_back(g);
        if (bRange)
            k.push_back({L"Range",
                         {{L"min", L"float", std::to_wstring(kGrass[i].fMin)},
                          {L"max", L"float", std::to_wstring(kGrass[i].fMax)}},
                         {}});
    }
    return k;
}

inline std::wstring LayerFile(const std::vector<std::vector<SNode>>& kLayers)
{
    std::wstring t = L"{\r\n";
    for (const auto& l : kLayers)
        t += L"addlayer:\r\n" + GraphText(l);
    return t + L"}\r\n";
}

// A mask column's "adddata:" text.
inline std::wstring Column(const unsigned char* c)
{
    wchar_t sz[132];
    for (int z = 0; z < 64; ++z)
        _snwprintf(sz + 2 * z, 3, L"%02x", c[z]);
    return sz;
}

// A chunks text of sectors {column, row, layer, weight of every texel}.
struct SMaskFill
{
    int iColumn, iRow, iLayer, iWeight;
};

inline std::wstring ChunksText(const std::vector<SMaskFill>& kFills)
{
    std::wstring t = L"{\r\naddterraincache:\r\n{\r\n";
    for (const SMaskFill& f : kFills)
    {
        t += L"addsector: " + std::to_wstring(f.iColumn) + L" " + std::to_wstring(f.iRow) + L"\r\n{\r\naddlayer: " +
             std::to_wstring(f.iLayer) + L"\r\n{\r\n";
        unsigned char c[64];
        for (int z = 0; z < 64; ++z)
            c[z] = static_cast<unsigned char>(f.iWeight);
        for (int x = 0; x < 64; ++x)
            t += L"adddata: " + Column(c) + L"\r\n";
        t += L"}\r\n}\r\n";
    }
    return t + L"}\r\n}\r\n";
}

// A map of 48-m sectors (16 squares of 3 m, 4 lookups a square) and its
// flat heights, with a terrain that has not been created (no device).
struct SMap
{
    CKyr_WorldInitData kData;
    CKyr_TerrainHeights kHeights;
    explicit SMap(int iColumns = 3, int iRows = 2, int iSector = 16, float fSquare = 3.0f)
    {
        terraintest::MakeMap(kData, iColumns * iSector, iRows * iSector, fSquare, iSector, 64 / iSector);
        kHeights.Create(&kData);
        kHeights.CalculateNormals(0, 0, kHeights.GetHeight().GetWidth(), kHeights.GetHeight().GetHeight());
    }
};

inline void LoadChunks(CKyr_Terrain& kTerrain, const std::wstring& kText)
{
    CFile_Parser kParser;
    const fuzztest::Bytes k = fuzztest::Wide(kText);
    kParser.AddMemory(k.data(), static_cast<unsigned long>(k.size()));
    kTerrain.LoadChunks(&kParser, nullptr);
}

inline void LoadLayers(CKyr_Terrain& kTerrain, const std::wstring& kText)
{
    CFile_Parser kParser;
    const fuzztest::Bytes k = fuzztest::Wide(kText);
    kParser.AddMemory(k.data(), static_cast<unsigned long>(k.size()));
    kTerrain.Load(&kParser, nullptr);
}
// Every pixel (colour without alpha) of the back buffer, row after row;
// empty when it cannot be read.
inline std::vector<DWORD> ReadBackBuffer(IDirect3DDevice9* d)
{
    std::vector<DWORD> k;
    IDirect3DSurface9 *lpBack = nullptr, *lpCopy = nullptr;
    D3DSURFACE_DESC kDesc;
    if (FAILED(d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &lpBack)))
        return k;
    lpBack->GetDesc(&kDesc);
    D3DLOCKED_RECT r;
    if (SUCCEEDED(d->CreateOffscreenPlainSurface(kDesc.Width, kDesc.Height, kDesc.Format, D3DPOOL_SYSTEMMEM, &lpCopy,
                                                 nullptr)) &&
        SUCCEEDED(d->GetRenderTargetData(lpBack, lpCopy)) && SUCCEEDED(lpCopy->LockRect(&r, nullptr, D3DLOCK_READONLY)))
    {
        for (UINT y = 0; y < kDesc.Height; ++y)
            for (UINT x = 0; x < kDesc.Width; ++x)
                k.push_back(
                    reinterpret_cast<const DWORD*>(static_cast<const unsigned char*>(r.pBits) + y * r.Pitch)[x] &
                    0x00FFFFFF);
        lpCopy->UnlockRect();
    }
    if (lpCopy)
        lpCopy->Release();
    lpBack->Release();
    return k;
}
} // namespace layertest
