// The level editor's sector lists, evictions and the map display's object
// layer.
#include "plugin_world_leveleditor.h"

#include <cmath>

#include "core_gui.h"
#include "core_gui_system.h"
#include "core_gui_theme.h"
#include "core_system_log.h"
#include "core_system_loglevels.h"
#include "plugin_world_mapcells.h"
#include "ulmex_kyr_level.h"
#include "ulmex_kyr_level_entity.h"
#include "ulmex_kyr_terrain_worldinitdata.h"

namespace
{
// The colour of a sector by its number of entities.
unsigned long CountColour(unsigned long n)
{
    // The limits are tested upwards and each is exclusive: 19 entities still get the first colour,
    // 20 the second, 100 the third, and 150 or more the last.
    if (n < 20)
        return 0x007F00;
    if (n < 100)
        return 0x4C4C00;
    if (n < 150)
        return 0x331900;
    return 0x330000;
}
} // namespace

CKyr_LevelEditor::EntityNode* CKyr_LevelEditor::GetSectorEntityList(unsigned long x, unsigned long y)
{
    // Without a level or a sector the list is null, so the loops over it simply do not run.
    CKyr_Level::CKyrLevel_Sector* lpSector = lpLevel ? lpLevel->GetSector(x, y) : nullptr;
    return lpSector ? lpSector->lpEntities : nullptr;
}

unsigned long CKyr_LevelEditor::GetNumEntitiesInSector(unsigned long x, unsigned long y)
{
    // The nodes are counted by walking the list on each call, so the cost grows with the number of
    // entities in the sector.
    unsigned long n = 0;
    for (EntityNode* p = GetSectorEntityList(x, y); p; p = p->lpNext)
        ++n;
    return n;
}

// ---- Removal ----------------------------------------------------------------

unsigned long CKyr_LevelEditor::_FindEntityIndex(const CKyr_Entity* lpEntity)
{
    // A linear search. A null entity, a missing level and an entity that is not listed all give
    // 0xFFFFFFFF, which callers must test before using the index. An index holds only until the
    // next removal from kInstances.
    for (unsigned long i = 0; lpEntity && lpLevel && i < lpLevel->GetNumEntities(); ++i)
        if (lpLevel->GetIndexedEntity(i) == lpEntity)
            return i;
    return 0xFFFFFFFF;
}

void CKyr_LevelEditor::_RemoveEntity(EntityNode* lpNode, unsigned long dwIndex)
{
    // The entity is destroyed while the index still leads to it, then its entry goes. The node is
    // only deactivated: the sector loop reads its lpNext after this call, and the level's
    // EvictInactiveEntities follows once the loops are done.
    lpLevel->GetIndexedEntity(dwIndex)->Destroy();
    lpLevel->kInstances.Remove(dwIndex);
    lpNode->Deactivate();
}

Result CKyr_LevelEditor::EvictAllSectors()
{
    if (lpLevel)
        lpLevel->_EvictAllSectors();
    // The selection holds node pointers, so it is emptied whenever nodes are evicted.
    dwNumSelected = 0;
    return Res_Ok;
}

Result CKyr_LevelEditor::EvictAllSectorsFromSpecifiedSectors(TMatrix<int>* lpSelection)
{
    if (!lpLevel)
        return Res_Ok;
    const unsigned long w = lpSelection ? lpSelection->GetWidth() : 0;
    // A null selection gives a height of 0 and so no passes. Only sectors marked with exactly 1
    // are cleared.
    for (unsigned long y = 0; lpLevel->kSectors.GetHeight() && y < (lpSelection ? lpSelection->GetHeight() : 0); ++y)
        for (unsigned long x = 0; x < w; ++x)
            if (*lpSelection->GetData(x, y) == 1)
                for (EntityNode* p = GetSectorEntityList(x, y); p; p = p->lpNext)
                {
                    const unsigned long i = _FindEntityIndex(CKyr_Level::GetRootOwner(p));
                    if (i != 0xFFFFFFFF)
                        _RemoveEntity(p, i);
                }
    // Entities whose sector has not been activated have no tree in the
    // lists: they go by their own position, or the save would keep them.
    const unsigned long n =
        lpSelection && lpWorldInitData && lpLevel->kSectors.GetHeight() ? lpLevel->GetNumEntities() : 0;
    // Runs from the end so that a removal does not move the entries still to be visited. The test
    // before the decrement suits the unsigned index: n = 3 visits 2, 1 and 0, and n = 0 nothing.
    for (unsigned long i = n; i-- > 0;)
    {
        CKyr_Entity* lpEntity = lpLevel->GetIndexedEntity(i);
        int c = 0, r = 0;
        lpWorldInitData->GetVectorInfo(lpEntity->vsPlacement.kPosition, c, r);
        // The position may lie outside the marked area, so the mark is tested for null before it
        // is read.
        const int* lpMark = lpSelection->GetData(static_cast<unsigned long>(c), static_cast<unsigned long>(r));
        if (!lpEntity->GetEntity() && lpMark && *lpMark == 1)
        {
            lpEntity->Destroy();
            lpLevel->kInstances.Remove(i);
        }
    }
    lpLevel->EvictInactiveEntities();
    dwNumSelected = 0;
    return Res_Ok;
}

