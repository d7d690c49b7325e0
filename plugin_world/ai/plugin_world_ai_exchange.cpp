// The AI editor's exchange file (the creature emitters of selected sectors)
// and its two map layers.
//
// The exchange copies carry every field of an emitter (name, flags, spawn
// limit, locations and damage actions too), and their path points move
// with the offset both ways, so an export followed by an import with the
// same selection gives the emitters back as they were.
#include "plugin_world_ai_editor.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_gui_system.h"
#include "core_gui_theme.h"
#include "core_system_log.h"
#include "core_system_loglevels.h"
#include "core_system_string.h"
#include "core_system_text.h"
#include "plugin_world_mapcells.h"
#include "ulmex_kyr_aisystem.h"

#include <cmath>

namespace
{
// Moves creature emitters between the level and a text file, and paints nodes and emitters as
// pixels on map layers. Export and import share SelectionOffset and Shift: export subtracts the
// offset from a copy of each emitter, import adds it to the emitter just loaded, so the file can
// be placed under another selection. Both layer painters go through ClearLayer and then
// LayerPixel, which alone decides what falls inside the bitmap. Nothing is kept between calls; the
// data comes from the AI system and the world init data.
void Shift(CKyr_CreatureEmitter& e, const CMath_Vector3& d)
{
    e.kVectorSpace.kPosition = e.kVectorSpace.kPosition + d;
    for (unsigned long i = 0; i < e.kPath.GetNumItems(); ++i)
        *e.kPath[i] = *e.kPath[i] + d;
}

Result Refused(const wchar_t* lpWhat, const wchar_t* lpPath)
{
    // The log may not exist yet, and a null path is printed as empty brackets; the error is
    // returned from here so that callers can refuse in one statement.
    if (Log)
        Log->Write(Log_Error, L"AI data %s refused: [%s]", lpWhat, lpPath ? lpPath : L"");
    return Res_Error;
}

bool InSelection(const CKyr_WorldInitData* lpInit, const TMatrix<int>* lpSelection, const CMath_Vector3& p)
{
    int c = 0, r = 0;
    if (!lpInit || !lpSelection)
        return false;
    // The position is turned into a sector column and row, which index the selection matrix
    // directly. Any non-zero cell counts as selected here, while SelectionOffset looks only for
    // cells equal to 1.
    lpInit->GetVectorInfo(p, c, r);
    const int* lpCell = lpSelection->GetData(static_cast<unsigned long>(c), static_cast<unsigned long>(r));
    return lpCell && *lpCell != 0;
}

const COLORREF WithPath = RGB(128, 128, 255);
const COLORREF WithoutPath = RGB(255, 128, 128);

// The pixel of a position in the layer from sector (x0, y0); false outside.
bool LayerPixel(const CMath_Vector3& p, float fSquare, unsigned long x0, unsigned long y0, int& x, int& y)
{
    // A sector is 16 squares wide. With squares of 3 units and x0 = 1, x = 100 lies in square 33
    // and gives column 17. Working in double keeps positions before x0 negative instead of
    // wrapping round as unsigned values would.
    const double c = std::floor(p.x / fSquare) - 16.0 * x0;
    // Rows are flipped because z grows upwards on the map while bitmap rows grow downwards: the
    // first square row of sector y0 lands on row 511.
    const double r = 511.0 - (std::floor(p.z / fSquare) - 16.0 * y0);
    // Written as a negated "inside" test so that a NaN is refused too. The casts below must stay
    // behind it, since converting an out-of-range double to int is undefined.
    if (!(c >= 0.0 && c < mapcells::ImageSize && r >= 0.0 && r <= 511.0))
        return false;
    x = static_cast<int>(c);
    y = static_cast<int>(r);
    return true;
}

// The bitmap cleared with the theme's background (brush 2 of theme 0);
// false without a theme, a bitmap or a device context.
bool ClearLayer(mapcells::CBitmapDC& kDC)
{
    CGui_Theme* lpTheme = Gui ? Gui->GetTheme(0) : nullptr;
    if (!lpTheme || !kDC.Ok() || !lpTheme->GetBrush(2))
        return false;
    // FillRect leaves out the right and bottom edges, so a bottom of 512 covers rows 0 to 511.
    RECT k = {0, 0, 1024, 512};
    FillRect(kDC.Get(), &k, lpTheme->GetBrush(2)->GetBrush());
    return true;
}
} // namespace

CMath_Vector3 CKyr_AISystemEditor::SelectionOffset(const TMatrix<int>* lpSelection, int bRelative) const
{
    CMath_Vector3 d(0.0f, 0.0f, 0.0f);
    if (!bRelative || !lpSelection || !lpWorldInitData)
        return d;
    // None is the largest unsigned long, so the first selected cell replaces both values.
    unsigned long c0 = None, r0 = None;
    for (unsigned long r = 0; r < lpSelection->GetHeight(); ++r)
        for (unsigned long c = 0; c < lpSelection->GetWidth(); ++c)
            if (*lpSelection->GetData(c, r) == 1)
            {
                // Column and row minima are taken separately, so the corner need not be a selected
                // cell: cells (3, 5) and (4, 2) give (3, 2), which with sectors of 48 by 48 units
                // is the offset (144, 0, 96).
                c0 = c < c0 ? c : c0;
                r0 = r < r0 ? r : r0;
            }
    if (c0 == None)
        return d;
    return CMath_Vector3(static_cast<float>(c0) * lpWorldInitData->GetSectorFloatWidth(), 0.0f,
                         static_cast<float>(r0) * lpWorldInitData->GetSectorFloatHeight());
}

