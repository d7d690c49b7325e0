// The level editor's entity files and reports: the entity list of marked
// sectors (export and import), the dungeon layout from an image, the
// statistics report and the per-sector counts.
//
// Sections:
//   the marked area
//   entity list files
//   dungeon layout
//   reports
#include "plugin_world_leveleditor.h"

#include <windows.h>

#include <vector>

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_file_system.h"
#include "core_graphics_framebuffer.h"
#include "core_system_log.h"
#include "core_system_loglevels.h"
#include "core_system_text.h"
#include "ulmex_kyr_level.h"
#include "ulmex_kyr_level_blocks.h"
#include "ulmex_kyr_level_entity.h"

namespace
{
// One pixel of a layout image covers this many world units in both directions; the same length
// lifts the ceiling pieces.
const float CellSize = 6.0f;
const float Pi = 3.14159265358979f;

// The sector cell of a position, clamped to the grid; null outside the
// matrix.
int* CellOf(TMatrix<int>* lpCells, const CKyr_WorldInitData* lpMap, const CMath_Vector3& p)
{
    if (!lpCells || !lpMap)
        return nullptr;
    // GetVectorInfo fills column and row as signed ints. The sign is tested before the cast below,
    // because -1 would become 4294967295 as an unsigned index.
    int c = 0, r = 0;
    lpMap->GetVectorInfo(p, c, r);
    if (c < 0 || r < 0)
        return nullptr;
    return lpCells->GetData(static_cast<unsigned long>(c), static_cast<unsigned long>(r));
}
} // namespace

// ---- the marked area -----------------------------------------------------------

CMath_Vector3 CKyr_LevelEditor::GetSelectionOrigin(TMatrix<int>* lpSelection, int bRelative) const
{
    // A zero origin leaves positions absolute, so export and import can subtract or add the result
    // without a case of their own.
    if (!bRelative || !lpSelection || !lpWorldInitData)
        return CMath_Vector3(0.0f, 0.0f, 0.0f);
    // The start value is larger than a real index, so the first marked cell replaces it. If it is
    // still there after the loops, nothing was marked.
    unsigned long c0 = 0xFFFFFFFF, r0 = 0xFFFFFFFF;
    for (unsigned long r = 0; r < lpSelection->GetHeight(); ++r)
        for (unsigned long c = 0; c < lpSelection->GetWidth(); ++c)
            if (*lpSelection->GetData(c, r) == 1)
            {
                // Column and row are minimised separately: marks at (5, 2) and (3, 7) give the
                // corner (3, 2), which need not be marked itself.
                c0 = c < c0 ? c : c0;
                r0 = r < r0 ? r : r0;
            }
    if (c0 == 0xFFFFFFFF)
        return CMath_Vector3(0.0f, 0.0f, 0.0f);
    // Columns run along x and rows along z. With sectors of 50 by 50 the corner (3, 2) becomes
    // (150, 0, 100); y stays 0, so heights are not made relative.
    return CMath_Vector3(float(c0) * lpWorldInitData->GetSectorFloatWidth(), 0.0f,
                         float(r0) * lpWorldInitData->GetSectorFloatHeight());
}

// ---- entity list files -------------------------------------------------------------