Result CKyr_LevelEditor::EvictInactiveEntities()
{
    if (!lpLevel)
        return Res_Ok;
    // What goes is the selection: each selected node is resolved to its owner, removed and
    // deactivated. An owner missing from the level's list is logged, and the loop carries on with
    // the next.
    for (unsigned long s = 0; s < dwNumSelected; ++s)
    {
        EntityNode* p = lpSelection[s];
        if (!p)
            continue;
        CKyr_Entity* lpOwner = CKyr_Level::GetRootOwner(p);
        const unsigned long i = _FindEntityIndex(lpOwner);
        if (i != 0xFFFFFFFF)
            _RemoveEntity(p, i);
        else if (Log)
            Log->Write(Log_Error, L"entity instance not found for entity 0x%x [0x%x]",
                       static_cast<unsigned>(reinterpret_cast<UINT_PTR>(p)),
                       static_cast<unsigned>(reinterpret_cast<UINT_PTR>(lpOwner)));
    }
    lpLevel->EvictInactiveEntities();
    dwNumSelected = 0;
    return Res_Ok;
}

Result CKyr_LevelEditor::Level_CreateObjectMap(CGui_Bitmap* lpBitmap, unsigned long, unsigned long x0, unsigned long y0)
{
    // The sector colours go down first, because the icons and dots are drawn over them. If the
    // bitmap gives no DC, the colours are all the map shows.
    mapcells::FillSectorCells(
        lpBitmap, x0, y0, [&](unsigned long x, unsigned long y) { return CountColour(GetNumEntitiesInSector(x, y)); });
    mapcells::CBitmapDC kDC(lpBitmap);
    if (!kDC.Ok() || !lpWorldInitData)
        return Res_Ok;
    CGui_Theme* lpTheme = Gui ? Gui->GetTheme(0) : nullptr;
    const float fSquare = lpWorldInitData->GetSquareSize();
    for (unsigned long r = 0; r < mapcells::WindowSectors; ++r)
        for (unsigned long c = 0; c < mapcells::WindowSectors; ++c)
            for (EntityNode* p = GetSectorEntityList(x0 + c, y0 + r); p; p = p->lpNext)
            {
                const CMath_Vector3& v = p->GetGlobalVectorSpace()->kPosition;
                // Floor, not a plain cast, keeps squares left of zero apart: -0.5 becomes -1,
                // where a cast would give 0.
                const long px = long(std::floor(v.x / fSquare)), pz = long(std::floor(v.z / fSquare));
                // One pixel stands for one square and a sector is 16 squares wide: with x0 = 4,
                // square 70 lands at u = 6. The vertical coordinate falls as z grows, since bitmap
                // rows run downwards.
                const long u = px - long(16 * x0), w = 511 - long(16 * y0) - pz;
                const CKyr_Entity* lpEntity = CKyr_Level::GetRootOwner(p);
                if (lpEntity && lpTheme && lpEntity->IsEditorHelper())
                    lpTheme->RenderIcon(kDC.Get(), 535, int(u - 10), int(w - 10));
                // Tested apart from the helper icon, so an entity can get both, with this one on
                // top.
                if (lpEntity && lpTheme && lpEntity->DoesHaveScript())
                    lpTheme->RenderIcon(kDC.Get(), 90, int(u - 10), int(w - 10));
                // The yellow dot comes after the icons so that they do not cover it, and only if
                // it lies inside the image.
                if (u >= 0 && u < long(mapcells::ImageSize) && w >= 0 && w < long(mapcells::ImageSize))
                    SetPixelV(kDC.Get(), int(u), int(w), RGB(255, 255, 0));
            }
    return Res_Ok;
}