Result CKyr_AISystemEditor::ExportAIDataFromSelectedSectorsToFile(const wchar_t* lpPath, TMatrix<int>* lpSelection,
                                                                 int bRelative)
{
    CFile_Saver kSaver;
    if (!lpPath || kSaver.SaveReplacing(lpPath, 0) != Res_Ok || kSaver.StartBlock() != Res_Ok)
        return Refused(L"export", lpPath);
    const CMath_Vector3 d = SelectionOffset(lpSelection, bRelative);
    // The AI system is tested in the loop condition, so without one the file is still written,
    // with an empty block.
    for (unsigned long i = 0; lpAISystem && i < lpAISystem->GetNumEmitters(); ++i)
    {
        const CKyr_CreatureEmitter* e = lpAISystem->GetEmitter(i);
        if (!InSelection(lpWorldInitData, lpSelection, e->kVectorSpace.kPosition))
            continue;
        // The offset is applied to a copy because the emitter itself belongs to the running level
        // and must stay where it is.
        CKyr_CreatureEmitter kCopy(*e);
        Shift(kCopy, CMath_Vector3(-d.x, -d.y, -d.z));
        kSaver.Write(0, L"addcreatureemitter:");
        kCopy.Save(&kSaver);
    }
    kSaver.EndBlock();
    if (kSaver.Close() != Res_Ok)
        return Refused(L"export", lpPath);
    return Res_Ok;
}

Result CKyr_AISystemEditor::ImportAIDataFromSelectedSectorsFromFile(const wchar_t* lpPath, TMatrix<int>* lpSelection,
                                                                   int bRelative)
{
    if (!lpAISystem)
        return Res_Error;
    CFile_Parser kParser;
    if (!lpPath || kParser.Load(lpPath, 1) != Res_Ok)
        return Refused(L"import", lpPath);
    const CMath_Vector3 d = SelectionOffset(lpSelection, bRelative);
    wchar_t szLine[Parser_LineSize];
    while (kParser.GetBlockLine(szLine) == Res_Ok)
    {
        // Lines other than the record keyword are passed over, so they do not stop the import.
        if (!RecognizeWord(L"addcreatureemitter:", szLine))
            continue;
        CKyr_CreatureEmitter* e = lpAISystem->GetEmitters().Add();
        // Emitters appended before a failed Add stay in the AI system; the import is not undone.
        if (!e)
            return Res_Error;
        e->Load(&kParser, nullptr);
        // The shift has to follow Load, which fills in the position and path. An emitter at x =
        // 150 exported from column 3 (sectors of 48) is stored at 6, and importing it with column
        // 5 as the smallest selected puts it at 246.
        Shift(*e, d);
    }
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Map layers

Result CKyr_AISystemEditor::AINodes_CreateBitmap(CGui_Bitmap* lpBitmap, unsigned long, unsigned long x0,
                                                 unsigned long y0)
{
    mapcells::CBitmapDC kDC(lpBitmap);
    // ClearLayer comes first in the condition, so a missing AI system still leaves a cleared layer
    // and not the previous picture.
    if (!ClearLayer(kDC) || !lpAISystem || !lpWorldInitData)
        return Res_Ok;
    const float fSquare = lpWorldInitData->GetSquareSize();
    TArray<CKyr_AISystem::CNavigationNode>& kNodes = lpAISystem->GetNodes();
    for (unsigned long i = 0; i < kNodes.GetNumItems(); ++i)
    {
        int x = 0, y = 0;
        if (LayerPixel(kNodes[i]->kPosition, fSquare, x0, y0, x, y))
            SetPixelV(kDC.Get(), x, y, WithPath);
    }
    return Res_Ok;
}

Result CKyr_AISystemEditor::CreatureEmitters_CreateBitmap(CGui_Bitmap* lpBitmap, unsigned long, unsigned long x0,
                                                          unsigned long y0)
{
    mapcells::CBitmapDC kDC(lpBitmap);
    if (!ClearLayer(kDC) || !lpAISystem || !lpWorldInitData)
        return Res_Ok;
    const float fSquare = lpWorldInitData->GetSquareSize();
    static const int kPlus[5][2] = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (unsigned long i = 0; i < lpAISystem->GetNumEmitters(); ++i)
    {
        const CKyr_CreatureEmitter* e = lpAISystem->GetEmitter(i);
        int x = 0, y = 0;
        // Only the centre is tested. On an edge pixel an arm of the plus may fall outside the
        // bitmap, where SetPixelV draws nothing.
        if (!LayerPixel(e->kVectorSpace.kPosition, fSquare, x0, y0, x, y))
            continue;
        const COLORREF c = e->kPath.GetNumItems() ? WithPath : WithoutPath;
        for (const auto& d : kPlus)
            SetPixelV(kDC.Get(), x + d[0], y + d[1], c);
    }
    return Res_Ok;
}
