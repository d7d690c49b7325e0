// The terrain's two level-folder files: the layer graphs of
// level.terrain_data and the masks of level.terrain_chunks.
#include "ulmex_kyr_terrain.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_graphics_system.h"
#include "core_math_system.h"
#include "core_system_init.h"
#include "core_system_language.h"
#include "core_system_log.h"
#include "core_system_loglevels.h"
#include "core_system_text.h"
#include "core_system_textvalues.h"
#include "core_system_timer.h"

#include <cstring>
#include <cwchar>
#include <vector>

namespace
{
const wchar_t* const EmptyCell = L"materials\\kyr\\editor\\empty_cell.material";
const wchar_t* const KeyInitData = L"game\\game_ex\\ulmex\\terrain_init_terrain_data";
const wchar_t* const KeyLoadingSector = L"game\\game_ex\\ulmex\\terrain_loading_sector";
const wchar_t* const KeyInitMaterial = L"game\\game_ex\\ulmex\\terrain_init_terrain_material";
const wchar_t* const KeyAddLayer = L"game\\game_ex\\ulmex\\terrain_addlayer";
const unsigned long StatusInterval = 250;

void LogLine(unsigned long dwLevel, const wchar_t* lpFormat, const wchar_t* lpText)
{
    if (Log)
        Log->Write(dwLevel, lpFormat, lpText);
}

int HexDigit(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

// One mask column from its text: "full", "empty" or up to 64 hex pairs;
// missing or unreadable pairs give 0.
void ReadColumn(const wchar_t* p, unsigned char* lpColumn)
{
    if (std::wcsncmp(p, L"full", 4) == 0)
        return (void)std::memset(lpColumn, 255, CKyr_Terrain::MaskSize);
    std::memset(lpColumn, 0, CKyr_Terrain::MaskSize);
    if (std::wcsncmp(p, L"empty", 5) == 0)
        return;
    // Both characters of a pair must be there, so an odd last digit is dropped and the zeros set
    // above remain. "b4" gives 11 * 16 + 4 = 180.
    for (int z = 0; z < CKyr_Terrain::MaskSize && p[0] && p[1]; ++z, p += 2)
    {
        const int a = HexDigit(p[0]), b = HexDigit(p[1]);
        lpColumn[z] = a < 0 || b < 0 ? 0 : static_cast<unsigned char>(a * 16 + b);
    }
}

bool AllEqual(const unsigned char* p, unsigned char c)
{
    for (int i = 0; i < CKyr_Terrain::MaskSize; ++i)
        if (p[i] != c)
            return false;
    return true;
}

// The node a link of the node leads to, when both its target and sub-link
// are set and the target's name is the one asked for; else EmptyLink.
unsigned long LinkedNode(CKyr_Terrain::LayerGraph* lpGraph, unsigned long dwNode, unsigned long dwLink,
                         const wchar_t* lpName)
{
    TKNode<CSys_DataNode>* lpNode = lpGraph->GetNode(dwNode);
    unsigned long dwTarget = CoreGraph::EmptyLink, dwSub = CoreGraph::EmptyLink;
    if (!lpNode || lpNode->GetLink(dwLink, &dwTarget, &dwSub) != Res_Ok)
        return CoreGraph::EmptyLink;
    if (dwTarget == CoreGraph::EmptyLink || dwSub == CoreGraph::EmptyLink)
        return CoreGraph::EmptyLink;
    TKNode<CSys_DataNode>* lpTarget = lpGraph->GetNode(dwTarget);
    if (!lpTarget || std::wcscmp(lpTarget->GetName()->Get(), lpName) != 0)
        return CoreGraph::EmptyLink;
    return dwTarget;
}

CSys_Argument* Argument(CKyr_Terrain::LayerGraph* lpGraph, unsigned long dwNode, const wchar_t* lpName)
{
    TKNode<CSys_DataNode>* lpNode = lpGraph->GetNode(dwNode);
    return lpNode ? lpNode->GetDataByName(lpName, 0) : nullptr;
}

int IntArgument(CKyr_Terrain::LayerGraph* lpGraph, unsigned long dwNode, const wchar_t* lpName, int iMissing)
{
    CSys_Argument* a = Argument(lpGraph, dwNode, lpName);
    return a ? a->GetInt() : iMissing;
}

float FloatArgument(CKyr_Terrain::LayerGraph* lpGraph, unsigned long dwNode, const wchar_t* lpName)
{
    CSys_Argument* a = Argument(lpGraph, dwNode, lpName);
    return a ? a->GetFloat() : 0.0f;
}
} // namespace

// Null when there is no language, no such entry or no text in it; the callers then leave out the
// message.
const wchar_t* CKyr_Terrain::Text(const wchar_t* lpKey)
{
    CSys_String* lpText = lpLanguage ? lpLanguage->GetText(lpKey) : nullptr;
    return lpText && lpText->Get() ? lpText->Get() : nullptr;
}

// Throttled progress: dwLast belongs to the calling loop and starts at 0xFFFFFFFF, which lets the
// first call through. After a report at 1000 ms, a call at 1200 is dropped and one at 1250 is
// written. A report sets the progress fraction even when no label is found.
void CKyr_Terrain::Status(CFile_IOCallback* lpCallback, unsigned long& dwLast, float fFraction, const wchar_t* lpFormat,
                          const wchar_t* lpKey, int iA, int iB, const wchar_t* lpText)
{
    if (!lpCallback)
        return;
    const unsigned long dwNow = Sys_GetTimerMilliseconds();
    if (dwLast != 0xFFFFFFFFUL && dwNow - dwLast < StatusInterval)
        return;
    dwLast = dwNow;
    lpCallback->fProgress = fFraction;
    const wchar_t* lpLabel = Text(lpKey);
    if (!lpLabel)
        return;
    // The format has to fit the branch taken: label, number and text when lpText is given, where
    // iB is ignored, else label and two numbers.
    if (lpText)
        lpCallback->Write(lpFormat, lpLabel, iA, lpText);
    else
        lpCallback->Write(lpFormat, lpLabel, iA, iB);
}

// The order matters: Load makes the material table, ResetMasks sizes the mask grid, ReadChunks
// fills it, FillMaterials completes the table, and BuildDominantGrid needs both. The old materials
// go before either file is opened, so a failed load does not bring them back; if only the chunks
// file fails, the new layers stay with a grid that has no masks. Both error returns call End as
// well, to match the Begin.
Result CKyr_Terrain::LoadFromFolder(const wchar_t* lpFolder, CFile_IOCallback* lpCallback)
{
    if (lpCallback)
        lpCallback->Begin();
    DeleteMaterials();
    _EvictAllTextures();
    const wchar_t* lpInit = lpCallback ? Text(KeyInitData) : nullptr;
    if (lpInit)
    {
        ++lpCallback->iValue1;
        lpCallback->Write(L"%s", lpInit);
    }
    CSys_String kPath;
    kPath.Write(L"%s\\level.terrain_data", lpFolder ? lpFolder : L"");
    CFile_Parser kData;
    if (kData.Load(kPath.Get(), 1) != Res_Ok)
    {
        LogLine(Log_Error, L"failed to load terrain data: '%s'", kPath.Get());
        if (lpCallback)
            lpCallback->End();
        return Res_Error;
    }
    Load(&kData, lpCallback);
    if (lpInit)
        lpCallback->Write(L"%s", lpInit);
    // The chunks file: the data path with its extension replaced.
    std::wstring kChunks(kPath.Get());
    // The last dot is the one in the file name written above, so dots in folder names do not
    // matter: "a.b\level.terrain_data" becomes "a.b\level.terrain_chunks".
    kChunks = kChunks.substr(0, kChunks.rfind(L'.')) + L".terrain_chunks";
    ResetMasks();
    CFile_Parser kParser;
    if (kParser.Load(kChunks.c_str(), 1) != Res_Ok)
    {
        LogLine(Log_Error, L"failed to load terrain cache: '%s'", kChunks.c_str());
        if (lpCallback)
            lpCallback->End();
        return Res_Error;
    }
    if (lpCallback)
        ++lpCallback->iValue1;
    ReadChunks(&kParser, lpCallback);
    FillMaterials(lpCallback);
    BuildDominantGrid();
    if (lpCallback)
        lpCallback->End();
    return Res_Ok;
}

// Without world data the grid is made 0 by 0; AddLayerToSector then finds no sector, and the chunk
// lines are read without being stored. DeleteAllLayers comes last because it must null the
// pointers of the new grid.
void CKyr_Terrain::ResetMasks()
{
    kLayerCaches.DeleteAll();
    const unsigned long dwWidth = lpWorldInitData ? lpWorldInitData->GetNumSectorsPerMapWidth() : 0;
    const unsigned long dwHeight = lpWorldInitData ? lpWorldInitData->GetNumSectorsPerMapHeight() : 0;
    kTextureCache.Create(dwWidth, dwHeight);
    DeleteAllLayers();
}

// The lookup textures are evicted first, because they carry weights uploaded from the masks about
// to be deleted. Unlike LoadFromFolder, this neither fills up the materials nor rebuilds the
// dominant grid.
Result CKyr_Terrain::LoadChunks(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    _EvictAllTextures();
    ResetMasks();
    return lpParser ? ReadChunks(lpParser, lpCallback) : Res_Ok;
}

// The three readers are nested like the file's blocks: this one takes the sectors, ReadSector
// their layers and ReadLayerData the mask columns, each reading until GetBlockLine no longer
// succeeds. Other lines, such as the "addterraincache:" that Save writes, are passed over.
Result CKyr_Terrain::ReadChunks(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    wchar_t szLine[Parser_LineSize];
    unsigned long dwLast = 0xFFFFFFFFUL;
    const int iCount = static_cast<int>(kTextureCache.GetWidth() * kTextureCache.GetHeight());
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        if (!RecognizeWord(L"addsector:", szLine))
            continue;
        const wchar_t* p = CoreText::ValueAfter(szLine, 10);
        unsigned long dwColumn = 0, dwRow = 0;
        if (CoreText::ReadUnsigned(p, dwColumn))
            CoreText::ReadUnsigned(p, dwRow);
        // Used only for the progress report. On a grid 8 wide and 8 high, column 3 of row 2 is
        // number 2 * 8 + 3 = 19 of 64, a fraction of about 0.3.
        const int iNumber = static_cast<int>(dwRow * kTextureCache.GetWidth() + dwColumn);
        Status(lpCallback, dwLast, iCount ? static_cast<float>(iNumber) / static_cast<float>(iCount) : 0.0f,
               L"%s: %d/%d", KeyLoadingSector, iNumber, iCount, nullptr);
        ReadSector(lpParser, dwColumn, dwRow);
    }
    return Res_Ok;
}

