// The pool of lookup textures lent to the sector slots: reuse of a texture
// that still holds the wanted mask, else the least recently used free one,
// else a new one.
#include "ulmex_kyr_terrain.h"

#include "core_graphics_system.h"
#include "core_system_timer.h"

#include <d3d9.h>

namespace
{
// The graphics system is handed over even when it is null, but the device texture is made only
// when there is one. It lies in the default pool, whose contents do not survive a device reset,
// hence the Invalidate and Restore pair below.
void CreateDevice(CKyr_Terrain::CLayerTexture* lpTexture, CGraphics_System* lpSystem)
{
    lpTexture->SetGraphicsSystem(lpSystem);
    if (lpSystem)
        lpTexture->Create(CKyr_Terrain::MaskSize, CKyr_Terrain::MaskSize, 1, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
}

// Writes the key of column, row and layer by which _GetLookupTexture can recognise the mask after
// the texture is freed. The in-use flag keeps both of its searches away until then.
void Lend(CKyr_Terrain::CLayerTexture* t, int iColumn, int iRow, unsigned long dwLayer)
{
    t->iColumn = iColumn;
    t->iRow = iRow;
    t->dwLayer = dwLayer;
    t->bValid = 1;
    t->bInUse = 1;
    t->dwLastUse = Sys_GetTimerMilliseconds();
}
} // namespace

Result CKyr_Terrain::_PrecacheTexture()
{
    CLayerTexture* t = kTextures.Add();
    if (!t)
        return Res_Error;
    CreateDevice(t, GetGraphicsSystem());
    t->bValid = 1;
    // The item count stands in for a time: in an empty pool the first texture gets 1 and the
    // second 2, so they rank by age in the order they were made.
    t->dwLastUse = kTextures.GetNumItems();
    return Res_Ok;
}

CKyr_Terrain::CLayerTexture* CKyr_Terrain::_GetLookupTexture(int iColumn, int iRow, unsigned long dwLayer, int& bUpload)
{
    const unsigned long n = kTextures.GetNumItems();
    for (unsigned long i = 0; i < n; ++i)
    {
        CLayerTexture* t = kTextures[i];
        // A texture that is still lent is passed over even when its key matches, so two slots
        // never share one.
        if (!t->bInUse && t->bValid && t->iColumn == iColumn && t->iRow == iRow && t->dwLayer == dwLayer)
        {
            t->bInUse = 1;
            t->dwLastUse = Sys_GetTimerMilliseconds();
            bUpload = 0;
            return t;
        }
    }
    // From here on the texture returned was not matched by its key, so the caller has to fill it.
    bUpload = 1;
    CLayerTexture* lpOldest = nullptr;
    for (unsigned long i = 0; i < n; ++i)
    {
        CLayerTexture* t = kTextures[i];
        // The strict comparison leaves a tie with the lower index: free textures stamped 500, 300
        // and 300 give the second.
        if (!t->bInUse && (!lpOldest || t->dwLastUse < lpOldest->dwLastUse))
            lpOldest = t;
    }
    // The pool grows only when each texture in it is lent out.
    if (!lpOldest)
    {
        lpOldest = kTextures.Add();
        if (!lpOldest)
            return nullptr;
        CreateDevice(lpOldest, GetGraphicsSystem());
    }
    Lend(lpOldest, iColumn, iRow, dwLayer);
    return lpOldest;
}

int CKyr_Terrain::Upload(CLayerTexture* lpTexture, const CLayerCache* lpMask)
{
    ++dwTotalRefreshedTextures;
    DWORD kPixels[MaskSize * MaskSize];
    for (int y = 0; y < MaskSize; ++y)
        for (int x = 0; x < MaskSize; ++x)
        {
            const DWORD w = lpMask->Get(x, y);
            // The weight goes into alpha, red and green while blue stays full: a weight of 128
            // gives 0x808080FF.
            kPixels[y * MaskSize + x] = (w << 24) | (w << 16) | (w << 8) | 255u;
        }
    lpTexture->UpdateFromPixels(kPixels);
    // Cleared first, so that without world data the runs of an earlier mask do not count for this
    // one.
    lpTexture->bRuns = 0;
    if (lpWorldInitData)
    {
        FindLayerRuns(*lpMask, lpWorldInitData->GetSectorWidth(), lpWorldInitData->GetSectorHeight(),
                      lpTexture->kRuns);
        lpTexture->bRuns = 1;
    }
    ++iTexturesRefreshedThisFrame;
    return 1;
}

Result CKyr_Terrain::_CreateLayer(CSector* lpSlot, unsigned long dwLayer)
{
    if (!lpSlot || dwLayer >= NumLayers)
        return Res_Error;
    // Starts at 1 because a slot that already has its texture skips the lookup and must still be
    // refilled.
    int bUpload = 1;
    if (!lpSlot->lpTextures[dwLayer])
    {
        lpSlot->lpTextures[dwLayer] = _GetLookupTexture(lpSlot->GetX(), lpSlot->GetY(), dwLayer, bUpload);
        if (!lpSlot->lpTextures[dwLayer])
            return Res_Error;
    }
    if (!bUpload && bUseOptimizedTextureLookups)
        return Res_Ok;
    const CTextureCache* lpEntry =
        kTextureCache.GetData(static_cast<unsigned long>(lpSlot->GetX()), static_cast<unsigned long>(lpSlot->GetY()));
    const CLayerCache* lpMask = lpEntry ? lpEntry->lpLayers[dwLayer] : nullptr;
    if (!lpMask || !lpSlot->lpTextures[dwLayer]->GetTexture())
        return Res_Ok;
    Upload(lpSlot->lpTextures[dwLayer], lpMask);
    return Res_Ok;
}

Result CKyr_Terrain::_FreeLookupTexture(CLayerTexture* lpTexture)
{
    if (!lpTexture)
        return Res_Error;
    // Key and pixels stay as they are, which lets a later request for the same sector and layer
    // skip the upload.
    lpTexture->bInUse = 0;
    lpTexture->bValid = 1;
    return Res_Ok;
}

Result CKyr_Terrain::_EvictTexture(CSector* lpSlot, unsigned long dwLayer)
{
    if (!lpSlot || dwLayer >= NumLayers)
        return Res_Ok;
    // A layer without a texture passes null here; the error that comes back is dropped, so
    // evicting twice does no harm.
    _FreeLookupTexture(lpSlot->lpTextures[dwLayer]);
    lpSlot->lpTextures[dwLayer] = nullptr;
    return Res_Ok;
}

Result CKyr_Terrain::_EvictTextures(CSector* lpSlot)
{
    for (unsigned long k = 0; k < NumLayers; ++k)
        _EvictTexture(lpSlot, k);
    return Res_Ok;
}

Result CKyr_Terrain::_EvictAllTextures()
{
    for (unsigned long i = 0; i < kSlots.GetNumItems(); ++i)
        _EvictTextures(kSlots[i]);
    return Res_Ok;
}

Result CKyr_Terrain::InvalidateSectors()
{
    for (unsigned long i = 0; i < kSlots.GetNumItems(); ++i)
    {
        kSlots[i]->SetX(-1);
        kSlots[i]->SetY(-1);
        _EvictTextures(kSlots[i]);
    }
    return Res_Ok;
}

Result CKyr_Terrain::Invalidate()
{
    // The slots let go of their textures before the device objects behind them are invalidated.
    _EvictAllTextures();
    for (unsigned long i = 0; i < kTextures.GetNumItems(); ++i)
        kTextures[i]->Invalidate();
    for (unsigned long i = 0; i < kSlots.GetNumItems(); ++i)
        kSlots[i]->Invalidate();
    kProfiler.Invalidate();
    return Res_Ok;
}

Result CKyr_Terrain::Restore()
{
    for (unsigned long i = 0; i < kTextures.GetNumItems(); ++i)
    {
        CLayerTexture* t = kTextures[i];
        t->Restore();
        t->iColumn = t->iRow = -1;
        t->dwLayer = 0xFFFFFFFFUL;
        // The reset lost the pixels, so no key may match until the texture is lent again; this has
        // to precede the refilling of the slots below.
        t->bValid = 0;
        t->bRuns = 0;
    }
    kProfiler.Restore();
    for (unsigned long i = 0; i < kSlots.GetNumItems(); ++i)
    {
        kSlots[i]->Restore();
        RefillSlot(kSlots[i]);
    }
    return Res_Ok;
}