Result CKyr_LevelEditor::ExportEntitiesFromSelectedSectorsToFile(const wchar_t* lpPath, TMatrix<int>* lpSelection,
                                                                 int bRelative)
{
    if (!lpLevel || !lpPath)
        return Res_Error;
    CFile_Saver kSaver;
    if (kSaver.SaveReplacing(lpPath, 0) != Res_Ok || kSaver.StartBlock() != Res_Ok)
        return Res_Error;
    const CMath_Vector3 vOrigin = GetSelectionOrigin(lpSelection, bRelative);
    for (unsigned long i = 0; i < lpLevel->GetNumEntities(); ++i)
    {
        CKyr_Entity* lpEntity = lpLevel->GetIndexedEntity(i);
        // Without a selection CellOf gives null for each entity, and the file is written with an
        // empty block.
        const int* lpCell = CellOf(lpSelection, lpWorldInitData, lpEntity->vsPlacement.kPosition);
        if (!lpCell || !*lpCell)
            continue;
        const int iComposite = lpEntity->GetCompositeIndex();
        // An entity with a negative composite index is saved with a null composite.
        SCompositeFile* lpComposite =
            iComposite >= 0 ? lpLevel->GetComposite(static_cast<unsigned long>(iComposite)) : nullptr;
        const CMath_Vector3 vKept = lpEntity->vsPlacement.kPosition;
        // Save is handed the entity itself, so its position is shifted for the call and put back
        // right after; without the restore an export would move the live level. With an origin x
        // of 150, an entity at 170 is stored as 20.
        lpEntity->vsPlacement.kPosition = vKept - vOrigin;
        kSaver.Write(0, L"addcompositeinstance:");
        lpEntity->Save(&kSaver, lpComposite, lpLevel->GetScriptSystem());
        lpEntity->vsPlacement.kPosition = vKept;
    }
    kSaver.EndBlock();
    // The single writes are not checked; the result of Close decides whether the list counts as
    // written.
    if (kSaver.Close() != Res_Ok)
    {
        if (Log)
            Log->Write(Log_Error, L"CKyr_LevelEditor: the entity list %s could not be written", lpPath);
        return Res_Error;
    }
    return Res_Ok;
}

// Appends the entities of an exported list to the level. The selection supplies just the origin: a
// stored x of 20 and an origin x of 300 give 320. bRelative must match the one used for the
// export, or the group lands shifted by an origin.
Result CKyr_LevelEditor::ImportEntitiesToSelectedSectorsToFile(const wchar_t* lpPath, TMatrix<int>* lpSelection,
                                                               int bRelative)
{
    CFile_Parser kParser;
    if (!lpLevel || !lpPath || kParser.Load(lpPath, 0) != Res_Ok)
        return Res_Error;
    const CMath_Vector3 vOrigin = GetSelectionOrigin(lpSelection, bRelative);
    wchar_t szLine[Parser_LineSize];
    unsigned long dwDropped = 0;
    // Tells the list's own opening from later ones. The first opening or the first other non-empty
    // line sets it, so an opening met after that belongs to a line that was not recognised.
    int bOpened = 0;
    while (kParser.GetBlockLine(szLine) == Res_Ok)
    {
        if (!szLine[0])
            continue;
        if (kyrlevel::IsOpen(szLine))
        {
            if (bOpened)
                kyrlevel::SkipOpenedBlock(&kParser); // a block behind a line we do not know
            bOpened = 1;
            continue;
        }
        bOpened = 1;
        if (!RecognizeWord(L"addcompositeinstance:", szLine))
            continue;
        // A null from Add is counted as dropped, and reading goes on, so the file is still
        // consumed block by block.
        CKyr_Entity* lpEntity = lpLevel->kInstances.Add();
        if (!lpEntity)
        {
            kyrlevel::SkipBlock(&kParser); // read whole: none of its lines is taken for the list's
            ++dwDropped;
            continue;
        }
        lpEntity->Destroy();
        lpEntity->Load(&kParser, nullptr, lpLevel->kCompositeFiles, lpLevel->kScriptFiles, &lpLevel->kCompositeLookup);
        // The origin is added after Load, which brings in the stored position; added earlier it
        // would be overwritten.
        lpEntity->vsPlacement.kPosition = lpEntity->vsPlacement.kPosition + vOrigin;
    }
    // One message gives the total of dropped entities. The import still returns Res_Ok, so the log
    // is where a partial import shows.
    if (dwDropped && Log)
        Log->Write(Log_Error, L"CKyr_LevelEditor: %d entities of %s not imported, the level is full",
                   static_cast<int>(dwDropped), lpPath);
    return Res_Ok;
}

// ---- dungeon layout ---------------------------------------------------------------------