void CKyr_Terrain::ReadSector(CFile_Parser* lpParser, unsigned long dwColumn, unsigned long dwRow)
{
    wchar_t szLine[Parser_LineSize];
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        if (!RecognizeWord(L"addlayer:", szLine))
            continue;
        const wchar_t* p = CoreText::ValueAfter(szLine, 9);
        unsigned long dwLayer = 0;
        CoreText::ReadUnsigned(p, dwLayer);
        // Stays null for a layer number of 96 or more and for a sector outside the grid. A layer
        // listed twice in a sector gets the same mask again, and the later columns overwrite the
        // earlier ones.
        CLayerCache* lpMask = nullptr;
        if (dwLayer >= NumLayers)
        {
            if (Log)
                Log->Write(Log_Warning, L"Kyr::CKyr_Terrain: layer %u of sector %u %u skipped (layers are 0 ... 95)",
                           static_cast<unsigned int>(dwLayer), static_cast<unsigned int>(dwColumn),
                           static_cast<unsigned int>(dwRow));
        }
        else if ((lpMask = AddLayerToSector(dwColumn, dwRow, dwLayer)) != nullptr)
            lpMask->dwFlags = 1;
        // Runs with a null mask too, which reads the skipped layer's data lines off the parser
        // before the next "addlayer:" is looked for.
        ReadLayerData(lpParser, lpMask);
    }
}

void CKyr_Terrain::ReadLayerData(CFile_Parser* lpParser, CLayerCache* lpMask)
{
    wchar_t szLine[Parser_LineSize];
    int iColumn = 0;
    bool bLogged = false;
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        if (!RecognizeWord(L"adddata:", szLine) || !lpMask)
            continue;
        // The mask has 64 * 64 = 4096 bytes and column 63 fills bytes 4032 to 4095, so a 65th line
        // would write behind it. With fewer lines the remaining columns keep what they had, which
        // is 0 in a new mask.
        if (iColumn >= MaskSize)
        {
            if (!bLogged && Log)
                Log->Write(Log_Warning, L"Kyr::CKyr_Terrain: \"adddata:\" lines past %d of a mask ignored", MaskSize);
            bLogged = true;
            continue;
        }
        ReadColumn(CoreText::ValueAfter(szLine, 8), lpMask->aMask + MaskSize * iColumn);
        ++iColumn;
    }
}

// Outside the editor the handle is made first and the material object only once that has
// succeeded. Without a graphics system or material manager the reference is left as it was, so the
// level files can still be read.
void CKyr_Terrain::BindMaterial(MaterialRef& kRef, const wchar_t* lpPath)
{
    CGraphics_System* lpSystem = GetGraphicsSystem();
    if (!lpSystem || !lpSystem->GetMaterialManager())
        return;
    TGraphicsResourceManager<CGraphics_Material>* lpManager = lpSystem->GetMaterialManager();
    if (gbEditor)
        lpManager->CreateResource(kRef, lpPath, 0, 3);
    else if (lpManager->CreateResourceHandle(kRef, lpPath) == Res_Ok)
        lpManager->CreateResourceHandleObject(kRef, 0, 3);
}