void CKyr_LevelEditor::_PlaceLayoutPiece(const CMath_VectorSpace& kReference, const CMath_Vector3& kAt, float fAngle,
                                         int bTurn)
{
    CMath_VectorSpace vs = kReference;
    vs.kPosition = kAt;
    if (bTurn)
    {
        // The turn is about the vertical axis and changes the three axes alone; the position stays
        // at kAt.
        const CMath_Matrix4x4 m = MatrixRotateY(fAngle);
        vs.kRight = PushInMatrix(kReference.kRight, m);
        vs.kUp = PushInMatrix(kReference.kUp, m);
        vs.kFront = PushInMatrix(kReference.kFront, m);
    }
    // The piece comes from the composite loaded in the editor at this moment, so a caller chooses
    // the piece by what it loads beforehand.
    AddCompositeEntity(vs, 0);
}

// Builds pieces from an image, with the one selected entity as origin and orientation. A white
// pixel gets a piece for each neighbour inside the image that is not white; a dark pixel gets a
// ceiling piece.
Result CKyr_LevelEditor::ImportLayoutFromTexture(const wchar_t* lpPath)
{
    CKyr_Entity* lpReference = _SingleSelectedOwner();
    if (!lpReference)
    {
        MessageBoxW(nullptr, L"One entity must be selected for this option to work.", L"Error!", MB_OK);
        return Res_Error;
    }
    CGraphics_FrameBuffer kImage;
    if (!lpPath || kImage.LoadFile(lpPath, 0) != Res_Ok)
    {
        if (Log)
            Log->Write(Log_Error, L"CKyr_LevelEditor::Level_ImportLayoutFromTexture: failed to open texture file");
        return Res_Error;
    }
    // Signed sizes let the neighbour test below reach -1 without wrapping.
    const long w = long(kImage.GetWidth()), h = long(kImage.GetHeight());
    if (!w || !h)
        return Res_Error;
    // Row 0 is the file's bottom row; 2 white, 1 dark, 0 neither.
    std::vector<int> kKind(size_t(w) * size_t(h));
    for (long y = 0; y < h; ++y)
        for (long x = 0; x < w; ++x)
        {
            // The image is read upside down so that y grows along the reference's front axis: with
            // h = 10, y = 0 reads image row 9.
            const unsigned long c = kImage.GetColor(unsigned(x), unsigned(h - 1 - y));
            const float r = float((c >> 16) & 0xFF) / 255.0f, g = float((c >> 8) & 0xFF) / 255.0f,
                        b = float(c & 0xFF) / 255.0f;
            // The limit lies between 253 / 255 = 0.992 and 254 / 255 = 0.996, so 254 and 255 pass
            // as full. Pure red has one full channel and two low ones and is therefore neither
            // white nor dark.
            const bool bWhite = r >= 0.995f && g >= 0.995f && b >= 0.995f;
            kKind[size_t(y * w + x)] = bWhite ? 2 : (r < 0.995f && g < 0.995f && b < 0.995f) ? 1 : 0;
        }
    // A copy, so the pieces added below cannot disturb the frame they are placed in.
    const CMath_VectorSpace kRef = lpReference->vsPlacement;
    // Pixel (2, 1) lies 12 units along the reference's right axis and 6 along its front axis.
    auto kAt = [&](long x, long y) { return kRef.kPosition + kRef.kRight * (CellSize * x) + kRef.kFront * (CellSize * y); };
    struct SSide
    {
        long dx, dy;
        float fAngle;
    };
    // The step to a neighbour and the turn of the piece facing it. The left side has angle 0 and
    // uses the reference's axes unturned.
    const SSide kSides[] = {{-1, 0, 0.0f}, {1, 0, Pi}, {0, 1, Pi * 0.5f}, {0, -1, Pi * 1.5f}};
    for (long y = 0; y < h; ++y)
        for (long x = 0; x < w; ++x)
        {
            if (kKind[size_t(y * w + x)] != 2)
                continue;
            for (const SSide& s : kSides)
            {
                const long nx = x + s.dx, ny = y + s.dy;
                // The range tests come before the table is read. A white pixel at the image border
                // gets no piece on its outer side.
                if (nx >= 0 && ny >= 0 && nx < w && ny < h && kKind[size_t(ny * w + nx)] != 2)
                    _PlaceLayoutPiece(kRef, kAt(x, y), s.fAngle, s.fAngle != 0.0f);
            }
        }
    // Loaded after the side pieces are placed, since they use the composite that was current
    // before. The ceiling stays the current one afterwards.
    LoadCompositeEntity(L"entities\\kyr\\dungeons\\human_a\\ceiling_a.entity");
    for (long y = 0; y < h; ++y)
        for (long x = 0; x < w; ++x)
            if (kKind[size_t(y * w + x)] == 1)
                _PlaceLayoutPiece(kRef, kAt(x, y) + CMath_Vector3(0.0f, CellSize, 0.0f), 0.0f, 0);
    return Res_Ok;
}