void CKyr_Terrain::FillMaterials(CFile_IOCallback* lpCallback)
{
    CGraphics_System* lpSystem = GetGraphicsSystem();
    // Entries read by Load keep their numbers, and the rest up to 96 are added behind them. If Add
    // fails, the loop ends and the table stays shorter, which the count n below allows for.
    while (kMaterials.GetNumItems() < NumLayers)
    {
        SMaterialData* lpEntry = kMaterials.Add();
        if (!lpEntry)
            break;
        if (lpSystem && lpSystem->GetMaterialManager())
            lpSystem->GetMaterialManager()->CreateResource(lpEntry->kMaterial,
                                                           L">materials\\kyr\\editor\\empty_cell.material", 0, 3);
        lpEntry->strPath = EmptyCell;
    }
    if (lpCallback)
        ++lpCallback->iValue1;
    const unsigned long n = Min<unsigned long>(kMaterials.GetNumItems(), NumLayers);
    unsigned long dwLast = 0xFFFFFFFFUL;
    for (unsigned long i = 0; i < n; ++i)
    {
        SMaterialData* lpEntry = kMaterials[i];
        // A layer whose graph names no material file has an empty path and stays without a
        // material, so BuildDominantGrid passes over it.
        if (lpEntry->strPath.IsClear())
            continue;
        Status(lpCallback, dwLast, static_cast<float>(i) / static_cast<float>(n), L"%s %d: %s", KeyInitMaterial,
               static_cast<int>(i), 0, lpEntry->strPath.Get());
        MaterialRef kOld = lpEntry->kMaterial;
        BindMaterial(lpEntry->kMaterial, lpEntry->strPath.Get());
    }
}