// ---- reports ----------------------------------------------------------------------------

Result CKyr_LevelEditor::Level_GetStatistics(const wchar_t* lpPath)
{
    wchar_t szPath[CFile_System::BufferSize] = L"";
    if (!lpPath || !lpPath[0])
    {
        if (CFile_System::GetSaveName(L"Statistics File", L"htm", L"logs", nullptr, szPath) != Res_Ok || !szPath[0])
            return Res_Error;
        // szPath is declared at method level because lpPath points into it until the file is
        // closed.
        lpPath = szPath;
    }
    CFile_Saver kSaver;
    if (kSaver.SaveReplacing(lpPath, 0) != Res_Ok)
        return Res_Error;
    WriteHtmlHeader(&kSaver, L"Level Statistics File");
    // Without world data both counts are 0, and the report is still written, with zero totals.
    const unsigned long nx = lpWorldInitData ? lpWorldInitData->GetNumSectorsPerMapWidth() : 0,
                        nz = lpWorldInitData ? lpWorldInitData->GetNumSectorsPerMapHeight() : 0;
    unsigned long dwTotal = 0, dwMost = 0, c0 = 0, r0 = 0;
    for (unsigned long r = 0; r < nz; ++r)
        for (unsigned long c = 0; c < nx; ++c)
        {
            const unsigned long n = GetNumEntitiesInSector(c, r);
            dwTotal += n;
            // The strict comparison keeps the first of several equally full sectors. On an empty
            // map the sector stays (0, 0).
            if (n > dwMost)
            {
                dwMost = n;
                c0 = c;
                r0 = r;
            }
            if (n >= 100)
                kSaver.Write(Log_Normal, L"100+ Entities in sector: %d (%d %d)", int(n), int(c), int(r));
        }
    kSaver.Write(Log_Header1, L"Entity Statistics");
    kSaver.Write(Log_Normal, L"Number of entities on the map: %d", int(dwTotal));
    kSaver.Write(Log_Normal, L"Max number of entities in single sector: %d (%d %d)", int(dwMost), int(c0), int(r0));
    WriteHtmlFooter(&kSaver);
    return kSaver.Close();
}

Result CKyr_LevelEditor::CountEntities(TMatrix<unsigned long>* lpCounts)
{
    if (!lpCounts || !lpWorldInitData)
        return Res_Error;
    const unsigned long nx = lpWorldInitData->GetNumSectorsPerMapWidth(),
                        nz = lpWorldInitData->GetNumSectorsPerMapHeight();
    if (lpCounts->Create(nx, nz) != Res_Ok)
        return Res_Error;
    // The counters are set to 0 here because the loop below only increments them.
    for (unsigned long r = 0; r < nz; ++r)
        for (unsigned long c = 0; c < nx; ++c)
            *lpCounts->GetData(c, r) = 0;
    // A missing level leaves the counts at 0 and still returns Res_Ok.
    for (unsigned long i = 0; lpLevel && i < lpLevel->GetNumEntities(); ++i)
    {
        int c = 0, r = 0;
        lpWorldInitData->GetVectorInfo(lpLevel->GetIndexedEntity(i)->vsPlacement.kPosition, c, r);
        // An entity without a cell in the matrix is left out, so the sum of the counts can be
        // below the number of entities.
        if (unsigned long* lpCell = c >= 0 && r >= 0 ? lpCounts->GetData(unsigned(c), unsigned(r)) : nullptr)
            ++*lpCell;
    }
    return Res_Ok;
}