Result CKyr_Terrain::Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    if (lpCallback)
        lpCallback->Begin();
    DeleteMaterials();
    wchar_t szLine[Parser_LineSize];
    unsigned long dwLast = 0xFFFFFFFFUL;
    while (lpParser && lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        if (!RecognizeWord(L"addlayer:", szLine))
            continue;
        const int iLayers = static_cast<int>(kMaterials.GetNumItems());
        Status(lpCallback, dwLast, static_cast<float>(iLayers) * 0.03125f, L"%s %d", KeyAddLayer, iLayers, 0, nullptr);
        // The entry is added before its graph is read and stays even when CreateLayerFromGraph
        // fails, so the n-th graph remains layer n and the layer numbers in the chunks file still
        // match.
        if (!kMaterials.Add())
            break;
        LayerGraph kGraph;
        kGraph.Load(lpParser, lpCallback);
        CreateLayerFromGraph(&kGraph, kMaterials.GetNumItems() - 1);
    }
    if (lpHeights)
        lpHeights->CalculateNormals(0, 0, lpHeights->GetHeight().GetWidth(), lpHeights->GetHeight().GetHeight());
    if (lpCallback)
        lpCallback->End();
    return Res_Ok;
}

// Can run again on a filled entry: path, material and grass are cleared before the new values are
// read. A graph without a "Layer" node returns before that and leaves the entry alone, while an
// index without an entry is passed over with Res_Ok.
Result CKyr_Terrain::CreateLayerFromGraph(LayerGraph* lpGraph, unsigned long dwIndex)
{
    if (!lpGraph)
        return Res_Error;
    const unsigned long dwLayer = lpGraph->GetFirstNamedNode(L"Layer");
    if (dwLayer == CoreGraph::EmptyLink || !lpGraph->GetNode(dwLayer))
        return Res_Error;
    SMaterialData* lpEntry = kMaterials.Get(dwIndex);
    if (!lpEntry)
        return Res_Ok;
    lpEntry->strPath = L"";
    lpEntry->kMaterial.Destroy();
    lpEntry->kVegetation.DeleteAll();
    const unsigned long dwMaterial = LinkedNode(lpGraph, dwLayer, 0, L"Material");
    CSys_Argument* lpFile =
        dwMaterial != CoreGraph::EmptyLink ? Argument(lpGraph, dwMaterial, L"materialfile") : nullptr;
    if (lpFile && lpFile->GetString())
    {
        lpEntry->strPath = lpFile->GetString();
        BindMaterial(lpEntry->kMaterial, lpEntry->strPath.Get());
    }
    const unsigned long dwGrass = LinkedNode(lpGraph, dwLayer, 1, L"Grass");
    if (dwGrass != CoreGraph::EmptyLink)
        ReadVegetation(lpGraph, dwGrass, lpEntry);
    // "Script" (link 2) and "Effects" (link 3) carry nothing the terrain uses.
    return Res_Ok;
}

void CKyr_Terrain::ReadVegetation(LayerGraph* lpGraph, unsigned long dwNode, SMaterialData* lpEntry)
{
    // The chain in order, stopping at the first node read before.
    std::vector<unsigned long> kChain;
    // One mark per node bounds the walk: with links from 4 to 7 and from 7 back to 4, the chain is
    // 4, 7. The size check in the loop also keeps a node number past the table from indexing the
    // marks.
    std::vector<char> kSeen(lpGraph->GetNumItems(), 0);
    for (unsigned long n = dwNode; n != CoreGraph::EmptyLink && n < kSeen.size() && !kSeen[n];
         n = LinkedNode(lpGraph, n, 0, L"Grass"))
    {
        kSeen[n] = 1;
        kChain.push_back(n);
    }
    for (unsigned long n : kChain)
    {
        SVegetationData* v = lpEntry->kVegetation.Add();
        if (!v)
            return;
        v->iSprite = IntArgument(lpGraph, n, L"index", 0);
        const unsigned long dwRange = LinkedNode(lpGraph, n, 1, L"Range");
        if (dwRange != CoreGraph::EmptyLink)
        {
            // A missing "min" reads as 0 and is raised to 0.01 below, just as 80 would be cut to
            // 50.
            v->fMinimumSize = FloatArgument(lpGraph, dwRange, L"min");
            v->fUpperSize = Max(FloatArgument(lpGraph, dwRange, L"max"), v->fMinimumSize) - v->fMinimumSize;
        }
        // Written so that a size that is not a number takes the lower bound.
        v->fMinimumSize = !(v->fMinimumSize >= 0.01f) ? 0.01f : Min(v->fMinimumSize, 50.0f);
        v->fUpperSize =
            !(v->fUpperSize >= v->fMinimumSize + 0.01f) ? v->fMinimumSize + 0.01f : Min(v->fUpperSize, 50.0f);
        v->iBlendWeight = Clamp(IntArgument(lpGraph, n, L"blend_weight", 1), 1, 100);
        const int iDensity = IntArgument(lpGraph, n, L"density", 0);
        // Unlike the blend weight, a value out of range is not moved to the nearer bound: -5 and
        // 140 both become 100, while a missing argument gives 0.
        v->iDensity = iDensity >= 0 && iDensity <= 100 ? iDensity : 100;
    }
}

// The sector must lie inside the grid, since its entry is used unchecked; the loops in Save see to
// that. The mask flags are not written, and ReadSector sets them to 1 for each mask it fills.
void CKyr_Terrain::SaveSector(CFile_Saver* lpSaver, unsigned long dwColumn, unsigned long dwRow)
{
    lpSaver->Write(0, L"addsector: %d %d", static_cast<int>(dwColumn), static_cast<int>(dwRow));
    lpSaver->StartBlock();
    const CTextureCache* lpEntry = kTextureCache.GetData(dwColumn, dwRow);
    wchar_t szText[2 * MaskSize + 1];
    for (int k = 0; k < NumLayers; ++k)
    {
        const CLayerCache* lpMask = lpEntry->lpLayers[k];
        if (!lpMask)
            continue;
        lpSaver->Write(0, L"addlayer: %d", k);
        lpSaver->StartBlock();
        for (int x = 0; x < MaskSize; ++x)
        {
            const unsigned char* c = lpMask->aMask + MaskSize * x;
            if (AllEqual(c, 255))
                lpSaver->Write(0, L"adddata: full");
            else if (AllEqual(c, 0))
                lpSaver->Write(0, L"adddata: empty");
            else
            {
                static const wchar_t Digits[] = L"0123456789abcdef";
                // The high four bits come first, as ReadColumn expects: 180 is 11 * 16 + 4 and
                // becomes "b4".
                for (int z = 0; z < MaskSize; ++z)
                    szText[2 * z] = Digits[c[z] >> 4], szText[2 * z + 1] = Digits[c[z] & 15];
                szText[2 * MaskSize] = 0;
                lpSaver->Write(0, L"adddata: %s", szText);
            }
        }
        lpSaver->EndBlock();
    }
    lpSaver->EndBlock();
}

// Two blocks enclose the sectors here, and each sector and each layer adds its own, so the
// StartBlock and EndBlock calls must stay paired. An empty grid still writes the title line.
Result CKyr_Terrain::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver || lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    lpSaver->Write(0, L"addterraincache:");
    lpSaver->StartBlock();
    for (unsigned long r = 0; r < kTextureCache.GetHeight(); ++r)
        for (unsigned long c = 0; c < kTextureCache.GetWidth(); ++c)
            SaveSector(lpSaver, c, r);
    lpSaver->EndBlock();
    lpSaver->EndBlock();
    return Res_Ok;
}
